#include "tests/api/TextFaultClassFixtures.h"

#include "tests/support/TextAgreement.h"

namespace vpltest::textclass {

namespace {

// ---- Font classes: how codes become text ----------------------------------

// A one-page file of 400 x 200 points showing Content with the fonts of
// FontNames ("/F1 5 0 R ...", objects 5 on in Objects).
std::string FontClassPage(const std::string& Content, const std::string& FontNames,
                          const std::vector<std::string>& Objects) {
    std::vector<std::string> Bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << /Font << " +
            FontNames + " >> >> /Contents 4 0 R >>",
        FixtureStream("", Content)};
    Bodies.insert(Bodies.end(), Objects.begin(), Objects.end());
    return PdfFromObjects(Bodies);
}

std::string CMapText(const std::string& Name, int Type, const std::string& Body) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /" + Name +
           " def /CMapType " + std::to_string(Type) + " def\n" + Body +
           "endcmap CMapName currentdict /CMap defineresource pop end end";
}

// A Japanese font without a program, in the Adobe-Japan1 collection.
const char* const kMinchoDescendant =
    "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPro-Regular /CIDSystemInfo << "
    "/Registry (Adobe) /Ordering (Japan1) /Supplement 4 >> /FontDescriptor 7 0 R /DW 1000 >>";
const char* const kMinchoDescriptor =
    "<< /Type /FontDescriptor /FontName /KozMinPro-Regular /Flags 4 /FontBBox [0 -120 1000 880] "
    "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>";

void AddFontClassPages(std::vector<TTextClassPage>& Pages) {
    // CJK text in a font without ToUnicode: one descendant under three
    // encodings, CIDs (Identity-H), Shift-JIS bytes (90ms-RKSJ-H) and UCS-2
    // codes (UniJIS-UCS2-H). The CIDs read through the collection's table.
    Pages.push_back(
        {"CJK CID font without ToUnicode",
         FontClassPage(
             "BT /F1 20 Tf 20 150 Td <0CD40E8A07A0037703C203A903B503C4> Tj ET "
             "BT /F2 20 Tf 20 110 Td <8ABF8E9A82A982C8834A8369> Tj ET "
             "BT /F3 20 Tf 20 70 Td <67714EAC90FD306E573056F3> Tj ET",
             "/F1 5 0 R /F2 8 0 R /F3 9 0 R",
             {"<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPro-Regular /Encoding /Identity-H "
              "/DescendantFonts [6 0 R] >>",
              kMinchoDescendant, kMinchoDescriptor,
              "<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPro-Regular /Encoding /90ms-RKSJ-H "
              "/DescendantFonts [6 0 R] >>",
              "<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPro-Regular "
              "/Encoding /UniJIS-UCS2-H /DescendantFonts [6 0 R] >>"})});

    // A ToUnicode map of one-byte and two-byte codes in which <0020> and
    // <20> stand for different text: the two-byte ranges, listed first, must
    // not answer for the one-byte codes. Once in a simple font, once in a
    // composite font whose encoding mixes one-byte and two-byte codes.
    const std::string MixedToUnicode = CMapText(
        "Mixed-UCS", 2,
        "2 begincodespacerange\n<00> <7F>\n<8000> <FFFF>\nendcodespacerange\n"
        "1 beginbfrange\n<0000> <00FF> <00FE>\nendbfrange\n"
        "1 beginbfrange\n<20> <7E> <0020>\nendbfrange\n");
    const std::string MixedEncoding = CMapText(
        "Mixed", 1,
        "2 begincodespacerange\n<00> <7F>\n<8000> <FFFF>\nendcodespacerange\n"
        "2 begincidrange\n<00> <7F> 0\n<8000> <FFFF> 128\nendcidrange\n");
    Pages.push_back(
        {"ToUnicode mixing one-byte and two-byte codes",
         FontClassPage("BT /F1 20 Tf 20 150 Td (The Free Software) Tj ET "
                       "BT /F2 20 Tf 20 110 Td (Foundation of Boston) Tj ET",
                       "/F1 5 0 R /F2 7 0 R",
                       {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                        "/WinAnsiEncoding /ToUnicode 6 0 R >>",
                        FixtureStream("", MixedToUnicode),
                        "<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding 9 0 R "
                        "/DescendantFonts [8 0 R] /ToUnicode 6 0 R >>",
                        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica "
                        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
                        ">> /DW 500 >>",
                        FixtureStream("/Type /CMap /CMapName /Mixed", MixedEncoding)})});

    // A ToUnicode map that lists only the first two codes: the others read
    // through the glyph names of /Differences, the blank among them by a
    // uniXXXX name the glyph list lacks (it read as a control character).
    Pages.push_back(
        {"incomplete ToUnicode",
         FontClassPage(
             "BT /F1 20 Tf 20 150 Td <0102030405060303040708090A0B0C0603> Tj "
             "0 -30 Td <0D0C1010080A040F08040A020C0A> Tj ET",
             "/F1 5 0 R",
             {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences "
              "[1 /T /h /e /uni0020 /F /r /S /o /f /t /w /a /c /l /d /n] >> /FirstChar 1 "
              "/LastChar 16 /Widths [611 556 556 278 611 333 667 556 278 278 722 556 500 222 "
              "556 556] /ToUnicode 6 0 R >>",
              FixtureStream("", CMapText("Part-UCS", 2,
                                         "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                                         "2 beginbfchar\n<01> <0054>\n<02> <0068>\n"
                                         "endbfchar\n"))})});

    // Ligature glyphs, by their glyph names and by a ToUnicode entry, come
    // out as their letters.
    TTextClassPage Ligatures{
        "ligatures",
        FontClassPage("BT /F1 20 Tf 20 150 Td <016E642074686520026F6F72206F6620746865206F036365> "
                      "Tj 0 -30 Td <7761046520616E6420636F066565> Tj ET",
                      "/F1 5 0 R",
                      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << "
                       "/BaseEncoding /WinAnsiEncoding /Differences [1 /fi /fl /ffi /ffl /ff] >> "
                       "/ToUnicode 6 0 R >>",
                       FixtureStream("", CMapText("Lig-UCS", 2,
                                                  "1 begincodespacerange\n<00> <FF>\n"
                                                  "endcodespacerange\n1 beginbfchar\n<06> "
                                                  "<FB00>\nendbfchar\n"))})};
    Ligatures.Check = [](int, const std::u16string& Text) -> std::string {
        for (char16_t C : Text)
            if (C >= 0xFB00 && C <= 0xFB06) return "a ligature code point is left in the text";
        return "";
    };
    Pages.push_back(std::move(Ligatures));
}

// ---- Layout classes: where text is and whether it shows ------------------

// A one-page file with the page dictionary's extra entries PageKeys (boxes),
// its resources Resources, the content Content and the objects Objects from
// number 5 on.
std::string LayoutClassPage(const std::string& PageKeys, const std::string& Resources,
                            const std::string& Content, const std::vector<std::string>& Objects,
                            const std::string& CatalogKeys = "") {
    std::vector<std::string> Bodies = {
        "<< /Type /Catalog /Pages 2 0 R " + CatalogKeys + ">>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R " + PageKeys + " /Resources << " + Resources +
            " >> /Contents 4 0 R >>",
        FixtureStream("", Content)};
    Bodies.insert(Bodies.end(), Objects.begin(), Objects.end());
    return PdfFromObjects(Bodies);
}

const char* const kHelvetica =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// A Type 3 font whose letters and blank are the objects Letter and Space,
// with the font matrix Matrix and the widths LetterWidth and SpaceWidth.
std::string Type3Font(const std::string& Matrix, const std::string& BBox,
                      const std::string& LetterWidth, const std::string& SpaceWidth, int Letter,
                      int Space) {
    std::string Procs, Widths = SpaceWidth;
    for (int C = 33; C <= 122; ++C) {
        const bool IsLetter = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
        Widths += " " + (IsLetter ? LetterWidth : std::string("0"));
        if (IsLetter)
            Procs += "/" + std::string(1, char(C)) + " " + std::to_string(Letter) + " 0 R ";
    }
    return "<< /Type /Font /Subtype /Type3 /FontMatrix [" + Matrix + "] /FontBBox [" + BBox +
           "] /CharProcs << " + Procs + "/space " + std::to_string(Space) +
           " 0 R >> /Encoding << /Type /Encoding /Differences [32 /space] >> /FirstChar 32 "
           "/LastChar 122 /Widths [" + Widths + "] /Resources << >> >>";
}

// Whether Word is one of the words of Text.
bool HasWord(const std::u16string& Text, std::u16string_view Word) {
    const std::u32string Wanted(Word.begin(), Word.end());
    for (const auto& W : TextWords(Text))
        if (W == Wanted) return true;
    return false;
}

void AddLayoutClassPages(std::vector<TTextClassPage>& Pages) {
    // Type 3 fonts measured in their own units: one whose glyph space is the
    // text space (glyphs 25 units wide at a size of 0.4), set a few glyphs
    // at a time with tiny kerning, and one in thousandths whose words part
    // by word spacing or by a kerning gap.
    TTextClassPage Type3{
        "Type 3 word gaps",
        LayoutClassPage(
            "/MediaBox [0 0 400 200]", "/Font << /A 5 0 R /B 6 0 R >>",
            "BT /A 0.4 Tf 20 160 Td [(B)1(e)1(r)1(g)] TJ 60 0 Td [(i)1(st)] TJ 40 0 Td "
            "[(h)1(o)1(ch)] TJ ET\n"
            "BT /B 10 Tf 20 120 Td 5 Tw ( Genetic Algorithms) Tj 0 -20 Td 0 Tw "
            "[(Genetic) -500 (Algorithms)] TJ ET",
            {Type3Font("1 0 0 1 0 0", "0 -10 22 36", "25", "12", 7, 8),
             Type3Font("0.001 0 0 0.001 0 0", "0 -200 500 700", "600", "300", 9, 10),
             FixtureStream("", "25 0 0 -10 22 36 d1 0 0 22 30 re f"),
             FixtureStream("", "12 0 d0"),
             FixtureStream("", "600 0 0 -200 500 700 d1 0 0 500 700 re f"),
             FixtureStream("", "300 0 d0")}),
        {8, 7}};
    Type3.Check = [](int, const std::u16string& Text) -> std::string {
        for (const char16_t* W : {u"Berg", u"Genetic", u"Algorithms"})
            if (!HasWord(Text, W)) return "a word is split or run into the next one";
        return "";
    };
    Pages.push_back(std::move(Type3));

    // Optional content the default view hides: a group listed as off, shown
    // through marked content and through a form XObject, beside a group
    // that is on; and a configuration whose base state is off.
    const std::string OffGroups =
        "/OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [6 0 R] >> >> ";
    Pages.push_back(
        {"optional content that is off",
         LayoutClassPage(
             "/MediaBox [0 0 400 200]",
             "/Font << /F1 5 0 R >> /Properties << /Hid 6 0 R /Vis 7 0 R >> "
             "/XObject << /X1 8 0 R >>",
             "BT /F1 12 Tf 20 170 Td (Shown words stay on the page) Tj ET\n"
             "/OC /Hid BDC BT /F1 12 Tf 20 140 Td (secret draft notes hidden from view) Tj ET "
             "EMC\n"
             "/OC /Vis BDC BT /F1 12 Tf 20 110 Td (visible layer text) Tj ET EMC\n/X1 Do",
             {kHelvetica, "<< /Type /OCG /Name (Draft) >>", "<< /Type /OCG /Name (Main) >>",
              FixtureStream("/Type /XObject /Subtype /Form /BBox [0 0 400 200] /OC 6 0 R "
                            "/Resources << /Font << /F1 5 0 R >> >>",
                            "BT /F1 12 Tf 20 80 Td (another hidden paragraph) Tj ET")},
             OffGroups),
         {8, 7, 0}});
    Pages.push_back(
        {"optional content, base state off",
         LayoutClassPage(
             "/MediaBox [0 0 400 200]",
             "/Font << /F1 5 0 R >> /Properties << /Hid 6 0 R /Vis 7 0 R >>",
             "BT /F1 12 Tf 20 170 Td (Plain page words) Tj ET\n"
             "/OC /Hid BDC BT /F1 12 Tf 20 140 Td (base state hides these words) Tj ET EMC\n"
             "/OC /Vis BDC BT /F1 12 Tf 20 110 Td (listed as on) Tj ET EMC",
             {kHelvetica, "<< /Type /OCG /Name (A) >>", "<< /Type /OCG /Name (B) >>"},
             "/OCProperties << /OCGs [6 0 R 7 0 R] /D << /BaseState /OFF /ON [7 0 R] >> >> "),
         {8, 7, 0}});

    // Text placed off the page: below it, right of it, and a line that
    // runs out of it (the glyph that crosses the edge stays).
    TTextClassPage OffPage{
        "text outside the crop box",
        LayoutClassPage("/MediaBox [0 0 612 792] /CropBox [0 0 612 792]", "/Font << /F1 5 0 R >>",
                        "BT /F1 12 Tf 72 700 Td (Inside the page box) Tj ET\n"
                        "BT /F1 12 Tf 72 -300 Td (far below the page lies this sentence) Tj ET\n"
                        "BT /F1 12 Tf 700 500 Td (right of the page more words outside) Tj ET\n"
                        "BT /F1 12 Tf 560 650 Td (straddling text here) Tj ET",
                        {kHelvetica}),
        {8, 7}};
    OffPage.Check = [](int, const std::u16string& Text) -> std::string {
        return HasWord(Text, u"straddling") && !HasWord(Text, u"far") ? ""
               : HasWord(Text, u"far") ? "text off the page is read"
                                        : "the glyphs on the page of a crossing line are lost";
    };
    Pages.push_back(std::move(OffPage));

    // A media box without area: the page is drawn on the default page, and
    // its text laid out there too.
    Pages.push_back(
        {"empty media box",
         LayoutClassPage("/MediaBox [0 0 0 0]", "/Font << /F1 5 0 R >>",
                         "BT /F1 12 Tf 72 700 Td (Text on a page whose media box is empty) Tj "
                         "0 -20 Td (second line here) Tj ET",
                         {kHelvetica})});

    // Numbers set glyph by glyph, each glyph where the last one ended: by
    // moves from the line's start, by matrices, in text objects of their
    // own under a flipped matrix (the font's widths stop short of its
    // blank), and in changing fonts and colours.
    TTextClassPage Numbers{
        "numbers placed glyph by glyph",
        LayoutClassPage(
            "/MediaBox [0 0 400 200]", "/Font << /F1 5 0 R /F2 6 0 R >>",
            "BT /F1 12 Tf 20 170 Td (0) Tj 6.672 0 Td (.) Tj 3.336 0 Td (2) Tj ET\n"
            "BT /F1 12 Tf 1 0 0 1 20 150 Tm (1) Tj 1 0 0 1 26.672 150 Tm (5) Tj "
            "1 0 0 1 33.344 150 Tm (.) Tj 1 0 0 1 36.68 150 Tm (7) Tj ET\n"
            "q 1 0 0 -1 0 200 cm BT /F1 12 Tf ET BT 1 0 0 -1 0 70 Tm 20 0 Td (3) Tj ET "
            "BT 1 0 0 -1 0 70 Tm 26.672 0 Td (.) Tj ET BT 1 0 0 -1 0 70 Tm 30.008 0 Td (9) Tj "
            "ET Q\n"
            "BT /F2 12 Tf 20 110 Td (Total 4) Tj /F1 12 Tf (.) Tj /F2 12 Tf 1 0 0 rg (5) Tj ET",
            {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 46 /LastChar 57 "
             "/Widths [278 278 556 556 556 556 556 556 556 556 556 556] >>",
             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding "
             "/WinAnsiEncoding >>"}),
        {0, 8}};
    Numbers.Check = [](int, const std::u16string& Text) -> std::string {
        for (const char16_t* W : {u"0.2", u"15.7", u"3.9", u"4.5"})
            if (!HasWord(Text, W)) return "a number is split at its glyphs";
        return "";
    };
    Pages.push_back(std::move(Numbers));
}

}  // namespace

std::vector<TTextClassPage> TextClassPages() {
    std::vector<TTextClassPage> Pages;
    // Each class appends its page(s) here.
    AddFontClassPages(Pages);
    AddLayoutClassPages(Pages);
    return Pages;
}

}  // namespace vpltest::textclass
