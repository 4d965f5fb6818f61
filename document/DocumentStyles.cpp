// Named text styles, and the look-ups of the separation colours and shading
// patterns text can be painted with.
#include "document/Document.h"
#include "document/PageServices.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

// The text modes that stroke glyph outlines use the line settings.
bool StrokesGlyphs(int32_t Mode) { return Mode == 1 || Mode == 2 || Mode == 5 || Mode == 6; }

}  // namespace

int32_t TPDFDocument::FindStyle(std::string_view Style) const {
    for (size_t I = 0; I < FStyles.size(); ++I)
        if (FStyles[I].StyleName == Style) return int32_t(I);
    return -1;
}

void TPDFDocument::SaveStyle(std::string_view Style) {
    const TPDFPainterBase* P = FPageTree ? FPageTree->Painter() : nullptr;
    if (P == nullptr) return;
    TPDFStyle S;
    S.StyleName.assign(Style);
    S.Font = P->SelFont();
    S.FontSize = P->TextSize();
    S.FontColor = P->TextColor();
    S.TextAlign = P->TextAlign();
    S.TextScaling = P->TextScaling();
    S.TextCharSpacing = P->TextCharSpacing();
    S.TextWordSpacing = P->TextWordSpacing();
    S.TextSpacing = P->TextSpacing();
    S.TextHighlight = P->TextHighlight();
    S.TextUnderline = P->TextUnderline();
    S.TextHighlightColor = P->HighlightColor();
    S.TextUnderlineColor = P->UnderlineColor();
    S.TextUnderlineDashOn = P->TextUnderlineDashOn();
    S.TextUnderlineDashOff = P->TextUnderlineDashOff();
    S.TextMode = P->GetTextMode();
    S.LineColor = P->LineColor();
    S.LineWidth = P->GetLineWidth();
    S.LineDash = P->LineDash();
    S.TextRise = P->TextRise();
    S.UnderlineWidth = P->UnderlineWidth();
    S.UnderlineDistance = P->UnderlineDistance();
    S.UseKerning = P->UseKerning();
    S.UnderlineCustomDash = P->TextUnderlineCustomDash();
    const int32_t At = FindStyle(Style);
    if (At >= 0)
        FStyles[size_t(At)] = std::move(S);
    else
        FStyles.push_back(std::move(S));
}

bool TPDFDocument::ApplyStyle(std::string_view Style) {
    const int32_t At = FindStyle(Style);
    if (At < 0) return false;
    TPDFPainterBase* P = FPageTree ? FPageTree->Painter() : nullptr;
    if (P == nullptr) return true;
    const TPDFStyle& S = FStyles[size_t(At)];
    // Without a font of its own (or with one the document no longer holds)
    // the style keeps the writer's font and size.
    if (S.Font != nullptr && IsFont(S.Font)) {
        FPageTree->UseFont(S.Font);
        P->SelectFont(S.Font, S.FontSize);
    }
    P->SetTextColor(S.FontColor);
    P->SetTextAlign(S.TextAlign);
    P->SetTextScaling(S.TextScaling);
    P->SetTextCharSpacing(S.TextCharSpacing);
    P->SetTextWordSpacing(S.TextWordSpacing);
    P->SetTextSpacing(S.TextSpacing);
    P->SetTextHighlight(S.TextHighlight);
    P->SetTextUnderline(S.TextUnderline);
    P->SetHighlightColor(S.TextHighlightColor);
    P->SetUnderlineColor(S.TextUnderlineColor);
    P->SetUnderlineDash(S.TextUnderlineDashOn, S.TextUnderlineDashOff);
    P->SetTextMode(S.TextMode);
    if (StrokesGlyphs(S.TextMode)) {
        P->SetLineColor(S.LineColor);
        P->SetLineWidth(S.LineWidth);
        P->SetLineDash(S.LineDash);
    }
    P->SetTextRise(S.TextRise);
    P->SetUnderlineWidth(S.UnderlineWidth);
    P->SetUnderlineDistance(S.UnderlineDistance);
    P->SetUseKerning(S.UseKerning);
    // Setting a custom dash also makes the underline dashed; the dash set
    // above has already cleared any custom dash the writer had.
    if (!S.UnderlineCustomDash.empty()) P->SetUnderlineCustomDashFull(S.UnderlineCustomDash);
    return true;
}

bool TPDFDocument::RemoveStyle(std::string_view Style) {
    const int32_t At = FindStyle(Style);
    if (At < 0) return false;
    FStyles.erase(FStyles.begin() + At);
    return true;
}

bool TPDFDocument::FindSeparation(std::string_view ColorName, TPDFSeparationColor& Color) const {
    for (const TPDFSeparationColor& C : FSeparationColors)
        if (C.ColorName == ColorName) {
            Color = C;
            return true;
        }
    // The record must not pass for the colour asked for.
    Color = TPDFSeparationColor{};
    if (ColorName.empty()) Color.ColorName = std::string(1, ' ');
    return false;
}

TPDFShader* TPDFDocument::FindShader(std::string_view ShaderName) const {
    for (const auto& S : FShaders)
        if (S && S->ShaderName == ShaderName) return S.get();
    return nullptr;
}

}  // namespace velmo
