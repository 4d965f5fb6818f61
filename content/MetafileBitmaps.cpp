// Bitmap records of a metafile conversion: each DIB becomes an image object.
// A DIB is realised by our own code: its BITMAPINFO and bits become a BMP
// file in memory that the platform bitmap reads, the source rectangle is cut
// out of it as 24-bit pixels, and that goes through the bitmap road of the
// image objects. Masks become soft masks, transparent colours and some raster
// operations colour keys, constant alpha a shared ExtGState.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "content/Image.h"
#include "content/Metafile.h"
#include "content/ScopeGuards.h"
#include "core/StringHelpers.h"
#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"

namespace velmo {

// Helpers of this file only (a namespace of their own, so that they meet no
// namesake when sources are compiled together).
namespace emfbits {
namespace {

// A DIB or a cut-out larger than this is not realised: a hostile header
// must not claim unbounded memory.
constexpr int64_t kMaxDibPixels = int64_t(1) << 25;
// Run-length data may leave rows empty with a few bytes, but not without
// bound: at most this many pixels per byte of data present.
constexpr int64_t kRlePixelsPerByte = 4096;

constexpr uint32_t kPatInvert = 0x005A0049;

// Raster operations (the ROP3 index) after which a white or a black pattern
// leaves the destination as it was.
bool InWhiteList(uint32_t R) {
    return (R >= 136 && R <= 139) || (R >= 152 && R <= 155) || R == 166 ||
           (R >= 168 && R <= 171) || (R >= 184 && R <= 187);
}
bool InBlackList(uint32_t R) {
    switch (R) {
        case 34: case 38: case 42: case 46: case 90: case 98: case 102: case 106: case 110:
        case 145: case 162: case 170: case 174: case 226: case 230: case 234: case 238:
            return true;
        default:
            return false;
    }
}

void PutLE16(std::string& S, uint32_t V) {
    S.push_back(char(V & 0xFF));
    S.push_back(char((V >> 8) & 0xFF));
}
void PutLE32(std::string& S, uint32_t V) {
    PutLE16(S, V & 0xFFFF);
    PutLE16(S, V >> 16);
}

// The record's DIB as the platform bitmap reads it. Null when the record
// has no bitmap or the bitmap cannot be decoded; a header, colour table or
// bits reaching outside the record raise EEmfRecord, so the record is
// skipped. MonoTable: a 1-bit DIB shows clear bits black and set bits white,
// whatever its colour table.
std::unique_ptr<TBitmap> DecodeDib(const TEmfFields& R, uint32_t InfoOffset, uint32_t InfoSize,
                                   uint32_t BitsOffset, bool MonoTable) {
    if (InfoOffset == 0 || BitsOffset == 0 || InfoSize == 0) return nullptr;
    const uint32_t HeaderSize = R.U32(InfoOffset);
    int64_t Width, Height;
    uint32_t Bits, Compression = 0, SizeImage = 0, ClrUsed = 0;
    size_t EntrySize = 4;
    if (HeaderSize == 12) {
        Width = R.U16(InfoOffset + 4);
        Height = R.U16(InfoOffset + 6);
        Bits = R.U16(InfoOffset + 10);
        EntrySize = 3;
    } else if (HeaderSize == 40 || HeaderSize == 52 || HeaderSize == 56 || HeaderSize == 108 ||
               HeaderSize == 124) {
        R.Span(InfoOffset, HeaderSize, 1);
        Width = R.I32(InfoOffset + 4);
        Height = R.I32(InfoOffset + 8);
        Bits = R.U16(InfoOffset + 14);
        Compression = R.U32(InfoOffset + 16);
        SizeImage = R.U32(InfoOffset + 20);
        ClrUsed = R.U32(InfoOffset + 32);
    } else {
        return nullptr;
    }
    const int64_t AbsHeight = Height < 0 ? -Height : Height;
    if (Width <= 0 || AbsHeight == 0 || Width * AbsHeight > kMaxDibPixels) return nullptr;
    if (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32)
        return nullptr;
    const bool Rle = Compression == 1 || Compression == 2;
    const bool Fields = Compression == 3 || Compression == 6;
    if (Compression != 0 && !Rle && !Fields) return nullptr;  // JPEG and PNG bits
    if ((Compression == 1 && Bits != 8) || (Compression == 2 && Bits != 4) ||
        (Fields && Bits != 16 && Bits != 32) || (Rle && Height < 0))
        return nullptr;

    // The header, the bit-field masks a plain header is followed by, and the
    // colour table the header announces: as much as the header says, however
    // large, but nothing outside the record.
    const size_t MaskBytes = HeaderSize == 40 && Fields ? (Compression == 6 ? 16 : 12) : 0;
    uint64_t Entries = 0;
    if (Bits <= 8) Entries = ClrUsed == 0 ? (1u << Bits) : std::min<uint32_t>(ClrUsed, 1u << Bits);
    const std::string_view Header = R.Span(InfoOffset, HeaderSize, 1);
    const std::string_view Masks = R.Span(size_t(InfoOffset) + HeaderSize, MaskBytes, 1);
    std::string Table(R.Span(size_t(InfoOffset) + HeaderSize + MaskBytes, Entries, EntrySize));
    if (Bits == 1 && MonoTable) {
        Table.assign(2 * EntrySize, '\0');
        std::memset(Table.data() + EntrySize, 0xFF, 3);
    }

    // The bits: all rows of uncompressed data must be there; run-length data
    // is what the header gives (or the rest of the record), and the pixels it
    // may fill are bounded by its size.
    std::string_view Data;
    if (Rle) {
        if (BitsOffset > R.Size()) throw EEmfRecord("bits outside the record");
        const uint64_t Available = R.Size() - BitsOffset;
        Data = R.Span(BitsOffset, SizeImage != 0 ? SizeImage : Available, 1);
        if (Width * AbsHeight > int64_t(Data.size()) * kRlePixelsPerByte) return nullptr;
    } else {
        const uint64_t Stride = (uint64_t(Width) * Bits + 31) / 32 * 4;
        Data = R.Span(BitsOffset, Stride * uint64_t(AbsHeight), 1);
    }

    const uint64_t OffBits = 14 + Header.size() + Masks.size() + Table.size();
    const uint64_t FileSize = OffBits + Data.size();
    if (FileSize > 0xFFFFFFFFu) return nullptr;
    std::string File = "BM";
    File.reserve(size_t(FileSize));
    PutLE32(File, uint32_t(FileSize));
    PutLE32(File, 0);
    PutLE32(File, uint32_t(OffBits));
    File.append(Header);
    File.append(Masks);
    File.append(Table);
    File.append(Data);
    auto Bitmap = std::make_unique<TBitmap>();
    try {
        TStringStream In(std::move(File));
        Bitmap->LoadFromStream(In);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (Bitmap->Empty()) return nullptr;
    return Bitmap;
}

// The pixel colours of a palette format by index; an index beyond the
// palette is black.
std::array<uint32_t, 256> PaletteLookup(const TBitmap& B) {
    std::array<uint32_t, 256> L{};
    const auto& P = B.Palette();
    for (size_t I = 0; I < P.size() && I < L.size(); ++I)
        L[I] = uint32_t(P[I].rgbBlue) | uint32_t(P[I].rgbGreen) << 8 | uint32_t(P[I].rgbRed) << 16;
    return L;
}

// The rectangle from (X0, Y0), Width × Height, of the bitmap as 24-bit
// pixels; pixels outside the bitmap are white. With Alpha, the alpha of a
// 32-bit bitmap (255 outside it) is given row by row and the colours are
// un-premultiplied.
TBitmap Cut24(const TBitmap& Src, int64_t X0, int64_t Y0, int Width, int Height,
              std::string* Alpha) {
    TBitmap Out(Width, Height, pf24bit);
    const TPixelFormat F = Src.PixelFormat();
    const bool WithAlpha = Alpha && F == pf32bit;
    if (WithAlpha) Alpha->assign(size_t(Width) * size_t(Height), char(0xFF));
    const std::array<uint32_t, 256> Lookup = PaletteLookup(Src);
    const int64_t SW = Src.Width(), SH = Src.Height();
    for (int Y = 0; Y < Height; ++Y) {
        uint8_t* D = Out.ScanLine(Y);
        std::memset(D, 0xFF, size_t(Width) * 3);
        const int64_t SY = Y0 + Y;
        if (SY < 0 || SY >= SH) continue;
        const uint8_t* S = Src.ScanLine(int(SY));
        const int64_t From = std::max<int64_t>(0, -X0), To = std::min<int64_t>(Width, SW - X0);
        for (int64_t X = From; X < To; ++X) {
            const int64_t SX = X0 + X;
            uint8_t* P = D + 3 * X;
            uint32_t C;
            switch (F) {
                case pf1bit: C = Lookup[(S[SX >> 3] >> (7 - (SX & 7))) & 1]; break;
                case pf4bit: C = Lookup[(S[SX >> 1] >> ((SX & 1) ? 0 : 4)) & 15]; break;
                case pf8bit: C = Lookup[S[SX]]; break;
                case pf24bit:
                    C = uint32_t(S[3 * SX]) | uint32_t(S[3 * SX + 1]) << 8 |
                        uint32_t(S[3 * SX + 2]) << 16;
                    break;
                default:
                    C = uint32_t(S[4 * SX]) | uint32_t(S[4 * SX + 1]) << 8 |
                        uint32_t(S[4 * SX + 2]) << 16;
                    break;
            }
            P[0] = uint8_t(C), P[1] = uint8_t(C >> 8), P[2] = uint8_t(C >> 16);
            if (WithAlpha) {
                const uint32_t A = S[4 * SX + 3];
                (*Alpha)[size_t(Y) * size_t(Width) + size_t(X)] = char(A);
                for (int K = 0; K < 3; ++K)
                    P[K] = A == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (P[K] * 255u + A / 2) / A));
            }
        }
    }
    return Out;
}

// The size of the cut-out: the source rectangle's, or the DIB's where the
// record gives none. False when it is too large to realise.
bool CutSize(const TBitmap& Dib, int32_t SrcWidth, int32_t SrcHeight, int& W, int& H) {
    const int64_t CW = SrcWidth > 0 ? SrcWidth : Dib.Width();
    const int64_t CH = SrcHeight > 0 ? SrcHeight : Dib.Height();
    if (CW * CH > kMaxDibPixels) return false;
    W = int(CW), H = int(CH);
    return true;
}

std::string BMPOf(const TBitmap& B) {
    TStringStream Out;
    B.SaveToStream(Out);
    return Out.DataString();
}

bool AllFinite(std::initializer_list<double> Values) {
    for (double V : Values)
        if (!std::isfinite(V)) return false;
    return true;
}

struct TBltRect {
    int32_t X, Y, CX, CY;
};

TBltRect DestOf(const TEmfFields& R) { return {R.I32(24), R.I32(28), R.I32(32), R.I32(36)}; }

// Where the platform would realise a mask: set pixels show the source.
// A 1-bit mask is set where its bit is 1; any other turns set where it is
// white, as a colour bitmap becomes a monochrome one.
TBitmap MonoMask(const TBitmap& Mask, int64_t X0, int64_t Y0, int Width, int Height) {
    TBitmap Out(Width, Height, pf1bit);
    Out.SetPalette({TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}});
    const bool OneBit = Mask.PixelFormat() == pf1bit;
    for (int Y = 0; Y < Height; ++Y) {
        uint8_t* D = Out.ScanLine(Y);
        std::memset(D, 0, Out.BytesPerScanLine());
        const int64_t SY = Y0 + Y;
        if (SY < 0 || SY >= Mask.Height()) continue;
        const uint8_t* S = Mask.ScanLine(int(SY));
        const int64_t From = std::max<int64_t>(0, -X0);
        const int64_t To = std::min<int64_t>(Width, Mask.Width() - X0);
        for (int64_t X = From; X < To; ++X) {
            const int64_t SX = X0 + X;
            const bool Set = OneBit ? ((S[SX >> 3] >> (7 - (SX & 7))) & 1) != 0
                                    : (Mask.GetPixel(int(SX), int(SY)) & 0xFFFFFF) == 0xFFFFFF;
            if (Set) D[X >> 3] |= uint8_t(0x80 >> (X & 7));
        }
    }
    return Out;
}

// A colour key for the colour: on an indexed image the key is the index of
// that colour (no key when the image lacks it), since a colour-key mask
// holds one range per component of the image's own colour space.
void SetColorKey(TPDFImage& Image, TColor Color) {
    const double Red = (Color & 0xFF) / 255.0, Green = ((Color >> 8) & 0xFF) / 255.0,
                 Blue = ((Color >> 16) & 0xFF) / 255.0;
    TPDFDictionary* D = Image.FImageDictionary;
    if (!D) return;
    const auto* CS = ObjAs<TPDFArray>(D->FindValueByKeyName("ColorSpace", true));
    const auto* Kind = CS && CS->Count() == 4 ? ObjAs<TPDFName>(CS->GetItem(0)) : nullptr;
    if (!Kind || Kind->Name() != "Indexed") {
        Image.SetImageMask(Red, Green, Blue, Red, Green, Blue);
        return;
    }
    const auto* Table = ObjAs<TPDFString>(CS->GetItem(3));
    if (!Table) return;
    const std::string& T = Table->AsString();
    for (size_t I = 0; I + 2 < T.size(); I += 3) {
        if (uint8_t(T[I]) == (Color & 0xFF) && uint8_t(T[I + 1]) == ((Color >> 8) & 0xFF) &&
            uint8_t(T[I + 2]) == ((Color >> 16) & 0xFF)) {
            const int32_t Index = int32_t(I / 3);
            D->Add("Mask", Image.FStructure->NewIntArray({Index, Index}));
            return;
        }
    }
}

// The record fields that locate a DIB and its source rectangle.
struct TBltSource {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    uint32_t InfoOffset = 0, InfoSize = 0, BitsOffset = 0;
};

TBltSource SourceAt(const TEmfFields& R, size_t Origin, size_t Info, int32_t Width,
                    int32_t Height) {
    TBltSource S;
    S.X = R.I32(Origin);
    S.Y = R.I32(Origin + 4);
    S.Width = Width, S.Height = Height;
    S.InfoOffset = R.U32(Info);
    S.InfoSize = R.U32(Info + 4);
    S.BitsOffset = R.U32(Info + 8);
    return S;
}

}  // namespace
}  // namespace emfbits

using namespace emfbits;

std::unique_ptr<TBitmap> TPDFMetafile::DIBToBitmap(const TEmfFields& R, uint32_t InfoOffset,
                                                   uint32_t InfoSize, uint32_t BitsOffset) {
    std::unique_ptr<TBitmap> B = DecodeDib(R, InfoOffset, InfoSize, BitsOffset, true);
    // A 1-bit DIB stays a monochrome bitmap; any other takes the screen's
    // format.
    if (B && B->PixelFormat() != pf1bit && B->PixelFormat() != pf24bit)
        *B = Cut24(*B, 0, 0, B->Width(), B->Height(), nullptr);
    return B;
}

std::string TPDFMetafile::RecordBitmapToBMP(const TEmfFields& R, int32_t XSrc, int32_t YSrc,
                                            int32_t SrcWidth, int32_t SrcHeight,
                                            uint32_t InfoOffset, uint32_t BitsOffset,
                                            uint32_t InfoSize) {
    std::unique_ptr<TBitmap> Dib = DecodeDib(R, InfoOffset, InfoSize, BitsOffset, true);
    int W, H;
    if (!Dib || !CutSize(*Dib, SrcWidth, SrcHeight, W, H)) return {};
    return BMPOf(Cut24(*Dib, XSrc, YSrc, W, H, nullptr));
}

void TPDFMetafile::DoBitmapRecord(const TEmfFields& R) {
    const uint32_t Type = R.Type();
    TPDFPainter& P = *FPainter;

    auto SetFill = [&P](TColor C) {
        P.SetFillColor((C & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, ((C >> 16) & 0xFF) / 255.0);
    };
    auto Fill = [&](const TBltRect& D) {
        const double L = MapX(D.X, D.Y), T = MapY(D.X, D.Y), W = MapWidth(D.CX),
                     H = MapHeight(D.CY);
        if (AllFinite({L, T, W, H})) P.Rectangle(L, T, W, H, true, false);
    };
    auto Place = [&](TPDFImage* Image, const TBltRect& D) {
        const double L = MapX(D.X, D.Y), T = MapY(D.X, D.Y), W = MapWidth(D.CX),
                     H = MapHeight(D.CY);
        if (AllFinite({L, T, W, H})) P.DrawImage(Image, L, T, W, H);
    };
    // A new image object of the BMP file, in the bitmap list; null when it
    // cannot be made. Recompression only where the picture asks for it.
    auto NewImage = [&](const std::string& BMP, int32_t EMFType, bool Recompress) -> TPDFImage* {
        if (BMP.empty() || !FIncludedBitmaps) return nullptr;
        auto Image = std::make_unique<TPDFImage>(FStructure, "VelmoPDFI" + NewUniqueID(),
                                                 FIncludedFonts);
        Image->FServices = FServices;
        Image->FCompress = 1;
        Image->FRecompressImage = Recompress && FRecompressImages;
        Image->FEMFImageType = EMFType;
        TStringStream In(BMP);
        if (!Image->NewImageFromStream(In, 0)) return nullptr;
        TPDFImage* Made = Image.get();
        FIncludedBitmaps->push_back(std::move(Image));
        return Made;
    };
    // The DIB of the source cut to its rectangle, decoded once; false when
    // there is none.
    auto Cut = [&](const TBltSource& S, std::string* Alpha, TBitmap* Out) {
        std::unique_ptr<TBitmap> Dib = DecodeDib(R, S.InfoOffset, S.InfoSize, S.BitsOffset, true);
        int W, H;
        if (!Dib || !CutSize(*Dib, S.Width, S.Height, W, H)) return false;
        if (Alpha && Dib->PixelFormat() != pf32bit) Alpha = nullptr;
        *Out = Cut24(*Dib, S.X, S.Y, W, H, Alpha);
        return true;
    };
    // The soft mask of Image from the mask DIB, cut at (XMask, YMask) to the
    // image's size. A set mask bit shows the source: it is opaque.
    auto AddMask = [&](TPDFImage* Image, const TBitmap& Mask, int32_t XMask, int32_t YMask,
                       bool Recompress) {
        TPDFImage* M = NewImage(BMPOf(MonoMask(Mask, XMask, YMask, Image->Width(), Image->Height())),
                                1, Recompress);
        if (!M || !M->FImageDictionary || !M->FIndRef) return;
        M->FImageDictionary->Add("Decode", FStructure->NewIntArray({0, 1}));
        Image->SetImageMaskFromImage(M->FIndRef->ObjNum, M->FIndRef->GenNum,
                                     TPDFImage::mtSoftMask);
    };

    switch (Type) {
        case 76: {  // EMR_BITBLT
            const uint32_t Rop = R.U32(40);
            if (Rop == kPatInvert) return;
            const TBltRect D = DestOf(R);
            const uint32_t Code = (Rop >> 16) & 0xFF;
            TBitmap B;
            if (Cut(SourceAt(R, 44, 84, D.CX, D.CY), nullptr, &B)) {
                if (TPDFImage* Image = NewImage(BMPOf(B), 2, true)) Place(Image, D);
                return;
            }
            // No bitmap: a fill by the pattern, unless the operation leaves
            // the destination as it is with a white or black brush.
            if (FFillColor == 0xFFFFFF || FFillColor == 0) {
                if (FFillColor == 0xFFFFFF ? InWhiteList(Code) : InBlackList(Code)) return;
                if (!FHasFill) return;
                SetFill(FFillColor);
                Fill(D);
                SetFill(FFillColor);
            } else {
                Fill(D);
            }
            return;
        }
        case 77: {  // EMR_STRETCHBLT
            const TBltRect D = DestOf(R);
            const uint32_t Code = (R.U32(40) >> 16) & 0xFF;
            TBltSource S = SourceAt(R, 44, 84, R.I32(100), R.I32(104));
            const float M11 = R.F32(52), M12 = R.F32(56), M21 = R.F32(60), M22 = R.F32(64),
                        Dx = R.F32(68), Dy = R.F32(72);
            if (M11 != 0 && M22 != 0) {
                const double X = double(S.X) * M11 + double(S.Y) * M21 + Dx;
                const double Y = double(S.X) * M12 + double(S.Y) * M22 + Dy;
                if (!(std::fabs(X) < 2147483647.0 && std::fabs(Y) < 2147483647.0))
                    throw EEmfRecord("a source origin out of range");
                S.X = int32_t(std::nearbyint(X)), S.Y = int32_t(std::nearbyint(Y));
            }
            TBitmap B;
            if (Cut(S, nullptr, &B)) {
                TPDFImage* Image = NewImage(BMPOf(B), 2, true);
                if (!Image) return;
                if (Code == 170)
                    Image->SetImageMask(0, 0, 0, 1, 1, 1);
                else if (InBlackList(Code) && Code != 90)
                    Image->SetImageMask(0, 0, 0, 0, 0, 0);
                else if (InWhiteList(Code))
                    Image->SetImageMask(1, 1, 1, 1, 1, 1);
                // The image covers one more logical unit each way.
                Place(Image, {D.X + 1, D.Y + 1, D.CX + 1, D.CY + 1});
                return;
            }
            if (FFillColor == 0xFFFFFF && InWhiteList(Code)) return;
            if (FFillColor == 0 && InBlackList(Code) && Code != 90) return;
            Fill(D);
            return;
        }
        case 78: {  // EMR_MASKBLT
            const TBltRect D = DestOf(R);
            TBitmap B;
            const bool HasBitmap = Cut(SourceAt(R, 44, 84, D.CX, D.CY), nullptr, &B);
            // The mask is read before anything is made, so that a mask
            // reaching outside the record leaves nothing behind.
            std::unique_ptr<TBitmap> Mask;
            const uint32_t MaskInfo = R.U32(112);
            if (HasBitmap && MaskInfo != 0) {
                Mask = DecodeDib(R, MaskInfo, R.U32(116), R.U32(120), false);
                if (Mask && Mask->PixelFormat() != pf1bit) Mask.reset();
            }
            if (!HasBitmap) {
                Fill(D);
                return;
            }
            TPDFImage* Image = NewImage(BMPOf(B), 2, true);
            if (!Image) return;
            if (Mask) AddMask(Image, *Mask, R.I32(100), R.I32(104), true);
            Place(Image, D);
            return;
        }
        case 79: {  // EMR_PLGBLT
            const double X0 = R.I32(24), Y0 = R.I32(28), X1 = R.I32(32), Y1 = R.I32(36),
                         X2 = R.I32(40), Y2 = R.I32(44);
            // Three points in a line give no parallelogram to draw into.
            if ((X1 - X0) * (Y2 - Y0) == (Y1 - Y0) * (X2 - X0)) return;
            const double W = std::nearbyint(std::hypot(X1 - X0, Y1 - Y0));
            const double H = std::nearbyint(std::hypot(X2 - X0, Y2 - Y0));
            TBitmap B;
            const bool HasBitmap = Cut(SourceAt(R, 48, 96, R.I32(56), R.I32(60)), nullptr, &B);
            std::unique_ptr<TBitmap> Mask;
            const uint32_t MaskInfo = R.U32(124);
            if (HasBitmap && MaskInfo != 0)
                Mask = DecodeDib(R, MaskInfo, R.U32(128), R.U32(132), false);
            if (!HasBitmap) {
                const double PX = std::min(X0, X2), PY = std::max(Y0, Y1);
                const double L = MapX(PX, PY), T = MapY(PX, PY), MW = MapWidth(W),
                             MH = MapHeight(H);
                if (AllFinite({L, T, MW, MH})) P.Rectangle(L, T, MW, MH, true, false);
                return;
            }
            // The source's upper-left, upper-right and lower-left corners
            // land on P0, P1 and P2, whatever the parallelogram's turn or
            // shear: the image's unit square spans from P2 along P0-P1
            // and P2-P0.
            const double Q0x = MapX(X0, Y0), Q0y = MapY(X0, Y0), Q1x = MapX(X1, Y1),
                         Q1y = MapY(X1, Y1), Q2x = MapX(X2, Y2), Q2y = MapY(X2, Y2);
            if (!AllFinite({Q0x, Q0y, Q1x, Q1y, Q2x, Q2y})) return;
            TPDFImage* Image = NewImage(BMPOf(B), 2, false);
            if (!Image) return;
            if (Mask) AddMask(Image, *Mask, R.I32(112), R.I32(116), false);
            P.DrawImageMatrix(Image, Q1x - Q0x, Q1y - Q0y, Q0x - Q2x, Q0y - Q2y, Q2x, Q2y);
            return;
        }
        case 81: {  // EMR_STRETCHDIBITS
            const TBltRect D{R.I32(24), R.I32(28), R.I32(72), R.I32(76)};
            const uint32_t Code = (R.U32(68) >> 16) & 0xFF;
            TBitmap B;
            if (Cut(SourceAt(R, 32, 48, R.I32(40), R.I32(44)), nullptr, &B)) {
                if (TPDFImage* Image = NewImage(BMPOf(B), 1, true)) Place(Image, D);
                return;
            }
            if (FFillColor == 0xFFFFFF && (InWhiteList(Code) || Code == 90 || Code == 238)) return;
            if (FFillColor == 0 && InBlackList(Code) && Code != 90) return;
            Fill(D);
            return;
        }
        case 114: {  // EMR_ALPHABLEND
            const TBltRect D = DestOf(R);
            const uint8_t Constant = R.U8(42);
            const bool PerPixel = R.U8(43) == 1;  // AC_SRC_ALPHA
            const double A = Constant / 255.0;
            if (!FIncludedGS) return;
            P.SaveState();
            // The level is closed however the record ends.
            TAtExit Close([&P] { P.LoadState(); });
            std::string Name;
            for (auto It = FIncludedGS->rbegin(); It != FIncludedGS->rend(); ++It) {
                const auto* G = dynamic_cast<const TEMFGraphicState*>(It->get());
                if (G && G->FuncName == "AlphaBlend" && G->Transparency == A) {
                    Name = G->GSName;
                    break;
                }
            }
            if (Name.empty()) {
                if (!FStructure || !FStructure->OnNewIndObj)
                    throw EEmfRecord("no place for a graphics state");
                TPDFDictionary* Dict = FStructure->NewDictionary();
                Dict->Add("Type", FStructure->NewName("ExtGState"));
                Dict->Add("SMask", FStructure->NewName("None"));
                Dict->Add("ca", FStructure->NewNumeric(A));
                Dict->Add("CA", FStructure->NewNumeric(A));
                int32_t ObjNum = 0, GenNum = 0;
                FStructure->OnNewIndObj(this, Dict, ObjNum, GenNum);
                auto G = std::make_unique<TEMFGraphicState>();
                G->GSName = "VelmoPDFGS" + NewUniqueID();
                G->Transparency = A;
                G->GS = FStructure->NewIndirectRef(ObjNum, GenNum);
                G->FuncName = "AlphaBlend";
                Name = G->GSName;
                FIncludedGS->push_back(std::move(G));
            }
            P.SetGS(Name);
            TBitmap B;
            std::string Alpha;
            if (!Cut(SourceAt(R, 44, 84, R.I32(100), R.I32(104)), PerPixel ? &Alpha : nullptr,
                     &B)) {
                Fill(D);
                return;
            }
            TPDFImage* Image = NewImage(BMPOf(B), 1, true);
            if (!Image) return;
            if (!Alpha.empty()) {
                // The source's own alpha becomes the image's soft mask.
                TBitmap M(B.Width(), B.Height(), pf8bit);
                std::vector<TRGBQuad> Gray(256);
                for (int I = 0; I < 256; ++I)
                    Gray[size_t(I)] = TRGBQuad{uint8_t(I), uint8_t(I), uint8_t(I), 0};
                M.SetPalette(std::move(Gray));
                for (int Y = 0; Y < M.Height(); ++Y)
                    std::memcpy(M.ScanLine(Y), Alpha.data() + size_t(Y) * size_t(M.Width()),
                                size_t(M.Width()));
                if (TPDFImage* Soft = NewImage(BMPOf(M), 1, false); Soft && Soft->FIndRef)
                    Image->SetImageMaskFromImage(Soft->FIndRef->ObjNum, Soft->FIndRef->GenNum,
                                                 TPDFImage::mtSoftMask);
            }
            Place(Image, D);
            return;
        }
        case 116: {  // EMR_TRANSPARENTBLT
            const TBltRect D = DestOf(R);
            const TColor Key = TColor(R.U32(40) & 0xFFFFFF);
            TBitmap B;
            if (!Cut(SourceAt(R, 44, 84, R.I32(100), R.I32(104)), nullptr, &B)) {
                Fill(D);
                return;
            }
            TPDFImage* Image = NewImage(BMPOf(B), 1, true);
            if (!Image) return;
            SetColorKey(*Image, Key);
            Place(Image, D);
            return;
        }
        default:
            return;
    }
}

}  // namespace velmo
