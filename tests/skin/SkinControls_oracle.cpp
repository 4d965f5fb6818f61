// The skinned main window's controls worked with a real pointer on a
// private X server, the window in this process on the SDL host: a button's
// hot, normal and pressed cells as the pointer comes, goes and presses,
// with a hover repainting that button alone; the combo box's dropped list
// with its skinned bar; the check box's checked cell; and the image list's
// covered scroll bar dragged by its thumb. Every grab shows what the layer
// drew; the grab of each page is kept to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/Utilities.h"
#include "core/Unicode.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScrollBars.h"
#include "skin/SkinButtons.h"
#include "skin/SkinCheckRadio.h"
#include "skin/SkinEditCombo.h"
#include "skin/SkinScrollBars.h"
#include "tests/skin/ControlSkinTestSupport.h"
#include "tests/skin/SkinnedWindowOracle.h"
#include "tests/support/TestSupport.h"

namespace velmo::skincontrolsoracle {

namespace fs = std::filesystem;
using controlskintest::SkinnerOf;
using TPic = skindrawtest::TPicture;
using vpltest::RunMessagesFor;
using vpltest::RunMessagesUntil;

// A control's window in screen coordinates and in its top-level window's.
struct TPlace {
    RECT Screen{};
    RECT InWindow{};
    int W() const { return Screen.right - Screen.left; }
    int H() const { return Screen.bottom - Screen.top; }
    POINT Centre() const {
        return POINT{(Screen.left + Screen.right) / 2, (Screen.top + Screen.bottom) / 2};
    }
};
TPlace PlaceOf(HWND Wnd, HWND Top) {
    TPlace P;
    RECT T{};
    GetWindowRect(Wnd, &P.Screen);
    GetWindowRect(Top, &T);
    P.InWindow = RECT{P.Screen.left - T.left, P.Screen.top - T.top, P.Screen.right - T.left,
                      P.Screen.bottom - T.top};
    return P;
}

// The part R (screen coordinates) of a grab whose top-left lies at screen
// point Origin, in the layer's colours.
TPic GrabPart(const vpltest::RgbImage& Shot, POINT Origin, const RECT& R) {
    TPic Out(R.right - R.left, R.bottom - R.top);
    for (int Y = 0; Y < Out.H; ++Y)
        for (int X = 0; X < Out.W; ++X) {
            const uint32_t P = Shot.Pixel(R.left - Origin.x + X, R.top - Origin.y + Y);
            Out.At(X, Y) = (P & 0xFF) << 16 | (P & 0xFF00) | (P >> 16 & 0xFF);
        }
    return Out;
}

TPic Masked(const TBitmap& B) {
    TPic P(B);
    for (uint32_t& V : P.P) V &= 0xFFFFFF;
    return P;
}

// What skinner S paints for its W x H window.
TPic PaintedBy(TSkinControl& S, int W, int H) {
    TBitmap Out(W, H, pf24bit);
    S.DrawControl(Out.Canvas().Handle(), RECT{0, 0, W, H});
    return Masked(Out);
}

// The outer ring of a picture, Width pixels deep, which a button's caption
// and focus mark never reach.
std::vector<uint32_t> Ring(const TPic& P, int Width) {
    std::vector<uint32_t> Out;
    for (int Y = 0; Y < P.H; ++Y)
        for (int X = 0; X < P.W; ++X)
            if (X < Width || Y < Width || X >= P.W - Width || Y >= P.H - Width)
                Out.push_back(P.At(X, Y));
    return Out;
}

// A window's picture with what lies inside Keep (window coordinates)
// blanked, to tell changes elsewhere.
TPic Outside(const TPic& P, const RECT& Keep) {
    TPic Out = P;
    for (int Y = std::max(0, int(Keep.top)); Y < std::min(P.H, int(Keep.bottom)); ++Y)
        for (int X = std::max(0, int(Keep.left)); X < std::min(P.W, int(Keep.right)); ++X)
            Out.At(X, Y) = 0;
    return Out;
}

TPic WholeWindow(HWND Top) {
    const TBitmap* Fb = GetWindowFramebuffer(Top);
    return Fb ? Masked(*Fb) : TPic(0, 0);
}

int CountDiffering(const TPic& A, const TPic& B) {
    if (A.W != B.W || A.H != B.H) return -1;
    int N = 0;
    for (size_t I = 0; I < A.P.size(); ++I) N += A.P[I] != B.P[I];
    return N;
}

}  // namespace velmo::skincontrolsoracle

namespace velmo {

TEST(oracle, skin_controls_xvfb) {
    using namespace skinoracle;
    using namespace skincontrolsoracle;
    VPL_REQUIRE_XVFB_TOOLS();
    const skinnedmain::TSkinnedMainFrame M = skinnedmain::MeasureSkinnedMainWindow();
    ASSERT_TRUE(M.Skinned);
    vpltest::Xvfb X;
    ASSERT_TRUE(X.Running()) << X.Error();
    const auto Artifacts = vpltest::ArtifactDir();

    // Fifty small pictures for the image list, listed by the page's own
    // button through a folder picker that answers their folder.
    vpltest::TempDir Tmp;
    const fs::path Pictures = Tmp / "pictures";
    fs::create_directories(Pictures);
    ASSERT_EQ(vpltest::RunCommand(
                  {"convert", "-size", "4x3", "xc:#C04020", (Pictures / "p00.jpg").string()})
                  .exitCode,
              0);
    for (int I = 1; I < 50; ++I) {
        const std::string Name =
            std::string("p") + char('0' + I / 10) + char('0' + I % 10) + ".jpg";
        fs::copy_file(Pictures / "p00.jpg", Pictures / Name);
    }
    std::optional<std::u16string> Picked;
    struct TPickerBack {
        TFolderPicker Old;
        ~TPickerBack() { SetFolderPicker(Old); }
    } PickerBack{SetFolderPicker([&] { return Picked; })};

    ASSERT_EQ(StartSdlHost(), "") << "SDL video did not start";
    TSkinnedSession Session;
    TShownSkinnedWindow Shown;
    ASSERT_NO_FATAL_FAILURE(ShowSkinnedMainWindow(X, M, Session, Shown));
    app::TForm_main& F = *Session.Form;
    const HWND Wnd = Shown.Wnd;
    TWndSkinForm& SF = *Shown.SF;
    // A window grab starts at the window's top-left.
    const POINT GrabOrigin{0, 0};
    // The window's grab, once it shows what the layer drew.
    const auto GrabWindow = [&](const char* Name) {
        auto Shot = GrabSettled(X, Shown.Id, Wnd, GrabOrigin, Artifacts / Name);
        EXPECT_TRUE(Shot) << Name;
        if (Shot) {
            EXPECT_EQ(GrabDifferences(*Shot, Wnd, GrabOrigin, nullptr, Name), 0);
        }
        return Shot;
    };
    RECT Wr{};
    ASSERT_TRUE(GetWindowRect(Wnd, &Wr));
    const POINT WindowAt{Wr.left, Wr.top};
    const auto ShowPage = [&](vcl::TButton* B, int Index) {
        ASSERT_TRUE(ClickAt(X, PlaceOf(B->Handle(), Wnd).Centre()));
        ASSERT_TRUE(RunMessagesUntil(5, [&] { return F.pgc1->ActivePageIndex() == Index; }))
            << "page " << Index;
    };

    ASSERT_EQ(F.pgc1->ActivePageIndex(), 0);
    GrabWindow("page-0.png");

    // ---- btn1: hot, normal, pressed; the press switches the page ----
    {
        SCOPED_TRACE("btn1");
        auto* S = SkinnerOf<TSkinButton>(SF, F.btn1);
        ASSERT_NE(S, nullptr);
        ASSERT_TRUE(S->fsd && S->fsd->Button && !S->fsd->Button->Map.Empty());
        const HWND Btn = F.btn1->Handle();
        const TPlace B = PlaceOf(Btn, Wnd);
        // The button as its painter draws it in a state, and the skin's
        // cell as the painter lays it over the face.
        const auto InState = [&](uint8_t State) {
            const uint8_t Was = S->state;
            S->state = State;
            TPic P = PaintedBy(*S, B.W(), B.H());
            S->state = Was;
            return P;
        };
        const auto CellRing = [&](int Cell) {
            TBitmap Out(B.W(), B.H(), pf24bit);
            const RECT R{0, 0, B.W(), B.H()};
            S->FillFace(Out.Canvas().Handle(), R);
            S->DrawSkinMap(Out.Canvas().Handle(), R, S->fsd->Button.get(), Cell,
                           S->fsd->Button->Frames());
            return Ring(Masked(Out), 2);
        };
        const auto Shows = [&](uint8_t State) {
            return skindrawtest::Diff(controlskintest::Screen(Wnd, B.Screen), InState(State))
                .empty();
        };
        // The grab's button, as in the painter's picture of State.
        const auto GrabShows = [&](const char* Name, uint8_t State) {
            auto Shot = GrabWindow(Name);
            if (Shot) {
                EXPECT_EQ(skindrawtest::Diff(GrabPart(*Shot, WindowAt, B.Screen), InState(State)),
                          "")
                    << Name;
            }
        };
        ASSERT_NE(CellRing(4), CellRing(1)) << "the skin's hot and normal cells look alike";
        ASSERT_NE(CellRing(2), CellRing(4)) << "the skin's pressed and hot cells look alike";

        // Off the buttons, on the strip between btn1 and btn2.
        const TPlace Strip = PlaceOf(F.pnl1->Handle(), Wnd);
        const POINT Away{(B.Screen.right + PlaceOf(F.btn2->Handle(), Wnd).Screen.left) / 2,
                         Strip.Screen.top + 4};
        ASSERT_TRUE(MoveTo(X, Away));
        ASSERT_TRUE(RunMessagesUntil(5, [&] { return Shows(0); }));
        const int Normal = GetFocus() == Btn ? 5 : 1;

        // Marks drawn on the other controls and the frame without their
        // knowing: a repaint of any of them would wipe its mark.
        constexpr TColor Mark = 0x7FFF00;
        const auto DrawMark = [&](HWND On, RECT R, bool Frame) {
            HDC Dc = Frame ? GetWindowDC(On) : GetDC(On);
            ASSERT_NE(Dc, nullptr);
            HBRUSH Brush = CreateSolidBrush(COLORREF(Mark));
            FillRect(Dc, &R, Brush);
            DeleteObject(Brush);
            ReleaseDC(On, Dc);
        };
        DrawMark(F.btn2->Handle(), RECT{4, 4, 10, 10}, false);
        DrawMark(F.btn3->Handle(), RECT{4, 4, 10, 10}, false);
        DrawMark(F.pnl1->Handle(), RECT{2, 2, 8, 8}, false);
        DrawMark(F.ts1->Handle(), RECT{170, 40, 176, 46}, false);  // over lbl1
        DrawMark(F.ts1->Handle(), RECT{4, 300, 10, 306}, false);
        DrawMark(Wnd, RECT{(Wr.right - Wr.left) / 2, 6, (Wr.right - Wr.left) / 2 + 6, 12}, true);
        const TPic Marked = WholeWindow(Wnd);
        ASSERT_EQ(Marked.At(PlaceOf(F.btn2->Handle(), Wnd).InWindow.left + 5,
                            PlaceOf(F.btn2->Handle(), Wnd).InWindow.top + 5),
                  uint32_t(Mark))
            << "a mark did not reach the window's picture";

        // Hover: the hot cell, and nothing repainted but the button.
        ASSERT_TRUE(MoveTo(X, B.Centre()));
        EXPECT_TRUE(RunMessagesUntil(5, [&] { return (S->state & scsHot) && Shows(scsHot); }));
        EXPECT_EQ(Ring(InState(scsHot), 2), CellRing(4));
        RunMessagesFor(0.3);
        const TPic Hot = WholeWindow(Wnd);
        EXPECT_EQ(CountDiffering(Outside(Hot, B.InWindow), Outside(Marked, B.InWindow)), 0)
            << "the hover repainted more than the button";
        EXPECT_GT(CountDiffering(Hot, Marked), 0);
        GrabShows("btn1-hot.png", scsHot);

        // Away: the normal cell again, and again the button alone.
        ASSERT_TRUE(MoveTo(X, Away));
        EXPECT_TRUE(RunMessagesUntil(5, [&] { return !(S->state & scsHot) && Shows(0); }));
        EXPECT_EQ(Ring(InState(0), 2), CellRing(Normal));
        RunMessagesFor(0.3);
        EXPECT_EQ(
            CountDiffering(Outside(WholeWindow(Wnd), B.InWindow), Outside(Marked, B.InWindow)), 0)
            << "leaving repainted more than the button";
        GrabShows("btn1-normal.png", 0);

        // The marks go with a repaint of the whole window.
        RedrawWindow(Wnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        RunMessagesFor(0.2);
        EXPECT_GT(CountDiffering(WholeWindow(Wnd), Marked), 0);

        // Pressed: the pressed cell while the button is down; the release
        // clicks it, which shows page 1.
        ASSERT_TRUE(MoveTo(X, B.Centre()));
        ASSERT_TRUE(RunMessagesUntil(5, [&] { return (S->state & scsHot) != 0; }));
        ASSERT_EQ(X.Xdotool({"mousedown", "1"}).exitCode, 0);
        EXPECT_TRUE(RunMessagesUntil(
            5, [&] { return (S->state & scsPressed) && Shows(scsHot | scsPressed); }));
        EXPECT_EQ(Ring(InState(scsHot | scsPressed), 2), CellRing(2));
        GrabShows("btn1-pressed.png", scsHot | scsPressed);
        EXPECT_EQ(F.pgc1->ActivePageIndex(), 0) << "the page switched before the release";
        ASSERT_EQ(X.Xdotool({"mouseup", "1"}).exitCode, 0);
        ASSERT_TRUE(RunMessagesUntil(5, [&] { return F.pgc1->ActivePageIndex() == 1; }))
            << "the click did not switch the page";
        EXPECT_FALSE(S->state & scsPressed);
    }
    GrabWindow("page-1.png");

    // ---- cbb1 dropped: the list's bar from the skin ----
    {
        SCOPED_TRACE("cbb1");
        auto* S = SkinnerOf<TSkinComBox>(SF, F.cbb1);
        ASSERT_NE(S, nullptr);
        auto* Bar = dynamic_cast<TComboxScrollBar*>(S->db.Get());
        ASSERT_NE(Bar, nullptr) << "the dropped list has no skinner";
        const HWND Combo = F.cbb1->Handle();
        COMBOBOXINFO Info;
        ASSERT_TRUE(GetComboBoxInfo(Combo, &Info));
        const HWND List = Info.hwndList;
        ASSERT_EQ(F.cbb1->ItemCount(), 10);
        const int Chosen = F.cbb1->ItemIndex();
        const auto Dropped = [&] { return SendMessageW(Combo, CB_GETDROPPEDSTATE, 0, 0) != 0; };
        const TPlace Field = PlaceOf(Combo, Wnd);
        ASSERT_TRUE(ClickAt(X, POINT{Field.Centre().x - 20, Field.Centre().y}));
        ASSERT_TRUE(RunMessagesUntil(5, [&] { return Dropped() && IsWindowVisible(List); }));
        SCROLLBARINFO Sb;
        ASSERT_TRUE(GetScrollBarInfo(List, OBJID_VSCROLL, &Sb));
        ASSERT_FALSE(Sb.rgstate[0] & STATE_SYSTEM_INVISIBLE)
            << "ten entries in a list of eight rows show a bar";
        RECT Lr{};
        GetWindowRect(List, &Lr);
        const int LW = Lr.right - Lr.left, LH = Lr.bottom - Lr.top;
        // The list's bar as its skinner paints it into the list's frame;
        // the rest of a sheet of an unused colour stays as it was.
        constexpr TColor Unused = 0x010203;
        const auto SkinBar = [&] {
            TBitmap Sheet(LW, LH, pf24bit);
            for (int Y = 0; Y < LH; ++Y)
                for (int Xp = 0; Xp < LW; ++Xp) Sheet.SetPixel(Xp, Y, Unused);
            Bar->DrawControl(Sheet.Canvas().Handle(), RECT{0, 0, LW, LH});
            return Masked(Sheet);
        };
        const auto ListShowsBar = [&] {
            const TPic Want = SkinBar();
            const TPic Got = WholeWindow(List);
            if (Got.W != LW || Got.H != LH) return false;
            for (size_t I = 0; I < Want.P.size(); ++I)
                if (Want.P[I] != Unused && Want.P[I] != Got.P[I]) return false;
            return true;
        };
        EXPECT_TRUE(RunMessagesUntil(5, ListShowsBar)) << "the list does not show the skin's bar";
        // The bar covers the toolkit's bar whole.
        const TPic Want = SkinBar();
        const RECT BarIn{Sb.rcScrollBar.left - Lr.left, Sb.rcScrollBar.top - Lr.top,
                         Sb.rcScrollBar.right - Lr.left, Sb.rcScrollBar.bottom - Lr.top};
        int Uncovered = 0, Beyond = 0;
        for (int Y = 0; Y < LH; ++Y)
            for (int Xp = 0; Xp < LW; ++Xp) {
                const bool In =
                    Xp >= BarIn.left && Xp < BarIn.right && Y >= BarIn.top && Y < BarIn.bottom;
                const bool Drawn = Want.At(Xp, Y) != Unused;
                Uncovered += In && !Drawn;
                Beyond += !In && Drawn;
            }
        EXPECT_EQ(Uncovered, 0) << "part of the toolkit's bar shows beside the skin's";
        EXPECT_EQ(Beyond, 0);
        // The server shows the list as the layer drew it.
        RunMessagesFor(0.2);
        auto Shot =
            GrabSettled(X, "root", List, POINT{Lr.left, Lr.top}, Artifacts / "cbb1-dropped.png");
        ASSERT_TRUE(Shot);
        EXPECT_EQ(GrabDifferences(*Shot, List, POINT{Lr.left, Lr.top}, nullptr, "dropped list"), 0);
        const RECT Above{0, 0, Wr.right - Wr.left, Lr.top - Wr.top};
        EXPECT_EQ(GrabDifferences(*Shot, Wnd, WindowAt, &Above, "window above the list"), 0);
        // Closed by picking the entry it had.
        RECT Row{};
        SendMessageW(List, LB_GETITEMRECT, WPARAM(Chosen), reinterpret_cast<LPARAM>(&Row));
        POINT OnRow{Row.left + 20, (Row.top + Row.bottom) / 2};
        ClientToScreen(List, &OnRow);
        ASSERT_TRUE(ClickAt(X, OnRow));
        EXPECT_TRUE(RunMessagesUntil(5, [&] { return !Dropped(); }));
        EXPECT_EQ(F.cbb1->ItemIndex(), Chosen);
    }

    // ---- chk1: the checked cell ----
    ASSERT_NO_FATAL_FAILURE(ShowPage(F.btn2, 2));
    GrabWindow("page-2.png");
    {
        SCOPED_TRACE("chk1");
        auto* S = SkinnerOf<TSkinCheckBox>(SF, F.chk1);
        ASSERT_NE(S, nullptr);
        ASSERT_TRUE(S->fsd && S->fsd->Button && !S->fsd->Button->CheckMap.Empty());
        const TBitmap& Map = S->fsd->Button->CheckMap;
        const int N = std::max(1, int(S->fsd->Button->checkframe));
        const TPic Checked = controlskintest::Cell(Map, 2, N);
        const TPic Unchecked = controlskintest::Cell(Map, 1, N);
        const HWND Box = F.chk1->Handle();
        const TPlace C = PlaceOf(Box, Wnd);
        const TCheckLayout L = CheckBoxLayout(
            RECT{0, 0, C.W(), C.H()}, Checked.W, Checked.H,
            (DWORD(GetWindowLongW(Box, GWL_STYLE)) & BS_LEFTTEXT) != 0, false, false);
        const RECT At{C.Screen.left + L.Image.left, C.Screen.top + L.Image.top,
                      C.Screen.left + L.Image.right, C.Screen.top + L.Image.bottom};
        // Whether a picture of the box shows Cell where the cell is not
        // see-through.
        const auto IsCell = [&](const TPic& Got, const TPic& Cell) {
            for (int Y = 0; Y < Cell.H; ++Y)
                for (int Xp = 0; Xp < Cell.W; ++Xp) {
                    const uint32_t P = Cell.At(Xp, Y) & 0xFFFFFF;
                    if (P != 0xFF00FF && Got.At(Xp, Y) != P) return false;
                }
            return true;
        };
        ASSERT_FALSE(IsCell(Unchecked, Checked)) << "the skin's check cells look alike";
        ASSERT_FALSE(F.chk1->Checked());
        EXPECT_TRUE(IsCell(controlskintest::Screen(Wnd, At), Unchecked));
        ASSERT_TRUE(ClickAt(X, C.Centre()));
        ASSERT_TRUE(RunMessagesUntil(5, [&] { return F.chk1->Checked(); }));
        EXPECT_TRUE(
            RunMessagesUntil(5, [&] { return IsCell(controlskintest::Screen(Wnd, At), Checked); }));
        auto Shot = GrabWindow("chk1-checked.png");
        if (Shot) {
            EXPECT_TRUE(IsCell(GrabPart(*Shot, WindowAt, At), Checked));
        }
    }

    // ---- lst1: fifty pictures, the covered bar dragged by its thumb ----
    ASSERT_NO_FATAL_FAILURE(ShowPage(F.btn3, 3));
    {
        SCOPED_TRACE("lst1");
        auto* S = SkinnerOf<TSkinScrollbar>(SF, F.lst1);
        ASSERT_NE(S, nullptr);
        Picked = UTF8ToWide(Pictures.string());
        ASSERT_TRUE(ClickAt(X, PlaceOf(F.btn13->Handle(), Wnd).Centre()));
        ASSERT_TRUE(RunMessagesUntil(5, [&] { return F.lst1->ItemCount() == 50; }));
        const HWND List = F.lst1->Handle();
        ASSERT_TRUE(RunMessagesUntil(5, [&] {
            return S->vb && S->vb->sbVisible && IsWindowVisible(S->vb->Handle());
        })) << "the list's bar is not covered";
        TWScrollbar& Vb = *S->vb;
        GrabWindow("page-3.png");

        const auto Top = [&] { return int(SendMessageW(List, LB_GETTOPINDEX, 0, 0)); };
        ASSERT_EQ(Top(), 0);
        TScrollBarLook Before;
        ASSERT_TRUE(Vb.Look(Before));
        ASSERT_GT(Before.Thumb.Length(), 0);
        const TPlace Cover = PlaceOf(Vb.Handle(), Wnd);
        const POINT Thumb{Cover.Screen.left + Before.Thickness / 2,
                          Cover.Screen.top + (Before.Thumb.Start + Before.Thumb.End) / 2};
        ASSERT_TRUE(MoveTo(X, Thumb));
        EXPECT_TRUE(RunMessagesUntil(5, [&] { return Vb.scrollpos == spThumb; }));
        // One stroke: the layer's tracking of the bar runs inside the press
        // until the release.
        ASSERT_EQ(X.Xdotool({"mousedown", "1", "mousemove", std::to_string(Thumb.x),
                             std::to_string(Thumb.y + 30), "mousemove", std::to_string(Thumb.x),
                             std::to_string(Thumb.y + 60), "mouseup", "1"})
                      .exitCode,
                  0);
        EXPECT_TRUE(RunMessagesUntil(5, [&] { return Top() > 0 && !Vb.fdown; }))
            << "the drag did not scroll the list";
        // The cover as the skin's bar paints it for what the bar shows now.
        TScrollBarLook Now;
        const auto SkinBar = [&] {
            TBitmap Out(Now.Thickness, Now.Len, pf24bit);
            PaintSkinScrollBar(Out.Canvas().Handle(), Now, *S->fsd);
            return Masked(Out);
        };
        const auto CoverRect = [&] {
            return RECT{Cover.Screen.left, Cover.Screen.top, Cover.Screen.left + Now.Thickness,
                        Cover.Screen.top + Now.Len};
        };
        EXPECT_TRUE(RunMessagesUntil(5, [&] {
            return Vb.Look(Now) &&
                   skindrawtest::Diff(controlskintest::Screen(Wnd, CoverRect()), SkinBar()).empty();
        })) << "the cover does not show the skin's bar";
        EXPECT_GT(Now.Thumb.Start, Before.Thumb.Start) << "the thumb did not move";
        auto Shot = GrabWindow("lst1-dragged.png");
        ASSERT_TRUE(Shot);
        const TPic Got = GrabPart(*Shot, WindowAt, CoverRect());
        EXPECT_EQ(skindrawtest::Diff(Got, SkinBar()), "");
        // Its thumb is the skin's, not the toolkit's raised face.
        const TScrollBarLayout P = ScrollBarLayout(Now);
        ASSERT_GT(P.Thumb.bottom - P.Thumb.top, 0);
        const TPic Thumbs = controlskintest::Part(Got, P.Thumb);
        TBitmap Plain(Thumbs.W, Thumbs.H, pf24bit);
        RECT Pr{0, 0, Thumbs.W, Thumbs.H};
        FillRect(Plain.Canvas().Handle(), &Pr, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(Plain.Canvas().Handle(), &Pr, EDGE_RAISED, BF_RECT);
        EXPECT_GT(CountDiffering(Thumbs, Masked(Plain)), Thumbs.W * Thumbs.H / 4)
            << "the thumb looks like the toolkit's";
    }
}

}  // namespace velmo
