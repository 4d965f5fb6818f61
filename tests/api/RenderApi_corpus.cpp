// Pages 1-3 of every corpus file as the public class draws them at 72 DPI to
// PNG, every page judged against the peers' renders by the render rule. The
// class draws through the page tree's file entry point, the road of the
// shared render pass, so the pages judged are the pass's rasters; every
// tenth file (by sorted name) goes through the class itself, LoadFromFile
// and RenderDocumentToFile in a child with its own time limit, and must give
// the pass's result: the same load outcome, the same page count and the
// same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "platform/files/WideFile.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/PageKinds.h"
#include "tests/support/SharedRenderPass.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

using vpltest::OneLine;

namespace {

constexpr int kDPI = vpltest::kSharedPassDPI;
constexpr int kPagesPerFile = vpltest::kPageKindPages;
constexpr double kFileTimeout = 60;
constexpr double kSlack = 5;  // points below the reference rate we accept

std::string Narrow(const std::u16string& S) {
    std::string Out;
    for (char16_t C : S) Out += C < 0x80 ? char(C) : '?';
    return Out;
}

// The child's work: the file loaded and its first pages written as
// Folder/p0001.png ... Report: "load <result> <error code>" when it does not
// load, else "pages <n> <result> <render error>".
int RenderThroughTheClass(const fs::path& File, const fs::path& Folder, std::string& Report) {
    velmo::TVelmoPDF Lib;
    const vpltest::TLoadAnswer Loaded = vpltest::LoadFile(Lib, File);
    if (!Loaded.Loaded()) {
        Report = "load " + std::to_string(Loaded.result) + " " + std::to_string(Loaded.code);
        return 0;
    }
    const int Pages = std::min(Lib.PageCount(), kPagesPerFile);
    int32_t Result = 0;
    if (Pages >= 1)
        Result = Lib.RenderDocumentToFile(kDPI, 1, kPagesPerFile, 5,
                                          velmo::FileSystemNameToWide((Folder / "p.png").string()));
    vpltest::ErrorCodeAfter(Lib, "RenderDocumentToFile", File.string());
    Report = "pages " + std::to_string(Pages) + " " + std::to_string(Result) + " " +
             OneLine(Narrow(Lib.LastRenderError()), 200);
    return 0;
}

// What went wrong in a child that did not end normally.
std::string ChildFault(const vpltest::ChildResult& Child) {
    return (Child.outcome == vpltest::ChildOutcome::TimedOut
                ? "timed out after " + std::to_string(int(kFileTimeout)) + " s"
                : "ended with exit " + std::to_string(Child.exitCode)) +
           (Child.report.empty() ? "" : ": " + OneLine(Child.report, 2000));
}

// Lazy set-ups (fonts, codecs, writers) done once here are inherited by
// every child instead of being repeated per file.
void WarmUp() {
    velmo::TVelmoPDF Lib;
    if (Lib.LoadFromString(vpltest::MinimalPdf({"BT /F1 12 Tf 10 10 Td (a) Tj ET 0 0 5 5 re f"}),
                           u"") == 1)
        (void)Lib.RenderPageToString(kDPI, 1, 5);
}

}  // namespace

TEST(corpus, render_api) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("mutool");
    VPL_REQUIRE_TOOL("pdftoppm");
    const auto Files = vpltest::CorpusPdfs();
    ASSERT_FALSE(Files.empty());
    vpltest::TRenderCache Cache;
    Cache.SetPeerTimeout(30);
    const auto Start = std::chrono::steady_clock::now();

    // The shared pass's report of every file (drawn now unless an earlier
    // test of this build drew it), then the sampled files through the class.
    const vpltest::TSharedPassResult Pass = vpltest::SharedPassReports(Cache, Files);
    WarmUp();
    std::vector<size_t> Sample;
    for (size_t I = 0; I < Files.size(); I += vpltest::SlowKindStep()) Sample.push_back(I);
    vpltest::TempDir Out;
    auto FolderOf = [&](size_t I) { return Out.path() / std::to_string(I); };
    const std::vector<vpltest::ChildResult> Children = vpltest::RunIsolatedBatch(
        Sample.size(),
        [&](size_t K, std::string& Report) {
            fs::create_directories(FolderOf(Sample[K]));
            return RenderThroughTheClass(Files[Sample[K]], FolderOf(Sample[K]), Report);
        },
        kFileTimeout);

    // Pages: "load" when the pass could not load the file, else 1..n.
    std::vector<int> PagesOf(Files.size(), -1);
    std::vector<vpltest::TPageRef> Wanted;
    std::vector<std::string> Failures;
    for (size_t I = 0; I < Files.size(); ++I) {
        const vpltest::ChildResult& Child = Pass.children[I];
        const std::string Rel = fs::relative(Files[I], vpltest::CorpusDir()).string();
        if (Child.outcome != vpltest::ChildOutcome::Ok) {
            Failures.push_back(Rel + ": the render pass " + ChildFault(Child));
            continue;
        }
        int Pages = 0;
        bool Loaded = true;
        for (const std::string& Line : vpltest::ReportLines(Pass.reports[I])) {
            if (Line.rfind("load ", 0) == 0 && Line != "load no pages") Loaded = false;
            if (Line.rfind("page ", 0) == 0) ++Pages;
        }
        PagesOf[I] = Loaded ? Pages : -1;
        if (!Loaded) {
            Wanted.push_back({Files[I], 1});
            continue;
        }
        for (int Page = 1; Page <= Pages; ++Page) Wanted.push_back({Files[I], Page});
    }
    Cache.PrefetchPeers(Wanted, kDPI, 4);

    // The sampled files: the class's result is the pass's.
    int ClassPages = 0;
    std::vector<std::string> RenderErrors;
    for (size_t K = 0; K < Sample.size(); ++K) {
        const size_t I = Sample[K];
        const std::string Rel = fs::relative(Files[I], vpltest::CorpusDir()).string();
        const vpltest::ChildResult& Child = Children[K];
        if (Child.outcome != vpltest::ChildOutcome::Ok) {
            Failures.push_back(Rel + ": through the class " + ChildFault(Child));
            continue;
        }
        if (Pass.children[I].outcome != vpltest::ChildOutcome::Ok) continue;
        const bool ClassLoaded = Child.report.rfind("load ", 0) != 0;
        if (ClassLoaded != (PagesOf[I] >= 0)) {
            Failures.push_back(Rel + ": the class " + (ClassLoaded ? "loads" : "does not load") +
                               " the file, the page tree " +
                               (ClassLoaded ? "does not" : "does") + " (" + Child.report + ")");
            continue;
        }
        if (!ClassLoaded) continue;
        int Pages = 0, Result = 0;
        std::sscanf(Child.report.c_str(), "pages %d %d", &Pages, &Result);
        if (Result != 1 && Pages >= 1) RenderErrors.push_back(Rel + ": " + Child.report);
        if (Pages != PagesOf[I]) {
            Failures.push_back(Rel + ": the class drew " + std::to_string(Pages) +
                               " pages, the render pass " + std::to_string(PagesOf[I]));
            continue;
        }
        for (int Page = 1; Page <= Pages; ++Page) {
            const std::string Where = Rel + " page " + std::to_string(Page);
            char Name[32];
            std::snprintf(Name, sizeof Name, "p%04d.png", Page);
            vpltest::TRgbRaster Drawn;
            std::string Why;
            const bool Written = vpltest::ReadPngRaster(FolderOf(I) / Name, Drawn, &Why);
            const vpltest::TRenderResult Shared =
                Cache.Ours(Files[I], Page, kDPI, vpltest::RenderFilePageToPng);
            if (Written != Shared.Ok()) {
                Failures.push_back(Where + ": the class " +
                                   (Written ? "wrote a page" : "wrote no page (" + Why + ")") +
                                   ", the render pass " +
                                   (Shared.Ok() ? "drew one" : "drew none (" + Shared.error + ")"));
                continue;
            }
            if (!Written) continue;
            ++ClassPages;
            if (Drawn.width != Shared.raster.width || Drawn.height != Shared.raster.height ||
                Drawn.rgb != Shared.raster.rgb)
                Failures.push_back(Where + ": the class's page is not the render pass's (" +
                                   vpltest::DescribeComparison(
                                       vpltest::CompareRenders(Drawn, Shared.raster)) +
                                   ")");
        }
    }

    vpltest::TReferenceRate Ref;
    int Judged = 0, Agreeing = 0, PagesWritten = 0, Unopened = 0;
    std::vector<std::string> Disagreements, Unopenable;
    for (size_t I = 0; I < Files.size(); ++I) {
        const fs::path& File = Files[I];
        const std::string Rel = fs::relative(File, vpltest::CorpusDir()).string();
        if (Pass.children[I].outcome != vpltest::ChildOutcome::Ok) continue;
        if (PagesOf[I] < 0) {
            // Not opened: a peer that draws page 1 shows the file is usable.
            ++Unopened;
            const vpltest::TRenderResult M =
                Cache.Peer(vpltest::TRenderPeer::Mutool, File, 1, kDPI);
            const vpltest::TRenderResult P =
                Cache.Peer(vpltest::TRenderPeer::Pdftoppm, File, 1, kDPI);
            if (M.Ok() || P.Ok()) {
                Unopenable.push_back(Rel + ": " + OneLine(Pass.reports[I], 200) + "; drawn by " +
                                     (M.Ok() ? "mutool" : "pdftoppm"));
                ++Judged;  // a page a peer draws and we do not
            }
            continue;
        }
        for (int Page = 1; Page <= PagesOf[I]; ++Page) {
            const std::string Where = Rel + " page " + std::to_string(Page);
            const vpltest::TPageJudgement J = vpltest::JudgeSharedPassPage(Cache, File, Page);
            ++Ref.pages;
            if (J.PeersCompared()) {
                ++Ref.compared;
                if (J.peersSimilar) ++Ref.similar;
            }
            if (!J.PeerDrew()) continue;  // no peer drew it: nothing to judge by
            ++Judged;
            if (!J.OursOk()) {
                Disagreements.push_back(Where + ": no page: " + OneLine(J.oursError, 200));
                continue;
            }
            ++PagesWritten;
            const vpltest::TPeerVerdict& V = J.verdict;
            if (V.agrees) {
                ++Agreeing;
                continue;
            }
            std::string Line = Where + ":";
            if (V.haveMutool) Line += " mutool " + vpltest::DescribeComparison(V.vsMutool);
            if (V.havePdftoppm) Line += "; pdftoppm " + vpltest::DescribeComparison(V.vsPdftoppm);
            Disagreements.push_back(Line);
        }
    }
    const double Rate = Judged ? double(Agreeing) / Judged : 0.0;
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::printf(
        "%zu files (%d not opened), %d pages written, %d pages judged (a peer drew them), %d "
        "agree (%.1f %%); reference: pdftoppm similar to mutool on %d of %d (%.1f %%); "
        "%zu files through the class, %d of their pages compared with the render pass; %d s\n",
        Files.size(), Unopened, PagesWritten, Judged, Agreeing, Rate * 100, Ref.similar,
        Ref.compared, Ref.Rate() * 100, Sample.size(), ClassPages, int(Seconds));
    for (const auto& U : Unopenable) std::printf("not opened, a peer draws it: %s\n", U.c_str());
    for (const auto& E : RenderErrors) std::printf("render reported: %s\n", E.c_str());
    for (const auto& D : Disagreements) std::printf("differs: %s\n", D.c_str());
    std::fflush(stdout);
    for (const auto& F : Failures) ADD_FAILURE() << F;
    vpltest::CorpusChecked(size_t(Judged + ClassPages));
    if (Judged > 0) {
        EXPECT_GE(Rate * 100, Ref.Rate() * 100 - kSlack)
            << "our agreement rate is more than " << kSlack << " points below the reference rate";
    }
}
