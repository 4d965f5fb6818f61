// Pages between documents: merging a whole document into this one, and
// copying chosen pages with the objects they reach. Values move from one
// object store to the other as copies of their direct parts; every
// reference met on the way is handed to a mapping that says what it names
// in this document.
#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "document/Document.h"
#include "document/PageTreeNode.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

using TMergeRefMap = std::function<TPDFObject*(TPDFIndRef* Ref)>;

// A copy of Src's direct parts in S. A stream keeps its stored data as it is
// (still encoded by its filters) and gets a copy of its dictionary, whose
// /Length is set from the data; references become what Map makes of them.
// The walk keeps its own stack, so a deep value costs no call depth;
// containers nested deeper than kMaxObjectDepth are cut to null.
TPDFObject* MergeCopyValue(TPDFStructure& S, TPDFObject* Src, const TMergeRefMap& Map) {
    struct Frame {
        TPDFObject* From;
        TPDFObject* To;
        int32_t Next;
        bool StreamDict;
    };
    std::vector<Frame> stack;
    std::vector<std::pair<TPDFStream*, TPDFStream*>> streams;
    auto make = [&](TPDFObject* O) -> TPDFObject* {
        if (!O) return S.NewNull();
        switch (O->SpyType) {
            case TPDFDictionary::Tag: {
                if (stack.size() >= static_cast<size_t>(kMaxObjectDepth)) return S.NewNull();
                TPDFDictionary* d = S.NewDictionary();
                stack.push_back({O, d, 0, false});
                return d;
            }
            case TPDFArray::Tag: {
                if (stack.size() >= static_cast<size_t>(kMaxObjectDepth)) return S.NewNull();
                TPDFArray* a = S.NewArray();
                stack.push_back({O, a, 0, false});
                return a;
            }
            case TPDFStream::Tag: {
                if (stack.size() >= static_cast<size_t>(kMaxObjectDepth)) return S.NewNull();
                auto* from = static_cast<TPDFStream*>(O);
                TPDFStream* st = S.NewStream(std::string(), false);
                streams.emplace_back(st, from);
                if (from->Dictionary() && st->Dictionary())
                    stack.push_back({from->Dictionary(), st->Dictionary(), 0, true});
                return st;
            }
            case TPDFIndRef::Tag:
                return Map(static_cast<TPDFIndRef*>(O));
            case TPDFName::Tag:
                return S.NewName(static_cast<TPDFName*>(O)->Name());
            case TPDFNumeric::Tag:
                return S.NewNumeric(static_cast<TPDFNumeric*>(O)->AsDouble());
            case TPDFString::Tag: {
                auto* s = static_cast<TPDFString*>(O);
                return S.NewString(s->AsString(), s->StringMode);
            }
            case TPDFBoolean::Tag:
                return S.NewBoolean(static_cast<TPDFBoolean*>(O)->AsBoolean());
            default:
                return S.NewNull();
        }
    };
    TPDFObject* root = make(Src);
    while (!stack.empty()) {
        const Frame f = stack.back();
        if (auto* d = ObjAs<TPDFDictionary>(f.From)) {
            if (f.Next >= d->Count()) {
                stack.pop_back();
                continue;
            }
            ++stack.back().Next;
            const TPDFEntry e = d->GetEntry(f.Next);
            if (!e.Key || !e.Value) continue;
            // The data's length is written from the data itself below.
            if (f.StreamDict && e.Key->Name() == "Length") continue;
            const std::string key = e.Key->Name();
            TPDFObject* v = make(e.Value);
            static_cast<TPDFDictionary*>(f.To)->Add(key, v);
        } else {
            auto* a = static_cast<TPDFArray*>(f.From);
            if (f.Next >= a->Count()) {
                stack.pop_back();
                continue;
            }
            ++stack.back().Next;
            TPDFObject* v = make(a->GetItem(f.Next));
            static_cast<TPDFArray*>(f.To)->Add(v);
        }
    }
    for (auto& [to, from] : streams) to->SetStream(from->Stream());
    return root;
}

bool MergeIsPagesNode(TPDFDictionary* D) { return IsPageTreeNode(D); }

// The pages under Root in tree order, with their object numbers: one walk
// with its own stack, each node once, however deep the tree.
std::vector<std::pair<TPDFDictionary*, int32_t>> MergePageLeaves(TPDFDictionary* Root) {
    std::vector<std::pair<TPDFDictionary*, int32_t>> leaves;
    struct Frame {
        TPDFArray* Kids;
        int32_t Next;
    };
    std::unordered_set<const TPDFObject*> visited{Root};
    std::vector<Frame> stack;
    if (auto* k = ObjAs<TPDFArray>(Root->FindValueByKeyName("Kids", true))) stack.push_back({k, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.Next >= f.Kids->Count()) {
            stack.pop_back();
            continue;
        }
        auto* ref = ObjAs<TPDFIndRef>(f.Kids->GetItem(f.Next++));
        auto* d = ref ? ObjAs<TPDFDictionary>(ref->Obj()) : nullptr;
        if (!d || !visited.insert(d).second) continue;
        if (MergeIsPagesNode(d)) {
            auto* sub = ObjAs<TPDFArray>(d->FindValueByKeyName("Kids", true));
            if (sub)
                stack.push_back({sub, 0});
        } else {
            leaves.emplace_back(d, ref->ObjNum);
        }
    }
    return leaves;
}

// The value Key has for Page: its own entry (also when that names
// nothing), else the first ancestor's that names something. Found tells
// whether there was one.
TPDFObject* MergeInheritedEntry(TPDFDictionary* Page, std::string_view Key, bool& Found) {
    Found = true;
    if (Page->FindIndexByKeyName(Key) >= 0) return Page->FindValueByKeyName(Key, false);
    std::unordered_set<const TPDFObject*> visited{Page};
    for (auto* d = ObjAs<TPDFDictionary>(Page->FindValueByKeyName("Parent", true));
         d && visited.insert(d).second;
         d = ObjAs<TPDFDictionary>(d->FindValueByKeyName("Parent", true))) {
        if (d->FindValueByKeyName(Key, true)) return d->FindValueByKeyName(Key, false);
    }
    Found = false;
    return nullptr;
}

// The copy of pages of another document: which source object each copy
// stands for, and the source pages that are not copied.
class TPageCopier {
public:
    TPageCopier(TPDFDocument& Target, TPDFDocument& Source)
        : T(Target), Src(Source), S(*Target.Structure()) {
        MapFn = [this](TPDFIndRef* R) { return MapRef(R); };
    }

    // Source object number to the number of its copy; the first record wins.
    std::unordered_map<int32_t, int32_t> Map;
    // Source pages that are not copied: references to them become null.
    std::unordered_set<int32_t> Skip;

    // A copy of V in the target, together with every source object it
    // reaches that has no copy yet. The objects reached wait in a work list
    // (each holding the number reserved for it, so cycles resolve to it),
    // not in nested calls: a chain of references of any length is copied
    // in constant call depth.
    TPDFObject* Copy(TPDFObject* V) {
        TPDFObject* r = MergeCopyValue(S, V, MapFn);
        while (!Work.empty()) {
            const TPending p = Work.back();
            Work.pop_back();
            TPDFObject* v = MergeCopyValue(S, p.From, MapFn);
            p.To->FObj = v;
            v->Own(p.To->FObjNum, 0);
            v->SetChanged(true);
        }
        return r;
    }

private:
    struct TPending {
        TPDFObject* From;
        TPDFIndObj* To;
    };

    TPDFObject* MapRef(TPDFIndRef* R) {
        if (Skip.count(R->ObjNum)) return S.NewNull();
        if (auto it = Map.find(R->ObjNum); it != Map.end()) return S.NewIndirectRef(it->second, 0);
        TPDFObject* from = nullptr;
        if (R->ObjNum > 0) Src.IndObjLookup(nullptr, R->ObjNum, R->GenNum, from);
        // A reference to nothing names null; kept as a number it could come
        // to name an unrelated object of this document.
        if (!from) return S.NewNull();
        TPDFIndObj* io = T.AddIndObj(nullptr, false);
        Map.emplace(R->ObjNum, io->FObjNum);
        Work.push_back({from, io});
        return S.NewIndirectRef(io->FObjNum, 0);
    }

    TPDFDocument& T;
    TPDFDocument& Src;
    TPDFStructure& S;
    TMergeRefMap MapFn;
    std::vector<TPending> Work;
};

// Fields and calculation order of a form joined into another: each item
// as Copy makes it; items that name nothing are left out.
void MergeFormArray(TPDFArray* To, TPDFArray* From,
                    const std::function<TPDFObject*(TPDFObject*)>& Copy) {
    if (!To || !From) return;
    for (int32_t i = 0; i < From->Count(); ++i) {
        TPDFObject* item = From->GetItem(i);
        if (!item) continue;
        TPDFObject* c = Copy(item);
        if (c && !ObjAs<TPDFNull>(c)) To->Add(c);
    }
}

// The form fonts of From joined into To's /DR: every font of From's /Font
// under its key (replacing one of that name), or, when To has no /Font,
// From's whole /Font.
void MergeFormFonts(TPDFDictionary* ToDR, TPDFDictionary* FromDR,
                    const std::function<TPDFObject*(TPDFObject*)>& Copy) {
    if (!ToDR || !FromDR) return;
    auto* fromFont = ObjAs<TPDFDictionary>(FromDR->FindValueByKeyName("Font", true));
    if (!fromFont) return;
    auto* toFont = ObjAs<TPDFDictionary>(ToDR->FindValueByKeyName("Font", true));
    if (toFont) {
        const std::vector<TPDFEntry> entries = fromFont->GetEntries();
        for (const TPDFEntry& e : entries)
            if (e.Key && e.Value) toFont->Add(std::string(e.Key->Name()), Copy(e.Value));
    } else {
        ToDR->Add("Font", Copy(FromDR->FindValueByKeyName("Font", false)));
    }
}

}  // namespace

TPDFIndObj* TPDFDocument::AppendIndObjAt(int32_t ObjNum, TPDFObject* Obj) {
    auto io = std::make_unique<TPDFIndObj>(this);
    io->FDecodeMode = FDecodeMode;
    io->FObjNum = ObjNum;
    io->FGenNum = 0;
    io->FObj = Obj;
    if (Obj) {
        Obj->Own(ObjNum, 0);
        Obj->SetChanged(true);
    }
    io->FDecoded = true;
    io->FDecrypted = true;
    TPDFIndObj* raw = io.get();
    FIndObjIndex.push_back(ObjNum);
    FIndObjKey.push_back(static_cast<int32_t>(FIndObjList.size()));
    FIndObjList.push_back(std::move(io));
    FHighestObjNum = std::max(FHighestObjNum, ObjNum);
    FMaxObjNum = std::max(FMaxObjNum, ObjNum == INT32_MAX ? INT32_MAX : ObjNum + 1);
    return raw;
}

// ---------------------------------------------------------------------------
// Merge

bool TPDFDocument::Merge(TPDFDocument* Next) {
    if (!Next || Next == this || !FPageTree || !Next->FPageTree) return false;
    // What was drawn on either open page since it was last flushed belongs
    // to the trees read below.
    FPageTree->FlushPainter();
    Next->FPageTree->FlushPainter();
    // Both page trees must be joinable the way the merge joins them: the
    // root of each an object of its own (the root the document reads its
    // pages from), and this root's /Kids there to hold the other tree.
    TPDFDictionary* pages = FPageTree->FPagesDict;
    TPDFDictionary* nextPages = Next->FPageTree->FPagesDict;
    if (!pages || !nextPages || !pages->IsIndirect() || !nextPages->IsIndirect()) return false;
    if (pages->Owner() != FStructure.get() || nextPages->Owner() != Next->FStructure.get())
        return false;
    auto* kids = ObjAs<TPDFArray>(pages->FindValueByKeyName("Kids", true));
    if (!kids) return false;
    const int32_t nextRootNum = nextPages->IndObjNum();
    // Next's pages as Next gives them (a kid that names nothing becomes the
    // blank page Next shows in its place), each copied below whatever else
    // its object is.
    const std::vector<TPDFDictionary*> nextPageList = Next->FPageTree->PagesInOrder();

    // Every object of Next is read under its own numbers (decoded, and
    // decrypted when Next is encrypted), and objects the cross-reference
    // data does not list but references reach are taken from the file, so
    // that the copies below carry plain data.
    std::vector<TPDFObject*> work;
    for (size_t i = 0; i < Next->FIndObjList.size(); ++i) {
        TPDFObject* v = nullptr;
        try {
            v = Next->FIndObjList[i]->GetObj();
        } catch (const EVelmoError& E) {
            Next->FDiagnostics.Add(E, "object not read for merging");
            v = nullptr;
        }
        if (v) work.push_back(v);
        while (!work.empty()) {
            TPDFObject* o = work.back();
            work.pop_back();
            if (auto* r = ObjAs<TPDFIndRef>(o)) {
                if (r->ObjNum > 0 && !Next->FindObj(r->ObjNum, r->GenNum))
                    Next->RecoverUnlistedObj(r->ObjNum, r->GenNum);
            } else if (auto* st = ObjAs<TPDFStream>(o)) {
                if (st->Dictionary()) work.push_back(st->Dictionary());
            } else {
                PushContainerChildren(o, work);
            }
        }
    }
    Next->RebuildIndex();

    // What the file format needs only in Next's own file: its object and
    // cross-reference streams, and its encryption dictionary. Their numbers
    // stay unused, and references to them name null.
    std::unordered_set<int32_t> skip;
    if (auto* enc = ObjAs<TPDFIndRef>(Next->FTrailer->FindValueByKeyName("Encrypt", false)))
        skip.insert(enc->ObjNum);
    for (const auto& io : Next->FIndObjList) {
        if (io->FCompact && io->FObjStrNum > 0) skip.insert(io->FObjStrNum);
        if (auto* st = ObjAs<TPDFStream>(io->FObj)) {
            const std::string type = st->Dictionary() ? st->Dictionary()->DictType() : std::string();
            if (type == "XRef" || type == "ObjStm") skip.insert(io->FObjNum);
        }
    }
    skip.erase(nextRootNum);
    for (TPDFDictionary* page : nextPageList)
        if (page && page->IsIndirect()) skip.erase(page->IndObjNum());
    int32_t nextHighest = 0;
    for (int32_t n : Next->FIndObjIndex)
        if (n > 0 && !skip.count(n)) nextHighest = std::max(nextHighest, n);
    if (!Next->FindObj(nextRootNum, 0) || skip.count(nextRootNum)) return false;

    // The copies are numbered above every number in use or named by a
    // reference here (a new form object first, when one is made): refused
    // before anything changes when the highest would pass what a file may
    // hold.
    const bool nextHasForm = Next->HasFormData();
    const bool makeForm = nextHasForm && !HasFormData();
    const int64_t predicted =
        int64_t{std::max({FHighestObjNum, RawMaxObjNum(), HighestNamedObjNum()})} +
        (makeForm ? 1 : 0);
    if (predicted + nextHighest > kMaxObjectNumber) return false;

    if (makeForm) {
        NewAcroForm();
        if (HasFormData())
            FAcroForm->NeedAppearances(Next->AcroForm()->GetNeedAppearances() == "true");
    }
    const int32_t offset = std::max({FHighestObjNum, RawMaxObjNum(), HighestNamedObjNum()});
    if (int64_t{offset} + nextHighest > kMaxObjectNumber) return false;

    const TMergeRefMap mapRef = [&](TPDFIndRef* R) -> TPDFObject* {
        if (R->ObjNum <= 0 || skip.count(R->ObjNum) || !Next->FindObj(R->ObjNum, R->GenNum))
            return FStructure->NewNull();
        return FStructure->NewIndirectRef(R->ObjNum + offset, 0);
    };
    const std::function<TPDFObject*(TPDFObject*)> copy = [&](TPDFObject* V) {
        return MergeCopyValue(*FStructure, V, mapRef);
    };

    // Form fields, calculation order and form fonts of both forms.
    if (nextHasForm && HasFormData()) {
        TPDFFormBase* to = FAcroForm.get();
        TPDFFormBase* from = Next->AcroForm();
        MergeFormArray(to->FieldsArray(), from->FieldsArray(), copy);
        MergeFormArray(to->COArray(), from->COArray(), copy);
        MergeFormFonts(to->DRDict(), from->DRDict(), copy);
    }

    // Next's objects in ascending order: object N becomes N + offset, each
    // appended to the index at its end.
    int32_t previous = 0;
    for (size_t i = 0; i < Next->FIndObjIndex.size(); ++i) {
        const int32_t n = Next->FIndObjIndex[i];
        if (n <= 0 || n == previous || skip.count(n)) continue;
        previous = n;
        TPDFIndObj* io = Next->FIndObjList[static_cast<size_t>(Next->FIndObjKey[i])].get();
        TPDFObject* v = nullptr;
        try {
            v = io->GetObj();
        } catch (const EVelmoError& E) {
            // The copy holds a null in its place.
            FDiagnostics.Add(E, "object of a merged file not read; a null takes its place");
            v = nullptr;
        }
        TPDFObject* c = v ? copy(v) : FStructure->NewNull();
        if (n == nextRootNum)
            if (auto* root = ObjAs<TPDFDictionary>(c))
                root->Add("Parent", FStructure->NewIndirectRef(pages->IndObjNum(), pages->IndGenNum()));
        AppendIndObjAt(n + offset, c);
    }
    if (auto* size = ObjAs<TPDFNumeric>(FTrailer->FindValueByKeyName("Size", false)))
        size->SetTo(static_cast<double>(FHighestObjNum) + 1);
    else
        FTrailer->Add("Size", FStructure->NewNumeric(static_cast<double>(FHighestObjNum) + 1));

    // Next's pages keep what they inherited from Next's tree: below this
    // root they would inherit this root's resources, boxes and rotation.
    for (const auto& [page, num] : MergePageLeaves(nextPages)) {
        if (skip.count(num)) continue;
        TPDFIndObj* io = FindObj(num + offset, 0);
        auto* to = io ? ObjAs<TPDFDictionary>(io->FObj) : nullptr;
        if (!to) continue;
        for (const char* key : {"Resources", "MediaBox", "CropBox", "Rotate"}) {
            if (page->FindIndexByKeyName(key) >= 0) continue;
            bool found = false;
            TPDFObject* v = MergeInheritedEntry(page, key, found);
            if (found && v) {
                to->Add(key, copy(v));
                continue;
            }
            const std::string k = key;
            if (k == "MediaBox") {
                to->Add(key, FStructure->NewIntArray({0, 0, 612, 792}));
            } else if (k == "Rotate") {
                to->Add(key, FStructure->NewNumeric(0));
            } else if (k == "CropBox") {
                if (TPDFObject* media = to->FindValueByKeyName("MediaBox", false))
                    to->Add(key, FStructure->Decode(media->Output()));
            }
        }
    }

    // Next's tree joins this root as one subtree.
    int32_t nextCount = 0;
    if (auto* c = ObjAs<TPDFNumeric>(nextPages->FindValueByKeyName("Count", true)))
        nextCount = std::max(0, c->AsInteger());
    const int32_t count = FPageTree->PageCount();
    kids->Add(FStructure->NewIndirectRef(nextRootNum + offset, 0));
    if (auto* c = ObjAs<TPDFNumeric>(pages->FindValueByKeyName("Count", true)))
        c->SetTo(static_cast<double>(int64_t{count} + nextCount));
    const int32_t keep = FPageTree->Page();
    FPageTree->ForgetPages();
    FPageTree->SetPage(std::max(keep, 1));
    return true;
}

// ---------------------------------------------------------------------------
// Page copy

bool TPDFDocument::CopyPagesFromDoc(TPDFDocument* SourceDoc, std::string_view PageRanges,
                                    bool SortList, bool AllowDuplicates) {
    if (!SourceDoc || SourceDoc == this || !FPageTree || !SourceDoc->PageTree()) return false;
    // What was drawn on the source's open page belongs to the pages copied.
    SourceDoc->PageTree()->FlushPainter();
    // The source's pages numbered as its tree numbers them everywhere else;
    // a page that cannot be read is neither copied nor pointed at.
    TPDFPageTree* srcTree = SourceDoc->PageTree();
    std::vector<TPDFDictionary*> srcPages(1, nullptr);
    for (TPDFDictionary* page : srcTree->PagesInOrder())
        srcPages.push_back(page && page->IsIndirect() ? page : nullptr);
    TVelmoPDFPageList list;
    ParsePageRangeList(PageRanges, 1, static_cast<int32_t>(srcPages.size()) - 1, false, false,
                       false, AllowDuplicates, SortList, list);
    const int32_t oldCount = FPageTree->PageCount();
    if (oldCount < 1) return false;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](int32_t p) { return !srcPages[static_cast<size_t>(p)]; }),
               list.end());
    if (list.empty()) return false;

    // New pages at the end, then the placeholder goes: new page k is page
    // oldCount + k - 1.
    const int32_t n = static_cast<int32_t>(list.size());
    FPageTree->NewPages(oldCount + 1, n, 612, 792);
    FPageTree->DeletePages(oldCount, 1);
    std::vector<TPDFDictionary*> dstPages;
    dstPages.reserve(list.size());
    for (int32_t k = 1; k <= n; ++k) {
        TPDFDictionary* d = FPageTree->GetPage(oldCount + k - 1);
        if (!d || !d->IsIndirect()) break;
        dstPages.push_back(d);
    }

    TPageCopier copier(*this, *SourceDoc);
    std::unordered_set<int32_t> listed;
    for (size_t k = 0; k < dstPages.size(); ++k) {
        const int32_t srcNum = srcPages[static_cast<size_t>(list[k])]->IndObjNum();
        copier.Map.try_emplace(srcNum, dstPages[k]->IndObjNum());
        listed.insert(list[k]);
    }
    for (size_t p = 1; p < srcPages.size(); ++p)
        if (!listed.count(static_cast<int32_t>(p)) && srcPages[p])
            copier.Skip.insert(srcPages[p]->IndObjNum());
    // A page object listed twice in the tree is copied where it is listed.
    for (const auto& [srcNum, dstNum] : copier.Map) copier.Skip.erase(srcNum);

    TPDFStructure* srcStore = SourceDoc->Structure();
    std::vector<int32_t> replacedLayers;
    for (size_t k = 0; k < dstPages.size(); ++k) {
        TPDFDictionary* src = srcPages[static_cast<size_t>(list[k])];
        TPDFDictionary* dst = dstPages[k];
        // The source page gets what it inherits written into it, and
        // defaults for what it lacks altogether.
        for (const char* key : {"MediaBox", "CropBox", "Rotate", "Resources"}) {
            if (src->FindIndexByKeyName(key) >= 0) continue;
            bool found = false;
            TPDFObject* v = MergeInheritedEntry(src, key, found);
            if (found && v) {
                src->Add(key, srcStore->Decode(v->Output()));
                continue;
            }
            const std::string name = key;
            TPDFObject* media = src->FindValueByKeyName("MediaBox", false);
            if (name == "MediaBox" || (name == "CropBox" && !media)) {
                src->Add(key, srcStore->NewIntArray({0, 0, 612, 792}));
            } else if (name == "CropBox") {
                src->Add(key, srcStore->Decode(media->Output()));
            } else if (name == "Rotate") {
                src->Add(key, srcStore->NewNumeric(0));
            } else {
                src->Add(key, srcStore->NewDictionary());
            }
        }
        // Every entry but the tree link, under the same key. The new page's
        // own engine layer gives way when the source page has content.
        if (src->FindIndexByKeyName("Contents") >= 0)
            if (auto* layers = ObjAs<TPDFArray>(dst->FindValueByKeyName("Contents", false)))
                for (TPDFObject* it : layers->LiveItems())
                    if (auto* r = ObjAs<TPDFIndRef>(it)) replacedLayers.push_back(r->ObjNum);
        const std::vector<TPDFEntry> entries = src->GetEntries();
        for (const TPDFEntry& e : entries) {
            if (!e.Key || !e.Value || e.Key->Name() == "Parent") continue;
            const std::string key = e.Key->Name();
            dst->Add(key, copier.Copy(e.Value));
        }
    }

    // The source's form fields that the copied pages reached, with the
    // source's calculation order and form fonts.
    if (SourceDoc->HasFormData()) {
        if (!HasFormData()) {
            NewAcroForm();
            HasFormData();
        }
        if (TPDFFormBase* to = FAcroForm.get()) {
            TPDFFormBase* from = SourceDoc->AcroForm();
            // Only fields that were copied; the new reference names the
            // copy by its own numbers.
            auto reached = [&](TPDFObject* Item) -> TPDFObject* {
                auto* r = ObjAs<TPDFIndRef>(Item);
                if (!r) return nullptr;
                auto it = copier.Map.find(r->ObjNum);
                if (it == copier.Map.end() || it->second <= 0) return nullptr;
                return FStructure->NewIndirectRef(it->second, 0);
            };
            MergeFormArray(to->FieldsArray(), from->FieldsArray(), reached);
            MergeFormArray(to->COArray(), from->COArray(), reached);
            MergeFormFonts(to->DRDict(), from->DRDict(),
                           [&](TPDFObject* V) { return copier.Copy(V); });
        }
        ReloadFormData();
    }

    // Engine layers no page uses any more leave the object list in one pass.
    if (!replacedLayers.empty()) {
        std::unordered_set<int32_t> drop(replacedLayers.begin(), replacedLayers.end());
        std::unordered_set<const TPDFObject*> inUse;
        for (TPDFDictionary* d : dstPages) {
            TPDFObject* c = d->FindValueByKeyName("Contents", true);
            if (auto* a = ObjAs<TPDFArray>(c)) {
                for (TPDFObject* it : a->LiveItems())
                    if (auto* r = ObjAs<TPDFIndRef>(it)) drop.erase(r->ObjNum);
            } else if (auto* r = ObjAs<TPDFIndRef>(d->FindValueByKeyName("Contents", false))) {
                drop.erase(r->ObjNum);
            }
        }
        std::erase_if(FIndObjList, [&](const std::unique_ptr<TPDFIndObj>& io) {
            return drop.count(io->FObjNum) > 0;
        });
        RebuildIndex();
    }

    FPageTree->ForgetPages();
    FPageTree->SetPage(std::clamp(FPageTree->Page(), 1, std::max(1, FPageTree->PageCount())));
    return true;
}

}  // namespace velmo
