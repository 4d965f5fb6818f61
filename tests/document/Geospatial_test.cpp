// Measure and coordinate-system dictionaries edited in place: the number
// arrays and their count limits, the unit names, the coordinate system and
// the sub-dictionaries, checked on the dictionaries' written text.
#include "document/Geospatial.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <utility>

#include "core/Structure.h"
#include "document/Document.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

// A blank document and a dictionary parsed from text in its store.
class GeoDoc {
public:
    GeoDoc() { EXPECT_TRUE(Doc.CreateBlank()); }
    TPDFDictionary* Dict(const std::string& Text) {
        auto* D = ObjAs<TPDFDictionary>(Doc.Structure()->Decode(Text));
        EXPECT_NE(D, nullptr) << Text;
        return D;
    }
    // A dictionary entered as an indirect object; its number in Num.
    TPDFDictionary* IndirectDict(const std::string& Text, int32_t& Num) {
        TPDFDictionary* D = Dict(Text);
        int32_t Gen = 0;
        Doc.Structure()->OnNewIndObj(nullptr, D, Num, Gen);
        return D;
    }
    TVelmoPDFMeasureDict Measure(TPDFDictionary* D) { return {D, Doc.Structure()}; }
    TVelmoPDFCoordinateSystemDict CS(TPDFDictionary* D) { return {D, Doc.Structure()}; }
    TPDFDocument Doc{*vpltest::EngineServices()};
};

std::string Entry(TPDFDictionary* D, const char* Key) {
    TPDFObject* O = D->FindValueByKeyName(Key, true);
    return O ? O->Output() : "(none)";
}

// The three number arrays behave alike; each case runs on every family.
struct TFamily {
    const char* Key;
    int32_t (TVelmoPDFMeasureDict::*Count)();
    double (TVelmoPDFMeasureDict::*Item)(int32_t);
    bool (TVelmoPDFMeasureDict::*SetCount)(int32_t);
    bool (TVelmoPDFMeasureDict::*SetItem)(int32_t, double);
};

const TFamily kFamilies[] = {
    {"Bounds", &TVelmoPDFMeasureDict::GetBoundsCount, &TVelmoPDFMeasureDict::GetBoundsItem,
     &TVelmoPDFMeasureDict::SetBoundsCount, &TVelmoPDFMeasureDict::SetBoundsItem},
    {"GPTS", &TVelmoPDFMeasureDict::GetGPTSCount, &TVelmoPDFMeasureDict::GetGPTSItem,
     &TVelmoPDFMeasureDict::SetGPTSCount, &TVelmoPDFMeasureDict::SetGPTSItem},
    {"LPTS", &TVelmoPDFMeasureDict::GetLPTSCount, &TVelmoPDFMeasureDict::GetLPTSItem,
     &TVelmoPDFMeasureDict::SetLPTSCount, &TVelmoPDFMeasureDict::SetLPTSItem},
};

TEST(Geospatial, CountGrowsWithZerosAndShrinksFromTheEnd) {
    for (const TFamily& F : kFamilies) {
        SCOPED_TRACE(F.Key);
        GeoDoc G;
        TPDFDictionary* D = G.Dict("<< /Subtype /GEO >>");
        TVelmoPDFMeasureDict M = G.Measure(D);
        EXPECT_EQ((M.*F.Count)(), 0);
        ASSERT_TRUE((M.*F.SetCount)(8));
        EXPECT_EQ(Entry(D, F.Key), "[ 0 0 0 0 0 0 0 0 ]");
        for (int32_t I = 0; I < 8; ++I) EXPECT_TRUE((M.*F.SetItem)(I, I + 0.5));
        ASSERT_TRUE((M.*F.SetCount)(4));
        EXPECT_EQ(Entry(D, F.Key), "[ 0.5 1.5 2.5 3.5 ]");
        EXPECT_EQ((M.*F.Count)(), 4);
        EXPECT_DOUBLE_EQ((M.*F.Item)(3), 3.5);
        EXPECT_EQ((M.*F.Item)(4), 0.0);
        EXPECT_EQ((M.*F.Item)(-1), 0.0);
        ASSERT_TRUE((M.*F.SetCount)(0));
        EXPECT_EQ(Entry(D, F.Key), "[ ]");
    }
}

// A count below 0 or above 65,536 would append zeros without end (or mean
// nothing): it is refused before anything changes, also before an array of
// other items is replaced.
TEST(Geospatial, CountOutsideItsRangeIsRefusedAndChangesNothing) {
    for (const TFamily& F : kFamilies) {
        SCOPED_TRACE(F.Key);
        GeoDoc G;
        TPDFDictionary* D = G.Dict(std::string("<< /") + F.Key + " [1 /X 3] >>");
        TVelmoPDFMeasureDict M = G.Measure(D);
        for (int32_t Bad : {-1, INT32_MIN, TVelmoPDFMeasureDict::MaxArrayCount + 1, INT32_MAX}) {
            EXPECT_FALSE((M.*F.SetCount)(Bad)) << Bad;
            EXPECT_EQ(Entry(D, F.Key), "[ 1 /X 3 ]") << Bad;
        }
        ASSERT_TRUE((M.*F.SetCount)(TVelmoPDFMeasureDict::MaxArrayCount));
        EXPECT_EQ((M.*F.Count)(), TVelmoPDFMeasureDict::MaxArrayCount);
        EXPECT_EQ((M.*F.Item)(0), 0.0) << "the array of other items was replaced";
    }
}

TEST(Geospatial, ItemSetterReplacesWhatIsNoNumberAndSaysSo) {
    for (const TFamily& F : kFamilies) {
        SCOPED_TRACE(F.Key);
        GeoDoc G;
        TPDFDictionary* D = G.Dict(std::string("<< /") + F.Key + " [1 /Name (s) 4] >>");
        TVelmoPDFMeasureDict M = G.Measure(D);
        EXPECT_EQ((M.*F.Count)(), 4);
        EXPECT_EQ((M.*F.Item)(1), 0.0) << "a name reads as 0";
        EXPECT_FALSE((M.*F.SetItem)(1, 7)) << "a name is replaced, and the answer is False";
        EXPECT_TRUE((M.*F.SetItem)(3, -2.25));
        EXPECT_FALSE((M.*F.SetItem)(4, 9)) << "past the end";
        EXPECT_FALSE((M.*F.SetItem)(-1, 9));
        EXPECT_EQ(Entry(D, F.Key), "[ 1 7 (s) -2.25 ]");
        EXPECT_DOUBLE_EQ((M.*F.Item)(1), 7);

        // Without an array there is nothing to set.
        TPDFDictionary* Empty = G.Dict("<< >>");
        TVelmoPDFMeasureDict E = G.Measure(Empty);
        EXPECT_FALSE((E.*F.SetItem)(0, 1));
        EXPECT_EQ(Empty->Count(), 0);
    }
}

TEST(Geospatial, ArrayBehindAReferenceIsEditedInPlace) {
    for (const TFamily& F : kFamilies) {
        SCOPED_TRACE(F.Key);
        GeoDoc G;
        // The measure dictionary's entry points at an indirect array.
        int32_t ArrNum = 0, Gen = 0;
        TPDFArray* Arr = G.Doc.Structure()->NewDoubleArray({5, 6, 7});
        G.Doc.Structure()->OnNewIndObj(nullptr, Arr, ArrNum, Gen);
        TPDFDictionary* D = G.Dict("<< >>");
        D->Add(F.Key, G.Doc.Structure()->NewIndirectRef(ArrNum, Gen));
        TVelmoPDFMeasureDict M = G.Measure(D);
        EXPECT_EQ((M.*F.Count)(), 3);
        ASSERT_TRUE((M.*F.SetCount)(2));
        EXPECT_TRUE((M.*F.SetItem)(1, 9));
        EXPECT_EQ(Arr->Output(), "[ 5 9 ]");
        EXPECT_EQ(D->FindValueByKeyName(F.Key, false)->Output(), std::to_string(ArrNum) + " 0 R");
    }
}

TEST(Geospatial, UnitsReadByTheirNumbers) {
    GeoDoc G;
    struct {
        const char* Dict;
        int32_t UnitIndex;
        int32_t Expected;
    } Cases[] = {
        {"<< /PDU [/KM /HA /GRD] >>", 0, 2},
        {"<< /PDU [/KM /HA /GRD] >>", 1, 2},
        {"<< /PDU [/KM /HA /GRD] >>", 2, 2},
        {"<< /PDU [/KM /HA /GRD] >>", 3, 0},
        {"<< /PDU [/KM /HA /GRD] >>", -1, 0},
        {"<< /PDU [/NM /SQMI /DEG] >>", 0, 6},
        {"<< /PDU [/NM /SQMI /DEG] >>", 1, 6},
        {"<< /PDU [/M /SQM /DEG] >>", 2, 1},
        {"<< /PDU [/KM /HA] >>", 0, 0},  // not three items
        {"<< /PDU [/KM /HA /GRD /M] >>", 0, 0},
        {"<< /PDU [/KM 2 /GRD] >>", 1, 0},    // no name
        {"<< /PDU [/SQM /M /DEG] >>", 0, 0},  // an area unit where a length belongs
        {"<< /PDU /KM >>", 0, 0},
        {"<< >>", 0, 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(G.Measure(G.Dict(C.Dict)).GetPDU(C.UnitIndex), C.Expected)
            << C.Dict << " index " << C.UnitIndex;
}

TEST(Geospatial, UnitsWrittenAsNamesOrRefused) {
    GeoDoc G;
    TPDFDictionary* D = G.Dict("<< /Subtype /GEO >>");
    TVelmoPDFMeasureDict M = G.Measure(D);
    ASSERT_TRUE(M.SetPDU(2, 4, 2));
    EXPECT_EQ(Entry(D, "PDU"), "[ /KM /SQFT /GRD ]");
    for (auto [L, A, Ang] : {std::tuple{0, 1, 1},
                             {7, 1, 1},
                             {1, 0, 1},
                             {1, 7, 1},
                             {1, 1, 0},
                             {1, 1, 3},
                             {INT32_MIN, 1, 1}}) {
        EXPECT_FALSE(M.SetPDU(L, A, Ang)) << L << " " << A << " " << Ang;
        EXPECT_EQ(Entry(D, "PDU"), "[ /KM /SQFT /GRD ]");
    }
    ASSERT_TRUE(M.SetPDU(6, 6, 1));
    EXPECT_EQ(Entry(D, "PDU"), "[ /NM /SQMI /DEG ]");

    // A /PDU that is no array of three names is replaced whole.
    TPDFDictionary* Odd = G.Dict("<< /PDU [/M 3 /DEG] >>");
    ASSERT_TRUE(G.Measure(Odd).SetPDU(3, 5, 1));
    EXPECT_EQ(Entry(Odd, "PDU"), "[ /FT /A /DEG ]");
}

TEST(Geospatial, CoordinateSystemBySubtype) {
    GeoDoc G;
    for (auto [Text, Expected] : {std::pair{"<< /Subtype /RL >>", 1},
                                  {"<< /Subtype /GEO >>", 2},
                                  {"<< /Subtype /Other >>", 0},
                                  {"<< /Subtype (GEO) >>", 0},
                                  {"<< >>", 0}})
        EXPECT_EQ(G.Measure(G.Dict(Text)).GetCoordinateSystem(), Expected) << Text;

    TPDFDictionary* D = G.Dict("<< /Type /Measure >>");
    TVelmoPDFMeasureDict M = G.Measure(D);
    for (auto [Id, Name] : {std::pair{7, "/GEO"}, {1, "/RL"}, {0, "/GEO"}, {-3, "/GEO"}}) {
        EXPECT_TRUE(M.SetCoordinateSystem(Id));
        EXPECT_EQ(Entry(D, "Subtype"), Name) << Id;
    }
}

TEST(Geospatial, SubDictionariesFoundOrMade) {
    GeoDoc G;
    int32_t Num = 0;
    TPDFDictionary* Gcs = G.IndirectDict("<< /Type /PROJCS /EPSG 32633 >>", Num);
    TPDFDictionary* D = G.Dict("<< /GCS " + std::to_string(Num) + " 0 R /DCS 5 >>");
    TVelmoPDFMeasureDict M = G.Measure(D);
    EXPECT_EQ(M.GetGCSDict(), Gcs) << "a reference is followed";
    TPDFDictionary* Dcs = M.GetDCSDict();
    ASSERT_NE(Dcs, nullptr);
    EXPECT_EQ(Entry(D, "DCS"), "<<\n>>\n") << "a number is replaced by an empty dictionary";
    EXPECT_FALSE(Dcs->IsIndirect());
    EXPECT_EQ(M.GetDCSDict(), Dcs) << "and found again";

    TPDFDictionary* Bare = G.Dict("<< >>");
    TPDFDictionary* Made = G.Measure(Bare).GetGCSDict();
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(Bare->FindValueByKeyName("GCS", false), Made);
}

TEST(Geospatial, CoordinateSystemDictionaryEntries) {
    GeoDoc G;
    for (auto [Text, Expected] : {std::pair{"<< /Type /GEOGCS >>", 1},
                                  {"<< /Type /PROJCS >>", 2},
                                  {"<< /Type /Other >>", 0},
                                  {"<< /Type (GEOGCS) >>", 0},
                                  {"<< >>", 0}})
        EXPECT_EQ(G.CS(G.Dict(Text)).GetDictType(), Expected) << Text;

    TPDFDictionary* D = G.Dict("<< >>");
    TVelmoPDFCoordinateSystemDict C = G.CS(D);
    EXPECT_TRUE(C.SetDictType(3));
    EXPECT_EQ(Entry(D, "Type"), "/") << "an empty name, nothing else";
    EXPECT_EQ(C.GetDictType(), 0);
    EXPECT_TRUE(C.SetDictType(2));
    EXPECT_EQ(Entry(D, "Type"), "/PROJCS");
    EXPECT_TRUE(C.SetDictType(0));
    EXPECT_EQ(Entry(D, "Type"), "/PROJCS");
    EXPECT_TRUE(C.SetDictType(1));
    EXPECT_EQ(C.GetDictType(), 1);

    EXPECT_EQ(C.GetEPSG(), 0);
    EXPECT_TRUE(C.SetEPSG(4326));
    auto* Epsg = ObjAs<TPDFNumeric>(D->FindValueByKeyName("EPSG", false));
    ASSERT_NE(Epsg, nullptr);
    EXPECT_TRUE(C.SetEPSG(32633));
    EXPECT_EQ(D->FindValueByKeyName("EPSG", false), Epsg) << "the number is set in place";
    EXPECT_EQ(C.GetEPSG(), 32633);
    EXPECT_EQ(G.CS(G.Dict("<< /EPSG (4326) >>")).GetEPSG(), 0);

    const std::u16string Wkt = u"GEOGCS[\"WGS 84\",DATUM[\"\u00c9\u4e16\"]]";
    EXPECT_EQ(C.GetWKT(), u"");
    EXPECT_TRUE(C.SetWKT(u"GEOGCS[\"WGS 84\"]"));
    EXPECT_EQ(Entry(D, "WKT"), "(GEOGCS[\"WGS 84\"])");
    EXPECT_TRUE(C.SetWKT(Wkt));
    EXPECT_EQ(C.GetWKT(), Wkt) << "characters outside PDFDocEncoding survive";
    EXPECT_EQ(G.CS(G.Dict("<< /WKT /Name >>")).GetWKT(), u"");
}

TEST(Geospatial, WithoutADictionaryNothingHappens) {
    GeoDoc G;
    TVelmoPDFMeasureDict M(nullptr, G.Doc.Structure());
    EXPECT_EQ(M.GetCoordinateSystem(), 0);
    EXPECT_FALSE(M.SetCoordinateSystem(2));
    EXPECT_EQ(M.GetGCSDict(), nullptr);
    EXPECT_EQ(M.GetDCSDict(), nullptr);
    EXPECT_FALSE(M.SetBoundsCount(4));
    EXPECT_EQ(M.GetBoundsCount(), 0);
    EXPECT_FALSE(M.SetGPTSItem(0, 1));
    EXPECT_EQ(M.GetLPTSItem(0), 0.0);
    EXPECT_FALSE(M.SetPDU(1, 1, 1));
    EXPECT_EQ(M.GetPDU(0), 0);
    TVelmoPDFCoordinateSystemDict C(nullptr, G.Doc.Structure());
    EXPECT_FALSE(C.SetDictType(1));
    EXPECT_FALSE(C.SetEPSG(1));
    EXPECT_FALSE(C.SetWKT(u"x"));
    EXPECT_EQ(C.GetDictType(), 0);
    EXPECT_EQ(C.GetEPSG(), 0);
    EXPECT_EQ(C.GetWKT(), u"");
}

}  // namespace
}  // namespace velmo
