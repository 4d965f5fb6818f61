// One walk over an EMF for the players of its records (the replay onto a
// bitmap, the conversion to a 16-bit metafile): the whole file validated
// first, then every record in order with a reader past its 8-byte header,
// and the fields of the records that every player reads (pens, brushes,
// points of the poly records, clip regions) decoded in one place, each count
// capped by what its record holds. A player keeps its own handling of each
// record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/metafile/MetafileReader.h"
#include "platform/metafile/MetafileRecords.h"

namespace velmo::metafile {

class TEmfWalker {
public:
    // Checks the whole of Data (ValidateEmf); false with the reason, and
    // nothing to walk, when it is no sound EMF.
    bool Open(std::string_view Data, std::string* Error = nullptr);
    // Each record of the opened data, the header and end records included,
    // with a reader at the record's first field.
    void Walk(const std::function<void(const TEmfRecord& R, TByteReader& P)>& Visit) const;

private:
    std::string_view FData;
};

// EMR_CREATEPEN or EMR_EXTCREATEPEN.
struct TEmfPenRecord {
    uint32_t Handle = 0;
    uint32_t Style = 0;
    uint32_t Width = 0;
    // EMR_EXTCREATEPEN only: the brush style and the style entries (the
    // first 16 at most, no more than the record holds).
    uint32_t BrushStyle = 0;
    std::vector<uint32_t> Entries;
    uint32_t Color = 0;  // as stored
};
TEmfPenRecord ReadEmfPen(const TEmfRecord& R);

// EMR_CREATEBRUSHINDIRECT.
struct TEmfBrushRecord {
    uint32_t Handle = 0;
    uint32_t Style = 0;
    uint32_t Color = 0;  // as stored
    uint32_t Hatch = 0;
};
TEmfBrushRecord ReadEmfBrush(const TEmfRecord& R);

// The points of EMR_POLYLINETO, EMR_POLYBEZIERTO and their 16-bit forms: no
// more than the record holds.
std::vector<POINT> ReadEmfPoints(const TEmfRecord& R);

// EMR_EXTSELECTCLIPRGN: the combining mode and the region's rectangles (at
// most 2^20, no more than the record holds); Reset when the record carries
// no region (the clip is removed).
struct TEmfClipRegion {
    uint32_t Mode = 0;
    bool Reset = false;
    std::vector<RECT> Rects;
};
TEmfClipRegion ReadEmfClipRegion(const TEmfRecord& R);

}  // namespace velmo::metafile
