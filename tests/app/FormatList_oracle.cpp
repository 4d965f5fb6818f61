// The output format list on a real X server through the SDL host, where the
// dropped list is a window of its own: the mouse scrolls it by the scroll
// bar's arrow, its thumb and the wheel, and picks the entries that the
// drop does not show at first; once the list is gone the keys reach the
// main window again, though no window manager runs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/MainWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/host/NullHost.h"
#include "platform/ui/host/SdlHost.h"
#include "tests/support/WindowOracle.h"
#include "tests/support/Xvfb.h"

namespace velmo::app {
namespace {

using vpltest::RunMessagesFor;
using vpltest::RunMessagesUntil;

TEST(oracle, app_format_list_xvfb) {
    VPL_REQUIRE_XVFB_TOOLS();
    vpltest::Xvfb X;
    ASSERT_TRUE(X.Running()) << X.Error();
    struct TNullHostAfter {
        ~TNullHostAfter() { SetWindowHost(std::make_shared<TNullHost>()); }
    } Restore;
    ASSERT_EQ(StartSdlHost(), "") << "SDL video did not start";

    auto Form = std::make_unique<TForm_main>(nullptr);
    Form->Show();
    Form->pgc1->SetActivePageIndex(1);
    RunMessagesFor(1.0);
    vcl::TComboBox& Cbb1 = *Form->cbb1;
    const HWND Combo = Cbb1.Handle();
    COMBOBOXINFO Info;
    ASSERT_TRUE(GetComboBoxInfo(Combo, &Info));
    auto Dropped = [&] { return SendMessageW(Combo, velmo::CB_GETDROPPEDSTATE, 0, 0) != 0; };
    auto Top = [&] { return int(SendMessageW(Info.hwndList, LB_GETTOPINDEX, 0, 0)); };
    auto Sel = [&] { return int(SendMessageW(Combo, velmo::CB_GETCURSEL, 0, 0)); };
    auto MoveTo = [&](POINT P) {
        ASSERT_EQ(
            X.Xdotool({"mousemove", "--sync", std::to_string(P.x), std::to_string(P.y)}).exitCode,
            0);
        RunMessagesFor(0.1);
    };
    // A click, then the messages until Done holds (or a while).
    auto Click = [&](POINT P, auto Done) {
        MoveTo(P);
        ASSERT_EQ(X.Xdotool({"click", "1"}).exitCode, 0);
        EXPECT_TRUE(RunMessagesUntil(5.0, Done));
        RunMessagesFor(0.2);
    };
    RECT Field;
    GetWindowRect(Combo, &Field);
    const POINT OnField{(Field.left + Field.right) / 2 - 20, (Field.top + Field.bottom) / 2};
    auto RowOf = [&](int Item) {
        RECT R;
        SendMessageW(Info.hwndList, LB_GETITEMRECT, WPARAM(Item), reinterpret_cast<LPARAM>(&R));
        POINT P{R.left + 20, (R.top + R.bottom) / 2};
        ClientToScreen(Info.hwndList, &P);
        return P;
    };

    // The scroll bar's arrow: two clicks, two rows, no entry picked.
    Click(OnField, Dropped);
    ASSERT_TRUE(Dropped());
    SCROLLBARINFO Bar;
    ASSERT_TRUE(GetScrollBarInfo(Info.hwndList, OBJID_VSCROLL, &Bar));
    const int BarX = (Bar.rcScrollBar.left + Bar.rcScrollBar.right) / 2;
    const POINT Arrow{BarX, Bar.rcScrollBar.bottom - 1 - Bar.dxyLineButton / 2};
    // (The pointer stays put between the clicks: a move to where it is
    // already would wait for a motion that never comes.)
    MoveTo(Arrow);
    for (int Step = 1; Step <= 2; ++Step) {
        ASSERT_EQ(X.Xdotool({"click", "1"}).exitCode, 0);
        EXPECT_TRUE(RunMessagesUntil(5.0, [&] { return Top() == Step; }));
        RunMessagesFor(0.2);
        EXPECT_EQ(Top(), Step);
        EXPECT_TRUE(Dropped());
        EXPECT_EQ(Sel(), 1);
    }
    X.Grab("root", vpltest::ArtifactDir() / "format-list-scrolled.png");

    // The thumb dragged to the top, in one stroke of the pointer.
    ASSERT_TRUE(GetScrollBarInfo(Info.hwndList, OBJID_VSCROLL, &Bar));
    const POINT Thumb{BarX, Bar.rcScrollBar.top + (Bar.xyThumbTop + Bar.xyThumbBottom) / 2};
    MoveTo(Thumb);
    ASSERT_EQ(X.Xdotool({"mousedown", "1", "mousemove", std::to_string(Thumb.x),
                         std::to_string(Thumb.y - 30), "mousemove", std::to_string(Thumb.x),
                         std::to_string(Bar.rcScrollBar.top - 40), "mouseup", "1"})
                  .exitCode,
              0);
    EXPECT_TRUE(RunMessagesUntil(5.0, [&] { return Top() == 0; }));
    RunMessagesFor(0.2);
    EXPECT_TRUE(Dropped());
    EXPECT_EQ(Sel(), 1);

    // The wheel over the list: a notch scrolls to the last rows (the row
    // under the pointer is marked, as it follows the pointer), and the last
    // entry is picked by a click.
    MoveTo(RowOf(3));
    ASSERT_EQ(X.Xdotool({"click", "5"}).exitCode, 0);
    EXPECT_TRUE(RunMessagesUntil(5.0, [&] { return Top() == 2; }));
    RunMessagesFor(0.2);
    EXPECT_EQ(Sel(), 3);
    Click(RowOf(9), [&] { return !Dropped(); });
    EXPECT_EQ(Cbb1.ItemIndex(), 9);
    EXPECT_EQ(Cbb1.Text(), u"HTML");

    // Dropped again, the chosen entry is in sight; the one above it is the
    // second "EMF".
    Click(OnField, Dropped);
    ASSERT_TRUE(Dropped());
    EXPECT_GE(Top(), 2) << "the chosen last entry is in sight";
    Click(RowOf(8), [&] { return !Dropped(); });
    EXPECT_EQ(Cbb1.ItemIndex(), 8);
    EXPECT_EQ(Cbb1.Text(), u"EMF");

    // The list is gone and the keyboard is the main window's again (with
    // no window manager the system gave it to the list when it showed):
    // an arrow key moves the pick of the combo box, which has the focus.
    ASSERT_EQ(GetFocus(), Combo);
    ASSERT_EQ(X.Xdotool({"key", "Up"}).exitCode, 0);
    EXPECT_TRUE(RunMessagesUntil(5.0, [&] { return Cbb1.ItemIndex() == 7; }))
        << "the key did not reach the main window";
    EXPECT_EQ(Cbb1.Text(), u"TIFF");

    Form.reset();
}

}  // namespace
}  // namespace velmo::app
