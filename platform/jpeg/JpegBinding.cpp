#include "platform/jpeg/JpegBinding.h"

// After jpeglib.h: the message codes.
#include <jerror.h>

#include <cstdlib>

namespace velmo::jpeg {

namespace {

// Every 8 × 8 block of a complete scan takes at least two bits (a DC
// difference and an end of block), so a picture holds at most 256 pixels per
// byte of its file. Large pictures claiming over 16 times that are refused
// before their pixels are allocated: a few hundred bytes would otherwise
// fill most of a gigabyte with the repeat of one row. Cut files that keep a
// sixteenth of their smallest possible data still load.
constexpr int64_t MaxPixelsPerByte = 256 * 16;
constexpr int64_t PlausibilityFloor = int64_t(4096) * 4096;

void ErrorExit(j_common_ptr Info) {
    auto* E = reinterpret_cast<TErrorManager*>(Info->err);
    Info->err->format_message(Info, E->Message);
    std::longjmp(E->Jump, 1);
}

void NoteMessage(j_common_ptr Info, int Level) {
    auto* E = reinterpret_cast<TErrorManager*>(Info->err);
    if (Level >= 0 || !Info->is_decompressor || E->DataEnded) return;
    const auto* D = reinterpret_cast<j_decompress_ptr>(Info);
    const int Code = Info->err->msg_code;
    // A marker inside the scan ends it for good unless restart markers let
    // the decoder pick up again.
    if (Code == JWRN_JPEG_EOF ||
        (Code == JWRN_HIT_MARKER && (D->unread_marker == JPEG_EOI || D->restart_interval == 0))) {
        E->DataEnded = true;
        E->EndScanline = D->output_scanline;
    }
}

void IgnoreOutput(j_common_ptr) {}

void ProgressMonitor(j_common_ptr Info) {
    auto* S = static_cast<TSession*>(Info->client_data);
    if (Info->is_decompressor && S->D.input_scan_number > MaxScans) {
        std::snprintf(S->Error.Message, sizeof S->Error.Message, "more than %d scans", MaxScans);
        std::longjmp(S->Error.Jump, 1);
    }
    if (S->OnProgress != nullptr) S->OnProgress(*S, Info);
}

}  // namespace

TSession::TSession() {
    jpeg_std_error(&Error.Pub);
    Error.Pub.error_exit = ErrorExit;
    Error.Pub.emit_message = NoteMessage;
    Error.Pub.output_message = IgnoreOutput;
    Error.Message[0] = 0;
    Error.DataEnded = false;
    Error.EndScanline = 0;
    Progress.progress_monitor = ProgressMonitor;
}

TSession::~TSession() {
    if (DCreated) jpeg_destroy_decompress(&D);
    if (CCreated) jpeg_destroy_compress(&C);
    std::free(OutBuffer);
}

void TSession::OpenDecoder(const void* Data, size_t Size, long MaxMemory) {
    D.err = &Error.Pub;
    jpeg_create_decompress(&D);
    D.client_data = this;
    DCreated = true;
    D.mem->max_memory_to_use = MaxMemory;
    D.progress = &Progress;
    jpeg_mem_src(&D, static_cast<const unsigned char*>(Data), static_cast<unsigned long>(Size));
}

void TSession::OpenEncoder() {
    C.err = &Error.Pub;
    jpeg_create_compress(&C);
    C.client_data = this;
    CCreated = true;
    C.progress = &Progress;
    jpeg_mem_dest(&C, &OutBuffer, &OutSize);
}

bool SizeAcceptable(const jpeg_decompress_struct& D, size_t Size, int64_t MaxPixels) {
    const int64_t Pixels = int64_t(D.image_width) * int64_t(D.image_height);
    if (Pixels > MaxPixels) return false;
    return Pixels <= PlausibilityFloor || Pixels / MaxPixelsPerByte <= int64_t(Size);
}

}  // namespace velmo::jpeg
