// The text fault-class pages of TextFaultClassFixtures.h against the peers:
// each page's text, in each option it names, must agree with both
// pdftotext -raw and mutool's text by the project's one word measure, and
// pass its own check.
#include <gtest/gtest.h>

#include <filesystem>

#include <velmopdf/VelmoPDF.h>
#include "core/Unicode.h"
#include "tests/api/TextFaultClassFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextAgreement.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

TEST(oracle, text_fault_classes) {
    VPL_REQUIRE_TOOL("pdftotext");
    VPL_REQUIRE_TOOL("mutool");
    vpltest::TempDir Dir;
    const auto Pages = vpltest::textclass::TextClassPages();
    int Index = 0;
    for (const auto& P : Pages) {
        SCOPED_TRACE(P.Name);
        const fs::path File = Dir / ("class" + std::to_string(++Index) + ".pdf");
        vpltest::WriteFile(File, P.Pdf);
        const auto Raw = vpltest::PeerPageTexts(vpltest::TTextPeer::Pdftotext, File, 1, 60, false);
        const auto Mu = vpltest::PeerPageTexts(vpltest::TTextPeer::Mutool, File, 1, 60, false);
        ASSERT_TRUE(Raw.ok && !Raw.pages.empty()) << Raw.error;
        ASSERT_TRUE(Mu.ok && !Mu.pages.empty()) << Mu.error;
        const auto PeerP = vpltest::TextWords(Raw.pages[0]);
        const auto PeerM = vpltest::TextWords(Mu.pages[0]);
        // A class page whose peers disagree shows nothing about us.
        ASSERT_GE(vpltest::WordAgreement(PeerP, PeerM), vpltest::kTextAgreementThreshold)
            << "pdftotext:\n" << Raw.pages[0] << "\nmutool:\n" << Mu.pages[0];

        TVelmoPDF Lib;
        ASSERT_NE(Lib.LoadFromString(P.Pdf, u""), 0);
        ASSERT_EQ(Lib.SelectPage(1), 1);
        for (int Option : P.Options) {
            const std::u16string Ours = Lib.GetPageText(Option);
            const auto Words = vpltest::TextWords(Ours);
            const double VsP = vpltest::WordAgreement(Words, PeerP);
            const double VsM = vpltest::WordAgreement(Words, PeerM);
            EXPECT_GE(VsP, vpltest::kTextAgreementThreshold)
                << "option " << Option << " against pdftotext\nours:\n"
                << velmo::WideToUTF8(Ours) << "\npdftotext:\n" << Raw.pages[0];
            EXPECT_GE(VsM, vpltest::kTextAgreementThreshold)
                << "option " << Option << " against mutool\nours:\n"
                << velmo::WideToUTF8(Ours) << "\nmutool:\n" << Mu.pages[0];
            if (P.Check) {
                const std::string Wrong = P.Check(Option, Ours);
                EXPECT_TRUE(Wrong.empty()) << "option " << Option << ": " << Wrong;
            }
        }
    }
}

}  // namespace
}  // namespace velmo
