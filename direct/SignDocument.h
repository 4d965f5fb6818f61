// The file being signed, opened object by object: signature fields are added
// and filled through its document, and the changes are appended to the file
// (or to a copy of it) as one incremental update, remembering exactly where
// the signature value dictionary landed so that its placeholders can be
// patched afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace velmo {

struct TPDFEngineServices;
class TStream;
class TPDFByteSource;
class TSmartPDFReader;
class TSmartPDFInfo;
class TSmartPDFDocument;

class TVelmoPDFSignDoc {
public:
    // Services (not owned, nil: none) go to the document read.
    explicit TVelmoPDFSignDoc(const TPDFEngineServices* Services = nullptr);
    ~TVelmoPDFSignDoc();
    TVelmoPDFSignDoc(const TVelmoPDFSignDoc&) = delete;
    TVelmoPDFSignDoc& operator=(const TVelmoPDFSignDoc&) = delete;

    // Opens the file exclusively (for reading and writing with ReadWrite,
    // which signing in place needs). False, with nothing open, when the file
    // cannot be opened or read as a PDF, when it is encrypted and Password is
    // neither its user nor its owner password, or when its security handler
    // is unknown.
    bool Open(const std::u16string& FileName, const std::u16string& Password, bool ReadWrite);
    // The same on the caller's stream, which is never freed here and must
    // stay alive while the document is open.
    bool OpenStream(TStream* SourceStream, const std::u16string& Password);
    // The same on a copy of SourceData held in memory.
    bool OpenString(const std::string& SourceData, const std::u16string& Password);
    void Close();

    // Object number of the new field on page PageNumber (1-based); 0 when
    // closed or no field could be made.
    int32_t AddSignatureField(const std::u16string& FieldName, int32_t PageNumber);
    bool HasSignatureField(const std::u16string& FieldName);
    void SetSignatureBounds(const std::u16string& FieldName, double Left, double Top, double Width,
                            double Height);
    void SetSignatureFlags(int32_t NewFlags);
    void SetSignatureImage(const std::u16string& FieldName, const std::string& ImageData,
                           int32_t ImageOptions);
    // ValueKey as the document's GetSignatureValue takes it.
    std::string GetSignatureValue(const std::u16string& FieldName, int32_t ValueKey);
    // NewValue: the written text of the signature value dictionary.
    void SetSignatureValue(const std::u16string& FieldName, const std::string& NewValue);

    // With a file name: the whole file is copied into that new file and the
    // update appended there; false (still open) when it cannot be created.
    // Without: the update goes onto the end of the open file itself, which
    // must have been opened for writing. On a failure while the update is
    // written, the target is cut back to its length before the update and
    // false is returned. Both close the document.
    bool AppendToFile(const std::u16string& FileName);
    // The same into the caller's stream, at its current position; false for
    // nil.
    bool AppendToStream(TStream* TargetStream);

    bool IsOpen() const { return FIsOpen; }
    // Where the signature value dictionary of the last SetSignatureValue was
    // written in the target, and its length as written.
    int64_t SignatureFieldPosition() const { return FSignatureFieldPosition; }
    int32_t SignatureFieldLength() const { return FSignatureFieldLength; }
    // Length of the target before the update was appended.
    int64_t AppendStart() const { return FAppendStart; }
    // The open document (nil when closed).
    TSmartPDFDocument* Document() const { return FSmartDoc.get(); }

private:
    bool OpenOn(TStream* Stream, bool External, const std::u16string& Password);
    // Writes the update onto the end of FStream; false (and the stream cut
    // back) when writing fails. Closes the document.
    bool Append();

    // Declared in the reverse order of destruction.
    std::unique_ptr<TStream> FOwnedStream;
    TStream* FStream = nullptr;
    std::unique_ptr<TPDFByteSource> FSource;
    std::unique_ptr<TSmartPDFReader> FSmartReader;
    std::unique_ptr<TSmartPDFInfo> FSmartInfo;
    std::unique_ptr<TSmartPDFDocument> FSmartDoc;
    const TPDFEngineServices* FServices = nullptr;
    bool FIsOpen = false;
    int32_t FSignatureFieldObjNum = 0;
    int64_t FSignatureFieldPosition = 0;
    int32_t FSignatureFieldLength = 0;
    int64_t FAppendStart = 0;
    bool FExternalStream = false;
};

}  // namespace velmo
