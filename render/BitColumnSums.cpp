#include "render/BitColumnSums.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace velmo {

namespace {

// Eight bytes from P as one word, the first byte highest.
uint64_t LoadHigh(const uint8_t* P) {
    return uint64_t(P[0]) << 56 | uint64_t(P[1]) << 48 | uint64_t(P[2]) << 40 |
           uint64_t(P[3]) << 32 | uint64_t(P[4]) << 24 | uint64_t(P[5]) << 16 |
           uint64_t(P[6]) << 8 | uint64_t(P[7]);
}

// The set bits of a word, without assuming the processor counts them.
int Ones(uint64_t V) {
    V = V - ((V >> 1) & 0x5555555555555555u);
    V = (V & 0x3333333333333333u) + ((V >> 2) & 0x3333333333333333u);
    V = (V + (V >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return int((V * 0x0101010101010101u) >> 56);
}

// A sum that starts from a fraction, held as its whole part I and its
// fraction F (0 <= F <= 1). Adding a whole number to it as doubles do keeps
// the whole part exact and rounds the fraction to the spacing of the
// doubles of the binary power 2^E the sum falls in, ties to even: the
// parity the fraction's own bits decide, as the spacing is at most a half.
// That rounding is (F + 2^E) - 2^E. It changes the fraction only when the
// sum has entered a larger power than any before (the fraction lies on the
// spacing of those already), so only the largest power met is kept.
struct TFractionSum {
    uint64_t I;
    double F;
    int E = -1;  // the largest power the fraction is rounded to

    TFractionSum(double Start) : I(uint64_t(Start)), F(Start - double(I)) {}
    void RoundTo(int To) {
        for (int P = std::max(E + 1, 0); P <= To; ++P) {
            const double T = double(uint64_t(1) << P);
            F = (F + T) - T;
        }
        E = std::max(E, To);
        if (F >= 1) I += 1, F = 0;
    }
    // Adds V at once: the sum rounds in the power it lands in.
    void AddOnce(uint64_t V) {
        if (V == 0) return;
        I += V;
        const int To = std::bit_width(I) - 1;
        if (To > E && F != 0) {
            E = To - 1;  // no power between is met
            RoundTo(To);
        }
    }
    // Adds 255 N times, one addition after another: steps of 255 meet
    // every power from that of the first step (at least 255) to that of the
    // last, as none from 256 on is narrower than a step.
    void AddRun(uint64_t N) {
        if (N == 0) return;
        const int First = std::bit_width(I + 255) - 1, Last = std::bit_width(I + 255 * N) - 1;
        if (Last > E && F != 0) {
            E = std::max(E, First - 1);
            RoundTo(Last);
        }
        I += 255 * N;
    }
    double Value() const { return double(I) + F; }
};

}  // namespace

TBitColumnSums::TBitColumnSums(int64_t W, int64_t OutW, const std::vector<int32_t>& Col,
                               const std::vector<double>& Share)
    : FW(std::max<int64_t>(W, 0)), FOW(std::max<int64_t>(OutW, 0)) {
    // The additions of the sample order, as a row summed bit by bit makes
    // them, grouped by the column they add to (each column's in order).
    std::vector<std::pair<int64_t, TStep>> Made;
    Made.reserve(size_t(FW) + size_t(FOW));
    auto Add = [&](int64_t C, TStep S) {
        if (C >= 0 && C < FOW) Made.push_back({C, S});
    };
    for (int64_t X = 0; X < FW;) {
        const size_t I = size_t(X);
        if ((X & 7) == 0 && X + 8 <= FW && Col[I] == Col[I + 7] && Share[I + 7] >= 1) {
            Add(Col[I], {X >> 3, 255.0, true});
            X += 8;
            continue;
        }
        const double A = Share[I];
        Add(Col[I], {X, 255 * A, false});
        if (A < 1) Add(int64_t(Col[I]) + 1, {X, 255 * (1 - A), false});
        ++X;
    }
    std::stable_sort(Made.begin(), Made.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    std::vector<TStep> Steps;
    Steps.reserve(Made.size());
    std::vector<size_t> Begin(size_t(FOW) + 1, 0);
    for (const auto& [C, S] : Made) {
        Steps.push_back(S);
        ++Begin[size_t(C) + 1];
    }
    std::vector<std::pair<int64_t, TStep>>().swap(Made);
    for (size_t C = 0; C < size_t(FOW); ++C) Begin[C + 1] += Begin[C];

    FRow.assign(size_t((FW + 7) / 8) + 8, 0);
    FColumns.resize(size_t(FOW));
    FWhite.resize(size_t(FOW));
    // Every column one whole sample (an image reduced only in height).
    bool OneToOne = FOW == FW;
    for (size_t Index = 0; Index < size_t(FOW); ++Index) {
        const size_t B = Begin[Index], E = Begin[Index + 1];
        TColumn& C = FColumns[Index];
        FWhite[Index] = ReplaySum(Steps, B, E, nullptr, true);
        size_t I = B;
        int64_t Pos = 0;
        bool Shaped = true;
        if (I < E && !Steps[I].Byte && Steps[I].Weight != 255) {
            C.HasLeft = true;
            C.LeftPart = Steps[I].Weight;
            // The fraction is followed from a whole part that fits.
            Shaped = C.LeftPart >= 0 && C.LeftPart < 2147483648.0;
            C.Lo = Steps[I].At;
            Pos = C.Lo + 1;
            ++I;
        } else if (I < E) {
            C.Lo = Steps[I].Byte ? Steps[I].At * 8 : Steps[I].At;
            Pos = C.Lo;
        }
        const int64_t First = Pos;
        int64_t Bytes = 0;
        while (I < E) {
            const TStep& S = Steps[I];
            if (S.Byte && S.At * 8 == Pos) {
                Pos += 8, ++Bytes;
            } else if (!S.Byte && S.Weight == 255 && S.At == Pos) {
                ++Pos;
            } else {
                break;
            }
            ++I;
        }
        const int64_t End = Pos;
        if (I + 1 == E && !Steps[I].Byte && Steps[I].At == Pos && std::isfinite(Steps[I].Weight)) {
            C.HasRight = true;
            C.RightPart = Steps[I].Weight;
            ++Pos;
            ++I;
        }
        C.Hi = Pos;
        C.ByteLo = (First + 7) / 8;
        C.ByteHi = End / 8;
        if (I != E || Bytes != std::max<int64_t>(C.ByteHi - C.ByteLo, 0)) Shaped = false;
        C.Plain = Shaped && !C.HasLeft && C.Hi - C.Lo > 0 && C.Hi - C.Lo <= 57;
        OneToOne = OneToOne && C.Plain && C.Lo == int64_t(Index) && C.Hi == C.Lo + 1 && !C.HasRight;
        if (!Shaped) {
            C.Replay = true;
            C.StepsBegin = FReplay.size();
            FReplay.insert(FReplay.end(), Steps.begin() + std::ptrdiff_t(B),
                           Steps.begin() + std::ptrdiff_t(E));
            C.StepsEnd = FReplay.size();
        }
    }
    FOneToOne = OneToOne;
}

double TBitColumnSums::ReplaySum(const std::vector<TStep>& Steps, size_t Begin, size_t End,
                                 const uint8_t* Bits, bool AllWhite) {
    double S = 0;
    for (size_t I = Begin; I < End; ++I) {
        const TStep& T = Steps[I];
        if (T.Byte)
            S += 255.0 * (AllWhite ? 8 : Ones(Bits[T.At]));
        else if (AllWhite || ((Bits[T.At >> 3] >> (7 - (T.At & 7))) & 1))
            S += T.Weight;
    }
    return S;
}

uint64_t TBitColumnSums::CountRange(int64_t Lo, int64_t Hi) const {
    uint64_t N = 0;
    while (Hi > Lo) {
        // 57 bits from any bit of a byte lie within the eight bytes read.
        const int64_t Take = std::min<int64_t>(Hi - Lo, 57);
        const uint64_t Word = LoadHigh(FRow.data() + (Lo >> 3)) << (Lo & 7);
        N += uint64_t(Ones(Word >> (64 - Take)));
        Lo += Take;
    }
    return N;
}

double TBitColumnSums::ColumnSum(const TColumn& C, double White) const {
    const int64_t N = C.Hi - C.Lo;
    if (N <= 0) return 0;
    bool Left, Right;
    uint64_t Count;  // white samples between the parts reaching in and out
    if (N <= 57) {
        const uint64_t Span = (LoadHigh(FRow.data() + (C.Lo >> 3)) << (C.Lo & 7)) >> (64 - N);
        if (Span == 0) return 0;
        if (Span == (uint64_t(1) << N) - 1) return White;
        Left = C.HasLeft && ((Span >> (N - 1)) & 1);
        Right = C.HasRight && (Span & 1);
        Count = uint64_t(Ones(Span)) - Left - Right;
    } else {
        auto Bit = [&](int64_t X) { return ((FRow[size_t(X >> 3)] >> (7 - (X & 7))) & 1) != 0; };
        Left = C.HasLeft && Bit(C.Lo);
        Right = C.HasRight && Bit(C.Hi - 1);
        const int64_t Whole = N - C.HasLeft - C.HasRight;
        Count = CountRange(C.Lo + C.HasLeft, C.Hi - C.HasRight);
        if (Left == C.HasLeft && Right == C.HasRight && Count == uint64_t(Whole)) return White;
    }
    double S;
    if (!Left) {
        // Whole numbers only: exact in any order.
        S = 255.0 * double(Count);
    } else {
        TFractionSum Sum(C.LeftPart);
        if (C.ByteLo >= C.ByteHi) {
            Sum.AddRun(Count);
        } else {
            Sum.AddRun(CountRange(C.Lo + 1, C.ByteLo * 8));
            for (int64_t B = C.ByteLo; B < C.ByteHi; ++B)
                Sum.AddOnce(255 * uint64_t(Ones(FRow[size_t(B)])));
            Sum.AddRun(CountRange(C.ByteHi * 8, C.Hi - C.HasRight));
        }
        S = Sum.Value();
    }
    if (Right) S += C.RightPart;
    return S;
}

void TBitColumnSums::Sum(const uint8_t* Bits, bool Invert, double* R) {
    const size_t Bytes = size_t((FW + 7) / 8);
    if (Bytes == 0) {
        std::fill(R, R + FOW, 0.0);
        return;
    }
    const uint8_t Flip = Invert ? 0xFF : 0;
    uint8_t* Row = FRow.data();
    // The row as 1 = white, the bits past the last sample clear; a row all
    // of one colour (the margins and gaps of a scan) takes its sums whole.
    const uint8_t Tail = uint8_t(0xFF00 >> (((FW - 1) & 7) + 1));
    uint8_t All = 0xFF, Any = 0;
    for (size_t I = 0; I + 1 < Bytes; ++I) {
        const uint8_t V = uint8_t(Bits[I] ^ Flip);
        Row[I] = V;
        All &= V;
        Any |= V;
    }
    const uint8_t Last = uint8_t((Bits[Bytes - 1] ^ Flip) & Tail);
    Row[Bytes - 1] = Last;
    All &= uint8_t(Last | ~Tail);
    Any |= Last;
    if (All == 0xFF) {
        std::memcpy(R, FWhite.data(), size_t(FOW) * sizeof(double));
        return;
    }
    if (Any == 0) {
        std::fill(R, R + FOW, 0.0);
        return;
    }
    if (FOneToOne) {
        for (int64_t X = 0; X < FW; ++X) R[X] = (Row[X >> 3] >> (7 - (X & 7))) & 1 ? 255.0 : 0.0;
        return;
    }
    for (size_t Index = 0; Index < size_t(FOW); ++Index) {
        const TColumn& C = FColumns[Index];
        if (C.Plain) {
            // Whole numbers, exact in any order, and the part reaching out.
            const int64_t N = C.Hi - C.Lo;
            const uint64_t Span = (LoadHigh(Row + (C.Lo >> 3)) << (C.Lo & 7)) >> (64 - N);
            const uint64_t Right = Span & uint64_t(C.HasRight);
            R[Index] = 255.0 * double(uint64_t(Ones(Span)) - Right) + (Right ? C.RightPart : 0.0);
        } else {
            R[Index] = C.Replay ? ReplaySum(FReplay, C.StepsBegin, C.StepsEnd, Row, false)
                                : ColumnSum(C, FWhite[Index]);
        }
    }
}

}  // namespace velmo
