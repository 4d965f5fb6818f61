// The skin parse: skins made here (INI text and small BMP members packed
// into an archive) are parsed, and every object, colour and derived image
// is checked; the derived images against references computed here from the
// nine-grid, centring, key-colour and gradient rules with a nearest-
// neighbour stretch.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/ui/Window.h"
#include "platform/ui/host/NullHost.h"
#include "platform/ui/components/Classes.h"
#include "platform/ui/components/Graphics.h"
#include "skin/SkinArchive.h"
#include "skin/SkinData.h"
#include "skin/SkinIni.h"
#include "tests/skin/SkinFixtures.h"

namespace velmo::parsetest {
namespace {

using skintest::Container;
using skintest::TMember;
using skintest::UnpackedArchive;

constexpr TColor Magenta = 0xFF00FF;

TColor Rgb(int R, int G, int B) { return TColor(R | G << 8 | B << 16); }

// A W x H 24-bit bitmap whose pixel (x, y) is Pixel(x, y).
TBitmap MakeImage(int W, int H, const std::function<TColor(int, int)>& Pixel) {
    TBitmap B(W, H, pf24bit);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) B.SetPixel(X, Y, Pixel(X, Y));
    return B;
}

// A pattern that never gives magenta.
TColor Pattern(int Seed, int X, int Y) {
    return Rgb((X * 37 + Seed * 11) & 0x7F, (Y * 59 + Seed * 3) & 0xFF, (X * Y + Seed * 7) & 0xFF);
}

std::string BmpBytes(const TBitmap& B) {
    TMemoryStream S;
    B.SaveToStream(S);
    return S.Bytes();
}

// Equal size and pixels; the first difference is reported.
::testing::AssertionResult SamePixels(const TBitmap& A, const TBitmap& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return ::testing::AssertionFailure() << "size " << A.Width() << "x" << A.Height()
                                             << " vs " << B.Width() << "x" << B.Height();
    for (int Y = 0; Y < A.Height(); ++Y)
        for (int X = 0; X < A.Width(); ++X)
            if (A.GetPixel(X, Y) != B.GetPixel(X, Y))
                return ::testing::AssertionFailure()
                       << "pixel (" << X << ", " << Y << "): " << std::hex << A.GetPixel(X, Y)
                       << " vs " << B.GetPixel(X, Y);
    return ::testing::AssertionSuccess();
}

// --- References --------------------------------------------------------------------

// Destination pixel d of an extent of D takes source pixel
// floor((2d + 1) S / 2D) of an extent of S.
int Nearest(int d, int D, int S) { return int((int64_t(2 * d + 1) * S) / (int64_t(2) * D)); }

// Frame I of N (side by side) of Img as a nine-grid of W x H with margins
// M, middle parts stretched.
TBitmap NineGrid(const TBitmap& Img, const RECT& M, int N, int I, int W, int H) {
    const int fw = Img.Width() / N, fh = Img.Height(), x0 = (I - 1) * fw;
    int L = M.left, T = M.top, R = M.right, B = M.bottom;
    if (W < L + R) L = R = 0;
    if (H < T + B) T = B = 0;
    auto Map = [](int d, int Size, int A, int Z, int FrameSize) {
        if (d < A) return d;
        if (d >= Size - Z) return FrameSize - (Size - d);
        return A + Nearest(d - A, Size - A - Z, FrameSize - A - Z);
    };
    TBitmap Out(W, H, pf24bit);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            Out.SetPixel(X, Y, Img.GetPixel(x0 + Map(X, W, L, R, fw), Map(Y, H, T, B, fh)));
    return Out;
}

// Src drawn at (DX, DY) of Dest, magenta left out when Transparent.
void Put(TBitmap& Dest, int DX, int DY, const TBitmap& Src, bool Transparent) {
    for (int Y = 0; Y < Src.Height(); ++Y)
        for (int X = 0; X < Src.Width(); ++X) {
            const TColor C = Src.GetPixel(X, Y);
            if (Transparent && C == Magenta) continue;
            if (DX + X < 0 || DY + Y < 0 || DX + X >= Dest.Width() || DY + Y >= Dest.Height())
                continue;
            Dest.SetPixel(DX + X, DY + Y, C);
        }
}

TBitmap Cut(const TBitmap& Src, int X0, int Y0, int W, int H) {
    return MakeImage(W, H, [&](int X, int Y) { return Src.GetPixel(X0 + X, Y0 + Y); });
}

uint32_t Resolve(uint32_t C) {
    return (C >> 24) == 0xFF ? uint32_t(GetSysColor(int(C & 0xFF))) & 0xFFFFFF : C;
}

uint32_t Mix(uint32_t C1, uint32_t C2, int W) {
    C1 = Resolve(C1), C2 = Resolve(C2);
    const int S = W < 100 ? 100 : 1000;
    uint32_t Out = 0;
    for (int Sh = 0; Sh < 24; Sh += 8) {
        const int A = int(C1 >> Sh & 0xFF), B = int(C2 >> Sh & 0xFF);
        Out |= uint32_t((A * W + B * (S - W) + S / 2) / S) << Sh;
    }
    return Out;
}

int Saturation(uint32_t C) {
    const int R = int(C & 0xFF), G = int(C >> 8 & 0xFF), B = int(C >> 16 & 0xFF);
    const int Max = std::max({R, G, B}), Min = std::min({R, G, B});
    if (Max <= 159) return 200;
    return int((Max - Min) * 255.0 / Max + 0.5);
}

// The 10 x 40 tool-bar background of a caption colour and a face colour.
TBitmap ToolbarReference(uint32_t Caption, uint32_t Face) {
    uint32_t Bottom = Mix(0x808080, Caption, 150);
    const uint32_t Top = Mix(Face, 0xFFFFFF, 150);
    const int S = Saturation(Caption);
    if (S > 110) Bottom = Mix(Caption, 0xFFFFFF, (5625 - 25 * S) / 140 + 50);
    const int n = 40, c = n - 1;
    return MakeImage(10, 40, [&](int, int Y) {
        uint32_t Out = 0;
        for (int Sh = 0; Sh < 24; Sh += 8) {
            const int F = int(Top >> Sh & 0xFF), d = int(Bottom >> Sh & 0xFF) - F;
            Out |= uint32_t(F + (c / 2 + Y * d) / c) << Sh;
        }
        return TColor(Out);
    });
}

// --- The parse of a skin made here ----------------------------------------------------

struct TSkinFixture {
    std::vector<TMember> Members;
    std::string Ini;
};

std::unique_ptr<TSkinContent> Parse(const TSkinFixture& F) {
    std::vector<TMember> Members = F.Members;
    Members.push_back({"Test.ini", F.Ini});
    TMemoryStream Packed;
    Packed.WriteBuffer(Container(UnpackedArchive(20000, Members)));
    auto C = std::make_unique<TSkinContent>();
    C->reader = std::make_unique<TSkinReader>();
    EXPECT_TRUE(C->reader->Loadfromstream(Packed));
    C->ini = std::make_unique<TQuickIni>();
    TMemoryStream Text;
    Text.WriteBuffer(F.Ini);
    Text.SetPosition(0);
    C->ini->LoadFromStream(&Text);
    C->ReadSkin();
    return C;
}

class SkinParse : public ::testing::Test {
protected:
    void SetUp() override {
        Host = std::make_shared<TNullHost>();
        SetWindowHost(Host);
    }
    std::shared_ptr<TNullHost> Host;
};

TEST_F(SkinParse, SectionsAndDerivedImages) {
    // --- The images of skin A.
    TBitmap Top = MakeImage(30, 18, [](int X, int Y) { return Pattern(1, X, Y); });
    const TColor CaptionColour = Rgb(200, 40, 40);  // saturation above 110
    Top.SetPixel(30 / 3, (18 / 2) / 3, CaptionColour);
    const TBitmap Btn60 = MakeImage(60, 20, [](int X, int Y) { return Pattern(2, X, Y); });
    const TBitmap Btn130 = MakeImage(130, 20, [](int X, int Y) { return Pattern(3, X, Y); });
    const TBitmap Mdi = MakeImage(240, 16, [](int X, int Y) { return Pattern(4, X, Y); });
    const TBitmap Radio = MakeImage(80, 16, [](int X, int Y) { return Pattern(5, X, Y); });
    const TBitmap Pane = MakeImage(12, 12, [](int X, int Y) { return Pattern(6, X, Y); });
    // Sunken edge: four 10 x 10 frames with magenta corners (its Trans is 1).
    const TBitmap Sunk = MakeImage(40, 10, [](int X, int Y) {
        return (X % 10 == 0 && Y == 0) ? Magenta : Pattern(7, X, Y);
    });
    // Combo button: four 8 x 8 frames, a magenta diagonal.
    const TBitmap Combo = MakeImage(32, 8, [](int X, int Y) {
        return (X % 8 == Y) ? Magenta : Pattern(8, X, Y);
    });
    // Glyphs: five 5 x 5 frames, a cross on magenta.
    const TBitmap Glyph = MakeImage(25, 5, [](int X, int Y) {
        return (X % 5 == 2 || Y == 2) ? Pattern(9, X, Y) : Magenta;
    });

    TSkinFixture A;
    A.Members = {
        {"A_Top.bmp", BmpBytes(Top)},       {"A_Btn60.bmp", BmpBytes(Btn60)},
        {"A_Btn130.bmp", BmpBytes(Btn130)}, {"A_Mdi.bmp", BmpBytes(Mdi)},
        {"A_Radio.bmp", BmpBytes(Radio)},   {"A_Pane.bmp", BmpBytes(Pane)},
        {"A_Sunk.bmp", BmpBytes(Sunk)},     {"A_Combo.bmp", BmpBytes(Combo)},
        {"Glyph.bmp", BmpBytes(Glyph)},     {"Glyph.tga", BmpBytes(Glyph)},
        {"A_Flat.bmp", BmpBytes(TBitmap(60, 0, pf24bit))},
    };
    A.Ini =
        "[TitlebarSkin]\r\nSkinName=Skin A\r\n"
        "[Personality]\r\nTop=A_Top.bmp\r\nTopFrame=2\r\nTOPStretch=0\r\n"
        "TopTopHeight=5\r\nTopBotHeight=6\r\nLeftTopHeight=3\r\n"
        "ActiveTextR=10\r\nActiveTextG=20\r\nActiveTextB=300\r\nInActiveTextR=1\r\n"
        "[Buttons]\r\nRadioButton=A_Radio.bmp\r\nNormalColour2=1 2 3\r\n"
        "[BUTTON1]\r\nAction=0\r\nButtonImage=A_Btn60.bmp\r\n"
        "[BUTTON2]\r\nAction=1\r\nVisibility=2\r\nXcoord=7\r\nYcoord=8\r\n"
        "ButtonImage=A_Btn130.bmp\r\n"
        "[BUTTON6]\r\nAction=-1\r\nButtonImage=A_Btn60.bmp\r\n"
        "[Button7]\r\nAction=-1\r\nVisibility=0\r\nButtonImage=A_Btn60.bmp\r\n"
        "[BUTTON8]\r\nAction=4\r\nXcoord=99\r\n"
        "[BUTTON9]\r\nAction=3\r\nButtonImage=A_Btn60.bmp\r\n"
        "[Button.Checkbox]\r\nAction=0\r\n"
        "[BUTTON10]\r\nAction=2\r\nButtonImage=A_Flat.bmp\r\n"
        "[MDICONTROLS]\r\nImage=A_Mdi.bmp\r\n"
        "[Tab.Pane]\r\nImage=A_Pane.bmp\r\nTopHeight=9\r\nLeftWidth=2\r\nRightWidth=4\r\n"
        "BottomHeight=5\r\n"
        "[SunkEdge]\r\nImage=A_Sunk.bmp\r\nLeftWidth=2\r\nRightWidth=3\r\nTopHeight=2\r\n"
        "BottomHeight=2\r\nTrans=1\r\n"
        "[ComboButton]\r\nImage=A_Combo.bmp\r\nLeftWidth=1\r\nRightWidth=1\r\nTopHeight=1\r\n"
        "BottomHeight=1\r\n"
        "[ExtraImages]\r\nImage=Skins\\Glyph.bmp\r\n"
        "[MenuItem]\r\nImage=Glyph.tga\r\n"
        "[Headerbar]\r\nImage=GLYPH.BMP\r\nFrame=7\r\n";
    const auto C = Parse(A);
    EXPECT_FALSE(C->Empty);
    EXPECT_EQ(C->SkinName, u"Skin A");

    // No "Colours" section: every scheme colour its default, index 13 that
    // of index 3.
    for (bool Has : C->hasColors) EXPECT_FALSE(Has);
    EXPECT_EQ(C->Colors[3], SysColorValue(COLOR_BTNFACE));
    EXPECT_EQ(C->Colors[13], C->Colors[3]);
    EXPECT_EQ(C->Colors[0], SysColorValue(COLOR_WINDOWTEXT));
    EXPECT_EQ(C->Colors[8], SysColorValue(COLOR_3DDKSHADOW));
    EXPECT_EQ(C->Colors[18], SysColorValue(COLOR_SCROLLBAR));
    EXPECT_TRUE(C->ColorPreset.empty());
    for (uint32_t P : C->PresetColors) EXPECT_EQ(P, 0x00FFFFFFu);

    // The frame: key case does not matter (TOPStretch is TopStretch); the
    // top and bottom parts keep their end widths in Left and Right.
    const TDataSkinBorder& TopB = *C->border[3];
    EXPECT_EQ(TopB.Tile, 0);
    EXPECT_EQ(TopB.trans, 1);
    EXPECT_EQ(TopB.frame, 2);
    EXPECT_EQ(TopB.r.left, 5);
    EXPECT_EQ(TopB.r.right, 6);
    EXPECT_EQ(TopB.r.top, 0);
    EXPECT_EQ(C->border[1]->r.top, 3);
    EXPECT_EQ(C->border[1]->Tile, 1);
    EXPECT_EQ(C->border[1]->frame, 1);
    EXPECT_TRUE(C->border[1]->Map.Empty());
    EXPECT_EQ(C->GetCaptionColor(), uint32_t(CaptionColour));
    EXPECT_EQ(C->Colors[17], uint32_t(CaptionColour));

    // Title colours: all three parts give a colour, a partial one leaves
    // "no colour".
    EXPECT_EQ(C->Title->activetext, uint32_t(10 | 20 << 8 | (300 & 0xFF) << 16));
    EXPECT_EQ(C->Title->inactivetext, NoTitleColor);
    EXPECT_EQ(C->Title->FontHeight, 14);
    EXPECT_EQ(C->Title->frame, 2);

    // Buttons: cell counts from the images, text colours.
    EXPECT_EQ(C->Button->frame, 5);
    EXPECT_EQ(C->Button->radioframe, 5);  // 80 wide, 16-pixel cells
    EXPECT_EQ(C->Button->checkframe, 4);  // no image: at least 4
    EXPECT_TRUE(C->Button->newnormal);
    EXPECT_FALSE(C->Button->newover);
    EXPECT_EQ(C->Button->Normalcolor2, 0x030201u);
    EXPECT_EQ(C->Button->Overcolor2, C->Colors[4]);

    // Caption buttons: BUTTON6 (Action -1, no Visibility) is dropped,
    // Button7 (Visibility 0) stays; the three MDI buttons follow.
    struct TBtn {
        const char16_t* Name;
        int Action, Frame, X, Y, Width, Visibility1;
    };
    const std::vector<TBtn> Expected = {
        {u"BUTTON1", 0, 3, 0, 0, 60, 0},       // 60 x 20: ratio 3.0
        {u"BUTTON2", 1, 6, 7, 8, 130, 0},      // 130 x 20: ratio 6.5
        {u"BUTTON7", -1, 6, 0, 0, 60, -1},     // a negative action: 6
        {u"BUTTON8", 4, 6, 7, 8, 0, 0},        // takes BUTTON2's point
        {u"BUTTON9", 3, 3, 0, 0, 0, 0},        // the icon button: no image
        {u"BUTTON10", 2, 6, 0, 0, 60, 0},      // 0 high: no ratio, as if empty
        {u"MDICONTROLS", 7, 4, 72, 0, 80, 100},
        {u"MDICONTROLS", 8, 4, 48, 0, 80, 100},
        {u"MDICONTROLS", 9, 4, 24, 0, 80, 100},
    };
    ASSERT_EQ(C->SysBtn.size(), Expected.size());
    for (size_t I = 0; I < Expected.size(); ++I) {
        const TDataSkinSysButton& B = *C->SysBtn[I];
        SCOPED_TRACE(I);
        EXPECT_EQ(B.IDName, Expected[I].Name);
        EXPECT_EQ(B.Action, Expected[I].Action);
        EXPECT_EQ(B.frame, Expected[I].Frame);
        EXPECT_EQ(B.XCoord, Expected[I].X);
        EXPECT_EQ(B.YCoord, Expected[I].Y);
        EXPECT_EQ(B.Map.Width(), Expected[I].Width);
        EXPECT_EQ(B.Visibility1, Expected[I].Visibility1);
    }
    EXPECT_EQ(C->SysBtn[0]->CombineOp, -1);
    // The MDI buttons are 80-pixel columns of the 240-pixel image.
    for (int I = 0; I < 3; ++I)
        EXPECT_TRUE(SamePixels(C->SysBtn[size_t(6 + I)]->Map, Cut(Mdi, 80 * I, 0, 80, 16))) << I;

    // Tab pane margins are cut to 4.
    ASSERT_TRUE(C->TabSheet);
    EXPECT_EQ(C->TabSheet->r.top, 4);
    EXPECT_EQ(C->TabSheet->r.left, 2);
    EXPECT_EQ(C->TabSheet->r.right, 4);
    EXPECT_EQ(C->TabSheet->r.bottom, 4);
    EXPECT_EQ(C->TabSheet->frame, 1);

    // Image names: a folder prefix is dropped; only ".bmp", exactly, loads.
    ASSERT_TRUE(C->ExtraImages);
    EXPECT_TRUE(SamePixels(C->ExtraImages->Map, Glyph));
    EXPECT_EQ(C->ExtraImages->frame, 5);
    ASSERT_TRUE(C->MenuItem);
    EXPECT_TRUE(C->MenuItem->Map.Empty());
    ASSERT_TRUE(C->Header);
    EXPECT_TRUE(C->Header->Map.Empty());
    EXPECT_EQ(C->Header->frame, 7);
    // Absent sections stay nil.
    EXPECT_FALSE(C->Box);
    EXPECT_FALSE(C->progress);
    EXPECT_FALSE(C->Menubar);
    EXPECT_FALSE(C->HSpin);

    // Built-in track grooves.
    ASSERT_TRUE(C->TrackBar);
    ASSERT_TRUE(C->TrackBarVert);
    EXPECT_EQ(C->TrackBar->Map.Width(), 16);
    EXPECT_EQ(C->TrackBar->Map.Height(), 4);
    EXPECT_EQ(C->TrackBarVert->Map.Width(), 4);
    EXPECT_EQ(C->TrackBarVert->Map.Height(), 16);
    for (const auto* T : {C->TrackBar.get(), C->TrackBarVert.get()}) {
        EXPECT_EQ(T->frame, 1);
        EXPECT_EQ(T->Tile, 0);
        EXPECT_EQ(T->r.left, 3);
        EXPECT_EQ(T->r.bottom, 3);
    }

    // --- The combo-box strip: cell by cell from the nine-grid rule.
    const int s = GetSystemMetrics(SM_CXHSCROLL);
    const RECT SunkMargins{2, 2, 3, 2}, ComboMargins{1, 1, 1, 1};
    TBitmap Cell = MakeImage(50, 21, [](int, int) { return Magenta; });
    TBitmap Strip = MakeImage(200, 21, [](int, int) { return Magenta; });
    for (int k = 1; k <= 4; ++k) {
        Put(Cell, 0, 0, NineGrid(Sunk, SunkMargins, 4, k, 50, 21), true);
        // The button inside the border's two pixels.
        Put(Cell, 50 - s - 2, 2, NineGrid(Combo, ComboMargins, 4, k, s, 17), true);
        // The glyph, unscaled, centred in the button area.
        Put(Cell, 50 - s - 2 + (s - 5) / 2, 2 + (17 - 5) / 2, Cut(Glyph, 5 * (k - 1), 0, 5, 5),
            true);
        for (int Y = 2; Y < 18; ++Y)
            for (int X = 2; X < 47 - s; ++X) Cell.SetPixel(X, Y, Magenta);
        Put(Strip, 50 * (k - 1), 0, Cell, false);
    }
    ASSERT_TRUE(C->combox);
    ASSERT_TRUE(C->Comboxborder);
    EXPECT_TRUE(SamePixels(C->combox->Map, Strip));
    EXPECT_EQ(C->combox->style, 2);
    EXPECT_EQ(C->combox->r.left, 2);
    EXPECT_EQ(C->combox->r.right, s + 4);
    EXPECT_EQ(C->combox->r.top, 2);
    const TBitmap Mirrored = MakeImage(200, 21, [&](int X, int Y) {
        return Strip.GetPixel(199 - X, Y);
    });
    EXPECT_TRUE(SamePixels(C->Comboxborder->Map, Mirrored));
    EXPECT_EQ(C->Comboxborder->r.left, s + 4);
    EXPECT_EQ(C->Comboxborder->r.right, 2);
    // The combo button read from the skin is mirrored into its mask first.
    EXPECT_TRUE(SamePixels(C->combox->MaskMap, MakeImage(32, 8, [&](int X, int Y) {
                               return Combo.GetPixel(31 - X, Y);
                           })));

    // --- The arrow: 17 x 17 out of each cell's button.
    TBitmap Arrow(68, 17, pf24bit);
    for (int k = 1; k <= 4; ++k) Put(Arrow, 17 * (k - 1), 0, Cut(Strip, 50 * k - 19, 2, 17, 17), false);
    ASSERT_TRUE(C->comboxarrow);
    EXPECT_TRUE(SamePixels(C->comboxarrow->Map, Arrow));
    EXPECT_EQ(C->comboxarrow->frame, 4);

    // --- The tool-bar background from the caption colour.
    ASSERT_TRUE(C->Toolbar);
    EXPECT_TRUE(SamePixels(C->Toolbar->Map, ToolbarReference(CaptionColour, C->Colors[3])));
    EXPECT_EQ(C->Toolbar->frame, 1);

    // --- Skin B: a colour scheme, numbered colours, a combo button without
    // a sunken edge and no frame images.
    TSkinFixture B;
    B.Members = {{"B_Combo.bmp", BmpBytes(Combo)}};
    B.Ini =
        "[Colours]\r\nButtonFace=146 204 163\r\nWindowText=\r\nHilight=99999999999 1 2\r\n"
        "menutext=10 20\r\n"
        "[Colour0]\r\ncolor=1 2 3\r\n[Colours2]\r\n[Colour1]\r\nother=5\r\n"
        "[Customcolors]\r\nColor3=7,8,9\r\n"
        "[ComboButton]\r\nImage=B_Combo.bmp\r\n";
    const auto D = Parse(B);
    EXPECT_TRUE(D->hasColors[3]);
    EXPECT_EQ(D->Colors[3], 0xA3CC92u);
    EXPECT_FALSE(D->hasColors[13]);
    EXPECT_EQ(D->Colors[13], 0xA3CC92u);
    EXPECT_FALSE(D->hasColors[0]);  // an empty value is no colour
    EXPECT_EQ(D->Colors[0], SysColorValue(COLOR_WINDOWTEXT));
    EXPECT_EQ(D->Colors[12], 0x0201FFu);  // the first run wraps: its low byte is 255
    EXPECT_TRUE(D->hasColors[15]);
    EXPECT_EQ(D->Colors[15], 10u);  // the trailing run is not taken
    // Numbered colour sections in order ("Colours2" counts), their "color"
    // key or the window-text colour.
    EXPECT_EQ(D->ColorPreset,
              (std::vector<uint32_t>{0x030201, SysColorValue(COLOR_WINDOWTEXT),
                                     SysColorValue(COLOR_WINDOWTEXT)}));
    EXPECT_EQ(D->PresetColors[3], 0x090807u);
    EXPECT_EQ(D->PresetColors[4], 0xFFFFFFu);
    uint32_t Got = 0x1234;
    EXPECT_TRUE(D->GetPrecolor(Got, 0));
    EXPECT_EQ(Got, 0x030201u);
    EXPECT_TRUE(D->GetPrecolor(Got, 2));
    Got = 0x1234;
    EXPECT_FALSE(D->GetPrecolor(Got, 3));
    EXPECT_FALSE(D->GetPrecolor(Got, -1));
    EXPECT_EQ(Got, 0x1234u);
    // No top frame image: the caption colour is the face colour.
    EXPECT_EQ(D->GetCaptionColor(), D->Colors[3]);
    EXPECT_EQ(D->Colors[17], D->Colors[3]);
    // Without a sunken edge the arrow is the combo button with its key
    // pixels in the face colour.
    ASSERT_TRUE(D->comboxarrow);
    EXPECT_EQ(D->comboxarrow->frame, 4);
    EXPECT_TRUE(SamePixels(D->comboxarrow->Map, MakeImage(32, 8, [&](int X, int Y) {
                               const TColor P = Combo.GetPixel(X, Y);
                               return P == Magenta ? TColor(0xA3CC92) : P;
                           })));
    EXPECT_EQ(D->combox->style, 0);
    EXPECT_TRUE(SamePixels(D->Toolbar->Map, ToolbarReference(D->Colors[3], D->Colors[3])));

    // --- Skin C: a sunken edge without a combo button, a top frame count
    // of 0 (taken as 1).
    TSkinFixture E;
    E.Members = {{"C_Top.bmp", BmpBytes(Top)}, {"C_Sunk.bmp", BmpBytes(Sunk)}};
    E.Ini =
        "[Personality]\r\nTop=C_Top.bmp\r\nTopFrame=0\r\n"
        "[SunkEdge]\r\nImage=C_Sunk.bmp\r\n";
    const auto F = Parse(E);
    EXPECT_EQ(F->border[3]->frame, 0);
    EXPECT_EQ(F->GetCaptionColor(), uint32_t(Top.GetPixel(10, 18 / 3)));
    ASSERT_TRUE(F->comboxarrow);
    EXPECT_TRUE(F->comboxarrow->Map.Empty());
    EXPECT_TRUE(SamePixels(F->Comboxborder->Map, Sunk));  // not derived
}

TEST_F(SkinParse, ColourTextAndNames) {
    struct TCase {
        const char16_t* Text;
        uint32_t Colour;
    };
    const std::vector<TCase> Cases = {
        {u"146 204 163", 0xA3CC92},
        {u"  146,204,163  ", 0xA3CC92},
        {u"10 20", 10},                      // a trailing second number is not taken
        {u"10 20 ", 10},                     // trimmed: the same
        {u"1 2 3x", 0x030201},               // a run ended by a letter is stored
        {u"1 2 3 4 5", 0x030201},            // at most three
        {u"300 256 511", 0xFF002C},          // low 8 bits
        {u"99999999999 1 2", 0x0201FF},      // past 32 bits: wraps, low byte kept
        {u"4294967296 4294967297 7", 0x070100},
        {u"", 0},
        {u"abc", 0},
        {u"R=255;G=128;B=1", 0x0180FF},
    };
    for (const TCase& T : Cases)
        EXPECT_EQ(TSkinContent::StrToColor(T.Text), T.Colour)
            << std::string(T.Text, T.Text + std::char_traits<char16_t>::length(T.Text));
    EXPECT_EQ(TSkinContent::ReadColor(u"", 0xABCDEF), 0xABCDEFu);
    EXPECT_EQ(TSkinContent::ReadColor(u"1 2 3", 0xABCDEF), 0x030201u);

    struct TName {
        const char16_t* In;
        const char16_t* Out;
    };
    for (const TName& N : std::vector<TName>{{u"skin.ini", u"skin"},
                                             {u"a.b.c", u"a"},
                                             {u"noext", u""},
                                             {u".hidden", u""},
                                             {u"", u""}})
        EXPECT_EQ(TSkinContent::GetFileName(N.In), N.Out);
}

// Numbers a skin only claims: extreme margins and frame counts parse and
// derive their images without overflow, frame counts below 1 dividing as 1.
TEST_F(SkinParse, ExtremeNumbers) {
    const TBitmap Img = MakeImage(40, 12, [](int X, int Y) { return Pattern(10, X, Y); });
    for (const std::string V : {"2147483647", "-2147483648", "-5", "0", "100000"}) {
        SCOPED_TRACE(V);
        std::string Margins;
        for (const char* K : {"LeftWidth", "RightWidth", "TopHeight", "BottomHeight"})
            Margins += std::string(K) + "=" + V + "\r\n";
        TSkinFixture F;
        F.Members = {{"a.bmp", BmpBytes(Img)}};
        F.Ini = "[SunkEdge]\r\nImage=a.bmp\r\n" + Margins + "[ComboButton]\r\nImage=a.bmp\r\n" +
                Margins + "[ExtraImages]\r\nImage=a.bmp\r\n[Personality]\r\nTop=a.bmp\r\nTopFrame=" +
                V + "\r\nTopTopHeight=" + V + "\r\n[MDICONTROLS]\r\nImage=a.bmp\r\n" +
                "[BUTTON1]\r\nButtonImage=a.bmp\r\nframe=" + V + "\r\n";
        const auto C = Parse(F);
        EXPECT_FALSE(C->Empty);
        EXPECT_EQ(C->combox->Map.Width(), 200);
        EXPECT_EQ(C->comboxarrow->Map.Width(), 68);
        const int Frames = std::max(std::stoi(V), 1);
        EXPECT_EQ(C->GetCaptionColor(), uint32_t(Img.GetPixel(40 / 3, (12 / std::max(Frames, 1)) / 3)));
        EXPECT_EQ(C->SysBtn[1]->Map.Width(), 12);  // 40 / 12 = 3: four columns each
    }
}

// The component as created: its defaults, owned objects and the built-in
// class map, and the published properties that carry them.
TEST_F(SkinParse, ComponentDefaults) {
    TSkinData D(nullptr);
    EXPECT_TRUE(D.Empty);
    EXPECT_TRUE(D.MenuMsg);
    EXPECT_FALSE(D.Active());
    EXPECT_EQ(D.FContainers, TWinContainers::All());
    EXPECT_EQ(D.cxMax, GetSystemMetrics(SM_CXMAXIMIZED));
    const std::vector<std::u16string> Names = {u"", u"Left", u"Right", u"Top", u"Bottom"};
    for (int I = 1; I <= 4; ++I) EXPECT_EQ(D.border[size_t(I)]->IDName, Names[size_t(I)]);
    EXPECT_EQ(D.Button->IDName, u"Buttons");
    EXPECT_EQ(D.Title->IDName, u"Title");
    EXPECT_FALSE(D.tab);
    EXPECT_FALSE(D.Toolbar);
    EXPECT_TRUE(D.SysBtn.empty());
    // Four caption-menu glyphs.
    ASSERT_TRUE(D.bmpmenu);
    EXPECT_EQ(D.bmpmenu->Count(), 4);

    // Every control kind but two; three options.
    for (int K = 0; K < SkinControlTypeCount; ++K) {
        const auto T = TSkinControlType(K);
        EXPECT_EQ(D.SkinControls().Contains(T), T != xcMenuItem && T != xcFastReport) << K;
    }
    EXPECT_EQ(vcl::GetSetPropByName(&D, "Options"),
              "[xoPreview,xoToolbarBK,xoCaptionButtonHint]");
    struct TProp {
        const char* Name;
        std::u16string Value;
    };
    for (const TProp& P : std::vector<TProp>{{"Version", u"5.40.07.15"},
                                             {"SkinStore", u"(none)"},
                                             {"SkinFile", u""}})
        EXPECT_EQ(vcl::GetWideStrPropByName(&D, P.Name), P.Value) << P.Name;
    EXPECT_EQ(vcl::GetOrdPropByName(&D, "DisableTag"), 99);
    EXPECT_EQ(vcl::GetEnumPropByName(&D, "SkinFormtype"), "sfMainform");
    EXPECT_EQ(vcl::GetEnumPropByName(&D, "MenuUpdate"), "True");
    EXPECT_EQ(vcl::GetEnumPropByName(&D, "MenuMerge"), "False");
    // Version and SkinStore ignore writes.
    vcl::SetPropByName(&D, "Version", u"1.0");
    vcl::SetPropByName(&D, "SkinStore", u"(Good)");
    EXPECT_EQ(D.Version(), u"5.40.07.15");
    EXPECT_EQ(D.SkinStore(), u"(none)");
    EXPECT_TRUE(vcl::SetPropByName(&D, "SkinFormtype", u"sfDialog"));
    EXPECT_EQ(D.SkinFormtype(), sfDialog);

    // The class map: 115 lines in its order, kinds by count.
    const std::vector<std::u16string>& Map = D.Skin3rd();
    ASSERT_EQ(Map.size(), 115u);
    EXPECT_EQ(Map[0], u"TCategoryButtons=scrollbar");
    EXPECT_EQ(Map[1], u"TPngSpeedbutton=pngspeedbutton");
    EXPECT_EQ(Map[2], u"TPngBitBtn=pngbitbtn");
    EXPECT_EQ(Map[3], u"TVirtualStringTree=scrollbar");
    EXPECT_EQ(Map.back(), u"TOVCDBNUMERICFIELD=edit");
    struct TKind {
        const char16_t* Kind;
        int Count;
    };
    for (const TKind& K : std::vector<TKind>{{u"scrollbar", 10}, {u"panel", 15},
                                             {u"combobox", 37}, {u"edit", 26},
                                             {u"radiogroup", 7}, {u"checkbox", 3},
                                             {u"menubtn", 1}}) {
        const std::u16string Suffix = u"=" + std::u16string(K.Kind);
        EXPECT_EQ(std::count_if(Map.begin(), Map.end(),
                                [&](const std::u16string& L) { return L.ends_with(Suffix); }),
                  K.Count)
            << std::string(Suffix.begin(), Suffix.end());
    }
    // The stored form gives the map as text, one class per line.
    EXPECT_TRUE(vcl::SetPropByName(&D, "Skin3rd", u"TFoo=edit\r\nTBar=panel\nTBaz=button"));
    EXPECT_EQ(D.Skin3rd(), (std::vector<std::u16string>{u"TFoo=edit", u"TBar=panel", u"TBaz=button"}));
    EXPECT_EQ(vcl::GetWideStrPropByName(&D, "Skin3rd"), u"TFoo=edit\r\nTBar=panel\r\nTBaz=button\r\n");
}

}  // namespace
}  // namespace velmo::parsetest
