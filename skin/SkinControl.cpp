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

// --- Skinner classes by name ---------------------------------------------------

namespace {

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

}  // namespace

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

}  // namespace velmo
