// Paths, shapes, clipping and gradient fills of a metafile conversion.
//
// Every count and offset a record gives is checked against the record before
// anything is drawn, so a malformed record is skipped whole.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "content/Metafile.h"
#include "content/ScopeGuards.h"
#include "platform/gdi/Bitmap.h"

namespace velmo {

namespace {

// At most this many bands for one rectangle gradient and squares for one
// triangle gradient; a larger gradient is drawn with a coarser step.
constexpr int64_t kMaxGradientBands = 1024;
constexpr int64_t kMaxGradientSquares = 65536;
// Bands, squares and rows of all the gradients of one conversion together;
// past it every gradient is drawn with as few as its remaining share allows.
constexpr int64_t kGradientBudget = int64_t(1) << 21;

// The points of a record: 8 bytes each (32-bit x, y) or 4 (16-bit x, y).
class TPointList {
public:
    TPointList(const TEmfFields& R, size_t At, uint64_t Count, bool Small)
        : FFields(R.Span(At, Count, Small ? 4 : 8)), FSmall(Small) {}
    size_t Count() const { return FFields.Size() / (FSmall ? 4 : 8); }
    size_t ByteSize() const { return FFields.Size(); }
    double X(size_t I) const { return FSmall ? FFields.I16(I * 4) : FFields.I32(I * 8); }
    double Y(size_t I) const { return FSmall ? FFields.I16(I * 4 + 2) : FFields.I32(I * 8 + 4); }

private:
    TEmfFields FFields;
    bool FSmall;
};

// The path operations of the handlers on mapped points.
class TPathWriter {
public:
    TPathWriter(TPDFMetafile& M, const TPointList& P) : M(M), P(P) {}
    double X(size_t I) const { return M.MapX(P.X(I), P.Y(I)); }
    double Y(size_t I) const { return M.MapY(P.X(I), P.Y(I)); }
    void Start(size_t I) { M.FPainter->StartPath(X(I), Y(I)); }
    void Move(size_t I) { M.FPainter->MovePath(X(I), Y(I)); }
    void Line(size_t I) { M.FPainter->AddLineToPath(X(I), Y(I)); }
    void LinesFrom(size_t From) {
        for (size_t I = From; I < P.Count(); ++I) Line(I);
    }
    void Curve(size_t I) {
        M.FPainter->AddCurveToPath(X(I), Y(I), X(I + 1), Y(I + 1), X(I + 2), Y(I + 2));
    }
    // One segment per complete group of three points from From; one or two
    // points left over add nothing.
    void CurvesFrom(size_t From) {
        for (size_t I = From; I + 3 <= P.Count(); I += 3) Curve(I);
    }
    // The current position becomes point I.
    void SetCurrent(size_t I) {
        M.FXPos = X(I);
        M.FYPos = Y(I);
        M.WFXPos = int32_t(P.X(I));
        M.WFYPos = int32_t(P.Y(I));
    }

private:
    TPDFMetafile& M;
    const TPointList& P;
};

void SetFill(TPDFPainter& P, TColor C) {
    P.SetFillColor((C & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, ((C >> 16) & 0xFF) / 255.0);
}

// Rounds halves to the even neighbour.
double RoundEven(double V) { return std::nearbyint(V); }

// A colour component of a gradient walk as a byte; a value the walk carried
// past the ends of the range (or one that is no number) is held at the end.
uint32_t ComponentByte(double V) {
    if (!(V > 0)) return 0;
    if (V >= 255) return 255;
    return uint32_t(std::nearbyint(V));
}

using TGV = TPDFMetafile::TGradientVertex;

TGV Difference(const TGV& From, const TGV& To) {
    return {To.X - From.X, To.Y - From.Y, To.Red - From.Red, To.Green - From.Green,
            To.Blue - From.Blue};
}

// The change of x and the components per unit of y along the edge.
TGV PerUnitOfY(const TGV& From, const TGV& To) {
    TGV D = Difference(From, To);
    const double H = D.Y;
    D.X /= H, D.Red /= H, D.Green /= H, D.Blue /= H;
    return D;
}

// Walks the rows of a triangle sorted by y, Step units apart, and calls
// Plot for every square of every row, Step units apart too. With Clip, a
// row is held inside the triangle's x range [MinX, MaxX] (the exact walk
// may run past it). Stops (false) as soon as Plot refuses a square or the
// rows outnumber MaxRows; Work counts the rows and squares gone through.
struct TTriangleWalk {
    double Step = 1;
    int64_t MaxRows = 0;
    bool Clip = false;
    double MinX = 0, MaxX = 0;
    int64_t Work = 0;
};

template <class TPlot>
bool WalkTriangle(const TGV& V0, const TGV& V1, const TGV& V2, TTriangleWalk& T, TPlot&& Plot) {
    const double Step = T.Step;
    const TGV E01 = V1.Y > V0.Y ? PerUnitOfY(V0, V1) : Difference(V0, V1);
    const TGV E02 = V2.Y > V0.Y ? PerUnitOfY(V0, V2) : TGV{};
    const TGV E12 = V2.Y > V1.Y ? PerUnitOfY(V1, V2) : TGV{};
    TGV L = V0, R = V0;
    int64_t Rows = 0;
    auto Row = [&]() {
        ++T.Work;
        if (++Rows > T.MaxRows) return false;
        double SR = 0, SG = 0, SB = 0;
        if (R.X > L.X) {
            const double W = R.X - L.X;
            SR = (R.Red - L.Red) / W, SG = (R.Green - L.Green) / W, SB = (R.Blue - L.Blue) / W;
            if (!std::isfinite(SR) || !std::isfinite(SG) || !std::isfinite(SB)) SR = SG = SB = 0;
        }
        TGV P = L;
        double End = R.X;
        if (T.Clip) {
            if (P.X < T.MinX) {
                const double D = T.MinX - P.X;
                P.Red += SR * D, P.Green += SG * D, P.Blue += SB * D;
                P.X = T.MinX;
            }
            End = std::min(End, T.MaxX);
        }
        while (std::nearbyint(P.X) < End) {
            ++T.Work;
            if (!Plot(P)) return false;
            P.Red += SR * Step, P.Green += SG * Step, P.Blue += SB * Step;
            P.X += Step;
        }
        return true;
    };
    auto Advance = [Step](TGV& W, const TGV& E) {
        W.X += E.X * Step, W.Red += E.Red * Step, W.Green += E.Green * Step;
        W.Blue += E.Blue * Step;
        W.Y += Step;
    };
    if (E01.X > E02.X) {
        while (L.Y <= V1.Y) {
            if (!Row()) return false;
            Advance(L, E02), Advance(R, E01);
        }
        R = V1;
        while (L.Y < V2.Y) {
            if (!Row()) return false;
            Advance(L, E02), Advance(R, E12);
        }
    } else {
        while (L.Y <= V1.Y) {
            if (!Row()) return false;
            Advance(L, E01), Advance(R, E02);
        }
        L = V1;
        while (std::nearbyint(L.Y) <= V2.Y) {
            if (!Row()) return false;
            Advance(L, E12), Advance(R, E02);
        }
    }
    return true;
}

// The step of a clipped walk over a triangle Height units tall and Width
// wide that writes at most MaxSquares: a walk has at most Height / Step + 3
// rows of at most Width / Step + 2 squares.
double CoarseStep(double Height, double Width, int64_t MaxSquares) {
    const double Max = double(MaxSquares);
    auto Fits = [&](double S) { return (Height / S + 3) * (Width / S + 2) <= Max; };
    if (!Fits(std::max(Height, Width) + 1)) return std::max(Height, Width) + 1;
    double S = std::max({1.0, std::floor(std::sqrt(Height * Width / Max)),
                         std::floor(2 * Height / Max), std::floor(3 * Width / Max)});
    for (int I = 0; I < 1000 && !Fits(S); ++I) S = std::max(S + 1, std::ceil(S * 1.1));
    return S;
}

}  // namespace

void TPDFMetafile::PaintByFillMode(bool Fill, bool Outline) {
    if (FFillMode == 1)
        FPainter->DrawPathEvenOdd(Fill, Outline);
    else
        FPainter->DrawPath(Fill, Outline);
}

// ---------------------------------------------------------------------------
// Path brackets and the current position

void TPDFMetafile::DoPathBracket(const TEmfFields& R) {
    switch (R.Type()) {
        case 59:  // EMR_BEGINPATH
            FInPath = true;
            FPathStarted = false;
            break;
        case 60:  // EMR_ENDPATH: the path stays for the record that follows
            FInPath = false;
            FPathStarted = false;
            break;
        case 61:  // EMR_CLOSEFIGURE
            FPainter->ClosePath();
            break;
        case 62:  // EMR_FILLPATH
            if (FFillMode == 1)
                FPainter->DrawPathEvenOdd(FHasFill, false);
            else
                FPainter->DrawPath(FHasFill, false);
            FInPath = false;
            FPathStarted = false;
            break;
        case 63:  // EMR_STROKEANDFILLPATH
            FPainter->DrawPath(true, true);
            break;
        case 64:  // EMR_STROKEPATH
            FPainter->DrawPath(false, true);
            break;
        case 68:  // EMR_ABORTPATH
            FPainter->AbortPath();
            break;
        default:
            break;
    }
}

void TPDFMetafile::DoMoveTo(const TEmfFields& R) {
    const int32_t X = R.I32(8), Y = R.I32(12);
    if (FInPath) {
        FPainter->MovePath(MapX(X, Y), MapY(X, Y));
        return;
    }
    FXPos = MapX(X, Y), FYPos = MapY(X, Y);
    WFXPos = X, WFYPos = Y;
}

void TPDFMetafile::DoLineTo(const TEmfFields& R) {
    const int32_t X = R.I32(8), Y = R.I32(12);
    if (FInPath) {
        FPainter->AddLineToPath(MapX(X, Y), MapY(X, Y));
        return;
    }
    if (FHasPen) FPainter->DrawLine(FXPos, FYPos, MapX(X, Y), MapY(X, Y));
    FXPos = MapX(X, Y), FYPos = MapY(X, Y);
    WFXPos = X, WFYPos = Y;
}

// ---------------------------------------------------------------------------
// Polylines, polygons and Béziers

void TPDFMetafile::DoPoly(const TEmfFields& R) {
    const uint32_t Type = R.Type();
    const bool Small = Type >= 85;
    const int32_t N = R.I32(24);
    if (N <= 0) return;
    const TPointList Points(R, 28, uint32_t(N), Small);
    TPathWriter W(*this, Points);
    const size_t Last = Points.Count() - 1;
    switch (Small ? Type - 83 : Type) {
        case 2:  // EMR_POLYBEZIER(16)
            if (FInPath) {
                W.Move(0);
                W.CurvesFrom(1);
            } else {
                W.Start(0);
                W.CurvesFrom(1);
                PaintByFillMode(FHasFill, FHasPen);
            }
            break;
        case 5:  // EMR_POLYBEZIERTO(16)
            if (!FInPath) FPainter->StartPath(FXPos, FYPos);
            W.CurvesFrom(0);
            if (!FInPath) PaintByFillMode(FHasFill, FHasPen);
            W.SetCurrent(Last);
            break;
        case 3:  // EMR_POLYGON(16)
            if (FInPath) {
                if (!FPathStarted) {
                    W.Start(0);
                    FPathStarted = true;
                    // The 16-bit record draws a line to its first point as well.
                    W.LinesFrom(Small ? 0 : 1);
                } else {
                    W.LinesFrom(0);
                }
            } else {
                W.Start(0);
                W.LinesFrom(1);
                FPainter->ClosePath();
                PaintByFillMode(FHasFill, FHasPen);
            }
            break;
        case 4:  // EMR_POLYLINE(16)
            if (FInPath && (!Small || FPathStarted)) {
                W.LinesFrom(0);
            } else {
                W.Start(0);
                W.LinesFrom(1);
                // Only the 32-bit record closes its figure.
                if (!Small) FPainter->ClosePath();
                FPainter->DrawPath(FHasFill, FHasPen);
            }
            break;
        case 6:  // EMR_POLYLINETO(16)
            if (FInPath) {
                W.LinesFrom(0);
            } else {
                // A horizontal first segment leaves the picture without a
                // pen until the next one is selected.
                if (!Small && N >= 2 && Points.Y(0) == Points.Y(1)) FHasPen = false;
                W.Start(0);
                W.LinesFrom(1);
                FPainter->ClosePath();
                FPainter->DrawPath(false, true);
            }
            W.SetCurrent(Last);
            break;
        default:
            break;
    }
}

void TPDFMetafile::DoPolyPoly(const TEmfFields& R) {
    const uint32_t Type = R.Type();
    const bool Small = Type >= 90;
    const int32_t Polys = R.I32(24);
    if (Polys <= 0) return;
    const TEmfFields Counts(R.Span(32, uint32_t(Polys), 4));
    const TPointList Points(R, 32 + Counts.Size(), R.U32(28), Small);
    // Every figure's points must lie among those the record holds.
    uint64_t Used = 0;
    for (int32_t K = 0; K < Polys; ++K) {
        Used += Counts.U32(size_t(K) * 4);
        if (Used > Points.Count()) throw EEmfRecord("a figure has more points than remain");
    }
    TPathWriter W(*this, Points);
    const bool Polygon = Type == 8 || Type == 91;
    if (Polygon) FPathStarted = false;
    size_t First = 0;
    for (int32_t K = 0; K < Polys; ++K) {
        const size_t Count = Counts.U32(size_t(K) * 4);
        if (Polygon) {
            if (Count > 0) {
                if (!FPathStarted) {
                    W.Start(First);
                    FPathStarted = true;
                } else {
                    W.Move(First);
                }
                for (size_t I = First; I < First + Count; ++I) W.Line(I);
            }
        } else {
            for (size_t I = First + 1; I < First + Count; ++I)
                FPainter->DrawLine(W.X(I - 1), W.Y(I - 1), W.X(I), W.Y(I));
        }
        First += Count;
    }
    if (Polygon) {
        // Only the last figure is closed.
        FPainter->ClosePath();
        PaintByFillMode(FHasFill, FHasPen);
        FInPath = false;
    }
}

void TPDFMetafile::DoPolyDraw(const TEmfFields& R) {
    const bool Small = R.Type() == 92;
    const int32_t N = R.I32(24);
    if (N <= 0) return;
    const TPointList Points(R, 28, uint32_t(N), Small);
    const std::string_view Kinds = R.Span(28 + Points.ByteSize(), uint32_t(N), 1);
    TPathWriter W(*this, Points);
    size_t Pending = 0;  // points of the Bézier group begun so far
    for (size_t I = 0; I < Kinds.size(); ++I) {
        const uint8_t Kind = uint8_t(Kinds[I]);
        switch (Kind) {
            case 6:
            case 7:
                if (Small) {
                    // Outside a bracket a move starts over: figures before it
                    // are dropped.
                    if (FInPath)
                        W.Move(I);
                    else
                        W.Start(I);
                } else if (!FPathStarted) {
                    W.Start(I);
                    FPathStarted = true;
                } else {
                    W.Move(I);
                }
                break;
            case 2:
            case 3:
                W.Line(I);
                break;
            case 4:
            case 5:
                if (++Pending == 3) {
                    W.Curve(I - 2);
                    Pending = 0;
                }
                break;
            default:
                break;
        }
        if (Kind == 1 || Kind == 3 || Kind == 5 || Kind == 7) FPainter->ClosePath();
    }
    if (!FInPath) PaintByFillMode(FHasFill, FHasPen);
}

// ---------------------------------------------------------------------------
// Rectangles, ellipses and arcs

void TPDFMetafile::DoRectangle(const TEmfFields& R) {
    const double L = R.I32(8), T = R.I32(12), Rt = R.I32(16), B = R.I32(20);
    if (!FHasFill && !FHasPen) return;
    FPainter->Rectangle(MapX(L, T), MapY(L, T), MapWidth(Rt - L), MapHeight(B - T), FHasFill,
                        FHasPen);
}

void TPDFMetafile::DoRoundRect(const TEmfFields& R) {
    const double L = R.I32(8), T = R.I32(12), Rt = R.I32(16), B = R.I32(20);
    const double CornerW = R.I32(24), CornerH = R.I32(28);
    if (!FHasFill && !FHasPen) return;
    FPainter->RoundedRect(MapX(L, T), MapY(L, T), MapWidth(Rt - L), MapHeight(B - T),
                          MapWidth(RoundEven(CornerW / 2)), MapHeight(RoundEven(CornerH / 2)),
                          FHasFill, FHasPen);
}

void TPDFMetafile::DoEllipse(const TEmfFields& R) {
    const double L = R.I32(8), T = R.I32(12), Rt = R.I32(16), B = R.I32(20);
    const double CX = L + (Rt - L) / 2, CY = T + (B - T) / 2;
    FPainter->Ellipse(MapX(CX, CY), MapY(CX, CY), MapWidth(Rt - L), MapHeight(B - T), FHasFill,
                      FHasPen);
}

void TPDFMetafile::DoArc(const TEmfFields& R) {
    const uint32_t Type = R.Type();
    const int64_t L = R.I32(8), T = R.I32(12), Rt = R.I32(16), B = R.I32(20);
    const double SX = R.I32(24), SY = R.I32(28), EX = R.I32(32), EY = R.I32(36);
    // EMR_ARC and EMR_PIE count both edges of their box.
    const bool Inclusive = Type == 45 || Type == 47;
    const int64_t W = Rt - L + (Inclusive ? 1 : 0), H = B - T + (Inclusive ? 1 : 0);
    const double LX = double(L + W / 2), LY = double(T + H / 2);
    const double CX = MapX(LX, LY), CY = MapY(LX, LY);
    const double A1 = PointAngle(CX, CY, MapX(SX, SY), MapY(SX, SY));
    const double A2 = PointAngle(CX, CY, MapX(EX, EY), MapY(EX, EY));
    const bool Ccw = FArcDirection == 1;
    FPainter->EllipticArc(CX, CY, MapWidth(double(W)), MapHeight(double(H)), Ccw ? A1 : A2,
                          Ccw ? A2 : A1, Type == 47, FHasFill, FHasPen, Type == 46);
    if (Type == 55) {
        FXPos = MapX(EX, EY), FYPos = MapY(EX, EY);
        WFXPos = int32_t(EX), WFYPos = int32_t(EY);
    }
}

void TPDFMetafile::DoAngleArc(const TEmfFields& R) {
    const double X = R.I32(8), Y = R.I32(12), Radius = R.U32(16);
    const double Start = R.F32(20), Sweep = R.F32(24);
    if (!std::isfinite(Start) || !std::isfinite(Sweep))
        throw EEmfRecord("an angle that is no number");
    const double End = Start + Sweep;
    const bool Ccw = FArcDirection == 1;
    FPainter->Arc(MapX(X, Y), MapY(X, Y), MapWidth(Radius), Ccw ? End : Start, Ccw ? Start : End,
                  false, FHasFill, FHasPen, false);
}

double TPDFMetafile::PointAngle(double CenterX, double CenterY, double X, double Y) {
    if (!std::isfinite(CenterX) || !std::isfinite(CenterY) || !std::isfinite(X) ||
        !std::isfinite(Y))
        return 0;
    // A point level with or straight above the centre is nudged off its
    // axis: the angle never divides by zero.
    double CY = CenterY, CX = CenterX;
    double DY = std::fabs(Y - CenterY);
    if (DY == 0) {
        DY = 1e-7;
        CY = CenterY + 1e-7;
    }
    if (X == CenterX && Y == CenterY) return 0;
    double DX = std::fabs(X - CenterX);
    if (DX == 0) {
        DX = 1e-7;
        CX = CenterX + 1e-7;
    }
    double A = std::atan(DY / DX) * 57.29577951;
    if (X < CX && Y > CY)
        A = 180 - A;
    else if (X < CX && Y < CY)
        A = A + 180;
    else if (X > CX && Y < CY)
        A = 360 - A;
    return NormalizeAngle(A);
}

double TPDFMetafile::NormalizeAngle(double A) {
    if (!std::isfinite(A)) return 0;
    // Far from the circle's range one division replaces the turns a loop
    // would take (or never finish).
    if (std::fabs(A) >= 360.0 * 64) A = std::fmod(A, 360.0);
    while (A >= 360) A -= 360;
    while (A < 0) A += 360;
    return A;
}

// ---------------------------------------------------------------------------
// Pixels and regions

void TPDFMetafile::DoSetPixel(const TEmfFields& R) {
    const double X = R.I32(8), Y = R.I32(12);
    const TColor C = ColorRefToRGB(R.U32(16));
    const std::string Kept = FPainter->FillColorLine;
    SetFill(*FPainter, C);
    FPainter->Rectangle(MapX(X - 1, Y - 1), MapY(X - 1, Y - 1), MapWidth(3), MapHeight(3), true,
                        false);
    FPainter->SetFillColor(Kept);
}

void TPDFMetafile::DoFillRgn(const TEmfFields& R) {
    const uint32_t DataSize = R.U32(24);
    const uint32_t Brush = R.U32(28);
    const TEmfFields Rects(DataSize != 0 ? R.Span(64, R.U32(40), 16) : std::string_view());
    const std::string Kept = FPainter->FillColorLine;
    TAtExit Restore([this, &Kept] { FPainter->SetFillColor(Kept); });
    if (DataSize == 0) return;
    // The selection stays in effect after the record.
    if (Brush & 0x80000000u)
        SelectStockObject(int32_t(Brush & 0x7FFFFFFFu), Brush);
    else
        SelectObjectByHandle(Brush);
    SetFill(*FPainter, FFillColor);
    for (size_t At = 0; At < Rects.Size(); At += 16) {
        const double L = Rects.I32(At), T = Rects.I32(At + 4);
        const double Rt = Rects.I32(At + 8), B = Rects.I32(At + 12);
        FPainter->Rectangle(MapX(L, T), MapY(L, T), MapWidth(Rt - L), MapHeight(B - T), FHasFill,
                            false);
    }
}

// ---------------------------------------------------------------------------
// Clipping

void TPDFMetafile::DoIntersectClipRect(const TEmfFields& R) {
    const double L = R.I32(8), T = R.I32(12), Rt = R.I32(16), B = R.I32(20);
    CloseClipLevels(true);
    // An empty rectangle only removes clipping. Any other replaces every
    // earlier clip.
    if (L == 0 && T == 0 && Rt == 0 && B == 0) return;
    FStateCounter = 1;
    FPainter->SaveState();
    FPainter->StartPath(MapX(L, T), MapY(L, T));
    FPainter->AddLineToPath(MapX(Rt, T), MapY(Rt, T));
    FPainter->AddLineToPath(MapX(Rt, B), MapY(Rt, B));
    FPainter->AddLineToPath(MapX(L, B), MapY(L, B));
    FPainter->ClosePath();
    FPainter->SetClippingPath();
}

void TPDFMetafile::DoExtSelectClipRgn(const TEmfFields& R) {
    const uint32_t DataSize = R.U32(8);
    const int32_t Mode = R.I32(12);
    if (Mode != 1 && Mode != 2 && Mode != 5) return;  // RGN_XOR and RGN_DIFF are not followed
    const TEmfFields Rects(DataSize != 0 ? R.Span(48, R.U32(24), 16) : std::string_view());
    if (Mode == 5) {
        const std::string State = FPainter->GetState();
        CloseClipLevels(false);
        FPainter->SetState(State);
    }
    if (Rects.Size() == 0) return;
    ++FStateCounter;
    FPainter->SaveState();
    FPathStarted = false;
    const double OX = FTrans.WinOrgX, OY = FTrans.WinOrgY;
    bool Made = false;
    for (size_t At = 0; At < Rects.Size(); At += 16) {
        const double L = Rects.I32(At) + OX, T = Rects.I32(At + 4) + OY;
        const double Rt = Rects.I32(At + 8) + OX, B = Rects.I32(At + 12) + OY;
        if (L == 0 && T == 0 && Rt == 0 && B == 0) continue;
        if (!FPathStarted) {
            FPainter->StartPath(DeviceMapX(L, T), DeviceMapY(L, T));
            FPathStarted = true;
        } else {
            FPainter->MovePath(DeviceMapX(L, T), DeviceMapY(L, T));
        }
        FPainter->AddLineToPath(DeviceMapX(Rt, T), DeviceMapY(Rt, T));
        FPainter->AddLineToPath(DeviceMapX(Rt, B), DeviceMapY(Rt, B));
        FPainter->AddLineToPath(DeviceMapX(L, B), DeviceMapY(L, B));
        FPainter->ClosePath();
        Made = true;
    }
    if (!Made) return;
    if (Mode == 2)
        FPainter->SetClippingPathEvenOdd();
    else
        FPainter->SetClippingPath();
}

void TPDFMetafile::DoSelectClipPath(const TEmfFields& R) {
    switch (R.I32(8)) {
        case 5: {
            const std::string State = FPainter->GetState();
            CloseClipLevels(false);
            FPainter->SetState(State);
            ++FStateCounter;
            FPainter->SaveState();
            FPainter->SetClippingPath();
            break;
        }
        case 1:
            ++FStateCounter;
            FPainter->SaveState();
            FPainter->SetClippingPathEvenOdd();
            break;
        case 2:
            ++FStateCounter;
            FPainter->SaveState();
            FPainter->SetClippingPath();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Gradient fills

void TPDFMetafile::PlotGradientPixel(const TGradientVertex& P, double Step) {
    const TColor C = ColorRefToRGB(ComponentByte(P.Red) | ComponentByte(P.Green) << 8 |
                                   ComponentByte(P.Blue) << 16);
    SetFill(*FPainter, C);
    const double X = std::nearbyint(P.X) - 1, Y = std::nearbyint(P.Y) - 1;
    FPainter->Rectangle(MapX(X, Y), MapY(X, Y), MapWidth(Step + 2), MapHeight(Step + 2), true,
                        false);
}

void TPDFMetafile::FillGradientTriangle(TGradientVertex V0, TGradientVertex V1, TGradientVertex V2,
                                        int64_t MaxSquares) {
    if (V0.Y > V1.Y) std::swap(V0, V1);
    if (V0.Y > V2.Y) std::swap(V0, V2);
    if (V1.Y > V2.Y) std::swap(V1, V2);
    MaxSquares = std::max<int64_t>(MaxSquares, 1);
    // One square per logical unit when that stays within MaxSquares: a
    // counting walk tells. Otherwise the step grows and the rows are held
    // inside the triangle's x range.
    TTriangleWalk T;
    T.MaxRows = MaxSquares + 8;
    int64_t Count = 0;
    const bool Exact =
        WalkTriangle(V0, V1, V2, T, [&](const TGV&) { return ++Count <= MaxSquares; });
    if (!Exact) {
        T.Clip = true;
        T.MinX = std::min({V0.X, V1.X, V2.X});
        T.MaxX = std::max({V0.X, V1.X, V2.X});
        T.Step = CoarseStep(V2.Y - V0.Y, T.MaxX - T.MinX, MaxSquares);
    }
    int64_t Written = 0;
    WalkTriangle(V0, V1, V2, T, [&](const TGV& P) {
        // Only a budget too small for a triangle's three rows ever stops here.
        if (Written >= MaxSquares) return false;
        PlotGradientPixel(P, T.Step);
        ++Written;
        return true;
    });
    FGradientWork += T.Work;
}

void TPDFMetafile::DoGradientFill(const TEmfFields& R) {
    const uint32_t VertexCount = R.U32(24), ShapeCount = R.U32(28), Mode = R.U32(32);
    if (Mode > 2) return;
    const TEmfFields Vertices(R.Span(36, VertexCount, 16));
    const size_t Corners = Mode == 2 ? 3 : 2;
    const TEmfFields Shapes(R.Span(36 + Vertices.Size(), ShapeCount, Corners * 4));
    for (size_t At = 0; At < Shapes.Size(); At += 4)
        if (Shapes.U32(At) >= VertexCount) throw EEmfRecord("a gradient names a missing vertex");
    auto Vertex = [&Vertices](uint32_t Index) {
        const size_t At = size_t(Index) * 16;
        return TGradientVertex{double(Vertices.I32(At)), double(Vertices.I32(At + 4)),
                               double(Vertices.U16(At + 8) >> 8),
                               double(Vertices.U16(At + 10) >> 8),
                               double(Vertices.U16(At + 12) >> 8)};
    };
    // A shape's share of what is left of the budget.
    auto Share = [this](int64_t Max, int64_t Passes) {
        return std::clamp<int64_t>((kGradientBudget - FGradientWork) / Passes, 1, Max);
    };

    const std::string KeptFill = FPainter->FillColorLine, KeptLine = FPainter->LineColorLine;
    const double KeptWidth = FPainter->LineWidth;
    const std::string KeptWidthLine = FPainter->LineWidthLine;
    bool WidthSet = false;
    // The bands' width is the gradient's own: the pen's comes back with the
    // colours.
    TAtExit Restore([&] {
        FPainter->SetLineColor(KeptLine);
        FPainter->SetFillColor(KeptFill);
        if (WidthSet) {
            FPainter->LineWidth = KeptWidth;
            FPainter->LineWidthLine = KeptWidthLine;
            FPainter->LineWidthChanged = true;
        }
    });

    for (size_t At = 0; At < Shapes.Size(); At += Corners * 4) {
        if (Mode == 2) {
            // The counting walk and the drawing one each take a share.
            FillGradientTriangle(Vertex(Shapes.U32(At)), Vertex(Shapes.U32(At + 4)),
                                 Vertex(Shapes.U32(At + 8)), Share(kMaxGradientSquares, 2));
            continue;
        }
        const TGradientVertex A = Vertex(Shapes.U32(At)), B = Vertex(Shapes.U32(At + 4));
        if (A.Red == B.Red && A.Green == B.Green && A.Blue == B.Blue) {
            FPainter->SetFillColor(A.Red / 256, A.Green / 256, A.Blue / 256);
            FPainter->Rectangle(MapX(A.X, A.Y), MapY(A.X, A.Y), MapWidth(B.X - A.X),
                                MapHeight(B.Y - A.Y), true, false);
            ++FGradientWork;
            continue;
        }
        // Mode 0 bands run across x, mode 1 across y; the band of B itself
        // is not drawn.
        const bool Across = Mode == 0;
        const double From = Across ? A.X : A.Y, To = Across ? B.X : B.Y;
        const double Span = std::fabs(To - From);
        if (Span == 0) continue;
        const double Dir = To > From ? 1 : -1;
        const int64_t MaxBands = Share(kMaxGradientBands, 1);
        // Past the band limit each band covers Step units.
        const double Step = Span <= double(MaxBands) ? 1 : std::ceil(Span / double(MaxBands));
        const double DR = (B.Red - A.Red) / Span * Step, DG = (B.Green - A.Green) / Span * Step,
                     DB = (B.Blue - A.Blue) / Span * Step;
        FPainter->SetLineWidth(std::fabs(MapHeight(Step + 1)));
        WidthSet = true;
        double Red = A.Red, Green = A.Green, Blue = A.Blue;
        int64_t Bands = 0;
        for (double V = From; Dir * (To - V) > 0 && Bands < MaxBands; V += Dir * Step, ++Bands) {
            FPainter->SetLineColor(Red / 256, Green / 256, Blue / 256);
            // A band is centred on its Step units, the last one moved back
            // so that it ends where the gradient ends.
            const double Cell = Dir * (To - V) < Step ? To - Dir * Step : V;
            const double C = Cell + Dir * (Step - 1) / 2;
            if (Across)
                FPainter->DrawLine(MapX(C, A.Y), MapY(C, A.Y), MapX(C, B.Y), MapY(C, B.Y));
            else
                FPainter->DrawLine(MapX(A.X, C), MapY(A.X, C), MapX(B.X, C), MapY(B.X, C));
            Red += DR, Green += DG, Blue += DB;
        }
        FGradientWork += Bands;
    }
}

}  // namespace velmo
