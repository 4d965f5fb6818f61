// The form model over small documents made here: the field list the form
// loads (order, parents, what is skipped, loops and depth), the field type,
// bounds, page and flags, look-ups by reference, and the fields the form
// makes, attaches, detaches and deletes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Structure.h"
#include "document/Document.h"
#include "fonts/Font.h"
#include "forms/Field.h"
#include "forms/Form.h"
#include "tests/forms/FormTestDoc.h"

namespace velmo {
// Named, so that nothing here meets the helpers of other files batched
// into the same unity source.
namespace form_model_test {

using FT = TPDFFieldType;
using formtest::FormDoc;
using formtest::Str;

TEST(FormModel, TheDocumentMakesTheFormOfTheFormsLibrary) {
    FormDoc D("/Fields [10 0 R]", {{10, "<< /FT /Tx /T (a) >>"}});
    ASSERT_NE(D.Form, nullptr);
    EXPECT_EQ(D.Form->GetCount(), 1);
    EXPECT_EQ(D.Form->FindObject(D.Ref(10)), D.Dict(10));
}

TEST(FormModel, LoadingMakesMissingEntriesAndLeavesOthersAlone) {
    struct TCase {
        const char* Form;
        const char* Fields;
        const char* CO;
        const char* DR;
        int32_t Count;
    };
    const TCase Cases[] = {
        {"", "[ ]", "[ ]", "<< >>", 0},
        {"/Fields [10 0 R] /CO [10 0 R] /DR << /Font << >> >>", "[ 10 0 R ]", "[ 10 0 R ]",
         "<< /Font << >> >>", 1},
        // Present but of another kind: left as it is, and no field is read.
        {"/Fields 10 0 R /CO (x)", "10 0 R", "(x)", "<< >>", 0},
        {"/Fields /None", "/None", "[ ]", "<< >>", 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Form);
        FormDoc D(C.Form, {{10, "<< /FT /Tx /T (a) >>"}});
        ASSERT_NE(D.Form, nullptr);
        EXPECT_EQ(D.Entry(4, "Fields"), C.Fields);
        EXPECT_EQ(D.Entry(4, "CO"), C.CO);
        EXPECT_EQ(D.Entry(4, "DR"), C.DR);
        EXPECT_EQ(D.Form->GetCount(), C.Count);
    }
}

TEST(FormModel, FieldTreeLoadsInPreOrder) {
    struct TCase {
        const char* Name;
        std::string Fields;
        std::vector<std::pair<int, std::string>> Objects;
        std::vector<std::string> List;  // full name : type : parent index
    };
    const std::string Widget = "/Type /Annot /Subtype /Widget /Rect [0 0 10 10]";
    const TCase Cases[] = {
        {"radio group of three kids is one field",
         "[10 0 R]",
         {{10, "<< /FT /Btn /Ff 32768 /T (r) /Kids [11 0 R 12 0 R 13 0 R] >>"},
          {11, "<< " + Widget + " /Parent 10 0 R /AS /Off >>"},
          {12, "<< " + Widget + " /Parent 10 0 R /AS /Off >>"},
          {13, "<< " + Widget + " /Parent 10 0 R /AS /Off >>"}},
         {"r:4:-1"}},
        {"text field with two kids is three",
         "[10 0 R]",
         {{10, "<< /FT /Tx /T (t) /Kids [11 0 R 12 0 R] >>"},
          {11, "<< " + Widget + " /Parent 10 0 R /T (a) >>"},
          {12, "<< " + Widget + " /Parent 10 0 R /T (b) >>"}},
         {"t:7:-1", "t.a:1:0", "t.b:1:0"}},
        {"kids without /Parent take their type from the field listing them",
         "[10 0 R]",
         {{10, "<< /FT /Tx /T (t) /Kids [11 0 R 12 0 R] >>"},
          {11, "<< " + Widget + " /T (a) >>"},
          {12, "<< " + Widget + " /T (b) >>"}},
         {"t:7:-1", "t.a:1:0", "t.b:1:0"}},
        {"check box whose first kid has the radio bit is a radio group",
         "[10 0 R]",
         {{10, "<< /FT /Btn /T (c) /Kids [11 0 R 12 0 R] >>"},
          {11, "<< " + Widget + " /Parent 10 0 R /Ff 32768 >>"},
          {12, "<< " + Widget + " /Parent 10 0 R >>"}},
         {"c:4:-1"}},
        {"nested groups, kids after their parent and before the next top-level field",
         "[10 0 R 20 0 R]",
         {{10, "<< /T (p) /Kids [11 0 R 14 0 R] >>"},
          {11, "<< /T (q) /Parent 10 0 R /Kids [12 0 R 13 0 R] >>"},
          {12, "<< /FT /Ch /T (x) /Parent 11 0 R >>"},
          {13, "<< /FT /Sig /T (y) /Parent 11 0 R >>"},
          {14, "<< /FT /Btn /Ff 65536 /T (z) /Parent 10 0 R >>"},
          {20, "<< /FT /Btn /T (w) >>"}},
         {"p:7:-1", "p.q:7:0", "p.q.x:5:1", "p.q.y:6:1", "p.z:2:0", "w:3:-1"}},
        {"items that are no references or no dictionaries are skipped",
         "[10 0 R << /FT /Tx /T (direct) >> 99 0 R 11 0 R]",
         {{10, "<< /FT /Tx /T (a) /Kids [5 30 0 R] >>"},
          {11, "[ /NotAField ]"},
          {30, "<< /FT /Tx /T (k) /Parent 10 0 R >>"}},
         {"a:7:-1", "a.k:1:0"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        FormDoc D("/Fields " + C.Fields, C.Objects);
        ASSERT_NE(D.Form, nullptr);
        EXPECT_EQ(D.List(), C.List);
    }
}

// Loading changes nothing in the file: a top-level field that names a
// /Parent keeps it (a radio widget listed in /Fields would otherwise leave
// its group when the file is saved).
TEST(FormModel, TopLevelFieldsKeepTheirParentKey) {
    FormDoc D("/Fields [10 0 R]", {{10, "<< /FT /Tx /T (a) /Parent 11 0 R /Kids [12 0 R] >>"},
                                   {11, "<< /FT /Ch >>"},
                                   {12, "<< /T (b) /Parent 10 0 R >>"}});
    EXPECT_EQ(D.Entry(10, "Parent"), "11 0 R");
    EXPECT_EQ(D.Entry(12, "Parent"), "10 0 R");
    // The field's own type comes before its parent's.
    EXPECT_EQ(D.List(), (std::vector<std::string>{"a:7:-1", "a.b:1:0"}));
}

// A field that /Fields lists itself takes the names of the fields its
// /Parent chain reaches: a widget without /T is named by its field alone,
// nodes without /T name nothing, and a chain that comes back ends there.
TEST(FormModel, FieldsListedWithAParentTakeItsName) {
    struct TCase {
        const char* Name;
        std::vector<std::pair<int, std::string>> Objects;
        std::vector<std::string> Titles;
    } Cases[] = {
        {"widgets of a radio group",
         {{10, "<< /FT /Btn /Ff 49152 /T (veg) /Kids [11 0 R 12 0 R] >>"},
          {11, "<< /Type /Annot /Subtype /Widget /Parent 10 0 R >>"},
          {12, "<< /Type /Annot /Subtype /Widget /Parent 10 0 R >>"}},
         {"veg", "veg"}},
        {"named fields two levels down",
         {{10, "<< /T (form) >>"},
          {11, "<< /T (veg) /Parent 10 0 R >>"},
          {12, "<< /FT /Tx /T (leek) /Parent 11 0 R >>"}},
         {"form.veg.leek"}},
        {"an unnamed node between",
         {{10, "<< /T (form) >>"},
          {11, "<< /Parent 10 0 R >>"},
          {12, "<< /FT /Tx /T (leek) /Parent 11 0 R >>"}},
         {"form.leek"}},
        {"a chain that loops",
         {{10, "<< /T (a) /Parent 11 0 R >>"},
          {11, "<< /T (b) /Parent 10 0 R >>"},
          {12, "<< /FT /Tx /T (c) /Parent 10 0 R >>"}},
         {"b.a.c"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::string Fields = "/Fields [";
        for (size_t I = 0; I < C.Titles.size(); ++I)
            Fields += " " + std::to_string(12 - int(C.Titles.size()) + 1 + int(I)) + " 0 R";
        FormDoc D(Fields + " ]", C.Objects);
        ASSERT_EQ(D.Form->GetCount(), int32_t(C.Titles.size()));
        for (size_t I = 0; I < C.Titles.size(); ++I)
            EXPECT_EQ(Str(D.Form->GetField(int32_t(I))->GetTitle()), C.Titles[I]);
    }
}

TEST(FormModel, LoopsInFieldAndPageTreesAreWalkedOnce) {
    struct TCase {
        const char* Name;
        std::string Fields;
        std::vector<std::pair<int, std::string>> Objects;
        std::vector<std::string> List;
    };
    const TCase Cases[] = {
        {"kids chain back to an ancestor",
         "[10 0 R]",
         {{10, "<< /T (a) /Kids [11 0 R] >>"},
          {11, "<< /T (b) /Parent 10 0 R /Kids [12 0 R] >>"},
          {12, "<< /FT /Tx /T (c) /Parent 11 0 R /Kids [10 0 R 11 0 R] >>"}},
         {"a:7:-1", "a.b:7:0", "a.b.c:7:1"}},
        {"field that is its own kid",
         "[10 0 R]",
         {{10, "<< /FT /Tx /T (a) /Kids [10 0 R] >>"}},
         {"a:7:-1"}},
        {"field listed twice and also as a kid",
         "[10 0 R 11 0 R 10 0 R]",
         {{10, "<< /T (a) /Kids [11 0 R] >>"}, {11, "<< /FT /Tx /T (b) /Parent 10 0 R >>"}},
         {"a:7:-1", "a.b:1:0"}},
        // The kid's /Parent chain turns back on itself above the tree: the
        // inherited type is looked for once in each dictionary.
        {"looping parent chain",
         "[10 0 R]",
         {{10, "<< /T (a) /Kids [11 0 R] >>"},
          {11, "<< /T (b) /Parent 12 0 R >>"},
          {12, "<< /Parent 13 0 R >>"},
          {13, "<< /Parent 12 0 R >>"}},
         {"a:7:-1", "a.b:0:0"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        FormDoc D("/Fields " + C.Fields, C.Objects);
        ASSERT_NE(D.Form, nullptr);
        EXPECT_EQ(D.List(), C.List);
        for (int32_t I = 0; I < D.Form->GetCount(); ++I) {
            EXPECT_EQ(D.Form->GetField(I)->GetFlags(), 0);
            EXPECT_EQ(D.Form->GetField(I)->GetAlignment(), 0);
        }
    }

    // A page tree whose /Parent chain loops: the walk up ends at the repeat.
    FormDoc P("/Fields [10 0 R]",
              {{10, "<< /FT /Tx /T (a) /P 20 0 R >>"},
               {20, "<< /Type /Page /Parent 21 0 R >>"},
               {21, "<< /Type /Pages /Kids [22 0 R 20 0 R] /Parent 22 0 R /Count 3 >>"},
               {22, "<< /Type /Pages /Kids [21 0 R] /Parent 21 0 R /Count 3 >>"}});
    ASSERT_EQ(P.Form->GetCount(), 1);
    // Before page 20 in 21: node 22 (3 pages); 22 holds nothing before 21.
    EXPECT_EQ(P.Form->GetField(0)->GetPage(), 4);
}

TEST(FormModel, DeepFieldTreesStopAtTheDepthLimit) {
    const int32_t Levels = kMaxFieldDepth + 50;
    std::vector<std::pair<int, std::string>> Objects;
    for (int32_t I = 0; I < Levels; ++I) {
        const int N = 10 + I;
        std::string Body = "<< /T (l) /FT /Tx";
        if (I > 0) Body += " /Parent " + std::to_string(N - 1) + " 0 R";
        if (I + 1 < Levels) Body += " /Kids [" + std::to_string(N + 1) + " 0 R]";
        Objects.push_back({N, Body + " >>"});
    }
    FormDoc D("/Fields [10 0 R]", Objects);
    ASSERT_NE(D.Form, nullptr);
    ASSERT_EQ(D.Form->GetCount(), kMaxFieldDepth);
    TPDFFieldBase* Last = D.Form->GetField(kMaxFieldDepth - 1);
    EXPECT_EQ(Last->GetTitle().size(), size_t(kMaxFieldDepth * 2 - 1));
    EXPECT_EQ(Last->GetFieldType(), FT::ftParent);
}

TEST(FormModel, FieldTypeFollowsFTAndFlags) {
    struct TCase {
        std::string Field;
        FT Type;
    };
    const TCase Cases[] = {
        {"/FT /Tx", FT::ftText},
        {"/FT /Ch /Ff 131072", FT::ftChoice},
        {"/FT /Sig", FT::ftSignature},
        {"/FT /Btn /Ff 65536", FT::ftPushButton},
        {"/FT /Btn /Ff 98304", FT::ftPushButton},
        {"/FT /Btn", FT::ftCheckbox},
        {"/FT /Btn /Ff (32768)", FT::ftCheckbox},
        {"/FT /Btn /Ff 32768", FT::ftRadioButton},
        {"/FT /Xx", FT::ftUnknown},
        {"/FT (Tx)", FT::ftUnknown},
        {"/FT 30 0 R", FT::ftText},
        // Inherited from a parent above the form's tree.
        {"/Parent 31 0 R", FT::ftRadioButton},
        {"/Parent 31 0 R /Ff 65536", FT::ftPushButton},
        {"/Parent 31 0 R /FT /Tx", FT::ftText},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Field);
        FormDoc D(
            "/Fields []",
            {{10, "<< /T (f) " + C.Field + " >>"}, {30, "/Tx"}, {31, "<< /FT /Btn /Ff 32768 >>"}});
        ASSERT_TRUE(D.Form->AttachField(D.Ref(10)));
        EXPECT_EQ(D.Form->GetField(0)->GetFieldType(), C.Type);
    }
}

TEST(FormModel, ParentTypeIsNotCached) {
    FormDoc D("/Fields [10 0 R]",
              {{10, "<< /FT /Tx /T (a) /Kids [11 0 R] >>"}, {11, "<< /T (b) /Parent 10 0 R >>"}});
    TPDFFieldBase* F = D.Form->GetField(0);
    EXPECT_EQ(F->GetFieldType(), FT::ftParent);
    F->HasKids = false;
    EXPECT_EQ(F->GetFieldType(), FT::ftText);
}

TEST(FormModel, WidgetIsTheFieldOrItsOnlyWidgetKid) {
    struct TCase {
        std::string Kids;
        bool Merged;
    };
    const TCase Cases[] = {
        {"", true},
        {"/Kids [11 0 R]", false},
        {"/Kids [11 0 R 12 0 R]", true},
        {"/Kids [12 0 R]", true},  // a kid that is no widget
        {"/Kids [<< /Subtype /Widget >>]", true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Kids);
        FormDoc D("/Fields []", {{10, "<< /FT /Tx /T (a) " + C.Kids + " >>"},
                                 {11, "<< /Subtype /Widget /Parent 10 0 R >>"},
                                 {12, "<< /T (k) /Parent 10 0 R >>"}});
        ASSERT_TRUE(D.Form->AttachField(D.Ref(10)));
        auto* F = D.Form->Field(0);
        EXPECT_EQ(F->MergedAnnot(), C.Merged);
        EXPECT_EQ(F->AnnotDict(), D.Dict(C.Merged ? 10 : 11));
        EXPECT_EQ(F->SourceDict(), D.Dict(10));
    }
}

TEST(FormModel, RectangleGivesTheBounds) {
    struct TCase {
        const char* Rect;
        double Left, Top, Width, Height;
    };
    const TCase Cases[] = {
        {"[100 50 20 10]", 20, 50, 80, 40},
        {"[10 20 110 70]", 10, 70, 100, 50},
        {"[10 /x 110]", 10, 0, 100, 0},
        {"(none)", 0, 0, 0, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Rect);
        FormDoc D("/Fields [10 0 R]",
                  {{10, std::string("<< /FT /Tx /T (a) /Rect ") + C.Rect + " >>"}});
        TPDFFieldBase* F = D.Form->GetField(0);
        EXPECT_DOUBLE_EQ(F->Left(), C.Left);
        EXPECT_DOUBLE_EQ(F->Top(), C.Top);
        EXPECT_DOUBLE_EQ(F->Width(), C.Width);
        EXPECT_DOUBLE_EQ(F->Height(), C.Height);
    }
}

TEST(FormModel, SetBoundsWritesTheRectangle) {
    for (const char* Rect : {"[1 2 3 4]", "[1 (x) 3 4]", "[1 2]", "(r)"}) {
        SCOPED_TRACE(Rect);
        FormDoc D("/Fields [10 0 R] /NeedAppearances true",
                  {{10, std::string("<< /FT /Tx /T (a) /Rect ") + Rect + " >>"}});
        TPDFFieldBase* F = D.Form->GetField(0);
        F->SetBounds(10, 100, 50, 20);
        EXPECT_EQ(D.Entry(10, "Rect"), "[ 10 80 60 100 ]");
        EXPECT_DOUBLE_EQ(F->Left(), 10);
        EXPECT_DOUBLE_EQ(F->Top(), 100);
        EXPECT_DOUBLE_EQ(F->Width(), 50);
        EXPECT_DOUBLE_EQ(F->Height(), 20);
    }
}

TEST(FormModel, PageCountsThePagesBeforeTheWidgetsPage) {
    // Three kids of 2, 5 and 1 pages.
    const std::string Pages = "<< /Type /Pages /Kids [20 0 R 21 0 R 22 0 R] /Count 8 >>";
    std::vector<std::pair<int, std::string>> Objects = {
        {20, "<< /Type /Pages /Parent 2 0 R /Kids [30 0 R 31 0 R] /Count 2 >>"},
        {21,
         "<< /Type /Pages /Parent 2 0 R /Kids [32 0 R 33 0 R 34 0 R 35 0 R 36 0 R] /Count 5 >>"},
        {22, "<< /Type /Pages /Parent 2 0 R /Kids [37 0 R] /Count 1 >>"},
    };
    const int Parents[] = {20, 20, 21, 21, 21, 21, 21, 22};
    for (int I = 0; I < 8; ++I)
        Objects.push_back({30 + I, "<< /Type /Page /Parent " + std::to_string(Parents[I]) +
                                       " 0 R /MediaBox [0 0 10 10] >>"});
    struct TCase {
        const char* P;
        int32_t Page;
    };
    const TCase Cases[] = {{"/P 30 0 R", 1},  {"/P 37 0 R", 8}, {"/P 34 0 R", 5}, {"/P 31 0 R", 2},
                           {"/P 99 0 R", -1}, {"/P 3", -1},     {"", -1}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.P);
        auto All = Objects;
        All.push_back({10, std::string("<< /FT /Tx /T (a) ") + C.P + " >>"});
        FormDoc D("/Fields [10 0 R]", All, Pages);
        TPDFFieldBase* F = D.Form->GetField(0);
        EXPECT_EQ(F->GetPage(), C.Page);
        // The number is kept once known; SetPageRef replaces both.
        F->SetPageRef(3, D.Ref(32));
        EXPECT_EQ(F->GetPage(), 3);
        EXPECT_EQ(D.Entry(10, "P"), "32 0 R");
    }
}

TEST(FormModel, FlagWrites) {
    struct TCase {
        const char* Name;
        const char* Entries;
        void (*Change)(TPDFFieldBase&);
        const char* Key;
        const char* After;
    };
    const TCase Cases[] = {
        {"clearing comb takes bit 32 along", "/Ff 2164260864",
         [](TPDFFieldBase& F) { F.SetComb(false); }, "Ff", "0"},
        {"setting comb", "/Ff 4096", [](TPDFFieldBase& F) { F.SetComb(true); }, "Ff", "16781312"},
        {"read-only off without /Ff", "", [](TPDFFieldBase& F) { F.SetReadOnly(false); }, "Ff",
         "0"},
        {"required on without /Ff", "", [](TPDFFieldBase& F) { F.SetRequired(true); }, "Ff", "2"},
        {"no-export off", "/Ff 5", [](TPDFFieldBase& F) { F.SetNoExport(false); }, "Ff", "1"},
        {"hidden but printed", "",
         [](TPDFFieldBase& F) {
             F.SetVisible(false);
             F.SetPrintable(true);
         },
         "F", "36"},
        {"neither visible nor printed", "/F 4",
         [](TPDFFieldBase& F) {
             F.SetVisible(false);
             F.SetPrintable(false);
         },
         "F", "34"},
        {"visible again keeps other bits", "/F 162", [](TPDFFieldBase& F) { F.SetVisible(true); },
         "F", "128"},
        {"text flags", "/Ff 4096",
         [](TPDFFieldBase& F) { F.SetTextFlags(false, true, false, true, false, true); }, "Ff",
         "20979712"},
        {"annotation flags", "/F 2", [](TPDFFieldBase& F) { F.SetAnnotFlags(4); }, "F", "4"},
        {"alignment", "/Q 1", [](TPDFFieldBase& F) { F.SetAlignment(2); }, "Q", "2"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        FormDoc D("/Fields [10 0 R] /NeedAppearances true",
                  {{10, std::string("<< /FT /Tx /T (a) ") + C.Entries + " >>"}});
        C.Change(*D.Form->GetField(0));
        EXPECT_EQ(D.Entry(10, C.Key), C.After);
    }
}

TEST(FormModel, FlagReads) {
    FormDoc D("/Fields [10 0 R]", {{10, "<< /T (p) /Ff 7 /Q 2 /Kids [11 0 R] >>"},
                                   {11, "<< /FT /Tx /T (k) /Parent 10 0 R /F 36 /Ff 16781312 >>"}});
    TPDFField* P = D.Form->Field(0);
    TPDFField* K = D.Form->Field(1);
    EXPECT_TRUE(P->GetReadOnly() && P->GetRequired() && P->GetNoExport());
    // The kid's own /Ff replaces the parent's; /Q is inherited.
    EXPECT_FALSE(K->GetReadOnly());
    EXPECT_TRUE(K->GetComb());
    EXPECT_TRUE(K->GetFieldFlags(13));
    EXPECT_FALSE(K->GetFieldFlags(33));
    EXPECT_FALSE(K->GetFieldFlags(0));
    EXPECT_TRUE(K->FlagIsSet(25));
    EXPECT_FALSE(K->FlagIsSet(3));
    EXPECT_EQ(K->GetAlignment(), 2);
    EXPECT_FALSE(K->GetVisible());
    EXPECT_TRUE(K->GetPrintable());
    EXPECT_TRUE(P->GetVisible());
    EXPECT_FALSE(P->GetPrintable());
}

TEST(FormModel, LookUpByReferenceAndIndex) {
    FormDoc D("/Fields [10 0 R 11 0 R] /CO [11 0 R 10 0 R]",
              {{10, "<< /T (a) /Kids [12 0 R] >>"},
               {11, "<< /FT /Tx /T (b) >>"},
               {12, "<< /FT /Tx /T (c) /Parent 10 0 R >>"}});
    ASSERT_EQ(D.Form->GetCount(), 3);
    EXPECT_EQ(D.Form->FindFormField(D.Ref(12)), D.Form->GetField(1));
    EXPECT_EQ(D.Form->GetFormFieldIndex(D.Ref(11)), 2);
    EXPECT_EQ(D.Form->FindFormField(D.Ref(11, 1)), nullptr);
    EXPECT_EQ(D.Form->GetFormFieldIndex(D.Ref(4)), -1);
    EXPECT_EQ(D.Form->FindFormField(nullptr), nullptr);

    // Deleting the first field moves the later ones down.
    std::unique_ptr<TPDFFieldBase> Gone = D.Form->DeleteField(0);
    ASSERT_NE(Gone, nullptr);
    EXPECT_EQ(D.Form->GetFormFieldIndex(D.Ref(11)), 1);
    EXPECT_EQ(D.Form->GetFormFieldIndex(D.Ref(12)), 0);
    EXPECT_EQ(D.Form->FindFormField(D.Ref(10)), nullptr);
    // Its kid lost its parent with it.
    EXPECT_EQ(D.Form->GetField(0)->Parent, nullptr);
    EXPECT_EQ(Str(D.Form->GetField(0)->GetTitle()), "c");
    EXPECT_EQ(D.Entry(4, "Fields"), "[ 11 0 R ]");
    EXPECT_EQ(D.Entry(4, "CO"), "[ 11 0 R ]");
    EXPECT_EQ(D.Entry(10, "T"), "(none)");
    EXPECT_EQ(D.Form->DeleteField(2), nullptr);
    EXPECT_EQ(D.Form->DeleteField(-1), nullptr);
}

TEST(FormModel, NewFieldWritesTheEntriesOfItsKind) {
    struct TCase {
        FT Type;
        const char* Dict;
    };
    const TCase Cases[] = {
        {FT::ftUnknown, "<< /Type /Annot /Subtype /Widget >>"},
        {FT::ftText, "<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /T (ab) >>"},
        {FT::ftPushButton, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /F 4 /T (ab) >>"},
        {FT::ftCheckbox,
         "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 0 /F 4 /T (ab) /AS /Off "
         "/V /Off /AP << /N << /Yes {On} /Off {Off} >> >> >>"},
        {FT::ftRadioButton, "<< /FT /Btn /Ff 32768 /T (ab) /AS /Off /V /Off /Kids [ ] >>"},
        {FT::ftChoice,
         "<< /Type /Annot /Subtype /Widget /FT /Ch /T (ab) /Opt [ ] /F 4 "
         "/Ff 131072 /TU /dropdownfield >>"},
        {FT::ftSignature, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (ab) /F 4 >>"},
        {FT::ftParent, "<< /T (ab) >>"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.Type));
        FormDoc D("/Fields [] /NeedAppearances true", {{10, "<< >>"}});
        TPDFFieldBase* F = D.Form->NewField(u"a.b", C.Type, D.Ref(10));
        ASSERT_NE(F, nullptr);
        std::string Expected = C.Dict;
        if (C.Type == FT::ftCheckbox) {
            // Two new empty streams as the on and off appearances.
            auto* N = ObjAs<TPDFDictionary>(
                ObjAs<TPDFDictionary>(D.Dict(10)->FindValueByKeyName("AP", false))
                    ->FindValueByKeyName("N", false));
            ASSERT_NE(N, nullptr);
            for (const char* State : {"On", "Off"}) {
                auto* R = ObjAs<TPDFIndRef>(
                    N->FindValueByKeyName(std::string_view(State) == "On" ? "Yes" : "Off", false));
                ASSERT_NE(R, nullptr);
                EXPECT_EQ(FormDoc::Text(R->Obj()), "<< /Length 0 >> stream endstream");
                Expected.replace(Expected.find(std::string("{") + State + "}"),
                                 std::string(State).size() + 2, R->Output());
            }
        }
        EXPECT_EQ(FormDoc::Text(D.Dict(10)), Expected);
        EXPECT_EQ(Str(F->GetTitle()), "ab");
        EXPECT_EQ(D.Form->GetCount(), 1);
        EXPECT_EQ(D.Form->GetField(0), F);
        EXPECT_EQ(D.Form->FindFormField(D.Ref(10)), F);
        EXPECT_EQ(D.Entry(4, "Fields"), "[ 10 0 R ]");
        EXPECT_EQ(D.Entry(4, "SigFlags"), C.Type == FT::ftSignature ? "3" : "(none)");
    }
}

TEST(FormModel, NewFieldWithoutADictionaryOrFieldsArray) {
    // A reference to nothing still gives a listed field, with no entries.
    FormDoc D("/Fields []", {});
    TPDFFieldBase* F = D.Form->NewField(u"x", FT::ftText, D.Ref(50));
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(D.Form->GetCount(), 1);
    EXPECT_EQ(Str(F->GetTitle()), "x");
    // /Fields of another kind: the field is made, /Fields left alone.
    FormDoc E("/Fields (none)", {{10, "<< >>"}});
    ASSERT_NE(E.Form->NewField(u"y", FT::ftText, E.Ref(10)), nullptr);
    EXPECT_EQ(E.Entry(4, "Fields"), "(none)");
    EXPECT_EQ(E.Entry(10, "FT"), "/Tx");
    EXPECT_TRUE(E.Form->AttachField(E.Ref(10)) == false);
    E.Form->DetachField(0);
    EXPECT_NE(E.Form->DeleteField(0), nullptr);
    EXPECT_EQ(E.Form->GetCount(), 0);
}

TEST(FormModel, AttachDetachAndDelete) {
    FormDoc D("/Fields [10 0 R] /CO [11 0 R 10 0 R]",
              {{10, "<< /T (g) /Kids [11 0 R] >>"},
               {11, "<< /T (p) /Parent 10 0 R /Kids [12 0 R] >>"},
               {12, "<< /FT /Tx /T (k) /Parent 11 0 R >>"},
               {13, "<< /FT /Tx /T (n) /Kids [14 0 R] >>"},
               {14, "<< /FT /Tx /T (m) /Parent 13 0 R >>"},
               {15, "[1 2]"}});
    ASSERT_EQ(D.Form->GetCount(), 3);
    // Attaching: a new top-level field, its kids not visited.
    EXPECT_FALSE(D.Form->AttachField(D.Ref(12)));
    EXPECT_FALSE(D.Form->AttachField(D.Ref(15)));
    EXPECT_FALSE(D.Form->AttachField(D.Ref(99)));
    EXPECT_TRUE(D.Form->AttachField(D.Ref(13)));
    EXPECT_EQ(D.Form->GetCount(), 4);
    EXPECT_EQ(D.Entry(4, "Fields"), "[ 10 0 R 13 0 R ]");
    // Detaching keeps the field in the list.
    D.Form->DetachField(3);
    EXPECT_EQ(D.Entry(4, "Fields"), "[ 10 0 R ]");
    EXPECT_EQ(D.Form->GetCount(), 4);
    // Deleting the last kid takes its parent out of the grandparent, which
    // is left without kids as well.
    std::unique_ptr<TPDFFieldBase> K = D.Form->DeleteField(2);
    ASSERT_NE(K, nullptr);
    EXPECT_EQ(D.Entry(11, "Kids"), "[ ]");
    EXPECT_EQ(D.Entry(10, "Kids"), "[ ]");
    EXPECT_EQ(FormDoc::Text(D.Dict(12)), "<< >>");
    EXPECT_EQ(D.Form->GetCount(), 3);
    // The deleted field still knows its reference.
    EXPECT_EQ(FormDoc::Text(K->FieldRef()), "12 0 R");
}

TEST(FormModel, KidsMadeAddedAndCounted) {
    FormDoc D("/Fields [10 0 R 13 0 R] /NeedAppearances true",
              {{10, "<< /T (p) /Kids [11 0 R 12 0 R] >>"},
               {11, "<< /FT /Tx /T (a) /Parent 10 0 R >>"},
               {12, "<< /FT /Tx /T (b) /Parent 10 0 R >>"},
               {13, "<< /FT /Tx /T (c) >>"}});
    TPDFField* P = D.Form->Field(0);
    EXPECT_EQ(P->KidCount(), 2);
    EXPECT_EQ(P->MakeTempChild(0), nullptr);
    EXPECT_EQ(P->MakeTempChild(3), nullptr);
    std::unique_ptr<TPDFFieldBase> Kid = P->MakeTempChild(2);
    ASSERT_NE(Kid, nullptr);
    EXPECT_TRUE(Kid->TempField());
    EXPECT_EQ(Kid->Parent, P);
    EXPECT_EQ(Kid->Form, D.Form);
    EXPECT_EQ(Str(Kid->GetTitle()), "p.b");

    TPDFField* C = D.Form->Field(3);
    ASSERT_EQ(Str(C->GetTitle()), "c");
    P->AddChild(C);
    EXPECT_EQ(D.Entry(10, "Kids"), "[ 11 0 R 12 0 R 13 0 R ]");
    EXPECT_EQ(D.Entry(13, "Parent"), "10 0 R");
    EXPECT_EQ(Str(C->GetTitle()), "p.c");
    EXPECT_TRUE(C->HasParent());
    // A field does not become the kid of its own kid, nor of itself.
    C->AddChild(P);
    C->AddChild(C);
    EXPECT_EQ(D.Entry(13, "Kids"), "(none)");
    EXPECT_EQ(P->Parent, nullptr);
    // A kid added through its own reference leaves by its numbers.
    C->DeleteFromParent();
    EXPECT_EQ(D.Entry(10, "Kids"), "[ 11 0 R 12 0 R ]");
}

TEST(FormModel, CalcOrder) {
    struct TCase {
        const char* CO;
        int Ref;
        int32_t Order;
        const char* After;
    };
    const TCase Cases[] = {
        {"[11 0 R 12 0 R 13 0 R]", 10, 99, "[ 11 0 R 12 0 R 13 0 R 10 0 R ]"},
        {"[11 0 R 12 0 R 13 0 R]", 10, 1, "[ 11 0 R 10 0 R 12 0 R 13 0 R ]"},
        {"[11 0 R 12 0 R 13 0 R]", 10, -1, "[ 11 0 R 12 0 R 13 0 R 10 0 R ]"},
        {"[10 0 R 12 0 R 13 0 R]", 10, 99, "[ 12 0 R 13 0 R 10 0 R ]"},
        {"[12 0 R 13 0 R 10 0 R]", 10, 0, "[ 10 0 R 12 0 R 13 0 R ]"},
        {"(none)", 10, 0, "(none)"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.CO) + " " + std::to_string(C.Order));
        FormDoc D(std::string("/Fields [] /CO ") + C.CO, {});
        D.Form->SetCalcOrder(D.Ref(C.Ref), C.Order);
        EXPECT_EQ(D.Entry(4, "CO"), C.After);
    }
    // A form dictionary that lost /CO gets one.
    FormDoc D("/Fields []", {});
    D.Dict(4)->DeleteEntryByKeyName("CO");
    D.Form->SetCalcOrder(D.Ref(10), 5);
    EXPECT_EQ(D.Entry(4, "CO"), "[ 10 0 R ]");
}

TEST(FormModel, FontsOfTheForm) {
    // The document makes its standard fonts with the fonts library.
    FormDoc D("/Fields [] /DR << /Font << /F1 20 0 R /F2 << /BaseFont /Times-Roman >> >> >>",
              {{20, "<< /Type /Font /BaseFont /Helvetica >>"}});
    EXPECT_EQ(D.Form->GetFontCount(), 2);
    EXPECT_EQ(D.Form->GetFontKey(1), "F1");
    EXPECT_EQ(D.Form->GetFontKey(3), "");
    EXPECT_EQ(D.Form->GetDefaultFontKey(), "F1");
    EXPECT_EQ(D.Form->GetFormFontName(1), "Helvetica");
    EXPECT_EQ(D.Form->GetFormFontName(2), "Times-Roman");
    EXPECT_EQ(D.Form->GetFormFontName(0), "");
    EXPECT_EQ(D.Form->GetFontName("F2"), "Times-Roman");
    EXPECT_EQ(FormDoc::Text(D.Form->GetFontRef("F1")), "20 0 R");
    // A direct font dictionary is no reference; no standard name either.
    EXPECT_EQ(D.Form->GetFontRef("F2"), nullptr);
    EXPECT_EQ(D.Form->GetFontRef("Arial"), nullptr);
    // Helv comes through the document's handler, which enters it in /DR.
    TPDFIndRef* Helv = D.Form->GetFontRef("Helv");
    ASSERT_NE(Helv, nullptr);
    EXPECT_EQ(FormDoc::Text(D.Form->GetFontRef("Helv")), FormDoc::Text(Helv));
    EXPECT_EQ(D.Form->GetFontCount(), 3);
    EXPECT_EQ(D.Form->GetFontName("Helv"), "Helvetica");
    // A form without /DA gets one from the first font added.
    EXPECT_EQ(D.Entry(4, "DA"), "(/Helv 0 Tf 0 0 0 rg)");
}

TEST(FormModel, SeparationsAndAppearanceFlag) {
    FormDoc D("/Fields [10 0 R] /DR 5",
              {{10, "<< /FT /Tx /T (a) >>"}, {30, "[/Separation /Spot /DeviceGray 20 0 R]"}});
    D.Form->UseSeparationColor("CS0", D.Ref(30));
    EXPECT_EQ(D.Entry(4, "DR"), "<< /ColorSpace << /CS0 30 0 R >> >>");
    EXPECT_EQ(D.Entry(4, "NeedAppearances"), "(none)");
    // A change asks viewers for appearances when the form says nothing.
    D.Form->GetField(0)->SetTitle(u"b");
    EXPECT_EQ(D.Entry(4, "NeedAppearances"), "true");
    EXPECT_EQ(D.Entry(10, "T"), "(b)");
    D.Form->NeedAppearances(false);
    EXPECT_EQ(D.Entry(4, "NeedAppearances"), "false");
    D.Form->GetField(0)->SetDescription(u"tip");
    EXPECT_EQ(D.Entry(4, "NeedAppearances"), "false");
    EXPECT_EQ(Str(D.Form->GetField(0)->GetDescription()), "tip");
}

}  // namespace form_model_test
}  // namespace velmo
