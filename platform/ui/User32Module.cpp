#include "platform/ui/User32Module.h"

#include "platform/modules/Modules.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/Window.h"

namespace velmo {

namespace {

template <typename F>
FARPROC Export(F* Function) {
    return reinterpret_cast<FARPROC>(Function);
}

}  // namespace

void RegisterUser32Module() {
    using TGetScrollBarInfo = BOOL(HWND, LONG, SCROLLBARINFO*);
    using TTrackMouseEvent = BOOL(TRACKMOUSEEVENT*);
    using TGetComboBoxInfo = BOOL(HWND, COMBOBOXINFO*);
    RegisterBuiltInModule(
        u"user32.dll",
        {
            {"GetScrollBarInfo", Export(static_cast<TGetScrollBarInfo*>(&GetScrollBarInfo))},
            {"TrackMouseEvent", Export(static_cast<TTrackMouseEvent*>(&TrackMouseEvent))},
            {"GetComboBoxInfo", Export(static_cast<TGetComboBoxInfo*>(&GetComboBoxInfo))},
        });
}

}  // namespace velmo
