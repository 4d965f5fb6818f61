// Font resources built in the test: character codes, widths, kerning, flags
// and encodings of new fonts, the standard 14 fonts, and fonts read from
// dictionaries of a file, with the hostile values such dictionaries carry.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include "core/Structure.h"
#include "fonts/Font.h"
#include "platform/files/WideFile.h"

namespace velmo {
namespace {

// Objects made from PDF text, numbered by the test and found through the
// font's look-up; new objects are numbered from 100.
class TFontObjects {
public:
    TFontObjects() {
        S.OnNewIndObj = [this](TObject*, TPDFObject* O, int32_t& N, int32_t& G) {
            N = NextNum++;
            G = 0;
            Objects[N] = O;
        };
    }
    TPDFObject* Add(int32_t Num, std::string_view Text) {
        TPDFObject* O = S.Decode(Text);
        Objects[Num] = O;
        return O;
    }
    TPDFStream* AddStream(int32_t Num, std::string Data, std::string_view Dict = "<< >>",
                          bool Compress = false) {
        TPDFStream* St = S.NewStream(std::move(Data), Compress);
        if (auto* D = ObjAs<TPDFDictionary>(S.Decode(Dict)))
            for (const TPDFEntry& E : D->GetEntries())
                St->Dictionary()->Add(E.Key->Name(), E.Value);
        Objects[Num] = St;
        return St;
    }
    std::unique_ptr<TPDFFont> NewFont() {
        auto F = std::make_unique<TPDFFont>(&S, "F1");
        F->OnFindObject = [this](TPDFIndRef* Ref) -> TPDFObject* {
            auto It = Objects.find(Ref->ObjNum);
            return It == Objects.end() ? nullptr : It->second;
        };
        return F;
    }
    std::unique_ptr<TPDFFont> Populate(int32_t Num) {
        auto F = NewFont();
        F->PopulateFromIndRef(S.NewIndirectRef(Num, 0));
        return F;
    }
    std::unique_ptr<TPDFFont> Standard(std::string_view Base, int32_t Index) {
        auto F = NewFont();
        F->NewStandardFont(Base, Index);
        return F;
    }

    TPDFStructure S;
    std::map<int32_t, TPDFObject*> Objects;
    int32_t NextNum = 100;
};

std::string Out(const TPDFObject* O) { return O ? O->Output() : "(none)"; }

// ---------------------------------------------------------------------------
// FontResource: the operations every font shares

TEST(FontResource, CodesOfCharacters) {
    TFontObjects T;
    auto Helv = T.Standard("Helvetica", 5);
    // The no-break space measures as the space; a character outside WinAnsi
    // is written as the space's code.
    EXPECT_EQ(Helv->CharWidth(160), 278);
    EXPECT_EQ(Helv->CharWidth(160), Helv->CharWidth(32));
    EXPECT_EQ(Helv->GetCharacterCodes(u"A\u20AC\u03A9"), std::string("A\x80 ", 3));
    EXPECT_EQ(Helv->FixWideText(u"a\u00A0\u03A9b"), u"a\u00A0b");

    auto Identity = T.NewFont();
    Identity->FEncodingCMap->SetIdentityMapping();
    EXPECT_EQ(Identity->GetCharacterCodes(u"\u4E2DA"), std::string("\x4E\x2D\x00\x41", 4));
    EXPECT_TRUE(Identity->CharacterExists(0x4E2D));

    auto CID = T.NewFont();
    CID->FFontType = ftTrueTypeCID;
    EXPECT_EQ(CID->FixWideText(u"\u4E2D\u00A0x"), u"\u4E2D\u00A0x");
}

TEST(FontResource, DifferencesStayWithinOneByte) {
    TFontObjects T;
    auto F = T.NewFont();
    auto* Diff = ObjAs<TPDFArray>(T.S.Decode("[300 /alpha /beta 31 /gamma]"));
    F->BuildSimpleEncoding("", Diff);
    // Codes 300 and 301 store nothing; 31 takes gamma; WinAnsi stays below.
    EXPECT_FALSE(F->CharacterExists(0x03B1));
    EXPECT_FALSE(F->CharacterExists(0x03B2));
    EXPECT_EQ(F->GetCharacterCodes(u"\u03B3A\u00E4"),
              "\x1F"
              "A\xE4");
    F->BuildSimpleEncoding("MacRomanEncoding", nullptr);
    EXPECT_EQ(F->GetCharacterCodes(u"\u00C4"), "\x80");
}

TEST(FontResource, WidthLookupSortsOnceAndAnswersEveryCode) {
    TVelmoPDFWidthLookup L;
    L.AddWidth(66, 600);
    L.AddWidth(65, 500);
    EXPECT_EQ(L.GetWidth(65), 500);
    EXPECT_EQ(L.GetWidth(66), 600);
    EXPECT_EQ(L.GetWidth(67), 0);
    for (int C = 3000; C > 1000; --C) L.AddWidth(uint16_t(C), C);
    EXPECT_EQ(L.CodeCount(), 2002);
    EXPECT_EQ(L.GetWidth(1001), 1001);
    EXPECT_EQ(L.GetWidth(2999), 2999);
    EXPECT_EQ(L.GetWidth(66), 600);

    // A font whose lookup holds entries answers from it alone.
    TFontObjects T;
    auto F = T.Standard("Helvetica", 5);
    F->FWidthLookup->AddWidth(0x4E2D, 1000);
    EXPECT_EQ(F->CharWidth(0x4E2D), 1000);
    EXPECT_EQ(F->CharWidth('A'), 0);
}

TEST(FontResource, KerningComparesWholeCharacters) {
    TFontObjects T;
    auto F = T.NewFont();
    EXPECT_FALSE(F->HasKernData());
    F->SetKernAmount('A', 'V', -80);
    EXPECT_TRUE(F->HasKernData());
    EXPECT_EQ(F->GetKernAmount('A', 'V'), -80);
    // U+0141 shares its low byte with "A": it must not find the pair of "A".
    EXPECT_EQ(F->GetKernAmount(0x0141, 'V'), 0);
    EXPECT_EQ(F->GetKernAmount('A', 0x0156), 0);
    // A pair above 255 is found, and setting it again replaces its amount.
    F->SetKernAmount(0x0141, 0x0100, 30);
    EXPECT_EQ(F->GetKernAmount(0x0141, 0x0100), 30);
    F->SetKernAmount(0x0141, 0x0100, 45);
    F->SetKernAmount('A', 'V', -60);
    EXPECT_EQ(F->GetKernAmount(0x0141, 0x0100), 45);
    EXPECT_EQ(F->GetKernAmount('A', 'V'), -60);
    EXPECT_EQ(F->KernPairs.size(), 2u);
    // Pairs a loader stored by byte codes are found as before.
    F->KernPairs.push_back({uint32_t('T') << 16 | 'o', -120});
    EXPECT_EQ(F->GetKernAmount('T', 'o'), -120);
}

TEST(FontResource, GlyphToCharacterOutsideTheTable) {
    TFontObjects T;
    auto F = T.NewFont();
    F->FGIDToCID = {7, 8, 9};
    EXPECT_EQ(F->GetGIDToCID(-1), 0xFFFF);
    EXPECT_EQ(F->GetGIDToCID(3), 0xFFFF);
    EXPECT_EQ(F->GetGIDToCID(2), 9);
}

TEST(FontResource, FlagsOfTheDescriptor) {
    TFontObjects T;
    T.Add(2, "<< /Type /FontDescriptor /Flags 4 >>");
    T.Add(1, "<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FontDescriptor 2 0 R >>");
    auto F = T.Populate(1);
    EXPECT_EQ(F->GetFlags(3), 1);
    EXPECT_EQ(F->GetFlags(9), 0);
    EXPECT_EQ(F->GetFlags(0), 0);
    F->SetFlags(false, false, false, false, false, false, false, false);
    EXPECT_EQ(Out(ObjAs<TPDFDictionary>(T.Objects[2])->FindValueByKeyName("Flags", false)), "32");
    EXPECT_EQ(F->GetFlags(3), 0);
    F->SetFlags(true, true, true, true, true, true, true, true);
    EXPECT_EQ(Out(ObjAs<TPDFDictionary>(T.Objects[2])->FindValueByKeyName("Flags", false)),
              "458831");
    for (int32_t Id = 1; Id <= 8; ++Id) EXPECT_EQ(F->GetFlags(Id), 1) << Id;
    // Without a descriptor nothing is written.
    auto Std = T.Standard("Courier", 1);
    Std->SetFlags(true, false, false, false, false, false, false, false);
    EXPECT_EQ(Std->FFontDict->FindValueByKeyName("FontDescriptor", false), nullptr);
    EXPECT_EQ(Std->GetFlags(1), 0);
}

TEST(FontResource, EncodingEntry) {
    TFontObjects T;
    auto F = T.Standard("Helvetica", 5);
    EXPECT_EQ(F->GetEncoding(), "WinAnsiEncoding");
    // An empty name only removes the entry: the codes stay.
    F->SetEncoding("");
    EXPECT_EQ(F->FFontDict->FindValueByKeyName("Encoding", false), nullptr);
    EXPECT_EQ(F->GetEncoding(), "");
    EXPECT_EQ(F->GetCharacterCodes(u"\u00C4"), "\xC4");
    F->SetEncoding("MacRomanEncoding");
    EXPECT_EQ(F->GetEncoding(), "MacRomanEncoding");
    EXPECT_EQ(F->GetCharacterCodes(u"\u00C4"), "\x80");
    F->SetName("Helv");
    EXPECT_EQ(Out(F->FFontDict->FindValueByKeyName("Name", false)), "/Helv");
    EXPECT_EQ(F->FName, "F1");
}

TEST(FontResource, SetCharWidthWritesTheDictionary) {
    TFontObjects T;
    auto F = T.Standard("Helvetica", 5);
    F->SetCharWidth('A', 700);
    EXPECT_EQ(F->CharWidth('A'), 700);
    EXPECT_EQ(Out(F->FFontDict->FindValueByKeyName("FirstChar", false)), "24");
    EXPECT_EQ(Out(F->FFontDict->FindValueByKeyName("LastChar", false)), "255");
    auto* W = ObjAs<TPDFArray>(F->FFontDict->FindValueByKeyName("Widths", false));
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->Count(), 232);
    EXPECT_EQ(Out(W->GetItem('A' - 24)), "700");
    // Later changes go into the existing array.
    F->SetCharWidth('B', 10);
    EXPECT_EQ(Out(W->GetItem('B' - 24)), "10");
}

TEST(FontResource, FontSizeAndFlagsOfEmbedding) {
    TFontObjects T;
    T.AddStream(3, std::string(1234, 'x'));
    T.Add(2, "<< /Type /FontDescriptor /FontFile2 3 0 R >>");
    T.Add(1, "<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FontDescriptor 2 0 R >>");
    T.Add(4, "<< /Type /FontDescriptor >>");
    T.Add(5, "<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FontDescriptor 4 0 R >>");
    auto Embedded = T.Populate(1);
    EXPECT_EQ(Embedded->FontSize(), 1234);
    EXPECT_EQ(Embedded->GetFontIsEmbedded(), 1);
    auto Bare = T.Populate(5);
    EXPECT_EQ(Bare->FontSize(), 0);
    EXPECT_EQ(Bare->GetFontIsEmbedded(), 0);
    auto Std = T.Standard("Times-Roman", 9);
    EXPECT_EQ(Std->FontSize(), 0);
    EXPECT_EQ(Std->GetFontIsEmbedded(), 0);
}

// ---------------------------------------------------------------------------
// StandardFontResources

TEST(StandardFontResources, Widths) {
    struct TCase {
        const char* Base;
        int32_t Index;
        char16_t Ch;
        int32_t Width;
    };
    const TCase Cases[] = {
        {"Helvetica", 5, u'A', 667},       {"Helvetica", 5, 0x00A0, 278},
        {"Times-Roman", 9, 0x20AC, 500},   {"Symbol", 13, 0x03B1, 631},
        {"Symbol", 13, u'A', 0},           {"ZapfDingbats", 14, 0x0021, 974},
        {"Courier-Bold", 2, 0x00DF, 600},  {"Helvetica-Bold", 6, u'A', 722},
        {"Times-Italic", 11, 0x0153, 667}, {"Helvetica", 5, 0x2030, 1000},
    };
    TFontObjects T;
    for (const TCase& C : Cases) {
        auto F = T.Standard(C.Base, C.Index);
        EXPECT_EQ(F->CharWidth(C.Ch), C.Width) << C.Base << " U+" << std::hex << int(C.Ch);
        EXPECT_EQ(F->FFontType, ftStandard);
        EXPECT_EQ(F->FFontName, C.Base);
    }
}

TEST(StandardFontResources, Dictionaries) {
    TFontObjects T;
    auto Helv = T.Standard("Helvetica", 5);
    EXPECT_EQ(
        Out(Helv->FFontDict),
        "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /Helvetica\n/Encoding /WinAnsiEncoding\n>>\n");
    ASSERT_NE(Helv->FIndRef, nullptr);
    EXPECT_EQ(T.Objects[Helv->FIndRef->ObjNum], Helv->FFontDict);
    EXPECT_EQ(Helv->FirstChar, 24);
    EXPECT_EQ(Helv->LastChar, 255);
    EXPECT_EQ(Helv->Widths.size(), 232u);
    EXPECT_EQ(Helv->FAscent, 718);
    EXPECT_EQ(Helv->FDescent, -207);
    EXPECT_EQ(Helv->FHeight, 1000);
    EXPECT_EQ(Helv->FBound.Left, -166);
    EXPECT_EQ(Helv->FBound.Bottom, -225);
    EXPECT_EQ(Helv->FBound.Right, 1000);
    EXPECT_EQ(Helv->FBound.Top, 931);

    auto Sym = T.Standard("Symbol", 13);
    EXPECT_EQ(Out(Sym->FFontDict), "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /Symbol\n>>\n");
    // Omega as the Greek letter and as the Ohm sign.
    EXPECT_EQ(Sym->GetCharacterCodes(u"\u03B1\u03B2\u03B3\u03A9\u2126\u2211"), "abgWW\xE5");
    EXPECT_EQ(Sym->FirstChar, 32);
    EXPECT_EQ(Sym->Widths.size(), 223u);
    auto Ding = T.Standard("ZapfDingbats", 14);
    EXPECT_EQ(Out(Ding->FFontDict),
              "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /ZapfDingbats\n>>\n");
    EXPECT_EQ(Ding->GetCharacterCodes(u"!\"#$"), "!\"#$");
}

TEST(StandardFontResources, IndexOutsideTheTableReadsNoTable) {
    TFontObjects T;
    for (int32_t Index : {0, -1, 15, 1000000}) {
        auto F = T.Standard("Helvetica", Index);
        EXPECT_EQ(F->CharWidth('A'), 0) << Index;
        EXPECT_EQ(F->FAscent, 0);
        EXPECT_EQ(F->FDescent, 0);
        EXPECT_EQ(F->FBound.Right, 0);
        auto S = T.Standard("Symbol", Index);
        EXPECT_EQ(S->CharWidth(0x03B1), 0);
    }
    TWidthsArray W;
    FillStandardFontWidths(1, W, 99);
    EXPECT_EQ(W.size(), 232u);
    EXPECT_EQ(std::count(W.begin(), W.end(), 0), 232);
}

TEST(StandardFontResources, WinAnsiCodesWithoutGlyphKeepNoWidth) {
    TWidthsArray W;
    FillStandardFontWidths(2, W, 5);
    for (int Code : {24, 31, 127, 129, 141, 143, 144, 157, 173}) EXPECT_EQ(W[Code - 24], 0) << Code;
    EXPECT_EQ(W[160 - 24], W[32 - 24]);
    FillStandardFontWidths(1, W, 9);
    EXPECT_EQ(W[202 - 24], W[32 - 24]);
}

// ---------------------------------------------------------------------------
// ExistingFonts: fonts read from the dictionaries of a file

TEST(ExistingFonts, StandardFontsByAlias) {
    struct TCase {
        const char* Dict;
        int32_t Ascent;
        char16_t Ch;
        int32_t Width;
    };
    const TCase Cases[] = {
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Arial,Bold >>", 718, u'A', 722},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /ArialMT >>", 718, u'A', 667},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-MT-Roman >>", 683, u'A', 722},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Arial,Bold /Encoding /WinAnsiEncoding >>", 718,
         0x00A0, 278},
    };
    for (const TCase& C : Cases) {
        TFontObjects T;
        T.Add(1, C.Dict);
        auto F = T.Populate(1);
        EXPECT_EQ(F->FFontType, ftStandard) << C.Dict;
        EXPECT_EQ(F->FAscent, C.Ascent) << C.Dict;
        EXPECT_EQ(F->FirstChar, 24);
        EXPECT_EQ(F->LastChar, 255);
        EXPECT_EQ(F->CharWidth(C.Ch), C.Width) << C.Dict;
    }
    // A font without a name stands for no standard font.
    TFontObjects T;
    T.Add(1, "<< /Type /Font /Subtype /Type1 >>");
    EXPECT_EQ(T.Populate(1)->FFontType, ftType1);
}

TEST(ExistingFonts, KindsNamesAndSubsets) {
    struct TCase {
        const char* Dict;
        TPDFFontType Type;
        bool Subset;
    };
    const TCase Cases[] = {
        {"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Calibri >>", ftTrueTypeRef, true},
        {"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEFCalibri >>", ftTrueTypeRef, false},
        {"<< /Type /Font /Subtype /Type3 >>", ftType3, false},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor << >> >>", ftType1,
         false},
        {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /X >>", ftType1CID, false},
        {"<< /Type /Font /Subtype /MMType1 /BaseFont /X >>", ftUnknown, false},
    };
    for (const TCase& C : Cases) {
        TFontObjects T;
        T.Add(1, C.Dict);
        auto F = T.Populate(1);
        EXPECT_EQ(F->FFontType, C.Type) << C.Dict;
        EXPECT_EQ(F->FIsSubsetted, C.Subset) << C.Dict;
        EXPECT_EQ(F->FIndRef->ObjNum, 1);
    }
    TFontObjects T;
    T.Add(1, "[1 2 3]");
    auto F = T.Populate(1);
    EXPECT_EQ(F->FFontType, ftUnknown);
    EXPECT_EQ(F->FFontDict, nullptr);
}

TEST(ExistingFonts, CompositeFontReadsItsDescendant) {
    TFontObjects T;
    T.Add(3,
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Foo "
          "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
          "/W [1 [500 600] 10 12 250] >>");
    T.Add(2, "[3 0 R]");
    T.Add(1,
          "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Foo /Encoding /Identity-H "
          "/DescendantFonts 2 0 R >>");
    auto F = T.Populate(1);
    EXPECT_EQ(F->FFontDict, T.Objects[3]);
    EXPECT_TRUE(F->FHasDescendantFont);
    EXPECT_EQ(F->FFontType, ftTrueTypeCID);
    EXPECT_EQ(F->FCIDSystemInfo, "");  // only the Type0 dictionary's own counts
    EXPECT_EQ(F->FirstChar, 1);
    EXPECT_EQ(F->LastChar, 12);
    EXPECT_EQ(F->CharWidth(1), 500);
    EXPECT_EQ(F->CharWidth(2), 600);
    EXPECT_EQ(F->CharWidth(5), 0);
    for (int C = 10; C <= 12; ++C) EXPECT_EQ(F->CharWidth(C), 250);
    EXPECT_EQ(F->CharWidth(13), 0);

    // The descendant passed alone gives its own collection.
    auto D = T.Populate(3);
    EXPECT_FALSE(D->FHasDescendantFont);
    EXPECT_EQ(D->FCIDSystemInfo, "Adobe-Identity-0");
    EXPECT_EQ(D->FFontType, ftTrueTypeCID);
}

TEST(ExistingFonts, IdentityEncodingKeepsTheToUnicodeMap) {
    TFontObjects T;
    T.AddStream(4,
                "begincmap\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                "1 beginbfchar <0003> <0041> endbfchar\nendcmap\n");
    T.Add(3, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Foo >>");
    T.Add(1,
          "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H "
          "/DescendantFonts [3 0 R] /ToUnicode 4 0 R >>");
    int Decrypts = 0, Encrypts = 0;
    auto F = T.NewFont();
    F->OnDecrypt = [&](TPDFStream*, TPDFIndRef* R) { Decrypts += R && R->ObjNum == 4; };
    F->OnEncrypt = [&](TPDFStream*, TPDFIndRef* R) { Encrypts += R && R->ObjNum == 4; };
    F->PopulateFromIndRef(T.S.NewIndirectRef(1, 0));
    EXPECT_EQ(F->FFontType, ftType1CID);
    std::array<uint16_t, 4> Units{};
    EXPECT_EQ(F->FEncodingCMap->GetValue(3, Units), 1);
    EXPECT_EQ(Units[0], u'A');
    EXPECT_EQ(Decrypts, 1);
    EXPECT_EQ(Encrypts, 1);
}

TEST(ExistingFonts, AToUnicodeMapThatCannotBeReadLeavesTheEncoding) {
    TFontObjects T;
    T.AddStream(4, "begincmap\n1 beginbfchar <0003> <0041> endbfchar\nendcmap\n");
    T.Add(1,
          "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H "
          "/ToUnicode 4 0 R /FontBBox [1 2 3 4] >>");
    auto F = T.NewFont();
    F->FEncodingCMap->AddMapping(2, 0xC4, {0x7F});
    F->OnDecrypt = [](TPDFStream*, TPDFIndRef*) { throw EVelmoError("no key", ekDamagedData); };
    F->PopulateFromIndRef(T.S.NewIndirectRef(1, 0));
    std::array<uint16_t, 4> Units{};
    EXPECT_EQ(F->FEncodingCMap->GetValue(3, Units), -1);
    EXPECT_EQ(F->GetCharacterCodes(u"\u00C4"), "\x7F");  // the map it had
    EXPECT_EQ(F->FBound.Top, 4);                         // the rest still loads
    EXPECT_EQ(F->FFontName, "Foo");
}

TEST(ExistingFonts, ValuesThatAreNotFiniteAreIgnored) {
    const double Inf = std::numeric_limits<double>::infinity();
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    TFontObjects T;
    // 1E400 overflows a double: the parser gives the largest finite one.
    auto* FD = ObjAs<TPDFDictionary>(
        T.Add(2, "<< /Type /FontDescriptor /Ascent 1 /Descent 1 /FontBBox [1 1E400 1 800] >>"));
    auto* Font = ObjAs<TPDFDictionary>(
        T.Add(1,
              "<< /Type /Font /Subtype /TrueType /BaseFont /Helvetica /FontDescriptor 2 0 R "
              "/FirstChar 32 /LastChar 34 /Widths [1E400 500 1] /FontBBox [5 6 7 8] >>"));
    ASSERT_NE(FD, nullptr);
    ASSERT_NE(Font, nullptr);
    auto Num = [](TPDFObject* O) {
        auto* N = ObjAs<TPDFNumeric>(O);
        EXPECT_NE(N, nullptr);
        return N;
    };
    auto* Box = ObjAs<TPDFArray>(FD->FindValueByKeyName("FontBBox", false));
    auto* W = ObjAs<TPDFArray>(Font->FindValueByKeyName("Widths", false));
    ASSERT_NE(Box, nullptr);
    ASSERT_NE(W, nullptr);
    EXPECT_GT(Num(Box->GetItem(1))->AsDouble(), 1e300);
    Num(FD->FindValueByKeyName("Ascent", false))->SetTo(Inf);
    Num(FD->FindValueByKeyName("Descent", false))->SetTo(NaN);
    Num(Box->GetItem(0))->SetTo(-Inf);
    Num(Box->GetItem(2))->SetTo(NaN);
    Num(W->GetItem(2))->SetTo(-Inf);

    auto F = T.Populate(1);
    EXPECT_EQ(F->FFontType, ftTrueTypeRef);
    EXPECT_EQ(F->FAscent, 718);  // ignored, then the standard metrics
    EXPECT_EQ(F->FDescent, -207);
    EXPECT_EQ(F->FBound.Left, 5);  // the font's own box where the descriptor's is not finite
    EXPECT_EQ(F->FBound.Bottom, 6);
    EXPECT_EQ(F->FBound.Right, 7);
    EXPECT_EQ(F->FBound.Top, 800);
    ASSERT_EQ(F->Widths.size(), 3u);
    EXPECT_EQ(F->Widths[0], 0);
    EXPECT_EQ(F->Widths[1], 500);
    EXPECT_EQ(F->Widths[2], 0);

    // Widths of a CID font: an item that is not finite leaves its CID at 0.
    TFontObjects C;
    auto* CID = ObjAs<TPDFDictionary>(
        C.Add(1, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /W [1 [1 600] 3 3 1] >>"));
    auto* CW = ObjAs<TPDFArray>(CID->FindValueByKeyName("W", false));
    Num(ObjAs<TPDFArray>(CW->GetItem(1))->GetItem(0))->SetTo(NaN);
    Num(CW->GetItem(4))->SetTo(Inf);
    auto G = C.Populate(1);
    EXPECT_EQ(G->FirstChar, 1);
    EXPECT_EQ(G->LastChar, 3);
    EXPECT_EQ(G->CharWidth(1), 0);
    EXPECT_EQ(G->CharWidth(2), 600);
    EXPECT_EQ(G->CharWidth(3), 0);
}

TEST(ExistingFonts, MetricsOfTheDescriptor) {
    TFontObjects T;
    T.Add(2,
          "<< /Type /FontDescriptor /Ascent 0 /Descent -210 /FontFamily (Times) "
          "/FontBBox [-10 -20 900 800] >>");
    T.Add(1,
          "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FontDescriptor 2 0 R "
          "/FirstChar 65 /LastChar 67 /Widths [600 (x) 700 800] >>");
    auto F = T.Populate(1);
    EXPECT_EQ(F->FFontType, ftType1);
    EXPECT_EQ(F->FAscent, 683);
    EXPECT_EQ(F->FDescent, -210);
    EXPECT_EQ(F->FInternalLeading, 107);
    EXPECT_EQ(F->FExternalLeading, 42);
    EXPECT_EQ(F->FAveCharWidth, 401);
    EXPECT_EQ(F->FFontFamily, "Times");
    EXPECT_EQ(F->FBound.Left, -10);
    EXPECT_EQ(F->FBound.Top, 800);
    ASSERT_EQ(F->Widths.size(), 3u);
    EXPECT_EQ(F->Widths[0], 600);
    EXPECT_EQ(F->Widths[1], 0);  // not a number: left as it was
    EXPECT_EQ(F->Widths[2], 700);
    EXPECT_EQ(F->CharWidth('A'), 600);  // no encoding: identity bytes
    EXPECT_EQ(F->CharWidth('C'), 700);
}

TEST(ExistingFonts, ValuesBeyondThirtyTwoBitsAreIgnored) {
    TFontObjects T;
    T.Add(2,
          "<< /Type /FontDescriptor /Ascent 99999999999 /Descent -99999999999 "
          "/FontBBox [-99999999999 -20 99999999999 800] >>");
    T.Add(1,
          "<< /Type /Font /Subtype /TrueType /BaseFont /Helvetica /FontDescriptor 2 0 R "
          "/FirstChar 32 /LastChar 33 /Widths [99999999999 500] "
          "/FontBBox [5 6 7 8] >>");
    auto F = T.Populate(1);
    EXPECT_EQ(F->FAscent, 718);  // ignored, then the standard metrics
    EXPECT_EQ(F->FDescent, -207);
    EXPECT_EQ(F->FBound.Left, 5);  // the font's own box stays
    EXPECT_EQ(F->FBound.Bottom, -20);
    EXPECT_EQ(F->FBound.Right, 7);
    EXPECT_EQ(F->FBound.Top, 800);
    ASSERT_EQ(F->Widths.size(), 2u);
    EXPECT_EQ(F->Widths[0], 0);
    EXPECT_EQ(F->Widths[1], 500);
}

TEST(ExistingFonts, SimpleFontCodesAreBytes) {
    struct TCase {
        const char* Range;
        size_t Count;
    };
    const TCase Cases[] = {
        {"/FirstChar 0 /LastChar 2147483647", 256},
        {"/FirstChar -2147483648 /LastChar 99999999999", 256},
        {"/FirstChar 100 /LastChar 50", 0},
        {"/FirstChar 250 /LastChar 300", 6},
    };
    for (const TCase& C : Cases) {
        TFontObjects T;
        T.Add(1, std::string("<< /Type /Font /Subtype /TrueType /BaseFont /Foo ") + C.Range +
                     " /Widths [1 2 3] >>");
        auto F = T.Populate(1);
        EXPECT_EQ(F->Widths.size(), C.Count) << C.Range;
        EXPECT_GE(F->FirstChar, 0);
        EXPECT_LE(F->LastChar, 255);
    }
}

TEST(ExistingFonts, CIDWidthsStayWithinSixteenBits) {
    struct TCase {
        const char* W;
        int32_t First, Last;
        std::map<int32_t, int32_t> Widths;
    };
    const TCase Cases[] = {
        {"[0 2147483647 500]", 0, 65535, {{0, 500}, {65535, 500}}},
        {"[-2147483648 2 300]", 0, 2, {{0, 300}, {2, 300}}},
        {"[-2 [1 2 3 4]]", 0, 1, {{0, 3}, {1, 4}}},
        {"[65534 [7 8 9]]", 65534, 65535, {{65534, 7}, {65535, 8}}},
        {"[70000 [1] 5 5 10]", 5, 5, {{5, 10}}},
        {"[1 [100] 3 4]", 1, 1, {{1, 100}}},  // a number pair at the end ends it
        {"[1 [100] 3 4 /X 9 9 9]", 1, 1, {{1, 100}}},
        {"[99999999999 [5] 7 7 70]", 7, 7, {{7, 70}}},
    };
    for (const TCase& C : Cases) {
        TFontObjects T;
        T.Add(1, std::string("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /W ") + C.W +
                     " >>");
        const auto Start = std::chrono::steady_clock::now();
        auto F = T.Populate(1);
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5)) << C.W;
        EXPECT_EQ(F->FirstChar, C.First) << C.W;
        EXPECT_EQ(F->LastChar, C.Last) << C.W;
        EXPECT_LE(F->Widths.size(), 65536u);
        for (const auto& [Cid, Width] : C.Widths) EXPECT_EQ(F->CharWidth(Cid), Width) << C.W;
    }
}

TEST(ExistingFonts, SaveToFile) {
    const auto Dir =
        std::filesystem::temp_directory_path() / ("vpl-fontres-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    const std::string Program(3000, '\x5A');
    TFontObjects T;
    T.AddStream(3, Program, "<< /Length1 3000 >>", true);
    T.Add(2, "<< /Type /FontDescriptor /FontFile2 3 0 R >>");
    T.Add(1, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Foo /FontDescriptor 2 0 R >>");
    auto F = T.Populate(1);
    const auto Target = Dir / "font.ttf";
    ASSERT_TRUE(F->SaveToFile(Target.u16string()));
    std::ifstream In(Target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), Program);

    auto Std = T.Standard("Helvetica", 5);
    EXPECT_FALSE(Std->SaveToFile((Dir / "std.ttf").u16string()));
    EXPECT_FALSE(std::filesystem::exists(Dir / "std.ttf"));

    // A write that cannot end in place leaves what is there and nothing else.
    const auto Blocked = Dir / "blocked";
    std::filesystem::create_directories(Blocked / "inside");
    EXPECT_FALSE(F->SaveToFile(Blocked.u16string()));
    EXPECT_TRUE(std::filesystem::is_directory(Blocked / "inside"));
    size_t Files = 0;
    for ([[maybe_unused]] const auto& E : std::filesystem::directory_iterator(Dir)) ++Files;
    EXPECT_EQ(Files, 2u);  // font.ttf and blocked
    EXPECT_FALSE(F->SaveToFile((Dir / "no" / "such" / "dir.ttf").u16string()));
    std::filesystem::remove_all(Dir);
}

}  // namespace
}  // namespace velmo
