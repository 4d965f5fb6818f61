// Imposition in the direct-access mode: a page turned into a form XObject and
// taken out of the page tree, and such XObjects drawn onto other pages,
// scaled into a rectangle and optionally rotated. Everything written goes
// through the changed-object table.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Objects.h"
#include "core/Rectangle.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/CapturedPage.h"

namespace velmo {

namespace {

constexpr std::string_view kCapPrefix = "VelmoPDFCap";

// The number after the prefix of a capture name; 0 when it is not one.
int64_t CapNumber(std::string_view Rest) {
    int32_t v = 0;
    const char* end = Rest.data() + Rest.size();
    auto [p, ec] = std::from_chars(Rest.data(), end, v);
    return ec == std::errc() && p == end ? v : 0;
}

std::string Num(double V) { return FormatNumber(V, 5); }

// Sides of the XObject's box when they make a placement: both above 0 and
// finite. An empty or flat box would make the scales infinite.
bool UsableBox(const TPDFRectangle& R) {
    return R.IsRectangle() && std::isfinite(R.Left()) && std::isfinite(R.Bottom()) &&
           std::isfinite(R.Width()) && std::isfinite(R.Height()) && R.Width() > 0 && R.Height() > 0;
}

bool AllFinite(std::initializer_list<double> Values) {
    for (double v : Values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers shared by capture and drawing

TPDFObject* TSmartPDFDocument::HeldInheritedValue(TPDFIndRef* Ref, std::string_view Key,
                                                  int32_t& HolderNum, int32_t& HolderGen) {
    HolderNum = 0;
    HolderGen = 0;
    std::unordered_set<int32_t> climbed;
    for (TPDFIndRef* r = Ref; r;) {
        if (!climbed.insert(r->ObjNum).second) return nullptr;
        TPDFDictionary* d = GetRefDict(r);
        if (!d) return nullptr;
        if (TPDFObject* v = d->FindValueByKeyName(Key, false)) {
            HolderNum = r->ObjNum;
            HolderGen = r->GenNum;
            if (auto* vr = ObjAs<TPDFIndRef>(v)) {
                HolderNum = vr->ObjNum;
                HolderGen = vr->GenNum;
            }
            return v;
        }
        r = ObjAs<TPDFIndRef>(d->FindValueByKeyName("Parent", false));
    }
    return nullptr;
}

TPDFObject* TSmartPDFDocument::CopyForObject(TPDFObject* Src, TPDFStructure* S, int32_t FromNum,
                                             int32_t FromGen, int32_t ToNum) {
    if (!Src) return nullptr;
    TPDFObject* copy = S->Decode(Src->Output());
    if (!copy || !WritesEncrypted()) return copy;
    // Strings are enciphered with the key of the object that holds them.
    // An object the reader took from an object stream holds them plain,
    // and the writer enciphers such an object whole when it saves it.
    if (FromNum > 0 && !FReader.IsCompact(FromNum))
        FSmartInfo->DecryptObject(copy, FromNum, FromGen);
    if (!FReader.IsCompact(ToNum)) FSmartInfo->CryptObject(copy, ToNum, WriteGeneration(ToNum));
    return copy;
}

void TSmartPDFDocument::StoreStreamData(int32_t ObjNum, TPDFStream* Stream, std::string Data) {
    Stream->SetTo(std::move(Data), false);
    if (!WritesEncrypted()) return;
    // Only the data: the dictionary keeps its stored form.
    TPDFStructure scratch;
    TPDFStream* plain = scratch.NewStream(Stream->Stream(), false);
    FSmartInfo->CryptObject(plain, ObjNum, WriteGeneration(ObjNum));
    Stream->SetStream(plain->Stream());
}

TPDFStream* TSmartPDFDocument::AppendContentStream(TPDFIndRef* PageRef, int32_t& StreamNum) {
    StreamNum = 0;
    TPDFDictionary* page = GetRefDict(PageRef);
    if (!page) return nullptr;
    TPDFObject* c = page->FindValueByKeyName("Contents", false);
    auto* ref = ObjAs<TPDFIndRef>(c);
    TPDFArray* target = ObjAs<TPDFArray>(c);
    bool single = false;
    if (ref) {
        TPDFObject* o = GetObject(ref->ObjNum, nullptr);
        single = ObjAs<TPDFStream>(o) != nullptr;
        target = ObjAs<TPDFArray>(o);
        if (!single && !target) return nullptr;
    } else if (c && !target) {
        return nullptr;
    }
    TPDFStream* stream = FLocalStructure->NewStream(std::string(), false);
    TPDFIndRef* layer = AddNewObject(stream);
    if (!layer) return nullptr;
    StreamNum = layer->ObjNum;
    TPDFStructure* s = page->Owner();
    if (target && ref) {
        target->Add(target->Owner()->NewIndirectRef(layer->ObjNum, layer->GenNum));
        UpdateObject(ref->ObjNum, target);
        return stream;
    }
    if (single) {
        target = s->NewArray({s->NewIndirectRef(ref->ObjNum, ref->GenNum)});
        page->Add("Contents", target);
    } else if (!target) {
        target = s->NewArray();
        page->Add("Contents", target);
    }
    target->Add(s->NewIndirectRef(layer->ObjNum, layer->GenNum));
    UpdateObject(PageRef->ObjNum, page);
    return stream;
}

// ---------------------------------------------------------------------------
// Capture

TPDFIndRef* TSmartPDFDocument::CapturePage(TPDFIndRef* PageRef, int32_t Options) {
    LastPage = -1;
    TPDFDictionary* page = GetRefDict(PageRef);
    if (!page) return nullptr;

    TPDFStream* xobject = FLocalStructure->NewStream(GetPageContents(PageRef, nullptr), true);
    TPDFIndRef* ref = AddNewObject(xobject);
    if (!ref) return nullptr;
    TPDFStructure* s = FLocalStructure.get();
    TPDFDictionary* d = xobject->Dictionary();
    d->Add("Type", s->NewCommonName("XObject"));
    d->Add("Subtype", s->NewCommonName("Form"));
    d->Add("FormType", s->NewNumeric(1));
    d->Add("Filter", s->NewArray({s->NewCommonName("FlateDecode")}));

    // The box under Options' key, falling back from the bleed, trim and art
    // boxes to the crop box and from the crop box to the media box.
    const char* key = CaptureBoxName(Options);
    auto boxOf = [&](const char* Key) {
        return ObjAs<TPDFArray>(Resolve(GetInheritedValue(page, Key)));
    };
    TPDFArray* box = boxOf(key);
    if (!box && key != std::string_view("MediaBox") && key != std::string_view("CropBox"))
        box = boxOf("CropBox");
    if (!box && key != std::string_view("MediaBox")) box = boxOf("MediaBox");
    d->Add("BBox", box ? s->Decode(box->Output()) : s->NewIntArray({0, 0, 612, 792}));

    int32_t resNum = 0, resGen = 0;
    TPDFObject* res = HeldInheritedValue(PageRef, "Resources", resNum, resGen);
    if (auto* rd = ObjAs<TPDFDictionary>(Resolve(res)))
        if (TPDFObject* copy = CopyForObject(rd, s, resNum, resGen, ref->ObjNum))
            d->Add("Resources", copy);

    // The data alone is enciphered here: the resources copy already has
    // the new object's key.
    if (WritesEncrypted()) {
        TPDFStructure scratch;
        TPDFStream* plain = scratch.NewStream(xobject->Stream(), false);
        FSmartInfo->CryptObject(plain, ref->ObjNum, WriteGeneration(ref->ObjNum));
        xobject->SetStream(plain->Stream());
    }

    ClearContents(PageRef);
    HidePage(PageRef);
    return ref;
}

// ---------------------------------------------------------------------------
// Drawing

TPDFArray* TSmartPDFDocument::XObjectBBox(TPDFIndRef* XObjectRef) {
    auto* st = XObjectRef ? ObjAs<TPDFStream>(GetObject(XObjectRef->ObjNum, nullptr)) : nullptr;
    if (!st || !st->Dictionary()) return nullptr;
    return ObjAs<TPDFArray>(Resolve(st->Dictionary()->FindValueByKeyName("BBox", false)));
}

std::string TSmartPDFDocument::UseXObject(TPDFIndRef* XObjectRef, TPDFIndRef* PageRef) {
    TPDFDictionary* page = GetRefDict(PageRef);
    if (!page || !XObjectRef) return {};
    // What a change must record: (number, object) of each holder changed.
    std::vector<std::pair<int32_t, TPDFObject*>> changed;
    // The dictionary under Key of Holder, made when missing. Num and Obj
    // name what holds Holder's changes on the way in, and the result's on
    // the way out: an indirect dictionary holds its own.
    auto sub = [&](TPDFDictionary* Holder, std::string_view Key, int32_t& Num, TPDFObject*& Obj) {
        TPDFObject* v = Holder->FindValueByKeyName(Key, false);
        if (auto* r = ObjAs<TPDFIndRef>(v)) {
            if (auto* d = ObjAs<TPDFDictionary>(GetObject(r->ObjNum, nullptr))) {
                Num = r->ObjNum;
                Obj = d;
                return d;
            }
        } else if (auto* d = ObjAs<TPDFDictionary>(v)) {
            return d;
        }
        TPDFDictionary* d = Holder->Owner()->NewDictionary();
        Holder->Add(Key, d);
        changed.emplace_back(Num, Obj);
        return d;
    };
    int32_t num = PageRef->ObjNum;
    TPDFObject* holder = page;
    TPDFDictionary* resources = nullptr;
    if (page->FindIndexByKeyName("Resources") < 0) {
        // A page that inherits its resources keeps them: its own
        // dictionary starts as a copy of the inherited one, else what it
        // draws already would lose its fonts and images.
        int32_t from = 0, gen = 0;
        TPDFObject* inherited = HeldInheritedValue(PageRef, "Resources", from, gen);
        if (auto* d = ObjAs<TPDFDictionary>(Resolve(inherited)))
            resources =
                ObjAs<TPDFDictionary>(CopyForObject(d, page->Owner(), from, gen, PageRef->ObjNum));
        if (resources) {
            page->Add("Resources", resources);
            changed.emplace_back(num, holder);
        }
    }
    if (!resources) resources = sub(page, "Resources", num, holder);
    TPDFDictionary* xobjects = sub(resources, "XObject", num, holder);

    const std::string wanted = XObjectRef->Output();
    int64_t highest = 0;
    std::string name;
    for (const TPDFEntry& e : xobjects->GetEntries()) {
        const std::string& k = e.Key ? e.Key->Name() : std::string();
        if (k.compare(0, kCapPrefix.size(), kCapPrefix) == 0)
            highest = std::max(highest, CapNumber(std::string_view(k).substr(kCapPrefix.size())));
        if (e.Value && e.Value->Output() == wanted) name = k;
    }
    if (name.empty()) {
        name = std::string(kCapPrefix) + std::to_string(highest + 1);
        xobjects->Add(name,
                      xobjects->Owner()->NewIndirectRef(XObjectRef->ObjNum, XObjectRef->GenNum));
        changed.emplace_back(num, holder);
    }
    for (const auto& [n, o] : changed) UpdateObject(n, o);
    return name;
}

void TSmartPDFDocument::DrawCapturedPage(TPDFIndRef* DestPage, TPDFIndRef* XObjectRef,
                                         double PntLeft, double PntBottom, double PntWidth,
                                         double PntHeight) {
    TPDFRectangle box(XObjectBBox(XObjectRef));
    int32_t num = 0;
    TPDFStream* layer = AppendContentStream(DestPage, num);
    if (!layer || !UsableBox(box)) return;
    const double sx = PntWidth / box.Width(), sy = PntHeight / box.Height();
    const double tx = PntLeft - PntWidth * box.Left() / box.Width();
    const double ty = PntBottom - PntHeight * box.Bottom() / box.Height();
    if (!AllFinite({sx, sy, tx, ty})) return;
    const std::string name = UseXObject(XObjectRef, DestPage);
    if (name.empty()) return;
    StoreStreamData(num, layer,
                    "q " + Num(sx) + " 0 0 " + Num(sy) + " " + Num(tx) + " " + Num(ty) + " cm /" +
                        name + " Do Q ");
}

void TSmartPDFDocument::DrawRotatedCapturedPage(TPDFIndRef* DestPage, TPDFIndRef* XObjectRef,
                                                double PntLeft, double PntBottom, double PntWidth,
                                                double PntHeight, double Angle) {
    TPDFRectangle box(XObjectBBox(XObjectRef));
    int32_t num = 0;
    TPDFStream* layer = AppendContentStream(DestPage, num);
    if (!layer || !UsableBox(box)) return;
    const double a = Angle * 0.017453292519943295769;
    const double c = std::cos(a), s = std::sin(a);
    const double sx = PntWidth / box.Width(), sy = PntHeight / box.Height();
    const double tx = PntLeft - box.Left() * sx, ty = PntBottom - box.Bottom() * sy;
    if (!AllFinite({c, s, sx, sy, tx, ty})) return;
    const std::string name = UseXObject(XObjectRef, DestPage);
    if (name.empty()) return;
    StoreStreamData(num, layer,
                    "q " + Num(c) + " " + Num(s) + " " + Num(-s) + " " + Num(c) + " " + Num(tx) +
                        " " + Num(ty) + " cm " + Num(sx) + " 0 0 " + Num(sy) + " 0 0 cm /" + name +
                        " Do Q ");
}

}  // namespace velmo
