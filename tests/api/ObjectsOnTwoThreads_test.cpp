// Two library objects, each on a thread of its own with a document of its
// own, drawing every page and reading its text round after round: each gets
// what an object alone in the process gets. The documents reach the
// process-wide caches from both threads at once while they are still cold:
// glyph masks of standard and embedded fonts, the installed-font answers of
// a font the file does not carry, a transform of an embedded colour profile,
// images with soft masks, patterns and shadings. Run in the thread-checking
// build (tests/tools/tsan-check) this is the race check of the engine and
// its platform layer; in the other builds it compares the pages.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <barrier>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/api/EmbeddedFonts.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

// A grey profile with a linear tone curve: turning its samples into sRGB
// lightens the mid-tones, so a page drawn with it differs from one drawn
// without.
std::string LinearGreyProfile() {
    std::string P(128, '\0');
    auto Put32 = [&](size_t At, uint32_t V) {
        for (int I = 0; I < 4; ++I) P[At + size_t(I)] = char(V >> (24 - 8 * I));
    };
    auto Tag = [&](size_t At, const char* Sig) { P.replace(At, 4, Sig); };
    Put32(8, 0x02100000);  // version 2.1
    Tag(12, "mntr");
    Tag(16, "GRAY");
    Tag(20, "XYZ ");
    Tag(36, "acsp");
    Put32(68, 0x0000F6D6);  // D50
    Put32(72, 0x00010000);
    Put32(76, 0x0000D32D);
    // Tag table: the white point and the grey tone curve.
    P += std::string(4 + 2 * 12, '\0');
    Put32(128, 2);
    const size_t Wtpt = P.size();
    P += std::string(20, '\0');
    Tag(Wtpt, "XYZ ");
    Put32(Wtpt + 8, 0x0000F6D6);
    Put32(Wtpt + 12, 0x00010000);
    Put32(Wtpt + 16, 0x0000D32D);
    const size_t Trc = P.size();
    P += std::string(16, '\0');
    Tag(Trc, "curv");
    Put32(Trc + 8, 1);
    P[Trc + 12] = 1;  // gamma 1.0 (u8Fixed8)
    Tag(132, "wtpt");
    Put32(136, uint32_t(Wtpt));
    Put32(140, 20);
    Tag(144, "kTRC");
    Put32(148, uint32_t(Trc));
    Put32(152, 14);
    Put32(0, uint32_t(P.size()));
    return P;
}

// A grey ramp image, its samples in the embedded profile Profile (an object
// number) or, with 0, plain grey.
void GreyRamp(vpltest::PdfBuilder& B, int Image, int Profile) {
    std::string Grey;
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 16; ++X) Grey += char(16 * X + 4 * Y);
    const std::string Space =
        Profile ? "[/ICCBased " + std::to_string(Profile) + " 0 R]" : "/DeviceGray";
    B.Stream(Image,
             "/Type /XObject /Subtype /Image /Width 16 /Height 4 /ColorSpace " + Space +
                 " /BitsPerComponent 8",
             Grey);
    if (Profile) B.Stream(Profile, "/N 1 /Alternate /DeviceGray", LinearGreyProfile());
}

// Standard fonts and an embedded one at several sizes; an image with a
// soft-mask image; a fill under a luminosity soft mask; a grey image with an
// embedded profile.
std::string LettersAndMasksPdf() {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    B.Obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 260 160] /Resources << /Font << "
          "/F1 10 0 R /F2 11 0 R /F3 12 0 R >> >> /Contents 5 0 R >>");
    B.Obj(4,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 220 180] /Resources << /Font << "
          "/F1 10 0 R /F3 12 0 R >> /XObject << /Im1 20 0 R /Im2 40 0 R >> "
          "/ExtGState << /M1 30 0 R >> >> /Contents 6 0 R >>");
    B.Stream(5, "",
             "BT /F1 14 Tf 10 130 Td (Standard letters) Tj /F2 10 Tf 0 -18 Td (in bold) Tj "
             "/F3 16 Tf 0 -26 Td (Broken head 2048) Tj /F3 9 Tf 0 -16 Td (head broken) Tj "
             "0.6 0 0 rg /F3 23 Tf 0 -32 Td (2048) Tj ET");
    B.Stream(6, "",
             "q 60 0 0 20 140 100 cm /Im2 Do Q q 120 0 0 90 10 80 cm /Im1 Do Q "
             "q /M1 gs 0 0.3 0.8 rg 20 10 180 60 re f Q "
             "BT /F1 11 Tf 140 150 Td (masked) Tj /F3 12 Tf -120 -145 Td (head) Tj ET");
    B.Obj(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    B.Obj(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>");
    vpltest::EmbeddedTrueType(B, 12, 13, 14);
    std::string Rgb, Alpha;
    for (int Y = 0; Y < 6; ++Y)
        for (int X = 0; X < 8; ++X) {
            Rgb += char(30 * X);
            Rgb += char(40 * Y);
            Rgb += char(200 - 20 * X);
            Alpha += char(X == Y ? 0 : 255 - 25 * X);
        }
    B.Stream(20,
             "/Type /XObject /Subtype /Image /Width 8 /Height 6 /ColorSpace /DeviceRGB "
             "/BitsPerComponent 8 /SMask 21 0 R",
             Rgb);
    B.Stream(21,
             "/Type /XObject /Subtype /Image /Width 8 /Height 6 /ColorSpace /DeviceGray "
             "/BitsPerComponent 8",
             Alpha);
    B.Obj(30, "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 31 0 R >> >>");
    B.Stream(31,
             "/Type /XObject /Subtype /Form /BBox [0 0 220 180] /Group << /S /Transparency "
             "/CS /DeviceGray >>",
             "1 g 30 20 80 40 re f 0.5 g 120 20 70 40 re f");
    GreyRamp(B, 40, 41);
    B.StartXRef(B.Table("/Root 1 0 R /Size 42"));
    return B.data;
}

// A coloured tiling pattern, an axial shading pattern, a radial shading,
// standard fonts and one the file neither carries nor names as standard;
// a grey image with an embedded profile (plain grey samples when Profile is
// false), CMYK fills and the embedded font.
std::string PatternsAndProfilesPdf(bool Profile = true) {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    B.Obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 200] /Resources << /Font << "
          "/F1 10 0 R /F2 11 0 R /F5 16 0 R >> /Pattern << /P1 20 0 R /P2 21 0 R >> /Shading << "
          "/Sh1 23 "
          "0 R >> >> /Contents 5 0 R >>");
    B.Obj(4,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << "
          "/F3 12 0 R /F4 15 0 R >> /XObject << /Im1 30 0 R >> >> /Contents 6 0 R >>");
    B.Stream(5, "",
             "/Pattern cs /P1 scn 10 100 100 80 re f /P2 scn 120 100 110 80 re f "
             "q 10 10 100 80 re W n /Sh1 sh Q "
             "BT /F1 12 Tf 120 60 Td (Courier words) Tj /F2 13 Tf 0 -24 Td (Looked up) Tj "
             "/F5 14 Tf 0 -24 Td (Standard letters) Tj ET");
    B.Stream(6, "",
             "q 160 0 0 60 20 130 cm /Im1 Do Q 0.1 0.7 0.2 0 k 20 70 70 40 re f "
             "0 0 0 1 K 3 w 100 70 m 180 110 l S "
             "BT /F3 11 Tf 20 40 Td (Broken head) Tj /F4 14 Tf 0 -20 Td (abg) Tj ET");
    B.Obj(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    B.Obj(11,
          "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /Encoding "
          "/WinAnsiEncoding >>");
    vpltest::EmbeddedTrueType(B, 12, 13, 14);
    B.Obj(15, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
    B.Obj(16, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    B.Stream(20,
             "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 12 12] /XStep 12 "
             "/YStep 12 /Resources << >>",
             "1 0 0 rg 0 0 6 6 re f 0 0 1 rg 6 6 6 6 re f");
    B.Obj(21,
          "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords "
          "[120 0 230 0] /Function 22 0 R /Extend [true true] >> >>");
    B.Obj(22, "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.4 0.6] /N 1 >>");
    B.Obj(23,
          "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [60 50 5 60 50 45] /Function "
          "22 0 R /Extend [false true] >>");
    GreyRamp(B, 30, Profile ? 31 : 0);
    B.StartXRef(B.Table("/Root 1 0 R /Size 32"));
    return B.data;
}

// What an object gives for every page of a document: its pictures in two
// kinds of output and its text in two forms.
struct TPages {
    std::vector<std::string> Drawn;
    std::vector<std::u16string> Text;
    bool operator==(const TPages&) const = default;
};

// Before each page it calls BeforePage, which may wait for the other thread.
TPages ReadAllPages(
    TVelmoPDF& Lib, const std::function<void()>& BeforePage = [] {}) {
    TPages Out;
    const int32_t Count = Lib.PageCount();
    for (int32_t P = 1; P <= Count; ++P) {
        BeforePage();
        for (int32_t Format : {kRenderPNG, kRenderEMF}) {
            TMemoryStream S;
            Out.Drawn.push_back(Lib.RenderPageToStream(96, P, Format, S) ? S.Bytes() : "");
        }
        Lib.SelectPage(P);
        Out.Text.push_back(Lib.GetPageText(kTextOptionLines));
        Out.Text.push_back(Lib.GetPageText(kTextOptionWordsWidths));
    }
    return Out;
}

TEST(ObjectsOnTwoThreads, EachDrawsAndReadsWhatAnObjectAloneDoes) {
    const std::string Docs[2] = {LettersAndMasksPdf(), PatternsAndProfilesPdf()};
    constexpr int kRounds = 3;
    // The threads start first, while every process-wide cache is empty, and
    // begin each page together (the documents have as many pages), so that
    // both reach the caches for the same page's fonts and images at once.
    std::vector<TPages> Seen[2];
    int32_t Loaded[2] = {0, 0};
    std::barrier Together(2);
    {
        std::vector<std::thread> Threads;
        for (int T = 0; T < 2; ++T)
            Threads.emplace_back([&, T] {
                TVelmoPDF Lib;
                Loaded[T] = Lib.LoadFromString(Docs[T], u"");
                const bool Whole = Loaded[T] == 1 && Lib.PageCount() == 2;
                // A thread that has nothing to draw waits for nobody.
                if (!Whole) Together.arrive_and_drop();
                for (int R = 0; R < kRounds; ++R)
                    Seen[T].push_back(ReadAllPages(Lib, [&] {
                        if (Whole) Together.arrive_and_wait();
                    }));
            });
        for (std::thread& T : Threads) T.join();
    }
    for (int T = 0; T < 2; ++T) {
        SCOPED_TRACE("document " + std::to_string(T));
        ASSERT_EQ(Loaded[T], 1);
        TVelmoPDF Alone;
        ASSERT_EQ(Alone.LoadFromString(Docs[T], u""), 1);
        const TPages Expected = ReadAllPages(Alone);
        ASSERT_EQ(Expected.Drawn.size(), 4u);
        for (const std::string& D : Expected.Drawn) EXPECT_FALSE(D.empty());
        for (int R = 0; R < kRounds; ++R)
            EXPECT_TRUE(Seen[T][size_t(R)] == Expected) << "round " << R;
    }
}

// The documents hold what the check above needs them to hold: the text of
// the embedded and the looked-up fonts reads back, and the embedded colour
// profile changes the picture of its page from that of plain grey samples.
TEST(ObjectsOnTwoThreads, TheDocumentsUseWhatTheyAreMadeToUse) {
    TVelmoPDF Lib;
    ASSERT_EQ(Lib.LoadFromString(LettersAndMasksPdf(), u""), 1);
    Lib.SelectPage(1);
    EXPECT_NE(Lib.GetPageText(kTextOptionLines).find(u"Broken head 2048"), std::u16string::npos);
    ASSERT_EQ(Lib.LoadFromString(PatternsAndProfilesPdf(), u""), 1);
    Lib.SelectPage(1);
    EXPECT_NE(Lib.GetPageText(kTextOptionLines).find(u"Looked up"), std::u16string::npos);
    TVelmoPDF NoProfiles;
    ASSERT_EQ(NoProfiles.LoadFromString(PatternsAndProfilesPdf(false), u""), 1);
    TMemoryStream WithProfile, WithoutProfile;
    ASSERT_EQ(Lib.RenderPageToStream(72, 2, kRenderBMP, WithProfile), 1);
    ASSERT_EQ(NoProfiles.RenderPageToStream(72, 2, kRenderBMP, WithoutProfile), 1);
    EXPECT_TRUE(WithProfile.Bytes() != WithoutProfile.Bytes());
}

// The render option that leaves embedded ICC profiles unapplied reaches the
// images: the grey image with its profile then draws as the same samples
// without one.
TEST(RenderOptions, IgnoringProfilesDrawsTheSamplesWithoutThem) {
    TVelmoPDF Ignoring, NoProfiles, Applying;
    ASSERT_EQ(Ignoring.LoadFromString(PatternsAndProfilesPdf(), u""), 1);
    ASSERT_EQ(Applying.LoadFromString(PatternsAndProfilesPdf(), u""), 1);
    ASSERT_EQ(NoProfiles.LoadFromString(PatternsAndProfilesPdf(false), u""), 1);
    Ignoring.SetRenderOptions(kRenderOptionIgnoreICCProfiles, 1);
    TMemoryStream Ignored, Plain, Applied;
    ASSERT_EQ(Ignoring.RenderPageToStream(72, 2, kRenderBMP, Ignored), 1);
    ASSERT_EQ(NoProfiles.RenderPageToStream(72, 2, kRenderBMP, Plain), 1);
    ASSERT_EQ(Applying.RenderPageToStream(72, 2, kRenderBMP, Applied), 1);
    EXPECT_TRUE(Ignored.Bytes() == Plain.Bytes());
    EXPECT_TRUE(Applied.Bytes() != Plain.Bytes());
}

}  // namespace
}  // namespace velmo
