// Page 1 of the main window: every page of one PDF written as image files.
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "app/MainWindow.h"
#include "app/Utilities.h"
#include "core/Unicode.h"
#include "platform/files/FileStream.h"
#include "platform/files/SharedBytesStream.h"
#include "platform/files/WideFile.h"

namespace velmo::app {

namespace {

// The output folder proposed for a PDF: its name without the extension at
// its end ("/d/a.pdf/b.PDF" gives "/d/a.pdf/b"). Only the last part of the
// path can carry the extension; a name without one is kept as it is.
std::u16string FolderForPdf(const std::u16string& Name) {
    const size_t Slash = Name.find_last_of(u'/');
    const size_t Base = Slash == std::u16string::npos ? 0 : Slash + 1;
    const size_t Dot = Name.find_last_of(u'.');
    if (Dot == std::u16string::npos || Dot < Base) return Name;
    return Name.substr(0, Dot);
}

// Reads the PDF's bytes once: every page drawer's document reads the same
// bytes in place. False with the reason, in the program's language, when
// the file cannot be read.
bool ReadPdf(const std::u16string& Source, std::shared_ptr<const std::string>& Bytes,
             std::u16string& Why) {
    const uint32_t Attr = GetFileAttributesW(Source);
    if (Attr == INVALID_FILE_ATTRIBUTES) {
        Why = SystemErrorText(GetLastError() ? GetLastError() : ENOENT);
        return false;
    }
    if (Attr & FILE_ATTRIBUTE_DIRECTORY) {
        Why = u"这是一个文件夹，不是PDF文件";
        return false;
    }
    if (!IsOrdinaryFile(Source)) {
        Why = u"不是普通文件";
        return false;
    }
    const THandle H = CreateFileW(Source, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    if (H == INVALID_HANDLE_VALUE) {
        Why = u"无法读取：" + SystemErrorText(GetLastError());
        return false;
    }
    THandleStream In(H, true);
    const int64_t Size = In.Size();
    std::string Read(size_t(Size > 0 ? Size : 0), '\0');
    const int64_t Got = Read.empty() ? 0 : In.Read(Read.data(), int64_t(Read.size()));
    Read.resize(size_t(Got > 0 ? Got : 0));
    Bytes = std::make_shared<const std::string>(std::move(Read));
    return true;
}

// Loads the bytes read as the selected document of PDF. False with the
// reason when they are no PDF the library opens. The library tries the
// empty password, so a file with only an owner password opens.
bool LoadPdf(TVelmoPDF& PDF, const std::shared_ptr<const std::string>& Bytes,
             std::u16string& Why) {
    TSharedBytesStream Shared(Bytes);
    if (PDF.LoadFromStream(Shared, u"") != 0) return true;
    Why =
        PDF.LastErrorCode() == 404 ? u"文件已加密，需要密码才能打开" : u"文件已损坏，或不是PDF文件";
    return false;
}

// A library object of its own for a page drawer, loading the same bytes on
// a thread of its own; null when it cannot be made or does not load (no
// memory left).
using TDrawerObject = std::future<std::unique_ptr<TVelmoPDF>>;

TDrawerObject LoadDrawerObject(std::shared_ptr<const std::string> Bytes) {
    return std::async(std::launch::async, [Bytes = std::move(Bytes)]() {
        std::unique_ptr<TVelmoPDF> PDF;
        try {
            PDF = std::make_unique<TVelmoPDF>();
            TSharedBytesStream Shared(Bytes);
            if (PDF->LoadFromStream(Shared, u"") == 0) PDF.reset();
        } catch (const std::exception&) {
            PDF.reset();
        }
        return PDF;
    });
}

// How many pages are drawn at once: one per core the process may run on,
// at most eight (each drawer holds a library object of its own, some tens
// of megabytes for a long book, and beyond eight the one thread that
// writes the pages in order keeps up no better). VPL_PAGE_THREADS, when
// set to a number of 1 or more, decides instead; 1 draws every page on the
// window's own thread.
int PageThreads() {
    if (const char* V = std::getenv("VPL_PAGE_THREADS")) {
        char* End = nullptr;
        const long N = std::strtol(V, &End, 10);
        if (End != V && *End == '\0' && N >= 1) return int(std::min(N, 64L));
    }
    cpu_set_t Set;
    CPU_ZERO(&Set);
    const int Cores = sched_getaffinity(0, sizeof Set, &Set) == 0 ? CPU_COUNT(&Set) : 1;
    return std::clamp(Cores, 1, 8);
}

// A page drawn as the bytes of its file, or the reason it could not be.
struct TDrawnPage {
    bool Drawn = false;
    std::string Bytes;
    std::u16string Error;  // the renderer's reason when not drawn
};

TDrawnPage DrawPage(TVelmoPDF& PDF, int32_t Page, int32_t Format) {
    TDrawnPage R;
    try {
        TMemoryStream Out;
        R.Drawn = PDF.RenderPageToStream(72, Page, Format, Out) != 0;
        if (R.Drawn)
            R.Bytes = Out.Bytes();
        else
            R.Error = PDF.LastRenderError();
    } catch (const std::exception&) {
        // No room for the page's bytes: it is not drawn.
        R = TDrawnPage{};
    }
    return R;
}

// Draws the pages of one document on worker threads, each with its own
// library object, handing them out in page order. The workers run at most
// Ahead pages past the last page taken, and hold at most kHeldBytes of
// pages drawn but not yet written (beyond the page the writer waits for),
// so that memory stays bounded however fast the workers are. Pages differ
// in cost: the window must be wide enough that the workers go on drawing
// while one of them is on a slow page the writer waits for.
// The first worker draws with the library object that loaded the document
// already; the objects of the others began loading the same bytes, shared,
// as soon as they were read, so every worker starts drawing at about the
// same time.
class TPageDrawers {
    static constexpr size_t kHeldBytes = size_t(64) << 20;

public:
    TPageDrawers(std::unique_ptr<TVelmoPDF> Loaded, std::vector<TDrawerObject> Others,
                 int32_t Pages, int32_t Format)
        : FPages(Pages), FFormat(Format), FAhead(8 * int32_t(Others.size() + 1)) {
        FThreads.emplace_back([this, PDF = std::move(Loaded)]() mutable { Work(std::move(PDF)); });
        for (TDrawerObject& Other : Others)
            FThreads.emplace_back(
                [this, Other = std::move(Other)]() mutable { Work(Other.get()); });
    }
    ~TPageDrawers() {
        {
            std::lock_guard<std::mutex> L(FLock);
            FStop = true;
        }
        FRoom.notify_all();
        for (std::thread& T : FThreads) T.join();
    }
    TPageDrawers(const TPageDrawers&) = delete;
    TPageDrawers& operator=(const TPageDrawers&) = delete;

    // Page P once drawn (pages are taken in order, 1 first); Idle runs
    // every few hundredths of a second while the page is still being drawn.
    TDrawnPage Take(int32_t P, const std::function<void()>& Idle) {
        std::unique_lock<std::mutex> L(FLock);
        for (;;) {
            const auto It = FDone.find(P);
            if (It != FDone.end()) {
                TDrawnPage R = std::move(It->second);
                FHeld -= R.Bytes.size();
                FDone.erase(It);
                FTaken = P;
                L.unlock();
                FRoom.notify_all();
                return R;
            }
            if (FReady.wait_for(L, std::chrono::milliseconds(20)) == std::cv_status::timeout) {
                L.unlock();
                Idle();
                L.lock();
            }
        }
    }

private:
    void Work(std::unique_ptr<TVelmoPDF> PDF) {
        // Runs as the worker returns, before its object is freed.
        struct TLast {
            ~TLast() { TrimArenaEndsFromNow(); }
        } const Last;
        // A worker whose object could not be made or did not load (no
        // memory left) draws nothing, and its pages fail.
        const bool Loaded = PDF != nullptr;
        for (;;) {
            int32_t P;
            {
                std::unique_lock<std::mutex> L(FLock);
                FRoom.wait(L, [&] {
                    return FStop || FNext > FPages ||
                           FNext == FTaken + 1 ||
                           (FNext - FTaken <= FAhead && FHeld <= kHeldBytes);
                });
                if (FStop || FNext > FPages) return;
                P = FNext++;
            }
            TDrawnPage R = Loaded ? DrawPage(*PDF, P, FFormat) : TDrawnPage{};
            {
                std::lock_guard<std::mutex> L(FLock);
                FHeld += R.Bytes.size();
                FDone[P] = std::move(R);
            }
            FReady.notify_all();
        }
    }

    const int32_t FPages;
    const int32_t FFormat;
    const int32_t FAhead;
    std::mutex FLock;
    std::condition_variable FReady;  // a page was drawn
    std::condition_variable FRoom;   // a page was taken, or the job stops
    std::map<int32_t, TDrawnPage> FDone;
    int32_t FNext = 1;   // the next page to draw
    int32_t FTaken = 0;  // the last page taken
    size_t FHeld = 0;    // bytes of the pages in FDone
    bool FStop = false;
    std::vector<std::thread> FThreads;
};

// A page file's stream that keeps the system's reason for the first write
// that fell short (a full disk, a file size limit), so the failure says why
// rather than only that the page could not be written.
class TPageFileStream : public TStream {
public:
    explicit TPageFileStream(TStream& File) : FFile(File) {}
    int64_t Read(void* Buffer, int64_t Count) override { return FFile.Read(Buffer, Count); }
    int64_t Write(const void* Buffer, int64_t Count) override {
        SetLastError(0);
        const int64_t Done = FFile.Write(Buffer, Count);
        if (Done < Count && WriteError == 0) WriteError = GetLastError();
        return Done;
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return FFile.Seek(Offset, Origin); }
    int64_t GetSize() override { return FFile.Size(); }
    void SetSize(int64_t NewSize) override { FFile.SetSize(NewSize); }
    int WriteError = 0;

private:
    TStream& FFile;
};

}  // namespace

void TForm_main::btn4Click(TObject*) {
    OpenDialog1->SetFilter(u"*.pdf|*.pdf");
    if (!OpenDialog1->Execute()) return;
    edt1->SetText(OpenDialog1->FileName());
    edt2->SetText(FolderForPdf(edt1->Text()));
}

void TForm_main::dp1DragFile(TObject*, const std::vector<std::u16string>& FileList) {
    if (FileList.empty()) return;
    edt1->SetText(FileList.front());
    edt2->SetText(FolderForPdf(FileList.front()));
}

void TForm_main::btn6Click(TObject*) {
    // A cancel raises the silent abort before edt2 is touched.
    edt2->SetText(PickFolder());
}

// Converts. What the user gave is checked first and every failure ends on
// the progress line, in words, with its reason: nothing is made for a
// conversion that cannot work, and a folder this run made is removed again
// when no page could be written into it.
void TForm_main::btn5Click(TObject*) {
    const TJobMemory Release;
    const std::u16string Source = edt1->Text();
    const std::u16string FolderText = edt2->Text();
    if (Source.empty()) {
        ShowResult(lbl8, u"进度：请先选择PDF文件");
        return;
    }
    if (FolderText.empty()) {
        ShowResult(lbl8, u"进度：请先指定保存图片的文件夹");
        return;
    }
    std::u16string Folder = FolderText;
    while (Folder.size() > 1 && Folder.back() == u'/') Folder.pop_back();
    lbl8->SetCaption(u"进度：正在生成图片，请稍候...");
    LetMessagesRun();

    std::shared_ptr<const std::string> Bytes;
    std::u16string Why;
    if (!ReadPdf(Source, Bytes, Why)) {
        ShowResult(lbl8, u"进度：无法打开PDF文件：" + Source + u"（" + Why + u"）");
        return;
    }
    // The other page drawers' objects load while this thread loads its own.
    // Those a short document leaves unused are dropped with the loads they
    // began (the job waits for them, which takes no longer than its own).
    std::vector<TDrawerObject> Others;
    for (int I = 1, Threads = PageThreads(); I < Threads; ++I) {
        try {
            Others.push_back(LoadDrawerObject(Bytes));
        } catch (const std::system_error&) {
            break;  // no thread to be had: fewer drawers
        }
    }
    auto PDF = std::make_unique<TVelmoPDF>();
    if (!LoadPdf(*PDF, Bytes, Why)) {
        ShowResult(lbl8, u"进度：无法打开PDF文件：" + Source + u"（" + Why + u"）");
        return;
    }

    const int32_t Pages = PDF->PageCount();
    if (Pages < 1) {
        ShowResult(lbl8, u"进度：PDF文件中没有页面：" + Source);
        return;
    }

    // The folders this run makes, outermost first.
    std::vector<std::u16string> Made;
    for (std::u16string P = Folder;
         !P.empty() && GetFileAttributesW(P) == INVALID_FILE_ATTRIBUTES;) {
        Made.insert(Made.begin(), P);
        const size_t Slash = P.find_last_of(u'/');
        if (Slash == std::u16string::npos || Slash == 0) break;
        P = P.substr(0, Slash);
    }
    const auto RemoveMade = [&] {
        for (auto I = Made.rbegin(); I != Made.rend(); ++I) RemoveDirectoryW(*I);
    };
    const uint32_t Attr = GetFileAttributesW(Folder);
    if (Attr != INVALID_FILE_ATTRIBUTES && !(Attr & FILE_ATTRIBUTE_DIRECTORY)) {
        ShowResult(lbl8, u"进度：无法保存到：" + FolderText + u"（这是一个文件，不是文件夹）");
        return;
    }
    if (!MakeFolder(Folder)) {
        RemoveMade();
        // The reason is the nearest part of the path that is there: a file,
        // or a folder that takes no new entries.
        std::u16string Why = SystemErrorText(ENOENT);
        if (!Made.empty()) {
            const size_t Slash = Made.front().find_last_of(u'/');
            const std::u16string Base = Slash == std::u16string::npos ? u"."
                                        : Slash == 0                  ? u"/"
                                                     : Made.front().substr(0, Slash);
            const uint32_t A = GetFileAttributesW(Base);
            if (A != INVALID_FILE_ATTRIBUTES && !(A & FILE_ATTRIBUTE_DIRECTORY))
                Why = Base + u"是一个文件，不是文件夹";
            else if (!CreateDirectoryW(Made.front()))
                Why = SystemErrorText(GetLastError());
            else
                RemoveDirectoryW(Made.front());
        }
        ShowResult(lbl8, u"进度：无法创建文件夹：" + FolderText + u"（" + Why + u"）");
        return;
    }
    if (const int E = FolderWriteError(Folder)) {
        RemoveMade();
        ShowResult(lbl8, u"进度：无法在文件夹中写入文件：" + FolderText + u"（" +
                             SystemErrorText(E) + u"）");
        return;
    }

    // Each page is written under a temporary name in the folder and takes
    // its own name only once whole, so a full disk or a lost permission
    // never leaves a cut or empty picture. The first page that cannot be
    // written ends the run: the pages before it stay, none after it is
    // begun. Pages may be drawn ahead on other threads, but only this one
    // writes them, in page order.
    const std::u16string Ext = LowerAscii(u"." + cbb1->Text());
    const int32_t Format = cbb1->ItemIndex();
    std::u16string Failure;
    // The window says how far the run is and repaints between pages, and
    // while a page is being drawn: inside a long page through the
    // renderer's progress when this thread draws, every few hundredths of
    // a second while it waits for the drawers (which then have the loaded
    // library object: its first one draws with it).
    Others.resize(std::min(Others.size(), size_t(Pages - 1)));
    std::unique_ptr<TPageDrawers> Drawers;
    if (!Others.empty()) {
        Drawers = std::make_unique<TPageDrawers>(std::move(PDF), std::move(Others), Pages, Format);
    } else {
        PDF->SetRenderOptions(6, 1);
        PDF->SetOnProgressMessage(
            [this](intptr_t, uint32_t, uintptr_t, intptr_t) { LetMessagesRunNow(); });
    }
    for (int32_t Page = 1; Page <= Pages && Failure.empty(); ++Page) {
        lbl8->SetCaption(u"进度：正在生成图片，" + CountText(Page, Pages, u"页"));
        LetMessagesRun();
        const TDrawnPage Drawn = Drawers ? Drawers->Take(Page, [this] { LetMessagesRunNow(); })
                                         : DrawPage(*PDF, Page, Format);
        char Digits[16];
        std::snprintf(Digits, sizeof Digits, "%.4d", int(Page));
        const std::u16string PageName = Folder + u"/ORVK_" + UTF8ToWide(Digits) + Ext;
        const std::u16string PageText = u"第" + UTF8ToWide(std::to_string(Page)) + u"页";
        int Code = 0;
        bool Refused = false;
        SetLastError(0);
        try {
            WriteFileReplacing(PageName, [&](TStream& File) {
                TPageFileStream Out(File);
                int64_t Done = 0;
                const int64_t Size = int64_t(Drawn.Bytes.size());
                // A write that falls short is tried again for the rest, so
                // the one that fails says why.
                while (Drawn.Drawn && Done < Size) {
                    const int64_t N = Out.Write(Drawn.Bytes.data() + Done, Size - Done);
                    if (N <= 0) break;
                    Done += N;
                }
                if (!Drawn.Drawn || Done < Size) {
                    Code = Out.WriteError;
                    Refused = true;
                    throw std::runtime_error("page not written");
                }
            });
        } catch (const std::exception&) {
            // Not refused by the writer: the temporary file could not be
            // made or take its name.
            if (!Refused) Code = GetLastError();
            if (Code != 0)
                Failure = PageText + u"无法写入（" + SystemErrorText(Code) + u"）";
            else if (!Drawn.Error.empty())
                Failure = PageText + u"无法生成图片（" + Drawn.Error + u"）";
            else
                Failure = PageText + u"无法生成图片";
        }
    }
    // The drawers still busy with pages ahead finish them before the
    // result is shown; their pages are dropped.
    Drawers.reset();
    if (!Failure.empty()) {
        // Removes only folders left empty: pages written before stay.
        RemoveMade();
        ShowResult(lbl8, u"进度：转换失败：" + Failure);
        return;
    }
    ShowResult(lbl8, u"进度：转换完成！");
}

}  // namespace velmo::app
