// Files read object by object and left on disk: opening through a file
// link, pages and boxes by page reference IDs, information, whole rewrites
// and appended updates, captured pages, images, rendering and text.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "api/CallerStream.h"
#include "api/FileToolsSupport.h"
#include "api/Normalization.h"
#include "api/VelmoPDFImpl.h"
#include "core/FileHelpers.h"
#include "core/Objects.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartLink.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "document/CatalogSettings.h"
#include "document/FormBase.h"
#include "platform/files/FileStream.h"
#include "platform/text/AnsiCodePage.h"
#include "render/ImageList.h"
#include "render/TextFunnelBase.h"

namespace velmo {

struct TVelmoPDFImpl::TVPLDAFile {
    // The caller's stream a file opened from a stream reads, seen as the
    // public class sees the caller's streams; freed after the link.
    std::unique_ptr<TStream> Kept;
    std::unique_ptr<TSmartPDFLink> Link;
    // Opened for reading only: nothing may be appended.
    bool ReadOnly = false;
    // Every object an ID was handed out for: those IDs resolve only with
    // this file's handle, and they are emptied when it closes.
    std::unordered_set<const void*> Objects;
};

struct TVelmoPDFImpl::TVPLDAState {
    std::unordered_map<const TVPLDAFile*, std::unique_ptr<TVPLDAFile>> OpenFiles;
    std::unordered_map<const TPDFTextListBase*, std::unique_ptr<TPDFTextListBase>> TextBlockLists;
};

void TVelmoPDFImpl::TVPLDAStateFree::operator()(TVPLDAState* State) const { delete State; }

namespace {

// Objects the scratch structure of a whole rewrite holds before a new one
// takes its place.
constexpr int32_t kScratchObjects = 100;

// The objects the file's table has no row for that the open reached from
// the catalog (a trailer naming a catalog past the table, which the open
// found where the file holds it): kept as changed objects, so that a
// rewrite, which walks the table, writes them too. Only objects reached
// through such objects are followed.
void KeepObjectsPastTable(TSmartPDFDocument& Doc, TSmartPDFReader& Reader) {
    TPDFIndRef* Root = Doc.RootRef();
    if (!Root || !Doc.RootDict()) return;
    auto unlisted = [&Reader](int32_t Num) {
        const TSmartPDFReader::TPDFXRefEntry* E = Reader.Entry(Num);
        return !E || E->O != Num || E->T == 0;
    };
    std::vector<int32_t> Work;
    std::unordered_set<int32_t> Seen;
    if (unlisted(Root->ObjNum)) {
        Doc.UpdateObject(Root->ObjNum, Doc.RootDict());
        Seen.insert(Root->ObjNum);
        Work.push_back(Root->ObjNum);
    }
    // A bound on what a damaged file can make this keep.
    constexpr size_t kMaxKept = 10000;
    while (!Work.empty() && Seen.size() < kMaxKept) {
        TPDFObject* O = Doc.GetObject(Work.back(), nullptr);
        Work.pop_back();
        std::vector<std::pair<TPDFObject*, int>> Items{{O, 0}};
        while (!Items.empty()) {
            auto [Item, Depth] = Items.back();
            Items.pop_back();
            if (!Item || Depth > kMaxObjectDepth) continue;
            if (auto* R = ObjAs<TPDFIndRef>(Item)) {
                if (!unlisted(R->ObjNum) || !Seen.insert(R->ObjNum).second) continue;
                if (TPDFObject* Target = Doc.GetObject(R->ObjNum, nullptr);
                    Target && !Doc.IsChanged(R->ObjNum)) {
                    Doc.UpdateObject(R->ObjNum, Target);
                    Work.push_back(R->ObjNum);
                }
            } else if (auto* St = ObjAs<TPDFStream>(Item)) {
                Items.emplace_back(St->Dictionary(), Depth + 1);
            } else if (auto* D = ObjAs<TPDFDictionary>(Item)) {
                for (const TPDFEntry& E : D->GetEntries()) Items.emplace_back(E.Value, Depth + 1);
            } else if (auto* A = ObjAs<TPDFArray>(Item)) {
                for (int32_t I = 0; I < A->Count(); ++I)
                    Items.emplace_back(A->GetItem(I), Depth + 1);
            }
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Handles

TVelmoPDFImpl::TVPLDAState& TVelmoPDFImpl::DA() {
    if (!FDAState) FDAState.reset(new TVPLDAState);
    return *FDAState;
}

TVelmoPDFImpl::TVPLDAFile* TVelmoPDFImpl::FindDAFile(int32_t FileHandle) {
    return static_cast<TVPLDAFile*>(IDToObject(FileHandle, TVPLIDKind::idDAFile));
}

TPDFIndRef* TVelmoPDFImpl::FindDAPage(TVPLDAFile& File, int32_t PageRef) {
    auto* Ref = static_cast<TPDFIndRef*>(IDToObject(PageRef, TVPLIDKind::idDAPage));
    if (Ref == nullptr || !File.Objects.contains(Ref)) return nullptr;
    return File.Link->Doc()->IsPage(Ref) ? Ref : nullptr;
}

int32_t TVelmoPDFImpl::DAObjectID(TVPLDAFile& File, void* Obj, TVPLIDKind Kind) {
    if (Obj == nullptr) return 0;
    const int32_t ID = ObjectToID(Obj, Kind);
    if (ID != 0) File.Objects.insert(Obj);
    return ID;
}

int32_t TVelmoPDFImpl::DAOpen(std::unique_ptr<TSmartPDFLink> Link, bool ReadOnly,
                              std::unique_ptr<TStream> Kept) {
    if (!Link->Okay()) {
        const std::string& Problem = Link->OpenProblem();
        if (Problem == "CouldNotOpen")
            FLastErrorCode = kErrorInputFile;
        else if (Problem == "BadPassword")
            FLastErrorCode = kErrorPassword;
        else if (Problem == "BadStructure")
            FLastErrorCode = kErrorNotPDF;
        else if (Problem == "FileNotFound")
            FLastErrorCode = kErrorFileMissing;
        return 0;
    }
    auto File = std::make_unique<TVPLDAFile>();
    File->ReadOnly = ReadOnly || Link->ReadOnlyAccess();
    File->Link = std::move(Link);
    File->Kept = std::move(Kept);
    TVPLDAFile* P = File.get();
    const int32_t ID = ObjectToID(P, TVPLIDKind::idDAFile);
    if (ID == 0) return 0;
    DA().OpenFiles.emplace(P, std::move(File));
    return ID;
}

void TVelmoPDFImpl::DAClose(TVPLDAFile* File) {
    for (const void* Obj : File->Objects) ForgetObject(Obj);
    ForgetObject(File);
    DA().OpenFiles.erase(File);
}

int32_t TVelmoPDFImpl::DAOpenFile(const std::u16string& InputFileName, const std::u16string& Password) {
    return DAOpen(std::make_unique<TSmartPDFLink>(InputFileName, Password, false, FServices.get()), false);
}

int32_t TVelmoPDFImpl::DAOpenFileReadOnly(const std::u16string& InputFileName,
                                      const std::u16string& Password) {
    return DAOpen(std::make_unique<TSmartPDFLink>(InputFileName, Password, true, FServices.get()), true);
}

// The link reads the stream after this call: what it reads through is kept
// with the open file. A stream that cannot be read gives 401.
int32_t TVelmoPDFImpl::DAOpenFromStream(TStream& InStream, const std::u16string& Password) {
    std::unique_ptr<TCallerStream> Kept = KeepCallerStream(InStream);
    auto Link = std::make_unique<TSmartPDFLink>(Kept ? *Kept : InStream, Password, FServices.get());
    if (Kept) Kept->PassOnFailure();
    return DAOpen(std::move(Link), false, std::move(Kept));
}

int32_t TVelmoPDFImpl::DACloseFile(int32_t FileHandle) {
    if (TVPLDAFile* F = FindDAFile(FileHandle)) DAClose(F);
    return 1;
}

// ---------------------------------------------------------------------------
// Saving

void TVelmoPDFImpl::DAWriteWholeFile(TVPLDAFile& File, TStream& Out, std::string_view Version) {
    TSmartPDFDocument& Doc = *File.Link->Doc();
    TSmartPDFReader& Reader = *File.Link->Reader();
    TSmartPDFInfo& Info = *File.Link->Info();
    // The file written counts the pages it holds, wherever the file read
    // counted otherwise. A part of the tree that cannot be read would be
    // written as null and its pages lost without a word: such a file is
    // not written, and nothing reaches the output.
    Doc.RepairPageTree();
    if (!Doc.LostTreeObjects().empty()) throw filetools::TLostObject{};
    TSmartPDFWriter Writer(Out);
    Writer.New(Version);
    if (!Doc.UserModDate()) Doc.SetInformation("ModDate", AnsiToWide(NowAsPDFDate()));
    KeepObjectsPastTable(Doc, Reader);
    // Without its catalog or the root of its page tree the file written
    // would open nowhere: such a file is not written.
    const int32_t RootNum = Doc.RootRef() ? Doc.RootRef()->ObjNum : 0;
    const int32_t PagesNum = Doc.PagesRef() ? Doc.PagesRef()->ObjNum : 0;
    // Objects kept in object streams are read in clear; written on their
    // own into a file that stays encrypted they are enciphered like every
    // other object, else their strings would not read back.
    const bool Encrypted = Info.Encrypted() == spEncrypted && Reader.TrailerDict() &&
                           Reader.TrailerDict()->FindIndexByKeyName("Encrypt") >= 0;
    const int32_t EncryptNum = Encrypted ? Doc.GetEncryptionDictObjNum() : 0;
    FSubProgressScale = 1.0;
    FSubProgressOffset = 0;
    const int32_t Count = Doc.ObjectCount();
    auto Scratch = std::make_unique<TPDFStructure>();
    int32_t InScratch = 0;
    for (int32_t I = Doc.NextNumber(0); I > 0 && I <= Count; I = Doc.NextNumber(I)) {
        SubProgress(static_cast<int32_t>(static_cast<int64_t>(I) * 100 / Count));
        if (++InScratch > kScratchObjects) {
            Scratch = std::make_unique<TPDFStructure>();
            InScratch = 1;
        }
        const int32_t Gen = Doc.GetGenNum(I);
        TPDFObject* O = Doc.GetObject(I, Scratch.get());
        // Not every number is copied: free numbers, nulls and the old
        // cross-reference and object streams are left out (the objects of
        // object streams are written on their own below, and the new table
        // lists what is written). An object the file holds that cannot be
        // read is written as null: the rest of the file is still saved, and
        // what names it reads null as it did.
        const TSmartRewrite Use = Doc.RewriteOf(I, O);
        if (Use == rwLost) {
            if (I == RootNum || I == PagesNum) throw filetools::TLostObject{};
            Writer.AddObject(I, Gen, "null");
            continue;
        }
        if (Use == rwLeaveOut) continue;
        if (Encrypted && I != EncryptNum && Reader.IsCompact(I) && !ObjAs<TPDFStream>(O))
            Info.CryptObject(O, I, Gen);
        Writer.AddObject(I, Gen, O->Output());
        // A stream read for the copy is done with once written: its data
        // is not held until the scratch structure is replaced.
        if (ObjAs<TPDFStream>(O) && O->Owner() == Scratch.get()) Scratch->RemoveObject(O);
    }
    ProgressDone();
    Reader.FixTrailer();
    Writer.AddTrailer(Reader.TrailerDict(), 0, true, 0);
}

int32_t TVelmoPDFImpl::DASaveAsFile(int32_t FileHandle, const std::u16string& OutputFileName) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    if (F == nullptr) {
        FLastErrorCode = kErrorFileHandle;
        return 0;
    }
    // The output may be the file itself: it is read through its open
    // descriptor until the new file takes the name.
    const std::string Version = F->Link->Reader()->Version();
    const int32_t Written = WriteOutputFile(
        OutputFileName, [&](TStream& Out) {
            try {
                DAWriteWholeFile(*F, Out, Version);
            } catch (const filetools::TLostObject&) {
                FLastErrorCode = kErrorNotPDF;
                return false;
            }
            return true;
        });
    if (Written != 1) return 0;
    DAClose(F);
    return 1;
}

int32_t TVelmoPDFImpl::DASaveToStream(int32_t FileHandle, TStream& OutStream) {
    const int32_t R = DASaveCopyToStream(FileHandle, OutStream);
    if (R == 1) DAClose(FindDAFile(FileHandle));
    return R;
}

int32_t TVelmoPDFImpl::DASaveCopyToStream(int32_t FileHandle, TStream& OutStream) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    if (F == nullptr) {
        FLastErrorCode = kErrorFileHandle;
        return 0;
    }
    // A failure while writing gives 403 through the fallback table; a
    // catalog or page-tree root that could only be written as null is no
    // file a reader opens.
    try {
        DAWriteWholeFile(*F, OutStream, "1.4");
    } catch (const filetools::TLostObject&) {
        FLastErrorCode = kErrorNotPDF;
        return 0;
    }
    return 1;
}

int32_t TVelmoPDFImpl::DAAppendFile(int32_t FileHandle) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    if (F == nullptr) return 0;
    if (F->ReadOnly) return 2;
    TSmartPDFLink& Link = *F->Link;
    TSmartPDFReader& Reader = *Link.Reader();
    if (Reader.ShiftedHeader()) return 3;
    TStream* Input = Link.Input();
    if (Input == nullptr) return 0;
    {
        TSmartPDFDocument& Doc = *Link.Doc();
        if (!Doc.UserModDate()) Doc.SetInformation("ModDate", AnsiToWide(NowAsPDFDate()));
        Reader.FixTrailer();
        // The update is made whole in memory before the file is touched.
        TMemoryStream Update;
        TSmartPDFWriter Writer(Update);
        TPDFDictionary* Trailer = Doc.WriteNewObjects(Writer);
        if (Trailer == nullptr) return 0;
        const int64_t Offset = Input->Size();
        if (Reader.HasXRefStream())
            Writer.AddXRefStream(Trailer, Offset, false, 0);
        else
            Writer.AddTrailer(Trailer, Offset, false, 0);
        if (Input->Seek(0, soEnd) != Offset) return 0;
        try {
            Input->WriteBuffer(Update.Bytes());
        } catch (const std::exception&) {
            // A part of an update would leave a file that no longer opens.
            try {
                Input->SetSize(Offset);
            } catch (const std::exception&) {
                // The write's failure is the one to report.
            }
            throw;
        }
    }
    DAClose(F);
    return 1;
}

int32_t TVelmoPDFImpl::DAShiftedHeader(int32_t FileHandle) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    if (F == nullptr) return 0;
    const TSmartPDFReader& R = *F->Link->Reader();
    return R.ShiftedHeader() && R.HeaderPosition() > 0 ? R.HeaderPosition() : 0;
}

// ---------------------------------------------------------------------------
// Pages

int32_t TVelmoPDFImpl::DAGetPageCount(int32_t FileHandle) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    return F ? F->Link->Doc()->PageCount() : 0;
}

int32_t TVelmoPDFImpl::DAFindPage(int32_t FileHandle, int32_t Page) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    if (F == nullptr) return 0;
    return DAObjectID(*F, F->Link->Doc()->FindPage(Page), TVPLIDKind::idDAPage);
}

int32_t TVelmoPDFImpl::DANewPage(int32_t FileHandle) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    if (F == nullptr) return 0;
    return DAObjectID(*F, F->Link->Doc()->NewPage(), TVPLIDKind::idDAPage);
}

int32_t TVelmoPDFImpl::DANewPages(int32_t FileHandle, int32_t PageCount) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    // As many pages as NewPages adds at most in one call: a count near the
    // integers' limit would fill the file's object numbers one page at a
    // time.
    if (F == nullptr || PageCount > 99999) return 0;
    F->Link->Doc()->NewPages(PageCount);
    return F->Link->Doc()->PageCount();
}

int32_t TVelmoPDFImpl::DAHidePage(int32_t FileHandle, int32_t PageRef) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    if (Page == nullptr) return 0;
    F->Link->Doc()->HidePage(Page);
    return 1;
}

int32_t TVelmoPDFImpl::DAMovePage(int32_t FileHandle, int32_t PageRef, int32_t TargetPageRef,
                              int32_t Options) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    if (F == nullptr) return 0;
    TPDFIndRef* Page = FindDAPage(*F, PageRef);
    TPDFIndRef* Target = FindDAPage(*F, TargetPageRef);
    if (Page == nullptr || Target == nullptr) return 0;
    return F->Link->Doc()->MovePage(Page, Target, Options == 0) ? 1 : 0;
}

double TVelmoPDFImpl::DAGetPageWidth(int32_t FileHandle, int32_t PageRef) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    return Page ? F->Link->Doc()->GetPageWidth(Page) : 0.0;
}

double TVelmoPDFImpl::DAGetPageHeight(int32_t FileHandle, int32_t PageRef) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    return Page ? F->Link->Doc()->GetPageHeight(Page) : 0.0;
}

int32_t TVelmoPDFImpl::DASetPageSize(int32_t FileHandle, int32_t PageRef, double PntWidth,
                                 double PntHeight) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    if (Page == nullptr) return 0;
    F->Link->Doc()->SetPageSize(Page, PntWidth, PntHeight);
    return 1;
}

int32_t TVelmoPDFImpl::DAPageRotation(int32_t FileHandle, int32_t PageRef) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    return Page ? F->Link->Doc()->GetPageRotation(Page) : 0;
}

int32_t TVelmoPDFImpl::DARotatePage(int32_t FileHandle, int32_t PageRef, int32_t Angle,
                                int32_t Options) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    if (Page == nullptr || Angle % 90 != 0) return 0;
    return F->Link->Doc()->SetPageRotation(Page, Angle, Options) ? 1 : 0;
}

double TVelmoPDFImpl::DAGetPageBox(int32_t FileHandle, int32_t PageRef, int32_t BoxIndex,
                               int32_t Dimension) {
    if (BoxIndex < 1 || BoxIndex > 5 || Dimension < 0 || Dimension > 5) return 0.0;
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    if (Page == nullptr) return 0.0;
    return F->Link->Doc()->GetPageBox(Page, BoxIndex, static_cast<TPDFDimension>(Dimension));
}

int32_t TVelmoPDFImpl::DAHasPageBox(int32_t FileHandle, int32_t PageRef, int32_t BoxIndex) {
    if (BoxIndex < 1 || BoxIndex > 5) return 0;
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    return Page && F->Link->Doc()->HasPageBox(Page, BoxIndex) ? 1 : 0;
}

int32_t TVelmoPDFImpl::DASetPageBox(int32_t FileHandle, int32_t PageRef, int32_t BoxIndex, double X1,
                                double Y1, double X2, double Y2) {
    if (BoxIndex < 1 || BoxIndex > 5) return 0;
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    if (Page == nullptr) return 0;
    F->Link->Doc()->SetPageBox(Page, BoxIndex, X1, Y1, X2, Y2);
    return 1;
}

int32_t TVelmoPDFImpl::DACapturePage(int32_t FileHandle, int32_t PageRef) {
    return DACapturePageEx(FileHandle, PageRef, 0);
}

int32_t TVelmoPDFImpl::DACapturePageEx(int32_t FileHandle, int32_t PageRef, int32_t Options) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    if (Page == nullptr) return 0;
    return DAObjectID(*F, F->Link->Doc()->CapturePage(Page, Options), TVPLIDKind::idDACapture);
}

namespace {

// The capture an ID of this file names.
template <class TFile>
TPDFIndRef* CaptureOf(const TVelmoPDFImpl& Lib, TFile& File, int32_t ID) {
    auto* Ref = static_cast<TPDFIndRef*>(Lib.IDToObject(ID, TVPLIDKind::idDACapture));
    return Ref && File.Objects.contains(Ref) ? Ref : nullptr;
}

}  // namespace

int32_t TVelmoPDFImpl::DADrawCapturedPage(int32_t FileHandle, int32_t DACaptureID, int32_t DestPageRef,
                                      double PntLeft, double PntBottom, double PntWidth,
                                      double PntHeight) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    if (F == nullptr) return 0;
    TPDFIndRef* Capture = CaptureOf(*this, *F, DACaptureID);
    TPDFIndRef* Dest = FindDAPage(*F, DestPageRef);
    if (Capture == nullptr || Dest == nullptr) return 0;
    F->Link->Doc()->DrawCapturedPage(Dest, Capture, PntLeft, PntBottom, PntWidth, PntHeight);
    return 1;
}

int32_t TVelmoPDFImpl::DADrawRotatedCapturedPage(int32_t FileHandle, int32_t DACaptureID,
                                             int32_t DestPageRef, double PntLeft, double PntBottom,
                                             double PntWidth, double PntHeight, double Angle) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    if (F == nullptr) return 0;
    TPDFIndRef* Capture = CaptureOf(*this, *F, DACaptureID);
    TPDFIndRef* Dest = FindDAPage(*F, DestPageRef);
    if (Capture == nullptr || Dest == nullptr) return 0;
    F->Link->Doc()->DrawRotatedCapturedPage(Dest, Capture, PntLeft, PntBottom, PntWidth, PntHeight,
                                            Angle);
    return 1;
}

int32_t TVelmoPDFImpl::DANormalizePage(int32_t FileHandle, int32_t PageRef, int32_t NormalizeOptions) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    if (Page == nullptr) return 0;
    TSmartPDFDocument& Doc = *F->Link->Doc();
    const double L = Doc.GetPageBox(Page, 2, pdLeft);
    const double B = Doc.GetPageBox(Page, 2, pdBottom);
    const double W = Doc.GetPageBox(Page, 2, pdWidth);
    const double H = Doc.GetPageBox(Page, 2, pdHeight);
    // A page without a usable box would end up with empty boxes.
    if (!(W > 0) || !(H > 0)) return 0;
    const TVPLNormalization N = ComputeNormalization(L, B, W, H, Doc.GetPageRotation(Page));
    // The streams first: a page whose contents cannot take them keeps its
    // boxes and rotation, so that content and boxes still agree.
    if (Doc.NewLayer(Page) == 0) return 0;
    const int32_t Last = Doc.ContentStreamCount(Page);
    Doc.MoveLayer(Page, Last, 1);
    Doc.SetContentStream(Page, 1, "q " + N.Matrix + " ");
    if (Doc.NewLayer(Page) != 0) Doc.SetContentStream(Page, Doc.ContentStreamCount(Page), " Q ");
    Doc.SetPageRotation(Page, 0, 0);
    for (int32_t Box = 1; Box <= 5; ++Box) Doc.SetPageBox(Page, Box, 0, 0, N.NewWidth, N.NewHeight);
    return 1;
}

int32_t TVelmoPDFImpl::DAGetAnnotationCount(int32_t FileHandle, int32_t PageRef) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    return Page ? F->Link->Doc()->GetAnnotationCount(Page) : 0;
}

std::string TVelmoPDFImpl::DAGetPageContentToString(int32_t FileHandle, int32_t PageRef) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    if (Page == nullptr) return {};
    // Read into a structure of its own, freed with the call.
    TPDFStructure Scratch;
    return F->Link->Doc()->GetPageContents(Page, &Scratch);
}

// ---------------------------------------------------------------------------
// Document level

std::u16string TVelmoPDFImpl::DAGetInformation(int32_t FileHandle, const std::u16string& Key) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    std::u16string Value = F ? F->Link->Doc()->GetInformation(WideToAnsi(Key)) : std::u16string();
    if (Key != u"ModDate" && Key != u"CreationDate") return Value;
    std::optional<std::u16string> Date = CompleteInfoDate(Value);
    if (!Date) {
        FLastErrorCode = kErrorDateOrEmpty;
        return {};
    }
    return *Date;
}

int32_t TVelmoPDFImpl::DASetInformation(int32_t FileHandle, const std::u16string& Key,
                                    const std::u16string& NewValue) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    if (F == nullptr) return 0;
    TSmartPDFDocument& Doc = *F->Link->Doc();
    if (!Doc.SetInformation(WideToAnsi(Key), NewValue)) return 0;
    if (Key == u"ModDate") Doc.SetUserModDate(true);
    return 1;
}

int32_t TVelmoPDFImpl::DAGetObjectCount(int32_t FileHandle) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    return F ? F->Link->Doc()->ObjectCount() : 0;
}

std::string TVelmoPDFImpl::DAGetObjectToString(int32_t FileHandle, int32_t ObjectNumber) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    if (F == nullptr) return {};
    TPDFStructure Scratch;
    TPDFObject* O = F->Link->Doc()->GetObject(ObjectNumber, &Scratch);
    return O ? O->Output() : std::string();
}

int32_t TVelmoPDFImpl::DAGetFormFieldCount(int32_t FileHandle) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFFormBase* Form = F ? F->Link->Doc()->AcroForm() : nullptr;
    return Form ? Form->GetCount() : 0;
}

namespace {

TPDFFieldBase* FieldAt(TPDFFormBase* Form, int32_t FieldIndex) {
    if (Form == nullptr || FieldIndex < 1 || FieldIndex > Form->GetCount()) return nullptr;
    return Form->GetField(FieldIndex - 1);
}

}  // namespace

std::u16string TVelmoPDFImpl::DAGetFormFieldTitle(int32_t FileHandle, int32_t FieldIndex) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFFieldBase* Field = F ? FieldAt(F->Link->Doc()->AcroForm(), FieldIndex) : nullptr;
    return Field ? Field->GetTitle() : std::u16string();
}

std::u16string TVelmoPDFImpl::DAGetFormFieldValue(int32_t FileHandle, int32_t FieldIndex) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFFieldBase* Field = F ? FieldAt(F->Link->Doc()->AcroForm(), FieldIndex) : nullptr;
    return Field ? Field->GetValue() : std::u16string();
}

int32_t TVelmoPDFImpl::DASetPageMode(int32_t FileHandle, int32_t NewMode) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    if (F == nullptr || NewMode < pmUseNone || NewMode > pmUseAttachments) return 0;
    return F->Link->Doc()->SetPageMode(static_cast<TPDFDAPageMode>(NewMode)) ? 1 : 0;
}

int32_t TVelmoPDFImpl::DASetPageLayout(int32_t FileHandle, int32_t NewLayout) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    if (F == nullptr || NewLayout < plSinglePage || NewLayout > plNone) return 0;
    return F->Link->Doc()->SetPageLayout(static_cast<TPDFDAPageLayout>(NewLayout)) ? 1 : 0;
}

int32_t TVelmoPDFImpl::DARemoveUsageRights(int32_t FileHandle) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    return F && F->Link->Doc()->RemoveUsageRights() ? 1 : 0;
}

int32_t TVelmoPDFImpl::DAEmbedFileStreams(int32_t FileHandle, const std::u16string& RootPath) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    if (F == nullptr) return 0;
    F->Link->Doc()->EmbedFileStreams(RootPath);
    return 1;
}

// ---------------------------------------------------------------------------
// Images

namespace {

// The image list an ID names while the file's document holds it.
template <class TFile>
TPDFImageList* ImageListOf(const TVelmoPDFImpl& Lib, TFile* File, int32_t ID) {
    if (File == nullptr) return nullptr;
    auto* List = static_cast<TPDFImageList*>(Lib.IDToObject(ID, TVPLIDKind::idImageList));
    if (List == nullptr || !File->Objects.contains(List)) return nullptr;
    return File->Link->Doc()->HasImageList(List) ? List : nullptr;
}

}  // namespace

int32_t TVelmoPDFImpl::DAGetPageImageList(int32_t FileHandle, int32_t PageRef) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    if (Page == nullptr) return 0;
    return DAObjectID(*F, F->Link->Doc()->GetPageImages(Page), TVPLIDKind::idImageList);
}

int32_t TVelmoPDFImpl::DAGetImageListCount(int32_t FileHandle, int32_t ImageListID) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFImageList* List = ImageListOf(*this, F, ImageListID);
    return List ? F->Link->Doc()->GetImageListCount(List) : 0;
}

int32_t TVelmoPDFImpl::DAGetImageIntProperty(int32_t FileHandle, int32_t ImageListID,
                                         int32_t ImageIndex, int32_t PropertyID) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFImageList* List = ImageListOf(*this, F, ImageListID);
    return List ? F->Link->Doc()->GetImageIntProperty(List, ImageIndex, PropertyID) : 0;
}

double TVelmoPDFImpl::DAGetImageDblProperty(int32_t FileHandle, int32_t ImageListID, int32_t ImageIndex,
                                        int32_t PropertyID) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFImageList* List = ImageListOf(*this, F, ImageListID);
    return List ? F->Link->Doc()->GetImageDblProperty(List, ImageIndex, PropertyID) : 0.0;
}

std::string TVelmoPDFImpl::DAGetImageDataToString(int32_t FileHandle, int32_t ImageListID,
                                              int32_t ImageIndex) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFImageList* List = ImageListOf(*this, F, ImageListID);
    return List ? F->Link->Doc()->GetImageData(List, ImageIndex) : std::string();
}

int32_t TVelmoPDFImpl::DASaveImageDataToFile(int32_t FileHandle, int32_t ImageListID,
                                         int32_t ImageIndex, const std::u16string& ImageFileName) {
    const std::string Data = DAGetImageDataToString(FileHandle, ImageListID, ImageIndex);
    if (Data.empty()) return 0;
    const filetools::TWriteOutcome Outcome =
        filetools::WriteThroughTemporary(ImageFileName, [&](TStream& Out) {
            Out.WriteBuffer(Data);
            return true;
        });
    return Outcome == filetools::TWriteOutcome::Written ? 1 : 0;
}

int32_t TVelmoPDFImpl::DAReleaseImageList(int32_t FileHandle, int32_t ImageListID) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFImageList* List = ImageListOf(*this, F, ImageListID);
    if (List == nullptr) return 0;
    ForgetObject(List);
    F->Objects.erase(List);
    return F->Link->Doc()->ReleaseImageList(List) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Rendering

int32_t TVelmoPDFImpl::DARenderPageToStream(int32_t FileHandle, int32_t PageRef, int32_t Options,
                                        double DPI, TStream& Target) {
    FLastRenderError.clear();
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    if (Page == nullptr || !PageImageRequestValid(DPI * FRenderScale, Options)) return 0;
    TSmartPDFDocument& Doc = *F->Link->Doc();
    const TVPLOCGStateList OCG = Doc.GetViewOCGList();
    try {
        if (FUseKPLR)
            Doc.RenderPageToKPLRStream(Page, Options, DPI * FRenderScale, FJPEGQuality,
                                       FKPLRFileName, Target, FLastRenderError, OCG);
        else
            Doc.RenderPageToStream(Page, Options, DPI * FRenderScale, FJPEGQuality,
                                   FGDIPlusSettings.get(), Target, FLastRenderError, OCG);
    } catch (const ECallerStreamError&) {
        // The caller's stream failing is no problem of the page.
        throw;
    } catch (const std::exception&) {
        if (FLastRenderError.empty()) FLastRenderError = "Render failed";
    }
    return 1;
}

std::string TVelmoPDFImpl::DARenderPageToString(int32_t FileHandle, int32_t PageRef, int32_t Options,
                                            double DPI) {
    TMemoryStream Out;
    if (DARenderPageToStream(FileHandle, PageRef, Options, DPI, Out) != 1) return {};
    return Out.Bytes();
}

int32_t TVelmoPDFImpl::DARenderPageToFile(int32_t FileHandle, int32_t PageRef, int32_t Options,
                                      double DPI, const std::u16string& FileName) {
    FLastRenderError.clear();
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    if (Page == nullptr || !PageImageRequestValid(DPI * FRenderScale, Options)) return 0;
    int32_t Result = 1;
    const filetools::TWriteOutcome Outcome =
        filetools::WriteThroughTemporary(FileName, [&](TStream& Out) {
            Result = DARenderPageToStream(FileHandle, PageRef, Options, DPI, Out);
            return true;
        });
    return Outcome == filetools::TWriteOutcome::Written ? Result : 2;
}

int32_t TVelmoPDFImpl::DARenderPageToDC(int32_t FileHandle, int32_t PageRef, double DPI, HDC DC) {
    FLastRenderError.clear();
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    if (Page == nullptr) return 0;
    TSmartPDFDocument& Doc = *F->Link->Doc();
    const TVPLOCGStateList OCG = Doc.GetViewOCGList();
    const double Dpi = DPI * FRenderScale;
    try {
        if (FUseCairo)
            Doc.RenderPageToCairoDC(Page, Dpi, FJPEGQuality, FCairoFileName, DC, FLastRenderError,
                                    FRenderCropType, FRenderDCOffsetX, FRenderDCOffsetY,
                                    FRenderDCErasePage, OCG);
        else if (FUseKPLR)
            Doc.RenderPageToKPLRDC(Page, Dpi, FJPEGQuality, FKPLRFileName, DC, FLastRenderError,
                                   FRenderCropType, FRenderDCOffsetX, FRenderDCOffsetY,
                                   FRenderDCErasePage, OCG);
        else
            Doc.RenderPageToDC(Page, Dpi, FJPEGQuality, FGDIPlusSettings.get(), DC,
                               FLastRenderError, FRenderCropType, FRenderDCOffsetX,
                               FRenderDCOffsetY, FRenderDCErasePage, OCG);
    } catch (const std::exception&) {
        if (FLastRenderError.empty()) FLastRenderError = "Render failed";
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Text

int32_t TVelmoPDFImpl::DASetTextExtractionWordGap(double NewWordGap) {
    FDATextExtractOptions.WordGap = NewWordGap;
    return 1;
}

int32_t TVelmoPDFImpl::DASetTextExtractionOptions(int32_t OptionID, int32_t NewValue) {
    if (NewValue != 0 && NewValue != 1) return 0;
    TVPLExtractionOptions& O = FDATextExtractOptions;
    bool* const Flags[] = {&O.IgnoreFont,           &O.IgnoreColor,      &O.IgnoreBlocks,
                           &O.OutputCMYK,           &O.SortBlocks,       &O.IgnoreDescenders,
                           &O.IgnoreOverlaps,       &O.IgnoreDuplicates, &O.SplitOnDoubleSpace,
                           &O.TrimCharsOutsideArea, &O.SpecialMatch,     &O.IgnoreRotated,
                           &O.TrimWhitespace,       &O.OutputNonAscii,   &O.RemoveUnderscoreLines};
    if (OptionID < 1 || OptionID > static_cast<int32_t>(std::size(Flags))) return 0;
    *Flags[OptionID - 1] = NewValue == 1;
    return 1;
}

int32_t TVelmoPDFImpl::DASetTextExtractionArea(double Left, double Top, double Width, double Height) {
    TVPLExtractionOptions& O = FDATextExtractOptions;
    O.HasArea = Width != 0 && Height != 0;
    if (!O.HasArea) return 2;
    O.AreaLeft = Left;
    O.AreaTop = Top;
    O.AreaWidth = Width;
    O.AreaHeight = Height;
    return 1;
}

int32_t TVelmoPDFImpl::DASetTextExtractionScaling(int32_t Options, double Horizontal, double Vertical) {
    if (Options != 0 || !(Horizontal >= 1) || !(Vertical >= 1)) return 0;
    FDATextExtractOptions.HorzScaleFactor = Horizontal;
    FDATextExtractOptions.VertScaleFactor = Vertical;
    return 1;
}

std::u16string TVelmoPDFImpl::DAExtractPageText(int32_t FileHandle, int32_t PageRef, int32_t Options) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    if (Page == nullptr) return {};
    return F->Link->Doc()->ExtractPageText(Page, Options, FDATextExtractOptions);
}

int32_t TVelmoPDFImpl::DAExtractPageTextBlocks(int32_t FileHandle, int32_t PageRef,
                                           int32_t ExtractOptions) {
    TVPLDAFile* F = FindDAFile(FileHandle);
    TPDFIndRef* Page = F ? FindDAPage(*F, PageRef) : nullptr;
    if (Page == nullptr) return 0;
    return AddDATextBlocks(
        F->Link->Doc()->GetPageTextList(Page, ExtractOptions, FDATextExtractOptions));
}

int32_t TVelmoPDFImpl::AddDATextBlocks(std::unique_ptr<TPDFTextListBase> List) {
    if (!List) return 0;
    TPDFTextListBase* P = List.get();
    const int32_t ID = ObjectToID(static_cast<TObject*>(P), TVPLIDKind::idTextBlocks);
    if (ID == 0) return 0;
    DA().TextBlockLists.emplace(P, std::move(List));
    return ID;
}

TPDFTextListBase* TVelmoPDFImpl::FindDATextBlocks(int32_t ID) {
    auto* Obj = static_cast<TObject*>(IDToObject(ID, TVPLIDKind::idTextBlocks));
    if (Obj == nullptr || !FDAState) return nullptr;
    auto* List = dynamic_cast<TPDFTextListBase*>(Obj);
    return List && FDAState->TextBlockLists.contains(List) ? List : nullptr;
}

int32_t TVelmoPDFImpl::DAGetTextBlockCount(int32_t TextBlockListID) {
    const TPDFTextListBase* List = FindDATextBlocks(TextBlockListID);
    return List ? List->TextCount() : 0;
}

std::u16string TVelmoPDFImpl::DAGetTextBlockText(int32_t TextBlockListID, int32_t Index) {
    const TPDFTextListBase* List = FindDATextBlocks(TextBlockListID);
    return List ? List->TextString(Index) : std::u16string();
}

std::u16string TVelmoPDFImpl::DAGetTextBlockFontName(int32_t TextBlockListID, int32_t Index) {
    const TPDFTextListBase* List = FindDATextBlocks(TextBlockListID);
    return List ? AnsiToWide(List->TextFontName(Index)) : std::u16string();
}

double TVelmoPDFImpl::DAGetTextBlockFontSize(int32_t TextBlockListID, int32_t Index) {
    const TPDFTextListBase* List = FindDATextBlocks(TextBlockListID);
    return List ? List->TextFontSize(Index) : 0.0;
}

double TVelmoPDFImpl::DAGetTextBlockBound(int32_t TextBlockListID, int32_t Index, int32_t BoundIndex) {
    const TPDFTextListBase* List = FindDATextBlocks(TextBlockListID);
    return List ? List->TextBounds(Index, BoundIndex) : 0.0;
}

double TVelmoPDFImpl::DAGetTextBlockCharWidth(int32_t TextBlockListID, int32_t Index,
                                          int32_t CharIndex) {
    const TPDFTextListBase* List = FindDATextBlocks(TextBlockListID);
    return List ? List->TextCharWidth(Index, CharIndex) : 0.0;
}

double TVelmoPDFImpl::DAGetTextBlockColor(int32_t TextBlockListID, int32_t Index,
                                      int32_t ColorComponent) {
    const TPDFTextListBase* List = FindDATextBlocks(TextBlockListID);
    return List ? List->TextColor(Index, ColorComponent) : 0.0;
}

int32_t TVelmoPDFImpl::DAGetTextBlockColorType(int32_t TextBlockListID, int32_t Index) {
    const TPDFTextListBase* List = FindDATextBlocks(TextBlockListID);
    return List ? List->TextColorType(Index) : 0;
}

std::u16string TVelmoPDFImpl::DAGetTextBlockAsString(int32_t TextBlockListID, int32_t Index) {
    const TPDFTextListBase* List = FindDATextBlocks(TextBlockListID);
    return List ? List->TextBlockAsString(Index, 0, 0, 0, 1.0) : std::u16string();
}

int32_t TVelmoPDFImpl::DAReleaseTextBlocks(int32_t TextBlockListID) {
    TPDFTextListBase* List = FindDATextBlocks(TextBlockListID);
    if (List == nullptr) return 0;
    ForgetObject(static_cast<TObject*>(List));
    FDAState->TextBlockLists.erase(List);
    return 1;
}

}  // namespace velmo
