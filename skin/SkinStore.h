// A non-visual component that keeps several packed skins in a stored form,
// each under a name, for a skin component to switch between at run time.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/files/Stream.h"
#include "platform/ui/components/Classes.h"
#include "velmopdf/Errors.h"

namespace velmo {

// Raised by the store: a name already in use.
class ESkinStoreError : public EVelmoError {
public:
    explicit ESkinStoreError(const std::string& Message) : EVelmoError(Message, ekDamagedData) {}
};

class TSkinCollection;

// One named packed skin.
class TSkinCollectionItem : public vcl::TCollectionItem {
public:
    // Named "SkinItem" followed by its ID.
    explicit TSkinCollectionItem(vcl::TCollection* ACollection);
    const char* ClassName() const override { return "TSkinCollectionItem"; }
    void ListProperties(vcl::TPropList& Out) const override;

    // From another item: its name and a copy of its data.
    void Assign(const vcl::TPersistent* ASource) override;
    // Appends the whole of the data to AStream; the data's own position is
    // kept.
    void CopyData(TStream& AStream);
    // The data becomes the bytes of the file; raises a stream error when the
    // file cannot be read or is larger than any skin.
    void LoadFromFile(const std::u16string& value);
    std::u16string GetDisplayName() const override { return FName; }
    // "DataStream": the bytes of the data, framed by the stored form.
    void DefineProperties(vcl::TFiler& Filer) override;

    std::u16string Name() const { return FName; }
    // Raises ESkinStoreError when another item of the collection has that
    // name, keeping the old one.
    void SetName(const std::u16string& Value);
    // Always "Load Skin"; a value written is ignored.
    std::u16string SkinData() const { return u"Load Skin"; }
    void SetSkinData(const std::u16string&) {}
    int64_t DataSize() const { return int64_t(FData.Bytes().size()); }
    TMemoryStream& Data() { return FData; }

private:
    std::u16string FName;
    TMemoryStream FData;
};

class TSkinCollection : public vcl::TOwnedCollection {
public:
    explicit TSkinCollection(vcl::TPersistent* AOwner);
    const char* ClassName() const override { return "TSkinCollection"; }
    TSkinCollectionItem* Add() { return static_cast<TSkinCollectionItem*>(TCollection::Add()); }
    TSkinCollectionItem* Items(int Index) const {
        return static_cast<TSkinCollectionItem*>(TCollection::Items(Index));
    }
};

class TSkinStore : public vcl::TComponent {
public:
    explicit TSkinStore(vcl::TComponent* AOwner);
    const char* ClassName() const override { return "TSkinStore"; }
    void ListProperties(vcl::TPropList& Out) const override;

    TSkinCollection* Store() const { return const_cast<TSkinCollection*>(&FStore); }
    // Copies the items of Value; nothing for null.
    void SetStore(TSkinCollection* Value);

private:
    TSkinCollection FStore;
};

}  // namespace velmo
