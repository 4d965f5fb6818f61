// Page text without rendering: the extractor over content strings with the
// fonts of a small document, its last clean-up, and the page tree's text
// options 0 to 2 through the installed extractor.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/PageServices.h"
#include "document/PageTree.h"
#include "fonts/FontCollection.h"
#include "forms/ContentTokenizer.h"
#include "forms/TextExtractor.h"
#include "tests/document/DocTestSupport.h"
#include "tests/support/EngineServices.h"
#include "tests/document/PdfBuilder.h"
#include "fonts/Type1Decoder.h"

namespace velmo {
namespace {

// The page's content stream is Content. Its fonts: F1 a simple font whose
// blank is 250 wide and every other code 500, F2 a composite Identity-H
// font whose codes 1, 2 and 3 read "H", "i" and a blank and are 600, 500
// and 200 wide, F3 a simple font whose code 32 reads "A" (it has no blank
// code of its own), F4 the simple font of F1 given in place, F5 a simple font
// whose widths cover only the digits and the full stop (none for its blank);
// "Sans Serif" is F1 again under a key the content writes with an escape.
std::unique_ptr<TPDFDocument> TextDocument(const std::string& Content) {
    std::string Widths = "[250";
    for (int C = 33; C <= 126; ++C) Widths += " 500";
    Widths += "]";
    const std::string ToUnicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CMapName /TestMap def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
        "3 beginbfchar\n<0001> <0048>\n<0002> <0069>\n<0003> <0020>\nendbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    const std::string Simple =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
        "/Widths " +
        Widths + " /Encoding /WinAnsiEncoding >>";
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    B.Obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
          "/Resources << /Font << /F1 10 0 R /F2 11 0 R /F3 14 0 R /F5 15 0 R /Sans#20Serif 10 0 R "
          "/F4 " +
              Simple + " >> >> >>");
    B.Stream(4, "", Content);
    B.Obj(10, Simple);
    B.Obj(11,
          "<< /Type /Font /Subtype /Type0 /BaseFont /TestCID /Encoding /Identity-H "
          "/DescendantFonts [12 0 R] /ToUnicode 13 0 R >>");
    B.Obj(12,
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /TestCID /CIDSystemInfo "
          "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 /W [1 [600] 3 [200]] "
          ">>");
    B.Stream(13, "", ToUnicode);
    B.Obj(14,
          "<< /Type /Font /Subtype /Type1 /BaseFont /TestSymbols /FirstChar 32 /LastChar 126 "
          "/Widths " +
              Widths + " /Encoding << /Differences [32 /A] >> >>");
    B.Obj(15,
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 46 /LastChar 57 "
          "/Widths [278 278 556 556 556 556 556 556 556 556 556 556] >>");
    B.StartXRef(B.Table("/Root 1 0 R"));
    return vpltest::LoadText(B.data, vpltest::EngineServices());
}

class SimpleExtractor : public ::testing::Test {
protected:
    void SetUp() override {
        Doc = TextDocument("");
        ASSERT_NE(Doc->PageTree(), nullptr);
        Resources = Doc->PageTree()->Resources();
        ASSERT_NE(Resources, nullptr);
    }
    std::u16string Extract(const std::string& Content, int32_t Options) {
        TPDFFontCollection Fonts;
        TPDFExtractor X(Resources, &Fonts);
        return X.ExtractTextW(Content, Options);
    }
    std::unique_ptr<TPDFDocument> Doc;
    TPDFDictionary* Resources = nullptr;
};

struct Case {
    const char* name;
    std::string content;
    int32_t options;
    std::u16string text;
};

TEST_F(SimpleExtractor, PlainText) {
    const Case cases[] = {
        // The first move jumps from the origin: a blank (trimmed at the end)
        // and two breaks; the second moves down 14, more than half a line of
        // 20.4 but less than a whole one.
        {"hello world", "BT /F1 12 Tf 72 700 Td (Hello) Tj 0 -14 Td (World) Tj ET", 0,
         u"\r\n\r\nHello \r\nWorld"},
        // A gap of more than half a blank shows one.
        {"kerned gap", "BT /F1 12 Tf [(Hel) -300 (lo)] TJ ET", 0, u"Hel lo"},
        {"kerned close", "BT /F1 12 Tf [(Hel) -100 (lo)] TJ ET", 0, u"Hello"},
        // Five breaks in a row become one, four two, a break, blank and
        // break one.
        {"five breaks", "BT /F1 12 Tf (A) Tj T* T* T* T* T* (B) Tj ET", 0, u"A\r\nB"},
        {"four breaks", "BT /F1 12 Tf (A) Tj T* T* T* T* (B) Tj ET", 0, u"A\r\n\r\nB"},
        {"break blank break", "BT /F1 12 Tf (A) Tj T* ( ) Tj T* (B) Tj ET", 0, u"A\r\nB"},
        // "'" breaks the line (once) and shows; its text is what it was.
        {"quote", "BT /F1 12 Tf 14 TL 72 700 Td (A) Tj (B) ' 0 -14 Td (C) Tj ET", 0,
         u"\r\n\r\nA\r\nB \r\nC"},
        // A composite font's codes, and a kerning blank between them that
        // does not split a code.
        {"composite", "BT /F2 12 Tf <00010002> Tj ET", 0, u"Hi"},
        {"composite kerned", "BT /F2 12 Tf [<0001> -300 <0002>] TJ ET", 0, u"H i"},
        // A composite font's blank is measured by its CID width: 200 here,
        // so a gap of more than 100 shows one.
        {"composite gap", "BT /F2 12 Tf [<0001> -150 <0002>] TJ ET", 0, u"H i"},
        {"composite close", "BT /F2 12 Tf [<0001> -80 <0002>] TJ ET", 0, u"Hi"},
        // A font given in place is used.
        {"font in place", "BT /F4 12 Tf (Here) Tj ET", 0, u"Here"},
        // A font without a blank code shows its kerning blanks as blanks.
        {"no blank code", "BT /F3 12 Tf [(B) -300 (C)] TJ ET", 0, u"B C"},
        // A blank without a width measures gaps as the default blank does:
        // glyphs placed one by one at their advances stay one word, a gap
        // wider than half a blank still shows one.
        {"glyph by glyph",
         "BT /F5 12 Tf 72 700 Td (0) Tj 6.672 0 Td (.) Tj 3.336 0 Td (2) Tj ET "
         "BT /F5 12 Tf 1 0 0 1 72 680 Tm (1) Tj 1 0 0 1 78.672 680 Tm (5) Tj ET",
         0, u"\r\n\r\n0.2 \r\n15"},
        {"blank without width, kerned", "BT /F5 12 Tf [(4) -20 (2) -300 (7)] TJ ET", 0,
         u"42 7"},
        // Each glyph in a text object of its own, placed from the line's
        // start: the moves there and back leave no blank where the glyph
        // follows the last one closer than half a blank (1.5 points here).
        {"glyphs in text objects of their own",
         "BT /F1 12 Tf ET BT 1 0 0 1 0 12 Tm 72 0 Td (A) Tj ET "
         "BT 1 0 0 1 0 12 Tm 78 0 Td (B) Tj ET BT 1 0 0 1 0 12 Tm 85 0 Td [(C)] TJ ET "
         "BT 1 0 0 1 0 12 Tm 94 0 Td (D) Tj ET",
         0, u"\r\nABC  D"},
        // Inline images are passed over, whatever their data holds; an ID
        // without EI ends the content.
        {"inline image",
         "BT /F1 12 Tf (A) Tj ET BI /W 1 /H 1 /BPC 8 /CS /G ID ) EI BT /F1 12 Tf (B) Tj ET", 0,
         u"AB"},
        {"ID without EI", "BT /F1 12 Tf (A) Tj ID (B) Tj", 0, u"A"},
        // An array without "]" runs to the end.
        {"open array", "BT /F1 12 Tf (A) Tj [(B) (C) TJ", 0, u"A"},
        // The last token right after a string is read.
        {"final token", "BT /F1 12 Tf (A)Tj", 0, u"A"},
        // A font name written with #xx escapes selects the font the
        // resources hold under the decoded name.
        {"escaped font name", "BT /Sans#20Serif 12 Tf (Hi) Tj ET", 0, u"Hi"},
        {"escaped font name, records", "BT /Sans#20Serif 12 Tf 72 700 Td (Hi) Tj ET", 2,
         u"72,700,#000000,12,\"Helvetica\",\"Hi\"\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Extract(c.content, c.options), c.text) << c.name;
}

TEST_F(SimpleExtractor, RecordLines) {
    const std::string Hi = "BT /F1 12 Tf 72 700 Td (Hi) Tj ET";
    const Case cases[] = {
        {"record", Hi, 2, u"72,700,#000000,12,\"Helvetica\",\"Hi\"\r\n"},
        {"escaped quote", "BT /F1 12 Tf 72 700 Td (say \"x\") Tj ET", 2,
         u"72,700,#000000,12,\"Helvetica\",\"say \\\"x\\\"\"\r\n"},
        // Colour marks read red, green, blue; components outside 0 to 1 are
        // taken at the nearest end.
        {"red", "1 0 0 rg " + Hi, 2, u"72,700,#FF0000,12,\"Helvetica\",\"Hi\"\r\n"},
        {"blue", "0 0 1 rg " + Hi, 2, u"72,700,#0000FF,12,\"Helvetica\",\"Hi\"\r\n"},
        {"grey", "0.5 g " + Hi, 2, u"72,700,#808080,12,\"Helvetica\",\"Hi\"\r\n"},
        {"mixed", "0 0.5 1 rg " + Hi, 2, u"72,700,#0080FF,12,\"Helvetica\",\"Hi\"\r\n"},
        {"out of range", "2 -1 0.5 rg " + Hi, 2, u"72,700,#FF0080,12,\"Helvetica\",\"Hi\"\r\n"},
        // A TJ line stands where its array began; the array moves on.
        {"array", "BT /F1 10 Tf 72 700 Td [(A) -500 (B)] TJ (C) Tj ET", 2,
         u"72,700,#000000,10,\"Helvetica\",\"A B\"\r\n"
         u"87,700,#000000,10,\"Helvetica\",\"C\"\r\n"},
        // "'" moves to the next line before it shows, so the Td after it
        // starts from that line: C lands at 672, not 686.
        {"quote then Td", "BT /F1 12 Tf 14 TL 72 700 Td (A) Tj (B) ' 0 -14 Td (C) Tj ET", 2,
         u"72,700,#000000,12,\"Helvetica\",\"A\"\r\n"
         u"72,686,#000000,12,\"Helvetica\",\"B\"\r\n"
         u"72,672,#000000,12,\"Helvetica\",\"C\"\r\n"},
        // A composite font advances by the widths of its CIDs: 6 and 5.
        {"composite advance", "BT /F2 10 Tf 72 700 Td <00010002> Tj <0001> Tj ET", 2,
         u"72,700,#000000,10,\"TestCID\",\"Hi\"\r\n"
         u"83,700,#000000,10,\"TestCID\",\"H\"\r\n"},
        // The double-quote operator sets the word and character spacing
        // first: B is 5.01 wide with Tc 1.
        {"double quote", "BT /F1 10 Tf 12 TL 72 700 Td (A) Tj 2 1 (B) \" (C) Tj ET", 2,
         u"72,700,#000000,10,\"Helvetica\",\"A\"\r\n"
         u"72,688,#000000,10,\"Helvetica\",\"B\"\r\n"
         u"77.01,688,#000000,10,\"Helvetica\",\"C\"\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Extract(c.content, c.options), c.text) << c.name;
}

TEST_F(SimpleExtractor, TextDrawnAgainOverItselfComesOutOnce) {
    // Bold made by drawing each letter two to four times a fraction of a
    // point apart, or a word twice: F1's letters are 6 points wide at size
    // 12, its blank 3. Each word comes out whole and once, not "t te es st
    // t"; the option-2 lines give each letter once.
    auto Letters = [](const std::string& Copies) {
        // Copies: what follows a letter's first drawing, its other drawings
        // ("#" for the letter) and the move on to the next letter, 6 points
        // on.
        std::string C = "BT /F1 12 Tf ";
        for (const char L : std::string("test")) {
            std::string Again = Copies;
            for (char& Ch : Again)
                if (Ch == '#') Ch = L;
            C += std::string("(") + L + ") Tj " + Again;
        }
        return C + "ET";
    };
    const Case cases[] = {
        {"each letter twice, 0.2 apart", Letters("0.2 0 Td (#) Tj 5.8 0 Td "), 0, u"test"},
        {"each letter three times, 0.1 apart",
         Letters("0.1 0 Td (#) Tj 0.1 0 Td (#) Tj 5.8 0 Td "), 0, u"test"},
        {"each letter four times, 0.3 across and up",
         Letters("0.3 0 Td (#) Tj -0.3 0.3 Td (#) Tj 0.3 0 Td (#) Tj 5.7 -0.3 Td "), 0, u"test"},
        {"each letter twice in an array",
         "BT /F1 12 Tf [(t) 483.333 (t) 16.667 (e) 483.333 (e) 16.667 (s) 483.333 (s) 16.667 "
         "(t) 483.333 (t)] TJ ET",
         0, u"test"},
        {"a word twice, 0.25 apart", "BT /F1 12 Tf (Hello) Tj 0.25 0 Td (Hello) Tj ET", 0,
         u"Hello"},
        {"each letter twice, records", Letters("0.2 0 Td (#) Tj 5.8 0 Td "), 2,
         u"0,0,#000000,12,\"Helvetica\",\"t\"\r\n6,0,#000000,12,\"Helvetica\",\"e\"\r\n"
         u"12,0,#000000,12,\"Helvetica\",\"s\"\r\n18,0,#000000,12,\"Helvetica\",\"t\"\r\n"},
        // What is not drawn over itself stays: a double letter, the same
        // letter a fifth of the size on, the same place after the
        // transform changed.
        {"a double letter", "BT /F1 12 Tf (t) Tj 6 0 Td (t) Tj ET", 0, u"tt"},
        {"a fifth of the size on", "BT /F1 12 Tf (t) Tj 2.4 0 Td (t) Tj ET", 0, u"t t"},
        {"after the transform changed",
         "BT /F1 12 Tf (t) Tj ET 1 0 0 1 0 -50 cm BT 0 0 Td (t) Tj ET", 0, u"t t"},
    };
    for (const Case& c : cases) EXPECT_EQ(Extract(c.content, c.options), c.text) << c.name;
}

TEST_F(SimpleExtractor, OtherOptionsAndNoResourcesGiveNothing) {
    const std::string Hi = "BT /F1 12 Tf 72 700 Td (Hi) Tj ET";
    for (int32_t Options : {-1, 1, 3, 7, 8, 9, 900})
        EXPECT_EQ(Extract(Hi, Options), u"") << Options;
    TPDFFontCollection Fonts;
    TPDFExtractor X(nullptr, &Fonts);
    EXPECT_EQ(X.ExtractTextW(Hi, 0), u"");
}

TEST_F(SimpleExtractor, ReferencesThroughTheLookUpEvent) {
    // The resources name their fonts through an object only the event knows.
    auto* Indirect = ObjAs<TPDFDictionary>(Doc->Structure()->Decode("<< /Font 99 0 R >>"));
    ASSERT_NE(Indirect, nullptr);
    TPDFObject* FontDict = Resources->FindValueByKeyName("Font", true);
    const std::string Hi = "BT /F1 12 Tf 72 700 Td (Hi) Tj ET";
    TPDFFontCollection Fonts;
    EXPECT_EQ(TPDFExtractor(Indirect, &Fonts).ExtractTextW(Hi, 2),
              u"72,700,#000000,12,\"\",\"\"\r\n");
    TPDFExtractor X(Indirect, &Fonts);
    int Asked = 0;
    X.OnFindObject = [&](TPDFIndRef* Ref) -> TPDFObject* {
        ++Asked;
        return Ref->ObjNum == 99 ? FontDict : Ref->Obj();
    };
    EXPECT_EQ(X.ExtractTextW(Hi, 2), u"72,700,#000000,12,\"Helvetica\",\"Hi\"\r\n");
    EXPECT_GT(Asked, 0);
}

TEST_F(SimpleExtractor, ColourMarkKeptAfterExtraction) {
    TPDFFontCollection Fonts;
    TPDFExtractor X(Resources, &Fonts);
    X.ExtractTextW("1 0 0 rg", 0);
    EXPECT_EQ(X.FontColor, "#FF0000");
    X.ExtractTextW("", 0);
    EXPECT_EQ(X.FontColor, "#000000");
}

// A page whose resources name optional content: Off and On two groups the
// view hides and shows, OffMD and OnMD membership dictionaries over them,
// NotOff a visibility expression that reads as shown.
class HiddenTextExtractor : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Widths = "[250";
        for (int C = 33; C <= 126; ++C) Widths += " 500";
        Widths += "]";
        vpltest::PdfBuilder B;
        B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        B.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        B.Obj(3,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
              "/Font << /F1 10 0 R >> /Properties << /Off 20 0 R /On 21 0 R /OffMD 22 0 R "
              "/OnMD 23 0 R /NotOff 24 0 R /Off#20Group 20 0 R >> >> >>");
        B.Obj(10,
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
              "/Widths " +
                  Widths + " /Encoding /WinAnsiEncoding >>");
        B.Obj(20, "<< /Type /OCG /Name (Off) >>");
        B.Obj(21, "<< /Type /OCG /Name (On) >>");
        B.Obj(22, "<< /Type /OCMD /OCGs [20 0 R] >>");
        B.Obj(23, "<< /Type /OCMD /OCGs [21 0 R] /P /AllOn >>");
        B.Obj(24, "<< /Type /OCMD /OCGs [20 0 R] /VE [/Not 20 0 R] >>");
        B.StartXRef(B.Table("/Root 1 0 R"));
        Doc = vpltest::LoadText(B.data, vpltest::EngineServices());
        ASSERT_NE(Doc->PageTree(), nullptr);
        Resources = Doc->PageTree()->Resources();
        ASSERT_NE(Resources, nullptr);
    }
    std::u16string Extract(const std::string& Content, int32_t Options) {
        TPDFFontCollection Fonts;
        TPDFExtractor X(Resources, &Fonts);
        X.FOCGStateList = {{Doc->Structure()->NewIndirectRef(20, 0), false},
                           {Doc->Structure()->NewIndirectRef(21, 0), true}};
        return X.ExtractTextW(Content, Options);
    }
    std::unique_ptr<TPDFDocument> Doc;
    TPDFDictionary* Resources = nullptr;
};

TEST_F(HiddenTextExtractor, OptionalContentThatIsOffGivesNoText) {
    auto Repeat = [](const std::string& S, int N) {
        std::string Out;
        for (int I = 0; I < N; ++I) Out += S;
        return Out;
    };
    const int Deep = 70000;  // deeper than any section is weighed
    const Case cases[] = {
        {"group off", "BT /F1 12 Tf /OC /Off BDC (A) Tj [(B)] TJ EMC (C) Tj ET", 0, u"C"},
        {"group on", "BT /F1 12 Tf /OC /On BDC (A) Tj EMC (C) Tj ET", 0, u"AC"},
        // The content writes the resource name with an escape.
        {"group off, escaped name", "BT /F1 12 Tf /OC /Off#20Group BDC (A) Tj EMC (C) Tj ET", 0,
         u"C"},
        {"membership off", "BT /F1 12 Tf /OC /OffMD BDC (A) Tj EMC /OC /OnMD BDC (B) Tj EMC ET", 0,
         u"B"},
        {"visibility expression", "BT /F1 12 Tf /OC /NotOff BDC (A) Tj EMC ET", 0, u"A"},
        // Other tags, names the resources lack, and property lists in place
        // hide nothing, but their EMC closes them and not the section
        // around them.
        {"other tag", "BT /F1 12 Tf /Span /Off BDC (A) Tj EMC ET", 0, u"A"},
        {"unknown name", "BT /F1 12 Tf /OC /Nothing BDC (A) Tj EMC ET", 0, u"A"},
        {"nested BMC", "BT /F1 12 Tf /OC /Off BDC /Span BMC (A) Tj EMC (B) Tj EMC (C) Tj ET", 0,
         u"C"},
        {"property list in place",
         "BT /F1 12 Tf /OC /Off BDC /P <</MCID 0>>BDC (A) Tj EMC (B) Tj EMC (C) Tj "
         "/P << /MCID 1 >> BDC (D) Tj EMC ET",
         0, u"CD"},
        // Inside a hidden section everything stays hidden, whatever the
        // groups of the sections within it.
        {"shown group within", "BT /F1 12 Tf /OC /Off BDC /OC /On BDC (A) Tj EMC EMC (C) Tj ET", 0,
         u"C"},
        {"shown membership within",
         "BT /F1 12 Tf /OC /Off BDC /OC /OnMD BDC (A) Tj EMC /OC /NotOff BDC (B) Tj EMC EMC "
         "(C) Tj ET",
         0, u"C"},
        // Unbalanced sections: an EMC with none open is passed over, a
        // section never closed hides to the end.
        {"EMC without BDC", "BT /F1 12 Tf EMC EMC /OC /Off BDC (A) Tj EMC (B) Tj ET", 0, u"B"},
        {"BDC without EMC", "BT /F1 12 Tf (A) Tj /OC /Off BDC (B) Tj ET", 0, u"A"},
        // Nesting deeper than is weighed still pairs every EMC with its
        // section.
        {"deep nesting",
         "BT /F1 12 Tf /OC /Off BDC " + Repeat("/OC /On BDC ", Deep) + "(A) Tj " +
             Repeat("EMC ", Deep) + "(B) Tj EMC (C) Tj ET",
         0, u"C"},
        // Hidden text still moves the text position: C stands where it
        // would with A and B shown (each 5 wide at size 10).
        {"position moves", "BT /F1 10 Tf 72 700 Td /OC /Off BDC (AB) Tj [(A)] TJ EMC (C) Tj ET", 2,
         u"87,700,#000000,10,\"Helvetica\",\"C\"\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Extract(c.content, c.options), c.text) << c.name;
}

TEST(SimpleExtractorTokens, TextModeOfTheScanner) {
    // "<" always opens a hexadecimal string, ">" and "'" are ordinary
    // characters, brackets are tokens of their own, and the last byte is
    // handed over.
    struct TokCase {
        const char* source;
        std::vector<std::string> tokens;
    };
    const TokCase cases[] = {
        {"<</A 1>>BDC", {"<</A 1>", ">BDC"}},
        {"(x)'", {"(x)", "'"}},
        {"(x)'abc", {"(x)", "'abc"}},
        {"1 2 (x)\"", {"1", "2", "(x)", "\""}},
        {"a>>b >> >", {"a>>b", ">>", ">"}},
        {"[(a)-20(b)]TJ", {"[", "(a)", "-20", "(b)", "]", "TJ"}},
        {"[1 2]", {"[", "1", "2", "]"}},
        {"(a)Q", {"(a)", "Q"}},
        {"<41", {"<41"}},
    };
    for (const TokCase& c : cases) {
        TPDFContentScanner Scanner(kTextSyntax);
        Scanner.Reset(c.source);
        std::vector<std::string> Got;
        for (std::string_view Tok; !(Tok = Scanner.Next()).empty();) {
            // Tokens are slices of the content itself.
            EXPECT_TRUE(Tok.data() >= c.source &&
                        Tok.data() + Tok.size() <= c.source + std::strlen(c.source));
            Got.emplace_back(Tok);
        }
        EXPECT_EQ(Got, c.tokens) << c.source;
    }
}

// The clean-up rules applied one at a time, over and over, to the whole text.
std::u16string CleanUpByRepeating(std::u16string S) {
    for (size_t P; (P = S.find(u"\r\n \r\n")) != std::u16string::npos;) S.erase(P, 3);
    for (size_t P; (P = S.find(u"\r\n\r\n\r\n")) != std::u16string::npos;) S.erase(P, 4);
    for (char16_t& C : S)
        if (C == 0) C = u' ';
    const size_t First = S.find_first_not_of(u' ');
    if (First == std::u16string::npos) return {};
    return S.substr(First, S.find_last_not_of(u' ') - First + 1);
}

TEST(SimpleExtractorCleanUp, OnePassGivesWhatRepeatingTheRulesGives) {
    const char16_t Alphabet[] = {u'\r', u'\n', u'\r', u'\n', u' ', u'a', u'\0'};
    std::mt19937 Random(53);
    for (int Round = 0; Round < 20000; ++Round) {
        std::u16string S(Random() % 24, u' ');
        for (char16_t& C : S) C = Alphabet[Random() % std::size(Alphabet)];
        ASSERT_EQ(FinishExtractedText(S), CleanUpByRepeating(S)) << Round;
    }
    // Runs built from whole breaks.
    for (int Breaks = 0; Breaks <= 9; ++Breaks) {
        std::u16string S = u"a";
        for (int I = 0; I < Breaks; ++I) S += I % 3 == 2 ? u" \r\n" : u"\r\n";
        S += u"b";
        EXPECT_EQ(FinishExtractedText(S), CleanUpByRepeating(S)) << Breaks;
    }
}

TEST(SimpleExtractorPageTree, TextOptionsThroughTheInstalledExtractor) {
    // Pages get font collections that analyse fonts from the document's
    // services; embedded Type 1 programs load through the fonts' loader.
    std::unique_ptr<TPDFDocument> Doc =
        TextDocument("BT /F1 12 Tf 72 700 Td (Hello) Tj 0 -14 Td (World) Tj ET");
    TPDFPageTree* Tree = Doc->PageTree();
    ASSERT_NE(Tree, nullptr);
    EXPECT_EQ(Tree->ExtractText(0, nullptr), u"\r\n\r\nHello \r\nWorld");
    EXPECT_EQ(Tree->ExtractText(1, nullptr), u"\r\n\r\nHello \r\nWorld");
    EXPECT_EQ(Tree->ExtractText(2, nullptr),
              u"72,700,#000000,12,\"Helvetica\",\"Hello\"\r\n"
              u"72,686,#000000,12,\"Helvetica\",\"World\"\r\n");
    // After the split the text layer still reads the same words.
    Tree->SplitPageText(0);
    const std::u16string Split = Tree->ExtractText(0, nullptr);
    EXPECT_NE(Split.find(u"Hello"), std::u16string::npos);
    EXPECT_NE(Split.find(u"World"), std::u16string::npos);
}

}  // namespace
}  // namespace velmo
