// The output format list of the PDF-to-images page as a user meets it on
// the null host: a drop-down list of ten formats, more than its drop shows,
// whose last entries are reached by the wheel, the keys and the scroll bar,
// and whose chosen entry decides what the pages are written as.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/host/NullHost.h"
#include "tests/app/AppTestHelpers.h"
#include "tests/app/PdfToImagesFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using vpltest::FilesIn;

namespace velmo::app {
namespace {

// The main window shown on page 1, with the parts of cbb1 at hand.
struct TFormatList {
    std::shared_ptr<TNullHost> Host = std::make_shared<TNullHost>();
    std::unique_ptr<TForm_main> Form;
    HWND Combo = nullptr;
    COMBOBOXINFO Info;

    TFormatList() {
        SetWindowHost(Host);
        Form = std::make_unique<TForm_main>(nullptr);
        Form->Show();
        Form->pgc1->SetActivePageIndex(1);
        Run();
        Combo = Form->cbb1->Handle();
        GetComboBoxInfo(Combo, &Info);
    }
    ~TFormatList() {
        Form.reset();
        SetWindowHost(std::make_shared<TNullHost>());
    }
    void Run() { vcl::Application()->ProcessMessages(); }

    int Top() const { return int(SendMessageW(Info.hwndList, LB_GETTOPINDEX, 0, 0)); }
    bool Dropped() const { return SendMessageW(Combo, velmo::CB_GETDROPPEDSTATE, 0, 0) != 0; }

    void Click(POINT P) {
        Host->Advance(1000);  // never a double click
        Host->MouseMove(P.x, P.y);
        Host->MouseDown(P.x, P.y);
        Host->MouseUp(P.x, P.y);
        Run();
    }
    void Key(UINT Vk, int Times = 1) {
        for (int I = 0; I < Times; ++I) Host->KeyDown(Vk);
        Run();
    }
    POINT Field() const {
        RECT R;
        GetWindowRect(Combo, &R);
        return {(R.left + R.right) / 2 - 20, (R.top + R.bottom) / 2};
    }
    POINT DownArrow() const {
        SCROLLBARINFO Bar;
        GetScrollBarInfo(Info.hwndList, OBJID_VSCROLL, &Bar);
        return {(Bar.rcScrollBar.left + Bar.rcScrollBar.right) / 2,
                Bar.rcScrollBar.bottom - 1 - Bar.dxyLineButton / 2};
    }
    // The middle of an item's row when the dropped list shows it whole.
    bool RowOf(int Item, POINT& P) const {
        RECT R, Client;
        SendMessageW(Info.hwndList, LB_GETITEMRECT, WPARAM(Item), reinterpret_cast<LPARAM>(&R));
        GetClientRect(Info.hwndList, &Client);
        if (R.top < Client.top || R.bottom > Client.bottom) return false;
        P = {R.left + 20, (R.top + R.bottom) / 2};
        ClientToScreen(Info.hwndList, &P);
        return true;
    }
    void Wheel(POINT At, int Delta) {
        THostEvent E;
        E.Kind = THostEventKind::MouseWheel;
        E.Screen = At;
        E.WheelDelta = Delta;
        Host->Inject(E);
        Run();
    }
    void ClickControl(const vcl::TControl& C) {
        Click(
            C.Parent()->ClientToScreen(POINT{C.Left() + C.Width() / 2, C.Top() + C.Height() / 2}));
    }
};

// What xmllint --html reports beyond the one thing it cannot know: its
// parser has the HTML 4 element table, so the HTML5 <canvas> element the
// pages draw on is "invalid" to it. Any other report (a tag left open, an
// unescaped character, an attribute out of place) is ours.
std::vector<std::string> LintReports(const std::string& Err) {
    std::vector<std::string> Out;
    std::istringstream In(Err);
    std::string Line;
    while (std::getline(In, Line)) {
        const bool Report = Line.find("parser error") != std::string::npos ||
                            Line.find("parser warning") != std::string::npos ||
                            Line.find("validity") != std::string::npos;
        if (Report && Line.find(": Tag canvas invalid") == std::string::npos) Out.push_back(Line);
    }
    return Out;
}

// Three rounds, each reaching the ninth and the tenth entry: the wheel over
// the open list, the keys (open and closed) and the scroll bar's arrow. A
// click on the arrow scrolls and picks no row. Then the chosen entries
// write their own formats: the second "EMF" enhanced metafiles with GDI+
// records, "HTML" (also when typed) canvas pages that xmllint reads.
TEST(Controls, DropDownListScrolls) {
    TFormatList L;
    vcl::TComboBox& Cbb1 = *L.Form->cbb1;
    ASSERT_EQ(DWORD(GetWindowLongPtrW(L.Combo, GWL_STYLE)) & 3, DWORD(CBS_DROPDOWNLIST));
    EXPECT_EQ(L.Info.hwndItem, nullptr) << "nothing to type into";
    ASSERT_EQ(Cbb1.ItemCount(), 10);

    enum TWay { Wheel, KeysOpen, KeysClosed, Arrow };
    struct TRound {
        TWay Way;
        const char* Name;
        int Item;
    };
    const TRound Rounds[] = {
        {Wheel, "wheel", 8},
        {Wheel, "wheel", 9},
        {KeysOpen, "keys open", 8},
        {KeysClosed, "keys closed", 9},
        {KeysClosed, "keys closed", 8},
        {KeysOpen, "keys open", 9},
        {Arrow, "scroll arrow", 9},
        {Arrow, "scroll arrow", 8},
    };
    for (const TRound& R : Rounds) {
        SCOPED_TRACE(std::string(R.Name) + " to item " + std::to_string(R.Item));
        Cbb1.SetItemIndex(1);
        SetFocus(L.Combo);
        POINT Row;
        switch (R.Way) {
            case Wheel:
                L.Click(L.Field());
                ASSERT_TRUE(L.Dropped());
                ASSERT_FALSE(L.RowOf(R.Item, Row)) << "the drop shows the first rows";
                L.Wheel(POINT{L.Field().x, L.Field().y + 60}, -120);
                ASSERT_TRUE(L.Dropped());
                ASSERT_TRUE(L.RowOf(R.Item, Row)) << L.Top();
                EXPECT_EQ(Cbb1.ItemIndex(), 1) << "the wheel over the open list only scrolls";
                L.Click(Row);
                break;
            case KeysOpen:
                L.Key(VK_F4);
                ASSERT_TRUE(L.Dropped());
                L.Key(VK_DOWN, R.Item - 1);
                EXPECT_TRUE(L.RowOf(R.Item, Row)) << "the chosen row is kept in sight";
                L.Key(VK_RETURN);
                break;
            case KeysClosed:
                if (R.Item == 9)
                    L.Key(VK_END);
                else
                    L.Key(VK_NEXT, 2);  // pages of seven rows end at the last item
                if (R.Item == 8) L.Key(VK_UP);
                break;
            case Arrow: {
                L.Click(L.Field());
                ASSERT_TRUE(L.Dropped());
                const POINT A = L.DownArrow();
                for (int Step = 1; Step <= 2; ++Step) {
                    L.Click(A);
                    EXPECT_EQ(L.Top(), Step);
                    EXPECT_TRUE(L.Dropped()) << "a click on the arrow leaves the list open";
                    EXPECT_EQ(SendMessageW(L.Combo, velmo::CB_GETCURSEL, 0, 0), 1)
                        << "a click on the arrow picks no row";
                }
                ASSERT_TRUE(L.RowOf(R.Item, Row));
                L.Click(Row);
                break;
            }
        }
        EXPECT_FALSE(L.Dropped());
        EXPECT_EQ(Cbb1.ItemIndex(), R.Item);
        EXPECT_EQ(Cbb1.Text(), Cbb1.Items()[size_t(R.Item)]);
    }

    vpltest::TempDir Dir;
    vpltest::WriteFile(Dir / "doc.pdf", vpltest::ThreePagePdf());
    L.Form->edt1->SetText(vpltest::Wide(Dir / "doc.pdf"));
    auto Convert = [&](const char* Folder) {
        L.Form->edt2->SetText(vpltest::Wide(Dir / Folder));
        L.ClickControl(*L.Form->btn5);
        EXPECT_EQ(L.Form->lbl8->Caption(), u"进度：转换完成！");
    };

    // The entries share the caption "EMF" and differ in what they write.
    // The last round left the second one chosen.
    ASSERT_EQ(Cbb1.ItemIndex(), 8);
    Convert("emf-plus");
    ASSERT_EQ(FilesIn(Dir / "emf-plus"),
              (std::vector<std::string>{"ORVK_0001.emf", "ORVK_0002.emf", "ORVK_0003.emf"}));
    EXPECT_NE(vpltest::ReadFile(Dir / "emf-plus" / "ORVK_0001.emf").find("EMF+"),
              std::string::npos);
    // Typed letters pick the next entry starting with them, round from the
    // chosen one: the first "EMF". The list is open, Enter takes the entry.
    auto Type = [&](const std::u16string& Keys) {
        L.Click(L.Field());
        EXPECT_TRUE(L.Dropped());
        L.Host->Advance(2000);
        L.Host->Text(Keys);
        L.Key(VK_RETURN);
        EXPECT_FALSE(L.Dropped());
    };
    Type(u"e");
    ASSERT_EQ(Cbb1.ItemIndex(), 3);
    Convert("emf");
    ASSERT_EQ(FilesIn(Dir / "emf"),
              (std::vector<std::string>{"ORVK_0001.emf", "ORVK_0002.emf", "ORVK_0003.emf"}));
    EXPECT_EQ(vpltest::ReadFile(Dir / "emf" / "ORVK_0001.emf").find("EMF+"), std::string::npos);

    // "HTML" typed on the list chooses the HTML entry, and the pages it
    // writes are HTML.
    Type(u"HTML");
    ASSERT_EQ(Cbb1.ItemIndex(), 9);
    EXPECT_EQ(Cbb1.Text(), u"HTML");
    Convert("html");
    const std::vector<std::string> Pages = {"ORVK_0001.html", "ORVK_0002.html", "ORVK_0003.html"};
    ASSERT_EQ(FilesIn(Dir / "html"), Pages);
    const char* const Canvas[] = {"width=\"596\" height=\"842\"", "width=\"842\" height=\"596\"",
                                  "width=\"612\" height=\"792\""};
    VPL_REQUIRE_TOOL("xmllint");
    for (size_t I = 0; I < Pages.size(); ++I) {
        SCOPED_TRACE(Pages[I]);
        const fs::path Page = Dir / "html" / Pages[I];
        EXPECT_NE(vpltest::ReadFile(Page).find(Canvas[I]), std::string::npos);
        const auto Lint = vpltest::RunCommand({"xmllint", "--html", "--noout", Page.string()});
        EXPECT_EQ(Lint.exitCode, 0) << Lint.err;
        EXPECT_EQ(LintReports(Lint.err), std::vector<std::string>{}) << Lint.err;
        // Read as HTML, the page is one canvas in the body, drawn on load
        // by a function its script defines.
        const auto Count = vpltest::RunCommand(
            {"xmllint", "--html", "--xpath",
             "concat(count(/html/body/canvas), ':', count(/html/head/script), ':', "
             "contains(/html/head/script, concat('function ', "
             "substring-before(/html/body/@onload, '('), '(')))",
             Page.string()});
        EXPECT_EQ(Count.out, "1:1:true\n") << Count.err;
    }
}

}  // namespace
}  // namespace velmo::app
