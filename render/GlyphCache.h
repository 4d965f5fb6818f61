// Glyph masks kept between shows: a glyph of a font drawn under the same
// glyph-to-device matrix (its translation aside), at the same quarter-pixel
// phase and with the same smoothing, is filled once into a coverage mask
// and from then on only laid onto the page.
//
// Bounded: at most MaxBytes of masks, the least recently used dropped first.
// One cache serves every page one renderer draws; it may be shared between
// renderers and threads (every call locks), and a mask handed out stays
// valid while it is held, whatever the cache drops meanwhile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/gdiplus/Coverage.h"

namespace velmo {

// Everything that changes a glyph's mask.
struct TGlyphMaskKey {
    uint64_t Font = 0;                          // the rasterizer's serial, never reused
    int32_t Glyph = 0;                          // the glyph number the rasterizer resolved
    double M11 = 0, M12 = 0, M21 = 0, M22 = 0;  // glyph space to device pixels
    uint8_t PhaseX = 0, PhaseY = 0;             // quarter pixels
    bool AntiAlias = false;
    bool HalfPixelCentres = false;

    bool operator==(const TGlyphMaskKey& O) const;
};

struct TGlyphMaskKeyHash {
    size_t operator()(const TGlyphMaskKey& K) const;
};

// A glyph's mask, or Path: the glyph is drawn as a path (too large, or not
// finite); such answers are kept too, so the outline is not walked again
// only to find that out.
struct TGlyphMask {
    gdiplus::TGpCoverage Coverage;
    bool Path = false;
};

class TGlyphCache {
public:
    static constexpr size_t DefaultBytes = size_t(4) << 20;
    explicit TGlyphCache(size_t MaxBytes = DefaultBytes) : FMaxBytes(MaxBytes) {}

    // The mask of Key, made the most recently used; null when not kept.
    std::shared_ptr<const TGlyphMask> Find(const TGlyphMaskKey& Key);
    // Keeps Mask under Key (replacing one kept) and drops the least
    // recently used masks while the total is above the bound.
    void Add(const TGlyphMaskKey& Key, std::shared_ptr<const TGlyphMask> Mask);

    size_t Bytes() const;
    size_t Count() const;

    // What a mask counts against the bound.
    static size_t Cost(const TGlyphMask& Mask);

private:
    using TEntry = std::pair<TGlyphMaskKey, std::shared_ptr<const TGlyphMask>>;
    mutable std::mutex FLock;
    size_t FMaxBytes;
    size_t FBytes = 0;
    std::list<TEntry> FOrder;  // most recently used first
    std::unordered_map<TGlyphMaskKey, std::list<TEntry>::iterator, TGlyphMaskKeyHash> FIndex;
};

// The small masks one renderer used last, found without the shared cache's
// lock, hash table and recency list: most glyphs of a page repeat glyphs
// drawn shortly before. A slot per hash of the key, each keeping its mask
// alive (so at most kSlots masks of at most kMaxCost each beyond the shared
// cache's bound). For one thread.
class TRecentGlyphMasks {
public:
    static constexpr size_t kSlots = 1024;
    static constexpr size_t kMaxCost = 1024;

    // The mask of Key from the slots, else from Cache (then kept in its
    // slot); null when neither has it.
    std::shared_ptr<const TGlyphMask> Find(TGlyphCache& Cache, const TGlyphMaskKey& Key);
    // Keeps a mask just made in Key's slot, when it is small.
    void Keep(const TGlyphMaskKey& Key, const std::shared_ptr<const TGlyphMask>& Mask);
    void Clear() { FSlots.reset(); }

private:
    struct TSlot {
        TGlyphMaskKey Key;
        std::shared_ptr<const TGlyphMask> Mask;
    };
    TSlot& SlotOf(const TGlyphMaskKey& Key);
    std::unique_ptr<std::array<TSlot, kSlots>> FSlots;  // made on first use
};

}  // namespace velmo
