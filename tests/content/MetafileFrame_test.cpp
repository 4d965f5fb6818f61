// The frame of the metafile converter: the form transform, mapping modes,
// window and viewport records, world transforms, saved levels, colours and
// the record walk.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/content/MetafileFixtures.h"

using namespace velmo;
using namespace vpltest;

namespace {

TEST(MetafileFrame, PdfXFormFollowsThePictureShape) {
    struct TCase {
        int W, H;
        float M11, Dy;
    } const Cases[] = {{300, 400, 500, 1333.3334f}, {400, 300, 666.6667f, 1000}, {300, 300, 500, 1000}};
    for (const TCase& C : Cases) {
        TConverter T;
        ASSERT_TRUE(T.M.BeginProcess(C.W, C.H));
        EXPECT_NEAR(T.M.FTrans.PdfXForm.eM11, C.M11, 1e-3) << C.W << "x" << C.H;
        EXPECT_NEAR(T.M.FTrans.PdfXForm.eM22, -C.M11, 1e-3);
        EXPECT_NEAR(T.M.FTrans.PdfXForm.eDy, C.Dy, 1e-3);
        EXPECT_EQ(T.M.FTrans.PdfXForm.eDx, 0);
    }
}

TEST(MetafileFrame, EmptyPictureIsTheScaleLineAlone) {
    TConverter T;
    EXPECT_EQ(T.Run(EmfOf(100, 50, {}), 100, 50), "0.001 0 0 0.001 0 0 cm\n");
}

}  // namespace

namespace {

// A header record of Width × Height pixels as the writer makes it, then its
// fields patched.
std::string HeaderWith(int32_t FrameLeft, int32_t BoundsLeft, int32_t DevX, int32_t DevY,
                       int32_t MmX, int32_t MmY) {
    std::string E = EmfOf(100, 100, {});
    auto Put = [&E](size_t At, int32_t V) {
        for (int i = 0; i < 4; ++i) E[At + i] = char(uint32_t(V) >> (8 * i));
    };
    Put(8, BoundsLeft);
    Put(24, FrameLeft);
    Put(72, DevX), Put(76, DevY), Put(80, MmX), Put(84, MmY);
    return E;
}

TEST(MetafileFrame, HeaderFrameLeftZeroGivesNoShift) {
    // rclFrame.left 0: dx stays 0 whatever the bounds say.
    TConverter A;
    A.Run(HeaderWith(0, 40, 1024, 768, 320, 240), 100, 100);
    EXPECT_EQ(A.M.FTrans.InitXform.eDx, 0);
    EXPECT_EQ(A.M.FHorzRes, 1024);
    EXPECT_EQ(A.M.FVertSize, 240);
    // A non-zero frame left moves the bounds to the origin.
    TConverter B;
    B.Run(HeaderWith(10, 40, 1024, 768, 320, 240), 100, 100);
    EXPECT_LT(B.M.FTrans.InitXform.eDx, 0);
}

TEST(MetafileFrame, PicturesWithoutSizeAreRefused) {
    struct TCase {
        const char* What;
        std::string Emf;
        int W, H;
    } const Cases[] = {
        {"no device width", HeaderWith(0, 0, 0, 768, 320, 240), 100, 100},
        {"no device height", HeaderWith(0, 0, 1024, 0, 320, 240), 100, 100},
        {"no millimetres", HeaderWith(0, 0, 1024, 768, 0, 240), 100, 100},
        {"no width", EmfOf(100, 100, {}), 0, 100},
        {"no height", EmfOf(100, 100, {}), 100, 0},
        {"not a metafile", std::string(20, 'x'), 100, 100},
    };
    for (const TCase& C : Cases) {
        TConverter T;
        EXPECT_EQ(T.Run(C.Emf, C.W, C.H), "<refused>") << C.What;
    }
    std::string E = EmfOf(100, 100, {});
    E[32] = E[24], E[33] = E[25], E[34] = E[26], E[35] = E[27];  // frame right = left
    TConverter T;
    EXPECT_EQ(T.Run(E, 100, 100), "<refused>");
}

TEST(MetafileFrame, MapModesSetTheExtents) {
    // Reference device 1024 × 768 pixels, 320 × 240 mm.
    struct TCase {
        int32_t Mode;
        int32_t WX, WY, PX, PY;
    } const Cases[] = {
        {1, 1, 1, 1, 1},           {2, 320, 240, 102, -76},   {3, 3200, 2400, 102, -76},
        {4, 320, 240, 260, -195},  {5, 3200, 2400, 260, -195}, {6, 4608, 3456, 260, -195},
        {7, 320, 240, 102, -76},
    };
    for (const TCase& C : Cases) {
        TConverter T;
        T.Run(HeaderWith(0, 0, 1024, 768, 320, 240) , 100, 100);
        T.M.ApplyMapMode(C.Mode);
        EXPECT_EQ(T.M.FTrans.WinExtX, C.WX) << C.Mode;
        EXPECT_EQ(T.M.FTrans.WinExtY, C.WY) << C.Mode;
        EXPECT_EQ(T.M.FTrans.PortExtX, C.PX) << C.Mode;
        EXPECT_EQ(T.M.FTrans.PortExtY, C.PY) << C.Mode;
    }
    // Anisotropic and unknown modes keep the extents they had.
    for (int32_t Mode : {8, 0, 9}) {
        TConverter T;
        T.M.BeginProcess(100, 100);
        T.M.FTrans.WinExtX = 7;
        T.M.ApplyMapMode(Mode);
        EXPECT_EQ(T.M.FTrans.WinExtX, 7);
        EXPECT_EQ(T.M.FTrans.Mode, Mode);
    }
}

// Records handed to a fresh conversion one by one.
struct TFed : TConverter {
    TFed() { M.BeginProcess(100, 100); }
    void Feed(uint32_t Type, TParams P) { M.HandleRecord(EmfRecord(Type, std::move(P))); }
    std::string Content() { return AfterScale(M.FPainter->Source()); }
};

TEST(MetafileFrame, ScalingExtentsAndZeroExtents) {
    {
        // MM_TEXT, extents 1 × 1 halved: 0 becomes 1.
        TFed T;
        T.Feed(31, TParams().Ints({1, 2, 1, 2}));
        EXPECT_EQ(T.M.FTrans.PortExtX, 1);
        EXPECT_EQ(T.M.FTrans.PortExtY, 1);
        T.Feed(32, TParams().Ints({3, 1, 5, 1}));
        EXPECT_EQ(T.M.FTrans.WinExtX, 3);
        EXPECT_EQ(T.M.FTrans.WinExtY, 5);
    }
    {
        // Anisotropic: scaling records change nothing.
        TFed T;
        T.Feed(17, TParams().I32(8));
        T.Feed(31, TParams().Ints({4, 1, 4, 1}));
        EXPECT_EQ(T.M.FTrans.PortExtX, 1);
    }
    {
        // Halves go to the even neighbour: 5 · 1 / 2 = 2.5 gives 2, 3 / 2 gives 2.
        TFed T;
        T.Feed(17, TParams().I32(1));
        T.M.FTrans.PortExtX = 5, T.M.FTrans.PortExtY = 3;
        T.Feed(31, TParams().Ints({1, 2, 1, 2}));
        EXPECT_EQ(T.M.FTrans.PortExtX, 2);
        EXPECT_EQ(T.M.FTrans.PortExtY, 2);
    }
    {
        // A zero extent or a zero denominator leaves the transforms as they were.
        TFed T;
        T.Feed(17, TParams().I32(8));
        T.Feed(9, TParams().Ints({200, 100}));
        const TEmfTransform Before = T.M.FTrans;
        const float M11 = T.M.eM11;
        T.Feed(9, TParams().Ints({0, 100}));
        T.Feed(11, TParams().Ints({5, 0}));
        T.Feed(32, TParams().Ints({1, 0, 1, 1}));
        EXPECT_TRUE(T.M.FTrans == Before);
        EXPECT_EQ(T.M.eM11, M11);
        EXPECT_TRUE(std::isfinite(T.M.MapX(1, 1)));
    }
}

TEST(MetafileFrame, WorldTransformRecords) {
    auto XForm = [](float A, float B, float C, float D, float E, float F) {
        return TParams().F32(A).F32(B).F32(C).F32(D).F32(E).F32(F);
    };
    TFed T;
    T.Feed(35, XForm(2, 0, 0, 2, 10, 0));
    EXPECT_EQ(T.M.FTrans.TransXForm.eM11, 2);
    // Left multiplication: the record's transform is applied first.
    T.Feed(36, XForm(1, 0, 0, 1, 5, 0).I32(2));
    EXPECT_EQ(T.M.FTrans.TransXForm.eDx, 20);
    // Right multiplication: after the old one.
    T.Feed(36, XForm(1, 0, 0, 1, 5, 0).I32(3));
    EXPECT_EQ(T.M.FTrans.TransXForm.eDx, 25);
    // An unknown mode changes nothing; 1 resets.
    T.Feed(36, XForm(9, 9, 9, 9, 9, 9).I32(5));
    EXPECT_EQ(T.M.FTrans.TransXForm.eDx, 25);
    T.Feed(36, XForm(9, 9, 9, 9, 9, 9).I32(1));
    EXPECT_TRUE(T.M.FTrans.TransXForm == TEmfXForm{});
    // A transform that is no number is refused.
    T.Feed(35, XForm(std::nanf(""), 0, 0, 1, 0, 0));
    EXPECT_TRUE(T.M.FTrans.TransXForm == TEmfXForm{});
    EXPECT_TRUE(std::isfinite(T.M.eM11));
}

TEST(MetafileFrame, StateRecords) {
    TFed T;
    T.Feed(18, TParams().I32(2));
    T.Feed(18, TParams().I32(3));
    EXPECT_EQ(T.M.FBkMode, 2);
    T.Feed(58, TParams().F32(1.0f));
    EXPECT_DOUBLE_EQ(T.M.FMiterLimit, 1.4);
    T.Feed(58, TParams().F32(3.5f));
    EXPECT_DOUBLE_EQ(T.M.FMiterLimit, 3.5);
    T.Feed(58, TParams().F32(std::nanf("")));
    EXPECT_DOUBLE_EQ(T.M.FMiterLimit, 3.5);
    T.Feed(19, TParams().I32(2));
    EXPECT_EQ(T.M.FFillMode, 2);
    EXPECT_EQ(T.M.FPainter->FFillMode, 2);
    T.Feed(25, TParams().U32(0x01000005));
    EXPECT_EQ(T.M.FBkColor, 0x800080);
    T.Feed(57, TParams().I32(2));
    EXPECT_EQ(T.M.FArcDirection, 2);
    // A record too short for its field is skipped.
    T.Feed(57, TParams());
    EXPECT_EQ(T.M.FArcDirection, 2);
}

TEST(MetafileFrame, PaletteColours) {
    struct TCase {
        uint32_t In;
        TColor Out;
    } const Cases[] = {{0x01000005, 0x800080}, {0x0100000F, 0x00FFFF}, {0x01000020, 0x000020},
                       {0x010000F6, 0xF0FBFF}, {0x010000FF, 0xFFFFFF}, {0x02123456, 0x123456},
                       {0x00ABCDEF, 0xABCDEF}};
    for (const TCase& C : Cases) EXPECT_EQ(TPDFMetafile::ColorRefToRGB(C.In), C.Out) << std::hex << C.In;
}

TEST(MetafileFrame, SavedLevelsAndClipLevels) {
    {
        // Save, a clip level, restore: q, the clip's q, Q, Q.
        TFed T;
        T.Feed(33, TParams());
        T.M.FPainter->SaveState();
        ++T.M.FStateCounter;
        T.Feed(34, TParams().I32(-1));
        EXPECT_EQ(T.Content(), "q\nq\nQ\nQ\n");
        EXPECT_EQ(T.M.FStateCounter, 0);
    }
    {
        // Two levels asked for after one save: one restored.
        TFed T;
        T.Feed(33, TParams());
        T.Feed(34, TParams().I32(2));
        T.Feed(34, TParams().I32(INT32_MIN));
        EXPECT_EQ(T.Content(), "q\nQ\n");
    }
    {
        // The transform and position come back with the level.
        TFed T;
        T.Feed(17, TParams().I32(8));
        T.Feed(9, TParams().Ints({50, 50}));
        const TEmfTransform Before = T.M.FTrans;
        T.Feed(33, TParams());
        T.Feed(9, TParams().Ints({10, 10}));
        T.Feed(34, TParams().I32(-1));
        EXPECT_TRUE(T.M.FTrans == Before);
    }
    {
        // Levels left open are closed at the end.
        TConverter T;
        const std::string Out = T.Run(EmfOf(100, 100, {EmfRecord(33, TParams()), EmfRecord(33, TParams())}), 100, 100);
        EXPECT_TRUE(BalancedQ(Out)) << Out;
        EXPECT_EQ(AfterScale(Out), "q\nq\nQ\nQ\n");
    }
}

TEST(MetafileFrame, UnknownAndDamagedRecordsAreSkipped) {
    TConverter T;
    const std::string Out = T.Run(EmfOf(100, 100, {EmfRecord(0, TParams().I32(1)), EmfRecord(200, TParams()),
                                                   EmfRecord(70, TParams().U32(4).Bytes("abcd")),
                                                   EmfRecord(18, TParams()), EmfRecord(18, TParams().I32(2))}),
                                  100, 100);
    EXPECT_EQ(AfterScale(Out), "");
    EXPECT_EQ(T.M.FBkMode, 2);
}

}  // namespace
