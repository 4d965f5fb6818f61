#include "direct/SmartCrypt.h"

#include <vector>

#include "core/Objects.h"
#include "document/SecurityCrypto.h"

namespace velmo {

namespace {

TPDFEncryptionStrength CoreStrength(TSmartPDFEncryptionStrength S) {
    switch (S) {
        case ssStd: return esStd;
        case ss128Bit: return es128Bit;
        case ssAES128Bit: return esAES128Bit;
        case ssAES256Bit: return esAES256Bit;
        case ssVariable: return esVariable;
        case ssAES256BitAcroX: return esAES256BitAcroX;
    }
    return esStd;
}

bool IsAES256Strength(TSmartPDFEncryptionStrength S) {
    return S == ssAES256Bit || S == ssAES256BitAcroX;
}

}  // namespace

TSmartPDFCrypt::TSmartPDFCrypt(const TSmartPDFEncryption& Parm, TSmartPDFEncrypted Encrypted,
                               std::string FileID)
    : FEncryption(Parm), FEncrypted(Encrypted), FFileID(std::move(FileID)) {
    FCore.OnGetFirstID = [this] { return FFileID; };
    FCore.SetPermissionsKey(Parm.P);
}

bool TSmartPDFCrypt::IsAES256() const {
    return FEncryption.Algorithm == TSmartPDFEncryptionAlgorithm::eaAES && FEncryption.Length == 32;
}

TSmartPDFEncryptionStrength TSmartPDFCrypt::StrengthFromRecord() const {
    if (FEncryption.Algorithm == TSmartPDFEncryptionAlgorithm::eaAES) {
        if (FEncryption.Length == 32) return FEncryption.R == 6 ? ssAES256BitAcroX : ssAES256Bit;
        return ssAES128Bit;
    }
    const int len = FEncryption.Length;
    return len == 40 ? ssStd : (len > 40 && len < 128 ? ssVariable : ss128Bit);
}

void TSmartPDFCrypt::LoadCore(TSmartPDFEncryptionStrength Strength) {
    TPDFEncryption& e = FCore.FEncryption;
    e.DictionaryPresent = true;
    e.Extracted = true;
    e.DictionaryObjNum = -1;
    e.Length = FEncryption.Length;
    e.R = FEncryption.R;
    e.V = FEncryption.V;
    e.O = FEncryption.O;
    e.U = FEncryption.U;
    e.OE = FEncryption.OE;
    e.UE = FEncryption.UE;
    e.Perms = FEncryption.Perms;
    e.P = FEncryption.P;
    e.EncryptMetadata = FEncryption.EncryptMetadata;
    e.Algorithm = IsAES256Strength(Strength)                                        ? eaAES256
                  : FEncryption.Algorithm == TSmartPDFEncryptionAlgorithm::eaAES ? eaAES128
                                                                                  : eaRC4;
    FCore.FEncryptionStrength = CoreStrength(Strength);
}

void TSmartPDFCrypt::ReadDictionary(TPDFDictionary* Dict) {
    if (!Dict || FEncrypted != spEncrypted) return;
    TPDFEncryption& e = FCore.FEncryption;
    e = TPDFEncryption{};
    e.Extracted = true;
    e.DictionaryPresent = true;
    FCore.ReadEncryptDictionary(Dict);
    // The callers never pass the dictionary itself through the ciphers, and
    // objects renumbered on writing may take its number.
    e.DictionaryObjNum = -1;
    FFromDictionary = e.V != 0;
    if (FFromDictionary) SyncRecord();
}

void TSmartPDFCrypt::SyncRecord() {
    const TPDFEncryption& e = FCore.FEncryption;
    FEncryption.R = e.R;
    FEncryption.V = e.V;
    FEncryption.O = e.O;
    FEncryption.U = e.U;
    FEncryption.OE = e.OE;
    FEncryption.UE = e.UE;
    FEncryption.Perms = e.Perms;
    FEncryption.P = e.P;
    FEncryption.EncryptMetadata = e.EncryptMetadata;
    FEncryption.Algorithm = e.Algorithm == eaRC4 ? TSmartPDFEncryptionAlgorithm::eaRC4
                                                 : TSmartPDFEncryptionAlgorithm::eaAES;
    FEncryption.Length = e.Algorithm == eaAES256 ? 32 : e.Algorithm == eaAES128 ? 128 : e.Length;
}

bool TSmartPDFCrypt::Check(const std::u16string& Password, bool Owner) {
    if (FEncrypted == spDecrypted) return Password.empty();
    FEncryptionStrength = StrengthFromRecord();
    if (!FFromDictionary) LoadCore(FEncryptionStrength);
    const uint32_t perm = FCore.PermKey;
    const bool malformed = FCore.MalformedPermKey;
    std::string pw = IsAES256() ? seccrypto::WideToUTF8Bytes(Password)
                                : seccrypto::WideToAnsiBytes(Password);
    if (IsAES256() && pw.size() > 127) pw.resize(127);
    const bool ok = Owner ? FCore.CheckOwnerPasswordBytes(pw) : FCore.CheckUserPasswordBytes(pw);
    // The check may cut P to 16 bits for the key; the value read stays.
    FCore.PermKey = perm;
    FCore.MalformedPermKey = malformed;
    FCore.FOwnerPassword.clear();
    FCore.FUserPassword.clear();
    return ok;
}

bool TSmartPDFCrypt::IsUserPassword(const std::u16string& Password) {
    return Check(Password, false);
}

bool TSmartPDFCrypt::IsOwnerPassword(const std::u16string& Password) {
    return Check(Password, true);
}

bool TSmartPDFCrypt::TryPassword(const std::u16string& Password, bool& User, bool& Owner) {
    User = IsUserPassword(Password);
    Owner = !User && IsOwnerPassword(Password);
    return User || Owner;
}

void TSmartPDFCrypt::SetPassword(const std::u16string& NewPassword) {
    bool user = false, owner = false;
    bool ok = TryPassword(NewPassword, user, owner);
    TPDFEncryption& e = FCore.FEncryption;
    if (!ok && FFromDictionary && e.AltLength > 0 && e.AltLength != e.Length) {
        // The other key length the dictionary may mean; kept when it opens.
        std::swap(e.Length, e.AltLength);
        SyncRecord();
        ok = TryPassword(NewPassword, user, owner);
        if (!ok) {
            std::swap(e.Length, e.AltLength);
            SyncRecord();
        }
    }
    if (ok) {
        FPassword = u"!" + NewPassword;
        FCore.IndObjEncKey = FCore.EncryptionKey;
        FCore.FIsUserPassword = user;
        FCore.FIsOwnerPassword = owner;
        FCore.FPassword = NewPassword;
        FEncryptionStrength = StrengthFromRecord();
    } else {
        FPassword.clear();
    }
}

void TSmartPDFCrypt::SetupEncryption(const std::string& OwnerPassword,
                                     const std::string& UserPassword,
                                     TSmartPDFEncryptionStrength Strength,
                                     TSmartPDFPermissions Perm,
                                     TSmartPDFExtraPermissions ExtraPerm) {
    FEncryptionStrength = Strength;
    // A variable-length RC4 key is written as the 128-bit form the new
    // dictionary declares: a key of another length would not match it.
    const TSmartPDFEncryptionStrength keyStrength = Strength == ssVariable ? ss128Bit : Strength;
    if (Strength == ssAES128Bit || IsAES256Strength(Strength))
        FEncryption.Algorithm = TSmartPDFEncryptionAlgorithm::eaAES;
    if (keyStrength == ss128Bit || keyStrength == ssAES128Bit) FEncryption.Length = 128;
    else if (keyStrength == ssStd) FEncryption.Length = 40;
    else FEncryption.Length = 32;
    FEncryption.R = 0;  // a new file: the strength decides the rules
    LoadCore(keyStrength);
    FCore.FOwnerPassword = OwnerPassword;
    FCore.FUserPassword = UserPassword;
    FCore.FPermissions = Perm;
    FCore.FExtraPermissions = ExtraPerm;
    FCore.CalculatePermissionsKey();
    FCore.OwnerKey.clear();
    FCore.UserKey.clear();
    if (IsAES256Strength(keyStrength))
        FCore.CalculateAES256Keys();
    else
        FCore.CalculateKeys();  // cuts P to 16 bits: a new handler's P is 0
    FCore.FOwnerPassword.clear();
    FCore.FUserPassword.clear();
    FCore.IndObjEncKey = FCore.EncryptionKey;
}

TPDFCryptMethod TSmartPDFCrypt::Method() const {
    if (FFromDictionary && FCore.FEncryption.CryptFilters) return FCore.StreamMethod();
    if (IsAES256Strength(FEncryptionStrength)) return cmAESV3;
    return FEncryption.Algorithm == TSmartPDFEncryptionAlgorithm::eaAES ? cmAESV2 : cmRC4;
}

std::string TSmartPDFCrypt::ObjectKey(int32_t ObjNum, int32_t GenNum) const {
    return FCore.GetObjectKey(ObjNum, GenNum, Method());
}

void TSmartPDFCrypt::Crypt(const std::string& Key, TPDFObject* Obj, bool Encrypting) {
    const TPDFCryptMethod method = Method();
    auto apply = [&](std::string_view Data) {
        return Encrypting ? EncryptMethodData(method, Key, Data)
                          : DecryptMethodData(method, Key, Data);
    };
    std::vector<TPDFObject*> stack{Obj};
    while (!stack.empty()) {
        TPDFObject* o = stack.back();
        stack.pop_back();
        if (!o) continue;
        if (auto* s = ObjAs<TPDFString>(o)) {
            s->SetTo(apply(s->AsString()));
        } else if (auto* st = ObjAs<TPDFStream>(o)) {
            TPDFDictionary* d = st->Dictionary();
            if (!Encrypting && d) {
                auto* type = ObjAs<TPDFName>(d->FindValueByKeyName("Type", false));
                if (type && type->Name() == "XRef") continue;
                if (type && type->Name() == "Metadata" && !FEncryption.EncryptMetadata) continue;
            }
            st->SetStream(apply(st->Stream()));
            stack.push_back(d);
        } else if (auto* d = ObjAs<TPDFDictionary>(o)) {
            for (const TPDFEntry& e : d->GetEntries()) stack.push_back(e.Value);
        } else if (auto* a = ObjAs<TPDFArray>(o)) {
            for (TPDFObject* item : a->LiveItems()) stack.push_back(item);
        }
    }
}

void TSmartPDFCrypt::EncryptObject(int32_t ObjNum, int32_t GenNum, TPDFObject* Obj) {
    FCore.EncryptObject(ObjNum, GenNum, Obj);
}

void TSmartPDFCrypt::DecryptObject(int32_t ObjNum, int32_t GenNum, TPDFObject* Obj) {
    if (FEncrypted != spEncrypted || FPassword.empty()) return;
    FCore.DecryptObject(ObjNum, GenNum, Obj);
}

bool TSmartPDFCrypt::SameKeys(int32_t NumA, int32_t GenA, int32_t NumB, int32_t GenB) const {
    for (TPDFCryptMethod m :
         {FCore.StringMethod(), FCore.StreamMethod(), FCore.EmbeddedFileMethod()})
        if (FCore.GetObjectKey(NumA, GenA, m) != FCore.GetObjectKey(NumB, GenB, m)) return false;
    // Streams that name their own filter.
    for (const auto& [name, m] : FCore.FEncryption.Filters)
        if (FCore.GetObjectKey(NumA, GenA, m) != FCore.GetObjectKey(NumB, GenB, m)) return false;
    return true;
}

void TSmartPDFCrypt::EncryptObj(const std::string& Key, TPDFObject* Obj) { Crypt(Key, Obj, true); }

void TSmartPDFCrypt::DecryptObj(const std::string& Key, TPDFObject* Obj) {
    Crypt(Key, Obj, false);
}

int TSmartPDFCrypt::SecurityInfo(int SecurityItem) {
    if (FEncrypted == spUnknownEncryption) return 9;
    if (FEncrypted == spDecrypted) {
        switch (SecurityItem) {
            case 0: return 0;
            case 1:
            case 2: return 2;
            case 3: return 4;
            case 4: case 5: case 6: case 7: case 8: case 9: return 6;
            default: return 11;
        }
    }
    const uint32_t p = FCore.PermKey;
    const TSmartPDFEncryptionStrength strength = StrengthFromRecord();
    const int len = FEncryption.Length;
    const bool variable = len > 40 && len < 128;
    // Checks made to answer leave the keys in use as they were.
    auto checked = [&](const std::u16string& Password, bool Owner) {
        const TPDFSecurityHandler saved = FCore;
        const TSmartPDFEncryptionStrength savedStrength = FEncryptionStrength;
        const bool ok = Check(Password, Owner);
        FCore = saved;
        FCore.OnGetFirstID = [this] { return FFileID; };
        FEncryptionStrength = savedStrength;
        return ok;
    };
    const std::u16string stored = FPassword.size() > 1 ? FPassword.substr(1, 32) : u"";
    auto bit = [&](uint32_t b) { return (p & b) != 0; };
    const bool extraStrength = strength == ss128Bit || strength == ssAES128Bit;
    switch (SecurityItem) {
        case 0: return 1;
        case 1: return checked(u"", false) ? 2 : 3;
        // 2: no owner password only when the empty password is the owner's.
        case 2: return checked(u"", true) ? 2 : 3;
        case 3:
            if (!bit(4)) return 5;
            return strength == ssStd || bit(2048) ? 4 : 10;
        case 4: return bit(8) ? 6 : 5;
        case 5: return bit(16) ? 6 : 5;
        case 6: return bit(32) ? 6 : 5;
        case 7: return extraStrength && bit(256) ? 6 : 5;
        case 8: return extraStrength && bit(512) ? 6 : 5;
        case 9: return extraStrength && bit(1024) ? 6 : 5;
        case 10: {
            if (variable) return 14;
            switch (strength) {
                case ssStd: return 7;
                case ss128Bit: return 8;
                case ssAES128Bit: return 12;
                case ssAES256Bit: return 13;
                case ssAES256BitAcroX: return 15;
                case ssVariable: return 11;
            }
            return 11;
        }
        case 11: return checked(stored, false) ? 3 : 2;
        case 12: return checked(stored, true) ? 3 : 2;
        case 13: return variable ? len : 0;
        default: return 11;
    }
}

}  // namespace velmo
