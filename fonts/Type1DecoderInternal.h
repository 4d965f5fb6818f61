// What the sources of the Type 1 decoder share: small number and token
// helpers, the standard glyph names, and the interpreters' operand stack.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "core/Encodings.h"
#include "core/Glyphs.h"
#include "core/Objects.h"
#include "core/StringHelpers.h"

namespace velmo::type1walk {

inline double Finite(double V) { return std::isfinite(V) ? V : 0.0; }

// Decimal text of a token; a token that is not a whole number gives Default.
inline int64_t TokenInt(std::string_view T, int64_t Default) {
    int64_t V = 0;
    const auto R = std::from_chars(T.data(), T.data() + T.size(), V);
    if (R.ec != std::errc() || R.ptr != T.data() + T.size()) {
        double D = 0;
        const auto R2 = std::from_chars(T.data(), T.data() + T.size(), D);
        if (R2.ec != std::errc() || R2.ptr != T.data() + T.size() || !std::isfinite(D))
            return Default;
        return int64_t(std::clamp(D, -1e15, 1e15));
    }
    return V;
}

inline bool ObjNumber(TPDFObject* O, double& V) {
    if (auto* N = ObjAs<TPDFNumeric>(O)) {
        V = Finite(N->AsDouble());
        return true;
    }
    return false;
}

inline const TPDFCharsetNames& StandardNames() {
    static const TPDFCharsetNames Names = [] {
        TPDFCharsetNames N;
        GetEncodingGlyphNames(peStandard, N);
        return N;
    }();
    return Names;
}

inline std::string Num(double V) { return FormatNumber(V, 6); }

// An operand stack of at most Cap numbers kept inside the interpreter's run,
// so that decoding a glyph allocates nothing. Callers bound their pushes.
template <size_t Cap>
class TFixedStack {
public:
    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    void clear() { FSize = 0; }
    void push_back(double V) { FItems[FSize++] = V; }
    void pop_back() { --FSize; }
    double& back() { return FItems[FSize - 1]; }
    double* data() { return FItems; }
    double* begin() { return FItems; }
    double* end() { return FItems + FSize; }
    double& operator[](size_t K) { return FItems[K]; }
    // Only ever shrinks.
    void resize(size_t N) { FSize = std::min(N, FSize); }
    void erase(double* At) {
        std::copy(At + 1, end(), At);
        --FSize;
    }

private:
    double FItems[Cap];
    size_t FSize = 0;
};

}  // namespace velmo::type1walk
