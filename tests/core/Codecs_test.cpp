// Stream codecs: Flate with predictors, LZW, ASCII85, RunLength, ASCIIHex.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "core/ASCII85.h"
#include "core/Filters.h"
#include "core/Flate.h"
#include "core/LZW.h"
#include "tests/core/CodecTestHelpers.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
using namespace vpltest;

namespace {

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

}  // namespace

TEST(Flate, StoredAbcBytesAndRoundTrips) {
    EXPECT_EQ(Hex(FlateCompressStored("abc")), "78 01 01 03 00 FC FF 61 62 63 02 4D 01 27");
    EXPECT_EQ(FlateDecompress(FlateCompressStored("abc")), "abc");
    EXPECT_EQ(FlateCompressStored(""), "");
    EXPECT_EQ(FlateDecompress(""), "");
    EXPECT_EQ(FlateDecompress("this is not zlib data"), "");
    const std::string big = RandomBytes(70000, 1);
    EXPECT_EQ(FlateDecompress(FlateCompressStored(big)), big);
    for (int level = 0; level <= 3; ++level)
        EXPECT_EQ(FlateDecompress(FlateCompressLevel(big, level)), big) << level;
    EXPECT_EQ(FlateCompress(""), "");
}

TEST(Flate, WriterOfPiecesGivesTheStreamOfThemJoined) {
    // Text that compresses well and bytes that do not (their stream
    // outgrows the writer's first buffer), cut at various places.
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "row " + std::to_string(i % 37) + " of samples; ";
    const std::string noise = RandomBytes(300000, 11);
    struct TCase {
        const char* name;
        const std::string* data;
        std::vector<std::size_t> cuts;  // piece lengths, the rest last
    };
    const TCase cases[] = {
        {"whole text", &text, {}},
        {"text in single bytes first", &text, std::vector<std::size_t>(300, 1)},
        {"text with empty pieces", &text, {0, 5000, 0, 0, 17}},
        {"noise in pieces across buffer growth", &noise, {70001, 70001, 1, 65536}},
        {"nothing", nullptr, {}},
    };
    for (const TCase& c : cases) {
        const std::string data = c.data ? *c.data : std::string();
        TFlateWriter w;
        std::size_t at = 0;
        for (std::size_t n : c.cuts) {
            w.Add(std::string_view(data).substr(at, n));
            at = std::min(data.size(), at + n);
        }
        w.Add(std::string_view(data).substr(at));
        const std::string z = w.Finish();
        EXPECT_EQ(z, FlateCompress(data)) << c.name;
        EXPECT_EQ(FlateDecompress(z), data) << c.name;
    }
}

// Rows of one pixel repeated are written as blocks of their own between
// the compressor's; the stream must inflate, its check value included, to
// the very bytes, whatever comes before and after them.
TEST(Flate, RepeatedRowsAmongPiecesInflateToTheirBytes) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "glyph " + std::to_string(i % 53) + " at " + std::to_string(i) + "; ";
    const std::string noise = RandomBytes(90000, 5);
    struct TRows {
        uint8_t lead;
        std::vector<uint8_t> pixel;
        uint64_t pixels, rows;
    };
    // An operation: a piece for Add (data != nullptr) or rows.
    struct TOp {
        const std::string* data;
        TRows rows;
    };
    const TRows white{0, {255, 255, 255}, 612, 40};
    const TRows grey1{0, {128}, 5000, 3};
    const TRows rgba{2, {1, 2, 3, 4}, 300, 7};
    const TRows two{0, {9, 8}, 130, 2};            // 258 bytes of matches a row
    const TRows oneShort{0, {7}, 2, 5};           // a byte after the pixel: a literal
    const TRows twoShort{0, {7}, 3, 5};           // two bytes: literals
    const TRows single{0, {200, 100, 50}, 1, 9};  // no match at all
    const TRows wide{0, {10, 20, 30}, 12000, 6};  // rows longer than the window
    const TRows odd{0, {1, 2, 3}, 88, 3};         // 261 bytes: 258 would leave 3
    const TRows odd2{0, {1, 2, 3}, 87, 1};        // 258 bytes after the pixel
    const TRows odd3{0, {5}, 260, 1};             // 259: not 258 and a byte
    struct TCase {
        const char* name;
        std::vector<TOp> ops;
    };
    const TCase cases[] = {
        {"rows only", {{nullptr, white}}},
        {"rows first, text after", {{nullptr, white}, {&text, {}}}},
        {"text, rows, text", {{&text, {}}, {nullptr, white}, {&text, {}}}},
        {"text, rows at the end", {{&text, {}}, {nullptr, wide}}},
        {"runs of other colours in a row",
         {{nullptr, white}, {nullptr, grey1}, {nullptr, rgba}, {&noise, {}}, {nullptr, white}}},
        {"short and odd rows",
         {{nullptr, two}, {&text, {}}, {nullptr, oneShort}, {nullptr, twoShort}, {nullptr, single},
          {&noise, {}}, {nullptr, odd}, {nullptr, odd2}, {nullptr, odd3}, {&text, {}}}},
        {"wide rows between noise", {{&noise, {}}, {nullptr, wide}, {&noise, {}}, {nullptr, wide}}},
    };
    for (const TCase& c : cases) {
        TFlateWriter w;
        std::string expected;
        for (const TOp& op : c.ops) {
            if (op.data) {
                w.Add(*op.data);
                expected += *op.data;
                continue;
            }
            const TRows& r = op.rows;
            w.AddRepeatedRows(r.lead, r.pixel.data(), int(r.pixel.size()), r.pixels, r.rows);
            std::string row(1, char(r.lead));
            for (uint64_t i = 0; i < r.pixels; ++i) row.append(r.pixel.begin(), r.pixel.end());
            for (uint64_t i = 0; i < r.rows; ++i) expected += row;
        }
        const std::string z = w.Finish();
        const std::optional<std::string> back = vpltest::ZlibInflate(z, expected.size());
        ASSERT_TRUE(back.has_value()) << c.name;
        EXPECT_TRUE(*back == expected) << c.name;
    }
}

TEST(Flate, TruncatedStreamGivesPrefix) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + "\n";
    const std::string z = FlateCompress(text);
    const std::string half = FlateDecompress(z.substr(0, z.size() / 2));
    ASSERT_FALSE(half.empty());
    EXPECT_LT(half.size(), text.size());
    EXPECT_EQ(text.compare(0, half.size(), half), 0);
    // A damaged byte in the middle still gives output from before it.
    std::string damaged = z;
    damaged[damaged.size() / 2] ^= 0x55;
    EXPECT_FALSE(FlateDecompress(damaged).empty());
}

// Font programs and images are met whose streams end in a wrong Adler-32
// check value, or stop before it: everything before the check is the data.
TEST(Flate, WrongOrMissingCheckValueKeepsEveryByte) {
    const std::string text = RandomBytes(5000, 7) + std::string(20000, 'x');
    for (int level = 0; level <= 3; ++level) {
        const std::string z = FlateCompressLevel(text, level);
        std::string wrong = z;
        wrong[wrong.size() - 2] ^= 0x21;
        EXPECT_EQ(FlateDecompress(wrong), text) << "wrong check value, level " << level;
        for (size_t cut = 1; cut <= 4; ++cut)
            EXPECT_EQ(FlateDecompress(z.substr(0, z.size() - cut)), text)
                << cut << " bytes of the check value missing, level " << level;
    }
}

TEST(Flate, LargeExpansionIsLinear) {
    // About 200 KB that inflate to 200 MB: the output doubles as it grows.
    const std::string zeros(200u << 20, '\0');
    const std::string z = FlateCompressLevel(zeros, 1);
    const double t0 = vpltest::ThreadSeconds();
    const std::string back = FlateDecompress(z);
    const double secs = vpltest::ThreadSeconds() - t0;
    EXPECT_EQ(back.size(), zeros.size());
    EXPECT_TRUE(back == zeros);
    EXPECT_LT(secs, 20.0);
}

// A stream that inflates to many times the first guess of its size is
// inflated into one buffer of its final size: the memory it touches (each
// page faulted in) stays near its output, not the sum of a buffer of every
// size on the way to it. The same bytes come out of a stream that ends
// exactly there, of one cut short and of one damaged past the guess.
TEST(Flate, LargeOutputTouchesLittleMoreMemoryThanItself) {
    std::string text;
    text.reserve(size_t(24) << 20);
    for (int i = 0; text.size() < (size_t(24) << 20); ++i)
        text += "0 0 m " + std::to_string(i % 613) + " 9 l S\n";
    const std::string z = FlateCompressLevel(text, 1);
    ASSERT_LT(z.size() * 20, text.size());
    const long pageKB = sysconf(_SC_PAGESIZE) / 1024;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    {
        const std::string back = FlateDecompress(z);
        getrusage(RUSAGE_SELF, &after);
        EXPECT_TRUE(back == text);
    }
    const long outputPages = long(text.size() / 1024) / pageKB;
    EXPECT_LT(after.ru_minflt - before.ru_minflt, outputPages * 3 / 2)
        << "pages faulted in, the output being " << outputPages << " pages";
    // Cut short or damaged after the first guess of the size: the bytes
    // before the cut or the damage, as before.
    const std::string cut = FlateDecompress(z.substr(0, z.size() * 3 / 4));
    EXPECT_GT(cut.size(), z.size() * 4);
    EXPECT_EQ(text.compare(0, cut.size(), cut), 0);
    std::string damaged = z;
    damaged[damaged.size() * 3 / 4] ^= 0x55;
    const std::string partial = FlateDecompress(damaged);
    EXPECT_GT(partial.size(), z.size() * 4);
    EXPECT_EQ(text.compare(0, std::min(partial.size(), text.size()) / 2, partial, 0,
                           std::min(partial.size(), text.size()) / 2),
              0);
}

struct PredictorCase {
    const char* name;
    int predictor, colors, bpc, columns;
    std::string raw;       // inflated, predicted data
    std::string expected;  // after undoing the predictor
};

TEST(Flate, PredictorVectors) {
    const std::vector<PredictorCase> cases = {
        {"png up, first row left alone", 12, 1, 8, 2, Bytes({2, 1, 2, 2, 1, 1}),
         Bytes({1, 2, 2, 3})},
        {"png sub, 4-bit rgb pixel distance 2", 15, 3, 4, 2, Bytes({1, 0x12, 0x34, 0x01}),
         Bytes({0x12, 0x34, 0x13})},
        {"png sub 8-bit", 10, 1, 8, 3, Bytes({1, 5, 1, 1}), Bytes({5, 6, 7})},
        {"png average", 11, 1, 8, 2, Bytes({0, 10, 20, 3, 1, 1}), Bytes({10, 20, 6, 14})},
        {"png paeth", 13, 1, 8, 2, Bytes({0, 10, 20, 4, 1, 1}), Bytes({10, 20, 11, 21})},
        {"png unknown tag keeps row", 12, 1, 8, 2, Bytes({7, 9, 9}), Bytes({9, 9})},
        {"png short last row padded", 12, 1, 8, 3, Bytes({0, 1, 2, 3, 2, 1}),
         Bytes({1, 2, 3, 2, 2, 3})},
        {"png 16-bit distance 2", 10, 1, 16, 2, Bytes({1, 1, 2, 1, 1}), Bytes({1, 2, 2, 3})},
        {"tiff rgb", 2, 3, 8, 2, Bytes({0x10, 0x20, 0x30, 1, 1, 1}),
         Bytes({0x10, 0x20, 0x30, 0x11, 0x21, 0x31})},
        {"tiff 1-bit", 2, 1, 1, 8, Bytes({0b01000000}), Bytes({0b01111111})},
        {"tiff 4-bit gray wraps", 2, 1, 4, 4, Bytes({0xF1, 0x11}), Bytes({0xF0, 0x12})},
        {"tiff 2-bit two colours", 2, 2, 2, 2, Bytes({0b01100101}), Bytes({0b01101011})},
        {"tiff 16-bit", 2, 1, 16, 2, Bytes({0x00, 0xFF, 0x00, 0x02}),
         Bytes({0x00, 0xFF, 0x01, 0x01})},
        {"tiff 12 components", 2, 12, 8, 2,
         Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
         Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})},
        {"predictor 5 passes rows, pads", 5, 1, 8, 2, Bytes({1, 2, 3}), Bytes({1, 2, 3, 0})},
    };
    for (const auto& c : cases) {
        TPDFFlateParms p;
        p.Predictor = c.predictor;
        p.Colors = c.colors;
        p.BitsPerComponent = c.bpc;
        p.Columns = c.columns;
        EXPECT_EQ(Hex(FlateDecompressWithPredictor(FlateCompress(c.raw), p)), Hex(c.expected))
            << c.name;
    }
}

// TIFF predictor 2 over packed samples, one sample at a time: the reference
// for the padded rows below.
std::string ReferenceTiff(std::string row, int colors, int bpc, std::uint64_t samples) {
    auto bit = [&](std::uint64_t p) { return (std::uint8_t(row[p / 8]) >> (7 - p % 8)) & 1; };
    std::vector<std::uint64_t> last(std::size_t(colors), 0);
    for (std::uint64_t s = 0; s < samples; ++s) {
        std::uint64_t v = 0;
        for (int b = 0; b < bpc; ++b) v = v << 1 | bit(s * bpc + b);
        v = (v + last[s % colors]) & ((std::uint64_t(1) << bpc) - 1);
        last[s % colors] = v;
        for (int b = 0; b < bpc; ++b) {
            const std::uint64_t p = s * bpc + b;
            const char m = char(0x80 >> (p % 8));
            row[p / 8] = ((v >> (bpc - 1 - b)) & 1) ? char(row[p / 8] | m) : char(row[p / 8] & ~m);
        }
    }
    return row;
}

TEST(Flate, TiffPaddedRowRepeatsTheLastPixel) {
    // A row much wider than its data: past the data every pixel repeats the
    // last one, up to the end of the samples; the bits after them stay 0.
    struct Case {
        int colors, bpc, columns;
    };
    for (const Case& c : std::vector<Case>{
             {3, 1, 4001}, {1, 2, 999}, {5, 4, 777}, {3, 12, 501}, {2, 32, 300}, {47, 2, 333}}) {
        const std::string data = RandomBytes(13, unsigned(c.colors * 100 + c.bpc));
        const std::size_t rowBytes = (std::size_t(c.colors) * c.bpc * c.columns + 7) / 8;
        std::string padded = data;
        padded.resize(rowBytes, '\0');
        TPDFFlateParms p;
        p.Predictor = 2;
        p.Colors = c.colors;
        p.BitsPerComponent = c.bpc;
        p.Columns = c.columns;
        EXPECT_EQ(FlateDecompressWithPredictor(FlateCompress(data), p),
                  ReferenceTiff(padded, c.colors, c.bpc, std::uint64_t(c.columns) * c.colors))
            << c.colors << " colours, " << c.bpc << " bits, " << c.columns << " columns";
    }
    // A few bytes padded to a row of about 12 MB stay quick; a row of about
    // 200 MB is wider than any image and refused.
    TPDFFlateParms wide;
    wide.Predictor = 2;
    wide.Colors = 47;
    wide.BitsPerComponent = 2;
    wide.Columns = 1 << 20;
    const double start = vpltest::ThreadSeconds();
    const std::string out = FlateDecompressWithPredictor(FlateCompress("\x9c\xe3"), wide);
    EXPECT_EQ(out.size(), (std::size_t(47) * 2 * (1 << 20) + 7) / 8);
    EXPECT_LT(vpltest::ThreadSeconds() - start, 10);
    wide.Columns = 1 << 24;
    EXPECT_EQ(FlateDecompressWithPredictor(FlateCompress("\x9c\xe3"), wide), "");
}

TEST(Flate, BadPredictorParametersFail) {
    const std::string z = FlateCompress(Bytes({2, 1, 2, 2, 1, 1}));
    struct Bad {
        int colors, bpc, columns;
    };
    for (const Bad& b : std::vector<Bad>{{0, 8, 2},
                                         {1, 0, 2},
                                         {1, 8, 0},
                                         {-1, 8, 2},
                                         {1, -8, 2},
                                         {1, 8, -2},
                                         {100000, 8, 2},
                                         {1, 8, 2147483647},
                                         {256, 32, 2147483647}}) {
        for (int predictor : {2, 12}) {
            TPDFFlateParms p;
            p.Predictor = predictor;
            p.Colors = b.colors;
            p.BitsPerComponent = b.bpc;
            p.Columns = b.columns;
            EXPECT_EQ(FlateDecompressWithPredictor(z, p), "")
                << predictor << " " << b.colors << " " << b.bpc << " " << b.columns;
        }
    }
}

TEST(Flate, Paeth) {
    EXPECT_EQ(PaethPredictor(10, 20, 10), 20);
    EXPECT_EQ(PaethPredictor(10, 20, 20), 10);
    EXPECT_EQ(PaethPredictor(10, 10, 10), 10);
    EXPECT_EQ(PaethPredictor(0, 100, 255), 0);
    EXPECT_EQ(PaethPredictor(200, 50, 100), 200);  // ties go to the left
}

TEST(LZW, ClassicExample) {
    TPDFLZWDecompressor d;
    d.SetFillOrder(foTop);
    d.SetEarlyChange(true);
    d.SetInitialCodeSize(9);
    EXPECT_EQ(Hex(d.Decompress(Bytes({0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01}))),
              "2D 2D 2D 2D 2D 41 2D 2D 2D 42");
    // A second input on the same object decodes from a fresh table.
    EXPECT_EQ(Hex(d.Decompress(Bytes({0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01}))),
              "2D 2D 2D 2D 2D 41 2D 2D 2D 42");
}

TEST(LZW, WidthChangesAtEntry510Or511) {
    // The first code makes no entry; each later literal code makes entry
    // 258, 259, ... Code k (1-based after the first) makes entry 257 + k.
    struct Case {
        bool early;
        int nineBitCodes;  // literal codes written 9 bits wide after the first
    };
    for (const Case c : {Case{true, 253}, Case{false, 254}}) {
        CodeWriter w;
        std::string expected;
        w.Put(256, 9);
        w.Put('A', 9);
        expected += 'A';
        for (int i = 0; i < c.nineBitCodes; ++i) {
            w.Put('a' + i % 26, 9);
            expected += static_cast<char>('a' + i % 26);
        }
        for (int i = 0; i < 10; ++i) {
            w.Put('0' + i, 10);
            expected += static_cast<char>('0' + i);
        }
        w.Put(257, 10);
        const std::string data = w.Finish();
        TPDFLZWDecompressor d;
        d.SetEarlyChange(c.early);
        EXPECT_EQ(d.Decompress(data), expected) << "early " << c.early;
        d.SetEarlyChange(!c.early);
        EXPECT_NE(d.Decompress(data), expected) << "early " << !c.early;
    }
}

TEST(LZW, BottomFillOrderAndDefinedCodes) {
    // Codes 65 66 258 (AB, defined as the code being made) 259, LSB first.
    TPDFLZWDecompressor d;
    d.SetFillOrder(foBottom);
    std::string out;
    std::vector<unsigned> codes = {256, 65, 66, 258, 260, 257};
    unsigned long long acc = 0;
    int bits = 0;
    for (unsigned c : codes) {
        acc |= static_cast<unsigned long long>(c) << bits;
        bits += 9;
        while (bits >= 8) {
            out += static_cast<char>(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits) out += static_cast<char>(acc & 0xFF);
    // 65 -> A; 66 -> B (258 = AB); 258 -> AB (259 = BA); 260 is the code being
    // defined: ABA (260 = ABA).
    EXPECT_EQ(d.Decompress(out), "ABABABA");
}

TEST(LZW, InitialCodeSizeIsBounded) {
    const std::string data = LzwLiterals("hello");
    for (unsigned size : {0u, 1u, 13u, 32u, 40u, 4000000000u}) {
        TPDFLZWDecompressor d;
        d.SetInitialCodeSize(size);
        EXPECT_EQ(d.Decompress(data), "") << size;
    }
    TPDFLZWDecompressor d;
    EXPECT_EQ(d.Decompress(data), "hello");
}

TEST(LZW, PredictorsAfterDecoding) {
    struct Case {
        const char* name;
        int predictor, colors, bpc, columns;
        std::string raw, expected;
    };
    const std::vector<Case> cases = {
        {"png up", 12, 1, 8, 2, Bytes({2, 1, 2, 2, 1, 1}), Bytes({1, 2, 2, 3})},
        {"tiff rgb", 2, 3, 8, 2, Bytes({0x10, 0x20, 0x30, 1, 1, 1}),
         Bytes({0x10, 0x20, 0x30, 0x11, 0x21, 0x31})},
        {"tiff 4-bit, partial row kept", 2, 1, 4, 4, Bytes({0xF1, 0x11, 0x77}),
         Bytes({0xF0, 0x12, 0x77})},
        {"tiff bpc 0 counts as 8", 2, 1, 0, 2, Bytes({1, 1, 2, 2}), Bytes({1, 2, 2, 4})},
    };
    for (const auto& c : cases) {
        TPDFLZWParms p;
        p.Predictor = c.predictor;
        p.Colors = c.colors;
        p.BitsPerComponent = c.bpc;
        p.Columns = c.columns;
        TPDFLZWDecompressor d;
        EXPECT_EQ(Hex(d.Decompress(LzwLiterals(c.raw), p)), Hex(c.expected)) << c.name;
    }
    TPDFLZWParms bad;
    bad.Predictor = 12;
    bad.Colors = 1;
    bad.Columns = 0;
    TPDFLZWDecompressor d;
    EXPECT_EQ(d.Decompress(LzwLiterals("abc"), bad), "");
}

TEST(LZW, FullTableWithoutClearStaysBounded) {
    // Thousands of codes naming the last table slot, with no clear code: the
    // output grows linearly with the input.
    CodeWriter w;
    w.Put(256, 9);
    w.Put('x', 9);
    unsigned next = 258, width = 9;
    auto put = [&](unsigned code) {
        w.Put(code, width);
        if (next < 4095) {
            if (next == (1u << width) - 2 && width < 12) ++width;
            ++next;
        }
    };
    for (int i = 0; i < 3837; ++i) put('x');
    for (int i = 0; i < 20000; ++i) put(4095);
    put(257);
    TPDFLZWDecompressor d;
    d.SetEarlyChange(true);
    const std::string out = d.Decompress(w.Finish());
    EXPECT_GT(out.size(), 3838u);
    EXPECT_LT(out.size(), 20000u * 4096u);
}

TEST(ASCII85, DecodeVectors) {
    struct Case {
        std::string in, hex;
    };
    for (const Case& c : std::vector<Case>{
             {"9jqo^~>", "4D 61 6E 20"},
             {"9jqo~>", "4D 61 6E"},
             {"9jqo^ ~>\r\n", "4D 61 6E 20"},
             {"9j\nqo\t^~>", "4D 61 6E 20"},
             {"z~>", "00 00 00 00"},
             {"!!~>", "00"},
             {"!~>", ""},
             {"~>", ""},
             {"", ""},
             {"s8W-!~>", "FF FF FF FF"},
             {"uuuuu~>", "00 00 00 00"},         // above 2^32 - 1
             {"9jqo^", "4D 61 6E 20"},           // no end mark: decoded to the end
             {"9jqo^~>9jqo^~>", "4D 61 6E 20"},  // nothing after the end mark
             {"9jqo^9j~qo^", "4D 61 6E 20 4D"},  // a lone '~' ends the data too
         }) {
        EXPECT_EQ(Hex(DecodeASCII85(c.in)), c.hex) << c.in;
    }
}

TEST(ASCII85, EncodeVectorsAndRoundTrip) {
    EXPECT_EQ(EncodeASCII85(std::string(4, '\0')), "z~>");
    EXPECT_EQ(EncodeASCII85(""), "~>");
    EXPECT_EQ(EncodeASCII85(std::string(1, '\0')), "!!~>");
    EXPECT_EQ(EncodeASCII85("Man "), "9jqo^~>");
    // 'z' stands only for a whole zero group: a group ending in "!!" followed
    // by two zero bytes ("!!!") must not collapse into 'z'.
    const std::string tricky = Bytes({0x00, 0x00, 0x1C, 0x39, 0x00, 0x00});
    EXPECT_EQ(EncodeASCII85(tricky), "!!\"!!!!!~>");
    EXPECT_EQ(DecodeASCII85(EncodeASCII85(tricky)), tricky);
    EXPECT_EQ(EncodeASCII85(std::string(5, '\0')), "z!!~>");
    for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 57u, 1000u}) {
        std::string data = RandomBytes(n, static_cast<unsigned>(n));
        for (std::size_t i = 0; i < n; i += 7) data[i] = 0;
        const std::string enc = EncodeASCII85(data);
        EXPECT_EQ(DecodeASCII85(enc), data) << n;
        std::size_t lineStart = 0;
        for (std::size_t p = enc.find("\r\n"); p != std::string::npos;
             p = enc.find("\r\n", lineStart)) {
            EXPECT_LE(p - lineStart, 75u);
            lineStart = p + 2;
        }
    }
}

TEST(RunLength, Vectors) {
    EXPECT_EQ(DecodeRunLength(Bytes({0x02, 0x41, 0x42, 0x43, 0xFD, 0x5A, 0x80, 0x41})), "ABCZZZZ");
    EXPECT_EQ(DecodeRunLength(""), "");
    EXPECT_EQ(DecodeRunLength(Bytes({0x05, 0x41, 0x42})), "AB");  // literal cut short
    EXPECT_EQ(DecodeRunLength(Bytes({0x81})), "");                // run without its byte
    EXPECT_EQ(DecodeRunLength(Bytes({0x81, 0x41})), std::string(128, 'A'));
    // Long runs grow the buffer without a copy per run.
    std::string runs;
    for (int i = 0; i < 100000; ++i) runs += Bytes({0x81, 'x'});
    EXPECT_EQ(DecodeRunLength(runs).size(), 12800000u);
}

TEST(ASCIIHex, Vectors) {
    EXPECT_EQ(Hex(DecodeASCIIHex("41 42\n4>")), "41 42 40");
    EXPECT_EQ(DecodeASCIIHex(">"), "");
    EXPECT_EQ(Hex(DecodeASCIIHex("4a4B")), "4A 4B");
    EXPECT_EQ(Hex(DecodeASCIIHex("GZ41")), "00 41");  // a pair that is not hex
    EXPECT_EQ(Hex(DecodeASCIIHex("41>42")), "41");    // nothing after the end mark
}

TEST(Codecs, RandomInputNeverCrashes) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::string data = RandomBytes(1 + rng() % 3000, rng());
        (void)FlateDecompress(data);
        (void)DecodeASCII85(data);
        (void)DecodeRunLength(data);
        (void)DecodeASCIIHex(data);
        for (bool early : {false, true})
            for (auto order : {foTop, foBottom}) {
                TPDFLZWDecompressor d;
                d.SetEarlyChange(early);
                d.SetFillOrder(order);
                d.SetInitialCodeSize(2 + rng() % 11);
                TPDFLZWParms p;
                p.Predictor = (round % 2) ? 2 : 12;
                p.Colors = 1 + rng() % 4;
                p.BitsPerComponent = 1 << (rng() % 5);
                p.Columns = 1 + rng() % 50;
                (void)d.Decompress(data, p);
            }
        TPDFFlateParms p;
        p.Predictor = 10 + rng() % 5;
        p.Colors = 1 + rng() % 4;
        p.BitsPerComponent = 1 << (rng() % 5);
        p.Columns = 1 + rng() % 50;
        (void)FlateDecompressWithPredictor(FlateCompress(data), p);
        p.Predictor = 2;
        (void)FlateDecompressWithPredictor(FlateCompress(data), p);
    }
}
