// The one binding of libjpeg (version 62 API): the codec contexts of one
// operation, their error manager, the decoder over bytes in memory with its
// limits, the size check of a header, and the loop over the output rows.
// The engine's JPEG picture (codecs/JPEGImage) and the GDI+ stand-in's
// image codecs both work through it; it needs libjpeg alone, so that the
// stand-ins, which sit below the engine, can link it.
//
// A fatal codec error leaves through longjmp to the Run that started the
// work, with the codec's message kept. Warnings are not shown; those that
// say the data ended (the file did, or the scan met the end-of-image marker)
// are noted, with the output row reached then.
#pragma once

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
// clang-format off
// libjpeg needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace velmo::jpeg {

// A hostile progressive file can hold an endless run of tiny scans; a real
// one has a few dozen.
constexpr int MaxScans = 1000;

struct TErrorManager {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    // The data ran out (the codec goes on with empty blocks), and the
    // output row it had reached then.
    bool DataEnded;
    JDIMENSION EndScanline;
};

// The codec contexts of one operation; destroyed on every path out.
class TSession {
public:
    jpeg_decompress_struct D{};
    jpeg_compress_struct C{};
    TErrorManager Error{};
    jpeg_progress_mgr Progress{};
    // Set inside Run and read after a jump out of it.
    volatile bool DCreated = false;
    volatile bool CCreated = false;
    // What an encoder wrote (malloc'd by libjpeg, freed with the session).
    unsigned char* OutBuffer = nullptr;
    unsigned long OutSize = 0;
    // Called at each progress step of the codec once the scan cap has been
    // checked, with Owner for the caller's state. It runs inside the codec:
    // it must not throw.
    void (*OnProgress)(TSession& S, j_common_ptr Info) = nullptr;
    void* Owner = nullptr;

    TSession();
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // Inside Run: a decoder over Size bytes at Data (they outlive the
    // session) whose whole-image buffers stay under MaxMemory bytes.
    void OpenDecoder(const void* Data, size_t Size, long MaxMemory);
    // Inside Run: an encoder writing into OutBuffer.
    void OpenEncoder();
    // The codec's message of the last fatal error; empty when none.
    const char* Message() const { return Error.Message; }
};

// Runs Body under the codec's fatal-error jump. Body keeps only trivially
// destructible locals: a fatal error leaves it through longjmp. Returns
// false after a fatal error.
template <class F>
bool Run(TSession& S, F& Body) {
    if (setjmp(S.Error.Jump)) return false;
    Body();
    return true;
}

// Whether the picture of a read header may be decoded: at most MaxPixels
// pixels, and no large picture that claims far more pixels than Size bytes
// of file can hold.
bool SizeAcceptable(const jpeg_decompress_struct& D, size_t Size, int64_t MaxPixels);

// Rows the decoder gives at once (at most MAX_SAMP_FACTOR).
inline int BandHeight(const jpeg_decompress_struct& D) {
    return std::clamp(D.rec_outbuf_height, 1, MAX_SAMP_FACTOR);
}

// After jpeg_start_decompress: reads every output row, in bands of
// BandHeight rows, then finishes the decompression (which checks that every
// row was read). Place(Y, I) is where row Y + I of the band at Y goes;
// After(Y, Got) runs on each band read (conversions of rows placed in a
// buffer). Target(Y) is output row Y of the picture, RowBytes long.
//
// Once the data of a single-scan file has ended every later block is empty:
// a few block rows on (upsampling reaches into the next row of blocks) every
// row comes out the same, so with CanRepeat the rest of a tall picture is
// that row again rather than seconds of decoding nothing. Dithered output
// differs from row to row and must be decoded in full.
template <class PlaceF, class AfterF, class TargetF>
void ReadRows(TSession& S, bool CanRepeat, size_t RowBytes, PlaceF&& Place, AfterF&& After,
              TargetF&& Target) {
    jpeg_decompress_struct& D = S.D;
    const int Band = BandHeight(D);
    const int H = int(D.output_height);
    CanRepeat = CanRepeat && !jpeg_has_multiple_scans(&D);
    const JDIMENSION Settle = JDIMENSION(3 * D.max_v_samp_factor * DCTSIZE + Band);
    JSAMPROW Rows[MAX_SAMP_FACTOR];
    bool Ended = false;
    while (D.output_scanline < D.output_height) {
        const int Y = int(D.output_scanline);
        if (CanRepeat && S.Error.DataEnded && Y > 0 &&
            D.output_scanline >= S.Error.EndScanline + Settle) {
            for (int Rest = Y; Rest < H; ++Rest) std::memcpy(Target(Rest), Target(Y - 1), RowBytes);
            Ended = true;
            break;
        }
        const int N = std::min(Band, H - Y);
        for (int I = 0; I < N; ++I) Rows[I] = Place(Y, I);
        const JDIMENSION Got = jpeg_read_scanlines(&D, Rows, JDIMENSION(N));
        if (Got == 0) break;
        After(Y, int(Got));
    }
    if (Ended)
        jpeg_abort_decompress(&D);
    else
        jpeg_finish_decompress(&D);
}

}  // namespace velmo::jpeg
