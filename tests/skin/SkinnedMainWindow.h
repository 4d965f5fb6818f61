// The program's main window as the program shows it, skinned: measured on
// the null host before a test drives the real program on an X server,
// which cannot say where the frame's parts are.
#pragma once

#include <memory>

#include "app/MainWindow.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinComponent.h"
#include "skin/SkinData.h"
#include "skin/SkinForm.h"
#include "skin/SkinManager.h"
#include "skin/SkinSysButton.h"

namespace velmo::skinnedmain {

struct TSkinnedMainFrame {
    bool Skinned = false;  // the window got a form skinner
    SIZE Outer{};          // the window
    SIZE Client{};
    POINT ClientOrigin{};  // the client's top-left in the window
    // Caption buttons in window coordinates; empty when the skin has none.
    RECT Close{}, Maximise{}, Minimise{};
    bool MaximiseEnabled = false;  // the maximise button takes clicks
    bool HasSysMenuStyle = true;  // WS_SYSMENU left on the window
};

inline POINT Centre(const RECT& R) { return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; }

// Shows the main window with the skin classes registered, as the program
// does, waits for its first activation to skin it, reads the frame and
// ends skinning the program's way. The null host is left in place.
inline TSkinnedMainFrame MeasureSkinnedMainWindow() {
    TSkinnedMainFrame M;
    auto Host = std::make_shared<TNullHost>();
    // The skinned window's repeating timer must not keep the queue from
    // draining.
    Host->SetIdleAdvancesClock(false);
    SetWindowHost(Host);
    StartSkinning();
    RegisterSkinClasses();
    {
        auto Form = std::make_unique<app::TForm_main>(nullptr);
        Form->Show();
        vcl::Application()->ProcessMessages();
        const HWND Wnd = Form->Handle();
        if (TWndSkinForm* SF = SkinManager ? SkinManager->FindForm(Wnd) : nullptr;
            SF && SF->Skinstate == 1) {
            M.Skinned = true;
            for (TWinSysButton* B : SF->SysBtn) {
                if (!B || !B->visible || !B->data) continue;
                switch (B->data->Action) {
                    case 0:
                        M.Close = B->bounds;
                        break;
                    case 1:
                        M.Maximise = B->bounds;
                        M.MaximiseEnabled = B->enabled;
                        break;
                    case 2:
                        M.Minimise = B->bounds;
                        break;
                    default:
                        break;
                }
            }
        }
        RECT W{}, C{};
        GetWindowRect(Wnd, &W);
        GetClientRect(Wnd, &C);
        POINT O{0, 0};
        ClientToScreen(Wnd, &O);
        M.Outer = SIZE{W.right - W.left, W.bottom - W.top};
        M.Client = SIZE{C.right, C.bottom};
        M.ClientOrigin = POINT{O.x - W.left, O.y - W.top};
        M.HasSysMenuStyle = (GetWindowLongW(Wnd, GWL_STYLE) & WS_SYSMENU) != 0;
        // Skinning ends before the form goes, as in the program.
        ShutdownSkinning();
    }
    UnRegisterSkinClasses();
    // Later tests find the component unit's look-ups as at start-up.
    ReloadSkinUser32();
    SetWindowHost(std::make_shared<TNullHost>());
    return M;
}

}  // namespace velmo::skinnedmain
