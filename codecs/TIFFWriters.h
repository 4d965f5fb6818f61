// The joining of single-page TIFF files into one multipage file, and the
// error the page writers raise (the renderer writes a page's TIFF file
// through the graphics platform's encoders: render/PageTIFFWriters.h).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"
#include "velmopdf/Errors.h"

namespace velmo {

// A page writer that could not produce its file (the encoder failed or the
// page's size cannot be written in the format). Target may hold a partial
// file; callers treat the page as failed.
class EPageWriterError : public EVelmoError {
public:
    explicit EPageWriterError(const std::string& Message) : EVelmoError(Message, ekFileAccess) {}
};

// Walks the IFD chain of one TIFF file held in a stream and patches it in
// place, in the file's own byte order: the offsets of an appended page are
// moved by the size of the output they join, and the output's last IFD is
// linked to the page's first.
//
// The chain is read once, at construction. It ends at a zero pointer, at an
// IFD met before (a loop), or at an IFD that does not lie wholly inside the
// stream; the IFDs before that stay usable.
class TKPLTIFFScissors {
public:
    // Reads the header and the IFD chain of ASource (not owned; it must
    // outlive the walker). A stream that is not a TIFF gives an empty list.
    explicit TKPLTIFFScissors(TStream& ASource);

    // The position of the first IFD (after ShiftOffsets, the moved one); 0
    // when there is none.
    uint32_t FirstIFDPos() const;
    // Rewrites the file offsets of the stream as if its bytes began Offset
    // bytes further into a file: StripOffsets of type LONG (in the entry, or
    // the array it points to), every pointer to out-of-line values, and the
    // next-IFD pointers of the chain. Values that fit into their entry are
    // not pointers to this class and stay (TileOffsets, SubIFDs, private
    // IFD pointers, SHORT strip offsets), as do the values of out-of-line
    // arrays other than StripOffsets. The last IFD's next pointer becomes 0,
    // which also cuts a looping or broken end of the chain. Sums wrap at
    // 32 bits.
    void ShiftOffsets(int32_t Offset);
    // Writes NextPos into the next-IFD pointer of the chain's last IFD, at
    // its place in this stream (also after ShiftOffsets); nothing without
    // an IFD.
    void SetLastIFD(uint32_t NextPos);

    bool ValidTIFF() const { return FValidTIFF; }
    bool IntelBytes() const { return FIntelBytes; }
    int32_t IFDCount() const { return FIFDCount; }
    const std::vector<uint32_t>& IFDList() const { return FIFDList; }
    // The position of the last IFD's next-IFD pointer (after ShiftOffsets,
    // in the moved file), or -1 without an IFD.
    int64_t LastIFDLinkPos() const;

private:
    // The IFD's entry count, from the walk.
    uint16_t EntryCount(size_t IFD) const { return FEntryCounts[IFD]; }
    uint32_t ReadLong(int64_t Pos);
    uint16_t ReadShort(int64_t Pos);
    void WriteLong(int64_t Pos, uint32_t V);
    uint32_t Get32(const uint8_t* P) const;
    uint16_t Get16(const uint8_t* P) const;
    void Put32(uint8_t* P, uint32_t V) const;

    bool FValidTIFF = false;
    bool FIntelBytes = true;
    TStream& FSource;
    std::vector<uint32_t> FIFDList;  // chain order, first IFD first
    int32_t FIFDCount = 0;
    int64_t FSize = 0;                   // the stream's size at construction
    std::vector<uint16_t> FEntryCounts;  // per IFD of FIFDList
    uint32_t FShift = 0;                 // added to FIFDList by ShiftOffsets
};

// Appends the complete TIFF file Source behind Target (a read-write stream):
// every file offset inside Source is moved by Target's old size, Source's
// bytes are copied to Target's end, and Target's last IFD is linked to
// Source's first. Source is modified. Returns false, leaving both streams
// as they were, when the joined file would exceed the 32-bit offsets of a
// classic TIFF (Target's size above 2^31 - 1 or the result above 2^32 - 1)
// or when both are TIFF files of different byte orders.
bool AppendTIFFStream(TStream& Target, TMemoryStream& Source);

// Builds a multipage TIFF in Target page by page; remembers the last IFD
// written so that each page costs its own size, not the whole file's.
// Target should be empty (or hold only earlier pages added through this
// object).
class TMultipageTIFFWriter {
public:
    explicit TMultipageTIFFWriter(TStream& Target) : FTarget(Target) {}
    // Page is one complete TIFF file (from SaveBitmapAsTIFF or
    // SaveBitmapAsG4TIFF); the first page is copied whole, later ones are
    // appended as by AppendTIFFStream. Returns false, Target unchanged, when
    // the page is not a TIFF of the output's byte order or would push the
    // file past the classic TIFF offset limit.
    bool AddPage(TMemoryStream& Page);
    int32_t PageCount() const { return FPageCount; }

private:
    TStream& FTarget;
    uint32_t FLastIFD = 0;  // file position of the last IFD's next pointer
    bool FIntel = true;
    int32_t FPageCount = 0;
};

}  // namespace velmo
