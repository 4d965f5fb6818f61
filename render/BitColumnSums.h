// Sums of packed 1-bit rows over the columns of an area reduction, made
// from counts of set bits rather than bit by bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmo {

// For each output column, the sum of the white samples (1 bits, or 0 bits
// when inverted) of a row that reach it, each weighed 255 times the share
// of it that lies there. A sum is the very double that adding the samples
// one at a time in their order gives (a whole byte that lies inside one
// column, at full share, added as one count): the reduced image is the same
// to the last bit whichever way it is summed. Counting is exact; only a
// column whose first sample reaches in from the column before starts from
// a fraction, and the additions after it round that fraction only when the
// sum enters a larger binary power, which is followed here power by power.
class TBitColumnSums {
public:
    // Col and Share: for each of W samples, the column it starts in and the
    // share of it that lies there (the rest lies in the next column), as
    // the area reducer spreads them.
    TBitColumnSums(int64_t W, int64_t OutW, const std::vector<int32_t>& Col,
                   const std::vector<double>& Share);
    // Writes R[0..OutW) for a row of W bits, the most significant bit of a
    // byte first.
    void Sum(const uint8_t* Bits, bool Invert, double* R);

private:
    // One addition of the sample order: a sample's weight when it is white,
    // or the count of a whole byte's white samples times 255.
    struct TStep {
        int64_t At;  // the sample, or the byte
        double Weight;
        bool Byte;
    };
    // A column's samples [Lo, Hi): the first reaching in from the column
    // before (HasLeft), then whole ones (bytes [ByteLo, ByteHi) among them,
    // counted at once), the last reaching out into the next (HasRight).
    // A column whose additions do not take that shape replays them.
    struct TColumn {
        int64_t Lo = 0, Hi = 0;
        int64_t ByteLo = 0, ByteHi = 0;
        double LeftPart = 0, RightPart = 0;
        bool HasLeft = false, HasRight = false;
        bool Replay = false;
        // Nothing reaches in, and the samples fit one word: summed inline.
        bool Plain = false;
        size_t StepsBegin = 0, StepsEnd = 0;
    };
    static double ReplaySum(const std::vector<TStep>& Steps, size_t Begin, size_t End,
                            const uint8_t* Bits, bool AllWhite);
    double ColumnSum(const TColumn& C, double White) const;
    uint64_t CountRange(int64_t Lo, int64_t Hi) const;

    int64_t FW, FOW;
    bool FOneToOne = false;  // every column one whole sample
    std::vector<TColumn> FColumns;
    std::vector<TStep> FReplay;  // the steps of the columns that replay them
    std::vector<double> FWhite;  // every column's sum over a white row
    std::vector<uint8_t> FRow;   // the row as 1 = white, padded for word reads
};

}  // namespace velmo
