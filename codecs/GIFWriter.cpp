#include "codecs/GIFWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "codecs/TIFFWriters.h"
#include "core/FileHelpers.h"

namespace velmo {

// ---------------------------------------------------------------------------
// Octree colour quantizer

TOctreeNode::TOctreeNode(int32_t Level, int32_t ColorBits, int32_t& LeafCount,
                         TReducibleNodes& ReducibleNodes) {
    IsLeaf = Level == ColorBits;
    if (IsLeaf) {
        ++LeafCount;
    } else {
        Next = ReducibleNodes[size_t(Level)];
        ReducibleNodes[size_t(Level)] = this;
    }
}

TColorQuantizer::TColorQuantizer(int32_t MaxColors, int32_t ColorBits)
    : FMaxColors(std::clamp(MaxColors, 1, 256)), FColorBits(std::clamp(ColorBits, 1, 8)) {}

TOctreeNode* TColorQuantizer::AddOctreeColor(std::unique_ptr<TOctreeNode>& Node, uint8_t Red,
                                             uint8_t Green, uint8_t Blue, int32_t ColorBits,
                                             int32_t Level, int32_t& LeafCount,
                                             TReducibleNodes& ReducibleNodes) {
    // The descent is at most ColorBits + 1 nodes deep; a loop serves as the
    // recursion.
    std::unique_ptr<TOctreeNode>* Slot = &Node;
    for (;; ++Level) {
        if (!*Slot)
            *Slot = std::make_unique<TOctreeNode>(Level, ColorBits, LeafCount, ReducibleNodes);
        TOctreeNode* N = Slot->get();
        if (N->IsLeaf) {
            ++N->PixelCount;
            N->RedSum += Red;
            N->GreenSum += Green;
            N->BlueSum += Blue;
            return N;
        }
        const int Shift = 7 - Level;
        const int Mask = 0x80 >> Level;
        const int I =
            ((Red & Mask) >> Shift) * 4 + ((Green & Mask) >> Shift) * 2 + ((Blue & Mask) >> Shift);
        Slot = &N->Child[size_t(I)];
    }
}

bool TColorQuantizer::ReduceOctree() {
    int Level = FColorBits - 1;
    while (Level > 0 && FReducibleNodes[size_t(Level)] == nullptr) --Level;
    TOctreeNode* N = FReducibleNodes[size_t(Level)];
    if (N == nullptr) return false;
    FReducibleNodes[size_t(Level)] = N->Next;
    int64_t R = 0, G = 0, B = 0;
    int32_t Children = 0;
    for (auto& C : N->Child) {
        if (!C) continue;
        R += C->RedSum;
        G += C->GreenSum;
        B += C->BlueSum;
        N->PixelCount += C->PixelCount;
        C.reset();
        ++Children;
    }
    N->IsLeaf = true;
    N->RedSum = R;
    N->GreenSum = G;
    N->BlueSum = B;
    FLeafCount -= Children - 1;
    FReduced = true;
    return true;
}

int32_t TColorQuantizer::GetColorTable(TRGBQuadArray& RGBQuadArray) {
    RGBQuadArray.fill(TRGBQuad{});
    int32_t Count = 0;
    // Depth first, children 0 to 7; the tree is at most nine levels deep.
    auto Walk = [&](auto& Self, TOctreeNode* N) -> void {
        if (N->IsLeaf) {
            if (Count >= 256)
                return;  // never more leaves than the palette after a row's reductions
            N->Index = Count;
            TRGBQuad& Q = RGBQuadArray[size_t(Count++)];
            const int64_t P = std::max<int64_t>(N->PixelCount, 1);
            Q.rgbRed = uint8_t(N->RedSum / P);
            Q.rgbGreen = uint8_t(N->GreenSum / P);
            Q.rgbBlue = uint8_t(N->BlueSum / P);
            Q.rgbReserved = 0;
            return;
        }
        for (auto& C : N->Child)
            if (C) Self(Self, C.get());
    };
    if (FTree) Walk(Walk, FTree.get());
    return Count;
}

std::vector<TRGBQuad> TColorQuantizer::MakePalette() {
    TRGBQuadArray Table;
    GetColorTable(Table);
    return std::vector<TRGBQuad>(Table.begin(), Table.end());
}

void TColorQuantizer::GetPalette(std::array<TPaletteEntry, 256>& Palette) {
    TRGBQuadArray Table;
    GetColorTable(Table);
    for (size_t I = 0; I < Palette.size(); ++I)
        Palette[I] = TPaletteEntry{Table[I].rgbRed, Table[I].rgbGreen, Table[I].rgbBlue, 0};
}

namespace {

// Exact mapping for an image whose colours all fit the palette: every
// colour is a leaf of its own, found through a small open-addressed hash.
// The 5-5-5 cache would give two colours of one cell the same entry.
class TExactColorLookup {
public:
    TExactColorLookup(const TRGBQuad* Colors, int32_t Count) {
        for (int32_t I = 0; I < Count && I < 256; ++I) {
            const uint32_t Key = KeyOf(Colors[I].rgbRed, Colors[I].rgbGreen, Colors[I].rgbBlue);
            size_t H = Home(Key);
            while (FSlots[H].Index >= 0) H = (H + 1) & (kSlots - 1);
            FSlots[H] = {Key, int16_t(I)};
        }
    }
    uint8_t Lookup(uint8_t R, uint8_t G, uint8_t B) const {
        const uint32_t Key = KeyOf(R, G, B);
        // Every colour of the image is in the table, so the probe ends at
        // its slot; an empty slot (never met) gives index 0.
        for (size_t H = Home(Key);; H = (H + 1) & (kSlots - 1)) {
            if (FSlots[H].Index < 0) return 0;
            if (FSlots[H].Key == Key) return uint8_t(FSlots[H].Index);
        }
    }

private:
    static constexpr size_t kSlots = 1024;  // a power of two, four times the palette
    struct TSlot {
        uint32_t Key = 0;
        int16_t Index = -1;
    };
    static uint32_t KeyOf(uint8_t R, uint8_t G, uint8_t B) {
        return uint32_t(R) << 16 | uint32_t(G) << 8 | B;
    }
    static size_t Home(uint32_t Key) { return size_t((Key * 2654435761u) >> 22) & (kSlots - 1); }
    std::array<TSlot, kSlots> FSlots{};
};

}  // namespace

std::unique_ptr<TBitmap> TColorQuantizer::ProcessImage(const TBitmap& Source) {
    TBitmap Copy;
    const TBitmap* BM = &Source;
    if (Source.PixelFormat() != pf24bit) {
        Copy.Assign(Source);
        Copy.SetPixelFormat(pf24bit);
        BM = &Copy;
    }
    const int W = BM->Width(), H = BM->Height();
    // The tree is reduced after each row, not after each pixel. Within a
    // row no leaf goes away, so a run of one colour adds to the leaf found
    // for its first pixel without descending the tree again.
    for (int Y = 0; Y < H; ++Y) {
        const uint8_t* Row = BM->ScanLine(Y);
        TOctreeNode* Leaf = nullptr;
        uint32_t LeafColor = 0;
        for (int X = 0; X < W; ++X) {
            const uint8_t* P = Row + 3 * X;
            const uint32_t Color = uint32_t(P[2]) << 16 | uint32_t(P[1]) << 8 | P[0];
            if (Leaf != nullptr && Color == LeafColor) {
                ++Leaf->PixelCount;
                Leaf->RedSum += P[2];
                Leaf->GreenSum += P[1];
                Leaf->BlueSum += P[0];
                continue;
            }
            Leaf = AddColor(P[2], P[1], P[0]);
            LeafColor = Color;
        }
        while (FLeafCount > FMaxColors && ReduceOctree()) {
        }
    }
    TRGBQuadArray Table;
    const int32_t Leaves = GetColorTable(Table);
    auto Result = std::make_unique<TBitmap>(W, H, pf8bit);
    // Entries past the leaves are black and never searched.
    Result->SetPalette(std::vector<TRGBQuad>(Table.begin(), Table.end()));
    auto MapRows = [&](auto& Lookup) {
        for (int Y = 0; Y < H; ++Y) {
            const uint8_t* Row = BM->ScanLine(Y);
            uint8_t* Out = Result->ScanLine(Y);
            uint32_t Last = 0xFFFFFFFFu;
            uint8_t Index = 0;
            for (int X = 0; X < W; ++X) {
                const uint8_t* P = Row + 3 * X;
                const uint32_t Color = uint32_t(P[2]) << 16 | uint32_t(P[1]) << 8 | P[0];
                if (Color != Last) {
                    Index = Lookup.Lookup(P[2], P[1], P[0]);
                    Last = Color;
                }
                Out[X] = Index;
            }
        }
    };
    if (FReduced) {
        TFastColorLookup Lookup(Table.data(), Leaves);
        MapRows(Lookup);
    } else {
        TExactColorLookup Lookup(Table.data(), Leaves);
        MapRows(Lookup);
    }
    return Result;
}

TFastColorLookup::TFastColorLookup(const TRGBQuad* Palette, int32_t Colors)
    : FInverseLookup(32768, -1), FColors(std::clamp(Colors, 0, 256)) {
    if (FColors > 0) std::copy(Palette, Palette + FColors, FPaletteEntries.begin());
    // The first entry of a cell wins the cell.
    for (int32_t I = 0; I < FColors; ++I) {
        const TRGBQuad& E = FPaletteEntries[size_t(I)];
        int16_t& Cell = FInverseLookup[CellOf(E.rgbRed, E.rgbGreen, E.rgbBlue)];
        if (Cell == -1) Cell = int16_t(I);
    }
}

uint8_t TFastColorLookup::Lookup(uint8_t Red, uint8_t Green, uint8_t Blue) {
    int16_t& Cell = FInverseLookup[CellOf(Red, Green, Blue)];
    if (Cell != -1) return uint8_t(Cell);
    int Best = 196608;
    int16_t BestIndex = 0;
    for (int32_t I = 0; I < FColors; ++I) {
        const TRGBQuad& E = FPaletteEntries[size_t(I)];
        const int D =
            std::abs(Red - E.rgbRed) + std::abs(Green - E.rgbGreen) + std::abs(Blue - E.rgbBlue);
        if (D < Best) {
            Best = D;
            BestIndex = int16_t(I);
        }
    }
    Cell = BestIndex;
    return uint8_t(BestIndex);
}

// ---------------------------------------------------------------------------
// LZW

void THashTable::Clear() { std::fill(HashTable.begin(), HashTable.end(), 0xFFFFFFFFu); }

TGIFStream::~TGIFStream() {
    if (std::uncaught_exceptions() > 0) return;
    try {
        Flush();
    } catch (const std::exception&) {
        // Compress flushes on its normal road; a failure here has no one
        // left to report to, and a destructor cannot pass it on.
    }
}

void TGIFStream::EndBlock() {
    if (FDataLength == 0) return;
    FOut.push_back(char(FDataLength));
    FOut.append(reinterpret_cast<const char*>(FData.data()), size_t(FDataLength));
    FDataLength = 0;
    // Large writes, not one per sub-block.
    if (FOut.size() >= 65536) {
        FStream.WriteBuffer(FOut);
        FOut.clear();
    }
}

void TGIFStream::Flush() {
    EndBlock();
    if (!FOut.empty()) FStream.WriteBuffer(FOut);
    FOut.clear();
}

void TAbstractGIFEncoder::Compress(TStream& AStream, int32_t ABitsPerPixel, int32_t AWidth,
                                   int32_t AHeight, bool AInterlace, const uint8_t* AData,
                                   int32_t AMaxColor) {
    Stream = &AStream;
    Width = AWidth;
    Height = AHeight;
    Interlace = AInterlace;
    Data = AData;
    MaxColor = AMaxColor;
    BitsPerPixel = uint8_t(std::clamp(ABitsPerPixel, 2, 8));
    InitialBitsPerCode = BitsPerPixel + 1;
    const uint8_t MinimumCodeSize = BitsPerPixel;
    Stream->WriteBuffer(&MinimumCodeSize, 1);
    BitsPerCode = InitialBitsPerCode;
    MaxCode = (1 << BitsPerCode) - 1;
    ClearCode = 1 << BitsPerPixel;
    EOFCode = ClearCode + 1;
    BaseCode = ClearCode + 2;
    OutputBucket = 0;
    OutputBits = 0;
    ClearFlag = false;
    cX = int64_t(Width) * int64_t(Height);
    Y = 0;
    TGIFStream Blocks(AStream);
    GIFStream = &Blocks;
    if (Data != nullptr && Width > 0 && Height > 0) EncodeData();
    EmitCode(EOFCode);
    Blocks.Flush();
    GIFStream = nullptr;
    const uint8_t Terminator = 0;
    Stream->WriteBuffer(&Terminator, 1);
}

void TAbstractGIFEncoder::EmitCode(int32_t Code) {
    if (OutputBits < 1)
        OutputBucket = uint32_t(Code);
    else
        OutputBucket = (uint32_t(Code) << OutputBits) | (OutputBucket & ((1u << OutputBits) - 1));
    OutputBits += BitsPerCode;
    while (OutputBits > 7) {
        GIFStream->WriteByte(uint8_t(OutputBucket));
        OutputBucket >>= 8;
        OutputBits -= 8;
    }
    if (Code == EOFCode) {
        while (OutputBits > 0) {
            GIFStream->WriteByte(uint8_t(OutputBucket));
            OutputBucket >>= 8;
            OutputBits -= 8;
        }
    }
}

void TAbstractGIFEncoder::ClearCodeTable() {
    ClearFlag = true;
    EmitCode(ClearCode);
}

void TGIFEncoder::EmitCode(int32_t Code) {
    TAbstractGIFEncoder::EmitCode(Code);
    if (FreeEntry > MaxCode || ClearFlag) {
        if (ClearFlag) {
            BitsPerCode = InitialBitsPerCode;
            MaxCode = (1 << BitsPerCode) - 1;
            ClearFlag = false;
        } else {
            ++BitsPerCode;
            MaxCode = BitsPerCode >= 12 ? 4096 : (1 << BitsPerCode) - 1;
        }
    }
}

void TGIFEncoder::ClearCodeTable() {
    TAbstractGIFEncoder::ClearCodeTable();
    HashTable->Clear();
    FreeEntry = ClearCode + 2;
}

void TGIFEncoder::EncodeData() {
    HashTable = std::make_unique<THashTable>();
    ClearCodeTable();
    Pixel = Data;
    Prefix = *Pixel++;
    while (--cX > 0) {
        const int32_t C = *Pixel++;
        const int32_t Key = Prefix * 256 + C;
        const int16_t Code = HashTable->Lookup(Key);
        if (Code >= 0) {
            Prefix = Code;
            continue;
        }
        EmitCode(Prefix);
        Prefix = C;
        if (FreeEntry >= 4095) {
            ClearCodeTable();
        } else {
            HashTable->Insert(Key, int16_t(FreeEntry));
            ++FreeEntry;
        }
    }
    EmitCode(Prefix);
    HashTable.reset();
}

// ---------------------------------------------------------------------------

namespace {

void PutGIF16(std::string& S, uint32_t V) {
    S.push_back(char(V & 0xFF));
    S.push_back(char((V >> 8) & 0xFF));
}

}  // namespace

void TPDFGIFWriter::Assign(const TBitmap& Source) {
    FBitmap.reset();
    FWidth = FHeight = 0;
    FPalette.fill(TPaletteEntry{});
    if (Source.Width() > 65535 || Source.Height() > 65535)
        throw EPageWriterError("a GIF image cannot be wider or taller than 65,535 pixels");
    TColorQuantizer Q(256, 8);
    FBitmap = Q.ProcessImage(Source);
    FWidth = FBitmap->Width();
    FHeight = FBitmap->Height();
    const std::vector<TRGBQuad>& Table = FBitmap->Palette();
    for (size_t I = 0; I < FPalette.size() && I < Table.size(); ++I)
        FPalette[I] = TPaletteEntry{Table[I].rgbRed, Table[I].rgbGreen, Table[I].rgbBlue, 0};
}

void TPDFGIFWriter::SaveToStream(TStream& Stream) const {
    std::string Head = "GIF87a";
    PutGIF16(Head, uint32_t(FWidth));
    PutGIF16(Head, uint32_t(FHeight));
    Head += std::string("\x70\x00\x00", 3);
    Head.push_back(',');
    PutGIF16(Head, 0);
    PutGIF16(Head, 0);
    PutGIF16(Head, uint32_t(FWidth));
    PutGIF16(Head, uint32_t(FHeight));
    Head.push_back(char(0x87));
    for (const TPaletteEntry& E : FPalette) {
        Head.push_back(char(E.peRed));
        Head.push_back(char(E.peGreen));
        Head.push_back(char(E.peBlue));
    }
    Stream.WriteBuffer(Head);
    std::vector<uint8_t> Pixels(size_t(FWidth) * size_t(FHeight));
    for (int Y = 0; FBitmap && Y < FHeight; ++Y)
        std::memcpy(Pixels.data() + size_t(Y) * size_t(FWidth), FBitmap->ScanLine(Y),
                    size_t(FWidth));
    TGIFEncoder Encoder;
    Encoder.Compress(Stream, 8, FWidth, FHeight, false, Pixels.empty() ? nullptr : Pixels.data(),
                     255);
    Stream.WriteBuffer(";");
}

void TPDFGIFWriter::SaveToFile(const std::u16string& FileName) const {
    auto S = CreateWideFileStream(FileName, 0xFF00);
    SaveToStream(*S);
}

void SaveBitmapAsGIF(const TBitmap& Bitmap, TStream& Target) {
    TPDFGIFWriter W;
    W.Assign(Bitmap);
    W.SaveToStream(Target);
}

}  // namespace velmo
