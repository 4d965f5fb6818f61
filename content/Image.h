// One image resource of a document: recognises an image file by its first
// bytes and builds the image XObject that page content draws by name, and
// edits that object afterwards (masks, inversion, gray conversion).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/ImageBase.h"
#include "document/TIFFPage.h"
#include "platform/files/Stream.h"

namespace velmo {

class TPNGReader;
class TBitmap;
class TTIFFSource;

// What the information header of a BMP file gives: 0 for what a header
// lacks (the 12-byte core header has no resolution).
struct TBMPHeaderInfo {
    uint32_t HeaderSize = 0;
    int32_t Width = 0, Height = 0, BitCount = 0;
    int32_t HDPI = 0, VDPI = 0;
};
TBMPHeaderInfo ReadBMPHeader(std::string_view Data);

// The directories of a TIFF file's chain: how many lie wholly inside the
// file, and whether the chain comes back to one it met.
struct TTIFFDirectoryCount {
    int32_t Count = 0;
    bool Loops = false;
};
TTIFFDirectoryCount CountTIFFDirectories(std::string_view Data);

// Sets a compression choice of 0 to 1 (Flate) for the life of the scope.
class TForceCompressionScope {
public:
    explicit TForceCompressionScope(int32_t& Compress) : FCompress(Compress), FWas(Compress) {
        if (FCompress == 0) FCompress = 1;
    }
    ~TForceCompressionScope() { FCompress = FWas; }
    TForceCompressionScope(const TForceCompressionScope&) = delete;
    TForceCompressionScope& operator=(const TForceCompressionScope&) = delete;

private:
    int32_t& FCompress;
    int32_t FWas;
};

// What the JPEG header scan found.
struct TJPEGHeaderInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Components = 3;
    int32_t HDensity = 0;
    int32_t VDensity = 0;
    int32_t Units = -1;
    // The start-of-frame marker (C0 to C3) and its sample precision; 0 when
    // no frame was found.
    int32_t FrameMarker = 0;
    int32_t Precision = 0;
};

// The kind of an image file from its first bytes.
TPDFImageType DetectImageType(std::string_view Data);
// Scans a JPEG file's markers up to its first frame header. The scan ends at
// the end of the data and never moves backwards.
TJPEGHeaderInfo ReadJPEGHeader(std::string_view Data);
// True when the frame is one the PDF DCT filter decodes: a Huffman frame of
// baseline, extended or progressive kind with 8-bit samples and 1, 3 or 4
// components. Lossless frames and 12-bit samples are not.
bool JPEGCarriedAsDCT(const TJPEGHeaderInfo& Info);
// True when a JPEG file's markers make a whole image: segments that fit the
// data, one frame header whose length matches its component count, at
// least one scan whose header names the frame's components, and every scan's
// coded data ended by a marker, the file by an end-of-image marker or right
// after a scan and its following segments. One pass over the bytes, nothing
// decoded: a file cut short is refused rather than carried unchanged into a
// document where every reader would find it corrupt.
bool JPEGStructureComplete(std::string_view Data);

class TPDFImage : public TPDFImageBase {
public:
    enum TPDFMaskType : uint8_t { mtUnknown, mtStencilMask, mtSoftMask };

    TPDFImage(TPDFStructure* AStructure, std::string AName,
              std::vector<TObject*>* AIncludedFonts);

    // ---- Building ----
    bool NewImageFromStream(TStream& InStream, int32_t Options) override;
    bool NewImageDirectFromString(const std::string& Source, int32_t Width, int32_t Height,
                                  int32_t BitsPerComponent, const std::u16string& ColorSpace,
                                  const std::u16string& Filter, const std::u16string& Decode,
                                  bool Interpolate) override;
    // The stream is left positioned at its start.
    static TPDFImageType DetectImageType(TStream& InStream);
    static TJPEGHeaderInfo ReadJPEGHeader(TStream& InStream);
    // Builds the DCT image from the whole stream; with SkipDPI the
    // resolution fields are left as they are.
    bool NewImageFromJPEG(TStream& InStream, bool SkipDPI);
    // The same from the file's bytes, which move into the image object.
    bool NewImageFromJPEGData(std::string Data, bool SkipDPI);
    bool NewImageFromPNG(TPNGReader& Reader, int32_t Options);
    int32_t CountImagePages(TStream& InStream);
    // An image of the bitmap's pixels. Page: the TIFF page it was decoded
    // from, or nil; BottomUp reads the rows last to first; GrayPalette takes
    // an 8-bit bitmap as gray levels whatever its palette. The bitmap may be
    // converted to 24 bits in place.
    bool NewImageFromBitmap(TBitmap& Bitmap, const TTIFFPage* Page, bool BottomUp, bool GrayPalette);
    // The roads of one TIFF page (Page 1-based in the reader).
    bool NewImageFromTIFF(TTIFFSource& TIFF, int32_t Page);
    bool NewImageFromTIFFStrips(TTIFFSource& TIFF, int32_t Page);
    // These take the page's strips.
    bool NewImageFromTIFFPackBits(TTIFFPage& Page);
    bool NewImageFromTIFFJPEG(TTIFFPage& Page);

    // ---- Metafiles (MetafileImages.cpp) ----
    // A form XObject (/BBox with the shorter side 1) holding the converted
    // metafile, registered as the image's object; FWidth and FHeight become
    // the picture's size in points. Nil when the structure has no
    // new-object event or the picture has no size. Fonts and bitmaps the
    // conversion made join the image's lists.
    TPDFIndRef* NewFormFromMetafile(const TMetafile& Metafile, int32_t FontOptions,
                                    bool RecompressImages);
    bool NewImageFromMetafile(const TMetafile& InMetafile, int32_t Options,
                              bool RecompressImages) override;
    bool NewEMFFromStream(TStream& InStream, int32_t FontOptions, int32_t GeneralOptions) override;

    // ---- Masks and edits ----
    TPDFMaskType GetMaskType() const;
    void SetImageMask(double FromRed, double FromGreen, double FromBlue, double ToRed,
                      double ToGreen, double ToBlue);
    void SetImageMaskCMYK(double FromC, double FromM, double FromY, double FromK, double ToC,
                          double ToM, double ToY, double ToK);
    bool SetImageAsMask(TPDFMaskType MaskType);
    bool SetImageMaskFromImage(int32_t ObjNum, int32_t GenNum, TPDFMaskType MaskType);
    void ClearImageMask();
    void ConvertToGray();
    bool Reverse(bool Reset);
    void Populate(int32_t ObjNum, int32_t GenNum, int32_t ImWidth, int32_t ImHeight) override;
    bool SaveToFile(const std::u16string& FileName);
    bool SaveToStream(TStream& OutStream);
    void SetOCG(TPDFIndRef* IndRef);
    void DeleteOCG();
    TPDFDictionary* GetMeasureDict();
    TPDFDictionary* GetPtDataDict();
    void ClearImage();

    // ---- Properties ----
    const std::string& ImageData() const { return FImageData; }
    void SetImageData(std::string Value) { FImageData = std::move(Value); }
    int32_t HorizontalDPI() const { return FHDPI; }
    int32_t VerticalDPI() const { return FVDPI; }
    int32_t DPIUnits() const { return FDPIUnits; }
    TPDFDictionary* PageDict() const { return FPageDict; }

private:
    // The WMF and EMF branch of NewImageFromStream.
    bool NewImageFromMetafileData(const std::string& Data, int32_t Options);
    // The rasterising road: Data (the file the metafile came from) drawn by
    // the renderer into a 24-bit bitmap of the picture's pixel size, with
    // the frame's resolution; FImageType becomes itBMP.
    bool NewImageFromRasterisedMetafile(const TMetafile& Metafile, std::string_view Data);
    bool NewImageFromBMP(const std::string& Data, int32_t Options);
    bool NewImageFromGIF(const std::string& Data);
    bool NewImageFromTIFFData(const std::string& Data, int32_t Options);
    // A page the reader decoded into its bitmap, through the bitmap road.
    bool NewImageFromTIFFBitmap(TTIFFSource& TIFF, int32_t Page);
    // Pages whose samples a PDF does not take as stored (extra samples,
    // little-endian 16-bit samples): decoded, then built.
    bool NewImageFromTIFFDecoded(TTIFFSource& TIFF, int32_t Page);
    // Registers the form of a strip or tile page as the image.
    bool FinishForm(std::string Content, TPDFDictionary* XObjects, bool Compress);
    // The image's render settings as rasterising uses them.
    TGDIPlusSettings RasterSettings();
    // Byte order of the TIFF file being imported.
    bool FTIFFLittleEndian = true;

    // The PNG road: the reader loads the stream with the reductions that
    // Options asks for, then NewImageFromPNG builds.
    bool NewImageFromPNGStream(TStream& InStream, int32_t Options);
    static int32_t CountPNGPages(TStream& InStream);
    // /Type /XObject, /Subtype /Image, /Width and /Height of an image.
    void AddImageHeader(TPDFDictionary* D, int32_t Width, int32_t Height) const;
    // Registers Obj as a new indirect object and returns a reference to it;
    // nil when the structure has no new-object event.
    TPDFIndRef* Register(TPDFObject* Obj);
    // The stream the image's reference stands for, or nil.
    TPDFStream* ImageStream() const;
    // Bits per component (0 when absent) and the colour-space name (for an
    // array, its second item's name; empty otherwise).
    void ReadFormat(int32_t& Bits, std::string& CSName) const;
};

}  // namespace velmo
