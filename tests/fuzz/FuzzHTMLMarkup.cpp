// HTML-formatted text through the painter: the first bytes pick the box
// (width, height, line spacing, font size) and the fonts, the rest is the
// markup (Latin-1, a few bytes standing for characters beyond it), which may
// carry state blocks of its own. The markup is measured and then drawn box
// after box, each continuation fed back, until nothing is left. The text
// must come to its end within (input length + 1) boxes, the measures must be
// finite, and the content must hold no "nan" or "inf" outside its strings.
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "content/Painter.h"
#include "tests/fuzz/ContentText.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

// Widths by character; a second kind has wider glyphs, a deeper descent and
// characters of no width at all (as marks have).
class THTMLFont : public TPDFFontBase {
public:
    THTMLFont(std::string_view Name, int Kind) : TPDFFontBase(nullptr, Name), FKind(Kind) {
        FBound = {-50, Kind == 1 ? 1100 : 900, 1000, Kind == 1 ? -400 : -200};
        FAscent = 800;
        FDescent = -200;
    }
    int32_t CharWidth(int32_t C) override {
        if (FKind == 1 && (C == 'i' || (C >= 0x300 && C < 0x370))) return 0;
        return C == ' ' ? 250 : 300 + (C % 5) * 150 + FKind * 200;
    }
    std::string GetCharacterCodes(std::u16string_view Text) override {
        std::string Out;
        for (char16_t C : Text) Out += char(C & 0xFF);
        return Out;
    }

private:
    int FKind;
};

// Characters the Latin-1 bytes cannot give: a lone surrogate, a CJK
// ideograph, a mark of no width, the byte-order mark and a line separator.
char16_t HTMLUnit(uint8_t B) {
    static const char16_t Extra[] = {0xD800, 0x4E00, 0x0301, 0xFEFF, 0x2028};
    if (B >= 1 && B <= std::size(Extra)) return Extra[B - 1];
    return char16_t(B);
}

void CheckHTMLContent(const std::string& Content) {
    const std::string Ops = OperatorsOutsideStrings(Content);
    if (WritesNonFinite(Ops)) std::abort();
}

}  // namespace

void HTMLMarkup(std::string_view Data) {
    if (Data.size() < 4) return;
    static const double Widths[] = {0.5, 3, 8, 20, 45, 120, 400, 1e-6};
    static const double Heights[] = {0.5, 6, 13, 30, 80, 250, 1e-6, 1000};
    static const double Spacings[] = {0, 2, -3, 40};
    static const double Sizes[] = {10, 1, 36, 0.01};
    const uint8_t Box = uint8_t(Data[0]), Style = uint8_t(Data[1]);
    const double Width = Widths[Box & 7];
    const double Height = Heights[(Box >> 3) & 7];
    const double Left = (Box >> 6) * 17.5;

    THTMLFont Fonts[] = {THTMLFont("F1", 0), THTMLFont("F2", 1)};
    TPDFPainter P(nullptr);
    P.PDFPrecNum = 4;
    P.SelectFont(&Fonts[0], Sizes[Style & 3]);
    P.SetTextSpacing(Spacings[(Style >> 2) & 3]);
    P.SetHTMLNormalFont(&Fonts[0]);
    P.SetHTMLBoldFont(&Fonts[(Style >> 4) & 1]);
    P.SetHTMLItalicFont(&Fonts[(Style >> 5) & 1]);
    P.SetHTMLBoldItalicFont(&Fonts[1]);
    if (Style & 0x40) P.SetHTMLTagEquivalent("strong", "b");
    if (Style & 0x80) P.SetHTMLTagEquivalent("em", "i");

    std::u16string Text;
    for (char C : Data.substr(2)) Text += HTMLUnit(uint8_t(C));

    const double H = P.GetHTMLTextHeight(Width, Text);
    const double HD = P.GetHTMLTextHeightWithDescent(Width, Text);
    const double W = P.GetHTMLTextWidth(Width, Text);
    if (!std::isfinite(H) || !std::isfinite(HD) || !std::isfinite(W)) std::abort();
    (void)P.GetHTMLTextLineCount(Width, Text);
    if (!P.FSourceStream.empty()) std::abort();  // measuring writes nothing

    // Every box takes at least one character of the text, so the text
    // ends within one box per character and one more.
    const size_t Length = Text.size();
    size_t Boxes = 0;
    while (!Text.empty()) {
        if (++Boxes > Length + 1) std::abort();
        Text = P.DrawHTMLTextBox(Left, 700, Width, Height, Text);
        CheckHTMLContent(P.FSourceStream);
        P.FSourceStream.clear();
    }
}

VPL_FUZZ_TARGET(html_markup, HTMLMarkup);

}  // namespace velmo::fuzz
