// Pages 1-3 of the corpus files that carry images (per pdfimages -list),
// fax, JBIG2 and JPEG 2000 images included, rendered at 72 DPI and judged
// against the peers' renders. Our rasters come from the shared
// render cache (the shared render pass fills it; a page it could not draw
// is drawn here in a child with a time limit): a crash, hang or sanitizer
// report fails. The agreement rate may lie at most 5 points below the rate
// at which pdftoppm agrees with mutool on the same pages; the pages with
// codec images are also counted on their own.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/SharedRenderPass.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

using vpltest::OneLine;

namespace {

constexpr int kDPI = vpltest::kSharedPassDPI;
constexpr int kPagesPerFile = 3;

// Pages 1-3 that list an image, mask or stencil; Codec holds those with a
// fax, JBIG2 or JPEG 2000 image. False with the reason when pdfimages cannot
// list the file.
bool ImagePages(const fs::path& File, std::vector<int>& Out, std::set<int>& Codec, std::string& Why) {
    Out.clear();
    Codec.clear();
    // pdfimages lists any corpus file in about a second and hangs on two.
    const auto R =
        vpltest::RunCorpusPeer(vpltest::PdfimagesListCommand(File, kPagesPerFile), File);
    if (R.timedOut) {
        Why = "pdfimages -list timed out";
        return false;
    }
    if (R.exitCode != 0) {
        Why = "pdfimages -list exit " + std::to_string(R.exitCode) + ": " + OneLine(R.err);
        return false;
    }
    std::set<int> Pages;
    std::istringstream In(R.out);
    std::string Line;
    std::getline(In, Line);  // column titles
    std::getline(In, Line);  // rule
    while (std::getline(In, Line)) {
        std::istringstream F(Line);
        int Page = 0, Num = 0, W = 0, H = 0, Comp = 0, Bpc = 0;
        std::string Type, Color, Enc;
        if (!(F >> Page >> Num >> Type >> W >> H >> Color >> Comp >> Bpc >> Enc)) continue;
        if (Page < 1 || Page > kPagesPerFile) continue;
        Pages.insert(Page);
        if (Enc == "ccitt" || Enc == "jbig2" || Enc == "jpx") Codec.insert(Page);
    }
    Out.assign(Pages.begin(), Pages.end());
    return true;
}

std::string Figures(const char* Peer, bool Have, const vpltest::TRenderComparison& C,
                    const std::string& Error) {
    return std::string(Peer) + " " +
           (Have ? vpltest::DescribeComparison(C) : "no render (" + OneLine(Error) + ")");
}

}  // namespace

TEST(corpus, render_images) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("pdfimages");
    VPL_REQUIRE_TOOL("mutool");
    VPL_REQUIRE_TOOL("pdftoppm");
    vpltest::TRenderCache Cache;
    Cache.SetOursTimeout(60);
    // A peer draws such a page in well under a second; one that hangs is
    // waited for this long once per build tree.
    Cache.SetPeerTimeout(30);

    std::vector<vpltest::TPageRef> Pages;
    std::vector<bool> WithCodec;
    std::vector<std::string> Unlisted;
    for (const fs::path& File : vpltest::CorpusPdfs()) {
        std::vector<int> Found;
        std::set<int> Codec;
        std::string Why;
        if (!ImagePages(File, Found, Codec, Why)) {
            Unlisted.push_back(fs::relative(File, vpltest::CorpusDir()).string() + ": " + Why);
            continue;
        }
        for (int Page : Found) {
            Pages.push_back({File, Page});
            WithCodec.push_back(Codec.count(Page) != 0);
        }
    }
    if (Pages.empty()) return vpltest::CorpusChecked(0);

    // Our pages come from the shared render pass, one load per file; a file
    // whose pass crashed or hung is drawn page by page below, each page in a
    // child of its own, so the fault is pinned to its page.
    std::vector<fs::path> Files;
    for (const vpltest::TPageRef& P : Pages)
        if (Files.empty() || Files.back() != P.file) Files.push_back(P.file);
    (void)vpltest::SharedPassReports(Cache, Files);
    Cache.PrefetchPeers(Pages, kDPI, 4);

    // The reference comes from the same peer renders as the verdicts.
    vpltest::TReferenceRate Ref;
    int Judged = 0, Agreed = 0, OursFailed = 0, CodecJudged = 0, CodecAgreed = 0;
    std::vector<std::string> Failures, Unhandled, Disagreeing;
    for (size_t I = 0; I < Pages.size(); ++I) {
        const vpltest::TPageRef& P = Pages[I];
        const std::string Name = fs::relative(P.file, vpltest::CorpusDir()).string() + " page " +
                                 std::to_string(P.page) + (WithCodec[I] ? " (codec images)" : "");
        const vpltest::TPageJudgement J = vpltest::JudgeSharedPassPage(Cache, P.file, P.page);
        ++Ref.pages;
        if (J.PeersCompared()) {
            ++Ref.compared;
            if (J.peersSimilar) ++Ref.similar;
        }
        if (J.ours == vpltest::TRenderStatus::Crashed ||
            J.ours == vpltest::TRenderStatus::TimedOut)
            Failures.push_back(Name + ": " + J.oursError);
        if (!J.PeerDrew()) continue;  // no peer drew it: nothing to judge by
        ++Judged;
        if (WithCodec[I]) ++CodecJudged;
        if (!J.OursOk()) {
            ++OursFailed;
            Unhandled.push_back(Name + ": " + J.oursError);
            continue;
        }
        const vpltest::TPeerVerdict& V = J.verdict;
        if (V.agrees) {
            ++Agreed;
            if (WithCodec[I]) ++CodecAgreed;
            continue;
        }
        Disagreeing.push_back(Name + ": " +
                              Figures("mutool", V.haveMutool, V.vsMutool, J.mutoolError) + "; " +
                              Figures("pdftoppm", V.havePdftoppm, V.vsPdftoppm, J.pdftoppmError));
    }
    const double Rate = Judged ? double(Agreed) / Judged : 0.0;
    std::cout << "pages with images: " << Pages.size() << ", judged " << Judged << ", agree "
              << Agreed << " (" << 100 * Rate << " %), our render failed on " << OursFailed
              << "; reference: pdftoppm like mutool on " << Ref.similar << " of " << Ref.compared
              << " (" << 100 * Ref.Rate() << " %); files pdfimages cannot list: " << Unlisted.size()
              << "\npages with fax, JBIG2 or JPEG 2000 images: judged " << CodecJudged << ", agree "
              << CodecAgreed << "\n";
    for (const std::string& S : Unlisted) std::cout << "not listed: " << S << "\n";
    for (const std::string& S : Unhandled) std::cout << "unhandled: " << S << "\n";
    for (const std::string& S : Disagreeing) std::cout << "disagrees: " << S << "\n";
    for (const std::string& S : Failures) ADD_FAILURE() << "crash or hang: " << S;
    vpltest::CorpusChecked(size_t(Judged));
    if (Judged > 0) {
        EXPECT_GE(Rate, Ref.Rate() - 0.05)
            << Agreed << " of " << Judged << " pages agree with a peer; reference " << Ref.similar
            << " of " << Ref.compared;
    }
}
