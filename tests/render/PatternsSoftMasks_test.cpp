// Graphics-state parameter dictionaries, soft masks, pattern digests and
// the pattern cache, and the shading rasteriser's limits: pages made in
// memory and drawn through the default model.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/metafile/MetafileReplay.h"
#include "render/PatternDigest.h"
#include "render/ShadingRaster.h"
#include "render/SoftMask.h"
#include "tests/render/RendererTestKit.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

using rendertest::TPage;

// A page whose objects are given as text: "<< … >>" dictionaries, or
// streams as a dictionary and content.
struct TObjectPage : TPage {
    explicit TObjectPage(const std::string& Content, std::vector<double> Box = {0, 0, 100, 100})
        : TPage(Content, std::move(Box)) {}
    void Object(int32_t Num, const std::string& Dict) { Objects[Num] = S.Decode(Dict); }
    void StreamObject(int32_t Num, const std::string& Dict, const std::string& Data) {
        Objects[Num] = S.NewStreamWithDict(Data, ObjAs<TPDFDictionary>(S.Decode(Dict)));
    }
    void Resource(const std::string& Kind, const std::string& Dict) {
        Resources->Add(Kind, S.Decode(Dict));
    }
    // Draws the page at 72 DPI; the renderer is kept for inspection.
    // Before sets the renderer up ahead of the drawing.
    TPDFRenderer& Draw(const std::function<void(TPDFRenderer&)>& Before = {},
                       std::shared_ptr<const TPDFRenderServices> Services = nullptr) {
        R = std::make_unique<TPDFRenderer>(nullptr,
                                           Services ? Services : vpltest::RenderServices());
        Attach(*R);
        R->SetDPI(72);
        if (Before) Before(*R);
        R->Render();
        return *R;
    }
    // R, G, B of a pixel of the last drawing.
    std::array<int, 3> At(int X, int Y) {
        const TColor C = R->Bitmap()->GetPixel(X, Y);
        return {int(C & 0xFF), int(C >> 8 & 0xFF), int(C >> 16 & 0xFF)};
    }
    std::unique_ptr<TPDFRenderer> R;
};

// ---- Graphics-state parameters ---------------------------------------------

// The state a form is started from shows what gs left in the state.
TEST(ExtGState, ValuesInTheState) {
    struct TCase {
        const char* Name;
        const char* Dict;
        std::function<void(const TPDFGraphicsState&)> Check;
    } Cases[] = {
        {"alphas", "<< /CA 0.5 /ca 0.25 >>",
         [](const TPDFGraphicsState& S) {
             EXPECT_EQ(S.StrokeAlpha, 0.5);
             EXPECT_EQ(S.FillAlpha, 0.25);
         }},
        {"multiply", "<< /BM /Multiply >>",
         [](const TPDFGraphicsState& S) { EXPECT_EQ(S.BlendMode, bmMultiply); }},
        {"hue outside the library", "<< /BM /Hue >>",
         [](const TPDFGraphicsState& S) { EXPECT_EQ(S.BlendMode, bmHue); }},
        {"blend mode array", "<< /BM [/Multiply] >>",
         [](const TPDFGraphicsState& S) { EXPECT_EQ(S.BlendMode, bmMultiply); }},
        {"blend mode array: the first known mode", "<< /BM [/Foo 7 /Luminosity /Screen] >>",
         [](const TPDFGraphicsState& S) { EXPECT_EQ(S.BlendMode, bmLuminosity); }},
        {"blend mode array of no known mode", "<< /BM [/Foo] >>",
         [](const TPDFGraphicsState& S) { EXPECT_EQ(S.BlendMode, bmNormal); }},
        {"unknown blend mode", "<< /BM /Foo >>",
         [](const TPDFGraphicsState& S) { EXPECT_EQ(S.BlendMode, bmNormal); }},
        {"font", "<< /Font [12 0 R 9] >>",
         [](const TPDFGraphicsState& S) {
             EXPECT_EQ(S.TextFont, "12 0 R");
             EXPECT_EQ(S.TextSize, 9);
         }},
        {"dash", "<< /D [[3 2] 1] >>",
         [](const TPDFGraphicsState& S) {
             EXPECT_EQ(S.DashArray, (std::vector<double>{3, 2}));
             EXPECT_EQ(S.DashPhase, 1);
         }},
        {"soft mask flag", "<< /SMask << /S /Luminosity /G 9 0 R >> >>",
         [](const TPDFGraphicsState& S) { EXPECT_TRUE(S.Softmask); }},
        {"soft mask none", "<< /SMask /None >>",
         [](const TPDFGraphicsState& S) { EXPECT_FALSE(S.Softmask); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TObjectPage P("/G gs /X Do");
        P.Resource("ExtGState", std::string("<< /G ") + C.Dict + " >>");
        P.Resource("XObject", "<< /X 8 0 R >>");
        P.StreamObject(8, "<< /Subtype /Form /BBox [0 0 10 10] >>", "");
        P.StreamObject(9, "<< /Subtype /Form /BBox [0 0 10 10] >>", "");
        C.Check(P.Draw().FInitialState);
    }
}

// ---- Soft masks ----------------------------------------------------------------

TEST(SoftMask, Populate) {
    TPDFStructure S;
    struct TCase {
        const char* Name;
        const char* Dict;
        TVPLSoftmaskType Type;
        int BCLength;
        double In, Out;  // the transfer
    } Cases[] = {
        {"luminosity backdrop", "<< /S /Luminosity /BC [0 0 1] >>", ptLuminosity, 3, 0.25, 0.25},
        {"alpha ignores the backdrop", "<< /S /Alpha /BC [0 0 1] >>", ptAlpha, 0, 0.25, 0.25},
        {"unknown kind", "<< /S /Colour >>", ptAlpha, 0, 0.5, 0.5},
        {"inverting transfer",
         "<< /S /Alpha /TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >>", ptAlpha,
         0, 0.25, 0.75},
        {"transfer of three outputs",
         "<< /S /Alpha /TR << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 0] /N 1 >> >>",
         ptAlpha, 0, 0.25, 0.25},
        {"identity transfer", "<< /S /Alpha /TR /Identity >>", ptAlpha, 0, 0.4, 0.4},
        {"transfer above one held to one",
         "<< /S /Luminosity /TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [3] /N 1 >> >>",
         ptLuminosity, 0, 0.5, 1},
        {"transfer below zero held to zero",
         "<< /S /Luminosity /TR << /FunctionType 2 /Domain [0 1] /C0 [-2] /C1 [0] /N 1 >> >>",
         ptLuminosity, 0, 0.5, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TVPLSoftmask M(nullptr);
        M.Populate(ObjAs<TPDFDictionary>(S.Decode(C.Dict)));
        EXPECT_EQ(M.SoftmaskType(), C.Type);
        EXPECT_EQ(M.GetBCLength(), C.BCLength);
        EXPECT_EQ(M.GetBCArray(3), 0);
        if (C.BCLength == 3) {
            EXPECT_EQ(M.GetBCArray(2), 1);
        }
        const double X = C.In;
        EXPECT_NEAR(M.GetFunctionValue(std::span<const double>(&X, 1)), C.Out, 1e-9);
        // The renderer library's call-back gives the same.
        const TVPLSoftmask& Library = M;
        EXPECT_NEAR(Library.GetFunctionValue(std::vector<double>{X}), C.Out, 1e-9);
    }
}

// A luminosity group of black to white over a red fill on rdBitmap: red
// fading in from white.
TEST(SoftMask, LuminosityGroupMasksWhatFollows) {
    TObjectPage P("/M gs 1 0 0 rg 0 0 100 100 re f");
    P.Resource("ExtGState", "<< /M << /SMask << /S /Luminosity /G 5 0 R >> >> >>");
    P.StreamObject(5,
                   "<< /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >> "
                   "/Resources << /Shading << /S << /ShadingType 2 /ColorSpace /DeviceGray "
                   "/Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] "
                   "/C1 [1] /N 1 >> >> >> >> >>",
                   "/S sh");
    P.Draw();
    EXPECT_EQ(P.R->ErrorDesc(), "");
    const auto Left = P.At(1, 50), Mid = P.At(50, 50), Right = P.At(98, 50);
    EXPECT_GE(Left[1], 245);
    EXPECT_NEAR(Mid[1], 128, 10);
    EXPECT_EQ(Mid[0], 255);
    EXPECT_GE(Right[0], 250);
    EXPECT_LE(Right[1], 8);
}

// The backdrop colour of the group's space shows where the group paints
// nothing; the mask ends with the state that set it.
TEST(SoftMask, BackdropAndEnd) {
    TObjectPage P("q /M gs 0 0 1 rg 0 0 100 50 re f Q 0 0 1 rg 0 50 100 50 re f");
    P.Resource("ExtGState",
               "<< /M << /SMask << /S /Luminosity /BC [0] /G 5 0 R >> >> >>");
    P.StreamObject(5,
                   "<< /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS "
                   "/DeviceGray >> >>",
                   "1 g 0 0 50 100 re f");
    P.Draw();
    EXPECT_EQ(P.At(25, 75)[2], 255);  // masked white: the fill shows
    EXPECT_EQ(P.At(25, 75)[0], 0);
    EXPECT_EQ(P.At(75, 75)[0], 255);  // black backdrop: nothing
    EXPECT_EQ(P.At(75, 25)[0], 0);    // after Q: no mask
}

// A mask group whose content sets the same mask ends with an error text.
TEST(SoftMask, GroupThatSetsItsOwnMask) {
    TObjectPage P("/M gs 1 0 0 rg 0 0 100 100 re f");
    P.Resource("ExtGState", "<< /M 6 0 R >>");
    P.Object(6, "<< /SMask << /S /Alpha /G 5 0 R >> >>");
    P.StreamObject(5,
                   "<< /Subtype /Form /BBox [0 0 100 100] /Resources << /ExtGState << /M 6 0 R "
                   ">> >> >>",
                   "/M gs 0 g 0 0 100 100 re f");
    P.Draw();
    EXPECT_NE(P.R->ErrorDesc().find("refers to itself"), std::string::npos) << P.R->ErrorDesc();
}

// A soft-mask box of fewer than four numbers is no clip.
TEST(SoftMask, ShortBox) {
    TObjectPage P("/M gs 1 0 0 rg 0 0 100 100 re f");
    P.Resource("ExtGState", "<< /M << /SMask << /S /Alpha /G 5 0 R >> >> >>");
    P.StreamObject(5, "<< /Subtype /Form /BBox [0 0 100] >>", "0 g 0 0 100 100 re f");
    P.Draw();
    EXPECT_EQ(P.At(50, 50)[0], 255);
    EXPECT_EQ(P.At(50, 50)[1], 0);
}

// A mask is computed only over the box where it can matter (the clip's,
// and the group's where the mask is 0 around it): every pixel is the one
// the whole page's mask gives, also where a backdrop or a transfer
// function gives the mask a value around its group, under a clip, a
// rotated group, nested masks and a mask set again.
TEST(SoftMask, BoxedMaskMatchesTheWholePageMask) {
    struct TCase {
        const char* Name;
        const char* Content;
        const char* Mask;       // the /SMask dictionary, its group is object 5
        std::string GroupDict;  // more entries of the group's dictionary
        const char* GroupContent;
        // A pixel (top-left origin) and its expected red and green.
        int X, Y, Red, Green;
        // The group's box and the clip reach the page's far corner: its
        // drawing takes the whole page's bitmap.
        bool GroupOverWholePage = false;
        // The mask is not 0 beyond the group's box and no clip cuts the
        // page: the masked drawing takes a layer of the whole page.
        bool LayerOverWholePage = false;
    };
    const std::string Ramp =
        "/Resources << /Shading << /S << /ShadingType 2 /ColorSpace /DeviceGray /Coords [100 0 "
        "140 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >>";
    const TCase Cases[] = {
        {"small masked object on a large page", "/M gs 1 0 0 rg 90 90 60 60 re f", "/S /Luminosity",
         "/BBox [100 100 140 140] /Group << /S /Transparency >> " + Ramp, "/S sh", 95, 205, 255,
         255},
        {"luminosity backdrop: the object shows around the group",
         "/M gs 1 0 0 rg 0 0 400 300 re f", "/S /Luminosity /BC [1]",
         "/BBox [100 100 140 140] /Group << /S /Transparency /CS /DeviceGray >>",
         "0.5 g 110 110 20 20 re f", 300, 50, 255, 0, false, true},
        {"luminosity transfer: black becomes white", "/M gs 1 0 0 rg 0 0 400 300 re f",
         "/S /Luminosity /TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>",
         "/BBox [100 100 140 140] /Group << /S /Transparency >>", "1 g 110 110 20 20 re f", 10, 10,
         255, 0, false, true},
        {"alpha mask whose box is larger than the object", "/M gs 0 0 1 rg 200 150 30 20 re f",
         "/S /Alpha", "/BBox [0 0 400 300]", "0 g 215 160 m 215 170 l 240 170 l 240 160 l f", 220,
         135, 0, 0, true, true},
        {"alpha transfer gives half outside the group", "/M gs 0 0 1 rg 0 0 400 300 re f",
         "/S /Alpha /TR << /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [1] /N 1 >>",
         "/BBox [50 50 60 60]", "0 g 50 50 10 10 re f", 300, 250, 127, 127, false, true},
        {"clipped backdrop mask", "20 20 100 80 re W n /M gs 1 0 0 rg 0 0 400 300 re f",
         "/S /Luminosity /BC [1]",
         "/BBox [100 50 300 250] /Group << /S /Transparency /CS "
         "/DeviceGray >>",
         "0 g 110 60 20 20 re f", 30, 250, 255, 0},
        {"rotated group", "/M gs 0 1 0 rg 100 50 200 200 re f", "/S /Luminosity",
         "/BBox [0 0 60 60] /Matrix [0.8 0.6 -0.6 0.8 200 100] /Group << /S /Transparency >>",
         "0.7 g 5 5 50 50 re f", 10, 10, 255, 255},
        {"nested masks, one set again",
         "q /M gs q /N gs 1 0 0 rg 0 0 400 300 re f /M gs 0 0 1 rg 100 100 50 50 re f Q Q "
         "0 g 0 0 5 5 re f",
         "/S /Luminosity /BC [1]",
         "/BBox [80 80 200 200] /Group << /S /Transparency /CS /DeviceGray >> "
         "/Resources << /ExtGState << /N << /ca 1 >> >> >>",
         "0.25 g 90 90 100 100 re f", 2, 298, 0, 0, false, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Draw = [&](bool WholePage) {
            TObjectPage P(C.Content, {0, 0, 400, 300});
            P.Resource("ExtGState", std::string("<< /M << /SMask << ") + C.Mask +
                                        " /G 5 0 R >> >> /N << /SMask << /S /Luminosity /BC "
                                        "[1] /G 5 0 R >> >> >>");
            P.StreamObject(5, std::string("<< /Subtype /Form ") + C.GroupDict + " >>",
                           C.GroupContent);
            auto Services = std::make_shared<TPDFRenderServices>(*vpltest::RenderServices());
            Services->WholePageSoftMasks = WholePage;
            P.Draw({}, Services);
            EXPECT_EQ(P.R->ErrorDesc(), "");
            std::vector<TColor> Pixels;
            const TBitmap& B = *P.R->Bitmap();
            for (int Y = 0; Y < B.Height(); ++Y)
                for (int X = 0; X < B.Width(); ++X) Pixels.push_back(B.GetPixel(X, Y));
            const auto Spot = P.At(C.X, C.Y);
            EXPECT_EQ(Spot[0], C.Red);
            EXPECT_EQ(Spot[1], C.Green);
            // The group's drawings of the whole-page mask cover the page;
            // a boxed mask's reach no further right and down than the
            // pixels it reads.
            if (WholePage)
                EXPECT_EQ(P.R->FLargestMaskBitmap, 400 * 300);
            else if (C.GroupOverWholePage)
                EXPECT_EQ(P.R->FLargestMaskBitmap, 400 * 300);
            else
                EXPECT_LT(P.R->FLargestMaskBitmap, 400 * 300 * 3 / 4);
            EXPECT_GT(P.R->FLargestMaskBitmap, 0);
            // So does the layer of what the mask covers, when the mask is
            // 0 beyond the box or a clip cuts the page.
            if (WholePage || C.LayerOverWholePage)
                EXPECT_EQ(P.R->FLargestMaskLayer, 400 * 300);
            else
                EXPECT_LT(P.R->FLargestMaskLayer, 400 * 300 * 3 / 4);
            return Pixels;
        };
        const std::vector<TColor> Whole = Draw(true), Boxed = Draw(false);
        ASSERT_EQ(Whole.size(), size_t(400 * 300));
        size_t Differ = 0;
        for (size_t I = 0; I < Whole.size(); ++I) Differ += Whole[I] != Boxed[I];
        EXPECT_EQ(Differ, 0u);
        EXPECT_NE(std::count(Boxed.begin(), Boxed.end(), TColor(0xFFFFFF)),
                  std::ptrdiff_t(Boxed.size()))
            << "the masked drawing shows";
    }
}

// ---- Soft masks where the destination cannot composite ---------------------------

// The masks of the transparency fixtures: a black-to-white luminosity ramp,
// and an alpha group of an opaque disc and a half-transparent bar.
std::string RampGroup(const std::string& MoreResources) {
    return "<< /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency /CS /DeviceRGB >> "
           "/Resources << /Shading << /S0 << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 "
           "200 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> " +
           MoreResources + " >> >>";
}
const std::string kLuminosityRamp = RampGroup("");
const char* const kAlphaShapes =
    "<< /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency >> "
    "/Resources << /ExtGState << /H << /ca 0.5 >> >> >> >>";
const char* const kAlphaShapesContent =
    "0 g 60 50 m 60 72 42 90 20 90 c -2 90 -20 72 -20 50 c -20 28 -2 10 20 10 c 42 10 60 28 60 "
    "50 c f /H gs 120 20 70 60 re f";

struct TMaskCase {
    const char* Name;
    const char* Content;
    const char* State;
    std::string Group;
    const char* GroupContent;
};
const TMaskCase kMaskCases[] = {
    {"luminosity", "0 0 1 rg 0 0 40 100 re f /M gs 1 0 0 rg 0 0 200 100 re f",
     "<< /M << /SMask << /S /Luminosity /G 5 0 R >> >> >>", kLuminosityRamp, "/S0 sh"},
    {"alpha", "q /M gs 0 0.5 0 rg 0 0 200 100 re f Q 0 0 1 rg 0 0 10 10 re f",
     "<< /M << /SMask << /S /Alpha /G 5 0 R >> >> >>", kAlphaShapes, kAlphaShapesContent},
};

// The page drawn on Dest at 96 DPI and brought back as a bitmap: metafiles
// through our player, a device context from its target. UseGDIPlus false
// draws with plain GDI.
TBitmap DrawMasked(const TMaskCase& C, TPDFRenderDest Dest, bool UseGDIPlus, std::string& Error) {
    TObjectPage P(C.Content, {0, 0, 200, 100});
    P.Resource("ExtGState", C.State);
    P.StreamObject(5, C.Group, C.GroupContent);
    TPDFRenderer R(nullptr, vpltest::RenderServices());
    P.Attach(R);
    R.SetDPI(96);
    R.SetDestination(Dest);
    R.GDIPlusSettings().UseGDIPlus = UseGDIPlus;
    TMemoryStream Plus;
    TBitmap Target(267, 133);
    if (Dest == rdEMFPlus) R.SetEMFPlusTarget(&Plus);
    if (Dest == rdDeviceContext) R.SetDeviceContextTarget(Target.Canvas().Handle(), true, 0, 0);
    R.Render();
    Error = R.ErrorDesc();
    TBitmap Back;
    if (Dest == rdBitmap) return *R.Bitmap();
    if (Dest == rdDeviceContext) return Target;
    std::string Data;
    if (Dest == rdEMFPlus) {
        Data = Plus.Bytes();
    } else {
        TMemoryStream Out;
        R.SaveMetafileToStream(Out);
        Data = Out.Bytes();
    }
    std::string Why;
    if (!metafile::ReplayMetafile(Data, Back, &Why)) Error += "replay: " + Why;
    return Back;
}

// Masked drawing on metafiles, device contexts and plain-GDI bitmaps looks
// as the bitmap model draws it: the ramp gives red fading in from white
// over what was drawn before (not an opaque block), the alpha group shows
// its disc and its half-transparent bar.
TEST(SoftMask, DestinationsThatCannotCompositeGetTheMaskedImage) {
    struct TDest {
        const char* Name;
        TPDFRenderDest Dest;
        bool UseGDIPlus;
    } Dests[] = {
        {"EMF", rdEMF, true},           {"EMF plain GDI", rdEMF, false},
        {"WMF", rdWMF, true},           {"EMF+", rdEMFPlus, true},
        {"device context", rdDeviceContext, true},
        {"bitmap plain GDI", rdBitmap, false},
    };
    for (const TMaskCase& C : kMaskCases) {
        std::string Error;
        const TBitmap Reference = DrawMasked(C, rdBitmap, true, Error);
        ASSERT_EQ(Error, "") << C.Name;
        for (const TDest& D : Dests) {
            SCOPED_TRACE(std::string(C.Name) + " on " + D.Name);
            const TBitmap Got = DrawMasked(C, D.Dest, D.UseGDIPlus, Error);
            EXPECT_EQ(Error, "");
            const auto Cmp = vpltest::CompareRenders(vpltest::RasterFromBitmap(Got),
                                                     vpltest::RasterFromBitmap(Reference));
            EXPECT_TRUE(Cmp.similar) << vpltest::DescribeComparison(Cmp);
            auto At = [&](int X, int Y) {
                const TColor P = Got.GetPixel(X, Y);
                return std::array<int, 3>{int(P & 0xFF), int(P >> 8 & 0xFF), int(P >> 16 & 0xFF)};
            };
            if (std::string(C.Name) == "luminosity") {
                EXPECT_GE(At(2, 66)[2], 240);   // the blue drawn before, beneath a clear mask
                EXPECT_LE(At(2, 66)[0], 20);
                EXPECT_GE(At(66, 66)[1], 140);  // a third along: light
                EXPECT_EQ(At(66, 66)[0], 255);
                EXPECT_NEAR(At(133, 66)[1], 128, 12);  // half way: half
                EXPECT_GE(At(264, 66)[0], 245);  // the right end: red
                EXPECT_LE(At(264, 66)[1], 12);
            } else {
                EXPECT_LE(At(27, 66)[0], 10);  // the disc: green
                EXPECT_NEAR(At(27, 66)[1], 128, 4);
                EXPECT_NEAR(At(206, 66)[0], 128, 6);  // the bar: half
                EXPECT_EQ(At(100, 66), (std::array<int, 3>{255, 255, 255}));
                EXPECT_EQ(At(3, 129), (std::array<int, 3>{0, 0, 255}));  // after Q: drawn
            }
        }
    }
}

// A masked fill inside a tiling cell of a metafile page: the cell is drawn
// with its mask, and a cell that reaches itself through its mask group ends
// with the error text.
TEST(SoftMask, MaskInsideAPatternCellKeepsTheNestingGuard) {
    auto Draw = [](const char* GroupContent, std::string& Error) {
        TObjectPage P("/Pattern cs /P scn 0 0 200 100 re f", {0, 0, 200, 100});
        P.Resource("Pattern", "<< /P 6 0 R >>");
        P.StreamObject(6,
                       "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 200 100] "
                       "/XStep 200 /YStep 100 /Resources << /ExtGState << /M << /SMask << /S "
                       "/Luminosity /G 5 0 R >> >> >> >> >>",
                       "/M gs 1 0 0 rg 0 0 200 100 re f");
        P.StreamObject(5, RampGroup("/Pattern << /P 6 0 R >>"), GroupContent);
        TPDFRenderer R(nullptr, vpltest::RenderServices());
        P.Attach(R);
        R.SetDPI(72);
        R.SetDestination(rdEMF);
        R.Render();
        Error = R.ErrorDesc();
        TMemoryStream Out;
        R.SaveMetafileToStream(Out);
        TBitmap Back;
        std::string Why;
        EXPECT_TRUE(metafile::ReplayMetafile(Out.Bytes(), Back, &Why)) << Why;
        return Back;
    };
    std::string Error;
    const TBitmap B = Draw("/S0 sh", Error);
    EXPECT_EQ(Error, "");
    ASSERT_GE(B.Width(), 198);
    EXPECT_GE(int(B.GetPixel(3, 50) >> 8 & 0xFF), 235);  // white at the left
    EXPECT_GE(int(B.GetPixel(196, 50) & 0xFF), 240);      // red at the right
    EXPECT_LE(int(B.GetPixel(196, 50) >> 8 & 0xFF), 20);
    Draw("/Pattern cs /P scn 0 0 200 100 re f", Error);
    EXPECT_NE(Error.find("refers to itself"), std::string::npos) << Error;
}

// ---- Pattern digests -------------------------------------------------------------

std::unique_ptr<TVPLPattern> Digest(TPDFStructure& S, const std::string& Dict) {
    auto P = std::make_unique<TVPLPattern>(nullptr);
    P->Populate(ObjAs<TPDFDictionary>(S.Decode(Dict)), nullptr, nullptr);
    return P;
}

TEST(PatternDigest, Ramps) {
    TPDFStructure S;
    const std::string T2 = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
    struct TCase {
        const char* Name;
        std::string Dict;
        TVPLPatternType Kind;
        int Stops;
    } Cases[] = {
        {"type 2 function",
         "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function " + T2 + " >>",
         ptAxial, 2},
        {"type 3 of two type 2",
         "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function << "
         "/FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [" +
             T2 + " " + T2 + "] >> >>",
         ptAxial, 6},
        {"curved type 2",
         "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function << "
         "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 2 >> >>",
         ptAxial, kCurvedRampStops},
        {"gray", "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function << "
                 "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>",
         ptAxial, 2},
        {"radial", "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 0 0 0 1] /Function " +
                       T2 + " >>",
         ptRadial, 2},
        {"wrong outputs",
         "<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 1 0] /Function " + T2 + " >>",
         ptUnknown, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto P = Digest(S, C.Dict);
        EXPECT_EQ(P->FPatternType, C.Kind);
        EXPECT_EQ(P->GetRGBCount(), C.Stops);
        if (C.Stops == 2 && C.Kind == ptAxial && std::string(C.Name) != "gray") {
            EXPECT_EQ(P->GetRGB(0, 0), 1);
            EXPECT_EQ(P->GetRGB(2, 1), 1);
        }
    }
}

TEST(PatternDigest, TilingCellsAndAccessors) {
    TPDFStructure S;
    auto P = Digest(S, "<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [10 20 0 0] "
                       "/XStep 7 /Matrix [2 0 0 2 5 6] >>");
    EXPECT_EQ(P->FPatternType, ptColorTile);
    EXPECT_EQ(P->FPDFPatternType, ptTiling);
    EXPECT_EQ(P->GetPaintType(), 2);
    EXPECT_EQ(P->GetBBox(0), 0);
    EXPECT_EQ(P->GetBBox(3), 20);
    EXPECT_EQ(P->GetStep(0), 7);
    EXPECT_EQ(P->GetStep(1), 20);  // no /YStep: the box height
    EXPECT_EQ(P->GetStep(2), 1);
    EXPECT_EQ(P->GetCoords(6), 0);
    EXPECT_EQ(P->GetMatrix(4), 5);
    EXPECT_EQ(P->GetMatrix(6), 0);
    EXPECT_EQ(P->GetExtend(2), 0);
    auto Bad = Digest(S, "<< /PatternType 1 /TilingType 4 /BBox [0 0 1 1] >>");
    EXPECT_EQ(Bad->FPatternType, ptUnknown);
}

// Two scn of one pattern give one cached digest; an uncoloured cell is
// cached per colour, and each colour paints.
TEST(PatternDigest, CachePerPatternAndColour) {
    TObjectPage P(
        "/Pattern cs /P scn 0 0 50 50 re f /P scn 50 0 50 50 re f "
        "/CS0 cs 1 0 0 /U scn 0 50 50 50 re f 0 0 1 /U scn 50 50 50 50 re f 1 0 0 /U scn");
    P.Resource("Pattern", "<< /P 5 0 R /U 6 0 R >>");
    P.Resource("ColorSpace", "<< /CS0 [/Pattern /DeviceRGB] >>");
    P.StreamObject(5,
                   "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                   "/YStep 10 >>",
                   "0 1 0 rg 0 0 10 10 re f");
    P.StreamObject(6,
                   "<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                   "/YStep 10 >>",
                   "0 1 0 rg 0 0 10 10 re f");
    TPDFRenderer& R = P.Draw();
    EXPECT_EQ(R.ErrorDesc(), "");
    EXPECT_EQ(R.FPatterns.size(), 3u);
    EXPECT_EQ(P.At(25, 75), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(P.At(75, 75), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(P.At(25, 25), (std::array<int, 3>{255, 0, 0}));  // the scn colour, not the cell's
    EXPECT_EQ(P.At(75, 25), (std::array<int, 3>{0, 0, 255}));
}

// A tiling cell is drawn once per pattern, colour (uncoloured cells) and
// size in device pixels, however often the content chooses it.
TEST(PatternCache, CellDrawnOncePerPatternColourAndScale) {
    auto Repeat = [](const std::string& Piece, int Count) {
        std::string Out;
        for (int I = 0; I < Count; ++I) Out += Piece;
        return Out;
    };
    const char* Coloured =
        "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 >>";
    const char* Uncoloured =
        "<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 >>";
    struct TCase {
        const char* Name;
        std::string Content;
        const char* Cell;
        int64_t Draws;
        std::array<int, 3> At50;
    } Cases[] = {
        {"one pattern chosen 2000 times", Repeat("/Pattern cs /P scn 40 40 20 20 re f ", 2000),
         Coloured, 1, {0, 255, 0}},
        {"uncoloured, two colours 1000 times each",
         Repeat("/CS0 cs 1 0 0 /P scn 40 40 20 20 re f 0 0 1 /P scn 40 40 20 20 re f ", 1000),
         Uncoloured, 2, {0, 0, 255}},
        {"same size in a form", "/Pattern cs /P scn 40 40 20 20 re f /Fm Do", Coloured, 1,
         {0, 255, 0}},
        {"twice the size in a scaled form",
         "/Pattern cs /P scn 0 0 10 10 re f q 2 0 0 2 0 0 cm /Fm Do Q", Coloured, 2,
         {0, 255, 0}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TObjectPage P(C.Content);
        P.Resource("Pattern", "<< /P 5 0 R >>");
        P.Resource("ColorSpace", "<< /CS0 [/Pattern /DeviceRGB] >>");
        P.Resource("XObject", "<< /Fm 6 0 R >>");
        P.StreamObject(5, C.Cell, "0 1 0 rg 0 0 10 10 re f");
        P.StreamObject(6,
                       "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] "
                       "/Resources << /Pattern << /P 5 0 R >> >> >>",
                       "/Pattern cs /P scn 20 20 10 10 re f");
        const double Start = vpltest::ThreadSeconds();
        TPDFRenderer& R = P.Draw();
        EXPECT_EQ(R.ErrorDesc(), "");
        EXPECT_EQ(R.FPatternCellRenders, C.Draws);
        EXPECT_EQ(P.At(50, 50), C.At50);
        EXPECT_LT(vpltest::ThreadSeconds() - Start, 20.0);
    }
}

// Text extraction and the image list read a page without a device: a
// tiling pattern is looked up for them but its cell is never drawn, however
// many fills choose it.
TEST(PatternCache, NoCellDrawnWithoutADevice) {
    struct TCase {
        TPDFRenderDest Dest;
        int64_t Draws;
    } Cases[] = {{rdBitmap, 2}, {rdTextFunnel, 0}, {rdImageList, 0}};
    std::string Content;
    for (int I = 0; I < 200; ++I)
        Content += "/Pattern cs /P" + std::to_string(I % 2) + " scn " + std::to_string(I % 50 * 2) +
                   " " + std::to_string(I / 50 * 20) + " 2 20 re f ";
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Dest));
        TObjectPage P(Content);
        P.Resource("Pattern", "<< /P0 5 0 R /P1 6 0 R >>");
        const char* Dict =
            "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 2 2] /XStep 2 /YStep 2 >>";
        P.StreamObject(5, Dict, "1 0 0 rg 0 0 1 1 re f");
        P.StreamObject(6, Dict, "0 0 1 rg 0 0 2 1 re f");
        TPDFRenderer& R = P.Draw([&](TPDFRenderer& Fresh) { Fresh.SetDestination(C.Dest); });
        EXPECT_EQ(R.ErrorDesc(), "");
        EXPECT_EQ(R.FPatternCellRenders, C.Draws);
        EXPECT_EQ(R.FPatterns.size(), 2u);
    }
}

// A cell measured in units far smaller than points (a cell a million units
// wide scaled down to a few points) is drawn at its few device pixels, not
// as a bitmap thousands of pixels wide.
TEST(PatternCache, HugeUnitCellDrawnAtItsDeviceSize) {
    TObjectPage P("/Pattern cs /P scn 0 0 100 100 re f");
    P.Resource("Pattern", "<< /P 5 0 R >>");
    P.StreamObject(5,
                   "<< /PatternType 1 /PaintType 1 /TilingType 3 /BBox [0 0 1016000 1016000] "
                   "/XStep 1016000 /YStep 1016000 /Matrix [0.000008 0 0 0.000008 0 0] >>",
                   "0 1 0 rg 0 0 508000 1016000 re f 0 0 1 rg 508000 0 508000 1016000 re f");
    TPDFRenderer& R = P.Draw();
    EXPECT_EQ(R.ErrorDesc(), "");
    ASSERT_EQ(R.FPatterns.size(), 1u);
    // About 8 pixels across, drawn at most ten times finer.
    EXPECT_GT(R.FPatterns[0]->FTilePixelWidth, 0);
    EXPECT_LE(R.FPatterns[0]->FTilePixelWidth, 100);
    EXPECT_LE(R.FPatterns[0]->FTilePixels.size(), 100u * 100u);
    // The cell's halves repeat every 8.128 points.
    EXPECT_EQ(P.At(1, 50), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(P.At(6, 50), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(P.At(9, 50), (std::array<int, 3>{0, 255, 0}));
}

// Over the cap on the cells' pixels the least recently used cell goes, and
// is drawn again when chosen again; a cell that a saved state or the device
// still holds stays and paints after Q.
TEST(PatternCache, PixelCapEvictsOldCells) {
    struct TCase {
        const char* Name;
        const char* Content;
        double CapInCells;  // 0: the default cap
        int64_t Draws;
        std::array<int, 3> At5, At95;
    } Cases[] = {
        {"uncapped: three cells",
         "q /Pattern cs /A scn 0 0 10 10 re f Q q /Pattern cs /B scn 40 40 10 10 re f Q "
         "q /Pattern cs /C scn 50 50 10 10 re f Q q /Pattern cs /A scn 90 90 10 10 re f Q",
         0, 3, {255, 0, 0}, {255, 0, 0}},
        {"room for one cell: A drawn again",
         "q /Pattern cs /A scn 0 0 10 10 re f Q q /Pattern cs /B scn 40 40 10 10 re f Q "
         "q /Pattern cs /C scn 50 50 10 10 re f Q q /Pattern cs /A scn 90 90 10 10 re f Q",
         1.5, 4, {255, 0, 0}, {255, 0, 0}},
        {"a saved state keeps its cell",
         "/Pattern cs /A scn q 0 g q /Pattern cs /B scn Q q /Pattern cs /C scn Q Q "
         "0 0 10 10 re f /Pattern cs /B scn 90 90 10 10 re f",
         1.5, 4, {255, 0, 0}, {0, 255, 0}},
    };
    // The pixels of one drawn cell, measured on the first, uncapped case.
    size_t CellPixels = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TObjectPage P(C.Content);
        P.Resource("Pattern", "<< /A 5 0 R /B 6 0 R /C 7 0 R >>");
        const char* Dict =
            "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
            "/YStep 10 >>";
        P.StreamObject(5, Dict, "1 0 0 rg 0 0 10 10 re f");
        P.StreamObject(6, Dict, "0 1 0 rg 0 0 10 10 re f");
        P.StreamObject(7, Dict, "0 0 1 rg 0 0 10 10 re f");
        TPDFRenderer& R = P.Draw([&](TPDFRenderer& Fresh) {
            if (C.CapInCells > 0) Fresh.FTileCachePixelCap = size_t(C.CapInCells * CellPixels);
        });
        EXPECT_EQ(R.ErrorDesc(), "");
        EXPECT_EQ(R.FPatternCellRenders, C.Draws);
        EXPECT_EQ(P.At(5, 95), C.At5);   // bitmap rows run downwards
        EXPECT_EQ(P.At(95, 5), C.At95);
        if (C.CapInCells == 0) {
            CellPixels = R.FTileCachePixels / 3;
            ASSERT_GT(CellPixels, 0u);
        } else {
            // Over the cap only while every cell in it is held.
            EXPECT_LE(R.FTileCachePixels, 2 * CellPixels);
        }
    }
}

// A pattern whose cell fills with itself, directly or through another
// pattern, ends with an error text; a cell of no size paints nothing.
TEST(PatternDigest, RecursionAndEmptyCells) {
    for (const char* Cell : {"/Pattern cs /P scn 0 0 10 10 re f", "/Pattern cs /Q scn 0 0 10 10 re f"}) {
        SCOPED_TRACE(Cell);
        TObjectPage P("/Pattern cs /P scn 0 0 100 100 re f");
        P.Resource("Pattern", "<< /P 5 0 R >>");
        P.Object(7, "<< /P 5 0 R /Q 6 0 R >>");
        P.StreamObject(5,
                       "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                       "/YStep 10 /Resources << /Pattern 7 0 R >> >>",
                       Cell);
        P.StreamObject(6,
                       "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                       "/YStep 10 /Resources << /Pattern 7 0 R >> >>",
                       "/Pattern cs /P scn 0 0 10 10 re f");
        P.Draw();
        EXPECT_NE(P.R->ErrorDesc().find("skipped"), std::string::npos) << P.R->ErrorDesc();
    }
    for (const char* Steps : {"/XStep 0 /YStep 10", "/XStep -10 /YStep 10", "/XStep 10 /YStep 0"}) {
        SCOPED_TRACE(Steps);
        TObjectPage P("/Pattern cs /P scn 0 0 100 100 re f");
        P.Resource("Pattern", "<< /P 5 0 R >>");
        P.StreamObject(5,
                       std::string("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] ") +
                           Steps + " >>",
                       "1 0 0 rg 0 0 10 10 re f");
        P.Draw();
        EXPECT_EQ(P.At(50, 50), (std::array<int, 3>{255, 255, 255}));
    }
}

// A pattern chosen in the page keeps the page's space after a cm; sh uses
// the current one. /Background paints for pattern fills, not for sh.
TEST(PatternDigest, PlacementAndBackground) {
    const std::string Shading =
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 25 0] /Background [0 1 0] "
        "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 0 0] /N 1 >> >>";
    {
        TObjectPage P("2 0 0 2 0 0 cm /Pattern cs /P scn 0 0 50 50 re f");
        P.Resource("Pattern", "<< /P << /PatternType 2 /Shading " + Shading + " >> >>");
        P.Draw();
        EXPECT_EQ(P.At(10, 50), (std::array<int, 3>{255, 0, 0}));  // on the axis
        EXPECT_EQ(P.At(75, 50), (std::array<int, 3>{0, 255, 0}));  // beyond it: background
    }
    {
        TObjectPage P("2 0 0 2 0 0 cm /S sh");
        P.Resource("Shading", "<< /S " + Shading + " >>");
        P.Draw();
        EXPECT_EQ(P.At(40, 50), (std::array<int, 3>{255, 0, 0}));  // axis 0 … 50 on the device
        EXPECT_EQ(P.At(75, 50), (std::array<int, 3>{255, 255, 255}));
    }
}

// ---- The shading rasteriser's limits -------------------------------------------

TEST(ShadingRaster, RefusesAndStops) {
    TVPLShading S;
    S.ShadingType = 4;
    S.Components = 3;
    S.ToRGB = [](const double* V, int32_t N) { return 0xFF0000u; };
    S.BitsPerCoordinate = 8;
    S.BitsPerComponent = 8;
    S.BitsPerFlag = 8;
    S.Decode = {0, 10, 0, 10, 0, 1, 0, 1, 0, 1};
    std::vector<uint32_t> Px;
    // Data that ends inside a vertex draws what was complete.
    S.Data = std::string("\0\0\0\xff\0\0\0\x0a\0\0\0\0\0\0\x0a\x0a", 16);
    EXPECT_TRUE(RasteriseShading(S, IdentityXForm, 0, 0, 10, 10, Px));
    // A box beyond the cap, a singular matrix, a bad bit depth.
    EXPECT_FALSE(RasteriseShading(S, IdentityXForm, 0, 0, 1 << 14, 1 << 14, Px));
    EXPECT_TRUE(Px.empty());
    EXPECT_FALSE(RasteriseShading(S, TPDFXForm{0, 0, 0, 0, 0, 0}, 0, 0, 10, 10, Px));
    S.BitsPerCoordinate = 7;
    EXPECT_FALSE(RasteriseShading(S, IdentityXForm, 0, 0, 10, 10, Px));
    // Many large patches stop at the work cap.
    TVPLShading C = S;
    C.ShadingType = 6;
    C.BitsPerCoordinate = 8;
    C.Data.assign(37 * 2000, '\0');
    for (size_t I = 0; I < C.Data.size(); I += 37) C.Data[I + 5] = char(0xFF);
    EXPECT_FALSE(RasteriseShading(C, TPDFXForm{1000, 0, 0, 1000, 0, 0}, 0, 0, 64, 64, Px));
    // A ramp of one stop paints its colour.
    TVPLShading A;
    A.ShadingType = 2;
    A.Components = 3;
    A.ToRGB = S.ToRGB;
    A.Coords = {0, 0, 10, 0, 0, 0};
    A.Extend = {true, true};
    A.Ramp = {0x112233};
    ASSERT_TRUE(RasteriseShading(A, IdentityXForm, 0, 0, 10, 1, Px));
    EXPECT_EQ(Px[5], 0xFF112233u);
    EXPECT_EQ(Px[0], 0xFF112233u);
    // An axis whose length overflows puts every pixel at a parameter that is
    // not a number; it paints the first stop instead of indexing anywhere.
    A.Coords = {-1e200, 0, 1e200, 0, 0, 0};
    A.Ramp = {0x112233, 0x445566};
    ASSERT_TRUE(RasteriseShading(A, IdentityXForm, 0, 0, 10, 1, Px));
    EXPECT_EQ(Px[5], 0xFF112233u);
}

// ---- Work kept across fills ----------------------------------------------------

// A function of one input that counts its evaluations: t → (t, 1 - t, K).
class TCountingFunction final : public TPDFFunction {
public:
    explicit TCountingFunction(double K) : TPDFFunction(4, nullptr, {}), FK(K) {
        FDomain = {0, 1};
        FRange = {0, 1, 0, 1, 0, 1};
        FInputValueCount = 1;
        FOutputValueCount = 3;
    }
    int64_t Calls = 0;

protected:
    void Evaluate(std::span<const double> X, std::span<double> Y) override {
        ++Calls;
        const double V[3] = {X[0], 1 - X[0], FK};
        for (size_t I = 0; I < Y.size() && I < 3; ++I) Y[I] = V[I];
    }

private:
    double FK;
};

// The colour table of an axial shading is sampled from its function once
// and used by every later fill, whatever part of the page it covers; a
// shading copied, or given another function, samples its own.
TEST(ShadingRaster, FunctionSampledOnceForManyFills) {
    auto F = std::make_shared<TCountingFunction>(0);
    TVPLShading S;
    S.ShadingType = 2;
    S.Components = 3;
    S.Coords = {0, 0, 100, 0, 0, 0};
    S.Extend = {true, true};
    S.Functions = {F};
    S.ToRGB = [](const double* V, int32_t N) {
        auto B = [](double C) { return uint32_t(std::lround(std::clamp(C, 0.0, 1.0) * 255)); };
        return N >= 3 ? B(V[0]) << 16 | B(V[1]) << 8 | B(V[2]) : 0u;
    };
    std::vector<uint32_t> First, Px;
    ASSERT_TRUE(RasteriseShading(S, IdentityXForm, 0, 0, 100, 4, First));
    const int64_t Once = F->Calls;
    EXPECT_GT(Once, 0);
    for (int32_t I = 0; I < 500; ++I) {
        ASSERT_TRUE(RasteriseShading(S, IdentityXForm, I % 90, I % 7, 10, 3, Px));
        EXPECT_EQ(Px[5], First[size_t(I % 90 + 5)]);
    }
    EXPECT_EQ(F->Calls, Once);
    ASSERT_TRUE(RasteriseShading(S, IdentityXForm, 0, 0, 100, 4, Px));
    EXPECT_EQ(Px, First);
    EXPECT_EQ(F->Calls, Once);
    // Pixel 25 lies at 25.5 of the axis: t = 65 / 255 on the table.
    EXPECT_EQ(First[25], 0xFF000000u | 65u << 16 | 190u << 8);

    auto G = std::make_shared<TCountingFunction>(1);
    TVPLShading C = S;
    C.Functions = {G};
    ASSERT_TRUE(RasteriseShading(C, IdentityXForm, 0, 0, 100, 4, Px));
    EXPECT_EQ(Px[25], 0xFF000000u | 65u << 16 | 190u << 8 | 255u);
    EXPECT_GT(G->Calls, 0);
    // A function swapped in place is not given the old table either.
    S.Functions = {G};
    ASSERT_TRUE(RasteriseShading(S, IdentityXForm, 0, 0, 100, 4, Px));
    EXPECT_EQ(Px[25] & 0xFF, 255u);
}

// Patterns that name one shading, each with its own matrix, share one
// reading of it (so one function and one colour table) and still place it
// by their own matrices.
TEST(PatternCache, PatternsOfOneShadingShareIt) {
    TObjectPage P(
        "/Pattern cs /A scn 0 0 50 50 re f /B scn 50 0 50 50 re f "
        "q 0 50 100 50 re W n /S sh Q");
    P.Resource("Pattern", "<< /A 6 0 R /B 7 0 R >>");
    P.Resource("Shading", "<< /S 5 0 R >>");
    P.Object(5,
             "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true] "
             "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>");
    P.Object(6, "<< /PatternType 2 /Shading 5 0 R >>");
    P.Object(7, "<< /PatternType 2 /Shading 5 0 R /Matrix [1 0 0 1 50 0] >>");
    TPDFRenderer& R = P.Draw();
    EXPECT_EQ(R.ErrorDesc(), "");
    ASSERT_EQ(R.FPatterns.size(), 3u);
    ASSERT_TRUE(R.FPatterns[0]->FShading);
    for (const auto& Pattern : R.FPatterns)
        EXPECT_EQ(Pattern->FShading.get(), R.FPatterns[0]->FShading.get());
    auto Near = [](std::array<int, 3> A, std::array<int, 3> B) {
        for (size_t I = 0; I < 3; ++I)
            if (std::abs(A[I] - B[I]) > 3) return false;
        return true;
    };
    // A quarter along each one's axis.
    EXPECT_TRUE(Near(P.At(25, 75), {191, 0, 64}));
    EXPECT_TRUE(Near(P.At(75, 75), {191, 0, 64}));
    EXPECT_TRUE(Near(P.At(25, 25), {191, 0, 64}));
}

// Strokes painted one after another with one shading pattern each get the
// shading as their own state asks for it: a later stroke at another
// opacity or in another clip is drawn as it would be alone, not with the
// image an earlier stroke was painted with.
TEST(PatternCache, StrokesOfOneShadingFollowTheirOwnState) {
    const std::string Strokes[] = {
        "10 w 0 80 m 100 80 l S",
        "q /G gs 10 w 0 50 m 100 50 l S Q",
        "q 50 0 50 100 re W n 10 w 0 20 m 100 20 l S Q",
    };
    auto Page = [](const std::string& Content) {
        auto P = std::make_unique<TObjectPage>("/Pattern CS /P SCN " + Content);
        P->Resource("Pattern", "<< /P 5 0 R >>");
        P->Resource("ExtGState", "<< /G << /CA 0.5 >> >>");
        P->Object(5,
                  "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
                  "/Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] "
                  "/C1 [0 0 1] /N 1 >> >> >>");
        EXPECT_EQ(P->Draw().ErrorDesc(), "");
        return P;
    };
    auto All = Page(Strokes[0] + " " + Strokes[1] + " " + Strokes[2]);
    // The middle of each stroke: rows 20, 50 and 80 of the page.
    const int Rows[] = {20, 50, 80};
    for (size_t I = 0; I < 3; ++I) {
        SCOPED_TRACE(Strokes[I]);
        auto Alone = Page(Strokes[I]);
        for (int X : {10, 40, 60, 90}) EXPECT_EQ(All->At(X, Rows[I]), Alone->At(X, Rows[I])) << X;
    }
    // The half-opaque stroke shows the page through it; the clipped one
    // leaves the left half white.
    EXPECT_GT(All->At(10, 50)[1], 100);
    EXPECT_EQ(All->At(10, 80), (std::array<int, 3>{255, 255, 255}));
    EXPECT_LT(All->At(90, 80)[0], 100);
}

// A tiling pattern whose step is far larger than its cell keeps the cell
// alone and places it at every step a fill or a stroke reaches: the page
// is the one drawn by painting the cell at each step by hand, and the
// digest holds the cell's pixels, not a step's. A step barely larger than
// its cell stays a tile.
TEST(PatternCache, SparseCellsArePlacedAtTheirSteps) {
    const std::string Cell = "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 3 3 4 4 re f";
    const std::string Dict =
        "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 100 /YStep 80 "
        "/Matrix [3 0 0 3 5 7] /Resources << >> >>";
    struct TCase {
        const char* Name;
        std::string Paint;       // with the pattern
        std::string ByHand;      // a cell at (X, Y) of the page, through %
        std::vector<std::array<int, 2>> Steps;
    } Cases[] = {
        {"a fill of the page", "/Pattern cs /P scn 0 0 400 400 re f", "",
         {{5, 7}, {305, 7}, {5, 247}, {305, 247}}},
        {"a fill of part of a cell", "/Pattern cs /P scn 310 250 20 15 re f",
         "310 250 20 15 re W n ", {{305, 247}}},
        {"a stroke", "/Pattern CS /P SCN 30 w 0 260 m 400 260 l S",
         "0 245 400 30 re W n ", {{5, 247}, {305, 247}}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TObjectPage Pat(C.Paint, {0, 0, 400, 400});
        Pat.Resource("Pattern", "<< /P 5 0 R >>");
        Pat.StreamObject(5, Dict, Cell);
        TPDFRenderer& R = Pat.Draw();
        EXPECT_EQ(R.ErrorDesc(), "");
        ASSERT_EQ(R.FPatterns.size(), 1u);
        const TVPLPattern& D = *R.FPatterns[0];
        EXPECT_TRUE(D.FTileIsCell);
        EXPECT_EQ(D.FTilePixelWidth, 30);
        EXPECT_EQ(D.FTilePixels.size(), 30u * 30u);
        std::string Hand = "q " + C.ByHand;
        for (const auto& S : C.Steps)
            Hand += "q 3 0 0 3 " + std::to_string(S[0]) + " " + std::to_string(S[1]) + " cm " +
                    Cell + " Q ";
        TObjectPage Ref(Hand + "Q", {0, 0, 400, 400});
        Ref.Draw();
        int64_t Off = 0;
        for (int Y = 0; Y < 400; ++Y)
            for (int X = 0; X < 400; ++X) {
                const auto A = Pat.At(X, Y), B = Ref.At(X, Y);
                for (size_t K = 0; K < 3; ++K)
                    if (std::abs(A[K] - B[K]) > 16) {
                        ++Off;
                        break;
                    }
            }
        EXPECT_LE(Off, 8) << "pixels unlike the cells drawn by hand";
        if (C.ByHand.empty()) {
            // The blue centre of a cell, and a gap.
            EXPECT_EQ(Pat.At(5 + 15, 400 - 247 - 15), (std::array<int, 3>{0, 0, 255}));
            EXPECT_EQ(Pat.At(320, 400 - 200), (std::array<int, 3>{255, 255, 255}));
        }
    }
    TObjectPage Dense("/Pattern cs /P scn 0 0 400 400 re f", {0, 0, 400, 400});
    Dense.Resource("Pattern", "<< /P 5 0 R >>");
    Dense.StreamObject(5,
                       "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 12 "
                       "/YStep 12 /Matrix [3 0 0 3 5 7] /Resources << >> >>",
                       Cell);
    TPDFRenderer& R = Dense.Draw();
    ASSERT_EQ(R.FPatterns.size(), 1u);
    EXPECT_FALSE(R.FPatterns[0]->FTileIsCell);
    EXPECT_EQ(R.FPatterns[0]->FTilePixelWidth, 36);
}

// A cell far larger than what a fill shows is drawn by each fill over the
// part it shows, never whole: the page is the one drawn by painting the
// cell at its steps by hand, the largest bitmap drawn for it is bounded by
// the filled area, and the same part filled again is not drawn again.
// Small cells at many steps, drawn whole and tiled, match by hand too.
TEST(PatternCache, LargeCellsAreDrawnOverTheFilledPartOnly) {
    // Red ground, blue columns every 7 units, green rows every 11: a part
    // of the cell put in the wrong place shows at once.
    auto Cell = [](int Size) {
        std::string C = "1 0 0 rg 0 0 " + std::to_string(Size) + " " + std::to_string(Size) +
                        " re f 0 0 1 rg";
        for (int X = 0; X < Size; X += 7)
            C += " " + std::to_string(X) + " 0 3 " + std::to_string(Size) + " re";
        C += " f 0 1 0 rg";
        for (int Y = 0; Y < Size; Y += 11)
            C += " 0 " + std::to_string(Y) + " " + std::to_string(Size) + " 4 re";
        return C + " f";
    };
    struct TCase {
        const char* Name;
        double Page;           // the page's side
        int CellSize;          // the cell's side in pattern units
        int Step;
        int OX, OY;            // the pattern matrix's offset
        std::string Fill;      // the area filled, twice
        bool Whole;            // the cell is drawn whole and kept
        int64_t MaxBitmap;     // the largest bitmap drawn for the cell
        int64_t Draws;
    } Cases[] = {
        {"a cell ten times the page, part of the page filled", 100, 1000, 3000, -400, -300,
         "20 30 50 40 re", false, 3 * 50 * 40, 1},
        {"large cells at four steps", 600, 260, 520, -100, -100, "0 0 600 600 re", false,
         260 * 260, 1},
        // A cell of a few pixels is drawn ten times finer and averaged.
        {"small cells at many steps", 100, 10, 25, 3, 4, "0 0 100 100 re", true, 100 * 100, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<double> Box{0, 0, C.Page, C.Page};
        const std::string Offset = std::to_string(C.OX) + " " + std::to_string(C.OY);
        const std::string Fill = "/Pattern cs /P scn " + C.Fill + " f ";
        TObjectPage Pat(Fill + Fill, Box);
        Pat.Resource("Pattern", "<< /P 5 0 R >>");
        const std::string Size = std::to_string(C.CellSize), Step = std::to_string(C.Step);
        Pat.StreamObject(5,
                         "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + Size + " " +
                             Size + "] /XStep " + Step + " /YStep " + Step +
                             " /Matrix [1 0 0 1 " + Offset + "] /Resources << >> >>",
                         Cell(C.CellSize));
        TPDFRenderer& R = Pat.Draw();
        EXPECT_EQ(R.ErrorDesc(), "");
        ASSERT_EQ(R.FPatterns.size(), 1u);
        EXPECT_EQ(R.FPatterns[0]->FTilePixels.empty(), !C.Whole);
        EXPECT_EQ(R.FPatternCellRenders, C.Draws);
        EXPECT_GT(R.FLargestCellBitmap, 0);
        EXPECT_LE(R.FLargestCellBitmap, C.MaxBitmap);

        // By hand: the cell at every step that meets the page, clipped to
        // the area filled.
        std::string Hand = "q " + C.Fill + " W n ";
        for (int J = -2; J * C.Step + C.OY < C.Page; ++J)
            for (int I = -2; I * C.Step + C.OX < C.Page; ++I)
                Hand += "q 1 0 0 1 " + std::to_string(I * C.Step + C.OX) + " " +
                        std::to_string(J * C.Step + C.OY) + " cm 0 0 " + Size + " " + Size +
                        " re W n " + Cell(C.CellSize) + " Q ";
        TObjectPage Ref(Hand + "Q", Box);
        EXPECT_EQ(Ref.Draw().ErrorDesc(), "");
        const int Side = int(C.Page);
        int64_t Off = 0;
        for (int Y = 0; Y < Side; ++Y)
            for (int X = 0; X < Side; ++X) {
                const auto A = Pat.At(X, Y), B = Ref.At(X, Y);
                for (size_t K = 0; K < 3; ++K)
                    if (std::abs(A[K] - B[K]) > 2) {
                        ++Off;
                        break;
                    }
            }
        EXPECT_EQ(Off, 0) << "pixels unlike the cells drawn by hand";
    }
}

// The parts of large cells that fills draw are kept on one shelf for all
// of a renderer's patterns: used again, a part is not drawn again, and all
// parts together stay within the shelf's budget, the part used longest ago
// going first (each pattern keeping its own once held a page-sized part
// for every pattern of a page).
TEST(PatternCache, CellPartsShareOneShelf) {
    TCellPartShelf Shelf;
    const size_t Third = TCellPartShelf::kPixels / 3 + 1;
    auto Part = [&](uint64_t Key, int32_t W, int32_t H) {
        return TCellPartShelf::TPart{
            Key, 0, 0, W, H,
            std::make_shared<const std::vector<uint32_t>>(size_t(W) * size_t(H), uint32_t(Key))};
    };
    Shelf.Keep(Part(1, int32_t(Third), 1));
    Shelf.Keep(Part(2, int32_t(Third), 1));
    ASSERT_NE(Shelf.Find(1, 0, 0, 10, 1), nullptr);  // 1 is now the last used
    Shelf.Keep(Part(3, int32_t(Third), 1));          // three do not fit: 2 goes
    EXPECT_EQ(Shelf.Find(2, 0, 0, 1, 1), nullptr);
    EXPECT_NE(Shelf.Find(1, 0, 0, 1, 1), nullptr);
    EXPECT_NE(Shelf.Find(3, 0, 0, 1, 1), nullptr);
    EXPECT_LE(Shelf.KeptPixels(), TCellPartShelf::kPixels);
    // A part beyond the one kept is not found; a new part of a key
    // replaces its old one.
    EXPECT_EQ(Shelf.Find(3, 1, 0, int32_t(Third), 1), nullptr);
    Shelf.Keep(Part(3, 5, 2));
    EXPECT_EQ(Shelf.KeptPixels(), Third + 10);
    EXPECT_EQ(Shelf.Find(3, 0, 0, 6, 1), nullptr);
    ASSERT_NE(Shelf.Find(3, 1, 1, 4, 1), nullptr);

    // A page of four patterns of cells ten times the page, filled in turn
    // twice over: each cell part is drawn once, the fills after take it
    // from the shelf, and the page is the one each pattern filled once
    // gives.
    const std::vector<double> Box{0, 0, 100, 100};
    std::string Once, Twice, Resources;
    for (int K = 0; K < 4; ++K) {
        const std::string Fill = "/P" + std::to_string(K) + " scn " + std::to_string(5 + 22 * K) +
                                 " 10 20 80 re f ";
        Once += Fill;
        Resources += "/P" + std::to_string(K) + " " + std::to_string(5 + K) + " 0 R ";
    }
    Twice = Once + Once;
    auto Page = [&](const std::string& Content) {
        auto P = std::make_unique<TObjectPage>("/Pattern cs " + Content, Box);
        P->Resource("Pattern", "<< " + Resources + ">>");
        for (int K = 0; K < 4; ++K)
            P->StreamObject(5 + K,
                            "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1000 1000] "
                            "/XStep 3000 /YStep 3000 /Matrix [1 0 0 1 -400 -300] "
                            "/Resources << >> >>",
                            "0." + std::to_string(K * 2 + 1) + " 0 1 rg 0 0 1000 1000 re f 1 0 0 rg " +
                                std::to_string(400 + 10 * K) + " 300 7 900 re f");
        return P;
    };
    auto Two = Page(Twice);
    TPDFRenderer& R = Two->Draw();
    EXPECT_EQ(R.ErrorDesc(), "");
    ASSERT_EQ(R.FPatterns.size(), 4u);
    EXPECT_TRUE(R.FPatterns[0]->FTilePixels.empty());
    EXPECT_EQ(R.FPatternCellRenders, 4);
    EXPECT_LE(R.FCellParts->KeptPixels(), TCellPartShelf::kPixels);
    auto One = Page(Once);
    EXPECT_EQ(One->Draw().ErrorDesc(), "");
    for (int Y = 0; Y < 100; ++Y)
        for (int X = 0; X < 100; ++X) ASSERT_EQ(Two->At(X, Y), One->At(X, Y)) << X << "," << Y;
}

// Cells that land on whole device pixels are copied into place: wider than
// a second renderer draws a source whole, at one step or at several, opaque
// or translucent, each page is the one painted by drawing the cell at its
// steps by hand, and the largest bitmap drawn for the cell is bounded by
// the filled area however large the cell.
TEST(PatternCache, CellsOnWholePixelsMatchTheCellsDrawnByHand) {
    // Unit-wide stripes every 3 units across and every 5 up: a cell drawn
    // coarser and stretched, or put a pixel off, blurs or shifts them.
    auto Cell = [](int CW, int CH, bool Translucent) {
        std::string C = Translucent ? "/G gs " : "";
        C += "1 0 0 rg 0 0 " + std::to_string(CW) + " " + std::to_string(CH) + " re f 0 0 1 rg";
        for (int X = 0; X < CW; X += 3)
            C += " " + std::to_string(X) + " 0 1 " + std::to_string(CH) + " re";
        C += " f 0 0.5 0 rg";
        for (int Y = 0; Y < CH; Y += 5)
            C += " 0 " + std::to_string(Y) + " " + std::to_string(CW) + " 1 re";
        return C + " f";
    };
    struct TCase {
        const char* Name;
        int PageW, PageH;
        int CW, CH, Step;
        int OX, OY;
        std::string Fill;
        bool Translucent;
        int64_t MaxBitmap;
    } Cases[] = {
        {"one cell wider than a source drawn whole", 3600, 60, 3500, 40, 9000, 20, 10,
         "0 0 3600 60 re", false, 3600 * 60},
        {"part of such a cell", 3600, 60, 3500, 40, 9000, 20, 10, "1000 5 1500 30 re", false,
         1600 * 60},
        {"a translucent cell at two steps", 2000, 60, 900, 40, 1000, 30, 10, "0 0 2000 60 re", true,
         1000 * 60},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<double> Box{0, 0, double(C.PageW), double(C.PageH)};
        const std::string Gs = "<< /G << /ca 0.5 >> >>";
        const std::string Size = std::to_string(C.CW) + " " + std::to_string(C.CH);
        const std::string Body = Cell(C.CW, C.CH, C.Translucent);
        TObjectPage Pat("/Pattern cs /P scn " + C.Fill + " f", Box);
        Pat.Resource("Pattern", "<< /P 5 0 R >>");
        Pat.StreamObject(5,
                         "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + Size +
                             "] /XStep " + std::to_string(C.Step) + " /YStep " +
                             std::to_string(C.Step) + " /Matrix [1 0 0 1 " + std::to_string(C.OX) +
                             " " + std::to_string(C.OY) + "] /Resources << /ExtGState " + Gs +
                             " >> >>",
                         Body);
        TPDFRenderer& R = Pat.Draw();
        EXPECT_EQ(R.ErrorDesc(), "");
        ASSERT_EQ(R.FPatterns.size(), 1u);
        EXPECT_GT(R.FLargestCellBitmap, 0);
        EXPECT_LE(R.FLargestCellBitmap, C.MaxBitmap);

        std::string Hand = "q " + C.Fill + " W n ";
        for (int I = 0; I * C.Step + C.OX < C.PageW; ++I)
            Hand += "q 1 0 0 1 " + std::to_string(I * C.Step + C.OX) + " " + std::to_string(C.OY) +
                    " cm 0 0 " + Size + " re W n " + Body + " Q ";
        TObjectPage Ref(Hand + "Q", Box);
        Ref.Resource("ExtGState", Gs);
        EXPECT_EQ(Ref.Draw().ErrorDesc(), "");
        int64_t Off = 0;
        for (int Y = 0; Y < C.PageH; ++Y)
            for (int X = 0; X < C.PageW; ++X) {
                const auto A = Pat.At(X, Y), B = Ref.At(X, Y);
                for (size_t K = 0; K < 3; ++K)
                    if (std::abs(A[K] - B[K]) > 2) {
                        ++Off;
                        break;
                    }
            }
        EXPECT_EQ(Off, 0) << "pixels unlike the cells drawn by hand";
    }
}

// A large rectangle filled with a single cell is drawn a band of rows at a
// time, the cell with it: its pixels are the ones of the same fill drawn
// whole (the same rectangle given with a fifth corner on a side, which is
// drawn at once), and the largest part of the cell drawn is a band, not the
// box. The cell holds slanted edges, a stroke and translucent paint, which
// band edges would cut differently; fills lie on whole and on fractional
// coordinates, under a clip or none.
TEST(PatternCache, OneCellFilledInBandsIsTheFillDrawnWhole) {
    const int PageW = 2400, PageH = 700;
    const std::string Cell =
        "/G gs 0 0.6 0 rg 40 30 m 2300 650 l 900 620 l f "
        "1 0 0 RG 3.5 w 10 10 m 2390 690 l 2390 12 l S "
        "0 0 1 rg 100.25 100.5 2000.5 0.75 re f";
    struct TCase {
        const char* Name;
        std::string Clip;
        double X, Y, W, H;
    } Cases[] = {
        {"whole coordinates", "", 50, 40, 2300, 620},
        {"fractional coordinates", "", 50.3, 40.6, 2299.4, 619.7},
        {"under a clip of a rectangle", "70.5 30.25 2250.5 600.5 re W n ", 50, 40, 2300, 620},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<double> Box{0, 0, double(PageW), double(PageH)};
        auto Num = [](double V) {
            std::ostringstream O;
            O.precision(10);
            O << V;
            return O.str();
        };
        const std::string X0 = Num(C.X), Y0 = Num(C.Y), X1 = Num(C.X + C.W), Y1 = Num(C.Y + C.H),
                          XM = Num(C.X + C.W / 3);
        const std::string Banded = X0 + " " + Y0 + " " + Num(C.W) + " " + Num(C.H) + " re f";
        const std::string Whole = X0 + " " + Y0 + " m " + XM + " " + Y0 + " l " + X1 + " " + Y0 +
                                  " l " + X1 + " " + Y1 + " l " + X0 + " " + Y1 + " l h f";
        auto Draw = [&](TObjectPage& Page) -> TPDFRenderer& {
            Page.Resource("Pattern", "<< /P 5 0 R >>");
            Page.StreamObject(5,
                              "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 2400 700] "
                              "/XStep 9000 /YStep 9000 /Resources << /ExtGState << /G << /ca 0.6 "
                              ">> >> >> >>",
                              Cell);
            return Page.Draw();
        };
        TObjectPage InBands(C.Clip + "/Pattern cs /P scn " + Banded, Box);
        TObjectPage AtOnce(C.Clip + "/Pattern cs /P scn " + Whole, Box);
        TPDFRenderer& R = Draw(InBands);
        EXPECT_EQ(R.ErrorDesc(), "");
        EXPECT_GT(R.FLargestCellBitmap, 0);
        EXPECT_LT(R.FLargestCellBitmap, int64_t(PageW) * PageH / 4);
        TPDFRenderer& S = Draw(AtOnce);
        EXPECT_EQ(S.ErrorDesc(), "");
        EXPECT_GT(S.FLargestCellBitmap, int64_t(PageW) * PageH / 2);
        int64_t Off = 0, Painted = 0;
        for (int Y = 0; Y < PageH; ++Y)
            for (int X = 0; X < PageW; ++X) {
                const auto A = InBands.At(X, Y), B = AtOnce.At(X, Y);
                if (A != B) ++Off;
                if (A[0] != 255 || A[1] != 255 || A[2] != 255) ++Painted;
            }
        EXPECT_EQ(Off, 0) << "pixels unlike the fill drawn whole";
        EXPECT_GT(Painted, 100000);
    }
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

// A cell drawn once on a transparent layer lies on any backdrop as the
// same cell drawn over white and over black does: straight colour, not
// premultiplied, and partial coverage kept as alpha.
TEST(PatternCache, CellOnALayerMatchesTheCellOverWhiteAndOverBlack) {
    const std::string Ramp =
        "<< /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency >> /Resources << "
        "/Shading << /S << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 10 0] /Function "
        "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >> >>";
    struct TCase {
        const char* Name;
        std::string Content;
        bool Uncoloured;
    } Cases[] = {
        {"opaque fills with slanted edges", "1 0 0 rg 0 0 m 10 3 l 4 10 l f 0 0 1 rg 2 2 m 9 9 l 2 9 l f",
         false},
        {"translucent fills overlapping",
         "/G gs 1 0 0 rg 0.5 0.5 6 6 re f 0 1 0 rg 3.3 3.3 6 6 re f", false},
        {"translucent stroke of a curve", "/G gs 0 0 1 RG 0.7 w 1 1 m 9 1 1 9 9 9 c S", false},
        {"soft-masked fill", "/M gs 1 0.5 0 rg 1 1 8.5 8.5 re f", false},
        {"uncoloured cell", "/G gs 0 0 m 10 4 l 3 10 l f", true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TObjectPage P(C.Content, {0, 0, 10, 10});
        P.Resource("ExtGState",
                   "<< /G << /ca 0.6 /CA 0.6 >> /M << /SMask << /S /Luminosity /G 5 0 R >> >> >>");
        P.StreamObject(5, Ramp, "/S sh");
        TPDFRenderer& R = P.Draw();
        ASSERT_EQ(R.ErrorDesc(), "");
        const TColor Colour = 0x208040;
        const TColor* CellColour = C.Uncoloured ? &Colour : nullptr;
        std::vector<uint32_t> Cell;
        int32_t W = 0, H = 0;
        double Scale = 0;
        ASSERT_TRUE(
            R.RenderSourceToCell(P.Page, nullptr, 0, 0, 10, 10, Scale, CellColour, Cell, W, H));
        const TColor White = 0xFFFFFF, Black = 0;
        TBitmap OnWhite, OnBlack;
        R.RenderSourceToBitmap(P.Page, nullptr, 0, 0, 10, 10, Scale, CellColour, &White, OnWhite);
        R.RenderSourceToBitmap(P.Page, nullptr, 0, 0, 10, 10, Scale, CellColour, &Black, OnBlack);
        ASSERT_EQ(R.ErrorDesc(), "");
        ASSERT_EQ(W, OnWhite.Width());
        ASSERT_EQ(H, OnWhite.Height());
        ASSERT_EQ(Cell.size(), size_t(W) * size_t(H));
        int64_t Partial = 0, Off = 0;
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X) {
                const uint32_t P = Cell[size_t(Y) * size_t(W) + size_t(X)];
                const int A = int(P >> 24);
                if (A > 0 && A < 255) ++Partial;
                const TColor Wt = OnWhite.GetPixel(X, Y), Bk = OnBlack.GetPixel(X, Y);
                for (int K = 0; K < 3; ++K) {
                    // Cell pixels are ARGB, bitmap colours 0x00BBGGRR.
                    const int S = int(P >> (16 - 8 * K) & 0xFF);
                    const double Over = S * A / 255.0;
                    const int OverWhite = int(std::lround(Over + 255 - A));
                    const int OverBlack = int(std::lround(Over));
                    if (std::abs(OverWhite - int(Wt >> (8 * K) & 0xFF)) > 2 ||
                        std::abs(OverBlack - int(Bk >> (8 * K) & 0xFF)) > 2) {
                        ++Off;
                        break;
                    }
                }
            }
        EXPECT_GT(Partial, 0) << "the case shows no partial coverage";
        EXPECT_EQ(Off, 0) << "pixels unlike the cell over white and over black";
    }
}

// A fill that one sampled cell covers whole takes its pixels from the cell
// itself, not from an image of the fill's box drawn first: the page is the
// one the box gives. The box is made when a second step's cell reaches the
// box too: its reach just touches the box's last column, where that cell
// is transparent, so the page drawn through the box is the same page.
// Cells lie on fractional offsets, scaled or not, filled in part or whole,
// under a clip that is no rectangle, and translucent.
TEST(PatternCache, OneSampledCellFillsAsItsBox) {
    const std::string Cell =
        "/G gs 0 0.6 0 rg 40 30 m 560 470 l 300 455 l f "
        "1 0 0 RG 3.5 w 25 25 m 575 470 l 575 30 l S "
        "0 0 1 rg 100.25 100.5 400.5 0.75 re f 0.9 0.5 0 rg 150 300 m 500 40 l 520 60 l f";
    struct TCase {
        const char* Name;
        double A, D, E, F;  // the pattern's matrix: scales and offsets
        double Y0, Y1;      // the rows of the cell filled, in cell units
        double X0;          // the first column filled, in cell units
        std::string Before;
    } Cases[] = {
        {"fractional offsets, in part", 1, 1, 0.37, 0.61, 40.3, 420.7, 35.45, ""},
        {"fractional offsets, whole", 1, 1, 0.37, 0.61, 0, 500, 0, ""},
        {"scaled", 1.13, 1.07, 0.2, 0.9, 12.5, 480.25, 7.3, ""},
        {"shrunk", 0.83, 0.91, 3.45, 1.15, 0, 430.5, 20.2, ""},
        {"under a clip", 1.13, 1.07, 0.2, 0.9, 0, 500, 0, "30 20 m 690 300 l 40 560 l W n "},
        {"translucent", 1, 1, 0.37, 0.61, 20, 490, 10, "/H gs "},
    };
    auto Num = [](double V) {
        std::ostringstream O;
        O.precision(12);
        O << V;
        return O.str();
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The fill ends 0.4 pixel beyond the cell's right edge, within the
        // pixel its reach adds; the second cell starts 0.7 pixel beyond the
        // box, within the pixel its own reach adds, more than a pixel from
        // the first (a step that leaves no gap is drawn as a tile).
        const double Right = C.E + 600 * C.A + 0.4;
        const double Step = (std::ceil(Right) + 0.7 - C.E) / C.A;
        ASSERT_GE((Step - 600) * C.A, 1.05);
        const double Left = C.E + C.X0 * C.A;
        const double Bottom = C.F + C.Y0 * C.D, Top = C.F + C.Y1 * C.D;
        const std::string Fill = C.Before + "/Pattern cs /P scn " + Num(Left) + " " +
                                 Num(Bottom) + " " + Num(Right - Left) + " " +
                                 Num(Top - Bottom) + " re f";
        auto Draw = [&](TObjectPage& Page, double XStep) -> TPDFRenderer& {
            Page.Resource("Pattern", "<< /P 5 0 R >>");
            Page.Resource("ExtGState", "<< /H << /ca 0.45 >> >>");
            Page.StreamObject(5,
                              "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 600 500] "
                              "/XStep " + Num(XStep) + " /YStep 9000 /Matrix [" + Num(C.A) +
                                  " 0 0 " + Num(C.D) + " " + Num(C.E) + " " + Num(C.F) +
                                  "] /Resources << /ExtGState << /G << /ca 0.6 >> >> >> >>",
                              Cell);
            return Page.Draw();
        };
        const std::vector<double> Box{0, 0, 700, 600};
        TObjectPage Direct(Fill, Box), ThroughBox(Fill, Box);
        EXPECT_EQ(Draw(Direct, 9000).ErrorDesc(), "");
        EXPECT_EQ(Draw(ThroughBox, Step).ErrorDesc(), "");
        int64_t Off = 0, Painted = 0;
        for (int Y = 0; Y < 600; ++Y)
            for (int X = 0; X < 700; ++X) {
                const auto P = Direct.At(X, Y), Q = ThroughBox.At(X, Y);
                if (P != Q) ++Off;
                if (P[0] != 255 || P[1] != 255 || P[2] != 255) ++Painted;
            }
        EXPECT_EQ(Off, 0) << "pixels unlike the fill drawn through its box";
        EXPECT_GT(Painted, 20000);
    }
}

}  // namespace
}  // namespace velmo
