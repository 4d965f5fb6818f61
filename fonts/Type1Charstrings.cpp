// TPDFType1Decoder: the Type 1 charstring interpreter.
#include "fonts/Type1Decoder.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "fonts/Type1DecoderInternal.h"

namespace velmo {

// ---- Type 1 interpreter ----

struct TPDFType1Decoder::TType1Run {
    type1walk::TFixedStack<512> St;
    std::vector<double> PS;
    bool Flex = false;
    int FlexIndex = 0;
    double FlexPts[14] = {};
    int Depth = 0;
    int64_t Budget = kOperatorBudget;
    bool Stop = false;
    int KnownResults = 0;
};

bool TPDFType1Decoder::Type1Seac(TType1Run& R, double Asb, double Adx, double Ady, int Bchar,
                                 int Achar) {
    if (Bchar < 0 || Bchar > 255 || Achar < 0 || Achar > 255) return false;
    const std::string& BN = type1walk::StandardNames()[size_t(Bchar)];
    const std::string& AN = type1walk::StandardNames()[size_t(Achar)];
    ResolveNames();
    const auto B = FNameIndex.find(BN), A = FNameIndex.find(AN);
    if (BN.empty() || AN.empty() || B == FNameIndex.end() || A == FNameIndex.end()) return false;
    // Base and accent run one after the other, from the slot of this depth.
    std::string& Plain = PlainSlot(R.Depth);
    DecryptCharstringInto(CharStringOf(B->second), Plain);
    R.St.clear();
    RunType1(Plain, R);
    R.Stop = false;
    FOps.Add(okSeac, {Asb, Adx, Ady});
    DecryptCharstringInto(CharStringOf(A->second), Plain);
    R.St.clear();
    RunType1(Plain, R);
    R.Stop = true;
    return true;
}

void TPDFType1Decoder::RunType1(std::string_view Plain, TType1Run& R) {
    ++R.Depth;
    struct TLeave {
        int& D;
        ~TLeave() { --D; }
    } Leave{R.Depth};
    if (R.Depth >= kType1Depth) return;
    auto Push = [&](double V) {
        if (R.St.size() < 512) R.St.push_back(V);
    };
    // The top N operands, first pushed first; missing ones read as 0.
    auto Take = [&](size_t N, double* Out) {
        const size_t Have = std::min(N, R.St.size());
        for (size_t K = 0; K < N - Have; ++K) Out[K] = 0;
        for (size_t K = 0; K < Have; ++K) Out[N - Have + K] = R.St[R.St.size() - Have + K];
        R.St.resize(R.St.size() - Have);
    };
    const size_t N = Plain.size();
    size_t At = 0;
    auto B = [&](size_t K) -> int { return uint8_t(Plain[K]); };
    while (At < N && !R.Stop) {
        if (--R.Budget < 0) {
            R.Stop = true;
            return;
        }
        const int V = B(At);
        if (V >= 32) {
            if (V <= 246) {
                Push(V - 139);
                At += 1;
            } else if (V <= 250) {
                if (At + 1 >= N) return;
                Push((V - 247) * 256 + B(At + 1) + 108);
                At += 2;
            } else if (V <= 254) {
                if (At + 1 >= N) return;
                Push(-(V - 251) * 256 - B(At + 1) - 108);
                At += 2;
            } else {
                if (At + 4 >= N) return;
                Push(double(int32_t(uint32_t(B(At + 1)) << 24 | uint32_t(B(At + 2)) << 16 |
                                    uint32_t(B(At + 3)) << 8 | uint32_t(B(At + 4)))));
                At += 5;
            }
            continue;
        }
        At += 1;
        int Op = V;
        if (V == 12) {
            if (At >= N) return;
            Op = 1200 + B(At);
            At += 1;
        }
        double A[6];
        switch (Op) {
            case 1:
                Take(2, A);
                FOps.Add(okHStem, A, 2);
                R.St.clear();
                break;
            case 3:
                Take(2, A);
                FOps.Add(okVStem, A, 2);
                R.St.clear();
                break;
            case 4:
            case 21:
            case 22: {
                if (Op == 21) {
                    Take(2, A);
                } else {
                    Take(1, A);
                    A[1] = Op == 4 ? A[0] : 0;
                    if (Op == 4) A[0] = 0;
                }
                if (R.Flex && R.FlexIndex >= 0 && R.FlexIndex <= 6) {
                    R.FlexPts[2 * R.FlexIndex] = A[0];
                    R.FlexPts[2 * R.FlexIndex + 1] = A[1];
                } else {
                    FOps.Add(okRMoveTo, A, 2);
                }
                R.St.clear();
                break;
            }
            case 5:
                Take(2, A);
                FOps.Add(okRLineTo, A, 2);
                R.St.clear();
                break;
            case 6:
                Take(1, A);
                FOps.Add(okRLineTo, {A[0], 0});
                R.St.clear();
                break;
            case 7:
                Take(1, A);
                FOps.Add(okRLineTo, {0, A[0]});
                R.St.clear();
                break;
            case 8:
                Take(6, A);
                FOps.Add(okRRCurveTo, A, 6, "rr");
                R.St.clear();
                break;
            case 9:
                FOps.Add(okClosePath, {});
                R.St.clear();
                break;
            case 10: {
                Take(1, A);
                std::string& S = PlainSlot(R.Depth);
                DecryptCharstringInto(Subr(int32_t(std::clamp(A[0], -1.0, 2e9))), S);
                RunType1(S, R);
                break;
            }
            case 11:
                return;
            case 1200:
                FOps.Add(okDotSection, {});
                R.St.clear();
                break;
            case 1201:
                FOps.Add(okVStem3, {});
                R.St.clear();
                break;
            case 1202:
                FOps.Add(okHStem3, {});
                R.St.clear();
                break;
            case 1206: {
                Take(5, A);
                R.St.clear();
                Type1Seac(R, A[0], A[1], A[2], int(std::clamp(A[3], -1.0, 256.0)),
                          int(std::clamp(A[4], -1.0, 256.0)));
                R.Stop = true;
                return;
            }
            case 1207:
                Take(4, A);
                FOps.Add(okSbw, A, 4);
                R.St.clear();
                break;
            case 1212:
                Take(2, A);
                Push(A[1] == 0 ? 0 : type1walk::Finite(A[0] / A[1]));
                break;
            case 1216: {
                Take(2, A);
                const int Other = int(std::clamp(A[1], -1.0, 1e6));
                const size_t Count = size_t(std::clamp(A[0], 0.0, double(R.St.size())));
                if (Other == 0 && Count >= 3) {
                    double F[3];
                    Take(3, F);
                    if (R.Flex && R.FlexIndex == 7) FOps.Add(okFlex, R.FlexPts, 14);
                    R.Flex = false;
                    R.FlexIndex = 0;
                    R.PS.push_back(F[2]);
                    R.PS.push_back(F[1]);
                } else if (Other == 1) {
                    R.Flex = true;
                    R.FlexIndex = 0;
                    R.St.resize(R.St.size() - Count);
                } else if (Other == 2) {
                    ++R.FlexIndex;
                    R.St.resize(R.St.size() - Count);
                } else if (Other == 3) {
                    R.St.resize(R.St.size() - Count);
                    R.PS.push_back(3);
                } else {
                    // Othersubrs without a meaning here hand their arguments
                    // back to the pops that follow them.
                    R.KnownResults = int(Count);
                }
                break;
            }
            case 1217:
                if (R.KnownResults > 0) {
                    --R.KnownResults;
                } else if (!R.PS.empty()) {
                    Push(R.PS.back());
                    R.PS.pop_back();
                } else {
                    Push(0);
                }
                break;
            case 1233:
                Take(2, A);
                FOps.Add(okSetCurrentPoint, A, 2);
                R.St.clear();
                break;
            case 13:
                Take(2, A);
                FOps.Add(okHsbw, A, 2);
                R.St.clear();
                break;
            case 14:
                FOps.Add(okEndChar, {});
                R.St.clear();
                R.Stop = true;
                return;
            case 30:
                Take(4, A);
                FOps.Add(okRRCurveTo, {0, A[0], A[1], A[2], A[3], 0}, "vh");
                R.St.clear();
                break;
            case 31:
                Take(4, A);
                FOps.Add(okRRCurveTo, {A[0], 0, A[1], A[2], 0, A[3]}, "hv");
                R.St.clear();
                break;
            default:
                break;
        }
    }
}

bool TPDFType1Decoder::DecodeType1Charstring(int32_t Index) {
    FOps.Clear();
    FAdvance = 0;
    std::string& Plain = PlainSlot(0);
    DecryptCharstringInto(CharStringOf(Index), Plain);
    if (Plain.empty()) return false;
    TType1Run R;
    RunType1(Plain, R);
    for (const TOp& Op : FOps.Ops)
        if ((Op.Kind == okHsbw && Op.Count >= 2) || (Op.Kind == okSbw && Op.Count >= 3)) {
            FAdvance = FOps.Args[Op.First + (Op.Kind == okHsbw ? 1 : 2)];
            break;
        }
    return true;
}

}  // namespace velmo
