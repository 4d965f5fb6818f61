// Flushing the content writer into the open page's layer: after every flush
// the layer holds exactly what the writer's buffer says (GetSource), whatever
// happened between two flushes, and a flush after every drawing call copies
// what was drawn since the last one, not the whole page each time.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/Painter.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"

namespace velmo {
namespace {

using vpltest::LoadText;
using vpltest::PdfBuilder;

// Two pages. Page 1 has a plain layer and then a writer's layer; page 2 has
// one writer's layer.
std::unique_ptr<TPDFDocument> TwoPages() {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [5 0 R 6 0 R] >>");
    b.Obj(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [7 0 R] >>");
    b.Stream(5, "", "0 0 1 rg");
    b.Stream(6, "/LC /uZTN", "1 0 0 RG");
    b.Stream(7, "/LC /uZTN", "0 1 0 RG");
    b.StartXRef(b.Table("/Root 1 0 R"));
    return LoadText(b.data);
}

TPDFPainter& WriterOf(TPDFPageTree& T) { return *dynamic_cast<TPDFPainter*>(T.Painter()); }

TPDFStream* SelectedLayer(TPDFPageTree& T) {
    return T.FPageContent[static_cast<size_t>(T.Layer() - 1)];
}

// The selected layer after a flush, as the file would store it: its data,
// no filter, and a length that matches.
void ExpectLayerHoldsWriter(TPDFPageTree& T, const std::string& Where) {
    T.FlushPainter();
    TPDFStream* S = SelectedLayer(T);
    EXPECT_EQ(S->Stream(), WriterOf(T).GetSource()) << Where;
    EXPECT_EQ(S->Dictionary()->FindValueByKeyName("Filter", false), nullptr) << Where;
    auto* Len = ObjAs<TPDFNumeric>(S->Dictionary()->FindValueByKeyName("Length", false));
    ASSERT_NE(Len, nullptr) << Where;
    EXPECT_EQ(Len->AsDouble(), static_cast<double>(S->Stream().size())) << Where;
}

void Line(TPDFPainter& P, int32_t I) { P.DrawLine(10, 10 + I, 200, 10 + I); }

TEST(PainterFlush, LayerHoldsTheWriterAfterEveryFlush) {
    struct TCase {
        const char* Name;
        // Runs between the first drawing (flushed) and the last (flushed).
        std::function<void(TPDFDocument&, TPDFPageTree&, TPDFPainter&)> Between;
    };
    const TCase Cases[] = {
        {"only drawing",
         [](TPDFDocument&, TPDFPageTree& T, TPDFPainter& P) {
             for (int32_t i = 0; i < 5; ++i) {
                 Line(P, i);
                 ExpectLayerHoldsWriter(T, "line " + std::to_string(i));
             }
         }},
        {"a text object reopened",
         [](TPDFDocument& D, TPDFPageTree& T, TPDFPainter& P) {
             TPDFFontBase* Font = D.NewStdFont(sfHelvetica);
             ASSERT_NE(Font, nullptr);
             P.SelectFont(Font, 10);
             P.DrawText(10, 700, "first");
             ExpectLayerHoldsWriter(T, "first text");
             // Text right after text continues the same text object: the
             // closing operator the layer already holds is taken back.
             P.DrawText(10, 680, "second");
             ASSERT_EQ(P.FSourceStream.find("ET\n"), P.FSourceStream.rfind("ET\n"));
         }},
        {"the buffer replaced",
         [](TPDFDocument&, TPDFPageTree&, TPDFPainter& P) { P.SetSource("q 2 w Q"); }},
        {"the buffer replaced by a longer one",
         [](TPDFDocument&, TPDFPageTree&, TPDFPainter& P) {
             P.SetSource(std::string(P.FSourceStream.size() + 100, '%') + "\n");
         }},
        {"the buffer cleared", [](TPDFDocument&, TPDFPageTree&, TPDFPainter& P) { P.Clear(); }},
        {"the buffer cleared from outside and drawn on again",
         [](TPDFDocument&, TPDFPageTree&, TPDFPainter& P) {
             P.FSourceStream.clear();
             for (int32_t i = 0; i < 8; ++i) Line(P, 50 + i);
         }},
        {"the buffer replaced by one that differs only at its start",
         [](TPDFDocument&, TPDFPageTree& T, TPDFPainter& P) {
             for (int32_t i = 0; i < 8; ++i) Line(P, 70 + i);
             ExpectLayerHoldsWriter(T, "more lines");
             std::string Same = P.FSourceStream;
             Same[0] = '%';
             P.SetSource(Same);
         }},
        {"the layer stored anew with only its start changed",
         [](TPDFDocument&, TPDFPageTree& T, TPDFPainter& P) {
             for (int32_t i = 0; i < 8; ++i) Line(P, 80 + i);
             ExpectLayerHoldsWriter(T, "more lines");
             std::string Same = SelectedLayer(T)->Stream();
             Same[0] = '%';
             SelectedLayer(T)->SetTo(Same, false);
         }},
        {"the layer stored anew by another writer",
         [](TPDFDocument&, TPDFPageTree& T, TPDFPainter&) {
             SelectedLayer(T)->SetTo("0.5 g", true);
         }},
        {"the layer compressed",
         [](TPDFDocument&, TPDFPageTree& T, TPDFPainter&) { T.Compress(); }},
        {"the other layer selected and back",
         [](TPDFDocument&, TPDFPageTree& T, TPDFPainter& P) {
             T.SetLayer(1);
             Line(P, 20);
             ExpectLayerHoldsWriter(T, "layer 1");
             T.SetLayer(2);
         }},
        {"a new layer",
         [](TPDFDocument&, TPDFPageTree& T, TPDFPainter& P) {
             T.NewLayer();
             Line(P, 30);
             ExpectLayerHoldsWriter(T, "new layer");
             T.SetLayer(2);
         }},
        {"the other page and back",
         [](TPDFDocument&, TPDFPageTree& T, TPDFPainter& P) {
             T.SetPage(2);
             Line(P, 40);
             ExpectLayerHoldsWriter(T, "page 2");
             T.SetPage(1);
         }},
        {"the layers combined and the page selected again",
         [](TPDFDocument&, TPDFPageTree& T, TPDFPainter&) {
             T.CombineLayers();
             T.SetPage(1);
         }},
        {"the layer's content set",
         [](TPDFDocument&, TPDFPageTree& T, TPDFPainter&) { T.SetContent("0 g"); }},
        {"saved",
         [](TPDFDocument& D, TPDFPageTree&, TPDFPainter& P) {
             EXPECT_FALSE(D.SaveToString().empty());
             Line(P, 60);
         }},
    };
    for (const TCase& C : Cases) {
        auto D = TwoPages();
        ASSERT_NE(D, nullptr) << C.Name;
        TPDFPageTree& T = *D->PageTree();
        T.SetPage(1);
        ASSERT_EQ(T.Layer(), 2) << C.Name;
        TPDFPainter& P = WriterOf(T);
        Line(P, 0);
        ExpectLayerHoldsWriter(T, std::string(C.Name) + ", before");
        C.Between(*D, T, P);
        Line(P, 99);
        ExpectLayerHoldsWriter(T, std::string(C.Name) + ", after");
    }
}

// A layout loop flushes after every short drawing call: the bytes copied
// into the layer stay in proportion to what was drawn.
TEST(PainterFlush, FlushAfterEveryCallCopiesWhatWasDrawn) {
    constexpr int32_t kCalls = 20000;
    auto D = TwoPages();
    ASSERT_NE(D, nullptr);
    TPDFPageTree& T = *D->PageTree();
    TPDFPainter& P = WriterOf(T);
    T.FlushPainter();
    const uint64_t Before = T.FlushedBytes();
    for (int32_t i = 0; i < kCalls; ++i) {
        Line(P, i % 700);
        T.FlushPainter();
    }
    const uint64_t Copied = T.FlushedBytes() - Before;
    // The buffer once, plus at most a closing line feed per flush.
    EXPECT_LE(Copied, P.FSourceStream.size() + kCalls);
    EXPECT_EQ(SelectedLayer(T)->Stream(), P.GetSource());
}

}  // namespace
}  // namespace velmo
