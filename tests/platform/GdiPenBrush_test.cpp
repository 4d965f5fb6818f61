// Dashed pens and patterned brushes of the DC layer, read back pixel by
// pixel against masks worked out here from the dash lengths and the hatch
// geometry.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "tests/platform/DcTarget.h"

using namespace velmo;

namespace {

constexpr COLORREF Paper = 0xFF00FF;  // what the target starts as
constexpr COLORREF Ink = 0x0000FF;    // pen and brush colour
constexpr COLORREF Back = 0x00FF00;   // the DC's background colour

// Whether position U (pixels or units from the start of a figure) falls in
// an on run of Runs (on, off, on, off, ... repeating; an odd count runs
// twice per period). Ambiguous is set when U lies on a run's edge.
bool InDash(const std::vector<double>& Runs, double U, bool* Ambiguous = nullptr) {
    std::vector<double> R = Runs;
    if (R.size() % 2) R.insert(R.end(), Runs.begin(), Runs.end());
    double Period = 0;
    for (double V : R) Period += V;
    double P = std::fmod(U, Period);
    if (P < 0) P += Period;
    if (Ambiguous) *Ambiguous = P == 0;
    double At = 0;
    for (size_t I = 0; I < R.size(); ++I) {
        if (P < At + R[I]) {
            if (Ambiguous && P == At) *Ambiguous = true;
            return I % 2 == 0;
        }
        At += R[I];
    }
    return false;
}

struct TPenCase {
    const char* Name;
    std::function<HPEN()> Make;
    bool Geometric;
    std::vector<double> Runs;  // empty: solid
};

HPEN Ext(DWORD Style, DWORD Width, std::vector<DWORD> Entries = {}) {
    const LOGBRUSH Brush{BS_SOLID, Ink, 0};
    return ExtCreatePen(Style, Width, &Brush, DWORD(Entries.size()),
                        Entries.empty() ? nullptr : Entries.data());
}

TEST(GdiPen, DashStyles) {
    const DWORD Flat = PS_GEOMETRIC | PS_ENDCAP_FLAT;
    const std::vector<TPenCase> Cases = {
        // One-pixel pens count device pixels.
        {"cosmetic dash", [] { return CreatePen(PS_DASH, 1, Ink); }, false, {18, 6}},
        {"cosmetic dot", [] { return CreatePen(PS_DOT, 0, Ink); }, false, {3, 3}},
        {"cosmetic dash-dot", [] { return CreatePen(PS_DASHDOT, 1, Ink); }, false, {9, 6, 3, 6}},
        {"cosmetic dash-dot-dot", [] { return CreatePen(PS_DASHDOTDOT, 1, Ink); }, false,
         {9, 3, 3, 3, 3, 3}},
        {"cosmetic solid", [] { return CreatePen(PS_SOLID, 1, Ink); }, false, {}},
        {"inside frame", [] { return CreatePen(PS_INSIDEFRAME, 1, Ink); }, false, {}},
        {"alternate", [] { return Ext(PS_COSMETIC | PS_ALTERNATE, 1); }, false, {1, 1}},
        {"cosmetic user style, odd count",
         [] { return Ext(PS_COSMETIC | PS_USERSTYLE, 1, {2, 1, 4}); }, false, {2, 1, 4}},
        {"user style adding up to nothing",
         [] { return Ext(PS_COSMETIC | PS_USERSTYLE, 1, {0, 0}); }, false, {}},
        // Geometric pens: predefined styles scale with the width, user
        // styles are in logical units.
        {"geometric dash, width 4", [] { return Ext(Flat | PS_DASH, 4); }, true, {12, 4}},
        {"geometric dot, width 3", [] { return Ext(Flat | PS_DOT, 3); }, true, {3, 3}},
        {"geometric dash-dot, width 2", [] { return Ext(Flat | PS_DASHDOT, 2); }, true,
         {6, 2, 2, 2}},
        {"geometric user style, width 4",
         [] { return Ext(Flat | PS_USERSTYLE, 4, {5, 3}); }, true, {5, 3}},
        {"geometric user style, width 1",
         [] { return Ext(Flat | PS_USERSTYLE, 1, {7, 2, 1, 2}); }, true, {7, 2, 1, 2}},
    };
    constexpr int W = 140, Y = 6;
    for (const TPenCase& C : Cases) {
        for (int Mode : {TRANSPARENT, OPAQUE}) {
            SCOPED_TRACE(std::string(C.Name) + (Mode == OPAQUE ? ", opaque" : ", transparent"));
            TTarget T(W, 12, pf24bit, Paper);
            HPEN Pen = C.Make();
            ASSERT_NE(Pen, nullptr);
            HGDIOBJ Old = SelectObject(T.Dc, Pen);
            SetBkMode(T.Dc, Mode);
            SetBkColor(T.Dc, Back);
            const COLORREF Gap = Mode == OPAQUE ? Back : Paper;
            if (!C.Geometric) {
                // From pixel 0 up to, not including, pixel W - 1.
                MoveToEx(T.Dc, 0, Y, nullptr);
                LineTo(T.Dc, W - 1, Y);
                for (int X = 0; X < W - 1; ++X) {
                    const bool On = C.Runs.empty() || InDash(C.Runs, X);
                    ASSERT_EQ(T.At(X, Y), On ? Ink : Gap) << "x " << X;
                }
                EXPECT_EQ(T.At(W - 1, Y), Paper);
                EXPECT_EQ(T.At(5, Y - 1), Paper);
                EXPECT_EQ(T.At(5, Y + 1), Paper);
            } else {
                // Along pixel centres from x 10.5 to 130.5 with flat caps: the
                // centre of pixel x lies x − 10 units along. A pixel whose
                // centre falls on a dash's edge may go either way.
                MoveToEx(T.Dc, 10, Y, nullptr);
                LineTo(T.Dc, 130, Y);
                for (int X = 0; X < W; ++X) {
                    const double U = X - 10;
                    if (U < 0 || U > 120) {
                        ASSERT_EQ(T.At(X, Y), Paper) << "x " << X << " beyond the flat caps";
                        continue;
                    }
                    bool Edge = false;
                    const bool On = C.Runs.empty() || InDash(C.Runs, U, &Edge);
                    if (Edge || U == 120) continue;
                    ASSERT_EQ(T.At(X, Y), On ? Ink : Gap) << "x " << X;
                }
            }
            SelectObject(T.Dc, Old);
            DeleteObject(Pen);
        }
    }
}

TEST(GdiPen, PatternRunsOnAlongAFigureAndRestartsWithTheNext) {
    // A one-pixel dashed pen over two segments: right along y = 2 for 30
    // pixels, then down x = 30. The down stroke carries on from pixel 30 of
    // the pattern; drawn as two separate lines it starts afresh.
    const std::vector<double> Dash{18, 6};
    for (bool OneFigure : {true, false}) {
        SCOPED_TRACE(OneFigure ? "polyline" : "two lines");
        TTarget T(40, 60, pf24bit, Paper);
        HPEN Pen = CreatePen(PS_DASH, 1, Ink);
        HGDIOBJ Old = SelectObject(T.Dc, Pen);
        SetBkMode(T.Dc, TRANSPARENT);
        const POINT Points[] = {{0, 2}, {30, 2}, {30, 55}};
        if (OneFigure) {
            ASSERT_EQ(Polyline(T.Dc, Points, 3), 1);
        } else {
            MoveToEx(T.Dc, 0, 2, nullptr);
            LineTo(T.Dc, 30, 2);
            LineTo(T.Dc, 30, 55);
        }
        for (int X = 0; X < 30; ++X) ASSERT_EQ(T.At(X, 2), InDash(Dash, X) ? Ink : Paper) << X;
        for (int K = 0; K < 53; ++K) {
            const int N = OneFigure ? 30 + K : K;
            ASSERT_EQ(T.At(30, 2 + K), InDash(Dash, N) ? Ink : Paper) << "y " << 2 + K;
        }
        // PolylineTo and a path stroke keep the figure too.
        TTarget U(40, 60, pf24bit, Paper);
        SelectObject(U.Dc, Pen);
        SetBkMode(U.Dc, TRANSPARENT);
        if (OneFigure) {
            MoveToEx(U.Dc, 0, 2, nullptr);
            ASSERT_EQ(PolylineTo(U.Dc, Points + 1, 2), 1);
        } else {
            BeginPath(U.Dc);
            MoveToEx(U.Dc, 0, 2, nullptr);
            LineTo(U.Dc, 30, 2);
            LineTo(U.Dc, 30, 55);
            EndPath(U.Dc);
            StrokePath(U.Dc);
        }
        for (int K = 0; K < 53; ++K)
            ASSERT_EQ(U.At(30, 2 + K), InDash(Dash, 30 + K) ? Ink : Paper) << "y " << 2 + K;
        SelectObject(U.Dc, GetStockObject(BLACK_PEN));
        SelectObject(T.Dc, Old);
        DeleteObject(Pen);
    }
}

// One-pixel lines walk only the steps that can land in the drawing area.
// Each figure lies wholly inside a 120 x 120 target, so drawn without a
// clip every step is walked; drawn again through a clip box that its
// segments cross, the pixels inside the box must be the same ones, dash
// phase and background gaps included, and nothing is drawn outside it.
TEST(GdiPen, CosmeticLinesCutToTheClipKeepTheirPixels) {
    const LOGBRUSH Solid{BS_SOLID, Ink, 0};
    const std::vector<std::pair<const char*, std::function<HPEN()>>> Pens = {
        {"solid", [] { return CreatePen(PS_SOLID, 1, Ink); }},
        {"dash", [] { return CreatePen(PS_DASH, 1, Ink); }},
        {"dot", [] { return CreatePen(PS_DOT, 1, Ink); }},
        {"dash-dot-dot", [] { return CreatePen(PS_DASHDOTDOT, 0, Ink); }},
        {"user 7,2,3",
         [&] {
             const DWORD E[] = {7, 2, 3};
             return ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &Solid, 3, E);
         }},
        {"user 1,0,0,5",
         [&] {
             const DWORD E[] = {1, 0, 0, 5};
             return ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &Solid, 4, E);
         }},
    };
    struct TFigure {
        const char* Name;
        std::vector<POINT> Points;
        bool Bezier;  // Points[0] then PolyBezierTo the rest
    };
    const std::vector<TFigure> Figures = {
        {"shallow", {{6, 12}, {114, 42}}, false},
        {"steep, upwards", {{90, 114}, {72, 3}}, false},
        {"diagonal", {{3, 3}, {117, 117}}, false},
        {"backwards", {{117, 100}, {2, 70}}, false},
        {"horizontal", {{0, 59}, {119, 59}}, false},
        {"vertical", {{60, 0}, {60, 119}}, false},
        {"zigzag", {{3, 60}, {117, 36}, {12, 90}, {108, 114}, {60, 2}, {31, 118}}, false},
        {"curve", {{5, 110}, {25, 0}, {95, 119}, {117, 6}}, true},
    };
    const std::vector<RECT> Clips = {{30, 25, 90, 80}, {0, 58, 120, 61}, {95, 0, 120, 22}};
    auto Draw = [](TTarget& T, HPEN Pen, const TFigure& F, int Mode) {
        SelectObject(T.Dc, Pen);
        SetBkMode(T.Dc, Mode);
        SetBkColor(T.Dc, Back);
        if (F.Bezier) {
            MoveToEx(T.Dc, F.Points[0].x, F.Points[0].y, nullptr);
            PolyBezierTo(T.Dc, F.Points.data() + 1, DWORD(F.Points.size() - 1));
        } else {
            Polyline(T.Dc, F.Points.data(), int(F.Points.size()));
        }
        SelectObject(T.Dc, GetStockObject(BLACK_PEN));
    };
    for (const auto& [PenName, Make] : Pens) {
        HPEN Pen = Make();
        ASSERT_NE(Pen, nullptr) << PenName;
        for (const TFigure& F : Figures)
            for (int Mode : {TRANSPARENT, OPAQUE}) {
                TTarget Whole(120, 120, pf24bit, Paper);
                Draw(Whole, Pen, F, Mode);
                for (const RECT& C : Clips) {
                    SCOPED_TRACE(std::string(PenName) + ", " + F.Name +
                                 (Mode == OPAQUE ? ", opaque" : ", transparent") + ", clip " +
                                 std::to_string(C.left) + "," + std::to_string(C.top));
                    TTarget Cut(120, 120, pf24bit, Paper);
                    IntersectClipRect(Cut.Dc, C.left, C.top, C.right, C.bottom);
                    Draw(Cut, Pen, F, Mode);
                    for (int Y = 0; Y < 120; ++Y)
                        for (int X = 0; X < 120; ++X) {
                            const bool In =
                                X >= C.left && X < C.right && Y >= C.top && Y < C.bottom;
                            ASSERT_EQ(Cut.At(X, Y), In ? Whole.At(X, Y) : Paper) << X << "," << Y;
                        }
                }
            }
        DeleteObject(Pen);
    }
}

// Lines millions of pixels long across a small target: the visible pixels
// keep the phase the pattern has there, and the time is that of the
// visible part, however many such segments a figure holds.
TEST(GdiPen, HugeCosmeticLinesCostTheirVisiblePart) {
    const std::vector<double> Dash{18, 6};
    const int Far = 4000000;
    HPEN Pen = CreatePen(PS_DASH, 1, Ink);
    ASSERT_NE(Pen, nullptr);
    struct TCase {
        const char* Name;
        POINT From, To;
        POINT First, Step;  // the first visible pixel and the way on to the next
        int Count;          // visible pixels checked
        int Phase;          // the pattern position of the first visible pixel
    };
    const TCase Cases[] = {
        {"across", {-Far, 4}, {Far, 4}, {0, 4}, {1, 0}, 100, Far},
        {"down", {50, -Far}, {50, Far}, {50, 0}, {0, 1}, 40, Far},
        {"diagonal", {-Far, -Far}, {Far, Far}, {0, 0}, {1, 1}, 40, Far},
        {"leftwards", {Far, 30}, {-Far, 30}, {99, 30}, {-1, 0}, 100, Far - 99},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTarget T(100, 40, pf24bit, Paper);
        SelectObject(T.Dc, Pen);
        SetBkColor(T.Dc, Back);
        SetBkMode(T.Dc, OPAQUE);
        MoveToEx(T.Dc, C.From.x, C.From.y, nullptr);
        ASSERT_EQ(LineTo(T.Dc, C.To.x, C.To.y), 1);
        for (int K = 0; K < C.Count; ++K) {
            const int X = C.First.x + K * C.Step.x, Y = C.First.y + K * C.Step.y;
            ASSERT_EQ(T.At(X, Y), InDash(Dash, C.Phase + K) ? Ink : Back) << K;
        }
        SelectObject(T.Dc, GetStockObject(BLACK_PEN));
    }
    // Two hundred such segments, as a hostile metafile may hold: walked
    // whole they would take billions of steps.
    std::vector<POINT> Zigzag;
    for (int I = 0; I < 200; ++I)
        Zigzag.push_back(I % 2 ? POINT{Far, Far - I} : POINT{-Far, -Far + I});
    TTarget T(100, 40, pf24bit, Paper);
    SelectObject(T.Dc, Pen);
    const auto Start = std::chrono::steady_clock::now();
    ASSERT_EQ(Polyline(T.Dc, Zigzag.data(), int(Zigzag.size())), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
    SelectObject(T.Dc, GetStockObject(BLACK_PEN));
    DeleteObject(Pen);
}

TEST(GdiPen, RefusesMalformedStylesAndBoundsHostileOnes) {
    const LOGBRUSH Solid{BS_SOLID, Ink, 0};
    const std::vector<DWORD> Seventeen(17, 2);
    const DWORD Two[] = {2, 2};
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &Solid, 17, Seventeen.data()), nullptr);
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &Solid, 0, nullptr), nullptr);
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_DASH, 1, &Solid, 2, Two), nullptr);
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_DASH, 3, &Solid, 0, nullptr), nullptr);
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_ALTERNATE, 3, &Solid, 0, nullptr), nullptr);
    EXPECT_EQ(ExtCreatePen(0x00050000 | PS_DASH, 3, &Solid, 0, nullptr), nullptr);
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_DASH, 3, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(CreatePen(9, 1, Ink), nullptr);

    // A null brush gives a pen that draws nothing.
    {
        TTarget T(20, 8, pf24bit, Paper);
        const LOGBRUSH Null{BS_NULL, Ink, 0};
        HPEN Pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 3, &Null, 0, nullptr);
        ASSERT_NE(Pen, nullptr);
        SelectObject(T.Dc, Pen);
        MoveToEx(T.Dc, 0, 4, nullptr);
        LineTo(T.Dc, 19, 4);
        EXPECT_EQ(T.At(10, 4), Paper);
        SelectObject(T.Dc, GetStockObject(BLACK_PEN));
        DeleteObject(Pen);
    }
    // Fine dashes along a line millions of units long, nearly all of it
    // outside the bitmap: the pattern is stepped over there, not walked, and
    // the visible part keeps its phase. Huge entries and widths are cut.
    {
        TTarget T(100, 8, pf24bit, Paper);
        HPEN Pen = Ext(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_USERSTYLE, 1, {3, 2});
        ASSERT_NE(Pen, nullptr);
        SelectObject(T.Dc, Pen);
        SetBkMode(T.Dc, TRANSPARENT);
        const auto Start = std::chrono::steady_clock::now();
        MoveToEx(T.Dc, -4000000, 4, nullptr);
        LineTo(T.Dc, 4000000, 4);
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2));
        for (int X = 0; X < 100; ++X) {
            bool Edge = false;
            const bool On = InDash({3, 2}, X + 4000000.0, &Edge);
            if (!Edge) {
                ASSERT_EQ(T.At(X, 4), On ? Ink : Paper) << X;
            }
        }
        HPEN Huge = Ext(PS_GEOMETRIC | PS_USERSTYLE, 0xFFFFFFFF, {0xFFFFFFFF, 1});
        ASSERT_NE(Huge, nullptr);
        SelectObject(T.Dc, Huge);
        MoveToEx(T.Dc, 0, 4, nullptr);
        LineTo(T.Dc, 99, 4);
        EXPECT_EQ(T.At(50, 0), Ink);  // the whole bitmap lies in the first dash
        SelectObject(T.Dc, GetStockObject(BLACK_PEN));
        DeleteObject(Pen);
        DeleteObject(Huge);
    }
}

// The hatch lines of each style on its 8 × 8 tile, from the tile's
// top-left pixel.
bool HatchLine(int Hatch, int X, int Y) {
    const bool Horizontal = Y == 0, Vertical = X == 0;
    const bool Down = X == Y, Up = X + Y == 7;
    switch (Hatch) {
        case HS_HORIZONTAL:
            return Horizontal;
        case HS_VERTICAL:
            return Vertical;
        case HS_FDIAGONAL:
            return Down;
        case HS_BDIAGONAL:
            return Up;
        case HS_CROSS:
            return Horizontal || Vertical;
        case HS_DIAGCROSS:
            return Down || Up;
    }
    return false;
}

int Wrap(int V, int N) { return ((V % N) + N) % N; }

TEST(GdiBrush, HatchAndPatternFills) {
    // Each hatch through FillRect at two brush origins and both background
    // modes: rows 5 .. 34, columns 5 .. 34 follow the tile, the rest stays.
    for (int Hatch = HS_HORIZONTAL; Hatch <= HS_DIAGCROSS; ++Hatch)
        for (POINT Org : {POINT{0, 0}, POINT{3, 6}})
            for (int Mode : {OPAQUE, TRANSPARENT}) {
                SCOPED_TRACE("hatch " + std::to_string(Hatch) + " origin " +
                             std::to_string(Org.x) + "," + std::to_string(Org.y) +
                             (Mode == OPAQUE ? " opaque" : " transparent"));
                TTarget T(40, 40, pf24bit, Paper);
                SetBkColor(T.Dc, Back);
                SetBkMode(T.Dc, Mode);
                SetBrushOrgEx(T.Dc, Org.x, Org.y, nullptr);
                HBRUSH Brush = CreateHatchBrush(Hatch, Ink);
                ASSERT_NE(Brush, nullptr);
                const RECT Rc{5, 5, 35, 35};
                ASSERT_EQ(FillRect(T.Dc, &Rc, Brush), 1);
                for (int Y = 0; Y < 40; ++Y)
                    for (int X = 0; X < 40; ++X) {
                        COLORREF Want = Paper;
                        if (X >= 5 && X < 35 && Y >= 5 && Y < 35)
                            Want = HatchLine(Hatch, Wrap(X - Org.x, 8), Wrap(Y - Org.y, 8)) ? Ink
                                   : Mode == OPAQUE                                          ? Back
                                                                                             : Paper;
                        ASSERT_EQ(T.At(X, Y), Want) << X << "," << Y;
                    }
                DeleteObject(Brush);
            }
    EXPECT_EQ(CreateHatchBrush(6, Ink), nullptr);
    EXPECT_EQ(CreateHatchBrush(-1, Ink), nullptr);
}

// A brush put through every fill call over pixels 4 .. 27 of a 32 × 32
// target; Expected(x, y) gives each painted pixel.
void ExpectEveryFillPaints(HBRUSH Brush, COLORREF Text, const std::function<COLORREF(int, int)>& Expected,
                           POINT Viewport = {0, 0}) {
    using TFill = std::function<void(HDC)>;
    const std::vector<std::pair<const char*, TFill>> Fills = {
        {"FillRect", [](HDC Dc) { const RECT Rc{4, 4, 28, 28}; FillRect(Dc, &Rc, GetCurrentObject(Dc, OBJ_BRUSH)); }},
        {"PatBlt", [](HDC Dc) { PatBlt(Dc, 4, 4, 24, 24, PATCOPY); }},
        {"FillPath",
         [](HDC Dc) {
             BeginPath(Dc);
             MoveToEx(Dc, 4, 4, nullptr);
             LineTo(Dc, 28, 4);
             LineTo(Dc, 28, 28);
             LineTo(Dc, 4, 28);
             CloseFigure(Dc);
             EndPath(Dc);
             FillPath(Dc);
         }},
        {"Polygon",
         [](HDC Dc) {
             const POINT P[] = {{4, 4}, {28, 4}, {28, 28}, {4, 28}};
             Polygon(Dc, P, 4);
         }},
        {"FillRgn",
         [](HDC Dc) {
             HRGN Rg = CreateRectRgn(4, 4, 28, 28);
             FillRgn(Dc, Rg, GetCurrentObject(Dc, OBJ_BRUSH));
             DeleteObject(Rg);
         }},
    };
    for (const auto& [Name, Fill] : Fills) {
        SCOPED_TRACE(Name);
        TTarget T(32 + Viewport.x, 32 + Viewport.y, pf24bit, Paper);
        SetTextColor(T.Dc, Text);
        SetBkColor(T.Dc, Back);
        SetViewportOrgEx(T.Dc, Viewport.x, Viewport.y, nullptr);
        HGDIOBJ OldBrush = SelectObject(T.Dc, Brush);
        HGDIOBJ OldPen = SelectObject(T.Dc, GetStockObject(NULL_PEN));
        Fill(T.Dc);
        for (int Y = 0; Y < 32; ++Y)
            for (int X = 0; X < 32; ++X) {
                const bool Inside = X >= 4 && X < 28 && Y >= 4 && Y < 28;
                const int Dx = X + Viewport.x, Dy = Y + Viewport.y;  // device pixels
                ASSERT_EQ(T.At(Dx, Dy), Inside ? Expected(Dx, Dy) : Paper) << X << "," << Y;
            }
        SelectObject(T.Dc, OldBrush);
        SelectObject(T.Dc, OldPen);
    }
}

TEST(GdiBrush, EveryFillCallPaintsThePattern) {
    {
        SCOPED_TRACE("diagonal cross hatch, viewport moved: the tile keeps to device pixels");
        HBRUSH Hatch = CreateHatchBrush(HS_DIAGCROSS, Ink);
        for (POINT Viewport : {POINT{0, 0}, POINT{3, 5}})
            ExpectEveryFillPaints(Hatch, 0, [](int X, int Y) {
                return HatchLine(HS_DIAGCROSS, X % 8, Y % 8) ? Ink : Back;
            }, Viewport);
        DeleteObject(Hatch);
    }
    {
        SCOPED_TRACE("a 3 x 2 colour bitmap tiles");
        const COLORREF Tile[2][3] = {{0x000011, 0x002200, 0x330000}, {0x444444, 0x005555, 0x660066}};
        TBitmap Bm(3, 2, pf24bit);
        for (int Y = 0; Y < 2; ++Y)
            for (int X = 0; X < 3; ++X) Bm.SetPixel(X, Y, TColor(Tile[Y][X]));
        HBITMAP Object = CreateBitmapObject(Bm);
        HBRUSH Brush = CreatePatternBrush(Object);
        ASSERT_NE(Brush, nullptr);
        DeleteObject(Object);  // the brush keeps its own copy
        ExpectEveryFillPaints(Brush, 0, [&](int X, int Y) { return Tile[Y % 2][X % 3]; });
        DeleteObject(Brush);
    }
    {
        SCOPED_TRACE("a 1-bit bitmap paints in the text and background colours");
        TBitmap Bm(8, 8, pf1bit);
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 8; ++X) Bm.SetPixel(X, Y, (X + 2 * Y) % 5 == 0 ? clBlack : clWhite);
        HBITMAP Object = CreateBitmapObject(Bm);
        HBRUSH Brush = CreatePatternBrush(Object);
        ASSERT_NE(Brush, nullptr);
        DeleteObject(Object);
        const COLORREF Text = 0x123456;
        ExpectEveryFillPaints(Brush, Text,
                              [&](int X, int Y) { return (X % 8 + 2 * (Y % 8)) % 5 == 0 ? Text : Back; });
        DeleteObject(Brush);
    }
    {
        SCOPED_TRACE("a packed 24-bit DIB, rows bottom up");
        // 2 × 2: bottom row blue, green; top row red, white.
        std::string Dib(40, '\0');
        auto Put32 = [&](size_t At, uint32_t V) {
            for (int I = 0; I < 4; ++I) Dib[At + size_t(I)] = char(V >> (8 * I));
        };
        Put32(0, 40);
        Put32(4, 2);
        Put32(8, 2);
        Dib[12] = 1;
        Dib[14] = 24;
        const unsigned char Rows[] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0,         // blue, green, pad
                                      0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};  // red, white, pad
        Dib.append(reinterpret_cast<const char*>(Rows), sizeof Rows);
        HBRUSH Brush = CreateDIBPatternBrushPt(Dib.data(), DIB_RGB_COLORS, Dib.size());
        ASSERT_NE(Brush, nullptr);
        const COLORREF Tile[2][2] = {{0x0000FF, 0xFFFFFF}, {0xFF0000, 0x00FF00}};
        ExpectEveryFillPaints(Brush, 0, [&](int X, int Y) { return Tile[Y % 2][X % 2]; });
        DeleteObject(Brush);
        // Truncated bits, a bad header and other colour usage are refused.
        EXPECT_EQ(CreateDIBPatternBrushPt(Dib.data(), DIB_RGB_COLORS, Dib.size() - 5), nullptr);
        EXPECT_EQ(CreateDIBPatternBrushPt(Dib.data(), DIB_RGB_COLORS, 30), nullptr);
        EXPECT_EQ(CreateDIBPatternBrushPt(Dib.data(), 1, Dib.size()), nullptr);
        Put32(4, 1u << 21);
        EXPECT_EQ(CreateDIBPatternBrushPt(Dib.data(), DIB_RGB_COLORS, Dib.size()), nullptr);
    }
}

TEST(GdiBrush, PatternFollowsEachTargetAndItsColours) {
    // One 1-bit pattern brush painted in turn with other text colours and
    // onto targets of other formats: each fill takes the colours and format
    // it is painted with, not those of the fill before.
    TBitmap Bm(2, 1, pf1bit);
    Bm.SetPixel(0, 0, clBlack);
    Bm.SetPixel(1, 0, clWhite);
    HBITMAP Object = CreateBitmapObject(Bm);
    HBRUSH Brush = CreatePatternBrush(Object);
    DeleteObject(Object);
    ASSERT_NE(Brush, nullptr);
    const RECT Rc{0, 0, 4, 1};
    struct TStep {
        TPixelFormat Format;
        COLORREF Text, Back;
    };
    for (const TStep& S : {TStep{pf24bit, 0x0000FF, 0x00FF00}, TStep{pf24bit, 0xFF0000, 0x00FF00},
                           TStep{pf24bit, 0xFF0000, 0xFFFFFF}, TStep{pf8bit, 0x000000, 0xFFFFFF},
                           TStep{pf1bit, 0x000000, 0xFFFFFF}, TStep{pf32bit, 0x0000FF, 0x000000}}) {
        SCOPED_TRACE(std::to_string(int(S.Format)) + " " + std::to_string(S.Text));
        TTarget T(4, 1, S.Format, 0x808080);
        SetTextColor(T.Dc, S.Text);
        SetBkColor(T.Dc, S.Back);
        ASSERT_EQ(FillRect(T.Dc, &Rc, Brush), 1);
        for (int X = 0; X < 4; ++X) EXPECT_EQ(T.At(X, 0), X % 2 ? S.Back : S.Text) << X;
    }
    DeleteObject(Brush);
}

TEST(GdiBrush, BrushOriginIsSavedWithTheDc) {
    TTarget T(4, 4);
    POINT P{};
    SetBrushOrgEx(T.Dc, 2, 3, nullptr);
    const int Level = SaveDC(T.Dc);
    SetBrushOrgEx(T.Dc, 5, 6, &P);
    EXPECT_EQ(P.x, 2);
    EXPECT_EQ(P.y, 3);
    RestoreDC(T.Dc, Level);
    ASSERT_EQ(GetBrushOrgEx(T.Dc, &P), 1);
    EXPECT_EQ(P.x, 2);
    EXPECT_EQ(P.y, 3);
}

}  // namespace
