// The public colour-resource methods: their range checks, the PDF/A
// refusals, what they enter in the page's resources and what the content
// writer is given: separation colours, graphics states, axial shadings,
// tiling patterns from captured pages and PostScript XObjects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "core/Digests.h"
#include "core/Structure.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "tests/document/DocTestSupport.h"

namespace velmo {
namespace {

TPDFPainter& ColorResPainterOf(TVelmoPDFImpl& Lib) {
    return *dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
}

// The page's resource Name of Category; nil when absent.
TPDFObject* ColorResPageResource(TVelmoPDFImpl& Lib, std::string_view Category, std::string_view Name) {
    auto* Cat = ObjAs<TPDFDictionary>(
        Lib.FSelDoc->PageTree()->Resources()->FindValueByKeyName(Category, true));
    return Cat ? Cat->FindValueByKeyName(Name, false) : nullptr;
}

int32_t ColorResPageResourceCount(TVelmoPDFImpl& Lib, std::string_view Category) {
    auto* Cat = ObjAs<TPDFDictionary>(
        Lib.FSelDoc->PageTree()->Resources()->FindValueByKeyName(Category, true));
    return Cat ? Cat->Count() : 0;
}

TEST(ColorResources, GraphicsStateArgumentsOutsideTheirRangesChangeNothing) {
    struct TCase {
        const char* Name;
        std::function<int32_t(TVelmoPDFImpl&)> Call;
        int32_t Result;
        const char* State;  // the state's dictionary when accepted
    };
    const TCase Cases[] = {
        {"transparency -1", [](TVelmoPDFImpl& L) { return L.SetTransparency(-1); }, 0, nullptr},
        {"transparency 101", [](TVelmoPDFImpl& L) { return L.SetTransparency(101); }, 0, nullptr},
        {"transparency 0", [](TVelmoPDFImpl& L) { return L.SetTransparency(0); }, 1,
         "<< /Type /ExtGState /SMask /None /ca 1 /CA 1 >>"},
        {"transparency 30", [](TVelmoPDFImpl& L) { return L.SetTransparency(30); }, 1,
         "<< /Type /ExtGState /SMask /None /ca 0.7 /CA 0.7 >>"},
        {"transparency 100", [](TVelmoPDFImpl& L) { return L.SetTransparency(100); }, 1,
         "<< /Type /ExtGState /SMask /None /ca 0 /CA 0 >>"},
        {"blend -1", [](TVelmoPDFImpl& L) { return L.SetBlendMode(-1); }, 0, nullptr},
        {"blend 16", [](TVelmoPDFImpl& L) { return L.SetBlendMode(16); }, 0, nullptr},
        {"blend 0", [](TVelmoPDFImpl& L) { return L.SetBlendMode(0); }, 1,
         "<< /Type /ExtGState /BM /Normal >>"},
        {"blend 15", [](TVelmoPDFImpl& L) { return L.SetBlendMode(15); }, 1,
         "<< /Type /ExtGState /BM /Luminosity >>"},
        {"overprint stroking 2", [](TVelmoPDFImpl& L) { return L.SetOverprint(2, 0, 0); }, 0, nullptr},
        {"overprint other -1", [](TVelmoPDFImpl& L) { return L.SetOverprint(0, -1, 0); }, 0, nullptr},
        {"overprint mode 2", [](TVelmoPDFImpl& L) { return L.SetOverprint(1, 1, 2); }, 0, nullptr},
        {"overprint 1 0 1", [](TVelmoPDFImpl& L) { return L.SetOverprint(1, 0, 1); }, 1,
         "<< /Type /ExtGState /OP true /op false /OPM 1 >>"},
        {"overprint 0 1 0", [](TVelmoPDFImpl& L) { return L.SetOverprint(0, 1, 0); }, 1,
         "<< /Type /ExtGState /OP false /op true /OPM 0 >>"},
    };
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        TPDFPainter& P = ColorResPainterOf(Lib);
        P.FSourceStream.clear();
        EXPECT_EQ(C.Call(Lib), C.Result) << C.Name;
        TPDFDocument& Doc = *Lib.FSelDoc;
        const size_t Made =
            Doc.FTransparencyList.size() + Doc.FBlendModeList.size() + Doc.FOverprintList.size();
        if (C.State == nullptr) {
            EXPECT_EQ(Made, 0u) << C.Name;
            EXPECT_EQ(ColorResPageResourceCount(Lib, "ExtGState"), 0) << C.Name;
            EXPECT_EQ(P.FSourceStream, "") << C.Name;
            continue;
        }
        ASSERT_EQ(Made, 1u) << C.Name;
        TPDFIndRef* GS = nullptr;
        std::string GSName;
        for (const auto& E : Doc.FTransparencyList) GS = E.GS, GSName = E.GSName;
        for (const auto& E : Doc.FBlendModeList) GS = E.GS, GSName = E.GSName;
        for (const auto& E : Doc.FOverprintList) GS = E.GS, GSName = E.GSName;
        EXPECT_EQ(vpltest::FlatObjectText(GS), C.State) << C.Name;
        EXPECT_NE(ColorResPageResource(Lib, "ExtGState", GSName), nullptr) << C.Name;
        EXPECT_EQ(P.FSourceStream, "/" + GSName + " gs\n") << C.Name;
    }
}

TEST(ColorResources, TheSameTransparencyTwiceIsOneStateSetTwice) {
    TVelmoPDFImpl Lib;
    TPDFPainter& P = ColorResPainterOf(Lib);
    P.FSourceStream.clear();
    ASSERT_EQ(Lib.SetTransparency(50), 1);
    ASSERT_EQ(Lib.SetTransparency(50), 1);
    ASSERT_EQ(Lib.FSelDoc->FTransparencyList.size(), 1u);
    const std::string Name = Lib.FSelDoc->FTransparencyList[0].GSName;
    EXPECT_EQ(P.FSourceStream, "/" + Name + " gs\n/" + Name + " gs\n");
    EXPECT_EQ(ColorResPageResourceCount(Lib, "ExtGState"), 1);
    // A new page of the document reuses the state.
    ASSERT_EQ(Lib.NewPage(), 2);
    ASSERT_EQ(Lib.SetTransparency(50), 1);
    EXPECT_EQ(Lib.FSelDoc->FTransparencyList.size(), 1u);
    auto* Ref = ObjAs<TPDFIndRef>(ColorResPageResource(Lib, "ExtGState", Name));
    ASSERT_NE(Ref, nullptr);
    EXPECT_EQ(Ref->ObjNum, Lib.FSelDoc->FTransparencyList[0].GS->ObjNum);
}

TEST(ColorResources, PDFAModesRefuseSeparationsButNotShaders) {
    struct TCase {
        const char* Name;
        std::function<int32_t(TVelmoPDFImpl&)> Call;
        bool Refused;
    };
    const TCase Cases[] = {
        {"AddSeparationColor",
         [](TVelmoPDFImpl& L) { return L.AddSeparationColor(u"Other", 0, 1, 0, 0, 0); }, true},
        {"SetFillColorSep", [](TVelmoPDFImpl& L) { return L.SetFillColorSep(u"Spot", 1); }, true},
        {"SetLineColorSep", [](TVelmoPDFImpl& L) { return L.SetLineColorSep(u"Spot", 1); }, true},
        {"NewRGBAxialShader",
         [](TVelmoPDFImpl& L) {
             return L.NewRGBAxialShader(u"New", 0, 0, 1, 1, 1, 10, 10, 0, 0, 0, 1);
         },
         false},
        {"SetFillShader", [](TVelmoPDFImpl& L) { return L.SetFillShader(u"Sky"); }, false},
        {"SetLineShader", [](TVelmoPDFImpl& L) { return L.SetLineShader(u"Sky"); }, false},
        {"SetTransparency", [](TVelmoPDFImpl& L) { return L.SetTransparency(10); }, false},
    };
    for (int32_t Mode : {1, 2}) {
        for (const TCase& C : Cases) {
            TVelmoPDFImpl Lib;
            ASSERT_EQ(Lib.AddSeparationColor(u"Spot", 0, 0, 1, 0, 0), 1);
            ASSERT_EQ(Lib.NewRGBAxialShader(u"Sky", 0, 0, 0, 0, 1, 100, 0, 1, 1, 1, 0), 1);
            if (Mode == 2)
                ASSERT_EQ(Lib.SetPDFAMode(2), 1);
            else
                Lib.FSelDoc->FPDFAMode = 1;  // read from files; the document sets only mode 2
            const TPDFPainter& P = ColorResPainterOf(Lib);
            const std::string Before = P.FillColorLine + P.LineColorLine;
            const size_t Colours = Lib.FSelDoc->FSeparationColors.size();
            if (C.Refused) {
                EXPECT_EQ(C.Call(Lib), 0) << Mode << " " << C.Name;
                EXPECT_EQ(Lib.LastErrorCode(), 601) << Mode << " " << C.Name;
                EXPECT_EQ(P.FillColorLine + P.LineColorLine, Before) << C.Name;
                EXPECT_EQ(Lib.FSelDoc->FSeparationColors.size(), Colours) << C.Name;
                EXPECT_EQ(ColorResPageResourceCount(Lib, "ColorSpace"), 0) << C.Name;
                // Without the mode the same call is accepted.
                Lib.FSelDoc->FPDFAMode = 0;
            }
            EXPECT_EQ(C.Call(Lib), 1) << Mode << " " << C.Name;
            EXPECT_EQ(Lib.LastErrorCode(), 0) << Mode << " " << C.Name;
        }
    }
}

TEST(ColorResources, SeparationColoursForFillAndStroke) {
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.AddSeparationColor(u"Spot Green", 1, 0, 1, 0, 7), 1);
    EXPECT_EQ(Lib.AddSeparationColor(u"Spot Green", 0, 0, 0, 1, 0), 0);
    ASSERT_EQ(Lib.FSelDoc->FSeparationColors.size(), 1u);
    const TPDFSeparationColor Colour = Lib.FSelDoc->FSeparationColors[0];
    EXPECT_EQ(vpltest::FlatObjectText(Colour.CS).rfind("[ /Separation /Spot#20Green /DeviceCMYK ", 0), 0u)
        << vpltest::FlatObjectText(Colour.CS);

    TPDFPainter& P = ColorResPainterOf(Lib);
    // Names that are not exactly the colourant's change nothing.
    for (const std::u16string& Name : {std::u16string(u"spot green"), std::u16string(u"Spot"),
                                       std::u16string(u"Spot Green\u0141"), std::u16string()}) {
        const std::string Before = P.FillColorLine + P.LineColorLine;
        EXPECT_EQ(Lib.SetFillColorSep(Name, 1), 0);
        EXPECT_EQ(Lib.SetLineColorSep(Name, 1), 0);
        EXPECT_EQ(P.FillColorLine + P.LineColorLine, Before);
        EXPECT_EQ(ColorResPageResourceCount(Lib, "ColorSpace"), 0);
    }

    ASSERT_EQ(Lib.SetFillColorSep(u"Spot Green", 0.5), 1);
    ASSERT_EQ(Lib.SetLineColorSep(u"Spot Green", 0.25), 1);
    auto* Ref = ObjAs<TPDFIndRef>(ColorResPageResource(Lib, "ColorSpace", Colour.CSName));
    ASSERT_NE(Ref, nullptr);
    EXPECT_EQ(Ref->ObjNum, Colour.CS->ObjNum);
    P.FSourceStream.clear();
    P.Rectangle(10, 20, 30, 40, true, true);
    const std::string& S = P.FSourceStream;
    EXPECT_NE(S.find("/" + Colour.CSName + " cs 0.5 scn"), std::string::npos) << S;
    EXPECT_NE(S.find("/" + Colour.CSName + " CS 0.25 SCN"), std::string::npos) << S;
    EXPECT_EQ(Lib.LastErrorCode(), 0);
}

TEST(ColorResources, AxialShaderPointsAreConvertedAndItsPatternIsUsed) {
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.SetMeasurementUnits(1), 1);  // millimetres
    ASSERT_EQ(Lib.SetOrigin(1), 1);            // top left
    ASSERT_EQ(Lib.NewRGBAxialShader(u"Sky", 10, 20, 1, 0.5, 0, 110, 20, 0, 0.5, 1, 1), 1);
    EXPECT_EQ(Lib.NewRGBAxialShader(u"Sky", 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0), 0);
    ASSERT_EQ(Lib.NewRGBAxialShader(u"Flat", 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2), 1);
    auto* Sky = dynamic_cast<TPDFRGBAxialShader*>(Lib.FSelDoc->FindShader("Sky"));
    ASSERT_NE(Sky, nullptr);
    EXPECT_DOUBLE_EQ(Sky->StartX, Lib.XToPoints(10));
    EXPECT_DOUBLE_EQ(Sky->StartY, Lib.YToPoints(20));
    EXPECT_DOUBLE_EQ(Sky->EndX, Lib.XToPoints(110));
    EXPECT_DOUBLE_EQ(Sky->EndY, Lib.YToPoints(20));
    EXPECT_NEAR(Sky->StartY, 792 - 20 * 72 / 25.4, 1e-9);
    EXPECT_EQ(Sky->StartGreen, 0.5);  // colours are not converted
    EXPECT_EQ(Sky->EndBlue, 1);
    EXPECT_NE(vpltest::FlatObjectText(Sky->CS).find("/Extend [ true true ]"), std::string::npos);
    // Only Extend 1 extends.
    EXPECT_EQ(vpltest::FlatObjectText(Lib.FSelDoc->FindShader("Flat")->CS).find("/Extend"),
              std::string::npos);

    TPDFPainter& P = ColorResPainterOf(Lib);
    EXPECT_EQ(Lib.SetFillShader(u"sky"), 0);
    EXPECT_EQ(Lib.SetLineShader(u"Sea"), 0);
    EXPECT_EQ(ColorResPageResourceCount(Lib, "Pattern"), 0);
    ASSERT_EQ(Lib.SetFillShader(u"Sky"), 1);
    ASSERT_EQ(Lib.SetLineShader(u"Sky"), 1);
    auto* Ref = ObjAs<TPDFIndRef>(ColorResPageResource(Lib, "Pattern", Sky->CSName));
    ASSERT_NE(Ref, nullptr);
    EXPECT_EQ(Ref->ObjNum, Sky->CS->ObjNum);
    EXPECT_EQ(P.FillColorLine, "/Pattern cs /" + Sky->CSName + " scn");
    EXPECT_EQ(P.LineColorLine, "/Pattern CS /" + Sky->CSName + " SCN");
}

// A form XObject with the given box, entered as a captured page of the
// selected document; its ID.
int32_t ColorResCapture(TVelmoPDFImpl& Lib, const std::string& BBox) {
    TPDFDocument& Doc = *Lib.FSelDoc;
    TPDFStream* Form = Doc.Structure()->NewStream(std::string("0 0 1 rg 0 0 5 5 re f"), false);
    TPDFDictionary* D = Form->Dictionary();
    D->Add("Type", Doc.Structure()->NewName("XObject"));
    D->Add("Subtype", Doc.Structure()->NewName("Form"));
    if (!BBox.empty()) D->Add("BBox", Doc.Structure()->Decode(BBox));
    auto Capture = std::make_unique<TPDFCapturedPage>();
    Capture->XObject = Doc.NewObjRef(Form);
    Capture->XObjectName = "VelmoPDFCP1";
    TPDFCapturedPage* Raw = Capture.get();
    Doc.CapturedPages.push_back(std::move(Capture));
    return Lib.ObjectToID(Raw, TVPLIDKind::idCapturedPage, &Doc);
}

TEST(ColorResources, TilingPatternFromACapturedPage) {
    TVelmoPDFImpl Lib;
    const int32_t Capture = ColorResCapture(Lib, "[0 0 20 10]");
    ASSERT_NE(Capture, 0);
    EXPECT_EQ(Lib.SetFillTilingPattern(u"Tiles"), 0);
    EXPECT_EQ(Lib.SetTilingPatternMatrix(u"Tiles", 1, 0, 0, 1, 0, 0), 0);
    ASSERT_EQ(Lib.NewTilingPatternFromCapturedPage(u"Tiles", Capture), 1);
    EXPECT_EQ(Lib.NewTilingPatternFromCapturedPage(u"Tiles", Capture), 0);
    TPDFTilingPattern* T = Lib.FSelDoc->FindTilingPattern("Tiles");
    ASSERT_NE(T, nullptr);
    ASSERT_NE(T->CS, nullptr);
    const std::string Pattern = vpltest::FlatObjectText(T->CS);
    EXPECT_NE(Pattern.find("/XStep 20 /YStep 10"), std::string::npos) << Pattern;
    EXPECT_NE(Pattern.find("0 0 1 rg 0 0 5 5 re f"), std::string::npos) << Pattern;

    TPDFPainter& P = ColorResPainterOf(Lib);
    EXPECT_EQ(Lib.SetFillTilingPattern(u"tiles"), 0);
    ASSERT_EQ(Lib.SetFillTilingPattern(u"Tiles"), 1);
    EXPECT_EQ(P.FillColorLine, "/Pattern cs /" + T->CSName + " scn");
    auto* Ref = ObjAs<TPDFIndRef>(ColorResPageResource(Lib, "Pattern", T->CSName));
    ASSERT_NE(Ref, nullptr);
    EXPECT_EQ(Ref->ObjNum, T->CS->ObjNum);

    // The matrix is taken as given, also with other units.
    ASSERT_EQ(Lib.SetMeasurementUnits(1), 1);
    ASSERT_EQ(Lib.SetTilingPatternMatrix(u"Tiles", 0.5, 0, 0, 0.5, 10, 20), 1);
    EXPECT_NE(vpltest::FlatObjectText(T->CS).find("/Matrix [ 0.5 0 0 0.5 10 20 ]"), std::string::npos)
        << vpltest::FlatObjectText(T->CS);
}

TEST(ColorResources, TilingPatternRefusals) {
    // A capture without a usable box keeps its pattern name without a
    // pattern object: the name can neither be made again nor painted with.
    {
        TVelmoPDFImpl Lib;
        const int32_t Flat = ColorResCapture(Lib, "[0 0 20 0]");
        const int32_t Good = ColorResCapture(Lib, "[0 0 20 10]");
        EXPECT_EQ(Lib.NewTilingPatternFromCapturedPage(u"Tiles", Flat), 0);
        EXPECT_TRUE(Lib.FSelDoc->HasTilingPattern("Tiles"));
        EXPECT_EQ(Lib.NewTilingPatternFromCapturedPage(u"Tiles", Good), 0);
        const std::string Before = ColorResPainterOf(Lib).FillColorLine;
        EXPECT_EQ(Lib.SetFillTilingPattern(u"Tiles"), 0);
        EXPECT_EQ(Lib.SetTilingPatternMatrix(u"Tiles", 1, 0, 0, 1, 0, 0), 0);
        EXPECT_EQ(ColorResPainterOf(Lib).FillColorLine, Before);
        EXPECT_EQ(ColorResPageResourceCount(Lib, "Pattern"), 0);
    }
    // IDs that name no capture of the selected document.
    {
        TVelmoPDFImpl Lib;
        const int32_t Other = ColorResCapture(Lib, "[0 0 20 10]");
        const int32_t FirstDoc = Lib.SelectedDocument();
        ASSERT_NE(Lib.NewDocument(), 0);
        EXPECT_EQ(Lib.NewTilingPatternFromCapturedPage(u"A", Other), 0);
        EXPECT_EQ(Lib.NewTilingPatternFromCapturedPage(u"B", 0), 0);
        EXPECT_EQ(Lib.NewTilingPatternFromCapturedPage(u"C", FirstDoc), 0);
        EXPECT_FALSE(Lib.FSelDoc->HasTilingPattern("A"));
        // A capture whose XObject is no stream.
        auto Capture = std::make_unique<TPDFCapturedPage>();
        Capture->XObject = Lib.FSelDoc->NewEmptyDictRef();
        const int32_t NoStream =
            Lib.ObjectToID(Capture.get(), TVPLIDKind::idCapturedPage, Lib.FSelDoc);
        Lib.FSelDoc->CapturedPages.push_back(std::move(Capture));
        EXPECT_EQ(Lib.NewTilingPatternFromCapturedPage(u"D", NoStream), 0);
        EXPECT_TRUE(Lib.FSelDoc->FTilingPatterns.empty());
    }
}

TEST(ColorResources, PostScriptXObjects) {
    TVelmoPDFImpl Lib;
    const int32_t ID = Lib.NewPostScriptXObject(u" \t\r\n0 0 moveto 72 72 lineto stroke \r\n");
    ASSERT_NE(ID, 0);
    auto* Ref = static_cast<TPDFIndRef*>(Lib.IDToObject(ID, TVPLIDKind::idReference));
    ASSERT_NE(Ref, nullptr);
    auto* S = ObjAs<TPDFStream>(Ref->Obj());
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->GetDecodedStream(), "0 0 moveto 72 72 lineto stroke\n");
    EXPECT_NE(vpltest::FlatText(S->Dictionary()->Output()).find("/Subtype /PS"), std::string::npos);

    TPDFPainter& P = ColorResPainterOf(Lib);
    P.FSourceStream.clear();
    ASSERT_EQ(Lib.DrawPostScriptXObject(ID), 1);
    const std::string Name = MD5DigestToHex(MD5OfString(std::to_string(ID)));
    EXPECT_EQ(P.FSourceStream, "/" + Name + " Do\n");
    auto* InPage = ObjAs<TPDFIndRef>(ColorResPageResource(Lib, "XObject", Name));
    ASSERT_NE(InPage, nullptr);
    EXPECT_EQ(InPage->ObjNum, Ref->ObjNum);

    // IDs that name no PostScript XObject of the selected document.
    const int32_t Doc = Lib.SelectedDocument();
    for (int32_t Other : {0, -1, Doc, ID + 1})
        EXPECT_EQ(Lib.DrawPostScriptXObject(Other), 0) << Other;
    ASSERT_NE(Lib.NewDocument(), 0);
    EXPECT_EQ(Lib.DrawPostScriptXObject(ID), 0);
    EXPECT_EQ(ColorResPageResourceCount(Lib, "XObject"), 0);
}

}  // namespace
}  // namespace velmo
