// The built-in CJK fonts: the three objects each ID writes, in their order,
// the identity codes of their text and the widths they measure it with.
#include "fonts/CJKFonts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Structure.h"
#include "fonts/Font.h"

namespace velmo {
namespace {

// A structure numbering its new objects from 1 and keeping them.
struct TCJKStore {
    TCJKStore() {
        S.OnNewIndObj = [this](TObject*, TPDFObject* O, int32_t& N, int32_t& G) {
            N = NextNum++;
            G = 0;
            Objects[N] = O;
        };
    }
    std::unique_ptr<TPDFFont> NewFont() {
        auto F = std::make_unique<TPDFFont>(&S, "F1");
        F->OnFindObject = [this](TPDFIndRef* Ref) -> TPDFObject* { return Object(Ref->ObjNum); };
        return F;
    }
    TPDFObject* Object(int32_t N) {
        auto It = Objects.find(N);
        return It == Objects.end() ? nullptr : It->second;
    }
    TPDFObject* Get(TPDFDictionary* D, std::string_view Key) {
        TPDFObject* O = D ? D->FindValueByKeyName(Key, false) : nullptr;
        if (auto* R = ObjAs<TPDFIndRef>(O)) return Object(R->ObjNum);
        return O;
    }
    TPDFDictionary* Dict(TPDFDictionary* D, std::string_view Key) {
        return ObjAs<TPDFDictionary>(Get(D, Key));
    }
    // The object text with line breaks and doubled spaces taken out.
    static std::string Text(TPDFObject* O) {
        if (!O) return "(none)";
        std::string R;
        for (char C : O->Output()) {
            if (C == '\n' || C == '\r') C = ' ';
            if (C == ' ' && (R.empty() || R.back() == ' ' || R.back() == '[')) continue;
            if (C == ']' && !R.empty() && R.back() == ' ') R.pop_back();
            R += C;
        }
        while (!R.empty() && R.back() == ' ') R.pop_back();
        return R;
    }
    std::string Entry(TPDFDictionary* D, std::string_view Key) { return Text(Get(D, Key)); }
    static std::vector<std::string> Keys(TPDFDictionary* D) {
        std::vector<std::string> K;
        if (D)
            for (const TPDFEntry& E : D->GetEntries()) K.push_back(E.Key->Name());
        return K;
    }

    TPDFStructure S;
    std::map<int32_t, TPDFObject*> Objects;
    int32_t NextNum = 1;
};

struct TCJKCase {
    int32_t ID;
    const char* Type0BaseFont;
    const char* BaseFont;  // of the descendant and the descriptor
    const char* Encoding;
    const char* SystemInfo;
    int32_t StemV;
    int32_t Flags;
    const char* FontBBox;
    const char* Panose;
    int32_t Ascent, CapHeight, Descent;
};

const TCJKCase kCJKCases[] = {
    {1, "HeiseiKakuGo-W5-UniJIS-UCS2-H", "HeiseiKakuGo-W5", "UniJIS-UCS2-H",
     "<< /Supplement 4 /Ordering (Japan1) /Registry (Adobe) >>", 80, 4, "[-92 -250 1010 922]",
     "<0801020B0600000000000000>", 752, 737, -221},
    {2, "HeiseiKakuGo-W5-UniJIS-UCS2-H,Bold", "HeiseiKakuGo-W5,Bold", "UniJIS-UCS2-H",
     "<< /Supplement 4 /Ordering (Japan1) /Registry (Adobe) >>", 140, 4, "[-92 -250 1010 922]",
     "<0801020B0600000000000000>", 752, 737, -221},
    {3, "HeiseiKakuGo-W5-UniJIS-UCS2-H,BoldItalic", "HeiseiKakuGo-W5,BoldItalic", "UniJIS-UCS2-H",
     "<< /Supplement 4 /Ordering (Japan1) /Registry (Adobe) >>", 140, 4, "[-92 -250 1010 922]",
     "<0801020B0600000000000000>", 752, 737, -221},
    {4, "HeiseiKakuGo-W5-UniJIS-UCS2-H,Italic", "HeiseiKakuGo-W5,Italic", "UniJIS-UCS2-H",
     "<< /Supplement 4 /Ordering (Japan1) /Registry (Adobe) >>", 80, 4, "[-92 -250 1010 922]",
     "<0801020B0600000000000000>", 752, 737, -221},
    {5, "HYGoThic-Medium-UniKS-UCS2-H", "HYGoThic-Medium", "UniKS-UCS2-H",
     "<< /Supplement 1 /Ordering (Korea1) /Registry (Adobe) >>", 80, 4, "[-6 -145 1003 880]",
     "<0801020B0600000000000000>", 880, 880, -120},
    {6, "HYGoThic-Medium-UniKS-UCS2-H,Bold", "HYGoThic-Medium,Bold", "UniKS-UCS2-H",
     "<< /Supplement 1 /Ordering (Korea1) /Registry (Adobe) >>", 140, 4, "[-6 -145 1003 880]",
     "<0801020B0600000000000000>", 880, 880, -120},
    {7, "HYGoThic-Medium-UniKS-UCS2-H,BoldItalic", "HYGoThic-Medium,BoldItalic", "UniKS-UCS2-H",
     "<< /Supplement 1 /Ordering (Korea1) /Registry (Adobe) >>", 140, 4, "[-6 -145 1003 880]",
     "<0801020B0600000000000000>", 880, 880, -120},
    {8, "HYGoThic-Medium-UniKS-UCS2-H,Italic", "HYGoThic-Medium,Italic", "UniKS-UCS2-H",
     "<< /Supplement 1 /Ordering (Korea1) /Registry (Adobe) >>", 80, 4, "[-6 -145 1003 880]",
     "<0801020B0600000000000000>", 880, 880, -120},
    {9, "HYSMyeongJo-Medium-UniKS-UCS2-H", "HYSMyeongJo-Medium", "UniKS-UCS2-H",
     "<< /Supplement 1 /Ordering (Korea1) /Registry (Adobe) >>", 80, 6, "[0 -148 1001 880]",
     "<010502020600000000000000>", 880, 880, -120},
    {10, "HYSMyeongJo-Medium-UniKS-UCS2-H,Bold", "HYSMyeongJo-Medium,Bold", "UniKS-UCS2-H",
     "<< /Supplement 1 /Ordering (Korea1) /Registry (Adobe) >>", 140, 6, "[0 -148 1001 880]",
     "<010502020600000000000000>", 880, 880, -120},
    {11, "HYSMyeongJo-Medium-UniKS-UCS2-H,BoldItalic", "HYSMyeongJo-Medium,BoldItalic",
     "UniKS-UCS2-H", "<< /Supplement 1 /Ordering (Korea1) /Registry (Adobe) >>", 140, 6,
     "[0 -148 1001 880]", "<010502020600000000000000>", 880, 880, -120},
    {12, "HYSMyeongJo-Medium-UniKS-UCS2-H,Italic", "HYSMyeongJo-Medium,Italic", "UniKS-UCS2-H",
     "<< /Supplement 1 /Ordering (Korea1) /Registry (Adobe) >>", 80, 6, "[0 -148 1001 880]",
     "<010502020600000000000000>", 880, 880, -120},
    {13, "HYSMyeongJoStd-Medium-UniKS-UCS2-H", "HYSMyeongJoStd-Medium", "UniKS-UCS2-H",
     "<< /Supplement 1 /Ordering (Korea1) /Registry (Adobe) >>", 80, 6, "[0 -148 1001 880]",
     "<010500000600000000000000>", 880, 880, -120},
    {14, "HYSMyeongJoStd-Medium-UniKS-UCS2-H,Bold", "HYSMyeongJoStd-Medium,Bold", "UniKS-UCS2-H",
     "<< /Supplement 1 /Ordering (Korea1) /Registry (Adobe) >>", 140, 6, "[0 -148 1001 880]",
     "<010500000600000000000000>", 880, 880, -120},
    {15, "HYSMyeongJoStd-Medium-UniKS-UCS2-H,BoldItalic", "HYSMyeongJoStd-Medium,BoldItalic",
     "UniKS-UCS2-H", "<< /Supplement 1 /Ordering (Korea1) /Registry (Adobe) >>", 140, 6,
     "[0 -148 1001 880]", "<010500000600000000000000>", 880, 880, -120},
    {16, "HYSMyeongJoStd-Medium-UniKS-UCS2-H,Italic", "HYSMyeongJoStd-Medium,Italic",
     "UniKS-UCS2-H", "<< /Supplement 1 /Ordering (Korea1) /Registry (Adobe) >>", 80, 6,
     "[0 -148 1001 880]", "<010500000600000000000000>", 880, 880, -120},
};

// CIDs 1 … 32 and 34 … 99 with the widths listed, 8094 … 8190 with 500.
const char* const kKoreanW =
    "[1 [278 278 355 556 556 889 667 191 333 333 389 584 278 333 278 278 556 556 556 556 556 556 "
    "556 556 556 556 278 278 584 584 584 556] 34 [667 667 722 722 667 611 778 722 278 500 667 556 "
    "833 722 778 667 778 722 667 611 722 667 944 667 667 611 278 278 278 469 556 333 556 556 500 "
    "556 556 278 556 556 222 222 500 222 833 556 556 556 556 333 500 278 556 500 722 500 500 500 "
    "334 260 334 584 750 750 881 963] 8094 8190 500]";
// The proportional Latin of CIDs 1 … 100 and the half-width CIDs 231 … 389.
const char* const kJapaneseW =
    "[1 [278 278 355 556 556 889 667 191 333 333 389 584 278 333 278 278 556 556 556 556 556 556 "
    "556 556 556 556 278 278 584 584 584 556 1015 667 667 722 722 667 611 778 722 278 500 667 556 "
    "833 722 778 667 778 722 667 611 722 667 944 667 667 611 278 556 278 469 556 333 556 556 500 "
    "556 556 278 556 556 222 222 500 222 833 556 556 556 556 333 500 278 556 500 722 500 500 500 "
    "334 260 334 584 222 278 222 260 584] 231 389 500]";

TEST(CJKFonts, EveryIDWritesItsTableRowInOrder) {
    for (const TCJKCase& C : kCJKCases) {
        SCOPED_TRACE("CJK font " + std::to_string(C.ID));
        TCJKStore St;
        auto F = St.NewFont();
        ASSERT_TRUE(F->NewCJKFont(C.ID));
        const bool Korean = C.ID >= 5;

        // The Type0 font is numbered first, then its descendant, then the
        // descriptor.
        ASSERT_NE(F->FIndRef, nullptr);
        EXPECT_EQ(F->FIndRef->ObjNum, 1);
        ASSERT_EQ(St.Objects.size(), 3u);
        EXPECT_EQ(St.Object(1), F->FFontDict);
        auto* Type0 = F->FFontDict;
        EXPECT_EQ(TCJKStore::Keys(Type0),
                  (std::vector<std::string>{"Type", "DescendantFonts", "BaseFont", "Subtype",
                                            "Encoding"}));
        EXPECT_EQ(St.Entry(Type0, "Type"), "/Font");
        EXPECT_EQ(St.Entry(Type0, "DescendantFonts"), "[2 0 R]");
        EXPECT_EQ(St.Entry(Type0, "BaseFont"), std::string("/") + C.Type0BaseFont);
        EXPECT_EQ(St.Entry(Type0, "Subtype"), "/Type0");
        EXPECT_EQ(St.Entry(Type0, "Encoding"), std::string("/") + C.Encoding);

        auto* CIDFont = ObjAs<TPDFDictionary>(St.Object(2));
        ASSERT_NE(CIDFont, nullptr);
        std::vector<std::string> CIDKeys{"Type",           "DW",       "CIDSystemInfo",
                                         "FontDescriptor", "BaseFont", "Subtype", "W"};
        EXPECT_EQ(TCJKStore::Keys(CIDFont), CIDKeys);
        EXPECT_EQ(St.Entry(CIDFont, "Type"), "/Font");
        EXPECT_EQ(St.Entry(CIDFont, "DW"), "1000");
        EXPECT_EQ(St.Entry(CIDFont, "CIDSystemInfo"), C.SystemInfo);
        EXPECT_EQ(TCJKStore::Text(CIDFont->FindValueByKeyName("FontDescriptor", false)), "3 0 R");
        EXPECT_EQ(St.Entry(CIDFont, "BaseFont"), std::string("/") + C.BaseFont);
        EXPECT_EQ(St.Entry(CIDFont, "Subtype"), "/CIDFontType0");
        EXPECT_EQ(St.Entry(CIDFont, "W"), Korean ? kKoreanW : kJapaneseW);

        auto* Desc = ObjAs<TPDFDictionary>(St.Object(3));
        ASSERT_NE(Desc, nullptr);
        EXPECT_EQ(TCJKStore::Keys(Desc),
                  (std::vector<std::string>{"Type", "FontName", "ItalicAngle", "StemV", "XHeight",
                                            "Style", "Ascent", "CapHeight", "Descent", "Flags",
                                            "FontBBox"}));
        EXPECT_EQ(St.Entry(Desc, "Type"), "/FontDescriptor");
        EXPECT_EQ(St.Entry(Desc, "FontName"), std::string("/") + C.BaseFont);
        EXPECT_EQ(St.Entry(Desc, "ItalicAngle"), "0");
        EXPECT_EQ(St.Entry(Desc, "StemV"), std::to_string(C.StemV));
        EXPECT_EQ(St.Entry(Desc, "XHeight"), "553");
        EXPECT_EQ(St.Entry(Desc, "Style"), std::string("<< /Panose ") + C.Panose + " >>");
        EXPECT_EQ(St.Entry(Desc, "Ascent"), std::to_string(C.Ascent));
        EXPECT_EQ(St.Entry(Desc, "CapHeight"), std::to_string(C.CapHeight));
        EXPECT_EQ(St.Entry(Desc, "Descent"), std::to_string(C.Descent));
        EXPECT_EQ(St.Entry(Desc, "Flags"), std::to_string(C.Flags));
        EXPECT_EQ(St.Entry(Desc, "FontBBox"), C.FontBBox);

        // The font's own metrics are the same for every ID.
        const std::string Name = C.BaseFont;
        EXPECT_EQ(F->FFontName, Name.substr(0, Name.find(',')));
        EXPECT_EQ(F->FFontType, ftCJK);
        EXPECT_FALSE(F->FIsEmbedded);
        EXPECT_EQ(F->FAscent, 880);
        EXPECT_EQ(F->FDescent, -120);
        EXPECT_EQ(F->FBound.Left, -92);
        EXPECT_EQ(F->FBound.Top, 922);
        EXPECT_EQ(F->FBound.Right, 1010);
        EXPECT_EQ(F->FBound.Bottom, -250);
    }
}

TEST(CJKFonts, IDsOutsideTheTableStillWriteAFont) {
    struct TCase {
        int32_t ID;
        const char* Style;
    };
    // The style follows the remainder by 4, which keeps the ID's sign.
    for (const TCase& C : {TCase{0, ",Italic"}, TCase{17, ""}, TCase{18, ",Bold"}, TCase{-2, ""},
                           TCase{-4, ",Italic"}}) {
        SCOPED_TRACE("CJK font " + std::to_string(C.ID));
        TCJKStore St;
        auto F = St.NewFont();
        F->FFontName = "Kept";
        ASSERT_TRUE(F->NewCJKFont(C.ID));
        EXPECT_EQ(F->FFontName, "Kept");
        EXPECT_EQ(St.Entry(F->FFontDict, "BaseFont"), std::string("/Kept-") + C.Style);
        EXPECT_EQ(St.Entry(F->FFontDict, "Encoding"), "/");
        auto* CIDFont = ObjAs<TPDFDictionary>(St.Object(2));
        ASSERT_NE(CIDFont, nullptr);
        EXPECT_EQ(St.Entry(CIDFont, "CIDSystemInfo"), "<< >>");
        EXPECT_EQ(St.Entry(CIDFont, "BaseFont"), std::string("/Kept") + C.Style);
        EXPECT_EQ(CIDFont->FindValueByKeyName("W", false), nullptr);
        EXPECT_EQ(F->FCIDWidths, "");
        EXPECT_EQ(F->CharWidth('A'), 1000);
    }
}

TEST(CJKFonts, TextIsWrittenAsItsSixteenBitValues) {
    for (int32_t ID : {1, 5, 16}) {
        TCJKStore St;
        auto F = St.NewFont();
        ASSERT_TRUE(F->NewCJKFont(ID));
        EXPECT_EQ(F->GetCharacterCodes(u"A\u3042\uD55C\u00A0"),
                  std::string("\0A\x30\x42\xD5\x5C\x00\xA0", 8))
            << ID;
        EXPECT_EQ(F->FixWideText(u"\u65E5\u672C"), u"\u65E5\u672C") << ID;
    }
}

// Widths the Korean fonts' W array gives the characters that UniKS-UCS2-H
// sends to its CIDs (U+0020 … U+007E are CIDs 1 … 95); everything else,
// and the CID of "@" that the array leaves out, is 1000.
TEST(CJKFonts, KoreanFontsMeasureTheWidthsViewersDraw) {
    struct TCase {
        char16_t Ch;
        int32_t Width;
    };
    const TCase Cases[] = {
        {u' ', 278},       {u'\u00A0', 278},  {u'!', 278},       {u'"', 355},
        {u'?', 556},       {u'@', 1000},      {u'A', 667},       {u'W', 944},
        {u'i', 222},       {u'm', 833},       {u'|', 260},       {u'~', 584},
        {u'\u00A1', 1000}, {u'\uAC00', 1000}, {u'\uD55C', 1000}, {u'\u3000', 1000},
        {u'\uFF21', 1000}, {u'\u001F', 1000},
    };
    for (int32_t ID : {5, 6, 9, 13, 16}) {
        TCJKStore St;
        auto F = St.NewFont();
        ASSERT_TRUE(F->NewCJKFont(ID));
        // One block: the characters below U+0100.
        EXPECT_EQ(F->FCIDWidths.size(), 513u) << ID;
        for (const TCase& C : Cases)
            EXPECT_EQ(F->CharWidth(C.Ch), C.Width)
                << "font " << ID << ", U+" << std::hex << int(C.Ch);
    }
    EXPECT_EQ(&CJKCodeWidthTable("HYGoThic-Medium"), &CJKCodeWidthTable("HYGoThic-Medium"));
    EXPECT_EQ(CJKCodeWidthTable("HYGoThic-Medium"), CJKCodeWidthTable("HYSMyeongJoStd-Medium"));
}

// Widths the Japanese font's W array gives the characters UniJIS-UCS2-H
// sends to its CIDs: proportional Latin (U+0020 … U+005B are CIDs 1 … 60,
// U+005D … U+007E are 62 … 95, the backslash is 97, the yen sign 61),
// half-width katakana (CIDs 327 … 389) half an em, the rest an em.
TEST(CJKFonts, HeiseiKakuGoMeasuresTheWidthsViewersDraw) {
    struct TCase {
        char16_t Ch;
        int32_t Width;
    };
    const TCase Cases[] = {
        {u' ', 278},       {u'\u00A0', 278},  {u'"', 355},       {u'@', 1015},
        {u'A', 667},       {u'W', 944},       {u'[', 278},       {u'\\', 278},
        {u'\u00A5', 556},  {u'i', 222},       {u'|', 260},       {u'~', 584},
        {u'\uFF71', 500},  {u'\uFF9F', 500},  {u'\u3042', 1000}, {u'\u4E2D', 1000},
        {u'\uFF21', 1000}, {u'\u001F', 1000},
    };
    for (int32_t ID : {1, 2, 3, 4}) {
        TCJKStore St;
        auto F = St.NewFont();
        ASSERT_TRUE(F->NewCJKFont(ID));
        // Five blocks: the characters below U+0100, the few of U+01xx,
        // U+03xx and U+20xx the CMap sends to the same CIDs, and the
        // half-width forms.
        EXPECT_EQ(F->FCIDWidths.size(), 5 * 513u) << ID;
        for (const TCase& C : Cases)
            EXPECT_EQ(F->CharWidth(C.Ch), C.Width)
                << "font " << ID << ", U+" << std::hex << int(C.Ch);
    }
    // Read back from a file, the font is measured with the same table.
    TCJKStore St;
    auto F = St.NewFont();
    ASSERT_TRUE(F->NewCJKFont(1));
    auto Read = St.NewFont();
    Read->PopulateFromIndRef(F->FIndRef);
    EXPECT_EQ(Read->FFontType, ftCJK);
    EXPECT_EQ(Read->FFontName, "HeiseiKakuGo-W5");
    EXPECT_EQ(Read->CharWidth('A'), 667);
    EXPECT_EQ(Read->CharWidth(0x3042), 1000);
}

TEST(CJKFonts, TablesExistOnlyForBuiltInFonts) {
    EXPECT_EQ(CJKCodeWidthTable("HeiseiKakuGo-W5").size(), 5 * 513u);
    EXPECT_EQ(CJKCodeWidthTable("HYGoThic-Medium,Bold"), "");
    EXPECT_EQ(CJKCodeWidthTable(""), "");
    EXPECT_EQ(CJKCodeWidthTable("HYSMyeongJo-Medium").size(), 513u);
}

}  // namespace
}  // namespace velmo
