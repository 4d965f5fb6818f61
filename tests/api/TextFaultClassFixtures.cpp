#include "tests/api/TextFaultClassFixtures.h"

namespace vpltest::textclass {

std::vector<TTextClassPage> TextClassPages() {
    std::vector<TTextClassPage> Pages;
    // Each class appends its page(s) here.
    return Pages;
}

}  // namespace vpltest::textclass
