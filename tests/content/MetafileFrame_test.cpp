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
