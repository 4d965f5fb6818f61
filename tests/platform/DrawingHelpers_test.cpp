// Integer scaling as the platform rounds it, rounded rectangles, and the
// canvas copy that puts the brush in place of one colour.
#include <gtest/gtest.h>

#include <climits>

#include "platform/gdi/DC.h"
#include "platform/ui/components/Graphics.h"

namespace velmo {
namespace drawhelpertest {

// A white memory DC over a bitmap of its own.
class TPaper {
public:
    TPaper(int W, int H, TColor Background = clWhite) : Pixels(W, H, pf24bit) {
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) Pixels.SetPixel(X, Y, Background);
        Dc = CreateCompatibleDC(nullptr);
        Bitmap = AttachBitmapObject(Pixels);
        OldBitmap = SelectObject(Dc, Bitmap);
    }
    ~TPaper() {
        SelectObject(Dc, OldBitmap);
        SelectObject(Dc, GetStockObject(WHITE_BRUSH));
        SelectObject(Dc, GetStockObject(BLACK_PEN));
        DeleteDC(Dc);
        DetachBitmapObject(Bitmap);
        for (HGDIOBJ O : Made) DeleteObject(O);
    }
    TPaper(const TPaper&) = delete;
    TPaper& operator=(const TPaper&) = delete;
    void Use(HGDIOBJ O) {
        Made.push_back(O);
        SelectObject(Dc, O);
    }
    TColor At(int X, int Y) const { return Pixels.GetPixel(X, Y) & 0xFFFFFF; }

    TBitmap Pixels;
    HDC Dc = nullptr;

private:
    HBITMAP Bitmap = nullptr;
    HGDIOBJ OldBitmap = nullptr;
    std::vector<HGDIOBJ> Made;
};

}  // namespace drawhelpertest

using namespace drawhelpertest;

TEST(DrawingHelpers, MulDivRoundsHalfAwayFromZero) {
    struct {
        int Number, Numerator, Denominator, Want;
    } const Cases[] = {
        {10, 3, 2, 15},
        {5, 1, 2, 3},    // 2.5
        {-5, 1, 2, -3},  // -2.5
        {5, -1, 2, -3},
        {3, 1, -2, -2},    // -1.5
        {-5, -1, -2, -3},  // two signs cancel, the third counts
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {-2, 1, 3, -1},
        {100000, 100000, 1000, 10000000},  // the product needs 64 bits
        {INT_MIN, 1, 1, INT_MIN},
        {7, 1, 0, -1},  // no divisor
        {0, 5, 0, -1},
        {INT_MAX, 2, 1, -1},  // does not fit
        {INT_MIN, -1, 1, -1},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(MulDiv(C.Number, C.Numerator, C.Denominator), C.Want)
            << C.Number << " * " << C.Numerator << " / " << C.Denominator;
}

TEST(DrawingHelpers, RoundRectOutlinesAndFills) {
    const TColor Pen = clBlack, Fill = RGB(200, 0, 0);
    struct {
        const char* What;
        int Ellipse;
        bool CornerCut;
    } const Cases[] = {
        {"rounded", 8, true},
        {"small corners", 5, true},
        {"square corners without an ellipse", 0, false},
        {"an ellipse larger than the rectangle", 100, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TPaper P(20, 20);
        P.Use(CreatePen(PS_SOLID, 1, COLORREF(Pen)));
        P.Use(CreateSolidBrush(COLORREF(Fill)));
        ASSERT_TRUE(RoundRect(P.Dc, 2, 2, 18, 18, C.Ellipse, C.Ellipse));
        // The outline runs through the outermost pixels, right and bottom
        // excluded; the inside takes the brush.
        for (auto [X, Y] : {std::pair{10, 2}, {10, 17}, {2, 10}, {17, 10}})
            EXPECT_EQ(P.At(X, Y), Pen) << X << "," << Y;
        for (auto [X, Y] : {std::pair{10, 18}, {18, 10}, {10, 1}, {1, 10}})
            EXPECT_EQ(P.At(X, Y), clWhite) << X << "," << Y;
        EXPECT_EQ(P.At(10, 10), Fill);
        EXPECT_EQ(P.At(2, 2), C.CornerCut ? clWhite : Pen);
        EXPECT_EQ(P.At(17, 17), C.CornerCut ? clWhite : Pen);
        // Every side alike.
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 20; ++X) {
                ASSERT_EQ(P.At(X, Y), P.At(19 - X, Y)) << X << "," << Y;
                ASSERT_EQ(P.At(X, Y), P.At(X, 19 - Y)) << X << "," << Y;
            }
    }
    TPaper P(8, 8);
    EXPECT_TRUE(RoundRect(P.Dc, 4, 4, 4, 4, 2, 2));  // empty: nothing drawn
    EXPECT_EQ(P.At(4, 4), clWhite);
    // A null brush leaves the inside alone; the current position stays.
    SelectObject(P.Dc, GetStockObject(NULL_BRUSH));
    MoveToEx(P.Dc, 1, 1, nullptr);
    EXPECT_TRUE(RoundRect(P.Dc, 0, 0, 8, 8, 5, 5));
    EXPECT_EQ(P.At(4, 4), clWhite);
    EXPECT_EQ(P.At(4, 0), clBlack);
    POINT Now{};
    MoveToEx(P.Dc, 0, 0, &Now);
    EXPECT_EQ(Now.x, 1);
    EXPECT_EQ(Now.y, 1);
    EXPECT_FALSE(RoundRect(nullptr, 0, 0, 4, 4, 2, 2));
}

TEST(DrawingHelpers, BrushCopyReplacesOneColour) {
    const TColor Key = RGB(0, 255, 0), Blue = RGB(0, 0, 255), Red = RGB(255, 0, 0),
                 Grey = RGB(90, 90, 90);
    // A 2 x 1 source: grey, key. Stretched onto 4 x 2 at (1, 1).
    TBitmap Source(2, 1, pf24bit);
    Source.SetPixel(0, 0, Grey);
    Source.SetPixel(1, 0, Key);
    struct {
        const char* What;
        TBrushStyle Style;
        TColor KeyBecomes;
    } const Cases[] = {
        {"a solid brush paints the key colour", bsSolid, Red},
        {"a clear brush lets the destination show", bsClear, Blue},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TPaper P(8, 4, Blue);
        vcl::TCanvas Canvas;
        Canvas.SetHandle(P.Dc);
        Canvas.Brush().Color = Red;
        Canvas.Brush().Style = C.Style;
        Canvas.BrushCopy(RECT{1, 1, 5, 3}, Source, RECT{0, 0, 2, 1}, Key);
        Canvas.SetHandle(nullptr);
        for (int Y = 0; Y < 4; ++Y)
            for (int X = 0; X < 8; ++X) {
                TColor Want = Blue;
                if (X >= 1 && X < 5 && Y >= 1 && Y < 3) Want = X < 3 ? Grey : C.KeyBecomes;
                EXPECT_EQ(P.At(X, Y), Want) << X << "," << Y;
            }
    }
}

}  // namespace velmo
