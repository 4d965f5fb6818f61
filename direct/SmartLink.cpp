#include "direct/SmartLink.h"

#include "core/FileHelpers.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "platform/files/FileStream.h"
#include "platform/files/Stream.h"
#include "platform/files/WideFile.h"

namespace velmo {

namespace {

// Others may read the file while it is open, nobody may write it.
constexpr uint16_t kReadMode = fmOpenRead | fmShareDenyWrite;
constexpr uint16_t kReadWriteMode = fmOpenReadWrite | fmShareDenyWrite;

std::unique_ptr<TStream> TryOpen(const std::u16string& FileName, uint16_t Mode) {
    try {
        return std::make_unique<TVelmoPDFWideFileStream>(FileName, Mode);
    } catch (const EStreamError&) {
        return nullptr;
    }
}

}  // namespace

TSmartPDFLink::TSmartPDFLink(TStream& InputStream, const std::u16string& Password,
                             const TPDFEngineServices* Services)
    : FServices(Services) {
    Open(InputStream, Password);
}

TSmartPDFLink::TSmartPDFLink(const std::u16string& InputFile, const std::u16string& Password,
                             bool ReadOnly, const TPDFEngineServices* Services)
    : FServices(Services) {
    // A name the system cannot take whole (it holds a NUL) cannot be
    // opened, whatever file its first part names.
    if (!InputFile.empty() && !IsFileSystemName(InputFile)) {
        FOpenProblem = "CouldNotOpen";
        return;
    }
    // A folder is no file.
    if (!FileExistsWide(InputFile)) {
        FOpenProblem = "FileNotFound";
        return;
    }
    try {
        if (ReadOnly) {
            FInputStream = TryOpen(InputFile, kReadMode);
        } else {
            FInputStream = TryOpen(InputFile, kReadWriteMode);
            if (!FInputStream) {
                FInputStream = TryOpen(InputFile, kReadMode);
                FReadOnlyAccess = FInputStream != nullptr;
            }
        }
        if (!FInputStream) {
            FOpenProblem = "CouldNotOpen";
            return;
        }
        Open(*FInputStream, Password);
    } catch (const EVelmoError& E) {
        // A run-time library that cannot be loaded is no fault of the file:
        // it is told as what it is.
        if (E.Kind() == ekLibraryMissing) throw;
        // The link stays closed; what was built so far goes.
        FDiagnostics.Add(E, "file not opened");
        FOkay = false;
        FDoc.reset();
        FInfo.reset();
        FReader.reset();
    }
}

TSmartPDFLink::~TSmartPDFLink() {
    FDoc.reset();
    FInfo.reset();
    FReader.reset();
    FSource.reset();
    FInputStream.reset();
}

void TSmartPDFLink::Open(TStream& Input, const std::u16string& Password) {
    FInput = &Input;
    FSource = ByteSourceOf(Input);
    FReader = std::make_unique<TSmartPDFReader>(*FSource);
    if (FReader->ErrorCode() != ecNone) {
        FOpenProblem = "BadStructure";
        FReader.reset();
        return;
    }
    FInfo = std::make_unique<TSmartPDFInfo>(*FReader, Password);
    FInfo->GetBasic();
    switch (FInfo->Encrypted()) {
        case spEncrypted:
            FOkay = FInfo->CheckPassword(Password);
            if (!FOkay) FOpenProblem = "BadPassword";
            break;
        case spDecrypted:
            FOkay = true;
            break;
        case spUnknownEncryption:
            FOkay = false;
            break;
    }
    if (!FOkay) {
        FInfo.reset();
        FReader.reset();
        return;
    }
    FInfo->SetPassword(Password);
    FDoc = std::make_unique<TSmartPDFDocument>(*FReader, FServices);
    FDoc->SetSmartInfo(FInfo.get());
    // An encrypted file whose trailer has no /ID stays as it is: its keys
    // are made with an empty identifier, so it is neither deciphered for the
    // next save nor given an identifier (which would change every key), and
    // its changes are written encrypted like the rest of it.
}

}  // namespace velmo
