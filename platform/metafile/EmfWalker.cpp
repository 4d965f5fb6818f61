#include "platform/metafile/EmfWalker.h"

#include <algorithm>

namespace velmo::metafile {

namespace {

// Rectangles read at most from one clip region.
constexpr uint32_t MaxClipRects = 1u << 20;
// Style entries kept at most from one pen.
constexpr uint32_t MaxPenEntries = 16;

}  // namespace

bool TEmfWalker::Open(std::string_view Data, std::string* Error) {
    FData = {};
    if (!ValidateEmf(Data, Error)) return false;
    FData = Data;
    return true;
}

void TEmfWalker::Walk(const std::function<void(const TEmfRecord& R, TByteReader& P)>& Visit) const {
    if (FData.empty()) return;
    EnumerateEmf(FData, [&](const TEmfRecord& R) {
        TByteReader P(R.Bytes, 8);
        Visit(R, P);
        return true;
    });
}

TEmfPenRecord ReadEmfPen(const TEmfRecord& R) {
    TEmfPenRecord Pen;
    TByteReader P(R.Bytes, 8);
    Pen.Handle = P.U32();
    if (R.Type == EMR_CREATEPEN) {
        Pen.Style = P.U32(), Pen.Width = P.U32();
        P.U32();
        Pen.Color = P.U32();
        return Pen;
    }
    P.Skip(16);  // the brush bitmap's offsets and sizes
    Pen.Style = P.U32(), Pen.Width = P.U32(), Pen.BrushStyle = P.U32();
    Pen.Color = P.U32();
    P.U32();  // hatch
    const uint32_t Count = P.U32();
    for (uint32_t I = 0; I < Count && I < MaxPenEntries && !P.Failed(); ++I) {
        const uint32_t V = P.U32();
        if (!P.Failed()) Pen.Entries.push_back(V);
    }
    return Pen;
}

TEmfBrushRecord ReadEmfBrush(const TEmfRecord& R) {
    TEmfBrushRecord Brush;
    TByteReader P(R.Bytes, 8);
    Brush.Handle = P.U32(), Brush.Style = P.U32(), Brush.Color = P.U32(), Brush.Hatch = P.U32();
    return Brush;
}

std::vector<POINT> ReadEmfPoints(const TEmfRecord& R) {
    TByteReader P(R.Bytes, 8);
    P.Skip(16);  // bounds
    const uint32_t N = P.U32();
    const bool Short = R.Type == EMR_POLYLINETO16 || R.Type == EMR_POLYBEZIERTO16;
    const size_t Room = (R.Bytes.size() - std::min<size_t>(R.Bytes.size(), 28)) / (Short ? 4 : 8);
    std::vector<POINT> Q(std::min<size_t>(N, Room));
    for (POINT& Pt : Q) {
        if (Short)
            Pt.x = P.I16(), Pt.y = P.I16();
        else
            Pt.x = P.I32(), Pt.y = P.I32();
    }
    return Q;
}

TEmfClipRegion ReadEmfClipRegion(const TEmfRecord& R) {
    TEmfClipRegion Clip;
    TByteReader P(R.Bytes, 8);
    const uint32_t Cb = P.U32();
    Clip.Mode = P.U32();
    if (Cb == 0) {
        Clip.Reset = true;
        return Clip;
    }
    P.Skip(8);  // header size, kind
    const uint32_t N = std::min<uint32_t>(P.U32(), MaxClipRects);
    P.Skip(20);  // region size, bounds
    for (uint32_t I = 0; I < N && !P.Failed(); ++I) {
        RECT Rc;
        Rc.left = P.I32(), Rc.top = P.I32(), Rc.right = P.I32(), Rc.bottom = P.I32();
        if (!P.Failed()) Clip.Rects.push_back(Rc);
    }
    return Clip;
}

}  // namespace velmo::metafile
