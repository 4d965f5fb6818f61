// The edit, combo box and date-time skinners: an edit box's flat frames,
// the combo button's cell in each skin style and on either side, the
// windows they leave alone, the combo box's hooked child, and the arrow
// window over a date-time picker's button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/ui/Controls.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/StdCtrls.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinComponent.h"
#include "skin/SkinDraw.h"
#include "skin/SkinEditCombo.h"
#include "tests/skin/ControlSkinTestSupport.h"
#include "tests/skin/EditComboSkinTest.h"

namespace velmo {
namespace editcomboskintest {

// A date-time picker: a bordered window whose button lies at its right,
// recording the presses it is given.
class TTestDateTime : public vcl::TWinControl {
public:
    using vcl::TWinControl::TWinControl;
    const char* ClassName() const override { return "TDateTimePicker"; }
    struct TPress {
        UINT Msg;
        WPARAM W;
        LPARAM L;
        bool operator==(const TPress&) const = default;
    };
    std::vector<TPress> Presses;
    void WndProc(vcl::TMessage& M) override {
        if (M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONUP)
            Presses.push_back({M.Msg, M.WParam, M.LParam});
        vcl::TWinControl::WndProc(M);
    }

protected:
    void CreateParams(vcl::TCreateParams& P) override {
        vcl::TWinControl::CreateParams(P);
        P.ExStyle |= WS_EX_CLIENTEDGE;
    }
};

// Stands in for the spin-button skinner: records where it was attached and
// what the edit box's skinner set on it.
class TRecUpDown : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinUpDown"; }
    void ListProperties(vcl::TPropList& Out) const override {
        static const vcl::TPropInfo P =
            vcl::BoolProp<TRecUpDown>("inedit", &TRecUpDown::InEdit, &TRecUpDown::SetInEdit);
        TSkinControl::ListProperties(Out);
        Out.push_back(&P);
    }
    bool InEdit() const { return FInEdit; }
    void SetInEdit(bool V) { FInEdit = V; }

private:
    bool FInEdit = false;
};

LRESULT EditTestSpinProc(HWND W, UINT Msg, WPARAM Wp, LPARAM Lp) {
    return DefWindowProcW(W, Msg, Wp, Lp);
}

uint32_t Pixel(const TBitmap& B, int X, int Y) { return uint32_t(B.GetPixel(X, Y)) & 0xFFFFFF; }

}  // namespace editcomboskintest

using namespace editcomboskintest;

class EditComboDateTime : public controlskintest::TEditComboSkinTest {
protected:
    void TearDown() override {
        Form.reset();
        TEditComboSkinTest::TearDown();
    }
    // What a skinner paints over a window-sized picture filled with Under.
    static TBitmap Painted(TSkinControl& S, uint32_t Under) {
        RECT W{};
        GetWindowRect(S.hwnd, &W);
        TBitmap B(W.right - W.left, W.bottom - W.top);
        for (int Y = 0; Y < B.Height(); ++Y)
            for (int X = 0; X < B.Width(); ++X) B.SetPixel(X, Y, TColor(Under));
        S.PaintControl(B.Canvas().Handle());
        return B;
    }

    std::unique_ptr<vcl::TForm> Form;
};

TEST_F(EditComboDateTime, FramesCellsArrow) {
    using namespace controlskintest;
    {
        SCOPED_TRACE("cells and places from the control's state");
        struct TCellCase {
            const char* Name;
            uint8_t State;
            bool Focused, Enabled;
            int Want, WantStyle1;
        };
        const TCellCase Cases[] = {
            {"normal", 0, false, true, 1, 1},
            {"hot", scsHot, false, true, 4, 4},
            {"pressed", scsPressed, false, true, 2, 2},
            {"pressed and hot", scsPressed | scsHot, false, true, 2, 2},
            {"focused", 0, true, true, 4, 4},
            {"disabled", 0, false, false, 3, 3},
            {"disabled while pressed", scsPressed, false, false, 3, 2},
        };
        for (const TCellCase& C : Cases) {
            EXPECT_EQ(ComboCell(C.State, C.Focused, C.Enabled), C.Want) << C.Name;
            EXPECT_EQ(ComboCellStyle1(C.State, C.Focused, C.Enabled), C.WantStyle1) << C.Name;
        }
        const TComboParts R = ComboStyle0Parts(160, 24, 17, false);
        EXPECT_EQ((std::vector<LONG>{R.Text.left, R.Text.top, R.Text.right, R.Text.bottom}),
                  (std::vector<LONG>{2, 2, 139, 22}));
        // The button inside the two-pixel border that frames the box.
        EXPECT_EQ((std::vector<LONG>{R.Button.left, R.Button.top, R.Button.right, R.Button.bottom,
                                     R.Glyph.left, R.Glyph.right}),
                  (std::vector<LONG>{141, 2, 158, 22, 141, 158}));
        const TComboParts L = ComboStyle0Parts(160, 24, 17, true);
        EXPECT_EQ((std::vector<LONG>{L.Text.left, L.Text.right, L.Button.left, L.Button.top,
                                     L.Button.right, L.Button.bottom, L.Glyph.left, L.Glyph.right}),
                  (std::vector<LONG>{21, 158, 2, 2, 19, 22, 2, 19}));
        const RECT I1 = ComboStyle1Image(160, 24, 17, 17, 21, false);
        EXPECT_EQ((std::vector<LONG>{I1.left, I1.top, I1.right, I1.bottom}),
                  (std::vector<LONG>{141, 2, 158, 22}));
        const RECT I2 = ComboStyle1Image(160, 40, 17, 15, 12, true);
        EXPECT_EQ((std::vector<LONG>{I2.left, I2.top, I2.right, I2.bottom}),
                  (std::vector<LONG>{2, 2, 17, 14}));
        EXPECT_TRUE(HasEditBorder(96, 20, 100, 24));
        EXPECT_FALSE(HasEditBorder(100, 24, 100, 24));
        EXPECT_EQ(ArrowButtonLeft(120, 17, false), 99);
        EXPECT_EQ(ArrowButtonLeft(120, 17, true), 2);
    }

    Form = std::make_unique<vcl::TForm>(nullptr);
    vcl::TForm& F = *Form;
    F.SetBounds(100, 100, 460, 320);
    auto* Edt = new vcl::TEdit(&F);
    Edt->SetParent(&F);
    Edt->SetBounds(10, 10, 120, 24);
    auto* Cbb = new vcl::TComboBox(&F);
    Cbb->SetName(u"cbb1");
    Cbb->SetParent(&F);
    Cbb->SetStyle(vcl::csDropDown);
    Cbb->SetBounds(10, 50, 160, 24);
    auto* List = new vcl::TComboBox(&F);
    List->SetParent(&F);
    List->SetStyle(vcl::csDropDownList);
    List->SetBounds(10, 90, 160, 24);
    auto* Simple = new vcl::TComboBox(&F);
    Simple->SetParent(&F);
    Simple->SetStyle(vcl::csSimple);
    Simple->SetBounds(200, 10, 150, 100);
    for (vcl::TComboBox* C : {Cbb, List, Simple})
        for (int I = 0; I < 12; ++I) C->AddItem(u"kind " + vcl::Widen(std::to_string(I)));
    auto* Dtp = new TTestDateTime(&F);
    Dtp->SetParent(&F);
    Dtp->SetBounds(200, 150, 140, 24);
    F.Show();
    const HWND Bare = CreateWindowExW(0, u"edit", u"bare", WS_CHILD | WS_VISIBLE, 10, 200, 100, 20,
                                      F.Handle(), nullptr, nullptr, nullptr);
    ASSERT_NE(Bare, nullptr);
    Run();
    TWndSkinForm* SF = SkinForm(F, *Data);
    Run();
    const uint32_t Shadow = vcl::ColorToRGB(TColor(Data->Colors[7])) & 0xFFFFFF;
    const uint32_t Sentinel = 0x123456;

    {
        SCOPED_TRACE("an edit box without a border is left alone; with one, three frames");
        TSkinControl* B = CreateSkinControl("TSkinEdit", SF);
        ASSERT_NE(B, nullptr);
        B->Inithwnd(Bare, Data.get(), nullptr, SF);
        const TBitmap P = Painted(*B, Sentinel);
        bool Untouched = true;
        for (int Y = 0; Y < P.Height(); ++Y)
            for (int X = 0; X < P.Width(); ++X) Untouched &= Pixel(P, X, Y) == Sentinel;
        EXPECT_TRUE(Untouched);

        auto* E = SkinnerOf<TSkinEdit>(*SF, Edt);
        ASSERT_NE(E, nullptr);
        const TBitmap Q = Painted(*E, Sentinel);
        const int W = Q.Width(), H = Q.Height();
        // Ring d (0 outermost) of the picture is all of one colour.
        auto Ring = [&](int D, uint32_t Want) {
            for (int X = D; X < W - D; ++X)
                if (Pixel(Q, X, D) != Want || Pixel(Q, X, H - 1 - D) != Want) return false;
            for (int Y = D; Y < H - D; ++Y)
                if (Pixel(Q, D, Y) != Want || Pixel(Q, W - 1 - D, Y) != Want) return false;
            return true;
        };
        EXPECT_TRUE(Ring(0, Shadow));
        EXPECT_TRUE(Ring(1, 0xFFFFFF));
        EXPECT_TRUE(Ring(2, 0xFFFFFF));
        EXPECT_EQ(Pixel(Q, W / 2, H / 2), Sentinel);
    }

    // The combo button's strips made of solid cells, so a pixel tells the
    // cell drawn.
    const std::vector<uint32_t> Cells = {0x0000C0, 0x00C000, 0xC00000, 0x00C0C0};
    const std::vector<uint32_t> Mirrored = {0x400040, 0x404000, 0x004040, 0x808000};
    const std::vector<uint32_t> Borders = {0x202080, 0x208020, 0x802020, 0x208080};
    ASSERT_TRUE(Data->combox);
    ASSERT_TRUE(Data->Comboxborder);
    // Cells of the skin's own sizes, so its margins still fit them.
    auto Remade = [](TBitmap& Map, int Frames, const std::vector<uint32_t>& Colours) {
        Map = SolidStrip(Map.Width() / Frames, Map.Height(), Colours);
    };
    ASSERT_EQ(Data->combox->Frames(), 4);
    ASSERT_EQ(Data->Comboxborder->Frames(), 4);
    Remade(Data->combox->Map, 4, Cells);
    Remade(Data->combox->MaskMap, 4, Mirrored);
    Remade(Data->Comboxborder->Map, 4, Borders);

    {
        SCOPED_TRACE("combo cells in styles 0, 1 and 2, on either side");
        auto* C = SkinnerOf<TSkinComBox>(*SF, List);
        ASSERT_NE(C, nullptr);
        const HWND H = List->Handle();
        RECT Wr{};
        GetWindowRect(H, &Wr);
        const int W = Wr.right - Wr.left, Ht = Wr.bottom - Wr.top;
        struct TState {
            const char* Name;
            uint8_t Flags;
            bool Focus, Disabled;
            int Cell;
        };
        const TState States[] = {
            {"normal", 0, false, false, 1},           {"hot", scsHot, false, false, 4},
            {"pressed", scsPressed, false, false, 2}, {"disabled", 0, false, true, 3},
            {"focused", 0, true, false, 4},
        };
        struct TStyle {
            int Style;
            bool Left;
            POINT At;  // a pixel of the button outside its glyph
            const std::vector<uint32_t>* Strip;
        };
        const TStyle Styles[] = {
            {0, false, {W - 3, Ht / 2}, &Cells},          {0, true, {2, Ht / 2}, &Mirrored},
            {1, false, {W - 2 - 17 / 2, Ht / 2}, &Cells}, {1, true, {2 + 17 / 2, Ht / 2}, &Cells},
            {2, false, {W / 2, Ht / 2}, &Cells},          {2, true, {W / 2, Ht / 2}, &Borders},
        };
        for (const TStyle& S : Styles) {
            Data->combox->style = S.Style;
            const LONG Ex = GetWindowLongW(H, GWL_EXSTYLE);
            SetWindowLongW(
                H, GWL_EXSTYLE,
                S.Left ? (Ex | LONG(WS_EX_LEFTSCROLLBAR)) : (Ex & ~LONG(WS_EX_LEFTSCROLLBAR)));
            for (const TState& T : States) {
                SCOPED_TRACE(std::string("style ") + std::to_string(S.Style) +
                             (S.Left ? " left " : " ") + T.Name);
                C->state = T.Flags;
                EnableWindow(H, !T.Disabled);
                if (T.Focus)
                    ::velmo::SetFocus(H);
                else
                    ::velmo::SetFocus(F.Handle());
                const TBitmap P = Painted(*C, Sentinel);
                EXPECT_EQ(Pixel(P, S.At.x, S.At.y), (*S.Strip)[size_t(T.Cell - 1)]);
            }
        }
        C->state = 0;
        EnableWindow(H, TRUE);
        SetWindowLongW(H, GWL_EXSTYLE, GetWindowLongW(H, GWL_EXSTYLE) & ~LONG(WS_EX_LEFTSCROLLBAR));
        Data->combox->style = 0;

        // The message path: the button turns hot under the mouse, pressed
        // while held, and back.
        ::velmo::SetFocus(F.Handle());
        Painted(*C, Sentinel);
        const POINT In{(C->rBtn.left + C->rBtn.right) / 2, (C->rBtn.top + C->rBtn.bottom) / 2};
        SendMessageW(H, WM_MOUSEMOVE, 0, MAKELPARAM(In.x, In.y));
        EXPECT_TRUE(C->state & scsHot);
        SendMessageW(H, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
        EXPECT_FALSE(C->state & scsHot);
        SendMessageW(H, WM_MOUSEMOVE, 0, MAKELPARAM(In.x, In.y));
        List->Perform(vcl::CM_MOUSELEAVE, 0, 0);
        EXPECT_FALSE(C->state & scsHot);
        List->Perform(vcl::CN_COMMAND, MAKEWPARAM(0, CBN_DROPDOWN), 0);
        EXPECT_TRUE(C->isDrop);
        List->Perform(vcl::CN_COMMAND, MAKEWPARAM(0, CBN_CLOSEUP), 0);
        EXPECT_FALSE(C->isDrop);
    }
    {
        SCOPED_TRACE("a simple combo box is not painted");
        auto* C = SkinnerOf<TSkinComBox>(*SF, Simple);
        ASSERT_NE(C, nullptr);
        for (int Style : {0, 2}) {
            Data->combox->style = Style;
            const TBitmap P = Painted(*C, Sentinel);
            bool Untouched = true;
            for (int Y = 0; Y < P.Height(); ++Y)
                for (int X = 0; X < P.Width(); ++X) Untouched &= Pixel(P, X, Y) == Sentinel;
            EXPECT_TRUE(Untouched) << "style " << Style;
        }
        Data->combox->style = 0;
    }
    {
        SCOPED_TRACE("the date-time picker's arrow window passes a click on as its own button's");
        // A click on the picker's button before it is skinned.
        RECT R{};
        GetWindowRect(Dtp->Handle(), &R);
        const POINT Own{R.right - 10, R.top + 8};
        Host->MouseMove(Own.x, Own.y);
        Host->MouseDown(Own.x, Own.y);
        Host->MouseUp(Own.x, Own.y);
        Run();
        const std::vector<TTestDateTime::TPress> Direct = Dtp->Presses;
        ASSERT_EQ(Direct.size(), 2u);
        Dtp->Presses.clear();

        TSkinControl* S = CreateSkinControl("TSkinDateTime", Dtp);
        ASSERT_NE(S, nullptr);
        S->Init(SF, Data.get(), nullptr, false);
        auto* D = dynamic_cast<TSkinDateTime*>(S);
        ASSERT_NE(D, nullptr);
        ASSERT_NE(D->arrow, nullptr);
        Run();
        RECT A{};
        GetWindowRect(D->arrow->Handle(), &A);
        // The arrow lies over the button, so the same point now hits it.
        EXPECT_TRUE(Own.x >= A.left && Own.x < A.right && Own.y >= A.top && Own.y < A.bottom);
        EXPECT_EQ(A.right - A.left, GetSystemMetrics(SM_CXHSCROLL));
        Host->MouseMove(Own.x, Own.y);
        Host->MouseDown(Own.x, Own.y);
        Host->MouseUp(Own.x, Own.y);
        Run();
        EXPECT_EQ(Dtp->Presses, Direct);
        EXPECT_EQ(GetFocus(), Dtp->Handle());
        // The flat frame of a bordered picker.
        const TBitmap P = Painted(*S, Sentinel);
        EXPECT_EQ(Pixel(P, P.Width() / 2, 0), Shadow);
        EXPECT_EQ(Pixel(P, P.Width() / 2, 1), 0xFFFFFFu);
    }
    {
        SCOPED_TRACE("a spin button inside an edit box gets its skinner, told it is inside");
        RegisterSkinControl("TSkinUpDown",
                            [](vcl::TComponent* O) -> TSkinControl* { return new TRecUpDown(O); });
        WNDCLASSEXW Wc;
        Wc.lpfnWndProc = &EditTestSpinProc;
        Wc.lpszClassName = u"msctls_updown32";
        RegisterClassExW(&Wc);
        const HWND Spin = CreateWindowExW(0, u"msctls_updown32", nullptr, WS_CHILD | WS_VISIBLE,
                                          100, 2, 16, 16, Edt->Handle(), nullptr, nullptr, nullptr);
        ASSERT_NE(Spin, nullptr);
        auto* E = SkinnerOf<TSkinEdit>(*SF, Edt);
        ASSERT_NE(E, nullptr);
        Painted(*E, Sentinel);
        auto* U = dynamic_cast<TRecUpDown*>(E->updown.Get());
        ASSERT_NE(U, nullptr);
        EXPECT_EQ(U->hwnd, Spin);
        EXPECT_TRUE(U->InEdit());
        EXPECT_EQ(U->Owner(), &F);
        // Found once: a second paint makes no other.
        Painted(*E, Sentinel);
        EXPECT_EQ(E->updown.Get(), U);
        UnRegisterSkinControl("TSkinUpDown");
    }
    {
        SCOPED_TRACE("cbb1's child is hooked, and given back");
        auto* C = SkinnerOf<TSkinComBox>(*SF, Cbb);
        ASSERT_NE(C, nullptr);
        const HWND Child = GetTopWindow(Cbb->Handle());
        ASSERT_NE(Child, nullptr);
        EXPECT_EQ(C->hbtn, Child);
        ASSERT_NE(C->FBtnObjectInst, nullptr);
        EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(Child, GWL_WNDPROC)), C->FBtnObjectInst);
        SendMessageW(Child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        EXPECT_TRUE(C->state & scsPressed);
        SendMessageW(Child, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        EXPECT_FALSE(C->state & scsPressed);
        const WNDPROC Before = C->FBtnPrevWndProc;
        C->Unsubclass();
        EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(Child, GWL_WNDPROC)), Before);
        EXPECT_EQ(C->FBtnObjectInst, nullptr);
    }
    DestroyWindow(Bare);
}

}  // namespace velmo
