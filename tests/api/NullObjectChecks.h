// Objects written as null: the numbers of a file of ours whose whole object
// is null, and the objects qpdf reads in a file (null or not), so that a
// test can tell a null written where the input had an object.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestSupport.h"

namespace vpltest {

// Numbers of the objects of Pdf (bytes written by the engine) whose text
// is null alone.
inline std::vector<int> NullObjectNumbers(std::string_view Pdf) {
    auto white = [](char C) {
        return C == ' ' || C == '\n' || C == '\r' || C == '\t' || C == '\f' || C == '\0';
    };
    auto digit = [](char C) { return C >= '0' && C <= '9'; };
    std::vector<int> Out;
    for (size_t At = Pdf.find("null"); At != std::string_view::npos;
         At = Pdf.find("null", At + 4)) {
        size_t E = At + 4;
        while (E < Pdf.size() && white(Pdf[E])) ++E;
        if (Pdf.compare(E, 6, "endobj") != 0) continue;
        size_t B = At;
        while (B > 0 && white(Pdf[B - 1])) --B;
        if (B < 3 || Pdf.compare(B - 3, 3, "obj") != 0) continue;
        B -= 3;
        auto number = [&](size_t& P) {  // backwards over blanks and digits
            while (P > 0 && white(Pdf[P - 1])) --P;
            const size_t End = P;
            while (P > 0 && digit(Pdf[P - 1])) --P;
            return P < End ? std::string(Pdf.substr(P, End - P)) : std::string();
        };
        number(B);
        const std::string Num = number(B);
        if (Num.empty() || Num.size() > 9 || (B > 0 && !white(Pdf[B - 1]))) continue;
        Out.push_back(std::stoi(Num));
    }
    return Out;
}

// qpdf's reading of File: for each object it lists, whether its value is
// null (or a cross-reference stream). Empty when qpdf cannot read the
// file. The run is cached.
inline std::map<int, bool> QpdfObjectsNull(const std::filesystem::path& File) {
    const CommandResult R = CachedToolRun(
        {"qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=none", File.string()}, 120,
        {File});
    std::map<int, bool> Out;
    if (R.exitCode != 0 && R.exitCode != 3) return Out;
    const std::string_view J = R.out;
    for (size_t At = J.find("\"obj:"); At != std::string_view::npos;
         At = J.find("\"obj:", At + 5)) {
        const int Num = std::atoi(J.data() + At + 5);
        size_t V = J.find('{', At);
        if (V == std::string_view::npos) break;
        ++V;
        while (V < J.size() && (J[V] == ' ' || J[V] == '\n' || J[V] == '\r' || J[V] == '\t')) ++V;
        // A cross-reference stream is the file's layout, not an object a
        // rewrite carries: it counts as nothing.
        const size_t Next = J.find("\"obj:", V);
        const std::string_view Body =
            J.substr(V, Next == std::string_view::npos ? J.npos : Next - V);
        Out[Num] = J.compare(V, 13, "\"value\": null") == 0 ||
                   (J.compare(V, 8, "\"stream\"") == 0 &&
                    Body.find("\"/Type\": \"/XRef\"") != std::string_view::npos);
    }
    return Out;
}

}  // namespace vpltest
