#include "codecs/TIFFWriters.h"

#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

namespace velmo {

namespace {

// The classic format's offsets are 32-bit, and the shift a signed 32-bit
// value: the joined file must stay under both limits.
bool FitsClassicTIFF(int64_t TargetSize, int64_t SourceSize) {
    return TargetSize >= 0 && TargetSize <= std::numeric_limits<int32_t>::max() &&
           TargetSize + SourceSize <= int64_t(std::numeric_limits<uint32_t>::max());
}

void WriteStream32(TStream& S, int64_t Pos, bool Intel, uint32_t V) {
    uint8_t B[4];
    for (int I = 0; I < 4; ++I) B[I] = uint8_t(V >> (Intel ? 8 * I : 8 * (3 - I)));
    S.Seek(Pos, soBeginning);
    S.WriteBuffer(B, 4);
}

// Bytes per value of a TIFF field type; unknown types count one byte.
uint64_t TypeSize(uint16_t Type) {
    switch (Type) {
        case 3:  // SHORT
        case 8:  // SSHORT
            return 2;
        case 4:   // LONG
        case 9:   // SLONG
        case 11:  // FLOAT
            return 4;
        case 5:   // RATIONAL
        case 10:  // SRATIONAL
        case 12:  // DOUBLE
            return 8;
        default:
            return 1;
    }
}

constexpr uint16_t kStripOffsets = 273;
constexpr uint16_t kLong = 4;

}  // namespace

// ---------------------------------------------------------------------------
// TKPLTIFFScissors

TKPLTIFFScissors::TKPLTIFFScissors(TStream& ASource) : FSource(ASource) {
    FSize = FSource.Size();
    uint8_t H[8] = {};
    FSource.Seek(0, soBeginning);
    if (FSize < 8 || FSource.Read(H, 8) != 8) return;
    if (!((H[0] == 'I' && H[1] == 'I') || (H[0] == 'M' && H[1] == 'M'))) return;
    FIntelBytes = H[0] == 'I';
    FValidTIFF = Get16(H + 2) == 42;
    if (!FValidTIFF) return;
    // An IFD (count, entries, next pointer) must lie wholly inside the
    // stream and be met only once; anything else ends the chain there. The
    // IFDs of a sound file do not overlap, so together they fit into the
    // stream: overlapping ones beyond that would only multiply the work.
    std::unordered_set<uint32_t> Seen;
    int64_t Room = FSize;
    uint32_t Pos = Get32(H + 4);
    while (Pos != 0 && int64_t(Pos) + 2 <= FSize && Seen.insert(Pos).second) {
        const uint16_t N = ReadShort(Pos);
        const int64_t Link = int64_t(Pos) + 2 + 12 * int64_t(N);
        Room -= 6 + 12 * int64_t(N);
        if (Link + 4 > FSize || Room < 0) break;
        FIFDList.push_back(Pos);
        FEntryCounts.push_back(N);
        Pos = ReadLong(Link);
    }
    FIFDCount = int32_t(FIFDList.size());
}

uint32_t TKPLTIFFScissors::FirstIFDPos() const { return FIFDList.empty() ? 0 : FIFDList.front(); }

int64_t TKPLTIFFScissors::LastIFDLinkPos() const {
    if (FIFDList.empty()) return -1;
    return int64_t(FIFDList.back()) + 2 + 12 * int64_t(FEntryCounts.back());
}

void TKPLTIFFScissors::ShiftOffsets(int32_t Offset) {
    const uint32_t Delta = uint32_t(Offset);
    std::vector<uint8_t> Array, Block;
    // Strip offset arrays of a sound file do not overlap either; their
    // total is held to the stream's size.
    int64_t ArrayRoom = FSize;
    for (size_t I = 0; I < FIFDList.size(); ++I) {
        const int64_t IFD = uint32_t(FIFDList[I] - FShift);  // where this stream holds it
        const uint16_t N = EntryCount(I);
        // The walk found the IFD's entries and next pointer inside the
        // stream; they are read in one piece.
        Block.resize(12 * size_t(N) + 4);
        FSource.Seek(IFD + 2, soBeginning);
        FSource.ReadBuffer(Block.data(), int64_t(Block.size()));
        for (int64_t K = 0; K < N; ++K) {
            const int64_t E = IFD + 2 + 12 * K;
            const uint8_t* Entry = Block.data() + 12 * K;
            const uint16_t Tag = Get16(Entry), Type = Get16(Entry + 2);
            const uint32_t Count = Get32(Entry + 4), Value = Get32(Entry + 8);
            uint32_t NewValue = Value;
            if (Tag == kStripOffsets && Type == kLong) {
                if (Count <= 1) {
                    NewValue = Value + Delta;
                } else if (int64_t(Value) + 4 * int64_t(Count) <= FSize &&
                           (ArrayRoom -= 4 * int64_t(Count)) >= 0) {
                    // An array that does not lie inside the stream is left
                    // as it is; its pointer still moves below.
                    Array.resize(4 * size_t(Count));
                    FSource.Seek(Value, soBeginning);
                    FSource.ReadBuffer(Array.data(), int64_t(Array.size()));
                    for (size_t J = 0; J < Array.size(); J += 4)
                        Put32(Array.data() + J, Get32(Array.data() + J) + Delta);
                    FSource.Seek(Value, soBeginning);
                    FSource.WriteBuffer(Array.data(), int64_t(Array.size()));
                }
            }
            // More than four bytes of values stand outside the entry.
            if (TypeSize(Type) * Count > 4) NewValue = Value + Delta;
            if (NewValue != Value) WriteLong(E + 8, NewValue);
        }
        // The last IFD ends the chain: its pointer is 0 in a sound file and
        // a loop or a stray position otherwise.
        const int64_t Link = IFD + 2 + 12 * int64_t(N);
        if (I + 1 < FIFDList.size())
            WriteLong(Link, FIFDList[I + 1] + Delta);
        else if (Get32(Block.data() + 12 * size_t(N)) != 0)
            WriteLong(Link, 0);
    }
    for (uint32_t& IFD : FIFDList) IFD += Delta;
    FShift += Delta;
}

void TKPLTIFFScissors::SetLastIFD(uint32_t NextPos) {
    if (FIFDList.empty()) return;
    // The list may describe the moved file; the pointer is written where
    // this stream holds it.
    WriteLong(int64_t(uint32_t(FIFDList.back() - FShift)) + 2 + 12 * int64_t(FEntryCounts.back()),
              NextPos);
}

uint32_t TKPLTIFFScissors::ReadLong(int64_t Pos) {
    uint8_t B[4];
    FSource.Seek(Pos, soBeginning);
    FSource.ReadBuffer(B, 4);
    return Get32(B);
}

uint16_t TKPLTIFFScissors::ReadShort(int64_t Pos) {
    uint8_t B[2];
    FSource.Seek(Pos, soBeginning);
    FSource.ReadBuffer(B, 2);
    return Get16(B);
}

void TKPLTIFFScissors::WriteLong(int64_t Pos, uint32_t V) {
    uint8_t B[4];
    Put32(B, V);
    FSource.Seek(Pos, soBeginning);
    FSource.WriteBuffer(B, 4);
}

uint32_t TKPLTIFFScissors::Get32(const uint8_t* P) const {
    return FIntelBytes
               ? uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24
               : uint32_t(P[3]) | uint32_t(P[2]) << 8 | uint32_t(P[1]) << 16 | uint32_t(P[0]) << 24;
}

uint16_t TKPLTIFFScissors::Get16(const uint8_t* P) const {
    return FIntelBytes ? uint16_t(P[0] | P[1] << 8) : uint16_t(P[0] << 8 | P[1]);
}

void TKPLTIFFScissors::Put32(uint8_t* P, uint32_t V) const {
    for (int I = 0; I < 4; ++I) P[I] = uint8_t(V >> (FIntelBytes ? 8 * I : 8 * (3 - I)));
}

// ---------------------------------------------------------------------------
// Joining

bool AppendTIFFStream(TStream& Target, TMemoryStream& Source) {
    const int64_t TargetSize = Target.Size();
    const int64_t SourceSize = Source.Size();
    if (!FitsClassicTIFF(TargetSize, SourceSize)) return false;
    // The output's chain is walked before anything is appended, so that a
    // stray pointer at its end cannot lead into the appended bytes.
    TKPLTIFFScissors Output(Target);
    TKPLTIFFScissors Page(Source);
    if (Page.ValidTIFF() && Output.IFDCount() > 0 && Page.IntelBytes() != Output.IntelBytes())
        return false;
    uint32_t NextPos = 0;
    if (Page.ValidTIFF()) {
        Page.ShiftOffsets(int32_t(TargetSize));
        NextPos = Page.FirstIFDPos();
    }
    Target.Seek(0, soEnd);
    Source.Seek(0, soBeginning);
    if (SourceSize > 0) Target.CopyFrom(Source, SourceSize);
    Output.SetLastIFD(NextPos);
    Target.Seek(0, soEnd);
    return true;
}

bool TMultipageTIFFWriter::AddPage(TMemoryStream& Page) {
    const int64_t PageSize = Page.Size();
    TKPLTIFFScissors Walk(Page);
    if (!Walk.ValidTIFF() || Walk.IFDCount() == 0) return false;
    const int64_t TargetSize = FPageCount == 0 ? 0 : FTarget.Size();
    if (!FitsClassicTIFF(TargetSize, PageSize)) return false;
    if (FPageCount > 0 && Walk.IntelBytes() != FIntel) return false;
    // The first page goes in as it is, apart from a looping or broken end
    // of its chain.
    Walk.ShiftOffsets(int32_t(TargetSize));
    if (FPageCount == 0) {
        FTarget.Seek(0, soBeginning);
        FTarget.SetSize(0);
    } else {
        FTarget.Seek(0, soEnd);
    }
    Page.Seek(0, soBeginning);
    FTarget.CopyFrom(Page, PageSize);
    if (FPageCount > 0) WriteStream32(FTarget, FLastIFD, FIntel, Walk.FirstIFDPos());
    FIntel = Walk.IntelBytes();
    FLastIFD = uint32_t(Walk.LastIFDLinkPos());
    FTarget.Seek(0, soEnd);
    ++FPageCount;
    return true;
}

}  // namespace velmo
