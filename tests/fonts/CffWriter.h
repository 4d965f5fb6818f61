// Bare CFF programs made in the tests: name-keyed fonts with their glyph
// names in the String INDEX, and CID-keyed fonts with one Font DICT per
// entry of FDMatrices, each FontMatrix given as text ("0.001 0 0 0.001 0
// 0") or left out. Charstrings are Type 2 text: integers and operator
// names. Offsets in the DICTs are written as 5-byte integers, so a DICT
// keeps its size whatever it points to.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fonts/SfntWriter.h"

namespace velmo::test {

// A Type 2 charstring from text: integers, operator names and raw bytes
// written "0x..".
inline std::string CffCharstring(std::string_view Text) {
    static const std::map<std::string, std::vector<uint8_t>, std::less<>> Ops = {
        {"hstem", {1}},        {"vstem", {3}},        {"vmoveto", {4}},     {"rlineto", {5}},
        {"hlineto", {6}},      {"vlineto", {7}},      {"rrcurveto", {8}},   {"callsubr", {10}},
        {"return", {11}},      {"endchar", {14}},     {"hstemhm", {18}},    {"hintmask", {19}},
        {"cntrmask", {20}},    {"rmoveto", {21}},     {"hmoveto", {22}},    {"vstemhm", {23}},
        {"rcurveline", {24}},  {"rlinecurve", {25}}, {"vvcurveto", {26}},  {"hhcurveto", {27}},
        {"callgsubr", {29}},   {"vhcurveto", {30}},   {"hvcurveto", {31}},  {"and", {12, 3}},
        {"or", {12, 4}},       {"not", {12, 5}},      {"abs", {12, 9}},     {"add", {12, 10}},
        {"sub", {12, 11}},     {"div", {12, 12}},     {"neg", {12, 14}},    {"eq", {12, 15}},
        {"drop", {12, 18}},    {"put", {12, 20}},     {"get", {12, 21}},    {"ifelse", {12, 22}},
        {"mul", {12, 24}},     {"sqrt", {12, 26}},    {"dup", {12, 27}},    {"exch", {12, 28}},
        {"index", {12, 29}},   {"roll", {12, 30}},    {"hflex", {12, 34}},  {"flex", {12, 35}},
        {"hflex1", {12, 36}},  {"flex1", {12, 37}},
    };
    std::string Out;
    size_t At = 0;
    while (At < Text.size()) {
        while (At < Text.size() && Text[At] == ' ') ++At;
        size_t End = Text.find(' ', At);
        if (End == std::string_view::npos) End = Text.size();
        const std::string Token(Text.substr(At, End - At));
        At = End;
        if (Token.empty()) continue;
        if (const auto It = Ops.find(Token); It != Ops.end()) {
            Out.append(It->second.begin(), It->second.end());
        } else if (Token.rfind("0x", 0) == 0) {
            Out.push_back(char(std::stoi(Token.substr(2), nullptr, 16)));
        } else {
            const int V = std::stoi(Token);
            if (V >= -107 && V <= 107) {
                Out.push_back(char(V + 139));
            } else if (V >= 108 && V <= 1131) {
                Out.push_back(char(247 + ((V - 108) >> 8)));
                Out.push_back(char((V - 108) & 255));
            } else if (V <= -108 && V >= -1131) {
                Out.push_back(char(251 + ((-V - 108) >> 8)));
                Out.push_back(char((-V - 108) & 255));
            } else {
                Out.push_back(char(28));
                Out += BE16(uint32_t(V) & 0xFFFF);
            }
        }
    }
    return Out;
}

// An INDEX of the items, with 4-byte offsets.
inline std::string CffIndex(const std::vector<std::string>& Items) {
    if (Items.empty()) return BE16(0);
    std::string S = BE16(uint32_t(Items.size())) + char(4);
    uint32_t Off = 1;
    std::string Data;
    for (const std::string& I : Items) {
        S += BE32(Off);
        Off += uint32_t(I.size());
        Data += I;
    }
    return S + BE32(Off) + Data;
}

// A DICT integer operand of five bytes.
inline std::string CffInt5(int32_t V) { return char(29) + BE32(uint32_t(V)); }

// DICT operands of the numbers in Text ("0.00048828125 0 0 1e-3 0 0"), each
// written as a real number.
inline std::string CffReals(std::string_view Text) {
    std::string Out;
    size_t At = 0;
    while (At < Text.size()) {
        while (At < Text.size() && Text[At] == ' ') ++At;
        size_t End = Text.find(' ', At);
        if (End == std::string_view::npos) End = Text.size();
        const std::string_view Token = Text.substr(At, End - At);
        At = End;
        if (Token.empty()) continue;
        std::vector<int> Nibbles;
        for (size_t K = 0; K < Token.size(); ++K) {
            const char C = Token[K];
            if (C >= '0' && C <= '9') {
                Nibbles.push_back(C - '0');
            } else if (C == '.') {
                Nibbles.push_back(0xa);
            } else if (C == '-') {
                Nibbles.push_back(0xe);
            } else if (C == 'e' || C == 'E') {
                if (K + 1 < Token.size() && Token[K + 1] == '-') {
                    Nibbles.push_back(0xc);
                    ++K;
                } else {
                    Nibbles.push_back(0xb);
                }
            }
        }
        Nibbles.push_back(0xf);
        if (Nibbles.size() % 2) Nibbles.push_back(0xf);
        Out.push_back(char(30));
        for (size_t K = 0; K < Nibbles.size(); K += 2)
            Out.push_back(char(Nibbles[K] << 4 | Nibbles[K + 1]));
    }
    return Out;
}

struct TCffProgram {
    // Glyph 0 (.notdef) first, in glyph order.
    std::vector<std::string> CharStrings;
    // Name-keyed: the names of glyphs 1, 2, ...
    std::vector<std::string> Names;
    // The Top DICT's FontMatrix, empty for none.
    std::string FontMatrix;
    // CID-keyed when not empty: the FontMatrix of each Font DICT (empty for
    // none), the CIDs of glyphs 1, 2, ... and the Font DICT of every glyph.
    bool Cid = false;
    std::vector<std::string> FDMatrices;
    std::vector<uint16_t> Cids;
    std::vector<uint8_t> FDSelect;
    // The Private DICT of the Top DICT and of every Font DICT.
    std::string PrivateDict = "\x8b\x14";  // defaultWidthX 0

    std::string Build() const {
        std::vector<std::string> Strings;
        if (Cid) Strings = {"Adobe", "Identity"};
        std::string Charset(1, '\0');  // format 0
        for (size_t K = 0; K + 1 < CharStrings.size(); ++K) {
            if (Cid) {
                Charset += BE16(K < Cids.size() ? Cids[K] : uint16_t(K + 1));
            } else {
                Charset += BE16(uint32_t(391 + Strings.size()));
                Strings.push_back(K < Names.size() ? Names[K] : "g" + std::to_string(K + 1));
            }
        }
        std::vector<std::string> Glyphs;
        for (const std::string& C : CharStrings) Glyphs.push_back(CffCharstring(C));
        const std::string& Private = PrivateDict;
        auto Top = [&](const std::vector<int32_t>& O) {
            std::string T;
            if (Cid) T += CffInt5(391) + CffInt5(392) + CffInt5(0) + "\x0c\x1e";
            if (!FontMatrix.empty()) T += CffReals(FontMatrix) + "\x0c\x07";
            if (Cid) T += CffInt5(65535) + "\x0c\x22";
            T += CffInt5(O[0]) + "\x0f" + CffInt5(O[1]) + "\x11";
            if (Cid)
                T += CffInt5(O[3]) + "\x0c\x24" + CffInt5(O[4]) + "\x0c\x25";
            else
                T += CffInt5(int32_t(Private.size())) + CffInt5(O[2]) + "\x12";
            return T;
        };
        const std::string Head = std::string("\x01\x00\x04\x04", 4) + CffIndex({"Tiny"});
        const size_t Front = Head.size() + CffIndex({Top({0, 0, 0, 0, 0})}).size() +
                             CffIndex(Strings).size() + CffIndex({}).size();
        std::vector<int32_t> O(5, 0);
        std::string Body;
        auto At = [&] { return int32_t(Front + Body.size()); };
        O[0] = At();
        Body += Charset;
        O[1] = At();
        Body += CffIndex(Glyphs);
        O[2] = At();
        Body += Private;
        if (Cid) {
            O[4] = At();
            Body += '\0';  // FDSelect format 0
            for (size_t K = 0; K < CharStrings.size(); ++K)
                Body += char(K < FDSelect.size() ? FDSelect[K] : 0);
            // Font DICTs, each with the Private DICT written above.
            std::vector<std::string> Fds;
            for (const std::string& M : FDMatrices)
                Fds.push_back((M.empty() ? "" : CffReals(M) + "\x0c\x07") +
                              CffInt5(int32_t(Private.size())) + CffInt5(O[2]) + "\x12");
            O[3] = At();
            Body += CffIndex(Fds);
        }
        return Head + CffIndex({Top(O)}) + CffIndex(Strings) + CffIndex({}) + Body;
    }
};

// An OpenType font with CFF outlines around Cff: head, hhea, hmtx and maxp
// tables for UnitsPerEm and the advances given.
inline std::string OpenTypeCff(const std::string& Cff, uint16_t UnitsPerEm,
                               const std::vector<uint16_t>& Advances) {
    TSfntWriter W;
    W.AddTable("CFF ", Cff);
    W.AddTable("head", HeadTable(UnitsPerEm, 0));
    W.AddTable("hhea", HheaTable(uint16_t(Advances.size())));
    W.AddTable("hmtx", HmtxTable(Advances));
    W.AddTable("maxp", MaxpTable(uint16_t(Advances.size())));
    return W.Build(0x4F54544F);
}

}  // namespace velmo::test
