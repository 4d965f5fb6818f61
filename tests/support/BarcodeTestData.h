// Test data and readers shared by the barcode read-back tests: texts that
// fill a Data Matrix size exactly, byte runs for PDF417, and zint's bar
// pattern dump as rows of '0' and '1'.
#pragma once

#include <cctype>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace vpltest {

// A text of exactly Count Data Matrix ASCII codewords: digit pairs,
// letters, bytes above 127 (two codewords each) and punctuation.
inline std::string DmTextOfCodewords(int Count, int Seed) {
    static const char* const pieces[] = {"12", "a", "\xC9", "Q", "34", "~", "\x80", " ", "\xFF"};
    std::string t;
    for (int i = Seed; Count > 0; ++i) {
        std::string p = pieces[i % std::size(pieces)];
        int cost = uint8_t(p[0]) >= 128 ? 2 : 1;
        if (cost > Count) p = "b", cost = 1;
        t += p;
        Count -= cost;
    }
    return t;
}

// N bytes that run through every value.
inline std::string SpreadBytes(int N) {
    std::string R;
    for (int I = 0; I < N; ++I) R += char((I * 37 + 11) & 0xFF);
    return R;
}

// The rows of zint's pattern dump for Data as strings of '0' and '1'
// (empty when zint fails).
inline std::vector<std::string> ZintRows(const std::string& Symbology, const std::string& Data) {
    auto R = RunCommand({"zint", "-b", Symbology, "--dump", "-d", Data}, 30);
    if (R.exitCode != 0) return {};
    std::vector<std::string> Rows(1);
    for (char C : R.out) {
        if (C == '\n') {
            if (!Rows.back().empty()) Rows.emplace_back();
        } else if (std::isxdigit(uint8_t(C))) {
            const int V = std::stoi(std::string(1, C), nullptr, 16);
            for (int b = 3; b >= 0; --b) Rows.back() += char('0' + ((V >> b) & 1));
        }
    }
    if (Rows.back().empty()) Rows.pop_back();
    return Rows;
}

}  // namespace vpltest
