// The PDF-to-images page's handlers on the null host: the folder proposed
// for a chosen or dropped PDF, the file and folder pickers, and the
// conversion's failures (the pages' pixels are checked by the oracle test).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/MainWindow.h"
#include "app/Utilities.h"
#include "platform/files/WideFile.h"
#include "platform/ui/host/NullHost.h"
#include "tests/app/AppTestHelpers.h"
#include "tests/app/PdfToImagesFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using vpltest::FilesIn;

namespace velmo::app {
namespace {

// An open dialog that answers with a scripted name, or cancels without one.
class TScriptedOpenDialog : public vcl::TOpenDialog {
public:
    using vcl::TOpenDialog::TOpenDialog;
    std::optional<std::u16string> Answer;
    std::u16string FilterSeen;
    bool Execute() override {
        FilterSeen = FFilter;
        if (!Answer) return false;
        FFileName = *Answer;
        return true;
    }
};

class PdfToImagesTool : public ::testing::Test {
protected:
    void SetUp() override {
        SetWindowHost(std::make_shared<TNullHost>());
        Form = std::make_unique<TForm_main>(nullptr);
        Form->Show();
    }
    void TearDown() override {
        Form.reset();
        SetWindowHost(std::make_shared<TNullHost>());
    }
    std::unique_ptr<TForm_main> Form;
};

TEST_F(PdfToImagesTool, FolderIsTheNameWithoutItsLastExtension) {
    struct Case {
        std::u16string Name, Folder;
    };
    const Case Cases[] = {
        {u"/docs/report.pdf", u"/docs/report"},
        {u"/d/a.pdf/b.PDF", u"/d/a.pdf/b"},
        {u"/d/x.pdf.pdf", u"/d/x.pdf"},
        {u"/d/x.Pdf", u"/d/x"},
        {u"/d/no-extension", u"/d/no-extension"},
        {u"/d/a.b/c", u"/d/a.b/c"},
        {u"report.pdf", u"report"},
        {u"/文档/报告.pdf", u"/文档/报告"},
        {u"/d/image.jpg", u"/d/image"},
    };
    for (const Case& C : Cases) {
        Form->dp1DragFile(Form->dp1, {C.Name});
        EXPECT_EQ(Form->edt1->Text(), C.Name);
        EXPECT_EQ(Form->edt2->Text(), C.Folder);
    }
}

TEST_F(PdfToImagesTool, DropTakesTheFirstNameOnly) {
    const std::u16string Long = u"/d/" + std::u16string(300, u'n') + u".pdf";
    Form->dp1DragFile(Form->dp1, {Long, u"/e/second.pdf", u"/f/third.jpg"});
    EXPECT_EQ(Form->edt1->Text(), Long);
    EXPECT_EQ(Form->edt2->Text(), Long.substr(0, Long.size() - 4));
    // A drop without names changes nothing.
    Form->dp1DragFile(Form->dp1, {});
    EXPECT_EQ(Form->edt1->Text(), Long);
}

TEST_F(PdfToImagesTool, ChooseFileSetsBothFieldsAndCancelKeepsThem) {
    auto* Dialog = new TScriptedOpenDialog(Form.get());
    Form->OpenDialog1 = Dialog;
    Dialog->Answer = u"/home/u/Report.PDF";
    Form->btn4Click(Form->btn4);
    EXPECT_EQ(Dialog->FilterSeen, u"*.pdf|*.pdf");
    EXPECT_EQ(Form->edt1->Text(), u"/home/u/Report.PDF");
    EXPECT_EQ(Form->edt2->Text(), u"/home/u/Report");

    Dialog->Answer.reset();
    Form->btn4Click(Form->btn4);
    EXPECT_EQ(Form->edt1->Text(), u"/home/u/Report.PDF");
    EXPECT_EQ(Form->edt2->Text(), u"/home/u/Report");
}

TEST_F(PdfToImagesTool, PickFolderFillsTheFolderAndCancelLeavesIt) {
    std::optional<std::u16string> Pick = u"/srv/out";
    TFolderPicker Old = SetFolderPicker([&] { return Pick; });
    Form->btn6Click(Form->btn6);
    EXPECT_EQ(Form->edt2->Text(), u"/srv/out");
    Pick.reset();
    EXPECT_THROW(Form->btn6Click(Form->btn6), EAbort);
    EXPECT_EQ(Form->edt2->Text(), u"/srv/out");
    SetFolderPicker(Old);
}

TEST_F(PdfToImagesTool, PdfThatDoesNotLoadIsReportedAndWritesNothing) {
    vpltest::TempDir Dir;
    const fs::path Out = Dir / "out";
    vpltest::WriteFile(Dir / "garbage.pdf", "this is no PDF at all\n");
    // Cut after its header: nothing left to repair.
    vpltest::WriteFile(Dir / "truncated.pdf", vpltest::ThreePagePdf().substr(0, 9));
    vpltest::WriteFile(Dir / "no-pages.pdf",
                       vpltest::PdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                "<< /Type /Pages /Kids [] /Count 0 >>"}));
    const std::pair<fs::path, std::u16string> Cases[] = {
        {Dir / "missing.pdf", u"（文件或文件夹不存在）"},
        {Dir / "garbage.pdf", u"（文件已损坏，或不是PDF文件）"},
        {Dir / "truncated.pdf", u"（文件已损坏，或不是PDF文件）"},
        {Dir.path(), u"（这是一个文件夹，不是PDF文件）"},
        {Dir / "pipe.pdf", u"（不是普通文件）"}};
    // A pipe would keep a reader waiting for ever.
    ASSERT_EQ(::mkfifo((Dir / "pipe.pdf").c_str(), 0666), 0);
    for (const auto& [Pdf, Why] : Cases) {
        Form->edt1->SetText(vpltest::Wide(Pdf));
        Form->edt2->SetText(vpltest::Wide(Out));
        Form->btn5Click(Form->btn5);
        EXPECT_EQ(Form->lbl8->Caption(), u"进度：无法打开PDF文件：" + vpltest::Wide(Pdf) + Why);
        // The output folder is not made for a PDF that cannot be read.
        EXPECT_FALSE(fs::exists(Out)) << Pdf;
    }
    // A PDF without pages has nothing to convert: no success is claimed.
    Form->edt1->SetText(vpltest::Wide(Dir / "no-pages.pdf"));
    Form->btn5Click(Form->btn5);
    EXPECT_EQ(Form->lbl8->Caption(),
              u"进度：PDF文件中没有页面：" + vpltest::Wide(Dir / "no-pages.pdf"));
    EXPECT_FALSE(fs::exists(Out));
}

TEST_F(PdfToImagesTool, FolderFailuresAreSaidAndLeaveNoFolder) {
    vpltest::TempDir Dir;
    vpltest::WriteFile(Dir / "doc.pdf", vpltest::ThreePagePdf());
    vpltest::WriteFile(Dir / "plain-file", "x");
    Form->edt1->SetText(vpltest::Wide(Dir / "doc.pdf"));

    // An empty folder name: nothing is loaded or written.
    Form->edt2->SetText(u"");
    Form->btn5Click(Form->btn5);
    EXPECT_EQ(Form->lbl8->Caption(), u"进度：请先指定保存图片的文件夹");

    // A folder that cannot be made: its parent is a file.
    const std::u16string Sub = vpltest::Wide(Dir / "plain-file" / "sub");
    Form->edt2->SetText(Sub);
    Form->btn5Click(Form->btn5);
    EXPECT_EQ(Form->lbl8->Caption(), u"进度：无法创建文件夹：" + Sub + u"（" +
                                         vpltest::Wide(Dir / "plain-file") +
                                         u"是一个文件，不是文件夹）");
    // The folder names a file.
    Form->edt2->SetText(vpltest::Wide(Dir / "plain-file"));
    Form->btn5Click(Form->btn5);
    EXPECT_EQ(Form->lbl8->Caption(), u"进度：无法保存到：" + vpltest::Wide(Dir / "plain-file") +
                                         u"（这是一个文件，不是文件夹）");
    EXPECT_EQ(FilesIn(Dir.path()), (std::vector<std::string>{"doc.pdf", "plain-file"}));
}

TEST_F(PdfToImagesTool, ConvertsIntoANewNestedFolderWithOrWithoutTrailingSlash) {
    vpltest::TempDir Dir;
    vpltest::WriteFile(Dir / "doc.pdf", vpltest::ThreePagePdf());
    Form->edt1->SetText(vpltest::Wide(Dir / "doc.pdf"));
    Form->cbb1->SetItemIndex(5);
    Form->cbb1->SetText(u"PNG");
    const std::vector<std::string> Expected = {"ORVK_0001.png", "ORVK_0002.png",
                                               "ORVK_0003.png"};
    for (const char* Folder : {"a/b/c", "d/e/f/"}) {
        Form->edt2->SetText(vpltest::Wide(Dir.path()) + u"/" + FileSystemNameToWide(Folder));
        Form->btn5Click(Form->btn5);
        EXPECT_EQ(Form->lbl8->Caption(), u"进度：转换完成！");
        EXPECT_EQ(FilesIn(Dir / Folder), Expected) << Folder;
    }
}

// The format list is a drop-down list: its text is always the chosen item's,
// so the extension and the format come from the same entry.
TEST_F(PdfToImagesTool, TheChosenItemNamesTheFilesAndPicksTheFormat) {
    vpltest::TempDir Dir;
    vpltest::WriteFile(Dir / "doc.pdf", vpltest::ThreePagePdf());
    Form->edt1->SetText(vpltest::Wide(Dir / "doc.pdf"));
    Form->edt2->SetText(vpltest::Wide(Dir / "out"));
    // Text that is no item is refused; an item's caption shared by an
    // earlier item keeps the chosen one.
    Form->cbb1->SetItemIndex(5);
    Form->cbb1->SetText(u"Raw");
    EXPECT_EQ(Form->cbb1->ItemIndex(), 5);
    EXPECT_EQ(Form->cbb1->Text(), u"PNG");
    Form->cbb1->SetItemIndex(8);
    Form->cbb1->SetText(u"EMF");
    EXPECT_EQ(Form->cbb1->ItemIndex(), 8);
    // No item selected: no format, so the library draws no page; the run
    // fails on the first page and leaves no empty file (nor the folder it
    // made).
    Form->cbb1->SetItemIndex(-1);
    Form->cbb1->SetText(u"Raw");
    EXPECT_EQ(Form->cbb1->Text(), u"");
    Form->btn5Click(Form->btn5);
    EXPECT_EQ(Form->lbl8->Caption(), u"进度：转换失败：第1页无法生成图片");
    EXPECT_FALSE(fs::exists(Dir / "out"));
}

}  // namespace
}  // namespace velmo::app
