// The owner-drawn menu items of a skinned form (SkinFormMenuItems.cpp), as
// the skinned menu bar and the caption's system menu use them.
#pragma once

#include "platform/ui/components/Menus.h"

namespace velmo {

class TWndSkinForm;

namespace vcl {
class TFont;
}  // namespace vcl

namespace skinmenuitems {
// The system menu font, as the window layer's menus use it.
void AssignMenuFont(vcl::TFont& Font);
// The draw handler of runtime items, drawing through F while its skinner
// lives and as the toolkit draws them after.
vcl::TMenuDrawItemEvent DrawHandler(TWndSkinForm& F);
// The measure handler of runtime items (Sys: of popup-menu items).
vcl::TMenuMeasureItemEvent MeasureHandler(TWndSkinForm& F, bool Sys);
}  // namespace skinmenuitems

}  // namespace velmo
