// Cuts a page's content stream into tokens and hands each one, in order, to
// a virtual operation. Descendants count or rewrite what they are handed.
// This is the forms library's own tokenizer: it keeps strings, hexadecimal
// strings, dictionary brackets, array brackets and whole inline images
// together, and every other run of characters up to the next delimiter.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/Objects.h"

namespace velmo {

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
    // 1-based position of the next character to read.
    int64_t TokPos = 1;
    int64_t MaxLen = 0;
    std::string_view S;
    int32_t FOptions = 0;

private:
    std::string_view NextToken();
    // The inline image that starts at TokPos (after its BI), up to and
    // including its EI.
    std::string_view InlineImageToken();
};

}  // namespace velmo
