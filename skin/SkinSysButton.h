// The hot objects of a skinned window's non-client area: the caption
// buttons (one per caption-button entry of the skin, made by the form
// skinner when it takes the skin's metrics) and the menu-bar buttons. One
// object of a window at a time is hot or pressed: the form skinner's
// ActiveBtn.
#pragma once

#include "platform/gdi/DC.h"

namespace velmo {

class TDataSkinSysButton;
class TSkinData;
class TWndSkinForm;

class TNCObject {
public:
    enum TState { stNormal = 1, stPressed = 2, stHot = 3 };

    virtual ~TNCObject() = default;

    // The hot-object protocol; each draws the new state when visible.
    virtual void MouseDown();
    virtual void MouseUp();
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void Draw() {}

    TWndSkinForm* SF = nullptr;  // the form skinner, not owned
    TSkinData* fsd = nullptr;
    RECT bounds{};  // window coordinates
    bool visible = false;
    int state = stNormal;
    bool enabled = true;
};

class TWinSysButton : public TNCObject {
public:
    // Draws the button in the window's DC in its state.
    void Draw() override;

    TDataSkinSysButton* data = nullptr;  // the skin's entry, not owned
};

}  // namespace velmo
