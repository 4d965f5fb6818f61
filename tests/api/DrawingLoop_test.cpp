// A layout loop that asks the page something between drawing calls: every
// call of the public class that is not the content writer's own brings the
// open page up to date first (SettleOpenPage), so such a loop must copy into
// the page what each drawing call added, not the whole page per call, and
// the page must read the same as when nothing was asked in between.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "api/OpenPage.h"
#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "velmopdf/VelmoPDF.h"

namespace velmo {
namespace {

constexpr int32_t kLines = 20000;

void DrawNthLine(TVelmoPDFImpl& Lib, int32_t I) {
    const double Y = 50 + (I % 700);
    ASSERT_EQ(Lib.DrawLine(72, Y, 540, Y), 1);
}

// A saved file without what a new document takes from the clock: its
// identifier and its dates.
std::string WithoutClock(std::string File) {
    const size_t Id = File.find("/ID [");
    if (Id != std::string::npos) {
        const size_t End = File.find(']', Id);
        File.erase(Id, End == std::string::npos ? std::string::npos : End + 1 - Id);
    }
    for (size_t At = File.find("(D:"); At != std::string::npos; At = File.find("(D:", At + 1)) {
        const size_t End = File.find(')', At);
        if (End == std::string::npos) break;
        File.erase(At + 1, End - At - 1);
    }
    return File;
}

// Each line followed by two getters, each brought in as the public class
// brings in every call that is not a drawing one.
TEST(DrawingLoop, GettersBetweenLinesCopyEachLineOnce) {
    TVelmoPDFImpl Lib;
    TPDFPageTree& Tree = *Lib.FSelDoc->PageTree();
    const uint64_t Before = Tree.FlushedBytes();
    double Sum = 0;
    for (int32_t i = 0; i < kLines; ++i) {
        DrawNthLine(Lib, i);
        SettleOpenPage(Lib);
        Sum += Lib.PageHeight();
        SettleOpenPage(Lib);
        Sum += Lib.PageCount();
    }
    EXPECT_EQ(Sum, kLines * (792.0 + 1));
    const std::string& Drawn = dynamic_cast<TPDFPainter&>(*Tree.Painter()).FSourceStream;
    // What was drawn once, plus at most a closing line feed per flush.
    EXPECT_LE(Tree.FlushedBytes() - Before, Drawn.size() + 2 * kLines);
    EXPECT_EQ(Tree.ExtractContent(), Tree.Painter()->GetSource());
}

// The page the public class shows and saves is the same whether or not the
// loop asked something between its drawing calls.
TEST(DrawingLoop, AskingBetweenLinesLeavesThePageAsDrawn) {
    constexpr int32_t kShort = 300;
    TVelmoPDF Asked, Plain;
    for (int32_t i = 0; i < kShort; ++i) {
        const double Y = 50 + i;
        ASSERT_EQ(Asked.DrawLine(72, Y, 540, Y), 1);
        EXPECT_EQ(Asked.PageHeight(), 792);
        EXPECT_EQ(Asked.PageWidth(), 612);
        ASSERT_EQ(Plain.DrawLine(72, Y, 540, Y), 1);
    }
    const std::string Content = Plain.GetPageContentToString();
    EXPECT_NE(Content.find("540 349 l"), std::string::npos);
    EXPECT_EQ(Asked.GetPageContentToString(), Content);
    const std::string Saved = WithoutClock(Plain.SaveToString());
    EXPECT_NE(Saved.find("540 349 l"), std::string::npos);
    EXPECT_EQ(WithoutClock(Asked.SaveToString()), Saved);
}

}  // namespace
}  // namespace velmo
