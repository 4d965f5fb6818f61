// Reader of a PDF file in place: the header and the cross-reference data are
// read at construction, every object later on demand by reading only its own
// extent of the file. Parsed objects belong to the reader's structure (or to
// one the caller gives), the last 100 objects parsed for the reader itself
// are kept, and decoded object streams are kept up to a byte budget.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Diagnostics.h"

namespace velmo {

class TPDFByteSource;
class TPDFStructure;
class TPDFObject;
class TPDFDictionary;
class TPDFIndRef;
class TPDFStream;

enum TSmartPDFErrorCode : uint8_t { ecNone, ecBadHeader, ecBadTrailer };

// What a rewrite of a whole file does with one object number
// (TSmartPDFReader::RewriteOf).
enum TSmartRewrite : uint8_t { rwWrite, rwLeaveOut, rwLost };

class TSmartPDFReader;
using TObjStreamDecryptEvent = std::function<void(int32_t ObjNum, TPDFStream* Stream)>;
using TSmartPDFReaderEvent = std::function<void(TSmartPDFReader* Sender)>;

class TSmartPDFReader {
public:
    // One row of the table. A trivial type: the part of the table indexed by
    // number (millions of rows in a large file) grows and clears as plain
    // memory. New rows are value-initialised (all zero).
    struct TPDFXRefEntry {
        int32_t O;  // 0: no section filled the slot
        int64_t N;  // 'n': offset; 'c': object stream; 'f': next free
        int32_t G;  // 'n', 'f': generation; 'c': index in the stream
        char T;     // 'n', 'f', 'c', ' ' (unknown stream type), 0 (not listed)
    };

    // Source must stay open and unchanged while the reader lives. The
    // constructor never fails by itself: test ErrorCode().
    explicit TSmartPDFReader(const TPDFByteSource& Source);
    ~TSmartPDFReader();
    TSmartPDFReader(const TSmartPDFReader&) = delete;
    TSmartPDFReader& operator=(const TSmartPDFReader&) = delete;

    // With Structure nil the cached object, else a fresh parse into it.
    TPDFObject* GetObject(int32_t ObjectNumber, TPDFStructure* Structure);
    TPDFObject* GetCachedObject(int32_t ObjectNumber);
    TPDFObject* GetRawObject(int32_t ObjectNumber, TPDFStructure* Structure);
    // The object's text after its "obj" keyword (in an object stream: its
    // text there); empty when there is none.
    std::string GetObjectSource(int32_t ObjectNumber);
    std::string GetObjectSourceFromStream(int32_t StreamObjectNum, int32_t ObjNum, int32_t Index);
    // Whether an object's text holds a stream; SStart (1-based) and SLen
    // give its data.
    bool IsStream(std::string_view Content, int64_t& SStart, int64_t& SLen);
    int32_t GetGenNum(int32_t ObjectNumber) const;
    int32_t GetObjectPosition(int32_t ObjectNumber) const;
    bool IsCompact(int32_t ObjNum) const;
    TPDFDictionary* FindDict(std::string_view Name);
    TPDFIndRef* FindDictRef(std::string_view Name);
    // Prepares the newest trailer to be written as a new file's trailer.
    void FixTrailer();

    // The highest number the table has a row for (listed or not). Numbering
    // may be sparse: walk the numbers with NextNumber, not up to this.
    int32_t ObjectCount() const {
        return FFar.empty() ? static_cast<int32_t>(XRefEntries.size()) - 1 : FFar.rbegin()->first;
    }
    // The numbers a walk over the file's objects visits, ascending: every
    // number of the part of the table indexed by number, then the numbers
    // beyond it that a row lists or (below the highest such row) that an
    // object header of the file carries. 0 after the last; NextNumber(0)
    // is the first. PrevNumber walks down the same numbers, from
    // ObjectCount() + 1.
    int32_t NextNumber(int32_t Num);
    int32_t PrevNumber(int32_t Num);
    // One past the highest number the table indexes by number in a file of
    // Size bytes: room for sparse numbering, tied to what the file could
    // hold. Rows numbered beyond it (a damaged row, or a file numbered far
    // beyond its size) are kept apart, at a cost per row.
    static int32_t DenseLimit(int64_t Size);
    // Rows kept apart from the part indexed by number.
    size_t FarRows() const { return FFar.size(); }
    // Rows of the part indexed by number (used or not).
    size_t DenseRows() const { return XRefEntries.size(); }
    // The highest number the table does not list as free: a run of free
    // rows at the top of the table (a /Size far beyond the objects) is not
    // counted, unless a row's generation forbids reusing its number.
    int32_t LastUsedNumber() const { return FLastUsed; }
    // The first number from From on that no reference in the file names:
    // an object given a number a dangling reference names would become
    // what that reference meant (a page tree's missing kid, a form's lost
    // field). The file's bytes and its object streams' data are scanned
    // once, at the first call; numbers more than a million past the table's
    // top are not tracked.
    int32_t UnnamedNumberFrom(int32_t From);
    const std::string& Version() const { return FVersion; }
    TPDFDictionary* TrailerDict() const { return FTrailerDict; }
    TPDFDictionary* PreviousTrailer() const {
        return PreviousTrailers.empty() ? nullptr : PreviousTrailers.front();
    }
    const std::vector<TPDFDictionary*>& Trailers() const { return PreviousTrailers; }
    TSmartPDFErrorCode ErrorCode() const { return FErrorCode; }
    TPDFStructure* ReaderStructure() const { return FStructure.get(); }
    int64_t LastXRefPos() const { return FLastXRefPos; }
    bool HasXRefStream() const { return FHasXRefStream; }
    int32_t HeaderPosition() const { return FHeaderPosition; }
    bool ShiftedHeader() const { return FShiftedHeader; }
    bool IsEncrypted() const { return FIsEncrypted; }
    // The table was rebuilt from a scan of the file for object headers (its
    // cross-reference data was unreadable or led nowhere).
    bool Repaired() const { return FRepaired; }
    const TPDFDiagnostics& Diagnostics() const { return FDiagnostics; }
    TPDFDiagnostics& Diagnostics() { return FDiagnostics; }
    // An object the file holds that cannot be read: listed in an object
    // stream that does not give it, or whose header stands in the file while
    // its text does not parse. Asked after a read gave nothing.
    bool Lost(int32_t ObjNum);
    // What a rewrite of the whole file does with object number ObjNum,
    // given what reading it gave (Parsed; nil when nothing):
    //   rwWrite:    an object of the document, written under its number.
    //   rwLeaveOut: nothing to write. A number listed as free or not listed
    //               at all, an object that is null, or one of the file's own
    //               structure objects (IsStructureObject). It becomes a free
    //               entry of the new table; no "null" object takes its place,
    //               which would grow a file of a large /Size with few objects
    //               by a null per number.
    //   rwLost:     the file holds an object there that cannot be read. A
    //               whole-file save writes null in its place; the other
    //               rewrites fail rather than lose it.
    TSmartRewrite RewriteOf(int32_t ObjNum, const TPDFObject* Parsed);
    // One of the file's own structure objects that the cross-reference
    // section of a rewrite replaces: a cross-reference stream, or an object
    // stream (a stream typed /ObjStm, or one of no type or another type but
    // /XRef that holds /N and /First and that a row of the table names as an
    // object stream).
    // A rewrite writes the objects of object streams on their own, so these
    // describe offsets of the old file only; a cross-reference stream is
    // never enciphered and may hold the old /Encrypt, so it must not be
    // carried into a decrypted or newly encrypted file either.
    bool IsStructureObject(int32_t ObjNum, const TPDFObject* Parsed);
    // A catalog that leads to no page tree: the number of the file's page
    // tree root found among its objects, 0 when there is none.
    int32_t FindPagesNode();
    // Some object was read where the scan found it, not where the table
    // said: the table's offsets are wrong.
    bool OffsetsRepaired() const { return FOffsetsRepaired; }
    // Nil for a number the table has no row for.
    const TPDFXRefEntry* Entry(int32_t ObjNum) const;

    TSmartPDFReaderEvent OnIDChange;
    TObjStreamDecryptEvent OnObjStreamDecrypt;

    // Decoded object streams are kept while their data together stays within
    // this many bytes; the least recently used are dropped first and decoded
    // again when needed.
    void SetObjectStreamBudget(int64_t Bytes) { FObjStmBudget = Bytes; }
    int64_t ObjectStreamBytes() const { return FObjStmBytes; }
    // Times an object stream was decoded (again).
    int64_t ObjectStreamDecodes() const { return FObjStmDecodes; }

    static constexpr int32_t kCacheSize = 100;
    static constexpr int64_t kDefaultObjStmBudget = int64_t{32} << 20;

private:
    struct ObjStm {
        int32_t Num = 0;
        std::string Data;  // decoded
        int64_t First = 0;
        std::vector<std::pair<int64_t, int64_t>> Index;  // number, offset
        bool Valid = false;
        // Place in Index by object number (the first wins), made when a
        // table's index into the stream first misses.
        mutable std::unordered_map<int64_t, size_t> Where;
    };

    // One object header found by the scan.
    struct RawHeader {
        int32_t Num;
        int32_t Gen;
        int64_t Pos;
    };
    void LoadStructure();
    std::vector<RawHeader> ScanFile();
    void BuildRawIndex();
    int64_t RawPosition(int32_t ObjNum, int32_t GenNum);
    bool NeedsRepair();
    void AddUnlisted();
    bool LeadsToPages();
    void Repair();
    void IndexRepairedObjectStreams();
    void FindRepairedCatalog();
    // The text after the "obj" of object Num at Pos (a few bytes either side
    // tolerated); 2 when the header there names Num and Gen, 1 when only
    // Num, 0 when neither.
    int TextAt(int64_t Pos, int64_t End, int32_t Num, int32_t Gen, std::string& Out);
    std::string SourceFromScan(int32_t ObjNum, int32_t GenNum);
    bool CheckHeader();
    bool LoadXRef();
    bool XRefStartsAt(int64_t Position, bool Exact);
    bool ReadXRefAt(int64_t Offset, int64_t Start);
    void XRefItem(int32_t O, int64_t N, int32_t G, char T);
    // The row of number O (0 <= O < kMaxXRefRows), made empty when missing.
    TPDFXRefEntry& Slot(int32_t O);
    // Calls F(row) for every row of the table, in number order.
    template <class F>
    void EachRow(F&& Visit) const;
    void BuildFarWalk();
    bool TableEmpty() const { return XRefEntries.empty() && FFar.empty(); }
    void XRefTrailer(const std::string& Trailer);
    std::string ReadExtent(int64_t Pos, int64_t Count) const;
    const ObjStm* ObjectStream(int32_t Num);
    // The object streams the table's rows name, sorted.
    const std::vector<int32_t>& ObjectStreamNumbers();
    // LengthHolds, when given, tells whether /Length is the data's length.
    bool StreamAfterDict(std::string_view Content, int64_t Consumed, TPDFDictionary* Dict,
                         int64_t& SStart, int64_t& SLen, bool* LengthHolds = nullptr);

    const TPDFByteSource& FSource;
    std::string FVersion;
    std::unique_ptr<TPDFStructure> FStructure;
    TPDFDictionary* FTrailerDict = nullptr;
    TSmartPDFErrorCode FErrorCode = ecNone;
    int64_t FLastXRefPos = 0;
    bool FIsEncrypted = false;
    // Rows by number below FDenseLimit; rows beyond it in FFar.
    std::vector<TPDFXRefEntry> XRefEntries;
    std::map<int32_t, TPDFXRefEntry> FFar;
    int32_t FDenseLimit = 0;
    // The numbers NextNumber visits beyond XRefEntries, sorted; remade when
    // FFar changed.
    std::vector<int32_t> FFarWalk;
    bool FFarWalkBuilt = true;
    std::vector<int64_t> ObjectPosList;  // sorted after loading
    bool FPositionsFull = false;
    std::vector<TPDFDictionary*> PreviousTrailers;
    std::vector<std::pair<int32_t, TPDFObject*>> FObjectCache;  // oldest first
    bool FHasXRefStream = false;
    int32_t FHeaderPosition = -1;
    bool FShiftedHeader = false;

    std::list<ObjStm> FObjStms;  // most recently used first
    std::unordered_map<int32_t, std::list<ObjStm>::iterator> FObjStmIndex;
    int64_t FObjStmBudget = kDefaultObjStmBudget;
    int64_t FObjStmBytes = 0;
    int64_t FObjStmDecodes = 0;
    int FDepth = 0;  // nested parses (object streams, /Length references)

    bool FRepaired = false;
    bool FOffsetsRepaired = false;
    // What was mended or passed over while the file was read.
    TPDFDiagnostics FDiagnostics;
    bool FDamagedRows = false;
    bool FRawBuilt = false;
    // Numbers references name, indexed by number (built on first use).
    std::vector<bool> FNamed;
    bool FNamedBuilt = false;
    int32_t FLastUsed = 0;  // LastUsedNumber, found once the table is read
    // The object streams the table's rows name, sorted; made on first use.
    std::vector<int32_t> FObjStmNums;
    bool FObjStmNumsBuilt = false;
    // (number << 32 | generation) and where the last such header stands,
    // sorted by key; and every header position found, sorted.
    std::vector<std::pair<uint64_t, int64_t>> FRawIndex;
    std::vector<int64_t> FRawPositions;
};

// The objects a table that lost its last rows (with a /Size that lost them
// too) leaves out of a walk by number (NextNumber) while the document still
// names them: every reader finds them where the scan of the file does, so a
// rewrite writes them too, with whatever they name in turn. The rewrite
// tells it the numbers the trailer and every object it writes name; Next
// gives each number no row lists, once.
class TUnlistedObjects {
public:
    explicit TUnlistedObjects(const TSmartPDFReader& Reader) : FReader(Reader) {}
    void Named(int32_t Num);
    // Every reference inside Obj (a stream's dictionary included).
    void NamedBy(TPDFObject* Obj);
    // The next number to read, 0 when none is left.
    int32_t Next();

private:
    const TSmartPDFReader& FReader;
    std::unordered_set<int32_t> FTried;
    std::vector<int32_t> FWaiting;
};

}  // namespace velmo
