#include "platform/gdi/CairoLibrary.h"

#include "platform/modules/Modules.h"

namespace velmo {

bool LoadCairoApi(const std::u16string& Module, TCairoApi& Api) {
#define VPL_CAIRO_IMPORT(Name) ModuleImport(#Name, Api.Name),
    return LoadModuleImports(Module, {VPL_CAIRO_FUNCTIONS(VPL_CAIRO_IMPORT)}) != nullptr;
#undef VPL_CAIRO_IMPORT
}

const TCairoApi* CairoApi() {
    static TCairoApi Api;
    static const bool Loaded = LoadCairoApi(u"libcairo.so.2", Api);
    return Loaded ? &Api : nullptr;
}

}  // namespace velmo
