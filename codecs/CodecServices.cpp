#include "codecs/CodecServices.h"

#include "codecs/GIFDecoder.h"
#include "codecs/GIFWriter.h"
#include "codecs/JPEGImage.h"
#include "codecs/TIFFReader.h"
#include "codecs/TIFFWriters.h"
#include "document/ImageServices.h"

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

std::unique_ptr<TTIFFSource> OpenTIFFSource(std::string_view Data, int32_t ReqPageNo) {
    return std::make_unique<TTIFFReaderSource>(Data, ReqPageNo);
}

std::unique_ptr<TTIFFSource> TIFFSourceOfPage(TTIFFPage&& Page) {
    return std::make_unique<TTIFFReaderSource>(std::move(Page));
}

bool DecodeGIFOnto(std::string_view Data, TBitmap& Target) {
    TPDFGIFDecoder D;
    D.LoadFromString(Data);
    D.SaveToBitmap(Target);
    return !Target.Empty();
}

std::string EncodeBitmapAsJPEG(const TBitmap& Bitmap, int32_t Quality) {
    TPDFJPEGImage J;
    J.Assign(Bitmap);
    J.SetCompressionQuality(Quality);
    TStringStream Out;
    J.SaveToStream(Out);
    return Out.DataString();
}

}  // namespace velmo
