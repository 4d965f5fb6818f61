// The platform font of the font constructors of installed fonts: selected
// into a memory DC at the size that makes one em 1000 pixels on the screen,
// so that widths and metrics come out in thousandths.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fonts/TrueTypeParser.h"
#include "platform/fonts/PlatformFonts.h"
#include "platform/fonts/SfntData.h"
#include "platform/gdi/DC.h"

namespace velmo {

// Em size in points that makes one em 1000 pixels on the screen; 750 when
// the screen reports no resolution.
inline int32_t PlatformFontPoints() {
    const int Dpi = platform::ScreenPixelsPerInch();
    return Dpi > 0 ? int32_t(std::lround(72000.0 / Dpi)) : 750;
}

// A memory DC holding the platform font of a face name (each byte read as
// the character of the same value), style and character set.
class TPlatformFontDC {
public:
    TPlatformFontDC(std::string_view Face, bool Bold, bool Italic, int32_t CharSet) {
        LOGFONTW L;
        const int Dpi = platform::ScreenPixelsPerInch() > 0 ? platform::ScreenPixelsPerInch() : 96;
        L.lfHeight = -int32_t(std::lround(PlatformFontPoints() * double(Dpi) / 72.0));
        L.lfWeight = Bold ? FW_BOLD : FW_NORMAL;
        L.lfItalic = Italic ? 1 : 0;
        L.lfCharSet = uint8_t(CharSet);
        for (char C : Face) L.lfFaceName.push_back(char16_t(uint8_t(C)));
        FDc = CreateCompatibleDC(nullptr);
        FFont = CreateFontIndirectW(L);
        if (FDc && FFont) FOld = SelectObject(FDc, FFont);
    }
    ~TPlatformFontDC() {
        if (FDc) {
            if (FOld) SelectObject(FDc, FOld);
            DeleteDC(FDc);
        }
        if (FFont) DeleteObject(FFont);
    }
    TPlatformFontDC(const TPlatformFontDC&) = delete;
    TPlatformFontDC& operator=(const TPlatformFontDC&) = delete;
    HDC Dc() const { return FDc; }

    // The face's data as a stand-alone font. A face of a collection is
    // taken out of it: its own tables behind a table directory of its own,
    // not the collection's other faces (a collection of CJK faces is many
    // megabytes, and its tables may lie before the face's directory). Empty
    // when the platform gives none.
    std::string FontData() const {
        using platform::GDI_ERROR;
        const uint32_t C = platform::GetFontData(FDc, platform::TTCF_TAG, 0, nullptr, 0);
        const uint32_t S = platform::GetFontData(FDc, 0, 0, nullptr, 0);
        std::string Data;
        if (S == 0 || S == GDI_ERROR) return Data;
        if (C != 0 && C != GDI_ERROR && C >= S) {
            Data.resize(C);
            if (platform::GetFontData(FDc, platform::TTCF_TAG, 0, Data.data(), C) != C) return {};
            return platform::sfnt::StandaloneFace(Data, C - S);
        }
        Data.resize(S);
        if (platform::GetFontData(FDc, 0, 0, Data.data(), S) != S) return {};
        return Data;
    }

private:
    HDC FDc = nullptr;
    HFONT FFont = nullptr;
    HGDIOBJ FOld = nullptr;
};

}  // namespace velmo
