// Text of the content writer: the text state, measurement in the selected
// font, single runs of text with their highlight boxes and underlines, and
// the painter's state as a string.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/Painter.h"
#include "content/ScopeGuards.h"
#include "core/StringHelpers.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

double Clamp01(double V) { return V > 1 ? 1 : (V < 0 || std::isnan(V) ? 0 : V); }

std::string TwoHex(double Component) {
    char B[3];
    std::snprintf(B, sizeof B, "%02X", unsigned(std::nearbyint(Component * 255)));
    return B;
}

bool IsStrokingMode(int32_t Mode) { return Mode == 1 || Mode == 2 || Mode == 5 || Mode == 6; }

}  // namespace

// ---------------------------------------------------------------------------
// Setters

void TPDFPainter::SetTextColor(double Red, double Green, double Blue) {
    Red = Clamp01(Red);
    Green = Clamp01(Green);
    Blue = Clamp01(Blue);
    HexColorLine = "#" + TwoHex(Red) + TwoHex(Green) + TwoHex(Blue);
    const std::string N = NumberText(Red) + NumberText(Green) + NumberText(Blue);
    FontColorLine = N + "rg";
    UnderlineColorLine = N + "RG";
    FontColorChanged = FillColorChanged = true;
}

void TPDFPainter::SetTextColor(double C, double M, double Y, double K) {
    const std::string N = NumberText(Clamp01(C)) + NumberText(Clamp01(M)) +
                          NumberText(Clamp01(Y)) + NumberText(Clamp01(K));
    FontColorLine = N + "k";
    UnderlineColorLine = N + "K";
    FontColorChanged = FillColorChanged = true;
}

void TPDFPainter::SetTextColor(std::string_view FontColor) {
    FontColorLine.assign(FontColor);
    UnderlineColorLine.assign(FontColor);
    FontColorChanged = FillColorChanged = true;
}

void TPDFPainter::SetTextColor(std::string_view CS, double Tint) {
    FontColorLine = "/" + std::string(CS) + " cs " + NumberText(Tint) + "scn";
    UnderlineColorLine = "/" + std::string(CS) + " CS " + NumberText(Tint) + "SCN";
    FontColorChanged = FillColorChanged = true;
}

void TPDFPainter::SetHighlightColor(double Red, double Green, double Blue) {
    HighlightColorLine =
        NumberText(Clamp01(Red)) + NumberText(Clamp01(Green)) + NumberText(Clamp01(Blue)) + "rg";
}

void TPDFPainter::SetHighlightColor(double C, double M, double Y, double K) {
    HighlightColorLine = NumberText(Clamp01(C)) + NumberText(Clamp01(M)) +
                         NumberText(Clamp01(Y)) + NumberText(Clamp01(K)) + "k";
}

void TPDFPainter::SetHighlightColor(std::string_view NewColor) {
    HighlightColorLine.assign(NewColor);
}

void TPDFPainter::SetHighlightColor(std::string_view CS, double Tint) {
    HighlightColorLine = "/" + std::string(CS) + " cs " + NumberText(Tint) + "scn";
}

void TPDFPainter::SetUnderlineColor(double Red, double Green, double Blue) {
    UnderlineColorLine =
        NumberText(Clamp01(Red)) + NumberText(Clamp01(Green)) + NumberText(Clamp01(Blue)) + "RG";
}

void TPDFPainter::SetUnderlineColor(double C, double M, double Y, double K) {
    UnderlineColorLine = NumberText(Clamp01(C)) + NumberText(Clamp01(M)) +
                         NumberText(Clamp01(Y)) + NumberText(Clamp01(K)) + "K";
}

void TPDFPainter::SetUnderlineColor(std::string_view NewColor) {
    UnderlineColorLine.assign(NewColor);
}

void TPDFPainter::SetUnderlineColor(std::string_view CS, double Tint) {
    UnderlineColorLine = "/" + std::string(CS) + " CS " + NumberText(Tint) + "SCN";
}

void TPDFPainter::SetTextMode(int32_t Mode) {
    TextMode = Mode >= 0 && Mode <= 7 ? Mode : 0;
    TextModeChanged = true;
}

namespace {

std::string SpacingLine(const TPDFPainter& P, double Char, double Word) {
    return P.NumberText(Char) + "Tc " + P.NumberText(Word) + "Tw";
}

}  // namespace

void TPDFPainter::SetTextWordSpacing(double WordSpacing) {
    FTextWordSpacing = WordSpacing;
    FontSpacingLine = SpacingLine(*this, FTextCharSpacing, FTextWordSpacing);
    FontSpacingChanged = true;
}

void TPDFPainter::SetTextCharSpacing(double CharSpacing) {
    FTextCharSpacing = CharSpacing;
    FontSpacingLine = SpacingLine(*this, FTextCharSpacing, FTextWordSpacing);
    FontSpacingChanged = true;
}

void TPDFPainter::SetTextScaling(double Scaling) {
    FontScalingLine = NumberText(Scaling) + "Tz";
    FTextScaling = Scaling;
    FontScalingChanged = true;
}

void TPDFPainter::SetTextRise(double Rise) {
    FontRiseLine = NumberText(Rise) + "Ts";
    FTextRise = Rise;
    FontRiseChanged = true;
}

void TPDFPainter::SetUnderlineDash(double DashOn, double DashOff) {
    UnderlineDashOn = DashOn;
    UnderlineDashOff = DashOff;
    UnderlineCustomDash.clear();
}

void TPDFPainter::SetUnderlineCustomDash(std::string_view DashPattern, double DashPhase) {
    UnderlineDashOn = 1;
    UnderlineDashOff = 1;
    UnderlineCustomDash = "[ " + std::string(DashPattern) + " ] " + NumberText(DashPhase) + "d";
}

void TPDFPainter::SetUnderlineCustomDashFull(std::string_view DashPattern) {
    UnderlineDashOn = 1;
    UnderlineDashOff = 1;
    UnderlineCustomDash.assign(DashPattern);
}

void TPDFPainter::ClearTextFormatting() {
    FontColorLine = "0 0 0 rg";
    FTextScaling = 100;
    FontScalingLine = "100 Tz";
    FTextCharSpacing = 0;
    FTextWordSpacing = 0;
    FontSpacingLine = "0 Tc 0 Tw";
    FTextRise = 0;
    FontRiseLine = "0 Ts";
    TextMode = 0;
    UnderlineDashOn = 0;
    UnderlineDashOff = 0;
    HighlightColorLine = "0.5 0.5 0.5 rg";
    UnderlineColorLine = "0 0 0 RG";
    UnderlineCustomDash.clear();
    FTextAlign = paLeft;
    FTextSpacing = 0;
    FTextUnderline = usNone;
    FTextHighlight = hsNone;
    FontColorChanged = FillColorChanged = FontScalingChanged = FontSpacingChanged =
        FontRiseChanged = TextModeChanged = true;
}

// ---------------------------------------------------------------------------
// Measurement

int32_t TPDFPainter::CountCodeSpaces(std::string_view Text) {
    int32_t N = 0;
    for (size_t I = 0; I + 1 < Text.size(); I += 2)
        if (Text[I] == 0 && (uint8_t(Text[I + 1]) == 0x20 || uint8_t(Text[I + 1]) == 0xA0)) ++N;
    return N;
}

int32_t TPDFPainter::CountWideWords(std::u16string_view Text) {
    if (Text.empty()) return 0;
    return 1 + int32_t(std::count_if(Text.begin(), Text.end(),
                                     [](char16_t C) { return C == 0x20 || C == 0xA0; }));
}

int32_t TPDFPainter::CountWords(std::string_view Text) {
    return 1 + int32_t(std::count(Text.begin(), Text.end(), ' '));
}

double TPDFPainter::TextWidth(std::string_view Text) const {
    if (FSelFont == nullptr) return 0;
    const bool CJK = FSelFont->FFontType == ftCJK;
    int64_t Glyphs = 0, Codes = 0, Spaces = 0;
    if (CJK) {
        for (size_t I = 0; I + 1 < Text.size(); I += 2)
            Glyphs += FSelFont->CharWidth(int32_t(uint8_t(Text[I])) << 8 | uint8_t(Text[I + 1]));
        Codes = int64_t(Text.size() / 2);
        Spaces = CountCodeSpaces(Text);
    } else {
        for (char B : Text) Glyphs += FSelFont->CharWidth(uint8_t(B));
        Codes = int64_t(Text.size());
        Spaces = std::count(Text.begin(), Text.end(), ' ');
    }
    const double C = FTextCharSpacing != 0 ? FTextCharSpacing * double(Codes) : 0;
    const double W = FTextWordSpacing != 0 ? FTextWordSpacing * double(Spaces) : 0;
    return (double(Glyphs) * FTextSize / 1000 + C + W) * FTextScaling / 100;
}

double TPDFPainter::WideTextWidth(std::u16string_view Text) const {
    if (FSelFont == nullptr) return 0;
    int64_t Glyphs = 0, Spaces = 0;
    for (char16_t U : Text) {
        Glyphs += FSelFont->CharWidth(U);
        if (U == 0x20 || U == 0xA0) ++Spaces;
    }
    const double C = FTextCharSpacing != 0 ? FTextCharSpacing * double(Text.size()) : 0;
    const double W = FTextWordSpacing != 0 ? FTextWordSpacing * double(Spaces) : 0;
    return (double(Glyphs) * FTextSize / 1000 + C + W) * FTextScaling / 100;
}

double TPDFPainter::RunWidth(std::string_view Text) const {
    return TextWidth(Text) - double(ByteRunKerning(Text)) * FTextSize / 1000 * FTextScaling / 100;
}

double TPDFPainter::WideRunWidth(std::u16string_view Text) const {
    return WideTextWidth(Text) -
           double(WideRunKerning(Text)) * FTextSize / 1000 * FTextScaling / 100;
}

int64_t TPDFPainter::ByteRunKerning(std::string_view Codes) const {
    if (FSelFont == nullptr || !FUseKerning || FSelFont->FFontType == ftCJK) return 0;
    int64_t K = 0;
    for (size_t I = 1; I < Codes.size(); ++I)
        K += FSelFont->GetKernAmount(char16_t(uint8_t(Codes[I - 1])), char16_t(uint8_t(Codes[I])));
    return K;
}

int64_t TPDFPainter::WideRunKerning(std::u16string_view Text) const {
    if (FSelFont == nullptr || !FUseKerning || FSelFont->FFontType == ftCJK) return 0;
    // As WriteRunText kerns: the runs of the selected font whose codes are
    // all single bytes, pair by pair; the runs of another font are written
    // in two-byte codes, which it does not kern.
    int64_t K = 0;
    for (const TFontRun& R : FontRuns(Text)) {
        if (R.Font != FSelFont) continue;
        std::string Bytes;
        bool OneByte = true;
        for (char16_t U : R.Text) {
            const std::string Code = FSelFont->GetCharacterCodes(std::u16string_view(&U, 1));
            if (Code.size() != 1) OneByte = false;
            Bytes += Code;
        }
        if (OneByte) K += ByteRunKerning(Bytes);
    }
    return K;
}

double TPDFPainter::TextAscent() const {
    return FSelFont ? FSelFont->FAscent * FTextSize / 1000 : 0;
}

double TPDFPainter::TextDescent() const {
    return FSelFont ? FSelFont->FDescent * FTextSize / 1000 : 0;
}

double TPDFPainter::TextAscentTM() const {
    return FSelFont ? FSelFont->FAscentTM * FTextSize / 1000 : 0;
}

double TPDFPainter::TextDescentTM() const {
    return FSelFont ? FSelFont->FDescentTM * FTextSize / 1000 : 0;
}

double TPDFPainter::TextHeight() const {
    return FSelFont ? (double(FSelFont->FBound.Top) - FSelFont->FBound.Bottom) * FTextSize / 1000
                    : 0;
}

double TPDFPainter::TextBound(int32_t Edge) const {
    if (FSelFont == nullptr) return 0;
    const TPDFFontBound& B = FSelFont->FBound;
    switch (Edge) {
        case 1: return B.Left * FTextSize / 1000;
        case 2: return B.Top * FTextSize / 1000;
        case 3: return B.Right * FTextSize / 1000;
        case 4: return B.Bottom * FTextSize / 1000;
        default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Runs

std::string TPDFPainter::EscapeLiteral(std::string_view S) {
    std::string Out;
    Out.reserve(S.size() + S.size() / 8 + 2);
    for (char C : S) {
        switch (C) {
            case 8: Out += "\\b"; break;
            case 9: Out += "\\t"; break;
            case 10: Out += "\\n"; break;
            case 12: Out += "\\f"; break;
            case 13: Out += "\\r"; break;
            case '(': Out += "\\("; break;
            case ')': Out += "\\)"; break;
            case '\\': Out += "\\\\"; break;
            default: Out += C;
        }
    }
    return Out;
}

void TPDFPainter::AddLiteral(std::string_view S, std::string_view Suffix) {
    FSourceStream += '(';
    FSourceStream += EscapeLiteral(S);
    FSourceStream += ')';
    FSourceStream += Suffix;
    FSourceStream += '\n';
}

void TPDFPainter::BeginText() {
    const std::string& S = FSourceStream;
    if (S.size() >= 3 && S.compare(S.size() - 3, 3, "ET\n") == 0) {
        CutBack(S.size() - 3);
        FSourceStream.resize(S.size() - 3);
    } else {
        Add("BT", '\n');
    }
}

void TPDFPainter::TextPreamble(bool SpacingBeforeRise) {
    TextStateLines(SpacingBeforeRise);
    BeginText();
}

void TPDFPainter::TextStateLines(bool SpacingBeforeRise) {
    std::string Out;
    if (TextModeChanged) Out += IntToStrA(TextMode) + " Tr\n";
    if (IsStrokingMode(TextMode)) {
        TakeLine(Out, LineColorLine, LineColorChanged);
        TakeLine(Out, LineWidthLine, LineWidthChanged);
        TakeLine(Out, LineDashLine, LineDashChanged);
    }
    TextModeChanged = false;
    auto Put = [&Out](const std::string& Line, bool Flag) {
        if (Flag && !Line.empty()) Out += Line + "\n";
    };
    Put(FontLine, FontChanged);
    Put(FontColorLine, FontColorChanged);
    Put(FontScalingLine, FontScalingChanged);
    if (SpacingBeforeRise) {
        Put(FontSpacingLine, FontSpacingChanged);
        Put(FontRiseLine, FontRiseChanged);
    } else {
        Put(FontRiseLine, FontRiseChanged);
        Put(FontSpacingLine, FontSpacingChanged);
    }
    FSourceStream += Out;
}

void TPDFPainter::EndText() {
    Add("ET", '\n');
    FontChanged = FontColorChanged = FontScalingChanged = FontRiseChanged = FontSpacingChanged =
        false;
}

void TPDFPainter::HighlightBox(double X, double Y, double W) {
    if (FTextHighlight == hsNone) return;
    const std::string Saved = FillColorLine;
    FillColorLine = HighlightColorLine;
    FillColorChanged = true;
    const double Top = Y + TextBound(2) + FTextRise;
    if (FTextHighlight == hsSquare)
        Rectangle(X - 0.5, Top, W + 1, TextHeight(), true, false);
    else
        RoundedRectangle(X - 0.5, Top, W + 1, TextHeight(), TextHeight() / 4, true, false);
    FillColorLine = Saved;
    FillColorChanged = FontColorChanged = true;
}

void TPDFPainter::UnderlineStrokes(double X, double Y, double W) {
    if (FTextUnderline == usNone) return;
    const std::string SavedColor = LineColorLine, SavedDash = LineDashLine;
    const double SavedWidth = LineWidth;
    LineColorLine = UnderlineColorLine;
    SetLineWidth(FUnderlineWidth);
    LineColorChanged = true;
    if (UnderlineDashOn != 0 && UnderlineDashOff != 0)
        SetLineDash(UnderlineDashOn * LineWidth, UnderlineDashOff * LineWidth);
    else
        LineDashLine = "[] 0 d";
    LineDashChanged = true;
    const double S = FTextSize, D = FUnderlineDistance;
    switch (FTextUnderline) {
        case usSingle:
            DrawLine(X, Y - S * 12.5 / 100 - D, X + W, Y - S * 12.5 / 100 - D);
            break;
        case usDouble:
            DrawLine(X, Y - S * 12.5 / 100 - D, X + W, Y - S * 12.5 / 100 - D);
            DrawLine(X, Y - S * 25 / 100 - 2 * D, X + W, Y - S * 25 / 100 - 2 * D);
            break;
        case usStrikeout:
            DrawLine(X, Y + S * 0.3 + D, X + W, Y + S * 0.3 + D);
            break;
        case usOver: {
            const double At = Y + TextAscent() + S * 12.5 / 100 + D;
            DrawLine(X, At, X + W, At);
            break;
        }
        default:
            break;
    }
    SetLineWidth(SavedWidth);
    LineDashLine = SavedDash;
    LineColorLine = SavedColor;
    LineDashChanged = LineColorChanged = true;
}

std::vector<TPDFPainter::TFontRun> TPDFPainter::FontRuns(std::u16string_view Text) const {
    std::vector<TFontRun> Runs;
    if (FSelFont == nullptr) return Runs;
    TPDFFontBase* Current = FSelFont;
    if (dynamic_cast<TPDFPageTree*>(FParent) != nullptr) {
        size_t Start = 0;
        for (size_t I = 0; I < Text.size(); ++I) {
            TPDFFontBase* F = FSelFont->FontFor(Text[I]);
            if (F == nullptr) F = FSelFont;
            if (F == Current) continue;
            if (I > Start) Runs.push_back({Current, Text.substr(Start, I - Start)});
            Start = I;
            Current = F;
        }
        Text = Text.substr(Start);
    }
    Runs.push_back({Current, Text});
    return Runs;
}

void TPDFPainter::SwitchRunFont(TPDFFontBase* Font) {
    Add("/" + Font->FName + " " + NumberText(FTextSize) + "Tf", '\n');
}

void TPDFPainter::UseRunFonts(const std::vector<TFontRun>& Runs) {
    auto* Tree = dynamic_cast<TPDFPageTree*>(FParent);
    if (Tree == nullptr) return;
    TPDFFontBase* Named = nullptr;
    for (const TFontRun& R : Runs)
        if (R.Font != FSelFont && R.Font != Named && R.Font->FIndRef) {
            Tree->UseFont(R.Font);
            Named = R.Font;
        }
}

void TPDFPainter::WriteFontRuns(const std::vector<TFontRun>& Runs, std::string_view Suffix) {
    TPDFFontBase* Current = FSelFont;
    for (const TFontRun& R : Runs) {
        if (R.Font != Current) {
            SwitchRunFont(R.Font);
            Current = R.Font;
        }
        AddLiteral(R.Font->GetCharacterCodes(R.Text), Suffix);
    }
    if (Current != FSelFont) SwitchRunFont(FSelFont);
    UseRunFonts(Runs);
}

void TPDFPainter::WriteRunText(std::string_view Codes, std::u16string_view Text, bool Wide) {
    if (Wide) {
        // Characters the selected font hands to another font are written in
        // runs of their own, each after the Tf of its font.
        const std::vector<TFontRun> Runs = FontRuns(Text);
        if (Runs.size() > 1 || (Runs.size() == 1 && Runs[0].Font != FSelFont)) {
            TPDFFontBase* const Selected = FSelFont;
            {
                TRestore<TPDFFontBase*> Keep(FSelFont);
                for (const TFontRun& R : Runs) {
                    if (R.Font != FSelFont) SwitchRunFont(R.Font);
                    FSelFont = R.Font;
                    WriteRunText({}, R.Text, true);
                }
                if (FSelFont != Selected) SwitchRunFont(Selected);
            }
            UseRunFonts(Runs);
            return;
        }
    }
    const bool CJK = FSelFont->FFontType == ftCJK;
    // The code of each character, for wide text: kerning and word spacing
    // act on whole codes, never on bytes cut out of them.
    std::vector<std::string> CodeOf;
    bool OneByte = true;
    if (Wide) {
        CodeOf.reserve(Text.size());
        for (char16_t U : Text) {
            CodeOf.push_back(FSelFont->GetCharacterCodes(std::u16string_view(&U, 1)));
            if (CodeOf.back().size() != 1) OneByte = false;
        }
    }
    if (!CJK && FUseKerning && (Wide ? !Text.empty() : !Codes.empty())) {
        Add("[", '\n');
        if (Wide && !OneByte) {
            std::string All;
            for (const std::string& C : CodeOf) All += C;
            AddLiteral(All, "] TJ");
            return;
        }
        std::string Run;
        std::string Bytes;
        if (Wide)
            for (const std::string& C : CodeOf) Bytes += C;
        const std::string_view B = Wide ? std::string_view(Bytes) : Codes;
        if (B.empty()) {
            AddLiteral("", "] TJ");
            return;
        }
        Run.push_back(B[0]);
        for (size_t I = 1; I < B.size(); ++I) {
            const int32_t K = FSelFont->GetKernAmount(char16_t(uint8_t(B[I - 1])),
                                                      char16_t(uint8_t(B[I])));
            if (K != 0) {
                AddLiteral(Run, "");
                AddNumber(K);
                Run.clear();
            }
            Run.push_back(B[I]);
        }
        AddLiteral(Run, "] TJ");
        return;
    }
    if (!Wide) {
        if (CJK) {
            std::string S(Codes);
            for (size_t I = 0; I + 1 < S.size(); I += 2)
                if (S[I] == 0 && uint8_t(S[I + 1]) == 0xA0) S[I + 1] = 0x20;
            AddLiteral(S, "Tj");
        } else {
            AddLiteral(Codes, "Tj");
        }
        return;
    }
    // A no-break space is drawn as a space.
    for (size_t I = 0; I < Text.size(); ++I)
        if (Text[I] == 0xA0) {
            const char16_t Space = 0x20;
            CodeOf[I] = FSelFont->GetCharacterCodes(std::u16string_view(&Space, 1));
        }
    if (FTextWordSpacing != 0) {
        // Two-byte codes get no word spacing from Tw: each space's code is
        // followed by the adjustment.
        // A size of 0 or a spacing beyond any real one gives no number:
        // such a space gets no adjustment rather than an undefined one.
        const double Q = std::trunc(FTextWordSpacing * 1000 / FTextSize);
        const int64_t N = std::isfinite(Q) ? int64_t(std::clamp(Q, -1e15, 1e15)) : 0;
        std::string Line = "[(";
        for (size_t I = 0; I < Text.size(); ++I) {
            Line += EscapeLiteral(CodeOf[I]);
            if ((Text[I] == 0x20 || Text[I] == 0xA0) && CodeOf[I].size() == 2)
                Line += ")" + std::to_string(-N) + "(";
        }
        Line += ")]TJ\n";
        FSourceStream += Line;
        return;
    }
    std::string All;
    for (const std::string& C : CodeOf) All += C;
    AddLiteral(All, "Tj");
}

void TPDFPainter::DrawText(double XPos, double YPos, std::string_view Text) {
    if (FSelFont == nullptr) return;
    const bool Decorated = FTextHighlight != hsNone || FTextUnderline != usNone;
    double W = 0;
    if (Decorated || FTextAlign == paCenter || FTextAlign == paRight)
        W = RunWidth(Text) - FTextScaling / 100 * FTextCharSpacing;
    const double X = FTextAlign == paCenter ? XPos - W / 2 : FTextAlign == paRight ? XPos - W : XPos;
    HighlightBox(X, YPos, W);
    TextPreamble(false);
    Add("1 0 0 1 " + NumberText(X) + NumberText(YPos) + "Tm", '\n');
    WriteRunText(Text, {}, false);
    EndText();
    FLastX = X + RunWidth(Text);
    FLastY = YPos;
    UnderlineStrokes(X, YPos, W);
    Changed();
}

void TPDFPainter::DrawWideText(double XPos, double YPos, std::u16string_view Text) {
    if (FSelFont == nullptr) return;
    const bool Decorated = FTextHighlight != hsNone || FTextUnderline != usNone;
    double W = 0;
    if (Decorated || FTextAlign == paCenter || FTextAlign == paRight)
        W = WideRunWidth(Text) - FTextScaling / 100 * FTextCharSpacing;
    const double X = FTextAlign == paCenter ? XPos - W / 2 : FTextAlign == paRight ? XPos - W : XPos;
    HighlightBox(X, YPos, W);
    TextPreamble(false);
    Add("1 0 0 1 " + NumberText(X) + NumberText(YPos) + "Tm", '\n');
    WriteRunText({}, Text, true);
    EndText();
    FLastX = X + WideRunWidth(Text);
    FLastY = YPos;
    UnderlineStrokes(X, YPos, W);
    Changed();
}

void TPDFPainter::AppendText(std::u16string_view Text) {
    TRestore<TPDFAlignment> Align(FTextAlign);
    FTextAlign = paLeft;
    DrawWideText(FLastX, FLastY, Text);
}

// ---------------------------------------------------------------------------
// State string

std::string TPDFPainter::GetState() const {
    std::string S;
    auto Field = [&S](const std::string& V) {
        S += V;
        S += '\t';
    };
    auto Num = [this, &Field](double V) { Field(FormatNumber(V, PDFPrecNum)); };
    char Handle[17];
    std::snprintf(Handle, sizeof Handle, "%016llX",
                  static_cast<unsigned long long>(FSelFont ? FSelFont->Serial() : 0));
    Field(Handle);
    Num(FTextSize);
    Field(FontColorLine);
    Field(FillColorLine);
    Field(LineColorLine);
    Field(LineWidthLine);
    Field(LineDashLine);
    Num(FTextScaling);
    Field(FontScalingLine);
    Num(FTextCharSpacing);
    Num(FTextWordSpacing);
    Field(FontSpacingLine);
    Field(HighlightColorLine);
    Field(UnderlineColorLine);
    Field(UnderlineCustomDash);
    Num(UnderlineDashOn);
    Num(UnderlineDashOff);
    Field(IntToStrA(TextMode));
    Field(IntToStrA(FTextAlign));
    Num(FTextSpacing);
    Field(IntToStrA(FTextUnderline));
    Field(IntToStrA(FTextHighlight));
    Num(FTextRise);
    Num(FUnderlineWidth);
    Num(FUnderlineDistance);
    Field(IntToStrA(FMetaTextAlign));
    Field(IntToStrA(FTextAngle));
    Field(IntToStrA(FFillMode));
    return S;
}

void TPDFPainter::SetState(std::string_view NewState) {
    // Every field is read and checked before anything changes.
    std::vector<std::string_view> F;
    size_t Start = 0;
    for (size_t Tab; F.size() < 28 && (Tab = NewState.find('\t', Start)) != std::string_view::npos;
         Start = Tab + 1)
        F.push_back(NewState.substr(Start, Tab - Start));
    if (F.size() < 28) throw EConvertError("'" + std::string(NewState.substr(0, 40)) + "' is not a painter state");
    const std::string_view H = F[0];
    uint64_t Serial = 0;
    if (H.empty() || H.size() > 16) throw EConvertError("'" + std::string(H) + "' is not a valid integer value");
    for (char C : H) {
        int D;
        if (C >= '0' && C <= '9') D = C - '0';
        else if (C >= 'A' && C <= 'F') D = C - 'A' + 10;
        else if (C >= 'a' && C <= 'f') D = C - 'a' + 10;
        else throw EConvertError("'" + std::string(H) + "' is not a valid integer value");
        Serial = Serial << 4 | uint64_t(D);
    }
    TPDFFontBase* Font = nullptr;
    if (Serial != 0 && (Font = FindLiveFont(Serial)) == nullptr)
        throw EConvertError("'" + std::string(H) + "' names no font");

    auto Num = [](std::string_view V) { return ParseNumber(V); };
    auto Int = [](std::string_view V, int32_t Lo, int32_t Hi) {
        const double D = std::nearbyint(ParseNumber(V));
        return int32_t(std::isnan(D) ? 0 : std::clamp<double>(D, Lo, Hi));
    };
    FSelFont = Font;
    FTextSize = Num(F[1]);
    SelectFont(FSelFont, FTextSize);
    FontColorLine = F[2];
    FillColorLine = F[3];
    LineColorLine = F[4];
    LineWidthLine = F[5];
    LineDashLine = F[6];
    FTextScaling = Num(F[7]);
    FontScalingLine = F[8];
    FTextCharSpacing = Num(F[9]);
    FTextWordSpacing = Num(F[10]);
    FontSpacingLine = F[11];
    HighlightColorLine = F[12];
    UnderlineColorLine = F[13];
    UnderlineCustomDash = F[14];
    UnderlineDashOn = Num(F[15]);
    UnderlineDashOff = Num(F[16]);
    TextMode = Int(F[17], INT32_MIN, INT32_MAX);
    FTextAlign = TPDFAlignment(Int(F[18], paLeft, paLastJustified));
    FTextSpacing = Num(F[19]);
    FTextUnderline = TPDFUnderlineStyle(Int(F[20], usNone, usOver));
    FTextHighlight = TPDFHighlightStyle(Int(F[21], hsNone, hsRounded));
    FTextRise = Num(F[22]);
    // The rise line is not in the string: rebuilt from the rise, so text
    // drawn after a restore is raised as the restored state says rather than
    // by whatever rise was written in between.
    FontRiseLine = NumberText(FTextRise) + "Ts";
    FUnderlineWidth = Num(F[23]);
    FUnderlineDistance = Num(F[24]);
    FMetaTextAlign = Int(F[25], INT32_MIN, INT32_MAX);
    FTextAngle = Int(F[26], INT32_MIN, INT32_MAX);
    FFillMode = Int(F[27], INT32_MIN, INT32_MAX);
    ChangeAll();
}

}  // namespace velmo
