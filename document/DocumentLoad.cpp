// Loading a PDF file into a document: header check, cross-reference reading,
// repair by a raw scan, the object table, the page tree.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Parser.h"
#include "core/FileHelpers.h"
#include "core/StringHelpers.h"
#include "platform/files/SharedBytesStream.h"
#include "platform/files/Stream.h"
#include "document/ByteScan.h"
#include "document/ByteSource.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "document/RawAnalyser.h"
#include "document/XRefReader.h"

namespace velmo {

namespace {

// A version is digits with at most one '.'; empty or digit-less text is refused.
bool AcceptVersion(std::string_view Run) {
    return !Run.empty() && Run.find_first_of("0123456789") != std::string_view::npos &&
           IsNumberText(Run);
}

std::string_view VersionRun(std::string_view Ten) {
    size_t k = 0;
    while (k < Ten.size() && ((Ten[k] >= '0' && Ten[k] <= '9') || Ten[k] == '.')) ++k;
    return Ten.substr(0, k);
}

// Whether the trailer's /Encrypt reference leads to a dictionary. An
// object whose text is no dictionary where the table puts it (damaged
// bytes, or another object there) is read where a raw scan of the file
// finds its header, as any damaged object is read. Only parsed: the
// dictionary that names the key is never enciphered.
bool UsableEncryptObject(TPDFDocument& Doc, TPDFIndRef* Ref) {
    TPDFIndObj* io = Doc.FindObj(Ref->ObjNum, Ref->GenNum);
    if (!io) return false;
    if (!io->FDecoded) io->Decode();
    if (ObjAs<TPDFDictionary>(io->FObj)) return true;
    const int64_t at = Doc.RawObjectPosition(io->FObjNum, io->FGenNum);
    if (at <= 0 || io->FCompact || io->FRecoded || at == io->FPosition) return false;
    io->FPosition = at;
    io->FSpan = 0;
    io->FLength = static_cast<int64_t>(Doc.Source().size()) - at;
    // The file's own offset is wrong: saving writes the file anew.
    Doc.NoteRepair("encryption dictionary read where a scan found it, not at the table's offset",
                   ekDamagedData, io->FObjNum, at);
    io->Decode();
    return ObjAs<TPDFDictionary>(io->FObj) != nullptr;
}

}  // namespace

TVPLLoadResult TPDFDocument::LoadFromFile(const std::u16string& FileName,
                                          const std::u16string& Password) {
    FPDFAModePossible = false;
    // Other writers are denied while the file is read.
    std::unique_ptr<TVelmoPDFWideFileStream> stream = CreateWideFileStream(FileName, 0x20);
    return LoadFromStream(*stream, Password);
}

TVPLLoadResult TPDFDocument::LoadFromStream(TStream& InStream, const std::u16string& Password) {
    // Bytes that are shared read-only are read where they are; any other
    // stream is read once, into the source, and objects are parsed from it
    // in place.
    if (auto* shared = dynamic_cast<TSharedBytesStream*>(&InStream))
        return LoadFromShared(shared->Bytes(), Password);
    const int64_t size = InStream.Size();
    std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (!bytes.empty()) {
        InStream.SetPosition(0);
        const int64_t got = InStream.Read(bytes.data(), size);
        bytes.resize(static_cast<size_t>(got > 0 ? got : 0));
    }
    // The size the stream reported, even where fewer bytes could be read.
    return LoadSource(std::make_shared<const std::string>(std::move(bytes)),
                      size > 0 ? static_cast<uint64_t>(size) : 0, Password);
}

TVPLLoadResult TPDFDocument::LoadFromString(std::string Source, const std::u16string& Password) {
    const uint64_t size = Source.size();
    return LoadSource(std::make_shared<const std::string>(std::move(Source)), size, Password);
}

TVPLLoadResult TPDFDocument::LoadFromShared(std::shared_ptr<const std::string> Source,
                                            const std::u16string& Password) {
    if (!Source) Source = std::make_shared<const std::string>();
    const uint64_t size = Source->size();
    return LoadSource(std::move(Source), size, Password);
}

TVPLLoadResult TPDFDocument::LoadSource(std::shared_ptr<const std::string> Source,
                                        uint64_t FileSize, const std::u16string& Password) {
    FPDFAModePossible = false;
    SourceFileSize = FileSize;
    FSourceBytes = std::move(Source);
    FSource = *FSourceBytes;
    return LoadSequence(Password);
}

TVPLLoadResult TPDFDocument::LoadSequence(const std::u16string& Password) {
    FSourceShifted = false;
    FDiagnostics.Clear();
    OutlineListChanged();  // the outline is the loaded file's
    PageLabelsChanged();
    try {
        TVPLLoadResult r = LoadDocument(Password);
        if (r == lrError) {
            const size_t at = FSource.find("%PDF-");
            if (at != std::string::npos && at >= 1) {
                XRefObjLoaded.clear();
                XRefFreed.clear();
                FSource.remove_prefix(at);
                FSourceShifted = true;
                r = LoadDocument(Password);
            }
        }
        if (r != lrOkay) Reset();
        return r;
    } catch (const EVelmoError& E) {
        FDiagnostics.Add(E, "file not loaded");
        Reset();
        // A run-time library that cannot be loaded is no fault of the file:
        // it is told as what it is.
        if (E.Kind() == ekLibraryMissing) throw;
        return lrError;
    }
}

TVPLLoadResult TPDFDocument::LoadDocument(const std::u16string& Password) {
    FRawIndex.reset();  // the source may have lost its leading bytes since
    FRawMaxObjNum = -1;
    FNamedScanned = false;
    FNamedObjNums.clear();
    if (!CheckHeader()) {
        // A header further on: the load is retried without the bytes before it.
        const size_t header = FSource.find("%PDF-");
        if (header != std::string::npos && header >= 1) return lrError;
        // No header at all: the file is read as a damaged one, as every
        // common reader does; it opens only when its objects and a trailer
        // are found.
        FVersion = "1.4";
    }
    if (!ReadCrossReference()) return lrError;
    // The encryption the trailer names must open with the password.
    auto openSecurity = [&] {
        TPDFObject* enc = FTrailer->FindValueByKeyName("Encrypt", false);
        if (auto* ref = ObjAs<TPDFIndRef>(enc); ref && !UsableEncryptObject(*this, ref)) {
            // No dictionary to be had from the entry, even where a raw
            // scan finds the object: nothing names a key or asks for a
            // password, and the file opens as other readers open it, as
            // plain text (what was enciphered stays unreadable). Saving
            // writes the file anew, without the entry.
            FTrailer->DeleteEntryByKeyName("Encrypt");
            NoteRepair("the trailer's /Encrypt names no dictionary: the entry was dropped",
                       ekDamagedData, ref->ObjNum);
            return true;
        }
        if (ObjAs<TPDFDictionary>(enc) || ObjAs<TPDFIndRef>(enc)) {
            if (!OpenEncrypted(Password)) return false;
            FPassword = Password;
        }
        return true;
    };
    if (!openSecurity()) {
        FNoPagesDict = true;
        return lrWrongPassword;
    }
    FNoPagesDict = false;
    if (!FRepaired && JoinObjectsPastTable() && !openSecurity()) {
        // The objects that joined are read under the encryption anew.
        FNoPagesDict = true;
        return lrWrongPassword;
    }
    // Whether the catalog names a page tree the file holds but cannot give:
    // one its table lists in an object stream, which gave no tree (its data
    // does not decode, or it lacks the object). Asked before a rebuild of
    // the table, which finds nothing of an object stream that does not
    // decode.
    auto namedTreeLost = [this] {
        auto* root = ObjAs<TPDFDictionary>(FTrailer->FindValueByKeyName("Root", true));
        TPDFObject* entry = root ? root->FindValueByKeyName("Pages", false) : nullptr;
        const auto* named = ObjAs<TPDFIndRef>(entry);
        TPDFIndObj* held = named ? FindObj(named->ObjNum, 0) : nullptr;
        return held && held->Compact();
    };
    TPDFDictionary* pages = FindPageTreeRoot();
    bool treeLost = false;
    if (!pages && !FRepaired) {
        treeLost = namedTreeLost();
        // The table read but leads to no page tree (entries pointing nowhere):
        // rebuild it from the raw scan as for an unreadable table. The trailer
        // the scan finds may name an encryption the table's did not: the
        // document is read under it, not as clear text that a save would
        // write back under a claim of encryption.
        Repair();
        if (!openSecurity()) {
            FNoPagesDict = true;
            return lrWrongPassword;
        }
        pages = FindPageTreeRoot();
    }
    if (!pages) {
        // Nothing in the file is a page tree. A file whose trailer names a
        // catalog that names none that can be found (no /Pages, a number the
        // file does not hold, an object of another kind), or names a
        // catalog the file lacks, opens without pages, on an empty tree, as
        // careful readers open it. Where no trailer names a catalog and none
        // was found (a file cut short before its catalog and trailer), or
        // the tree is held in an object stream that cannot be read, there is
        // no document to open: an empty one would pass for the file.
        const bool named = FTrailer->FindValueByKeyName("Root", false) != nullptr;
        if (!named || treeLost || namedTreeLost()) {
            FDiagnostics.Add(ekDamagedData,
                             named ? "the catalog's page tree cannot be read" : "no catalog found",
                             0, -1);
            return lrError;
        }
        // The catalog comes first: when the trailer names a missing object,
        // the tree would otherwise take that number and be its own catalog.
        TPDFDictionary* catalog = GetRootDict();
        pages = FStructure->NewDictionary();
        pages->Add("Type", FStructure->NewCommonName("Pages"));
        pages->Add("Kids", FStructure->NewArray());
        pages->Add("Count", FStructure->NewNumeric(0));
        TPDFIndObj* io = AddIndObj(pages, true);
        catalog->Add("Pages", FStructure->NewIndirectRef(io->FObjNum, 0));
        FNoPagesDict = true;
    }
    // A node that stands in for a /Pages naming something else becomes the
    // catalog's tree: a saved file then opens on the tree read now, not on
    // whichever node a later load would stand in once pages were added.
    TPDFDictionary* catalog = GetRootDict();
    if (pages->IsIndirect() && ObjAs<TPDFDictionary>(catalog->FindValueByKeyName("Pages", true)) != pages)
        catalog->Add("Pages", FStructure->NewIndirectRef(pages->IndObjNum(), pages->IndGenNum()));
    // The tree is mended in memory; the file's offsets stay valid, so an
    // update may still be appended (it carries the mended nodes).
    RepairPageTree(*FStructure, catalog, pages);
    NewPageTree(pages);
    CheckLinearized();
    return lrOkay;
}

TPDFDictionary* TPDFDocument::FindPageTreeRoot() {
    // A catalog written into the trailer itself becomes an object of its
    // own: a saved file needs its catalog indirect.
    if (auto* direct = ObjAs<TPDFDictionary>(FTrailer->FindValueByKeyName("Root", false))) {
        auto* copy = ObjAs<TPDFDictionary>(FStructure->Decode(direct->Output()));
        if (copy) {
            TPDFIndObj* io = AddIndObj(copy, true);
            FTrailer->Add("Root", FStructure->NewIndirectRef(io->FObjNum, 0));
        }
    }
    if (auto* root = ObjAs<TPDFDictionary>(FTrailer->FindValueByKeyName("Root", true)))
        if (TPDFDictionary* pages = PagesOfCatalog(root)) return pages;
    // The trailer names no usable catalog: the last catalog of the file that
    // leads to a page tree, else the last dictionary whose /Pages does.
    TPDFDictionary* pages = nullptr;
    TPDFIndObj* catalog = nullptr;
    for (int pass = 0; pass < 2 && !pages; ++pass) {
        for (size_t i = FIndObjList.size(); i-- > 0 && !pages;) {
            TPDFIndObj* io = FIndObjList[i].get();
            auto* d = ObjAs<TPDFDictionary>(io->GetObj());
            if (!d || d->FindIndexByKeyName("Pages") < 0) continue;
            auto* t = ObjAs<TPDFName>(d->FindValueByKeyName("Type", false));
            if (pass == 0 && (!t || t->Name() != "Catalog")) continue;
            if ((pages = PagesOfCatalog(d))) catalog = io;
        }
    }
    if (pages) {
        FTrailer->Add("Root", FStructure->NewIndirectRef(catalog->FObjNum, catalog->FGenNum));
        return pages;
    }
    // No catalog leads to one (a catalog whose /Pages entry was lost to
    // damage): a pages node of the file becomes the catalog's tree.
    pages = FindPagesNode();
    if (pages && pages->IsIndirect())
        GetRootDict()->Add("Pages", FStructure->NewIndirectRef(pages->IndObjNum(), pages->IndGenNum()));
    return pages;
}

namespace {

uint64_t RawKey(int32_t ObjNum, int32_t GenNum) {
    return (uint64_t{static_cast<uint32_t>(ObjNum)} << 32) | static_cast<uint32_t>(GenNum);
}

}  // namespace

void TPDFDocument::SetRawIndex(const TVPLRawAnalyser& Analyser) {
    FRawIndex = std::make_unique<std::unordered_map<uint64_t, int64_t>>();
    FRawIndex->reserve(static_cast<size_t>(Analyser.ObjectCount()));
    // Later headers replace earlier ones: the newest version of an object
    // is the last one written.
    FRawMaxObjNum = 0;
    for (int i = 0; i < Analyser.ObjectCount(); ++i) {
        const int32_t num = Analyser.GetObjNum(i);
        (*FRawIndex)[RawKey(num, Analyser.GetGenNum(i))] = Analyser.GetLocation(i);
        // Numbers the table frees may be used again; numbers beyond what a
        // table can hold are noise, not objects.
        if (num > FRawMaxObjNum && num < kMaxXRefRows && !XRefFreed.count(num)) FRawMaxObjNum = num;
    }
}

const std::vector<bool>& TPDFDocument::NamedObjNums() {
    if (!FNamedScanned) {
        FNamedScanned = true;
        FNamedObjNums.clear();
        if (!FSource.empty()) {
            // New objects are numbered upward from the highest one; a
            // million of them is far more than any edit makes.
            constexpr int64_t kReach = int64_t{1} << 20;
            const auto limit = static_cast<size_t>(std::min<int64_t>(
                int64_t{std::max(FHighestObjNum, RawMaxObjNum())} + kReach, kMaxXRefRows));
            // The set reaches the highest number named, not the limit: a
            // number past its end is named by nothing.
            auto named = [&](int32_t Num) {
                const auto n = static_cast<size_t>(Num);
                if (Num < 0 || n > limit) return;
                if (n >= FNamedObjNums.size())
                    FNamedObjNums.resize(
                        std::min(std::max(n + 1, FNamedObjNums.size() * 2), limit + 1));
                FNamedObjNums[n] = true;
            };
            TVPLRawAnalyser::ScanReferences(TPDFMemorySource(FSource), named);
            // The objects kept in object streams name others too.
            std::unordered_set<int32_t> streams;
            for (const auto& io : FIndObjList)
                if (io->FCompact) streams.insert(io->FObjStrNum);
            for (const int32_t num : streams) {
                TPDFIndObj* holder = FindObj(num, 0);
                auto* s = holder ? ObjAs<TPDFStream>(holder->GetObj()) : nullptr;
                if (!s || !IsObjectStreamDict(s->FDictionary)) continue;
                if (auto* os = dynamic_cast<TPDFObjectStream*>(s->LinkedObject())) {
                    TVPLRawAnalyser::ScanReferences(TPDFMemorySource(os->DecodedStream), named);
                } else {
                    const std::string data = s->GetDecodedStream();
                    TVPLRawAnalyser::ScanReferences(TPDFMemorySource(data), named);
                }
            }
        }
    }
    return FNamedObjNums;
}

int32_t TPDFDocument::HighestNamedObjNum() {
    const std::vector<bool>& named = NamedObjNums();
    for (size_t n = named.size(); n-- > 1;)
        if (named[n]) return static_cast<int32_t>(n);
    return 0;
}

int32_t TPDFDocument::RawMaxObjNum() {
    if (FSource.empty()) return 0;
    if (FRawMaxObjNum < 0)
        FRawMaxObjNum = TVPLRawAnalyser::HighestObjNum(
            FSource, [this](int32_t Num) { return Num < kMaxXRefRows && !XRefFreed.count(Num); });
    return FRawMaxObjNum;
}

int64_t TPDFDocument::RawObjectPosition(int32_t ObjNum, int32_t GenNum) {
    if (!FRawIndex) {
        TVPLRawAnalyser analyser;
        analyser.LoadFromStream(FSource);
        SetRawIndex(analyser);
    }
    const auto it = FRawIndex->find(RawKey(ObjNum, GenNum));
    return it == FRawIndex->end() ? -1 : it->second;
}

bool TPDFDocument::CheckHeader() {
    const std::string_view head = std::string_view(FSource).substr(0, 1024);
    const size_t a = head.find("%PDF-");
    const size_t b = head.find("%!PS-Adobe-");
    if (a == std::string_view::npos && b == std::string_view::npos) return false;
    bool result = false;
    if (a != std::string_view::npos) {
        const std::string_view run = VersionRun(bytescan::Slice(FSource, int64_t(a) + 5, 10));
        if (AcceptVersion(run)) {
            FVersion.assign(run);
            result = true;
        }
    }
    if (b != std::string_view::npos) {
        const std::string_view area = bytescan::Slice(FSource, int64_t(b) + 11, 20);
        const size_t c = area.find("PDF-");
        if (c != std::string_view::npos) {
            const std::string_view run =
                VersionRun(bytescan::Slice(FSource, int64_t(b) + 11 + int64_t(c) + 4, 10));
            if (AcceptVersion(run)) {
                FVersion.assign(run);
                result = true;
            }
        }
    }
    return result;
}

void TPDFDocument::AddXRefRow(const TPDFXRefEntry& Row) {
    if (XRefTableIndex < static_cast<int32_t>(XRefTable.size()))
        XRefTable[static_cast<size_t>(XRefTableIndex)] = Row;
    else
        XRefTable.push_back(Row);
    ++XRefTableIndex;
}

void TPDFDocument::XRefItem(int32_t O, int64_t N, int32_t G, char T) {
    if (O > FMaxObjNum) FMaxObjNum = O;
    if (XRefTableIndex >= kMaxXRefRows) return;  // more objects than a file can have
    if ((T == 'n' || T == 'c') && XRefDeleted.count(O)) return;
    if (T == 'n') {
        if (XRefObjLoaded.insert(O).second) AddXRefRow({O, G, N, true, 0, 0, false});
    } else if (T == 'c') {
        if (XRefObjLoaded.insert(O).second)
            AddXRefRow({O, 0, 0, true, static_cast<int32_t>(N & 0xFFFFFFFF), G, true});
    } else if (T == 'f' && !XRefObjLoaded.count(O)) {
        XRefFreed.insert(O);
        XRefRevisionFrees.push_back(O);
    }
}

void TPDFDocument::XRefTrailer(const std::string& Trailer) {
    if (FTrailer) return;
    auto* d = ObjAs<TPDFDictionary>(FStructure->Decode(Trailer));
    if (!d) return;
    for (const char* k : {"Prev", "Type", "W", "Index", "Length", "Filter"})
        d->DeleteEntryByKeyName(k);
    FTrailer = d;
}

void TPDFDocument::XRefRead(int64_t Pos) {
    if (Pos >= 0) {
        XRefPosList.push_back(Pos);
    } else {
        for (int64_t& p : XRefPosList)
            if (p == -Pos) p = 0;
    }
}

bool TPDFDocument::ReadCrossReference() {
    TPDFXRefReader reader(FSource);
    reader.OnXRefItem = [this](int32_t O, int64_t N, int32_t G, char T) { XRefItem(O, N, G, T); };
    reader.OnXRefTrailer = [this](const std::string& T) { XRefTrailer(T); };
    reader.OnXRefRead = [this](int64_t P) { XRefRead(P); };
    reader.OnXRefRevisionEnd = [this] {
        for (int32_t O : XRefRevisionFrees)
            if (!XRefObjLoaded.count(O)) XRefDeleted.insert(O);
        XRefRevisionFrees.clear();
    };
    XRefDeleted.clear();
    XRefRevisionFrees.clear();
    FTrailer = nullptr;
    FXRefPos = -1;
    FXRefEnd = -1;
    XRefTable.clear();
    XRefTableIndex = 0;

    const int64_t start = reader.FindXRefPos();
    bool ok = reader.ReadXRef(start);
    if (ok) {
        FXRefPos = start;
        FXRefEnd = reader.EndMarkEnd();
    }
    // Rows out of step with the table (a comment or garbage among them)
    // give later objects the wrong offsets or none at all: saving would
    // then lose them. The scan finds every object where it stands.
    if (reader.DamagedRows()) ok = false;
    XRefTable.resize(static_cast<size_t>(XRefTableIndex));

    // Shifted numbering: a table that starts at 2 for an object written as 1.
    if (!XRefTable.empty() && XRefTable[0].ObjNum == 2 && FTrailer) {
        auto* size = ObjAs<TPDFNumeric>(FTrailer->FindValueByKeyName("Size", false));
        if (size && size->AsDouble() == static_cast<double>(XRefTable.size() + 1) &&
            bytescan::Slice(FSource, XRefTable[0].ObjPos, 7) == "1 0 obj")
            for (auto& row : XRefTable) row.ObjNum -= 1;
    }
    BuildIndObjList();

    // A table of zeros.
    if (XRefTable.size() > 5 &&
        std::all_of(XRefTable.begin(), XRefTable.end(),
                    [](const TPDFXRefEntry& r) { return r.InUse && !r.Compact && r.ObjPos == 0; }))
        ok = false;

    if (!ok) {
        // Where the table was looked for, so that the list of what was
        // mended says which section failed before the scan replaced it.
        FDiagnostics.Add(ekDamagedData, "cross-reference table not read where the file points to it",
                         0, start > 0 ? start : -1);
        Repair();
        // Without any trailer the file still opens when the scan found its
        // objects: the catalog is then looked for among them.
        ok = FTrailer != nullptr ||
             (XRefTableIndex > 0 &&
              std::string_view(FSource).substr(0, 1024).find("%PDF-") != std::string_view::npos);
    }
    if (!FTrailer) FTrailer = FStructure->NewDictionary();
    return ok;
}

void TPDFDocument::Repair() {
    TVPLRawAnalyser analyser;
    analyser.LoadFromStream(FSource);
    SetRawIndex(analyser);
    // One row per object number; when a number occurs twice the last one in
    // the file is the newest version.
    XRefTable.clear();
    std::unordered_map<int32_t, size_t> rowOf;
    for (int i = 0; i < analyser.ObjectCount(); ++i) {
        // Number 0 heads the free list and is never an object: a header that
        // names it is damage (saved, it would have no row and no reference).
        // Nor is a number beyond what a table can hold: such a header is
        // noise, and an object under it could never be saved or merged.
        if (analyser.GetObjNum(i) < 1 || analyser.GetObjNum(i) >= kMaxXRefRows) continue;
        const TPDFXRefEntry row{analyser.GetObjNum(i), analyser.GetGenNum(i), analyser.GetLocation(i),
                                true, 0, 0, false};
        auto [it, isNew] = rowOf.emplace(row.ObjNum, XRefTable.size());
        if (isNew)
            XRefTable.push_back(row);
        else
            XRefTable[it->second] = row;
    }
    XRefTableIndex = static_cast<int32_t>(XRefTable.size());
    bool trailerFound = false;
    if (!analyser.Trailer().empty()) {
        if (auto* d = ObjAs<TPDFDictionary>(FStructure->Decode(analyser.Trailer()))) {
            FTrailer = d;
            trailerFound = true;
        }
    }
    NoteRepair("cross-reference table rebuilt from a scan of the file: " +
               std::to_string(XRefTable.size()) + " objects found, " +
               (trailerFound ? "trailer found" : "no trailer found"));
    BuildIndObjList();
    if (!trailerFound && !FTrailer) AdoptXRefStreamTrailer();

    // Objects inside the object streams the scan found are indexed too, for
    // numbers that no plain object carries.
    const size_t plainRows = XRefTable.size();
    std::vector<size_t> scanned(plainRows);
    for (size_t r = 0; r < plainRows; ++r) scanned[r] = r;
    IndexScannedObjectStreams(scanned, rowOf, [](int32_t) { return false; });
    if (XRefTable.size() != plainRows) {
        XRefTableIndex = static_cast<int32_t>(XRefTable.size());
        BuildIndObjList();
    }
}

bool TPDFDocument::PageTreeLeavesTable() {
    auto listed = [&](TPDFIndRef* R) { return FindObj(R->ObjNum, R->GenNum) != nullptr; };
    auto dictOf = [&](TPDFIndRef* R) -> TPDFDictionary* {
        TPDFIndObj* io = FindObj(R->ObjNum, R->GenNum);
        return io ? ObjAs<TPDFDictionary>(io->GetObj()) : nullptr;
    };
    TPDFObject* root = FTrailer->FindValueByKeyName("Root", false);
    TPDFDictionary* catalog = ObjAs<TPDFDictionary>(root);
    if (auto* r = ObjAs<TPDFIndRef>(root)) {
        if (!listed(r)) return true;
        catalog = dictOf(r);
    }
    if (!catalog) return false;  // no catalog at all: the load's own repair decides
    TPDFObject* top = catalog->FindValueByKeyName("Pages", false);
    auto* topRef = ObjAs<TPDFIndRef>(top);
    if (topRef && !listed(topRef)) return true;
    TPDFDictionary* pages = topRef ? dictOf(topRef) : ObjAs<TPDFDictionary>(top);
    if (!pages) return false;
    auto* stated = ObjAs<TPDFNumeric>(pages->FindValueByKeyName("Count", false));
    // Depth first over the nodes, each entered once; the kids looked at are
    // capped, as a hostile tree may list millions.
    constexpr int64_t kMaxKids = int64_t{1} << 22;
    int64_t kidsSeen = 0, leaves = 0;
    std::unordered_set<const TPDFDictionary*> entered{pages};
    std::vector<TPDFDictionary*> stack{pages};
    while (!stack.empty()) {
        TPDFDictionary* node = stack.back();
        stack.pop_back();
        TPDFObject* kidsValue = node->FindValueByKeyName("Kids", false);
        if (auto* r = ObjAs<TPDFIndRef>(kidsValue)) {
            if (!listed(r)) return true;
            kidsValue = FindObj(r->ObjNum, r->GenNum)->GetObj();
        }
        auto* kids = ObjAs<TPDFArray>(kidsValue);
        if (!kids) continue;
        for (int32_t i = 0; i < kids->Count(); ++i) {
            if (++kidsSeen > kMaxKids) return false;
            TPDFObject* item = kids->GetItem(i);
            TPDFDictionary* kid = ObjAs<TPDFDictionary>(item);
            if (auto* r = ObjAs<TPDFIndRef>(item)) {
                if (!listed(r)) return true;
                kid = dictOf(r);
            }
            if (!kid) continue;
            if (IsPageTreeNode(kid)) {
                if (entered.insert(kid).second) stack.push_back(kid);
            } else {
                ++leaves;
            }
        }
    }
    return stated && stated->AsDouble() > static_cast<double>(leaves);
}

bool TPDFDocument::JoinObjectsPastTable() {
    if (FXRefEnd <= 0 || FXRefEnd >= static_cast<int64_t>(FSource.size())) return false;
    const int64_t tailFrom = FXRefEnd;
    // A look at the bytes past the end mark first: in a whole file there are
    // none, or no object header among them.
    const std::string_view tail = FSource.substr(static_cast<size_t>(tailFrom));
    if (TVPLRawAnalyser::HighestObjNum(tail, [](int32_t Num) { return Num >= 1; }) < 1)
        return false;
    TVPLRawAnalyser analyser;
    analyser.LoadFromStream(FSource);
    std::unordered_map<int32_t, size_t> rowOf;
    for (size_t r = 0; r < XRefTable.size(); ++r) rowOf.emplace(XRefTable[r].ObjNum, r);
    // The last header of each number, by header index.
    std::unordered_map<int32_t, int> lastHeader;
    for (int i = 0; i < analyser.ObjectCount(); ++i) {
        const int32_t num = analyser.GetObjNum(i);
        if (num >= 1 && num < kMaxXRefRows) lastHeader[num] = i;
    }
    // Numbers the table lacks (and did not free before its end): their last
    // header.
    std::unordered_set<int32_t> joined;
    for (const auto& [num, i] : lastHeader)
        if (!rowOf.count(num) && (analyser.GetLocation(i) >= tailFrom ||
                                  (!XRefFreed.count(num) && !XRefDeleted.count(num))))
            joined.insert(num);
    // Objects written after the table that it lists too are newer versions
    // (an update whose own table was lost). One is taken when every object
    // it names is there to be had: an update cut short names objects it
    // never got to write, and its object then stays the table's.
    auto known = [&](int32_t Num) { return rowOf.count(Num) > 0 || joined.count(Num) > 0; };
    std::vector<int32_t> newer;
    for (const auto& [num, i] : lastHeader) {
        const int64_t at = analyser.GetLocation(i);
        const auto it = rowOf.find(num);
        if (at < tailFrom || it == rowOf.end()) continue;
        const TPDFXRefEntry& row = XRefTable[it->second];
        if (!row.Compact && row.ObjPos == at) continue;
        const int64_t end = i + 1 < analyser.ObjectCount() ? analyser.GetLocation(i + 1)
                                                           : static_cast<int64_t>(FSource.size());
        bool whole = true;
        TVPLRawAnalyser::ScanReferences(
            TPDFMemorySource(bytescan::Slice(FSource, at, end - at)),
            [&](int32_t Named) { whole = whole && known(Named); });
        if (whole) newer.push_back(num);
    }
    if (newer.empty() && !PageTreeLeavesTable()) return false;

    // The rows: the table's, with the newer versions and the numbers it
    // lacked.
    std::vector<size_t> scanned;  // rows the scan gave, for their object streams
    std::unordered_set<int32_t> fromScan;
    auto rowFor = [&](int32_t Num) {
        const int i = lastHeader.at(Num);
        return TPDFXRefEntry{Num, analyser.GetGenNum(i), analyser.GetLocation(i), true, 0, 0, false};
    };
    for (const int32_t num : newer) {
        const size_t r = rowOf.at(num);
        XRefTable[r] = rowFor(num);
        scanned.push_back(r);
        fromScan.insert(num);
    }
    for (const int32_t num : joined) {
        rowOf.emplace(num, XRefTable.size());
        scanned.push_back(XRefTable.size());
        XRefTable.push_back(rowFor(num));
        fromScan.insert(num);
    }
    const size_t added = joined.size();
    for (const int32_t num : fromScan) {
        XRefFreed.erase(num);
        XRefDeleted.erase(num);
        XRefObjLoaded.insert(num);
    }
    XRefTableIndex = static_cast<int32_t>(XRefTable.size());
    BuildIndObjList();
    // The members of object streams written after the table join for the
    // numbers still without a row (whether a member names only objects there
    // to be had is not looked into: the table's version stays).
    IndexScannedObjectStreams(scanned, rowOf, [](int32_t) { return false; });
    XRefTableIndex = static_cast<int32_t>(XRefTable.size());
    BuildIndObjList();
    SetRawIndex(analyser);
    // A trailer written after the table names the newer catalog.
    const std::string later = TVPLRawAnalyser::LastTrailer(TPDFMemorySource(tail));
    if (auto* d = later.empty() ? nullptr : ObjAs<TPDFDictionary>(FStructure->Decode(later)))
        for (const char* key : {"Root", "Info"})
            if (auto* ref = ObjAs<TPDFIndRef>(d->FindValueByKeyName(key, false)))
                if (FindObj(ref->ObjNum, ref->GenNum))
                    FTrailer->Add(key, FStructure->NewIndirectRef(ref->ObjNum, ref->GenNum));
    NoteRepair("objects written after the last end of file mark joined the cross-reference "
               "table: " + std::to_string(added) + " added, " + std::to_string(newer.size()) +
               " newer versions");
    return true;
}

void TPDFDocument::IndexScannedObjectStreams(const std::vector<size_t>& Rows,
                                             std::unordered_map<int32_t, size_t>& RowOf,
                                             const std::function<bool(int32_t Num)>& Replace) {
    for (const size_t r : Rows) {
        const TPDFXRefEntry row = XRefTable[r];
        if (row.Compact) continue;
        TPDFIndObj* io = FindObj(row.ObjNum, row.GenNum);
        if (!io || io->FPosition != row.ObjPos) continue;
        const std::string_view span = bytescan::Slice(FSource, io->FPosition, io->FSpan);
        // Any stream with /N and /First may hold objects: writers leave the
        // /Type out or misspell it.
        if (span.find("/First") == std::string_view::npos) continue;
        auto* s = ObjAs<TPDFStream>(io->GetObj());
        if (!s || !IsObjectStreamDict(s->FDictionary)) continue;
        auto* n = ObjAs<TPDFNumeric>(s->FDictionary->FindValueByKeyName("N", true));
        auto* first = ObjAs<TPDFNumeric>(s->FDictionary->FindValueByKeyName("First", true));
        if (!n || !first || n->AsInteger() <= 0 || first->AsInteger() <= 0) continue;
        const std::string data = s->GetDecodedStream();
        const size_t firstLen = std::min<size_t>(static_cast<size_t>(first->AsInteger()), data.size());
        std::vector<double> idx;
        if (!ReadNumberArray(std::string_view(data).substr(0, firstLen), idx)) continue;
        const int32_t count = std::min(n->AsInteger(), static_cast<int32_t>(idx.size() / 2));
        for (int32_t k = 0; k < count; ++k) {
            const double num = idx[2 * static_cast<size_t>(k)];
            if (std::isnan(num)) continue;
            const int32_t objNum = TPDFNumeric::AsInteger(num);
            const TPDFXRefEntry member{objNum, 0, 0, true, row.ObjNum, k, true};
            const auto it = RowOf.find(objNum);
            if (it == RowOf.end()) {
                RowOf.emplace(objNum, XRefTable.size());
                XRefTable.push_back(member);
            } else if (Replace(objNum)) {
                XRefTable[it->second] = member;
            }
        }
    }
}

void TPDFDocument::AdoptXRefStreamTrailer() {
    // No "trailer" keyword in the file: the dictionary of its last
    // cross-reference stream names the catalog, the encryption and the ID.
    // One look at each object's bytes; only candidates are parsed.
    for (size_t i = FIndObjList.size(); i-- > 0;) {
        TPDFIndObj* io = FIndObjList[i].get();
        if (io->FCompact) continue;
        const std::string_view span =
            bytescan::Slice(FSource, io->FPosition, std::min<int64_t>(io->FSpan, 4096));
        if (span.find("/XRef") == std::string_view::npos) continue;
        auto* s = ObjAs<TPDFStream>(io->GetObj());
        if (!s || !s->FDictionary) continue;
        auto* type = ObjAs<TPDFName>(s->FDictionary->FindValueByKeyName("Type", false));
        if (!type || type->Name() != "XRef") continue;
        auto* d = ObjAs<TPDFDictionary>(FStructure->Decode(s->FDictionary->Output()));
        if (!d) continue;
        for (const char* k : {"Prev", "Type", "W", "Index", "Length", "Filter", "DecodeParms"})
            d->DeleteEntryByKeyName(k);
        FTrailer = d;
        return;
    }
}

void TPDFDocument::CheckLinearized() {
    FLinearized = false;
    const std::string_view head = std::string_view(FSource).substr(0, 1024);
    if (head.find("/Linearized") == std::string_view::npos) return;
    const size_t k = head.find(" obj");
    if (k == std::string_view::npos || k == 0) return;
    auto digit = [&](size_t i) { return head[i] >= '0' && head[i] <= '9'; };
    // Backwards: to the generation's last digit, over its digits, one byte,
    // and over the object number's digits.
    size_t i = k;
    while (i > 0 && !digit(i - 1)) --i;
    if (i == 0) return;
    while (i > 0 && digit(i - 1)) --i;
    if (i < 2) return;
    --i;  // the byte between the numbers
    if (!digit(i - 1)) return;
    while (i > 0 && digit(i - 1)) --i;
    // Forwards: number, one byte, generation.
    size_t j = i;
    while (j < head.size() && digit(j)) ++j;
    const int32_t num = bytescan::ToInt32Def(head.substr(i, j - i), 0);
    const size_t g = j + 1;
    size_t ge = g;
    while (ge < head.size() && digit(ge)) ++ge;
    const int32_t gen = bytescan::ToInt32Def(head.substr(g, ge - g), 0);
    TPDFIndObj* io = FindObj(num, gen);
    if (!io) return;
    auto* d = ObjAs<TPDFDictionary>(io->GetObj());
    if (!d || d->FindIndexByKeyName("Linearized") < 0) return;
    FLinearized = true;
    // The parameters go (a save writes no stale ones), and nothing else: in
    // a damaged file the same object may stand for a page the tree's repair
    // marked as one.
    for (const char* key : {"Linearized", "L", "H", "O", "E", "N", "T", "P"})
        d->DeleteEntryByKeyName(key);
}

}  // namespace velmo
