#include "codecs/JBIG2Regions.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "codecs/CCITTDecoder.h"

namespace velmo::jbig2 {

namespace {

// Where the context bits of each template come from: the last N0 pixels of
// the row, N1 pixels of the row above whose lowest bit is the pixel A1 to the
// right (shifted to bit S1), and N2 pixels two rows above, lowest A2 to the
// right (shifted to S2). The nominal adaptive pixels lie inside these
// windows; other positions are read one by one into their bits.
struct TTemplateShape {
    int N0, A1, N1, S1, A2, N2, S2, NAT;
    int8_t Nominal[8];
    uint8_t ATBit[4];
};
constexpr TTemplateShape TemplateShapes[4] = {
    {4, 3, 7, 4, 2, 5, 11, 4, {3, -1, -3, -1, 2, -2, -2, -2}, {4, 10, 11, 15}},
    {3, 3, 6, 3, 2, 4, 9, 1, {3, -1}, {3}},
    {2, 2, 5, 2, 1, 3, 7, 1, {2, -1}, {2}},
    {4, 2, 6, 4, 0, 0, 0, 1, {2, -1}, {4}},
};

// Whether rows Y - 1 to Y + 1 of Ref hold no black pixel from X0 to X1
// (outside the bitmap is white).
bool RefRowsWhite(const TJBIG2Bitmap& Ref, int64_t Y, int64_t X0, int64_t X1) {
    X0 = std::max<int64_t>(X0, 0);
    X1 = std::min<int64_t>(X1, int64_t(Ref.width) - 1);
    if (X0 > X1) return true;
    for (int64_t R = Y - 1; R <= Y + 1; ++R) {
        if (R < 0 || R >= Ref.height) continue;
        const uint8_t* Row = Ref.Row(int32_t(R));
        const int64_t B0 = X0 >> 3, B1 = X1 >> 3;
        for (int64_t I = B0; I <= B1; ++I) {
            uint8_t V = Row[I];
            if (I == B0) V &= uint8_t(0xFF >> (X0 & 7));
            if (I == B1) V &= uint8_t(0xFF00 >> ((X1 & 7) + 1));
            if (V) return false;
        }
    }
    return true;
}

}  // namespace

// Arithmetic generic decoding. Contexts are built from the packed rows a
// byte at a time: each pixel takes a few shifts. AT holds the adaptive
// pixels as x, y pairs.
namespace {

void DecodeGeneric(TJBIG2Bitmap& B, int Template, bool TPGDON, const TJBIG2Bitmap* Skip,
                   const int8_t* AT, TArithmeticDecoder& AD, TArithmeticDecoderStats& Stats) {
    static constexpr uint32_t SLTPContext[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
    const int T = Template & 3;
    const TTemplateShape& Sh = TemplateShapes[T];
    bool Nominal = true;
    uint32_t ATClear = 0;
    for (int K = 0; K < 2 * Sh.NAT; ++K) Nominal = Nominal && AT[K] == Sh.Nominal[K];
    if (!Nominal)
        for (int K = 0; K < Sh.NAT; ++K) ATClear |= 1u << Sh.ATBit[K];
    const uint32_t M0 = (1u << Sh.N0) - 1, M1 = (1u << Sh.N1) - 1, M2 = (1u << Sh.N2) - 1;
    const int64_t W = B.width, Stride = B.line;
    // An empty region has nothing to decode, however many rows it claims.
    if (W <= 0 || B.height <= 0) return;
    auto ByteOf = [Stride](const uint8_t* Row, int64_t I) -> uint32_t {
        return Row && I >= 0 && I < Stride ? Row[I] : 0;
    };
    bool LTP = false;
    for (int32_t Y = 0; Y < B.height; ++Y) {
        if (RanDry(AD)) return;
        uint8_t* Row0 = B.Row(Y);
        const uint8_t* Row1 = Y >= 1 ? B.Row(Y - 1) : nullptr;
        const uint8_t* Row2 = Y >= 2 ? B.Row(Y - 2) : nullptr;
        if (TPGDON) {
            LTP = LTP != (AD.decodeBit(Stats[SLTPContext[T]]) != 0);
            if (LTP) {
                if (Row1) std::memcpy(Row0, Row1, size_t(Stride));
                continue;
            }
        }
        const uint8_t* SkipRow = Skip ? Skip->Row(Y) : nullptr;
        // Bytes I - 1, I and I + 1 of the rows above: pixel 8 I + K is bit
        // 15 - K.
        uint32_t V1 = ByteOf(Row1, 0) << 8 | ByteOf(Row1, 1);
        uint32_t V2 = ByteOf(Row2, 0) << 8 | ByteOf(Row2, 1);
        uint32_t W0 = 0;
        for (int64_t I = 0; I < Stride; ++I) {
            if (RanDry(AD)) return;
            const int Count = int(std::min<int64_t>(8, W - 8 * I));
            const uint8_t SkipByte = SkipRow ? SkipRow[I] : 0;
            uint32_t Out = 0;
            for (int K = 0; K < Count; ++K) {
                if (SkipByte & (0x80 >> K)) {
                    W0 <<= 1;
                    continue;
                }
                uint32_t Cx = (W0 & M0) | ((V1 >> (15 - K - Sh.A1)) & M1) << Sh.S1 |
                              ((V2 >> (15 - K - Sh.A2)) & M2) << Sh.S2;
                if (!Nominal) {
                    // Pixels of this row decoded so far are in Row0 already.
                    Row0[I] = uint8_t(Out);
                    const int64_t X = 8 * I + K;
                    Cx &= ~ATClear;
                    for (int A = 0; A < Sh.NAT; ++A)
                        Cx |= uint32_t(B.getPixel(X + AT[2 * A], int64_t(Y) + AT[2 * A + 1]))
                              << Sh.ATBit[A];
                }
                const uint32_t Pix = uint32_t(AD.decodeBit(Stats[Cx]));
                W0 = W0 << 1 | Pix;
                Out |= Pix << (7 - K);
            }
            Row0[I] = uint8_t(Out);
            V1 = (V1 << 8 | ByteOf(Row1, I + 2)) & 0xFFFFFF;
            V2 = (V2 << 8 | ByteOf(Row2, I + 2)) & 0xFFFFFF;
        }
    }
}

}  // namespace

void TMMRDecoder::readBitmap(TJBIG2Bitmap& B) {
    if (B.width <= 0 || B.height <= 0 || isFinished()) return;
    const size_t Start = noOfBytesRead;
    TVPLCCITTDecoder D(B.width, B.height, 1, false, false, 1);
    // The bitmap's rows are the decoder's rows; it is all white here. Each
    // bitmap's code starts on a byte boundary.
    D.DecodeT6(B.Data, std::string_view(reinterpret_cast<const char*>(buffer + Start),
                                        bufferLength - Start));
    FBits = int64_t(Start) * 8 + D.BitsRead();
    // The end-of-block code: two EOLs (000000000001 twice).
    if (FBits + 24 <= int64_t(bufferLength) * 8 && get24Bits() == 0x001001) FBits += 24;
    noOfBytesRead = size_t(std::min<int64_t>((FBits + 7) / 8, int64_t(bufferLength)));
}

uint32_t TMMRDecoder::get24Bits() const {
    uint32_t V = 0;
    for (int64_t I = FBits; I < FBits + 24; ++I) {
        const int64_t Byte = I >> 3;
        V = V << 1 | (Byte < int64_t(bufferLength) ? (buffer[Byte] >> (7 - (I & 7))) & 1 : 0);
    }
    return V;
}

namespace {

void DecodeRefinement(TJBIG2Bitmap& B, int Template, bool TPGRON, const int8_t* AT,
                      const TJBIG2Bitmap& Ref, int64_t DX, int64_t DY, TArithmeticDecoder& AD,
                      TArithmeticDecoderStats& Stats) {
    if (B.width <= 0 || B.height <= 0) return;
    bool LTP = false;
    // Cursors over the row above and the three reference rows around the
    // pixel: each window holds the pixels left of, at and right of it (bits
    // 2, 1, 0), moved on by one pixel per pixel.
    TBitmapPointer Above(B), RefAbove(Ref), RefRow(Ref), RefBelow(Ref);
    for (int32_t Y = 0; Y < B.height; ++Y) {
        if (RanDry(AD)) return;
        // The row's typical-prediction bit shares the statistics with the
        // pixels: its context is that of a pixel whose only set neighbour
        // is the reference pixel at its own place, (X, Y).
        if (TPGRON) LTP = LTP != (AD.decodeBit(Stats[Template == 0 ? 0x0100 : 0x0080]) != 0);
        // A predicted row over white reference rows stays white: nothing
        // to decode (a hostile region could otherwise spin over millions
        // of such pixels without reading a byte).
        if (LTP && RefRowsWhite(Ref, int64_t(Y) - DY, -DX - 1, int64_t(B.width) - DX + 1)) continue;
        const int64_t RY = int64_t(Y) - DY;
        // In a predicted row, the pixels whose reference neighbourhood lies
        // wholly left or right of the reference are white, as the bitmap
        // is: only those from X0 to X1 - 1 are looked at, so a row does no
        // more work than the reference is wide.
        int32_t X0 = 0, X1 = B.width;
        if (LTP) {
            X0 = int32_t(std::clamp<int64_t>(DX - 1, 0, B.width));
            X1 = int32_t(std::clamp<int64_t>(int64_t(Ref.width) + DX + 1, X0, B.width));
        }
        Above.setPointer(X0 - 1, int64_t(Y) - 1);
        RefAbove.setPointer(X0 - DX - 1, RY - 1);
        RefRow.setPointer(X0 - DX - 1, RY);
        RefBelow.setPointer(X0 - DX - 1, RY + 1);
        uint32_t W1 = 0, R0 = 0, R1 = 0, R2 = 0;
        for (int K = 0; K < 2; ++K) {
            W1 = W1 << 1 | uint32_t(Above.NextPixel());
            R0 = R0 << 1 | uint32_t(RefAbove.NextPixel());
            R1 = R1 << 1 | uint32_t(RefRow.NextPixel());
            R2 = R2 << 1 | uint32_t(RefBelow.NextPixel());
        }
        uint8_t* Row = B.Row(Y);
        uint32_t Prev = 0;  // the pixel left of X
        for (int32_t X = X0; X < X1; ++X) {
            if ((X & 255) == 255 && RanDry(AD)) return;
            W1 = (W1 << 1 | uint32_t(Above.NextPixel())) & 7;
            R0 = (R0 << 1 | uint32_t(RefAbove.NextPixel())) & 7;
            R1 = (R1 << 1 | uint32_t(RefRow.NextPixel())) & 7;
            R2 = (R2 << 1 | uint32_t(RefBelow.NextPixel())) & 7;
            if (LTP && R0 == R1 && R1 == R2 && (R1 == 0 || R1 == 7)) {
                // The reference is all one value around the pixel.
                Prev = R1 & 1;
                if (Prev) Row[X >> 3] |= uint8_t(0x80 >> (X & 7));
                continue;
            }
            const int64_t RX = int64_t(X) - DX;
            uint32_t Cx;
            if (Template == 0)
                Cx = Prev | (W1 & 3) << 1 |
                     uint32_t(B.getPixel(X + AT[0], int64_t(Y) + AT[1])) << 3 | R2 << 4 | R1 << 7 |
                     (R0 & 3) << 10 | uint32_t(Ref.getPixel(RX + AT[2], RY + AT[3])) << 12;
            else
                Cx = Prev | W1 << 1 | (R2 & 3) << 4 | R1 << 6 | ((R0 >> 1) & 1) << 9;
            Prev = uint32_t(AD.decodeBit(Stats[Cx]));
            if (Prev) Row[X >> 3] |= uint8_t(0x80 >> (X & 7));
        }
    }
}

}  // namespace

void TJBIG2Bitmap::combine(TJBIG2BitmapFactory& B, const TJBIG2Bitmap& S, int64_t X, int64_t Y,
                           int Op) {
    if (Op < 0 || Op > 4) return;
    const int64_t SX = std::max<int64_t>(0, -X), SY = std::max<int64_t>(0, -Y);
    const int64_t DX = X + SX, DY = Y + SY;
    const int64_t CW = std::min<int64_t>(S.width - SX, width - DX);
    const int64_t CH = std::min<int64_t>(S.height - SY, height - DY);
    if (CW <= 0 || CH <= 0) return;
    B.Work(CW * CH);
    for (int64_t R = 0; R < CH; ++R) {
        const uint8_t* Src = S.Row(int32_t(SY + R));
        uint8_t* Dst = Row(int32_t(DY + R));
        int64_t D = DX, Sp = SX, N = CW;
        while (N > 0) {
            const int Bit = int(D & 7);
            const int Take = int(std::min<int64_t>(8 - Bit, N));
            const size_t I = size_t(Sp >> 3);
            uint32_t Win = uint32_t(Src[I]) << 8;
            if (I + 1 < size_t(S.line)) Win |= Src[I + 1];
            const uint32_t Bits = ((Win << (Sp & 7)) >> 8 & 0xFF) >> (8 - Take);
            const int Shift = 8 - Bit - Take;
            const uint8_t Mask = uint8_t(((1u << Take) - 1) << Shift);
            const uint8_t V = uint8_t(Bits << Shift);
            uint8_t& T = Dst[size_t(D >> 3)];
            uint8_t R8;
            switch (Op) {
                case 0:
                    R8 = T | V;
                    break;
                case 1:
                    R8 = T & (V | uint8_t(~Mask));
                    break;
                case 2:
                    R8 = T ^ V;
                    break;
                case 3:
                    R8 = T ^ uint8_t(~V & Mask);
                    break;
                default:
                    R8 = uint8_t((T & ~Mask) | V);
                    break;
            }
            T = uint8_t((T & ~Mask) | (R8 & Mask));
            D += Take;
            Sp += Take;
            N -= Take;
        }
    }
}

void TJBIG2Bitmap::readBitmap(bool useMMR, int Template, bool typicalPredictionGenericDecodingOn,
                              bool useSkip, const TJBIG2Bitmap* skipBitmap,
                              const int8_t* adaptiveTemplateX, const int8_t* adaptiveTemplateY,
                              int64_t mmrDataLength) {
    if (useMMR) {
        if (!mmrDecoder) return;
        mmrDecoder->readBitmap(*this);
        if (mmrDataLength >= 0) mmrDecoder->skipTo(size_t(mmrDataLength));
        return;
    }
    if (!arithmeticDecoder) return;
    int8_t AT[8] = {3, -1, -3, -1, 2, -2, -2, -2};
    for (int K = 0; K < (Template == 0 ? 4 : 1); ++K) {
        AT[2 * K] = adaptiveTemplateX[K];
        AT[2 * K + 1] = adaptiveTemplateY[K];
    }
    DecodeGeneric(*this, Template, typicalPredictionGenericDecodingOn,
                  useSkip ? skipBitmap : nullptr, AT, *arithmeticDecoder,
                  arithmeticDecoder->genericRegionStats);
}

void TJBIG2Bitmap::readGenericRefinementRegion(int Template,
                                               bool typicalPredictionGenericRefinementOn,
                                               const TJBIG2Bitmap& referredToBitmap,
                                               int64_t referenceDX, int64_t referenceDY,
                                               const int8_t* adaptiveTemplateX,
                                               const int8_t* adaptiveTemplateY) {
    if (!arithmeticDecoder) return;
    const int8_t AT[4] = {adaptiveTemplateX[0], adaptiveTemplateY[0], adaptiveTemplateX[1],
                          adaptiveTemplateY[1]};
    DecodeRefinement(*this, Template, typicalPredictionGenericRefinementOn, AT, referredToBitmap,
                     referenceDX, referenceDY, *arithmeticDecoder,
                     arithmeticDecoder->refinementRegionStats);
}

void TJBIG2Bitmap::readTextRegion(const TTextRegionParams& P, const TJBIG2BitmapArray& Symbols) {
    if (!huffmanDecoder || !arithmeticDecoder || !FFactory) return;
    TStreamReader& R = *huffmanDecoder->reader;
    TArithmeticDecoder* AD = P.Huffman ? nullptr : arithmeticDecoder;
    TIntStats* IS = arithmeticDecoder;
    TJBIG2BitmapFactory& BitmapFactory = *FFactory;
    clear(P.DefPixel);
    const int64_t Strips = int64_t(1) << P.LogStrips;
    auto Exhausted = [&]() { return AD ? AD->PastEnd() > PastEndLimit : R.isExhausted(); };
    auto DecodeHuff = [&](const THuffmanTableArray* T, int64_t& V) {
        return T && T->decodeInt(R, V);
    };
    auto DecodeArith = [&](TArithmeticDecoderStats& Stats, int64_t& V) {
        int32_t X;
        if (!AD->decodeInt(Stats, X)) return false;
        V = X;
        return true;
    };
    int64_t V = 0;
    if (!(AD ? DecodeArith(IS->iadtStats, V) : DecodeHuff(P.DT, V))) return;
    int64_t StripT = -V * Strips, FirstS = 0;
    uint32_t Instances = 0;
    while (Instances < P.NumInstances) {
        if (Exhausted()) return;
        if (!(AD ? DecodeArith(IS->iadtStats, V) : DecodeHuff(P.DT, V))) return;
        StripT += V * Strips;
        bool First = true;
        int64_t CurS = 0;
        for (;;) {
            if (Exhausted()) return;
            if (First) {
                if (!(AD ? DecodeArith(IS->iafsStats, V) : DecodeHuff(P.FS, V))) return;
                FirstS += V;
                CurS = FirstS;
                First = false;
            } else {
                // A strip ends with its out-of-band value, the region's
                // last strip too: inside an aggregated symbol the next
                // symbol's width follows it. Instances beyond the count
                // are not placed.
                if (!(AD ? DecodeArith(IS->iadsStats, V) : DecodeHuff(P.DS, V))) break;
                if (Instances >= P.NumInstances) break;
                CurS += V + P.DSOffset;
            }
            int64_t CurT = 0;
            if (Strips != 1) {
                if (AD) {
                    if (!DecodeArith(IS->iaitStats, CurT)) CurT = 0;
                } else {
                    CurT = R.readBits(P.LogStrips);
                }
            }
            const int64_t T = StripT + CurT;
            uint64_t ID;
            if (AD) {
                ID = AD->decodeIAID(IS->iaidStats, IS->CodeLen);
            } else if (P.SymbolIDs) {
                int64_t X = -1;
                if (!P.SymbolIDs->decodeInt(R, X)) X = -1;
                ID = uint64_t(X);
            } else {
                ID = R.readBits(P.CodeLen);
            }
            ++Instances;
            if (ID >= Symbols.size() || !Symbols[size_t(ID)]) continue;
            std::shared_ptr<TJBIG2Bitmap> IB = Symbols[size_t(ID)];
            int RI = 0;
            if (P.Refine) {
                if (AD) {
                    int64_t X;
                    RI = DecodeArith(IS->iariStats, X) ? int(X) : 0;
                } else {
                    RI = R.readBit();
                }
            }
            if (RI) {
                int64_t RDW = 0, RDH = 0, RDX = 0, RDY = 0;
                if (AD) {
                    DecodeArith(IS->iardwStats, RDW);
                    DecodeArith(IS->iardhStats, RDH);
                    DecodeArith(IS->iardxStats, RDX);
                    DecodeArith(IS->iardyStats, RDY);
                } else {
                    DecodeHuff(P.RDW, RDW);
                    DecodeHuff(P.RDH, RDH);
                    DecodeHuff(P.RDX, RDX);
                    DecodeHuff(P.RDY, RDY);
                }
                const int64_t NW = IB->width + RDW, NH = IB->height + RDH;
                if (NW < 0 || NH < 0) return;
                auto Refined = std::make_shared<TJBIG2Bitmap>(
                    NW, NH, arithmeticDecoder, huffmanDecoder, mmrDecoder, BitmapFactory);
                const int64_t DX = (RDW >> 1) + RDX, DY = (RDH >> 1) + RDY;
                if (AD) {
                    Refined->readGenericRefinementRegion(P.RTemplate, false, *IB, DX, DY, P.RATX,
                                                         P.RATY);
                } else {
                    // Each refinement is an arithmetic code of its own, of
                    // the size given before it, from a byte boundary.
                    int64_t Size = 0;
                    DecodeHuff(P.RSize, Size);
                    R.consumeRemainingBits();
                    const size_t Pos = R.bytePointer();
                    arithmeticDecoder->start();
                    Refined->readGenericRefinementRegion(P.RTemplate, false, *IB, DX, DY, P.RATX,
                                                         P.RATY);
                    R.setBytePointer(Pos + size_t(std::max<int64_t>(Size, 0)));
                }
                IB = std::move(Refined);
            }
            const int64_t W = IB->width, H = IB->height;
            if (!P.Transposed && P.RefCorner > 1)
                CurS += W - 1;
            else if (P.Transposed && !(P.RefCorner & 1))
                CurS += H - 1;
            const int64_t S = CurS;
            // Corners: 0 bottom left, 1 top left, 2 bottom right, 3 top right.
            const bool Right = P.RefCorner >= 2, Top = P.RefCorner & 1;
            const int64_t X = Right ? (P.Transposed ? T : S) - W + 1 : (P.Transposed ? T : S);
            const int64_t Y = Top ? (P.Transposed ? S : T) : (P.Transposed ? S : T) - H + 1;
            combine(BitmapFactory, *IB, X, Y, P.CombOp);
            if (!P.Transposed && P.RefCorner < 2)
                CurS += W - 1;
            else if (P.Transposed && (P.RefCorner & 1))
                CurS += H - 1;
        }
    }
}

}  // namespace velmo::jbig2
