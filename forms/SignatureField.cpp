// The field side of signature fields: the signature dictionary under /V (a
// placeholder of fixed width that a signing step overwrites in place), its
// keys, and a visible appearance made of one image.
#include <string>

#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "forms/Field.h"

namespace velmo {

TPDFDictionary* TPDFField::GetSigValue() {
    if (!FSourceDict || !FStructure || !Form) return nullptr;
    if (auto* V = ObjAs<TPDFDictionary>(Own("V"))) return V;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* Sig = S.NewDictionary();
    Sig->Add("Type", S.NewName("Sig"));
    Sig->Add("Filter", S.NewName("Adobe.PPKLite"));
    Sig->Add("SubFilter", S.NewName("adbe.x509.rsa_sha1"));
    // 256 zero bytes written as hexadecimal, and four numbers of fixed
    // width: room the signature bytes and the ranges are written into.
    Sig->Add("Contents", S.Decode("<" + std::string(512, '0') + ">"));
    Sig->Add("ByteRange", S.NewIntArray({999999990, 999999991, 999999992, 999999993}));
    Sig->Add("Cert", S.NewString("", smLiteral));
    TPDFIndRef* Ref = Form->NewIndObj(Sig);
    if (!Ref) return nullptr;
    FSourceDict->Add("V", Ref);
    return Sig;
}

void TPDFField::SetSigKeyValue(std::string_view SigKey, std::string_view SigValue) {
    TPDFDictionary* Sig = GetSigValue();
    if (!Sig || SigKey.empty()) return;
    TPDFStructure& S = *FStructure;
    if (SigKey != "ExtraCert") {
        Sig->Add(SigKey, S.NewString(SigValue, smLiteral));
        return;
    }
    // One extra certificate: a single /Cert string becomes a list of two.
    auto* Cert = ObjAs<TPDFString>(FollowedEntry(Sig, "Cert"));
    if (!Cert) return;
    TPDFArray* List = S.NewArray(
        {S.NewString(Cert->AsString(), Cert->StringMode), S.NewString(SigValue, smLiteral)});
    Sig->Add("Cert", List);
}

void TPDFField::SetSignatureImage(TPDFIndRef* ImageRef, int32_t /*Options*/) {
    if (!ImageRef || !FAnnotDict || !FStructure || !Form) return;
    if (GetFieldType() != TPDFFieldType::ftSignature) return;
    TPDFStructure& S = *FStructure;

    auto* AP = ObjAs<TPDFDictionary>(FollowedEntry(FAnnotDict, "AP"));
    if (!AP) {
        AP = S.NewDictionary();
        FAnnotDict->Add("AP", AP);
    }
    auto* N = ObjAs<TPDFStream>(FollowedEntry(AP, "N"));
    if (!N) {
        TPDFIndRef* Ref = nullptr;
        N = NewRegisteredStream(Ref);
        if (!N) return;
        AP->Add("N", Ref);
    }
    TPDFDictionary* SD = N->Dictionary();
    if (!SD) return;
    auto* Resources = ObjAs<TPDFDictionary>(FollowedEntry(SD, "Resources"));
    if (!Resources) {
        Resources = S.NewDictionary();
        SD->Add("Resources", Resources);
    }
    SD->Add("Type", S.NewCommonName("XObject"));
    SD->Add("Subtype", S.NewCommonName("Form"));
    if (auto* BBox = ObjAs<TPDFArray>(FollowedEntry(SD, "BBox"))) {
        BBox->Clear();
        for (double V : {0.0, 0.0, FWidth, FHeight}) BBox->Add(S.NewNumeric(V));
    } else {
        SD->Add("BBox", S.NewDoubleArray({0, 0, FWidth, FHeight}));
    }
    auto* XObjects = ObjAs<TPDFDictionary>(FollowedEntry(Resources, "XObject"));
    if (!XObjects) {
        XObjects = S.NewDictionary();
        Resources->Add("XObject", XObjects);
    }
    // Earlier images stay listed under their own names.
    const std::string Name = "VelmoPDFIm" + NewUniqueID();
    XObjects->Add(Name, S.NewIndirectRef(ImageRef->ObjNum, ImageRef->GenNum));
    N->SetTo("q " + FormatNumber(FWidth, 4) + " 0 0 " + FormatNumber(FHeight, 4) + " 0 0 cm /" +
                 Name + " Do Q",
             true);
}

}  // namespace velmo
