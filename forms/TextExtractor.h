// Turns the content of one page into text without rendering it: the content
// is read token by token, the text operators move a simplified text state,
// shown strings are decoded through the page's fonts, and blanks and line
// breaks go where the text position jumps. Options 0 give plain text, 2 one
// line per text-showing operator with its position, colour, size and font.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/Objects.h"
#include "document/PageServices.h"

namespace velmo {

class TPDFFontCollection;

class TPDFExtractor : public TPDFExtractorBase {
public:
    // Neither the resources nor the font collection are owned; the
    // collection may be nil (no text is decoded then).
    TPDFExtractor(TPDFDictionary* AResourcesDict, TPDFFontCollection* FontCol);

    void Clear() {}
    // The page text of the content S. Options other than 0 and 2, or no
    // resource dictionary, give an empty text.
    std::u16string ExtractTextW(std::string_view S, int32_t Options) override;

    // The current fill colour as "#RRGGBB"; "#000000" when an extraction
    // begins.
    std::string FontColor;

private:
    friend class TPDFExtraction;
    // O itself, or the object a reference names (through OnFindObject when
    // set); nil for a reference to nothing.
    TPDFObject* FindObject(TPDFObject* O) const;
    // The /BaseFont name of the font resource Name; empty when missing.
    const std::string& BaseFontOf(std::string_view Name);
    // The entry of the font resource Name (a content name token without its
    // "/"); null when missing.
    TPDFObject* FontEntry(std::string_view Name) const;

    TPDFDictionary* FResourcesDict;
    // Font resource name to /BaseFont, filled as fonts are selected.
    std::unordered_map<std::string, std::string> FBaseFonts;
    TPDFFontCollection* FFontCol;
    // The /Font dictionary of the resources, found when an extraction begins.
    TPDFDictionary* FResFont = nullptr;
};

// The last clean-up of an extracted text: a line break, a blank and a line
// break become one line break; three line breaks in a row become one,
// repeatedly (five become one, four two); NUL characters become blanks;
// blanks at both ends go.
std::u16string FinishExtractedText(std::u16string_view Raw);

}  // namespace velmo
