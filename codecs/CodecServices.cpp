#include "codecs/CodecServices.h"

#include "codecs/GIFDecoder.h"
#include "codecs/GIFWriter.h"
#include "codecs/JPEGImage.h"
#include "codecs/TIFFReader.h"
#include "codecs/TIFFWriters.h"
#include "document/ImageServices.h"
#include "document/PageServices.h"

namespace velmo {

namespace {

class TTIFFReaderSource : public TTIFFSource {
public:
    TTIFFReaderSource(std::string_view Data, int32_t ReqPageNo) { FTIFF.LoadFromString(Data, ReqPageNo); }
    explicit TTIFFReaderSource(TTIFFPage&& Page) : FTIFF(std::move(Page)) {}
    bool Valid() const override { return FTIFF.ValidTIFF(); }
    int32_t PageCount() const override { return FTIFF.PageCount(); }
    bool HasJPEGTags() const override { return FTIFF.HasJPEGTags(); }
    TTIFFPage* Page(int32_t Index) override { return FTIFF.PageAt(Index); }
    void SimpleExtract(int32_t Index) override { FTIFF.SimpleExtract(Index); }
    void CompDecode(int32_t Index) override { FTIFF.CompDecode(Index); }
    TBitmap& Bitmap() override { return FTIFF.Bitmap(); }

private:
    TPDFTIFF FTIFF;
};

}  // namespace

void InstallCodecServices() {
    ImageCodecServices().OpenTIFF = [](std::string_view Data,
                                       int32_t ReqPageNo) -> std::unique_ptr<TTIFFSource> {
        return std::make_unique<TTIFFReaderSource>(Data, ReqPageNo);
    };
    ImageCodecServices().TIFFOfPage = [](TTIFFPage&& Page) -> std::unique_ptr<TTIFFSource> {
        return std::make_unique<TTIFFReaderSource>(std::move(Page));
    };
    ImageCodecServices().DecodeGIF = [](std::string_view Data, TBitmap& Target) {
        TPDFGIFDecoder D;
        D.LoadFromString(Data);
        D.SaveToBitmap(Target);
        return !Target.Empty();
    };
    ImageCodecServices().EncodeJPEG = [](const TBitmap& Bitmap, int32_t Quality) {
        TPDFJPEGImage J;
        J.Assign(Bitmap);
        J.SetCompressionQuality(Quality);
        TStringStream Out;
        J.SaveToStream(Out);
        return Out.DataString();
    };
    PageWriterHooks().WriteJPEG = [](const TBitmap& Bitmap, TStream& Target, int32_t Quality,
                                     int32_t DPI) {
        TPDFJPEGImage::WriteBitmap(Bitmap, Quality, DPI, Target);
    };
    PageWriterHooks().WriteGIF = [](const TBitmap& Bitmap, TStream& Target) {
        SaveBitmapAsGIF(Bitmap, Target);
    };
}

}  // namespace velmo
