// The document's colour resources: separation colour spaces, axial
// shadings, tiling patterns from form XObjects, graphics states (one per
// distinct value, entered in the page and set by its content writer),
// PostScript XObjects, colour-space names of resource entries, and the
// registries emptied with the document.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/Flate.h"
#include "core/Structure.h"
#include "document/Document.h"
#include "document/PageServices.h"
#include "document/PageTree.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

// Keeps the graphics states the document sets.
class TColorResRecordingPainter : public TPDFPainterBase {
public:
    TColorResRecordingPainter() : TPDFPainterBase(nullptr) {}
    void SetGS(std::string_view GSName) override { States.emplace_back(GSName); }
    std::vector<std::string> States;
};

// A blank document whose page's content writer records the states set.
struct TColorResDoc {
    TColorResDoc() {
        Doc.CreateBlank();
        auto P = std::make_unique<TColorResRecordingPainter>();
        Rec = P.get();
        Doc.PageTree()->FPainter = std::move(P);
    }
    // The page's /ExtGState entries.
    TPDFDictionary* PageStates() {
        return ObjAs<TPDFDictionary>(
            Doc.PageTree()->Resources()->FindValueByKeyName("ExtGState", true));
    }
    TPDFDocument Doc{*vpltest::EngineServices()};
    TColorResRecordingPainter* Rec = nullptr;
};

bool IsResourceName(const std::string& Name, const std::string& Prefix) {
    return std::regex_match(Name, std::regex(Prefix + "[0-9a-f]{8}"));
}

TEST(ColorResources, GraphicsStatesAreMadeOncePerValueAndSetEveryTime) {
    struct TCase {
        const char* Name;
        std::function<void(TPDFDocument&)> Calls;
        size_t States;                   // objects made
        std::vector<std::string> Dicts;  // their text, in order of making
        size_t Sets;                     // states the content writer set
    };
    const TCase Cases[] = {
        {"transparency 50 twice",
         [](TPDFDocument& D) {
             D.AddTransparency(50);
             D.AddTransparency(50);
         },
         1,
         {"<< /Type /ExtGState /SMask /None /ca 0.5 /CA 0.5 >>"},
         2},
        {"transparency 50 and 70",
         [](TPDFDocument& D) {
             D.AddTransparency(50);
             D.AddTransparency(70);
             D.AddTransparency(50);
         },
         2,
         {"<< /Type /ExtGState /SMask /None /ca 0.5 /CA 0.5 >>",
          "<< /Type /ExtGState /SMask /None /ca 0.7 /CA 0.7 >>"},
         3},
        {"overprint modes differ",
         [](TPDFDocument& D) {
             D.AddOverprint(true, false, 1);
             D.AddOverprint(true, false, 0);
             D.AddOverprint(true, false, 1);
         },
         2,
         {"<< /Type /ExtGState /OP true /op false /OPM 1 >>",
          "<< /Type /ExtGState /OP true /op false /OPM 0 >>"},
         3},
        {"blend mode luminosity twice",
         [](TPDFDocument& D) {
             D.AddBlendMode(bmLuminosity);
             D.AddBlendMode(bmLuminosity);
         },
         1,
         {"<< /Type /ExtGState /BM /Luminosity >>"},
         2},
        {"blend modes differ",
         [](TPDFDocument& D) {
             D.AddBlendMode(bmMultiply);
             D.AddBlendMode(bmNormal);
         },
         2,
         {"<< /Type /ExtGState /BM /Multiply >>", "<< /Type /ExtGState /BM /Normal >>"},
         2},
    };
    for (const TCase& C : Cases) {
        TColorResDoc D;
        C.Calls(D.Doc);
        std::vector<std::pair<std::string, TPDFIndRef*>> Made;
        for (const auto& E : D.Doc.FTransparencyList) Made.push_back({E.GSName, E.GS});
        for (const auto& E : D.Doc.FBlendModeList) Made.push_back({E.GSName, E.GS});
        for (const auto& E : D.Doc.FOverprintList) Made.push_back({E.GSName, E.GS});
        ASSERT_EQ(Made.size(), C.States) << C.Name;
        TPDFDictionary* Page = D.PageStates();
        ASSERT_NE(Page, nullptr) << C.Name;
        EXPECT_EQ(Page->Count(), int32_t(C.States)) << C.Name;
        for (size_t I = 0; I < Made.size(); ++I) {
            const auto& [GSName, GS] = Made[I];
            EXPECT_TRUE(IsResourceName(GSName, "VelmoPDFGS")) << C.Name << " " << GSName;
            EXPECT_EQ(vpltest::FlatObjectText(GS), C.Dicts[I]) << C.Name;
            auto* InPage = ObjAs<TPDFIndRef>(Page->FindValueByKeyName(GSName, false));
            ASSERT_NE(InPage, nullptr) << C.Name;
            EXPECT_EQ(InPage->ObjNum, GS->ObjNum) << C.Name;
        }
        ASSERT_EQ(D.Rec->States.size(), C.Sets) << C.Name;
        // Every state set is one the page holds; the first call set the first state.
        for (const std::string& S : D.Rec->States)
            EXPECT_NE(Page->FindValueByKeyName(S, false), nullptr) << C.Name << " " << S;
        EXPECT_EQ(D.Rec->States[0], Made[0].first) << C.Name;
    }
}

TEST(ColorResources, OverprintKeysAndBlendModeNames) {
    TColorResDoc D;
    D.Doc.AddOverprint(true, false, 1);
    D.Doc.AddOverprint(true, false, 0);
    D.Doc.AddOverprint(false, true, 1);
    ASSERT_EQ(D.Doc.FOverprintList.size(), 3u);
    EXPECT_EQ(D.Doc.FOverprintList[0].OverprintKey, "TF1");
    EXPECT_EQ(D.Doc.FOverprintList[1].OverprintKey, "TF0");
    EXPECT_EQ(D.Doc.FOverprintList[2].OverprintKey, "FT1");

    const char* Names[] = {"Normal",    "Multiply",   "Screen",     "Overlay",
                           "Darken",    "Lighten",    "ColorDodge", "ColorBurn",
                           "HardLight", "SoftLight",  "Difference", "Exclusion",
                           "Hue",       "Saturation", "Color",      "Luminosity"};
    for (int I = 0; I < 16; ++I) EXPECT_EQ(BlendModeName(TPDFBlendMode(I)), Names[I]) << I;
    EXPECT_EQ(BlendModeName(TPDFBlendMode(16)), "Normal");
}

TEST(ColorResources, GraphicsStateWithoutAContentWriterIsStillEnteredInThePage) {
    TPDFDocument Doc{*vpltest::EngineServices()};
    Doc.CreateBlank();
    Doc.PageTree()->FPainter.reset();
    Doc.AddTransparency(20);
    ASSERT_EQ(Doc.FTransparencyList.size(), 1u);
    EXPECT_EQ(vpltest::FlatObjectText(Doc.FTransparencyList[0].GS),
              "<< /Type /ExtGState /SMask /None /ca 0.2 /CA 0.2 >>");
    auto* States =
        ObjAs<TPDFDictionary>(Doc.PageTree()->Resources()->FindValueByKeyName("ExtGState", true));
    ASSERT_NE(States, nullptr);
    EXPECT_NE(States->FindValueByKeyName(Doc.FTransparencyList[0].GSName, false), nullptr);
}

TEST(ColorResources, SeparationColours) {
    TColorResDoc D;
    TPDFDocument& Doc = D.Doc;
    ASSERT_TRUE(Doc.AddSeparationColor("Spot Blue", 1, 0.5, 0, 0.25));
    ASSERT_EQ(Doc.FSeparationColors.size(), 1u);
    const TPDFSeparationColor First = Doc.FSeparationColors[0];
    EXPECT_TRUE(IsResourceName(First.CSName, "VelmoPDFCS")) << First.CSName;
    const std::string Space = vpltest::FlatObjectText(First.CS);
    std::smatch M;
    ASSERT_TRUE(std::regex_match(
        Space, M, std::regex(R"(\[ /Separation /Spot#20Blue /DeviceCMYK (\d+) 0 R \])")))
        << Space;
    TPDFIndRef* Fn = Doc.Structure()->NewIndirectRef(std::stoi(M[1]), 0);
    EXPECT_EQ(vpltest::FlatObjectText(Fn),
              "<< /FunctionType 2 /Domain [ 0 1 ] /Range [ 0 1 0 1 0 1 0 1 ] /N 1 /C0 [ 0 0 0 0 ] "
              "/C1 [ 1 0.5 0 0.25 ] >>");

    // A name registered already: refused, the first colour stays.
    EXPECT_FALSE(Doc.AddSeparationColor("Spot Blue", 0, 0, 0, 1));
    ASSERT_EQ(Doc.FSeparationColors.size(), 1u);
    EXPECT_EQ(vpltest::FlatObjectText(Doc.FSeparationColors[0].CS), Space);
    // Names compare exactly.
    EXPECT_TRUE(Doc.AddSeparationColor("spot blue", 0, 0, 0, 1));
    EXPECT_EQ(Doc.FSeparationColors.size(), 2u);
    EXPECT_NE(Doc.FSeparationColors[1].CSName, First.CSName);

    TPDFSeparationColor Found;
    ASSERT_TRUE(Doc.FindSeparation("Spot Blue", Found));
    EXPECT_EQ(Found.CSName, First.CSName);
    EXPECT_FALSE(Doc.FindSeparation("Never", Found));
    EXPECT_NE(Found.ColorName, "Never");
    EXPECT_EQ(Found.CS, nullptr);
}

TEST(ColorResources, ColourSpaceNamesOfResourceEntries) {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>")
        .Obj(3,
             "<< /Name /DeviceGray /Icc [/ICCBased 4 0 R] /IccNoAlt [/ICCBased 5 0 R]"
             " /IccDict [/ICCBased 6 0 R] /IccShort [/ICCBased] /Indexed [/Indexed /DeviceRGB 1 "
             "<000000FFFFFF>]"
             " /RefName 7 0 R /RefArray 8 0 R /Cycle 9 0 R /IccAltRef [/ICCBased 10 0 R]"
             " /Number 3 /Lab [/Lab << /WhitePoint [0.95 1 1.09] >>] >>")
        .Stream(4, "/N 3 /Alternate /DeviceRGB", "profile")
        .Stream(5, "/N 4", "profile")
        .Obj(6, "<< /N 3 /Alternate /DeviceRGB >>")
        .Obj(7, "/DeviceCMYK")
        .Obj(8, "[/ICCBased 4 0 R]")
        .Obj(9, "9 0 R")
        .Stream(10, "/N 1 /Alternate 11 0 R", "profile")
        .Obj(11, "/DeviceGray");
    B.StartXRef(B.Table("/Root 1 0 R"));
    auto Doc = vpltest::LoadText(B.data);
    TPDFIndRef* DictRef = Doc->Structure()->NewIndirectRef(3, 0);
    auto* Dict = ObjAs<TPDFDictionary>(DictRef->Obj());
    ASSERT_NE(Dict, nullptr);
    const std::pair<const char*, const char*> Cases[] = {
        {"Name", "DeviceGray"},
        {"Icc", "DeviceRGB"},
        {"IccNoAlt", ""},
        {"IccDict", ""},
        {"IccShort", ""},
        {"Indexed", ""},
        {"RefName", "DeviceCMYK"},
        {"RefArray", "DeviceRGB"},
        {"Cycle", ""},
        {"IccAltRef", "DeviceGray"},
        {"Number", ""},
        {"Lab", ""},
        {"Missing", ""},
    };
    for (const auto& [Key, Expected] : Cases)
        EXPECT_EQ(Doc->GetColorSpace(Dict, Key), Expected) << Key;
    EXPECT_EQ(Doc->GetColorSpace(nullptr, "Name"), "");
}

TEST(ColorResources, AxialShadings) {
    struct TCase {
        bool Extend;
        const char* Shading;
    };
    const TCase Cases[] = {
        {true,
         "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [ 10 20 110.5 20 ] /Domain [ 0 1 ] "
         "/Extend [ true true ] /Function "},
        {false,
         "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [ 10 20 110.5 20 ] /Domain [ 0 1 ] "
         "/Function "},
    };
    for (const TCase& C : Cases) {
        TColorResDoc D;
        TPDFDocument& Doc = D.Doc;
        // Components are written as given, also outside 0..1.
        TPDFRGBAxialShader* S =
            Doc.NewRGBAxialShader("Sky", 10, 20, 1, 0, 0, 110.5, 20, 0, 0.25, 1.5, C.Extend);
        ASSERT_NE(S, nullptr);
        EXPECT_EQ(S->ShaderName, "Sky");
        EXPECT_TRUE(IsResourceName(S->CSName, "VelmoPDFShader")) << S->CSName;
        EXPECT_EQ(S->EndX, 110.5);
        EXPECT_EQ(S->EndBlue, 1.5);
        const std::string Pattern = vpltest::FlatObjectText(S->CS);
        std::smatch M;
        ASSERT_TRUE(std::regex_match(
            Pattern, M,
            std::regex(R"(<< /Type /Pattern /PatternType 2 /Shading << (.*?)(\d+) 0 R >> >>)")))
            << Pattern;
        EXPECT_EQ(M[1].str(), C.Shading) << Pattern;
        EXPECT_EQ(vpltest::FlatObjectText(Doc.Structure()->NewIndirectRef(std::stoi(M[2]), 0)),
                  "<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 1 0 0 ] /C1 [ 0 0.25 1.5 ] /N 1 >>");

        EXPECT_TRUE(Doc.HasShader("Sky"));
        EXPECT_EQ(Doc.FindShader("Sky"), S);
        EXPECT_FALSE(Doc.HasShader("sky"));
        EXPECT_EQ(Doc.NewRGBAxialShader("Sky", 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, true), nullptr);
        EXPECT_EQ(Doc.FShaders.size(), 1u);
        EXPECT_EQ(vpltest::FlatObjectText(S->CS), Pattern);
    }
}

// A document holding form XObject 4 whose dictionary entries are Entries and
// whose stored data is Flate-compressed "0 0 20 10 re f".
std::unique_ptr<TPDFDocument> ColorResFormDoc(const std::string& Entries) {
    const std::string Data = FlateCompress("0 0 20 10 re f");
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>")
        .Stream(4, "/Type /XObject /Subtype /Form /FormType 1 /Filter /FlateDecode " + Entries,
                Data)
        .Obj(5, "[0 0 20 10]");
    B.StartXRef(B.Table("/Root 1 0 R"));
    return vpltest::LoadText(B.data);
}

TPDFStream* ColorResForm(TPDFDocument& Doc) {
    return ObjAs<TPDFStream>(Doc.Structure()->NewIndirectRef(4, 0)->Obj());
}

TEST(ColorResources, TilingPatternFromAFormXObject) {
    for (const char* BBox : {"/BBox [0 0 20 10]", "/BBox 5 0 R", "/BBox [20 10 0 0]"}) {
        auto Doc = ColorResFormDoc(std::string(BBox) +
                                   " /Matrix [2 0 0 2 0 0] /Resources << /ProcSet [/PDF] >>");
        TPDFStream* Form = ColorResForm(*Doc);
        ASSERT_NE(Form, nullptr);
        const std::string FormText = Form->Dictionary()->Output();
        TPDFTilingPattern* T = Doc->NewTilingPattern("Tiles", Form);
        ASSERT_NE(T, nullptr) << BBox;
        EXPECT_TRUE(IsResourceName(T->CSName, "VelmoPDFTilingPattern")) << T->CSName;
        auto* S = ObjAs<TPDFStream>(T->CS ? T->CS->Obj() : nullptr);
        ASSERT_NE(S, nullptr);
        const std::string Dict = vpltest::FlatText(S->Dictionary()->Output());
        for (const char* Has : {"/Type /Pattern", "/PatternType 1", "/PaintType 1", "/TilingType 1",
                                "/XStep 20", "/YStep 10", "/Filter /FlateDecode",
                                "/Resources << /ProcSet [ /PDF ] >>", "/Matrix [ 2 0 0 2 0 0 ]"})
            EXPECT_NE(Dict.find(Has), std::string::npos) << BBox << " " << Has << "\n" << Dict;
        for (const char* Lacks : {"/Subtype", "/FormType", "/XObject"})
            EXPECT_EQ(Dict.find(Lacks), std::string::npos) << BBox << " " << Lacks << "\n" << Dict;
        // The data is kept as stored, under its filter.
        EXPECT_EQ(S->Stream(), Form->Stream());
        EXPECT_EQ(S->GetDecodedStream(), "0 0 20 10 re f");
        // The form itself is left as it was.
        EXPECT_EQ(Form->Dictionary()->Output(), FormText);

        T->SetMatrix(1, 0, 0, 1, 5.5, -3);
        EXPECT_NE(vpltest::FlatText(S->Dictionary()->Output()).find("/Matrix [ 1 0 0 1 5.5 -3 ]"),
                  std::string::npos)
            << S->Dictionary()->Output();
        EXPECT_EQ(Form->Dictionary()->Output(), FormText);

        EXPECT_TRUE(Doc->HasTilingPattern("Tiles"));
        EXPECT_EQ(Doc->FindTilingPattern("Tiles"), T);
        EXPECT_EQ(Doc->FindTilingPattern("tiles"), nullptr);
        EXPECT_EQ(Doc->NewTilingPattern("Tiles", Form), nullptr);
        EXPECT_EQ(Doc->FTilingPatterns.size(), 1u);
    }
}

TEST(ColorResources, TilingPatternWithoutAUsableBoxKeepsItsNameWithoutAnObject) {
    const char* Cases[] = {
        "",                     // no box
        "/BBox [0 0 20]",       // three numbers
        "/BBox /Full",          // no array
        "/BBox [0 0 20 /Ten]",  // not all numbers
        "/BBox [0 0 0 10]",     // no width: a step of 0
        "/BBox [5 5 25 5]",     // no height
    };
    for (const char* BBox : Cases) {
        auto Doc = ColorResFormDoc(BBox);
        TPDFStream* Form = ColorResForm(*Doc);
        ASSERT_NE(Form, nullptr);
        const int32_t Objects = Doc->ObjCount();
        EXPECT_EQ(Doc->NewTilingPattern("Tiles", Form), nullptr) << BBox;
        EXPECT_EQ(Doc->ObjCount(), Objects) << BBox;
        ASSERT_TRUE(Doc->HasTilingPattern("Tiles")) << BBox;
        TPDFTilingPattern* T = Doc->FindTilingPattern("Tiles");
        ASSERT_NE(T, nullptr);
        EXPECT_EQ(T->CS, nullptr);
        T->SetMatrix(1, 0, 0, 1, 0, 0);  // nothing to set
        // The name stays taken, also for a form that would do.
        auto Good = ColorResFormDoc("/BBox [0 0 20 10]");
        EXPECT_EQ(Doc->NewTilingPattern("Tiles", ColorResForm(*Good)), nullptr);
        EXPECT_EQ(Doc->FTilingPatterns.size(), 1u);
        EXPECT_EQ(Doc->NewTilingPattern("Other", nullptr), nullptr);
    }
}

TEST(ColorResources, PostScriptXObject) {
    TColorResDoc D;
    TPDFIndRef* Ref = D.Doc.NewPostScriptXObject("0 0 moveto 100 100 lineto stroke\n");
    ASSERT_NE(Ref, nullptr);
    auto* S = ObjAs<TPDFStream>(Ref->Obj());
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->GetDecodedStream(), "0 0 moveto 100 100 lineto stroke\n");
    const std::string Dict = vpltest::FlatText(S->Dictionary()->Output());
    EXPECT_NE(Dict.find("/Subtype /PS"), std::string::npos) << Dict;
    EXPECT_NE(Dict.find("/Filter /FlateDecode"), std::string::npos) << Dict;
    EXPECT_EQ(Dict.find("/Type"), std::string::npos) << Dict;
}

TEST(ColorResources, RegistriesAreEmptiedWithTheDocument) {
    TColorResDoc D;
    TPDFDocument& Doc = D.Doc;
    auto Fill = [](TPDFDocument& Doc) {
        EXPECT_TRUE(Doc.AddSeparationColor("Spot", 0, 1, 0, 0));
        EXPECT_NE(Doc.NewRGBAxialShader("Sky", 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, false), nullptr);
        Doc.NewTilingPattern("Tiles", nullptr);
        Doc.AddTransparency(50);
        Doc.AddBlendMode(bmScreen);
        Doc.AddOverprint(true, true, 1);
    };
    Fill(Doc);
    const std::string OldGS = Doc.FTransparencyList[0].GSName;
    Doc.CreateBlank();  // clears the document first
    EXPECT_TRUE(Doc.FSeparationColors.empty());
    EXPECT_TRUE(Doc.FShaders.empty());
    EXPECT_TRUE(Doc.FTilingPatterns.empty());
    EXPECT_TRUE(Doc.FTransparencyList.empty());
    EXPECT_TRUE(Doc.FBlendModeList.empty());
    EXPECT_TRUE(Doc.FOverprintList.empty());
    EXPECT_FALSE(Doc.HasTilingPattern("Tiles"));
    // Everything is made anew in the new store.
    Fill(Doc);
    EXPECT_NE(Doc.FTransparencyList[0].GSName, OldGS);
    EXPECT_EQ(vpltest::FlatObjectText(Doc.FTransparencyList[0].GS),
              "<< /Type /ExtGState /SMask /None /ca 0.5 /CA 0.5 >>");
}

TEST(ColorResources, SeparationsAndShadersAddedBehindTheRegistryAreSeen) {
    // Entries put into the lists directly (as a copy of another document's
    // records would) count for the duplicate test.
    TColorResDoc D;
    TPDFDocument& Doc = D.Doc;
    Doc.FSeparationColors.push_back({"Spot", "VelmoPDFCS00000001", Doc.NewEmptyDictRef()});
    auto Sh = std::make_unique<TPDFShader>();
    Sh->ShaderName = "Sky";
    Doc.FShaders.push_back(std::move(Sh));
    EXPECT_FALSE(Doc.AddSeparationColor("Spot", 0, 0, 0, 1));
    EXPECT_EQ(Doc.NewRGBAxialShader("Sky", 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, false), nullptr);
    EXPECT_TRUE(Doc.AddSeparationColor("Other", 0, 0, 0, 1));
    EXPECT_FALSE(Doc.AddSeparationColor("Other", 0, 0, 0, 1));
    EXPECT_EQ(Doc.FSeparationColors.size(), 2u);
}

}  // namespace
}  // namespace velmo
