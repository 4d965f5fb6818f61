// The public HTML text methods: the bracket that keeps HTML text apart from
// the host's plain-text state, the four HTML fonts and the first choice
// filling all of them, refusals that leave the painter alone, units and
// origin, box continuations, and the compatibility items the tables read.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"

namespace velmo {
namespace {

TPDFPainter& HtmlPainterOf(TVelmoPDFImpl& Lib) {
    return *dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
}

const std::string& HtmlContentOf(TVelmoPDFImpl& Lib) { return HtmlPainterOf(Lib).FSourceStream; }

// The content with each font resource name replaced by F1, F2, ... in
// order of first use: two documents name the same fonts differently.
std::string WithFontsNumbered(const std::string& S) {
    std::vector<std::string> Seen;
    std::string Out;
    const std::string Prefix = "/VelmoPDFF";
    size_t From = 0;
    for (size_t At; (At = S.find(Prefix, From)) != std::string::npos;) {
        size_t End = At + Prefix.size();
        while (End < S.size() && std::isxdigit(static_cast<unsigned char>(S[End]))) ++End;
        const std::string Name = S.substr(At, End - At);
        size_t N = 0;
        while (N < Seen.size() && Seen[N] != Name) ++N;
        if (N == Seen.size()) Seen.push_back(Name);
        Out += S.substr(From, At - From) + "/F" + std::to_string(N + 1);
        From = End;
    }
    return Out + S.substr(From);
}

// A plain-text state far from the painter's defaults in every field the
// bracket resets.
void SetHostTextStateForHtml(TVelmoPDFImpl& Lib) {
    Lib.SelectFont(Lib.AddStandardFont(0));  // Courier
    Lib.SetTextSize(17);
    Lib.SetTextColor(1, 0, 0);
    Lib.SetTextAlign(2);
    Lib.SetTextSpacing(9);
    Lib.SetTextWordSpacing(3);
    Lib.SetTextCharSpacing(2);
    Lib.SetTextScaling(80);
    Lib.SetTextRise(4);
    Lib.SetTextMode(1);
    Lib.SetTextUnderline(2);
    Lib.SetTextHighlight(1);
}

const std::u16string kHtmlMarkup = u"Plain <b>bold</b> <i>italic</i> and <u>more</u> words";

// Enough words to need many lines in a narrow column.
std::u16string LongHtmlMarkup() {
    std::u16string S;
    for (int I = 0; I < 60; ++I) S += u"word" + std::u16string(1, char16_t(u'a' + I % 26)) + u" ";
    return S;
}

struct THtmlMethod {
    const char* Name;
    bool Draws;
    // Calls the method with Width and Text; gives whether its result is the
    // neutral one (0, 0.0 or an empty string).
    std::function<bool(TVelmoPDFImpl&, double, const std::u16string&)> Call;
};

const std::vector<THtmlMethod>& SevenHtmlMethods() {
    static const std::vector<THtmlMethod> M = {
        {"DrawHTMLText", true,
         [](TVelmoPDFImpl& L, double W, const std::u16string& T) {
             return L.DrawHTMLText(20, 700, W, T) == 0;
         }},
        {"DrawHTMLTextBox", true,
         [](TVelmoPDFImpl& L, double W, const std::u16string& T) {
             return L.DrawHTMLTextBox(20, 700, W, 300, T).empty();
         }},
        {"DrawHTMLTextMatrix", true,
         [](TVelmoPDFImpl& L, double W, const std::u16string& T) {
             return L.DrawHTMLTextMatrix(W, T, 1, 0, 0, 1, 20, 700) == 0;
         }},
        {"DrawHTMLTextBoxMatrix", true,
         [](TVelmoPDFImpl& L, double W, const std::u16string& T) {
             return L.DrawHTMLTextBoxMatrix(W, 300, T, W, 0, 0, 300, 20, 400).empty();
         }},
        {"GetHTMLTextHeight", false,
         [](TVelmoPDFImpl& L, double W, const std::u16string& T) {
             return L.GetHTMLTextHeight(W, T) == 0.0;
         }},
        {"GetHTMLTextWidth", false,
         [](TVelmoPDFImpl& L, double W, const std::u16string& T) {
             return L.GetHTMLTextWidth(W, T) == 0.0;
         }},
        {"GetHTMLTextLineCount", false,
         [](TVelmoPDFImpl& L, double W, const std::u16string& T) {
             return L.GetHTMLTextLineCount(W, T) == 0;
         }},
    };
    return M;
}

// ---------------------------------------------------------------------------
// The bracket

TEST(ApiHtml, EveryMethodLeavesThePainterStateAsItWas) {
    for (const THtmlMethod& M : SevenHtmlMethods()) {
        for (const std::u16string& Text : {kHtmlMarkup, std::u16string()}) {
            SCOPED_TRACE(std::string(M.Name) + (Text.empty() ? " (empty text)" : ""));
            TVelmoPDFImpl Lib;
            SetHostTextStateForHtml(Lib);
            const std::string Before = HtmlPainterOf(Lib).GetState();
            const std::string ContentBefore = HtmlContentOf(Lib);
            M.Call(Lib, 300, Text);
            EXPECT_EQ(HtmlPainterOf(Lib).GetState(), Before);
            // Measuring writes nothing; drawing writes only when there is text.
            if (M.Draws && !Text.empty())
                EXPECT_GT(HtmlContentOf(Lib).size(), ContentBefore.size());
            else
                EXPECT_EQ(HtmlContentOf(Lib), ContentBefore);
        }
    }
}

TEST(ApiHtml, DrawnHtmlStartsFromTheDefaultsAndPlainTextGetsItsOwnStateBack) {
    TVelmoPDFImpl Lib;
    SetHostTextStateForHtml(Lib);
    Lib.DrawText(10, 10, u"host");
    const size_t Start = HtmlContentOf(Lib).size();
    ASSERT_EQ(Lib.DrawHTMLText(20, 700, 300, u"html"), 1);
    const std::string Html = HtmlContentOf(Lib).substr(Start);
    // Black, unscaled, no rise, fill mode: the host's red, 80 % scaling, rise
    // and outline mode do not reach HTML text.
    EXPECT_NE(Html.find("0 0 0 rg"), std::string::npos) << Html;
    EXPECT_EQ(Html.find("1 0 0 rg"), std::string::npos) << Html;
    EXPECT_EQ(Html.find("80 Tz"), std::string::npos) << Html;
    EXPECT_EQ(Html.find("1 Tr"), std::string::npos) << Html;
    EXPECT_NE(Html.find(" 10 Tf"), std::string::npos) << Html;

    // The next plain text states the host's own values again.
    const size_t After = HtmlContentOf(Lib).size();
    Lib.DrawText(10, 30, u"host again");
    const std::string Plain = HtmlContentOf(Lib).substr(After);
    EXPECT_NE(Plain.find("1 0 0 rg"), std::string::npos) << Plain;
    EXPECT_NE(Plain.find("80 Tz"), std::string::npos) << Plain;
    EXPECT_NE(Plain.find("4 Ts"), std::string::npos) << Plain;
    EXPECT_NE(Plain.find("17 Tf"), std::string::npos) << Plain;
}

TEST(ApiHtml, HostTextStateDoesNotReachHtmlMeasures) {
    // Spacing, scaling, size and alignment set for plain text leave HTML
    // lines as the markup alone lays them out.
    TVelmoPDFImpl Plain, Host;
    SetHostTextStateForHtml(Host);
    const std::u16string Text = LongHtmlMarkup();
    ASSERT_GT(Plain.GetHTMLTextLineCount(120, Text), 3);
    EXPECT_DOUBLE_EQ(Host.GetHTMLTextHeight(120, Text), Plain.GetHTMLTextHeight(120, Text));
    EXPECT_DOUBLE_EQ(Host.GetHTMLTextWidth(120, Text), Plain.GetHTMLTextWidth(120, Text));
    EXPECT_EQ(Host.GetHTMLTextLineCount(120, Text), Plain.GetHTMLTextLineCount(120, Text));
}

// ---------------------------------------------------------------------------
// Refusals and error codes

TEST(ApiHtml, WidthsThatHoldNothingLeaveThePainterAlone) {
    const double kInf = std::numeric_limits<double>::infinity();
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    for (const THtmlMethod& M : SevenHtmlMethods()) {
        for (double W : {0.0, -5.0, kNaN, kInf}) {
            SCOPED_TRACE(std::string(M.Name) + " width " + std::to_string(W));
            TVelmoPDFImpl Lib;
            const std::string Before = HtmlPainterOf(Lib).GetState();
            EXPECT_TRUE(M.Call(Lib, W, kHtmlMarkup));
            // No font ensured, no HTML fonts made, nothing written.
            EXPECT_EQ(Lib.FontCount(), 0);
            EXPECT_EQ(Lib.FSelDoc->GetHTMLFont(1), nullptr);
            EXPECT_EQ(HtmlContentOf(Lib), "");
            EXPECT_EQ(HtmlPainterOf(Lib).GetState(), Before);
        }
    }
}

TEST(ApiHtml, ResultsOfAcceptedCalls) {
    TVelmoPDFImpl Lib;
    EXPECT_EQ(Lib.DrawHTMLText(10, 700, 200, u""), 1);
    EXPECT_EQ(Lib.DrawHTMLTextMatrix(200, u"", 1, 0, 0, 1, 0, 0), 1);
    EXPECT_EQ(Lib.DrawHTMLText(10, 700, 200, kHtmlMarkup), 1);
    EXPECT_EQ(Lib.DrawHTMLTextMatrix(200, kHtmlMarkup, 1, 0, 0, 1, 10, 600), 1);
    EXPECT_EQ(Lib.DrawHTMLTextBox(10, 500, 400, 200, kHtmlMarkup), u"");
    EXPECT_EQ(Lib.DrawHTMLTextBoxMatrix(400, 200, kHtmlMarkup, 400, 0, 0, 200, 10, 100), u"");
    EXPECT_GT(Lib.GetHTMLTextHeight(200, kHtmlMarkup), 0);
    EXPECT_GT(Lib.GetHTMLTextWidth(200, kHtmlMarkup), 0);
    EXPECT_LE(Lib.GetHTMLTextWidth(200, kHtmlMarkup), 200);
    EXPECT_GE(Lib.GetHTMLTextLineCount(200, kHtmlMarkup), 1);
}

TEST(ApiHtml, NoMethodWritesTheLastErrorCode) {
    const std::vector<std::pair<const char*, std::function<void(TVelmoPDFImpl&)>>> Calls = {
        {"SetHTMLNormalFont refused", [](TVelmoPDFImpl& L) { L.SetHTMLNormalFont(u"", 0); }},
        {"SetHTMLBoldFont", [](TVelmoPDFImpl& L) { L.SetHTMLBoldFont(u"", L.AddStandardFont(5)); }},
        {"DrawHTMLText", [](TVelmoPDFImpl& L) { L.DrawHTMLText(1, 700, 100, kHtmlMarkup); }},
        {"DrawHTMLText refused", [](TVelmoPDFImpl& L) { L.DrawHTMLText(1, 700, 0, kHtmlMarkup); }},
        {"DrawHTMLTextBox", [](TVelmoPDFImpl& L) { L.DrawHTMLTextBox(1, 700, 100, 5, kHtmlMarkup); }},
        {"GetHTMLTextHeight", [](TVelmoPDFImpl& L) { L.GetHTMLTextHeight(100, kHtmlMarkup); }},
        {"GetHTMLTextWidth", [](TVelmoPDFImpl& L) { L.GetHTMLTextWidth(100, kHtmlMarkup); }},
        {"GetHTMLTextLineCount", [](TVelmoPDFImpl& L) { L.GetHTMLTextLineCount(100, kHtmlMarkup); }},
    };
    for (const auto& [Name, Call] : Calls) {
        TVelmoPDFImpl Lib;
        Lib.FLastErrorCode = 404;
        Call(Lib);
        EXPECT_EQ(Lib.LastErrorCode(), 404) << Name;
    }
}

// ---------------------------------------------------------------------------
// The four fonts

TEST(ApiHtml, FirstChosenFontFillsAllFourSlotsLaterOnesOnlyTheirOwn) {
    using TSetter = int32_t (TVelmoPDFImpl::*)(const std::u16string&, int32_t);
    const TSetter Setters[4] = {&TVelmoPDFImpl::SetHTMLNormalFont, &TVelmoPDFImpl::SetHTMLBoldFont,
                                &TVelmoPDFImpl::SetHTMLItalicFont, &TVelmoPDFImpl::SetHTMLBoldItalicFont};
    for (int First = 0; First < 4; ++First) {
        SCOPED_TRACE("first slot " + std::to_string(First + 1));
        TVelmoPDFImpl Lib;
        const int32_t Times = Lib.AddStandardFont(8);
        auto* TimesFont = static_cast<TObject*>(Lib.IDToObject(Times, TVPLIDKind::idFont));
        ASSERT_EQ((Lib.*Setters[First])(u"ignored", Times), 1);
        for (int32_t Slot = 1; Slot <= 4; ++Slot)
            EXPECT_EQ(Lib.FSelDoc->GetHTMLFont(Slot), TimesFont) << "slot " << Slot;
        EXPECT_TRUE(Lib.FSelDoc->FHasDefaultHTMLFonts);

        const int32_t Courier = Lib.AddStandardFont(0);
        auto* CourierFont = static_cast<TObject*>(Lib.IDToObject(Courier, TVPLIDKind::idFont));
        const int Other = (First + 1) % 4;
        ASSERT_EQ((Lib.*Setters[Other])(u"", Courier), 1);
        for (int32_t Slot = 1; Slot <= 4; ++Slot)
            EXPECT_EQ(Lib.FSelDoc->GetHTMLFont(Slot), Slot == Other + 1 ? CourierFont : TimesFont)
                << "slot " << Slot;
    }
}

TEST(ApiHtml, FontsThatAreNotTheSelectedDocumentsAreRefused) {
    TVelmoPDFImpl Lib;
    const int32_t FirstDoc = Lib.SelectedDocument();
    const int32_t ForeignFont = Lib.AddStandardFont(4);
    Lib.NewDocument();
    const int32_t OwnFont = Lib.AddStandardFont(8);
    const int32_t Cases[] = {0, 1, FirstDoc, ForeignFont, OwnFont + 1000, -1};
    for (int32_t ID : Cases) {
        EXPECT_EQ(Lib.SetHTMLNormalFont(u"", ID), 0) << ID;
        EXPECT_EQ(Lib.SetHTMLBoldItalicFont(u"", ID), 0) << ID;
    }
    // Nothing was chosen: the first real choice still fills all four.
    EXPECT_FALSE(Lib.FSelDoc->FHasDefaultHTMLFonts);
    for (int32_t Slot = 1; Slot <= 4; ++Slot) EXPECT_EQ(Lib.FSelDoc->GetHTMLFont(Slot), nullptr);
    EXPECT_EQ(Lib.SetHTMLItalicFont(u"", OwnFont), 1);
    EXPECT_NE(Lib.FSelDoc->GetHTMLFont(1), nullptr);
}

TEST(ApiHtml, DefaultHelveticaFamilyIsMadeOnceAndNamedByThePage) {
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.DrawHTMLText(20, 700, 300, kHtmlMarkup), 1);
    // Helvetica ensured for plain text, then the four HTML fonts.
    EXPECT_EQ(Lib.FontCount(), 5);
    const char* kNames[4] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                             "Helvetica-BoldOblique"};
    TPDFDictionary* Res = Lib.FSelDoc->PageTree()->Resources();
    ASSERT_NE(Res, nullptr);
    auto* Fonts = dynamic_cast<TPDFDictionary*>(Res->FindValueByKeyName("Font", false));
    ASSERT_NE(Fonts, nullptr);
    for (int32_t Slot = 1; Slot <= 4; ++Slot) {
        TPDFFontBase* F = Lib.FSelDoc->GetHTMLFont(Slot);
        ASSERT_NE(F, nullptr);
        EXPECT_EQ(F->FFontName, kNames[Slot - 1]);
        EXPECT_NE(Fonts->FindValueByKeyName(F->FName, false), nullptr) << F->FName;
    }
    Lib.DrawHTMLTextBox(20, 400, 300, 100, kHtmlMarkup);
    Lib.GetHTMLTextHeight(300, kHtmlMarkup);
    EXPECT_EQ(Lib.FontCount(), 5);

    // An empty text stops before the fonts: none are made.
    TVelmoPDFImpl Empty;
    Empty.DrawHTMLText(20, 700, 300, u"");
    EXPECT_EQ(Empty.FontCount(), 1);
    EXPECT_EQ(Empty.FSelDoc->GetHTMLFont(1), nullptr);
}

// ---------------------------------------------------------------------------
// Units, origin and boxes

TEST(ApiHtml, MeasuresFollowTheUnits) {
    const std::u16string Text = LongHtmlMarkup();
    TVelmoPDFImpl Points, MM;
    MM.SetMeasurementUnits(1);
    const double Scale = MM.FSelDoc->FScale;
    struct TCase {
        double WidthPt;
    } Cases[] = {{90}, {150}, {400}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.WidthPt);
        const double WidthMM = C.WidthPt * Scale;
        EXPECT_EQ(MM.GetHTMLTextLineCount(WidthMM, Text), Points.GetHTMLTextLineCount(C.WidthPt, Text));
        EXPECT_NEAR(MM.GetHTMLTextHeight(WidthMM, Text), Points.GetHTMLTextHeight(C.WidthPt, Text) * Scale,
                    1e-9);
        EXPECT_NEAR(MM.GetHTMLTextWidth(WidthMM, Text), Points.GetHTMLTextWidth(C.WidthPt, Text) * Scale,
                    1e-9);
    }
}

TEST(ApiHtml, PositionsFollowUnitsAndOriginMatricesDoNot) {
    // 25.4 mm is 72 points; the page is 792 points high.
    struct TCase {
        const char* Name;
        std::function<void(TVelmoPDFImpl&, bool Millimetres)> Draw;
    } Cases[] = {
        {"DrawHTMLText",
         [](TVelmoPDFImpl& L, bool MM) {
             if (MM)
                 L.DrawHTMLText(25.4, 50.8, 127, kHtmlMarkup);
             else
                 L.DrawHTMLText(72, 792 - 144, 360, kHtmlMarkup);
         }},
        {"DrawHTMLTextBox",
         [](TVelmoPDFImpl& L, bool MM) {
             if (MM)
                 L.DrawHTMLTextBox(25.4, 50.8, 127, 25.4, kHtmlMarkup);
             else
                 L.DrawHTMLTextBox(72, 792 - 144, 360, 72, kHtmlMarkup);
         }},
        {"DrawHTMLTextMatrix",
         [](TVelmoPDFImpl& L, bool MM) {
             L.DrawHTMLTextMatrix(MM ? 127 : 360, kHtmlMarkup, 1, 0, 0, 1, 72, 600);
         }},
        {"DrawHTMLTextBoxMatrix",
         [](TVelmoPDFImpl& L, bool MM) {
             L.DrawHTMLTextBoxMatrix(MM ? 127 : 360, MM ? 25.4 : 72, kHtmlMarkup, 360, 0, 0, 72, 72,
                                     600);
         }},
    };
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Points, MM;
        MM.SetMeasurementUnits(1);
        MM.SetOrigin(1);
        C.Draw(Points, false);
        C.Draw(MM, true);
        EXPECT_FALSE(HtmlContentOf(Points).empty()) << C.Name;
        EXPECT_EQ(WithFontsNumbered(HtmlContentOf(MM)), WithFontsNumbered(HtmlContentOf(Points)))
            << C.Name;
    }
}

TEST(ApiHtml, BoxRemainderContinuesInTheNextBox) {
    using TBox = std::function<std::u16string(TVelmoPDFImpl&, const std::u16string&)>;
    const std::pair<const char*, TBox> Boxes[] = {
        {"DrawHTMLTextBox",
         [](TVelmoPDFImpl& L, const std::u16string& T) { return L.DrawHTMLTextBox(20, 700, 120, 40, T); }},
        {"DrawHTMLTextBoxMatrix",
         [](TVelmoPDFImpl& L, const std::u16string& T) {
             return L.DrawHTMLTextBoxMatrix(120, 40, T, 120, 0, 0, 40, 20, 660);
         }},
    };
    for (const auto& [Name, Box] : Boxes) {
        SCOPED_TRACE(Name);
        TVelmoPDFImpl Lib;
        const std::u16string Text = LongHtmlMarkup();
        const int32_t Lines = Lib.GetHTMLTextLineCount(120, Text);
        std::u16string Rest = Box(Lib, Text);
        ASSERT_FALSE(Rest.empty());
        int Boxes = 1;
        while (!Rest.empty() && Boxes <= Lines) {
            const std::string State = HtmlPainterOf(Lib).GetState();
            Rest = Box(Lib, Rest);
            EXPECT_EQ(HtmlPainterOf(Lib).GetState(), State);
            ++Boxes;
        }
        EXPECT_TRUE(Rest.empty());
        EXPECT_GT(Boxes, 2);
    }
}

TEST(ApiHtml, MatrixBoxWithoutHeightDrawsNothingAndKeepsAllTheText) {
    for (double H : {0.0, 1e-320}) {
        TVelmoPDFImpl Lib;
        EXPECT_EQ(Lib.DrawHTMLTextBoxMatrix(100, H, kHtmlMarkup, 1, 0, 0, 1, 0, 0), kHtmlMarkup) << H;
        EXPECT_EQ(HtmlContentOf(Lib), "") << H;
    }
}

// ---------------------------------------------------------------------------
// Compatibility items

class TCompatibilityProbe : public TVelmoPDFImpl {
public:
    using TVelmoPDFImpl::HasCompatibility;
};

TEST(ApiHtml, CompatibilityItemsAreWholeTokens) {
    struct TCase {
        const char* Items;
        int32_t Item;
        bool On;
    } Cases[] = {
        {"", 100, false},         {"[100]", 100, true},      {"[101][100]", 100, true},
        {"[1100]", 100, false},   {"[1000]", 100, false},    {"[10][0]", 100, false},
        {"[100]", 101, false},    {"[150][199]", 199, true},
    };
    for (const TCase& C : Cases) {
        TCompatibilityProbe Lib;
        Lib.FCompatibility = C.Items;
        EXPECT_EQ(Lib.HasCompatibility(C.Item), C.On) << C.Items << " " << C.Item;
    }
}

}  // namespace
}  // namespace velmo
