// libopenjp2, opened the first time a JPEG 2000 picture is decoded or
// encoded. Linked, it would be loaded and relocated in every program that
// uses the engine, though few files hold a JPEG 2000 image and opening,
// saving or reading text never decodes one.
//
// OpenJPEG's header still gives the types and the functions' declarations:
// the table's entries are typed by them, so a call through one is checked
// as a direct call would be. Callers write vopj::opj_decode(...) where they
// would write opj_decode(...). Nothing here defines a symbol of the
// library's own name, so a program may link it itself beside the engine;
// it then shares the one library.
//
// Without the library every entry does nothing and answers null or
// OPJ_FALSE: no codec, stream or image can be made, so a picture fails to
// decode as damaged data does, and encoding fails.
#pragma once

#include <openjpeg.h>

#include <string>

#include "platform/modules/Modules.h"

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

struct TOpenJpegApi {
#define VPL_OPENJPEG_ENTRY(Name) decltype(&::Name) Name = nullptr;
    VPL_OPENJPEG_FUNCTIONS(VPL_OPENJPEG_ENTRY)
#undef VPL_OPENJPEG_ENTRY
};

// Fills Api from the module named Module (through LoadLibraryW). True when
// every function was found; the module then stays loaded for the life of
// the process, since the table points into it. Otherwise false, with Api
// all null and the module released: a table is whole or empty.
bool LoadOpenJpegApi(const std::u16string& Module, TOpenJpegApi& Api);

// The process's table, from libopenjp2.so.7, loaded by the first call (from
// any thread). Null when the library or one of its functions is missing.
const TOpenJpegApi* OpenJpegApi();

namespace vopj {

// vopj::Name: a function of OpenJPEG's signature that calls through the
// table.
#define VPL_OPENJPEG_CALL(Name)  \
    inline constexpr auto Name = \
        &TModuleCall<&OpenJpegApi, &TOpenJpegApi::Name, decltype(&::Name)>::Call;
VPL_OPENJPEG_FUNCTIONS(VPL_OPENJPEG_CALL)
#undef VPL_OPENJPEG_CALL

}  // namespace vopj

}  // namespace velmo
