// libfreetype, opened the first time a face of the system's or of the
// engine's own font data is measured or drawn through it. A program that
// only reads and writes files, or extracts their text, never needs it;
// linked, it would be loaded with libpng and brotli into every process that
// uses the engine.
//
// Callers write vfreetype::FT_Load_Glyph(...) where they would write
// FT_Load_Glyph(...) (platform/modules/LibraryTable.h); the headers' macros
// (FT_IS_SCALABLE and the like) read structures and need no library. The
// tests link FreeType itself, to compare with it.
//
// Without the library every entry does nothing and answers as for a failed
// call: an error for a call that returns one (so FT_Init_FreeType fails and
// callers go no further), else zero or null.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include "platform/modules/LibraryTable.h"

namespace velmo {

// Every function of the library that the engine calls.
#define VPL_FREETYPE_FUNCTIONS(X) \
    X(FT_Done_Face)               \
    X(FT_Done_FreeType)           \
    X(FT_Get_Char_Index)          \
    X(FT_Get_Sfnt_Table)          \
    X(FT_GlyphSlot_Embolden)      \
    X(FT_GlyphSlot_Oblique)       \
    X(FT_Init_FreeType)           \
    X(FT_Load_Glyph)              \
    X(FT_New_Memory_Face)         \
    X(FT_Outline_Decompose)       \
    X(FT_Outline_EmboldenXY)      \
    X(FT_Outline_Get_CBox)        \
    X(FT_Outline_Transform)       \
    X(FT_Outline_Translate)       \
    X(FT_Render_Glyph)            \
    X(FT_Set_Char_Size)           \
    X(FT_Set_Charmap)             \
    X(FT_Set_Pixel_Sizes)

namespace vfreetype::detail {

// What an entry answers without the library: FreeType's error for a
// missing module where a call returns an error, else zero (null).
using TFreeTypeMissing = TMissingAs<FT_Error, FT_Err_Missing_Module>;

}  // namespace vfreetype::detail

// TFreeTypeApi, FreeTypeApi() (null without the library) and vfreetype::Name for each entry
// (platform/modules/LibraryTable.h).
VPL_LIBRARY_TABLE(VPL_FREETYPE_FUNCTIONS, TFreeTypeApi, FreeTypeApi, vfreetype, kFreeTypeLibrary,
                  detail::TFreeTypeMissing)

}  // namespace velmo
