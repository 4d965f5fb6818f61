// Corpus pages (1-3) with an extended state holding a soft-mask dictionary,
// written as EMF, WMF and EMF+ and played back through our metafile player:
// each is judged against our bitmap render of the page by the render rule.
// The pages are picked from the shared render pass's notes, and the bitmap
// renders are the pass's rasters from the render cache; the files with such
// pages run in turn in batch children, with 60 s each. Prints the pages and
// the agreeing count per format, and the pages that do not agree; fails on
// a crash, hang or sanitizer report, on a metafile that is not written or
// cannot be played back, or when a format agrees on fewer than four pages
// in five (pages also differ for reasons of the metafile path that have
// nothing to do with masks: its text and, on a few files, its page size).
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/PageTree.h"
#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/metafile/MetafileReplay.h"
#include "tests/render/CorpusLimits.h"
#include "tests/support/PageKinds.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/SharedRenderPass.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace {

using namespace velmo;

constexpr int kMaskDPI = vpltest::kSharedPassDPI;
constexpr double kMinAgreeing = 0.8;

struct TFormat {
    int32_t Options;
    const char* Name;
};
constexpr TFormat kFormats[] = {{3, "EMF"}, {2, "WMF"}, {8, "EMF+"}};

// Report lines: "<format> <page> agree", "<format> <page> differ <figures>"
// or "<format> <page> broken <reason>". References holds our bitmap render
// of each page (not Ok: the page is left out).
int JudgeFile(const std::filesystem::path& File, const std::vector<int>& Pages,
              const std::vector<vpltest::TRenderResult>& References, std::string& Report) {
    TPDFDocument Doc{*vpltest::EngineServices()};
    if (Doc.LoadFromFile(File.u16string(), u"") != lrOkay) return 0;
    for (size_t K = 0; K < Pages.size(); ++K) {
        const int Page = Pages[K];
        if (!References[K].Ok()) continue;
        const vpltest::TRgbRaster& Reference = References[K].raster;
        std::string Error;
        for (const TFormat& F : kFormats) {
            const std::string Head = std::string(F.Name) + " " + std::to_string(Page) + " ";
            TMemoryStream Out;
            if (!Doc.PageTree()->RenderPageToStream(kMaskDPI, Page, F.Options, 0, nullptr, Out,
                                                    Error, 1, Doc.GetViewOCGList())) {
                Report += Head + "broken not written: " + Error + "\n";
                continue;
            }
            TBitmap Back;
            std::string Why;
            if (!metafile::ReplayMetafile(Out.Bytes(), Back, &Why)) {
                Report += Head + "broken no playback: " + Why + "\n";
                continue;
            }
            const auto C = vpltest::CompareRenders(vpltest::RasterFromBitmap(Back), Reference);
            Report += Head + (C.similar ? "agree" : "differ " + vpltest::DescribeComparison(C)) + "\n";
        }
    }
    return 0;
}

TEST(corpus, metafile_soft_masks) {
    VPL_REQUIRE_CORPUS();
    std::map<std::string, int> Pages, Agreeing;
    std::vector<std::string> Failures, Differing;
    // Only the files with soft-mask pages are loaded: the shared render pass
    // has sorted every page.
    vpltest::TRenderCache Cache;
    const auto Files = vpltest::CorpusPdfs();
    const std::vector<std::string> Kinds = vpltest::SharedPassPageKinds(Cache, Files, Failures);
    struct TMaskFile {
        size_t Index;
        std::vector<int> Pages;
        std::vector<vpltest::TRenderResult> References;
    };
    std::vector<TMaskFile> Picked;
    for (size_t I = 0; I < Files.size(); ++I) {
        const auto& File = Files[I];
        std::vector<int> MaskPages = vpltest::PagesOfKind(Kinds[I], "smask");
        if (MaskPages.empty()) continue;
        const std::string Rel = std::filesystem::relative(File, vpltest::CorpusDir()).string();
        // The pass drew these pages; one it could not draw is drawn here in a
        // child of its own, where a crash or hang fails as it does below.
        std::vector<vpltest::TRenderResult> References;
        for (const int Page : MaskPages) {
            References.push_back(Cache.Ours(File, Page, kMaskDPI, vpltest::RenderFilePageToPng));
            const vpltest::TRenderStatus S = References.back().status;
            if (S == vpltest::TRenderStatus::Crashed || S == vpltest::TRenderStatus::TimedOut)
                Failures.push_back(Rel + " page " + std::to_string(Page) + ": bitmap render " +
                                   References.back().error);
        }
        Picked.push_back({I, std::move(MaskPages), std::move(References)});
    }
    // The files run in turn in batch children, each with its own limit: a
    // crash or hang ends its child and is put down to that file alone.
    const std::vector<vpltest::ChildResult> Children = vpltest::RunIsolatedBatch(
        Picked.size(),
        [&](size_t K, std::string& Report) {
            return JudgeFile(Files[Picked[K].Index], Picked[K].Pages, Picked[K].References, Report);
        },
        vpltest::kCorpusFileTimeout);
    for (size_t K = 0; K < Picked.size(); ++K) {
        const std::string Rel =
            std::filesystem::relative(Files[Picked[K].Index], vpltest::CorpusDir()).string();
        const vpltest::ChildResult& Child = Children[K];
        if (Child.outcome == vpltest::ChildOutcome::Crashed) {
            Failures.push_back(Rel + ": crashed (exit " + std::to_string(Child.exitCode) + ")\n" +
                               Child.report.substr(0, 2000));
            continue;
        }
        if (Child.outcome == vpltest::ChildOutcome::TimedOut) {
            Failures.push_back(Rel + ": timed out after 60 s");
            continue;
        }
        std::istringstream In(Child.report);
        std::string Line;
        while (std::getline(In, Line)) {
            std::istringstream Words(Line);
            std::string Format, Page, Verdict;
            if (!(Words >> Format >> Page >> Verdict)) continue;
            ++Pages[Format];
            if (Verdict == "agree")
                ++Agreeing[Format];
            else if (Verdict == "broken")
                Failures.push_back(Rel + ": " + Line);
            else
                Differing.push_back(Rel + ": " + Line);
        }
    }
    for (const TFormat& F : kFormats)
        std::cout << F.Name << ": " << Pages[F.Name] << " soft-mask pages, " << Agreeing[F.Name]
                  << " agree with the bitmap render\n";
    for (const std::string& D : Differing) std::cout << "  differs: " << D << "\n";
    std::string List;
    for (const std::string& F : Failures) List += "  " + F + "\n";
    EXPECT_TRUE(Failures.empty()) << List;
    for (const TFormat& F : kFormats)
        EXPECT_GE(Agreeing[F.Name], kMinAgreeing * Pages[F.Name]) << F.Name;
    vpltest::CorpusChecked(Picked.size());
}

}  // namespace
