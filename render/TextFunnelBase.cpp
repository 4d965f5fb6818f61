#include "render/RenderServices.h"

namespace velmo {

std::unique_ptr<TPDFTextFunnelBase> NewTextFunnel(const TPDFRenderServices* Services) {
    if (Services && Services->NewTextFunnel) {
        if (auto Funnel = Services->NewTextFunnel()) return Funnel;
    }
    return std::make_unique<TPDFTextFunnelBase>();
}

}  // namespace velmo
