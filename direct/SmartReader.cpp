#include "direct/SmartReader.h"

#include <algorithm>
#include <cmath>

#include "core/Objects.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "document/ByteSource.h"
#include "document/Document.h"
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

bool IsBlank(char C) { return C == '\0' || C == '\t' || C == '\f' || C == ' '; }

}  // namespace

TSmartPDFReader::TSmartPDFReader(const TPDFByteSource& Source)
    : FSource(Source), FStructure(std::make_unique<TPDFStructure>()) {
    LoadStructure();
}

TSmartPDFReader::~TSmartPDFReader() = default;

std::string TSmartPDFReader::ReadExtent(int64_t Pos, int64_t Count) const {
    std::string out;
    FSource.ReadAt(Pos, Count, out);
    return out;
}

void TSmartPDFReader::LoadStructure() {
    if (!CheckHeader()) {
        FErrorCode = ecBadHeader;
        return;
    }
    if (LoadXRef() && !PreviousTrailers.empty())
        FTrailerDict = PreviousTrailers.front();
    else
        FErrorCode = ecBadTrailer;
    FIsEncrypted = FTrailerDict && FTrailerDict->FindIndexByKeyName("Encrypt") >= 0;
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
        } catch (...) {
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
        FShiftedHeader = !XRefEntries.empty();
    }
    if (XRefEntries.empty()) {
        result = ReadXRefAt(0, FLastXRefPos);
        if (XRefEntries.empty() && FHeaderPosition > 0 && !shifted) {
            result = ReadXRefAt(FHeaderPosition, FLastXRefPos);
            if (!XRefEntries.empty()) FShiftedHeader = true;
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
        while (i < t.size() && (t[i] == ' ' || t[i] == '\r' || t[i] == '\n' || t[i] == '\t' ||
                                t[i] == '\f' || t[i] == '\0'))
            ++i;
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
    return ok;
}

void TSmartPDFReader::XRefItem(int32_t O, int64_t N, int32_t G, char T) {
    // Numbers beyond what a file can hold would size the table by them.
    if (O < 0 || O >= TPDFDocument::kMaxXRefRows) return;
    if (static_cast<size_t>(O) >= XRefEntries.size()) {
        // Room grows geometrically even when numbers jump ahead.
        if (static_cast<size_t>(O) >= XRefEntries.capacity())
            XRefEntries.reserve(std::min<size_t>(
                std::max<size_t>(static_cast<size_t>(O) + 1, XRefEntries.capacity() * 2),
                static_cast<size_t>(TPDFDocument::kMaxXRefRows)));
        XRefEntries.resize(static_cast<size_t>(O) + 1);
    }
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
    TPDFXRefEntry& e = XRefEntries[static_cast<size_t>(O)];
    if (e.O == O) return;  // the newest section was read first
    e = {O, N, G, T};
}

void TSmartPDFReader::XRefTrailer(const std::string& Trailer) {
    if (auto* d = ObjAs<TPDFDictionary>(FStructure->Decode(Trailer))) PreviousTrailers.push_back(d);
}

std::string TSmartPDFReader::GetObjectSource(int32_t ObjectNumber) {
    if (ObjectNumber < 1 || ObjectNumber >= static_cast<int32_t>(XRefEntries.size())) return {};
    const TPDFXRefEntry e = XRefEntries[static_cast<size_t>(ObjectNumber)];
    if (e.T == 'c') {
        if (e.N > INT32_MAX) return {};
        return GetObjectSourceFromStream(static_cast<int32_t>(e.N), ObjectNumber, e.G);
    }
    if (e.T == 'f' || e.N < 0) return {};
    const auto next = std::upper_bound(ObjectPosList.begin(), ObjectPosList.end(), e.N);
    const int64_t shift = FShiftedHeader ? FHeaderPosition : 0;
    const int64_t end = next == ObjectPosList.end() ? FSource.Size() - shift : *next;
    std::string text = ReadExtent(e.N + shift, end - e.N);

    // The first "obj" that is not the end of "endobj".
    auto standaloneObj = [&]() {
        for (size_t p = text.find("obj"); p != npos; p = text.find("obj", p + 3))
            if (p < 3 || text.compare(p - 3, 3, "end") != 0) return p;
        return npos;
    };
    const size_t endObj = text.find("endobj");
    const size_t obj = standaloneObj();
    if (endObj != npos && (obj == npos || endObj < obj)) text.erase(0, endObj + 6);
    const size_t o = text.find("obj");
    if (o == npos) return {};
    text.erase(0, o + 3);
    return text;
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
        if (type && type->Name() == "ObjStm" && n && first) {
            // /N and /First never reach beyond the data.
            const int64_t count = Clamped(n->AsDouble(), 0, static_cast<int64_t>(s.Data.size()));
            s.First = Clamped(first->AsDouble(), 0, static_cast<int64_t>(s.Data.size()));
            std::string head = "[ ";
            head.append(s.Data, 0, static_cast<size_t>(s.First));
            head += " ]";
            TPDFStructure hs;
            if (auto* a = ObjAs<TPDFArray>(hs.Decode(head)); a && a->Count() >= 2 * count) {
                auto item = [&](int32_t k) -> int64_t {
                    auto* v = ObjAs<TPDFNumeric>(a->GetItem(k));
                    return v ? Clamped(v->AsDouble(), INT64_MIN / 4, INT64_MAX / 4) : 0;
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
                                      TPDFDictionary* Dict, int64_t& SStart, int64_t& SLen) {
    // Positions here are 0-based; SStart is handed out 1-based.
    SStart = 0;
    SLen = 0;
    const int64_t len = static_cast<int64_t>(Content.size());
    if (!Dict || len - (Consumed + 1) < 13) return false;
    const size_t kw = Content.find("stream", static_cast<size_t>(Consumed));
    if (kw == npos) return false;
    size_t p = kw + 6;
    while (p < Content.size() && IsBlank(Content[p])) ++p;
    if (p < Content.size() && Content[p] == '\r') {
        ++p;
        if (p < Content.size() && Content[p] == '\n') ++p;
    } else if (p < Content.size() && Content[p] == '\n') {
        ++p;
    } else {
        return false;
    }
    const int64_t start = static_cast<int64_t>(p);

    TPDFObject* lenObj = Dict->FindValueByKeyName("Length", false);
    if (auto* ref = ObjAs<TPDFIndRef>(lenObj)) {
        if (FDepth >= kMaxDepth) return false;
        ++FDepth;
        lenObj = GetCachedObject(ref->ObjNum);
        --FDepth;
    }
    auto* lenNum = ObjAs<TPDFNumeric>(lenObj);
    if (!lenNum) return false;
    // A negative /Length counts as none and one past the text as the rest of
    // it: the data never reaches outside the text either way.
    int64_t sl = Clamped(lenNum->AsDouble(), 0, len);
    int64_t e = start + sl;
    if (e >= len) {
        const int64_t from = len - 20 < 0 ? 0 : len - 20;
        const size_t r = Content.substr(static_cast<size_t>(from)).rfind("endstream");
        e = r != npos ? from + static_cast<int64_t>(r) : std::max<int64_t>(len - 21, start);
    }
    if (e < len && IsBlank(Content[static_cast<size_t>(e)])) ++e;
    if (e < len && Content[static_cast<size_t>(e)] == 'n' && e > start) --e;
    if (e < len && Content[static_cast<size_t>(e)] == '\r') ++e;
    if (e < len && Content[static_cast<size_t>(e)] == '\n') ++e;
    int64_t h = 0;
    const size_t es = e < len ? Content.find("endstream", static_cast<size_t>(e)) : npos;
    if (es != npos) {
        h = static_cast<int64_t>(es) - e + 1;
    } else {
        for (int64_t q = e - 1; q >= e - 21 && q >= 0; --q)
            if (Content.compare(static_cast<size_t>(q), 9, "endstream") == 0) {
                h = 1;
                break;
            }
    }
    if (h == 0) return false;
    if (h > 1) sl += h - 1;
    SStart = start + 1;
    SLen = sl;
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
    if (dict && text.find("stream") != npos && StreamAfterDict(text, consumed, dict, start, len)) {
        const int64_t from = start - 1;
        const int64_t n = std::min<int64_t>(len, static_cast<int64_t>(text.size()) - from);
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

}  // namespace velmo
