// The readers of PFM metrics files and PFB font files, and the embedded
// Type 1 font made from a pair of them. The files are written by the test:
// PFM files by the test support's writer (and then spoiled where a case
// needs it), PFB files from their segments.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Structure.h"
#include "fonts/Font.h"
#include "fonts/Type1Fonts.h"
#include "tests/fonts/FontStore.h"
#include "tests/fonts/PfmWriter.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace type1files_test {
namespace {

using test::PutLE16;
using test::PutLE32;
namespace pfm = test::pfm;

// A text font's metrics: codes 32 … 40 with widths 250, 260, … 330.
test::TPfmMetrics SampleMetrics() {
    test::TPfmMetrics M;
    M.FaceName = "Velmo Serif";
    M.PitchAndFamily = pfm::kRoman | 1;
    M.Points = 10;
    M.InternalLeading = 210;
    M.ExternalLeading = 30;
    M.AvgWidth = 480;
    M.MaxWidth = 1020;
    M.FirstChar = 32;
    M.LastChar = 40;
    for (int I = 0; I <= 8; ++I) M.Extents.push_back(uint16_t(250 + 10 * I));
    M.CapHeight = 700;
    M.XHeight = 500;
    M.LowerCaseAscent = 720;
    M.LowerCaseDescent = 215;
    M.Slant = 0;
    return M;
}

const std::vector<int32_t> kSampleWidths{250, 260, 270, 280, 290, 300, 310, 320, 330};

// Puts dfSize right after a test changed the file's length.
void FixSize(std::string& File) { PutLE32(File, pfm::kSize, uint32_t(File.size())); }

uint32_t LE32(const std::string& S, size_t At) {
    uint32_t V = 0;
    for (int I = 3; I >= 0; --I) V = V << 8 | uint8_t(S[At + size_t(I)]);
    return V;
}

bool Clear(const TPFMInfo& I) {
    return I.ItalicAngle == 0 && I.CapHeight == 0 && I.Height == 0 && I.Ascent == 0 &&
           I.Descent == 0 && I.InternalLeading == 0 && I.ExternalLeading == 0 && I.MaxWidth == 0 &&
           I.AvgWidth == 0 && I.FontName.empty() && I.FirstChar == 0 && I.LastChar == 0 &&
           I.Widths.empty() && !I.IsItalic && !I.IsSymbol && !I.IsSerif && !I.IsScript &&
           !I.IsFixed;
}

TEST(Type1Files, PfmFieldsOfAWellFormedFile) {
    TPFMInfo I;
    ReadPFMFile(test::WritePfm(SampleMetrics()), I);
    EXPECT_EQ(I.FontName, "Velmo Serif");
    EXPECT_EQ(I.FirstChar, 32);
    EXPECT_EQ(I.LastChar, 40);
    EXPECT_EQ(I.Widths, kSampleWidths);
    EXPECT_EQ(I.CapHeight, 700);
    EXPECT_EQ(I.Ascent, 720);
    EXPECT_EQ(I.Descent, -215);
    EXPECT_EQ(I.ItalicAngle, 0);
    EXPECT_EQ(I.Height, 0) << "the point size is not a height in thousandths";
    EXPECT_EQ(I.InternalLeading, 210);
    EXPECT_EQ(I.ExternalLeading, 30);
    EXPECT_EQ(I.AvgWidth, 480);
    EXPECT_EQ(I.MaxWidth, 1020);
    EXPECT_TRUE(I.IsSerif);
    EXPECT_FALSE(I.IsFixed || I.IsScript || I.IsSymbol || I.IsItalic);
}

TEST(Type1Files, PfmExtendedMetrics) {
    struct TCase {
        const char* What;
        int16_t CapHeight, LowerCaseAscent, LowerCaseDescent, Slant;
        int32_t WantCapHeight, WantAscent, WantDescent, WantAngle;
    };
    const TCase Cases[] = {
        {"descent 210", 700, 720, 210, 0, 700, 720, -210, 0},
        {"descent given negative", 700, 720, -210, 0, 700, 720, -210, 0},
        {"slant -120", 700, 720, 210, -120, 700, 720, -210, -12},
        {"slant -125 truncated", 700, 720, 210, -125, 700, 720, -210, -12},
        {"slant 95 truncated", 700, 720, 210, 95, 700, 720, -210, 9},
        {"ascent 2500", 700, 2500, 210, -120, 0, 0, 0, 0},
        {"ascent 2000 kept", 700, 2000, 210, -120, 700, 2000, -210, -12},
        {"cap height -1", -1, 720, 210, -120, 0, 0, 0, 0},
        {"cap height 2001", 2001, 720, 210, -120, 0, 0, 0, 0},
        {"descent 501", 700, 720, 501, -120, 0, 0, 0, 0},
        {"descent 500 kept", 700, 720, 500, -120, 700, 720, -500, -12},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        test::TPfmMetrics M = SampleMetrics();
        M.CapHeight = C.CapHeight;
        M.LowerCaseAscent = C.LowerCaseAscent;
        M.LowerCaseDescent = C.LowerCaseDescent;
        M.Slant = C.Slant;
        TPFMInfo I;
        ReadPFMFile(test::WritePfm(M), I);
        EXPECT_EQ(I.CapHeight, C.WantCapHeight);
        EXPECT_EQ(I.Ascent, C.WantAscent);
        EXPECT_EQ(I.Descent, C.WantDescent);
        EXPECT_EQ(I.ItalicAngle, C.WantAngle);
        EXPECT_EQ(I.Widths, kSampleWidths) << "widths do not depend on the metrics";
    }
}

TEST(Type1Files, PfmFlagsFromPitchFamilyCharSetAndItalic) {
    struct TCase {
        uint8_t PitchAndFamily, CharSet, Italic;
        bool Serif, Fixed, Script, Symbol, IsItalic;
    };
    const TCase Cases[] = {
        {pfm::kRoman | 1, 0, 0, true, false, false, false, false},
        {pfm::kSwiss | 1, 0, 0, false, false, false, false, false},
        {pfm::kModern, 0, 0, false, true, false, false, false},
        {pfm::kScript | 1, 0, 1, false, false, true, false, true},
        {pfm::kDecorative | 1, 2, 0, true, false, true, true, false},
        {0, 2, 2, false, false, false, true, false},  // only 1 means italic
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << "pitch and family " << int(C.PitchAndFamily)
                                          << ", charset " << int(C.CharSet));
        test::TPfmMetrics M = SampleMetrics();
        M.PitchAndFamily = C.PitchAndFamily;
        M.CharSet = C.CharSet;
        M.Italic = C.Italic;
        TPFMInfo I;
        ReadPFMFile(test::WritePfm(M), I);
        EXPECT_EQ(I.IsSerif, C.Serif);
        EXPECT_EQ(I.IsFixed, C.Fixed);
        EXPECT_EQ(I.IsScript, C.Script);
        EXPECT_EQ(I.IsSymbol, C.Symbol);
        EXPECT_EQ(I.IsItalic, C.IsItalic);
    }
}

TEST(Type1Files, PfmWithAWrongHeaderLeavesTheRecordClear) {
    const std::string Good = test::WritePfm(SampleMetrics());
    struct TCase {
        const char* What;
        std::string File;
    };
    std::vector<TCase> Cases;
    auto Spoiled = [&](const char* What, auto Change) {
        std::string F = Good;
        Change(F);
        Cases.push_back({What, F});
    };
    Spoiled("version 3.0", [](std::string& F) { PutLE16(F, pfm::kVersion, 0x0300); });
    Spoiled("size one short",
            [](std::string& F) { PutLE32(F, pfm::kSize, uint32_t(F.size() - 1)); });
    Spoiled("a byte appended", [](std::string& F) { F += 'x'; });
    Spoiled("type 0x80", [](std::string& F) { PutLE16(F, pfm::kType, 0x0080); });
    Spoiled("cut inside the header", [](std::string& F) {
        F.resize(100);
        FixSize(F);
    });
    Cases.push_back({"empty", ""});
    // A file the record is first filled from, so that clearing shows.
    TPFMInfo I;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        ReadPFMFile(Good, I);
        ASSERT_FALSE(I.Widths.empty());
        ReadPFMFile(C.File, I);
        EXPECT_TRUE(Clear(I));
    }
    // Version 2.0 is read as well.
    std::string V2 = Good;
    PutLE16(V2, pfm::kVersion, 0x0200);
    ReadPFMFile(V2, I);
    EXPECT_EQ(I.Widths, kSampleWidths);
}

// Offsets and counts are held to the file.
TEST(Type1Files, PfmOffsetsBeyondTheFile) {
    const std::string Good = test::WritePfm(SampleMetrics());
    const uint32_t Size = uint32_t(Good.size());
    struct TCase {
        const char* What;
        size_t Field;
        uint32_t Offset;
        bool NameRead, MetricsRead, WidthsRead;
    };
    const TCase Cases[] = {
        {"face at the end", pfm::kFace, Size, false, true, true},
        {"face far beyond", pfm::kFace, 0xFFFFFFF0u, false, true, true},
        {"extended metrics at the end", pfm::kExtMetrics, Size, true, false, true},
        {"extended metrics far beyond", pfm::kExtMetrics, 0xFFFFFFFFu, true, false, true},
        {"extent table at the end", pfm::kExtentTable, Size, true, true, false},
        {"extent table far beyond", pfm::kExtentTable, 0xFFFFFFFEu, true, true, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        std::string F = Good;
        PutLE32(F, C.Field, C.Offset);
        TPFMInfo I;
        ReadPFMFile(F, I);
        EXPECT_EQ(I.FontName, C.NameRead ? "Velmo Serif" : "");
        EXPECT_EQ(I.CapHeight, C.MetricsRead ? 700 : 0);
        EXPECT_EQ(I.Descent, C.MetricsRead ? -215 : 0);
        EXPECT_EQ(I.Widths, C.WidthsRead ? kSampleWidths : std::vector<int32_t>{});
        EXPECT_EQ(I.FirstChar, 32);
        EXPECT_EQ(I.LastChar, C.WidthsRead ? 40 : 31) << "the last code follows the widths read";
    }
}

TEST(Type1Files, PfmExtendedMetricsCutByTheEndOfTheFile) {
    // The extended metrics moved to the last 20 bytes: the cap height, the
    // ascent and the descent are there, the slant is not and reads 0.
    std::string F = test::WritePfm(SampleMetrics());
    const uint32_t Etm = LE32(F, pfm::kExtMetrics);
    F.resize(Etm + 22);
    FixSize(F);
    TPFMInfo I;
    ReadPFMFile(F, I);
    EXPECT_EQ(I.CapHeight, 700);
    EXPECT_EQ(I.Ascent, 720);
    EXPECT_EQ(I.Descent, -215);
    EXPECT_EQ(I.ItalicAngle, 0);
}

TEST(Type1Files, PfmExtentTableCutByTheEndOfTheFile) {
    // The extent table moved to the file's last 7 bytes: three whole widths.
    std::string F = test::WritePfm(SampleMetrics());
    F += std::string("\xFA\x00\x04\x01\x0E\x01\x18", 7);
    FixSize(F);
    PutLE32(F, pfm::kExtentTable, uint32_t(F.size() - 7));
    TPFMInfo I;
    ReadPFMFile(F, I);
    EXPECT_EQ(I.Widths, (std::vector<int32_t>{250, 260, 270}));
    EXPECT_EQ(I.FirstChar, 32);
    EXPECT_EQ(I.LastChar, 34);
}

TEST(Type1Files, PfmLastCharBelowFirstCharGivesNoWidths) {
    test::TPfmMetrics M = SampleMetrics();
    M.FirstChar = 200;
    M.LastChar = 50;
    TPFMInfo I;
    ReadPFMFile(test::WritePfm(M), I);
    EXPECT_TRUE(I.Widths.empty());
    EXPECT_EQ(I.FirstChar, 200);
    EXPECT_EQ(I.LastChar, 199);
    EXPECT_EQ(I.FontName, "Velmo Serif");
    EXPECT_EQ(I.CapHeight, 700);
}

TEST(Type1Files, PfmFaceNameWithoutItsZeroByteEndsAtTheEndOfTheFile) {
    std::string F = test::WritePfm(SampleMetrics());
    PutLE32(F, pfm::kFace, uint32_t(F.size()));
    F += "Unended Face";
    FixSize(F);
    TPFMInfo I;
    ReadPFMFile(F, I);
    EXPECT_EQ(I.FontName, "Unended Face");
    EXPECT_EQ(I.Widths, kSampleWidths);
}

// ---------------------------------------------------------------------------
// PFB files

std::string Segment(uint8_t Type, const std::string& Data, int64_t Length = -1) {
    const uint32_t L = uint32_t(Length < 0 ? int64_t(Data.size()) : Length);
    std::string S{char(0x80), char(Type)};
    for (int I = 0; I < 4; ++I) S += char(L >> (8 * I) & 0xFF);
    return S + Data;
}
const std::string kEnd{char(0x80), char(3)};

const std::string kClear =
    "%!PS-AdobeFont-1.0: VelmoTest 001.000\n/FontName /VelmoTest-Regular def\n"
    "/FontBBox {-166 -225 1000 931} readonly def\ncurrentfile eexec\n";
const std::string kBinary1 = std::string("\xD9\xD6\x6F\x63\x3B\x84\x6A\x98", 8);
const std::string kBinary2 = std::string("\x00\x01\x80\x02\xFF", 5);
const std::string kTrailer = std::string(512, '0') + "\ncleartomark\n";

TEST(Type1Files, PfbTextBinaryBinaryText) {
    const std::string File = Segment(1, kClear) + Segment(2, kBinary1) + Segment(2, kBinary2) +
                             Segment(1, kTrailer) + kEnd;
    TPFBInfo P;
    ReadPFBFile(File, P);
    EXPECT_EQ(P.Data, kClear + kBinary1 + kBinary2 + kTrailer);
    EXPECT_EQ(P.Length1, int32_t(kClear.size()));
    EXPECT_EQ(P.Length2, int32_t(kBinary1.size() + kBinary2.size()));
    EXPECT_EQ(P.Length3, int32_t(kTrailer.size()));
    EXPECT_EQ(int64_t(P.Length1) + P.Length2 + P.Length3, int64_t(P.Data.size()));
    EXPECT_EQ(P.FontName, "VelmoTest-Regular");
    EXPECT_EQ((std::vector<int32_t>{P.llx, P.lly, P.urx, P.ury}),
              (std::vector<int32_t>{-166, -225, 1000, 931}));
}

TEST(Type1Files, PfbReadingStops) {
    struct TCase {
        const char* What;
        std::string File;
        std::string Data;
    };
    const TCase Cases[] = {
        {"at an end-of-file segment", Segment(1, "A") + kEnd + Segment(1, "B"), "A"},
        {"at an unknown type", Segment(1, "A") + Segment(5, "B") + Segment(1, "C"), "A"},
        {"at a byte that starts no segment", Segment(1, "A") + "%!" + Segment(1, "B"), "A"},
        {"at the end of the data", Segment(1, "A") + Segment(2, "B"), "AB"},
        {"at a segment header cut short", Segment(1, "A") + std::string("\x80\x02\x10\x00", 4),
         "A"},
        {"at a lone segment mark", Segment(1, "A") + std::string(1, char(0x80)), "A"},
        {"before anything (a text file)", "%!PS-AdobeFont-1.0", ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TPFBInfo P;
        ReadPFBFile(C.File, P);
        EXPECT_EQ(P.Data, C.Data);
    }
}

TEST(Type1Files, PfbTruncatedSegmentEndsTheReadingWithWhatWasRead) {
    struct TCase {
        const char* What;
        uint32_t Claimed;
    };
    const TCase Cases[] = {
        {"1000 bytes claimed", 1000}, {"4 GB claimed", 0xFFFFFFFFu}, {"2 GB claimed", 0x80000000u}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        // The binary segment holds 8 bytes; what follows it is never reached.
        const std::string File = Segment(1, kClear) + Segment(2, kBinary1, C.Claimed);
        TPFBInfo P;
        ReadPFBFile(File + Segment(1, kTrailer), P);
        const std::string Binary = kBinary1 + Segment(1, kTrailer);
        EXPECT_EQ(P.Data, kClear + Binary);
        EXPECT_EQ(P.Length1, int32_t(kClear.size()));
        EXPECT_EQ(P.Length2, int32_t(Binary.size()));
        EXPECT_EQ(P.Length3, 0);
        EXPECT_EQ(P.FontName, "VelmoTest-Regular");
    }
    // A text segment cut short: its bytes count as the first text.
    TPFBInfo P;
    ReadPFBFile(Segment(1, "/FontName /Cut", 400), P);
    EXPECT_EQ(P.Data, "/FontName /Cut");
    EXPECT_EQ(P.Length1, 14);
    EXPECT_EQ(P.FontName, "Cut");
}

TEST(Type1Files, PfbBoundingBoxSkipsFractions) {
    struct TCase {
        const char* Text;
        std::vector<int32_t> Box;
    };
    const TCase Cases[] = {
        {"/FontBBox {-166.5 -225 1000 931} readonly def", {-166, -225, 1000, 931}},
        {"/FontBBox{-1.25 -2.5 1000.75 931.125}def", {-1, -2, 1000, 931}},
        {"/FontBBox [0 -250 1100.0 950] def", {0, -250, 1100, 950}},
        {"/FontBBox {12 34} def", {12, 34, 0, 0}},
        {"/FontBBox {-} def /X 7", {0, 7, 0, 0}},
        {"no box at all", {0, 0, 0, 0}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        TPFBInfo P;
        ReadPFBFile(Segment(1, C.Text), P);
        EXPECT_EQ((std::vector<int32_t>{P.llx, P.lly, P.urx, P.ury}), C.Box);
    }
}

TEST(Type1Files, PfbFontName) {
    struct TCase {
        const char* Text;
        const char* Name;
    };
    const TCase Cases[] = {
        {"/FontName /Velmo-Bold def", "Velmo-Bold"},
        {"/FontName    /Spaced def", "Spaced"},
        {"/FontName (NoSlash) def", "(NoSlash)"},
        {"/FontName /AtTheEnd", "AtTheEnd"},
        {"/FontInfo 2 dict", ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        TPFBInfo P;
        ReadPFBFile(Segment(1, C.Text), P);
        EXPECT_EQ(P.FontName, C.Name);
    }
}

// ---------------------------------------------------------------------------
// The font

// The font store, with entries printed by key.
struct TType1Store : test::TFontStore {
    using TFontStore::Out;
    std::string Out(TPDFDictionary* D, std::string_view Key) { return Out(Get(D, Key)); }
};

const std::string kProgramFile =
    Segment(1, kClear) + Segment(2, kBinary1) + Segment(2, kBinary2) + Segment(1, kTrailer) + kEnd;

TEST(Type1Files, FontFromAPairOfFiles) {
    vpltest::TempDir Dir;
    vpltest::WriteFile(Dir / "velmo.pfm", test::WritePfm(SampleMetrics()));
    vpltest::WriteFile(Dir / "velmo.pfb", kProgramFile);
    TType1Store T;
    auto F = T.NewFont();
    ASSERT_TRUE(F->NewType1Font((Dir / "velmo.pfm").u16string()));
    EXPECT_EQ(F->FFontType, ftType1);
    EXPECT_TRUE(F->FIsEmbedded);
    EXPECT_EQ(F->FFontName, "VelmoTest-Regular") << "the program's name wins over the face name";

    auto* D = F->FFontDict;
    EXPECT_EQ(T.Keys(D),
              (std::vector<std::string>{"Type", "Subtype", "BaseFont", "Encoding", "FirstChar",
                                        "LastChar", "Widths", "FontDescriptor"}));
    EXPECT_EQ(T.Out(D, "Subtype"), "/Type1");
    EXPECT_EQ(T.Out(D, "BaseFont"), "/VelmoTest-Regular");
    EXPECT_EQ(T.Out(D, "Encoding"), "/WinAnsiEncoding");
    EXPECT_EQ(T.Out(D, "FirstChar"), "32");
    EXPECT_EQ(T.Out(D, "LastChar"), "40");
    EXPECT_EQ(T.Out(D, "Widths"), "[250 260 270 280 290 300 310 320 330]");

    auto* Desc = ObjAs<TPDFDictionary>(T.Get(D, "FontDescriptor"));
    ASSERT_NE(Desc, nullptr);
    EXPECT_EQ(T.Keys(Desc),
              (std::vector<std::string>{"Type", "FontName", "FontBBox", "Flags", "MissingWidth",
                                        "StemV", "ItalicAngle", "CapHeight", "Ascent", "Descent",
                                        "MaxWidth", "AvgWidth", "FontFile"}));
    EXPECT_EQ(T.Out(Desc, "FontBBox"), "[-166 -225 1000 931]");
    EXPECT_EQ(T.Out(Desc, "Flags"), "34");  // serif, not symbolic
    EXPECT_EQ(T.Out(Desc, "MissingWidth"), "750");
    EXPECT_EQ(T.Out(Desc, "CapHeight"), "700");
    EXPECT_EQ(T.Out(Desc, "Ascent"), "720");
    EXPECT_EQ(T.Out(Desc, "Descent"), "-215");
    EXPECT_EQ(T.Out(Desc, "MaxWidth"), "1020");
    EXPECT_EQ(T.Out(Desc, "AvgWidth"), "480");

    auto* Program = ObjAs<TPDFStream>(T.Get(Desc, "FontFile"));
    ASSERT_NE(Program, nullptr);
    EXPECT_EQ(Program->GetDecodedStream(), kClear + kBinary1 + kBinary2 + kTrailer);
    EXPECT_EQ(T.Out(Program->FDictionary, "Length1"), std::to_string(kClear.size()));
    EXPECT_EQ(T.Out(Program->FDictionary, "Length2"),
              std::to_string(kBinary1.size() + kBinary2.size()));
    EXPECT_EQ(T.Out(Program->FDictionary, "Length3"), std::to_string(kTrailer.size()));

    // Registration order: program, descriptor, font dictionary.
    auto* ProgramRef = ObjAs<TPDFIndRef>(Desc->FindValueByKeyName("FontFile", false));
    auto* DescRef = ObjAs<TPDFIndRef>(D->FindValueByKeyName("FontDescriptor", false));
    ASSERT_TRUE(ProgramRef && DescRef && F->FIndRef);
    EXPECT_LT(ProgramRef->ObjNum, DescRef->ObjNum);
    EXPECT_LT(DescRef->ObjNum, F->FIndRef->ObjNum);
    EXPECT_EQ(T.Objects[F->FIndRef->ObjNum], D);

    EXPECT_EQ(F->FAscent, 720);
    EXPECT_EQ(F->FDescent, -215);
    EXPECT_EQ(F->FAveCharWidth, 480);
    EXPECT_EQ(F->FInternalLeading, 210);
    EXPECT_EQ(F->FExternalLeading, 30);
    EXPECT_EQ(F->FBound.Left, -166);
    EXPECT_EQ(F->FBound.Bottom, -225);
    EXPECT_EQ(F->FBound.Right, 1000);
    EXPECT_EQ(F->FBound.Top, 931);
    // WinAnsi codes and the PFM's widths.
    EXPECT_EQ(F->GetCharacterCodes(u"!(\u20AC"), "!(\x80");
    EXPECT_EQ(F->CharWidth(u'!'), 260);
    EXPECT_EQ(F->CharWidth(u'('), 330);
    EXPECT_EQ(F->CharWidth(u')'), 0);
}

TEST(Type1Files, SymbolicFontHasNoEncodingEntryAndStillWinAnsiCodes) {
    vpltest::TempDir Dir;
    test::TPfmMetrics M = SampleMetrics();
    M.CharSet = pfm::kSymbolCharSet;
    M.PitchAndFamily = pfm::kSwiss | 1;
    M.Italic = 1;
    vpltest::WriteFile(Dir / "sym.pfm", test::WritePfm(M));
    vpltest::WriteFile(Dir / "sym.pfb", kProgramFile);
    TType1Store T;
    auto F = T.NewFont();
    ASSERT_TRUE(F->NewType1Font((Dir / "sym.pfm").u16string()));
    EXPECT_EQ(T.Out(F->FFontDict, "Encoding"), "(none)");
    auto* Desc = ObjAs<TPDFDictionary>(T.Get(F->FFontDict, "FontDescriptor"));
    EXPECT_EQ(T.Out(Desc, "Flags"), "68");  // symbolic, italic
    EXPECT_EQ(F->GetCharacterCodes(u"\u20AC\u00E9"), "\x80\xE9");
}

TEST(Type1Files, MissingFilesWriteNothing) {
    vpltest::TempDir Dir;
    vpltest::WriteFile(Dir / "only.pfm", test::WritePfm(SampleMetrics()));
    vpltest::WriteFile(Dir / "lonely.pfb", kProgramFile);
    for (const char* Name : {"only.pfm", "lonely.pfm", "absent.pfm"}) {
        SCOPED_TRACE(Name);
        TType1Store T;
        auto F = T.NewFont();
        EXPECT_FALSE(F->NewType1Font((Dir / Name).u16string()));
        EXPECT_TRUE(T.Objects.empty());
        EXPECT_EQ(F->FFontDict, nullptr);
    }
}

TEST(Type1Files, WrongPfmHeaderAndBareProgramStillWriteTheFont) {
    vpltest::TempDir Dir;
    std::string Pfm = test::WritePfm(SampleMetrics());
    PutLE16(Pfm, pfm::kType, 0x0080);
    vpltest::WriteFile(Dir / "bare.pfm", Pfm);
    // No box and no name in the program.
    vpltest::WriteFile(Dir / "bare.pfb", Segment(1, "%!FontType1\n") + Segment(2, kBinary1) + kEnd);
    TType1Store T;
    auto F = T.NewFont();
    ASSERT_TRUE(F->NewType1Font((Dir / "bare.pfm").u16string()));
    EXPECT_EQ(T.Out(F->FFontDict, "FirstChar"), "0");
    EXPECT_EQ(T.Out(F->FFontDict, "LastChar"), "0");
    EXPECT_EQ(T.Out(F->FFontDict, "Widths"), "[]");
    auto* Desc = ObjAs<TPDFDictionary>(T.Get(F->FFontDict, "FontDescriptor"));
    EXPECT_EQ(T.Out(Desc, "FontBBox"), "[0 0 0 0]");
    EXPECT_EQ(T.Out(Desc, "Flags"), "32");
    EXPECT_EQ(F->CharWidth(u'A'), 0);

    // A good PFM keeps its face name when the program names none.
    vpltest::WriteFile(Dir / "bare.pfm", test::WritePfm(SampleMetrics()));
    auto G = T.NewFont();
    ASSERT_TRUE(G->NewType1Font((Dir / "bare.pfm").u16string()));
    EXPECT_EQ(G->FFontName, "Velmo Serif");
    EXPECT_EQ(T.Out(G->FFontDict, "BaseFont"), "/Velmo#20Serif");
}

}  // namespace
}  // namespace type1files_test
}  // namespace velmo
