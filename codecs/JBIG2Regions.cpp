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
    X1 = std::min<int64_t>(X1, int64_t(Ref.W) - 1);
    if (X0 > X1) return true;
    for (int64_t R = Y - 1; R <= Y + 1; ++R) {
        if (R < 0 || R >= Ref.H) continue;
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

// Contexts are built from the packed rows a byte at a time: each pixel takes
// a few shifts.
void readBitmap(TJBIG2Bitmap& B, const TGenericParams& P, TArithmeticDecoder& AD, TArithmeticDecoderStats& Stats) {
    static constexpr uint32_t SLTPContext[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
    const int T = P.Template & 3;
    const TTemplateShape& Sh = TemplateShapes[T];
    bool Nominal = true;
    uint32_t ATClear = 0;
    for (int K = 0; K < 2 * Sh.NAT; ++K) Nominal = Nominal && P.AT[K] == Sh.Nominal[K];
    if (!Nominal)
        for (int K = 0; K < Sh.NAT; ++K) ATClear |= 1u << Sh.ATBit[K];
    const uint32_t M0 = (1u << Sh.N0) - 1, M1 = (1u << Sh.N1) - 1, M2 = (1u << Sh.N2) - 1;
    const int64_t W = B.W, Stride = B.Stride;
    // An empty region has nothing to decode, however many rows it claims.
    if (W <= 0 || B.H <= 0) return;
    auto ByteOf = [Stride](const uint8_t* Row, int64_t I) -> uint32_t {
        return Row && I >= 0 && I < Stride ? Row[I] : 0;
    };
    bool LTP = false;
    for (int32_t Y = 0; Y < B.H; ++Y) {
        if (AD.PastEnd() > PastEndLimit) return;
        uint8_t* Row0 = B.Row(Y);
        const uint8_t* Row1 = Y >= 1 ? B.Row(Y - 1) : nullptr;
        const uint8_t* Row2 = Y >= 2 ? B.Row(Y - 2) : nullptr;
        if (P.TPGDON) {
            LTP = LTP != (AD.decodeBit(Stats[SLTPContext[T]]) != 0);
            if (LTP) {
                if (Row1) std::memcpy(Row0, Row1, size_t(Stride));
                continue;
            }
        }
        const uint8_t* SkipRow = P.Skip ? P.Skip->Row(Y) : nullptr;
        // Bytes I - 1, I and I + 1 of the rows above: pixel 8 I + K is bit
        // 15 - K.
        uint32_t V1 = ByteOf(Row1, 0) << 8 | ByteOf(Row1, 1);
        uint32_t V2 = ByteOf(Row2, 0) << 8 | ByteOf(Row2, 1);
        uint32_t W0 = 0;
        for (int64_t I = 0; I < Stride; ++I) {
            if (AD.PastEnd() > PastEndLimit) return;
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
                        Cx |= uint32_t(B.getPixel(X + P.AT[2 * A], int64_t(Y) + P.AT[2 * A + 1])) << Sh.ATBit[A];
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

void TMMRDecoder::readBitmap(TJBIG2Bitmap& B) {
    if (B.W <= 0 || B.H <= 0 || isFinished()) return;
    noOfBytesRead += ReadRows(B, buffer + noOfBytesRead, bufferLength - noOfBytesRead);
}

size_t TMMRDecoder::ReadRows(TJBIG2Bitmap& B, const uint8_t* Data, size_t Size) {
    TVPLCCITTDecoder D(B.W, B.H, 1, false, false, 1);
    // The bitmap's rows are the decoder's rows; it is all white here.
    D.DecodeT6(B.Data, std::string_view(reinterpret_cast<const char*>(Data), Size));
    int64_t Bits = D.BitsRead();
    // The end-of-block code: two EOLs (000000000001 twice).
    auto BitAt = [&](int64_t I) {
        return I / 8 < int64_t(Size) ? (Data[I / 8] >> (7 - I % 8)) & 1 : 0;
    };
    bool EOFB = Bits + 24 <= int64_t(Size) * 8;
    for (int I = 0; I < 24 && EOFB; ++I) EOFB = BitAt(Bits + I) == (I == 11 || I == 23 ? 1 : 0);
    if (EOFB) Bits += 24;
    return size_t(std::min<int64_t>((Bits + 7) / 8, int64_t(Size)));
}



void readGenericRefinementRegion(TJBIG2Bitmap& B, const TRefineParams& P, const TJBIG2Bitmap& Ref, int64_t DX, int64_t DY,
                      TArithmeticDecoder& AD, TArithmeticDecoderStats& Stats) {
    if (B.W <= 0 || B.H <= 0) return;
    bool LTP = false;
    auto Context = [&](int64_t X, int64_t Y) {
        const int64_t RX = X - DX, RY = Y - DY;
        if (P.Template == 0)
            return uint32_t(B.getPixel(X - 1, Y)) | uint32_t(B.getPixel(X + 1, Y - 1)) << 1 | uint32_t(B.getPixel(X, Y - 1)) << 2 |
                   uint32_t(B.getPixel(X + P.AT[0], Y + P.AT[1])) << 3 | uint32_t(Ref.getPixel(RX + 1, RY + 1)) << 4 |
                   uint32_t(Ref.getPixel(RX, RY + 1)) << 5 | uint32_t(Ref.getPixel(RX - 1, RY + 1)) << 6 |
                   uint32_t(Ref.getPixel(RX + 1, RY)) << 7 | uint32_t(Ref.getPixel(RX, RY)) << 8 |
                   uint32_t(Ref.getPixel(RX - 1, RY)) << 9 | uint32_t(Ref.getPixel(RX + 1, RY - 1)) << 10 |
                   uint32_t(Ref.getPixel(RX, RY - 1)) << 11 | uint32_t(Ref.getPixel(RX + P.AT[2], RY + P.AT[3])) << 12;
        return uint32_t(B.getPixel(X - 1, Y)) | uint32_t(B.getPixel(X + 1, Y - 1)) << 1 | uint32_t(B.getPixel(X, Y - 1)) << 2 |
               uint32_t(B.getPixel(X - 1, Y - 1)) << 3 | uint32_t(Ref.getPixel(RX + 1, RY + 1)) << 4 |
               uint32_t(Ref.getPixel(RX, RY + 1)) << 5 | uint32_t(Ref.getPixel(RX + 1, RY)) << 6 |
               uint32_t(Ref.getPixel(RX, RY)) << 7 | uint32_t(Ref.getPixel(RX - 1, RY)) << 8 |
               uint32_t(Ref.getPixel(RX, RY - 1)) << 9;
    };
    for (int32_t Y = 0; Y < B.H; ++Y) {
        if (AD.PastEnd() > PastEndLimit) return;
        // The row's typical-prediction bit shares the statistics with the
        // pixels: its context is that of a pixel whose only set neighbour
        // is the reference pixel at its own place, (X, Y).
        if (P.TPGRON) LTP = LTP != (AD.decodeBit(Stats[P.Template == 0 ? 0x0100 : 0x0080]) != 0);
        // A predicted row over white reference rows stays white: nothing
        // to decode (a hostile region could otherwise spin over millions
        // of such pixels without reading a byte).
        if (LTP && RefRowsWhite(Ref, int64_t(Y) - DY, -DX - 1, int64_t(B.W) - DX + 1)) continue;
        for (int32_t X = 0; X < B.W; ++X) {
            if ((X & 255) == 255 && AD.PastEnd() > PastEndLimit) return;
            if (LTP) {
                const int64_t RX = X - DX, RY = Y - DY;
                const int V = Ref.getPixel(RX, RY);
                bool Same = true;
                for (int J = -1; J <= 1 && Same; ++J)
                    for (int I = -1; I <= 1 && Same; ++I) Same = Ref.getPixel(RX + I, RY + J) == V;
                if (Same) {
                    if (V) B.setPixel(X, Y, 1);
                    continue;
                }
            }
            if (AD.decodeBit(Stats[Context(X, Y)])) B.setPixel(X, Y, 1);
        }
    }
}

}  // namespace velmo::jbig2
