// Paths, shapes, clipping and gradient fills of the metafile converter, fed
// record by record. The converter maps logical units one to one with y
// turned (x, y) -> (x, -y), so the content shows the records' numbers.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "tests/content/MetafileFixtures.h"

using namespace velmo;
using namespace vpltest;

namespace {

enum : uint32_t {
    kPolyBezier = 2,
    kPolygon = 3,
    kPolyline = 4,
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetPixel = 15,
    kSetPolyFillMode = 19,
    kMoveTo = 27,
    kIntersectClipRect = 30,
    kSaveDC = 33,
    kRestoreDC = 34,
    kAngleArc = 41,
    kEllipse = 42,
    kRectangle = 43,
    kRoundRect = 44,
    kArc = 45,
    kChord = 46,
    kPie = 47,
    kLineTo = 54,
    kArcTo = 55,
    kPolyDraw = 56,
    kSetArcDirection = 57,
    kBeginPath = 59,
    kEndPath = 60,
    kCloseFigure = 61,
    kFillPath = 62,
    kStrokeAndFillPath = 63,
    kStrokePath = 64,
    kSelectClipPath = 67,
    kAbortPath = 68,
    kFillRgn = 71,
    kExtSelectClipRgn = 75,
    kPolyBezier16 = 85,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolyBezierTo16 = 88,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kPolyDraw16 = 92,
    kGradientFill = 118,
};

using TPts = std::vector<std::pair<int32_t, int32_t>>;

bool Is16(uint32_t Type) { return Type >= 85 && Type <= 92; }

void AddPoints(TParams& P, const TPts& Pts, bool Small) {
    for (auto [X, Y] : Pts) {
        if (Small)
            P.I16(int16_t(X)).I16(int16_t(Y));
        else
            P.I32(X).I32(Y);
    }
}

// EMR_POLY… of the points; Count overrides the count the record gives.
std::string Poly(uint32_t Type, const TPts& Pts, std::optional<int32_t> Count = {}) {
    TParams P;
    P.Ints({0, 0, 0, 0}).I32(Count.value_or(int32_t(Pts.size())));
    AddPoints(P, Pts, Is16(Type));
    return EmfRecord(Type, P);
}

std::string PolyPoly(uint32_t Type, const std::vector<TPts>& Figures, int64_t ExtraCount = 0) {
    TParams P;
    uint32_t Total = 0;
    for (const TPts& F : Figures) Total += uint32_t(F.size());
    P.Ints({0, 0, 0, 0}).U32(uint32_t(Figures.size())).U32(Total);
    for (size_t I = 0; I < Figures.size(); ++I)
        P.U32(uint32_t(Figures[I].size() + (I + 1 == Figures.size() ? ExtraCount : 0)));
    for (const TPts& F : Figures) AddPoints(P, F, Is16(Type));
    return EmfRecord(Type, P);
}

std::string PolyDraw(uint32_t Type, const TPts& Pts, std::vector<uint8_t> Kinds) {
    TParams P;
    P.Ints({0, 0, 0, 0}).U32(uint32_t(Pts.size()));
    AddPoints(P, Pts, Type == kPolyDraw16);
    for (uint8_t K : Kinds) P.U8(K);
    return EmfRecord(Type, P);
}

std::string Ints(uint32_t Type, std::initializer_list<int32_t> V) {
    TParams P;
    P.Ints(V);
    return EmfRecord(Type, P);
}

std::string Bare(uint32_t Type) { return EmfRecord(Type, TParams()); }

// Region data: the 32-byte header and the rectangles.
void AddRegion(TParams& P, const std::vector<std::array<int32_t, 4>>& Rects, uint32_t Count) {
    P.U32(32).U32(1).U32(Count).U32(uint32_t(Rects.size() * 16)).Ints({0, 0, 0, 0});
    for (const auto& R : Rects) P.Ints({R[0], R[1], R[2], R[3]});
}

std::string ClipRgn(int32_t Mode, const std::vector<std::array<int32_t, 4>>& Rects) {
    TParams P;
    P.U32(Rects.empty() ? 0 : uint32_t(32 + 16 * Rects.size())).I32(Mode);
    if (!Rects.empty()) AddRegion(P, Rects, uint32_t(Rects.size()));
    return EmfRecord(kExtSelectClipRgn, P);
}

std::string FillRgn(uint32_t Brush, const std::vector<std::array<int32_t, 4>>& Rects,
                    uint32_t Count) {
    TParams P;
    P.Ints({0, 0, 0, 0}).U32(uint32_t(32 + 16 * Rects.size())).U32(Brush);
    AddRegion(P, Rects, Count);
    return EmfRecord(kFillRgn, P);
}

struct TVertex {
    int32_t X, Y;
    uint16_t Red, Green, Blue;
};

std::string Gradient(uint32_t Mode, const std::vector<TVertex>& Vertices,
                     const std::vector<std::vector<uint32_t>>& Shapes) {
    TParams P;
    P.Ints({0, 0, 0, 0}).U32(uint32_t(Vertices.size())).U32(uint32_t(Shapes.size())).U32(Mode);
    for (const TVertex& V : Vertices)
        P.I32(V.X).I32(V.Y).U16(V.Red).U16(V.Green).U16(V.Blue).U16(0);
    for (const auto& S : Shapes)
        for (uint32_t I : S) P.U32(I);
    return EmfRecord(kGradientFill, P);
}

// Sets the mapping (x, y) -> (x, -y) and quiets the pending colour and line
// lines, so that only what a record draws shows.
void Prepare(TPDFPainter& P) {
    P.PDFPrecNum = 4;
    P.LineColorChanged = P.FillColorChanged = P.LineWidthChanged = P.LineDashChanged = false;
}

struct TShapes {
    TConverter T;
    explicit TShapes(bool Pen = true, bool Fill = false) {
        T.M.BeginProcess(100, 100);
        T.M.eM11 = 1, T.M.eM12 = 0, T.M.eM21 = 0, T.M.eM22 = -1, T.M.eDx = 0, T.M.eDy = 0;
        T.M.eM11b = 1, T.M.eM12b = 0, T.M.eM21b = 0, T.M.eM22b = -1, T.M.eDxb = 0, T.M.eDyb = 0;
        T.M.FHasPen = Pen;
        T.M.FHasFill = Fill;
        Prepare(*T.M.FPainter);
    }
    TShapes& Do(const std::string& Record) {
        T.M.HandleRecord(Record);
        return *this;
    }
    TShapes& Do(std::initializer_list<std::string> Records) {
        for (const std::string& R : Records) T.M.HandleRecord(R);
        return *this;
    }
    // What the records wrote after the scale line. Every fixture stays
    // balanced once the levels left open (which the end of a conversion
    // closes) are counted.
    std::string Out() {
        const std::string S = AfterScale(T.M.FPainter->Source());
        std::string Closed = S;
        for (size_t I = 0; I < size_t(T.M.FStateCounter) + T.M.FSaved.size(); ++I) Closed += "Q\n";
        EXPECT_TRUE(BalancedQ(Closed)) << S;
        return S == "\n" ? "" : S;
    }
};

// What a painter of the same precision writes for Draw.
template <class F>
std::string PainterWrites(F Draw) {
    TPDFPainter P(nullptr);
    P.PDFPrecNum = 4;
    // The lines a conversion begins with.
    P.SetFillColor(1, 1, 1);
    P.SetLineColor(0, 0, 0);
    P.SetLineWidth(0.001);
    P.SetMiterLimit(10);
    Prepare(P);
    Draw(P);
    const std::string S = P.Source();
    return S == "\n" ? "" : S;
}

size_t CountIn(const std::string& S, std::string_view Needle) {
    size_t N = 0;
    for (size_t At = S.find(Needle); At != std::string::npos; At = S.find(Needle, At + 1)) ++N;
    return N;
}

// The q and Q operators of the content, in order.
std::string QSequence(const std::string& S) {
    std::string Out;
    size_t At = 0;
    while (At < S.size()) {
        size_t End = S.find_first_of(" \n", At);
        if (End == std::string::npos) End = S.size();
        const std::string_view Tok = std::string_view(S).substr(At, End - At);
        if (Tok == "q" || Tok == "Q") Out += Tok;
        At = End + 1;
    }
    return Out;
}

const TPts kTriangle = {{0, 0}, {4, 0}, {4, 4}};

// ---------------------------------------------------------------------------

TEST(MetafileShapes, PolyRecordsOutsideAndInsideBrackets) {
    struct TCase {
        const char* Name;
        bool Pen, Fill;
        std::vector<std::string> Records;
        std::string Expected;
    } const Cases[] = {
        {"bezier of 4 points is one curve",
         true,
         false,
         {Poly(kPolyBezier, {{0, 0}, {1, 1}, {2, 1}, {3, 0}})},
         "0 0 m\n1 -1 2 -1 3 0 c\nS\n"},
        {"bezier of 5 points is still one curve",
         true,
         false,
         {Poly(kPolyBezier, {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {9, 9}})},
         "0 0 m\n1 -1 2 -1 3 0 c\nS\n"},
        {"bezier of 6 points is still one curve",
         true,
         true,
         {Poly(kPolyBezier16, {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {9, 9}, {8, 8}})},
         "0 0 m\n1 -1 2 -1 3 0 c\nB*\n"},
        {"bezier in a bracket moves",
         true,
         false,
         {Bare(kBeginPath), Poly(kPolyBezier, {{0, 0}, {1, 1}, {2, 1}, {3, 0}}), Bare(kEndPath),
          Bare(kStrokePath)},
         "0 0 m\n1 -1 2 -1 3 0 c\nS\n"},
        {"bezierto16 outside starts at the current position",
         true,
         false,
         {Ints(kMoveTo, {5, 5}), Poly(kPolyBezierTo16, {{1, 1}, {2, 1}, {3, 0}})},
         "5 -5 m\n1 -1 2 -1 3 0 c\nS\n"},
        {"polygon outside closes and fills by mode",
         false,
         true,
         {Poly(kPolygon, kTriangle)},
         "0 0 m\n4 0 l\n4 -4 l\nh\nf*\n"},
        {"polygon under winding fill",
         false,
         true,
         {Ints(kSetPolyFillMode, {2}), Poly(kPolygon16, kTriangle)},
         "0 0 m\n4 0 l\n4 -4 l\nh\nf\n"},
        {"polygon in a fresh bracket",
         true,
         false,
         {Bare(kBeginPath), Poly(kPolygon, kTriangle), Bare(kEndPath), Bare(kStrokePath)},
         "0 0 m\n4 0 l\n4 -4 l\nS\n"},
        {"polygon16 in a fresh bracket lines to its first point too",
         true,
         false,
         {Bare(kBeginPath), Poly(kPolygon16, kTriangle), Bare(kEndPath), Bare(kStrokePath)},
         "0 0 m\n0 0 l\n4 0 l\n4 -4 l\nS\n"},
        {"second polygon in a bracket continues the figure",
         true,
         false,
         {Bare(kBeginPath), Poly(kPolygon, {{0, 0}, {1, 0}}), Poly(kPolygon, {{2, 2}, {3, 3}}),
          Bare(kCloseFigure), Bare(kEndPath), Bare(kStrokePath)},
         "0 0 m\n1 0 l\n2 -2 l\n3 -3 l\nh\nS\n"},
        {"polyline closes and paints nonzero",
         true,
         true,
         {Poly(kPolyline, kTriangle)},
         "0 0 m\n4 0 l\n4 -4 l\nh\nB\n"},
        {"polyline16 does not close",
         true,
         true,
         {Poly(kPolyline16, kTriangle)},
         "0 0 m\n4 0 l\n4 -4 l\nB\n"},
        {"polyline in a bracket adds lines",
         true,
         false,
         {Bare(kBeginPath), Ints(kMoveTo, {1, 1}), Poly(kPolyline, kTriangle), Bare(kEndPath),
          Bare(kStrokePath)},
         "1 -1 m\n0 0 l\n4 0 l\n4 -4 l\nS\n"},
        {"polyline16 in a fresh bracket paints at once",
         true,
         false,
         {Bare(kBeginPath), Poly(kPolyline16, kTriangle)},
         "0 0 m\n4 0 l\n4 -4 l\nS\n"},
        {"polylineto strokes a closed figure without fill",
         true,
         true,
         {Poly(kPolylineTo16, kTriangle)},
         "0 0 m\n4 0 l\n4 -4 l\nh\nS\n"},
        {"count of 0 draws nothing", true, true, {Poly(kPolyline, {}, 0)}, ""},
        {"negative count draws nothing", true, true, {Poly(kPolygon, kTriangle, -3)}, ""},
        {"count beyond the record skips it", true, true, {Poly(kPolyline, kTriangle, 4)}, ""},
        {"huge count skips the record",
         true,
         true,
         {Poly(kPolyBezier16, kTriangle, 0x7FFFFFFF)},
         ""},
    };
    for (const TCase& C : Cases) {
        TShapes S(C.Pen, C.Fill);
        for (const std::string& R : C.Records) S.Do(R);
        EXPECT_EQ(S.Out(), C.Expected) << C.Name;
    }
}

TEST(MetafileShapes, CurrentPositionOfTheToRecords) {
    TShapes S;
    S.Do({Ints(kMoveTo, {7, 8}), Poly(kPolyBezierTo16, {{1, 1}, {2, 1}, {3, 6}})});
    EXPECT_EQ(S.T.M.WFXPos, 3);
    EXPECT_EQ(S.T.M.WFYPos, 6);
    EXPECT_DOUBLE_EQ(S.T.M.FXPos, 3);
    EXPECT_DOUBLE_EQ(S.T.M.FYPos, -6);
    S.Do(Poly(kPolylineTo, {{1, 2}, {9, 10}}));
    EXPECT_EQ(S.T.M.WFXPos, 9);
    EXPECT_EQ(S.T.M.WFYPos, 10);
    // Inside a bracket a move adds a figure and leaves the position.
    S.Do({Bare(kBeginPath), Ints(kMoveTo, {50, 50})});
    EXPECT_EQ(S.T.M.WFXPos, 9);
    S.Do({Ints(kLineTo, {60, 60}), Bare(kEndPath), Bare(kAbortPath)});
    EXPECT_EQ(S.T.M.WFXPos, 9);
    // Outside, LineTo draws with a pen and moves with or without one.
    TShapes L;
    L.Do({Ints(kMoveTo, {1, 2}), Ints(kLineTo, {3, 4})});
    EXPECT_EQ(L.Out(), "1 -2 m 3 -4 l S\n");
    TShapes N(false, false);
    N.Do({Ints(kMoveTo, {1, 2}), Ints(kLineTo, {3, 4})});
    EXPECT_EQ(N.Out(), "");
    EXPECT_EQ(N.T.M.WFXPos, 3);
}

TEST(MetafileShapes, HorizontalPolylineToDropsThePen) {
    TShapes S(true, true);
    S.Do(Poly(kPolylineTo, {{0, 5}, {10, 5}}));
    EXPECT_FALSE(S.T.M.FHasPen);
    S.Do(Ints(kRectangle, {0, 0, 10, 20}));
    EXPECT_EQ(S.Out(), "0 -5 m\n10 -5 l\nh\nS\n0 -20 10 20 re\nf\n");
    // The 16-bit record keeps it.
    TShapes K(true, true);
    K.Do(Poly(kPolylineTo16, {{0, 5}, {10, 5}}));
    EXPECT_TRUE(K.T.M.FHasPen);
}

TEST(MetafileShapes, PolyPolyRecords) {
    const TPts A = {{0, 0}, {1, 0}, {1, 1}}, B = {{5, 5}, {6, 5}, {6, 6}};
    struct TCase {
        const char* Name;
        std::string Record;
        std::string Expected;
    } const Cases[] = {
        {"polypolygon16 closes only the last figure", PolyPoly(kPolyPolygon16, {A, B}),
         "0 0 m\n0 0 l\n1 0 l\n1 -1 l\n5 -5 m\n5 -5 l\n6 -5 l\n6 -6 l\nh\nB*\n"},
        {"polypolygon", PolyPoly(kPolyPolygon, {A}), "0 0 m\n0 0 l\n1 0 l\n1 -1 l\nh\nB*\n"},
        {"polypolyline draws separate segments", PolyPoly(kPolyPolyline, {A, {{7, 7}}, B}),
         "0 0 m 1 0 l S\n1 0 m 1 -1 l S\n5 -5 m 6 -5 l S\n6 -5 m 6 -6 l S\n"},
        {"polypolyline16", PolyPoly(kPolyPolyline16, {{{1, 2}, {3, 4}}}), "1 -2 m 3 -4 l S\n"},
        {"a figure counting more points than remain skips the record",
         PolyPoly(kPolyPolyline, {A, B}, 1), ""},
        {"the same for polygons", PolyPoly(kPolyPolygon16, {A, B}, 1), ""},
        {"no figures", PolyPoly(kPolyPolygon, {}), ""},
    };
    for (const TCase& C : Cases) {
        TShapes S(true, true);
        S.Do(C.Record);
        EXPECT_EQ(S.Out(), C.Expected) << C.Name;
    }
    // A polypolygon ends any bracket.
    TShapes S(true, true);
    S.Do({Bare(kBeginPath), PolyPoly(kPolyPolygon, {A})});
    EXPECT_FALSE(S.T.M.FInPath);
}

TEST(MetafileShapes, PolyDrawByPointKinds) {
    const TPts Pts = {{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 6}};
    struct TCase {
        const char* Name;
        std::vector<std::string> Records;
        std::string Expected;
    } const Cases[] = {
        {"polydraw16 outside keeps only the figure after the second move",
         {PolyDraw(kPolyDraw16, Pts, {6, 2, 2, 6, 2})},
         "5 -5 m\n6 -6 l\nS\n"},
        {"polydraw keeps both figures",
         {PolyDraw(kPolyDraw, Pts, {6, 2, 2, 6, 2})},
         "0 0 m\n1 0 l\n1 -1 l\n5 -5 m\n6 -6 l\nS\n"},
        {"polydraw16 in a bracket moves",
         {Bare(kBeginPath), PolyDraw(kPolyDraw16, Pts, {6, 2, 2, 6, 2}), Bare(kEndPath),
          Bare(kStrokePath)},
         "0 0 m\n1 0 l\n1 -1 l\n5 -5 m\n6 -6 l\nS\n"},
        {"beziers in threes, closing kinds and unknown kinds",
         {PolyDraw(kPolyDraw16, Pts, {6, 4, 4, 5, 9})},
         "0 0 m\n1 0 1 -1 5 -5 c\nh\nS\n"},
        {"line-and-close and a lone close",
         {PolyDraw(kPolyDraw16, Pts, {7, 3, 1, 2, 0})},
         "0 0 m\nh\n1 0 l\nh\nh\n5 -5 l\nS\n"},
        {"an incomplete bezier group adds nothing",
         {PolyDraw(kPolyDraw16, {{0, 0}, {1, 1}, {2, 2}}, {6, 4, 4})},
         "0 0 m\nS\n"},
    };
    for (const TCase& C : Cases) {
        TShapes S;
        for (const std::string& R : C.Records) S.Do(R);
        EXPECT_EQ(S.Out(), C.Expected) << C.Name;
    }
    // Kinds reaching past the record: skipped.
    TShapes S;
    TParams P;
    P.Ints({0, 0, 0, 0}).U32(3).Ints({0, 0, 1, 1, 2, 2});
    S.Do(EmfRecord(kPolyDraw, P));
    EXPECT_EQ(S.Out(), "");
}

TEST(MetafileShapes, PathBrackets) {
    struct TCase {
        const char* Name;
        bool Pen, Fill;
        uint32_t Paint;
        const char* Op;
    } const Cases[] = {
        {"fill path fills by mode without outline", true, true, kFillPath, "f*"},
        {"fill path without a brush", true, false, kFillPath, "n"},
        {"stroke and fill whatever is selected", false, false, kStrokeAndFillPath, "B"},
        {"stroke", false, true, kStrokePath, "S"},
    };
    for (const TCase& C : Cases) {
        TShapes S(C.Pen, C.Fill);
        S.Do({Bare(kBeginPath), Ints(kMoveTo, {1, 1}), Ints(kLineTo, {2, 2}), Bare(kCloseFigure),
              Bare(kEndPath), Bare(C.Paint)});
        EXPECT_EQ(S.Out(), std::string("1 -1 m\n2 -2 l\nh\n") + C.Op + "\n") << C.Name;
        EXPECT_FALSE(S.T.M.FInPath);
    }
}

TEST(MetafileShapes, RectanglesAndEllipses) {
    struct TCase {
        const char* Name;
        bool Pen, Fill;
        std::string Record;
        std::string Expected;
    } const Cases[] = {
        {"rectangle with pen and brush", true, true, Ints(kRectangle, {1, 2, 11, 22}),
         PainterWrites([](TPDFPainter& P) { P.Rectangle(1, -2, 10, 20, true, true); })},
        {"null pen and null brush write nothing", false, false, Ints(kRectangle, {1, 2, 11, 22}),
         ""},
        {"roundrect radii round halves to even", true, false,
         Ints(kRoundRect, {0, 0, 20, 30, 5, 7}),
         PainterWrites([](TPDFPainter& P) { P.RoundedRect(0, 0, 20, 30, 2, 4, false, true); })},
        {"roundrect without pen or brush", false, false, Ints(kRoundRect, {0, 0, 20, 30, 5, 7}),
         ""},
        {"ellipse about the real centre", true, false, Ints(kEllipse, {0, 0, 5, 9}),
         PainterWrites([](TPDFPainter& P) { P.Ellipse(2.5, -4.5, 5, 9, false, true); })},
    };
    for (const TCase& C : Cases) {
        TShapes S(C.Pen, C.Fill);
        S.Do(C.Record);
        EXPECT_EQ(S.Out(), C.Expected) << C.Name;
    }
}

TEST(MetafileShapes, ArcBoxesAndDirections) {
    // Start (10, 5) lies right of the centre (5, 5), end (5, 0) above it.
    const double Right = TPDFMetafile::PointAngle(5, -5, 10, -5);
    const double Up = TPDFMetafile::PointAngle(5, -5, 5, 0);
    struct TCase {
        const char* Name;
        uint32_t Type;
        int32_t Direction;
        std::string Expected;
    } const Cases[] = {
        {"arc counts both edges", kArc, 1, PainterWrites([&](TPDFPainter& P) {
             P.EllipticArc(5, -5, 11, 11, Right, Up, false, false, true, false);
         })},
        {"chord does not, and closes", kChord, 1, PainterWrites([&](TPDFPainter& P) {
             P.EllipticArc(5, -5, 10, 10, Right, Up, false, false, true, true);
         })},
        {"pie", kPie, 1, PainterWrites([&](TPDFPainter& P) {
             P.EllipticArc(5, -5, 11, 11, Right, Up, true, false, true, false);
         })},
        {"clockwise swaps the angles", kArcTo, 2, PainterWrites([&](TPDFPainter& P) {
             P.EllipticArc(5, -5, 10, 10, Up, Right, false, false, true, false);
         })},
    };
    for (const TCase& C : Cases) {
        TShapes S;
        S.Do({Ints(kSetArcDirection, {C.Direction}), Ints(C.Type, {0, 0, 10, 10, 10, 5, 5, 0})});
        EXPECT_EQ(S.Out(), C.Expected) << C.Name;
        EXPECT_EQ(S.T.M.WFYPos, 0);
        EXPECT_EQ(S.T.M.WFXPos, C.Type == kArcTo ? 5 : 0) << C.Name;
    }
}

TEST(MetafileShapes, AngleArc) {
    auto Record = [](float Start, float Sweep) {
        TParams P;
        P.I32(10).I32(20).U32(5).F32(Start).F32(Sweep);
        return EmfRecord(kAngleArc, P);
    };
    TShapes S;
    S.Do(Record(30, 45));
    EXPECT_EQ(S.Out(), PainterWrites([](TPDFPainter& P) {
                  P.Arc(10, -20, 5, 75, 30, false, false, true, false);
              }));
    TShapes C;
    C.Do({Ints(kSetArcDirection, {2}), Record(30, 45)});
    EXPECT_EQ(C.Out(), PainterWrites([](TPDFPainter& P) {
                  P.Arc(10, -20, 5, 30, 75, false, false, true, false);
              }));
    // Angles that are no numbers draw nothing.
    TShapes N;
    N.Do({Record(std::numeric_limits<float>::quiet_NaN(), 10),
          Record(0, std::numeric_limits<float>::infinity())});
    EXPECT_EQ(N.Out(), "");
}

TEST(MetafileShapes, PointAngle) {
    struct TCase {
        double X, Y, Expected;
    } const Cases[] = {
        {0, 1, 90.0000057}, {-1, 0, 180.0000057}, {0, -1, 269.9999943}, {1, 0, 359.9999943},
        {0, 0, 0},          {1, 1, 45},           {-1, 1, 135},         {-1, -1, 225},
        {1, -1, 315},
    };
    for (const TCase& C : Cases)
        EXPECT_NEAR(TPDFMetafile::PointAngle(0, 0, C.X, C.Y), C.Expected, 1e-7)
            << C.X << ", " << C.Y;
    // Far from the centre and at the range's ends the angle stays a number.
    EXPECT_NEAR(TPDFMetafile::PointAngle(1e9, 1e9, 1e9 + 1, 1e9 + 1), 45, 1e-6);
    EXPECT_EQ(TPDFMetafile::PointAngle(0, 0, std::nan(""), 1), 0);
    EXPECT_EQ(TPDFMetafile::PointAngle(0, 0, 1, std::numeric_limits<double>::infinity()), 0);
}

TEST(MetafileShapes, NormalizeAngle) {
    struct TCase {
        double In, Out;
    } const Cases[] = {{360, 0}, {-30, 330}, {725, 5}, {-725, 355}, {359.5, 359.5}};
    for (const TCase& C : Cases) EXPECT_NEAR(TPDFMetafile::NormalizeAngle(C.In), C.Out, 1e-9);
    // Huge and non-finite values end at once, inside the range.
    for (double V : {1e300, -1e300, std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), std::nan("")}) {
        const double A = TPDFMetafile::NormalizeAngle(V);
        EXPECT_TRUE(A >= 0 && A < 360) << V;
    }
}

TEST(MetafileShapes, SetPixelKeepsTheFillColour) {
    TShapes S(false, false);
    const std::string Kept = S.T.M.FPainter->FillColorLine;
    S.Do(Ints(kSetPixel, {10, 20, 0x0000FF}));
    EXPECT_EQ(S.Out(), "1 0 0 rg\n9 -22 3 3 re\nf\n");
    EXPECT_EQ(S.T.M.FPainter->FillColorLine, Kept);
}

TEST(MetafileShapes, FillRegion) {
    // The brush handle names no object: the brush selected before paints.
    TShapes S(false, true);
    S.T.M.FFillColor = 0xFF0000;  // blue
    const std::string Kept = S.T.M.FPainter->FillColorLine;
    S.Do(FillRgn(77, {{0, 0, 2, 2}, {5, 5, 6, 8}}, 2));
    EXPECT_EQ(S.Out(), "0 0 1 rg\n0 -2 2 2 re\nf\n5 -8 1 3 re\nf\n");
    EXPECT_EQ(S.T.M.FPainter->FillColorLine, Kept);
    // A rectangle count beyond the record skips it.
    TShapes B(false, true);
    B.Do(FillRgn(77, {{0, 0, 2, 2}}, 3));
    EXPECT_EQ(B.Out(), "");
    EXPECT_EQ(B.T.M.FPainter->FillColorLine, Kept);
}

TEST(MetafileShapes, ClippingRecords) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Records;
        std::string Expected;
        int32_t Levels;
    } const Cases[] = {
        {"intersect clip rect replaces the clip",
         {Ints(kIntersectClipRect, {1, 2, 3, 4}), Ints(kIntersectClipRect, {5, 6, 7, 8})},
         "q\n1 -2 m\n3 -2 l\n3 -4 l\n1 -4 l\nh\nW n\nQ\nq\n5 -6 m\n7 -6 l\n7 -8 l\n5 -8 l\nh\nW "
         "n\n",
         1},
        {"an all-zero rectangle after two clip levels closes both",
         {ClipRgn(1, {{0, 0, 1, 1}}), ClipRgn(1, {{0, 0, 2, 2}}),
          Ints(kIntersectClipRect, {0, 0, 0, 0})},
         "q\n0 0 m\n1 0 l\n1 -1 l\n0 -1 l\nh\nW n\nq\n0 0 m\n2 0 l\n2 -2 l\n0 -2 l\nh\nW n\nQ\nQ\n",
         0},
        {"region mode 3 writes nothing", {ClipRgn(3, {{0, 0, 1, 1}})}, "", 0},
        {"region mode 4 writes nothing", {ClipRgn(4, {{0, 0, 1, 1}})}, "", 0},
        {"region mode 2 clips even-odd, all-zero rectangles skipped",
         {ClipRgn(2, {{0, 0, 0, 0}, {0, 0, 1, 1}, {2, 2, 3, 3}})},
         "q\n0 0 m\n1 0 l\n1 -1 l\n0 -1 l\nh\n2 -2 m\n3 -2 l\n3 -3 l\n2 -3 l\nh\nW* n\n",
         1},
        {"region mode 5 replaces",
         {ClipRgn(1, {{0, 0, 1, 1}}), ClipRgn(5, {{0, 0, 2, 2}})},
         "q\n0 0 m\n1 0 l\n1 -1 l\n0 -1 l\nh\nW n\nQ\nq\n0 0 m\n2 0 l\n2 -2 l\n0 -2 l\nh\nW n\n",
         1},
        {"region mode 5 without rectangles only removes clipping",
         {ClipRgn(1, {{0, 0, 1, 1}}), ClipRgn(5, {})},
         "q\n0 0 m\n1 0 l\n1 -1 l\n0 -1 l\nh\nW n\nQ\n",
         0},
        {"clip path modes",
         {Bare(kBeginPath), Ints(kMoveTo, {1, 1}), Ints(kLineTo, {2, 2}), Bare(kEndPath),
          Ints(kSelectClipPath, {1}), Ints(kSelectClipPath, {2}), Ints(kSelectClipPath, {9}),
          Ints(kSelectClipPath, {5})},
         "q\n1 -1 m\n2 -2 l\nW* n\nq\nQ\nQ\nq\n",
         1},
    };
    for (const TCase& C : Cases) {
        TShapes S;
        for (const std::string& R : C.Records) S.Do(R);
        EXPECT_EQ(S.Out(), C.Expected) << C.Name;
        EXPECT_EQ(S.T.M.FStateCounter, C.Levels) << C.Name;
        S.T.M.EndProcess();
        EXPECT_TRUE(BalancedQ(S.T.M.Content())) << C.Name;
    }
    // Region rectangles move with the window origin and reach past the
    // record: skipped.
    TShapes W;
    W.Do({Ints(10, {2, 3})});
    W.T.M.eM11b = 1, W.T.M.eM22b = -1, W.T.M.eDxb = 0, W.T.M.eDyb = 0;
    W.Do(ClipRgn(1, {{0, 0, 1, 1}}));
    EXPECT_EQ(W.Out(), "q\n2 -3 m\n3 -3 l\n3 -4 l\n2 -4 l\nh\nW n\n");
    TShapes B;
    TParams P;
    P.U32(48).I32(1);
    AddRegion(P, {{0, 0, 1, 1}}, 2);
    B.Do(EmfRecord(kExtSelectClipRgn, P));
    EXPECT_EQ(B.Out(), "");
    EXPECT_EQ(B.T.M.FStateCounter, 0);
}

TEST(MetafileShapes, SavedLevelAroundAClip) {
    TShapes S;
    S.Do({Bare(kSaveDC), Ints(kIntersectClipRect, {0, 0, 5, 5}), Ints(kRestoreDC, {-1})});
    EXPECT_EQ(QSequence(S.Out()), "qqQQ");
    EXPECT_EQ(S.T.M.FStateCounter, 0);
}

TEST(MetafileShapes, RectangleGradients) {
    struct TCase {
        const char* Name;
        uint32_t Mode;
        std::vector<TVertex> Vertices;
        std::string Expected;
    } const Cases[] = {
        {"horizontal from 0 to 3 draws three lines",
         0,
         {{0, 0, 0, 0, 0}, {3, 10, 0xFF00, 0, 0x3000}},
         "0 0 0 RG\n10 M 2 w 0 J 0 j\n0 0 m 0 -10 l S\n0.332 0 0.0625 RG\n1 0 m 1 -10 l S\n"
         "0.6641 0 0.125 RG\n2 0 m 2 -10 l S\n"},
        {"vertical, from the bottom up",
         1,
         {{0, 2, 0, 0, 0}, {8, 0, 0, 0x8000, 0}},
         "0 0 0 RG\n10 M 2 w 0 J 0 j\n0 -2 m 8 -2 l S\n0 0.25 0 RG\n0 -1 m 8 -1 l S\n"},
        {"equal colours draw one rectangle",
         0,
         {{0, 0, 0x8000, 0x8000, 0x80FF}, {3, 10, 0x80FF, 0x8000, 0x8000}},
         "0.5 0.5 0.5 rg\n0 -10 3 10 re\nf\n"},
        {"no width draws nothing", 0, {{4, 0, 0, 0, 0}, {4, 10, 0xFF00, 0, 0}}, ""},
        {"other modes draw nothing", 3, {{0, 0, 0, 0, 0}, {3, 10, 0xFF00, 0, 0}}, ""},
    };
    for (const TCase& C : Cases) {
        TShapes S;
        const TPDFPainter& P = *S.T.M.FPainter;
        const std::string Fill = P.FillColorLine, Line = P.LineColorLine, Width = P.LineWidthLine;
        S.Do(Gradient(C.Mode, C.Vertices, {{0, 1}}));
        EXPECT_EQ(S.Out(), C.Expected) << C.Name;
        // The pen's colour, width and the brush come back.
        EXPECT_EQ(P.FillColorLine, Fill) << C.Name;
        EXPECT_EQ(P.LineColorLine, Line) << C.Name;
        EXPECT_EQ(P.LineWidthLine, Width) << C.Name;
    }
    // A vertex index outside the vertices skips the record.
    TShapes S;
    S.Do(Gradient(0, {{0, 0, 0, 0, 0}, {3, 10, 0xFF00, 0, 0}}, {{0, 2}}));
    EXPECT_EQ(S.Out(), "");
}

TEST(MetafileShapes, TriangleGradientSmall) {
    TShapes S;
    S.Do(Gradient(2, {{0, 0, 0, 0, 0}, {4, 0, 0xFF00, 0, 0}, {0, 4, 0, 0, 0xFF00}}, {{0, 1, 2}}));
    const std::string Out = S.Out();
    // Rows at y 1, 2 and 3 of 4, 3 and 2 squares, three units wide each.
    EXPECT_EQ(CountIn(Out, " re\n"), 9u) << Out;
    EXPECT_EQ(Out.substr(0, Out.find("f\n")), "0 0 0.251 rg\n-1 -3 3 3 re\n");
    EXPECT_NE(Out.find("1 -5 3 3 re\n"), std::string::npos) << Out;
    EXPECT_EQ(Out.find("nan"), std::string::npos);
}

TEST(MetafileShapes, GradientsAreCapped) {
    // A band gradient 100,000 units wide: at most 1,024 bands, together
    // covering the whole width.
    {
        TShapes S;
        S.Do(Gradient(0, {{0, 0, 0, 0, 0}, {100000, 10, 0xFF00, 0, 0}}, {{0, 1}}));
        const std::string Out = S.Out();
        const size_t Bands = CountIn(Out, " l S\n");
        EXPECT_LE(Bands, 1024u);
        EXPECT_GE(Bands, 1000u);
        EXPECT_NE(Out.find(" 99 w "), std::string::npos) << Out.substr(0, 200);
        // The last band ends where the gradient does.
        EXPECT_NE(Out.find("\n99950.5 0 m 99950.5 -10 l S\n"), std::string::npos);
    }
    // A triangle 300 units on a side stays within the cap: one square per
    // unit, as small gradients always were.
    {
        TShapes S;
        S.Do(Gradient(2, {{0, 0, 0, 0, 0}, {300, 0, 0xFF00, 0, 0}, {0, 300, 0, 0, 0xFF00}},
                      {{0, 1, 2}}));
        const std::string Out = S.Out();
        EXPECT_GT(CountIn(Out, " re\n"), 40000u);
        EXPECT_EQ(CountIn(Out, " 3 3 re\n"), CountIn(Out, " re\n"));
    }
    // A triangle 100,000 units on a side: at most 65,536 squares, widened
    // to the step.
    {
        TShapes S;
        S.Do(Gradient(2, {{0, 0, 0, 0, 0}, {100000, 0, 0xFF00, 0, 0}, {0, 100000, 0, 0, 0xFF00}},
                      {{0, 1, 2}}));
        const std::string Out = S.Out();
        const size_t Squares = CountIn(Out, " re\n");
        EXPECT_LE(Squares, 65536u);
        EXPECT_GE(Squares, 20000u);
        EXPECT_EQ(CountIn(Out, " 3 3 re\n"), 0u);
        // Every square has the same, wider side.
        const size_t Re = Out.find(" re\n");
        const size_t Side = Out.rfind(' ', Re - 1);
        const std::string Tail =
            Out.substr(Out.rfind(' ', Side - 1), Re - Out.rfind(' ', Side - 1) + 4);
        EXPECT_EQ(CountIn(Out, Tail), Squares) << Tail;
        EXPECT_EQ(Out.find("nan"), std::string::npos);
    }
    // Triangles over the whole coordinate range, and a sliver whose walk
    // runs far past it, end quickly within the cap.
    const int32_t Lo = std::numeric_limits<int32_t>::min(),
                  Hi = std::numeric_limits<int32_t>::max();
    const std::vector<TVertex> Hostile = {{Lo, Lo, 0, 0, 0},     {Hi, Lo + 1, 0xFF00, 0, 0},
                                          {0, Hi, 0, 0xFF00, 0}, {Lo, 0, 0, 0, 0xFF00},
                                          {Lo, 1, 0xFF00, 0, 0}, {Hi, 1, 0, 0, 0}};
    const auto Start = std::chrono::steady_clock::now();
    TShapes S;
    S.Do(Gradient(2, Hostile, {{0, 1, 2}, {3, 4, 5}, {2, 0, 1}}));
    const std::string Out = S.Out();
    EXPECT_LE(CountIn(Out, " re\n"), 3u * 65536u);
    EXPECT_GT(CountIn(Out, " re\n"), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(60));
}

TEST(MetafileShapes, GradientsOfAPictureShareABudget) {
    // Many large triangles: past the conversion's budget each is drawn with
    // a handful of squares, so the content stays bounded.
    std::vector<std::vector<uint32_t>> Many(24, std::vector<uint32_t>{0, 1, 2});
    TShapes S;
    S.Do(
        Gradient(2, {{0, 0, 0, 0, 0}, {100000, 0, 0xFF00, 0, 0}, {0, 100000, 0, 0, 0xFF00}}, Many));
    const std::string Out = S.Out();
    EXPECT_LT(CountIn(Out, " re\n"), size_t(1) << 21);
    EXPECT_GT(CountIn(Out, " re\n"), 24u);
}

TEST(MetafileShapes, WholePicturesStayBalanced) {
    // Records through the whole conversion, with levels left open at the end.
    TConverter T;
    const std::string Content =
        T.Run(EmfOf(200, 100,
                    {Bare(kSaveDC), Ints(kIntersectClipRect, {0, 0, 50, 50}), Bare(kSaveDC),
                     ClipRgn(2, {{0, 0, 10, 10}}), Poly(kPolygon16, kTriangle),
                     Gradient(2, {{0, 0, 0, 0, 0}, {40, 0, 0xFF00, 0, 0}, {0, 40, 0, 0, 0xFF00}},
                              {{0, 1, 2}}),
                     Bare(kBeginPath), Poly(kPolyline, kTriangle), Bare(kEndPath),
                     Ints(kSelectClipPath, {2})}),
              200, 100);
    EXPECT_TRUE(BalancedQ(Content));
    EXPECT_EQ(Content.find("nan"), std::string::npos);
    EXPECT_EQ(Content.find("inf"), std::string::npos);
}

}  // namespace
