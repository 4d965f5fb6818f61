// libfontconfig, opened the first time the system's fonts are listed or
// asked for: a page in one of the standard fonts, or in a font its file
// embeds, never needs it, nor does a program that only reads and writes
// files. Linked, it would be loaded with FreeType, libpng and expat into
// every process that uses the engine.
//
// Callers write vfontconfig::FcPatternCreate() where they would write
// FcPatternCreate(), and pass vfontconfig::FcPatternDestroy where they would
// pass &FcPatternDestroy (platform/modules/LibraryTable.h).
//
// Without the library every entry does nothing and answers as for a failed
// call: no configuration, no match (FcResultNoMatch), false, null; the
// engine then knows no installed font and draws with the faces it carries.
#pragma once

#include <fontconfig/fontconfig.h>
// After fontconfig.h, whose types it uses.
#include <fontconfig/fcfreetype.h>

#include <initializer_list>

#include "platform/modules/LibraryTable.h"

namespace velmo {

// Every function of the library that the engine calls.
#define VPL_FONTCONFIG_FUNCTIONS(X)   \
    X(FcCharSetHasChar)               \
    X(FcConfigDestroy)                \
    X(FcConfigParseAndLoadFromMemory) \
    X(FcConfigSubstitute)             \
    X(FcDefaultSubstitute)            \
    X(FcFontList)                     \
    X(FcFontSetDestroy)               \
    X(FcFontSort)                     \
    X(FcFreeTypeQuery)                \
    X(FcInitLoadConfigAndFonts)       \
    X(FcLangSetCopy)                  \
    X(FcLangSetDestroy)               \
    X(FcLangSetHasLang)               \
    X(FcObjectSetAdd)                 \
    X(FcObjectSetCreate)              \
    X(FcObjectSetDestroy)             \
    X(FcPatternAddInteger)            \
    X(FcPatternAddString)             \
    X(FcPatternCreate)                \
    X(FcPatternDestroy)               \
    X(FcPatternGetCharSet)            \
    X(FcPatternGetInteger)            \
    X(FcPatternGetLangSet)            \
    X(FcPatternGetString)

namespace vfontconfig::detail {

// What an entry answers without the library: no match for a look-up, else
// zero (false, null).
using TFontconfigMissing = TMissingAs<FcResult, FcResultNoMatch>;

}  // namespace vfontconfig::detail

// TFontconfigApi, FontconfigApi() (null without the library) and vfontconfig::Name for each entry
// (platform/modules/LibraryTable.h).
VPL_LIBRARY_TABLE(VPL_FONTCONFIG_FUNCTIONS, TFontconfigApi, FontconfigApi, vfontconfig,
                  kFontconfigLibrary, detail::TFontconfigMissing)

namespace vfontconfig {

// FcObjectSetBuild's work, which takes its names as C variable arguments
// that the table's calls cannot pass on: a set of the objects Names, or
// null (without the library, or when memory runs out).
inline FcObjectSet* ObjectSetOf(std::initializer_list<const char*> Names) {
    FcObjectSet* Set = FcObjectSetCreate();
    if (!Set) return nullptr;
    for (const char* Name : Names)
        if (!FcObjectSetAdd(Set, Name)) {
            FcObjectSetDestroy(Set);
            return nullptr;
        }
    return Set;
}

}  // namespace vfontconfig

}  // namespace velmo
