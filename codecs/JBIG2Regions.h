// JBIG2 bitmaps and the region decoding procedures: generic regions
// (arithmetic or MMR) and generic refinement regions. Bitmaps are packed one
// bit per pixel; every bitmap of a stream is charged to its factory, which
// ends the stream (TStop) past its pixel and work caps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/JBIG2Decoder.h"
#include "codecs/JBIG2Entropy.h"

namespace velmo::jbig2 {

// Ends the stream as truncated data does: the page keeps what was composed.
struct TStop {};

// Pixel budget of one stream: every bitmap and the work of combining.
constexpr int64_t MinBitmapCharge = 4096;
struct TJBIG2BitmapFactory {
    int64_t Pixels = 0;
    int64_t Combined = 0;
    void Take(int64_t W, int64_t H) {
        if (W < 0 || H < 0) throw TStop{};
        if (W > 0 && H > JBIG2MaxBitmapPixels / W) throw TStop{};
        // Every bitmap costs at least a small one's share, so that a stream
        // of countless empty or tiny bitmaps ends too.
        Pixels += std::max<int64_t>(W * H, MinBitmapCharge);
        if (Pixels > JBIG2MaxStreamPixels) throw TStop{};
    }
    void Work(int64_t N) {
        Combined += N;
        // Combining costs a bit per pixel; a few billion is seconds of work.
        if (Combined > (int64_t(1) << 35)) throw TStop{};
    }
};

// A packed bitmap: rows of (width + 7) / 8 bytes, most significant bit
// first, 1 = black.
struct TJBIG2Bitmap {
    int32_t W = 0, H = 0, Stride = 0;
    int32_t bitmapNumber = -1;
    std::vector<uint8_t> Data;

    TJBIG2Bitmap() = default;
    TJBIG2Bitmap(TJBIG2BitmapFactory& B, int64_t AW, int64_t AH) {
        B.Take(AW, AH);
        W = int32_t(AW);
        H = int32_t(AH);
        Stride = (W + 7) / 8;
        Data.assign(size_t(Stride) * size_t(H), 0);
    }
    int32_t getWidth() const { return W; }
    int32_t getHeight() const { return H; }
    int32_t getBitmapNumber() const { return bitmapNumber; }
    void setBitmapNumber(int32_t Number) { bitmapNumber = Number; }
    uint8_t* Row(int32_t Y) { return Data.data() + size_t(Y) * size_t(Stride); }
    const uint8_t* Row(int32_t Y) const { return Data.data() + size_t(Y) * size_t(Stride); }
    int getPixel(int64_t X, int64_t Y) const {
        if (X < 0 || Y < 0 || X >= W || Y >= H) return 0;
        return (Data[size_t(Y) * size_t(Stride) + size_t(X >> 3)] >> (7 - (X & 7))) & 1;
    }
    void setPixel(int64_t X, int64_t Y, int V) {
        if (X < 0 || Y < 0 || X >= W || Y >= H) return;
        uint8_t& B = Data[size_t(Y) * size_t(Stride) + size_t(X >> 3)];
        const uint8_t M = uint8_t(0x80 >> (X & 7));
        B = V ? (B | M) : (B & ~M);
    }
    void clear(int V) {
        std::fill(Data.begin(), Data.end(), uint8_t(V ? 0xFF : 0));
        if (V && (W & 7))
            for (int32_t Y = 0; Y < H; ++Y) Row(Y)[Stride - 1] &= uint8_t(0xFF00 >> (W & 7));
    }
    void expand(TJBIG2BitmapFactory& B, int64_t NewH, int V) {
        if (NewH <= H) return;
        B.Take(W, NewH - H);
        const int32_t Old = H;
        H = int32_t(NewH);
        Data.resize(size_t(Stride) * size_t(H), 0);
        if (V) {
            std::fill(Data.begin() + std::ptrdiff_t(size_t(Stride) * size_t(Old)), Data.end(), uint8_t(0xFF));
            if (W & 7)
                for (int32_t Y = Old; Y < H; ++Y) Row(Y)[Stride - 1] &= uint8_t(0xFF00 >> (W & 7));
        }
    }
    // Places the source at (X, Y), clipped on every side.
    void combine(TJBIG2BitmapFactory& B, const TJBIG2Bitmap& S, int64_t X, int64_t Y, int Op) {
        if (Op < 0 || Op > 4) return;
        const int64_t SX = std::max<int64_t>(0, -X), SY = std::max<int64_t>(0, -Y);
        const int64_t DX = X + SX, DY = Y + SY;
        const int64_t CW = std::min<int64_t>(S.W - SX, W - DX);
        const int64_t CH = std::min<int64_t>(S.H - SY, H - DY);
        if (CW <= 0 || CH <= 0) return;
        B.Work(CW * CH);
        for (int64_t R = 0; R < CH; ++R) {
            const uint8_t* Src = S.Row(int32_t(SY + R));
            uint8_t* Dst = Row(int32_t(DY + R));
            int64_t D = DX, Sp = SX, N = CW;
            while (N > 0) {
                const int Bit = int(D & 7);
                const int Take = int(std::min<int64_t>(8 - Bit, N));
                const size_t I = size_t(Sp >> 3);
                uint32_t Win = uint32_t(Src[I]) << 8;
                if (I + 1 < size_t(S.Stride)) Win |= Src[I + 1];
                const uint32_t Bits = ((Win << (Sp & 7)) >> 8 & 0xFF) >> (8 - Take);
                const int Shift = 8 - Bit - Take;
                const uint8_t Mask = uint8_t(((1u << Take) - 1) << Shift);
                const uint8_t V = uint8_t(Bits << Shift);
                uint8_t& T = Dst[size_t(D >> 3)];
                uint8_t R8;
                switch (Op) {
                    case 0: R8 = T | V; break;
                    case 1: R8 = T & (V | uint8_t(~Mask)); break;
                    case 2: R8 = T ^ V; break;
                    case 3: R8 = T ^ uint8_t(~V & Mask); break;
                    default: R8 = uint8_t((T & ~Mask) | V); break;
                }
                T = uint8_t((T & ~Mask) | (R8 & Mask));
                D += Take;
                Sp += Take;
                N -= Take;
            }
        }
    }
    TJBIG2Bitmap getSlice(TJBIG2BitmapFactory& B, int64_t X, int64_t Y, int64_t AW, int64_t AH) const {
        TJBIG2Bitmap R(B, AW, AH);
        R.combine(B, *this, -X, -Y, 4);
        return R;
    }
};


constexpr size_t GenericContexts = 65536;
// Bytes of fill an arithmetic decoder may take past the end of its coded
// data (a marker or the end of the segment) before its region or
// dictionary stops: a finished code needs a few at most.
constexpr size_t PastEndLimit = 16;
constexpr size_t RefinementContexts = 8192;
constexpr int64_t MaxPatterns = int64_t(1) << 16;

// The statistics of the integer procedures of one dictionary or region.
struct TIntStats {
    TArithmeticDecoderStats iadhStats{512}, iadwStats{512}, iaexStats{512}, iaaiStats{512}, iadtStats{512},
        iaitStats{512}, iafsStats{512}, iadsStats{512}, iardxStats{512}, iardyStats{512}, iardwStats{512},
        iardhStats{512}, iariStats{512}, iaidStats{2};
    int CodeLen = 0;
    explicit TIntStats(int ACodeLen) { resetIntStats(ACodeLen); }
    void resetIntStats(int SymbolCodeLength) {
        for (TArithmeticDecoderStats* S : {&iadhStats, &iadwStats, &iaexStats, &iaaiStats, &iadtStats, &iaitStats,
                                           &iafsStats, &iadsStats, &iardxStats, &iardyStats, &iardwStats,
                                           &iardhStats, &iariStats})
            S->reset();
        iaidStats.reset(size_t(1) << (SymbolCodeLength + 1));
        CodeLen = SymbolCodeLength;
    }
};

// Context counts of the generic templates 0 to 3 and the refinement
// templates 0 and 1.
inline size_t GenericContextCount(int Template) { return size_t(1) << (Template == 0 ? 16 : Template == 1 ? 13 : 10); }
inline size_t RefinementContextCount(int Template) { return size_t(1) << (Template == 0 ? 13 : 10); }

// Statistics for a template: Previous's entries when it has that many
// contexts, else all reset.
inline void resetStats(TArithmeticDecoderStats& Stats, size_t Contexts, const TArithmeticDecoderStats* Previous) {
    if (Previous && Previous->getContextSize() == Contexts) {
        if (Stats.getContextSize() == Contexts) Stats.overwrite(*Previous);
        else Stats = Previous->copy();
    } else {
        Stats.reset(Contexts);
    }
}

struct TGenericParams {
    int Template = 0;
    bool TPGDON = false;
    int8_t AT[8] = {3, -1, -3, -1, 2, -2, -2, -2};
    const TJBIG2Bitmap* Skip = nullptr;
};

struct TRefineParams {
    int Template = 0;
    bool TPGRON = false;
    int8_t AT[4] = {-1, -1, -1, -1};
};

// Arithmetic generic region decoding; stops early (the rest left white)
// once the decoder has run well past the end of its data.
void readBitmap(TJBIG2Bitmap& B, const TGenericParams& P, TArithmeticDecoder& AD, TArithmeticDecoderStats& Stats);

// The MMR (two-dimensional fax) reader of generic regions, pattern
// dictionaries and halftone planes over the coded data of a segment. Each
// bitmap is decoded from where the previous one ended; the bytes taken (an
// end-of-block code included) are counted in noOfBytesRead.
class TMMRDecoder {
public:
    TMMRDecoder(const uint8_t* Data, size_t Size) : buffer(Data), bufferLength(Size) {}
    void Initialize() { reset(); }
    void reset() { noOfBytesRead = 0; }
    bool isFinished() const { return noOfBytesRead >= bufferLength; }
    // Decodes the rows of B, which is all white here.
    void readBitmap(TJBIG2Bitmap& B);
    // Moves on to Length bytes from the start of the data, never back.
    void skipTo(size_t Length) { noOfBytesRead = std::max(noOfBytesRead, std::min(Length, bufferLength)); }
    size_t noOfBytesRead = 0;

private:
    // Bytes used by B's rows in Data.
    static size_t ReadRows(TJBIG2Bitmap& B, const uint8_t* Data, size_t Size);
    const uint8_t* buffer;
    size_t bufferLength;
};

// Refinement of Ref seen at offset (DX, DY) into B.
void readGenericRefinementRegion(TJBIG2Bitmap& B, const TRefineParams& P, const TJBIG2Bitmap& Ref, int64_t DX,
                                 int64_t DY, TArithmeticDecoder& AD, TArithmeticDecoderStats& Stats);

inline int CeilLog2(uint64_t N) {
    int L = 0;
    while ((uint64_t(1) << L) < N) ++L;
    return L;
}

}  // namespace velmo::jbig2
