// Drawing of skin images. A skin image is a strip of N equal frames, side
// by side or stacked; frames are numbered from 1, and a frame count of 0 or
// less counts as 1. Most images are drawn as a nine-part grid: the corners
// copied unscaled, the edges and the centre stretched (or the centre tiled)
// to the target, given the widths of the four borders as a RECT (left, top,
// right, bottom). Transparent draws leave out the key colour (magenta).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"

namespace velmo {

namespace vcl {
class TControl;
}

// A bitmap of Rect's size holding frame I of N of Image as a nine-part grid
// with the given margins; the centre is tiled when Tile is set, else
// stretched. A negative margin counts as none; margins that do not fit the
// target (left + right wider than it, top + bottom higher) are dropped on
// that axis.
std::unique_ptr<TBitmap> BuildSkinBitmap(const RECT& Rect, TBitmap& Image, const RECT& Margins,
                                         bool Vertical, bool Tile, int N, int I);
// BuildSkinBitmap of Rect's size drawn at Rect's top-left, the key colour
// left out when Transparent is set. Nothing for an inverted Rect.
void DrawSkinRect(HDC Dc, const RECT& Rect, TBitmap& Image, const RECT& Margins, int I, int N,
                  bool Transparent, bool Tile, bool Vertical);
// Frame I of a side-by-side strip of N, unscaled, centred in Rect.
void DrawSkinFrameCentered(HDC Dc, const RECT& Rect, TBitmap& Image, bool Transparent, int N,
                           int I);
// The Source part of Image repeated over Rect from its top-left; the last
// row and column of copies are not cut at Rect's right and bottom. Source
// pixels past the image come out black. The work is bounded by the
// canvas's clip box, however large Rect or Source.
void TileBitmap(TCanvas& Canvas, const RECT& Rect, TBitmap& Image, const RECT& Source);
// Image drawn at Rect's top-left over Rect's size, pixels of KeyColour left
// out. Nothing for an inverted Rect.
void DrawTransparent(HDC Dc, const RECT& Rect, TBitmap& Image, uint32_t KeyColour);

// A horizontal three-part fill of Rect, composed off-screen: the left
// margin's columns of frame I as the left cap, the frame's middle columns
// repeated from x = left margin while a copy starts before the right cap,
// and the right margin's columns as the right cap, each stretched to Rect's
// height. Drawn at Rect's top-left, the key colour left out when
// Transparent is set. Nothing for an inverted Rect.
void DrawThreePart(TCanvas& Canvas, const RECT& Rect, TBitmap& Image, const RECT& Margins, int I,
                   int N, bool Transparent, bool Vertical);
// Left cap, middle stretched to the rest of the width and right cap of
// frame I, stretched into Rect directly (through Dc's stretch mode); a frame
// wider than Rect is stretched into it whole. Negative margins count as 0
// and a part left without width is not drawn, so nothing lands outside Rect.
void StretchThreePart(HDC Dc, const RECT& Rect, TBitmap& Image, const RECT& Margins, int I, int N,
                      bool Vertical);
// Frame I of a side-by-side strip of N stretched to Rect, the key colour
// left out when Transparent is set. Nothing for an inverted Rect.
void DrawSkinFrame(HDC Dc, const RECT& Rect, TBitmap& Image, bool Transparent, int N, int I);

// The region of Image's pixels that are not of the key colour, moved by
// (Dx, Dy). A pixel counts as key colour when each of its components lies
// between the key's and the key's plus that component's tolerance (at most
// 255). Image is turned into 32 bits per pixel. Null for an image without
// rows; the caller owns the region.
HRGN BitmapToRegion(TBitmap& Image, int Dx, int Dy, uint32_t KeyColour, uint8_t RedTolerance,
                    uint8_t GreenTolerance, uint8_t BlueTolerance);

// Paints what Control's parent shows under Control into Dc, whose origin
// stands for Control's top-left: the parent erases and paints its client
// area through a moved origin and a clip to Control's rectangle. Dc's state
// is given back as it was. Nothing for a control without parent.
void PaintParentBackground(vcl::TControl* Control, HDC Dc);

int MinInt(int A, int B);

// Called by the manager once MDI children have been maximised or restored.
// Each child's form skinner re-frames and repaints its own window then, so
// nothing is left to do here.
void MDIChildrenChanged();

// --- Shared objects -----------------------------------------------------------------
// The drawing bitmap the form and control painters compose their pictures
// in (stretch mode COLORONCOLOR), and a string list for their scratch work.
// Both exist between StartSkinDraw and StopSkinDraw and are null otherwise;
// painters check the bitmap before they use it. A painter takes the bitmap
// through a TSkinTempLease rather than directly.
extern TBitmap* SkinTempBitmap;
struct TSkinTempState;
extern std::vector<std::u16string>* SkinStringList;

// Creates the shared objects (again after a stop); a second call while they
// exist keeps them.
void StartSkinDraw();
// Frees the shared objects and clears both references. A paint that still
// holds the bitmap keeps it until its lease ends.
void StopSkinDraw();

// One paint's use of the drawing bitmap. The first paint gets the shared
// SkinTempBitmap; a paint that starts while another holds it (a control
// painting its parent's background, which paints through the same bitmap)
// gets a bitmap of its own, so the outer picture is not overwritten. The
// bitmap is null when the shared objects do not exist.
class TSkinTempLease {
public:
    TSkinTempLease();
    ~TSkinTempLease();
    TSkinTempLease(const TSkinTempLease&) = delete;
    TSkinTempLease& operator=(const TSkinTempLease&) = delete;

    TBitmap* Bitmap() const { return FBitmap; }
    TBitmap* operator->() const { return FBitmap; }
    explicit operator bool() const { return FBitmap != nullptr; }
    // True when this lease holds the shared SkinTempBitmap.
    bool Shared() const { return FShared != nullptr; }

private:
    std::shared_ptr<TSkinTempState> FShared;  // the shared bitmap's state, while held
    std::unique_ptr<TBitmap> FOwn;            // a bitmap of its own otherwise
    TBitmap* FBitmap = nullptr;
};

}  // namespace velmo
