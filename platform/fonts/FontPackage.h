// Font subsetting: a TrueType font cut down to the glyphs of a list of
// character codes, over HarfBuzz's subsetter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velmo::platform {

// Memory callbacks through which the package is allocated; the caller frees
// the package with its own free callback.
using TFontPackageAlloc = void* (*)(size_t Size);
using TFontPackageRealloc = void* (*)(void* Block, size_t Size);
using TFontPackageFree = void (*)(void* Block);

// What the font-package call does (usFlag) and the form it writes
// (usSubsetFormat). Only a plain subset is made.
constexpr uint16_t TTFCFP_FLAGS_SUBSET = 1;
constexpr uint16_t TTFCFP_SUBSET = 0;
// A usSubsetEncoding that takes the first subtable of the platform asked for.
constexpr uint16_t TTFCFP_DONT_CARE = 0xFFFF;

// Results of CreateFontPackage; 0 is success.
enum : uint32_t {
    kFontPackageOk = 0,
    kFontPackageBadArgument = 1,   // a null pointer, an unsupported flag or format
    kFontPackageNotTrueType = 2,   // not TrueType-flavoured data (CFF, collection, other)
    kFontPackageBadFont = 3,       // tables missing or out of bounds
    kFontPackageNoCmap = 4,        // no cmap subtable for the platform and encoding
    kFontPackageSubsetFailed = 5,  // the subsetter refused the font
    kFontPackageCmapTooLarge = 6,  // the kept codes do not fit one format 4 subtable
    kFontPackageNoMemory = 7,      // an allocation callback failed
};

// Cuts the TrueType font in Source (Size bytes) down to glyph 0 and the glyphs
// of the keep list's codes, with the glyphs their composite glyphs are made
// of. The codes are read as codes of the cmap subtable (Platform, Encoding):
// a (3, 0) symbol subtable is asked for the code, then for F000 + code. Glyph
// indices stay those of the source, so glyphs not kept leave empty slots.
// The package has one cmap subtable, (3, 1), mapping each kept code that has
// a glyph to it.
//
// The package is allocated with Alloc, or grown with Realloc when *Package
// already holds a block of *PackageSize bytes too small for it; on success
// *Package, *PackageSize and *BytesWritten describe it and the caller frees
// it with its Free callback. Flag must be TTFCFP_FLAGS_SUBSET and
// SubsetFormat TTFCFP_SUBSET; TTCIndex and Language are not used. Returns
// kFontPackageOk, or one of the failure values above with the outputs
// unchanged. Font data is untrusted: a damaged font gives a failure.
uint32_t CreateFontPackage(const uint8_t* Source, uint32_t Size, uint8_t** Package,
                           uint32_t* PackageSize, uint32_t* BytesWritten, uint16_t Flag,
                           uint16_t TTCIndex, uint16_t SubsetFormat, uint16_t Language,
                           uint16_t Platform, uint16_t Encoding, const uint16_t* KeepList,
                           uint16_t KeepCount, TFontPackageAlloc Alloc, TFontPackageRealloc Realloc,
                           TFontPackageFree Free, void* Reserved);

// A font prepared once for many packages: its bytes and the subsetter's
// view of them, kept for the source's life, so that a subset grown many
// times does not prepare the font again each time.
class TFontPackageSource {
public:
    explicit TFontPackageSource(std::shared_ptr<const std::string> Data);
    ~TFontPackageSource();
    TFontPackageSource(const TFontPackageSource&) = delete;
    TFontPackageSource& operator=(const TFontPackageSource&) = delete;
    const std::string& Data() const { return *FData; }

private:
    friend uint32_t CreateFontPackage(const TFontPackageSource&, uint8_t**, uint32_t*, uint32_t*,
                                      uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                                      const uint16_t*, uint16_t, TFontPackageAlloc,
                                      TFontPackageRealloc, TFontPackageFree, void*);
    std::shared_ptr<const std::string> FData;
    struct TFace;
    std::unique_ptr<TFace> FFace;
};

// CreateFontPackage over a prepared source; the same results.
uint32_t CreateFontPackage(const TFontPackageSource& Source, uint8_t** Package,
                           uint32_t* PackageSize, uint32_t* BytesWritten, uint16_t Flag,
                           uint16_t TTCIndex, uint16_t SubsetFormat, uint16_t Language,
                           uint16_t Platform, uint16_t Encoding, const uint16_t* KeepList,
                           uint16_t KeepCount, TFontPackageAlloc Alloc, TFontPackageRealloc Realloc,
                           TFontPackageFree Free, void* Reserved);

}  // namespace velmo::platform
