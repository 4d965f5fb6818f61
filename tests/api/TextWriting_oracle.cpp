// A document written through the public text methods only: every drawing
// method with every alignment, text mode, underline and highlight style,
// box option and fit, in Helvetica, Times-Roman, a Liberation Sans subset
// and a CJK font. qpdf finds the file sound; pdftotext gives back each
// block's text from the block's own area of the page; and pdftotext's word
// boxes show the wrapped, boxed and multi-line blocks and the aligned runs
// with as many lines as the library counts, each line placed as its
// alignment says.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "tests/api/EmbeddedFontChecks.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace textwriting {
namespace {

enum TTextFont { tfHelvetica, tfTimes, tfSubset, tfCJK };

// What pdftotext should give back.
enum class TCompare {
    Exact,       // the text, white space collapsed
    NoSpaces,    // the text without any white space (characters set apart)
    RawNoSpaces  // the same, read in the content's order (characters along a
                 // circle, which no line grouping puts back together)
};

// What a block drew: its text, and for blocks laid out in a column, the
// column and the lines the library says it has.
struct TDrawn {
    std::u16string Text;
    TCompare Compare = TCompare::Exact;
    bool Layout = false;
    int32_t Align = 0;
    double Left = 0, Width = 0;
    int32_t Lines = 0;
};

// The area a block alone occupies (points, origin at the bottom left), and
// how it is drawn. Draw gets the library with the block's font selected at
// its size.
struct TBlock {
    const char* Name;
    TTextFont Font;
    double Size;
    double Left, Bottom, Right, Top;
    std::function<TDrawn(TVelmoPDFImpl&, const TBlock&)> Draw;
};

struct TPage {
    std::vector<TBlock> Blocks;
};

const std::u16string kParagraph =
    u"Quick brown foxes jump over the lazy dog while seven wizards quietly vex the "
    u"jumbled crowd of onlookers near the old stone bridge at dusk and then go home";
const std::u16string kShort =
    u"Boxes hold what fits in them and the rest of the words wait for another box";
const std::u16string kAccented =
    u"Accents survive the subset: \u00E9t\u00E9, \u00C5ngstr\u00F6m, \u0141\u00F3d\u017A "
    u"and na\u00EFve caf\u00E9 words wrap like the others do";
const std::u16string kJapanese =
    u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3092\u66F8\u304D\u307E\u3059\u3002"
    u"\u6587\u5B57\u306F\u5217\u306E\u5E45\u3067\u6298\u308A\u8FD4\u3055\u308C\u307E\u3059";

// Every character the subset needs.
std::u16string SubsetCharacters() {
    std::u16string S = kAccented;
    for (char16_t C = 0x20; C < 0x7F; ++C) S += C;
    return S;
}

std::vector<std::u16string> Split(const std::u16string& S, std::u16string_view Delimiter) {
    std::vector<std::u16string> Out;
    size_t From = 0;
    for (;;) {
        const size_t At = S.find(Delimiter, From);
        if (At == std::u16string::npos) {
            Out.push_back(S.substr(From));
            return Out;
        }
        Out.push_back(S.substr(From, At - From));
        From = At + Delimiter.size();
    }
}

// The lines the library wraps Text into at Width in the selected font.
std::vector<std::u16string> WrappedLines(TVelmoPDFImpl& Lib, double Width, const std::u16string& Text) {
    auto Lines = Split(Lib.GetWrappedText(Width, u"\n", Text), u"\n");
    if (!Lines.empty() && Lines.back().empty()) Lines.pop_back();
    return Lines;
}

std::u16string Joined(const std::vector<std::u16string>& Lines, size_t Count) {
    std::u16string S;
    for (size_t I = 0; I < Count && I < Lines.size(); ++I) S += Lines[I] + u"\n";
    return S;
}

bool IsSpaceByte(char C) { return C == ' ' || C == '\n' || C == '\r' || C == '\t' || C == '\f'; }

// Runs of white space become one space; none at either end.
std::string Collapsed(const std::string& S) {
    std::string Out;
    bool Space = false;
    for (char C : S) {
        if (IsSpaceByte(C)) {
            Space = !Out.empty();
            continue;
        }
        if (Space) Out += ' ';
        Space = false;
        Out += C;
    }
    return Out;
}

std::string WithoutSpaces(const std::string& S) {
    std::string Out;
    for (char C : S)
        if (!IsSpaceByte(C)) Out += C;
    return Out;
}

// A word of pdftotext -bbox (y from the top of the page).
struct TWordBox {
    double X0, Y0, X1, Y1;
};

std::vector<TWordBox> PageWords(const std::filesystem::path& File, int32_t Page) {
    const auto R = vpltest::RunCommand({"pdftotext", "-bbox", "-f", std::to_string(Page), "-l",
                                        std::to_string(Page), File.string(), "-"});
    EXPECT_EQ(R.exitCode, 0) << R.err;
    static const std::regex Word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">)re");
    std::vector<TWordBox> Words;
    for (auto It = std::sregex_iterator(R.out.begin(), R.out.end(), Word);
         It != std::sregex_iterator(); ++It)
        Words.push_back(
            {std::stod((*It)[1]), std::stod((*It)[2]), std::stod((*It)[3]), std::stod((*It)[4])});
    return Words;
}

// The lines of the words inside a block's area, top to bottom: the
// horizontal extent of each.
struct TLineExtent {
    double Y, X0, X1;
};

std::vector<TLineExtent> BlockLines(const std::vector<TWordBox>& Words, const TBlock& B,
                                    double PageHeight) {
    std::vector<TWordBox> In;
    for (const TWordBox& W : Words) {
        const double MX = (W.X0 + W.X1) / 2, MY = PageHeight - (W.Y0 + W.Y1) / 2;
        if (MX > B.Left && MX < B.Right && MY > B.Bottom && MY < B.Top) In.push_back(W);
    }
    std::sort(In.begin(), In.end(),
              [](const TWordBox& A, const TWordBox& C) { return A.Y0 < C.Y0; });
    std::vector<TLineExtent> Lines;
    for (const TWordBox& W : In) {
        if (Lines.empty() || W.Y0 - Lines.back().Y > 2)
            Lines.push_back({W.Y0, W.X0, W.X1});
        else
            Lines.back() = {Lines.back().Y, std::min(Lines.back().X0, W.X0),
                            std::max(Lines.back().X1, W.X1)};
    }
    return Lines;
}

constexpr double kEdge = 0.05;

void CheckLayout(const TDrawn& D, const std::vector<TLineExtent>& Lines) {
    ASSERT_EQ(int32_t(Lines.size()), D.Lines) << "lines pdftotext finds";
    const double Right = D.Left + D.Width, Middle = D.Left + D.Width / 2;
    for (size_t I = 0; I < Lines.size(); ++I) {
        SCOPED_TRACE("line " + std::to_string(I + 1));
        const TLineExtent& L = Lines[I];
        const bool Last = I + 1 == Lines.size();
        switch (D.Align) {
            case 0:
                EXPECT_NEAR(L.X0, D.Left, kEdge);
                break;
            case 1:
                EXPECT_NEAR((L.X0 + L.X1) / 2, Middle, kEdge);
                break;
            case 2:
                EXPECT_NEAR(L.X1, Right, kEdge);
                break;
            case 3:
                EXPECT_NEAR(L.X0, D.Left, kEdge);
                if (!Last) {
                    EXPECT_NEAR(L.X1, Right, kEdge);
                } else {
                    EXPECT_LT(L.X1, Right - 1);
                }
                break;
            default:  // forced and last-line justification stretch every line
                EXPECT_NEAR(L.X0, D.Left, kEdge);
                EXPECT_NEAR(L.X1, Right, kEdge);
                break;
        }
    }
}

// ---------------------------------------------------------------------------
// The blocks

// Whether a block's lines are checked against its column: every block in
// every font (justified lines of fonts with two-byte codes are stretched by
// adjustments after their spaces).
bool LayoutChecked(TTextFont, int32_t) { return true; }

// A paragraph wrapped to a column with the given alignment.
TBlock Wrapped(const char* Name, TTextFont Font, double Size, double Top, double Bottom,
               int32_t Align, const std::u16string& Text, double Left = 60, double Width = 300) {
    return {Name,
            Font,
            Size,
            Left - 10,
            Bottom,
            Left + Width + 10,
            Top,
            [=](TVelmoPDFImpl& Lib, const TBlock& B) {
                Lib.SetTextAlign(Align);
                TDrawn D;
                const auto Lines = WrappedLines(Lib, Width, Text);
                D.Text = Joined(Lines, Lines.size());
                D.Layout = LayoutChecked(Font, Align);
                D.Align = Align;
                D.Left = Left;
                D.Width = Width;
                D.Lines = Lib.GetWrappedTextLineCount(Width, Text);
                EXPECT_EQ(size_t(D.Lines), Lines.size());
                // The stretched last line must have a space to stretch.
                if (Align >= 4) {
                    EXPECT_NE(Lines.back().find(u' '), std::u16string::npos) << B.Name;
                }
                EXPECT_EQ(Lib.DrawWrappedText(Left, B.Top - 10, Width, Text), 1);
                Lib.SetTextAlign(0);
                return D;
            }};
}

// A box with the given options and alignment; all lines of a many-line
// box fit.
TBlock Boxed(const char* Name, TTextFont Font, double Size, double Top, double Bottom,
             int32_t Options, int32_t Align, const std::u16string& Text, double Height = 70,
             int32_t Kept = -1) {
    const double Left = 80, Width = 260;
    return {Name,
            Font,
            Size,
            Left - 10,
            Bottom,
            Left + Width + 10,
            Top,
            [=](TVelmoPDFImpl& Lib, const TBlock& B) {
                Lib.SetTextAlign(Align);
                TDrawn D;
                const auto Lines = WrappedLines(Lib, Width, Text);
                const int32_t Count = Lib.GetWrappedTextLineCount(Width, Text);
                const int32_t Want = Options >= 3 ? 1 : Kept >= 0 ? Kept : Count;
                const int32_t Got = Lib.DrawTextBox(Left, B.Top - 5, Width, Height, Text, Options);
                EXPECT_EQ(Got, Want) << B.Name;
                D.Text = Joined(Lines, size_t(Got));
                D.Layout = LayoutChecked(Font, Align);
                D.Align = Align;
                D.Left = Left;
                D.Width = Width;
                D.Lines = Want;
                Lib.SetTextAlign(0);
                return D;
            }};
}

// Single runs set one under another, each with its own settings.
TBlock Runs(const char* Name, TTextFont Font, double Size, double Top, double Bottom,
            std::vector<std::pair<std::u16string, std::function<void(TVelmoPDFImpl&)>>> Lines) {
    return {Name, Font, Size, 40, Bottom, 580, Top, [=](TVelmoPDFImpl& Lib, const TBlock& B) {
                TDrawn D;
                double Y = B.Top - 15;
                for (const auto& [Text, Set] : Lines) {
                    if (Set) Set(Lib);
                    EXPECT_EQ(Lib.DrawText(60, Y, Text), 1);
                    D.Text += Text + u"\n";
                    Lib.ClearTextFormatting();
                    Lib.SetTextSize(B.Size);
                    Y -= 2 * B.Size;
                }
                return D;
            }};
}

TBlock Custom(const char* Name, TTextFont Font, double Size, double Left, double Bottom,
              double Right, double Top, std::function<TDrawn(TVelmoPDFImpl&, const TBlock&)> Draw) {
    return {Name, Font, Size, Left, Bottom, Right, Top, std::move(Draw)};
}

std::vector<TPage> BuildPages() {
    std::vector<TPage> P(6);
    // Wrapped paragraphs in every alignment.
    for (int32_t A = 0; A < 6; ++A) {
        static const char* const Names[] = {"wrapped left",   "wrapped centred",
                                            "wrapped right",  "wrapped justified",
                                            "wrapped forced", "wrapped last justified"};
        const double Top = 772 - 125 * A;
        P[0].Blocks.push_back(Wrapped(Names[A], A % 2 ? tfTimes : tfHelvetica, 11, Top, Top - 110,
                                      A, kParagraph, 60 + 20 * A, 300 - 10 * A));
    }
    // Boxes with each option, and one that holds fewer lines than the text.
    {
        const int32_t Align[6] = {3, 1, 2, 0, 4, 5};
        for (int32_t O = 0; O < 6; ++O) {
            static const char* const Names[] = {"box 0", "box 1", "box 2",
                                                "box 3", "box 4", "box 5"};
            const double Top = 775 - 95 * O;
            P[1].Blocks.push_back(Boxed(Names[O], O % 2 ? tfHelvetica : tfTimes, 12, Top, Top - 85,
                                        O, Align[O], kShort));
        }
        P[1].Blocks.push_back(
            Boxed("box holding two lines", tfTimes, 12, 205, 125, 1, 0, kParagraph, 30, 2));
    }
    // Runs: alignments, modes, decorations, spacing, appended text,
    // multi-line and spaced text.
    {
        std::vector<std::pair<std::u16string, std::function<void(TVelmoPDFImpl&)>>> Modes;
        static const char16_t* const ModeText[8] = {u"Mode zero fills",
                                                    u"Mode one strokes",
                                                    u"Mode two does both",
                                                    u"Mode three is invisible",
                                                    u"Mode four fills and clips",
                                                    u"Mode five strokes and clips",
                                                    u"Mode six does both and clips",
                                                    u"Mode seven only clips"};
        for (int32_t M = 0; M < 8; ++M)
            Modes.push_back({ModeText[M], [M](TVelmoPDFImpl& L) { L.SetTextMode(M); }});
        P[2].Blocks.push_back(Runs("text modes", tfHelvetica, 10, 780, 610, Modes));
        std::vector<std::pair<std::u16string, std::function<void(TVelmoPDFImpl&)>>> Styles = {
            {u"Underlined once", [](TVelmoPDFImpl& L) { L.SetTextUnderline(1); }},
            {u"Underlined twice", [](TVelmoPDFImpl& L) { L.SetTextUnderline(2); }},
            {u"Struck out text", [](TVelmoPDFImpl& L) { L.SetTextUnderline(3); }},
            {u"Overlined text", [](TVelmoPDFImpl& L) { L.SetTextUnderline(4); }},
            {u"Dashed underline in red",
             [](TVelmoPDFImpl& L) {
                 L.SetTextUnderline(1);
                 L.SetTextUnderlineColor(1, 0, 0);
                 L.SetTextUnderlineDash(2, 1);
                 L.SetTextUnderlineWidth(1.5);
                 L.SetTextUnderlineDistance(1);
             }},
            {u"Square highlight",
             [](TVelmoPDFImpl& L) {
                 L.SetTextHighlight(1);
                 L.SetTextHighlightColor(1, 1, 0);
             }},
            {u"Rounded highlight",
             [](TVelmoPDFImpl& L) {
                 L.SetTextHighlight(2);
                 L.SetTextHighlightColor(0.6, 1, 0.6);
             }},
            {u"Coloured and scaled",
             [](TVelmoPDFImpl& L) {
                 L.SetTextColor(0.1, 0.3, 0.8);
                 L.SetTextScaling(80);
             }},
            {u"Words set wider apart", [](TVelmoPDFImpl& L) { L.SetTextWordSpacing(3); }},
            {u"Characters a little apart", [](TVelmoPDFImpl& L) { L.SetTextCharSpacing(0.4); }},
            {u"Raised text", [](TVelmoPDFImpl& L) { L.SetTextRise(3); }},
        };
        P[2].Blocks.push_back(Runs("styles", tfTimes, 11, 595, 340, Styles));
        P[2].Blocks.push_back(Custom("run and appended text", tfHelvetica, 12, 40, 295, 580, 325,
                                     [](TVelmoPDFImpl& Lib, const TBlock& B) {
                                         Lib.SetTextAlign(0);
                                         Lib.DrawText(60, B.Top - 20, u"Started here");
                                         Lib.AppendText(u" and appended");
                                         Lib.AppendSpace(1);
                                         Lib.AppendText(u"after a space");
                                         TDrawn D;
                                         D.Text = u"Started here and appended after a space";
                                         D.Layout = true;
                                         D.Left = 60;
                                         D.Lines = 1;
                                         return D;
                                     }));
        P[2].Blocks.push_back(Custom("centred run", tfTimes, 12, 40, 262, 580, 292,
                                     [](TVelmoPDFImpl& Lib, const TBlock& B) {
                                         Lib.SetTextAlign(1);
                                         Lib.DrawText(306, B.Top - 20, u"Centred on the page");
                                         Lib.SetTextAlign(0);
                                         TDrawn D;
                                         D.Text = u"Centred on the page";
                                         D.Layout = true;
                                         D.Align = 1;
                                         D.Left = 206;
                                         D.Width = 200;
                                         D.Lines = 1;
                                         return D;
                                     }));
        P[2].Blocks.push_back(Custom("right-aligned run", tfHelvetica, 12, 40, 230, 580, 260,
                                     [](TVelmoPDFImpl& Lib, const TBlock& B) {
                                         Lib.SetTextAlign(2);
                                         Lib.DrawText(550, B.Top - 20, u"Ending at the right");
                                         Lib.SetTextAlign(0);
                                         TDrawn D;
                                         D.Text = u"Ending at the right";
                                         D.Layout = true;
                                         D.Align = 2;
                                         D.Left = 350;
                                         D.Width = 200;
                                         D.Lines = 1;
                                         return D;
                                     }));
        P[2].Blocks.push_back(Custom("multi-line left", tfHelvetica, 12, 40, 150, 300, 220,
                                     [](TVelmoPDFImpl& Lib, const TBlock& B) {
                                         Lib.SetTextAlign(0);
                                         EXPECT_EQ(
                                             Lib.DrawMultiLineText(60, B.Top - 15, u"|",
                                                                   u"First line|second line|third"),
                                             1);
                                         TDrawn D;
                                         D.Text = u"First line\nsecond line\nthird";
                                         D.Layout = true;
                                         D.Left = 60;
                                         D.Width = 200;
                                         D.Lines = 3;
                                         return D;
                                     }));
        P[2].Blocks.push_back(Custom(
            "multi-line right", tfTimes, 12, 320, 150, 580, 220,
            [](TVelmoPDFImpl& Lib, const TBlock& B) {
                Lib.SetTextAlign(2);
                EXPECT_EQ(Lib.DrawMultiLineText(560, B.Top - 15, u"\r\n",
                                                u"Right aligned\r\nlines end\r\nat one edge"),
                          1);
                Lib.SetTextAlign(0);
                TDrawn D;
                D.Text = u"Right aligned\nlines end\nat one edge";
                D.Layout = true;
                D.Align = 2;
                D.Left = 360;
                D.Width = 200;
                D.Lines = 3;
                return D;
            }));
        P[2].Blocks.push_back(Custom(
            "multi-line centred", tfHelvetica, 12, 40, 60, 580, 140,
            [](TVelmoPDFImpl& Lib, const TBlock& B) {
                Lib.SetTextAlign(1);
                EXPECT_EQ(Lib.DrawMultiLineText(306, B.Top - 15, u"\r\n",
                                                u"Centred\r\nmulti-line text\r\nabout one point"),
                          1);
                Lib.SetTextAlign(0);
                TDrawn D;
                D.Text = u"Centred\nmulti-line text\nabout one point";
                D.Layout = true;
                D.Align = 1;
                D.Left = 206;
                D.Width = 200;
                D.Lines = 3;
                return D;
            }));
        P[2].Blocks.push_back(Custom(
            "spaced text", tfTimes, 12, 40, 10, 580, 50, [](TVelmoPDFImpl& Lib, const TBlock& B) {
                EXPECT_EQ(Lib.DrawSpacedText(60, B.Top - 25, 15, u"Spaced"), 1);
                TDrawn D;
                D.Text = u"Spaced";
                D.Compare = TCompare::NoSpaces;
                return D;
            }));
    }
    // Turned text, matrix and turned boxes, fits and arcs.
    {
        auto& B = P[3].Blocks;
        B.push_back(Custom("turned run", tfHelvetica, 12, 20, 560, 60, 780,
                           [](TVelmoPDFImpl& Lib, const TBlock&) {
                               EXPECT_EQ(Lib.DrawRotatedText(45, 580, 90, u"Turned upright"), 1);
                               TDrawn D;
                               D.Text = u"Turned upright";
                               return D;
                           }));
        B.push_back(Custom(
            "turned lines", tfTimes, 12, 70, 560, 140, 780, [](TVelmoPDFImpl& Lib, const TBlock&) {
                EXPECT_EQ(
                    Lib.DrawRotatedMultiLineText(110, 580, 90, u"|", u"Turned first|turned second"),
                    1);
                TDrawn D;
                D.Text = u"Turned first\nturned second";
                return D;
            }));
        B.push_back(Custom(
            "turned box", tfHelvetica, 10, 150, 560, 260, 780, [](TVelmoPDFImpl& Lib, const TBlock&) {
                // Turned about its top left corner by 90 degrees:
                // the box runs up from (250, 570).
                const int32_t Kept = Lib.DrawRotatedTextBox(
                    250, 570, 200, 90, 90, u"A box turned upright holds these words", 1);
                TDrawn D;
                D.Text = Joined(WrappedLines(Lib, 200, u"A box turned upright holds these words"),
                                size_t(Kept));
                EXPECT_GE(Kept, 1);
                return D;
            }));
        B.push_back(Custom(
            "framed box", tfTimes, 12, 290, 680, 580, 780, [](TVelmoPDFImpl& Lib, const TBlock&) {
                Lib.SetTextAlign(2);
                const int32_t Kept =
                    Lib.DrawRotatedTextBoxEx(320, 770, 240, 80, 0, kShort, 1, 2, 6, 2);
                Lib.SetTextAlign(0);
                TDrawn D;
                D.Text = Joined(WrappedLines(Lib, 240, kShort), size_t(Kept));
                D.Layout = true;
                D.Align = 2;
                D.Left = 320;
                D.Width = 240;
                D.Lines = Lib.GetWrappedTextLineCount(240, kShort);
                EXPECT_EQ(Kept, D.Lines);
                return D;
            }));
        B.push_back(Custom(
            "matrix box", tfHelvetica, 11, 290, 570, 580, 670, [](TVelmoPDFImpl& Lib, const TBlock&) {
                // The matrix maps the box onto 300, 580 .. 550, 660.
                // The box's inverse size goes into the content at the
                // painter's four decimals: 1 / 250 and 1 / 80 are
                // exact there, so the box keeps its size on the page.
                Lib.SetTextAlign(3);
                const int32_t Kept =
                    Lib.DrawTextBoxMatrix(250, 80, kShort, 1, 250, 0, 0, 80, 300, 580);
                Lib.SetTextAlign(0);
                TDrawn D;
                D.Text = Joined(WrappedLines(Lib, 250, kShort), size_t(Kept));
                D.Layout = true;
                D.Align = 3;
                D.Left = 300;
                D.Width = 250;
                D.Lines = Lib.GetWrappedTextLineCount(250, kShort);
                EXPECT_EQ(Kept, D.Lines);
                return D;
            }));
        const struct {
            const char* Name;
            int32_t Options;
            double Top;
        } Fits[] = {{"fit", 0, 545},
                    {"fit without cuts", 100, 470},
                    {"fit growing", 1000, 395},
                    {"fit at the bottom", 2, 320}};
        for (const auto& F : Fits)
            B.push_back(
                Custom(F.Name, tfHelvetica, 12, 40, F.Top - 70, 400, F.Top,
                       [F](TVelmoPDFImpl& Lib, const TBlock& Bl) {
                           EXPECT_EQ(Lib.FitTextBox(60, Bl.Top - 5, 320, 60, kShort, F.Options), 1);
                           TDrawn D;
                           D.Text = kShort;
                           return D;
                       }));
        B.push_back(Custom(
            "turned fit", tfTimes, 12, 440, 250, 580, 545, [](TVelmoPDFImpl& Lib, const TBlock&) {
                EXPECT_EQ(
                    Lib.FitRotatedTextBox(470, 260, 270, 80, 90, u"Fitted and turned upright", 100),
                    1);
                TDrawn D;
                D.Text = u"Fitted and turned upright";
                return D;
            }));
        B.push_back(
            Custom("arc", tfHelvetica, 12, 40, 20, 290, 235, [](TVelmoPDFImpl& Lib, const TBlock&) {
                Lib.SetTextAlign(1);
                EXPECT_EQ(Lib.DrawTextArc(165, 110, 90, 0, u"Letters along a circle", 0), 1);
                Lib.SetTextAlign(0);
                TDrawn D;
                D.Text = u"Letters along a circle";
                D.Compare = TCompare::RawNoSpaces;
                return D;
            }));
        B.push_back(
            Custom("arc inside", tfTimes, 12, 320, 20, 580, 235, [](TVelmoPDFImpl& Lib, const TBlock&) {
                EXPECT_EQ(Lib.DrawTextArc(450, 130, 90, 200, u"Read from inside", 1), 1);
                TDrawn D;
                D.Text = u"Read from inside";
                D.Compare = TCompare::RawNoSpaces;
                return D;
            }));
    }
    // The Liberation Sans subset through the same methods.
    {
        auto& B = P[4].Blocks;
        for (int32_t A = 0; A < 4; ++A) {
            static const char* const Names[] = {"subset left", "subset centred", "subset right",
                                                "subset justified"};
            const double Top = 780 - 100 * A;
            B.push_back(Wrapped(Names[A], tfSubset, 11, Top, Top - 90, A, kAccented, 60, 300));
        }
        B.push_back(Boxed("subset box", tfSubset, 12, 375, 295, 0, 1, kAccented));
        B.push_back(Custom(
            "subset runs", tfSubset, 12, 40, 190, 580, 285, [](TVelmoPDFImpl& Lib, const TBlock& Bl) {
                Lib.SetTextUnderline(1);
                Lib.DrawText(60, Bl.Top - 20, u"\u00C5ngstr\u00F6m underlined");
                Lib.SetTextUnderline(0);
                Lib.AppendText(u" then appended");
                Lib.SetTextMode(2);
                Lib.SetTextHighlight(1);
                Lib.DrawText(60, Bl.Top - 50, u"\u0141\u00F3d\u017A outlined");
                Lib.ClearTextFormatting();
                Lib.SetTextSize(Bl.Size);
                Lib.DrawMultiLineText(60, Bl.Top - 70, u"|", u"caf\u00E9 one|na\u00EFve two");
                TDrawn D;
                D.Text =
                    u"\u00C5ngstr\u00F6m underlined then appended\n"
                    u"\u0141\u00F3d\u017A outlined\ncaf\u00E9 one\nna\u00EFve two";
                return D;
            }));
        B.push_back(Custom("subset turned", tfSubset, 12, 20, 10, 80, 180,
                           [](TVelmoPDFImpl& Lib, const TBlock&) {
                               Lib.DrawRotatedText(50, 20, 90, u"\u00E9t\u00E9 upright");
                               TDrawn D;
                               D.Text = u"\u00E9t\u00E9 upright";
                               return D;
                           }));
        B.push_back(Custom("subset arc", tfSubset, 12, 120, 10, 400, 180,
                           [](TVelmoPDFImpl& Lib, const TBlock&) {
                               Lib.DrawTextArc(250, 60, 80, 300, u"\u00C5ngstr\u00F6m arc", 0);
                               TDrawn D;
                               D.Text = u"\u00C5ngstr\u00F6m arc";
                               D.Compare = TCompare::RawNoSpaces;
                               return D;
                           }));
        B.push_back(Custom("subset spaced", tfSubset, 12, 420, 10, 600, 180,
                           [](TVelmoPDFImpl& Lib, const TBlock&) {
                               Lib.DrawSpacedText(440, 90, 16, u"\u0141\u00F3d\u017A");
                               TDrawn D;
                               D.Text = u"\u0141\u00F3d\u017A";
                               D.Compare = TCompare::NoSpaces;
                               return D;
                           }));
    }
    // The CJK font.
    {
        auto& B = P[5].Blocks;
        B.push_back(
            Custom("cjk run", tfCJK, 14, 40, 720, 580, 780, [](TVelmoPDFImpl& Lib, const TBlock& Bl) {
                Lib.DrawText(60, Bl.Top - 30, kJapanese.substr(0, 7));
                Lib.AppendText(kJapanese.substr(7, 7));
                TDrawn D;
                D.Text = kJapanese.substr(0, 14);
                return D;
            }));
        B.push_back(Wrapped("cjk wrapped", tfCJK, 14, 700, 600, 0, kJapanese, 60, 150));
        B.push_back(Boxed("cjk box", tfCJK, 14, 580, 500, 0, 2, kJapanese));
        B.push_back(
            Custom("cjk lines", tfCJK, 14, 40, 380, 580, 480, [](TVelmoPDFImpl& Lib, const TBlock& Bl) {
                Lib.DrawMultiLineText(60, Bl.Top - 25, u"|",
                                      kJapanese.substr(0, 5) + u"|" + kJapanese.substr(5, 5));
                TDrawn D;
                D.Text = kJapanese.substr(0, 5) + u"\n" + kJapanese.substr(5, 5);
                return D;
            }));
        B.push_back(
            Custom("cjk turned", tfCJK, 14, 40, 60, 120, 360, [](TVelmoPDFImpl& Lib, const TBlock&) {
                Lib.DrawRotatedText(80, 80, 90, kJapanese.substr(0, 9));
                TDrawn D;
                D.Text = kJapanese.substr(0, 9);
                return D;
            }));
    }
    return P;
}

TEST(oracle, text_writing) {
    for (const char* Tool : {"qpdf", "pdftotext"}) VPL_REQUIRE_TOOL(Tool);
    const auto Start = std::chrono::steady_clock::now();
    vpltest::TempDir Dir;
    const auto File = Dir / "text_writing.pdf";

    TVelmoPDFImpl Lib;
    const double PageW = Lib.PageWidth(), PageH = Lib.PageHeight();
    ASSERT_EQ(PageW, 612);
    ASSERT_EQ(PageH, 792);
    int32_t FontIDs[4];
    FontIDs[tfHelvetica] = Lib.AddStandardFont(4);
    FontIDs[tfTimes] = Lib.AddStandardFont(8);
    FontIDs[tfSubset] = Lib.AddTrueTypeSubsettedFont(u"Arial", SubsetCharacters(), 0);
    FontIDs[tfCJK] = Lib.AddCJKFont(1);
    for (int32_t ID : FontIDs) ASSERT_NE(ID, 0);

    const std::vector<TPage> Pages = BuildPages();
    std::vector<std::vector<TDrawn>> Drawn(Pages.size());
    for (size_t N = 0; N < Pages.size(); ++N) {
        if (N > 0) {
            ASSERT_EQ(Lib.NewPage(), int32_t(N + 1));
        }
        for (const TBlock& B : Pages[N].Blocks) {
            SCOPED_TRACE(B.Name);
            // Every block lies inside the page.
            ASSERT_TRUE(B.Left >= 0 && B.Right <= PageW && B.Bottom >= 0 && B.Top <= PageH);
            ASSERT_EQ(Lib.SelectFont(FontIDs[B.Font]), 1);
            ASSERT_EQ(Lib.SetTextSize(B.Size), 1);
            Drawn[N].push_back(B.Draw(Lib, B));
            Lib.ClearTextFormatting();
        }
    }
    ASSERT_EQ(Lib.SaveToFile(File.u16string()), 1);

    const auto Check = vpltest::RunCommand({"qpdf", "--check", File.string()});
    EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;
    EXPECT_EQ(Check.err, "");
    EXPECT_NE(Check.out.find("No syntax or stream encoding errors found"), std::string::npos)
        << Check.out;

    for (size_t N = 0; N < Pages.size(); ++N) {
        const int32_t Page = int32_t(N + 1);
        const auto Words = PageWords(File, Page);
        for (size_t K = 0; K < Pages[N].Blocks.size(); ++K) {
            const TBlock& B = Pages[N].Blocks[K];
            const TDrawn& D = Drawn[N][K];
            SCOPED_TRACE("page " + std::to_string(Page) + ": " + B.Name);
            // The block's own area, in pdftotext's coordinates (y down).
            std::vector<std::string> Args = {"pdftotext",
                                             "-enc",
                                             "UTF-8",
                                             "-f",
                                             std::to_string(Page),
                                             "-l",
                                             std::to_string(Page),
                                             "-x",
                                             std::to_string(int(B.Left)),
                                             "-y",
                                             std::to_string(int(PageH - B.Top)),
                                             "-W",
                                             std::to_string(int(B.Right - B.Left)),
                                             "-H",
                                             std::to_string(int(B.Top - B.Bottom)),
                                             File.string(),
                                             "-"};
            if (D.Compare == TCompare::RawNoSpaces) Args.insert(Args.begin() + 1, "-raw");
            const auto R = vpltest::RunCommand(Args);
            ASSERT_EQ(R.exitCode, 0) << R.err;
            const std::string Want = fontcheck::Utf8Of(D.Text);
            switch (D.Compare) {
                case TCompare::Exact:
                    EXPECT_EQ(Collapsed(R.out), Collapsed(Want)) << R.out;
                    break;
                case TCompare::NoSpaces:
                case TCompare::RawNoSpaces:
                    EXPECT_EQ(WithoutSpaces(R.out), WithoutSpaces(Want)) << R.out;
                    break;
            }
            if (D.Layout) {
                SCOPED_TRACE("layout");
                CheckLayout(D, BlockLines(Words, B, PageH));
            }
        }
    }
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    EXPECT_LT(Seconds, 60);
}

}  // namespace
}  // namespace textwriting
}  // namespace velmo
