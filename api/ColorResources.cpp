// Colour resources on the selected page: separation colours, graphics
// states of transparency, blend mode and overprint, RGB axial shadings,
// tiling patterns made from captured pages, and PostScript XObjects.
#include <exception>
#include <string>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "core/Digests.h"
#include "core/StringHelpers.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

// The object an ID of the given kind names when the selected document owns
// it; an object of another document would tie two object stores together.
void* ColorResOwnedObject(const TVelmoPDFImpl& Lib, int32_t ID, TVPLIDKind Kind) {
    void* Obj = Lib.IDToObject(ID, Kind);
    if (Obj == nullptr) return nullptr;
    const TVPLIDSlot& Slot = Lib.FIntCasts[static_cast<size_t>(ID & TVelmoPDFImpl::IDIndexMask)];
    return Slot.Owner == Lib.FSelDoc ? Obj : nullptr;
}

// Names go through 8-bit text: a name that does not survive the round trip
// names nothing, even when its 8-bit form matches an entry.
bool ColorResSameName(const std::string& Stored, const std::u16string& Asked) {
    return AnsiToWide(Stored) == Asked;
}

}  // namespace

// ---------------------------------------------------------------------------
// Separation colours

int32_t TVelmoPDFImpl::AddSeparationColor(const std::u16string& ColorName, double C, double M, double Y,
                                      double K, int32_t /*Options*/) {
    if (ColorForbiddenByPDFA()) return 0;
    return FSelDoc->AddSeparationColor(WideToAnsi(ColorName), C, M, Y, K) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetFillColorSep(const std::u16string& ColorName, double Tint) {
    if (ColorForbiddenByPDFA()) return 0;
    TPDFPainter* P = Painter();
    TPDFSeparationColor Color;
    if (P == nullptr || !UseSeparation(ColorName, Color)) return 0;
    P->SetFillColor(std::string_view(Color.CSName), Tint);
    return 1;
}

int32_t TVelmoPDFImpl::SetLineColorSep(const std::u16string& ColorName, double Tint) {
    if (ColorForbiddenByPDFA()) return 0;
    TPDFPainter* P = Painter();
    TPDFSeparationColor Color;
    if (P == nullptr || !UseSeparation(ColorName, Color)) return 0;
    P->SetLineColor(std::string_view(Color.CSName), Tint);
    return 1;
}

// ---------------------------------------------------------------------------
// Graphics states

int32_t TVelmoPDFImpl::SetTransparency(int32_t Transparency) {
    if (Transparency < 0 || Transparency > 100) return 0;
    FSelDoc->AddTransparency(100 - Transparency);
    return 1;
}

int32_t TVelmoPDFImpl::SetBlendMode(int32_t BlendMode) {
    if (BlendMode < bmNormal || BlendMode > bmLuminosity) return 0;
    FSelDoc->AddBlendMode(static_cast<TPDFBlendMode>(BlendMode));
    return 1;
}

int32_t TVelmoPDFImpl::SetOverprint(int32_t StrokingOverprint, int32_t OtherOverprint,
                                int32_t OverprintMode) {
    auto Flag = [](int32_t V) { return V == 0 || V == 1; };
    if (!Flag(StrokingOverprint) || !Flag(OtherOverprint) || !Flag(OverprintMode)) return 0;
    FSelDoc->AddOverprint(StrokingOverprint == 1, OtherOverprint == 1, OverprintMode);
    return 1;
}

// ---------------------------------------------------------------------------
// Shadings

int32_t TVelmoPDFImpl::NewRGBAxialShader(const std::u16string& ShaderName, double StartX, double StartY,
                                     double StartRed, double StartGreen, double StartBlue,
                                     double EndX, double EndY, double EndRed, double EndGreen,
                                     double EndBlue, int32_t Extend) {
    const double X0 = XToPoints(StartX), Y0 = YToPoints(StartY);
    const double X1 = XToPoints(EndX), Y1 = YToPoints(EndY);
    return FSelDoc->NewRGBAxialShader(WideToAnsi(ShaderName), X0, Y0, StartRed, StartGreen,
                                      StartBlue, X1, Y1, EndRed, EndGreen, EndBlue,
                                      Extend == 1) != nullptr
               ? 1
               : 0;
}

namespace {

// The shader of that name entered in the page's patterns; nil (nothing
// entered) when the document has none.
TPDFShader* ColorResUseShader(TPDFDocument& Doc, const std::u16string& ShaderName) {
    TPDFShader* S = Doc.FindShader(WideToAnsi(ShaderName));
    TPDFPageTree* Tree = Doc.PageTree();
    if (S == nullptr || Tree == nullptr || S->CS == nullptr || S->CSName.empty() ||
        !ColorResSameName(S->ShaderName, ShaderName))
        return nullptr;
    Tree->UsePattern(S->CSName, S->CS);
    return S;
}

// The tiling pattern of that name when it has a pattern object; an entry a
// failed construction left behind counts as absent.
TPDFTilingPattern* ColorResTilingPattern(TPDFDocument& Doc, const std::u16string& PatternName) {
    TPDFTilingPattern* T = Doc.FindTilingPattern(WideToAnsi(PatternName));
    if (T == nullptr || T->CS == nullptr || !ColorResSameName(T->TilingPatternName, PatternName))
        return nullptr;
    return T;
}

}  // namespace

int32_t TVelmoPDFImpl::SetFillShader(const std::u16string& ShaderName) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    TPDFShader* S = ColorResUseShader(*FSelDoc, ShaderName);
    if (S == nullptr) return 0;
    P->SetFillShader(S->CSName);
    return 1;
}

int32_t TVelmoPDFImpl::SetLineShader(const std::u16string& ShaderName) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    TPDFShader* S = ColorResUseShader(*FSelDoc, ShaderName);
    if (S == nullptr) return 0;
    P->SetLineShader(S->CSName);
    return 1;
}

// ---------------------------------------------------------------------------
// Tiling patterns

int32_t TVelmoPDFImpl::NewTilingPatternFromCapturedPage(const std::u16string& PatternName,
                                                    int32_t CaptureID) {
    try {
        auto* Capture = static_cast<TPDFCapturedPage*>(
            ColorResOwnedObject(*this, CaptureID, TVPLIDKind::idCapturedPage));
        if (Capture == nullptr || Capture->XObject == nullptr) return 0;
        auto* Form = ObjAs<TPDFStream>(Capture->XObject->Obj());
        if (Form == nullptr) return 0;
        return FSelDoc->NewTilingPattern(WideToAnsi(PatternName), Form) != nullptr ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t TVelmoPDFImpl::SetFillTilingPattern(const std::u16string& PatternName) {
    TPDFPainter* P = Painter();
    TPDFPageTree* Tree = FSelDoc->PageTree();
    TPDFTilingPattern* T = ColorResTilingPattern(*FSelDoc, PatternName);
    if (P == nullptr || Tree == nullptr || T == nullptr) return 0;
    Tree->UsePattern(T->CSName, T->CS);
    P->SetFillPattern(T->CSName);
    return 1;
}

int32_t TVelmoPDFImpl::SetTilingPatternMatrix(const std::u16string& PatternName, double M11, double M12,
                                          double M21, double M22, double MDX, double MDY) {
    TPDFTilingPattern* T = ColorResTilingPattern(*FSelDoc, PatternName);
    if (T == nullptr) return 0;
    T->SetMatrix(M11, M12, M21, M22, MDX, MDY);
    return 1;
}

// ---------------------------------------------------------------------------
// PostScript XObjects

int32_t TVelmoPDFImpl::NewPostScriptXObject(const std::u16string& PS) {
    TPDFIndRef* Ref = FSelDoc->NewPostScriptXObject(TrimA(WideToAnsi(PS)) + "\n");
    return Ref ? ObjectToID(Ref, TVPLIDKind::idReference, FSelDoc) : 0;
}

int32_t TVelmoPDFImpl::DrawPostScriptXObject(int32_t PSRef) {
    auto* Ref =
        static_cast<TPDFIndRef*>(ColorResOwnedObject(*this, PSRef, TVPLIDKind::idReference));
    TPDFPainter* P = Painter();
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (Ref == nullptr || P == nullptr || Tree == nullptr) return 0;
    const std::string Name = MD5DigestToHex(MD5OfString(std::to_string(PSRef)));
    Tree->UseXObject(Name, Ref);
    P->DrawPSXObject(Name);
    return 1;
}

}  // namespace velmo
