#include "platform/print/CupsLibrary.h"

#include <optional>

#include "platform/modules/Modules.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace velmo {

bool LoadCupsApi(const std::u16string& Module, TCupsApi& Api) {
    Api = TCupsApi();
    HMODULE M = LoadLibraryW(Module);
    if (M == nullptr) return false;
    TCupsApi Found;
    bool Complete = true;
#define VPL_CUPS_RESOLVE(Name)                                                     \
    Found.Name = reinterpret_cast<decltype(Found.Name)>(GetProcAddress(M, #Name)); \
    Complete = Complete && Found.Name != nullptr;
    VPL_CUPS_FUNCTIONS(VPL_CUPS_RESOLVE)
#undef VPL_CUPS_RESOLVE
    if (!Complete) {
        FreeLibrary(M);
        return false;
    }
    Api = Found;
    return true;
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
