// The skin component's loading, switching and services.
#include "skin/SkinComponent.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/files/FileStream.h"
#include "platform/files/WideFile.h"
#include "platform/fonts/DCText.h"
#include "platform/ui/Icons.h"
#include "platform/ui/User32Module.h"
#include "platform/ui/components/Controls.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Graphics.h"
#include "skin/SkinButtons.h"
#include "skin/SkinCheckRadio.h"
#include "skin/SkinContainers.h"
#include "skin/SkinControl.h"
#include "skin/SkinEditCombo.h"
#include "skin/SkinForm.h"
#include "skin/SkinManager.h"
#include "skin/SkinStore.h"
#include "skin/SkinTabs.h"
#include "skin/SkinTrackSpin.h"

namespace velmo {

HMODULE User32Lib = nullptr;
TGetScrollBarInfoProc pGetScrollBarInfo = nullptr;
TTrackMouseEventProc pTrackMouseEvent = nullptr;

// --- Unit start-up and helpers ------------------------------------------------------

namespace {

std::once_flag& User32Once() {
    static std::once_flag Once;
    return Once;
}

void LookUpUser32() {
    RegisterUser32Module();
    User32Lib = LoadLibraryW(std::u16string(u"user32.dll"));
    pGetScrollBarInfo =
        reinterpret_cast<TGetScrollBarInfoProc>(GetProcAddress(User32Lib, "GetScrollBarInfo"));
    pTrackMouseEvent =
        reinterpret_cast<TTrackMouseEventProc>(GetProcAddress(User32Lib, "TrackMouseEvent"));
}

// The packed skin in data, or nothing when Size exceeds what any skin can be.
bool FitsPacked(int64_t Size) { return Size >= 0 && Size <= MaxPackedSkinSize; }

}  // namespace

void InitSkinComponentUnit() { std::call_once(User32Once(), LookUpUser32); }

void ReloadSkinUser32() {
    InitSkinComponentUnit();
    FreeSkinUser32();
    LookUpUser32();
}

void FreeSkinUser32() {
    if (User32Lib) FreeLibrary(User32Lib);
    User32Lib = nullptr;
    pGetScrollBarInfo = nullptr;
    pTrackMouseEvent = nullptr;
}

std::u16string CopyWide(std::u16string_view text, int count) {
    if (count < 0) {
        const size_t Zero = text.find(u'\0');
        return std::u16string(text.substr(0, Zero));
    }
    return std::u16string(text.substr(0, size_t(count)));
}

int SkinDrawText(HDC dc, const std::u16string& text, RECT& rect, UINT format) {
    InitSkinManagerUnit();
    if (IsNT) return DrawTextW(dc, text.c_str(), int(text.size()), &rect, format);
    const std::string A = WideToAnsi(text);
    return DrawTextA(dc, A.c_str(), -1, &rect, format);
}

vcl::TWinControl* GetControlOfWindow(HWND hwnd) {
    if (!hwnd) return nullptr;
    InitSkinManagerUnit();
    return static_cast<vcl::TWinControl*>(GetPropW(hwnd, MAKEINTATOM(SkinAtom)));
}

void TrackMouseLeave(HWND hwnd) {
    InitSkinComponentUnit();
    if (!pTrackMouseEvent) return;
    TRACKMOUSEEVENT T;
    T.cbSize = sizeof(TRACKMOUSEEVENT);
    T.dwFlags = TME_LEAVE;
    T.hwndTrack = hwnd;
    T.dwHoverTime = 0;
    pTrackMouseEvent(&T);
}

// --- Stored form -------------------------------------------------------------------------

void TSkinData::DefineProperties(vcl::TFiler& Filer) {
    vcl::TComponent::DefineProperties(Filer);
    Filer.DefineBinaryProperty(
        "SkinStream", [this](vcl::TByteReader& R) { ReadSkinStream(R); },
        [this](vcl::TByteWriter& W) {
            TMemoryStream M;
            WriteSkinStream(M);
            W.Write(M.Memory(), size_t(M.Size()));
        },
        true);
}

void TSkinData::ReadSkinStream(vcl::TByteReader& Stream) {
    uint8_t L[4] = {};
    if (Stream.Read(L, 4) < 4) return;
    const int32_t n =
        int32_t(uint32_t(L[0]) | uint32_t(L[1]) << 8 | uint32_t(L[2]) << 16 | uint32_t(L[3]) << 24);
    if (n <= 0) return;
    data->Clear();
    // A length beyond the bytes that follow, or beyond any skin, gives no
    // skin; the rest of the form still loads.
    if (int64_t(n) > int64_t(Stream.Rest().size()) || !FitsPacked(n)) {
        Empty = true;
        return;
    }
    data->WriteBuffer(Stream.Rest().data(), n);
    data->SetPosition(0);
    LoadSkin();
}

void TSkinData::WriteSkinStream(TStream& Stream) {
    const int64_t Size = data ? data->Size() : 0;
    const int32_t n = int32_t(std::min<int64_t>(Size, INT32_MAX));
    const uint8_t L[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    Stream.WriteBuffer(L, 4);
    if (n > 0) Stream.WriteBuffer(data->Memory(), n);
}

// --- Loading -----------------------------------------------------------------------------

bool TSkinData::LoadSkin() {
    Empty = true;
    bool Accepted = false;
    // A damaged member or a failed allocation inside the load must not
    // escape into the form's streaming: it gives no skin.
    try {
        reader = std::make_unique<TSkinReader>();
        ms = std::make_unique<TMemoryStream>();
        data->SetPosition(0);
        Accepted = reader->Loadfromstream(*data);
        if (Accepted) {
            ini = std::make_unique<TQuickIni>();
            std::u16string Name;
            reader->readIni(u".ini", *ms, Name);
            ms->SetPosition(0);
            ini->LoadFromStream(ms.get());
            ReadSkin();
        }
    } catch (...) {
        Accepted = false;
        Empty = true;
    }
    reader.reset();
    ms.reset();
    ini.reset();
    return Accepted;
}

void TSkinData::Loaded() {
    vcl::TComponent::Loaded();
    InitSkinComponentUnit();
    if (!pGetScrollBarInfo) FSkinControls.Exclude(xcScrollbar);
    if (!SkinManager) SkinManager = new TSkinManage(0);
    SkinManager->AddSkinData(this);
    GetCaptionFont();
    if (ftype != sfMainform) {
        SkinManager->active = true;
        ++SkinManager->state;
        auto* Form = dynamic_cast<vcl::TCustomForm*>(Owner());
        if (Form && factive) SkinManager->AddForm(Form->Handle());
        return;
    }
    SkinManager->InstallHook();
    if (factive) {
        if (Empty)
            factive = false;
        else
            SkinManager->SetAction(1, 250);
    }
    if (FSkinControls.Contains(xcMainMenu))
        FSkinControls.Exclude(xcMenuItem);
    else
        FSkinControls.Exclude(xcSystemMenu);
    GetAppIcon();
}

void TSkinData::SetActive(bool Value) {
    if (Value == factive) return;
    factive = Value;
    if (Loading() || !SkinManager) return;
    switch (ftype) {
        case sfOnlyThisForm:
            SkinManager->UpdateData = this;
            if (Value && Empty) return;
            SkinManager->SetAction(Value ? 1 : 2, 250);
            break;
        case sfDialog:
        case sfDLL:
            break;
        case sfMainform:
            if (Value && !Empty) {
                SkinManager->UpdateData = this;
                SkinManager->SetAction(1, 250);
                SkinManager->state = 1;
            } else if (!Value) {
                SkinManager->UpdateData = this;
                SkinManager->SetAction(2, 250);
            }
            break;
    }
}

void TSkinData::SkinChanged() {
    if (Loading()) return;
    if (!SkinManager) Loaded();
    SkinManager->UpdateData = this;
    SkinManager->DeleteSysbtn();
    if (SkinManager->state == 1) SkinManager->SetAction(3, 250);
}

void TSkinData::LoadFromFile(const std::u16string& value) {
    Empty = true;
    fskinfile = value;
    if (value.empty()) return;
    const THandle H =
        CreateFileW(value, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (H == INVALID_HANDLE_VALUE) return;
    {
        THandleStream File(H, true);
        const int64_t Size = File.Size();
        data->Clear();
        if (FitsPacked(Size)) {
            try {
                data->CopyFrom(File, Size);
            } catch (const EStreamError&) {
                data->Clear();
            }
        }
    }
    LoadSkin();
    SkinChanged();
}

void TSkinData::LoadFromStream(TStream& Stream) {
    Empty = true;
    data->Clear();
    const int64_t Size = Stream.Size();
    if (FitsPacked(Size)) {
        try {
            Stream.SetPosition(0);
            data->CopyFrom(Stream, Size);
        } catch (const EStreamError&) {
            data->Clear();
        }
    }
    LoadSkin();
    if (ftype == sfMainform) SkinChanged();
}

void TSkinData::LoadFromCollection(TSkinStore* astore, int aindex) {
    if (!astore || aindex < 0 || aindex >= astore->Store()->Count()) return;
    Empty = true;
    data->Clear();
    TSkinCollectionItem* Item = astore->Store()->Items(aindex);
    if (FitsPacked(Item->DataSize())) Item->CopyData(*data);
    LoadSkin();
    SkinChanged();
}

// --- Services ----------------------------------------------------------------------------

void TSkinData::Install() {
    if (SkinManager) SkinManager->SetAction(1, 250);
}

void TSkinData::Uninstall() {
    if (SkinManager) SkinManager->SetAction(2, 250);
}

void TSkinData::ChangeForm(vcl::TCustomForm* aform) {
    if (!SkinManager || !aform) return;
    SkinManager->lpara = aform->Handle();
    SkinManager->UpdateData = this;
    SkinManager->SetAction(7, 250);
}

void TSkinData::SkinForm(HWND ahwnd) {
    if (!SkinManager) return;
    SkinManager->skinchildform = true;
    SkinManager->AddForm(ahwnd);
    SkinManager->skinchildform = false;
}

void TSkinData::EnableSkin(bool b) {
    if (SkinManager) SkinManager->active = b;
}

void TSkinData::InstallThread(uint32_t aThreadID) {
    if (SkinManager) SkinManager->InstallThread(aThreadID);
}

void TSkinData::UnInstallThread(uint32_t aThreadID) {
    if (SkinManager) SkinManager->UnInstallThread(aThreadID);
}

// The services below reach the form skinner of a window; a window without
// one is left as it is.

void TSkinData::AddNestForm(vcl::TCustomForm* fParent, vcl::TCustomForm* fNested) {
    if (!fNested || !fParent || !SkinManager) return;
    TWndSkinForm* SF = SkinManager->FindForm(fParent->Handle());
    if (!SF) return;
    auto* Spy = new TWndSkinSpy(fNested);
    Spy->sf = SF;
    SF->InitNestform(fNested);
}

void TSkinData::UpdateSkinControl(vcl::TCustomForm* fParent, vcl::TComponent* acontrol) {
    if (!fParent || !SkinManager) return;
    TWndSkinForm* SF = SkinManager->FindForm(fParent->Handle());
    if (!SF) return;
    SF->InitControls(acontrol ? dynamic_cast<vcl::TWinControl*>(acontrol) : fParent);
}

void TSkinData::DeleteGraphicControl(vcl::TCustomForm* fParent, vcl::TComponent* acontrol) {
    if (!fParent || !acontrol || !SkinManager || !SkinManager->Flist) return;
    const HWND Wnd = fParent->Handle();
    for (const TSkinRef<TWndSkinForm>& R : SkinManager->Forms()) {
        TWndSkinForm* SF = R.Get();
        if (!SF || SF->Hwnd != Wnd) continue;
        for (TSkinControl* S : SF->Controllist) {
            if (!S || (S->GControl != acontrol && S->control != acontrol)) continue;
            SF->DeleteControl(S);
            delete S;
            break;
        }
    }
}

void TSkinData::UpdateMenu(vcl::TCustomForm* fParent) {
    if (!fParent || !SkinManager) return;
    if (!SkinManager->FindForm(fParent->Handle())) return;
}

void TSkinData::UpdateMainMenu(bool done) { MenuMsg = done; }

void TSkinData::DoFormSkin(HWND ahwnd, const std::u16string& aname, bool& Doskin) {
    formhwnd = ahwnd;
    if (fOnFormSkin) {
        fOnFormSkin(this, aname, Doskin);
        return;
    }
    if (aname == u"SysMonthCal32") Doskin = false;
    if (FSkinControls.Contains(xcFastReport) && aname.starts_with(u"Tfr")) Doskin = false;
}

void TSkinData::DoSkinChanged() {
    if (fOnSkinChanged) fOnSkinChanged(this);
}

void TSkinData::DoDebug(const std::u16string& s) {
    if (DebugList) DebugList->push_back(s);
}

void TSkinData::ActivateHint(const RECT& aRect, const std::u16string& AHint) {
    if (!fSkinOptions.Contains(xoCaptionButtonHint) || hashint || !fhintwindow) return;
    RECT R = fhintwindow->CalcHintRect(500, AHint);
    R = RECT{R.left + aRect.left, R.top + aRect.top, R.right + aRect.left, R.bottom + aRect.top};
    fhintwindow->ActivateHint(R, AHint);
    hashint = true;
}

bool TSkinData::IsHint() const { return hashint; }

void TSkinData::HideHint() {
    if (!hashint) return;
    if (fhintwindow && fhintwindow->HandleAllocated()) ShowWindow(fhintwindow->Handle(), SW_HIDE);
    hashint = false;
}

void TSkinData::ChangeProperty(vcl::TComponent* control, const std::string& aprop,
                               const std::string& value) {
    if (!control) return;
    const vcl::TPropInfo* P = vcl::FindPropInfo(control, aprop);
    if (!P || P->Kind != vcl::TTypeKind::tkEnumeration) return;
    vcl::SetPropByName(control, aprop, vcl::Widen(value));
}

void TSkinData::GetAppIcon() {
    const int Cx = GetSystemMetrics(SM_CXSMICON);
    const int Cy = GetSystemMetrics(SM_CYSMICON);
    if (Cx <= 0 || Cy <= 0) return;
    HWND App = vcl::Application()->Handle();
    if (!App) return;
    HICON Icon = reinterpret_cast<HICON>(SendMessageW(App, WM_GETICON, ICON_SMALL, 0));
    if (!Icon) Icon = reinterpret_cast<HICON>(SendMessageW(App, WM_GETICON, ICON_BIG, 0));
    if (!Icon) return;
    TBitmap Bmp(Cx, Cy, pf24bit);
    {
        TCanvas& C = Bmp.Canvas();
        HBRUSH Magenta = CreateSolidBrush(RGB(255, 0, 255));
        RECT All{0, 0, Cx, Cy};
        FillRect(C.Handle(), &All, Magenta);
        DeleteObject(Magenta);
        HICON Small = static_cast<HICON>(CopyImage(Icon, IMAGE_ICON, Cx, Cy, LR_COPYFROMRESOURCE));
        if (Small) {
            DrawIconEx(C.Handle(), 0, 0, Small, 0, 0, 0, nullptr, DI_NORMAL);
            DestroyIcon(Small);
        }
    }
    // Where the icon has no pixels the bitmap stays magenta, the key colour
    // the painters draw transparent.
    SysIcon.Assign(Bmp);
}

void AssignSystemCaptionFont(vcl::TFont& Font) {
    NONCLIENTMETRICSW M;
    M.cbSize = sizeof(M);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(M), &M, 0)) return;
    const LOGFONTW& F = M.lfCaptionFont;
    if (!F.lfFaceName.empty()) Font.SetName(F.lfFaceName);
    if (F.lfHeight) Font.SetHeight(F.lfHeight);
    vcl::TFontStyles S = 0;
    if (F.lfWeight >= FW_BOLD) S |= vcl::fsBold;
    if (F.lfItalic) S |= vcl::fsItalic;
    if (F.lfUnderline) S |= vcl::fsUnderline;
    if (F.lfStrikeOut) S |= vcl::fsStrikeOut;
    Font.SetStyle(S);
    Font.SetCharset(F.lfCharSet);
}

void TSkinData::GetCaptionFont() {
    CaptionFont = std::make_unique<vcl::TFont>();
    AssignSystemCaptionFont(*CaptionFont);
}

bool TSkinData::GetScrollBarInfo(HWND hwnd, LONG idObject, SCROLLBARINFO& psbi) {
    InitSkinComponentUnit();
    if (!pGetScrollBarInfo) return false;
    return pGetScrollBarInfo(hwnd, idObject, &psbi) != FALSE;
}

// --- Class registration ------------------------------------------------------------------

void RegisterSkinClasses() {
    vcl::RegisterClass<TSkinData>("TSkinData");
    RegisterButtonSkinners();
    RegisterContainerSkinners();
    RegisterCheckRadioSkinners();
    RegisterTrackSpinHeaderSkinners();
    RegisterEditComboSkinners();
    RegisterTabSkinners();
}

void UnRegisterSkinClasses() { vcl::UnRegisterClass("TSkinData"); }

}  // namespace velmo
