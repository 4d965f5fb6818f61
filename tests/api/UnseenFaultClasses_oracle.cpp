// The pages of UnseenFaultClasses.h against the peers named with each, and
// the real files of the faults folder that some of them were made after.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include <velmopdf/VelmoPDF.h>
#include "core/Unicode.h"
#include "tests/api/UnseenFaultClasses.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextAgreement.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using vpltest::unseen::TJudge;
using vpltest::unseen::TUnseenPage;

// Files whose page 1 was drawn wrong, in the faults folder, with the peer
// that draws each right.
struct TFaultFile {
    const char* Name;
    TJudge Judge;
};
constexpr TFaultFile kFaultFiles[] = {
    // A TrueType program whose tables lie a byte before their offsets.
    {"bug1050040.pdf", TJudge::Both},
    // JBIG2 regions whose coded data are the end marker alone, combined
    // with XOR; refined, mutool draws black.
    {"bitmap-trailing-7fff-stripped-harder.pdf", TJudge::Both},
    {"bitmap-trailing-7fff-stripped-harder-refine.pdf", TJudge::Pdftoppm},
    // Inline images whose keys name one entry twice, one of them ASCII85
    // data without their end mark.
    {"issue14256.pdf", TJudge::Both},
};

void ExpectRenderAgrees(const fs::path& File, TJudge Judge, vpltest::TRenderCache& Cache) {
    vpltest::TRgbRaster Ours;
    std::string Error;
    ASSERT_TRUE(vpltest::RenderFilePageToPng(File, 1, 72, Ours, Error)) << Error;
    for (vpltest::TRenderPeer Peer : {vpltest::TRenderPeer::Mutool, vpltest::TRenderPeer::Pdftoppm}) {
        if ((Judge == TJudge::Mutool && Peer != vpltest::TRenderPeer::Mutool) ||
            (Judge == TJudge::Pdftoppm && Peer != vpltest::TRenderPeer::Pdftoppm))
            continue;
        const vpltest::TRenderResult Theirs = Cache.Peer(Peer, File, 1, 72);
        ASSERT_TRUE(Theirs.Ok()) << vpltest::PeerName(Peer) << ": " << Theirs.error;
        const vpltest::TRenderComparison C = vpltest::CompareWithPeer(Ours, Theirs.raster);
        EXPECT_TRUE(C.similar) << "against " << vpltest::PeerName(Peer) << ": "
                               << vpltest::DescribeComparison(C);
    }
}

void ExpectTextAgrees(const fs::path& File, const TUnseenPage& P) {
    const auto Raw = vpltest::PeerPageTexts(vpltest::TTextPeer::Pdftotext, File, 1, 60, false);
    ASSERT_TRUE(Raw.ok && !Raw.pages.empty()) << Raw.error;
    const auto Theirs = vpltest::TextWords(Raw.pages[0]);
    TVelmoPDF Lib;
    ASSERT_NE(Lib.LoadFromString(P.Pdf, u""), 0);
    ASSERT_EQ(Lib.SelectPage(1), 1);
    for (int Option : P.TextOptions) {
        const std::u16string Ours = Lib.GetPageText(Option);
        EXPECT_GE(vpltest::WordAgreement(vpltest::TextWords(Ours), Theirs),
                  vpltest::kTextAgreementThreshold)
            << "option " << Option << "\nours:\n"
            << velmo::WideToUTF8(Ours) << "\npdftotext:\n"
            << Raw.pages[0];
    }
}

TEST(oracle, unseen_fault_classes) {
    VPL_REQUIRE_TOOL("mutool");
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("pdftotext");
    VPL_REQUIRE_TOOL("qpdf");
    std::vector<TUnseenPage> Pages;
    for (auto* Make : {vpltest::unseen::CidProgramPages, vpltest::unseen::FontHeaderPages,
                       vpltest::unseen::RegionAndFieldPages, vpltest::unseen::InlineImagePages,
                       vpltest::unseen::TextOrderPages, vpltest::unseen::TextNamePages,
                       vpltest::unseen::TextMapPages, vpltest::unseen::SaveAndFieldPages,
                       vpltest::unseen::CutFilePages}) {
        auto More = Make();
        for (auto& P : More)
            Pages.push_back(std::move(P));
    }
    vpltest::TRenderCache Cache;
    vpltest::TempDir Dir;
    for (const TUnseenPage& P : Pages) {
        SCOPED_TRACE(P.Name);
        const fs::path File = Dir / (P.Name + ".pdf");
        vpltest::WriteFile(File, P.Pdf);
        if (P.Judge == TJudge::Text)
            ExpectTextAgrees(File, P);
        else if (P.Judge != TJudge::Custom)
            ExpectRenderAgrees(File, P.Judge, Cache);
        if (P.Check) {
            const std::string Wrong = P.Check(File);
            EXPECT_TRUE(Wrong.empty()) << Wrong;
        }
    }
    // The real files the pages above were made after, read where they lie.
    const fs::path Faults = vpltest::FaultsDir();
    if (Faults.empty()) {
        std::cout << "[  NOTE    ] no faults folder (FAULTS_DIR, ../shared/faults): the files "
                     "of these classes are not checked\n";
        return;
    }
    for (const TFaultFile& F : kFaultFiles) {
        SCOPED_TRACE(F.Name);
        const fs::path File = Faults / F.Name;
        if (!fs::exists(File)) {
            std::cout << "[  NOTE    ] " << File.string() << " is missing: not checked\n";
            continue;
        }
        ExpectRenderAgrees(File, F.Judge, Cache);
    }
}

}  // namespace
}  // namespace velmo
