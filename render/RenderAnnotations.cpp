// Annotations drawn with the page: highlights beneath the content, all
// others above it, each through its normal appearance stream mapped into its
// rectangle; links, squares, circles and stamps without an appearance get
// a built-in look.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/AppearanceFit.h"
#include "render/ContentRun.h"
#include "render/PageDevice.h"

namespace velmo {

namespace {

constexpr int32_t kFlagHidden = 2;
constexpr int32_t kFlagPrint = 4;
constexpr int32_t kFlagNoRotate = 16;
constexpr int32_t kFlagNoView = 32;

// The size of the built-in stamp pictures' drawing.
constexpr double kStampWidth = 120;
constexpr double kStampHeight = 33;

// Exactly Count finite numbers (references resolved), else false.
bool ReadNumbers(TPDFRenderer::TContentRun& Run, TPDFObject* O, int32_t Count, double* Out) {
    auto* A = ObjAs<TPDFArray>(Run.Resolve(O));
    if (A == nullptr || A->GetCount() != Count) return false;
    for (int32_t I = 0; I < Count; ++I) {
        auto* N = ObjAs<TPDFNumeric>(Run.Resolve(A->GetItem(I)));
        if (N == nullptr || !std::isfinite(N->AsDouble())) return false;
        Out[I] = N->AsDouble();
    }
    return true;
}

double NumberOr(TPDFRenderer::TContentRun& Run, TPDFObject* O, double Default) {
    auto* N = ObjAs<TPDFNumeric>(Run.Resolve(O));
    return N != nullptr && std::isfinite(N->AsDouble()) ? N->AsDouble() : Default;
}

// Dash items rounded to whole units; a pattern of only zeros draws solid.
std::vector<double> DashOf(TPDFRenderer::TContentRun& Run, TPDFArray* A) {
    std::vector<double> Dash;
    const int32_t Count = std::min<int32_t>(A->GetCount(), 1024);
    double Sum = 0;
    for (int32_t I = 0; I < Count; ++I) {
        const double V = std::nearbyint(std::clamp(NumberOr(Run, A->GetItem(I), 0), 0.0, 1e6));
        Dash.push_back(V);
        Sum += V;
    }
    if (Sum <= 0) Dash.clear();
    return Dash;
}

// An appearance or picture interpreted under Placed with the page's
// resources as its parent's; matrix, resources and the annotation flag are
// put back however it ends.
class TPlacedContent {
public:
    TPlacedContent(TPDFRenderer& R, const TPDFXForm& Placed, TPDFDictionary* Parent)
        : FR(R), FMatrix(R.CanvasMat), FParent(R.ParentResources) {
        R.CanvasMat = Placed;
        R.ParentResources = Parent;
    }
    ~TPlacedContent() {
        FR.FDrawingAnnot = false;
        FR.CanvasMat = FMatrix;
        FR.ParentResources = FParent;
    }
    TPlacedContent(const TPlacedContent&) = delete;
    TPlacedContent& operator=(const TPlacedContent&) = delete;

private:
    TPDFRenderer& FR;
    TPDFXForm FMatrix;
    TPDFDictionary* FParent;
};

// An annotation colour array: one number is grey, three RGB, four CMYK;
// other lengths (the empty array included) give no colour.
bool AnnotColor(TPDFRenderer::TContentRun& Run, TPDFColorManager& CM, TPDFObject* O,
                TPDFRGBColor& RGB) {
    auto* A = ObjAs<TPDFArray>(Run.Resolve(O));
    if (A == nullptr) return false;
    const int32_t Count = A->GetCount();
    auto Item = [&](int32_t I) {
        return TPDFRenderer::TContentRun::Clamp01(NumberOr(Run, A->GetItem(I), 0));
    };
    if (Count == 1) {
        RGB.Red = RGB.Green = RGB.Blue = Item(0);
    } else if (Count == 3) {
        RGB.Red = Item(0);
        RGB.Green = Item(1);
        RGB.Blue = Item(2);
    } else if (Count == 4) {
        TPDFCMYKColor K{};
        K.Cyan = Item(0);
        K.Magenta = Item(1);
        K.Yellow = Item(2);
        K.Black = Item(3);
        RGB = CM.CMYK2RGB(K);
    } else {
        return false;
    }
    return true;
}

// The annotation's /F: 0 when absent or not a number.
int32_t AnnotFlags(TPDFRenderer::TContentRun& Run, TPDFDictionary* Annot) {
    auto* FlagsValue = ObjAs<TPDFNumeric>(Run.Resolve(Annot->FindValueByKeyName("F", false)));
    const double FlagNumber = FlagsValue != nullptr ? FlagsValue->AsDouble() : 0;
    return std::isfinite(FlagNumber) ? int32_t(std::clamp(std::trunc(FlagNumber), -2.0e9, 2.0e9))
                                     : 0;
}

// The page matrix M for an annotation that keeps upright whatever the page's
// rotation: the rectangle's upper-left corner (Left, Top) stays where M puts
// it, and page x runs right and page y up (as the device's axes let it) at
// M's scale. False when M does not map to a plane.
bool UprightAbout(const TPDFXForm& M, double Left, double Top, TPDFXForm& Out) {
    const double SX = std::hypot(M.eM11, M.eM12), SY = std::hypot(M.eM21, M.eM22);
    const double Det = M.eM11 * M.eM22 - M.eM12 * M.eM21;
    if (!(SX > 0) || !(SY > 0) || !std::isfinite(SX) || !std::isfinite(SY) || !(Det != 0))
        return false;
    const double YAxis = Det < 0 ? -SY : SY;
    const double CX = Left * M.eM11 + Top * M.eM21 + M.eDx;
    const double CY = Left * M.eM12 + Top * M.eM22 + M.eDy;
    Out = {SX, 0, 0, YAxis, CX - Left * SX, CY - Top * YAxis};
    return std::isfinite(Out.eDx) && std::isfinite(Out.eDy);
}

// The border an annotation's /BS (or, without it, /Border) gives: its width
// (left as it was when not given; 0 when hostile) and its dash pattern.
// A shape dashes only with the dashed style, whose pattern defaults to 3 on,
// 3 off; a link dashes with any /D and draws no border when /Border's fourth
// item is not a dash array.
struct TAnnotBorder {
    double Width = 1;
    bool HasDash = false;
    std::vector<double> Dash;
};

TAnnotBorder AnnotBorder(TPDFRenderer::TContentRun& Run, TPDFDictionary* Annot, double Width,
                         bool LinkRules) {
    TAnnotBorder B;
    B.Width = Width;
    if (auto* BS = ObjAs<TPDFDictionary>(Run.Resolve(Annot->FindValueByKeyName("BS", false)))) {
        if (auto* W = ObjAs<TPDFNumeric>(Run.Resolve(BS->FindValueByKeyName("W", false))))
            B.Width = std::isfinite(W->AsDouble()) ? W->AsDouble() : B.Width;
        auto* Style = ObjAs<TPDFName>(Run.Resolve(BS->FindValueByKeyName("S", false)));
        if (LinkRules || (Style != nullptr && Style->FValue == "D")) {
            if (auto* D = ObjAs<TPDFArray>(Run.Resolve(BS->FindValueByKeyName("D", false)))) {
                B.Dash = DashOf(Run, D);
                B.HasDash = true;
            } else if (!LinkRules) {
                B.Dash = {3};
                B.HasDash = true;
            }
        }
    } else if (auto* A = ObjAs<TPDFArray>(Run.Resolve(Annot->FindValueByKeyName("Border", false)))) {
        if (A->GetCount() > 2) B.Width = NumberOr(Run, A->GetItem(2), B.Width);
        if (A->GetCount() > 3) {
            if (auto* D = ObjAs<TPDFArray>(Run.Resolve(A->GetItem(3)))) {
                B.Dash = DashOf(Run, D);
                B.HasDash = true;
            } else if (LinkRules) {
                B.Width = 0;
            }
        }
    }
    // A border is a line of a few units; a hostile width is no border.
    if (!(B.Width > 0) || B.Width > 1e4) B.Width = 0;
    return B;
}

std::string EPSColor(const TPDFRGBColor& RGB) {
    std::string Out;
    TPDFRenderer::AppendNumber(Out, RGB.Red);
    TPDFRenderer::AppendNumber(Out, RGB.Green);
    TPDFRenderer::AppendNumber(Out, RGB.Blue);
    return Out + "setrgbcolor";
}

}  // namespace

void TPDFRenderer::DrawShapeAnnotation(TContentRun& Run, TPDFDictionary* Annot, const double* Rect,
                                       bool Circle) {
    // A square or circle without an appearance is drawn from its entries:
    // the shape fills the rectangle with its border inside it, stroked in
    // /C, filled with /IC, at the opacity /CA.
    const TAnnotBorder Border = AnnotBorder(Run, Annot, 1, false);
    const double Width = Border.Width;
    const bool HasDash = Border.HasDash;
    const std::vector<double>& Dash = Border.Dash;

    TPDFRGBColor StrokeRGB{}, FillRGB{};
    const bool Stroke =
        AnnotColor(Run, *FColorManager, Annot->FindValueByKeyName("C", false), StrokeRGB) &&
        Width > 0;
    const bool Fill =
        AnnotColor(Run, *FColorManager, Annot->FindValueByKeyName("IC", false), FillRGB);
    if (!Stroke && !Fill) return;

    const double Inset = Stroke ? Width / 2 : 0;
    const double Left = std::min(Rect[0], Rect[2]) + Inset,
                 Right = std::max(Rect[0], Rect[2]) - Inset;
    const double Bottom = std::min(Rect[1], Rect[3]) + Inset,
                 Top = std::max(Rect[1], Rect[3]) - Inset;
    if (!(Right > Left) || !(Top > Bottom)) return;

    Run.SaveGraphicsState();
    TPDFGraphicsState& GS = Run.GS;
    // Nothing of the page's last state carries over but the clip.
    GS.FillPattern = GS.StrokePattern = nullptr;
    GS.FillColorSpace = GS.StrokeColorSpace = "DeviceRGB";
    GS.LineCap = GS.LineJoin = 0;
    GS.MiterLimit = 10;
    GS.BlendMode = bmNormal;
    GS.LineWidth = Width;
    GS.DashArray = HasDash ? Dash : std::vector<double>{};
    GS.DashPhase = 0;
    double Opacity = NumberOr(Run, Annot->FindValueByKeyName("CA", false), 1);
    Opacity = std::clamp(Opacity, 0.0, 1.0);
    GS.StrokeAlpha = GS.FillAlpha = Opacity;
    if (Stroke) {
        GS.StrokeColor = FColorManager->RGB2Color(StrokeRGB);
        GS.StrokeColorEPS = EPSColor(StrokeRGB);
    }
    if (Fill) {
        GS.FillColor = FColorManager->RGB2Color(FillRGB);
        GS.FillColorEPS = EPSColor(FillRGB);
    }
    if (Stroke) Run.PageDevice.ShapeLineWidth(Run, Width);

    Run.StartPath();
    if (Circle) {
        // Four Bezier quarters of the ellipse inscribed in the box.
        constexpr double K = 0.5522847498;
        const double CX = (Left + Right) / 2, CY = (Bottom + Top) / 2;
        const double RX = (Right - Left) / 2, RY = (Top - Bottom) / 2;
        Run.MoveTo(CX + RX, CY);
        Run.CanvasCurveTo(CX + RX, CY + K * RY, CX + K * RX, CY + RY, CX, CY + RY);
        Run.CanvasCurveTo(CX - K * RX, CY + RY, CX - RX, CY + K * RY, CX - RX, CY);
        Run.CanvasCurveTo(CX - RX, CY - K * RY, CX - K * RX, CY - RY, CX, CY - RY);
        Run.CanvasCurveTo(CX + K * RX, CY - RY, CX + RX, CY - K * RY, CX + RX, CY);
        Run.ClosePath();
    } else {
        Run.RectanglePath(Left, Bottom, Right, Top);
    }
    Run.Paint(Stroke && Fill ? TContentRun::op_B : Stroke ? TContentRun::op_S : TContentRun::op_f);
    Run.RestoreGraphicsState(true);
}

void TPDFRenderer::DrawAnnotations(TContentRun& Run, bool Before) {
    if (FPageDict == nullptr) return;
    auto* Annots = ObjAs<TPDFArray>(Run.Resolve(FPageDict->FindValueByKeyName("Annots", false)));
    if (Annots == nullptr) return;
    const bool OnePass = Run.DrawsThroughLibrary();
    const bool Printer = Run.PageDevice.Target().Printer;
    const TGDIPlusSettings& S = FGDIPlusSettings;
    for (TPDFObject* Item : Annots->LiveItems()) {
        auto* Ref = ObjAs<TPDFIndRef>(Item);
        if (Ref == nullptr) continue;
        auto* Annot = ObjAs<TPDFDictionary>(FindObject(Ref));
        if (Annot == nullptr) continue;

        const bool Widget = Annot->FindValueByKeyName("FT", false) != nullptr;
        bool Draw = true;
        if (Widget && !S.RenderFormFields) Draw = false;
        if (!Widget && (!S.RenderAnnotations || S.RenderFormFieldsOnly)) Draw = false;
        if (!OnePass) {
            auto* Subtype = ObjAs<TPDFName>(Run.Resolve(Annot->FindValueByKeyName("Subtype", false)));
            const bool Highlight = Subtype != nullptr && Subtype->FValue == "Highlight";
            if (Highlight != Before) Draw = false;
        }
        if (!Draw) continue;

        const int32_t Flags = AnnotFlags(Run, Annot);
        const bool Shown = Printer ? (Flags & kFlagHidden) == 0 && (Flags & kFlagPrint) != 0
                                   : (Flags & (kFlagHidden | kFlagNoView)) == 0;
        CanvasMat = StartMatrix;
        Run.PageDevice.MatrixChanged(Run);
        if (Shown) DrawAnnotationAppearance(Run, Annot);
        CanvasMat = StartMatrix;
        Run.PageDevice.MatrixChanged(Run);
    }
}

void TPDFRenderer::DrawAnnotationAppearance(TContentRun& Run, TPDFDictionary* Annot) {
    double Rect[4];
    if (!ReadNumbers(Run, Annot->FindValueByKeyName("Rect", false), 4, Rect)) return;
    // A content without a device (text funnel, image list) has nothing to
    // draw a border or clip on.
    if (!Run.PageDevice.Ready(Run)) return;

    if (auto* AP = ObjAs<TPDFDictionary>(Run.Resolve(Annot->FindValueByKeyName("AP", false)))) {
        TPDFObject* N = AP->FindValueByKeyName("N", false);
        TPDFIndRef* AppearanceRef = ObjAs<TPDFIndRef>(N);
        TPDFObject* NValue = Run.Resolve(N);
        if (auto* States = ObjAs<TPDFDictionary>(NValue)) {
            // A dictionary of appearance states: /AS picks one.
            TPDFObject* AS = Annot->FindValueByKeyName("AS", false);
            if (auto* Ref = ObjAs<TPDFIndRef>(AS)) {
                AppearanceRef = Ref;
            } else if (auto* Name = ObjAs<TPDFName>(AS)) {
                AppearanceRef = ObjAs<TPDFIndRef>(States->FindValueByKeyName(Name->FValue, false));
            } else {
                return;
            }
        } else if (!ObjAs<TPDFStream>(NValue)) {
            return;
        }
        if (AppearanceRef == nullptr) return;
        auto* Appearance = ObjAs<TPDFStream>(FindObject(AppearanceRef));
        if (Appearance == nullptr || Appearance->FDictionary == nullptr) return;
        TPDFDictionary* AD = Appearance->FDictionary;
        double Box[4];
        if (!ReadNumbers(Run, AD->FindValueByKeyName("BBox", false), 4, Box)) return;

        const double Left = std::min(Rect[0], Rect[2]), Right = std::max(Rect[0], Rect[2]);
        const double Bottom = std::min(Rect[1], Rect[3]), Top = std::max(Rect[1], Rect[3]);
        // A matrix of other than six numbers counts as absent.
        double M[6] = {1, 0, 0, 1, 0, 0};
        ReadNumbers(Run, AD->FindValueByKeyName("Matrix", false), 6, M);
        const TPDFXForm F = {M[0], M[1], M[2], M[3], M[4], M[5]};
        TPDFXForm Fit, A;
        if (!AppearanceFit(Rect, Box, F, Fit) || !TryMultiplyXForm(F, Fit, A)) return;
        // An annotation flagged not to rotate stays upright when the page
        // turns, pinned at its upper-left corner.
        if (Run.PageDevice.PlacesUpright() && (AnnotFlags(Run, Annot) & kFlagNoRotate) != 0) {
            TPDFXForm Upright;
            if (UprightAbout(CanvasMat, Left, Top, Upright)) {
                CanvasMat = Upright;
                if (TPDFRenderCanvas* D = Device()) D->SetCurrentXForm(CanvasMat);
            }
        }
        TPDFXForm Placed;
        if (!TryMultiplyXForm(A, CanvasMat, Placed)) return;

        Run.SaveGraphicsState();
        Run.RectanglePath(Left, Bottom, Right, Top);
        Run.PageDevice.ClipBox(Run);
        Run.EndPath();

        TPlacedContent Placing(*this, Placed, Run.Resources);
        FDrawingAnnot = true;
        RenderContent(Appearance, {}, AppearanceRef);
        Run.RestoreGraphicsState(true);
        return;
    }

    auto* Subtype = ObjAs<TPDFName>(Run.Resolve(Annot->FindValueByKeyName("Subtype", false)));
    if (Subtype == nullptr) return;
    if (Subtype->FValue == "Link") {
        Run.SaveGraphicsState();
        TPDFGraphicsState& GS = Run.GS;
        double Width = 1;
        if (TPDFObject* C = Annot->FindValueByKeyName("C", false); C != nullptr) {
            if (auto* A = ObjAs<TPDFArray>(Run.Resolve(C))) {
                // An empty colour array asks for no border at all.
                if (A->GetCount() == 0) Width = 0;
                TPDFRGBColor RGB{};
                if (AnnotColor(Run, *FColorManager, A, RGB)) {
                    GS.StrokeColor = FColorManager->RGB2Color(RGB);
                    GS.StrokeColorEPS.clear();
                    AppendNumber(GS.StrokeColorEPS, RGB.Red);
                    AppendNumber(GS.StrokeColorEPS, RGB.Green);
                    AppendNumber(GS.StrokeColorEPS, RGB.Blue);
                    GS.StrokeColorEPS += "setrgbcolor";
                }
            }
        } else {
            GS.StrokeColor = 0;
            GS.StrokeColorEPS = "0 0 0 setrgbcolor";
        }
        const TAnnotBorder Border = AnnotBorder(Run, Annot, Width, true);
        Width = Border.Width;
        const bool HasDash = Border.HasDash;
        const std::vector<double>& Dash = Border.Dash;
        GS.LineWidth = Width;
        if (HasDash) {
            GS.DashArray = Dash;
            GS.DashPhase = 0;
        }
        Run.PageDevice.LinkBorder(Run, Rect, Width);
        Run.RestoreGraphicsState(true);
        return;
    }
    if (Subtype->FValue == "Square" || Subtype->FValue == "Circle") {
        DrawShapeAnnotation(Run, Annot, Rect, Subtype->FValue == "Circle");
        return;
    }
    if (Subtype->FValue == "Stamp") {
        const TPDFRenderServices* Services = RenderServices();
        if (!Services || !Services->StampPicture) return;
        std::string Name = "Draft";
        if (auto* N = ObjAs<TPDFName>(Run.Resolve(Annot->FindValueByKeyName("Name", false))))
            Name = N->FValue;
        const std::string Content = Services->StampPicture(Name);
        if (Content.empty()) return;
        // The picture's box fits the rectangle upright, its aspect kept, at
        // the rectangle's lower left.
        const double Left = std::min(Rect[0], Rect[2]), Bottom = std::min(Rect[1], Rect[3]);
        const double W = std::fabs(Rect[2] - Rect[0]), H = std::fabs(Rect[3] - Rect[1]);
        const double Scale = std::min(W / kStampWidth, H / kStampHeight);
        if (!(Scale > 0) || !std::isfinite(Scale)) return;
        TPDFXForm Placed;
        if (!TryMultiplyXForm({Scale, 0, 0, Scale, Left, Bottom}, CanvasMat, Placed)) return;
        Run.SaveGraphicsState();
        TPlacedContent Placing(*this, Placed, Run.Resources);
        TPDFString Picture(FStructure);
        Picture.FValue = Content;
        RenderContent(&Picture, {}, nullptr);
        Run.RestoreGraphicsState(true);
    }
}

}  // namespace velmo
