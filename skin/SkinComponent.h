// The skin component's unit: the window functions it looks up at start-up
// through "user32.dll", and the text and window helpers every skin painter
// uses. The component's own operations are declared with TSkinData.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/modules/Modules.h"
#include "platform/text/AnsiCodePage.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/Window.h"
#include "skin/SkinData.h"

namespace velmo {

namespace vcl {
class TFont;
class TWinControl;
}

using TGetScrollBarInfoProc = BOOL (*)(HWND, LONG, SCROLLBARINFO*);
using TTrackMouseEventProc = BOOL (*)(TRACKMOUSEEVENT*);

// "user32.dll" as loaded at start-up, and its entry points (null when the
// module lacks them).
extern HMODULE User32Lib;
extern TGetScrollBarInfoProc pGetScrollBarInfo;
extern TTrackMouseEventProc pTrackMouseEvent;

// The unit's start-up: registers the program's own "user32.dll" (a table a
// test registered first under that name is kept) and looks the entry
// points up. Runs once, on the first call; every user of the look-ups
// calls it.
void InitSkinComponentUnit();
// Releases the module and looks everything up again (a test that changed
// the module's table uses it).
void ReloadSkinUser32();
// The unit's end: releases the module; the entry points become null.
void FreeSkinUser32();

// AnsiToWide, text of the ANSI code page made wide, is the platform's
// (platform/text/AnsiCodePage.h).
// The first count units of text; count -1 takes the text up to its first
// zero (all of it when there is none). A count beyond the text stops at
// its end.
std::u16string CopyWide(std::u16string_view text, int count);
// DrawTextW with the text's length on the NT family; otherwise the text in
// the ANSI code page through DrawTextA. DrawText's result.
int SkinDrawText(HDC dc, const std::u16string& text, RECT& rect, UINT format);
// The control object of a window made by the component layer, or null.
vcl::TWinControl* GetControlOfWindow(HWND hwnd);
// The system's caption font (its face, height, styles and character set)
// given to Font; Font is left as it was when the system cannot tell.
void AssignSystemCaptionFont(vcl::TFont& Font);
// Asks for one WM_MOUSELEAVE when the mouse leaves hwnd; nothing when the
// platform has no TrackMouseEvent.
void TrackMouseLeave(HWND hwnd);

// Enters the skin classes a stored form may name (TSkinData, under its
// class name) in the component layer's class registry. The program calls it
// before it reads its first form; a form read without it skips its skin
// component and is drawn the system's way.
void RegisterSkinClasses();
// Takes them out again.
void UnRegisterSkinClasses();

// Packed skin data larger than this is not taken: no skin can unpack from
// it.
inline constexpr int64_t MaxPackedSkinSize = MaxSkinUnpackedSize;

}  // namespace velmo
