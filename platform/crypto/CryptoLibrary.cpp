#include "platform/crypto/CryptoLibrary.h"

#include "platform/modules/Modules.h"

namespace velmo {

bool LoadCryptoApi(const std::u16string& Module, TCryptoApi& Api) {
#define VPL_CRYPTO_IMPORT(Name) ModuleImport(#Name, Api.Name),
    return LoadModuleImports(Module, {VPL_CRYPTO_FUNCTIONS(VPL_CRYPTO_IMPORT)}) != nullptr;
#undef VPL_CRYPTO_IMPORT
}

const TCryptoApi* CryptoApi() {
    static TCryptoApi Api;
    static const bool Loaded = LoadCryptoApi(u"libcrypto.so.3", Api);
    return Loaded ? &Api : nullptr;
}

}  // namespace velmo
