// This test program links the library interface alone (see
// tests/CMakeLists.txt), as every program using the library does: what the
// forms library installs at start-up must be in place before main.
#include <gtest/gtest.h>

#include <memory>

#include "document/EngineServices.h"
#include "forms/Annots.h"
#include "forms/Stamps.h"
#include "forms/TextFunnel.h"
#include "render/Renderer.h"
#include "render/TextFunnelBase.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

TEST(FormsServices, ProgramsOfTheLibraryInterfaceHaveThemFromStartUp) {
    std::unique_ptr<TPDFTextFunnelBase> Funnel = NewTextFunnel();
    EXPECT_NE(dynamic_cast<TPDFTextFunnel*>(Funnel.get()), nullptr);

    const std::string Sold = GetStampAppearanceContent("Sold");
    ASSERT_FALSE(Sold.empty());
    const TPDFEngineServices* Services = vpltest::EngineServices();
    ASSERT_TRUE(Services->StampAppearance);
    EXPECT_EQ(Services->StampAppearance("Sold"), Sold);
    ASSERT_TRUE(StampPictureSource());
    EXPECT_EQ(StampPictureSource()("Sold"), Sold);

    // The page's annotation list, made by the engine services' factory.
    EXPECT_NE(dynamic_cast<TPDFAnnots*>(NewPageAnnots(Services).get()), nullptr);
}

}  // namespace
}  // namespace velmo
