#include "tests/api/UnseenFaultClasses.h"

namespace vpltest::unseen {

std::vector<TUnseenPage> CidProgramPages() { return {}; }

}  // namespace vpltest::unseen
