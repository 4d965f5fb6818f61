#include "platform/gdi/OpenJpegLibrary.h"

#include "platform/modules/Modules.h"

namespace velmo {

bool LoadOpenJpegApi(const std::u16string& Module, TOpenJpegApi& Api) {
#define VPL_OPENJPEG_IMPORT(Name) ModuleImport(#Name, Api.Name),
    return LoadModuleImports(Module, {VPL_OPENJPEG_FUNCTIONS(VPL_OPENJPEG_IMPORT)}) != nullptr;
#undef VPL_OPENJPEG_IMPORT
}

const TOpenJpegApi* OpenJpegApi() {
    static TOpenJpegApi Api;
    static const bool Loaded = LoadOpenJpegApi(u"libopenjp2.so.7", Api);
    return Loaded ? &Api : nullptr;
}

}  // namespace velmo
