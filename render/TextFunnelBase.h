// The sink of a text-extraction render pass. The renderer owns one funnel and
// hands it every shown text run and, when asked, every image drawn. The
// collecting funnel lives in the forms library, above this one; it derives
// from this base and reaches the renderer as a factory of its services
// (RenderServices.h). Without the factory the base serves: it keeps the
// options but drops every run and image.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Objects.h"
#include "core/StringList.h"
#include "core/XForm.h"
#include "document/ExtractionOptions.h"

namespace velmo {

// Colour of a text run as the renderer reports it.
struct TPDFTextColor {
    // "#RRGGBB" in upper-case hex, or "CCMMYYKK" without "#" for CMYK text
    // when the funnel's OutputCMYK is set.
    std::string HexColor;
    // The same colour as components from 0 to 1 (three or four).
    std::vector<double> Color;
};

// An image drawn on the page, reported when the funnel needs images.
struct TPDFTextFunnelImage {
    std::string XObjectName;         // resource name with its leading "/"
    std::string XObjectObjRef;       // the image object's reference as text
    TPDFDoublePoint P1, P2, P3, P4;  // corners in page space
};

// The text items extracted from one page as callers below the forms library
// read them: indexes are 1-based, out of range means below 1 or above the
// count. The forms library's text list derives from it; this base is an
// empty list.
class TPDFTextListBase : public TObject {
public:
    virtual int32_t TextCount() const { return 0; }
    // Empty when out of range.
    virtual std::u16string TextString(int32_t TextIndex) const { return {}; }
    // Corner value BoundsIndex (1 to 8: X1, Y1 .. X4, Y4, page space); -1 when
    // either index is out of range.
    virtual double TextBounds(int32_t TextIndex, int32_t BoundsIndex) const { return -1; }
    virtual std::string TextFontName(int32_t TextIndex) const { return {}; }
    // -1 when out of range.
    virtual double TextFontSize(int32_t TextIndex) const { return -1; }
    // Number of colour components; -1 when out of range.
    virtual int32_t TextColorType(int32_t TextIndex) const { return -1; }
    // Component ColorComponent (1-based); -1 when either index is out of range.
    virtual double TextColor(int32_t TextIndex, int32_t ColorComponent) const { return -1; }
    // Width of character Position (1-based); -1 when out of range.
    virtual double TextCharWidth(int32_t TextIndex, int32_t Position) const { return -1; }
    // The item's text-block record; empty when Index is out of range.
    virtual std::u16string TextBlockAsString(int32_t Index, int32_t Origin, double PageWidth,
                                             double PageHeight, double Scale) const {
        return {};
    }
};

class TPDFTextFunnelBase : public TObject {
public:
    // Options the renderer reads while it feeds the funnel.
    bool FSplitWords = false;
    bool FSplitOnDoubleSpace = false;
    bool FIgnoreDescenders = false;
    bool FOutputNonAscii = false;
    bool FOutputCMYK = false;
    // The renderer reports images only when this is set.
    bool FNeedImages = false;
    // Whether the next run may join earlier text; SetNextMatch sets it.
    bool FMatch = true;

    bool SplitWords() const { return FSplitWords; }
    bool SplitOnDoubleSpace() const { return FSplitOnDoubleSpace; }
    bool IgnoreDescenders() const { return FIgnoreDescenders; }
    bool OutputNonAscii() const { return FOutputNonAscii; }
    bool OutputCMYK() const { return FOutputCMYK; }
    bool NeedImages() const { return FNeedImages; }
    void SetNeedImages() { FNeedImages = true; }

    // Empties the collected text and images; options stay. Called when a
    // text-extraction pass begins.
    virtual void Clear() {}
    // One text run. Matrix maps the run's text space to page space; X, Y are
    // the run's origin in text space (Y the lower edge of its box: descent
    // plus rise), Width and Height its extent there, FontSize the font size.
    // Offsets holds the text-space x of the start of each character, at least
    // one per character of Text.
    virtual void AddText(const TPDFXForm& Matrix, std::u16string_view Text,
                         const TPDFTextColor& Color, std::string_view FontName, double FontSize,
                         double X, double Y, double Width, double Height,
                         std::span<const double> Offsets) {}
    virtual void AddImage(const TPDFTextFunnelImage& Image) {}
    // False where a new run must not join the text before it.
    virtual void SetNextMatch(bool Match) { FMatch = Match; }

    // ---- Set by the caller before a pass or before an output ----
    // Page size in points, the output origin (0 bottom left, 1 top left,
    // 2 top right, 3 bottom right) and the output scale factor.
    virtual void SetPageSize(double PageWidth, double PageHeight) {}
    virtual void SetOrigin(int32_t Origin) {}
    virtual void SetScale(double Scale) {}
    virtual void SetSplitWords(bool Value) { FSplitWords = Value; }
    // Adds a line of character widths after each CSV record.
    virtual void SetOutputWidths(bool Value) {}
    // For plain text, where no block's style is written: a run that goes on
    // where the last text ended, closer than a word gap, joins it whatever
    // its font or colour.
    virtual void SetWordsAcrossStyles(bool Value) {}
    // Takes the document's extraction options: the word gap, the joining,
    // dropping and sorting flags and the layout scale factors, and the area
    // when HasArea is set. SplitOnDoubleSpace and TrimCharsOutsideArea are
    // taken only for page text (ForPageText), not for text-block lists.
    virtual void SetExtractionOptions(const TVPLExtractionOptions& Options, bool ForPageText) {
        FIgnoreDescenders = Options.IgnoreDescenders;
        FOutputNonAscii = Options.OutputNonAscii;
        FOutputCMYK = Options.OutputCMYK;
        if (ForPageText) FSplitOnDoubleSpace = Options.SplitOnDoubleSpace;
    }
    // Limits collection to a rectangle in page space (y upwards; Top above
    // Top - Height).
    virtual void SetArea(double Left, double Top, double Width, double Height) {}

    // ---- Outputs, after a pass ----
    // A new list with one item per block; the caller owns it. This base
    // gives an empty list.
    virtual std::unique_ptr<TPDFTextListBase> GetTextList() {
        return std::make_unique<TPDFTextListBase>();
    }
    // One comma-separated record per block.
    virtual std::u16string GetCSV() { return {}; }
    // Each block's text on a line of its own.
    virtual std::u16string GetRawText() { return {}; }
    // Links the blocks into lines; CreateTextLines needs it just before.
    virtual void SetTokenAdjacency() {}
    // The page's text laid out on a character grid.
    virtual std::u16string CreateTextLines() { return {}; }
    // The texts (UTF-8) of the blocks, and the descriptions of the images,
    // inside a rectangle in page space (y upwards); with Partial an entry
    // counts when any corner is inside, else when all four are. List is
    // cleared first.
    virtual void GetTextInArea(double Left, double Top, double Width, double Height,
                               TVelmoPDFStringList& List, bool Partial) {
        List.Clear();
    }
    virtual void GetImagesInArea(double Left, double Top, double Width, double Height,
                                 TVelmoPDFStringList& List, bool Partial) {
        List.Clear();
    }
};

// How page-text option Option (3 .. 8) sets a funnel up: the same on every
// road that reads a page's text, in memory or in place.
inline void SetUpPageTextFunnel(TPDFTextFunnelBase& Funnel, int32_t Option) {
    Funnel.SetSplitWords(Option == 4 || Option == 6);
    Funnel.SetOutputWidths(Option == 5 || Option == 6);
    Funnel.SetWordsAcrossStyles(Option == 8);
}
// The extraction options of page-text option Option: text lines (7) are
// laid out from the text alone.
inline TVPLExtractionOptions PageTextOptions(TVPLExtractionOptions O, int32_t Option) {
    if (Option == 7) O.IgnoreFont = O.IgnoreColor = O.IgnoreBlocks = O.IgnoreDescenders = true;
    return O;
}

// Makes the collecting funnel of the forms library (see RenderServices.h).
using TPDFTextFunnelFactory = std::function<std::unique_ptr<TPDFTextFunnelBase>()>;

}  // namespace velmo
