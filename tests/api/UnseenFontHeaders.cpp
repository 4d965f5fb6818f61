#include "tests/api/UnseenFaultClasses.h"

namespace vpltest::unseen {

std::vector<TUnseenPage> FontHeaderPages() { return {}; }

}  // namespace vpltest::unseen
