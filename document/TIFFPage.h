// The record of one TIFF page as the TIFF reader hands it out: geometry,
// sample layout, compression and the strips or tiles as stored. The image
// writer and the TIFF reader and writers all carry it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

enum TTIFFCompression {
    ttUnknown,
    ttCCITT4,
    ttNone,
    ttComp,
    ttCCITT31d,
    ttCCITT32d,
    ttPackbits,
    ttJPEG,
    ttDeflate
};

enum TTIFFPhotometricInterpretation {
    piWhiteIsZero,
    piBlackIsZero,
    piRGB,
    piRGBPalette,
    piTransparencyMask,
    piCMYK,
    piYCbCr,
    piCIELab
};

enum TTIFFPlanarConfiguration { pcChunky, pcPlanar };

struct TTIFFPage {
    int32_t Width = 0;
    int32_t Height = 0;
    TTIFFCompression Compression = ttUnknown;
    TTIFFPhotometricInterpretation PhotometricInterpretation = piWhiteIsZero;
    int32_t XRes = 0;  // dots per inch, rounded
    int32_t YRes = 0;
    int32_t RowsPerStrip = 0;
    bool Reversed = false;  // photometric value 1
    int32_t BitsPerSample = 0;
    int32_t SamplesPerPixel = 1;
    int32_t ExtraSamples = 0;
    int32_t Predictor = 1;
    // 1 unsigned integers (the default), 2 signed integers, 3 floating
    // point, 4 undefined.
    int32_t SampleFormat = 1;
    int32_t FillOrder = 0;
    bool StripsAreTiles = false;
    int32_t ColumnsPerTile = 0;
    int32_t RowsPerTile = 0;
    std::vector<std::string> Strips;  // the bytes of each strip or tile
    bool EncodedByteAlign = false;
    std::vector<int32_t> PaletteValues;  // the ColorMap values
    TTIFFPlanarConfiguration PlanarConfiguration = pcChunky;
};

}  // namespace velmo
