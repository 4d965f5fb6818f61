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
#include "fonts/Font.h"
#include "fonts/FontCollection.h"
#include "forms/Annots.h"
#include "forms/Form.h"
#include "forms/StackBalancer.h"
#include "forms/Stamps.h"
#include "forms/TextExtractor.h"
#include "forms/TextSplitter.h"
#include "platform/files/Stream.h"
#include "platform/gdiplus/GdiPlusFlat.h"
#include "render/ImageList.h"
#include "render/MetafilePattern.h"
#include "render/Picasso.h"
#include "render/PageTIFFWriters.h"
#include "render/Renderer.h"

namespace velmo {

namespace {

void AddPageServices(TPDFEngineServices& S) {
    S.NewPainter = [](TPDFPageTree* Owner) -> std::unique_ptr<TPDFPainterBase> {
        return std::make_unique<TPDFPainter>(Owner);
    };
    // Pages rendered get collections that analyse their fonts.
    S.NewFontCollection = []() -> std::unique_ptr<TPDFFontCollectionBase> {
        return std::make_unique<TPDFFontCollection>();
    };
    S.NewAnnots = []() -> std::unique_ptr<TPDFAnnotsBase> {
        return std::make_unique<TPDFAnnots>();
    };
    S.NewRenderer =
        [](TPDFFontCollectionBase* FontCollection) -> std::unique_ptr<TPDFRendererBase> {
        return std::make_unique<TPDFRenderer>(FontCollection);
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
    S.Codecs.Rasterise = [](TBitmap& Target, std::string_view Data, int32_t Page,
                            const TGDIPlusSettings& Settings) {
        TStringStream In{std::string(Data)};
        {
            TPDFPicasso P;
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

std::unique_ptr<TPDFEngineServices> MakeEngineServices() {
    // The device canvas draws through the GDI+ facade; a table a test put
    // under that name first is kept.
    RegisterGdiPlusModule();
    auto S = std::make_unique<TPDFEngineServices>();
    AddPageServices(*S);
    AddDocumentServices(*S);
    AddCodecServices(*S);
    return S;
}

}  // namespace velmo
