#include "platform/gdiplus/TiffLibrary.h"

#include "platform/modules/Modules.h"

namespace velmo::gdiplus {

bool LoadTiffApi(const std::u16string& Module, TTiffApi& Api) {
#define VPL_TIFF_IMPORT(Name) ModuleImport(#Name, Api.Name),
    return LoadModuleImports(Module, {VPL_TIFF_FUNCTIONS(VPL_TIFF_IMPORT)}) != nullptr;
#undef VPL_TIFF_IMPORT
}

const TTiffApi* TiffApi() {
    static TTiffApi Api;
    static const bool Loaded = LoadTiffApi(u"libtiff.so.6", Api);
    return Loaded ? &Api : nullptr;
}

}  // namespace velmo::gdiplus
