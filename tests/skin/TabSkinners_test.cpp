// The tab skinners: strips on every side checked pixel for pixel against
// pictures made here from the skin's own cells, the focused tab's cell,
// close boxes and the pages they close, scroll arrows left alone, the tab
// set's fitting of tabs, button-style page controls, pages, and the tab
// pictures handed to page controls of another family.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "platform/ui/CommCtrlExtra.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/StdCtrls.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinControl.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinImageUtil.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "skin/SkinTabs.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/skin/SkinPictures.h"

namespace velmo {
namespace tabskintest {

using skindrawtest::TPicture;

// What the painters leave alone shows in this colour.
constexpr uint32_t Untouched = 0xABCDEF;

// --- Reference pictures ---------------------------------------------------------------

// Cell I of N of a side-by-side strip.
TPicture CellOf(const TPicture& Strip, int I, int N) {
    const int W = Strip.W / N;
    TPicture Out(W, Strip.H);
    for (int Y = 0; Y < Strip.H; ++Y)
        for (int X = 0; X < W; ++X) Out.At(X, Y) = Strip.At((I - 1) * W + X, Y);
    return Out;
}

// Cell stretched over W x H as a nine-grid: corners as they are, edges
// stretched along themselves, the middle stretched both ways; margins that
// do not fit are left out on their axis.
TPicture NineGrid(const TPicture& C, int W, int H, RECT M) {
    TPicture Out(W, H);
    int L = std::max<int>(M.left, 0), T = std::max<int>(M.top, 0), R = std::max<int>(M.right, 0),
        B = std::max<int>(M.bottom, 0);
    if (W < L + R) L = R = 0;
    if (H < T + B) T = B = 0;
    using skindrawtest::Stretch;
    Stretch(Out, 0, 0, L, T, C, 0, 0, L, T);
    Stretch(Out, W - R, 0, R, T, C, C.W - R, 0, R, T);
    Stretch(Out, 0, H - B, L, B, C, 0, C.H - B, L, B);
    Stretch(Out, W - R, H - B, R, B, C, C.W - R, C.H - B, R, B);
    Stretch(Out, L, 0, W - L - R, T, C, L, 0, C.W - L - R, T);
    Stretch(Out, L, H - B, W - L - R, B, C, L, C.H - B, C.W - L - R, B);
    Stretch(Out, 0, T, L, H - T - B, C, 0, T, L, C.H - T - B);
    Stretch(Out, W - R, T, R, H - T - B, C, C.W - R, T, R, C.H - T - B);
    Stretch(Out, L, T, W - L - R, H - T - B, C, L, T, C.W - L - R, C.H - T - B);
    return Out;
}

TPicture Flipped(const TPicture& P) {
    TPicture Out(P.W, P.H);
    for (int Y = 0; Y < P.H; ++Y)
        for (int X = 0; X < P.W; ++X) Out.At(X, P.H - 1 - Y) = P.At(X, Y);
    return Out;
}

// A quarter turn anticlockwise: the right edge becomes the top.
TPicture TurnedLeft(const TPicture& P) {
    TPicture Out(P.H, P.W);
    for (int Y = 0; Y < P.H; ++Y)
        for (int X = 0; X < P.W; ++X) Out.At(Y, P.W - 1 - X) = P.At(X, Y);
    return Out;
}

// A quarter turn clockwise: the left edge becomes the top.
TPicture TurnedRight(const TPicture& P) {
    TPicture Out(P.H, P.W);
    for (int Y = 0; Y < P.H; ++Y)
        for (int X = 0; X < P.W; ++X) Out.At(P.H - 1 - Y, X) = P.At(X, Y);
    return Out;
}

void FillBox(TPicture& P, RECT R, uint32_t C) {
    for (int Y = std::max<int>(R.top, 0); Y < std::min<int>(R.bottom, P.H); ++Y)
        for (int X = std::max<int>(R.left, 0); X < std::min<int>(R.right, P.W); ++X) P.At(X, Y) = C;
}

// Pic pasted at (X, Y) but only inside Clip.
void PasteClipped(TPicture& Dst, int X, int Y, const TPicture& Pic, bool Transparent, RECT Clip) {
    for (int Py = 0; Py < Pic.H; ++Py)
        for (int Px = 0; Px < Pic.W; ++Px) {
            const int Dx = X + Px, Dy = Y + Py;
            if (Dx < Clip.left || Dx >= Clip.right || Dy < Clip.top || Dy >= Clip.bottom) continue;
            if (!Dst.In(Dx, Dy) || (Transparent && Pic.At(Px, Py) == SkinKeyColor)) continue;
            Dst.At(Dx, Dy) = Pic.At(Px, Py);
        }
}

// The 6 x 6 close box with both diagonals, in black, at (L, T).
void CloseBoxLines(TPicture& P, int L, int T) {
    for (int K = 0; K < 6; ++K) {
        P.At(L + K, T) = 0;
        P.At(L + K, T + 5) = 0;
        P.At(L, T + K) = 0;
        P.At(L + 5, T + K) = 0;
        P.At(L + K, T + K) = 0;
        P.At(L + 5 - K, T + K) = 0;
    }
}

RECT WindowBox(HWND Wnd) {
    RECT R{};
    GetWindowRect(Wnd, &R);
    return RECT{0, 0, R.right - R.left, R.bottom - R.top};
}

// What a window paints into a DC handed over with WM_PAINT, on a
// background of Untouched.
TPicture Painted(HWND Wnd) {
    const RECT R = WindowBox(Wnd);
    TBitmap B(R.right, R.bottom);
    {
        HBRUSH Fill = CreateSolidBrush(Untouched);
        FillRect(B.Canvas().Handle(), &R, Fill);
        DeleteObject(Fill);
    }
    SendMessageW(Wnd, WM_PAINT, reinterpret_cast<WPARAM>(B.Canvas().Handle()), 0);
    return TPicture(B);
}

// The skinned look of a tab control whose tabs have neither text nor image:
// the strip in StripColour with the tab cells (the focused one in cell 2),
// laid out lying and turned for the left and right sides, then the page
// border; the close boxes with Close.
TPicture Expected(HWND Wnd, TSkinData& D, TSkinTabPosition Pos, int Focus, uint32_t StripColour,
                  bool Close = false) {
    const RECT Box = WindowBox(Wnd);
    const int W = Box.right, H = Box.bottom;
    RECT Border = Box;
    SendMessageW(Wnd, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&Border));
    Border = RECT{Border.left - 4, Border.top - 4, Border.right + 4, Border.bottom + 4};
    RECT Strip = Box;
    switch (Pos) {
        case StTop:
            Strip.bottom = ++Border.top;
            break;
        case Stbottom:
            Strip.top = --Border.bottom;
            break;
        case Stleft:
            Strip.right = ++Border.left;
            break;
        case Stright:
            Strip.left = --Border.right;
            break;
    }
    TPicture Out(W, H, Untouched);
    FillBox(Out, Strip, StripColour);

    TDataSkinBorder& Tab = *D.tab;
    TPicture Map(Tab.Map);
    if (Pos == Stbottom) Map = Flipped(Map);
    const int N = int(SendMessageW(Wnd, TCM_GETITEMCOUNT, 0, 0));
    for (int I = 0; I < N; ++I) {
        RECT R;
        if (!SendMessageW(Wnd, TCM_GETITEMRECT, WPARAM(I), reinterpret_cast<LPARAM>(&R))) continue;
        const TPicture Cell = CellOf(Map, I == Focus ? 2 : 1, 5);
        const int Rw = R.right - R.left, Rh = R.bottom - R.top;
        switch (Pos) {
            case StTop:
                PasteClipped(Out, R.left, R.top + 1, NineGrid(Cell, Rw, Rh, Tab.r), Tab.trans == 1,
                             Strip);
                if (Close) CloseBoxLines(Out, R.right - 8, R.top + 1 + 2);
                break;
            case Stbottom:
                PasteClipped(Out, R.left, R.top - 1, NineGrid(Cell, Rw, Rh, Tab.r), Tab.trans == 1,
                             Strip);
                break;
            case Stleft:
                PasteClipped(Out, R.left, R.top, TurnedLeft(NineGrid(Cell, Rh, Rw, Tab.r)),
                             Tab.trans == 1, Strip);
                break;
            case Stright:
                PasteClipped(Out, R.left, R.top - 1, TurnedRight(NineGrid(Cell, Rh, Rw, Tab.r)),
                             Tab.trans == 1, Strip);
                break;
        }
    }

    TPicture Frame(Tab.MaskMap);
    if (Pos == Stbottom) Frame = Flipped(Frame);
    if (Pos == Stleft) Frame = TurnedLeft(Frame);
    if (Pos == Stright) Frame = TurnedRight(Frame);
    skindrawtest::Paste(
        Out, Border.left, Border.top,
        NineGrid(Frame, Border.right - Border.left, Border.bottom - Border.top, RECT{4, 5, 4, 4}),
        false);
    return Out;
}

// Tabs without text on a plain tab control window.
HWND TabWindow(HWND Parent, DWORD Style, int W, int H, int Tabs) {
    HWND Wnd = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | Style, 8, 8, W, H,
                               Parent, nullptr, nullptr, nullptr);
    for (int I = 0; I < Tabs; ++I) {
        TCITEMW Item;
        Item.mask = 0;
        SendMessageW(Wnd, TCM_INSERTITEMW, WPARAM(I), reinterpret_cast<LPARAM>(&Item));
    }
    return Wnd;
}

uint32_t Rgb(TColor C) { return uint32_t(vcl::ColorToRGB(C)); }

// --- Stand-ins for controls the toolkit lacks ------------------------------------------

// Scroll arrows of a crowded strip, in the common class; they paint nothing.
LRESULT ArrowsProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    if (Msg == WM_PAINT || Msg == WM_ERASEBKGND) return 1;
    return DefWindowProcW(Wnd, Msg, W, L);
}

HWND ArrowsWindow(HWND Parent, RECT R, bool Visible) {
    WNDCLASSEXW C;
    C.lpfnWndProc = ArrowsProc;
    C.lpszClassName = UPDOWN_CLASSW;
    RegisterClassExW(&C);  // another test may have registered the class
    return CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD | (Visible ? WS_VISIBLE : 0), R.left,
                           R.top, R.right - R.left, R.bottom - R.top, Parent, nullptr, nullptr,
                           nullptr);
}

// The up-down skinner as far as the tab skinners use it: made by name,
// told its direction, attached to the arrows' window.
struct TArrowSkinnerLog {
    int Made = 0;
    HWND Wnd = nullptr;
    int Dir = 0;
};
TArrowSkinnerLog ArrowLog;

class TStandInUpDown : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinUpDown"; }
    void ListProperties(vcl::TPropList& Out) const override {
        static const std::vector<vcl::TPropInfo> Props = {vcl::IntProp<TStandInUpDown, int>(
            "dir", &TStandInUpDown::Dir, &TStandInUpDown::SetDir)};
        TSkinControl::ListProperties(Out);
        for (const auto& P : Props) Out.push_back(&P);
    }
    void Inithwnd(HWND ahwnd, TSkinData* sd, vcl::TCanvas* acanvas, vcl::TComponent* sf) override {
        TSkinControl::Inithwnd(ahwnd, sd, acanvas, sf);
        ++ArrowLog.Made;
        ArrowLog.Wnd = ahwnd;
        ArrowLog.Dir = FDir;
    }
    int Dir() const { return FDir; }
    void SetDir(int V) { FDir = V; }

private:
    int FDir = 0;
};

// The older tab set: its tabs, selection, first tab shown and margins as
// published properties, and a scroll-arrow control as its first component.
class TTestTabSet : public vcl::TCustomControl {
public:
    TTestTabSet(vcl::TComponent* AOwner, bool WithArrows) : vcl::TCustomControl(AOwner) {
        if (WithArrows) {
            Arrows = new vcl::TCustomControl(this);
            Arrows->SetParent(this);
            Arrows->SetBounds(0, 0, 30, 20);
        }
    }
    const char* ClassName() const override { return "TTabSet"; }
    void ListProperties(vcl::TPropList& Out) const override {
        using C = TTestTabSet;
        static const std::vector<vcl::TPropInfo> Props = {
            vcl::StrProp<C>("Tabs", &C::Tabs, &C::SetTabs),
            vcl::IntProp<C, int>("TabIndex", &C::TabIndex, &C::SetTabIndex),
            vcl::IntProp<C, int>("FirstIndex", &C::FirstIndex, &C::SetFirstIndex),
            vcl::IntProp<C, int>("StartMargin", &C::StartMargin, &C::SetStartMargin),
            vcl::IntProp<C, int>("EndMargin", &C::EndMargin, &C::SetEndMargin),
        };
        vcl::TCustomControl::ListProperties(Out);
        for (const auto& P : Props) Out.push_back(&P);
    }
    std::u16string Tabs() const { return FTabs; }
    void SetTabs(const std::u16string& V) { FTabs = V; }
    int TabIndex() const { return FTabIndex; }
    void SetTabIndex(int V) { FTabIndex = V; }
    int FirstIndex() const { return FFirst; }
    void SetFirstIndex(int V) { FFirst = V; }
    int StartMargin() const { return FStart; }
    void SetStartMargin(int V) { FStart = V; }
    int EndMargin() const { return FEnd; }
    void SetEndMargin(int V) { FEnd = V; }

    vcl::TCustomControl* Arrows = nullptr;

protected:
    void Paint() override {
        Canvas().Brush().Color = vcl::clWhite;
        Canvas().FillRect(ClientRect());
    }

private:
    std::u16string FTabs;
    int FTabIndex = -1, FFirst = 0, FStart = 0, FEnd = 0;
};

// A page control of the other family: it takes two tab pictures.
class TTestAdvPage : public vcl::TCustomControl {
public:
    using vcl::TCustomControl::TCustomControl;
    const char* ClassName() const override { return "TAdvPageControl"; }
    void ListProperties(vcl::TPropList& Out) const override {
        using C = TTestAdvPage;
        static const std::vector<vcl::TPropInfo> Props = {
            vcl::ObjProp<C, TTabPicture>("TabBackGround", &C::Back, &C::SetBack),
            vcl::ObjProp<C, TTabPicture>("TabBackGroundActive", &C::Active, &C::SetActive),
        };
        vcl::TCustomControl::ListProperties(Out);
        for (const auto& P : Props) Out.push_back(&P);
    }
    TTabPicture* Back() const { return FBack.get(); }
    void SetBack(TTabPicture* V) { Take(FBack, V); }
    TTabPicture* Active() const { return FActive.get(); }
    void SetActive(TTabPicture* V) { Take(FActive, V); }

private:
    static void Take(std::unique_ptr<TTabPicture>& Own, TTabPicture* V) {
        if (!V) {
            Own.reset();
            return;
        }
        if (!Own) Own = std::make_unique<TTabPicture>();
        Own->Bitmap.Assign(V->Bitmap);
    }
    std::unique_ptr<TTabPicture> FBack, FActive;
};

// A graphic control that fills itself in one colour.
class TBlock : public vcl::TGraphicControl {
public:
    using vcl::TGraphicControl::TGraphicControl;
    const char* ClassName() const override { return "TBlock"; }

protected:
    void Paint() override {
        Canvas().Brush().Color = 0x0000C0;
        Canvas().FillRect(RECT{0, 0, Width(), Height()});
    }
};

// A form that answers "may this page close" as told and notes the asking.
class TCloseForm : public vcl::TForm {
public:
    using vcl::TForm::TForm;
    void WndProc(vcl::TMessage& M) override {
        if (M.Msg == SM_CANCLOSEPAGE) {
            Asked.push_back({reinterpret_cast<HWND>(M.WParam), int(M.LParam)});
            M.Result = Answer;
            return;
        }
        vcl::TForm::WndProc(M);
    }
    std::vector<std::pair<HWND, int>> Asked;
    LRESULT Answer = 0;
};

template <class T>
T* SkinnerOf(vcl::TComponent* C) {
    for (vcl::TComponent* X : C->ComponentList())
        if (auto* S = dynamic_cast<T*>(X)) return S;
    return nullptr;
}

// Sends a left click at a client point of the window.
void ClickAt(HWND Wnd, POINT P) {
    const LPARAM L = MAKELPARAM(P.x, P.y);
    SendMessageW(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, L);
    SendMessageW(Wnd, WM_LBUTTONUP, 0, L);
}

}  // namespace tabskintest

class TabSkinners : public ::testing::Test {
protected:
    void SetUp() override {
        SetWindowHost(Host);
        Host->SetIdleAdvancesClock(false);
        FreeSkinManager();
        RegisterTabSkinners();
        // The up-down skinner stands in where no real one is registered.
        if (!IsSkinControlRegistered("TSkinUpDown")) {
            RegisterSkinControl("TSkinUpDown", [](vcl::TComponent* O) -> TSkinControl* {
                return new tabskintest::TStandInUpDown(O);
            });
            StandIn = true;
        }
        tabskintest::ArrowLog = {};
        Skin = skintest::MainWindowSkinData();
        ASSERT_FALSE(Skin->Empty);
        ASSERT_TRUE(Skin->tab && !Skin->tab->Map.Empty() && !Skin->tab->MaskMap.Empty());
        ASSERT_EQ(Skin->tab->style, 0);
        StartSkinDraw();
    }
    void TearDown() override {
        Skin.reset();
        if (StandIn) UnRegisterSkinControl("TSkinUpDown");
        StopSkinDraw();
        FreeSkinManager();
        SetWindowHost(std::make_shared<TNullHost>());
    }
    // A shown form of 400 x 300.
    static void Prepare(vcl::TForm& F) {
        F.SetClientSize(400, 300);
        F.Show();
    }
    // Skins a shown form the way the manager does.
    TWndSkinForm* SkinForm(vcl::TForm& F) {
        auto* SF = new TWndSkinForm(&F);
        SF->Hwnd = F.Handle();
        SF->formclass = vcl::Widen(F.ClassName());
        SF->InitTform(Skin.get(), &F);
        SendMessageW(F.Handle(), SM_SKINSTART, 0, 1000);
        return SF;
    }
    uint32_t Face() const { return ResolveSkinColor(Skin->Colors[3]); }
    void Run() { vcl::Application()->ProcessMessages(); }

    std::shared_ptr<TNullHost> Host = std::make_shared<TNullHost>();
    std::unique_ptr<TSkinData> Skin;
    bool StandIn = false;
};

TEST(TabSkinnerGeometry, Tables) {
    using namespace skintabs;
    // The tab side of a style.
    struct TPosRow {
        DWORD Style;
        TSkinTabPosition Want;
    };
    for (const TPosRow& R :
         {TPosRow{0, StTop}, TPosRow{TCS_BOTTOM, Stbottom}, TPosRow{TCS_VERTICAL, Stleft},
          TPosRow{TCS_BOTTOM | TCS_VERTICAL, Stright}, TPosRow{TCS_BUTTONS | TCS_MULTILINE, StTop}})
        EXPECT_EQ(PositionOfStyle(R.Style), R.Want) << R.Style;

    // Border, strip and a tab in strip coordinates for a 200 x 100 window
    // whose display area is (10, 30, 190, 90) turned to each side.
    struct TSideRow {
        TSkinTabPosition Pos;
        RECT Display, Border, Strip;
        SIZE Lying;
        RECT Tab, InStrip;
    };
    const RECT Rc{0, 0, 200, 100};
    const std::vector<TSideRow> Sides = {
        {StTop,
         {10, 30, 190, 90},
         {6, 27, 194, 94},
         {0, 0, 200, 27},
         {200, 27},
         {2, 2, 40, 24},
         {2, 3, 40, 25}},
        {Stbottom,
         {10, 10, 190, 70},
         {6, 6, 194, 73},
         {0, 73, 200, 100},
         {200, 27},
         {2, 76, 40, 98},
         {2, 2, 40, 24}},
        {Stleft,
         {30, 10, 190, 90},
         {27, 6, 194, 94},
         {0, 0, 27, 100},
         {100, 27},
         {2, 2, 24, 40},
         {60, 2, 98, 24}},
        {Stright,
         {10, 10, 170, 90},
         {6, 6, 173, 94},
         {173, 0, 200, 100},
         {100, 27},
         {176, 2, 198, 40},
         {1, 2, 39, 24}},
    };
    for (const TSideRow& R : Sides) {
        SCOPED_TRACE(int(R.Pos));
        const RECT B = BorderRect(R.Display, R.Pos);
        EXPECT_EQ(
            std::vector<LONG>({B.left, B.top, B.right, B.bottom}),
            std::vector<LONG>({R.Border.left, R.Border.top, R.Border.right, R.Border.bottom}));
        const RECT S = StripRect(Rc, B, R.Pos);
        EXPECT_EQ(std::vector<LONG>({S.left, S.top, S.right, S.bottom}),
                  std::vector<LONG>({R.Strip.left, R.Strip.top, R.Strip.right, R.Strip.bottom}));
        const SIZE L = LyingStripSize(S, R.Pos);
        EXPECT_EQ(L.cx, R.Lying.cx);
        EXPECT_EQ(L.cy, R.Lying.cy);
        const RECT T = TabInStrip(R.Tab, R.Pos, B, Rc);
        EXPECT_EQ(
            std::vector<LONG>({T.left, T.top, T.right, T.bottom}),
            std::vector<LONG>({R.InStrip.left, R.InStrip.top, R.InStrip.right, R.InStrip.bottom}));
    }

    // Cells and close boxes.
    EXPECT_EQ(TabCell(1, 1), 2);
    EXPECT_EQ(TabCell(0, 1), 1);
    EXPECT_EQ(TabCell(0, -1), 1);
    const RECT Box = CloseBox(RECT{10, 3, 50, 25});
    EXPECT_EQ(std::vector<LONG>({Box.left, Box.top, Box.right, Box.bottom}),
              std::vector<LONG>({42, 5, 48, 11}));
    // Overlapping boxes answer highest first; edges count on the left and
    // top only.
    const std::vector<RECT> Boxes = {{0, 0, 6, 6}, {20, 0, 26, 6}, {3, 3, 9, 9}};
    EXPECT_EQ(CloseBoxHits(Boxes, POINT{4, 4}), (std::vector<int>{2, 0}));
    EXPECT_EQ(CloseBoxHits(Boxes, POINT{6, 0}), (std::vector<int>{}));
    EXPECT_EQ(CloseBoxHits(Boxes, POINT{20, 5}), (std::vector<int>{1}));

    // Tab sets.
    struct TFitRow {
        const char* Label;
        std::vector<int> Widths;
        int First, Start, End, Width;
        bool Arrows;
        std::vector<std::vector<int>> Want;  // index, left, width
    };
    const std::vector<TFitRow> Fits = {
        {"texts 50, 60, 80 in 200", {50, 60, 80}, 0, 0, 0, 200, false, {{0, 0, 59}, {1, 59, 69}}},
        {"the third fits in 217",
         {50, 60, 80},
         0,
         0,
         0,
         217,
         false,
         {{0, 0, 59}, {1, 59, 69}, {2, 128, 89}}},
        {"arrows want 12 more", {50, 60, 80}, 0, 0, 0, 217, true, {{0, 0, 59}, {1, 59, 69}}},
        {"neither later tab fits", {50, 120, 30}, 0, 0, 0, 97, false, {{0, 0, 59}}},
        {"a skipped tab leaves room for the next",
         {50, 120, 30},
         0,
         0,
         0,
         98,
         false,
         {{0, 0, 59}, {2, 59, 39}}},
        {"margins", {50, 60}, 0, 10, 20, 200, false, {{0, 10, 59}, {1, 69, 69}}},
        {"from the first shown", {50, 60, 80}, 1, 0, 0, 200, false, {{1, 0, 69}, {2, 69, 89}}},
        {"a first index past the end", {50}, 5, 0, 0, 200, false, {}},
        {"nothing fits", {50}, 0, 0, 0, 58, false, {}},
    };
    for (const TFitRow& R : Fits) {
        SCOPED_TRACE(R.Label);
        std::vector<std::vector<int>> Got;
        for (const TTabSetSlot& S :
             LayoutTabSet(R.Widths, R.First, R.Start, R.End, R.Width, R.Arrows))
            Got.push_back({S.Index, S.Left, S.Width});
        EXPECT_EQ(Got, R.Want);
    }
}

TEST_F(TabSkinners, PositionsCloseFit) {
    using namespace tabskintest;

    // --- pgc1: every tab hidden, so only the border is drawn ------------------------
    {
        SCOPED_TRACE("pgc1");
        app::TForm_main Form(nullptr);
        Form.Show();
        SkinForm(Form);
        auto* S = SkinnerOf<TSkinTab>(Form.pgc1);
        ASSERT_NE(S, nullptr);
        for (vcl::TTabSheet* P : {Form.ts1, Form.ts2, Form.ts3, Form.ts4})
            EXPECT_NE(SkinnerOf<TSkinTabSheet>(P), nullptr);
        const HWND Wnd = Form.pgc1->Handle();
        ASSERT_EQ(SendMessageW(Wnd, TCM_GETITEMCOUNT, 0, 0), 0);
        const TPicture Got = Painted(Wnd);
        const TPicture Want = Expected(Wnd, *Skin, StTop, -1, Rgb(Form.pgc1->Parent()->Color()));
        EXPECT_EQ(skindrawtest::Diff(Got, Want), "");
        // The strip is one row of the parent's colour; the rest is border.
        EXPECT_EQ(Got.At(Got.W / 2, 0), Rgb(Form.Color()));
        EXPECT_EQ(Got.At(Got.W / 2, 1), Want.At(Got.W / 2, 1));
    }

    // --- Every side, the focused tab in cell 2 -------------------------------------------
    vcl::TForm F(nullptr);
    Prepare(F);
    struct TSideRow {
        const char* Label;
        DWORD Style;
        TSkinTabPosition Pos;
        int W, H;
        int Select, Focus;
    };
    for (const TSideRow& R : {TSideRow{"top", 0, StTop, 240, 150, 1, 1},
                              TSideRow{"bottom", TCS_BOTTOM, Stbottom, 240, 150, 2, 2},
                              TSideRow{"left", TCS_VERTICAL, Stleft, 150, 240, 1, 1},
                              TSideRow{"right", TCS_VERTICAL | TCS_BOTTOM, Stright, 150, 240, 0, 0},
                              // Buttons keep the focus apart from the selection.
                              TSideRow{"focus apart", TCS_BUTTONS, StTop, 240, 150, 0, 2}}) {
        SCOPED_TRACE(R.Label);
        HWND Wnd = TabWindow(F.Handle(), R.Style, R.W, R.H, 3);
        SendMessageW(Wnd, TCM_SETCURSEL, WPARAM(R.Select), 0);
        if (R.Focus != R.Select) SendMessageW(Wnd, TCM_SETCURFOCUS, WPARAM(R.Focus), 0);
        ASSERT_EQ(SendMessageW(Wnd, TCM_GETCURFOCUS, 0, 0), R.Focus);
        TSkinControl* S = CreateSkinControl("TSkinTab", &F);
        ASSERT_NE(S, nullptr);
        S->Inithwnd(Wnd, Skin.get(), nullptr, nullptr);
        EXPECT_EQ(static_cast<TSkinTab*>(S)->Position, R.Pos);
        const TPicture Got = Painted(Wnd);
        EXPECT_EQ(skindrawtest::Diff(Got, Expected(Wnd, *Skin, R.Pos, R.Focus, Face())), "");
        // The picture is composed in a bitmap kept for the next paint.
        const TBitmap* Kept = &static_cast<TSkinTab*>(S)->Drawtemp;
        EXPECT_FALSE(Kept->Empty());
        EXPECT_EQ(skindrawtest::Diff(Painted(Wnd), Got), "");
        delete S;
        DestroyWindow(Wnd);
    }

    // --- Close boxes ------------------------------------------------------------------------
    struct TCloseRow {
        const char* Label;
        intptr_t Tag;
        DWORD AddStyle;
        bool PageControl;
        bool Shows;
    };
    for (const TCloseRow& R : {TCloseRow{"tag 7777, tabs on top", 7777, 0, true, true},
                               TCloseRow{"another tag", 7776, 0, true, false},
                               TCloseRow{"tabs at the bottom", 7777, TCS_BOTTOM, true, false},
                               TCloseRow{"a plain tab control", 7777, 0, false, false}}) {
        SCOPED_TRACE(R.Label);
        vcl::TForm G(nullptr);
        Prepare(G);
        vcl::TWinControl* C = R.PageControl
                                  ? static_cast<vcl::TWinControl*>(new vcl::TPageControl(&G))
                                  : new vcl::TCustomTabControl(&G);
        C->SetParent(&G);
        C->SetBounds(8, 8, 240, 150);
        C->SetTag(R.Tag);
        if (R.AddStyle)
            SetWindowLongW(C->Handle(), GWL_STYLE,
                           GetWindowLongW(C->Handle(), GWL_STYLE) | R.AddStyle);
        TSkinControl* S = CreateSkinControl("TSkinTab", C);
        S->Init(nullptr, Skin.get(), nullptr, false);
        EXPECT_EQ(static_cast<TSkinTab*>(S)->showclose, R.Shows);
    }
    {
        SCOPED_TRACE("a plain tab control");
        vcl::TForm G(nullptr);
        Prepare(G);
        auto* Tabs = new vcl::TCustomTabControl(&G);
        Tabs->SetParent(&G);
        Tabs->SetBounds(8, 8, 240, 150);
        auto* Block = new TBlock(&G);
        Block->SetParent(Tabs);
        Block->SetBounds(20, 40, 30, 20);
        TSkinControl* S = CreateSkinControl("TSkinTab", Tabs);
        S->kind = 2;
        S->Init(nullptr, Skin.get(), nullptr, false);
        // Its graphic controls are drawn over the skin.
        const TPicture Got = Painted(Tabs->Handle());
        for (int Y = 40; Y < 60; ++Y)
            for (int X = 20; X < 50; ++X) ASSERT_EQ(Got.At(X, Y), 0x0000C0u) << X << "," << Y;
        EXPECT_NE(Got.At(60, 70), 0x0000C0u);
        S->kind = 0;
        EXPECT_NE(Painted(Tabs->Handle()).At(30, 50), 0x0000C0u);
    }
    {
        SCOPED_TRACE("closing pages");
        TCloseForm G(nullptr);
        Prepare(G);
        auto* Pages = new vcl::TPageControl(&G);
        Pages->SetParent(&G);
        Pages->SetBounds(8, 8, 300, 150);
        Pages->SetTag(7777);
        std::vector<vcl::TTabSheet*> Sheet;
        for (int I = 0; I < 5; ++I) {
            auto* P = new vcl::TTabSheet(&G);
            P->SetPageControl(Pages);
            Sheet.push_back(P);
        }
        Pages->SetActivePageIndex(0);
        Run();
        TWndSkinForm* SF = SkinForm(G);
        auto* S = SkinnerOf<TSkinTab>(Pages);
        ASSERT_NE(S, nullptr);
        ASSERT_TRUE(S->showclose);
        const size_t Listed = SF->Controllist.size();
        const HWND Wnd = Pages->Handle();

        // Each tab has its box, drawn with both diagonals.
        const TPicture Got = Painted(Wnd);
        EXPECT_EQ(skindrawtest::Diff(Got, Expected(Wnd, *Skin, StTop, 0, Rgb(G.Color()), true)),
                  "");
        ASSERT_EQ(S->CloseRect.size(), 5u);
        auto Centre = [&](int Tab) {
            const RECT& B = S->CloseRect[size_t(Tab)];
            return POINT{(B.left + B.right) / 2, (B.top + B.bottom) / 2};
        };

        // A click beside the box selects the tab as usual.
        RECT Tab1;
        SendMessageW(Wnd, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&Tab1));
        ClickAt(Wnd, POINT{Tab1.left + 3, Tab1.bottom - 3});
        EXPECT_EQ(Pages->ActivePageIndex(), 1);
        EXPECT_TRUE(G.Asked.empty());

        // A click on tab 3's box asks the form, frees page 3, selects nothing.
        Painted(Wnd);
        ClickAt(Wnd, Centre(3));
        ASSERT_EQ(G.Asked.size(), 1u);
        EXPECT_EQ(G.Asked[0].first, Wnd);
        EXPECT_EQ(G.Asked[0].second, 3);
        EXPECT_EQ(Pages->PageCount(), 4);
        EXPECT_EQ(Pages->ActivePageIndex(), 1);
        EXPECT_EQ(Pages->Pages(3), Sheet[4]);
        // The page's skinner went with it and left the form skinner's list.
        EXPECT_EQ(SF->Controllist.size(), Listed - 1);

        // The form may keep a page.
        G.Answer = 1;
        Painted(Wnd);
        ClickAt(Wnd, Centre(0));
        EXPECT_EQ(Pages->PageCount(), 4);
        EXPECT_EQ(G.Asked.back().second, 0);
        G.Answer = 0;

        // A hidden tab: tab 1 now shows page 2, which is the one closed.
        Sheet[1]->SetTabVisible(false);
        Painted(Wnd);
        ASSERT_EQ(S->CloseRect.size(), 3u);
        G.Asked.clear();
        ClickAt(Wnd, Centre(1));
        EXPECT_EQ(G.Asked, (std::vector<std::pair<HWND, int>>{{Wnd, 2}}));
        ASSERT_EQ(Pages->PageCount(), 3);
        EXPECT_EQ(Pages->Pages(0), Sheet[0]);
        EXPECT_EQ(Pages->Pages(1), Sheet[1]);
        EXPECT_EQ(Pages->Pages(2), Sheet[4]);

        // Boxes that overlap close their pages from the highest down.
        Sheet[1]->SetTabVisible(true);
        Painted(Wnd);
        ASSERT_EQ(S->CloseRect.size(), 3u);
        S->CloseRect[2] = S->CloseRect[0];
        G.Asked.clear();
        ClickAt(Wnd, Centre(0));
        EXPECT_EQ(G.Asked, (std::vector<std::pair<HWND, int>>{{Wnd, 2}, {Wnd, 0}}));
        ASSERT_EQ(Pages->PageCount(), 1);
        EXPECT_EQ(Pages->Pages(0), Sheet[1]);
        EXPECT_EQ(SF->Controllist.size(), Listed - 4);
    }

    // --- The pictures follow the tab side and the skin ------------------------------------
    {
        SCOPED_TRACE("side and skin changed");
        HWND Wnd = TabWindow(F.Handle(), 0, 240, 150, 3);
        auto* S = static_cast<TSkinTab*>(CreateSkinControl("TSkinTab", &F));
        S->Inithwnd(Wnd, Skin.get(), nullptr, nullptr);
        Painted(Wnd);
        SetWindowLongW(Wnd, GWL_STYLE, GetWindowLongW(Wnd, GWL_STYLE) | TCS_BOTTOM);
        EXPECT_EQ(skindrawtest::Diff(Painted(Wnd), Expected(Wnd, *Skin, Stbottom, 0, Face())), "");
        // A skin without a border picture leaves none of the old one.
        ASSERT_FALSE(S->borderbmp.Empty());
        auto Other = skintest::MainWindowSkinData();
        Other->tab->MaskMap.SetSize(0, 0);
        S->fsd = Other.get();
        S->SkinChange();
        EXPECT_TRUE(S->borderbmp.Empty());
        EXPECT_FALSE(S->tabbmp.Empty());
        delete S;
        DestroyWindow(Wnd);
    }

    // --- Scroll arrows keep their own look ---------------------------------------------
    for (bool Visible : {true, false}) {
        SCOPED_TRACE(Visible ? "arrows shown" : "arrows hidden");
        HWND Wnd = TabWindow(F.Handle(), 0, 240, 150, 3);
        const RECT At{190, 2, 230, 22};
        HWND Arrows = ArrowsWindow(Wnd, At, Visible);
        TSkinControl* S = CreateSkinControl("TSkinTab", &F);
        S->Inithwnd(Wnd, Skin.get(), nullptr, nullptr);
        const TPicture Got = Painted(Wnd);
        TPicture Want = Expected(Wnd, *Skin, StTop, 0, Face());
        if (Visible) FillBox(Want, At, Untouched);
        EXPECT_EQ(skindrawtest::Diff(Got, Want), "");
        if (StandIn) {
            // One up-down skinner for the arrows, however often painted.
            Painted(Wnd);
            EXPECT_EQ(ArrowLog.Made, 1);
            EXPECT_EQ(ArrowLog.Wnd, Arrows);
            EXPECT_EQ(ArrowLog.Dir, 0);
            ArrowLog = {};
        }
        delete S;
        DestroyWindow(Wnd);
    }

    // --- A tab set shows the tabs that fit ----------------------------------------------
    for (bool WithArrows : {false, true}) {
        SCOPED_TRACE(WithArrows ? "tab set with arrows" : "tab set");
        vcl::TForm G(nullptr);
        Prepare(G);
        auto* Set = new TTestTabSet(&G, WithArrows);
        Set->SetParent(&G);
        Set->SetTabs(u"Alpha\r\nBeta\r\nGamma delta");
        Set->SetTabIndex(1);
        vcl::TCanvas Measure;
        TBitmap Scratch(4, 4);
        Measure.SetHandle(Scratch.Canvas().Handle());
        Measure.Font().Assign(*Set->Font());
        std::vector<int> Ws;
        for (const char16_t* T : {u"Alpha", u"Beta", u"Gamma delta"})
            Ws.push_back(Measure.TextWidth(T));
        Measure.SetHandle(nullptr);
        ASSERT_GT(Ws[2], Ws[1]);
        // One pixel short of the third tab; with the arrows, of the second,
        // which want 12 pixels more.
        const int Width = WithArrows ? Ws[0] + Ws[1] + 30 - 1 : Ws[0] + Ws[1] + Ws[2] + 27 - 1;
        Set->SetBounds(8, 8, Width, 22);
        TSkinControl* S = CreateSkinControl("TSkinTab31", Set);
        ASSERT_NE(S, nullptr);
        S->Init(nullptr, Skin.get(), nullptr, false);
        const TPicture Got = Painted(Set->Handle());
        const TPicture Map = Flipped(TPicture(Skin->tab->Map));
        TPicture Want(Width, 22, Face());
        const int Shown = WithArrows ? 1 : 2;
        int X = 0;
        for (int I = 0; I < Shown; ++I) {
            skindrawtest::Paste(
                Want, X, 0,
                NineGrid(CellOf(Map, I == 1 ? 2 : 1, 5), Ws[size_t(I)] + 9, 22, Skin->tab->r),
                Skin->tab->trans == 1);
            X += Ws[size_t(I)] + 9;
        }
        // The tab edges (the captions lie between them) and what follows.
        for (int Y = 0; Y < 22; ++Y) {
            int L = 0;
            for (int I = 0; I < Shown; ++I) {
                const int R = L + Ws[size_t(I)] + 9;
                for (int Xe : {L, L + 1, L + 2, R - 3, R - 2, R - 1})
                    EXPECT_EQ(Got.At(Xe, Y), Want.At(Xe, Y)) << Xe << "," << Y;
                L = R;
            }
            for (int Xe = L; Xe < Width; ++Xe) ASSERT_EQ(Got.At(Xe, Y), Face()) << Xe << "," << Y;
        }
        if (StandIn && WithArrows) {
            EXPECT_EQ(ArrowLog.Made, 1);
            EXPECT_EQ(ArrowLog.Wnd, Set->Arrows->Handle());
            EXPECT_EQ(ArrowLog.Dir, 1);
        }
        ArrowLog = {};
    }

    // --- Button-style page controls, pages, the other family ----------------------------
    {
        SCOPED_TRACE("tab buttons");
        vcl::TForm G(nullptr);
        Prepare(G);
        auto* Pages = new vcl::TPageControl(&G);
        Pages->SetParent(&G);
        Pages->SetBounds(8, 8, 240, 150);
        Pages->SetStyle(vcl::tsButtons);
        for (int I = 0; I < 3; ++I) (new vcl::TTabSheet(&G))->SetPageControl(Pages);
        Pages->SetActivePageIndex(2);
        const HWND Wnd = Pages->Handle();
        const TPicture Plain = Painted(Wnd);
        TSkinControl* S = CreateSkinControl("TSkinTabBtn", Pages);
        S->Init(nullptr, Skin.get(), nullptr, false);
        const TPicture Got = Painted(Wnd);
        RECT A = WindowBox(Wnd);
        SendMessageW(Wnd, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&A));
        const int StripH = A.top - 4 + 1;
        TPicture Want(Got.W, StripH, Face());
        TDataSkinButton& Btn = *Skin->Button;
        const TPicture Map(Btn.Map);
        for (int I = 0; I < 3; ++I) {
            RECT R;
            SendMessageW(Wnd, TCM_GETITEMRECT, WPARAM(I), reinterpret_cast<LPARAM>(&R));
            skindrawtest::Paste(
                Want, R.left, R.top + 1,
                NineGrid(CellOf(Map, I == 2 ? 2 : 1, 5), R.right - R.left, R.bottom - R.top, Btn.r),
                Btn.trans == 1);
        }
        TPicture Strip(Got.W, StripH);
        for (int Y = 0; Y < StripH; ++Y)
            for (int X = 0; X < Got.W; ++X) Strip.At(X, Y) = Got.At(X, Y);
        EXPECT_EQ(skindrawtest::Diff(Strip, Want), "");
        // Below the strip the control is left as it was.
        EXPECT_EQ(Got.At(Got.W / 2, Got.H - 2), Untouched);
        // Given back, the control draws itself again.
        delete S;
        EXPECT_EQ(skindrawtest::Diff(Painted(Wnd), Plain), "");
    }
    {
        SCOPED_TRACE("tab sheet");
        vcl::TForm G(nullptr);
        Prepare(G);
        auto* Pages = new vcl::TPageControl(&G);
        Pages->SetParent(&G);
        Pages->SetBounds(8, 8, 240, 150);
        auto* Sheet = new vcl::TTabSheet(&G);
        Sheet->SetPageControl(Pages);
        Pages->SetActivePage(Sheet);
        Sheet->SetColor(0x00102030);
        auto* Block = new TBlock(&G);
        Block->SetParent(Sheet);
        Block->SetBounds(10, 12, 30, 20);
        Run();
        const HWND Wnd = Sheet->Handle();
        const TPicture Plain = Painted(Wnd);
        TSkinControl* S = CreateSkinControl("TSkinTabSheet", Sheet);
        S->Init(nullptr, Skin.get(), nullptr, false);
        const TPicture Got = Painted(Wnd);
        TPicture Want(Got.W, Got.H, Face());
        FillBox(Want, RECT{10, 12, 40, 32}, 0x0000C0);
        EXPECT_EQ(skindrawtest::Diff(Got, Want), "");
        // The background is erased in the face colour.
        TBitmap Erased(Got.W, Got.H);
        EXPECT_EQ(
            SendMessageW(Wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(Erased.Canvas().Handle()), 0),
            1);
        EXPECT_EQ(uint32_t(Erased.GetPixel(Got.W - 1, Got.H - 1)), Face());
        delete S;
        EXPECT_EQ(skindrawtest::Diff(Painted(Wnd), Plain), "");
    }
    {
        SCOPED_TRACE("the other family's page control");
        vcl::TForm G(nullptr);
        Prepare(G);
        auto* Adv = new TTestAdvPage(&G);
        Adv->SetParent(&G);
        Adv->SetBounds(8, 8, 240, 150);
        Adv->SetColor(0x00123456);
        HWND Arrows = ArrowsWindow(Adv->Handle(), RECT{200, 2, 236, 20}, true);
        TSkinControl* S = CreateSkinControl("TSkinAdvPage", Adv);
        S->kind = 4;
        S->Init(nullptr, Skin.get(), nullptr, true);
        EXPECT_EQ(S->skinstate, 1);
        EXPECT_EQ(Adv->Color(), TColor(Skin->Colors[3]));
        const TPicture Map(Skin->tab->Map);
        auto CheckPicture = [&](TTabPicture* P, int Cell) {
            ASSERT_NE(P, nullptr);
            EXPECT_EQ(skindrawtest::Diff(TPicture(P->Bitmap),
                                         NineGrid(CellOf(Map, Cell, 5), 100, 21, Skin->tab->r)),
                      "");
        };
        CheckPicture(Adv->Back(), 1);
        CheckPicture(Adv->Active(), 2);
        // A new skin hands the pictures again.
        Adv->SetBack(nullptr);
        S->SkinChange();
        CheckPicture(Adv->Back(), 1);
        // The control paints itself; the skinner only looks after the arrows.
        Painted(Adv->Handle());
        if (StandIn) {
            EXPECT_EQ(ArrowLog.Wnd, Arrows);
        }
        // Given back: no pictures, the control's own colour.
        S->Unsubclass();
        EXPECT_EQ(Adv->Back(), nullptr);
        EXPECT_EQ(Adv->Active(), nullptr);
        EXPECT_EQ(Adv->Color(), TColor(0x00123456));
        delete S;
        // Without kind 4 no pictures are handed over.
        S = CreateSkinControl("TSkinAdvPage", Adv);
        S->Init(nullptr, Skin.get(), nullptr, true);
        EXPECT_EQ(Adv->Back(), nullptr);
        delete S;
    }
}

}  // namespace velmo

namespace velmo {

TEST_F(TabSkinners, CaptionColours) {
    using namespace tabskintest;
    // Pixels of exactly colour C inside R.
    auto Count = [](const TPicture& P, RECT R, uint32_t C) {
        int N = 0;
        for (int Y = R.top; Y < R.bottom; ++Y)
            for (int X = R.left; X < R.right; ++X) N += P.At(X, Y) == C;
        return N;
    };
    constexpr uint32_t Normal = 0x0000FF, Over = 0x00FF00, Down = 0xFF0000;
    Skin->tab->Normalcolor2 = Normal;
    Skin->tab->Overcolor2 = Over;
    vcl::TForm F(nullptr);
    Prepare(F);
    auto TextTabs = [&](DWORD Style) {
        HWND Wnd = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | Style, 8, 8, 300,
                                   150, F.Handle(), nullptr, nullptr, nullptr);
        for (int I = 0; I < 2; ++I) {
            std::u16string Text = u"MWMWM";
            TCITEMW Item;
            Item.mask = TCIF_TEXT;
            Item.pszText = reinterpret_cast<LPWSTR>(Text.data());
            SendMessageW(Wnd, TCM_INSERTITEMW, WPARAM(I), reinterpret_cast<LPARAM>(&Item));
        }
        SendMessageW(Wnd, TCM_SETCURSEL, 1, 0);
        return Wnd;
    };
    auto TabBox = [](HWND Wnd, int I) {
        RECT R;
        SendMessageW(Wnd, TCM_GETITEMRECT, WPARAM(I), reinterpret_cast<LPARAM>(&R));
        return RECT{R.left, R.top + 1, R.right, R.bottom + 1};
    };
    struct TRow {
        const char* Label;
        DWORD Style;
        uint32_t First, Second;  // the colours of tab 0 and of the focused tab 1
    };
    for (const TRow& R :
         {TRow{"enabled", 0, Normal, Over},
          TRow{"disabled", WS_DISABLED, Rgb(vcl::clBtnShadow), Rgb(vcl::clBtnShadow)}}) {
        SCOPED_TRACE(R.Label);
        HWND Wnd = TextTabs(R.Style);
        TSkinControl* S = CreateSkinControl("TSkinTab", &F);
        S->Inithwnd(Wnd, Skin.get(), nullptr, nullptr);
        const TPicture Got = Painted(Wnd);
        EXPECT_GT(Count(Got, TabBox(Wnd, 0), R.First), 0);
        EXPECT_GT(Count(Got, TabBox(Wnd, 1), R.Second), 0);
        if (R.First != R.Second) {
            EXPECT_EQ(Count(Got, TabBox(Wnd, 0), R.Second), 0);
            EXPECT_EQ(Count(Got, TabBox(Wnd, 1), R.First), 0);
        }
        delete S;
        DestroyWindow(Wnd);
    }

    // Button tabs: the skin's colours only where it asks for them, black
    // otherwise.
    struct TBtnRow {
        const char* Label;
        bool NewNormal, NewDown;
        uint32_t First, Second;
    };
    for (const TBtnRow& R :
         {TBtnRow{"both", true, true, Normal, Down}, TBtnRow{"normal only", true, false, Normal, 0},
          TBtnRow{"neither", false, false, 0, 0}}) {
        SCOPED_TRACE(R.Label);
        Skin->Button->Normalcolor2 = Normal;
        Skin->Button->Downcolor2 = Down;
        Skin->Button->newnormal = R.NewNormal;
        Skin->Button->newdown = R.NewDown;
        HWND Wnd = TextTabs(0);
        TSkinControl* S = CreateSkinControl("TSkinTabBtn", &F);
        S->Inithwnd(Wnd, Skin.get(), nullptr, nullptr);
        const TPicture Got = Painted(Wnd);
        EXPECT_GT(Count(Got, TabBox(Wnd, 0), R.First), 0);
        EXPECT_GT(Count(Got, TabBox(Wnd, 1), R.Second), 0);
        delete S;
        DestroyWindow(Wnd);
    }
}

}  // namespace velmo
