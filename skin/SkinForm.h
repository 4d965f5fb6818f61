// The form skinner: one per skinned top-level window (a runtime form, a
// standard dialog or a message box). It replaces the window's procedure,
// paints frame, caption, caption buttons and menu bar from the skin, and
// hands the window's controls to control skinners. The skin manager creates
// it when the window is first activated and frees it when the window goes
// or skinning is switched off.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/Window.h"
#include "platform/ui/components/Classes.h"
#include "platform/ui/components/Controls.h"
#include "skin/SkinData.h"

namespace velmo {

namespace vcl {
class TForm;
class TTimer;
class TFont;
class TCanvas;
class TPopupMenu;
class TMenuItem;
}  // namespace vcl

class TSkinControl;
class TWndSkinMenu;
class TWinSysButton;
class TNCObject;
class TMenuBtn;

enum TSkinFormStyle : uint8_t { sfsNormal, sfsMDIform, sfsMDIChild, sfsChild };
enum TSkinFormBorder : uint8_t { sbsSizeable, sbsSingle, sbsNone, sbsDialog };
enum TSkinFormIcon : uint8_t { sbiMax, sbiMin, sbiHelp, sbisystem, sbicaption };
using TSkinFormIcons = uint8_t;  // bit (1 << TSkinFormIcon)
enum TSkinWindowState : uint8_t { swsNormal, swsMax, swsMin };

class TWndSkinForm : public vcl::TComponent {
public:
    // AOwner is the runtime form, or null for a window of another kind.
    explicit TWndSkinForm(vcl::TComponent* AOwner);
    ~TWndSkinForm() override;

    // --- Set-up, discovery, skin change and unskinning ---------------------------
    // A runtime form: the manager sets Hwnd, mode and formclass first.
    void InitTform(TSkinData* afsd, vcl::TForm* aform);
    // Any other window (a standard dialog, a message box).
    void InitDlg(TSkinData* afsd);
    // Takes the window's styles and state, replaces its procedure and makes
    // the menu bar; runs once.
    void InitSkinForm(TSkinData* afsd);
    // Border widths and caption buttons from the skin (nothing for an empty
    // skin).
    void InitSkinData();
    void DeleteSysbtn();
    // The start message: discovers the controls, fits the frame and builds
    // the region, then runs the timer.
    void SkinStart();
    void SkinChange();
    void RePaint(HWND ahwnd);
    void Refresh();
    void UnSubclass();
    void UnSubclass2();
    void UnSubclass3();
    // Discovery: which skinner class serves each control of a runtime form
    // (AddComp, with the class map of the skin's Skin3rd in Add3rdControl)
    // or each child of a window without one (AddControlh). Every skinner is
    // made through CreateSkinControl, so nothing is made for a class no
    // skinner registered.
    void InitControls(vcl::TWinControl* wForm);
    void AddComponents(vcl::TWinControl* wForm);
    void AddComp(vcl::TControl* Comp, vcl::TWinControl* wForm);
    bool Add3rdControl(const std::u16string& Class, vcl::TControl* Comp);
    void InitNestform(vcl::TWinControl* wForm);
    void InitHwndControls(HWND ahwnd);
    void AddControlh(HWND ahwnd);
    // The control list. Change it only through AddControlList and
    // DeleteControl: they keep the look-ups of who is served.
    bool AddControlList(TSkinControl* acontrol);
    void DeleteControl(TSkinControl* c);
    // Unsubclasses (unless the window is going) and frees every skinner.
    void ClearControls();
    // A scroll-bar skinner asks to be made anew for its window.
    void RebuildScrollbar(HWND ahwnd);
    void EnableSysbtn(bool b);
    // Filled by the frame painting; until it comes there is no icon picture.
    void RebuildIconBmp();
    // Every 250 ms while the window is active and skinned: the hot caption
    // button left behind by the cursor is let go, and its hint is shown and
    // hidden in time.
    void TimerTick(vcl::TObject* Sender);
    // The skinned menu bar over the window's menu, which the window loses.
    void InitMenuBar();
    // Frees the menu bar; GiveBack first gives the window its menu back.
    void ReleaseMenuBar(bool GiveBack);

    // --- Window procedure, form hook and frame geometry -------------------------
    void WndProc(vcl::TMessage& Message);
    void FormProc(vcl::TMessage& Message);
    void MDIClientProc(vcl::TMessage& Message);
    void FitToSkin(bool b);
    void ReadWindowState();
    // Result := the previous window procedure's answer to Message.
    void CallDefault(vcl::TMessage& Message);
    // A screen point (sign-extended 16-bit coordinates) in window
    // coordinates of the skinned frame: client coordinates moved by the left
    // border and the caption and menu bar; a minimised MDI child keeps client
    // coordinates.
    POINT ScreenToWindow(int X, int Y);
    // An MDI frame whose active child is maximised.
    bool MDIChildMax();
    // Stage handlers of WndProc.
    void SizeHandler(vcl::TMessage& Message);
    void SysCommandHandler(vcl::TMessage& Message);
    void NCCalcSize(vcl::TMessage& Message);
    void NCHitTest(vcl::TMessage& Message);
    void NCPaint(vcl::TMessage& Message);
    void NCActivate(vcl::TMessage& Message);
    // Wnd's text (at most 1000 characters), through WM_GETTEXT and the ANSI
    // code page for a window that is not Unicode.
    std::u16string GetWindowTextOf(HWND Wnd);
    // Text's width in the caption font.
    int CaptionTextWidth(const std::u16string& Text);

    // --- Frame painting and window region ----------------------------------------
    // The whole non-client area into Dc, or into the window's DC when Dc is
    // null. Paints only while skinned (Skinstate 1 or 3) with a frame.
    void PaintFrame(HDC Dc);
    // The caption strip, composed in CaptionBuf and copied with one blit.
    void PaintCaption(HDC Dc);
    void DrawTitle(vcl::TCanvas& Canvas, const RECT& Area);
    // Sets and answers caption button Index's visibility, and its enabled
    // state for maximise and minimise.
    bool ButtonVisible(int Index);
    // Bounds of the visible caption buttons, in window coordinates.
    void PlaceButtons();
    void DrawButtons(vcl::TCanvas& Canvas);
    // Border piece 1 left, 2 right, 3 top, 4 bottom over Rect of Dc.
    void DrawBorder(int Piece, const RECT& Rect, HDC Dc);
    void Cropwindow();
    void Uncropwindow();
    // The frame as PaintFrame draws it, over the button face, into a bitmap
    // of the window's size.
    void getClipMap(TBitmap& fbmp);
    void UpdateMainMenu();
    // The window's small icon (or its big one scaled) on magenta.
    void LoadFormIcon(TBitmap& Bmp);
    void DrawFormIcon(HDC Dc, const RECT& Rect);
    // Hide takes WS_SYSMENU off so the system draws no caption parts of its
    // own; otherwise it is given back to a window with a system menu.
    void ShowSysMenuStyle(bool Hide);

    // --- Caption buttons and system menu ------------------------------------------
    // The non-client mouse messages (move, left down, up and double click,
    // right down) over the skinned frame.
    void NCMouse(vcl::TMessage& Message);
    // The skinned system menu popped at window point (X, Y).
    void PopSysMenu(int X, int Y);

    // --- Menu bar -------------------------------------------------------------------
    // Alt + Key (Key not space or '-'): opens the popup of the menu-bar button
    // with that accelerator, or the first one for a bare Alt; true when one
    // opened.
    bool MenuBarKey(WPARAM Key);
    // Opens the popup of the menu-bar button under window point P.
    void MenuBarOpenAt(POINT P);
    // The menu bar's buttons made anew from Menu.
    void MenuBarUpdate(HMENU Menu);
    // CM_DIALOGCHAR of the runtime form: a menu-bar accelerator.
    void MenuBarDialogChar(vcl::TMessage& Message);
    // The menu-bar strip into Dc.
    void DrawMenuBar(HDC Dc);

    // --- Owner-drawn menu items and tool-bar drawing -----------------------------
    // Gives the popup menus owned by wForm (and by forms it owns) the item
    // handlers below, or with Enable off takes every item's handlers away.
    // Update is not used.
    void InitPopMenu(vcl::TWinControl* wForm, bool Enable, bool Update);
    // The same for wForm's main menus; their top-level items are drawn by
    // the skinned menu bar, so only the items below them get handlers.
    void InitMainMenu(vcl::TWinControl* wForm, bool Enable, bool Update);
    // Item and all its sub-items; with Enable off only the draw handler goes.
    void SetMenuItemDraw(vcl::TMenuItem* Item, bool Enable);

    // Handlers of runtime menu items (Sender is the item).
    void DrawMenuItem(vcl::TObject* Sender, vcl::TCanvas& ACanvas, RECT ARect, bool Selected);
    void MeasureItem(vcl::TObject* Sender, vcl::TCanvas& ACanvas, int& Width, int& Height);
    void MeasureSysItem(vcl::TObject* Sender, vcl::TCanvas& ACanvas, int& Width, int& Height);

    // The custom-draw state of a tool-bar button: a set of these bits.
    enum TToolButtonDrawState : uint16_t {
        cdsSelected = 0x01,
        cdsGrayed = 0x02,
        cdsDisabled = 0x04,
        cdsFocused = 0x08,
        cdsDefault = 0x10,
        cdsHot = 0x20,
    };
    using TToolButtonDrawStates = uint16_t;
    // Custom-draw handlers of a tool bar: its background into ARect of the
    // bar's canvas, and one button within its Bounds. The button handler
    // also sets the text colour of the bar's canvas font for the state.
    void ToolbarDraw(vcl::TCanvas& BarCanvas, const RECT& ARect, bool& DefaultDraw);
    void ToolbarDrawButton(vcl::TCanvas& BarCanvas, const RECT& Bounds, TToolButtonDrawStates State,
                           bool& DefaultDraw);

    // WM_MEASUREITEM and WM_DRAWITEM as the window procedure's last stage
    // meets them (LParam the message's structure); what is not a menu item
    // of this window goes on to the previous procedure.
    void WMMeasureItem(vcl::TMessage& Message);
    void WMDrawItem(vcl::TMessage& Message);

    // The pieces of an item's picture.
    void DrawItemContent(vcl::TMenuItem* Item, vcl::TCanvas& Canvas, bool Selected,
                         const RECT& Rect);
    void DrawItemText(vcl::TMenuItem* Item, vcl::TCanvas& Canvas, UINT Flags, bool Selected,
                      RECT& Rect, const std::u16string& Text);
    void DrawSeparator(vcl::TCanvas& Canvas, const RECT& Rect);
    void PlainDrawItem(vcl::TMenuItem* Item, vcl::TCanvas& Canvas, bool Selected, const RECT& Rect);
    void DrawNativeItem(HMENU Menu, vcl::TMenuItem* Item, bool Selected, const RECT& Rect,
                        vcl::TCanvas& Canvas);
    // A free-standing item with the caption, enabled and checked state of
    // command Id of Menu ("-" for an item without text).
    std::unique_ptr<vcl::TMenuItem> MakeTempItem(HMENU Menu, UINT Id);
    // Lives as long as this skinner. The handlers given to menu items hold
    // it weakly: an item that outlives the skinner (a draw handler taken
    // away without its measure handler, a menu not given back) is then
    // drawn and measured the toolkit's plain way.
    std::shared_ptr<int> FMenuHandlerLife = std::make_shared<int>(0);

    // --- Caption buttons and system menu -----------------------------------------
    // Non-client mouse messages as the window procedure's last stage meets
    // them: WParam the hit code, LParam the screen point. A message that a
    // caption button or menu-bar button takes is answered 0 here; any other
    // goes on to the previous procedure (Message.Result its answer).
    void WMNCMouseMove(vcl::TMessage& Message);
    void WMNCLButtonDown(vcl::TMessage& Message);
    void WMNCLButtonUp(vcl::TMessage& Message);
    void WMNCLButtonDblClk(vcl::TMessage& Message);
    void WMNCRButtonDown(vcl::TMessage& Message);
    // The window's commands as the caption buttons give them; each posts
    // the system command, so the window changes when the message arrives.
    void Maximize();
    void Minimize();
    void Restore();
    void RestoreMDI();
    // An item of the fixed system menu (action 0 restore, 1 maximise, 2
    // minimise, 3 close, 100 a separator).
    void AddSysMenuitem(const std::u16string& acaption, int action);
    // The first visible caption button with an action at the window-relative
    // point, or null.
    TWinSysButton* FindSysButton(POINT P) const;
    void DrawSysButton(TWinSysButton* Button, int State);
    // The action of the hot caption button; (X, Y) the release point on
    // the screen.
    void SysButtonClick(int X, int Y);
    // The skinned system menu at a screen point; within the double-click
    // time of the last one, with a hot caption button, the window closes
    // instead.
    void PopupSysMenu(POINT P);
    void BuildSysMenu();
    void BuildFixedSysMenu();
    bool HasCloseCommand() const;
    static std::u16string ButtonHint(int Action);
    void HideCaptionHint();
    // The popup-menu runner: TPopupMenu::Popup unless a test puts its own.
    std::function<void(vcl::TPopupMenu& Menu, int X, int Y)> PopupRunner;

    // --- Menu bar ------------------------------------------------------------------
    // Opens a button's popup below it (a disabled button's command is
    // posted without one); true once a button with a submenu was served.
    bool CheckMenu(TMenuBtn* Button);
    // Asks the window, through a posted press on the button, to open it.
    void ClickButton(TMenuBtn* Button);
    // The first enabled, visible button whose caption marks Key with "&".
    TMenuBtn* AccelButton(char16_t Key) const;
    // CM_DIALOGCHAR as the form hook meets it.
    void DialogChar(vcl::TMessage& Message);
    // WM_SYSCOMMAND SC_KEYMENU: true when the menu bar took the key (Result
    // 1), false when it goes on to the default handling.
    bool KeyMenu(vcl::TMessage& Message);
    // WM_MENUSELECT while a popup of the bar is open: the item the arrows
    // move from.
    void MenuSelect(WPARAM W, LPARAM L);
    // Message 0x3518: the popup of the menu-bar button under the screen
    // point in LParam.
    void PopupMenuBarAt(LPARAM ScreenPoint);
    // Every item of Menu and of its submenus owner-drawn.
    static void MarkOwnerDraw(HMENU Menu);
    // The bar's menu is laid out right to left.
    bool MenuRightToLeft() const;

    // --- Fields ------------------------------------------------------------------
    bool done = false, done2 = false;
    vcl::TWndMethod OldWndProc{};
    WNDPROC FPrevWndProc = nullptr;
    void* FObjectInst = nullptr;
    WNDPROC FMDIWndProc = nullptr;
    void* FMDIObjectInst = nullptr;
    vcl::TFont* CaptionFont = nullptr;
    bool FActive = false;
    vcl::TTimer* timer = nullptr;
    std::u16string bstr, astr;
    std::u16string classname;
    bool menuauto = false;
    bool sMainMenu = false;
    RECT fClientRect{};
    uint32_t poptime = 0;
    int DoubleTime = 0;
    int charwidth = 0;
    HWND parenthwnd = nullptr;
    HICON DefIcon = nullptr;
    RECT FTitleRect{};
    int Iconx = 0;
    std::u16string caption;
    RECT bw{};
    RECT wTr{};
    RECT ctr{};
    RECT oldsize{};
    int MenuHeight = 0;
    int BtnCount = 0;
    bool fInMenu = false;
    bool Creating = false;
    bool bidileft = false;
    bool fSizeable = false;
    bool isunicode = false;
    bool ismessagebox = false;
    bool ischildform = false;
    vcl::TPopupMenu* sysmenu = nullptr;
    HWND ClientHwnd = nullptr;
    HMENU hmenu = nullptr, hsysmenu = nullptr;
    HMENU activemenu = nullptr;
    TColor formcolor = 0;
    uint32_t dwstyle = 0;
    int RightBtn = 0;
    TNCObject* ActiveBtn = nullptr;
    bool crop = false;
    HRGN WinRgn = nullptr;
    vcl::TForm* FForm = nullptr;
    HWND Hwnd = nullptr;
    vcl::TCanvas* fCanvas = nullptr;
    vcl::TCanvas* fcanvas2 = nullptr;
    TSkinData* fsd = nullptr;
    TWndSkinMenu* menu = nullptr;
    std::vector<TWinSysButton*> SysBtn;
    TBitmap* IconBmp = nullptr;
    TBitmap* CaptionBuf = nullptr;
    // The caption strip as composed before its buttons were drawn: what a
    // button's state is drawn over, so a state left behind (a hot face under
    // a normal frame with transparent pixels) does not show through.
    TBitmap* CaptionBack = nullptr;
    std::vector<TSkinControl*> Controllist;
    int fwidth = 0, fheight = 0;
    int crwidth = 0, crheight = 0;
    bool FWindowActive = true;
    TSkinFormStyle FormStyle = sfsNormal;
    TSkinFormBorder FormBorder = sbsSizeable;
    TSkinFormIcons FormIcons = 0;
    TSkinWindowState Windowstate = swsNormal;
    // 0 set up, 1 skinned, 3 skin change running, 4 being destroyed or
    // unskinned by the manager, 5 fitting the frame, 6 window destroyed.
    int Skinstate = 0;
    TSkinControl* Activeskincontrol = nullptr;
    intptr_t mode = 0;
    std::u16string formclass;

private:
    // Who the listed skinners serve: controls and windows, each counted
    // once per skinner, with the keys each skinner was listed under.
    struct TServedKeys {
        const void* Control = nullptr;
        HWND Window = nullptr;
    };
    std::unordered_map<const void*, int> FServedControls;
    std::unordered_map<HWND, int> FServedWindows;
    std::unordered_map<TSkinControl*, TServedKeys> FListed;
    // Skinners taken off the list and being freed; one freed meanwhile (a
    // skinner owned by another) is struck out here.
    std::vector<TSkinControl*>* FDoomed = nullptr;
    std::unordered_map<TSkinControl*, size_t> FDoomedAt;
    // The skin's class map by lower-case class name, built once per
    // discovery.
    std::unordered_map<std::u16string, std::u16string> FClassMap;
    bool FClassMapBuilt = false;

    bool Serves(const vcl::TControl* Comp) const;
    bool ServesWindow(HWND h) const;
    void Unlist(TSkinControl* c);
    template <class Pick>
    void FreeSkinners(Pick P, bool Unsubclass);
    void PurgeDead();
    // A skinner of class Name for a control (owned by it and listed), or
    // null when no such class is registered.
    // PicField names the picture property of picture buttons; How: 0 Init,
    // 1 InitScrollbar, 2 InitGraphicControl.
    TSkinControl* MakeFor(const char* Name, vcl::TControl* Comp, bool acolor, int akind = 0,
                          const std::u16string& PicField = {}, int How = 0);
    TSkinControl* MakeForWindow(const char* Name, HWND ahwnd);
    void AddChildren(vcl::TWinControl* Comp);
    bool HasControl(TSkinControlType T) const;
    TColor FormColor() const;
    void RestoreProcedures();
};

// Points a nested form at the form skinner of the window that holds it.
class TWndSkinSpy : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    const char* ClassName() const override { return "TWndSkinSpy"; }
    TWndSkinForm* sf = nullptr;
};

}  // namespace velmo
