// Skinners of edit boxes, combo boxes and date-time pickers. Their client
// areas keep their own painting; the skinners replace the sunken border by
// a flat one and draw a combo box's drop-down button from the skin. The
// choice of cell and the places of the parts are plain functions of the
// control's state (ComboCell, ComboStyle0Parts ...), checked without
// windows; the painters only apply them.
#pragma once

#include <cstdint>

#include "platform/ui/Controls.h"
#include "platform/ui/components/Controls.h"
#include "skin/SkinControl.h"
#include "skin/SkinManager.h"

namespace velmo {

// The cell of the skin's four-cell combo button: pressed 2, else focused
// or hot 4, else 1; disabled 3 whatever the rest.
int ComboCell(uint8_t state, bool focused, bool enabled);
// The same for the skins of style 1, where a pressed button stays pressed
// when disabled: pressed 2, else focused or hot 4, else enabled 1, else 3.
int ComboCellStyle1(uint8_t state, bool focused, bool enabled);

// The parts of a W x H combo box of style 0 with buttons f wide: the text
// area left untouched, the button and where its glyph goes.
struct TComboParts {
    RECT Text{};
    RECT Button{};
    RECT Glyph{};
};
TComboParts ComboStyle0Parts(int W, int H, int f, bool LeftScrollBar);
// The image rectangle of style 1 inside a W x H window: the button strip
// c wide at the right (or left) of the rectangle two pixels inside, cw
// wide, and ch high when ch < c.
RECT ComboStyle1Image(int W, int H, int c, int cw, int ch, bool LeftScrollBar);
// Whether a window of WindowW x WindowH with a client area of ClientW x
// ClientH has a border to frame (the client is smaller both ways).
bool HasEditBorder(int ClientW, int ClientH, int WindowW, int WindowH);
// The left edge of a date-time picker's arrow button cw wide in a picker
// PickerW wide.
int ArrowButtonLeft(int PickerW, int cw, bool LeftScrollBar);

// Edit boxes: a flat border, and a skinner for a spin button inside.
class TSkinEdit : public TSkinControl {
public:
    explicit TSkinEdit(vcl::TComponent* AOwner);
    const char* ClassName() const override { return "TSkinEdit"; }
    void AfterProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;
    // The frame given to a printed picture of the edit box.
    void PrintBorder(HDC dc);

    TSkinRef<TSkinControl> updown;
};

class TComboxScrollBar;
class TSkinScrollbarH;

// Combo boxes: the button drawn from the skin in one of three styles, the
// lists' scroll bars skinned.
class TSkinComBox : public TSkinControl {
public:
    explicit TSkinComBox(vcl::TComponent* AOwner);
    ~TSkinComBox() override;
    const char* ClassName() const override { return "TSkinComBox"; }
    void ListProperties(vcl::TPropList& Out) const override;

    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    void Inithwnd(HWND ahwnd, TSkinData* sd, vcl::TCanvas* acanvas, vcl::TComponent* sf) override;
    void Unsubclass() override;
    void AfterProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;

    bool GetHasButton() const { return HasButton; }
    void SetHasButton(bool V) { HasButton = V; }

    DWORD dwStyle = 0, ExStyle = 0;
    HWND hlist = nullptr;
    HWND hbtn = nullptr;
    bool isDrop = false;
    WNDPROC FBtnObjectInst = nullptr;
    WNDPROC FBtnPrevWndProc = nullptr;
    TSkinRef<TSkinControl> vb;  // a TSkinScrollbarH
    TSkinRef<TSkinControl> db;  // a TComboxScrollBar
    COMBOBOXINFO info{};
    RECT rBtn{};
    bool HasButton = false;

private:
    void HookChild();
    void UnhookChild();
    void PaintStyle1(HDC dc, const RECT& rc);
    bool FInRedraw = false;
};

class TArrowButton;

// Date-time pickers: a flat border, and the drop-down button covered by a
// small window drawn from the skin's combo arrow.
class TSkinDateTime : public TSkinControl {
public:
    explicit TSkinDateTime(vcl::TComponent* AOwner);
    const char* ClassName() const override { return "TSkinDateTime"; }
    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    void AfterProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;

    TArrowButton* arrow = nullptr;
};

// The window over a date-time picker's own button: a press on it is handed
// to the picker as a press on its button.
class TArrowButton : public vcl::TCustomControl {
public:
    explicit TArrowButton(vcl::TComponent* AOwner);
    const char* ClassName() const override { return "TArrowButton"; }
    void Attach(TSkinControl* aobj, vcl::TWinControl* acontrol);
    void MoveArrow(const RECT& r);
    void WndProc(vcl::TMessage& Message) override;

    int cw = 17;
    vcl::TWinControl* control = nullptr;
    TSkinControl* obj = nullptr;
    HWND hwnd = nullptr;
    bool state = false;  // hot

protected:
    void Paint() override;
};

// Registers the edit, combo box and date-time skinners, and the scroll-bar
// skinners the combo boxes use, under their class names.
void RegisterEditComboSkinners();

}  // namespace velmo
