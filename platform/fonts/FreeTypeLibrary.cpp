#include "platform/fonts/FreeTypeLibrary.h"

#include "platform/modules/Modules.h"

namespace velmo {

bool LoadFreeTypeApi(const std::u16string& Module, TFreeTypeApi& Api) {
#define VPL_FREETYPE_IMPORT(Name) ModuleImport(#Name, Api.Name),
    return LoadModuleImports(Module, {VPL_FREETYPE_FUNCTIONS(VPL_FREETYPE_IMPORT)}) != nullptr;
#undef VPL_FREETYPE_IMPORT
}

const TFreeTypeApi* FreeTypeApi() {
    static TFreeTypeApi Api;
    static const bool Loaded = LoadFreeTypeApi(u"libfreetype.so.6", Api);
    return Loaded ? &Api : nullptr;
}

}  // namespace velmo
