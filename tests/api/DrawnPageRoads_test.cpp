// What was drawn on the open page is seen by every road that reads or
// copies it: the content writer keeps its drawing in a buffer of its own
// until something flushes it into the page, and a road that read the page
// tree without that flush copied or showed the page as it was before. Each
// road runs on the public class and on the implementation class under it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "core/Unicode.h"
#include "velmopdf/VelmoPDF.h"

namespace velmo {
namespace drawnpage_test {
namespace {

const std::u16string kMark3 = u"Drawn on page 3";

// Three pages, each with a line of text and a black box drawn after
// selecting it; the last page stays selected with its drawing not yet
// flushed by a page change or a save.
template <class Lib>
void DrawThreePages(Lib& L) {
    ASSERT_EQ(L.NewPages(2), 3);
    ASSERT_NE(L.AddStandardFont(kStdFontHelvetica), 0);
    for (int32_t p = 1; p <= 3; ++p) {
        ASSERT_EQ(L.SelectPage(p), 1);
        ASSERT_EQ(
            L.DrawText(72, 700,
                       u"Drawn on page " + std::u16string(1, static_cast<char16_t>(u'0' + p))),
            1);
        ASSERT_EQ(L.SetFillColor(0, 0, 0), 1);
        ASSERT_EQ(L.DrawBox(100, 400, 200, 200, 1), 1);
    }
}

template <class Lib>
std::string PageText(Lib& L, int32_t Page, int32_t Options = kTextOptionPlain) {
    if (L.SelectPage(Page) != 1) return "(no page " + std::to_string(Page) + ")";
    return WideToUTF8(L.GetPageText(Options));
}

// "ink" when a BMP of the page has dark pixels, else "blank".
std::string InkOfBmp(const std::string& Bmp) {
    if (Bmp.size() < 54 || Bmp.compare(0, 2, "BM") != 0) return "(no BMP)";
    const uint32_t offset = static_cast<uint8_t>(Bmp[10]) | static_cast<uint8_t>(Bmp[11]) << 8 |
                            static_cast<uint8_t>(Bmp[12]) << 16 |
                            static_cast<uint32_t>(static_cast<uint8_t>(Bmp[13])) << 24;
    for (size_t i = offset; i < Bmp.size(); ++i)
        if (static_cast<uint8_t>(Bmp[i]) < 64) return "ink";
    return "blank";
}

template <class Lib>
struct TRoad {
    const char* Name;
    // What the road gives back of page 3's drawing: a page's text, or the
    // ink of a render; the road's own steps are checked inside.
    std::function<std::string(Lib&)> Read;
    std::string Want;  // found in what Read gives
};

template <class Lib>
std::vector<TRoad<Lib>> Roads() {
    const std::string mark = WideToUTF8(kMark3);
    return {
        {"ExtractPages",
         [](Lib& L) {
             EXPECT_EQ(L.ExtractPages(3, 1), 1);
             EXPECT_EQ(L.PageCount(), 1);
             return PageText(L, 1);
         },
         mark},
        {"ExtractPageRanges",
         [](Lib& L) {
             EXPECT_EQ(L.ExtractPageRanges(u"2-3"), 1);
             EXPECT_EQ(L.PageCount(), 2);
             return PageText(L, 2);
         },
         mark},
        {"CopyPageRanges",
         [](Lib& L) {
             const int32_t drawn = L.SelectedDocument();
             EXPECT_NE(L.NewDocument(), 0);
             EXPECT_EQ(L.CopyPageRanges(drawn, u"3"), 1);
             EXPECT_EQ(L.PageCount(), 2);
             return PageText(L, 2);
         },
         mark},
        {"MergeDocument, the drawn document merged into another",
         [](Lib& L) {
             const int32_t drawn = L.SelectedDocument();
             EXPECT_NE(L.NewDocument(), 0);
             EXPECT_EQ(L.MergeDocument(drawn), 1);
             EXPECT_EQ(L.PageCount(), 4);
             return PageText(L, 4);
         },
         mark},
        {"MergeDocument, another merged into the drawn document",
         [](Lib& L) {
             const int32_t drawn = L.SelectedDocument();
             const int32_t other = L.NewDocument();
             EXPECT_EQ(L.SelectDocument(drawn), 1);
             EXPECT_EQ(L.MergeDocument(other), 1);
             EXPECT_EQ(L.PageCount(), 4);
             return PageText(L, 3);
         },
         mark},
        {"SaveToString",
         [](Lib& L) {
             Lib again;
             EXPECT_EQ(again.LoadFromString(L.SaveToString(), u""), 1);
             return PageText(again, 3);
         },
         mark},
        {"GetPageText from the content", [](Lib& L) { return PageText(L, 3); }, mark},
        {"GetPageText through the renderer",
         [](Lib& L) { return PageText(L, 3, kTextOptionLines); }, mark},
        {"GetPageContentToString", [](Lib& L) { return L.GetPageContentToString(); },
         "(Drawn on page 3)"},
        {"CapturePage",
         [](Lib& L) {
             const int32_t capture = L.CapturePage(3);
             EXPECT_NE(capture, 0);
             EXPECT_EQ(L.PageCount(), 2);
             EXPECT_EQ(L.SelectPage(1), 1);
             EXPECT_EQ(L.DrawCapturedPage(capture, 0, 792, 612, 792), 1);
             return PageText(L, 1, kTextOptionLines);
         },
         mark},
        {"RenderPageToString",
         [](Lib& L) { return InkOfBmp(L.RenderPageToString(72, 3, kRenderBMP)); }, "ink"},
    };
}

template <class Lib>
void CheckRoads(const char* Layer) {
    for (const TRoad<Lib>& road : Roads<Lib>()) {
        SCOPED_TRACE(std::string(Layer) + ": " + road.Name);
        Lib L;
        DrawThreePages(L);
        const std::string got = road.Read(L);
        EXPECT_NE(got.find(road.Want), std::string::npos) << got;
    }
}

TEST(DrawnPageRoads, EveryRoadSeesWhatWasDrawnOnTheOpenPage) {
    CheckRoads<TVelmoPDF>("public class");
    CheckRoads<TVelmoPDFImpl>("implementation");
}

}  // namespace
}  // namespace drawnpage_test
}  // namespace velmo
