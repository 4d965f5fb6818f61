// Image decoders of the facade: format sniffing, BMP (through the platform
// bitmap), PNG (cairo, plus our own walk of the pHYs and iCCP chunks), JPEG
// (libjpeg) and colour management of ICM loads (lcms2).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include <cairo.h>
#include <zlib.h>

#include "platform/gdi/CairoLibrary.h"
#include "platform/gdi/LcmsLibrary.h"
#include "platform/gdiplus/ImageCodecs.h"
#include "platform/jpeg/JpegBinding.h"

namespace velmo::gdiplus {

namespace {

uint32_t BigEndian32(const uint8_t* P) {
    return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | P[3];
}

uint32_t LittleEndian32(const uint8_t* P) {
    return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

const uint8_t* Bytes(std::string_view Data) {
    return reinterpret_cast<const uint8_t*>(Data.data());
}

bool StartsWith(std::string_view Data, std::string_view Prefix) {
    return Data.size() >= Prefix.size() && Data.substr(0, Prefix.size()) == Prefix;
}

// A resolution read from a file, or the screen's 96 DPI when the file gives
// none or an absurd one.
GpREAL SaneDpi(double Dpi) {
    if (!std::isfinite(Dpi) || Dpi < 1 || Dpi > 1e6) return 96;
    return GpREAL(Dpi);
}

}  // namespace

bool HasAlpha(GpPixelFormat Format) {
    return Format == PixelFormat32bppARGB || Format == PixelFormat32bppPARGB;
}

void ReadRowBGRA(const GpBitmap& Bitmap, int Y, uint8_t* Out) {
    std::vector<uint32_t> Row(size_t(Bitmap.Width));
    ReadRowPARGB(Bitmap, Y, Row.data());
    for (int X = 0; X < Bitmap.Width; ++X, Out += 4) {
        const uint32_t P = Row[size_t(X)];
        const uint32_t A = P >> 24;
        uint32_t R = (P >> 16) & 0xFF, G = (P >> 8) & 0xFF, B = P & 0xFF;
        if (A != 255 && A != 0) {
            R = std::min<uint32_t>(255, (R * 255 + A / 2) / A);
            G = std::min<uint32_t>(255, (G * 255 + A / 2) / A);
            B = std::min<uint32_t>(255, (B * 255 + A / 2) / A);
        }
        Out[0] = uint8_t(B);
        Out[1] = uint8_t(G);
        Out[2] = uint8_t(R);
        Out[3] = uint8_t(A);
    }
}

TGPStatus FromPlatformBitmap(const TBitmap& Source, bool Alpha32, GpBitmap& Target) {
    GpPixelFormat Format;
    switch (Source.PixelFormat()) {
        case pf1bit:
            Format = PixelFormat1bppIndexed;
            break;
        case pf4bit:
            Format = PixelFormat4bppIndexed;
            break;
        case pf8bit:
            Format = PixelFormat8bppIndexed;
            break;
        case pf24bit:
            Format = PixelFormat24bppRGB;
            break;
        default:
            Format = Alpha32 ? PixelFormat32bppARGB : PixelFormat32bppRGB;
    }
    TGPStatus S = AllocatePixels(Target, Source.Width(), Source.Height(), Format);
    if (S != gsOk) return S;
    const size_t RowBytes = size_t((int64_t(Source.Width()) * StoreBits(Format) + 7) / 8);
    for (int Y = 0; Y < Source.Height(); ++Y)
        std::memcpy(Target.Row(Y), Source.ScanLine(Y), RowBytes);
    if (StoreBits(Format) <= 8) {
        // Entries the file does not give stay black, as the platform reads
        // them.
        std::fill(Target.Palette.begin(), Target.Palette.end(), 0xFF000000u);
        const auto& Pal = Source.Palette();
        for (size_t I = 0; I < Pal.size() && I < Target.Palette.size(); ++I)
            Target.Palette[I] = 0xFF000000u | (uint32_t(Pal[I].rgbRed) << 16) |
                                (uint32_t(Pal[I].rgbGreen) << 8) | Pal[I].rgbBlue;
    }
    return gsOk;
}

// ---------------------------------------------------------------- BMP

TGPStatus DecodeBmp(std::string_view Data, GpBitmap& Target) {
    TBitmap Bm;
    try {
        TStringStream In{std::string(Data)};
        Bm.LoadFromStream(In);
    } catch (const std::bad_alloc&) {
        return gsOutOfMemory;
    } catch (const std::exception&) {
        return gsGenericError;
    }
    if (Bm.Empty()) return gsGenericError;
    const uint8_t* P = Bytes(Data);
    const uint32_t HeaderSize = Data.size() >= 18 ? LittleEndian32(P + 14) : 0;
    bool Alpha = false;
    if (HeaderSize >= 40 && Data.size() >= 34) {
        const uint32_t Compression = LittleEndian32(P + 30);
        // The alpha mask follows the three colour masks, inside a long header
        // or after the short one with the alpha-bit-fields compression.
        if (Bm.PixelFormat() == pf32bit && (Compression == 3 || Compression == 6) &&
            (HeaderSize >= 56 || Compression == 6) && Data.size() >= 70)
            Alpha = LittleEndian32(P + 66) != 0;
    }
    TGPStatus S = FromPlatformBitmap(Bm, Alpha, Target);
    if (S != gsOk) return S;
    if (HeaderSize >= 40 && Data.size() >= 46) {
        Target.DpiX = SaneDpi(int32_t(LittleEndian32(P + 38)) * 0.0254);
        Target.DpiY = SaneDpi(int32_t(LittleEndian32(P + 42)) * 0.0254);
    }
    Target.RawFormat = ImageFormatBMP;
    return gsOk;
}

// ---------------------------------------------------------------- PNG

namespace {

// Inflates a zlib stream of at most Cap bytes; false on any error or when
// the result would be larger.
bool Inflate(std::string_view In, size_t Cap, std::string& Out) {
    z_stream Z{};
    if (inflateInit(&Z) != Z_OK) return false;
    Z.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(In.data()));
    Z.avail_in = uInt(std::min<size_t>(In.size(), UINT32_MAX));
    Out.clear();
    char Buffer[16384];
    int R = Z_OK;
    while (R == Z_OK) {
        Z.next_out = reinterpret_cast<Bytef*>(Buffer);
        Z.avail_out = sizeof Buffer;
        R = inflate(&Z, Z_NO_FLUSH);
        const size_t Got = sizeof Buffer - Z.avail_out;
        if (Out.size() + Got > Cap) {
            R = Z_MEM_ERROR;
            break;
        }
        Out.append(Buffer, Got);
        if (R == Z_BUF_ERROR && Z.avail_in == 0) break;
    }
    inflateEnd(&Z);
    return R == Z_STREAM_END;
}

struct TPngReadState {
    std::string_view Data;
    size_t Pos = 0;
};

cairo_status_t PngRead(void* Closure, unsigned char* Out, unsigned int Length) {
    auto* S = static_cast<TPngReadState*>(Closure);
    if (S->Data.size() - S->Pos < Length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(Out, S->Data.data() + S->Pos, Length);
    S->Pos += Length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

TGPStatus DecodePng(std::string_view Data, bool UseIcm, GpBitmap& Target) {
    // Our own walk of the chunks checks the size before cairo allocates and
    // picks up the resolution and the colour profile.
    const uint8_t* P = Bytes(Data);
    size_t Pos = 8;
    if (Data.size() < Pos + 8 + 13 + 4 || BigEndian32(P + Pos) != 13 ||
        std::memcmp(P + Pos + 4, "IHDR", 4) != 0)
        return gsGenericError;
    const uint32_t W = BigEndian32(P + Pos + 8), H = BigEndian32(P + Pos + 12);
    if (W == 0 || H == 0 || W > INT32_MAX || H > INT32_MAX) return gsGenericError;
    if (int64_t(W) * H > GpBitmap::MaxPixels) return gsOutOfMemory;
    double DpiX = 96, DpiY = 96;
    std::string_view Profile;
    while (Data.size() - Pos >= 12) {
        const uint32_t Length = BigEndian32(P + Pos);
        if (Length > Data.size() - Pos - 12) break;
        const std::string_view Type = Data.substr(Pos + 4, 4);
        const std::string_view Body = Data.substr(Pos + 8, Length);
        if (Type == "pHYs" && Length == 9 && Body[8] == 1) {
            DpiX = BigEndian32(Bytes(Body)) * 0.0254;
            DpiY = BigEndian32(Bytes(Body) + 4) * 0.0254;
        } else if (Type == "iCCP") {
            Profile = Body;
        } else if (Type == "IEND") {
            break;
        }
        Pos += size_t(Length) + 12;
    }

    TPngReadState Reader{Data, 0};
    cairo_surface_t* Surface = vcairo::cairo_image_surface_create_from_png_stream(PngRead, &Reader);
    const cairo_status_t CS = vcairo::cairo_surface_status(Surface);
    if (CS != CAIRO_STATUS_SUCCESS) {
        vcairo::cairo_surface_destroy(Surface);
        return CS == CAIRO_STATUS_NO_MEMORY ? gsOutOfMemory : gsGenericError;
    }
    vcairo::cairo_surface_flush(Surface);
    const cairo_format_t Fmt = vcairo::cairo_image_surface_get_format(Surface);
    const int SW = vcairo::cairo_image_surface_get_width(Surface),
              SH = vcairo::cairo_image_surface_get_height(Surface);
    TGPStatus S = gsGenericError;
    if (Fmt == CAIRO_FORMAT_ARGB32 || Fmt == CAIRO_FORMAT_RGB24) {
        S = AllocatePixels(Target, SW, SH,
                           Fmt == CAIRO_FORMAT_ARGB32 ? PixelFormat32bppARGB : PixelFormat24bppRGB);
        if (S == gsOk) {
            const uint8_t* Src = vcairo::cairo_image_surface_get_data(Surface);
            const int Stride = vcairo::cairo_image_surface_get_stride(Surface);
            std::vector<uint32_t> Row(static_cast<size_t>(SW));
            for (int Y = 0; Y < SH; ++Y) {
                std::memcpy(Row.data(), Src + int64_t(Stride) * Y, size_t(SW) * 4);
                if (Fmt == CAIRO_FORMAT_RGB24)
                    for (uint32_t& V : Row) V |= 0xFF000000u;
                WriteRowPARGB(Target, Y, Row.data());
            }
        }
    }
    vcairo::cairo_surface_destroy(Surface);
    if (S != gsOk) return S;
    Target.DpiX = SaneDpi(DpiX);
    Target.DpiY = SaneDpi(DpiY);
    Target.RawFormat = ImageFormatPNG;
    if (UseIcm && !Profile.empty()) {
        // Name (1 to 79 bytes), a zero, the compression method (0), then the
        // deflated profile.
        const size_t Zero = Profile.find('\0');
        if (Zero != std::string_view::npos && Zero >= 1 && Zero <= 79 &&
            Profile.size() > Zero + 2 && Profile[Zero + 1] == 0) {
            std::string Icc;
            if (Inflate(Profile.substr(Zero + 2), MaxProfileBytes, Icc)) ApplyProfile(Target, Icc);
        }
    }
    return gsOk;
}

// ---------------------------------------------------------------- JPEG

namespace {

// libjpeg's whole-image buffers (the coefficients of a progressive file) are
// refused above this; a few hundred bytes can claim the largest picture.
constexpr long MaxJpegMemory = 256L << 20;

struct TJpegDecode {
    jpeg::TSession Session;
    GpBitmap* Target = nullptr;
    std::vector<uint8_t> Row;
    std::string Icc;
    bool UseIcm = false;
    TGPStatus Status = gsGenericError;
};

// Only trivially destructible locals live here: libjpeg leaves it through
// longjmp on a fatal error.
void RunJpegDecode(TJpegDecode& D, const uint8_t* Data, size_t Size) {
    jpeg_decompress_struct& Info = D.Session.D;
    D.Session.OpenDecoder(Data, Size, MaxJpegMemory);
    if (D.UseIcm) jpeg_save_markers(&Info, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&Info, TRUE) != JPEG_HEADER_OK) return;
    const J_COLOR_SPACE In = Info.jpeg_color_space;
    if (Info.image_width == 0 || Info.image_height == 0 || Info.image_width > INT32_MAX ||
        Info.image_height > INT32_MAX)
        return;
    if (!jpeg::SizeAcceptable(Info, Size, GpBitmap::MaxPixels)) {
        D.Status = gsOutOfMemory;
        return;
    }
    const bool Cmyk = In == JCS_CMYK || In == JCS_YCCK;
    const bool Grey = In == JCS_GRAYSCALE;
    Info.out_color_space = Cmyk ? JCS_CMYK : Grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    if (D.UseIcm) {
        JOCTET* Profile = nullptr;
        unsigned int Length = 0;
        if (jpeg_read_icc_profile(&Info, &Profile, &Length) && Profile != nullptr) {
            if (Length <= MaxProfileBytes) D.Icc.assign(reinterpret_cast<char*>(Profile), Length);
        }
        std::free(Profile);
    }
    jpeg_start_decompress(&Info);
    const int W = int(Info.output_width);
    D.Status = AllocatePixels(*D.Target, W, int(Info.output_height),
                              Grey ? PixelFormat8bppIndexed : PixelFormat24bppRGB);
    if (D.Status != gsOk) return;
    D.Status = gsGenericError;
    if (Cmyk) D.Row.resize(size_t(W) * 4 * size_t(jpeg::BandHeight(Info)));
    // Adobe's files store CMYK inverted (255 is no ink).
    const bool Inverted = Info.saw_Adobe_marker;
    GpBitmap& Target = *D.Target;
    jpeg::ReadRows(
        D.Session, true, size_t((int64_t(W) * StoreBits(Target.Format) + 7) / 8),
        [&](int Y, int I) {
            return Cmyk ? D.Row.data() + size_t(I) * size_t(W) * 4 : Target.Row(Y + I);
        },
        [&](int Y, int Got) {
            if (!Cmyk) return;
            for (int R = 0; R < Got; ++R) {
                const uint8_t* Px = D.Row.data() + size_t(R) * size_t(W) * 4;
                uint8_t* Out = Target.Row(Y + R);
                for (int X = 0; X < W; ++X) {
                    uint32_t C = Px[size_t(X) * 4], M = Px[size_t(X) * 4 + 1],
                             Ye = Px[size_t(X) * 4 + 2], K = Px[size_t(X) * 4 + 3];
                    if (!Inverted) {
                        C = 255 - C;
                        M = 255 - M;
                        Ye = 255 - Ye;
                        K = 255 - K;
                    }
                    Out[X * 3] = uint8_t((Ye * K + 127) / 255);
                    Out[X * 3 + 1] = uint8_t((M * K + 127) / 255);
                    Out[X * 3 + 2] = uint8_t((C * K + 127) / 255);
                }
            }
        },
        [&](int Y) { return Target.Row(Y); });
    double Dx = Info.X_density, Dy = Info.Y_density;
    if (Info.density_unit == 1 || Info.density_unit == 2) {
        if (Info.density_unit == 2) {
            Dx *= 2.54;
            Dy *= 2.54;
        }
        Target.DpiX = SaneDpi(Dx);
        Target.DpiY = SaneDpi(Dy);
    }
    D.Status = gsOk;
}

}  // namespace

TGPStatus DecodeJpeg(std::string_view Data, bool UseIcm, GpBitmap& Target) {
    auto D = std::make_unique<TJpegDecode>();
    D->Target = &Target;
    D->UseIcm = UseIcm;
    bool Ok = false;
    auto Body = [&] { RunJpegDecode(*D, Bytes(Data), Data.size()); };
    try {
        Ok = jpeg::Run(D->Session, Body) && D->Status == gsOk;
    } catch (const std::bad_alloc&) {
        D->Status = gsOutOfMemory;
    }
    const TGPStatus Status = D->Status;
    const std::string Icc = std::move(D->Icc);
    // The codec's buffers go before the profile is applied.
    D.reset();
    if (!Ok) return Status == gsOk ? gsGenericError : Status;
    Target.RawFormat = ImageFormatJPEG;
    if (!Icc.empty()) ApplyProfile(Target, Icc);
    return gsOk;
}

// ---------------------------------------------------------------- ICM

void ApplyProfile(GpBitmap& Bitmap, std::string_view Profile) {
    const int Bits = StoreBits(Bitmap.Format);
    if (Bits != 24 && Bits != 32) return;
    if (Profile.size() < 132 || Profile.size() > MaxProfileBytes) return;
    cmsHPROFILE In = vlcms::cmsOpenProfileFromMem(Profile.data(), cmsUInt32Number(Profile.size()));
    if (In == nullptr) return;
    if (vlcms::cmsGetColorSpace(In) != cmsSigRgbData) {
        vlcms::cmsCloseProfile(In);
        return;
    }
    cmsHPROFILE Out = vlcms::cmsCreate_sRGBProfile();
    const cmsUInt32Number Type = Bits == 24 ? TYPE_BGR_8 : TYPE_BGRA_8;
    cmsHTRANSFORM T =
        Out != nullptr
            ? vlcms::cmsCreateTransform(In, Type, Out, Type, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA)
            : nullptr;
    if (T != nullptr) {
        for (int Y = 0; Y < Bitmap.Height; ++Y)
            vlcms::cmsDoTransform(T, Bitmap.Row(Y), Bitmap.Row(Y), cmsUInt32Number(Bitmap.Width));
        vlcms::cmsDeleteTransform(T);
    }
    if (Out != nullptr) vlcms::cmsCloseProfile(Out);
    vlcms::cmsCloseProfile(In);
}

// ---------------------------------------------------------------- sniffing

TGPStatus DecodeImage(const std::shared_ptr<const std::string>& Data, bool UseIcm, GpBitmap& Target,
                      TMetafileImageDecoder Metafile) {
    const std::string_view D = *Data;
    if (StartsWith(D, "BM")) return DecodeBmp(D, Target);
    if (StartsWith(D, "\x89PNG\r\n\x1A\n")) return DecodePng(D, UseIcm, Target);
    if (StartsWith(D, "\xFF\xD8\xFF")) return DecodeJpeg(D, UseIcm, Target);
    if (StartsWith(D, std::string_view("II*\0", 4)) ||
        StartsWith(D, std::string_view("MM\0*", 4)) ||
        StartsWith(D, std::string_view("II+\0", 4)) || StartsWith(D, std::string_view("MM\0+", 4)))
        return DecodeTiff(Data, UseIcm, Target);
    if (Metafile != nullptr) return Metafile(D, Target);
    return gsUnknownImageFormat;
}

}  // namespace velmo::gdiplus
