// TPDFType1Decoder: the Type 2 (CFF) charstring interpreter.
#include "fonts/Type1Decoder.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "fonts/Type1DecoderInternal.h"

namespace velmo {

namespace {

int32_t Bias(size_t Count) { return Count < 1240 ? 107 : Count < 33900 ? 1131 : 32768; }

}  // namespace

// ---- Type 2 interpreter ----

struct TPDFType1Decoder::TType2Run {
    type1walk::TFixedStack<96> St;
    double Transient[32] = {};
    bool WidthPending = true;
    // The width operand, when the charstring gives one.
    bool WidthGiven = false;
    double WidthOperand = 0;
    int32_t HintCount = 0;
    int Depth = 0;
    int64_t Budget = kOperatorBudget;
    bool Ended = false;
};

void TPDFType1Decoder::RunType2(std::string_view Data, TType2Run& R, bool TopLevel) {
    if (R.Depth >= kType2Depth) return;
    ++R.Depth;
    struct TLeave {
        int& D;
        ~TLeave() { --D; }
    } Leave{R.Depth};
    auto& St = R.St;
    constexpr size_t kMaxStack = 96;
    auto Push = [&](double V) {
        if (St.size() < kMaxStack) St.push_back(type1walk::Finite(V));
    };
    auto Pop = [&]() -> double {
        if (St.empty()) return 0;
        const double V = St.back();
        St.pop_back();
        return V;
    };
    auto TakeWidth = [&] {
        R.WidthGiven = true;
        R.WidthOperand = St[0];
        St.erase(St.begin());
    };
    auto Width = [&](bool Odd) {
        if (R.WidthPending && !St.empty() && (St.size() % 2 == 1) == Odd) TakeWidth();
        R.WidthPending = false;
    };
    auto Stems = [&](TOpKind Kind) {
        Width(true);
        const size_t Pairs = St.size() / 2;
        FOps.Add(Kind, St.data() + (St.size() % 2), Pairs * 2);
        R.HintCount += int32_t(Pairs);
        St.clear();
    };
    const size_t N = Data.size();
    size_t At = 0;
    auto B = [&](size_t K) -> int { return K < N ? uint8_t(Data[K]) : 0; };
    while (At < N && !R.Ended) {
        if (--R.Budget < 0) {
            R.Ended = true;
            return;
        }
        const int V = B(At);
        if (V >= 32 || V == 28) {
            size_t Need = V == 28 ? 3 : V <= 246 ? 1 : V <= 254 ? 2 : 5;
            if (At + Need > N) {
                At += 1;  // a number cut short: only its first byte is passed over
                continue;
            }
            if (V == 28)
                Push(double(int16_t(B(At + 1) << 8 | B(At + 2))));
            else if (V <= 246)
                Push(V - 139);
            else if (V <= 250)
                Push((V - 247) * 256 + B(At + 1) + 108);
            else if (V <= 254)
                Push(-(V - 251) * 256 - B(At + 1) - 108);
            else
                Push(double(int32_t(uint32_t(B(At + 1)) << 24 | uint32_t(B(At + 2)) << 16 |
                                    uint32_t(B(At + 3)) << 8 | uint32_t(B(At + 4)))) /
                     65536.0);
            At += Need;
            continue;
        }
        At += 1;
        int Op = V;
        if (V == 12) {
            Op = 1200 + B(At);
            At += 1;
        }
        const size_t C = St.size();
        switch (Op) {
            case 1:
            case 18:
                Stems(okHStem);
                break;
            case 3:
            case 23:
                Stems(okVStem);
                break;
            case 19:
            case 20: {
                if (!St.empty()) Stems(okVStem);
                R.WidthPending = false;
                const size_t Bytes = (size_t(R.HintCount) + 7) / 8;
                std::vector<double> Bits;
                // The format allows 96 stem hints; more give no more bits.
                for (int32_t K = 0; K < std::min<int32_t>(R.HintCount, 96); ++K) {
                    const size_t Pos = At + size_t(K) / 8;
                    Bits.push_back(Pos < N && (B(Pos) >> (7 - K % 8) & 1) ? 1 : 0);
                }
                FOps.Add(Op == 19 ? okHintMask : okCntrMask, Bits.data(), Bits.size());
                At = std::min(N, At + Bytes);
                break;
            }
            case 21: {
                Width(true);
                const double Y = Pop(), X = Pop();
                FOps.Add(okRMoveTo, {X, Y});
                St.clear();
                break;
            }
            case 22:
            case 4: {
                Width(false);
                const double D = Pop();
                FOps.Add(okRMoveTo, {Op == 22 ? D : 0, Op == 4 ? D : 0});
                St.clear();
                break;
            }
            case 5:
                for (size_t K = 0; K + 1 < C; K += 2) FOps.Add(okRLineTo, {St[K], St[K + 1]});
                St.clear();
                break;
            case 6:
            case 7: {
                bool Horizontal = Op == 6;
                for (size_t K = 0; K < C; ++K) {
                    FOps.Add(okRLineTo, {Horizontal ? St[K] : 0, Horizontal ? 0 : St[K]});
                    Horizontal = !Horizontal;
                }
                St.clear();
                break;
            }
            case 8:
                for (size_t K = 0; K + 5 < C; K += 6) FOps.Add(okRRCurveTo, &St[K], 6, "rr");
                St.clear();
                break;
            case 24: {
                size_t K = 0;
                for (; K + 6 + 2 <= C; K += 6) FOps.Add(okRRCurveTo, &St[K], 6, "rr");
                if (K + 1 < C) FOps.Add(okRLineTo, &St[K], 2, "cl");
                St.clear();
                break;
            }
            case 25: {
                size_t K = 0;
                for (; K + 2 + 6 <= C; K += 2) FOps.Add(okRLineTo, &St[K], 2);
                if (K + 5 < C) FOps.Add(okRRCurveTo, &St[K], 6, "lc");
                St.clear();
                break;
            }
            case 26:
            case 27: {
                size_t K = 0;
                double First = 0;
                if (C % 2 == 1) First = St[K++];
                for (; K + 3 < C; K += 4) {
                    if (Op == 26)
                        FOps.Add(okRRCurveTo, {First, St[K], St[K + 1], St[K + 2], 0, St[K + 3]},
                                 "vv");
                    else
                        FOps.Add(okRRCurveTo, {St[K], First, St[K + 1], St[K + 2], St[K + 3], 0},
                                 "hh");
                    First = 0;
                }
                St.clear();
                break;
            }
            case 30:
            case 31: {
                static const char* const VH[] = {"vh1", "vh2", "vh3", "vh4", "vh5"};
                static const char* const HV[] = {"hv1", "hv2", "hv3", "hv4", "hv5"};
                bool Horizontal = Op == 31;
                size_t K = 0;
                int Curve = 0;
                while (K + 3 < C) {
                    const double Last = (C - K == 5) ? St[K + 4] : 0;
                    const char* Label = (Op == 30 ? VH : HV)[Curve < 4 ? Curve : 4];
                    if (Horizontal)
                        FOps.Add(okRRCurveTo, {St[K], 0, St[K + 1], St[K + 2], Last, St[K + 3]},
                                 Label);
                    else
                        FOps.Add(okRRCurveTo, {0, St[K], St[K + 1], St[K + 2], St[K + 3], Last},
                                 Label);
                    K += 4;
                    Horizontal = !Horizontal;
                    ++Curve;
                }
                St.clear();
                break;
            }
            case 10:
            case 29: {
                if (St.empty()) break;
                const std::vector<std::string_view>* List = &FGlobalSubrs;
                if (Op == 10)
                    List = FFDSel >= 0 ? (size_t(FFDSel) < FCIDSubrs.size() ? &FCIDSubrs[size_t(FFDSel)]
                                                                           : nullptr)
                                       : &FSubrs;
                const double Nr = Pop();
                if (!List) break;
                const double I = Nr + Bias(List->size());
                if (I >= 0 && I < double(List->size())) RunType2((*List)[size_t(I)], R, false);
                break;
            }
            case 11:
                return;
            case 14: {
                if (R.WidthPending && (C == 1 || C == 5)) TakeWidth();
                R.WidthPending = false;
                if (St.size() >= 4) {
                    const double* A = &St[St.size() - 4];
                    const double Adx = A[0], Ady = A[1];
                    const int Bc = int(std::clamp(A[2], -1.0, 256.0));
                    const int Ac = int(std::clamp(A[3], -1.0, 256.0));
                    St.clear();
                    ResolveNames();
                    if (Bc >= 0 && Bc <= 255 && Ac >= 0 && Ac <= 255) {
                        const auto Bi = FNameIndex.find(type1walk::StandardNames()[size_t(Bc)]);
                        const auto Ai = FNameIndex.find(type1walk::StandardNames()[size_t(Ac)]);
                        if (Bi != FNameIndex.end() && Ai != FNameIndex.end()) {
                            const int32_t Sel = FFDSel;
                            auto Component = [&](int32_t G) {
                                TType2Run Sub;
                                Sub.Depth = R.Depth;
                                Sub.Budget = R.Budget;
                                FFDSel = G < int32_t(FCIDSelect.size()) ? FCIDSelect[size_t(G)] : -1;
                                RunType2(CharStringOf(G), Sub, true);
                                R.Budget = Sub.Budget;
                            };
                            Component(Bi->second);
                            FOps.Add(okSeac, {0, Adx, Ady});
                            Component(Ai->second);
                            FFDSel = Sel;
                        }
                    }
                }
                St.clear();
                FOps.Add(okEndChar, {});
                R.Ended = true;
                return;
            }
            case 1234:  // hflex
                if (C >= 7) {
                    const double* A = &St[C - 7];
                    FOps.Add(okT2Flex, {A[0], 0, A[1], A[2], A[3], 0, A[4], 0, A[5], -A[2], A[6],
                                        0, 50});
                }
                St.clear();
                break;
            case 1235:
                if (C >= 13) FOps.Add(okT2Flex, &St[C - 13], 13);
                St.clear();
                break;
            case 1236:
                if (C >= 9) {
                    const double* A = &St[C - 9];
                    FOps.Add(okT2Flex, {A[0], A[1], A[2], A[3], A[4], 0, A[5], 0, A[6], A[7], A[8],
                                        -(A[1] + A[3] + A[7]), 50});
                }
                St.clear();
                break;
            case 1237:
                if (C >= 11) {
                    const double* A = &St[C - 11];
                    double Dx = 0, Dy = 0;
                    for (int K = 0; K < 5; ++K) {
                        Dx += A[2 * K];
                        Dy += A[2 * K + 1];
                    }
                    double X6, Y6;
                    if (std::fabs(Dx) > std::fabs(Dy)) {
                        X6 = A[10];
                        Y6 = -Dy;
                    } else {
                        X6 = -Dx;
                        Y6 = A[10];
                    }
                    double F[13];
                    std::copy(A, A + 10, F);
                    F[10] = X6;
                    F[11] = Y6;
                    F[12] = 50;
                    FOps.Add(okT2Flex, F, 13);
                }
                St.clear();
                break;
            case 1203: {
                const double Y = Pop(), X = Pop();
                Push(X != 0 && Y != 0 ? 1 : 0);
                break;
            }
            case 1204: {
                const double Y = Pop(), X = Pop();
                Push(X != 0 || Y != 0 ? 1 : 0);
                break;
            }
            case 1205:
                Push(Pop() == 0 ? 1 : 0);
                break;
            case 1209:
                Push(std::fabs(Pop()));
                break;
            case 1210: {
                const double Y = Pop(), X = Pop();
                Push(X + Y);
                break;
            }
            case 1211: {
                const double Y = Pop(), X = Pop();
                Push(X - Y);
                break;
            }
            case 1212: {
                const double Y = Pop(), X = Pop();
                Push(Y == 0 ? 0 : X / Y);
                break;
            }
            case 1214:
                Push(-Pop());
                break;
            case 1215: {
                const double Y = Pop(), X = Pop();
                Push(X == Y ? 1 : 0);
                break;
            }
            case 1218:
                Pop();
                break;
            case 1220: {
                const double I = Pop(), X = Pop();
                if (I >= 0 && I < 32) R.Transient[size_t(I)] = X;
                break;
            }
            case 1221: {
                const double I = Pop();
                Push(I >= 0 && I < 32 ? R.Transient[size_t(I)] : 0);
                break;
            }
            case 1222: {
                const double V2 = Pop(), V1 = Pop(), S2 = Pop(), S1 = Pop();
                Push(V1 > V2 ? S2 : S1);
                break;
            }
            case 1223:
                FRandom ^= FRandom << 13;
                FRandom ^= FRandom >> 17;
                FRandom ^= FRandom << 5;
                Push(double((FRandom & 0xFFFF) + 1) / 65536.0);
                break;
            case 1224: {
                const double Y = Pop(), X = Pop();
                Push(X * Y);
                break;
            }
            case 1226: {
                const double X = Pop();
                Push(X < 0 ? 0 : std::sqrt(X));
                break;
            }
            case 1227:
                if (!St.empty()) Push(St.back());
                break;
            case 1228:
                if (St.size() >= 2) std::swap(St[St.size() - 1], St[St.size() - 2]);
                break;
            case 1229: {
                const double I = Pop();
                if (St.empty()) break;
                const size_t K = I < 0 ? 0 : size_t(std::min(I, 1e6));
                Push(K < St.size() ? St[St.size() - 1 - K] : 0);
                break;
            }
            case 1230: {
                const double J = Pop(), Nn = Pop();
                if (Nn <= 0 || Nn > double(St.size())) break;
                const size_t Cnt = size_t(Nn);
                const int64_t Shift = int64_t(std::fmod(std::trunc(J), double(Cnt)));
                const size_t Up = size_t((Shift % int64_t(Cnt) + int64_t(Cnt)) % int64_t(Cnt));
                std::rotate(St.end() - int64_t(Cnt), St.end() - int64_t(Up), St.end());
                break;
            }
            case 0:
            case 2:
            case 9:
            case 13:
            case 15:
            case 16:
            case 17:
                FOps.Ops.push_back({okUnknown, nullptr, uint32_t(FOps.Args.size()), 0, Op});
                St.clear();
                break;
            default:
                St.clear();
                break;
        }
    }
    (void)TopLevel;
}

bool TPDFType1Decoder::DecodeType2Charstring(int32_t Index) {
    FOps.Clear();
    FAdvance = 0;
    FOps.Add(okHsbw, {0, 0});
    const std::string_view Data = CharStringOf(Index);
    FFDSel = Index >= 0 && size_t(Index) < FCIDSelect.size() ? FCIDSelect[size_t(Index)] : -1;
    if (Data.empty()) return false;
    TType2Run R;
    RunType2(Data, R, true);
    const auto& [Default, Nominal] =
        FFDSel >= 0 && size_t(FFDSel) < FCIDWidthX.size() ? FCIDWidthX[size_t(FFDSel)] : FWidthX;
    FAdvance = R.WidthGiven ? Nominal + R.WidthOperand : Default;
    return true;
}

}  // namespace velmo
