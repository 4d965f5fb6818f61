#include "tests/api/UnseenFaultClasses.h"

namespace vpltest::unseen {

std::vector<TUnseenPage> RegionAndFieldPages() { return {}; }

}  // namespace vpltest::unseen
