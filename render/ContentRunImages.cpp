// The content interpreter's images: XObjects by name and inline images,
// whose data the scanner must step over.
#include <algorithm>

#include "core/ContentLexer.h"
#include "render/ContentRun.h"
#include "render/ImageDrawing.h"
#include "render/PageDevice.h"

namespace velmo {

using TRun = TPDFRenderer::TContentRun;

// /IM or /ImageMask true before the image's data, decided as the image's
// parser decides it: the full name wins over the abbreviation, and of one
// name given twice the last.
bool TRun::InlineStencil() const {
    const TPDFContentLexer Words(Text, kRenderSyntax);
    const size_t End = std::min(Text.size(), Pos + 4096);
    std::string_view Head = Text.substr(Pos, End - Pos);
    const size_t Id = Head.find("ID");
    if (Id != std::string_view::npos) Head = Head.substr(0, Id);
    bool Stencil = false, FullGiven = false;
    for (size_t K = Head.find('/'); K != std::string_view::npos; K = Head.find('/', K + 1)) {
        size_t P = K + 1;
        while (P < Head.size() && !Words.EndsWord(Head[P])) ++P;
        const std::string_view Key = Head.substr(K, P - K);
        const bool Full = Key == "/ImageMask";
        if ((!Full && Key != "/IM") || (!Full && FullGiven)) continue;
        FullGiven = FullGiven || Full;
        while (P < Head.size() && IsPDFWhitespace(Head[P])) ++P;
        Stencil = Head.substr(P, 4) == "true";
    }
    return Stencil;
}

void TRun::SkipInlineImage() {
    TPDFContentLexer Lex(Text, kRenderSyntax);
    Lex.Seek(Pos);
    Lex.SkipInlineImage();
    Pos = Lex.Position();
    Operands.clear();
}

void TRun::ExecuteImage(TOp Op) {
    if (Op == op_Do) {
        R.DrawXObject(*this, PopString());
        return;
    }
    if (Op != op_BI) return;
    if (RegionPass() && Visible && !GS.Degenerate) {
        double L, T, Rt, B;
        UnitSquareBounds(L, T, Rt, B);
        if (R.PrinterPassSkips(L, T, Rt, B, PlainImage(InlineStencil()))) {
            SkipInlineImage();
            return;
        }
    }
    size_t P = Pos;
    PageDevice.BeginImage(*this);
    if (Visible && InlineStencil()) PrepareStencilPaint();
    if (R.FReadInlineImages &&
        DrawInlineImage(R, Text, P, Resources, Visible ? R.Picasso.get() : nullptr, R.CanvasMat,
                        GS.FillColor) &&
        P > Pos) {
        Pos = P;
        Operands.clear();
    } else {
        SkipInlineImage();
    }
}

}  // namespace velmo
