// Every family of control skinners on our own skin, one window per family
// with its controls in each state side by side, compared pixel for pixel
// with goldens in tests/data/skin/controls/. The goldens are pictures our
// code made; a person looked at each when it was committed, so a change in
// any skinner's drawing shows here as a picture to look at again.
//
// States are set by explicit input only: properties, window messages, the
// space key for a pressed button and the pointer over the one hot control
// of a window. VPL_WRITE_SKIN_GOLDENS=dir writes the pictures instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/CommCtrlExtra.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/StdCtrls.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinButtons.h"
#include "skin/SkinComponent.h"
#include "skin/SkinContainers.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinManager.h"
#include "skin/SkinSpeedMedia.h"
#include "tests/skin/ButtonTestControls.h"
#include "tests/skin/ControlSkinTestSupport.h"
#include "tests/skin/SkinGoldens.h"
#include "tests/skin/TestStatusBar.h"

namespace velmo {
namespace galleryskintest {

// --- Stand-ins for controls the toolkit lacks -------------------------------------------

// A drop-down button: the glyph button under a class of its own, which the
// skin's class map makes a menu button.
class TGalleryMenuButton : public buttontest::TTestBitBtn {
public:
    using buttontest::TTestBitBtn::TTestBitBtn;
    const char* ClassName() const override { return "TGalleryMenuButton"; }
};

// A track bar that paints as the system's does: its background, then the
// channel and the thumb, each offered to whoever answers its custom-draw
// notifications.
class TGalleryTrackBar : public vcl::TCustomControl {
public:
    TGalleryTrackBar(vcl::TComponent* O, bool Vertical, int Pos)
        : vcl::TCustomControl(O), FVertical(Vertical), FPos(Pos) {}
    const char* ClassName() const override { return "TGalleryTrackBar"; }
    void WndProc(vcl::TMessage& M) override {
        if (M.Msg == TBM_GETCHANNELRECT) {
            // A vertical bar gives its channel with the axes swapped.
            const RECT R = FVertical ? RECT{8, Width() / 2 - 2, Height() - 8, Width() / 2 + 2}
                                     : RECT{8, Height() / 2 - 2, Width() - 8, Height() / 2 + 2};
            *reinterpret_cast<RECT*>(M.LParam) = R;
            return;
        }
        if (M.Msg == TBM_GETTHUMBRECT) {
            const int Len = (FVertical ? Height() : Width()) - 16;
            const int At = 8 + Len * FPos / 100;
            const RECT R = FVertical ? RECT{Width() / 2 - 10, At - 5, Width() / 2 + 10, At + 6}
                                     : RECT{At - 5, Height() / 2 - 10, At + 6, Height() / 2 + 10};
            *reinterpret_cast<RECT*>(M.LParam) = R;
            return;
        }
        vcl::TCustomControl::WndProc(M);
    }

protected:
    void CreateParams(vcl::TCreateParams& P) override {
        vcl::TCustomControl::CreateParams(P);
        if (FVertical) P.Style |= TBS_VERT;
    }
    void Paint() override {
        const HDC Dc = Canvas().Handle();
        // Drawn over its parent, as the class map asks of a skinned track bar.
        HBRUSH B = CreateSolidBrush(vcl::ColorToRGB(Parent() ? Parent()->Color() : Color()));
        RECT All{0, 0, Width(), Height()};
        FillRect(Dc, &All, B);
        DeleteObject(B);
        NMCUSTOMDRAW Cd;
        Cd.hdr.hwndFrom = Handle();
        Cd.hdr.code = NM_CUSTOMDRAW;
        Cd.hdc = Dc;
        Cd.dwDrawStage = CDDS_PREPAINT;
        if (Perform(vcl::CN_NOTIFY, 0, LPARAM(&Cd)) != CDRF_NOTIFYITEMDRAW) return;
        for (const DWORD_PTR Item : {TBCD_CHANNEL, TBCD_THUMB}) {
            Cd.dwDrawStage = CDDS_ITEMPREPAINT;
            Cd.dwItemSpec = Item;
            Perform(vcl::CN_NOTIFY, 0, LPARAM(&Cd));
        }
    }

private:
    bool FVertical;
    int FPos;
};

// A progress bar: its position and range as the messages ask them.
class TGalleryProgressBar : public vcl::TCustomControl {
public:
    TGalleryProgressBar(vcl::TComponent* O, bool Vertical, int Pos)
        : vcl::TCustomControl(O), FVertical(Vertical), FPos(Pos) {}
    const char* ClassName() const override { return "TGalleryProgressBar"; }
    void WndProc(vcl::TMessage& M) override {
        if (M.Msg == PBM_GETPOS) {
            M.Result = FPos;
            return;
        }
        if (M.Msg == PBM_GETRANGE) {
            M.Result = M.WParam ? 0 : 100;
            return;
        }
        vcl::TCustomControl::WndProc(M);
    }

protected:
    void CreateParams(vcl::TCreateParams& P) override {
        vcl::TCustomControl::CreateParams(P);
        if (FVertical) P.Style |= PBS_VERTICAL;
    }

private:
    bool FVertical;
    int FPos;
};


// A radio button: the check box with the radio style, which the skin's
// class map makes a radio button.
class TGalleryRadioButton : public vcl::TCustomCheckBox {
public:
    using vcl::TCustomCheckBox::TCustomCheckBox;
    const char* ClassName() const override { return "TGalleryRadioButton"; }

protected:
    void CreateParams(vcl::TCreateParams& P) override {
        vcl::TCustomCheckBox::CreateParams(P);
        P.Style = (P.Style & ~DWORD(0xF)) | BS_RADIOBUTTON;
    }
};

// A date-time picker: a bordered window showing its date, its button at
// the right left to the skinner's arrow.
class TGalleryDateTime : public vcl::TCustomControl {
public:
    using vcl::TCustomControl::TCustomControl;
    const char* ClassName() const override { return "TGalleryDateTime"; }

protected:
    void CreateParams(vcl::TCreateParams& P) override {
        vcl::TCustomControl::CreateParams(P);
        P.ExStyle |= WS_EX_CLIENTEDGE;
    }
    void Paint() override {
        HBRUSH B = CreateSolidBrush(0xFFFFFF);
        RECT All{0, 0, ClientWidth(), ClientHeight()};
        FillRect(Canvas().Handle(), &All, B);
        DeleteObject(B);
        Canvas().TextOut(3, 2, GetText());
    }
};

// A windowed control with both scroll bars of its own.
class TGalleryPane : public vcl::TCustomControl {
public:
    using vcl::TCustomControl::TCustomControl;
    const char* ClassName() const override { return "TGalleryPane"; }

protected:
    void CreateParams(vcl::TCreateParams& P) override {
        vcl::TCustomControl::CreateParams(P);
        P.Style |= WS_HSCROLL | WS_VSCROLL;
    }
};

// The headings every stand-in header shows.
struct TGalleryHeading {
    int Width;
    std::u16string Text;
    int Format;
};
const std::vector<TGalleryHeading>& Headings() {
    static const std::vector<TGalleryHeading> H = {{130, u"Name", HDF_LEFT | HDF_STRING},
                                                   {90, u"Size", HDF_CENTER | HDF_STRING},
                                                   {110, u"Kind", HDF_RIGHT | HDF_STRING}};
    return H;
}
constexpr int kHeaderHeight = 20;

LRESULT GalleryHeaderProc(HWND W, UINT M, WPARAM P, LPARAM L) {
    const auto& H = Headings();
    switch (M) {
        case HDM_GETITEMCOUNT:
            return LRESULT(H.size());
        case HDM_GETIMAGELIST:
            return 0;
        case HDM_GETITEMRECT: {
            if (P >= H.size()) return 0;
            int X = 0;
            for (size_t I = 0; I < P; ++I) X += H[I].Width;
            *reinterpret_cast<RECT*>(L) = RECT{X, 0, X + H[P].Width, kHeaderHeight};
            return 1;
        }
        case HDM_GETITEMW: {
            if (P >= H.size()) return 0;
            auto* It = reinterpret_cast<HDITEMW*>(L);
            if (It->mask & HDI_FORMAT) It->fmt = H[P].Format;
            if (It->mask & HDI_IMAGE) It->iImage = -1;
            if ((It->mask & HDI_TEXT) && It->pszText && It->cchTextMax > 0) {
                const size_t N = std::min(H[P].Text.size(), size_t(It->cchTextMax - 1));
                std::copy_n(H[P].Text.begin(), N, It->pszText);
                It->pszText[N] = 0;
            }
            return 1;
        }
        default:
            return DefWindowProcW(W, M, P, L);
    }
}

LRESULT GalleryPlainProc(HWND W, UINT M, WPARAM P, LPARAM L) { return DefWindowProcW(W, M, P, L); }

HWND GalleryWindow(const char16_t* Class, WNDPROC Proc, DWORD Style, RECT R, HWND Parent,
                   const char16_t* Text = u"") {
    // A system class (no procedure given) is registered already.
    if (Proc) {
        WNDCLASSEXW C;
        C.lpfnWndProc = Proc;
        C.lpszClassName = Class;
        RegisterClassExW(&C);
    }
    return CreateWindowExW(0, Class, Text, Style | WS_CHILD | WS_VISIBLE, R.left, R.top,
                           R.right - R.left, R.bottom - R.top, Parent, nullptr, nullptr, nullptr);
}

// A 16 x 16 glyph: a filled arrow on white, white being the glyph's
// transparent colour (its bottom-left pixel).
void MakeGlyph(TBitmap& B) {
    B = TBitmap(16, 16, pf24bit);
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X) {
            const int D = Y < 8 ? Y : 15 - Y;
            const bool In = X >= 3 && X < 4 + 1 + D && Y >= 1 && Y < 15;
            B.SetPixel(X, Y, In ? TColor(0x208020) : TColor(0xFFFFFF));
        }
}

// --- The window of a family ------------------------------------------------------------

class TGalleryWindow {
public:
    TGalleryWindow(std::shared_ptr<TNullHost> Host, TSkinData& Data, int W, int H)
        : Host(std::move(Host)), Data(Data), Form(std::make_unique<vcl::TForm>(nullptr)) {
        Form->SetBounds(40, 40, 100, 100);
        Form->SetClientSize(W, H);
    }
    ~TGalleryWindow() {
        if (SF) {
            SF->UnSubclass();
            delete SF;
        }
        for (HWND B : Bare)
            if (IsWindow(B)) DestroyWindow(B);
        Form.reset();
    }

    template <class T, class... A>
    T* Add(RECT R, const std::u16string& Caption, A&&... Args) {
        auto* C = new T(Form.get(), std::forward<A>(Args)...);
        C->SetParent(Form.get());
        C->SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
        if (!Caption.empty()) C->SetCaption(Caption);
        return C;
    }
    HWND AddWindow(const char16_t* Class, WNDPROC Proc, DWORD Style, RECT R,
                   const char16_t* Text = u"") {
        const HWND W = GalleryWindow(Class, Proc, Style, R, Form->Handle(), Text);
        Bare.push_back(W);
        return W;
    }

    // Shows the form active and skins it as the manager does: the
    // controls the form skinner knows are found by it.
    void ShowSkinned() {
        Form->Show();
        Host->Activate(Form->Handle());
        Run();
        SF = controlskintest::SkinForm(*Form, Data);
        Run();
    }
    // A skinner of the class Name for a control the form skinner does not
    // find by itself.
    TSkinControl* Attach(const char* Name, vcl::TWinControl* C) {
        TSkinControl* S = CreateSkinControl(Name, C);
        if (!S) return nullptr;
        S->control = C;
        S->hwnd = C->Handle();
        S->skinform = SF;
        S->Init(SF, &Data, nullptr, false);
        SF->AddControlList(S);
        return S;
    }
    TSkinControl* AttachWindow(const char* Name, HWND W) {
        TSkinControl* S = CreateSkinControl(Name, SF);
        if (!S) return nullptr;
        S->hwnd = W;
        S->skinform = SF;
        S->Inithwnd(W, &Data, nullptr, SF);
        SF->AddControlList(S);
        return S;
    }

    static void Press(HWND W) { SendMessageW(W, WM_KEYDOWN, VK_SPACE, 0); }
    // The pointer over point (X, Y) of W's client.
    void Hover(HWND W, int X, int Y) {
        POINT P{X, Y};
        ClientToScreen(W, &P);
        Host->MouseMove(P.x, P.y);
        Run();
    }
    void Run() { vcl::Application()->ProcessMessages(); }

    // Everything repainted, then the form's client area as shown.
    TBitmap Client() {
        RedrawWindow(Form->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Run();
        const HWND H = Form->Handle();
        RECT C{}, W{};
        GetClientRect(H, &C);
        GetWindowRect(H, &W);
        POINT O{0, 0};
        ClientToScreen(H, &O);
        TBitmap Out(C.right, C.bottom, pf24bit);
        const TBitmap* Fb = GetWindowFramebuffer(H);
        if (!Fb) return Out;
        for (int Y = 0; Y < C.bottom; ++Y)
            for (int X = 0; X < C.right; ++X) {
                const int Px = O.x - W.left + X, Py = O.y - W.top + Y;
                if (Px >= 0 && Py >= 0 && Px < Fb->Width() && Py < Fb->Height())
                    Out.SetPixel(X, Y, TColor(uint32_t(Fb->GetPixel(Px, Py)) & 0xFFFFFF));
            }
        return Out;
    }

    std::shared_ptr<TNullHost> Host;
    TSkinData& Data;
    std::unique_ptr<vcl::TForm> Form;
    TWndSkinForm* SF = nullptr;
    std::vector<HWND> Bare;
};

// Cell boxes of a row: N boxes W x H from (X, Y), Gap apart.
RECT CellBox(int I, int X, int Y, int W, int H, int Gap = 8) {
    const int L = X + I * (W + Gap);
    return RECT{L, Y, L + W, Y + H};
}

// --- The families ---------------------------------------------------------------------

void ButtonFamily(TGalleryWindow& G) {
    using buttontest::TTestBitBtn;
    const char16_t* Push[] = {u"Normal", u"Hot", u"Pressed", u"Focused", u"Default", u"Disabled"};
    std::vector<vcl::TButton*> P;
    for (int I = 0; I < 6; ++I) P.push_back(G.Add<vcl::TButton>(CellBox(I, 8, 8, 80, 25), Push[I]));
    P[4]->SetDefault(true);
    P[5]->SetEnabled(false);
    const char16_t* Glyphed[] = {u"Normal", u"Pressed", u"Disabled"};
    std::vector<TTestBitBtn*> B;
    std::vector<TGalleryMenuButton*> M;
    for (int I = 0; I < 3; ++I) {
        B.push_back(G.Add<TTestBitBtn>(CellBox(I, 8, 41, 80, 25), Glyphed[I]));
        MakeGlyph(B.back()->Glyph.Bitmap);
        M.push_back(G.Add<TGalleryMenuButton>(CellBox(I, 8, 74, 80, 25), Glyphed[I]));
    }
    B[2]->SetEnabled(false);
    M[2]->SetEnabled(false);
    G.ShowSkinned();
    for (vcl::TWinControl* C : std::initializer_list<vcl::TWinControl*>{P[2], B[1], M[1]})
        TGalleryWindow::Press(C->Handle());
    P[3]->SetFocus();
    G.Run();
    G.Hover(P[1]->Handle(), 40, 12);
}

void CheckRadioFamily(TGalleryWindow& G) {
    const char16_t* Names[] = {u"Clear", u"Checked", u"Mixed", u"Off", u"On"};
    std::vector<vcl::TCheckBox*> C;
    for (int I = 0; I < 5; ++I)
        C.push_back(G.Add<vcl::TCheckBox>(CellBox(I, 8, 8, 90, 20), Names[I]));
    C[1]->SetChecked(true);
    C[2]->SetState(vcl::cbGrayed);
    C[3]->SetEnabled(false);
    C[4]->SetChecked(true);
    C[4]->SetEnabled(false);
    const char16_t* Radio[] = {u"Clear", u"Checked", u"Off", u"On"};
    std::vector<TGalleryRadioButton*> R;
    for (int I = 0; I < 4; ++I)
        R.push_back(G.Add<TGalleryRadioButton>(CellBox(I, 8, 36, 90, 20), Radio[I]));
    R[1]->SetChecked(true);
    R[3]->SetChecked(true);
    R[2]->SetEnabled(false);
    R[3]->SetEnabled(false);
    G.ShowSkinned();
}

void ContainerFamily(TGalleryWindow& G) {
    G.Add<vcl::TGroupBox>(RECT{8, 8, 200, 90}, u"Group");
    G.Add<vcl::TPanel>(RECT{208, 8, 400, 90}, u"Panel");
    auto* Bar = G.Add<skintest::TTestStatusBar>(RECT{0, 100, 408, 122}, u"", true);
    Bar->Panels = {{u"Lowered", vcl::taLeftJustify, pbLowered},
                   {u"Raised", vcl::taRightJustify, pbRaised},
                   {u"Plain", vcl::taCenter, pbNone}};
    Bar->Widths = {130, 130, 148};
    auto* Simple = G.Add<skintest::TTestStatusBar>(RECT{0, 130, 408, 152}, u"", false);
    Simple->SimpleMode = true;
    Simple->Simple = u"A single line of text";
    G.ShowSkinned();
    G.Attach("TSkinStatusBar", Bar);
    G.Attach("TSkinStatusBar", Simple);
    G.Run();
}

void TrackSpinFamily(TGalleryWindow& G) {
    G.Add<TGalleryTrackBar>(RECT{8, 8, 168, 38}, u"", false, 20);
    G.Add<TGalleryTrackBar>(RECT{176, 8, 336, 38}, u"", false, 100);
    G.Add<TGalleryTrackBar>(RECT{344, 8, 374, 128}, u"", true, 50);
    const char16_t* Names[] = {u"Normal", u"Pressed", u"Disabled"};
    std::vector<HWND> Spin;
    for (int I = 0; I < 3; ++I)
        Spin.push_back(G.AddWindow(u"GalleryUpDown", &GalleryPlainProc, 0,
                                   CellBox(I, 8, 48, 17, 26, 10), Names[I]));
    Spin.push_back(
        G.AddWindow(u"GalleryUpDown", &GalleryPlainProc, UDS_HORZ, RECT{89, 52, 121, 69}));
    for (int I = 0; I < 4; ++I)
        G.Add<TGalleryProgressBar>(CellBox(I, 8, 84, 60, 16), u"", false, I * 100 / 3);
    G.Add<TGalleryProgressBar>(RECT{290, 48, 306, 128}, u"", true, 60);
    G.ShowSkinned();
    for (HWND W : Spin) G.AttachWindow("TSkinUpDown", W);
    EnableWindow(Spin[2], FALSE);
    // Which of its buttons shows the press depends on where the pointer is:
    // over the upper one.
    G.Hover(Spin[1], 8, 5);
    SendMessageW(Spin[1], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 5));
    G.Run();
}

void HeaderFamily(TGalleryWindow& G) {
    const HWND Quiet = G.AddWindow(u"GalleryHeader", &GalleryHeaderProc, 0, RECT{8, 8, 348, 28});
    const HWND Hot = G.AddWindow(u"GalleryHeader", &GalleryHeaderProc, 0, RECT{8, 36, 348, 56});
    G.ShowSkinned();
    G.AttachWindow("TSkinHeader", Quiet);
    G.AttachWindow("TSkinHeader", Hot);
    G.Run();
    G.Hover(Hot, 170, 10);
}

void ScrollBarFamily(TGalleryWindow& G) {
    std::vector<vcl::TListBox*> L;
    for (int I = 0; I < 3; ++I) {
        L.push_back(G.Add<vcl::TListBox>(CellBox(I, 8, 8, 120, 110), u""));
        for (int N = 0; N < 30; ++N) L.back()->AddItem(u"line " + vcl::Widen(std::to_string(N)));
    }
    L[2]->SetEnabled(false);
    auto* Pane = G.Add<TGalleryPane>(RECT{392, 8, 512, 118}, u"");
    G.Form->Show();
    SCROLLINFO I;
    I.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    I.nMin = 0;
    I.nMax = 99;
    I.nPage = 25;
    I.nPos = 40;
    SetScrollInfo(Pane->Handle(), SB_HORZ, &I, TRUE);
    SetScrollInfo(Pane->Handle(), SB_VERT, &I, TRUE);
    SendMessageW(L[1]->Handle(), LB_SETTOPINDEX, 12, 0);
    G.ShowSkinned();
    // The pointer over the second list's lower arrow.
    RECT C{};
    GetClientRect(L[1]->Handle(), &C);
    POINT P{C.right + 6, C.bottom - 6};
    G.Hover(L[1]->Handle(), P.x, P.y);
}

void EditComboFamily(TGalleryWindow& G) {
    G.Add<vcl::TEdit>(CellBox(0, 8, 8, 120, 24), u"Some text");
    G.Add<vcl::TEdit>(CellBox(1, 8, 8, 120, 24), u"Disabled")->SetEnabled(false);
    auto* Typed = G.Add<vcl::TComboBox>(CellBox(2, 8, 8, 120, 24), u"");
    Typed->SetStyle(vcl::csDropDown);
    const char16_t* Names[] = {u"Normal", u"Hot", u"Focused", u"Disabled"};
    std::vector<vcl::TComboBox*> C;
    for (int I = 0; I < 4; ++I) {
        C.push_back(G.Add<vcl::TComboBox>(CellBox(I, 8, 42, 120, 24), u""));
        C.back()->SetStyle(vcl::csDropDownList);
    }
    G.Add<TGalleryDateTime>(CellBox(3, 8, 8, 120, 24), u"2026-12-14");
    G.Form->Show();
    for (int I = 0; I < 4; ++I) {
        C[size_t(I)]->AddItem(Names[I]);
        C[size_t(I)]->SetItemIndex(0);
    }
    Typed->AddItem(u"Typed");
    Typed->SetText(u"Typed");
    C[3]->SetEnabled(false);
    G.ShowSkinned();
    C[2]->SetFocus();
    G.Run();
    // Over the button part, the hot part of a combo box.
    G.Hover(C[1]->Handle(), 110, 12);
}

void TabFamily(TGalleryWindow& G) {
    const char16_t* Names[] = {u"First", u"Second", u"Third"};
    for (int K = 0; K < 2; ++K) {
        // The style is read when the window is made, as the control is
        // parented.
        auto* P = new vcl::TPageControl(G.Form.get());
        if (K) P->SetStyle(vcl::tsButtons);
        const RECT R = CellBox(K, 8, 8, 240, 110);
        P->SetParent(G.Form.get());
        P->SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
        for (const char16_t* N : Names) {
            auto* S = new vcl::TTabSheet(G.Form.get());
            S->SetCaption(N);
            S->SetPageControl(P);
        }
        P->SetActivePageIndex(1 - K);
    }
    G.ShowSkinned();
    G.Run();
}

void SpeedMediaFamily(TGalleryWindow& G) {
    using buttontest::TTestMediaPlayer;
    using buttontest::TTestSpeedButton;
    const char16_t* Names[] = {u"Normal",   u"Hot",  u"Pressed", u"Down",
                               u"Disabled", u"Flat", u"Flat hot"};
    std::vector<TTestSpeedButton*> S;
    for (int I = 0; I < 7; ++I) {
        S.push_back(G.Add<TTestSpeedButton>(CellBox(I, 8, 8, 76, 26, 6), Names[I]));
        MakeGlyph(S.back()->Glyph.Bitmap);
    }
    S[3]->Down = true;
    S[4]->SetEnabled(false);
    S[5]->Flat = S[6]->Flat = true;
    auto* Mp = G.Add<TTestMediaPlayer>(RECT{8, 44, 368, 74}, u"");
    Mp->EnabledButtons = uint16_t(0x1FF & ~((1 << btRecord) | (1 << btEject)));
    G.ShowSkinned();
    {
        SCOPED_TRACE("the player's cover panel lies over the player");
        auto* K = controlskintest::SkinnerOf<TSkinMP>(*G.SF, Mp);
        ASSERT_TRUE(K && K->mp);
        const HWND Panel = K->mp->Handle();
        HWND Above = Mp->Handle();
        while (Above && Above != Panel) Above = GetWindow(Above, GW_HWNDPREV);
        EXPECT_EQ(Above, Panel);
    }
    S[1]->Perform(vcl::CM_MOUSEENTER, 0, 0);
    S[6]->Perform(vcl::CM_MOUSEENTER, 0, 0);
    S[2]->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    G.Run();
}

struct TFamily {
    const char* Name;
    int Width, Height;
    void (*Make)(TGalleryWindow&);
};

const std::vector<TFamily>& Families() {
    static const std::vector<TFamily> F = {
        {"buttons", 536, 107, &ButtonFamily},       {"checkradio", 498, 64, &CheckRadioFamily},
        {"containers", 408, 152, &ContainerFamily}, {"trackspin", 382, 136, &TrackSpinFamily},
        {"header", 356, 64, &HeaderFamily},         {"scrollbars", 520, 126, &ScrollBarFamily},
        {"editcombo", 520, 74, &EditComboFamily},   {"tabs", 504, 126, &TabFamily},
        {"speedmedia", 584, 82, &SpeedMediaFamily},
    };
    return F;
}

}  // namespace galleryskintest

class SkinnedControls : public ::testing::Test {
protected:
    void SetUp() override {
        Host = std::make_shared<TNullHost>();
        Host->RealWaitMs = 20;
        // The skinned window's repeating timer must not keep the queue from
        // draining, and nothing may move on with the clock.
        Host->SetIdleAdvancesClock(false);
        SetWindowHost(Host);
        FreeSkinManager();
        StartSkinDraw();
        RegisterSkinClasses();
        Data = controlskintest::OwnSkinData();
        ASSERT_FALSE(Data->Empty);
        // The stand-ins are skinned as the kinds they stand for.
        std::vector<std::u16string> Map = Data->Skin3rd();
        for (const char16_t* L :
             {u"TTestBitBtn=bitbtn", u"TGalleryMenuButton=menubtn", u"TTestSpeedButton=speedbutton",
              u"TTestMediaPlayer=mediaplayer", u"TGalleryTrackBar=trackbar",
              u"TGalleryProgressBar=progress", u"TGalleryDateTime=datetimepicker",
              u"TGalleryRadioButton=radiobutton"})
            Map.push_back(L);
        Data->SetSkin3rd(Map);
    }
    void TearDown() override {
        Data.reset();
        UnRegisterSkinClasses();
        StopSkinDraw();
        FreeSkinManager();
        SetWindowHost(std::make_shared<TNullHost>());
    }

    std::shared_ptr<TNullHost> Host;
    std::unique_ptr<TSkinData> Data;
};

TEST_F(SkinnedControls, Gallery) {
    for (const galleryskintest::TFamily& F : galleryskintest::Families()) {
        SCOPED_TRACE(F.Name);
        galleryskintest::TGalleryWindow G(Host, *Data, F.Width, F.Height);
        F.Make(G);
        ASSERT_NE(G.SF, nullptr);
        const TBitmap Shown = G.Client();
        ASSERT_EQ(Shown.Width(), F.Width);
        ASSERT_EQ(Shown.Height(), F.Height);
        skingolden::CheckGolden(Shown, std::string("controls/") + F.Name + ".png");
        // A second paint of the same states shows the same picture.
        const TBitmap Again = G.Client();
        int Differ = 0;
        for (int Y = 0; Y < Shown.Height(); ++Y)
            for (int X = 0; X < Shown.Width(); ++X)
                Differ += Shown.GetPixel(X, Y) != Again.GetPixel(X, Y);
        EXPECT_EQ(Differ, 0);
    }
}

}  // namespace velmo
