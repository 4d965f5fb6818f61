// A stamp annotation without an appearance draws the built-in picture of its
// name within its rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "render/Renderer.h"
#include "tests/render/RendererTestKit.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

using namespace rendertest;

// The stamps' colours and their shadow's as PixelAt gives them.
constexpr uint32_t kGreen = 0x40F200;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kShadow = 0xCCCCCC;
constexpr uint32_t kWhite = 0xFFFFFF;

bool Near(uint32_t A, uint32_t B) {
    for (int S = 0; S < 24; S += 8)
        if (std::abs(int((A >> S) & 0xFF) - int((B >> S) & 0xFF)) > 2) return false;
    return true;
}

struct TCounts {
    int Colour = 0, Shadow = 0, Outside = 0;
    // Bounds of the pixels in the stamp's colour.
    int MinX = 1000, MaxX = -1, MinY = 1000, MaxY = -1;
};

// Renders a 200 × 100 page with one stamp over [20 30 170 63] at 144 dpi
// and counts its pixels: in the stamp's colour, in the shadow's, and any not
// white outside the rectangle.
TCounts RenderStamp(const char* Name, uint32_t Colour) {
    TPage P("", {0, 0, 200, 100});
    TPDFArray* Annots = P.S.NewArray();
    P.Page->Add("Annots", Annots);
    TPDFDictionary* A = P.S.NewDictionary();
    A->Add("Type", P.S.NewName("Annot"));
    A->Add("Subtype", P.S.NewName("Stamp"));
    A->Add("Rect", P.S.NewDoubleArray({20, 30, 170, 63}));
    if (Name != nullptr) A->Add("Name", P.S.NewName(Name));
    P.Objects[10] = A;
    Annots->Add(P.Ref(10));

    TPDFRenderer R(nullptr, vpltest::RenderServices());
    P.Attach(R);
    R.SetDPI(144);
    R.Render();
    EXPECT_EQ(R.ErrorDesc(), "");
    TBitmap& B = *R.Bitmap();
    TCounts C;
    // The rectangle spans x 40..340 and, from the top, y 74..140 in pixels.
    for (int Y = 0; Y < 200; ++Y) {
        for (int X = 0; X < 400; ++X) {
            const uint32_t Px = PixelAt(B, X, Y);
            const bool Inside = X >= 40 && X < 340 && Y >= 74 && Y < 140;
            if (!Inside) {
                C.Outside += Px != kWhite;
                continue;
            }
            if (Near(Px, Colour)) {
                ++C.Colour;
                C.MinX = std::min(C.MinX, X), C.MaxX = std::max(C.MaxX, X);
                C.MinY = std::min(C.MinY, Y), C.MaxY = std::max(C.MaxY, Y);
            }
            C.Shadow += Near(Px, kShadow);
        }
    }
    return C;
}

TEST(StampRendering, StampWithoutAppearanceDrawsItsPictureInItsRectangle) {
    struct {
        const char* Name;
        uint32_t Colour;
    } const Cases[] = {{"Approved", kGreen}, {"TopSecret", kRed}, {nullptr, kRed}};
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.Name ? K.Name : "(no name: Draft)");
        const TCounts C = RenderStamp(K.Name, K.Colour);
        EXPECT_GT(C.Colour, 2000);
        EXPECT_GT(C.Shadow, 50);
        EXPECT_EQ(C.Outside, 0);
        // The picture's 120 × 33 box fits the rectangle's height, at its
        // left: the frame reaches close to the box's sides.
        EXPECT_LE(C.MinX, 43);
        EXPECT_GE(C.MaxX, 276);
        EXPECT_LE(C.MaxX, 280);
        EXPECT_LE(C.MinY, 78);
        EXPECT_GE(C.MaxY, 136);
    }
}

}  // namespace
}  // namespace velmo
