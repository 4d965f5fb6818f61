// The fontconfig configuration behind the font catalogue and the font
// resolution: the system's configuration plus the engine's alias rules.
#pragma once

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <mutex>

namespace velmo::platform {

// The lock under which every query through CatalogConfig() is made: one
// query at a time, from whichever thread or document asks.
std::mutex& CatalogConfigMutex();

// The process's one configuration with the system's fonts and rules and the
// built-in alias rules loaded on top, made on first use and released at
// exit; nullptr when fontconfig cannot be initialised. Loading it reads
// dozens of configuration and cache files, so it is asked for only when an
// answer is not known without it: callers hold CatalogConfigMutex() and
// keep what they find. fontconfig's default configuration is left to other
// users.
FcConfig* CatalogConfig();

// How much this process has asked of fontconfig through CatalogConfig():
// whether the configuration was loaded and how many queries were made. A
// page in the standard fonts and embedded ones makes none.
struct TFontconfigUse {
    bool Loaded = false;
    uint64_t Queries = 0;
};
TFontconfigUse FontconfigUse();

}  // namespace velmo::platform
