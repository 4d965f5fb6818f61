#include "codecs/JPEGImage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/ColorManager.h"
#include "platform/jpeg/JpegBinding.h"
#include "core/ScopeGuard.h"

namespace velmo {

namespace {

// libjpeg's whole-image buffers (the coefficients of a progressive file)
// are refused above this.
constexpr long MaxCodecMemory = 512L << 20;
// Colours at most in an 8-bit colour decode.
constexpr int QuantizedColors = 236;
// Distinct CMYK values remembered while converting one picture.
constexpr size_t MaxCMYKMemo = size_t(1) << 20;

// The owner's progress events during one codec operation.
struct TProgress {
    const TJPEGProgressEvent* Event = nullptr;
    std::chrono::steady_clock::time_point LastTick{};
    bool Ticked = false;
    int LastPercent = -1;
    int LastRow = 0;
};

void ReportProgress(jpeg::TSession& S, j_common_ptr Info) {
    auto* P = static_cast<TProgress*>(S.Owner);
    if (P == nullptr || P->Event == nullptr || !*P->Event) return;
    const auto Now = std::chrono::steady_clock::now();
    if (!P->Ticked) {
        P->Ticked = true;
        P->LastTick = Now;
        return;
    }
    if (Now - P->LastTick < std::chrono::milliseconds(500)) return;
    P->LastTick = Now;
    const jpeg_progress_mgr* M = Info->progress;
    if (M->pass_limit <= 0 || M->total_passes <= 0) return;
    const int Percent = int((double(M->pass_counter) / M->pass_limit + M->completed_passes) * 100 /
                            M->total_passes);
    if (Percent == P->LastPercent) return;
    P->LastPercent = Percent;
    RECT Band{};
    if (Info->is_decompressor) {
        const int Row = int(S.D.output_scanline);
        Band.right = int(S.D.output_width);
        Band.top = Row < P->LastRow ? 0 : P->LastRow;
        Band.bottom = Row < P->LastRow ? int(S.D.output_height) : Row;
        P->LastRow = Row;
    }
    // The handler is the caller's code: an exception it raises must not
    // cross the C library, so it is dropped here.
    try {
        (*P->Event)(psRunning, Percent, Band.bottom - Band.top > 3, Band);
    } catch (...) {
    }
}

// A session reporting to Event (none when null).
void FollowProgress(jpeg::TSession& S, TProgress& P, const TJPEGProgressEvent* Event) {
    P.Event = Event;
    S.Owner = &P;
    S.OnProgress = ReportProgress;
}

[[noreturn]] void Raise(const jpeg::TSession& S) {
    throw EJPEGError(std::string("JPEG error: ") +
                     (S.Message()[0] ? S.Message() : "codec failure"));
}

}  // namespace

TPDFJPEGImage::TPDFJPEGImage()
    : FImage(std::make_shared<TJPEGData>()), FColorManager(new TPDFSimpleColorManager()) {}

TPDFJPEGImage::~TPDFJPEGImage() {
    if (!FExternalColorManager) delete FColorManager;
}

void TPDFJPEGImage::Changed() {
    if (OnChange) OnChange();
}

void TPDFJPEGImage::ResetJPEGData() { FImage = std::make_shared<TJPEGData>(); }

void TPDFJPEGImage::DropBitmap() { FBitmap.reset(); }

void TPDFJPEGImage::SetScale(TJPEGScale Value) {
    if (Value == FScale) return;
    FScale = Value;
    DropBitmap();
}

std::string_view TPDFJPEGImage::Data() const {
    if (!FImage->FData) return {};
    return FImage->FData->Bytes();
}

void TPDFJPEGImage::Assign(const TPDFJPEGImage& Source) {
    if (&Source == this) return;
    FImage = Source.FImage;
    // A stale picture of the old data must not outlive it.
    if (Source.FBitmap)
        FBitmap = std::make_unique<TBitmap>(*Source.FBitmap);
    else
        FBitmap.reset();
    FInverted = Source.FInverted;
    FProgressiveEncoding = Source.FProgressiveEncoding;
    FNeedRecalc = true;
    Changed();
}

void TPDFJPEGImage::Assign(const TBitmap& Source) {
    ResetJPEGData();
    FBitmap = std::make_unique<TBitmap>(Source);
    FNeedRecalc = true;
    Changed();
}

void TPDFJPEGImage::AssignTo(TBitmap& Dest) { Dest.Assign(DecodedBitmap()); }

void TPDFJPEGImage::LoadFromStream(TStream& Stream) {
    const int64_t Size = Stream.Size() - Stream.Position();
    LoadJPEGData(std::max<int64_t>(Size, 0), Stream);
}

void TPDFJPEGImage::LoadFromBytes(std::string_view Bytes) {
    TStringStream S{std::string(Bytes)};
    LoadJPEGData(int64_t(Bytes.size()), S);
}

void TPDFJPEGImage::ReadData(TStream& Stream) {
    uint8_t Count[4];
    Stream.ReadBuffer(Count, 4);
    const uint32_t Size = uint32_t(Count[0]) | (uint32_t(Count[1]) << 8) |
                          (uint32_t(Count[2]) << 16) | (uint32_t(Count[3]) << 24);
    LoadJPEGData(Size, Stream);
}

void TPDFJPEGImage::WriteData(TStream& Stream) {
    const std::string_view D = Data();
    const uint32_t Size = uint32_t(D.size());
    const uint8_t Count[4] = {uint8_t(Size), uint8_t(Size >> 8), uint8_t(Size >> 16),
                              uint8_t(Size >> 24)};
    Stream.WriteBuffer(Count, 4);
    if (Size > 0) Stream.WriteBuffer(D);
}

void TPDFJPEGImage::SaveToStream(TStream& Stream) {
    JPEGNeeded();
    const std::string_view D = Data();
    if (!D.empty()) Stream.WriteBuffer(D);
}

void TPDFJPEGImage::SaveBitmapToStream(TStream& Stream) {
    TBitmap B;
    AssignTo(B);
    TCanvasLock Lock(B.Canvas());
    B.SaveToStream(Stream);
}

void TPDFJPEGImage::LoadJPEGData(int64_t Size, TStream& Stream) {
    ResetJPEGData();
    DropBitmap();
    // The count is checked against what the stream holds before any memory
    // is taken for it.
    const int64_t Left = Stream.Size() - Stream.Position();
    if (Size < 0 || Size > Left) throw EReadError("Stream read error");
    auto Data = std::make_unique<TMemoryStream>();
    Data->SetSize(Size);
    if (Size > 0) Stream.ReadBuffer(Data->Memory(), Size);
    FImage->FData = std::move(Data);
    if (Size > 0) {
        jpeg::TSession S;
        const std::string& Bytes = FImage->FData->Bytes();
        int W = 0, H = 0;
        bool Grey = false, Multi = false;
        auto Body = [&] {
            S.OpenDecoder(Bytes.data(), Bytes.size(), MaxCodecMemory);
            jpeg_read_header(&S.D, TRUE);
            W = int(std::min<JDIMENSION>(S.D.image_width, INT32_MAX));
            H = int(std::min<JDIMENSION>(S.D.image_height, INT32_MAX));
            Grey = S.D.jpeg_color_space == JCS_GRAYSCALE;
            Multi = jpeg_has_multiple_scans(&S.D);
        };
        if (!jpeg::Run(S, Body)) Raise(S);
        FImage->FWidth = W;
        FImage->FHeight = H;
        FImage->FGrayscale = Grey;
        FProgressiveEncoding = Multi;
    }
    FNeedRecalc = true;
    FPaletteModified = true;
    Changed();
}

TBitmap& TPDFJPEGImage::DecodedBitmap() {
    if (!FBitmap) Decode();
    return *FBitmap;
}

void TPDFJPEGImage::Decode() {
    FBitmap = std::make_unique<TBitmap>();
    if (!FImage->FData || FImage->FData->Size() == 0) return;
    TBitmap& Bmp = *FBitmap;
    jpeg::TSession S;
    TProgress Progress;
    FollowProgress(S, Progress, &OnProgress);
    const std::string& Bytes = FImage->FData->Bytes();
    bool Cmyk = false;
    bool Quantized = false;
    bool TooLarge = false;
    bool PaletteGiven = false;
    // Rows of the CMYK output before conversion.
    std::vector<uint8_t> CmykRows;
    std::vector<TRGBQuad> Palette;
    auto Body = [&] {
        S.OpenDecoder(Bytes.data(), Bytes.size(), MaxCodecMemory);
        jpeg_save_markers(&S.D, JPEG_APP0 + 14, 256);
        jpeg_read_header(&S.D, TRUE);
        if (!jpeg::SizeAcceptable(S.D, Bytes.size(), TBitmap::MaxPixels)) {
            TooLarge = true;
            return;
        }
        S.D.scale_num = 1;
        S.D.scale_denom = 1u << unsigned(FScale);
        S.D.do_block_smoothing = FSmoothing ? TRUE : FALSE;
        const bool SourceCmyk =
            S.D.jpeg_color_space == JCS_CMYK || S.D.jpeg_color_space == JCS_YCCK;
        if (FGrayScale && !SourceCmyk) S.D.out_color_space = JCS_GRAYSCALE;
        const bool Grey = S.D.out_color_space == JCS_GRAYSCALE;
        Cmyk = S.D.out_color_space == JCS_CMYK;
        // Grey output keeps its 256 levels; only a colour 8-bit decode is
        // quantized. The colour map is then in red, green, blue order.
        if (FPixelFormat == jf8Bit && !Grey && !Cmyk) {
            Quantized = true;
            S.D.out_color_space = JCS_RGB;
            S.D.quantize_colors = TRUE;
            S.D.desired_number_of_colors = QuantizedColors;
        } else if (!Grey && !Cmyk) {
            S.D.out_color_space = JCS_EXT_BGR;
        }
        if (FPerformance == jpBestSpeed) {
            S.D.dct_method = JDCT_IFAST;
            S.D.two_pass_quantize = FALSE;
            S.D.dither_mode = JDITHER_ORDERED;
        }
        if (OnProgress) OnProgress(psStarting, 0, false, RECT{});
        if (!FTempPal.empty()) {
            if (Quantized) {
                const int N = int(std::min<size_t>(FTempPal.size(), 256));
                JSAMPARRAY Map = S.D.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&S.D),
                                                       JPOOL_IMAGE, JDIMENSION(N), 3);
                for (int I = 0; I < N; ++I) {
                    Map[0][I] = FTempPal[size_t(I)].rgbRed;
                    Map[1][I] = FTempPal[size_t(I)].rgbGreen;
                    Map[2][I] = FTempPal[size_t(I)].rgbBlue;
                }
                S.D.colormap = Map;
                S.D.actual_number_of_colors = N;
                Palette.assign(FTempPal.begin(), FTempPal.begin() + N);
                PaletteGiven = true;
            } else {
                FTempPal.clear();
            }
        }
        jpeg_start_decompress(&S.D);
        const int W = int(S.D.output_width), H = int(S.D.output_height);
        Bmp.SetPixelFormat(Quantized || Grey ? pf8bit : pf24bit);
        Bmp.SetSize(W, H);
        if (Quantized && !PaletteGiven) {
            const int N = S.D.actual_number_of_colors;
            Palette.resize(size_t(N));
            for (int I = 0; I < N; ++I)
                Palette[size_t(I)] =
                    RGBQuad(S.D.colormap[0][I], S.D.colormap[1][I], S.D.colormap[2][I]);
            FPaletteModified = true;
        } else if (Grey) {
            Palette.resize(256);
            for (int I = 0; I < 256; ++I) {
                const uint8_t V = FInverted ? uint8_t(~I) : uint8_t(I);
                Palette[size_t(I)] = RGBQuad(V, V, V);
            }
            FPaletteModified = true;
        }
        if (!Palette.empty()) Bmp.SetPalette(Palette);
        const int Band = jpeg::BandHeight(S.D);
        if (Cmyk) CmykRows.resize(size_t(W) * 4 * size_t(Band));
        jpeg::ReadRows(
            S, !Quantized, Bmp.BytesPerScanLine(),
            [&](int Y, int I) {
                return Cmyk ? CmykRows.data() + size_t(I) * size_t(W) * 4 : Bmp.ScanLine(Y + I);
            },
            [&](int Y, int Got) {
                if (Cmyk) ConvertCMYKRows(CmykRows.data(), Got, W, Y);
            },
            [&](int Y) { return Bmp.ScanLine(Y); });
    };
    bool Ok = false;
    {
        // The caller hears the end of the decode also when it fails.
        TOnUnwind reportEnd([&] {
            if (OnProgress) OnProgress(psEnding, 0, false, RECT{});
        });
        Ok = jpeg::Run(S, Body);
    }
    if (OnProgress) OnProgress(psEnding, Ok ? 100 : 0, false, RECT{});
    if (TooLarge) {
        // Nothing was decoded: every later request raises again.
        FBitmap.reset();
        throw EJPEGError("JPEG error: image too large");
    }
    if (!Ok) Raise(S);
    FScaledWidth = Bmp.Width();
    FScaledHeight = Bmp.Height();
    FNeedRecalc = false;
    if (FPaletteModified) {
        FPaletteModified = false;
        Changed();
    }
}

void TPDFJPEGImage::ConvertCMYKRows(const uint8_t* Samples, int Count, int Width, int FirstRow) {
    // By default a stored byte b means ink 1 − b / 255 (CMYK JPEG files
    // store inverted samples); after InvertCMYK it means b / 255.
    auto& Memo = FCMYKMemo;
    for (int R = 0; R < Count; ++R) {
        const uint8_t* In = Samples + size_t(R) * size_t(Width) * 4;
        uint8_t* Out = FBitmap->ScanLine(FirstRow + R);
        for (int X = 0; X < Width; ++X, In += 4, Out += 3) {
            const uint32_t Key = uint32_t(In[0]) | (uint32_t(In[1]) << 8) |
                                 (uint32_t(In[2]) << 16) | (uint32_t(In[3]) << 24);
            auto It = Memo.find(Key);
            uint32_t Bgr;
            if (It != Memo.end()) {
                Bgr = It->second;
            } else {
                auto Ink = [&](uint8_t B) { return FInverted ? B / 255.0 : 1 - B / 255.0; };
                TPDFCMYKColor C{Ink(In[0]), Ink(In[1]), Ink(In[2]), Ink(In[3])};
                const TPDFRGBColor Rgb = FColorManager->CMYK2RGB(C);
                auto Byte = [](double V) {
                    return uint32_t(std::clamp(std::nearbyint(V * 255), 0.0, 255.0));
                };
                Bgr = Byte(Rgb.Blue) | (Byte(Rgb.Green) << 8) | (Byte(Rgb.Red) << 16);
                if (Memo.size() < MaxCMYKMemo) Memo.emplace(Key, Bgr);
            }
            Out[0] = uint8_t(Bgr);
            Out[1] = uint8_t(Bgr >> 8);
            Out[2] = uint8_t(Bgr >> 16);
        }
    }
}

void TPDFJPEGImage::JPEGNeeded() {
    if (!FImage->FData) Compress();
}

namespace {

// Encodes Source into S's memory buffer: baseline JFIF at Quality, density
// DPI dots per inch. 24- and 32-bit rows go to the codec as they are; only
// palette formats are converted first. False after a codec error.
bool EncodeBitmap(jpeg::TSession& S, const TBitmap& Source, int Quality, int DPI, bool Grey,
                  const TJPEGProgressEvent* Event) {
    const TBitmap* Rows = &Source;
    std::unique_ptr<TBitmap> Converted;
    const bool Direct = Source.PixelFormat() == pf24bit || Source.PixelFormat() == pf32bit;
    if (!Direct) {
        Converted = std::make_unique<TBitmap>(Source);
        Converted->SetPixelFormat(pf24bit);
        Rows = Converted.get();
    }
    const J_COLOR_SPACE Space = Rows->PixelFormat() == pf32bit ? JCS_EXT_BGRX : JCS_EXT_BGR;
    const int W = Rows->Width(), H = Rows->Height();
    auto Body = [&] {
        S.OpenEncoder();
        S.C.image_width = JDIMENSION(W);
        S.C.image_height = JDIMENSION(H);
        S.C.input_components = Space == JCS_EXT_BGRX ? 4 : 3;
        S.C.in_color_space = Space;
        jpeg_set_defaults(&S.C);
        S.C.density_unit = 1;
        S.C.X_density = uint16_t(DPI & 0xFFFF);
        S.C.Y_density = uint16_t(DPI & 0xFFFF);
        jpeg_set_quality(&S.C, Quality, TRUE);
        if (Grey) jpeg_set_colorspace(&S.C, JCS_GRAYSCALE);
        if (Event && *Event) (*Event)(psStarting, 0, false, RECT{});
        jpeg_start_compress(&S.C, TRUE);
        while (S.C.next_scanline < S.C.image_height) {
            // The codec only reads the rows it is handed.
            JSAMPROW Row = const_cast<uint8_t*>(Rows->ScanLine(int(S.C.next_scanline)));
            jpeg_write_scanlines(&S.C, &Row, 1);
        }
        jpeg_finish_compress(&S.C);
    };
    return jpeg::Run(S, Body);
}

}  // namespace

void TPDFJPEGImage::Compress() {
    if (FImage->FData) ResetJPEGData();
    FImage->FData = std::make_unique<TMemoryStream>();
    if (!FBitmap || FBitmap->Width() == 0 || FBitmap->Height() == 0) return;
    jpeg::TSession S;
    TProgress Progress;
    FollowProgress(S, Progress, &OnProgress);
    FImage->FWidth = FBitmap->Width();
    FImage->FHeight = FBitmap->Height();
    if (FGrayScale) FImage->FGrayscale = true;
    if (!EncodeBitmap(S, *FBitmap, FQuality, FDPI, FGrayScale, &OnProgress)) {
        ResetJPEGData();
        Raise(S);
    }
    if (OnProgress) OnProgress(psEnding, 100, false, RECT{});
    FImage->FData->WriteBuffer(S.OutBuffer, int64_t(S.OutSize));
    FImage->FData->SetPosition(0);
}

void TPDFJPEGImage::WriteBitmap(const TBitmap& Bitmap, int Quality, int DPI, TStream& Target) {
    if (Bitmap.Width() == 0 || Bitmap.Height() == 0) return;
    jpeg::TSession S;
    if (!EncodeBitmap(S, Bitmap, std::clamp(Quality, 1, 100), DPI, false, nullptr)) Raise(S);
    Target.WriteBuffer(S.OutBuffer, int64_t(S.OutSize));
}

void TPDFJPEGImage::InvertCMYK() {
    if (FInverted) return;
    DropBitmap();
    FInverted = true;
    FCMYKMemo.clear();
    DecodedBitmap();
}

void TPDFJPEGImage::SetColorManager(TPDFColorManager* Value) {
    if (Value == nullptr) return;
    if (!FExternalColorManager) delete FColorManager;
    FColorManager = Value;
    FExternalColorManager = true;
    FCMYKMemo.clear();
}

void TPDFJPEGImage::SetCompressionQuality(int Value) { FQuality = std::clamp(Value, 1, 100); }

bool TPDFJPEGImage::Grayscale() const { return FGrayScale || FImage->FGrayscale; }

void TPDFJPEGImage::SetGrayscale(bool Value) {
    if (Value == FGrayScale) return;
    // Only a decoded picture is dropped: an assigned bitmap is the image
    // itself until it is encoded.
    if (FImage->FData) DropBitmap();
    FGrayScale = Value;
    FPaletteModified = true;
    Changed();
}

void TPDFJPEGImage::SetPixelFormat(TJPEGPixelFormat Value) {
    if (Value == FPixelFormat) return;
    // Only a decoded picture is dropped: an assigned bitmap is the image
    // itself until it is encoded.
    if (FImage->FData) DropBitmap();
    FPixelFormat = Value;
    FPaletteModified = true;
    Changed();
}

void TPDFJPEGImage::Draw(TCanvas& ACanvas, const RECT& Rect) {
    TBitmap& B = DecodedBitmap();
    TCanvasLock Lock(B.Canvas());
    ACanvas.CopyRect(Rect, B.Canvas(), RECT{0, 0, B.Width(), B.Height()});
}

bool TPDFJPEGImage::Equals(const TPDFJPEGImage& Other) const {
    if (FImage->FData && Other.FImage->FData) return Data() == Other.Data();
    return FImage == Other.FImage;
}

bool TPDFJPEGImage::Empty() const {
    if (FImage->FData) return false;
    return !FBitmap || FBitmap->Empty();
}

int TPDFJPEGImage::Width() {
    if (FBitmap) return FBitmap->Width();
    return FImage->FWidth;
}

int TPDFJPEGImage::Height() {
    if (FBitmap) return FBitmap->Height();
    return FImage->FHeight;
}

}  // namespace velmo
