// Skinners of flat areas: the status bar with its panels and size grip,
// group boxes, and containers that only take the skin's face colour
// (panels and embedded forms, child dialogs without a runtime control, and
// size boxes).
//
// The geometry and the choice of cell are plain functions of their inputs,
// so they can be checked without a window.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/Bitmap.h"
#include "skin/SkinControl.h"

namespace velmo {

// --- The status bar as the skinner reads it ----------------------------------------
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };
enum TStatusPanelStyle { psText, psOwnerDraw };

struct TStatusPanelInfo {
    std::u16string Text;
    vcl::TAlignment Alignment = vcl::taLeftJustify;
    TStatusPanelBevel Bevel = pbLowered;
    vcl::TBiDiMode BiDiMode = vcl::bdLeftToRight;
    TStatusPanelStyle Style = psText;
};

// What a status-bar control shows the skinner besides its window: the
// toolkit has no status bar of its own, so a control that wants the skin
// implements this, answers SB_GETRECT for its panels and publishes
// "SimpleText". A control without it is painted as a bar without panels.
class TStatusBarPanels {
public:
    virtual ~TStatusBarPanels() = default;
    virtual bool SimplePanel() const = 0;
    virtual int PanelCount() const = 0;
    virtual TStatusPanelInfo PanelInfo(int Index) const = 0;
    // Whether an owner-draw handler is assigned, and the call to it with
    // the panel's inner rectangle.
    virtual bool HasDrawPanel() const = 0;
    virtual void DrawPanel(int Index, const RECT& Rect) = 0;
};

// --- Painters' inputs and answers --------------------------------------------------

// The cell of the three-cell status-bar image: lowered 1, raised 2, no
// bevel 3.
int StatusPanelCell(TStatusPanelBevel Bevel);
// DT_LEFT, DT_CENTER or DT_RIGHT; a right-to-left panel swaps left and
// right.
UINT StatusPanelAlignFlag(vcl::TAlignment Alignment, bool RightToLeft);
// A panel's frame from the rectangle the control gives for it: two pixels
// wider, and the last panel reaching the bar's right edge.
RECT StatusPanelFrame(const RECT& Given, bool Last, int BarRight);
// The size grip of a bar: one pixel in from the right and bottom edges.
RECT SizeGripRect(const RECT& Bar, int GripWidth, int GripHeight);
// The system-coloured bevel of a panel without skin image: cell 1 shadow
// top and left, highlight bottom and right; cell 2 the other way round;
// cell 3 nothing.
void DrawPanelBevel(HDC Dc, const RECT& Rect, int Cell);

// Where a group box draws its frame and caption for a caption font of
// TextHeight pixels.
struct TGroupBoxGeometry {
    int Top = 0;       // the frame's top line
    RECT Frame{};      // the rounded frame
    RECT Text{};       // the caption's rectangle
    UINT TextFlags{};  // before the reading-order flag
};
TGroupBoxGeometry GroupBoxLayout(const RECT& rc, int TextHeight, bool RightAligned);

// --- Skinners ---------------------------------------------------------------------------

class TSkinStatusBar : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinStatusBar"; }
    bool BeforeProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;

protected:
    // Cell of the skin's status-bar image as a nine-grid over Rect.
    void DrawPanelSkin(HDC Dc, const RECT& Rect, int Cell);

private:
    // The picture is composed here when the shared drawing bitmap is
    // taken or absent; kept between paints.
    std::unique_ptr<TBitmap> FBuffer;
};

class TSkinGroupBox : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinGroupBox"; }
    // A group box with a runtime control is painted whole by the skinner
    // (kind 1); a bare window paints itself and gets the frame over it.
    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    bool BeforeProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;
};

// Recolours its control with the face colour. It paints nothing: the
// control's messages pass untouched, only the skin query is answered.
class TSkinBox : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinBox"; }
    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    void Unsubclass() override;
    void AfterProc(vcl::TMessage&) override {}
    void SkinChange() override;
};

// A child window without runtime control (a dialog inside a dialog): its
// background and its static children's in the face colour.
class TSkinBoxH : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinBoxH"; }
    bool BeforeProc(vcl::TMessage& Message) override;
};

// A size box: painted over in the face colour after it painted itself.
class TSkinSizer : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinSizer"; }
    void DrawControl(HDC dc, const RECT& rc) override;
};

// Registers the skinners above under their class names.
void RegisterContainerSkinners();

}  // namespace velmo
