// One PDF file on disk, read object by object: some of its pages copied
// into a new file, facts gathered about it, one page's content or text,
// its metadata, and the compliance check, the transformer and the
// linearizer run on it.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/FileToolsSupport.h"
#include "api/VelmoPDFImpl.h"
#include "core/FileHelpers.h"
#include "core/Objects.h"
#include "core/StringHelpers.h"
#include "core/StringList.h"
#include "core/Structure.h"
#include "core/Unicode.h"
#include "direct/Linearizer.h"
#include "direct/PdfaCheck.h"
#include "direct/SmartCrypt.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "direct/Transformer.h"
#include "platform/files/FileStream.h"
#include "platform/files/WideFile.h"
#include "platform/text/AnsiCodePage.h"
#include "render/TextFunnelBase.h"

namespace velmo {

namespace filetools {

bool TOpenedFile::ReadStream(TStream& Stream, const std::u16string& Password) {
    Source = ByteSourceOf(Stream);
    Reader = std::make_unique<TSmartPDFReader>(*Source);
    if (Reader->ErrorCode() != ecNone) return false;
    Info = std::make_unique<TSmartPDFInfo>(*Reader, Password);
    return true;
}

void TOpenedFile::OpenFile(const std::u16string& FileName) {
    OwnStream = std::make_unique<TVelmoPDFWideFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
}

bool TOpenedFile::Encrypted() const { return Info && Info->Encrypted() != spDecrypted; }

bool TOpenedFile::AcceptPassword(const std::u16string& Password) {
    if (!Info) return false;
    if (Info->Encrypted() == spUnknownEncryption) return false;
    if (Info->Encrypted() == spEncrypted && !Info->CheckPassword(Password)) return false;
    Info->SetPassword(Password);
    Info->GetBasic();
    CatalogRead = true;
    return true;
}

TSmartPDFDocument& TOpenedFile::MakeDocument(const TPDFEngineServices* Services) {
    if (!Doc) {
        if (!CatalogRead) Info->GetBasic();
        CatalogRead = true;
        Doc = std::make_unique<TSmartPDFDocument>(*Reader, Services);
        Doc->SetSmartInfo(Info.get());
    }
    return *Doc;
}

namespace {

// Thrown inside the temporary file's writer to discard the file.
struct TDiscardOutput : EVelmoError {
    TDiscardOutput() : EVelmoError("output discarded", ekAborted) {}
};

}  // namespace

TWriteOutcome WriteThroughTemporary(const std::u16string& FileName,
                                    const std::function<bool(TStream&)>& Write) {
    bool Complete = false;
    bool Discarded = false;
    try {
        WriteFileReplacing(FileName, [&](TStream& S) {
            if (!Write(S)) {
                Discarded = true;
                throw TDiscardOutput{};
            }
            Complete = true;
        });
        return TWriteOutcome::Written;
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        if (Discarded) return TWriteOutcome::Discarded;
        return Complete ? TWriteOutcome::NotReplaced : TWriteOutcome::NotMade;
    }
}

}  // namespace filetools

using filetools::TOpenedFile;
using filetools::TScratch;

namespace {

// Renumbers every reference inside O through Map, generation 0. A reference
// to an object that is not copied becomes null: the new file has no such
// object, and a number it gives to another object must not be reached.
void Renumber(TPDFObject* O, const std::unordered_map<int32_t, int32_t>& Map) {
    auto mapped = [&](TPDFIndRef* R) {
        auto it = Map.find(R->ObjNum);
        if (it == Map.end()) return false;
        R->ObjNum = it->second;
        R->GenNum = 0;
        return true;
    };
    std::vector<std::pair<TPDFObject*, int>> work{{O, 0}};
    while (!work.empty()) {
        auto [o, depth] = work.back();
        work.pop_back();
        if (!o || depth > kMaxObjectDepth) continue;
        if (auto* s = ObjAs<TPDFStream>(o)) o = s->Dictionary();
        if (auto* d = ObjAs<TPDFDictionary>(o)) {
            // Keys replaced below are collected first: replacing changes the
            // entries being walked.
            std::vector<std::string> dropped;
            for (const TPDFEntry& e : d->GetEntries()) {
                if (auto* r = ObjAs<TPDFIndRef>(e.Value)) {
                    if (!mapped(r) && e.Key) dropped.push_back(e.Key->Name());
                } else if (e.Value) {
                    work.emplace_back(e.Value, depth + 1);
                }
            }
            for (const std::string& k : dropped) d->Add(k, d->Owner()->NewNull());
        } else if (auto* a = ObjAs<TPDFArray>(o)) {
            for (int32_t i = 0; i < a->Count(); ++i) {
                TPDFObject* it = a->GetItem(i);
                if (auto* r = ObjAs<TPDFIndRef>(it)) {
                    if (!mapped(r)) a->Replace(i, a->Owner()->NewNull());
                } else if (it) {
                    work.emplace_back(it, depth + 1);
                }
            }
        }
    }
}

bool IsMetadataStream(TPDFObject* O) {
    auto* s = ObjAs<TPDFStream>(O);
    auto* type = s && s->Dictionary()
                     ? ObjAs<TPDFName>(s->Dictionary()->FindValueByKeyName("Type", false))
                     : nullptr;
    return type && type->Name() == "Metadata";
}

std::string HexOf(std::string_view Bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Bytes.size() * 2);
    for (unsigned char c : Bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// The first string of the trailer's /ID, in hexadecimal; empty without one.
std::string FileIDHex(TSmartPDFReader& Reader) {
    TPDFDictionary* t = Reader.TrailerDict();
    TPDFObject* id = t ? t->FindValueByKeyName("ID", false) : nullptr;
    if (auto* r = ObjAs<TPDFIndRef>(id)) id = Reader.GetObject(r->ObjNum, nullptr);
    auto* a = ObjAs<TPDFArray>(id);
    auto* s = a && a->Count() > 0 ? ObjAs<TPDFString>(a->GetItem(0)) : nullptr;
    return s ? HexOf(s->AsString()) : std::string();
}

constexpr int32_t kAnalysisItems = 44;

}  // namespace

// ---------------------------------------------------------------------------
// Output files

int32_t TVelmoPDFImpl::WriteOutputFile(const std::u16string& OutputFileName,
                                   const std::function<bool(TStream&)>& Write) {
    switch (filetools::WriteThroughTemporary(OutputFileName, Write)) {
        case filetools::TWriteOutcome::Written:
            return 1;
        case filetools::TWriteOutcome::Discarded:
            return 0;
        case filetools::TWriteOutcome::NotReplaced:
            FLastErrorCode = kErrorReplaceOutput;
            return 0;
        case filetools::TWriteOutcome::NotMade:
            break;
    }
    FLastErrorCode = kErrorWriteOutput;
    return 0;
}

bool TVelmoPDFImpl::CopyFileToOutput(const std::u16string& Source, const std::u16string& Output) {
    std::unique_ptr<TVelmoPDFWideFileStream> In;
    try {
        In = std::make_unique<TVelmoPDFWideFileStream>(Source, fmOpenRead | fmShareDenyWrite);
    } catch (const EVelmoError&) {
        FLastErrorCode = kErrorInputFile;
        return false;
    }
    const int64_t Size = In->Size();
    return WriteOutputFile(Output, [&](TStream& Out) {
               std::string Buffer(size_t{1} << 20, '\0');
               int64_t Copied = 0;
               for (;;) {
                   const int64_t N = In->Read(Buffer.data(), static_cast<int64_t>(Buffer.size()));
                   if (N <= 0) break;
                   Out.WriteBuffer(Buffer.data(), N);
                   Copied += N;
               }
               // A source that reads short leaves no copy.
               if (Copied == Size) return true;
               FLastErrorCode = kErrorInputFile;
               return false;
           }) == 1;
}

// ---------------------------------------------------------------------------
// Extracting pages

int32_t TVelmoPDFImpl::ExtractFilePages(const std::u16string& InputFileName,
                                    const std::u16string& Password,
                                    const std::u16string& OutputFileName,
                                    const std::u16string& RangeList) {
    return ExtractFilePagesEx(InputFileName, Password, OutputFileName, RangeList, 0);
}

int32_t TVelmoPDFImpl::ExtractFilePagesEx(const std::u16string& InputFileName,
                                      const std::u16string& Password,
                                      const std::u16string& OutputFileName,
                                      const std::u16string& RangeList, int32_t Options) {
    TOpenedFile F;
    try {
        F.OpenFile(InputFileName);
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        FLastErrorCode = kErrorInputFile;
        return 0;
    }
    try {
        if (!F.ReadStream(*F.OwnStream, Password)) {
            FLastErrorCode = kErrorNotPDF;
            return 0;
        }
        // The objects of an encrypted file are copied deciphered and
        // enciphered again under their new numbers, which takes the key:
        // without an accepted password nothing is written.
        if (!F.AcceptPassword(Password)) {
            FLastErrorCode = kErrorPassword;
            return 0;
        }
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        FLastErrorCode = kErrorInputFile;
        return 0;
    }
    TSmartPDFReader& Reader = *F.Reader;
    TSmartPDFInfo& Info = *F.Info;
    TSmartPDFDocument* DocP = nullptr;
    TVelmoPDFPageList Pages;
    try {
        DocP = &F.MakeDocument(FServices.get());
        ParsePageRangeList(WideToAnsi(RangeList), 1, DocP->PageCount(), false, false, false, true,
                           false, Pages);
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        FLastErrorCode = kErrorInputFile;
        return 0;
    }
    // No page, no file.
    if (Pages.empty()) {
        FLastErrorCode = kErrorNoPages;
        return 0;
    }
    TSmartPDFDocument& Doc = *DocP;
    const bool Encrypted = Info.Encrypted() == spEncrypted;
    return WriteOutputFile(OutputFileName, [&](TStream& Out) {
        Reader.FixTrailer();
        TPDFDictionary* Trailer = Reader.TrailerDict();
        if (Trailer == nullptr) {
            FLastErrorCode = kErrorNotPDF;
            return false;
        }
        Trailer->DeleteEntryByKeyName("Prev");
        const int32_t EncryptNum = Encrypted ? Doc.GetEncryptionDictObjNum() : 0;
        TSmartPDFWriter Writer(Out);
        Writer.New((Options & 1) != 0 ? "1.7" : "1.4");
        if (TPDFDictionary* Root = Doc.RootDict()) {
            Root->DeleteEntryByKeyName("OpenAction");
            Root->DeleteEntryByKeyName("StructTreeRoot");
            if ((Options & 2) != 0) {
                Root->DeleteEntryByKeyName("AcroForm");
                Root->DeleteEntryByKeyName("Extensions");
                Root->DeleteEntryByKeyName("Perms");
            }
        }
        FSubProgressScale = 0.5;
        FSubProgressOffset = 0;
        Doc.SetOnProgress([this](int32_t Percent) { SubProgress(Percent); });
        Doc.ExtractObjects(Pages, true);
        Doc.SetOnProgress(nullptr);
        const int32_t E = Doc.ExtractObjectCount();
        std::unordered_map<int32_t, int32_t> Map;
        Map.reserve(static_cast<size_t>(E));
        for (int32_t K = 1; K <= E; ++K) Map.emplace(Doc.GetExtractObjectNumber(K), K);
        FSubProgressScale = 0.5;
        FSubProgressOffset = 50;
        TScratch Scratch;
        for (int32_t K = 1; K <= E; ++K) {
            SubProgress(static_cast<int32_t>(int64_t{K} * 100 / E));
            const int32_t Old = Doc.GetExtractObjectNumber(K);
            TPDFObject* O = Doc.GetObject(Old, Scratch.Next());
            // No null where the file holds an object: no file at all. A
            // number that holds nothing stays a free entry of the new table.
            const TSmartRewrite Use = Doc.RewriteOf(Old, O);
            if (Use == rwLost) {
                FLastErrorCode = kErrorNotPDF;
                return false;
            }
            if (Use == rwLeaveOut) continue;
            // The key of an object depends on its number: deciphered under
            // the old one, enciphered under the new. Objects read from object
            // streams come in clear; the encryption dictionary is never
            // enciphered, nor metadata the file leaves in clear.
            const bool Crypt = Encrypted && Old != EncryptNum &&
                               !(IsMetadataStream(O) && !Info.Encryption().EncryptMetadata);
            if (Crypt && !Reader.IsCompact(Old)) Info.DecryptObject(O, Old, Doc.GetGenNum(Old));
            Renumber(O, Map);
            if (Crypt) Info.CryptObject(O, K, 0);
            Writer.AddObject(K, 0, O->Output());
        }
        ProgressDone();
        TPDFStructure TrailerStore;
        auto* Copy = ObjAs<TPDFDictionary>(TrailerStore.Decode(Trailer->Output()));
        if (Copy == nullptr) {
            FLastErrorCode = kErrorNotPDF;
            return false;
        }
        Renumber(Copy, Map);
        if (Options != 0)
            Writer.AddXRefStream(Copy, 0, true, 0);
        else
            Writer.AddTrailer(Copy, 0, true, 0);
        return true;
    });
}

// ---------------------------------------------------------------------------
// Reading one file

namespace {

// Opens an input for reading with its password: 0, or the failure's code.
int32_t OpenForReading(TOpenedFile& F, const std::u16string& FileName,
                       const std::u16string& Password, const TPDFEngineServices* Services) {
    try {
        F.OpenFile(FileName);
        if (!F.ReadStream(*F.OwnStream, Password)) return kErrorNotPDF;
        if (!F.AcceptPassword(Password)) return kErrorPassword;
        F.MakeDocument(Services);
        return 0;
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        return kErrorInputFile;
    }
}

// Opens an input for reading with its password and gives what Read makes
// of it; an empty result with ErrorCode set when the input does not open
// (see OpenForReading) or Read raises (401).
template <typename TResult, typename TRead>
TResult ReadOpenedFile(int32_t& ErrorCode, const std::u16string& FileName,
                       const std::u16string& Password, const TPDFEngineServices* Services,
                       TRead&& Read) {
    ErrorCode = 0;
    TOpenedFile F;
    if (const int32_t Code = OpenForReading(F, FileName, Password, Services); Code != 0) {
        ErrorCode = Code;
        return TResult();
    }
    try {
        return Read(F);
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        ErrorCode = kErrorInputFile;
        return TResult();
    }
}

}  // namespace

int32_t TVelmoPDFImpl::AnalyseFile(const std::u16string& InputFileName,
                               const std::u16string& Password) {
    if (!FileExistsWide(InputFileName)) {
        FLastErrorCode = kErrorInputFile;
        return 0;
    }
    TOpenedFile F;
    if (const int32_t Code = OpenForReading(F, InputFileName, Password, FServices.get()); Code != 0) {
        FLastErrorCode = Code;
        return 0;
    }
    auto List = std::make_unique<TVelmoPDFStringList>();
    try {
        TSmartPDFInfo& Info = *F.Info;
        std::vector<std::string> Items(kAnalysisItems);
        Items[0] = WideToUTF8(ExpandFileNameWide(InputFileName));
        Items[1] = std::to_string(F.OwnStream->Size());
        const char* const InfoKeys[] = {"Author",   "Title",   "Subject",
                                        "Keywords", "Creator", "Producer"};
        for (int I = 0; I < 6; ++I) Items[2 + I] = WideToUTF8(Info.GetInfoValue(InfoKeys[I]));
        Items[8] = F.Reader->Version();
        Items[9] = std::to_string(Info.PageCount());
        Items[10] = WideToUTF8(Info.GetInfoValue("CreationDate"));
        Items[11] = WideToUTF8(Info.GetInfoValue("ModDate"));
        Items[12] = FileIDHex(*F.Reader);
        Items[13] = Info.Encrypted() != spEncrypted ? "None"
                    : Info.IsOwnerPassword()        ? "Owner"
                                                    : "User";
        const bool Rights = Info.ContainsUsageRights();
        Items[14] = Rights ? "Yes" : "No";
        Items[15] = Rights ? WideToUTF8(Info.GetUsageRightsName()) : std::string();
        for (int I = 0; I <= 10; ++I) Items[20 + I] = Info.SecurityInfo(I);
        Items[31] = std::to_string(Info.FormFieldCount());
        for (int I = 11; I <= 13; ++I) Items[30 + I] = Info.SecurityInfo(I);
        for (const std::string& S : Items) List->Add(S);
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        FLastErrorCode = kErrorInputFile;
        return 0;
    }
    TVelmoPDFStringList* P = List.get();
    const int32_t ID = ObjectToID(P, TVPLIDKind::idAnalysis);
    if (ID == 0) return 0;
    FAnalysisInfo.push_back(std::move(List));
    return ID;
}

std::u16string TVelmoPDFImpl::GetAnalysisInfo(int32_t AnalysisID, int32_t AnalysisItem) {
    auto* L = static_cast<TVelmoPDFStringList*>(IDToObject(AnalysisID, TVPLIDKind::idAnalysis));
    if (L == nullptr || AnalysisItem < 0 || AnalysisItem >= L->Count()) return {};
    return UTF8ToWide(L->Get(AnalysisItem));
}

int32_t TVelmoPDFImpl::DeleteAnalysis(int32_t AnalysisID) {
    auto* L = static_cast<TVelmoPDFStringList*>(IDToObject(AnalysisID, TVPLIDKind::idAnalysis));
    if (L == nullptr) return 0;
    ForgetObject(L);
    for (auto It = FAnalysisInfo.begin(); It != FAnalysisInfo.end(); ++It) {
        if (It->get() == L) {
            FAnalysisInfo.erase(It);
            break;
        }
    }
    return 1;
}

std::string TVelmoPDFImpl::ExtractFilePageContentToString(const std::u16string& InputFileName,
                                                      const std::u16string& Password,
                                                      int32_t Page) {
    return ReadOpenedFile<std::string>(
        FLastErrorCode, InputFileName, Password, FServices.get(), [&](TOpenedFile& F) {
            TPDFIndRef* Ref = F.Doc->FindPage(Page);
            return Ref ? F.Doc->GetPageContents(Ref, nullptr) : std::string();
        });
}

std::u16string TVelmoPDFImpl::ExtractFilePageText(const std::u16string& InputFileName,
                                              const std::u16string& Password, int32_t Page,
                                              int32_t Options) {
    return ReadOpenedFile<std::u16string>(
        FLastErrorCode, InputFileName, Password, FServices.get(), [&](TOpenedFile& F) {
            TPDFIndRef* Ref = F.Doc->FindPage(Page);
            return Ref ? F.Doc->ExtractPageText(Ref, Options, FDATextExtractOptions)
                       : std::u16string();
        });
}

int32_t TVelmoPDFImpl::ExtractFilePageTextBlocks(const std::u16string& InputFileName,
                                             const std::u16string& Password, int32_t Page,
                                             int32_t Options) {
    std::unique_ptr<TPDFTextListBase> List = ReadOpenedFile<std::unique_ptr<TPDFTextListBase>>(
        FLastErrorCode, InputFileName, Password, FServices.get(), [&](TOpenedFile& F) {
            TPDFIndRef* Ref = F.Doc->FindPage(Page);
            return Ref ? F.Doc->GetPageTextList(Ref, Options, FDATextExtractOptions)
                       : std::unique_ptr<TPDFTextListBase>();
        });
    return AddDATextBlocks(std::move(List));
}

std::u16string TVelmoPDFImpl::GetFileMetadata(const std::u16string& InputFileName,
                                          const std::u16string& Password) {
    return ReadOpenedFile<std::u16string>(
        FLastErrorCode, InputFileName, Password, FServices.get(),
        [&](TOpenedFile& F) { return XMPPacketToWide(F.Info->GetMetadata()); });
}

// ---------------------------------------------------------------------------
// Compliance, transforming and linearizing

int32_t TVelmoPDFImpl::CheckFileCompliance(const std::u16string& InputFileName,
                                       const std::u16string& Password, int32_t ComplianceTest,
                                       int32_t Options) {
    // An input that cannot be opened raises to the caller.
    TVelmoPDFWideFileStream In(InputFileName, fmOpenRead | fmShareDenyWrite);
    auto List = std::make_unique<TVelmoPDFStringList>();
    if (ComplianceTest == 1) CheckPDFA1bCompliance(In, Password, Options, *List, FServices.get());
    if (List->Count() == 0) return 0;
    return AddStringList(std::move(List));
}

int32_t TVelmoPDFImpl::TransformFile(const std::u16string& InputFileName,
                                 const std::u16string& Password,
                                 const std::u16string& OutputFileName, int32_t TransformType,
                                 int32_t Options) {
    if (TransformType != 1 && TransformType != 2) return 0;
    TVelmoPDFTransformer Transformer(FServices.get());
    try {
        switch (Transformer.OpenPDF(InputFileName, Password)) {
            case ptOkay:
                break;
            case ptFileNotFound:
                return 2;
            case ptCannotRead:
                return 3;
            case ptWrongPassword:
                return 4;
            default:
                return 0;
        }
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        return 0;
    }
    Transformer.SetTransformType(TransformType, Options);
    try {
        // The transformer writes through a temporary file of its own.
        return Transformer.SaveToFile(OutputFileName) ? 1 : 5;
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        return 5;
    }
}

int32_t TVelmoPDFImpl::LinearizeFile(const std::u16string& InputFileName,
                                 const std::u16string& Password,
                                 const std::u16string& OutputFileName, int32_t Options) {
    if (!FileExistsWide(InputFileName)) return 2;
    std::unique_ptr<TStream> Input;
    TKPLLinearizer Linearizer(FServices.get());
    try {
        Input =
            std::make_unique<TVelmoPDFWideFileStream>(InputFileName, fmOpenRead | fmShareDenyWrite);
        switch (Linearizer.OpenPDF(Input.get(), Password)) {
            case plOkay:
                break;
            case plCannotRead:
                return 3;
            case plWrongPassword:
                return 4;
            default:
                return 0;
        }
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        return 0;
    }
    Linearizer.SetOptions(Options);
    // The new file takes the output's name once complete; the result alone
    // tells of a failure.
    const filetools::TWriteOutcome Outcome = filetools::WriteThroughTemporary(
        OutputFileName, [&](TStream& Out) { return Linearizer.SaveToStream(&Out); });
    return Outcome == filetools::TWriteOutcome::Written ? 1 : 5;
}

}  // namespace velmo
