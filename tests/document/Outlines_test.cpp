// The outline tree: building, walking, counts, moves and damaged links, on
// small documents made in code.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/TextStrings.h"
#include "document/Document.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"

using namespace velmo;

namespace {

// Catalog 1 (with Extra), pages 2, two pages 3 and 4; Objects are numbered
// from 10 (the outline root when Extra names it).
std::unique_ptr<TPDFDocument> OutlineDoc(const std::string& Extra,
                                         const std::vector<std::string>& Objects) {
    vpltest::PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R " + Extra + " >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    b.Obj(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    for (size_t i = 0; i < Objects.size(); ++i) b.Obj(10 + static_cast<int>(i), Objects[i]);
    b.StartXRef(b.Table("/Root 1 0 R"));
    return vpltest::LoadText(b.data);
}

std::string Utf8(const std::u16string& S) {
    std::string r;
    for (char16_t c : S) r += static_cast<char>(c);
    return r;
}

// Titles in walk order, each with its count when it has one: "A:2 B C:-1".
std::string Walk(TPDFDocument& D) {
    std::string r;
    const int32_t n = D.OutlineCount();
    for (int32_t i = 1; i <= n; ++i) {
        TPDFIndRef* R = D.GetOutlineFromIndex(i);
        if (R == nullptr) return r + " <nil>";
        if (!r.empty()) r += ' ';
        r += Utf8(D.OutlineTitle(R));
        auto* Item = ObjAs<TPDFDictionary>(R->Obj());
        if (auto* C = ObjAs<TPDFNumeric>(Item->FindValueByKeyName("Count", false)))
            r += ":" + std::to_string(C->AsInteger());
    }
    return r;
}

int32_t CountOf(TPDFIndRef* R) {
    auto* Item = ObjAs<TPDFDictionary>(R->Obj());
    auto* C = ObjAs<TPDFNumeric>(Item->FindValueByKeyName("Count", false));
    return C ? C->AsInteger() : 0;
}

std::string Entry(TPDFIndRef* R, const char* Key) {
    auto* Item = ObjAs<TPDFDictionary>(R->Obj());
    TPDFObject* V = Item ? Item->FindValueByKeyName(Key, false) : nullptr;
    return V ? V->Output() : "nil";
}

TPDFIndRef* RootRef(TPDFDocument& D) {
    return ObjAs<TPDFIndRef>(D.GetRootDict()->FindValueByKeyName("Outlines", false));
}

TEST(Outlines, NoOutlineGetsAnEmptyRoot) {
    auto D = OutlineDoc("", {});
    EXPECT_EQ(D->OutlineCount(), 0);
    TPDFIndRef* Root = RootRef(*D);
    ASSERT_NE(Root, nullptr);
    EXPECT_EQ(Root->Obj()->Output(), "<<\n>>\n");
    EXPECT_EQ(D->FirstOutline(), nullptr);
    EXPECT_EQ(D->GetOutlineFromIndex(1), nullptr);
    EXPECT_EQ(D->GetOutlineFromIndex(0), nullptr);
}

TEST(Outlines, RootTypeRepairedOrReplaced) {
    struct Case {
        const char* Type;
        bool Kept;
        const char* TypeAfter;
    } Cases[] = {
        {"/Outline", true, "/Outlines"},
        {"/Outlines", true, "/Outlines"},
        {"(text)", true, "(text)"},  // not a name: as if absent
        {"/Catalog", false, ""},
        {"/Pages", false, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Type);
        auto D = OutlineDoc("/Outlines 10 0 R",
                            {std::string("<< /Type ") + C.Type + " /First 11 0 R /Last 11 0 R /Count 1 >>",
                             "<< /Title (a) /Parent 10 0 R >>"});
        EXPECT_EQ(D->OutlineCount(), C.Kept ? 1 : 0);
        TPDFIndRef* Root = RootRef(*D);
        ASSERT_NE(Root, nullptr);
        EXPECT_EQ(Root->ObjNum == 10, C.Kept);
        if (C.Kept) {
            auto* T = ObjAs<TPDFDictionary>(Root->Obj())->FindValueByKeyName("Type", false);
            EXPECT_EQ(T->Output(), C.TypeAfter);
        }
    }
}

// A root written straight into the catalog keeps its items and becomes an
// object of its own; new items go under it and it saves as one object.
TEST(Outlines, DirectRootKeepsItsItems) {
    auto D = OutlineDoc("/Outlines << /First 10 0 R /Last 11 0 R /Count 2 >>",
                        {"<< /Title (a) /Next 11 0 R >>", "<< /Title (b) /Prev 10 0 R >>"});
    EXPECT_EQ(D->OutlineCount(), 2);
    EXPECT_EQ(D->OutlineTitle(D->GetOutlineFromIndex(2)), u"b");
    TPDFIndRef* Root = RootRef(*D);
    ASSERT_NE(Root, nullptr);
    ASSERT_NE(D->NewStaticOutline(nullptr, u"c"), nullptr);
    EXPECT_EQ(D->OutlineCount(), 3);
    EXPECT_EQ(RootRef(*D)->ObjNum, Root->ObjNum);
    auto Again = vpltest::LoadText(D->SaveToString());
    EXPECT_EQ(Again->OutlineCount(), 3);
    EXPECT_EQ(Again->OutlineTitle(Again->GetOutlineFromIndex(3)), u"c");
}

TEST(Outlines, NewOutlinesLinkAndCount) {
    auto D = OutlineDoc("", {});
    TPDFIndRef* A = D->NewOutline(nullptr, u"A", 2, 500);
    ASSERT_NE(A, nullptr);
    TPDFIndRef* Root = RootRef(*D);
    EXPECT_EQ(CountOf(Root), 1);
    EXPECT_EQ(Entry(Root, "First"), Entry(Root, "Last"));
    EXPECT_EQ(Entry(A, "Dest"), "[ 4 0 R /XYZ 0 500 0 ]");
    TPDFIndRef* B = D->NewOutline(nullptr, u"B", 7, 100);  // no page 7
    EXPECT_EQ(Entry(B, "Dest"), "[ 6 /XYZ 0 100 0 ]");
    EXPECT_EQ(CountOf(Root), 2);
    EXPECT_EQ(Entry(Root, "Last"), std::to_string(B->ObjNum) + " 0 R");
    EXPECT_EQ(Entry(A, "Next"), std::to_string(B->ObjNum) + " 0 R");
    EXPECT_EQ(Entry(B, "Prev"), std::to_string(A->ObjNum) + " 0 R");
    TPDFIndRef* S = D->NewStaticOutline(A, u"S");
    EXPECT_EQ(Entry(S, "Dest"), "nil");
    EXPECT_EQ(Walk(*D), "A:1 S B");
    EXPECT_EQ(CountOf(Root), 3);
    // Navigation hands out one reference per item.
    EXPECT_EQ(D->FirstOutline(), A);
    EXPECT_EQ(D->NextOutline(A), B);
    EXPECT_EQ(D->PrevOutline(B), A);
    EXPECT_EQ(D->FirstChildOutline(A), S);
    EXPECT_EQ(D->ParentOutline(S), A);
    EXPECT_EQ(D->ParentOutline(A), nullptr);  // the root is nobody's item
    EXPECT_EQ(D->GetOutlineFromIndex(2), S);
    EXPECT_EQ(D->GetOutlineFromIndex(4), nullptr);
    EXPECT_EQ(D->NewStaticOutline(D->Structure()->NewIndirectRef(99, 0), u"x"), nullptr);
}

// Root 10 (count 5) with P 11 (closed, -2: children 12, 13) and Q 14 (open,
// 1: child 15).
std::unique_ptr<TPDFDocument> CountDoc() {
    return OutlineDoc("/Outlines 10 0 R",
                      {"<< /Type /Outlines /First 11 0 R /Last 14 0 R /Count 5 >>",
                       "<< /Title (P) /Parent 10 0 R /Next 14 0 R /First 12 0 R /Last 13 0 R /Count -2 >>",
                       "<< /Title (P1) /Parent 11 0 R /Next 13 0 R >>",
                       "<< /Title (P2) /Parent 11 0 R /Prev 12 0 R >>",
                       "<< /Title (Q) /Parent 10 0 R /Prev 11 0 R /First 15 0 R /Last 15 0 R /Count 1 >>",
                       "<< /Title (Q1) /Parent 14 0 R >>"});
}

TEST(Outlines, CountsFollowInsertionsRemovalsAndMoves) {
    auto Ref = [](TPDFDocument& D, int N) { return D.Structure()->NewIndirectRef(N, 0); };
    {
        SCOPED_TRACE("a child under a closed item");
        auto D = CountDoc();
        D->NewStaticOutline(Ref(*D, 11), u"P3");
        EXPECT_EQ(Walk(*D), "P:-3 P1 P2 P3 Q:1 Q1");
        EXPECT_EQ(CountOf(RootRef(*D)), 6);
    }
    {
        SCOPED_TRACE("removing an open item with count 2");
        auto D = OutlineDoc("/Outlines 10 0 R",
                            {"<< /First 11 0 R /Last 11 0 R /Count 4 >>",
                             "<< /Title (A) /Parent 10 0 R /First 12 0 R /Last 12 0 R /Count 3 >>",
                             "<< /Title (B) /Parent 11 0 R /First 13 0 R /Last 14 0 R /Count 2 >>",
                             "<< /Title (C) /Parent 12 0 R /Next 14 0 R >>",
                             "<< /Title (D) /Parent 12 0 R /Prev 13 0 R >>"});
        EXPECT_TRUE(D->RemoveOutline(Ref(*D, 12)));
        EXPECT_EQ(Walk(*D), "A:0");
        EXPECT_EQ(CountOf(RootRef(*D)), 1);
        EXPECT_EQ(Entry(Ref(*D, 11), "First"), "nil");  // its only child went
        EXPECT_EQ(Entry(Ref(*D, 11), "Last"), "nil");
    }
    {
        SCOPED_TRACE("removing a closed item counts its children too");
        auto D = CountDoc();
        EXPECT_TRUE(D->RemoveOutline(Ref(*D, 11)));  // count -2: three nodes go
        EXPECT_EQ(Walk(*D), "Q:1 Q1");
        EXPECT_EQ(CountOf(RootRef(*D)), 2);
    }
    {
        SCOPED_TRACE("moving a closed item after the last child of another");
        auto D = CountDoc();
        EXPECT_TRUE(D->MoveOutline(Ref(*D, 11), Ref(*D, 15), false));
        EXPECT_EQ(Walk(*D), "Q:4 Q1 P:-2 P1 P2");
        EXPECT_EQ(CountOf(RootRef(*D)), 5);
        EXPECT_EQ(Entry(Ref(*D, 14), "Last"), "11 0 R");
        EXPECT_EQ(Entry(Ref(*D, 11), "Parent"), "14 0 R");
        EXPECT_EQ(Entry(RootRef(*D), "First"), "14 0 R");
    }
    {
        SCOPED_TRACE("moving before the first item");
        auto D = CountDoc();
        EXPECT_TRUE(D->MoveOutline(Ref(*D, 15), Ref(*D, 11), true));
        EXPECT_EQ(Walk(*D), "Q1 P:-2 P1 P2 Q:0");
        EXPECT_EQ(CountOf(RootRef(*D)), 5);
        EXPECT_EQ(Entry(RootRef(*D), "First"), "15 0 R");
    }
}

TEST(Outlines, MoveIntoItsOwnSubtreeRefused) {
    auto D = CountDoc();
    const std::string Before = Walk(*D);
    TPDFStructure* S = D->Structure();
    for (int Target : {11, 12, 13}) {
        SCOPED_TRACE(Target);
        for (bool B : {true, false}) EXPECT_FALSE(D->MoveOutline(S->NewIndirectRef(11, 0), S->NewIndirectRef(Target, 0), B));
    }
    // A sibling that names no item leaves the item where it was.
    EXPECT_FALSE(D->MoveOutline(S->NewIndirectRef(11, 0), S->NewIndirectRef(99, 0), true));
    EXPECT_FALSE(D->MoveOutline(S->NewIndirectRef(11, 0), nullptr, true));
    EXPECT_EQ(Walk(*D), Before);
    EXPECT_EQ(Entry(S->NewIndirectRef(11, 0), "Parent"), "10 0 R");
}

TEST(Outlines, DamagedLinksEndEveryWalk) {
    struct Case {
        const char* Name;
        std::vector<std::string> Objects;
        const char* Walked;
    } Cases[] = {
        {"next back to an earlier item",
         {"<< /First 11 0 R >>", "<< /Title (A) /Next 12 0 R >>", "<< /Title (B) /Next 11 0 R >>"},
         "A B"},
        {"next to itself", {"<< /First 11 0 R >>", "<< /Title (A) /Next 11 0 R >>"}, "A"},
        {"an item inside its own subtree",
         {"<< /First 11 0 R >>", "<< /Title (A) /First 12 0 R >>", "<< /Title (B) /First 11 0 R >>"},
         "A B"},
        {"a child linking back to the root",
         {"<< /First 11 0 R >>", "<< /Title (A) /First 10 0 R /Next 12 0 R >>", "<< /Title (B) >>"},
         "A B"},
        {"a link that is no reference",
         {"<< /First 11 0 R >>", "<< /Title (A) /Next 5 >>"}, "A"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = OutlineDoc("/Outlines 10 0 R", C.Objects);
        EXPECT_EQ(Walk(*D), C.Walked);
    }
    {
        SCOPED_TRACE("a parent chain that loops: each ancestor counted once");
        auto D = OutlineDoc("/Outlines 10 0 R",
                            {"<< /First 11 0 R >>", "<< /Title (A) /Parent 12 0 R /Count 1 >>",
                             "<< /Title (B) /Parent 11 0 R /Count 1 >>"});
        TPDFStructure* S = D->Structure();
        ASSERT_NE(D->NewStaticOutline(S->NewIndirectRef(11, 0), u"C"), nullptr);
        EXPECT_EQ(CountOf(S->NewIndirectRef(11, 0)), 2);
        EXPECT_EQ(CountOf(S->NewIndirectRef(12, 0)), 2);
        EXPECT_TRUE(D->RemoveOutline(S->NewIndirectRef(11, 0)));
        EXPECT_TRUE(D->MoveOutline(S->NewIndirectRef(12, 0), S->NewIndirectRef(11, 0), true));
    }
}

TEST(Outlines, Attributes) {
    auto D = OutlineDoc("/Outlines 10 0 R",
                        {"<< /First 11 0 R >>",
                         "<< /Title <FEFF00E9> /C [0.5] /F 3 /Count 2 >>",
                         "<< /Title 5 /C [1 0 0] /F 14 0 R >>",
                         "<< /Title (x) /Count -4 >>",
                         "2"});
    TPDFStructure* S = D->Structure();
    TPDFIndRef* A = S->NewIndirectRef(11, 0);
    TPDFIndRef* B = S->NewIndirectRef(12, 0);
    TPDFIndRef* C = S->NewIndirectRef(13, 0);
    EXPECT_EQ(D->OutlineTitle(A), u"\u00e9");
    EXPECT_EQ(D->OutlineTitle(B), u"");
    for (int k : {0, 1, 2}) EXPECT_EQ(D->GetOutlineColor(A, k), 0.5);
    EXPECT_EQ(D->GetOutlineColor(B, 7), 0);  // clamped to blue
    EXPECT_EQ(D->GetOutlineColor(B, -1), 1);
    EXPECT_TRUE(D->OutlineIsBold(A));
    EXPECT_TRUE(D->OutlineIsItalic(A));
    EXPECT_FALSE(D->OutlineIsBold(B));  // a referenced /F is not read
    D->SetOutlineStyle(B, false, false);
    EXPECT_EQ(Entry(B, "F"), "0");
    D->SetOutlineStyle(B, true, true);
    EXPECT_EQ(Entry(B, "F"), "3");
    D->SetOutlineColor(B, 0.25, 0.5, 1);
    EXPECT_EQ(Entry(B, "C"), "[ 0.25 0.5 1 ]");
    D->SetOutlineTitle(B, u"New");
    EXPECT_EQ(D->OutlineTitle(B), u"New");

    D->OpenOutline(A);  // positive: unchanged
    EXPECT_EQ(CountOf(A), 2);
    D->OpenOutline(B);  // none: unchanged
    EXPECT_EQ(Entry(B, "Count"), "nil");
    D->CloseOutline(A);
    EXPECT_EQ(CountOf(A), -2);
    D->OpenOutline(C);
    EXPECT_EQ(CountOf(C), 4);
    EXPECT_EQ(D->OutlineTitle(nullptr), u"");
    EXPECT_EQ(D->GetOutlineColor(nullptr, 0), 0);
}

TEST(Outlines, IndexWalkBuildsTheListOnce) {
    auto D = OutlineDoc("", {});
    constexpr int32_t N = 50000;
    TPDFIndRef* Parent = nullptr;
    for (int32_t i = 0; i < N; ++i) {
        // Ten top-level items, each holding the rest in a flat list.
        TPDFIndRef* R = D->NewStaticOutline(i % 5000 == 0 ? nullptr : Parent, u"t");
        if (i % 5000 == 0) Parent = R;
    }
    ASSERT_EQ(D->OutlineCount(), N);
    ASSERT_TRUE(D->FOutlineListBuilt);
    // Every look-up by index reads the one list: spoiling one entry of it
    // shows at its index alone, so no look-up walked the tree again.
    const auto Kept = D->FOutlineList[N - 1];
    D->FOutlineList[N - 1] = D->FOutlineList[0];
    int32_t Found = 0;
    for (int32_t i = 1; i <= N; ++i) Found += D->GetOutlineFromIndex(i) != nullptr;
    EXPECT_EQ(Found, N);
    EXPECT_EQ(D->GetOutlineFromIndex(N), D->GetOutlineFromIndex(1));
    D->FOutlineList[N - 1] = Kept;
    // A change drops the list; the next walk sees the new item.
    D->NewStaticOutline(nullptr, u"last");
    EXPECT_FALSE(D->FOutlineListBuilt);
    EXPECT_EQ(D->OutlineCount(), N + 1);
    EXPECT_EQ(D->OutlineTitle(D->GetOutlineFromIndex(N + 1)), u"last");
}

}  // namespace
