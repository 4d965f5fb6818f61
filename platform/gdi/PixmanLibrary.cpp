#include "platform/gdi/PixmanLibrary.h"

#include <cstdio>
#include <cstdlib>

#include "platform/modules/Modules.h"

namespace velmo {

bool LoadPixmanApi(const std::u16string& Module, TPixmanApi& Api) {
#define VPL_PIXMAN_IMPORT(Name) ModuleImport(#Name, Api.Name),
    return LoadModuleImports(Module, {VPL_PIXMAN_FUNCTIONS(VPL_PIXMAN_IMPORT)}) != nullptr;
#undef VPL_PIXMAN_IMPORT
}

const TPixmanApi* PixmanApi() {
    static TPixmanApi Api;
    static const bool Loaded = LoadPixmanApi(u"libpixman-1.so.0", Api);
    if (!Loaded) {
        std::fputs("libpixman-1.so.0 could not be loaded, or lacks a function the engine uses\n",
                   stderr);
        std::abort();
    }
    return &Api;
}

}  // namespace velmo
