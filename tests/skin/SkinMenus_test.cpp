// Menu items of a skinned form: runtime items drawn from the skin's item
// strip (or flat in the scheme's colours without one), native items
// answered through WM_MEASUREITEM and WM_DRAWITEM, the handlers given to a
// form's popup and main menus, and the two tool-bar handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/fonts/DCText.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OwnerDraw.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Graphics.h"
#include "platform/ui/components/Menus.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinData.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinImageUtil.h"
#include "skin/SkinResources.h"
#include "tests/skin/SkinPictures.h"

namespace velmo {
namespace skinmenustest {

using namespace skindrawtest;
using vcl::TMenuItem;

// Our built-in skin, loaded by a component of its own.
std::unique_ptr<TSkinData> LoadSlate() {
    SetWindowHost(std::make_shared<TNullHost>());
    auto Skin = std::make_unique<TSkinData>(nullptr);
    Skin->SetSkinFormtype(sfOnlyThisForm);
    const std::span<const uint8_t> Packed = OwnSkinArchive();
    TMemoryStream S;
    S.WriteBuffer(Packed.data(), int64_t(Packed.size()));
    Skin->LoadFromStream(S);
    return Skin;
}

// A strip of Frames frames whose pixels all differ, with key pixels on a
// diagonal so transparency shows.
TPicture KeyedStrip(int W, int H) {
    TPicture P = Strip(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            if ((X + 2 * Y) % 7 == 0) P.At(X, Y) = SkinKeyColor;
    return P;
}

// A bitmap filled with one colour and a vcl canvas drawing on it.
struct TSurface {
    TBitmap Bmp;
    vcl::TCanvas Canvas;
    TSurface(int W, int H, uint32_t Fill) : Bmp(W, H) {
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) Bmp.SetPixel(X, Y, TColor(Fill));
        Canvas.SetHandle(Bmp.Canvas().Handle());
    }
    ~TSurface() { Canvas.SetHandle(nullptr); }
    TPicture Pic() const { return TPicture(Bmp); }
};

uint32_t Sys(TColor C) { return uint32_t(vcl::ColorToRGB(C)); }

// Where Got differs from Want: how many pixels, their columns, and the
// pixel that differs most (text is smoothed, so that one carries the
// text's colour most nearly).
struct TInk {
    int Changed = 0;
    int MinX = INT_MAX, MaxX = -1;
    uint32_t Strongest = 0;
};
int Distance(uint32_t A, uint32_t B) {
    int D = 0;
    for (int Shift = 0; Shift < 24; Shift += 8)
        D += std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF));
    return D;
}
TInk InkOf(const TPicture& Got, const TPicture& Want) {
    TInk R;
    int Best = -1;
    for (int Y = 0; Y < Got.H; ++Y)
        for (int X = 0; X < Got.W; ++X)
            if (Got.At(X, Y) != Want.At(X, Y)) {
                ++R.Changed;
                R.MinX = std::min(R.MinX, X), R.MaxX = std::max(R.MaxX, X);
                if (const int D = Distance(Got.At(X, Y), Want.At(X, Y)); D > Best)
                    Best = D, R.Strongest = Got.At(X, Y);
            }
    return R;
}

// The skin loaded, with a synthetic item strip and button strip (5 frames
// of 20 × 20, margins 4, transparent), and a form skinner over it.
struct TMenuSkin {
    std::unique_ptr<TSkinData> Skin = LoadSlate();
    TWndSkinForm Form{nullptr};
    TMenuSkin() {
        for (TDataSkinObject* O : {static_cast<TDataSkinObject*>(Skin->MenuItem.get()),
                                   static_cast<TDataSkinObject*>(Skin->Button.get())}) {
            O->Map = ToBitmap(KeyedStrip(100, 20));
            O->r = RECT{4, 4, 4, 4};
            O->trans = 1;
            O->Tile = 0;
        }
        Form.fsd = Skin.get();
        Form.Skinstate = 1;
    }
    uint32_t Color(int I) const { return ResolveSkinColor(Skin->Colors[size_t(I)]); }
    // Which of the item text colours (disabled 7, selected 11, normal 15)
    // the ink is nearest to; 0 without ink.
    int TextColorOf(const TInk& Ink) const {
        if (Ink.Changed == 0) return 0;
        int Best = 0, BestD = INT_MAX;
        for (int I : {7, 11, 15})
            if (const int D = Distance(Ink.Strongest, Color(I)); D < BestD) Best = I, BestD = D;
        return Best;
    }
    // The item frame as the strip gives it, over the menu colour.
    TPicture ItemFrame(int W, int H, int Frame) const {
        TDataSkinObject& MI = *Skin->MenuItem;
        auto B = BuildSkinBitmap({0, 0, W, H}, MI.Map, MI.r, false, false, 5, Frame);
        TPicture Out(W, H, Color(16));
        Paste(Out, 0, 0, TPicture(*B), true);
        return Out;
    }
};

// The columns [X0, X1) of a picture.
TPicture Columns(const TPicture& P, int X0, int X1) {
    TPicture Out(X1 - X0, P.H);
    for (int Y = 0; Y < P.H; ++Y)
        for (int X = X0; X < X1; ++X) Out.At(X - X0, Y) = P.At(X, Y);
    return Out;
}

TMenuItem* AddItem(vcl::TMenu& Menu, const std::u16string& Caption) {
    auto* I = new TMenuItem(nullptr);
    I->SetCaption(Caption);
    Menu.Items()->Add(I);
    return I;
}

// A window procedure that records what reaches it.
std::vector<UINT>& Forwarded() {
    static std::vector<UINT> V;
    return V;
}
LRESULT RecordingProc(HWND, UINT Msg, WPARAM, LPARAM) {
    Forwarded().push_back(Msg);
    return 0x77;
}

// Items drawn from the strip: frame 1 normal and frame 4 selected, the key
// colour showing the menu colour; the caption in the colour of the item's
// state, never over the glyph column.
TEST(SkinMenus, ItemsFromStrip) {
    TMenuSkin S;
    vcl::TPopupMenu Menu(nullptr);
    const int W = 140, H = 20;
    struct TCase {
        const char* Name;
        std::u16string Caption;
        bool Selected, Enabled;
        int Frame, TextColor;
    };
    const TCase Cases[] = {
        {"normal, no text", u"", false, true, 1, 0}, {"selected, no text", u"", true, true, 4, 0},
        {"normal", u"Open", false, true, 1, 15},     {"selected", u"Open", true, true, 4, 11},
        {"disabled", u"Open", false, false, 1, 7},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMenuItem* I = AddItem(Menu, C.Caption);
        I->SetEnabled(C.Enabled);
        TSurface Out(W, H, 0x123456);
        S.Form.DrawMenuItem(I, Out.Canvas, {0, 0, W, H}, C.Selected);
        const TPicture Want = S.ItemFrame(W, H, C.Frame);
        if (C.TextColor == 0) {
            EXPECT_EQ(Diff(Out.Pic(), Want), "");
            continue;
        }
        const TInk Ink = InkOf(Out.Pic(), Want);
        EXPECT_EQ(S.TextColorOf(Ink), C.TextColor);
        EXPECT_GE(Ink.MinX, 1 + 4 + 16) << "text over the glyph column";
    }
}

// A separator of a runtime menu shows frame 2: its bottom rows when the
// item is lower than the strip, the caps unscaled and the middle stretched,
// the key colour leaving the menu colour.
TEST(SkinMenus, SeparatorFromStrip) {
    TMenuSkin S;
    vcl::TPopupMenu Menu(nullptr);
    TMenuItem* I = AddItem(Menu, u"-");
    for (const int H : {8, 20}) {
        SCOPED_TRACE(H);
        const int W = 120;
        TSurface Out(W, H, 0x123456);
        S.Form.DrawMenuItem(I, Out.Canvas, {0, 0, W, H}, false);
        const TPicture Strip = KeyedStrip(100, 20);
        TPicture Piece(W, H);
        const int Top = 20 - H;
        Stretch(Piece, 0, 0, 4, H, Strip, 20, Top, 4, H);
        Stretch(Piece, 4, 0, W - 8, H, Strip, 24, Top, 12, H);
        Stretch(Piece, W - 4, 0, 4, H, Strip, 36, Top, 4, H);
        TPicture Want(W, H, S.Color(16));
        Paste(Want, 0, 0, Piece, true);
        EXPECT_EQ(Diff(Out.Pic(), Want), "");
    }
}

// Checked items: without an image the system check mark in the button text
// colour, transparent, inside the glyph column; with an image the image
// over a sunken square of the face and highlight pattern; a disabled
// item's image greyed.
TEST(SkinMenus, CheckedItemsAndImages) {
    TMenuSkin S;
    const int W = 140, H = 22;
    vcl::TPopupMenu Menu(nullptr);
    vcl::TImageList Images(nullptr);
    // A 16 × 16 image: a blue 10 × 10 square inside a magenta border that
    // the list takes as transparent.
    TPicture Glyph(16, 16, SkinKeyColor);
    for (int Y = 3; Y < 13; ++Y)
        for (int X = 3; X < 13; ++X) Glyph.At(X, Y) = 0xFF0000;
    ASSERT_EQ(Images.Add(ToBitmap(Glyph)), 0);
    const uint32_t Blue = 0xFF0000, Ink = Sys(vcl::clBtnText);
    const TPicture Frame = S.ItemFrame(W, H, 1);
    const int GlyphLeft = 1 + 4;  // the item's inset and the strip's left margin

    {
        SCOPED_TRACE("check mark");
        TMenuItem* I = AddItem(Menu, u"");
        I->SetChecked(true);
        TSurface Out(W, H, 0);
        S.Form.DrawMenuItem(I, Out.Canvas, {0, 0, W, H}, false);
        const TPicture Got = Out.Pic();
        // The changed pixels are exactly the mark's, in its colour.
        const TBitmap Mark = CheckMarkBitmap();
        std::set<std::pair<int, int>> MarkPixels, Changed;
        int MinX = INT_MAX, MinY = INT_MAX;
        for (int Y = 0; Y < Mark.Height(); ++Y)
            for (int X = 0; X < Mark.Width(); ++X)
                if ((Mark.GetPixel(X, Y) & 0xFFFFFF) == 0) MarkPixels.insert({X, Y});
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                if (Got.At(X, Y) != Frame.At(X, Y)) {
                    EXPECT_EQ(Got.At(X, Y), Ink) << X << "," << Y;
                    Changed.insert({X, Y});
                    MinX = std::min(MinX, X), MinY = std::min(MinY, Y);
                }
        ASSERT_FALSE(Changed.empty());
        const int MarkX = std::min_element(MarkPixels.begin(), MarkPixels.end())->first;
        int MarkY = INT_MAX;
        for (auto [X, Y] : MarkPixels) MarkY = std::min(MarkY, Y);
        std::set<std::pair<int, int>> Moved;
        for (auto [X, Y] : MarkPixels) Moved.insert({X - MarkX + MinX, Y - MarkY + MinY});
        EXPECT_EQ(Changed, Moved);
        EXPECT_GE(MinX, GlyphLeft);
        EXPECT_LT(MinX - MarkX + CheckMarkSize, GlyphLeft + 16 + 2);
    }

    Menu.SetImages(&Images);
    struct TCase {
        const char* Name;
        bool Checked, Enabled;
    };
    for (const TCase& C : {TCase{"image, checked", true, true}, TCase{"image", false, true},
                           TCase{"image, disabled", false, false}}) {
        SCOPED_TRACE(C.Name);
        TMenuItem* I = AddItem(Menu, u"");
        I->SetImageIndex(0);
        I->SetChecked(C.Checked);
        I->SetEnabled(C.Enabled);
        TSurface Out(W, H, 0);
        S.Form.DrawMenuItem(I, Out.Canvas, {0, 0, W, H}, false);
        const TPicture Got = Out.Pic();
        // The image, centred for its 16 rows.
        const int Top = (H - 16) / 2;
        for (int Y = 3; Y < 13; ++Y)
            for (int X = 3; X < 13; ++X) {
                const uint32_t P = Got.At(GlyphLeft + X, Top + Y);
                if (C.Enabled) {
                    ASSERT_EQ(P, Blue) << X << "," << Y;
                } else {
                    const int R = P & 0xFF, G = (P >> 8) & 0xFF, B = (P >> 16) & 0xFF;
                    ASSERT_TRUE(R == G && G == B && R > 0) << std::hex << P;
                }
            }
        // Around the image: the pattern within a sunken edge, or the frame.
        const RECT Sq{GlyphLeft, Top, GlyphLeft + 16, Top + 16};
        const uint32_t Face = Sys(vcl::clBtnFace), Light = Sys(vcl::clBtnHighlight),
                       Shadow = Sys(vcl::clBtnShadow);
        if (C.Checked) {
            EXPECT_EQ(Got.At(Sq.left + 1, Sq.top), Shadow);
            EXPECT_EQ(Got.At(Sq.left, Sq.top + 1), Shadow);
            EXPECT_EQ(Got.At(Sq.right - 1, Sq.top + 5), Light);
            EXPECT_EQ(Got.At(Sq.left + 5, Sq.bottom - 1), Light);
            std::set<uint32_t> Inside;
            for (int X = Sq.left + 1; X < Sq.left + 3; ++X)
                for (int Y = Sq.top + 1; Y < Sq.bottom - 1; ++Y) Inside.insert(Got.At(X, Y));
            EXPECT_EQ(Inside, (std::set<uint32_t>{Face, Light}));
            EXPECT_NE(Got.At(Sq.left + 1, Sq.top + 1), Got.At(Sq.left + 2, Sq.top + 1));
        } else {
            for (int Y = Sq.top; Y < Sq.bottom; ++Y)
                for (int X = Sq.left; X < Sq.left + 3; ++X)
                    ASSERT_EQ(Got.At(X, Y), Frame.At(X, Y)) << X << "," << Y;
        }
    }
}

// A skin without an item strip draws items flat: the menu colour, the
// highlight colour when selected, and the caption in the text colours.
TEST(SkinMenus, FlatWithoutStrip) {
    TMenuSkin S;
    S.Skin->MenuItem.reset();
    vcl::TPopupMenu Menu(nullptr);
    const int W = 120, H = 20;
    struct TCase {
        const char* Name;
        std::u16string Caption;
        bool Selected;
        int Back, Text;
    };
    const TCase Cases[] = {
        {"normal", u"", false, 16, 0},
        {"selected", u"", true, 12, 0},
        {"normal text", u"Open", false, 16, 15},
        {"selected text", u"Open", true, 12, 11},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMenuItem* I = AddItem(Menu, C.Caption);
        TSurface Out(W, H, 0x123456);
        S.Form.DrawMenuItem(I, Out.Canvas, {0, 0, W, H}, C.Selected);
        const TPicture Want(W, H, S.Color(C.Back));
        if (C.Text == 0)
            EXPECT_EQ(Diff(Out.Pic(), Want), "");
        else
            EXPECT_EQ(S.TextColorOf(InkOf(Out.Pic(), Want)), C.Text);
    }
}

// The shortcut is ShortCutToText's text, ending 11 pixels from the right.
TEST(SkinMenus, ShortcutText) {
    TMenuSkin S;
    S.Skin->MenuItem.reset();  // a plain ground to compare text on
    vcl::TPopupMenu Menu(nullptr);
    const int W = 160, H = 20;
    const uint32_t Back = S.Color(16), Text = S.Color(15);
    for (const vcl::TShortCut Key :
         {vcl::TShortCut(vcl::scCtrl | 'S'), vcl::TShortCut(vcl::scAlt | VK_F4),
          vcl::TShortCut(vcl::scShift | VK_DELETE)}) {
        const std::u16string Keys = vcl::ShortCutToText(Key);
        SCOPED_TRACE(std::string(Keys.begin(), Keys.end()));
        TMenuItem* Plain = AddItem(Menu, u"Save");
        TMenuItem* With = AddItem(Menu, u"Save");
        With->SetShortCut(Key);
        TSurface A(W, H, 0), B(W, H, 0);
        S.Form.DrawMenuItem(Plain, A.Canvas, {0, 0, W, H}, false);
        S.Form.DrawMenuItem(With, B.Canvas, {0, 0, W, H}, false);
        const int CaptionEnd = InkOf(A.Pic(), TPicture(W, H, Back)).MaxX + 1;
        ASSERT_GT(CaptionEnd, 0);

        // The text alone, right-aligned to W - 11 on the same ground.
        TSurface Ref(W, H, Back);
        vcl::TFont& F = Ref.Canvas.Font();
        NONCLIENTMETRICSW M;
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof M, &M, 0));
        F.SetName(M.lfMenuFont.lfFaceName);
        F.SetHeight(M.lfMenuFont.lfHeight);
        F.SetColor(TColor(Text));
        Ref.Canvas.Brush().Style = vcl::bsClear;
        RECT R{CaptionEnd, 0, W - 11, H};
        DrawTextW(Ref.Canvas.TextHandle(), Keys.c_str(), int(Keys.size()), &R,
                  DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
        const TPicture Shortcut = Columns(B.Pic(), CaptionEnd, W);
        EXPECT_GT(InkOf(Shortcut, TPicture(W - CaptionEnd, H, Back)).Changed, 0);
        EXPECT_EQ(Diff(Shortcut, Columns(Ref.Pic(), CaptionEnd, W)), "");
    }
}

// A right-to-left form's items: the glyph column on the right, the caption
// right-aligned to its left, the shortcut from 11 pixels in on the left.
TEST(SkinMenus, RightToLeft) {
    TMenuSkin S;
    S.Form.bidileft = true;
    vcl::TPopupMenu Menu(nullptr);
    const int W = 160, H = 20;
    const int GlyphRight = W - 1 - 4, GlyphLeft = GlyphRight - 16;
    const TPicture Frame = S.ItemFrame(W, H, 1);
    auto Draw = [&](const std::u16string& Caption, bool Checked, vcl::TShortCut Key) {
        TMenuItem* I = AddItem(Menu, Caption);
        I->SetChecked(Checked);
        I->SetShortCut(Key);
        TSurface Out(W, H, 0);
        S.Form.DrawMenuItem(I, Out.Canvas, {0, 0, W, H}, false);
        return Out.Pic();
    };
    const TInk Mark = InkOf(Draw(u"", true, 0), Frame);
    EXPECT_GT(Mark.Changed, 0);
    EXPECT_GE(Mark.MinX, GlyphLeft);
    EXPECT_LT(Mark.MaxX, GlyphRight);

    const TPicture Plain = Draw(u"Open", false, 0);
    const TInk Caption = InkOf(Plain, Frame);
    EXPECT_LT(Caption.MaxX, GlyphLeft - 3);
    EXPECT_GT(Caption.MaxX, GlyphLeft - 3 - 4) << "not right-aligned";

    const TInk Keys = InkOf(Draw(u"Open", false, vcl::TShortCut(vcl::scCtrl | 'S')), Plain);
    EXPECT_GE(Keys.MinX, 11);
    EXPECT_LT(Keys.MinX, 11 + 4) << "not left-aligned";
}

// Native items: made from the layer's menu, measured from their text and
// drawn with the normal item frame (separators too, with an etched line);
// what is not a menu item of this window goes to the previous procedure.
TEST(SkinMenus, NativeItems) {
    TMenuSkin S;
    TWndSkinForm& F = S.Form;
    const HMENU Bar = CreateMenu(), Native = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(Native, MF_STRING, 0xF060, u"&Close\tAlt+F4"));
    ASSERT_TRUE(AppendMenuW(Native, MF_STRING, 0xF020, u"Mi&nimize"));
    ASSERT_TRUE(AppendMenuW(Native, MF_STRING | MF_GRAYED | MF_CHECKED, 0xF030, u"Ma&ximize"));
    ASSERT_TRUE(AppendMenuW(Native, MF_STRING, 0xF120, u""));
    F.hmenu = Bar;
    F.activemenu = Native;
    F.FPrevWndProc = RecordingProc;

    struct TTemp {
        UINT Id;
        std::u16string Caption;
        bool Enabled, Checked;
    };
    for (const TTemp& T :
         {TTemp{0xF060, u"&Close\tAlt+F4", true, false}, TTemp{0xF030, u"Ma&ximize", false, true},
          TTemp{0xF120, u"-", true, false}, TTemp{0x1234, u"-", true, false}}) {
        auto I = F.MakeTempItem(Native, T.Id);
        EXPECT_EQ(I->Caption(), T.Caption);
        EXPECT_EQ(I->Enabled(), T.Enabled);
        EXPECT_EQ(I->Checked(), T.Checked);
    }

    // Measured from the text in the menu font, plus the glyph column and
    // the strip's left margin.
    vcl::TCanvas Ref;
    const HDC RefDc = CreateCompatibleDC(nullptr);
    Ref.SetHandle(RefDc);
    NONCLIENTMETRICSW M;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof M, &M, 0);
    Ref.Font().SetName(M.lfMenuFont.lfFaceName);
    Ref.Font().SetHeight(M.lfMenuFont.lfHeight);
    struct TMeasure {
        UINT Id;
        std::u16string Text;
        UINT Height;
    };
    for (const TMeasure& C : {TMeasure{0xF060, u"&Close\tAlt+F4", 20},
                              TMeasure{0xF020, u"Mi&nimize", 20}, TMeasure{0xF120, u"", 8}}) {
        MEASUREITEMSTRUCT Mi;
        Mi.CtlType = ODT_MENU;
        Mi.itemID = C.Id;
        Mi.itemHeight = 16;
        vcl::TMessage Msg{WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&Mi), 0};
        F.WMMeasureItem(Msg);
        EXPECT_EQ(Msg.Result, 1);
        EXPECT_EQ(int(Mi.itemWidth), Ref.TextWidth(C.Text) + 26 + 4) << C.Id;
        EXPECT_EQ(Mi.itemHeight, C.Height) << C.Id;
    }
    Ref.SetHandle(nullptr);
    DeleteDC(RefDc);

    // Drawn: the frame of a normal item; a separator's etched line across
    // the text column.
    const int W = 140, H = 20;
    const TPicture Frame = S.ItemFrame(W, H, 1);
    for (const UINT Id : {UINT(0xF060), UINT(0xF120)}) {
        SCOPED_TRACE(Id);
        TSurface Out(W, H, 0);
        DRAWITEMSTRUCT Di;
        Di.CtlType = ODT_MENU;
        Di.itemID = Id;
        Di.hwndItem = reinterpret_cast<HWND>(Native);
        Di.hDC = Out.Canvas.Handle();
        Di.rcItem = {0, 0, W, H};
        vcl::TMessage Msg{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&Di), 0};
        F.WMDrawItem(Msg);
        EXPECT_EQ(Msg.Result, 1);
        const TPicture Got = Out.Pic();
        // Left of the text column: the glyph column, none for a separator.
        const int TextLeft = Id == 0xF120 ? 1 + 4 + 3 : 1 + 4 + 16 + 3;
        EXPECT_EQ(Diff(Columns(Got, 0, TextLeft), Columns(Frame, 0, TextLeft)), "");
        if (Id != 0xF120) continue;
        int Best = 0;
        for (int Y = 0; Y + 1 < H; ++Y) {
            int Run = 0;
            for (int X = 1 + 4 + 3; X < W - 1; ++X)
                Run += Got.At(X, Y) == Sys(vcl::clBtnShadow) &&
                       Got.At(X, Y + 1) == Sys(vcl::clBtnHighlight);
            Best = std::max(Best, Run);
        }
        EXPECT_GE(Best, W - 12);
    }

    // Passed on: other owner-drawn kinds, a window without a menu, and
    // items of the form's own commands that its bar does not know.
    vcl::TForm Runtime(nullptr);
    struct TPass {
        const char* Name;
        UINT CtlType, Id;
        bool HasMenu, HasForm, Passed;
    };
    const TPass Passes[] = {
        {"a button", ODT_BUTTON, 0xF060, true, false, true},
        {"no menu", ODT_MENU, 0xF060, false, false, true},
        {"form command not in the bar", ODT_MENU, 5, true, true, true},
        {"system command with a form", ODT_MENU, 0xF060, true, true, false},
        {"command 0 with a form", ODT_MENU, 0, true, true, false},
    };
    for (const TPass& P : Passes) {
        SCOPED_TRACE(P.Name);
        F.hmenu = P.HasMenu ? Bar : nullptr;
        F.FForm = P.HasForm ? &Runtime : nullptr;
        for (const UINT Msg : {WM_MEASUREITEM, WM_DRAWITEM}) {
            Forwarded().clear();
            MEASUREITEMSTRUCT Mi;
            Mi.CtlType = P.CtlType;
            Mi.itemID = P.Id;
            TSurface Out(40, 20, 0);
            DRAWITEMSTRUCT Di;
            Di.CtlType = P.CtlType;
            Di.itemID = P.Id;
            Di.hwndItem = reinterpret_cast<HWND>(Native);
            Di.hDC = Out.Canvas.Handle();
            Di.rcItem = {0, 0, 40, 20};
            vcl::TMessage M2{Msg, 0,
                             Msg == WM_MEASUREITEM ? reinterpret_cast<LPARAM>(&Mi)
                                                   : reinterpret_cast<LPARAM>(&Di),
                             0};
            if (Msg == WM_MEASUREITEM)
                F.WMMeasureItem(M2);
            else
                F.WMDrawItem(M2);
            EXPECT_EQ(Forwarded(), P.Passed ? std::vector<UINT>{Msg} : std::vector<UINT>{});
            EXPECT_EQ(M2.Result, P.Passed ? 0x77 : 1);
        }
    }
    F.FForm = nullptr;
    DestroyMenu(Native);
    DestroyMenu(Bar);
}

// The runtime items of the form's main menu, reached through the window's
// messages when its frame (and so its menu bar) is skinned.
TEST(SkinMenus, RuntimeItemsThroughMessages) {
    TMenuSkin S;
    TWndSkinForm& F = S.Form;
    vcl::TForm Runtime(nullptr);
    auto* Main = new vcl::TMainMenu(&Runtime);
    TMenuItem* File = AddItem(*Main, u"&File");
    auto* Open = new TMenuItem(nullptr);
    Open->SetCaption(u"&Open");
    File->Add(Open);
    Runtime.SetMenu(Main);
    const HMENU Bar = CreateMenu();
    F.FForm = &Runtime;
    F.hmenu = Bar;
    F.FPrevWndProc = RecordingProc;
    for (const bool Skinned : {true, false}) {
        SCOPED_TRACE(Skinned);
        F.sMainMenu = Skinned;
        // A skinned frame shows the form's menu through its menu bar.
        if (Skinned)
            F.InitMenuBar();
        else
            F.ReleaseMenuBar(false);
        F.done = false;
        Forwarded().clear();
        MEASUREITEMSTRUCT Mi;
        Mi.CtlType = ODT_MENU;
        Mi.itemID = Open->Command();
        Mi.itemHeight = 16;
        vcl::TMessage Msg{WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&Mi), 0};
        F.WMMeasureItem(Msg);
        EXPECT_EQ(F.done, Skinned);
        EXPECT_EQ(Forwarded().empty(), Skinned);
        if (Skinned) {
            // The item's own size with the room of the glyph column and margin.
            vcl::TCanvas C;
            const HDC Dc = CreateCompatibleDC(nullptr);
            C.SetHandle(Dc);
            NONCLIENTMETRICSW M;
            SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof M, &M, 0);
            C.Font().SetName(M.lfMenuFont.lfFaceName);
            C.Font().SetHeight(M.lfMenuFont.lfHeight);
            int W = 0, H = 16;
            Open->MeasureItem(C, W, H);
            C.SetHandle(nullptr);
            DeleteDC(Dc);
            EXPECT_EQ(int(Mi.itemWidth), W + 4 + 10 + 25);
        }

        const int Iw = 120, Ih = 20;
        TSurface Out(Iw, Ih, 0);
        DRAWITEMSTRUCT Di;
        Di.CtlType = ODT_MENU;
        Di.itemID = Open->Command();
        Di.itemState = ODS_SELECTED;
        Di.hDC = Out.Canvas.Handle();
        Di.rcItem = {0, 0, Iw, Ih};
        Forwarded().clear();
        vcl::TMessage D{WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&Di), 0};
        F.WMDrawItem(D);
        EXPECT_EQ(Forwarded().empty(), Skinned);
        if (Skinned) {
            EXPECT_EQ(S.TextColorOf(InkOf(Out.Pic(), S.ItemFrame(Iw, Ih, 4))), 11);
        }
    }
    F.FForm = nullptr;
    Runtime.SetMenu(nullptr);
    DestroyMenu(Bar);
}

// The handlers given to a form's popup and main menus: every popup item,
// only the main menu's items below the bar; a popup tagged DisableTag and
// popups without xcPopupMenu left alone; handlers already there kept; with
// Enable off every item cleared.
TEST(SkinMenus, HandlerInstallation) {
    TMenuSkin S;
    TWndSkinForm& F = S.Form;
    vcl::TForm Form(nullptr);
    auto* Pop = new vcl::TPopupMenu(&Form);
    TMenuItem* P1 = AddItem(*Pop, u"Copy");
    auto* P2 = new TMenuItem(nullptr);
    P2->SetCaption(u"Deep");
    P1->Add(P2);
    auto* Tagged = new vcl::TPopupMenu(&Form);
    Tagged->SetTag(S.Skin->DisableTag());
    TMenuItem* T1 = AddItem(*Tagged, u"Tagged");
    auto* Nested = new vcl::TForm(&Form);
    auto* NestedPop = new vcl::TPopupMenu(Nested);
    TMenuItem* N1 = AddItem(*NestedPop, u"Nested");
    auto* Main = new vcl::TMainMenu(&Form);
    TMenuItem* Top = AddItem(*Main, u"&File");
    auto* Sub = new TMenuItem(nullptr);
    Sub->SetCaption(u"&Open");
    Top->Add(Sub);
    auto* SubSub = new TMenuItem(nullptr);
    SubSub->SetCaption(u"Recent");
    Sub->Add(SubSub);
    auto* Own = new TMenuItem(nullptr);
    Own->SetCaption(u"Own");
    Top->Add(Own);
    bool OwnDrawn = false;
    Own->OnDrawItem = [&](vcl::TObject*, vcl::TCanvas&, RECT, bool) { OwnDrawn = true; };

    // How much an installed measure handler adds to the item's own width.
    vcl::TCanvas C;
    const HDC Dc = CreateCompatibleDC(nullptr);
    C.SetHandle(Dc);
    auto Extra = [&](TMenuItem* I) {
        auto Handler = std::move(I->OnMeasureItem);
        I->OnMeasureItem = nullptr;
        int W0 = 0, H0 = 16;
        I->MeasureItem(C, W0, H0);
        I->OnMeasureItem = std::move(Handler);
        int W = 0, H = 16;
        I->MeasureItem(C, W, H);
        return W - W0;
    };

    TSkinControlTypes Kinds = S.Skin->SkinControls();
    Kinds.Exclude(xcPopupMenu);
    S.Skin->SetSkinControls(Kinds);
    F.InitPopMenu(&Form, true, false);
    EXPECT_FALSE(Pop->OwnerDraw());
    EXPECT_FALSE(P1->OnDrawItem);

    Kinds.Include(xcPopupMenu);
    S.Skin->SetSkinControls(Kinds);
    F.InitPopMenu(&Form, true, false);
    F.InitMainMenu(&Form, true, false);
    EXPECT_TRUE(Pop->OwnerDraw());
    EXPECT_TRUE(NestedPop->OwnerDraw());
    EXPECT_FALSE(Tagged->OwnerDraw());
    EXPECT_TRUE(Main->OwnerDraw());
    struct TCase {
        const char* Name;
        TMenuItem* Item;
        bool Draw, Measure;
        int Extra;
    };
    const TCase Cases[] = {
        {"popup item", P1, true, true, 4 + 12 + 23},
        {"popup sub-item", P2, true, true, 4 + 12 + 23},
        {"nested form's popup", N1, true, true, 4 + 12 + 23},
        {"tagged popup", T1, false, false, 0},
        {"bar item", Top, false, false, 0},
        {"below the bar", Sub, true, true, 4 + 10 + 25},
        {"deeper", SubSub, true, true, 4 + 10 + 25},
        {"own draw handler", Own, true, false, 0},
    };
    for (const TCase& Cs : Cases) {
        SCOPED_TRACE(Cs.Name);
        EXPECT_EQ(bool(Cs.Item->OnDrawItem), Cs.Draw);
        EXPECT_EQ(bool(Cs.Item->OnMeasureItem), Cs.Measure);
        EXPECT_EQ(Extra(Cs.Item), Cs.Extra);
    }
    TSurface Out(40, 20, 0);
    Own->DrawItem(Out.Canvas, {0, 0, 40, 20}, false);
    EXPECT_TRUE(OwnDrawn);

    // Without the draw handler only: SetMenuItemDraw off keeps measuring.
    F.SetMenuItemDraw(Sub, false);
    EXPECT_FALSE(Sub->OnDrawItem);
    EXPECT_FALSE(SubSub->OnDrawItem);
    EXPECT_TRUE(Sub->OnMeasureItem);
    F.SetMenuItemDraw(Sub, true);
    EXPECT_TRUE(SubSub->OnDrawItem);

    F.InitPopMenu(&Form, false, false);
    F.InitMainMenu(&Form, false, false);
    EXPECT_FALSE(Pop->OwnerDraw());
    EXPECT_FALSE(Main->OwnerDraw());
    for (TMenuItem* I : {P1, P2, N1, Top, Sub, SubSub, Own}) {
        EXPECT_FALSE(I->OnDrawItem) << std::string(I->Caption().begin(), I->Caption().end());
        EXPECT_FALSE(I->OnMeasureItem);
    }
    C.SetHandle(nullptr);
    DeleteDC(Dc);
}

// Items that outlive their form skinner (measure handlers stay when only
// the draw handler is taken away; a menu may never be given back) are
// drawn and measured as items without handlers.
TEST(SkinMenus, HandlersOutliveSkinner) {
    TMenuSkin S;
    vcl::TPopupMenu Menu(nullptr);
    TMenuItem* Kept = AddItem(Menu, u"Open");
    TMenuItem* Bare = AddItem(Menu, u"Open");
    TMenuItem* Sub = AddItem(Menu, u"Save");
    auto Skinner = std::make_unique<TWndSkinForm>(nullptr);
    Skinner->fsd = S.Skin.get();
    Skinner->SetMenuItemDraw(Kept, true);
    Skinner->SetMenuItemDraw(Sub, true);
    Skinner->SetMenuItemDraw(Sub, false);
    ASSERT_TRUE(Sub->OnMeasureItem);
    Skinner.reset();

    TSurface Ref(120, 20, 0), Out(120, 20, 0);
    int Wr = 0, Hr = 16, W = 0, H = 16;
    Bare->MeasureItem(Ref.Canvas, Wr, Hr);
    Kept->MeasureItem(Out.Canvas, W, H);
    EXPECT_EQ(std::make_pair(W, H), std::make_pair(Wr, Hr));
    int Ws = 0, Hs = 16;
    Sub->MeasureItem(Out.Canvas, Ws, Hs);
    EXPECT_GT(Ws, 0);
    Bare->DrawItem(Ref.Canvas, {0, 0, 120, 20}, true);
    Kept->DrawItem(Out.Canvas, {0, 0, 120, 20}, true);
    EXPECT_EQ(Diff(Out.Pic(), Ref.Pic()), "");
}

// The tool-bar handlers: the bar's background stretched from the skin's
// tool-bar image unless xoToolbarBK; a button's frame by state (selected 2,
// hot or focused 4, default 1, greyed or disabled nothing) within its
// bounds shrunk by 1, with the text colour of that state, only while the
// form is skinned and without xoToolbarButton.
TEST(SkinMenus, ToolbarHandlers) {
    TMenuSkin S;
    TWndSkinForm& F = S.Form;
    const uint32_t Ground = 0x123456;
    bool Default = true;

    const RECT Area{3, 2, 83, 30};
    S.Skin->Toolbar->Map = ToBitmap(Strip(30, 10));
    for (const bool Bk : {false, true}) {
        SCOPED_TRACE(Bk);
        TSkinOptions O;
        if (Bk) O.Include(xoToolbarBK);
        S.Skin->SetOptions(O);
        TSurface Out(90, 34, Ground);
        F.ToolbarDraw(Out.Canvas, Area, Default);
        TPicture Want(90, 34, Ground);
        if (!Bk) Stretch(Want, Area.left, Area.top, 80, 28, Strip(30, 10), 0, 0, 30, 10);
        EXPECT_EQ(Diff(Out.Pic(), Want), "");
    }

    TDataSkinButton& B = *S.Skin->Button;
    B.newnormal = B.newover = B.newdown = true;
    B.Normalcolor2 = 0x010101, B.Overcolor2 = 0x020202, B.Downcolor2 = 0x030303;
    using W = TWndSkinForm;
    struct TCase {
        const char* Name;
        W::TToolButtonDrawStates State;
        int Skinstate;
        bool NoButtons;
        int Frame;
        uint32_t Text;
    };
    const TCase Cases[] = {
        {"selected", W::cdsSelected | W::cdsHot, 1, false, 2, 0x030303},
        {"hot", W::cdsHot, 1, false, 4, 0x020202},
        {"focused", W::cdsFocused, 1, false, 4, 0x020202},
        {"default", W::cdsDefault, 1, false, 1, 0x010101},
        {"disabled", W::cdsDisabled | W::cdsDefault, 1, false, 0, 0},
        {"greyed", W::cdsGrayed, 1, false, 0, 0},
        {"no state", 0, 1, false, 0, 0},
        {"not skinned yet", W::cdsHot, 0, false, 0, 0},
        {"buttons left to the bar", W::cdsHot, 1, true, 0, 0},
    };
    const RECT Bounds{5, 4, 45, 30};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSkinOptions O;
        if (C.NoButtons) O.Include(xoToolbarButton);
        S.Skin->SetOptions(O);
        F.Skinstate = C.Skinstate;
        TSurface Out(50, 34, Ground);
        Out.Canvas.Font().SetColor(TColor(0x0A0B0C));
        F.ToolbarDrawButton(Out.Canvas, Bounds, C.State, Default);
        TPicture Want(50, 34, Ground);
        if (C.Frame) {
            auto Face = BuildSkinBitmap({0, 0, 38, 24}, B.Map, B.r, false, false, 5, C.Frame);
            Paste(Want, 6, 5, TPicture(*Face), true);
        }
        EXPECT_EQ(Diff(Out.Pic(), Want), "");
        EXPECT_EQ(uint32_t(Out.Canvas.Font().Color()), C.Frame ? C.Text : 0x0A0B0Cu);
    }
    EXPECT_TRUE(Default);
}

}  // namespace skinmenustest
}  // namespace velmo
