// Pages whose words come out split, run together or lost where the peers
// read them whole: word spacing on a code that draws no blank, exponents
// set off the baseline, a font program's own encoding behind an encoding
// name that is none, font names written with escapes, and the gaps down a
// column of vertical writing, and the direction and characters of text coded
// through a CMap embedded in the file.
#include <string>
#include <utility>
#include <vector>

#include "tests/api/TextFaultClassFixtures.h"
#include "tests/api/UnseenFaultClasses.h"
#include "tests/fonts/Type1CffFixtures.h"
#include "tests/support/TestSupport.h"

namespace vpltest::unseen {

namespace {

// A one-page file of 400 x 200 points showing Content with the fonts of
// FontNames ("/F1 5 0 R ..."), objects 5 on in Objects.
std::string OnePage(const std::string& Content, const std::string& FontNames,
                    const std::vector<std::string>& Objects) {
    std::vector<std::string> Bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << /Font << " +
            FontNames + " >> >> /Contents 4 0 R >>",
        textclass::FixtureStream("", Content)};
    Bodies.insert(Bodies.end(), Objects.begin(), Objects.end());
    return PdfFromObjects(Bodies);
}

const char* const kHelvetica =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

std::string ToUnicode(const std::string& Pairs, int Count) {
    return textclass::FixtureStream(
        "", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T-UCS def "
            "/CMapType 2 def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n" +
                std::to_string(Count) + " beginbfchar\n" + Pairs +
                "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end");
}

// A Type 3 font whose byte 32 draws the letter A, as byte 65 does: word
// spacing still moves the pen after byte 32, and the gap parts "AA A".
TUnseenPage WordSpacingOnDrawnByte32() {
    std::string Widths = "600";
    for (int C = 33; C < 65; ++C) Widths += " 0";
    Widths += " 600";
    return {"word spacing after byte 32 drawing a glyph",
            OnePage("BT /F1 20 Tf 50 Tw 20 100 Td (A A) Tj ET", "/F1 5 0 R",
                    {"<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox "
                     "[0 0 600 700] /CharProcs << /A 6 0 R >> /Encoding << /Type /Encoding "
                     "/Differences [32 /A 65 /A] >> /FirstChar 32 /LastChar 65 /Widths [" +
                         Widths + "] /Resources << >> >>",
                     textclass::FixtureStream("", "600 0 0 0 600 700 d1 0 0 600 700 re f")}),
            TJudge::Text,
            {7, 8},
            {}};
}

// Exponents raised by text rise, in a smaller size, right where the number
// before them ends: "10" and "-7", and a mathematical pi (a character
// beyond the 16-bit range) and "2".
TUnseenPage RaisedExponents() {
    return {"exponents raised beside their base",
            OnePage("BT /F1 12 Tf 20 150 Td (The rate is 10) Tj /F1 8 Tf 5 Ts (-7) Tj /F1 12 Tf "
                    "0 Ts ( per second) Tj ET\n"
                    "BT /F1 12 Tf 20 120 Td (the area is ) Tj /F2 12 Tf <01> Tj /F1 8 Tf 5 Ts "
                    "(2) Tj /F1 12 Tf 0 Ts ( units) Tj ET",
                    "/F1 5 0 R /F2 6 0 R",
                    {kHelvetica,
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Italic /FirstChar 1 "
                     "/LastChar 1 /Widths [500] /Encoding << /Differences [1 /pi] >> "
                     "/ToUnicode 7 0 R >>",
                     ToUnicode("<01> <D835DF0B>\n", 1)}),
            TJudge::Text,
            {7, 8, 0},
            {}};
}

// An embedded Type 1 font under /Encoding /NULL, a name that is no
// encoding: its codes read through the program's own encoding, in which
// 149 is the bullet.
TUnseenPage EncodingNameThatIsNone() {
    const std::string Box = "0 600 hsbw 50 0 rmoveto 500 0 rlineto 0 600 rlineto -500 0 rlineto "
                            "closepath endchar";
    std::vector<std::pair<std::string, std::string>> Glyphs = {
        {".notdef", "0 600 hsbw endchar"}, {"space", "0 300 hsbw endchar"}, {"bullet", Box}};
    std::string Encoding =
        "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 32 /space put\n"
        "dup 149 /bullet put\n";
    for (char C = 'a'; C <= 'z'; ++C) {
        Glyphs.push_back({std::string(1, C), Box});
        Encoding += "dup " + std::to_string(int(C)) + " /" + std::string(1, C) + " put\n";
    }
    Encoding += "readonly def\n";
    velmo::test::TType1Portions Program =
        velmo::test::MakeType1Program(Glyphs, velmo::test::StandardSubrs());
    const std::string Standard = "/Encoding StandardEncoding def\n";
    Program.Clear.replace(Program.Clear.find(Standard), Standard.size(), Encoding);
    const velmo::test::TFontFileStream File = velmo::test::MakeFontFileStream(Program, false);
    return {"an encoding name that is no encoding",
            OnePage("BT /F1 14 Tf 20 150 Td (\\225 first item) Tj 0 -30 Td (\\225 second item) Tj "
                    "ET",
                    "/F1 5 0 R",
                    {"<< /Type /Font /Subtype /Type1 /BaseFont /BuiltTest /Encoding /NULL "
                     "/FirstChar 32 /LastChar 149 /Widths [" +
                         [] {
                             std::string W = "300";
                             for (int C = 33; C <= 149; ++C) W += " 600";
                             return W;
                         }() +
                         "] /FontDescriptor 6 0 R >>",
                     "<< /Type /FontDescriptor /FontName /BuiltTest /Flags 4 /FontBBox [0 -100 "
                     "1000 900] /ItalicAngle 0 /Ascent 900 /Descent -100 /CapHeight 700 /StemV "
                     "80 /FontFile 7 0 R >>",
                     textclass::FixtureStream("/Length1 " + std::to_string(File.Length1) +
                                                  " /Length2 " + std::to_string(File.Length2) +
                                                  " /Length3 " + std::to_string(File.Length3),
                                              File.Data)}),
            TJudge::Text,
            {7, 8, 0},
            {}};
}

// A font resource named by 170 bytes, blanks and a comma among them
// written as #xx escapes in the content and in the resources alike.
TUnseenPage EscapedFontName() {
    std::string Name = "ABCDEE#2BTimes#20New#20Roman#2CBold";
    for (int K = 0; Name.size() < 170; ++K) Name += char('a' + K % 26);
    return {"a long font name with escapes",
            OnePage("BT /" + Name + " 12 Tf 20 150 Td (Text in a font with a long name) Tj ET",
                    "/" + Name + " 5 0 R", {kHelvetica}),
            TJudge::Text,
            {0, 7, 8},
            {}};
}


// A formula whose operators come from a second, composite font with a box
// far taller than the letters' (ascent 1400, as symbol fonts have), drawn
// after all the letters: "OA", "OB", "OC" and "u" in one show with gaps for
// the operators, then "+", "+" and "=" on the same baseline in those gaps.
TUnseenPage OperatorsDrawnAfterTheLetters() {
    const std::string Map = textclass::FixtureStream(
        "",
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /M-UCS def "
        "/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n2 "
        "beginbfchar\n<0001> <002B>\n<0002> <003D>\nendbfchar\nendcmap CMapName "
        "currentdict /CMap defineresource pop end end");
    return {"operators of a taller font drawn after the letters",
            OnePage("BT /F1 12 Tf 20 100 Td [(OA) -900 (OB) -900 (OC) -900 (u)] TJ ET\n"
                    "BT /F2 12 Tf 39.74 100 Td <0001> Tj 28.14 0 Td <0001> Tj 28.8 0 Td <0002> "
                    "Tj ET",
                    "/F1 5 0 R /F2 6 0 R",
                    {kHelvetica,
                     "<< /Type /Font /Subtype /Type0 /BaseFont /MathSymbols /Encoding /Identity-H "
                     "/DescendantFonts [8 0 R] /ToUnicode 9 0 R >>",
                     "<< /Type /FontDescriptor /FontName /MathSymbols /Flags 4 /FontBBox [-100 "
                     "-100 1500 1400] /ItalicAngle 0 /Ascent 1400 /Descent -100 /CapHeight 700 "
                     "/StemV 80 >>",
                     "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MathSymbols "
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                     "/FontDescriptor 7 0 R /DW 500 >>",
                     Map}),
            TJudge::Text,
            {7, 8, 0},
            {}};
}

// Japanese set in columns with a vertical encoding (Shift-JIS bytes, no
// ToUnicode, a font that is not embedded) on a page turned a quarter by
// /Rotate, so that the columns read as lines. Gaps opened by TJ numbers
// down a column part its words; none parts half-width Latin from the kana
// it follows ("あいうabc"). A second line of text, a column further left,
// steps down by Td between its shows.
TUnseenPage VerticalColumnsWithGaps() {
    const std::string Kana = "\x82\xa0\x82\xa2\x82\xa4", More = "\x82\xa9\x82\xab\x82\xad";
    const std::string Content = "BT /F1 20 Tf 1 0 0 1 340 380 Tm [(abc) 1000 (" + Kana +
                                "abc) 1000 (" + Kana +
                                ")] TJ ET\nBT /F1 20 Tf 1 0 0 1 300 380 Tm (" + More +
                                ") Tj 0 -80 Td (def" + More + ") Tj 0 -120 Td (" + Kana + ") Tj ET";
    return {"vertical columns on a turned page",
            PdfFromObjects(
                {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Rotate 270 /Resources << "
                 "/Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
                 textclass::FixtureStream("", Content),
                 "<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /90ms-RKSJ-V "
                 "/DescendantFonts [6 0 R] >>",
                 "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MS-Mincho /CIDSystemInfo << "
                 "/Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /FontDescriptor 7 0 R "
                 "/DW 1000 >>",
                 "<< /Type /FontDescriptor /FontName /MS-Mincho /Flags 6 /FontBBox [0 -141 1000 "
                 "859] /ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >>"}),
            TJudge::Text,
            {7, 8},
            {}};
}


// A Japanese font that is not embedded, coded through a CMap embedded in the
// file that uses a predefined Shift-JIS CMap for its codes, as files made
// by some producers do. The CMap's own writing mode decides the direction,
// never its name nor the CMap it uses: F1's text defines /WMode 1 (a column
// down the page), F2's is named as a vertical one but defines no mode (a
// line). F3 uses the vertical Shift-JIS CMap, which holds only the vertical
// forms and uses the horizontal one for the rest: its kana must still be
// found through that second step.
std::string EmbeddedShiftJisCMap(const std::string& Name, const std::string& Uses,
                                 const std::string& Mode) {
    return textclass::FixtureStream(
        "/Type /CMap /CMapName /" + Name +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >>",
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << "
        "/Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> def /CMapName /" +
            Name + " def /CMapType 1 def " + Mode + "/" + Uses +
            " usecmap endcmap CMapName currentdict /CMap defineresource pop end end");
}

std::vector<std::string> MinchoThroughCMaps(const std::vector<std::string>& CMaps) {
    std::vector<std::string> Objects = {
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MS-Mincho /CIDSystemInfo << "
        "/Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /FontDescriptor 5 0 R /DW "
        "1000 >>",
        "<< /Type /FontDescriptor /FontName /MS-Mincho /Flags 6 /FontBBox [0 -141 1000 859] "
        "/ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >>"};
    // Fonts first (objects 6 on), then their CMaps.
    const int First = 6, Count = int(CMaps.size());
    for (int K = 0; K < Count; ++K)
        Objects.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding " +
                          std::to_string(First + Count + K) +
                          " 0 R /DescendantFonts [4 0 R] >>");
    for (const std::string& M : CMaps) Objects.push_back(M);
    return Objects;
}

TUnseenPage WritingModeOfAnEmbeddedCMap() {
    const std::string Kana = "\x82\xa0\x82\xa2\x82\xa4";
    std::vector<std::string> Objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Font << /F1 6 0 R "
        "/F2 7 0 R >> >> /Contents 10 0 R >>"};
    for (std::string& O : MinchoThroughCMaps(
             {EmbeddedShiftJisCMap("Custom-Column", "90ms-RKSJ-H", "/WMode 1 def "),
              EmbeddedShiftJisCMap("Custom-V", "90ms-RKSJ-H", "")}))
        Objects.push_back(std::move(O));
    Objects.push_back(textclass::FixtureStream("", "BT /F1 20 Tf 1 0 0 1 100 360 Tm (" + Kana +
                                            "abc) Tj ET\nBT /F2 20 Tf 1 0 0 1 160 100 Tm (" +
                                            Kana + "abc) Tj ET"));
    // Judged by the peer that draws text through an embedded CMap using a
    // predefined one (the other draws none of it).
    return {"writing mode of an embedded CMap", PdfFromObjects(Objects), TJudge::Pdftoppm, {}, {}};
}

TUnseenPage EmbeddedCMapUsingAVerticalOne() {
    const std::string Kana = "\x82\xa0\x82\xa2\x82\xa4";
    std::vector<std::string> Objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Font << /F1 6 0 R "
        ">> >> /Contents 8 0 R >>"};
    for (std::string& O :
         MinchoThroughCMaps({EmbeddedShiftJisCMap("Custom-X", "90ms-RKSJ-V", "")}))
        Objects.push_back(std::move(O));
    Objects.push_back(textclass::FixtureStream("", "BT /F1 20 Tf 1 0 0 1 100 300 Tm (" + Kana +
                                            "abc) Tj ET"));
    return {"embedded CMap using a predefined vertical one",
            PdfFromObjects(Objects),
            TJudge::Text,
            {7, 8},
            {}};
}

// A predefined vertical Big5 CMap three deep: ETenms-B5-V holds only the
// vertical forms, uses ETenms-B5-H, which holds only the proportional Latin
// and uses ETen-B5-H for the Chinese characters.
std::string ChineseThroughAVerticalCMap() {
    return PdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Font << /F1 5 0 R "
         ">> >> /Contents 4 0 R >>",
         textclass::FixtureStream("", "BT /F1 20 Tf 1 0 0 1 200 360 Tm <A4A4A4E5> Tj ET"),
         "<< /Type /Font /Subtype /Type0 /BaseFont /MingLiU /Encoding /ETenms-B5-V "
         "/DescendantFonts [6 0 R] >>",
         "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MingLiU /CIDSystemInfo << /Registry "
         "(Adobe) /Ordering (CNS1) /Supplement 0 >> /FontDescriptor 7 0 R /DW 1000 >>",
         "<< /Type /FontDescriptor /FontName /MingLiU /Flags 6 /FontBBox [0 -141 1000 859] "
         "/ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >>"});
}
}  // namespace

std::vector<TUnseenPage> TextOrderPages() {
    std::vector<TUnseenPage> Pages;
    Pages.push_back(WordSpacingOnDrawnByte32());
    Pages.push_back(RaisedExponents());
    Pages.push_back(EncodingNameThatIsNone());
    Pages.push_back(EscapedFontName());
    Pages.push_back(OperatorsDrawnAfterTheLetters());
    Pages.push_back(VerticalColumnsWithGaps());
    Pages.push_back(WritingModeOfAnEmbeddedCMap());
    Pages.push_back(EmbeddedCMapUsingAVerticalOne());
    Pages.push_back({"Chinese through a vertical CMap three deep", ChineseThroughAVerticalCMap(),
                     TJudge::Both, {}, {}});
    return Pages;
}

}  // namespace vpltest::unseen
