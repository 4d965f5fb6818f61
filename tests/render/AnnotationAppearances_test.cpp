// Annotations drawn with the page: which ones by flags and settings, in
// which pass, how an appearance is mapped into its rectangle, and the
// built-in looks of links and stamps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "render/ContentRun.h"
#include "render/Renderer.h"
#include "tests/render/FaultClassFixtures.h"
#include "tests/render/RendererTestKit.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

using namespace rendertest;

// A page of 100 × 100 points with annotations numbered from 10 on; each
// appearance stream gets the number after its annotation's.
struct TAnnotPage : TPage {
    TPDFArray* Annots = nullptr;
    int32_t Next = 10;

    explicit TAnnotPage(const std::string& Content = "") : TPage(Content) {
        Annots = S.NewArray();
        Page->Add("Annots", Annots);
    }

    TPDFStream* Appearance(const std::string& Content, std::vector<double> BBox,
                           std::vector<double> Matrix = {}) {
        TPDFStream* A = S.NewStream(Content, false);
        A->FDictionary->Add("Type", S.NewName("XObject"));
        A->FDictionary->Add("Subtype", S.NewName("Form"));
        A->FDictionary->Add("BBox", S.NewDoubleArray(BBox));
        if (!Matrix.empty()) A->FDictionary->Add("Matrix", S.NewDoubleArray(Matrix));
        return A;
    }

    // An annotation with Subtype and Rect; Appear (may be null) becomes its
    // /AP /N.
    TPDFDictionary* Add(const std::string& Subtype, std::vector<double> Rect,
                        TPDFStream* Appear = nullptr) {
        TPDFDictionary* A = S.NewDictionary();
        A->Add("Type", S.NewName("Annot"));
        A->Add("Subtype", S.NewName(Subtype));
        A->Add("Rect", S.NewDoubleArray(Rect));
        const int32_t Num = Next;
        Next += 2;
        Objects[Num] = A;
        Annots->Add(Ref(Num));
        if (Appear != nullptr) {
            Objects[Num + 1] = Appear;
            TPDFDictionary* AP = S.NewDictionary();
            AP->Add("N", Ref(Num + 1));
            A->Add("AP", AP);
        }
        return A;
    }
};

TBitmap RenderBitmap(TAnnotPage& P, void (*Adjust)(TGDIPlusSettings&) = nullptr) {
    TPDFRenderer R(nullptr, vpltest::RenderServices());
    P.Attach(R);
    R.SetDPI(72);
    if (Adjust != nullptr) Adjust(R.GDIPlusSettings());
    R.Render();
    EXPECT_EQ(R.ErrorDesc(), "");
    return *R.Bitmap();
}

std::string RenderLog(TAnnotPage& P, std::shared_ptr<const TPDFRenderServices> Services = nullptr) {
    TPDFRenderer R(nullptr, std::move(Services));
    TRecorder Rec;
    P.Attach(R);
    R.SetDPI(72);
    R.SetCanvasRecorder(&Rec);
    R.Render();
    return Rec.Log;
}

TEST(AnnotationAppearances, FlagsDecideWhatTheScreenShows) {
    // Hidden (2) and NoView (32) keep an annotation off the screen; Print
    // (4) does not matter there.
    for (int32_t Flags = 0; Flags < 8; ++Flags) {
        const int32_t F = (Flags & 1 ? 2 : 0) | (Flags & 2 ? 4 : 0) | (Flags & 4 ? 32 : 0);
        SCOPED_TRACE(F);
        TAnnotPage P;
        TPDFDictionary* A =
            P.Add("Square", {20, 20, 80, 80}, P.Appearance("1 0 0 rg 0 0 10 10 re f", {0, 0, 10, 10}));
        A->Add("F", P.S.NewNumeric(F));
        TBitmap B = RenderBitmap(P);
        const bool Drawn = (F & (2 | 32)) == 0;
        EXPECT_EQ(PixelAt(B, 50, 50), Drawn ? 0xFF0000u : 0xFFFFFFu);
    }
}

TEST(AnnotationAppearances, HighlightLiesBeneathTheContent) {
    // The content paints a blue square over the middle; the highlight's
    // yellow shows around it, the content's blue over it.
    TAnnotPage P("0 0 1 rg 40 40 20 20 re f");
    P.Add("Highlight", {20, 20, 80, 80}, P.Appearance("1 1 0 rg 0 0 1 1 re f", {0, 0, 1, 1}));
    P.Add("Square", {45, 45, 55, 55}, P.Appearance("0 1 0 rg 0 0 1 1 re f", {0, 0, 1, 1}));
    TBitmap B = RenderBitmap(P);
    EXPECT_EQ(PixelAt(B, 25, 25), 0xFFFF00u);
    EXPECT_EQ(PixelAt(B, 42, 42), 0x0000FFu);
    EXPECT_EQ(PixelAt(B, 50, 50), 0x00FF00u);  // a square is drawn after the content
}

TEST(AnnotationAppearances, SettingsChooseWidgetsOrAnnotations) {
    struct TCase {
        const char* Name;
        void (*Adjust)(TGDIPlusSettings&);
        bool Widget, Other;
    };
    const TCase Cases[] = {
        {"defaults", nullptr, true, true},
        {"no annotations", [](TGDIPlusSettings& S) { S.RenderAnnotations = false; }, true, false},
        {"no fields", [](TGDIPlusSettings& S) { S.RenderFormFields = false; }, false, true},
        {"fields only", [](TGDIPlusSettings& S) { S.RenderFormFieldsOnly = true; }, true, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TAnnotPage P("0 0 1 rg 0 90 10 10 re f");
        TPDFDictionary* W =
            P.Add("Widget", {10, 10, 40, 40}, P.Appearance("1 0 0 rg 0 0 1 1 re f", {0, 0, 1, 1}));
        W->Add("FT", P.S.NewName("Btn"));
        P.Add("Square", {60, 60, 90, 90}, P.Appearance("0 1 0 rg 0 0 1 1 re f", {0, 0, 1, 1}));
        TBitmap B = RenderBitmap(P, C.Adjust);
        EXPECT_EQ(PixelAt(B, 25, 75), C.Widget ? 0xFF0000u : 0xFFFFFFu);
        EXPECT_EQ(PixelAt(B, 75, 25), C.Other ? 0x00FF00u : 0xFFFFFFu);
        // Page content is suppressed only when fields alone are asked for.
        EXPECT_EQ(PixelAt(B, 5, 5), C.Name == std::string("fields only") ? 0xFFFFFFu : 0x0000FFu);
    }
}

TEST(AnnotationAppearances, AppearanceStatesFollowAS) {
    struct TCase {
        const char* Name;
        const char* AS;  // nullptr: none
        uint32_t Centre;
    };
    const TCase Cases[] = {
        {"on", "Yes", 0x000000u}, {"off", "Off", 0xFF0000u}, {"no state", nullptr, 0xFFFFFFu},
        {"unknown state", "Maybe", 0xFFFFFFu}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TAnnotPage P;
        TPDFDictionary* A = P.Add("Widget", {20, 20, 80, 80});
        A->Add("FT", P.S.NewName("Btn"));
        P.Objects[100] = P.Appearance("0 g 0 0 1 1 re f", {0, 0, 1, 1});
        P.Objects[101] = P.Appearance("1 0 0 rg 0 0 1 1 re f", {0, 0, 1, 1});
        TPDFDictionary* N = P.S.NewDictionary();
        N->Add("Yes", P.Ref(100));
        N->Add("Off", P.Ref(101));
        TPDFDictionary* AP = P.S.NewDictionary();
        AP->Add("N", N);
        A->Add("AP", AP);
        if (C.AS != nullptr) A->Add("AS", P.S.NewName(C.AS));
        TBitmap B = RenderBitmap(P);
        EXPECT_EQ(PixelAt(B, 50, 50), C.Centre);
    }
}

TEST(AnnotationAppearances, BoxIsMappedOntoTheRectangle) {
    // BBox 10 × 10 in a 50 × 20 rectangle: 5 across, 2 up. The recorder
    // shows device points (y down on a 100-point page).
    struct TCase {
        const char* Name;
        std::vector<double> BBox, Matrix;
        const char* Expected;
    };
    const TCase Cases[] = {
        {"scaled", {0, 0, 10, 10}, {}, "M100,0 L150,0 L150,-20 L100,-20"},
        {"box origin", {5, 5, 15, 15}, {}, "M75,10 L125,10 L125,-10 L75,-10"},
        {"short matrix is absent", {0, 0, 10, 10}, {2, 0, 0, 2, 0}, "M100,0 L150,0 L150,-20 L100,-20"},
        {"rotated", {0, 0, 20, 10}, {0, 1, -1, 0, 0, 0}, "M150,0 L150,-10 L100,-10 L100,0"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TAnnotPage P;
        P.Add("Square", {100, 100, 150, 120},
              P.Appearance("0 0 m 10 0 l 10 10 l 0 10 l f", C.BBox, C.Matrix));
        const std::string Log = RenderLog(P);
        EXPECT_NE(Log.find(C.Expected), std::string::npos) << Log;
    }
}

TEST(AnnotationAppearances, MalformedEntriesSkipTheAnnotation) {
    struct TCase {
        const char* Name;
        std::vector<double> Rect, BBox;
    };
    const TCase Cases[] = {
        {"three-number rect", {10, 10, 20}, {0, 0, 1, 1}},
        {"short bbox", {10, 10, 20, 20}, {0, 0, 1}},
        {"flat bbox", {10, 10, 20, 20}, {0, 0, 1, 0}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TAnnotPage P;
        P.Add("Square", C.Rect, P.Appearance("0 0 1 1 re f", C.BBox));
        EXPECT_EQ(RenderLog(P).find('F'), std::string::npos);
    }
    // A direct annotation dictionary and a direct appearance stream are
    // not drawn; the page still renders.
    TAnnotPage P;
    TPDFDictionary* Direct = P.S.NewDictionary();
    Direct->Add("Subtype", P.S.NewName("Square"));
    Direct->Add("Rect", P.S.NewDoubleArray({0, 0, 10, 10}));
    P.Annots->Add(Direct);
    TPDFDictionary* A = P.Add("Square", {0, 0, 10, 10});
    TPDFDictionary* AP = P.S.NewDictionary();
    AP->Add("N", P.Appearance("0 0 1 1 re f", {0, 0, 1, 1}));
    A->Add("AP", AP);
    EXPECT_EQ(RenderLog(P).find('F'), std::string::npos);
}

TEST(AnnotationAppearances, LinkBorders) {
    struct TCase {
        const char* Name;
        void (*Setup)(TAnnotPage&, TPDFDictionary*);
        const char* Expected;  // the stroke, or "" for none
    };
    const TCase Cases[] = {
        {"default", [](TAnnotPage&, TPDFDictionary*) {}, "S#000000w1"},
        {"no border",
         [](TAnnotPage& P, TPDFDictionary* A) { A->Add("Border", P.S.NewDoubleArray({0, 0, 0})); },
         ""},
        {"dashed",
         [](TAnnotPage& P, TPDFDictionary* A) {
             TPDFArray* B = P.S.NewDoubleArray({0, 0, 2});
             B->Add(P.S.NewDoubleArray({3, 2}));
             A->Add("Border", B);
         },
         "S#000000w2d3,2@0"},
        {"fourth item not an array",
         [](TAnnotPage& P, TPDFDictionary* A) { A->Add("Border", P.S.NewDoubleArray({0, 0, 2, 1})); },
         ""},
        {"border style and colour",
         [](TAnnotPage& P, TPDFDictionary* A) {
             TPDFDictionary* BS = P.S.NewDictionary();
             BS->Add("W", P.S.NewNumeric(3));
             BS->Add("D", P.S.NewDoubleArray({2.4, 1.6}));
             A->Add("BS", BS);
             A->Add("C", P.S.NewDoubleArray({0, 0, 1}));
         },
         "S#0000FFw3d2,2@0"},
        {"grey", [](TAnnotPage& P, TPDFDictionary* A) { A->Add("C", P.S.NewDoubleArray({0.5})); },
         "S#808080w1"},
        {"empty colour array",
         [](TAnnotPage& P, TPDFDictionary* A) { A->Add("C", P.S.NewArray()); }, ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TAnnotPage P;
        C.Setup(P, P.Add("Link", {10, 10, 50, 30}));
        const std::string Log = RenderLog(P);
        const size_t Rect = Log.find("M10,90 L10,70 L50,70 L50,90 H W*");
        ASSERT_NE(Rect, std::string::npos) << Log;
        if (*C.Expected == 0)
            EXPECT_EQ(Log.find(" S", Rect), std::string::npos) << Log;
        else
            EXPECT_NE(Log.find(C.Expected, Rect), std::string::npos) << Log;
    }
}

// Link borders drawn on the page at 72 DPI: a border of one unit on whole
// units covers one whole pixel inside the rectangle at full strength (not a
// faint half-covered line), a width of 2 two pixels, and /Border [0 0 0]
// nothing. The fixture's first rectangle [10 150 90 180] has no /Border
// (the default width 1), the fourth [10 100 90 130] has [0 0 0].
TEST(AnnotationAppearances, LinkBorderCoversWholePixelsInsideTheRectangle) {
    vpltest::TempDir Tmp;
    const std::filesystem::path File = Tmp / "links.pdf";
    vpltest::WriteFile(File, vpltest::faultclass::LinkBordersWithoutAppearances());
    vpltest::TRgbRaster R;
    std::string Error;
    ASSERT_TRUE(vpltest::RenderPageToRaster(File, 1, 72, R, Error)) << Error;
    ASSERT_EQ(R.width, 300);
    ASSERT_EQ(R.height, 200);
    auto Grey = [&](int X, int Y) {
        const uint8_t* P = R.Pixel(X, Y);
        return (int(P[0]) + P[1] + P[2]) / 3;
    };
    struct TProbe {
        const char* What;
        int X, Y, Value;
    };
    const TProbe Probes[] = {
        // Default border: rows 20 (top) and 49 (bottom), columns 10 and 89.
        {"left edge", 10, 35, 0},
        {"outside left", 9, 35, 255},
        {"inside left", 11, 35, 255},
        {"right edge", 89, 35, 0},
        {"outside right", 90, 35, 255},
        {"top edge", 50, 20, 0},
        {"below top", 50, 21, 255},
        {"bottom edge", 50, 49, 0},
        {"above bottom", 50, 48, 255},
        // [0 0 0] in blue: nothing at all.
        {"no border left", 10, 85, 255},
        {"no border top", 50, 70, 255},
        // The dashed red border of width 2 at [10 50 90 80]: two whole
        // pixels in from the left edge where a dash runs.
        {"dashed column 1", 10, 122, 85},
        {"dashed column 2", 11, 122, 85},
        {"inside dashed", 12, 122, 255},
        {"outside dashed", 9, 122, 255},
    };
    for (const TProbe& P : Probes) {
        SCOPED_TRACE(P.What);
        EXPECT_EQ(Grey(P.X, P.Y), P.Value) << "at " << P.X << "," << P.Y;
    }
}

TEST(AnnotationAppearances, StampPictureFitsTheRectangleUpright) {
    TAnnotPage P;
    P.Add("Stamp", {10, 10, 70, 40});  // 60 × 30: the 120 × 33 picture at half size
    // Without a picture source such a stamp draws nothing.
    EXPECT_EQ(RenderLog(P).find('F'), std::string::npos);
    std::string Asked;
    auto Services = std::make_shared<TPDFRenderServices>();
    Services->StampPicture = [&](std::string_view Name) {
        Asked = std::string(Name);
        return std::string("0 0 m 120 0 l 120 33 l 0 33 l f");
    };
    const std::string Log = RenderLog(P, Services);
    EXPECT_EQ(Asked, "Draft");
    EXPECT_NE(Log.find("M10,90 L70,90 L70,73.5 L10,73.5"), std::string::npos) << Log;
}

TEST(AnnotationAppearances, AnnotationsStartFromThePageMatrix) {
    // The content leaves a transform and an unbalanced clip behind; the
    // annotation is placed by the page's matrix and is not clipped away.
    TAnnotPage P("q 2 0 0 2 0 0 cm 0 0 1 1 re W n");
    P.Add("Square", {50, 50, 60, 60}, P.Appearance("1 0 0 rg 0 0 1 1 re f", {0, 0, 1, 1}));
    TBitmap B = RenderBitmap(P);
    EXPECT_EQ(PixelAt(B, 55, 45), 0xFF0000u);
}

TEST(AnnotationAppearances, NoRotateKeepsUprightAtItsUpperLeftCorner) {
    // A page turned a quarter clockwise: page (x, y) shows at (y, x). The
    // flagged annotation (red, a blue mark at its lower left) keeps upright
    // from where its upper-left corner (10, 40) shows, (40, 10); the other
    // one (green) turns with the page.
    TAnnotPage P;
    P.Page->Add("Rotate", P.S.NewNumeric(90));
    TPDFDictionary* Fixed =
        P.Add("Widget", {10, 20, 50, 40},
              P.Appearance("1 0 0 rg 0 0 40 20 re f 0 0 1 rg 0 0 5 5 re f", {0, 0, 40, 20}));
    Fixed->Add("F", P.S.NewNumeric(4 | 16));
    P.Add("Widget", {60, 60, 90, 70}, P.Appearance("0 1 0 rg 0 0 30 10 re f", {0, 0, 30, 10}));
    TBitmap B = RenderBitmap(P);
    EXPECT_EQ(PixelAt(B, 60, 15), 0xFF0000u);
    EXPECT_EQ(PixelAt(B, 78, 12), 0xFF0000u);
    EXPECT_EQ(PixelAt(B, 42, 28), 0x0000FFu);  // upright: the mark stays at the lower left
    EXPECT_EQ(PixelAt(B, 30, 40), 0xFFFFFFu);  // where it would lie turned
    EXPECT_EQ(PixelAt(B, 65, 75), 0x00FF00u);
}

TEST(AnnotationAppearances, SelfDrawingAppearanceEndsWithAnErrorText) {
    // An appearance whose resources name itself as a form.
    TAnnotPage P;
    TPDFStream* A = P.Appearance("1 0 0 rg 0 0 1 1 re f /Me Do", {0, 0, 1, 1});
    P.Add("Square", {20, 20, 80, 80}, A);
    TPDFDictionary* XObjects = P.S.NewDictionary();
    XObjects->Add("Me", P.Ref(11));
    TPDFDictionary* Res = P.S.NewDictionary();
    Res->Add("XObject", XObjects);
    A->FDictionary->Add("Resources", Res);
    TPDFRenderer R(nullptr, vpltest::RenderServices());
    P.Attach(R);
    R.SetDPI(72);
    R.Render();
    EXPECT_NE(R.ErrorDesc(), "");
    EXPECT_EQ(PixelAt(*R.Bitmap(), 50, 50), 0xFF0000u);
}

// A /BS of width W and, when given, style Style on A.
TPDFDictionary* BorderStyle(TAnnotPage& P, TPDFDictionary* A, double W, const char* Style) {
    TPDFDictionary* D = P.S.NewDictionary();
    D->Add("W", P.S.NewNumeric(W));
    if (Style != nullptr) D->Add("S", P.S.NewName(Style));
    A->Add("BS", D);
    return D;
}

// Squares and circles without an appearance are drawn from their entries:
// the shape inset by half the border width, stroked in /C, filled with
// /IC. Rectangle [10 10 50 30] on the 100-point page.
TEST(AnnotationAppearances, SquaresAndCirclesWithoutAppearance) {
    struct TCase {
        const char* Name;
        const char* Subtype;
        void (*Setup)(TAnnotPage&, TPDFDictionary*);
        const char* Expected;  // in the log, or "" for nothing painted
        const char* Unexpected = nullptr;
    };
    const TCase Cases[] = {
        {"thick border", "Square",
         [](TAnnotPage& P, TPDFDictionary* A) {
             A->Add("C", P.S.NewDoubleArray({1, 0, 0}));
             BorderStyle(P, A, 4, nullptr);
         },
         "M12,88 L12,72 L48,72 L48,88 H S#FF0000w4"},
        {"fill and border", "Square",
         [](TAnnotPage& P, TPDFDictionary* A) {
             A->Add("C", P.S.NewDoubleArray({0, 0, 1}));
             A->Add("IC", P.S.NewDoubleArray({1, 1, 0}));
             A->Add("Border", P.S.NewDoubleArray({0, 0, 2}));
         },
         "M11,89 L11,71 L49,71 L49,89 H SF#0000FFw2#FFFF00"},
        {"no /C: filled, not stroked", "Square",
         [](TAnnotPage& P, TPDFDictionary* A) { A->Add("IC", P.S.NewDoubleArray({0, 1, 0})); },
         "M10,90 L10,70 L50,70 L50,90 H F#00FF00", " S"},
        {"/Border [0 0 0]: filled, not stroked", "Square",
         [](TAnnotPage& P, TPDFDictionary* A) {
             A->Add("C", P.S.NewDoubleArray({0, 0, 0}));
             A->Add("IC", P.S.NewDoubleArray({0, 1, 0}));
             A->Add("Border", P.S.NewDoubleArray({0, 0, 0}));
         },
         "M10,90 L10,70 L50,70 L50,90 H F#00FF00", " S"},
        {"dashed style", "Square",
         [](TAnnotPage& P, TPDFDictionary* A) {
             A->Add("C", P.S.NewDoubleArray({0, 0, 1}));
             BorderStyle(P, A, 2, "D")->Add("D", P.S.NewDoubleArray({6, 3}));
         },
         "S#0000FFw2d6,3@0"},
        {"dashed style without a pattern", "Square",
         [](TAnnotPage& P, TPDFDictionary* A) {
             A->Add("C", P.S.NewDoubleArray({0, 0, 1}));
             BorderStyle(P, A, 2, "D");
         },
         "S#0000FFw2d3@0"},
        {"a pattern of a solid border", "Square",
         [](TAnnotPage& P, TPDFDictionary* A) {
             A->Add("C", P.S.NewDoubleArray({0, 0, 1}));
             BorderStyle(P, A, 2, "S")->Add("D", P.S.NewDoubleArray({6, 3}));
         },
         "S#0000FFw2", "d6"},
        {"dash from /Border", "Square",
         [](TAnnotPage& P, TPDFDictionary* A) {
             A->Add("C", P.S.NewDoubleArray({1, 0, 0}));
             TPDFArray* B = P.S.NewDoubleArray({0, 0, 2});
             B->Add(P.S.NewDoubleArray({4, 2}));
             A->Add("Border", B);
         },
         "S#FF0000w2d4,2@0"},
        {"CMYK stroke, grey fill", "Square",
         [](TAnnotPage& P, TPDFDictionary* A) {
             A->Add("C", P.S.NewDoubleArray({0, 0, 0, 1}));
             A->Add("IC", P.S.NewDoubleArray({0.5}));
         },
         "SF#231F20w1#808080"},  // black ink through the colour manager
        {"no colour at all", "Square", [](TAnnotPage&, TPDFDictionary*) {}, ""},
        {"empty colour arrays", "Circle",
         [](TAnnotPage& P, TPDFDictionary* A) {
             A->Add("C", P.S.NewArray());
             A->Add("IC", P.S.NewArray());
         },
         ""},
        {"circle", "Circle",
         [](TAnnotPage& P, TPDFDictionary* A) { A->Add("C", P.S.NewDoubleArray({1, 0, 0})); },
         "M49.5,80 C49.5,74.75"},
        {"circle filled", "Circle",
         [](TAnnotPage& P, TPDFDictionary* A) {
             A->Add("C", P.S.NewDoubleArray({1, 0, 0}));
             A->Add("IC", P.S.NewDoubleArray({0, 0, 1}));
             BorderStyle(P, A, 4, nullptr);
         },
         "M48,80 C"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TAnnotPage P;
        C.Setup(P, P.Add(C.Subtype, {10, 10, 50, 30}));
        const std::string Log = RenderLog(P);
        if (*C.Expected == 0) {
            EXPECT_EQ(Log.find(" S"), std::string::npos) << Log;
            EXPECT_EQ(Log.find(" F"), std::string::npos) << Log;
        } else {
            EXPECT_NE(Log.find(C.Expected), std::string::npos) << Log;
        }
        if (C.Unexpected != nullptr) {
            EXPECT_EQ(Log.find(C.Unexpected), std::string::npos) << Log;
        }
    }
}

// The fixture page at 72 DPI: borders lie inside the rectangles, fills
// inside the borders, /CA 0.5 lets half the white through.
TEST(AnnotationAppearances, SquaresAndCirclesOnThePage) {
    vpltest::TempDir Tmp;
    const std::filesystem::path File = Tmp / "shapes.pdf";
    vpltest::WriteFile(File, vpltest::faultclass::SquaresAndCirclesWithoutAppearances());
    vpltest::TRgbRaster R;
    std::string Error;
    ASSERT_TRUE(vpltest::RenderPageToRaster(File, 1, 72, R, Error)) << Error;
    ASSERT_EQ(R.width, 400);
    ASSERT_EQ(R.height, 200);
    struct TProbe {
        const char* What;
        int X, Y;
        uint8_t Red, Green, Blue;
    };
    const TProbe Probes[] = {
        {"thick square border", 12, 50, 255, 0, 0},
        {"thick square outside", 8, 50, 255, 255, 255},
        {"thick square inside", 50, 50, 255, 255, 255},
        {"filled square border", 111, 50, 0, 0, 255},
        {"filled square inside", 150, 50, 255, 255, 0},
        {"half-transparent fill", 350, 50, 255, 128, 128},
        {"thick circle left", 12, 150, 255, 0, 0},
        {"thick circle corner", 14, 114, 255, 255, 255},
        {"thick circle centre", 50, 150, 255, 255, 255},
        {"circle without /C", 150, 150, 0, 0, 255},
        {"circle without /C at its edge", 111, 150, 0, 0, 255},
        {"circle with /Border [0 0 0]", 211, 150, 0, 255, 0},
        {"dashed circle fill", 350, 150, 128, 128, 128},
    };
    for (const TProbe& P : Probes) {
        SCOPED_TRACE(P.What);
        const uint8_t* Px = R.Pixel(P.X, P.Y);
        EXPECT_NEAR(Px[0], P.Red, 2) << "at " << P.X << "," << P.Y;
        EXPECT_NEAR(Px[1], P.Green, 2) << "at " << P.X << "," << P.Y;
        EXPECT_NEAR(Px[2], P.Blue, 2) << "at " << P.X << "," << P.Y;
    }
}

}  // namespace
}  // namespace velmo
