// The component model under the program's forms: objects with a class name,
// components owned by components, published properties read and written by
// name as text, the loading state of a stored form and the binary
// properties a component defines for itself.
//
// Published properties come from a registry of our own: every class lists
// its own properties (name, kind, accessors) and those of its base, so code
// that knows nothing of a class can still read its "Color" or set its
// "Transparent" by name.
//
// Collections hold items of one class, each with an ID unique within its
// collection; a stored form gives a collection property its items, each
// with its own published and binary properties.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <bitset>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include "velmopdf/Errors.h"

namespace velmo::vcl {

// The silent exception: it unwinds to the message loop and shows nothing.
class EAbort : public EVelmoError {
public:
    EAbort() : EVelmoError("Operation aborted", ekAborted) {}
};
[[noreturn]] void Abort();

// Raised when an object cannot take another's contents.
class EConvertError : public EVelmoError {
public:
    explicit EConvertError(const std::string& Message) : EVelmoError(Message, ekInvalidArgument) {}
};

class TObject {
public:
    virtual ~TObject() = default;
    // The class name as the program's classes are named ("TButton").
    virtual const char* ClassName() const { return "TObject"; }
};

class TPersistent;
class TComponent;

// --- Published properties ---------------------------------------------------
// A set holds members of an enumeration of at most 64 values; its ordinal
// value has bit n set for member n, and its text is the member names in
// brackets: "[xoPreview,xoToolbarBK]".
enum class TTypeKind { tkInteger, tkEnumeration, tkUString, tkClass, tkSet };

struct TPropInfo {
    std::string Name;
    TTypeKind Kind = TTypeKind::tkInteger;
    // value names of an enumeration, or member names of a set, by value
    std::vector<std::string> EnumNames;
    std::function<int64_t(const TObject&)> GetOrd;
    std::function<void(TObject&, int64_t)> SetOrd;
    std::function<std::u16string(const TObject&)> GetStr;
    std::function<void(TObject&, const std::u16string&)> SetStr;
    std::function<TObject*(const TObject&)> GetObj;
    std::function<void(TObject&, TObject*)> SetObj;
};
using TPropList = std::vector<const TPropInfo*>;

// Builders of property records for a class C from its accessors.
template <class C, class V>
TPropInfo IntProp(std::string Name, V (C::*Get)() const, void (C::*Set)(V)) {
    TPropInfo P;
    P.Name = std::move(Name);
    P.Kind = TTypeKind::tkInteger;
    P.GetOrd = [Get](const TObject& O) { return int64_t((static_cast<const C&>(O).*Get)()); };
    if (Set) P.SetOrd = [Set](TObject& O, int64_t V2) { (static_cast<C&>(O).*Set)(V(V2)); };
    return P;
}
template <class C, class V>
TPropInfo EnumProp(std::string Name, std::vector<std::string> Names, V (C::*Get)() const,
                   void (C::*Set)(V)) {
    TPropInfo P = IntProp<C, V>(std::move(Name), Get, Set);
    P.Kind = TTypeKind::tkEnumeration;
    P.EnumNames = std::move(Names);
    return P;
}
template <class C>
TPropInfo BoolProp(std::string Name, bool (C::*Get)() const, void (C::*Set)(bool)) {
    return EnumProp<C, bool>(std::move(Name), {"False", "True"}, Get, Set);
}
template <class C>
TPropInfo StrProp(std::string Name, std::u16string (C::*Get)() const,
                  void (C::*Set)(const std::u16string&)) {
    TPropInfo P;
    P.Name = std::move(Name);
    P.Kind = TTypeKind::tkUString;
    P.GetStr = [Get](const TObject& O) { return (static_cast<const C&>(O).*Get)(); };
    if (Set)
        P.SetStr = [Set](TObject& O, const std::u16string& S) { (static_cast<C&>(O).*Set)(S); };
    return P;
}
template <class C, class V>
TPropInfo ObjProp(std::string Name, V* (C::*Get)() const, void (C::*Set)(V*)) {
    TPropInfo P;
    P.Name = std::move(Name);
    P.Kind = TTypeKind::tkClass;
    P.GetObj = [Get](const TObject& O) -> TObject* { return (static_cast<const C&>(O).*Get)(); };
    if (Set)
        P.SetObj = [Set](TObject& O, TObject* V2) {
            (static_cast<C&>(O).*Set)(dynamic_cast<V*>(V2));
        };
    return P;
}

// The ordinal value of a set kept as an integral bit mask, a std::bitset or
// a class with ToBits() and a static FromBits(uint64_t), and back. Members
// beyond the type's width are dropped.
template <class V>
uint64_t SetToBits(const V& S) {
    if constexpr (std::is_integral_v<V>)
        return uint64_t(S);
    else if constexpr (requires { S.ToBits(); })
        return uint64_t(S.ToBits());
    else
        return (S & V(~0ULL)).to_ullong();
}
template <class V>
V BitsToSet(uint64_t Bits) {
    if constexpr (requires { V::FromBits(Bits); })
        return V::FromBits(Bits);
    else
        return V(Bits);
}
template <class C, class V>
TPropInfo SetProp(std::string Name, std::vector<std::string> Members, V (C::*Get)() const,
                  void (C::*Set)(V)) {
    TPropInfo P;
    P.Name = std::move(Name);
    P.Kind = TTypeKind::tkSet;
    P.EnumNames = std::move(Members);
    P.GetOrd = [Get](const TObject& O) {
        return int64_t(SetToBits<V>((static_cast<const C&>(O).*Get)()));
    };
    if (Set)
        P.SetOrd = [Set](TObject& O, int64_t B) {
            (static_cast<C&>(O).*Set)(BitsToSet<V>(uint64_t(B)));
        };
    return P;
}
// The same for a setter that takes the set by reference.
template <class C, class V>
TPropInfo SetProp(std::string Name, std::vector<std::string> Members, V (C::*Get)() const,
                  void (C::*Set)(const V&)) {
    TPropInfo P = SetProp<C, V>(std::move(Name), std::move(Members), Get,
                                static_cast<void (C::*)(V)>(nullptr));
    if (Set)
        P.SetOrd = [Set](TObject& O, int64_t B) {
            (static_cast<C&>(O).*Set)(BitsToSet<V>(uint64_t(B)));
        };
    return P;
}

// A set's text from its bit mask and member names, "[]" when empty; bits
// without a name are left out.
std::string SetToString(uint64_t Bits, const std::vector<std::string>& Members);
// The bit mask of a set's text. Brackets are optional, spaces around names
// are ignored, names are compared without case. False when a name is not a
// member or the text is malformed; Bits is then left alone.
bool StringToSet(std::string_view Text, const std::vector<std::string>& Members, uint64_t& Bits);

class TFiler;

class TPersistent : public TObject {
public:
    const char* ClassName() const override { return "TPersistent"; }
    // Appends the published properties of this class and its bases.
    virtual void ListProperties(TPropList& Out) const { (void)Out; }
    // Takes Source's contents. A class that knows Source copies; otherwise
    // Source's AssignTo is asked, and when neither knows the other an
    // EConvertError is raised.
    virtual void Assign(const TPersistent* Source);
    // Defines the binary properties a stored form keeps for this object.
    virtual void DefineProperties(TFiler& Filer) { (void)Filer; }

protected:
    virtual void AssignTo(TPersistent* Dest) const;
};

// The published property Name of Obj (case-insensitive), or null.
const TPropInfo* FindPropInfo(const TObject* Obj, std::string_view Name);

// Reads and writes by name; each gives the neutral answer when Obj is null
// or has no such property of the kind asked for.
// An integer property's value, else -1.
int64_t GetOrdPropByName(const TObject* Obj, std::string_view Name);
// An enumeration property's value name, else empty.
std::string GetEnumPropByName(const TObject* Obj, std::string_view Name);
// A set property's text ("[xoPreview,xoToolbarBK]"), else empty.
std::string GetSetPropByName(const TObject* Obj, std::string_view Name);
// A string property, else empty.
std::u16string GetWideStrPropByName(const TObject* Obj, std::string_view Name);
// An object property holding an object of class T, else null.
TObject* GetObjectPropRaw(const TObject* Obj, std::string_view Name);
template <class T>
T* GetObjectPropByName(const TObject* Obj, std::string_view Name) {
    return dynamic_cast<T*>(GetObjectPropRaw(Obj, Name));
}
// Sets an integer property from decimal text (text that is no number
// changes nothing), an enumeration by value name (case-insensitive; an
// unknown name changes nothing), a set from its text (a text naming a
// non-member changes nothing) or a string property to Text; any other kind
// is left alone. True when a value was written.
bool SetPropByName(TObject* Obj, std::string_view Name, const std::u16string& Text);
// Sets an object property; false when there is none.
bool SetObjectPropByName(TObject* Obj, std::string_view Name, TObject* Value);

// --- Binary properties -------------------------------------------------------
// A read-only stream over bytes, as a binary property's reader receives it.
class TByteReader {
public:
    explicit TByteReader(std::span<const uint8_t> Data) : FData(Data) {}
    size_t Size() const { return FData.size(); }
    size_t Position() const { return FPos; }
    // Copies up to Count bytes; returns the number copied.
    size_t Read(void* Buffer, size_t Count);
    std::span<const uint8_t> Rest() const { return FData.subspan(FPos); }

private:
    std::span<const uint8_t> FData;
    size_t FPos = 0;
};

// A growing byte buffer, as a binary property's writer receives it.
class TByteWriter {
public:
    void Write(const void* Buffer, size_t Count);
    const std::vector<uint8_t>& Data() const { return FData; }
    std::vector<uint8_t> Take() { return std::move(FData); }

private:
    std::vector<uint8_t> FData;
};

// Given to DefineProperties while an object is read or written. Reading: a
// defined binary property whose data the stored form holds has its reader
// called. Writing: the writer of a property whose HasData is true is called
// and its bytes are stored under the name.
class TFiler {
public:
    using TReadProc = std::function<void(TByteReader&)>;
    using TWriteProc = std::function<void(TByteWriter&)>;
    virtual ~TFiler() = default;
    virtual void DefineBinaryProperty(const std::string& Name, const TReadProc& ReadData,
                                      const TWriteProc& WriteData, bool HasData) = 0;
    // A property that is only ever read.
    void DefineBinaryProperty(const std::string& Name, const TReadProc& ReadData, bool HasData) {
        DefineBinaryProperty(Name, ReadData, TWriteProc(), HasData);
    }
};

// --- Components ----------------------------------------------------------------
enum TOperation { opInsert, opRemove };

enum TComponentStateFlag : uint32_t {
    csLoading = 1,
    csReading = 2,
    csDestroying = 4,
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TPersistent {
public:
    // Owner takes ownership: it destroys this component with itself.
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const char* ClassName() const override { return "TComponent"; }
    void ListProperties(TPropList& Out) const override;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int Index) const;
    const std::vector<TComponent*>& ComponentList() const { return FComponents; }
    // The owned component of that name (case-insensitive), or null.
    TComponent* FindComponent(std::u16string_view Name) const;

    std::u16string Name() const { return FName; }
    void SetName(const std::u16string& Value);
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }

    uint32_t ComponentState() const { return FState; }
    bool Loading() const { return FState & csLoading; }
    bool Destroying() const { return FState & csDestroying; }

    void InsertComponent(TComponent* C);
    void RemoveComponent(TComponent* C);
    // Asks to hear of C's destruction through Notification.
    void FreeNotification(TComponent* C);
    void RemoveFreeNotification(TComponent* C);
    // Destroys every owned component, the last first.
    void DestroyComponents();

    // The stored form's reading: enter the loading state, read defined
    // binary properties, leave it through Loaded.
    void BeginLoading() { FState |= csLoading | csReading; }
    virtual void Loaded() { FState &= ~uint32_t(csLoading | csReading); }

protected:
    // Another component was inserted into or removed from this one's
    // owned list, or a component this one watches is going.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    void MarkDestroying() { FState |= csDestroying; }

private:
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    std::u16string FName;
    intptr_t FTag = 0;
    uint32_t FState = 0;
};

// --- Collections ---------------------------------------------------------------
class TCollection;

class TCollectionItem : public TPersistent {
public:
    // Joins Collection (when given) at its end, taking the next ID.
    explicit TCollectionItem(TCollection* Collection);
    // Leaves its collection.
    ~TCollectionItem() override;
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;

    const char* ClassName() const override { return "TCollectionItem"; }
    TCollection* Collection() const { return FCollection; }
    // Moves the item to the end of another collection (or out of any).
    void SetCollection(TCollection* Value);
    // Unique within the collection, counted from 0 in order of joining;
    // never reused while the collection lives.
    int ID() const { return FID; }
    // The position within the collection, -1 outside one.
    int Index() const;
    virtual std::u16string GetDisplayName() const;

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

class TCollection : public TPersistent {
public:
    using TItemClass = TCollectionItem* (*)(TCollection* Collection);
    explicit TCollection(TItemClass ItemClass);
    // Frees every item.
    ~TCollection() override;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    const char* ClassName() const override { return "TCollection"; }
    // A new item of the collection's class at the end.
    TCollectionItem* Add();
    // A new item at Index (clamped to the item range).
    TCollectionItem* Insert(int Index);
    // Frees the item at Index; nothing for an index outside the items.
    void Delete(int Index);
    void Clear();
    int Count() const { return int(FItems.size()); }
    // The item at Index, null outside the items.
    TCollectionItem* Items(int Index) const;
    TCollectionItem* FindItemID(int ID) const;
    // The owner of an owned collection, else null.
    virtual TPersistent* GetOwner() const { return nullptr; }
    // From another collection: the items are replaced by new ones, each
    // assigned from the source item at its position.
    void Assign(const TPersistent* Source) override;

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);

    TItemClass FItemClass;
    std::vector<TCollectionItem*> FItems;
    int FNextID = 0;
};

// A collection that knows the object it belongs to.
class TOwnedCollection : public TCollection {
public:
    TOwnedCollection(TPersistent* AOwner, TItemClass ItemClass)
        : TCollection(ItemClass), FOwner(AOwner) {}
    const char* ClassName() const override { return "TOwnedCollection"; }
    TPersistent* GetOwner() const override { return FOwner; }

private:
    TPersistent* FOwner;
};

// The item class of a collection: a function creating an item of class T.
template <class T>
TCollectionItem* CollectionItemOf(TCollection* Collection) {
    return new T(Collection);
}

// One stored collection item: its published properties by name and its
// binary properties.
struct TStoredItem {
    std::vector<std::pair<std::string, std::u16string>> Properties;
    std::vector<std::pair<std::string, std::span<const uint8_t>>> Binary;
};

// A stored form is a table in stored order. Each entry creates one
// component owned by the root (the root itself when Create is empty),
// names it, sets its properties by name while it is loading, hands the
// binary properties to its DefineProperties, fills its collection
// properties (each emptied, then one new item per stored item, set and
// defined the same way) and runs Assign (events, references). Then Loaded
// runs on the root and every created component in creation order.
struct TStoredComponent {
    // Empty, with ClassName empty too: the root.
    std::function<TComponent*(TComponent* Root)> Create;
    std::u16string Name;
    std::u16string Parent;  // a windowed control of the table, or the root
    std::vector<std::pair<std::string, std::u16string>> Properties;
    std::vector<std::pair<std::string, std::span<const uint8_t>>> Binary;
    std::vector<std::pair<std::string, std::vector<TStoredItem>>> Collections;
    std::function<void(TComponent*)> Assign{};
    // Without Create: the registered class that makes the component (see
    // RegisterClass). An entry naming a class nobody registered is skipped
    // and the rest of the table still loads.
    std::string ClassName{};
};

// --- Class registry ---------------------------------------------------------
// The classes a stored form may name, each with the function that makes one
// for an owner. Names compare without regard to ASCII case; registering a
// name again replaces its function. Any thread may use the registry.
using TComponentFactory = TComponent* (*)(TComponent* AOwner);
void RegisterClass(std::string_view ClassName, TComponentFactory Create);
template <class T>
void RegisterClass(std::string_view ClassName) {
    RegisterClass(ClassName, [](TComponent* AOwner) -> TComponent* { return new T(AOwner); });
}
void UnRegisterClass(std::string_view ClassName);
// The function registered under ClassName, or null.
TComponentFactory FindClass(std::string_view ClassName);

// What writing an object gives: the text of every published property that
// can be set back (integer, enumeration, set, string), the data of every
// binary property that has some, and for each collection property its
// items written the same way. The buffers are owned, so a test can keep
// them and read them back through TStoredComponent (see AsStoredItem).
struct TWrittenObject {
    std::vector<std::pair<std::string, std::u16string>> Properties;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Binary;
    std::vector<std::pair<std::string, std::vector<TWrittenObject>>> Collections;
};
TWrittenObject WriteStoredObject(TPersistent& Obj);
// A view of a written object as a stored item; valid while W lives.
TStoredItem AsStoredItem(const TWrittenObject& W);
// Sets the parent of a created control (the control layer installs it).
using TParentSetter = void (*)(TComponent* Child, TComponent* Parent);
void SetStoredParentSetter(TParentSetter Setter);
// Reads the table into Root; returns the created components in order.
std::vector<TComponent*> ReadStoredComponents(TComponent& Root,
                                              const std::vector<TStoredComponent>& Table);

// Text helpers shared by the component layer: ASCII case-insensitive
// comparison and ASCII text widened or narrowed (other units become '?').
bool SameTextAscii(std::string_view A, std::string_view B);
bool SameTextWide(std::u16string_view A, std::u16string_view B);
std::u16string Widen(std::string_view S);
std::string NarrowAscii(std::u16string_view S);

}  // namespace velmo::vcl
