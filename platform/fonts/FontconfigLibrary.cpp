#include "platform/fonts/FontconfigLibrary.h"

#include "platform/modules/Modules.h"

namespace velmo {

bool LoadFontconfigApi(const std::u16string& Module, TFontconfigApi& Api) {
#define VPL_FONTCONFIG_IMPORT(Name) ModuleImport(#Name, Api.Name),
    return LoadModuleImports(Module, {VPL_FONTCONFIG_FUNCTIONS(VPL_FONTCONFIG_IMPORT)}) != nullptr;
#undef VPL_FONTCONFIG_IMPORT
}

const TFontconfigApi* FontconfigApi() {
    static TFontconfigApi Api;
    static const bool Loaded = LoadFontconfigApi(u"libfontconfig.so.1", Api);
    return Loaded ? &Api : nullptr;
}

}  // namespace velmo
