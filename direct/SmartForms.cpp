// Form fields, outlines and usage rights of the direct-access document. Most
// of these serve the fast merge of files: the fields, field fonts and outline
// items of an appended file are linked into the first, with the appended
// file's object numbers shifted by the merge offset.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"

namespace velmo {

namespace {

// N moved by Offset, kept within the 32-bit range (a number out of range
// names no object either way).
int32_t Shifted(int32_t N, int64_t Offset) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(N) + Offset, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---------------------------------------------------------------------------
// Form dictionary

bool TSmartPDFDocument::HasFields() const { return FAcroFormDict != nullptr; }

void TSmartPDFDocument::AddAcroForm() {
    if (FAcroFormDict || !FRootDict) return;
    TPDFStructure* s = FLocalStructure.get();
    TPDFDictionary* d = s->NewDictionary();
    d->Add("Fields", s->NewArray());
    d->Add("CO", s->NewArray());
    d->Add("NeedAppearances", s->NewBoolean(false));
    TPDFIndRef* ref = AddNewObject(d);
    if (!ref) return;
    FRootDict->Add("AcroForm", FRootDict->Owner()->NewIndirectRef(ref->ObjNum, ref->GenNum));
    RecordCatalog();
    FAcroFormRef = ref;
    FAcroFormDict = d;
}

TPDFArray* TSmartPDFDocument::FormArray(std::string_view Key) {
    if (!FAcroFormDict) return nullptr;
    TPDFObject* v = FAcroFormDict->FindValueByKeyName(Key, false);
    if (!v) {
        TPDFArray* a = FAcroFormDict->Owner()->NewArray();
        FAcroFormDict->Add(Key, a);
        return a;
    }
    return ObjAs<TPDFArray>(Resolve(v));
}

TPDFArray* TSmartPDFDocument::GetFieldsArray() { return FormArray("Fields"); }

TPDFArray* TSmartPDFDocument::GetCOArray() { return FormArray("CO"); }

bool TSmartPDFDocument::AddShiftedRefs(TPDFArray* Target, TPDFArray* Source, int32_t Offset) {
    if (!Target || !Source || Target == Source) return false;
    bool added = false;
    // Counted first: the loop appends to Target only.
    const int32_t n = Source->Count();
    for (int32_t i = 0; i < n; ++i) {
        auto* r = ObjAs<TPDFIndRef>(Source->GetItem(i));
        if (!r) continue;
        Target->Add(Target->Owner()->NewIndirectRef(Shifted(r->ObjNum, Offset), r->GenNum));
        added = true;
    }
    return added;
}

void TSmartPDFDocument::AddFields(TPDFArray* SourceFields, TPDFArray* SourceCO, int32_t Offset,
                                  bool NeedAppearances) {
    if (!FAcroFormDict || !SourceFields) return;
    const int32_t formNum = FAcroFormRef ? FAcroFormRef->ObjNum : 0;
    // An array that is an object of its own is saved only when recorded.
    if (AddShiftedRefs(GetFieldsArray(), SourceFields, Offset))
        RecordHolder(FAcroFormDict, formNum, "Fields");
    if (SourceCO && AddShiftedRefs(GetCOArray(), SourceCO, Offset))
        RecordHolder(FAcroFormDict, formNum, "CO");
    if (NeedAppearances)
        FAcroFormDict->Add("NeedAppearances", FAcroFormDict->Owner()->NewBoolean(true));
    if (formNum > 0) UpdateObject(formNum, FAcroFormDict);
}

TPDFDictionary* TSmartPDFDocument::AcroFormFonts() {
    if (!FAcroFormDict) return nullptr;
    auto cached = [this](TPDFObject* O) {
        auto* r = ObjAs<TPDFIndRef>(O);
        return r ? FindObject(r) : O;
    };
    auto* dr = ObjAs<TPDFDictionary>(cached(FAcroFormDict->FindValueByKeyName("DR", false)));
    return dr ? ObjAs<TPDFDictionary>(cached(dr->FindValueByKeyName("Font", false))) : nullptr;
}

void TSmartPDFDocument::AddFieldFonts(TPDFDictionary* FontDictionary, int32_t Offset) {
    if (!FAcroFormDict || !FontDictionary) return;
    const int32_t formNum = FAcroFormRef ? FAcroFormRef->ObjNum : 0;
    // The dictionary under Key of Holder (an indirect one resolved, with
    // its number), a direct empty one put in its place when there is none.
    auto sub = [this](TPDFDictionary* Holder, std::string_view Key, int32_t& Num, bool& Made) {
        Num = 0;
        Made = false;
        TPDFObject* v = Holder->FindValueByKeyName(Key, false);
        if (auto* r = ObjAs<TPDFIndRef>(v)) {
            if (auto* d = ObjAs<TPDFDictionary>(GetObject(r->ObjNum, nullptr))) {
                Num = r->ObjNum;
                return d;
            }
        } else if (auto* d = ObjAs<TPDFDictionary>(v)) {
            return d;
        }
        TPDFDictionary* d = Holder->Owner()->NewDictionary();
        Holder->Add(Key, d);
        Made = true;
        return d;
    };
    int32_t drNum = 0, fontNum = 0;
    bool drMade = false, fontMade = false;
    TPDFDictionary* dr = sub(FAcroFormDict, "DR", drNum, drMade);
    TPDFDictionary* fonts = sub(dr, "Font", fontNum, fontMade);
    if (fonts == FontDictionary) return;
    bool added = false;
    for (const TPDFEntry& e : FontDictionary->GetEntries()) {
        auto* r = ObjAs<TPDFIndRef>(e.Value);
        if (!r || !e.Key || fonts->FindIndexByKeyName(e.Key->Name()) >= 0) continue;
        fonts->Add(e.Key->Name(),
                   fonts->Owner()->NewIndirectRef(Shifted(r->ObjNum, Offset), r->GenNum));
        added = true;
    }
    // Whatever holds a change is recorded, so that a save carries it even
    // when no field was added before: the font dictionary's own object,
    // else /DR's, else the form.
    if (added || fontMade) {
        if (fontNum > 0)
            UpdateObject(fontNum, fonts);
        else if (drNum > 0)
            UpdateObject(drNum, dr);
        else if (formNum > 0)
            UpdateObject(formNum, FAcroFormDict);
    }
    if (drMade && formNum > 0) UpdateObject(formNum, FAcroFormDict);
}

bool TSmartPDFDocument::FormNeedAppearances() {
    if (!FAcroFormDict) return false;
    TPDFObject* v = FAcroFormDict->FindValueByKeyName("NeedAppearances", false);
    if (auto* r = ObjAs<TPDFIndRef>(v)) v = FindObject(r);
    auto* b = ObjAs<TPDFBoolean>(v);
    return b && b->AsBoolean();
}

std::u16string TSmartPDFDocument::TextOfHeld(TPDFObject* Value, int32_t Num, int32_t Gen) {
    if (auto* r = ObjAs<TPDFIndRef>(Value)) {
        Num = r->ObjNum;
        Gen = r->GenNum;
        Value = FReader.GetObject(r->ObjNum, nullptr);
    }
    if (!ObjAs<TPDFString>(Value)) return {};
    if (FSmartInfo) return FSmartInfo->TextOf(Value, Num, Gen);
    return ObjAs<TPDFString>(Value)->AsTextString();
}

std::u16string TSmartPDFDocument::GetFieldName(TPDFIndRef* FieldRef) {
    // The field and its parents, leaf first; a /Parent chain that loops
    // ends where it comes back.
    std::vector<TPDFIndRef*> chain;
    std::unordered_set<int32_t> seen;
    for (TPDFIndRef* r = FieldRef;
         r && seen.insert(r->ObjNum).second;) {
        TPDFDictionary* d = GetRefDict(r);
        if (!d) break;
        chain.push_back(r);
        r = ObjAs<TPDFIndRef>(d->FindValueByKeyName("Parent", false));
    }
    std::u16string name;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TPDFDictionary* d = GetRefDict(*it);
        if (!name.empty()) name += u'.';
        name += TextOfHeld(d ? d->FindValueByKeyName("T", false) : nullptr, (*it)->ObjNum,
                           (*it)->GenNum);
    }
    return name;
}

std::u16string TSmartPDFDocument::GetFieldValue(TPDFIndRef* FieldRef) {
    // The value is deciphered with the key of the object that holds it,
    // which for an inherited value is the ancestor's.
    int32_t num = 0, gen = 0;
    TPDFObject* v = HeldInheritedValue(FieldRef, "V", num, gen);
    if (auto* r = ObjAs<TPDFIndRef>(v)) return TextOfHeld(r, 0, 0);
    return TextOfHeld(v, num, gen);
}

// ---------------------------------------------------------------------------
// Outlines

TPDFIndRef* TSmartPDFDocument::GetOutlineRef() {
    return FRootDict ? ObjAs<TPDFIndRef>(FRootDict->FindValueByKeyName("Outlines", false))
                     : nullptr;
}

TPDFDictionary* TSmartPDFDocument::GetOutlineDict() { return GetRefDict(GetOutlineRef()); }

bool TSmartPDFDocument::HasOutline() {
    TPDFDictionary* root = GetOutlineDict();
    return root && ObjAs<TPDFIndRef>(root->FindValueByKeyName("First", false));
}

TPDFIndRef* TSmartPDFDocument::GetNamedOutlineRef(std::string_view Key) {
    TPDFDictionary* root = GetOutlineDict();
    return root ? ObjAs<TPDFIndRef>(root->FindValueByKeyName(Key, false)) : nullptr;
}

TPDFDictionary* TSmartPDFDocument::GetNamedOutlineDict(std::string_view Key) {
    return GetRefDict(GetNamedOutlineRef(Key));
}

void TSmartPDFDocument::SetOutline(TPDFIndRef* OutlineRef, int32_t Offset) {
    if (!FRootDict || !OutlineRef) return;
    FRootDict->Add("Outlines", FRootDict->Owner()->NewIndirectRef(
                                   Shifted(OutlineRef->ObjNum, Offset), OutlineRef->GenNum));
    RecordCatalog();
}

void TSmartPDFDocument::GetTopLevelOutlines(std::vector<TPDFIndRef*>& List) {
    TPDFDictionary* root = GetOutlineDict();
    if (!root) return;
    // A /Next chain that comes back to an item ends there.
    std::unordered_set<int32_t> seen;
    for (auto* r = ObjAs<TPDFIndRef>(root->FindValueByKeyName("First", false));
         r && seen.insert(r->ObjNum).second;) {
        List.push_back(FLocalStructure->NewIndirectRef(r->ObjNum, r->GenNum));
        TPDFDictionary* item = GetRefDict(r);
        r = item ? ObjAs<TPDFIndRef>(item->FindValueByKeyName("Next", false)) : nullptr;
    }
}

void TSmartPDFDocument::SetOutlineParent(const std::vector<TPDFIndRef*>& List,
                                         int32_t NewParentObjNum, int32_t NewParentGenNum) {
    for (TPDFIndRef* r : List) {
        TPDFDictionary* item = GetRefDict(r);
        auto* parent =
            item ? ObjAs<TPDFIndRef>(item->FindValueByKeyName("Parent", false)) : nullptr;
        if (!parent) continue;
        parent->ObjNum = NewParentObjNum;
        parent->GenNum = NewParentGenNum;
        UpdateObject(r->ObjNum, item);
    }
}

void TSmartPDFDocument::AppendOutline(TSmartPDFDocument& Source, int32_t Offset) {
    TPDFIndRef* rootRef = GetOutlineRef();
    TPDFDictionary* root = GetOutlineDict();
    TPDFDictionary* sourceRoot = Source.GetOutlineDict();
    if (!rootRef || !root || !sourceRoot || &Source == this) return;

    // The appended file's items take this root as parent, in the appended
    // file's numbering: the offset is added back when they are written.
    std::vector<TPDFIndRef*> appended;
    Source.GetTopLevelOutlines(appended);
    Source.SetOutlineParent(appended, Shifted(rootRef->ObjNum, -static_cast<int64_t>(Offset)),
                            rootRef->GenNum);

    std::vector<TPDFIndRef*> own;
    GetTopLevelOutlines(own);
    auto* first = ObjAs<TPDFIndRef>(sourceRoot->FindValueByKeyName("First", false));
    if (!own.empty() && first) {
        TPDFIndRef* last = own.back();
        if (TPDFDictionary* f = Source.GetRefDict(first)) {
            f->Add("Prev", f->Owner()->NewIndirectRef(
                               Shifted(last->ObjNum, -static_cast<int64_t>(Offset)), last->GenNum));
            Source.UpdateObject(first->ObjNum, f);
        }
        if (TPDFDictionary* l = GetRefDict(last)) {
            l->Add("Next",
                   l->Owner()->NewIndirectRef(Shifted(first->ObjNum, Offset), first->GenNum));
            UpdateObject(last->ObjNum, l);
        }
    }

    auto* added =
        ObjAs<TPDFNumeric>(Source.Resolve(sourceRoot->FindValueByKeyName("Count", false)));
    const double c = added ? added->AsDouble() : 0;
    auto* count = ObjAs<TPDFNumeric>(Resolve(root->FindValueByKeyName("Count", false)));
    root->Add("Count", root->Owner()->NewNumeric(count ? count->AsDouble() + c : c));

    auto* ownLast = ObjAs<TPDFIndRef>(root->FindValueByKeyName("Last", false));
    auto* sourceLast = ObjAs<TPDFIndRef>(sourceRoot->FindValueByKeyName("Last", false));
    if (ownLast && sourceLast) {
        ownLast->ObjNum = Shifted(sourceLast->ObjNum, Offset);
        ownLast->GenNum = sourceLast->GenNum;
    }
    UpdateObject(rootRef->ObjNum, root);
}

// ---------------------------------------------------------------------------
// Usage rights

bool TSmartPDFDocument::RemoveUsageRights() {
    if (!FRootDict) return false;
    TPDFObject* v = FRootDict->FindValueByKeyName("Perms", false);
    auto* ref = ObjAs<TPDFIndRef>(v);
    auto* perms = ObjAs<TPDFDictionary>(Resolve(v));
    if (!perms) return false;
    perms->DeleteEntryByKeyName("UR");
    perms->DeleteEntryByKeyName("UR3");
    if (ref)
        UpdateObject(ref->ObjNum, perms);
    else
        RecordCatalog();
    if (perms->Count() == 0) {
        FRootDict->DeleteEntryByKeyName("Perms");
        RecordCatalog();
    }
    return true;
}

}  // namespace velmo
