// The TIFF branch of the image import. Compressions with a PDF equivalent
// carry their strips or tiles into the PDF as stored; the rest is decoded by
// the TIFF reader and built through the bitmap road.
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

#include "content/Image.h"
#include "core/Filters.h"
#include "core/Flate.h"
#include "core/LZW.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "document/EngineServices.h"

namespace velmo {

namespace {

// Largest sample buffer a decoded page may take.
constexpr int64_t kMaxDecodedPage = int64_t(1) << 28;

const char kTIFFHex[] = "0123456789ABCDEF";

uint8_t ReverseBits(uint8_t B) {
    B = uint8_t((B & 0xF0) >> 4 | (B & 0x0F) << 4);
    B = uint8_t((B & 0xCC) >> 2 | (B & 0x33) << 2);
    return uint8_t((B & 0xAA) >> 1 | (B & 0x55) << 1);
}

void ReverseBitOrder(std::string& S) {
    static const auto Table = [] {
        std::array<uint8_t, 256> T{};
        for (int I = 0; I < 256; ++I) T[size_t(I)] = ReverseBits(uint8_t(I));
        return T;
    }();
    for (char& C : S) C = char(Table[uint8_t(C)]);
}

// Colour samples a photometric interpretation takes; 0 for those no PDF
// device space takes as stored.
int32_t ColorSamples(const TTIFFPage& P) {
    switch (P.PhotometricInterpretation) {
        case piWhiteIsZero:
        case piBlackIsZero:
        case piRGBPalette:
            return 1;
        case piRGB:
            return 3;
        case piCMYK:
            return 4;
        default:
            return 0;
    }
}

// "<RRGGBB…>" of the colour map: the high byte of each 16-bit value,
// entries the map lacks as 0.
std::string PaletteText(const TTIFFPage& P) {
    const size_t N = size_t(1) << P.BitsPerSample;
    const auto& V = P.PaletteValues;
    std::string S;
    S.reserve(6 * N + 2);
    S.push_back('<');
    for (size_t I = 0; I < N; ++I)
        for (size_t C = 0; C < 3; ++C) {
            const size_t At = C * N + I;
            const uint8_t B = At < V.size() ? uint8_t(uint32_t(V[At]) >> 8) : 0;
            S.push_back(kTIFFHex[B >> 4]);
            S.push_back(kTIFFHex[B & 15]);
        }
    S.push_back('>');
    return S;
}

std::string ColorSpaceText(const TTIFFPage& P, bool Inline) {
    switch (P.PhotometricInterpretation) {
        case piWhiteIsZero:
        case piBlackIsZero:
            return Inline ? "/G" : "/DeviceGray";
        case piRGB:
            return Inline ? "/RGB" : "/DeviceRGB";
        case piRGBPalette:
            return std::string(Inline ? "[ /Indexed /RGB " : "[ /Indexed /DeviceRGB ") +
                   std::to_string((1 << P.BitsPerSample) - 1) + " " + PaletteText(P) + " ]";
        case piCMYK:
            return Inline ? "/CMYK" : "/DeviceCMYK";
        default:
            return {};
    }
}

std::string DecodeText(const TTIFFPage& P) {
    return P.PhotometricInterpretation == piWhiteIsZero ? "[ 1 0 ]" : std::string();
}

bool IsCCITT(TTIFFCompression C) { return C == ttCCITT4 || C == ttCCITT31d || C == ttCCITT32d; }

// True when a JPEG stream carries an Adobe APP14 segment before its scan.
bool HasAdobeSegment(std::string_view J) {
    size_t P = 2;
    while (P + 4 <= J.size() && uint8_t(J[P]) == 0xFF) {
        const uint8_t M = uint8_t(J[P + 1]);
        if (M == 0xFF) {
            ++P;
            continue;
        }
        if (M == 0xDA || M == 0xD9) return false;
        if (M == 0x01 || (M >= 0xD0 && M <= 0xD7)) {
            P += 2;
            continue;
        }
        const size_t L = size_t(uint8_t(J[P + 2])) << 8 | uint8_t(J[P + 3]);
        if (M == 0xEE && L >= 7 && P + 9 <= J.size() && J.substr(P + 4, 5) == "Adobe") return true;
        P += 2 + L;
    }
    return false;
}

// The strips or tiles of a page and where each goes.
struct TStripGeometry {
    int64_t StripWidth = 0, StripHeight = 0;
    bool Tiled = false;
    // Tiles across and down (1 × strip count for strips).
    int64_t Across = 1, Down = 0;
};

// False for a geometry that the page's data cannot fill: no strips, a zero
// tile size or fewer strips or tiles than the page needs.
bool StripGeometry(const TTIFFPage& P, TStripGeometry& G) {
    const int64_t W = P.Width, H = P.Height, N = int64_t(P.Strips.size());
    if (W <= 0 || H <= 0 || N == 0) return false;
    G.Tiled = P.StripsAreTiles;
    if (G.Tiled) {
        if (P.ColumnsPerTile <= 0 || P.RowsPerTile <= 0) return false;
        G.StripWidth = P.ColumnsPerTile;
        G.StripHeight = P.RowsPerTile;
        G.Across = (W + G.StripWidth - 1) / G.StripWidth;
        G.Down = (H + G.StripHeight - 1) / G.StripHeight;
        if (G.Across * G.Down > N) return false;
        return true;
    }
    G.StripWidth = W;
    // A RowsPerStrip past the height (2^32 - 1 included) is one strip.
    G.StripHeight = P.RowsPerStrip > 0 && P.RowsPerStrip <= H ? P.RowsPerStrip : H;
    G.Down = (H + G.StripHeight - 1) / G.StripHeight;
    if (G.Down > N) return false;
    return true;
}

// Rows of strip or tile I: the last strip of a stripped page holds the rows
// that remain; tiles have their full height.
int64_t RowsOf(const TStripGeometry& G, int64_t H, int64_t I) {
    if (G.Tiled) return G.StripHeight;
    return std::min(G.StripHeight, H - I * G.StripHeight);
}

// Appends to Content the transform of strip I.
void AppendTransform(std::string& Content, const TStripGeometry& G, int64_t W, int64_t H, int64_t I,
                     int64_t Rows) {
    const int64_t Col = I % G.Across, Row = I / G.Across;
    const double X = double(Col * G.StripWidth) / double(W);
    const int64_t Above = G.Tiled ? (Row + 1) * G.StripHeight : Row * G.StripHeight + Rows;
    const double Y = 1.0 - double(Above) / double(H);
    Content += "q ";
    Content += FormatNumber(double(G.StripWidth) / double(W), 6);
    Content += " 0 0 ";
    Content += FormatNumber(double(Rows) / double(H), 6);
    Content += ' ';
    Content += FormatNumber(X, 6);
    Content += ' ';
    Content += FormatNumber(Y, 6);
    Content += " cm";
}

std::string NewResourceName() { return "VelmoPDFIm" + NewUniqueID(); }

// Undoes horizontal differencing over one row of Samples values of Bits
// (8 or 16, 16 already big-endian) with Colors interleaved.
void UndoHorizontal(uint8_t* Row, int64_t Values, int32_t Colors, int32_t Bits) {
    if (Bits == 8) {
        for (int64_t I = Colors; I < Values; ++I) Row[I] = uint8_t(Row[I] + Row[I - Colors]);
        return;
    }
    for (int64_t I = Colors; I < Values; ++I) {
        const uint16_t A = uint16_t(Row[2 * I] << 8 | Row[2 * I + 1]);
        const uint16_t B = uint16_t(Row[2 * (I - Colors)] << 8 | Row[2 * (I - Colors) + 1]);
        const uint16_t V = uint16_t(A + B);
        Row[2 * I] = uint8_t(V >> 8);
        Row[2 * I + 1] = uint8_t(V);
    }
}

}  // namespace

TTIFFDirectoryCount CountTIFFDirectories(std::string_view D) {
    TTIFFDirectoryCount R;
    if (D.size() < 8) return R;
    const bool II = D[0] == 'I' && D[1] == 'I';
    if (!II && !(D[0] == 'M' && D[1] == 'M')) return R;
    auto U16 = [&](uint64_t P) -> uint32_t {
        if (P + 2 > D.size()) return 0;
        const uint8_t A = uint8_t(D[P]), B = uint8_t(D[P + 1]);
        return II ? uint32_t(A | B << 8) : uint32_t(A << 8 | B);
    };
    auto U32 = [&](uint64_t P) -> uint32_t {
        return II ? U16(P) | U16(P + 2) << 16 : U16(P) << 16 | U16(P + 2);
    };
    if (U16(2) != 42) return R;
    std::unordered_set<uint64_t> Seen;
    uint64_t Pos = U32(4);
    while (Pos != 0 && Pos + 2 <= D.size() && R.Count < 65535) {
        if (!Seen.insert(Pos).second) {
            R.Loops = true;
            break;
        }
        const uint64_t N = U16(Pos);
        if (N == 0 || Pos + 2 + 12 * N + 4 > D.size()) break;
        ++R.Count;
        Pos = U32(Pos + 2 + 12 * N);
    }
    return R;
}

bool TPDFImage::NewImageFromTIFFData(const std::string& Data, int32_t Options) {
    const auto& Services = CodecServicesOf(FServices);
    if (!Services.OpenTIFF) return false;
    FTIFFLittleEndian = Data.size() >= 2 && Data[0] == 'I';
    // The reader parses the first directory for a page beyond the chain:
    // the directories are counted first and the last page taken instead.
    const int32_t Count = CountTIFFDirectories(Data).Count;
    if (Count <= 0) return false;
    if (Options < 0) {
        if (!Services.Rasterise || -int64_t(Options) > Count) return false;
        std::unique_ptr<TTIFFSource> T = Services.OpenTIFF(Data, -Options - 1);
        const TTIFFPage* P = T && T->Valid() ? T->Page(1) : nullptr;
        if (!P || P->Width <= 0 || P->Height <= 0 ||
            int64_t(P->Width) * P->Height > TBitmap::MaxPixels)
            return false;
        TBitmap Bitmap(P->Width, P->Height, pf24bit);
        T.reset();
        Services.Rasterise(Bitmap, Data, -Options, RasterSettings());
        TForceCompressionScope Force(FCompress);
        return NewImageFromBitmap(Bitmap, nullptr, false, false);
    }
    // For a TIFF file the options number the page: the value 2 that asks
    // other files to be recompressed asks here for the second page, which
    // stays as lossless as every other page of the file.
    FRecompressImage = false;
    const int32_t Page = std::min(std::max(Options, 1), Count);
    std::unique_ptr<TTIFFSource> T = Services.OpenTIFF(Data, Page - 1);
    if (!T || !T->Valid() || T->PageCount() < 1 || T->HasJPEGTags()) return false;
    const TTIFFPage* P = T->Page(1);
    if (!P) return false;
    FHDPI = P->XRes;
    FVDPI = P->YRes;
    FDPIUnits = 2;
    if (P->PlanarConfiguration != pcChunky && P->SamplesPerPixel != 1) return false;
    return NewImageFromTIFF(*T, 1);
}

bool TPDFImage::NewImageFromTIFF(TTIFFSource& TIFF, int32_t Page) {
    TTIFFPage* PP = TIFF.Page(Page);
    if (!PP) return false;
    TTIFFPage& P = *PP;
    TStripGeometry G;
    if (!StripGeometry(P, G)) return false;
    for (const std::string& S : P.Strips)
        if (S.empty()) return false;
    const int32_t Bits = P.BitsPerSample, Spp = P.SamplesPerPixel;
    if (P.Compression == ttJPEG) return NewImageFromTIFFJPEG(P);
    if (P.Compression == ttUnknown) return false;
    if (Bits != 1 && Bits != 2 && Bits != 4 && Bits != 8 && Bits != 16) return false;
    if (P.Predictor != 1 && P.Predictor != 2) return false;
    // Signed and floating-point samples would be read as unsigned integers
    // and show as noise: no image space takes them.
    if (P.SampleFormat == 2 || P.SampleFormat == 3) return false;
    if (Spp < 1) return false;
    // Photometrics no device space takes as stored (transparency mask,
    // YCbCr, CIELab) and pages with fewer samples than their colours are
    // refused on every road that carries samples as stored.
    const int32_t Colors = ColorSamples(P);
    if (Colors == 0 || Spp < Colors) return false;
    if (IsCCITT(P.Compression)) {
        if (Bits != 1 || Spp != 1) return false;
        return NewImageFromTIFFStrips(TIFF, Page);
    }
    if (P.PhotometricInterpretation == piRGBPalette && Bits > 8) return false;
    const bool Extra = Spp > Colors;
    if (Bits == 16) FContains16Bit = true;
    // Samples a PDF cannot take as stored are decoded first.
    const bool Swap16 = Bits == 16 && FTIFFLittleEndian;
    if (Extra || Swap16) {
        if (P.Compression == ttComp && Extra && Bits == 8) {
            TIFF.CompDecode(Page);
            // The reader's LZW decoder knows colour and CMYK pages; the rest
            // (gray plus alpha) is decoded here.
            if (!TIFF.Bitmap().Empty()) return NewImageFromTIFFBitmap(TIFF, Page);
        }
        return NewImageFromTIFFDecoded(TIFF, Page);
    }
    if (P.Compression == ttPackbits) {
        if (P.Predictor != 1) return NewImageFromTIFFDecoded(TIFF, Page);
        return NewImageFromTIFFPackBits(P);
    }
    return NewImageFromTIFFStrips(TIFF, Page);
}

bool TPDFImage::NewImageFromTIFFBitmap(TTIFFSource& TIFF, int32_t Page) {
    TTIFFPage* P = TIFF.Page(Page);
    if (!P) return false;
    if (P->PhotometricInterpretation == piWhiteIsZero ||
        P->PhotometricInterpretation == piRGBPalette)
        return false;
    return NewImageFromBitmap(TIFF.Bitmap(), P, false,
                              P->BitsPerSample == 8 && ColorSamples(*P) == 1);
}

bool TPDFImage::NewImageFromTIFFDecoded(TTIFFSource& TIFF, int32_t Page) {
    TTIFFPage& P = *TIFF.Page(Page);
    TStripGeometry G;
    if (!StripGeometry(P, G)) return false;
    const int64_t W = P.Width, H = P.Height, Spp = P.SamplesPerPixel, Bits = P.BitsPerSample;
    if (Bits != 8 && Bits != 16) return false;
    const int64_t Bytes = Bits / 8;
    // The page's samples, rows top first; checked before anything is made.
    const int64_t RowBytes = W * Spp * Bytes;
    if (W > kMaxDecodedPage || RowBytes > kMaxDecodedPage || H > kMaxDecodedPage / RowBytes)
        return false;
    const int64_t StripRowBytes = G.StripWidth * Spp * Bytes;
    if (StripRowBytes > kMaxDecodedPage || G.StripHeight > kMaxDecodedPage / StripRowBytes)
        return false;
    const int64_t StripBytes = StripRowBytes * G.StripHeight;
    std::string Rows(size_t(RowBytes * H), '\0');
    std::string Work;
    for (int64_t I = 0; I < G.Across * G.Down; ++I) {
        std::string& Strip = P.Strips[size_t(I)];
        if (P.FillOrder == 2) ReverseBitOrder(Strip);
        std::string_view Raw;
        switch (P.Compression) {
            case ttNone:
                Raw = Strip;
                break;
            case ttDeflate:
                Work = FlateDecompress(Strip, size_t(StripBytes));
                Raw = Work;
                break;
            case ttPackbits:
                Work = DecodeRunLength(Strip);
                Raw = Work;
                break;
            case ttComp: {
                TPDFLZWDecompressor D;
                D.SetFillOrder(foTop);
                D.SetEarlyChange(true);
                D.SetInitialCodeSize(9);
                D.SetMaxOutput(size_t(StripBytes) + TPDFLZWDecompressor::kTableSize);
                Work = D.Decompress(Strip);
                Raw = Work;
                break;
            }
            default:
                return false;
        }
        const int64_t StripRows = RowsOf(G, H, I);
        const int64_t Col = I % G.Across, Row0 = (I / G.Across) * G.StripHeight;
        std::string Line(size_t(StripRowBytes), '\0');
        for (int64_t R = 0; R < StripRows && Row0 + R < H; ++R) {
            const int64_t At = R * StripRowBytes;
            const int64_t Have = std::clamp<int64_t>(int64_t(Raw.size()) - At, 0, StripRowBytes);
            std::memcpy(Line.data(), Raw.data() + (Have > 0 ? At : 0), size_t(Have));
            std::fill(Line.begin() + Have, Line.end(), '\0');
            auto* L = reinterpret_cast<uint8_t*>(Line.data());
            if (Bytes == 2 && FTIFFLittleEndian)
                for (int64_t K = 0; K + 1 < StripRowBytes; K += 2) std::swap(L[K], L[K + 1]);
            if (P.Predictor == 2)
                UndoHorizontal(L, G.StripWidth * Spp, int32_t(Spp), int32_t(Bits));
            const int64_t X0 = Col * G.StripWidth;
            const int64_t Take = std::min(G.StripWidth, W - X0) * Spp * Bytes;
            if (Take > 0)
                std::memcpy(Rows.data() + (Row0 + R) * RowBytes + X0 * Spp * Bytes, L,
                            size_t(Take));
        }
    }
    const int64_t Colors = ColorSamples(P);
    if (Bits == 8) {
        // Colour and extra samples go through the reader's decoder of
        // uncompressed pages and the bitmap road.
        const auto& Make = CodecServicesOf(FServices).TIFFOfPage;
        if (!Make) return false;
        TTIFFPage Plain;
        Plain.Width = P.Width;
        Plain.Height = P.Height;
        Plain.Compression = ttNone;
        Plain.PhotometricInterpretation = P.PhotometricInterpretation;
        Plain.Reversed = P.Reversed;
        Plain.BitsPerSample = 8;
        Plain.SamplesPerPixel = P.SamplesPerPixel;
        Plain.ExtraSamples = P.ExtraSamples;
        Plain.RowsPerStrip = P.Height;
        Plain.XRes = P.XRes;
        Plain.YRes = P.YRes;
        Plain.Strips.push_back(std::move(Rows));
        std::unique_ptr<TTIFFSource> One = Make(std::move(Plain));
        One->SimpleExtract(1);
        return NewImageFromTIFFBitmap(*One, 1);
    }
    // 16-bit samples, now big-endian: the colour samples of each pixel.
    if (Spp != Colors) {
        size_t O = 0;
        for (int64_t K = 0; K < W * H; ++K)
            for (int64_t C = 0; C < Colors * 2; ++C) Rows[O++] = Rows[size_t(K * Spp * 2 + C)];
        Rows.resize(O);
    }
    std::string Packed = FlateCompress(Rows);
    if (Packed.empty()) return false;
    FImageType = itTIFF;
    FWidth = P.Width;
    FHeight = P.Height;
    TPDFStructure* S = FStructure;
    TPDFStream* Stream = S->NewStream(std::move(Packed), false);
    TPDFDictionary* D = Stream->Dictionary();
    AddImageHeader(D, FWidth, FHeight);
    D->Add("ColorSpace", S->Decode(ColorSpaceText(P, false)));
    D->Add("BitsPerComponent", S->NewNumeric(16));
    const std::string Dec = DecodeText(P);
    if (!Dec.empty()) D->Add("Decode", S->Decode(Dec));
    D->Add("Filter", S->NewName("FlateDecode"));
    FImageDictionary = D;
    FIndRef = Register(Stream);
    return FIndRef != nullptr;
}

bool TPDFImage::NewImageFromTIFFStrips(TTIFFSource& TIFF, int32_t Page) {
    TTIFFPage& P = *TIFF.Page(Page);
    TStripGeometry G;
    if (!StripGeometry(P, G)) return false;
    const int64_t W = P.Width, H = P.Height;
    const int64_t N = G.Across * G.Down;
    FImageType = itTIFF;
    FWidth = P.Width;
    FHeight = P.Height;
    const int64_t StripSampleBytes =
        G.StripWidth * G.StripHeight * P.BitsPerSample * P.SamplesPerPixel / 8;
    const bool Inline =
        N > 4 && P.Compression != ttNone && (StripSampleBytes <= 4096 || FForceInline);
    // A lone tile larger than the page still needs the form's box to cut it.
    const bool Form = N > 1 || Inline || G.StripWidth != W || G.StripHeight != H;
    const std::string Decode = DecodeText(P);
    TPDFStructure* S = FStructure;

    // The predictor parameters of LZW and Deflate strips.
    auto PredictorParms = [&](int64_t Columns) {
        TPDFDictionary* D = S->NewDictionary();
        D->Add("Predictor", S->NewNumeric(P.Predictor));
        D->Add("Colors", S->NewNumeric(P.SamplesPerPixel));
        if (P.BitsPerSample != 8) D->Add("BitsPerComponent", S->NewNumeric(P.BitsPerSample));
        D->Add("Columns", S->NewNumeric(double(Columns)));
        return D;
    };
    auto FaxParms = [&](int64_t Columns, int64_t Rows) {
        TPDFDictionary* D = S->NewDictionary();
        D->Add("K", S->NewNumeric(P.Compression == ttCCITT4     ? -1
                                  : P.Compression == ttCCITT31d ? 0
                                                                : 1));
        D->Add("Columns", S->NewNumeric(double(Columns)));
        D->Add("Rows", S->NewNumeric(double(Rows)));
        D->Add("BlackIs1", S->NewBoolean(true));
        if (P.EncodedByteAlign) {
            D->Add("EncodedByteAlign", S->NewBoolean(true));
            D->Add("EndOfLine", S->NewBoolean(true));
        }
        return D;
    };
    // The dictionary entries of a strip image after its size.
    auto Describe = [&](TPDFDictionary* D, int64_t Rows) {
        D->Add("ColorSpace", S->Decode(ColorSpaceText(P, false)));
        D->Add("BitsPerComponent", S->NewNumeric(P.BitsPerSample));
        if (!Decode.empty()) D->Add("Decode", S->Decode(Decode));
        switch (P.Compression) {
            case ttComp:
                D->Add("Filter", S->NewName("LZWDecode"));
                if (P.Predictor > 1) D->Add("DecodeParms", PredictorParms(G.StripWidth));
                break;
            case ttDeflate:
                D->Add("Filter", S->NewName("FlateDecode"));
                if (P.Predictor > 1) D->Add("DecodeParms", PredictorParms(G.StripWidth));
                break;
            case ttCCITT4:
            case ttCCITT31d:
            case ttCCITT32d:
                D->Add("Filter", S->NewName("CCITTFaxDecode"));
                D->Add("DecodeParms", FaxParms(G.StripWidth, Rows));
                break;
            default:
                break;
        }
    };

    if (!Form) {
        std::string& Strip = P.Strips[0];
        if (P.FillOrder == 2) ReverseBitOrder(Strip);
        TPDFStream* Stream = S->NewStream(std::move(Strip), false);
        TPDFDictionary* D = Stream->Dictionary();
        AddImageHeader(D, G.StripWidth, RowsOf(G, H, 0));
        Describe(D, RowsOf(G, H, 0));
        FImageDictionary = D;
        FIndRef = Register(Stream);
        return FIndRef != nullptr;
    }

    // The inline header parts that every strip shares.
    std::string InlineTail =
        " /CS " + ColorSpaceText(P, true) + " /BPC " + std::to_string(P.BitsPerSample);
    if (!Decode.empty()) InlineTail += " /D " + Decode;
    std::string Content;
    if (Inline) {
        size_t Total = 0;
        for (int64_t I = 0; I < N; ++I) Total += P.Strips[size_t(I)].size() + 320;
        Content.reserve(Total + InlineTail.size() * size_t(N));
    }
    TPDFDictionary* XObjects = Inline ? nullptr : S->NewDictionary();
    for (int64_t I = 0; I < N; ++I) {
        std::string& Strip = P.Strips[size_t(I)];
        if (P.FillOrder == 2) ReverseBitOrder(Strip);
        const int64_t Rows = RowsOf(G, H, I);
        AppendTransform(Content, G, W, H, I, Rows);
        if (Inline) {
            Content += "\nBI\n/W " + std::to_string(G.StripWidth) + " /H " + std::to_string(Rows);
            Content += InlineTail;
            const std::string Cols = std::to_string(G.StripWidth);
            switch (P.Compression) {
                case ttComp:
                    Content += " /F [ /Fl /LZW ]";
                    if (P.Predictor > 1) {
                        Content += " /DP [ null << /Predictor " + std::to_string(P.Predictor) +
                                   " /Colors " + std::to_string(P.SamplesPerPixel);
                        if (P.BitsPerSample != 8)
                            Content += " /BitsPerComponent " + std::to_string(P.BitsPerSample);
                        Content += " /Columns " + Cols + " >> ]";
                    }
                    break;
                case ttDeflate:
                    Content += " /F /Fl";
                    if (P.Predictor > 1) {
                        Content += " /DP << /Predictor " + std::to_string(P.Predictor) +
                                   " /Colors " + std::to_string(P.SamplesPerPixel);
                        if (P.BitsPerSample != 8)
                            Content += " /BitsPerComponent " + std::to_string(P.BitsPerSample);
                        Content += " /Columns " + Cols + " >>";
                    }
                    break;
                default:
                    Content += " /F /CCF /DP << /K ";
                    Content += P.Compression == ttCCITT4     ? "-1"
                               : P.Compression == ttCCITT31d ? "0"
                                                             : "1";
                    Content +=
                        " /Columns " + Cols + " /Rows " + std::to_string(Rows) + " /BlackIs1 true";
                    if (P.EncodedByteAlign) Content += " /EncodedByteAlign true /EndOfLine true";
                    Content += " >>";
                    break;
            }
            Content += "\nID\n";
            // LZW data sits under a Flate layer of stored blocks.
            if (P.Compression == ttComp)
                Content += FlateCompressStored(Strip);
            else
                Content += Strip;
            Content += "\nEI\nQ\n";
        } else {
            TPDFStream* Stream = S->NewStream(std::move(Strip), false);
            TPDFDictionary* D = Stream->Dictionary();
            AddImageHeader(D, G.StripWidth, Rows);
            Describe(D, Rows);
            TPDFIndRef* Ref = Register(Stream);
            if (!Ref) return false;
            const std::string Name = NewResourceName();
            XObjects->Add(Name, Ref);
            Content += " /" + Name + " Do Q\n";
        }
    }
    return FinishForm(std::move(Content), XObjects, true);
}

bool TPDFImage::FinishForm(std::string Content, TPDFDictionary* XObjects, bool Compress) {
    TPDFStructure* S = FStructure;
    TPDFStream* Stream = S->NewStream(std::move(Content), Compress);
    TPDFDictionary* D = Stream->Dictionary();
    D->Add("Type", S->NewCommonName("XObject"));
    D->Add("Subtype", S->NewCommonName("Form"));
    D->Add("BBox", S->NewIntArray({0, 0, 1, 1}));
    if (XObjects) {
        TPDFDictionary* R = S->NewDictionary();
        R->Add("XObject", XObjects);
        D->Add("Resources", R);
    }
    FImageDictionary = D;
    FIndRef = Register(Stream);
    return FIndRef != nullptr;
}

bool TPDFImage::NewImageFromTIFFPackBits(TTIFFPage& P) {
    const std::string CS = ColorSpaceText(P, false);
    if (CS.empty()) return false;
    TStripGeometry G;
    if (!StripGeometry(P, G)) return false;
    FImageType = itTIFF;
    FWidth = P.Width;
    FHeight = P.Height;
    FHDPI = P.XRes;
    FVDPI = P.YRes;
    FDPIUnits = 2;
    const int64_t W = P.Width, H = P.Height;
    const int64_t Columns = G.Tiled ? G.Across : 1;
    const int64_t RowsDown = G.Down;
    const bool Inline = Columns > 4;
    const int64_t ColWidth = G.Tiled ? G.StripWidth : W;
    const int64_t ColHeight = G.Tiled ? G.StripHeight * RowsDown : H;
    const std::string Decode = DecodeText(P);
    TPDFStructure* S = FStructure;
    std::string Content;
    // A lone column of tiles that runs past the page is placed in a form too.
    const bool Form = Columns > 1 || ColWidth != W || ColHeight != H;
    TPDFDictionary* XObjects = Form && !Inline ? S->NewDictionary() : nullptr;
    std::string Column;
    for (int64_t C = 0; C < Columns; ++C) {
        // The column's tiles top to bottom, in one buffer.
        size_t Size = 0;
        for (int64_t R = 0; R < RowsDown; ++R) Size += P.Strips[size_t(R * Columns + C)].size();
        Column.clear();
        Column.reserve(Size);
        for (int64_t R = 0; R < RowsDown; ++R) Column += P.Strips[size_t(R * Columns + C)];
        if (P.FillOrder == 2) ReverseBitOrder(Column);
        std::string Packed = FlateCompress(Column);
        if (Packed.empty()) return false;
        if (Form) {
            Content += "q " + FormatNumber(double(ColWidth) / double(W), 6) + " 0 0 " +
                       FormatNumber(double(ColHeight) / double(H), 6) + " " +
                       FormatNumber(double(C * ColWidth) / double(W), 6) + " " +
                       FormatNumber(1.0 - double(ColHeight) / double(H), 6) + " cm";
        }
        if (Inline) {
            Content += "\nBI\n/W " + std::to_string(ColWidth) + " /H " + std::to_string(ColHeight) +
                       " /CS " + ColorSpaceText(P, true) + " /BPC " +
                       std::to_string(P.BitsPerSample);
            if (!Decode.empty()) Content += " /D " + Decode;
            Content += " /F [ /Fl /RL ]\nID\n";
            Content += Packed;
            Content += "\nEI\nQ\n";
            continue;
        }
        TPDFStream* Stream = S->NewStream(std::move(Packed), false);
        TPDFDictionary* D = Stream->Dictionary();
        AddImageHeader(D, ColWidth, ColHeight);
        D->Add("ColorSpace", S->Decode(CS));
        if (!Decode.empty()) D->Add("Decode", S->Decode(Decode));
        D->Add("BitsPerComponent", S->NewNumeric(P.BitsPerSample));
        D->Add("Filter", S->NewArray({S->NewName("FlateDecode"), S->NewName("RunLengthDecode")}));
        if (!Form) {
            FImageDictionary = D;
            FIndRef = Register(Stream);
            return FIndRef != nullptr;
        }
        TPDFIndRef* Ref = Register(Stream);
        if (!Ref) return false;
        const std::string Name = NewResourceName();
        XObjects->Add(Name, Ref);
        Content += " /" + Name + " Do Q\n";
    }
    return FinishForm(std::move(Content), XObjects, false);
}

bool TPDFImage::NewImageFromTIFFJPEG(TTIFFPage& P) {
    TStripGeometry G;
    if (!StripGeometry(P, G)) return false;
    const int64_t W = P.Width, H = P.Height, N = G.Across * G.Down;
    // Every strip must be a whole JPEG the DCT filter reads and whose size
    // is known.
    for (int64_t I = 0; I < N; ++I) {
        const std::string& Strip = P.Strips[size_t(I)];
        if (!JPEGCarriedAsDCT(velmo::ReadJPEGHeader(Strip)) || !JPEGStructureComplete(Strip))
            return false;
    }
    const bool Inline = N > 4 && (G.StripWidth * G.StripHeight <= 4096 || FForceInline);
    TPDFStructure* S = FStructure;
    // CMYK samples are inverted only where the strip carries the Adobe
    // segment; plain CMYK (as libtiff writes it) is taken as stored.
    if (N == 1 && !Inline && G.StripWidth == W && G.StripHeight == H) {
        std::string& Strip = P.Strips[0];
        const bool Adobe = HasAdobeSegment(Strip);
        if (!NewImageFromJPEGData(std::move(Strip), true)) return false;
        if (!Adobe) FImageDictionary->PurgeKey("Decode");
        return true;
    }
    std::string Content;
    if (Inline) {
        size_t Total = 0;
        for (int64_t I = 0; I < N; ++I) Total += P.Strips[size_t(I)].size() + 200;
        Content.reserve(Total);
    }
    TPDFDictionary* XObjects = Inline ? nullptr : S->NewDictionary();
    for (int64_t I = 0; I < N; ++I) {
        std::string& Strip = P.Strips[size_t(I)];
        const TJPEGHeaderInfo Info = velmo::ReadJPEGHeader(Strip);
        AppendTransform(Content, G, W, H, I, RowsOf(G, H, I));
        if (Inline) {
            Content +=
                "\nBI\n/W " + std::to_string(Info.Width) + " /H " + std::to_string(Info.Height);
            if (Info.Components == 1)
                Content += " /CS /G";
            else if (Info.Components == 4)
                Content +=
                    HasAdobeSegment(Strip) ? " /CS /CMYK /D [ 1 0 1 0 1 0 1 0 ]" : " /CS /CMYK";
            else
                Content += " /CS /RGB";
            Content += " /BPC 8 /F /DCT\nID\n";
            Content += Strip;
            Content += "\nEI\nQ\n";
        } else {
            const bool Adobe = HasAdobeSegment(Strip);
            if (!NewImageFromJPEGData(std::move(Strip), true)) return false;
            if (!Adobe) FImageDictionary->PurgeKey("Decode");
            const std::string Name = NewResourceName();
            XObjects->Add(Name, FIndRef);
            Content += " /" + Name + " Do Q\n";
        }
    }
    FWidth = P.Width;
    FHeight = P.Height;
    FImageType = itJPEG;
    return FinishForm(std::move(Content), XObjects, false);
}

}  // namespace velmo
