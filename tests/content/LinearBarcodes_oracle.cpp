// The encoders' symbols read back by other tools: Code 39, Code 128,
// EAN-13 and Interleaved 2 of 5 rendered to images and scanned with
// zbarimg; the EAN-13 modules, the POSTNET bars and the four-state postal
// bars compared with zint's bar patterns for the same data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "content/barcodes/IntelligentMail.h"
#include "content/barcodes/LinearBarcodes.h"
#include "tests/support/BarcodeTestData.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
using namespace vpltest;

namespace {

// The symbol as a grey PNG: Scale pixels per unit, a quiet zone of 12
// narrow elements on either side.
std::string RenderBars(const TBarArray& Bars, int Scale, int NarrowUnits) {
    const int Quiet = 12 * NarrowUnits * Scale;
    int Width = 2 * Quiet;
    for (const auto& B : Bars) Width += B.Width * Scale;
    const int Height = 80;
    std::string Row(size_t(Width), char(255));
    int X = Quiet;
    for (const auto& B : Bars) {
        if (B.Filled) std::fill_n(Row.begin() + X, B.Width * Scale, char(0));
        X += B.Width * Scale;
    }
    std::string Samples;
    Samples.reserve(Row.size() * Height);
    for (int y = 0; y < Height; ++y) Samples += Row;
    return PngOfSamples(Width, Height, 0, Samples);
}

class LinearBarcodesReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        VPL_REQUIRE_TOOL("zbarimg");
    }
    // What zbarimg reads in the symbol of Text, its output's line end cut.
    std::string Scan(int32_t Barcode, const std::string& Text,
                     const std::vector<std::string>& Options = {}) {
        TBarArray Bars;
        EXPECT_GT(EncodeBarcode(Barcode, Text, Bars), 0) << Text;
        const int Narrow = Barcode == bkCode39 ? 4 : Barcode == bkInterleaved2of5 ? 2 : 1;
        const int Scale = Barcode == bkCode39 ? 1 : Barcode == bkInterleaved2of5 ? 2 : 3;
        const auto File = Dir.path() / ("symbol" + std::to_string(Count++) + ".png");
        WriteFile(File, RenderBars(Bars, Scale, Narrow));
        std::vector<std::string> Argv = {"zbarimg", "--nodbus", "--raw", "-q"};
        Argv.insert(Argv.end(), Options.begin(), Options.end());
        Argv.push_back(File.string());
        auto R = RunCommand(Argv, 30);
        std::string Out = R.out;
        while (!Out.empty() && (Out.back() == '\n' || Out.back() == '\r')) Out.pop_back();
        return Out;
    }
    TempDir Dir;
    int Count = 0;
};

TEST_F(LinearBarcodesReadBack, Code39) {
    struct TCase {
        const char* Text;
        const char* Read;
    };
    const TCase Cases[] = {
        {"abc", "ABC"},
        {"0123456789", "0123456789"},
        {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},
        {"nopqrstuvwxyz", "NOPQRSTUVWXYZ"},
        {"-. $/+%", "-. $/+%"},
        {"*WRAPPED*", "WRAPPED"},
    };
    for (const auto& C : Cases) EXPECT_EQ(Scan(bkCode39, C.Text), C.Read) << C.Text;
}

// Every set B character, every set C pair, set changes both ways, and
// texts whose check values take every value 0 to 102.
TEST_F(LinearBarcodesReadBack, Code128) {
    std::vector<std::string> Texts = {"1234", "123", "12345", "AB12345C", "x1234567y89z"};
    std::string All;
    for (int c = 32; c <= 126; ++c) All += char(c);
    for (size_t i = 0; i < All.size(); i += 24) Texts.push_back(All.substr(i, 24));
    std::string Pairs;
    for (int v = 0; v < 100; ++v) Pairs += std::to_string(v / 10) + std::to_string(v % 10);
    Texts.push_back(Pairs.substr(0, 100));
    Texts.push_back(Pairs.substr(100));
    std::set<int32_t> Checks;
    for (const auto& T : Texts) Checks.insert(Code128Values(T).rbegin()[1]);
    for (int a = 33; a < 127 && Checks.size() < 103; ++a) {
        for (int b = 33; b < 127 && Checks.size() < 103; ++b) {
            if (a == '[' || b == '[') continue;
            const std::string T = {'Q', char(a), char(b)};
            if (Checks.insert(Code128Values(T).rbegin()[1]).second) Texts.push_back(T);
        }
    }
    ASSERT_EQ(Checks.size(), 103u);
    for (const auto& T : Texts) EXPECT_EQ(Scan(bkCode128, T), T) << T;
    // The scanner keeps no leading FNC1.
    EXPECT_EQ(Scan(bkCode128, "[FNC1]0101"), "0101");
}

TEST_F(LinearBarcodesReadBack, Ean13) {
    for (const char* T :
         {"4006381333931", "5901234123457", "9780201379624", "0000000000000", "1234567890128",
          "7612345678900", "2109876543210", "8888888888888", "3333333333338", "6666666666666"})
        EXPECT_EQ(Scan(bkEAN13, T), T);
}

TEST_F(LinearBarcodesReadBack, Interleaved2of5) {
    const std::vector<std::string> Short = {"-Si25.min-length=2"};
    EXPECT_EQ(Scan(bkInterleaved2of5, "123", Short), "0123");
    EXPECT_EQ(Scan(bkInterleaved2of5, "12", Short), "12");
    EXPECT_EQ(Scan(bkInterleaved2of5, "0123456789", Short), "0123456789");
    EXPECT_EQ(Scan(bkInterleaved2of5, "9876543210123", Short), "09876543210123");
}

// ---- bar patterns against zint ----------------------------------------------------

class LinearBarcodesPatterns : public ::testing::Test {
protected:
    void SetUp() override {
        VPL_REQUIRE_TOOL("zint");
    }
};

TEST_F(LinearBarcodesPatterns, Ean13Modules) {
    for (const char* T : {"4006381333931", "5901234123457", "0000000000000", "1234567890128",
                          "7612345678900", "2109876543210", "3333333333338"}) {
        TBarArray Bars;
        ASSERT_EQ(EncodeEAN13(T, Bars), 95);
        std::string Modules;
        for (const auto& B : Bars) Modules.append(size_t(B.Width), B.Filled ? '1' : '0');
        const auto Rows = ZintRows("13", std::string(T, 12));
        ASSERT_EQ(Rows.size(), 1u) << T;
        EXPECT_EQ(Rows[0].substr(0, 95), Modules) << T;
    }
}

TEST_F(LinearBarcodesPatterns, PostnetBars) {
    for (const char* T : {"12345", "123456789", "12345678901", "00000", "99999"}) {
        TBarArray Bars;
        const int32_t N = EncodePOSTNET(T, Bars);
        std::string Full;
        for (const auto& B : Bars) Full += B.Filled ? '1' : '0';
        const auto Rows = ZintRows("40", T);
        ASSERT_EQ(Rows.size(), 2u) << T;
        std::string ZintFull;
        for (int i = 0; i < N; ++i) ZintFull += Rows[0].at(size_t(2 * i));
        EXPECT_EQ(ZintFull, Full) << T;
    }
}

// Routing codes of 0, 5, 9 and 11 digits.
TEST_F(LinearBarcodesPatterns, IntelligentMailBars) {
    const std::pair<const char*, const char*> Cases[] = {
        {"00040123456200800001", ""},
        {"00000000000000000000", ""},
        {"94999999999999999999", ""},
        {"53379777234994544928", "51135"},
        {"00040123456200800001", "987654321"},
        {"12345678901234567890", "00000000000"},
        {"94999999999999999999", "99999999999"},
        {"01234567094987654321", "00000"},
        {"40123456789012345678", "000000000"},
    };
    for (const auto& [Tracking, Routing] : Cases) {
        const std::string Data = std::string(Tracking) + Routing;
        const std::u16string Bars =
            TOneCodeBars(std::u16string(Data.begin(), Data.end())).Encoded();
        ASSERT_EQ(Bars.size(), 65u) << Data;
        const auto Rows = ZintRows("85", std::string(Tracking) + (*Routing ? "-" : "") + Routing);
        ASSERT_EQ(Rows.size(), 3u) << Data;
        std::u16string ZintBars;
        for (size_t i = 0; i < 65; ++i) {
            const bool Asc = Rows[0].at(2 * i) == '1', Desc = Rows[2].at(2 * i) == '1';
            ZintBars += Asc ? (Desc ? u'F' : u'A') : (Desc ? u'D' : u'T');
        }
        EXPECT_TRUE(ZintBars == Bars) << Data;
    }
}

}  // namespace
