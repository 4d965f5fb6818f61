// Page 2 of the main window: conversions, scaling and re-encoding over
// every image of one folder.
//
// Each tool first checks what it was given (the folder: named, there, a
// folder, readable, holding images and taking new files; the width or the
// quality) and says what is wrong before touching any file. Then it walks
// the folder's files (never its sub-folders), shows the file in hand and
// ends with how many files were done, how many failed (naming the first
// with its reason) and the total size of the files it wrote. A file that
// fails is left as it was.
//
// Converting to JPEG never replaces a file: a JPEG goes under the first
// free name ("photo.jpg", "photo (2).jpg", ...), and an original is deleted
// only once its own JPEG is on the disk and reads back as the same picture.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "app/MainWindow.h"
#include "app/Utilities.h"
#include "app/imaging/Imaging.h"
#include "core/StringHelpers.h"
#include "core/Unicode.h"
#include "platform/files/FileStream.h"
#include "platform/files/WideFile.h"
#include "velmopdf/Errors.h"

namespace velmo::app {

namespace {

const std::u16string ImageFilter = u"*.bmp;*.jpg;*.png;*.gif;*.jpeg";
const std::u16string JPEGFilter = u"*.jpg;*.jpeg";
const std::u16string IncompleteJPEGText = u"JPG图片不完整，文件被截断或已损坏";

// A file step that failed, with the reason the user is told.
class EStepError : public EVelmoError {
public:
    explicit EStepError(std::u16string Why)
        : EVelmoError("file step failed", ekFileAccess), Reason(std::move(Why)) {}
    std::u16string Reason;
};

[[noreturn]] void StepFailed(const std::u16string& Reason) { throw EStepError(Reason); }

std::u16string Num(int64_t V) { return UTF8ToWide(std::to_string(V)); }

// The name after the last "/".
std::u16string NameOf(const std::u16string& FileName) {
    const size_t slash = FileName.find_last_of(u'/');
    return slash == std::u16string::npos ? FileName : FileName.substr(slash + 1);
}

// Position of the extension's dot in the name part, or npos.
size_t ExtensionDot(const std::u16string& FileName) {
    const size_t dot = FileName.find_last_of(u'.');
    const size_t slash = FileName.find_last_of(u'/');
    if (dot == std::u16string::npos) return dot;
    if (slash != std::u16string::npos && dot < slash) return std::u16string::npos;
    return dot;
}

// The number typed into an edit, blanks around it allowed; only ASCII text
// can be one.
std::optional<std::string> NumberText(const std::u16string& Text) {
    std::string s;
    for (char16_t c : Text) {
        if (c > 0x7F) return std::nullopt;
        s.push_back(char(c));
    }
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A width: a whole number of pixels from 1 to 65,535.
std::optional<int> WidthOf(const std::u16string& Text) {
    const auto s = NumberText(Text);
    if (!s || s->empty() || s->size() > 5) return std::nullopt;
    int v = 0;
    for (char c : *s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > 65535) return std::nullopt;
    return v;
}

// A quality: a number from 1 to 100, of which the whole part is used.
std::optional<int> QualityOf(const std::u16string& Text) {
    const auto s = NumberText(Text);
    if (!s) return std::nullopt;
    double q;
    try {
        q = StrToFloatA(*s);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
    if (!(q >= 1 && q <= 100)) return std::nullopt;
    return int(q);
}

// The bytes of a file to convert.
std::string ReadSource(const std::u16string& FileName) {
    if (!IsOrdinaryFile(FileName)) StepFailed(u"不是普通文件");
    const THandle h = CreateFileW(FileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    if (h == INVALID_HANDLE_VALUE)
        StepFailed(u"无法读取文件（" + SystemErrorText(GetLastError()) + u"）");
    THandleStream s(h, true);
    const int64_t size = s.Size();
    if (size < 0 || size > (int64_t(1) << 31)) StepFailed(u"文件太大");
    std::string bytes(size_t(size), '\0');
    if (s.Read(bytes.data(), size) != size)
        StepFailed(u"无法读取文件（" + SystemErrorText(GetLastError()) + u"）");
    return bytes;
}

TImagingImage LoadSource(const std::u16string& FileName) {
    std::string bytes = ReadSource(FileName);
    TImagingImage image;
    try {
        image.LoadFromBytes(std::move(bytes));
    } catch (const EIncompleteJPEG&) {
        StepFailed(IncompleteJPEGText);
    } catch (const std::exception&) {
        StepFailed(u"不是能读取的图片，或图片已损坏");
    }
    return image;
}

// An animated picture keeps its frames: a file of several is never
// replaced or deleted for a result that holds one. Why says what the
// result would have been.
void KeepFrames(const TImagingImage& Image, const std::u16string& Why) {
    if (Image.FrameCount() > 1)
        StepFailed(u"这是有" + Num(Image.FrameCount()) + u"帧的动画图片，" + Why +
                   u"，已保留原文件");
}

std::string EncodeOrFail(const TImagingImage& Image) {
    try {
        return Image.Encode();
    } catch (const std::exception&) {
        StepFailed(u"无法生成图片数据");
    }
}

// Writes Bytes into the stream and reads them back: they must come back as
// written and hold a picture of the format and size expected, so a file
// that would not show the picture never takes a name.
void WriteChecked(TStream& S, const std::string& Bytes, TImageFormat Format, int Width,
                  int Height) {
    S.WriteBuffer(Bytes);
    std::string back(Bytes.size(), '\0');
    S.Seek(0, soBeginning);
    const bool same = S.Read(back.data(), int64_t(back.size())) == int64_t(back.size()) &&
                      back == Bytes && BytesHoldPicture(std::move(back), Format, Width, Height);
    if (!same) StepFailed(u"写入的文件读回后与原图不符");
}

// A write that failed: What, with the system's reason when a system call
// gave one (none for a failure of memory, say).
[[noreturn]] void WriteFailed(const std::u16string& What) {
    const int Code = GetLastError();
    StepFailed(Code == 0 ? What : What + u"（" + SystemErrorText(Code) + u"）");
}

// Writes Bytes over FileName (through a temporary file) after checking them.
void ReplaceChecked(const std::u16string& FileName, const std::string& Bytes, TImageFormat Format,
                    int Width, int Height) {
    SetLastError(0);
    try {
        WriteFileReplacing(FileName,
                           [&](TStream& S) { WriteChecked(S, Bytes, Format, Width, Height); });
    } catch (const EStepError&) {
        throw;
    } catch (const std::exception&) {
        WriteFailed(u"无法写入文件");
    }
}

// Reports the failure of one file step in Run, or counts the file as done.
template <class Step>
void RunStep(TBatchRun& Run, const std::u16string& FileName, const Step& Do) {
    std::u16string reason;
    try {
        Do();
        ++Run.Done;
        return;
    } catch (const EStepError& E) {
        reason = E.Reason;
    } catch (const std::exception& E) {
        reason = u"出错：" + UTF8ToWide(E.what());
    } catch (...) {
        reason = u"出错";
    }
    if (Run.Failed++ == 0) Run.FirstFailure = NameOf(FileName) + u"（" + reason + u"）";
}

// The final line of a run.
std::u16string FinalText(const TBatchRun& Run) {
    std::u16string s = Run.Failed == 0 ? u"进度：转换完成！" : u"进度：转换结束，";
    s += u"成功" + Num(Run.Done) + u"个文件，失败" + Num(Run.Failed) + u"个，生成文件总大小为：" +
         FormatFileSize(Run.Written);
    if (Run.Failed > 0) s += u"。失败的文件：" + Run.FirstFailure;
    if (Run.Failed > 1) s += u"等";
    return s;
}

}  // namespace

// ---- checks before a run --------------------------------------------------

bool TForm_main::StartRun(vcl::TLabel* Progress, const std::u16string& FolderText,
                          const std::u16string& Filter, TBatchRun& Run) {
    const auto refuse = [&](const std::u16string& Text) {
        ShowResult(Progress, u"进度：" + Text);
        return false;
    };
    if (FolderText.empty()) return refuse(u"请先指定文件夹");
    std::u16string folder = FolderText;
    if (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
    const uint32_t attr = GetFileAttributesW(folder);
    if (attr == INVALID_FILE_ATTRIBUTES) return refuse(u"文件夹不存在：" + FolderText);
    if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) return refuse(u"这不是文件夹：" + FolderText);
    TWin32FindDataW data;
    const TFindHandle h = FindFirstFileW(folder + u"/*", data);
    if (h == INVALID_FIND_HANDLE)
        return refuse(u"无法读取文件夹：" + FolderText + u"（" + SystemErrorText(GetLastError()) +
                      u"）");
    do {
        Run.Taken.insert(LowerAscii(data.cFileName));
    } while (FindNextFileW(h, data));
    FindClose(h);
    Run.Total = ForEachFile(folder, Filter, nullptr);
    if (Run.Total == 0)
        return refuse(u"文件夹中没有" +
                      std::u16string(Filter == JPEGFilter ? u"JPG图片文件：" : u"图片文件：") +
                      FolderText);
    if (const int e = FolderWriteError(folder))
        return refuse(u"无法在文件夹中写入文件：" + FolderText + u"（" + SystemErrorText(e) +
                      u"）");
    Run.Folder = folder;
    TotalSize = 0;
    return true;
}

// ---- folder pickers ---------------------------------------------------------

void TForm_main::btn7Click(TObject*) { edt3->SetText(PickFolder()); }
void TForm_main::btn9Click(TObject*) { edt4->SetText(PickFolder()); }
void TForm_main::btn11Click(TObject*) { edt5->SetText(PickFolder()); }

// Clicking into the quality edit to correct it empties it.
void TForm_main::edt7MouseDown(TObject*, vcl::TMouseButton, vcl::TShiftState, int, int) {
    edt7->SetText(u"");
}

// ---- convert to JPEG --------------------------------------------------------

void TForm_main::btn8Click(TObject*) {
    const TJobMemory Release;
    TBatchRun Run;
    if (!StartRun(lbl11, edt3->Text(), ImageFilter, Run)) return;
    Run.DeleteSources = chk1->Checked();
    ForEachFile(Run.Folder, ImageFilter, [&](const std::u16string& F, bool IsFolder, bool& Stop) {
        RunStep(Run, F, [&] { ConvertOneFile(Run, F, IsFolder, Stop); });
    });
    ShowResult(lbl11, FinalText(Run));
}

void TForm_main::ConvertOneFile(TBatchRun& Run, const std::u16string& FileName, bool IsFolder,
                                bool&) {
    if (IsFolder) return;
    ShowFileProgress(lbl11, Run, FileName);
    const size_t dot = ExtensionDot(FileName);
    const std::u16string stem = dot == std::u16string::npos ? FileName : FileName.substr(0, dot);
    const bool jpgName = dot != std::u16string::npos && LowerAscii(FileName.substr(dot)) == u".jpg";
    TImagingImage image = LoadSource(FileName);
    const int w = image.Width(), h = image.Height();
    // Without deleting, the JPEG of an animation is its first frame, the
    // picture viewers show; the animation itself stays.
    if (Run.DeleteSources) KeepFrames(image, u"JPG只能存下其中一帧，未转换");

    // A ".jpg" file that holds a JPEG is done as it is (file names here
    // tell letter case apart, and a copy beside it under ".jpg" would only
    // duplicate it).
    if (jpgName && image.LoadedFormat() == TImageFormat::JPEG) {
        const uint64_t size = FileSizeOf(FileName);
        TotalSize += size;
        Run.Written += size;
        return;
    }
    image.SetSaveFormat(TImageFormat::JPEG);
    const std::string bytes = EncodeOrFail(image);
    const auto write = [&](TStream& S) { WriteChecked(S, bytes, TImageFormat::JPEG, w, h); };

    std::u16string out;
    if (jpgName && Run.DeleteSources) {
        // A ".jpg" file holding another format: its JPEG takes its place,
        // as the original is to go anyway.
        ReplaceChecked(FileName, bytes, TImageFormat::JPEG, w, h);
        out = FileName;
    } else {
        // The first name that neither exists (in any letter case, as a
        // folder or file listed when the run began or found at the write)
        // nor was made by this run.
        for (int n = 1; out.empty(); ++n) {
            if (n > 9999) StepFailed(u"找不到可用的JPG文件名");
            const std::u16string name =
                stem + (n == 1 ? std::u16string() : u" (" + Num(n) + u")") + u".jpg";
            const std::u16string key = LowerAscii(NameOf(name));
            if (Run.Taken.count(key) || GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES)
                continue;
            Run.Taken.insert(key);
            bool written = false;
            SetLastError(0);
            try {
                written = WriteNewFile(name, write);
            } catch (const EStepError&) {
                throw;
            } catch (const std::exception&) {
                WriteFailed(u"无法写入" + NameOf(name));
            }
            if (written) out = name;
        }
    }
    const uint64_t size = FileSizeOf(out);
    TotalSize += size;
    Run.Written += size;
    // Only a source whose JPEG is written and read back gets here; a
    // ".jpg" source's JPEG is itself or stands beside it.
    if (Run.DeleteSources && out != FileName && !DeleteFileW(FileName))
        StepFailed(u"已生成" + NameOf(out) + u"，但无法删除原文件（" +
                   SystemErrorText(GetLastError()) + u"）");
}

// ---- scale to a width -------------------------------------------------------

void TForm_main::btn10Click(TObject*) {
    const TJobMemory Release;
    TBatchRun Run;
    if (!StartRun(lbl13, edt4->Text(), ImageFilter, Run)) return;
    const std::optional<int> width = WidthOf(edt6->Text());
    if (!width) {
        ShowResult(lbl13, u"进度：统一宽度必须是1到65535之间的整数：“" + edt6->Text() + u"”");
        return;
    }
    Run.Width = *width;
    ForEachFile(Run.Folder, ImageFilter, [&](const std::u16string& F, bool IsFolder, bool& Stop) {
        RunStep(Run, F, [&] { ResizeOneFile(Run, F, IsFolder, Stop); });
    });
    ShowResult(lbl13, FinalText(Run));
}

void TForm_main::ResizeOneFile(TBatchRun& Run, const std::u16string& FileName, bool IsFolder,
                               bool&) {
    if (IsFolder) return;
    ShowFileProgress(lbl13, Run, FileName);
    // The image is decoded once: its size and its pixels come from the same
    // load.
    TImagingImage image = LoadSource(FileName);
    KeepFrames(image, u"缩放后只能存下其中一帧，未修改");
    const int w = image.Width(), h = image.Height();
    const int W = Run.Width;
    const int64_t H = RoundHalfUp(h * (double(W) / w));
    if (H < 1 || H > 65535) StepFailed(u"缩放到这个宽度后高度为" + Num(H) + u"像素，无法生成");
    try {
        ScaleWICImage(image, W, int(H));
    } catch (const std::exception&) {
        StepFailed(u"图片太大，无法缩放");
    }
    // Saved in the format it was loaded in, through a temporary file.
    ReplaceChecked(FileName, EncodeOrFail(image), image.SaveFormat(), W, int(H));
    const uint64_t size = FileSizeOf(FileName);
    TotalSize += size;
    Run.Written += size;
}

// ---- re-encode JPEG files ---------------------------------------------------

void TForm_main::btn12Click(TObject*) {
    const TJobMemory Release;
    TBatchRun Run;
    if (!StartRun(lbl15, edt5->Text(), JPEGFilter, Run)) return;
    const std::optional<int> quality = QualityOf(edt7->Text());
    if (!quality) {
        ShowResult(lbl15, u"进度：图片质量必须是1到100之间的数：“" + edt7->Text() + u"”");
        return;
    }
    Run.Quality = *quality;
    ForEachFile(Run.Folder, JPEGFilter, [&](const std::u16string& F, bool IsFolder, bool& Stop) {
        RunStep(Run, F, [&] { RecompressOneFile(Run, F, IsFolder, Stop); });
    });
    ShowResult(lbl15, FinalText(Run));
}

void TForm_main::RecompressOneFile(TBatchRun& Run, const std::u16string& FileName, bool IsFolder,
                                   bool&) {
    if (IsFolder) return;
    ShowFileProgress(lbl15, Run, FileName);
    const std::string source = ReadSource(FileName);
    if (DetectImageFormat(source) != TImageFormat::JPEG) StepFailed(u"不是JPG图片");
    std::string bytes;
    int w = 0, h = 0;
    try {
        bytes = RecompressJPEGBytes(source, Run.Quality, &w, &h);
    } catch (const EIncompleteJPEG&) {
        StepFailed(IncompleteJPEGText);
    } catch (const std::exception&) {
        StepFailed(u"不是能读取的图片，或图片已损坏");
    }
    ReplaceChecked(FileName, bytes, TImageFormat::JPEG, w, h);
    const uint64_t size = FileSizeOf(FileName);
    TotalSize += size;
    Run.Written += size;
}

}  // namespace velmo::app
