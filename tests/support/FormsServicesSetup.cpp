// Installs the forms library's services before any test of the program
// runs, as the library interface does when its first object is made. Linked
// into a test program as an object of its own, so it is never left out.
#include <gtest/gtest.h>

#include "forms/FormsServices.h"

namespace {

class TFormsServices : public ::testing::Environment {
public:
    void SetUp() override { velmo::InstallFormsServices(); }
};

[[maybe_unused]] ::testing::Environment* const kFormsServices =
    ::testing::AddGlobalTestEnvironment(new TFormsServices);

}  // namespace
