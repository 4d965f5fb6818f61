#include "tests/support/PngDigest.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/TestSupport.h"

namespace vpltest {
namespace {

std::uint32_t BigEndian32(const std::string& B, std::size_t At) {
    return std::uint32_t(std::uint8_t(B[At])) << 24 | std::uint32_t(std::uint8_t(B[At + 1])) << 16 |
           std::uint32_t(std::uint8_t(B[At + 2])) << 8 | std::uint32_t(std::uint8_t(B[At + 3]));
}

bool IsLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

// What a strict reading found: a fault (empty if none) and, where the image
// could be decoded here, the bytes to digest.
struct TReading {
    std::string fault;
    std::string image;
};

// The rows of the image data with their filters undone, or a fault.
TReading Unfilter(const std::string& Rows, std::size_t Stride, std::uint32_t H, int Bpp,
                  std::string Image) {
    std::string Prior(Stride, '\0'), Row(Stride, '\0');
    for (std::uint32_t Y = 0; Y < H; ++Y) {
        const char* In = Rows.data() + std::size_t(Y) * (Stride + 1);
        const int Filter = std::uint8_t(In[0]);
        if (Filter > 4) return {"filter", {}};
        for (std::size_t X = 0; X < Stride; ++X) {
            const int A = X >= std::size_t(Bpp) ? std::uint8_t(Row[X - std::size_t(Bpp)]) : 0;
            const int Up = std::uint8_t(Prior[X]);
            const int C = X >= std::size_t(Bpp) ? std::uint8_t(Prior[X - std::size_t(Bpp)]) : 0;
            int Predicted = 0;
            switch (Filter) {
                case 1: Predicted = A; break;
                case 2: Predicted = Up; break;
                case 3: Predicted = (A + Up) / 2; break;
                case 4: {
                    const int P = A + Up - C, PA = std::abs(P - A), PB = std::abs(P - Up),
                              PC = std::abs(P - C);
                    Predicted = PA <= PB && PA <= PC ? A : PB <= PC ? Up : C;
                    break;
                }
                default: break;
            }
            Row[X] = char(std::uint8_t(In[1 + X]) + Predicted);
        }
        Image += Row;
        Prior.swap(Row);
    }
    return {{}, std::move(Image)};
}

// Reads a PNG (the signature checked by the caller) as a strict reader
// does: every chunk whole with its CRC, IHDR first and valid, the image
// data in consecutive chunks holding one zlib stream (its checksum right,
// nothing after it) of exactly the rows the header gives, IEND last with
// nothing after it.
TReading ReadPng(const std::string& B) {
    std::string Chunks, Data;
    std::uint32_t W = 0, H = 0;
    int Depth = 0, Colour = 0, Interlace = 0;
    bool SeenIhdr = false, SeenPlte = false, SeenIend = false;
    int IdatState = 0;  // 0 none yet, 1 in the run, 2 after it
    std::size_t At = 8;
    while (At < B.size()) {
        if (SeenIend) return {"after-iend", {}};
        if (B.size() - At < 12) return {"truncated", {}};
        const std::uint32_t Len = BigEndian32(B, At);
        if (Len > 0x7fffffffu || Len > B.size() - At - 12) return {"truncated", {}};
        const std::string Type = B.substr(At + 4, 4);
        if (!std::all_of(Type.begin(), Type.end(), IsLetter)) return {"chunk-type", {}};
        const uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(B.data() + At + 4), uInt(Len + 4));
        if (Crc != BigEndian32(B, At + 8 + Len)) return {"crc", {}};
        if (!SeenIhdr && Type != "IHDR") return {"chunk-order", {}};
        if (Type == "IHDR") {
            if (SeenIhdr || Len != 13) return {"ihdr", {}};
            SeenIhdr = true;
            W = BigEndian32(B, At + 8);
            H = BigEndian32(B, At + 12);
            Depth = std::uint8_t(B[At + 16]);
            Colour = std::uint8_t(B[At + 17]);
            Interlace = std::uint8_t(B[At + 20]);
            const bool DepthOk =
                Colour == 0   ? (Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8 || Depth == 16)
                : Colour == 3 ? (Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8)
                : (Colour == 2 || Colour == 4 || Colour == 6) && (Depth == 8 || Depth == 16);
            if (W == 0 || H == 0 || W > 0x7fffffffu || H > 0x7fffffffu || !DepthOk ||
                B[At + 18] != 0 || B[At + 19] != 0 || Interlace > 1)
                return {"ihdr", {}};
        } else if (Type == "IDAT") {
            if (IdatState == 2) return {"chunk-order", {}};
            if (Colour == 3 && !SeenPlte) return {"chunk-order", {}};
            IdatState = 1;
            Data.append(B, At + 8, Len);
        } else {
            if (IdatState == 1) IdatState = 2;
            if (Type == "PLTE") {
                if (SeenPlte || IdatState != 0 || Len == 0 || Len % 3 != 0) return {"plte", {}};
                SeenPlte = true;
            } else if (Type == "IEND") {
                if (Len != 0) return {"iend", {}};
                SeenIend = true;
            } else if (!IsLetter(Type[0]) || (Type[0] & 0x20) == 0) {
                return {"unknown-critical-chunk", {}};
            }
            Chunks.append(B, At + 4, 4 + std::size_t(Len));
        }
        At += 12 + std::size_t(Len);
    }
    if (!SeenIhdr) return {"truncated", {}};
    if (!SeenIend) return {"no-iend", {}};
    if (IdatState == 0) return {"no-idat", {}};
    if (Colour == 3 && !SeenPlte) return {"plte", {}};

    const int Channels = Colour == 2 ? 3 : Colour == 4 ? 2 : Colour == 6 ? 4 : 1;
    const std::uint64_t RowBits = std::uint64_t(Channels) * std::uint64_t(Depth);
    // The rows' bytes as the header gives them (each pass of an interlaced
    // image is a small image of its own).
    std::uint64_t Expected = 0;
    if (Interlace == 0) {
        Expected = (std::uint64_t(W) * RowBits + 7) / 8 * std::uint64_t(H) + H;
    } else {
        static const int kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
        static const int kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
        for (int P = 0; P < 7; ++P) {
            const std::uint64_t PW = W > std::uint32_t(kStart[P][0])
                                         ? (W - kStart[P][0] + kStep[P][0] - 1) / kStep[P][0] : 0;
            const std::uint64_t PH = H > std::uint32_t(kStart[P][1])
                                         ? (H - kStart[P][1] + kStep[P][1] - 1) / kStep[P][1] : 0;
            if (PW && PH) Expected += ((PW * RowBits + 7) / 8 + 1) * PH;
        }
    }
    // A page image of more than a gigabyte is no page this reads.
    if (Expected > (std::uint64_t(1) << 30)) return {"too-large", {}};
    // One byte more than the rows take, to see image data beyond them.
    std::string Rows(std::size_t(Expected) + 1, '\0');
    uLongf Size = uLongf(Rows.size());
    uLong Consumed = uLong(Data.size());
    const int Rc = uncompress2(reinterpret_cast<Bytef*>(Rows.data()), &Size,
                               reinterpret_cast<const Bytef*>(Data.data()), &Consumed);
    if (Rc == Z_BUF_ERROR && Size == Rows.size()) return {"image-data", {}};
    if (Rc != Z_OK) return {"zlib", {}};
    if (Consumed != Data.size()) return {"zlib", {}};
    if (Size != Expected) return {"image-data", {}};
    Rows.resize(Size);
    if (Depth > 8 || Interlace != 0) return {};  // whole, but not decoded here
    const std::size_t Stride = std::size_t((std::uint64_t(W) * RowBits + 7) / 8);
    const int Bpp = std::max(1, int(RowBits / 8));
    return Unfilter(Rows, Stride, H, Bpp, Chunks);
}

}  // namespace

std::string PageDigest(const std::string& Bytes) {
    if (Bytes.empty()) return "empty";
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (Bytes.size() < 8 || Bytes.compare(0, 8, kSignature, 8) != 0) return Sha256Hex(Bytes);
    const TReading R = ReadPng(Bytes);
    if (!R.fault.empty()) return "badpng:" + R.fault + ":" + Sha256Hex(Bytes);
    return Sha256Hex(R.image.empty() ? Bytes : R.image);
}

}  // namespace vpltest
