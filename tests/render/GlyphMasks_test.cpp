// Glyph masks: the cache's bound, its key and its locking, and shows on a
// bitmap page: a glyph's outline is walked once per size and phase while
// its mask serves, also under clip rectangles whose edges fall between
// pixels, and every case the masks leave to paths (clips that are not
// rectangles, modes that stroke or clip, glyphs too large) fills the
// outline as before, with the same pixels where both can draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fonts/FontCollection.h"
#include "render/GlyphCache.h"
#include "tests/render/RendererTestKit.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace glyph_masks {

using namespace rendertest;

std::shared_ptr<const TGlyphMask> MaskOf(int Width, int Height, uint8_t Value) {
    auto M = std::make_shared<TGlyphMask>();
    M->Coverage.Width = Width;
    M->Coverage.Height = Height;
    M->Coverage.Stride = (Width + 3) & ~3;
    M->Coverage.Bits.assign(size_t(M->Coverage.Stride) * size_t(Height), Value);
    return M;
}

TGlyphMaskKey KeyOf(int32_t Glyph) {
    TGlyphMaskKey K;
    K.Font = 1;
    K.Glyph = Glyph;
    K.M11 = 0.02, K.M22 = -0.02;
    K.AntiAlias = true;
    return K;
}

// Draws glyph 1 as a square and glyph 2 as a triangle, in thousandths of
// the em, and counts the outlines it walks.
class TShapeRasterizer : public TPDFFontRasterizer {
public:
    int Walks = 0;
    bool RenderToCanvas(double& RX, double& RY, TPDFGenericCanvas* Canvas, const TPDFXForm& Mat,
                        const std::string& CharName, TPDFEncodingVector) override {
        const int32_t G = ResolveGlyph(CharName);
        if (G < 0) return false;
        RenderResolvedGlyph(RX, RY, Canvas, Mat, G);
        return true;
    }
    int32_t ResolveGlyph(const std::string& CharName) override {
        return CharName == "A" ? 1 : CharName == "B" ? 2 : kNoGlyph;
    }
    void RenderResolvedGlyph(double RX, double RY, TPDFGenericCanvas* Canvas, const TPDFXForm& Mat,
                             int32_t Resolved) override {
        ++Walks;
        auto P = [&](double X, double Y, double& DX, double& DY) {
            DX = (X + RX) * Mat.eM11 + (Y + RY) * Mat.eM21 + Mat.eDx;
            DY = (X + RX) * Mat.eM12 + (Y + RY) * Mat.eM22 + Mat.eDy;
        };
        const std::vector<std::pair<double, double>> Square = {
            {100, 0}, {400, 0}, {400, 300}, {100, 300}};
        const std::vector<std::pair<double, double>> Triangle = {{50, 0}, {450, 0}, {250, 420}};
        const auto& Points = Resolved == 1 ? Square : Triangle;
        double X, Y;
        P(Points[0].first, Points[0].second, X, Y);
        Canvas->MoveTo(X, Y);
        for (size_t I = 1; I < Points.size(); ++I) {
            P(Points[I].first, Points[I].second, X, Y);
            Canvas->AddLineToPath(X, Y);
        }
        // A curve too, so the masks take curves as the paths do.
        P(Points[0].first + 40, Points[0].second + 60, X, Y);
        double X2, Y2, X3, Y3;
        P(Points[0].first + 20, Points[0].second + 30, X2, Y2);
        P(Points[0].first, Points[0].second, X3, Y3);
        Canvas->AddBezierToPath(X, Y, X2, Y2, X3, Y3);
        Canvas->ClosePath();
    }
    double FontMatrixScaling() override { return 1; }
};

// A 100 x 100 page drawn to a bitmap at 72 DPI with font /F1 of the shape
// rasterizer, glyphs 500 units wide.
struct TMaskPage : TPage {
    TPDFFontCollection Fonts;
    TShapeRasterizer* Shapes = nullptr;

    explicit TMaskPage(const std::string& Content) : TPage(Content) {
        auto E = std::make_unique<TPDFFontCollectionData>();
        E->ObjNum = 7;
        E->FontName = "Shapes";
        E->Widths.fill(500);
        for (int C = 0; C < 256; ++C) E->Encoding[size_t(C)] = std::string(1, char(C));
        auto R = std::make_unique<TShapeRasterizer>();
        Shapes = R.get();
        E->Rasterizer = std::move(R);
        E->SubType = "Type1";
        E->Embedded = true;
        Fonts.AddFontData(std::move(E));
        auto* FontRes = S.NewDictionary();
        FontRes->Add("F1", Ref(7));
        Resources->Add("Font", FontRes);
        Objects[7] = S.NewDictionary();
    }

    // The page's pixels, rows top first; without masks, every glyph's
    // outline filled.
    std::vector<uint8_t> Render(bool Masks = true) {
        TPDFRenderer R(&Fonts, vpltest::RenderServices());
        R.SetGlyphCache(Masks ? std::make_shared<TGlyphCache>() : nullptr);
        Attach(R);
        R.SetDPI(72);
        R.FDestination = rdBitmap;
        R.Render();
        EXPECT_TRUE(R.FErrorDesc.empty()) << R.FErrorDesc;
        std::vector<uint8_t> Out;
        const TBitmap& B = R.FBitmap;
        const size_t Row = size_t(B.Width()) * size_t(B.BitsPerPixel() / 8);
        for (int Y = 0; Y < B.Height(); ++Y)
            Out.insert(Out.end(), B.ScanLine(Y), B.ScanLine(Y) + Row);
        return Out;
    }
};

// A pentagon larger than the page: a clip that changes no pixel of it but
// is not a rectangle.
const char* const kShapeClip = "-10 -10 m 110 -10 l 110 110 l 50 130 l -10 110 l h W n ";

}  // namespace glyph_masks

TEST(GlyphCache, KeyHoldsEverythingThatChangesTheMask) {
    const std::vector<std::pair<const char*, std::function<void(TGlyphMaskKey&)>>> Changes = {
        {"font", [](TGlyphMaskKey& K) { K.Font = 2; }},
        {"glyph", [](TGlyphMaskKey& K) { K.Glyph = 6; }},
        {"M11", [](TGlyphMaskKey& K) { K.M11 = 0.021; }},
        {"M12", [](TGlyphMaskKey& K) { K.M12 = 0.001; }},
        {"M21", [](TGlyphMaskKey& K) { K.M21 = -0.001; }},
        {"M22", [](TGlyphMaskKey& K) { K.M22 = 0.02; }},
        {"phase x", [](TGlyphMaskKey& K) { K.PhaseX = 1; }},
        {"phase y", [](TGlyphMaskKey& K) { K.PhaseY = 3; }},
        {"smoothing", [](TGlyphMaskKey& K) { K.AntiAlias = false; }},
        {"pixel centres", [](TGlyphMaskKey& K) { K.HalfPixelCentres = true; }},
    };
    TGlyphCache Cache;
    Cache.Add(glyph_masks::KeyOf(5), glyph_masks::MaskOf(3, 3, 9));
    ASSERT_NE(Cache.Find(glyph_masks::KeyOf(5)), nullptr);
    for (const auto& [Name, Change] : Changes) {
        TGlyphMaskKey K = glyph_masks::KeyOf(5);
        Change(K);
        EXPECT_EQ(Cache.Find(K), nullptr) << Name;
        EXPECT_FALSE(K == glyph_masks::KeyOf(5)) << Name;
    }
    // A key made again from the same values finds the mask.
    EXPECT_EQ(Cache.Find(glyph_masks::KeyOf(5))->Coverage.Bits[0], 9);
}

TEST(GlyphCache, KeepsToItsBoundDroppingTheLeastRecentlyUsed) {
    const size_t Each = TGlyphCache::Cost(*glyph_masks::MaskOf(32, 32, 1));
    TGlyphCache Cache(Each * 4);
    for (int32_t G = 0; G < 4; ++G)
        Cache.Add(glyph_masks::KeyOf(G), glyph_masks::MaskOf(32, 32, uint8_t(G)));
    EXPECT_EQ(Cache.Count(), 4u);
    // Glyph 0 is used again; adding a fifth drops glyph 1, the oldest use.
    std::shared_ptr<const TGlyphMask> Held = Cache.Find(glyph_masks::KeyOf(1));
    ASSERT_NE(Cache.Find(glyph_masks::KeyOf(0)), nullptr);
    ASSERT_NE(Cache.Find(glyph_masks::KeyOf(2)), nullptr);
    ASSERT_NE(Cache.Find(glyph_masks::KeyOf(3)), nullptr);
    Cache.Add(glyph_masks::KeyOf(4), glyph_masks::MaskOf(32, 32, 4));
    EXPECT_EQ(Cache.Find(glyph_masks::KeyOf(1)), nullptr);
    for (int32_t G : {0, 2, 3, 4}) EXPECT_NE(Cache.Find(glyph_masks::KeyOf(G)), nullptr) << G;
    EXPECT_LE(Cache.Bytes(), Each * 4);
    // The mask handed out before it was dropped is still whole.
    ASSERT_NE(Held, nullptr);
    EXPECT_EQ(Held->Coverage.Bits.size(), 32u * 32u);
    EXPECT_EQ(Held->Coverage.Bits[1023], 1);
    // Adding under a kept key replaces the mask and its cost.
    Cache.Add(glyph_masks::KeyOf(4), glyph_masks::MaskOf(4, 4, 7));
    EXPECT_EQ(Cache.Find(glyph_masks::KeyOf(4))->Coverage.Bits[0], 7);
    EXPECT_EQ(Cache.Bytes(), Each * 3 + TGlyphCache::Cost(*glyph_masks::MaskOf(4, 4, 7)));
    // A mask above the whole bound is kept alone.
    Cache.Add(glyph_masks::KeyOf(9), glyph_masks::MaskOf(200, 200, 1));
    EXPECT_EQ(Cache.Count(), 1u);
    EXPECT_NE(Cache.Find(glyph_masks::KeyOf(9)), nullptr);
}

// The renderer's slots in front of the shared cache answer each key with its
// own mask, through slots that many keys share, and keep only small masks.
TEST(GlyphCache, RecentMasksAnswerAsTheCacheDoes) {
    TGlyphCache Cache;
    TRecentGlyphMasks Recent;
    const int32_t Keys = int32_t(TRecentGlyphMasks::kSlots) * 3;
    for (int32_t G = 0; G < Keys; ++G)
        Cache.Add(glyph_masks::KeyOf(G), glyph_masks::MaskOf(2, 2, uint8_t(G % 251)));
    for (int Round = 0; Round < 2; ++Round)
        for (int32_t G = 0; G < Keys; G += 1 + Round) {
            const auto M = Recent.Find(Cache, glyph_masks::KeyOf(G));
            ASSERT_NE(M, nullptr) << G;
            ASSERT_EQ(M->Coverage.Bits[0], uint8_t(G % 251)) << G;
        }
    EXPECT_EQ(Recent.Find(Cache, glyph_masks::KeyOf(Keys)), nullptr);

    // A small mask stays in its slot after the shared cache drops it; a
    // large one is not kept there.
    const std::shared_ptr<const TGlyphMask> Small = glyph_masks::MaskOf(4, 4, 1);
    const std::shared_ptr<const TGlyphMask> Large = glyph_masks::MaskOf(64, 64, 2);
    ASSERT_LE(TGlyphCache::Cost(*Small), TRecentGlyphMasks::kMaxCost);
    ASSERT_GT(TGlyphCache::Cost(*Large), TRecentGlyphMasks::kMaxCost);
    TGlyphCache Tiny(1);
    Recent.Keep(glyph_masks::KeyOf(Keys + 1), Small);
    Recent.Keep(glyph_masks::KeyOf(Keys + 2), Large);
    EXPECT_EQ(Recent.Find(Tiny, glyph_masks::KeyOf(Keys + 1)), Small);
    EXPECT_EQ(Recent.Find(Tiny, glyph_masks::KeyOf(Keys + 2)), nullptr);
    Recent.Clear();
    EXPECT_EQ(Recent.Find(Tiny, glyph_masks::KeyOf(Keys + 1)), nullptr);
}

TEST(GlyphCache, SharedBetweenThreads) {
    TGlyphCache Cache(TGlyphCache::Cost(*glyph_masks::MaskOf(16, 16, 0)) * 20);
    std::atomic<int> Wrong{0};
    std::vector<std::thread> Threads;
    for (int T = 0; T < 4; ++T)
        Threads.emplace_back([&, T] {
            for (int I = 0; I < 4000; ++I) {
                const int32_t G = (I * 7 + T) % 50;
                if (auto M = Cache.Find(glyph_masks::KeyOf(G))) {
                    // Every mask holds its glyph's value in every byte.
                    if (M->Coverage.Bits.front() != uint8_t(G) ||
                        M->Coverage.Bits.back() != uint8_t(G))
                        ++Wrong;
                } else {
                    Cache.Add(glyph_masks::KeyOf(G), glyph_masks::MaskOf(16, 16, uint8_t(G)));
                }
            }
        });
    for (std::thread& T : Threads) T.join();
    EXPECT_EQ(Wrong.load(), 0);
    EXPECT_LE(Cache.Count(), 20u);
    EXPECT_EQ(Cache.Bytes(), Cache.Count() * TGlyphCache::Cost(*glyph_masks::MaskOf(16, 16, 0)));
}

TEST(GlyphMasks, OutlinesWalkedOncePerSizeAndPhase) {
    struct TCase {
        const char* Name;
        std::string Content;
        int Walks;
    };
    // 20-point glyphs 10 pixels apart fall on one phase; 21-point ones
    // alternate between two.
    const std::vector<TCase> Cases = {
        {"one glyph four times", "BT /F1 20 Tf 10 50 Td (AAAA) Tj ET", 1},
        {"two glyphs", "BT /F1 20 Tf 10 50 Td (ABAB) Tj ET", 2},
        {"two sizes, two phases", "BT /F1 20 Tf 10 50 Td (AAAA) Tj /F1 21 Tf (AAAA) Tj ET", 3},
        {"again in a later show",
         "BT /F1 20 Tf 10 50 Td (AA) Tj ET BT /F1 20 Tf 10 20 Td (AA) Tj ET", 1},
        {"under whole-pixel rectangles",
         "5 5 90 90 re W n 0 0 50 100 re W n "
         "BT /F1 20 Tf 10 50 Td (AAAA) Tj ET",
         1},
        {"under a rectangle between pixels",
         "5.3 5 90 90 re W n BT /F1 20 Tf 10 50 Td (AAAA) Tj ET", 1},
        // Edges off the page cut nothing: such a clip is no clip.
        {"under a rectangle a little larger than the page",
         "0 -0.1 100.1 100.2 re W n BT /F1 20 Tf 10 50 Td (AAAA) Tj ET", 1},
        {"under a rectangle off the page but for whole-pixel edges",
         "-3.7 5 53.7 200.4 re W n BT /F1 20 Tf 10 50 Td (AAAA) Tj ET", 1},
        {"under a rectangle off the page but for an edge between pixels",
         "-3.7 5 53.9 200.4 re W n BT /F1 20 Tf 10 50 Td (AAAA) Tj ET", 1},
        {"under a clip of another shape",
         std::string(glyph_masks::kShapeClip) + "BT /F1 20 Tf 10 50 Td (AAAA) Tj ET", 1},
        // The last glyph lies across the triangle's long side: its outline
        // is filled besides.
        {"under a clip of another shape, a glyph across its outline",
         "0 0 m 100 0 l 0 100 l h W n BT /F1 20 Tf 10 50 Td (AAAA) Tj ET", 2},
        {"stroked", "BT 1 Tr /F1 20 Tf 10 50 Td (AAAA) Tj ET", 4},
        {"filled and clipping", "BT 4 Tr /F1 20 Tf 10 50 Td (AAAA) Tj ET", 4},
        {"invisible", "BT 3 Tr /F1 20 Tf 10 50 Td (AAAA) Tj ET", 4},
        // Too large for a mask: walked to find that out, then as a path
        // every time.
        {"too large", "BT /F1 1000 Tf -100 -100 Td (AA) Tj ET", 3},
    };
    for (const TCase& C : Cases) {
        glyph_masks::TMaskPage P(C.Content);
        P.Render();
        EXPECT_EQ(P.Shapes->Walks, C.Walks) << C.Name;
    }
}

TEST(GlyphMasks, MasksPaintWhatTheOutlinesPaint) {
    // Glyphs on whole or half pixels and apart: their masks and the show's
    // path give the same pixels, but for rounding at the edges.
    const std::vector<std::string> Shows = {
        "0 0.4 0.8 rg BT /F1 20 Tf 10 50 Td (ABAB) Tj ET",
        "0.5 g BT /F1 14 Tf 1 0 0 1 7 21 Tm (BAB) Tj 0 0 1 rg /F1 9 Tf 1 0 0 1 12 80 Tm (AABB) Tj "
        "ET",
        "5 5 90 90 re W n 1 0 0 rg BT /F1 30 Tf 0 1 -1 0 60 5 Tm (ABAB) Tj ET",
        "/GS1 gs BT /F1 20 Tf 10 50 Td (ABAB) Tj ET",
        "0 -0.1 100.1 100.2 re W n 0 0.5 0 rg BT /F1 20 Tf -5 50 Td (ABABAB) Tj ET",
    };
    for (const std::string& Show : Shows) {
        glyph_masks::TMaskPage Masks(Show), Paths(Show);
        for (glyph_masks::TMaskPage* P : {&Masks, &Paths}) {
            auto* States = P->S.NewDictionary();
            States->Add("GS1", P->S.Decode("<< /ca 0.5 >>"));
            P->Resources->Add("ExtGState", States);
        }
        const std::vector<uint8_t> A = Masks.Render(), B = Paths.Render(false);
        size_t Differ = 0, First = A.size();
        int Most = 0;
        for (size_t I = 0; I < A.size() && I < B.size(); ++I)
            if (A[I] != B[I]) {
                ++Differ;
                First = std::min(First, I);
                Most = std::max(Most, std::abs(int(A[I]) - int(B[I])));
            }
        // cairo flattens the curves of one glyph and of a whole show's path
        // a little differently: a few levels at a few edge pixels. A mask
        // laid a pixel off, or in another paint, differs by far more.
        EXPECT_LE(Most, 6) << Show << ": first at byte " << First;
        EXPECT_LT(Differ, A.size() / 100) << Show;
        EXPECT_LT(Masks.Shapes->Walks, Paths.Shapes->Walks) << Show;
        // Something was drawn.
        EXPECT_NE(std::count(A.begin(), A.end(), uint8_t(0xFF)), std::ptrdiff_t(A.size())) << Show;
    }
}

TEST(GlyphMasks, GlyphsUnderClipEdgesBetweenPixelsPaintWhatTheOutlinesPaint) {
    struct TCase {
        const char* Name;
        std::string Clip;
        std::vector<double> EdgesX, EdgesY;  // the clip's edges, in page units
        bool Shape = false;  // a clip of another shape: crossed glyphs walked again
    };
    // Three lines of glyphs on quarter pixels, so that masks and outlines
    // lie at the same places; the clips cut glyphs across their bodies.
    const std::string Text =
        "0 0.3 0.6 rg BT /F1 20 Tf 1 0 0 1 1.5 18.25 Tm (ABABABABA) Tj 1 0 0 1 1.5 48.25 Tm "
        "(BABABABAB) Tj 1 0 0 1 1.5 78.25 Tm (ABABABABA) Tj ET";
    const std::vector<TCase> Cases = {
        {"every edge between pixels", "14.3 21.6 60.45 55.2 re W n ", {14.3, 74.75}, {21.6, 76.8}},
        {"top and bottom edges only", "-5 19.5 200 31.7 re W n ", {}, {19.5, 51.2}},
        {"a strip narrower than a pixel", "33.8 -10 0.9 200 re W n ", {33.8, 34.7}, {}},
        {"two rectangles met",
         "5.25 5.75 80 80 re W n 20.5 30.5 50 50 re W n ",
         {20.5, 70.5},
         {30.5, 80.5}},
        {"a translucent fill", "/GS1 gs 14.3 21.6 60.45 55.2 re W n ", {14.3, 74.75},
         {21.6, 76.8}},
        // Glyphs across a clip shape's outline are filled as outlines: the
        // same pixels but for flattening.
        {"a triangle", "3 2 m 97 9 l 12 98 l h W n ", {}, {}, true},
        {"a ring, even-odd", "5 5 90 90 re 30.5 30.5 40 40 re W* n ", {}, {}, true},
        {"a rectangle between pixels within a curved shape",
         "50 0 m 120 0 120 100 50 100 c -20 100 -20 0 50 0 c W n 14.3 21.6 60.45 55.2 re W n ",
         {14.3, 74.75},
         {21.6, 76.8},
         true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Content = C.Clip + Text;
        glyph_masks::TMaskPage Masks(Content), Paths(Content);
        for (glyph_masks::TMaskPage* P : {&Masks, &Paths}) {
            auto* States = P->S.NewDictionary();
            States->Add("GS1", P->S.Decode("<< /ca 0.5 >>"));
            P->Resources->Add("ExtGState", States);
        }
        const std::vector<uint8_t> A = Masks.Render(), B = Paths.Render(false);
        ASSERT_EQ(A.size(), B.size());
        ASSERT_EQ(A.size() % 10000, 0u);
        const size_t Bytes = A.size() / 10000;  // per pixel of the 100 x 100 page
        // Near an edge: its pixel or the next, whichever way pixel centres
        // lie.
        auto Near = [](const std::vector<double>& Edges, double Centre) {
            for (double E : Edges)
                if (std::fabs(Centre - E) <= 1) return true;
            return false;
        };
        int Most = 0, MostAway = 0;
        for (size_t I = 0; I < A.size(); ++I) {
            const int Off = std::abs(int(A[I]) - int(B[I]));
            const size_t Pixel = I / Bytes;
            const double X = double(Pixel % 100) + 0.5, Y = 100 - (double(Pixel / 100) + 0.5);
            if (Near(C.EdgesX, X) || Near(C.EdgesY, Y))
                Most = std::max(Most, Off);
            else
                MostAway = std::max(MostAway, Off);
        }
        // Away from the clip's edges only the flattening of one glyph and
        // of a whole show's path differ (as without a clip); along them,
        // the product of the glyph's and the clip's coverage at pixels
        // both cross.
        EXPECT_LE(MostAway, 6);
        EXPECT_LE(Most, 64);
        // Each glyph's outline walked once for its masks (and for each
        // glyph a clip shape's outline crosses).
        if (!C.Shape) {
            EXPECT_EQ(Masks.Shapes->Walks, 2);
        }
        EXPECT_LT(Masks.Shapes->Walks, Paths.Shapes->Walks);
        EXPECT_NE(std::count(A.begin(), A.end(), uint8_t(0xFF)), std::ptrdiff_t(A.size()));
    }
}

}  // namespace velmo
