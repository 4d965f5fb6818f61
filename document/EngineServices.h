// What the layers above the document lend to it. The library interface makes
// one of these per public object and hands it to every document it makes;
// the document hands it on to its page tree, images and patterns. Every
// member may be empty: a document made without services (or with a member
// left empty) falls back to the base classes, which draw, extract and
// convert nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/FontBase.h"
#include "document/FormBase.h"
#include "document/ImageBase.h"
#include "document/ImageServices.h"
#include "document/PageServices.h"
#include "document/PatternBase.h"
#include "document/StampHook.h"
#include "document/TableBase.h"

namespace velmo {

struct TPDFEngineServices {
    // ---- Per-document services ----
    // The page tree's content writer; a nil owner gives a scratch painter.
    std::function<std::unique_ptr<TPDFPainterBase>(TPDFPageTree* Owner)> NewPainter;
    std::function<std::unique_ptr<TPDFFontCollectionBase>()> NewFontCollection;
    std::function<std::unique_ptr<TPDFAnnotsBase>()> NewAnnots;
    std::function<std::unique_ptr<TPDFRendererBase>(TPDFFontCollectionBase* FontCollection)>
        NewRenderer;
    std::function<std::unique_ptr<TPDFImageListBase>()> NewImageList;
    std::function<std::unique_ptr<TPDFExtractorBase>(TPDFDictionary* Resources,
                                                     TPDFFontCollectionBase* FontCol)>
        NewExtractor;
    std::function<std::unique_ptr<TPDFContentStreamTextSplitterBase>(int32_t Options)>
        NewTextSplitter;
    // Graphics-state balancing of content streams.
    std::function<std::unique_ptr<TPDFContentStreamStackBalancerBase>()> NewStackBalancer;
    // Images, tables, the patterns of converted metafile brushes, the
    // interactive form and the font objects.
    TPDFImageFactory NewImage;
    TPDFTableFactory NewTable;
    TPDFPatternFactory NewPattern;
    TPDFFormFactory NewForm;
    TFontFactory NewFont;
    // The pictures of the standard rubber stamps for the stamp builder.
    TStampAppearanceSource StampAppearance;

    // ---- Process services ----
    // The image codecs the image writer uses, and the writers of rendered
    // pages.
    TImageCodecServices Codecs;
    TPDFPageWriterHooks PageWriters;
    // The installed font families by Windows character set, for fonts drawn
    // with an installed face; empty: the platform's font catalogue.
    TFontFamilySource FontFamilies;
};

// The makers the document uses: each asks Services (which may be nil) and
// falls back to the base class when the service is missing.
std::unique_ptr<TPDFPainterBase> NewPagePainter(const TPDFEngineServices* Services,
                                                TPDFPageTree* Owner);
std::unique_ptr<TPDFFontCollectionBase> NewPageFontCollection(const TPDFEngineServices* Services);
std::unique_ptr<TPDFAnnotsBase> NewPageAnnots(const TPDFEngineServices* Services);
std::unique_ptr<TPDFRendererBase> NewPageRenderer(const TPDFEngineServices* Services,
                                                  TPDFFontCollectionBase* FontCollection);
std::unique_ptr<TPDFImageListBase> NewPageImageList(const TPDFEngineServices* Services);
std::unique_ptr<TPDFExtractorBase> NewPageExtractor(const TPDFEngineServices* Services,
                                                    TPDFDictionary* Resources,
                                                    TPDFFontCollectionBase* FontCol);
std::unique_ptr<TPDFContentStreamTextSplitterBase> NewPageTextSplitter(
    const TPDFEngineServices* Services, int32_t Options);
// The balancer of Services, else the base (which counts nothing).
std::unique_ptr<TPDFContentStreamStackBalancerBase> NewPageStackBalancer(
    const TPDFEngineServices* Services);
// An image that reaches the same services; nil without an image factory.
std::unique_ptr<TPDFImageBase> NewImageObject(const TPDFEngineServices* Services,
                                              TPDFStructure* AStructure, std::string AName,
                                              std::vector<TObject*>* AIncludedFonts);
// A pattern; nil without a pattern factory.
std::unique_ptr<TPDFPatternBase> NewPatternObject(const TPDFEngineServices* Services,
                                                  TPDFStructure* AStructure, std::string AName);
// The form of Services, else one of the base class.
std::unique_ptr<TPDFFormBase> NewFormObject(const TPDFEngineServices* Services);
// The font of Services, else one of the base class.
std::unique_ptr<TPDFFontBase> NewFontObject(const TPDFEngineServices* Services,
                                            TPDFStructure* AStructure, std::string_view AName);
// The codec services of Services; an empty set for nil.
const TImageCodecServices& CodecServicesOf(const TPDFEngineServices* Services);

}  // namespace velmo
