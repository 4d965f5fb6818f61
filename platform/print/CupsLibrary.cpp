#include "platform/print/CupsLibrary.h"

#include <optional>

#include "platform/modules/Modules.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace velmo {

bool LoadCupsApi(const std::u16string& Module, TCupsApi& Api) {
#define VPL_CUPS_IMPORT(Name) ModuleImport(#Name, Api.Name),
    return LoadModuleImports(Module, {VPL_CUPS_FUNCTIONS(VPL_CUPS_IMPORT)}) != nullptr;
#undef VPL_CUPS_IMPORT
}

const TCupsApi* CupsApi() {
    static const std::optional<TCupsApi> Api = []() -> std::optional<TCupsApi> {
        TCupsApi A;
        if (!LoadCupsApi(u"libcups.so.2", A)) return std::nullopt;
        return A;
    }();
    return Api ? &*Api : nullptr;
}

}  // namespace velmo
