// Files embedded in the selected document, and FileAttachment annotations
// that put one on a page.
#include <exception>
#include <stdexcept>
#include <string>

#include "api/VelmoPDFImpl.h"
#include "core/FileHelpers.h"
#include "core/StringHelpers.h"
#include "core/TextStrings.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "platform/files/FileStream.h"
#include "velmopdf/Stream.h"

namespace velmo {

namespace {

// The filespec reference an ID names when the selected document owns
// it; an ID of another document's file would tie two object stores.
TPDFIndRef* FileSpecOfID(const TVelmoPDFImpl& Lib, int32_t ID) {
    auto* Ref = static_cast<TPDFIndRef*>(Lib.IDToObject(ID, TVPLIDKind::idEmbeddedFile));
    if (Ref == nullptr) return nullptr;
    const TVPLIDSlot& Slot = Lib.FIntCasts[static_cast<size_t>(ID & TVelmoPDFImpl::IDIndexMask)];
    return Slot.Owner == Lib.FSelDoc ? Ref : nullptr;
}

// Titles are kept as PDF text strings, the form every reader decodes them
// in, so no character of a title is lost or read back as another.
std::string TitleKey(const std::u16string& Title) { return WideStringToPDFTextString(Title); }

}  // namespace

int32_t TVelmoPDFImpl::AddEmbeddedFile(const std::u16string& FileName,
                                   const std::u16string& MIMEType) {
    if (!FileExistsWide(FileName)) return 0;
    TPDFIndRef* Ref = FSelDoc->MakeEmbeddedFileSpec(FileName, WideToAnsiACP(MIMEType));
    return Ref ? ObjectToID(Ref, TVPLIDKind::idEmbeddedFile, FSelDoc) : 0;
}

int32_t TVelmoPDFImpl::AddFileAttachment(const std::u16string& Title, int32_t EmbeddedFileID) {
    if (Title.empty()) return 0;
    TPDFIndRef* Ref = FileSpecOfID(*this, EmbeddedFileID);
    if (Ref == nullptr) return 0;
    return FSelDoc->AttachFile(TitleKey(Title), Ref) ? 1 : 0;
}

int32_t TVelmoPDFImpl::EmbedFile(const std::u16string& Title, const std::u16string& FileName,
                             const std::u16string& MIMEType) {
    if (Title.empty() || !FileExistsWide(FileName)) return 0;
    // A title already listed is refused before the file is read and its
    // objects made.
    const std::string Key = TitleKey(Title);
    if (FSelDoc->HasEmbeddedFileTitle(Key)) return 0;
    TPDFIndRef* Ref = FSelDoc->MakeEmbeddedFileSpec(FileName, WideToAnsiACP(MIMEType));
    if (Ref == nullptr) return 0;
    return FSelDoc->AttachFile(Key, Ref) ? 1 : 0;
}

int32_t TVelmoPDFImpl::EmbeddedFileCount() { return FSelDoc->EmbeddedFileCount(); }

int32_t TVelmoPDFImpl::GetEmbeddedFileID(int32_t Index) {
    TPDFIndRef* Ref = FSelDoc->GetEmbeddedFile(Index);
    return Ref ? ObjectToID(Ref, TVPLIDKind::idEmbeddedFile, FSelDoc) : 0;
}

std::u16string TVelmoPDFImpl::GetEmbeddedFileStrProperty(int32_t Index, int32_t Tag) {
    return FSelDoc->GetEmbeddedFileStrProperty(Index, Tag);
}

int64_t TVelmoPDFImpl::GetEmbeddedFileIntProperty(int32_t Index, int32_t Tag) {
    return FSelDoc->GetEmbeddedFileIntProperty(Index, Tag);
}

int32_t TVelmoPDFImpl::SetEmbeddedFileStrProperty(int32_t Index, int32_t Tag,
                                              const std::u16string& NewValue) {
    return FSelDoc->SetEmbeddedFileStrProperty(Index, Tag, NewValue) ? 1 : 0;
}

std::string TVelmoPDFImpl::GetEmbeddedFileContentToString(int32_t Index) {
    return FSelDoc->GetEmbeddedFileContentToString(Index);
}

int32_t TVelmoPDFImpl::GetEmbeddedFileContentToStream(int32_t Index, TStream& OutStream) {
    const std::string Content = FSelDoc->GetEmbeddedFileContentToString(Index);
    if (Content.empty()) return 0;
    OutStream.Write(Content.data(), static_cast<int64_t>(Content.size()));
    return 1;
}

int32_t TVelmoPDFImpl::GetEmbeddedFileContentToFile(int32_t Index, const std::u16string& FileName) {
    try {
        const std::string Content = FSelDoc->GetEmbeddedFileContentToString(Index);
        int64_t Written = 0;
        WriteFileReplacing(FileName, [&](TStream& Out) {
            if (Content.empty()) return;
            Written = Out.Write(Content.data(), static_cast<int64_t>(Content.size()));
            if (Written != static_cast<int64_t>(Content.size()))
                throw EWriteError("short write");
        });
        return Written > 0 ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t TVelmoPDFImpl::RemoveEmbeddedFile(int32_t Index) {
    return FSelDoc->RemoveEmbeddedFile(Index) ? 1 : 0;
}

int32_t TVelmoPDFImpl::AddLinkToEmbeddedFile(double Left, double Top, double Width, double Height,
                                         int32_t EmbeddedFileID, const std::u16string& Title,
                                         const std::u16string& Contents, int32_t IconType,
                                         int32_t Transparency) {
    TPDFIndRef* Ref = FileSpecOfID(*this, EmbeddedFileID);
    if (Ref == nullptr) return 0;
    if (TPDFPageTree* Tree = FSelDoc->PageTree())
        Tree->AddLinkToEmbeddedFile(XToPoints(Left), YToPoints(Top), UnitsToPoints(Width),
                                    UnitsToPoints(Height), Ref, Title, Contents, IconType,
                                    Transparency);
    return 1;
}

}  // namespace velmo
