// libtiff, opened the first time a TIFF is read or written. Linked, it would
// be loaded with the codec libraries under it (WebP, zstd, LZMA, JBIG,
// Deflate, Lerc, ...) into every program that uses the engine, whether it
// touches a TIFF or not.
//
// The table's entries are typed by the library's own declarations, so a
// call through them is checked as a direct call would be.
#pragma once

#include <tiffio.h>

#include <string>

namespace velmo::gdiplus {

// Every function of the library that the TIFF codec calls.
#define VPL_TIFF_FUNCTIONS(X)               \
    X(TIFFClientOpenExt)                    \
    X(TIFFClose)                            \
    X(TIFFDefaultStripSize)                 \
    X(TIFFGetField)                         \
    X(TIFFGetFieldDefaulted)                \
    X(TIFFIsTiled)                          \
    X(TIFFNumberOfDirectories)              \
    X(TIFFOpenOptionsAlloc)                 \
    X(TIFFOpenOptionsFree)                  \
    X(TIFFOpenOptionsSetErrorHandlerExtR)   \
    X(TIFFOpenOptionsSetMaxSingleMemAlloc)  \
    X(TIFFOpenOptionsSetWarningHandlerExtR) \
    X(TIFFReadRGBAImageOriented)            \
    X(TIFFReadScanline)                     \
    X(TIFFRGBAImageOK)                      \
    X(TIFFScanlineSize)                     \
    X(TIFFSetDirectory)                     \
    X(TIFFSetField)                         \
    X(TIFFWriteDirectory)                   \
    X(TIFFWriteScanline)

struct TTiffApi {
#define VPL_TIFF_ENTRY(Name) decltype(&::Name) Name = nullptr;
    VPL_TIFF_FUNCTIONS(VPL_TIFF_ENTRY)
#undef VPL_TIFF_ENTRY
};

// Fills Api from the module named Module (through LoadLibraryW). True when
// every function was found; the module then stays loaded for the life of
// the process, since the table points into it. Otherwise false, with Api
// all null and the module released: a table is whole or empty.
bool LoadTiffApi(const std::u16string& Module, TTiffApi& Api);

// The process's table, from libtiff.so.6, loaded by the first call (from
// any thread). Null when the library or one of its functions is missing;
// TIFF data then fails to decode and encode as a damaged file does.
const TTiffApi* TiffApi();

}  // namespace velmo::gdiplus
