// Page 3 of the main window: one PDF from a list of JPEG files, one page per
// file in list order, each page as many points as its image has pixels.
#include <memory>
#include <stdexcept>
#include <string>

#include <velmopdf/VelmoPDF.h>
#include "app/MainWindow.h"
#include "app/Utilities.h"
#include "app/imaging/Imaging.h"
#include "core/Unicode.h"
#include "platform/files/FileStream.h"
#include "platform/files/WideFile.h"

namespace velmo::app {

// Fill the list from a folder. The list is cleared before the folder is
// asked for, so a cancel (the silent abort out of PickFolder) leaves it
// empty and the progress line as it was.
void TForm_main::btn13Click(TObject*) {
    TotalSize = 0;
    lst1->ClearItems();
    const std::u16string Folder = PickFolder();
    ForEachFile(Folder, u"*.jpg;*.jpeg", [this](const std::u16string& FileName, bool IsFolder, bool& Stop) {
        AddImageToList(FileName, IsFolder, Stop);
    });
    lbl19->SetCaption(u"进度：当前目录下图片文件总大小为：" + FormatFileSize(TotalSize));
}

void TForm_main::AddImageToList(const std::u16string& FileName, bool IsFolder, bool&) {
    if (IsFolder) return;
    lst1->AddItem(FileName);
    TotalSize += FileSizeOf(FileName);
}

void TForm_main::btn14Click(TObject*) {
    const int I = lst1->ItemIndex();
    if (I <= 0 || I >= lst1->ItemCount()) return;
    lst1->ExchangeItems(I, I - 1);
    lst1->SetItemIndex(I - 1);
    ClearResult(lbl19);
}

void TForm_main::btn15Click(TObject*) {
    const int I = lst1->ItemIndex();
    if (I < 0 || I >= lst1->ItemCount() - 1) return;
    lst1->ExchangeItems(I, I + 1);
    lst1->SetItemIndex(I + 1);
    ClearResult(lbl19);
}

void TForm_main::btn16Click(TObject*) {
    if (SaveDialog1->Execute()) edt8->SetText(AppendExtIfMissing(SaveDialog1->FileName(), u".pdf"));
}

// Build the PDF. Only files the library reads as images make pages: a file
// it refuses would otherwise repeat the previous picture, or give a page of
// 0 x 0 points before the first one read. An empty list gives the new
// document as it is, one blank page of 612 x 792 points. A build that
// cannot work (no file name, a folder that takes no file, a list of which
// no file is read) says so and writes nothing, where the file would
// otherwise be missing or hold none of the pictures while the progress line
// says it was made.
void TForm_main::btn17Click(TObject*) {
    const TJobMemory Release;
    const std::u16string Output = edt8->Text();
    if (Output.empty()) {
        ShowResult(lbl19, u"进度：请先设定要保存的PDF文件名");
        return;
    }
    {
        const size_t Slash = Output.find_last_of(u'/');
        const std::u16string Folder = Slash == std::u16string::npos ? u"."
                                      : Slash == 0                  ? u"/"
                                                                    : Output.substr(0, Slash);
        const uint32_t Attr = GetFileAttributesW(Output);
        const uint32_t FolderAttr = GetFileAttributesW(Folder);
        std::u16string Why;
        if (Attr != INVALID_FILE_ATTRIBUTES && (Attr & FILE_ATTRIBUTE_DIRECTORY))
            Why = u"这是一个文件夹";
        else if (FolderAttr == INVALID_FILE_ATTRIBUTES)
            Why = u"文件夹不存在";
        else if (!(FolderAttr & FILE_ATTRIBUTE_DIRECTORY))
            Why = Folder + u"不是文件夹";
        else if (const int E = FolderWriteError(Folder))
            Why = SystemErrorText(E);
        if (!Why.empty()) {
            ShowResult(lbl19, u"进度：无法保存PDF文件：" + Output + u"（" + Why + u"）");
            return;
        }
    }
    // Freed on every way out of the handler.
    auto Pdf = std::make_unique<TVelmoPDF>();
    lbl19->SetCaption(u"进度：正在生成PDF，请等待...");
    LetMessagesRun();
    Pdf->NewDocument();

    int Pages = 0, Skipped = 0;
    std::u16string FirstSkipped;
    const int Count = lst1->ItemCount();
    for (int I = 0; I < Count; ++I) {
        const std::u16string Path = lst1->Item(I);
        lbl19->SetCaption(u"进度：正在生成PDF，" + CountText(I + 1, Count, u"张图片"));
        LetMessagesRun();
        int W = 0, H = 0;
        // A pipe or device named like a picture is passed over, never read
        // (a pipe could keep the build waiting for ever).
        if (IsOrdinaryFile(Path) && Pdf->AddImageFromFile(Path, 1) != 0) {
            W = Pdf->ImageWidth();
            H = Pdf->ImageHeight();
        }
        if (W <= 0 || H <= 0) {
            // The library refuses a JPEG cut short (every reader would find
            // the page corrupt); that reason is worth saying.
            if (Skipped++ == 0)
                FirstSkipped = Path + (IsOrdinaryFile(Path) && IsIncompleteJPEGFile(Path)
                                           ? u"（JPG图片不完整，文件被截断或已损坏）"
                                           : u"");
            continue;
        }
        // The new document's first page takes the first image; every
        // later image gets a page of its own.
        if (Pages > 0) Pdf->NewPage();
        Pdf->SetPageDimensions(W, H);
        Pdf->DrawImage(0, H, W, H);
        ++Pages;
    }

    if (Pages == 0 && Count > 0) {
        ShowResult(lbl19, u"进度：生成PDF失败：列表中没有能读取的JPG图片，第一个无法读取的文件：" +
                              FirstSkipped);
        return;
    }
    // The tool writes the file itself, so that a write that fails says why
    // (a full disk); the new file replaces an old one only once it is whole.
    const std::string Bytes = Pdf->SaveToString();
    int WriteError = 0;
    bool Written = !Bytes.empty();
    if (Written) {
        SetLastError(0);
        try {
            WriteFileReplacing(Output, [&](TStream& File) { File.WriteBuffer(Bytes); });
        } catch (const std::exception&) {
            Written = false;
            WriteError = GetLastError();
        }
    }
    if (!Written) {
        ShowResult(lbl19, u"进度：生成PDF失败，无法写入文件：" + Output +
                              (WriteError ? u"（" + SystemErrorText(WriteError) + u"）" : u""));
        return;
    }
    std::u16string Done = u"进度：生成PDF完成，文件大小为：" + FormatFileSize(FileSizeOf(Output));
    if (Skipped > 0)
        Done += u"，已跳过" + UTF8ToWide(std::to_string(Skipped)) + u"个无法读取的文件：" + FirstSkipped;
    ShowResult(lbl19, Done);
}

}  // namespace velmo::app
