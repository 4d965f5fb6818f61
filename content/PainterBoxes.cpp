// Text placed in boxes (wrapped, fitted to the box, one character per comb
// cell, placed by a matrix or turned about a corner) and text that leaves
// the page's x axis: turned runs and blocks, characters along a circle and
// characters at given advances.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "content/Painter.h"
#include "core/StringHelpers.h"
#include "content/ScopeGuards.h"

namespace velmo {

namespace {

constexpr double kTurnDegToRad = 0.017453292519943295769;
// The pair that joins the kept lines of a box before they are drawn.
constexpr std::u16string_view kBoxJoin = u"\r\n";

bool BoxFinite(std::initializer_list<double> Values) {
    return std::all_of(Values.begin(), Values.end(), [](double V) { return std::isfinite(V); });
}

// "c s -s c  X Y cm": a turn by Angle degrees, then a move to (X, Y).
std::string TurnLine(const TPDFPainter& P, double Angle, double X, double Y) {
    const double C = std::cos(Angle * kTurnDegToRad), S = std::sin(Angle * kTurnDegToRad);
    return P.NumberText(C) + P.NumberText(S) + P.NumberText(-S) + P.NumberText(C) + " " +
           P.NumberText(X) + P.NumberText(Y) + "cm";
}

std::string ShiftLine(const TPDFPainter& P, double X, double Y) {
    return "1 0 0 1 " + P.NumberText(X) + P.NumberText(Y) + "cm";
}

// The height of N lines of the selected font, as the wrapped-text height
// gives it.
double LinesHeight(const TPDFPainter& P, size_t N) {
    return N == 0 ? 0 : double(N) * P.TextHeight() + double(N - 1) * P.FTextSpacing;
}

// The layers of a box's options: single line and placement.
struct TBoxOptions {
    bool Single;
    int32_t Placement;
};

TBoxOptions DecodeBoxOptions(int32_t Options) {
    return Options > 2 ? TBoxOptions{true, Options - 3} : TBoxOptions{false, Options};
}

// The layers of FitWideTextBox's options.
struct TFitOptions {
    bool Grow, NoCut, Single;
    int32_t Placement;
};

TFitOptions DecodeFitOptions(int32_t Options) {
    TFitOptions F{};
    F.Grow = Options >= 1000;
    int32_t Rest = Options % 1000;
    F.NoCut = Rest >= 100;
    Rest %= 100;
    F.Single = Rest > 2;
    F.Placement = Rest;
    return F;
}

// A line but the last was cut inside a word.
bool BoxWordCut(const TPDFTextBlockFlags& Flags) {
    for (size_t I = 0; I + 1 < Flags.size(); ++I)
        if (Flags[I].WordBreak) return true;
    return false;
}

// Splits Text at Delimiter, looking only at positions on a code boundary
// (every Step bytes).
std::vector<std::string> BoxSplitCodes(std::string_view Text, std::string_view Delimiter,
                                       size_t Step) {
    std::vector<std::string> Pieces;
    size_t From = 0;
    for (size_t I = 0; I + Delimiter.size() <= Text.size(); I += Step)
        if (!Delimiter.empty() && Text.compare(I, Delimiter.size(), Delimiter) == 0) {
            Pieces.emplace_back(Text.substr(From, I - From));
            From = I + Delimiter.size();
            I = From - Step;
        }
    Pieces.emplace_back(Text.substr(From));
    return Pieces;
}

// Where each character of an arc goes: its start point and its turn.
struct TArcPlace {
    double X, Y, Angle;
};

// The start points and turns of characters of widths Widths (Total
// together) set along a circle; False when the circle has no length or a
// number would not be finite.
bool ArcPlaces(double XPos, double YPos, double Radius, double Angle, double Total,
               const std::vector<double>& Widths, int32_t Options, TPDFAlignment Align,
               std::vector<TArcPlace>& Places) {
    Places.clear();
    const double Circumference = Radius * 6.283185307179586477;
    if (Circumference == 0 || !BoxFinite({XPos, YPos, Radius, Angle, Total, Circumference}))
        return false;
    const double Dir = Options == 1 ? -1 : 1;
    const double Sweep = Total * 360 / Circumference * Dir;
    double A = Align == paCenter ? Angle - Sweep / 2 : Align == paRight ? Angle - Sweep : Angle;
    for (double E : Widths) {
        const double F = E * 360 / Circumference * Dir;
        // The polar angle of the character's middle, in degrees.
        const double G = 90 - A - F / 2;
        const double MX = XPos + Radius * std::cos(G * kTurnDegToRad);
        const double MY = YPos + Radius * std::sin(G * kTurnDegToRad);
        const double M = (Options == 1 ? G + 270 : G + 90) * kTurnDegToRad;
        TArcPlace P{MX + E / 2 * std::cos(M), MY + E / 2 * std::sin(M),
                    -A - F / 2 + (Options == 1 ? 180 : 0)};
        if (!BoxFinite({Sweep, A, F, P.X, P.Y, P.Angle})) return false;
        Places.push_back(P);
        A += F;
    }
    return true;
}

bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

}  // namespace

// ---------------------------------------------------------------------------
// Boxes

size_t TPDFPainter::BoxKeptLines(size_t Count, double WrappedHeight, double Height,
                                 bool Single) const {
    if (!Single && !(WrappedHeight > Height)) return Count;
    if (Single) return std::min<size_t>(Count, 1);
    // The whole lines of height TextHeight the box holds.
    const double LH = TextHeight(), Pitch = LH + FTextSpacing;
    double Fit = 0;
    if (Pitch > 0) {
        const double K = std::trunc(Height / Pitch);
        Fit = LH + K * Pitch <= Height ? K + 1 : K;
    }
    const double Remove = double(Count) - Fit;
    const size_t R = Remove > 0 ? (Remove >= double(Count) ? Count : size_t(Remove)) : 1;
    return Count - std::min(R, Count);
}

double TPDFPainter::BoxBaseline(double Top, double Height, double BlockHeight,
                                int32_t Placement) const {
    switch (Placement) {
        case 1:
            return Top - TextBound(2);
        case 2:
            return Top - Height + BlockHeight - TextBound(2);
        default:
            return Top - (Height - BlockHeight) / 2 - TextBound(2);
    }
}

double TPDFPainter::BoxAnchor(double Left, double Width) const {
    return FTextAlign == paCenter ? Left + Width / 2 : FTextAlign == paRight ? Left + Width : Left;
}

int32_t TPDFPainter::DrawWideTextBox(double Left, double Top, double Width, double Height,
                                     std::u16string_view Text, int32_t Options,
                                     std::u16string_view BreakString) {
    if (FSelFont == nullptr || !BoxFinite({Left, Top, Width, Height})) return 0;
    const TBoxOptions O = DecodeBoxOptions(Options);
    std::vector<std::u16string> Lines;
    TPDFTextBlockFlags Flags;
    BreakWideText(Text, Lines, Flags, BreakString, Width);
    const size_t N = Lines.size();
    const double H = LinesHeight(*this, N);
    size_t Keep = BoxKeptLines(N, H, Height, O.Single);
    while (Keep >= 2 && Lines[Keep - 1].empty()) --Keep;
    std::u16string Joined;
    for (size_t I = 0; I < Keep; ++I) {
        if (I > 0) Joined += kBoxJoin;
        Joined += Lines[I];
    }
    if (!Joined.empty()) {
        const double HK = GetWrappedWideTextHeight(Width, Joined, kBoxJoin);
        const double Y = BoxBaseline(Top, Height, HK, O.Placement);
        const double X = BoxAnchor(Left, Width);
        if (BoxFinite({X, Y})) DrawMultiLineWideText(X, Y, kBoxJoin, Joined, Flags, Width);
    }
    return int32_t(Keep);
}

int32_t TPDFPainter::DrawTextBox(double Left, double Top, double Width, double Height,
                                 std::string_view Text, int32_t Options,
                                 std::string_view BreakString) {
    if (FSelFont == nullptr || !BoxFinite({Left, Top, Width, Height})) return 0;
    const TBoxOptions O = DecodeBoxOptions(Options);
    const bool CJK = FSelFont->FFontType == ftCJK;
    const std::string CR = CJK ? std::string("\0\r", 2) : std::string("\r");
    const std::string Join = CJK ? std::string("\0\r\0\n", 4) : std::string("\r\n");
    std::vector<std::string> Broken;
    TPDFTextBlockFlags BrokenFlags;
    BreakText(Text, Broken, BrokenFlags, BreakString, Width);
    const size_t NB = Broken.size();
    const double H = LinesHeight(*this, NB);
    // The wrapped text is each line followed by a carriage return, read
    // back as lines split at it: a carriage return inside a line ends a
    // line too, and the text ends with an empty line.
    std::vector<std::string> Lines;
    TPDFTextBlockFlags Flags;
    for (size_t I = 0; I < NB; ++I) {
        std::vector<std::string> Pieces = BoxSplitCodes(Broken[I], CR, CJK ? 2 : 1);
        for (size_t K = 0; K < Pieces.size(); ++K) {
            TPDFLineFlags F = BrokenFlags[I];
            if (K + 1 < Pieces.size()) {
                F.ForcedBreak = true;
                F.WordBreak = false;
            }
            F.WordCount = CountWords(Pieces[K]);
            Lines.push_back(std::move(Pieces[K]));
            Flags.push_back(F);
        }
    }
    Lines.emplace_back();
    Flags.emplace_back();
    size_t Keep = BoxKeptLines(Lines.size(), H, Height, O.Single);
    while (Keep >= 2 && Lines[Keep - 1].empty()) --Keep;
    std::string Joined;
    for (size_t I = 0; I < Keep; ++I) {
        if (I > 0) Joined += Join;
        Joined += Lines[I];
    }
    if (!Joined.empty()) {
        const double HK = GetWrappedTextHeight(Width, Joined, "\r\n");
        const double Y = BoxBaseline(Top, Height, HK, O.Placement);
        const double X = BoxAnchor(Left, Width);
        if (BoxFinite({X, Y})) DrawMultiLineText(X, Y, "\r\n", Joined, Flags, Width);
    }
    return int32_t(Keep);
}

void TPDFPainter::FitWideTextBox(double Left, double Top, double Width, double Height,
                                 std::u16string_view Text, int32_t Options,
                                 std::u16string_view BreakString) {
    if (FSelFont == nullptr || !BoxFinite({Left, Top, Width, Height, FTextSize}) ||
        !(FTextSize > 0))
        return;
    const TFitOptions O = DecodeFitOptions(Options);
    const double Start = FTextSize;
    TPDFFontBase* const Font = FSelFont;
    TAtExit Restore([this, Font, Start] { SelectFont(Font, Start); });
    double Size = Start;
    if (O.Single) {
        // Shrink by the step while too wide, then step back and go on with
        // a ten times smaller step. A step that would reach 0 or below
        // becomes a quarter of the size (SelectFont would make 0 a 1).
        double Step = 10;
        for (int32_t Try = 1;; ++Try) {
            const bool TooWide = WideTextWidth(Text) > Width;
            if (TooWide) {
                if (Size - Step <= 0) Step = Size / 4;
                Size -= Step;
                SelectFont(Font, Size);
            }
            if (TooWide && Try <= 30) continue;
            if (Step / 10 >= 0.009) {
                Size += Step;
                SelectFont(Font, Size);
                Step /= 10;
            }
            if (Step < 0.009 || Try >= 31) break;
        }
    }
    // Grow by 10 until a size is too big, then bisect between the largest
    // size that fitted and the smallest that did not.
    double Step = 10, TooBig = 0, Fitting = 0.00001;
    TPDFTextBlockFlags Flags;
    for (int32_t Try = 1; Try <= 31; ++Try) {
        double H;
        bool Cut = false;
        if (O.Single) {
            H = TextHeight();
        } else {
            H = GetWrappedWideTextHeight(Width, Text, BreakString, Flags);
            Cut = O.NoCut && BoxWordCut(Flags);
        }
        const double Was = Size;
        if (H > Height || Cut) {
            TooBig = Size;
            if (TooBig != 0 && Fitting != 0) Step = std::fabs(TooBig - Fitting) / 2;
            Size -= Step;
            // Heights that do not grow with the size can put the fitting
            // bound above this one: never go to 0 or below.
            if (!(Size > 0)) Size = Was / 2;
        } else {
            Fitting = Size;
            if (TooBig != 0 && Fitting != 0) Step = std::fabs(TooBig - Fitting) / 2;
            Size += Step;
        }
        SelectFont(Font, Size);
        if (Step < 0.001 && !Cut) break;
    }
    SelectFont(Font, O.Grow ? Fitting : std::min(Fitting, Start));
    DrawWideTextBox(Left, Top, Width, Height, Text, O.Placement, BreakString);
}

void TPDFPainter::FitTextBox(double Left, double Top, double Width, double Height,
                             std::string_view Text, int32_t Options, std::string_view BreakString) {
    if (FSelFont == nullptr || !BoxFinite({Left, Top, Width, Height, FTextSize}) ||
        !(FTextSize > 0))
        return;
    const int32_t Rest = Options % 1000;
    const bool NoCut = Rest >= 100;
    const bool Single = Rest % 100 > 2;
    const double Start = FTextSize;
    TPDFFontBase* const Font = FSelFont;
    TAtExit Restore([this, Font, Start] { SelectFont(Font, Start); });
    double Size = Start;
    // Both phases shrink by a step while too big, then step back up and go
    // on with a ten times smaller step (10, 1, 0.1, 0.01).
    auto Descend = [&](auto TooBig, bool Capped) {
        double Step = 10;
        for (int32_t Try = 1;; ++Try) {
            const bool Big = TooBig();
            if (Big) {
                if (Size - Step <= 0) Step = Size / 4;
                Size -= Step;
                SelectFont(Font, Size);
            }
            if (Big && Try <= 30) continue;
            if (Step / 10 >= 0.009) {
                Size += Step;
                if (Capped) Size = std::min(Size, Start);
                SelectFont(Font, Size);
                Step /= 10;
            }
            if (Step < 0.009 || Try >= 31) break;
        }
    };
    if (Single) Descend([&] { return TextWidth(Text) > Width; }, false);
    Descend(
        [&] {
            if (Single) return TextHeight() > Height;
            std::vector<std::string> Lines;
            TPDFTextBlockFlags Flags;
            BreakText(Text, Lines, Flags, BreakString, Width);
            const size_t N = Lines.size();
            const double H = LinesHeight(*this, N);
            return H > Height || (NoCut && BoxWordCut(Flags));
        },
        true);
    SelectFont(Font, std::min(Size, Start));
    DrawTextBox(Left, Top, Width, Height, Text, Single ? Rest % 100 - 3 : Rest % 100, BreakString);
}

int32_t TPDFPainter::DrawWideTextBoxMatrix(double Width, double Height, std::u16string_view Text,
                                           int32_t Options, std::u16string_view BreakString,
                                           double eM11, double eM12, double eM21, double eM22,
                                           double eDx, double eDy) {
    // A box without area has no unit square to map: nothing, not even "q".
    if (FSelFont == nullptr || Width == 0 || Height == 0 ||
        !BoxFinite({Width, Height, 1 / Width, 1 / Height, eM11, eM12, eM21, eM22, eDx, eDy}))
        return 0;
    SaveState();
    Add("q", '\n');
    for (double V : {eM11, eM12, eM21, eM22, eDx, eDy}) AddNumber(V);
    Add("cm", '\n');
    // The box's inverse size with every digit it needs: at the painter's
    // precision 1/260 would come out as 0.0038 and the box 1.2 % small.
    for (double V : {1 / Width, 0.0, 0.0, 1 / Height, 0.0, 0.0}) {
        FSourceStream += FormatNumber(V, 12);
        FSourceStream += ' ';
    }
    Add("cm", '\n');
    int32_t Kept;
    {
        TAtExit Close([this] {
            Add("Q", '\n');
            LoadState();
        });
        Kept = DrawWideTextBox(0, Height, Width, Height, Text, Options, BreakString);
    }
    Changed();
    return Kept;
}

template <class TBody>
void TPDFPainter::Turned(double Left, double Top, double Angle, TBody Body) {
    TRestore<int32_t> Precision(PDFPrecNum);
    PDFPrecNum = 8;
    Add(ShiftLine(*this, Left, Top), '\n');
    Add(TurnLine(*this, Angle, 0, 0), '\n');
    {
        TAtExit Back([this, Left, Top, Angle] {
            Add(TurnLine(*this, -Angle, 0, 0), '\n');
            Add(ShiftLine(*this, -Left, -Top), '\n');
        });
        Body();
    }
    Changed();
}

int32_t TPDFPainter::DrawRotatedWideTextBox(double Left, double Top, double Width, double Height,
                                            double Angle, std::u16string_view Text, int32_t Options,
                                            std::u16string_view BreakString) {
    return DrawRotatedWideTextBoxEx(Left, Top, Width, Height, Angle, Text, Options, BreakString, 0,
                                    0, false, false);
}

int32_t TPDFPainter::DrawRotatedWideTextBoxEx(double Left, double Top, double Width, double Height,
                                              double Angle, std::u16string_view Text,
                                              int32_t Options, std::u16string_view BreakString,
                                              int32_t Border, int32_t Radius, bool Fill,
                                              bool Outline) {
    if (FSelFont == nullptr || !BoxFinite({Left, Top, Width, Height, Angle})) return 0;
    int32_t Kept = 0;
    Turned(Left, Top, Angle, [&] {
        if (Border == 1)
            Rectangle(0, 0, Width, Height, Fill, Outline);
        else if (Border == 2)
            RoundedRectangle(0, 0, Width, Height, Radius, Fill, Outline);
        Kept = DrawWideTextBox(0, 0, Width, Height, Text, Options, BreakString);
    });
    return Kept;
}

int32_t TPDFPainter::DrawRotatedTextBox(double Left, double Top, double Width, double Height,
                                        double Angle, std::string_view Text, int32_t Options,
                                        std::string_view BreakString) {
    if (FSelFont == nullptr || !BoxFinite({Left, Top, Width, Height, Angle})) return 0;
    int32_t Kept = 0;
    Turned(Left, Top, Angle,
           [&] { Kept = DrawTextBox(0, 0, Width, Height, Text, Options, BreakString); });
    return Kept;
}

void TPDFPainter::FitRotatedWideTextBox(double Left, double Top, double Width, double Height,
                                        double Angle, std::u16string_view Text, int32_t Options,
                                        std::u16string_view BreakString) {
    if (FSelFont == nullptr || !BoxFinite({Left, Top, Width, Height, Angle})) return;
    Turned(Left, Top, Angle,
           [&] { FitWideTextBox(0, 0, Width, Height, Text, Options, BreakString); });
}

void TPDFPainter::FitRotatedTextBox(double Left, double Top, double Width, double Height,
                                    double Angle, std::string_view Text, int32_t Options,
                                    std::string_view BreakString) {
    if (FSelFont == nullptr || !BoxFinite({Left, Top, Width, Height, Angle})) return;
    Turned(Left, Top, Angle, [&] { FitTextBox(0, 0, Width, Height, Text, Options, BreakString); });
}

void TPDFPainter::WideComb(double Left, double Top, double Width, double Height,
                           std::u16string_view Text, int32_t Blocks) {
    if (Blocks < 1 || FSelFont == nullptr || !BoxFinite({Left, Top, Width, Height})) return;
    const double Cell = Width / Blocks;
    const size_t N = std::min(Text.size(), size_t(Blocks));
    const bool FromRight = FTextAlign == paRight;
    TRestore<TPDFAlignment> Align(FTextAlign);
    FTextAlign = paCenter;
    for (size_t I = 0; I < N; ++I) {
        const double At = FromRight ? double(Blocks) + double(I) - double(N) : double(I);
        FitWideTextBox(Left + Cell * At, Top, Cell, Height, Text.substr(I, 1), 0, kBoxJoin);
    }
}

void TPDFPainter::Comb(double Left, double Top, double Width, double Height, std::string_view Text,
                       int32_t Blocks) {
    if (Blocks < 1 || FSelFont == nullptr || !BoxFinite({Left, Top, Width, Height})) return;
    const size_t Code = FSelFont->FFontType == ftCJK ? 2 : 1;
    const double Cell = Width / Blocks;
    const size_t N = std::min(Text.size() / Code, size_t(Blocks));
    TRestore<TPDFAlignment> Align(FTextAlign);
    FTextAlign = paCenter;
    for (size_t I = 0; I < N; ++I)
        FitTextBox(Left + Cell * double(I), Top, Cell, Height, Text.substr(I * Code, Code), 0,
                   "\r\n");
}

// ---------------------------------------------------------------------------
// Turned runs

template <class TBody>
void TPDFPainter::TurnedAt(double XPos, double YPos, double Angle, TBody Body) {
    TRestore<int32_t> Precision(PDFPrecNum);
    PDFPrecNum = 8;
    Add(TurnLine(*this, Angle, XPos, YPos), '\n');
    {
        // Turning back first and then moving back restores the coordinates
        // exactly.
        TAtExit Back([this, XPos, YPos, Angle] {
            Add(TurnLine(*this, -Angle, 0, 0), '\n');
            Add(ShiftLine(*this, -XPos, -YPos), '\n');
        });
        Body();
    }
    Changed();
}

void TPDFPainter::DrawRotatedWideText(double XPos, double YPos, double Angle,
                                      std::u16string_view Text) {
    if (FSelFont == nullptr || !BoxFinite({XPos, YPos, Angle})) return;
    TurnedAt(XPos, YPos, Angle, [&] { DrawWideText(0, 0, Text); });
}

void TPDFPainter::DrawRotatedText(double XPos, double YPos, double Angle, std::string_view Text) {
    if (FSelFont == nullptr || !BoxFinite({XPos, YPos, Angle})) return;
    TurnedAt(XPos, YPos, Angle, [&] { DrawText(0, 0, Text); });
}

void TPDFPainter::DrawRotatedMultiLineWideText(double XPos, double YPos, double Angle,
                                               std::u16string_view Delimiter,
                                               std::u16string_view Text) {
    if (FSelFont == nullptr || !BoxFinite({XPos, YPos, Angle})) return;
    TurnedAt(XPos, YPos, Angle, [&] { DrawMultiLineWideText(0, 0, Delimiter, Text, 0); });
}

// ---------------------------------------------------------------------------
// Arcs

void TPDFPainter::DrawWideTextArc(double XPos, double YPos, double Radius, double Angle,
                                  std::u16string_view Text, int32_t Options) {
    if (FSelFont == nullptr || Text.empty()) return;
    std::vector<double> Widths;
    Widths.reserve(Text.size());
    for (size_t I = 0; I < Text.size(); ++I) Widths.push_back(WideTextWidth(Text.substr(I, 1)));
    std::vector<TArcPlace> Places;
    if (!ArcPlaces(XPos, YPos, Radius, Angle, WideTextWidth(Text), Widths, Options, FTextAlign,
                   Places))
        return;
    TRestore<TPDFAlignment> Align(FTextAlign);
    FTextAlign = paLeft;
    for (size_t I = 0; I < Places.size(); ++I)
        DrawRotatedWideText(Places[I].X, Places[I].Y, Places[I].Angle, Text.substr(I, 1));
}

void TPDFPainter::DrawTextArc(double XPos, double YPos, double Radius, double Angle,
                              std::string_view Text, int32_t Options) {
    if (FSelFont == nullptr || Text.empty()) return;
    const size_t Code = FSelFont->FFontType == ftCJK ? 2 : 1;
    const size_t N = Text.size() / Code;
    std::vector<double> Widths;
    Widths.reserve(N);
    for (size_t I = 0; I < N; ++I) Widths.push_back(TextWidth(Text.substr(I * Code, Code)));
    std::vector<TArcPlace> Places;
    if (!ArcPlaces(XPos, YPos, Radius, Angle, TextWidth(Text), Widths, Options, FTextAlign, Places))
        return;
    TRestore<TPDFAlignment> Align(FTextAlign);
    FTextAlign = paLeft;
    for (size_t I = 0; I < Places.size(); ++I)
        DrawRotatedText(Places[I].X, Places[I].Y, Places[I].Angle, Text.substr(I * Code, Code));
}

// ---------------------------------------------------------------------------
// Spaced text

void TPDFPainter::DrawSpacedText(double X, double Y, double Angle, std::u16string_view Text,
                                 std::span<const double> Advances) {
    if (FSelFont == nullptr || !BoxFinite({X, Y, Angle})) return;
    for (double A : Advances)
        if (!std::isfinite(A)) return;
    FSelFont->AddToSubset(Text, true);
    const size_t N = Text.size();
    // The advance of each character: the one given, or its own width where
    // the advances run out.
    std::vector<double> Step;
    double W = 0;
    if (Advances.empty()) {
        if (FTextUnderline != usNone) FSelFont->UpdateSubsettedFont(false);
        W = WideTextWidth(Text) - FTextScaling / 100 * FTextCharSpacing;
    } else {
        Step.resize(N);
        for (size_t I = 0; I < N; ++I) {
            Step[I] = I < Advances.size() ? Advances[I] : WideTextWidth(Text.substr(I, 1));
            W += Step[I];
        }
    }
    const double T = Angle / 10 * 3.1415926536 / 180;
    double X1 = X, Y1 = Y;
    if (FTextAlign == paCenter) {
        X1 -= W / 2 * std::cos(T);
        Y1 -= W / 2 * std::sin(T);
    } else if (FTextAlign == paRight) {
        X1 -= W * std::cos(T);
        Y1 -= W * std::sin(T);
    }
    if (!BoxFinite({W, X1, Y1, X1 + W})) return;
    const bool Turn = Angle != 0;
    // Turned text gets its decorations in the turned coordinates, under and
    // behind the text as the reader sees it: the highlight box once the
    // coordinates are turned, the strokes before they are turned back.
    {
        TAtExit Back([this, Turn, X1, Y1, Angle] {
            if (!Turn) return;
            Add(TurnLine(*this, -Angle / 10, 0, 0), '\n');
            Add(ShiftLine(*this, -X1, -Y1), '\n');
        });
        if (Turn) {
            if (FTextHighlight == hsNone) TextStateLines(false);
            Add(ShiftLine(*this, X1, Y1), '\n');
            Add(TurnLine(*this, Angle / 10, 0, 0), '\n');
            if (FTextHighlight != hsNone) {
                HighlightBox(0, 0, W);
                TextStateLines(false);
            }
            BeginText();
        } else {
            HighlightBox(X1, Y1, W);
            TextStateLines(false);
            BeginText();
            Add("1 0 0 1 " + NumberText(X1) + NumberText(Y1) + "Tm", '\n');
        }
        if (Advances.size() > 1 && N > 0) {
            double D = 0;
            for (size_t I = 0; I < N;) {
                // A surrogate pair is one character: its codes go together.
                const size_t Len =
                    I + 1 < N && IsHighSurrogate(Text[I]) && IsLowSurrogate(Text[I + 1]) ? 2 : 1;
                Add(NumberText(D) + NumberText(0) + "Td", '\n');
                WriteFontRuns(FontRuns(Text.substr(I, Len)), "Tj");
                D = Step[I] + (Len == 2 ? Step[I + 1] : 0);
                I += Len;
            }
        } else {
            WriteFontRuns(FontRuns(Text), "Tj");
        }
        EndText();
        FLastX = X1 + W;
        FLastY = Y1;
        TRestore<double> Width(FUnderlineWidth);
        FUnderlineWidth =
            FTextSize * (FSelFont->FFontName.find("[Bold") != std::string::npos ? 0.8 : 0.4) / 10;
        if (Turn)
            UnderlineStrokes(0, 0, W);
        else
            UnderlineStrokes(X1, Y1, W);
    }
    Changed();
}

}  // namespace velmo
