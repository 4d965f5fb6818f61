// Zero-filled storage for a bitmap's pixels.
//
// A page's raster is the largest block a render writes, and it is written
// whole. Fresh memory comes in one 4 KB page per fault, and a fault costs
// about as much as writing the page (several times more on virtual
// machines): an A4 page at 72 dpi is 473 of them. A block of a megabyte or
// more is therefore mapped on its own, placed on 2 MB boundaries and offered
// to the system for huge pages, which come in with one fault each where the
// system grants them on request (elsewhere nothing changes). Its size is
// rounded up to whole huge pages only where that wastes under a sixteenth of
// it; otherwise the tail past the last whole one stays in small pages.
//
// Fresh memory from the system is zero already, so new storage is not
// written until its user draws on it. A user that writes all of it at once
// (a page cleared to its paper) says so, and a mapped block then comes in
// by one request to the system rather than a fault per page.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmo {

class TPixelStore {
public:
    TPixelStore() = default;
    TPixelStore(const TPixelStore& Other);
    TPixelStore& operator=(const TPixelStore& Other);
    TPixelStore(TPixelStore&& Other) noexcept { Swap(Other); }
    TPixelStore& operator=(TPixelStore&& Other) noexcept {
        TPixelStore Gone(static_cast<TPixelStore&&>(Other));
        Swap(Gone);
        return *this;
    }
    ~TPixelStore() { Release(); }

    uint8_t* Data() { return FData; }
    const uint8_t* Data() const { return FData; }
    size_t Size() const { return FSize; }
    // Bytes held, in use or not.
    size_t Capacity() const { return FCapacity; }

    // Size bytes, all zero: storage held is cleared and kept when large
    // enough, else replaced by fresh storage. Raises std::bad_alloc when
    // the system has no memory to give.
    // WrittenWhole: the user writes every byte before it reads any.
    void AssignZero(size_t Size, bool WrittenWhole = false);
    // Fresh zero storage of Size bytes, whatever is held now.
    void AllocateZero(size_t Size, bool WrittenWhole = false);
    void Swap(TPixelStore& Other) noexcept;
    // Gives the storage back; Size and Capacity become 0.
    void Release() noexcept;
    // Size becomes 0; the storage stays for the next AssignZero.
    void Clear() noexcept { FSize = 0; }

    // Blocks at least this large are mapped on their own.
    static constexpr size_t kMappedFrom = size_t(1) << 20;

private:
    uint8_t* FData = nullptr;
    size_t FSize = 0;
    size_t FCapacity = 0;
    // Bytes mapped at FData (0: FData came from the heap).
    size_t FMapped = 0;
};

}  // namespace velmo
