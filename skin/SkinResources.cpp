#include "skin/SkinResources.h"

#include <array>

#include "platform/files/Stream.h"
#include "resources/Resources.h"

namespace velmo {

namespace {

struct TNamedBitmap {
    const char* Name;
    int Id;
};

constexpr std::array<TNamedBitmap, 3 + kMediaGlyphCount> kNamedBitmaps{{
    {"DIRIVEDAVIR", kMenuGlyphsId},
    {"TRACK", kTrackId},
    {"TRACKVERT", kTrackVertId},
    {"EN_MPPLAY", kMediaGlyphFirstId + 0},
    {"EN_MPPAUSE", kMediaGlyphFirstId + 1},
    {"EN_MPSTOP", kMediaGlyphFirstId + 2},
    {"EN_MPNEXT", kMediaGlyphFirstId + 3},
    {"EN_MPPREV", kMediaGlyphFirstId + 4},
    {"EN_MPSTEP", kMediaGlyphFirstId + 5},
    {"EN_MPBACK", kMediaGlyphFirstId + 6},
    {"EN_MPRECORD", kMediaGlyphFirstId + 7},
    {"EN_MPEJECT", kMediaGlyphFirstId + 8},
    {"DI_MPPLAY", kMediaGlyphFirstId + 9},
    {"DI_MPPAUSE", kMediaGlyphFirstId + 10},
    {"DI_MPSTOP", kMediaGlyphFirstId + 11},
    {"DI_MPNEXT", kMediaGlyphFirstId + 12},
    {"DI_MPPREV", kMediaGlyphFirstId + 13},
    {"DI_MPSTEP", kMediaGlyphFirstId + 14},
    {"DI_MPBACK", kMediaGlyphFirstId + 15},
    {"DI_MPRECORD", kMediaGlyphFirstId + 16},
    {"DI_MPEJECT", kMediaGlyphFirstId + 17},
    {"CL_MPPLAY", kMediaGlyphFirstId + 18},
    {"CL_MPPAUSE", kMediaGlyphFirstId + 19},
    {"CL_MPSTOP", kMediaGlyphFirstId + 20},
    {"CL_MPNEXT", kMediaGlyphFirstId + 21},
    {"CL_MPPREV", kMediaGlyphFirstId + 22},
    {"CL_MPSTEP", kMediaGlyphFirstId + 23},
    {"CL_MPBACK", kMediaGlyphFirstId + 24},
    {"CL_MPRECORD", kMediaGlyphFirstId + 25},
    {"CL_MPEJECT", kMediaGlyphFirstId + 26},
}};

bool SameAsciiNoCase(const std::string& A, const char* B) {
    size_t I = 0;
    for (; I < A.size() && B[I]; ++I) {
        char X = A[I], Y = B[I];
        if (X >= 'a' && X <= 'z') X = char(X - 32);
        if (Y >= 'a' && Y <= 'z') Y = char(Y - 32);
        if (X != Y) return false;
    }
    return I == A.size() && B[I] == 0;
}

}  // namespace

int SkinResourceId(const std::string& Name) {
    for (const TNamedBitmap& E : kNamedBitmaps)
        if (SameAsciiNoCase(Name, E.Name)) return E.Id;
    return 0;
}

bool LoadFromResourceName(TBitmap& Bmp, const std::string& Name) {
    Bmp.SetSize(0, 0);
    const int Id = SkinResourceId(Name);
    if (Id == 0) return false;
    const auto Data = Resources::Find(Id);
    if (!Data || Data->empty()) return false;
    TMemoryStream S;
    S.WriteBuffer(*Data);
    S.SetPosition(0);
    try {
        Bmp.LoadFromStream(S);
    } catch (const std::exception&) {
        Bmp.SetSize(0, 0);
        return false;
    }
    return !Bmp.Empty();
}

std::span<const uint8_t> OwnSkinArchive() {
    const auto Data = Resources::Find(kOwnSkinArchiveId);
    if (!Data) return {};
    return {reinterpret_cast<const uint8_t*>(Data->data()), Data->size()};
}

}  // namespace velmo
