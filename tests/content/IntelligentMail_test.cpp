// The four-state postal barcode: which inputs are taken, the routing code's
// offsets, the bar letters of published examples, and where each kind of
// bar stands.
#include "content/barcodes/IntelligentMail.h"

#include <gtest/gtest.h>

#include <string>

using namespace velmo;

namespace {

std::u16string U16(std::string_view S) { return std::u16string(S.begin(), S.end()); }

const std::string Tracking = "01234567094987654321";

TEST(IntelligentMail, AcceptsTrackingWithRoutingOf0_5_9Or11Digits) {
    for (const char* Routing : {"", "01234", "012345678", "01234567891", "99999999999"}) {
        const std::u16string Bars = TOneCodeBars(U16(Tracking + Routing)).Encoded();
        ASSERT_EQ(Bars.size(), 65u) << Routing;
        EXPECT_EQ(Bars.find_first_not_of(u"FADT"), std::u16string::npos) << Routing;
    }
}

TEST(IntelligentMail, RefusesOtherLengthsNonDigitsAndASecondDigitAbove4) {
    const std::string Refused[] = {
        "",
        Tracking.substr(0, 19),
        Tracking + "0",             // 21
        Tracking + "0123",          // 24
        Tracking + "0123456789",    // 30
        Tracking + "012345678912",  // 32
        "05234567094987654321",     // second digit 5, all else valid
        "09234567094987654321",     //
        "05234567094987654321"
        "01234",
        "05234567094987654321"
        "01234567891",
        "0123456709498765432A",
        Tracking + "0123 ",
        "-1234567094987654321",
    };
    for (const auto& S : Refused) {
        EXPECT_TRUE(TOneCodeBars(U16(S)).Encoded().empty()) << S;
        TIntelligentMailValue V = 1;
        EXPECT_FALSE(IntelligentMailBinaryValue(U16(S), V)) << S;
    }
    // A digit from another script is no digit.
    std::u16string Arabic = U16(Tracking);
    Arabic[5] = u'\u0665';
    EXPECT_TRUE(TOneCodeBars(Arabic).Encoded().empty());
}

// A routing code's value is offset by its length, so that "", "00000",
// "000000000" and "00000000000" are four different codes.
TEST(IntelligentMail, RoutingCodesAreOffsetByTheirLength) {
    auto Value = [](const std::string& Routing) {
        TIntelligentMailValue V = 0;
        EXPECT_TRUE(IntelligentMailBinaryValue(U16(Tracking + Routing), V)) << Routing;
        return V;
    };
    // The routing value stands above the tracking code's first two digits
    // (x 10 x 5) and its other 18 digits.
    TIntelligentMailValue Step = 50;
    for (int i = 0; i < 18; ++i) Step *= 10;
    const TIntelligentMailValue None = Value("");
    struct TCase {
        const char* Routing;
        uint64_t Offset;
    };
    for (const TCase& C :
         {TCase{"00000", 1}, TCase{"000000000", 100001}, TCase{"00000000000", 1000100001},
          TCase{"12345", 12345 + 1}, TCase{"123456789", 123456789 + 100001},
          TCase{"99999999999", 99999999999ull + 1000100001}}) {
        EXPECT_TRUE(Value(C.Routing) - None == Step * C.Offset) << C.Routing;
    }
}

// Published examples of the symbology, one for each routing length.
TEST(IntelligentMail, EncodesPublishedExamples) {
    struct TCase {
        const char* Data;
        const char16_t* Bars;
    };
    const TCase Cases[] = {
        {"01234567094987654321",
         u"ATTFATTDTTADTAATTDTDTATTDAFDDFADFDFTFFFFFTATFAAAATDFFTDAADFTFDTDT"},
        {"0123456709498765432101234",
         u"DTTAFADDTTFTDTFTFDTDDADADAFADFATDDFTAAAFDTTADFAAATDFDTDFADDDTDFFT"},
        {"01234567094987654321012345678",
         u"ADFTTAFDTTTTFATTADTAAATFTFTATDAAAFDDADATATDTDTTDFDTDATADADTDFFTFA"},
        {"0123456709498765432101234567891",
         u"AADTFFDFTDADTAADAATFDTDDAAADDTDTTDAFADADDDTFFFDDTTTADFAAADFTDAADA"},
    };
    for (const auto& C : Cases) EXPECT_EQ(TOneCodeBars(U16(C.Data)).Encoded(), C.Bars) << C.Data;
}

TEST(IntelligentMail, SymbolLength) {
    EXPECT_NEAR(IntelligentMailLength(1.44, 1.4), 183.2, 1e-9);
    EXPECT_DOUBLE_EQ(IntelligentMailLength(1, 0), 65);
}

// Full bars span the band; ascenders reach its top, descenders its foot,
// and trackers keep to the middle band.
TEST(IntelligentMail, BarsStandInTheirBands) {
    const double Base = 4, Full = 9, Tracker = 3;
    const double Top = Base + Full, MidLow = Base + 3, MidHigh = Base + 6;
    struct TCase {
        char16_t Letter;
        double Low, High;
    };
    for (const TCase& C : {TCase{u'F', Base, Top}, TCase{u'A', MidLow, Top},
                           TCase{u'D', Base, MidHigh}, TCase{u'T', MidLow, MidHigh}}) {
        const auto E = IntelligentMailBarExtent(C.Letter, Base, Full, Tracker);
        EXPECT_DOUBLE_EQ(E.Bottom, C.Low) << char(C.Letter);
        EXPECT_DOUBLE_EQ(E.Bottom + E.Height, C.High) << char(C.Letter);
    }
}

}  // namespace
