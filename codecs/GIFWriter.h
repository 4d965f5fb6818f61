// Rendered pages written as single-image GIF files: the page is reduced to at
// most 256 colours by an octree quantizer and LZW-compressed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"

namespace velmo {

// ---------------------------------------------------------------------------
// Octree colour quantizer

class TOctreeNode;

// For each level of the tree, the head of the singly linked list (through
// TOctreeNode::Next) of its nodes that are not leaves, newest first.
using TReducibleNodes = std::array<TOctreeNode*, 8>;

// A node of the colour octree. A leaf sums the colours of its pixels; an
// inner node has up to eight children, chosen by one bit of red, green and
// blue per level.
class TOctreeNode {
public:
    // A node of Level: a leaf when Level = ColorBits (LeafCount grows by
    // one), else pushed at the head of ReducibleNodes[Level].
    TOctreeNode(int32_t Level, int32_t ColorBits, int32_t& LeafCount,
                TReducibleNodes& ReducibleNodes);

    bool IsLeaf = false;
    // 64-bit: a page of millions of pixels of one colour overflows 32 bits.
    int64_t PixelCount = 0;
    int64_t RedSum = 0;
    int64_t GreenSum = 0;
    int64_t BlueSum = 0;
    TOctreeNode* Next = nullptr;  // link in its level's reducible list
    std::array<std::unique_ptr<TOctreeNode>, 8> Child;
    int32_t Index = -1;  // palette index of a leaf, set by GetColorTable
};

// 256 colour table entries (blue, green, red, reserved).
using TRGBQuadArray = std::array<TRGBQuad, 256>;

class TColorQuantizer {
public:
    // MaxColors is the palette size reached after each row (1 to 256);
    // ColorBits the depth of the tree (1 to 8; 8 keeps exact colours apart).
    TColorQuantizer(int32_t MaxColors, int32_t ColorBits);

    // BM at 24 bits per pixel (other formats are converted on a copy)
    // reduced to an 8-bit palette bitmap of the same size. Images of no more
    // colours than the palette holds keep every colour exactly.
    std::unique_ptr<TBitmap> ProcessImage(const TBitmap& BM);

    // Adds one pixel's colour to the tree; returns the leaf that took it.
    TOctreeNode* AddColor(uint8_t Red, uint8_t Green, uint8_t Blue) {
        return AddOctreeColor(FTree, Red, Green, Blue, FColorBits, 0, FLeafCount, FReducibleNodes);
    }
    // Folds the deepest, most recently made reducible node into a leaf;
    // false when no node is left to fold.
    bool ReduceOctree();
    // The leaves' average colours in depth-first order (children 0 to 7),
    // each leaf's Index set to its entry; entries past the leaf count are
    // black. Returns the leaf count.
    int32_t GetColorTable(TRGBQuadArray& RGBQuadArray);
    // The colour table as a 256-entry palette.
    std::vector<TRGBQuad> MakePalette();
    // The colour table as 256 logical palette entries (red, green, blue,
    // flags 0).
    void GetPalette(std::array<TPaletteEntry, 256>& Palette);

    int32_t LeafCount() const { return FLeafCount; }
    const TOctreeNode* Tree() const { return FTree.get(); }
    const TReducibleNodes& ReducibleNodes() const { return FReducibleNodes; }

    static TOctreeNode* AddOctreeColor(std::unique_ptr<TOctreeNode>& Node, uint8_t Red,
                                       uint8_t Green, uint8_t Blue, int32_t ColorBits,
                                       int32_t Level, int32_t& LeafCount,
                                       TReducibleNodes& ReducibleNodes);

private:
    std::unique_ptr<TOctreeNode> FTree;
    int32_t FLeafCount = 0;
    TReducibleNodes FReducibleNodes{};
    int32_t FMaxColors;
    int32_t FColorBits;
    bool FReduced = false;  // leaves were folded: the table holds averages
};

// Nearest-colour mapping cached per 5-5-5 colour cell: a cell's first
// lookup searches the palette (smallest sum of channel distances, lowest
// index on ties) and every later colour of the cell takes the same answer.
class TFastColorLookup {
public:
    // The first min(Colors, 256) entries of Palette are searched.
    TFastColorLookup(const TRGBQuad* Palette, int32_t Colors);
    uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue);

private:
    static size_t CellOf(uint8_t Red, uint8_t Green, uint8_t Blue) {
        return size_t(Blue >> 3) * 1024 + size_t(Green >> 3) * 32 + size_t(Red >> 3);
    }
    std::array<TRGBQuad, 256> FPaletteEntries{};
    std::vector<int16_t> FInverseLookup;  // 32,768 cells, -1 until known
    int32_t FColors = 0;
};

// ---------------------------------------------------------------------------
// Variable-length-code LZW of the GIF format

// The LZW string table: an open-addressed hash of 8,009 slots, each packing
// a key (prefix code × 256 + pixel, below 2^20) and its 12-bit code.
class THashTable {
public:
    static constexpr uint32_t kSlots = 8009;
    THashTable() : HashTable(kSlots) { Clear(); }
    void Clear();
    void Insert(int32_t Key, int16_t Code) {
        const uint32_t K = uint32_t(Key);
        uint32_t H = Home(K);
        // The encoder clears the table long before it fills (4,094 codes at
        // most in 8,009 slots), so an empty slot is always found.
        while (!Empty(HashTable[H])) H = NextSlot(H);
        HashTable[H] = (K << 12) | (uint32_t(Code) & 0xFFF);
    }
    // The code of Key, or -1.
    int16_t Lookup(int32_t Key) const {
        const uint32_t Packed = uint32_t(Key) << 12;
        uint32_t H = Home(uint32_t(Key));
        while (!Empty(HashTable[H])) {
            if ((HashTable[H] & 0xFFFFF000u) == Packed) return int16_t(HashTable[H] & 0xFFF);
            H = NextSlot(H);
        }
        return -1;
    }

private:
    static bool Empty(uint32_t Slot) { return Slot >= 0xFFFFF000u; }
    static uint32_t Home(uint32_t Key) { return ((Key >> 4) ^ Key) % kSlots; }
    static uint32_t NextSlot(uint32_t H) {
        if (H == 0) return kSlots - 1;
        return 2 * H >= kSlots ? 2 * H - kSlots : 2 * H;
    }
    std::vector<uint32_t> HashTable;
};

// Image data as sub-blocks of at most 255 bytes, each behind its length
// byte. Blocks are gathered and handed to the stream in large writes.
class TGIFStream {
public:
    explicit TGIFStream(TStream& AStream) : FStream(AStream) {}
    // Writes what is pending unless an exception is passing (then the
    // stream has already failed).
    ~TGIFStream();
    TGIFStream(const TGIFStream&) = delete;
    TGIFStream& operator=(const TGIFStream&) = delete;

    void WriteByte(uint8_t B) {
        FData[FDataLength++] = B;
        if (FDataLength == 255) EndBlock();
    }
    // Ends the pending sub-block and writes everything to the stream.
    void Flush();

private:
    void EndBlock();
    std::array<uint8_t, 255> FData{};  // the pending sub-block
    int32_t FDataLength = 0;
    std::string FOut;  // finished sub-blocks not yet written
    TStream& FStream;
};

class TAbstractGIFEncoder {
public:
    virtual ~TAbstractGIFEncoder() = default;
    // Writes the LZW minimum code size (BitsPerPixel, at least 2), the data
    // sub-blocks of the AWidth × AHeight pixels at AData (one byte each,
    // rows top first, in the order given: AInterlace only records that the
    // caller has ordered the rows so) and the block terminator.
    void Compress(TStream& AStream, int32_t ABitsPerPixel, int32_t AWidth, int32_t AHeight,
                  bool AInterlace, const uint8_t* AData, int32_t AMaxColor);

protected:
    // Packs Code, least significant bit first, at the current code width;
    // the end code also writes the last partial byte.
    virtual void EmitCode(int32_t Code);
    virtual void ClearCodeTable();
    virtual void EncodeData() = 0;

    int32_t MaxColor = 0;
    uint8_t BitsPerPixel = 0;
    TStream* Stream = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Interlace = false;
    const uint8_t* Data = nullptr;
    TGIFStream* GIFStream = nullptr;
    uint32_t OutputBucket = 0;
    int32_t OutputBits = 0;
    bool ClearFlag = false;
    int32_t BitsPerCode = 0;
    int32_t InitialBitsPerCode = 0;
    int32_t MaxCode = 0;
    int32_t ClearCode = 0;
    int32_t EOFCode = 0;
    int32_t BaseCode = 0;
    const uint8_t* Pixel = nullptr;
    int64_t cX = 0;  // pixels left
    int32_t Y = 0;
};

class TGIFEncoder final : public TAbstractGIFEncoder {
protected:
    // After each code: the width returns to the initial one after a clear,
    // else grows by one bit once FreeEntry passes MaxCode (never past 12).
    void EmitCode(int32_t Code) override;
    void ClearCodeTable() override;
    void EncodeData() override;

private:
    int32_t Prefix = 0;
    int32_t FreeEntry = 0;
    std::unique_ptr<THashTable> HashTable;
};

// ---------------------------------------------------------------------------

class TPDFGIFWriter {
public:
    TPDFGIFWriter() = default;
    // Quantizes Bitmap (any pixel format; not changed) to at most 256
    // colours. Raises EPageWriterError (codecs/TIFFWriters.h) when a side
    // exceeds 65,535 pixels, which the GIF header cannot hold.
    void Assign(const TBitmap& Bitmap);
    // A "GIF87a" file with one image and a 256-entry local colour table.
    // Requires a prior Assign.
    void SaveToStream(TStream& Stream) const;
    void SaveToFile(const std::u16string& FileName) const;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // The 8-bit palette bitmap made by Assign (null before).
    const TBitmap* Bitmap() const { return FBitmap.get(); }
    // The colour table of that bitmap, as the file writes it.
    const std::array<TPaletteEntry, 256>& Palette() const { return FPalette; }

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    std::unique_ptr<TBitmap> FBitmap;
    std::array<TPaletteEntry, 256> FPalette{};
};

// Assign + SaveToStream on a fresh writer: the page writer of GIF output.
// Raises EPageWriterError for a side above 65,535 pixels.
void SaveBitmapAsGIF(const TBitmap& Bitmap, TStream& Target);

}  // namespace velmo
