// Strings and names of qpdf's JSON (version 2) as text, shared by the tests
// that compare with qpdf's view of a file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Unicode.h"
#include "tests/support/MiniJson.h"

namespace vpltest {

// The bytes of a hexadecimal text ("b:" values).
inline std::string QpdfHexBytes(const std::string& Hex) {
    std::string Out;
    for (size_t I = 0; I + 1 < Hex.size(); I += 2)
        Out += char(std::strtol(Hex.substr(I, 2).c_str(), nullptr, 16));
    return Out;
}

// A name as qpdf writes it ("/A#20B") without the slash and the escapes.
inline std::string QpdfNameText(const std::string& N) {
    std::string Out;
    for (size_t I = 1; I < N.size(); ++I) {
        if (N[I] == '#' && I + 2 < N.size()) {
            Out += char(std::strtol(N.substr(I + 1, 2).c_str(), nullptr, 16));
            I += 2;
        } else {
            Out += N[I];
        }
    }
    return Out;
}

// A string or name as text: "u:" text as it is, "b:" bytes (UTF-16 with its
// mark decoded to UTF-8, other bytes as they are), names without the slash
// and their escapes. False for anything else. Binary tells the caller that
// the value was "b:" bytes without the UTF-16 mark.
inline bool QpdfScalarText(const JsonValue& V, std::string& Out, bool* Binary = nullptr) {
    if (Binary) *Binary = false;
    if (!V.IsString()) return false;
    const std::string& S = V.text;
    if (S.rfind("u:", 0) == 0) {
        Out = S.substr(2);
        return true;
    }
    if (S.rfind("b:", 0) == 0) {
        const std::string B = QpdfHexBytes(S.substr(2));
        if (B.size() >= 2 && uint8_t(B[0]) == 0xFE && uint8_t(B[1]) == 0xFF) {
            std::u16string W;
            for (size_t I = 2; I + 1 < B.size(); I += 2)
                W += char16_t((uint8_t(B[I]) << 8) | uint8_t(B[I + 1]));
            Out = velmo::WideToUTF8(W);
        } else {
            Out = B;
            if (Binary) *Binary = true;
        }
        return true;
    }
    if (S.rfind("/", 0) == 0) {
        Out = QpdfNameText(S);
        return true;
    }
    return false;
}

}  // namespace vpltest
