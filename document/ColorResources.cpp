// Colour resources the document makes once and pages share by name:
// separation colour spaces, RGB axial shadings, tiling patterns, graphics
// states of transparency, blend mode and overprint, PostScript XObjects,
// and the colour-space name of a resource entry.
#include <array>
#include <string>

#include "core/Rectangle.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "document/Document.h"
#include "document/PageServices.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

// References chained longer than this are taken as a cycle.
constexpr int kColorResMaxRefChain = 32;

// O with references resolved; nil for a broken or cyclic chain.
TPDFObject* ColorResFollow(TPDFObject* O) {
    for (int I = 0; I < kColorResMaxRefChain; ++I) {
        auto* R = ObjAs<TPDFIndRef>(O);
        if (R == nullptr) return O;
        O = R->Obj();
    }
    return nullptr;
}

constexpr std::array<std::string_view, 16> kColorResBlendModeNames = {
    "Normal",     "Multiply",   "Screen",    "Overlay",   "Darken",     "Lighten",
    "ColorDodge", "ColorBurn",  "HardLight", "SoftLight", "Difference", "Exclusion",
    "Hue",        "Saturation", "Color",     "Luminosity"};

// Rebuilds Index from Items when they no longer match (the list was
// emptied or filled behind the index); the first entry of a name wins.
template <class TList, class TNameOf>
void ColorResSyncIndex(const TList& Items, std::unordered_map<std::string, size_t>& Index,
                       TNameOf NameOf) {
    if (Index.size() == Items.size()) return;
    Index.clear();
    for (size_t I = 0; I < Items.size(); ++I) Index.emplace(NameOf(Items[I]), I);
}

}  // namespace

std::string_view BlendModeName(TPDFBlendMode Mode) {
    return size_t(Mode) < kColorResBlendModeNames.size() ? kColorResBlendModeNames[size_t(Mode)]
                                                         : kColorResBlendModeNames[0];
}

void TPDFTilingPattern::SetMatrix(double M11, double M12, double M21, double M22, double MDX,
                                  double MDY) {
    if (CS == nullptr) return;
    auto* S = ObjAs<TPDFStream>(ColorResFollow(CS));
    if (S == nullptr || S->Dictionary() == nullptr) return;
    S->Dictionary()->Add("Matrix", S->Owner()->NewDoubleArray({M11, M12, M21, M22, MDX, MDY}));
}

void TPDFDocument::ClearColorResources() {
    FSeparationColors.clear();
    FShaders.clear();
    FTilingPatterns.clear();
    FTransparencyList.clear();
    FBlendModeList.clear();
    FOverprintList.clear();
    FSeparationIndex.clear();
    FShaderIndex.clear();
    FTilingPatternIndex.clear();
    FOverprintIndex.clear();
    FTransparencyIndex.clear();
}

// ---------------------------------------------------------------------------
// Separation colours

bool TPDFDocument::AddSeparationColor(std::string_view ColorName, double C, double M, double Y,
                                      double K) {
    ColorResSyncIndex(FSeparationColors, FSeparationIndex,
                      [](const TPDFSeparationColor& S) { return S.ColorName; });
    if (FSeparationIndex.count(std::string(ColorName)) != 0) return false;

    TPDFDictionary* Fn = FStructure->NewDictionary();
    Fn->Add("FunctionType", FStructure->NewNumeric(2));
    Fn->Add("Domain", FStructure->NewIntArray({0, 1}));
    Fn->Add("Range", FStructure->NewIntArray({0, 1, 0, 1, 0, 1, 0, 1}));
    Fn->Add("N", FStructure->NewNumeric(1));
    Fn->Add("C0", FStructure->NewIntArray({0, 0, 0, 0}));
    Fn->Add("C1", FStructure->NewDoubleArray({C, M, Y, K}));
    TPDFIndRef* FnRef = NewObjRef(Fn);

    TPDFArray* Space =
        FStructure->NewArray({FStructure->NewName("Separation"), FStructure->NewName(ColorName),
                              FStructure->NewName("DeviceCMYK"), FnRef});
    TPDFSeparationColor Color;
    Color.ColorName.assign(ColorName);
    Color.CSName = "VelmoPDFCS" + NewUniqueID();
    Color.CS = NewObjRef(Space);
    FSeparationIndex.emplace(Color.ColorName, FSeparationColors.size());
    FSeparationColors.push_back(std::move(Color));
    return true;
}

// ---------------------------------------------------------------------------
// Colour-space names

std::string TPDFDocument::GetColorSpace(TPDFDictionary* Dict, std::string_view Key) {
    if (Dict == nullptr) return {};
    TPDFObject* Value = ColorResFollow(Dict->FindValueByKeyName(Key, false));
    if (auto* N = ObjAs<TPDFName>(Value)) return N->Name();
    auto* A = ObjAs<TPDFArray>(Value);
    if (A == nullptr || A->Count() < 2) return {};
    auto* Family = ObjAs<TPDFName>(ColorResFollow(A->GetItem(0)));
    if (Family == nullptr || Family->Name() != "ICCBased") return {};
    auto* Profile = ObjAs<TPDFStream>(ColorResFollow(A->GetItem(1)));
    if (Profile == nullptr || Profile->Dictionary() == nullptr) return {};
    auto* Alternate = ObjAs<TPDFName>(
        ColorResFollow(Profile->Dictionary()->FindValueByKeyName("Alternate", false)));
    return Alternate ? Alternate->Name() : std::string();
}

// ---------------------------------------------------------------------------
// Shadings

bool TPDFDocument::HasShader(std::string_view ShaderName) const {
    return FindShader(ShaderName) != nullptr;
}

TPDFRGBAxialShader* TPDFDocument::NewRGBAxialShader(std::string_view ShaderName, double StartX,
                                                    double StartY, double StartRed,
                                                    double StartGreen, double StartBlue,
                                                    double EndX, double EndY, double EndRed,
                                                    double EndGreen, double EndBlue, bool Extend) {
    ColorResSyncIndex(FShaders, FShaderIndex, [](const std::unique_ptr<TPDFShader>& S) {
        return S ? S->ShaderName : std::string();
    });
    if (FShaderIndex.count(std::string(ShaderName)) != 0) return nullptr;

    auto Shader = std::make_unique<TPDFRGBAxialShader>();
    Shader->ShaderName.assign(ShaderName);
    Shader->CSName = "VelmoPDFShader" + NewUniqueID();
    Shader->StartX = StartX;
    Shader->StartY = StartY;
    Shader->StartRed = StartRed;
    Shader->StartGreen = StartGreen;
    Shader->StartBlue = StartBlue;
    Shader->EndX = EndX;
    Shader->EndY = EndY;
    Shader->EndRed = EndRed;
    Shader->EndGreen = EndGreen;
    Shader->EndBlue = EndBlue;

    TPDFDictionary* Fn = FStructure->NewDictionary();
    Fn->Add("FunctionType", FStructure->NewNumeric(2));
    Fn->Add("Domain", FStructure->NewIntArray({0, 1}));
    Fn->Add("C0", FStructure->NewDoubleArray({StartRed, StartGreen, StartBlue}));
    Fn->Add("C1", FStructure->NewDoubleArray({EndRed, EndGreen, EndBlue}));
    Fn->Add("N", FStructure->NewNumeric(1));

    TPDFDictionary* Shading = FStructure->NewDictionary();
    Shading->Add("ShadingType", FStructure->NewNumeric(2));
    Shading->Add("ColorSpace", FStructure->NewName("DeviceRGB"));
    Shading->Add("Coords", FStructure->NewDoubleArray({StartX, StartY, EndX, EndY}));
    Shading->Add("Domain", FStructure->NewIntArray({0, 1}));
    if (Extend)
        Shading->Add("Extend", FStructure->NewArray(
                                   {FStructure->NewBoolean(true), FStructure->NewBoolean(true)}));
    Shading->Add("Function", NewObjRef(Fn));

    TPDFDictionary* Pattern = FStructure->NewDictionary();
    Pattern->Add("Type", FStructure->NewCommonName("Pattern"));
    Pattern->Add("PatternType", FStructure->NewNumeric(2));
    Pattern->Add("Shading", Shading);
    Shader->CS = NewObjRef(Pattern);

    TPDFRGBAxialShader* Result = Shader.get();
    FShaderIndex.emplace(Result->ShaderName, FShaders.size());
    FShaders.push_back(std::move(Shader));
    return Result;
}

// ---------------------------------------------------------------------------
// Tiling patterns

bool TPDFDocument::HasTilingPattern(std::string_view TilingPatternName) const {
    return FindTilingPattern(TilingPatternName) != nullptr;
}

TPDFTilingPattern* TPDFDocument::FindTilingPattern(std::string_view TilingPatternName) const {
    auto It = FTilingPatternIndex.find(std::string(TilingPatternName));
    return It == FTilingPatternIndex.end() ? nullptr : FTilingPatterns[It->second].get();
}

TPDFTilingPattern* TPDFDocument::NewTilingPattern(std::string_view TilingPatternName,
                                                  TPDFStream* XObjectStream) {
    if (HasTilingPattern(TilingPatternName)) return nullptr;
    // From here on the name is taken, whether a pattern object is made or not.
    auto Entry = std::make_unique<TPDFTilingPattern>();
    Entry->TilingPatternName.assign(TilingPatternName);
    Entry->CSName = "VelmoPDFTilingPattern" + NewUniqueID();
    TPDFTilingPattern* Pattern = Entry.get();
    FTilingPatternIndex.emplace(Pattern->TilingPatternName, FTilingPatterns.size());
    FTilingPatterns.push_back(std::move(Entry));

    if (XObjectStream == nullptr || XObjectStream->Dictionary() == nullptr) return nullptr;
    TPDFDictionary* Source = XObjectStream->Dictionary();
    TPDFRectangle Box(ObjAs<TPDFArray>(ColorResFollow(Source->FindValueByKeyName("BBox", false))));
    // A cell without width or height gives a step of 0, which no reader can
    // tile with.
    if (!Box.IsRectangle() || !(Box.Width() > 0) || !(Box.Height() > 0)) return nullptr;

    // The copy is made through the written text, so it shares no object
    // with the XObject's dictionary.
    auto* Dict = ObjAs<TPDFDictionary>(FStructure->Decode(Source->Output()));
    if (Dict == nullptr) return nullptr;
    Dict->DeleteEntryByKeyName("Subtype");
    Dict->DeleteEntryByKeyName("FormType");
    Dict->Add("Type", FStructure->NewCommonName("Pattern"));
    Dict->Add("PatternType", FStructure->NewNumeric(1));
    Dict->Add("PaintType", FStructure->NewNumeric(1));
    Dict->Add("TilingType", FStructure->NewNumeric(1));
    Dict->Add("XStep", FStructure->NewNumeric(Box.Width()));
    Dict->Add("YStep", FStructure->NewNumeric(Box.Height()));
    // The data stays as stored, encoded by the filters the copied dictionary
    // names; its length is that of these bytes.
    TPDFStream* Stream = FStructure->NewStreamWithDict(XObjectStream->Stream(), Dict);
    Stream->SetStream(Stream->Stream());
    Pattern->CS = NewObjRef(Stream);
    return Pattern;
}

// ---------------------------------------------------------------------------
// Graphics states

namespace {

// A new /ExtGState dictionary.
TPDFDictionary* ColorResNewGS(TPDFStructure& S) {
    TPDFDictionary* D = S.NewDictionary();
    D->Add("Type", S.NewCommonName("ExtGState"));
    return D;
}

// The state enters the current page's resources and its content writer
// sets it; without a page there is nothing to select it on.
void ColorResSelectGS(TPDFPageTree* Tree, const std::string& GSName, TPDFIndRef* GS) {
    if (Tree == nullptr) return;
    Tree->UseGS(GSName, GS, nullptr);
    if (TPDFPainterBase* P = Tree->Painter()) P->SetGS(GSName);
}

}  // namespace

void TPDFDocument::AddTransparency(int32_t TransPer) {
    auto It = FTransparencyIndex.find(TransPer);
    if (It == FTransparencyIndex.end()) {
        TPDFTransparencyGS Entry;
        Entry.Transparency = TransPer;
        Entry.GSName = "VelmoPDFGS" + NewUniqueID();
        TPDFDictionary* D = ColorResNewGS(*FStructure);
        D->Add("SMask", FStructure->NewName("None"));
        D->Add("ca", FStructure->NewNumeric(TransPer / 100.0));
        D->Add("CA", FStructure->NewNumeric(TransPer / 100.0));
        Entry.GS = NewObjRef(D);
        It = FTransparencyIndex.emplace(TransPer, FTransparencyList.size()).first;
        FTransparencyList.push_back(std::move(Entry));
    }
    const TPDFTransparencyGS& State = FTransparencyList[It->second];
    ColorResSelectGS(FPageTree.get(), State.GSName, State.GS);
}

void TPDFDocument::AddBlendMode(TPDFBlendMode BlendMode) {
    // At most one state per mode: a scan of at most 16 entries.
    size_t At = 0;
    while (At < FBlendModeList.size() && FBlendModeList[At].BlendMode != BlendMode) ++At;
    if (At == FBlendModeList.size()) {
        TPDFBlendModeGS Entry;
        Entry.BlendMode = BlendMode;
        Entry.GSName = "VelmoPDFGS" + NewUniqueID();
        TPDFDictionary* D = ColorResNewGS(*FStructure);
        D->Add("BM", FStructure->NewName(BlendModeName(BlendMode)));
        Entry.GS = NewObjRef(D);
        FBlendModeList.push_back(std::move(Entry));
    }
    ColorResSelectGS(FPageTree.get(), FBlendModeList[At].GSName, FBlendModeList[At].GS);
}

void TPDFDocument::AddOverprint(bool StrokingOverprint, bool OtherOverprint,
                                int32_t OverprintMode) {
    std::string Key;
    Key += StrokingOverprint ? 'T' : 'F';
    Key += OtherOverprint ? 'T' : 'F';
    Key += std::to_string(OverprintMode);
    auto It = FOverprintIndex.find(Key);
    if (It == FOverprintIndex.end()) {
        TPDFOverprintGS Entry;
        Entry.StrokingOverprint = StrokingOverprint;
        Entry.OtherOverprint = OtherOverprint;
        Entry.OverprintMode = OverprintMode;
        Entry.OverprintKey = Key;
        Entry.GSName = "VelmoPDFGS" + NewUniqueID();
        TPDFDictionary* D = ColorResNewGS(*FStructure);
        D->Add("OP", FStructure->NewBoolean(StrokingOverprint));
        D->Add("op", FStructure->NewBoolean(OtherOverprint));
        D->Add("OPM", FStructure->NewNumeric(OverprintMode));
        Entry.GS = NewObjRef(D);
        It = FOverprintIndex.emplace(std::move(Key), FOverprintList.size()).first;
        FOverprintList.push_back(std::move(Entry));
    }
    const TPDFOverprintGS& State = FOverprintList[It->second];
    ColorResSelectGS(FPageTree.get(), State.GSName, State.GS);
}

// ---------------------------------------------------------------------------
// PostScript XObjects

TPDFIndRef* TPDFDocument::NewPostScriptXObject(std::string_view PS) {
    TPDFStream* S = FStructure->NewStream(std::string(PS), true);
    S->Dictionary()->Add("Subtype", FStructure->NewName("PS"));
    return NewObjRef(S);
}

}  // namespace velmo
