// The scroll-bar skinners: the covers laid over a control's own bars (they
// follow the bar, hand presses to it and show the thumb where the cursor
// drags it), a scroll-bar control covered whole, a simple combo box's list,
// the dropped list's own thumb drag, and the geometry and cells the
// painters take from a bar's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/ui/CommCtrlExtra.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/StdCtrls.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinComponent.h"
#include "skin/SkinDraw.h"
#include "skin/SkinEditCombo.h"
#include "skin/SkinScrollBars.h"
#include "tests/skin/ControlSkinTestSupport.h"
#include "tests/skin/EditComboSkinTest.h"

namespace velmo {
namespace scrollskintest {

using TScrollPic = skindrawtest::TPicture;

// A scroll-bar control with the properties the skinner reads.
class TTestScrollBar : public vcl::TWinControl {
public:
    using vcl::TWinControl::TWinControl;
    const char* ClassName() const override { return "TScrollBar"; }
    void ListProperties(vcl::TPropList& Out) const override {
        static const std::vector<vcl::TPropInfo> Props = {
            vcl::EnumProp<TTestScrollBar, int>("Kind", {"sbHorizontal", "sbVertical"},
                                               &TTestScrollBar::Kind, &TTestScrollBar::SetKind),
            vcl::IntProp<TTestScrollBar, int>("Min", &TTestScrollBar::Min, nullptr),
            vcl::IntProp<TTestScrollBar, int>("Max", &TTestScrollBar::Max, nullptr),
            vcl::IntProp<TTestScrollBar, int>("PageSize", &TTestScrollBar::PageSize, nullptr),
            vcl::IntProp<TTestScrollBar, int>("Position", &TTestScrollBar::Position, nullptr),
        };
        vcl::TWinControl::ListProperties(Out);
        for (const auto& P : Props) Out.push_back(&P);
    }
    int Kind() const { return FKind; }
    void SetKind(int V) { FKind = V; }
    int Min() const { return Info().nMin; }
    int Max() const { return Info().nMax; }
    int PageSize() const { return int(Info().nPage); }
    int Position() const { return Info().nPos; }
    SCROLLINFO Info() const {
        SCROLLINFO I;
        I.fMask = SIF_ALL;
        if (FHandle) GetScrollInfo(FHandle, SB_CTL, &I);
        return I;
    }

protected:
    void CreateParams(vcl::TCreateParams& P) override {
        vcl::TWinControl::CreateParams(P);
        P.BaseClass = u"ScrollBar";
        P.Style |= FKind ? SBS_VERT : SBS_HORZ;
    }
    int FKind = 1;
};

// A windowed control with both scroll bars of its own.
class TTestPane : public vcl::TCustomControl {
public:
    using vcl::TCustomControl::TCustomControl;
    const char* ClassName() const override { return "TTestPane"; }

protected:
    void CreateParams(vcl::TCreateParams& P) override {
        vcl::TCustomControl::CreateParams(P);
        P.Style |= WS_HSCROLL | WS_VSCROLL;
    }
};

// A list view: a scrolling window with a header child it names when asked.
class TTestListView : public vcl::TWinControl {
public:
    using vcl::TWinControl::TWinControl;
    const char* ClassName() const override { return "TListView"; }
    HWND Header = nullptr;
    void WndProc(vcl::TMessage& M) override {
        if (M.Msg == LVM_GETHEADER) {
            M.Result = reinterpret_cast<LRESULT>(Header);
            return;
        }
        vcl::TWinControl::WndProc(M);
    }

protected:
    void CreateParams(vcl::TCreateParams& P) override {
        vcl::TWinControl::CreateParams(P);
        P.Style |= WS_VSCROLL;
    }
};

// Stands in for the header skinner: records the window it was given.
class TRecHeader : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinHeader"; }
};

LRESULT ScrollTestHeaderProc(HWND W, UINT Msg, WPARAM Wp, LPARAM Lp) {
    return DefWindowProcW(W, Msg, Wp, Lp);
}

// The WM_VSCROLL codes and positions a window received, and what the
// cover showed at each thumb step.
struct TScrollLog {
    std::vector<std::pair<WORD, int>> Codes;
    std::vector<int> DrawnThumb;
    std::vector<int> Cursor;
};

RECT ScreenRectOf(HWND W) {
    RECT R{};
    GetWindowRect(W, &R);
    return R;
}

SCROLLBARINFO BarOf(HWND W, LONG Object) {
    SCROLLBARINFO I;
    GetScrollBarInfo(W, Object, &I);
    return I;
}

TScrollLog* ListLog = nullptr;
WNDPROC ListPrev = nullptr;
bool QuitOnTrack = false;
// Records the dropped list's scroll messages in front of its skinner.
LRESULT ListRecorder(HWND W, UINT Msg, WPARAM Wp, LPARAM Lp) {
    if (Msg == WM_VSCROLL && ListLog) {
        ListLog->Codes.push_back({LOWORD(Wp), int(int16_t(HIWORD(Wp)))});
        if (QuitOnTrack && LOWORD(Wp) == SB_THUMBTRACK) PostQuitMessage(0);
    }
    return CallWindowProcW(ListPrev, W, Msg, Wp, Lp);
}

}  // namespace scrollskintest

using namespace scrollskintest;

class ScrollBarSkinners : public controlskintest::TEditComboSkinTest {
protected:
    void TearDown() override {
        Forms.clear();
        TEditComboSkinTest::TearDown();
    }
    vcl::TForm& NewForm() {
        Forms.push_back(std::make_unique<vcl::TForm>(nullptr));
        vcl::TForm& F = *Forms.back();
        F.SetBounds(100, 100, 420, 320);
        return F;
    }
    TScrollBarLook LookOf(TWScrollbar& B) {
        TScrollBarLook L;
        EXPECT_TRUE(B.Look(L));
        return L;
    }

    std::vector<std::unique_ptr<vcl::TForm>> Forms;
};

TEST_F(ScrollBarSkinners, OverlaysThumbsDrag) {
    using namespace controlskintest;
    {
        SCOPED_TRACE("hit test, thumbs, arrows and drag positions from a bar's numbers");
        struct THit {
            int a, Want;
        };
        for (const THit& H :
             {THit{0, spFirstArrow}, THit{16, spFirstArrow}, THit{17, spTrackBefore},
              THit{39, spTrackBefore}, THit{40, spThumb}, THit{59, spThumb}, THit{60, spTrackAfter},
              THit{82, spTrackAfter}, THit{83, spSecondArrow}})
            EXPECT_EQ(ScrollHitTest(H.a, 17, 40, 60, 100), H.Want) << H.a;

        struct TThumbCase {
            const char* Name;
            int Len, Min, Max, Page, Pos;
            bool MinThumb;
            int Start, End;
        };
        const TThumbCase Thumbs[] = {
            // MulDiv(66, 9, 100) = 6 is raised to 8: MulDiv(58, 50, 100) + 17.
            {"a 17 x 100 control at 50 of 0-100, page 10", 100, 0, 100, 10, 50, true, 46, 54},
            {"at its minimum the thumb starts after the arrow", 100, 0, 100, 10, 0, true, 17, 25},
            {"a press takes the proportion as it is", 100, 0, 100, 10, 50, false, 50, 56},
            {"a large page", 200, 0, 100, 50, 20, true, 50, 131},
            {"without a page the thumb is an arrow long", 100, 0, 100, 0, 50, true, 42, 59},
            {"equal limits divide by nothing", 100, 5, 5, 10, 5, true, 17, 25},
            {"a bar shorter than its arrows has no thumb", 30, 0, 100, 10, 50, true, 17, 17},
            {"a track no longer than the thumb has none", 42, 0, 100, 10, 50, true, 17, 17},
        };
        for (const TThumbCase& T : Thumbs) {
            SCOPED_TRACE(T.Name);
            const TThumbExtent E = ControlThumb(T.Len, 17, T.Min, T.Max, T.Page, T.Pos, T.MinThumb);
            EXPECT_EQ(E.Start, T.Start);
            EXPECT_EQ(E.End, T.End);
        }
        EXPECT_EQ(ScrollArrowLength(30, 17), 15);
        EXPECT_EQ(ScrollArrowLength(34, 17), 17);
        EXPECT_EQ(ScrollArrowLength(1, 17), 0);
        EXPECT_EQ(ScrollBarThickness(17, 17), 17);
        EXPECT_EQ(ScrollBarThickness(19, 17), 19);
        EXPECT_EQ(ScrollBarThickness(20, 17), 17);
        // Dragged: start where it was plus the travel, between the arrows.
        EXPECT_EQ(FollowThumb(40, 10, 17, 200, 20), 50);
        EXPECT_EQ(FollowThumb(40, -100, 17, 200, 20), 17);
        EXPECT_EQ(FollowThumb(40, 1000, 17, 200, 20), 163);

        struct TDrag {
            const char* Name;
            int o, Track, Thumb, Min, Max, Page, Want;
        };
        const TDrag Drags[] = {
            {"half way", 40, 100, 20, 0, 99, 10, 45},
            {"before the start", -5, 100, 20, 0, 99, 10, 0},
            {"past the end: the last position", 500, 100, 20, 0, 99, 10, 90},
            {"no page", 40, 100, 20, 0, 100, 0, 40},
            {"no page, past the end", 500, 100, 20, 0, 100, 0, 80},
            {"a track no longer than the thumb", 3, 20, 20, 0, 99, 10, 0},
            {"no page and no track", 3, 0, 0, 0, 99, 0, 0},
        };
        for (const TDrag& D : Drags)
            EXPECT_EQ(DragPosition(D.o, D.Track, D.Thumb, D.Min, D.Max, D.Page), D.Want) << D.Name;
    }
    {
        SCOPED_TRACE("cells of a bar's parts");
        struct TCellCase {
            const char* Name;
            bool Vertical, Enabled;
            int ScrollPos;
            bool Down;
            TScrollBarCells Want;
        };
        const TCellCase Cases[] = {
            {"vertical at rest", true, true, spNone, false, {1, 9, 13, 1, 20}},
            {"horizontal at rest", false, true, spNone, false, {1, 1, 5, 1, 17}},
            {"first arrow hot", true, true, spFirstArrow, false, {1, 12, 13, 1, 20}},
            {"second arrow pressed", true, true, spSecondArrow, true, {1, 9, 14, 1, 20}},
            {"thumb hot", false, true, spThumb, false, {1, 1, 5, 3, 19}},
            {"thumb held", true, true, spThumb, true, {1, 9, 13, 2, 21}},
            {"disabled: track 3, plain arrows, no thumb",
             true,
             false,
             spFirstArrow,
             true,
             {3, 9, 13, 0, 0}},
        };
        for (const TCellCase& C : Cases) {
            SCOPED_TRACE(C.Name);
            TScrollBarLook L;
            L.Vertical = C.Vertical;
            L.Enabled = C.Enabled;
            L.ScrollPos = C.ScrollPos;
            L.Down = C.Down;
            const TScrollBarCells Got = ScrollBarCells(L);
            EXPECT_EQ(Got.Track, C.Want.Track);
            EXPECT_EQ(Got.First, C.Want.First);
            EXPECT_EQ(Got.Second, C.Want.Second);
            EXPECT_EQ(Got.Thumb, C.Want.Thumb);
            EXPECT_EQ(Got.Grip, C.Want.Grip);
        }
    }
    {
        SCOPED_TRACE("pictures: arrows of 15 on a 30 bar, a disabled bar");
        const TBitmap& Arrows = Data->SArrow->Map;
        const int N = Data->SArrow->Frames();
        const uint32_t Face = vcl::ColorToRGB(TColor(Data->Colors[3])) & 0xFFFFFF;
        auto Picture = [&](const TScrollBarLook& L) {
            TBitmap B(L.Thickness, L.Len);
            PaintSkinScrollBar(B.Canvas().Handle(), L, *Data);
            return TScrollPic(B);
        };
        // An arrow cell stretched over the face colour, magenta left out.
        auto ArrowOnFace = [&](int I, int W, int H) {
            TScrollPic Want(W, H, Face);
            skindrawtest::Paste(Want, 0, 0, Sized(Cell(Arrows, I, N), W, H), true);
            return Want;
        };
        TScrollBarLook Short;
        Short.Len = 30;
        Short.Thickness = 17;
        Short.Room = 30;
        Short.GripLen = Arrows.Height();
        Short.Thumb = ControlThumb(30, 17, 0, 100, 10, 50, true);
        const TScrollPic S = Picture(Short);
        EXPECT_EQ(skindrawtest::Diff(Part(S, RECT{0, 0, 17, 15}), ArrowOnFace(9, 17, 15)), "");
        EXPECT_EQ(skindrawtest::Diff(Part(S, RECT{0, 15, 17, 30}), ArrowOnFace(13, 17, 15)), "");

        TScrollBarLook Off;
        Off.Len = 120;
        Off.Thickness = 17;
        Off.Room = 120;
        Off.GripLen = Arrows.Height();
        Off.Enabled = false;
        Off.ScrollPos = spFirstArrow;
        Off.Thumb = TThumbExtent{40, 70};
        const TScrollPic D = Picture(Off);
        // Plain arrows even under the mouse, the track's third cell all
        // along, nothing of the thumb.
        EXPECT_EQ(skindrawtest::Diff(Part(D, RECT{0, 0, 17, 17}), ArrowOnFace(9, 17, 17)), "");
        EXPECT_EQ(skindrawtest::Diff(Part(D, RECT{0, 103, 17, 120}), ArrowOnFace(13, 17, 17)), "");
        TBitmap Track(17, 120);
        HDC Tdc = Track.Canvas().Handle();
        HBRUSH FB = CreateSolidBrush(Face);
        RECT All{0, 0, 17, 120};
        FillRect(Tdc, &All, FB);
        DeleteObject(FB);
        DrawSkinRect(Tdc, RECT{0, 17, 17, 103}, Data->VBar->Map, Data->VBar->r, 3, 4,
                     Data->VBar->trans == 1, Data->VBar->Tile != 0, false);
        EXPECT_EQ(skindrawtest::Diff(Part(D, RECT{0, 17, 17, 103}),
                                     Part(TScrollPic(Track), RECT{0, 17, 17, 103})),
                  "");
        Off.Enabled = true;
        EXPECT_NE(skindrawtest::Diff(Part(Picture(Off), RECT{0, 17, 17, 103}),
                                     Part(D, RECT{0, 17, 17, 103})),
                  "");
    }

    vcl::TForm& F = NewForm();
    auto* Lst = new vcl::TListBox(&F);
    Lst->SetName(u"lst1");
    Lst->SetParent(&F);
    Lst->SetBounds(10, 10, 150, 120);
    for (int I = 0; I < 50; ++I) Lst->AddItem(u"image " + vcl::Widen(std::to_string(I)) + u".jpg");
    auto* Pane = new TTestPane(&F);
    Pane->SetParent(&F);
    Pane->SetBounds(200, 10, 150, 120);
    auto* Sb = new TTestScrollBar(&F);
    Sb->SetParent(&F);
    Sb->SetBounds(370, 10, 17, 100);
    auto* Simple = new vcl::TComboBox(&F);
    Simple->SetParent(&F);
    Simple->SetStyle(vcl::csSimple);
    Simple->SetBounds(10, 150, 150, 110);
    for (int I = 0; I < 30; ++I) Simple->AddItem(u"item " + vcl::Widen(std::to_string(I)));
    F.Show();
    for (HWND W : {Pane->Handle()}) {
        SCROLLINFO I;
        I.fMask = SIF_RANGE | SIF_PAGE;
        I.nMin = 0;
        I.nMax = 99;
        I.nPage = 20;
        SetScrollInfo(W, SB_HORZ, &I, TRUE);
        SetScrollInfo(W, SB_VERT, &I, TRUE);
    }
    {
        SCROLLINFO I;
        I.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        I.nMin = 0;
        I.nMax = 100;
        I.nPage = 10;
        I.nPos = 50;
        SetScrollInfo(Sb->Handle(), SB_CTL, &I, TRUE);
    }
    Run();
    TWndSkinForm* SF = SkinForm(F, *Data);
    Run();

    {
        SCOPED_TRACE("lst1's vertical bar gets its cover, which follows it");
        auto* S = SkinnerOf<TSkinScrollbar>(*SF, Lst);
        ASSERT_NE(S, nullptr);
        ASSERT_NE(S->vb, nullptr);
        ASSERT_NE(S->hb, nullptr);
        auto Covers = [&](TWScrollbar& B, LONG Object) {
            const SCROLLBARINFO I = BarOf(Lst->Handle(), Object);
            const RECT R = ScreenRectOf(B.Handle());
            return B.sbVisible && IsWindowVisible(B.Handle()) && R.left == I.rcScrollBar.left &&
                   R.top == I.rcScrollBar.top && R.right == I.rcScrollBar.right &&
                   R.bottom == I.rcScrollBar.bottom;
        };
        EXPECT_TRUE(Covers(*S->vb, OBJID_VSCROLL));
        EXPECT_FALSE(S->hb->sbVisible);
        // The cover shows the bar as the skin draws it.
        const TScrollBarLook L = LookOf(*S->vb);
        TBitmap Want(L.Thickness, L.Len);
        PaintSkinScrollBar(Want.Canvas().Handle(), L, *Data);
        EXPECT_EQ(
            skindrawtest::Diff(Screen(F.Handle(), ScreenRectOf(S->vb->Handle())), TScrollPic(Want)),
            "");

        Lst->SetBounds(10, 10, 170, 100);
        Run();
        EXPECT_TRUE(Covers(*S->vb, OBJID_VSCROLL));
        Lst->Hide();
        Run();
        EXPECT_FALSE(IsWindowVisible(S->vb->Handle()));
        Lst->Show();
        Run();
        EXPECT_TRUE(Covers(*S->vb, OBJID_VSCROLL));
    }
    {
        SCOPED_TRACE("a control with both bars: two covers and the corner in the face colour");
        auto* S = SkinnerOf<TSkinScrollbar>(*SF, Pane);
        ASSERT_NE(S, nullptr);
        EXPECT_TRUE(S->hb->sbVisible);
        EXPECT_TRUE(S->vb->sbVisible);
        InvalidateRect(Pane->Handle(), nullptr, TRUE);
        Run();
        const RECT V = ScreenRectOf(S->vb->Handle()), H = ScreenRectOf(S->hb->Handle());
        const RECT Corner{V.left, H.top, V.right, H.bottom};
        ASSERT_GT(Corner.right - Corner.left, 0);
        ASSERT_GT(Corner.bottom - Corner.top, 0);
        const uint32_t Face = vcl::ColorToRGB(TColor(Data->Colors[3])) & 0xFFFFFF;
        EXPECT_EQ(skindrawtest::Diff(
                      Screen(F.Handle(), Corner),
                      TScrollPic(Corner.right - Corner.left, Corner.bottom - Corner.top, Face)),
                  "");
    }
    {
        SCOPED_TRACE("a 17 x 100 scroll-bar control: a thumb 8 long at 46");
        TSkinControl* S = CreateSkinControl("TSkinScControl", Sb);
        ASSERT_NE(S, nullptr);
        S->InitScrollbar(Sb, Data.get(), nullptr, SF);
        auto* C = dynamic_cast<TSkinScControl*>(S);
        ASSERT_NE(C, nullptr);
        ASSERT_NE(C->sb, nullptr);
        EXPECT_EQ(C->sb->sbDir, 1);
        const TScrollBarLook L = LookOf(*C->sb);
        EXPECT_EQ(L.Thumb.Start, 46);
        EXPECT_EQ(L.Thumb.End, 54);
        const RECT R = ScreenRectOf(C->sb->Handle()), Own = ScreenRectOf(Sb->Handle());
        EXPECT_EQ(R.left, Own.left);
        EXPECT_EQ(R.top, Own.top);
        EXPECT_EQ(R.bottom - R.top, 100);
    }
    {
        SCOPED_TRACE("a simple combo box's list gets a window scroll-bar skinner");
        auto* C = SkinnerOf<TSkinComBox>(*SF, Simple);
        ASSERT_NE(C, nullptr);
        COMBOBOXINFO I;
        ASSERT_TRUE(GetComboBoxInfo(Simple->Handle(), &I));
        auto* V = dynamic_cast<TSkinScrollbarH*>(C->vb.Get());
        ASSERT_NE(V, nullptr);
        EXPECT_EQ(V->hwnd, I.hwndList);
        ASSERT_NE(V->vb, nullptr);
        EXPECT_TRUE(V->vb->sbVisible);
    }
    {
        SCOPED_TRACE("a press on the cover drags the real thumb; the drawn one follows, clamped");
        auto* S = SkinnerOf<TSkinScrollbar>(*SF, Lst);
        ASSERT_NE(S, nullptr);
        TWScrollbar& B = *S->vb;
        const HWND L = Lst->Handle();
        SendMessageW(L, LB_SETTOPINDEX, 0, 0);
        Run();
        const SCROLLBARINFO Bar = BarOf(L, OBJID_VSCROLL);
        ASSERT_GT(Bar.xyThumbBottom, Bar.xyThumbTop);
        const int X = (Bar.rcScrollBar.left + Bar.rcScrollBar.right) / 2;
        const int Y0 = Bar.rcScrollBar.top + (Bar.xyThumbTop + Bar.xyThumbBottom) / 2;
        const int Thumb = Bar.xyThumbBottom - Bar.xyThumbTop;
        const int Len = Bar.rcScrollBar.bottom - Bar.rcScrollBar.top;
        // What the cover would draw at each step of the drag.
        TScrollLog Log;
        const vcl::TWndMethod Below = Lst->WindowProc();
        struct TSpy {
            TScrollLog* Log;
            TWScrollbar* Bar;
            vcl::TWndMethod Below;
            void Proc(vcl::TMessage& M) {
                Below(M);
                if (M.Msg == WM_VSCROLL && LOWORD(M.WParam) == SB_THUMBTRACK) {
                    TScrollBarLook Now;
                    Bar->Look(Now);
                    Log->DrawnThumb.push_back(Now.Thumb.Start);
                    POINT C{};
                    GetCursorPos(&C);
                    Log->Cursor.push_back(C.y);
                }
            }
        } Spy{&Log, &B, Below};
        Lst->SetWindowProc(vcl::WndMethod<&TSpy::Proc>(&Spy));
        Host->MouseMove(X, Y0);
        Host->MouseDown(X, Y0);
        Host->MouseMove(X, Y0 + 20);
        Host->MouseMove(X, Y0 + 1000);
        Host->MouseUp(X, Y0 + 1000);
        Run();
        Lst->SetWindowProc(Below);
        EXPECT_GT(SendMessageW(L, LB_GETTOPINDEX, 0, 0), 0);
        ASSERT_EQ(Log.DrawnThumb.size(), 2u);
        EXPECT_EQ(Log.DrawnThumb[0], Bar.xyThumbTop + 20);
        EXPECT_EQ(Log.DrawnThumb[1], Len - 17 - Thumb);
        EXPECT_FALSE(B.fdown);
    }
    {
        SCOPED_TRACE("a list view's header gets a skinner of its own");
        RegisterSkinControl("TSkinHeader",
                            [](vcl::TComponent* O) -> TSkinControl* { return new TRecHeader(O); });
        WNDCLASSEXW Wc;
        Wc.lpfnWndProc = &ScrollTestHeaderProc;
        Wc.lpszClassName = u"SysHeader32";
        RegisterClassExW(&Wc);
        auto* Lv = new TTestListView(&F);
        Lv->SetParent(&F);
        Lv->SetBounds(200, 150, 150, 100);
        Lv->Header = CreateWindowExW(0, u"SysHeader32", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 130,
                                     20, Lv->Handle(), nullptr, nullptr, nullptr);
        ASSERT_NE(Lv->Header, nullptr);
        TSkinControl* S = CreateSkinControl("TSkinListView", Lv);
        ASSERT_NE(S, nullptr);
        S->InitScrollbar(Lv, Data.get(), nullptr, SF);
        auto* V = dynamic_cast<TSkinListView*>(S);
        ASSERT_NE(V, nullptr);
        TSkinControl* H = V->header.Get();
        ASSERT_NE(H, nullptr);
        EXPECT_STREQ(H->ClassName(), "TSkinHeader");
        EXPECT_EQ(H->hwnd, Lv->Header);
        EXPECT_EQ(H->Owner(), &F);
        EXPECT_EQ(SkinnerOf<TRecHeader>(*SF, Lv->Header), H);
        UnRegisterSkinControl("TSkinHeader");
    }
    {
        SCOPED_TRACE("RecreateWnd: the form skinner makes the skinner anew");
        auto* S = SkinnerOf<TSkinScrollbar>(*SF, Lst);
        ASSERT_NE(S, nullptr);
        const TSkinRef<TSkinControl> Old(S);
        Lst->RecreateWnd();
        Run();
        EXPECT_EQ(Old.Get(), nullptr);
        auto* New = SkinnerOf<TSkinScrollbar>(*SF, Lst);
        ASSERT_NE(New, nullptr);
        EXPECT_EQ(New->hwnd, Lst->Handle());
        ASSERT_NE(New->vb, nullptr);
        EXPECT_TRUE(New->vb->sbVisible);
        EXPECT_EQ(Lst->Perform(SM_SKINQUERY, 0, 0), 1);
    }
}

TEST_F(ScrollBarSkinners, DroppedListThumbDrag) {
    using namespace controlskintest;
    vcl::TForm& F = NewForm();
    auto* Cbb = new vcl::TComboBox(&F);
    Cbb->SetName(u"cbb1");
    Cbb->SetParent(&F);
    Cbb->SetStyle(vcl::csDropDownList);
    Cbb->SetBounds(20, 20, 160, 24);
    for (int I = 0; I < 40; ++I) Cbb->AddItem(u"kind " + vcl::Widen(std::to_string(I)));
    F.Show();
    Run();
    TWndSkinForm* SF = SkinForm(F, *Data);
    Run();
    auto* C = SkinnerOf<TSkinComBox>(*SF, Cbb);
    ASSERT_NE(C, nullptr);
    auto* D = dynamic_cast<TComboxScrollBar*>(C->db.Get());
    ASSERT_NE(D, nullptr);
    const HWND List = D->hwnd;
    COMBOBOXINFO Info;
    ASSERT_TRUE(GetComboBoxInfo(Cbb->Handle(), &Info));
    EXPECT_EQ(List, Info.hwndList);

    TScrollLog Log;
    ListLog = &Log;
    ListPrev = reinterpret_cast<WNDPROC>(GetWindowLongW(List, GWL_WNDPROC));
    SetWindowLongW(List, GWL_WNDPROC, LONG_PTR(&ListRecorder));

    // Drops the list, presses on its thumb and runs Moves (cursor travel),
    // then End.
    auto Drag = [&](const std::vector<int>& Moves, const std::function<void(int X, int Y)>& End) {
        Log.Codes.clear();
        SendMessageW(Cbb->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
        SendMessageW(List, LB_SETTOPINDEX, 0, 0);
        Run();
        const SCROLLBARINFO Bar = BarOf(List, OBJID_VSCROLL);
        EXPECT_GT(Bar.xyThumbBottom, Bar.xyThumbTop);
        const int X = (Bar.rcScrollBar.left + Bar.rcScrollBar.right) / 2;
        const int Y = Bar.rcScrollBar.top + Bar.xyThumbTop + 1;
        Host->MouseMove(X, Y);
        Host->MouseDown(X, Y);
        for (int M : Moves) Host->MouseMove(X, Y + M);
        End(X, Y + (Moves.empty() ? 0 : Moves.back()));
        Run();
        SendMessageW(Cbb->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
        Run();
    };
    auto Check = [&](const char* Name) {
        SCOPED_TRACE(Name);
        // Thumb steps only on a change of position, then the end of the drag
        // once.
        ASSERT_GE(Log.Codes.size(), 3u);
        const size_t N = Log.Codes.size();
        for (size_t I = 0; I + 2 < N; ++I) {
            EXPECT_EQ(Log.Codes[I].first, SB_THUMBTRACK);
            if (I > 0) {
                EXPECT_NE(Log.Codes[I].second, Log.Codes[I - 1].second);
            }
        }
        EXPECT_EQ(Log.Codes[N - 2].first, SB_THUMBPOSITION);
        EXPECT_EQ(Log.Codes[N - 2].second, Log.Codes[N - 3].second);
        EXPECT_EQ(Log.Codes[N - 1].first, SB_ENDSCROLL);
        EXPECT_NE(GetCapture(), List);
    };
    Drag({0, 1, 2, 10, 10, 30, 30}, [&](int X, int Y) { Host->MouseUp(X, Y); });
    Check("a release");
    EXPECT_GT(SendMessageW(List, LB_GETTOPINDEX, 0, 0), 0);
    Drag({10, 20}, [&](int, int) { Host->LoseCapture(); });
    Check("the capture taken away");
    {
        SCOPED_TRACE("a quit ends the drag and is posted again");
        SendMessageW(Cbb->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
        SendMessageW(List, LB_SETTOPINDEX, 0, 0);
        Run();
        const SCROLLBARINFO Bar = BarOf(List, OBJID_VSCROLL);
        const int X = (Bar.rcScrollBar.left + Bar.rcScrollBar.right) / 2;
        const int Y = Bar.rcScrollBar.top + Bar.xyThumbTop + 1;
        Host->MouseMove(X, Y);
        Run();
        Log.Codes.clear();
        QuitOnTrack = true;
        Host->MouseDown(X, Y);
        Host->MouseMove(X, Y + 15);
        Host->MouseMove(X, Y + 25);
        // A loop of the test's own, so the quit comes back here rather than
        // to the application's.
        bool Quit = false;
        MSG M;
        while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
            if (M.message == WM_QUIT) {
                Quit = true;
                break;
            }
            TranslateMessage(&M);
            DispatchMessageW(&M);
        }
        QuitOnTrack = false;
        EXPECT_TRUE(Quit);
        // The moves already queued with the quit still count.
        ASSERT_GE(Log.Codes.size(), 3u);
        const size_t N = Log.Codes.size();
        for (size_t I = 0; I + 2 < N; ++I) EXPECT_EQ(Log.Codes[I].first, SB_THUMBTRACK);
        EXPECT_EQ(Log.Codes[N - 2].first, SB_THUMBPOSITION);
        EXPECT_EQ(Log.Codes[N - 1].first, SB_ENDSCROLL);
        EXPECT_NE(GetCapture(), List);
        SendMessageW(Cbb->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
        Run();
    }
    SetWindowLongW(List, GWL_WNDPROC, LONG_PTR(ListPrev));
    ListLog = nullptr;
}

}  // namespace velmo
