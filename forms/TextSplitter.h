// Rewrites one content stream into a stream that keeps the text and a
// stream that keeps the graphics. The page tree puts them into two layers,
// graphics first, so that the text can be handled apart from the drawing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document/PageServices.h"
#include "forms/ContentTokenizer.h"

namespace velmo {

class TPDFContentStreamTextSplitter : public TPDFContentStreamTextSplitterBase {
public:
    // Options 900 also takes the font, colour-space and graphics-state
    // selections out of the graphics stream and reads its set-colour
    // operators as RGB.
    explicit TPDFContentStreamTextSplitter(int32_t AOptions) : FOptions(AOptions) {}

    // Appends the text and graphics parts of Source to the two streams.
    // Every token is followed by a blank in both.
    void Process(std::string_view Source) override;

    const std::string& TextStream() const { return FTextStream; }
    const std::string& GraphicsStream() const { return FGraphicsStream; }

private:
    void ProcessToken(std::string_view Tok);

    int32_t FOptions;
    bool FInTextObject = false;
    // Length of the text stream before its last token; -1 before the first.
    int64_t FLastTextPos = -1;
    bool FTextSkipNext = false;
    // Length of the graphics stream before its last name operand (options
    // 900 only); -1 when there is none to take back.
    int64_t FLastNamePos = -1;
};

}  // namespace velmo
