// What the content checks of the fuzz targets read: the operators and
// numbers of a content stream with its literal strings blanked out, so that
// a "nan" or "inf" inside drawn text is not taken for a number.
#pragma once

#include <string>

namespace velmo::fuzz {

inline std::string OperatorsOutsideStrings(const std::string& S) {
    std::string Out;
    int Depth = 0;
    for (size_t I = 0; I < S.size(); ++I) {
        const char C = S[I];
        if (Depth > 0) {
            if (C == '\\') ++I;
            else if (C == '(') ++Depth;
            else if (C == ')') --Depth;
            continue;
        }
        if (C == '(') {
            ++Depth;
            Out += ' ';
            continue;
        }
        Out += C;
    }
    return Out;
}

// True when a number written outside strings is not finite.
inline bool WritesNonFinite(const std::string& Ops) {
    return Ops.find("nan") != std::string::npos || Ops.find("inf") != std::string::npos;
}

}  // namespace velmo::fuzz
