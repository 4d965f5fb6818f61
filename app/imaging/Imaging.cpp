#include "app/imaging/Imaging.h"

#include <algorithm>
#include <csetjmp>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

#include "app/Utilities.h"
#include "codecs/GIFDecoder.h"
#include "codecs/GIFWriter.h"
#include "codecs/JPEGImage.h"
#include "content/Image.h"
#include "core/PNG.h"
#include "platform/files/FileStream.h"
#include "platform/files/Stream.h"
#include "platform/files/WideFile.h"

namespace velmo {

TImageFormat DetectImageFormat(std::string_view B) {
    if (B.size() >= 3 && uint8_t(B[0]) == 0xFF && uint8_t(B[1]) == 0xD8 && uint8_t(B[2]) == 0xFF)
        return TImageFormat::JPEG;
    if (B.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return TImageFormat::PNG;
    if (B.substr(0, 6) == "GIF87a" || B.substr(0, 6) == "GIF89a") return TImageFormat::GIF;
    if (B.substr(0, 2) == "BM") return TImageFormat::BMP;
    return TImageFormat::Unknown;
}

namespace {

// One output sample of a pass: the first source index and its weights.
struct TTaps {
    int First = 0;
    std::vector<float> Weights;
};

// Shrinking averages the source area each output sample covers; enlarging
// interpolates linearly between the two nearest source samples (centres
// aligned, edges held).
std::vector<TTaps> MakeTaps(int Src, int Dst) {
    std::vector<TTaps> taps(static_cast<size_t>(Dst));
    const double scale = double(Src) / Dst;
    for (int i = 0; i < Dst; ++i) {
        TTaps& t = taps[size_t(i)];
        if (Dst <= Src) {
            const double a = i * scale, b = (i + 1) * scale;
            const int first = int(std::floor(a));
            const int last = std::min(Src, int(std::ceil(b)));
            t.First = first;
            for (int s = first; s < last; ++s) {
                const double cover = std::min<double>(b, s + 1) - std::max<double>(a, s);
                t.Weights.push_back(float(std::max(0.0, cover) / scale));
            }
        } else {
            double x = (i + 0.5) * scale - 0.5;
            x = std::clamp(x, 0.0, double(Src - 1));
            const int x0 = int(std::floor(x));
            const double f = x - x0;
            t.First = x0;
            if (x0 + 1 < Src && f > 0) {
                t.Weights = {float(1 - f), float(f)};
            } else {
                t.Weights = {1.0f};
            }
        }
    }
    return taps;
}

// Out (Taps.size() pixels of C floats) := In filtered along the row.
void FilterRow(const float* In, float* Out, const std::vector<TTaps>& Taps, int C) {
    for (size_t x = 0; x < Taps.size(); ++x) {
        float* out = Out + x * size_t(C);
        for (int c = 0; c < C; ++c) out[c] = 0;
        const TTaps& t = Taps[x];
        for (size_t k = 0; k < t.Weights.size(); ++k) {
            const float* in = In + (size_t(t.First) + k) * size_t(C);
            for (int c = 0; c < C; ++c) out[c] += t.Weights[k] * in[c];
        }
    }
}

// Out (N floats) := the rows Row(First + k) weighted by the taps of one
// output row.
template <class RowOf>
void FilterColumn(const RowOf& Row, const TTaps& T, size_t N, float* Out) {
    std::fill(Out, Out + N, 0.0f);
    for (size_t k = 0; k < T.Weights.size(); ++k) {
        const float w = T.Weights[k];
        const float* in = Row(T.First + int(k));
        for (size_t i = 0; i < N; ++i) Out[i] += w * in[i];
    }
}

uint8_t ToByte(float V) { return uint8_t(std::clamp(std::lround(V), 0L, 255L)); }

}  // namespace

TBitmap ScaleBitmap(const TBitmap& Source, int Width, int Height) {
    if (Width < 1 || Height < 1 || Width > 65535 || Height > 65535)
        throw EImagingError("Invalid image size");
    if (Source.Empty()) throw EImagingError("Empty image");
    if (int64_t(Width) * Height > TBitmap::MaxPixels) throw EImagingError("Image too large");
    TBitmap converted;
    const TBitmap* src = &Source;
    if (Source.PixelFormat() != pf24bit && Source.PixelFormat() != pf32bit) {
        converted.Assign(Source);
        converted.SetPixelFormat(pf24bit);
        src = &converted;
    }
    const bool alpha = src->PixelFormat() == pf32bit;
    const int C = alpha ? 4 : 3;
    const int SW = src->Width(), SH = src->Height();
    // The pass that makes the smaller intermediate image goes first.
    // The pass that makes the smaller intermediate image goes first; only
    // that image is held in floats, the source and result are read and
    // written row by row.
    const bool horizontalFirst = int64_t(Width) * SH <= int64_t(SW) * Height;
    const int64_t middle = horizontalFirst ? int64_t(Width) * SH : int64_t(SW) * Height;
    if (middle > MaxIntermediatePixels) throw EImagingError("Image too large");
    const int MW = horizontalFirst ? Width : SW;
    const size_t midRow = size_t(MW) * size_t(C);
    // Every element is written before it is read: no zeroing.
    const std::unique_ptr<float[]> mid(new float[size_t(middle) * size_t(C)]);
    std::vector<float> srcBuf(size_t(SW) * size_t(C)), outBuf(size_t(Width) * size_t(C));
    const auto sourceRow = [&](int y) {
        const uint8_t* row = src->ScanLine(y);
        for (int x = 0; x < SW; ++x) {
            float* p = srcBuf.data() + size_t(x) * size_t(C);
            const uint8_t* s = row + size_t(x) * size_t(C);
            if (alpha) {
                const float a = s[3] / 255.0f;
                p[0] = s[0] * a, p[1] = s[1] * a, p[2] = s[2] * a, p[3] = s[3];
            } else {
                p[0] = s[0], p[1] = s[1], p[2] = s[2];
            }
        }
        return static_cast<const float*>(srcBuf.data());
    };
    const auto midRowAt = [&](int y) {
        return static_cast<const float*>(mid.get() + size_t(y) * midRow);
    };
    const auto hTaps = MakeTaps(SW, Width);
    const auto vTaps = MakeTaps(SH, Height);

    TBitmap result(Width, Height, alpha ? pf32bit : pf24bit);
    const auto writeRow = [&](int y, const float* p) {
        uint8_t* row = result.ScanLine(y);
        for (int x = 0; x < Width; ++x, p += C) {
            uint8_t* d = row + size_t(x) * size_t(C);
            if (alpha) {
                const float a = p[3];
                const float k = a > 0 ? 255.0f / a : 0.0f;
                d[0] = ToByte(p[0] * k), d[1] = ToByte(p[1] * k), d[2] = ToByte(p[2] * k);
                d[3] = ToByte(a);
            } else {
                d[0] = ToByte(p[0]), d[1] = ToByte(p[1]), d[2] = ToByte(p[2]);
            }
        }
    };
    if (horizontalFirst) {
        for (int y = 0; y < SH; ++y)
            FilterRow(sourceRow(y), mid.get() + size_t(y) * midRow, hTaps, C);
        for (int y = 0; y < Height; ++y) {
            FilterColumn(midRowAt, vTaps[size_t(y)], midRow, outBuf.data());
            writeRow(y, outBuf.data());
        }
    } else {
        for (int y = 0; y < Height; ++y)
            FilterColumn(sourceRow, vTaps[size_t(y)], midRow, mid.get() + size_t(y) * midRow);
        for (int y = 0; y < Height; ++y) {
            FilterRow(midRowAt(y), outBuf.data(), hTaps, C);
            writeRow(y, outBuf.data());
        }
    }
    return result;
}

namespace {

std::string ReadWholeFile(const std::u16string& FileName) {
    const THandle h = CreateFileW(FileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    if (h == INVALID_HANDLE_VALUE) throw EImagingError("Cannot open the image file");
    THandleStream s(h, true);
    const int64_t size = s.Size();
    if (size < 0 || size > (int64_t(1) << 31)) throw EImagingError("Image file too large");
    std::string bytes(size_t(size), '\0');
    s.ReadBuffer(bytes.data(), size);
    return bytes;
}

uint32_t BigEndian32(std::string_view B, size_t At) {
    return (uint32_t(uint8_t(B[At])) << 24) | (uint32_t(uint8_t(B[At + 1])) << 16) |
           (uint32_t(uint8_t(B[At + 2])) << 8) | uint32_t(uint8_t(B[At + 3]));
}

// The frames of an animated PNG: its animation control chunk, which stands
// before the image data, gives their number; the image data is the first
// frame unless a frame control chunk is missing before it, when it is one
// more picture of its own (shown by readers that do not animate).
int PngFrameCount(std::string_view B) {
    size_t Pos = 8;
    int64_t Frames = 0;
    bool ControlBeforeData = false;
    while (B.size() >= 12 && B.size() - 12 >= Pos) {
        const uint32_t Length = BigEndian32(B, Pos);
        if (Length > B.size() - Pos - 12) break;
        const std::string_view Type = B.substr(Pos + 4, 4);
        if (Type == "acTL" && Length >= 4) Frames = BigEndian32(B, Pos + 8);
        else if (Type == "fcTL") ControlBeforeData = true;
        else if (Type == "IDAT" || Type == "IEND") break;
        Pos += size_t(Length) + 12;
    }
    if (Frames == 0) return 1;
    if (!ControlBeforeData) ++Frames;
    return int(std::clamp<int64_t>(Frames, 1, INT32_MAX));
}

// ---- PNG through libpng, row by row ----
//
// The picture comes out as it is stored: no gamma or colour profile is
// applied, 16-bit samples keep their high byte, grey of 1, 2 or 4 bits is
// scaled to 8, palette indices beyond the palette are black, and only an
// 8-bit palette image takes its transparency table as alpha (grey and
// colour key transparency is not applied). Grey with alpha and colour with
// alpha keep their alpha.

struct TPngSource {
    const uint8_t* Data = nullptr;
    size_t Size = 0, Pos = 0;
};

void PngReadData(png_structp Png, png_bytep Out, size_t Length) {
    auto* S = static_cast<TPngSource*>(png_get_io_ptr(Png));
    if (S->Size - S->Pos < Length) png_error(Png, "Read beyond the data");
    std::memcpy(Out, S->Data + S->Pos, Length);
    S->Pos += Length;
}

void PngFatal(png_structp Png, png_const_charp) { png_longjmp(Png, 1); }
void PngWarning(png_structp, png_const_charp) {}

struct TPngDecode {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    TPngSource Source;
    TBitmap* Target = nullptr;
    // Unpacked 8-bit samples of one row (every row for an interlaced file).
    std::vector<uint8_t> Rows;
    std::vector<uint8_t> Palette;   // R, G, B entries
    std::vector<uint8_t> AlphaOf;   // alpha of each palette index (256)
    uint32_t Width = 0, Height = 0;
    int Channels = 0, ColorType = 0;
    bool Interlaced = false;
    // Rows completely stored in Target.
    uint32_t RowsDone = 0;
    bool HeaderRead = false;
};

// One row of unpacked samples into row Y of the target.
void StorePngRow(TPngDecode& D, const uint8_t* In, uint32_t Y) {
    uint8_t* Out = D.Target->ScanLine(int(Y));
    const uint32_t W = D.Width;
    switch (D.ColorType == PNG_COLOR_TYPE_PALETTE ? 0 : D.Channels) {
        case 1:
            for (uint32_t X = 0; X < W; ++X, Out += 3) Out[0] = Out[1] = Out[2] = In[X];
            break;
        case 2:
            for (uint32_t X = 0; X < W; ++X, Out += 4, In += 2) {
                Out[0] = Out[1] = Out[2] = In[0];
                Out[3] = In[1];
            }
            break;
        case 3:
            for (uint32_t X = 0; X < W; ++X, Out += 3, In += 3) {
                Out[0] = In[2];
                Out[1] = In[1];
                Out[2] = In[0];
            }
            break;
        case 4:
            for (uint32_t X = 0; X < W; ++X, Out += 4, In += 4) {
                Out[0] = In[2];
                Out[1] = In[1];
                Out[2] = In[0];
                Out[3] = In[3];
            }
            break;
        default: {  // palette
            const size_t Entries = D.Palette.size() / 3;
            const bool Alpha = !D.AlphaOf.empty();
            const int N = Alpha ? 4 : 3;
            for (uint32_t X = 0; X < W; ++X, Out += N) {
                const size_t I = In[X];
                if (I < Entries) {
                    Out[0] = D.Palette[3 * I + 2];
                    Out[1] = D.Palette[3 * I + 1];
                    Out[2] = D.Palette[3 * I];
                } else {
                    Out[0] = Out[1] = Out[2] = 0;
                }
                if (Alpha) Out[3] = D.AlphaOf[I];
            }
        }
    }
}

// Only trivially destructible locals: libpng leaves through longjmp.
bool RunPngDecode(TPngDecode& D) {
    if (setjmp(png_jmpbuf(D.Png))) return false;
    png_set_read_fn(D.Png, &D.Source, PngReadData);
    // Damaged check sums do not stop a picture whose data is there.
    png_set_crc_action(D.Png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_user_limits(D.Png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(D.Png, D.Info);
    png_uint_32 W = 0, H = 0;
    int Depth = 0, Interlace = 0;
    png_get_IHDR(D.Png, D.Info, &W, &H, &Depth, &D.ColorType, &Interlace, nullptr, nullptr);
    D.Width = W;
    D.Height = H;
    D.Interlaced = Interlace != PNG_INTERLACE_NONE;
    if (Depth == 16) png_set_strip_16(D.Png);
    if (Depth < 8) {
        if (D.ColorType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(D.Png);
        else png_set_packing(D.Png);
    }
    if (D.ColorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp Entries = nullptr;
        int Count = 0;
        if (png_get_PLTE(D.Png, D.Info, &Entries, &Count) && Entries != nullptr)
            for (int I = 0; I < Count; ++I) {
                D.Palette.push_back(Entries[I].red);
                D.Palette.push_back(Entries[I].green);
                D.Palette.push_back(Entries[I].blue);
            }
        png_bytep Trans = nullptr;
        int TransCount = 0;
        if (Depth == 8 && png_get_tRNS(D.Png, D.Info, &Trans, &TransCount, nullptr) &&
            Trans != nullptr && TransCount > 0) {
            D.AlphaOf.assign(256, 255);
            std::memcpy(D.AlphaOf.data(), Trans, size_t(std::min(TransCount, 256)));
        }
    }
    const int Passes = D.Interlaced ? png_set_interlace_handling(D.Png) : 1;
    png_read_update_info(D.Png, D.Info);
    D.Channels = png_get_channels(D.Png, D.Info);
    const size_t RowBytes = png_get_rowbytes(D.Png, D.Info);
    if (RowBytes != size_t(W) * size_t(D.Channels)) return false;
    if (D.Channels < 1 || D.Channels > 4 ||
        (D.ColorType == PNG_COLOR_TYPE_PALETTE && D.Channels != 1))
        return false;
    const bool Alpha = D.Channels == 2 || D.Channels == 4 || !D.AlphaOf.empty();
    *D.Target = TBitmap(int(W), int(H), Alpha ? pf32bit : pf24bit);
    D.HeaderRead = true;
    if (!D.Interlaced) {
        D.Rows.resize(RowBytes);
        for (uint32_t Y = 0; Y < H; ++Y) {
            png_read_row(D.Png, D.Rows.data(), nullptr);
            StorePngRow(D, D.Rows.data(), Y);
            D.RowsDone = Y + 1;
        }
    } else {
        // The passes fill every row in turn: the rows are kept whole
        // until the last pass.
        D.Rows.resize(RowBytes * H);
        for (int Pass = 0; Pass < Passes; ++Pass)
            for (uint32_t Y = 0; Y < H; ++Y)
                png_read_row(D.Png, D.Rows.data() + RowBytes * Y, nullptr);
        for (uint32_t Y = 0; Y < H; ++Y) StorePngRow(D, D.Rows.data() + RowBytes * Y, Y);
        D.RowsDone = H;
    }
    return true;
}

// The compressed image data of a PNG (the lengths of its IDAT chunks
// added), and its header's size and layout; false without a header.
bool PngImageData(std::string_view B, uint32_t& W, uint32_t& H, uint64_t& RowBytes,
                  uint64_t& Compressed) {
    if (B.size() < 33 || B.substr(12, 4) != "IHDR") return false;
    W = BigEndian32(B, 16);
    H = BigEndian32(B, 20);
    const int Depth = uint8_t(B[24]), Type = uint8_t(B[25]);
    const int Channels = Type == 0 ? 1 : Type == 2 ? 3 : Type == 3 ? 1 : Type == 4 ? 2 : 4;
    RowBytes = (uint64_t(W) * Channels * Depth + 7) / 8;
    Compressed = 0;
    size_t Pos = 8;
    while (B.size() - Pos >= 12) {
        const uint32_t Length = BigEndian32(B, Pos);
        if (Length > B.size() - Pos - 12) {
            // A cut last chunk still brings what it holds.
            if (B.substr(Pos + 4, 4) == "IDAT") Compressed += B.size() - Pos - 8;
            break;
        }
        const std::string_view Type4 = B.substr(Pos + 4, 4);
        if (Type4 == "IDAT") Compressed += Length;
        else if (Type4 == "IEND") break;
        Pos += size_t(Length) + 12;
    }
    return true;
}

TBitmap DecodePng(const std::string& Bytes) {
    uint32_t W = 0, H = 0;
    uint64_t RowBytes = 0, Compressed = 0;
    if (!PngImageData(Bytes, W, H, RowBytes, Compressed) || W == 0 || H == 0)
        throw EImagingError("Unsupported or damaged PNG image");
    // Both sides may be near 2^32: the product is taken unsigned.
    if (uint64_t(W) * H > uint64_t(TBitmap::MaxPixels)) throw EImagingError("Image too large");
    // zlib never inflates more than 1032 bytes per input byte. Rows beyond
    // what the data holds come out black, but a header that claims far
    // more than that (a few hundred bytes announcing gigabytes) is refused
    // before anything is allocated.
    constexpr uint64_t MaxInflateRatio = 1032, FillPixels = uint64_t(4) << 20;
    const uint64_t Filtered = (RowBytes + 1) * H, Held = Compressed * MaxInflateRatio;
    if (Filtered > Held && (Filtered - Held) * (uint64_t(W) * H) > Filtered * FillPixels)
        throw EImagingError("Damaged PNG image");

    TBitmap Result;
    auto D = std::make_unique<TPngDecode>();
    D->Source = {reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size(), 0};
    D->Target = &Result;
    D->Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFatal, PngWarning);
    if (D->Png == nullptr) throw EImagingError("Out of memory");
    D->Info = png_create_info_struct(D->Png);
    bool Ok = false;
    if (D->Info != nullptr) {
        try {
            Ok = RunPngDecode(*D);
        } catch (...) {
            png_destroy_read_struct(&D->Png, &D->Info, nullptr);
            throw;
        }
    }
    png_destroy_read_struct(&D->Png, &D->Info, nullptr);
    // Data that ends or breaks after the header gives the rows read, the
    // rest black, as a cut file shows elsewhere.
    if (!Ok && !(D->HeaderRead && D->RowsDone > 0))
        throw EImagingError("Unsupported or damaged PNG image");
    return Result;
}

TBitmap Decode(const std::string& Bytes, TImageFormat Format, int& Frames) {
    TBitmap bm;
    Frames = 1;
    switch (Format) {
        case TImageFormat::JPEG: {
            // libjpeg fills what a cut file lacks with grey and goes on.
            if (!JPEGStructureComplete(Bytes)) throw EIncompleteJPEG();
            TPDFJPEGImage jpeg;
            jpeg.LoadFromBytes(Bytes);
            bm = std::move(jpeg.DecodedBitmap());  // the image dies here
            break;
        }
        case TImageFormat::PNG: {
            bm = DecodePng(Bytes);
            Frames = PngFrameCount(Bytes);
            break;
        }
        case TImageFormat::GIF: {
            TPDFGIFDecoder gif;
            gif.LoadFromString(Bytes);
            if (gif.ImageBlocks().empty()) throw EImagingError("Damaged GIF image");
            // The first frame, as viewers show an animation standing still.
            gif.SaveToBitmap(bm, 1);
            Frames = int(std::min<size_t>(gif.ImageBlocks().size(), INT32_MAX));
            break;
        }
        case TImageFormat::BMP: {
            TStringStream s(Bytes);
            bm.LoadFromStream(s);
            break;
        }
        default:
            throw EImagingError("Unknown image format");
    }
    if (bm.Empty()) throw EImagingError("Empty image");
    if (bm.PixelFormat() != pf24bit && bm.PixelFormat() != pf32bit) bm.SetPixelFormat(pf24bit);
    // Only PNG carries alpha; elsewhere the fourth byte means nothing.
    if (Format != TImageFormat::PNG && bm.PixelFormat() == pf32bit) bm.SetPixelFormat(pf24bit);
    return bm;
}

// The picture as 24-bit colour. Transparent pixels are laid over white, as
// a picture with transparency shows on a page: dropping the alpha channel
// would turn them into whatever colour they hold, mostly black.
TBitmap As24(const TBitmap& B) {
    TBitmap c;
    if (B.PixelFormat() == pf32bit) {
        c = TBitmap(B.Width(), B.Height(), pf24bit);
        for (int y = 0; y < B.Height(); ++y) {
            const uint8_t* s = B.ScanLine(y);
            uint8_t* d = c.ScanLine(y);
            for (int x = 0; x < B.Width(); ++x, s += 4, d += 3) {
                const unsigned a = s[3];
                for (int k = 0; k < 3; ++k)
                    d[k] = uint8_t((s[k] * a + 255 * (255 - a) + 127) / 255);
            }
        }
        return c;
    }
    c.Assign(B);
    c.SetPixelFormat(pf24bit);
    return c;
}

}  // namespace

void TImagingImage::LoadFromBytes(std::string Bytes) {
    const TImageFormat f = DetectImageFormat(Bytes);
    int frames = 1;
    TBitmap bm = Decode(Bytes, f, frames);
    FBitmap = std::move(bm);
    FFrameCount = frames;
    FLoadedBytes = std::move(Bytes);
    FLoadedFormat = FSaveFormat = f;
    FModified = false;
}

void TImagingImage::LoadFromFile(const std::u16string& FileName) {
    LoadFromBytes(ReadWholeFile(FileName));
}

void TImagingImage::Scale(int NewWidth, int NewHeight) {
    FBitmap = ScaleBitmap(FBitmap, NewWidth, NewHeight);
    FModified = true;
}

std::string TImagingImage::Encode() const {
    if (FBitmap.Empty()) throw EImagingError("Empty image");
    if (!FModified && FSaveFormat == FLoadedFormat) return FLoadedBytes;
    TMemoryStream out;
    switch (FSaveFormat) {
        case TImageFormat::BMP: {
            if (FBitmap.PixelFormat() == pf24bit)
                FBitmap.SaveToStream(out);
            else
                As24(FBitmap).SaveToStream(out);
            break;
        }
        case TImageFormat::PNG: {
            TPNGWriter writer(FBitmap);
            TBitmap mask;
            if (FBitmap.PixelFormat() == pf32bit) {
                bool opaque = true;
                mask = TBitmap(FBitmap.Width(), FBitmap.Height(), pf24bit);
                for (int y = 0; y < FBitmap.Height(); ++y) {
                    const uint8_t* s = FBitmap.ScanLine(y);
                    uint8_t* m = mask.ScanLine(y);
                    for (int x = 0; x < FBitmap.Width(); ++x) {
                        const uint8_t a = s[4 * x + 3];
                        opaque = opaque && a == 255;
                        m[3 * x] = m[3 * x + 1] = m[3 * x + 2] = a;
                    }
                }
                if (!opaque) writer.SetAlphaChannel(&mask, false);
            }
            writer.SaveToStream(out);
            break;
        }
        case TImageFormat::JPEG: {
            // Straight from the bitmap's rows, at the JPEG class's density.
            constexpr int DPI = 96;
            if (FBitmap.PixelFormat() == pf24bit)
                TPDFJPEGImage::WriteBitmap(FBitmap, DefaultJPEGQuality, DPI, out);
            else
                TPDFJPEGImage::WriteBitmap(As24(FBitmap), DefaultJPEGQuality, DPI, out);
            break;
        }
        case TImageFormat::GIF: {
            TPDFGIFWriter gif;
            if (FBitmap.PixelFormat() == pf24bit)
                gif.Assign(FBitmap);
            else
                gif.Assign(As24(FBitmap));
            gif.SaveToStream(out);
            break;
        }
        default:
            throw EImagingError("Unknown image format");
    }
    return out.Bytes();
}

void TImagingImage::SaveToFile(const std::u16string& FileName) const {
    const std::string bytes = Encode();
    WriteFileReplacing(FileName, [&](TStream& s) { s.WriteBuffer(bytes); });
}

void GetImageSize(const std::u16string& FileName, int& Width, int& Height) {
    TImagingImage image;
    image.LoadFromFile(FileName);
    Width = image.Width();
    Height = image.Height();
}

void ScaleWICImage(TImagingImage& Image, int NewWidth, int NewHeight) {
    Image.Scale(NewWidth, NewHeight);
}

void ResizeImageFile(const std::u16string& Source, const std::u16string& Dest, int NewWidth,
                     int NewHeight) {
    TImagingImage image;
    image.LoadFromFile(Source);
    ScaleWICImage(image, NewWidth, NewHeight);
    image.SaveToFile(Dest);
}

void ConvertImageFile(const std::u16string& Source, const std::u16string& Dest) {
    TImagingImage image;
    image.LoadFromFile(Source);
    const size_t dot = Dest.find_last_of(u'.');
    const size_t slash = Dest.find_last_of(u'/');
    std::u16string ext;
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash))
        ext = LowerAscii(Dest.substr(dot));
    if (ext == u".bmp")
        image.SetSaveFormat(TImageFormat::BMP);
    else if (ext == u".png")
        image.SetSaveFormat(TImageFormat::PNG);
    else if (ext == u".jpg")
        image.SetSaveFormat(TImageFormat::JPEG);
    else if (ext == u".gif")
        image.SetSaveFormat(TImageFormat::GIF);
    image.SaveToFile(Dest);
}

bool BytesHoldPicture(std::string Bytes, TImageFormat Format, int Width, int Height) {
    if (DetectImageFormat(Bytes) != Format) return false;
    if (Format == TImageFormat::JPEG) {
        // A whole file whose frame is of that size: decoding it again would
        // cost as much as making it.
        const TJPEGHeaderInfo info = ReadJPEGHeader(Bytes);
        return JPEGStructureComplete(Bytes) && info.Width == Width && info.Height == Height;
    }
    try {
        TImagingImage check;
        check.LoadFromBytes(std::move(Bytes));
        return check.Width() == Width && check.Height() == Height;
    } catch (const std::exception&) {
        return false;
    }
}

bool IsIncompleteJPEGFile(const std::u16string& FileName) {
    try {
        const std::string bytes = ReadWholeFile(FileName);
        return DetectImageFormat(bytes) == TImageFormat::JPEG && !JPEGStructureComplete(bytes);
    } catch (const std::exception&) {
        return false;
    }
}

std::string RecompressJPEGBytes(const std::string& bytes, int Quality, int* Width, int* Height) {
    if (!JPEGStructureComplete(bytes)) throw EIncompleteJPEG();
    TPDFJPEGImage source;
    source.LoadFromBytes(bytes);
    const TBitmap& decoded = source.DecodedBitmap();
    if (Width) *Width = decoded.Width();
    if (Height) *Height = decoded.Height();
    // The quality is taken as one byte and kept within 1..100; the density
    // is the JPEG class's.
    TMemoryStream out;
    TPDFJPEGImage::WriteBitmap(decoded, std::clamp(Quality & 0xFF, 1, 100), 96, out);
    return out.Bytes();
}

void RecompressJPEGFile(const std::u16string& FileName, int Quality) {
    const std::string bytes = RecompressJPEGBytes(ReadWholeFile(FileName), Quality);
    WriteFileReplacing(FileName, [&](TStream& s) { s.WriteBuffer(bytes); });
}

}  // namespace velmo
