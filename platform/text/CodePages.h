// Single-byte conversion through the Windows code pages that fonts name:
// the OEM pages 437, 850 and 852, Thai 874, the double-byte pages 932, 936,
// 949, 950 and 1361, and the Windows pages 1250 to 1258. Each page is one
// table of 256 characters made once from the C library's converters (1252
// keeps the ANSI table of AnsiCodePage.h). Double-byte characters are not
// converted: a lead byte on its own has no character.
#pragma once

#include <cstdint>

namespace velmo {

// The ANSI code page (1252 on every machine).
constexpr uint32_t CP_ACP = 0;

// True for the pages listed above and CP_ACP.
bool IsKnownCodePage(uint32_t CodePage);

// The character of Byte in CodePage; false when the page is not known, the
// byte is unassigned or a lead byte, or its character lies beyond the BMP.
bool CodePageCharToWide(uint32_t CodePage, unsigned char Byte, char16_t& Out);

// Bytes of CodePage -> UTF-16, one character per byte. Length -1 converts up
// to and including the terminating NUL. With WideLength 0 returns the count
// of characters the input gives; otherwise writes them to Wide and returns
// the count, or 0 when Wide is too small (the characters that fit are
// written, as the platform does). 0 also for an unknown page, a null or
// empty input, or a byte without a character. Flags are not used.
int MultiByteToWideChar(uint32_t CodePage, uint32_t Flags, const char* MultiByte, int Length,
                        char16_t* Wide, int WideLength);

}  // namespace velmo
