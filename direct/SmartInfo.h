// What the direct-access classes need to know of a file before touching its
// pages: its encryption and the password, the catalog, the information
// dictionary, the page tree root and count, the form, the metadata, usage
// rights and blank signature fields. Owns the file's security handler and
// writes the encryption dictionary of a file to be encrypted.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "direct/SmartCrypt.h"

namespace velmo {

class TSmartPDFReader;
class TPDFDictionary;
class TPDFIndRef;
class TPDFObject;
class TPDFStream;

// Entry Key of an information dictionary (numbered by InfoRef, when it is
// an object), the object a reference names fetched through Fetch. Num and
// Gen: the numbers of the object holding the value, whose key deciphers it.
TPDFObject* InformationEntry(TPDFDictionary* Info, TPDFIndRef* InfoRef, std::string_view Key,
                             const std::function<TPDFObject*(int32_t ObjNum)>& Fetch,
                             int32_t& Num, int32_t& Gen);

class TSmartPDFInfo {
public:
    // Reads the encryption dictionary and gives the handler the password;
    // the catalog is read by GetBasic or by setting the password.
    TSmartPDFInfo(TSmartPDFReader& Reader, const std::u16string& InitialPassword);
    ~TSmartPDFInfo();
    TSmartPDFInfo(const TSmartPDFInfo&) = delete;
    TSmartPDFInfo& operator=(const TSmartPDFInfo&) = delete;

    void GetBasic();
    bool CheckPassword(const std::u16string& Password);
    void SetPassword(const std::u16string& Password);
    const std::u16string& Password() const { return FPassword; }
    bool IsOwnerPassword();
    std::string SecurityInfo(int Item);

    void CryptObject(TPDFObject* Obj, int32_t ObjNum, int32_t GenNum);
    void DecryptObject(TPDFObject* Obj, int32_t ObjNum, int32_t GenNum);

    std::u16string GetInfoValue(const std::string& Key);
    // The text of a string or stream value, deciphered on a copy when the
    // file is encrypted and the object with the key numbers is not compact.
    std::u16string TextOf(TPDFObject* Value, int32_t ObjNum, int32_t GenNum);
    std::string GetMetadata();
    bool ContainsUsageRights();
    std::u16string GetUsageRightsName();
    // Appends the count of unsigned signature fields, then their full names
    // (UTF-8); the count goes first, where the list ended.
    void GetBlankSignatureNames(std::vector<std::string>& SL);

    // Prepares the handler and the trailer (after FixTrailer) for encrypting
    // the file; the result is the new encryption dictionary, to be written
    // unencrypted as object NewObjNum. Passwords are bytes (UTF-8 for the
    // AES-256 strengths, the ANSI code page otherwise).
    TPDFDictionary* Encrypt(const std::string& Owner, const std::string& User,
                            TSmartPDFEncryptionStrength Strength, TSmartPDFPermissions Perm,
                            TSmartPDFExtraPermissions ExtraPerm, int32_t NewObjNum);

    void ReaderIDChange();
    void ReaderObjStreamDecrypt(int32_t ObjNum, TPDFStream* Stream);

    int32_t PageCount() const { return FPageCount; }
    int32_t FormFieldCount() const { return FFieldCount; }
    const std::string& Version() const { return FVersion; }
    TSmartPDFEncrypted Encrypted() const { return FEncrypted; }
    const TSmartPDFEncryption& Encryption() const { return FEncryption; }
    TPDFDictionary* RootDict() const { return FRootDict; }
    TPDFIndRef* RootRef() const { return FRootRef; }
    TPDFDictionary* InfoDict() const { return FInfoDict; }
    TPDFIndRef* InfoRef() const { return FInfoRef; }
    TPDFDictionary* PagesDict() const { return FPagesDict; }
    TPDFIndRef* PagesRef() const { return FPagesRef; }
    TPDFDictionary* EncryptDict() const { return FEncryptDict; }
    TPDFDictionary* AcroFormDict() const { return FAcroFormDict; }
    TSmartPDFCrypt& Crypt() { return *FCrypt; }

private:
    void ReadEncryption();
    std::string GetFileID();
    void ReadCatalog();
    void ReadAcroForm();
    TPDFObject* Resolve(TPDFObject* O);
    bool IsBlankSignatureField(TPDFDictionary* D);
    std::u16string GetFieldFullName(TPDFDictionary* Field, int32_t ObjNum, int32_t GenNum);

    int32_t FPageCount = 0;
    TPDFDictionary* FRootDict = nullptr;
    TPDFIndRef* FRootRef = nullptr;
    TPDFDictionary* FInfoDict = nullptr;
    TPDFIndRef* FInfoRef = nullptr;
    TPDFDictionary* FPagesDict = nullptr;
    TPDFIndRef* FPagesRef = nullptr;
    TPDFDictionary* FEncryptDict = nullptr;
    TPDFDictionary* FAcroFormDict = nullptr;
    TSmartPDFReader& FReader;
    std::string FVersion;
    TSmartPDFEncrypted FEncrypted = spDecrypted;
    TSmartPDFEncryption FEncryption;
    std::u16string FPassword;
    int32_t FFieldCount = 0;
    std::unique_ptr<TSmartPDFCrypt> FCrypt;
};

}  // namespace velmo
