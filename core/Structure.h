// The object store: owns every PDF object of one document (or one scratch
// context), creates them through its factories, frees them, carries the
// number format of the writer, the two events through which objects reach the
// document, and hosts the object-syntax parser (Parser.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <functional>
#include <initializer_list>
#include <span>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Diagnostics.h"
#include "core/Objects.h"

namespace velmo {

class TVelmoPDFStringList;

// Memory for the small objects of one store: blocks cut into slots of the
// size each kind needs, with a free list per size. A large file holds
// millions of names and numbers; taken one by one from the heap, each
// would pay the heap's own header and rounding, a third of its size.
class TPDFObjectPool {
public:
    static constexpr size_t kMaxSize = 128;  // larger requests are refused (nil)

    TPDFObjectPool() = default;
    ~TPDFObjectPool() { Release(); }
    TPDFObjectPool(const TPDFObjectPool&) = delete;
    TPDFObjectPool& operator=(const TPDFObjectPool&) = delete;

    // Size bytes aligned for any object kind; nil when Size is above kMaxSize.
    void* Allocate(size_t Size);
    // Gives back a slot Allocate(Size) returned.
    void Free(void* P, size_t Size);
    // Gives every block back to the heap; every slot must be free by then.
    void Release();

private:
    struct FreeSlot {
        FreeSlot* Next;
    };
    FreeSlot* FFree[kMaxSize / 8 + 1] = {};
    std::vector<std::pair<void*, size_t>> FBlocks;  // each block and its size
    char* FNext = nullptr;
    size_t FLeft = 0;
    size_t FBlockSize = 1024;  // doubles per block up to kLargestBlock
    // Blocks of this size lie on huge-page boundaries, advised to the
    // system as huge pages: a store of millions of objects is faulted in a
    // huge page at a time rather than 4 KB at a time.
    static constexpr size_t kLargestBlock = size_t{2} << 20;
};

// The 31 shared key and type names, bracketed: a name is common when
// "[" + name + "]" occurs in this text.
inline constexpr std::string_view kCommonNameTable =
    "[MediaBox][Length][CropBox][Type][Subtype][Name][Pages][Page][Parent][Font][Contents]"
    "[BaseFont][PDF][Text][ImageB][ImageC][ImageI][Resources][ProcSet][ExtGState][Type1]"
    "[TrueType][WinAnsiEncoding][Filter][FlateDecode][Annot][URI][Goto][XYZ][uZTN][VelmoPDF]";

// True when "[" + Name + "]" occurs in kCommonNameTable.
bool IsCommonNameText(std::string_view Name);

class TPDFStructure : public TObject {
public:
    TPDFStructure();
    ~TPDFStructure() override;
    TPDFStructure(const TPDFStructure&) = delete;
    TPDFStructure& operator=(const TPDFStructure&) = delete;

    TIndObjLookupEvent OnIndObjLookup;
    TNewIndObjEvent OnNewIndObj;
    // The owning document's list of what was mended or passed over (not
    // owned; nil: nothing is kept).
    TPDFDiagnostics* Diagnostics = nullptr;
    // The file's object being read, and where the text given to
    // DecodeWithLength starts in the file (-1: not known), so that a failure
    // of its syntax is recorded with them; 0 and -1 outside such a read.
    int32_t ReadingObjNum = 0;
    int64_t ReadingBase = -1;
    bool OldFormat = true;
    std::string PDFPrecision = "0.0000";
    int32_t PDFPrecNum = 4;

    // ---- Life cycle and list ----
    void Clear();
    void AddObject(TPDFObject* Obj);
    void ReserveObjects(int32_t ACount);
    int32_t ObjectCount() const;
    int32_t GetObjectCount() const { return ObjectCount(); }
    // Spare slots after the live objects, and the full length of the list.
    int32_t Reserved() const;
    int32_t Capacity() const;
    TPDFObject* GetObject(int32_t Index) const;
    // Frees Obj when it is in this store, is not a common name and no
    // container holds it; otherwise does nothing.
    void RemoveObject(TPDFObject* Obj);
    TPDFName* FindName(std::string_view Name) const;
    void ShiftIndRef(int32_t Offset, bool ZeroGen);
    void ReplaceIndRef(const TVelmoPDFStringList& AddedObjects, int32_t Offset);

    // ---- Factories: each result belongs to the store ----
    TPDFNull* NewNull();
    TPDFBoolean* NewBoolean(bool Value);
    TPDFNumeric* NewNumeric(double Value);
    TPDFName* NewName(std::string_view Value);
    TPDFName* NewCommonName(std::string_view Value);
    // The name for a dictionary key read from a file: one object per key
    // text, shared by every dictionary this store parses (renaming a shared
    // key renames it everywhere, as for common names). A name whose text
    // changed, or that was freed, is no longer handed out.
    TPDFName* NewKeyName(std::string_view Value);
    TPDFString* NewString(std::string_view Value, TPDFStringMode Mode);
    TPDFString* NewTextString(std::u16string_view Value);
    TPDFIndRef* NewIndirectRef(int32_t ObjNum, int32_t GenNum);
    TPDFDictionary* NewDictionary();
    TPDFArray* NewArray();
    TPDFArray* NewArray(std::span<TPDFObject* const> Items);
    TPDFArray* NewArray(std::initializer_list<TPDFObject*> Items) {
        return NewArray(std::span<TPDFObject* const>(Items.begin(), Items.size()));
    }
    TPDFArray* NewIntArray(std::span<const int32_t> Values);
    TPDFArray* NewIntArray(std::initializer_list<int32_t> Values) {
        return NewIntArray(std::span<const int32_t>(Values.begin(), Values.size()));
    }
    TPDFArray* NewDoubleArray(std::span<const double> Values);
    TPDFArray* NewDoubleArray(std::initializer_list<double> Values) {
        return NewDoubleArray(std::span<const double>(Values.begin(), Values.size()));
    }
    TPDFStream* NewStream(std::string Value, bool Compress);
    TPDFStream* NewStream(std::span<const uint8_t> Value, bool Compress);
    TPDFStream* NewTextStream(std::u16string_view Value, bool Compress);
    TPDFStream* NewStreamWithDict(std::string Value, TPDFDictionary* StreamDict);

    // ---- Parser (Parser.cpp) ----
    // One object from the start of Source; never nil (a new null object when
    // nothing could be read).
    TPDFObject* Decode(std::string_view Source);
    // One object from the 1-based StartPos; ObjectLength is the number of
    // bytes consumed (leading whitespace and comments included), 0 when
    // nothing was read, in which case the result is a new null object.
    TPDFObject* DecodeWithLength(std::string_view Source, int64_t& ObjectLength, int64_t StartPos);
    TPDFObject* DecodeWithLength(std::string_view Source, int32_t& ObjectLength, int64_t StartPos);
    // The bytes of a literal-string token given with its delimiters.
    static std::string DecodeString(std::string_view Source);
    // The bytes of a hex-string token given with its delimiters.
    static std::string DecodeHex(std::string_view Source);
    // Rewrites object text with one token per line.
    static std::string KillWhitespace(std::string_view OrigS);

private:
    friend class TPDFObject;
    friend class TPDFName;
    friend class TPDFDictionary;

    void FreeObject(TPDFObject* Obj);
    void Compact() const;
    void FreeAll();
    void ResetCommonNames();
    void NoteNameAdded(TPDFName* Name);
    void NoteNameText(TPDFName* Name, std::string_view OldText);
    // A new object of kind T in the pool (the heap for kinds too large for
    // it), entered in the store.
    template <class T>
    T* Make();
    // The same, not entered yet (the caller enters it).
    template <class T>
    T* Place();
    // Runs the destructor of Obj and gives its memory back where it came from.
    void Destroy(TPDFObject* Obj);
    // Holds a placed object not yet entered, so a failure to enter it
    // gives it back.
    struct TDestroyer {
        TPDFStructure* Owner;
        void operator()(TPDFObject* Obj) const { Owner->Destroy(Obj); }
    };
    template <class T>
    using TPlaced = std::unique_ptr<T, TDestroyer>;

    // Live objects in creation order (freed ones leave a nil hole until the
    // next indexed access), followed by FReserved spare slots.
    mutable std::vector<TPDFObject*> Objects;
    mutable int32_t FReserved = 0;
    mutable int32_t FHoles = 0;
    bool FTearingDown = false;
    // For each common-name text: the first name object with that text in list
    // order (nil: known to be none); a text missing from the map must be
    // looked up by a scan.
    std::unordered_map<std::string, TPDFName*> FCommonNames;
    // The shared parsed keys by text, looked up without making a string
    // (distinct key texts are few, so the map holds its own copies: a name
    // whose text changes is then found by its old text).
    struct TKeyTextHash {
        using is_transparent = void;
        size_t operator()(std::string_view S) const { return std::hash<std::string_view>{}(S); }
    };
    std::unordered_map<std::string, TPDFName*, TKeyTextHash, std::equal_to<>> FKeyNames;
    // Every object is destroyed (FreeAll) before the pool's blocks go.
    TPDFObjectPool FPool;
};

template <class T>
T* TPDFStructure::Place() {
    void* Memory = FPool.Allocate(sizeof(T));
    if (!Memory) return new T(this);
    T* O = new (Memory) T(this);
    O->FPooled = true;
    return O;
}

template <class T>
T* TPDFStructure::Make() {
    TPlaced<T> O(Place<T>(), TDestroyer{this});
    AddObject(O.get());
    return O.release();
}

// Process-wide counter bumped whenever a name changes its text; indexes keyed
// by name text compare it to know they are stale.
uint64_t NameTextEpoch();

}  // namespace velmo
