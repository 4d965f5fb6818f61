// Operations of the direct-access document across the whole file: the
// objects a subset of pages needs, external file streams made embedded,
// the search for a stream filter, decrypting every object, a new file
// identifier and the objects a resource dictionary reaches. Objects are
// inspected in a scratch store emptied for each one, and closures are
// walked with explicit stacks over sets of object numbers.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Objects.h"
#include "core/StringHelpers.h"
#include "core/StringList.h"
#include "core/Structure.h"
#include "direct/SmartCrypt.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/SecurityCrypto.h"
#include "platform/files/FileStream.h"
#include "platform/files/WideFile.h"

namespace velmo {

namespace {

// Files embedded whole are read up to this size; a larger one is skipped.
constexpr int64_t kMaxEmbeddedFile = int64_t{1} << 31;

bool IsNamed(TPDFObject* O, std::string_view Name) {
    auto* n = ObjAs<TPDFName>(O);
    return n && n->Name() == Name;
}

// The references inside O (containers and stream dictionaries walked), in
// the order they are written.
void CollectRefs(TPDFObject* O, std::vector<TPDFIndRef*>& Refs) {
    std::vector<std::pair<TPDFObject*, int>> work{{O, 0}};
    while (!work.empty()) {
        auto [o, depth] = work.back();
        work.pop_back();
        if (!o || depth > kMaxObjectDepth) continue;
        if (auto* r = ObjAs<TPDFIndRef>(o)) {
            Refs.push_back(r);
            continue;
        }
        if (auto* s = ObjAs<TPDFStream>(o)) o = s->Dictionary();
        // Children go on in reverse so that they come off in order.
        const size_t mark = work.size();
        if (auto* d = ObjAs<TPDFDictionary>(o)) {
            for (const TPDFEntry& e : d->GetEntries())
                if (e.Value) work.emplace_back(e.Value, depth + 1);
        } else if (auto* a = ObjAs<TPDFArray>(o)) {
            for (TPDFObject* it : a->LiveItems())
                if (it) work.emplace_back(it, depth + 1);
        }
        std::reverse(work.begin() + static_cast<std::ptrdiff_t>(mark), work.end());
    }
}

// Whether a relative name stays inside the folder it is taken from: not
// absolute, no drive, no ".." part. Both slashes separate parts.
bool StaysInside(std::u16string_view Name) {
    if (Name.empty() || Name[0] == u'/' || Name[0] == u'\\') return false;
    if (Name.size() >= 2 && Name[1] == u':') return false;
    size_t start = 0;
    while (start <= Name.size()) {
        size_t end = Name.find_first_of(u"/\\", start);
        if (end == std::u16string_view::npos) end = Name.size();
        if (Name.substr(start, end - start) == u"..") return false;
        start = end + 1;
    }
    return true;
}

// The whole file, or nothing when it cannot be opened or read.
bool ReadWholeFile(const std::u16string& Path, std::string& Data) {
    THandle h = CreateFileW(Path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    if (h == INVALID_HANDLE_VALUE) return false;
    THandleStream s(h, true);
    const int64_t size = s.Seek(0, soEnd);
    if (size < 0 || size > kMaxEmbeddedFile || s.Seek(0, soBeginning) != 0) return false;
    Data.resize(static_cast<size_t>(size));
    int64_t done = 0;
    while (done < size) {
        const int64_t n = s.Read(Data.data() + done, size - done);
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

}  // namespace

// ---- Objects needed for a subset of pages ----

void TSmartPDFDocument::ExtractObjects(const std::vector<int32_t>& PageList, bool IgnoreOutlines) {
    if (!FRootDict || !FRootRef) return;
    const int32_t n = static_cast<int32_t>(PageList.size());
    auto progress = [this](int32_t Percent) {
        if (FOnProgress) FOnProgress(Percent);
    };
    UpdateObject(FRootRef->ObjNum, FRootDict);
    if (const int32_t e = GetEncryptionDictObjNum(); e > 0 && EncryptedFile()) ExtractList.Add(e);
    std::vector<int32_t> listed;
    if (FPagesDict && FPagesRef) {
        TPDFStructure* s = FPagesDict->Owner();
        FPagesDict->Add("Count", s->NewNumeric(n));
        UpdateObject(FPagesRef->ObjNum, FPagesDict);
        TPDFObject* kids = FPagesDict->FindValueByKeyName("Kids", false);
        if (auto* r = ObjAs<TPDFIndRef>(kids)) kids = FReader.GetObject(r->ObjNum, nullptr);
        if (ObjAs<TPDFArray>(kids)) {
            // found[i]: page PageList[i], nil when the tree does not hold it.
            std::vector<TPDFIndRef*> found(PageList.size(), nullptr);
            // A list that runs in order steps from page to page; any other
            // list is served from the pages indexed once, in one step-wise
            // walk up to the highest page asked: a search from the root per
            // page reads every page before it each time.
            bool inOrder = true;
            int32_t highest = 0;
            for (int32_t i = 0; i < n; ++i) {
                if (i > 0 && PageList[i] != PageList[i - 1] + 1) inOrder = false;
                highest = std::max(highest, PageList[i]);
            }
            std::vector<TPDFIndRef*> index;
            if (!inOrder) {
                // Every page is an object of the file: no more can be found.
                index.reserve(static_cast<size_t>(std::clamp(highest, 0, ObjectCount())));
                TPDFIndRef* prev = nullptr;
                for (int32_t p = 1; p <= highest; ++p) {
                    prev = prev ? GetNextPageRef(p, prev) : LocatePage(p);
                    if (!prev) break;  // the tree holds no more pages
                    index.push_back(prev);
                }
            }
            for (int32_t i = 0; i < n; ++i) {
                progress(static_cast<int32_t>(int64_t{i} * 33 / n));
                TPDFIndRef*& here = found[static_cast<size_t>(i)];
                if (!inOrder) {
                    const int32_t p = PageList[i];
                    here = p >= 1 && static_cast<size_t>(p) <= index.size()
                               ? index[static_cast<size_t>(p) - 1]
                               : nullptr;
                } else {
                    TPDFIndRef* prev = i > 0 ? found[static_cast<size_t>(i) - 1] : nullptr;
                    here = prev ? GetNextPageRef(PageList[i], prev) : LocatePage(PageList[i]);
                }
                if (here) listed.push_back(here->ObjNum);
            }
            progress(33);
            TPDFArray* k = s->NewArray();
            std::unordered_set<int32_t> placed;
            for (int32_t i = 0; i < n; ++i) {
                progress(static_cast<int32_t>(int64_t{i} * 33 / n + 33));
                TPDFIndRef* ref = found[static_cast<size_t>(i)];
                if (!ref) continue;  // left out of the new tree
                TPDFDictionary* page = GetRefDict(ref);
                if (!page) {
                    k->Add(s->NewIndirectRef(ref->ObjNum, ref->GenNum));
                    continue;
                }
                page->Add("Parent",
                          page->Owner()->NewIndirectRef(FPagesRef->ObjNum, FPagesRef->GenNum));
                UpdateObject(ref->ObjNum, page);
                if (placed.insert(ref->ObjNum).second) {
                    k->Add(s->NewIndirectRef(ref->ObjNum, ref->GenNum));
                    continue;
                }
                // A page listed again is written as a copy of its own: one
                // page object may stand only once in a page tree. The copy
                // shares the page's contents and resources.
                const int32_t copyNum = NewObjectNumber();
                TPDFObject* copy =
                    CopyForObject(page, page->Owner(), ref->ObjNum, ref->GenNum, copyNum);
                TPDFIndRef* copyRef = copy ? AddNewObject(copy) : nullptr;
                if (!copyRef) continue;
                listed.push_back(copyRef->ObjNum);
                k->Add(s->NewIndirectRef(copyRef->ObjNum, copyRef->GenNum));
            }
            std::sort(listed.begin(), listed.end());
            FPagesDict->Add("Kids", k);
            // The count agrees with the pages really listed.
            if (k->Count() != n) FPagesDict->Add("Count", s->NewNumeric(k->Count()));
            if (IgnoreOutlines) {
                FRootDict->DeleteEntryByKeyName("Outlines");
                UpdateObject(FRootRef->ObjNum, FRootDict);
            }
        }
    }
    AddExtractObject(FRootRef->ObjNum, listed);
    progress(88);
    if (FInfoDict && FInfoRef) AddExtractObject(FInfoRef->ObjNum, listed);
    progress(100);
}

void TSmartPDFDocument::AddExtractObject(int32_t ObjNum, const std::vector<int32_t>& ListedPages) {
    std::vector<int32_t> stack{ObjNum};
    std::vector<TPDFIndRef*> refs;
    // One scratch store, emptied for each object: memory stays that of one
    // object without making a store per object.
    TPDFStructure scratch;
    while (!stack.empty()) {
        const int32_t num = stack.back();
        stack.pop_back();
        if (num < 1 || ExtractList.Contains(num)) continue;
        ExtractList.Add(num);
        scratch.Clear();
        TPDFObject* o = GetObject(num, &scratch);
        // A page left out of the list is carried (something refers to it)
        // but nothing below it.
        if (auto* d = ObjAs<TPDFDictionary>(o);
            d && IsNamed(d->FindValueByKeyName("Type", false), "Page") &&
            !std::binary_search(ListedPages.begin(), ListedPages.end(), num))
            continue;
        refs.clear();
        CollectRefs(o, refs);
        for (auto it = refs.rbegin(); it != refs.rend(); ++it)
            if (!ExtractList.Contains((*it)->ObjNum)) stack.push_back((*it)->ObjNum);
    }
}

int32_t TSmartPDFDocument::ExtractObjectCount() const { return ExtractList.Count(); }

int32_t TSmartPDFDocument::GetExtractObjectNumber(int32_t ExtractIndex) const {
    return ExtractList.GetValue(ExtractIndex - 1);
}

int32_t TSmartPDFDocument::GetEncryptionDictObjNum() {
    TPDFDictionary* t = FReader.TrailerDict();
    auto* r = t ? ObjAs<TPDFIndRef>(t->FindValueByKeyName("Encrypt", false)) : nullptr;
    return r ? r->ObjNum : 0;
}

// ---- External file streams ----

void TSmartPDFDocument::EachStreamObject(
    const std::function<bool(int32_t ObjNum, TPDFDictionary* Dict, TPDFStructure& Scratch)>& Visit) {
    TPDFStructure scratch;
    for (int32_t num = NextNumber(0); num > 0; num = NextNumber(num)) {
        scratch.Clear();
        auto* st = ObjAs<TPDFStream>(GetObject(num, &scratch));
        TPDFDictionary* d = st ? st->Dictionary() : nullptr;
        if (d && !Visit(num, d, scratch)) return;
    }
}

bool TSmartPDFDocument::EmbedFileStreams(const std::u16string& RootPath) {
    bool met = false;
    EachStreamObject([&](int32_t num, TPDFDictionary* d, TPDFStructure& scratch) {
        if (d->FindIndexByKeyName("F") < 0) return true;
        met = true;
        TPDFObject* f = d->FindValueByKeyName("F", false);
        if (auto* r = ObjAs<TPDFIndRef>(f)) f = FReader.GetObject(r->ObjNum, &scratch);
        auto* fs = ObjAs<TPDFString>(f);
        const std::u16string name = fs ? fs->AsTextString() : std::u16string();
        // Only names below the root folder are read.
        if (!StaysInside(name)) return true;
        std::u16string path = RootPath;
        if (!path.empty() && path.back() != u'/' && path.back() != u'\\') path += u'/';
        for (char16_t c : name) path += c == u'\\' ? u'/' : c;
        std::string data;
        if (!ReadWholeFile(path, data) || data.empty()) return true;
        TPDFStructure* s = FLocalStructure.get();
        auto* dict = ObjAs<TPDFDictionary>(s->Decode(d->Output()));
        if (!dict) return true;
        dict->DeleteEntryByKeyName("F");
        if (TPDFObject* ff = dict->FindValueByKeyName("FFilter", false)) {
            if (auto* r = ObjAs<TPDFIndRef>(ff)) ff = GetObject(r->ObjNum, s);
            if (ff) dict->Add("Filter", ff);
            dict->DeleteEntryByKeyName("FFilter");
        }
        TPDFStream* embedded = s->NewStreamWithDict(std::string(), dict);
        embedded->SetStream(std::move(data));
        UpdateObject(num, embedded);
        return true;
    });
    return met;
}

// ---- Filters ----

bool TSmartPDFDocument::SearchForFilter(std::string_view FilterName, bool StopOnFirst) {
    bool found = false;
    EachStreamObject([&](int32_t, TPDFDictionary* d, TPDFStructure&) {
        TPDFObject* f = d->FindValueByKeyName("Filter", false);
        if (auto* r = ObjAs<TPDFIndRef>(f)) f = FReader.GetCachedObject(r->ObjNum);
        bool hit = IsNamed(f, FilterName);
        if (auto* a = ObjAs<TPDFArray>(f))
            for (TPDFObject* it : a->LiveItems()) {
                if (auto* r = ObjAs<TPDFIndRef>(it)) it = FReader.GetCachedObject(r->ObjNum);
                if (IsNamed(it, FilterName)) hit = true;
            }
        if (hit) found = true;
        return !(hit && StopOnFirst);
    });
    return found;
}

// ---- Decryption and identifier ----

void TSmartPDFDocument::PartialDecrypt() {
    // Deciphering a plain file would garble it.
    if (!FSmartInfo || FSmartInfo->Crypt().Encrypted() != spEncrypted) return;
    const int32_t encryptNum = GetEncryptionDictObjNum();
    for (int32_t num = FReader.NextNumber(0); num > 0; num = FReader.NextNumber(num)) {
        if (num == encryptNum) continue;  // its strings were never enciphered
        TPDFObject* o = FReader.GetCachedObject(num);
        // Cross-reference and object streams belong to the old file's
        // structure: a whole rewrite leaves them out, and a cross-reference
        // stream was never enciphered.
        if (!o || FReader.IsStructureObject(num, o)) continue;
        // Objects of an object stream came deciphered with their stream.
        if (!FReader.IsCompact(num)) FSmartInfo->DecryptObject(o, num, FReader.GetGenNum(num));
        UpdateObject(num, o);
    }
    if (TPDFDictionary* t = FReader.TrailerDict()) t->DeleteEntryByKeyName("Encrypt");
    // Nothing refers to the old encryption dictionary now, and it holds the
    // password hashes: a rewrite leaves it out.
    FDroppedEncryptNum = encryptNum;
}

void TSmartPDFDocument::SetFileID() {
    TPDFDictionary* t = FReader.TrailerDict();
    if (!t) return;
    TPDFStructure* s = t->Owner();
    std::string a = seccrypto::MD5OfString(NewUniqueID());
    std::string b = seccrypto::MD5OfString(NewUniqueID());
    while (b == a) b = seccrypto::MD5OfString(NewUniqueID());
    t->Add("ID", s->NewArray({s->NewString(a, smHex), s->NewString(b, smHex)}));
}

// ---- Resources and what they reach ----

TPDFDictionary* TSmartPDFDocument::GetPageResources(TPDFIndRef* PageRef) {
    TPDFDictionary* node = GetRefDict(PageRef);
    std::unordered_set<int32_t> seen;
    if (PageRef) seen.insert(PageRef->ObjNum);
    while (node) {
        if (auto* res =
                ObjAs<TPDFDictionary>(Resolve(node->FindValueByKeyName("Resources", false))))
            return res;
        auto* parent = ObjAs<TPDFIndRef>(node->FindValueByKeyName("Parent", false));
        // A node met a second time ends the climb.
        if (!parent || !seen.insert(parent->ObjNum).second) break;
        node = GetRefDict(parent);
    }
    return nullptr;
}

void TSmartPDFDocument::GetReferencedObjects(TPDFDictionary* Resources, TVelmoPDFStringList& List,
                                             TVelmoPDFStringList& Searched) {
    if (!Resources) return;
    TPDFStructure scratch;
    TPDFObject* copy = scratch.Decode(Resources->Output());
    std::vector<TPDFIndRef*> refs;
    CollectRefs(copy, refs);
    for (TPDFIndRef* r : refs) GetReferencedObjects(r, List, Searched);
}

void TSmartPDFDocument::GetReferencedObjects(TPDFIndRef* Ref, TVelmoPDFStringList& List,
                                             TVelmoPDFStringList& Searched) {
    if (!Ref) return;
    // Depth first with a stack of its own, children in the order written;
    // the lists answer membership through their hashed look-up.
    std::vector<std::pair<int32_t, int32_t>> stack{{Ref->ObjNum, Ref->GenNum}};
    std::vector<TPDFIndRef*> refs;
    TPDFStructure scratch;
    while (!stack.empty()) {
        const auto [num, gen] = stack.back();
        stack.pop_back();
        const std::string text = IntToStrA(num) + " " + IntToStrA(gen) + " R";
        if (Searched.IndexOf(text) >= 0) continue;
        Searched.Add(text);
        if (List.IndexOf(text) >= 0) continue;
        scratch.Clear();
        TPDFObject* o = FReader.GetObject(num, &scratch);
        if (auto* d = ObjAs<TPDFDictionary>(o)) {
            TPDFObject* type = d->FindValueByKeyName("Type", false);
            if (IsNamed(type, "Page") || IsNamed(type, "Pages") || IsNamed(type, "Catalog"))
                continue;
        }
        List.Add(text);
        refs.clear();
        CollectRefs(o, refs);
        for (auto it = refs.rbegin(); it != refs.rend(); ++it)
            stack.emplace_back((*it)->ObjNum, (*it)->GenNum);
    }
}

}  // namespace velmo
