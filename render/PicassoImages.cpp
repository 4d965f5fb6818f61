// Images on the device canvas for each drawing model, the stream
// conversions the canvas offers through GDI+, and the COM stream through
// which GDI+ reads the caller's streams.
//
// Every GDI+ image and image-attributes object made here is released before
// the call returns, whatever path the call takes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/PNG.h"
#include "platform/gdiplus/ImageCodecs.h"
#include "render/DeviceCoords.h"
#include "render/Picasso.h"

namespace velmo {

namespace {

GpREAL Single(double V) { return static_cast<GpREAL>(V); }

// The pixels of a pf32bit raster of blue, green, red and straight alpha made
// premultiplied in place, each colour rounded as the rasteriser rounds when
// it premultiplies a straight-alpha image itself ((C * A + 127) / 255; all
// zero where A is 0), so the drawn pixels are the same either way.
void PremultiplyRows(TBitmap& BM) {
    const int W = BM.Width();
    for (int Y = 0; Y < BM.Height(); ++Y) {
        uint8_t* P = BM.ScanLine(Y);
        for (int X = 0; X < W; ++X, P += 4) PremultiplyPixel(P);
    }
}

// An image loaded through the binding, disposed when the holder goes.
class TGdipImage {
public:
    explicit TGdipImage(TKVPLGDIPlus* GDIPlus) : FGDIPlus(GDIPlus) {}
    ~TGdipImage() { Reset(); }
    TGdipImage(const TGdipImage&) = delete;
    TGdipImage& operator=(const TGdipImage&) = delete;

    // Loads Stream from its current position; false when GDI+ cannot.
    bool Load(TStream& Stream, bool UseICM = false) {
        Reset();
        if (FGDIPlus == nullptr || FGDIPlus->GDIPlusStatus != gpReady) return false;
        auto* Adapter = new TImageBytesStreamAdapter(Stream, FGDIPlus->MetafileImageDecoder);
        GpImage* Image = nullptr;
        const TGPStatus S = UseICM ? FGDIPlus->GdipLoadImageFromStreamICM(Adapter, &Image)
                                   : FGDIPlus->GdipLoadImageFromStream(Adapter, &Image);
        Adapter->Release();
        if (S != gsOk) {
            if (Image != nullptr) FGDIPlus->GdipDisposeImage(Image);
            return false;
        }
        FImage = Image;
        return FImage != nullptr;
    }
    bool LoadFile(const std::u16string& FileName) {
        Reset();
        if (FGDIPlus == nullptr || FGDIPlus->GDIPlusStatus != gpReady) return false;
        GpImage* Image = nullptr;
        const TGPStatus S = FGDIPlus->GdipLoadImageFromFile(FileName.c_str(), &Image);
        if (S != gsOk) {
            if (Image != nullptr) FGDIPlus->GdipDisposeImage(Image);
            return false;
        }
        FImage = Image;
        return FImage != nullptr;
    }
    // The rows of a 24-bit bitmap (blue-green-red, GDI+'s 24-bit layout)
    // or of a 32-bit one (straight alpha, or premultiplied with
    // Premultiplied) as an image, read where they lie (the bitmap outlives
    // this holder); at Dpi when it is given.
    bool WrapRows(const TBitmap& Bitmap, GpREAL Dpi = 0, bool Premultiplied = false) {
        Reset();
        const TPixelFormat Format = Bitmap.PixelFormat();
        if (FGDIPlus == nullptr || FGDIPlus->GDIPlusStatus != gpReady ||
            (Format != pf24bit && Format != pf32bit) || Bitmap.Empty() ||
            Bitmap.BytesPerScanLine() > size_t(INT32_MAX))
            return false;
        GpBitmap* B = nullptr;
        if (FGDIPlus->GdipCreateBitmapFromScan0(
                Bitmap.Width(), Bitmap.Height(), int32_t(Bitmap.BytesPerScanLine()),
                Format == pf24bit  ? PixelFormat24bppRGB
                : Premultiplied    ? PixelFormat32bppPARGB
                                   : PixelFormat32bppARGB,
                const_cast<uint8_t*>(Bitmap.ScanLine(0)), &B) != gsOk ||
            B == nullptr)
            return false;
        FImage = reinterpret_cast<GpImage*>(B);
        return SetResolution(Dpi);
    }
    // The rows of a pf8bit bitmap as an indexed image, read where they lie;
    // its colours are set afterwards.
    bool WrapCoverage(const TBitmap& Bitmap) {
        Reset();
        if (FGDIPlus == nullptr || FGDIPlus->GDIPlusStatus != gpReady ||
            Bitmap.PixelFormat() != pf8bit || Bitmap.Empty() ||
            Bitmap.BytesPerScanLine() > size_t(INT32_MAX))
            return false;
        GpBitmap* B = nullptr;
        if (FGDIPlus->GdipCreateBitmapFromScan0(Bitmap.Width(), Bitmap.Height(),
                                                int32_t(Bitmap.BytesPerScanLine()),
                                                PixelFormat8bppIndexed,
                                                const_cast<uint8_t*>(Bitmap.ScanLine(0)), &B) != gsOk ||
            B == nullptr)
            return false;
        FImage = reinterpret_cast<GpImage*>(B);
        return true;
    }
    // Sets the loaded bitmap's resolution; a Dpi of 0 or less keeps it.
    bool SetResolution(GpREAL Dpi) {
        if (!(Dpi > 0)) return true;
        return FImage != nullptr &&
               FGDIPlus->GdipBitmapSetResolution(reinterpret_cast<GpBitmap*>(FImage), Dpi, Dpi) ==
                   gsOk;
    }
    // A bitmap as an image, through its BMP form, which the holder keeps
    // as long as the image; false when it cannot be written or loaded.
    bool LoadBitmap(TBitmap& BM) {
        Reset();
        try {
            FSource.Clear();
            BM.SaveToStream(FSource);
        } catch (const std::exception&) {
            return false;
        }
        FSource.Seek(0, soBeginning);
        return Load(FSource);
    }
    void Reset() {
        if (FImage != nullptr) FGDIPlus->GdipDisposeImage(FImage);
        FImage = nullptr;
    }
    GpImage* Get() const { return FImage; }

private:
    TKVPLGDIPlus* FGDIPlus;
    GpImage* FImage = nullptr;
    TMemoryStream FSource;
};

// Image attributes, disposed when the holder goes.
class TGdipAttributes {
public:
    explicit TGdipAttributes(TKVPLGDIPlus* GDIPlus) : FGDIPlus(GDIPlus) {
        if (FGDIPlus->GdipCreateImageAttributes(&FAttributes) != gsOk) FAttributes = nullptr;
    }
    ~TGdipAttributes() {
        if (FAttributes != nullptr) FGDIPlus->GdipDisposeImageAttributes(FAttributes);
    }
    TGdipAttributes(const TGdipAttributes&) = delete;
    TGdipAttributes& operator=(const TGdipAttributes&) = delete;
    GpImageAttributes* Get() const { return FAttributes; }

private:
    TKVPLGDIPlus* FGDIPlus;
    GpImageAttributes* FAttributes = nullptr;
};

// The first two bytes of a stream, read from its start; the stream is left
// at its start. Missing bytes read as 0.
void FirstTwoBytes(TStream& Stream, uint8_t Bytes[2]) {
    Bytes[0] = Bytes[1] = 0;
    Stream.Seek(0, soBeginning);
    Stream.Read(Bytes, 2);
    Stream.Seek(0, soBeginning);
}

// The whole of a stream from its start, refused above the facade's limit
// of encoded input.
bool ReadWholeStream(TStream& Stream, std::string& Out) {
    const int64_t Size = Stream.GetSize();
    if (Size <= 0 || Size > gdiplus::MaxEncodedBytes) return false;
    Out.assign(size_t(Size), '\0');
    Stream.Seek(0, soBeginning);
    const int64_t Got = Stream.Read(Out.data(), Size);
    Stream.Seek(0, soBeginning);
    if (Got <= 0) return false;
    Out.resize(size_t(Got));
    return true;
}

// A JPEG decoded by the facade's decoder into a 24-bit bitmap.
std::unique_ptr<TBitmap> DecodeJpegToBitmap(TStream& Stream) {
    std::string Bytes;
    if (!ReadWholeStream(Stream, Bytes)) return nullptr;
    GpBitmap Decoded;
    if (gdiplus::DecodeJpeg(Bytes, false, Decoded) != gsOk) return nullptr;
    if (Decoded.Width <= 0 || Decoded.Height <= 0) return nullptr;
    auto BM = std::make_unique<TBitmap>(Decoded.Width, Decoded.Height, pf24bit);
    std::vector<uint8_t> Row(size_t(Decoded.Width) * 4);
    for (int Y = 0; Y < Decoded.Height; ++Y) {
        gdiplus::ReadRowBGRA(Decoded, Y, Row.data());
        uint8_t* Out = BM->ScanLine(Y);
        for (int X = 0; X < Decoded.Width; ++X) {
            Out[X * 3] = Row[size_t(X) * 4];
            Out[X * 3 + 1] = Row[size_t(X) * 4 + 1];
            Out[X * 3 + 2] = Row[size_t(X) * 4 + 2];
        }
    }
    return BM;
}

std::unique_ptr<TMemoryStream> BitmapAsPNG(const TBitmap& BM) {
    auto Out = std::make_unique<TMemoryStream>();
    TPNGWriter Writer(BM);
    Writer.SaveToStream(*Out);
    Out->Seek(0, soBeginning);
    return Out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The COM stream with byte access

const TGUID TImageBytesStreamAdapter::IID_ByteAccess = {
    0x025D1823, 0x6C7D, 0x447B, {0xBB, 0xDB, 0xA3, 0xCB, 0xC3, 0xDF, 0xA2, 0xFC}};

HRESULT TImageBytesStreamAdapter::QueryInterface(const TGUID& Iid, void** Object) {
    if (Object != nullptr && Iid == IID_ByteAccess) {
        AddRef();
        *Object = this;
        return S_OK;
    }
    return IStream::QueryInterface(Iid, Object);
}

HRESULT TImageBytesStreamAdapter::CountBytes(uint64_t* pcb) {
    if (pcb == nullptr) return E_POINTER;
    uint64_t Size = 0;
    const HRESULT R = Stat(&Size);
    if (FAILED(R)) return R;
    *pcb = Size;
    return S_OK;
}

HRESULT TImageBytesStreamAdapter::LockBytes(uint32_t cb, uint64_t ulOffset, void** ppvBytes) {
    if (ppvBytes == nullptr) return E_POINTER;
    *ppvBytes = nullptr;
    uint64_t Size = 0;
    if (FAILED(Stat(&Size)) || ulOffset > Size || cb > Size - ulOffset) return E_INVALIDARG;
    std::string Bytes(cb, '\0');
    try {
        if (Stream().Seek(int64_t(ulOffset), soBeginning) != int64_t(ulOffset))
            return STG_E_SEEKERROR;
        Stream().ReadBuffer(Bytes.data(), cb);
    } catch (const std::exception&) {
        return STG_E_READFAULT;
    }
    LockedBytes.push_back(std::move(Bytes));
    *ppvBytes = LockedBytes.back().data();
    return S_OK;
}

HRESULT TImageBytesStreamAdapter::UnlockBytes(void* pvBytes, uint32_t, uint64_t) {
    if (pvBytes == nullptr) return S_OK;
    for (std::string& Entry : LockedBytes)
        if (!Entry.empty() && Entry.data() == pvBytes) {
            std::string().swap(Entry);
            break;
        }
    return S_OK;
}

// ---------------------------------------------------------------------------
// Images

void TPDFPicasso::DrawBitmap(TBitmap* BM, double& ULX, double& ULY, double& URX, double& URY,
                             double& LLX, double& LLY) {
    if (BM == nullptr) return;
    DrawImagePoints(ULX, ULY, URX, URY, LLX, LLY, *BM);
}

void TPDFPicasso::DrawImage(double Left, double Top, double Width, double Height, TBitmap& BM) {
    FDevice->DrawImage(Left, Top, Width, Height, BM);
}

void TPDFPicasso::DrawAnyImage(double Left, double Top, double Width, double Height,
                               TStream& Stream, int32_t Page, bool UseICM) {
    FDevice->DrawAnyImage(Left, Top, Width, Height, Stream, Page, UseICM);
}

void TPDFPicasso::DrawImagePoints(double ULX, double ULY, double URX, double URY, double LLX,
                                  double LLY, TBitmap& BM) {
    FDevice->DrawImagePoints(ULX, ULY, URX, URY, LLX, LLY, BM);
}

void TPDFPicasso::DrawImagePointsAlpha(double ULX, double ULY, double URX, double URY, double LLX,
                                       double LLY, TBitmap& BM, bool Premultiplied) {
    FDevice->DrawImagePointsAlpha(ULX, ULY, URX, URY, LLX, LLY, BM, Premultiplied);
}

bool TPDFPicasso::DrawStencilCoverage(double ULX, double ULY, double URX, double URY, double LLX,
                                      double LLY, const TBitmap& Coverage, TColor Fill) {
    return FDevice->DrawStencilCoverage(ULX, ULY, URX, URY, LLX, LLY, Coverage, Fill);
}

void TPDFPicasso::DrawAnyImagePoints(double ULX, double ULY, double URX, double URY, double LLX,
                                     double LLY, TStream& Stream) {
    FDevice->DrawAnyImagePoints(ULX, ULY, URX, URY, LLX, LLY, Stream);
}

void TPDFPicasso::DrawAnyImagePointsChroma(double ULX, double ULY, double URX, double URY,
                                           double LLX, double LLY, TStream& Stream, int32_t Width,
                                           int32_t Height, uint32_t Min, uint32_t Max) {
    FDevice->DrawAnyImagePointsChroma(ULX, ULY, URX, URY, LLX, LLY, Stream, Width, Height, Min,
                                      Max);
}

void TPDFPicasso::DrawTransparentImage(double ULX, double ULY, double URX, double URY, double LLX,
                                       double LLY, TStream& Stream, double Transparency) {
    FDevice->DrawTransparentImage(ULX, ULY, URX, URY, LLX, LLY, Stream, Transparency);
}

void TPDFPicasso::DrawAnyImageFast(int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                                   TStream& Stream) {
    FDevice->DrawAnyImageFast(Left, Top, Width, Height, Stream);
}

std::array<TPDFDoublePoint, 4> TPDFPicasso::ComputeAlignedImagePoints(
    double IW, double IH, double BoxLeft, double BoxTop, double BoxWidth, double BoxHeight,
    const TPDFPicassoImageAlign& Alignment) {
    double A = 1;
    bool Rotated = false;
    if (Alignment.RotateMatchAspec != raNone &&
        ((IW > IH && BoxWidth < BoxHeight) || (IW < IH && BoxWidth > BoxHeight))) {
        std::swap(IW, IH);
        Rotated = true;
    }
    if (Alignment.ShrinkLargeImages && (IW > BoxWidth || IH > BoxHeight))
        A = std::min(BoxWidth / IW, BoxHeight / IH);
    if (Alignment.ExpandSmallImages && A == 1 && IW < BoxWidth && IH < BoxHeight)
        A = std::min(BoxWidth / IW, BoxHeight / IH);
    TPDFPicassoHorzAlign HAlign = Alignment.HorizontalAlignment;
    TPDFPicassoVertAlign VAlign = Alignment.VerticalAlignment;
    if (!Alignment.ExpandSmallImages && IW < BoxWidth && IH < BoxHeight) {
        HAlign = Alignment.SmallHorizontalAlignment;
        VAlign = Alignment.SmallVerticalAlignment;
    }
    IW *= A;
    IH *= A;
    double Dx = 0, Dy = 0;
    if (HAlign == haRight)
        Dx = BoxWidth - IW;
    else if (HAlign == haCenter)
        Dx = (BoxWidth - IW) / 2;
    if (VAlign == vaBottom)
        Dy = BoxHeight - IH;
    else if (VAlign == vaCenter)
        Dy = (BoxHeight - IH) / 2;
    const double L = BoxLeft + Dx, T = BoxTop + Dy, R = L + IW, B = T + IH;
    if (Rotated && Alignment.RotateMatchAspec == raClockwise)
        return {{{R, T}, {R, B}, {L, B}, {L, T}}};
    if (Rotated && Alignment.RotateMatchAspec == raAntiClockwise)
        return {{{L, B}, {L, T}, {R, T}, {R, B}}};
    return {{{L, T}, {R, T}, {R, B}, {L, B}}};
}

void TPDFPicasso::DrawAnyImageAlign(double Left, double Top, double Width, double Height,
                                    double HDPI, double VDPI,
                                    const TPDFPicassoImageAlign& Alignment, TStream& Stream) {
    FDevice->DrawAnyImageAlign(Left, Top, Width, Height, HDPI, VDPI, Alignment, Stream);
}

void TPDFPicasso::DrawDirectImage(const void* Source, int32_t RowLength, int32_t Width,
                                  int32_t Height, int32_t Format, bool Interpolate, int32_t Min,
                                  int32_t Max) {
    FDevice->DrawDirectImage(Source, RowLength, Width, Height, Format, Interpolate, Min, Max);
}

void TPDFPicasso::DrawDirectImageWithPalette(const void* Source, int32_t RowLength, int32_t Width,
                                             int32_t Height, int32_t Format, const void* Palette,
                                             bool Interpolate, int32_t Min, int32_t Max) {
    FDevice->DrawDirectImageWithPalette(Source, RowLength, Width, Height, Format, Palette,
                                        Interpolate, Min, Max);
}

void TPDFPicasso::DrawStencilImage(const void* Source, int32_t RowLength, int32_t Width,
                                   int32_t Height, int32_t Format, const void* Palette,
                                   bool Interpolate) {
    FDevice->DrawStencilImage(Source, RowLength, Width, Height, Format, Palette, Interpolate);
}

void TPDFPicasso::DrawDirectString(GpFont* Font, char16_t UnicodeChar, const TPDFXForm& TM) {
    FDevice->DrawDirectString(Font, UnicodeChar, TM);
}

// ---------------------------------------------------------------------------
// Conversions

namespace {

bool SaveImage(TKVPLGDIPlus& GDIPlus, GpImage* Image, TStream& OutputStream, const TGUID& Encoder) {
    auto* Out = new TImageBytesStreamAdapter(OutputStream);
    const TGPStatus S = GDIPlus.GdipSaveImageToStream(Image, Out, &Encoder, nullptr);
    Out->Release();
    return S == gsOk;
}

bool SaveImageAsG4(TKVPLGDIPlus& GDIPlus, GpImage* Image, TStream& OutputStream) {
    CLSID Tiff;
    if (!GDIPlus.GetEncoderClsid(u"image/tiff", Tiff)) return false;
    // The encoder's own parameter list is read as the library expects of a
    // caller; its content is not needed.
    uint32_t ListSize = 0;
    if (GDIPlus.GdipGetEncoderParameterListSize(Image, &Tiff, &ListSize) == gsOk &&
        ListSize >= sizeof(EncoderParameters) && ListSize <= (1u << 20)) {
        std::vector<uint64_t> List((ListSize + 7) / 8);
        GDIPlus.GdipGetEncoderParameterList(Image, &Tiff, ListSize,
                                            reinterpret_cast<EncoderParameters*>(List.data()));
    }
    struct {
        EncoderParameters Head;
        EncoderParameter More[1];
    } Params;
    uint32_t Compression = EncoderValueCompressionCCITT4, Depth = 1;
    Params.Head.Count = 2;
    Params.Head.Parameter[0] =
        EncoderParameter{EncoderCompression, 1, EncoderParameterValueTypeLong, &Compression};
    Params.More[0] = EncoderParameter{EncoderColorDepth, 1, EncoderParameterValueTypeLong, &Depth};
    auto* Out = new TImageBytesStreamAdapter(OutputStream);
    const TGPStatus S = GDIPlus.GdipSaveImageToStream(Image, Out, &Tiff, &Params.Head);
    Out->Release();
    return S == gsOk;
}

}  // namespace

bool TPDFPicasso::ConvertStream(TStream& InputStream, TStream& OutputStream, const TGUID& Encoder,
                                double Dpi) {
    if (!FGDIPlus || FGDIPlus->GDIPlusStatus != gpReady) return false;
    TGdipImage Image(FGDIPlus.get());
    if (!Image.Load(InputStream) || !Image.SetResolution(GpREAL(Dpi))) return false;
    return SaveImage(*FGDIPlus, Image.Get(), OutputStream, Encoder);
}

bool TPDFPicasso::ConvertStreamToG4(TStream& InputStream, TStream& OutputStream, double Dpi) {
    if (!FGDIPlus || FGDIPlus->GDIPlusStatus != gpReady) return false;
    TGdipImage Image(FGDIPlus.get());
    if (!Image.Load(InputStream) || !Image.SetResolution(GpREAL(Dpi))) return false;
    return SaveImageAsG4(*FGDIPlus, Image.Get(), OutputStream);
}

bool TPDFPicasso::ConvertBitmap(const TBitmap& Bitmap, double Dpi, TStream& OutputStream,
                                const TGUID* Encoder) {
    if (!FGDIPlus || FGDIPlus->GDIPlusStatus != gpReady || Bitmap.PixelFormat() != pf24bit)
        return false;
    TGdipImage Image(FGDIPlus.get());
    if (!Image.WrapRows(Bitmap, GpREAL(Dpi))) return false;
    return Encoder != nullptr ? SaveImage(*FGDIPlus, Image.Get(), OutputStream, *Encoder)
                              : SaveImageAsG4(*FGDIPlus, Image.Get(), OutputStream);
}

bool TPDFPicasso::ConvertFile(const std::u16string& InputFile, const std::u16string& OutputFile,
                              const TGUID& Encoder) {
    if (!FGDIPlus || FGDIPlus->GDIPlusStatus != gpReady) return false;
    TGdipImage Image(FGDIPlus.get());
    if (!Image.LoadFile(InputFile)) return false;
    return FGDIPlus->GdipSaveImageToFile(Image.Get(), OutputFile.c_str(), &Encoder, nullptr) ==
           gsOk;
}

std::unique_ptr<TMemoryStream> TPDFPicasso::CairoConvertImage(TStream& Stream) {
    try {
        uint8_t Head[2];
        FirstTwoBytes(Stream, Head);
        if (Head[0] == 'B' && Head[1] == 'M') {
            TBitmap BM;
            BM.LoadFromStream(Stream);
            Stream.Seek(0, soBeginning);
            if (BM.Empty()) return nullptr;
            return BitmapAsPNG(BM);
        }
        if (Head[0] == 0xFF && Head[1] == 0xD8) {
            std::unique_ptr<TBitmap> BM = DecodeJpegToBitmap(Stream);
            if (!BM) return nullptr;
            return BitmapAsPNG(*BM);
        }
    } catch (const std::exception&) {
        Stream.Seek(0, soBeginning);
    }
    return nullptr;
}

std::unique_ptr<TBitmap> TPDFPicasso::KPLRConvertImage(TStream& Stream) {
    try {
        uint8_t Head[2];
        FirstTwoBytes(Stream, Head);
        if (Head[0] == 'B' && Head[1] == 'M') {
            auto BM = std::make_unique<TBitmap>();
            BM->LoadFromStream(Stream);
            if (BM->Empty()) return nullptr;
            return BM;
        }
        if (Head[0] == 0x89 && Head[1] == 0x50) {
            TPNGReader Reader;
            Reader.LoadFromStream(Stream);
            std::unique_ptr<TBitmap> BM = Reader.SaveToBitmap();
            if (BM && BM->Empty()) return nullptr;
            return BM;
        }
        if (!FGDIPlus) SetupPrivateGDIPlus();
        if (!FGDIPlus) return nullptr;
        TMemoryStream Bmp;
        if (!ConvertStream(Stream, Bmp, FBMPEncoderGUID)) return nullptr;
        Bmp.Seek(0, soBeginning);
        auto BM = std::make_unique<TBitmap>();
        BM->LoadFromStream(Bmp);
        if (BM->Empty()) return nullptr;
        return BM;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void TPDFPicasso::KPLRImageLayout(const TBitmap& BM, int32_t& Format, int32_t& RowLength) {
    const int64_t W = BM.Width();
    switch (BM.PixelFormat()) {
        case pf1bit:
            Format = 3;
            RowLength = int32_t((W + 7) / 8);
            break;
        case pf8bit:
            Format = 2;
            RowLength = int32_t(W);
            break;
        case pf24bit:
            Format = 1;
            RowLength = int32_t(W * 3);
            break;
        case pf32bit:
            Format = 0;
            RowLength = int32_t(W * 4);
            break;
        default:
            Format = -1;
            RowLength = 0;
            break;
    }
}

// ---------------------------------------------------------------------------
// Images per model

// Calls of the optional libraries: a missing export is skipped rather than
// called.
#define VPL_DEV_CAIRO(Name, ...) \
    if (FCairoDLL && FCairoDLL->Name) FCairoDLL->Name(__VA_ARGS__)
// Only the renderer library's device calls its library.
#define VPL_DEV_KPLR(Name, ...) \
    if (FLibrary && FLibrary->Name) FLibrary->Name(__VA_ARGS__)

void TGDIPlusPicassoDevice::DrawAnyImage(double Left, double Top, double Width, double Height,
                                         TStream& Stream, int32_t Page, bool UseICM) {
    if (FGraphics == nullptr) return;
    TGdipImage Image(Canvas.GDIPlus());
    if (!Image.Load(Stream, UseICM)) return;
    // A page the image does not have draws nothing rather than the first.
    if (Page >= 2 && Canvas.GDIPlus()->SelectImagePage(Image.Get(), uint32_t(Page)) != gsOk) return;
    Canvas.GDIPlus()->GdipDrawImageRect(FGraphics, Image.Get(), Single(Left), Single(Top),
                                        Single(Width), Single(Height));
}

void TGDIPlusPicassoDevice::DrawImagePoints(double ULX, double ULY, double URX, double URY,
                                            double LLX, double LLY, TBitmap& BM) {
    if (FGraphics == nullptr) return;
    const GpPointF Points[3] = {
        {Single(ULX), Single(ULY)}, {Single(URX), Single(URY)}, {Single(LLX), Single(LLY)}};
    // A 24-bit bitmap's rows are read in place; other formats go through
    // their BMP form.
    TGdipImage Image(Canvas.GDIPlus());
    if (!(BM.PixelFormat() == pf24bit ? Image.WrapRows(BM) : Image.LoadBitmap(BM))) return;
    Canvas.SetGDIPlusImageMode();
    Canvas.GDIPlus()->GdipDrawImagePoints(FGraphics, Image.Get(), Points, 3);
    SetTextMode();
}

void TGDIPlusPicassoDevice::DrawImagePointsAlpha(double ULX, double ULY, double URX, double URY,
                                                 double LLX, double LLY, TBitmap& BM,
                                                 bool Premultiplied) {
    if (FGraphics == nullptr || Canvas.GDIPlus() == nullptr) return;
    if (BM.PixelFormat() != pf32bit) return;
    // The rows are the bitmap's own, top first; GDI+ reads them in place.
    // Straight alpha would be copied whole into premultiplied pixels for
    // every draw (a page-sized buffer of fresh memory for a page-sized
    // masked image): the caller's scratch raster is premultiplied here,
    // by the rasteriser's own rule, and read as it stands.
    if (!Premultiplied) PremultiplyRows(BM);
    TGdipImage Image(Canvas.GDIPlus());
    if (!Image.WrapRows(BM, 0, true)) return;
    const GpPointF Points[3] = {
        {Single(ULX), Single(ULY)}, {Single(URX), Single(URY)}, {Single(LLX), Single(LLY)}};
    Canvas.SetGDIPlusImageMode();
    Canvas.GDIPlus()->GdipDrawImagePoints(FGraphics, Image.Get(), Points, 3);
    SetTextMode();
}

bool TGDIPlusPicassoDevice::DrawStencilCoverage(double ULX, double ULY, double URX, double URY,
                                                double LLX, double LLY, const TBitmap& Coverage,
                                                TColor Fill) {
    if (FGraphics == nullptr || Canvas.GDIPlus() == nullptr) return false;
    if (Coverage.PixelFormat() != pf8bit) return false;
    // The coverage bytes index 256 colours: the fill at every opacity.
    TGdipImage Image(Canvas.GDIPlus());
    if (!Image.WrapCoverage(Coverage)) return false;
    GpColorPalette Colours;
    Colours.Count = 256;
    const GpARGB RGB = (GpARGB(Fill & 0xFF) << 16) | (GpARGB((Fill >> 8) & 0xFF) << 8) |
                       GpARGB((Fill >> 16) & 0xFF);
    for (uint32_t I = 0; I < 256; ++I) Colours.Entries[I] = (I << 24) | RGB;
    if (Canvas.GDIPlus()->GdipSetImagePalette(Image.Get(), &Colours) != gsOk) return false;
    const GpPointF Points[3] = {
        {Single(ULX), Single(ULY)}, {Single(URX), Single(URY)}, {Single(LLX), Single(LLY)}};
    Canvas.SetGDIPlusImageMode();
    Canvas.GDIPlus()->GdipDrawImagePoints(FGraphics, Image.Get(), Points, 3);
    SetTextMode();
    return true;
}

void TGDIPlusPicassoDevice::DrawAnyImagePointsChroma(double ULX, double ULY, double URX, double URY,
                                                     double LLX, double LLY, TStream& Stream,
                                                     int32_t Width, int32_t Height, uint32_t Min,
                                                     uint32_t Max) {
    if (FGraphics == nullptr) return;
    TGdipImage Image(Canvas.GDIPlus());
    if (!Image.Load(Stream)) return;
    TGdipAttributes Attributes(Canvas.GDIPlus());
    if (Attributes.Get() == nullptr) return;
    Canvas.GDIPlus()->GdipSetImageAttributesColorKeys(Attributes.Get(), ColorAdjustTypeBitmap, 1,
                                                     Min, Max);
    const GpPointF Points[3] = {
        {Single(ULX), Single(ULY)}, {Single(URX), Single(URY)}, {Single(LLX), Single(LLY)}};
    Canvas.SetGDIPlusImageMode();
    Canvas.GDIPlus()->GdipDrawImagePointsRect(FGraphics, Image.Get(), Points, 3, 0, 0,
                                              GpREAL(Width), GpREAL(Height), UnitPixel,
                                              Attributes.Get(), nullptr, nullptr);
    SetTextMode();
}

void TGDIPlusPicassoDevice::DrawTransparentImage(double ULX, double ULY, double URX, double URY,
                                                 double LLX, double LLY, TStream& Stream,
                                                 double Transparency) {
    if (FGraphics == nullptr) return;
    TGdipImage Image(Canvas.GDIPlus());
    if (!Image.Load(Stream)) return;
    uint32_t W = 0, H = 0;
    if (Canvas.GDIPlus()->GdipGetImageWidth(Image.Get(), &W) != gsOk ||
        Canvas.GDIPlus()->GdipGetImageHeight(Image.Get(), &H) != gsOk || W == 0 || H == 0)
        return;
    TGdipAttributes Attributes(Canvas.GDIPlus());
    if (Attributes.Get() == nullptr) return;
    // The alpha scale is an opacity: outside 0 … 1 it is clamped, NaN is 0.
    if (!(Transparency >= 0)) Transparency = 0;
    if (Transparency > 1) Transparency = 1;
    GpColorMatrix Matrix;
    for (int I = 0; I < 5; ++I) Matrix.m[I][I] = 1;
    Matrix.m[3][3] = Single(Transparency);
    Canvas.GDIPlus()->GdipSetImageAttributesColorMatrix(Attributes.Get(), ColorAdjustTypeBitmap, 1,
                                                       &Matrix, nullptr, ColorMatrixFlagsDefault);
    const GpPointF Points[3] = {
        {Single(ULX), Single(ULY)}, {Single(URX), Single(URY)}, {Single(LLX), Single(LLY)}};
    Canvas.SetGDIPlusImageMode();
    Canvas.GDIPlus()->GdipDrawImagePointsRect(FGraphics, Image.Get(), Points, 3, 0, 0, GpREAL(W),
                                              GpREAL(H), UnitPixel, Attributes.Get(), nullptr,
                                              nullptr);
    SetTextMode();
}

void TGDIPlusPicassoDevice::DrawAnyImageFast(int32_t Left, int32_t Top, int32_t Width,
                                             int32_t Height, TStream& Stream) {
    if (FGraphics == nullptr) return;
    TGdipImage Image(Canvas.GDIPlus());
    if (!Image.Load(Stream)) return;
    Canvas.GDIPlus()->GdipDrawImageRectI(FGraphics, Image.Get(), Left, Top, Width, Height);
}

void TGDIPlusPicassoDevice::DrawAnyImageAlign(double Left, double Top, double Width, double Height,
                                              double HDPI, double VDPI,
                                              const TPDFPicassoImageAlign& Alignment,
                                              TStream& Stream) {
    if (FGraphics == nullptr) return;
    if (!(HDPI > 0) || !(VDPI > 0) || !Finite(HDPI) || !Finite(VDPI)) return;
    TGdipImage Image(Canvas.GDIPlus());
    if (!Image.Load(Stream)) return;
    GpREAL PW = 0, PH = 0, XRes = 0, YRes = 0;
    if (Canvas.GDIPlus()->GdipGetImageDimension(Image.Get(), &PW, &PH) != gsOk ||
        Canvas.GDIPlus()->GdipGetImageHorizontalResolution(Image.Get(), &XRes) != gsOk ||
        Canvas.GDIPlus()->GdipGetImageVerticalResolution(Image.Get(), &YRes) != gsOk)
        return;
    if (!(PW > 0) || !(PH > 0) || !(XRes > 0) || !(YRes > 0)) return;
    const std::array<TPDFDoublePoint, 4> C =
        Canvas.ComputeAlignedImagePoints(double(PW) / XRes, double(PH) / YRes, Left / HDPI,
                                         Top / VDPI, Width / HDPI, Height / VDPI, Alignment);
    const GpPointF Points[3] = {{Single(C[0].X * HDPI), Single(C[0].Y * VDPI)},
                                {Single(C[1].X * HDPI), Single(C[1].Y * VDPI)},
                                {Single(C[3].X * HDPI), Single(C[3].Y * VDPI)}};
    Canvas.GDIPlus()->GdipDrawImagePoints(FGraphics, Image.Get(), Points, 3);
}

void TGDIPlusPicassoDevice::DrawDirectString(GpFont* Font, char16_t UnicodeChar,
                                             const TPDFXForm& TM) {
    if (FGraphics == nullptr || Font == nullptr) return;
    // The font draws with y growing downwards from its baseline; the text
    // matrix maps the glyph space, y growing upwards, onto the canvas.
    const double M[6] = {TM.eM11, TM.eM12, -TM.eM21, -TM.eM22, TM.eDx, TM.eDy};
    for (double V : M)
        if (!std::isfinite(V) || std::fabs(V) > 3.0e38) return;
    GpSolidFill* Brush = nullptr;
    if (Canvas.GDIPlus()->GdipCreateSolidFill(Canvas.FillARGB(), &Brush) != gsOk || Brush == nullptr)
        return;
    GpMatrix* Matrix = nullptr;
    if (Canvas.GDIPlus()->GdipCreateMatrix2(GpREAL(M[0]), GpREAL(M[1]), GpREAL(M[2]), GpREAL(M[3]),
                                           GpREAL(M[4]), GpREAL(M[5]), &Matrix) == gsOk &&
        Matrix != nullptr) {
        const uint16_t Text = static_cast<uint16_t>(UnicodeChar);
        const GpPointF Position{0, 0};
        Canvas.GDIPlus()->GdipDrawDriverString(
            FGraphics, &Text, 1, Font, reinterpret_cast<GpBrush*>(Brush), &Position, 1, Matrix);
        Canvas.GDIPlus()->GdipDeleteMatrix(Matrix);
    }
    Canvas.GDIPlus()->GdipDeleteBrush(reinterpret_cast<GpBrush*>(Brush));
}

void TRendererPicassoDevice::DrawDirectImage(const void* Source, int32_t RowLength, int32_t Width,
                                             int32_t Height, int32_t Format, bool Interpolate,
                                             int32_t Min, int32_t Max) {
    if (!FLibrary) return;
    Prepare();
    VPL_DEV_KPLR(KPLR_set_operator, FHandle,
                 TKorbexPDFLibraryKPLR::GetBlendMode(Canvas.BlendMode()));
    VPL_DEV_KPLR(KPLR_set_fill_alpha, FHandle, Canvas.FillAlpha());
    if (RowLength > 0 && Source != nullptr) {
        VPL_DEV_KPLR(KPLR_draw_image, FHandle, static_cast<const uint8_t*>(Source),
                     Width, Height, RowLength, Format, Interpolate ? 1 : 0, Min, Max);
    }
}

void TRendererPicassoDevice::DrawDirectImageWithPalette(const void* Source, int32_t RowLength,
                                                        int32_t Width, int32_t Height,
                                                        int32_t Format, const void* Palette,
                                                        bool Interpolate, int32_t Min,
                                                        int32_t Max) {
    if (!FLibrary) return;
    Prepare();
    VPL_DEV_KPLR(KPLR_set_operator, FHandle,
                 TKorbexPDFLibraryKPLR::GetBlendMode(Canvas.BlendMode()));
    VPL_DEV_KPLR(KPLR_set_fill_alpha, FHandle, Canvas.FillAlpha());
    if (RowLength > 0 && Source != nullptr) {
        VPL_DEV_KPLR(KPLR_draw_palette_image, FHandle,
                     static_cast<const uint8_t*>(Source), Width, Height, RowLength, Format,
                     Interpolate ? 1 : 0, static_cast<const uint8_t*>(Palette), Min, Max);
    }
}

void TRendererPicassoDevice::DrawStencilImage(const void* Source, int32_t RowLength, int32_t Width,
                                              int32_t Height, int32_t, const void* Palette,
                                              bool Interpolate) {
    if (!FLibrary) return;
    Prepare();
    if (RowLength < 1 || Source == nullptr) return;
    Canvas.SaveState();
    // The mask becomes the clip, and the unit square is filled through it.
    VPL_DEV_KPLR(KPLR_set_image_clip, FHandle, static_cast<const uint8_t*>(Source),
                 Width, Height, RowLength, Interpolate ? 1 : 0,
                 static_cast<const uint8_t*>(Palette));
    Canvas.BeginPath();
    Canvas.MoveTo(0, 0);
    Canvas.AddLineToPath(1, 0);
    Canvas.AddLineToPath(1, 1);
    Canvas.AddLineToPath(0, 1);
    Canvas.ClosePath();
    Canvas.FillPath();
    Canvas.RestoreState();
}

void TGDIPicassoDevice::DrawImage(double Left, double Top, double Width, double Height,
                                  TBitmap& BM) {
    if (FCanvas == nullptr || BM.Empty()) return;
    if (!Finite(Left) || !Finite(Top) || !Finite(Width) || !Finite(Height)) return;
    const RECT Dest{RoundCoord(Left), RoundCoord(Top), RoundCoord(Left + Width),
                    RoundCoord(Top + Height)};
    const RECT Src{0, 0, BM.Width(), BM.Height()};
    TCanvasLock Lock(*FCanvas);
    FCanvas->CopyRect(Dest, BM.Canvas(), Src);
}

void TGDIPlusPicassoDevice::DrawImage(double Left, double Top, double Width, double Height,
                                      TBitmap& BM) {
    if (FGraphics == nullptr) return;
    TGdipImage Image(Canvas.GDIPlus());
    if (!Image.LoadBitmap(BM)) return;
    Canvas.GDIPlus()->GdipDrawImageRect(FGraphics, Image.Get(), Single(Left), Single(Top),
                                        Single(Width), Single(Height));
}

void TCairoPicassoDevice::DrawAnyImagePoints(double ULX, double ULY, double URX, double URY,
                                             double LLX, double LLY, TStream& Stream) {
    if (!FCairoDLL || FCairoHandle == nullptr ||
        FCairoDLL->cairo_image_surface_create_from_png_stream == nullptr)
        return;
    // A singular or non-finite transform would put the context into
    // its error state, and the rest of the page would vanish.
    const TPDFXForm& T = Canvas.CurrentXForm();
    const double Det = T.eM11 * T.eM22 - T.eM12 * T.eM21;
    if (!Finite(T.eM11) || !Finite(T.eM12) || !Finite(T.eM21) || !Finite(T.eM22) ||
        !Finite(T.eDx) || !Finite(T.eDy) || !Finite(Det) || Det == 0)
        return;
    std::unique_ptr<TMemoryStream> Converted = Canvas.CairoConvertImage(Stream);
    TStream& Source = Converted ? static_cast<TStream&>(*Converted) : Stream;
    cairo_surface_t* Surface =
        FCairoDLL->cairo_image_surface_create_from_png_stream(CairoStreamReader, &Source);
    Converted.reset();
    if (Surface == nullptr) return;
    cairo_status_t Status = CAIRO_STATUS_READ_ERROR;
    if (FCairoDLL->cairo_surface_status)
        Status = FCairoDLL->cairo_surface_status(Surface);
    if (Status != CAIRO_STATUS_NO_MEMORY && Status != CAIRO_STATUS_READ_ERROR &&
        FCairoDLL->cairo_image_surface_get_width &&
        FCairoDLL->cairo_image_surface_get_height) {
        const int W = FCairoDLL->cairo_image_surface_get_width(Surface);
        const int H = FCairoDLL->cairo_image_surface_get_height(Surface);
        if (W > 0 && H > 0) {
            const cairo_matrix_t Current{T.eM11, T.eM12, T.eM21, T.eM22, T.eDx, T.eDy};
            // The pixel grid (rows downward) onto the unit square (y
            // upward).
            const cairo_matrix_t Unit{1.0 / W, 0, 0, -1.0 / H, 0, 1};
            CairoKnockOutImage();
            VPL_DEV_CAIRO(cairo_set_matrix, FCairoHandle, &Current);
            VPL_DEV_CAIRO(cairo_transform, FCairoHandle, &Unit);
            VPL_DEV_CAIRO(cairo_set_operator, FCairoHandle,
                          TCairoDLL::GetBlendMode(Canvas.BlendMode()));
            VPL_DEV_CAIRO(cairo_set_source_surface, FCairoHandle, Surface, 0, 0);
            VPL_DEV_CAIRO(cairo_paint_with_alpha, FCairoHandle, Canvas.FillAlpha());
            VPL_DEV_CAIRO(cairo_identity_matrix, FCairoHandle);
        }
    }
    VPL_DEV_CAIRO(cairo_surface_destroy, Surface);
}

void TRendererPicassoDevice::DrawAnyImagePoints(double ULX, double ULY, double URX, double URY,
                                                double LLX, double LLY, TStream& Stream) {
    if (!FLibrary) return;
    std::unique_ptr<TBitmap> BM = Canvas.KPLRConvertImage(Stream);
    if (!BM || BM->Empty()) return;
    int32_t Format = -1, RowLength = 0;
    Canvas.KPLRImageLayout(*BM, Format, RowLength);
    std::vector<uint8_t> Buffer;
    if (RowLength > 0) {
        Buffer.resize(size_t(RowLength) * size_t(BM->Height()));
        for (int Y = 0; Y < BM->Height(); ++Y)
            std::memcpy(Buffer.data() + size_t(Y) * size_t(RowLength), BM->ScanLine(Y),
                        size_t(RowLength));
    }
    Prepare();
    VPL_DEV_KPLR(KPLR_set_operator, FHandle,
                 TKorbexPDFLibraryKPLR::GetBlendMode(Canvas.BlendMode()));
    VPL_DEV_KPLR(KPLR_set_fill_alpha, FHandle, Canvas.FillAlpha());
    if (RowLength > 0) {
        VPL_DEV_KPLR(KPLR_draw_image, FHandle, Buffer.data(), BM->Width(),
                     BM->Height(), RowLength, Format, 1, -1, -1);
    }
}

void TGDIPlusPicassoDevice::DrawAnyImagePoints(double ULX, double ULY, double URX, double URY,
                                               double LLX, double LLY, TStream& Stream) {
    if (FGraphics == nullptr) return;
    if (Canvas.ImagePrintMode() == pmOptimizeImages) {
        // Axis-aligned JPEG and BMP images go to the printer as they
        // are, when it takes them.
        const bool Aligned = std::nearbyint(ULX * 10) == std::nearbyint(LLX * 10) &&
                             std::nearbyint(ULY * 10) == std::nearbyint(URY * 10);
        uint8_t Head[2];
        FirstTwoBytes(Stream, Head);
        const bool Direct =
            (Head[0] == 0xFF && Head[1] == 0xD8) || (Head[0] == 'B' && Head[1] == 'M');
        if (Aligned && Direct) {
            std::unique_ptr<TBitmap> BM = Canvas.KPLRConvertImage(Stream);
            if (BM && BM->PixelFormat() == pf24bit) {
                HDC DC = Canvas.GetDeviceContext();
                if (DC == nullptr && FCanvas != nullptr) DC = FCanvas->Handle();
                if (PrintBitmapPassThrough(Canvas.PrintPassThrough(), DC, *BM, RoundCoord(ULX),
                                           RoundCoord(ULY), RoundCoord(URX - ULX),
                                           RoundCoord(LLY - ULY), Canvas.Settings().PrintMode))
                    return;
            }
        }
    }
    // The image starts at the stream's start, wherever the tests
    // above or the caller left the position.
    Stream.Seek(0, soBeginning);
    TGdipImage Image(Canvas.GDIPlus());
    if (!Image.Load(Stream)) return;
    const GpPointF Points[3] = {
        {Single(ULX), Single(ULY)}, {Single(URX), Single(URY)}, {Single(LLX), Single(LLY)}};
    Canvas.SetGDIPlusImageMode();
    Canvas.GDIPlus()->GdipDrawImagePoints(FGraphics, Image.Get(), Points, 3);
    SetTextMode();
}

}  // namespace velmo
