// The speed-button and media-player skinners: the speed button's cells and
// glyph cells through its paint message, a paint starting inside a paint,
// the media player's slots, presses and releases, its generated glyphs and
// the covering panel following the player.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/host/NullHost.h"
#include "skin/SkinResources.h"
#include "skin/SkinSpeedMedia.h"
#include "tests/skin/ButtonSkinTest.h"
#include "tests/skin/ButtonTestControls.h"

namespace velmo {
namespace speedmediatest {

using buttontest::TTestMediaPlayer;
using buttontest::TTestSpeedButton;

using buttontest::DrainQueue;
using buttontest::kCell;
using buttontest::kFace;

// The speed button painted through its paint message into a bitmap.
TBitmap PaintedSpeed(vcl::TControl& C) {
    TBitmap Out(C.Width(), C.Height(), pf24bit);
    Out.Canvas().Brush().Color = 0x010203;
    Out.Canvas().FillRect(RECT{0, 0, C.Width(), C.Height()});
    C.Perform(WM_PAINT, reinterpret_cast<WPARAM>(Out.Canvas().Handle()), 0);
    return Out;
}

// The panel painted into a bitmap.
TBitmap PaintedPanel(vcl::TWinControl& P) {
    TBitmap Out(P.Width(), P.Height(), pf24bit);
    P.Perform(WM_PAINT, reinterpret_cast<WPARAM>(Out.Canvas().Handle()), 0);
    return Out;
}

}  // namespace speedmediatest

class SpeedMediaSkinners : public buttontest::TButtonSkinTest {
protected:
    std::pair<buttontest::TTestSpeedButton*, TSkinSpeedButton*> Speed() {
        auto* B = new buttontest::TTestSpeedButton(Form.get());
        B->SetParent(Form.get());
        B->SetBounds(10, 10, 100, 30);
        auto* S = new TSkinSpeedButton(B);
        S->InitGraphicControl(nullptr, Data.get(), nullptr);
        return {B, S};
    }
};

TEST_F(SpeedMediaSkinners, CellsSlots) {
    using namespace speedmediatest;
    Form->Show();
    {
        SCOPED_TRACE("the speed button's cells and glyph cells");
        struct TRow {
            uint8_t State;
            bool Enabled, Down;
            int Cell, Glyph;
        } Rows[] = {{0, true, false, 1, 1},          {scsHot, true, false, 4, 1},
                    {scsPressed, true, false, 2, 3}, {scsHot, false, false, 3, 2},
                    {0, true, true, 2, 4},           {scsHot, false, true, 2, 4}};
        for (const TRow& R : Rows) {
            EXPECT_EQ(SpeedButtonCell(R.State, R.Enabled, R.Down), R.Cell);
            EXPECT_EQ(SpeedGlyphIndex(R.Cell, R.Down), R.Glyph);
        }
        EXPECT_TRUE(SpeedCellDrawn(1, false));
        EXPECT_FALSE(SpeedCellDrawn(1, true));
        EXPECT_FALSE(SpeedCellDrawn(3, true));
        EXPECT_TRUE(SpeedCellDrawn(4, true));
        EXPECT_TRUE(SpeedCellDrawn(2, true));
    }
    {
        SCOPED_TRACE("a flat speed button: hot, away, down");
        constexpr TColor G[4] = {0x0000C0, 0x00C000, 0xC00000, 0x00C0C0};
        auto [B, S] = Speed();
        B->Flat = true;
        B->NumGlyphs = 4;
        B->Glyph.Bitmap = TBitmap(64, 16, pf24bit);
        for (int K = 0; K < 4; ++K)
            for (int Y = 0; Y < 16; ++Y)
                for (int X = 0; X < 16; ++X)
                    B->Glyph.Bitmap.SetPixel(
                        K * 16 + X, Y, X >= 4 && X < 12 && Y >= 4 && Y < 12 ? G[K] : 0xFFFFFF);
        TGlyphLayoutInput In;
        In.W = 100, In.H = 30, In.gw = 16, In.gh = 16, In.Centred = true, In.SpeedRule = true;
        const POINT At = LayoutGlyph(In).Glyph;

        B->Perform(vcl::CM_MOUSEENTER, 0, 0);
        EXPECT_TRUE(S->state & scsHot);
        TBitmap P = PaintedSpeed(*B);
        EXPECT_EQ(P.GetPixel(2, 2), kCell[3]);
        EXPECT_EQ(P.GetPixel(At.x + 8, At.y + 8), G[0]);

        B->Perform(vcl::CM_MOUSELEAVE, 0, 0);
        EXPECT_FALSE(S->state & scsHot);
        P = PaintedSpeed(*B);
        // Only the background: the face colour, no skin cell.
        EXPECT_EQ(P.GetPixel(2, 2), kFace);
        EXPECT_EQ(P.GetPixel(At.x + 1, At.y + 1), kFace);

        B->Down = true;
        P = PaintedSpeed(*B);
        EXPECT_EQ(P.GetPixel(2, 2), kCell[1]);
        EXPECT_EQ(P.GetPixel(At.x + 8, At.y + 8), G[3]);

        // A press goes through the button's own handling and shows cell 2;
        // the release takes it back.
        B->Down = false;
        B->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        EXPECT_TRUE(S->state & scsPressed);
        EXPECT_EQ(PaintedSpeed(*B).GetPixel(2, 2), kCell[1]);
        B->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_FALSE(S->state & scsPressed);
        EXPECT_EQ(PaintedSpeed(*B).GetPixel(2, 2), kFace);
    }
    {
        SCOPED_TRACE("hover over a speed button in the window");
        auto [B, S] = Speed();
        B->SetBounds(10, 200, 100, 30);
        UpdateWindow(Form->Handle());
        DrainQueue();
        auto Shown = [&, B = B] {
            RECT W{};
            GetWindowRect(Form->Handle(), &W);
            POINT C{B->Left() + 2, B->Top() + 2};
            ClientToScreen(Form->Handle(), &C);
            const TBitmap* F = GetWindowFramebuffer(Form->Handle());
            return F ? F->GetPixel(C.x - W.left, C.y - W.top) : TColor(-1);
        };
        EXPECT_EQ(Shown(), kCell[0]);
        POINT In{B->Left() + 50, B->Top() + 15};
        ClientToScreen(Form->Handle(), &In);
        Host->MouseMove(In.x, In.y);
        DrainQueue();
        UpdateWindow(Form->Handle());
        EXPECT_TRUE(S->state & scsHot);
        EXPECT_EQ(Shown(), kCell[3]);
        Host->MouseMove(In.x, In.y - 60);
        DrainQueue();
        UpdateWindow(Form->Handle());
        EXPECT_FALSE(S->state & scsHot);
        EXPECT_EQ(Shown(), kCell[0]);
        delete B;
    }
    {
        SCOPED_TRACE("speed button glyph placing");
        TGlyphLayoutInput In;
        In.W = 100, In.H = 30, In.gw = 16, In.gh = 16, In.tw = 30, In.th = 13;
        In.Margin = -1, In.Spacing = 4, In.Centred = true, In.SpeedRule = true;
        EXPECT_EQ(LayoutGlyph(In).Margin, 26);
        EXPECT_EQ(LayoutGlyph(In).Glyph.x, 26);
        In.SpeedRule = false;
        EXPECT_EQ(LayoutGlyph(In).Margin, 25);
    }
    {
        SCOPED_TRACE("a paint starting inside a paint is skipped");
        auto [B, S] = Speed();
        TBitmap Inner(100, 30, pf24bit);
        Inner.Canvas().Brush().Color = 0x010203;
        Inner.Canvas().FillRect(RECT{0, 0, 100, 30});
        int Nested = 0;
        B->OnCaptionRead = [&, Btn = B] {
            if (Nested++ == 0)
                Btn->Perform(WM_PAINT, reinterpret_cast<WPARAM>(Inner.Canvas().Handle()), 0);
        };
        const TBitmap Outer = PaintedSpeed(*B);
        EXPECT_GE(Nested, 1);
        EXPECT_EQ(Outer.GetPixel(2, 2), kCell[0]);
        EXPECT_EQ(Inner.GetPixel(2, 2), TColor(0x010203));
        EXPECT_FALSE(S->FReentr);
        // The next paint runs again.
        B->OnCaptionRead = nullptr;
        B->Down = true;
        EXPECT_EQ(PaintedSpeed(*B).GetPixel(2, 2), kCell[1]);
    }
    {
        SCOPED_TRACE("the speed button's handler chain given back");
        auto* B = new TTestSpeedButton(Form.get());
        B->SetParent(Form.get());
        B->SetBounds(10, 50, 100, 30);
        {
            auto* S = new TSkinSpeedButton(nullptr);
            S->GControl = B;
            S->InitGraphicControl(nullptr, Data.get(), nullptr);
            EXPECT_EQ(PaintedSpeed(*B).GetPixel(2, 2), kCell[0]);
            delete S;
        }
        // The control paints itself again (nothing, here).
        EXPECT_EQ(PaintedSpeed(*B).GetPixel(2, 2), TColor(0x010203));
        delete B;
    }
    {
        SCOPED_TRACE("media player: slots, presses and releases");
        EXPECT_EQ(MPButtonsInSet("[btPlay,btStop]"),
                  (std::array<bool, MPButtonCount>{true, false, true, false, false, false, false,
                                                   false, false}));
        EXPECT_EQ(MPButtonsInSet("[]"), (std::array<bool, MPButtonCount>{}));
        auto* P = new TTestMediaPlayer(Form.get());
        P->SetParent(Form.get());
        P->SetBounds(20, 100, 120, 30);
        P->VisibleButtons = (1 << btPlay) | (1 << btStop);
        auto* S = new TSkinMP(P);
        S->Init(nullptr, Data.get(), nullptr, false);
        ASSERT_TRUE(S->mp);
        TWMediaPlayer& Mp = *S->mp;
        EXPECT_EQ(Mp.Parent(), Form.get());
        EXPECT_EQ(Mp.BoundsRect().left, 20);
        EXPECT_EQ(Mp.Width(), 120);
        PaintedPanel(Mp);
        EXPECT_EQ(Mp.count, 2);
        EXPECT_EQ(Mp.BtnWidth, 60);
        struct {
            int X, Kind;
        } Hits[] = {{0, btPlay}, {60, btPlay}, {61, btStop}, {120, btStop}, {121, btNone}};
        for (const auto& H : Hits) EXPECT_EQ(Mp.ButtonAt(H.X), H.Kind) << H.X;

        using TMouse = TTestMediaPlayer::TMouse;
        Mp.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
        EXPECT_EQ(Mp.BtnClick, btPlay);
        EXPECT_TRUE(Mp.IsDown);
        // Pressed: the slot shows cell 2.
        EXPECT_EQ(PaintedPanel(Mp).GetPixel(2, 2), kCell[1]);
        EXPECT_EQ(PaintedPanel(Mp).GetPixel(62, 2), kCell[0]);
        Mp.Perform(WM_LBUTTONUP, 0, MAKELPARAM(90, 5));
        EXPECT_EQ(P->Mouse, (std::vector<TMouse>{{WM_LBUTTONDOWN, 10}}));
        EXPECT_FALSE(Mp.IsDown);
        Mp.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(70, 5));
        Mp.Perform(WM_LBUTTONUP, 0, MAKELPARAM(100, 5));
        EXPECT_EQ(P->Mouse, (std::vector<TMouse>{
                                {WM_LBUTTONDOWN, 10}, {WM_LBUTTONDOWN, 70}, {WM_LBUTTONUP, 100}}));
        // A disabled kind shows cell 3.
        P->EnabledButtons = 1 << btPlay;
        EXPECT_EQ(PaintedPanel(Mp).GetPixel(62, 2), kCell[2]);
        delete P;
    }
    {
        SCOPED_TRACE("the generated glyphs, their background left out");
        for (int Kind = 0; Kind < MPButtonCount; ++Kind)
            for (const char* Look : {"EN", "DI", "CL"}) {
                TBitmap G;
                ASSERT_TRUE(LoadFromResourceName(G, MPGlyphName(Look, Kind))) << Look << Kind;
                EXPECT_EQ(G.Width(), 16);
                EXPECT_EQ(G.Height(), 16);
                EXPECT_EQ(G.GetPixel(0, 0), TColor(0x008080));
            }
        EXPECT_EQ(MPGlyphName("EN", btPlay), "EN_MPPLAY");
        EXPECT_EQ(MPGlyphName("CL", btEject), "CL_MPEJECT");

        auto* P = new TTestMediaPlayer(Form.get());
        P->SetParent(Form.get());
        P->SetBounds(20, 100, 120, 30);
        P->VisibleButtons = (1 << btPlay) | (1 << btRecord);
        P->EnabledButtons = (1 << btPlay) | (1 << btRecord);
        P->ColoredButtons = 1 << btRecord;
        auto* S = new TSkinMP(P);
        S->Init(nullptr, Data.get(), nullptr, false);
        TWMediaPlayer& Mp = *S->mp;
        const TBitmap Out = PaintedPanel(Mp);
        struct {
            int Slot, Kind, Look;
        } Drawn[] = {{0, btPlay, 0}, {1, btRecord, 2}};
        for (const auto& D : Drawn) {
            SCOPED_TRACE(MPButtonName(D.Kind));
            const TBitmap& G = Mp.Buttons[size_t(D.Kind)].Glyphs[D.Look];
            TBitmap Want;
            ASSERT_TRUE(LoadFromResourceName(Want, MPGlyphName(D.Look == 0 ? "EN" : "CL", D.Kind)));
            const int X0 = D.Slot * 60 + (60 - 16) / 2, Y0 = (30 - 16) / 2;
            int Ink = 0;
            for (int Y = 0; Y < 16; ++Y)
                for (int X = 0; X < 16; ++X) {
                    ASSERT_EQ(G.GetPixel(X, Y), Want.GetPixel(X, Y));
                    const TColor Px = Want.GetPixel(X, Y);
                    if (Px != TColor(0x008080)) ++Ink;
                    ASSERT_EQ(Out.GetPixel(X0 + X, Y0 + Y), Px == TColor(0x008080) ? kCell[0] : Px)
                        << X << "," << Y;
                }
            EXPECT_GT(Ink, 10);
        }
        delete P;
    }
    {
        SCOPED_TRACE("the panel follows the player");
        auto* P = new TTestMediaPlayer(Form.get());
        P->SetParent(Form.get());
        P->SetBounds(20, 100, 120, 30);
        auto* S = new TSkinMP(P);
        S->Init(nullptr, Data.get(), nullptr, false);
        TWMediaPlayer* Mp = S->mp;
        ASSERT_TRUE(Mp);
        EXPECT_TRUE(Mp->Visible());
        EXPECT_EQ(Mp->Tag(), Data->DisableTag());
        P->SetBounds(40, 150, 200, 40);
        EXPECT_EQ(Mp->BoundsRect().left, 40);
        EXPECT_EQ(Mp->BoundsRect().top, 150);
        EXPECT_EQ(Mp->Width(), 200);
        EXPECT_EQ(Mp->Height(), 40);
        P->Hide();
        EXPECT_FALSE(Mp->Visible());
        P->Show();
        EXPECT_TRUE(Mp->Visible());
        // Unskinning frees the panel once; the skinner then goes with the
        // player.
        S->Unsubclass();
        EXPECT_EQ(S->mp, nullptr);
        delete P;
    }
    {
        SCOPED_TRACE("the panel and the player freed with their parent");
        // Either order leaves one free each: ASan tells a second one.
        for (bool PlayerFirst : {false, true}) {
            auto* Box = new vcl::TPanel(Form.get());
            Box->SetParent(Form.get());
            Box->SetBounds(0, 0, 300, 200);
            auto* P = new TTestMediaPlayer(Box);
            P->SetParent(Box);
            P->SetBounds(20, 100, 120, 30);
            auto* S = new TSkinMP(P);
            S->Init(nullptr, Data.get(), nullptr, false);
            ASSERT_TRUE(S->mp);
            EXPECT_EQ(S->mp->Parent(), Box);
            EXPECT_EQ(Box->ControlCount(), 2);
            if (PlayerFirst) {
                delete P;
                EXPECT_EQ(Box->ControlCount(), 0);
            }
            delete Box;
        }
    }
}

}  // namespace velmo
