// Pages whose characters come out wrong through the names their fonts give
// the codes (a Symbol font that is not embedded and has no encoding of the
// document's, a Type 3 font whose codes are named "C" and two hexadecimal
// digits), and a page whose words are drawn two and four times a hair
// apart.
#include <velmopdf/VelmoPDF.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Unicode.h"
#include "tests/api/TextFaultClassFixtures.h"
#include "tests/api/UnseenFaultClasses.h"
#include "tests/support/TestSupport.h"

namespace vpltest::unseen {

namespace {

// A one-page file of 400 x 200 points showing Content with the fonts of
// FontNames ("/F1 5 0 R ..."), objects 5 on in Objects.
std::string NamesPage(const std::string& Content, const std::string& FontNames,
                      const std::vector<std::string>& Objects) {
    std::vector<std::string> Bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << /Font << " + FontNames +
            " >> >> /Contents 4 0 R >>",
        textclass::FixtureStream("", Content)};
    Bodies.insert(Bodies.end(), Objects.begin(), Objects.end());
    return PdfFromObjects(Bodies);
}

// The Symbol font as forms made by office programs name it: no widths, no
// descriptor, no /Encoding, so its codes read through the font's own
// encoding: \267 is the bullet, "a" alpha, "\042" for all, "\044" there
// exists. A list of bullets beside Helvetica words, and a line of Symbol
// letters.
TUnseenPage SymbolWithoutEncoding() {
    return {"non-embedded Symbol without an encoding",
            NamesPage("BT /F2 9.96 Tf 0.9994 0 0 1 37.75 160 Tm [(\\267)] TJ ET\n"
                      "BT /F1 10 Tf 50 160 Td (the first item of the list) Tj ET\n"
                      "BT /F2 9.96 Tf 0.9994 0 0 1 37.75 140 Tm [(\\267)] TJ ET\n"
                      "BT /F1 10 Tf 50 140 Td (the second item of the list) Tj ET\n"
                      "BT /F2 14 Tf 40 100 Td (\\042x \\044y a+b=g D W p) Tj ET",
                      "/F1 5 0 R /F2 6 0 R",
                      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                       "/WinAnsiEncoding >>",
                       "<< /BaseFont /Symbol /Subtype /Type1 /Type /Font >>"}),
            TJudge::Text,
            {7, 8, 0},
            {}};
}

// A Type 3 font without ToUnicode whose codes are the characters' own and
// whose /Differences name each code "C" and its value in two hexadecimal
// digits, listed in the order the text first uses them: 80 /C50, 114 /C72,
// 111 /C6F and so on. Read as decimal, /C50 would be "2" and /C72 "H".
TUnseenPage Type3HexadecimalCodeNames() {
    const std::string Text = "Property Insurance Claims";
    std::string Differences, Procs, Seen;
    std::vector<std::string> Glyphs;
    const int FirstGlyph = 6;
    for (char C : Text) {
        if (Seen.find(C) != std::string::npos) continue;
        Seen += C;
        char Name[16];
        std::snprintf(Name, sizeof Name, "C%02X", unsigned(static_cast<unsigned char>(C)));
        Differences += " " + std::to_string(int(C)) + " /" + Name;
        Procs += " /" + std::string(Name) + " " + std::to_string(FirstGlyph + int(Glyphs.size())) +
                 " 0 R";
        Glyphs.push_back(textclass::FixtureStream(
            "", C == ' ' ? "300 0 0 0 0 0 d1" : "600 0 0 0 500 700 d1 50 0 400 700 re f"));
    }
    std::string Widths;
    for (int Code = 32; Code <= 121; ++Code) {
        if (Code > 32) Widths += ' ';
        Widths += Code == 32 ? "300" : Seen.find(char(Code)) != std::string::npos ? "600" : "0";
    }
    std::vector<std::string> Objects = {
        "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 600 "
        "700] /CharProcs <<" +
        Procs + " >> /Encoding << /Type /Encoding /Differences [" + Differences +
        " ] >> /FirstChar 32 /LastChar 121 /Widths [" + Widths + "] /Resources << >> >>"};
    Objects.insert(Objects.end(), Glyphs.begin(), Glyphs.end());
    return {"Type 3 codes named in hexadecimal",
            NamesPage("BT /F1 16 Tf 20 120 Td (" + Text + ") Tj ET", "/F1 5 0 R", Objects),
            TJudge::Text,
            {7, 8, 0},
            {}};
}

// Bold made by drawing the text again 0.4 to the right on the same
// baseline, each copy a TJ whose kerning steps back inside its words: the
// copy after the text ("guest"), the copy first ("list"); and a heading
// drawn four times, twice on each of two baselines 0.3 apart, in pieces of
// two letters set by Td with character spacing, as a bold outline and its
// fill are. Every copy must come out as whole words: the copies may stay
// (dropping them is what the overlap options are for), but no copy may
// lose a letter to another ("guestt gues").
const char* const kDrawnAgainWords[] = {"Welcome,", "dear", "guest", "to",
                                        "the",      "list", "GRAND", "OPENING"};

std::string WordsDrawnAgainPdf() {
    auto Line = [](double X, double Y, const std::string& Show) {
        return "BT /F1 14 Tf 1 0 0 1 " + std::to_string(X) + " " + std::to_string(Y) + " Tm " +
               Show + " TJ ET\n";
    };
    const std::string Guest = "[(W) 40 (elcome, dear gues) 20 (t)]";
    const std::string List = "[(to the li) 15 (st)]";
    std::string Content =
        Line(20, 160, Guest) + Line(20.4, 160, Guest) + Line(20.4, 130, List) + Line(20, 130, List);
    for (const auto& [DX, DY] :
         {std::pair{0.0, 0.0}, std::pair{0.3, 0.0}, std::pair{0.0, 0.3}, std::pair{0.3, 0.3}}) {
        Content += "BT /F1 24 Tf -0.5 Tc 1 0 0 1 " + std::to_string(20 + DX) + " " +
                   std::to_string(80 + DY) +
                   " Tm (GR) Tj 35 0 Td (AN) Tj 0 Tc 33.656 0 Td (D) Tj 24 0 Td (OP) Tj -0.5 Tc "
                   "34.68 0 Td (EN) Tj 0 Tc 32.336 0 Td (ING) Tj ET\n";
    }
    return NamesPage(Content, "/F1 5 0 R",
                     {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding "
                      "/WinAnsiEncoding >>"});
}

// Empty when every word of our text in options 7 and 8 is one of the page's
// words and every one of them is there; else what is wrong.
std::string EveryCopyWhole(const std::filesystem::path& File) {
    const std::set<std::string> Page(std::begin(kDrawnAgainWords), std::end(kDrawnAgainWords));
    velmo::TVelmoPDF Lib;
    if (Lib.LoadFromFile(File.u16string(), u"") != 1 || Lib.SelectPage(1) != 1)
        return "our load failed";
    std::string Wrong;
    for (const int Option : {7, 8}) {
        const std::string Text = velmo::WideToUTF8(Lib.GetPageText(Option));
        std::istringstream In(Text);
        std::set<std::string> Seen;
        for (std::string W; In >> W;) {
            if (Page.count(W) == 0) Wrong += " \"" + W + "\"";
            Seen.insert(W);
        }
        for (const std::string& W : Page)
            if (Seen.count(W) == 0) Wrong += " missing \"" + W + "\"";
        if (!Wrong.empty())
            return "option " + std::to_string(Option) + ": words broken:" + Wrong + "\n" + Text;
    }
    return "";
}

}  // namespace

std::vector<TUnseenPage> TextNamePages() {
    std::vector<TUnseenPage> Pages;
    Pages.push_back(SymbolWithoutEncoding());
    Pages.push_back(Type3HexadecimalCodeNames());
    Pages.push_back({"words drawn again a hair apart",
                     WordsDrawnAgainPdf(),
                     TJudge::Custom,
                     {},
                     EveryCopyWhole});
    return Pages;
}

}  // namespace vpltest::unseen
