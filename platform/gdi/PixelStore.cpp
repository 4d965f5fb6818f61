#include "platform/gdi/PixelStore.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace velmo {

namespace {

constexpr size_t kSmallPage = size_t(4) << 10;
constexpr size_t kHugePage = size_t(2) << 20;

constexpr size_t RoundUp(size_t V, size_t To) { return (V + To - 1) / To * To; }

}  // namespace

TPixelStore::TPixelStore(const TPixelStore& Other) {
    if (Other.FSize == 0) return;
    AllocateZero(Other.FSize);
    std::memcpy(FData, Other.FData, FSize);
}

TPixelStore& TPixelStore::operator=(const TPixelStore& Other) {
    if (&Other != this) {
        TPixelStore Copy(Other);
        Swap(Copy);
    }
    return *this;
}

void TPixelStore::Swap(TPixelStore& Other) noexcept {
    std::swap(FData, Other.FData);
    std::swap(FSize, Other.FSize);
    std::swap(FCapacity, Other.FCapacity);
    std::swap(FMapped, Other.FMapped);
}

void TPixelStore::Release() noexcept {
    if (FMapped != 0)
        ::munmap(FData, FMapped);
    else
        std::free(FData);
    FData = nullptr;
    FSize = FCapacity = FMapped = 0;
}

void TPixelStore::AssignZero(size_t Size, bool WrittenWhole) {
    if (Size <= FCapacity && FData != nullptr) {
        std::memset(FData, 0, Size);
        FSize = Size;
        return;
    }
    AllocateZero(Size, WrittenWhole);
}

void TPixelStore::AllocateZero(size_t Size, bool WrittenWhole) {
    TPixelStore Fresh;
    if (Size >= kMappedFrom) {
        if (Size > (SIZE_MAX >> 2)) throw std::bad_alloc();
        size_t Len = RoundUp(Size, kSmallPage);
        const size_t Whole = RoundUp(Len, kHugePage);
        if (Whole - Len <= Len / 8) Len = Whole;
        // Mapped with a huge page's room to slide to a boundary; what lies
        // before and after the block goes back at once.
        void* Map = ::mmap(nullptr, Len + kHugePage, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (Map == MAP_FAILED) throw std::bad_alloc();
        const uintptr_t Start = reinterpret_cast<uintptr_t>(Map);
        const uintptr_t Block = RoundUp(Start, kHugePage);
        if (Block > Start) ::munmap(Map, Block - Start);
        const uintptr_t End = Block + Len;
        const uintptr_t MapEnd = Start + Len + kHugePage;
        if (MapEnd > End) ::munmap(reinterpret_cast<void*>(End), MapEnd - End);
#ifdef MADV_HUGEPAGE
        // Advice only: a system that does not grant it maps small pages.
        ::madvise(reinterpret_cast<void*>(Block), Len, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
        // Brought in whole by one request: a fault per page costs several
        // times more. Refused (an older system, no memory yet), the pages
        // come as they are written.
        if (WrittenWhole) ::madvise(reinterpret_cast<void*>(Block), Len, MADV_POPULATE_WRITE);
#endif
        Fresh.FData = reinterpret_cast<uint8_t*>(Block);
        Fresh.FMapped = Len;
        Fresh.FCapacity = Len;
    } else if (Size > 0) {
        Fresh.FData = static_cast<uint8_t*>(std::calloc(Size, 1));
        if (Fresh.FData == nullptr) throw std::bad_alloc();
        Fresh.FCapacity = Size;
    }
    Fresh.FSize = Size;
    Swap(Fresh);
}

}  // namespace velmo
