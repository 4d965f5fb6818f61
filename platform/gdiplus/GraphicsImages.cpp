// Image attributes, and drawing images on a graphics.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/gdiplus/GraphicsCore.h"
#include "platform/gdiplus/GraphicsInternal.h"

namespace velmo::gdiplus {

using namespace graphicsimpl;

// ---- Image attributes and image drawing ----

TGPStatus GdipCreateImageAttributes(GpImageAttributes** Attributes) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!Attributes) return gsInvalidParameter;
    GpImageAttributes* A = Register<GpImageAttributes>(TGpKind::ImageAttributes);
    if (!A) return gsOutOfMemory;
    *Attributes = A;
    return gsOk;
}

TGPStatus GdipDisposeImageAttributes(GpImageAttributes* Attributes) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!RemoveLive(Attributes, TGpKind::ImageAttributes)) return gsInvalidParameter;
    delete Attributes;
    return gsOk;
}

TGPStatus GdipSetImageAttributesColorKeys(GpImageAttributes* Attributes, GpColorAdjustType Type,
                                          int32_t Enable, GpARGB Low, GpARGB High) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!IsLive(Attributes, TGpKind::ImageAttributes) || Type < ColorAdjustTypeDefault || Type > 4)
        return gsInvalidParameter;
    // Only images are drawn through attributes; other adjust types keep
    // nothing.
    if (Type > ColorAdjustTypeBitmap) return gsOk;
    Attributes->KeyEnabled = Enable != 0;
    Attributes->KeyLow = Low;
    Attributes->KeyHigh = High;
    return gsOk;
}

TGPStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* Attributes, GpColorAdjustType Type,
                                            int32_t Enable, const GpColorMatrix* ColorMatrix,
                                            const GpColorMatrix* GrayMatrix,
                                            GpColorMatrixFlags Flags) {
    if (!Started()) return gsGdiplusNotInitialized;
    (void)GrayMatrix;
    if (!IsLive(Attributes, TGpKind::ImageAttributes) || Type < ColorAdjustTypeDefault || Type > 4)
        return gsInvalidParameter;
    if (Enable && !ColorMatrix) return gsInvalidParameter;
    if (Flags != ColorMatrixFlagsDefault) return gsNotImplemented;
    if (Enable)
        for (const auto& Row : ColorMatrix->m)
            for (GpREAL V : Row)
                if (!Finite(V)) return gsInvalidParameter;
    if (Type > ColorAdjustTypeBitmap) return gsOk;
    Attributes->MatrixEnabled = Enable != 0;
    if (Enable) Attributes->Matrix = *ColorMatrix;
    return gsOk;
}

namespace {

// Applies colour keys and the colour matrix to premultiplied pixels.
void Adjust(std::vector<uint32_t>& Pixels, const GpImageAttributes& A) {
    if (!A.KeyEnabled && !A.MatrixEnabled) return;
    auto Ch = [](uint32_t C, int Shift) { return (C >> Shift) & 0xFF; };
    for (uint32_t& P : Pixels) {
        uint32_t Alpha = P >> 24;
        double C[4] = {0, 0, 0, double(Alpha)};
        if (Alpha != 0)
            for (int I = 0; I < 3; ++I)
                C[I] = std::min(255.0, std::nearbyint(Ch(P, 16 - 8 * I) * 255.0 / Alpha));
        if (A.KeyEnabled) {
            bool In = true;
            for (int I = 0; I < 3; ++I)
                In = In && C[I] >= Ch(A.KeyLow, 16 - 8 * I) && C[I] <= Ch(A.KeyHigh, 16 - 8 * I);
            if (In) {
                P = 0;
                continue;
            }
        }
        if (A.MatrixEnabled) {
            double Out[4];
            for (int J = 0; J < 4; ++J) {
                double V = A.Matrix.m[4][J];
                for (int I = 0; I < 4; ++I) V += C[I] / 255.0 * A.Matrix.m[I][J];
                Out[J] = std::nearbyint(std::clamp(V, 0.0, 1.0) * 255);
            }
            std::copy(Out, Out + 4, C);
        }
        Alpha = uint32_t(C[3]);
        auto Pre = [Alpha](double V) { return (uint32_t(V) * Alpha + 127) / 255; };
        P = (Alpha << 24) | (Pre(C[0]) << 16) | (Pre(C[1]) << 8) | Pre(C[2]);
    }
}

// Draws the source rectangle (in pixels) of Image onto the parallelogram
// whose upper-left, upper-right and lower-left corners are Points (world).
TGPStatus DrawImageCore(GpGraphics* Graphics, GpImage* Image, const GpPointF* Points, double SrcX,
                        double SrcY, double SrcW, double SrcH,
                        const GpImageAttributes* Attributes) {
    if (!LiveGraphics(Graphics) || !IsLive(Image, TGpKind::Image) || !Points ||
        (Attributes && !IsLive(Attributes, TGpKind::ImageAttributes)))
        return gsInvalidParameter;
    if (Image->IsMetafile) return gsNotImplemented;
    auto* Bitmap = dynamic_cast<GpBitmap*>(Image);
    if (!Bitmap) return gsInvalidParameter;
    for (int I = 0; I < 3; ++I)
        if (!Finite(Points[I].X, Points[I].Y)) return gsInvalidParameter;
    if (!Finite(SrcX, SrcY, SrcW, SrcH) || SrcW == 0 || SrcH == 0) return gsInvalidParameter;

    const TGpXForm W2D = WorldToDevice(*Graphics);
    const TGpXForm Par{double(Points[1].X) - Points[0].X,
                       double(Points[1].Y) - Points[0].Y,
                       double(Points[2].X) - Points[0].X,
                       double(Points[2].Y) - Points[0].Y,
                       Points[0].X,
                       Points[0].Y};
    // Collinear corners cover nothing.
    const TGpXForm ParToDevice = Multiply(Par, W2D);
    if (!ParToDevice.Invertible() || std::fabs(ParToDevice.Det()) < 1e-9) return gsOk;

    // The source pixels, transparent where the rectangle leaves the image.
    const double IX0 = std::floor(std::min(SrcX, SrcX + SrcW));
    const double IY0 = std::floor(std::min(SrcY, SrcY + SrcH));
    const double IX1 = std::ceil(std::max(SrcX, SrcX + SrcW));
    const double IY1 = std::ceil(std::max(SrcY, SrcY + SrcH));
    // Each side is bounded too: a side of 0 would let the other be any size.
    const double Cap = double(GpBitmap::MaxPixels);
    if (!(IX1 - IX0 <= Cap) || !(IY1 - IY0 <= Cap) || (IX1 - IX0) * (IY1 - IY0) > Cap)
        return gsOutOfMemory;
    const int CW = int(IX1 - IX0), CH = int(IY1 - IY0);
    TGpSource Source;
    Source.ImageWidth = CW;
    Source.ImageHeight = CH;
    Source.WorldToDevice = W2D;
    const TGpXForm CopyToUnit{1 / SrcW, 0, 0, 1 / SrcH, (IX0 - SrcX) / SrcW, (IY0 - SrcY) / SrcH};
    Source.ImageToDevice = Multiply(CopyToUnit, ParToDevice);

    GpPath Shape;
    Shape.Points = {
        Points[0],
        Points[1],
        {Points[1].X + Points[2].X - Points[0].X, Points[1].Y + Points[2].Y - Points[0].Y},
        Points[2]};
    Shape.Types = {PathPointTypeStart, PathPointTypeLine, PathPointTypeLine,
                   PathPointTypeLine | PathPointTypeCloseSubpath};

    // The whole of a bitmap stored the way the rasteriser reads, with
    // nothing to adjust, is drawn from its own rows: a page-sized scan is
    // not copied pixel by pixel for every draw.
    const bool Adjusting = Attributes && (Attributes->KeyEnabled || Attributes->MatrixEnabled);
    const bool Whole = IX0 == 0 && IY0 == 0 && CW == Bitmap->Width && CH == Bitmap->Height;
    const bool InPlaceFormat = Bitmap->Format == PixelFormat24bppRGB ||
                               Bitmap->Format == PixelFormat32bppRGB ||
                               Bitmap->Format == PixelFormat32bppPARGB;
    if (!Adjusting && Whole && InPlaceFormat && Bitmap->Stride > 0 && Bitmap->Stride % 4 == 0 &&
        Bitmap->Stride <= INT32_MAX && reinterpret_cast<uintptr_t>(Bitmap->Scan0) % 4 == 0) {
        Source.Image = Bitmap->Scan0;
        Source.ImageStride = int(Bitmap->Stride);
        Source.ImageBits = Bitmap->Format == PixelFormat24bppRGB   ? TGpImageBits::BGR24
                           : Bitmap->Format == PixelFormat32bppRGB ? TGpImageBits::XRGB32
                                                                   : TGpImageBits::PARGB32;
        return Graphics->Device->Paint(StateOf(*Graphics), ToDevice(Shape, W2D), nullptr, Source);
    }
    // So is one of a byte a pixel, through its colours (premultiplied as
    // every pixel read is): a stencil's coverage in its fill colour draws
    // with no 32-bit copy of it.
    if (!Adjusting && Whole && Bitmap->Format == PixelFormat8bppIndexed && Bitmap->Stride > 0 &&
        Bitmap->Stride % 4 == 0 && Bitmap->Stride <= INT32_MAX &&
        reinterpret_cast<uintptr_t>(Bitmap->Scan0) % 4 == 0) {
        uint32_t Colours[256];
        PaletteARGB(*Bitmap, Colours);
        Source.Image = Bitmap->Scan0;
        Source.ImageStride = int(Bitmap->Stride);
        Source.ImageBits = TGpImageBits::Indexed8;
        Source.Palette = Colours;
        return Graphics->Device->Paint(StateOf(*Graphics), ToDevice(Shape, W2D), nullptr, Source);
    }

    std::vector<uint32_t> Copy, Row;
    try {
        Copy.assign(size_t(CW) * size_t(CH), 0);
        Row.resize(size_t(Bitmap->Width));
    } catch (const std::bad_alloc&) {
        return gsOutOfMemory;
    }
    for (int Y = 0; Y < CH; ++Y) {
        const double SY = IY0 + Y;
        if (SY < 0 || SY >= Bitmap->Height) continue;
        ReadRowPARGB(*Bitmap, int(SY), Row.data());
        for (int X = 0; X < CW; ++X) {
            const double SX = IX0 + X;
            if (SX >= 0 && SX < Bitmap->Width)
                Copy[size_t(Y) * size_t(CW) + size_t(X)] = Row[size_t(SX)];
        }
    }
    if (Attributes) Adjust(Copy, *Attributes);

    Source.Image = Copy.data();
    return Graphics->Device->Paint(StateOf(*Graphics), ToDevice(Shape, W2D), nullptr, Source);
}

// The size of Width × Height image pixels in world units at the image's
// resolution.
void NaturalSize(GpGraphics* G, const GpBitmap& B, double Width, double Height, double& W,
                 double& H) {
    double Dx = 96, Dy = 96;
    G->Device->Resolution(Dx, Dy);
    const double IX = B.DpiX > 0 && Finite(B.DpiX) ? B.DpiX : 96;
    const double IY = B.DpiY > 0 && Finite(B.DpiY) ? B.DpiY : 96;
    const TGpXForm Page = PageScale(*G);
    W = Width * Dx / IX / Page.M11;
    H = Height * Dy / IY / Page.M22;
}

}  // namespace

TGPStatus GdipDrawImageRect(GpGraphics* Graphics, GpImage* Image, GpREAL X, GpREAL Y, GpREAL Width,
                            GpREAL Height) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!IsLive(Image, TGpKind::Image)) return gsInvalidParameter;
    auto* B = dynamic_cast<GpBitmap*>(Image);
    if (!B) return Image->IsMetafile ? gsNotImplemented : gsInvalidParameter;
    const GpPointF P[3] = {{X, Y}, {X + Width, Y}, {X, Y + Height}};
    if (!Finite(X, Y, Width, Height)) return gsInvalidParameter;
    return DrawImageCore(Graphics, Image, P, 0, 0, B->Width, B->Height, nullptr);
}

TGPStatus GdipDrawImagePoints(GpGraphics* Graphics, GpImage* Image, const GpPointF* Points,
                              int32_t Count) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (Count != 3 || !Points || !IsLive(Image, TGpKind::Image)) return gsInvalidParameter;
    auto* B = dynamic_cast<GpBitmap*>(Image);
    if (!B) return Image->IsMetafile ? gsNotImplemented : gsInvalidParameter;
    return DrawImageCore(Graphics, Image, Points, 0, 0, B->Width, B->Height, nullptr);
}

TGPStatus GdipDrawImagePointsRect(GpGraphics* Graphics, GpImage* Image, const GpPointF* Points,
                                  int32_t Count, GpREAL SrcX, GpREAL SrcY, GpREAL SrcWidth,
                                  GpREAL SrcHeight, GpUnit SrcUnit,
                                  const GpImageAttributes* Attributes, GpDrawImageAbort Callback,
                                  void* CallbackData) {
    if (!Started()) return gsGdiplusNotInitialized;
    (void)Callback, (void)CallbackData;
    if (Count != 3 || !Points) return gsInvalidParameter;
    if (SrcUnit != UnitPixel) return gsNotImplemented;
    return DrawImageCore(Graphics, Image, Points, SrcX, SrcY, SrcWidth, SrcHeight, Attributes);
}

TGPStatus GdipDrawImageI(GpGraphics* Graphics, GpImage* Image, int32_t X, int32_t Y) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || !IsLive(Image, TGpKind::Image)) return gsInvalidParameter;
    auto* B = dynamic_cast<GpBitmap*>(Image);
    if (!B) return Image->IsMetafile ? gsNotImplemented : gsInvalidParameter;
    double W, H;
    NaturalSize(Graphics, *B, B->Width, B->Height, W, H);
    const GpPointF P[3] = {
        {GpREAL(X), GpREAL(Y)}, {GpREAL(X + W), GpREAL(Y)}, {GpREAL(X), GpREAL(Y + H)}};
    return DrawImageCore(Graphics, Image, P, 0, 0, B->Width, B->Height, nullptr);
}

TGPStatus GdipDrawImageRectI(GpGraphics* Graphics, GpImage* Image, int32_t X, int32_t Y,
                             int32_t Width, int32_t Height) {
    if (!Started()) return gsGdiplusNotInitialized;
    return GdipDrawImageRect(Graphics, Image, GpREAL(X), GpREAL(Y), GpREAL(Width), GpREAL(Height));
}

TGPStatus GdipDrawImagePointRectI(GpGraphics* Graphics, GpImage* Image, int32_t X, int32_t Y,
                                  int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                                  GpUnit SrcUnit) {
    if (!Started()) return gsGdiplusNotInitialized;
    if (!LiveGraphics(Graphics) || !IsLive(Image, TGpKind::Image)) return gsInvalidParameter;
    if (SrcUnit != UnitPixel) return gsNotImplemented;
    auto* B = dynamic_cast<GpBitmap*>(Image);
    if (!B) return Image->IsMetafile ? gsNotImplemented : gsInvalidParameter;
    double W, H;
    NaturalSize(Graphics, *B, SrcWidth, SrcHeight, W, H);
    const GpPointF P[3] = {
        {GpREAL(X), GpREAL(Y)}, {GpREAL(X + W), GpREAL(Y)}, {GpREAL(X), GpREAL(Y + H)}};
    return DrawImageCore(Graphics, Image, P, SrcX, SrcY, SrcWidth, SrcHeight, nullptr);
}

}  // namespace velmo::gdiplus
