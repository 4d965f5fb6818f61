// The base of the control skinners: its three ways of attaching, the
// routing of messages (the switch message, the skip query, the end of the
// window), the colour it borrows, the paint pipeline, its drawing methods
// and helpers, and that a skinner is freed once whoever goes first.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "platform/fonts/DCText.h"
#include "platform/ui/ImageLists.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/StdCtrls.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinComponent.h"
#include "skin/SkinControl.h"
#include "skin/SkinForm.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "tests/skin/ControlSkinTestSupport.h"

namespace velmo {
namespace skinbasetest {

constexpr TColor OwnLook = RGB(200, 30, 30);
constexpr TColor SkinLook = RGB(20, 160, 60);

// Skinners alive and freed.
int Alive = 0;
int Freed = 0;

// A skinner that paints the whole window in one colour, or fails.
class TProbeSkinner : public TSkinControl {
public:
    explicit TProbeSkinner(vcl::TComponent* AOwner) : TSkinControl(AOwner) { ++Alive; }
    ~TProbeSkinner() override {
        --Alive;
        ++Freed;
    }
    const char* ClassName() const override { return "TProbeSkinner"; }
    void DrawControl(HDC dc, const RECT& rc) override {
        ++Paints;
        if (Throw) throw std::runtime_error("the painter failed");
        FillColor(dc, rc, SkinLook);
    }
    bool Throw = false;
    int Paints = 0;
};

// A windowed control with a look of its own that records what reaches its
// own handling.
class TBox : public vcl::TCustomControl {
public:
    using vcl::TCustomControl::TCustomControl;
    const char* ClassName() const override { return "TBox"; }
    void WndProc(vcl::TMessage& M) override {
        Seen.push_back(M.Msg);
        if (OnOwn) OnOwn(M.Msg);
        vcl::TCustomControl::WndProc(M);
    }
    bool Saw(UINT Msg) const { return std::count(Seen.begin(), Seen.end(), Msg) > 0; }
    std::vector<UINT> Seen;
    std::function<void(UINT)> OnOwn;

protected:
    void Paint() override {
        Canvas().Brush().Color = OwnLook;
        Canvas().Brush().Style = bsSolid;
        Canvas().FillRect(ClientRect());
    }
};

class TSpot : public vcl::TGraphicControl {
public:
    using vcl::TGraphicControl::TGraphicControl;
    const char* ClassName() const override { return "TSpot"; }
    void WndProc(vcl::TMessage& M) override {
        Seen.push_back(M.Msg);
        vcl::TGraphicControl::WndProc(M);
    }
    std::vector<UINT> Seen;
};

// What a bare window's own procedure received.
std::vector<UINT>& BareSeen() {
    static std::vector<UINT> S;
    return S;
}

LRESULT BareProc(HWND W, UINT M, WPARAM P, LPARAM L) {
    BareSeen().push_back(M);
    return DefWindowProcW(W, M, P, L);
}

bool BareSaw(UINT Msg) { return std::count(BareSeen().begin(), BareSeen().end(), Msg) > 0; }

// The pixel a control shows at a client point, from its top-level
// window's framebuffer.
TColor ShownAt(vcl::TWinControl& C, int X, int Y) {
    HWND Top = GetAncestor(C.Handle(), GA_ROOT);
    const TBitmap* Fb = GetWindowFramebuffer(Top);
    if (!Fb) return -1;
    RECT W{};
    GetWindowRect(Top, &W);
    POINT P{X, Y};
    ClientToScreen(C.Handle(), &P);
    return Fb->GetPixel(P.x - W.left, P.y - W.top) & 0xFFFFFF;
}

void Repaint(vcl::TWinControl& C) {
    InvalidateRect(C.Handle(), nullptr, TRUE);
    UpdateWindow(C.Handle());
    vcl::Application()->ProcessMessages();
}

// A white memory DC over a bitmap, with a control canvas bound to it.
class TPaper {
public:
    TPaper(int W, int H) : Pixels(W, H, pf24bit) {
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) Pixels.SetPixel(X, Y, clWhite);
        Dc = CreateCompatibleDC(nullptr);
        Bitmap = AttachBitmapObject(Pixels);
        OldBitmap = SelectObject(Dc, Bitmap);
        Canvas.SetHandle(Dc);
    }
    ~TPaper() {
        Canvas.SetHandle(nullptr);
        SelectObject(Dc, OldBitmap);
        DeleteDC(Dc);
        DetachBitmapObject(Bitmap);
    }
    TPaper(const TPaper&) = delete;
    TPaper& operator=(const TPaper&) = delete;
    int Count(TColor C) const {
        int N = 0;
        for (int Y = 0; Y < Pixels.Height(); ++Y)
            for (int X = 0; X < Pixels.Width(); ++X) N += (Pixels.GetPixel(X, Y) & 0xFFFFFF) == C;
        return N;
    }

    TBitmap Pixels;
    HDC Dc = nullptr;
    vcl::TCanvas Canvas;

private:
    HBITMAP Bitmap = nullptr;
    HGDIOBJ OldBitmap = nullptr;
};

// The first differing pixel of two papers, or an empty text.
std::string Differs(const TPaper& A, const TPaper& B) {
    for (int Y = 0; Y < A.Pixels.Height(); ++Y)
        for (int X = 0; X < A.Pixels.Width(); ++X)
            if ((A.Pixels.GetPixel(X, Y) & 0xFFFFFF) != (B.Pixels.GetPixel(X, Y) & 0xFFFFFF))
                return std::to_string(X) + "," + std::to_string(Y);
    return "";
}

// Text drawn plainly with its box's top-left at (X, Y): what the caption
// painters must come to.
void PlainText(TPaper& P, int FontHeight, const std::u16string& Text, int X, int Y,
               TColor Colour = clBlack) {
    P.Canvas.Font().SetHeight(FontHeight);
    P.Canvas.Font().SetColor(Colour);
    P.Canvas.Brush().Style = bsClear;
    HDC Dc = P.Canvas.TextHandle();
    SetBkMode(Dc, TRANSPARENT);
    RECT M{X, Y, X + 1000, Y + 1000};
    SkinDrawText(Dc, Text, M, DT_CALCRECT | DT_NOCLIP | DT_SINGLELINE);
    SkinDrawText(Dc, Text, M, DT_NOCLIP | DT_SINGLELINE);
}

SIZE Measure(TPaper& P, int FontHeight, const std::u16string& Text) {
    P.Canvas.Font().SetHeight(FontHeight);
    RECT M{0, 0, 1000, 1000};
    SkinDrawText(P.Canvas.TextHandle(), Text, M, DT_CALCRECT | DT_NOCLIP | DT_SINGLELINE);
    return SIZE{M.right - M.left, M.bottom - M.top};
}

// The main window's controls and the skinner class discovery gives each.
std::map<std::string, std::string> MainWindowTable() {
    std::map<std::string, std::string> T = {{"pnl1", "TSkinBox"},      {"dp1", "TSkinBox"},
                                            {"pgc1", "TSkinTab"},      {"cbb1", "TSkinComBox"},
                                            {"chk1", "TSkinCheckBox"}, {"lst1", "TSkinScrollbar"}};
    for (int I = 1; I <= 17; ++I) T["btn" + std::to_string(I)] = "TSkinButton";
    for (int I = 1; I <= 8; ++I) T["edt" + std::to_string(I)] = "TSkinEdit";
    for (int I = 1; I <= 4; ++I) T["ts" + std::to_string(I)] = "TSkinTabSheet";
    for (int I = 1; I <= 3; ++I) T["grp" + std::to_string(I)] = "TSkinGroupBox";
    return T;
}

using controlskintest::SkinForm;

// Listed skinners serving C.
int ListedFor(const TWndSkinForm& SF, const vcl::TControl* C) {
    return int(std::count_if(SF.Controllist.begin(), SF.Controllist.end(), [C](TSkinControl* S) {
        return S && (S->control == C || S->GControl == C);
    }));
}

int Exceptions = 0;
void CountException(std::exception_ptr) { ++Exceptions; }

class ControlSkinnerBase : public ::testing::Test {
protected:
    void SetUp() override {
        SetWindowHost(Host);
        Host->SetIdleAdvancesClock(false);
        Alive = Freed = Exceptions = 0;
        Data = controlskintest::OwnSkinData();
        ASSERT_FALSE(Data->Empty);
        Face = TColor(Data->Colors[3]);
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetClientSize(320, 240);
        Form->Show();
    }
    void TearDown() override {
        Form.reset();
        Data.reset();
        EXPECT_EQ(Alive, 0);
        vcl::SetControlExceptionHandler(nullptr);
        SetWindowHost(std::make_shared<TNullHost>());
    }
    TBox* NewBox(vcl::TWinControl* Parent = nullptr) {
        auto* B = new TBox(Form.get());
        B->SetParent(Parent ? Parent : Form.get());
        B->SetBounds(10, 10, 80, 40);
        B->HandleNeeded();
        Repaint(*B);
        return B;
    }
    // A skinner attached to a control through its handler chain.
    TProbeSkinner* Attach(TBox* B, bool acolor = false) {
        auto* S = new TProbeSkinner(B);
        S->Init(nullptr, Data.get(), nullptr, acolor);
        return S;
    }

    std::shared_ptr<TNullHost> Host = std::make_shared<TNullHost>();
    std::unique_ptr<TSkinData> Data;
    std::unique_ptr<vcl::TForm> Form;
    TColor Face = 0;
};

TEST_F(ControlSkinnerBase, AttachRouteDetach) {
    {
        SCOPED_TRACE("a windowed control, through its handler chain");
        TBox* B = NewBox();
        EXPECT_EQ(ShownAt(*B, 5, 5), OwnLook);
        const vcl::TWndMethod Own = B->WindowProc();
        TProbeSkinner* S = Attach(B);
        EXPECT_TRUE(S->Inited);
        EXPECT_EQ(S->skinstate, 1);
        EXPECT_EQ(S->control, B);
        EXPECT_EQ(S->hwnd, B->Handle());
        EXPECT_TRUE(S->isunicode);
        EXPECT_FALSE(B->WindowProc() == Own);
        // Attaching again changes nothing.
        const vcl::TWndMethod Hooked = B->WindowProc();
        S->Init(nullptr, Data.get(), nullptr, false);
        EXPECT_TRUE(B->WindowProc() == Hooked);

        // Already skinned: the control is not asked.
        EXPECT_EQ(SendMessageW(B->Handle(), SM_SKINQUERY, 0, 0), 1);
        EXPECT_EQ(B->Perform(SM_SKINQUERY), 1);
        EXPECT_FALSE(B->Saw(SM_SKINQUERY));

        // The skin is painted over the control's own look, the whole
        // window.
        Repaint(*B);
        EXPECT_EQ(ShownAt(*B, 5, 5), SkinLook);
        EXPECT_EQ(ShownAt(*B, 79, 39), SkinLook);

        // Switched off: the control's own look; switched on: repainted at
        // once. The switch never reaches the control.
        SendMessageW(B->Handle(), SM_SKINCONTROL, 0, 0);
        EXPECT_FALSE(S->skinned);
        Repaint(*B);
        EXPECT_EQ(ShownAt(*B, 5, 5), OwnLook);
        const int Before = S->Paints;
        SendMessageW(B->Handle(), SM_SKINCONTROL, 1, 0);
        EXPECT_TRUE(S->skinned);
        EXPECT_GT(S->Paints, Before);
        EXPECT_EQ(ShownAt(*B, 5, 5), SkinLook);
        EXPECT_FALSE(B->Saw(SM_SKINCONTROL));

        // A painter that fails leaves the control's own look, and nothing
        // escapes.
        vcl::SetControlExceptionHandler(&CountException);
        S->Throw = true;
        Repaint(*B);
        EXPECT_EQ(ShownAt(*B, 5, 5), OwnLook);
        EXPECT_EQ(Exceptions, 0);
        vcl::SetControlExceptionHandler(nullptr);

        delete S;
        EXPECT_TRUE(B->WindowProc() == Own);
        EXPECT_EQ(B->Perform(SM_SKINQUERY), 0);

        // A skinner freed by the handling of a message it passed on runs
        // nothing of its own afterwards.
        TProbeSkinner* Doomed = Attach(B);
        B->OnOwn = [&](UINT Msg) {
            if (Msg == WM_SETTEXT && Doomed) {
                delete Doomed;
                Doomed = nullptr;
            }
        };
        SetWindowTextW(B->Handle(), u"gone");
        EXPECT_EQ(Doomed, nullptr);
        EXPECT_TRUE(B->WindowProc() == Own);
        B->OnOwn = nullptr;
        delete B;
    }
    {
        SCOPED_TRACE("a bare window, through its window procedure");
        WNDCLASSEXW C;
        C.lpfnWndProc = &BareProc;
        C.lpszClassName = u"SkinBaseBare";
        ASSERT_NE(RegisterClassExW(&C), 0);
        HWND W = CreateWindowExW(0, u"SkinBaseBare", u"Bare one", WS_CHILD | WS_VISIBLE, 100, 10,
                                 60, 30, Form->Handle(), nullptr, nullptr, nullptr);
        ASSERT_NE(W, nullptr);
        const LONG_PTR Own = GetWindowLongW(W, GWL_WNDPROC);
        auto* SF = new TWndSkinForm(nullptr);
        SF->Hwnd = Form->Handle();
        auto* S = new TProbeSkinner(SF);
        S->Inithwnd(W, Data.get(), nullptr, SF);
        EXPECT_TRUE(S->Inited);
        EXPECT_EQ(S->skinstate, 1);
        EXPECT_TRUE(S->enabled);
        EXPECT_EQ(S->caption, u"Bare one");
        EXPECT_NE(S->FObjectInst, nullptr);
        EXPECT_EQ(GetWindowLongW(W, GWL_WNDPROC), LONG_PTR(S->FObjectInst));
        EXPECT_EQ(SF->Controllist, std::vector<TSkinControl*>{S});
        BareSeen().clear();
        EXPECT_EQ(SendMessageW(W, SM_SKINQUERY, 0, 0), 1);
        SendMessageW(W, SM_SKINCONTROL, 0, 0);
        SendMessageW(W, WM_USER + 5, 0, 0);
        EXPECT_FALSE(BareSaw(SM_SKINQUERY));
        EXPECT_FALSE(BareSaw(SM_SKINCONTROL));
        EXPECT_TRUE(BareSaw(WM_USER + 5));
        delete S;
        EXPECT_EQ(GetWindowLongW(W, GWL_WNDPROC), Own);
        EXPECT_TRUE(SF->Controllist.empty());
        EXPECT_EQ(SendMessageW(W, SM_SKINQUERY, 0, 0), 0);
        delete SF;
        DestroyWindow(W);
        UnregisterClassW(u"SkinBaseBare", nullptr);
    }
    {
        SCOPED_TRACE("a graphic control, through its handler chain");
        auto* G = new TSpot(Form.get());
        G->SetParent(Form.get());
        G->SetBounds(200, 10, 40, 20);
        const vcl::TWndMethod Own = G->WindowProc();
        auto* S = new TProbeSkinner(G);
        S->InitGraphicControl(nullptr, Data.get(), nullptr);
        EXPECT_EQ(S->GControl, G);
        EXPECT_EQ(S->hwnd, nullptr);
        EXPECT_EQ(S->skinstate, 1);
        EXPECT_EQ(G->Perform(SM_SKINQUERY), 1);
        G->Perform(SM_SKINCONTROL, 0, 0);
        EXPECT_FALSE(S->skinned);
        EXPECT_EQ(std::count(G->Seen.begin(), G->Seen.end(), SM_SKINQUERY), 0);
        EXPECT_EQ(std::count(G->Seen.begin(), G->Seen.end(), SM_SKINCONTROL), 0);
        delete S;
        EXPECT_TRUE(G->WindowProc() == Own);
        EXPECT_EQ(G->Perform(SM_SKINQUERY), 0);
        delete G;
    }
    {
        SCOPED_TRACE("the colour: kept when the window goes, given back once on unskinning");
        const TColor Original = RGB(1, 2, 3), Later = RGB(4, 5, 6);
        struct TCase {
            const char* What;
            bool SwitchedOff;  // the switch message turned skinning off first
            bool WindowGoes;   // WM_NCDESTROY before the unskinning
            TColor After;      // the control's colour after unskinning
        };
        const TCase Cases[] = {
            {"unskinned", false, false, Original},
            {"switched off, then unskinned", true, false, Original},
            {"the window destroyed, then unskinned", false, true, -1},
        };
        for (const TCase& K : Cases) {
            SCOPED_TRACE(K.What);
            TBox* B = NewBox();
            B->SetColor(Original);
            TProbeSkinner* S = Attach(B, true);
            EXPECT_EQ(B->Color(), Face);
            if (K.SwitchedOff) SendMessageW(B->Handle(), SM_SKINCONTROL, 0, 0);
            if (K.WindowGoes) {
                B->DestroyHandle();
                EXPECT_EQ(S->skinstate, 6);
                EXPECT_FALSE(S->skinned);
                EXPECT_EQ(B->Color(), Face);
            }
            S->Unsubclass();
            EXPECT_FALSE(S->skinned);
            EXPECT_EQ(B->Color(), K.After == -1 ? Face : K.After);
            B->SetColor(Later);
            S->Unsubclass();
            EXPECT_EQ(B->Color(), Later);
            // Unskinned, the chain stays until the skinner goes and lets
            // everything pass.
            EXPECT_EQ(B->Perform(SM_SKINQUERY), 0);
            delete S;
            delete B;
        }
    }
    {
        SCOPED_TRACE("two skinners on one control, taken off in either order");
        for (const bool LowerFirst : {true, false}) {
            SCOPED_TRACE(LowerFirst ? "lower first" : "upper first");
            TBox* B = NewBox();
            const vcl::TWndMethod Own = B->WindowProc();
            TProbeSkinner* Lower = Attach(B);
            TProbeSkinner* Upper = Attach(B);
            EXPECT_EQ(B->Perform(SM_SKINQUERY), 1);
            TProbeSkinner* Stays = LowerFirst ? Upper : Lower;
            delete (LowerFirst ? Lower : Upper);
            EXPECT_EQ(B->Perform(SM_SKINQUERY), 1);
            B->Seen.clear();
            B->Perform(WM_USER + 7);
            EXPECT_TRUE(B->Saw(WM_USER + 7));
            const int Before = Stays->Paints;
            Repaint(*B);
            EXPECT_GT(Stays->Paints, Before);
            EXPECT_EQ(ShownAt(*B, 5, 5), SkinLook);
            delete Stays;
            EXPECT_TRUE(B->WindowProc() == Own);
            EXPECT_EQ(B->Perform(SM_SKINQUERY), 0);
            B->Seen.clear();
            B->Perform(WM_USER + 7);
            EXPECT_TRUE(B->Saw(WM_USER + 7));
            delete B;
        }
    }

    TProbeSkinner S(nullptr);
    {
        SCOPED_TRACE("DrawCaption: centred one pixel high, or from the left");
        // A font whose text is 13 pixels high.
        int Height = 0;
        {
            TPaper P(10, 10);
            for (int H = 8; H <= 24 && !Height; ++H)
                if (Measure(P, H, u"Caption").cy == 13) Height = H;
        }
        ASSERT_NE(Height, 0);
        const std::u16string Text = u"Caption";
        struct TCase {
            UINT Alignment;
            bool Enabled;
        };
        for (const TCase& K :
             {TCase{DT_CENTER, true}, TCase{DT_LEFT, true}, TCase{DT_CENTER, false}}) {
            SCOPED_TRACE(K.Alignment == DT_CENTER ? "centred" : "left");
            TPaper Got(140, 40), Want(140, 40);
            Got.Canvas.Font().SetHeight(Height);
            Got.Canvas.Font().SetColor(clBlack);
            const RECT Rc{10, 5, 110, 25};  // 20 high
            S.DrawCaption(&Got.Canvas, Rc, Text, K.Enabled, false, K.Alignment);
            const SIZE Sz = Measure(Want, Height, Text);
            ASSERT_EQ(Sz.cy, 13);
            const int X = K.Alignment == DT_CENTER ? 10 + (100 - Sz.cx) / 2 : 10;
            const TColor Colour = K.Enabled ? clBlack : vcl::ColorToRGB(vcl::clBtnShadow);
            PlainText(Want, Height, Text, X, 5 + 2, Colour);
            EXPECT_EQ(Differs(Got, Want), "");
            EXPECT_LT(Got.Count(clWhite), 140 * 40);  // text was drawn
        }
    }
    {
        SCOPED_TRACE("DrawImgCaption: image and text placed by alignment");
        TPaper Probe(10, 10);
        // A text 40 pixels wide.
        std::u16string Forty;
        int Height = 0;
        for (int H = 10; H <= 20 && Forty.empty(); ++H)
            for (char16_t Ch :
                 std::u16string(u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"))
                for (int N = 1; N <= 40 && Forty.empty(); ++N)
                    if (Measure(Probe, H, std::u16string(size_t(N), Ch)).cx == 40) {
                        Forty = std::u16string(size_t(N), Ch);
                        Height = H;
                    }
        ASSERT_FALSE(Forty.empty());
        const int TextH = Measure(Probe, Height, Forty).cy;
        HIMAGELIST List = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
        TBitmap Img(16, 16, pf24bit);
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X) Img.SetPixel(X, Y, RGB(0, 0, 250));
        HBITMAP ImgObject = CreateBitmapObject(Img);
        ASSERT_EQ(ImageList_Add(List, ImgObject, nullptr), 0);
        DeleteObject(ImgObject);
        struct TCase {
            int Talign;
            int Image;  // -1: none
            int TextX;  // where the text box starts, from the rectangle's left
        };
        const TCase Cases[] = {
            {1, -1, 30}, {2, -1, 58}, {0, -1, 3}, {0, 0, 3 + 16}, {1, 0, 22 + 16}, {2, 0, 42 + 16},
        };
        S.enabled = true;
        for (const TCase& K : Cases) {
            SCOPED_TRACE("talign " + std::to_string(K.Talign) + " image " +
                         std::to_string(K.Image));
            TPaper Got(140, 40), Want(140, 40);
            Got.Canvas.Font().SetHeight(Height);
            Got.Canvas.Font().SetColor(clBlack);
            const RECT Rc{10, 4, 110, 34};  // 100 x 30
            S.DrawImgCaption(&Got.Canvas, Rc, K.Image >= 0 ? List : nullptr, K.Image, Forty,
                             K.Talign);
            if (K.Image >= 0) {
                const int X = 10 + K.TextX - 16, Y = 4 + (30 - 16) / 2;
                for (int Yy = 0; Yy < 16; ++Yy)
                    for (int Xx = 0; Xx < 16; ++Xx)
                        Want.Pixels.SetPixel(X + Xx, Y + Yy, RGB(0, 0, 250));
            }
            PlainText(Want, Height, Forty, 10 + K.TextX, 4 + (30 - TextH) / 2);
            EXPECT_EQ(Differs(Got, Want), "");
            EXPECT_LT(Got.Count(clWhite) + Got.Count(RGB(0, 0, 250)), 140 * 40);
        }
        // An empty text draws only the image.
        TPaper Got(140, 40);
        S.DrawImgCaption(&Got.Canvas, RECT{10, 4, 110, 34}, List, 0, u"", 0);
        EXPECT_EQ(Got.Count(RGB(0, 0, 250)), 256);
        EXPECT_EQ(Got.Count(clWhite), 140 * 40 - 256);
        ImageList_Destroy(List);
    }
    {
        SCOPED_TRACE("skin images: nothing without an image or with an inverted rectangle");
        ASSERT_TRUE(Data->Button && !Data->Button->Map.Empty());
        TDataSkinObject Blank(u"blank");
        TBitmap Empty;
        struct TCase {
            const char* What;
            std::function<void(TProbeSkinner&, TPaper&)> Draw;
            bool Draws;
        };
        TDataSkinObject* Button = Data->Button.get();
        const RECT Rc{4, 4, 60, 30}, Inverted{60, 4, 4, 30};
        const TCase Cases[] = {
            {"a cell of the button image",
             [&](TProbeSkinner& P, TPaper& D) { P.DrawSkinMap(D.Dc, Rc, Button, 1, 5); }, true},
            {"no object",
             [&](TProbeSkinner& P, TPaper& D) { P.DrawSkinMap(D.Dc, Rc, nullptr, 1, 5); }, false},
            {"an object without image",
             [&](TProbeSkinner& P, TPaper& D) { P.DrawSkinMap(D.Dc, Rc, &Blank, 1, 5); }, false},
            {"an inverted rectangle",
             [&](TProbeSkinner& P, TPaper& D) { P.DrawSkinMap(D.Dc, Inverted, Button, 1, 5); },
             false},
            {"a stretched cell",
             [&](TProbeSkinner& P, TPaper& D) { P.DrawSkinMap2(D.Dc, Rc, &Button->Map, 2, 5); },
             true},
            {"a stretched cell of no bitmap",
             [&](TProbeSkinner& P, TPaper& D) { P.DrawSkinMap2(D.Dc, Rc, nullptr, 2, 5); }, false},
            {"a stretched cell of an empty bitmap",
             [&](TProbeSkinner& P, TPaper& D) { P.DrawSkinMap1(D.Dc, Rc, &Empty, 2, 5); }, false},
            {"a stretched cell on a canvas",
             [&](TProbeSkinner& P, TPaper& D) {
                 P.DrawSkinMap3(&D.Canvas, Rc, &Button->Map, 3, 5);
             },
             true},
            {"a stretched cell on no canvas",
             [&](TProbeSkinner& P, TPaper&) { P.DrawSkinMap3(nullptr, Rc, &Button->Map, 3, 5); },
             false},
        };
        for (const TCase& K : Cases) {
            SCOPED_TRACE(K.What);
            TPaper D(64, 34);
            K.Draw(S, D);
            EXPECT_EQ(D.Count(clWhite) < 64 * 34, K.Draws);
            // Nothing lands outside the rectangle.
            for (int Y = 0; Y < 34; ++Y)
                for (int X = 0; X < 64; ++X)
                    if (X < Rc.left || X >= Rc.right || Y < Rc.top || Y >= Rc.bottom) {
                        ASSERT_EQ(D.Pixels.GetPixel(X, Y) & 0xFFFFFF, clWhite) << X << "," << Y;
                    }
        }
    }
    {
        SCOPED_TRACE("DrawFocus: around the caption, inside the rectangle");
        S.caption = u"Check me";
        for (const UINT Flags : {UINT(DT_LEFT), UINT(DT_CENTER), UINT(DT_RIGHT)}) {
            SCOPED_TRACE(Flags);
            TPaper Got(120, 30), Want(120, 30);
            const RECT Rc{0, 0, 100, 20};
            RECT M = Rc;
            SkinDrawText(Want.Dc, S.caption, M, Flags | DT_CALCRECT | DT_NOCLIP);
            const int W = M.right - M.left, H = M.bottom - M.top;
            int Dx = 0, Dy = 0;
            if (Flags == DT_CENTER) Dx = (100 - W) / 2, Dy = (20 - H) / 2 - 1;
            if (Flags == DT_RIGHT) Dx = 100 - W;
            RECT Focus{std::max(0, Dx - 2), std::max(0, Dy - 1), std::min(100, Dx + W + 2),
                       std::min(20, Dy + H + 1)};
            DrawFocusRect(Want.Dc, &Focus);
            S.DrawFocus(Got.Dc, Flags, Rc);
            EXPECT_EQ(Differs(Got, Want), "");
            EXPECT_LT(Got.Count(clWhite), 120 * 30);
        }
    }
    {
        SCOPED_TRACE("DrawCenteredText");
        TPaper Got(120, 40), Want(120, 40);
        Got.Canvas.Font().SetHeight(14);
        Got.Canvas.Font().SetColor(clBlack);
        DrawCenteredText(Got.Canvas, RECT{10, 5, 110, 35}, u"Menu", vcl::taLeftJustify, false);
        const SIZE Sz = Measure(Want, 14, u"Menu");
        const TColor Shadow = vcl::ColorToRGB(vcl::clBtnShadow);
        PlainText(Want, 14, u"Menu", 10 + (100 - Sz.cx) / 2, 5 + (30 - Sz.cy) / 2, Shadow);
        EXPECT_EQ(Differs(Got, Want), "");
        EXPECT_LT(Got.Count(clWhite), 120 * 40);
    }
    {
        SCOPED_TRACE("GetParentColor and CheckBiDi");
        auto* Panel = new vcl::TPanel(Form.get());
        Panel->SetParent(Form.get());
        Panel->SetBounds(0, 100, 200, 100);
        Panel->SetColor(RGB(9, 8, 7));
        TBox* OnPanel = NewBox(Panel);
        TBox* OnForm = NewBox();
        Form->SetColor(vcl::clBtnFace);  // a system colour: negative
        auto* Orphan = new TBox(nullptr);
        auto* Spot = new TSpot(Form.get());
        const TColor Fallback = RGB(50, 60, 70);
        struct TCase {
            const char* What;
            vcl::TWinControl* Control;
            vcl::TGraphicControl* Graphic;
            TColor Parent;
        };
        const TCase Cases[] = {
            {"on a coloured panel", OnPanel, nullptr, RGB(9, 8, 7)},
            {"on a form of a system colour", OnForm, nullptr, vcl::clBtnFace},
            {"without a parent", Orphan, nullptr, Fallback},
            {"without a control", nullptr, nullptr, Fallback},
            {"a graphic control", nullptr, Spot, Fallback},
        };
        for (const TCase& K : Cases) {
            SCOPED_TRACE(K.What);
            S.control = K.Control;
            S.GControl = K.Graphic;
            EXPECT_EQ(S.GetParentColor(Fallback), K.Parent);
            for (vcl::TControl* C :
                 {static_cast<vcl::TControl*>(K.Control), static_cast<vcl::TControl*>(K.Graphic)})
                if (C) C->SetBiDiMode(vcl::bdRightToLeft);
            const UINT Want = (K.Control || K.Graphic) ? DT_CENTER | DT_RTLREADING : DT_CENTER;
            EXPECT_EQ(S.CheckBiDi(DT_CENTER), Want);
            for (vcl::TControl* C :
                 {static_cast<vcl::TControl*>(K.Control), static_cast<vcl::TControl*>(K.Graphic)})
                if (C) C->SetBiDiMode(vcl::bdLeftToRight);
            EXPECT_EQ(S.CheckBiDi(DT_CENTER), UINT(DT_CENTER));
        }
        S.control = nullptr;
        S.GControl = nullptr;
        delete Orphan;
    }
    {
        SCOPED_TRACE("property helpers by name");
        TBox* B = NewBox();
        TSkinData Other(nullptr);
        // Neutral answers for no object, no such property or another kind.
        EXPECT_EQ(GetOrdPropByName(nullptr, "Color"), -1);
        EXPECT_EQ(GetOrdPropByName(B, "NoSuch"), -1);
        EXPECT_EQ(GetOrdPropByName(B, "Caption"), -1);
        EXPECT_EQ(GetEnumPropByName(nullptr, "Visible"), "");
        EXPECT_EQ(GetEnumPropByName(B, "Color"), "");
        EXPECT_EQ(GetWideStrPropByName(nullptr, "Caption"), u"");
        EXPECT_EQ(GetWideStrPropByName(B, "NoSuch"), u"");
        EXPECT_EQ(GetObjectPropByName<vcl::TFont>(nullptr, "Font"), nullptr);
        EXPECT_EQ(GetObjectPropByName<vcl::TCanvas>(B, "Font"), nullptr);
        EXPECT_NE(GetObjectPropByName<vcl::TFont>(B, "Font"), nullptr);
        EXPECT_EQ(GetSetPropByName(nullptr, "SkinControls"), "");
        EXPECT_FALSE(SetPropByName(nullptr, "Caption", u"x"));
        EXPECT_FALSE(SetPropByName(B, "Font", u"Arial"));
        EXPECT_FALSE(SetPropByName(B, "NoSuch", u"1"));
        // Each kind written from text and read back.
        struct TCase {
            vcl::TObject* Obj;
            const char* Name;
            std::u16string Text;
            bool Written;
        };
        const TCase Cases[] = {
            {B, "Tag", u"5555", true},
            {B, "Tag", u"not a number", false},
            {B, "BiDiMode", u"bdRightToLeft", true},
            {B, "BiDiMode", u"bdNoSuchMode", false},
            {B, "Caption", u"Hello", true},
            {&Other, "SkinControls", u"[xcButton,xcEdit]", true},
            {&Other, "SkinControls", u"[xcNoSuchKind]", false},
        };
        for (const TCase& K : Cases) {
            SCOPED_TRACE(std::string(K.Name) + " " + vcl::NarrowAscii(K.Text));
            EXPECT_EQ(SetPropByName(K.Obj, K.Name, K.Text), K.Written);
        }
        EXPECT_EQ(GetOrdPropByName(B, "Tag"), 5555);
        EXPECT_EQ(GetEnumPropByName(B, "BiDiMode"), "bdRightToLeft");
        EXPECT_EQ(GetWideStrPropByName(B, "Caption"), u"Hello");
        EXPECT_EQ(GetSetPropByName(&Other, "SkinControls"), "[xcButton,xcEdit]");
        delete B;
    }
    {
        SCOPED_TRACE("window helpers");
        WNDCLASSEXW C;
        C.lpfnWndProc = &BareProc;
        C.lpszClassName = u"SkinBaseBare";
        ASSERT_NE(RegisterClassExW(&C), 0);
        struct TCase {
            const char* What;
            DWORD Style;
            bool Child;
            const char16_t* Text;
            bool PopupList;
        };
        const TCase Cases[] = {
            {"a pop-up", WS_POPUP, false, u"List", true},
            {"a child", WS_CHILD, true, u"", false},
            {"a top-level window", WS_OVERLAPPED, false, u"Top", false},
        };
        for (const TCase& K : Cases) {
            SCOPED_TRACE(K.What);
            HWND W = CreateWindowExW(0, u"SkinBaseBare", K.Text, K.Style, 0, 0, 10, 10,
                                     K.Child ? Form->Handle() : nullptr, nullptr, nullptr, nullptr);
            ASSERT_NE(W, nullptr);
            EXPECT_EQ(IsPopupList(W), K.PopupList);
            EXPECT_EQ(GetWindowCaption(W), K.Text);
            DestroyWindow(W);
        }
        EXPECT_FALSE(IsPopupList(nullptr));
        EXPECT_EQ(GetWindowCaption(nullptr), u"");
        UnregisterClassW(u"SkinBaseBare", nullptr);
    }
    {
        SCOPED_TRACE("the push-button cell");
        struct TCase {
            uint8_t State;
            bool FocusedOrDefault, Enabled;
            int Cell;
        };
        const TCase Cases[] = {
            {0, false, true, 1},
            {scsPressed, false, true, 2},
            {scsPressed | scsHot, true, true, 2},
            {scsHot, true, true, 4},
            {0, true, true, 5},
            {scsPressed | scsHot, true, false, 3},
        };
        for (const TCase& K : Cases)
            EXPECT_EQ(PushButtonCell(K.State, K.FocusedOrDefault, K.Enabled), K.Cell)
                << int(K.State) << " " << K.FocusedOrDefault << " " << K.Enabled;
    }
    {
        SCOPED_TRACE("a swallowed press handed to the control, and the erased background");
        TBox* B = NewBox();
        TProbeSkinner* P = Attach(B);
        std::vector<std::string> Downs;
        B->OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton Btn, vcl::TShiftState Shift, int X,
                             int Y) {
            Downs.push_back(std::to_string(int(Btn)) + " " + std::to_string(int(Shift)) + " " +
                            std::to_string(X) + "," + std::to_string(Y));
        };
        vcl::TMessage M;
        M.Msg = WM_LBUTTONDOWN;
        M.WParam = MK_LBUTTON | MK_SHIFT;
        M.LParam = MAKELPARAM(12, 0xFFFE);  // y = -2
        P->ForwardMouseDown(M);
        EXPECT_EQ(Downs, std::vector<std::string>{std::to_string(int(vcl::mbLeft)) + " " +
                                                  std::to_string(int(vcl::MouseShift(M.WParam))) +
                                                  " 12,-2"});
        // Without a control, the face colour fills the client area.
        TPaper Paper(80, 40);
        TProbeSkinner Bare(nullptr);
        Bare.fsd = Data.get();
        Bare.hwnd = B->Handle();
        vcl::TMessage E;
        E.Msg = WM_ERASEBKGND;
        E.WParam = WPARAM(Paper.Dc);
        Bare.WMEraseBkgnd(E);
        EXPECT_EQ(E.Result, 1);
        EXPECT_EQ(Paper.Count(vcl::ColorToRGB(Face) & 0xFFFFFF), 80 * 40);
        delete P;
        delete B;
    }
    {
        SCOPED_TRACE("on the skinned main window");
        // Every control of the discovery table whose skinner class is
        // registered answers the skip query and has one listed skinner,
        // and unskinning frees each once. A class nobody registered yet is
        // served by the base here, so that every control is attached.
        RegisterSkinClasses();
        std::vector<std::string> Stand;
        for (const auto& [Name, Class] : MainWindowTable())
            if (!IsSkinControlRegistered(Class)) {
                Stand.push_back(Class);
                RegisterSkinControl(Class, [](vcl::TComponent* O) -> TSkinControl* {
                    return new TProbeSkinner(O);
                });
            }
        {
            app::TForm_main Main(nullptr);
            Main.Show();
            TWndSkinForm* SF = SkinForm(Main, *Data);
            for (const auto& [Name, Class] : MainWindowTable()) {
                SCOPED_TRACE(Name + " " + Class);
                auto* C = dynamic_cast<vcl::TControl*>(Main.FindComponent(vcl::Widen(Name)));
                ASSERT_NE(C, nullptr);
                EXPECT_EQ(C->Perform(SM_SKINQUERY), 1);
                EXPECT_EQ(ListedFor(*SF, C), 1);
            }
            SF->UnSubclass();
            EXPECT_TRUE(SF->Controllist.empty());
        }
        for (const std::string& Class : Stand) UnRegisterSkinControl(Class);
        UnRegisterSkinClasses();
    }
}

TEST_F(ControlSkinnerBase, FreedOnceWhicheverGoesFirst) {
    // Skinners owned by their controls and listed by the form skinner,
    // handed to discovery by the program's hook so that they attach as
    // discovery attaches them.
    Data->FOnSkinControl = [](vcl::TComponent*, TSkinData*, vcl::TControl*, vcl::TControl* C,
                              const std::u16string& Class, vcl::TComponent*& Skinned) {
        if (Class == u"TBUTTON") Skinned = new TProbeSkinner(C);
    };
    struct TCase {
        const char* What;
        std::function<void(vcl::TForm&, TWndSkinForm*&)> Act;
        int FreedAfter;  // skinners freed after Act
        int Listed;      // skinners listed after Act
    };
    auto Button = [](vcl::TForm& F, const char* Name) {
        return dynamic_cast<vcl::TButton*>(F.FindComponent(vcl::Widen(Name)));
    };
    const TCase Cases[] = {
        {"a control destroyed first",
         [&](vcl::TForm& F, TWndSkinForm*&) { delete Button(F, "b2"); }, 1, 1},
        {"the form unskinned first", [&](vcl::TForm&, TWndSkinForm*& SF) { SF->UnSubclass(); }, 2,
         0},
        {"the form unskinned, then a control destroyed",
         [&](vcl::TForm& F, TWndSkinForm*& SF) {
             SF->UnSubclass();
             delete Button(F, "b2");
         },
         2, 0},
        {"a window recreated, then discovery again",
         [&](vcl::TForm& F, TWndSkinForm*& SF) {
             Button(F, "b2")->RecreateWnd();
             SF->InitControls(&F);
             // The new window is served by a new skinner.
             EXPECT_EQ(Button(F, "b2")->Perform(SM_SKINQUERY), 1);
         },
         1, 2},
        {"a window recreated, then the form unskinned",
         [&](vcl::TForm& F, TWndSkinForm*& SF) {
             Button(F, "b2")->RecreateWnd();
             SF->UnSubclass();
         },
         2, 0},
        {"the form freed while skinned", [&](vcl::TForm&, TWndSkinForm*&) {}, 0, 2},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.What);
        Alive = Freed = 0;
        auto F = std::make_unique<vcl::TForm>(nullptr);
        F->SetClientSize(300, 200);
        for (const char* Name : {"b1", "b2"}) {
            auto* B = new vcl::TButton(F.get());
            B->SetName(vcl::Widen(Name));
            B->SetParent(F.get());
            B->SetBounds(8, Name[1] == '1' ? 8 : 50, 90, 30);
        }
        F->Show();
        TWndSkinForm* SF = SkinForm(*F, *Data);
        ASSERT_EQ(SF->Controllist.size(), 2u);
        EXPECT_EQ(Alive, 2);
        K.Act(*F, SF);
        EXPECT_EQ(Freed, K.FreedAfter);
        EXPECT_EQ(SF->Controllist.size(), size_t(K.Listed));
        const int Made = Freed + Alive;
        F.reset();
        EXPECT_EQ(Alive, 0);
        EXPECT_EQ(Freed, Made);
    }
}

}  // namespace skinbasetest
}  // namespace velmo
