#include "direct/SignDocument.h"

#include <utility>

#include "core/FileHelpers.h"
#include "core/Objects.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"

namespace velmo {

TVelmoPDFSignDoc::TVelmoPDFSignDoc(const TPDFEngineServices* Services) : FServices(Services) {}

TVelmoPDFSignDoc::~TVelmoPDFSignDoc() { Close(); }

void TVelmoPDFSignDoc::Close() {
    FIsOpen = false;
    FSmartDoc.reset();
    FSmartInfo.reset();
    FSmartReader.reset();
    FSource.reset();
    FOwnedStream.reset();
    FStream = nullptr;
    FExternalStream = false;
}

bool TVelmoPDFSignDoc::OpenOn(TStream* Stream, bool External, const std::u16string& Password) {
    FStream = Stream;
    FExternalStream = External;
    try {
        FSource = std::make_unique<TPDFStreamSource>(*FStream);
        FSmartReader = std::make_unique<TSmartPDFReader>(*FSource);
        if (FSmartReader->ErrorCode() != ecNone) {
            Close();
            return false;
        }
        FSmartInfo = std::make_unique<TSmartPDFInfo>(*FSmartReader, Password);
        FSmartInfo->GetBasic();
        // The password is checked before anything is written under its key:
        // new strings enciphered with a wrong key read as garbage, and a
        // signature over them is reported valid only by accident.
        const TSmartPDFEncrypted enc = FSmartInfo->Encrypted();
        if (enc == spUnknownEncryption ||
            (enc == spEncrypted && !FSmartInfo->CheckPassword(Password))) {
            Close();
            return false;
        }
        if (enc == spEncrypted) FSmartInfo->SetPassword(Password);
        FSmartDoc = std::make_unique<TSmartPDFDocument>(*FSmartReader, FServices);
        FSmartDoc->SetSmartInfo(FSmartInfo.get());
    } catch (const EVelmoError&) {
        Close();
        return false;
    }
    FIsOpen = true;
    return true;
}

bool TVelmoPDFSignDoc::Open(const std::u16string& FileName, const std::u16string& Password,
                            bool ReadWrite) {
    Close();
    try {
        FOwnedStream =
            CreateWideFileStream(FileName, ReadWrite ? (fmOpenReadWrite | fmShareExclusive)
                                                     : (fmOpenRead | fmShareExclusive));
    } catch (const EStreamError&) {
        return false;
    }
    return OpenOn(FOwnedStream.get(), false, Password);
}

bool TVelmoPDFSignDoc::OpenStream(TStream* SourceStream, const std::u16string& Password) {
    Close();
    if (!SourceStream) return false;
    return OpenOn(SourceStream, true, Password);
}

bool TVelmoPDFSignDoc::OpenString(const std::string& SourceData, const std::u16string& Password) {
    Close();
    FOwnedStream = std::make_unique<TStringStream>(SourceData);
    return OpenOn(FOwnedStream.get(), false, Password);
}

int32_t TVelmoPDFSignDoc::AddSignatureField(const std::u16string& FieldName, int32_t PageNumber) {
    if (!FIsOpen) return 0;
    return FSmartDoc->AddSignatureField(FieldName, FSmartDoc->FindPage(PageNumber));
}

bool TVelmoPDFSignDoc::HasSignatureField(const std::u16string& FieldName) {
    return FIsOpen && FSmartDoc->HasSignatureField(FieldName);
}

void TVelmoPDFSignDoc::SetSignatureBounds(const std::u16string& FieldName, double Left, double Top,
                                          double Width, double Height) {
    if (FIsOpen) FSmartDoc->SetSignatureBounds(FieldName, Left, Top, Width, Height);
}

void TVelmoPDFSignDoc::SetSignatureFlags(int32_t NewFlags) {
    if (FIsOpen) FSmartDoc->SetSignatureFlags(NewFlags);
}

void TVelmoPDFSignDoc::SetSignatureImage(const std::u16string& FieldName,
                                         const std::string& ImageData, int32_t ImageOptions) {
    if (FIsOpen) FSmartDoc->SetSignatureImage(FieldName, ImageData, ImageOptions);
}

std::string TVelmoPDFSignDoc::GetSignatureValue(const std::u16string& FieldName, int32_t ValueKey) {
    if (!FIsOpen) return {};
    return FSmartDoc->GetSignatureValue(FSmartDoc->FindFieldRef(FieldName), ValueKey);
}

void TVelmoPDFSignDoc::SetSignatureValue(const std::u16string& FieldName,
                                         const std::string& NewValue) {
    if (!FIsOpen) return;
    FSmartDoc->SetSignatureValue(FieldName, NewValue);
    FSignatureFieldObjNum = FSmartDoc->GetSignatureValueObjectNumber(FieldName);
}

bool TVelmoPDFSignDoc::AppendToFile(const std::u16string& FileName) {
    if (!FIsOpen) return false;
    if (FileName.empty()) return Append();
    std::unique_ptr<TStream> target;
    try {
        target = CreateWideFileStream(FileName, fmCreate);
    } catch (const EStreamError&) {
        return false;
    }
    // The file made here holds a copy of the source and the update, or
    // nothing at all: a copy cut short by a full disk, or one without its
    // update, is no file the caller asked for.
    try {
        target->CopyFrom(*FStream, 0);
    } catch (const EStreamError&) {
        Close();
        target.reset();
        DeleteFileWide(FileName);
        return false;
    }
    static_cast<TPDFStreamSource*>(FSource.get())->SetStream(*target, 0);
    FOwnedStream = std::move(target);
    FStream = FOwnedStream.get();
    FExternalStream = false;
    if (Append()) return true;
    DeleteFileWide(FileName);
    return false;
}

bool TVelmoPDFSignDoc::AppendToStream(TStream* TargetStream) {
    if (!FIsOpen || !TargetStream) return false;
    const int64_t base = TargetStream->Position();
    try {
        TargetStream->CopyFrom(*FStream, 0);
    } catch (const EStreamError&) {
        Close();
        return false;
    }
    static_cast<TPDFStreamSource*>(FSource.get())->SetStream(*TargetStream, base);
    FOwnedStream.reset();
    FStream = TargetStream;
    FExternalStream = true;
    return Append();
}

bool TVelmoPDFSignDoc::Append() {
    if (!FIsOpen) return false;
    bool ok = false;
    int64_t start = -1;
    try {
        TMemoryStream update;
        TSmartPDFWriter writer(update);
        FSmartReader->FixTrailer();
        TPDFDictionary* trailer = FSmartDoc->WriteNewObjects(writer);
        start = FStream->Size();
        FAppendStart = start;
        // Bytes before the header shift every offset the file's readers
        // use: the file's own count from its header, and so must the
        // update's, or the update points beside its objects.
        const int64_t shift = FSmartReader->ShiftedHeader() && FSmartReader->HeaderPosition() > 0
                                  ? FSmartReader->HeaderPosition()
                                  : 0;
        if (FSmartReader->HasXRefStream())
            writer.AddXRefStream(trailer, start - shift, false, 0);
        else
            writer.AddTrailer(trailer, start - shift, false, 0);
        FSignatureFieldPosition = start + writer.GetObjectPosition(FSignatureFieldObjNum);
        FSignatureFieldLength = writer.GetObjectLength(FSignatureFieldObjNum);
        if (FStream->Seek(0, soEnd) != start) throw EWriteError("Error");
        FStream->WriteBuffer(update.Bytes());
        ok = true;
    } catch (const EVelmoError&) {
        // A part of the update must not stay behind the file's old end.
        if (start >= 0) {
            try {
                FStream->SetSize(start);
            } catch (const EStreamError&) {
            }
        }
    }
    Close();
    return ok;
}

}  // namespace velmo
