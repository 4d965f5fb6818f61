// liblcms2, opened the first time an embedded colour profile is converted.
// Linked, it would be loaded and relocated in every program that uses the
// engine, though most files carry no profile on any image it draws, and
// opening, saving or reading text never converts one.
//
// lcms2's header still gives the types and the functions' declarations: the
// table's entries are typed by them, so a call through one is checked as a
// direct call would be. Callers write vlcms::cmsDoTransform(...) where they
// would write cmsDoTransform(...); the header's pixel-type and flag macros
// are constants and need no library. Nothing here defines a symbol of
// lcms2's own name, so a program may link lcms2 itself beside the engine;
// it then shares the one library.
//
// Without the library every entry does nothing and answers null or zero:
// no profile can be opened, and callers draw the samples as they do for an
// image whose profile cannot be read.
#pragma once

// lcms2.h defines TRUE and FALSE, which would hide the constants of those
// names that platform headers included after this one declare.
#pragma push_macro("TRUE")
#pragma push_macro("FALSE")
#include <lcms2.h>
#pragma pop_macro("FALSE")
#pragma pop_macro("TRUE")

#include <string>

#include "platform/modules/Modules.h"

namespace velmo {

// Every function of the library that the engine calls.
#define VPL_LCMS_FUNCTIONS(X) \
    X(cmsCloseProfile)        \
    X(cmsCreateTransform)     \
    X(cmsCreate_sRGBProfile)  \
    X(cmsDeleteTransform)     \
    X(cmsDoTransform)         \
    X(cmsGetColorSpace)       \
    X(cmsOpenProfileFromMem)

struct TLcmsApi {
#define VPL_LCMS_ENTRY(Name) decltype(&::Name) Name = nullptr;
    VPL_LCMS_FUNCTIONS(VPL_LCMS_ENTRY)
#undef VPL_LCMS_ENTRY
};

// Fills Api from the module named Module (through LoadLibraryW). True when
// every function was found; the module then stays loaded for the life of
// the process, since the table points into it. Otherwise false, with Api
// all null and the module released: a table is whole or empty.
bool LoadLcmsApi(const std::u16string& Module, TLcmsApi& Api);

// The process's table, from liblcms2.so.2, loaded by the first call (from
// any thread). Null when the library or one of its functions is missing.
const TLcmsApi* LcmsApi();

namespace vlcms {

// vlcms::Name: a function of lcms2's signature that calls through the table.
#define VPL_LCMS_CALL(Name) \
    inline constexpr auto Name = &TModuleCall<&LcmsApi, &TLcmsApi::Name, decltype(&::Name)>::Call;
VPL_LCMS_FUNCTIONS(VPL_LCMS_CALL)
#undef VPL_LCMS_CALL

}  // namespace vlcms

}  // namespace velmo
