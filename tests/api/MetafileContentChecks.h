// Checks on the content a metafile conversion wrote, shared by the
// metafile oracles and the conversion's fuzz target (no test framework).
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace vpltest::mf {

// True when every "q" of the content has its "Q" and no "Q" comes first.
inline bool ContentBalanced(std::string_view Content) {
    int Depth = 0;
    size_t At = 0;
    while (At < Content.size()) {
        size_t End = Content.find_first_of(" \n\r\t", At);
        if (End == std::string_view::npos) End = Content.size();
        const std::string_view Tok = Content.substr(At, End - At);
        if (Tok == "q") ++Depth;
        if (Tok == "Q" && --Depth < 0) return false;
        At = End + 1;
    }
    return Depth == 0;
}

// True when some token of the content spells a number that is not finite
// ("nan", "inf", "-inf", "1.#INF" and the like).
inline bool ContentHasNonFinite(std::string_view Content) {
    size_t At = 0;
    while (At < Content.size()) {
        size_t End = Content.find_first_of(" \n\r\t[]", At);
        if (End == std::string_view::npos) End = Content.size();
        std::string Tok(Content.substr(At, End - At));
        At = End + 1;
        if (Tok.empty() || Tok[0] == '/' || Tok[0] == '(' || Tok[0] == '<') continue;
        for (char& C : Tok) C = char(std::tolower(uint8_t(C)));
        const bool Numeric = Tok[0] == '-' || Tok[0] == '+' || Tok[0] == '.' ||
                             (Tok[0] >= '0' && Tok[0] <= '9');
        if (Tok == "nan" || Tok == "inf" || Tok == "infinity" ||
            (Numeric && (Tok.find("nan") != std::string::npos || Tok.find("inf") != std::string::npos ||
                         Tok.find("#") != std::string::npos)))
            return true;
    }
    return false;
}

}  // namespace vpltest::mf
