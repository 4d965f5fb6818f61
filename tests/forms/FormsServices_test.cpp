// The engine services lend the renderers they make the forms library's
// collecting funnel and stamp pictures; a renderer made without them keeps
// the base funnel and draws no stamp picture.
#include <gtest/gtest.h>

#include <memory>

#include "document/EngineServices.h"
#include "fonts/FontCollection.h"
#include "forms/Annots.h"
#include "forms/Stamps.h"
#include "forms/TextFunnel.h"
#include "render/Renderer.h"
#include "render/TextFunnelBase.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

TEST(FormsServices, RenderersOfTheEngineServicesGetTheFormsLibrarysServices) {
    const TPDFEngineServices* Services = vpltest::EngineServices();
    std::unique_ptr<TPDFFontCollectionBase> Fonts = NewPageFontCollection(Services);
    std::unique_ptr<TPDFRendererBase> Made = NewPageRenderer(Services, Fonts.get());
    auto* R = dynamic_cast<TPDFRenderer*>(Made.get());
    ASSERT_NE(R, nullptr);
    EXPECT_NE(dynamic_cast<TPDFTextFunnel*>(R->TextFunnel()), nullptr);

    const std::string Sold = GetStampAppearanceContent("Sold");
    ASSERT_FALSE(Sold.empty());
    ASSERT_TRUE(Services->StampAppearance);
    EXPECT_EQ(Services->StampAppearance("Sold"), Sold);
    ASSERT_NE(R->RenderServices(), nullptr);
    ASSERT_TRUE(R->RenderServices()->StampPicture);
    EXPECT_EQ(R->RenderServices()->StampPicture("Sold"), Sold);

    // The page's annotation list, made by the engine services' factory.
    EXPECT_NE(dynamic_cast<TPDFAnnots*>(NewPageAnnots(Services).get()), nullptr);

    // Without them: the base funnel, which is no collecting one.
    TPDFFontCollection Plain;
    TPDFRenderer Bare(&Plain, nullptr);
    EXPECT_EQ(Bare.RenderServices(), nullptr);
    ASSERT_NE(Bare.TextFunnel(), nullptr);
    EXPECT_EQ(dynamic_cast<TPDFTextFunnel*>(Bare.TextFunnel()), nullptr);
}

}  // namespace
}  // namespace velmo
