#include "core/Structure.h"

#include <sys/mman.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <new>

#include "core/StringList.h"

// Freed slots of the object pool are poisoned under AddressSanitizer, so an
// object used after the store freed it is still caught.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VPL_POOL_POISON(P, N) ASAN_POISON_MEMORY_REGION((P), (N))
#define VPL_POOL_UNPOISON(P, N) ASAN_UNPOISON_MEMORY_REGION((P), (N))
#else
#define VPL_POOL_POISON(P, N) ((void)(P), (void)(N))
#define VPL_POOL_UNPOISON(P, N) ((void)(P), (void)(N))
#endif

namespace velmo {

namespace {

// The words of the common-name table grouped by length, for a look-up
// without building the bracketed text.
struct CommonWords {
    std::array<std::vector<std::string_view>, 32> ByLength;
    CommonWords() {
        std::string_view T = kCommonNameTable;
        size_t P = 0;
        while (P < T.size()) {
            size_t Close = T.find(']', P);
            std::string_view W = T.substr(P + 1, Close - P - 1);
            ByLength[W.size()].push_back(W);
            P = Close + 1;
        }
    }
};

const CommonWords& Words() {
    static const CommonWords W;
    return W;
}

}  // namespace

bool IsCommonNameText(std::string_view Name) {
    if (Name.find_first_of("[]") != std::string_view::npos) {
        // A text with brackets can still span several words of the table.
        std::string Bracketed;
        Bracketed.reserve(Name.size() + 2);
        Bracketed.push_back('[');
        Bracketed.append(Name);
        Bracketed.push_back(']');
        return kCommonNameTable.find(Bracketed) != std::string_view::npos;
    }
    if (Name.empty() || Name.size() >= 32) return false;
    for (std::string_view W : Words().ByLength[Name.size()])
        if (W == Name) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Life cycle

TPDFStructure::TPDFStructure() { Clear(); }

TPDFStructure::~TPDFStructure() { FreeAll(); }

void TPDFStructure::FreeAll() {
    FTearingDown = true;
    size_t Used = Objects.size() - FReserved;
    for (size_t I = 0; I < Used; ++I) {
        TPDFObject* O = Objects[I];
        Objects[I] = nullptr;
        if (!O) continue;
        // An object's destructor does not raise: the store's own tear-down
        // and a caller's clear free alike.
        Destroy(O);
    }
    Objects.clear();
    FKeyNames.clear();
    FPool.Release();
    FReserved = 0;
    FHoles = 0;
    FTearingDown = false;
}

void TPDFStructure::Clear() {
    PDFPrecision = "0.0000";
    PDFPrecNum = 4;
    OldFormat = true;
    FreeAll();
    ResetCommonNames();
}

void TPDFStructure::ResetCommonNames() {
    FCommonNames.clear();
    for (const auto& Group : Words().ByLength)
        for (std::string_view W : Group) FCommonNames.emplace(std::string(W), nullptr);
}

void TPDFStructure::AddObject(TPDFObject* Obj) {
    if (!Obj || Obj->FSlot != UINT32_MAX) return;  // nothing, or entered already
    if (FReserved < 100) ReserveObjects(1000);
    size_t Index = Objects.size() - FReserved;
    Objects[Index] = Obj;
    Obj->FSlot = static_cast<uint32_t>(Index);
    --FReserved;
    if (Obj->SpyType == TPDFName::Tag) NoteNameAdded(static_cast<TPDFName*>(Obj));
}

void TPDFStructure::ReserveObjects(int32_t ACount) {
    if (FReserved >= ACount) return;
    // resize() grows the capacity geometrically, so stepping the length by a
    // thousand slots costs no quadratic copying in large stores.
    Objects.resize(Objects.size() + (ACount - FReserved), nullptr);
    FReserved = ACount;
}

int32_t TPDFStructure::ObjectCount() const {
    return static_cast<int32_t>(Objects.size()) - FReserved - FHoles;
}

int32_t TPDFStructure::Reserved() const {
    Compact();
    return FReserved;
}

int32_t TPDFStructure::Capacity() const { return static_cast<int32_t>(Objects.size()); }

void TPDFStructure::Compact() const {
    if (FHoles == 0) return;
    size_t Used = Objects.size() - FReserved;
    size_t J = 0;
    for (size_t I = 0; I < Used; ++I) {
        TPDFObject* O = Objects[I];
        if (!O) continue;
        Objects[J] = O;
        O->FSlot = static_cast<uint32_t>(J);
        ++J;
    }
    for (size_t I = J; I < Used; ++I) Objects[I] = nullptr;
    FReserved += FHoles;
    FHoles = 0;
}

TPDFObject* TPDFStructure::GetObject(int32_t Index) const {
    if (Index < 0 || Index >= ObjectCount()) return nullptr;
    Compact();
    return Objects[Index];
}

void TPDFStructure::RemoveObject(TPDFObject* Obj) {
    if (!Obj || Obj->FOwner != this) return;
    size_t Used = Objects.size() - FReserved;
    if (Obj->FSlot >= Used || Objects[Obj->FSlot] != Obj) return;
    if (Obj->SpyType == TPDFName::Tag && static_cast<TPDFName*>(Obj)->FCommon) return;
    if (Obj->FHolders > 0) return;
    FreeObject(Obj);
}

void TPDFStructure::FreeObject(TPDFObject* Obj) {
    if (Obj->SpyType == TPDFName::Tag) {
        auto* N = static_cast<TPDFName*>(Obj);
        auto It = FCommonNames.find(N->FValue);
        if (It != FCommonNames.end() && It->second == N) FCommonNames.erase(It);
        auto Key = FKeyNames.find(N->FValue);
        if (Key != FKeyNames.end() && Key->second == N) FKeyNames.erase(Key);
    }
    size_t Used = Objects.size() - FReserved;
    size_t Slot = Obj->FSlot;
    Objects[Slot] = nullptr;
    if (Slot + 1 == Used)
        ++FReserved;  // the last object: its slot turns spare at once
    else
        ++FHoles;
    Destroy(Obj);
}

void TPDFStructure::Destroy(TPDFObject* Obj) {
    if (!Obj->FPooled) {
        delete Obj;
        return;
    }
    size_t Size = 0;
    switch (Obj->SpyType) {
        case TPDFName::Tag: Size = sizeof(TPDFName); break;
        case TPDFNull::Tag: Size = sizeof(TPDFNull); break;
        case TPDFBoolean::Tag: Size = sizeof(TPDFBoolean); break;
        case TPDFNumeric::Tag: Size = sizeof(TPDFNumeric); break;
        case TPDFString::Tag: Size = sizeof(TPDFString); break;
        case TPDFIndRef::Tag: Size = sizeof(TPDFIndRef); break;
        case TPDFDictionary::Tag: Size = sizeof(TPDFDictionary); break;
        case TPDFArray::Tag: Size = sizeof(TPDFArray); break;
        case TPDFStream::Tag: Size = sizeof(TPDFStream); break;
        default: break;
    }
    Obj->~TPDFObject();
    FPool.Free(Obj, Size);
}

// ---------------------------------------------------------------------------
// Object pool

void* TPDFObjectPool::Allocate(size_t Size) {
    Size = (Size + 7) & ~size_t{7};
    if (Size == 0 || Size > kMaxSize) return nullptr;
    FreeSlot*& Head = FFree[Size / 8];
    if (Head) {
        FreeSlot* Slot = Head;
        VPL_POOL_UNPOISON(Slot, Size);
        Head = Slot->Next;
        return Slot;
    }
    if (FLeft < Size) {
        // What is left of the block is a free slot of its own size.
        if (FLeft >= 8) {
            auto* Rest = reinterpret_cast<FreeSlot*>(FNext);
            VPL_POOL_UNPOISON(Rest, FLeft);
            Rest->Next = FFree[FLeft / 8];
            FFree[FLeft / 8] = Rest;
            VPL_POOL_POISON(Rest, FLeft);
        }
        FBlocks.reserve(FBlocks.size() + 1);
        char* Block = nullptr;
        if (FBlockSize >= kLargestBlock) {
            Block = static_cast<char*>(std::aligned_alloc(kLargestBlock, FBlockSize));
            if (!Block) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
            // Advice only: a system that refuses it maps small pages.
            ::madvise(Block, FBlockSize, MADV_HUGEPAGE);
#endif
        } else {
            Block = static_cast<char*>(::operator new(FBlockSize));
        }
        FBlocks.push_back({Block, FBlockSize});
        VPL_POOL_POISON(Block, FBlockSize);
        FNext = Block;
        FLeft = FBlockSize;
        if (FBlockSize < kLargestBlock) FBlockSize *= 2;
    }
    char* P = FNext;
    FNext += Size;
    FLeft -= Size;
    VPL_POOL_UNPOISON(P, Size);
    return P;
}

void TPDFObjectPool::Free(void* P, size_t Size) {
    Size = (Size + 7) & ~size_t{7};
    auto* Slot = static_cast<FreeSlot*>(P);
    FreeSlot*& Head = FFree[Size / 8];
    Slot->Next = Head;
    Head = Slot;
    VPL_POOL_POISON(Slot, Size);
}

void TPDFObjectPool::Release() {
    for (const auto& [Block, Size] : FBlocks) {
        VPL_POOL_UNPOISON(Block, Size);
        if (Size >= kLargestBlock)
            std::free(Block);
        else
            ::operator delete(Block);
    }
    FBlocks.clear();
    for (FreeSlot*& Head : FFree) Head = nullptr;
    FNext = nullptr;
    FLeft = 0;
    FBlockSize = 1024;
}

TPDFName* TPDFStructure::FindName(std::string_view Name) const {
    size_t Used = Objects.size() - FReserved;
    for (size_t I = 0; I < Used; ++I) {
        TPDFObject* O = Objects[I];
        if (O && O->SpyType == TPDFName::Tag && static_cast<TPDFName*>(O)->FValue == Name)
            return static_cast<TPDFName*>(O);
    }
    return nullptr;
}

void TPDFStructure::NoteNameAdded(TPDFName* Name) {
    if (!IsCommonNameText(Name->FValue)) return;
    auto It = FCommonNames.find(Name->FValue);
    if (It != FCommonNames.end() && !It->second) It->second = Name;
}

void TPDFStructure::NoteNameText(TPDFName* Name, std::string_view OldText) {
    // A shared key renamed is handed out no more for its old text.
    if (auto Key = FKeyNames.find(OldText); Key != FKeyNames.end() && Key->second == Name)
        FKeyNames.erase(Key);
    if (IsCommonNameText(OldText)) {
        auto It = FCommonNames.find(std::string(OldText));
        if (It != FCommonNames.end() && It->second == Name) FCommonNames.erase(It);
    }
    if (IsCommonNameText(Name->FValue)) {
        auto It = FCommonNames.find(Name->FValue);
        if (It != FCommonNames.end() && (!It->second || Name->FSlot < It->second->FSlot))
            It->second = Name;
    }
}

void TPDFStructure::ShiftIndRef(int32_t Offset, bool ZeroGen) {
    size_t Used = Objects.size() - FReserved;
    for (size_t I = 0; I < Used; ++I) {
        auto* R = ObjAs<TPDFIndRef>(Objects[I]);
        if (!R) continue;
        R->ObjNum += Offset;
        if (ZeroGen) R->GenNum = 0;
    }
}

void TPDFStructure::ReplaceIndRef(const TVelmoPDFStringList& AddedObjects, int32_t Offset) {
    size_t Used = Objects.size() - FReserved;
    std::string Text;
    for (size_t I = 0; I < Used; ++I) {
        auto* R = ObjAs<TPDFIndRef>(Objects[I]);
        if (!R) continue;
        Text.clear();
        R->OutputTo(Text);
        int32_t Index = AddedObjects.IndexOf(Text);
        R->ObjNum = Index >= 0 ? Offset + Index : 0;
        R->GenNum = 0;
    }
}

// ---------------------------------------------------------------------------
// Factories


TPDFNull* TPDFStructure::NewNull() { return Make<TPDFNull>(); }

TPDFBoolean* TPDFStructure::NewBoolean(bool Value) {
    auto* O = Make<TPDFBoolean>();
    O->SetTo(Value);
    return O;
}

TPDFNumeric* TPDFStructure::NewNumeric(double Value) {
    auto* O = Make<TPDFNumeric>();
    O->SetTo(Value);
    return O;
}

TPDFName* TPDFStructure::NewName(std::string_view Value) {
    TPlaced<TPDFName> O(Place<TPDFName>(), TDestroyer{this});
    // Set before entering the store: a fresh name changes no existing key.
    O->FValue.assign(Value);
    O->FChanged = true;
    AddObject(O.get());
    return O.release();
}

TPDFName* TPDFStructure::NewKeyName(std::string_view Value) {
    auto It = FKeyNames.find(Value);
    if (It != FKeyNames.end()) return It->second;
    TPDFName* O = NewName(Value);
    O->FChanged = false;
    FKeyNames.emplace(std::string(Value), O);
    return O;
}

TPDFName* TPDFStructure::NewCommonName(std::string_view Value) {
    TPDFName* Found = nullptr;
    if (IsCommonNameText(Value)) {
        auto It = FCommonNames.find(std::string(Value));
        if (It != FCommonNames.end()) {
            Found = It->second;
        } else {
            Found = FindName(Value);
            FCommonNames.emplace(std::string(Value), Found);
        }
    }
    if (!Found) Found = NewName(Value);
    Found->FCommon = true;
    return Found;
}

TPDFString* TPDFStructure::NewString(std::string_view Value, TPDFStringMode Mode) {
    auto* O = Make<TPDFString>();
    O->SetTo(Value);
    O->StringMode = Mode;
    return O;
}

TPDFIndRef* TPDFStructure::NewIndirectRef(int32_t ObjNum, int32_t GenNum) {
    auto* O = Make<TPDFIndRef>();
    O->ObjNum = ObjNum;
    O->GenNum = GenNum;
    return O;
}

TPDFDictionary* TPDFStructure::NewDictionary() { return Make<TPDFDictionary>(); }

TPDFArray* TPDFStructure::NewArray() { return Make<TPDFArray>(); }

TPDFArray* TPDFStructure::NewArray(std::span<TPDFObject* const> Items) {
    auto* A = NewArray();
    for (TPDFObject* O : Items) A->Add(O);
    return A;
}

TPDFArray* TPDFStructure::NewIntArray(std::span<const int32_t> Values) {
    auto* A = NewArray();
    for (int32_t V : Values) A->Add(NewNumeric(V));
    return A;
}

TPDFArray* TPDFStructure::NewDoubleArray(std::span<const double> Values) {
    auto* A = NewArray();
    for (double V : Values) A->Add(NewNumeric(V));
    return A;
}

TPDFStream* TPDFStructure::NewStreamWithDict(std::string Value, TPDFDictionary* StreamDict) {
    auto O = std::make_unique<TPDFStream>(this, std::move(Value), StreamDict);
    AddObject(O.get());
    return O.release();
}

}  // namespace velmo
