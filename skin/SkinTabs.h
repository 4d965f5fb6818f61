// Skinners of tab controls: the tab strip drawn from the skin's five-cell
// tab image (cell 1 normal, cell 2 the focused tab) on any of the four
// sides, the page border from the skin's border or page image, close boxes
// on the tabs of a marked page control, page controls whose tabs are
// buttons, the older tab-set control, the pages themselves, and page
// controls of another family that take their tab pictures as properties.
// The scroll arrows of a crowded strip go to the up-down skinner, made by
// name through the skinner registry.
//
// The geometry and the choice of cells are plain functions of their inputs
// (below, in skintabs), so they can be checked on their own; the painters
// compose each picture off-screen, in bitmaps kept between paints, and copy
// it in one step.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/ui/components/Graphics.h"
#include "skin/SkinControl.h"
#include "skin/SkinManager.h"

namespace velmo {

// Where the tabs of a tab control are.
enum TSkinTabPosition { StTop, Stbottom, Stleft, Stright };

namespace skintabs {

// The tab side of a tab control's style: TCS_BOTTOM and TCS_VERTICAL both
// right, TCS_BOTTOM alone bottom, TCS_VERTICAL alone left, neither top.
TSkinTabPosition PositionOfStyle(DWORD Style);

// The page border from the display area (the window rectangle passed
// through TCM_ADJUSTRECT): grown by 4 on every side, then its edge on the
// tab side moved one pixel in.
RECT BorderRect(const RECT& Display, TSkinTabPosition Position);

// The part of the window rectangle rc outside Border on the tab side.
RECT StripRect(const RECT& rc, const RECT& Border, TSkinTabPosition Position);

// The size of the strip as it is composed: lying along x for every side
// (the strip of the left and right sides is turned afterwards).
SIZE LyingStripSize(const RECT& Strip, TSkinTabPosition Position);

// A tab's rectangle (window coordinates) in the coordinates of the lying
// strip. Border and rc are those of the paint.
RECT TabInStrip(const RECT& Tab, TSkinTabPosition Position, const RECT& Border, const RECT& rc);

// The cell of tab Index: 2 for the focused tab, else 1.
int TabCell(int Index, int Focus);

// The close box of a tab (strip coordinates): a 6 x 6 square 2 pixels in
// from the tab's top-right corner.
RECT CloseBox(const RECT& TabInStrip);

// The tabs whose close box holds P, highest index first: closing them in
// that order leaves the indexes still to close unchanged.
std::vector<int> CloseBoxHits(const std::vector<RECT>& CloseRects, POINT P);

// One tab of a tab set as it is shown.
struct TTabSetSlot {
    int Index = 0;  // into the tab list
    int Left = 0;
    int Width = 0;  // the text's width plus 9
};
// The tabs of a tab set that fit, from First on: a tab of text width w at x
// fits while Limit >= x + w + 9 (x + w + 21 when the scroll arrows show),
// with Limit = Width - EndMargin and x starting at StartMargin; a tab that
// does not fit is skipped and the next is tried at the same x.
std::vector<TTabSetSlot> LayoutTabSet(const std::vector<int>& TextWidths, int First,
                                      int StartMargin, int EndMargin, int Width,
                                      bool ArrowsVisible);

// The child window of class "msctls_updown32" of Wnd, or null.
HWND FindUpDownWindow(HWND Wnd);

// The margins of the page border drawn from the tab image's border
// picture (style 0); style 1 takes those of the skin's page image.
inline constexpr RECT TabBorderMargins{4, 5, 4, 4};

// The size of a tab picture handed to a page control of the other family.
inline constexpr int AdvTabWidth = 100, AdvTabHeight = 21;

}  // namespace skintabs

// A bitmap as a property value: the tab pictures a page control of the
// other family takes ("TabBackGround", "TabBackGroundActive"). A control
// copies the picture it is given; null clears its own.
class TTabPicture : public vcl::TPersistent {
public:
    const char* ClassName() const override { return "TTabPicture"; }
    TBitmap Bitmap;
};

// Tab controls and page controls with tabs, on any side, optionally with a
// close box in every tab (a page control of tag 7777 with its tabs on top).
class TSkinTab : public TSkinControl {
public:
    explicit TSkinTab(vcl::TComponent* AOwner);
    ~TSkinTab() override;
    const char* ClassName() const override { return "TSkinTab"; }

    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    void Inithwnd(HWND ahwnd, TSkinData* sd, vcl::TCanvas* acanvas, vcl::TComponent* sf) override;
    bool BeforeProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;
    void SkinChange() override;

    // Takes the tab and border pictures for the skin and the tab side:
    // turned upside down for tabs at the bottom, the border turned a
    // quarter for the left and right sides.
    void inittab();
    // Hands the strip's scroll arrows to an up-down skinner (made once);
    // true when they are shown.
    bool FindUpDown();

    // Close boxes of the tabs, in strip coordinates, from the last paint.
    std::vector<RECT> CloseRect;
    TSkinTabPosition Position = StTop;
    bool unicode = false;
    // The tab image, the border image and the strip as composed.
    TBitmap tabbmp, borderbmp, Drawtemp;
    TSkinRef<TSkinControl> updown;
    bool showclose = false;

private:
    // Closes the pages of the tabs whose close box holds P that the form
    // window lets go; false when no close box was hit.
    bool ClosePages(POINT P);
    // The canvas on Drawtemp for the captions.
    std::unique_ptr<vcl::TCanvas> FStripCanvas;
};

// Page controls whose tabs are buttons: the strip from the skin's button
// image.
class TSkinTabBtn : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinTabBtn"; }
    bool BeforeProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;
};

// The older tab-set control (class "TTabSet"): its tabs hang below the
// strip. It is read through its published properties: "Tabs" (the tab
// texts, one a line), "TabIndex" (the selected tab), "FirstIndex" (the
// first tab shown), "StartMargin", "EndMargin" and "Font"; its first owned
// component, when windowed, is its scroll-arrow control.
class TSkinTab31 : public TSkinControl {
public:
    explicit TSkinTab31(vcl::TComponent* AOwner);
    ~TSkinTab31() override;
    const char* ClassName() const override { return "TSkinTab31"; }

    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    bool BeforeProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;
    void SkinChange() override;
    void inittab();

    TBitmap tabbmp;
    TSkinRef<TSkinControl> updown;
    vcl::TWinControl* scroller = nullptr;
};

// The pages of a page control: the face colour and the page's graphic
// controls.
class TSkinTabSheet : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinTabSheet"; }
    bool BeforeProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;
};

// Page controls of another family that paint themselves from tab pictures
// handed over as properties (kind 4).
class TSkinAdvPage : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinAdvPage"; }
    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    void Unsubclass() override;
    void DrawControl(HDC dc, const RECT& rc) override;
    void SkinChange() override;
    // Sets the control's two tab pictures from the skin's tab cells 1 and 2.
    void SetTabPictures();

    TSkinRef<TSkinControl> updown;
};

// Registers the tab skinners under their class names.
void RegisterTabSkinners();
void UnRegisterTabSkinners();

}  // namespace velmo
