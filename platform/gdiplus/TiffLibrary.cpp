#include "platform/gdiplus/TiffLibrary.h"

#include <optional>

#include "platform/modules/Modules.h"

namespace velmo::gdiplus {

bool LoadTiffApi(const std::u16string& Module, TTiffApi& Api) {
#define VPL_TIFF_IMPORT(Name) ModuleImport(#Name, Api.Name),
    return LoadModuleImports(Module, {VPL_TIFF_FUNCTIONS(VPL_TIFF_IMPORT)}) != nullptr;
#undef VPL_TIFF_IMPORT
}

const TTiffApi* TiffApi() {
    static const std::optional<TTiffApi> Api = []() -> std::optional<TTiffApi> {
        TTiffApi A;
        if (!LoadTiffApi(u"libtiff.so.6", A)) return std::nullopt;
        return A;
    }();
    return Api ? &*Api : nullptr;
}

}  // namespace velmo::gdiplus
