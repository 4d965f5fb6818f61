#include "skin/SkinControl.h"

#include <string>
#include <unordered_map>

#include "skin/SkinForm.h"

namespace velmo {

TSkinControl::TSkinControl(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}

TSkinControl::~TSkinControl() {
    // A control that is itself going takes its handler chain with it.
    vcl::TControl* Target = control;
    if (!Target) Target = GControl;
    if (OldWndProc) {
        if (Target && !Target->Destroying()) Target->SetWindowProc(OldWndProc);
        OldWndProc = {};
    }
    if (FObjectInst) {
        if (hwnd && IsWindow(hwnd)) SetWindowLongW(hwnd, GWL_WNDPROC, LONG_PTR(FPrevWndProc));
        FreeObjectInstance(FObjectInst);
        FObjectInst = nullptr;
    }
    if (auto* Form = dynamic_cast<TWndSkinForm*>(skinform)) Form->DeleteControl(this);
}

void TSkinControl::Init(vcl::TComponent*, TSkinData*, vcl::TCanvas*, bool) {}
void TSkinControl::Inithwnd(HWND, TSkinData*, vcl::TCanvas*, vcl::TComponent*) {}
void TSkinControl::Unsubclass() {}
bool TSkinControl::BeforeProc(vcl::TMessage&) { return true; }
void TSkinControl::AfterProc(vcl::TMessage&) {}
void TSkinControl::PaintControl(HDC) {}
void TSkinControl::DrawControl(HDC, const RECT&) {}
void TSkinControl::SkinChange() {}
int TSkinControl::GetState() { return 1; }
void TSkinControl::InitScrollbar(vcl::TWinControl*, TSkinData*, vcl::TCanvas*, vcl::TComponent*) {}
void TSkinControl::InitGraphicControl(vcl::TComponent*, TSkinData*, vcl::TCanvas*) {}

void TSkinControl::NewWndProc(vcl::TMessage& Message) { CallDefault(Message); }
void TSkinControl::CallDefault(vcl::TMessage& Message) {
    if (OldWndProc)
        OldWndProc(Message);
    else if (FPrevWndProc && hwnd)
        Message.Result = CallWindowProcW(FPrevWndProc, hwnd, Message.Msg, Message.WParam, Message.LParam);
}
void TSkinControl::Redraw() {}
void TSkinControl::MouseLeave() {}
void TSkinControl::WMPaint(vcl::TMessage&) {}
void TSkinControl::WMEraseBkgnd(vcl::TMessage& Message) { Message.Result = 1; }
void TSkinControl::FillFace(HDC, const RECT&) {}
void TSkinControl::FillColor(HDC, const RECT&, TColor) {}
void TSkinControl::FillParentColor(HDC, const RECT&) {}
void TSkinControl::DrawFocus(HDC, UINT, const RECT&) {}
void TSkinControl::ForwardMouseDown(vcl::TMessage&) {}
TColor TSkinControl::GetParentColor(TColor acolor) { return acolor; }
UINT TSkinControl::CheckBiDi(UINT dw) { return dw; }
int TSkinControl::TextHeight(HDC, const std::u16string&) { return 0; }
void TSkinControl::DrawSkinMap(HDC, const RECT&, TDataSkinObject*, int, int) {}
void TSkinControl::DrawSkinMap1(HDC, const RECT&, TBitmap*, int, int) {}
void TSkinControl::DrawSkinMap2(HDC, const RECT&, TBitmap*, int, int) {}
void TSkinControl::DrawSkinMap3(vcl::TCanvas*, const RECT&, TBitmap*, int, int) {}
void TSkinControl::DrawBMPSkin(TBitmap*, const RECT&, TDataSkinObject*, int, int, int) {}
void TSkinControl::DrawSkin(const RECT&, TDataSkinObject*, int, int, int) {}
void TSkinControl::DrawBuf(HDC, const RECT&) {}
void TSkinControl::DrawCaption(vcl::TCanvas*, const RECT&, const std::u16string&, bool, bool, UINT) {}
void TSkinControl::DrawImgCaption(vcl::TCanvas*, const RECT&, HIMAGELIST, int, const std::u16string&,
                                  int) {}

std::u16string GetWindowCaption(HWND) { return {}; }
void CopyBitmap(const TBitmap&, TBitmap&) {}
bool IsPopupList(HWND) { return false; }
void DrawCenteredText(vcl::TCanvas&, const RECT&, const std::u16string&, vcl::TAlignment, bool) {}
int PushButtonCell(uint8_t state, bool focusedOrDefault, bool enabled) {
    if (!enabled) return 3;
    if (state & scsPressed) return 2;
    if (state & scsHot) return 4;
    if (focusedOrDefault) return 5;
    return 1;
}
RECT SkinCellRect(int Width, int Height, int I, int N) {
    if (N < 1) N = 1;
    const int W = Width / N;
    return RECT{(I - 1) * W, 0, I * W, Height};
}

// --- Skinner classes by name ---------------------------------------------------

namespace skincontrol_detail {

std::string LowerName(std::string_view Name) {
    std::string S(Name);
    for (char& C : S)
        if (C >= 'A' && C <= 'Z') C = char(C + 32);
    return S;
}

std::unordered_map<std::string, TSkinControlMaker>& SkinnerMakers() {
    static std::unordered_map<std::string, TSkinControlMaker> Makers;
    return Makers;
}

}  // namespace skincontrol_detail

using skincontrol_detail::LowerName;
using skincontrol_detail::SkinnerMakers;

void RegisterSkinControl(std::string_view Name, TSkinControlMaker Maker) {
    if (!Maker) {
        UnRegisterSkinControl(Name);
        return;
    }
    SkinnerMakers()[LowerName(Name)] = std::move(Maker);
}

void UnRegisterSkinControl(std::string_view Name) { SkinnerMakers().erase(LowerName(Name)); }

TSkinControl* CreateSkinControl(std::string_view Name, vcl::TComponent* AOwner) {
    auto& Makers = SkinnerMakers();
    auto It = Makers.find(LowerName(Name));
    if (It == Makers.end()) return nullptr;
    return It->second(AOwner);
}

bool IsSkinControlRegistered(std::string_view Name) {
    return SkinnerMakers().count(LowerName(Name)) != 0;
}

}  // namespace velmo
