// A caption button of a skinned window: one per caption-button entry of the
// skin, made by the form skinner when it takes the skin's metrics. Only
// what the set-up gives it is here; the hot, pressed and drawing states come
// with the caption-button handling.
#pragma once

namespace velmo {

class TDataSkinSysButton;
class TWndSkinForm;

class TWinSysButton {
public:
    TDataSkinSysButton* data = nullptr;  // the skin's entry, not owned
    TWndSkinForm* SF = nullptr;          // the form skinner, not owned
    bool enabled = true;
    // Placement
    bool visible = false;
    RECT bounds{};  // window coordinates
};

}  // namespace velmo
