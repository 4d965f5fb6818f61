// Pages whose text comes from a ToUnicode map that does not say everything
// by itself: one that lists a few codes and uses an Adobe collection's UCS2
// CMap for the rest, and one whose later entries correct a broad range
// listed first.
#include <string>
#include <vector>

#include "tests/api/TextFaultClassFixtures.h"
#include "tests/api/UnseenFaultClasses.h"
#include "tests/support/TestSupport.h"

namespace vpltest::unseen {

namespace {

// A one-page file of 400 x 200 points showing Content with the Type 0 font
// of object 5, whose descendant, descriptor and ToUnicode map are objects
// 6, 7 and 8.
std::string CompositePage(const std::string& Content, const std::string& Type0,
                          const std::string& Descendant, const std::string& Descriptor,
                          const std::string& ToUnicode) {
    return PdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << "
                           "/Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
                           textclass::FixtureStream("", Content), Type0, Descendant, Descriptor,
                           textclass::FixtureStream("", ToUnicode)});
}

std::string Hex4(int Code) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string H;
    for (int Shift = 12; Shift >= 0; Shift -= 4) H += kDigits[(Code >> Shift) & 15];
    return H;
}

// Korean in a font coded by CID through Identity-H, as files made by some
// Korean producers are: the ToUnicode map lists only the blank, the comma
// and the full stop and takes every other code from /Adobe-Korea1-UCS2,
// which it names by usecmap. The font's own collection has no table.
TUnseenPage KoreanThroughAUsedUcs2CMap() {
    // Korea1 CIDs of 한국어 텍스트 and 입니다. (blank 1, full stop 15).
    const std::string Content =
        "BT /F1 24 Tf 40 130 Td <0CE004B409AF00010C2B091D0C5F> Tj 0 -50 Td "
        "<0A5105E405EE000F> Tj ET";
    const std::string Map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/Adobe-Korea1-UCS2 usecmap\n"
        "/CIDSystemInfo << /Registry (Unidocs) /Ordering (UCS) /Supplement 0 "
        ">> def\n/CMapName /Unidocs-UCS2 def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
        "3 beginbfchar\n<0001> <0020>\n<000D> <002C>\n<000F> <002E>\n"
        "endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\n"
        "end\nend\n";
    return {
        "Korean through the UCS2 CMap a ToUnicode map uses",
        CompositePage(Content,
                      "<< /Type /Font /Subtype /Type0 /BaseFont /UDGothic /Encoding /Identity-H "
                      "/DescendantFonts [6 0 R] /ToUnicode 8 0 R >>",
                      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /UDGothic /CIDSystemInfo "
                      "<< /Registry (Unidocs) /Ordering (UCS) /Supplement 0 >> /FontDescriptor "
                      "7 0 R /DW 1000 >>",
                      "<< /Type /FontDescriptor /FontName /UDGothic /Flags 4 /FontBBox [0 -145 "
                      "1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 "
                      "/StemV 80 >>",
                      Map),
        TJudge::Text,
        {0, 7, 8},
        {}};
}

// Thai in a font whose glyphs follow the Thai block without its four
// unassigned code points (U+0E3B..U+0E3E), then positional forms of the
// marks. The ToUnicode map first lists one range over all of them as if
// they were consecutive characters, then corrects the glyphs after the gap
// and the positional forms by later entries. Read with the first range
// winning, เ (U+0E40) comes out as U+0E3C, ้ (U+0E49) as U+0E45 and the
// lowered ์ as U+0E65: "เวกเตอร์" reads "฼วก฼ตอร๥".
TUnseenPage ThaiRangeCorrectedByLaterEntries() {
    std::vector<int> Glyphs;  // the character of each glyph from code 0x10 on
    for (int U = 0x0E01; U <= 0x0E3A; ++U) Glyphs.push_back(U);
    for (int U = 0x0E3F; U <= 0x0E5B; ++U) Glyphs.push_back(U);
    const int FirstForm = 0x10 + int(Glyphs.size());
    // Positional forms: two consonants without their descenders, three
    // lowered vowels, four upper vowels moved left and the five marks
    // lowered.
    for (int U : {0x0E10, 0x0E0D, 0x0E38, 0x0E39, 0x0E3A, 0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E48,
                  0x0E49, 0x0E4A, 0x0E4B, 0x0E4C})
        Glyphs.push_back(U);
    const int LastGlyph = 0x10 + int(Glyphs.size()) - 1;
    auto CodeOf = [&](int U, bool Form) {
        for (int I = Form ? FirstForm - 0x10 : 0; I < int(Glyphs.size()); ++I)
            if (Glyphs[I] == U) return 0x10 + I;
        return 3;
    };
    std::string Forms;
    for (int C = FirstForm; C <= LastGlyph; ++C) Forms += " <" + Hex4(Glyphs[C - 0x10]) + ">";
    const std::string Map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << "
        "/Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS "
        "def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
        "2 beginbfrange\n<0003> <0003> <0020>\n<0010> <" +
        Hex4(LastGlyph) + "> <0E01>\nendbfrange\n2 beginbfrange\n<" + Hex4(CodeOf(0x0E3F, false)) +
        "> <" + Hex4(FirstForm - 1) + "> <0E3F>\n<" + Hex4(FirstForm) + "> <" + Hex4(LastGlyph) +
        "> [" + Forms +
        " ]\nendbfrange\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    // Lines spelt by their glyphs' codes: a tone mark or thanthakhat over
    // a consonant without an upper vowel takes its lowered form, as a
    // shaper sets it.
    std::string Content = "BT /F1 20 Tf 30 150 Td";
    bool First = true;
    for (const std::u16string Line :
         {u"เวกเตอร์ ภาษาไทย", u"ข้อมูล คอมพิวเตอร์", u"แบบ ใหม่ โรงเรียน ทั้งนี้"}) {
        Content += First ? " <" : " 0 -40 Td <";
        First = false;
        for (std::size_t I = 0; I < Line.size(); ++I) {
            const int U = Line[I];
            const int Before = I > 0 ? Line[I - 1] : 0;
            const bool Upper = Before == 0x0E31 || (Before >= 0x0E34 && Before <= 0x0E37);
            Content += Hex4(U == u' ' ? 3 : CodeOf(U, U >= 0x0E48 && U <= 0x0E4C && !Upper));
        }
        Content += "> Tj";
    }
    Content += " ET";
    // Marks set above or below their consonant take no width.
    std::string Widths = "/W [3 [250]";
    for (int C = 0x10; C <= LastGlyph; ++C) {
        const int U = Glyphs[C - 0x10];
        const bool Mark =
            U == 0x0E31 || (U >= 0x0E34 && U <= 0x0E3A) || (U >= 0x0E47 && U <= 0x0E4E);
        if (Mark) Widths += " " + std::to_string(C) + " [0]";
    }
    Widths += "]";
    return {
        "Thai through a range corrected by later entries",
        CompositePage(Content,
                      "<< /Type /Font /Subtype /Type0 /BaseFont /ThaiSans /Encoding /Identity-H "
                      "/DescendantFonts [6 0 R] /ToUnicode 8 0 R >>",
                      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ThaiSans /CIDSystemInfo "
                      "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                      "/FontDescriptor 7 0 R /DW 520 " +
                          Widths + " >>",
                      "<< /Type /FontDescriptor /FontName /ThaiSans /Flags 32 /FontBBox [-400 "
                      "-300 1200 1000] /ItalicAngle 0 /Ascent 1000 /Descent -300 /CapHeight "
                      "700 /StemV 80 >>",
                      Map),
        TJudge::Text,
        {0, 7, 8},
        {}};
}

}  // namespace

std::vector<TUnseenPage> TextMapPages() {
    std::vector<TUnseenPage> Pages;
    Pages.push_back(KoreanThroughAUsedUcs2CMap());
    Pages.push_back(ThaiRangeCorrectedByLaterEntries());
    return Pages;
}

}  // namespace vpltest::unseen
