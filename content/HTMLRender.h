// The renderer of HTML-formatted page text: walks the parser's elements,
// keeps the style stack and the running state, places words on lines and
// emits each line through the painter (HTMLLayout.cpp holds the line engine).
// When a box overflows, the state needed to go on is written in front of the
// unrendered rest so a later call continues where this one stopped.
//
// Markup is untrusted: every number read from it is kept finite, a state
// block may name only fonts of the document and only as many style items as
// its text can hold, and layout always comes to an end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/HTMLParser.h"
#include "content/Painter.h"

namespace velmo {

// One entry of the style stack.
struct THTMLStackItem {
    TPDFFontBase* AFont = nullptr;  // not owned
    double ASize = 10;
    std::string AColor;      // colour text (see ResolveHTMLColor)
    std::string ABackColor;  // empty for none
    TPDFUnderlineStyle Underlined = usNone;
    uint32_t AFlags = 0;  // 1 rounded background, 2 superscript, 4 subscript
    double ASpacing = 0;  // line spacing added below each line
    std::string StyleExtra;  // "<link>target</link>"
};

// One run of text in one style on the current line.
struct THTMLTextBlock {
    TPDFFontBase* AFont = nullptr;  // not owned
    double ASize = 0;
    std::u16string AText;
    double AXPos = 0;  // x of the run before alignment
    double AYPos = 0;  // y of the line's upper edge
    double AWidth = 0;
    std::string AColor;
    TPDFUnderlineStyle Underlined = usNone;
    std::string ABackColor;
    uint32_t AFlags = 0;
    double ASpacing = 0;
    bool SoftHyphen = false;
    std::string StyleExtra;
};

// A colour text resolved: a known colour name becomes "##RRGGBB"; anything
// else is the text unchanged.
std::string ResolveHTMLColor(std::string_view Color);

class THTMLRenderer : public TObject {
public:
    explicit THTMLRenderer(TPDFPainter* Painter);

    // Lays out (and unless Test draws) HTMLText with Settings. MaxHeight below
    // 0.1 means no limit. Extra receives the continuation text when the text
    // does not fit, else is emptied. Returns the height used.
    double Render(std::u16string_view HTMLText, const THTMLSettings& Settings, bool Test,
                  double MaxHeight, std::u16string& Extra);

    double RenderedWidth() const { return FRenderedWidth; }
    int32_t RenderedLineCount() const { return FRenderedLineCount; }
    double LastMaxDescent() const { return FLastMaxDescent; }

private:
    enum TListKind : uint8_t { lkNone, lkOrdered, lkUnordered };

    TPDFPainter* FPainter;
    std::unique_ptr<THTMLParser> FParser;
    double FRenderedWidth = 0;
    int32_t FRenderedLineCount = 0;
    double FLastMaxDescent = 0;

    // ---- State of one rendering ----
    THTMLSettings S;
    bool FTest = false;
    bool FNoLimit = false;  // no height limit was given
    double FMaxHeight = 0;
    std::vector<THTMLStackItem> FStack;
    std::string FExtras;
    uint32_t FFlags = 0;
    TPDFAlignment FAlign = paLeft;
    TListKind FList = lkNone;
    double FListIndent = 0;
    int32_t FListCounter = 1;
    bool FMarkerPending = false;
    double X = 0, Y = 0;
    bool FFirstPara = true, FAfterPara = false, FStop = false;
    std::vector<THTMLTextBlock> FLine;
    std::u16string* FExtra = nullptr;

    // Glyph widths of each font in thousandths, filled as characters are met.
    std::unordered_map<const TPDFFontBase*, std::unordered_map<char16_t, int32_t>> FWidths;
    TPDFFontBase* FCachedFont = nullptr;
    std::unordered_map<char16_t, int32_t>* FCachedWidths = nullptr;

    // ---- HTMLRender.cpp ----
    const THTMLStackItem& Top() const { return FStack.back(); }
    void Push(THTMLStackItem Item, bool HasExtras);
    void Pop();
    void ApplyTag(const THTMLTag& Tag, size_t Index);
    void StartList(TListKind Kind, bool Emit);
    void EndList();
    void ApplyTextColor(std::string_view Color);
    void ApplyFillColor(std::string_view Color);
    void ApplyLineColor(std::string_view Color);
    double LineStart() const { return S.Left + FListIndent; }
    std::u16string StateText() const;
    void ReadState(std::u16string_view HTMLText);
    TPDFFontBase* FontOfHandle(uint32_t Handle) const;

    // ---- HTMLLayout.cpp ----
    // Running measure of a text in the selected font: glyph thousandths,
    // characters and spaces, turned into a width as the painter measures.
    struct TMeasure {
        int64_t Glyphs = 0;
        int64_t Chars = 0;
        int64_t Spaces = 0;
    };
    int32_t GlyphWidth(char16_t C);
    void AddMeasure(TMeasure& M, std::u16string_view Text);
    double MeasureWidth(const TMeasure& M) const;
    double Measure(std::u16string_view Text);
    THTMLTextBlock NewBlock() const;
    void PlaceWords(THTMLWords& Words, bool HyphenAfter);
    bool SoftHyphenAfter(size_t Index) const;
    void EmitLine();
    void MarkSoftHyphen(size_t Index);
    void AddBlankBlock();
    void AddLink(const THTMLTextBlock& Block, double X, double W, double H);
};

}  // namespace velmo
