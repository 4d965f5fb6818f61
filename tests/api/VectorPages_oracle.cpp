// Two pages drawn through the public class in millimetres from the top-left
// corner: paths, shapes, arcs, dashes, a separation colour, CMYK, a clip,
// transparency, a blend mode and overprint on the first; an axial shading
// on a fill and on a stroke, a tiling pattern made from a captured page, an
// image and content in an optional content group that the default
// configuration hides on the second. The first page holds a viewport whose
// geospatial measure dictionary is filled in, and so does the image.
// qpdf finds the file clean and lists one graphics state per distinct
// transparency, the separation space over DeviceCMYK and both measure
// dictionaries as set; our render agrees with mutool's and pdftoppm's, and
// both peers leave the hidden group out (and draw it once it is shown).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/ImageFileFixtures.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/MiniJson.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
namespace vector_pages_oracle {

using Json = vpltest::JsonValue;

constexpr int kDpi = 72;
constexpr double kMm = 72 / 25.4;  // points per millimetre

// The hidden group's box on page 2, in millimetres from the top left.
constexpr double kHiddenLeft = 115, kHiddenTop = 215, kHiddenW = 75, kHiddenH = 60;

// Two empty A4 pages; the first carries a viewport whose measure
// dictionary holds nothing but its type, for the test to fill in.
std::string BaseDocument() {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    const std::string Box = "/MediaBox [0 0 595.276 841.89]";
    B.Obj(3, "<< /Type /Page /Parent 2 0 R " + Box +
                 " /VP [<< /Type /Viewport /Name (Survey) /BBox [40 300 560 780] "
                 "/Measure 5 0 R >>] >>");
    B.Obj(4, "<< /Type /Page /Parent 2 0 R " + Box + " >>");
    B.Obj(5, "<< /Type /Measure >>");
    B.StartXRef(B.Table("/Root 1 0 R"));
    return B.data;
}

// What a measure dictionary is filled with.
struct TMeasure {
    int32_t system;  // 1 RL, 2 GEO
    std::vector<double> bounds, gpts, lpts;
    int32_t pdu[3];  // linear, area, angular unit numbers
    int32_t csType;  // 1 GEOGCS, 2 PROJCS
    int32_t epsg;
    std::u16string wkt;
    // As qpdf shows them.
    const char* subtype;
    std::vector<std::string> pduNames;
    const char* csTypeName;
    const char* wktText;
};

const TMeasure kViewportMeasure{
    2,
    {0, 0, 0, 1, 1, 1, 1, 0},
    {48.1, 11.5, 48.1, 11.625, 48.25, 11.625, 48.25, 11.5},
    {0, 0, 0, 1, 1, 1, 1, 0},
    {1, 1, 1},
    1,
    4326,
    u"GEOGCS[\"WGS 84\"]",
    "/GEO",
    {"/M", "/SQM", "/DEG"},
    "/GEOGCS",
    "GEOGCS[\"WGS 84\"]",
};

const TMeasure kImageMeasure{
    2,
    {0.1, 0.1, 0.1, 0.9, 0.9, 0.9, 0.9, 0.1},
    {52.5, 13.25, 52.5, 13.5, 52.75, 13.5, 52.75, 13.25},
    {0, 0, 0, 1, 1, 1},
    {2, 3, 2},
    2,
    32633,
    u"PROJCS[\"WGS 84 / UTM zone 33N\"]",
    "/GEO",
    {"/KM", "/SQKM", "/GRD"},
    "/PROJCS",
    "PROJCS[\"WGS 84 / UTM zone 33N\"]",
};

void FillMeasure(TVelmoPDF& L, int32_t M, const TMeasure& V) {
    ASSERT_NE(M, 0);
    ASSERT_EQ(L.SetMeasureDictCoordinateSystem(M, V.system), 1);
    auto Numbers = [&](auto SetCount, auto SetItem, const std::vector<double>& Values) {
        ASSERT_EQ((L.*SetCount)(M, int32_t(Values.size())), 1);
        for (size_t I = 0; I < Values.size(); ++I)
            ASSERT_EQ((L.*SetItem)(M, int32_t(I + 1), Values[I]), 1);
    };
    Numbers(&TVelmoPDF::SetMeasureDictBoundsCount, &TVelmoPDF::SetMeasureDictBoundsItem, V.bounds);
    Numbers(&TVelmoPDF::SetMeasureDictGPTSCount, &TVelmoPDF::SetMeasureDictGPTSItem, V.gpts);
    Numbers(&TVelmoPDF::SetMeasureDictLPTSCount, &TVelmoPDF::SetMeasureDictLPTSItem, V.lpts);
    ASSERT_EQ(L.SetMeasureDictPDU(M, V.pdu[0], V.pdu[1], V.pdu[2]), 1);
    const int32_t Gcs = L.GetMeasureDictGCSDict(M);
    ASSERT_NE(Gcs, 0);
    ASSERT_EQ(L.SetCSDictType(Gcs, V.csType), 1);
    ASSERT_EQ(L.SetCSDictEPSG(Gcs, V.epsg), 1);
    ASSERT_EQ(L.SetCSDictWKT(Gcs, V.wkt), 1);
}

// A 2 x 2 picture in four colours, drawn large.
std::string QuarterBmp() {
    // Rows bottom first, blue-green-red bytes.
    return vpltest::BmpFile(2, 2, 24, {},
                            vpltest::PadRows({std::string("\x00\x00\xff\x00\xff\x00", 6),
                                              std::string("\xff\x00\x00\x00\xff\xff", 6)}));
}

constexpr const char16_t* kSpot = u"Spot Orange";

// Page 1: paths, shapes, arcs, dashes and the colour resources.
void DrawFirstPage(TVelmoPDF& L) {
    ASSERT_EQ(L.SelectPage(1), 1);
    // A closed path of lines, a curve and an arc, filled and stroked.
    L.SetFillColor(0.95, 0.8, 0.2);
    L.SetLineColor(0.2, 0.2, 0.6);
    L.SetLineWidth(1);
    ASSERT_EQ(L.StartPath(15, 20), 1);
    L.AddLineToPath(55, 20);
    L.AddCurveToPath(70, 25, 60, 45, 45, 50);
    ASSERT_EQ(L.AddArcToPath(30, 50, 90), 1);
    L.ClosePath();
    ASSERT_EQ(L.DrawPath(2), 1);
    // A five-pointed star filled by the even-odd rule: its middle stays empty.
    L.SetFillColor(0.85, 0.1, 0.1);
    const double CX = 95, CY = 37, R = 20;
    for (int I = 0; I <= 5; ++I) {
        const double A = (-90 + I * 144) * M_PI / 180;
        const double X = CX + R * std::cos(A), Y = CY + R * std::sin(A);
        if (I == 0)
            L.StartPath(X, Y);
        else
            L.AddLineToPath(X, Y);
    }
    L.ClosePath();
    ASSERT_EQ(L.DrawPathEvenOdd(1), 1);
    // Stripes clipped to a triangle.
    ASSERT_EQ(L.SaveState(), 1);
    L.StartPath(135, 18);
    L.AddLineToPath(190, 18);
    L.AddLineToPath(162, 58);
    L.ClosePath();
    ASSERT_EQ(L.SetClippingPath(), 1);
    L.SetLineColor(0.1, 0.5, 0.2);
    L.SetLineWidth(2.5);
    for (double X = 120; X < 200; X += 6) L.DrawLine(X, 15, X + 25, 60);
    ASSERT_EQ(L.LoadState(), 1);

    // Shapes.
    L.SetLineWidth(0.8);
    L.SetLineColor(0, 0, 0);
    L.SetFillColor(0.6, 0.85, 0.6);
    ASSERT_EQ(L.DrawBox(15, 70, 35, 25, 2), 1);
    L.SetFillColor(0.3, 0.4, 0.9);
    ASSERT_EQ(L.DrawRotatedBox(62, 100, 30, 14, 30, 1), 1);
    L.SetFillColor(0.9, 0.6, 0.3);
    ASSERT_EQ(L.DrawRoundedBox(105, 70, 35, 25, 5, 2), 1);
    L.SetLineColor(0.5, 0, 0.5);
    L.SetLineWidth(1.5);
    ASSERT_EQ(L.DrawRoundedRotatedBox(155, 100, 32, 18, 4, -20, 0), 1);

    // Circles, an ellipse and arcs.
    L.SetLineWidth(0.8);
    L.SetLineColor(0, 0, 0);
    L.SetFillColor(0.95, 0.9, 0.1);
    ASSERT_EQ(L.DrawCircle(30, 130, 14, 2), 1);
    L.SetFillColor(0.2, 0.7, 0.8);
    ASSERT_EQ(L.DrawEllipse(75, 130, 40, 22, 1), 1);
    L.SetFillColor(0.9, 0.3, 0.5);
    ASSERT_EQ(L.DrawArc(118, 130, 15, 0, 120, 1, 2), 1);
    L.SetLineWidth(1.5);
    ASSERT_EQ(L.DrawArc(155, 130, 14, 45, 300, 0, 0), 1);
    L.SetFillColor(0.5, 0.8, 0.3);
    ASSERT_EQ(L.DrawEllipticArc(185, 130, 24, 30, 0, 200, 0, 3), 1);

    // Dashes, caps and joins.
    L.SetLineColor(0.1, 0.1, 0.1);
    L.SetLineWidth(1.2);
    ASSERT_EQ(L.SetLineDash(4, 2), 1);
    L.DrawLine(15, 155, 195, 155);
    ASSERT_EQ(L.SetCustomLineDash(u"6,2,1,2", 1), 1);
    L.DrawLine(15, 162, 195, 162);
    ASSERT_EQ(L.SetLineDashEx(u"8 2 2 2"), 1);
    L.DrawLine(15, 169, 195, 169);
    ASSERT_EQ(L.SetLineDash(0, 0), 1);
    L.SetLineWidth(4);
    L.SetLineColor(0.2, 0.3, 0.7);
    ASSERT_EQ(L.SetLineCap(1), 1);
    L.DrawLine(20, 180, 80, 180);
    ASSERT_EQ(L.SetLineCap(2), 1);
    L.DrawLine(100, 180, 160, 180);
    ASSERT_EQ(L.SetLineCap(0), 1);
    ASSERT_EQ(L.SetLineJoin(1), 1);
    L.StartPath(20, 205);
    for (int I = 1; I <= 8; ++I) L.AddLineToPath(20 + I * 20, I % 2 ? 190 : 205);
    ASSERT_EQ(L.DrawPath(0), 1);
    ASSERT_EQ(L.SetLineJoin(0), 1);

    // The separation colour, full and half tint.
    ASSERT_EQ(L.AddSeparationColor(kSpot, 0, 0.45, 0.9, 0, 0), 1);
    ASSERT_EQ(L.SetFillColorSep(kSpot, 1), 1);
    ASSERT_EQ(L.DrawBox(15, 220, 40, 25, 1), 1);
    ASSERT_EQ(L.SetLineColorSep(kSpot, 0.5), 1);
    L.SetLineWidth(3);
    ASSERT_EQ(L.DrawBox(17, 253, 36, 25, 0), 1);
    // CMYK, and CMYK with overprint.
    ASSERT_EQ(L.SetFillColorCMYK(0.8, 0.1, 0, 0), 1);
    ASSERT_EQ(L.DrawBox(65, 220, 30, 25, 1), 1);
    ASSERT_EQ(L.SaveState(), 1);
    ASSERT_EQ(L.SetOverprint(1, 1, 1), 1);
    ASSERT_EQ(L.SetFillColorCMYK(0, 0.2, 0.8, 0), 1);
    ASSERT_EQ(L.DrawBox(65, 253, 30, 25, 1), 1);
    ASSERT_EQ(L.LoadState(), 1);
    // Transparency: two translucent boxes at 50 over an opaque one, a disc at 25.
    L.SetFillColor(0.9, 0.1, 0.1);
    ASSERT_EQ(L.DrawBox(105, 220, 40, 30, 1), 1);
    for (double Y : {232.0, 250.0}) {
        ASSERT_EQ(L.SaveState(), 1);
        ASSERT_EQ(L.SetTransparency(50), 1);
        L.SetFillColor(0.1, 0.2, 0.9);
        ASSERT_EQ(L.DrawBox(118, Y, 30, 22, 1), 1);
        ASSERT_EQ(L.LoadState(), 1);
    }
    ASSERT_EQ(L.SaveState(), 1);
    ASSERT_EQ(L.SetTransparency(25), 1);
    L.SetFillColor(0.1, 0.6, 0.1);
    ASSERT_EQ(L.DrawCircle(110, 262, 12, 1), 1);
    ASSERT_EQ(L.LoadState(), 1);
    // Multiply where two discs overlap.
    L.SetFillColor(1, 0.8, 0);
    ASSERT_EQ(L.DrawCircle(170, 235, 14, 1), 1);
    ASSERT_EQ(L.SaveState(), 1);
    ASSERT_EQ(L.SetBlendMode(1), 1);
    L.SetFillColor(0, 0.6, 1);
    ASSERT_EQ(L.DrawCircle(182, 250, 14, 1), 1);
    ASSERT_EQ(L.LoadState(), 1);

    // The viewport's measure dictionary.
    ASSERT_EQ(L.GetPageViewPortCount(), 1);
    const int32_t VP = L.GetPageViewPortID(1);
    ASSERT_NE(VP, 0);
    FillMeasure(L, L.GetViewPortMeasureDict(VP), kViewportMeasure);
}

// A small page, captured: the cell of the tiling pattern.
void MakeTilingPattern(TVelmoPDF& L) {
    const int32_t Cell = L.NewPage();
    ASSERT_EQ(Cell, 3);
    ASSERT_EQ(L.SetPageDimensions(20, 20), 1);
    L.SetFillColor(1, 0.55, 0);
    ASSERT_EQ(L.DrawCircle(10, 10, 6, 1), 1);
    L.SetFillColor(0.2, 0.2, 0.7);
    ASSERT_EQ(L.DrawBox(0, 0, 6, 6, 1), 1);
    const int32_t Capture = L.CapturePage(Cell);
    ASSERT_NE(Capture, 0);
    ASSERT_EQ(L.PageCount(), 2) << "the captured page leaves the page list";
    ASSERT_EQ(L.NewTilingPatternFromCapturedPage(u"Tiles", Capture), 1);
    // Cells of 10 mm.
    ASSERT_EQ(L.SetTilingPatternMatrix(u"Tiles", 0.5, 0, 0, 0.5, 0, 0), 1);
}

// Page 2: shadings, the tiling pattern, the image and the hidden group.
void DrawSecondPage(TVelmoPDF& L, int32_t Hidden) {
    ASSERT_EQ(L.SelectPage(2), 1);
    ASSERT_EQ(L.NewRGBAxialShader(u"Dawn", 15, 0, 1, 0.5, 0, 95, 0, 0.2, 0.3, 0.9, 1), 1);
    ASSERT_EQ(L.SetFillShader(u"Dawn"), 1);
    ASSERT_EQ(L.DrawBox(15, 15, 80, 40, 1), 1);
    ASSERT_EQ(L.NewRGBAxialShader(u"Dusk", 0, 15, 0.9, 0, 0.4, 0, 55, 0, 0.7, 0.3, 1), 1);
    ASSERT_EQ(L.SetLineShader(u"Dusk"), 1);
    L.SetLineWidth(5);
    ASSERT_EQ(L.DrawRoundedBox(112, 18, 75, 34, 6, 0), 1);

    ASSERT_EQ(L.SetFillTilingPattern(u"Tiles"), 1);
    ASSERT_EQ(L.DrawBox(15, 70, 85, 60, 1), 1);
    ASSERT_EQ(L.SetFillTilingPattern(u"Tiles"), 1);
    ASSERT_EQ(L.DrawCircle(150, 100, 30, 1), 1);
    // The 50 state of page 1 again, over the pattern.
    ASSERT_EQ(L.SaveState(), 1);
    ASSERT_EQ(L.SetTransparency(50), 1);
    L.SetFillColor(0, 0.5, 0);
    ASSERT_EQ(L.DrawBox(60, 110, 60, 30, 1), 1);
    ASSERT_EQ(L.LoadState(), 1);

    const int32_t Image = L.AddImageFromString(QuarterBmp(), 0);
    ASSERT_NE(Image, 0);
    ASSERT_EQ(L.SelectImage(Image), 1);
    ASSERT_EQ(L.DrawImage(15, 160, 60, 60), 1);
    FillMeasure(L, L.GetImageMeasureDict(), kImageMeasure);

    // The hidden group in a stream of its own.
    ASSERT_GT(L.NewContentStream(), 0);
    L.SetFillColor(1, 0, 1);
    ASSERT_EQ(L.DrawBox(kHiddenLeft, kHiddenTop, kHiddenW, kHiddenH, 1), 1);
    ASSERT_EQ(L.SetContentStreamOptional(Hidden), 1);
}

// ---------------------------------------------------------------------------
// qpdf's JSON of the objects

class TQpdfObjects {
public:
    bool Load(const fs::path& File, std::string& Error) {
        const vpltest::CommandResult R = vpltest::RunCommand({"qpdf", "--json", File.string()}, 60);
        if (R.exitCode != 0) {
            Error = "qpdf --json failed: " + R.err;
            return false;
        }
        if (!vpltest::ParseJson(R.out, root)) {
            Error = "qpdf's JSON does not parse";
            return false;
        }
        if (const Json* List = root.Get("qpdf"); List && List->IsArray() && List->items.size() >= 2)
            objects = &List->items[1];
        if (const Json* Pages = root.Get("pages"))
            for (const Json& P : Pages->items) pages.push_back(P.Text("object"));
        if (!objects || pages.empty()) {
            Error = "qpdf's JSON lists no objects or pages";
            return false;
        }
        return true;
    }
    // An object by reference ("5 0 R"): its value, or its stream's dictionary.
    const Json* Object(const std::string& Ref) const {
        const Json* O = objects->Get("obj:" + Ref);
        if (!O) return nullptr;
        if (const Json* V = O->Get("value")) return V;
        const Json* S = O->Get("stream");
        return S ? S->Get("dict") : nullptr;
    }
    // A reference followed, anything else as it is.
    const Json* Resolve(const Json* V) const {
        if (V && V->IsString() && V->text.size() > 2 &&
            V->text.compare(V->text.size() - 2, 2, " R") == 0)
            return Object(V->text);
        return V;
    }
    // The entry at a path of keys ("/Resources/ExtGState" as {"/Resources",
    // "/ExtGState"}), references followed at every step.
    const Json* At(const Json* D, const std::vector<std::string>& Keys) const {
        D = Resolve(D);
        for (const std::string& K : Keys) {
            if (!D || !D->IsObject()) return nullptr;
            D = Resolve(D->Get(K));
        }
        return D;
    }

    Json root;
    const Json* objects = nullptr;
    std::vector<std::string> pages;
};

bool NumbersEqual(const Json* A, const std::vector<double>& Expected) {
    if (!A || !A->IsArray() || A->items.size() != Expected.size()) return false;
    for (size_t I = 0; I < Expected.size(); ++I)
        if (!A->items[I].IsNumber() || std::fabs(A->items[I].number - Expected[I]) > 1e-6)
            return false;
    return true;
}

std::string Names(const Json* A) {
    std::string S;
    if (A && A->IsArray())
        for (const Json& I : A->items) S += (S.empty() ? "" : " ") + I.text;
    return S;
}

void ExpectMeasure(const TQpdfObjects& Q, const Json* M, const TMeasure& V) {
    ASSERT_NE(M, nullptr) << "no measure dictionary";
    // /Type is optional.
    if (M->Get("/Type")) {
        EXPECT_EQ(M->Text("/Type"), "/Measure");
    }
    EXPECT_EQ(M->Text("/Subtype"), V.subtype);
    EXPECT_TRUE(NumbersEqual(Q.Resolve(M->Get("/Bounds")), V.bounds)) << "/Bounds";
    EXPECT_TRUE(NumbersEqual(Q.Resolve(M->Get("/GPTS")), V.gpts)) << "/GPTS";
    EXPECT_TRUE(NumbersEqual(Q.Resolve(M->Get("/LPTS")), V.lpts)) << "/LPTS";
    std::string Pdu;
    for (const std::string& N : V.pduNames) Pdu += (Pdu.empty() ? "" : " ") + N;
    EXPECT_EQ(Names(Q.Resolve(M->Get("/PDU"))), Pdu);
    const Json* Gcs = Q.At(M, {"/GCS"});
    ASSERT_NE(Gcs, nullptr) << "no /GCS";
    EXPECT_EQ(Gcs->Text("/Type"), V.csTypeName);
    const Json* Epsg = Gcs->Get("/EPSG");
    EXPECT_TRUE(Epsg && Epsg->IsNumber() && Epsg->number == V.epsg) << "/EPSG";
    // qpdf writes text strings as "u:text".
    std::string Wkt = Gcs->Text("/WKT");
    if (Wkt.rfind("u:", 0) == 0) Wkt.erase(0, 2);
    EXPECT_EQ(Wkt, V.wktText);
}

// Every graphics state of the file, by reference: the objects of that type
// and whatever the pages name as one.
std::map<std::string, const Json*> GraphicsStates(const TQpdfObjects& Q) {
    std::map<std::string, const Json*> States;
    for (const auto& [Key, O] : Q.objects->members) {
        const Json* V = O.Get("value");
        if (Key.rfind("obj:", 0) == 0 && V && V->Text("/Type") == "/ExtGState")
            States[Key.substr(4)] = V;
    }
    for (const std::string& P : Q.pages) {
        const Json* List = Q.At(Q.Object(P), {"/Resources", "/ExtGState"});
        if (!List || !List->IsObject()) continue;
        for (const auto& [Name, V] : List->members)
            States[V.IsString() ? V.text : P + Name] = Q.Resolve(&V);
    }
    return States;
}

// ---------------------------------------------------------------------------
// Renders

// Pixels of the raster inside a box given in millimetres from the top left
// (shrunk by a few pixels against antialiased edges) that are magenta.
int MagentaPixels(const vpltest::TRgbRaster& R) {
    const double Px = kDpi / 72.0 * kMm;
    const int X0 = int(kHiddenLeft * Px) + 3, X1 = int((kHiddenLeft + kHiddenW) * Px) - 3;
    const int Y0 = int(kHiddenTop * Px) + 3, Y1 = int((kHiddenTop + kHiddenH) * Px) - 3;
    int Count = 0;
    for (int Y = std::max(Y0, 0); Y < std::min(Y1, R.height); ++Y)
        for (int X = std::max(X0, 0); X < std::min(X1, R.width); ++X) {
            const uint8_t* P = R.Pixel(X, Y);
            if (P[0] > 200 && P[1] < 80 && P[2] > 200) ++Count;
        }
    return Count;
}

TEST(oracle, vector_pages) {
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("mutool");
    vpltest::TempDir Dir;
    const fs::path File = Dir / "vector.pdf";
    const fs::path Shown = Dir / "vector-shown.pdf";

    TVelmoPDF L;
    ASSERT_EQ(L.LoadFromString(BaseDocument(), u""), 1);
    ASSERT_EQ(L.SetMeasurementUnits(1), 1);
    ASSERT_EQ(L.SetOrigin(1), 1);
    const int32_t Hidden = L.NewOptionalContentGroup(u"Hidden notes");
    ASSERT_NE(Hidden, 0);
    ASSERT_EQ(L.SetOptionalContentGroupVisible(Hidden, 0), 1);
    DrawFirstPage(L);
    if (HasFatalFailure()) return;
    MakeTilingPattern(L);
    if (HasFatalFailure()) return;
    DrawSecondPage(L, Hidden);
    if (HasFatalFailure()) return;
    ASSERT_EQ(L.SaveToFile(vpltest::Wide(File)), 1);
    // The same pages with the group shown: the peers must draw it there, so
    // that its absence from the first file means something.
    ASSERT_EQ(L.SetOptionalContentGroupVisible(Hidden, 1), 1);
    ASSERT_EQ(L.SaveToFile(vpltest::Wide(Shown)), 1);

    for (const fs::path& F : {File, Shown}) {
        const vpltest::CommandResult Check =
            vpltest::RunCommand({"qpdf", "--check", F.string()}, 60);
        EXPECT_EQ(Check.exitCode, 0) << F.filename() << "\n" << Check.out << Check.err;
        EXPECT_NE(Check.out.find("No syntax or stream encoding errors found"), std::string::npos)
            << Check.out;
        EXPECT_EQ(Check.err, "");
    }

    TQpdfObjects Q;
    std::string Error;
    ASSERT_TRUE(Q.Load(File, Error)) << Error;
    ASSERT_EQ(Q.pages.size(), 2u);

    // One state per distinct transparency in the whole file, shared by both
    // pages; one for the blend mode and one for overprint.
    {
        const auto States = GraphicsStates(Q);
        std::map<double, std::set<std::string>> ByOpacity;
        int Multiply = 0, Overprint = 0;
        for (const auto& [Ref, S] : States) {
            ASSERT_NE(S, nullptr) << Ref;
            EXPECT_EQ(S->Text("/Type"), "/ExtGState") << Ref;
            if (const Json* Ca = S->Get("/ca")) {
                ByOpacity[Ca->number].insert(Ref);
                const Json* CA = S->Get("/CA");
                EXPECT_TRUE(CA && CA->number == Ca->number) << Ref;
                EXPECT_EQ(S->Text("/SMask"), "/None") << Ref;
            }
            if (S->Text("/BM") == "/Multiply") ++Multiply;
            const Json* Op = S->Get("/OP");
            const Json* op = S->Get("/op");
            const Json* Opm = S->Get("/OPM");
            if (Op && op && Opm && Op->kind == Json::Bool && Op->number == 1 && op->number == 1 &&
                Opm->number == 1)
                ++Overprint;
        }
        ASSERT_EQ(ByOpacity.size(), 2u) << "distinct transparencies";
        for (const auto& [Opacity, Refs] : ByOpacity)
            EXPECT_EQ(Refs.size(), 1u) << "states of opacity " << Opacity;
        EXPECT_EQ(ByOpacity.count(0.5), 1u);
        EXPECT_EQ(ByOpacity.count(0.75), 1u);
        EXPECT_EQ(Multiply, 1);
        EXPECT_EQ(Overprint, 1);
        // Page 2's 50 state is page 1's.
        const Json* P1 = Q.At(Q.Object(Q.pages[0]), {"/Resources", "/ExtGState"});
        const Json* P2 = Q.At(Q.Object(Q.pages[1]), {"/Resources", "/ExtGState"});
        ASSERT_TRUE(P1 && P2);
        std::set<std::string> Refs1, Refs2;
        for (const auto& M : P1->members) Refs1.insert(M.second.text);
        for (const auto& M : P2->members) Refs2.insert(M.second.text);
        EXPECT_EQ(Refs1.count(*ByOpacity[0.5].begin()), 1u);
        EXPECT_EQ(Refs2.count(*ByOpacity[0.5].begin()), 1u);
    }

    // The separation space: its colour name, the DeviceCMYK alternate and a
    // tint function to the colour's CMYK values.
    {
        const Json* Spaces = Q.At(Q.Object(Q.pages[0]), {"/Resources", "/ColorSpace"});
        ASSERT_TRUE(Spaces && Spaces->IsObject()) << "page 1 has no colour spaces";
        int Found = 0;
        for (const auto& [Name, V] : Spaces->members) {
            const Json* CS = Q.Resolve(&V);
            if (!CS || !CS->IsArray() || CS->items.empty() || CS->items[0].text != "/Separation")
                continue;
            ++Found;
            ASSERT_EQ(CS->items.size(), 4u);
            EXPECT_EQ(CS->items[1].text, "/Spot Orange");
            EXPECT_EQ(CS->items[2].text, "/DeviceCMYK");
            const Json* Fn = Q.Resolve(&CS->items[3]);
            ASSERT_TRUE(Fn && Fn->IsObject());
            EXPECT_TRUE(NumbersEqual(Q.Resolve(Fn->Get("/C0")), {0, 0, 0, 0}));
            EXPECT_TRUE(NumbersEqual(Q.Resolve(Fn->Get("/C1")), {0, 0.45, 0.9, 0}));
        }
        EXPECT_EQ(Found, 1);
    }

    // The viewport's and the image's measure dictionaries.
    {
        SCOPED_TRACE("viewport");
        const Json* VP = Q.At(Q.Object(Q.pages[0]), {"/VP"});
        ASSERT_TRUE(VP && VP->IsArray() && VP->items.size() == 1);
        ExpectMeasure(Q, Q.At(&VP->items[0], {"/Measure"}), kViewportMeasure);
    }
    {
        SCOPED_TRACE("image");
        const Json* XObjects = Q.At(Q.Object(Q.pages[1]), {"/Resources", "/XObject"});
        ASSERT_TRUE(XObjects && XObjects->IsObject());
        int Images = 0;
        for (const auto& [Name, V] : XObjects->members) {
            const Json* X = Q.Resolve(&V);
            if (!X || X->Text("/Subtype") != "/Image") continue;
            ++Images;
            ExpectMeasure(Q, Q.At(X, {"/Measure"}), kImageMeasure);
        }
        EXPECT_EQ(Images, 1);
    }

    // The hidden group is off in the default configuration.
    {
        const Json* Trailer = Q.objects->Get("trailer");
        const Json* Catalog = Trailer ? Q.At(Trailer->Get("value"), {"/Root"}) : nullptr;
        ASSERT_NE(Catalog, nullptr);
        const Json* OffList = Q.At(Catalog, {"/OCProperties", "/D", "/OFF"});
        ASSERT_TRUE(OffList && OffList->IsArray() && OffList->items.size() == 1);
    }

    // Renders: ours agrees with the peers on both pages; the peers leave the
    // hidden group out, and draw it when it is shown.
    vpltest::TRenderCache Cache;
    for (int Page = 1; Page <= 2; ++Page) {
        SCOPED_TRACE("page " + std::to_string(Page));
        const vpltest::TRenderResult Mu =
            Cache.Peer(vpltest::TRenderPeer::Mutool, File, Page, kDpi);
        const vpltest::TRenderResult Pp =
            Cache.Peer(vpltest::TRenderPeer::Pdftoppm, File, Page, kDpi);
        ASSERT_TRUE(Mu.Ok()) << Mu.error;
        ASSERT_TRUE(Pp.Ok()) << Pp.error;
        vpltest::TRgbRaster Ours;
        ASSERT_TRUE(vpltest::RenderFilePageToPng(File, Page, kDpi, Ours, Error)) << Error;
        EXPECT_EQ(Error, "");
        const vpltest::TPeerVerdict V = vpltest::JudgeAgainstPeers(Ours, Mu, Pp);
        EXPECT_TRUE(V.agrees) << "mutool: " << vpltest::DescribeComparison(V.vsMutool)
                              << "; pdftoppm: " << vpltest::DescribeComparison(V.vsPdftoppm);
        if (!V.agrees && std::getenv("VPL_KEEP_RENDERS")) {
            const fs::path Keep = std::getenv("VPL_KEEP_RENDERS");
            const std::string Stem = "vector_pages-" + std::to_string(Page);
            vpltest::WritePngRaster(Keep / (Stem + "-ours.png"), Ours);
            vpltest::WritePngRaster(Keep / (Stem + "-mutool.png"), Mu.raster);
            vpltest::WritePngRaster(Keep / (Stem + "-pdftoppm.png"), Pp.raster);
        }
        if (Page != 2) continue;
        EXPECT_EQ(MagentaPixels(Mu.raster), 0) << "mutool draws the hidden group";
        EXPECT_EQ(MagentaPixels(Pp.raster), 0) << "pdftoppm draws the hidden group";
        EXPECT_EQ(MagentaPixels(Ours), 0) << "we draw the hidden group";
        const vpltest::TRenderResult MuShown =
            Cache.Peer(vpltest::TRenderPeer::Mutool, Shown, Page, kDpi);
        const vpltest::TRenderResult PpShown =
            Cache.Peer(vpltest::TRenderPeer::Pdftoppm, Shown, Page, kDpi);
        ASSERT_TRUE(MuShown.Ok() && PpShown.Ok()) << MuShown.error << " / " << PpShown.error;
        const int Area = int((kHiddenW * kMm - 6) * (kHiddenH * kMm - 6));
        EXPECT_GT(MagentaPixels(MuShown.raster), Area * 9 / 10) << "mutool, group shown";
        EXPECT_GT(MagentaPixels(PpShown.raster), Area * 9 / 10) << "pdftoppm, group shown";
    }
}

}  // namespace vector_pages_oracle
}  // namespace velmo
