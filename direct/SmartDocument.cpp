#include "direct/SmartDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/Objects.h"
#include "core/Rectangle.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "document/Document.h"
#include "document/EngineServices.h"
#include "document/FormBase.h"
#include "document/PageTreeNode.h"
#include "fonts/FontCollection.h"
#include "render/ImageList.h"
#include "render/TextFunnelBase.h"

namespace velmo {

namespace {

// A number's value rounded into the 32-bit range (never wrapped); NaN is 0.
int32_t IntOf(const TPDFNumeric* N) {
    const double v = N->AsDouble();
    if (!(v == v)) return 0;
    if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(std::nearbyint(v));
}

bool SameRef(const TPDFIndRef* A, const TPDFIndRef* B) {
    return A && B && A->ObjNum == B->ObjNum && A->GenNum == B->GenNum;
}

// Kids fetched for counting are parsed into a structure of their own, made
// anew every so many kids, so a wide node costs little at any one time.
constexpr int kKidsPerScratch = 64;

}  // namespace

TSmartPDFDocument::TSmartPDFDocument(TSmartPDFReader& Reader, const TPDFEngineServices* Services)
    : FLocalStructure(std::make_unique<TPDFStructure>()), FReader(Reader), FServices(Services) {
    // References made by the document resolve through it, changes seen.
    auto lookup = [this](TObject*, int32_t ObjNum, int32_t, TPDFObject*& Obj) {
        Obj = GetObject(ObjNum, nullptr);
    };
    FLocalStructure->OnIndObjLookup = lookup;
    // So do those of the objects the reader parsed, while the document
    // lives.
    if (TPDFStructure* rs = FReader.ReaderStructure(); rs && !rs->OnIndObjLookup) {
        rs->OnIndObjLookup = lookup;
        FHookedReader = true;
    }
    FFontCol = std::make_unique<TPDFFontCollection>();
    FFontCol->FOnFindObject = [this](TPDFIndRef* Ref) { return DirectFindObject(Ref); };
    FNodeRef = FLocalStructure->NewIndirectRef(0, 0);
    LoadCatalog();
    LoadAcroForm();
}

TSmartPDFDocument::~TSmartPDFDocument() {
    if (FHookedReader)
        if (TPDFStructure* rs = FReader.ReaderStructure()) rs->OnIndObjLookup = nullptr;
}

void TSmartPDFDocument::SetSmartInfo(TSmartPDFInfo* Info) {
    FSmartInfo = Info;
    // A form dictionary that sat directly in the catalog now has a number
    // of its own: its strings take that object's key instead of the
    // catalog's (or, from an object stream, take one at all).
    if (FFormMoved && EncryptedFile() && FAcroFormDict && FAcroFormRef && FRootRef) {
        if (!FReader.IsCompact(FRootRef->ObjNum))
            FSmartInfo->DecryptObject(FAcroFormDict, FRootRef->ObjNum, FRootRef->GenNum);
        FSmartInfo->CryptObject(FAcroFormDict, FAcroFormRef->ObjNum, 0);
    }
    FFormMoved = false;
}

// ---------------------------------------------------------------------------
// Objects and the changed-object table

TPDFObject* TSmartPDFDocument::GetObject(int32_t ObjectNumber, TPDFStructure* Structure) {
    if (auto it = FNewObjIndex.find(ObjectNumber); it != FNewObjIndex.end()) {
        TPDFObject* o = FNewObjects[it->second];
        if (Structure && !ObjAs<TPDFStream>(o)) return Structure->Decode(o->Output());
        return o;
    }
    return FReader.GetObject(ObjectNumber, Structure);
}

int32_t TSmartPDFDocument::GetGenNum(int32_t ObjectNumber) const {
    return FReader.GetGenNum(ObjectNumber);
}

int32_t TSmartPDFDocument::ObjectCount() const {
    // New objects take the numbers after the last one in use: a file whose
    // /Size runs far beyond its objects would otherwise give them numbers
    // that a whole rewrite's table must reach with a free entry apiece.
    return std::max(FReader.LastUsedNumber(), FMaxNewObjNum);
}

int32_t TSmartPDFDocument::NextNumber(int32_t Num) {
    int32_t next = FReader.NextNumber(Num);
    if (const auto it = FNewObjSorted.upper_bound(Num);
        it != FNewObjSorted.end() && (next == 0 || *it < next))
        next = *it;
    // Rows above are free ones at the top of the file's table.
    return next <= ObjectCount() ? next : 0;
}

int32_t TSmartPDFDocument::LSObjectCount() const { return FLocalStructure->ObjectCount(); }

std::string TSmartPDFDocument::Status() const { return IntToStrA(LSObjectCount()); }

void TSmartPDFDocument::UpdateObject(int32_t ObjNum, TPDFObject* Obj) {
    // A number beyond what a table may hold would size the written table
    // by it.
    if (!Obj || ObjNum < 1 || ObjNum > TPDFDocument::kMaxXRefRows) return;
    if (auto it = FNewObjIndex.find(ObjNum); it != FNewObjIndex.end()) {
        FNewObjects[it->second] = Obj;
        return;
    }
    FNewObjIndex.emplace(ObjNum, FNewObjNums.size());
    FNewObjNums.push_back(ObjNum);
    FNewObjSorted.insert(ObjNum);
    FNewObjects.push_back(Obj);
    FMaxNewObjNum = std::max(FMaxNewObjNum, ObjNum);
}

int32_t TSmartPDFDocument::NewObjectNumber() {
    return FReader.UnnamedNumberFrom(ObjectCount() + 1);
}

TPDFIndRef* TSmartPDFDocument::AddNewObject(TPDFObject* Obj) {
    const int32_t n = NewObjectNumber();
    if (!Obj || n > TPDFDocument::kMaxXRefRows) return nullptr;
    Obj->Own(n, 0);
    UpdateObject(n, Obj);
    return FLocalStructure->NewIndirectRef(n, 0);
}

bool TSmartPDFDocument::IsChanged(int32_t ObjNum) const { return FNewObjIndex.count(ObjNum) > 0; }

TPDFObject* TSmartPDFDocument::ChangedObject(int32_t ObjNum) const {
    auto it = FNewObjIndex.find(ObjNum);
    return it == FNewObjIndex.end() ? nullptr : FNewObjects[it->second];
}

TSmartRewrite TSmartPDFDocument::RewriteOf(int32_t ObjNum, const TPDFObject* Parsed) {
    if (FDroppedEncryptNum != 0 && ObjNum == FDroppedEncryptNum && !IsChanged(ObjNum))
        return rwLeaveOut;
    const TSmartRewrite r = FReader.RewriteOf(ObjNum, Parsed);
    return r == rwLost && IsChanged(ObjNum) ? rwLeaveOut : r;
}

TPDFObject* TSmartPDFDocument::FindObject(TPDFIndRef* Ref) {
    return Ref ? FReader.GetCachedObject(Ref->ObjNum) : nullptr;
}

TPDFObject* TSmartPDFDocument::DirectFindObject(TPDFIndRef* Ref) {
    if (!Ref) return nullptr;
    if (!FCallObjects || !FTempStruct) return GetObject(Ref->ObjNum, nullptr);
    auto [it, added] = FCallObjects->try_emplace(Ref->ObjNum, nullptr);
    if (added) it->second = GetObject(Ref->ObjNum, FTempStruct);
    return it->second;
}

TPDFObject* TSmartPDFDocument::FindTempObject(TPDFIndRef* Ref) {
    return Ref && FTempStruct ? FReader.GetObject(Ref->ObjNum, FTempStruct) : nullptr;
}

int32_t TSmartPDFDocument::WriteGeneration(int32_t ObjNum) const {
    // An object the file holds keeps its generation, so the file's
    // references to it still meet it and its strings keep their key; a new
    // number (or one the file lists as free) starts at 0.
    const TSmartPDFReader::TPDFXRefEntry* e = FReader.Entry(ObjNum);
    return e && e->T == 'n' && e->O == ObjNum ? e->G : 0;
}

TPDFDictionary* TSmartPDFDocument::WriteNewObjects(TSmartPDFWriter& Writer) {
    int32_t n = FReader.ObjectCount();
    auto* encRef =
        FReader.TrailerDict()
            ? ObjAs<TPDFIndRef>(FReader.TrailerDict()->FindValueByKeyName("Encrypt", false))
            : nullptr;
    const bool encrypting = WritesEncrypted();
    for (size_t i = 0; i < FNewObjNums.size(); ++i) {
        const int32_t num = FNewObjNums[i];
        TPDFObject* obj = FNewObjects[i];
        n = std::max(n, num);
        const int32_t gen = WriteGeneration(num);
        // An object read from an object stream was never enciphered on its
        // own; written on its own into an encrypted file, it must be.
        if (encrypting && FReader.IsCompact(num) && !(encRef && encRef->ObjNum == num) &&
            !ObjAs<TPDFStream>(obj)) {
            TPDFStructure scratch;
            if (TPDFObject* copy = scratch.Decode(obj->Output())) {
                FSmartInfo->CryptObject(copy, num, gen);
                Writer.AddObject(num, gen, copy->Output());
                continue;
            }
        }
        Writer.AddObject(num, gen, obj->Output());
    }
    TPDFDictionary* t = FReader.PreviousTrailer();
    if (!t) return nullptr;
    TPDFStructure* s = t->Owner();
    t->Add("Size", s->NewNumeric(static_cast<double>(n) + 1));
    t->Add("Prev", s->NewNumeric(static_cast<double>(FReader.LastXRefPos())));
    return t;
}

// ---------------------------------------------------------------------------
// Catalog and information

void TSmartPDFDocument::RecordCatalog() {
    if (FRootRef && FRootDict) UpdateObject(FRootRef->ObjNum, FRootDict);
}

void TSmartPDFDocument::LoadCatalog() {
    if (!FReader.TrailerDict()) return;
    FRootRef = FReader.FindDictRef("Root");
    FRootDict = FReader.FindDict("Root");
    FInfoRef = FReader.FindDictRef("Info");
    FInfoDict = FReader.FindDict("Info");
    if (!FRootDict) return;
    if (auto* pages = ObjAs<TPDFIndRef>(FRootDict->FindValueByKeyName("Pages", false))) {
        FPagesRef = pages;
        FPagesDict = ObjAs<TPDFDictionary>(GetObject(pages->ObjNum, nullptr));
    }
    if (FPagesDict) return;
    // The catalog's entry was lost to damage: a page tree of the file
    // becomes the catalog's, as the in-memory loader mends it, and the
    // catalog is written with it.
    if (const int32_t node = FReader.FindPagesNode()) {
        if (auto* d = ObjAs<TPDFDictionary>(GetObject(node, nullptr))) {
            FPagesRef = FLocalStructure->NewIndirectRef(node, FReader.GetGenNum(node));
            FPagesDict = d;
            FRootDict->Add("Pages", FRootDict->Owner()->NewIndirectRef(node, FPagesRef->GenNum));
            RecordCatalog();
        }
    }
}

void TSmartPDFDocument::LoadAcroForm() {
    if (!FRootDict) return;
    TPDFObject* v = FRootDict->FindValueByKeyName("AcroForm", false);
    if (auto* d = ObjAs<TPDFDictionary>(v)) {
        if (TPDFIndRef* r = AddNewObject(d)) {
            FRootDict->Add("AcroForm", r);
            RecordCatalog();
            FAcroFormRef = r;
            FAcroFormDict = d;
            FFormMoved = true;
        }
    } else if (auto* r = ObjAs<TPDFIndRef>(v)) {
        FAcroFormRef = r;
        FAcroFormDict = ObjAs<TPDFDictionary>(GetObject(r->ObjNum, nullptr));
    }
    if (!FAcroFormDict) return;
    std::unique_ptr<TPDFFormBase> form = NewFormObject(FServices);
    form->OnFindObject = [this](TPDFIndRef* Ref) { return FindObject(Ref); };
    form->Load(FAcroFormDict);
    FAcroForm = std::move(form);
}

bool TSmartPDFDocument::HasCatalogEntry(std::string_view EntryName) const {
    return FRootDict && FRootDict->FindIndexByKeyName(EntryName) >= 0;
}

bool TSmartPDFDocument::EncryptedFile() const {
    return FSmartInfo && FSmartInfo->Encrypted() == spEncrypted;
}

bool TSmartPDFDocument::WritesEncrypted() const {
    // Once every object was deciphered for a plain save, the trailer has no
    // /Encrypt and nothing is enciphered again.
    return EncryptedFile() && FReader.TrailerDict() &&
           FReader.TrailerDict()->FindIndexByKeyName("Encrypt") >= 0;
}

std::u16string TSmartPDFDocument::GetInformation(std::string_view Key) {
    // Changed objects are seen: the value is fetched through the document.
    int32_t num = 0, gen = 0;
    TPDFObject* v = InformationEntry(
        FInfoDict, FInfoRef, Key, [&](int32_t n) { return GetObject(n, nullptr); }, num, gen);
    if (!v) return {};
    if (FSmartInfo) return FSmartInfo->TextOf(v, num, gen);
    if (auto* s = ObjAs<TPDFString>(v)) return s->AsTextString();
    if (auto* st = ObjAs<TPDFStream>(v)) return st->GetDecodedTextStream();
    return {};
}

bool TSmartPDFDocument::SetInformation(std::string_view Key, std::u16string_view NewValue) {
    if (!FInfoDict) {
        // A file without an information dictionary gets one, named by the
        // trailer the next save writes; else the value would be dropped
        // while the caller is told it was set.
        TPDFDictionary* trailer = FReader.TrailerDict();
        if (!trailer) return false;
        auto* d = FLocalStructure->NewDictionary();
        TPDFIndRef* ref = AddNewObject(d);
        if (!ref) return false;
        trailer->Add("Info", FLocalStructure->NewIndirectRef(ref->ObjNum, ref->GenNum));
        FInfoDict = d;
        FInfoRef = ref;
    }
    TPDFString* s = FInfoDict->Owner()->NewTextString(NewValue);
    if (WritesEncrypted() && FInfoRef && !FReader.IsCompact(FInfoRef->ObjNum))
        FSmartInfo->CryptObject(s, FInfoRef->ObjNum, WriteGeneration(FInfoRef->ObjNum));
    FInfoDict->Add(Key, s);
    if (FInfoRef) UpdateObject(FInfoRef->ObjNum, FInfoDict);
    return true;
}

bool TSmartPDFDocument::SetCatalogName(std::string_view Key, std::string_view Name) {
    if (!FRootDict) return false;
    FRootDict->DeleteEntryByKeyName(Key);
    if (!Name.empty()) FRootDict->Add(Key, FRootDict->Owner()->NewName(Name));
    RecordCatalog();
    return true;
}

bool TSmartPDFDocument::SetPageMode(TPDFDAPageMode NewMode) {
    static constexpr std::string_view kModes[] = {"UseNone",    "UseOutlines", "UseThumbs",
                                                  "FullScreen", "UseOC",       "UseAttachments"};
    const size_t i = static_cast<size_t>(NewMode);
    return SetCatalogName("PageMode", i < std::size(kModes) ? kModes[i] : "UseNone");
}

bool TSmartPDFDocument::SetPageLayout(TPDFDAPageLayout NewLayout) {
    static constexpr std::string_view kLayouts[] = {"SinglePage",    "OneColumn",
                                                    "TwoColumnLeft", "TwoColumnRight",
                                                    "TwoPageLeft",   "TwoPageRight"};
    const size_t i = static_cast<size_t>(NewLayout);
    return SetCatalogName("PageLayout", i < std::size(kLayouts) ? kLayouts[i] : "");
}

TVPLOCGStateList TSmartPDFDocument::GetViewOCGList() const {
    if (FViewOCGs) return *FViewOCGs;
    // No call changes a file's optional content, so the states read first
    // hold while the document lives.
    auto* Props = FRootDict
                      ? ObjAs<TPDFDictionary>(FRootDict->FindValueByKeyName("OCProperties", true))
                      : nullptr;
    TVPLOCGStateList List = DefaultViewOCGStates(Props);
    // The read went through the reader's cache; the list keeps copies of
    // its own.
    for (TVPLOCGState& S : List)
        if (S.OCGIndRef)
            S.OCGIndRef = FLocalStructure->NewIndirectRef(S.OCGIndRef->ObjNum, S.OCGIndRef->GenNum);
    FViewOCGs = std::move(List);
    return *FViewOCGs;
}

// ---------------------------------------------------------------------------
// Page tree

TPDFObject* TSmartPDFDocument::Resolve(TPDFObject* Obj) {
    if (auto* r = ObjAs<TPDFIndRef>(Obj)) return GetObject(r->ObjNum, nullptr);
    return Obj;
}

TPDFObject* TSmartPDFDocument::ResolveInto(TPDFObject* Obj, TPDFStructure& Scratch) {
    if (auto* r = ObjAs<TPDFIndRef>(Obj)) return GetObject(r->ObjNum, &Scratch);
    return Obj;
}

void TSmartPDFDocument::RecordHolder(TPDFDictionary* Holder, int32_t HolderNum,
                                     std::string_view Key) {
    if (!Holder) return;
    if (auto* r = ObjAs<TPDFIndRef>(Holder->FindValueByKeyName(Key, false))) {
        if (TPDFObject* o = GetObject(r->ObjNum, nullptr)) UpdateObject(r->ObjNum, o);
        return;
    }
    if (HolderNum > 0) UpdateObject(HolderNum, Holder);
}

int32_t TSmartPDFDocument::PageCount() {
    if (!FPagesDict) return 1;
    auto* n = ObjAs<TPDFNumeric>(Resolve(FPagesDict->FindValueByKeyName("Count", false)));
    // The pages are those found in the tree, whatever /Count claims (or
    // when it claims nothing): the tree is walked once. The page operations
    // write the count they leave from this one, so a /Count changed since
    // then is theirs and stands.
    const int32_t stated = n ? IntOf(n) : INT32_MIN;
    if (FWalkedPages >= 0 && FWalkedRoot == FPagesDict && FWalkedStated != stated)
        return std::clamp(stated, 0, ObjectCount());
    if (FWalkedPages < 0 || FWalkedRoot != FPagesDict) {
        FWalkedPages = static_cast<int32_t>(std::min<int64_t>(CountTreePages(false), INT32_MAX));
        FWalkedRoot = FPagesDict;
        FWalkedStated = stated;
    }
    return FWalkedPages;
}

TPDFArray* TSmartPDFDocument::NodeKids(TPDFDictionary* Node, int32_t NodeNum,
                                       TPDFStructure& Scratch) {
    TPDFObject* v = Node->FindValueByKeyName("Kids", false);
    TPDFObject* kids = ResolveInto(v, Scratch);
    if (auto* a = ObjAs<TPDFArray>(kids)) {
        // A kid written in place becomes an object of its own, as loading
        // the file makes it: a page counted here can then be found by its
        // number, stepped to, read and saved like any other.
        bool inPlace = false;
        for (int32_t i = 0; i < a->Count() && !inPlace; ++i)
            inPlace = ObjAs<TPDFDictionary>(a->GetItem(i)) != nullptr;
        if (!inPlace || NodeNum <= 0 || !FPagesRef) return a;
        TPDFDictionary* held = NodeNum == FPagesRef->ObjNum
                                   ? FPagesDict
                                   : GetRefDict(FLocalStructure->NewIndirectRef(NodeNum, 0));
        TPDFObject* hv = held ? held->FindValueByKeyName("Kids", false) : nullptr;
        auto* r = ObjAs<TPDFIndRef>(hv);
        auto* own = ObjAs<TPDFArray>(r ? GetObject(r->ObjNum, nullptr) : hv);
        if (!own) return a;
        for (int32_t i = 0; i < own->Count(); ++i) {
            auto* d = ObjAs<TPDFDictionary>(own->GetItem(i));
            auto* copy = d ? ObjAs<TPDFDictionary>(FLocalStructure->Decode(d->Output())) : nullptr;
            if (TPDFIndRef* ref = copy ? AddNewObject(copy) : nullptr)
                own->Replace(i, own->Owner()->NewIndirectRef(ref->ObjNum, ref->GenNum));
        }
        UpdateObject(r ? r->ObjNum : NodeNum, r ? static_cast<TPDFObject*>(own) : held);
        return ObjAs<TPDFArray>(ResolveInto(held->FindValueByKeyName("Kids", false), Scratch));
    }
    // A /Kids naming one page or node instead of listing it holds that one
    // kid: the node takes the list in memory, so that every later walk, and
    // a save, meets the kid in a /Kids array.
    auto* one = ObjAs<TPDFIndRef>(v);
    if (!one || !ObjAs<TPDFDictionary>(kids) || NodeNum <= 0) return nullptr;
    TPDFDictionary* held = GetRefDict(FLocalStructure->NewIndirectRef(NodeNum, 0));
    if (!held) return nullptr;
    TPDFStructure* s = held->Owner();
    held->Add("Kids", s->NewArray({s->NewIndirectRef(one->ObjNum, one->GenNum)}));
    UpdateObject(NodeNum, held);
    return ObjAs<TPDFArray>(ResolveInto(held->FindValueByKeyName("Kids", false), Scratch));
}

void TSmartPDFDocument::NoteLostTreeObject(int32_t ObjNum) {
    // Something read (an object of another kind, or null) is what the
    // file holds there, and every reader passes it over alike.
    if (ObjNum <= 0 || IsChanged(ObjNum) || GetObject(ObjNum, nullptr) || !FReader.Lost(ObjNum))
        return;
    const auto at = std::lower_bound(FLostTreeObjects.begin(), FLostTreeObjects.end(), ObjNum);
    if (at == FLostTreeObjects.end() || *at != ObjNum) FLostTreeObjects.insert(at, ObjNum);
}

bool TSmartPDFDocument::IsTreeNode(TPDFDictionary* D, int32_t Num, TPDFStructure& Scratch) {
    return IsPageTreeNode(D, Num, [&](TPDFObject* V) { return ResolveInto(V, Scratch); });
}

int64_t TSmartPDFDocument::CountTreePages(bool Repair) {
    FLostTreeObjects.clear();
    if (FPagesRef && !FPagesDict) NoteLostTreeObject(FPagesRef->ObjNum);
    if (!FPagesDict || !FPagesRef) return 0;
    // A root that is itself a page (the catalog names a page).
    {
        TPDFStructure looked;
        if (!IsTreeNode(FPagesDict, FPagesRef->ObjNum, looked)) return 1;
    }
    // Depth first with an explicit stack, however deep the tree. A node on
    // the path from the root closes a loop and is not entered; a node listed
    // a second time elsewhere holds its pages there too, as every reader of
    // PDF counts them, and adds the pages its first walk found (each node is
    // walked once, the sum capped). Repairing, each node whose /Count is not
    // the number of pages found below it gets that number, and a kid that
    // closes a loop, or that names no dictionary (no page by either reader's
    // count; the in-memory loader drops it too), leaves its node's /Kids.
    struct Frame {
        TPDFArray* Kids;
        int32_t Next;
        int32_t NodeNum;  // 0 for a node written in place
        int64_t Stated;   // its /Count, INT64_MIN when not a number
        int64_t Pages;
        int32_t Dropped;  // kids taken out of the node's own array
    };
    auto stated = [&](TPDFDictionary* Node, TPDFStructure& Scratch) -> int64_t {
        auto* n = ObjAs<TPDFNumeric>(ResolveInto(Node->FindValueByKeyName("Count", false), Scratch));
        return n ? IntOf(n) : INT64_MIN;
    };
    // Repairing, a node also gets /Type /Pages: kids dropped from it could
    // otherwise leave it looking like a page to the next reader.
    FMiscounted.clear();
    auto settle = [&](const Frame& F) {
        if (F.NodeNum <= 0) return;
        if (!Repair) {
            // A /Count missing, or claiming more than the node holds, would
            // send the search into the node for a page it does not hold; one
            // claiming fewer would make it pass over pages the node holds,
            // so that a page number named another page than a step to it.
            if (F.Stated != F.Pages) FMiscounted[F.NodeNum] = {F.Stated, F.Pages};
            return;
        }
        TPDFDictionary* node =
            F.NodeNum == FPagesRef->ObjNum
                ? FPagesDict
                : GetRefDict(FLocalStructure->NewIndirectRef(F.NodeNum, 0));
        if (!node) return;
        const bool typed = NameIs(node->FindValueByKeyName("Type", false), "Pages");
        if (typed && F.Stated == F.Pages) return;
        if (!typed) node->Add("Type", node->Owner()->NewName("Pages"));
        node->Add("Count", node->Owner()->NewNumeric(static_cast<double>(
                               std::min<int64_t>(F.Pages, INT32_MAX))));
        UpdateObject(F.NodeNum, node);
    };
    TPDFStructure arrays;  // the kids arrays on the stack
    auto kidScratch = std::make_unique<TPDFStructure>();
    int kidsSeen = 0;
    std::unordered_set<int32_t> path{FPagesRef->ObjNum};
    std::unordered_map<int32_t, int64_t> walked;  // pages below each node walked
    constexpr int64_t kMaxPages = INT32_MAX;
    std::vector<Frame> stack;
    const int32_t rootNum = FPagesRef->ObjNum;
    // Takes kid Index of the walk's array out of the node's own array. The
    // walk reads a copy, but for a /Kids written in the root (or a node
    // already changed) the node's own array itself, whose later kids then
    // move down one place.
    auto drop = [&](Frame& F, int32_t Index) {
        if (!Repair || F.NodeNum <= 0) return;
        TPDFDictionary* node =
            F.NodeNum == FPagesRef->ObjNum
                ? FPagesDict
                : GetRefDict(FLocalStructure->NewIndirectRef(F.NodeNum, 0));
        if (!node) return;
        TPDFObject* v = node->FindValueByKeyName("Kids", false);
        auto* r = ObjAs<TPDFIndRef>(v);
        auto* own = ObjAs<TPDFArray>(r ? GetObject(r->ObjNum, nullptr) : v);
        const int32_t at = Index - F.Dropped;
        if (!own || at < 0 || at >= own->Count()) return;
        own->Delete(at);
        if (own == F.Kids) --F.Next;
        else ++F.Dropped;
        UpdateObject(r ? r->ObjNum : F.NodeNum, r ? static_cast<TPDFObject*>(own) : node);
    };
    // A node whose /Kids names an object that cannot be read.
    auto kidsLost = [&](TPDFDictionary* Node) {
        if (auto* r = ObjAs<TPDFIndRef>(Node->FindValueByKeyName("Kids", false)))
            NoteLostTreeObject(r->ObjNum);
    };
    if (TPDFArray* k = NodeKids(FPagesDict, rootNum, arrays)) {
        stack.push_back({k, 0, rootNum, stated(FPagesDict, arrays), 0, 0});
    } else {
        kidsLost(FPagesDict);
        settle({nullptr, 0, rootNum, stated(FPagesDict, arrays), 0, 0});
    }
    int64_t pages = 0;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.Next >= f.Kids->Count()) {
            const Frame done = f;
            stack.pop_back();
            settle(done);
            if (done.NodeNum > 0) {
                path.erase(done.NodeNum);
                walked.emplace(done.NodeNum, done.Pages);
            }
            if (stack.empty()) pages = done.Pages;
            else stack.back().Pages = std::min(stack.back().Pages + done.Pages, kMaxPages);
            continue;
        }
        TPDFObject* item = f.Kids->GetItem(f.Next++);
        auto* ref = ObjAs<TPDFIndRef>(item);
        // A kid written in place counts as the in-memory loader counts it.
        auto* direct = ObjAs<TPDFDictionary>(item);
        if (!ref && !direct) {
            drop(f, f.Next - 1);
            continue;
        }
        if (++kidsSeen % kKidsPerScratch == 0) kidScratch = std::make_unique<TPDFStructure>();
        auto* kid =
            direct ? direct : ObjAs<TPDFDictionary>(GetObject(ref->ObjNum, kidScratch.get()));
        if (!kid) {
            if (ref) NoteLostTreeObject(ref->ObjNum);
            drop(f, f.Next - 1);
            continue;
        }
        if (!IsTreeNode(kid, ref ? ref->ObjNum : 0, *kidScratch)) {
            f.Pages = std::min(f.Pages + 1, kMaxPages);
            continue;
        }
        if (ref && path.count(ref->ObjNum)) {
            drop(f, f.Next - 1);
            continue;
        }
        if (const auto it = ref ? walked.find(ref->ObjNum) : walked.end(); it != walked.end()) {
            f.Pages = std::min(f.Pages + it->second, kMaxPages);
            continue;
        }
        auto* again = direct ? direct : ObjAs<TPDFDictionary>(GetObject(ref->ObjNum, &arrays));
        if (!again) continue;
        const int32_t num = ref ? ref->ObjNum : 0;
        const int64_t count = stated(again, arrays);
        if (TPDFArray* k = NodeKids(again, num, arrays)) {
            if (num > 0) path.insert(num);
            stack.push_back({k, 0, num, count, 0, 0});  // f is not used past here
        } else {
            kidsLost(again);
            settle({nullptr, 0, num, count, 0, 0});
            if (num > 0) walked.emplace(num, 0);
        }
    }
    return pages;
}

int32_t TSmartPDFDocument::RepairPageTree() {
    const int64_t found = FPagesDict && FPagesRef ? CountTreePages(true) : 0;
    const int32_t pages = static_cast<int32_t>(std::min<int64_t>(found, INT32_MAX));
    if (FPagesDict) {
        auto* n = ObjAs<TPDFNumeric>(Resolve(FPagesDict->FindValueByKeyName("Count", false)));
        FWalkedPages = pages;
        FWalkedRoot = FPagesDict;
        FWalkedStated = n ? IntOf(n) : INT32_MIN;
    }
    return pages;
}

TPDFArray* TSmartPDFDocument::PageKids() {
    if (!FPagesDict) return nullptr;
    auto* kids = ObjAs<TPDFArray>(Resolve(FPagesDict->FindValueByKeyName("Kids", false)));
    if (kids) RecordHolder(FPagesDict, FPagesRef ? FPagesRef->ObjNum : 0, "Kids");
    return kids;
}

TPDFIndRef* TSmartPDFDocument::FindPage(int32_t Page) {
    TPDFIndRef* r = Page == LastPage + 1 ? GetNextPageRef(Page, LastPageRef) : LocatePage(Page);
    LastPage = Page;
    LastPageRef = r;
    return r;
}

TPDFIndRef* TSmartPDFDocument::GetNextPageRef(int32_t Page, TPDFIndRef* PrevRef) {
    // The step goes on from where the last search or step found the page
    // before, while that place still holds it: the kid after it there is
    // the page the search would count to. The page's own /Parent may name
    // another node (a page listed twice, or a stale entry), whose next kid
    // is no page of this number. Sequential access stays linear in the
    // number of pages.
    if (PrevRef && FHintNode > 0) {
        TPDFArray* kids = StepKids(FHintNode);
        if (kids && SameRef(ObjAs<TPDFIndRef>(kids->GetItem(FHintIndex)), PrevRef) &&
            FHintIndex + 1 < kids->Count()) {
            auto* next = ObjAs<TPDFIndRef>(kids->GetItem(FHintIndex + 1));
            if (next && IsPage(next)) {
                ++FHintIndex;
                return FLocalStructure->NewIndirectRef(next->ObjNum, next->GenNum);
            }
        }
    }
    return LocatePage(Page);
}

TPDFArray* TSmartPDFDocument::StepKids(int32_t NodeNum) {
    // The node and kids of the last step serve again while they are still
    // what the document holds under those numbers: a wide node is not
    // parsed again each time the reader's cache lets it go.
    const int32_t num = NodeNum;
    if (FStepNode && num == FStepNodeNum && ChangedObject(num) == FStepNodeChanged) {
        TPDFObject* v = FStepNode->FindValueByKeyName("Kids", false);
        auto* r = ObjAs<TPDFIndRef>(v);
        if (r ? r->ObjNum == FStepKidsNum && ChangedObject(r->ObjNum) == FStepKidsChanged
              : v == FStepKids)
            return FStepKids;
    }
    FStepNode = ObjAs<TPDFDictionary>(GetObject(num, nullptr));
    FStepNodeNum = num;
    FStepNodeChanged = ChangedObject(num);
    FStepKids = nullptr;
    if (!FStepNode) return nullptr;
    TPDFObject* v = FStepNode->FindValueByKeyName("Kids", false);
    auto* r = ObjAs<TPDFIndRef>(v);
    FStepKidsNum = r ? r->ObjNum : 0;
    FStepKidsChanged = r ? ChangedObject(r->ObjNum) : nullptr;
    FStepKids = ObjAs<TPDFArray>(Resolve(v));
    return FStepKids;
}

int32_t TSmartPDFDocument::KidPageCount(TPDFIndRef* Ref, TPDFStructure& Scratch, bool& Leaf) {
    Leaf = false;
    auto* d = Ref ? ObjAs<TPDFDictionary>(GetObject(Ref->ObjNum, &Scratch)) : nullptr;
    if (!d) return 0;
    auto count = [&]() -> int32_t {
        auto* n = ObjAs<TPDFNumeric>(ResolveInto(d->FindValueByKeyName("Count", false), Scratch));
        const int64_t stated = n ? IntOf(n) : INT64_MIN;
        if (const auto it = FMiscounted.find(Ref->ObjNum);
            it != FMiscounted.end() && it->second.first == stated)
            return static_cast<int32_t>(std::min<int64_t>(it->second.second, INT32_MAX));
        // A negative count would let the search run back over pages.
        return n ? std::max(IntOf(n), 0) : 0;
    };
    if (IsTreeNode(d, Ref->ObjNum, Scratch)) return count();
    Leaf = true;
    return 1;
}

TPDFIndRef* TSmartPDFDocument::LocatePage(int32_t Page) {
    FLastPageNode = FPagesDict;
    FLastPageNodeRef = FPagesRef;
    TPDFDictionary* node = FPagesDict;
    if (!node || !FPagesRef) return nullptr;
    // The walk that counts the pages notes the nodes whose /Count is wrong.
    PageCount();

    // The catalog points straight at a page: it gets a Pages node above it.
    TPDFStructure looked;
    if (!IsTreeNode(node, FPagesRef->ObjNum, looked)) {
        TPDFIndRef* oldRef = FPagesRef;
        TPDFDictionary* wrap = FLocalStructure->NewDictionary();
        wrap->Add("Type", FLocalStructure->NewName("Pages"));
        wrap->Add("Kids", FLocalStructure->NewArray(
                              {FLocalStructure->NewIndirectRef(oldRef->ObjNum, oldRef->GenNum)}));
        wrap->Add("Count", FLocalStructure->NewNumeric(1));
        TPDFIndRef* wrapRef = AddNewObject(wrap);
        if (!wrapRef) return nullptr;
        FPagesDict = wrap;
        FPagesRef = wrapRef;
        FLastPageNode = wrap;
        FLastPageNodeRef = wrapRef;
        if (FRootDict) {
            FRootDict->Add("Pages", FRootDict->Owner()->NewIndirectRef(wrapRef->ObjNum, 0));
            RecordCatalog();
        }
        return FLocalStructure->NewIndirectRef(oldRef->ObjNum, oldRef->GenNum);
    }

    TPDFStructure scratch;  // the kids arrays walked
    auto kidScratch = std::make_unique<TPDFStructure>();
    int kidsCounted = 0;
    // Nodes entered: a kid that leads back to one of them is not entered
    // again, whatever the depth of the cycle.
    std::unordered_set<int32_t> entered{FPagesRef->ObjNum};
    int64_t total = 0;
    TPDFArray* kids = nullptr;
    int32_t i = 0;
    int32_t nodeNum = FPagesRef->ObjNum;
    while (node) {
        kids = NodeKids(node, nodeNum, scratch);
        if (!kids) break;
        i = 0;
        int64_t last = 0;
        bool leaf = false;
        while (i < kids->Count() && total < Page) {
            if (++kidsCounted % kKidsPerScratch == 0)
                kidScratch = std::make_unique<TPDFStructure>();
            last = KidPageCount(ObjAs<TPDFIndRef>(kids->GetItem(i)), *kidScratch, leaf);
            total += last;
            ++i;
        }
        if (!(total >= Page && i > 0 && !leaf)) break;
        total -= last;
        auto* item = ObjAs<TPDFIndRef>(kids->GetItem(i - 1));
        if (!item || SameRef(item, FLastPageNodeRef)) break;
        if (!entered.insert(item->ObjNum).second) break;
        FNodeRef->ObjNum = item->ObjNum;
        FNodeRef->GenNum = item->GenNum;
        FLastPageNodeRef = FNodeRef;
        auto* d = ObjAs<TPDFDictionary>(GetObject(item->ObjNum, nullptr));
        if (!d) break;
        node = d;
        FLastPageNode = d;
        nodeNum = item->ObjNum;
    }

    TPDFIndRef* result = nullptr;
    if (kids && total == Page && i > 0) {
        if (auto* cand = ObjAs<TPDFIndRef>(kids->GetItem(i - 1))) {
            result = cand;
            FHintNode = nodeNum;
            FHintIndex = i - 1;
            auto* d = ObjAs<TPDFDictionary>(GetObject(cand->ObjNum, &scratch));
            if (d && IsTreeNode(d, cand->ObjNum, scratch)) {
                auto* k =
                    ObjAs<TPDFArray>(ResolveInto(d->FindValueByKeyName("Kids", false), scratch));
                if (k && k->Count() > 0)
                    if (auto* first = ObjAs<TPDFIndRef>(k->GetItem(0))) result = first;
            }
        }
    }
    return result ? FLocalStructure->NewIndirectRef(result->ObjNum, result->GenNum) : nullptr;
}

TPDFDictionary* TSmartPDFDocument::GetPageDict(int32_t Page) {
    return GetRefDict(LocatePage(Page));
}

TPDFDictionary* TSmartPDFDocument::GetRefDict(TPDFIndRef* Ref) {
    return Ref ? ObjAs<TPDFDictionary>(GetObject(Ref->ObjNum, nullptr)) : nullptr;
}

bool TSmartPDFDocument::IsPage(TPDFIndRef* Ref) {
    TPDFDictionary* d = GetRefDict(Ref);
    if (!d || !(NameIs(d->FindValueByKeyName("Type", false), "Page") ||
                d->FindIndexByKeyName("Contents") >= 0))
        return false;
    TPDFStructure looked;
    return !IsTreeNode(d, Ref->ObjNum, looked);
}

void TSmartPDFDocument::GetPageInfo(TPDFPageInfoList& PageInfoList) {
    // Every page is an object, so no more pages than objects can exist
    // whatever /Count claims.
    const int32_t count = std::clamp(PageCount(), 0, ObjectCount());
    PageInfoList.assign(static_cast<size_t>(count), TPDFPageInfo{});
    if (!FPagesDict || !FPagesRef) return;

    // Depth first in /Kids order with an explicit stack; a node met again
    // (a cycle, or a node listed twice) is not walked again.
    struct Frame {
        TPDFArray* Kids;
        int32_t Next;
    };
    TPDFStructure arrays;  // the kids arrays on the stack
    auto kidScratch = std::make_unique<TPDFStructure>();
    int kidsSeen = 0;
    std::unordered_set<int32_t> walked{FPagesRef->ObjNum};
    std::vector<Frame> stack;
    if (auto* k =
            ObjAs<TPDFArray>(ResolveInto(FPagesDict->FindValueByKeyName("Kids", false), arrays)))
        stack.push_back({k, 0});
    size_t index = 0;
    while (!stack.empty() && index < PageInfoList.size()) {
        Frame& f = stack.back();
        if (f.Next >= f.Kids->Count()) {
            stack.pop_back();
            continue;
        }
        auto* ref = ObjAs<TPDFIndRef>(f.Kids->GetItem(f.Next++));
        if (!ref) continue;
        if (++kidsSeen % kKidsPerScratch == 0) kidScratch = std::make_unique<TPDFStructure>();
        auto* kid = ObjAs<TPDFDictionary>(GetObject(ref->ObjNum, kidScratch.get()));
        if (!kid) continue;
        if (IsTreeNode(kid, ref->ObjNum, *kidScratch)) {
            if (!walked.insert(ref->ObjNum).second) continue;
            // Parsed again where the stack's arrays live: the kid's own
            // structure is renewed while the walk goes on.
            auto* node = ObjAs<TPDFDictionary>(GetObject(ref->ObjNum, &arrays));
            if (auto* k = node ? ObjAs<TPDFArray>(
                                     ResolveInto(node->FindValueByKeyName("Kids", false), arrays))
                               : nullptr)
                stack.push_back({k, 0});
            continue;
        }
        TPDFPageInfo& info = PageInfoList[index++];
        TPDFRectangle box(ObjAs<TPDFArray>(Resolve(GetInheritedValue(kid, "MediaBox"))));
        if (!box.IsRectangle()) continue;
        info.Width = box.Width();
        info.Height = box.Height();
        if (auto* r = ObjAs<TPDFNumeric>(Resolve(GetInheritedValue(kid, "Rotate"))))
            info.Rotate = r->AsDouble();
    }
}

double TSmartPDFDocument::PageBoxSide(TPDFIndRef* PageRef, bool Width) {
    TPDFDictionary* d = GetRefDict(PageRef);
    if (!d) return 0;
    TPDFRectangle box(ObjAs<TPDFArray>(Resolve(ReadInheritedValue(d, "MediaBox"))));
    if (!box.IsRectangle()) return 0;
    return Width ? box.Width() : box.Height();
}

double TSmartPDFDocument::GetPageWidth(TPDFIndRef* PageRef) { return PageBoxSide(PageRef, true); }

double TSmartPDFDocument::GetPageHeight(TPDFIndRef* PageRef) { return PageBoxSide(PageRef, false); }

int32_t TSmartPDFDocument::GetPageRotation(TPDFIndRef* PageRef) {
    TPDFDictionary* d = GetRefDict(PageRef);
    auto* n = d ? ObjAs<TPDFNumeric>(Resolve(ReadInheritedValue(d, "Rotate"))) : nullptr;
    return n ? IntOf(n) : 0;
}

TPDFObject* TSmartPDFDocument::InheritedValue(TPDFDictionary* Dict, std::string_view Key,
                                              bool Record) {
    // Each ancestor is climbed to once: a /Parent chain that loops ends.
    std::unordered_set<int32_t> climbed;
    for (TPDFDictionary* d = Dict; d;) {
        if (TPDFObject* v = d->FindValueByKeyName(Key, false)) return v;
        auto* p = ObjAs<TPDFIndRef>(d->FindValueByKeyName("Parent", false));
        if (!p || !climbed.insert(p->ObjNum).second) return nullptr;
        d = ObjAs<TPDFDictionary>(GetObject(p->ObjNum, nullptr));
        if (d && Record) UpdateObject(p->ObjNum, d);
    }
    return nullptr;
}

TPDFObject* TSmartPDFDocument::GetInheritedValue(TPDFDictionary* Dict, std::string_view Key) {
    return InheritedValue(Dict, Key, true);
}

TPDFObject* TSmartPDFDocument::ReadInheritedValue(TPDFDictionary* Dict, std::string_view Key) {
    return InheritedValue(Dict, Key, false);
}

TPDFObject* TSmartPDFDocument::GetPageInheritedValue(TPDFIndRef* PageRef, std::string_view Name) {
    std::unordered_set<const TPDFDictionary*> climbed;
    for (TPDFDictionary* d = GetRefDict(PageRef); d;) {
        if (TPDFObject* v = d->FindValueByKeyName(Name, false)) return Resolve(v);
        if (!climbed.insert(d).second) return nullptr;
        d = ObjAs<TPDFDictionary>(Resolve(d->FindValueByKeyName("Parent", false)));
    }
    return nullptr;
}

}  // namespace velmo
