#include "platform/gdi/LcmsLibrary.h"

#include "platform/modules/Modules.h"

namespace velmo {

bool LoadLcmsApi(const std::u16string& Module, TLcmsApi& Api) {
#define VPL_LCMS_IMPORT(Name) ModuleImport(#Name, Api.Name),
    return LoadModuleImports(Module, {VPL_LCMS_FUNCTIONS(VPL_LCMS_IMPORT)}) != nullptr;
#undef VPL_LCMS_IMPORT
}

const TLcmsApi* LcmsApi() {
    static TLcmsApi Api;
    static const bool Loaded = LoadLcmsApi(u"liblcms2.so.2", Api);
    return Loaded ? &Api : nullptr;
}

}  // namespace velmo
