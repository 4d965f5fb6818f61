#include "forms/Stamps.h"

#include <cstddef>

#include "core/Flate.h"
#include "document/StampHook.h"
#include "resources/Resources.h"

namespace velmo {

namespace {

static_assert(kStandardStampNames.size() == Resources::kStampCount);

constexpr size_t kDraft = 12;

int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
}

}  // namespace

std::string GetStampAppearanceContent(std::string_view Name) {
    size_t Number = kDraft;
    for (size_t I = 0; I < kStandardStampNames.size(); ++I) {
        if (kStandardStampNames[I] == Name) {
            Number = I;
            break;
        }
    }
    const auto Hex = Resources::Find(Resources::kStampBase + static_cast<int>(Number));
    if (!Hex) return {};
    // Two digits a byte; an odd trailing digit is ignored.
    std::string Packed;
    Packed.reserve(Hex->size() / 2);
    for (size_t I = 0; I + 1 < Hex->size(); I += 2) {
        const int Hi = HexDigit((*Hex)[I]), Lo = HexDigit((*Hex)[I + 1]);
        if (Hi < 0 || Lo < 0) return {};
        Packed.push_back(static_cast<char>(Hi * 16 + Lo));
    }
    return FlateDecompress(Packed, Packed.size() * 4);
}

}  // namespace velmo
