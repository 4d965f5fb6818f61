// libopenjp2, opened the first time a JPEG 2000 picture is decoded or
// encoded. Linked, it would be loaded and relocated in every program that
// uses the engine, though few files hold a JPEG 2000 image and opening,
// saving or reading text never decodes one.
//
// Callers write vopj::opj_decode(...) where they would write opj_decode(...)
// (platform/modules/LibraryTable.h).
//
// Without the library every entry does nothing and answers null or
// OPJ_FALSE: no codec, stream or image can be made, so a picture fails to
// decode as damaged data does, and encoding fails.
#pragma once

#include <openjpeg.h>

#include "platform/modules/LibraryTable.h"

namespace velmo {

// Every function of the library that the engine calls.
#define VPL_OPENJPEG_FUNCTIONS(X)         \
    X(opj_codec_set_threads)              \
    X(opj_create_compress)                \
    X(opj_create_decompress)              \
    X(opj_decode)                         \
    X(opj_destroy_codec)                  \
    X(opj_encode)                         \
    X(opj_end_compress)                   \
    X(opj_end_decompress)                 \
    X(opj_image_create)                   \
    X(opj_image_destroy)                  \
    X(opj_read_header)                    \
    X(opj_set_default_decoder_parameters) \
    X(opj_set_default_encoder_parameters) \
    X(opj_set_error_handler)              \
    X(opj_set_info_handler)               \
    X(opj_set_warning_handler)            \
    X(opj_setup_decoder)                  \
    X(opj_setup_encoder)                  \
    X(opj_start_compress)                 \
    X(opj_stream_create)                  \
    X(opj_stream_destroy)                 \
    X(opj_stream_set_read_function)       \
    X(opj_stream_set_seek_function)       \
    X(opj_stream_set_skip_function)       \
    X(opj_stream_set_user_data)           \
    X(opj_stream_set_user_data_length)    \
    X(opj_stream_set_write_function)

// TOpenJpegApi, OpenJpegApi() (null without the library) and vopj::Name for each entry
// (platform/modules/LibraryTable.h).
VPL_LIBRARY_TABLE(VPL_OPENJPEG_FUNCTIONS, TOpenJpegApi, OpenJpegApi, vopj, kOpenJpegLibrary,
                  TMissingAsZero)

}  // namespace velmo
