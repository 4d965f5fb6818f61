// Page 1 of a slow kind's sample of the corpus (SlowKindStep) written as EPS, the
// files in turn in batch children with a time limit each, then read by
// Ghostscript: every file must run without an error and declare the page's
// clipped box (poppler's crop box, which it clips to the media box).
// Crashes, hangs and sanitizer reports fail; other failures are listed with
// their reason and fail too.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "document/Document.h"
#include "tests/render/CorpusLimits.h"
#include "tests/render/EPSTestKit.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace fs = std::filesystem;

namespace {

// Poppler's crop box of page 1, rounded; false when pdfinfo cannot read it.
// The page's crop box as pdfinfo prints it, to two decimals.
bool PopplerCropBox(const fs::path& File, double Box[4]) {
    const auto R = vpltest::CachedToolRun({"pdfinfo", "-box", "-f", "1", "-l", "1", File.string()},
                                          60, {File});
    if (R.exitCode != 0) return false;
    const size_t P = R.out.find("CropBox:");
    if (P == std::string::npos) return false;
    return std::sscanf(R.out.c_str() + P + 8, "%lf %lf %lf %lf", &Box[0], &Box[1], &Box[2],
                       &Box[3]) == 4;
}

// Whether a bounding box number is the crop box's rounded to the nearest
// integer, as far as pdfinfo's two decimals tell: 577.499 prints as 577.50.
bool RoundedFrom(long Ours, double Printed) { return std::fabs(double(Ours) - Printed) <= 0.505; }

TEST(corpus, eps_pages) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("gs");
    const auto Files = vpltest::CorpusPdfs();
    ASSERT_FALSE(Files.empty());
    vpltest::TempDir Dir;
    const auto Start = std::chrono::steady_clock::now();
    std::vector<std::string> Failures, NotLoaded;
    int Written = 0, Checked = 0;
    std::vector<size_t> Picked;  // a slow kind: about a tenth of the corpus
    for (size_t I = 0; I < Files.size(); I += vpltest::SlowKindStep()) Picked.push_back(I);
    const auto EpsPath = [&](size_t I) { return Dir / ("page-" + std::to_string(I) + ".eps"); };
    // The pages are written in turn in batch children, each with its own
    // limit: a crash or hang ends its child and is put down to that file
    // alone. Ghostscript then reads them here.
    const std::vector<vpltest::ChildResult> Children = vpltest::RunIsolatedBatch(
        Picked.size(),
        [&](size_t K, std::string& Report) {
            velmo::TPDFDocument Doc{*vpltest::EngineServices()};
            if (Doc.LoadFromFile(Files[Picked[K]].u16string(), u"") != velmo::lrOkay ||
                Doc.PageCount() < 1) {
                Report = "not loaded";
                return 0;
            }
            std::string Error;
            if (!vpltest::WritePageEPS(Doc, 1, EpsPath(Picked[K]), Error)) {
                Report = "no EPS: " + Error;
                return 1;
            }
            return 0;
        },
        vpltest::kCorpusFileTimeout);
    for (size_t K = 0; K < Picked.size(); ++K) {
        const size_t I = Picked[K];
        const fs::path& File = Files[I];
        const std::string Rel = fs::relative(File, vpltest::CorpusDir()).string();
        const fs::path Eps = EpsPath(I);
        const vpltest::ChildResult& Child = Children[K];
        if (Child.outcome == vpltest::ChildOutcome::Crashed ||
            Child.outcome == vpltest::ChildOutcome::TimedOut) {
            Failures.push_back(Rel + ": " +
                               (Child.outcome == vpltest::ChildOutcome::Crashed
                                    ? "crashed (exit " + std::to_string(Child.exitCode) + ")"
                                    : std::string("timed out after 60 s")) +
                               (Child.report.empty() ? "" : "\n" + Child.report.substr(0, 2000)));
            continue;
        }
        if (Child.outcome != vpltest::ChildOutcome::Ok) {
            Failures.push_back(Rel + ": " + Child.report);
            continue;
        }
        if (Child.report == "not loaded") {
            NotLoaded.push_back(Rel);
            continue;
        }
        ++Written;
        const std::string Problem = vpltest::GhostscriptProblem(Eps, 120);
        if (!Problem.empty()) {
            Failures.push_back(Rel + ": " + Problem);
            continue;
        }
        long Ours[4];
        if (!vpltest::EPSBoundingBox(vpltest::ReadFile(Eps), Ours)) {
            Failures.push_back(Rel + ": no %%BoundingBox");
            continue;
        }
        double Theirs[4];
        if (PopplerCropBox(File, Theirs)) {
            ++Checked;
            if (!RoundedFrom(Ours[0], Theirs[0]) || !RoundedFrom(Ours[1], Theirs[1]) ||
                !RoundedFrom(Ours[2], Theirs[2]) || !RoundedFrom(Ours[3], Theirs[3])) {
                char Line[160];
                std::snprintf(Line, sizeof Line,
                              ": box %ld %ld %ld %ld, page's clipped box %.2f %.2f %.2f %.2f",
                              Ours[0], Ours[1], Ours[2], Ours[3], Theirs[0], Theirs[1],
                              Theirs[2], Theirs[3]);
                Failures.push_back(Rel + Line);
            }
        }
        std::error_code Ec;
        fs::remove(Eps, Ec);
    }
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::cout << Picked.size() << " files, " << Written << " EPS pages written, "
              << Checked << " boxes compared, " << NotLoaded.size() << " not loaded, "
              << Failures.size() << " failures; " << int(Seconds) << " s\n";
    for (const auto& S : NotLoaded) std::cout << "not loaded: " << S << "\n";
    for (const auto& F : Failures) ADD_FAILURE() << F;
    vpltest::CorpusChecked(size_t(Written));
}

}  // namespace
