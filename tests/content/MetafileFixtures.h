// Metafile records built in code for the converter's tests: parameter bytes
// of any record, whole EMFs through the platform's writer, and a converter
// over a structure of its own that hands back the content it wrote.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/Metafile.h"
#include "platform/metafile/MetafileRecords.h"
#include "tests/content/ImageFixtures.h"

namespace vpltest {

// The parameter bytes of one record, after its type and size.
class TParams {
public:
    TParams& I32(int32_t V) { return W.I32(V), *this; }
    TParams& U32(uint32_t V) { return W.U32(V), *this; }
    TParams& I16(int16_t V) { return W.I16(V), *this; }
    TParams& U16(uint16_t V) { return W.U16(V), *this; }
    TParams& U8(uint8_t V) { return W.U8(V), *this; }
    TParams& F32(float V) { return W.F32(V), *this; }
    TParams& Ints(std::initializer_list<int32_t> V) {
        for (int32_t X : V) W.I32(X);
        return *this;
    }
    TParams& Bytes(std::string_view B) { return W.Bytes(B), *this; }
    TParams& Pad4() { return W.Pad4(), *this; }
    size_t Size() { return W.Size(); }
    // Record offsets count from the record's start: 8 bytes before these.
    size_t Offset() { return W.Size() + 8; }
    std::string Data() { return W.Data(); }

private:
    velmo::metafile::TByteWriter W;
};

// One whole record: type, size and parameters.
inline std::string EmfRecord(uint32_t Type, TParams P) {
    velmo::metafile::TByteWriter W;
    std::string D = P.Data();
    while (D.size() % 4) D.push_back('\0');
    W.U32(Type);
    W.U32(uint32_t(D.size() + 8));
    W.Bytes(D);
    return W.Data();
}

// A BITMAPINFOHEADER of 40 bytes.
inline std::string DibHeader(int32_t Width, int32_t Height, uint16_t BitCount,
                             uint32_t Compression = 0, uint32_t ImageSize = 0,
                             uint32_t ColorsUsed = 0) {
    TParams P;
    P.U32(40).I32(Width).I32(Height).U16(1).U16(BitCount).U32(Compression).U32(ImageSize);
    P.I32(2835).I32(2835).U32(ColorsUsed).U32(0);
    return P.Data();
}

// A converter with its lists over a numbering structure, on a picture of
// Width × Height pixels (96-DPI reference device, frame from the size).
struct TConverter {
    TRegistry R;
    std::vector<velmo::TObject*> Fonts;
    std::vector<std::unique_ptr<velmo::TObject>> Bitmaps, GSs, Patterns;
    std::vector<std::unique_ptr<velmo::TObject>> OwnedFonts;
    velmo::TPDFMetafile M{&R.S, &Fonts, &Bitmaps, &GSs, &Patterns};

    ~TConverter() {
        // Fonts the conversion made belong to whoever holds the list.
        for (velmo::TObject* F : Fonts) OwnedFonts.emplace_back(F);
    }

    // Converts the EMF and returns the content before compression.
    std::string Run(const std::string& Emf, int32_t Width, int32_t Height) {
        if (!M.Process(Emf, Width, Height, nullptr)) return "<refused>";
        return M.Content();
    }
};

// An EMF of Width × Height pixels holding Records (each whole, from
// EmfRecord) between its header and its end.
inline std::string EmfOf(int Width, int Height, const std::vector<std::string>& Records) {
    velmo::metafile::TEmfWriter W(Width, Height);
    for (const std::string& Rec : Records) {
        const uint32_t Type = uint32_t(uint8_t(Rec[0])) | uint32_t(uint8_t(Rec[1])) << 8 |
                              uint32_t(uint8_t(Rec[2])) << 16 | uint32_t(uint8_t(Rec[3])) << 24;
        W.Record(Type, std::string_view(Rec).substr(8));
    }
    return W.Finish();
}

// The content after the scale line every conversion begins with.
inline std::string AfterScale(const std::string& Content) {
    const std::string Scale = "0.001 0 0 0.001 0 0 cm\n";
    return Content.rfind(Scale, 0) == 0 ? Content.substr(Scale.size()) : Content;
}

// True when every "q" of the content has its "Q" and no "Q" comes first.
inline bool BalancedQ(std::string_view Content) {
    int Depth = 0;
    size_t At = 0;
    while (At < Content.size()) {
        size_t End = Content.find_first_of(" \n\r\t", At);
        if (End == std::string_view::npos) End = Content.size();
        const std::string_view Tok = Content.substr(At, End - At);
        if (Tok == "q") ++Depth;
        if (Tok == "Q" && --Depth < 0) return false;
        At = End + 1;
    }
    return Depth == 0;
}

}  // namespace vpltest
