// The push, glyph and drop-down button skinners: the cell each state shows,
// the mouse path from hover to click, the placing of glyph and text, the
// glyph cells and the greyed glyph, the picture path and the arrow.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/host/NullHost.h"
#include "skin/SkinButtons.h"
#include "skin/SkinComponent.h"
#include "tests/skin/ButtonSkinTest.h"
#include "tests/skin/ButtonTestControls.h"

namespace velmo {
namespace buttonskintest {

using buttontest::TTestBitBtn;

using buttontest::CellSkin;
using buttontest::DrainQueue;
using buttontest::kCell;
using buttontest::kFace;

TColor Rgb(TColor C) { return TColor(vcl::ColorToRGB(C) & 0xFFFFFF); }

// What the skinner paints for its window, into a bitmap of the window's
// size.
TBitmap Painted(TSkinControl& S, int W, int H) {
    TBitmap Out(W, H, pf24bit);
    S.DrawControl(Out.Canvas().Handle(), RECT{0, 0, W, H});
    return Out;
}

POINT ScreenCentre(HWND W) {
    RECT R{};
    GetWindowRect(W, &R);
    return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
}

// WM_COMMAND messages a plain parent window received.
struct TCommand {
    WPARAM W;
    LPARAM L;
};
std::vector<TCommand> Commands;
LRESULT ParentProc(HWND W, UINT M, WPARAM P, LPARAM L) {
    if (M == WM_COMMAND) Commands.push_back({P, L});
    return DefWindowProcW(W, M, P, L);
}
LRESULT BareProc(HWND W, UINT M, WPARAM P, LPARAM L) { return DefWindowProcW(W, M, P, L); }

}  // namespace buttonskintest

class ButtonSkinners : public buttontest::TButtonSkinTest {
protected:
    // A button on the form with a skinner of class T attached.
    // Setup runs before the skinner attaches (a default button's window is
    // made anew when it becomes default).
    template <class T = TSkinButton>
    std::pair<buttontest::TTestBitBtn*, T*> Button(
        int W = 100, int H = 30, TSkinData* D = nullptr,
        const std::function<void(buttontest::TTestBitBtn&)>& Setup = {}) {
        auto* B = new buttontest::TTestBitBtn(Form.get());
        B->SetParent(Form.get());
        B->SetBounds(20, 20, W, H);
        B->SetCaption(u"");
        if (Setup) Setup(*B);
        auto* S = new T(B);
        S->Init(nullptr, D ? D : Data.get(), nullptr, false);
        return {B, S};
    }
};

TEST_F(ButtonSkinners, CellsClicksLayouts) {
    using namespace buttonskintest;
    for (const char* Name :
         {"TSkinButton", "TSkinBitButton", "TSkinMenuButton", "TSkinSpeedButton", "TSkinMP"})
        EXPECT_TRUE(IsSkinControlRegistered(Name)) << Name;
    Form->Show();
    {
        SCOPED_TRACE("the cell of each state, plain and glyph buttons");
        struct TRow {
            uint8_t State;
            bool Focused, Default, Enabled;
            int Cell;
        } Rows[] = {
            {0, false, false, true, 1},
            {scsPressed, false, false, true, 2},
            {scsHot, false, false, true, 4},
            {0, true, false, true, 5},
            {0, false, true, true, 5},
            {scsPressed, false, true, true, 2},
            {scsHot | scsPressed, true, true, true, 2},
            {0, false, true, false, 3},
            {scsPressed | scsHot, true, false, false, 3},
        };
        for (bool Bit : {false, true})
            for (const TRow& R : Rows) {
                SCOPED_TRACE(testing::Message() << (Bit ? "bit " : "plain ") << "cell " << R.Cell
                                                << " state " << int(R.State));
                auto Setup = [&](TTestBitBtn& B) {
                    B.SetDefault(R.Default);
                    B.SetEnabled(R.Enabled);
                };
                auto [B, S] = Bit ? Button<TSkinBitButton>(100, 30, nullptr, Setup)
                                  : Button<TSkinButton>(100, 30, nullptr, Setup);
                if (R.Focused) SetFocus(B->Handle());
                S->state = R.State;
                EXPECT_EQ(Painted(*S, 100, 30).GetPixel(2, 2), kCell[R.Cell - 1]);
                delete B;
            }
        // The drop-down button knows no default look and shows focus as hot.
        EXPECT_EQ(MenuButtonCell(0, false, true), 1);
        EXPECT_EQ(MenuButtonCell(0, true, true), 4);
        EXPECT_EQ(MenuButtonCell(scsHot, false, true), 4);
        EXPECT_EQ(MenuButtonCell(scsPressed | scsHot, true, true), 2);
        EXPECT_EQ(MenuButtonCell(scsPressed, true, false), 3);
    }
    {
        SCOPED_TRACE("hover, leaving and cancelling");
        auto [B, S] = Button();
        UpdateWindow(Form->Handle());
        DrainQueue();
        const POINT In = ScreenCentre(B->Handle());
        RECT F{};
        GetWindowRect(Form->Handle(), &F);
        const POINT Out{F.right - 30, F.bottom - 30};
        Host->MouseMove(In.x, In.y);
        DrainQueue();
        // What the window shows, at the button's top-left corner.
        auto Shown = [&, B = B] {
            RECT W{}, Bt{};
            GetWindowRect(Form->Handle(), &W);
            GetWindowRect(B->Handle(), &Bt);
            const TBitmap* F = GetWindowFramebuffer(Form->Handle());
            return F ? F->GetPixel(Bt.left - W.left + 2, Bt.top - W.top + 2) : TColor(-1);
        };
        EXPECT_TRUE(S->state & scsHot);
        EXPECT_EQ(Painted(*S, 100, 30).GetPixel(2, 2), kCell[3]);
        EXPECT_EQ(Shown(), kCell[3]);
        Host->MouseMove(Out.x, Out.y);
        DrainQueue();
        EXPECT_FALSE(S->state & scsHot);
        EXPECT_EQ(B->LeavesSeen, 1);
        EXPECT_EQ(Painted(*S, 100, 30).GetPixel(2, 2), kCell[0]);
        EXPECT_EQ(Shown(), kCell[0]);
        Host->MouseMove(Out.x - 5, Out.y - 5);
        DrainQueue();
        EXPECT_EQ(B->LeavesSeen, 1);
        // Tracking cancelled: leaving tells nothing.
        Host->MouseMove(In.x, In.y);
        DrainQueue();
        EXPECT_TRUE(S->state & scsHot);
        TRACKMOUSEEVENT T;
        T.cbSize = sizeof(T);
        T.dwFlags = TME_LEAVE | TME_CANCEL;
        T.hwndTrack = B->Handle();
        T.dwHoverTime = 0;
        TrackMouseEvent(&T);
        Host->MouseMove(Out.x, Out.y);
        DrainQueue();
        EXPECT_EQ(B->LeavesSeen, 1);
        delete B;
    }
    {
        SCOPED_TRACE("one click per press, from the release");
        auto [B, S] = Button();
        DrainQueue();
        const POINT In = ScreenCentre(B->Handle());
        Host->MouseMove(In.x, In.y);
        Host->MouseDown(In.x, In.y);
        DrainQueue();
        EXPECT_EQ(B->Clicks, 0);
        EXPECT_TRUE(S->state & scsPressed);
        EXPECT_EQ(GetFocus(), B->Handle());
        Host->MouseUp(In.x, In.y);
        DrainQueue();
        EXPECT_EQ(B->Clicks, 1);
        EXPECT_EQ(B->DownsSeen, 0);
        EXPECT_FALSE(S->state & scsPressed);
        // A release without a press is no click.
        Host->MouseUp(In.x, In.y);
        DrainQueue();
        EXPECT_EQ(B->Clicks, 1);
        delete B;
    }
    {
        SCOPED_TRACE("bare windows notify their parent");
        WNDCLASSEXW C;
        C.lpfnWndProc = &ParentProc;
        C.lpszClassName = u"ButtonSkinnerParent";
        RegisterClassExW(&C);
        WNDCLASSEXW T;
        T.lpfnWndProc = &BareProc;
        T.lpszClassName = u"TButton";
        RegisterClassExW(&T);
        HWND Parent = CreateWindowExW(0, u"ButtonSkinnerParent", u"p", WS_OVERLAPPEDWINDOW, 0, 0,
                                      300, 200, nullptr, nullptr, nullptr, nullptr);
        struct {
            const char16_t* Class;
            WPARAM Expected;
        } Rows[] = {{u"TButton", 0}, {u"button", 42}};
        for (const auto& R : Rows) {
            SCOPED_TRACE(vcl::NarrowAscii(R.Class));
            HWND W =
                CreateWindowExW(0, R.Class, u"Go", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, Parent,
                                reinterpret_cast<HMENU>(intptr_t(42)), nullptr, nullptr);
            ASSERT_TRUE(W);
            Commands.clear();
            {
                TSkinButton S(nullptr);
                S.Inithwnd(W, Data.get(), nullptr, nullptr);
                SendMessageW(W, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
                SendMessageW(W, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
                DrainQueue();
            }
            ASSERT_EQ(Commands.size(), 1u);
            EXPECT_EQ(Commands[0].W, R.Expected);
            EXPECT_EQ(Commands[0].L, reinterpret_cast<LPARAM>(W));
            DestroyWindow(W);
        }
        DestroyWindow(Parent);
    }
    {
        SCOPED_TRACE("the caption's line break is replaced once");
        struct {
            std::u16string In, Out;
        } Rows[] = {{u"Open||file", u"Open\r\nfile"},
                    {u"a||b||c", u"a\r\nb||c"},
                    {u"plain", u"plain"},
                    {u"||", u"\r\n"},
                    {u"", u""}};
        for (const auto& R : Rows) EXPECT_EQ(ReplaceFirst(R.In, u"||", u"\r\n"), R.Out);
        auto [B, S] = Button();
        B->SetCaption(u"One||Two||Three");
        Painted(*S, 100, 30);
        EXPECT_EQ(S->caption, u"One\r\nTwo||Three");
        delete B;
    }
    {
        SCOPED_TRACE("tag 5555 paints over the parent's background");
        auto Keyed = CellSkin(true);
        Form->SetColor(0x336699);
        Form->Invalidate();
        DrainQueue();
        for (int Tag : {0, 5555}) {
            auto* B = new TTestBitBtn(Form.get());
            B->SetParent(Form.get());
            B->SetBounds(20, 20, 100, 30);
            B->SetCaption(u"");
            B->SetTag(Tag);
            auto* S = new TSkinButton(B);
            S->Init(nullptr, Keyed.get(), nullptr, false);
            EXPECT_EQ(S->trans, Tag == 5555);
            EXPECT_EQ(Painted(*S, 100, 30).GetPixel(2, 2), Tag == 5555 ? TColor(0x336699) : kFace);
            delete B;
        }
    }
    {
        SCOPED_TRACE("glyph and text placing");
        struct TRow {
            int Layout, W, H, gw, gh, tw, th, Margin, Spacing;
            bool Speed;
            POINT Glyph;
            int TextX, TextY;
            int M, S;
        } Rows[] = {
            // Margin and spacing both free share the room in three.
            {glLeft, 100, 30, 16, 16, 30, 13, -1, -1, false, {18, 7}, 52, 9, 18, 18},
            // A given spacing centres the pair.
            {glLeft, 100, 30, 16, 16, 30, 13, -1, 4, false, {25, 7}, 45, 9, 25, 4},
            // Speed buttons sit one pixel further.
            {glLeft, 100, 30, 16, 16, 30, 13, -1, 4, true, {26, 7}, 46, 9, 26, 4},
            // A given margin leaves half the rest between.
            {glLeft, 100, 30, 16, 16, 30, 13, 5, -1, false, {5, 7}, 45, 9, 5, 24},
            {glRight, 100, 30, 16, 16, 30, 13, -1, -1, false, {66, 7}, 18, 9, 18, 18},
            {glTop, 80, 100, 16, 16, 30, 13, -1, -1, false, {32, 23}, 25, 62, 23, 23},
            {glBottom, 80, 100, 16, 16, 30, 13, -1, -1, false, {32, 61}, 25, 25, 23, 23},
            // No text: no spacing.
            {glLeft, 100, 30, 16, 16, 0, 0, -1, 7, false, {42, 7}, 58, 15, 42, 0},
        };
        for (const TRow& R : Rows) {
            SCOPED_TRACE(testing::Message() << "layout " << R.Layout << " margin " << R.Margin
                                            << " spacing " << R.Spacing);
            TGlyphLayoutInput In;
            In.W = R.W, In.H = R.H, In.gw = R.gw, In.gh = R.gh, In.tw = R.tw, In.th = R.th;
            In.Layout = R.Layout, In.Margin = R.Margin, In.Spacing = R.Spacing;
            In.Centred = R.Margin == -1;
            In.SpeedRule = R.Speed;
            const TGlyphLayout L = LayoutGlyph(In);
            EXPECT_EQ(L.Margin, R.M);
            EXPECT_EQ(L.Spacing, R.S);
            EXPECT_EQ(L.Glyph.x, R.Glyph.x);
            EXPECT_EQ(L.Glyph.y, R.Glyph.y);
            EXPECT_EQ(L.Text.left, R.TextX);
            EXPECT_EQ(L.Text.top, R.TextY);
            EXPECT_EQ(L.Text.right - L.Text.left, R.tw);
            EXPECT_EQ(L.Flags & (DT_RIGHT | DT_CENTER), UINT(R.Layout == glRight ? DT_RIGHT
                                                             : R.Layout >= glTop ? DT_CENTER
                                                                                 : 0));
        }
        EXPECT_EQ(GlyphLayoutFromName("blGlyphRight"), glRight);
        EXPECT_EQ(GlyphLayoutFromName("BLGLYPHBOTTOM"), glBottom);
        EXPECT_EQ(GlyphLayoutFromName("blGlyphTop"), glTop);
        EXPECT_EQ(GlyphLayoutFromName("sideways"), glLeft);
    }
    {
        SCOPED_TRACE("glyph cells");
        constexpr TColor G[3] = {0x0000C0, 0x00C000, 0xC00000};
        struct TRow {
            int NumGlyphs;
            bool Enabled;
            uint8_t State;
            TColor Expected;
        } Rows[] = {{2, true, 0, G[0]},  {2, false, 0, G[1]},         {3, true, scsPressed, G[2]},
                    {3, false, 0, G[1]}, {1, true, scsPressed, G[0]}, {2, true, scsPressed, G[0]}};
        for (const TRow& R : Rows) {
            SCOPED_TRACE(testing::Message() << R.NumGlyphs << " glyphs, enabled " << R.Enabled
                                            << " state " << int(R.State));
            auto [B, S] = Button<TSkinBitButton>();
            B->NumGlyphs = R.NumGlyphs;
            B->Glyph.Bitmap = TBitmap(16 * R.NumGlyphs, 16, pf24bit);
            for (int K = 0; K < R.NumGlyphs; ++K)
                for (int Y = 0; Y < 16; ++Y)
                    for (int X = 0; X < 16; ++X)
                        B->Glyph.Bitmap.SetPixel(
                            K * 16 + X, Y, X >= 4 && X < 12 && Y >= 4 && Y < 12 ? G[K] : 0xFFFFFF);
            B->SetEnabled(R.Enabled);
            S->state = R.State;
            const TBitmap P = Painted(*S, 100, 30);
            TGlyphLayoutInput In;
            In.W = 100, In.H = 30, In.gw = 16, In.gh = 16, In.Centred = true;
            const POINT At = LayoutGlyph(In).Glyph;
            EXPECT_EQ(P.GetPixel(At.x + 8, At.y + 8), R.Expected);
            // The glyph's background is left out.
            const int Cell = PushButtonCell(R.State, false, R.Enabled);
            EXPECT_EQ(P.GetPixel(At.x + 1, At.y + 1), kCell[Cell - 1]);
            delete B;
        }
    }
    {
        SCOPED_TRACE("a one-cell glyph greyed when disabled");
        auto [B, S] = Button<TSkinBitButton>();
        TBitmap& Gl = B->Glyph.Bitmap;
        Gl = TBitmap(16, 16, pf24bit);
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X)
                Gl.SetPixel(X, Y,
                            (X >= 3 && X < 10 && Y >= 5 && Y < 13) || (X == 12 && Y == 2)
                                ? 0x000000
                                : 0xFFFFFF);
        B->SetEnabled(false);
        const TBitmap P = Painted(*S, 100, 30);
        // The reference: the face colour, the mask's black pixels blitted
        // with DSPDxax under the highlight brush one pixel on, then under
        // the shadow brush in place; the result's bottom-left colour is
        // left out.
        TBitmap Mask(Gl);
        Mask.SetPixelFormat(pf1bit);
        auto Set = [&](int X, int Y) {
            return X >= 0 && Y >= 0 && X < 16 && Y < 16 && (Mask.GetPixel(X, Y) & 0xFFFFFF) == 0
                       ? 0xFFFFFFu
                       : 0u;
        };
        auto Rop = [](uint32_t Pat, uint32_t Src, uint32_t Dst) {
            return ((Pat ^ Dst) & Src) ^ Dst;
        };
        uint32_t E[16][16];
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X) {
                uint32_t D = uint32_t(Rgb(vcl::clBtnFace));
                D = Rop(uint32_t(Rgb(vcl::clBtnHighlight)), Set(X - 1, Y - 1), D);
                D = Rop(uint32_t(Rgb(vcl::clBtnShadow)), Set(X, Y), D);
                E[Y][X] = D;
            }
        TGlyphLayoutInput In;
        In.W = 100, In.H = 30, In.gw = 16, In.gh = 16, In.Centred = true;
        const POINT At = LayoutGlyph(In).Glyph;
        int Highlighted = 0;
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X) {
                const TColor Want = E[Y][X] == E[15][0] ? kCell[2] : TColor(E[Y][X]);
                if (E[Y][X] == uint32_t(Rgb(vcl::clBtnHighlight))) ++Highlighted;
                ASSERT_EQ(P.GetPixel(At.x + X, At.y + Y), Want) << X << "," << Y;
            }
        EXPECT_GT(Highlighted, 0);
        delete B;
    }
    {
        SCOPED_TRACE("an image list's images");
        // Images 0 and 1: a red and a black square on a white ground.
        vcl::TImageList List(nullptr);
        for (TColor Ink : {TColor(0x0000FF), TColor(0x000000)}) {
            TBitmap Img(16, 16, pf24bit);
            for (int Y = 0; Y < 16; ++Y)
                for (int X = 0; X < 16; ++X)
                    Img.SetPixel(X, Y, X >= 4 && X < 12 && Y >= 4 && Y < 12 ? Ink : 0xFFFFFF);
            List.Add(Img);
        }
        struct TRow {
            bool Enabled;
            int ImageIndex, DisabledIndex;
            TColor Centre;  // at the glyph's middle
        } Rows[] = {{true, 0, 1, 0x0000FF},
                    {true, 1, 0, 0x000000},
                    // Disabled: the disabled image greyed, else the image
                    // greyed; dark pixels take the shadow colour.
                    {false, 0, 1, Rgb(vcl::clBtnShadow)},
                    {false, 1, -1, Rgb(vcl::clBtnShadow)},
                    {true, -1, 1, kCell[0]}};
        for (const TRow& R : Rows) {
            SCOPED_TRACE(testing::Message() << "enabled " << R.Enabled << " index " << R.ImageIndex
                                            << " disabled " << R.DisabledIndex);
            auto [B, S] = Button<TSkinBitButton>(100, 30, nullptr,
                                                 [&](TTestBitBtn& B) { B.SetEnabled(R.Enabled); });
            B->Images = &List;
            B->ImageIndex = R.ImageIndex;
            B->DisabledIndex = R.DisabledIndex;
            const TBitmap P = Painted(*S, 100, 30);
            // Without a caption the image is centred: (100 - 16) / 2 = 42.
            EXPECT_EQ(P.GetPixel(42 + 8, 7 + 8), R.Centre);
            EXPECT_EQ(P.GetPixel(42 + 1, 7 + 1), kCell[R.Enabled ? 0 : 2]);
            delete B;
        }
    }
    {
        SCOPED_TRACE("the picture path");
        for (bool Picture : {false, true}) {
            auto [B, S] = Button<TSkinBitButton>(100, 30, nullptr,
                                                 [](TTestBitBtn& B) { B.SetDefault(true); });
            B->Png.Bitmap = TBitmap(20, 10, pf24bit);
            B->Png.Bitmap.Canvas().Brush().Color = 0x3366CC;
            B->Png.Bitmap.Canvas().FillRect(RECT{0, 0, 20, 10});
            if (Picture) {
                EXPECT_TRUE(SetPropByName(S, "PicField", u"PngImage"));
            }
            const TBitmap P = Painted(*S, 100, 30);
            // The picture button takes no default look; the glyph path
            // has no glyph here.
            EXPECT_EQ(P.GetPixel(2, 2), kCell[Picture ? 0 : 4]);
            // Without a caption the picture is centred: (100 - 20) / 2 = 40.
            EXPECT_EQ(P.GetPixel(40 + 10, 10 + 5), Picture ? TColor(0x3366CC) : kCell[4]);
            EXPECT_EQ(P.GetPixel(40 - 1, 10 + 5), kCell[Picture ? 0 : 4]);
            delete B;
        }
    }
    {
        SCOPED_TRACE("the drop-down arrow");
        struct TRow {
            int W, H, gw, tw, Margin, Spacing;
            POINT Tip;
        } Rows[] = {{60, 24, 0, 0, -1, -1, {52, 12}},
                    {60, 24, 16, 20, -1, 2, {48, 12}},
                    {60, 24, 16, 20, 4, -1, {76, 12}}};
        for (const auto& R : Rows) {
            const TMenuButtonLayout L =
                LayoutMenuButton(R.W, R.H, R.gw, 16, R.tw, 13, R.Margin, R.Spacing);
            EXPECT_EQ(L.Arrow[0].x, R.Tip.x);
            EXPECT_EQ(L.Arrow[0].y, R.Tip.y);
            EXPECT_EQ(L.Arrow[1].x, R.Tip.x - 3);
            EXPECT_EQ(L.Arrow[2].x, R.Tip.x + 3);
            EXPECT_EQ(L.Arrow[1].y, R.Tip.y - 3);
        }
        for (bool Enabled : {true, false}) {
            auto [B, S] = Button<TSkinMenuButton>(60, 24);
            B->SetEnabled(Enabled);
            const TBitmap P = Painted(*S, 60, 24);
            const TColor Ink = Rgb(Enabled ? vcl::clWindowText : vcl::clBtnShadow);
            EXPECT_EQ(P.GetPixel(52, 10), Ink);
            EXPECT_EQ(P.GetPixel(52, 11), Ink);
            EXPECT_EQ(P.GetPixel(52, 16), kCell[Enabled ? 0 : 2]);
            EXPECT_EQ(P.GetPixel(45, 10), kCell[Enabled ? 0 : 2]);
            delete B;
        }
    }
}

}  // namespace velmo
