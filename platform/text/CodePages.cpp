#include "platform/text/CodePages.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>

#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

constexpr char16_t kNone = 0xFFFF;  // a byte without a character
using TTable = std::array<char16_t, 256>;

struct TPageName {
    uint32_t CodePage;
    const char* Converter;
};
constexpr TPageName kPages[] = {
    {437, "CP437"},   {850, "CP850"},   {852, "CP852"},   {874, "CP874"},   {932, "CP932"},
    {936, "CP936"},   {949, "CP949"},   {950, "CP950"},   {1250, "CP1250"}, {1251, "CP1251"},
    {1253, "CP1253"}, {1254, "CP1254"}, {1255, "CP1255"}, {1256, "CP1256"}, {1257, "CP1257"},
    {1258, "CP1258"}, {1361, "CP1361"},
};

// One byte through the converter. A lead byte is an incomplete sequence and
// gives nothing; so does a byte the page leaves unassigned. 1258 holds back
// a base letter to combine it with a following mark: the flush at the end
// of the input releases it.
char16_t ConvertByte(iconv_t Cd, unsigned char Byte) {
    iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    char In = static_cast<char>(Byte);
    char Out[16];
    char* InP = &In;
    char* OutP = Out;
    size_t InLeft = 1, OutLeft = sizeof Out;
    if (iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) == static_cast<size_t>(-1) || InLeft != 0)
        return kNone;
    if (iconv(Cd, nullptr, nullptr, &OutP, &OutLeft) == static_cast<size_t>(-1)) return kNone;
    const size_t N = sizeof Out - OutLeft;
    if (N != 2) return kNone;  // nothing, or more than one UTF-16 unit
    const char16_t C = static_cast<char16_t>(static_cast<unsigned char>(Out[0]) |
                                             static_cast<unsigned char>(Out[1]) << 8);
    return C >= 0xD800 && C < 0xE000 ? kNone : C;
}

TTable BuildTable(const char* Converter) {
    TTable T;
    T.fill(kNone);
    iconv_t Cd = iconv_open("UTF-16LE", Converter);
    if (Cd == reinterpret_cast<iconv_t>(-1)) return T;
    for (int B = 0; B < 256; ++B) T[size_t(B)] = ConvertByte(Cd, static_cast<unsigned char>(B));
    iconv_close(Cd);
    return T;
}

// Every page's table, made together on first use.
const std::map<uint32_t, TTable>& Tables() {
    static const std::map<uint32_t, TTable> Made = [] {
        std::map<uint32_t, TTable> M;
        for (const TPageName& P : kPages) M.emplace(P.CodePage, BuildTable(P.Converter));
        TTable Ansi;
        for (int B = 0; B < 256; ++B)
            Ansi[size_t(B)] = AnsiCharToWide(static_cast<unsigned char>(B));
        M.emplace(1252, Ansi);
        return M;
    }();
    return Made;
}

const TTable* TableOf(uint32_t CodePage) {
    if (CodePage == CP_ACP) CodePage = 1252;
    const auto& T = Tables();
    const auto It = T.find(CodePage);
    return It == T.end() ? nullptr : &It->second;
}

}  // namespace

bool IsKnownCodePage(uint32_t CodePage) { return TableOf(CodePage) != nullptr; }

bool CodePageCharToWide(uint32_t CodePage, unsigned char Byte, char16_t& Out) {
    const TTable* T = TableOf(CodePage);
    if (!T || (*T)[Byte] == kNone) return false;
    Out = (*T)[Byte];
    return true;
}

int MultiByteToWideChar(uint32_t CodePage, uint32_t /*Flags*/, const char* MultiByte, int Length,
                        char16_t* Wide, int WideLength) {
    const TTable* T = TableOf(CodePage);
    if (!T || !MultiByte || Length == 0 || Length < -1 || WideLength < 0) return 0;
    const size_t N = Length == -1 ? std::strlen(MultiByte) + 1 : size_t(Length);
    if (N > size_t(INT32_MAX)) return 0;
    for (size_t I = 0; I < N; ++I)
        if ((*T)[static_cast<unsigned char>(MultiByte[I])] == kNone) return 0;
    if (WideLength == 0) return int(N);
    if (!Wide) return 0;
    const size_t Fit = std::min(N, size_t(WideLength));
    for (size_t I = 0; I < Fit; ++I) Wide[I] = (*T)[static_cast<unsigned char>(MultiByte[I])];
    return Fit == N ? int(N) : 0;
}

}  // namespace velmo
