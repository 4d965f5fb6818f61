// Metafile records built in code for the converter's tests: parameter bytes
// of any record, whole EMFs through the platform's writer, and a converter
// over a structure of its own that hands back the content it wrote.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/Metafile.h"
#include "platform/metafile/MetafileRecords.h"
#include "tests/api/MetafileContentChecks.h"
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
inline bool BalancedQ(std::string_view Content) { return mf::ContentBalanced(Content); }

// ---- Text records ----

// A face name as LOGFONT holds it: 32 units, padded with zeros.
inline std::u16string Face32(std::u16string_view Face) {
    std::u16string F(Face.substr(0, 32));
    F.resize(32, u'\0');
    return F;
}

// UTF-16 units, little-endian.
inline TParams& Units(TParams& P, std::u16string_view S) {
    for (char16_t U : S) P.U16(U);
    return P;
}

// The LOGFONT of EMR_EXTCREATEFONTINDIRECTW.
struct TLogFont {
    int32_t Height = -20, Width = 0, Escapement = 0, Weight = 400;
    uint8_t Italic = 0, Underline = 0, StrikeOut = 0, CharSet = 0, PitchAndFamily = 0;
    std::u16string Face = u"Arial";
};

// EMR_EXTCREATEFONTINDIRECTW of a LOGFONT.
inline std::string FontRecord(uint32_t Handle, const TLogFont& L) {
    TParams P;
    P.U32(Handle).I32(L.Height).I32(L.Width).I32(L.Escapement).I32(0).I32(L.Weight);
    P.U8(L.Italic).U8(L.Underline).U8(L.StrikeOut).U8(L.CharSet).U8(0).U8(0).U8(0);
    P.U8(L.PitchAndFamily);
    Units(P, Face32(L.Face));
    return EmfRecord(82, P);
}

// One text run of a text record: reference point, text, advances (logical
// units), options and rectangle.
struct TTextOut {
    int32_t X = 10, Y = 20;
    std::u16string Text = u"AB";
    std::vector<int32_t> Advances;
    uint32_t Options = 0;
    int32_t Rect[4] = {0, 0, 0, 0};
    // Counts and offsets that lie, for the records that reach outside.
    int64_t Count = -1, StringOffset = -1, AdvanceOffset = -1;
};

// EMR_EXTTEXTOUTW (84) or, with Ansi, EMR_EXTTEXTOUTA (83) of one run.
inline std::string ExtTextOut(const TTextOut& T, bool Ansi = false) {
    const uint32_t N = uint32_t(T.Text.size());
    const uint32_t StringAt = 76;
    uint32_t StringBytes = Ansi ? N : 2 * N;
    StringBytes = (StringBytes + 3) / 4 * 4;
    const uint32_t DxAt = T.Advances.empty() ? 0 : StringAt + StringBytes;
    TParams P;
    P.Ints({0, 0, 0, 0}).I32(1).F32(1).F32(1);
    P.I32(T.X).I32(T.Y);
    P.U32(T.Count >= 0 ? uint32_t(T.Count) : N);
    P.U32(T.StringOffset >= 0 ? uint32_t(T.StringOffset) : StringAt);
    P.U32(T.Options).Ints({T.Rect[0], T.Rect[1], T.Rect[2], T.Rect[3]});
    P.U32(T.AdvanceOffset >= 0 ? uint32_t(T.AdvanceOffset) : DxAt);
    if (Ansi)
        for (char16_t U : T.Text) P.U8(uint8_t(U));
    else
        Units(P, T.Text);
    P.Pad4();
    for (int32_t D : T.Advances) {
        P.I32(D);
        if (T.Options & 0x2000) P.I32(0);
    }
    return EmfRecord(Ansi ? 83 : 84, P);
}

// EMR_POLYTEXTOUTW (97) or EMR_POLYTEXTOUTA (96) of several runs.
inline std::string PolyTextOut(const std::vector<TTextOut>& Runs, bool Ansi = false,
                               int32_t CountOverride = -1) {
    TParams P;
    P.Ints({0, 0, 0, 0}).I32(1).F32(1).F32(1);
    P.I32(CountOverride >= 0 ? CountOverride : int32_t(Runs.size()));
    uint32_t At = 40 + 40 * uint32_t(Runs.size());
    std::vector<uint32_t> StringAt, DxAt;
    for (const TTextOut& T : Runs) {
        StringAt.push_back(At);
        At += (uint32_t(T.Text.size()) * (Ansi ? 1 : 2) + 3) / 4 * 4;
        DxAt.push_back(T.Advances.empty() ? 0 : At);
        At += 4 * uint32_t(T.Advances.size());
    }
    for (size_t I = 0; I < Runs.size(); ++I) {
        const TTextOut& T = Runs[I];
        P.I32(T.X).I32(T.Y).U32(uint32_t(T.Text.size())).U32(StringAt[I]).U32(T.Options);
        P.Ints({0, 0, 0, 0}).U32(DxAt[I]);
    }
    for (const TTextOut& T : Runs) {
        if (Ansi)
            for (char16_t U : T.Text) P.U8(uint8_t(U));
        else
            Units(P, T.Text);
        P.Pad4();
        for (int32_t D : T.Advances) P.I32(D);
    }
    return EmfRecord(Ansi ? 96 : 97, P);
}

// EMR_SMALLTEXTOUT (108); Small: one byte per character.
inline std::string SmallTextOut(int32_t X, int32_t Y, std::u16string_view Text, uint32_t Options,
                                int64_t Count = -1) {
    TParams P;
    P.I32(X).I32(Y).U32(Count >= 0 ? uint32_t(Count) : uint32_t(Text.size())).U32(Options);
    P.I32(1).F32(1).F32(1);
    if (!(Options & 0x100)) P.Ints({0, 0, 0, 0});
    if (Options & 0x200)
        for (char16_t U : Text) P.U8(uint8_t(U));
    else
        Units(P, Text);
    return EmfRecord(108, P);
}

// A record of one 32-bit value.
inline std::string EmfValueRecord(uint32_t Type, uint32_t V) {
    return EmfRecord(Type, TParams().U32(V));
}

}  // namespace vpltest
