// Skinners of scroll bars. A window's own scroll bars lie in its frame and
// are drawn by the layer, so each visible bar is covered by a small window
// of ours (TWScrollbar) that draws the bar from the skin and hands presses
// on to the real bar underneath. TSkinScrollbar gives a scrolling control
// its two covers, TSkinScrollbarH does the same for a bare window,
// TSkinScControl covers a scroll-bar control, and TComboxScrollBar paints
// the dropped list of a combo box directly and drags its thumb itself.
//
// The choice of cells and the geometry of a bar are plain functions of the
// bar's state (ScrollBarCells, ScrollBarLayout, ControlThumb ...), so they
// can be checked without windows; the painters only apply them.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/Bitmap.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/components/Forms.h"
#include "skin/SkinControl.h"
#include "skin/SkinManager.h"

namespace velmo {

// --- Geometry and cells as functions of the bar's state ------------------------------

// Parts of a bar, as the scroll codes number them.
enum TScrollPart : int {
    spNone = -1,
    spFirstArrow = 0,   // SB_LINEUP
    spSecondArrow = 1,  // SB_LINEDOWN
    spTrackBefore = 2,  // SB_PAGEUP
    spTrackAfter = 3,   // SB_PAGEDOWN
    spThumb = 5,        // SB_THUMBTRACK
};

// The part at distance a along a bar Len long with arrows CW long and the
// thumb from ThumbTop to ThumbBottom.
int ScrollHitTest(int a, int CW, int ThumbTop, int ThumbBottom, int Len);

// A thumb's start and end along its bar; no thumb when End <= Start.
struct TThumbExtent {
    int Start = 0;
    int End = 0;
    int Length() const { return End - Start; }
};
// The thumb of a scroll-bar control from its scroll information: a bar Len
// long with arrows CW long, the range Min..Max (equal limits count as a
// range of 9999999), Page (0: none) and Pos. With MinThumb the thumb is at
// least 8 long (the painted bar); without (a press) it is what the
// proportion gives.
TThumbExtent ControlThumb(int Len, int CW, int Min, int Max, int Page, int Pos, bool MinThumb);
// The start of a thumb being dragged: where it was (TrackThumb) moved by
// the cursor's travel Delta, kept between the arrows.
int FollowThumb(int TrackThumb, int Delta, int CW, int Len, int ThumbLength);
// The bar's thickness: the height of the skin's arrow strip, or CW when the
// two differ by more than 2 pixels.
int ScrollBarThickness(int ArrowStripHeight, int CW);
// The length of each arrow: CW, or half the bar when it is shorter than two.
int ScrollArrowLength(int Len, int CW);

// What a bar shows: its direction and size, whether it is enabled, the part
// under the mouse or being acted on, whether a press is in progress, the
// thumb, and the arrow length CW.
struct TScrollBarLook {
    bool Vertical = true;
    int Len = 0;        // along the bar
    int Thickness = 0;  // across
    int CW = 17;
    bool Enabled = true;
    int ScrollPos = spNone;
    bool Down = false;
    TThumbExtent Thumb;
    // How far along the picture the thumb may reach (the window's height
    // or width): a thumb or grip past it is not drawn.
    int Room = 0;
    // The height of the arrow strip, which is also the grip's length.
    int GripLen = 0;
};

// The skin cells a bar is drawn with (0: the part is not drawn).
struct TScrollBarCells {
    int Track = 0;  // of the four of the track image
    int First = 0;  // arrows, of the arrow strip
    int Second = 0;
    int Thumb = 0;  // of the thumb image
    int Grip = 0;   // of the arrow strip
};
TScrollBarCells ScrollBarCells(const TScrollBarLook& L);

// Where the parts of a bar lie in its picture (Len along, Thickness
// across); an empty rectangle is a part not drawn.
struct TScrollBarLayout {
    RECT Track{}, First{}, Second{}, Thumb{}, Grip{};
};
TScrollBarLayout ScrollBarLayout(const TScrollBarLook& L);

// The bar drawn from the skin into Dc at (0, 0), over the face colour: the
// track, both arrows, and the thumb with its grip when enabled. Nothing
// when the skin lacks the arrow strip, the track or the thumb image of the
// bar's direction.
void PaintSkinScrollBar(HDC Dc, const TScrollBarLook& L, TSkinData& Skin);

// The list position for a dragged thumb of a dropped list: o the thumb's
// offset from the first arrow, Track the room between the arrows, Thumb the
// thumb's length, and the scroll information. Never below Min.
int DragPosition(int o, int Track, int Thumb, int Min, int Max, int Page);

// --- The cover window ------------------------------------------------------------------

// A bar of a window (type 0 horizontal, 1 vertical) or a scroll-bar control
// (type 2), covered by a small window drawn from the skin.
class TWScrollbar : public vcl::TCustomPanel {
public:
    explicit TWScrollbar(vcl::TComponent* AOwner);
    ~TWScrollbar() override;
    const char* ClassName() const override { return "TWScrollbar"; }

    void Attach(TSkinControl* aobj, vcl::TWinControl* aControl, uint8_t aType);
    void AttachHwnd(TSkinControl* aobj, HWND ahwnd, uint8_t aType);
    // Places the cover over the bar of ahwnd, or hides it.
    void SetPosition(HWND ahwnd);
    void HideScrollbar();
    void ButtonUp();
    void WndProc(vcl::TMessage& Message) override;

    // The bar's information: the bar in screen coordinates and the thumb
    // along it. False when there is none.
    bool BarInfo(SCROLLBARINFO& Info);
    // What the bar shows now.
    bool Look(TScrollBarLook& L);

    int Len = 0;
    int thumbTop = 0, thumbbottom = 0;
    POINT OffsetSC{};
    POINT trackp{};
    int trackthumb = 0;
    bool fdown = false;
    int sbDir = 1;
    int scrollpos = spNone;
    int CW = 17;
    HWND hwnd = nullptr;
    vcl::TWinControl* control = nullptr;
    TSkinControl* obj = nullptr;
    uint8_t sbType = 0;
    RECT sbRect{};
    bool sbVisible = false;

protected:
    void CreateParams(vcl::TCreateParams& Params) override;
    void Paint() override;

private:
    void MouseDownOnBar(vcl::TMessage& Message);
    // The picture, kept between paints.
    TBitmap FBuf;
};

// --- Skinners -----------------------------------------------------------------------------

// A scrolling runtime control (list box, memo, grid ...): its two bars
// covered, its border drawn flat.
class TSkinScrollbar : public TSkinControl {
public:
    explicit TSkinScrollbar(vcl::TComponent* AOwner);
    ~TSkinScrollbar() override;
    const char* ClassName() const override { return "TSkinScrollbar"; }

    // Attaches through InitScrollbar to the owner control.
    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    void InitScrollbar(vcl::TWinControl* acontrol, TSkinData* sd, vcl::TCanvas* acanvas,
                       vcl::TComponent* sf) override;
    void Unsubclass() override;
    bool BeforeProc(vcl::TMessage& Message) override;
    void AfterProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;
    void SkinChange() override;

    TWScrollbar* hb = nullptr;
    TWScrollbar* vb = nullptr;
    bool border = false;

protected:
    void DrawBorder(HDC Dc);
    void FreeBars();
};

// A list view: a scrolling control whose header gets a skinner of its own.
class TSkinListView : public TSkinScrollbar {
public:
    using TSkinScrollbar::TSkinScrollbar;
    const char* ClassName() const override { return "TSkinListView"; }
    void InitScrollbar(vcl::TWinControl* acontrol, TSkinData* sd, vcl::TCanvas* acanvas,
                       vcl::TComponent* sf) override;
    TSkinRef<TSkinControl> header;
};

// A window without runtime control that has scroll bars of its own.
class TSkinScrollbarH : public TSkinControl {
public:
    explicit TSkinScrollbarH(vcl::TComponent* AOwner);
    ~TSkinScrollbarH() override;
    const char* ClassName() const override { return "TSkinScrollbarH"; }
    void Inithwnd(HWND ahwnd, TSkinData* sd, vcl::TCanvas* acanvas, vcl::TComponent* sf) override;
    void Unsubclass() override;
    void AfterProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;

    TWScrollbar* hb = nullptr;
    TWScrollbar* vb = nullptr;
};

// A scroll-bar control, covered whole.
class TSkinScControl : public TSkinControl {
public:
    explicit TSkinScControl(vcl::TComponent* AOwner);
    ~TSkinScControl() override;
    const char* ClassName() const override { return "TSkinScControl"; }
    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    void InitScrollbar(vcl::TWinControl* acontrol, TSkinData* sd, vcl::TCanvas* acanvas,
                       vcl::TComponent* sf) override;
    void Unsubclass() override;
    void AfterProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;

    TWScrollbar* sb = nullptr;
};

// The dropped list of a combo box: its vertical bar painted into the
// list's frame, its thumb dragged by a loop of our own.
class TComboxScrollBar : public TSkinControl {
public:
    explicit TComboxScrollBar(vcl::TComponent* AOwner);
    const char* ClassName() const override { return "TComboxScrollBar"; }
    bool BeforeProc(vcl::TMessage& Message) override;
    void AfterProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;

    // The thumb drag of a press at screen point P on the bar; false when
    // the press is not on the thumb.
    bool DragThumb(POINT P);

    int cw = 17;
    int len = 0;
    int scrollpos = spNone;
    int thumbtop = 0, thumbBottom = 0;

private:
    TBitmap FBuf;
    bool FDragging = false;
    bool FCaptureLost = false;
};

// Registers the scroll-bar skinners under their class names.
void RegisterScrollBarSkinners();

}  // namespace velmo
