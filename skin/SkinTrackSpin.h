// Skinners of track bars, up-down (spin) buttons and progress bars.
//
// A track bar keeps its own painting and asks, through its custom-draw
// notifications, who paints the channel and the thumb: the skinner answers
// and paints both from the skin. Spin buttons and progress bars are painted
// whole by their skinners. Each painter's choices (cells, geometry, fill
// lengths) are functions of explicit state below, so they can be checked
// without a window.
#pragma once

#include <cstdint>

#include "platform/gdi/Bitmap.h"
#include "platform/ui/CommCtrlExtra.h"
#include "skin/SkinControl.h"

namespace velmo {

namespace vcl {
class TCanvas;
}

// --- Track bar -------------------------------------------------------------------------

// What a custom-draw step asks of the skinner: its answer, and which part
// it paints before answering.
enum class TTrackPart : uint8_t { None, Channel, Thumb };
struct TTrackDrawStep {
    LRESULT Answer = CDRF_DODEFAULT;
    TTrackPart Paint = TTrackPart::None;
};
// The answer to a custom-draw notification at drawing stage Stage for item
// Item: item notifications asked for at the start, the tics left to the
// control, the channel and the thumb painted by the skinner.
TTrackDrawStep TrackBarDrawStep(DWORD Stage, DWORD_PTR Item);

// The channel of a track bar into dc over Channel (as the control gives it;
// Vertical: with its axes swapped when the skin has a vertical channel
// image): three parts of the skin image, the ends copied, the middle
// stretched. Parts of no positive length are left out.
void DrawTrackChannel(HDC dc, const RECT& Channel, bool Vertical, TSkinData& sd);
// The thumb into dc over Thumb: cell 2 of 5 of the skin's thumb image,
// magenta transparent, or without one a white rectangle outlined in the
// shadow colour.
void DrawTrackThumb(HDC dc, const RECT& Thumb, bool Vertical, TSkinData& sd);

class TSkinTrackBar : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinTrackBar"; }
    // Custom-draw notifications (WM_NOTIFY, or reflected CN_NOTIFY) are
    // answered here; a skin message numbered like CN_NOTIFY carries no
    // notification and passes on.
    bool BeforeProc(vcl::TMessage& Message) override;
    // Takes the focus for a moment so the control draws itself again.
    void SkinChange() override;
};

// --- Up-down -----------------------------------------------------------------------------

// The state cells (1 normal, 2 pressed, 3 disabled, 4 hot) of the two
// buttons of a spin control Width x Height: up and down (vertical) or left
// and right. The button the cursor (client coordinates) is not over is
// normal; the other shows the skinner's state; both are disabled when the
// control is.
struct TSpinStates {
    int First = 1, Second = 1;
};
TSpinStates SpinButtonStates(bool Vertical, int Width, int Height, POINT Cursor, uint8_t state,
                             bool Enabled);
// The cell of the eight-cell spin image for a button (Second: down or
// right) in State.
inline int SpinImageCell(bool Second, int State) { return State + (Second ? 4 : 0); }
// rc of a spin button lying inside an edit box, moved in so that its top,
// bottom and right keep 3 pixels from the box's edges (window rectangles
// of both given).
RECT SpinRectInEdit(const RECT& rc, const RECT& SpinWindow, const RECT& EditWindow);
// The small arrow of kind 0 up, 1 down, 2 left, 3 right with its point of
// reference at (x, y), in the canvas's pen.
void DrawArrowGlyph(vcl::TCanvas& Canvas, int x, int y, int Kind);
// A spin button without skin image: a rectangle in the face colour
// (states 1 and 3) or the shadow colour (2 and 4) outlined in the dark
// shadow colour, with its arrow of kind a in the middle.
void DrawSpinPlain(vcl::TCanvas& Canvas, const RECT& Rect, int a, int State, const TSkinData& sd);

class TSkinUpDown : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinUpDown"; }
    bool BeforeProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;

    // Both are published too: the skinners that set them make the up-down
    // skinner by name.
    void ListProperties(vcl::TPropList& Out) const override;
    int Dir() const { return dir; }
    void SetDir(int V) { dir = V; }
    bool InEdit() const { return inedit; }
    void SetInEdit(bool V) { inedit = V; }
    // The spin button lies inside an edit box (set by the edit skinner).
    bool inedit = false;
    // 1 forces the horizontal look (set by the tab-set skinner).
    int dir = 0;

private:
    TBitmap FBuf;  // the picture, kept between paints
};

// --- Progress bar -----------------------------------------------------------------------------

// The filled length along a bar Length long at position Pos of the range
// Min .. Max; 0 for nothing to fill (no positive position or limit, an
// empty range). Never more than Length.
int ProgressFillLength(int Length, int Pos, int Min, int Max);
// The chunk painter's length: Pos of Max (the low limit not used).
int ProgressChunkLength(int Length, int Pos, int Max);
// The picture of a progress bar Width x Height into Out (resized): the
// skin's background cell, the fill (or the chunks when the skin's progress
// style is 1) up to the position, turned upright for a vertical bar.
// False (Out untouched) when the skin has no progress image.
bool PaintProgress(TBitmap& Out, int Width, int Height, bool Vertical, int Pos, int Min, int Max,
                   TSkinData& sd);

class TSkinProgress : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinProgress"; }
    bool BeforeProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;

private:
    TBitmap FBuf;  // the picture, kept between paints
};

// Enters the track-bar, up-down, progress-bar and header skinners in the
// registry under their class names.
void RegisterTrackSpinHeaderSkinners();

}  // namespace velmo
