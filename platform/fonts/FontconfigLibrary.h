// libfontconfig, opened the first time the system's fonts are listed or
// asked for: a page in one of the standard fonts, or in a font its file
// embeds, never needs it, nor does a program that only reads and writes
// files. Linked, it would be loaded with FreeType, libpng and expat into
// every process that uses the engine.
//
// fontconfig's headers still give the types and the functions'
// declarations: the table's entries are typed by them, so a call through
// one is checked as a direct call would be. Callers write
// vfontconfig::FcPatternCreate() where they would write FcPatternCreate(),
// and pass vfontconfig::FcPatternDestroy where they would pass
// &FcPatternDestroy. Nothing here defines a symbol of the library's own
// name, so a program may link fontconfig itself beside the engine.
//
// Without the library every entry does nothing and answers as for a failed
// call: no configuration, no match (FcResultNoMatch), false, null; the
// engine then knows no installed font and draws with the faces it carries.
#pragma once

#include <fontconfig/fontconfig.h>
// After fontconfig.h, whose types it uses.
#include <fontconfig/fcfreetype.h>

#include <initializer_list>
#include <string>

#include "platform/modules/Modules.h"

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

struct TFontconfigApi {
#define VPL_FONTCONFIG_ENTRY(Name) decltype(&::Name) Name = nullptr;
    VPL_FONTCONFIG_FUNCTIONS(VPL_FONTCONFIG_ENTRY)
#undef VPL_FONTCONFIG_ENTRY
};

// Fills Api from the module named Module (through LoadLibraryW). True when
// every function was found; the module then stays loaded for the life of
// the process. Otherwise false, with Api all null and the module released.
bool LoadFontconfigApi(const std::u16string& Module, TFontconfigApi& Api);

// The process's table, from libfontconfig.so.1, loaded by the first call
// (from any thread). Null when the library or one of its functions is
// missing.
const TFontconfigApi* FontconfigApi();

namespace vfontconfig {

namespace detail {

// What an entry answers without the library: no match for a look-up, else
// zero (false, null).
using TFontconfigMissing = TMissingAs<FcResult, FcResultNoMatch>;

}  // namespace detail

// vfontconfig::Name: a function of fontconfig's signature that calls
// through the table.
#define VPL_FONTCONFIG_CALL(Name)                                              \
    inline constexpr auto Name =                                               \
        &TModuleCall<&FontconfigApi, &TFontconfigApi::Name, decltype(&::Name), \
                     detail::TFontconfigMissing>::Call;
VPL_FONTCONFIG_FUNCTIONS(VPL_FONTCONFIG_CALL)
#undef VPL_FONTCONFIG_CALL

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
