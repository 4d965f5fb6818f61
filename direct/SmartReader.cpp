#include "direct/SmartReader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Parser.h"
#include "core/Objects.h"
#include "core/PdfLexer.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "direct/ObjectRefs.h"
#include "document/ByteSource.h"
#include "document/Document.h"
#include "document/IndObj.h"
#include "document/RawAnalyser.h"
#include "document/SecurityCrypto.h"
#include "document/XRefReader.h"

namespace velmo {

namespace {

constexpr size_t npos = std::string_view::npos;
// Nested parses: an object stream inside an object stream, a /Length that
// points into the stream it measures.
constexpr int kMaxDepth = 16;
// Offsets kept for finding extents; beyond this many distinct ones, newer
// reports are dropped.
constexpr size_t kMaxPositions = size_t{2} * TPDFDocument::kMaxXRefRows;

// Digits with at most one '.'; an empty run passes.
bool VersionPasses(std::string_view S) {
    return std::count(S.begin(), S.end(), '.') <= 1;
}

std::string VersionAfter(std::string_view Window, size_t At) {
    const std::string_view ten = Window.substr(std::min(At, Window.size()), 10);
    size_t n = 0;
    while (n < ten.size() && ((ten[n] >= '0' && ten[n] <= '9') || ten[n] == '.')) ++n;
    return std::string(ten.substr(0, n));
}

// A number object's value rounded into [Lo, Hi]; NaN counts as Lo.
int64_t Clamped(double V, int64_t Lo, int64_t Hi) {
    if (!(V >= static_cast<double>(Lo))) return Lo;
    if (V >= static_cast<double>(Hi)) return Hi;
    return static_cast<int64_t>(std::nearbyint(V));
}

}  // namespace

TSmartPDFReader::TSmartPDFReader(const TPDFByteSource& Source)
    : FSource(Source),
      FStructure(std::make_unique<TPDFStructure>()),
      FDenseLimit(DenseLimit(Source.Size())) {
    LoadStructure();
}

int32_t TSmartPDFReader::DenseLimit(int64_t Size) {
    // Small files keep a fixed allowance, larger ones many numbers per byte
    // (objects in compressed object streams take few bytes each).
    constexpr int64_t kFloor = int64_t{1} << 16;
    constexpr int64_t kPerByte = 64;
    constexpr int64_t kMax = TPDFDocument::kMaxXRefRows;
    const int64_t byBytes = Size > kMax / kPerByte ? kMax : std::max<int64_t>(Size, 0) * kPerByte;
    return static_cast<int32_t>(std::clamp(byBytes, kFloor, kMax));
}

TSmartPDFReader::TPDFXRefEntry& TSmartPDFReader::Slot(int32_t O) {
    if (O >= FDenseLimit) {
        auto [it, added] = FFar.try_emplace(O, TPDFXRefEntry{});
        if (added) FFarWalkBuilt = false;
        return it->second;
    }
    if (static_cast<size_t>(O) >= XRefEntries.size()) {
        // Room grows geometrically even when numbers jump ahead.
        if (static_cast<size_t>(O) >= XRefEntries.capacity())
            XRefEntries.reserve(std::min<size_t>(
                std::max<size_t>(static_cast<size_t>(O) + 1, XRefEntries.capacity() * 2),
                static_cast<size_t>(FDenseLimit)));
        XRefEntries.resize(static_cast<size_t>(O) + 1);
        FFarWalkBuilt = FFar.empty();  // the walk beyond starts higher now
    }
    return XRefEntries[static_cast<size_t>(O)];
}

const TSmartPDFReader::TPDFXRefEntry* TSmartPDFReader::Entry(int32_t ObjNum) const {
    if (ObjNum < 0) return nullptr;
    if (static_cast<size_t>(ObjNum) < XRefEntries.size())
        return &XRefEntries[static_cast<size_t>(ObjNum)];
    const auto it = FFar.find(ObjNum);
    return it == FFar.end() ? nullptr : &it->second;
}

template <class F>
void TSmartPDFReader::EachRow(F&& Visit) const {
    for (const TPDFXRefEntry& e : XRefEntries) Visit(e);
    for (const auto& [num, e] : FFar) Visit(e);
}

void TSmartPDFReader::BuildFarWalk() {
    if (FFarWalkBuilt) return;
    FFarWalkBuilt = true;
    FFarWalk.clear();
    if (FFar.empty()) return;
    FFarWalk.reserve(FFar.size());
    for (const auto& [num, e] : FFar) FFarWalk.push_back(num);
    // A number no row lists is still read where the scan finds its header
    // (GetObjectSource): below the highest row, such objects belong to the
    // walk as they would to a walk over every number.
    BuildRawIndex();
    const auto dense = static_cast<int32_t>(XRefEntries.size());
    const int32_t top = FFar.rbegin()->first;
    for (const auto& [key, pos] : FRawIndex) {
        const auto num = static_cast<int32_t>(key >> 32);
        if (num >= dense && num < top && (key & 0xFFFFFFFF) == 0) FFarWalk.push_back(num);
    }
    std::sort(FFarWalk.begin(), FFarWalk.end());
    FFarWalk.erase(std::unique(FFarWalk.begin(), FFarWalk.end()), FFarWalk.end());
}

int32_t TSmartPDFReader::NextNumber(int32_t Num) {
    const auto dense = static_cast<int32_t>(XRefEntries.size());
    if (Num < 0) Num = 0;
    if (Num + 1 < dense) return Num + 1;
    if (FFar.empty()) return 0;
    BuildFarWalk();
    const auto it = std::upper_bound(FFarWalk.begin(), FFarWalk.end(), Num);
    return it == FFarWalk.end() ? 0 : *it;
}

int32_t TSmartPDFReader::PrevNumber(int32_t Num) {
    if (!FFar.empty()) {
        BuildFarWalk();
        const auto it = std::lower_bound(FFarWalk.begin(), FFarWalk.end(), Num);
        if (it != FFarWalk.begin()) return *std::prev(it);
    }
    const int32_t below = std::min(Num - 1, static_cast<int32_t>(XRefEntries.size()) - 1);
    return below >= 1 ? below : 0;
}

TSmartPDFReader::~TSmartPDFReader() = default;

std::string TSmartPDFReader::ReadExtent(int64_t Pos, int64_t Count) const {
    std::string out;
    FSource.ReadAt(Pos, Count, out);
    return out;
}

void TSmartPDFReader::LoadStructure() {
    // A file without a usable header is read as a damaged one, as the
    // in-memory loader reads it: it opens when its objects and a trailer
    // or catalog are found.
    const bool header = CheckHeader();
    if (!header) FVersion = "1.4";
    const bool read = LoadXRef();
    // Cross-reference data that cannot be read, rows out of step, a table
    // of zeros or one that leads to no page tree: the file is read as the
    // in-memory loader reads it, from a scan for its object headers.
    if (!read || PreviousTrailers.empty() || NeedsRepair())
        Repair();
    else
        AddUnlisted();
    if (!PreviousTrailers.empty())
        FTrailerDict = PreviousTrailers.front();
    else
        FErrorCode = header ? ecBadTrailer : ecBadHeader;
    FIsEncrypted = FTrailerDict && FTrailerDict->FindIndexByKeyName("Encrypt") >= 0;
    FLastUsed = ObjectCount();
    for (; FLastUsed >= 1; --FLastUsed) {
        const TPDFXRefEntry* e = Entry(FLastUsed);
        if (!e || e->O != FLastUsed || e->T != 'f' || e->G >= 65535) break;
    }
}

bool TSmartPDFReader::CheckHeader() {
    const std::string head = ReadExtent(0, 1024);
    const size_t a = head.find("%PDF-");
    const size_t b = head.find("%!PS-Adobe-");
    if (a == npos && b == npos) return false;
    FHeaderPosition = a == npos ? -1 : static_cast<int32_t>(a);
    if (a != npos) {
        const std::string v = VersionAfter(head, a + 5);
        if (!VersionPasses(v)) return false;
        FVersion = v;
        return true;
    }
    const std::string_view after = std::string_view(head).substr(b + 11, 20);
    const size_t p = after.find("PDF-");
    if (p == npos) return false;
    const std::string v = VersionAfter(head, b + 11 + p + 4);
    if (!VersionPasses(v)) return false;
    FVersion = v;
    return true;
}

bool TSmartPDFReader::LoadXRef() {
    {
        TPDFXRefReader finder(FSource);
        try {
            FLastXRefPos = finder.FindXRefPos();
        } catch (const EVelmoError& E) {
            FDiagnostics.Add(E, "cross-reference position not found");
            FLastXRefPos = 0;
        }
    }
    if (FLastXRefPos <= 0) return false;
    // Bytes before the header: the offsets count from the header when the
    // table is found exactly there and not at the offset as written. The
    // table reader itself forgives a few bytes either way, so an empty
    // result alone does not tell a short shift.
    // Exact first: a table written one byte off is still found loosely.
    bool shifted = false;
    for (const bool exact : {true, false}) {
        if (FHeaderPosition <= 0 || XRefStartsAt(FLastXRefPos, exact)) break;
        if (XRefStartsAt(FLastXRefPos + FHeaderPosition, exact)) {
            shifted = true;
            break;
        }
    }
    bool result = false;
    if (shifted) {
        result = ReadXRefAt(FHeaderPosition, FLastXRefPos);
        FShiftedHeader = !TableEmpty();
    }
    if (TableEmpty()) {
        result = ReadXRefAt(0, FLastXRefPos);
        if (TableEmpty() && FHeaderPosition > 0 && !shifted) {
            result = ReadXRefAt(FHeaderPosition, FLastXRefPos);
            if (!TableEmpty()) FShiftedHeader = true;
        }
    }
    // A table that numbered its entries from 1 instead of 0: the bytes at
    // object 2's offset are the header of object 1.
    if (XRefEntries.size() > 2 && XRefEntries[0].N == 0 && XRefEntries[0].G == 0 &&
        XRefEntries[1].N == 0 && XRefEntries[1].G == 65535 &&
        ReadExtent(XRefEntries[2].N, 7) == "1 0 obj") {
        for (size_t i = 0; i + 1 < XRefEntries.size(); ++i) {
            XRefEntries[i] = XRefEntries[i + 1];
            XRefEntries[i].O -= 1;
        }
        // Rows kept apart move down with the rest.
        const std::map<int32_t, TPDFXRefEntry> far = std::move(FFar);
        FFar.clear();
        FFarWalkBuilt = false;
        for (const auto& [num, e] : far) {
            TPDFXRefEntry& to = Slot(num - 1);
            to = e;
            to.O = e.O == num ? num - 1 : e.O;
        }
    }
    std::sort(ObjectPosList.begin(), ObjectPosList.end());
    ObjectPosList.erase(std::unique(ObjectPosList.begin(), ObjectPosList.end()),
                        ObjectPosList.end());
    return result;
}

// "xref" or an object header ("12 0 obj": a cross-reference stream) right
// at Position, or (not Exact) after white space.
bool TSmartPDFReader::XRefStartsAt(int64_t Position, bool Exact) {
    if (Position < 0 || Position >= FSource.Size()) return false;
    const std::string t = ReadExtent(Position, 40);
    size_t i = 0;
    auto blanks = [&] {
        const size_t from = i;
        while (i < t.size() && IsPDFWhitespace(t[i])) ++i;
        return i > from;
    };
    auto digits = [&] {
        const size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i > from;
    };
    if (!Exact) blanks();
    if (t.compare(i, 4, "xref") == 0) return true;
    return digits() && blanks() && digits() && blanks() && t.compare(i, 3, "obj") == 0;
}

bool TSmartPDFReader::ReadXRefAt(int64_t Offset, int64_t Start) {
    TPDFXRefReader xr(FSource);
    xr.SetOffset(Offset);
    xr.OnXRefItem = [this](int O, int64_t N, int G, char T) { XRefItem(O, N, G, T); };
    xr.OnXRefTrailer = [this](const std::string& T) { XRefTrailer(T); };
    const bool ok = xr.ReadXRef(Start);
    FHasXRefStream = xr.HasXRefStream();
    FDamagedRows = xr.DamagedRows();
    return ok;
}

void TSmartPDFReader::XRefItem(int32_t O, int64_t N, int32_t G, char T) {
    // Numbers beyond what any file can hold are noise.
    if (O < 0 || O >= TPDFDocument::kMaxXRefRows) return;
    // Only an offset lies in the file; a compressed entry's N is the number
    // of its object stream.
    if (T == 'n' && N > FSource.Size()) {
        T = 'n';
        N = 0;
        G = 0;
    }
    if (T == 'n' && !FPositionsFull) {
        // Duplicates go when the list is full; when that frees less than
        // half of it, later offsets are dropped.
        if (ObjectPosList.size() >= kMaxPositions) {
            std::sort(ObjectPosList.begin(), ObjectPosList.end());
            ObjectPosList.erase(std::unique(ObjectPosList.begin(), ObjectPosList.end()),
                                ObjectPosList.end());
            FPositionsFull = ObjectPosList.size() > kMaxPositions / 2;
        }
        if (!FPositionsFull) ObjectPosList.push_back(N);
    }
    TPDFXRefEntry& e = Slot(O);
    if (e.O == O) return;  // the newest section was read first
    e = {O, N, G, T};
}

void TSmartPDFReader::XRefTrailer(const std::string& Trailer) {
    if (auto* d = ObjAs<TPDFDictionary>(FStructure->Decode(Trailer))) PreviousTrailers.push_back(d);
}

int TSmartPDFReader::TextAt(int64_t Pos, int64_t End, int32_t Num, int32_t Gen, std::string& Out) {
    Out.clear();
    if (Pos < 0 || End <= Pos) return 0;
    // Offsets written a few bytes off are common: the header is looked for
    // from the byte before the offset, then from 7 bytes before it to 4
    // after it, as the in-memory loader does.
    const int64_t from = Pos >= 7 ? Pos - 7 : 0;
    std::string text = ReadExtent(from, End - from);
    const int64_t at = Pos - from;
    auto tryAt = [&](int64_t Start, bool Exact) -> size_t {
        if (Start < 0 || Start >= static_cast<int64_t>(text.size())) return npos;
        const TPDFObjHeader h = ReadObjHeader(text, static_cast<size_t>(Start));
        if (h.ObjNum != Num || h.Keyword != "obj" || (Exact && h.GenNum != Gen)) return npos;
        return static_cast<size_t>(h.Keyword.data() - text.data()) + 3;
    };
    for (const bool exact : {true, false}) {
        size_t body = tryAt(at - 1, exact);
        for (int64_t k = at - 7; body == npos && k <= at + 4; ++k) body = tryAt(k, exact);
        if (body != npos) {
            Out = text.substr(body);
            return exact ? 2 : 1;
        }
    }
    return 0;
}

std::vector<TSmartPDFReader::RawHeader> TSmartPDFReader::ScanFile() {
    std::vector<RawHeader> found;
    TVPLRawAnalyser::ScanHeaders(FSource, [&](int32_t Num, int32_t Gen, int64_t Pos) {
        // Numbers beyond what a table can hold are noise, not objects.
        if (Num >= 1 && Num < TPDFDocument::kMaxXRefRows && Gen >= 0)
            found.push_back({Num, Gen, Pos});
    });
    return found;
}

void TSmartPDFReader::BuildRawIndex() {
    if (FRawBuilt) return;
    FRawBuilt = true;
    const std::vector<RawHeader> found = ScanFile();
    FRawIndex.reserve(found.size());
    FRawPositions.reserve(found.size());
    for (const RawHeader& h : found) {
        FRawIndex.emplace_back(
            (uint64_t{static_cast<uint32_t>(h.Num)} << 32) | static_cast<uint32_t>(h.Gen), h.Pos);
        FRawPositions.push_back(h.Pos);
    }
    // Later headers replace earlier ones: the newest version of an object
    // is the last one written. A stable sort keeps file order per key.
    std::stable_sort(FRawIndex.begin(), FRawIndex.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    size_t kept = 0;
    for (size_t i = 0; i < FRawIndex.size(); ++i) {
        if (i + 1 < FRawIndex.size() && FRawIndex[i + 1].first == FRawIndex[i].first) continue;
        FRawIndex[kept++] = FRawIndex[i];
    }
    FRawIndex.resize(kept);
    std::sort(FRawPositions.begin(), FRawPositions.end());
}

int32_t TSmartPDFReader::UnnamedNumberFrom(int32_t From) {
    if (!FNamedBuilt) {
        FNamedBuilt = true;
        // New objects are numbered upward from the top of the table; a
        // million of them is far more than any edit makes.
        constexpr int64_t kReach = int64_t{1} << 20;
        const auto limit = static_cast<size_t>(std::min<int64_t>(
            int64_t{ObjectCount()} + kReach, TPDFDocument::kMaxXRefRows));
        FNamed.assign(limit + 1, false);
        auto named = [&](int32_t Num) {
            if (static_cast<size_t>(Num) <= limit) FNamed[static_cast<size_t>(Num)] = true;
        };
        TVPLRawAnalyser::ScanReferences(FSource, named);
        // The objects kept in object streams name others too; each stream
        // is decoded once here.
        for (const int32_t num : ObjectStreamNumbers())
            if (const ObjStm* stm = ObjectStream(num))
                TVPLRawAnalyser::ScanReferences(TPDFMemorySource(stm->Data), named);
    }
    int32_t n = std::max(From, 1);
    while (static_cast<size_t>(n) < FNamed.size() && FNamed[static_cast<size_t>(n)]) ++n;
    return n;
}

int64_t TSmartPDFReader::RawPosition(int32_t ObjNum, int32_t GenNum) {
    BuildRawIndex();
    const uint64_t key =
        (uint64_t{static_cast<uint32_t>(ObjNum)} << 32) | static_cast<uint32_t>(GenNum);
    const auto it = std::lower_bound(FRawIndex.begin(), FRawIndex.end(), key,
                                     [](const auto& E, uint64_t K) { return E.first < K; });
    return it != FRawIndex.end() && it->first == key ? it->second : -1;
}

std::string TSmartPDFReader::SourceFromScan(int32_t ObjNum, int32_t GenNum) {
    const int64_t at = RawPosition(ObjNum, GenNum);
    if (at < 0) return {};
    // The object runs to the next header the scan found.
    const auto next = std::upper_bound(FRawPositions.begin(), FRawPositions.end(), at);
    const int64_t end = next == FRawPositions.end() ? FSource.Size() : *next;
    std::string text;
    if (TextAt(at, end, ObjNum, GenNum, text) != 2) return {};
    if (!FRepaired) {
        FOffsetsRepaired = true;
        FDiagnostics.Add(ekDamagedData, "object read where a scan found it, not at the table's offset",
                         ObjNum, at);
    }
    return text;
}

std::string TSmartPDFReader::GetObjectSource(int32_t ObjectNumber) {
    if (ObjectNumber < 1) return {};
    const TPDFXRefEntry* row = Entry(ObjectNumber);
    const TPDFXRefEntry e = row ? *row : TPDFXRefEntry{};
    if (e.T == 'f') return {};
    if (e.T == 'c') {
        if (e.N <= INT32_MAX) {
            std::string text =
                GetObjectSourceFromStream(static_cast<int32_t>(e.N), ObjectNumber, e.G);
            if (!text.empty()) return text;
        }
        // The object stream is missing or lacks it: where the scan finds
        // the object, if anywhere.
        return SourceFromScan(ObjectNumber, 0);
    }
    // A number no section lists: where the scan finds it, if anywhere.
    if (e.O != ObjectNumber) return SourceFromScan(ObjectNumber, 0);
    std::string text;
    int matched = 0;
    if (e.N >= 0) {
        const auto next = std::upper_bound(ObjectPosList.begin(), ObjectPosList.end(), e.N);
        const int64_t shift = FShiftedHeader ? FHeaderPosition : 0;
        const int64_t end = next == ObjectPosList.end() ? FSource.Size() : *next + shift;
        matched = TextAt(e.N + shift, end, ObjectNumber, e.G, text);
    }
    if (matched == 2) return text;
    // The entry does not point at the object's header: the file's offsets
    // are wrong, and the object is read where a scan of the file finds it.
    std::string scanned = SourceFromScan(ObjectNumber, e.G);
    if (!scanned.empty()) return scanned;
    // A header of the object under another generation stands at the offset.
    return matched == 1 ? text : std::string();
}

bool TSmartPDFReader::Lost(int32_t ObjNum) {
    const TPDFXRefEntry* e = ObjNum >= 1 ? Entry(ObjNum) : nullptr;
    if (!e || e->O != ObjNum) return false;
    if (e->T == 'c') {
        // An object stream that is missing, is no stream, or lists objects
        // but not this one held nothing of it (nor did the scan find it
        // elsewhere), as every reader of PDF finds; one of which nothing
        // can be read may hold it.
        if (e->N <= 0 || e->N > INT32_MAX || FDepth >= kMaxDepth) return false;
        ++FDepth;
        const ObjStm* s = ObjectStream(static_cast<int32_t>(e->N));
        --FDepth;
        if (!s) return false;
        if (s->Index.empty()) return true;
        for (const auto& [num, offset] : s->Index)
            if (num == ObjNum) return true;
        return false;
    }
    // An entry that names no object anywhere in the file held nothing.
    if (e->T != 'n' || e->N <= 0) return false;
    return RawPosition(ObjNum, e->G) >= 0;
}

bool TSmartPDFReader::IsStructureObject(int32_t ObjNum, const TPDFObject* Parsed) {
    const auto* st = ObjAs<TPDFStream>(Parsed);
    const TPDFDictionary* d = st ? st->Dictionary() : nullptr;
    if (!d) return false;
    const auto* type = ObjAs<TPDFName>(d->FindValueByKeyName("Type", false));
    if (type && (type->Name() == "XRef" || type->Name() == "ObjStm")) return true;
    // Writers leave the type out of object streams, or write another; the
    // reader reads such a stream by its /N and /First when a row sends it
    // there, so the same test tells one apart from a content stream.
    if (!ObjAs<TPDFNumeric>(d->FindValueByKeyName("N", false)) ||
        !ObjAs<TPDFNumeric>(d->FindValueByKeyName("First", false)))
        return false;
    const std::vector<int32_t>& nums = ObjectStreamNumbers();
    return std::binary_search(nums.begin(), nums.end(), ObjNum);
}

const std::vector<int32_t>& TSmartPDFReader::ObjectStreamNumbers() {
    if (!FObjStmNumsBuilt) {
        FObjStmNumsBuilt = true;
        EachRow([&](const TPDFXRefEntry& e) {
            if (e.T == 'c' && e.N >= 1 && e.N <= INT32_MAX)
                FObjStmNums.push_back(static_cast<int32_t>(e.N));
        });
        std::sort(FObjStmNums.begin(), FObjStmNums.end());
        FObjStmNums.erase(std::unique(FObjStmNums.begin(), FObjStmNums.end()), FObjStmNums.end());
    }
    return FObjStmNums;
}

TSmartRewrite TSmartPDFReader::RewriteOf(int32_t ObjNum, const TPDFObject* Parsed) {
    if (!Parsed) return Lost(ObjNum) ? rwLost : rwLeaveOut;
    if (ObjAs<TPDFNull>(Parsed) || IsStructureObject(ObjNum, Parsed)) return rwLeaveOut;
    return rwWrite;
}

void TSmartPDFReader::AddUnlisted() {
    // A trailer that counts more objects than the table lists: the table
    // lost rows (a damaged subsection), and the objects it misses are taken
    // where the scan finds them, so that a rewrite carries them and new
    // objects take numbers of their own.
    const TPDFDictionary* t = PreviousTrailers.empty() ? nullptr : PreviousTrailers.front();
    auto* size = t ? ObjAs<TPDFNumeric>(t->FindValueByKeyName("Size", false)) : nullptr;
    if (!size || !(size->AsDouble() > static_cast<double>(ObjectCount()) + 1)) return;
    BuildRawIndex();
    bool added = false;
    for (const auto& [key, pos] : FRawIndex) {
        const int32_t num = static_cast<int32_t>(key >> 32);
        const int32_t gen = static_cast<int32_t>(key & 0xFFFFFFFF);
        TPDFXRefEntry& e = Slot(num);
        if (e.O == num) continue;  // listed (the first generation found wins)
        e = {num, pos - (FShiftedHeader ? FHeaderPosition : 0), gen, 'n'};
        ObjectPosList.push_back(e.N);
        added = true;
    }
    if (!added) return;
    FOffsetsRepaired = true;
    FDiagnostics.Add(ekDamagedData, "objects found by a scan of the file that the table lacks were added to it");
    std::sort(ObjectPosList.begin(), ObjectPosList.end());
    ObjectPosList.erase(std::unique(ObjectPosList.begin(), ObjectPosList.end()),
                        ObjectPosList.end());
}

bool TSmartPDFReader::NeedsRepair() {
    if (FDamagedRows) return true;
    // A table of zeros: every row in use at offset 0.
    size_t rows = 0;
    bool zeros = true;
    EachRow([&](const TPDFXRefEntry& e) {
        if (!zeros || e.O == 0 || e.T == 'f') return;
        ++rows;
        if (e.T != 'n' || e.N != 0) zeros = false;
    });
    if (rows > 5 && zeros) return true;
    // In an encrypted file the catalog may lie in an object stream that no
    // key deciphers yet: its page tree is not asked for here.
    const TPDFDictionary* newest = PreviousTrailers.empty() ? nullptr : PreviousTrailers.front();
    if (newest && newest->FindIndexByKeyName("Encrypt") >= 0) return false;
    return !LeadsToPages();
}

bool TSmartPDFReader::LeadsToPages() {
    TPDFDictionary* root = FindDict("Root");
    TPDFObject* pages = root ? root->FindValueByKeyName("Pages", false) : nullptr;
    if (auto* r = ObjAs<TPDFIndRef>(pages)) pages = GetCachedObject(r->ObjNum);
    return ObjAs<TPDFDictionary>(pages) != nullptr;
}

void TSmartPDFReader::Repair() {
    const std::vector<RawHeader> found = ScanFile();
    if (found.empty()) return;  // nothing to rebuild from: the table stands
    FRepaired = true;
    FDiagnostics.Add(ekDamagedData, "cross-reference table rebuilt from a scan of the file: " +
                                        std::to_string(found.size()) + " object headers found");
    const int64_t oldShift = FShiftedHeader ? FHeaderPosition : 0;
    FShiftedHeader = false;  // the scan's positions count from byte 0
    FObjectCache.clear();
    FObjStms.clear();
    FObjStmIndex.clear();
    FObjStmBytes = 0;
    // The old table's filled rows, ascending.
    std::vector<TPDFXRefEntry> table;
    for (size_t num = 1; num < XRefEntries.size(); ++num)
        if (XRefEntries[num].O == static_cast<int32_t>(num)) table.push_back(XRefEntries[num]);
    for (const auto& [num, e] : FFar)
        if (e.O == num) table.push_back(e);
    XRefEntries.clear();
    FFar.clear();
    FFarWalkBuilt = false;
    ObjectPosList.clear();
    FPositionsFull = false;
    int32_t highest = 0;
    for (const RawHeader& h : found)
        if (h.Num < FDenseLimit) highest = std::max(highest, h.Num);
    XRefEntries.resize(static_cast<size_t>(highest) + 1);
    // One row per number; a number met again later in the file is its newer
    // version.
    for (const RawHeader& h : found) {
        Slot(h.Num) = {h.Num, h.Pos, h.Gen, 'n'};
        ObjectPosList.push_back(h.Pos);
    }
    // Rows of the table the scan does not replace stay where they still
    // hold: an object stream's objects, and objects whose header stands at
    // the row's offset (a header glued to other bytes escapes the scan).
    std::vector<TPDFXRefEntry> kept;
    for (const TPDFXRefEntry& e : table) {
        const TPDFXRefEntry* now = Entry(e.O);
        if (now && now->O == e.O) continue;
        if (e.T == 'c') {
            kept.push_back(e);
        } else if (e.T == 'n' && e.N > 0) {
            std::string text;
            const int64_t at = e.N + oldShift;
            if (TextAt(at, std::min(at + 64, FSource.Size()), e.O, e.G, text) == 2)
                kept.push_back({e.O, at, e.G, 'n'});
        }
    }
    for (const TPDFXRefEntry& e : kept) {
        Slot(e.O) = e;
        if (e.T == 'n') ObjectPosList.push_back(e.N);
    }
    std::sort(ObjectPosList.begin(), ObjectPosList.end());
    ObjectPosList.erase(std::unique(ObjectPosList.begin(), ObjectPosList.end()),
                        ObjectPosList.end());
    // The scan also serves as the index of headers for later look-ups.
    if (!FRawBuilt) BuildRawIndex();
    // The last trailer of the file, else the one the failed reading found,
    // else the last cross-reference stream's dictionary.
    const std::string trailer = TVPLRawAnalyser::LastTrailer(FSource);
    if (auto* d = trailer.empty() ? nullptr : ObjAs<TPDFDictionary>(FStructure->Decode(trailer)))
        PreviousTrailers.insert(PreviousTrailers.begin(), d);
    IndexRepairedObjectStreams();
    if (!LeadsToPages()) FindRepairedCatalog();
}

void TSmartPDFReader::IndexRepairedObjectStreams() {
    // Objects inside the object streams the scan found, for numbers that no
    // plain object carries. Writers leave /Type out: a stream with /N and
    // /First and no other type may hold objects. A stream typed otherwise
    // is read as one only where the file's own table sends a row there
    // (ObjectStream); found by the scan alone it gives no rows.
    std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> add;  // number, stream, index
    for (int32_t num = NextNumber(0); num > 0; num = NextNumber(num)) {
        const TPDFXRefEntry* row = Entry(num);
        if (!row || row->T != 'n') continue;
        const std::string text = GetObjectSource(num);
        if (text.find("/First") == npos) continue;
        TPDFStructure scratch;
        auto* st = ObjAs<TPDFStream>(GetRawObject(num, &scratch));
        TPDFDictionary* d = st ? st->Dictionary() : nullptr;
        if (!d) continue;
        auto* type = ObjAs<TPDFName>(d->FindValueByKeyName("Type", false));
        if (type && type->Name() != "ObjStm") continue;
        auto* n = ObjAs<TPDFNumeric>(d->FindValueByKeyName("N", false));
        auto* first = ObjAs<TPDFNumeric>(d->FindValueByKeyName("First", false));
        if (!n || !first || n->AsDouble() <= 0 || first->AsDouble() <= 0) continue;
        const std::string data = st->GetDecodedStream();
        const size_t firstLen =
            static_cast<size_t>(Clamped(first->AsDouble(), 0, static_cast<int64_t>(data.size())));
        std::vector<double> idx;
        if (!ReadNumberArray(std::string_view(data).substr(0, firstLen), idx)) continue;
        const int64_t count = std::min<int64_t>(Clamped(n->AsDouble(), 0, INT32_MAX),
                                                static_cast<int64_t>(idx.size() / 2));
        for (int32_t k = 0; k < count; ++k) {
            const double v = idx[2 * static_cast<size_t>(k)];
            const int64_t o = std::isnan(v) ? 0 : Clamped(v, 0, TPDFDocument::kMaxXRefRows - 1);
            if (o >= 1) add.push_back({static_cast<int32_t>(o), {num, k}});
        }
    }
    for (const auto& [o, where] : add) {
        TPDFXRefEntry& e = Slot(o);
        if (e.O == o) continue;  // a plain object, or an earlier stream, carries it
        e = {o, where.first, where.second, 'c'};
    }
}

int32_t TSmartPDFReader::FindPagesNode() {
    // The last root of a page tree (a Pages node without /Parent), else the
    // last inner node. Only objects whose text names the type are parsed.
    int32_t root = 0, inner = 0;
    for (int32_t num = PrevNumber(ObjectCount() + 1); num >= 1 && !root; num = PrevNumber(num)) {
        const TPDFXRefEntry* e = Entry(num);
        if (!e || e->O != num || e->T == 'f') continue;
        const std::string text = GetObjectSource(num);
        if (text.find("/Pages") == npos) continue;
        TPDFStructure scratch;
        auto* d = ObjAs<TPDFDictionary>(GetRawObject(num, &scratch));
        auto* type = d ? ObjAs<TPDFName>(d->FindValueByKeyName("Type", false)) : nullptr;
        if (!type || type->Name() != "Pages") continue;
        if (d->FindIndexByKeyName("Parent") < 0)
            root = num;
        else if (!inner)
            inner = num;
    }
    return root ? root : inner;
}

void TSmartPDFReader::FindRepairedCatalog() {
    // No trailer names a catalog: the last catalog of the file that leads
    // to a page tree, else the last dictionary whose /Pages does. Only
    // objects whose text names the key are parsed.
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t num = PrevNumber(ObjectCount() + 1); num >= 1; num = PrevNumber(num)) {
            const TPDFXRefEntry* row = Entry(num);
            if (!row || row->O != num) continue;
            const std::string text = GetObjectSource(num);
            if (text.find("/Pages") == npos) continue;
            TPDFStructure scratch;
            auto* d = ObjAs<TPDFDictionary>(GetRawObject(num, &scratch));
            if (!d) continue;
            auto* type = ObjAs<TPDFName>(d->FindValueByKeyName("Type", false));
            if (pass == 0 && (!type || type->Name() != "Catalog")) continue;
            auto* pages = ObjAs<TPDFIndRef>(d->FindValueByKeyName("Pages", false));
            if (!pages || !ObjAs<TPDFDictionary>(GetRawObject(pages->ObjNum, &scratch))) continue;
            if (PreviousTrailers.empty()) PreviousTrailers.push_back(FStructure->NewDictionary());
            TPDFDictionary* t = PreviousTrailers.front();
            t->Add("Root",
                   FStructure->NewIndirectRef(num, row->G));
            return;
        }
    }
}

const TSmartPDFReader::ObjStm* TSmartPDFReader::ObjectStream(int32_t Num) {
    if (auto it = FObjStmIndex.find(Num); it != FObjStmIndex.end()) {
        FObjStms.splice(FObjStms.begin(), FObjStms, it->second);
        return &*it->second;
    }
    ObjStm s;
    s.Num = Num;
    {
        TPDFStructure scratch;
        auto* stream = ObjAs<TPDFStream>(GetRawObject(Num, &scratch));
        if (!stream) return nullptr;
        if (FIsEncrypted && OnObjStreamDecrypt) OnObjStreamDecrypt(Num, stream);
        TPDFDictionary* d = stream->Dictionary();
        auto* type = d ? ObjAs<TPDFName>(d->FindValueByKeyName("Type", false)) : nullptr;
        auto* n = d ? ObjAs<TPDFNumeric>(d->FindValueByKeyName("N", false)) : nullptr;
        auto* first = d ? ObjAs<TPDFNumeric>(d->FindValueByKeyName("First", false)) : nullptr;
        ++FObjStmDecodes;
        s.Data = stream->GetDecodedStream();
        // Writers leave the /Type out or write another: /N and /First are
        // what the data is read by, as the loader reads it. A
        // cross-reference stream is never one.
        if ((!type || type->Name() != "XRef") && n && first) {
            // /N and /First never reach beyond the data.
            const int64_t count = Clamped(n->AsDouble(), 0, static_cast<int64_t>(s.Data.size()));
            s.First = Clamped(first->AsDouble(), 0, static_cast<int64_t>(s.Data.size()));
            std::vector<double> a;
            if (ReadNumberArray(std::string_view(s.Data).substr(0, static_cast<size_t>(s.First)), a) &&
                static_cast<int64_t>(a.size()) >= 2 * count) {
                auto item = [&](int32_t k) -> int64_t {
                    const double v = a[static_cast<size_t>(k)];
                    return std::isnan(v) ? 0 : Clamped(v, INT64_MIN / 4, INT64_MAX / 4);
                };
                s.Index.reserve(static_cast<size_t>(count));
                for (int32_t i = 0; i < count; ++i) s.Index.emplace_back(item(2 * i), item(2 * i + 1));
                s.Valid = true;
            }
        }
    }
    const int64_t bytes = static_cast<int64_t>(s.Data.size() + s.Index.size() * 16);
    // Older streams leave until the new one fits; one larger than the whole
    // budget is kept alone.
    while (!FObjStms.empty() && FObjStmBytes + bytes > FObjStmBudget) {
        const ObjStm& old = FObjStms.back();
        FObjStmBytes -= static_cast<int64_t>(old.Data.size() + old.Index.size() * 16);
        FObjStmIndex.erase(old.Num);
        FObjStms.pop_back();
    }
    FObjStms.push_front(std::move(s));
    FObjStmIndex[Num] = FObjStms.begin();
    FObjStmBytes += bytes;
    return &FObjStms.front();
}

std::string TSmartPDFReader::GetObjectSourceFromStream(int32_t StreamObjectNum, int32_t ObjNum,
                                                       int32_t Index) {
    if (FDepth >= kMaxDepth) return {};
    ++FDepth;
    const ObjStm* s = ObjectStream(StreamObjectNum);
    --FDepth;
    if (!s || !s->Valid) return {};
    if (Index < 0 || static_cast<size_t>(Index) >= s->Index.size() ||
        s->Index[static_cast<size_t>(Index)].first != ObjNum) {
        // Tables that number the places wrongly exist: the stream's own
        // list of object numbers decides.
        if (s->Where.empty())
            for (size_t i = 0; i < s->Index.size(); ++i) s->Where.emplace(s->Index[i].first, i);
        const auto it = s->Where.find(ObjNum);
        if (it == s->Where.end()) return {};
        Index = static_cast<int32_t>(it->second);
    }
    const int64_t size = static_cast<int64_t>(s->Data.size());
    const int64_t start = s->First + s->Index[static_cast<size_t>(Index)].second;
    int64_t end = static_cast<size_t>(Index) + 1 < s->Index.size()
                      ? s->First + s->Index[static_cast<size_t>(Index) + 1].second
                      : size;
    if (end > size) end = size;
    if (start < 0 || start >= end) return {};
    return s->Data.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

bool TSmartPDFReader::IsStream(std::string_view Content, int64_t& SStart, int64_t& SLen) {
    SStart = 0;
    SLen = 0;
    if (Content.find("stream") == npos) return false;
    TPDFStructure scratch;
    int64_t consumed = 0;
    auto* dict = ObjAs<TPDFDictionary>(scratch.DecodeWithLength(Content, consumed, 1));
    return StreamAfterDict(Content, consumed, dict, SStart, SLen);
}

bool TSmartPDFReader::StreamAfterDict(std::string_view Content, int64_t Consumed,
                                      TPDFDictionary* Dict, int64_t& SStart, int64_t& SLen,
                                      bool* LengthHolds) {
    // Positions here are 0-based; SStart is handed out 1-based.
    SStart = 0;
    SLen = 0;
    if (!Dict || Consumed < 0) return false;
    // /Length, one reference followed; a length that is missing, not a
    // number or refers to nothing leaves the data to its "endstream".
    TPDFObject* lenObj = Dict->FindValueByKeyName("Length", false);
    if (auto* ref = ObjAs<TPDFIndRef>(lenObj)) {
        if (FDepth >= kMaxDepth) return false;
        ++FDepth;
        lenObj = GetCachedObject(ref->ObjNum);
        --FDepth;
    }
    int64_t length = 0;
    bool haveLen = false;
    if (auto* n = ObjAs<TPDFNumeric>(lenObj)) {
        const double d = std::nearbyint(n->AsDouble());
        if (std::isfinite(d) && d >= 0 && d <= 9.0e18) {
            length = static_cast<int64_t>(d);
            haveLen = true;
        }
    }
    // The same rule as the in-memory loader: the keyword after the declared
    // length, else the data runs to "endstream".
    size_t ds = 0, dl = 0;
    if (!LocateStreamData(Content, static_cast<size_t>(Consumed), Content.size(),
                          haveLen ? &length : nullptr, ds, dl))
        return false;
    SStart = static_cast<int64_t>(ds) + 1;
    SLen = static_cast<int64_t>(dl);
    if (LengthHolds) *LengthHolds = haveLen && static_cast<uint64_t>(length) == dl;
    return true;
}

TPDFObject* TSmartPDFReader::GetRawObject(int32_t ObjectNumber, TPDFStructure* Structure) {
    if (FDepth >= kMaxDepth) return nullptr;
    ++FDepth;
    const std::string text = GetObjectSource(ObjectNumber);
    --FDepth;
    if (text.empty()) return nullptr;
    TPDFStructure* into = Structure ? Structure : FStructure.get();
    int64_t consumed = 0;
    TPDFObject* obj = into->DecodeWithLength(text, consumed, 1);
    auto* dict = ObjAs<TPDFDictionary>(obj);
    int64_t start = 0, len = 0;
    bool lengthHolds = false;
    if (dict && text.find("stream") != npos &&
        StreamAfterDict(text, consumed, dict, start, len, &lengthHolds)) {
        const int64_t from = start - 1;
        const int64_t n = std::max<int64_t>(
            0, std::min<int64_t>(len, static_cast<int64_t>(text.size()) - from));
        // Data found by its "endstream" where /Length is wrong, missing or
        // refers to nothing: every writer copies the object as read, so the
        // length it carries is that of the data it holds.
        if (!lengthHolds || n != len) dict->Add("Length", into->NewNumeric(static_cast<double>(n)));
        return into->NewStreamWithDict(
            n > 0 ? text.substr(static_cast<size_t>(from), static_cast<size_t>(n)) : std::string(),
            dict);
    }
    return obj;
}

TPDFObject* TSmartPDFReader::GetCachedObject(int32_t ObjectNumber) {
    for (const auto& [num, obj] : FObjectCache)
        if (num == ObjectNumber && obj) return obj;
    TPDFObject* obj = GetRawObject(ObjectNumber, nullptr);
    if (FObjectCache.size() >= static_cast<size_t>(kCacheSize))
        FObjectCache.erase(FObjectCache.begin());
    FObjectCache.emplace_back(ObjectNumber, obj);
    return obj;
}

TPDFObject* TSmartPDFReader::GetObject(int32_t ObjectNumber, TPDFStructure* Structure) {
    return Structure ? GetRawObject(ObjectNumber, Structure) : GetCachedObject(ObjectNumber);
}

int32_t TSmartPDFReader::GetGenNum(int32_t ObjectNumber) const {
    const TPDFXRefEntry* e = ObjectNumber >= 1 ? Entry(ObjectNumber) : nullptr;
    return e && e->T != 'c' ? e->G : 0;
}

int32_t TSmartPDFReader::GetObjectPosition(int32_t ObjectNumber) const {
    const TPDFXRefEntry* e = ObjectNumber >= 1 ? Entry(ObjectNumber) : nullptr;
    return e && e->T != 'c' ? static_cast<int32_t>(static_cast<uint32_t>(e->N & 0xFFFFFFFF)) : -1;
}

bool TSmartPDFReader::IsCompact(int32_t ObjNum) const {
    const TPDFXRefEntry* e = ObjNum > 0 ? Entry(ObjNum) : nullptr;
    return e && e->T == 'c';
}

TPDFDictionary* TSmartPDFReader::FindDict(std::string_view Name) {
    for (TPDFDictionary* t : PreviousTrailers) {
        TPDFObject* v = t->FindValueByKeyName(Name, false);
        if (!v) continue;
        if (auto* r = ObjAs<TPDFIndRef>(v)) v = GetObject(r->ObjNum, nullptr);
        return ObjAs<TPDFDictionary>(v);
    }
    return nullptr;
}

TPDFIndRef* TSmartPDFReader::FindDictRef(std::string_view Name) {
    for (TPDFDictionary* t : PreviousTrailers)
        if (TPDFObject* v = t->FindValueByKeyName(Name, false)) return ObjAs<TPDFIndRef>(v);
    return nullptr;
}

void TSmartPDFReader::FixTrailer() {
    TPDFDictionary* t = FTrailerDict;
    if (!t) return;
    TPDFStructure* s = t->Owner();
    t->DeleteEntryByKeyName("Size");
    t->Add("Size", s->NewNumeric(static_cast<double>(ObjectCount()) + 1));
    for (const char* key : {"Info", "Root"}) {
        if (t->FindIndexByKeyName(key) >= 0) continue;
        if (TPDFIndRef* r = FindDictRef(key)) {
            TPDFIndRef* copy = s->NewIndirectRef(r->ObjNum, r->GenNum);
            t->Add(key, copy);
        }
    }
    const std::string id = seccrypto::MD5OfString(NewUniqueID());
    TPDFObject* idObj = t->FindValueByKeyName("ID", false);
    if (auto* r = ObjAs<TPDFIndRef>(idObj)) idObj = GetObject(r->ObjNum, nullptr);
    // An encrypted file's object keys derive from its /ID: a new one would
    // make every string and stream unreadable, so such a file keeps none.
    if (!idObj && t->FindIndexByKeyName("Encrypt") < 0) {
        TPDFString* str = s->NewString(id, smHex);
        t->Add("ID", s->NewArray({str, s->NewString(id, smHex)}));
        if (OnIDChange) OnIDChange(this);
    } else if (auto* a = ObjAs<TPDFArray>(idObj);
               a && a->Count() >= 2 && ObjAs<TPDFString>(a->GetItem(1))) {
        a->Replace(1, a->Owner()->NewString(id, smHex));
    }
    for (const char* key :
         {"Prev", "XRefStm", "DecodeParms", "Filter", "Length", "Type", "W", "Index"})
        t->DeleteEntryByKeyName(key);
}

void TUnlistedObjects::Named(int32_t Num) {
    if (Num > 0 && Num <= TPDFDocument::kMaxXRefRows && !FReader.Entry(Num) &&
        FTried.insert(Num).second)
        FWaiting.push_back(Num);
}

void TUnlistedObjects::NamedBy(TPDFObject* Obj) {
    ForEachRef(Obj, [this](TPDFIndRef* R) { Named(R->ObjNum); });
}

int32_t TUnlistedObjects::Next() {
    if (FWaiting.empty()) return 0;
    const int32_t num = FWaiting.back();
    FWaiting.pop_back();
    return num;
}

}  // namespace velmo
