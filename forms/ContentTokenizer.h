// Cuts a page's content stream into tokens and hands each one, in order, to
// a virtual operation. Descendants count or rewrite what they are handed.
// The tokens are those of the shared content lexer (core/ContentLexer.h):
// strings, hexadecimal strings, dictionary brackets, array brackets, and
// every other run of characters up to the next delimiter; whole inline
// images are this library's own.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/ContentLexer.h"
#include "core/Objects.h"

namespace velmo {

// The scanner of the content-stream processors (kProcessorSyntax) and of
// the text extractor (kTextSyntax). It works in place over the content,
// every token is a slice of it, and the last byte is always handed over (a
// final Q right after a closing parenthesis is a token of its own).
class TPDFContentScanner {
public:
    explicit TPDFContentScanner(TPDFContentSyntax Syntax = kProcessorSyntax) : FLexer({}, Syntax) {}

    // Starts over at the beginning of Source, which must outlive the scan.
    void Reset(std::string_view Source) { FLexer.Reset(Source); }
    // The next token; empty at the end of the text.
    std::string_view Next() { return FLexer.NextText(); }
    // After a BI token: the inline image that follows (its dictionary, ID,
    // its data and EI), up to and including its EI; an image whose end
    // cannot be found runs to the end of the text.
    std::string_view InlineImage();
    // Steps past the next "EI", or to the end of the text when there is none.
    void SkipPastEI();

private:
    TPDFContentLexer FLexer;
};

using TPDFProcessTokenEvent = std::function<void(std::string_view Tok)>;

class TPDFContentStreamProcessor : public TObject {
public:
    explicit TPDFContentStreamProcessor(int32_t AOptions) : FOptions(AOptions) {}

    // Tokenizes Source and calls ProcessToken for every token, then once
    // with an empty token. An empty Source calls nothing. An inline image
    // (BI, its dictionary, ID, its data and EI) is handed over as "BI" and
    // then the rest as one token; an image whose end cannot be found runs
    // to the end of the text.
    void Process(std::string_view Source);
    // Fires OnProcessToken. The token lives until the next token is read.
    virtual void ProcessToken(std::string_view Tok);

    TPDFProcessTokenEvent OnProcessToken;

protected:
    TPDFContentScanner FScanner;
    int32_t FOptions = 0;
};

}  // namespace velmo
