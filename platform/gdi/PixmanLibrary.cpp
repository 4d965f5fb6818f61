#include "platform/gdi/PixmanLibrary.h"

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
    return Loaded ? &Api : nullptr;
}

}  // namespace velmo
