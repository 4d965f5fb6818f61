// The LZSS coder with an adaptive Huffman code that packs skin archives and
// packed INI files: a 4,096-byte ring pre-filled with spaces, matches of 3 to
// 60 bytes, 314 symbols and a prefix code for the upper six bits of each
// distance. The bit stream is the one LHA archives call "-lh1-".
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/files/Stream.h"
#include "velmopdf/Errors.h"

namespace velmo {

class ElzhException : public EVelmoError {
public:
    explicit ElzhException(const std::string& Message) : EVelmoError(Message, ekDamagedData) {}
};

// Byte callbacks of the codec: move up to NBytes bytes and report how many
// moved (a reader reports 0 at the end of its input).
using TReadProc = std::function<void(void* Buffer, uint16_t NBytes, uint16_t& Bytes_Got)>;
using TWriteProc = std::function<void(const void* Buffer, uint16_t NBytes, uint16_t& Bytes_Got)>;

class TLZH {
public:
    // Bytes a decoder may read past the end of its input before it stops:
    // a sound stream never needs any, a damaged one would otherwise decode
    // zero bits until its stated length is reached.
    static constexpr int64_t MaxOverrun = 4;

    // Codes everything GetBytes delivers (the caller writes the 4-byte
    // length first); Bytes_Written becomes the number of input bytes.
    void LZHPack(int32_t& Bytes_Written, const TReadProc& GetBytes, const TWriteProc& PutBytes);
    // Decodes until at least TextSize bytes were written, or until the input
    // was read more than MaxOverrun bytes past its end, or until Limit bytes
    // were written (the last match is completed, as the stream says).
    void LZHUnpack(uint32_t TextSize, const TReadProc& GetBytes, const TWriteProc& PutBytes,
                   int64_t Limit = INT64_MAX);

    // The stream callbacks: read from StreamIn, write to StreamOut.
    void GetBlockStream(void* Buffer, uint16_t NBytes, uint16_t& Bytes_Got);
    void PutBlockStream(const void* Buffer, uint16_t NBytes, uint16_t& Bytes_Got);

    // Pack or unpack StreamIn (from its position) into StreamOut (at its
    // position). When both are memory streams the work runs over their
    // buffers instead of the byte callbacks.
    void PackStreams(int32_t& Bytes_Written);
    void UnpackStreams(uint32_t TextSize, int64_t Limit = INT64_MAX);

    // Whole buffers (the memory path).
    static std::string Pack(std::string_view Data);
    // Result of an unpack over a buffer: the bytes (cut at TextSize) and
    // whether the stream delivered all of them within its input.
    struct TUnpacked {
        std::string Data;
        bool Complete = false;
    };
    static TUnpacked Unpack(std::string_view Packed, uint32_t TextSize, int64_t Limit = INT64_MAX);

    // Last code word and its length.
    uint16_t code = 0, len = 0;
    TStream* StreamIn = nullptr;
    TStream* StreamOut = nullptr;
    int32_t textsize = 0, codesize = 0, printcount = 0;
    int16_t match_position = 0, match_length = 0;
    // Bytes the last unpack asked for past the end of its input.
    int64_t Overrun = 0;
    // Bytes the last unpack wrote.
    int64_t Written = 0;
};

}  // namespace velmo
