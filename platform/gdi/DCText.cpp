// Fonts and the text state of a DC: text and background colours and modes,
// text alignment.
#include "platform/gdi/DC.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gdi/DCInternal.h"

namespace velmo {

using namespace dcimpl;

HFONT CreateFontIndirectW(const LOGFONTW& Font) {
    auto O = std::make_unique<TGdiObject>();
    O->Kind = TObjectKind::Font;
    O->Font = Font;
    if (O->Font.lfFaceName.size() > 31) O->Font.lfFaceName.resize(31);
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    return ToHandle(R.Add(std::move(O)));
}

bool GetFontObject(HFONT Font, LOGFONTW& Out) {
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    TGdiObject* O = R.FindObject(Font);
    if (!O || O->Kind != TObjectKind::Font) return false;
    Out = O->Font;
    return true;
}

COLORREF SetTextColor(HDC Dc, COLORREF Color) {
    return WithDc(Dc, CLR_INVALID,
                  [&](TMemoryDc& D) { return std::exchange(D.Now.TextColor, Color & 0xFFFFFF); });
}
COLORREF GetTextColor(HDC Dc) {
    return WithDc(Dc, CLR_INVALID, [](TMemoryDc& D) { return D.Now.TextColor; });
}
COLORREF SetBkColor(HDC Dc, COLORREF Color) {
    return WithDc(Dc, CLR_INVALID,
                  [&](TMemoryDc& D) { return std::exchange(D.Now.BkColor, Color & 0xFFFFFF); });
}
COLORREF GetBkColor(HDC Dc) {
    return WithDc(Dc, CLR_INVALID, [](TMemoryDc& D) { return D.Now.BkColor; });
}

UINT SetTextAlign(HDC Dc, UINT Align) {
    return WithDc(Dc, UINT(0xFFFFFFFF), [&](TMemoryDc& D) { return std::exchange(D.Now.TextAlign, Align); });
}
UINT GetTextAlign(HDC Dc) {
    return WithDc(Dc, UINT(0xFFFFFFFF), [](TMemoryDc& D) { return D.Now.TextAlign; });
}

int SetBkMode(HDC Dc, int Mode) {
    if (Mode != TRANSPARENT && Mode != OPAQUE) return 0;
    return WithDc(Dc, 0, [&](TMemoryDc& D) { return std::exchange(D.Now.BkMode, Mode); });
}

int GetBkMode(HDC Dc) {
    return WithDc(Dc, 0, [](TMemoryDc& D) { return D.Now.BkMode; });
}

}  // namespace velmo
