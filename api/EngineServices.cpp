#include "api/EngineServices.h"

#include <string>
#include <string_view>
#include <utility>

#include "codecs/CodecServices.h"
#include "codecs/GIFWriter.h"
#include "codecs/JPEGImage.h"
#include "codecs/TIFFWriters.h"
#include "content/Image.h"
#include "content/Painter.h"
#include "content/Table.h"
#include "document/PageTree.h"
#include "fonts/Font.h"
#include "fonts/FontCollection.h"
#include "forms/Annots.h"
#include "forms/Form.h"
#include "forms/StackBalancer.h"
#include "forms/Stamps.h"
#include "forms/TextExtractor.h"
#include "forms/TextFunnel.h"
#include "forms/TextSplitter.h"
#include "platform/files/Stream.h"
#include "platform/gdiplus/GdiPlusFlat.h"
#include "platform/metafile/Metafile.h"
#include "render/ImageDrawing.h"
#include "render/ImageList.h"
#include "render/MetafilePattern.h"
#include "render/PageTIFFWriters.h"
#include "render/Picasso.h"
#include "render/Renderer.h"

namespace velmo {

namespace {

void AddPageServices(TPDFEngineServices& S) {
    S.NewPainter = [](TPDFPageTree* Owner) -> std::unique_ptr<TPDFPainterBase> {
        return std::make_unique<TPDFPainter>(Owner);
    };
    // Pages rendered get collections that analyse their fonts; Type 3
    // glyphs read their inline images through the image decoder.
    S.NewFontCollection = []() -> std::unique_ptr<TPDFFontCollectionBase> {
        auto Fonts = std::make_unique<TPDFFontCollection>();
        Fonts->FType3InlineImageParser = ParseType3InlineImage;
        return Fonts;
    };
    S.NewAnnots = []() -> std::unique_ptr<TPDFAnnotsBase> {
        return std::make_unique<TPDFAnnots>();
    };
    S.NewImageList = []() -> std::unique_ptr<TPDFImageListBase> {
        return std::make_unique<TPDFImageList>();
    };
    // Page text without rendering (options 0 to 2), and the split of a
    // page's text from its drawing.
    S.NewExtractor = [](TPDFDictionary* Resources,
                        TPDFFontCollectionBase* FontCol) -> std::unique_ptr<TPDFExtractorBase> {
        return std::make_unique<TPDFExtractor>(Resources,
                                               dynamic_cast<TPDFFontCollection*>(FontCol));
    };
    S.NewTextSplitter = [](int32_t Options) -> std::unique_ptr<TPDFContentStreamTextSplitterBase> {
        return std::make_unique<TPDFContentStreamTextSplitter>(Options);
    };
    S.NewStackBalancer = NewContentStackBalancer;
}

// Every renderer gets Render (nil: none) and lends it to those it makes.
void UseRenderServices(TPDFEngineServices& Services,
                       std::shared_ptr<const TPDFRenderServices> Render) {
    Services.NewRenderer =
        [Render = std::move(Render)](
            TPDFFontCollectionBase* FontCollection) -> std::unique_ptr<TPDFRendererBase> {
        return std::make_unique<TPDFRenderer>(FontCollection, Render);
    };
}

void AddDocumentServices(TPDFEngineServices& S) {
    S.NewImage = [](TPDFStructure* AStructure, std::string AName,
                    std::vector<TObject*>* AIncludedFonts) -> std::unique_ptr<TPDFImageBase> {
        return std::make_unique<TPDFImage>(AStructure, std::move(AName), AIncludedFonts);
    };
    S.NewTable = [](int32_t RowCount, int32_t ColumnCount) -> std::unique_ptr<TPDFTableBase> {
        return std::make_unique<TPDFTable>(RowCount, ColumnCount);
    };
    // Brushes of converted metafiles become tiling patterns written by the
    // renderer's pattern writer.
    S.NewPattern = [](TPDFStructure* AStructure,
                      std::string AName) -> std::unique_ptr<TPDFPatternBase> {
        return std::make_unique<TPDFPattern>(AStructure, AName);
    };
    S.NewForm = []() -> std::unique_ptr<TPDFFormBase> { return std::make_unique<TPDFForm>(); };
    S.NewFont = [](TPDFStructure* AStructure,
                   std::string_view AName) -> std::unique_ptr<TPDFFontBase> {
        return std::make_unique<TPDFFont>(AStructure, AName);
    };
    // The stamp builder writes the forms library's picture as the appearance.
    S.StampAppearance = [](std::string_view Name) { return GetStampAppearanceContent(Name); };
}

void AddCodecServices(TPDFEngineServices& S) {
    S.Codecs.OpenTIFF = OpenTIFFSource;
    S.Codecs.TIFFOfPage = TIFFSourceOfPage;
    S.Codecs.DecodeGIF = DecodeGIFOnto;
    S.Codecs.EncodeJPEG = EncodeBitmapAsJPEG;
    // Image files rasterised for import: the back end draws the page over
    // the whole bitmap, which is released from its canvas before it is read.
    // Metafiles are read with the metafile layer's decoder, lent to the
    // back end's image loads.
    S.Codecs.Rasterise = [](TBitmap& Target, std::string_view Data, int32_t Page,
                            const TGDIPlusSettings& Settings) {
        TStringStream In{std::string(Data)};
        {
            TPDFPicasso P;
            P.LendMetafileImageDecoder(metafile::DecodeMetafileImage);
            P.UseGDIPlusModel(&Target.Canvas(), Settings);
            P.DrawAnyImage(0, 0, Target.Width(), Target.Height(), In, Page, false);
        }
    };
    S.PageWriters.WriteJPEG = [](const TBitmap& Bitmap, TStream& Target, int32_t Quality,
                                 int32_t DPI) {
        TPDFJPEGImage::WriteBitmap(Bitmap, Quality, DPI, Target);
    };
    S.PageWriters.WriteGIF = [](const TBitmap& Bitmap, TStream& Target) {
        SaveBitmapAsGIF(Bitmap, Target);
    };
    S.PageWriters.WriteTIFF = SaveBitmapAsTIFF;
    S.PageWriters.WriteG4TIFF = SaveBitmapAsG4TIFF;
}

}  // namespace

std::unique_ptr<TPDFEngineServices> MakeEngineServices(
    std::shared_ptr<const TPDFRenderServices> Render) {
    // The device canvas draws through the GDI+ facade; a table a test put
    // under that name first is kept.
    RegisterGdiPlusModule();
    auto S = std::make_unique<TPDFEngineServices>();
    AddPageServices(*S);
    AddDocumentServices(*S);
    AddCodecServices(*S);
    UseRenderServices(*S, std::move(Render));
    return S;
}

std::shared_ptr<TPDFRenderServices> MakeRenderServices() {
    auto R = std::make_shared<TPDFRenderServices>();
    // Text extraction collects into the forms library's funnel.
    R->NewTextFunnel = []() -> std::unique_ptr<TPDFTextFunnelBase> {
        return std::make_unique<TPDFTextFunnel>();
    };
    // Stamps without an appearance are drawn with the forms library's
    // picture, the one the stamp builder writes.
    R->StampPicture = [](std::string_view Name) { return GetStampAppearanceContent(Name); };
    return R;
}

}  // namespace velmo
