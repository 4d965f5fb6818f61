// Soft masks on destinations that cannot composite: what is drawn under the
// mask is left out of the destination (the region rule of the printer's
// first pass), and when the outermost mask ends, the area the masked drawing
// changed is placed there as an image of the page as the bitmap model draws
// it at that point. The bitmap model draws the whole render once, at the
// first such end, and keeps one image per outermost mask; the masks of the
// two passes are matched by the gs that set them, in drawing order.
#include <algorithm>

#include "render/ContentRun.h"
#include "render/PageDevice.h"

namespace velmo {

bool TPDFRenderer::ImagesSoftMasks() {
    if (FNoMaskImages || !Picasso || !Picasso->Device().DrawsOnDeviceContext())
        return false;
    return PageDevice().ImagesSoftMasks(Picasso->Device());
}

void TPDFRenderer::ResetMaskImages(TPDFObject* Source, TPDFIndRef* ContainerIR) {
    FRenderedSource = Source;
    FRenderedContainer = ContainerIR;
    FRenderedParent = ParentResources;
    FImagedMasks = 0;
    FMaskImages.clear();
    FMaskImageCursor = 0;
    FMaskImagesTaken = false;
}

void TPDFRenderer::EndSoftMask(bool Imaged, const std::vector<uint8_t>& Coverage,
                               const RECT* MaskBox, uint8_t Outside, const void* Key, size_t Pos) {
    if (Imaged) {
        // Only the outermost mask places its image: it holds the inner ones.
        if (FImagedMasks > 0 && --FImagedMasks == 0) PlaceMaskImage(Key, Pos);
        return;
    }
    if (!Picasso) return;
    if (MaskBox != nullptr)
        Picasso->EndMaskLayer(Coverage, *MaskBox, Outside);
    else
        Picasso->EndMaskLayer(Coverage);
    if (FMaskImageSink == nullptr || Picasso->MaskLayerCount() != 0) return;
    // The pass for a destination that cannot composite: the page as it now
    // is, over the pixels the layer changed.
    TMaskImage Entry;
    Entry.Key = Key;
    Entry.Pos = Pos;
    const RECT Box = Picasso->LastMaskBox();
    const int32_t W = Box.right - Box.left, H = Box.bottom - Box.top;
    if (W > 0 && H > 0 && FMaskImageSink->size() < 4096 && int64_t(W) * H <= FMaskImageBudget) {
        FMaskImageBudget -= int64_t(W) * H;
        Entry.Left = Box.left;
        Entry.Top = Box.top;
        Entry.Image.SetSize(W, H);
        TCanvasLock Hold(Entry.Image.Canvas());
        Entry.Image.Canvas().CopyRect(RECT{0, 0, W, H}, FBitmap.Canvas(), Box);
    }
    FMaskImageSink->push_back(std::move(Entry));
}

void TPDFRenderer::TakeMaskImages() {
    FMaskImagesTaken = true;
    if (FRenderedSource == nullptr || FMaxX <= 0 || FMaxY <= 0) return;
    // The images lie in page pixels, which need not start at the device's
    // corner (a device context's page starts at its offset).
    TPDFXForm Mat = StartMatrix;
    double OX, OY;
    PageDevice().PageOrigin(*this, OX, OY);
    Mat.eDx -= OX;
    Mat.eDy -= OY;
    const TColor Background = FHasSourceBackground ? FSourceBackground : TColor(0xFFFFFF);
    TBitmap Page;
    RenderSecondOnBitmap(FRenderedSource, FRenderedContainer, FRenderedParent, Mat, nullptr,
                         Background, true, &FMaskImages, Page);
}

void TPDFRenderer::PlaceMaskImage(const void* Key, size_t Pos) {
    if (!FMaskImagesTaken) TakeMaskImages();
    for (size_t I = FMaskImageCursor; I < FMaskImages.size(); ++I) {
        TMaskImage& M = FMaskImages[I];
        if (M.Key != Key || M.Pos != Pos) continue;
        FMaskImageCursor = I + 1;
        if (M.Image.Empty() || !Picasso) return;
        double OX, OY;
        PageDevice().PageOrigin(*this, OX, OY);
        const double X = M.Left + OX, Y = M.Top + OY;
        Picasso->DrawImage(X, Y, M.Image.Width(), M.Image.Height(), M.Image);
        // Its pixels are not needed again.
        M.Image = TBitmap();
        return;
    }
}

}  // namespace velmo
