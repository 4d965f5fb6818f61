// PDF files merged without loading them: objects stream one at a time from
// the readers to one writer, those of each further file numbered after the
// objects of the files before it, its page tree root hung under the first
// file's, its form fields, field fonts and outlines joined to the first
// file's. Named lists of files are merged by pairs through temporary files
// or in one pass.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/CallerStream.h"
#include "api/FileToolsSupport.h"
#include "api/VelmoPDFImpl.h"
#include "core/FileHelpers.h"
#include "core/Objects.h"
#include "core/StringHelpers.h"
#include "core/StringList.h"
#include "core/Structure.h"
#include "core/Unicode.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "platform/files/FileStream.h"
#include "platform/files/WideFile.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

using filetools::TLostObject;
using filetools::TOpenedFile;
using filetools::TScratch;

namespace {

std::unique_ptr<TStream> OpenInput(const std::u16string& FileName) {
    return std::make_unique<TVelmoPDFWideFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
}

int32_t Percent(int64_t I, int64_t Count) {
    return Count > 0 ? static_cast<int32_t>(I * 100 / Count) : 100;
}

// "File merged successfully, 3 pages".
std::string MergedMessage(int32_t PageCount) {
    return "File merged successfully, " + std::to_string(PageCount) + " page" +
           (PageCount == 1 ? "" : "s");
}

bool TypeIs(TPDFObject* O, std::string_view Name) {
    auto* d = ObjAs<TPDFDictionary>(O);
    if (auto* s = ObjAs<TPDFStream>(O)) d = s->Dictionary();
    auto* n = d ? ObjAs<TPDFName>(d->FindValueByKeyName("Type", false)) : nullptr;
    return n && n->Name() == Name;
}

// A further file's catalog as the one-pass merge writes it: without its
// structure tree, and kept as a changed object, so that a catalog the
// reader found past the file's table (where its trailer names it) is
// written and counted with the file's objects. Both readings of the file
// do this before its objects are counted.
void TakeFurtherCatalog(TSmartPDFDocument& Doc) {
    if (TPDFDictionary* Root = Doc.RootDict()) {
        Root->DeleteEntryByKeyName("StructTreeRoot");
        if (Doc.RootRef()) Doc.UpdateObject(Doc.RootRef()->ObjNum, Root);
    }
}

// An input of the one-pass merge that reads otherwise the second time
// than the first (it changed, or its reading depends on what was read
// before): a damaged input, not an output that failed.
struct TInputChanged : EVelmoError {
    TInputChanged() : EVelmoError("an input of the merge changed", ekDamagedData) {}
};

// An input of the one-pass merge that cannot be opened again.
struct TInputGone : EVelmoError {
    TInputGone() : EVelmoError("an input of the merge cannot be opened", ekFileAccess) {}
};

}  // namespace

// ---------------------------------------------------------------------------
// File lists

TVelmoPDFStringList* TVelmoPDFImpl::FindFileList(std::string_view Name) {
    for (TVPLFileList& L : FFileLists)
        if (CompareTextLocaleA(L.Name, Name) == 0) return L.Files.get();
    return nullptr;
}

int32_t TVelmoPDFImpl::AddToFileList(const std::u16string& ListName,
                                     const std::u16string& FileName) {
    const std::string Name = WideToAnsi(ListName);
    TVelmoPDFStringList* L = FindFileList(Name);
    if (L == nullptr) {
        FFileLists.push_back({Name, std::make_unique<TVelmoPDFStringList>()});
        L = FFileLists.back().Files.get();
    }
    L->Add(WideToUTF8(FileName));
    return 1;
}

int32_t TVelmoPDFImpl::ClearFileList(const std::u16string& ListName) {
    const std::string Name = WideToAnsi(ListName);
    for (auto It = FFileLists.begin(); It != FFileLists.end(); ++It) {
        if (CompareTextLocaleA(It->Name, Name) == 0) {
            FFileLists.erase(It);
            return 1;
        }
    }
    return 0;
}

int32_t TVelmoPDFImpl::FileListCount(const std::u16string& ListName) {
    const TVelmoPDFStringList* L = FindFileList(WideToAnsi(ListName));
    return L ? L->Count() : 0;
}

std::u16string TVelmoPDFImpl::FileListItem(const std::u16string& ListName, int32_t Index) {
    const TVelmoPDFStringList* L = FindFileList(WideToAnsi(ListName));
    if (L == nullptr || Index < 1 || Index > L->Count()) return {};
    return UTF8ToWide(L->Get(Index - 1));
}

// ---------------------------------------------------------------------------
// Two files

int32_t TVelmoPDFImpl::MergeFiles(const std::u16string& FirstFileName,
                                  const std::u16string& SecondFileName,
                                  const std::u16string& OutputFileName) {
    std::unique_ptr<TStream> First, Second;
    try {
        First = OpenInput(FirstFileName);
        Second = OpenInput(SecondFileName);
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        FLastErrorCode = kErrorInputFile;
        return 0;
    }
    // The inputs stay open while the new file is written beside the output:
    // the output may even be one of them.
    return WriteOutputFile(OutputFileName,
                           [&](TStream& Out) { return MergeStreams(*First, *Second, Out) == 1; });
}

int32_t TVelmoPDFImpl::MergeStreams(TStream& FirstStream, TStream& SecondStream,
                                    TStream& OutputStream) {
    TOpenedFile A, B;
    try {
        const bool ReadA = A.ReadStream(FirstStream);
        const bool ReadB = B.ReadStream(SecondStream);
        if (A.Encrypted() || B.Encrypted()) {
            FLastErrorCode = kErrorMergeInputEncrypted;
            return 0;
        }
        if (!ReadA || !ReadB) {
            FLastErrorCode = kErrorNotPDF;
            return 0;
        }
        A.MakeDocument(FServices.get());
        B.MakeDocument(FServices.get());
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        FLastErrorCode = kErrorInputFile;
        return 0;
    }
    TSmartPDFDocument& DocA = *A.Doc;
    TSmartPDFDocument& DocB = *B.Doc;
    // Without a catalog and a page tree root there is nothing to hang the
    // second file's pages on.
    if (!DocA.RootDict() || !DocA.PagesRef() || !DocB.RootDict() || !DocB.PagesRef() ||
        !A.Reader->TrailerDict()) {
        FLastErrorCode = kErrorNotPDF;
        return 0;
    }
    try {
        A.Reader->FixTrailer();
        B.Reader->FixTrailer();
        DocA.AddAcroForm();
        // Each tree counts the pages it holds, whatever its file claimed.
        DocA.RepairPageTree();
        const int32_t PagesOfB = DocB.RepairPageTree();
        // An object of either file that cannot be read is written as null,
        // as other readers take a reference to nothing, except what holds
        // the pages: a page, a node or a kids array of the tree written as
        // null would drop its pages from the merged file without a word.
        // Such a file is refused before anything is written.
        if (!DocA.LostTreeObjects().empty() || !DocB.LostTreeObjects().empty()) throw TLostObject{};
        // The second file's tree hangs in the first's root's kids: a root
        // that is a page gets a Pages node above it (the page search makes
        // one), and a root that holds no kids would take none, and lose the
        // second file's pages.
        if (!DocA.PageKids()) DocA.FindPage(1);
        if (!DocA.PageKids()) throw TLostObject{};
        // The second file's pages are what the merge adds: a tree root that
        // is no node, or one holding no kids, adds none, and the merged file
        // would be the first file alone.
        if (!DocB.PagesDict() || (PagesOfB == 0 && !DocB.PageKids())) throw TLostObject{};
        const int32_t RootA = DocA.RootRef() ? DocA.RootRef()->ObjNum : 0;
        const int32_t RootB = DocB.RootRef() ? DocB.RootRef()->ObjNum : 0;
        TSmartPDFWriter Writer(OutputStream);
        Writer.New("1.4");
        const int32_t N1 = DocA.ObjectCount();
        const int32_t PagesA = DocA.PagesRef()->ObjNum, GenA = DocA.PagesRef()->GenNum;
        const int32_t PagesB = DocB.PagesRef()->ObjNum, GenB = DocB.PagesRef()->GenNum;
        DocB.FixPages();
        DocB.SetPagesParent(PagesA - N1, GenA);
        DocA.AddPages(PagesB + N1, GenB, DocB.PageCount());
        if (DocB.HasFields())
            DocA.AddFields(DocB.GetFieldsArray(), DocB.GetCOArray(), N1,
                           DocB.FormNeedAppearances());
        // The second file's fields name their fonts in its form's resources
        // (/DA "/Helv 0 Tf"): without them in the merged form's, a reader
        // that builds the fields' appearances has no font to show them in.
        // The first file's font of a name both use is kept, as the one-pass
        // merge keeps it.
        if (TPDFDictionary* Fonts = DocB.AcroFormFonts()) DocA.AddFieldFonts(Fonts, N1);
        if (DocB.HasOutline()) {
            if (DocA.HasOutline())
                DocA.AppendOutline(DocB, N1);
            else
                DocA.SetOutline(DocB.GetOutlineRef(), N1);
        }
        TScratch Scratch;
        FSubProgressScale = 0.75;
        FSubProgressOffset = 0;
        for (int32_t I = DocA.NextNumber(0); I > 0 && I <= N1; I = DocA.NextNumber(I)) {
            SubProgress(Percent(I, N1));
            TPDFObject* O = DocA.GetObject(I, Scratch.Next());
            const TSmartRewrite Use = DocA.RewriteOf(I, O);
            if (Use == rwLost) {
                if (I == RootA || I == PagesA) throw TLostObject{};
                Writer.AddObject(I, DocA.GetGenNum(I), "null");
            } else if (Use == rwWrite) {
                Writer.AddObject(I, DocA.GetGenNum(I), O->Output());
            }
        }
        SubProgress(100);
        const int32_t N2 = DocB.ObjectCount();
        // The numbers of the merged file stay within what a table can list.
        if (int64_t{N1} + N2 >= TPDFDocument::kMaxXRefRows) throw EWriteError("Too many objects");
        FSubProgressScale = 0.25;
        FSubProgressOffset = 75;
        for (int32_t J = DocB.NextNumber(0); J > 0 && J <= N2; J = DocB.NextNumber(J)) {
            SubProgress(Percent(J, N2));
            TPDFObject* O = DocB.GetObject(J, Scratch.Next());
            const TSmartRewrite Use = DocB.RewriteOf(J, O);
            if (Use == rwLost) {
                if (J == RootB || J == PagesB) throw TLostObject{};
                Writer.AddObject(J + N1, DocB.GetGenNum(J), "null");
                continue;
            }
            if (Use != rwWrite) continue;
            O->ShiftIndRef(N1);
            Writer.AddObject(J + N1, DocB.GetGenNum(J), O->Output());
        }
        SubProgress(100);
        // One table from object 0, the numbers left out free in it, and
        // /Size after the highest number written.
        Writer.AddTrailer(A.Reader->TrailerDict(), 0, true, 0);
    } catch (const TLostObject&) {
        FLastErrorCode = kErrorNotPDF;
        return 0;
    } catch (const ECallerStreamError&) {
        // The caller's own streams: their codes are the method's.
        throw;
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        FLastErrorCode = kErrorWriteOutput;
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// A list by pairs

int32_t TVelmoPDFImpl::MergeFileList(const std::u16string& ListName,
                                     const std::u16string& OutputFileName) {
    if (FileExistsWide(OutputFileName) && !FileCanOpenWide(OutputFileName, fmOpenReadWrite)) {
        FLastErrorCode = kErrorReplaceOutput;
        return 0;
    }
    if (TestTempPath() == 0) return 0;
    const std::u16string T2 =
        FTempPath + u"VelmoPDFMergeTemp2" + AnsiToWide(NewUniqueID()) + u".dat";
    const std::u16string T1 =
        FTempPath + u"VelmoPDFMergeTemp1" + AnsiToWide(NewUniqueID()) + u".dat";
    TVelmoPDFStringList* L = FindFileList(WideToAnsi(ListName));
    if (L == nullptr || L->Count() == 0) return 0;
    auto Item = [&](int32_t I) { return UTF8ToWide(L->Get(I - 1)); };
    const int32_t C = L->Count();
    if (C == 1) return CopyFileToOutput(Item(1), OutputFileName) ? 1 : 0;
    // The temporary files go and the progress pieces return to one piece,
    // whatever way the merge ends.
    struct TCleanUp {
        TVelmoPDFImpl& Lib;
        const std::u16string &T1, &T2;
        ~TCleanUp() {
            DeleteFileWide(T1);
            DeleteFileWide(T2);
            Lib.FSubProgressPiece = 1;
            Lib.FSubProgressCount = 1;
        }
    } CleanUp{*this, T1, T2};
    int32_t Result = 0;
    try {
        FSubProgressCount = C - 1;
        FSubProgressPiece = 1;
        DeleteFileWide(T1);
        bool Ok = MergeFiles(Item(1), Item(2), T1) == 1;
        if (Ok) Result = 2;
        for (int32_t I = 2; I <= C - 1 && Ok; ++I) {
            FSubProgressPiece = I;
            // The last result becomes the next merge's first file.
            DeleteFileWide(T2);
            if (!MoveFileExW(T1, T2, MOVEFILE_REPLACE_EXISTING) && !CopyFileToOutput(T1, T2)) {
                Ok = false;
                break;
            }
            DeleteFileWide(T1);
            Ok = MergeFiles(T2, Item(I + 1), T1) == 1;
            if (Ok) Result = I + 1;
        }
        // A failed merge leaves the output as it was; an output that cannot
        // be written says so by its code, as a failed merge does.
        if (Ok && !CopyFileToOutput(T1, OutputFileName)) Result = 0;
    } catch (const EVelmoError& E) {
        filetools::PassOnMissingLibrary(E);
        Result = 0;
    }
    return Result;
}

// ---------------------------------------------------------------------------
// A list in one pass

namespace {

// What the first reading of an accepted file keeps for the merge.
struct TMergeData {
    int32_t FileNameIndex = 0;
    int32_t ObjectCount = 0;
    int32_t PagesRefObjNum = 0;
    int32_t PagesRefGenNum = 0;
    int32_t PageCount = 0;
    std::string FieldsArray;  // PDF text, empty when absent
    std::string FieldsCOArray;
    bool FormNeedAppearances = false;
    std::string AcroFormFonts;
    // The outline: its root, the root's /Count, and the first and last of
    // its top-level items.
    bool HasOutline = false;
    int32_t OutlineObjNum = 0, OutlineGenNum = 0;
    double OutlineCount = 0;
    int32_t FirstObjNum = 0, FirstGenNum = 0;
    int32_t LastObjNum = 0, LastGenNum = 0;
    int32_t Offset = 0;  // added to its object numbers in the output
};

// A change to one object of the output, made as it is written: Key set to
// Value (PDF text, output numbering).
struct TPatch {
    std::string Key;
    std::string Value;
};
using TPatches = std::multimap<int32_t, TPatch>;  // by output object number

std::string RefText(int32_t ObjNum, int32_t GenNum) {
    return std::to_string(ObjNum) + " " + std::to_string(GenNum) + " R";
}

// The outline facts of an open document into D; false when it has none.
void ReadOutline(TSmartPDFDocument& Doc, TMergeData& D) {
    if (!Doc.HasOutline()) return;
    TPDFIndRef* Root = Doc.GetOutlineRef();
    TPDFDictionary* RootDict = Doc.GetOutlineDict();
    if (!Root || !RootDict) return;
    std::vector<TPDFIndRef*> Top;
    Doc.GetTopLevelOutlines(Top);
    if (Top.empty()) return;
    D.HasOutline = true;
    D.OutlineObjNum = Root->ObjNum;
    D.OutlineGenNum = Root->GenNum;
    auto* Count = ObjAs<TPDFNumeric>(RootDict->FindValueByKeyName("Count", false));
    D.OutlineCount = Count ? Count->AsDouble() : 0;
    D.FirstObjNum = Top.front()->ObjNum;
    D.FirstGenNum = Top.front()->GenNum;
    D.LastObjNum = Top.back()->ObjNum;
    D.LastGenNum = Top.back()->GenNum;
}

// Applies the patches of output object Num to O (after its renumbering).
void ApplyPatches(const TPatches& Patches, int32_t Num, TPDFObject* O) {
    auto [Lo, Hi] = Patches.equal_range(Num);
    auto* D = ObjAs<TPDFDictionary>(O);
    if (Lo == Hi || !D) return;
    for (auto It = Lo; It != Hi; ++It)
        if (TPDFObject* V = D->Owner()->Decode(It->second.Value)) D->Add(It->second.Key, V);
}

}  // namespace

int32_t TVelmoPDFImpl::MergeFileListFast(const std::u16string& ListName,
                                         const std::u16string& OutputFileName) {
    TVelmoPDFStringList* L = FindFileList(WideToAnsi(ListName));
    if (L == nullptr) return 0;
    // The messages go to the list ListName + "Result", made afresh.
    const std::u16string ResultName = ListName + u"Result";
    ClearFileList(ResultName);
    FFileLists.push_back({WideToAnsi(ResultName), std::make_unique<TVelmoPDFStringList>()});
    TVelmoPDFStringList& Messages = *FFileLists.back().Files;
    L = FindFileList(WideToAnsi(ListName));
    const int32_t C = L->Count();
    auto Item = [&](int32_t I) { return UTF8ToWide(L->Get(I)); };
    if (C == 0) return 0;
    if (C == 1) {
        // A single file is copied when it is a PDF file that could be merged.
        const std::u16string Name = Item(0);
        if (!FileExistsWide(Name)) return 0;
        int32_t Pages = 0;
        try {
            TOpenedFile F;
            F.OpenFile(Name);
            const bool Readable = F.ReadStream(*F.OwnStream);
            if (!Readable || F.Encrypted() || F.Reader->ObjectCount() <= 0) {
                Messages.Add("File is encrypted or may be corrupt");
                return 0;
            }
            Pages = F.MakeDocument(FServices.get()).PageCount();
        } catch (const EVelmoError& E) {
            filetools::PassOnMissingLibrary(E);
            Messages.Add("File could not be opened");
            return 0;
        }
        if (!CopyFileToOutput(Name, OutputFileName)) {
            Messages.Add("File does not exist");
            return 0;
        }
        Messages.Add(MergedMessage(Pages));
        return 1;
    }
    std::vector<TMergeData> Data;
    for (int32_t I = 0; I < C; ++I) {
        const std::u16string Name = Item(I);
        if (!FileExistsWide(Name)) {
            Messages.Add("File does not exist");
            continue;
        }
        try {
            TOpenedFile F;
            F.OpenFile(Name);
            if (!F.ReadStream(*F.OwnStream) || F.Encrypted()) {
                Messages.Add("File is encrypted or may be corrupt");
                continue;
            }
            TSmartPDFDocument& Doc = F.MakeDocument(FServices.get());
            if (F.Reader->ObjectCount() <= 0 || !Doc.RootDict() || !Doc.PagesRef()) {
                Messages.Add("File is corrupt");
                continue;
            }
            // A root that is a page gets a Pages node above it (the page
            // search makes one, as the second reading's FixPages does, so
            // both readings count the same objects). The base's root takes
            // the other files' trees among its kids, and a later file's root
            // gives its pages: one that holds no kids (or is no node) can be
            // neither.
            if (!Doc.PageKids()) Doc.FindPage(1);
            if (!Doc.PageKids()) {
                Messages.Add("File is corrupt");
                continue;
            }
            TMergeData D;
            D.FileNameIndex = I;
            if (Data.empty())
                Doc.AddAcroForm();
            else
                TakeFurtherCatalog(Doc);
            D.PagesRefObjNum = Doc.PagesRef()->ObjNum;
            D.PagesRefGenNum = Doc.PagesRef()->GenNum;
            // The pages the tree holds, whatever its /Count claims.
            D.PageCount = Doc.RepairPageTree();
            // Counted after the repair: a kid written in place in /Kids has
            // become an object of its own there.
            D.ObjectCount = Doc.ObjectCount();
            // Pages held by a part of the tree that cannot be read would be
            // missing from the merged file, which is not made without them.
            if (!Doc.LostTreeObjects().empty()) {
                Messages.Add("File is corrupt");
                continue;
            }
            if (Doc.HasFields()) {
                if (TPDFArray* A = Doc.GetFieldsArray()) D.FieldsArray = A->Output();
                if (TPDFArray* A = Doc.GetCOArray()) D.FieldsCOArray = A->Output();
                D.FormNeedAppearances = Doc.FormNeedAppearances();
                if (TPDFDictionary* Fonts = Doc.AcroFormFonts()) D.AcroFormFonts = Fonts->Output();
            }
            ReadOutline(Doc, D);
            Messages.Add(MergedMessage(D.PageCount));
            Data.push_back(std::move(D));
        } catch (const EVelmoError& E) {
            filetools::PassOnMissingLibrary(E);
            Messages.Add("File could not be opened");
        }
    }
    const int32_t Accepted = static_cast<int32_t>(Data.size());
    if (Accepted < 2) return 0;
    // Files whose trees hold no page make no merged file.
    int64_t AllPages = 0;
    for (const TMergeData& D : Data) AllPages += std::max(D.PageCount, 0);
    if (AllPages == 0) {
        FLastErrorCode = kErrorNotPDF;
        return 0;
    }
    FLastErrorCode = 0;
    struct TPieces {
        TVelmoPDFImpl& Lib;
        ~TPieces() {
            Lib.FSubProgressPiece = 1;
            Lib.FSubProgressCount = 1;
        }
    } Pieces{*this};
    // Writes the merged file: the base file's objects with the others' page
    // tree roots, fields, field fonts and outlines joined to its own, then
    // each further file's objects renumbered after those before it.
    auto Reopen = [&Item, &Data](TOpenedFile& F, int32_t K) {
        try {
            F.OpenFile(Item(Data[static_cast<size_t>(K)].FileNameIndex));
        } catch (const EVelmoError&) {
            throw TInputGone{};
        }
    };
    auto WriteFastMerge = [this, &Reopen](std::vector<TMergeData>& Data, TStream& Out) {
        const int32_t Accepted = static_cast<int32_t>(Data.size());
        TOpenedFile Base;
        Reopen(Base, 0);
        if (!Base.ReadStream(*Base.OwnStream) || Base.Encrypted()) throw TInputChanged{};
        TSmartPDFDocument& BaseDoc = Base.MakeDocument(FServices.get());
        if (!BaseDoc.RootDict() || !BaseDoc.PagesRef() || !Base.Reader->TrailerDict())
            throw TInputChanged{};
        BaseDoc.AddAcroForm();
        BaseDoc.RepairPageTree();
        if (!BaseDoc.PageKids()) BaseDoc.FindPage(1);
        if (!BaseDoc.PageKids()) throw TInputChanged{};
        TSmartPDFWriter Writer(Out);
        Writer.New("1.4");
        const int32_t BaseCount = BaseDoc.ObjectCount();
        const int32_t BasePagesNum = BaseDoc.PagesRef()->ObjNum;
        const int32_t BasePagesGen = BaseDoc.PagesRef()->GenNum;
        // The form and page tree of every file joined to the base's, and the
        // outline items linked into one chain under one root (in the output's
        // numbering): the base's objects change in the base document, the
        // others' as they are written.
        TPDFStructure Texts;
        TPatches Patches;
        bool HaveRoot = Data[0].HasOutline;
        int32_t RootNum = Data[0].OutlineObjNum, RootGen = Data[0].OutlineGenNum;
        int32_t LastNum = Data[0].LastObjNum, LastGen = Data[0].LastGenNum;
        double Count = Data[0].OutlineCount;
        bool Linked = false;
        std::vector<std::pair<int32_t, int32_t>> Parent(Data.size(), {0, 0});
        int32_t N = BaseCount;
        for (int32_t K = 1; K < Accepted; ++K) {
            TMergeData& D = Data[K];
            D.Offset = N;
            BaseDoc.AddPages(D.PagesRefObjNum + N, D.PagesRefGenNum, D.PageCount);
            auto* Fields =
                D.FieldsArray.empty() ? nullptr : ObjAs<TPDFArray>(Texts.Decode(D.FieldsArray));
            auto* CO =
                D.FieldsCOArray.empty() ? nullptr : ObjAs<TPDFArray>(Texts.Decode(D.FieldsCOArray));
            BaseDoc.AddFields(Fields, CO, N, D.FormNeedAppearances);
            auto* Fonts = D.AcroFormFonts.empty()
                              ? nullptr
                              : ObjAs<TPDFDictionary>(Texts.Decode(D.AcroFormFonts));
            if (Fonts) BaseDoc.AddFieldFonts(Fonts, N);
            if (D.HasOutline) {
                if (!HaveRoot) {
                    TPDFIndRef* Root = Texts.NewIndirectRef(D.OutlineObjNum, D.OutlineGenNum);
                    BaseDoc.SetOutline(Root, N);
                    HaveRoot = true;
                    RootNum = D.OutlineObjNum + N;
                    RootGen = D.OutlineGenNum;
                    Count = D.OutlineCount;
                } else {
                    Patches.emplace(D.FirstObjNum + N, TPatch{"Prev", RefText(LastNum, LastGen)});
                    Patches.emplace(LastNum,
                                    TPatch{"Next", RefText(D.FirstObjNum + N, D.FirstGenNum)});
                    Patches.emplace(RootNum,
                                    TPatch{"Last", RefText(D.LastObjNum + N, D.LastGenNum)});
                    Parent[static_cast<size_t>(K)] = {RootNum, RootGen};
                    Count += D.OutlineCount;
                    Linked = true;
                }
                LastNum = D.LastObjNum + N;
                LastGen = D.LastGenNum;
            }
            N += D.ObjectCount;
            // The numbers of the merged file stay within what a table can list.
            if (N >= TPDFDocument::kMaxXRefRows) throw EWriteError("Too many objects");
        }
        if (Linked) {
            char Buf[32];
            std::snprintf(Buf, sizeof Buf, "%.0f", Count);
            Patches.emplace(RootNum, TPatch{"Count", Buf});
        }
        TScratch Scratch;
        // An object the file holds that cannot be read is left out of the
        // base file and written as null from a further file: the reading
        // that accepted the file decides, not the write.
        for (int32_t I = BaseDoc.NextNumber(0); I > 0 && I <= BaseCount;
             I = BaseDoc.NextNumber(I)) {
            TPDFObject* O = BaseDoc.GetObject(I, Scratch.Next());
            if (BaseDoc.RewriteOf(I, O) != rwWrite) continue;
            if (auto* Dict = ObjAs<TPDFDictionary>(O)) Dict->DeleteEntryByKeyName("StructTreeRoot");
            ApplyPatches(Patches, I, O);
            Writer.AddObject(I, BaseDoc.GetGenNum(I), O->Output());
        }
        N = BaseCount;
        FSubProgressCount = Accepted - 1;
        FSubProgressScale = 1.0;
        FSubProgressOffset = 0;
        for (int32_t K = 1; K < Accepted; ++K) {
            FSubProgressPiece = K;
            TOpenedFile F;
            Reopen(F, K);
            if (!F.ReadStream(*F.OwnStream) || F.Encrypted()) throw TInputChanged{};
            TSmartPDFDocument& Doc = F.MakeDocument(FServices.get());
            TakeFurtherCatalog(Doc);
            Doc.FixPages();
            // Its tree as written counts what the first reading found.
            if (Doc.RepairPageTree() != Data[K].PageCount) throw TInputChanged{};
            Doc.SetPagesParent(BasePagesNum - N, BasePagesGen);
            if (const auto [PNum, PGen] = Parent[static_cast<size_t>(K)]; PNum != 0) {
                std::vector<TPDFIndRef*> Top;
                Doc.GetTopLevelOutlines(Top);
                Doc.SetOutlineParent(Top, PNum - N, PGen);
            }
            // Its numbers were given out by the first reading.
            const int32_t Count = Doc.ObjectCount();
            if (Count != Data[K].ObjectCount) throw TInputChanged{};
            for (int32_t J = Doc.NextNumber(0); J > 0 && J <= Count; J = Doc.NextNumber(J)) {
                SubProgress(Percent(J, Count));
                TPDFObject* O = Doc.GetObject(J, Scratch.Next());
                const TSmartRewrite Use = Doc.RewriteOf(J, O);
                if (Use == rwLost) {
                    Writer.AddObject(J + N, Doc.GetGenNum(J), "null");
                    continue;
                }
                // The structure tree goes with the catalog entry that held
                // it: its objects are left free like empty numbers.
                if (Use != rwWrite || (ObjAs<TPDFDictionary>(O) &&
                                       (TypeIs(O, "StructTreeRoot") || TypeIs(O, "StructElem"))))
                    continue;
                O->ShiftIndRef(N);
                ApplyPatches(Patches, J + N, O);
                Writer.AddObject(J + N, Doc.GetGenNum(J), O->Output());
            }
            N += Count;
        }
        Base.Reader->FixTrailer();
        // One table from object 0, the numbers left out free in it, and
        // /Size after the highest number written.
        Writer.AddTrailer(Base.Reader->TrailerDict(), 0, true, 0);
    };
    const int32_t Written = WriteOutputFile(OutputFileName, [&](TStream& Out) {
        try {
            WriteFastMerge(Data, Out);
        } catch (const TLostObject&) {
            FLastErrorCode = kErrorNotPDF;
            return false;
        } catch (const TInputGone&) {
            FLastErrorCode = kErrorInputFile;
            return false;
        } catch (const TInputChanged&) {
            FLastErrorCode = kErrorNotPDF;
            return false;
        } catch (const EVelmoError& E) {
            filetools::PassOnMissingLibrary(E);
            FLastErrorCode = kErrorWriteOutput;
            return false;
        }
        return true;
    });
    return Written == 1 ? Accepted : 0;
}

}  // namespace velmo
