// Skinners of flat areas: the status bar's simple and panel modes, its
// bevels, owner-drawn panels and size grip; the group box's frame and
// caption with and without a runtime control; and the containers that only
// take the face colour (panels, bare child windows, size boxes), including
// the colour given back when the form is unskinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/CommCtrlExtra.h"
#include "platform/ui/Controls.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/StdCtrls.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinCheckRadio.h"
#include "skin/SkinComponent.h"
#include "skin/SkinContainers.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinImageUtil.h"
#include "skin/SkinManager.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/skin/SkinPictures.h"
#include "tests/skin/TestStatusBar.h"

namespace velmo {
namespace containertest {

using skintest::TTestStatusBar;

using skindrawtest::Rgb;

constexpr uint32_t Face = Rgb(0xD0, 0xC8, 0xB8);
constexpr uint32_t Shadow = Rgb(0x40, 0x40, 0x80);
constexpr uint32_t TextColour = Rgb(0x10, 0x20, 0x90);
constexpr uint32_t GripColour = Rgb(0x22, 0x99, 0x22);

uint32_t CellColour(int I) { return Rgb(30 * I, 240 - 30 * I, 60); }

TBitmap Solid(int N, int W, int H, uint32_t (*Colour)(int)) {
    TBitmap B(W * N, H);
    for (int I = 1; I <= N; ++I)
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) B.SetPixel((I - 1) * W + X, Y, TColor(Colour(I)));
    return B;
}

// A skin of solid cells: the status bar's three, and a size grip in the
// fifth of five extra images.
std::unique_ptr<TSkinData> CodedSkin() {
    auto D = std::make_unique<TSkinData>(nullptr);
    D->Colors[3] = Face;
    D->Colors[7] = Shadow;
    D->BGBrush = CreateSolidBrush(Face);
    D->StatusBar = std::make_unique<TDataSkinObject>(u"StatusBar");
    D->StatusBar->Map = Solid(3, 10, 10, CellColour);
    D->StatusBar->frame = 3;
    D->StatusBar->Normalcolor2 = TextColour;
    D->ExtraImages = std::make_unique<TDataSkinObject>(u"ExtraImages");
    D->ExtraImages->Map = Solid(5, 8, 8, [](int I) { return I == 5 ? GripColour : CellColour(I); });
    D->ExtraImages->frame = 5;
    return D;
}

uint32_t Sys(TColor C) { return uint32_t(vcl::ColorToRGB(C)); }

// --- Test controls ------------------------------------------------------------------

class TCountingGroupBox : public vcl::TGroupBox {
public:
    using vcl::TGroupBox::TGroupBox;
    const char* ClassName() const override { return "TCountingGroupBox"; }
    int Paints = 0;

protected:
    void Paint() override {
        ++Paints;
        vcl::TGroupBox::Paint();
    }
};

// --- Fixture ----------------------------------------------------------------------------

class ContainerSkinners : public ::testing::Test {
protected:
    void SetUp() override {
        SetWindowHost(std::make_shared<TNullHost>());
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBounds(0, 0, 400, 300);
        Form->Show();
        Data = CodedSkin();
    }
    void TearDown() override {
        Form.reset();
        Data.reset();
        SetWindowHost(std::make_shared<TNullHost>());
    }

    TTestStatusBar* Bar(bool Grip = false) {
        auto* B = new TTestStatusBar(Form.get(), Grip);
        B->SetParent(Form.get());
        B->SetBounds(0, 200, 250, 20);
        B->HandleNeeded();
        auto* S = new TSkinStatusBar(B);
        S->Init(nullptr, Data.get(), nullptr, false);
        return B;
    }

    static TBitmap Paint(vcl::TWinControl* C) {
        TBitmap Pic(C->Width(), C->Height());
        Pic.Canvas().Brush().Color = TColor(Rgb(1, 2, 3));
        Pic.Canvas().FillRect(RECT{0, 0, C->Width(), C->Height()});
        C->Perform(WM_PAINT, reinterpret_cast<WPARAM>(Pic.Canvas().Handle()), 0);
        return Pic;
    }
    static uint32_t At(const TBitmap& B, int X, int Y) { return uint32_t(B.GetPixel(X, Y)); }
    // Pixels of Colour in the columns [X0, X1) of every row.
    static int Count(const TBitmap& B, int X0, int X1, uint32_t Colour) {
        int N = 0;
        for (int Y = 0; Y < B.Height(); ++Y)
            for (int X = X0; X < X1; ++X) N += At(B, X, Y) == Colour;
        return N;
    }

    std::unique_ptr<vcl::TForm> Form;
    std::unique_ptr<TSkinData> Data;
};

// --- The status bar -----------------------------------------------------------------

TEST_F(ContainerSkinners, StatusGroupBox) {
    {
        SCOPED_TRACE("simple mode with empty text: the lowered cell and no ink");
        auto* B = Bar();
        B->SimpleMode = true;
        const TBitmap Pic = Paint(B);
        EXPECT_EQ(Count(Pic, 0, 250, CellColour(1)), 250 * 20);
        EXPECT_EQ(B->Paints, 0);
        B->Simple = u"Ready";
        const TBitmap Text = Paint(B);
        EXPECT_GT(Count(Text, 2, 60, TextColour), 0);
        EXPECT_EQ(Count(Text, 0, 2, TextColour), 0);
    }
    {
        SCOPED_TRACE("a bar without panels is painted in simple mode");
        auto* B = Bar();
        EXPECT_EQ(Count(Paint(B), 0, 250, CellColour(1)), 250 * 20);
    }
    {
        SCOPED_TRACE("lowered, raised and no bevel; the last panel reaches the right edge");
        auto* B = Bar();
        B->Panels = {{u"", vcl::taLeftJustify, pbLowered},
                     {u"", vcl::taLeftJustify, pbRaised},
                     {u"", vcl::taLeftJustify, pbNone}};
        B->Widths = {60, 50, 40};
        const TBitmap Pic = Paint(B);
        EXPECT_EQ(Count(Pic, 0, 60, CellColour(1)), 60 * 20);
        EXPECT_EQ(Count(Pic, 60, 110, CellColour(2)), 50 * 20);
        EXPECT_EQ(Count(Pic, 110, 250, CellColour(3)), 140 * 20);
        // Composed in the shared drawing bitmap when there is one: the same
        // picture.
        const bool Had = SkinTempBitmap != nullptr;
        if (!Had) StartSkinDraw();
        ASSERT_TRUE(SkinTempBitmap);
        EXPECT_EQ(skindrawtest::Diff(skindrawtest::TPicture(Paint(B)), skindrawtest::TPicture(Pic)),
                  "");
        if (!Had) StopSkinDraw();
    }
    {
        SCOPED_TRACE("a panel whose rectangle is refused is skipped");
        auto* B = Bar();
        B->Panels = {{u"", vcl::taLeftJustify, pbRaised}, {u"", vcl::taLeftJustify, pbNone}};
        B->Widths = {60, 0};
        const TBitmap Pic = Paint(B);
        EXPECT_EQ(Count(Pic, 0, 60, CellColour(2)), 60 * 20);
        EXPECT_EQ(Count(Pic, 60, 250, Face), 190 * 20);
    }
    {
        SCOPED_TRACE("an owner-drawn panel: framed, no text, handed over inflated by -2");
        auto* B = Bar();
        B->Panels = {{u"Ab", vcl::taLeftJustify, pbLowered},
                     {u"Ab", vcl::taLeftJustify, pbRaised, vcl::bdLeftToRight, psOwnerDraw},
                     {u"", vcl::taLeftJustify, pbNone}};
        B->Widths = {60, 50, 40};
        B->OwnerDraw = true;
        const TBitmap Pic = Paint(B);
        EXPECT_GT(Count(Pic, 0, 60, TextColour), 0);
        EXPECT_EQ(Count(Pic, 60, 110, CellColour(2)), 50 * 20);
        ASSERT_EQ(B->Drawn.size(), 3u);
        const RECT Want[] = {{2, 2, 56, 18}, {62, 2, 106, 18}, {112, 2, 146, 18}};
        for (size_t I = 0; I < 3; ++I) {
            EXPECT_EQ(B->Drawn[I].first, int(I));
            const RECT& R = B->Drawn[I].second;
            EXPECT_EQ(
                std::vector<long>({R.left, R.top, R.right, R.bottom}),
                std::vector<long>({Want[I].left, Want[I].top, Want[I].right, Want[I].bottom}));
        }
    }
    {
        SCOPED_TRACE("right-aligned text, and a right-to-left panel swaps the sides");
        EXPECT_EQ(StatusPanelAlignFlag(vcl::taLeftJustify, false), UINT(DT_LEFT));
        EXPECT_EQ(StatusPanelAlignFlag(vcl::taRightJustify, false), UINT(DT_RIGHT));
        EXPECT_EQ(StatusPanelAlignFlag(vcl::taCenter, false), UINT(DT_CENTER));
        EXPECT_EQ(StatusPanelAlignFlag(vcl::taLeftJustify, true), UINT(DT_RIGHT));
        EXPECT_EQ(StatusPanelAlignFlag(vcl::taRightJustify, true), UINT(DT_LEFT));
        EXPECT_EQ(StatusPanelAlignFlag(vcl::taCenter, true), UINT(DT_CENTER));
        auto* B = Bar();
        B->Panels = {{u"Ab", vcl::taRightJustify, pbNone},
                     {u"Ab", vcl::taLeftJustify, pbNone, vcl::bdRightToLeft}};
        B->Widths = {100, 100};
        const TBitmap Pic = Paint(B);
        EXPECT_EQ(Count(Pic, 0, 60, TextColour), 0);
        EXPECT_GT(Count(Pic, 60, 100, TextColour), 0);
        EXPECT_EQ(Count(Pic, 100, 210, TextColour), 0);
        EXPECT_GT(Count(Pic, 210, 250, TextColour), 0);
    }
    {
        SCOPED_TRACE("without the image: 1-pixel system bevels");
        auto* B = Bar();
        Data->StatusBar.reset();
        B->Panels = {{u"", vcl::taLeftJustify, pbLowered},
                     {u"", vcl::taLeftJustify, pbRaised},
                     {u"", vcl::taLeftJustify, pbNone}};
        B->Widths = {60, 50, 40};
        const TBitmap Pic = Paint(B);
        const uint32_t Dark = Sys(vcl::clBtnShadow), Light = Sys(vcl::clBtnHighlight);
        // Lowered [0, 60): dark top and left, light right and bottom.
        EXPECT_EQ(At(Pic, 30, 0), Dark);
        EXPECT_EQ(At(Pic, 0, 10), Dark);
        EXPECT_EQ(At(Pic, 59, 10), Light);
        EXPECT_EQ(At(Pic, 30, 19), Light);
        EXPECT_EQ(At(Pic, 0, 19), Light);
        EXPECT_EQ(At(Pic, 59, 0), Light);
        EXPECT_EQ(At(Pic, 30, 10), Face);
        // Raised [60, 110): the other way round; no bevel: nothing.
        EXPECT_EQ(At(Pic, 80, 0), Light);
        EXPECT_EQ(At(Pic, 60, 10), Light);
        EXPECT_EQ(At(Pic, 109, 10), Dark);
        EXPECT_EQ(At(Pic, 80, 19), Dark);
        EXPECT_EQ(Count(Pic, 110, 250, Face), 140 * 20);
    }
    {
        SCOPED_TRACE("the size grip: cell 5 one pixel in from the corner");
        Data = CodedSkin();
        auto* G = Bar(true);
        const TBitmap Pic = Paint(G);
        EXPECT_EQ(Count(Pic, 0, 250, GripColour), 8 * 8);
        EXPECT_EQ(At(Pic, 241, 11), GripColour);
        EXPECT_EQ(At(Pic, 248, 18), GripColour);
        EXPECT_NE(At(Pic, 249, 19), GripColour);
        EXPECT_EQ(Count(Paint(Bar(false)), 0, 250, GripColour), 0);
    }
    {
        SCOPED_TRACE("the status bar's messages");
        auto* B = Bar();
        EXPECT_EQ(B->Perform(SM_SKINQUERY, 0, 0), 1);
        TBitmap Pic(10, 10);
        EXPECT_EQ(B->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(Pic.Canvas().Handle()), 0), 1);
        EXPECT_EQ(B->Paints, 0);
    }

    // --- Group boxes ---------------------------------------------------------------------
    struct TLayoutRow {
        int TextHeight;
        bool Right;
        int Top;
        RECT Text;
        UINT Flags;
    };
    const TLayoutRow Layouts[] = {
        {13, false, 5, {8, 0, 200, 100}, DT_EXPANDTABS},
        {13, true, 5, {0, 0, 192, 100}, DT_RIGHT | DT_EXPANDTABS},
        {16, false, 7, {8, 0, 200, 100}, DT_EXPANDTABS},
        {0, false, -1, {8, 0, 200, 100}, DT_EXPANDTABS},
    };
    for (const TLayoutRow& L : Layouts) {
        const TGroupBoxGeometry G = GroupBoxLayout(RECT{0, 0, 200, 100}, L.TextHeight, L.Right);
        EXPECT_EQ(G.Top, L.Top);
        EXPECT_EQ(std::vector<long>({G.Frame.left, G.Frame.top, G.Frame.right, G.Frame.bottom}),
                  std::vector<long>({1, L.Top, 199, 99}));
        EXPECT_EQ(std::vector<long>({G.Text.left, G.Text.top, G.Text.right, G.Text.bottom}),
                  std::vector<long>({L.Text.left, L.Text.top, L.Text.right, L.Text.bottom}));
        EXPECT_EQ(G.TextFlags, L.Flags);
    }

    // A font whose "0" is 13 pixels high.
    vcl::TFont Font13;
    {
        TBitmap Probe(10, 10);
        bool Found = false;
        for (int H = -6; H >= -20 && !Found; --H) {
            Font13.SetHeight(H);
            HDC Dc = Probe.Canvas().Handle();
            HGDIOBJ Old = SelectObject(Dc, Font13.Handle());
            SIZE Sz{};
            GetTextExtentPoint32W(Dc, u"0", 1, &Sz);
            SelectObject(Dc, Old);
            Found = Sz.cy == 13;
        }
        ASSERT_TRUE(Found);
    }
    int CaptionWidth = 0;
    {
        TBitmap Probe(10, 10);
        HDC Dc = Probe.Canvas().Handle();
        HGDIOBJ Old = SelectObject(Dc, Font13.Handle());
        SIZE Sz{};
        GetTextExtentPoint32W(Dc, u"Wm", 2, &Sz);
        SelectObject(Dc, Old);
        CaptionWidth = Sz.cx;
        ASSERT_GT(CaptionWidth, 4);
    }

    struct TBoxRow {
        const char* Label;
        bool Runtime;
        bool Right;
    };
    const TBoxRow Boxes[] = {
        {"kind 1, caption at the left", true, false},
        {"kind 1, WS_EX_RIGHT", true, true},
        {"kind 0, caption at the left", false, false},
        {"kind 0, WS_EX_RIGHT", false, true},
    };
    for (const TBoxRow& R : Boxes) {
        SCOPED_TRACE(R.Label);
        TSkinGroupBox* S = nullptr;
        TBitmap Pic(200, 100);
        TCountingGroupBox* G = nullptr;
        HWND W = nullptr;
        if (R.Runtime) {
            G = new TCountingGroupBox(Form.get());
            G->SetParent(Form.get());
            G->SetBounds(10, 10, 200, 100);
            G->SetCaption(u"Wm");
            G->Font()->Assign(Font13);
            G->HandleNeeded();
            S = new TSkinGroupBox(G);
            S->Init(nullptr, Data.get(), nullptr, true);
            W = G->Handle();
        } else {
            W = CreateWindowExW(0, u"button", u"Wm", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10,
                                200, 100, Form->Handle(), nullptr, nullptr, nullptr);
            SendMessageW(W, WM_SETFONT, reinterpret_cast<WPARAM>(Font13.Handle()), 0);
            S = new TSkinGroupBox(Form.get());
            S->Inithwnd(W, Data.get(), nullptr, nullptr);
        }
        EXPECT_EQ(S->kind, R.Runtime ? 1 : 0);
        if (R.Right) SetWindowLongW(W, GWL_EXSTYLE, GetWindowLongW(W, GWL_EXSTYLE) | WS_EX_RIGHT);
        SendMessageW(W, WM_PAINT, reinterpret_cast<WPARAM>(Pic.Canvas().Handle()), 0);
        if (G) {
            EXPECT_EQ(G->Paints, 0);
            EXPECT_EQ(G->Color(), TColor(Face));
        }
        // The rounded frame from y = 5 to the bottom less one, one pixel
        // in from the sides; the face inside it and above.
        EXPECT_EQ(At(Pic, 100, 5), Shadow);
        // A bare window keeps its own background above the frame.
        if (G) {
            EXPECT_EQ(At(Pic, 100, 4), Face);
        }
        EXPECT_EQ(At(Pic, 100, 6), Face);
        EXPECT_EQ(At(Pic, 100, 98), Shadow);
        EXPECT_EQ(At(Pic, 1, 50), Shadow);
        EXPECT_EQ(At(Pic, 198, 50), Shadow);
        EXPECT_EQ(At(Pic, 0, 50), Face);
        EXPECT_EQ(At(Pic, 199, 50), Face);
        EXPECT_EQ(At(Pic, 100, 99), Face);
        // The caption's own background cuts the line 8 pixels from its
        // side.
        const int From = R.Right ? 192 - CaptionWidth : 8, To = From + CaptionWidth;
        EXPECT_EQ(At(Pic, From - 1, 5), Shadow);
        EXPECT_EQ(At(Pic, To, 5), Shadow);
        for (int X = From; X < To; ++X) EXPECT_NE(At(Pic, X, 5), Shadow) << X;
        if (G) {
            delete G;
        } else {
            delete S;
            DestroyWindow(W);
        }
    }

    // --- Containers of the face colour -------------------------------------------------
    {
        SCOPED_TRACE("a panel recoloured, painting itself, its colour given back once");
        auto* P = new vcl::TPanel(Form.get());
        P->SetParent(Form.get());
        P->SetBounds(0, 0, 40, 30);
        P->SetColor(vcl::clRed);
        P->SetBevelOuter(vcl::bvNone);
        auto* S = new TSkinBox(P);
        S->Init(nullptr, Data.get(), nullptr, true);
        EXPECT_EQ(P->Color(), TColor(Face));
        EXPECT_EQ(P->Perform(SM_SKINQUERY, 0, 0), 1);
        EXPECT_EQ(Count(Paint(P), 0, 40, Face), 40 * 30);
        Data->Colors[3] = Rgb(0xAA, 0xBB, 0xCC);
        S->SkinChange();
        EXPECT_EQ(P->Color(), TColor(Rgb(0xAA, 0xBB, 0xCC)));
        S->Unsubclass();
        EXPECT_EQ(P->Color(), vcl::clRed);
        EXPECT_EQ(S->skinstate, 2);
        P->SetColor(vcl::clBlue);
        S->Unsubclass();
        S->SkinChange();
        EXPECT_EQ(P->Color(), vcl::clBlue);
        Data->Colors[3] = Face;

        auto* Q = new vcl::TPanel(Form.get());
        Q->SetParent(Form.get());
        Q->SetColor(vcl::clRed);
        (new TSkinBox(Q))->Init(nullptr, Data.get(), nullptr, false);
        EXPECT_EQ(Q->Color(), vcl::clRed);
    }
    {
        SCOPED_TRACE("a bare child window: face background, face brush for statics");
        HWND W = CreateWindowExW(0, u"static", u"", WS_CHILD | WS_VISIBLE, 0, 0, 30, 20,
                                 Form->Handle(), nullptr, nullptr, nullptr);
        auto* S = new TSkinBoxH(Form.get());
        S->Inithwnd(W, Data.get(), nullptr, nullptr);
        TBitmap Pic(30, 20);
        EXPECT_EQ(
            SendMessageW(W, WM_ERASEBKGND, reinterpret_cast<WPARAM>(Pic.Canvas().Handle()), 0), 0);
        EXPECT_EQ(Count(Pic, 0, 30, Face), 30 * 20);
        EXPECT_EQ(
            SendMessageW(W, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(Pic.Canvas().Handle()), 0),
            reinterpret_cast<LRESULT>(Data->BGBrush));
        EXPECT_EQ(SendMessageW(W, SM_SKINQUERY, 0, 0), 1);
        delete S;
        DestroyWindow(W);
    }
    {
        SCOPED_TRACE("a size box painted over in the face colour");
        HWND W = CreateWindowExW(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE, 0, 0, 17, 17,
                                 Form->Handle(), nullptr, nullptr, nullptr);
        auto* S = new TSkinSizer(Form.get());
        S->Inithwnd(W, Data.get(), nullptr, nullptr);
        TBitmap Pic(17, 17);
        SendMessageW(W, WM_PAINT, reinterpret_cast<WPARAM>(Pic.Canvas().Handle()), 0);
        EXPECT_EQ(Count(Pic, 0, 17, Face), 17 * 17);
        delete S;
        DestroyWindow(W);
    }
}

// Discovery gives a form's panel, group box and check box these skinners;
// unskinning gives the panel its colour back once, and the form and its
// controls then go without a skinner freed twice.
TEST_F(ContainerSkinners, DiscoveredAndUnskinned) {
    auto D = skintest::MainWindowSkinData();
    ASSERT_FALSE(D->Empty);
    RegisterSkinClasses();
    for (const char* Name : {"TSkinStatusBar", "TSkinGroupBox", "TSkinBox", "TSkinBoxH",
                             "TSkinSizer", "TSkinCheckBox", "TSkinRadioButton", "TSkinObjImage"})
        EXPECT_TRUE(IsSkinControlRegistered(Name)) << Name;
    auto F = std::make_unique<vcl::TForm>(nullptr);
    F->SetBounds(0, 0, 400, 300);
    auto* P = new vcl::TPanel(F.get());
    P->SetName(u"pnl");
    P->SetParent(F.get());
    P->SetBounds(8, 8, 200, 100);
    P->SetColor(vcl::clRed);
    auto* G = new vcl::TGroupBox(F.get());
    G->SetName(u"grp");
    G->SetParent(P);
    G->SetBounds(8, 8, 150, 80);
    auto* C = new vcl::TCheckBox(F.get());
    C->SetName(u"chk");
    C->SetParent(G);
    C->SetBounds(8, 20, 100, 20);
    F->Show();

    auto* SF = new TWndSkinForm(F.get());
    SF->Hwnd = F->Handle();
    SF->InitTform(D.get(), F.get());
    SendMessageW(F->Handle(), SM_SKINSTART, 0, 1000);
    std::vector<std::string> Names;
    for (TSkinControl* S : SF->Controllist) Names.push_back(S->ClassName());
    EXPECT_EQ(Names, (std::vector<std::string>{"TSkinCheckBox", "TSkinGroupBox", "TSkinBox"}));
    EXPECT_EQ(P->Color(), TColor(D->Colors[3]));
    EXPECT_EQ(C->Perform(SM_SKINQUERY, 0, 0), 1);
    EXPECT_EQ(G->Perform(SM_SKINQUERY, 0, 0), 1);

    // The check box shows the skin's own cells: unchecked 1, checked 2,
    // their key colour letting the face through.
    TDataSkinButton& Btn = *D->Button;
    const int N = std::max(Btn.checkframe, 1);
    const int Cw = Btn.CheckMap.Width() / N, Ch = Btn.CheckMap.Height();
    const skindrawtest::TPicture Strip(Btn.CheckMap);
    const TCheckLayout L =
        CheckBoxLayout(RECT{0, 0, C->Width(), C->Height()}, Cw, Ch, false, false, false);
    for (const bool Checked : {false, true}) {
        SCOPED_TRACE(Checked ? "checked" : "unchecked");
        C->SetChecked(Checked);
        const TBitmap Pic = Paint(C);
        const int Cell = Checked ? 2 : 1;
        int Wrong = 0;
        for (int Y = 0; Y < Ch; ++Y)
            for (int X = 0; X < Cw; ++X) {
                const uint32_t Src = Strip.At((Cell - 1) * Cw + X, Y);
                const uint32_t Want = Src == SkinKeyColor ? uint32_t(D->Colors[3]) : Src;
                Wrong += At(Pic, L.Image.left + X, L.Image.top + Y) != Want;
            }
        EXPECT_EQ(Wrong, 0);
    }

    SF->UnSubclass();
    EXPECT_EQ(P->Color(), vcl::clRed);
    delete SF;
    EXPECT_EQ(P->Color(), vcl::clRed);
    F.reset();
    UnRegisterSkinClasses();
}

}  // namespace containertest
}  // namespace velmo
