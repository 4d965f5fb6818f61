// Optional content groups and configurations, the geospatial dictionaries
// of images and viewports, and LGI dictionaries through the public class:
// IDs, ranges, what is written and what survives a save.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "tests/api/ImageFileFixtures.h"
#include "tests/document/PdfBuilder.h"

namespace velmo {
// Named, so that nothing here meets the helpers of other files batched into
// the same unity source.
namespace optional_content_api_test {

// The source text of the first object of the selected document whose text
// holds Needle; empty when none does.
std::string ObjectHolding(TVelmoPDFImpl& L, const std::string& Needle) {
    for (int32_t N = 1; N <= L.GetMaxObjectNumber(); ++N) {
        std::string Text = L.GetObjectToString(N);
        if (Text.find(Needle) != std::string::npos) return Text;
    }
    return {};
}

// A one-page document whose page has two viewports: the first with a
// geospatial measure dictionary (object 5), the second with point data only.
std::string ViewportDocument() {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    B.Obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /VP [4 0 R << /Type /Viewport "
          "/Name (Inset) /BBox [0 0 10 10] /PtData << /Type /PtData /Subtype /Cloud >> >>] >>");
    B.Obj(4, "<< /Type /Viewport /Name (Map \\351) /BBox [500 300 100 700] /Measure 5 0 R >>");
    B.Obj(5,
          "<< /Type /Measure /Subtype /GEO /Bounds [0 0 0 1 1 1 1 0] /GPTS [52 4 52 5 53 5 53 4] "
          "/LPTS [0 0 0 1 1 1 1 0] /PDU [/KM /HA /GRD] /GCS << /Type /GEOGCS /EPSG 4326 "
          "/WKT (GEOGCS[\"WGS 84\"]) >> >>");
    B.StartXRef(B.Table("/Root 1 0 R"));
    return B.data;
}

TEST(OptionalContentApi, NewGroupRaisesTheVersionAndKeepsOneIDPerGroup) {
    TVelmoPDFImpl L;
    L.FSelDoc->SetVersion("1.4");
    const int32_t G1 = L.NewOptionalContentGroup(u"Roads");
    ASSERT_NE(G1, 0);
    EXPECT_EQ(L.FSelDoc->Version(), "1.5");
    L.FSelDoc->SetVersion("1.7");
    const int32_t G2 = L.NewOptionalContentGroup(u"Rivers \u00e9");
    ASSERT_NE(G2, 0);
    EXPECT_EQ(L.FSelDoc->Version(), "1.7") << "a higher version stays";
    EXPECT_NE(G1, G2);

    EXPECT_EQ(L.OptionalContentGroupCount(), 2);
    // The same group keeps its ID whichever list it is found in.
    EXPECT_EQ(L.GetOptionalContentGroupID(1), G1);
    EXPECT_EQ(L.GetOptionalContentGroupID(2), G2);
    EXPECT_EQ(L.GetOptionalContentConfigOrderItemID(1, 2), G2);
    for (int32_t Bad : {0, 3, -1, INT32_MIN}) EXPECT_EQ(L.GetOptionalContentGroupID(Bad), 0);

    EXPECT_EQ(L.GetOptionalContentConfigCount(), 1);
    EXPECT_EQ(L.GetOptionalContentConfigOrderCount(1), 2);
    EXPECT_EQ(L.GetOptionalContentConfigOrderItemLabel(1, 2), u"Rivers \u00e9");
    EXPECT_EQ(L.GetOptionalContentConfigOrderItemLevel(1, 1), 1);
    EXPECT_EQ(L.GetOptionalContentConfigOrderItemType(1, 1), 1);
    EXPECT_EQ(L.GetOptionalContentConfigOrderItemID(1, 3), 0);
    EXPECT_EQ(L.GetOptionalContentConfigOrderCount(2), 0);
}

TEST(OptionalContentApi, GroupNameVisibilityPrintingAndDeletion) {
    TVelmoPDFImpl L;
    const int32_t G = L.NewOptionalContentGroup(u"Roads");
    ASSERT_NE(G, 0);
    EXPECT_EQ(L.GetOptionalContentGroupName(G), u"Roads");
    ASSERT_EQ(L.SetOptionalContentGroupName(G, u"Streets"), 1);
    EXPECT_EQ(L.GetOptionalContentGroupName(G), u"Streets");

    EXPECT_EQ(L.GetOptionalContentGroupVisible(G), 1);
    ASSERT_EQ(L.SetOptionalContentGroupVisible(G, 0), 1);
    EXPECT_EQ(L.GetOptionalContentGroupVisible(G), 0);
    // Only 1 means visible.
    ASSERT_EQ(L.SetOptionalContentGroupVisible(G, 2), 1);
    EXPECT_EQ(L.GetOptionalContentGroupVisible(G), 0);
    ASSERT_EQ(L.SetOptionalContentGroupVisible(G, 1), 1);
    EXPECT_EQ(L.GetOptionalContentGroupVisible(G), 1);

    EXPECT_EQ(L.GetOptionalContentGroupPrintable(G), 1);
    ASSERT_EQ(L.SetOptionalContentGroupPrintable(G, 0), 1);
    EXPECT_EQ(L.GetOptionalContentGroupPrintable(G), 0);
    ASSERT_EQ(L.SetOptionalContentGroupPrintable(G, 1), 1);
    EXPECT_EQ(L.GetOptionalContentGroupPrintable(G), 1);

    ASSERT_EQ(L.DeleteOptionalContentGroup(G), 1);
    EXPECT_EQ(L.OptionalContentGroupCount(), 0);
    // The ID of a deleted group names nothing any more.
    EXPECT_EQ(L.DeleteOptionalContentGroup(G), 0);
    EXPECT_EQ(L.GetOptionalContentGroupName(G), u"");
    EXPECT_EQ(L.SetOptionalContentGroupName(G, u"Back"), 0);
    EXPECT_EQ(L.SetOptionalContentGroupVisible(G, 1), 0);
    EXPECT_EQ(L.GetOptionalContentGroupVisible(G), 0);
    EXPECT_EQ(L.GetOptionalContentConfigState(1, G), 0);
}

TEST(OptionalContentApi, ConfigurationStateAndLockedTakeOnlyTheirValues) {
    TVelmoPDFImpl L;
    const int32_t G = L.NewOptionalContentGroup(u"Roads");
    ASSERT_NE(G, 0);
    EXPECT_EQ(L.GetOptionalContentConfigState(1, G), 1);
    struct {
        int32_t NewState, Result, StateAfter;
    } States[] = {
        {0, 0, 1},
        {4, 0, 1},
        {-1, 0, 1},
        {INT32_MIN, 0, 1},
        {2, 1, 2},
        {1, 1, 1},
        // The default configuration's base state is on: "unchanged" is no
        // state a group can take there.
        {3, 0, 1},
    };
    for (const auto& C : States) {
        EXPECT_EQ(L.SetOptionalContentConfigState(1, G, C.NewState), C.Result) << C.NewState;
        EXPECT_EQ(L.GetOptionalContentConfigState(1, G), C.StateAfter) << C.NewState;
    }
    struct {
        int32_t NewLocked, Result, LockedAfter;
    } Locks[] = {{2, 0, 0}, {-1, 0, 0}, {1, 1, 1}, {2, 0, 1}, {0, 1, 0}};
    for (const auto& C : Locks) {
        EXPECT_EQ(L.SetOptionalContentConfigLocked(1, G, C.NewLocked), C.Result) << C.NewLocked;
        EXPECT_EQ(L.GetOptionalContentConfigLocked(1, G), C.LockedAfter) << C.NewLocked;
    }
    // Configuration 2 does not exist.
    EXPECT_EQ(L.SetOptionalContentConfigState(2, G, 2), 0);
    EXPECT_EQ(L.SetOptionalContentConfigLocked(2, G, 1), 0);
    EXPECT_EQ(L.GetOptionalContentConfigState(2, G), 0);

    ASSERT_EQ(L.SetOptionalContentConfigState(1, G, 2), 1);
    ASSERT_EQ(L.SetOptionalContentConfigLocked(1, G, 1), 1);
    const std::string Props = ObjectHolding(L, "/Order");
    EXPECT_NE(Props.find("/OFF"), std::string::npos) << Props;
    EXPECT_NE(Props.find("/Locked"), std::string::npos) << Props;
}

TEST(OptionalContentApi, ImageDictionariesNeedASelectedImage) {
    TVelmoPDFImpl L;
    EXPECT_EQ(L.GetImageMeasureDict(), 0);
    EXPECT_EQ(L.GetImagePtDataDict(), 0);

    const std::string Bmp = vpltest::BmpFile(1, 1, 24, {}, vpltest::PadRows({"\x01\x02\x03"}));
    const int32_t Img = L.AddImageFromString(Bmp, 0);
    ASSERT_NE(Img, 0);
    ASSERT_EQ(L.SelectImage(Img), 1);
    const int32_t M = L.GetImageMeasureDict();
    ASSERT_NE(M, 0);
    EXPECT_EQ(L.GetImageMeasureDict(), M) << "the same dictionary keeps its ID";
    EXPECT_NE(L.GetImagePtDataDict(), 0);
    EXPECT_NE(L.GetImagePtDataDict(), M);

    ASSERT_EQ(L.SetMeasureDictCoordinateSystem(M, 2), 1);
    ASSERT_EQ(L.SetMeasureDictBoundsCount(M, 8), 1);
    EXPECT_EQ(L.GetMeasureDictBoundsCount(M), 8);
    for (int32_t I = 1; I <= 8; ++I) ASSERT_EQ(L.SetMeasureDictBoundsItem(M, I, I), 1);
    ASSERT_EQ(L.SetMeasureDictBoundsCount(M, 4), 1);
    EXPECT_EQ(L.GetMeasureDictBoundsCount(M), 4);
    EXPECT_EQ(L.GetMeasureDictBoundsItem(M, 4), 4.0);
    EXPECT_EQ(L.GetMeasureDictBoundsItem(M, 5), 0.0);
    EXPECT_EQ(L.GetMeasureDictBoundsItem(M, 0), 0.0);
    ASSERT_EQ(L.SetMeasureDictPDU(M, 2, 4, 2), 1);
    EXPECT_EQ(L.SetMeasureDictPDU(M, 0, 1, 1), 0);
    const int32_t Gcs = L.GetMeasureDictGCSDict(M);
    ASSERT_NE(Gcs, 0);
    EXPECT_EQ(L.GetMeasureDictGCSDict(M), Gcs);
    ASSERT_EQ(L.SetCSDictType(Gcs, 1), 1);
    ASSERT_EQ(L.SetCSDictEPSG(Gcs, 4326), 1);

    // Written into the image's dictionary.
    L.SaveToString();
    const std::string Image = ObjectHolding(L, "/Measure");
    EXPECT_NE(Image.find("/Subtype /Image"), std::string::npos) << Image;
    EXPECT_NE(Image.find("/Bounds [ 1 2 3 4 ]"), std::string::npos) << Image;
    EXPECT_NE(Image.find("/PDU [ /KM /SQFT /GRD ]"), std::string::npos) << Image;
    EXPECT_NE(Image.find("/Subtype /GEO"), std::string::npos) << Image;
    EXPECT_NE(Image.find("/EPSG 4326"), std::string::npos) << Image;
    EXPECT_NE(Image.find("/Type /GEOGCS"), std::string::npos) << Image;
    EXPECT_NE(Image.find("/PtData"), std::string::npos) << Image;
}

TEST(OptionalContentApi, ViewportsAndTheirMeasureDictionaries) {
    TVelmoPDFImpl L;
    ASSERT_EQ(L.LoadFromString(ViewportDocument(), u""), 1);
    ASSERT_EQ(L.SelectPage(1), 1);
    ASSERT_EQ(L.GetPageViewPortCount(), 2);
    const int32_t VP = L.GetPageViewPortID(1);
    const int32_t Inset = L.GetPageViewPortID(2);
    ASSERT_NE(VP, 0);
    ASSERT_NE(Inset, 0);
    for (int32_t Bad : {0, 3, INT32_MIN}) EXPECT_EQ(L.GetPageViewPortID(Bad), 0);
    EXPECT_EQ(L.GetPageViewPortID(1), VP);
    EXPECT_EQ(L.GetViewPortName(VP), u"Map \u00e9");
    EXPECT_EQ(L.GetViewPortName(Inset), u"Inset");

    // The box as stored, ordered: left, top, width, height, right, bottom.
    const double Box[] = {100, 700, 400, 400, 500, 300};
    for (int32_t D = 0; D < 6; ++D) EXPECT_EQ(L.GetViewPortBBox(VP, D), Box[D]) << D;
    EXPECT_EQ(L.GetViewPortBBox(VP, 6), 0.0);
    EXPECT_EQ(L.GetViewPortBBox(VP, -1), 0.0);

    const int32_t M = L.GetViewPortMeasureDict(VP);
    ASSERT_NE(M, 0);
    EXPECT_EQ(L.GetViewPortMeasureDict(VP), M);
    EXPECT_EQ(L.GetViewPortMeasureDict(Inset), 0) << "absent, and not made";
    EXPECT_EQ(L.GetViewPortPtDataDict(VP), 0);
    EXPECT_NE(L.GetViewPortPtDataDict(Inset), 0);

    EXPECT_EQ(L.GetMeasureDictCoordinateSystem(M), 2);
    EXPECT_EQ(L.GetMeasureDictBoundsCount(M), 8);
    EXPECT_EQ(L.GetMeasureDictGPTSCount(M), 8);
    EXPECT_EQ(L.GetMeasureDictGPTSItem(M, 1), 52.0);
    EXPECT_EQ(L.GetMeasureDictGPTSItem(M, 8), 4.0);
    EXPECT_EQ(L.GetMeasureDictLPTSItem(M, 4), 1.0);
    for (auto [Index, Unit] : {std::pair{1, 2}, {2, 2}, {3, 2}, {0, 0}, {4, 0}})
        EXPECT_EQ(L.GetMeasureDictPDU(M, Index), Unit) << Index;
    const int32_t Gcs = L.GetMeasureDictGCSDict(M);
    EXPECT_EQ(L.GetCSDictType(Gcs), 1);
    EXPECT_EQ(L.GetCSDictEPSG(Gcs), 4326);
    EXPECT_EQ(L.GetCSDictWKT(Gcs), u"GEOGCS[\"WGS 84\"]");

    // Changes, then a save and a new load.
    const int32_t Dcs = L.GetMeasureDictDCSDict(M);
    ASSERT_NE(Dcs, 0);
    EXPECT_NE(Dcs, Gcs);
    ASSERT_EQ(L.SetCSDictType(Dcs, 2), 1);
    ASSERT_EQ(L.SetCSDictEPSG(Dcs, 32631), 1);
    ASSERT_EQ(L.SetCSDictWKT(Dcs, u"PROJCS[\"\u4e16\"]"), 1);
    ASSERT_EQ(L.SetMeasureDictGPTSItem(M, 2, 4.5), 1);
    ASSERT_EQ(L.SetMeasureDictLPTSCount(M, 2), 1);
    ASSERT_EQ(L.SetMeasureDictCoordinateSystem(M, 1), 1);
    const std::string Saved = L.SaveToString();

    TVelmoPDFImpl R;
    ASSERT_EQ(R.LoadFromString(Saved, u""), 1);
    ASSERT_EQ(R.SelectPage(1), 1);
    const int32_t M2 = R.GetViewPortMeasureDict(R.GetPageViewPortID(1));
    ASSERT_NE(M2, 0);
    EXPECT_EQ(R.GetMeasureDictCoordinateSystem(M2), 1);
    EXPECT_EQ(R.GetMeasureDictGPTSItem(M2, 2), 4.5);
    EXPECT_EQ(R.GetMeasureDictLPTSCount(M2), 2);
    const int32_t Dcs2 = R.GetMeasureDictDCSDict(M2);
    EXPECT_EQ(R.GetCSDictType(Dcs2), 2);
    EXPECT_EQ(R.GetCSDictEPSG(Dcs2), 32631);
    EXPECT_EQ(R.GetCSDictWKT(Dcs2), u"PROJCS[\"\u4e16\"]");
    const std::string Measure = ObjectHolding(R, "/GPTS");
    EXPECT_NE(Measure.find("/GPTS [ 52 4.5 52 5 53 5 53 4 ]"), std::string::npos) << Measure;
    EXPECT_NE(Measure.find("/LPTS [ 0 0 ]"), std::string::npos) << Measure;
}

// A count above 65,536 would append that many zeros: refused, nothing
// changes.
TEST(OptionalContentApi, PointCountsOutsideTheirRangeAreRefused) {
    TVelmoPDFImpl L;
    ASSERT_EQ(L.LoadFromString(ViewportDocument(), u""), 1);
    ASSERT_EQ(L.SelectPage(1), 1);
    const int32_t M = L.GetViewPortMeasureDict(L.GetPageViewPortID(1));
    ASSERT_NE(M, 0);
    for (int32_t Bad : {-1, 65537, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(L.SetMeasureDictBoundsCount(M, Bad), 0) << Bad;
        EXPECT_EQ(L.SetMeasureDictGPTSCount(M, Bad), 0) << Bad;
        EXPECT_EQ(L.SetMeasureDictLPTSCount(M, Bad), 0) << Bad;
    }
    EXPECT_EQ(L.GetMeasureDictBoundsCount(M), 8);
    EXPECT_EQ(L.GetMeasureDictGPTSCount(M), 8);
    EXPECT_EQ(L.GetMeasureDictLPTSCount(M), 8);
    EXPECT_EQ(L.SetMeasureDictGPTSCount(M, 65536), 1);
    EXPECT_EQ(L.GetMeasureDictGPTSCount(M), 65536);
}

TEST(OptionalContentApi, IDsThatDoNotResolveChangeNothing) {
    TVelmoPDFImpl L;
    const int32_t DocA = L.SelectedDocument();
    const int32_t G = L.NewOptionalContentGroup(u"Roads");
    ASSERT_NE(G, 0);
    ASSERT_EQ(L.LoadFromString(ViewportDocument(), u""), 1);
    const int32_t DocB = L.SelectedDocument();
    ASSERT_EQ(L.SelectPage(1), 1);
    const int32_t M = L.GetViewPortMeasureDict(L.GetPageViewPortID(1));
    const int32_t Gcs = L.GetMeasureDictGCSDict(M);
    ASSERT_NE(M, 0);

    // Another document's group, a document ID, and made-up values name no
    // group; a group ID names no dictionary.
    for (int32_t Id : {G, DocB, M, 0, -1, 0x58000000 + 999999}) {
        EXPECT_EQ(L.GetOptionalContentGroupName(Id), u"") << Id;
        EXPECT_EQ(L.SetOptionalContentGroupVisible(Id, 0), 0) << Id;
        EXPECT_EQ(L.DeleteOptionalContentGroup(Id), 0) << Id;
        EXPECT_EQ(L.SetOptionalContentConfigState(1, Id, 2), 0) << Id;
    }
    for (int32_t Id : {G, DocB, 0, 0x58000000 + 999999}) {
        EXPECT_EQ(L.SetMeasureDictBoundsCount(Id, 2), 0) << Id;
        EXPECT_EQ(L.GetMeasureDictBoundsCount(Id), 0) << Id;
        EXPECT_EQ(L.GetMeasureDictGCSDict(Id), 0) << Id;
        EXPECT_EQ(L.SetCSDictEPSG(Id, 1), 0) << Id;
        EXPECT_EQ(L.GetViewPortBBox(Id, 0), 0.0) << Id;
    }
    EXPECT_EQ(L.GetMeasureDictBoundsCount(M), 8);

    // The dictionaries of document B do not resolve while A is selected.
    ASSERT_EQ(L.SelectDocument(DocA), 1);
    EXPECT_EQ(L.GetMeasureDictBoundsCount(M), 0);
    EXPECT_EQ(L.SetCSDictEPSG(Gcs, 1), 0);
    EXPECT_EQ(L.GetOptionalContentGroupName(G), u"Roads");

    // Nor once B is gone.
    ASSERT_EQ(L.RemoveDocument(DocB), 1);
    EXPECT_EQ(L.IDToObject(M, TVPLIDKind::idDictionary), nullptr);
    EXPECT_EQ(L.IDToObject(Gcs, TVPLIDKind::idDictionary), nullptr);
}

TEST(OptionalContentApi, LGIDictionariesOfTheSelectedPage) {
    TVelmoPDFImpl L;
    EXPECT_EQ(L.GetPageLGIDictCount(), 0);
    EXPECT_EQ(L.AddLGIDictToPage(u"not a dictionary"), 0);
    EXPECT_EQ(L.AddLGIDictToPage(u"[1 2]"), 0);
    ASSERT_EQ(L.AddLGIDictToPage(u"<< /Type /LGIDict /Version (2.1) >>"), 1);
    ASSERT_EQ(L.AddLGIDictToPage(u"<< /Type /LGIDict /Description (caf\u00e9) >>"), 1);
    EXPECT_EQ(L.GetPageLGIDictCount(), 2);
    EXPECT_NE(L.GetPageLGIDictContent(1).find(u"/Version (2.1)"), std::u16string::npos);
    EXPECT_NE(L.GetPageLGIDictContent(2).find(u"(caf\u00e9)"), std::u16string::npos)
        << "the text passes through the ANSI code page";
    EXPECT_EQ(L.GetPageLGIDictContent(0), u"");
    EXPECT_EQ(L.GetPageLGIDictContent(3), u"");

    EXPECT_EQ(L.DeletePageLGIDict(0), 0);
    EXPECT_EQ(L.DeletePageLGIDict(3), 0);
    ASSERT_EQ(L.DeletePageLGIDict(1), 1);
    EXPECT_EQ(L.GetPageLGIDictCount(), 1);
    EXPECT_NE(L.GetPageLGIDictContent(1).find(u"Description"), std::u16string::npos);
    ASSERT_EQ(L.DeletePageLGIDict(1), 1);
    EXPECT_EQ(L.GetPageLGIDictCount(), 0);
    EXPECT_EQ(L.DeletePageLGIDict(1), 0);
}

}  // namespace optional_content_api_test
}  // namespace velmo
