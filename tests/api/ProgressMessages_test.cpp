// Progress messages of rendering reach a program without a window layer
// through its handler: the window value, message and data it named, and
// the progress values in order.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <cstdint>
#include <vector>

namespace {

struct TSeen {
    intptr_t Window;
    uint32_t Message;
    uintptr_t WParam;
    intptr_t LParam;
};

std::vector<TSeen> RenderWithHandler(bool NameWindow) {
    velmo::TVelmoPDF Lib;
    Lib.SetPageContentFromString("0 0 m 100 100 l S 1 0 0 rg 10 10 50 50 re f");
    if (NameWindow) {
        Lib.SetRenderOptions(6, 4242);
        Lib.SetRenderOptions(7, 777);
        Lib.SetRenderOptions(8, 5);
    }
    std::vector<TSeen> Seen;
    Lib.SetOnProgressMessage([&](intptr_t W, uint32_t M, uintptr_t WP, intptr_t LP) {
        Seen.push_back({W, M, WP, LP});
    });
    EXPECT_FALSE(Lib.RenderPageToString(72, 1, 5).empty());
    return Seen;
}

TEST(ProgressMessages, ReachTheHandlerOfAProgramWithoutWindows) {
    const std::vector<TSeen> Seen = RenderWithHandler(true);
    ASSERT_FALSE(Seen.empty());
    for (const TSeen& S : Seen) {
        EXPECT_EQ(S.Window, 4242);
        EXPECT_EQ(S.Message, 777u);
        EXPECT_EQ(S.WParam, 5u);
    }
    for (size_t I = 1; I < Seen.size(); ++I) EXPECT_LT(Seen[I - 1].LParam, Seen[I].LParam);
    EXPECT_EQ(Seen.back().LParam, 2100);
    // No window named: no message, handler or not.
    EXPECT_TRUE(RenderWithHandler(false).empty());
}

}  // namespace
