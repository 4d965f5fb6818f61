// The CUPS client library, opened the first time printing needs a server.
// Linked, it would be loaded with the thirty-odd libraries under it
// (Kerberos, GnuTLS, Avahi, ...) into every program that uses the engine,
// whether it prints or not.
//
// Callers write vcups::cupsFreeDests(...) where they would write
// cupsFreeDests(...) (platform/modules/LibraryTable.h).
#pragma once

#include <cups/cups.h>
#include <cups/ppd.h>

#include "platform/modules/LibraryTable.h"

namespace velmo {

// Every function of the library that printing calls.
#define VPL_CUPS_FUNCTIONS(X) \
    X(cupsAddOption)          \
    X(cupsCancelJob2)         \
    X(cupsCreateJob)          \
    X(cupsDoRequest)          \
    X(cupsFinishDocument)     \
    X(cupsFreeDests)          \
    X(cupsFreeJobs)           \
    X(cupsFreeOptions)        \
    X(cupsGetDest)            \
    X(cupsGetDests2)          \
    X(cupsGetJobs2)           \
    X(cupsGetNamedDest)       \
    X(cupsGetPPD2)            \
    X(cupsStartDocument)      \
    X(cupsUser)               \
    X(cupsWriteRequestData)   \
    X(httpAssembleURIf)       \
    X(ippAddString)           \
    X(ippAddStrings)          \
    X(ippDelete)              \
    X(ippFindAttribute)       \
    X(ippGetCollection)       \
    X(ippGetCount)            \
    X(ippGetInteger)          \
    X(ippGetResolution)       \
    X(ippGetStatusCode)       \
    X(ippGetString)           \
    X(ippNewRequest)          \
    X(ppdClose)               \
    X(ppdFindAttr)            \
    X(ppdFindMarkedChoice)    \
    X(ppdFindOption)          \
    X(ppdMarkDefaults)        \
    X(ppdOpenFile)            \
    X(ppdPageSize)

// TCupsApi, CupsApi() (null without the library: the server's printers and
// jobs are then unreachable, as when no server answers) and vcups::Name for
// each entry (platform/modules/LibraryTable.h). The PPD functions are marked
// deprecated but are still how a queue's driver options are read; the
// printf-style check of httpAssembleURIf's format does not follow it
// through the table's call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#pragma GCC diagnostic ignored "-Wignored-attributes"
VPL_LIBRARY_TABLE(VPL_CUPS_FUNCTIONS, TCupsApi, CupsApi, vcups, kCupsLibrary, TMissingAsZero)
#pragma GCC diagnostic pop

}  // namespace velmo
