#include "skin/SkinStore.h"

#include <string>

#include "platform/files/FileStream.h"
#include "platform/files/WideFile.h"
#include "platform/text/Utf8.h"
#include "skin/SkinArchive.h"

namespace velmo {

namespace {

std::u16string DecimalWide(int V) {
    const std::string S = std::to_string(V);
    return std::u16string(S.begin(), S.end());
}

}  // namespace

TSkinCollectionItem::TSkinCollectionItem(vcl::TCollection* ACollection)
    : vcl::TCollectionItem(ACollection) {
    FName = u"SkinItem" + DecimalWide(ID());
}

void TSkinCollectionItem::ListProperties(vcl::TPropList& Out) const {
    using C = TSkinCollectionItem;
    static const std::vector<vcl::TPropInfo> Props = {
        vcl::StrProp<C>("Name", &C::Name, &C::SetName),
        vcl::StrProp<C>("SkinData", &C::SkinData, &C::SetSkinData),
        vcl::IntProp<C, int64_t>("DataSize", &C::DataSize, nullptr),
    };
    vcl::TCollectionItem::ListProperties(Out);
    for (const auto& P : Props) Out.push_back(&P);
}

void TSkinCollectionItem::Assign(const vcl::TPersistent* ASource) {
    if (auto* S = dynamic_cast<const TSkinCollectionItem*>(ASource)) {
        if (S == this) return;
        FName = S->FName;
        FData.Clear();
        const_cast<TSkinCollectionItem*>(S)->CopyData(FData);
        FData.SetPosition(0);
        return;
    }
    vcl::TCollectionItem::Assign(ASource);
}

void TSkinCollectionItem::CopyData(TStream& AStream) {
    const int64_t Keep = FData.Position();
    const std::string& B = FData.Bytes();
    if (!B.empty()) AStream.WriteBuffer(B.data(), int64_t(B.size()));
    FData.SetPosition(Keep);
}

void TSkinCollectionItem::LoadFromFile(const std::u16string& value) {
    const THandle H =
        CreateFileW(value, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (H == INVALID_HANDLE_VALUE) throw EFCreateError("Cannot open the skin file");
    THandleStream File(H, true);
    const int64_t Size = File.Size();
    // No skin is larger than the unpacker's cap; a larger file is not read.
    if (Size < 0 || Size > MaxSkinUnpackedSize) throw EReadError("The skin file is too large");
    TMemoryStream Bytes;
    Bytes.CopyFrom(File, Size);
    FData.Clear();
    FData.LoadFromStream(Bytes);
}

void TSkinCollectionItem::DefineProperties(vcl::TFiler& Filer) {
    vcl::TCollectionItem::DefineProperties(Filer);
    Filer.DefineBinaryProperty(
        "DataStream",
        [this](vcl::TByteReader& R) {
            FData.Clear();
            const auto Rest = R.Rest();
            if (!Rest.empty()) FData.WriteBuffer(Rest.data(), int64_t(Rest.size()));
            FData.SetPosition(0);
        },
        [this](vcl::TByteWriter& W) {
            const std::string& B = FData.Bytes();
            W.Write(B.data(), B.size());
        },
        true);
}

void TSkinCollectionItem::SetName(const std::u16string& Value) {
    if (Value == FName) return;
    if (vcl::TCollection* C = Collection())
        for (int I = 0; I < C->Count(); ++I) {
            auto* Other = dynamic_cast<TSkinCollectionItem*>(C->Items(I));
            if (Other && Other != this && Other->FName == Value)
                throw ESkinStoreError("The name " + Utf16ToUtf8(Value) + " is already used.");
        }
    FName = Value;
}

TSkinCollection::TSkinCollection(vcl::TPersistent* AOwner)
    : vcl::TOwnedCollection(AOwner, &vcl::CollectionItemOf<TSkinCollectionItem>) {}

TSkinStore::TSkinStore(vcl::TComponent* AOwner) : vcl::TComponent(AOwner), FStore(this) {}

void TSkinStore::ListProperties(vcl::TPropList& Out) const {
    static const std::vector<vcl::TPropInfo> Props = {
        vcl::ObjProp<TSkinStore, TSkinCollection>("Store", &TSkinStore::Store,
                                                  &TSkinStore::SetStore),
    };
    vcl::TComponent::ListProperties(Out);
    for (const auto& P : Props) Out.push_back(&P);
}

void TSkinStore::SetStore(TSkinCollection* Value) {
    if (Value) FStore.Assign(Value);
}

}  // namespace velmo
