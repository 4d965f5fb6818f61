// liblcms2, opened the first time an embedded colour profile is converted.
// Linked, it would be loaded and relocated in every program that uses the
// engine, though most files carry no profile on any image it draws, and
// opening, saving or reading text never converts one.
//
// Callers write vlcms::cmsDoTransform(...) where they would write
// cmsDoTransform(...) (platform/modules/LibraryTable.h); the header's
// pixel-type and flag macros are constants and need no library.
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

#include "platform/modules/LibraryTable.h"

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

// TLcmsApi, LcmsApi() (null without the library) and vlcms::Name for each entry
// (platform/modules/LibraryTable.h).
VPL_LIBRARY_TABLE(VPL_LCMS_FUNCTIONS, TLcmsApi, LcmsApi, vlcms, kLcms2Library, TMissingAsZero)

}  // namespace velmo
