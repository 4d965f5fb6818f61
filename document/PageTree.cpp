#include "document/PageTree.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "document/Document.h"
#include <string>

namespace velmo {

std::string PageNodeKind(TPDFDictionary* Node) { return IsPageTreeNode(Node) ? "Pages" : "Page"; }

namespace {

int32_t CountOf(TPDFDictionary* Node) {
    auto* n = ObjAs<TPDFNumeric>(Node->FindValueByKeyName("Count", true));
    return n ? n->AsInteger() : 0;
}

// Copies made of pages and nodes listed more than once, at most; further
// repeats are dropped (a small file could otherwise list one page millions
// of times, or a node listed twice at each level double the pages with
// every level).
constexpr int32_t kMaxPageCopies = 100000;

TPDFIndRef* RegisterObject(TPDFStructure& S, TPDFObject* Obj) {
    if (!S.OnNewIndObj) return nullptr;
    int32_t n = 0, g = 0;
    S.OnNewIndObj(&S, Obj, n, g);
    return n > 0 ? S.NewIndirectRef(n, g) : nullptr;
}

// A new object holding a copy of Dict (references inside stay shared).
TPDFDictionary* RegisteredCopy(TPDFStructure& S, TPDFDictionary* Dict, TPDFIndRef*& Ref) {
    auto* copy = ObjAs<TPDFDictionary>(S.Decode(Dict->Output()));
    Ref = copy ? RegisterObject(S, copy) : nullptr;
    return Ref ? copy : nullptr;
}

void SetName(TPDFStructure& S, TPDFDictionary* D, std::string_view Key, std::string_view Value,
             bool& Changed) {
    auto* t = ObjAs<TPDFName>(D->FindValueByKeyName(Key, false));
    if (t && t->Name() == Value) return;
    D->Add(Key, S.NewCommonName(Value));
    Changed = true;
}

// A page is marked one, and loses the /Kids that would make other readers
// (and a later load of the saved file) take it for a node.
void MarkPage(TPDFStructure& S, TPDFDictionary* Page, bool& Changed) {
    SetName(S, Page, "Type", "Page", Changed);
    if (Page->FindIndexByKeyName("Kids") >= 0) {
        Page->DeleteEntryByKeyName("Kids");
        Changed = true;
    }
}

// Calls Fn on each page below Node in the order the tree lists them, until
// Fn returns false; nodes and pages are told apart as reading the tree does.
// A node listing a node above it (a loop) ends the walk; a node listed a
// second time elsewhere is not entered again (its pages were met).
void EachPageBelow(TPDFDictionary* Node, const std::function<bool(TPDFDictionary*)>& Fn) {
    if (!Node || !IsPageTreeNode(Node)) return;
    struct Frame {
        TPDFArray* Kids;
        int32_t Next;
    };
    std::unordered_set<const TPDFObject*> entered{Node}, onPath{Node};
    std::vector<Frame> stack;
    std::vector<TPDFDictionary*> path;
    auto enter = [&](TPDFDictionary* D) {
        auto* kids = ObjAs<TPDFArray>(D->FindValueByKeyName("Kids", true));
        if (!kids) {
            onPath.erase(D);
            return;
        }
        stack.push_back({kids, 0});
        path.push_back(D);
    };
    enter(Node);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.Next >= f.Kids->Count()) {
            onPath.erase(path.back());
            path.pop_back();
            stack.pop_back();
            continue;
        }
        TPDFObject* item = f.Kids->GetItem(f.Next++);
        auto* ref = ObjAs<TPDFIndRef>(item);
        auto* d = ObjAs<TPDFDictionary>(ref ? ref->Obj() : item);
        if (!d) continue;
        if (!IsPageTreeNode(d)) {
            if (!Fn(d)) return;
        } else if (onPath.count(d)) {
            return;
        } else if (entered.insert(d).second) {
            onPath.insert(d);
            enter(d);  // f is not used past this point
        }
    }
}

}  // namespace

bool RepairPageTree(TPDFStructure& S, TPDFDictionary* Catalog, TPDFDictionary*& Root) {
    if (!Root) return false;
    bool changed = false;
    if (!IsPageTreeNode(Root)) {
        // The catalog names a page: a node above it makes the tree.
        TPDFIndRef* pageRef = nullptr;
        if (Root->IsIndirect()) pageRef = S.NewIndirectRef(Root->IndObjNum(), Root->IndGenNum());
        else if (!RegisteredCopy(S, Root, pageRef)) return false;
        TPDFDictionary* node = S.NewDictionary();
        node->Add("Type", S.NewCommonName("Pages"));
        node->Add("Kids", S.NewArray({pageRef}));
        node->Add("Count", S.NewNumeric(1));
        TPDFIndRef* nodeRef = RegisterObject(S, node);
        if (!nodeRef) return false;
        Catalog->Add("Pages", nodeRef);
        if (auto* page = ObjAs<TPDFDictionary>(pageRef->Obj())) {
            page->Add("Parent", S.NewIndirectRef(nodeRef->ObjNum, nodeRef->GenNum));
            MarkPage(S, page, changed);
        }
        Root = node;
        return true;
    }

    // Kids are read at Next and the ones kept written back at Write, so
    // that dropping any number of them costs one pass over the array.
    struct Frame {
        TPDFDictionary* Node;
        TPDFArray* Kids;
        int32_t Next;
        int32_t Write;
        int64_t Leaves;
    };
    // Nodes on the path from the root (a kid among them is a loop), every
    // node and page met so far (a kid among them, off the path, is listed
    // twice).
    std::unordered_set<const TPDFObject*> path{Root}, nodes{Root}, pages;
    std::vector<Frame> stack;
    int32_t copies = 0;
    auto enter = [&](TPDFDictionary* Node) {
        SetName(S, Node, "Type", "Pages", changed);
        auto* kids = ObjAs<TPDFArray>(Node->FindValueByKeyName("Kids", true));
        if (!kids) {
            kids = S.NewArray();
            // A /Kids naming one page or node instead of listing it holds
            // that one kid.
            if (auto* one = ObjAs<TPDFIndRef>(Node->FindValueByKeyName("Kids", false)))
                if (ObjAs<TPDFDictionary>(one->Obj()))
                    kids->Add(S.NewIndirectRef(one->ObjNum, one->GenNum));
            Node->Add("Kids", kids);
            changed = true;
        }
        stack.push_back({Node, kids, 0, 0, 0});
    };
    enter(Root);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.Next >= f.Kids->Count()) {
            // The kids dropped leave the array from its end, one step each.
            for (int32_t k = f.Kids->Count(); k > f.Write; --k) f.Kids->Delete(k - 1);
            // Every kid seen: the node's /Count is what lies below it.
            const int64_t leaves = f.Leaves;
            TPDFDictionary* node = f.Node;
            stack.pop_back();
            path.erase(node);
            auto* count = ObjAs<TPDFNumeric>(node->FindValueByKeyName("Count", true));
            if (!count || count->AsDouble() != static_cast<double>(leaves)) {
                node->Add("Count", S.NewNumeric(static_cast<double>(leaves)));
                changed = true;
            }
            if (!stack.empty()) {
                // A node below the root holding no page leaves its parent's
                // /Kids (its slot is the last one the parent kept): so every
                // kid of a node holds a page, and a level listing as many
                // kids as pages lists the pages themselves.
                if (leaves == 0) {
                    --stack.back().Write;
                    changed = true;
                }
                stack.back().Leaves += leaves;
            }
            continue;
        }
        const int32_t i = f.Next++;
        TPDFObject* item = f.Kids->GetItem(i);
        TPDFDictionary* kid = nullptr;
        if (auto* ref = ObjAs<TPDFIndRef>(item)) {
            kid = ObjAs<TPDFDictionary>(ref->Obj());
        } else if (auto* direct = ObjAs<TPDFDictionary>(item)) {
            // A kid written in place becomes an object of its own.
            TPDFIndRef* newRef = nullptr;
            if ((kid = RegisteredCopy(S, direct, newRef))) {
                f.Kids->Replace(i, newRef);
                changed = true;
            }
        }
        const bool isNode = kid && IsPageTreeNode(kid);
        // Only the kid that closes a loop goes; the kids around it stay.
        const bool loop = isNode && path.count(kid);
        const bool repeat = kid && !loop && (isNode ? nodes.count(kid) : pages.count(kid));
        if (!kid || loop || (repeat && copies >= kMaxPageCopies)) {
            // Not a page or a node, a loop, or too many copies.
            changed = true;
            continue;
        }
        if (repeat) {
            // A page or a node listed twice: the second place gets a copy,
            // so that each page number has a page of its own (the pages
            // below a copied node are met again and copied in turn).
            TPDFIndRef* newRef = nullptr;
            TPDFDictionary* copy = RegisteredCopy(S, kid, newRef);
            if (!copy) {
                changed = true;
                continue;
            }
            ++copies;
            f.Kids->Replace(i, newRef);
            if (f.Node->IsIndirect())
                copy->Add("Parent", S.NewIndirectRef(f.Node->IndObjNum(), f.Node->IndGenNum()));
            // A node's copy needs kids of its own to mend.
            if (isNode)
                if (auto* r = ObjAs<TPDFIndRef>(copy->FindValueByKeyName("Kids", false)))
                    if (auto* shared = ObjAs<TPDFArray>(r->Obj()))
                        copy->Add("Kids", S.Decode(shared->Output()));
            kid = copy;
            changed = true;
        }
        TPDFObject* kept = f.Kids->GetItem(i);
        if (f.Write != i) f.Kids->ReplaceNoKill(f.Write, kept);
        ++f.Write;
        if (isNode) {
            nodes.insert(kid);
            path.insert(kid);
            enter(kid);  // f is not used past this point
            continue;
        }
        pages.insert(kid);
        MarkPage(S, kid, changed);
        ++f.Leaves;
    }
    return changed;
}

TPDFPageTree::TPDFPageTree(TPDFDictionary* APages, std::vector<std::unique_ptr<TObject>>* AImages,
                           std::vector<std::unique_ptr<TObject>>* AImageLists,
                           std::vector<std::unique_ptr<TObject>>* ATextLists,
                           std::vector<TObject*>* AIncludedFonts, bool DeferFirstLayer,
                           const TPDFEngineServices& AServices)
    : FServices(&AServices),
      FImages(AImages),
      FImageLists(AImageLists),
      FTextLists(ATextLists),
      FIncludedFonts(AIncludedFonts) {
    RenderFontCol = NewPageFontCollection(FServices);
    RenderFontCol->FInstallFonts = true;
    TextExtractFontCol = NewPageFontCollection(FServices);
    TextExtractFontCol->FInstallFonts = true;
    FPainter = NewPagePainter(FServices, this);
    FPainter->OnChange = [this](TObject* S) { PainterChange(S); };
    FAnnots = NewPageAnnots(FServices);
    FAnnots->OnFindPage = [this](TPDFIndRef* R) { return FindPage(R); };
    if (APages) {
        FStructure = APages->Owner();
        FPagesDict = APages;
        FDeferLayer = DeferFirstLayer;
        SetPage(1);
        FDeferLayer = false;
    }
    FPainter->PDFPrecNum = FStructure ? FStructure->PDFPrecNum : 4;
}

TPDFPageTree::~TPDFPageTree() {
    FPainter.reset();
    FAnnots.reset();
    RenderFontCol.reset();
    TextExtractFontCol.reset();
}

void TPDFPageTree::CommitPendingLayer() {
    if (FPendingLayer && FPageDict && FPageContent.size() == 1 && FPageContent[0] == FPendingLayer) {
        if (TPDFIndRef* ref = Register(FPendingLayer))
            FPageDict->Add("Contents", FStructure->NewArray({ref}));
        FPendingLayer = nullptr;
    }
}

void TPDFPageTree::PainterChange(TObject*) {
    CommitPendingLayer();
    // The layer takes the content at the next flush, not after every
    // drawing operation; a layer the writer could not read is never written.
    if (FCanDraw) FPainterDirty = true;
}

void TPDFPageTree::FlushPainter() {
    if (!FPainterDirty) return;
    FPainterDirty = false;
    if (!FCanDraw || FLayer < 1 || FLayer > static_cast<int32_t>(FPageContent.size())) return;
    TPDFStream* layer = FPageContent[static_cast<size_t>(FLayer - 1)];
    const std::string& buffer = FPainter->Buffer();
    // The leading bytes the layer already holds: none unless the layer is
    // untouched since the last flush stored into it.
    size_t keep = 0;
    if (layer == FFlushedLayer && layer->DataStamp() == FFlushedStamp) {
        keep = std::min(FPainter->SettledPrefix(), FFlushedLength);
        // The buffer is a public string a caller could have edited around the
        // writer's members; the bytes just before the kept end must agree.
        const size_t probe = std::min<size_t>(keep, 64);
        if (keep > layer->FStream.size() ||
            layer->FStream.compare(keep - probe, probe, buffer, keep - probe, probe) != 0)
            keep = 0;
    }
    // The layer holds the buffer ending in a line feed (GetSource).
    const bool closed = !buffer.empty() && buffer.back() == '\n';
    const std::string_view added = std::string_view(buffer).substr(keep);
    layer->SetTailTo(keep, added, closed ? std::string_view() : std::string_view("\n"));
    FFlushedBytes += added.size() + (closed ? 0 : 1);
    FFlushedLayer = layer;
    FFlushedStamp = layer->DataStamp();
    FFlushedLength = buffer.size();
    FPainter->MarkSettled();
}

void TPDFPageTree::Decrypt() {
    if (OnDecrypt) OnDecrypt(PageObjNum, PageGenNum);
}

int32_t TPDFPageTree::PageCount() {
    int32_t count = 0;
    if (FPagesDict) {
        count = CountOf(FPagesDict);
        if (count < 0) count = 0;
    }
    if (count < FKnownPagesLength) {
        for (auto it = FKnownPages.begin(); it != FKnownPages.end();)
            it = it->first >= count ? FKnownPages.erase(it) : std::next(it);
    }
    FKnownPagesLength = count;
    return count;
}

TPDFArray* TPDFPageTree::KidsArray() {
    return FPagesDict ? ObjAs<TPDFArray>(FPagesDict->FindValueByKeyName("Kids", true)) : nullptr;
}

void TPDFPageTree::ForgetPages() {
    FKnownPages.clear();
    FKnownPagesLength = 0;
}

void TPDFPageTree::SetPageCount(int32_t NewPageCount) {
    if (!FPagesDict) return;
    if (auto* n = ObjAs<TPDFNumeric>(FPagesDict->FindValueByKeyName("Count", true)))
        n->SetTo(NewPageCount);
}

TPDFIndRef* TPDFPageTree::Register(TPDFObject* Obj) {
    if (!FStructure || !FStructure->OnNewIndObj) return nullptr;
    int32_t n = 0, g = 0;
    FStructure->OnNewIndObj(this, Obj, n, g);
    return FStructure->NewIndirectRef(n, g);
}

TPDFDictionary* TPDFPageTree::GetPage(int32_t n) {
    const int32_t count = PageCount();
    if (n < 1 || n > count || !FPagesDict) return nullptr;
    FParentNode = FPagesDict;
    TPDFArray* kids = ObjAs<TPDFArray>(FPagesDict->FindValueByKeyName("Kids", true));
    if (!kids) return nullptr;
    TPDFDictionary* result = nullptr;
    bool walk = true;

    // Flat shortcut: a single level whose /Kids hold every page.
    if (kids->Count() == count) {
        walk = false;
        auto* ref = ObjAs<TPDFIndRef>(kids->GetItem(n - 1));
        if (ref) {
            FPagePointerArray = kids;
            FPagePointer = ref;
            PageObjNum = ref->ObjNum;
            PageGenNum = ref->GenNum;
            if (auto* d = ObjAs<TPDFDictionary>(ref->Obj())) {
                if (!IsPageTreeNode(d)) result = d;
                else walk = true;  // a node: walk the tree
            }
        }
    }

    if (walk) {
        // Full walk. Descending into a subtree is final (its result is the
        // result), so the walk is a loop over one /Kids array at a time; a
        // node met twice ends it.
        std::unordered_set<const TPDFObject*> visited{FPagesDict};
        int32_t counter = 0;
        TPDFArray* level = kids;
        for (;;) {
            TPDFDictionary* provisional = nullptr;
            TPDFArray* descend = nullptr;
            bool done = false;
            for (int32_t i = 0; i < level->Count() && !done; ++i) {
                auto* ref = ObjAs<TPDFIndRef>(level->GetItem(i));
                if (!ref) continue;
                FPagePointerArray = level;
                FPagePointer = ref;
                PageObjNum = ref->ObjNum;
                PageGenNum = ref->GenNum;
                auto* d = ObjAs<TPDFDictionary>(ref->Obj());
                if (!d) {
                    // A missing kid becomes a blank page.
                    TPDFDictionary* page = FStructure->NewDictionary();
                    page->Add("Type", FStructure->NewCommonName("Page"));
                    page->Add("Parent", FStructure->NewIndirectRef(FParentNode->IndObjNum(),
                                                                   FParentNode->IndGenNum()));
                    page->Add("Resources", FStructure->NewDictionary());
                    page->Add("MediaBox", FStructure->NewIntArray({0, 0, 612, 792}));
                    page->Add("CropBox", FStructure->NewIntArray({0, 0, 612, 792}));
                    page->Add("Rotate", FStructure->NewNumeric(0));
                    TPDFIndRef* newRef = Register(page);
                    if (!newRef) continue;
                    level->Replace(i, newRef);
                    FPagePointer = newRef;
                    PageObjNum = newRef->ObjNum;
                    PageGenNum = newRef->GenNum;
                    provisional = page;
                    continue;
                }
                const std::string kind = PageNodeKind(d);
                if (kind == "Pages") {
                    const int32_t c = CountOf(d);
                    if (int64_t{counter} + c < n) {
                        counter += c;
                        continue;
                    }
                    auto* sub = ObjAs<TPDFArray>(d->FindValueByKeyName("Kids", true));
                    if (!sub) continue;
                    if (!visited.insert(d).second) {
                        done = true;  // a cycle: no page
                        break;
                    }
                    FParentNode = d;
                    descend = sub;
                    done = true;
                } else if (kind == "Page") {
                    if (counter + 1 == n) {
                        provisional = d;
                        done = true;
                    } else {
                        ++counter;
                    }
                }
            }
            if (descend) {
                level = descend;
                continue;
            }
            result = provisional;
            break;
        }
    }
    FKnownPages[n - 1] = result;
    return result;
}

std::vector<TPDFDictionary*> TPDFPageTree::PagesInOrder() {
    const int32_t count = PageCount();
    std::vector<TPDFDictionary*> pages;
    if (count < 1 || !FPagesDict) return pages;
    auto* rootKids = ObjAs<TPDFArray>(FPagesDict->FindValueByKeyName("Kids", true));
    if (!rootKids) return std::vector<TPDFDictionary*>(static_cast<size_t>(count), nullptr);
    // The walk GetPage makes for each number, made once: a page counts one,
    // a node its /Count. Its answers are GetPage's while every node holds as
    // many pages as it counts and no kid is missing (GetPage puts a blank
    // page in a missing kid's place); anything else is asked of GetPage.
    struct Frame {
        TPDFArray* Kids;
        int32_t Next;
        int32_t Counted;  // pages the node's /Count promises
        size_t Start;     // its first page in the list
    };
    std::unordered_set<const TPDFObject*> onPath{FPagesDict};
    std::vector<TPDFDictionary*> nodes{FPagesDict};
    std::vector<Frame> stack{{rootKids, 0, count, 0}};
    pages.reserve(static_cast<size_t>(count));
    bool agrees = true;
    while (agrees && !stack.empty()) {
        Frame& f = stack.back();
        if (f.Next >= f.Kids->Count()) {
            agrees = pages.size() - f.Start == static_cast<size_t>(f.Counted);
            onPath.erase(nodes.back());
            nodes.pop_back();
            stack.pop_back();
            continue;
        }
        TPDFObject* item = f.Kids->GetItem(f.Next++);
        auto* ref = ObjAs<TPDFIndRef>(item);
        if (!ref) continue;
        auto* d = ObjAs<TPDFDictionary>(ref->Obj());
        if (!d) {
            agrees = false;
            break;
        }
        const std::string kind = PageNodeKind(d);
        if (kind == "Page") {
            if (pages.size() >= static_cast<size_t>(count)) agrees = false;
            else pages.push_back(d);
        } else if (kind == "Pages") {
            const int32_t c = CountOf(d);
            if (c == 0) continue;  // GetPage steps over it whatever it holds
            auto* sub = ObjAs<TPDFArray>(d->FindValueByKeyName("Kids", true));
            if (c < 0 || !sub || !onPath.insert(d).second) {
                agrees = false;
                break;
            }
            nodes.push_back(d);
            stack.push_back({sub, 0, c, pages.size()});
        }
    }
    // A single level as long as the count: GetPage takes kid k there when
    // it is a page.
    if (agrees && rootKids->Count() == count) {
        for (int32_t i = 0; i < count && agrees; ++i) {
            auto* ref = ObjAs<TPDFIndRef>(rootKids->GetItem(i));
            auto* d = ref ? ObjAs<TPDFDictionary>(ref->Obj()) : nullptr;
            if (d && !IsPageTreeNode(d) && pages[static_cast<size_t>(i)] != d) agrees = false;
        }
    }
    if (agrees && pages.size() == static_cast<size_t>(count)) return pages;
    pages.clear();
    for (int32_t k = 1; k <= count; ++k) pages.push_back(GetPage(k));
    return pages;
}

TPDFStream* TPDFPageTree::NewEngineLayer(bool Marked) {
    TPDFStream* s = FStructure->NewStream(std::string(), false);
    if (Marked) s->FDictionary->Add("LC", FStructure->NewCommonName("uZTN"));
    return s;
}

void TPDFPageTree::SetPage(int32_t A) {
    FlushPainter();
    GotPageWidth = GotPageHeight = false;
    FPageWidth = FPageHeight = 0;
    const int32_t count = PageCount();
    if (A < 1 || A > count) A = FPage;
    FCanDraw = false;
    TPDFDictionary* page = nullptr;
    if (A < FKnownPagesLength) {
        auto it = FKnownPages.find(A - 1);
        if (it != FKnownPages.end()) page = it->second;
    }
    if (!page) page = GetPage(A);
    if (page && FStructure) {
        FPage = A;
        FPageDict = page;
        FPageContent.clear();
        if (auto* annots = ObjAs<TPDFArray>(page->FindValueByKeyName("Annots", true)))
            FAnnots->Attach(annots);
        else
            FAnnots->Clear();

        TPDFArray* contents = nullptr;
        FPendingLayer = nullptr;
        TPDFObject* c = page->FindValueByKeyName("Contents", false);
        if (!c && FDeferLayer) {
            FPendingLayer = NewEngineLayer(true);
            FPageContent.push_back(FPendingLayer);
            FPainter->PDFPrecNum = FStructure->PDFPrecNum;
            FPainter->OnChange = nullptr;
            FPainter->Clear();
            FPainter->OnChange = [this](TObject* S) { PainterChange(S); };
            FPainter->SetSource("");
            FLayer = 1;
            FCanDraw = true;
        } else if (!c) {
            TPDFIndRef* ref = Register(NewEngineLayer(true));
            if (ref) {
                contents = FStructure->NewArray({ref});
                page->Add("Contents", contents);
            }
        } else if (auto* ref = ObjAs<TPDFIndRef>(c)) {
            if (auto* arr = ObjAs<TPDFArray>(ref->Obj())) {
                contents = arr;
            } else {
                contents = FStructure->NewArray({FStructure->NewIndirectRef(ref->ObjNum, ref->GenNum)});
                page->Add("Contents", contents);
            }
        } else {
            contents = ObjAs<TPDFArray>(c);
        }

        if (contents) {
            TPDFObject* last = contents->Count() > 0 ? contents->GetItem(contents->Count() - 1) : nullptr;
            if (auto* r = ObjAs<TPDFIndRef>(last)) last = r->Obj();
            auto* lastStream = ObjAs<TPDFStream>(last);
            bool append = false;
            if (!lastStream) {
                append = true;
            } else if (!FUseUnsafeLayers) {
                auto* lc = ObjAs<TPDFName>(lastStream->FDictionary->FindValueByKeyName("LC", false));
                append = !(lc && lc->Name() == "uZTN");
            }
            if (!append && lastStream && lastStream->FStream.size() > 500000 && !LayersCombined)
                append = true;
            if (append)
                if (TPDFIndRef* ref = Register(NewEngineLayer(true))) contents->Add(ref);

            for (int32_t i = 0; i < contents->Count(); ++i) {
                TPDFObject* item = contents->GetItem(i);
                TPDFObject* target = item;
                if (auto* r = ObjAs<TPDFIndRef>(item)) target = r->Obj();
                auto* s = ObjAs<TPDFStream>(target);
                if (!s) {
                    s = NewEngineLayer(false);
                    TPDFIndRef* ref = Register(s);
                    if (!ref) continue;
                    contents->Replace(i, ref);
                }
                FPageContent.push_back(s);
            }
            if (!FPageContent.empty()) {
                FPainter->PDFPrecNum = FStructure->PDFPrecNum;
                FPainter->OnChange = nullptr;
                FPainter->Clear();
                FPainter->OnChange = [this](TObject* S) { PainterChange(S); };
                FPainter->SetSource(FPageContent.back()->GetDecodedStream());
                FLayer = static_cast<int32_t>(FPageContent.size());
                FCanDraw = true;
            }
        }
    }
    if (OnPageAccess) OnPageAccess(FPageDict);
}

TPDFIndRef* TPDFPageTree::PageRef() {
    if (!FPageDict || !FPageDict->IsIndirect() || !FStructure) return nullptr;
    return FStructure->NewIndirectRef(FPageDict->IndObjNum(), FPageDict->IndGenNum());
}

TPDFIndRef* TPDFPageTree::GetPageRef(int32_t PageNumber) {
    const int32_t keep = FPage;
    GetPage(PageNumber);
    TPDFIndRef* taken = FPagePointer;
    GetPage(keep);
    return taken;
}

TPDFIndRef* TPDFPageTree::CreatePageRef(int32_t PageNum) {
    TPDFDictionary* d = nullptr;
    try {
        d = GetPage(PageNum);
    } catch (const EVelmoError& E) {
        NoteDiagnostic(FStructure ? FStructure->Diagnostics : nullptr, E,
                       "page " + std::to_string(PageNum) + " not read");
        d = nullptr;
    }
    if (!d || !FStructure) return nullptr;
    return FStructure->NewIndirectRef(d->IndObjNum(), d->IndGenNum());
}

int32_t TPDFPageTree::FindPage(TPDFIndRef* Ref) {
    TPDFArray* kids = KidsArray();
    if (!kids || !Ref) return 0;
    if (kids->Count() == PageCount()) {
        for (int32_t i = 0; i < kids->Count(); ++i) {
            auto* r = ObjAs<TPDFIndRef>(kids->GetItem(i));
            if (r && r->ObjNum == Ref->ObjNum && r->GenNum == Ref->GenNum) return i + 1;
        }
    }
    return OnFindPage ? OnFindPage(Ref) : 0;
}

// ---------------------------------------------------------------------------
// Walking the tree in document order (document methods)

TPDFDictionary* TPDFDocument::FirstPage() {
    auto* pages = ObjAs<TPDFDictionary>(GetRootDict()->FindValueByKeyName("Pages", true));
    return pages ? FirstPageFrom(pages) : nullptr;
}

TPDFDictionary* TPDFDocument::FirstPageFrom(TPDFDictionary* Start) {
    TPDFDictionary* first = nullptr;
    EachPageBelow(Start, [&](TPDFDictionary* Page) {
        first = Page;
        return false;
    });
    return first;
}

TPDFDictionary* TPDFDocument::NextPage(TPDFDictionary* Start) {
    // The page after Start in the order the tree lists its pages: a /Parent
    // naming another node than the one listing the page, or a page or node
    // naming no type, does not lose the pages after it.
    auto* pages = ObjAs<TPDFDictionary>(GetRootDict()->FindValueByKeyName("Pages", true));
    if (!pages || !Start) return nullptr;
    TPDFDictionary* next = nullptr;
    bool met = false;
    EachPageBelow(pages, [&](TPDFDictionary* Page) {
        if (met) {
            next = Page;
            return false;
        }
        met = Page == Start;
        return true;
    });
    return next;
}

void TPDFDocument::ForEachPageInOrder(const std::function<void(TPDFDictionary*)>& Fn) {
    auto* pages = ObjAs<TPDFDictionary>(GetRootDict()->FindValueByKeyName("Pages", true));
    if (!pages) return;
    std::unordered_set<const TPDFObject*> visited;
    EachPageBelow(pages, [&](TPDFDictionary* Page) {
        if (visited.insert(Page).second) Fn(Page);
        return true;
    });
}

TPDFObject* TPDFDocument::GetPageInheritedValue(TPDFDictionary* Start, std::string_view Key) {
    std::unordered_set<const TPDFObject*> visited;
    for (TPDFDictionary* d = Start; d && visited.insert(d).second;) {
        if (d->FindIndexByKeyName(Key) >= 0) return d->FindValueByKeyName(Key, true);
        d = ObjAs<TPDFDictionary>(d->FindValueByKeyName("Parent", true));
    }
    return nullptr;
}

int32_t TPDFDocument::FindPage(TPDFIndRef* PageRef) {
    if (!PageRef || !FPageTree) return 0;
    const int32_t count = FPageTree->PageCount();
    for (int32_t n = 1; n <= count; ++n) {
        TPDFIndRef* r = FPageTree->GetPageRef(n);
        if (r && r->ObjNum == PageRef->ObjNum && r->GenNum == PageRef->GenNum) return n;
    }
    return 0;
}

int32_t TPDFDocument::GetPageFromRef(TPDFIndRef* Ref) {
    int64_t total = 0;
    std::unordered_set<int64_t> visited;
    int32_t num = Ref ? Ref->ObjNum : 0, gen = Ref ? Ref->GenNum : 0;
    TPDFObject* obj = Ref ? Ref->Obj() : nullptr;
    while (visited.insert((int64_t{num} << 20) ^ gen).second) {
        auto* d = ObjAs<TPDFDictionary>(obj);
        if (!d) break;
        auto* parentRef = ObjAs<TPDFIndRef>(d->FindValueByKeyName("Parent", false));
        if (!parentRef) break;
        auto* parent = ObjAs<TPDFDictionary>(parentRef->Obj());
        if (!parent) break;
        auto* kids = ObjAs<TPDFArray>(parent->FindValueByKeyName("Kids", true));
        if (!kids) break;
        for (int32_t i = 0; i < kids->Count(); ++i) {
            auto* r = ObjAs<TPDFIndRef>(kids->GetItem(i));
            if (!r) continue;
            if (r->ObjNum == num && r->GenNum == gen) break;
            auto* k = ObjAs<TPDFDictionary>(r->Obj());
            if (!k) continue;
            const std::string kind = PageNodeKind(k);
            if (kind == "Pages") total += CountOf(k);
            else if (kind == "Page") total += 1;
        }
        num = parentRef->ObjNum;
        gen = parentRef->GenNum;
        obj = parent;
    }
    return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(total, INT32_MAX)));
}

}  // namespace velmo
