// Text of metafile pictures through the public image road: EMFs holding
// every text record (wide and byte runs, several strings, the small form),
// advances, the alignments, a turned font, runs that follow the current
// position and a Hebrew run, each added with AddImageFromFile, drawn over a
// page of the picture's size and saved with and without embedded fonts.
// pdftotext gives back each run in the order the converter writes it, its
// word boxes put every character where the record's advances put it, and
// pdffonts lists embedded subsets only when fonts are embedded, never for a
// face on the no-embed list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "document/Document.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/EmbeddedFontChecks.h"
#include "tests/content/MetafileFixtures.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace metafiletext {
namespace {

using vpltest::EmfOf;
using vpltest::EmfRecord;
using vpltest::EmfValueRecord;
using vpltest::FontRecord;
using vpltest::TLogFont;
using vpltest::TParams;
using vpltest::TTextOut;

// The picture: 800 × 600 pixels of a 96-DPI device, a page of 600 × 450
// points; logical units are pixels (MM_TEXT), y downwards.
constexpr int kWidth = 800, kHeight = 600;
constexpr int32_t kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBaseline = 24;
constexpr double kTolerance = 0.5;  // points

// One run as the page should show it: each character at its origin
// (pixels), in visual order; for a turned run the origins go up the page.
struct TExpectedRun {
    const char* What;
    std::u16string Visual;        // the characters left to right (or bottom to top)
    std::vector<double> OriginX;  // per character, pixels; empty: the first only
    double OriginY;               // baseline, pixels
    bool Upward = false;
    std::string Text;  // what pdftotext gives, white space removed (UTF-8); empty: not read
};

std::vector<int32_t> Even(size_t N, int32_t Step) { return std::vector<int32_t>(N, Step); }

std::vector<double> Origins(double X, size_t N, double Step) {
    std::vector<double> O;
    for (size_t I = 0; I < N; ++I) O.push_back(X + Step * double(I));
    return O;
}

TTextOut Run(int32_t X, int32_t Y, std::u16string Text, std::vector<int32_t> Advances) {
    TTextOut T;
    T.X = X, T.Y = Y;
    T.Text = std::move(Text);
    T.Advances = std::move(Advances);
    return T;
}

TLogFont Font(std::u16string Face, int32_t Escapement = 0) {
    TLogFont L;
    L.Height = -24;  // 18 points on the page
    L.Face = std::move(Face);
    L.CharSet = 1;
    L.Escapement = Escapement;
    return L;
}

// The records of the picture and the runs they should give.
struct TPicture {
    std::vector<std::string> Records;
    std::vector<TExpectedRun> Runs;
};

TPicture TextPicture() {
    TPicture P;
    auto& R = P.Records;
    auto Select = [&R](uint32_t Handle) { R.push_back(EmfValueRecord(37, Handle)); };
    auto Align = [&R](int32_t A) { R.push_back(EmfValueRecord(22, uint32_t(A))); };
    R.push_back(FontRecord(1, Font(u"Arial")));
    R.push_back(FontRecord(2, Font(u"Times New Roman")));
    R.push_back(FontRecord(3, Font(u"Arial", 900)));
    R.push_back(FontRecord(4, Font(u"Courier New")));
    Select(1);
    Align(kTaBaseline);

    // Wide text with advances wide enough to set every character apart.
    R.push_back(vpltest::ExtTextOut(Run(40, 60, u"Advances", Even(8, 40))));
    P.Runs.push_back({"ExtTextOutW", u"Advances", Origins(40, 8, 40), 60, false, "Advances"});

    // Bytes of the ANSI code page, in the serif face.
    Select(2);
    R.push_back(vpltest::ExtTextOut(Run(40, 120, u"Caf\u00E9 \u0080", Even(6, 40)), true));
    P.Runs.push_back(
        {"ExtTextOutA", u"Caf\u00E9\u20AC", {40, 80, 120, 160, 240}, 120, false, "Café€"});
    Select(1);

    // Two strings of one record.
    R.push_back(vpltest::PolyTextOut(
        {Run(40, 180, u"Poly", Even(4, 40)), Run(400, 180, u"Text", Even(4, 40))}));
    P.Runs.push_back(
        {"PolyTextOutW, first string", u"Poly", Origins(40, 4, 40), 180, false, "Poly"});
    P.Runs.push_back(
        {"PolyTextOutW, second string", u"Text", Origins(400, 4, 40), 180, false, "Text"});

    // The small form without a rectangle, in the mono face: one run.
    Select(4);
    R.push_back(vpltest::SmallTextOut(40, 240, u"Small", 0x100));
    P.Runs.push_back({"SmallTextOut", u"Small", {40}, 240, false, "Small"});
    Select(1);

    // Centred and right-aligned runs: the advances give their widths.
    Align(kTaCenter | kTaBaseline);
    R.push_back(vpltest::ExtTextOut(Run(400, 300, u"Center", Even(6, 40))));
    P.Runs.push_back({"TA_CENTER", u"Center", Origins(400 - 120, 6, 40), 300, false, "Center"});
    Align(kTaRight | kTaBaseline);
    R.push_back(vpltest::ExtTextOut(Run(760, 360, u"Right", Even(5, 40))));
    P.Runs.push_back({"TA_RIGHT", u"Right", Origins(760 - 200, 5, 40), 360, false, "Right"});
    Align(kTaBaseline);

    // A Hebrew run: its Hebrew part is mirrored, the number keeps its order.
    R.push_back(vpltest::ExtTextOut(Run(40, 420, u"abc\u05D0\u05D1\u05D2 12", Even(9, 40))));
    P.Runs.push_back({"Hebrew run",
                      u"abc12\u05D2\u05D1\u05D0",
                      {40, 80, 120, 160, 200, 280, 320, 360},
                      420,
                      false,
                      ""});

    // Escapement 900: the run goes up the page.
    Select(3);
    R.push_back(vpltest::ExtTextOut(Run(700, 560, u"Up", Even(2, 40))));
    P.Runs.push_back({"escapement 900", u"Up", {560, 520}, 700, true, ""});
    Select(1);

    // Runs that follow the current position: the viewport origin puts the
    // logical origin at (40, 500); the records' own points are not used.
    R.push_back(EmfRecord(12, TParams().I32(40).I32(500)));
    Align(kTaUpdateCp | kTaBaseline);
    R.push_back(vpltest::ExtTextOut(Run(300, 300, u"Side", {})));
    R.push_back(vpltest::ExtTextOut(Run(300, 300, u"Walk", {})));
    P.Runs.push_back({"TA_UPDATECP", u"SideWalk", {40}, 500, false, "SideWalk"});
    return P;
}

// A word of pdftotext -bbox, y from the top of the page.
struct TWord {
    double X0, Y0, X1, Y1;
    std::u16string Text;
};

std::u16string FromUtf8(const std::string& S) {
    std::u16string Out;
    for (size_t I = 0; I < S.size();) {
        const uint8_t B = uint8_t(S[I]);
        uint32_t C = B;
        size_t Len = 1;
        if (B >= 0xF0 && I + 3 < S.size()) {
            C = (B & 7u) << 18 | (uint8_t(S[I + 1]) & 63u) << 12 | (uint8_t(S[I + 2]) & 63u) << 6 |
                (uint8_t(S[I + 3]) & 63u);
            Len = 4;
        } else if (B >= 0xE0 && I + 2 < S.size()) {
            C = (B & 15u) << 12 | (uint8_t(S[I + 1]) & 63u) << 6 | (uint8_t(S[I + 2]) & 63u);
            Len = 3;
        } else if (B >= 0xC0 && I + 1 < S.size()) {
            C = (B & 31u) << 6 | (uint8_t(S[I + 1]) & 63u);
            Len = 2;
        }
        if (C >= 0x10000) {
            Out += char16_t(0xD800 + ((C - 0x10000) >> 10));
            Out += char16_t(0xDC00 + ((C - 0x10000) & 0x3FF));
        } else {
            Out += char16_t(C);
        }
        I += Len;
    }
    return Out;
}

std::string Unescaped(std::string S) {
    for (auto [From, To] : {std::pair<const char*, const char*>{"&amp;", "&"},
                            {"&lt;", "<"},
                            {"&gt;", ">"},
                            {"&quot;", "\""},
                            {"&apos;", "'"}})
        for (size_t P = S.find(From); P != std::string::npos; P = S.find(From, P + 1))
            S.replace(P, strlen(From), To);
    return S;
}

std::vector<TWord> Words(const std::filesystem::path& File) {
    const auto R = vpltest::RunCommand({"pdftotext", "-bbox", File.string(), "-"});
    EXPECT_EQ(R.exitCode, 0) << R.err;
    static const std::regex Word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    std::vector<TWord> Out;
    for (auto It = std::sregex_iterator(R.out.begin(), R.out.end(), Word);
         It != std::sregex_iterator(); ++It)
        Out.push_back({std::stod((*It)[1]), std::stod((*It)[2]), std::stod((*It)[3]),
                       std::stod((*It)[4]), FromUtf8(Unescaped((*It)[5]))});
    return Out;
}

std::string WithoutSpace(const std::string& S) {
    std::string Out;
    for (char C : S)
        if (!std::isspace(uint8_t(C))) Out += C;
    return Out;
}

// Saves the picture drawn over a page of its size; the page's points per
// picture pixel through Scale.
bool SavePicture(const std::filesystem::path& Emf, int32_t FontOptions,
                 const std::filesystem::path& Out, double& Scale) {
    TVelmoPDFImpl Lib;
    Lib.NewDocument();
    // The document's list is the one image conversions get.
    Lib.FSelDoc->SetNoEmbedFontList({"Times New Roman"});
    if (Lib.AddImageFromFile(vpltest::Wide(Emf), FontOptions) == 0) return false;
    const double W = Lib.ImageWidth(), H = Lib.ImageHeight();
    if (W <= 0 || H <= 0) return false;
    Lib.SetPageDimensions(W, H);
    Lib.DrawImage(0, H, W, H);
    Scale = W / kWidth;
    return Lib.SaveToFile(vpltest::Wide(Out)) != 0;
}

// The single-character words of a run, in its visual order: those whose
// origin lies on the run's baseline (or, turned, its vertical).
void CheckRun(const TExpectedRun& Run, const std::vector<TWord>& All, double Scale) {
    SCOPED_TRACE(Run.What);
    const double Base = Run.OriginY * Scale;
    std::vector<TWord> Near;
    for (const TWord& W : All) {
        const bool On = Run.Upward ? W.X0 - 2 < Base && Base < W.X1 + 30 * Scale
                                   : W.Y0 - 2 < Base && Base < W.Y1 + 2;
        if (On) Near.push_back(W);
    }
    if (Run.OriginX.size() == 1) {
        // One word (a run without advances): its text and its start.
        const auto It = std::find_if(Near.begin(), Near.end(),
                                     [&Run](const TWord& W) { return W.Text == Run.Visual; });
        ASSERT_NE(It, Near.end()) << "no word " << fontcheck::Utf8Of(Run.Visual);
        EXPECT_NEAR(It->X0, Run.OriginX[0] * Scale, kTolerance);
        return;
    }
    // Every character its own word, at the origin the advances give.
    for (size_t I = 0; I < Run.Visual.size(); ++I) {
        const char16_t C = Run.Visual[I];
        const double At = Run.OriginX[I] * Scale;
        const auto It = std::find_if(Near.begin(), Near.end(), [&](const TWord& W) {
            return W.Text == std::u16string(1, C) &&
                   std::fabs((Run.Upward ? W.Y1 : W.X0) - At) < 3 * kTolerance + 10;
        });
        ASSERT_NE(It, Near.end()) << "no word " << fontcheck::CharLabel(C) << " near " << At;
        EXPECT_NEAR(Run.Upward ? It->Y1 : It->X0, At, kTolerance) << fontcheck::CharLabel(C);
    }
}

TEST(oracle, metafile_text) {
    VPL_REQUIRE_TOOL("pdftotext");
    VPL_REQUIRE_TOOL("pdffonts");
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir Dir;
    const TPicture Picture = TextPicture();
    const std::filesystem::path Emf = Dir / "text.emf";
    {
        std::ofstream F(Emf, std::ios::binary);
        const std::string Data = EmfOf(kWidth, kHeight, Picture.Records);
        F.write(Data.data(), std::streamsize(Data.size()));
    }
    for (int32_t FontOptions : {1, 0}) {
        SCOPED_TRACE("FontOptions " + std::to_string(FontOptions));
        const std::filesystem::path Pdf = Dir / ("text" + std::to_string(FontOptions) + ".pdf");
        double Scale = 0;
        ASSERT_TRUE(SavePicture(Emf, FontOptions, Pdf, Scale));
        EXPECT_NEAR(Scale, 0.75, 1e-3);

        const auto Check = vpltest::RunCommand({"qpdf", "--check", Pdf.string()});
        EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;

        // Each run's text, in the converter's order.
        const auto Text = vpltest::RunCommand({"pdftotext", "-raw", Pdf.string(), "-"});
        ASSERT_EQ(Text.exitCode, 0) << Text.err;
        const std::string Flat = WithoutSpace(Text.out);
        for (const TExpectedRun& Run : Picture.Runs)
            if (!Run.Text.empty()) {
                EXPECT_NE(Flat.find(Run.Text), std::string::npos) << Run.What << " in\n"
                                                                  << Text.out;
            }

        // Every character where the advances put it.
        const std::vector<TWord> All = Words(Pdf);
        for (const TExpectedRun& Run : Picture.Runs) CheckRun(Run, All, Scale);

        // Embedded subsets with FontOptions 1 only, never the listed face.
        std::string Listing;
        const auto Fonts = fontcheck::ListedFonts(Pdf, Listing);
        ASSERT_GE(Fonts.size(), 3u) << Listing;
        bool SawTimes = false;
        for (const auto& [Object, F] : Fonts) {
            const bool Times = F.Name.find("Times") != std::string::npos;
            SawTimes |= Times;
            const bool Embedded = FontOptions == 1 && !Times;
            EXPECT_EQ(F.Emb, Embedded) << F.Name << "\n" << Listing;
            EXPECT_EQ(F.Sub, Embedded) << F.Name << "\n" << Listing;
        }
        EXPECT_TRUE(SawTimes) << Listing;
    }
}

}  // namespace
}  // namespace metafiletext
}  // namespace velmo
