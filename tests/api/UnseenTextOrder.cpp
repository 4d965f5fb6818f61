#include "tests/api/UnseenFaultClasses.h"

namespace vpltest::unseen {

std::vector<TUnseenPage> TextOrderPages() { return {}; }

}  // namespace vpltest::unseen
