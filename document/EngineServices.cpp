#include "document/EngineServices.h"

#include "document/PageTree.h"

namespace velmo {

std::unique_ptr<TPDFPainterBase> NewPagePainter(const TPDFEngineServices* Services,
                                                TPDFPageTree* Owner) {
    if (Services && Services->NewPainter) return Services->NewPainter(Owner);
    return std::make_unique<TPDFPainterBase>(Owner);
}

std::unique_ptr<TPDFFontCollectionBase> NewPageFontCollection(const TPDFEngineServices* Services) {
    std::unique_ptr<TPDFFontCollectionBase> Fonts =
        Services && Services->NewFontCollection ? Services->NewFontCollection()
                                                : std::make_unique<TPDFFontCollectionBase>();
    if (Fonts && Services) Fonts->FFontFamilies = &Services->FontFamilies;
    return Fonts;
}

std::unique_ptr<TPDFAnnotsBase> NewPageAnnots(const TPDFEngineServices* Services) {
    if (Services && Services->NewAnnots) return Services->NewAnnots();
    return std::make_unique<TPDFAnnotsBase>();
}

std::unique_ptr<TPDFRendererBase> NewPageRenderer(const TPDFEngineServices* Services,
                                                  TPDFFontCollectionBase* FontCollection) {
    if (Services && Services->NewRenderer) return Services->NewRenderer(FontCollection);
    return std::make_unique<TPDFRendererBase>(FontCollection);
}

std::unique_ptr<TPDFImageListBase> NewPageImageList(const TPDFEngineServices* Services) {
    if (Services && Services->NewImageList) return Services->NewImageList();
    return std::make_unique<TPDFImageListBase>();
}

std::unique_ptr<TPDFExtractorBase> NewPageExtractor(const TPDFEngineServices* Services,
                                                    TPDFDictionary* Resources,
                                                    TPDFFontCollectionBase* FontCol) {
    if (Services && Services->NewExtractor) return Services->NewExtractor(Resources, FontCol);
    return std::make_unique<TPDFExtractorBase>();
}

std::unique_ptr<TPDFContentStreamTextSplitterBase> NewPageTextSplitter(
    const TPDFEngineServices* Services, int32_t Options) {
    if (Services && Services->NewTextSplitter) return Services->NewTextSplitter(Options);
    return std::make_unique<TPDFContentStreamTextSplitterBase>();
}

std::unique_ptr<TPDFContentStreamStackBalancerBase> NewPageStackBalancer(
    const TPDFEngineServices* Services) {
    if (Services && Services->NewStackBalancer) return Services->NewStackBalancer();
    return std::make_unique<TPDFContentStreamStackBalancerBase>();
}

std::unique_ptr<TPDFImageBase> NewImageObject(const TPDFEngineServices* Services,
                                              TPDFStructure* AStructure, std::string AName,
                                              std::vector<TObject*>* AIncludedFonts) {
    if (!Services || !Services->NewImage) return nullptr;
    std::unique_ptr<TPDFImageBase> Image =
        Services->NewImage(AStructure, std::move(AName), AIncludedFonts);
    if (Image) Image->FServices = Services;
    return Image;
}

std::unique_ptr<TPDFPatternBase> NewPatternObject(const TPDFEngineServices* Services,
                                                  TPDFStructure* AStructure, std::string AName) {
    if (!Services || !Services->NewPattern) return nullptr;
    return Services->NewPattern(AStructure, std::move(AName));
}

std::unique_ptr<TPDFFormBase> NewFormObject(const TPDFEngineServices* Services) {
    std::unique_ptr<TPDFFormBase> Form =
        Services && Services->NewForm ? Services->NewForm() : nullptr;
    if (!Form) Form = std::make_unique<TPDFFormBase>();
    return Form;
}

std::unique_ptr<TPDFFontBase> NewFontObject(const TPDFEngineServices* Services,
                                            TPDFStructure* AStructure, std::string_view AName) {
    if (Services && Services->NewFont) return Services->NewFont(AStructure, AName);
    return std::make_unique<TPDFFontBase>(AStructure, AName);
}

const TImageCodecServices& CodecServicesOf(const TPDFEngineServices* Services) {
    static const TImageCodecServices None;
    return Services ? Services->Codecs : None;
}

}  // namespace velmo
