// HTML-formatted text on the selected page: the four fonts the markup
// switches between, drawing at a position, in a box or through a matrix,
// and measuring. The page painter's HTML renderer lays the markup out; what
// these methods add is the bracket that keeps HTML text apart from the text
// state the host set for plain text, and the caller's units and origin.
#include <cmath>
#include <string>

#include "api/HtmlStateGuard.h"
#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

// A width HTML text can be wrapped at: positive and finite. Anything else
// leaves the painter untouched.
bool HTMLWidthAccepted(double Width) { return Width > 0 && std::isfinite(Width); }

}  // namespace

// ---------------------------------------------------------------------------
// Choosing the fonts

int32_t TVelmoPDFImpl::SetHTMLFontSlot(const std::u16string& FontSet, int32_t FontID, int32_t Slot) {
    auto* Obj = static_cast<TObject*>(IDToObject(FontID, TVPLIDKind::idFont));
    if (Obj == nullptr || !FSelDoc->IsFont(Obj)) return 0;
    auto* Font = dynamic_cast<TPDFFontBase*>(Obj);
    if (Font == nullptr) return 0;
    FSelDoc->SetHTMLFont(WideToAnsi(FontSet), Slot, Font);
    return 1;
}

int32_t TVelmoPDFImpl::SetHTMLNormalFont(const std::u16string& FontSet, int32_t FontID) {
    return SetHTMLFontSlot(FontSet, FontID, 1);
}

int32_t TVelmoPDFImpl::SetHTMLBoldFont(const std::u16string& FontSet, int32_t FontID) {
    return SetHTMLFontSlot(FontSet, FontID, 2);
}

int32_t TVelmoPDFImpl::SetHTMLItalicFont(const std::u16string& FontSet, int32_t FontID) {
    return SetHTMLFontSlot(FontSet, FontID, 3);
}

int32_t TVelmoPDFImpl::SetHTMLBoldItalicFont(const std::u16string& FontSet, int32_t FontID) {
    return SetHTMLFontSlot(FontSet, FontID, 4);
}

// ---------------------------------------------------------------------------
// The bracket

template <typename TResult, typename TCall>
TResult TVelmoPDFImpl::WithHTMLBracket(bool Drawing, const std::u16string& HTMLText, TResult Empty,
                                   TCall&& Call) {
    EnsureFont();
    TPDFPainter* P = Painter();
    if (P == nullptr) return Empty;
    THTMLStateGuard Guard(*P, Drawing);
    if (HTMLText.empty()) return Empty;
    FSelDoc->SetHTMLFonts();
    return Call(*P);
}

// ---------------------------------------------------------------------------
// Drawing

int32_t TVelmoPDFImpl::DrawHTMLText(double Left, double Top, double Width,
                                const std::u16string& HTMLText) {
    if (!HTMLWidthAccepted(Width)) return 0;
    return WithHTMLBracket<int32_t>(true, HTMLText, 1, [&](TPDFPainter& P) {
        P.DrawHTMLText(XToPoints(Left), YToPoints(Top), UnitsToPoints(Width), HTMLText);
        return 1;
    });
}

std::u16string TVelmoPDFImpl::DrawHTMLTextBox(double Left, double Top, double Width, double Height,
                                          const std::u16string& HTMLText) {
    if (!HTMLWidthAccepted(Width)) return {};
    return WithHTMLBracket<std::u16string>(true, HTMLText, {}, [&](TPDFPainter& P) {
        return P.DrawHTMLTextBox(XToPoints(Left), YToPoints(Top), UnitsToPoints(Width),
                                 UnitsToPoints(Height), HTMLText);
    });
}

int32_t TVelmoPDFImpl::DrawHTMLTextMatrix(double Width, const std::u16string& HTMLText, double M11,
                                      double M12, double M21, double M22, double MDX,
                                      double MDY) {
    if (!HTMLWidthAccepted(Width)) return 0;
    return WithHTMLBracket<int32_t>(true, HTMLText, 1, [&](TPDFPainter& P) {
        P.DrawHTMLTextMatrix(UnitsToPoints(Width), HTMLText, M11, M12, M21, M22, MDX, MDY);
        return 1;
    });
}

std::u16string TVelmoPDFImpl::DrawHTMLTextBoxMatrix(double Width, double Height,
                                                const std::u16string& HTMLText, double M11,
                                                double M12, double M21, double M22, double MDX,
                                                double MDY) {
    if (!HTMLWidthAccepted(Width)) return {};
    // The box is mapped onto the unit square the matrix places: a box of no
    // height has none, so nothing is drawn, and all of the text is what did
    // not fit (an empty answer would claim it was drawn).
    const double H = UnitsToPoints(Height);
    if (H == 0 || !std::isfinite(1 / H)) return HTMLText;
    return WithHTMLBracket<std::u16string>(true, HTMLText, {}, [&](TPDFPainter& P) {
        return P.DrawHTMLTextBoxMatrix(UnitsToPoints(Width), H, HTMLText, M11, M12, M21, M22, MDX,
                                       MDY);
    });
}

// ---------------------------------------------------------------------------
// Measuring

double TVelmoPDFImpl::GetHTMLTextHeight(double Width, const std::u16string& HTMLText) {
    if (!HTMLWidthAccepted(Width)) return 0;
    return WithHTMLBracket<double>(false, HTMLText, 0, [&](TPDFPainter& P) {
        return P.GetHTMLTextHeight(UnitsToPoints(Width), HTMLText) * FSelDoc->FScale;
    });
}

double TVelmoPDFImpl::GetHTMLTextWidth(double MaxWidth, const std::u16string& HTMLText) {
    if (!HTMLWidthAccepted(MaxWidth)) return 0;
    return WithHTMLBracket<double>(false, HTMLText, 0, [&](TPDFPainter& P) {
        return P.GetHTMLTextWidth(UnitsToPoints(MaxWidth), HTMLText) * FSelDoc->FScale;
    });
}

int32_t TVelmoPDFImpl::GetHTMLTextLineCount(double Width, const std::u16string& HTMLText) {
    if (!HTMLWidthAccepted(Width)) return 0;
    return WithHTMLBracket<int32_t>(false, HTMLText, 0, [&](TPDFPainter& P) {
        return P.GetHTMLTextLineCount(UnitsToPoints(Width), HTMLText);
    });
}

// ---------------------------------------------------------------------------
// Compatibility items

bool TVelmoPDFImpl::HasCompatibility(int32_t Item) const {
    return FCompatibility.find('[' + std::to_string(Item) + ']') != std::string::npos;
}

}  // namespace velmo
