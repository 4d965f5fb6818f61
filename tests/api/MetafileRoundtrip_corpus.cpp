// Page 1 of a slow kind's sample of the corpus (SlowKindStep), the files in turn in
// batch children with 90 s each: the page tree writes it as EMF (150 DPI)
// and as WMF, and each metafile comes back through AddImageFromFile and
// DrawImage over a page of the original's size. The saved file is clean to
// qpdf, its content balanced and finite, and our render of the new page
// agrees with the peers' renders of the original page. The test prints the
// counts, the agreeing rate against the reference rate (pdftoppm against
// mutool on the same pages) and the pages that do not agree with their two
// figures; it passes when the agreeing rate is at most 10 points below the
// reference rate, and fails on any crash, hang or sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/PageTree.h"
#include "platform/files/Stream.h"
#include "tests/api/MetafileHarness.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace fs = std::filesystem;

namespace velmo {
namespace {

constexpr double kRoundtripTimeout = 90;
constexpr int kJudgeDPI = 72;
constexpr double kWriteDPI = 150;
// The page box the writers draw: the crop box, as the peers and the
// library's own default do.
constexpr int32_t kCropBox = 2;

struct TFormat {
    const char* Name;
    int32_t Options;
    const char* Ext;
};
const TFormat kFormats[] = {{"EMF", 3, "emf"}, {"WMF", 2, "wmf"}};

// The size in points of page 1 as the page writers and the peers draw it:
// its crop box within its media box (a box without area gives way to the
// media box, a media box without area to a letter page), turned by /Rotate.
vpltest::mf::TMetafilePage OriginalPageSize(TPDFDocument& Doc) {
    TPDFPageTree& Tree = *Doc.PageTree();
    Tree.SetPage(1);
    double ML = Tree.PageBoxProperties("MediaBox", pdLeft), MB = Tree.PageBoxProperties("MediaBox", pdBottom);
    double MR = Tree.PageBoxProperties("MediaBox", pdRight), MT = Tree.PageBoxProperties("MediaBox", pdTop);
    if (!(MR - ML > 0) || !(MT - MB > 0)) ML = 0, MB = 0, MR = 612, MT = 792;
    double L = std::max(ML, Tree.PageBoxProperties("CropBox", pdLeft));
    double B = std::max(MB, Tree.PageBoxProperties("CropBox", pdBottom));
    double R = std::min(MR, Tree.PageBoxProperties("CropBox", pdRight));
    double T = std::min(MT, Tree.PageBoxProperties("CropBox", pdTop));
    if (!(R - L > 0) || !(T - B > 0)) L = ML, B = MB, R = MR, T = MT;
    vpltest::mf::TMetafilePage Page{R - L, T - B};
    if (Doc.PageRotation() / 90 % 2 != 0) std::swap(Page.Width, Page.Height);
    return Page;
}

// In the child: page 1 written in each format, converted back and saved as
// Dir/<ext>.pdf, checked, and rendered by us to Dir/<ext>.png. 0 unless a
// saved file is damaged; the report lists "<ext>:<outcome>" words and
// reasons, one line a format.
int RoundTrip(const fs::path& File, const fs::path& Dir, std::string& Report) {
    TPDFDocument Doc{*vpltest::EngineServices()};
    if (Doc.LoadFromFile(File.u16string(), u"") != lrOkay || Doc.PageCount() < 1) {
        Report = "unloadable";
        return 0;
    }
    const vpltest::mf::TMetafilePage Original = OriginalPageSize(Doc);
    int Bad = 0;
    for (const TFormat& F : kFormats) {
        TMemoryStream Out;
        std::string Error;
        if (!Doc.PageTree()->RenderPageToStream(kWriteDPI, 1, F.Options, 0, nullptr, Out, Error, kCropBox,
                                                Doc.GetViewOCGList())) {
            Report += std::string(F.Ext) + ":unwritten " + vpltest::OneLine(Error, 120) + "\n";
            continue;
        }
        const fs::path Metafile = Dir / (std::string("page.") + F.Ext);
        std::ofstream(Metafile, std::ios::binary) << Out.Bytes();
        const fs::path Pdf = Dir / (std::string(F.Ext) + ".pdf");
        vpltest::mf::TMetafilePage Page;
        std::string Why;
        if (!vpltest::mf::MetafileToPdf(Metafile, Pdf, Page, Why, &Original)) {
            Report += std::string(F.Ext) + ":refused " + Why + "\n";
            continue;
        }
        std::string Complaint = vpltest::mf::QpdfComplaint(Pdf);
        if (Complaint.empty()) Complaint = vpltest::mf::ContentComplaint(Pdf, Dir / (std::string(F.Ext) + ".qdf"));
        if (!Complaint.empty()) {
            Report += std::string(F.Ext) + ":damaged " + Complaint + "\n";
            ++Bad;
            continue;
        }
        vpltest::TRgbRaster Ours;
        if (!vpltest::RenderFilePageToPng(Pdf, 1, kJudgeDPI, Ours, Error) ||
            !vpltest::WritePngRaster(Dir / (std::string(F.Ext) + ".png"), Ours, &Error)) {
            Report += std::string(F.Ext) + ":unrendered " + vpltest::OneLine(Error, 120) + "\n";
            continue;
        }
        Report += std::string(F.Ext) + ":ok\n";
    }
    return Bad ? 1 : 0;
}

TEST(corpus, metafile_roundtrip) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("mutool");
    VPL_REQUIRE_TOOL("pdftoppm");
    const auto Start = std::chrono::steady_clock::now();
    const auto All = vpltest::CorpusPdfs();
    std::vector<vpltest::TPageRef> Pages;
    for (size_t I = 0; I < All.size(); I += vpltest::SlowKindStep()) Pages.push_back({All[I], 1});

    vpltest::TRenderCache Cache;
    Cache.PrefetchPeers(Pages, kJudgeDPI, 2);
    vpltest::TempDir Dir;
    std::vector<std::string> Failures, Disagreeing, Refused;
    int Files = 0, Unloadable = 0, Judged = 0, Agreeing = 0, NoPeer = 0;
    const auto WorkDir = [&](size_t K) { return Dir.path() / std::to_string(K); };
    for (size_t K = 0; K < Pages.size(); ++K) fs::create_directories(WorkDir(K));
    // The files run in turn in batch children, each with its own limit: a
    // crash or hang ends its child and is put down to that file alone.
    const std::vector<vpltest::ChildResult> Children = vpltest::RunIsolatedBatch(
        Pages.size(),
        [&](size_t K, std::string& Report) { return RoundTrip(Pages[K].file, WorkDir(K), Report); },
        kRoundtripTimeout);
    for (size_t K = 0; K < Pages.size(); ++K) {
        const vpltest::TPageRef& P = Pages[K];
        const std::string Rel = fs::relative(P.file, vpltest::CorpusDir()).string();
        const fs::path Work = WorkDir(K);
        ++Files;
        const vpltest::ChildResult& Child = Children[K];
        switch (Child.outcome) {
            case vpltest::ChildOutcome::Ok:
            case vpltest::ChildOutcome::Failed:
                break;
            case vpltest::ChildOutcome::Crashed:
                Failures.push_back(Rel + ": crashed (exit " + std::to_string(Child.exitCode) + ")\n" +
                                   Child.report.substr(0, 2000));
                continue;
            case vpltest::ChildOutcome::TimedOut:
                Failures.push_back(Rel + ": timed out after 90 s");
                continue;
        }
        if (Child.report == "unloadable") {
            ++Unloadable;
            continue;
        }
        const vpltest::TRenderResult Mutool = Cache.Peer(vpltest::TRenderPeer::Mutool, P.file, 1, kJudgeDPI);
        const vpltest::TRenderResult Poppler = Cache.Peer(vpltest::TRenderPeer::Pdftoppm, P.file, 1, kJudgeDPI);
        std::istringstream Lines(Child.report);
        std::string Line;
        while (std::getline(Lines, Line)) {
            const size_t Colon = Line.find(':');
            if (Colon == std::string::npos) continue;
            const std::string Ext = Line.substr(0, Colon), Rest = Line.substr(Colon + 1);
            const std::string Label = Rel + " (" + Ext + ")";
            if (Rest.rfind("damaged", 0) == 0) {
                Failures.push_back(Label + ": " + Rest);
                continue;
            }
            if (Rest != "ok") {
                // Not written, refused or not rendered: it cannot agree.
                Refused.push_back(Label + ": " + Rest);
                if (Mutool.Ok() || Poppler.Ok()) ++Judged;
                continue;
            }
            if (!Mutool.Ok() && !Poppler.Ok()) {
                ++NoPeer;
                continue;
            }
            vpltest::TRgbRaster Ours;
            std::string Why;
            if (!vpltest::ReadPngRaster(Work / (Ext + ".png"), Ours, &Why)) {
                Refused.push_back(Label + ": " + Why);
                ++Judged;
                continue;
            }
            const vpltest::TPeerVerdict V = vpltest::JudgeAgainstPeers(Ours, Mutool, Poppler);
            ++Judged;
            if (V.agrees) {
                ++Agreeing;
                continue;
            }
            const vpltest::TRenderComparison& C =
                V.haveMutool && (!V.havePdftoppm || V.vsMutool.meanDifference <= V.vsPdftoppm.meanDifference)
                    ? V.vsMutool
                    : V.vsPdftoppm;
            if (const char* Keep = std::getenv("VPL_KEEP_RENDERS")) {
                // Beside each other for a look: ours, then mutool's.
                std::string Name = Rel + "-" + Ext;
                std::replace(Name.begin(), Name.end(), '/', '_');
                vpltest::WritePngRaster(fs::path(Keep) / (Name + "-ours.png"), Ours);
                if (Mutool.Ok()) vpltest::WritePngRaster(fs::path(Keep) / (Name + "-mutool.png"), Mutool.raster);
            }
            char Figures[96];
            std::snprintf(Figures, sizeof Figures, "mean %.2f, far %.2f %%", C.meanDifference,
                          C.farShare * 100);
            Disagreeing.push_back(Label + ": " + Figures +
                                  (C.ink.lacking ? "; " + vpltest::DescribeInkShortfall(C.ink) : ""));
        }
        fs::remove_all(Work);
    }

    const vpltest::TReferenceRate Reference = vpltest::ReferenceRate(Cache, Pages, kJudgeDPI);
    const double Rate = Judged ? double(Agreeing) / Judged : 0.0;
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::string List;
    for (const std::string& S : Disagreeing) List += "  " + S + "\n";
    std::string RefusedList;
    for (const std::string& S : Refused) RefusedList += "  " + S + "\n";
    std::string FailureList;
    for (const std::string& S : Failures) FailureList += "  " + S + "\n";
    std::printf("%d files, %d not loadable, %d conversions judged, %d agree (%.1f %%), "
                "reference rate %.1f %% (%d of %d pages), %d without a peer render, %zu failed; %.0f s\n",
                Files, Unloadable, Judged, Agreeing, Rate * 100, Reference.Rate() * 100, Reference.similar,
                Reference.compared, NoPeer, Failures.size(), Seconds);
    std::cout << "not agreeing:\n" << List << "not converted:\n" << RefusedList << "failed:\n" << FailureList;
    EXPECT_TRUE(Failures.empty()) << FailureList;
    vpltest::CorpusChecked(size_t(Judged));
    if (Judged > 0) {
        EXPECT_GE(Rate * 100, Reference.Rate() * 100 - 10)
            << Agreeing << " of " << Judged << " agree against a reference rate of "
            << Reference.Rate() * 100 << " %";
    }
}

}  // namespace
}  // namespace velmo
