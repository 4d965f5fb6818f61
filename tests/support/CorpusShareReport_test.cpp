// What a corpus test that checked no file shows: skipped under a share,
// naming it, and failed over the whole corpus; a test that says nothing of
// what it checked fails where it is a corpus test. Shown by running this
// program again on a made-up corpus, with a probe told what to report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

std::string ShareProbeMode() {
    const char* Env = std::getenv("VPL_SHARE_PROBE");
    return Env ? Env : "";
}

// Does nothing in an ordinary run; VPL_SHARE_PROBE makes it draw on the
// corpus share and report as told.
void ShareProbe() {
    const std::string Mode = ShareProbeMode();
    if (Mode.empty()) return;
    (void)vpltest::CorpusPdfs();
    if (Mode == "none") vpltest::CorpusChecked(0);
    if (Mode == "some") vpltest::CorpusChecked(2);
    if (Mode == "rare") {
        vpltest::ExpectInCorpus(0, "rare thing");
        vpltest::CorpusChecked(1);
    }
    if (Mode == "fail") {
        ADD_FAILURE() << "failing as asked";
        vpltest::CorpusChecked(0);
    }
    // "silent": says nothing of what it checked.
}

TEST(CorpusShareProbe, Reports) { ShareProbe(); }

struct ShareCase {
    const char* name;
    const char* share;  // VPL_CORPUS_SHARE
    const char* mode;   // VPL_SHARE_PROBE
    const char* suite;  // the probe run
    int exitCode;       // the program's: 0 passed, 1 failed, 77 skipped
    std::vector<const char*> shown;
};

class CorpusShareReport : public testing::TestWithParam<ShareCase> {};

TEST_P(CorpusShareReport, Shows) {
    const ShareCase& C = GetParam();
    vpltest::TempDir Corpus;
    for (int I = 0; I < 20; ++I) vpltest::WriteFile(Corpus / ("f" + std::to_string(I) + ".pdf"), "");
    vpltest::ScopedEnv Dir("CORPUS_DIR", Corpus.path().string());
    vpltest::ScopedEnv Share("VPL_CORPUS_SHARE", std::string(C.share));
    vpltest::ScopedEnv Mode("VPL_SHARE_PROBE", std::string(C.mode));
    const vpltest::CommandResult R = vpltest::RunCommand(
        {"/proc/self/exe", std::string("--gtest_filter=") + C.suite + ".*"}, 120);
    const std::string Out = R.out + R.err;
    EXPECT_EQ(R.exitCode, C.exitCode) << Out;
    for (const char* Shown : C.shown) EXPECT_NE(Out.find(Shown), std::string::npos) << Shown << "\n" << Out;
}

const char* const kProbe = "CorpusShareProbe";
const char* const kCorpusProbe = "CorpusShareProbeOfACorpusFile";

INSTANTIATE_TEST_SUITE_P(
    Cases, CorpusShareReport,
    testing::Values(
        ShareCase{"NoneUnderAShareSkips", "2/20", "none", kProbe, 77,
                  {"[  SKIPPED ]", "no file of this kind in the corpus share 2/20 (",
                   " of 20 files); VPL_CORPUS_SHARE=all checks every file",
                   "; checked by this test: 0"}},
        ShareCase{"NoneOverTheWholeCorpusFails", "all", "none", kProbe, 1,
                  {"[  FAILED  ]", "checked no file of the whole corpus (20 files)",
                   "corpus share: all (20 files); checked by this test: 0"}},
        ShareCase{"SomeUnderAShare", "2/20", "some", kProbe, 0,
                  {"[       OK ]", "corpus share: 2/20 (", " of 20 files); checked by this test: 2"}},
        ShareCase{"SomeOverTheWholeCorpus", "all", "some", kProbe, 0,
                  {"[       OK ]", "corpus share: all (20 files); checked by this test: 2"}},
        // A failure is not hidden by the skip of a count of none.
        ShareCase{"FailureBesideNone", "2/20", "fail", kProbe, 1,
                  {"[  FAILED  ]", "failing as asked"}},
        // A rare thing a share lacks is said to be left to a run over
        // every file, which fails without it.
        ShareCase{"RareUnderAShare", "2/20", "rare", kProbe, 0,
                  {"[       OK ]", "it holds no rare thing, which is checked over the whole "
                                   "corpus only (VPL_CORPUS_SHARE=all)"}},
        ShareCase{"RareOverTheWholeCorpus", "all", "rare", kProbe, 1,
                  {"[  FAILED  ]", "no rare thing in the whole corpus"}},
        // Saying nothing is a corpus test's fault only.
        ShareCase{"SilentTest", "2/20", "silent", kProbe, 0, {"[       OK ]", "corpus share: 2/20 ("}},
        ShareCase{"SilentCorpusTest", "2/20", "silent", kCorpusProbe, 1,
                  {"[  FAILED  ]", "a corpus test says how many files of its kind it checked"}}),
    [](const testing::TestParamInfo<ShareCase>& I) { return std::string(I.param.name); });

}  // namespace

// The probe again as a test of a corpus file: the report knows a corpus test
// by its file's name.
#line 1 "CorpusShareProbe_corpus.cpp"
namespace {
TEST(CorpusShareProbeOfACorpusFile, Reports) { ShareProbe(); }
}  // namespace
