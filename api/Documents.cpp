// The list of open documents: new, load, save, select, remove, merge and
// page extraction.
#include <exception>

#include "api/VelmoPDFImpl.h"
#include "core/FileHelpers.h"
#include "core/StringHelpers.h"
#include "platform/text/AnsiCodePage.h"
#include "document/ImageBase.h"
#include "document/PageTree.h"
#include "platform/files/Stream.h"

namespace velmo {

std::unique_ptr<TPDFDocument> TVelmoPDFImpl::MakeBlankDocument() {
    auto doc = std::make_unique<TPDFDocument>(*FServices);
    doc->SetDecodeMode(FDefaultDecodeMode);
    doc->CreateBlank();
    const std::string now = NowAsPDFDate();
    doc->SetRawInfo("Producer", VelmoPDFBanner, smString);
    doc->SetRawInfo("Creator", VelmoPDFBanner, smString);
    doc->SetRawInfo("CreationDate", now, smString);
    doc->SetRawInfo("ModDate", now, smString);
    return doc;
}

// Once the document is in the list it stays there: a failure while
// selecting it leaves it in place (and the previous selection untouched)
// rather than a freed document in the list.
int32_t TVelmoPDFImpl::AddDocument(std::unique_ptr<TPDFDocument> Doc) {
    TPDFDocument* doc = Doc.get();
    FDocs.push_back(std::move(Doc));
    const int32_t id = ObjectToID(doc, TVPLIDKind::idDocument);
    SelectDocument(id);
    return id;
}

int32_t TVelmoPDFImpl::NewDocument() {
    std::unique_ptr<TPDFDocument> doc;
    // Whatever stops the blank document being made, the answer is only
    // that there is no new document: 0.
    try {
        doc = MakeBlankDocument();
    } catch (...) {
        return 0;
    }
    const int32_t id = AddDocument(std::move(doc));
    // Once in the list the document is the caller's, selected, whatever
    // selecting its first page raised: its ID is the answer.
    try {
        SelectPage(1);
    } catch (...) {
    }
    return id;
}

int32_t TVelmoPDFImpl::LoadDocument(TStream* InStream, const std::string* Source,
                                const std::u16string& Password, TPDFDocument** Loaded) {
    auto doc = std::make_unique<TPDFDocument>(*FServices);
    doc->SetDecodeMode(FDefaultDecodeMode);
    const TVPLLoadResult r = InStream ? doc->LoadFromStream(*InStream, Password)
                                      : doc->LoadFromString(*Source, Password);
    if (r == lrOkay) {
        if (Loaded) *Loaded = doc.get();
        AddDocument(std::move(doc));
        return 1;
    }
    FLastErrorCode = r == lrWrongPassword ? kErrorPassword : kErrorInputFile;
    return 0;
}

// A file that cannot be opened or read gives 401 through the fallback
// table, as one that does not load.
int32_t TVelmoPDFImpl::LoadFromFile(const std::u16string& FileName, const std::u16string& Password) {
    if (!FileExistsWide(FileName)) {
        FLastErrorCode = kErrorInputFile;
        return 0;
    }
    TPDFDocument* loaded = nullptr;
    TVelmoPDFWideFileStream in(FileName, fmOpenRead | fmShareDenyWrite);
    if (LoadDocument(&in, nullptr, Password, &loaded) != 1) {
        // A file reports every failure alike, a wrong password included.
        FLastErrorCode = kErrorInputFile;
        return 0;
    }
    loaded->SourceFileName = FileName;
    return 1;
}

int32_t TVelmoPDFImpl::LoadFromStream(TStream& InStream, const std::u16string& Password) {
    return LoadDocument(&InStream, nullptr, Password, nullptr);
}

int32_t TVelmoPDFImpl::LoadFromString(const std::string& Source, const std::u16string& Password) {
    return LoadDocument(nullptr, &Source, Password, nullptr);
}

// Every save drops the font selection and dates the document now unless
// the caller set the modification date.
void TVelmoPDFImpl::PrepareSave() {
    FSelFont = nullptr;
    if (!FSelDoc->FUserModDate) FSelDoc->SetRawInfo("ModDate", NowAsPDFDate(), smString);
}

int32_t TVelmoPDFImpl::SaveToFile(const std::u16string& FileName) {
    PrepareSave();
    return FSelDoc->SaveToFile(FileName) ? 1 : 0;
}

std::string TVelmoPDFImpl::SaveToString() {
    PrepareSave();
    std::string s = FSelDoc->SaveToString();
    if (s.empty()) FLastErrorCode = kErrorDateOrEmpty;
    return s;
}

int32_t TVelmoPDFImpl::SaveToStream(TStream& OutStream) {
    const std::string s = SaveToString();
    if (s.empty()) return 0;
    OutStream.WriteBuffer(s);
    return 1;
}

int32_t TVelmoPDFImpl::AppendToFile(const std::u16string& FileName) {
    PrepareSave();
    return FSelDoc->AppendToFile(FileName) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetAppendInputFromString(const std::string& Source) {
    FAppendInput = Source;
    return 1;
}

std::string TVelmoPDFImpl::AppendToString(int32_t AppendMode) {
    return FSelDoc->AppendToString(AppendMode, FAppendInput);
}

int32_t TVelmoPDFImpl::SelectDocument(int32_t DocumentID) {
    TPDFDocument* doc = FindDocument(DocumentID);
    if (doc == nullptr) return 0;
    FSelDoc = doc;
    FSelImage =
        doc->FImages.empty() ? nullptr : dynamic_cast<TPDFImageBase*>(doc->FImages.front().get());
    FSelFont = doc->FFonts.empty() ? nullptr : doc->FFonts.front().get();
    return 1;
}

int32_t TVelmoPDFImpl::RemoveDocument(int32_t DocumentID) {
    TPDFDocument* doc = FindDocument(DocumentID);
    if (doc == nullptr) return 0;
    size_t i = 0;
    while (i < FDocs.size() && FDocs[i].get() != doc) ++i;
    if (i == FDocs.size()) return 0;
    if (FDocs.size() == 1) {
        if (NewDocument() == 0) return 0;
    } else if (doc == FSelDoc) {
        const size_t other = i == 0 ? 1 : i - 1;
        SelectDocument(ObjectToID(FDocs[other].get(), TVPLIDKind::idDocument));
    }
    ForgetDocument(doc);
    FDocs.erase(FDocs.begin() + static_cast<std::ptrdiff_t>(i));
    return 1;
}

int32_t TVelmoPDFImpl::MergeDocument(int32_t DocumentID) {
    TPDFDocument* other = FindDocument(DocumentID);
    if (other == nullptr || other == FSelDoc) return 0;
    int32_t result = 0;
    try {
        if (!FSelDoc->Merge(other)) return 0;
        if (other->Version() > FSelDoc->Version()) FSelDoc->SetVersion(other->Version());
        result = 1;
        RemoveDocument(DocumentID);
        FSelDoc->SetRawInfo("Producer", VelmoPDFBanner, smString);
        FSelDoc->ResetForm();
    } catch (...) {
        // A merge swallows whatever stops it: the answer is how far it got,
        // 1 once the pages are in, and the code stays clear.
    }
    return result;
}

namespace {

// The pages of the range text copied from the selected document into a new
// one, which is saved and loaded again as the selected document. The
// source is removed afterwards unless KeepSource; on failure it is selected
// again with code 412. The intermediate document is always removed.
int32_t ExtractPageList(TVelmoPDFImpl& Lib, const std::string& Ranges, bool KeepSource) {
    TPDFDocument* source = Lib.FSelDoc;
    const int32_t sourceID = Lib.SelectedDocument();
    const int32_t copyID = Lib.NewDocument();
    // The intermediate document goes, and the source is selected again,
    // also when a failure leaves this function.
    struct TRestore {
        TVelmoPDFImpl& Lib;
        int32_t CopyID, SourceID;
        bool Done = false;
        ~TRestore() {
            if (Done) return;
            if (CopyID != 0) Lib.RemoveDocument(CopyID);
            Lib.SelectDocument(SourceID);
        }
    } restore{Lib, copyID, sourceID};
    bool copied = false;
    if (copyID != 0 && Lib.FSelDoc != source) {
        // The engine failing to copy the pages is a copy that failed (412).
        try {
            copied = Lib.FSelDoc->CopyPagesFromDoc(source, Ranges, true, false);
        } catch (const EVelmoError&) {
            copied = false;
        }
    }
    int32_t result = 0;
    if (copied) {
        const std::string saved = Lib.SaveToString();
        result = saved.empty() ? 0 : Lib.LoadFromString(saved, u"");
    }
    restore.Done = true;
    if (copyID != 0) Lib.RemoveDocument(copyID);
    if (result == 1) {
        if (!KeepSource) Lib.RemoveDocument(sourceID);
        return 1;
    }
    // The source stays whenever no extracted document took its place.
    Lib.SelectDocument(sourceID);
    if (!copied) Lib.FLastErrorCode = kErrorNoPages;
    return 0;
}

}  // namespace

int32_t TVelmoPDFImpl::ExtractPages(int32_t StartPage, int32_t PageCount) {
    const int32_t n = this->PageCount();
    // No pages asked for: nothing is extracted (a run that counts backwards
    // would otherwise name pages before StartPage).
    if (PageCount <= 0 || n < 1) {
        FLastErrorCode = kErrorNoPages;
        return 0;
    }
    int64_t start = StartPage, count = PageCount;
    if (start > n) start = n;
    if (start + count - 1 > n) count = n - start + 1;
    const std::string range = std::to_string(start) + "-" + std::to_string(start + count - 1);
    return ExtractPageList(*this, range, false);
}

int32_t TVelmoPDFImpl::ExtractPageRanges(const std::u16string& RangeList) {
    return ExtractPageList(*this, WideToAnsi(RangeList), true);
}

}  // namespace velmo
