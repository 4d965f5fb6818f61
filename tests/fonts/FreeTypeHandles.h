// FreeType library and face handles of the oracle tests, released on scope exit.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace velmo::test {

struct TFreeType {
    FT_Library Lib = nullptr;
    TFreeType() { FT_Init_FreeType(&Lib); }
    ~TFreeType() { FT_Done_FreeType(Lib); }
};

// Face Index of a font program in memory; Face is null when FreeType cannot
// open it. Data must outlive the face.
struct TFace {
    FT_Face Face = nullptr;
    TFace(FT_Library Lib, const std::string& Data, long Index = 0) {
        if (FT_New_Memory_Face(Lib, reinterpret_cast<const FT_Byte*>(Data.data()),
                               static_cast<FT_Long>(Data.size()), Index, &Face))
            Face = nullptr;
    }
    ~TFace() {
        if (Face) FT_Done_Face(Face);
    }
};

}  // namespace velmo::test
