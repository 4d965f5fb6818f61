// Readers of the two files an embedded Type 1 font is made from: the
// printer font metrics file (PFM) that gives metrics, flags and widths, and
// the segmented font file (PFB) that gives the program, its bounding box and
// its name. Both work on the file's bytes, so any data can be handed to them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/FontBase.h"

namespace velmo {

// What a PFM file gives; all zero, empty and false when its header does not
// match.
struct TPFMInfo {
    TPDFFontBound Bounds;  // not filled: the box comes from the font program
    int32_t ItalicAngle = 0;
    int32_t CapHeight = 0;
    int32_t Height = 0;
    int32_t Ascent = 0;
    int32_t Descent = 0;  // negative
    int32_t InternalLeading = 0;
    int32_t ExternalLeading = 0;
    int32_t MaxWidth = 0;
    int32_t AvgWidth = 0;
    std::string FontName;  // the face name
    int32_t FirstChar = 0;
    // The last code with a width: below FirstChar when the file gives none,
    // cut back when the extent table ends with the file.
    int32_t LastChar = 0;
    std::vector<int32_t> Widths;  // entry 0 belongs to FirstChar
    bool IsItalic = false;
    bool IsSymbol = false;
    bool IsSerif = false;
    bool IsScript = false;
    bool IsFixed = false;
};

// Reads the metrics of a PFM file held in Data. Every offset and count the
// file gives is held to the file: a face name runs to its 0 byte or to the
// end of the file, extended metrics beyond the end read as 0, and the
// widths stop where the file does.
void ReadPFMFile(std::string_view Data, TPFMInfo& Info);

// What a PFB file gives.
struct TPFBInfo {
    int32_t Length1 = 0;   // the first text segment (the clear part of the program)
    int32_t Length2 = 0;   // all binary segments (the encrypted part)
    int32_t Length3 = 0;   // the last text segment after the program's data
    std::string Data;      // the segments' data in file order
    std::string FontName;  // "/FontName" of the program, without its slash
    int32_t llx = 0, lly = 0, urx = 0, ury = 0;  // "/FontBBox" of the program
};

// Reads the segments of a PFB file held in File up to an end-of-file
// segment, a byte that starts no segment or an unknown segment type. A
// segment whose length runs past the end of the file keeps the bytes that
// are there and ends the reading.
void ReadPFBFile(std::string_view File, TPFBInfo& Info);

// The whole content of a file into Data; false (Data empty) when it cannot
// be opened or read.
bool ReadFontFileBytes(const std::u16string& FileName, std::string& Data);

}  // namespace velmo
