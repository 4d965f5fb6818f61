// Standard security handler of the direct-access classes: password checks,
// file and object keys, the ciphers applied to objects in place, the values
// of a new encryption dictionary and the numeric security codes. The
// padding, key derivations, revision-6 hash, object keys and ciphers are the
// document's own (TPDFSecurityHandler); this class keeps its rules for the
// strength, the permission value and the codes.
#pragma once

#include <cstdint>
#include <string>

#include "document/Security.h"

namespace velmo {

class TPDFObject;
class TPDFDictionary;

enum TSmartPDFEncrypted : uint8_t { spDecrypted, spEncrypted, spUnknownEncryption };

enum class TSmartPDFEncryptionAlgorithm : uint8_t { eaRC4, eaAES };

enum TSmartPDFEncryptionStrength : uint8_t {
    ssStd,             // RC4 40-bit, revision 2
    ss128Bit,          // RC4 128-bit, revision 3
    ssAES128Bit,       // revision 4
    ssAES256Bit,       // revision 5
    ssVariable,        // RC4 of another length
    ssAES256BitAcroX,  // revision 6
};

using TSmartPDFPermissions = TPDFPermissions;
using TSmartPDFExtraPermissions = TPDFExtraPermissions;
inline constexpr TPDFPermission spCanPrint = ppCanPrint;
inline constexpr TPDFPermission spCanCopy = ppCanCopy;
inline constexpr TPDFPermission spCanChange = ppCanChange;
inline constexpr TPDFPermission spCanAddNotes = ppCanAddNotes;
inline constexpr TPDFExtraPermission spCanFillFields = ppCanFillFields;
inline constexpr TPDFExtraPermission spCanCopyAccess = ppCanCopyAccess;
inline constexpr TPDFExtraPermission spCanAssemble = ppCanAssemble;
inline constexpr TPDFExtraPermission spCanPrintFull = ppCanPrintFull;

// The values of an encryption dictionary.
struct TSmartPDFEncryption {
    int32_t Length = 0;  // RC4: key bits; AES: the crypt filter's /Length
    int32_t R = 0;
    int32_t V = 0;
    std::string O, U;
    uint32_t P = 0;
    TSmartPDFEncryptionAlgorithm Algorithm = TSmartPDFEncryptionAlgorithm::eaRC4;
    std::string OE, UE, Perms;
    bool EncryptMetadata = true;
};

class TSmartPDFCrypt {
public:
    TSmartPDFCrypt(const TSmartPDFEncryption& Parm, TSmartPDFEncrypted Encrypted,
                   std::string FileID);

    // Accepts the password as user or owner password and fixes the object
    // keys by it; a wrong one clears the stored password.
    void SetPassword(const std::u16string& NewPassword);
    bool IsUserPassword(const std::u16string& Password);
    bool IsOwnerPassword(const std::u16string& Password);

    // Prepares a handler of an unencrypted file to encrypt it. Passwords are
    // bytes: UTF-8 for the AES-256 strengths, the ANSI code page otherwise.
    void SetupEncryption(const std::string& OwnerPassword, const std::string& UserPassword,
                         TSmartPDFEncryptionStrength Strength, TSmartPDFPermissions Perm,
                         TSmartPDFExtraPermissions ExtraPerm);

    // Takes the file's encryption dictionary as the document's handler
    // reads it: crypt filters per class of data (strings, streams, embedded
    // files, streams naming their own filter), /Identity, every key length
    // the dictionary may mean. Called before the first password.
    void ReadDictionary(TPDFDictionary* Dict);

    std::string ObjectKey(int32_t ObjNum, int32_t GenNum) const;
    // Every string and stream inside Obj, in place, under one key.
    void EncryptObj(const std::string& Key, TPDFObject* Obj);
    void DecryptObj(const std::string& Key, TPDFObject* Obj);
    // Every string and stream inside object ObjNum GenNum, in place, each
    // under the method of its crypt filter and the object's key for it.
    // Decrypting needs an accepted password.
    void EncryptObject(int32_t ObjNum, int32_t GenNum, TPDFObject* Obj);
    void DecryptObject(int32_t ObjNum, int32_t GenNum, TPDFObject* Obj);
    // True when objects A and B are enciphered under the same keys (AES-256,
    // or the same numbers): moving one needs no new cipher text.
    bool SameKeys(int32_t NumA, int32_t GenA, int32_t NumB, int32_t GenB) const;

    int SecurityInfo(int SecurityItem);

    void SetFileID(std::string FileID) { FFileID = std::move(FileID); }
    const std::string& FileID() const { return FFileID; }
    TSmartPDFEncrypted Encrypted() const { return FEncrypted; }
    const TSmartPDFEncryption& Encryption() const { return FEncryption; }
    TSmartPDFEncryptionStrength EncryptionStrength() const { return FEncryptionStrength; }
    const std::u16string& Password() const { return FPassword; }
    uint32_t GetPermKey() const { return FCore.PermKey; }
    const std::string& GetOwnerKey() const { return FCore.OwnerKey; }
    const std::string& GetUserKey() const { return FCore.UserKey; }
    const std::string& GetOwnerEncKey() const { return FCore.OwnerEncKey; }
    const std::string& GetUserEncKey() const { return FCore.UserEncKey; }
    const std::string& GetPermsKey() const { return FCore.PermsKey; }
    const std::string& IndObjEncKey() const { return FCore.IndObjEncKey; }
    const std::string& EncryptionKey() const { return FCore.EncryptionKey; }

private:
    bool IsAES256() const;
    // The record's values from the handler's dictionary reading.
    void SyncRecord();
    bool TryPassword(const std::u16string& Password, bool& User, bool& Owner);
    TSmartPDFEncryptionStrength StrengthFromRecord() const;
    // Hands the record and the strength to the document's handler.
    void LoadCore(TSmartPDFEncryptionStrength Strength);
    bool Check(const std::u16string& Password, bool Owner);
    TPDFCryptMethod Method() const;
    void Crypt(const std::string& Key, TPDFObject* Obj, bool Encrypting);

    TSmartPDFEncryption FEncryption;
    TSmartPDFEncrypted FEncrypted = spDecrypted;
    TSmartPDFEncryptionStrength FEncryptionStrength = ssStd;
    std::u16string FPassword;
    std::string FFileID;
    // The handler's record was read from the dictionary (ReadDictionary),
    // not made from the values given to the constructor.
    bool FFromDictionary = false;
    // Key state: file keys, /O, /U, /OE, /UE, /Perms, P and the passwords
    // in bytes during a check.
    TPDFSecurityHandler FCore;
};

}  // namespace velmo
