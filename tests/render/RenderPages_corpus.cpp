// Pages 1-3 of every corpus file rendered at 72 DPI through the page tree's
// file entry point, each file in a child with a time limit: no crash, hang or
// sanitizer report. Our rasters go into the shared render cache, where the
// page-selecting render tests find them. The vector pages (no text, images,
// XObjects, shadings, extended states, patterns or annotations) are judged
// against the peers' renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/PageTree.h"
#include "render/ContentRun.h"
#include "render/Renderer.h"
#include "tests/support/PageKinds.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/SharedRenderPass.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

using vpltest::OneLine;

namespace {

constexpr int kDPI = vpltest::kSharedPassDPI;
// Files whose render pass takes longer are listed.
constexpr double kSlowFile = 5;

std::string Rel(const fs::path& File) { return fs::relative(File, vpltest::CorpusDir()).string(); }

}  // namespace

TEST(corpus, render_pages) {
    VPL_REQUIRE_CORPUS();
    const auto files = vpltest::CorpusPdfs();
    ASSERT_FALSE(files.empty());
    vpltest::TRenderCache cache;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> unloadable, pageErrors, failures, slow;
    int pagesDone = 0, filesFromNotes = 0;
    // Files an earlier pass of this build noted are read from the notes; the
    // others go through the shared render pass.
    const vpltest::TSharedPassResult pass = vpltest::SharedPassReports(cache, files);
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string rel = Rel(files[i]);
        const vpltest::ChildResult& child = pass.children[i];
        if (pass.fromNotes[i]) ++filesFromNotes;
        if (child.outcome == vpltest::ChildOutcome::Crashed ||
            child.outcome == vpltest::ChildOutcome::TimedOut) {
            failures.push_back(rel + ": " +
                               (child.outcome == vpltest::ChildOutcome::Crashed
                                    ? "crashed (exit " + std::to_string(child.exitCode) + ")"
                                    : "timed out after 60 s") +
                               (child.report.empty() ? "" : "\n" + child.report.substr(0, 2000)));
            continue;
        }
        if (child.outcome != vpltest::ChildOutcome::Ok) {
            failures.push_back(rel + ": render pass failed: " + OneLine(child.report));
            continue;
        }
        for (const std::string& line : vpltest::ReportLines(pass.reports[i])) {
            if (line == "noted") ++filesFromNotes;
            if (line.rfind("took ", 0) == 0 && std::atof(line.c_str() + 5) >= kSlowFile)
                slow.push_back(rel + ": " + std::to_string(int(std::atof(line.c_str() + 5))) +
                               " s");
            if (line.rfind("load ", 0) == 0) {
                unloadable.push_back(rel + ": " + line.substr(5));
            } else if (line.rfind("page ", 0) == 0) {
                ++pagesDone;
                if (line.find(" ok") == std::string::npos) pageErrors.push_back(rel + " " + line);
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << files.size() << " files, " << pagesDone << " pages rendered at " << kDPI
              << " DPI (" << filesFromNotes << " files known from an earlier pass of this build), "
              << unloadable.size() << " files not loaded, " << pageErrors.size()
              << " pages with an error, " << failures.size() << " files crashed or hung; "
              << int(seconds) << " s\n";
    for (const auto& s : slow) std::cout << "slow: " << s << "\n";
    for (const auto& s : unloadable) std::cout << "not loaded: " << s << "\n";
    for (const auto& s : pageErrors) std::cout << "page error: " << s << "\n";
    for (const auto& f : failures) ADD_FAILURE() << f;
    vpltest::CorpusChecked(size_t(pagesDone));
}

namespace {

// Pages 1-3 of every corpus file whose kind (PageKindsOf) is Kind, drawn
// at 72 DPI and judged against both peers: fails when our agreement rate is
// more than Slack points below the rate at which pdftoppm agrees with mutool
// on the same pages.
void JudgePagesOfKind(const std::string& Kind, double Slack,
                      const std::vector<std::string>& Apart = {}) {
    const auto files = vpltest::CorpusPdfs();
    ASSERT_FALSE(files.empty());
    vpltest::TRenderCache cache;
    // A peer draws such a page in well under a second; a peer that hangs
    // (both do on one corpus page) is waited for this long once per build
    // tree.
    cache.SetPeerTimeout(30);
    const auto start = std::chrono::steady_clock::now();

    std::vector<vpltest::TPageRef> pages;
    // Pages also listed under one of the Apart kinds, by kind.
    std::map<std::string, std::set<std::pair<std::string, int>>> apart;
    std::vector<std::string> failures;
    // The page kinds come from the shared render pass, which also draws our
    // pages once for every render test.
    const std::vector<std::string> kinds = vpltest::SharedPassPageKinds(cache, files, failures);
    for (size_t i = 0; i < files.size(); ++i) {
        const fs::path& file = files[i];
        for (const int page : vpltest::PagesOfKind(kinds[i], Kind)) pages.push_back({file, page});
        for (const std::string& a : Apart)
            for (const int page : vpltest::PagesOfKind(kinds[i], a))
                apart[a].insert({file.string(), page});
    }
    std::map<std::string, std::pair<int, int>> apartCounts;  // kind: judged, agreeing

    // The reference is taken from the same peer renders (as
    // vpltest::ReferenceRate), so a peer that times out is waited for once.
    cache.PrefetchPeers(pages, kDPI, 4);
    vpltest::TReferenceRate ref;
    int judged = 0, agreeing = 0, oursFailed = 0;
    std::vector<std::string> peerTimeouts;
    std::vector<std::string> disagreements;
    for (const vpltest::TPageRef& p : pages) {
        const vpltest::TPageJudgement j = vpltest::JudgeSharedPassPage(cache, p.file, p.page);
        ++ref.pages;
        if (j.PeersCompared()) {
            ++ref.compared;
            if (j.peersSimilar) ++ref.similar;
        }
        for (const auto& [status, error] : {std::pair(j.mutool, j.mutoolError),
                                            std::pair(j.pdftoppm, j.pdftoppmError)})
            if (status == vpltest::TRenderStatus::TimedOut)
                peerTimeouts.push_back(Rel(p.file) + " page " + std::to_string(p.page) + ": " +
                                       error);
        if (!j.PeerDrew()) continue;  // no peer drew it: nothing to judge by
        ++judged;
        const std::string where = Rel(p.file) + " page " + std::to_string(p.page);
        if (j.ours == vpltest::TRenderStatus::Crashed ||
            j.ours == vpltest::TRenderStatus::TimedOut)
            failures.push_back(where + ": " + j.oursError);
        if (!j.OursOk()) {
            ++oursFailed;
            disagreements.push_back(where + ": our render failed: " + OneLine(j.oursError));
            continue;
        }
        const vpltest::TPeerVerdict& v = j.verdict;
        for (const std::string& a : Apart)
            if (apart[a].count({p.file.string(), p.page})) {
                ++apartCounts[a].first;
                if (v.agrees) ++apartCounts[a].second;
            }
        if (v.agrees) {
            ++agreeing;
            continue;
        }
        std::string line = where + ":";
        if (v.haveMutool) line += " mutool " + vpltest::DescribeComparison(v.vsMutool);
        if (v.havePdftoppm) line += "; pdftoppm " + vpltest::DescribeComparison(v.vsPdftoppm);
        disagreements.push_back(line);
    }
    const double ourRate = judged ? double(agreeing) / judged : 0.0;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "%zu %s pages selected, %d judged (a peer drew them), %d agree (%.1f %%), %d "
        "not rendered by us; reference: pdftoppm similar to mutool on %d of %d (%.1f %%); "
        "%d s\n",
        pages.size(), Kind.c_str(), judged, agreeing, ourRate * 100, oursFailed, ref.similar, ref.compared,
        ref.Rate() * 100, int(seconds));
    for (const std::string& a : Apart)
        std::printf("of these, %s pages: %d judged, %d agree\n", a.c_str(), apartCounts[a].first,
                    apartCounts[a].second);
    for (const auto& t : peerTimeouts) std::printf("peer timed out: %s\n", t.c_str());
    for (const auto& d : disagreements) std::printf("differs: %s\n", d.c_str());
    std::fflush(stdout);
    for (const auto& f : failures) ADD_FAILURE() << f;
    vpltest::CorpusChecked(size_t(judged));
    if (judged > 0) {
        EXPECT_GE(ourRate * 100, ref.Rate() * 100 - Slack)
            << "our agreement rate is more than " << Slack << " points below the reference rate";
    }
}

}  // namespace

TEST(corpus, render_vector_peers) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("mutool");
    VPL_REQUIRE_TOOL("pdftoppm");
    JudgePagesOfKind("vector", 5);
}

// Pages whose resources (or the forms they draw) use shadings, patterns or
// a soft-mask dictionary, or that have annotations with appearances; the
// soft-mask and annotation pages are also counted apart.
TEST(corpus, render_feature_peers) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("mutool");
    VPL_REQUIRE_TOOL("pdftoppm");
    JudgePagesOfKind("feature", 5, {"smask", "annots"});
}

// Pages whose content shows text and holds no images, shadings, extended
// states or patterns (and that have no annotations).
TEST(corpus, text_render) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("mutool");
    VPL_REQUIRE_TOOL("pdftoppm");
    JudgePagesOfKind("text", 5);
}
