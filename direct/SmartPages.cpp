// Page operations of the direct-access document: adding, hiding and moving
// pages, size, rotation and boxes, inherited attributes pushed down, and the
// content streams of a page. Every object changed is recorded in the
// changed-object table so that the next incremental save carries it.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/Digests.h"
#include "core/Objects.h"
#include "core/Rectangle.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "direct/SmartCrypt.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"

namespace velmo {

namespace {

const char* BoxKey(int32_t BoxIndex) {
    static constexpr const char* kKeys[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
    return BoxIndex >= 1 && BoxIndex <= 5 ? kKeys[BoxIndex - 1] : nullptr;
}

// The 0-based position of a 1-based layer number; -1 for none.
int32_t LayerIndex(int32_t Layer) { return Layer >= 1 ? Layer - 1 : -1; }

TPDFIndRef* RefIn(TPDFStructure* S, const TPDFIndRef* R) {
    return S->NewIndirectRef(R->ObjNum, R->GenNum);
}

// << /Type /Page /Parent Parent /MediaBox [0 0 612 792] /Resources << >> >>
TPDFDictionary* BlankPage(TPDFStructure* S, const TPDFIndRef* Parent) {
    TPDFDictionary* d = S->NewDictionary();
    d->Add("Type", S->NewCommonName("Page"));
    d->Add("Parent", RefIn(S, Parent));
    d->Add("MediaBox", S->NewIntArray({0, 0, 612, 792}));
    d->Add("Resources", S->NewDictionary());
    return d;
}

// The four numbers written into Box: in place when it holds exactly four
// numbers, else after clearing it.
void FillBox(TPDFArray* Box, const double (&V)[4]) {
    if (Box->Count() == 4 && Box->AllItemsNumeric()) {
        for (int32_t i = 0; i < 4; ++i) ObjAs<TPDFNumeric>(Box->GetItem(i))->SetTo(V[i]);
        return;
    }
    Box->Clear();
    for (double v : V) Box->Add(Box->Owner()->NewNumeric(v));
}

// Where a page sits in the tree: its parent, the parent's kids (resolved)
// with the number of the object that holds them, and the page's index.
struct TPagePlace {
    TPDFIndRef* ParentRef = nullptr;
    TPDFDictionary* Parent = nullptr;
    TPDFArray* Kids = nullptr;
    int32_t Holder = 0;
    int32_t Index = -1;
};

// False unless the page's /Parent is a Pages node whose kids list the page.
bool FindPlace(TSmartPDFDocument& D, TPDFIndRef* PageRef, TPagePlace& P) {
    P = {};
    TPDFDictionary* page = D.GetRefDict(PageRef);
    if (!page) return false;
    P.ParentRef = ObjAs<TPDFIndRef>(page->FindValueByKeyName("Parent", false));
    P.Parent = D.GetRefDict(P.ParentRef);
    if (!P.Parent) return false;
    TPDFObject* k = P.Parent->FindValueByKeyName("Kids", false);
    P.Holder = P.ParentRef->ObjNum;
    if (auto* r = ObjAs<TPDFIndRef>(k)) {
        P.Holder = r->ObjNum;
        k = D.GetObject(r->ObjNum, nullptr);
    }
    P.Kids = ObjAs<TPDFArray>(k);
    if (!P.Kids) return false;
    P.Index = P.Kids->ItemIndexMatch(PageRef);
    return P.Index >= 0;
}

// Records the object that holds the kids of a place.
void RecordKids(TSmartPDFDocument& D, const TPagePlace& P) {
    if (P.Holder == P.ParentRef->ObjNum)
        D.UpdateObject(P.Holder, P.Parent);
    else
        D.UpdateObject(P.Holder, P.Kids);
}

// Writes V under Key of the page: into the array a reference names (that
// array recorded), into the page's own array, or as a new array.
void WriteBox(TSmartPDFDocument& D, TPDFIndRef* PageRef, TPDFDictionary* Page, const char* Key,
              const double (&V)[4]) {
    TPDFObject* v = Page->FindValueByKeyName(Key, false);
    if (auto* r = ObjAs<TPDFIndRef>(v)) {
        if (auto* a = ObjAs<TPDFArray>(D.GetObject(r->ObjNum, nullptr))) {
            FillBox(a, V);
            D.UpdateObject(r->ObjNum, a);
            return;
        }
    } else if (auto* a = ObjAs<TPDFArray>(v)) {
        FillBox(a, V);
        D.UpdateObject(PageRef->ObjNum, Page);
        return;
    }
    Page->Add(Key, Page->Owner()->NewDoubleArray({V[0], V[1], V[2], V[3]}));
    D.UpdateObject(PageRef->ObjNum, Page);
}

// Puts Data into stream ObjNum as the file must store it: uncompressed and,
// in an encrypted file, enciphered with the object's key, so that readers
// deciphering it get Data back.
void StoreData(TSmartPDFDocument& D, int32_t ObjNum, TPDFStream* Stream, std::string Data) {
    Stream->SetTo(std::move(Data), false);
    TSmartPDFInfo* info = D.SmartInfo();
    if (!info || info->Crypt().Encrypted() != spEncrypted) return;
    // Once every object was deciphered for a plain save, the trailer no
    // longer names the encryption and nothing is enciphered again.
    TPDFDictionary* trailer = D.Reader().TrailerDict();
    if (!trailer || trailer->FindIndexByKeyName("Encrypt") < 0) return;
    // Only the data is enciphered: the dictionary keeps its stored form.
    TPDFStructure scratch;
    TPDFStream* plain = scratch.NewStream(Stream->Stream(), false);
    info->Crypt().EncryptObject(ObjNum, D.GetGenNum(ObjNum), plain);
    Stream->SetStream(plain->Stream());
}

}  // namespace

// ---- Adding pages ----

TPDFIndRef* TSmartPDFDocument::NewPage() {
    if (!FPagesDict || !FPagesRef) return nullptr;
    TPDFArray* kids = PageKids();
    if (!kids) return nullptr;
    const int32_t count = PageCount();
    TPDFIndRef* ref = AddNewObject(BlankPage(FLocalStructure.get(), FPagesRef));
    if (!ref) return nullptr;
    kids->Add(RefIn(kids->Owner(), ref));
    FPagesDict->Add("Count", FPagesDict->Owner()->NewNumeric(static_cast<double>(count) + 1));
    UpdateObject(FPagesRef->ObjNum, FPagesDict);
    return ref;
}

void TSmartPDFDocument::NewPages(int32_t PageCount) {
    if (!FPagesDict || !FPagesRef || PageCount <= 0) return;
    TPDFArray* kids = PageKids();
    if (!kids) return;
    const int32_t count = this->PageCount();
    int32_t added = 0;
    for (; added < PageCount; ++added) {
        TPDFIndRef* ref = AddNewObject(BlankPage(FLocalStructure.get(), FPagesRef));
        if (!ref) break;  // no numbers left
        kids->Add(RefIn(kids->Owner(), ref));
    }
    FPagesDict->Add("Count", FPagesDict->Owner()->NewNumeric(static_cast<double>(count) + added));
    UpdateObject(FPagesRef->ObjNum, FPagesDict);
}

void TSmartPDFDocument::AddPages(int32_t ObjNum, int32_t GenNum, int32_t Count) {
    if (!FPagesDict || !FPagesRef) return;
    TPDFArray* kids = PageKids();
    if (!kids) return;
    kids->Add(kids->Owner()->NewIndirectRef(ObjNum, GenNum));
    const int32_t total = static_cast<int32_t>(
        std::min<int64_t>(int64_t{std::max(Count, 0)} + PageCount(), INT32_MAX));
    FPagesDict->Add("Count", FPagesDict->Owner()->NewNumeric(total));
    UpdateObject(FPagesRef->ObjNum, FPagesDict);
    // The pages added are objects of another file, which no walk of this
    // one reaches and no bound by this file's objects may cut: the count
    // just written is what the tree holds, for the next call too.
    FWalkedPages = total;
    FWalkedRoot = FPagesDict;
    FWalkedStated = total;
}

void TSmartPDFDocument::SetPagesParent(int32_t ObjNum, int32_t GenNum) {
    if (!FPagesDict || !FPagesRef) return;
    UpdateObject(FPagesRef->ObjNum, FPagesDict);
    TPDFStructure* s = FPagesDict->Owner();
    FPagesDict->Add("Parent", s->NewIndirectRef(ObjNum, GenNum));
    auto* type = ObjAs<TPDFName>(FPagesDict->FindValueByKeyName("Type", false));
    if (!type || type->Name() != "Pages") FPagesDict->Add("Type", s->NewCommonName("Pages"));
}

// ---- Removing and moving ----

bool TSmartPDFDocument::HidePage(TPDFIndRef* PageRef) {
    // A page its parent does not list is left alone: lowering the counts
    // for it would make them disagree with the kids.
    TPagePlace place;
    if (!FindPlace(*this, PageRef, place)) return false;
    place.Kids->Delete(place.Index);
    RecordKids(*this, place);
    AdjustPageCount(place.ParentRef, -1);
    return true;
}

void TSmartPDFDocument::AdjustPageCount(TPDFIndRef* PageNodeRef, int32_t Change) {
    std::unordered_set<int32_t> seen;
    TPDFIndRef* ref = PageNodeRef;
    while (ref) {
        // A node met again closes a cycle: its count has moved already.
        if (!seen.insert(ref->ObjNum).second) break;
        TPDFDictionary* node = GetRefDict(ref);
        if (!node) break;
        UpdateObject(ref->ObjNum, node);
        TPDFObject* c = node->FindValueByKeyName("Count", false);
        if (auto* r = ObjAs<TPDFIndRef>(c)) {
            if (auto* n = ObjAs<TPDFNumeric>(GetObject(r->ObjNum, nullptr))) {
                n->SetTo(n->AsDouble() + Change);
                // The number is an object of its own, which the save must
                // carry too.
                UpdateObject(r->ObjNum, n);
            }
        } else if (auto* n = ObjAs<TPDFNumeric>(c)) {
            n->SetTo(n->AsDouble() + Change);
        }
        ref = ObjAs<TPDFIndRef>(node->FindValueByKeyName("Parent", false));
    }
}

bool TSmartPDFDocument::MovePage(TPDFIndRef* PageRef, TPDFIndRef* TargetPageRef, bool Before) {
    if (!PageRef || !TargetPageRef) return false;
    // Both places are checked before anything changes: a target its parent
    // does not list would leave the page out of the tree.
    TPagePlace page, target;
    if (!FindPlace(*this, PageRef, page) || !FindPlace(*this, TargetPageRef, target)) return false;
    if (PageRef->Output() == TargetPageRef->Output()) return false;
    // A Pages node moved below itself would cut its subtree off the root
    // and close a cycle.
    {
        std::unordered_set<int32_t> seen;
        TPDFIndRef* up = target.ParentRef;
        while (up && seen.insert(up->ObjNum).second) {
            if (up->ObjNum == PageRef->ObjNum) return false;
            TPDFDictionary* node = GetRefDict(up);
            up = node ? ObjAs<TPDFIndRef>(node->FindValueByKeyName("Parent", false)) : nullptr;
        }
    }
    // The target's kids are recorded first, so that every later look-up
    // meets this very array.
    RecordKids(*this, target);
    TPDFIndRef* parentRef = RefIn(FLocalStructure.get(), target.ParentRef);
    if (!HidePage(PageRef)) return false;
    const int32_t at = target.Kids->ItemIndexMatch(TargetPageRef);
    if (at < 0) return false;  // not reached: the target stays listed
    target.Kids->Insert(Before ? at : at + 1, RefIn(target.Kids->Owner(), PageRef));
    AdjustPageCount(parentRef, +1);
    if (TPDFDictionary* p = GetRefDict(PageRef)) {
        p->Add("Parent", RefIn(p->Owner(), parentRef));
        UpdateObject(PageRef->ObjNum, p);
    }
    return true;
}

// ---- Size, rotation and boxes ----

void TSmartPDFDocument::SetPageSize(TPDFIndRef* Page, double PntWidth, double PntHeight) {
    TPDFDictionary* page = GetRefDict(Page);
    if (!page) return;
    const double v[4] = {0, 0, PntWidth, PntHeight};
    WriteBox(*this, Page, page, "MediaBox", v);
    WriteBox(*this, Page, page, "CropBox", v);
}

bool TSmartPDFDocument::SetPageRotation(TPDFIndRef* PageRef, int32_t Angle, int32_t Options) {
    (void)Options;
    TPDFDictionary* page = GetRefDict(PageRef);
    if (!page) return false;
    if (auto* r = ObjAs<TPDFIndRef>(page->FindValueByKeyName("Rotate", false))) {
        if (auto* n = ObjAs<TPDFNumeric>(GetObject(r->ObjNum, nullptr))) {
            n->SetTo(Angle);
            UpdateObject(r->ObjNum, n);
            return true;
        }
    }
    page->Add("Rotate", page->Owner()->NewNumeric(Angle));
    UpdateObject(PageRef->ObjNum, page);
    return true;
}

void TSmartPDFDocument::SetPageBox(TPDFIndRef* Page, int32_t BoxIndex, double X1, double Y1,
                                   double X2, double Y2) {
    const char* key = BoxKey(BoxIndex);
    TPDFDictionary* page = key ? GetRefDict(Page) : nullptr;
    if (!page) return;
    const double v[4] = {X1, Y1, X2, Y2};
    WriteBox(*this, Page, page, key, v);
}

bool TSmartPDFDocument::HasPageBox(TPDFIndRef* Page, int32_t BoxIndex) {
    const char* key = BoxKey(BoxIndex);
    TPDFDictionary* page = key ? GetRefDict(Page) : nullptr;
    return page && page->FindIndexByKeyName(key) >= 0;
}

double TSmartPDFDocument::GetPageBox(TPDFIndRef* Page, int32_t BoxIndex, TPDFDimension Dimension) {
    TPDFDictionary* page = GetRefDict(Page);
    if (!page) return 0;
    // The box asked for, then those it falls back to.
    const char* chain[3] = {};
    switch (BoxIndex) {
        case 1:
            chain[0] = "MediaBox";
            break;
        case 3:
        case 4:
        case 5:
            chain[0] = BoxKey(BoxIndex);
            chain[1] = "CropBox";
            chain[2] = "MediaBox";
            break;
        default:
            chain[0] = "CropBox";
            chain[1] = "MediaBox";
            break;
    }
    for (const char* key : chain) {
        if (!key) break;
        auto* box = ObjAs<TPDFArray>(Resolve(GetInheritedValue(page, key)));
        if (!box) continue;
        const TPDFRectangle rect(box);
        return rect.IsRectangle() ? rect.GetDimension(Dimension) : 0;
    }
    return 0;
}

int32_t TSmartPDFDocument::GetAnnotationCount(TPDFIndRef* PageRef) {
    TPDFDictionary* page = GetRefDict(PageRef);
    auto* annots =
        page ? ObjAs<TPDFArray>(Resolve(page->FindValueByKeyName("Annots", false))) : nullptr;
    return annots ? annots->Count() : 0;
}

// ---- Inherited attributes pushed down ----

void TSmartPDFDocument::FixPages() {
    TPDFIndRef* prev = nullptr;
    // Pages are objects of their own: a /Count beyond the number of objects
    // cannot be met, and once the search finds no page the counts have run
    // out for every later number too.
    const int32_t count = std::min(PageCount(), ObjectCount());
    for (int32_t p = 1; p <= count; ++p) {
        TPDFIndRef* ref = GetNextPageRef(p, prev);
        if (!ref) break;
        try {
            TPDFDictionary* page = GetRefDict(ref);
            if (page) {
                TPDFStructure* s = page->Owner();
                // Boxes are given to the page as copies: a box shared with an
                // ancestor or with another key would change with it when one
                // of them is later set in place.
                auto copy = [s](TPDFObject* Box) { return s->Decode(Box->Output()); };
                bool due = false;
                TPDFObject* media = page->FindValueByKeyName("MediaBox", false);
                if (media) {
                    media = Resolve(media);
                    if (!ObjAs<TPDFArray>(media)) media = s->NewIntArray({0, 0, 612, 792});
                } else {
                    media = Resolve(GetInheritedValue(page, "MediaBox"));
                    media =
                        ObjAs<TPDFArray>(media) ? copy(media) : s->NewIntArray({0, 0, 612, 792});
                    page->Add("MediaBox", media);
                    due = true;
                }
                if (page->FindIndexByKeyName("CropBox") < 0) {
                    TPDFObject* crop = Resolve(GetInheritedValue(page, "CropBox"));
                    page->Add("CropBox", copy(ObjAs<TPDFArray>(crop) ? crop : media));
                    due = true;
                }
                // Written into the page in memory only: the value is what the
                // page inherits anyway.
                if (page->FindIndexByKeyName("Rotate") < 0) {
                    auto* rot = ObjAs<TPDFNumeric>(Resolve(GetInheritedValue(page, "Rotate")));
                    page->Add("Rotate", s->NewNumeric(rot ? rot->AsDouble() : 0));
                }
                if (due) UpdateObject(ref->ObjNum, page);
            }
        } catch (const EVelmoError& E) {
            // This page is skipped; the walk goes on from the one before.
            FReader.Diagnostics().Add(E, "page boxes not completed");
            continue;
        }
        prev = ref;
    }
}

// ---- Content streams ----

int32_t TSmartPDFDocument::ContentStreamCount(TPDFIndRef* PageRef) {
    TPDFDictionary* page = GetRefDict(PageRef);
    if (!page) return 0;
    TPDFObject* c = page->FindValueByKeyName("Contents", false);
    if (!c) {
        page->Add("Contents", page->Owner()->NewArray());
        UpdateObject(PageRef->ObjNum, page);
        return 0;
    }
    if (auto* a = ObjAs<TPDFArray>(c)) return a->Count();
    if (auto* r = ObjAs<TPDFIndRef>(c)) {
        TPDFObject* o = GetObject(r->ObjNum, nullptr);
        if (ObjAs<TPDFStream>(o)) {
            TPDFStructure* s = page->Owner();
            page->Add("Contents", s->NewArray({RefIn(s, r)}));
            UpdateObject(PageRef->ObjNum, page);
            return 1;
        }
        if (auto* a = ObjAs<TPDFArray>(o)) return a->Count();
    }
    return 0;
}

int32_t TSmartPDFDocument::NewLayer(TPDFIndRef* PageRef) {
    TPDFDictionary* page = GetRefDict(PageRef);
    if (!page) return 0;
    TPDFObject* c = page->FindValueByKeyName("Contents", false);
    auto* direct = ObjAs<TPDFArray>(c);
    auto* ref = ObjAs<TPDFIndRef>(c);
    TPDFArray* indirect = nullptr;
    bool single = false;
    if (ref) {
        TPDFObject* o = GetObject(ref->ObjNum, nullptr);
        single = ObjAs<TPDFStream>(o) != nullptr;
        indirect = ObjAs<TPDFArray>(o);
        if (!single && !indirect) return 0;
    } else if (c && !direct) {
        return 0;
    }
    TPDFStream* stream = FLocalStructure->NewStream(std::string(), false);
    TPDFIndRef* layer = AddNewObject(stream);
    if (!layer) return 0;
    StoreData(*this, layer->ObjNum, stream, std::string());
    if (indirect) {
        indirect->Add(RefIn(indirect->Owner(), layer));
        UpdateObject(ref->ObjNum, indirect);
        return 1;
    }
    TPDFStructure* s = page->Owner();
    if (direct)
        direct->Add(RefIn(s, layer));
    else if (single)
        page->Add("Contents", s->NewArray({RefIn(s, ref), RefIn(s, layer)}));
    else
        page->Add("Contents", s->NewArray({RefIn(s, layer)}));
    UpdateObject(PageRef->ObjNum, page);
    return 1;
}

bool TSmartPDFDocument::MoveLayer(TPDFIndRef* PageRef, int32_t FromLayer, int32_t ToLayer) {
    TPDFDictionary* page = GetRefDict(PageRef);
    if (!page) return false;
    TPDFObject* c = page->FindValueByKeyName("Contents", false);
    if (!c) {
        page->Add("Contents", page->Owner()->NewArray());
        UpdateObject(PageRef->ObjNum, page);
        return true;
    }
    if (auto* a = ObjAs<TPDFArray>(c)) {
        a->Move(LayerIndex(FromLayer), LayerIndex(ToLayer));
        UpdateObject(PageRef->ObjNum, page);
        return true;
    }
    if (auto* r = ObjAs<TPDFIndRef>(c)) {
        if (auto* a = ObjAs<TPDFArray>(GetObject(r->ObjNum, nullptr))) {
            a->Move(LayerIndex(FromLayer), LayerIndex(ToLayer));
            UpdateObject(r->ObjNum, a);
            return true;
        }
    }
    return false;
}

bool TSmartPDFDocument::SetContentStream(TPDFIndRef* PageRef, int32_t Index,
                                         std::string_view Source) {
    TPDFDictionary* page = GetRefDict(PageRef);
    if (!page) return false;
    // The data of the stream Item refers to, replaced and recorded; false
    // when Item is no reference to a stream.
    auto replace = [&](TPDFObject* Item) {
        auto* r = ObjAs<TPDFIndRef>(Item);
        auto* st = r ? ObjAs<TPDFStream>(GetObject(r->ObjNum, nullptr)) : nullptr;
        if (!st) return false;
        StoreData(*this, r->ObjNum, st, std::string(Source));
        UpdateObject(r->ObjNum, st);
        return true;
    };
    TPDFObject* c = page->FindValueByKeyName("Contents", false);
    if (!c) {
        page->Add("Contents", page->Owner()->NewArray());
        UpdateObject(PageRef->ObjNum, page);
        return true;
    }
    if (auto* a = ObjAs<TPDFArray>(c)) {
        replace(a->GetItem(LayerIndex(Index)));
        return true;
    }
    auto* r = ObjAs<TPDFIndRef>(c);
    if (!r) return false;
    TPDFObject* o = GetObject(r->ObjNum, nullptr);
    if (ObjAs<TPDFStream>(o)) {
        TPDFStructure* s = page->Owner();
        TPDFIndRef* item = RefIn(s, r);
        page->Add("Contents", s->NewArray({item}));
        UpdateObject(PageRef->ObjNum, page);
        return Index == 1 && replace(item);
    }
    if (auto* a = ObjAs<TPDFArray>(o))
        return Index >= 1 && Index <= a->Count() && replace(a->GetItem(LayerIndex(Index)));
    return false;
}

void TSmartPDFDocument::ClearContents(TPDFIndRef* PageRef) {
    TPDFDictionary* page = GetRefDict(PageRef);
    if (!page) return;
    auto empty = [&](TPDFObject* Item) {
        if (auto* r = ObjAs<TPDFIndRef>(Item)) {
            if (auto* st = ObjAs<TPDFStream>(GetObject(r->ObjNum, nullptr))) {
                StoreData(*this, r->ObjNum, st, std::string());
                UpdateObject(r->ObjNum, st);
            }
        } else if (auto* st = ObjAs<TPDFStream>(Item)) {
            st->SetTo(std::string(), false);
        }
    };
    TPDFObject* c = page->FindValueByKeyName("Contents", false);
    TPDFObject* o = Resolve(c);
    if (auto* a = ObjAs<TPDFArray>(o)) {
        for (TPDFObject* item : a->LiveItems()) empty(item);
    } else if (ObjAs<TPDFStream>(o)) {
        empty(c);
    }
}

// ---- Reading contents ----

namespace {

// The data of the page's referenced content streams as the file holds them
// (changes since opening are not seen), decoded or as stored, joined by
// Glue. Without a structure of the caller's, the streams are parsed into
// one that ends with the call.
std::string ReadContents(TSmartPDFDocument& D, TPDFIndRef* PageRef, TPDFStructure* Structure,
                         bool Decoded, std::string_view Glue) {
    TPDFDictionary* page = D.GetRefDict(PageRef);
    if (!page) return {};
    TSmartPDFReader& reader = D.Reader();
    TPDFStructure scratch;
    TPDFStructure* into = Structure ? Structure : &scratch;
    TSmartPDFCrypt* crypt = D.SmartInfo() && D.SmartInfo()->Crypt().Encrypted() == spEncrypted
                                ? &D.SmartInfo()->Crypt()
                                : nullptr;
    std::string out;
    bool first = true;
    auto take = [&](TPDFIndRef* R, TPDFStream* St) {
        const bool decrypt = crypt && !reader.IsCompact(R->ObjNum);
        if (decrypt) crypt->DecryptObject(R->ObjNum, R->GenNum, St);
        if (!first) out += Glue;
        first = false;
        out += Decoded ? St->GetDecodedStream() : St->Stream();
        // A stream left in the caller's structure keeps its stored form.
        if (decrypt && Structure) crypt->EncryptObject(R->ObjNum, R->GenNum, St);
    };
    TPDFObject* c = page->FindValueByKeyName("Contents", false);
    if (auto* r = ObjAs<TPDFIndRef>(c)) {
        c = reader.GetObject(r->ObjNum, into);
        if (auto* st = ObjAs<TPDFStream>(c)) {
            take(r, st);
            return out;
        }
    }
    if (auto* a = ObjAs<TPDFArray>(c))
        for (TPDFObject* item : a->LiveItems())
            if (auto* r = ObjAs<TPDFIndRef>(item))
                if (auto* st = ObjAs<TPDFStream>(reader.GetObject(r->ObjNum, into))) take(r, st);
    return out;
}

}  // namespace

std::string TSmartPDFDocument::GetPageContents(TPDFIndRef* PageRef, TPDFStructure* Structure) {
    // One blank between streams, so that the last token of one and the
    // first of the next never run together ("ET" + "q" is not "ETq").
    return ReadContents(*this, PageRef, Structure, true, " ");
}

std::string TSmartPDFDocument::GetEncodedPageContents(TPDFIndRef* PageRef,
                                                      TPDFStructure* Structure) {
    return ReadContents(*this, PageRef, Structure, false, "");
}

std::string TSmartPDFDocument::GetPageDXPageHash1(TPDFIndRef* PageRef) {
    TPDFDictionary* page = GetRefDict(PageRef);
    if (!page) return {};
    auto truncated = [](double V) {
        return std::isfinite(V) && std::fabs(V) < 2e9 ? IntToStrA(static_cast<int32_t>(V))
                                                      : std::string("0");
    };
    std::string text = IntToStrA(PageRef->ObjNum);
    if (auto* parent = ObjAs<TPDFIndRef>(page->FindValueByKeyName("Parent", false)))
        text += IntToStrA(parent->ObjNum);
    text += IntToStrA(GetPageRotation(PageRef));
    text += truncated(GetPageWidth(PageRef));
    text += truncated(GetPageHeight(PageRef));
    text += GetEncodedPageContents(PageRef, nullptr);
    if (TPDFDictionary* res = GetPageResources(PageRef)) {
        const int32_t i = res->FindIndexByKeyName("XObject");
        if (auto* xobjects = ObjAs<TPDFDictionary>(res->GetEntry(i).Value)) {
            for (const TPDFEntry& e : xobjects->GetEntries()) {
                auto* r = ObjAs<TPDFIndRef>(e.Value);
                if (!r) continue;
                TPDFStructure scratch;
                if (auto* st = ObjAs<TPDFStream>(GetObject(r->ObjNum, &scratch)))
                    text += st->Stream();
            }
        }
    }
    return UpperCaseA(MD5DigestToHex(MD5OfString(text)));
}

}  // namespace velmo
