// The CUPS client library, opened the first time printing needs a server.
// Linked, it would be loaded with the thirty-odd libraries under it
// (Kerberos, GnuTLS, Avahi, ...) into every program that uses the engine,
// whether it prints or not.
//
// The table's entries are typed by the library's own declarations, so a
// call through them is checked as a direct call would be.
#pragma once

#include <cups/cups.h>
#include <cups/ppd.h>

#include <string>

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

// The PPD functions are marked deprecated but are still how a queue's
// driver options are read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct TCupsApi {
#define VPL_CUPS_ENTRY(Name) decltype(&::Name) Name = nullptr;
    VPL_CUPS_FUNCTIONS(VPL_CUPS_ENTRY)
#undef VPL_CUPS_ENTRY
};
#pragma GCC diagnostic pop

// Fills Api from the module named Module (through LoadLibraryW). True when
// every function was found; the module then stays loaded for the life of
// the process, since the table points into it. Otherwise false, with Api
// all null and the module released: a table is whole or empty.
bool LoadCupsApi(const std::u16string& Module, TCupsApi& Api);

// The process's table, from libcups.so.2, loaded by the first call (from
// any thread). Null when the library or one of its functions is missing;
// the server's printers and jobs are then unreachable, as when no server
// answers.
const TCupsApi* CupsApi();

}  // namespace velmo
