// The letter each page of a small test file shows, read the ways the page-tree
// tests compare: loaded into memory and by direct access.
#pragma once

#include <velmopdf/VelmoPDF.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/api/ApiTestHelpers.h"

namespace vpltest {

// The capital letter a page's text holds, '?' for none or more than one.
inline char PageLetter(const std::u16string& Text) {
    char found = '?';
    for (char16_t c : Text) {
        if (c < u'A' || c > u'Z') continue;
        if (found != '?') return '?';
        found = static_cast<char>(c);
    }
    return found;
}

// The letters of the first 20 pages of File, loaded into memory; Count, when
// given, receives its page count.
inline std::string LoadedPageLetters(const std::filesystem::path& File, int32_t* Count = nullptr) {
    velmo::TVelmoPDF L;
    if (L.LoadFromFile(Wide(File), u"") != 1) return "not loaded";
    std::string out;
    for (int32_t p = 1; p <= L.PageCount() && p <= 20; ++p) {
        L.SelectPage(p);
        out += PageLetter(L.GetPageText(0));
    }
    if (Count) *Count = L.PageCount();
    return out;
}

// The letters of the first 20 pages of File as direct access reads their
// text: asked for in page order, or from the last page back (each page
// number then found by counting instead of by a step from the page before).
// Count, when given, receives the page count direct access gives.
inline std::string DirectPageLetters(const std::filesystem::path& File, bool Backwards = false,
                                     int32_t* Count = nullptr) {
    velmo::TVelmoPDF L;
    const int32_t H = L.DAOpenFileReadOnly(Wide(File), u"");
    if (H == 0) return "not opened";
    const int32_t pages = L.DAGetPageCount(H);
    const int32_t count = std::min(pages, 20);
    std::string out(static_cast<size_t>(std::max(count, 0)), ' ');
    for (int32_t i = 0; i < count; ++i) {
        const int32_t p = Backwards ? count - i : i + 1;
        out[static_cast<size_t>(p - 1)] = PageLetter(L.DAExtractPageText(H, L.DAFindPage(H, p), 0));
    }
    if (Count) *Count = pages;
    return out;
}

}  // namespace vpltest
