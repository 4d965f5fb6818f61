// Embedded files through the public class: the refusals, listing and
// reading back, the content roads, and attachment annotations by ID.
#include <gtest/gtest.h>

#include <string>

#include <velmopdf/VelmoPDF.h>
#include "platform/files/Stream.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace embedded_files_api_test {

using vpltest::Wide;

struct TLib {
    vpltest::TempDir Dir;
    TVelmoPDF Lib;
    TLib() { EXPECT_GT(Lib.NewDocument(), 0); }
    std::u16string File(const std::string& Name, const std::string& Bytes) {
        vpltest::WriteFile(Dir / Name, Bytes);
        return Wide(Dir / Name);
    }
};

TEST(EmbeddedFiles, PublicRefusals) {
    TLib L;
    EXPECT_EQ(L.Lib.AddEmbeddedFile(Wide(L.Dir / "missing"), u"text/plain"), 0);
    const int32_t ID = L.Lib.AddEmbeddedFile(L.File("a.txt", "abc"), u"text/plain");
    ASSERT_NE(ID, 0);
    EXPECT_EQ(L.Lib.AddFileAttachment(u"", ID), 0);
    EXPECT_EQ(L.Lib.AddFileAttachment(u"t", 12345), 0);
    EXPECT_EQ(L.Lib.EmbedFile(u"", L.File("b.txt", "b"), u"text/plain"), 0);
    EXPECT_EQ(L.Lib.EmbedFile(u"t", Wide(L.Dir / "missing"), u"text/plain"), 0);
    EXPECT_EQ(L.Lib.EmbeddedFileCount(), 0);
    EXPECT_EQ(L.Lib.RemoveEmbeddedFile(1), 0);
    EXPECT_EQ(L.Lib.AddLinkToEmbeddedFile(10, 10, 20, 20, 0, u"t", u"c", 4, 0), 0);
    // An ID of another document's file is refused in this one.
    EXPECT_GT(L.Lib.NewDocument(), 0);
    EXPECT_EQ(L.Lib.AddFileAttachment(u"t", ID), 0);
    EXPECT_EQ(L.Lib.AddLinkToEmbeddedFile(10, 10, 20, 20, ID, u"t", u"c", 4, 0), 0);
}

TEST(EmbeddedFiles, PublicListingAndContent) {
    TLib L;
    const std::string Bytes = "0123456789";
    ASSERT_EQ(L.Lib.EmbedFile(u"numbers", L.File("n.txt", Bytes), u"text/plain"), 1);
    ASSERT_EQ(L.Lib.EmbedFile(u"empty", L.File("e.txt", ""), u"text/plain"), 1);
    EXPECT_EQ(L.Lib.EmbedFile(u"numbers", L.File("n2.txt", "x"), u"text/plain"), 0);
    ASSERT_EQ(L.Lib.EmbeddedFileCount(), 2);
    // Titles in key order: "empty" before "numbers".
    EXPECT_EQ(L.Lib.GetEmbeddedFileStrProperty(2, 5), u"numbers");
    EXPECT_EQ(L.Lib.GetEmbeddedFileIntProperty(2, 5), 10);
    EXPECT_NE(L.Lib.GetEmbeddedFileID(2), 0);
    EXPECT_EQ(L.Lib.GetEmbeddedFileContentToString(2), Bytes);

    TMemoryStream Out;
    EXPECT_EQ(L.Lib.GetEmbeddedFileContentToStream(1, Out), 0);
    EXPECT_EQ(Out.Size(), 0);
    EXPECT_EQ(L.Lib.GetEmbeddedFileContentToStream(2, Out), 1);
    EXPECT_EQ(Out.Size(), 10);

    const auto Target = L.Dir / "out.bin";
    vpltest::WriteFile(Target, "old content");
    EXPECT_EQ(L.Lib.GetEmbeddedFileContentToFile(2, Wide(Target)), 1);
    EXPECT_EQ(vpltest::ReadFile(Target), Bytes);
    EXPECT_EQ(L.Lib.GetEmbeddedFileContentToFile(1, Wide(Target)), 0);
    EXPECT_EQ(vpltest::ReadFile(Target), "");
    // A folder that does not exist: 0, nothing raised.
    EXPECT_EQ(L.Lib.GetEmbeddedFileContentToFile(2, Wide(L.Dir / "no" / "x.bin")), 0);

    EXPECT_EQ(L.Lib.SetEmbeddedFileStrProperty(2, 5, u"numbers"), 0);
    EXPECT_EQ(L.Lib.SetEmbeddedFileStrProperty(2, 5, u"aardvark"), 1);
    EXPECT_EQ(L.Lib.GetEmbeddedFileStrProperty(1, 5), u"aardvark");
    EXPECT_EQ(L.Lib.GetEmbeddedFileContentToString(1), Bytes);
    EXPECT_EQ(L.Lib.RemoveEmbeddedFile(3), 0);
    EXPECT_EQ(L.Lib.RemoveEmbeddedFile(1), 1);
    EXPECT_EQ(L.Lib.EmbeddedFileCount(), 1);
}

TEST(EmbeddedFiles, PublicTitlesKeepEveryCharacter) {
    TLib L;
    ASSERT_EQ(L.Lib.EmbedFile(u"\u65E5\u672C", L.File("a.txt", "a"), u"text/plain"), 1);
    ASSERT_EQ(L.Lib.EmbedFile(u"\u4E2D\u6587", L.File("b.txt", "b"), u"text/plain"), 1);
    ASSERT_EQ(L.Lib.EmbedFile(u"\u20AC", L.File("c.txt", "c"), u"text/plain"), 1);
    ASSERT_EQ(L.Lib.EmbeddedFileCount(), 3);
    std::u16string All;
    for (int32_t I = 1; I <= 3; ++I) All += L.Lib.GetEmbeddedFileStrProperty(I, 5) + u"|";
    EXPECT_NE(All.find(u"\u65E5\u672C|"), std::u16string::npos);
    EXPECT_NE(All.find(u"\u4E2D\u6587|"), std::u16string::npos);
    EXPECT_NE(All.find(u"\u20AC|"), std::u16string::npos);
}

}  // namespace embedded_files_api_test
}  // namespace velmo
