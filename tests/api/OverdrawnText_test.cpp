// Text drawn again over itself, as real files draw it, read on every road
// that gives a page's text: GetPageText with each option, the text-block
// lists, the direct-access file and the file-level extraction. A word a
// letter per Td drawn twice at the same places, the second time in other
// Type 3 fonts and colours (the geometry of the faults folder's
// issue19634.pdf, which is read too); and one font and colour whose letters
// or words are each drawn two to four times 0.1 to 0.3 points apart, as
// bold is faked. Every road must give each drawn word whole, once or twice:
// never cut ("gues"), never with a letter twice ("guestt", "t te es st t").
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "core/Unicode.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

std::string Stream(const std::string& Data) {
    return "<< /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data + "\nendstream";
}

std::string Fixed(double V) {
    std::ostringstream S;
    S.precision(7);
    S << V;
    return S.str();
}

// ---------------------------------------------------------------------------
// The words of issue19634.pdf: a page of 100 x 100 points turned upside
// down by the page's first cm, five lines moved down by cm; on each,
// "guest" in red in a Type 3 font of its own, a letter per Td from a Tm
// that turns the text upright again, then at the same places in green in
// another Type 3 font, whose glyphs reach less far below the baseline. The
// fonts map 2048 units to the em and name their codes by ToUnicode alone:
// H g, V u, F e, T s, U t.

std::string Type3Font(const std::string& BBox, int FirstProc) {
    // Widths by code from 70 (F) to 86 (V).
    std::string Widths;
    for (int Code = 70; Code <= 86; ++Code) {
        const int W = Code == 70 || Code == 72 || Code == 86 ? 1139
                      : Code == 84                           ? 1024
                      : Code == 85                           ? 569
                                                             : 0;
        Widths += " " + std::to_string(W);
    }
    std::string Procs;
    const char* Names[] = {"e", "g", "s", "t", "u"};
    for (int I = 0; I < 5; ++I)
        Procs += " /" + std::string(Names[I]) + " " + std::to_string(FirstProc + I) + " 0 R";
    return "<< /Type /Font /Subtype /Type3 /FontBBox " + BBox +
           " /FontMatrix [0.00048828125 0 0 -0.00048828125 0 0] /CharProcs <<" + Procs +
           " >> /Encoding << /Type /Encoding /Differences [70 /e 72 /g 84 /s /t /u] >> "
           "/FirstChar 70 /LastChar 86 /Widths [" +
           Widths + " ] /ToUnicode " + std::to_string(FirstProc + 5) +
           " 0 R /Resources << >> >>";
}

std::string LetterPerTdTwicePdf() {
    const std::string ToUnicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
        "2 beginbfchar\n<46> <0065>\n<48> <0067>\nendbfchar\n"
        "1 beginbfrange\n<54> <56> <0073>\nendbfrange\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end";
    const std::string Word =
        "1 0 0 -1 20 10 Tm (H) Tj 6.6738281 0 Td (V) Tj 6.6738281 0 Td (F) Tj 6.6738281 0 Td (T) "
        "Tj 6 0 Td (U) Tj ET\n";
    std::string Content = "1 0 0 -1 0 100 cm\n1 1 1 rg 0 0 100 100 re f\n";
    for (int Line = 0; Line < 5; ++Line) {
        Content += "q 1 0 0 1 0 " + std::to_string(20 * Line) + " cm\n";
        Content += "1 0 0 rg BT /F1 12 Tf " + Word;
        Content += "0 1 0 rg BT /F2 12 Tf " + Word;
        Content += "Q\n";
    }
    std::vector<std::string> Objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font << /F1 5 0 "
        "R /F2 6 0 R >> >> /Contents 4 0 R >>",
        Stream(Content), Type3Font("[-209 665 1569 -1648]", 7),
        Type3Font("[-40 450 1400 -1500]", 13)};
    // Objects 7 to 12 and 13 to 18: each font's glyphs e g s t u, then its
    // ToUnicode map.
    for (int Font = 0; Font < 2; ++Font) {
        for (int W : {1139, 1139, 1024, 569, 1139})
            Objects.push_back(Stream(std::to_string(W) + " 0 d0 60 0 " + std::to_string(W - 120) +
                                     " -1000 re f"));
        Objects.push_back(Stream(ToUnicode));
    }
    return vpltest::PdfFromObjects(Objects);
}

// ---------------------------------------------------------------------------
// Bold faked in one font and colour (Helvetica 12, black), a word a line.

double HelveticaWidth(char C) {
    static const std::map<char, int> W = {
        {'a', 556}, {'b', 556}, {'c', 500}, {'d', 556}, {'e', 556}, {'f', 278}, {'g', 556},
        {'h', 556}, {'i', 222}, {'l', 222}, {'o', 556}, {'p', 556}, {'r', 333}, {'t', 278},
        {'v', 500}, {'x', 500}, {' ', 278}};
    return W.at(C) * 12 / 1000.0;
}

struct TOffset {
    double DX, DY;
};

// Word at the line's start drawn a letter per Td: each letter at every
// offset in turn (Each), or the whole word at each offset in turn.
std::string LettersByTd(const std::string& Word, std::vector<TOffset> At, bool Each, double Y) {
    std::string C = "BT /F1 12 Tf 1 0 0 1 72 " + Fixed(Y) + " Tm ";
    double PenX = 0, PenY = 0;  // where the last Td moved, from the line's start
    auto Letter = [&](size_t J, double X, TOffset O) {
        C += Fixed(X + O.DX - PenX) + " " + Fixed(O.DY - PenY) + " Td (" + Word[J] + ") Tj ";
        PenX = X + O.DX;
        PenY = O.DY;
    };
    if (Each) {
        double X = 0;
        for (size_t J = 0; J < Word.size(); ++J) {
            for (TOffset O : At) Letter(J, X, O);
            X += HelveticaWidth(Word[J]);
        }
    } else {
        for (TOffset O : At) {
            double X = 0;
            for (size_t J = 0; J < Word.size(); ++J) {
                Letter(J, X, O);
                X += HelveticaWidth(Word[J]);
            }
        }
    }
    return C + "ET\n";
}

std::string FakeBoldPdf() {
    std::string C;
    double Y = 740;
    auto Next = [&Y] { return Y -= 24; };
    // Each letter twice 0.2 apart, three times 0.1 apart, four times 0.3
    // across and up; a letter per Td, the word again 0.2 to the right.
    C += LettersByTd("alpha", {{0, 0}, {0.2, 0}}, true, Next());
    C += LettersByTd("bravo", {{0, 0}, {0.1, 0}, {0.2, 0}}, true, Next());
    C += LettersByTd("charlie", {{0, 0}, {0.3, 0}, {0, 0.3}, {0.3, 0.3}}, true, Next());
    C += LettersByTd("golf", {{0, 0}, {0.2, 0}}, false, Next());
    // One TJ, each letter drawn again 0.25 on by a kerning step back.
    {
        std::string A = "[";
        for (char L : std::string("delta")) {
            const double W = HelveticaWidth(L);
            A += std::string("(") + L + ") " + Fixed((W - 0.25) * 1000 / 12) + " (" + L + ") " +
                 Fixed(0.25 * 1000 / 12) + " ";
        }
        C += "BT /F1 12 Tf 72 " + Fixed(Next()) + " Td " + A + "] TJ ET\n";
    }
    // A line shown whole, then again 0.2 to the right.
    C += "BT /F1 12 Tf 72 " + Fixed(Next()) + " Td (echo foxtrot) Tj 0.2 0 Td (echo foxtrot) Tj ET\n";
    // Each letter placed by a Tm of its own, drawn again 0.15 across and up.
    {
        const double Line = Next();
        double X = 72;
        C += "BT /F1 12 Tf ";
        for (char L : std::string("hotel")) {
            for (double D : {0.0, 0.15})
                C += "1 0 0 1 " + Fixed(X + D) + " " + Fixed(Line + D) + " Tm (" + L + ") Tj ";
            X += HelveticaWidth(L);
        }
        C += "ET\n";
    }
    return vpltest::PdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R "
         ">> >> /Contents 4 0 R >>",
         Stream(C),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

// ---------------------------------------------------------------------------
// Reading the words back.

std::vector<std::string> Split(const std::string& Text) {
    std::istringstream In(Text);
    std::vector<std::string> Words;
    for (std::string W; In >> W;) Words.push_back(W);
    return Words;
}

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> L;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);) {
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        L.push_back(Line);
    }
    return L;
}

// The words of a page text of Option: the text of each record of options 3
// to 6 (widths lines aside); the records of option 2 read in order, a
// record going on the word of the one before unless it starts at or before
// that one's start (a copy) or on another line.
std::vector<std::string> WordsOf(int Option, const std::u16string& Wide) {
    const std::string Text = WideToUTF8(Wide);
    if (Option >= 3 && Option <= 6) {
        std::string All;
        for (const std::string& Line : Lines(Text)) {
            if (Line.empty() || Line[0] != '"') continue;
            size_t At = Line.find('"', 1);
            for (int Comma = 0; Comma < 11 && At != std::string::npos; ++Comma)
                At = Line.find(',', At + 1);
            if (At == std::string::npos || At + 2 > Line.size()) continue;
            All += Line.substr(At + 2, Line.size() - At - 3) + "\n";
        }
        return Split(All);
    }
    if (Option == 2) {
        std::string All;
        double LastX = 0, LastY = 0;
        bool First = true;
        for (const std::string& Line : Lines(Text)) {
            const size_t C1 = Line.find(','), C2 = Line.find(',', C1 + 1);
            const size_t T = Line.find("\",\"");
            if (C1 == std::string::npos || C2 == std::string::npos || T == std::string::npos)
                continue;
            const double X = std::stod(Line.substr(0, C1));
            const double Y = std::stod(Line.substr(C1 + 1, C2 - C1 - 1));
            if (!First && (X <= LastX || Y != LastY)) All += ' ';
            All += Line.substr(T + 3, Line.size() - T - 4);
            First = false;
            LastX = X;
            LastY = Y;
        }
        return Split(All);
    }
    return Split(Text);
}

// Empty when Words holds each word of Drawn (a word and how many times the
// page draws it) once or twice per drawing and nothing else; else what is
// wrong.
std::string Judge(const std::vector<std::string>& Words, const std::map<std::string, int>& Drawn) {
    std::map<std::string, int> Seen;
    std::string Wrong;
    for (const std::string& W : Words) {
        if (Drawn.count(W) == 0) Wrong += " \"" + W + "\"";
        ++Seen[W];
    }
    if (!Wrong.empty()) Wrong = " cut or repeated:" + Wrong;
    for (const auto& [W, N] : Drawn) {
        if (Seen[W] == 0) Wrong += " missing \"" + W + "\"";
        if (Seen[W] > 2 * N)
            Wrong += " \"" + W + "\" " + std::to_string(Seen[W]) + " times for " +
                     std::to_string(N);
    }
    return Wrong;
}

// Every road's text of page 1 of File, judged.
void ExpectWholeWordsOnEveryRoad(const fs::path& File, const std::map<std::string, int>& Drawn) {
    TVelmoPDF Lib;
    ASSERT_EQ(Lib.LoadFromFile(File.u16string(), u""), 1);
    ASSERT_EQ(Lib.SelectPage(1), 1);
    const int32_t H = Lib.DAOpenFile(File.u16string(), u"");
    ASSERT_NE(H, 0);
    const int32_t Ref = Lib.DAFindPage(H, 1);
    ASSERT_NE(Ref, 0);
    auto Expect = [&](const std::string& Road, const std::vector<std::string>& Words,
                      const std::string& Text) {
        const std::string Wrong = Judge(Words, Drawn);
        EXPECT_TRUE(Wrong.empty()) << Road << ":" << Wrong << "\n" << Text;
    };
    for (int Option = 0; Option <= 8; ++Option) {
        const std::string O = std::to_string(Option);
        const std::u16string Tree = Lib.GetPageText(Option);
        Expect("GetPageText(" + O + ")", WordsOf(Option, Tree), WideToUTF8(Tree));
        // The direct-access roads give option 1 as option 2.
        const int Format = Option == 1 ? 2 : Option;
        const std::u16string Direct = Lib.DAExtractPageText(H, Ref, Option);
        Expect("DAExtractPageText(" + O + ")", WordsOf(Format, Direct), WideToUTF8(Direct));
        const std::u16string Whole = Lib.ExtractFilePageText(File.u16string(), u"", 1, Option);
        Expect("ExtractFilePageText(" + O + ")", WordsOf(Format, Whole), WideToUTF8(Whole));
    }
    for (int Option : {3, 4}) {
        const std::string O = std::to_string(Option);
        std::string Blocks, DABlocks;
        const int32_t List = Lib.ExtractPageTextBlocks(Option);
        for (int32_t I = 1; I <= Lib.GetTextBlockCount(List); ++I)
            Blocks += WideToUTF8(Lib.GetTextBlockText(List, I)) + "\n";
        Expect("ExtractPageTextBlocks(" + O + ")", Split(Blocks), Blocks);
        const int32_t DAList = Lib.DAExtractPageTextBlocks(H, Ref, Option);
        for (int32_t I = 1; I <= Lib.DAGetTextBlockCount(DAList); ++I)
            DABlocks += WideToUTF8(Lib.DAGetTextBlockText(DAList, I)) + "\n";
        Expect("DAExtractPageTextBlocks(" + O + ")", Split(DABlocks), DABlocks);
    }
    Lib.DACloseFile(H);
}

TEST(OverdrawnText, ALetterPerTdDrawnAgainInAnotherFontAndColourGivesWholeWords) {
    vpltest::TempDir Dir;
    const fs::path File = Dir / "letter-per-td-twice.pdf";
    vpltest::WriteFile(File, LetterPerTdTwicePdf());
    ExpectWholeWordsOnEveryRoad(File, {{"guest", 5}});
}

TEST(OverdrawnText, BoldFakedByDrawingAgainAHairApartGivesWholeWords) {
    vpltest::TempDir Dir;
    const fs::path File = Dir / "fake-bold.pdf";
    vpltest::WriteFile(File, FakeBoldPdf());
    ExpectWholeWordsOnEveryRoad(File, {{"alpha", 1},
                                       {"bravo", 1},
                                       {"charlie", 1},
                                       {"golf", 1},
                                       {"delta", 1},
                                       {"echo", 1},
                                       {"foxtrot", 1},
                                       {"hotel", 1}});
}

TEST(OverdrawnText, TheFaultFileGivesWholeWords) {
    const fs::path Faults = vpltest::FaultsDir();
    const fs::path File = Faults.empty() ? fs::path() : Faults / "issue19634.pdf";
    if (File.empty() || !fs::exists(File))
        GTEST_SKIP() << "no faults folder with issue19634.pdf (FAULTS_DIR, ../shared/faults): "
                        "the real file is not read";
    ExpectWholeWordsOnEveryRoad(File, {{"guest", 5}});
}

}  // namespace
}  // namespace velmo
