#include "tests/support/EngineServices.h"

#include "api/EngineServices.h"

namespace vpltest {

std::unique_ptr<velmo::TPDFEngineServices> MakeEngineServices() {
    return velmo::MakeEngineServices();
}

const velmo::TPDFEngineServices* EngineServices() {
    static const velmo::TPDFEngineServices* const Shared = velmo::MakeEngineServices().release();
    return Shared;
}

}  // namespace vpltest
