// The fontconfig configuration behind the font catalogue and the font
// resolution: the system's configuration plus the engine's alias rules.
#pragma once

#include <fontconfig/fontconfig.h>

namespace velmo::platform {

// The process's one configuration with the system's fonts and rules and the
// built-in alias rules loaded on top, made on first use and released at
// exit; nullptr when fontconfig cannot be initialised. fontconfig's default
// configuration is left to other users.
FcConfig* CatalogConfig();

}  // namespace velmo::platform
