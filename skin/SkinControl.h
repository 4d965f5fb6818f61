// The base of the control skinners: one object per skinned control that
// takes over the control's message handling and paints it from the skin.
// The form skinner decides which skinner class serves a control and makes
// it by name through the registry below; the skinner then lives in the
// form skinner's control list until the form is unskinned or the control
// goes.
//
// The painters themselves are not here yet: every virtual operation of the
// base does nothing (BeforeProc lets every message pass, GetState answers
// 1), and no skinner class is registered, so discovery finds the controls
// and makes nothing for them until the skinner classes register.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/Window.h"
#include "platform/ui/components/Classes.h"
#include "platform/ui/components/Controls.h"
#include "skin/SkinData.h"

namespace velmo {

namespace vcl {
class TCanvas;
class TWinControl;
class TGraphicControl;
}  // namespace vcl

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
};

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

}  // namespace velmo
