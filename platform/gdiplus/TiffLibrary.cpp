#include "platform/gdiplus/TiffLibrary.h"

#include <optional>

#include "platform/modules/Modules.h"

namespace velmo::gdiplus {

bool LoadTiffApi(const std::u16string& Module, TTiffApi& Api) {
    Api = TTiffApi();
    HMODULE M = LoadLibraryW(Module);
    if (M == nullptr) return false;
    TTiffApi Found;
    bool Complete = true;
#define VPL_TIFF_RESOLVE(Name)                                                     \
    Found.Name = reinterpret_cast<decltype(Found.Name)>(GetProcAddress(M, #Name)); \
    Complete = Complete && Found.Name != nullptr;
    VPL_TIFF_FUNCTIONS(VPL_TIFF_RESOLVE)
#undef VPL_TIFF_RESOLVE
    if (!Complete) {
        FreeLibrary(M);
        return false;
    }
    Api = Found;
    return true;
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
