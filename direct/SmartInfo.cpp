#include "direct/SmartInfo.h"

#include <unordered_set>

#include "core/Objects.h"
#include "core/Structure.h"
#include "core/TextStrings.h"
#include "core/Unicode.h"
#include "direct/SmartReader.h"
#include "document/PageTreeNode.h"

namespace velmo {

namespace {

// Parents followed for a field's full name.
constexpr int kMaxFieldDepth = 64;


}  // namespace

TSmartPDFInfo::TSmartPDFInfo(TSmartPDFReader& Reader, const std::u16string& InitialPassword)
    : FReader(Reader), FVersion(Reader.Version()) {
    FReader.OnIDChange = [this](TSmartPDFReader*) { ReaderIDChange(); };
    FReader.OnObjStreamDecrypt = [this](int32_t N, TPDFStream* S) { ReaderObjStreamDecrypt(N, S); };
    ReadEncryption();
    FCrypt = std::make_unique<TSmartPDFCrypt>(FEncryption, FEncrypted, GetFileID());
    if (FEncryptDict) {
        // The document's handler reads the dictionary; references inside it
        // resolve through the reader while it does.
        TPDFStructure* store = FReader.ReaderStructure();
        TIndObjLookupEvent saved = store->OnIndObjLookup;
        store->OnIndObjLookup = [this](TObject*, int32_t Num, int32_t, TPDFObject*& Obj) {
            Obj = FReader.GetObject(Num, nullptr);
        };
        FCrypt->ReadDictionary(FEncryptDict);
        store->OnIndObjLookup = std::move(saved);
        FEncryption = FCrypt->Encryption();
    }
    FCrypt->SetPassword(InitialPassword);
}

TSmartPDFInfo::~TSmartPDFInfo() {
    FReader.OnIDChange = nullptr;
    FReader.OnObjStreamDecrypt = nullptr;
}

TPDFObject* TSmartPDFInfo::Resolve(TPDFObject* O) {
    if (auto* r = ObjAs<TPDFIndRef>(O)) return FReader.GetObject(r->ObjNum, nullptr);
    return O;
}

void TSmartPDFInfo::ReadEncryption() {
    FEncryption = {};
    TPDFDictionary* d = FReader.FindDict("Encrypt");
    if (!d) {
        FEncrypted = spDecrypted;
        return;
    }
    FEncryptDict = d;
    auto integer = [&](TPDFDictionary* D, std::string_view Key) -> int32_t {
        auto* n = ObjAs<TPDFNumeric>(Resolve(D->FindValueByKeyName(Key, false)));
        return n ? n->AsInteger() : 0;
    };
    auto bytes = [&](std::string_view Key) -> std::string {
        auto* s = ObjAs<TPDFString>(Resolve(d->FindValueByKeyName(Key, false)));
        return s ? s->AsString() : std::string();
    };
    const int32_t v = integer(d, "V");
    const int32_t r = integer(d, "R");
    const int32_t length = integer(d, "Length");
    const std::string o = bytes("O"), u = bytes("U");
    uint32_t p = 0;
    if (auto* pn = ObjAs<TPDFNumeric>(Resolve(d->FindValueByKeyName("P", false))))
        p = PermissionsFromNumber(pn->AsDouble());
    auto take = [&] {
        FEncryption.R = r;
        FEncryption.V = v;
        FEncryption.O = o;
        FEncryption.U = u;
        FEncryption.P = p;
    };
    // The standard crypt filter of a version 4 or 5 dictionary; nil when the
    // dictionary names another for strings or streams.
    auto stdCF = [&]() -> TPDFDictionary* {
        if (auto* em = ObjAs<TPDFBoolean>(Resolve(d->FindValueByKeyName("EncryptMetadata", false))))
            FEncryption.EncryptMetadata = em->AsBoolean();
        if (!NameIs(d->FindValueByKeyName("StrF", false), "StdCF") ||
            !NameIs(d->FindValueByKeyName("StmF", false), "StdCF"))
            return nullptr;
        auto* cf = ObjAs<TPDFDictionary>(Resolve(d->FindValueByKeyName("CF", false)));
        return cf ? ObjAs<TPDFDictionary>(Resolve(cf->FindValueByKeyName("StdCF", false))) : nullptr;
    };
    if (NameIs(Resolve(d->FindValueByKeyName("Filter", false)), "Standard")) {
        if ((v == 1 || v == 2) && (r == 2 || r == 3)) {
            take();
            FEncryption.Length = v == 2 || (v == 1 && r == 3) ? length : 40;
        } else if (v == 4 && r == 4) {
            if (TPDFDictionary* cf = stdCF()) {
                const bool hasLen = cf->FindValueByKeyName("Length", false) != nullptr;
                if (NameIs(cf->FindValueByKeyName("CFM", false), "AESV2")) {
                    take();
                    FEncryption.Algorithm = TSmartPDFEncryptionAlgorithm::eaAES;
                    FEncryption.Length = hasLen ? integer(cf, "Length") : 128;
                } else if (NameIs(cf->FindValueByKeyName("CFM", false), "V2")) {
                    take();
                    FEncryption.Length = hasLen ? integer(cf, "Length") : 40;
                }
            }
        } else if (v == 5 && (r == 5 || r == 6)) {
            TPDFDictionary* cf = stdCF();
            if (cf && NameIs(cf->FindValueByKeyName("CFM", false), "AESV3")) {
                take();
                FEncryption.OE = bytes("OE");
                FEncryption.UE = bytes("UE");
                FEncryption.Perms = bytes("Perms");
                FEncryption.Algorithm = TSmartPDFEncryptionAlgorithm::eaAES;
                const bool hasLen = cf->FindValueByKeyName("Length", false) != nullptr;
                FEncryption.Length = hasLen ? integer(cf, "Length") : 32;
                if (FEncryption.Length == 256) FEncryption.Length = 32;
            }
        }
    }
    FEncrypted = v != 0 ? spEncrypted : spUnknownEncryption;
}

std::string TSmartPDFInfo::GetFileID() {
    TPDFDictionary* t = FReader.TrailerDict();
    if (!t) return {};
    auto* id = ObjAs<TPDFArray>(Resolve(t->FindValueByKeyName("ID", false)));
    if (!id || id->Count() < 1) return {};
    auto* s = ObjAs<TPDFString>(id->GetItem(0));
    return s ? s->AsString() : std::string();
}

void TSmartPDFInfo::GetBasic() {
    ReadCatalog();
    ReadAcroForm();
}

void TSmartPDFInfo::ReadCatalog() {
    if (!FReader.TrailerDict()) return;
    FRootRef = FReader.FindDictRef("Root");
    FRootDict = FReader.FindDict("Root");
    FInfoRef = FReader.FindDictRef("Info");
    FInfoDict = FReader.FindDict("Info");
    if (!FRootDict) return;
    TPDFObject* pages = FRootDict->FindValueByKeyName("Pages", false);
    if (auto* r = ObjAs<TPDFIndRef>(pages)) {
        FPagesRef = r;
        pages = FReader.GetObject(r->ObjNum, nullptr);
    }
    FPagesDict = ObjAs<TPDFDictionary>(pages);
    if (!FPagesDict) return;
    TPDFStructure looked;
    if (IsPageTreeNode(FPagesDict, FPagesRef ? FPagesRef->ObjNum : 0, [&](TPDFObject* V) {
            if (auto* r = ObjAs<TPDFIndRef>(V)) return FReader.GetObject(r->ObjNum, &looked);
            return V;
        })) {
        if (auto* n = ObjAs<TPDFNumeric>(Resolve(FPagesDict->FindValueByKeyName("Count", false))))
            FPageCount = n->AsInteger();
    }
}

void TSmartPDFInfo::ReadAcroForm() {
    if (!FRootDict) return;
    FAcroFormDict = ObjAs<TPDFDictionary>(Resolve(FRootDict->FindValueByKeyName("AcroForm", false)));
    if (!FAcroFormDict) return;
    if (auto* f = ObjAs<TPDFArray>(Resolve(FAcroFormDict->FindValueByKeyName("Fields", false))))
        FFieldCount = f->Count();
}

bool TSmartPDFInfo::CheckPassword(const std::u16string& Password) {
    return FCrypt->IsUserPassword(Password) || FCrypt->IsOwnerPassword(Password);
}

void TSmartPDFInfo::SetPassword(const std::u16string& Password) {
    FPassword = Password;
    FCrypt->SetPassword(Password);
    ReadCatalog();
}

bool TSmartPDFInfo::IsOwnerPassword() { return FCrypt->IsOwnerPassword(FPassword); }

std::string TSmartPDFInfo::SecurityInfo(int Item) {
    return std::to_string(FCrypt->SecurityInfo(Item));
}

void TSmartPDFInfo::CryptObject(TPDFObject* Obj, int32_t ObjNum, int32_t GenNum) {
    FCrypt->EncryptObject(ObjNum, GenNum, Obj);
}

void TSmartPDFInfo::DecryptObject(TPDFObject* Obj, int32_t ObjNum, int32_t GenNum) {
    FCrypt->DecryptObject(ObjNum, GenNum, Obj);
}

std::u16string TSmartPDFInfo::TextOf(TPDFObject* Value, int32_t ObjNum, int32_t GenNum) {
    // Cached objects keep their stored form: a copy is deciphered.
    TPDFStructure scratch;
    TPDFObject* v = Value;
    const bool decrypt =
        FCrypt->Encrypted() == spEncrypted && ObjNum > 0 && !FReader.IsCompact(ObjNum);
    if (decrypt) {
        if (auto* s = ObjAs<TPDFString>(Value)) {
            v = scratch.NewString(s->AsString(), smLiteral);
        } else if (ObjAs<TPDFStream>(Value)) {
            v = FReader.GetObject(ObjNum, &scratch);
        }
        DecryptObject(v, ObjNum, GenNum);
    }
    if (auto* s = ObjAs<TPDFString>(v)) return s->AsTextString();
    if (auto* st = ObjAs<TPDFStream>(v)) return st->GetDecodedTextStream();
    return {};
}

TPDFObject* InformationEntry(TPDFDictionary* Info, TPDFIndRef* InfoRef, std::string_view Key,
                             const std::function<TPDFObject*(int32_t ObjNum)>& Fetch,
                             int32_t& Num, int32_t& Gen) {
    Num = InfoRef ? InfoRef->ObjNum : 0;
    Gen = InfoRef ? InfoRef->GenNum : 0;
    if (!Info) return nullptr;
    TPDFObject* v = Info->FindValueByKeyName(Key, false);
    if (auto* r = ObjAs<TPDFIndRef>(v)) {
        Num = r->ObjNum;
        Gen = r->GenNum;
        v = Fetch(r->ObjNum);
    }
    return v;
}

std::u16string TSmartPDFInfo::GetInfoValue(const std::string& Key) {
    int32_t num = 0, gen = 0;
    TPDFObject* v = InformationEntry(
        FInfoDict, FInfoRef, Key, [&](int32_t n) { return FReader.GetObject(n, nullptr); }, num, gen);
    return v ? TextOf(v, num, gen) : std::u16string();
}

std::string TSmartPDFInfo::GetMetadata() {
    if (!FRootDict) return {};
    TPDFObject* m = FRootDict->FindValueByKeyName("Metadata", false);
    auto* ref = ObjAs<TPDFIndRef>(m);
    auto* s = ObjAs<TPDFStream>(Resolve(m));
    if (!s || !s->Dictionary() || !NameIs(s->Dictionary()->FindValueByKeyName("Type", false), "Metadata"))
        return {};
    TPDFDictionary* d = s->Dictionary();
    if (!NameIs(Resolve(d->FindValueByKeyName("Subtype", false)), "XML") &&
        !NameIs(Resolve(d->FindValueByKeyName("SubType", false)), "XML"))
        return {};
    // An encrypted file's metadata is deciphered on a fresh copy unless the
    // file leaves it in clear.
    if (ref && FCrypt->Encrypted() == spEncrypted && FEncryption.EncryptMetadata &&
        !FReader.IsCompact(ref->ObjNum)) {
        TPDFStructure scratch;
        if (auto* copy = ObjAs<TPDFStream>(FReader.GetObject(ref->ObjNum, &scratch))) {
            DecryptObject(copy, ref->ObjNum, ref->GenNum);
            return copy->GetDecodedStream();
        }
    }
    return s->GetDecodedStream();
}

bool TSmartPDFInfo::ContainsUsageRights() {
    if (!FRootDict) return false;
    auto* perms = ObjAs<TPDFDictionary>(Resolve(FRootDict->FindValueByKeyName("Perms", false)));
    return perms && ObjAs<TPDFDictionary>(Resolve(perms->FindValueByKeyName("UR3", false)));
}

std::u16string TSmartPDFInfo::GetUsageRightsName() {
    if (!ContainsUsageRights()) return {};
    auto* perms = ObjAs<TPDFDictionary>(Resolve(FRootDict->FindValueByKeyName("Perms", false)));
    auto* ur3 = ObjAs<TPDFDictionary>(Resolve(perms->FindValueByKeyName("UR3", false)));
    auto* name = ObjAs<TPDFString>(Resolve(ur3->FindValueByKeyName("Name", false)));
    return name ? name->AsTextString() : std::u16string();
}

bool TSmartPDFInfo::IsBlankSignatureField(TPDFDictionary* D) {
    auto nameOk = [&](std::string_view Key, std::string_view Want) {
        auto* n = ObjAs<TPDFName>(D->FindValueByKeyName(Key, false));
        return !n || n->Name() == Want;
    };
    if (!nameOk("Type", "Annot") || !nameOk("Subtype", "Widget") || !nameOk("FT", "Sig"))
        return false;
    TPDFObject* v = D->FindValueByKeyName("V", false);
    return !ObjAs<TPDFIndRef>(v) && !ObjAs<TPDFDictionary>(v);
}

std::u16string TSmartPDFInfo::GetFieldFullName(TPDFDictionary* Field, int32_t ObjNum,
                                               int32_t GenNum) {
    // Parents first, without recursion; a loop or a deep chain ends the walk.
    std::vector<std::u16string> parts;
    std::unordered_set<int32_t> seen{ObjNum};
    TPDFDictionary* f = Field;
    int32_t num = ObjNum, gen = GenNum;
    for (int depth = 0; f && depth < kMaxFieldDepth; ++depth) {
        parts.push_back(TextOf(f->FindValueByKeyName("T", false), num, gen));
        auto* parent = ObjAs<TPDFIndRef>(f->FindValueByKeyName("Parent", false));
        if (!parent || !seen.insert(parent->ObjNum).second) break;
        num = parent->ObjNum;
        gen = parent->GenNum;
        f = ObjAs<TPDFDictionary>(FReader.GetObject(num, nullptr));
        if (!f) parts.push_back(u"");
    }
    std::u16string name;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (it != parts.rbegin()) name += u".";
        name += *it;
    }
    return name;
}

void TSmartPDFInfo::GetBlankSignatureNames(std::vector<std::string>& SL) {
    const size_t c = SL.size();
    SL.push_back("0");
    if (!FAcroFormDict) return;
    auto* fields = ObjAs<TPDFArray>(Resolve(FAcroFormDict->FindValueByKeyName("Fields", false)));
    if (!fields) return;
    int count = 0;
    for (TPDFObject* item : fields->LiveItems()) {
        auto* r = ObjAs<TPDFIndRef>(item);
        if (!r) continue;
        const int32_t num = r->ObjNum, gen = r->GenNum;
        auto* d = ObjAs<TPDFDictionary>(FReader.GetObject(num, nullptr));
        if (!d || !IsBlankSignatureField(d)) continue;
        ++count;
        SL.push_back(WideToUTF8(GetFieldFullName(d, num, gen)));
    }
    SL[c] = std::to_string(count);
}

TPDFDictionary* TSmartPDFInfo::Encrypt(const std::string& Owner, const std::string& User,
                                       TSmartPDFEncryptionStrength Strength,
                                       TSmartPDFPermissions Perm,
                                       TSmartPDFExtraPermissions ExtraPerm, int32_t NewObjNum) {
    FCrypt->SetupEncryption(Owner, User, Strength, Perm, ExtraPerm);
    TPDFDictionary* t = FReader.TrailerDict();
    if (!t) return nullptr;
    TPDFStructure* s = t->Owner();
    t->DeleteEntryByKeyName("Encrypt");
    t->Add("Encrypt", s->NewIndirectRef(NewObjNum, 0));
    if (auto* size = ObjAs<TPDFNumeric>(t->FindValueByKeyName("Size", false)))
        size->SetTo(size->AsDouble() + 1);
    TPDFDictionary* d = s->NewDictionary();
    auto num = [&](const char* Key, double V) { d->Add(Key, s->NewNumeric(V)); };
    auto name = [&](const char* Key, const char* V) { d->Add(Key, s->NewName(V)); };
    auto hex = [&](const char* Key, const std::string& V) { d->Add(Key, s->NewString(V, smHex)); };
    auto filters = [&](int Len, const char* CFM) {
        name("StrF", "StdCF");
        name("StmF", "StdCF");
        TPDFDictionary* std = s->NewDictionary();
        std->Add("AuthEvent", s->NewName("DocOpen"));
        std->Add("Length", s->NewNumeric(Len));
        std->Add("CFM", s->NewName(CFM));
        TPDFDictionary* cf = s->NewDictionary();
        cf->Add("StdCF", std);
        d->Add("CF", cf);
    };
    name("Filter", "Standard");
    switch (Strength) {
        case ssStd: num("V", 1); num("R", 2); break;
        case ss128Bit:
        case ssVariable: num("V", 2); num("R", 3); num("Length", 128); break;
        case ssAES128Bit:
            num("V", 4); num("R", 4); num("Length", 128);
            filters(16, "AESV2");
            break;
        case ssAES256Bit:
        case ssAES256BitAcroX:
            num("V", 5); num("R", Strength == ssAES256Bit ? 5 : 6); num("Length", 256);
            filters(32, "AESV3");
            break;
    }
    hex("O", FCrypt->GetOwnerKey());
    hex("U", FCrypt->GetUserKey());
    if (Strength == ssAES256Bit || Strength == ssAES256BitAcroX) {
        hex("OE", FCrypt->GetOwnerEncKey());
        hex("UE", FCrypt->GetUserEncKey());
        hex("Perms", FCrypt->GetPermsKey());
    }
    num("P", static_cast<double>(static_cast<int32_t>(FCrypt->GetPermKey())));
    if (Strength == ssAES128Bit || Strength == ssAES256Bit || Strength == ssAES256BitAcroX)
        FEncryption.Algorithm = TSmartPDFEncryptionAlgorithm::eaAES;
    FEncryptDict = d;
    return d;
}

void TSmartPDFInfo::ReaderIDChange() { FCrypt->SetFileID(GetFileID()); }

void TSmartPDFInfo::ReaderObjStreamDecrypt(int32_t ObjNum, TPDFStream* Stream) {
    if (FCrypt->Encrypted() == spEncrypted) DecryptObject(Stream, ObjNum, 0);
}

}  // namespace velmo
