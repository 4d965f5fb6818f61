// Reader of the cross-reference data of a PDF file: finds the last
// "startxref", reads classic tables and cross-reference streams, follows
// /XRefStm and /Prev, and hands every entry, trailer and section position to
// its owner through three events. It keeps no table of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace velmo {

class TPDFStructure;
class TPDFByteSource;

// One entry: object number, offset (or next free object, or object stream),
// generation (or index in the object stream), type byte 'n', 'f', 'c' or ' '.
using TPDFXRefItemEvent = std::function<void(int O, int64_t N, int G, char T)>;
// The trailer dictionary of one section as PDF syntax.
using TPDFXRefTrailerEvent = std::function<void(const std::string& Trailer)>;
// A section is about to be read at Pos, or (negated) the section at Pos failed.
using TPDFXRefReadEvent = std::function<void(int64_t Pos)>;

class TPDFXRefReader {
public:
    // Data is the file (or its mapping); it must outlive the reader.
    explicit TPDFXRefReader(std::string_view Data);
    // The file through a byte source; one held in memory is read in place,
    // any other through positioned reads of the blocks each step needs. The
    // source must outlive the reader.
    explicit TPDFXRefReader(const TPDFByteSource& Source);

    TPDFXRefItemEvent OnXRefItem;
    TPDFXRefTrailerEvent OnXRefTrailer;
    TPDFXRefReadEvent OnXRefRead;
    // Every section of a newer revision (a section with the cross-reference
    // stream its /XRefStm names) has been read; the sections that follow
    // belong to older revisions.
    std::function<void()> OnXRefRevisionEnd;

    bool HasXRefStream() const { return FHasXRefStream; }
    bool Hybrid() const { return FHybrid; }
    // A table row was not "offset generation n|f": the table cannot be
    // trusted beyond it, so the file's objects are better found by a scan.
    bool DamagedRows() const { return FDamagedRows; }
    int64_t LastStartPos() const { return FLastStartPos; }
    int64_t Offset() const { return FOffset; }
    void SetOffset(int64_t Value) { FOffset = Value; }

    // The value written after the last "startxref"; 0 when none is found.
    int64_t FindXRefPos();
    // Where the bytes after the end mark FindXRefPos went back from begin
    // (relative to Offset); -1 before a search or when it found none. Bytes
    // there belong to no revision the chain describes: a file whose own end
    // was lost keeps its later objects there.
    int64_t EndMarkEnd() const { return FEndMarkEnd; }
    // Reads the section at or near Start and every older one; True when the
    // whole chain was read.
    bool ReadXRef(int64_t Start);

    // Count bytes at Position + Offset (a negative sum reads from 0), clipped
    // to the data. Read from a source that is not in memory, the block stays
    // valid until the next section is read or the next search for startxref.
    std::string_view ReadBlock(int64_t Count, int64_t Position);

    // Bytes in the data.
    int64_t DataSize() const;

    // Upper bound of sections read in one chain; a longer chain fails.
    static constexpr int MaxSections = 100000;
    // Upper bound of the entries one cross-reference stream delivers.
    static constexpr int64_t MaxStreamEntries = int64_t{1} << 23;

private:
    enum class SectionKind { Failed, Table, Stream };
    // Result of reading one section: its own success and where the chain goes.
    struct Section {
        bool Ok = false;
        bool Fatal = false;  // the whole read ends (an entry raised)
        int64_t XRefStm = -1;
        int64_t Prev = -1;
    };
    // First occurrence of Needle at or after Position + Offset (a position
    // relative to Offset, like ReadBlock's), at most Limit bytes on; -1 when
    // none.
    int64_t FindForward(int64_t Position, std::string_view Needle,
                        int64_t Limit = INT64_MAX);
    // Last occurrence of Needle wholly before End (relative to Offset); -1
    // when none.
    int64_t FindBackward(int64_t End, std::string_view Needle);
    SectionKind Locate(int64_t Start, int64_t& KeywordEnd);
    Section ReadXRefTable(int64_t Position);
    Section ReadXRefStream(int64_t Position);

    std::string_view FData;
    // Set when the data is read through positioned reads; the blocks read
    // since the last section began.
    const TPDFByteSource* FSource = nullptr;
    std::deque<std::string> FBlocks;
    bool FHasXRefStream = false;
    bool FHybrid = false;
    bool FDamagedRows = false;
    int64_t FLastStartPos = -1;
    int64_t FEndMarkEnd = -1;
    int64_t FOffset = 0;
};

}  // namespace velmo
