// The bitmap road (every BMP and GIF file, rasterised files and the TIFF
// pages that are decoded) and the BMP and GIF branches of the image import.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "content/Image.h"
#include "core/Flate.h"
#include "core/Structure.h"
#include "document/EngineServices.h"

namespace velmo {

namespace {

uint32_t LE16(std::string_view D, size_t P) {
    return P + 2 <= D.size() ? uint32_t(uint8_t(D[P])) | uint32_t(uint8_t(D[P + 1])) << 8 : 0;
}
uint32_t LE32(std::string_view D, size_t P) {
    return P + 4 <= D.size() ? LE16(D, P) | LE16(D, P + 2) << 16 : 0;
}

const char kBitmapHex[] = "0123456789ABCDEF";

void AppendHex(std::string& S, uint8_t V) {
    S.push_back(kBitmapHex[V >> 4]);
    S.push_back(kBitmapHex[V & 15]);
}

// Pixels per metre to dots per inch, rounded.
int32_t DPIOfPPM(uint32_t PPM) {
    return int32_t((int64_t(int32_t(PPM)) * 254 + (int32_t(PPM) >= 0 ? 5000 : -5000)) / 10000);
}

}  // namespace

TBMPHeaderInfo ReadBMPHeader(std::string_view Data) {
    TBMPHeaderInfo Info;
    if (Data.size() < 26) return Info;
    Info.HeaderSize = LE32(Data, 14);
    if (Info.HeaderSize == 12) {
        Info.Width = int32_t(LE16(Data, 18));
        Info.Height = int32_t(int16_t(LE16(Data, 20)));
        Info.BitCount = int32_t(LE16(Data, 24));
        return Info;
    }
    if (Data.size() < 14 + 40 || Info.HeaderSize < 40) return Info;
    Info.Width = int32_t(LE32(Data, 18));
    Info.Height = int32_t(LE32(Data, 22));
    Info.BitCount = int32_t(LE16(Data, 28));
    Info.HDPI = DPIOfPPM(LE32(Data, 38));
    Info.VDPI = DPIOfPPM(LE32(Data, 42));
    return Info;
}

bool TPDFImage::NewImageFromBMP(const std::string& Data, int32_t Options) {
    try {
        const TBMPHeaderInfo Info = ReadBMPHeader(Data);
        if (Options >= 0) {
            FHDPI = Info.HDPI;
            FVDPI = Info.VDPI;
            TBitmap Bitmap;
            TStringStream In(Data);
            Bitmap.LoadFromStream(In);
            // The bitmap holds its rows top row first whichever way the file
            // stores them.
            return NewImageFromBitmap(Bitmap, nullptr, false, false);
        }
        const auto& Rasterise = CodecServicesOf(FServices).Rasterise;
        if (!Rasterise) return false;
        const int64_t W = Info.Width, H = Info.Height < 0 ? -int64_t(Info.Height) : Info.Height;
        if (W <= 0 || H <= 0 || W * H > TBitmap::MaxPixels) return false;
        TBitmap Bitmap(int(W), int(H), pf24bit);
        TGDIPlusSettings Settings = RasterSettings();
        Rasterise(Bitmap, Data, -Options, Settings);
        switch (Info.BitCount) {
            case 1: Bitmap.SetPixelFormat(pf1bit); break;
            case 4: Bitmap.SetPixelFormat(pf4bit); break;
            case 8: Bitmap.SetPixelFormat(pf8bit); break;
            case 32: Bitmap.SetPixelFormat(pf32bit); break;
            default: break;
        }
        TForceCompressionScope Force(FCompress);
        // The back end draws the picture upright.
        return NewImageFromBitmap(Bitmap, nullptr, false, false);
    } catch (const std::exception&) {
        return false;
    }
}

bool TPDFImage::NewImageFromGIF(const std::string& Data) {
    const auto& Decode = CodecServicesOf(FServices).DecodeGIF;
    if (!Decode) return false;
    TBitmap Bitmap;
    if (!Decode(Data, Bitmap) || Bitmap.Empty()) return false;
    TForceCompressionScope Force(FCompress);
    return NewImageFromBitmap(Bitmap, nullptr, false, false);
}

TGDIPlusSettings TPDFImage::RasterSettings() {
    GDIPlusSettings.Smoothing = true;
    GDIPlusSettings.UseGDIPlus = true;
    GDIPlusSettings.AccurateInterpolation = true;
    GDIPlusSettings.SmoothImages = true;
    GDIPlusSettings.ProcessNullPath = true;
    GDIPlusSettings.MonoThreshold = 0;
    return GDIPlusSettings;
}

bool TPDFImage::NewImageFromBitmap(TBitmap& Bitmap, const TTIFFPage* Page, bool BottomUp,
                                   bool GrayPalette) {
    if (!FStructure || !FStructure->OnNewIndObj) return false;
    // A decoder that produced nothing gives no image.
    if (Bitmap.Empty()) return false;
    if (FNeedData) {
        TStringStream Out;
        Bitmap.SaveToStream(Out);
        FImageData = Out.DataString();
    }
    FImageType = Page ? itTIFF : itBMP;
    FWidth = Bitmap.Width();
    FHeight = Bitmap.Height();
    const int W = FWidth, H = FHeight;
    std::string ColorSpace = "/DeviceRGB";
    int32_t Bits = 8;
    std::string Decode, Filter;

    // Distinct colours of a metafile bitmap, while there are at most 256:
    // the set stops growing at 257. An image that already serves as a mask
    // keeps its samples as they are.
    std::vector<uint32_t> Colors;
    bool FewColors = false;
    const TPixelFormat Format = Bitmap.PixelFormat();
    if (GetMaskType() == mtUnknown && FEMFImageType == 1 &&
        (Format == pf24bit || Format == pf32bit)) {
        std::unordered_set<uint32_t> Seen;
        const int Step = Format == pf24bit ? 3 : 4;
        for (int Y = 0; Y < H && Seen.size() <= 256; ++Y) {
            const uint8_t* Row = Bitmap.ScanLine(Y);
            uint32_t Last = 0xFFFFFFFF;
            for (int X = 0; X < W && Seen.size() <= 256; ++X) {
                const uint8_t* Px = Row + size_t(X) * Step;
                const uint32_t C = uint32_t(Px[2]) << 16 | uint32_t(Px[1]) << 8 | Px[0];
                if (C == Last) continue;
                Last = C;
                Seen.insert(C);
            }
        }
        if (Seen.size() <= 256) {
            FewColors = true;
            Colors.assign(Seen.begin(), Seen.end());
            std::sort(Colors.begin(), Colors.end());
        }
    }

    bool Gray = false;
    if (Format == pf8bit) {
        Gray = GrayPalette;
        if (!Gray) {
            const auto& Pal = Bitmap.Palette();
            Gray = Pal.size() == 256;
            for (size_t I = 0; Gray && I < Pal.size(); ++I)
                Gray = Pal[I].rgbRed == I && Pal[I].rgbGreen == I && Pal[I].rgbBlue == I;
        }
    }
    const bool CMYK = Format == pf32bit && Page && Page->PhotometricInterpretation == piCMYK;

    // Rows in output order.
    auto RowAt = [&](int I) -> const uint8_t* { return Bitmap.ScanLine(BottomUp ? H - 1 - I : I); };
    std::string Data;
    if (CMYK) {
        ColorSpace = "/DeviceCMYK";
        Data.resize(size_t(W) * 4 * size_t(H));
        char* Out = Data.data();
        for (int Y = 0; Y < H; ++Y) {
            const uint8_t* Row = RowAt(Y);
            for (int X = 0; X < W; ++X, Out += 4)
                for (int C = 0; C < 4; ++C) Out[C] = char(Row[4 * X + 3 - C]);
        }
    } else if (Format == pf1bit) {
        const size_t RowBytes = (size_t(W) + 7) / 8;
        Data.resize(RowBytes * size_t(H));
        for (int Y = 0; Y < H; ++Y) std::memcpy(Data.data() + RowBytes * Y, RowAt(Y), RowBytes);
        Bits = 1;
        const auto& Pal = Bitmap.Palette();
        auto Is = [](const TRGBQuad& Q, uint8_t V) {
            return Q.rgbRed == V && Q.rgbGreen == V && Q.rgbBlue == V;
        };
        const bool BlackWhite = Pal.size() < 2 || (Is(Pal[0], 0) && Is(Pal[1], 255)) ||
                                (Is(Pal[0], 255) && Is(Pal[1], 0));
        if (Page) {
            ColorSpace = "/DeviceGray";
            Decode = Page->Reversed ? "[ 0 1 ]" : "[ 1 0 ]";
        } else if (FEMFImageType == 1) {
            ColorSpace = "/DeviceGray";
            Decode = "[ 1 0 ]";
        } else if (BlackWhite) {
            ColorSpace = "/DeviceGray";
            Decode = !Pal.empty() && Pal[0].rgbRed != 0 ? "[ 1 0 ]" : "[ 0 1 ]";
        } else {
            // Two colours of their own: an indexed space keeps them.
            ColorSpace = "[ /Indexed /DeviceRGB 1 <";
            for (size_t I = 0; I < 2; ++I) {
                AppendHex(ColorSpace, Pal[I].rgbRed);
                AppendHex(ColorSpace, Pal[I].rgbGreen);
                AppendHex(ColorSpace, Pal[I].rgbBlue);
            }
            ColorSpace += "> ]";
        }
    } else if (Format == pf8bit && Gray) {
        ColorSpace = "/DeviceGray";
        Data.resize(size_t(W) * size_t(H));
        for (int Y = 0; Y < H; ++Y) std::memcpy(Data.data() + size_t(W) * Y, RowAt(Y), size_t(W));
    } else {
        if (Format != pf24bit) Bitmap.SetPixelFormat(pf24bit);
        if (FewColors) {
            ColorSpace = "[ /Indexed /DeviceRGB " + std::to_string(Colors.size() - 1) + " <";
            for (uint32_t C : Colors) {
                AppendHex(ColorSpace, uint8_t(C >> 16));
                AppendHex(ColorSpace, uint8_t(C >> 8));
                AppendHex(ColorSpace, uint8_t(C));
            }
            ColorSpace += ">]";
            FRecompressImage = false;
            Data.resize(size_t(W) * size_t(H));
            char* Out = Data.data();
            uint32_t Last = 0xFFFFFFFF;
            uint8_t LastIndex = 0;
            for (int Y = 0; Y < H; ++Y) {
                const uint8_t* Row = RowAt(Y);
                for (int X = 0; X < W; ++X) {
                    const uint8_t* Px = Row + 3 * size_t(X);
                    const uint32_t C = uint32_t(Px[2]) << 16 | uint32_t(Px[1]) << 8 | Px[0];
                    if (C != Last) {
                        Last = C;
                        LastIndex = uint8_t(std::lower_bound(Colors.begin(), Colors.end(), C) -
                                            Colors.begin());
                    }
                    *Out++ = char(LastIndex);
                }
            }
        } else if (FRecompressImage && W > 64 && H > 64 && CodecServicesOf(FServices).EncodeJPEG) {
            Data = CodecServicesOf(FServices).EncodeJPEG(Bitmap, 50);
            Filter = "DCTDecode";
        }
        if (!FewColors && Filter.empty()) {
            Data.resize(size_t(W) * 3 * size_t(H));
            char* Out = Data.data();
            for (int Y = 0; Y < H; ++Y) {
                const uint8_t* Row = RowAt(Y);
                for (int X = 0; X < W; ++X, Out += 3) {
                    Out[0] = char(Row[3 * X + 2]);
                    Out[1] = char(Row[3 * X + 1]);
                    Out[2] = char(Row[3 * X]);
                }
            }
        }
    }

    if (FCompress == 1 && Filter.empty()) {
        std::string Packed = FlateCompress(Data);
        if (Packed.empty() && !Data.empty()) return false;
        Data = std::move(Packed);
        Filter = "FlateDecode";
    }
    TPDFStructure* S = FStructure;
    TPDFStream* Stream = S->NewStream(std::move(Data), false);
    TPDFDictionary* D = Stream->Dictionary();
    AddImageHeader(D, W, H);
    D->Add("Name", S->NewName(FName));
    D->Add("ColorSpace", S->Decode(ColorSpace));
    D->Add("BitsPerComponent", S->NewNumeric(Bits));
    if (!Filter.empty()) D->Add("Filter", S->NewName(Filter));
    if (!Decode.empty()) D->Add("Decode", S->Decode(Decode));
    FImageDictionary = D;
    FIndRef = Register(Stream);
    return FIndRef != nullptr;
}

}  // namespace velmo
