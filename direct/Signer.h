// Signing a PDF file with a key from a PFX (PKCS #12) file: the signer
// prepares a signature value dictionary with placeholders of fixed size,
// appends it with a signature field as an incremental update, then patches
// the written file: first the byte range, then the PKCS #7 signature over
// exactly those bytes. The sign process is the parameter object behind the
// library's sign-process calls.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "direct/PFXFile.h"

namespace velmo {

struct TPDFEngineServices;
class TStream;
class TPDFStructure;
class TPDFDictionary;
class TVelmoPDFSignDoc;

enum TVelmoPDFSignatureProperty : uint8_t {
    spReason,
    spLocation,
    spContactInfo,
    spFieldImage,
    spSubFilter,
    spFieldImageOptions,
};

enum TVelmoPDFDataType : uint8_t { dtFile, dtStream, dtString };

// The sub-filter a signature gets unless its caller names another: a
// detached message with a SHA-256 digest. "adbe.pkcs7.sha1" embeds a SHA-1
// digest of the byte ranges, which collisions have broken; it is written
// only when a caller asks for it.
inline constexpr const char* kDefaultSignSubFilter = "adbe.pkcs7.detached";

class TVelmoPDFSigner {
public:
    // Services (not owned, nil: none) go to the document signed.
    explicit TVelmoPDFSigner(const TPDFEngineServices* Services = nullptr);
    ~TVelmoPDFSigner();
    TVelmoPDFSigner(const TVelmoPDFSigner&) = delete;
    TVelmoPDFSigner& operator=(const TVelmoPDFSigner&) = delete;

    // Sign into the source file itself; before OpenPDF.
    void SetInPlace();
    // No key: /Contents gets 2 x SignatureLength zeros and keeps them, for a
    // signature made elsewhere over the byte range. The dictionary names the
    // sub-filter set (the default one unless the caller chose another); the
    // digest is the outside signer's choice.
    void SetPassthrough(int32_t SignatureLength);

    TVelmoPDFSignerResult OpenPDF(const std::u16string& FileName, const std::u16string& Password);
    // The stream stays the caller's and must outlive the signing.
    TVelmoPDFSignerResult OpenPDFStream(TStream* SourceStream, const std::u16string& Password);
    TVelmoPDFSignerResult OpenPDFString(const std::string& SourceString,
                                        const std::u16string& Password);
    // Password: bytes of the ANSI code page.
    TVelmoPDFSignerResult OpenPFX(const std::u16string& FileName, const std::string& Password,
                                  bool UseMachineKeyset);

    // Adds the signature field on page FieldPage unless one of that name
    // exists, sets the form's /SigFlags to 3 and builds the value dictionary
    // with its placeholders. The sub-filter must be set before.
    void SelectField(const std::u16string& FieldName, int32_t FieldPage);
    // Reason, location and contact information after SelectField.
    void SetSignatureProperty(TVelmoPDFSignatureProperty SignatureProperty,
                              const std::string& NewValue);
    // The widget's rectangle; Top is the upper edge.
    void SetSignatureBounds(double Left, double Top, double Width, double Height);

    // False when no PDF is open or the update cannot be written.
    bool AppendToFile(const std::u16string& FileName);
    bool AppendToStream(TStream* TargetStream);
    // Patches the appended file: the byte range, then the signature. False
    // when the target cannot be opened, the placeholders are not found, or
    // the signature is empty (without pass-through) or longer than its
    // placeholder.
    bool ApplySignature();
    // 0 outside 0-3.
    int64_t GetByteRange(int32_t Index) const;

    // The dictionary as SelectField built it (with the properties set since).
    TPDFDictionary* SignatureValue() const { return FSigValue; }
    bool InPlace() const { return FInPlace; }

    // The text that replaces the byte-range placeholder: the four numbers in
    // decimal separated by blanks, padded with blanks to Width. False when
    // they do not fit.
    static bool ByteRangeText(const std::array<int64_t, 4>& Range, size_t Width, std::string& Text);
    // Signature in upper-case hexadecimal padded with zeros to Width digits.
    // False when it does not fit.
    static bool SignatureHex(const std::string& Signature, size_t Width, std::string& Hex);

private:
    bool Patch();
    // Cuts the in-place target back to its length before the update, or
    // removes the file AppendToFile made.
    void CutBack();

    std::unique_ptr<TVelmoPDFSignDoc> FPDFDoc;
    std::unique_ptr<TVelmoPDFPFXFile> FPFXFile;
    std::u16string FSignatureField;
    std::unique_ptr<TPDFStructure> FStructure;
    TPDFDictionary* FSigValue = nullptr;
    std::string FImageData;
    int32_t FImageOptions = 0;
    std::u16string FTargetFileName;
    TStream* FTargetStream = nullptr;
    bool FSetBounds = false;
    double FBoundsLeft = 0;
    double FBoundsTop = 0;
    double FBoundsWidth = 0;
    double FBoundsHeight = 0;
    std::string FSubFilter;
    bool FPassthrough = false;
    int32_t FPassthroughSignatureLength = 0;
    std::array<int64_t, 4> FByteRange{};
    bool FInPlace = false;
    // Length of the in-place target before the update; -1 when nothing was
    // appended in place.
    int64_t FOldLength = -1;
    // AppendToFile made FTargetFileName (not the source itself).
    bool FMadeTarget = false;
};

// The caller fills the fields; Sign runs the whole signing and leaves its
// code in SignResult: 1 signed, 2 source not found, 3 source unreadable (or,
// in place, not writable), 4 source not opened as a PDF (wrong password), 5
// PFX not found, 6 PFX unreadable, 7 PFX import failed, 8 not a PFX file, 9
// no certificate with a private key, 10 the append failed, 11 the patch
// failed, 12 no field name, 0 not handled.
class TVelmoPDFSignProcess {
public:
    TVelmoPDFSignProcess() = default;

    int32_t Sign();

    TVelmoPDFDataType SourceDataType = dtFile;
    std::u16string SourceFileName;
    TStream* SourceStream = nullptr;
    std::string SourceString;
    std::u16string SourcePassword;
    TVelmoPDFDataType TargetDataType = dtFile;
    std::u16string TargetFileName;
    TStream* TargetStream = nullptr;
    std::string TargetString;
    TVelmoPDFDataType PFXDataType = dtFile;
    std::u16string PFXFileName;
    std::u16string PFXPassword;
    std::u16string Reason;
    std::u16string Location;
    std::u16string ContactInfo;
    std::u16string SignatureFieldName;
    std::u16string FieldImageFileName;
    int32_t FieldImageOptions = 0;
    bool SetFieldBounds = false;
    double FieldBoundsLeft = 0;
    double FieldBoundsTop = 0;
    double FieldBoundsWidth = 0;
    double FieldBoundsHeight = 0;
    int32_t FieldPage = 1;
    std::string SubFilter = kDefaultSignSubFilter;
    int32_t SignResult = 0;
    bool Passthrough = false;
    int32_t PassthroughSignatureLength = 0;
    std::array<int64_t, 4> ByteRange{};
    bool UseMachineKeyset = false;
    // Sign into the source file itself (a file source only).
    bool InPlace = false;
};

}  // namespace velmo
