// The skinned menu bar: a skinned window with a menu loses the system's
// menu strip, and this object draws the top-level items as buttons in a
// strip of the non-client area below the caption. A button opens its
// submenu below it; while a popup is open a message filter lets the arrow
// keys and the mouse move from one top-level menu to the next.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/ui/Window.h"
#include "platform/ui/components/Classes.h"
#include "skin/SkinSysButton.h"

namespace velmo {

namespace vcl {
class TMainMenu;
class TMenuItem;
}  // namespace vcl

class TWndSkinForm;

class TMenuBtn : public TNCObject {
public:
    // The button's part of the strip's background, a frame when hot or
    // pressed, and the caption, in the window's DC.
    void Draw() override;

    vcl::TMenuItem* menuitem = nullptr;  // the runtime item, when known
    int index = 0;                       // position in the bar
    std::u16string caption;
    HMENU hsubmenu = nullptr;  // null for a plain command
    UINT mid = 0;              // the command
    // Whether the item takes commands (the base's field is the hot-object
    // protocol's and stays untouched).
    bool itemenabled = true;
};

class TWndSkinMenu : public vcl::TComponent {
public:
    explicit TWndSkinMenu(vcl::TComponent* AOwner);
    ~TWndSkinMenu() override;
    const char* ClassName() const override { return "TWndSkinMenu"; }

    // (Re)builds the buttons from the window's menu, then takes the menu
    // off the window: the bar draws it from now on.
    void UpdataBtn();
    // The same from the runtime menu's items (older systems).
    void UpdataBtn1();
    // After the window's menu was replaced: items without text take their
    // look from the runtime menu.
    void UpdataBtn2(HMENU newmenu);
    // From the runtime menu's items; nothing calls it.
    void UpdataBtn3();
    // Draws the strip rc (window coordinates) into dc and lays the buttons
    // out.
    void DrawMenu(HDC dc, const RECT& rc);
    // Lays the buttons out without drawing.
    void SetMenuRect();
    // The first button at the window-relative point with a caption.
    TMenuBtn* FindBtn(POINT p) const;
    void MouseMove(POINT) {}
    void FreeButtons();

    std::vector<TMenuBtn*> Buttons;  // owned
    vcl::TMainMenu* menu = nullptr;  // the form's runtime menu
    RECT Bar{};
    TSkinData* FSD = nullptr;
    TWndSkinForm* SF = nullptr;
    TBitmap* bkmap = nullptr;  // owned
    int count = 0;
    bool topmenu = false;
    HMENU hmenu = nullptr;

private:
    // The start of the first caption in the strip.
    int StartX(int StripWidth) const;
    // Widths and bounds of the visible buttons in a strip of Width x
    // Height whose top-left lies at Origin (window coordinates); with Dc,
    // the captions are drawn into it at strip coordinates.
    void LayOut(HDC Dc, int Width, int Height, POINT Origin, bool ForDrawing);
    void NewButton(int Index, const std::u16string& Caption, UINT Id, HMENU Sub, bool Enabled,
                   bool Visible, vcl::TMenuItem* Item);
};

// The button of the bar whose popup is open, or -1 (one popup at a time).
int SkinMenuOpenIndex();

}  // namespace velmo
