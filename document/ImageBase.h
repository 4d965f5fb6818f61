// What the document and its page tree need of an image resource. The image
// objects themselves are built by the content writer's TPDFImage, which
// derives from this class and installs its factory here; the document names
// each image, hands it the file and keeps it, and the page tree registers its
// object (and what the image collected) in page resources.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Objects.h"
#include "core/Structure.h"
#include "document/RenderSettings.h"
#include "platform/files/Stream.h"

namespace velmo {

class TMetafile;

enum TPDFImageType : uint8_t {
    itUnknown,
    itJPEG,
    itBMP,
    itTIFF,
    itPNG,
    itWMF,
    itEMF,
    itGIF
};

// One transparency graphics state a metafile conversion made, kept in an
// image's FIncludedGS so that equal alphas share one ExtGState; the page
// that draws the image registers it under its name.
class TEMFGraphicState : public TObject {
public:
    double Transparency = 0;  // the alpha, 0 to 1
    std::string GSName;       // "VelmoPDFGS" + an 8-character unique id
    TPDFIndRef* GS = nullptr;  // the ExtGState object
    std::string FuncName;     // what it was made for ("AlphaBlend")
};

struct TPDFEngineServices;

class TPDFImageBase : public TObject {
public:
    TPDFImageBase(TPDFStructure* AStructure, std::string AName,
                  std::vector<TObject*>* AIncludedFonts)
        : FStructure(AStructure), FName(std::move(AName)), FIncludedFonts(AIncludedFonts) {}
    ~TPDFImageBase() override = default;
    TPDFImageBase(const TPDFImageBase&) = delete;
    TPDFImageBase& operator=(const TPDFImageBase&) = delete;

    // ---- Fields ----
    std::string FImageData;  // the source bytes, kept only when FNeedData
    TPDFStructure* FStructure;
    // The services of the document the image was made for (not owned; nil:
    // none), set by NewImageObject.
    const TPDFEngineServices* FServices = nullptr;
    std::string FName;
    TPDFIndRef* FIndRef = nullptr;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TPDFDictionary* FImageDictionary = nullptr;
    TPDFDictionary* FPageDict = nullptr;
    TPDFImageType FImageType = itUnknown;
    int32_t FCompress = 0;
    bool FCompressFonts = false;
    int32_t FEMFImageType = 0;
    bool FRecompressImage = false;
    bool FNeedData = false;
    int32_t FHDPI = 0;
    int32_t FVDPI = 0;
    int32_t FDPIUnits = 0;  // 0 unknown, 1 aspect ratio only, 2 per inch, 3 per cm
    uint32_t FFillColor = 0xFFFFFF;
    std::vector<TObject*>* FIncludedFonts;  // the document's, not owned
    // Fonts the last conversion of a picture added to FIncludedFonts and
    // drew no text with: the document takes them out again, objects and all.
    std::vector<TObject*> FUnusedFonts;
    std::vector<std::unique_ptr<TObject>> FIncludedBitmaps;
    std::vector<std::unique_ptr<TObject>> FIncludedGS;
    std::vector<std::unique_ptr<TObject>> FIncludedPatterns;
    bool FContains16Bit = false;
    std::string FColorSpace;
    std::string FNoEmbedFontList;
    bool FForceInline = false;
    // Render settings of a file rasterised through the renderer.
    TGDIPlusSettings GDIPlusSettings;

    // ---- Properties ----
    const std::string& Name() const { return FName; }
    TPDFIndRef* IndRef() const { return FIndRef; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    TPDFImageType ImageType() const { return FImageType; }
    void SetImageType(TPDFImageType Value) { FImageType = Value; }
    bool Contains16Bit() const { return FContains16Bit; }
    void SetName(std::string_view NewName) { FName.assign(NewName); }

    // ---- Building (the content writer's image implements these) ----
    // Recognises the image file in InStream and builds its object; True when
    // an object was built.
    virtual bool NewImageFromStream(TStream& InStream, int32_t Options) = 0;
    // An image object from raw sample data and the given dictionary values.
    virtual bool NewImageDirectFromString(const std::string& Source, int32_t Width,
                                          int32_t Height, int32_t BitsPerComponent,
                                          const std::u16string& ColorSpace,
                                          const std::u16string& Filter,
                                          const std::u16string& Decode, bool Interpolate) = 0;
    // Binds the image to an image object that already exists.
    virtual void Populate(int32_t ObjNum, int32_t GenNum, int32_t ImWidth, int32_t ImHeight) = 0;
    // A metafile picture as a form XObject (or, where the picture cannot be
    // converted, a bitmap); False when nothing was built.
    virtual bool NewImageFromMetafile(const TMetafile& InMetafile, int32_t Options,
                                      bool RecompressImages) {
        return false;
    }
    // An EMF or placeable WMF file: a form XObject, or with GeneralOptions
    // 1 a bitmap of the rasterised picture; False when nothing was built.
    virtual bool NewEMFFromStream(TStream& InStream, int32_t FontOptions, int32_t GeneralOptions) {
        return false;
    }
};

// The content writer's image maker, lent through the engine services;
// without it the document makes no images.
using TPDFImageFactory = std::function<std::unique_ptr<TPDFImageBase>(
    TPDFStructure* AStructure, std::string AName, std::vector<TObject*>* AIncludedFonts)>;

}  // namespace velmo
