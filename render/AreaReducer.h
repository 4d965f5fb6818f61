// Area averaging of image rows as they are unpacked: an image drawn far
// smaller than its samples is brought down to about the device pixels it
// covers without the full-size raster ever being held.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "render/BitColumnSums.h"

namespace velmo {

// The side of the raster kept for Samples drawn over Drawn device pixels:
// the drawn size rounded up once the samples are at least twice as many,
// else the samples' own (as when the drawn size is unknown).
inline int64_t AreaTarget(int64_t Samples, double Drawn) {
    if (!(Drawn > 0) || !std::isfinite(Drawn) || double(Samples) < 2 * Drawn) return Samples;
    return std::clamp<int64_t>(int64_t(std::ceil(Drawn - 1e-9)), 1, Samples);
}

// Area averaging of rows unpacked at full size into an OutW x OutH raster:
// every output pixel is the mean of the samples under it, each weighed by
// the share of its area that falls there, so a thin stroke keeps its share
// of ink as a lighter line rather than vanishing or being kept whole as
// picking rows and columns would. The raster is made at the drawn size, so
// that drawing it picks nothing either. Only two rows of sums are held,
// never the full-size raster.
class TAreaReducer {
public:
    TAreaReducer(int64_t W, int64_t H, int64_t OutW, int64_t OutH)
        : FW(W), FH(H), FOW(std::clamp<int64_t>(OutW, 1, W)),
          FOH(std::clamp<int64_t>(OutH, 1, H)) {
        Spread(FW, FOW, FCol, FColShare);
        Spread(FH, FOH, FRowOf, FRowShare);
        FNorm = double(FOW) * double(FOH) / (double(FW) * double(FH));
    }
    int64_t OutWidth() const { return FOW; }
    int64_t OutHeight() const { return FOH; }
    // Channels is 3 for blue-green-red rows, 1 for grey sums written to all
    // three bytes of a 24-bit output, or to the one byte of an 8-bit output
    // (a stencil's coverage, which needs no colour).
    void Start(TBitmap& Out, int Channels) {
        FOut = &Out;
        FCh = Channels;
        const size_t N = size_t(FOW + 1) * size_t(FCh);
        FRow.assign(N, 0);
        FCur.assign(N, 0);
        FNext.assign(N, 0);
        if (FCh == 3) FScratch.assign(size_t(FW) * 3, 0);
    }
    // The full-size row the caller fills before AddRow.
    uint8_t* Row() { return FScratch.data(); }
    // Adds the filled Row(), or the given full-size blue-green-red row.
    void AddRow(int64_t Y, const uint8_t* Source = nullptr) {
        const uint8_t* S = Source ? Source : FScratch.data();
        double* R = FRow.data();
        for (int64_t X = 0; X < FW; ++X, S += 3) {
            const size_t C = size_t(FCol[size_t(X)]) * 3;
            const double A = FColShare[size_t(X)], B = 1 - A;
            R[C] += A * S[0], R[C + 1] += A * S[1], R[C + 2] += A * S[2];
            if (B > 0) R[C + 3] += B * S[0], R[C + 4] += B * S[1], R[C + 5] += B * S[2];
        }
        EndRow(Y);
    }
    // A packed 1-bit row (1 = white, 0 when Invert) into grey sums.
    void AddBitRow(int64_t Y, const uint8_t* Bits, bool Invert) {
        if (!FBitSums) FBitSums = std::make_unique<TBitColumnSums>(FW, FOW, FCol, FColShare);
        FBitSums->Sum(Bits, Invert, FRow.data());
        EndRow(Y);
    }

    // For each of N samples along a side, the output pixel it starts in
    // and the share of it that lies there (the rest lies in the next).
    static void Spread(int64_t N, int64_t Out, std::vector<int32_t>& Index,
                       std::vector<double>& Share) {
        Index.resize(size_t(N));
        Share.resize(size_t(N));
        const double Step = double(Out) / double(N);  // at most 1
        for (int64_t I = 0; I < N; ++I) {
            const double Start = double(I) * Step, End = double(I + 1) * Step;
            const int64_t C = std::min<int64_t>(int64_t(Start), Out - 1);
            const double Edge = double(C + 1);
            Index[size_t(I)] = int32_t(C);
            Share[size_t(I)] = End <= Edge || C + 1 >= Out ? 1.0 : (Edge - Start) / Step;
        }
    }

private:
    void EndRow(int64_t Y) {
        const int64_t R = FRowOf[size_t(Y)];
        if (R != FRowAt) {
            // Sample rows come in order: the output row before is complete.
            Flush(FRowAt);
            std::swap(FCur, FNext);
            std::fill(FNext.begin(), FNext.end(), 0);
            FRowAt = R;
        }
        const double A = FRowShare[size_t(Y)], B = 1 - A;
        for (size_t I = 0; I < FRow.size(); ++I) {
            FCur[I] += A * FRow[I];
            if (B > 0) FNext[I] += B * FRow[I];
        }
        std::fill(FRow.begin(), FRow.end(), 0);
        if (Y + 1 == FH) Flush(FRowAt);
    }
    void Flush(int64_t OY) {
        if (OY < 0 || OY >= FOH) return;
        uint8_t* D = FOut->ScanLine(int(OY));
        // The mean rounded half away from zero and kept to 0..255 (what
        // lround and a clamp give, without a library call a pixel).
        auto Mean = [&](size_t I) -> uint8_t {
            const double V = FCur[I] * FNorm;
            if (!(V > 0)) return 0;
            if (V >= 255) return 255;
            const int Whole = int(V);
            return uint8_t(V - Whole >= 0.5 ? Whole + 1 : Whole);
        };
        if (FOut->PixelFormat() == pf8bit) {
            for (int64_t OX = 0; OX < FOW; ++OX) D[OX] = Mean(size_t(OX) * size_t(FCh));
            return;
        }
        for (int64_t OX = 0; OX < FOW; ++OX, D += 3) {
            const size_t I = size_t(OX) * size_t(FCh);
            if (FCh == 1)
                D[0] = D[1] = D[2] = Mean(I);
            else
                D[0] = Mean(I), D[1] = Mean(I + 1), D[2] = Mean(I + 2);
        }
    }

    int64_t FW, FH, FOW, FOH;
    double FNorm = 1;
    int FCh = 3;
    int64_t FRowAt = 0;
    TBitmap* FOut = nullptr;
    std::vector<int32_t> FCol, FRowOf;
    std::vector<double> FColShare, FRowShare;
    std::vector<double> FRow, FCur, FNext;
    std::vector<uint8_t> FScratch;
    std::unique_ptr<TBitColumnSums> FBitSums;
};

}  // namespace velmo
