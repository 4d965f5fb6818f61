#include "tests/support/EngineServices.h"

#include "api/EngineServices.h"

namespace vpltest {

std::unique_ptr<velmo::TPDFEngineServices> MakeEngineServices(
    std::shared_ptr<const velmo::TPDFRenderServices> Render) {
    return velmo::MakeEngineServices(Render ? std::move(Render) : velmo::MakeRenderServices());
}

std::shared_ptr<const velmo::TPDFRenderServices> RenderServices() {
    static const std::shared_ptr<const velmo::TPDFRenderServices> Shared =
        velmo::MakeRenderServices();
    return Shared;
}

const velmo::TPDFEngineServices* EngineServices() {
    static const velmo::TPDFEngineServices* const Shared =
        velmo::MakeEngineServices(RenderServices()).release();
    return Shared;
}

}  // namespace vpltest
