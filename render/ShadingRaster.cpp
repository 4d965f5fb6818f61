#include "render/ShadingRaster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <list>
#include <mutex>
#include <span>
#include <unordered_map>

#include "render/DeviceCoords.h"

namespace velmo {

namespace {

constexpr int32_t kMaxValues = 32;
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;

bool InvertMatrix(const TPDFXForm& M, TPDFXForm& R) {
    const double Det = M.eM11 * M.eM22 - M.eM12 * M.eM21;
    if (!std::isfinite(Det) || std::fabs(Det) < 1e-300) return false;
    R.eM11 = M.eM22 / Det;
    R.eM12 = -M.eM12 / Det;
    R.eM21 = -M.eM21 / Det;
    R.eM22 = M.eM11 / Det;
    R.eDx = (M.eM21 * M.eDy - M.eM22 * M.eDx) / Det;
    R.eDy = (M.eM12 * M.eDx - M.eM11 * M.eDy) / Det;
    return std::isfinite(R.eM11) && std::isfinite(R.eM12) && std::isfinite(R.eM21) &&
           std::isfinite(R.eM22) && std::isfinite(R.eDx) && std::isfinite(R.eDy);
}

inline void Map(const TPDFXForm& M, double X, double Y, double& OX, double& OY) {
    OX = X * M.eM11 + Y * M.eM21 + M.eDx;
    OY = X * M.eM12 + Y * M.eM22 + M.eDy;
}

// Turns vertex or pixel values into an opaque ARGB pixel.
class TColorizer {
public:
    explicit TColorizer(const TVPLShading& S) : FS(S) {}

    uint32_t Color(const double* In, int32_t Count) {
        const double* V = In;
        int32_t N = Count;
        if (!FS.Functions.empty()) {
            N = Values(In, Count);
            V = FValues.data();
        }
        return ColorOf(V, N);
    }
    // The colour components the functions give for In, in Components();
    // their count.
    int32_t Values(const double* In, int32_t Count) {
        int32_t N = 0;
        // One function gives every component, else one each.
        const size_t Outputs = FS.Functions.size() == 1 ? size_t(FS.Components) : 1;
        for (const auto& F : FS.Functions) {
            FOut.assign(Outputs, 0);
            F->RunFunction(std::span<const double>(In, size_t(Count)), std::span<double>(FOut));
            for (double O : FOut)
                if (N < kMaxValues) FValues[size_t(N++)] = O;
        }
        return N;
    }
    const double* Components() const { return FValues.data(); }
    uint32_t ColorOf(const double* V, int32_t N) const {
        return 0xFF000000u | (FS.ToRGB(V, N) & 0xFFFFFF);
    }
    // ColorOf of Pixels sets of N components laid one after another.
    void ColorsOf(const double* V, int32_t N, int32_t Pixels, uint32_t* Out) const {
        if (FS.ToRGBRun) {
            FS.ToRGBRun(V, N, Pixels, Out);
            for (int32_t I = 0; I < Pixels; ++I) Out[I] = 0xFF000000u | (Out[I] & 0xFFFFFF);
            return;
        }
        for (int32_t I = 0; I < Pixels; ++I) Out[I] = ColorOf(V + size_t(I) * size_t(N), N);
    }

private:
    const TVPLShading& FS;
    std::vector<double> FOut;
    std::array<double, kMaxValues> FValues{};
};

uint32_t Lerp(uint32_t A, uint32_t B, double T) {
    uint32_t R = 0xFF000000u;
    for (int Shift = 0; Shift <= 16; Shift += 8) {
        const double X = double((A >> Shift) & 0xFF), Y = double((B >> Shift) & 0xFF);
        R |= uint32_t(std::lround(X + (Y - X) * T)) << Shift;
    }
    return R;
}

// The colour of every sample of a shading's function over its domain.
std::shared_ptr<const std::vector<uint32_t>> SampleTable(const TVPLShading& S, int32_t Samples) {
    TColorizer C(S);
    auto Table = std::make_shared<std::vector<uint32_t>>(size_t(Samples));
    for (int32_t I = 0; I < Samples; ++I) {
        const double T = S.Domain[0] + (S.Domain[1] - S.Domain[0]) * I / (Samples - 1);
        (*Table)[size_t(I)] = C.Color(&T, 1);
    }
    return Table;
}

// The tables sampled so far, for every renderer of the process: a table
// depends on the shading alone, and its functions (a PostScript program, a
// tint transform) may cost far more than the pixels that use them.
class TTableCache {
public:
    std::shared_ptr<const std::vector<uint32_t>> Find(const TVPLShading& S, int32_t Samples) {
        const TKey K = KeyOf(S, Samples);
        {
            std::lock_guard<std::mutex> Lock(FMutex);
            if (auto It = FIndex.find(K); It != FIndex.end()) {
                FUses.splice(FUses.begin(), FUses, It->second);
                return It->second->Table;
            }
        }
        // Sampled outside the lock; a shading's functions serve one thread.
        auto Table = SampleTable(S, Samples);
        std::lock_guard<std::mutex> Lock(FMutex);
        if (FIndex.contains(K)) return Table;
        FUses.push_front(TEntry{K, Table});
        FIndex.emplace(K, FUses.begin());
        FBytes += Bytes(*Table);
        while (FBytes > kShadingTableCacheBytes && FUses.size() > 1) {
            FBytes -= Bytes(*FUses.back().Table);
            FIndex.erase(FUses.back().Key);
            FUses.pop_back();
        }
        return Table;
    }

    void Clear() {
        std::list<TEntry> Uses;
        std::unordered_map<TKey, std::list<TEntry>::iterator, THash> Index;
        {
            std::lock_guard<std::mutex> Lock(FMutex);
            Uses.swap(FUses);
            Index.swap(FIndex);
            FBytes = 0;
        }
    }

private:
    // The functions and the domain are part of the key too, so that a
    // shading changed in place after drawing is not given a stale table.
    struct TKey {
        uint64_t Serial = 0;
        int32_t Samples = 0;
        double D0 = 0, D1 = 0;
        const TPDFFunction* Function = nullptr;
        size_t Functions = 0;
        bool operator==(const TKey&) const = default;
    };
    struct THash {
        size_t operator()(const TKey& K) const {
            size_t H = std::hash<uint64_t>()(K.Serial);
            auto Mix = [&H](size_t V) { H ^= V + 0x9e3779b97f4a7c15ull + (H << 6) + (H >> 2); };
            Mix(std::hash<int32_t>()(K.Samples));
            Mix(std::hash<double>()(K.D0));
            Mix(std::hash<double>()(K.D1));
            Mix(std::hash<const void*>()(K.Function));
            Mix(K.Functions);
            return H;
        }
    };
    struct TEntry {
        TKey Key;
        std::shared_ptr<const std::vector<uint32_t>> Table;
    };
    static TKey KeyOf(const TVPLShading& S, int32_t Samples) {
        return TKey{S.Serial.Value(), Samples, S.Domain[0], S.Domain[1],
                    S.Functions.empty() ? nullptr : S.Functions.front().get(),
                    S.Functions.size()};
    }
    static size_t Bytes(const std::vector<uint32_t>& T) {
        return T.size() * sizeof(uint32_t) + sizeof(TEntry) + 64;
    }

    std::mutex FMutex;
    std::list<TEntry> FUses;  // most recent first
    std::unordered_map<TKey, std::list<TEntry>::iterator, THash> FIndex;
    size_t FBytes = 0;
};

TTableCache& Tables() {
    static TTableCache Cache;
    return Cache;
}

// Colour lookup along the parameter of an axial or radial shading, s in
// [0, 1] of the axis: the ramp when given, else the function sampled
// finely enough for every device pixel.
class TParamTable {
public:
    TParamTable(const TVPLShading& S, int32_t Samples) {
        if (!S.Ramp.empty()) {
            FRamp = &S.Ramp;
            return;
        }
        FTable = Tables().Find(S, Samples);
    }
    uint32_t At(double S) const {
        // A function of a broken file may yield NaN, which clamp passes
        // through and which would then index anywhere.
        S = std::isnan(S) ? 0.0 : std::clamp(S, 0.0, 1.0);
        if (FRamp != nullptr) {
            const auto& R = *FRamp;
            if (R.size() == 1) return 0xFF000000u | R[0];
            const double P = S * double(R.size() - 1);
            const size_t I = std::min(size_t(P), R.size() - 2);
            return Lerp(0xFF000000u | R[I], 0xFF000000u | R[I + 1], P - double(I));
        }
        const std::vector<uint32_t>& T = *FTable;
        return T[size_t(std::lround(S * double(T.size() - 1)))];
    }

private:
    const std::vector<uint32_t>* FRamp = nullptr;
    std::shared_ptr<const std::vector<uint32_t>> FTable;
};

// ---- Mesh data -------------------------------------------------------------

class TBitReader {
public:
    explicit TBitReader(const std::string& D) : FData(D) {}
    bool Read(int32_t Bits, uint64_t& V) {
        V = 0;
        if (Bits <= 0 || Bits > 32) return false;
        if (FBit + uint64_t(Bits) > uint64_t(FData.size()) * 8) return false;
        for (int32_t I = 0; I < Bits; ++I, ++FBit) {
            const uint8_t B = uint8_t(FData[size_t(FBit >> 3)]);
            V = (V << 1) | ((B >> (7 - (FBit & 7))) & 1);
        }
        return true;
    }
    void Align() { FBit = (FBit + 7) & ~uint64_t(7); }

private:
    const std::string& FData;
    uint64_t FBit = 0;
};

struct TVertex {
    double X = 0, Y = 0;  // device
    std::array<double, kMaxValues> V{};
};

class TMeshReader {
public:
    TMeshReader(const TVPLShading& S, const TPDFXForm& ToDevice)
        : FS(S), FBits(S.Data), FM(ToDevice), FN(std::min(S.VertexValues(), kMaxValues)) {}

    bool Usable() const {
        const int32_t BC = FS.BitsPerCoordinate, BV = FS.BitsPerComponent;
        const bool CoordOk = BC == 1 || BC == 2 || BC == 4 || BC == 8 || BC == 12 || BC == 16 ||
                             BC == 24 || BC == 32;
        const bool CompOk = BV == 1 || BV == 2 || BV == 4 || BV == 8 || BV == 12 || BV == 16;
        return CoordOk && CompOk && FN > 0 && FS.Decode.size() >= size_t(4 + 2 * FN);
    }
    bool Flag(uint64_t& F) { return FBits.Read(FS.BitsPerFlag, F); }
    bool Point(double& X, double& Y) {
        uint64_t A, B;
        if (!FBits.Read(FS.BitsPerCoordinate, A) || !FBits.Read(FS.BitsPerCoordinate, B))
            return false;
        const double Max = std::ldexp(1.0, FS.BitsPerCoordinate) - 1;
        const double SX = FS.Decode[0] + double(A) * (FS.Decode[1] - FS.Decode[0]) / Max;
        const double SY = FS.Decode[2] + double(B) * (FS.Decode[3] - FS.Decode[2]) / Max;
        Map(FM, SX, SY, X, Y);
        return std::isfinite(X) && std::isfinite(Y);
    }
    bool Values(std::array<double, kMaxValues>& V) {
        const double Max = std::ldexp(1.0, FS.BitsPerComponent) - 1;
        for (int32_t I = 0; I < FN; ++I) {
            uint64_t C;
            if (!FBits.Read(FS.BitsPerComponent, C)) return false;
            const double Lo = FS.Decode[size_t(4 + 2 * I)], Hi = FS.Decode[size_t(5 + 2 * I)];
            V[size_t(I)] = Lo + double(C) * (Hi - Lo) / Max;
        }
        return true;
    }
    bool Vertex(TVertex& T) { return Point(T.X, T.Y) && Values(T.V); }
    void Align() { FBits.Align(); }
    int32_t Count() const { return FN; }

private:
    const TVPLShading& FS;
    TBitReader FBits;
    TPDFXForm FM;
    int32_t FN;
};

// ---- Pixel painting ----------------------------------------------------------

class TCanvasImage {
public:
    TCanvasImage(const TVPLShading& S, const TPDFXForm& ToDevice, int32_t X0, int32_t Y0,
                 int32_t W, int32_t H, std::vector<uint32_t>& Px)
        : FS(S), FX0(X0), FY0(Y0), FW(W), FH(H), FPx(Px), FColor(S) {
        FHasBox = S.HasBBox && InvertMatrix(ToDevice, FInv);
    }

    // Inside the shading's box (always, without one).
    bool InBox(double DX, double DY) const {
        if (!FHasBox) return true;
        double X, Y;
        Map(FInv, DX, DY, X, Y);
        return X >= FS.BBox[0] && X <= FS.BBox[2] && Y >= FS.BBox[1] && Y <= FS.BBox[3];
    }

    void Triangle(const TVertex& A, const TVertex& B, const TVertex& C, int32_t N) {
        if (++FTriangles > kMaxShadingTriangles) throw EPDFFunctionError("Shading too complex");
        const double MinX = std::min({A.X, B.X, C.X}), MaxX = std::max({A.X, B.X, C.X});
        const double MinY = std::min({A.Y, B.Y, C.Y}), MaxY = std::max({A.Y, B.Y, C.Y});
        // Vertices far outside the page, or not numbers at all, give bounds
        // that are still integers; such a triangle then draws nothing.
        const int32_t PX0 = std::max(FX0, FloorCoord(MinX - 0.5));
        const int32_t PX1 = std::min(FX0 + FW - 1, CeilCoord(MaxX));
        const int32_t PY0 = std::max(FY0, FloorCoord(MinY - 0.5));
        const int32_t PY1 = std::min(FY0 + FH - 1, CeilCoord(MaxY));
        if (PX0 > PX1 || PY0 > PY1) return;
        const double Den = (B.Y - C.Y) * (A.X - C.X) + (C.X - B.X) * (A.Y - C.Y);
        if (!(std::fabs(Den) > 1e-12)) return;
        std::array<double, kMaxValues> V{};
        const double Eps = -1e-9;
        for (int32_t Y = PY0; Y <= PY1; ++Y) {
            const double CY = Y + 0.5;
            for (int32_t X = PX0; X <= PX1; ++X) {
                const double CX = X + 0.5;
                const double L1 = ((B.Y - C.Y) * (CX - C.X) + (C.X - B.X) * (CY - C.Y)) / Den;
                const double L2 = ((C.Y - A.Y) * (CX - C.X) + (A.X - C.X) * (CY - C.Y)) / Den;
                const double L3 = 1 - L1 - L2;
                if (L1 < Eps || L2 < Eps || L3 < Eps) continue;
                if (!InBox(CX, CY)) continue;
                for (int32_t I = 0; I < N; ++I)
                    V[size_t(I)] =
                        L1 * A.V[size_t(I)] + L2 * B.V[size_t(I)] + L3 * C.V[size_t(I)];
                Set(X, Y, FColor.Color(V.data(), N));
            }
        }
    }

    void Set(int32_t X, int32_t Y, uint32_t C) {
        FPx[size_t(Y - FY0) * size_t(FW) + size_t(X - FX0)] = C;
    }

    TColorizer& Colorizer() { return FColor; }

private:
    const TVPLShading& FS;
    int32_t FX0, FY0, FW, FH;
    std::vector<uint32_t>& FPx;
    TColorizer FColor;
    TPDFXForm FInv{};
    bool FHasBox = false;
    int64_t FTriangles = 0;
};

// ---- Patches -----------------------------------------------------------------

struct TPatch {
    std::array<std::array<TPDFDoublePoint, 4>, 4> P{};  // P[u][v]
    std::array<std::array<double, kMaxValues>, 4> C{};  // (0,0) (0,1) (1,1) (1,0)
};

double Bern(int I, double T) {
    const double S = 1 - T;
    switch (I) {
        case 0:
            return S * S * S;
        case 1:
            return 3 * T * S * S;
        case 2:
            return 3 * T * T * S;
        default:
            return T * T * T;
    }
}

void PaintPatch(const TPatch& Pt, int32_t N, TCanvasImage& Img) {
    double MinX = 1e300, MaxX = -1e300, MinY = 1e300, MaxY = -1e300;
    for (const auto& Row : Pt.P)
        for (const auto& Q : Row) {
            MinX = std::min(MinX, Q.X);
            MaxX = std::max(MaxX, Q.X);
            MinY = std::min(MinY, Q.Y);
            MaxY = std::max(MaxY, Q.Y);
        }
    // Cells of about a pixel, at most kMaxPatchSubdivision a side.
    const double Extent = std::max(MaxX - MinX, MaxY - MinY);
    const int32_t Cells =
        std::clamp(CeilCoord(Extent, 1e6), 1, kMaxPatchSubdivision);
    std::vector<TVertex> Grid(size_t(Cells + 1) * size_t(Cells + 1));
    for (int32_t I = 0; I <= Cells; ++I) {
        const double U = double(I) / Cells;
        for (int32_t J = 0; J <= Cells; ++J) {
            const double V = double(J) / Cells;
            TVertex& T = Grid[size_t(I) * size_t(Cells + 1) + size_t(J)];
            T.X = T.Y = 0;
            for (int A = 0; A < 4; ++A)
                for (int B = 0; B < 4; ++B) {
                    const double W = Bern(A, U) * Bern(B, V);
                    T.X += W * Pt.P[size_t(A)][size_t(B)].X;
                    T.Y += W * Pt.P[size_t(A)][size_t(B)].Y;
                }
            for (int32_t K = 0; K < N; ++K)
                T.V[size_t(K)] = (1 - U) * (1 - V) * Pt.C[0][size_t(K)] +
                                 (1 - U) * V * Pt.C[1][size_t(K)] + U * V * Pt.C[2][size_t(K)] +
                                 U * (1 - V) * Pt.C[3][size_t(K)];
        }
    }
    for (int32_t I = 0; I < Cells; ++I)
        for (int32_t J = 0; J < Cells; ++J) {
            const TVertex& A = Grid[size_t(I) * size_t(Cells + 1) + size_t(J)];
            const TVertex& B = Grid[size_t(I) * size_t(Cells + 1) + size_t(J + 1)];
            const TVertex& C = Grid[size_t(I + 1) * size_t(Cells + 1) + size_t(J + 1)];
            const TVertex& D = Grid[size_t(I + 1) * size_t(Cells + 1) + size_t(J)];
            Img.Triangle(A, B, C, N);
            Img.Triangle(A, C, D, N);
        }
}

void FillCoonsInterior(TPatch& T) {
    auto& P = T.P;
    auto Mix = [&](int A0, int A1, int B0, int B1, int C0, int C1, int D0, int D1, int E0, int E1,
                   int F0, int F1, int G0, int G1, int H0, int H1) {
        // (-4a + 6(b + c) - 2(d + e) + 3(f + g) - h) / 9
        TPDFDoublePoint R;
        R.X = (-4 * P[A0][A1].X + 6 * (P[B0][B1].X + P[C0][C1].X) -
               2 * (P[D0][D1].X + P[E0][E1].X) + 3 * (P[F0][F1].X + P[G0][G1].X) - P[H0][H1].X) /
              9;
        R.Y = (-4 * P[A0][A1].Y + 6 * (P[B0][B1].Y + P[C0][C1].Y) -
               2 * (P[D0][D1].Y + P[E0][E1].Y) + 3 * (P[F0][F1].Y + P[G0][G1].Y) - P[H0][H1].Y) /
              9;
        return R;
    };
    P[1][1] = Mix(0, 0, 0, 1, 1, 0, 0, 3, 3, 0, 3, 1, 1, 3, 3, 3);
    P[1][2] = Mix(0, 3, 0, 2, 1, 3, 0, 0, 3, 3, 3, 2, 1, 0, 3, 0);
    P[2][2] = Mix(3, 3, 3, 2, 2, 3, 3, 0, 0, 3, 2, 0, 0, 2, 0, 0);
    P[2][1] = Mix(3, 0, 3, 1, 2, 0, 3, 3, 0, 0, 1, 0, 2, 3, 0, 3);
}

// The boundary of a patch in stream order: P[u][v] indices.
constexpr std::array<std::array<int, 2>, 12> kBoundary = {{{0, 0},
                                                           {0, 1},
                                                           {0, 2},
                                                           {0, 3},
                                                           {1, 3},
                                                           {2, 3},
                                                           {3, 3},
                                                           {3, 2},
                                                           {3, 1},
                                                           {3, 0},
                                                           {2, 0},
                                                           {1, 0}}};

void PaintPatches(TMeshReader& M, bool Tensor, TCanvasImage& Img) {
    TPatch Prev;
    bool HavePrev = false;
    const int32_t N = M.Count();
    for (;;) {
        uint64_t Flag;
        if (!M.Flag(Flag)) break;
        TPatch T;
        int First = 0;
        if (Flag != 0) {
            if (!HavePrev || Flag > 3) break;
            // The shared edge of the previous patch, from its corner Flag.
            const int Start = int(Flag) * 3;
            for (int K = 0; K < 4; ++K) {
                const auto& From = kBoundary[size_t((Start + K) % 12)];
                T.P[0][size_t(K)] = Prev.P[size_t(From[0])][size_t(From[1])];
            }
            // Corner colours in boundary order: 0 (0,0), 1 (0,3), 2 (3,3), 3 (3,0).
            T.C[0] = Prev.C[size_t(Flag % 4)];
            T.C[1] = Prev.C[size_t((Flag + 1) % 4)];
            First = 4;
        }
        bool Ok = true;
        for (int K = First; K < 12 && Ok; ++K) {
            TPDFDoublePoint& Q = T.P[size_t(kBoundary[size_t(K)][0])][size_t(kBoundary[size_t(K)][1])];
            Ok = M.Point(Q.X, Q.Y);
        }
        if (Ok && Tensor) {
            Ok = M.Point(T.P[1][1].X, T.P[1][1].Y) && M.Point(T.P[1][2].X, T.P[1][2].Y) &&
                 M.Point(T.P[2][2].X, T.P[2][2].Y) && M.Point(T.P[2][1].X, T.P[2][1].Y);
        }
        for (int K = First == 0 ? 0 : 2; K < 4 && Ok; ++K) Ok = M.Values(T.C[size_t(K)]);
        if (!Ok) break;
        M.Align();
        if (!Tensor) FillCoonsInterior(T);
        PaintPatch(T, N, Img);
        Prev = T;
        HavePrev = true;
    }
}

void PaintFreeForm(TMeshReader& M, TCanvasImage& Img) {
    TVertex A, B, C;
    int32_t Have = 0;
    for (;;) {
        uint64_t Flag;
        if (!M.Flag(Flag)) break;
        TVertex V;
        if (!M.Vertex(V)) break;
        M.Align();
        if (Flag == 0 || Have < 3) {
            // A new triangle begins; the flags of its second and third
            // vertices are not read.
            if (Have >= 3) Have = 0;
            if (Have == 0) A = V;
            else if (Have == 1) B = V;
            else {
                C = V;
                Img.Triangle(A, B, C, M.Count());
            }
            ++Have;
            continue;
        }
        if (Flag == 1) {
            A = B;
            B = C;
        } else if (Flag == 2) {
            B = C;
        } else {
            break;
        }
        C = V;
        Img.Triangle(A, B, C, M.Count());
    }
}

void PaintLattice(TMeshReader& M, int32_t PerRow, TCanvasImage& Img) {
    if (PerRow < 2) return;
    std::vector<TVertex> Above, Row;
    for (;;) {
        Row.clear();
        for (int32_t I = 0; I < PerRow; ++I) {
            TVertex V;
            if (!M.Vertex(V)) return;
            M.Align();
            Row.push_back(V);
        }
        if (!Above.empty())
            for (int32_t I = 0; I + 1 < PerRow; ++I) {
                Img.Triangle(Above[size_t(I)], Above[size_t(I + 1)], Row[size_t(I)], M.Count());
                Img.Triangle(Above[size_t(I + 1)], Row[size_t(I + 1)], Row[size_t(I)], M.Count());
            }
        std::swap(Above, Row);
    }
}

// The colour components of a function-based shading at a device pixel
// (into V, their count in N); false where the shading does not paint it
// (outside its box or its domain).
bool FunctionValues(const TVPLShading& S, const TPDFXForm& Inv, const TPDFXForm& MInv,
                    TCanvasImage& Img, double DX, double DY, double* V, int32_t& N) {
    if (!Img.InBox(DX, DY)) return false;
    double SX, SY, U, W;
    Map(Inv, DX, DY, SX, SY);
    Map(MInv, SX, SY, U, W);
    if (U < S.Domain[0] || U > S.Domain[1] || W < S.Domain[2] || W > S.Domain[3]) return false;
    const double In[2] = {U, W};
    N = Img.Colorizer().Values(In, 2);
    std::copy(Img.Colorizer().Components(), Img.Colorizer().Components() + N, V);
    return true;
}

// A function-based shading: its function is evaluated at the corners of
// cells of kFunctionCell pixels a side, and a cell over which the
// function runs evenly (at its centre and the middle of each side,
// evaluated too, the colour is that of the corners' components
// interpolated there) takes each pixel's colour from the corners'
// components interpolated bilinearly; every other cell, one the shading's
// edge crosses or where the function bends or jumps, is evaluated at each
// pixel. A smooth function is thus evaluated some six times every
// kFunctionCell² pixels instead of at each one.
constexpr int32_t kFunctionCell = 8;

void PaintFunctionShading(const TVPLShading& S, const TPDFXForm& Inv, const TPDFXForm& MInv,
                          int32_t X0, int32_t Y0, int32_t W, int32_t H, TCanvasImage& Img) {
    TColorizer& Colors = Img.Colorizer();
    auto Exact = [&](int32_t X, int32_t Y) {
        double V[kMaxValues];
        int32_t N = 0;
        if (FunctionValues(S, Inv, MInv, Img, X0 + X + 0.5, Y0 + Y + 0.5, V, N))
            Img.Set(X0 + X, Y0 + Y, Colors.ColorOf(V, N));
    };
    // The components at a point, or false where the shading does not paint
    // it or its function fails there (a corner or probe may lie past the
    // pixels drawn): such a cell goes to the exact path, which fails only
    // where the pixels themselves do.
    auto Sample = [&](int32_t X, int32_t Y, double* V, int32_t& N) {
        try {
            return FunctionValues(S, Inv, MInv, Img, X0 + X + 0.5, Y0 + Y + 0.5, V, N);
        } catch (const std::exception&) {
            return false;
        }
    };
    const int32_t GW = (W + kFunctionCell - 1) / kFunctionCell + 1;
    const int32_t GH = (H + kFunctionCell - 1) / kFunctionCell + 1;
    struct TNode {
        bool Ok = false;
        int32_t N = 0;
        double V[kMaxValues];
    };
    std::vector<TNode> Node(size_t(GW) * 2);  // two rows of corners in turn
    auto Fill = [&](int32_t GY) {
        for (int32_t GX = 0; GX < GW; ++GX) {
            TNode& T = Node[size_t(GY % 2) * size_t(GW) + size_t(GX)];
            T.Ok = Sample(GX * kFunctionCell, GY * kFunctionCell, T.V, T.N);
        }
    };
    double Mix[kMaxValues];
    // Out := the components bilinearly between the corners at (TX, TY).
    auto Between = [](const TNode& A, const TNode& B, const TNode& C, const TNode& D, double TX,
                      double TY, double* Out) {
        for (int32_t K = 0; K < A.N; ++K)
            Out[K] = (A.V[K] * (1 - TX) + B.V[K] * TX) * (1 - TY) +
                     (C.V[K] * (1 - TX) + D.V[K] * TX) * TY;
    };
    // The middle of a side is shared with the neighbouring cell: a probe
    // evaluated for one cell is kept for the other (Known), so a smooth
    // function costs four evaluations a cell, not six.
    struct TProbe {
        bool Known = false, Ok = false;
        int32_t N = 0;
        double V[kMaxValues];
    };
    std::vector<TProbe> Sides(size_t(GW) * 2);  // the middles of the cells' top and bottom sides
    TProbe Left, Right;
    auto Probe = [&](TProbe& P, int32_t X, int32_t Y) -> TProbe& {
        if (!P.Known) {
            P.Ok = Sample(X, Y, P.V, P.N);
            P.Known = true;
        }
        return P;
    };
    double Run[kFunctionCell * kMaxValues];
    uint32_t RunColors[kFunctionCell];
    Fill(0);
    for (int32_t GY = 0; GY + 1 < GH; ++GY) {
        Fill(GY + 1);
        TProbe* Tops = &Sides[size_t(GY % 2) * size_t(GW)];
        TProbe* Bottoms = &Sides[size_t((GY + 1) % 2) * size_t(GW)];
        for (int32_t GX = 0; GX < GW; ++GX) Bottoms[GX].Known = false;
        Right.Known = false;
        const int32_t CY0 = GY * kFunctionCell, CY1 = std::min(H, CY0 + kFunctionCell);
        for (int32_t GX = 0; GX + 1 < GW; ++GX) {
            std::swap(Left, Right);
            Right.Known = false;
            const int32_t CX0 = GX * kFunctionCell, CX1 = std::min(W, CX0 + kFunctionCell);
            const TNode& A = Node[size_t(GY % 2) * size_t(GW) + size_t(GX)];
            const TNode& B = Node[size_t(GY % 2) * size_t(GW) + size_t(GX + 1)];
            const TNode& C = Node[size_t((GY + 1) % 2) * size_t(GW) + size_t(GX)];
            const TNode& D = Node[size_t((GY + 1) % 2) * size_t(GW) + size_t(GX + 1)];
            bool Even = A.Ok && B.Ok && C.Ok && D.Ok && A.N == B.N && A.N == C.N && A.N == D.N;
            if (Even) {
                // The centre and the middle of each side.
                const int32_t Half = kFunctionCell / 2;
                TProbe Centre;
                struct TAt {
                    TProbe* P;
                    int32_t X, Y;
                };
                const TAt Probes[5] = {{&Centre, Half, Half},
                                       {&Tops[GX], Half, 0},
                                       {&Bottoms[GX], Half, kFunctionCell},
                                       {&Left, 0, Half},
                                       {&Right, kFunctionCell, Half}};
                for (size_t I = 0; I < 5 && Even; ++I) {
                    const TAt& At = Probes[I];
                    const TProbe& P = Probe(*At.P, CX0 + At.X, CY0 + At.Y);
                    Even = P.Ok && P.N == A.N;
                    if (!Even) break;
                    Between(A, B, C, D, double(At.X) / kFunctionCell,
                            double(At.Y) / kFunctionCell, Mix);
                    Even = Colors.ColorOf(P.V, P.N) == Colors.ColorOf(Mix, P.N);
                }
            }
            if (!Even) {
                for (int32_t Y = CY0; Y < CY1; ++Y)
                    for (int32_t X = CX0; X < CX1; ++X) Exact(X, Y);
                continue;
            }
            const int32_t N = A.N;
            for (int32_t Y = CY0; Y < CY1; ++Y) {
                for (int32_t X = CX0; X < CX1; ++X)
                    Between(A, B, C, D, double(X - CX0) / kFunctionCell,
                            double(Y - CY0) / kFunctionCell, Run + size_t(X - CX0) * size_t(N));
                Colors.ColorsOf(Run, N, CX1 - CX0, RunColors);
                for (int32_t X = CX0; X < CX1; ++X)
                    Img.Set(X0 + X, Y0 + Y, RunColors[X - CX0]);
            }
        }
    }
}

}  // namespace

void DropShadingTables() { Tables().Clear(); }

uint64_t TShadingSerial::Next() {
    static std::atomic<uint64_t> Counter{0};
    return ++Counter;
}

bool RasteriseShading(const TVPLShading& S, const TPDFXForm& ToDevice, int32_t X0, int32_t Y0,
                      int32_t W, int32_t H, std::vector<uint32_t>& ARGB) {
    ARGB.clear();
    if (W <= 0 || H <= 0 || int64_t(W) * H > kMaxImagePixels || !S.ToRGB) return false;
    TPDFXForm Inv;
    if (!InvertMatrix(ToDevice, Inv)) return false;
    if (S.Components <= 0 || S.Components > kMaxValues) return false;
    for (const auto& F : S.Functions)
        if (!F) return false;
    ARGB.assign(size_t(W) * size_t(H), 0);
    try {
        TCanvasImage Img(S, ToDevice, X0, Y0, W, H, ARGB);
        switch (S.ShadingType) {
            case 1: {
                TPDFXForm MInv;
                if (S.Functions.empty() || !InvertMatrix(S.Matrix, MInv)) return false;
                PaintFunctionShading(S, Inv, MInv, X0, Y0, W, H, Img);
                break;
            }
            case 2:
            case 3: {
                if (S.Functions.empty() && S.Ramp.empty()) return false;
                // Enough samples for one per device pixel along the axis.
                double AX, AY, BX, BY;
                Map(ToDevice, S.Coords[0], S.Coords[1], AX, AY);
                Map(ToDevice, S.Coords[S.ShadingType == 2 ? 2 : 3],
                    S.Coords[S.ShadingType == 2 ? 3 : 4], BX, BY);
                const double Scale = std::sqrt(std::fabs(ToDevice.eM11 * ToDevice.eM22 -
                                                         ToDevice.eM12 * ToDevice.eM21));
                double Len = std::hypot(BX - AX, BY - AY);
                if (S.ShadingType == 3)
                    Len += (std::fabs(S.Coords[2]) + std::fabs(S.Coords[5])) * Scale;
                const int32_t Samples = std::clamp(FloorCoord(Len * 2, 8192), 256, 8192);
                const TParamTable Table(S, Samples);
                const double X0s = S.Coords[0], Y0s = S.Coords[1];
                if (S.ShadingType == 2) {
                    const double DX = S.Coords[2] - X0s, DY = S.Coords[3] - Y0s;
                    const double Den = DX * DX + DY * DY;
                    for (int32_t Y = 0; Y < H; ++Y)
                        for (int32_t X = 0; X < W; ++X) {
                            const double PX = X0 + X + 0.5, PY = Y0 + Y + 0.5;
                            if (!Img.InBox(PX, PY)) continue;
                            double SX, SY;
                            Map(Inv, PX, PY, SX, SY);
                            double T = Den > 0 ? ((SX - X0s) * DX + (SY - Y0s) * DY) / Den : 0;
                            if (T < 0) {
                                if (!S.Extend[0]) continue;
                                T = 0;
                            } else if (T > 1) {
                                if (!S.Extend[1]) continue;
                                T = 1;
                            }
                            Img.Set(X0 + X, Y0 + Y, Table.At(T));
                        }
                    break;
                }
                const double R0 = S.Coords[2], CDX = S.Coords[3] - X0s, CDY = S.Coords[4] - Y0s,
                             DR = S.Coords[5] - R0;
                const double A = CDX * CDX + CDY * CDY - DR * DR;
                auto Accept = [&](double T) {
                    if (!std::isfinite(T) || R0 + T * DR < 0) return false;
                    if (T < 0) return S.Extend[0];
                    if (T > 1) return S.Extend[1];
                    return true;
                };
                for (int32_t Y = 0; Y < H; ++Y)
                    for (int32_t X = 0; X < W; ++X) {
                        const double PX = X0 + X + 0.5, PY = Y0 + Y + 0.5;
                        if (!Img.InBox(PX, PY)) continue;
                        double SX, SY;
                        Map(Inv, PX, PY, SX, SY);
                        const double QX = SX - X0s, QY = SY - Y0s;
                        const double B = QX * CDX + QY * CDY + R0 * DR;
                        const double C = QX * QX + QY * QY - R0 * R0;
                        double T = 0;
                        bool Found = false;
                        if (std::fabs(A) < 1e-12) {
                            if (B != 0) {
                                T = C / (2 * B);
                                Found = Accept(T);
                            }
                        } else {
                            const double Disc = B * B - A * C;
                            if (Disc >= 0) {
                                const double Root = std::sqrt(Disc);
                                const double T1 = (B + Root) / A, T2 = (B - Root) / A;
                                const double Hi = std::max(T1, T2), Lo = std::min(T1, T2);
                                if (Accept(Hi)) {
                                    T = Hi;
                                    Found = true;
                                } else if (Accept(Lo)) {
                                    T = Lo;
                                    Found = true;
                                }
                            }
                        }
                        if (Found) Img.Set(X0 + X, Y0 + Y, Table.At(T));
                    }
                break;
            }
            case 4:
            case 5:
            case 6:
            case 7: {
                TMeshReader M(S, ToDevice);
                if (!M.Usable()) return false;
                if ((S.ShadingType != 5) && !(S.BitsPerFlag == 2 || S.BitsPerFlag == 4 ||
                                              S.BitsPerFlag == 8))
                    return false;
                if (S.ShadingType == 4)
                    PaintFreeForm(M, Img);
                else if (S.ShadingType == 5)
                    PaintLattice(M, S.VerticesPerRow, Img);
                else
                    PaintPatches(M, S.ShadingType == 7, Img);
                break;
            }
            default:
                return false;
        }
    } catch (const std::exception&) {
        ARGB.clear();
        return false;
    }
    return true;
}

bool RasteriseShadingOver(const TVPLShading& S, const TPDFXForm& ToDevice, double X0, double Y0,
                          double X1, double Y1, double Alpha, TShadingImage& Out) {
    Out = TShadingImage{};
    if (S.HasBBox) {
        double BX0 = 1e300, BY0 = 1e300, BX1 = -1e300, BY1 = -1e300;
        for (int K = 0; K < 4; ++K) {
            double DX, DY;
            Map(ToDevice, S.BBox[K & 1 ? 2 : 0], S.BBox[K & 2 ? 3 : 1], DX, DY);
            BX0 = std::min(BX0, DX);
            BY0 = std::min(BY0, DY);
            BX1 = std::max(BX1, DX);
            BY1 = std::max(BY1, DY);
        }
        X0 = std::max(X0, BX0);
        Y0 = std::max(Y0, BY0);
        X1 = std::min(X1, BX1);
        Y1 = std::min(Y1, BY1);
    }
    if (!(X1 > X0) || !(Y1 > Y0) || !std::isfinite(X0) || !std::isfinite(Y0) ||
        !std::isfinite(X1) || !std::isfinite(Y1) || std::fabs(X0) > 1e9 || std::fabs(Y0) > 1e9 ||
        std::fabs(X1) > 1e9 || std::fabs(Y1) > 1e9)
        return false;
    const int64_t IX0 = int64_t(std::floor(X0)), IY0 = int64_t(std::floor(Y0));
    const int64_t W = int64_t(std::ceil(X1)) - IX0, H = int64_t(std::ceil(Y1)) - IY0;
    if (W <= 0 || H <= 0 || W > INT32_MAX || H > INT32_MAX) return false;
    Out.X0 = int32_t(IX0);
    Out.Y0 = int32_t(IY0);
    Out.W = int32_t(W);
    Out.H = int32_t(H);
    if (!RasteriseShading(S, ToDevice, Out.X0, Out.Y0, Out.W, Out.H, Out.ARGB)) {
        Out = TShadingImage{};
        return false;
    }
    const double A = std::isfinite(Alpha) ? std::clamp(Alpha, 0.0, 1.0) : 1.0;
    if (A < 1)
        for (uint32_t& P : Out.ARGB) {
            const uint32_t Scaled = uint32_t(std::lround(double(P >> 24) * A));
            P = (P & 0xFFFFFF) | (Scaled << 24);
        }
    return true;
}

}  // namespace velmo
