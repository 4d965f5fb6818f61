#include "platform/print/CupsLibrary.h"

#include "platform/modules/Modules.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace velmo {

bool LoadCupsApi(const std::u16string& Module, TCupsApi& Api) {
#define VPL_CUPS_IMPORT(Name) ModuleImport(#Name, Api.Name),
    return LoadModuleImports(Module, {VPL_CUPS_FUNCTIONS(VPL_CUPS_IMPORT)}) != nullptr;
#undef VPL_CUPS_IMPORT
}

const TCupsApi* CupsApi() {
    static TCupsApi Api;
    static const bool Loaded = LoadCupsApi(u"libcups.so.2", Api);
    return Loaded ? &Api : nullptr;
}

}  // namespace velmo
