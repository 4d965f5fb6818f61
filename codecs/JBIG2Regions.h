// JBIG2 bitmaps and the decoding procedures that work on whole bitmaps:
// generic regions (arithmetic or MMR), generic refinement and text regions.
// Bitmaps are packed one bit per pixel; every bitmap of a stream is charged
// to its factory, which ends the stream (TStop) past its pixel and work caps.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/JBIG2Decoder.h"
#include "codecs/JBIG2Entropy.h"
#include "velmopdf/Errors.h"

namespace velmo::jbig2 {

// Ends the stream as truncated data does: the page keeps what was composed.
struct TStop : EVelmoError {
    TStop() : EVelmoError("JBIG2 stream beyond its size limits", ekLimit) {}
};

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

class TMMRDecoder;
class TJBIG2Bitmap;
using TJBIG2BitmapArray = std::vector<std::shared_ptr<TJBIG2Bitmap>>;

// What a text region decodes with besides its symbols.
struct TTextRegionParams {
    bool Huffman = false, Refine = false;
    int LogStrips = 0, RefCorner = 0, CombOp = 0, DefPixel = 0;
    bool Transposed = false;
    int32_t DSOffset = 0;
    int RTemplate = 0;
    int8_t RATX[2] = {-1, -1}, RATY[2] = {-1, -1};
    const THuffmanTableArray *FS = nullptr, *DS = nullptr, *DT = nullptr, *RDW = nullptr,
                             *RDH = nullptr, *RDX = nullptr, *RDY = nullptr, *RSize = nullptr;
    // The symbol ID table; without one, IDs are CodeLen raw bits.
    const THuffmanTableArray* SymbolIDs = nullptr;
    int CodeLen = 0;
    uint32_t NumInstances = 0;
};

// A packed bitmap: rows of line = (width + 7) / 8 bytes, most significant
// bit first, 1 = black. It decodes with the decoders of the segment that
// made it, and the bitmaps it makes are charged to its factory.
class TJBIG2Bitmap {
public:
    int32_t width = 0, height = 0, line = 0;
    int32_t bitmapNumber = -1;
    std::vector<uint8_t> Data;
    TArithmeticDecoder* arithmeticDecoder = nullptr;
    THuffmanDecoder* huffmanDecoder = nullptr;
    TMMRDecoder* mmrDecoder = nullptr;
    TJBIG2BitmapFactory* FFactory = nullptr;

    TJBIG2Bitmap() = default;
    TJBIG2Bitmap(TJBIG2BitmapFactory& B, int64_t AW, int64_t AH) : FFactory(&B) {
        B.Take(AW, AH);
        width = int32_t(AW);
        height = int32_t(AH);
        line = (width + 7) / 8;
        Data.assign(size_t(line) * size_t(height), 0);
    }
    TJBIG2Bitmap(int64_t AW, int64_t AH, TArithmeticDecoder* AD, THuffmanDecoder* HD,
                 TMMRDecoder* MMR, TJBIG2BitmapFactory& Factory)
        : TJBIG2Bitmap(Factory, AW, AH) {
        arithmeticDecoder = AD;
        huffmanDecoder = HD;
        mmrDecoder = MMR;
    }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    int32_t getBitmapNumber() const { return bitmapNumber; }
    void setBitmapNumber(int32_t Number) { bitmapNumber = Number; }
    uint8_t* Row(int32_t Y) { return Data.data() + size_t(Y) * size_t(line); }
    const uint8_t* Row(int32_t Y) const { return Data.data() + size_t(Y) * size_t(line); }
    // The row's width pixels, one byte each; zeros outside the bitmap.
    std::vector<uint8_t> getRow(int32_t Y) const {
        std::vector<uint8_t> R(size_t(std::max(width, 0)), 0);
        if (Y < 0 || Y >= height) return R;
        const uint8_t* P = Row(Y);
        for (int32_t X = 0; X < width; ++X) R[size_t(X)] = (P[X >> 3] >> (7 - (X & 7))) & 1;
        return R;
    }
    int getPixel(int64_t X, int64_t Y) const {
        if (X < 0 || Y < 0 || X >= width || Y >= height) return 0;
        return (Data[size_t(Y) * size_t(line) + size_t(X >> 3)] >> (7 - (X & 7))) & 1;
    }
    void setPixel(int64_t X, int64_t Y, int V) {
        if (X < 0 || Y < 0 || X >= width || Y >= height) return;
        uint8_t& B = Data[size_t(Y) * size_t(line) + size_t(X >> 3)];
        const uint8_t M = uint8_t(0x80 >> (X & 7));
        B = V ? (B | M) : (B & ~M);
    }
    void clear(int V) {
        std::fill(Data.begin(), Data.end(), uint8_t(V ? 0xFF : 0));
        if (V && (width & 7))
            for (int32_t Y = 0; Y < height; ++Y) Row(Y)[line - 1] &= uint8_t(0xFF00 >> (width & 7));
    }
    void expand(TJBIG2BitmapFactory& B, int64_t NewH, int V) {
        if (NewH <= height) return;
        B.Take(width, NewH - height);
        const int32_t Old = height;
        height = int32_t(NewH);
        Data.resize(size_t(line) * size_t(height), 0);
        if (V) {
            std::fill(Data.begin() + std::ptrdiff_t(size_t(line) * size_t(Old)), Data.end(),
                      uint8_t(0xFF));
            if (width & 7)
                for (int32_t Y = Old; Y < height; ++Y)
                    Row(Y)[line - 1] &= uint8_t(0xFF00 >> (width & 7));
        }
    }
    // Places the source at (X, Y), clipped on every side.
    void combine(TJBIG2BitmapFactory& B, const TJBIG2Bitmap& S, int64_t X, int64_t Y, int Op);
    TJBIG2Bitmap getSlice(TJBIG2BitmapFactory& B, int64_t X, int64_t Y, int64_t AW,
                          int64_t AH) const {
        TJBIG2Bitmap R(B, AW, AH);
        R.arithmeticDecoder = arithmeticDecoder;
        R.huffmanDecoder = huffmanDecoder;
        R.mmrDecoder = mmrDecoder;
        R.combine(B, *this, -X, -Y, 4);
        return R;
    }

    // Generic region decoding into this bitmap, which is all white here.
    // Arithmetic decoding stops early (the rest left white) once the
    // decoder has run well past the end of its data. MMR decoding moves
    // the MMR decoder on to mmrDataLength bytes from its start when that is
    // not negative.
    void readBitmap(bool useMMR, int Template, bool typicalPredictionGenericDecodingOn,
                    bool useSkip, const TJBIG2Bitmap* skipBitmap, const int8_t* adaptiveTemplateX,
                    const int8_t* adaptiveTemplateY, int64_t mmrDataLength);
    // Refinement of referredToBitmap seen at offset (referenceDX,
    // referenceDY) into this bitmap.
    void readGenericRefinementRegion(int Template, bool typicalPredictionGenericRefinementOn,
                                     const TJBIG2Bitmap& referredToBitmap, int64_t referenceDX,
                                     int64_t referenceDY, const int8_t* adaptiveTemplateX,
                                     const int8_t* adaptiveTemplateY);
    // Text region decoding over the symbols; stops (keeping the instances
    // placed) when the data run out.
    void readTextRegion(const TTextRegionParams& P, const TJBIG2BitmapArray& Symbols);
};

// A reading cursor over a bitmap for the pixels of a context: NextPixel
// gives the pixel under it and moves right; outside the bitmap it gives 0.
class TBitmapPointer {
public:
    explicit TBitmapPointer(const TJBIG2Bitmap& Bitmap)
        : width(Bitmap.width), height(Bitmap.height), bitmap(&Bitmap) {}
    void setPointer(int64_t X, int64_t Y) {
        x = X;
        y = Y;
        output = y >= 0 && y < height && x < width;
        count = 0;
    }
    int NextPixel() {
        if (!output || x >= width) return 0;
        const int V = x < 0 ? 0 : bitmap->getPixel(x, y);
        ++x;
        ++count;
        return V;
    }
    int64_t x = 0, y = 0;
    int32_t width, height;
    int64_t count = 0;
    const TJBIG2Bitmap* bitmap;

private:
    bool output = false;
};

constexpr size_t GenericContexts = 65536;
// Bytes of fill an arithmetic decoder may take past the end of its coded
// data (a marker or the end of the segment) before its dictionary or text
// region stops: a finished code needs a few at most.
constexpr size_t PastEndLimit = 16;
// Decisions a region may make on fill for each byte of its coded data (and
// at least for PastEndLimit bytes). Real codes spend from a few to a few
// hundred decisions a byte, so a code that lost its last bytes still
// decodes to its end; a fill of ones, which a learnt context turns into
// thousands of decisions a byte, cannot make a region of a few bytes
// decode millions of pixels, past the allowance below.
constexpr uint64_t FillDecisionsPerByte = 1024;
// Decisions on fill that the regions of one stream may make beyond what
// their data justify: a region whose coded data are nothing but their end
// marker is still a whole region (blank, or the base that a later region is
// combined with or refines), and other readers decode all of it from the
// fill. The allowance covers such regions up to a page at 200 dpi; hostile
// streams of many large regions over a few bytes stop once it is spent.
constexpr uint64_t StreamFillAllowance = uint64_t(1) << 22;

// Whether a region decoded with AD has run on past its coded data for
// longer than its data and the stream's allowance can justify. Generic,
// refinement and halftone regions decode on with the fill, as other readers
// do, and stop here: the rest of the region is left as it stands.
inline bool RanDry(const TArithmeticDecoder& AD) {
    return AD.FillDecisions() > FillDecisionsPerByte * std::max(PastEndLimit, AD.CodedSize()) &&
           AD.StreamFillDecisions() > StreamFillAllowance;
}
constexpr size_t RefinementContexts = 8192;
constexpr int64_t MaxPatterns = int64_t(1) << 16;

// The MMR (two-dimensional fax) reader of generic regions, pattern
// dictionaries and halftone planes over the coded data of a segment. Each
// bitmap is decoded from where the previous one ended; the bytes taken (an
// end-of-block code included) are counted in noOfBytesRead.
class TMMRDecoder {
public:
    TMMRDecoder() = default;
    TMMRDecoder(const uint8_t* Data, size_t Size) : buffer(Data), bufferLength(Size) {}
    // A decoder over the rest of the reader's data.
    explicit TMMRDecoder(const TStreamReader& R)
        : TMMRDecoder(R.Data() + std::min(R.bytePointer(), R.Size()),
                      R.Size() - std::min(R.bytePointer(), R.Size())) {}
    void Initialize() { reset(); }
    void reset() {
        noOfBytesRead = 0;
        FBits = 0;
    }
    bool isFinished() const { return noOfBytesRead >= bufferLength; }
    // Decodes the rows of B, which is all white here; an end-of-block code
    // right after them is taken too.
    void readBitmap(TJBIG2Bitmap& B);
    // The next 24 bits, not taken.
    uint32_t get24Bits() const;
    // Moves on to Length bytes from the start of the data, never back.
    void skipTo(size_t Length) {
        noOfBytesRead = std::max(noOfBytesRead, std::min(Length, bufferLength));
        FBits = std::max<int64_t>(FBits, int64_t(noOfBytesRead) * 8);
    }
    size_t noOfBytesRead = 0;

private:
    const uint8_t* buffer = nullptr;
    size_t bufferLength = 0;
    int64_t FBits = 0;  // bits taken
};

inline int CeilLog2(uint64_t N) {
    int L = 0;
    while ((uint64_t(1) << L) < N) ++L;
    return L;
}

}  // namespace velmo::jbig2
