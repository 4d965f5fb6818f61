// Glyph outlines as FreeType reads them, in the recording canvas's terms,
// and their comparison: the font oracles hold our outlines and the glyphs of
// the font programs we write against these.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fonts/RecordingCanvas.h"

namespace velmo::test {

// FreeType's outline in the recording canvas's terms: coordinates × 1000 /
// unitsPerEm (decomposed at twice the size so the midpoints it makes are
// exact), its explicit closing line to the contour's start turned into Z.
struct TDecomposed {
    std::vector<TRecordedCall> Calls;
    double Scale = 1;
    double StartX = 0, StartY = 0;
    bool Open = false;

    void Close() {
        if (!Open) return;
        if (!Calls.empty() && Calls.back().Op == 'L' && Calls.back().P[0] == StartX &&
            Calls.back().P[1] == StartY)
            Calls.pop_back();
        Calls.push_back({'Z', {}});
        Open = false;
    }
    double V(FT_Pos P) const { return double(P) / 2 * Scale; }

    static int MoveTo(const FT_Vector* To, void* User) {
        auto* D = static_cast<TDecomposed*>(User);
        D->Close();
        D->StartX = D->V(To->x);
        D->StartY = D->V(To->y);
        D->Calls.push_back({'M', {D->StartX, D->StartY}});
        D->Open = true;
        return 0;
    }
    static int LineTo(const FT_Vector* To, void* User) {
        auto* D = static_cast<TDecomposed*>(User);
        D->Calls.push_back({'L', {D->V(To->x), D->V(To->y)}});
        return 0;
    }
    static int ConicTo(const FT_Vector* C, const FT_Vector* To, void* User) {
        auto* D = static_cast<TDecomposed*>(User);
        D->Calls.push_back({'Q', {D->V(C->x), D->V(C->y), D->V(To->x), D->V(To->y)}});
        return 0;
    }
    static int CubicTo(const FT_Vector* A, const FT_Vector* B, const FT_Vector* To, void* User) {
        auto* D = static_cast<TDecomposed*>(User);
        D->Calls.push_back(
            {'C', {D->V(A->x), D->V(A->y), D->V(B->x), D->V(B->y), D->V(To->x), D->V(To->y)}});
        return 0;
    }
};

// Glyph G of Face, unscaled and unhinted, decomposed into Out; false when
// FreeType cannot load or decompose it.
inline bool DecomposeGlyph(FT_Face Face, FT_UInt G, TDecomposed& Out) {
    static const FT_Outline_Funcs Funcs{
        TDecomposed::MoveTo, TDecomposed::LineTo, TDecomposed::ConicTo, TDecomposed::CubicTo, 1, 0};
    if (FT_Load_Glyph(Face, G, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return false;
    Out.Calls.clear();
    Out.Open = false;
    Out.Scale = 1000.0 / (Face->units_per_EM ? Face->units_per_EM : 1000);
    if (FT_Outline_Decompose(&Face->glyph->outline, &Funcs, &Out) != 0) return false;
    Out.Close();
    return true;
}

// True when A, its x coordinates moved by DX, has B's calls with points
// within 0.001.
inline bool SameOutlineMoved(const std::vector<TRecordedCall>& A,
                             const std::vector<TRecordedCall>& B, double DX = 0) {
    if (A.size() != B.size()) return false;
    for (size_t K = 0; K < A.size(); ++K) {
        if (A[K].Op != B[K].Op || A[K].P.size() != B[K].P.size()) return false;
        for (size_t J = 0; J < A[K].P.size(); ++J)
            if (std::fabs(A[K].P[J] + (J % 2 ? 0 : DX) - B[K].P[J]) > 0.001) return false;
    }
    return true;
}

// "M 0 0 L 10 0 Z" of the calls, for failure messages.
inline std::string DecomposedText(const std::vector<TRecordedCall>& Calls) {
    TRecordingCanvas T;
    T.Calls = Calls;
    return T.Text();
}

// How far FreeType moves the outline of TrueType glyph G, × 1000 /
// unitsPerEm: it places the outline so that its xMin falls on the glyph's
// left side bearing, while the glyph program itself is not moved. Read from
// the face's hhea, hmtx, head, loca and glyf tables; 0 for a face without
// them (CFF outlines are not moved).
inline double FreeTypeSideBearingShift(FT_Face Face, FT_UInt G) {
    auto Table = [&](FT_ULong Tag) {
        std::string Data;
        FT_ULong Length = 0;
        if (FT_Load_Sfnt_Table(Face, Tag, 0, nullptr, &Length) != 0 || Length == 0) return Data;
        Data.resize(Length);
        if (FT_Load_Sfnt_Table(Face, Tag, 0, reinterpret_cast<FT_Byte*>(Data.data()), &Length) != 0)
            Data.clear();
        return Data;
    };
    auto U16 = [](const std::string& D, size_t At) -> uint32_t {
        return At + 2 <= D.size() ? uint32_t(uint8_t(D[At]) << 8 | uint8_t(D[At + 1])) : 0;
    };
    auto S16 = [&](const std::string& D, size_t At) { return int(int16_t(U16(D, At))); };
    auto U32 = [&](const std::string& D, size_t At) { return U16(D, At) << 16 | U16(D, At + 2); };
    const std::string Hhea = Table(TTAG_hhea), Hmtx = Table(TTAG_hmtx), Head = Table(TTAG_head),
                      Loca = Table(TTAG_loca), Glyf = Table(TTAG_glyf);
    if (Hhea.empty() || Hmtx.empty() || Head.empty() || Loca.empty() || Glyf.empty()) return 0;
    const size_t Metrics = U16(Hhea, 34);
    const size_t Index = G;
    const int Lsb =
        Index < Metrics ? S16(Hmtx, 4 * Index + 2) : S16(Hmtx, 4 * Metrics + 2 * (Index - Metrics));
    const bool Long = S16(Head, 50) != 0;
    const size_t Start = Long ? U32(Loca, 4 * Index) : size_t(U16(Loca, 2 * Index)) * 2;
    const size_t End = Long ? U32(Loca, 4 * Index + 4) : size_t(U16(Loca, 2 * Index + 2)) * 2;
    if (End <= Start) return 0;  // no outline
    const int XMin = S16(Glyf, Start + 2);
    return double(Lsb - XMin) * 1000.0 / (Face->units_per_EM ? Face->units_per_EM : 1000);
}

}  // namespace velmo::test
