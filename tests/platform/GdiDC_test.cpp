#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gdi/DC.h"

using namespace velmo;

namespace {

// A memory DC drawing into a white W×H 24-bit bitmap, with a black brush.
class TClipDc {
public:
    TClipDc(int W, int H) : Pixels(W, H) {
        Dc = CreateCompatibleDC(nullptr);
        Bitmap = AttachBitmapObject(Pixels);
        OldBitmap = SelectObject(Dc, Bitmap);
        White = GetStockObject(WHITE_BRUSH);
        Black = CreateSolidBrush(0);
        const RECT All{0, 0, W, H};
        FillRect(Dc, &All, White);
    }
    ~TClipDc() {
        SelectObject(Dc, OldBitmap);
        DeleteDC(Dc);
        DetachBitmapObject(Bitmap);
        DeleteObject(Black);
    }
    void Clear() {
        SelectClipRgn(Dc, nullptr);
        const RECT All{0, 0, Pixels.Width(), Pixels.Height()};
        FillRect(Dc, &All, White);
    }
    // Fills everything through the clip and returns the painted pixels.
    std::vector<bool> Painted() {
        const RECT All{0, 0, Pixels.Width(), Pixels.Height()};
        EXPECT_TRUE(FillRect(Dc, &All, Black));
        std::vector<bool> Out;
        for (int Y = 0; Y < Pixels.Height(); ++Y)
            for (int X = 0; X < Pixels.Width(); ++X)
                Out.push_back(Pixels.GetPixel(X, Y) == clBlack);
        return Out;
    }

    TBitmap Pixels;
    HDC Dc = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ OldBitmap = nullptr, White = nullptr, Black = nullptr;
};

bool SameRect(const RECT& A, const RECT& B) {
    return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}

}  // namespace

TEST(GdiDC, ClipsRegionsLevels) {
    TClipDc D(20, 20);
    RECT Box;

    // Without a clip the whole bitmap is drawable.
    EXPECT_EQ(GetClipBox(D.Dc, &Box), SIMPLEREGION);
    EXPECT_TRUE(SameRect(Box, RECT{0, 0, 20, 20}));

    // IntersectClipRect then FillRect paints exactly the intersection.
    EXPECT_EQ(IntersectClipRect(D.Dc, 5, 5, 15, 15), SIMPLEREGION);
    const RECT Fill{0, 0, 10, 12};
    ASSERT_TRUE(FillRect(D.Dc, &Fill, D.Black));
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X)
            ASSERT_EQ(D.Pixels.GetPixel(X, Y) == clBlack, X >= 5 && X < 10 && Y >= 5 && Y < 12)
                << X << "," << Y;
    // Blits keep to the clip too.
    ASSERT_TRUE(PatBlt(D.Dc, 0, 0, 20, 20, BLACKNESS));
    EXPECT_EQ(D.Pixels.GetPixel(14, 14), clBlack);
    EXPECT_EQ(D.Pixels.GetPixel(15, 15), clWhite);
    EXPECT_EQ(D.Pixels.GetPixel(4, 10), clWhite);
    // A disjoint rectangle leaves nothing drawable.
    EXPECT_EQ(IntersectClipRect(D.Dc, 16, 0, 20, 20), NULLREGION);
    EXPECT_EQ(GetClipBox(D.Dc, &Box), NULLREGION);
    D.Clear();

    // CombineRgn result types per mode.
    HRGN A = CreateRectRgn(0, 0, 10, 10), B = CreateRectRgn(5, 5, 15, 15),
         Far = CreateRectRgn(30, 30, 40, 40), Out = CreateRectRgn(0, 0, 0, 0);
    struct {
        HRGN S1, S2;
        int Mode, Type;
    } const Cases[] = {
        {A, B, RGN_AND, SIMPLEREGION},
        {A, Far, RGN_AND, NULLREGION},
        {A, B, RGN_OR, COMPLEXREGION},
        {A, A, RGN_OR, SIMPLEREGION},
        {A, B, RGN_XOR, COMPLEXREGION},
        {A, A, RGN_XOR, NULLREGION},
        {A, B, RGN_DIFF, COMPLEXREGION},
        {A, Far, RGN_DIFF, SIMPLEREGION},
        {A, A, RGN_DIFF, NULLREGION},
        {A, nullptr, RGN_COPY, SIMPLEREGION},
        {Out, nullptr, RGN_COPY, SIMPLEREGION},  // Dest may be the source
        {A, B, 0, ERROR},
        {A, B, 6, ERROR},
        {A, nullptr, RGN_AND, ERROR},
    };
    for (const auto& C : Cases) EXPECT_EQ(CombineRgn(Out, C.S1, C.S2, C.Mode), C.Type) << C.Mode;
    EXPECT_EQ(CombineRgn(Out, A, B, RGN_XOR), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(Out, 2, 2));
    EXPECT_FALSE(PtInRegion(Out, 7, 7));
    EXPECT_TRUE(PtInRegion(Out, 12, 12));
    EXPECT_FALSE(PtInRegion(Out, 15, 15));  // right and bottom edges excluded
    EXPECT_EQ(GetRgnBox(Out, &Box), COMPLEXREGION);
    EXPECT_TRUE(SameRect(Box, RECT{0, 0, 15, 15}));
    EXPECT_EQ(OffsetRgn(Out, 3, -2), COMPLEXREGION);
    EXPECT_EQ(GetRgnBox(Out, &Box), COMPLEXREGION);
    EXPECT_TRUE(SameRect(Box, RECT{3, -2, 18, 13}));
    // A move past the coordinate range fails and leaves the region alone.
    EXPECT_EQ(OffsetRgn(Out, 0x7FFFFFFF, 0), ERROR);
    EXPECT_EQ(GetRgnBox(Out, &Box), COMPLEXREGION);
    EXPECT_EQ(Box.left, 3);
    // Reversed corners make the same rectangle.
    HRGN Reversed = CreateRectRgn(10, 10, 0, 0);
    EXPECT_EQ(GetRgnBox(Reversed, &Box), SIMPLEREGION);
    EXPECT_TRUE(SameRect(Box, RECT{0, 0, 10, 10}));

    // SaveDC / RestoreDC bring back each level's clip exactly.
    ASSERT_EQ(CombineRgn(Out, A, B, RGN_XOR), COMPLEXREGION);
    ASSERT_EQ(SaveDC(D.Dc), 1);  // no clip
    EXPECT_EQ(SelectClipRgn(D.Dc, Out), COMPLEXREGION);
    const std::vector<bool> Xor = D.Painted();
    D.Clear();
    ASSERT_EQ(SelectClipRgn(D.Dc, Out), COMPLEXREGION);
    ASSERT_EQ(SaveDC(D.Dc), 2);  // the XOR clip
    // The DC keeps a copy: changing or deleting the region later is not seen.
    ASSERT_EQ(CombineRgn(Out, A, A, RGN_COPY), SIMPLEREGION);
    EXPECT_EQ(IntersectClipRect(D.Dc, 0, 0, 4, 4), SIMPLEREGION);
    EXPECT_EQ(SelectClipRgn(D.Dc, Far), SIMPLEREGION);
    ASSERT_TRUE(RestoreDC(D.Dc, -1));
    EXPECT_EQ(GetClipBox(D.Dc, &Box), COMPLEXREGION);
    EXPECT_EQ(D.Painted(), Xor);
    int Count = 0;
    for (bool P : Xor) Count += P;
    EXPECT_EQ(Count, 100 + 100 - 2 * 25);
    D.Clear();
    ASSERT_TRUE(SelectClipRgn(D.Dc, Far));
    ASSERT_TRUE(RestoreDC(D.Dc, 1));
    EXPECT_EQ(GetClipBox(D.Dc, &Box), SIMPLEREGION);
    EXPECT_TRUE(SameRect(Box, RECT{0, 0, 20, 20}));
    EXPECT_FALSE(RestoreDC(D.Dc, 1));

    // Stale and foreign handles fail.
    ASSERT_TRUE(DeleteObject(Out));
    EXPECT_EQ(CombineRgn(Out, A, B, RGN_OR), ERROR);
    EXPECT_EQ(CombineRgn(A, Out, B, RGN_OR), ERROR);
    EXPECT_EQ(OffsetRgn(Out, 1, 1), ERROR);
    EXPECT_EQ(GetRgnBox(Out, &Box), ERROR);
    EXPECT_FALSE(PtInRegion(Out, 2, 2));
    EXPECT_EQ(SelectClipRgn(D.Dc, Out), ERROR);
    EXPECT_FALSE(DeleteObject(Out));
    EXPECT_EQ(SelectClipRgn(D.Dc, D.Black), ERROR);  // a brush is no region
    EXPECT_EQ(GetRgnBox(D.Black, &Box), ERROR);
    const RECT All{0, 0, 20, 20};
    EXPECT_FALSE(FillRect(D.Dc, &All, A));  // a region is no brush
    EXPECT_EQ(SelectObject(D.Dc, A), nullptr);
    EXPECT_EQ(IntersectClipRect(reinterpret_cast<HDC>(A), 0, 0, 1, 1), ERROR);
    EXPECT_EQ(GetClipBox(nullptr, &Box), ERROR);
    for (HRGN R : {A, B, Far, Reversed}) EXPECT_TRUE(DeleteObject(R));
}

TEST(GdiDC, ExtSelectClipRgnCombinesWithTheClip) {
    // Clip [2, 6) × [0, 4) of an 8×4 bitmap combined with region [4, 8) × [1, 3).
    struct TCase {
        int Mode;
        int Type;
        bool (*Inside)(int X, int Y);
    };
    const TCase Cases[] = {
        {RGN_AND, SIMPLEREGION, [](int X, int Y) { return X >= 4 && X < 6 && Y >= 1 && Y < 3; }},
        {RGN_OR, COMPLEXREGION, [](int X, int Y) { return (X >= 2 && X < 6) || (X >= 4 && Y >= 1 && Y < 3); }},
        {RGN_XOR, COMPLEXREGION,
         [](int X, int Y) { return (X >= 2 && X < 6) != (X >= 4 && Y >= 1 && Y < 3); }},
        {RGN_DIFF, COMPLEXREGION, [](int X, int Y) { return X >= 2 && X < 6 && !(X >= 4 && Y >= 1 && Y < 3); }},
        {RGN_COPY, SIMPLEREGION, [](int X, int Y) { return X >= 4 && Y >= 1 && Y < 3; }},
    };
    TClipDc D(8, 4);
    HRGN Region = CreateRectRgn(4, 1, 8, 3);
    for (const TCase& C : Cases) {
        D.Clear();
        IntersectClipRect(D.Dc, 2, 0, 6, 4);
        EXPECT_EQ(ExtSelectClipRgn(D.Dc, Region, C.Mode), C.Type) << C.Mode;
        const std::vector<bool> Got = D.Painted();
        for (int Y = 0; Y < 4; ++Y)
            for (int X = 0; X < 8; ++X)
                EXPECT_EQ(Got[size_t(Y * 8 + X)], C.Inside(X, Y)) << C.Mode << ": " << X << "," << Y;
    }
    // Without a clip the bitmap is the clip; a null region only with COPY,
    // where it removes the clip.
    D.Clear();
    EXPECT_EQ(ExtSelectClipRgn(D.Dc, Region, RGN_DIFF), COMPLEXREGION);
    EXPECT_EQ(ExtSelectClipRgn(D.Dc, nullptr, RGN_AND), ERROR);
    EXPECT_EQ(ExtSelectClipRgn(D.Dc, Region, 99), ERROR);
    EXPECT_EQ(ExtSelectClipRgn(D.Dc, nullptr, RGN_COPY), SIMPLEREGION);
    const std::vector<bool> All = D.Painted();
    EXPECT_EQ(std::count(All.begin(), All.end(), true), 32);
    DeleteObject(Region);
    EXPECT_EQ(ExtSelectClipRgn(D.Dc, Region, RGN_AND), ERROR);
}

TEST(GdiDC, ExtSelectClipRgnModes) {
    // A window-like DC: device (0, 0) lies at bitmap (3, 1) of a 12×6
    // bitmap, the system area keeps bitmap columns 10 and 11 out, and the
    // viewport origin is moved, which regions (device units) must ignore.
    // The clip A = device [0, 4) × [0, 3) (when the case starts with one) is
    // combined with B = device [2, 8) × [1, 5) by each mode.
    constexpr int W = 12, H = 6, OrgX = 3, OrgY = 1;
    TBitmap Pixels(W, H);
    // White everywhere, the system area's outside too, which no call reaches.
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) Pixels.SetPixel(X, Y, 0xFFFFFF);
    HDC Dc = CreateCompatibleDC(nullptr);
    HBITMAP Bitmap = AttachBitmapObject(Pixels);
    HGDIOBJ Old = SelectObject(Dc, Bitmap);
    HRGN System = CreateRectRgn(0, 0, 10, H);
    ASSERT_TRUE(SetDeviceOrigin(Dc, OrgX, OrgY, System));
    ASSERT_TRUE(SetViewportOrgEx(Dc, 5, 5, nullptr));
    HBRUSH White = CreateSolidBrush(0xFFFFFF), Black = CreateSolidBrush(0);
    const RECT Everything{-100, -100, 100, 100};
    // The pixels a fill of everything reaches through the clip.
    auto Painted = [&] {
        SaveDC(Dc);
        SelectClipRgn(Dc, nullptr);
        FillRect(Dc, &Everything, White);
        RestoreDC(Dc, -1);
        FillRect(Dc, &Everything, Black);
        std::vector<bool> Out;
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) Out.push_back(Pixels.GetPixel(X, Y) == clBlack);
        return Out;
    };
    auto InA = [](int X, int Y) { return X >= 0 && X < 4 && Y >= 0 && Y < 3; };
    auto InB = [](int X, int Y) { return X >= 2 && X < 8 && Y >= 1 && Y < 5; };
    struct TCase {
        const char* Name;
        bool StartClipped;
        int Mode;
        int Type;
        bool (*Combine)(bool A, bool B);
    };
    const TCase Cases[] = {
        {"and", true, RGN_AND, SIMPLEREGION, [](bool A, bool B) { return A && B; }},
        {"or", true, RGN_OR, COMPLEXREGION, [](bool A, bool B) { return A || B; }},
        {"xor", true, RGN_XOR, COMPLEXREGION, [](bool A, bool B) { return A != B; }},
        {"diff", true, RGN_DIFF, COMPLEXREGION, [](bool A, bool B) { return A && !B; }},
        {"copy", true, RGN_COPY, SIMPLEREGION, [](bool, bool B) { return B; }},
        // Unclipped, the whole bitmap (device [-3, 9) × [-1, 5)) is the clip.
        {"and, unclipped", false, RGN_AND, SIMPLEREGION, [](bool A, bool B) { return A && B; }},
        {"or, unclipped", false, RGN_OR, SIMPLEREGION, [](bool A, bool B) { return A || B; }},
        {"xor, unclipped", false, RGN_XOR, COMPLEXREGION, [](bool A, bool B) { return A != B; }},
        {"diff, unclipped", false, RGN_DIFF, COMPLEXREGION, [](bool A, bool B) { return A && !B; }},
    };
    HRGN A = CreateRectRgn(0, 0, 4, 3);
    HRGN B = CreateRectRgn(2, 1, 8, 5);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        SelectClipRgn(Dc, C.StartClipped ? A : nullptr);
        EXPECT_EQ(ExtSelectClipRgn(Dc, B, C.Mode), C.Type);
        const std::vector<bool> Got = Painted();
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                const int DX = X - OrgX, DY = Y - OrgY;
                const bool Want =
                    X < 10 && C.Combine(C.StartClipped ? InA(DX, DY) : true, InB(DX, DY));
                EXPECT_EQ(Got[size_t(Y * W + X)], Want) << "bitmap " << X << "," << Y;
            }
    }

    // The clip is a copy: changing B afterwards leaves it; a failed call
    // leaves the clip as it was; RestoreDC gives back the clip of SaveDC.
    SelectClipRgn(Dc, A);
    const std::vector<bool> OnlyA = Painted();
    const int Depth = SaveDC(Dc);
    ASSERT_EQ(ExtSelectClipRgn(Dc, B, RGN_OR), COMPLEXREGION);
    const std::vector<bool> AOrB = Painted();
    EXPECT_NE(AOrB, OnlyA);
    OffsetRgn(B, 1, 1);
    EXPECT_EQ(Painted(), AOrB);
    EXPECT_EQ(ExtSelectClipRgn(Dc, nullptr, RGN_DIFF), ERROR);
    EXPECT_EQ(ExtSelectClipRgn(Dc, B, 0), ERROR);
    EXPECT_EQ(ExtSelectClipRgn(Dc, B, RGN_COPY + 1), ERROR);
    HRGN Dead = CreateRectRgn(0, 0, 1, 1);
    DeleteObject(Dead);
    EXPECT_EQ(ExtSelectClipRgn(Dc, Dead, RGN_AND), ERROR);
    EXPECT_EQ(ExtSelectClipRgn(Dc, Dead, RGN_COPY), ERROR);
    EXPECT_EQ(Painted(), AOrB);
    ASSERT_TRUE(RestoreDC(Dc, Depth));
    EXPECT_EQ(Painted(), OnlyA);
    // A null region with RGN_COPY lifts the clip: the system area is left.
    EXPECT_EQ(ExtSelectClipRgn(Dc, nullptr, RGN_COPY), SIMPLEREGION);
    const std::vector<bool> Lifted = Painted();
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) EXPECT_EQ(Lifted[size_t(Y * W + X)], X < 10) << X << "," << Y;

    SelectObject(Dc, Old);
    DeleteDC(Dc);
    DetachBitmapObject(Bitmap);
    for (HGDIOBJ O : {HGDIOBJ(A), HGDIOBJ(B), HGDIOBJ(System), HGDIOBJ(White), HGDIOBJ(Black)})
        DeleteObject(O);
}
