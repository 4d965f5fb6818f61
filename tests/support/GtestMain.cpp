// The main of the test programs: gtest's own, except that a run in which a
// test skipped and none failed exits with kSkippedExitCode. The unit suites
// run as one CTest each, which counts that code as skipped: a suite with a
// skip then shows as skipped instead of passed, while a failure anywhere in
// it still fails it. It also installs the support library's report of
// what each corpus test checked (CorpusChecked).
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/TestSupport.h"

namespace {
constexpr int kSkippedExitCode = 77;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // After InitGoogleTest, which may install another result printer: the
    // report must come after the printer to see each test's end before it.
    vpltest::InstallCorpusShareReport();
    const int Result = RUN_ALL_TESTS();
    const testing::UnitTest& Unit = *testing::UnitTest::GetInstance();
    if (Result != 0 || Unit.skipped_test_count() == 0) return Result;
    std::printf("%d of %d tests skipped\n", Unit.skipped_test_count(),
                Unit.test_to_run_count());
    return kSkippedExitCode;
}
