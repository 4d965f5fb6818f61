// The renderer's services also give pages collections that analyse fonts.
#include <gtest/gtest.h>

#include "document/EngineServices.h"
#include "document/PageServices.h"
#include "document/PatternBase.h"
#include "fonts/FontCollection.h"
#include "render/MetafilePattern.h"
#include "render/Renderer.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

TEST(RendererServices, PagesGetRenderersAndFontCollections) {
    const std::unique_ptr<TPDFEngineServices> services = vpltest::MakeEngineServices();
    auto fonts = NewPageFontCollection(services.get());
    EXPECT_NE(dynamic_cast<TPDFFontCollection*>(fonts.get()), nullptr);
    auto renderer = NewPageRenderer(services.get(), fonts.get());
    EXPECT_NE(dynamic_cast<TPDFRenderer*>(renderer.get()), nullptr);
    EXPECT_EQ(renderer->FFontCol, fonts.get());
    renderer.reset();
}

TEST(RendererServices, MetafileBrushesBecomeRendererPatterns) {
    const std::unique_ptr<TPDFEngineServices> services = vpltest::MakeEngineServices();
    ASSERT_TRUE(services->NewPattern);
    TPDFStructure s;
    auto pattern = NewPatternObject(services.get(), &s, "VPLP7");
    ASSERT_NE(dynamic_cast<TPDFPattern*>(pattern.get()), nullptr);
    EXPECT_EQ(pattern->Name(), "VPLP7");
}

TEST(RendererServices, RenderTellsTheFontsAboutThePass) {
    TPDFFontCollection fonts;
    TPDFRenderer r(&fonts, vpltest::RenderServices());
    const struct {
        TPDFRenderDest Dest;
        bool Direct;
        bool Funnel, DirectAfter;
    } passes[] = {
        {rdTextFunnel, false, true, false},
        {rdBitmap, true, false, true},
        {rdBitmap, false, false, true},  // the renderer never clears it
    };
    for (const auto& p : passes) {
        r.FDestination = p.Dest;
        r.GDIPlusSettings().DirectFonts = p.Direct;
        r.Render();
        EXPECT_EQ(fonts.FUsingTextFunnel, p.Funnel);
        EXPECT_EQ(fonts.FDirectFonts, p.DirectAfter);
    }
}

}  // namespace
}  // namespace velmo
