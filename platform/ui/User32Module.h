// The window functions that callers look up at run time by name, offered as
// the in-process module "user32.dll": GetScrollBarInfo, TrackMouseEvent and
// GetComboBoxInfo. A caller registers it before loading the module; a test
// that registered a table of its own under that name first keeps it.
#pragma once

namespace velmo {

void RegisterUser32Module();

}  // namespace velmo
