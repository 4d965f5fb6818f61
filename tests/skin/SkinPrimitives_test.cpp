// The rest of the skin drawing routines against pictures computed here:
// three-part fills (tiled and stretched), stretched frames, regions of the
// pixels that are not of the key colour, a parent's background painted
// under a control, and the shared drawing bitmap under nested paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/ui/components/Controls.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinDraw.h"
#include "skin/SkinImageUtil.h"
#include "tests/skin/SkinPictures.h"

namespace velmo {
namespace skinprimtest {

using namespace skindrawtest;

// Frame geometry of a strip: frames side by side, or stacked.
struct TFrameBox {
    int X0, Y0, Fw, Fh;
};
TFrameBox FrameBox(const TPicture& Img, int N, int I, bool Vertical) {
    if (N <= 0) N = 1;
    const int Fw = Vertical ? Img.W : Img.W / N, Fh = Vertical ? Img.H / N : Img.H;
    return {Vertical ? 0 : (I - 1) * Fw, Vertical ? (I - 1) * Fh : 0, Fw, Fh};
}

// Left cap, copies of the middle from x = L while they start before
// W − R, right cap; every part stretched to the full height.
TPicture ThreePartTiled(int W, int H, const TPicture& Img, RECT M, bool Vertical, int N, int I) {
    const TFrameBox F = FrameBox(Img, N, I, Vertical);
    const int L = M.left, R = M.right, Pw = F.Fw - L - R;
    TPicture Out(W, H);
    if (L > 0) Stretch(Out, 0, 0, L, H, Img, F.X0, F.Y0, L, F.Fh);
    if (Pw > 0)
        for (int X = L; X < W - R; X += Pw)
            Stretch(Out, X, 0, Pw, H, Img, F.X0 + L, F.Y0, Pw, F.Fh);
    if (R > 0) Stretch(Out, W - R, 0, R, H, Img, F.X0 + F.Fw - R, F.Y0, R, F.Fh);
    return Out;
}

// Into Dst at Rect: a frame wider than Rect whole; else the caps (negative
// margins as 0) and the middle stretched between them, parts without width
// left out.
void ThreePartStretched(TPicture& Dst, RECT Rc, const TPicture& Img, RECT M, bool Vertical, int N,
                        int I) {
    const TFrameBox F = FrameBox(Img, N, I, Vertical);
    const int W = Rc.right - Rc.left, H = Rc.bottom - Rc.top;
    if (W <= 0 || H <= 0) return;
    if (F.Fw > W) {
        Stretch(Dst, Rc.left, Rc.top, W, H, Img, F.X0, F.Y0, F.Fw, F.Fh);
        return;
    }
    const int L = std::max(0, int(M.left)), R = std::max(0, int(M.right));
    Stretch(Dst, Rc.left, Rc.top, L, H, Img, F.X0, F.Y0, L, F.Fh);
    Stretch(Dst, Rc.left + L, Rc.top, W - L - R, H, Img, F.X0 + L, F.Y0, F.Fw - L - R, F.Fh);
    Stretch(Dst, Rc.left + W - R, Rc.top, R, H, Img, F.X0 + F.Fw - R, F.Y0, R, F.Fh);
}

// A strip whose frames carry key pixels on a diagonal.
TPicture KeyedStrip(int W, int H) {
    TPicture P = Strip(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            if ((X + 2 * Y) % 7 == 0) P.At(X, Y) = SkinKeyColor;
    return P;
}

// Every pixel of the box (Left, Top) .. (Right, Bottom) against Inside;
// the first disagreement, or an empty string.
template <class F>
std::string RegionDiff(HRGN Rgn, RECT Box, F Inside) {
    for (int Y = Box.top; Y < Box.bottom; ++Y)
        for (int X = Box.left; X < Box.right; ++X)
            if (bool(PtInRegion(Rgn, X, Y)) != Inside(X, Y))
                return "pixel " + std::to_string(X) + "," + std::to_string(Y);
    return "";
}

// A panel that paints a known pattern below its top three rows, leaving
// those to its erased background, through the shared drawing bitmap when
// UseLease is set.
TColor Pattern(int X, int Y) { return TColor(Rgb((X * 3) & 0xFF, (Y * 5) & 0xFF, 77)); }
constexpr uint32_t PanelColour = Rgb(30, 60, 90);

class TPatternPanel : public vcl::TCustomControl {
public:
    using vcl::TCustomControl::TCustomControl;
    bool UseLease = false;
    int Leases = 0, SharedLeases = 0;

protected:
    void Paint() override {
        const int W = ClientWidth(), H = ClientHeight() - 3;
        HDC Dc = Canvas().Handle();
        if (!UseLease) {
            TBitmap P(W, H);
            for (int Y = 0; Y < H; ++Y)
                for (int X = 0; X < W; ++X) P.SetPixel(X, Y, Pattern(X, Y + 3));
            BitBlt(Dc, 0, 3, W, H, P.Canvas().Handle(), 0, 0, SRCCOPY);
            return;
        }
        TSkinTempLease Lease;
        if (!Lease) return;
        ++Leases;
        SharedLeases += Lease.Shared();
        Lease->SetSize(W, H);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) Lease->SetPixel(X, Y, Pattern(X, Y + 3));
        BitBlt(Dc, 0, 3, W, H, Lease->Canvas().Handle(), 0, 0, SRCCOPY);
    }
};

class SkinPrimitives : public ::testing::Test {
protected:
    void SetUp() override {
        Host = std::make_shared<TNullHost>();
        SetWindowHost(Host);
        StartSkinDraw();
    }
    void TearDown() override { StopSkinDraw(); }
    std::shared_ptr<TNullHost> Host;
};

TEST_F(SkinPrimitives, ReferenceRegions) {
    // Three frames of 12 × 10 side by side, and the same stacked.
    const TPicture Row = Strip(36, 10), Column = Strip(12, 30), Keyed = KeyedStrip(36, 10);

    // --- Three-part fills, tiled middle ------------------------------------------------
    {
        struct TCase {
            const char* Name;
            const TPicture* Image;
            int W, H;
            RECT Margins;
            bool Vertical, Transparent;
            int N, I;
        };
        const TCase Cases[] = {
            {"caps and tiled middle", &Row, 50, 14, {3, 0, 4, 0}, false, false, 3, 2},
            {"shrunk in height", &Row, 41, 6, {2, 0, 1, 0}, false, false, 3, 3},
            {"stacked frames", &Column, 40, 7, {2, 0, 3, 0}, true, false, 3, 3},
            {"no margins", &Row, 30, 10, {0, 0, 0, 0}, false, false, 3, 1},
            {"target narrower than the caps", &Row, 5, 10, {3, 0, 4, 0}, false, false, 3, 2},
            {"frame count 0", &Row, 80, 10, {5, 0, 5, 0}, false, false, 0, 1},
            {"negative left margin", &Row, 40, 10, {-3, 0, 2, 0}, false, false, 3, 2},
            {"middle wider than the target", &Row, 8, 10, {-20, 0, 0, 0}, false, false, 3, 2},
            {"margins wider than the frame", &Row, 30, 10, {7, 0, 7, 0}, false, false, 3, 2},
            {"transparent", &Keyed, 47, 12, {3, 0, 4, 0}, false, true, 3, 2},
            {"frame past the strip", &Row, 20, 10, {2, 0, 2, 0}, false, false, 3, 5},
        };
        for (const TCase& C : Cases) {
            SCOPED_TRACE(C.Name);
            TBitmap Image = ToBitmap(*C.Image);
            TPicture Target(C.W + 12, C.H + 9, Rgb(9, 9, 9));
            TBitmap T = ToBitmap(Target);
            DrawThreePart(T.Canvas(), RECT{5, 4, 5 + C.W, 4 + C.H}, Image, C.Margins, C.I, C.N,
                          C.Transparent, C.Vertical);
            Paste(Target, 5, 4, ThreePartTiled(C.W, C.H, *C.Image, C.Margins, C.Vertical, C.N, C.I),
                  C.Transparent);
            EXPECT_EQ(Diff(TPicture(T), Target), "");
        }
        // Inverted targets draw nothing; margins at the ends of the integer
        // range draw without overflow.
        TBitmap Image = ToBitmap(Row);
        TBitmap T = ToBitmap(TPicture(40, 30, Rgb(9, 9, 9)));
        const TPicture Before(T);
        DrawThreePart(T.Canvas(), RECT{30, 4, 20, 14}, Image, RECT{2, 0, 2, 0}, 1, 3, false, false);
        DrawThreePart(T.Canvas(), RECT{3, 14, 20, 4}, Image, RECT{2, 0, 2, 0}, 1, 3, false, false);
        EXPECT_EQ(Diff(TPicture(T), Before), "");
        for (RECT M : {RECT{INT_MIN, 0, INT_MAX, 0}, RECT{INT_MAX, 0, INT_MIN, 0},
                       RECT{INT_MIN, 0, INT_MIN, 0}, RECT{INT_MAX, 0, INT_MAX, 0}}) {
            DrawThreePart(T.Canvas(), RECT{0, 0, 40, 30}, Image, M, INT_MAX, 3, true, false);
            StretchThreePart(T.Canvas().Handle(), RECT{0, 0, 40, 30}, Image, M, INT_MIN, 3, true);
        }
    }

    // --- Three-part fills, stretched middle, straight into a DC -------------------------
    {
        struct TCase {
            const char* Name;
            const TPicture* Image;
            RECT Rect, Margins;
            bool Vertical;
            int N, I;
        };
        const TCase Cases[] = {
            {"caps and stretched middle", &Row, {4, 3, 44, 19}, {3, 0, 4, 0}, false, 3, 2},
            {"shrunk in height", &Row, {0, 0, 30, 6}, {2, 0, 2, 0}, false, 3, 1},
            {"stacked frames", &Column, {6, 2, 31, 22}, {2, 0, 3, 0}, true, 3, 2},
            {"frame wider than the target", &Row, {4, 3, 14, 19}, {3, 0, 4, 0}, false, 3, 3},
            {"margins wider than the frame", &Row, {4, 3, 24, 19}, {8, 0, 8, 0}, false, 3, 2},
            {"negative margins", &Row, {4, 3, 44, 19}, {-4, 0, -2, 0}, false, 3, 2},
            {"frame count -1", &Row, {1, 1, 49, 11}, {5, 0, 6, 0}, false, -1, 1},
            {"inverted", &Row, {44, 3, 4, 19}, {3, 0, 4, 0}, false, 3, 2},
        };
        for (const TCase& C : Cases) {
            SCOPED_TRACE(C.Name);
            TBitmap Image = ToBitmap(*C.Image);
            TPicture Target(56, 28, Rgb(9, 9, 9));
            TBitmap T = ToBitmap(Target);
            SetStretchBltMode(T.Canvas().Handle(), COLORONCOLOR);
            StretchThreePart(T.Canvas().Handle(), C.Rect, Image, C.Margins, C.I, C.N, C.Vertical);
            ThreePartStretched(Target, C.Rect, *C.Image, C.Margins, C.Vertical, C.N, C.I);
            EXPECT_EQ(Diff(TPicture(T), Target), "");
        }
    }

    // --- One frame stretched to a rectangle ---------------------------------------------
    {
        struct TCase {
            const TPicture* Image;
            RECT Rect;
            bool Transparent;
            int N, I;
        };
        const TCase Cases[] = {
            {&Row, {3, 2, 33, 22}, false, 3, 2},   // enlarged
            {&Row, {3, 2, 10, 7}, false, 3, 3},    // shrunk
            {&Keyed, {3, 2, 33, 22}, true, 3, 2},  // key pixels let the target show
            {&Keyed, {3, 2, 11, 9}, true, 3, 1},   // shrunk, still no fringes
            {&Keyed, {3, 2, 33, 22}, false, 3, 2},
            {&Row, {0, 0, 50, 10}, false, 0, 1},  // count 0: the whole strip
            {&Row, {-5, -4, 20, 12}, false, 3, 1},
        };
        for (const TCase& C : Cases) {
            TBitmap Image = ToBitmap(*C.Image);
            TPicture Target(40, 30, Rgb(9, 9, 9));
            TBitmap T = ToBitmap(Target);
            DrawSkinFrame(T.Canvas().Handle(), C.Rect, Image, C.Transparent, C.N, C.I);
            const TFrameBox F = FrameBox(*C.Image, C.N, C.I, false);
            TPicture Frame(C.Rect.right - C.Rect.left, C.Rect.bottom - C.Rect.top);
            Stretch(Frame, 0, 0, Frame.W, Frame.H, *C.Image, F.X0, 0, F.Fw, F.Fh);
            Paste(Target, C.Rect.left, C.Rect.top, Frame, C.Transparent);
            EXPECT_EQ(Diff(TPicture(T), Target), "") << C.Rect.right << " I " << C.I;
        }
        TBitmap Image = ToBitmap(Row);
        TBitmap T = ToBitmap(TPicture(40, 30, Rgb(9, 9, 9)));
        const TPicture Before(T);
        DrawSkinFrame(T.Canvas().Handle(), RECT{20, 2, 10, 22}, Image, false, 3, 1);
        DrawSkinFrame(T.Canvas().Handle(), RECT{2, 22, 10, 2}, Image, true, 3, 1);
        EXPECT_EQ(Diff(TPicture(T), Before), "");
    }

    // --- Regions of the pixels that are not of the key colour ---------------------------
    {
        // Every pixel magenta: an empty region. None: the whole bitmap.
        TBitmap AllKey = ToBitmap(TPicture(20, 10, SkinKeyColor));
        HRGN Empty = BitmapToRegion(AllKey, 0, 0, SkinKeyColor, 0, 0, 0);
        ASSERT_NE(Empty, nullptr);
        std::vector<RECT> Rects{RECT{1, 1, 2, 2}};
        EXPECT_TRUE(GetRegionRects(Empty, Rects));
        EXPECT_TRUE(Rects.empty());
        DeleteObject(Empty);

        TBitmap None = ToBitmap(Strip(23, 11));
        HRGN Full = BitmapToRegion(None, 5, -3, SkinKeyColor, 0, 0, 0);
        ASSERT_TRUE(GetRegionRects(Full, Rects));
        ASSERT_EQ(Rects.size(), 1u);
        EXPECT_EQ(Rects[0].left, 5);
        EXPECT_EQ(Rects[0].top, -3);
        EXPECT_EQ(Rects[0].right, 28);
        EXPECT_EQ(Rects[0].bottom, 8);
        DeleteObject(Full);

        // Tolerances: a component counts as key from the key's value up to
        // that value plus its tolerance, never below it.
        struct TTolerance {
            uint32_t Key;
            uint8_t Tr, Tg, Tb;
            std::vector<std::pair<uint32_t, bool>> Pixels;  // colour, left out
        };
        const TTolerance Tolerances[] = {
            {SkinKeyColor,
             0,
             1,
             0,
             {{Rgb(255, 0, 255), true},
              {Rgb(255, 1, 255), true},
              {Rgb(255, 2, 255), false},
              {Rgb(254, 0, 255), false},
              {Rgb(255, 0, 254), false},
              {Rgb(255, 1, 254), false},
              {Rgb(0, 0, 0), false}}},
            {SkinKeyColor,
             1,
             1,
             1,
             {{Rgb(255, 1, 255), true}, {Rgb(254, 1, 255), false}, {Rgb(255, 1, 253), false}}},
            {Rgb(10, 20, 30),
             2,
             0,
             1,
             {{Rgb(10, 20, 30), true},
              {Rgb(12, 20, 31), true},
              {Rgb(13, 20, 30), false},
              {Rgb(9, 20, 30), false},
              {Rgb(10, 21, 30), false},
              {Rgb(10, 20, 32), false},
              {SkinKeyColor, false}}},
        };
        for (const TTolerance& C : Tolerances) {
            TPicture P(int(C.Pixels.size()), 2);
            for (size_t X = 0; X < C.Pixels.size(); ++X)
                P.At(int(X), 0) = P.At(int(X), 1) = C.Pixels[X].first;
            TBitmap B = ToBitmap(P);
            HRGN Rgn = BitmapToRegion(B, 0, 0, C.Key, C.Tr, C.Tg, C.Tb);
            EXPECT_EQ(RegionDiff(Rgn, RECT{-1, -1, P.W + 1, 3},
                                 [&](int X, int Y) {
                                     return X >= 0 && X < P.W && Y >= 0 && Y < 2 &&
                                            !C.Pixels[size_t(X)].second;
                                 }),
                      "")
                << C.Key;
            DeleteObject(Rgn);
        }

        // Checkerboards of single pixels: 30,000 and 30,049 rectangles, made
        // in blocks; and a shape that is not symmetric top to bottom, held
        // with a palette.
        struct TShape {
            const char* Name;
            int W, H, Dx, Dy;
            TPixelFormat Format;
            bool (*Opaque)(int X, int Y);
        };
        const TShape Shapes[] = {
            {"checkerboard", 300, 200, 7, 11, pf24bit,
             [](int X, int Y) { return (X + Y) % 2 == 0; }},
            {"odd checkerboard", 299, 201, -4, 0, pf32bit,
             [](int X, int Y) { return (X + Y) % 2 == 1; }},
            {"wedge", 40, 30, 2, 3, pf8bit, [](int X, int Y) { return X < 30 - Y; }},
        };
        for (const TShape& S : Shapes) {
            SCOPED_TRACE(S.Name);
            TPicture P(S.W, S.H, SkinKeyColor);
            for (int Y = 0; Y < S.H; ++Y)
                for (int X = 0; X < S.W; ++X)
                    if (S.Opaque(X, Y)) P.At(X, Y) = Rgb(20 + X % 50, 40, 60 + Y % 70);
            TBitmap B = ToBitmap(P);
            B.SetPixelFormat(S.Format);
            HRGN Rgn = BitmapToRegion(B, S.Dx, S.Dy, SkinKeyColor, 0, 0, 0);
            ASSERT_NE(Rgn, nullptr);
            EXPECT_EQ(RegionDiff(Rgn, RECT{S.Dx - 1, S.Dy - 1, S.Dx + S.W + 1, S.Dy + S.H + 1},
                                 [&](int X, int Y) {
                                     X -= S.Dx, Y -= S.Dy;
                                     return X >= 0 && Y >= 0 && X < S.W && Y < S.H &&
                                            S.Opaque(X, Y);
                                 }),
                      "");
            DeleteObject(Rgn);
        }

        // No rows: no region. Rows without pixels: an empty one. Offsets at
        // the ends of the integer range give a region without overflow.
        TBitmap NoRows;
        EXPECT_EQ(BitmapToRegion(NoRows, 0, 0, SkinKeyColor, 0, 0, 0), nullptr);
        TBitmap Narrow(0, 4);
        HRGN Thin = BitmapToRegion(Narrow, 0, 0, SkinKeyColor, 0, 0, 0);
        ASSERT_NE(Thin, nullptr);
        EXPECT_TRUE(GetRegionRects(Thin, Rects) && Rects.empty());
        DeleteObject(Thin);
        for (auto [Dx, Dy] : {std::pair{INT_MAX, INT_MIN}, std::pair{INT_MIN, INT_MAX}}) {
            TBitmap B = ToBitmap(Strip(9, 4));
            HRGN Far = BitmapToRegion(B, Dx, Dy, SkinKeyColor, 255, 255, 255);
            EXPECT_NE(Far, nullptr);
            DeleteObject(Far);
        }
    }

    // --- The parent's background under a control ---------------------------------------
    vcl::TForm Form(nullptr);
    Form.SetBounds(0, 0, 200, 150);
    auto* Panel = new TPatternPanel(&Form);
    Panel->SetParent(&Form);
    Panel->SetBounds(10, 10, 80, 60);
    Panel->SetColor(TColor(PanelColour));
    auto* Child = new vcl::TGraphicControl(&Form);
    Child->SetParent(Panel);
    Child->SetBounds(17, 1, 30, 20);
    ASSERT_NE(Panel->Handle(), nullptr);
    // What the panel shows at (X, Y): its erased colour in the top three
    // rows, the pattern below.
    auto PanelPixel = [](int X, int Y) { return Y < 3 ? PanelColour : uint32_t(Pattern(X, Y)); };
    {
        // The child's top-left lands at the DC's origin, wherever that is;
        // only the child's area is painted, and the DC's state comes back.
        for (POINT Origin : {POINT{0, 0}, POINT{6, 4}}) {
            TPicture Target(50, 40, Rgb(9, 9, 9));
            TBitmap T = ToBitmap(Target);
            HDC Dc = T.Canvas().Handle();
            SetViewportOrgEx(Dc, Origin.x, Origin.y, nullptr);
            RECT ClipBefore{}, ClipAfter{};
            GetClipBox(Dc, &ClipBefore);
            PaintParentBackground(Child, Dc);
            POINT After{};
            GetViewportOrgEx(Dc, &After);
            GetClipBox(Dc, &ClipAfter);
            EXPECT_EQ(After.x, Origin.x);
            EXPECT_EQ(After.y, Origin.y);
            EXPECT_EQ(ClipAfter.right - ClipAfter.left, ClipBefore.right - ClipBefore.left);
            EXPECT_EQ(ClipAfter.bottom - ClipAfter.top, ClipBefore.bottom - ClipBefore.top);
            for (int Y = 0; Y < 20; ++Y)
                for (int X = 0; X < 30; ++X)
                    if (Target.In(Origin.x + X, Origin.y + Y))
                        Target.At(Origin.x + X, Origin.y + Y) = PanelPixel(17 + X, 1 + Y);
            EXPECT_EQ(Diff(TPicture(T), Target), "") << Origin.x;
        }

        // Without a parent nothing is painted.
        vcl::TGraphicControl Orphan(nullptr);
        Orphan.SetBounds(0, 0, 30, 20);
        TBitmap T = ToBitmap(TPicture(50, 40, Rgb(9, 9, 9)));
        const TPicture Before(T);
        PaintParentBackground(&Orphan, T.Canvas().Handle());
        PaintParentBackground(nullptr, T.Canvas().Handle());
        EXPECT_EQ(Diff(TPicture(T), Before), "");
    }

    // --- The shared drawing bitmap ------------------------------------------------------
    {
        ASSERT_NE(SkinTempBitmap, nullptr);
        ASSERT_NE(SkinStringList, nullptr);
        SkinTempBitmap->SetSize(20, 10);
        EXPECT_EQ(GetStretchBltMode(SkinTempBitmap->Canvas().Handle()), COLORONCOLOR);

        // A control composing in the shared bitmap paints its parent's
        // background into it; the parent, painting through the bitmap too,
        // gets one of its own and the control's picture stays.
        Panel->UseLease = true;
        {
            TSkinTempLease Outer;
            ASSERT_TRUE(Outer);
            EXPECT_TRUE(Outer.Shared());
            EXPECT_EQ(Outer.Bitmap(), SkinTempBitmap);
            Outer->SetSize(60, 20);
            Outer->Canvas().Brush().Color = TColor(Rgb(200, 10, 10));
            Outer->Canvas().FillRect(RECT{0, 0, 60, 20});
            PaintParentBackground(Child, Outer->Canvas().Handle());
            EXPECT_EQ(Panel->Leases, 1);
            EXPECT_EQ(Panel->SharedLeases, 0);
            TPicture Want(60, 20, Rgb(200, 10, 10));
            for (int Y = 0; Y < 20; ++Y)
                for (int X = 0; X < 30; ++X) Want.At(X, Y) = PanelPixel(17 + X, 1 + Y);
            EXPECT_EQ(Diff(TPicture(*Outer.Bitmap()), Want), "");

            TSkinTempLease Inner;
            EXPECT_FALSE(Inner.Shared());
            EXPECT_NE(Inner.Bitmap(), SkinTempBitmap);
            Inner->SetSize(4, 4);
            EXPECT_EQ(GetStretchBltMode(Inner->Canvas().Handle()), COLORONCOLOR);
        }
        // Once the outer paint is over, the next paint has the shared one.
        PaintParentBackground(Child, ToBitmap(TPicture(30, 20)).Canvas().Handle());
        EXPECT_EQ(Panel->Leases, 2);
        EXPECT_EQ(Panel->SharedLeases, 1);

        // After the shutdown both references are cleared and a paint gets
        // no bitmap; a lease that outlives the shutdown keeps its bitmap.
        {
            TSkinTempLease Held;
            TBitmap* Bitmap = Held.Bitmap();
            StopSkinDraw();
            EXPECT_EQ(SkinTempBitmap, nullptr);
            EXPECT_EQ(SkinStringList, nullptr);
            Bitmap->SetSize(8, 8);
            TSkinTempLease After;
            EXPECT_FALSE(After);
        }
        StartSkinDraw();
        EXPECT_NE(SkinTempBitmap, nullptr);
        EXPECT_TRUE(TSkinTempLease().Shared());
    }
}

}  // namespace skinprimtest
}  // namespace velmo
