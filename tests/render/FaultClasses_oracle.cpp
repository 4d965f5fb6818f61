// Pages of the classes of wrong pages mended in the renderer, drawn by us
// and by the peers (mutool, pdftoppm); each render must agree with a peer.
// Link borders are not here: mutool draws none and pdftoppm centres them on
// the rectangle's edge, while ours lie inside it (a pixel test covers them).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/render/FaultClassFixtures.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

void ExpectAgrees(const std::string& Label, const std::string& Pdf) {
    VPL_REQUIRE_TOOL("mutool");
    VPL_REQUIRE_TOOL("pdftoppm");
    vpltest::InstallPageRenderServices();
    vpltest::TRenderCache cache;
    vpltest::TempDir tmp;
    const fs::path file = tmp / (Label + ".pdf");
    vpltest::WriteFile(file, Pdf);
    vpltest::ExpectPageAgreesWithPeers(cache, file, 72, Label);
}

}  // namespace

TEST(FaultClassPages, StandardFontsWithoutPrograms) {
    ExpectAgrees("standard_fonts", vpltest::faultclass::StandardFontsWithoutPrograms());
}
