// The sums of 1-bit rows over the columns of an area reduction, counted
// from whole bytes and words, against the sums of the samples added one at
// a time: the same doubles to the last bit, so the reduced images of
// scanned pages are the same pixels.
#include "render/AreaReducer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "render/BitColumnSums.h"

namespace velmo {
namespace {

// The sums as a row was summed sample by sample: a white sample adds 255
// times its share to its column and the rest to the next; an aligned byte
// that lies whole in one column at full share adds 255 times its count.
std::vector<double> SampleOrderSums(const uint8_t* Bits, bool Invert, int64_t W, int64_t OutW,
                                    const std::vector<int32_t>& Col,
                                    const std::vector<double>& Share) {
    std::vector<double> R(size_t(OutW) + 1, 0.0);
    const uint8_t Flip = Invert ? 0xFF : 0;
    int64_t X = 0;
    while (X < W) {
        const uint8_t Byte = uint8_t(Bits[X >> 3] ^ Flip);
        const size_t I = size_t(X);
        if ((X & 7) == 0 && X + 8 <= W && Col[I] == Col[I + 7] && Share[I + 7] >= 1) {
            R[size_t(Col[I])] += 255.0 * std::popcount(unsigned(Byte));
            X += 8;
            continue;
        }
        if ((Byte >> (7 - (X & 7))) & 1) {
            const double A = Share[I];
            R[size_t(Col[I])] += 255 * A;
            if (A < 1) R[size_t(Col[I]) + 1] += 255 * (1 - A);
        }
        ++X;
    }
    R.resize(size_t(OutW));
    return R;
}

// Rows of a few kinds: random at several densities of white, runs of one
// colour (strokes and gaps), and all of one colour.
std::vector<std::vector<uint8_t>> TestRows(int64_t W, std::mt19937& Rng) {
    const size_t Bytes = size_t((W + 7) / 8);
    std::vector<std::vector<uint8_t>> Rows;
    for (double Density : {0.03, 0.5, 0.9, 0.997}) {
        std::bernoulli_distribution White(Density);
        std::vector<uint8_t> Row(Bytes, 0);
        for (int64_t X = 0; X < W; ++X)
            if (White(Rng)) Row[size_t(X >> 3)] |= uint8_t(0x80 >> (X & 7));
        Rows.push_back(std::move(Row));
    }
    std::vector<uint8_t> Runs(Bytes, 0);
    bool On = true;
    for (int64_t X = 0; X < W;) {
        const int64_t Len = std::uniform_int_distribution<int64_t>(1, 40)(Rng);
        for (int64_t E = std::min(W, X + Len); X < E; ++X)
            if (On) Runs[size_t(X >> 3)] |= uint8_t(0x80 >> (X & 7));
        On = !On;
    }
    Rows.push_back(std::move(Runs));
    Rows.push_back(std::vector<uint8_t>(Bytes, 0xFF));
    Rows.push_back(std::vector<uint8_t>(Bytes, 0));
    // Bits past the last sample are not samples: set them in one row.
    std::vector<uint8_t> Padded(Bytes, 0xFF);
    if (W & 7) Padded.back() = uint8_t(0xFF >> (W & 7));
    Rows.push_back(std::move(Padded));
    return Rows;
}

// Compares every row's sums both ways, in both senses of the bits; the
// first difference is reported with its place.
void ExpectSameSums(int64_t W, int64_t OutW, const std::vector<int32_t>& Col,
                    const std::vector<double>& Share, std::mt19937& Rng, const std::string& Case) {
    TBitColumnSums Sums(W, OutW, Col, Share);
    std::vector<double> Got(size_t(OutW) + 1);
    int RowIndex = 0;
    for (const auto& Row : TestRows(W, Rng)) {
        for (bool Invert : {false, true}) {
            const std::vector<double> Want = SampleOrderSums(Row.data(), Invert, W, OutW, Col, Share);
            Got[size_t(OutW)] = -1;
            Sums.Sum(Row.data(), Invert, Got.data());
            ASSERT_EQ(Got[size_t(OutW)], -1) << Case << ": wrote past the last column";
            for (size_t C = 0; C < size_t(OutW); ++C) {
                // Bit for bit: a sum a rounding away could give another pixel.
                ASSERT_EQ(std::memcmp(&Got[C], &Want[C], sizeof(double)), 0)
                    << Case << " row " << RowIndex << (Invert ? " inverted" : "") << " column " << C
                    << ": " << Got[C] << " against " << Want[C] << " (difference "
                    << Got[C] - Want[C] << ")";
            }
        }
        ++RowIndex;
    }
}

void ExpectSameSumsSpread(int64_t W, int64_t OutW, std::mt19937& Rng) {
    std::vector<int32_t> Col;
    std::vector<double> Share;
    TAreaReducer::Spread(W, OutW, Col, Share);
    ExpectSameSums(W, OutW, Col, Share, Rng,
                   std::to_string(W) + " samples to " + std::to_string(OutW) + " columns");
}

TEST(AreaReducerBits, EveryReductionOfNarrowRows) {
    // Every scale a row of up to 80 samples can be brought to: widths that
    // are and are not whole bytes or words, columns of fractions of a
    // sample to several bytes.
    std::mt19937 Rng(1);
    for (int64_t W = 1; W <= 80; ++W)
        for (int64_t OutW = 1; OutW <= W; ++OutW) ExpectSameSumsSpread(W, OutW, Rng);
}

TEST(AreaReducerBits, PageWidthsAtScreenSizes) {
    // Scans of 600 and 1,200 dpi, 300-dpi A4 and odd widths, drawn at the
    // sizes a page takes at 72 dpi and others: columns of a little more
    // than one byte, of whole bytes, of many words (a fraction reaching in
    // before several bytes), and very few columns.
    std::mt19937 Rng(2);
    for (int64_t W : {5100, 5099, 2480, 8992, 9258, 1003, 4097})
        for (int64_t OutW : {612, 613, 595, 425, 300, 128, 101, 64, 17, 3, 2, 1})
            if (OutW * 2 <= W) ExpectSameSumsSpread(W, OutW, Rng);
    std::uniform_int_distribution<int64_t> Width(2, 3000);
    for (int I = 0; I < 60; ++I) {
        const int64_t W = Width(Rng);
        ExpectSameSumsSpread(W, std::uniform_int_distribution<int64_t>(1, W / 2)(Rng), Rng);
    }
}

TEST(AreaReducerBits, IrregularSharesReplayTheirOrder) {
    // Columns and shares that no even spread makes (a share above one, a
    // fraction followed by more samples in its column, a column skipped):
    // their sums still follow the sample order exactly.
    std::mt19937 Rng(3);
    for (int I = 0; I < 200; ++I) {
        const int64_t W = std::uniform_int_distribution<int64_t>(1, 300)(Rng);
        std::vector<int32_t> Col(static_cast<size_t>(W));
        std::vector<double> Share(static_cast<size_t>(W));
        int32_t C = 0;
        std::uniform_int_distribution<int> Kind(0, 9);
        std::uniform_real_distribution<double> Part(0.001, 1.0);
        for (size_t X = 0; X < size_t(W); ++X) {
            const int K = Kind(Rng);
            if (K == 0) C += 2;
            else if (K < 4) C += 1;
            Col[X] = C;
            Share[X] = K == 4 ? 1.0 + 1e-13 : K < 7 ? 1.0 : Part(Rng);
        }
        ExpectSameSums(W, int64_t(C) + 1, Col, Share, Rng, "irregular case " + std::to_string(I));
    }
}

TEST(AreaReducerBits, ReducedScanIsTheSamePixels) {
    // A scan-like image through the reducer, as coverage and as grey,
    // against the rows summed in sample order and reduced the same way.
    std::mt19937 Rng(4);
    const int64_t W = 1275, H = 330, OutW = 153, OutH = 40;
    std::vector<std::vector<uint8_t>> Rows;
    for (int64_t Y = 0; Y < H; ++Y) {
        auto Kinds = TestRows(W, Rng);
        Rows.push_back(Kinds[size_t(Y % int64_t(Kinds.size()))]);
    }
    for (TPixelFormat Format : {pf8bit, pf24bit}) {
        for (bool Invert : {false, true}) {
            TBitmap Out(int(OutW), int(OutH), Format);
            TAreaReducer Reducer(W, H, OutW, OutH);
            Reducer.Start(Out, 1);
            for (int64_t Y = 0; Y < H; ++Y) Reducer.AddBitRow(Y, Rows[size_t(Y)].data(), Invert);
            // The same rows as full-size grey samples of each bit's sum.
            std::vector<int32_t> Col, RowOf;
            std::vector<double> Share, RowShare;
            TAreaReducer::Spread(W, OutW, Col, Share);
            TAreaReducer::Spread(H, OutH, RowOf, RowShare);
            std::vector<double> Grid(size_t(OutW * OutH), 0.0);
            std::vector<double> Cur(size_t(OutW) + 1, 0.0), Next(size_t(OutW) + 1, 0.0);
            int64_t At = 0;
            auto FlushRow = [&](int64_t OY) {
                for (int64_t OX = 0; OX < OutW; ++OX) Grid[size_t(OY * OutW + OX)] = Cur[size_t(OX)];
            };
            for (int64_t Y = 0; Y < H; ++Y) {
                const auto Sums = SampleOrderSums(Rows[size_t(Y)].data(), Invert, W, OutW, Col, Share);
                if (RowOf[size_t(Y)] != At) {
                    FlushRow(At);
                    Cur.swap(Next);
                    std::fill(Next.begin(), Next.end(), 0.0);
                    At = RowOf[size_t(Y)];
                }
                const double A = RowShare[size_t(Y)];
                for (size_t I = 0; I < Sums.size(); ++I) {
                    Cur[I] += A * Sums[I];
                    if (A < 1) Next[I] += (1 - A) * Sums[I];
                }
            }
            FlushRow(At);
            const double Norm = double(OutW) * double(OutH) / (double(W) * double(H));
            const int Step = Format == pf8bit ? 1 : 3;
            for (int64_t OY = 0; OY < OutH; ++OY)
                for (int64_t OX = 0; OX < OutW; ++OX) {
                    const long Want =
                        std::clamp(std::lround(Grid[size_t(OY * OutW + OX)] * Norm), 0L, 255L);
                    ASSERT_EQ(Out.ScanLine(int(OY))[OX * Step], Want)
                        << "pixel " << OX << "," << OY << (Invert ? " inverted" : "")
                        << (Format == pf8bit ? " coverage" : " grey");
                }
        }
    }
}

}  // namespace
}  // namespace velmo
