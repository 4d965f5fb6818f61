// Blocks of text lines: lines split at a delimiter, text wrapped to a column
// by the line breaker, and the questions the breaker answers without
// drawing (the wrapped text, its height and its number of lines).
#include <algorithm>
#include <cmath>

#include "content/Painter.h"
#include "core/StringHelpers.h"

namespace velmo {

// How a text's units are read: UTF-16 code units, bytes of one-byte codes,
// or the two-byte codes of a CJK font.
enum class TBlockUnits { Wide, Bytes, CJK };
using TBlockLine = std::vector<uint16_t>;

namespace {

using TUnits = TBlockUnits;
using TUnitLine = TBlockLine;

TUnitLine UnitsOf(std::u16string_view S) { return TUnitLine(S.begin(), S.end()); }

TUnitLine UnitsOf(std::string_view S, bool CJK) {
    TUnitLine U;
    if (CJK) {
        U.reserve(S.size() / 2);
        for (size_t I = 0; I + 1 < S.size(); I += 2)
            U.push_back(uint16_t(uint8_t(S[I]) << 8 | uint8_t(S[I + 1])));
    } else {
        U.assign(reinterpret_cast<const uint8_t*>(S.data()),
                 reinterpret_cast<const uint8_t*>(S.data()) + S.size());
    }
    return U;
}

// A break string or delimiter given as bytes, in the form the CJK codes
// take: each byte preceded by a zero byte.
std::string TwoByteForm(std::string_view S) {
    std::string Out;
    for (char C : S) {
        Out += '\0';
        Out += C;
    }
    return Out;
}

std::string BytesOf(const TUnitLine& U, bool CJK) {
    std::string S;
    S.reserve(U.size() * (CJK ? 2 : 1));
    for (uint16_t C : U) {
        if (CJK) S += char(C >> 8);
        S += char(C & 0xFF);
    }
    return S;
}

// Words of a line as the block's justification counts them.
int32_t LineWordCount(const TUnitLine& U, TUnits Kind) {
    switch (Kind) {
        case TUnits::Wide:
            return U.empty() ? 0
                             : 1 + int32_t(std::count_if(U.begin(), U.end(), [](uint16_t C) {
                                   return C == 0x20 || C == 0xA0;
                               }));
        case TUnits::Bytes:
            return 1 + int32_t(std::count(U.begin(), U.end(), uint16_t(0x20)));
        case TUnits::CJK: {
            int32_t N = 1;
            for (uint16_t C : U) N += ((C >> 8) == 0x20) + ((C & 0xFF) == 0x20);
            return N;
        }
    }
    return 0;
}

// Breaks a text into lines in one pass: the widths of the text's units are
// asked for once and kept as prefix sums, so every candidate line is
// measured from its totals with the same formula as measuring it afresh.
class TLineBreaker {
public:
    TLineBreaker(TPDFFontBase& Font, double Size, double CharSpacing, double WordSpacing,
                 double Scaling, TUnits Kind, TUnitLine Text, TUnitLine Break, double Width)
        : FSize(Size), FCS(CharSpacing), FWS(WordSpacing), FZ(Scaling), FKind(Kind),
          FText(std::move(Text)), FBreak(std::move(Break)), FWidth(Width) {
        const size_t L = FText.size();
        FWidthSum.assign(L + 1, 0);
        FSpaceSum.assign(L + 1, 0);
        for (size_t I = 0; I < L; ++I) {
            const int32_t W = Font.CharWidth(FText[I]);
            if (W < 0) FMonotone = false;
            FWidthSum[I + 1] = FWidthSum[I] + W;
            FSpaceSum[I + 1] = FSpaceSum[I] + (IsMeasuredSpace(FText[I]) ? 1 : 0);
        }
        FSpaceWidth = Font.CharWidth(0x20);
        if (FCS < 0 || FWS < 0 || FZ < 0 || FSize < 0) FMonotone = false;
        // Where the next space, semicolon and break string start, from
        // each position.
        FNextSpace.assign(L + 1, L);
        FNextSemi.assign(L + 1, L);
        for (size_t I = L; I-- > 0;) {
            FNextSpace[I] = FText[I] == 0x20 ? I : FNextSpace[I + 1];
            FNextSemi[I] = FText[I] == u';' ? I : FNextSemi[I + 1];
        }
        FNextBreak.assign(L + 1, L);
        if (!FBreak.empty()) {
            // Knuth-Morris-Pratt: every start of the break string, overlaps
            // included.
            const size_t M = FBreak.size();
            std::vector<size_t> Fail(M, 0);
            for (size_t I = 1, K = 0; I < M; ++I) {
                while (K > 0 && FBreak[I] != FBreak[K]) K = Fail[K - 1];
                if (FBreak[I] == FBreak[K]) ++K;
                Fail[I] = K;
            }
            std::vector<uint8_t> Starts(L + 1, 0);
            for (size_t I = 0, K = 0; I < L; ++I) {
                while (K > 0 && FText[I] != FBreak[K]) K = Fail[K - 1];
                if (FText[I] == FBreak[K]) ++K;
                if (K == M) {
                    Starts[I + 1 - M] = 1;
                    K = Fail[K - 1];
                }
            }
            for (size_t I = L; I-- > 0;) FNextBreak[I] = Starts[I] ? I : FNextBreak[I + 1];
        }
    }

    void Run(std::vector<TUnitLine>& Lines, TPDFTextBlockFlags& Flags) {
        Lines.clear();
        Flags.clear();
        const size_t L = FText.size();
        size_t Pos = 0;
        TUnitLine Line;
        TSums LineSums;
        int64_t Spaces = 0;
        auto AddLine = [&](const TUnitLine& U, bool Forced, bool Cut) {
            Lines.push_back(U);
            TPDFLineFlags F;
            F.WordCount = LineWordCount(U, FKind);
            F.ForcedBreak = Forced;
            F.WordBreak = Cut;
            Flags.push_back(F);
        };
        while (Pos < L) {
            // The next word.
            size_t Start, End;
            bool IsBreak = false;
            if (!FBreak.empty() && FNextBreak[Pos] == Pos) {
                Start = Pos;
                End = Pos + FBreak.size();
                IsBreak = true;
            } else {
                while (Pos < L && FText[Pos] == 0x20) {
                    ++Spaces;
                    ++Pos;
                }
                size_t B = FNextSpace[Pos];
                if (FKind == TUnits::Wide && Pos + 1 <= L) {
                    const size_t Semi = Pos + 1 < L ? FNextSemi[Pos + 1] : L;
                    if (Semi < L && (B == L || Semi + 1 < B)) B = Semi + 1;
                }
                End = B;
                if (!FBreak.empty()) End = std::min(End, FNextBreak[Pos]);
                Start = Pos;
                // An empty break string matches an empty word.
                IsBreak = FBreak.empty() && End == Start;
            }
            Pos = End;
            if (IsBreak) {
                AddLine(Line, true, false);
                Line.clear();
                LineSums = {};
                continue;
            }
            TSums Cand = LineSums;
            size_t CandLen = Line.size() + (End - Start);
            if (!Line.empty()) {
                Cand.G += Spaces * FSpaceWidth;
                Cand.N += Spaces;
                Cand.Sp += IsMeasuredSpace(0x20) ? Spaces : 0;
                CandLen += size_t(Spaces);
            }
            Cand.G += FWidthSum[End] - FWidthSum[Start];
            Cand.N += int64_t(End - Start);
            Cand.Sp += FSpaceSum[End] - FSpaceSum[Start];
            if (CandLen >= 2 && Drawn(Cand) > FWidth) {
                if (!Line.empty()) {
                    AddLine(Line, false, false);
                    Pos = Start;
                    Line.clear();
                    LineSums = {};
                } else {
                    const size_t Keep = FittingPrefix(Start, End - Start);
                    Pos = Start + Keep;
                    AddLine(TUnitLine(FText.begin() + std::ptrdiff_t(Start),
                                      FText.begin() + std::ptrdiff_t(Start + Keep)),
                            false, true);
                    Line.clear();
                    LineSums = {};
                }
            } else {
                if (!Line.empty()) Line.insert(Line.end(), size_t(Spaces), uint16_t(0x20));
                Line.insert(Line.end(), FText.begin() + std::ptrdiff_t(Start),
                            FText.begin() + std::ptrdiff_t(End));
                LineSums = Cand;
            }
            Spaces = 0;
        }
        if (!Line.empty()) AddLine(Line, false, false);
    }

private:
    struct TSums {
        int64_t G = 0, N = 0, Sp = 0;
    };

    bool IsMeasuredSpace(uint16_t U) const {
        return U == 0x20 || (FKind != TUnits::Bytes && U == 0xA0);
    }

    // The drawn width of a candidate: its measured width less the spacing
    // after its last character.
    double Drawn(const TSums& S) const {
        const double C = FCS != 0 ? FCS * double(S.N) : 0;
        const double W = FWS != 0 ? FWS * double(S.Sp) : 0;
        return (double(S.G) * FSize / 1000 + C + W) * FZ / 100 - FZ / 100 * FCS;
    }

    TSums Prefix(size_t Start, size_t K) const {
        return {FWidthSum[Start + K] - FWidthSum[Start], int64_t(K),
                FSpaceSum[Start + K] - FSpaceSum[Start]};
    }

    // The length a word too wide for the column is cut to: the longest
    // proper prefix that fits, else one unit. With widths that only grow
    // with the prefix it is found from the front in the piece's length.
    size_t FittingPrefix(size_t Start, size_t Len) const {
        if (FMonotone) {
            size_t K = 1;
            while (K + 1 <= Len - 1 && Drawn(Prefix(Start, K + 1)) <= FWidth) ++K;
            return K;
        }
        size_t K = Len - 1;
        while (K > 1 && !(Drawn(Prefix(Start, K)) <= FWidth)) --K;
        return K;
    }

    double FSize, FCS, FWS, FZ;
    TUnits FKind;
    TUnitLine FText, FBreak;
    double FWidth;
    bool FMonotone = true;
    int64_t FSpaceWidth = 0;
    std::vector<int64_t> FWidthSum, FSpaceSum;
    std::vector<size_t> FNextSpace, FNextSemi, FNextBreak;
};

TUnits UnitsOfFont(const TPDFFontBase* Font) {
    return Font && Font->FFontType == ftCJK ? TUnits::CJK : TUnits::Bytes;
}

std::vector<TUnitLine> SplitAt(const TUnitLine& Text, const TUnitLine& Delimiter) {
    std::vector<TUnitLine> Lines;
    if (Delimiter.empty()) {
        Lines.push_back(Text);
        return Lines;
    }
    auto It = Text.begin();
    for (;;) {
        auto Found = std::search(It, Text.end(), Delimiter.begin(), Delimiter.end());
        Lines.emplace_back(It, Found);
        if (Found == Text.end()) break;
        It = Found + std::ptrdiff_t(Delimiter.size());
    }
    return Lines;
}

}  // namespace

struct TPDFPainter::TBlock {
    TBlockUnits Kind = TBlockUnits::Wide;
    bool Wrapped = false;
    std::vector<TBlockLine> Lines;
    std::vector<int32_t> Words;
    const TPDFTextBlockFlags* Flags = nullptr;
    double XPos = 0, YPos = 0, Width = 0;
};

// ---------------------------------------------------------------------------
// Breaking

void TPDFPainter::BreakWideText(std::u16string_view Text, std::vector<std::u16string>& Lines,
                                TPDFTextBlockFlags& Flags, std::u16string_view BreakString,
                                double Width) const {
    Lines.clear();
    Flags.clear();
    if (FSelFont == nullptr) return;
    std::vector<TUnitLine> U;
    TLineBreaker(*FSelFont, FTextSize, FTextCharSpacing, FTextWordSpacing, FTextScaling,
                 TUnits::Wide, UnitsOf(Text), UnitsOf(BreakString), Width)
        .Run(U, Flags);
    Lines.reserve(U.size());
    for (const TUnitLine& L : U) Lines.emplace_back(L.begin(), L.end());
}

void TPDFPainter::BreakText(std::string_view Text, std::vector<std::string>& Lines,
                            TPDFTextBlockFlags& Flags, std::string_view BreakString,
                            double Width) const {
    Lines.clear();
    Flags.clear();
    if (FSelFont == nullptr) return;
    const TUnits Kind = UnitsOfFont(FSelFont);
    const bool CJK = Kind == TUnits::CJK;
    std::vector<TUnitLine> U;
    TLineBreaker(*FSelFont, FTextSize, FTextCharSpacing, FTextWordSpacing, FTextScaling, Kind,
                 UnitsOf(Text, CJK), UnitsOf(CJK ? TwoByteForm(BreakString) : std::string(BreakString), CJK),
                 Width)
        .Run(U, Flags);
    Lines.reserve(U.size());
    for (const TUnitLine& L : U) Lines.push_back(BytesOf(L, CJK));
}

// ---------------------------------------------------------------------------
// Drawing a block

void TPDFPainter::DrawBlock(const TBlock& B) {
    const size_t N = B.Lines.size();
    const TPDFAlignment A = FTextAlign;
    const double Z = FTextScaling / 100;
    const double LH = TextHeight();
    const double Pitch = LH + FTextSpacing;
    const double Box = (double(FSelFont->FBound.Top) - FSelFont->FBound.Bottom) * FTextSize;
    const bool CJK = B.Kind == TUnits::CJK;
    auto Forced = [&B](size_t I) {
        return B.Flags && I < B.Flags->size() && (*B.Flags)[I].ForcedBreak;
    };
    auto Measured = [&](size_t I) {
        return B.Kind == TUnits::Wide
                   ? WideTextWidth(std::u16string(B.Lines[I].begin(), B.Lines[I].end()))
                   : TextWidth(BytesOf(B.Lines[I], CJK));
    };
    // Which lines get spacing that stretches them to the width.
    auto Stretched = [&](size_t I) {
        switch (A) {
            case paForceJustified:
                return B.Width > 0;
            case paJustified:
                return I + 1 < N && !Forced(I) && (B.Wrapped || B.Width > 0);
            case paLastJustified:
                return !Forced(I) && B.Width > 0;
            default:
                return false;
        }
    };
    std::vector<double> Width(N), DecoX(N), Base(N);
    const bool Justify = A == paJustified || A == paForceJustified || A == paLastJustified;
    double Anchor = B.XPos;
    if (B.Wrapped && A == paRight) Anchor = B.XPos + B.Width;
    if (B.Wrapped && A == paCenter) Anchor = B.XPos + B.Width / 2;
    const double StartHeight =
        B.Wrapped ? B.YPos + Box / 1280 + FTextSpacing : B.YPos + LH + FTextSpacing;
    for (size_t I = 0; I < N; ++I) {
        const double Drawn = Measured(I) - Z * FTextCharSpacing;
        const bool Full = (A == paForceJustified) || (A == paJustified && I + 1 < N && !Forced(I)) ||
                          (A == paLastJustified && !Forced(I));
        Width[I] = Full ? B.Width : Drawn;
        DecoX[I] = A == paRight ? Anchor - Width[I] : A == paCenter ? Anchor - Width[I] / 2 : Anchor;
        if (!B.Wrapped)
            Base[I] = B.YPos - double(I) * Pitch;
        else if (A == paCenter || A == paRight)
            Base[I] = B.YPos - double(I) * Pitch - Box / 4624;
        else
            Base[I] = StartHeight - double(I + 1) * Pitch;
    }
    for (size_t I = 0; I < N; ++I)
        if (!B.Lines[I].empty()) HighlightBox(DecoX[I], Base[I], Width[I]);
    TextPreamble(!B.Wrapped);
    if (A != paCenter && A != paRight) {
        Add("1 0 0 1 " + NumberText(Anchor) + NumberText(StartHeight) + "Tm", '\n');
        Add(NumberText(LH + FTextSpacing) + "TL", '\n');
    }
    double LastWS = FTextWordSpacing, LastCS = FTextCharSpacing;
    for (size_t I = 0; I < N; ++I) {
        const TUnitLine& Line = B.Lines[I];
        double WS = FTextWordSpacing, CS = FTextCharSpacing;
        if (Justify && Stretched(I) && Z != 0) {
            const double Extra = B.Width - Measured(I) + Z * CS;
            const int32_t Words = I < B.Words.size() ? B.Words[I] : 0;
            const size_t Chars = Line.size();
            if (Words >= 2)
                WS += Extra / (Words - 1) / Z;
            else if (Words == 1 && Chars > 1)
                CS += Extra / double(Chars - 1) / Z;
        }
        std::string Codes;
        // Where each space's code ends, for fonts of two-byte codes: word
        // spacing ("Tw") moves only one-byte spaces, so their spaces get it
        // as an adjustment after their codes instead.
        std::vector<size_t> SpaceEnds;
        bool TwoByte = CJK;
        // A line holding characters the font hands to another font is
        // written in runs of one font each.
        std::u16string LineText;
        std::vector<TFontRun> Runs;
        if (B.Kind == TUnits::Wide) {
            LineText.assign(Line.begin(), Line.end());
            Runs = FontRuns(LineText);
            if (Runs.size() == 1 && Runs[0].Font == FSelFont) Runs.clear();
        }
        // The spaces of such a line are the selected font's one-byte codes,
        // which "Tw" spaces: it needs no adjustments.
        if (B.Kind == TUnits::Wide && Runs.empty()) {
            for (uint16_t U : Line) {
                const char16_t C = U;
                const std::string Code = FSelFont->GetCharacterCodes(std::u16string_view(&C, 1));
                if (Code.size() == 2) TwoByte = true;
                Codes += Code;
                if (U == 0x20 || U == 0xA0) SpaceEnds.push_back(Codes.size());
            }
        } else if (B.Kind != TUnits::Wide) {
            Codes = BytesOf(Line, CJK);
            if (CJK)
                for (size_t K = 0; K + 1 < Codes.size(); K += 2) {
                    if (Codes[K] == 0 && uint8_t(Codes[K + 1]) == 0xA0) Codes[K + 1] = 0x20;
                    if (Codes[K] == 0 && Codes[K + 1] == 0x20) SpaceEnds.push_back(K + 2);
                }
        }
        double Amount = TwoByte ? std::trunc(WS * 1000 / FTextSize) : 0;
        if (!std::isfinite(Amount)) Amount = 0;
        if (A == paCenter || A == paRight) {
            Add("1 0 0 1 " + NumberText(DecoX[I]) + NumberText(Base[I]) + "Tm", '\n');
            if (Runs.empty())
                AddLiteral(Codes, "Tj");
            else
                WriteFontRuns(Runs, "Tj");
        } else {
            if (WS != LastWS && !TwoByte) {
                Add(NumberText(WS) + "Tw", '\n');
                LastWS = WS;
            }
            if (CS != LastCS) {
                Add(NumberText(CS) + "Tc", '\n');
                LastCS = CS;
            }
            if (!Runs.empty()) {
                Add("T*", '\n');
                WriteFontRuns(Runs, "Tj");
            } else if (Amount != 0 && !SpaceEnds.empty()) {
                // The next line, then the codes with each space's adjustment.
                std::string Adjust(1, ')');
                Adjust += std::to_string(-int64_t(std::clamp(Amount, -1e15, 1e15)));
                Adjust += '(';
                std::string Line = "T*\n[(";
                size_t From = 0;
                for (size_t End : SpaceEnds) {
                    Line += EscapeLiteral(std::string_view(Codes).substr(From, End - From)) + Adjust;
                    From = End;
                }
                Line += EscapeLiteral(std::string_view(Codes).substr(From)) + ")]TJ\n";
                FSourceStream += Line;
            } else {
                AddLiteral(Codes, "'");
            }
        }
    }
    Add("ET", '\n');
    FontChanged = FontColorChanged = FontScalingChanged = FontRiseChanged = false;
    FontSpacingChanged = A == paForceJustified || A == paLastJustified;
    for (size_t I = 0; I < N; ++I)
        if (!B.Lines[I].empty()) UnderlineStrokes(DecoX[I], Base[I], Width[I]);
    Changed();
}

// ---------------------------------------------------------------------------
// Multi-line text

namespace {

void Lengthen(TPDFTextBlockFlags& Flags, size_t N) {
    if (Flags.size() < N) Flags.resize(N);
}

// Every line followed by the delimiter, a line that ended at a break string
// by that break string first when WithBreak is set.
template <class TString, class TView>
TString JoinWrapped(const std::vector<TString>& Lines, const TPDFTextBlockFlags& Flags,
                    TView BreakString, TView Delimiter, bool WithBreak) {
    TString Out;
    for (size_t I = 0; I < Lines.size(); ++I) {
        Out += Lines[I];
        if (WithBreak && I < Flags.size() && Flags[I].ForcedBreak) Out += BreakString;
        Out += Delimiter;
    }
    return Out;
}

// The height of N lines of the selected font and line spacing.
double BlockHeight(const TPDFPainter& P, size_t N) {
    return N == 0 ? 0 : double(N) * P.TextHeight() + double(N - 1) * P.FTextSpacing;
}

}  // namespace

void TPDFPainter::DrawMultiLineWideText(double XPos, double YPos, std::u16string_view Delimiter,
                                        std::u16string_view Text, double Width) {
    TPDFTextBlockFlags Flags;
    DrawMultiLineWideText(XPos, YPos, Delimiter, Text, Flags, Width);
}

void TPDFPainter::DrawMultiLineWideText(double XPos, double YPos, std::u16string_view Delimiter,
                                        std::u16string_view Text, TPDFTextBlockFlags& Flags,
                                        double Width) {
    if (FSelFont == nullptr) return;
    TBlock B;
    B.Kind = TUnits::Wide;
    B.Lines = SplitAt(UnitsOf(Text), UnitsOf(Delimiter));
    for (const TUnitLine& L : B.Lines) B.Words.push_back(LineWordCount(L, TUnits::Wide));
    Lengthen(Flags, B.Lines.size());
    B.Flags = &Flags;
    B.XPos = XPos;
    B.YPos = YPos;
    B.Width = Width;
    DrawBlock(B);
}

void TPDFPainter::DrawMultiLineText(double XPos, double YPos, std::string_view Delimiter,
                                    std::string_view Text, double Width) {
    TPDFTextBlockFlags Flags;
    DrawMultiLineText(XPos, YPos, Delimiter, Text, Flags, Width);
}

void TPDFPainter::DrawMultiLineText(double XPos, double YPos, std::string_view Delimiter,
                                    std::string_view Text, TPDFTextBlockFlags& Flags,
                                    double Width) {
    if (FSelFont == nullptr) return;
    TBlock B;
    B.Kind = UnitsOfFont(FSelFont);
    const bool CJK = B.Kind == TUnits::CJK;
    B.Lines = SplitAt(UnitsOf(Text, CJK),
                      UnitsOf(CJK ? TwoByteForm(Delimiter) : std::string(Delimiter), CJK));
    for (const TUnitLine& L : B.Lines) B.Words.push_back(LineWordCount(L, TUnits::Bytes));
    Lengthen(Flags, B.Lines.size());
    B.Flags = &Flags;
    B.XPos = XPos;
    B.YPos = YPos;
    B.Width = Width;
    DrawBlock(B);
}

void TPDFPainter::DrawMultiLineWideTextMatrix(double Width, double Height,
                                              std::u16string_view Delimiter,
                                              std::u16string_view Text, double eM11, double eM12,
                                              double eM21, double eM22, double eDx, double eDy) {
    // A box without area has no unit square to map: nothing is drawn.
    if (FSelFont == nullptr || Width == 0 || Height == 0 || !std::isfinite(1 / Width) ||
        !std::isfinite(1 / Height))
        return;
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
    DrawMultiLineWideText(0, Height - TextHeight(), Delimiter, Text, 0);
    Add("Q", '\n');
    Changed();
}

// ---------------------------------------------------------------------------
// Wrapped text

void TPDFPainter::DrawWrappedWideText(double XPos, double YPos, double Width,
                                      std::u16string_view Text, std::u16string_view BreakString) {
    if (FSelFont == nullptr) return;
    TPDFTextBlockFlags Flags;
    TBlock B;
    B.Kind = TUnits::Wide;
    B.Wrapped = true;
    TLineBreaker(*FSelFont, FTextSize, FTextCharSpacing, FTextWordSpacing, FTextScaling,
                 TUnits::Wide, UnitsOf(Text), UnitsOf(BreakString), Width)
        .Run(B.Lines, Flags);
    for (const TPDFLineFlags& F : Flags) B.Words.push_back(F.WordCount);
    B.Flags = &Flags;
    B.XPos = XPos;
    B.YPos = YPos;
    B.Width = Width;
    DrawBlock(B);
}

void TPDFPainter::DrawWrappedText(double XPos, double YPos, double Width, std::string_view Text,
                                  std::string_view BreakString) {
    if (FSelFont == nullptr) return;
    TPDFTextBlockFlags Flags;
    TBlock B;
    B.Kind = UnitsOfFont(FSelFont);
    const bool CJK = B.Kind == TUnits::CJK;
    B.Wrapped = true;
    TLineBreaker(*FSelFont, FTextSize, FTextCharSpacing, FTextWordSpacing, FTextScaling, B.Kind,
                 UnitsOf(Text, CJK),
                 UnitsOf(CJK ? TwoByteForm(BreakString) : std::string(BreakString), CJK), Width)
        .Run(B.Lines, Flags);
    for (const TPDFLineFlags& F : Flags) B.Words.push_back(F.WordCount);
    B.Flags = &Flags;
    B.XPos = XPos;
    B.YPos = YPos;
    B.Width = Width;
    DrawBlock(B);
}

std::u16string TPDFPainter::GetWrappedWideText(double Width, std::u16string_view Text,
                                               std::u16string_view Delimiter,
                                               std::u16string_view BreakString) {
    TPDFTextBlockFlags Flags;
    return GetWrappedWideText(Width, Text, Delimiter, BreakString, Flags);
}

std::u16string TPDFPainter::GetWrappedWideText(double Width, std::u16string_view Text,
                                               std::u16string_view Delimiter,
                                               std::u16string_view BreakString,
                                               TPDFTextBlockFlags& Flags) {
    std::vector<std::u16string> Lines;
    BreakWideText(Text, Lines, Flags, BreakString, Width);
    return JoinWrapped(Lines, Flags, BreakString, Delimiter, false);
}

std::u16string TPDFPainter::GetWrappedWideTextBreakString(double Width, std::u16string_view Text,
                                                          std::u16string_view Delimiter,
                                                          std::u16string_view BreakString) {
    std::vector<std::u16string> Lines;
    TPDFTextBlockFlags Flags;
    BreakWideText(Text, Lines, Flags, BreakString, Width);
    return JoinWrapped(Lines, Flags, BreakString, Delimiter, true);
}

double TPDFPainter::GetWrappedWideTextHeight(double Width, std::u16string_view Text,
                                             std::u16string_view BreakString) {
    TPDFTextBlockFlags Flags;
    return GetWrappedWideTextHeight(Width, Text, BreakString, Flags);
}

double TPDFPainter::GetWrappedWideTextHeight(double Width, std::u16string_view Text,
                                             std::u16string_view BreakString,
                                             TPDFTextBlockFlags& Flags) {
    std::vector<std::u16string> Lines;
    BreakWideText(Text, Lines, Flags, BreakString, Width);
    return BlockHeight(*this, Lines.size());
}

int32_t TPDFPainter::GetWrappedWideTextLineCount(double Width, std::u16string_view Text,
                                                 std::u16string_view BreakString) {
    std::vector<std::u16string> Lines;
    TPDFTextBlockFlags Flags;
    BreakWideText(Text, Lines, Flags, BreakString, Width);
    return int32_t(Lines.size());
}

std::string TPDFPainter::GetWrappedText(double Width, std::string_view Text,
                                        std::string_view Delimiter, std::string_view BreakString) {
    std::vector<std::string> Lines;
    TPDFTextBlockFlags Flags;
    BreakText(Text, Lines, Flags, BreakString, Width);
    const std::string Delim = UnitsOfFont(FSelFont) == TUnits::CJK ? TwoByteForm(Delimiter)
                                                                   : std::string(Delimiter);
    return JoinWrapped(Lines, Flags, BreakString, std::string_view(Delim), false);
}

std::string TPDFPainter::GetWrappedTextBreakString(double Width, std::string_view Text,
                                                   std::string_view Delimiter,
                                                   std::string_view BreakString) {
    std::vector<std::string> Lines;
    TPDFTextBlockFlags Flags;
    BreakText(Text, Lines, Flags, BreakString, Width);
    return JoinWrapped(Lines, Flags, BreakString, Delimiter, true);
}

double TPDFPainter::GetWrappedTextHeight(double Width, std::string_view Text,
                                         std::string_view BreakString) {
    std::vector<std::string> Lines;
    TPDFTextBlockFlags Flags;
    BreakText(Text, Lines, Flags, BreakString, Width);
    return BlockHeight(*this, Lines.size());
}

int32_t TPDFPainter::GetWrappedTextLineCount(double Width, std::string_view Text,
                                             std::string_view BreakString) {
    std::vector<std::string> Lines;
    TPDFTextBlockFlags Flags;
    BreakText(Text, Lines, Flags, BreakString, Width);
    return int32_t(Lines.size());
}

}  // namespace velmo
