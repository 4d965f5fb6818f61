// Start-up counting, the table of live handles and the module registration of
// the facade.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "platform/gdiplus/Internal.h"

namespace velmo::gdiplus {

namespace {

std::atomic<int64_t> StartCount{0};
std::atomic<GpULONG_PTR> NextToken{1};

// The live handles, spread over shards by address: every call on a handle
// checks it here, so threads drawing with handles of their own would
// otherwise queue on one lock. A page may make a handle per clip change
// and check handles a million times: each shard is one flat table probed
// from the address's hash (no allocation per handle), at most half full,
// and given back down to a quarter of its room when it empties.
class TLiveShard {
public:
    bool Add(const void* Object, TGpKind Kind) {
        std::lock_guard<std::mutex> Guard(FLock);
        if (2 * (FCount + 1) > FSlots.size() && !Resize(std::max<size_t>(64, 2 * FSlots.size())))
            return false;
        size_t I = Home(Object);
        for (; FSlots[I].Object != nullptr; I = (I + 1) & FMask)
            if (FSlots[I].Object == Object) return false;
        FSlots[I] = {Object, Kind};
        ++FCount;
        return true;
    }
    bool Remove(const void* Object, TGpKind Kind) {
        std::lock_guard<std::mutex> Guard(FLock);
        const size_t At = Find(Object);
        if (At == kNone || FSlots[At].Kind != Kind) return false;
        // Later entries of the run that could sit in the hole move back,
        // so that every entry stays reachable from its home slot.
        size_t Hole = At;
        for (size_t I = (At + 1) & FMask; FSlots[I].Object != nullptr; I = (I + 1) & FMask) {
            const size_t H = Home(FSlots[I].Object);
            if (((I - H) & FMask) >= ((I - Hole) & FMask)) {
                FSlots[Hole] = FSlots[I];
                Hole = I;
            }
        }
        FSlots[Hole] = {};
        --FCount;
        if (FSlots.size() > 64 && 8 * FCount < FSlots.size()) Resize(FSlots.size() / 4);
        return true;
    }
    bool Has(const void* Object, TGpKind Kind) {
        std::lock_guard<std::mutex> Guard(FLock);
        const size_t At = Find(Object);
        return At != kNone && FSlots[At].Kind == Kind;
    }

private:
    struct TSlot {
        const void* Object = nullptr;
        TGpKind Kind = TGpKind::Graphics;
    };
    static constexpr size_t kNone = SIZE_MAX;

    size_t Home(const void* Object) const {
        const uint64_t Bits = reinterpret_cast<uintptr_t>(Object);
        return size_t((Bits * 0x9E3779B97F4A7C15u) >> FShift);
    }
    size_t Find(const void* Object) const {
        if (FSlots.empty()) return kNone;
        for (size_t I = Home(Object); FSlots[I].Object != nullptr; I = (I + 1) & FMask)
            if (FSlots[I].Object == Object) return I;
        return kNone;
    }
    // Slots: a power of two, at least 64 and at least twice the entries.
    bool Resize(size_t Slots) {
        std::vector<TSlot> Old;
        try {
            Old.assign(Slots, TSlot{});
        } catch (const std::bad_alloc&) {
            return false;
        }
        Old.swap(FSlots);
        FMask = Slots - 1;
        FShift = 64 - unsigned(std::countr_zero(Slots));
        for (const TSlot& E : Old) {
            if (E.Object == nullptr) continue;
            size_t I = Home(E.Object);
            while (FSlots[I].Object != nullptr) I = (I + 1) & FMask;
            FSlots[I] = E;
        }
        return true;
    }

    std::mutex FLock;
    std::vector<TSlot> FSlots;
    size_t FCount = 0, FMask = 0;
    unsigned FShift = 64;
};

constexpr size_t LiveShards = 64;

TLiveShard& Live(const void* Object) {
    static TLiveShard* Table = new TLiveShard[LiveShards];  // outlives static destructors
    // Objects are allocations at least 16 bytes apart: the low bits say nothing.
    const auto Bits = reinterpret_cast<uintptr_t>(Object);
    return Table[((Bits >> 4) ^ (Bits >> 10)) % LiveShards];
}

// Notification hooks handed out when the caller runs the library without a
// background thread; there is no thread to notify, so they only hand out
// tokens.
TGPStatus HookProc(GpULONG_PTR* Token) {
    if (Token == nullptr) return gsInvalidParameter;
    *Token = NextToken++;
    return gsOk;
}
void UnhookProc(GpULONG_PTR) {}

}  // namespace

bool Started() { return StartCount.load() > 0; }

bool AddLive(const void* Object, TGpKind Kind) {
    return Object != nullptr && Live(Object).Add(Object, Kind);
}

bool RemoveLive(const void* Object, TGpKind Kind) {
    return Object != nullptr && Live(Object).Remove(Object, Kind);
}

bool IsLive(const void* Object, TGpKind Kind) {
    return Object != nullptr && Live(Object).Has(Object, Kind);
}

TGPStatus GdiplusStartup(GpULONG_PTR* Token, const GdiplusStartupInput* Input,
                         TGdiplusStartupOutput* Output) {
    if (Token == nullptr || Input == nullptr) return gsInvalidParameter;
    if (Input->GdiplusVersion != 1) return gsUnsupportedGdiplusVersion;
    if (Input->SuppressBackgroundThread != 0) {
        if (Output == nullptr) return gsInvalidParameter;
        Output->NotificationHook = HookProc;
        Output->NotificationUnhook = UnhookProc;
    }
    *Token = NextToken++;
    ++StartCount;
    return gsOk;
}

void GdiplusShutdown(GpULONG_PTR Token) {
    if (Token == 0) return;
    int64_t Count = StartCount.load();
    while (Count > 0 && !StartCount.compare_exchange_weak(Count, Count - 1)) {
    }
}

}  // namespace velmo::gdiplus

namespace velmo {

TModuleExports GdiPlusExports() {
    TModuleExports Exports;
#define VPL_GDIPLUS_EXPORT(Name, Result, Params) \
    Exports.push_back({#Name, reinterpret_cast<FARPROC>(&gdiplus::Name)});
    VPL_GDIPLUS_ENTRY_POINTS(VPL_GDIPLUS_EXPORT)
    VPL_GDIPLUS_OWN_ENTRY_POINTS(VPL_GDIPLUS_EXPORT)
#undef VPL_GDIPLUS_EXPORT
    return Exports;
}

// Every engine object registers the facade; its table of several hundred
// entries is made only when the module is first used.
void RegisterGdiPlusModule() { RegisterBuiltInModule(u"gdiplus.dll", &GdiPlusExports); }

}  // namespace velmo
