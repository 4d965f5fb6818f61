// The skin store: item names and their uniqueness, the data each item
// keeps, and items read from and written to a stored form.
#include "skin/SkinStore.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/WideFile.h"
#include "platform/text/Utf8.h"

namespace velmo {
namespace {

std::vector<uint8_t> Bytes(std::string_view S) { return {S.begin(), S.end()}; }

std::string DataOf(TSkinCollectionItem& I) { return I.Data().Bytes(); }

TEST(SkinStore, NamesDataAndStoredItems) {
    // --- Names: "SkinItem" and the ID; renaming; duplicates refused ---------------------
    TSkinStore Store(nullptr);
    TSkinCollection& C = *Store.Store();
    TSkinCollectionItem* A = C.Add();
    TSkinCollectionItem* B = C.Add();
    EXPECT_EQ(A->Name(), u"SkinItem0");
    EXPECT_EQ(B->Name(), u"SkinItem1");
    EXPECT_EQ(B->GetDisplayName(), u"SkinItem1");
    EXPECT_EQ(C.GetOwner(), &Store);

    A->SetName(u"SkinItem0");  // its own name
    EXPECT_EQ(A->Name(), u"SkinItem0");
    try {
        A->SetName(u"SkinItem1");
        ADD_FAILURE() << "a name in use was taken";
    } catch (const ESkinStoreError& E) {
        EXPECT_STREQ(E.what(), "The name SkinItem1 is already used.");
    }
    EXPECT_EQ(A->Name(), u"SkinItem0");
    // The same through the published property, with a name beyond ASCII.
    B->SetName(u"Blau\u00e9");
    EXPECT_THROW(vcl::SetPropByName(A, "Name", u"Blau\u00e9"), ESkinStoreError);
    try {
        A->SetName(u"Blau\u00e9");
    } catch (const ESkinStoreError& E) {
        EXPECT_EQ(std::string(E.what()), "The name " + Utf16ToUtf8(u"Blau\u00e9") + " is already used.");
    }
    // Names compare exactly: another case is another name.
    A->SetName(u"BLAU\u00e9");
    EXPECT_EQ(A->Name(), u"BLAU\u00e9");
    // A name given up is free again.
    B->SetName(u"SkinItem1");
    A->SetName(u"Blau\u00e9");
    EXPECT_EQ(A->Name(), u"Blau\u00e9");
    // An item of another collection may carry the same name.
    TSkinStore Other(nullptr);
    Other.Store()->Add()->SetName(u"SkinItem1");

    // --- Published values: SkinData is a label, DataSize is read only ------------------------
    EXPECT_EQ(vcl::GetWideStrPropByName(A, "SkinData"), u"Load Skin");
    EXPECT_TRUE(vcl::SetPropByName(A, "SkinData", u"other"));
    EXPECT_EQ(vcl::GetWideStrPropByName(A, "SkinData"), u"Load Skin");
    EXPECT_FALSE(vcl::SetPropByName(A, "DataSize", u"5"));
    EXPECT_EQ(vcl::GetOrdPropByName(A, "DataSize"), 0);

    // --- CopyData appends and keeps the data's position --------------------------------------
    A->Data().WriteBuffer(std::string_view("packed"));
    A->Data().SetPosition(2);
    TMemoryStream Out;
    Out.WriteBuffer(std::string_view("x"));
    A->CopyData(Out);
    EXPECT_EQ(Out.Bytes(), "xpacked");
    EXPECT_EQ(A->Data().Position(), 2);
    EXPECT_EQ(A->DataSize(), 6);

    // --- Assign: names and independent copies of the data ------------------------------------
    TSkinStore Copy(nullptr);
    Copy.Store()->Add();
    Copy.SetStore(nullptr);  // nothing
    EXPECT_EQ(Copy.Store()->Count(), 1);
    EXPECT_TRUE(vcl::SetObjectPropByName(&Copy, "Store", Store.Store()));
    ASSERT_EQ(Copy.Store()->Count(), 2);
    EXPECT_EQ(Copy.Store()->Items(0)->Name(), u"Blau\u00e9");
    EXPECT_EQ(DataOf(*Copy.Store()->Items(0)), "packed");
    EXPECT_EQ(Copy.Store()->Items(0)->Data().Position(), 0);
    A->Data().WriteBuffer(std::string_view("!"));
    EXPECT_EQ(DataOf(*Copy.Store()->Items(0)), "packed");
    EXPECT_EQ(Copy.Store()->Items(1)->DataSize(), 0);

    // --- LoadFromFile ----------------------------------------------------------------------------
    const auto Dir = std::filesystem::temp_directory_path() /
                     ("skinstore-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    const auto File = Dir / "one.skn";
    std::ofstream(File, std::ios::binary) << std::string("\x05\0\0\0abc", 7);
    B->LoadFromFile(FileSystemNameToWide(File.string()));
    EXPECT_EQ(DataOf(*B), std::string("\x05\0\0\0abc", 7));
    EXPECT_THROW(B->LoadFromFile(FileSystemNameToWide((Dir / "missing.skn").string())), EStreamError);
    EXPECT_EQ(B->DataSize(), 7);  // a failed load keeps the data
    std::filesystem::remove_all(Dir);
}

TEST(SkinStore, StoredFormReadAndWritten) {
    // Items read from a stored form: named, with data, empty data and no data.
    const std::vector<uint8_t> Packed = Bytes("\x03\0\0\0xyz");
    const std::vector<uint8_t> None;
    vcl::TStoredComponent E;
    E.Create = [](vcl::TComponent* Root) -> vcl::TComponent* { return new TSkinStore(Root); };
    E.Name = u"SkinStore1";
    E.Collections.push_back(
        {"Store",
         {
             {{{"Name", u"Summer"}}, {{"DataStream", std::span<const uint8_t>(Packed)}}},
             {{{"Name", u"Winter"}}, {{"DataStream", std::span<const uint8_t>(None)}}},
             {{}, {}},  // no name, no data: the default name
         }});
    vcl::TComponent Root(nullptr);
    auto Made = vcl::ReadStoredComponents(Root, {E});
    ASSERT_EQ(Made.size(), 1u);
    auto* Store = dynamic_cast<TSkinStore*>(Made[0]);
    ASSERT_NE(Store, nullptr);
    TSkinCollection& C = *Store->Store();
    ASSERT_EQ(C.Count(), 3);
    EXPECT_EQ(C.Items(0)->Name(), u"Summer");
    EXPECT_EQ(C.Items(0)->DataSize(), int64_t(Packed.size()));
    EXPECT_EQ(C.Items(0)->Data().Position(), 0);
    EXPECT_EQ(C.Items(1)->Name(), u"Winter");
    EXPECT_EQ(C.Items(1)->DataSize(), 0);
    EXPECT_EQ(C.Items(2)->Name(), u"SkinItem2");
    EXPECT_EQ(C.Items(2)->DataSize(), 0);

    // Written: every item's DataStream, the empty ones too, and its name.
    vcl::TWrittenObject W = vcl::WriteStoredObject(*Store);
    ASSERT_EQ(W.Collections.size(), 1u);
    const auto& Items = W.Collections[0].second;
    ASSERT_EQ(Items.size(), 3u);
    ASSERT_EQ(Items[0].Binary.size(), 1u);
    EXPECT_EQ(Items[0].Binary[0].first, "DataStream");
    EXPECT_EQ(Items[0].Binary[0].second, Packed);
    ASSERT_EQ(Items[1].Binary.size(), 1u);
    EXPECT_TRUE(Items[1].Binary[0].second.empty());
    bool Named = false;
    for (const auto& [N, V] : Items[1].Properties) Named |= N == "Name" && V == u"Winter";
    EXPECT_TRUE(Named);

    // Read back into a store that already has items: they are replaced.
    vcl::TStoredComponent Again;
    Again.Create = [](vcl::TComponent* Root) -> vcl::TComponent* {
        auto* S = new TSkinStore(Root);
        S->Store()->Add()->SetName(u"Summer");  // the stored item of that name replaces it
        return S;
    };
    Again.Collections.push_back(
        {"Store", {vcl::AsStoredItem(Items[0]), vcl::AsStoredItem(Items[1])}});
    vcl::TComponent Root2(nullptr);
    auto Made2 = vcl::ReadStoredComponents(Root2, {Again});
    auto* Store2 = dynamic_cast<TSkinStore*>(Made2.at(0));
    ASSERT_EQ(Store2->Store()->Count(), 2);
    EXPECT_EQ(Store2->Store()->Items(0)->Name(), u"Summer");
    EXPECT_EQ(DataOf(*Store2->Store()->Items(0)), std::string(Packed.begin(), Packed.end()));
}

}  // namespace
}  // namespace velmo
