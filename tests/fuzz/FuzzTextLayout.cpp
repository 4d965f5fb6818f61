// Page text through the content writer: the input is a sequence of text
// operations, each an operation byte followed by its arguments (numbers
// picked from a table of ordinary and hostile values, texts of UTF-16 units
// with lone surrogates, break strings and control characters). After the
// sequence the content must hold no "nan" or "inf" outside its strings, and
// its q/Q and BT/ET must balance.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "content/Painter.h"
#include "tests/fuzz/ContentText.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

// Widths by character class; codes of one byte, of two bytes (a composite
// font) or the two-byte codes of a CJK font.
class TLayoutFont : public TPDFFontBase {
public:
    TLayoutFont(std::string_view Name, int Kind) : TPDFFontBase(nullptr, Name), FKind(Kind) {
        FBound = {-100, Kind == 2 ? 880 : 950, 1200, Kind == 1 ? 0 : -250};
        FAscent = 800;
        FDescent = -200;
        if (Kind == 2) FFontType = ftCJK;
    }
    int32_t CharWidth(int32_t C) override {
        if (FKind == 1 && C == 'z') return -300;  // a hostile font
        return C == ' ' ? 250 : 300 + (C % 7) * 100;
    }
    std::string GetCharacterCodes(std::u16string_view Text) override {
        std::string Out;
        for (char16_t C : Text) {
            if (FKind == 0) {
                Out += char(C & 0xFF);
            } else {
                Out += char(C >> 8);
                Out += char(C & 0xFF);
            }
        }
        return Out;
    }
    int32_t GetKernAmount(char16_t A, char16_t B) const override {
        return (A + B) % 5 == 0 ? -40 : 0;
    }

private:
    int FKind;
};

class TReader {
public:
    explicit TReader(std::string_view Data) : FData(Data) {}
    bool More() const { return FPos < FData.size(); }
    uint8_t Byte() { return FPos < FData.size() ? uint8_t(FData[FPos++]) : 0; }
    double Number() {
        static const double Values[] = {0,     1,     -1,   12,   100,  -5,   0.5,  250,
                                        1e-9,  1e9,   1e300, -1e300,
                                        std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity(), 90,
                                        900,   -45,   3.5,  72,   0.001, 1000, 30,   7};
        const uint8_t B = Byte();
        if (B < 2 * std::size(Values)) return Values[B % std::size(Values)];
        return double(int(B) - 128) * 2.5;
    }
    std::u16string Text() {
        static const char16_t Units[] = {u'a', u'b', u' ', u';', u'W', u'z', u'\r', u'\n',
                                         0xD800, 0xDC00, 0xFEFF, 0x00A0, u'(', u'\\', 0x4E00, 0};
        std::u16string S;
        const size_t N = Byte() % 48;
        for (size_t I = 0; I < N && More(); ++I) {
            const uint8_t B = Byte();
            S += B < 2 * std::size(Units) ? Units[B % std::size(Units)] : char16_t(B << 4 | B);
        }
        return S;
    }
    std::string Bytes() {
        std::string S;
        for (char16_t C : Text()) S += char(C & 0xFF);
        return S;
    }

private:
    std::string_view FData;
    size_t FPos = 0;
};

void CheckContent(const std::string& Content) {
    const std::string Ops = OperatorsOutsideStrings(Content);
    if (WritesNonFinite(Ops)) std::abort();
    int Q = 0, BT = 0;
    size_t I = 0;
    while (I < Ops.size()) {
        while (I < Ops.size() && (Ops[I] == ' ' || Ops[I] == '\n')) ++I;
        size_t J = I;
        while (J < Ops.size() && Ops[J] != ' ' && Ops[J] != '\n') ++J;
        const std::string_view T(Ops.data() + I, J - I);
        if (T == "q") ++Q;
        if (T == "Q" && --Q < 0) std::abort();
        if (T == "BT") ++BT;
        if (T == "ET" && --BT < 0) std::abort();
        I = J;
    }
    if (Q != 0 || BT != 0) std::abort();
}

}  // namespace

void TextLayout(std::string_view Data) {
    TLayoutFont Fonts[] = {TLayoutFont("F1", 0), TLayoutFont("F2", 1), TLayoutFont("F3", 2)};
    TPDFPainter P(nullptr);
    P.PDFPrecNum = 4;
    TReader R(Data);
    for (int Ops = 0; Ops < 64 && R.More(); ++Ops) {
        switch (R.Byte() % 34) {
            case 0: {
                TLayoutFont& F = Fonts[R.Byte() % 3];
                P.SelectFont(&F, R.Number());
                break;
            }
            case 1: P.SetTextMode(R.Byte() % 10); break;
            case 2: P.SetTextColor(R.Number(), R.Number(), R.Number()); break;
            case 3: P.SetTextCharSpacing(R.Number()); break;
            case 4: P.SetTextWordSpacing(R.Number()); break;
            case 5: P.SetTextScaling(R.Number()); break;
            case 6: P.SetTextRise(R.Number()); break;
            case 7: P.SetTextAlign(TPDFAlignment(R.Byte() % 6)); break;
            case 8: P.SetTextUnderline(TPDFUnderlineStyle(R.Byte() % 5)); break;
            case 9: P.SetTextHighlight(TPDFHighlightStyle(R.Byte() % 3)); break;
            case 10: P.SetTextSpacing(R.Number()); break;
            case 11: P.FUseKerning = R.Byte() & 1; break;
            case 12: P.DrawText(R.Number(), R.Number(), R.Bytes()); break;
            case 13: P.DrawWideText(R.Number(), R.Number(), R.Text()); break;
            case 14: P.AppendText(R.Text()); break;
            case 15: P.AppendSpace(R.Number()); break;
            case 16: {
                const double X = R.Number(), Y = R.Number(), W = R.Number();
                const std::u16string Delim = R.Text(), Text = R.Text();
                P.DrawMultiLineWideText(X, Y, Delim, Text, W);
                break;
            }
            case 17: {
                const double X = R.Number(), Y = R.Number(), W = R.Number();
                const std::string Delim = R.Bytes(), Text = R.Bytes();
                P.DrawMultiLineText(X, Y, Delim, Text, W);
                break;
            }
            case 18: {
                const double W = R.Number(), H = R.Number();
                const std::u16string Text = R.Text();
                P.DrawMultiLineWideTextMatrix(W, H, u"\r\n", Text, R.Number(), R.Number(),
                                              R.Number(), R.Number(), R.Number(), R.Number());
                break;
            }
            case 19: {
                const double X = R.Number(), Y = R.Number(), W = R.Number();
                const std::u16string Text = R.Text(), Break = R.Text();
                P.DrawWrappedWideText(X, Y, W, Text, Break);
                break;
            }
            case 20: {
                const double X = R.Number(), Y = R.Number(), W = R.Number();
                const std::string Text = R.Bytes(), Break = R.Bytes();
                P.DrawWrappedText(X, Y, W, Text, Break);
                break;
            }
            case 21: {
                const double W = R.Number();
                const std::u16string Text = R.Text(), Break = R.Text();
                TPDFTextBlockFlags Flags;
                const std::u16string Wrapped = P.GetWrappedWideText(W, Text, u"\n", Break, Flags);
                const int32_t N = P.GetWrappedWideTextLineCount(W, Text, Break);
                if (size_t(N) != Flags.size()) std::abort();
                (void)P.GetWrappedWideTextHeight(W, Text, Break);
                (void)P.GetWrappedWideTextBreakString(W, Text, u"\n", Break);
                (void)P.GetWrappedTextHeight(W, R.Bytes(), "|");
                (void)Wrapped;
                break;
            }
            case 22: {
                // A state read back is read back the same from then on.
                P.SetState(P.GetState());
                const std::string State = P.GetState();
                P.SetState(State);
                if (P.GetState() != State) std::abort();
                break;
            }
            case 23: P.ClearTextFormatting(); break;
            case 24: {
                const double L = R.Number(), T = R.Number(), W = R.Number(), H = R.Number();
                const std::u16string Text = R.Text(), Break = R.Text();
                P.DrawWideTextBox(L, T, W, H, Text, int8_t(R.Byte()), Break);
                break;
            }
            case 25: {
                const double L = R.Number(), T = R.Number(), W = R.Number(), H = R.Number();
                const std::string Text = R.Bytes(), Break = R.Bytes();
                P.DrawTextBox(L, T, W, H, Text, int8_t(R.Byte()), Break);
                break;
            }
            case 26: {
                const double L = R.Number(), T = R.Number(), W = R.Number(), H = R.Number();
                const std::u16string Text = R.Text();
                const int32_t Options = (R.Byte() % 4) * 1000 + (R.Byte() % 2) * 100 + R.Byte() % 6;
                P.FitWideTextBox(L, T, W, H, Text, Options, u"\r\n");
                break;
            }
            case 27: {
                const double L = R.Number(), T = R.Number(), W = R.Number(), H = R.Number();
                const std::string Text = R.Bytes();
                P.FitTextBox(L, T, W, H, Text, (R.Byte() % 2) * 100 + R.Byte() % 6, "\r\n");
                break;
            }
            case 28: {
                const double W = R.Number(), H = R.Number();
                const std::u16string Text = R.Text();
                P.DrawWideTextBoxMatrix(W, H, Text, R.Byte() % 7, u"\n", R.Number(), R.Number(),
                                        R.Number(), R.Number(), R.Number(), R.Number());
                break;
            }
            case 29: {
                const double L = R.Number(), T = R.Number(), W = R.Number(), H = R.Number(),
                             A = R.Number();
                const std::u16string Text = R.Text();
                const uint8_t B = R.Byte();
                if (B & 1)
                    P.DrawRotatedWideTextBoxEx(L, T, W, H, A, Text, B % 7, u"\n", B % 3, B % 11,
                                               B & 2, B & 4);
                else
                    P.FitRotatedWideTextBox(L, T, W, H, A, Text, B % 7, u"\n");
                break;
            }
            case 30: {
                const double L = R.Number(), T = R.Number(), W = R.Number(), H = R.Number();
                const std::u16string Text = R.Text();
                const int32_t Blocks = int8_t(R.Byte());
                if (R.Byte() & 1)
                    P.WideComb(L, T, W, H, Text, Blocks);
                else
                    P.Comb(L, T, W, H, std::string(Text.begin(), Text.end()), Blocks);
                break;
            }
            case 31: {
                const double X = R.Number(), Y = R.Number(), A = R.Number();
                const std::u16string Text = R.Text();
                if (R.Byte() & 1)
                    P.DrawRotatedWideText(X, Y, A, Text);
                else
                    P.DrawRotatedMultiLineWideText(X, Y, A, u"\n", Text);
                break;
            }
            case 32: {
                const double X = R.Number(), Y = R.Number(), Radius = R.Number(), A = R.Number();
                const std::u16string Text = R.Text();
                P.DrawWideTextArc(X, Y, Radius, A, Text, R.Byte() % 3);
                break;
            }
            case 33: {
                const double X = R.Number(), Y = R.Number(), A = R.Number();
                const std::u16string Text = R.Text();
                std::vector<double> Advances(R.Byte() % 12);
                for (double& V : Advances) V = R.Number();
                P.DrawSpacedText(X, Y, A, Text, Advances);
                break;
            }
        }
    }
    CheckContent(P.FSourceStream);
}

VPL_FUZZ_TARGET(text_layout, TextLayout);

}  // namespace velmo::fuzz
