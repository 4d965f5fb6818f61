// The label a page label dictionary of `qpdf --json` (a page's "label")
// stands for, written out the way a viewer shows it.
#pragma once

#include <cmath>
#include <string>

#include "core/TextStrings.h"
#include "core/Unicode.h"
#include "tests/support/MiniJson.h"

namespace qpdf_labels {

using Json = vpltest::JsonValue;

inline std::string Numeral(const std::string& Style, long long N) {
    const std::string Decimal = std::to_string(N);
    if (Style == "D" || N < 1) return Decimal;
    std::string Out;
    if (Style == "A" || Style == "a") {
        const long long Repeat = (N - 1) / 26 + 1;
        if (Repeat > 256) return Decimal;
        Out.assign(static_cast<size_t>(Repeat), static_cast<char>((Style == "A" ? 'A' : 'a') + (N - 1) % 26));
        return Out;
    }
    if (N / 1000 > 256) return Decimal;
    Out.assign(static_cast<size_t>(N / 1000), 'M');
    static const char* const Hundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
    static const char* const Tens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char* const Units[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    Out += Hundreds[N / 100 % 10];
    Out += Tens[N / 10 % 10];
    Out += Units[N % 10];
    if (Out.size() > 256) return Decimal;
    if (Style == "r")
        for (char& C : Out) C = static_cast<char>(C - 'A' + 'a');
    return Out;
}

// The label qpdf's dictionary stands for; Ok false for a style this
// formatter does not know.
inline std::string FormatLabel(const Json& Label, bool& Ok) {
    Ok = true;
    std::string Prefix;
    if (const Json* P = Label.Get("/P"); P && P->kind == Json::String) {
        if (P->text.rfind("u:", 0) == 0) {
            Prefix = P->text.substr(2);
        } else if (P->text.rfind("b:", 0) == 0) {
            std::string Bytes;
            for (size_t i = 2; i + 1 < P->text.size(); i += 2)
                Bytes += static_cast<char>(std::stoi(P->text.substr(i, 2), nullptr, 16));
            Prefix = velmo::WideToUTF8(velmo::PDFTextStringToWideString(Bytes));
        }
    }
    const Json* S = Label.Get("/S");
    if (S == nullptr) return Prefix;
    const Json* St = Label.Get("/St");
    const long long N = St && St->kind == Json::Number ? std::llround(St->number) : 1;
    const std::string Style = S->kind == Json::String && S->text.size() > 1 ? S->text.substr(1) : "";
    if (Style != "D" && Style != "R" && Style != "r" && Style != "A" && Style != "a") {
        Ok = false;
        return {};
    }
    return Prefix + Numeral(Style, N);
}

}  // namespace qpdf_labels
