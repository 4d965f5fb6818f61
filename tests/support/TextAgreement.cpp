#include "tests/support/TextAgreement.h"

#include <algorithm>
#include <unordered_map>

namespace vpltest {

namespace {

// Unicode's White_Space property.
bool IsWhiteSpace(char32_t C) {
    return (C >= 0x09 && C <= 0x0D) || C == 0x20 || C == 0x85 || C == 0xA0 || C == 0x1680 ||
           (C >= 0x2000 && C <= 0x200A) || C == 0x2028 || C == 0x2029 || C == 0x202F ||
           C == 0x205F || C == 0x3000;
}

// The letters of the Latin ligatures U+FB00 .. U+FB06.
std::u32string_view LigatureLetters(char32_t C) {
    switch (C) {
        case 0xFB00:
            return U"ff";
        case 0xFB01:
            return U"fi";
        case 0xFB02:
            return U"fl";
        case 0xFB03:
            return U"ffi";
        case 0xFB04:
            return U"ffl";
        case 0xFB05:  // long s and t
        case 0xFB06:
            return U"st";
        default:
            return {};
    }
}

class TWordSplitter {
public:
    void Add(char32_t C) {
        if (IsWhiteSpace(C)) {
            if (!Word.empty()) Words.push_back(std::move(Word));
            Word.clear();
        } else if (const std::u32string_view L = LigatureLetters(C); !L.empty()) {
            Word += L;
        } else {
            Word += C;
        }
    }
    TTextWords Finish() {
        if (!Word.empty()) Words.push_back(std::move(Word));
        return std::move(Words);
    }

private:
    TTextWords Words;
    std::u32string Word;
};

}  // namespace

TTextWords TextWords(std::string_view Utf8) {
    TWordSplitter S;
    const auto* P = reinterpret_cast<const unsigned char*>(Utf8.data());
    const size_t N = Utf8.size();
    size_t I = 0;
    while (I < N) {
        const unsigned char B = P[I];
        int More = 0;
        char32_t C = 0;
        if (B < 0x80) {
            C = B;
        } else if (B >= 0xC2 && B <= 0xDF) {
            C = B & 0x1F, More = 1;
        } else if (B >= 0xE0 && B <= 0xEF) {
            C = B & 0x0F, More = 2;
        } else if (B >= 0xF0 && B <= 0xF4) {
            C = B & 0x07, More = 3;
        } else {
            S.Add(0xFFFD);
            ++I;
            continue;
        }
        size_t J = I + 1;
        for (int K = 0; K < More; ++K, ++J) {
            if (J >= N || (P[J] & 0xC0) != 0x80) break;
            C = (C << 6) | (P[J] & 0x3F);
        }
        const bool Whole = J == I + 1 + size_t(More);
        const bool Overlong = (More == 2 && C < 0x800) || (More == 3 && C < 0x10000);
        if (!Whole || Overlong || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) {
            S.Add(0xFFFD);
            I = Whole ? J : std::max(J, I + 1);
            continue;
        }
        S.Add(C);
        I = J;
    }
    return S.Finish();
}

TTextWords TextWords(std::u16string_view Utf16) {
    TWordSplitter S;
    for (size_t I = 0; I < Utf16.size(); ++I) {
        const char16_t U = Utf16[I];
        if (U >= 0xD800 && U <= 0xDBFF && I + 1 < Utf16.size() && Utf16[I + 1] >= 0xDC00 &&
            Utf16[I + 1] <= 0xDFFF) {
            S.Add(0x10000 + ((char32_t(U) - 0xD800) << 10) + (Utf16[I + 1] - 0xDC00));
            ++I;
        } else if (U >= 0xD800 && U <= 0xDFFF) {
            S.Add(0xFFFD);
        } else {
            S.Add(U);
        }
    }
    return S.Finish();
}

int64_t SharedWords(const TTextWords& A, const TTextWords& B) {
    std::unordered_map<std::u32string_view, int64_t> Count;
    Count.reserve(A.size());
    for (const std::u32string& W : A) ++Count[W];
    int64_t Shared = 0;
    for (const std::u32string& W : B) {
        auto It = Count.find(W);
        if (It != Count.end() && It->second > 0) {
            --It->second;
            ++Shared;
        }
    }
    return Shared;
}

double WordAgreement(const TTextWords& A, const TTextWords& B) {
    if (A.empty() && B.empty()) return 1.0;
    return 2.0 * double(SharedWords(A, B)) / double(A.size() + B.size());
}

const char* TextPeerName(TTextPeer Peer) {
    return Peer == TTextPeer::Pdftotext ? "pdftotext" : "mutool";
}

TPeerPageTexts PeerPageTexts(TTextPeer Peer, const std::filesystem::path& File, int LastPage,
                             double TimeoutSeconds, bool Cached) {
    TPeerPageTexts Out;
    const std::string Last = std::to_string(std::max(1, LastPage));
    const std::vector<std::string> Argv =
        Peer == TTextPeer::Pdftotext
            ? std::vector<std::string>{"pdftotext", "-raw", "-enc", "UTF-8",       "-f",
                                       "1",         "-l",   Last,   File.string(), "-"}
            : std::vector<std::string>{"mutool", "draw", "-F",          "txt",
                                       "-o",     "-",    File.string(), "1-" + Last};
    // The clock's limit leaves room for a loaded machine; a peer looping on
    // a file is stopped at half of it in processor time.
    const double Cpu = TimeoutSeconds / 2;
    const CommandResult R = Cached ? CachedToolRun(Argv, TimeoutSeconds, {File}, Cpu)
                                   : RunCommand(Argv, TimeoutSeconds, {}, Cpu);
    if (R.timedOut) {
        Out.error = std::string(TextPeerName(Peer)) + " timed out";
        return Out;
    }
    // Every page ends with a form feed; what follows the last one is no page.
    size_t Start = 0;
    for (size_t FF; (FF = R.out.find('\f', Start)) != std::string::npos; Start = FF + 1)
        Out.pages.push_back(R.out.substr(Start, FF - Start));
    Out.ok = R.exitCode == 0 || !Out.pages.empty();
    if (!Out.ok)
        Out.error = std::string(TextPeerName(Peer)) + " failed (" + std::to_string(R.exitCode) +
                    "): " + OneLine(R.err, 200);
    return Out;
}

TTextVerdict JudgeText(const TTextWords& Ours, const TTextWords* Pdftotext,
                       const TTextWords* Mutool) {
    TTextVerdict V;
    if (Pdftotext) V.vsPdftotext = WordAgreement(Ours, *Pdftotext);
    if (Mutool) V.vsMutool = WordAgreement(Ours, *Mutool);
    V.agrees = V.vsPdftotext >= kTextAgreementThreshold || V.vsMutool >= kTextAgreementThreshold;
    return V;
}

}  // namespace vpltest
