// libtiff, opened the first time a TIFF is read or written. Linked, it would
// be loaded with the codec libraries under it (WebP, zstd, LZMA, JBIG,
// Deflate, Lerc, ...) into every program that uses the engine, whether it
// touches a TIFF or not.
//
// Callers write vtiff::TIFFClose(T) where they would write TIFFClose(T)
// (platform/modules/LibraryTable.h).
#pragma once

#include <tiffio.h>

#include "platform/modules/LibraryTable.h"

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

// TTiffApi, TiffApi() (null without the library; TIFF data then fails to
// decode and encode as a damaged file does) and vtiff::Name for each entry
// (platform/modules/LibraryTable.h).
VPL_LIBRARY_TABLE(VPL_TIFF_FUNCTIONS, TTiffApi, TiffApi, vtiff, kTiffLibrary, TMissingAsZero)

}  // namespace velmo::gdiplus
