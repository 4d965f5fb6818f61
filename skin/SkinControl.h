// The base of the control skinners: one object per skinned control that
// takes over the control's message handling and paints it from the skin.
// The form skinner decides which skinner class serves a control and makes
// it by name through the registry below; the skinner then lives in the
// form skinner's control list until the form is unskinned or the control
// goes.
//
// A skinner attaches in one of three ways: to a windowed control through
// its handler chain (Init; the control owns the skinner), to a bare window
// through a window-procedure instance (Inithwnd; the form skinner or
// another skinner owns it), or to a graphic control through its handler
// chain (InitGraphicControl). Messages then run through NewWndProc:
// BeforeProc, the previous handler, AfterProc.
//
// Whoever goes first, the skinner is freed once: a control destroyed frees
// the skinners it owns, which leave the form skinner's list as they go; a
// form skinner unskinning frees what it lists, which leaves the owner's
// component list as it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/ui/ImageLists.h"
#include "platform/ui/Window.h"
#include "platform/ui/components/Classes.h"
#include "platform/ui/components/Controls.h"
#include "platform/ui/components/Forms.h"
#include "skin/SkinData.h"

namespace velmo {

namespace vcl {
class TCanvas;
class TWinControl;
class TGraphicControl;
}  // namespace vcl

// Private messages of the control skinners.
// WParam > 0 switches a control's skinning on and repaints it, 0 switches
// it off; it never reaches the control.
inline constexpr UINT SM_SKINCONTROL = 0x3506;
// May a page be closed (WParam the tab control's window, LParam the page
// index); an answer of 0 closes it.
inline constexpr UINT SM_CANCLOSEPAGE = 0x3507;
// A scroll-bar skinner asks its form skinner to be made anew (WParam its
// window).
inline constexpr UINT SM_REBUILDSCROLLBAR = 0x3517;

// State flags of a skinner.
enum TSkinControlStateFlag : uint8_t {
    scsHot = 1,      // the mouse is over the control
    scsPressed = 2,  // a mouse button or the space key is down on it
};

class TSkinControl : public vcl::TComponent {
public:
    // The owner is the control (runtime attachment) or the form skinner or
    // another skinner (attachment to a bare window).
    explicit TSkinControl(vcl::TComponent* AOwner);
    // Gives back what was attached (the control's handler chain or the
    // window's procedure) and leaves the form skinner's list.
    ~TSkinControl() override;
    const char* ClassName() const override { return "TSkinControl"; }

    // Attaches to the owner control; acolor: the skinner recolours it.
    virtual void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor);
    // Attaches to a window that has no runtime control.
    virtual void Inithwnd(HWND ahwnd, TSkinData* sd, vcl::TCanvas* acanvas, vcl::TComponent* sf);
    // Stops skinning; the attachment stays until the skinner is freed.
    virtual void Unsubclass();
    // Before the control's previous handler: true lets the message pass.
    virtual bool BeforeProc(vcl::TMessage& Message);
    // After the control's previous handler.
    virtual void AfterProc(vcl::TMessage& Message);
    // Paints the whole window into adc, or into the window DC when adc is 0.
    virtual void PaintControl(HDC adc);
    // The painter; rc is the window rectangle moved to (0, 0).
    virtual void DrawControl(HDC dc, const RECT& rc);
    // The skin was replaced.
    virtual void SkinChange();
    virtual int GetState();
    // The scroll-bar family attaches through this one (a control with
    // scroll bars of its own); graphic controls through InitGraphicControl.
    virtual void InitScrollbar(vcl::TWinControl* acontrol, TSkinData* sd, vcl::TCanvas* acanvas,
                               vcl::TComponent* sf);
    virtual void InitGraphicControl(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas);

    // The replacement handler: SM_SKINCONTROL switches skinning off (WParam 0) or
    // on (repainting) and goes no further; unskinned, every message goes
    // straight to CallDefault; otherwise BeforeProc, CallDefault and
    // AfterProc.
    void NewWndProc(vcl::TMessage& Message);
    // The previous handler: the control's chain below this skinner, or the
    // window's previous procedure.
    void CallDefault(vcl::TMessage& Message);
    // Repaints the control (a graphic control through its parent).
    void Redraw();
    // Sends CM_MOUSELEAVE to the window.
    void MouseLeave();
    void SetColor() {}
    void RestoreColor() {}

    // --- Paint helpers for the subclasses ---------------------------------------
    // The self-painting WM_PAINT: the DC in WParam, or BeginPaint's.
    void WMPaint(vcl::TMessage& Message);
    // The see-through WM_ERASEBKGND: the parent's background behind a
    // control, the face colour for a bare window. Result 1.
    void WMEraseBkgnd(vcl::TMessage& Message);
    void FillFace(HDC dc, const RECT& rc);
    void FillColor(HDC dc, const RECT& rc, TColor acolor);
    void FillParentColor(HDC dc, const RECT& rc);
    // A focus rectangle around caption as drawn with flags in rc.
    void DrawFocus(HDC dc, UINT flags, const RECT& rc);
    // Gives the runtime control the mouse-down a skinner swallowed.
    void ForwardMouseDown(vcl::TMessage& Message);
    // The integer "Color" of the control's parent, else acolor.
    TColor GetParentColor(TColor acolor);
    // dw with DT_RTLREADING when the control reads right to left.
    UINT CheckBiDi(UINT dw);
    int TextHeight(HDC dc, const std::u16string& s);

    // --- Skin images ----------------------------------------------------------------
    // Cell I of N of aObject's image as a nine-grid over rc (magenta
    // transparent when the object says so). Nothing for an inverted rc or
    // an object without image.
    void DrawSkinMap(HDC dc, const RECT& rc, TDataSkinObject* aObject, int I, int N);
    // Cell I of N of bmp stretched over rc, magenta transparent: through a
    // canvas on dc, on acanvas, and through DrawTransparent.
    void DrawSkinMap1(HDC dc, const RECT& rc, TBitmap* bmp, int I, int N);
    void DrawSkinMap2(HDC dc, const RECT& rc, TBitmap* bmp, int I, int N);
    void DrawSkinMap3(vcl::TCanvas* acanvas, const RECT& rc, TBitmap* bmp, int I, int N);
    // The nine-grid of aObject onto abmp (DrawSkin: the shared drawing
    // bitmap) over the face colour.
    void DrawBMPSkin(TBitmap* abmp, const RECT& rc, TDataSkinObject* aObject, int I, int N,
                     int trans);
    void DrawSkin(const RECT& rc, TDataSkinObject* aObject, int I, int N, int trans);
    // Copies the shared drawing bitmap to rc of dc.
    void DrawBuf(HDC dc, const RECT& rc);
    // A caption line in rc (Alignment DT_LEFT, DT_CENTER or DT_RIGHT),
    // centred vertically one pixel high; shadow-coloured when disabled.
    void DrawCaption(vcl::TCanvas* acanvas, const RECT& rc, const std::u16string& text,
                     bool enabled, bool defaulted, UINT Alignment);
    // An image of ImgList and a text side by side in rc; talign 0 left, 1
    // centred, 2 right.
    void DrawImgCaption(vcl::TCanvas* acanvas, const RECT& rc, HIMAGELIST ImgList, int imgIndex,
                        const std::u16string& text, int talign);

    // --- Fields ------------------------------------------------------------------
    uint8_t state = 0;                // TSkinControlStateFlag bits
    vcl::TCanvas* fCanvas = nullptr;  // not owned
    bool enabled = false, focused = false;
    std::u16string caption;
    WNDPROC FObjectInst = nullptr;  // the instance made for a bare window
    WNDPROC FPrevWndProc = nullptr;
    bool skinned = true;
    bool isunicode = false;
    TSkinData* fsd = nullptr;  // not owned
    HWND hwnd = nullptr;
    vcl::TWndMethod OldWndProc{};  // the control's previous handler
    vcl::TWinControl* control = nullptr;
    RECT boundsrect{};
    vcl::TGraphicControl* GControl = nullptr;
    bool newColor = false;
    TColor oldcolor = 0;
    bool Inited = false;
    // 0 created, 1 attached, 2 colours given back, 6 the window received
    // WM_NCDESTROY.
    int32_t skinstate = 0;
    vcl::TComponent* skinform = nullptr;  // the form skinner, not owned
    int32_t kind = 0;

protected:
    // The control Init attaches to (the owner, else the control already
    // set) and its window, made if need be; false when there is none or
    // making the window failed.
    bool AttachTarget(vcl::TWinControl*& Ctl, HWND& Wnd);
    // The owner when it is a windowed control, else the control already set.
    vcl::TWinControl* OwnerControl();
    // Binds the skinner to acontrol and its window (made if need be) without
    // hooking anything, and lists it in the form skinner sf; false when the
    // control has no window.
    bool BindControl(vcl::TWinControl* acontrol, TSkinData* sd, vcl::TCanvas* acanvas,
                     vcl::TComponent* sf);
    // Init recoloured the control and the colour has not been given back.
    bool FColorHeld = false;
};

// The header control's skinner is velmo::TSkinHeader; the skin archive's
// record of that name lives in velmo::skinarchive.

// --- Helpers of the skinners -------------------------------------------------------
// The window's text.
std::u16string GetWindowCaption(HWND hwnd);
// dst takes src's size and format and a copy of its pixels.
void CopyBitmap(const TBitmap& src, TBitmap& dst);
// A pop-up window, or one whose parent is the desktop.
bool IsPopupList(HWND hwnd);
// text drawn centred in rc both ways on a clear background (alignment
// within the measured box); shadow-coloured when not enabled.
void DrawCenteredText(vcl::TCanvas& canvas, const RECT& rc, const std::u16string& text,
                      vcl::TAlignment alignment, bool enabled);
// The cell of the skin's five-cell button image: pressed 2, else hot 4,
// else focused or default 5, else 1; disabled 3 whatever the rest.
int PushButtonCell(uint8_t state, bool focusedOrDefault, bool enabled);
// Cell I (1-based) of N side by side in an image Width wide; a count below
// 1 is taken as 1.
RECT SkinCellRect(int Width, int Height, int I, int N);

// Properties read and written by name through the published properties of
// components the skinners do not know ("Caption", "Glyph", "Checked",
// "State" ...). Each answers the neutral value for a null object or a
// missing property: -1, an empty text, null; sets go as text
// ("[a,b]"); SetPropByName writes integers, enumerations, sets and strings
// and leaves other kinds alone.
using vcl::GetEnumPropByName;
using vcl::GetObjectPropByName;
using vcl::GetOrdPropByName;
using vcl::GetSetPropByName;
using vcl::GetWideStrPropByName;
using vcl::SetPropByName;

// --- Skinner classes by name ----------------------------------------------------
// Skinner classes register a maker under their class name ("TSkinButton",
// "TSkinEdit", ...); names compare without regard to ASCII case and
// registering a name again replaces its maker. A skinner that takes one of
// the class map's extra settings publishes it as a property, set by name
// after Init: "HasButton" (combo boxes of kind "comboboxex") and "PicField"
// (picture buttons, "PngImage").
using TSkinControlMaker = std::function<TSkinControl*(vcl::TComponent* AOwner)>;
void RegisterSkinControl(std::string_view Name, TSkinControlMaker Maker);
void UnRegisterSkinControl(std::string_view Name);
// A new skinner of that class owned by AOwner, or null when no class of
// that name is registered.
TSkinControl* CreateSkinControl(std::string_view Name, vcl::TComponent* AOwner);
// Whether a skinner class of that name is registered.
bool IsSkinControlRegistered(std::string_view Name);

}  // namespace velmo
