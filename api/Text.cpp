// Text on the selected page: the page painter's text state, drawing text in
// the selected font, measuring it, and the named text styles. Every method
// converts the caller's units and origin to points and filters the text
// through the selected font before the painter sees it.
#include <algorithm>
#include <cmath>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// The one-character reference of the narrowest box: a CJK font's codes are
// measured in pairs, so its reference starts with a zero code.
constexpr char16_t kCJKReference[] = {0, u'W'};

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

void TVelmoPDFImpl::EnsureFont() {
    if (FSelFont == nullptr || FSelDoc->FontCount() == 0) AddStandardFont(4);
}

std::u16string TVelmoPDFImpl::FixWideText(std::u16string_view Text) {
    auto* F = dynamic_cast<TPDFFontBase*>(FSelFont);
    if (F == nullptr) return std::u16string(Text);
    std::u16string Kept = F->FixWideText(Text);
    if (Kept.size() == Text.size()) return Kept;
    // The font keeps the characters it can draw, in order, and decides by
    // the character alone. Each one it cannot draw is not left out without
    // a word: it takes the place of the font's missing glyph, a space (a
    // no-break one, which breaks no line and which every font draws and
    // measures as its space), and the caller learns of it.
    std::u16string Out;
    Out.reserve(Text.size());
    size_t K = 0;
    for (size_t I = 0; I < Text.size(); ++I) {
        if (K < Kept.size() && Kept[K] == Text[I]) {
            Out += Text[I];
            ++K;
            continue;
        }
        // A surrogate pair is one missing character.
        if (IsHighSurrogate(Text[I]) && I + 1 < Text.size() && IsLowSurrogate(Text[I + 1]) &&
            !(K < Kept.size() && Kept[K] == Text[I + 1]))
            ++I;
        Out += u'\u00A0';
    }
    FLastErrorCode = kErrorMissingGlyphs;
    return Out;
}

std::u16string TVelmoPDFImpl::FixWideTextKeepBreaks(std::u16string_view Text,
                                                std::u16string_view Separator) {
    // An empty separator is never found: the whole text is one piece.
    if (Separator.empty()) return FixWideText(Text);
    std::u16string Out;
    Out.reserve(Text.size());
    size_t From = 0;
    for (;;) {
        const size_t At = Text.find(Separator, From);
        if (At == std::u16string_view::npos) {
            Out += FixWideText(Text.substr(From));
            return Out;
        }
        if (At > From) Out += FixWideText(Text.substr(From, At - From));
        Out += Separator;
        From = At + Separator.size();
    }
}

double TVelmoPDFImpl::MeasureText(std::u16string_view Text) {
    TPDFPainter* P = Painter();
    return P ? P->WideRunWidth(FixWideText(Text)) * FSelDoc->FScale : 0;
}

double TVelmoPDFImpl::MinTextBoxWidth() {
    auto* F = dynamic_cast<TPDFFontBase*>(FSelFont);
    if (F == nullptr) return 0;
    return MeasureText(F->FFontType == ftCJK ? std::u16string_view(kCJKReference, 2)
                                             : std::u16string_view(u"W"));
}

bool TVelmoPDFImpl::ColorForbiddenByPDFA() {
    if (FSelDoc->FPDFAMode != 1 && FSelDoc->FPDFAMode != 2) return false;
    FLastErrorCode = kErrorPDFAMode;
    return true;
}

bool TVelmoPDFImpl::UseSeparation(const std::u16string& ColorName, TPDFSeparationColor& Color) {
    // The name goes through 8-bit text: a name that does not survive the
    // round trip names no separation, even when its 8-bit form matches one.
    if (!FSelDoc->FindSeparation(WideToAnsi(ColorName), Color)) return false;
    if (AnsiToWide(Color.ColorName) != ColorName || Color.CS == nullptr || Color.CSName.empty())
        return false;
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Tree == nullptr) return false;
    Tree->UseColorSpace(Color.CSName, Color.CS);
    return true;
}

// ---------------------------------------------------------------------------
// Text state

int32_t TVelmoPDFImpl::SetTextSize(double TextSize) {
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SelectFont(dynamic_cast<TPDFFontBase*>(FSelFont), TextSize);
    return 1;
}

double TVelmoPDFImpl::GetTextSize() {
    TPDFPainter* P = Painter();
    return P ? P->FTextSize : 0;
}

int32_t TVelmoPDFImpl::SetTextColor(double Red, double Green, double Blue) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetTextColor(Red, Green, Blue);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextColorCMYK(double C, double M, double Y, double K) {
    if (ColorForbiddenByPDFA()) return 0;
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetTextColor(C, M, Y, K);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextColorSep(const std::u16string& ColorName, double Tint) {
    if (ColorForbiddenByPDFA()) return 0;
    TPDFPainter* P = Painter();
    TPDFSeparationColor Color;
    if (P == nullptr || !UseSeparation(ColorName, Color)) return 0;
    P->SetTextColor(std::string_view(Color.CSName), Tint);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextShader(const std::u16string& ShaderName) {
    if (ColorForbiddenByPDFA()) return 0;
    TPDFPainter* P = Painter();
    TPDFPageTree* Tree = FSelDoc->PageTree();
    TPDFShader* S = FSelDoc->FindShader(WideToAnsi(ShaderName));
    if (P == nullptr || Tree == nullptr || S == nullptr || S->CS == nullptr || S->CSName.empty() ||
        AnsiToWide(S->ShaderName) != ShaderName)
        return 0;
    Tree->UsePattern(S->CSName, S->CS);
    P->SetTextShader(S->CSName);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextMode(int32_t TextMode) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetTextMode(TextMode);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextAlign(int32_t TextAlign) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetTextAlign(TextAlign >= 1 && TextAlign <= 5 ? TPDFAlignment(TextAlign) : paLeft);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextSpacing(double Spacing) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetTextSpacing(UnitsToPoints(Spacing));
    return 1;
}

int32_t TVelmoPDFImpl::SetTextWordSpacing(double WordSpacing) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetTextWordSpacing(UnitsToPoints(WordSpacing));
    return 1;
}

int32_t TVelmoPDFImpl::SetTextCharSpacing(double CharSpacing) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetTextCharSpacing(UnitsToPoints(CharSpacing));
    return 1;
}

int32_t TVelmoPDFImpl::SetTextScaling(double ScalePercentage) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetTextScaling(ScalePercentage);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextRise(double Rise) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetTextRise(Rise);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextUnderline(int32_t Underline) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetTextUnderline(Underline >= 1 && Underline <= 4 ? TPDFUnderlineStyle(Underline) : usNone);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextUnderlineColor(double Red, double Green, double Blue) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetUnderlineColor(Red, Green, Blue);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextUnderlineColorCMYK(double C, double M, double Y, double K) {
    if (ColorForbiddenByPDFA()) return 0;
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetUnderlineColor(C, M, Y, K);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextUnderlineColorSep(const std::u16string& ColorName, double Tint) {
    if (ColorForbiddenByPDFA()) return 0;
    TPDFPainter* P = Painter();
    TPDFSeparationColor Color;
    if (P == nullptr || !UseSeparation(ColorName, Color)) return 0;
    P->SetUnderlineColor(std::string_view(Color.CSName), Tint);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextUnderlineDash(double DashOn, double DashOff) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetUnderlineDash(DashOn, DashOff);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextUnderlineCustomDash(const std::u16string& DashPattern, double DashPhase) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetUnderlineCustomDash(WideToAnsi(DashPattern), DashPhase);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextUnderlineWidth(double UnderlineWidth) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetUnderlineWidth(UnderlineWidth);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextUnderlineDistance(double UnderlineDistance) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetUnderlineDistance(UnderlineDistance);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextHighlight(int32_t Highlight) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetTextHighlight(Highlight == 1 || Highlight == 2 ? TPDFHighlightStyle(Highlight) : hsNone);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextHighlightColor(double Red, double Green, double Blue) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetHighlightColor(Red, Green, Blue);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextHighlightColorCMYK(double C, double M, double Y, double K) {
    if (ColorForbiddenByPDFA()) return 0;
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetHighlightColor(C, M, Y, K);
    return 1;
}

int32_t TVelmoPDFImpl::SetTextHighlightColorSep(const std::u16string& ColorName, double Tint) {
    if (ColorForbiddenByPDFA()) return 0;
    TPDFPainter* P = Painter();
    TPDFSeparationColor Color;
    if (P == nullptr || !UseSeparation(ColorName, Color)) return 0;
    P->SetHighlightColor(std::string_view(Color.CSName), Tint);
    return 1;
}

int32_t TVelmoPDFImpl::ClearTextFormatting() {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->ClearTextFormatting();
    return 1;
}

int32_t TVelmoPDFImpl::SaveStyle(const std::u16string& StyleName) {
    EnsureFont();
    FSelDoc->SaveStyle(WideToAnsi(StyleName));
    return 1;
}

int32_t TVelmoPDFImpl::ApplyStyle(const std::u16string& StyleName) {
    if (!FSelDoc->ApplyStyle(WideToAnsi(StyleName))) return 0;
    // Text is filtered and measured in the selected font: it follows the
    // font the style gave the painter.
    if (TPDFPainter* P = Painter(); P && P->FSelFont && FSelDoc->IsFont(P->FSelFont))
        FSelFont = P->FSelFont;
    return 1;
}

int32_t TVelmoPDFImpl::RemoveStyle(const std::u16string& StyleName) {
    return FSelDoc->RemoveStyle(WideToAnsi(StyleName)) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetBreakString(const std::u16string& NewBreakString) {
    FSelDoc->BreakString = NewBreakString;
    return 1;
}

// ---------------------------------------------------------------------------
// Drawing

int32_t TVelmoPDFImpl::DrawText(double XPos, double YPos, const std::u16string& Text) {
    if (Text.empty()) return 1;
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->DrawWideText(XToPoints(XPos), YToPoints(YPos), FixWideText(Text));
    return 1;
}

int32_t TVelmoPDFImpl::DrawSpacedText(double XPos, double YPos, double Spacing,
                                  const std::u16string& Text) {
    EnsureFont();
    if (Text.empty()) return 1;
    // A surrogate pair is one character: it is drawn whole, in one cell.
    int32_t Cell = 0;
    for (size_t I = 0; I < Text.size(); ++Cell) {
        size_t N = 1;
        if (IsHighSurrogate(Text[I]) && I + 1 < Text.size() && IsLowSurrogate(Text[I + 1])) N = 2;
        DrawText(XPos + Cell * Spacing, YPos, Text.substr(I, N));
        I += N;
    }
    return 1;
}

int32_t TVelmoPDFImpl::DrawMultiLineText(double XPos, double YPos, const std::u16string& Delimiter,
                                     const std::u16string& Text) {
    if (Text.empty()) return 1;
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->DrawMultiLineWideText(XToPoints(XPos), YToPoints(YPos), Delimiter,
                             FixWideTextKeepBreaks(Text, Delimiter), 0);
    return 1;
}

int32_t TVelmoPDFImpl::DrawWrappedText(double XPos, double YPos, double Width,
                                   const std::u16string& Text) {
    EnsureFont();
    // A column narrower than one character holds nothing; nor does one of
    // no finite width.
    if (!(MinTextBoxWidth() <= Width) || !std::isfinite(Width)) return 0;
    if (Text.empty()) return 1;
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    const std::u16string& Break = FSelDoc->BreakString;
    P->DrawWrappedWideText(XToPoints(XPos), YToPoints(YPos), UnitsToPoints(Width),
                           FixWideTextKeepBreaks(Text, Break), Break);
    return 1;
}

int32_t TVelmoPDFImpl::AppendText(const std::u16string& Text) {
    if (Text.empty()) return 1;
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->AppendText(FixWideText(Text));
    return 1;
}

int32_t TVelmoPDFImpl::AppendSpace(double RelativeSpace) {
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->AppendSpace(P->TextHeight() * RelativeSpace);
    return 1;
}

// ---------------------------------------------------------------------------
// Measuring

double TVelmoPDFImpl::GetTextWidth(const std::u16string& Text) {
    EnsureFont();
    return MeasureText(Text);
}

double TVelmoPDFImpl::GetTextHeight() {
    EnsureFont();
    TPDFPainter* P = Painter();
    return P ? P->TextHeight() * FSelDoc->FScale : 0;
}

double TVelmoPDFImpl::GetTextAscent() {
    EnsureFont();
    TPDFPainter* P = Painter();
    return P ? P->TextAscent() * FSelDoc->FScale : 0;
}

double TVelmoPDFImpl::GetTextDescent() {
    EnsureFont();
    TPDFPainter* P = Painter();
    return P ? P->TextDescent() * FSelDoc->FScale : 0;
}

double TVelmoPDFImpl::GetTextBound(int32_t Edge) {
    EnsureFont();
    TPDFPainter* P = Painter();
    return P ? P->TextBound(Edge) * FSelDoc->FScale : 0;
}

// Measuring refuses a width that only just holds one character, where
// drawing accepts it.
std::u16string TVelmoPDFImpl::GetWrappedText(double Width, const std::u16string& Delimiter,
                                         const std::u16string& Text) {
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr || !(MinTextBoxWidth() < Width) || !std::isfinite(Width)) return {};
    const std::u16string& Break = FSelDoc->BreakString;
    return P->GetWrappedWideText(UnitsToPoints(Width), FixWideTextKeepBreaks(Text, Break),
                                 Delimiter, Break);
}

std::u16string TVelmoPDFImpl::GetWrappedTextBreakString(double Width, const std::u16string& Delimiter,
                                                    const std::u16string& Text) {
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr || !(MinTextBoxWidth() < Width) || !std::isfinite(Width)) return {};
    const std::u16string& Break = FSelDoc->BreakString;
    return P->GetWrappedWideTextBreakString(UnitsToPoints(Width),
                                            FixWideTextKeepBreaks(Text, Break), Delimiter, Break);
}

// The height and line count are those of the text as drawing filters it, so
// they agree with what DrawWrappedText draws.
double TVelmoPDFImpl::GetWrappedTextHeight(double Width, const std::u16string& Text) {
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr || !(MinTextBoxWidth() < Width) || !std::isfinite(Width)) return 0;
    const std::u16string& Break = FSelDoc->BreakString;
    return P->GetWrappedWideTextHeight(UnitsToPoints(Width), FixWideTextKeepBreaks(Text, Break),
                                       Break) *
           FSelDoc->FScale;
}

int32_t TVelmoPDFImpl::GetWrappedTextLineCount(double Width, const std::u16string& Text) {
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr || !(MinTextBoxWidth() < Width) || !std::isfinite(Width)) return 0;
    const std::u16string& Break = FSelDoc->BreakString;
    return P->GetWrappedWideTextLineCount(UnitsToPoints(Width), FixWideTextKeepBreaks(Text, Break),
                                          Break);
}

// ---------------------------------------------------------------------------
// Rotated text, boxes, fitting and arcs

namespace {

bool AngleInRange(double Angle) { return Angle >= 0 && Angle <= 360; }

// The frame's corner radius in whole points.
int32_t CornerRadius(double Radius) {
    if (!std::isfinite(Radius)) return 0;
    return int32_t(std::nearbyint(std::clamp(Radius, -1e9, 1e9)));
}

// FitTextBox's options: a placement 0..2, plus 100 (no word cut) or 1000
// (the size may grow).
bool FitOptionsAccepted(int32_t Options) {
    const int32_t Placement = Options % 100;
    const int32_t Layer = Options - Placement;
    return Options >= 0 && Placement <= 2 && (Layer == 0 || Layer == 100 || Layer == 1000);
}

}  // namespace

bool TVelmoPDFImpl::BoxAccepted(int32_t Options, double Width) {
    return Options >= 0 && Options <= 5 && MinTextBoxWidth() <= Width && std::isfinite(Width);
}

int32_t TVelmoPDFImpl::DrawRotatedText(double XPos, double YPos, double Angle,
                                   const std::u16string& Text) {
    if (Text.empty() || !AngleInRange(Angle)) return 0;
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->DrawRotatedWideText(XToPoints(XPos), YToPoints(YPos), Angle, FixWideText(Text));
    return 1;
}

int32_t TVelmoPDFImpl::DrawRotatedMultiLineText(double XPos, double YPos, double Angle,
                                            const std::u16string& Delimiter,
                                            const std::u16string& Text) {
    if (Text.empty() || !AngleInRange(Angle)) return 0;
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->DrawRotatedMultiLineWideText(XToPoints(XPos), YToPoints(YPos), Angle, Delimiter,
                                    FixWideTextKeepBreaks(Text, Delimiter));
    return 1;
}

int32_t TVelmoPDFImpl::DrawTextBox(double Left, double Top, double Width, double Height,
                               const std::u16string& Text, int32_t Options) {
    if (!BoxAccepted(Options, Width)) return 0;
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    const std::u16string& Break = FSelDoc->BreakString;
    return P->DrawWideTextBox(XToPoints(Left), YToPoints(Top), UnitsToPoints(Width),
                              UnitsToPoints(Height), FixWideTextKeepBreaks(Text, Break), Options,
                              Break);
}

int32_t TVelmoPDFImpl::DrawRotatedTextBox(double Left, double Top, double Width, double Height,
                                      double Angle, const std::u16string& Text, int32_t Options) {
    if (!BoxAccepted(Options, Width)) return 0;
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    const std::u16string& Break = FSelDoc->BreakString;
    return P->DrawRotatedWideTextBox(XToPoints(Left), YToPoints(Top), UnitsToPoints(Width),
                                     UnitsToPoints(Height), Angle,
                                     FixWideTextKeepBreaks(Text, Break), Options, Break);
}

int32_t TVelmoPDFImpl::DrawRotatedTextBoxEx(double Left, double Top, double Width, double Height,
                                        double Angle, const std::u16string& Text, int32_t Options,
                                        int32_t Border, double Radius, int32_t DrawOptions) {
    if (!BoxAccepted(Options, Width)) return 0;
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    const std::u16string& Break = FSelDoc->BreakString;
    const bool Fill = DrawOptions == 1 || DrawOptions == 2;
    const bool Outline = DrawOptions == 0 || DrawOptions == 2;
    return P->DrawRotatedWideTextBoxEx(XToPoints(Left), YToPoints(Top), UnitsToPoints(Width),
                                       UnitsToPoints(Height), Angle,
                                       FixWideTextKeepBreaks(Text, Break), Options, Break, Border,
                                       CornerRadius(Radius), Fill, Outline);
}

int32_t TVelmoPDFImpl::DrawTextBoxMatrix(double Width, double Height, const std::u16string& Text,
                                     int32_t Options, double M11, double M12, double M21,
                                     double M22, double MDX, double MDY) {
    if (!BoxAccepted(Options, Width)) return 0;
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    const std::u16string& Break = FSelDoc->BreakString;
    return P->DrawWideTextBoxMatrix(UnitsToPoints(Width), UnitsToPoints(Height),
                                    FixWideTextKeepBreaks(Text, Break), Options, Break, M11, M12,
                                    M21, M22, MDX, MDY);
}

int32_t TVelmoPDFImpl::FitTextBox(double Left, double Top, double Width, double Height,
                              const std::u16string& Text, int32_t Options) {
    if (!FitOptionsAccepted(Options)) return 0;
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    const std::u16string& Break = FSelDoc->BreakString;
    P->FitWideTextBox(XToPoints(Left), YToPoints(Top), UnitsToPoints(Width), UnitsToPoints(Height),
                      FixWideTextKeepBreaks(Text, Break), Options, Break);
    return 1;
}

int32_t TVelmoPDFImpl::FitRotatedTextBox(double Left, double Top, double Width, double Height,
                                     double Angle, const std::u16string& Text, int32_t Options) {
    if (!FitOptionsAccepted(Options)) return 0;
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    const std::u16string& Break = FSelDoc->BreakString;
    P->FitRotatedWideTextBox(XToPoints(Left), YToPoints(Top), UnitsToPoints(Width),
                             UnitsToPoints(Height), Angle, FixWideTextKeepBreaks(Text, Break),
                             Options, Break);
    return 1;
}

int32_t TVelmoPDFImpl::DrawTextArc(double XPos, double YPos, double Radius, double Angle,
                               const std::u16string& Text, int32_t DrawOptions) {
    if (Text.empty() || DrawOptions < 0 || DrawOptions > 1) return 0;
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->DrawWideTextArc(XToPoints(XPos), YToPoints(YPos), UnitsToPoints(Radius), Angle,
                       FixWideText(Text), DrawOptions);
    return 1;
}

}  // namespace velmo
