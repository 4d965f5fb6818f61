// Coverage masks drawn once and painted many times: the renderer keeps the
// mask of a glyph and lays it onto the target wherever the glyph is shown
// again, instead of filling the glyph's outline every time.
//
// A mask is what filling a path paints under a graphics' smoothing and
// pixel offset, without any clip; painting it at (X, Y) paints what filling
// that path moved by the whole pixels (X, Y) paints, under the graphics'
// clip at the time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdiplus/GraphicsCore.h"

namespace velmo::gdiplus {

struct TGpCoverage {
    // Mask pixel (0, 0) lies on target pixel (X, Y) of an unmoved path.
    int X = 0, Y = 0, Width = 0, Height = 0;
    int Stride = 0;  // a multiple of four
    std::vector<uint8_t> Bits;
};

// A mask and the whole device pixels it is moved by.
struct TGpPlacedCoverage {
    const TGpCoverage* Mask = nullptr;
    int X = 0, Y = 0;
};

// The mask of the fill of P (device coordinates) with anti-aliasing or
// without, pixel centres on whole or on half pixels. False when P is not
// finite, or its mask would be larger than MaxPixels.
bool RasterizeCoverage(const TDevicePath& P, bool AntiAlias, bool HalfPixelCentres,
                       TGpCoverage& Out, int64_t MaxPixels = 1 << 16);

// What RasterizeCoverage needs of a live graphics: its world-to-device
// matrix, smoothing and pixel offset; false when Graphics is not live.
bool CoverageState(GpGraphics* Graphics, TGpXForm& WorldToDevice, bool& AntiAlias,
                   bool& HalfPixelCentres);

// Whether a live graphics draws into pixels at once (a bitmap's, a DC's),
// not into a recording, composing its paint over them rather than copying
// it in.
bool CoverageRasterOver(GpGraphics* Graphics);

// Lays a clamped texture's brush space from device pixel (X, Y) on: a
// raster target samples its pixel (x, y) where a target whose pixel (0, 0)
// lay on (X, Y) samples its pixel (x - X, y - Y), to the last bit of the
// sample's place, which moving the brush by (X, Y) rounds otherwise. False
// (nothing changed) for a brush that is no clamped texture.
bool SetTextureOrigin(GpTexture* Texture, int X, int Y);

// Whether A and B sample a brush alike: both draw into pixels at once, with
// the same world-to-device matrix, pixel offset and interpolation.
bool SampleAlike(GpGraphics* A, GpGraphics* B);

// Whether the graphics' clip lets a mask be painted without its outline:
// no clip, or rectangles only that keep or drop each target pixel whole
// (ClipPixels.h). Under any other clip the outlines are filled as paths.
bool CoverageClipPlain(GpGraphics* Graphics);

// Whether the graphics' clip is none or rectangles only, wherever their
// edges fall: masks can be laid under it when FillCoverages is let cut
// them at the clip's edges.
bool CoverageClipRectangles(GpGraphics* Graphics);

// Whether masks can be laid under the graphics' clip when FillCoverages is
// given ClipEdges and Left: no clip, rectangles, or other shapes of at most
// a few thousand points all told.
bool CoverageClipShapes(GpGraphics* Graphics);

// Paints each mask moved by its (X, Y) with Brush (a solid one) under the
// graphics' clip. gsNotImplemented when the target, the brush or the clip
// asks for the paths instead (nothing is painted then).
//
// ClipEdges lets a clip rectangle whose edges cut pixels be painted under
// too: a mask's pixels along those edges are multiplied by the coverage a
// fill gives the rectangle there. That is the fill's own coverage wherever
// the mask covers a pixel whole or not at all; a pixel that both the
// glyph's and the clip's edges cross may differ from the fill by a few
// anti-aliasing levels. Without it, such a clip is gsNotImplemented.
//
// Left lets a clip of other shapes (not rectangles) be painted under: a
// mask no outline of the clip comes near lies wholly inside it (laid as it
// is) or wholly outside (not laid), which is what a fill paints; the index
// of each mask an outline crosses is added to Left, and that mask is left
// unpainted for the caller to fill its outline. Without Left, such a clip
// is gsNotImplemented.
TGPStatus FillCoverages(GpGraphics* Graphics, GpBrush* Brush, const TGpPlacedCoverage* Masks,
                        size_t Count, bool ClipEdges = false,
                        std::vector<size_t>* Left = nullptr);

}  // namespace velmo::gdiplus
