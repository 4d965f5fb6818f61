#include "platform/gdi/CairoLibrary.h"

#include "platform/modules/Modules.h"

#include <atomic>

namespace velmo {

bool LoadCairoApi(const std::u16string& Module, TCairoApi& Api) {
#define VPL_CAIRO_IMPORT(Name) ModuleImport(#Name, Api.Name),
    return LoadModuleImports(Module, {VPL_CAIRO_FUNCTIONS(VPL_CAIRO_IMPORT)}) != nullptr;
#undef VPL_CAIRO_IMPORT
}

namespace {

// 0 while CairoApi() has not loaded, 1 loaded, 2 missing.
std::atomic<int> gCairoState{0};

}  // namespace

const TCairoApi* CairoApi() {
    static TCairoApi Api;
    static const bool Loaded = [] {
        const bool Found = LoadCairoApi(u"libcairo.so.2", Api);
        gCairoState.store(Found ? 1 : 2, std::memory_order_release);
        return Found;
    }();
    return Loaded ? &Api : nullptr;
}

bool CairoApiMissing() { return gCairoState.load(std::memory_order_acquire) == 2; }

}  // namespace velmo
