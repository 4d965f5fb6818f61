// The key that stands for a file we saved in the tool cache (CachedToolRun's
// InputKeys): the file's bytes with what the library drew at random for it
// made fixed. Without it no saved file would ever be met again, and every
// run would ask the peers anew.
#pragma once

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestSupport.h"

namespace vpltest {

// Something the library drew at random for a saved file (a font's resource
// name, a subset's tagged base font name, the file identifier's hex
// strings) and the fixed text of the same length and kind of characters
// that stands for it in the key.
struct TDrawnName {
    std::string Drawn, Fixed;
};

// The hex strings of the last /ID of the file's bytes (its trailer's, or its
// cross-reference stream's), each with a fixed text of as many hex digits:
// for SavedFileKey's Strings. Empty when there is none.
inline std::vector<TDrawnName> FileIdStrings(std::string_view Bytes) {
    std::vector<TDrawnName> Out;
    for (size_t At = Bytes.rfind("/ID"); At != std::string_view::npos;
         At = At == 0 ? std::string_view::npos : Bytes.rfind("/ID", At - 1)) {
        size_t P = At + 3;
        while (P < Bytes.size() && std::isspace(uint8_t(Bytes[P]))) ++P;
        if (P >= Bytes.size() || Bytes[P] != '[') continue;
        for (++P; P < Bytes.size() && Out.size() < 2;) {
            while (P < Bytes.size() && std::isspace(uint8_t(Bytes[P]))) ++P;
            if (P >= Bytes.size() || Bytes[P] != '<') break;
            const size_t End = Bytes.find('>', P);
            if (End == std::string_view::npos) break;
            const std::string Hex(Bytes.substr(P + 1, End - P - 1));
            if (Hex.empty() || Hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                break;
            // One fixed text to each drawn string: zeros and the string's
            // place last.
            if (Out.empty() || Out[0].Drawn != Hex)
                Out.push_back({Hex, std::string(Hex.size() - 1, '0') + char('0' + Out.size())});
            P = End + 1;
        }
        return Out;
    }
    return Out;
}

// The key of a saved file: its bytes with each drawn name, wherever it is
// written as a name object, made its fixed one, and each drawn string
// (Strings), wherever it is written as a hex string, made its fixed one.
// Two files of one key are the same file but for a one-to-one renaming of
// those names and strings (a fixed one found in the file already gives no
// key), in the same length and the same characters' kinds, so every byte
// else sits where it sat. A peer reads a name as a token and matches it
// only with its use (a resource) or takes six capitals and "+" as a
// subset's tag; the file identifier enters no answer of a peer that does
// not print it, but enters an encrypted file's keys, so a file with an
// /Encrypt gets no key when Strings are given. A name inside compressed
// data stays as drawn, and that file is just not found again. Empty: no
// key, the peers run.
inline std::string SavedFileKey(const std::filesystem::path& File,
                                const std::vector<TDrawnName>& Names,
                                const std::vector<TDrawnName>& Strings = {}) {
    std::string Bytes = ReadFile(File);
    if (Bytes.empty()) return {};
    const auto EndsName = [&Bytes](size_t At) {
        return At == Bytes.size() || std::isspace(uint8_t(Bytes[At])) ||
               std::strchr("()<>[]{}/%", Bytes[At]) != nullptr;
    };
    for (const TDrawnName& N : Names)
        if (N.Drawn.size() != N.Fixed.size() || Bytes.find("/" + N.Fixed) != std::string::npos)
            return {};
    if (!Strings.empty() && Bytes.find("/Encrypt") != std::string::npos) return {};
    for (const TDrawnName& S : Strings)
        if (S.Drawn.size() != S.Fixed.size() ||
            Bytes.find("<" + S.Fixed + ">") != std::string::npos)
            return {};
    for (const TDrawnName& N : Names) {
        const std::string Token = "/" + N.Drawn;
        for (size_t At = Bytes.find(Token); At != std::string::npos; At = Bytes.find(Token, At + 1))
            if (EndsName(At + Token.size())) Bytes.replace(At + 1, N.Drawn.size(), N.Fixed);
    }
    for (const TDrawnName& S : Strings) {
        const std::string Token = "<" + S.Drawn + ">";
        for (size_t At = Bytes.find(Token); At != std::string::npos; At = Bytes.find(Token, At + 1))
            Bytes.replace(At + 1, S.Drawn.size(), S.Fixed);
    }
    // The same text as before strings were covered, so the answers kept for
    // files of names alone are found again.
    return Sha256Hex("drawn font names fixed\n" + Bytes);
}

}  // namespace vpltest
