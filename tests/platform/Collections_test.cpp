// Collections and their items, set properties by name, stored forms that
// carry collection items, and the in-process "user32.dll".
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/modules/Modules.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/User32Module.h"
#include "platform/ui/Window.h"
#include "platform/ui/components/Classes.h"

namespace velmo::vcl {
namespace {

enum TPart { ptHead, ptBody, ptTail };
using TParts = uint32_t;
const std::vector<std::string> PartNames = {"ptHead", "ptBody", "ptTail"};

// An item with a string, a set and a binary property.
class TNoteItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    const char* ClassName() const override { return "TNoteItem"; }
    std::u16string Text() const { return FText; }
    void SetText(const std::u16string& V) { FText = V; }
    TParts Parts() const { return FParts; }
    void SetParts(TParts V) { FParts = V; }
    std::vector<uint8_t> Blob;

    void ListProperties(TPropList& Out) const override {
        static const std::vector<TPropInfo> Props = {
            StrProp<TNoteItem>("Text", &TNoteItem::Text, &TNoteItem::SetText),
            SetProp<TNoteItem, TParts>("Parts", PartNames, &TNoteItem::Parts,
                                       &TNoteItem::SetParts),
        };
        TCollectionItem::ListProperties(Out);
        for (const auto& P : Props) Out.push_back(&P);
    }
    void DefineProperties(TFiler& Filer) override {
        Filer.DefineBinaryProperty(
            "Blob",
            [this](TByteReader& R) {
                Blob.resize(R.Size());
                R.Read(Blob.data(), Blob.size());
            },
            [this](TByteWriter& W) { W.Write(Blob.data(), Blob.size()); }, !Blob.empty());
    }
    void Assign(const TPersistent* Source) override {
        if (auto* S = dynamic_cast<const TNoteItem*>(Source)) {
            FText = S->FText;
            FParts = S->FParts;
            Blob = S->Blob;
            return;
        }
        TCollectionItem::Assign(Source);
    }

private:
    std::u16string FText;
    TParts FParts = 0;
};

// A component with a collection property and a set property kept as a
// std::bitset.
class TNotebook : public TComponent {
public:
    explicit TNotebook(TComponent* AOwner)
        : TComponent(AOwner), FNotes(this, &CollectionItemOf<TNoteItem>) {}
    const char* ClassName() const override { return "TNotebook"; }
    TOwnedCollection* Notes() const { return const_cast<TOwnedCollection*>(&FNotes); }
    void SetNotes(TOwnedCollection* V) {
        if (V) FNotes.Assign(V);
    }
    std::bitset<3> Shown() const { return FShown; }
    void SetShown(const std::bitset<3>& V) { FShown = V; }

    void ListProperties(TPropList& Out) const override {
        static const std::vector<TPropInfo> Props = {
            ObjProp<TNotebook, TOwnedCollection>("Notes", &TNotebook::Notes, &TNotebook::SetNotes),
            SetProp<TNotebook, std::bitset<3>>("Shown", PartNames, &TNotebook::Shown,
                                               &TNotebook::SetShown),
        };
        TComponent::ListProperties(Out);
        for (const auto& P : Props) Out.push_back(&P);
    }

private:
    TOwnedCollection FNotes;
    std::bitset<3> FShown;
};

TNoteItem* Note(TCollection& C, int I) { return dynamic_cast<TNoteItem*>(C.Items(I)); }

TEST(ComponentCollections, IdsAddInsertDeleteAssign) {
    TNotebook Book(nullptr);
    TCollection& C = *Book.Notes();
    EXPECT_EQ(static_cast<TOwnedCollection&>(C).GetOwner(), &Book);
    for (int I = 0; I < 3; ++I) {
        auto* N = dynamic_cast<TNoteItem*>(C.Add());
        ASSERT_NE(N, nullptr);
        EXPECT_EQ(N->ID(), I);
        EXPECT_EQ(N->Index(), I);
        N->SetText(u"n" + std::u16string(1, char16_t(u'0' + I)));
    }
    // IDs are never reused: a deleted item's ID stays taken.
    C.Delete(1);
    C.Delete(7);  // outside the items: nothing
    ASSERT_EQ(C.Count(), 2);
    EXPECT_EQ(C.FindItemID(1), nullptr);
    EXPECT_EQ(C.Add()->ID(), 3);
    TCollectionItem* Front = C.Insert(0);
    EXPECT_EQ(Front->ID(), 4);
    EXPECT_EQ(Front->Index(), 0);
    EXPECT_EQ(C.Items(1)->ID(), 0);
    EXPECT_EQ(C.FindItemID(2)->Index(), 2);
    EXPECT_EQ(C.Items(-1), nullptr);
    EXPECT_EQ(C.Items(C.Count()), nullptr);

    // An item freed by its owner leaves the collection.
    delete C.Items(0);
    EXPECT_EQ(C.Count(), 3);
    EXPECT_EQ(C.Items(0)->ID(), 0);

    // An item moved to another collection takes that collection's next ID.
    TNotebook Other(nullptr);
    Other.Notes()->Add();
    C.Items(2)->SetCollection(Other.Notes());
    EXPECT_EQ(C.Count(), 2);
    ASSERT_EQ(Other.Notes()->Count(), 2);
    EXPECT_EQ(Other.Notes()->Items(1)->ID(), 1);

    // Assign replaces the items with copies; the copies get fresh IDs.
    Note(C, 0)->Blob = {1, 2, 3};
    Note(C, 0)->SetParts(1u << ptTail);
    Other.Notes()->Assign(&C);
    ASSERT_EQ(Other.Notes()->Count(), 2);
    EXPECT_EQ(Note(*Other.Notes(), 0)->Text(), u"n0");
    EXPECT_EQ(Note(*Other.Notes(), 0)->Blob, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(Note(*Other.Notes(), 0)->Parts(), 1u << ptTail);
    EXPECT_EQ(Note(*Other.Notes(), 1)->Text(), u"n2");
    EXPECT_EQ(Other.Notes()->Items(0)->ID(), 2);
    Other.Notes()->Assign(Other.Notes());  // from itself: unchanged
    EXPECT_EQ(Other.Notes()->Count(), 2);

    // Neither side knows the other: refused, nothing changed.
    TCollectionItem Plain(nullptr);
    EXPECT_THROW(Plain.Assign(C.Items(0)), EConvertError);
    EXPECT_THROW(C.Items(0)->Assign(nullptr), EConvertError);
    EXPECT_THROW(C.Assign(&Plain), EConvertError);
    EXPECT_EQ(C.Count(), 2);
    EXPECT_EQ(Plain.Index(), -1);
    EXPECT_EQ(Plain.GetDisplayName(), u"TCollectionItem");
}

TEST(ComponentCollections, SetPropertyText) {
    struct TCase {
        const char* Text;
        bool Accepted;
        uint32_t Bits;  // the value afterwards (starting from ptBody)
    };
    const TCase Cases[] = {
        {"[ptHead,ptTail]", true, 0b101},
        {"[ PTTAIL , pthead ]", true, 0b101},
        {"[ptHead,ptHead]", true, 0b001},
        {"ptTail", true, 0b100},
        {"[]", true, 0},
        {"", true, 0},
        {"  [ ]  ", true, 0},
        {"[ptHead,ptNone]", false, 0b010},  // a non-member refuses the whole text
        {"[ptHead,,ptTail]", false, 0b010},
        {"[ptHead,]", false, 0b010},
        {"[ptHead", false, 0b010},
        {"ptHead]", false, 0b010},
        {"[", false, 0b010},
        {"]", false, 0b010},
        {"[[ptHead]]", false, 0b010},
    };
    for (const TCase& T : Cases) {
        SCOPED_TRACE(T.Text);
        TNoteItem Item(nullptr);
        Item.SetParts(1u << ptBody);
        EXPECT_EQ(SetPropByName(&Item, "parts", Widen(T.Text)), T.Accepted);
        EXPECT_EQ(Item.Parts(), T.Bits);
    }

    // Written back by name in member order; bits without a member are not
    // written.
    TNoteItem Item(nullptr);
    Item.SetParts(0b101 | 0x80);
    EXPECT_EQ(GetSetPropByName(&Item, "Parts"), "[ptHead,ptTail]");
    Item.SetParts(0);
    EXPECT_EQ(GetSetPropByName(&Item, "Parts"), "[]");
    EXPECT_EQ(GetSetPropByName(&Item, "Text"), "");  // not a set
    EXPECT_EQ(GetEnumPropByName(&Item, "Parts"), "");
    EXPECT_EQ(GetOrdPropByName(&Item, "Parts"), -1);

    // A std::bitset set property.
    TNotebook Book(nullptr);
    EXPECT_TRUE(SetPropByName(&Book, "Shown", u"[ptBody]"));
    EXPECT_EQ(Book.Shown(), std::bitset<3>(0b010));
    EXPECT_EQ(GetSetPropByName(&Book, "Shown"), "[ptBody]");

    // A set class of its own, converted through ToBits and FromBits.
    struct TMask {
        uint8_t B = 0;
        uint8_t ToBits() const { return B; }
        static TMask FromBits(uint64_t V) { return TMask{uint8_t(V & 7)}; }
    };
    struct THolder : TPersistent {
        TMask M;
        TMask Get() const { return M; }
        void Set(TMask V) { M = V; }
        void ListProperties(TPropList& Out) const override {
            static const TPropInfo P =
                SetProp<THolder, TMask>("Mask", PartNames, &THolder::Get, &THolder::Set);
            Out.push_back(&P);
        }
    } Holder;
    EXPECT_TRUE(SetPropByName(&Holder, "Mask", u"[ptTail,ptHead]"));
    EXPECT_EQ(Holder.M.B, 0b101);
    EXPECT_EQ(GetSetPropByName(&Holder, "Mask"), "[ptHead,ptTail]");
}

TEST(ComponentCollections, StoredFormItemsRoundTrip) {
    // Write a notebook with two items, then read what was written into a
    // new notebook through the stored-form table.
    TNotebook Source(nullptr);
    Source.SetName(u"Book");
    Source.SetShown(0b110);
    auto* A = dynamic_cast<TNoteItem*>(Source.Notes()->Add());
    A->SetText(u"first");
    A->SetParts(0b011);
    A->Blob = {0, 255, 7};
    auto* B = dynamic_cast<TNoteItem*>(Source.Notes()->Add());
    B->SetText(u"second");  // no data: no Blob written

    TWrittenObject W = WriteStoredObject(Source);
    auto FindProp = [](const auto& List, const std::string& Name) -> std::u16string {
        for (const auto& [N, V] : List)
            if (N == Name) return V;
        return u"<absent>";
    };
    EXPECT_EQ(FindProp(W.Properties, "Shown"), u"[ptBody,ptTail]");
    EXPECT_EQ(FindProp(W.Properties, "Name"), u"Book");
    ASSERT_EQ(W.Collections.size(), 1u);
    ASSERT_EQ(W.Collections[0].first, "Notes");
    const auto& Items = W.Collections[0].second;
    ASSERT_EQ(Items.size(), 2u);
    EXPECT_EQ(FindProp(Items[0].Properties, "Parts"), u"[ptHead,ptBody]");
    ASSERT_EQ(Items[0].Binary.size(), 1u);
    EXPECT_EQ(Items[0].Binary[0].second, (std::vector<uint8_t>{0, 255, 7}));
    EXPECT_TRUE(Items[1].Binary.empty());

    TComponent Root(nullptr);
    TStoredComponent E;
    E.Create = [](TComponent* R) -> TComponent* {
        auto* N = new TNotebook(R);
        N->Notes()->Add();  // an item already there is replaced by the stored ones
        return N;
    };
    E.Name = u"Copy";
    E.Properties = W.Properties;
    E.Properties.erase(std::remove_if(E.Properties.begin(), E.Properties.end(),
                                      [](const auto& P) { return P.first == "Name"; }),
                       E.Properties.end());
    E.Collections.push_back({"Notes", {AsStoredItem(Items[0]), AsStoredItem(Items[1])}});
    // A stored collection whose property is missing or no collection is ignored.
    E.Collections.push_back({"Shown", {AsStoredItem(Items[0])}});
    E.Collections.push_back({"Nothing", {AsStoredItem(Items[0])}});
    std::vector<TComponent*> Made = ReadStoredComponents(Root, {E});
    ASSERT_EQ(Made.size(), 1u);
    auto* Copy = dynamic_cast<TNotebook*>(Made[0]);
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->Shown(), std::bitset<3>(0b110));
    ASSERT_EQ(Copy->Notes()->Count(), 2);
    EXPECT_EQ(Note(*Copy->Notes(), 0)->Text(), u"first");
    EXPECT_EQ(Note(*Copy->Notes(), 0)->Parts(), 0b011u);
    EXPECT_EQ(Note(*Copy->Notes(), 0)->Blob, (std::vector<uint8_t>{0, 255, 7}));
    EXPECT_EQ(Note(*Copy->Notes(), 1)->Text(), u"second");
    EXPECT_TRUE(Note(*Copy->Notes(), 1)->Blob.empty());
    EXPECT_EQ(Copy->Notes()->Items(1)->ID(), 2);  // IDs continue after the replaced item
}

TEST(ComponentCollections, User32Module) {
    using TGetScrollBarInfo = BOOL (*)(HWND, LONG, SCROLLBARINFO*);
    using TTrackMouseEvent = BOOL (*)(TRACKMOUSEEVENT*);
    using TGetComboBoxInfo = BOOL (*)(HWND, COMBOBOXINFO*);
    RegisterUser32Module();
    RegisterUser32Module();  // harmless twice
    for (const char16_t* Name : {u"user32.dll", u"USER32", u"User32.DLL"}) {
        HMODULE M = LoadLibraryW(Name);
        ASSERT_NE(M, nullptr);
        EXPECT_EQ(reinterpret_cast<TGetScrollBarInfo>(GetProcAddress(M, "GetScrollBarInfo")),
                  static_cast<TGetScrollBarInfo>(&GetScrollBarInfo));
        EXPECT_EQ(reinterpret_cast<TTrackMouseEvent>(GetProcAddress(M, "TrackMouseEvent")),
                  static_cast<TTrackMouseEvent>(&TrackMouseEvent));
        EXPECT_EQ(reinterpret_cast<TGetComboBoxInfo>(GetProcAddress(M, "GetComboBoxInfo")),
                  static_cast<TGetComboBoxInfo>(&GetComboBoxInfo));
        EXPECT_EQ(GetProcAddress(M, "MessageBoxW"), nullptr);
        EXPECT_TRUE(FreeLibrary(M));
    }
    // A table a test put in that place first is kept.
    ASSERT_TRUE(UnregisterModule(u"user32.dll"));
    ASSERT_TRUE(RegisterModule(u"user32.dll", {{"TrackMouseEvent",
                                                reinterpret_cast<FARPROC>(
                                                    static_cast<TTrackMouseEvent>(&TrackMouseEvent))}}));
    RegisterUser32Module();
    HMODULE M = LoadLibraryW(u"user32.dll");
    ASSERT_NE(M, nullptr);
    EXPECT_EQ(GetProcAddress(M, "GetScrollBarInfo"), nullptr);
    EXPECT_NE(GetProcAddress(M, "TrackMouseEvent"), nullptr);
    FreeLibrary(M);
    ASSERT_TRUE(UnregisterModule(u"user32.dll"));
    RegisterUser32Module();
}

}  // namespace
}  // namespace velmo::vcl
