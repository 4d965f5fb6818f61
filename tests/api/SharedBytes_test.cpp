// Library objects loading one shared, read-only copy of a file's bytes
// through a shared-bytes stream: each on its own thread draws what an
// object that was handed its own copy draws, none keeps the bytes once it
// is gone, and a load with no bytes fails as a load of bad data does.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/SharedBytesStream.h"
#include "tests/document/PdfBuilder.h"

namespace velmo {
namespace {

// Two pages of text in a standard font, shapes and a colour each.
std::string TwoPagePdf() {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    const std::string Res = "/Resources << /Font << /F1 5 0 R >> >>";
    B.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 120] " + Res + " /Contents 6 0 R >>");
    B.Obj(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 150 90] " + Res + " /Contents 7 0 R >>");
    B.Obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    B.Stream(6, "", "0.8 0.1 0.1 rg 10 10 80 40 re f BT /F1 14 Tf 20 80 Td (One page) Tj ET");
    B.Stream(7, "", "0 0.5 0 RG 4 w 5 5 m 140 80 l S BT /F1 9 Tf 10 60 Td (Another) Tj ET");
    B.StartXRef(B.Table("/Root 1 0 R /Size 8"));
    return B.data;
}

std::string Draw(TVelmoPDF& Lib, int32_t Page) {
    TMemoryStream Out;
    if (Lib.RenderPageToStream(72, Page, kRenderPNG, Out) == 0) return {};
    return Out.Bytes();
}

TEST(SharedBytes, ObjectsOnSeveralThreadsDrawWhatAnOwnCopyDraws) {
    const std::string Pdf = TwoPagePdf();
    TVelmoPDF Own;
    ASSERT_EQ(Own.LoadFromString(Pdf, u""), 1);
    const std::vector<std::string> Expected = {Draw(Own, 1), Draw(Own, 2)};
    ASSERT_FALSE(Expected[0].empty());
    ASSERT_FALSE(Expected[1].empty());
    ASSERT_NE(Expected[0], Expected[1]);

    auto Bytes = std::make_shared<const std::string>(Pdf);
    constexpr int kThreads = 4;
    std::vector<std::vector<std::string>> Drawn(kThreads);
    std::vector<int32_t> Loaded(kThreads, 0);
    {
        std::vector<std::thread> Threads;
        for (int T = 0; T < kThreads; ++T)
            Threads.emplace_back([&, T] {
                TVelmoPDF Lib;
                TSharedBytesStream In(Bytes);
                Loaded[size_t(T)] = Lib.LoadFromStream(In, u"");
                // Each thread starts on another page, so the objects draw
                // different pages at once.
                for (int32_t I = 0; I < 6; ++I)
                    Drawn[size_t(T)].push_back(Draw(Lib, 1 + (T + I) % 2));
            });
        for (std::thread& T : Threads) T.join();
    }
    for (int T = 0; T < kThreads; ++T) {
        SCOPED_TRACE(T);
        EXPECT_EQ(Loaded[size_t(T)], 1);
        for (int32_t I = 0; I < 6; ++I)
            EXPECT_EQ(Drawn[size_t(T)][size_t(I)], Expected[size_t((T + I) % 2)]) << I;
    }
    EXPECT_EQ(*Bytes, Pdf);
    EXPECT_EQ(Bytes.use_count(), 1);  // every document that held them is gone
}

TEST(SharedBytes, NoBytesOrBadBytesLoadNothing) {
    struct {
        const char* Name;
        std::shared_ptr<const std::string> Bytes;
    } Cases[] = {
        {"null", nullptr},
        {"empty", std::make_shared<const std::string>()},
        {"not a PDF", std::make_shared<const std::string>("plain text, no objects")},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TVelmoPDF Lib;
        const int32_t Blank = Lib.SelectedDocument();
        TSharedBytesStream In(C.Bytes);
        EXPECT_EQ(Lib.LoadFromStream(In, u""), 0);
        EXPECT_EQ(Lib.LastErrorCode(), 401);
        EXPECT_EQ(Lib.SelectedDocument(), Blank);
        EXPECT_EQ(Lib.DocumentCount(), 1);
    }
}

}  // namespace
}  // namespace velmo
