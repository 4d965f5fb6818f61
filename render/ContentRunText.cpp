// The content interpreter's text operators: the text state and matrices;
// the glyphs themselves are drawn by the text library through the
// renderer's hooks.
#include <algorithm>
#include <cmath>

#include "render/ContentRun.h"
#include "render/PageDevice.h"

namespace velmo {

using TRun = TPDFRenderer::TContentRun;

void TRun::ShowTextOperands() { PageDevice.ShowText(*this); }

void TRun::NextLine() {
    TPDFXForm T{1, 0, 0, 1, 0, -GS.TextLeading};
    TryMultiplyXForm(T, GS.TLM, GS.TLM);
    GS.TM = GS.TLM;
}

void TRun::ExecuteText(TOp Op) {
    switch (Op) {
        case op_BT:
            GS.TM = GS.TLM = IdentityXForm;
            if (TKorbexPDFLibraryKPLR* L = LibraryDLL())
                L->KPLR_clear_text_clip(R.Picasso->RendererHandle());
            break;
        case op_ET:
            if (TKorbexPDFLibraryKPLR* L = LibraryDLL(); L && GS.TextRenderingMode >= 4)
                L->KPLR_set_text_clip(R.Picasso->RendererHandle());
            break;
        case op_Tc:
            GS.CharSpacing = PopNumber();
            break;
        case op_Tw:
            GS.WordSpacing = PopNumber();
            break;
        case op_Tz:
            GS.TextScaling = PopNumber();
            break;
        case op_TL:
            GS.TextLeading = PopNumber();
            break;
        case op_Ts:
            GS.TextRise = PopNumber();
            break;
        case op_Tr:
            GS.TextRenderingMode = int32_t(std::clamp(std::nearbyint(PopNumber()), -1e6, 1e6));
            break;
        case op_Tf:
            GS.TextSize = PopNumber();
            GS.TextFont = std::string(PopString());
            R.SelectFont(*this);
            break;
        case op_Td:
        case op_TD: {
            const double TY = PopNumber(), TX = PopNumber();
            if (Op == op_TD) GS.TextLeading = -TY;
            TryMultiplyXForm(TPDFXForm{1, 0, 0, 1, TX, TY}, GS.TLM, GS.TLM);
            GS.TM = GS.TLM;
            break;
        }
        case op_Tm:
            GS.TM = GS.TLM = PopMatrix();
            break;
        case op_Tstar:
            NextLine();
            break;
        case op_Tj:
            ArrayCount = 1;
            ShowTextOperands();
            break;
        case op_TJ:
            if (ArrayCount > 0) ShowTextOperands();
            break;
        case op_quote:
            NextLine();
            ArrayCount = 1;
            ShowTextOperands();
            break;
        case op_dquote: {
            NextLine();
            const std::string_view S = PopString();
            GS.CharSpacing = PopNumber();
            GS.WordSpacing = PopNumber();
            Push(S);
            ArrayCount = 1;
            ShowTextOperands();
            break;
        }
        case op_d1:
            UncolouredGlyph = true;
            break;
        default:
            break;
    }
}

}  // namespace velmo
