// The public annotation methods: units and origins of the rectangle tags,
// the setters' results, deleting, checking, exporting and flattening.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "document/PageTree.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/TestSupport.h"

namespace velmo {
// Named, so that nothing here meets the helpers of other files batched
// into the same unity source.
namespace annotation_facade_test {

// A one-page document (612 x 792) whose /Annots lists objects 10, 11, ...;
// Extra objects are written as they are; CatalogExtra goes into the catalog.
std::string AnnotDocument(const std::vector<std::string>& Annots,
                          const std::vector<std::pair<int, std::string>>& Extra = {},
                          const std::string& CatalogExtra = "") {
    vpltest::PdfBuilder B;
    std::string Refs;
    for (size_t I = 0; I < Annots.size(); ++I) Refs += std::to_string(10 + I) + " 0 R ";
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R " + CatalogExtra + " >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    B.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + Refs + "] >>");
    for (size_t I = 0; I < Annots.size(); ++I) B.Obj(int(10 + I), Annots[I]);
    for (const auto& [N, Body] : Extra) B.Obj(N, Body);
    B.StartXRef(B.Table("/Root 1 0 R"));
    return B.data;
}

void Open(TVelmoPDFImpl& Lib, const std::string& Data) {
    ASSERT_EQ(Lib.LoadFromString(Data, u""), 1);
    ASSERT_EQ(Lib.SelectPage(1), 1);
}

TPDFDictionary* AnnotDict(TVelmoPDFImpl& Lib, int32_t Index) {
    return Lib.FSelDoc->PageTree()->Annots()->GetAnnotDict(Index - 1);
}

std::string ReadAll(const std::filesystem::path& P) {
    std::ifstream In(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
}

TEST(AnnotationFacade, RectangleTagsInMillimetresUnderEachOrigin) {
    // Left 72, top 720, 72 wide and high: one inch each.
    struct Case {
        int32_t Origin;
        double Left, Top;
    };
    const Case Cases[] = {{0, 25.4, 254}, {1, 25.4, 25.4}, {2, 190.5, 25.4}, {3, 190.5, 254}};
    for (const Case& C : Cases) {
        TVelmoPDFImpl Lib;
        Open(Lib, AnnotDocument({"<< /Subtype /Square /Rect [144 720 72 648] /BS << /W 2 >> >>"}));
        Lib.SetMeasurementUnits(1);
        Lib.SetOrigin(C.Origin);
        EXPECT_EQ(Lib.AnnotationCount(), 1);
        EXPECT_NEAR(Lib.GetAnnotDblProperty(1, 105), C.Left, 1e-9) << C.Origin;
        EXPECT_NEAR(Lib.GetAnnotDblProperty(1, 106), C.Top, 1e-9) << C.Origin;
        EXPECT_NEAR(Lib.GetAnnotDblProperty(1, 107), 25.4, 1e-9) << C.Origin;
        EXPECT_NEAR(Lib.GetAnnotDblProperty(1, 108), 25.4, 1e-9) << C.Origin;
        EXPECT_NEAR(Lib.GetAnnotDblProperty(1, 132), 2 * 25.4 / 72, 1e-9) << C.Origin;
        // Written back as read, the rectangle stays where it was.
        EXPECT_EQ(Lib.SetAnnotDblProperty(1, 105, Lib.GetAnnotDblProperty(1, 105)), 1);
        EXPECT_EQ(Lib.SetAnnotDblProperty(1, 106, Lib.GetAnnotDblProperty(1, 106)), 1);
        Lib.SetMeasurementUnits(0);
        Lib.SetOrigin(0);
        EXPECT_NEAR(Lib.GetAnnotDblProperty(1, 105), 72, 1e-9) << C.Origin;
        EXPECT_NEAR(Lib.GetAnnotDblProperty(1, 106), 720, 1e-9) << C.Origin;
        EXPECT_NEAR(Lib.GetAnnotDblProperty(1, 107), 72, 1e-9) << C.Origin;
    }
}

TEST(AnnotationFacade, SettersAndTheirResults) {
    TVelmoPDFImpl Lib;
    Open(Lib, AnnotDocument({"<< /Subtype /Highlight /Rect [0 0 10 10] /C [1 1 0.22] /CA 0.8 >>",
                             "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (u) >> >>"}));
    EXPECT_EQ(Lib.SetAnnotDblProperty(1, 132, 3), 0);
    EXPECT_EQ(Lib.SetAnnotStrProperty(1, 134, u"x()"), 0);
    EXPECT_EQ(AnnotDict(Lib, 1)->FindValueByKeyName("A", false), nullptr);
    EXPECT_EQ(Lib.SetAnnotDblProperty(3, 105, 3), 0);

    EXPECT_EQ(Lib.SetMarkupAnnotStyle(1, 1, 0, 0, 50), 1);
    auto* CA = ObjAs<TPDFNumeric>(AnnotDict(Lib, 1)->FindValueByKeyName("CA", true));
    ASSERT_NE(CA, nullptr);
    EXPECT_EQ(CA->AsDouble(), 0.5);
    EXPECT_EQ(Lib.SetMarkupAnnotStyle(5, 1, 0, 0, 50), 0);

    EXPECT_EQ(Lib.GetAnnotStrProperty(2, 102), u"");
    EXPECT_EQ(Lib.SetAnnotContents(2, u"caf\u00e9"), 1);
    EXPECT_EQ(Lib.GetAnnotStrProperty(2, 102), u"caf\u00e9");
    EXPECT_EQ(Lib.SetAnnotStrProperty(2, 102, u"link"), 1);
    EXPECT_EQ(Lib.GetAnnotStrProperty(2, 112), u"URI");
    EXPECT_EQ(Lib.GetAnnotStrProperty(2, 111), u"u");

    EXPECT_EQ(Lib.SetAnnotRect(2, 10, 100, 20, 30), 1);
    EXPECT_EQ(Lib.GetAnnotDblProperty(2, 105), 10);
    EXPECT_EQ(Lib.GetAnnotDblProperty(2, 106), 100);
    EXPECT_EQ(Lib.GetAnnotDblProperty(2, 108), 30);
    EXPECT_EQ(Lib.SetAnnotBorderStyle(2, 2, 9, 1, 1), 1);
    EXPECT_EQ(Lib.GetAnnotDblProperty(2, 132), 2);

    EXPECT_EQ(Lib.SetAnnotQuadPoints(1, 0, 1, 2, 3, 4, 5, 6, 7, 8), 0);
    EXPECT_EQ(Lib.SetAnnotQuadPoints(1, 1, 1, 2, 3, 4, 5, 6, 7, 8), 1);
    EXPECT_EQ(Lib.GetAnnotQuadCount(1), 1);
    EXPECT_EQ(Lib.GetAnnotQuadPoints(1, 1, 6), 6);
    EXPECT_EQ(Lib.SetAnnotOptional(1, 12345), 0);
}

TEST(AnnotationFacade, DeletingOutOfRangeRemovesNothing) {
    TVelmoPDFImpl Lib;
    Open(Lib, AnnotDocument({"<< /Subtype /Text /Rect [0 0 1 1] >>"}));
    EXPECT_EQ(Lib.DeleteAnnotation(0), 0);
    EXPECT_EQ(Lib.DeleteAnnotation(2), 0);
    EXPECT_EQ(Lib.AnnotationCount(), 1);
    EXPECT_EQ(Lib.DeleteAnnotation(1), 1);
    EXPECT_EQ(Lib.AnnotationCount(), 0);

    TVelmoPDFImpl Checked;
    Open(Checked, AnnotDocument({"<< /Subtype /Text /Rect [0 0 1 1] >>", "<< /Subtype /Text >>"}));
    EXPECT_EQ(Checked.CheckPageAnnots(), 1);
    EXPECT_EQ(Checked.AnnotationCount(), 1);
    EXPECT_EQ(Checked.CheckPageAnnots(), 0);
}

TEST(AnnotationFacade, SoundAndAttachedFilesGoToFiles) {
    const std::string Bytes("\x01\x02\x03", 3);
    TVelmoPDFImpl Lib;
    Open(Lib, AnnotDocument({"<< /Subtype /Sound /Sound 20 0 R >>",
                             "<< /Subtype /FileAttachment /FS << /F (a.txt) /EF << /F 21 0 R >> >> >>"},
                            {{20, vpltest::StreamObject("/R 8000 /B 16 /E /Signed", Bytes)},
                             {21, vpltest::StreamObject("/Type /EmbeddedFile", "attached")}}));
    const vpltest::TempDir Temp;
    const std::filesystem::path& Dir = Temp.path();
    const std::filesystem::path Wave = Dir / "sound.wav", File = Dir / "file.bin";
    std::ofstream(Wave) << "old contents";
    EXPECT_EQ(Lib.GetAnnotSoundToFile(1, 1, vpltest::Wide(Wave)), 1);
    EXPECT_EQ(ReadAll(Wave), Lib.GetAnnotSoundToString(1, 1));
    EXPECT_EQ(ReadAll(Wave).size(), 48u);
    // Nothing to write leaves the file as it was.
    EXPECT_EQ(Lib.GetAnnotSoundToFile(2, 1, vpltest::Wide(Wave)), 0);
    EXPECT_EQ(ReadAll(Wave).size(), 48u);
    EXPECT_EQ(Lib.GetAnnotEmbeddedFileName(2, 0), u"a.txt");
    EXPECT_EQ(Lib.GetAnnotEmbeddedFileToFile(2, 0, vpltest::Wide(File)), 1);
    EXPECT_EQ(ReadAll(File), "attached");
    EXPECT_EQ(Lib.GetAnnotEmbeddedFileToFile(2, 0, vpltest::Wide(Dir / "no" / "such.bin")), 0);
    size_t Entries = 0;
    for ([[maybe_unused]] const auto& E : std::filesystem::directory_iterator(Dir)) ++Entries;
    EXPECT_EQ(Entries, 2u);  // no temporary file left behind
}

TEST(AnnotationFacade, FlattenPlacesTheBoxThroughTheMatrixOnTheRectangle) {
    const std::string Form = vpltest::StreamObject("/BBox [10 10 30 20]", "0 0 1 rg 10 10 20 10 re f");
    const std::string Turned =
        vpltest::StreamObject("/BBox [0 0 20 10] /Matrix [0 1 -1 0 0 0]", "0 g 0 0 20 10 re f");
    TVelmoPDFImpl Lib;
    Open(Lib, AnnotDocument({"<< /Subtype /Square /Rect [100 100 140 120] /AP << /N 20 0 R >> >>",
                             "<< /Subtype /Square /Rect [200 100 210 120] /AP << /N 21 0 R >> >>"},
                            {{20, Form}, {21, Turned}}));
    EXPECT_EQ(Lib.FlattenAnnot(2, 0), 1);
    EXPECT_EQ(Lib.FlattenAnnot(1, 0), 1);
    EXPECT_EQ(Lib.AnnotationCount(), 0);
    TPDFPageTree* Tree = Lib.FSelDoc->PageTree();
    const std::string Content = Tree->ExtractContent();
    // Box 20 x 10 from (10, 10) onto 40 x 20 at (100, 100).
    EXPECT_NE(Content.find("2 0 0 2 80 80 cm"), std::string::npos) << Content;
    // Turned a quarter by its own matrix, which Do applies: the 10 x 20
    // result lies on the 10 x 20 rectangle at (200, 100) unscaled.
    EXPECT_NE(Content.find("1 0 0 1 210 100 cm"), std::string::npos) << Content;
    auto* XObjects = ObjAs<TPDFDictionary>(
        Tree->Resources()->FindValueByKeyName("XObject", true));
    ASSERT_NE(XObjects, nullptr);
    EXPECT_EQ(XObjects->Count(), 2);
}

TEST(AnnotationFacade, FlattenKeepsWhatItCannotDraw) {
    const std::string Form = vpltest::StreamObject("/BBox [0 0 10 10]", "0 g 0 0 10 10 re f");
    TVelmoPDFImpl Lib;
    Open(Lib,
         AnnotDocument({"<< /Subtype /Widget /FT /Tx /T (f) /Rect [0 0 10 10] /AP << /N 20 0 R >> >>",
                        "<< /Subtype /Widget /AS /Off /Rect [0 0 10 10] /AP << /N << /Off 20 0 R >> >> "
                        "/Parent 22 0 R >>",
                        "<< /Subtype /Square /F 2 /Rect [0 0 10 10] /AP << /N 20 0 R >> >>",
                        "<< /Subtype /Text /Rect [0 0 10 10] >>",
                        "<< /Subtype /Square /Rect [0 0 10] /AP << /N 20 0 R >> >>",
                        "<< /Subtype /Link /Rect [0 0 10 10] >>"},
                       {{20, Form}, {21, "<< /Fields [10 0 R] >>"}, {22, "<< /Kids [11 0 R] >>"}},
                       "/AcroForm 21 0 R"));
    for (int32_t I = 1; I <= 5; ++I) EXPECT_EQ(Lib.FlattenAnnot(I, 0), 0) << I;
    EXPECT_EQ(Lib.FlattenAnnot(7, 0), 0);
    EXPECT_EQ(Lib.AnnotationCount(), 6);
    // A link without an appearance draws nothing, so it goes.
    EXPECT_EQ(Lib.FlattenAnnot(6, 0), 1);
    EXPECT_EQ(Lib.AnnotationCount(), 5);
}

}  // namespace annotation_facade_test
}  // namespace velmo
