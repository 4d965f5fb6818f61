// The form skinner: one per skinned top-level window (a runtime form, a
// standard dialog or a message box). It replaces the window's procedure,
// paints frame, caption, caption buttons and menu bar from the skin, and
// hands the window's controls to control skinners. The skin manager creates
// it when the window is first activated and frees it when the window goes
// or skinning is switched off.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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
    void InitTform(TSkinData* afsd, vcl::TForm* aform);
    void InitDlg(TSkinData* afsd);
    void InitSkinData();
    void DeleteSysbtn();
    void SkinChange();
    void RePaint(HWND ahwnd);
    void Refresh();
    void UnSubclass();
    void UnSubclass2();
    void UnSubclass3();
    void AddControlh(HWND ahwnd);
    bool AddControlList(TSkinControl* acontrol);
    void DeleteControl(TSkinControl* c);
    void EnableSysbtn(bool b);

    // --- Window procedure, form hook and frame geometry -------------------------
    void WndProc(vcl::TMessage& Message);
    void FormProc(vcl::TMessage& Message);
    void MDIClientProc(vcl::TMessage& Message);
    void FitToSkin(bool b);
    void ReadWindowState();

    // --- Frame painting and window region ----------------------------------------
    void Cropwindow();
    void Uncropwindow();

    // --- Owner-drawn menu items and tool-bar drawing -----------------------------
    void InitPopMenu(vcl::TWinControl* wForm, bool Enable, bool Update);
    void InitMainMenu(vcl::TWinControl* wForm, bool Enable, bool Update);
    void SetMenuItemDraw(vcl::TMenuItem* Item, bool Enable);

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
};

}  // namespace velmo
