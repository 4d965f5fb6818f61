// A status bar standing in for the common control the toolkit lacks, as
// the status bar skinner asks it: panels laid side by side from x = 0, each
// as wide as given.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/CommCtrlExtra.h"
#include "platform/ui/components/Controls.h"
#include "skin/SkinContainers.h"

namespace velmo::skintest {

// SB_GETRECT answers a panel's rectangle less the two pixels of
// gap before the next, and fails for a panel of width 0.
class TTestStatusBar : public vcl::TCustomControl, public TStatusBarPanels {
public:
    TTestStatusBar(vcl::TComponent* O, bool Grip) : vcl::TCustomControl(O), FGrip(Grip) {}
    const char* ClassName() const override { return "TTestStatusBar"; }
    void ListProperties(vcl::TPropList& Out) const override {
        static const vcl::TPropInfo P = vcl::StrProp<TTestStatusBar>(
            "SimpleText", &TTestStatusBar::GetSimpleText, &TTestStatusBar::SetSimpleText);
        vcl::TCustomControl::ListProperties(Out);
        Out.push_back(&P);
    }
    std::u16string GetSimpleText() const { return Simple; }
    void SetSimpleText(const std::u16string& V) { Simple = V; }

    bool SimplePanel() const override { return SimpleMode; }
    int PanelCount() const override { return int(Panels.size()); }
    TStatusPanelInfo PanelInfo(int I) const override { return Panels[size_t(I)]; }
    bool HasDrawPanel() const override { return OwnerDraw; }
    void DrawPanel(int I, const RECT& R) override { Drawn.emplace_back(I, R); }

    void WndProc(vcl::TMessage& M) override {
        if (M.Msg == SB_GETRECT) {
            M.Result = FALSE;
            if (M.WParam >= Widths.size() || Widths[M.WParam] <= 0) return;
            int X = 0;
            for (size_t I = 0; I < M.WParam; ++I) X += Widths[I];
            *reinterpret_cast<RECT*>(M.LParam) = RECT{X, 0, X + Widths[M.WParam] - 2, Height()};
            M.Result = TRUE;
            return;
        }
        if (M.Msg == WM_PAINT) ++Paints;
        vcl::TCustomControl::WndProc(M);
    }

    bool SimpleMode = false;
    std::u16string Simple;
    std::vector<TStatusPanelInfo> Panels;
    std::vector<int> Widths;
    bool OwnerDraw = false;
    std::vector<std::pair<int, RECT>> Drawn;
    int Paints = 0;

protected:
    void CreateParams(vcl::TCreateParams& P) override {
        vcl::TCustomControl::CreateParams(P);
        if (FGrip) P.Style |= SBARS_SIZEGRIP;
    }

private:
    bool FGrip;
};

}  // namespace velmo::skintest
