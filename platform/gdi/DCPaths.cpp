// Drawing with pens and brushes: paths, lines, polygons and fills, and the
// coverage masks they are painted through.
#include "platform/gdi/DC.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gdi/CairoLibrary.h"
#include "platform/gdi/DCInternal.h"
#include "platform/gdi/PixmanLibrary.h"

namespace velmo {

using namespace dcimpl;

namespace {

// Elements above this make the path calls fail instead of growing further.
constexpr size_t MaxPathElements = size_t(1) << 22;

// A path in logical units, moved to bitmap pixels.
std::vector<TPathElement> Shifted(const TMemoryDc& D, std::vector<TPathElement> Path) {
    if (D.ShiftX() || D.ShiftY())
        for (TPathElement& E : Path) {
            E.X += D.ShiftX();
            E.Y += D.ShiftY();
        }
    return Path;
}

// The value of a colour in the pixel format of B.
uint32_t ValueOf(const TBitmap& B, COLORREF Color) {
    return IsIndexed(B) ? TNearest(B)(Packed(Color)) : Packed(Color);
}

// Paints every pixel of Area (in B) with the brush.
void PaintRegion(TBitmap& B, const TRegion& Area, const TBrushPaint& Brush) {
    int N = 0;
    const pixman_box32_t* Boxes = vpixman::pixman_region32_rectangles(Area.Mut(), &N);
    uint32_t V = 0;
    // A plain brush on 24 or 32 bits fills rows whole: the page background
    // is filled so, every page.
    const int Bytes = B.PixelFormat() == pf24bit ? 3 : B.PixelFormat() == pf32bit ? 4 : 0;
    if (Bytes != 0 && Brush.Solid(V)) {
        std::vector<uint8_t> Row;
        for (int I = 0; I < N; ++I) {
            const int X1 = std::max(Boxes[I].x1, 0), X2 = std::min(Boxes[I].x2, B.Width());
            if (X2 <= X1) continue;
            Row.resize(size_t(X2 - X1) * size_t(Bytes));
            for (size_t K = 0; K < Row.size(); K += size_t(Bytes))
                for (int C = 0; C < Bytes; ++C) Row[K + size_t(C)] = uint8_t(V >> (8 * C));
            for (int Y = std::max(Boxes[I].y1, 0); Y < std::min(Boxes[I].y2, B.Height()); ++Y)
                std::memcpy(B.ScanLine(Y) + size_t(X1) * size_t(Bytes), Row.data(), Row.size());
        }
        return;
    }
    for (int I = 0; I < N; ++I)
        for (int Y = Boxes[I].y1; Y < Boxes[I].y2; ++Y)
            for (int X = Boxes[I].x1; X < Boxes[I].x2; ++X)
                if (Brush.At(X, Y, V)) WriteValue(B, X, Y, V);
}

// How a pen strokes: a geometric pen as an outline of Width with its cap
// and join, a cosmetic one as one-pixel lines; Dashes as the pen holds them.
struct TPenShape {
    bool Geometric = false;
    double Width = 1;
    cairo_line_cap_t Cap = CAIRO_LINE_CAP_ROUND;
    cairo_line_join_t Join = CAIRO_LINE_JOIN_ROUND;
    const std::vector<double>* Dashes = nullptr;
    bool Dashed() const { return Dashes && !Dashes->empty(); }
};

// The position in a dash pattern (on and off lengths, an even count with a
// positive sum) as a figure is walked.
class TDashWalk {
public:
    explicit TDashWalk(const std::vector<double>& Dashes) : FD(Dashes) {
        for (double V : FD) FPeriod += V;
        Restart();
    }
    void Restart() {
        FI = 0;
        FLeft = FD[0];
    }
    bool On() const { return (FI & 1) == 0; }
    // The length left of the current entry, moving past entries used up.
    double Left() {
        while (FLeft <= 0) Next();
        return FLeft;
    }
    void Use(double Length) { FLeft -= Length; }
    // Moves on by Length without visiting every dash on the way.
    void Skip(double Length) {
        if (Length < FLeft) {
            FLeft -= Length;
            return;
        }
        Length = std::fmod(Length - FLeft, FPeriod);
        Next();
        while (Length >= FLeft) {
            Length -= FLeft;
            Next();
        }
        FLeft -= Length;
    }

private:
    void Next() {
        FI = (FI + 1) % FD.size();
        FLeft = FD[FI];
    }
    const std::vector<double>& FD;
    double FPeriod = 0;
    size_t FI = 0;
    double FLeft = 0;
};

// Path coordinates are cut to this, within the range cairo holds exactly.
constexpr double PathLimit = double(1 << 22);

// The steps of a one-pixel line from (X0, Y0) to (X1, Y1), the end pixel
// left out: step K moves K pixels along the longer axis and lands, on the
// shorter one, on the pixel nearest the true line (a half rounded on). This
// is where the error-term walk in TMask::Line stands after K steps, so a
// walk can start at any step. Coordinates come from paths cut to PathLimit,
// so every product here stays far inside 64 bits.
struct TLineSteps {
    TLineSteps(int64_t FromX, int64_t FromY, int64_t ToX, int64_t ToY)
        : X0(FromX),
          Y0(FromY),
          A(ToX > FromX ? ToX - FromX : FromX - ToX),
          B(ToY > FromY ? ToY - FromY : FromY - ToY),
          Sx(FromX < ToX ? 1 : -1),
          Sy(FromY < ToY ? 1 : -1),
          Steps(std::max(A, B)) {}

    // The pixel of step K and the walk's error term there.
    void At(int64_t K, int64_t& X, int64_t& Y, int64_t& Err) const {
        const int64_t I = A >= B ? K : Nearest(K, A, B);
        const int64_t J = A >= B ? Nearest(K, B, A) : K;
        X = X0 + Sx * I;
        Y = Y0 + Sy * J;
        Err = A * (J + 1) - B * (I + 1);
    }

    // The first and last steps whose pixel may lie in the box Left .. Right
    // by Top .. Bottom (inclusive); First > Last when none can.
    std::pair<int64_t, int64_t> StepsWithin(int64_t Left, int64_t Top, int64_t Right,
                                            int64_t Bottom) const {
        const std::pair<int64_t, int64_t> None{1, 0};
        if (Steps == 0 || Left > Right || Top > Bottom) return None;
        // The offsets from the start, counted in the line's direction, that
        // fall in Lo .. Hi on one axis.
        auto Offsets = [](int64_t P0, int S, int64_t Lo, int64_t Hi) {
            return S > 0 ? std::pair{Lo - P0, Hi - P0} : std::pair{P0 - Hi, P0 - Lo};
        };
        const bool XMajor = A >= B;
        const auto [MajorLo, MajorHi] =
            XMajor ? Offsets(X0, Sx, Left, Right) : Offsets(Y0, Sy, Top, Bottom);
        auto [MinorLo, MinorHi] =
            XMajor ? Offsets(Y0, Sy, Top, Bottom) : Offsets(X0, Sx, Left, Right);
        const int64_t Minor = XMajor ? B : A;
        MinorLo = std::max<int64_t>(MinorLo, 0);
        MinorHi = std::min(MinorHi, Minor);
        int64_t First = std::max<int64_t>(MajorLo, 0), Last = std::min(MajorHi, Steps - 1);
        if (MinorLo > MinorHi || First > Last) return None;
        if (Minor > 0) {
            // Step K's minor offset is within half a pixel of K * Minor /
            // Steps; a whole pixel of slack keeps rounding on the safe side.
            const double Scale = double(Steps) / double(Minor);
            First = std::max(First, int64_t(std::floor(double(MinorLo - 1) * Scale)));
            Last = std::min(Last, int64_t(std::ceil(double(MinorHi + 1) * Scale)));
        }
        return {First, Last};
    }

    static int64_t Nearest(int64_t K, int64_t Minor, int64_t Major) {
        return (2 * Minor * K + Major) / (2 * Major);
    }

    int64_t X0, Y0, A, B;
    int Sx, Sy;
    int64_t Steps;
};

// An A8 coverage mask over the box Origin .. Origin + size of the device,
// every byte 0 or 255.
class TMask {
public:
    TMask(int X0, int Y0, int W, int H)
        : FX0(X0),
          FY0(Y0),
          FW(W),
          FH(H),
          FSurface(
              vcairo::cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(W, 1), std::max(H, 1))),
          FCr(vcairo::cairo_create(FSurface)) {
        vcairo::cairo_set_antialias(FCr, CAIRO_ANTIALIAS_NONE);
        vcairo::cairo_translate(FCr, -X0, -Y0);
    }
    ~TMask() {
        vcairo::cairo_destroy(FCr);
        vcairo::cairo_surface_destroy(FSurface);
    }
    TMask(const TMask&) = delete;
    TMask& operator=(const TMask&) = delete;

    bool Ok() const {
        return vcairo::cairo_status(FCr) == CAIRO_STATUS_SUCCESS &&
               vcairo::cairo_surface_status(FSurface) == CAIRO_STATUS_SUCCESS;
    }
    cairo_t* Cr() { return FCr; }

    // Builds the path in the context, shifted by Shift, closing open figures
    // when Close is set.
    void SetPath(const std::vector<TPathElement>& Path, double Shift, bool Close) {
        auto C = [](int V) { return std::clamp(double(V), -PathLimit, PathLimit); };
        vcairo::cairo_new_path(FCr);
        bool Open = false;
        for (size_t I = 0; I < Path.size(); ++I) {
            const TPathElement& E = Path[I];
            switch (E.Op) {
                case TPathOp::Move:
                    if (Open && Close) vcairo::cairo_close_path(FCr);
                    vcairo::cairo_move_to(FCr, C(E.X) + Shift, C(E.Y) + Shift);
                    Open = true;
                    break;
                case TPathOp::Line:
                    vcairo::cairo_line_to(FCr, C(E.X) + Shift, C(E.Y) + Shift);
                    break;
                case TPathOp::Bezier:
                    if (I + 2 < Path.size()) {
                        const TPathElement& B = Path[I + 1];
                        const TPathElement& D = Path[I + 2];
                        vcairo::cairo_curve_to(FCr, C(E.X) + Shift, C(E.Y) + Shift, C(B.X) + Shift,
                                               C(B.Y) + Shift, C(D.X) + Shift, C(D.Y) + Shift);
                    }
                    I += 2;
                    break;
                case TPathOp::Close:
                    vcairo::cairo_close_path(FCr);
                    Open = false;
                    break;
            }
        }
        if (Open && Close) vcairo::cairo_close_path(FCr);
    }

    void Fill(const std::vector<TPathElement>& Path, int Mode) {
        SetPath(Path, 0, true);
        vcairo::cairo_set_fill_rule(
            FCr, Mode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        vcairo::cairo_fill(FCr);
    }

    // A mask over the same pixels.
    std::unique_ptr<TMask> Twin() const { return std::make_unique<TMask>(FX0, FY0, FW, FH); }

    // Strokes Path with Pen. With Gaps, the gaps of a dashed pen are covered
    // there (for an OPAQUE background).
    void Stroke(const std::vector<TPathElement>& Path, const TPenShape& Pen, TMask* Gaps) {
        if (Pen.Geometric) {
            // Through pixel centres, so that thin and wide lines share an axis.
            SetPath(Path, 0.5, false);
            vcairo::cairo_set_line_width(FCr, std::max(Pen.Width, 1.0));
            vcairo::cairo_set_line_cap(FCr, Pen.Cap);
            vcairo::cairo_set_line_join(FCr, Pen.Join);
            if (!Pen.Dashed()) {
                vcairo::cairo_stroke(FCr);
                return;
            }
            if (Gaps) {
                Gaps->SetPath(Path, 0.5, false);
                vcairo::cairo_set_line_width(Gaps->FCr, std::max(Pen.Width, 1.0));
                vcairo::cairo_set_line_cap(Gaps->FCr, Pen.Cap);
                vcairo::cairo_set_line_join(Gaps->FCr, Pen.Join);
                vcairo::cairo_stroke(Gaps->FCr);
            }
            DashPath(*Pen.Dashes, Pen.Width);
            vcairo::cairo_stroke(FCr);
            return;
        }
        // One-pixel lines: each flattened segment from its start pixel up to,
        // not including, its end pixel.
        SetPath(Path, 0, false);
        cairo_path_t* Flat = vcairo::cairo_copy_path_flat(FCr);
        vcairo::cairo_new_path(FCr);
        vcairo::cairo_surface_flush(FSurface);
        if (Gaps) vcairo::cairo_surface_flush(Gaps->FSurface);
        std::optional<TDashWalk> Walk;
        if (Pen.Dashed()) Walk.emplace(*Pen.Dashes);
        if (Flat->status == CAIRO_STATUS_SUCCESS) {
            double Fx = 0, Fy = 0, Cx = 0, Cy = 0;
            for (int I = 0; I < Flat->num_data; I += Flat->data[I].header.length) {
                const cairo_path_data_t* D = &Flat->data[I];
                switch (D->header.type) {
                    case CAIRO_PATH_MOVE_TO:
                        Fx = Cx = D[1].point.x;
                        Fy = Cy = D[1].point.y;
                        if (Walk) Walk->Restart();
                        break;
                    case CAIRO_PATH_LINE_TO:
                        Line(Cx, Cy, D[1].point.x, D[1].point.y, Walk ? &*Walk : nullptr, Gaps);
                        Cx = D[1].point.x;
                        Cy = D[1].point.y;
                        break;
                    case CAIRO_PATH_CLOSE_PATH:
                        Line(Cx, Cy, Fx, Fy, Walk ? &*Walk : nullptr, Gaps);
                        Cx = Fx;
                        Cy = Fy;
                        break;
                    default:
                        break;
                }
            }
        }
        vcairo::cairo_path_destroy(Flat);
        vcairo::cairo_surface_mark_dirty(FSurface);
        if (Gaps) vcairo::cairo_surface_mark_dirty(Gaps->FSurface);
    }

    bool Covered(int X, int Y) const {
        const int Lx = X - FX0, Ly = Y - FY0;
        if (Lx < 0 || Ly < 0 || Lx >= FW || Ly >= FH) return false;
        return vcairo::cairo_image_surface_get_data(FSurface)[size_t(Ly) * Stride() + size_t(Lx)] !=
               0;
    }

    // Paints the covered pixels of Area with the brush.
    void Paint(TBitmap& B, const TRegion& Area, const TBrushPaint& Brush) {
        vcairo::cairo_surface_flush(FSurface);
        int N = 0;
        const pixman_box32_t* Boxes = vpixman::pixman_region32_rectangles(Area.Mut(), &N);
        uint32_t V = 0;
        for (int I = 0; I < N; ++I)
            for (int Y = Boxes[I].y1; Y < Boxes[I].y2; ++Y)
                for (int X = Boxes[I].x1; X < Boxes[I].x2; ++X)
                    if (Covered(X, Y) && Brush.At(X, Y, V)) WriteValue(B, X, Y, V);
    }

    // Writes Value to the covered pixels of Area.
    void Paint(TBitmap& B, const TRegion& Area, uint32_t Value) {
        vcairo::cairo_surface_flush(FSurface);
        int N = 0;
        const pixman_box32_t* Boxes = vpixman::pixman_region32_rectangles(Area.Mut(), &N);
        for (int I = 0; I < N; ++I)
            for (int Y = Boxes[I].y1; Y < Boxes[I].y2; ++Y)
                for (int X = Boxes[I].x1; X < Boxes[I].x2; ++X)
                    if (Covered(X, Y)) WriteValue(B, X, Y, Value);
    }

    // The covered pixels as a region.
    TRegion ToRegion() {
        vcairo::cairo_surface_flush(FSurface);
        TRegion Out;
        std::vector<pixman_box32_t> Spans;
        for (int Y = 0; Y < FH; ++Y)
            for (int X = 0; X < FW;) {
                if (!Covered(X + FX0, Y + FY0)) {
                    ++X;
                    continue;
                }
                int E = X;
                while (E < FW && Covered(E + FX0, Y + FY0)) ++E;
                Spans.push_back({X + FX0, Y + FY0, E + FX0, Y + FY0 + 1});
                X = E;
            }
        if (!Spans.empty()) {
            vpixman::pixman_region32_fini(Out.Get());
            vpixman::pixman_region32_init_rects(Out.Get(), Spans.data(), int(Spans.size()));
        }
        return Out;
    }

private:
    size_t Stride() const { return size_t(vcairo::cairo_image_surface_get_stride(FSurface)); }

    void Set(int64_t X, int64_t Y) {
        const int64_t Lx = X - FX0, Ly = Y - FY0;
        if (Lx < 0 || Ly < 0 || Lx >= FW || Ly >= FH) return;
        vcairo::cairo_image_surface_get_data(FSurface)[size_t(Ly) * Stride() + size_t(Lx)] = 0xFF;
    }

    // Replaces the context's path (as SetPath left it) by its dashes: one
    // open subpath per dash, a dash running on across the corners it spans.
    // The pattern restarts with each figure. Segments beyond the mask (with
    // room for the pen) only move the pattern on, so a long path of fine
    // dashes costs what its visible part does.
    void DashPath(const std::vector<double>& Dashes, double Width) {
        cairo_path_t* Flat = vcairo::cairo_copy_path_flat(FCr);
        vcairo::cairo_new_path(FCr);
        if (Flat->status != CAIRO_STATUS_SUCCESS) {
            vcairo::cairo_path_destroy(Flat);
            return;
        }
        const double Room = Width + 4;
        const double BoxL = FX0 - Room, BoxT = FY0 - Room, BoxR = FX0 + FW + Room,
                     BoxB = FY0 + FH + Room;
        TDashWalk Walk(Dashes);
        bool Open = false;
        auto Segment = [&](double Ax, double Ay, double Bx, double By) {
            const double Dx = Bx - Ax, Dy = By - Ay, Length = std::hypot(Dx, Dy);
            if (Length <= 0) return;
            // The part of the segment inside the box (Liang-Barsky).
            double T0 = 0, T1 = 1;
            auto Cut = [&](double P, double Q) {
                if (P == 0) return Q >= 0;
                const double R = Q / P;
                if (P < 0) {
                    if (R > T1) return false;
                    T0 = std::max(T0, R);
                } else {
                    if (R < T0) return false;
                    T1 = std::min(T1, R);
                }
                return true;
            };
            if (!(Cut(-Dx, Ax - BoxL) && Cut(Dx, BoxR - Ax) && Cut(-Dy, Ay - BoxT) &&
                  Cut(Dy, BoxB - Ay))) {
                Walk.Skip(Length);
                Open = false;
                return;
            }
            if (T0 > 0) {
                Walk.Skip(T0 * Length);
                Open = false;
            }
            double At = T0 * Length;
            const double End = T1 * Length;
            while (At < End) {
                const double Step = std::min(Walk.Left(), End - At);
                if (Walk.On()) {
                    if (!Open)
                        vcairo::cairo_move_to(FCr, Ax + Dx * At / Length, Ay + Dy * At / Length);
                    vcairo::cairo_line_to(FCr, Ax + Dx * (At + Step) / Length,
                                          Ay + Dy * (At + Step) / Length);
                    Open = true;
                } else {
                    Open = false;
                }
                Walk.Use(Step);
                At += Step;
            }
            if (T1 < 1) {
                Walk.Skip((1 - T1) * Length);
                Open = false;
            }
        };
        double Fx = 0, Fy = 0, Cx = 0, Cy = 0;
        for (int I = 0; I < Flat->num_data; I += Flat->data[I].header.length) {
            const cairo_path_data_t* D = &Flat->data[I];
            switch (D->header.type) {
                case CAIRO_PATH_MOVE_TO:
                    Fx = Cx = D[1].point.x;
                    Fy = Cy = D[1].point.y;
                    Walk.Restart();
                    Open = false;
                    break;
                case CAIRO_PATH_LINE_TO:
                    Segment(Cx, Cy, D[1].point.x, D[1].point.y);
                    Cx = D[1].point.x;
                    Cy = D[1].point.y;
                    break;
                case CAIRO_PATH_CLOSE_PATH:
                    Segment(Cx, Cy, Fx, Fy);
                    Cx = Fx;
                    Cy = Fy;
                    break;
                default:
                    break;
            }
        }
        vcairo::cairo_path_destroy(Flat);
    }

    // Bresenham from (X0, Y0) towards (X1, Y1), leaving out the end pixel.
    // With Walk, each pixel takes the next pixel of the dash pattern: on
    // pixels are covered here, off pixels in Gaps (when given). Only the
    // steps that can land in the mask are walked; the pattern moves on by
    // the steps before and after them, so a line far longer than the mask
    // costs what its visible part does and keeps its dash phase.
    void Line(double Ax, double Ay, double Bx, double By, TDashWalk* Walk, TMask* Gaps) {
        const int64_t X0 = std::llround(Ax), Y0 = std::llround(Ay);
        const int64_t X1 = std::llround(Bx), Y1 = std::llround(By);
        const TLineSteps L(X0, Y0, X1, Y1);
        const auto [First, Last] =
            L.StepsWithin(FX0, FY0, int64_t(FX0) + FW - 1, int64_t(FY0) + FH - 1);
        if (First > Last) {
            if (Walk && L.Steps > 0) Walk->Skip(double(L.Steps));
            return;
        }
        if (Walk && First > 0) Walk->Skip(double(First));
        int64_t X = 0, Y = 0, Err = 0;
        L.At(First, X, Y, Err);
        const int64_t Dx = L.A, Dy = -L.B;
        for (int64_t K = First; K <= Last; ++K) {
            if (!Walk) {
                Set(X, Y);
            } else {
                Walk->Left();
                if (Walk->On())
                    Set(X, Y);
                else if (Gaps)
                    Gaps->Set(X, Y);
                Walk->Use(1);
            }
            const int64_t E2 = 2 * Err;
            if (E2 >= Dy) {
                Err += Dy;
                X += L.Sx;
            }
            if (E2 <= Dx) {
                Err += Dx;
                Y += L.Sy;
            }
        }
        if (Walk && Last + 1 < L.Steps) Walk->Skip(double(L.Steps - 1 - Last));
    }

    int FX0, FY0, FW, FH;
    cairo_surface_t* FSurface;
    cairo_t* FCr;
};

// The mask covering the extents of Area.
std::unique_ptr<TMask> MaskFor(const TRegion& Area) {
    const pixman_box32_t* E = vpixman::pixman_region32_extents(Area.Mut());
    return std::make_unique<TMask>(E->x1, E->y1, E->x2 - E->x1, E->y2 - E->y1);
}

// A box holding every pixel that filling or stroking Path with a pen of
// Width may cover: the box of its points (a Bézier segment stays within its
// control points) grown by half the pen and a margin for rounding. Drawing
// costs in proportion to this box rather than to the whole clip. Empty for
// an empty path.
TRegion PathBox(const std::vector<TPathElement>& Path, int64_t Width) {
    if (Path.empty()) return TRegion();
    auto C = [](int V) { return int64_t(std::clamp(double(V), -PathLimit, PathLimit)); };
    int64_t L = C(Path[0].X), R = L, T = C(Path[0].Y), B = T;
    for (const TPathElement& E : Path) {
        L = std::min(L, C(E.X)), R = std::max(R, C(E.X));
        T = std::min(T, C(E.Y)), B = std::max(B, C(E.Y));
    }
    const int64_t Grow = 2 + (Width > 1 ? std::min(Width, RegionLimit) / 2 + 2 : 0);
    return TRegion(L - Grow, T - Grow, R + Grow + 1, B + Grow + 1);
}

// Drawing Path with a pen of Width into Area: Part is what may be painted,
// the mask spans the extents of Area cut to the path's box. Each edge of the
// mask is thus either an edge of Area's extents or lies beyond every point of
// the geometry; cairo cuts what crosses the surface's edges (and a cut
// zero-area figure can leave a stray pixel on that edge), so this keeps the
// coverage the same as a mask over all of Area's extents.
struct TReach {
    TRegion Part;
    std::unique_ptr<TMask> Mask;
};

TReach Reach(const TRegion& Area, const std::vector<TPathElement>& Path, int64_t Width) {
    const TRegion Box = PathBox(Path, Width);
    TReach Out;
    Out.Part.Combine(Area, Box, RGN_AND);
    if (!vpixman::pixman_region32_not_empty(Out.Part.Mut())) return Out;
    const pixman_box32_t* E = vpixman::pixman_region32_extents(Area.Mut());
    TRegion Limits(E->x1, E->y1, E->x2, E->y2);
    Limits.Combine(Limits, Box, RGN_AND);
    Out.Mask = MaskFor(Limits);
    return Out;
}

enum TPaint { PaintFill = 1, PaintStroke = 2 };

TPenShape ShapeOf(const TGdiObject& Pen) {
    TPenShape Shape;
    Shape.Geometric = Pen.Geometric;
    Shape.Width = std::max(Pen.Width, 1);
    switch (Pen.PenBits & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE:
            Shape.Cap = CAIRO_LINE_CAP_SQUARE;
            break;
        case PS_ENDCAP_FLAT:
            Shape.Cap = CAIRO_LINE_CAP_BUTT;
            break;
        default:
            Shape.Cap = CAIRO_LINE_CAP_ROUND;
    }
    switch (Pen.PenBits & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL:
            Shape.Join = CAIRO_LINE_JOIN_BEVEL;
            break;
        case PS_JOIN_MITER:
            Shape.Join = CAIRO_LINE_JOIN_MITER;
            break;
        default:
            Shape.Join = CAIRO_LINE_JOIN_ROUND;
    }
    Shape.Dashes = &Pen.Dashes;
    return Shape;
}

// Paints Path (bitmap pixels) into the view's bitmap with its brush and/or
// pen, through the clip. Takes the bitmap's paint lock: the caller has let
// go of the registry lock.
BOOL Render(const TDrawView& View, const std::vector<TPathElement>& Path, int What) {
    if (!View.Brush || !View.Pen) return 0;
    TPaintLocks Hold(View.Target.get());
    if (!Hold.Live()) return 0;
    const TDcState& D = View.Dc;
    TBitmap* B = &View.Pixels();
    TGdiObject* Brush = View.Brush.get();
    TGdiObject* Pen = View.Pen.get();
    const TRegion Area = Drawable(D, *B);
    if (!vpixman::pixman_region32_not_empty(Area.Mut())) return 1;
    if ((What & PaintFill) && !Brush->Hollow) {
        TReach To = Reach(Area, Path, 0);
        if (To.Mask) {
            if (!To.Mask->Ok()) return 0;
            To.Mask->Fill(Path, D.Now.PolyFillMode);
            To.Mask->Paint(*B, To.Part, TBrushPaint(*Brush, D, *B));
        }
    }
    if ((What & PaintStroke) && Pen->Style != PS_NULL) {
        const TPenShape Shape = ShapeOf(*Pen);
        // Miter joins may reach out to the miter limit (10) times half the
        // width; square caps half the diagonal.
        const int64_t Spread = !Shape.Geometric ? 0
                               : Shape.Join == CAIRO_LINE_JOIN_MITER
                                   ? int64_t(Shape.Width) * 10
                                   : int64_t(Shape.Width) * 2;
        TReach To = Reach(Area, Path, Spread);
        if (To.Mask) {
            if (!To.Mask->Ok()) return 0;
            std::unique_ptr<TMask> Gaps;
            if (Shape.Dashed() && D.Now.BkMode == OPAQUE) {
                Gaps = To.Mask->Twin();
                if (!Gaps->Ok()) return 0;
            }
            To.Mask->Stroke(Path, Shape, Gaps.get());
            if (Gaps) Gaps->Paint(*B, To.Part, ValueOf(*B, D.Now.BkColor));
            To.Mask->Paint(*B, To.Part, ValueOf(*B, Pen->Color));
        }
    }
    if (D.Recorder) {
        std::vector<TDcPathPoint> Points(Path.size());
        for (size_t I = 0; I < Path.size(); ++I)
            Points[I] = {TDcPathPoint::TOp(Path[I].Op), Path[I].X, Path[I].Y};
        D.Recorder->PathPainted(Points, What, D.Now.PolyFillMode,
                                TDcPenInfo{Pen->Style, Pen->Width, Pen->Color},
                                TDcBrushInfo{Brush->Hollow, Brush->Color});
    }
    return 1;
}

// Paints the completed path of a DC and drops it.
BOOL PaintPath(HDC Dc, int What) {
    TDrawView View;
    std::vector<TPathElement> Path;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        TMemoryDc* D = R.FindDc(Dc);
        if (!D || D->PathState != TPathState::Done) return 0;
        Path = Shifted(*D, std::move(D->Path));
        D->Path.clear();
        D->PathState = TPathState::None;
        if (!TakeView(R, *D, View)) return 0;
    }
    return Render(View, Path, What);
}

// Appends to an open path; false when the path would grow past its cap.
bool Append(TMemoryDc& D, std::initializer_list<TPathElement> Elements) {
    if (D.Path.size() + Elements.size() > MaxPathElements) return false;
    // A figure starts at the current position when no move opened it.
    if (Elements.begin()->Op != TPathOp::Move &&
        (D.Path.empty() || D.Path.back().Op == TPathOp::Close))
        D.Path.push_back({TPathOp::Move, D.Now.X, D.Now.Y});
    D.Path.insert(D.Path.end(), Elements);
    return true;
}

// Draws one figure from the current position with the pen, outside any
// path (a completed path waiting to be painted stays).
// The figure from D's current position through Elements (not empty), in
// device units; the current position moves to its end. Called under the
// table lock.
std::vector<TPathElement> FigureFromHere(TMemoryDc& D, std::vector<TPathElement> Elements) {
    std::vector<TPathElement> Figure;
    Figure.reserve(Elements.size() + 1);
    Figure.push_back({TPathOp::Move, D.Now.X, D.Now.Y});
    Figure.insert(Figure.end(), Elements.begin(), Elements.end());
    D.Now.X = Elements.back().X;
    D.Now.Y = Elements.back().Y;
    return Shifted(D, std::move(Figure));
}

BOOL DrawFigure(HDC Dc, std::initializer_list<TPathElement> Elements) {
    TDrawView View;
    std::vector<TPathElement> Figure;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        TMemoryDc* D = R.FindDc(Dc);
        if (!D) return 0;
        Figure = FigureFromHere(*D, Elements);
        if (!TakeView(R, *D, View)) return 0;
    }
    return Render(View, Figure, PaintStroke);
}

}  // namespace

int FillRect(HDC Dc, const RECT* Rect, HBRUSH Brush) {
    TDrawView View;
    std::shared_ptr<TGdiObject> Br;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        TMemoryDc* D = R.FindDc(Dc);
        Br = R.ShareObject(Brush);
        if (!D || !Rect || !Br || Br->Kind != TObjectKind::Brush) return 0;
        if (!TakeView(R, *D, View, false)) return 0;
    }
    if (Br->Hollow || Rect->right <= Rect->left || Rect->bottom <= Rect->top) return 1;
    TPaintLocks Hold(View.Target.get());
    if (!Hold.Live()) return 0;
    const TDcState& D = View.Dc;
    TBitmap& B = View.Pixels();
    TRegion Area = Drawable(D, B);
    const int64_t Dx = D.ShiftX(), Dy = D.ShiftY();
    Area.Combine(Area, TRegion(Rect->left + Dx, Rect->top + Dy, Rect->right + Dx, Rect->bottom + Dy), RGN_AND);
    PaintRegion(B, Area, TBrushPaint(*Br, D, B));
    if (D.Recorder) {
        const RECT& Rc = *Rect;
        D.Recorder->PathPainted({{TDcPathPoint::Move, Rc.left, Rc.top},
                                  {TDcPathPoint::Line, Rc.right, Rc.top},
                                  {TDcPathPoint::Line, Rc.right, Rc.bottom},
                                  {TDcPathPoint::Line, Rc.left, Rc.bottom},
                                  {TDcPathPoint::Close, Rc.left, Rc.top}},
                                 PaintFill, ALTERNATE, TDcPenInfo{PS_NULL, 0, 0},
                                 TDcBrushInfo{false, Br->Color});
    }
    return 1;
}

BOOL BeginPath(HDC Dc) {
    return WithDc(Dc, BOOL(0), [](TMemoryDc& D) -> BOOL {
        D.Path.clear();
        D.PathState = TPathState::Open;
        return 1;
    });
}

BOOL EndPath(HDC Dc) {
    return WithDc(Dc, BOOL(0), [](TMemoryDc& D) -> BOOL {
        if (D.PathState != TPathState::Open) return 0;
        D.PathState = TPathState::Done;
        return 1;
    });
}

BOOL AbortPath(HDC Dc) {
    return WithDc(Dc, BOOL(0), [](TMemoryDc& D) -> BOOL {
        D.Path.clear();
        D.PathState = TPathState::None;
        return 1;
    });
}

BOOL MoveToEx(HDC Dc, int X, int Y, POINT* Previous) {
    return WithDc(Dc, BOOL(0), [&](TMemoryDc& D) -> BOOL {
        if (D.PathState == TPathState::Open && !Append(D, {{TPathOp::Move, X, Y}})) return 0;
        if (Previous) *Previous = POINT{D.Now.X, D.Now.Y};
        D.Now.X = X;
        D.Now.Y = Y;
        return 1;
    });
}

BOOL LineTo(HDC Dc, int X, int Y) {
    const int InPath = WithDc(Dc, -1, [&](TMemoryDc& D) -> int {
        if (D.PathState != TPathState::Open) return 0;
        if (!Append(D, {{TPathOp::Line, X, Y}})) return -1;
        D.Now.X = X;
        D.Now.Y = Y;
        return 1;
    });
    if (InPath != 0) return InPath > 0 ? 1 : 0;
    return DrawFigure(Dc, {{TPathOp::Line, X, Y}});
}

BOOL PolyBezierTo(HDC Dc, const POINT* Points, DWORD Count) {
    if (!Points || Count == 0 || Count % 3 != 0) return 0;
    BOOL Ok = 1;
    for (DWORD I = 0; I < Count && Ok; I += 3) {
        const std::initializer_list<TPathElement> Segment = {
            {TPathOp::Bezier, Points[I].x, Points[I].y},
            {TPathOp::Bezier, Points[I + 1].x, Points[I + 1].y},
            {TPathOp::Bezier, Points[I + 2].x, Points[I + 2].y}};
        const int InPath = WithDc(Dc, -1, [&](TMemoryDc& D) -> int {
            if (D.PathState != TPathState::Open) return 0;
            if (!Append(D, Segment)) return -1;
            D.Now.X = Points[I + 2].x;
            D.Now.Y = Points[I + 2].y;
            return 1;
        });
        Ok = InPath != 0 ? InPath > 0 : DrawFigure(Dc, Segment);
    }
    return Ok;
}

BOOL CloseFigure(HDC Dc) {
    return WithDc(Dc, BOOL(0), [](TMemoryDc& D) -> BOOL {
        if (D.PathState != TPathState::Open || D.Path.empty() || D.Path.back().Op == TPathOp::Close)
            return 0;
        return Append(D, {{TPathOp::Close, D.Now.X, D.Now.Y}}) ? 1 : 0;
    });
}

BOOL PolylineTo(HDC Dc, const POINT* Points, DWORD Count) {
    if (!Points || Count == 0 || Count > MaxPathElements) return 0;
    TDrawView View;
    std::vector<TPathElement> Figure;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        TMemoryDc* D = R.FindDc(Dc);
        if (!D) return 0;
        if (D->PathState == TPathState::Open) {
            if (D->Path.size() + Count + 1 > MaxPathElements) return 0;
            if (D->Path.empty() || D->Path.back().Op == TPathOp::Close)
                D->Path.push_back({TPathOp::Move, D->Now.X, D->Now.Y});
            for (DWORD I = 0; I < Count; ++I) D->Path.push_back({TPathOp::Line, Points[I].x, Points[I].y});
            D->Now.X = Points[Count - 1].x;
            D->Now.Y = Points[Count - 1].y;
            return 1;
        }
        std::vector<TPathElement> Lines;
        Lines.reserve(Count);
        for (DWORD I = 0; I < Count; ++I) Lines.push_back({TPathOp::Line, Points[I].x, Points[I].y});
        Figure = FigureFromHere(*D, std::move(Lines));
        if (!TakeView(R, *D, View)) return 0;
    }
    return Render(View, Figure, PaintStroke);
}

namespace {

// Draws one figure through Points outside any path; a polygon is closed,
// filled and outlined.
BOOL DrawPoints(HDC Dc, const POINT* Points, int Count, bool Polygon) {
    if (!Points || Count < 2 || size_t(Count) > MaxPathElements) return 0;
    std::vector<TPathElement> Figure;
    Figure.reserve(size_t(Count) + 1);
    Figure.push_back({TPathOp::Move, Points[0].x, Points[0].y});
    for (int I = 1; I < Count; ++I) Figure.push_back({TPathOp::Line, Points[I].x, Points[I].y});
    if (Polygon) Figure.push_back({TPathOp::Close, Points[0].x, Points[0].y});
    TDrawView View;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        TMemoryDc* D = R.FindDc(Dc);
        if (!D) return 0;
        Figure = Shifted(*D, std::move(Figure));
        if (!TakeView(R, *D, View)) return 0;
    }
    return Render(View, Figure, Polygon ? PaintFill | PaintStroke : PaintStroke);
}

}  // namespace

BOOL Polyline(HDC Dc, const POINT* Points, int Count) {
    return DrawPoints(Dc, Points, Count, false);
}

BOOL Polygon(HDC Dc, const POINT* Points, int Count) {
    return DrawPoints(Dc, Points, Count, true);
}

BOOL FillRgn(HDC Dc, HRGN Region, HBRUSH Brush) {
    TDrawView View;
    std::shared_ptr<TGdiObject> Br;
    TRegion Area;
    {
        TRegistry& R = Registry();
        std::lock_guard<std::mutex> Guard(R.Lock);
        TMemoryDc* D = R.FindDc(Dc);
        Br = R.ShareObject(Brush);
        TRegion* Rg = FindRegion(R, Region);
        if (!D || !Rg || !Br || Br->Kind != TObjectKind::Brush) return 0;
        if (!TakeView(R, *D, View, false)) return 0;
        if (Br->Hollow) return 1;
        Area = *Rg;
    }
    TPaintLocks Hold(View.Target.get());
    if (!Hold.Live()) return 0;
    const TDcState& D = View.Dc;
    TBitmap& B = View.Pixels();
    if (D.ShiftX() || D.ShiftY())
        vpixman::pixman_region32_translate(Area.Get(), D.ShiftX(), D.ShiftY());
    Area.Combine(Area, Drawable(D, B), RGN_AND);
    PaintRegion(B, Area, TBrushPaint(*Br, D, B));
    if (D.Recorder) {
        const pixman_box32_t* E = vpixman::pixman_region32_extents(Area.Mut());
        if (vpixman::pixman_region32_not_empty(Area.Mut()))
            D.Recorder->PixelsChanged(B, RECT{E->x1, E->y1, E->x2, E->y2});
    }
    return 1;
}

BOOL FillPath(HDC Dc) { return PaintPath(Dc, PaintFill); }
BOOL StrokePath(HDC Dc) { return PaintPath(Dc, PaintStroke); }
BOOL StrokeAndFillPath(HDC Dc) { return PaintPath(Dc, PaintFill | PaintStroke); }

BOOL SelectClipPath(HDC Dc, int Mode) {
    if (Mode < RGN_AND || Mode > RGN_COPY) return 0;
    TRegistry& R = Registry();
    std::vector<TPathElement> Path;
    int Width = 0, Height = 0, FillMode = ALTERNATE;
    {
        std::lock_guard<std::mutex> Guard(R.Lock);
        TMemoryDc* D = R.FindDc(Dc);
        if (!D || D->PathState != TPathState::Done) return 0;
        TBitmap* B = TargetOf(R, *D);
        if (!B) return 0;
        Path = Shifted(*D, std::move(D->Path));
        D->Path.clear();
        D->PathState = TPathState::None;
        Width = B->Width(), Height = B->Height();
        FillMode = D->Now.PolyFillMode;
    }
    // The path is rasterised without the lock; the clip is then combined
    // with the DC's clip as it is by then.
    const TRegion Bounds(0, 0, Width, Height);
    TRegion Shape;
    TReach To = Reach(Bounds, Path, 0);
    if (To.Mask) {
        auto& M = To.Mask;
        if (!M->Ok()) return 0;
        M->Fill(Path, FillMode);
        Shape = M->ToRegion();
    }
    std::lock_guard<std::mutex> Guard(R.Lock);
    TMemoryDc* D = R.FindDc(Dc);
    if (!D) return 0;
    TRegion Clip = D->Now.Clip ? *D->Now.Clip : Bounds;
    if (Mode == RGN_COPY)
        Clip = Shape;
    else
        Clip.Combine(Clip, Shape, Mode);
    D->Now.Clip = Clip;
    RecordClip(*D);
    return 1;
}

int SetPolyFillMode(HDC Dc, int Mode) {
    if (Mode != ALTERNATE && Mode != WINDING) return 0;
    return WithDc(Dc, 0, [&](TMemoryDc& D) { return std::exchange(D.Now.PolyFillMode, Mode); });
}

int GetPolyFillMode(HDC Dc) {
    return WithDc(Dc, 0, [](TMemoryDc& D) { return D.Now.PolyFillMode; });
}

}  // namespace velmo
