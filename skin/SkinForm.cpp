#include "skin/SkinForm.h"

#include <algorithm>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Menus.h"
#include "platform/ui/components/StdCtrls.h"
#include "skin/SkinComponent.h"
#include "skin/SkinControl.h"
#include "skin/SkinManager.h"
#include "skin/SkinSysButton.h"

namespace velmo {

namespace skinform {
namespace {

constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
constexpr UINT WM_SKINFINISHED = 0xBC4E;
constexpr LPARAM SkinKey = 0x41A2;
constexpr UINT WM_MDIREDRAWFRAME = 0x3516;

std::u16string LowerAscii(std::u16string S) {
    for (char16_t& C : S)
        if (C >= u'A' && C <= u'Z') C = char16_t(C + 32);
    return S;
}

std::u16string UpperAscii(std::string_view S) {
    std::u16string Out;
    Out.reserve(S.size());
    for (char C : S) Out.push_back(char16_t(C >= 'a' && C <= 'z' ? C - 32 : C));
    return Out;
}

// The window's class name, at most 100 characters.
std::u16string ClassOf(HWND Wnd) {
    char16_t Buf[101] = {};
    const int N = GetClassNameW(Wnd, Buf, 100);
    return std::u16string(Buf, size_t(std::clamp(N, 0, 100)));
}

DWORD StyleOf(HWND Wnd) { return DWORD(GetWindowLongW(Wnd, GWL_STYLE)); }

bool HasScrollStyle(vcl::TWinControl* W) {
    return W && W->HandleAllocated() && (StyleOf(W->Handle()) & (WS_HSCROLL | WS_VSCROLL));
}

// How a skinner attaches to its control.
enum TAttach { atInit, atScrollbar, atGraphic };

}  // namespace
}  // namespace skinform

// --- Creation and set-up ---------------------------------------------------------

TWndSkinForm::TWndSkinForm(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {
    InitSkinManagerUnit();
    bstr = u"  ";
    astr = std::u16string(1, u' ');
    FWindowActive = true;
    DoubleTime = int(GetDoubleClickTime());
    CaptionFont = new vcl::TFont;
    AssignSystemCaptionFont(*CaptionFont);
    fCanvas = new vcl::TCanvas;
    fcanvas2 = new vcl::TCanvas;
    IconBmp = new TBitmap;
    CaptionBuf = new TBitmap;
    CaptionBack = new TBitmap;
}

TWndSkinForm::~TWndSkinForm() {
    // The window and the form may outlive this object (the component layer
    // frees a form's components before its window): nothing may call into
    // it once it is gone.
    RestoreProcedures();
    ClearControls();
    DeleteSysbtn();
    delete CaptionBuf;
    CaptionBuf = nullptr;
    delete CaptionBack;
    CaptionBack = nullptr;
    delete timer;
    timer = nullptr;
    ReleaseMenuBar(false);
    delete sysmenu;
    sysmenu = nullptr;
    delete CaptionFont;
    CaptionFont = nullptr;
    delete IconBmp;
    IconBmp = nullptr;
    if (SkinManager) SkinManager->DeleteForm2(Hwnd);
    delete fCanvas;
    fCanvas = nullptr;
    delete fcanvas2;
    fcanvas2 = nullptr;
}

bool TWndSkinForm::HasControl(TSkinControlType T) const {
    return fsd && fsd->SkinControls().Contains(T);
}

TColor TWndSkinForm::FormColor() const { return fsd ? TColor(fsd->Colors[3]) : vcl::clBtnFace; }

void TWndSkinForm::InitTform(TSkinData* afsd, vcl::TForm* aform) {
    if (!afsd) return;
    FForm = aform;
    if (afsd->fOnBeforeSkinForm) afsd->fOnBeforeSkinForm(aform, Hwnd, formclass);
    if (aform && afsd->SkinControls().Contains(xcMenuItem))
        vcl::SetPropByName(aform, "AutoScroll", u"False");
    InitSkinForm(afsd);
    if (sMainMenu && aform && !OldWndProc) {
        OldWndProc = aform->WindowProc();
        aform->SetWindowProc(vcl::WndMethod<&TWndSkinForm::FormProc>(this));
    }
    if (aform) {
        formcolor = aform->Color();
        aform->SetColor(FormColor());
    }
    if (HasControl(xcMenuItem)) InitMainMenu(aform, true, false);
}

void TWndSkinForm::InitDlg(TSkinData* afsd) { InitSkinForm(afsd); }

void TWndSkinForm::InitSkinForm(TSkinData* afsd) {
    if (FObjectInst || !afsd || !IsWindow(Hwnd)) return;
    if (SkinManager) SkinManager->state = 1;
    fsd = afsd;
    if (!timer) {
        timer = new vcl::TTimer(this);
        timer->SetEnabled(false);
        timer->SetInterval(250);
        timer->SetOnTimer([this](vcl::TObject* Sender) { TimerTick(Sender); });
    }

    sMainMenu = HasControl(xcMainMenu);
    dwstyle = skinform::StyleOf(Hwnd);
    const DWORD ExStyle = DWORD(GetWindowLongW(Hwnd, GWL_EXSTYLE));
    bidileft = ExStyle & skinform::WS_EX_LEFTSCROLLBAR;
    ischildform = dwstyle & WS_CHILD;
    classname = skinform::ClassOf(Hwnd);
    parenthwnd = GetWindow(Hwnd, GW_OWNER);

    FormIcons = 0;
    if ((dwstyle & WS_SYSMENU) || hsysmenu) FormIcons |= 1 << sbisystem;
    if (dwstyle & WS_MINIMIZEBOX) FormIcons |= 1 << sbiMin;
    if (dwstyle & WS_MAXIMIZEBOX) FormIcons |= 1 << sbiMax;
    if (ExStyle & WS_EX_CONTEXTHELP) FormIcons |= 1 << sbiHelp;

    ReadWindowState();
    fSizeable = dwstyle & WS_THICKFRAME;

    FormStyle = sfsNormal;
    for (HWND C = GetTopWindow(Hwnd); C; C = GetWindow(C, GW_HWNDNEXT)) {
        if (skinform::LowerAscii(skinform::ClassOf(C)) != u"mdiclient") continue;
        FormStyle = sfsMDIform;
        ClientHwnd = C;
        if (SkinManager) {
            SkinManager->clienthwnd = C;
            SkinManager->MDIForm = FForm;
        }
        break;
    }
    if (ExStyle & WS_EX_MDICHILD) {
        FormStyle = sfsMDIChild;
        if (fsd->Options().Contains(xoMDIChildBorder)) sMainMenu = false;
    }

    if ((dwstyle & WS_CAPTION) == WS_CAPTION)
        FormBorder = (dwstyle & WS_THICKFRAME)   ? sbsSizeable
                     : (dwstyle & DS_MODALFRAME) ? sbsDialog
                                                 : sbsSingle;
    else
        FormBorder = sbsNone;
    if (ExStyle & WS_EX_DLGMODALFRAME) FormBorder = sbsDialog;

    const DWORD Version = WinVersion ? WinVersion : GetVersion();
    const int Major = int(Version & 0xFF), Minor = int((Version >> 8) & 0xFF);
    if (IsNT && Major >= 5 && Minor == 0 &&
        ((ExStyle & WS_EX_APPWINDOW) || (!parenthwnd && FormStyle != sfsMDIChild)))
        FormIcons |= 1 << sbicaption;

    isunicode = IsWindowUnicode(Hwnd);
    ismessagebox = classname == u"#32770" || classname == u"TMessageForm";
    if (ismessagebox) FormBorder = sbsDialog;

    if (FormStyle == sfsMDIform) {
        menuauto = fsd->MenuUpdate();
        const WNDPROC Inst = MakeObjectInstance([this](HWND, UINT Msg, WPARAM W, LPARAM L) {
            vcl::TMessage M{Msg, W, L, 0};
            MDIClientProc(M);
            return M.Result;
        });
        FMDIObjectInst = reinterpret_cast<void*>(Inst);
        FMDIWndProc = reinterpret_cast<WNDPROC>(GetWindowLongW(ClientHwnd, GWL_WNDPROC));
        SetWindowLongW(ClientHwnd, GWL_WNDPROC, LONG_PTR(Inst));
    }

    const WNDPROC Inst = MakeObjectInstance([this](HWND, UINT Msg, WPARAM W, LPARAM L) {
        vcl::TMessage M{Msg, W, L, 0};
        WndProc(M);
        return M.Result;
    });
    FObjectInst = reinterpret_cast<void*>(Inst);
    FPrevWndProc = reinterpret_cast<WNDPROC>(GetWindowLongW(Hwnd, GWL_WNDPROC));
    SetWindowLongW(Hwnd, GWL_WNDPROC, LONG_PTR(Inst));

    if (sMainMenu) {
        hmenu = GetMenu(Hwnd);
        if (hmenu && FormStyle != sfsMDIChild) InitMenuBar();
        const bool MDIMax = SkinManager && SkinManager->MDIMax;
        if (!(Windowstate == swsMin || (FormStyle == sfsMDIChild && MDIMax))) EnableSysbtn(false);
        InitSkinData();
    } else {
        Skinstate = 1;
    }

    if (FormStyle == sfsMDIChild) {
        const int Room = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CXFRAME);
        if (bw.top < Room) MenuHeight = Room - bw.top;
        if (Windowstate == swsMax && SkinManager && !SkinManager->MDIMax) SkinManager->SetMDIMax(true);
    }
}

void TWndSkinForm::InitSkinData() {
    if (!fsd || fsd->Empty) return;
    if (FormBorder == sbsNone) {
        bw = RECT{};
        MenuHeight = 0;
    } else {
        // Side strips hold their frames side by side, top and bottom strips
        // stack them; a frame count below 1 counts as 1.
        auto Across = [this](int I) {
            const TDataSkinBorder* B = fsd->border[size_t(I)].get();
            return B ? B->Map.Width() / B->Frames() : 0;
        };
        auto Down = [this](int I) {
            const TDataSkinBorder* B = fsd->border[size_t(I)].get();
            return B ? B->Map.Height() / B->Frames() : 0;
        };
        bw.left = Across(1);
        bw.right = Across(2);
        bw.top = Down(3);
        bw.bottom = Down(4);
    }
    DeleteSysbtn();
    BtnCount = int(fsd->SysBtn.size());
    for (const auto& Entry : fsd->SysBtn) {
        auto* B = new TWinSysButton;
        B->data = Entry.get();
        B->SF = this;
        B->enabled = true;
        SysBtn.push_back(B);
    }
    for (const auto& Entry : fsd->SysBtn) {
        if (!Entry || (Entry->Action != 3 && Entry->Action != 11)) continue;
        RebuildIconBmp();
        if (Entry->Map.Empty()) Entry->Map.Assign(*IconBmp);
        if (fsd->SysIcon.Empty()) fsd->SysIcon.Assign(*IconBmp);
        Entry->frame = 1;
    }
}

void TWndSkinForm::DeleteSysbtn() {
    for (TWinSysButton* B : SysBtn) {
        // The hot object must not outlive its button.
        if (ActiveBtn == B) ActiveBtn = nullptr;
        delete B;
    }
    SysBtn.clear();
}

void TWndSkinForm::EnableSysbtn(bool) {}

void TWndSkinForm::SkinStart() {
    FActive = true;
    hsysmenu = GetSystemMenu(Hwnd, FALSE);
    RebuildIconBmp();
    RECT W{}, C{};
    GetWindowRect(Hwnd, &W);
    GetClientRect(Hwnd, &C);
    fClientRect = C;
    oldsize = RECT{0, 0, (W.right - W.left) - (C.right - C.left),
                   (W.bottom - W.top) - (C.bottom - C.top)};

    if (FForm)
        InitControls(FForm);
    else
        InitHwndControls(Hwnd);

    if (Skinstate == 0) {
        if (FormStyle == sfsMDIChild && Windowstate == swsMax) {
            if (SkinManager && SkinManager->clienthwnd)
                PostMessageW(SkinManager->clienthwnd, skinform::WM_MDIREDRAWFRAME, WPARAM(Hwnd), 0);
        } else if (FormStyle == sfsMDIChild && Windowstate == swsMin) {
            EnableSysbtn(true);
        } else if (FormStyle == sfsMDIChild ||
                   (!ischildform && FormBorder != sbsNone && Windowstate != swsMin)) {
            Skinstate = 5;
            FitToSkin(false);
            Skinstate = 1;
            if (Windowstate == swsNormal)
                Cropwindow();
            else
                Refresh();
        }
    }

    // The window may go while it hears that skinning finished; a destroyed
    // window's skinner stays marked so, and its timer stays off.
    if (IsWindow(Hwnd)) SendMessageW(Hwnd, skinform::WM_SKINFINISHED, 0, skinform::SkinKey);
    if (fsd && fsd->fOnAfterSkinForm) fsd->fOnAfterSkinForm(FForm, Hwnd, formclass);
    if (Skinstate == 4 || Skinstate == 6 || !IsWindow(Hwnd)) {
        if (Skinstate != 4) Skinstate = 6;
        return;
    }
    Skinstate = 1;
    if (timer) timer->SetEnabled(true);
}

// --- Discovery ---------------------------------------------------------------------

void TWndSkinForm::InitControls(vcl::TWinControl* wForm) {
    if (!wForm || !fsd) return;
    FClassMapBuilt = false;
    PurgeDead();
    AddComponents(wForm);
    for (vcl::TWinControl* C : wForm->TabOrderList()) {
        if (!C->HandleAllocated()) continue;
        if (C->Tag() == fsd->DisableTag()) continue;
        if (C->Perform(SM_SKINQUERY, 0, 0) == 1) continue;
        if (ServesWindow(C->Handle())) continue;
        AddComp(C, wForm);
    }
}

void TWndSkinForm::AddComponents(vcl::TWinControl* wForm) {
    if (!wForm) return;
    // By index: skinners made meanwhile may join the list.
    for (int I = 0; I < wForm->ComponentCount(); ++I)
        if (auto* C = dynamic_cast<vcl::TControl*>(wForm->Components(I))) AddComp(C, wForm);
    if (HasControl(xcPopupMenu)) InitPopMenu(wForm, true, true);
}

void TWndSkinForm::InitNestform(vcl::TWinControl* wForm) {
    if (!wForm || !fsd) return;
    FClassMapBuilt = false;
    PurgeDead();
    if (!Serves(wForm)) MakeFor("TSkinBox", wForm, true);
    for (int I = 0; I < wForm->ComponentCount(); ++I)
        if (auto* C = dynamic_cast<vcl::TControl*>(wForm->Components(I))) AddComp(C, wForm);
    InitPopMenu(wForm, true, true);
}

void TWndSkinForm::AddChildren(vcl::TWinControl* Comp) {
    if (!Comp) return;
    for (int I = 0; I < Comp->ControlCount(); ++I) AddComp(Comp->Controls(I), Comp);
}

void TWndSkinForm::AddComp(vcl::TControl* Comp, vcl::TWinControl* wForm) {
    if (!Comp || !fsd) return;
    auto* W = dynamic_cast<vcl::TWinControl*>(Comp);
    if (Comp->Tag() == fsd->DisableTag()) {
        // A disabled radio or check group keeps its buttons plain too.
        if (W && W->ControlCount() > 0) {
            const std::u16string L = skinform::LowerAscii(skinform::UpperAscii(Comp->ClassName()));
            if (L.find(u"radiogroup") != std::u16string::npos ||
                L.find(u"checkgroup") != std::u16string::npos)
                for (int I = 0; I < W->ControlCount(); ++I)
                    W->Controls(I)->SetTag(fsd->DisableTag());
        }
        return;
    }
    if (!Comp->Parent()) return;
    if (Comp->Perform(SM_SKINQUERY, 0, 0) == 1) return;
    if (Serves(Comp)) return;
    const std::u16string Class = skinform::UpperAscii(Comp->ClassName());
    if (W && !W->HandleAllocated()) {
        try {
            W->HandleNeeded();
        } catch (...) {
            return;
        }
    }

    if (fsd->FOnSkinControl) {
        vcl::TComponent* Skinned = nullptr;
        fsd->FOnSkinControl(this, fsd, wForm, Comp, Class, Skinned);
        if (Skinned) {
            if (auto* S = dynamic_cast<TSkinControl*>(Skinned)) {
                if (!S->control && !S->GControl && !S->hwnd) {
                    S->control = W;
                    S->GControl = dynamic_cast<vcl::TGraphicControl*>(Comp);
                    if (W) S->hwnd = W->Handle();
                }
                if (!S->skinform) S->skinform = this;
                const bool acolor = S->newColor;
                if (!AddControlList(S)) {
                    S->Init(this, fsd, fcanvas2, acolor);
                    if (dynamic_cast<vcl::TCustomPanel*>(Comp)) AddChildren(W);
                }
            }
            return;
        }
    }

    if (Add3rdControl(Class, Comp)) return;

    const bool HasTab = fsd->tab != nullptr;
    if (dynamic_cast<vcl::TCustomTabControl*>(Comp) && HasControl(xcTab) && HasTab) {
        if (auto* P = dynamic_cast<vcl::TPageControl*>(Comp))
            MakeFor(P->Style() == vcl::tsTabs ? "TSkinTab" : "TSkinTabBtn", Comp, false);
        else
            MakeFor("TSkinTab", Comp, false, 2);
        return;
    }
    // A page and a group box are painted in the skin's face colour; they
    // take that colour too, as panels do, so that the labels on them, which
    // paint their parent's colour, do not stand on boxes of the old one.
    if (dynamic_cast<vcl::TTabSheet*>(Comp) && HasControl(xcTab) && HasTab) {
        MakeFor("TSkinTabSheet", Comp, true);
        return;
    }
    if (dynamic_cast<vcl::TCustomCheckBox*>(Comp) && HasControl(xcCheckBox)) {
        MakeFor("TSkinCheckBox", Comp, false);
        return;
    }
    if (dynamic_cast<vcl::TCustomGroupBox*>(Comp) && HasControl(xcPanel)) {
        AddChildren(W);
        MakeFor("TSkinGroupBox", Comp, true);
        return;
    }
    if (dynamic_cast<vcl::TCustomComboBox*>(Comp) && HasControl(xcCombo)) {
        MakeFor("TSkinComBox", Comp, false);
        return;
    }
    if (dynamic_cast<vcl::TCustomPanel*>(Comp) && HasControl(xcPanel)) {
        AddChildren(W);
        MakeFor("TSkinBox", Comp, true);
        return;
    }
    if (W && HasControl(xcScrollbar) &&
        (dynamic_cast<vcl::TCustomListBox*>(Comp) || skinform::HasScrollStyle(W))) {
        MakeFor("TSkinScrollbar", Comp, false);
        return;
    }
    if (dynamic_cast<vcl::TButton*>(Comp) && HasControl(xcButton)) {
        MakeFor("TSkinButton", Comp, false);
        return;
    }
    if (dynamic_cast<vcl::TCustomEdit*>(Comp) && HasControl(xcEdit)) {
        MakeFor("TSkinEdit", Comp, false);
        return;
    }
    if (auto* F = dynamic_cast<vcl::TCustomForm*>(Comp)) {
        MakeFor("TSkinBox", Comp, true);
        AddComponents(F);
        return;
    }
}

bool TWndSkinForm::Add3rdControl(const std::u16string& Class, vcl::TControl* Comp) {
    if (!fsd || !Comp) return false;
    if (!FClassMapBuilt) {
        // The first line of a class wins; its kind is the text after the
        // first "=", at most 50 characters.
        FClassMap.clear();
        for (const std::u16string& Line : fsd->Skin3rd()) {
            const std::u16string L = skinform::LowerAscii(Line);
            const size_t Eq = L.find(u'=');
            if (Eq == std::u16string::npos) continue;
            FClassMap.try_emplace(L.substr(0, Eq), L.substr(Eq + 1, 50));
        }
        FClassMapBuilt = true;
    }
    const std::u16string Key = skinform::LowerAscii(Class);
    const auto It = FClassMap.find(Key);
    if (It == FClassMap.end()) return false;
    const std::u16string& Kind = It->second;
    auto* W = dynamic_cast<vcl::TWinControl*>(Comp);
    const bool IsTrz = Class.find(u"TRZ") != std::u16string::npos;
    // Children of a group that have no skinner yet.
    auto EachChild = [&](auto&& Make) {
        if (!W) return;
        for (int I = 0; I < W->ControlCount(); ++I)
            if (vcl::TControl* C = W->Controls(I); !Serves(C)) Make(C);
    };

    if (Kind == u"nil") {
    } else if (Kind == u"combobox") {
        if (HasControl(xcCombo)) MakeFor("TSkinComBox", Comp, false);
    } else if (Kind == u"comboboxex") {
        if (HasControl(xcCombo))
            if (TSkinControl* S = MakeFor("TSkinComBox", Comp, false))
                vcl::SetPropByName(S, "HasButton", u"True");
    } else if (Kind == u"edit") {
        if (HasControl(xcEdit) && W) {
            RECT Wr{}, Cr{};
            GetWindowRect(W->Handle(), &Wr);
            GetClientRect(W->Handle(), &Cr);
            if (Wr.right - Wr.left != Cr.right - Cr.left ||
                Wr.bottom - Wr.top != Cr.bottom - Cr.top)
                MakeFor("TSkinEdit", Comp, false);
        }
    } else if (Kind == u"radiobutton") {
        if (HasControl(xcRadioButton)) MakeFor("TSkinRadioButton", Comp, false);
    } else if (Kind == u"panel") {
        if (HasControl(xcPanel)) {
            vcl::SetPropByName(Comp, "Transparent", u"True");
            MakeFor("TSkinBox", Comp, true);
        }
    } else if (Kind == u"trackbar") {
        if (HasControl(xcButton)) {
            vcl::SetPropByName(Comp, "Transparent", u"True");
            MakeFor("TSkinTrackBar", Comp, false);
        }
    } else if (Kind == u"button") {
        if (HasControl(xcButton)) MakeFor("TSkinButton", Comp, false);
    } else if (Kind == u"datetimepicker") {
        if (HasControl(xcCombo)) MakeFor("TSkinDateTime", Comp, false);
    } else if (Kind == u"mediaplayer") {
        if (HasControl(xcButton)) MakeFor("TSkinMP", Comp, false);
    } else if (Kind == u"bitbtn") {
        if (HasControl(xcButton)) {
            const bool DropDown =
                Key == u"tcxbutton" && vcl::GetEnumPropByName(Comp, "Kind") == "cxbkDropDownButton";
            MakeFor(DropDown ? "TSkinMenuButton" : "TSkinBitButton", Comp, false);
        }
    } else if (Kind == u"pngbitbtn") {
        if (HasControl(xcButton)) MakeFor("TSkinBitButton", Comp, false, 0, u"PngImage");
    } else if (Kind == u"pngspeedbutton") {
        if (HasControl(xcButton))
            MakeFor("TSkinSpeedButton", Comp, false, 0, u"PngImage", skinform::atGraphic);
    } else if (Kind == u"menubtn") {
        if (HasControl(xcButton)) MakeFor("TSkinMenuButton", Comp, false);
    } else if (Kind == u"speedbutton") {
        if (HasControl(xcSpeedButton))
            MakeFor("TSkinSpeedButton", Comp, false, 0, {}, skinform::atGraphic);
    } else if (Kind == u"tab") {
        if (HasControl(xcTab) && fsd->tab) MakeFor("TSkinTab", Comp, false);
    } else if (Kind == u"progress") {
        if (HasControl(xcProgress)) MakeFor("TSkinProgress", Comp, false);
    } else if (Kind == u"scrollbar") {
        if (HasControl(xcScrollbar)) {
            MakeFor("TSkinScrollbar", Comp, false, 0, {}, skinform::atScrollbar);
            AddChildren(W);
        }
    } else if (Kind == u"singlescrollbar") {
        if (HasControl(xcScrollbar)) MakeFor("TSkinScrollbar", Comp, false, 1);
    } else if (Kind == u"embedscrollbar") {
        if (HasControl(xcScrollbar))
            EachChild([&](vcl::TControl* C) {
                auto* CW = dynamic_cast<vcl::TWinControl*>(C);
                if (CW && (dynamic_cast<vcl::TCustomListBox*>(C) || skinform::HasScrollStyle(CW)))
                    MakeFor("TSkinScrollbar", C, false);
            });
    } else if (Kind == u"container") {
        AddChildren(W);
    } else if (Kind == u"groupbox") {
        if (HasControl(xcGroupBox)) MakeFor("TSkinGroupBox", Comp, true);
    } else if (Kind == u"advpagecontrol") {
        if (HasControl(xcTab)) MakeFor("TSkinAdvPage", Comp, true, 4);
    } else if (Kind == u"radiogroup") {
        if (HasControl(xcGroupBox)) {
            if (HasControl(xcRadioButton))
                EachChild([&](vcl::TControl* C) {
                    if (IsTrz)
                        MakeFor("TSkinObjImage", C, true, 2);
                    else
                        MakeFor("TSkinRadioButton", C, false);
                });
            MakeFor("TSkinGroupBox", Comp, true);
        }
    } else if (Kind == u"checkgroup") {
        if (HasControl(xcPanel)) {
            if (HasControl(xcCheckBox))
                EachChild([&](vcl::TControl* C) {
                    if (IsTrz)
                        MakeFor("TSkinObjImage", C, true, 1);
                    else
                        MakeFor("TSkinCheckBox", C, false);
                });
            if (HasControl(xcGroupBox)) MakeFor("TSkinGroupBox", Comp, true);
        }
    } else if (Kind == u"checkbox") {
        if (HasControl(xcCheckBox)) MakeFor("TSkinCheckBox", Comp, false);
    }
    return true;
}

void TWndSkinForm::InitHwndControls(HWND ahwnd) {
    HWND C = GetTopWindow(ahwnd);
    while (C) {
        const HWND Next = GetWindow(C, GW_HWNDNEXT);
        if (skinform::StyleOf(C) & WS_CHILD) AddControlh(C);
        C = Next;
    }
}

void TWndSkinForm::AddControlh(HWND ahwnd) {
    if (!ahwnd || !fsd || ServesWindow(ahwnd)) return;
    const std::u16string Class = skinform::LowerAscii(skinform::ClassOf(ahwnd));
    const DWORD Style = skinform::StyleOf(ahwnd);
    auto Recolour = [this](HWND Wnd) {
        if (vcl::TWinControl* C = vcl::GetControlOfWindow(Wnd)) C->SetColor(FormColor());
    };

    if (Class == u"button" && (Style & 0x0B) != 0x0B) {
        if ((Style & 7) == 7 || (Style & BS_BITMAP)) return;
        if ((Style & 3) == 3 || (Style & 2) || (Style & 5) == 5) {
            if (HasControl(xcCheckBox)) MakeForWindow("TSkinCheckBox", ahwnd);
        } else if ((Style & 9) == 9 || (Style & 4)) {
            if (HasControl(xcRadioButton)) MakeForWindow("TSkinRadioButton", ahwnd);
        } else if (HasControl(xcButton)) {
            MakeForWindow("TSkinButton", ahwnd);
        }
        return;
    }
    if (Class == u"combobox" && HasControl(xcCombo)) {
        if ((Style & 3) != 1) MakeForWindow("TSkinComBox", ahwnd);
        return;
    }
    if (Class == u"comboboxex32" && HasControl(xcCombo)) {
        if (HWND Inner = GetTopWindow(ahwnd); Inner && !ServesWindow(Inner))
            MakeForWindow("TSkinComBox", Inner);
        return;
    }
    if (Class == u"scrollbar" && !(Style & WS_TABSTOP)) {
        MakeForWindow("TSkinSizer", ahwnd);
        return;
    }
    if (Class == u"systreeview32") return;
    if (Class == u"#32770" && !(Style & WS_TABSTOP)) {
        InitHwndControls(ahwnd);
        MakeForWindow("TSkinBoxH", ahwnd);
        return;
    }
    if (Class == u"tpanel" || Class == u"ttntpanel.unicodeclass" ||
        Class == u"ttntsilentpaintpanel.unicodeclass") {
        InitHwndControls(ahwnd);
        Recolour(ahwnd);
        return;
    }
    if (Class == u"tcheckbox" && HasControl(xcCheckBox)) {
        MakeForWindow("TSkinCheckBox", ahwnd);
        return;
    }
    if (Class == u"tcombobox" && HasControl(xcCombo)) {
        MakeForWindow("TSkinComBox", ahwnd);
        return;
    }
    if (Class == u"tbutton" && HasControl(xcButton)) {
        MakeForWindow("TSkinButton", ahwnd);
        return;
    }
    if (Class == u"tprogressbar") {
        MakeForWindow("TSkinProgress", ahwnd);
        return;
    }
    if (Class == u"tsilentpaintpanel") {
        Recolour(ahwnd);
        return;
    }
    if (Class == u"systabcontrol32" && HasControl(xcTab) && !(Style & TCS_OWNERDRAWFIXED)) {
        MakeForWindow("TSkinTab", ahwnd);
        return;
    }
    if (Class == u"toolbarwindow32") {
        MakeForWindow("TSkinBoxH", ahwnd);
        return;
    }
    if (Class == u"edit" && HasControl(xcEdit)) {
        MakeForWindow("TSkinEdit", ahwnd);
        return;
    }
}

TSkinControl* TWndSkinForm::MakeFor(const char* Name, vcl::TControl* Comp, bool acolor, int akind,
                                    const std::u16string& PicField, int How) {
    TSkinControl* S = CreateSkinControl(Name, Comp);
    if (!S) return nullptr;
    // The skinner knows whom it serves from the start, so the list can tell
    // it whatever its own attaching does.
    auto* W = dynamic_cast<vcl::TWinControl*>(Comp);
    S->control = W;
    S->GControl = dynamic_cast<vcl::TGraphicControl*>(Comp);
    S->hwnd = W && W->HandleAllocated() ? W->Handle() : nullptr;
    S->skinform = this;
    S->kind = akind;
    if (!PicField.empty()) vcl::SetPropByName(S, "PicField", PicField);
    switch (How) {
        case skinform::atScrollbar:
            S->InitScrollbar(W, fsd, fcanvas2, this);
            break;
        case skinform::atGraphic:
            S->InitGraphicControl(this, fsd, fcanvas2);
            break;
        default:
            S->Init(this, fsd, fcanvas2, acolor);
            break;
    }
    AddControlList(S);
    return S;
}

TSkinControl* TWndSkinForm::MakeForWindow(const char* Name, HWND ahwnd) {
    TSkinControl* S = CreateSkinControl(Name, this);
    if (!S) return nullptr;
    S->hwnd = ahwnd;
    S->skinform = this;
    S->Inithwnd(ahwnd, fsd, fcanvas2, this);
    AddControlList(S);
    return S;
}

// --- The control list ------------------------------------------------------------------

bool TWndSkinForm::Serves(const vcl::TControl* Comp) const {
    return Comp && FServedControls.count(Comp);
}

bool TWndSkinForm::ServesWindow(HWND h) const { return h && FServedWindows.count(h); }

bool TWndSkinForm::AddControlList(TSkinControl* acontrol) {
    if (!acontrol) return true;
    if (FListed.count(acontrol)) return true;
    // A skinner tells the form skinner it names when it is freed.
    if (!acontrol->skinform) acontrol->skinform = this;
    Controllist.push_back(acontrol);
    TServedKeys K;
    K.Control = acontrol->control ? static_cast<const void*>(acontrol->control)
                                  : static_cast<const void*>(acontrol->GControl);
    K.Window = acontrol->hwnd;
    if (K.Control) ++FServedControls[K.Control];
    if (K.Window) ++FServedWindows[K.Window];
    FListed.emplace(acontrol, K);
    return false;
}

void TWndSkinForm::Unlist(TSkinControl* c) {
    const auto It = FListed.find(c);
    if (It == FListed.end()) return;
    auto Drop = [](auto& Map, auto Key) {
        if (!Key) return;
        const auto M = Map.find(Key);
        if (M != Map.end() && --M->second <= 0) Map.erase(M);
    };
    Drop(FServedControls, It->second.Control);
    Drop(FServedWindows, It->second.Window);
    FListed.erase(It);
}

void TWndSkinForm::DeleteControl(TSkinControl* c) {
    if (!c) return;
    if (FDoomed) {
        const auto It = FDoomedAt.find(c);
        if (It != FDoomedAt.end()) {
            (*FDoomed)[It->second] = nullptr;
            FDoomedAt.erase(It);
            return;
        }
    }
    const auto R = std::find(Controllist.rbegin(), Controllist.rend(), c);
    if (R != Controllist.rend()) Controllist.erase(std::next(R).base());
    if (std::find(Controllist.begin(), Controllist.end(), c) != Controllist.end()) return;
    Unlist(c);
    // Off the list, the skinner no longer reports to this form skinner,
    // which may be freed before it.
    if (c->skinform == this) c->skinform = nullptr;
}

template <class Pick>
void TWndSkinForm::FreeSkinners(Pick P, bool Unsubclass) {
    // Off the list first, then freed one by one in list order; a skinner
    // freed with another (one it owns) is struck out and not freed again.
    std::vector<TSkinControl*> Doomed;
    size_t Kept = 0;
    for (TSkinControl* C : Controllist) {
        if (C && P(C))
            Doomed.push_back(C);
        else if (C)
            Controllist[Kept++] = C;
    }
    Controllist.resize(Kept);
    if (Doomed.empty()) return;
    std::vector<TSkinControl*>* OuterDoomed = FDoomed;
    std::unordered_map<TSkinControl*, size_t> OuterAt = std::move(FDoomedAt);
    FDoomedAt.clear();
    for (size_t I = 0; I < Doomed.size(); ++I) {
        Unlist(Doomed[I]);
        if (!FDoomedAt.try_emplace(Doomed[I], I).second) Doomed[I] = nullptr;
    }
    FDoomed = &Doomed;
    for (size_t I = 0; I < Doomed.size(); ++I) {
        if (Unsubclass && Doomed[I] && Skinstate != 4 && Doomed[I]->skinstate != 6)
            Doomed[I]->Unsubclass();
        TSkinControl* C = Doomed[I];
        if (!C) continue;
        Doomed[I] = nullptr;
        FDoomedAt.erase(C);
        delete C;
    }
    FDoomed = OuterDoomed;
    FDoomedAt = std::move(OuterAt);
}

void TWndSkinForm::PurgeDead() {
    FreeSkinners([](TSkinControl* C) { return C->skinstate == 6; }, false);
}

void TWndSkinForm::ClearControls() {
    while (!Controllist.empty()) FreeSkinners([](TSkinControl*) { return true; }, true);
}

void TWndSkinForm::RebuildScrollbar(HWND ahwnd) {
    if (!ahwnd) return;
    TSkinControl* Old = nullptr;
    for (size_t I = Controllist.size(); I-- > 0;)
        if (Controllist[I] && Controllist[I]->hwnd == ahwnd) {
            Old = Controllist[I];
            break;
        }
    if (!Old) return;
    const bool ListView = std::string_view(Old->ClassName()) == "TSkinListView";
    vcl::TWinControl* Ctl =
        Old->control ? Old->control : dynamic_cast<vcl::TWinControl*>(Old->Owner());
    DeleteControl(Old);
    delete Old;
    if (Ctl)
        MakeFor(ListView ? "TSkinListView" : "TSkinScrollbar", Ctl, false, 0, {},
                skinform::atScrollbar);
}

// --- Skin change -------------------------------------------------------------------------

void TWndSkinForm::SkinChange() {
    FClassMapBuilt = false;
    if (FForm) {
        FForm->SetColor(FormColor());
        for (int I = 0; I < FForm->ComponentCount(); ++I)
            if (auto* F = dynamic_cast<vcl::TCustomForm*>(FForm->Components(I)))
                F->SetColor(FormColor());
    }
    for (size_t I = 0; I < Controllist.size(); ++I)
        if (Controllist[I]) Controllist[I]->SkinChange();
    Skinstate = 3;
    if (sMainMenu && FForm) {
        InitPopMenu(FForm, true, true);
        FitToSkin(true);
        FForm->SetHeight(FForm->Height() + 1);
        FForm->SetHeight(FForm->Height() - 1);
    }
    if (IsWindow(Hwnd)) SendMessageW(Hwnd, skinform::WM_SKINFINISHED, 0, skinform::SkinKey);
    if (fsd && fsd->fOnAfterSkinForm) fsd->fOnAfterSkinForm(FForm, Hwnd, formclass);
    if (Skinstate == 4 || Skinstate == 6 || !IsWindow(Hwnd)) {
        if (Skinstate != 4) Skinstate = 6;
        return;
    }
    Skinstate = 1;
}

void TWndSkinForm::RePaint(HWND ahwnd) {
    InvalidateRect(ahwnd, nullptr, TRUE);
    UpdateWindow(ahwnd);
}

void TWndSkinForm::Refresh() {
    SetWindowPos(Hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// --- Unskinning ----------------------------------------------------------------------------

void TWndSkinForm::RestoreProcedures() {
    if (OldWndProc) {
        if (FForm) FForm->SetWindowProc(OldWndProc);
        OldWndProc = {};
    }
    if (FObjectInst) {
        if (IsWindow(Hwnd)) SetWindowLongW(Hwnd, GWL_WNDPROC, LONG_PTR(FPrevWndProc));
        FreeObjectInstance(reinterpret_cast<WNDPROC>(FObjectInst));
        FObjectInst = nullptr;
    }
    if (FMDIObjectInst) {
        if (IsWindow(ClientHwnd)) SetWindowLongW(ClientHwnd, GWL_WNDPROC, LONG_PTR(FMDIWndProc));
        FreeObjectInstance(reinterpret_cast<WNDPROC>(FMDIObjectInst));
        FMDIObjectInst = nullptr;
    }
}

void TWndSkinForm::UnSubclass() {
    if (!sMainMenu) {
        UnSubclass2();
        return;
    }
    delete sysmenu;
    sysmenu = nullptr;
    if (timer) timer->SetEnabled(false);
    if (!FObjectInst) return;
    RestoreProcedures();
    ClearControls();
    if (FForm) {
        InitPopMenu(FForm, false, false);
        if (HasControl(xcMenuItem)) InitMainMenu(FForm, false, false);
        if (Skinstate != 4) FForm->SetColor(formcolor);
    }
    if ((FormIcons & (1 << sbisystem)) && !(FormIcons & (1 << sbicaption)) && IsWindow(Hwnd))
        SetWindowLongW(Hwnd, GWL_STYLE, LONG_PTR(skinform::StyleOf(Hwnd) | WS_SYSMENU));
    EnableSysbtn(true);
    ReleaseMenuBar(true);
    // The window is given back its own size only where the skinned frame
    // sized it: once the start message has been handled, and with a frame
    // (a window without one keeps the system's client area throughout).
    const bool Fitted = FActive && FormBorder != sbsNone;
    if (Fitted && Skinstate != 4 && IsWindow(Hwnd) &&
        (FormStyle == sfsMDIChild || !(skinform::StyleOf(Hwnd) & WS_CHILD))) {
        RECT W{};
        GetWindowRect(Hwnd, &W);
        const int Width = (W.right - W.left) - bw.left - bw.right + oldsize.right;
        const int Height = (W.bottom - W.top) - bw.top - bw.bottom + oldsize.bottom;
        POINT P{W.left, W.top};
        if (FormStyle == sfsMDIChild && SkinManager && SkinManager->clienthwnd)
            ScreenToClient(SkinManager->clienthwnd, &P);
        SetWindowPos(Hwnd, nullptr, P.x, P.y, Width, Height,
                     SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    // The layer owns a region once it is set: taking it off frees it.
    if (IsWindow(Hwnd)) SetWindowRgn(Hwnd, nullptr, TRUE);
    WinRgn = nullptr;
    crop = false;
}

void TWndSkinForm::UnSubclass2() {
    if (timer) timer->SetEnabled(false);
    ClearControls();
    if (FForm) {
        InitPopMenu(FForm, false, false);
        if (HasControl(xcMenuItem)) InitMainMenu(FForm, false, false);
        if (Skinstate != 4) FForm->SetColor(formcolor);
    }
    RestoreProcedures();
    if (Skinstate != 4 && FForm)
        for (int I = 0; I < FForm->ComponentCount(); ++I)
            if (auto* C = dynamic_cast<vcl::TControl*>(FForm->Components(I))) C->Invalidate();
}

void TWndSkinForm::UnSubclass3() {
    if (!sMainMenu) {
        UnSubclass2();
        ReleaseMenuBar(false);
        return;
    }
    delete sysmenu;
    sysmenu = nullptr;
    if (timer) timer->SetEnabled(false);
    if (FObjectInst) {
        RestoreProcedures();
        ClearControls();
    }
    ReleaseMenuBar(false);
}


}  // namespace velmo
