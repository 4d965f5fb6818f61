#include "core/ContentLexer.h"

namespace velmo {

void TPDFContentLexer::SkipDictionary() {
    const size_t Len = FText.size();
    const char* const Text = FText.data();
    // Nesting is counted, not recursed into: a hostile run of "<<" costs
    // one pass like any other bytes.
    size_t Depth = 1;
    while (FPos < Len) {
        const char C = Text[FPos];
        if (C == '(') {
            // A string may hold ">>" or unbalanced brackets of its own.
            FPos = pdflex::LiteralStringEnd(FText, FPos + 1);
        } else if (C == '<') {
            if (FPos + 1 < Len && Text[FPos + 1] == '<') {
                ++Depth;
                FPos += 2;
            } else {
                // A hexadecimal string: its '>' is no half of a ">>".
                FPos = pdflex::HexStringEnd(FText, FPos + 1);
            }
        } else if (C == '>' && FPos + 1 < Len && Text[FPos + 1] == '>') {
            FPos += 2;
            if (--Depth == 0) return;
        } else {
            ++FPos;
        }
    }
}

std::string_view TPDFContentLexer::SkipInlineImage() {
    const size_t Len = FText.size();
    const size_t Start = FPos;
    size_t P = FPos;
    FPos = Len;
    while (P + 1 < Len) {
        const size_t E = FText.find("EI", P);
        if (E == std::string_view::npos) break;
        if (E > 0 && IsPDFWhitespace(FText[E - 1]) &&
            (E + 2 >= Len || IsPDFWhitespace(FText[E + 2]))) {
            FPos = E + 2;
            break;
        }
        P = E + 1;
    }
    return FText.substr(Start, FPos - Start);
}

}  // namespace velmo
