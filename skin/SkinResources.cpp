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

constexpr std::array<TNamedBitmap, 3> kNamedBitmaps{{
    {"DIRIVEDAVIR", kMenuGlyphsId},
    {"TRACK", kTrackId},
    {"TRACKVERT", kTrackVertId},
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
