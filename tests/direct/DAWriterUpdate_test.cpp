// The cross-reference stream of an update that only changes objects of a
// file: it takes a number the file leaves unused, so every object the
// update leaves alone still reads.
#include <gtest/gtest.h>

#include <string>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"
#include "tests/document/PdfBuilder.h"

using namespace velmo;

namespace {

TEST(DAWriter, UpdateStreamTakesAnUnusedNumber) {
    // Objects 1-5 and the file's own cross-reference stream 6.
    vpltest::PdfBuilder B("%PDF-1.5\n");
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    B.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
    B.Obj(4, "(four)");
    B.Obj(5, "(five)");
    const int64_t At = static_cast<int64_t>(B.data.size());
    std::vector<std::vector<uint64_t>> Rows = {{0, 0, 65535}};
    for (int N = 1; N <= 5; ++N) Rows.push_back({1, uint64_t(B.offsets[N]), 0});
    Rows.push_back({1, uint64_t(At), 0});
    B.XRefStream(6, Rows, {1, 4, 2}, "/Size 7 /Root 1 0 R");
    B.StartXRef(At);

    // The update changes objects 1 and 2 only.
    TMemoryStream Out;
    TSmartPDFWriter W(Out);
    W.AddObject(1, 0, "<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines >>");
    W.AddObject(2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Rotate 90 >>");
    TPDFStructure St;
    auto* T = ObjAs<TPDFDictionary>(
        St.Decode("<< /Size 7 /Root 1 0 R /Prev " + std::to_string(At) + " >>"));
    ASSERT_NE(T, nullptr);
    W.AddXRefStream(T, static_cast<int64_t>(B.data.size()), false, 0);
    EXPECT_EQ(T->IntValue("Size", 0), 8);

    std::string Update(static_cast<size_t>(Out.Size()), '\0');
    Out.SetPosition(0);
    Out.ReadBuffer(Update.data(), Out.Size());
    EXPECT_NE(Update.find("7 0 obj"), std::string::npos);
    const std::string File = B.data + Update;
    TPDFMemorySource Src(File);
    TSmartPDFReader R(Src);
    ASSERT_EQ(R.ErrorCode(), ecNone);
    auto* Page = ObjAs<TPDFDictionary>(R.GetCachedObject(3));
    ASSERT_NE(Page, nullptr);
    EXPECT_EQ(Page->DictType(), "Page");
    auto* Four = ObjAs<TPDFString>(R.GetCachedObject(4));
    ASSERT_NE(Four, nullptr);
    EXPECT_EQ(Four->AsString(), "four");
    auto* Pages = ObjAs<TPDFDictionary>(R.GetCachedObject(2));
    ASSERT_NE(Pages, nullptr);
    EXPECT_EQ(Pages->IntValue("Rotate", 0), 90);
}

}  // namespace
