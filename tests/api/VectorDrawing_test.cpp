// Vector drawing through the public class: the content text that paths,
// shapes, colours and line styles write, the option and range refusals, the
// PDF/A refusal of CMYK colours, and pictures recorded on the metafile
// canvas or read from EMF data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "content/Image.h"
#include "content/Painter.h"
#include "document/PageTree.h"
#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/metafile/MetafileRecords.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {
namespace {

TPDFPainter& VectorPainterOf(TVelmoPDFImpl& Lib) {
    return *dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
}

// The content written on the selected page so far.
std::string VectorContent(TVelmoPDFImpl& Lib) { return VectorPainterOf(Lib).FSourceStream; }

bool VectorHas(const std::string& Content, const std::string& Part) {
    return Content.find(Part) != std::string::npos;
}

TEST(VectorDrawing, PathsWriteTheirOperatorsOnlyWhenPainted) {
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.StartPath(10, 20), 1);
    ASSERT_EQ(Lib.AddLineToPath(30, 20), 1);
    ASSERT_EQ(Lib.AddCurveToPath(40, 20, 50, 30, 50, 40), 1);
    ASSERT_EQ(Lib.MovePath(60, 60), 1);
    ASSERT_EQ(Lib.AddBoxToPath(70, 80, 5, 6), 1);
    ASSERT_EQ(Lib.ClosePath(), 1);
    // Nothing is written before the path is painted.
    EXPECT_FALSE(VectorHas(VectorContent(Lib), " m\n"));
    ASSERT_EQ(Lib.DrawPathEvenOdd(2), 1);
    EXPECT_TRUE(VectorHas(VectorContent(Lib),
                          "10 20 m\n30 20 l\n40 20 50 30 50 40 c\n60 60 m\n70 80 5 6 re\nh\nB*\n"))
        << VectorContent(Lib);

    Lib.StartPath(1, 2);
    Lib.AddLineToPath(3, 4);
    ASSERT_EQ(Lib.SetClippingPath(), 1);
    EXPECT_TRUE(VectorHas(VectorContent(Lib), "1 2 m\n3 4 l\nW n\n"));
    Lib.StartPath(5, 6);
    Lib.AddLineToPath(7, 8);
    ASSERT_EQ(Lib.SetClippingPathEvenOdd(), 1);
    EXPECT_TRUE(VectorHas(VectorContent(Lib), "5 6 m\n7 8 l\nW* n\n"));

    EXPECT_EQ(Lib.AddArcToPath(0, 0, 0), 0);
    Lib.StartPath(100, 0);
    EXPECT_EQ(Lib.AddArcToPath(0, 0, 90), 1);
}

// Draw options 0 outline, 1 fill, 2 both; any other builds the shape and
// ends it unpainted. Arcs add 3: both, and closed.
TEST(VectorDrawing, DrawOptionsChooseThePaintOperator) {
    struct Case {
        int32_t Options;
        const char* Op;
    };
    for (const Case& C : std::vector<Case>{{0, "re\nS\n"}, {1, "re\nf\n"}, {2, "re\nB\n"},
                                           {3, "re\nn\n"}, {-1, "re\nn\n"}}) {
        TVelmoPDFImpl Lib;
        ASSERT_EQ(Lib.DrawBox(10, 100, 50, 20, C.Options), 1);
        EXPECT_TRUE(VectorHas(VectorContent(Lib), std::string("10 80 50 20 ") + C.Op))
            << C.Options << "\n"
            << VectorContent(Lib);
        ASSERT_EQ(Lib.DrawPath(C.Options), 1);  // no path: nothing more
    }
    for (const Case& C : std::vector<Case>{{0, "S\n"}, {1, "f\n"}, {2, "B\n"}, {3, "h\nB\n"},
                                           {4, "n\n"}}) {
        TVelmoPDFImpl Lib;
        ASSERT_EQ(Lib.DrawArc(100, 100, 50, 0, 90, 0, C.Options), 1);
        const std::string Content = VectorContent(Lib);
        // An open arc from the top of the circle: no line from the centre.
        EXPECT_TRUE(VectorHas(Content, "100 150 m\n")) << Content;
        EXPECT_FALSE(VectorHas(Content, "100 100 m\n")) << Content;
        EXPECT_TRUE(VectorHas(Content, std::string(" c\n") + C.Op)) << C.Options << "\n" << Content;
    }
    TVelmoPDFImpl Pie;
    ASSERT_EQ(Pie.DrawArc(100, 100, 50, 0, 90, 1, 0), 1);
    EXPECT_TRUE(VectorHas(VectorContent(Pie), "100 100 m\n100 150 l\n"));
    EXPECT_TRUE(VectorHas(VectorContent(Pie), " c\nh\nS\n"));
}

TEST(VectorDrawing, ArcsRefuseMoreThanAFullTurn) {
    struct Case {
        double Start, End;
        int32_t Arc, Elliptic;
    };
    for (const Case& C : std::vector<Case>{{0, 400, 0, 0},
                                           {400, 0, 0, 0},
                                           {0, 360, 1, 1},
                                           {-200, 160, 1, 1},
                                           {-200, 161, 0, 0}}) {
        TVelmoPDFImpl Lib;
        const std::string Before = VectorContent(Lib);
        EXPECT_EQ(Lib.DrawArc(100, 100, 50, C.Start, C.End, 0, 0), C.Arc) << C.Start << " " << C.End;
        EXPECT_EQ(Lib.DrawEllipticArc(100, 100, 80, 40, C.Start, C.End, 0, 0), C.Elliptic)
            << C.Start << " " << C.End;
        if (C.Arc == 0) {
            EXPECT_EQ(VectorContent(Lib), Before);
        }
    }
}

TEST(VectorDrawing, EllipticArcAnglesRunFromTheTop) {
    // 0 to 90 is the content writer's 90 to 180: from the top of the
    // ellipse to its left end.
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.DrawEllipticArc(100, 100, 80, 40, 0, 90, 0, 0), 1);
    const std::string Content = VectorContent(Lib);
    EXPECT_TRUE(VectorHas(Content, "100 120 m\n")) << Content;
    EXPECT_TRUE(VectorHas(Content, " 60 100 c\nS\n")) << Content;
}

TEST(VectorDrawing, PositionsFollowTheUnitsAndOrigin) {
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.SetPageDimensions(600, 800), 1);
    Lib.SetMeasurementUnits(1);  // millimetres
    Lib.SetOrigin(1);            // top left
    ASSERT_EQ(Lib.DrawLine(10, 20, 30, 40), 1);
    ASSERT_EQ(Lib.DrawCircle(25.4, 25.4, 25.4, 1), 1);
    ASSERT_EQ(Lib.DrawRotatedBox(0, 25.4, 25.4, 12.7, 90, 0), 1);
    const std::string Content = VectorContent(Lib);
    // 10 mm = 28.3465 pt; y from the top of an 800 pt page.
    EXPECT_TRUE(VectorHas(Content, "28.3465 743.3071 m 85.0394 686.6142 l S\n")) << Content;
    // The circle about (72, 728) of radius 72 pt, through its rightmost
    // point.
    EXPECT_TRUE(VectorHas(Content, "0 728 m\n")) << Content;
    EXPECT_TRUE(VectorHas(Content, " 144 688.2355 144 728 c\n")) << Content;
    // Rotated a quarter turn about its corner (0, 728): its height runs left.
    EXPECT_TRUE(VectorHas(Content, "0 728 m\n-36 728 l\n")) << Content;
}

TEST(VectorDrawing, FillColoursMarkThePageAndLineColoursDoNot) {
    TVelmoPDFImpl Lib;
    ASSERT_FALSE(VectorPainterOf(Lib).FillSet);
    ASSERT_EQ(Lib.SetLineColor(1, 0, 0), 1);
    ASSERT_EQ(Lib.SetLineColorCMYK(0, 1, 0, 0), 1);
    EXPECT_FALSE(VectorPainterOf(Lib).FillSet);
    ASSERT_EQ(Lib.SetFillColor(0, 0.5, 1), 1);
    EXPECT_TRUE(VectorPainterOf(Lib).FillSet);
    Lib.DrawBox(0, 100, 10, 10, 2);
    EXPECT_TRUE(VectorHas(VectorContent(Lib), "0 1 0 0 K\n0 0.5 1 rg\n")) << VectorContent(Lib);

    TVelmoPDFImpl Cmyk;
    ASSERT_EQ(Cmyk.SetFillColorCMYK(0.1, 0.2, 0.3, 0.4), 1);
    EXPECT_TRUE(VectorPainterOf(Cmyk).FillSet);
    Cmyk.DrawBox(0, 100, 10, 10, 1);
    EXPECT_TRUE(VectorHas(VectorContent(Cmyk), "0.1 0.2 0.3 0.4 k\n"));
}

// PDF/A forbids CMYK colours for strokes as for fills: both setters refuse
// with 601 and leave the colour and the fill mark as they were.
TEST(VectorDrawing, PdfaRefusesCmykFillAndLineColours) {
    for (int32_t Mode : {1, 2}) {
        for (bool Line : {false, true}) {
            TVelmoPDFImpl Lib;
            Lib.FSelDoc->FPDFAMode = Mode;
            const int32_t R = Line ? Lib.SetLineColorCMYK(0, 1, 0, 0)
                                   : Lib.SetFillColorCMYK(0, 1, 0, 0);
            EXPECT_EQ(R, 0) << Mode << " " << Line;
            EXPECT_EQ(Lib.LastErrorCode(), 601) << Mode << " " << Line;
            EXPECT_FALSE(VectorPainterOf(Lib).FillSet);
            Lib.DrawBox(0, 100, 10, 10, 2);
            EXPECT_FALSE(VectorHas(VectorContent(Lib), " K\n")) << VectorContent(Lib);
            EXPECT_FALSE(VectorHas(VectorContent(Lib), " k\n")) << VectorContent(Lib);
            // RGB stays allowed.
            EXPECT_EQ(Line ? Lib.SetLineColor(1, 0, 0) : Lib.SetFillColor(1, 0, 0), 1);
        }
    }
    TVelmoPDFImpl Api;
    ASSERT_EQ(Api.SetPDFAMode(2), 1);
    EXPECT_EQ(Api.SetLineColorCMYK(0, 0, 0, 1), 0);
    EXPECT_EQ(Api.LastErrorCode(), 601);
}

TEST(VectorDrawing, LineCapAndJoinTakeZeroToThree) {
    struct Case {
        int32_t Value, Result;
    };
    for (const Case& C : std::vector<Case>{{0, 1}, {3, 1}, {4, 0}, {-1, 0}}) {
        TVelmoPDFImpl Lib;
        EXPECT_EQ(Lib.SetLineCap(C.Value), C.Result) << C.Value;
        EXPECT_EQ(Lib.SetLineJoin(C.Value), C.Result) << C.Value;
        Lib.DrawLine(0, 0, 10, 10);
        const std::string Want =
            std::to_string(C.Value) + " J " + std::to_string(C.Value) + " j\n";
        EXPECT_EQ(VectorHas(VectorContent(Lib), Want), C.Result == 1) << VectorContent(Lib);
    }
}

TEST(VectorDrawing, LineWidthAndDashesWriteTheirLines) {
    struct Case {
        const char* Name;
        void (*Set)(TVelmoPDFImpl&);
        const char* Want;
    };
    const std::vector<Case> Cases = {
        {"width in mm", [](TVelmoPDFImpl& L) { L.SetMeasurementUnits(1), L.SetLineWidth(1); },
         "10 M 2.8346 w 0 J 0 j\n"},
        {"dash", [](TVelmoPDFImpl& L) { L.SetLineDash(3, 2); }, "[ 3 2 ] 0 d\n"},
        {"dash in mm", [](TVelmoPDFImpl& L) { L.SetMeasurementUnits(1), L.SetLineDash(2, 1); },
         "[ 5.6693 2.8346 ] 0 d\n"},
        // Either length below 0.1 point gives a solid line.
        {"short dash", [](TVelmoPDFImpl& L) { L.SetLineDash(3, 0.05); }, "[] 0 d\n"},
        {"dash values", [](TVelmoPDFImpl& L) { L.SetLineDashEx(u"4 1 2"); }, "[ 4 1 2] 0 d\n"},
    };
    for (const Case& C : Cases) {
        TVelmoPDFImpl Lib;
        C.Set(Lib);
        Lib.DrawLine(0, 0, 10, 10);
        EXPECT_TRUE(VectorHas(VectorContent(Lib), C.Want)) << C.Name << "\n"
                                                           << VectorContent(Lib);
    }
    TVelmoPDFImpl Lib;
    EXPECT_EQ(Lib.SetLineDashEx(u"3 ] 0 d 1 0 0 RG ["), 0);
    EXPECT_EQ(Lib.SetLineDashEx(u"3 x"), 0);
    EXPECT_EQ(Lib.SetLineDashEx(u"3 1"), 1);
}

// Comma-separated lengths up to the first that is not above 0, in the
// caller's units; without any the call is refused.
TEST(VectorDrawing, CustomLineDashTakesLengthsUpToTheFirstNonPositive) {
    struct Case {
        const char16_t* Pattern;
        double Phase;
        int32_t Units;
        int32_t Result;
        const char* Want;
    };
    const std::vector<Case> Cases = {
        {u"3,2,0,5", 0, 0, 1, "[ 3 2 ] 0 d\n"},
        {u" 1.5 , 2.25 ", 1, 0, 1, "[ 1.5 2.25 ] 1 d\n"},
        {u"4", 0, 0, 1, "[ 4 ] 0 d\n"},
        {u"3,2x,-1,4", 0, 0, 1, "[ 3 2 ] 0 d\n"},
        {u"10,5", 2, 1, 1, "[ 28.3465 14.1732 ] 5.6693 d\n"},
        {u"3,,5", 0, 0, 1, "[ 3 ] 0 d\n"},
        {u"", 0, 0, 0, nullptr},
        {u"0,3", 0, 0, 0, nullptr},
        {u"-2,3", 0, 0, 0, nullptr},
        {u"abc", 0, 0, 0, nullptr},
    };
    for (const Case& C : Cases) {
        TVelmoPDFImpl Lib;
        Lib.SetMeasurementUnits(C.Units);
        Lib.SetLineDash(6, 6);
        EXPECT_EQ(Lib.SetCustomLineDash(C.Pattern, C.Phase), C.Result);
        Lib.DrawLine(0, 0, 10, 10);
        const std::string Content = VectorContent(Lib);
        // A refused pattern leaves the dash that was set.
        const std::string Want = C.Want ? C.Want : "[ 6 6 ] 0 d\n";
        EXPECT_TRUE(VectorHas(Content, Want)) << Want << "\n" << Content;
    }
}

TEST(VectorDrawing, SaveAndLoadState) {
    TVelmoPDFImpl Lib;
    Lib.SetLineColor(1, 0, 0);
    ASSERT_EQ(Lib.SaveState(), 1);
    Lib.DrawLine(0, 0, 10, 10);
    ASSERT_EQ(Lib.LoadState(), 1);
    // The restore undid the colour: the next line writes it again.
    Lib.DrawLine(0, 0, 10, 10);
    const std::string Content = VectorContent(Lib);
    const size_t Q = Content.find("Q\n");
    ASSERT_NE(Q, std::string::npos) << Content;
    EXPECT_LT(Content.find("q\n"), Q);
    EXPECT_NE(Content.find("1 0 0 RG\n", Q), std::string::npos) << Content;
}

// ---------------------------------------------------------------------------
// The metafile canvas

// Paints the canvas's top-left quarter (of the size asked for) red.
void PaintCanvasCorner(HDC DC, int32_t Width, int32_t Height) {
    HBRUSH Red = CreateSolidBrush(RGB(255, 0, 0));
    RECT R{0, 0, Width / 2, Height / 2};
    FillRect(DC, &R, Red);
    DeleteObject(Red);
}

TEST(VectorDrawing, CanvasPageHoldsTheSquarePictureAtItsTop) {
    TVelmoPDFImpl Lib;
    HDC DC = Lib.GetCanvasDC(800, 600);
    ASSERT_NE(DC, nullptr);
    ASSERT_TRUE(Lib.FMetafile);
    EXPECT_EQ(Lib.FMetafile->Width(), 800);
    EXPECT_EQ(Lib.FMetafile->Height(), 800);
    PaintCanvasCorner(DC, 800, 600);
    const int32_t Docs = Lib.DocumentCount();

    ASSERT_EQ(Lib.LoadFromCanvasDC(96, 1), 1);
    EXPECT_EQ(Lib.DocumentCount(), Docs + 1);
    EXPECT_FALSE(Lib.FMetafileCanvas);
    EXPECT_FALSE(Lib.FMetafile);
    EXPECT_EQ(Lib.PageCount(), 1);
    EXPECT_DOUBLE_EQ(Lib.PageWidth(), 600);
    EXPECT_DOUBLE_EQ(Lib.PageHeight(), 450);
    EXPECT_EQ(Lib.FontCount(), 1);  // Helvetica for the picture's text
    const std::string Content = VectorContent(Lib);
    EXPECT_TRUE(VectorHas(Content, "600 0 0 600 0 -150 cm\n/VelmoPDFIm")) << Content;

    // The red quarter of the 800 x 600 canvas is the page's top-left
    // 300 x 225 points (rendered from the saved file).
    TVelmoPDFImpl Saved;
    ASSERT_NE(Saved.LoadFromString(Lib.SaveToString(), u""), 0);
    TStringStream Bmp(Saved.RenderPageToString(72, 1, 0));
    TBitmap Page;
    Page.LoadFromStream(Bmp);
    ASSERT_EQ(Page.Width(), 600);
    ASSERT_EQ(Page.Height(), 450);
    Page.SetPixelFormat(pf24bit);
    auto Pixel = [&](int X, int Y) {
        const uint8_t* P = Page.ScanLine(Y) + 3 * X;
        return std::to_string(P[2]) + "," + std::to_string(P[1]) + "," + std::to_string(P[0]);
    };
    EXPECT_EQ(Pixel(10, 10), "255,0,0");
    EXPECT_EQ(Pixel(290, 215), "255,0,0");
    EXPECT_EQ(Pixel(310, 10), "255,255,255");
    EXPECT_EQ(Pixel(10, 235), "255,255,255");
    EXPECT_EQ(Pixel(590, 440), "255,255,255");
}

TEST(VectorDrawing, CanvasNewPageAndItsResolution) {
    TVelmoPDFImpl Lib;
    const int32_t Pages = Lib.PageCount();
    HDC DC = Lib.GetCanvasDC(200, 400);
    ASSERT_NE(DC, nullptr);
    PaintCanvasCorner(DC, 200, 400);
    // A resolution above a million is read in millionths.
    ASSERT_EQ(Lib.NewPageFromCanvasDC(144e6, 0), 1);
    EXPECT_EQ(Lib.DocumentCount(), 1);
    EXPECT_EQ(Lib.PageCount(), Pages + 1);
    EXPECT_EQ(Lib.SelectedPage(), Pages + 1);
    EXPECT_DOUBLE_EQ(Lib.PageWidth(), 100);
    EXPECT_DOUBLE_EQ(Lib.PageHeight(), 200);
    EXPECT_TRUE(VectorHas(VectorContent(Lib), "200 0 0 200 0 0 cm\n/VelmoPDFIm"))
        << VectorContent(Lib);

    // -1 makes a bitmap of the picture.
    ASSERT_NE(Lib.GetCanvasDC(50, 50), nullptr);
    const int32_t Images = Lib.FSelDoc->ImageCount();
    ASSERT_EQ(Lib.NewPageFromCanvasDC(72, -1), 1);
    ASSERT_EQ(Lib.FSelDoc->ImageCount(), Images + 1);
    EXPECT_EQ(Lib.FSelDoc->Image(Images)->ImageType(), itBMP);
    EXPECT_DOUBLE_EQ(Lib.PageWidth(), 50);
}

// The page size divides by the resolution: one not above 0 is refused and
// leaves the documents, the pages and the recording as they were.
TEST(VectorDrawing, CanvasRefusesResolutionsNotAboveZero) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    for (double DPI : {0.0, -96.0, NaN}) {
        for (bool NewDoc : {true, false}) {
            TVelmoPDFImpl Lib;
            ASSERT_NE(Lib.GetCanvasDC(800, 600), nullptr);
            const int32_t Docs = Lib.DocumentCount(), Pages = Lib.PageCount();
            EXPECT_EQ(NewDoc ? Lib.LoadFromCanvasDC(DPI, 1) : Lib.NewPageFromCanvasDC(DPI, 1), 0)
                << DPI << " " << NewDoc;
            EXPECT_EQ(Lib.DocumentCount(), Docs);
            EXPECT_EQ(Lib.PageCount(), Pages);
            EXPECT_TRUE(Lib.FMetafileCanvas);
            // The recording is still there for a sound call.
            EXPECT_EQ(NewDoc ? Lib.LoadFromCanvasDC(96, 1) : Lib.NewPageFromCanvasDC(96, 1), 1);
        }
    }
}

TEST(VectorDrawing, CanvasNeedsARecording) {
    TVelmoPDFImpl Lib;
    EXPECT_EQ(Lib.LoadFromCanvasDC(96, 1), 0);
    EXPECT_EQ(Lib.NewPageFromCanvasDC(96, 1), 0);
    EXPECT_EQ(Lib.GetCanvasDC(0, 10), nullptr);
    ASSERT_NE(Lib.GetCanvasDC(10, 10), nullptr);
    // A new request drops the open recording, even a refused one.
    EXPECT_EQ(Lib.GetCanvasDC(10, -1), nullptr);
    EXPECT_FALSE(Lib.FMetafileCanvas);
    EXPECT_EQ(Lib.LoadFromCanvasDC(96, 1), 0);
    EXPECT_EQ(Lib.DocumentCount(), 1);
}

// ---------------------------------------------------------------------------
// EMF import

// A 120 x 60 EMF with a blue box in its top-left quarter.
std::string VectorTestEmf() {
    metafile::TEmfWriter W(120, 60);
    W.Select(W.CreateBrush(false, RGB(0, 0, 255)));
    metafile::TByteWriter Box;
    for (int32_t V : {0, 0, 60, 30}) Box.I32(V);
    W.Record(43, Box.Data());  // a rectangle
    W.GrowBounds(0, 0, 60, 30);
    return W.Finish();
}

TEST(VectorDrawing, EmfImportSelectsTheNewImage) {
    struct Case {
        int32_t General;
        TPDFImageType Type;
    };
    for (const Case& C : std::vector<Case>{{0, itEMF}, {1, itBMP}, {2, itEMF}}) {
        TVelmoPDFImpl Lib;
        TStringStream In(VectorTestEmf());
        const int32_t ID = Lib.ImportEMFFromStream(In, 0, C.General);
        ASSERT_NE(ID, 0) << C.General;
        EXPECT_EQ(Lib.SelectedImage(), ID);
        EXPECT_EQ(Lib.FSelImage->ImageType(), C.Type) << C.General;
        ASSERT_EQ(Lib.DrawImage(0, 100, 120, 60), 1);
        EXPECT_TRUE(VectorHas(VectorContent(Lib), " Do\n")) << VectorContent(Lib);
    }
    TVelmoPDFImpl Lib;
    TStringStream Junk(std::string("not a picture at all, only text"));
    EXPECT_EQ(Lib.ImportEMFFromStream(Junk, 0, 0), 0);
    TStringStream Cut(VectorTestEmf().substr(0, 60));
    EXPECT_EQ(Lib.ImportEMFFromStream(Cut, 0, 0), 0);
    EXPECT_EQ(Lib.ImportEMFFromFile(u"/nonexistent/picture.emf", 0, 0), 0);
    EXPECT_EQ(Lib.FSelImage, nullptr);
}

}  // namespace
}  // namespace velmo
