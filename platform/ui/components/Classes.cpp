#include "platform/ui/components/Classes.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace velmo::vcl {

void Abort() { throw EAbort(); }

namespace {

char16_t FoldUnit(char16_t C) { return C >= u'A' && C <= u'Z' ? char16_t(C + 32) : C; }

}  // namespace

bool SameTextAscii(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (FoldUnit(char16_t(uint8_t(A[I]))) != FoldUnit(char16_t(uint8_t(B[I])))) return false;
    return true;
}

bool SameTextWide(std::u16string_view A, std::u16string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (FoldUnit(A[I]) != FoldUnit(B[I])) return false;
    return true;
}

std::u16string Widen(std::string_view S) {
    std::u16string R;
    R.reserve(S.size());
    for (char C : S) R.push_back(uint8_t(C) < 0x80 ? char16_t(C) : u'?');
    return R;
}

std::string NarrowAscii(std::u16string_view S) {
    std::string R;
    R.reserve(S.size());
    for (char16_t C : S) R.push_back(C < 0x80 ? char(C) : '?');
    return R;
}

// --- Properties --------------------------------------------------------------

const TPropInfo* FindPropInfo(const TObject* Obj, std::string_view Name) {
    auto* P = dynamic_cast<const TPersistent*>(Obj);
    if (!P) return nullptr;
    TPropList L;
    P->ListProperties(L);
    // A class listed after its base may redeclare a property: the last wins.
    for (auto It = L.rbegin(); It != L.rend(); ++It)
        if (SameTextAscii((*It)->Name, Name)) return *It;
    return nullptr;
}

int64_t GetOrdPropByName(const TObject* Obj, std::string_view Name) {
    const TPropInfo* P = FindPropInfo(Obj, Name);
    if (!P || P->Kind != TTypeKind::tkInteger || !P->GetOrd) return -1;
    return P->GetOrd(*Obj);
}

std::string GetEnumPropByName(const TObject* Obj, std::string_view Name) {
    const TPropInfo* P = FindPropInfo(Obj, Name);
    if (!P || P->Kind != TTypeKind::tkEnumeration || !P->GetOrd) return {};
    int64_t V = P->GetOrd(*Obj);
    if (V < 0 || V >= int64_t(P->EnumNames.size())) return {};
    return P->EnumNames[size_t(V)];
}

std::string GetSetPropByName(const TObject* Obj, std::string_view Name) {
    const TPropInfo* P = FindPropInfo(Obj, Name);
    if (!P || P->Kind != TTypeKind::tkSet || !P->GetOrd) return {};
    return SetToString(uint64_t(P->GetOrd(*Obj)), P->EnumNames);
}

std::string SetToString(uint64_t Bits, const std::vector<std::string>& Members) {
    std::string R = "[";
    for (size_t I = 0; I < Members.size() && I < 64; ++I)
        if (Bits >> I & 1) {
            if (R.size() > 1) R += ',';
            R += Members[I];
        }
    return R + "]";
}

bool StringToSet(std::string_view Text, const std::vector<std::string>& Members, uint64_t& Bits) {
    auto Trim = [](std::string_view S) {
        while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
        while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.remove_suffix(1);
        return S;
    };
    std::string_view T = Trim(Text);
    const bool Open = !T.empty() && T.front() == '[';
    const bool Close = !T.empty() && T.back() == ']' && (T.size() > 1 || !Open);
    if (Open != Close) return false;
    if (Open) T = Trim(T.substr(1, T.size() - 2));
    uint64_t R = 0;
    if (!T.empty()) {
        for (;;) {
            const size_t Comma = T.find(',');
            const std::string_view Item = Trim(T.substr(0, Comma));
            size_t I = 0;
            while (I < Members.size() && I < 64 && !SameTextAscii(Members[I], Item)) ++I;
            if (Item.empty() || I == Members.size() || I == 64) return false;
            R |= uint64_t(1) << I;
            if (Comma == std::string_view::npos) break;
            T.remove_prefix(Comma + 1);
        }
    }
    Bits = R;
    return true;
}

std::u16string GetWideStrPropByName(const TObject* Obj, std::string_view Name) {
    const TPropInfo* P = FindPropInfo(Obj, Name);
    if (!P || P->Kind != TTypeKind::tkUString || !P->GetStr) return {};
    return P->GetStr(*Obj);
}

TObject* GetObjectPropRaw(const TObject* Obj, std::string_view Name) {
    const TPropInfo* P = FindPropInfo(Obj, Name);
    if (!P || P->Kind != TTypeKind::tkClass || !P->GetObj) return nullptr;
    return P->GetObj(*Obj);
}

bool SetPropByName(TObject* Obj, std::string_view Name, const std::u16string& Text) {
    const TPropInfo* P = FindPropInfo(Obj, Name);
    if (!P) return false;
    switch (P->Kind) {
        case TTypeKind::tkInteger: {
            if (!P->SetOrd) return false;
            std::string A = NarrowAscii(Text);
            size_t B = 0, E = A.size();
            while (B < E && A[B] == ' ') ++B;
            while (E > B && A[E - 1] == ' ') --E;
            int64_t V = 0;
            const char* First = A.data() + B;
            if (B < E && A[B] == '+') ++First;
            auto [Ptr, Ec] = std::from_chars(First, A.data() + E, V);
            if (Ec != std::errc() || Ptr != A.data() + E || First == A.data() + E) return false;
            P->SetOrd(*Obj, V);
            return true;
        }
        case TTypeKind::tkEnumeration: {
            if (!P->SetOrd) return false;
            std::string A = NarrowAscii(Text);
            for (size_t I = 0; I < P->EnumNames.size(); ++I)
                if (SameTextAscii(P->EnumNames[I], A)) {
                    P->SetOrd(*Obj, int64_t(I));
                    return true;
                }
            return false;
        }
        case TTypeKind::tkSet: {
            uint64_t Bits = 0;
            if (!P->SetOrd || !StringToSet(NarrowAscii(Text), P->EnumNames, Bits)) return false;
            P->SetOrd(*Obj, int64_t(Bits));
            return true;
        }
        case TTypeKind::tkUString:
            if (!P->SetStr) return false;
            P->SetStr(*Obj, Text);
            return true;
        case TTypeKind::tkClass:
            return false;
    }
    return false;
}

// --- Assigning -------------------------------------------------------------------

void TPersistent::Assign(const TPersistent* Source) {
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    throw EConvertError(std::string("Cannot assign a nil to a ") + ClassName());
}

void TPersistent::AssignTo(TPersistent* Dest) const {
    throw EConvertError(std::string("Cannot assign a ") + ClassName() + " to a " +
                        Dest->ClassName());
}

bool SetObjectPropByName(TObject* Obj, std::string_view Name, TObject* Value) {
    const TPropInfo* P = FindPropInfo(Obj, Name);
    if (!P || P->Kind != TTypeKind::tkClass || !P->SetObj) return false;
    P->SetObj(*Obj, Value);
    return true;
}

size_t TByteReader::Read(void* Buffer, size_t Count) {
    size_t N = std::min(Count, FData.size() - FPos);
    if (N) std::memcpy(Buffer, FData.data() + FPos, N);
    FPos += N;
    return N;
}

void TByteWriter::Write(const void* Buffer, size_t Count) {
    if (!Count) return;
    const auto* B = static_cast<const uint8_t*>(Buffer);
    FData.insert(FData.end(), B, B + Count);
}

// --- Collections -----------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem() {
    if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
    if (Value == FCollection) return;
    if (FCollection) FCollection->RemoveItem(this);
    if (Value) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
    if (!FCollection) return -1;
    const auto& L = FCollection->FItems;
    auto It = std::find(L.begin(), L.end(), this);
    return It == L.end() ? -1 : int(It - L.begin());
}

std::u16string TCollectionItem::GetDisplayName() const { return Widen(ClassName()); }

TCollection::TCollection(TItemClass ItemClass) : FItemClass(ItemClass) {}

TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::Add() {
    if (!FItemClass) throw EConvertError("A collection without an item class");
    TCollectionItem* Item = FItemClass(this);
    // An item class that does not join its collection itself is joined here.
    if (Item && Item->FCollection != this) Item->SetCollection(this);
    return Item;
}

TCollectionItem* TCollection::Insert(int Index) {
    TCollectionItem* Item = Add();
    if (!Item) return nullptr;
    Index = std::clamp(Index, 0, Count() - 1);
    FItems.pop_back();
    FItems.insert(FItems.begin() + Index, Item);
    return Item;
}

void TCollection::Delete(int Index) {
    if (Index < 0 || Index >= Count()) return;
    delete FItems[size_t(Index)];
}

void TCollection::Clear() {
    while (!FItems.empty()) delete FItems.back();
}

TCollectionItem* TCollection::Items(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return FItems[size_t(Index)];
}

TCollectionItem* TCollection::FindItemID(int ID) const {
    for (TCollectionItem* I : FItems)
        if (I->FID == ID) return I;
    return nullptr;
}

void TCollection::Assign(const TPersistent* Source) {
    const auto* Src = dynamic_cast<const TCollection*>(Source);
    if (!Src) {
        TPersistent::Assign(Source);
        return;
    }
    if (Src == this) return;
    Clear();
    for (TCollectionItem* I : Src->FItems) {
        TCollectionItem* N = Add();
        if (N) N->Assign(I);
    }
}

void TCollection::InsertItem(TCollectionItem* Item) {
    FItems.push_back(Item);
    Item->FCollection = this;
    Item->FID = FNextID++;
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), Item), FItems.end());
    Item->FCollection = nullptr;
}

// --- Components ----------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    FState |= csDestroying;
    // Everyone watching hears of the end first, while this object is whole.
    while (!FFreeNotifies.empty()) {
        TComponent* C = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        auto& Back = C->FFreeNotifies;
        Back.erase(std::remove(Back.begin(), Back.end(), this), Back.end());
        C->Notification(this, opRemove);
    }
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::ListProperties(TPropList& Out) const {
    static const std::vector<TPropInfo> Props = {
        StrProp<TComponent>("Name", &TComponent::Name, &TComponent::SetName),
        IntProp<TComponent, intptr_t>("Tag", &TComponent::Tag, &TComponent::SetTag),
    };
    TPersistent::ListProperties(Out);
    for (const auto& P : Props) Out.push_back(&P);
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= int(FComponents.size())) return nullptr;
    return FComponents[size_t(Index)];
}

TComponent* TComponent::FindComponent(std::u16string_view Name) const {
    if (Name.empty()) return nullptr;
    for (TComponent* C : FComponents)
        if (SameTextWide(C->FName, Name)) return C;
    return nullptr;
}

void TComponent::SetName(const std::u16string& Value) { FName = Value; }

void TComponent::InsertComponent(TComponent* C) {
    if (!C || C->FOwner == this) return;
    if (C->FOwner) C->FOwner->RemoveComponent(C);
    FComponents.push_back(C);
    C->FOwner = this;
    Notification(C, opInsert);
}

void TComponent::RemoveComponent(TComponent* C) {
    if (!C || C->FOwner != this) return;
    Notification(C, opRemove);
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), C), FComponents.end());
    C->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent* C) {
    if (!C || C == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), C) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(C);
        C->FFreeNotifies.push_back(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* C) {
    if (!C) return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), C),
                        FFreeNotifies.end());
    C->FFreeNotifies.erase(std::remove(C->FFreeNotifies.begin(), C->FFreeNotifies.end(), this),
                           C->FFreeNotifies.end());
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* C = FComponents.back();
        RemoveComponent(C);
        delete C;
    }
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // Owned components hear of removals among their siblings, so that
    // references between them are cleared.
    if (Operation == opRemove && AComponent)
        for (TComponent* C : std::vector<TComponent*>(FComponents))
            if (C != AComponent) C->Notification(AComponent, Operation);
}

// --- Stored forms -----------------------------------------------------------------

namespace {

TParentSetter& ParentSetter() {
    static TParentSetter S = nullptr;
    return S;
}

using TStoredBinary = std::vector<std::pair<std::string, std::span<const uint8_t>>>;

class TTableFiler : public TFiler {
public:
    explicit TTableFiler(const TStoredBinary& Binary) : FBinary(Binary) {}
    void DefineBinaryProperty(const std::string& Name, const TReadProc& ReadData,
                              const TWriteProc& WriteData, bool HasData) override {
        (void)WriteData;
        (void)HasData;  // only written forms consult it
        if (!ReadData) return;
        for (const auto& [N, Data] : FBinary)
            if (SameTextAscii(N, Name)) {
                TByteReader R(Data);
                ReadData(R);
            }
    }

private:
    const TStoredBinary& FBinary;
};

class TWritingFiler : public TFiler {
public:
    explicit TWritingFiler(TWrittenObject& Out) : FOut(Out) {}
    void DefineBinaryProperty(const std::string& Name, const TReadProc& ReadData,
                              const TWriteProc& WriteData, bool HasData) override {
        (void)ReadData;
        if (!WriteData || !HasData) return;
        TByteWriter W;
        WriteData(W);
        FOut.Binary.emplace_back(Name, W.Take());
    }

private:
    TWrittenObject& FOut;
};

}  // namespace

void SetStoredParentSetter(TParentSetter Setter) { ParentSetter() = Setter; }

// A stored name may reach into an object property ("Font.Height"), as
// many levels deep as the name has dots.
static bool SetStoredProp(TObject* Obj, std::string_view Name, const std::u16string& Text) {
    for (size_t Dot; (Dot = Name.find('.')) != std::string_view::npos;) {
        Obj = GetObjectPropRaw(Obj, Name.substr(0, Dot));
        if (!Obj) return false;
        Name.remove_prefix(Dot + 1);
    }
    return SetPropByName(Obj, Name, Text);
}

static void ReadStoredCollection(TCollection& Coll, const std::vector<TStoredItem>& Items) {
    Coll.Clear();
    for (const TStoredItem& S : Items) {
        TCollectionItem* Item = Coll.Add();
        if (!Item) continue;
        for (const auto& [Name, Text] : S.Properties) SetStoredProp(Item, Name, Text);
        TTableFiler Filer(S.Binary);
        Item->DefineProperties(Filer);
    }
}

TWrittenObject WriteStoredObject(TPersistent& Obj) {
    TWrittenObject W;
    TPropList L;
    Obj.ListProperties(L);
    std::vector<std::string> Seen;
    // A redeclared property is written once, as its last declaration reads.
    for (auto It = L.rbegin(); It != L.rend(); ++It) {
        const TPropInfo& P = **It;
        if (std::any_of(Seen.begin(), Seen.end(),
                        [&](const std::string& N) { return SameTextAscii(N, P.Name); }))
            continue;
        Seen.push_back(P.Name);
        switch (P.Kind) {
            case TTypeKind::tkInteger:
                if (P.GetOrd && P.SetOrd)
                    W.Properties.emplace_back(P.Name, Widen(std::to_string(P.GetOrd(Obj))));
                break;
            case TTypeKind::tkEnumeration:
                if (P.GetOrd && P.SetOrd) {
                    const int64_t V = P.GetOrd(Obj);
                    if (V >= 0 && V < int64_t(P.EnumNames.size()))
                        W.Properties.emplace_back(P.Name, Widen(P.EnumNames[size_t(V)]));
                }
                break;
            case TTypeKind::tkSet:
                if (P.GetOrd && P.SetOrd)
                    W.Properties.emplace_back(
                        P.Name, Widen(SetToString(uint64_t(P.GetOrd(Obj)), P.EnumNames)));
                break;
            case TTypeKind::tkUString:
                if (P.GetStr && P.SetStr) W.Properties.emplace_back(P.Name, P.GetStr(Obj));
                break;
            case TTypeKind::tkClass:
                if (P.GetObj)
                    if (auto* C = dynamic_cast<TCollection*>(P.GetObj(Obj))) {
                        std::vector<TWrittenObject> Items;
                        for (int I = 0; I < C->Count(); ++I)
                            Items.push_back(WriteStoredObject(*C->Items(I)));
                        W.Collections.emplace_back(P.Name, std::move(Items));
                    }
                break;
        }
    }
    std::reverse(W.Properties.begin(), W.Properties.end());
    std::reverse(W.Collections.begin(), W.Collections.end());
    TWritingFiler Filer(W);
    Obj.DefineProperties(Filer);
    return W;
}

TStoredItem AsStoredItem(const TWrittenObject& W) {
    TStoredItem S;
    S.Properties = W.Properties;
    for (const auto& [N, D] : W.Binary) S.Binary.emplace_back(N, std::span<const uint8_t>(D));
    return S;
}

namespace {
struct TClassRegistry {
    std::mutex Lock;
    std::unordered_map<std::string, TComponentFactory> ByName;  // ASCII lower case
};
TClassRegistry& ClassRegistry() {
    static TClassRegistry R;
    return R;
}
std::string ClassKey(std::string_view Name) {
    std::string K(Name);
    for (char& C : K)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return K;
}
}  // namespace

void RegisterClass(std::string_view ClassName, TComponentFactory Create) {
    if (ClassName.empty() || !Create) return;
    TClassRegistry& R = ClassRegistry();
    std::lock_guard<std::mutex> G(R.Lock);
    R.ByName[ClassKey(ClassName)] = Create;
}

void UnRegisterClass(std::string_view ClassName) {
    TClassRegistry& R = ClassRegistry();
    std::lock_guard<std::mutex> G(R.Lock);
    R.ByName.erase(ClassKey(ClassName));
}

TComponentFactory FindClass(std::string_view ClassName) {
    TClassRegistry& R = ClassRegistry();
    std::lock_guard<std::mutex> G(R.Lock);
    auto It = R.ByName.find(ClassKey(ClassName));
    return It == R.ByName.end() ? nullptr : It->second;
}

std::vector<TComponent*> ReadStoredComponents(TComponent& Root,
                                              const std::vector<TStoredComponent>& Table) {
    std::vector<TComponent*> Created;
    Root.BeginLoading();
    for (const TStoredComponent& E : Table) {
        TComponent* C = &Root;
        if (E.Create || !E.ClassName.empty()) {
            if (E.Create) {
                C = E.Create(&Root);
            } else {
                TComponentFactory Make = FindClass(E.ClassName);
                C = Make ? Make(&Root) : nullptr;
            }
            if (!C) continue;
            C->BeginLoading();
            if (C->Owner() != &Root) Root.InsertComponent(C);
            Created.push_back(C);
        }
        if (!E.Name.empty()) C->SetName(E.Name);
        if (C != &Root && ParentSetter()) {
            TComponent* Parent = E.Parent.empty() ? nullptr : Root.FindComponent(E.Parent);
            if (!Parent && (E.Parent.empty() || SameTextWide(E.Parent, Root.Name())))
                Parent = &Root;
            ParentSetter()(C, Parent);
        }
        for (const auto& [Name, Text] : E.Properties) SetStoredProp(C, Name, Text);
        TTableFiler Filer(E.Binary);
        C->DefineProperties(Filer);
        for (const auto& [Name, Items] : E.Collections)
            if (auto* Coll = dynamic_cast<TCollection*>(GetObjectPropRaw(C, Name)))
                ReadStoredCollection(*Coll, Items);
        if (E.Assign) E.Assign(C);
    }
    Root.Loaded();
    for (TComponent* C : Created) C->Loaded();
    return Created;
}

}  // namespace velmo::vcl
