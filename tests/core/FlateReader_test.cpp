// The Flate reader gives, piece by piece, the bytes the whole-stream
// inflation gives: plain data, each PNG predictor and the TIFF one at
// several sample sizes, streams cut short or damaged, and row layouts
// that are no layouts at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Flate.h"

using namespace velmo;

namespace {

// Rows of a PNG-predicted image: each row's tag byte (cycling through
// 0 to 4) and its bytes.
std::string PngRows(size_t RowBytes, int Rows) {
    std::string S;
    for (int R = 0; R < Rows; ++R) {
        S += char(R % 5);
        for (size_t I = 0; I < RowBytes; ++I) S += char((R * 31 + int(I) * 7) & 0xFF);
    }
    return S;
}

std::string Plain(size_t N) {
    std::string S(N, '\0');
    for (size_t I = 0; I < N; ++I) S[I] = char((I * 13 + I / 97) & 0xFF);
    return S;
}

// All of a reader's bytes, read in pieces of Piece bytes.
std::string ReadAll(std::string_view Data, const TPDFFlateParms* Parms, size_t Piece) {
    TFlateReader R(Data, Parms);
    std::string Out;
    std::vector<char> Buf(Piece);
    for (;;) {
        const size_t Got = R.Read(Buf.data(), Piece);
        Out.append(Buf.data(), Got);
        if (Got < Piece) break;
    }
    return Out;
}

TEST(FlateReader, GivesTheBytesOfTheWholeStreamInPieces) {
    const std::string Png = FlateCompress(PngRows(30, 9));
    const std::string Tiff = FlateCompress(Plain(30 * 9 + 11));
    const std::string Long = FlateCompress(Plain(300000));
    std::string Damaged = Long;
    Damaged[Damaged.size() / 2] = char(Damaged[Damaged.size() / 2] ^ 0x5A);
    struct TCase {
        const char* Name;
        std::string Data;
        TPDFFlateParms Parms;
    };
    auto Parms = [](int Predictor, int Colors, int Bpc, int Columns) {
        TPDFFlateParms P;
        P.Predictor = Predictor;
        P.Colors = Colors;
        P.BitsPerComponent = Bpc;
        P.Columns = Columns;
        return P;
    };
    const TCase Cases[] = {
        {"plain", Long, Parms(1, 1, 8, 1)},
        {"damaged", Damaged, Parms(1, 1, 8, 1)},
        {"cut short", Long.substr(0, Long.size() / 3), Parms(1, 1, 8, 1)},
        {"not zlib", "no flate data here", Parms(1, 1, 8, 1)},
        {"empty", "", Parms(12, 3, 8, 10)},
        {"png rgb", Png, Parms(12, 3, 8, 10)},
        {"png, last row cut", FlateCompress(PngRows(30, 9).substr(0, 30 * 9 + 5)), Parms(15, 3, 8, 10)},
        {"png 16-bit grey", Png, Parms(11, 1, 16, 15)},
        {"png 4-bit", Png, Parms(10, 3, 4, 20)},
        {"tiff 8-bit, short last row", Tiff, Parms(2, 3, 8, 10)},
        {"tiff 16-bit", Tiff, Parms(2, 1, 16, 15)},
        {"tiff 4-bit", Tiff, Parms(2, 3, 4, 20)},
        {"tiff 1-bit", Tiff, Parms(2, 1, 1, 240)},
        {"predictor 5 passes rows", Tiff, Parms(5, 3, 8, 10)},
        {"no row layout", Png, Parms(12, 0, 8, 10)},
        {"row too wide", Png, Parms(12, 256, 32, 1 << 20)},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Whole = C.Parms.Predictor < 2 ? FlateDecompress(C.Data)
                                                        : FlateDecompressWithPredictor(C.Data, C.Parms);
        for (size_t Piece : {size_t(1), size_t(7), size_t(31), size_t(4096)})
            EXPECT_EQ(ReadAll(C.Data, &C.Parms, Piece), Whole) << "pieces of " << Piece;
    }
    EXPECT_EQ(ReadAll(Long, nullptr, 1000), FlateDecompress(Long));
}

}  // namespace
