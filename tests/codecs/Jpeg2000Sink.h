// Memory the JPEG 2000 encoder of the tests writes its output into.
#pragma once

#include <openjpeg.h>

#include <cstring>
#include <string>

namespace vpltest {

// The JP2 writer goes back to fill in the codestream box's length, so the
// sink keeps a position.
struct TJpeg2000Sink {
    std::string Bytes;
    size_t Pos = 0;
};

// Makes the encoder's stream S write into Out.
inline void WriteInto(opj_stream_t* S, TJpeg2000Sink& Out) {
    opj_stream_set_user_data(S, &Out, nullptr);
    opj_stream_set_write_function(S, [](void* Buffer, OPJ_SIZE_T Count, void* User) -> OPJ_SIZE_T {
        auto* Sink = static_cast<TJpeg2000Sink*>(User);
        if (Sink->Bytes.size() < Sink->Pos + Count) Sink->Bytes.resize(Sink->Pos + Count);
        std::memcpy(Sink->Bytes.data() + Sink->Pos, Buffer, Count);
        Sink->Pos += Count;
        return Count;
    });
    opj_stream_set_skip_function(S, [](OPJ_OFF_T Count, void* User) -> OPJ_OFF_T {
        auto* Sink = static_cast<TJpeg2000Sink*>(User);
        Sink->Pos = size_t(OPJ_OFF_T(Sink->Pos) + Count);
        return Count;
    });
    opj_stream_set_seek_function(S, [](OPJ_OFF_T Offset, void* User) -> OPJ_BOOL {
        static_cast<TJpeg2000Sink*>(User)->Pos = size_t(Offset);
        return OPJ_TRUE;
    });
}

}  // namespace vpltest
