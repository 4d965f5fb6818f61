// The page-digest tool's digest of a PNG: the same pixels give the same
// digest however they are compressed and filtered, and every fault a strict
// reader refuses the file for gives another.
#include "tests/support/PngDigest.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace vpltest {
namespace {

std::string BigEndian(std::uint32_t V) {
    return {char(V >> 24), char(V >> 16), char(V >> 8), char(V)};
}

std::string Chunk(const std::string& Type, const std::string& Data) {
    const std::string Body = Type + Data;
    const uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(Body.data()), uInt(Body.size()));
    return BigEndian(std::uint32_t(Data.size())) + Body + BigEndian(std::uint32_t(Crc));
}

std::string Compress(const std::string& Raw, int Level) {
    uLongf Size = compressBound(uLong(Raw.size()));
    std::string Out(Size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(Out.data()), &Size,
                        reinterpret_cast<const Bytef*>(Raw.data()), uLong(Raw.size()), Level),
              Z_OK);
    Out.resize(Size);
    return Out;
}

constexpr int kW = 5, kH = 4;

std::string Pixel(int X, int Y) { return {char(X * 40), char(Y * 60), char((X + Y) * 20)}; }

// The rows of the 5 x 4 RGB test image, each with the given filter (0 none,
// 1 sub).
std::string Rows(int Filter) {
    std::string Out;
    for (int Y = 0; Y < kH; ++Y) {
        Out += char(Filter);
        for (int X = 0; X < kW; ++X) {
            std::string P = Pixel(X, Y);
            if (Filter == 1 && X > 0) {
                const std::string Left = Pixel(X - 1, Y);
                for (int C = 0; C < 3; ++C) P[C] = char(std::uint8_t(P[C]) - std::uint8_t(Left[C]));
            }
            Out += P;
        }
    }
    return Out;
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

std::string Ihdr() { return Chunk("IHDR", BigEndian(kW) + BigEndian(kH) + std::string("\x08\x02\0\0\0", 5)); }

std::string Png(const std::string& ImageData) {
    return kSignature + Ihdr() + Chunk("IDAT", ImageData) + Chunk("IEND", "");
}

TEST(PageDigest, TheSamePixelsGiveOneDigestHoweverCompressed) {
    const std::string A = Png(Compress(Rows(0), 9));
    const std::string Data = Compress(Rows(1), 1);
    // The image data split over two chunks, as writers do.
    const std::string B = kSignature + Ihdr() + Chunk("IDAT", Data.substr(0, 7)) +
                          Chunk("IDAT", Data.substr(7)) + Chunk("IEND", "");
    ASSERT_NE(A, B);
    EXPECT_EQ(PageDigest(A), PageDigest(B));
    EXPECT_EQ(PageDigest(A).size(), 64u) << PageDigest(A);
    // Other pixels, another digest.
    std::string Other = Rows(0);
    Other[5] ^= 1;
    EXPECT_NE(PageDigest(Png(Compress(Other, 9))), PageDigest(A));
    EXPECT_EQ(PageDigest(""), "empty");
    EXPECT_EQ(PageDigest("text"), Sha256Hex("text"));
}

TEST(PageDigest, EveryFaultAStrictReaderRefusesChangesTheDigest) {
    const std::string Data = Compress(Rows(0), 9);
    const std::string Good = Png(Data);
    const std::string GoodDigest = PageDigest(Good);
    auto FlipAt = [&](size_t At) {
        std::string B = Good;
        B[At] = char(B[At] ^ 0x01);
        return B;
    };
    const size_t IhdrAt = 8, IdatAt = 8 + 25, IendAt = Good.size() - 12;
    std::string BadAdler = Data;
    BadAdler.back() = char(BadAdler.back() ^ 1);
    std::string Short = Rows(0);
    Short.resize(Short.size() - 3);
    const struct {
        const char* name;
        std::string bytes;
        const char* fault;
    } kCases[] = {
        {"IHDR's CRC", FlipAt(IhdrAt + 8 + 13), "crc"},
        {"a byte of IHDR (CRC not made again)", FlipAt(IhdrAt + 8 + 2), "crc"},
        {"IDAT's CRC", FlipAt(IdatAt + 8 + Data.size()), "crc"},
        {"IEND's CRC", FlipAt(Good.size() - 1), "crc"},
        {"bytes after IEND", Good + "junk", "after-iend"},
        {"a chunk after IEND", Good + Chunk("tEXt", "a\0b"), "after-iend"},
        {"no IEND", Good.substr(0, IendAt), "no-iend"},
        {"cut inside a chunk", Good.substr(0, IdatAt + 20), "truncated"},
        {"the zlib checksum", Png(BadAdler), "zlib"},
        {"data after the zlib stream", Png(Data + "xx"), "zlib"},
        {"fewer rows than the header gives", Png(Compress(Short, 9)), "image-data"},
        {"more rows than the header gives", Png(Compress(Rows(0) + Rows(0).substr(0, 16), 9)),
         "image-data"},
        {"a filter type past 4",
         Png(Compress(std::string(1, '\x05') + Rows(0).substr(1), 9)), "filter"},
        {"no IHDR first", kSignature + Chunk("IDAT", Data) + Chunk("IEND", ""), "chunk-order"},
        {"no image data", kSignature + Ihdr() + Chunk("IEND", ""), "no-idat"},
        {"image data split by another chunk",
         kSignature + Ihdr() + Chunk("IDAT", Data.substr(0, 7)) + Chunk("tEXt", "a\0b") +
             Chunk("IDAT", Data.substr(7)) + Chunk("IEND", ""),
         "chunk-order"},
    };
    for (const auto& C : kCases) {
        const std::string D = PageDigest(C.bytes);
        EXPECT_NE(D, GoodDigest) << C.name;
        EXPECT_EQ(D, std::string("badpng:") + C.fault + ":" + Sha256Hex(C.bytes)) << C.name;
    }
}

}  // namespace
}  // namespace vpltest
