#include "render/GlyphCache.h"

#include <cstring>

namespace velmo {

bool TGlyphMaskKey::operator==(const TGlyphMaskKey& O) const {
    // The matrix compares by its bits: equal matrices from the same
    // arithmetic have equal bits, and a NaN never reaches a key.
    return Font == O.Font && Glyph == O.Glyph && std::memcmp(&M11, &O.M11, sizeof(double)) == 0 &&
           std::memcmp(&M12, &O.M12, sizeof(double)) == 0 &&
           std::memcmp(&M21, &O.M21, sizeof(double)) == 0 &&
           std::memcmp(&M22, &O.M22, sizeof(double)) == 0 && PhaseX == O.PhaseX &&
           PhaseY == O.PhaseY && AntiAlias == O.AntiAlias && HalfPixelCentres == O.HalfPixelCentres;
}

size_t TGlyphMaskKeyHash::operator()(const TGlyphMaskKey& K) const {
    uint64_t H = 1469598103934665603ull;
    auto Mix = [&H](uint64_t V) {
        H ^= V;
        H *= 1099511628211ull;
        H ^= H >> 29;
    };
    auto Bits = [](double D) {
        uint64_t U;
        std::memcpy(&U, &D, sizeof U);
        return U;
    };
    Mix(K.Font);
    Mix(uint64_t(uint32_t(K.Glyph)));
    Mix(Bits(K.M11));
    Mix(Bits(K.M12));
    Mix(Bits(K.M21));
    Mix(Bits(K.M22));
    Mix(uint64_t(K.PhaseX) | uint64_t(K.PhaseY) << 8 | uint64_t(K.AntiAlias) << 16 |
        uint64_t(K.HalfPixelCentres) << 17);
    return size_t(H);
}

size_t TGlyphCache::Cost(const TGlyphMask& Mask) {
    // The bytes of the mask and what keeping it costs besides.
    return Mask.Coverage.Bits.size() + sizeof(TGlyphMask) + sizeof(TGlyphMaskKey) + 64;
}

std::shared_ptr<const TGlyphMask> TGlyphCache::Find(const TGlyphMaskKey& Key) {
    std::lock_guard<std::mutex> Guard(FLock);
    auto It = FIndex.find(Key);
    if (It == FIndex.end()) return nullptr;
    FOrder.splice(FOrder.begin(), FOrder, It->second);
    return It->second->second;
}

void TGlyphCache::Add(const TGlyphMaskKey& Key, std::shared_ptr<const TGlyphMask> Mask) {
    if (!Mask) return;
    std::lock_guard<std::mutex> Guard(FLock);
    auto It = FIndex.find(Key);
    if (It != FIndex.end()) {
        FBytes -= Cost(*It->second->second);
        FOrder.erase(It->second);
        FIndex.erase(It);
    }
    FBytes += Cost(*Mask);
    FOrder.emplace_front(Key, std::move(Mask));
    FIndex.emplace(Key, FOrder.begin());
    // The newest mask stays even when it alone is above the bound.
    while (FBytes > FMaxBytes && FOrder.size() > 1) {
        const TEntry& Old = FOrder.back();
        FBytes -= Cost(*Old.second);
        FIndex.erase(Old.first);
        FOrder.pop_back();
    }
}

TRecentGlyphMasks::TSlot& TRecentGlyphMasks::SlotOf(const TGlyphMaskKey& Key) {
    if (!FSlots) FSlots = std::make_unique<std::array<TSlot, kSlots>>();
    return (*FSlots)[TGlyphMaskKeyHash{}(Key) % kSlots];
}

std::shared_ptr<const TGlyphMask> TRecentGlyphMasks::Find(TGlyphCache& Cache,
                                                          const TGlyphMaskKey& Key) {
    TSlot& Slot = SlotOf(Key);
    if (Slot.Mask && Slot.Key == Key) return Slot.Mask;
    std::shared_ptr<const TGlyphMask> Mask = Cache.Find(Key);
    if (Mask && TGlyphCache::Cost(*Mask) <= kMaxCost) {
        Slot.Key = Key;
        Slot.Mask = Mask;
    }
    return Mask;
}

void TRecentGlyphMasks::Keep(const TGlyphMaskKey& Key,
                             const std::shared_ptr<const TGlyphMask>& Mask) {
    if (!Mask || TGlyphCache::Cost(*Mask) > kMaxCost) return;
    TSlot& Slot = SlotOf(Key);
    Slot.Key = Key;
    Slot.Mask = Mask;
}

size_t TGlyphCache::Bytes() const {
    std::lock_guard<std::mutex> Guard(FLock);
    return FBytes;
}

size_t TGlyphCache::Count() const {
    std::lock_guard<std::mutex> Guard(FLock);
    return FOrder.size();
}

}  // namespace velmo
