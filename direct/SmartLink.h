// One PDF file opened object by object: the file (or a stream the caller
// keeps), its reader, its information and security object and its document,
// created in that order and checked on the way. A link that could not be
// opened says why in OpenProblem.
#pragma once

#include <memory>
#include <string>
#include "core/Diagnostics.h"

namespace velmo {

struct TPDFEngineServices;
class TStream;
class TPDFByteSource;
class TSmartPDFReader;
class TSmartPDFInfo;
class TSmartPDFDocument;

class TSmartPDFLink {
public:
    // Reads InputStream, which the caller keeps owning and which must
    // outlive the link. An exception of the reader passes to the caller.
    // Services (not owned, nil: none) go to the document; they must outlive
    // the link.
    TSmartPDFLink(TStream& InputStream, const std::u16string& Password,
                  const TPDFEngineServices* Services = nullptr);
    // Opens the file; without ReadOnly it is opened for reading and writing
    // when possible, else for reading only (ReadOnlyAccess). Others may read
    // the file meanwhile, not write it. Never raises.
    TSmartPDFLink(const std::u16string& InputFile, const std::u16string& Password, bool ReadOnly,
                  const TPDFEngineServices* Services = nullptr);
    // Frees the document, the information object, the reader and the file,
    // in that order.
    ~TSmartPDFLink();
    TSmartPDFLink(const TSmartPDFLink&) = delete;
    TSmartPDFLink& operator=(const TSmartPDFLink&) = delete;

    // All three are nil unless the link is okay.
    TSmartPDFReader* Reader() const { return FReader.get(); }
    TSmartPDFInfo* Info() const { return FInfo.get(); }
    TSmartPDFDocument* Doc() const { return FDoc.get(); }
    bool Okay() const { return FOkay; }
    // The file stream the file constructor opened; nil with the stream
    // constructor.
    TStream* Stream() const { return FInputStream.get(); }
    // The stream the file is read from, whichever constructor made the link
    // (nil when no file could be opened).
    TStream* Input() const { return FInput; }
    bool ReadOnlyAccess() const { return FReadOnlyAccess; }
    // "FileNotFound", "CouldNotOpen", "BadStructure", "BadPassword", or
    // empty (opened, or failed without a stated reason).
    const std::string& OpenProblem() const { return FOpenProblem; }
    const TPDFDiagnostics& Diagnostics() const { return FDiagnostics; }

private:
    void Open(TStream& Input, const std::u16string& Password);

    // Declared in the reverse order of destruction.
    std::unique_ptr<TStream> FInputStream;
    TStream* FInput = nullptr;
    std::unique_ptr<TPDFByteSource> FSource;
    std::unique_ptr<TSmartPDFReader> FReader;
    std::unique_ptr<TSmartPDFInfo> FInfo;
    std::unique_ptr<TSmartPDFDocument> FDoc;
    const TPDFEngineServices* FServices = nullptr;
    bool FOkay = false;
    bool FReadOnlyAccess = false;
    std::string FOpenProblem;
    // Why the file did not open when no problem above names it.
    TPDFDiagnostics FDiagnostics;
};

}  // namespace velmo
