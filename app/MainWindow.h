// The conversion tool's one window: a strip of three buttons over a page
// control whose hidden-tab pages hold the welcome text and the three tools
// (PDF to page images, batch image edits, JPEG files to one PDF).
//
// The form is built from its stored table (MainWindow.cpp); the handlers of
// each tool live in a file of their own (PdfToImagesTool.cpp,
// BatchImageTools.cpp, ImagesToPdfTool.cpp). Every handler runs on the
// user-interface thread; before long steps it lets pending messages run, so
// the window repaints and shows how far the job is, while clicks and keys
// aimed at it are dropped: a job never starts inside another.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/components/StdCtrls.h"

namespace velmo::app {

using vcl::TObject;
using vcl::TComponent;

// OnDragFile of the drop panel: the panel and the names of the last drop,
// whole and in the order the desktop gave them.
using TDragFileEvent =
    std::function<void(TObject* Sender, const std::vector<std::u16string>& FileList)>;

// A panel that takes files dropped from the desktop.
class TAIFileDropPan : public vcl::TPanel {
public:
    // AOwner must be a windowed control; it becomes the panel's parent too.
    explicit TAIFileDropPan(TComponent* AOwner);
    ~TAIFileDropPan() override;
    const char* ClassName() const override { return "TAIFileDropPan"; }
    void ListProperties(vcl::TPropList& Out) const override;

    bool AcceptFile() const { return FAcceptFile; }
    // Registers (True) or unregisters the panel's window as a drop target.
    void SetAcceptFile(bool Value);
    const std::vector<std::u16string>& FileList() const { return FFileList; }
    TDragFileEvent OnDragFile;

    void WndProc(vcl::TMessage& Message) override;

protected:
    void InitializeHandle() override;

private:
    void WithDropFIles(vcl::TMessage& Message);
    bool FAcceptFile = false;
    std::vector<std::u16string> FFileList;
};

// A progress line. Its text wraps within the room its parent leaves below
// and beside it, in a smaller font where its own takes too much room; when
// even that is not enough it shows as one line cut with "..." and whole as
// a tool tip. A text that fits on one line shows as it
// is. The line remembers whether it shows the result of an action, which
// goes when that action's inputs change.
class TStatusLine : public vcl::TLabel {
public:
    explicit TStatusLine(TComponent* AOwner);
    // The text as drawn: whole (on one line or wrapped), or its first line
    // cut with "...".
    std::u16string ShownText() const;
    bool Wrapped() const { return FMode == TMode::Wrapped; }
    bool Shortened() const { return FMode == TMode::Shortened; }
    bool ShowsResult = false;
    void WndProc(vcl::TMessage& Message) override;

protected:
    void Loaded() override;
    UINT TextFlags() const override;

private:
    enum class TMode { Whole, Wrapped, Shortened };
    // Sizes the line to its text within the room and sets its tool tip. A
    // text that does not fit wrapped in the line's own font is tried in
    // smaller ones, down to the smallest that reads well, before it is cut.
    void Fit();
    TMode FMode = TMode::Whole;
    int FDesignHeight = 0;  // the font height the form gave the line
    int FDesignLeft = -1;   // where the form placed the line
    bool FFitting = false;
};

// One run of a batch tool: the folder, the width or quality it uses, what
// it did, the first failure with its reason, and the file names (ASCII
// lower case) it will not write to: those listed when it began and those it
// made.
struct TBatchRun {
    std::u16string Folder;
    // Files the run will take and the number of the one in hand (from 1),
    // for the progress line.
    int Total = 0;
    int Index = 0;
    bool DeleteSources = false;
    int Width = 0;
    int Quality = 0;
    int Done = 0;
    int Failed = 0;
    uint64_t Written = 0;
    std::u16string FirstFailure;
    std::set<std::u16string> Taken;
};

class TForm_main : public vcl::TForm {
public:
    explicit TForm_main(TComponent* AOwner);
    ~TForm_main() override;
    const char* ClassName() const override { return "TForm_main"; }

    // ---- controls, by parent ----
    // Top strip.
    vcl::TPanel* pnl1 = nullptr;
    vcl::TButton *btn1 = nullptr, *btn2 = nullptr, *btn3 = nullptr;
    vcl::TLabel* lbl21 = nullptr;
    // Pages.
    vcl::TPageControl* pgc1 = nullptr;
    vcl::TTabSheet *ts1 = nullptr, *ts2 = nullptr, *ts3 = nullptr, *ts4 = nullptr;
    // Page 0: welcome.
    vcl::TLabel *lbl1 = nullptr, *lbl2 = nullptr, *lbl3 = nullptr, *lbl4 = nullptr,
               *lbl5 = nullptr;
    // Page 1: PDF to images, on the drop panel.
    TAIFileDropPan* dp1 = nullptr;
    vcl::TLabel *lbl6 = nullptr, *lbl7 = nullptr, *lbl8 = nullptr, *lbl9 = nullptr;
    vcl::TEdit *edt1 = nullptr, *edt2 = nullptr;
    vcl::TButton *btn4 = nullptr, *btn5 = nullptr, *btn6 = nullptr;
    vcl::TComboBox* cbb1 = nullptr;
    // Page 2: batch image edits.
    vcl::TGroupBox *grp1 = nullptr, *grp2 = nullptr, *grp3 = nullptr;
    vcl::TLabel *lbl10 = nullptr, *lbl11 = nullptr, *lbl12 = nullptr, *lbl13 = nullptr,
               *lbl14 = nullptr, *lbl15 = nullptr, *lbl16 = nullptr, *lbl17 = nullptr,
               *lbl18 = nullptr;
    vcl::TEdit *edt3 = nullptr, *edt4 = nullptr, *edt5 = nullptr, *edt6 = nullptr,
              *edt7 = nullptr;
    vcl::TButton *btn7 = nullptr, *btn8 = nullptr, *btn9 = nullptr, *btn10 = nullptr,
                *btn11 = nullptr, *btn12 = nullptr;
    vcl::TCheckBox* chk1 = nullptr;
    // Page 3: images to PDF.
    vcl::TListBox* lst1 = nullptr;
    vcl::TButton *btn13 = nullptr, *btn14 = nullptr, *btn15 = nullptr, *btn16 = nullptr,
                *btn17 = nullptr;
    vcl::TLabel *lbl19 = nullptr, *lbl20 = nullptr;
    vcl::TEdit* edt8 = nullptr;
    // Without a window. SkinData1 is the skin component, known here by its
    // class name only: null when the program did not register the skin
    // classes.
    vcl::TComponent* SkinData1 = nullptr;
    vcl::TOpenDialog* OpenDialog1 = nullptr;
    vcl::TSaveDialog* SaveDialog1 = nullptr;

    // Bytes handled by the running folder action (64-bit: totals over 4 GiB
    // are shown as they are).
    uint64_t TotalSize = 0;

    // ---- handlers ----
    void FormCreate(TObject* Sender);
    void btn1Click(TObject* Sender);
    void btn2Click(TObject* Sender);
    void btn3Click(TObject* Sender);
    void lbl21Click(TObject* Sender);
    void lbl21MouseEnter(TObject* Sender);
    void lbl21MouseLeave(TObject* Sender);
    void lbl4Click(TObject* Sender);
    void lbl5Click(TObject* Sender);
    // PDF to images (PdfToImagesTool.cpp).
    void btn4Click(TObject* Sender);
    void btn5Click(TObject* Sender);
    void btn6Click(TObject* Sender);
    void dp1DragFile(TObject* Sender, const std::vector<std::u16string>& FileList);
    // Batch image edits (BatchImageTools.cpp).
    void btn7Click(TObject* Sender);
    void btn8Click(TObject* Sender);
    void btn9Click(TObject* Sender);
    void btn10Click(TObject* Sender);
    void btn11Click(TObject* Sender);
    void btn12Click(TObject* Sender);
    void edt7MouseDown(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                       int Y);
    // Images to PDF (ImagesToPdfTool.cpp).
    void btn13Click(TObject* Sender);
    void btn14Click(TObject* Sender);
    void btn15Click(TObject* Sender);
    void btn16Click(TObject* Sender);
    void btn17Click(TObject* Sender);

    // Whether a job (a conversion, a batch edit, a PDF build, filling the
    // list) runs now. While one runs, a click or key aimed at the window is
    // dropped, not kept for later, and no second job starts.
    bool Busy() const { return FBusy; }

    // The colour painted behind the credit line, and Wanted where it reads
    // well there (else the first of Instead that does).
    COLORREF CreditFace();
    TColor ReadableCreditColor(TColor Wanted, std::initializer_list<TColor> Instead);

    // Shows the result of an action on its progress line; the result goes
    // when the action's inputs change (ClearResult sets the line back to
    // "进度：").
    void ShowResult(vcl::TLabel* Line, const std::u16string& Text);
    void ClearResult(vcl::TLabel* Line);

private:
    // Opens the README, or says that it is nowhere to be found.
    void OpenProjectPage();
    // Lets the messages pending now run: the window repaints and the
    // system's requests are answered. During a job, pointer and key input
    // aimed at the window is dropped, and a request to close waits for the
    // job's end.
    void LetMessagesRun();
    // The same, at most every few hundredths of a second: for the steps
    // inside one page or file.
    void LetMessagesRunNow();
    // Runs Job as the window's one job; nothing when a job runs already.
    void RunJob(void (TForm_main::*Job)(TObject*), TObject* Sender);
    // Whether Msg is input aimed at this window that a job drops.
    bool DroppedDuringJob(MSG& Msg);
    // "第N<Unit>，共M<Unit>": how far a job is.
    static std::u16string CountText(int N, int Of, const std::u16string& Unit);
    // Shows the file a batch step takes, and how far the run is.
    void ShowFileProgress(vcl::TLabel* Line, TBatchRun& Run, const std::u16string& FileName);
    bool FBusy = false;
    bool FCloseAsked = false;
    uint32_t FLastPump = 0;
    // Checks a batch tool's folder (named, there, a folder, readable,
    // holding files that pass Filter, taking new files) and starts Run over
    // it; false, with the reason on Progress, when the tool cannot work.
    bool StartRun(vcl::TLabel* Progress, const std::u16string& FolderText,
                  const std::u16string& Filter, TBatchRun& Run);
    // Per-file steps of the folder walks; a batch step raises when its file
    // fails.
    void AddImageToList(const std::u16string& FileName, bool IsFolder, bool& Stop);
    void ConvertOneFile(TBatchRun& Run, const std::u16string& FileName, bool IsFolder, bool& Stop);
    void ResizeOneFile(TBatchRun& Run, const std::u16string& FileName, bool IsFolder, bool& Stop);
    void RecompressOneFile(TBatchRun& Run, const std::u16string& FileName, bool IsFolder,
                           bool& Stop);
};

// The contrast of two colours as readers of text see it: 1 (alike) to 21
// (black on white). Text of MinCreditContrast or more reads well.
double ContrastRatio(COLORREF A, COLORREF B);
inline constexpr double MinCreditContrast = 4.5;

// The project's page that the credit lines open: the README where the
// program is installed (share/doc/velmo-convert), next to the program, in
// the system's data folders or in the source tree; empty when it is
// nowhere.
std::u16string ProjectPageAddress();
// The same for a program at Program (a full name) and a source tree at
// SourceDir (empty: none).
std::u16string FindReadme(const std::u16string& Program, const std::u16string& SourceDir);

// The program's icon (32 x 32, drawn in code); the caller owns it.
HICON MakeProgramIcon();

}  // namespace velmo::app
