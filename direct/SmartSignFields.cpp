#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "content/Image.h"
#include "core/Objects.h"
#include "core/Rectangle.h"
#include "core/StringHelpers.h"
#include "core/StringList.h"
#include "core/Structure.h"
#include "core/Unicode.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "platform/files/Stream.h"

namespace velmo {

// ---------------------------------------------------------------------------
// Making fields

TPDFIndRef* TSmartPDFDocument::AddNewField(const std::u16string& FieldName) {
    if (!FAcroFormDict) {
        if (!FRootDict) return nullptr;
        TPDFDictionary* form = FLocalStructure->NewDictionary();
        TPDFIndRef* formRef = AddNewObject(form);
        if (!formRef) return nullptr;
        FRootDict->Add("AcroForm", FRootDict->Owner()->NewIndirectRef(formRef->ObjNum, 0));
        RecordCatalog();
        FAcroFormDict = form;
        FAcroFormRef = formRef;
    }
    const int32_t formNum = FAcroFormRef ? FAcroFormRef->ObjNum : 0;
    if (FAcroFormDict->FindIndexByKeyName("Fields") < 0)
        FAcroFormDict->Add("Fields", FAcroFormDict->Owner()->NewArray());
    // The holder is recorded first, so the array changed below is the one
    // the table keeps.
    RecordHolder(FAcroFormDict, formNum, "Fields");
    auto* fields = ObjAs<TPDFArray>(Resolve(FAcroFormDict->FindValueByKeyName("Fields", false)));
    if (!fields) return nullptr;
    TPDFDictionary* field = FLocalStructure->NewDictionary();
    TPDFIndRef* ref = AddNewObject(field);
    if (!ref) return nullptr;
    fields->Add(fields->Owner()->NewIndirectRef(ref->ObjNum, 0));
    TPDFString* name = FLocalStructure->NewTextString(FieldName);
    if (WritesEncrypted()) FSmartInfo->CryptObject(name, ref->ObjNum, 0);
    field->Add("T", name);
    return ref;
}

int32_t TSmartPDFDocument::AddSignatureField(const std::u16string& FieldName, TPDFIndRef* PageRef) {
    TPDFIndRef* ref = AddNewField(FieldName);
    auto* field = ref ? ObjAs<TPDFDictionary>(ChangedObject(ref->ObjNum)) : nullptr;
    if (!field) return 0;
    TPDFStructure* s = FLocalStructure.get();
    field->Add("Type", s->NewName("Annot"));
    field->Add("Subtype", s->NewName("Widget"));
    field->Add("FT", s->NewName("Sig"));
    field->Add("F", s->NewNumeric(4));
    field->Add("Rect", s->NewIntArray({0, 0, 0, 0}));
    if (PageRef) {
        field->Add("P", s->NewIndirectRef(PageRef->ObjNum, PageRef->GenNum));
        LinkFieldToPage(PageRef, ref);
    }
    return ref->ObjNum;
}

void TSmartPDFDocument::LinkFieldToPage(TPDFIndRef* PageRef, TPDFIndRef* FieldRef) {
    TPDFDictionary* page = GetRefDict(PageRef);
    if (!page || !FieldRef) return;
    if (page->FindIndexByKeyName("Annots") < 0) page->Add("Annots", page->Owner()->NewArray());
    RecordHolder(page, PageRef->ObjNum, "Annots");
    auto* annots = ObjAs<TPDFArray>(Resolve(page->FindValueByKeyName("Annots", false)));
    if (!annots) return;
    annots->Add(annots->Owner()->NewIndirectRef(FieldRef->ObjNum, FieldRef->GenNum));
}

// ---------------------------------------------------------------------------
// Finding fields

TPDFIndRef* TSmartPDFDocument::FindFieldRef(const std::u16string& FieldName) {
    if (!FAcroFormDict) return nullptr;
    auto* fields = ObjAs<TPDFArray>(Resolve(FAcroFormDict->FindValueByKeyName("Fields", false)));
    if (!fields) return nullptr;
    for (int32_t i = 0; i < fields->Count(); ++i) {
        auto* ref = ObjAs<TPDFIndRef>(fields->GetItem(i));
        if (GetRefDict(ref) && GetFieldName(ref) == FieldName)
            return FLocalStructure->NewIndirectRef(ref->ObjNum, ref->GenNum);
    }
    return nullptr;
}

bool TSmartPDFDocument::HasSignatureField(const std::u16string& FieldName) {
    TPDFDictionary* field = GetRefDict(FindFieldRef(FieldName));
    return field && NameIs(Resolve(field->FindValueByKeyName("FT", false)), "Sig");
}

int32_t TSmartPDFDocument::GetSignatureObjectNumber(const std::u16string& FieldName) {
    TPDFIndRef* ref = FindFieldRef(FieldName);
    return ref ? ref->ObjNum : 0;
}

int32_t TSmartPDFDocument::GetSignatureValueObjectNumber(const std::u16string& FieldName) {
    TPDFDictionary* field = GetRefDict(FindFieldRef(FieldName));
    auto* v = field ? ObjAs<TPDFIndRef>(field->FindValueByKeyName("V", false)) : nullptr;
    return v ? v->ObjNum : 0;
}

void TSmartPDFDocument::GetSignatures(TVelmoPDFStringList& List) {
    List.Clear();
    if (!FAcroFormDict) return;
    auto* fields = ObjAs<TPDFArray>(Resolve(FAcroFormDict->FindValueByKeyName("Fields", false)));
    if (!fields) return;
    for (int32_t i = 0; i < fields->Count(); ++i) {
        auto* ref = ObjAs<TPDFIndRef>(fields->GetItem(i));
        TPDFDictionary* field = GetRefDict(ref);
        if (!field || !NameIs(Resolve(field->FindValueByKeyName("FT", false)), "Sig")) continue;
        List.AddObject(WideToUTF8(GetFieldName(ref)),
                       FLocalStructure->NewIndirectRef(ref->ObjNum, ref->GenNum));
    }
}

std::string TSmartPDFDocument::GetSignatureValue(TPDFIndRef* FieldRef, int32_t ValueKey) {
    TPDFDictionary* field = GetRefDict(FieldRef);
    auto* vRef = field ? ObjAs<TPDFIndRef>(field->FindValueByKeyName("V", false)) : nullptr;
    TPDFDictionary* value = GetRefDict(vRef);
    if (!value) return {};
    auto item = [&](std::string_view Key) {
        return Resolve(value->FindValueByKeyName(Key, false));
    };
    switch (ValueKey) {
        case 0:
        case 1: {
            auto* s = ObjAs<TPDFString>(item(ValueKey == 0 ? "Contents" : "Cert"));
            return s ? s->AsString() : std::string();
        }
        case 2:
        case 3: {
            auto* n = ObjAs<TPDFName>(item(ValueKey == 2 ? "Filter" : "SubFilter"));
            return n ? n->Name() : std::string();
        }
        case 11:
        case 12:
        case 13:
        case 14: {
            auto* range = ObjAs<TPDFArray>(item("ByteRange"));
            if (!range || range->Count() != 4) return {};
            auto* n = ObjAs<TPDFNumeric>(Resolve(range->GetItem(ValueKey - 11)));
            if (!n) return {};
            // Offsets of files past 2 GiB keep all their digits; the
            // fraction of a number that is no offset is dropped.
            const double v = std::trunc(n->AsDouble());
            if (!(v >= -9.2e18 && v <= 9.2e18)) return {};
            return Int64ToStrA(static_cast<int64_t>(v));
        }
        default:
            return {};
    }
}

// ---------------------------------------------------------------------------
// Setting fields

void TSmartPDFDocument::SetSignatureBounds(const std::u16string& FieldName, double Left, double Top,
                                           double Width, double Height) {
    TPDFIndRef* ref = FindFieldRef(FieldName);
    TPDFDictionary* field = GetRefDict(ref);
    if (!field) return;
    UpdateObject(ref->ObjNum, field);
    TPDFStructure* s = field->Owner();
    field->Add("Rect", s->NewArray({s->NewNumeric(Left), s->NewNumeric(Top - Height),
                                    s->NewNumeric(Left + Width), s->NewNumeric(Top)}));
}

void TSmartPDFDocument::SetSignatureFlags(int32_t NewFlags) {
    if (!FAcroFormDict) return;
    if (auto* n = ObjAs<TPDFNumeric>(FAcroFormDict->FindValueByKeyName("SigFlags", false))) {
        n->SetTo(NewFlags);
        FAcroFormDict->SetChanged(true);
    } else {
        FAcroFormDict->Add("SigFlags", FAcroFormDict->Owner()->NewNumeric(NewFlags));
    }
    if (FAcroFormRef) UpdateObject(FAcroFormRef->ObjNum, FAcroFormDict);
}

void TSmartPDFDocument::SetSignatureValue(const std::u16string& FieldName,
                                          std::string_view NewDict) {
    TPDFIndRef* ref = FindFieldRef(FieldName);
    TPDFDictionary* field = GetRefDict(ref);
    if (!field) return;
    UpdateObject(ref->ObjNum, field);
    auto* value = ObjAs<TPDFDictionary>(FLocalStructure->Decode(NewDict));
    if (!value) return;
    TPDFIndRef* valueRef = AddNewObject(value);
    if (!valueRef) return;
    if (WritesEncrypted()) {
        // The signature's contents are exempt from encryption, and the byte
        // range placeholder becomes plain numbers: both are patched in after
        // the file is written. Enciphered, the zeros read as other bytes and
        // the patched signature as ciphertext.
        for (const TPDFEntry& e : value->GetEntries()) {
            if (!e.Key || e.Key->Name() == "Contents" || e.Key->Name() == "ByteRange") continue;
            FSmartInfo->CryptObject(e.Value, valueRef->ObjNum, 0);
        }
    }
    field->Add("V", field->Owner()->NewIndirectRef(valueRef->ObjNum, 0));
}

void TSmartPDFDocument::SetSignatureImage(const std::u16string& FieldName,
                                          const std::string& ImageData, int32_t ImageOptions) {
    TPDFIndRef* ref = FindFieldRef(FieldName);
    TPDFDictionary* field = GetRefDict(ref);
    if (!field || ImageData.empty()) return;
    UpdateObject(ref->ObjNum, field);
    double w = 100, h = 100;
    if (auto* rect = ObjAs<TPDFArray>(Resolve(field->FindValueByKeyName("Rect", false)))) {
        TPDFRectangle r(rect);
        if (rect->Count() == 4 && rect->AllItemsNumeric()) {
            w = r.Width();
            h = r.Height();
        }
    }
    TPDFStructure* s = FLocalStructure.get();
    const bool encrypt = WritesEncrypted();
    // Every object the import makes gets a number in the table.
    std::vector<int32_t> made;
    auto previous = s->OnNewIndObj;
    s->OnNewIndObj = [&](TObject*, TPDFObject* Obj, int32_t& ObjNum, int32_t& GenNum) {
        TPDFIndRef* r = AddNewObject(Obj);
        ObjNum = r ? r->ObjNum : 0;
        GenNum = 0;
        if (r) made.push_back(r->ObjNum);
    };
    bool imported = false;
    TPDFIndRef* imageRef = nullptr;
    {
        TPDFImage image(s, "Im1", nullptr);
        image.FServices = FServices;
        image.FCompress = 1;
        TStringStream data(ImageData);
        try {
            imported = image.NewImageFromStream(data, ImageOptions);
        } catch (const std::exception&) {
            imported = false;
        }
        if (imported && image.FIndRef)
            imageRef = s->NewIndirectRef(image.FIndRef->ObjNum, image.FIndRef->GenNum);
    }
    s->OnNewIndObj = previous;
    if (encrypt)
        for (int32_t n : made)
            if (TPDFObject* o = ChangedObject(n)) FSmartInfo->CryptObject(o, n, 0);
    if (!imageRef) return;

    const std::string ws = FormatNumber(w, 5), hs = FormatNumber(h, 5);
    auto bbox = [&] {
        return s->NewArray(
            {s->NewNumeric(0), s->NewNumeric(0), s->NewNumeric(w), s->NewNumeric(h)});
    };
    auto xobjects = [&](std::string_view Name, TPDFIndRef* Ref) {
        TPDFDictionary* x = s->NewDictionary();
        x->Add(Name, s->NewIndirectRef(Ref->ObjNum, Ref->GenNum));
        TPDFDictionary* res = s->NewDictionary();
        res->Add("XObject", x);
        return res;
    };
    TPDFStream* form = s->NewStream("q " + ws + " 0 0 " + hs + " 0 0 cm /Im1 Do Q", false);
    form->Dictionary()->Add("Type", s->NewName("XObject"));
    form->Dictionary()->Add("Subtype", s->NewName("Form"));
    form->Dictionary()->Add("BBox", bbox());
    form->Dictionary()->Add("Resources", xobjects("Im1", imageRef));
    TPDFIndRef* formRef = AddNewObject(form);
    if (!formRef) return;
    TPDFStream* normal = s->NewStream("/FRM Do", false);
    normal->Dictionary()->Add("BBox", bbox());
    normal->Dictionary()->Add("Resources", xobjects("FRM", formRef));
    TPDFIndRef* normalRef = AddNewObject(normal);
    if (!normalRef) return;
    if (encrypt) {
        FSmartInfo->CryptObject(form, formRef->ObjNum, 0);
        FSmartInfo->CryptObject(normal, normalRef->ObjNum, 0);
    }
    TPDFDictionary* ap = field->Owner()->NewDictionary();
    ap->Add("N", field->Owner()->NewIndirectRef(normalRef->ObjNum, 0));
    field->Add("AP", ap);
}

}  // namespace velmo
