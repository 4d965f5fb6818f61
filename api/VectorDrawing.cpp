// Vector drawing on the selected page: paths, shapes, colours, line style
// and saved states through the page's content writer, and pictures recorded
// on a metafile canvas or read from EMF data.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>

#include "api/VelmoPDFImpl.h"
#include "content/Image.h"
#include "content/Painter.h"
#include "core/FileHelpers.h"
#include "core/StringHelpers.h"
#include "document/ImageBase.h"
#include "document/PageTree.h"
#include "platform/files/Stream.h"
#include "platform/gdi/Canvas.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

// Draw options: 0 outline, 1 fill, 2 both; any other value paints nothing.
bool VectorOptionFills(int32_t Options) { return Options == 1 || Options == 2; }
bool VectorOptionStrokes(int32_t Options) { return Options == 0 || Options == 2; }

// Arcs add 3: fill, outline and close.
bool ArcOptionFills(int32_t Options) { return Options >= 1 && Options <= 3; }
bool ArcOptionStrokes(int32_t Options) { return Options == 0 || Options == 2 || Options == 3; }

// Two angles a full turn or more apart (angles that are not numbers are
// not refused here; the content writer draws nothing for them).
bool ArcSpanTooWide(double StartAngle, double EndAngle) {
    return std::fabs(StartAngle - EndAngle) > 360;
}

// A new page's size in points from the canvas size at DPI; False for a size
// the page cannot hold.
bool CanvasPageSize(int32_t CanvasWidth, int32_t CanvasHeight, double DPI, double& Width,
                    double& Height) {
    Width = CanvasWidth / DPI * 72;
    Height = CanvasHeight / DPI * 72;
    return std::isfinite(Width) && std::isfinite(Height);
}

}  // namespace

// ---------------------------------------------------------------------------
// Paths

int32_t TVelmoPDFImpl::StartPath(double StartX, double StartY) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->StartPath(XToPoints(StartX), YToPoints(StartY));
    return 1;
}

int32_t TVelmoPDFImpl::MovePath(double NewX, double NewY) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->MovePath(XToPoints(NewX), YToPoints(NewY));
    return 1;
}

int32_t TVelmoPDFImpl::AddLineToPath(double EndX, double EndY) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->AddLineToPath(XToPoints(EndX), YToPoints(EndY));
    return 1;
}

int32_t TVelmoPDFImpl::AddCurveToPath(double CtAX, double CtAY, double CtBX, double CtBY, double EndX,
                                  double EndY) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->AddCurveToPath(XToPoints(CtAX), YToPoints(CtAY), XToPoints(CtBX), YToPoints(CtBY),
                      XToPoints(EndX), YToPoints(EndY));
    return 1;
}

int32_t TVelmoPDFImpl::AddArcToPath(double CenterX, double CenterY, double TotalAngle) {
    if (TotalAngle == 0) return 0;
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->AddArcToPath(XToPoints(CenterX), YToPoints(CenterY), TotalAngle);
    return 1;
}

int32_t TVelmoPDFImpl::AddBoxToPath(double Left, double Top, double Width, double Height) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->AddBoxToPath(XToPoints(Left), YToPoints(Top), UnitsToPoints(Width), UnitsToPoints(Height));
    return 1;
}

int32_t TVelmoPDFImpl::ClosePath() {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->ClosePath();
    return 1;
}

int32_t TVelmoPDFImpl::DrawPath(int32_t PathOptions) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->DrawPath(VectorOptionFills(PathOptions), VectorOptionStrokes(PathOptions));
    return 1;
}

int32_t TVelmoPDFImpl::DrawPathEvenOdd(int32_t PathOptions) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->DrawPathEvenOdd(VectorOptionFills(PathOptions), VectorOptionStrokes(PathOptions));
    return 1;
}

int32_t TVelmoPDFImpl::SetClippingPath() {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetClippingPath();
    return 1;
}

int32_t TVelmoPDFImpl::SetClippingPathEvenOdd() {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetClippingPathEvenOdd();
    return 1;
}

// ---------------------------------------------------------------------------
// Shapes

int32_t TVelmoPDFImpl::DrawLine(double StartX, double StartY, double EndX, double EndY) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->DrawLine(XToPoints(StartX), YToPoints(StartY), XToPoints(EndX), YToPoints(EndY));
    return 1;
}

int32_t TVelmoPDFImpl::DrawBox(double Left, double Top, double Width, double Height,
                           int32_t DrawOptions) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->Rectangle(XToPoints(Left), YToPoints(Top), UnitsToPoints(Width), UnitsToPoints(Height),
                 VectorOptionFills(DrawOptions), VectorOptionStrokes(DrawOptions));
    return 1;
}

int32_t TVelmoPDFImpl::DrawRotatedBox(double Left, double Bottom, double Width, double Height,
                                  double Angle, int32_t DrawOptions) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->RotatedRectangle(XToPoints(Left), YToPoints(Bottom), UnitsToPoints(Width),
                        UnitsToPoints(Height), Angle, VectorOptionFills(DrawOptions),
                        VectorOptionStrokes(DrawOptions));
    return 1;
}

int32_t TVelmoPDFImpl::DrawRoundedBox(double Left, double Top, double Width, double Height,
                                  double Radius, int32_t DrawOptions) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->RoundedRectangle(XToPoints(Left), YToPoints(Top), UnitsToPoints(Width),
                        UnitsToPoints(Height), UnitsToPoints(Radius),
                        VectorOptionFills(DrawOptions), VectorOptionStrokes(DrawOptions));
    return 1;
}

int32_t TVelmoPDFImpl::DrawRoundedRotatedBox(double Left, double Bottom, double Width, double Height,
                                         double Radius, double Angle, int32_t DrawOptions) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->RoundedRotatedRectangle(XToPoints(Left), YToPoints(Bottom), UnitsToPoints(Width),
                               UnitsToPoints(Height), UnitsToPoints(Radius), Angle,
                               VectorOptionFills(DrawOptions), VectorOptionStrokes(DrawOptions));
    return 1;
}

int32_t TVelmoPDFImpl::DrawCircle(double XPos, double YPos, double Radius, int32_t DrawOptions) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->Circle(XToPoints(XPos), YToPoints(YPos), UnitsToPoints(Radius),
              VectorOptionFills(DrawOptions), VectorOptionStrokes(DrawOptions));
    return 1;
}

int32_t TVelmoPDFImpl::DrawEllipse(double XPos, double YPos, double Width, double Height,
                               int32_t DrawOptions) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->Ellipse(XToPoints(XPos), YToPoints(YPos), UnitsToPoints(Width), UnitsToPoints(Height),
               VectorOptionFills(DrawOptions), VectorOptionStrokes(DrawOptions));
    return 1;
}

int32_t TVelmoPDFImpl::DrawArc(double XPos, double YPos, double Radius, double StartAngle,
                           double EndAngle, int32_t Pie, int32_t DrawOptions) {
    if (ArcSpanTooWide(StartAngle, EndAngle)) return 0;
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->Arc(XToPoints(XPos), YToPoints(YPos), UnitsToPoints(Radius), StartAngle, EndAngle, Pie == 1,
           ArcOptionFills(DrawOptions), ArcOptionStrokes(DrawOptions), DrawOptions == 3);
    return 1;
}

int32_t TVelmoPDFImpl::DrawEllipticArc(double XPos, double YPos, double Width, double Height,
                                   double StartAngle, double EndAngle, int32_t Pie,
                                   int32_t DrawOptions) {
    // The caller's angles run from the positive y axis, the content
    // writer's from the positive x axis.
    StartAngle += 90;
    EndAngle += 90;
    if (ArcSpanTooWide(StartAngle, EndAngle)) return 0;
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->EllipticArc(XToPoints(XPos), YToPoints(YPos), UnitsToPoints(Width), UnitsToPoints(Height),
                   StartAngle, EndAngle, Pie == 1, ArcOptionFills(DrawOptions),
                   ArcOptionStrokes(DrawOptions), DrawOptions == 3);
    return 1;
}

// ---------------------------------------------------------------------------
// Colours

int32_t TVelmoPDFImpl::SetFillColor(double Red, double Green, double Blue) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetFillColor(Red, Green, Blue);
    P->FillSet = true;
    return 1;
}

int32_t TVelmoPDFImpl::SetFillColorCMYK(double C, double M, double Y, double K) {
    if (ColorForbiddenByPDFA()) return 0;
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->FillSet = true;
    P->SetFillColor(C, M, Y, K);
    return 1;
}

int32_t TVelmoPDFImpl::SetLineColor(double Red, double Green, double Blue) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetLineColor(Red, Green, Blue);
    return 1;
}

int32_t TVelmoPDFImpl::SetLineColorCMYK(double C, double M, double Y, double K) {
    // PDF/A forbids CMYK for strokes as for fills.
    if (ColorForbiddenByPDFA()) return 0;
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetLineColor(C, M, Y, K);
    return 1;
}

// ---------------------------------------------------------------------------
// Line style and saved states

int32_t TVelmoPDFImpl::SetLineWidth(double LineWidth) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetLineWidth(UnitsToPoints(LineWidth));
    return 1;
}

int32_t TVelmoPDFImpl::SetLineCap(int32_t LineCap) {
    if (LineCap < 0 || LineCap > 3) return 0;
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetLineCap(LineCap);
    return 1;
}

int32_t TVelmoPDFImpl::SetLineJoin(int32_t LineJoin) {
    if (LineJoin < 0 || LineJoin > 3) return 0;
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetLineJoin(LineJoin);
    return 1;
}

int32_t TVelmoPDFImpl::SetLineDash(double DashOn, double DashOff) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SetLineDash(UnitsToPoints(DashOn), UnitsToPoints(DashOff));
    return 1;
}

int32_t TVelmoPDFImpl::SetLineDashEx(const std::u16string& DashValues) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    return P->SetLineDashEx(WideToAnsi(DashValues)) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetCustomLineDash(const std::u16string& DashPattern, double DashPhase) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    const std::string Pattern = WideToAnsi(DashPattern);
    const std::string_view Items(Pattern);
    std::string Dash = "[ ";
    bool Any = false;
    // One pass over the items; the first that is not above 0 ends the array.
    size_t Pos = 0;
    while (Pos <= Items.size()) {
        const size_t Comma = Items.find(',', Pos);
        const size_t End = Comma == std::string_view::npos ? Items.size() : Comma;
        const double Value = ParseNumber(TrimA(Items.substr(Pos, End - Pos)));
        if (!(Value > 0)) break;
        Dash += FormatNumber(UnitsToPoints(Value), P->PDFPrecNum);
        Dash.push_back(' ');
        Any = true;
        if (Comma == std::string_view::npos) break;
        Pos = Comma + 1;
    }
    if (!Any) return 0;
    Dash += "] ";
    Dash += FormatNumber(UnitsToPoints(DashPhase), P->PDFPrecNum);
    P->SetCustomLineDash(Dash);
    return 1;
}

int32_t TVelmoPDFImpl::SaveState() {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->SaveState();
    return 1;
}

int32_t TVelmoPDFImpl::LoadState() {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    P->LoadState();
    return 1;
}

// ---------------------------------------------------------------------------
// The metafile canvas

void TVelmoPDFImpl::CloseMetafileCanvas() {
    FMetafileCanvas.reset();
    FMetafile.reset();
}

HDC TVelmoPDFImpl::GetCanvasDC(int32_t CanvasWidth, int32_t CanvasHeight) {
    // The screen is the reference device.
    return GetCanvasDCEx(CanvasWidth, CanvasHeight, nullptr);
}

HDC TVelmoPDFImpl::GetCanvasDCEx(int32_t CanvasWidth, int32_t CanvasHeight, HDC ReferenceDC) {
    CloseMetafileCanvas();
    if (CanvasWidth <= 0 || CanvasHeight <= 0) return nullptr;
    try {
        // The picture is square, so that a page of either orientation
        // shows it whole at the top.
        const int32_t Side = std::max(CanvasWidth, CanvasHeight);
        auto Metafile = std::make_unique<TMetafile>();
        Metafile->SetEnhanced(true);
        Metafile->SetSize(Side, Side);
        std::unique_ptr<TMetafileCanvas> Canvas = NewMetafileCanvas(Metafile.get(), ReferenceDC);
        TCanvas* C = Canvas ? Canvas->Canvas() : nullptr;
        HDC DC = C ? C->Handle() : nullptr;
        if (DC == nullptr) return nullptr;  // the canvas goes before its metafile
        FMetafile = std::move(Metafile);
        FMetafileCanvas = std::move(Canvas);
        FMetafileWidth = CanvasWidth;
        FMetafileHeight = CanvasHeight;
        return DC;
    } catch (const std::exception&) {
        CloseMetafileCanvas();
        return nullptr;
    }
}

int32_t TVelmoPDFImpl::PlaceCanvasPicture(double DPI, int32_t Options, bool InNewDocument) {
    if (!FMetafileCanvas || !FMetafile) return 0;
    if (!InNewDocument && DPI > 1000000) DPI /= 1000000;
    // The page size divides by the resolution: a resolution not above 0
    // (or not a number) is refused before the recording ends.
    double Width = 0, Height = 0;
    if (!(DPI > 0) || !CanvasPageSize(FMetafileWidth, FMetafileHeight, DPI, Width, Height))
        return 0;
    int32_t Result = 0;
    try {
        FMetafileCanvas.reset();  // ends the recording
        if (InNewDocument) {
            if (NewDocument() == 0) {
                CloseMetafileCanvas();
                return 0;
            }
            AddStandardFont(4);
        } else if (NewPage() == 0) {
            CloseMetafileCanvas();
            return 0;
        }
        TPDFPageTree* Tree = FSelDoc->PageTree();
        TPDFPainter* P = Painter();
        if (Tree == nullptr || P == nullptr) {
            CloseMetafileCanvas();
            return 0;
        }
        Tree->SetPageWidth(Width);
        Tree->SetPageHeight(Height);

        TMemoryStream Picture;
        FMetafile->SaveToStream(Picture);
        Picture.SetPosition(0);
        if (Options == 2) {
            FSelDoc->FCompressFonts = 1;
            Options = 1;
        } else if (Options == 3) {
            FSelDoc->FCompressFonts = 1;
            FSelDoc->SetNoEmbedFontList(FNoEmbedFontList);
            Options = 1;
        } else if (Options == 4 && !InNewDocument) {
            FSelDoc->FCompressFonts = 1;
            FSelDoc->FUseExistingFonts = 1;
            FSelDoc->SetNoEmbedFontList(FNoEmbedFontList);
            Options = 1;
        }
        // -1 makes a bitmap of the picture, the other options a form.
        TPDFImageBase* Image =
            FSelDoc->NewImageFromStream(Picture, Options, FSelDoc->FCompressImages);
        FSelDoc->ClearNoEmbedFontList();
        if (auto* Img = dynamic_cast<TPDFImage*>(Image)) {
            Tree->UseImage(Img);
            const double Side = std::max(Width, Height);
            P->DrawImage(Img, 0, Height, Side, Side);
            Result = 1;
        }
    } catch (const std::exception&) {
        Result = 0;
    }
    CloseMetafileCanvas();
    return Result;
}

int32_t TVelmoPDFImpl::LoadFromCanvasDC(double DPI, int32_t Options) {
    return PlaceCanvasPicture(DPI, Options, true);
}

int32_t TVelmoPDFImpl::NewPageFromCanvasDC(double DPI, int32_t Options) {
    return PlaceCanvasPicture(DPI, Options, false);
}

// ---------------------------------------------------------------------------
// EMF import

int32_t TVelmoPDFImpl::ImportEMFFromFile(const std::u16string& FileName, int32_t FontOptions,
                                     int32_t GeneralOptions) {
    if (!FileExistsWide(FileName)) return 0;
    TVelmoPDFWideFileStream In(FileName, fmOpenRead | fmShareDenyWrite);
    return ImportEMFFromStream(In, FontOptions, GeneralOptions);
}

int32_t TVelmoPDFImpl::ImportEMFFromStream(TStream& InStream, int32_t FontOptions,
                                       int32_t GeneralOptions) {
    try {
        if (GeneralOptions == 1 && FGDIPlusSettings)
            FSelDoc->ImageGDIPlusSettings = *FGDIPlusSettings;
        TPDFImageBase* Image = FSelDoc->NewEMFFromStream(InStream, FontOptions, GeneralOptions);
        if (Image == nullptr) return 0;
        FSelImage = Image;
        return ObjectToID(Image, TVPLIDKind::idImage, FSelDoc);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace velmo
