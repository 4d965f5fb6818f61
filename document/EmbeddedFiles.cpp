// Files carried inside the document: embedded-file streams with their file
// filespecs, listed under titles in the /Names /EmbeddedFiles tree.
#include <cmath>
#include <exception>

#include "core/FileHelpers.h"
#include "core/Flate.h"
#include "core/NameTree.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "core/TextStrings.h"
#include "document/Document.h"
#include "document/LinkWalk.h"
#include "platform/files/WideFile.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

static_assert(TPDFDocument::kMaxEmbeddedFileSize <= static_cast<int64_t>(kMaxDecodedSize),
              "an embedded file must decode again whole");

namespace {

// Open mode of the file read: read access, other writers locked out.
constexpr uint16_t kReadDenyWrite = 0x0020;

// A file time in seconds since 1970 (UTC) as a date value.
TDateTime UnixSecondsToDateTime(int64_t Seconds) {
    return static_cast<double>(Seconds) / 86400.0 + 25569.0;
}

// The whole file read once, its times taken while it is held open. False
// when it cannot be opened or its times read, when it is larger than the
// limit, or when fewer bytes arrive than the file held.
bool ReadWholeFile(const std::u16string& FileName, std::string& Data, TFileTimes& Times) {
    try {
        TVelmoPDFWideFileStream F(FileName, kReadDenyWrite);
        if (!GetFileTimesW(FileName, Times)) return false;
        const int64_t Size = F.Size();
        if (Size < 0 || Size > TPDFDocument::kMaxEmbeddedFileSize) return false;
        Data.resize(static_cast<size_t>(Size));
        int64_t Done = 0;
        while (Done < Size) {
            const int64_t N = F.Read(Data.data() + Done, Size - Done);
            if (N <= 0) break;
            Done += N;
        }
        if (Done != Size) return false;
        // A file that grew since its size was taken: the rest is read too,
        // within the limit.
        char Buf[65536];
        for (;;) {
            const int64_t N = F.Read(Buf, sizeof Buf);
            if (N <= 0) break;
            if (static_cast<int64_t>(Data.size()) + N > TPDFDocument::kMaxEmbeddedFileSize)
                return false;
            Data.append(Buf, static_cast<size_t>(N));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The /EmbeddedFiles root when it holds anything; nil otherwise. Opening a
// tree on an empty root would add /Names to it, and reads change nothing.
TPDFDictionary* ExistingTree(TPDFDocument& Doc) {
    TPDFDictionary* Root = Doc.GetNamesSubtree("EmbeddedFiles");
    return Root != nullptr && Root->Count() > 0 ? Root : nullptr;
}

// One entry of the tree: its key and the filespec and stream it
// leads to (each nil when missing).
struct TEmbeddedEntry {
    bool Found = false;
    std::string Key;
    TPDFObject* Value = nullptr;  // as stored
    TPDFDictionary* FSpec = nullptr;
    TPDFStream* Stream = nullptr;
};

TPDFStream* SpecStream(TPDFDictionary* FSpec) {
    if (FSpec == nullptr) return nullptr;
    TPDFDictionary* EF = ObjAs<TPDFDictionary>(FSpec->FindValueByKeyName("EF", true));
    return EF ? ObjAs<TPDFStream>(EF->FindValueByKeyName("F", true)) : nullptr;
}

TEmbeddedEntry FindEntry(const TPDFNameTree& Tree, int32_t Index) {
    TEmbeddedEntry E;
    if (Index < 1 || Index > Tree.KeyCount()) return E;
    E.Found = true;
    E.Key = Tree.KeyName(Index);
    // A filespec stored as a direct dictionary, as some producers
    // write them, reads like one behind a reference.
    E.Value = Tree.FindValue(E.Key);
    E.FSpec = TPDFLinkWalk::Resolve(E.Value);
    E.Stream = SpecStream(E.FSpec);
    return E;
}

std::u16string SpecFileName(TPDFDictionary* FSpec) {
    if (FSpec == nullptr) return {};
    if (FSpec->FindIndexByKeyName("UF") >= 0) {
        auto* UF = ObjAs<TPDFString>(FSpec->FindValueByKeyName("UF", true));
        return UF ? UF->AsTextString() : std::u16string();
    }
    auto* F = ObjAs<TPDFString>(FSpec->FindValueByKeyName("F", true));
    return F ? AnsiToWide(F->AsString()) : std::u16string();
}

std::u16string SpecDescription(TPDFDictionary* FSpec) {
    if (FSpec == nullptr) return {};
    auto* D = ObjAs<TPDFString>(FSpec->FindValueByKeyName("Desc", true));
    return D ? PDFTextStringToWideString(D->AsString()) : std::u16string();
}

TPDFDictionary* StreamParams(TPDFStream* S) {
    if (S == nullptr || S->Dictionary() == nullptr) return nullptr;
    return ObjAs<TPDFDictionary>(S->Dictionary()->FindValueByKeyName("Params", true));
}

// The date entry of tag 3 or 4.
std::string_view DateKey(int32_t Tag) { return Tag == 3 ? "CreationDate" : "ModDate"; }

}  // namespace

TPDFIndRef* TPDFDocument::MakeEmbeddedFileSpec(const std::u16string& FileName,
                                               std::string_view MIMEType) {
    // Everything that can fail comes first, so a failure adds nothing.
    std::string Data;
    TFileTimes Times;
    if (!ReadWholeFile(FileName, Data, Times)) return nullptr;
    const int64_t Size = static_cast<int64_t>(Data.size());
    // Compressed once; the file's bytes are let go before the objects are made.
    std::string Stored = Data.empty() ? std::string() : FlateCompress(Data);
    if (!Data.empty() && Stored.empty()) return nullptr;
    std::string().swap(Data);

    TPDFStructure& S = *FStructure;
    TPDFDictionary* FSpec = S.NewDictionary();
    TPDFIndRef* SpecRef = NewObjRef(FSpec);
    FSpec->Add("Type", S.NewCommonName("Filespec"));
    FSpec->Add("UF", S.NewTextString(FileName));
    FSpec->Add("F", S.NewString(WideToAnsiACP(FileName), smLiteral));

    TPDFStream* Stream = S.NewStream(std::string(), false);
    TPDFIndRef* StreamRef = NewObjRef(Stream);
    TPDFDictionary* EF = S.NewDictionary();
    EF->Add("F", StreamRef);
    FSpec->Add("EF", EF);
    TPDFDictionary* Params = S.NewDictionary();
    Stream->Dictionary()->Add("Params", Params);

    const bool Compressed = !Stored.empty();
    Stream->SetStream(std::move(Stored));
    Stream->Dictionary()->PurgeKey("Filter");
    if (Compressed) Stream->Dictionary()->Add("Filter", S.NewCommonName("FlateDecode"));

    Params->Add("Size", S.NewNumeric(static_cast<double>(Size)));
    Params->Add("CreationDate",
                S.NewString(DateTimeToPDFDate(UnixSecondsToDateTime(Times.Created), true),
                            smLiteral));
    Params->Add("ModDate",
                S.NewString(DateTimeToPDFDate(UnixSecondsToDateTime(Times.Modified), true),
                            smLiteral));
    Stream->Dictionary()->Add("Subtype", S.NewName(MIMEType));
    Stream->SetChanged(true);
    return SpecRef;
}

bool TPDFDocument::AttachFile(std::string_view Title, TPDFIndRef* EmbeddedFile) {
    if (EmbeddedFile == nullptr) return false;
    TPDFDictionary* Root = GetRootDict();
    if (Root == nullptr) return false;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* Names = ObjAs<TPDFDictionary>(Root->FindValueByKeyName("Names", true));
    if (Names == nullptr) {
        Names = S.NewDictionary();
        Root->PurgeKey("Names");
        Root->Add("Names", Names);
    }
    TPDFDictionary* Files = ObjAs<TPDFDictionary>(Names->FindValueByKeyName("EmbeddedFiles", true));
    if (Files == nullptr) {
        Files = S.NewDictionary();
        Files->Add("Names", S.NewArray());
        Names->PurgeKey("EmbeddedFiles");
        Names->Add("EmbeddedFiles", Files);
    }
    TPDFNameTree Tree(&S, Files);
    if (Tree.HasKey(Title)) return false;
    if (Tree.Arrays.empty()) {
        // A root whose /Kids lead to no leaf holds no file and would take
        // none: it becomes a single leaf.
        Files->PurgeKey("Kids");
        Files->PurgeKey("Names");
        Files->Add("Names", S.NewArray());
        Tree = TPDFNameTree(&S, Files);
    }
    Tree.AddKey(Title, EmbeddedFile);
    return true;
}

int32_t TPDFDocument::EmbeddedFileCount() {
    TPDFDictionary* Root = ExistingTree(*this);
    return Root ? TPDFNameTree(FStructure.get(), Root).KeyCount() : 0;
}

bool TPDFDocument::HasEmbeddedFileTitle(std::string_view Title) {
    TPDFDictionary* Root = ExistingTree(*this);
    return Root != nullptr && TPDFNameTree(FStructure.get(), Root).HasKey(Title);
}

TPDFIndRef* TPDFDocument::GetEmbeddedFile(int32_t Index) {
    TPDFDictionary* Root = ExistingTree(*this);
    if (Root == nullptr) return nullptr;
    TPDFNameTree Tree(FStructure.get(), Root);
    if (Index < 1 || Index > Tree.KeyCount()) return nullptr;
    return Tree.FindKey(Tree.KeyName(Index));
}

TPDFStream* TPDFDocument::GetEmbeddedFileStream(int32_t Index, std::u16string& FileName,
                                                std::u16string& Title,
                                                std::u16string& Description) {
    FileName.clear();
    Title.clear();
    Description.clear();
    TPDFDictionary* Root = ExistingTree(*this);
    if (Root == nullptr) return nullptr;
    TPDFNameTree Tree(FStructure.get(), Root);
    TEmbeddedEntry E = FindEntry(Tree, Index);
    if (!E.Found) return nullptr;
    Title = PDFTextStringToWideString(E.Key);
    FileName = SpecFileName(E.FSpec);
    Description = SpecDescription(E.FSpec);
    return E.Stream;
}

std::u16string TPDFDocument::GetEmbeddedFileStrProperty(int32_t Index, int32_t Tag) {
    std::u16string FileName, Title, Description;
    TPDFStream* Stream = GetEmbeddedFileStream(Index, FileName, Title, Description);
    switch (Tag) {
        case 1: return FileName;
        case 5: return Title;
        case 7: return Description;
        case 2: {
            if (Stream == nullptr || Stream->Dictionary() == nullptr) return {};
            auto* N = ObjAs<TPDFName>(Stream->Dictionary()->FindValueByKeyName("Subtype", true));
            return N ? PDFTextStringToWideString(N->Name()) : std::u16string();
        }
        case 3:
        case 4: {
            TPDFDictionary* Params = StreamParams(Stream);
            auto* D = Params ? ObjAs<TPDFString>(Params->FindValueByKeyName(DateKey(Tag), true))
                             : nullptr;
            return D ? D->AsTextString() : std::u16string();
        }
        default: return {};
    }
}

int64_t TPDFDocument::GetEmbeddedFileIntProperty(int32_t Index, int32_t Tag) {
    if (Tag != 5 && Tag != 6) return 0;
    std::u16string FileName, Title, Description;
    TPDFDictionary* Params =
        StreamParams(GetEmbeddedFileStream(Index, FileName, Title, Description));
    auto* N = Params ? ObjAs<TPDFNumeric>(Params->FindValueByKeyName("Size", true)) : nullptr;
    if (N == nullptr) return 0;
    const double V = N->AsDouble();
    // A hostile value must not overflow the conversion.
    if (!std::isfinite(V) || V < 0 || V > 9.0e18) return 0;
    return static_cast<int64_t>(V);
}

bool TPDFDocument::SetEmbeddedFileStrProperty(int32_t Index, int32_t Tag,
                                              std::u16string_view NewValue) {
    if (Index < 1 || Index > EmbeddedFileCount()) return false;
    std::u16string FileName, Title, Description;
    TPDFStream* Stream = GetEmbeddedFileStream(Index, FileName, Title, Description);
    switch (Tag) {
        case 1:
            if (NewValue == FileName) return false;
            SetEmbeddedFileName(Index, NewValue);
            return true;
        case 5:
            if (NewValue == Title) return false;
            return SetEmbeddedTitle(Index, NewValue);
        case 7:
            if (NewValue == Description) return false;
            SetEmbeddedDescription(Index, NewValue);
            return true;
        case 2: {
            if (Stream == nullptr || Stream->Dictionary() == nullptr) return false;
            auto* N = ObjAs<TPDFName>(Stream->Dictionary()->FindValueByKeyName("Subtype", true));
            if (N == nullptr) return false;
            N->SetTo(WideStringToPDFTextString(NewValue));
            N->SetChanged(true);
            Stream->Dictionary()->SetChanged(true);
            return true;
        }
        case 3:
        case 4: {
            TPDFDictionary* Params = StreamParams(Stream);
            auto* D = Params ? ObjAs<TPDFString>(Params->FindValueByKeyName(DateKey(Tag), true))
                             : nullptr;
            if (D == nullptr) return false;
            D->SetToTextString(NewValue);
            Params->SetChanged(true);
            return true;
        }
        default: return false;
    }
}

void TPDFDocument::SetEmbeddedFileName(int32_t Index, std::u16string_view NewFileName) {
    TPDFDictionary* Root = ExistingTree(*this);
    if (Root == nullptr) return;
    TPDFNameTree Tree(FStructure.get(), Root);
    TPDFDictionary* FSpec = FindEntry(Tree, Index).FSpec;
    if (FSpec == nullptr) return;
    if (auto* F = ObjAs<TPDFString>(FSpec->FindValueByKeyName("F", true))) {
        F->SetTo(WideStringToLatin1(NewFileName));
        FSpec->SetChanged(true);
    }
    if (auto* UF = ObjAs<TPDFString>(FSpec->FindValueByKeyName("UF", true))) {
        UF->SetToTextString(NewFileName);
        FSpec->SetChanged(true);
    }
}

bool TPDFDocument::SetEmbeddedTitle(int32_t Index, std::u16string_view NewTitle) {
    TPDFDictionary* Root = ExistingTree(*this);
    if (Root == nullptr) return false;
    TPDFNameTree Tree(FStructure.get(), Root);
    const int32_t Count = Tree.KeyCount();
    if (Index < 1 || Index > Count) return false;
    const std::string OldKey = Tree.KeyName(Index);
    TPDFIndRef* Value = Tree.FindKey(OldKey);
    if (Value == nullptr) return false;
    const std::string NewKey = WideStringToPDFTextString(NewTitle);
    if (NewKey == OldKey) return true;
    // Another file's title, in any encoding, is not taken over: its entry
    // would be lost, or two files would show the same title.
    for (const TPDFArray* A : Tree.Arrays)
        for (int32_t I = 0; I < A->Count(); I += 2) {
            auto* K = ObjAs<TPDFString>(A->GetItem(I));
            if (K == nullptr || K->AsString() == OldKey) continue;
            if (K->AsString() == NewKey || PDFTextStringToWideString(K->AsString()) == NewTitle)
                return false;
        }
    Tree.AddKey(NewKey, Value);
    Tree.DeleteKey(OldKey);
    return true;
}

void TPDFDocument::SetEmbeddedDescription(int32_t Index, std::u16string_view NewDescription) {
    TPDFDictionary* Root = ExistingTree(*this);
    if (Root == nullptr) return;
    TPDFNameTree Tree(FStructure.get(), Root);
    TPDFDictionary* FSpec = FindEntry(Tree, Index).FSpec;
    if (FSpec == nullptr) return;
    const std::string Bytes = WideStringToPDFTextString(NewDescription);
    if (auto* D = ObjAs<TPDFString>(FSpec->FindValueByKeyName("Desc", true))) {
        D->SetTo(Bytes);
        FSpec->SetChanged(true);
    } else if (FSpec->FindIndexByKeyName("Desc") < 0) {
        FSpec->Add("Desc", FStructure->NewString(Bytes, smLiteral));
    }
}

std::string TPDFDocument::GetEmbeddedFileContentToString(int32_t Index) {
    std::u16string FileName, Title, Description;
    TPDFStream* Stream = GetEmbeddedFileStream(Index, FileName, Title, Description);
    if (Stream == nullptr) return {};
    // The common case, Flate alone, inflates straight from the stored data
    // into a buffer of the size the file claims; the claim only sizes the
    // buffer, so a false one changes nothing but the speed.
    TPDFDictionary* D = Stream->Dictionary();
    auto* Filter = D ? ObjAs<TPDFName>(D->FindValueByKeyName("Filter", true)) : nullptr;
    if (Filter != nullptr && Filter->Name() == "FlateDecode" &&
        D->FindIndexByKeyName("DecodeParms") < 0 && D->FindIndexByKeyName("DP") < 0) {
        const int64_t Size = GetEmbeddedFileIntProperty(Index, 6);
        return FlateDecompress(Stream->Stream(), static_cast<size_t>(Size));
    }
    return Stream->GetDecodedStream();
}

bool TPDFDocument::RemoveEmbeddedFile(int32_t Index) {
    TPDFDictionary* Root = ExistingTree(*this);
    if (Root == nullptr) return false;
    TPDFNameTree Tree(FStructure.get(), Root);
    TEmbeddedEntry E = FindEntry(Tree, Index);
    // Whatever the key holds, a listed file can be taken off the list.
    if (!E.Found || E.Value == nullptr) return false;
    if (E.Stream != nullptr) E.Stream->SetTo(std::string(), false);
    return Tree.DeleteAnyKey(E.Key);
}

}  // namespace velmo
