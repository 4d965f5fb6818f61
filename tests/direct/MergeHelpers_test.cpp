#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartDocument.h"
#include "tests/direct/CaptureFiles.h"
#include "tests/direct/DAFiles.h"
#include "tests/direct/DAPageFiles.h"

using namespace velmo;
using namespace datest;

namespace mergetest {

// 1 catalog (CatalogExtra), 2 pages, 3 a page, then Extra from 4 on.
std::vector<std::string> FormBodies(const std::string& CatalogExtra,
                                    const std::vector<std::string>& Extra) {
    std::vector<std::string> b = {
        "<< /Type /Catalog /Pages 2 0 R " + CatalogExtra + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    };
    for (const std::string& e : Extra) b.push_back(e);
    return b;
}

std::string FormFile(const std::string& CatalogExtra, const std::vector<std::string>& Extra) {
    return ClassicFile(FormBodies(CatalogExtra, Extra));
}

TPDFIndRef* FieldRef(DAOpened& O, int32_t Num) {
    return O.Doc->ReaderStructure()->NewIndirectRef(Num, 0);
}

// The changed version of object Num, on one line.
std::string Changed(DAOpened& O, int32_t Num) { return Flat(O.Doc->ChangedObject(Num)); }

std::vector<int32_t> Numbers(const std::vector<TPDFIndRef*>& List) {
    std::vector<int32_t> out;
    for (TPDFIndRef* r : List) out.push_back(r->ObjNum);
    return out;
}

}  // namespace mergetest

using namespace mergetest;

TEST(MergeHelpers, AcroFormMadeWhenMissing) {
    DAOpened o(FormFile("", {}));
    EXPECT_FALSE(o->HasFields());
    EXPECT_EQ(o->GetFieldsArray(), nullptr);
    o->AddAcroForm();
    ASSERT_TRUE(o->HasFields());
    ASSERT_NE(o->AcroFormRef(), nullptr);
    const int32_t form = o->AcroFormRef()->ObjNum;
    EXPECT_EQ(form, 4);
    o->AddAcroForm();
    EXPECT_EQ(o->AcroFormRef()->ObjNum, form);
    DAOpened back(Appended(o));
    EXPECT_EQ(StoredText(back, 1), "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>");
    EXPECT_EQ(StoredText(back, 4), "<< /Fields [] /CO [] /NeedAppearances false >>");

    // A file with a form keeps it, and nothing is recorded.
    DAOpened has(FormFile("/AcroForm 4 0 R", {"<< /Fields [] >>"}));
    has->AddAcroForm();
    EXPECT_EQ(has->AcroFormRef()->ObjNum, 4);
    EXPECT_EQ(has.Doc->ChangedCount(), 0);
}

TEST(MergeHelpers, FormArraysAddedWhenMissing) {
    DAOpened o(FormFile("/AcroForm 4 0 R", {"<< /Fields 5 0 R /CO 7 >>", "[6 0 R]"}));
    ASSERT_NE(o->FieldsArray(), nullptr);
    EXPECT_EQ(Flat(o->FieldsArray()), "[6 0 R]");
    EXPECT_EQ(o->COArray(), nullptr);
    // Opening the form gives a form dictionary the keys it lacks.
    DAOpened bare(FormFile("/AcroForm 4 0 R", {"<< >>"}));
    ASSERT_NE(bare->COArray(), nullptr);
    EXPECT_EQ(Flat(bare->AcroFormDict()), "<< /Fields [] /CO [] /DR << >> >>");
}

TEST(MergeHelpers, AddFieldsShiftsReferences) {
    struct Case {
        const char* Name;
        std::vector<std::string> Extra;  // object 4 is the form
        const char* Fields;              // nullptr: no array
        const char* CO;
        bool NeedAppearances;
        std::vector<std::pair<int32_t, std::string>> Saved;
    } cases[] = {
        {"direct arrays",
         {"<< /Fields [5 0 R] /CO [5 0 R] /NeedAppearances false >>", "<< /T (f) >>"},
         "[3 0 R 9 0 R << /T (x) >> 7 2 R]",
         "[9 0 R]",
         true,
         {{4,
           "<< /Fields [5 0 R 103 0 R 109 0 R 107 2 R] /CO [5 0 R 109 0 R] "
           "/NeedAppearances true /DR << >> >>"}}},
        {"arrays that are objects of their own",
         {"<< /Fields 5 0 R /CO 6 0 R >>", "[7 0 R]", "[]", "<< /T (f) >>"},
         "[3 0 R 9 0 R]",
         "[9 0 R]",
         false,
         {{5, "[7 0 R 103 0 R 109 0 R]"},
          {6, "[109 0 R]"},
          {4, "<< /Fields 5 0 R /CO 6 0 R /DR << >> >>"}}},
        {"keys missing",
         {"<< >>"},
         "[3 0 R 9 0 R]",
         "[9 0 R]",
         false,
         {{4, "<< /Fields [103 0 R 109 0 R] /CO [109 0 R] /DR << >> >>"}}},
        {"no calculation order given",
         {"<< /Fields [] >>"},
         "[3 0 R 9 0 R]",
         nullptr,
         false,
         {{4, "<< /Fields [103 0 R 109 0 R] /CO [] /DR << >> >>"}}},
        {"fields that are no array",
         {"<< /Fields 12 /CO [] >>"},
         "[3 0 R]",
         "[3 0 R]",
         false,
         {{4, "<< /Fields 12 /CO [103 0 R] /DR << >> >>"}}},
    };
    for (const Case& c : cases) {
        DAOpened o(FormFile("/AcroForm 4 0 R", c.Extra));
        TPDFStructure s;
        auto* fields = c.Fields ? ObjAs<TPDFArray>(s.Decode(c.Fields)) : nullptr;
        auto* co = c.CO ? ObjAs<TPDFArray>(s.Decode(c.CO)) : nullptr;
        o->AddFields(fields, co, 100, c.NeedAppearances);
        DAOpened back(Appended(o));
        for (const auto& [num, text] : c.Saved) EXPECT_EQ(StoredText(back, num), text) << c.Name;
    }

    // Without source fields, or without a form, nothing changes.
    TPDFStructure s;
    auto* some = ObjAs<TPDFArray>(s.Decode("[3 0 R]"));
    DAOpened noSource(FormFile("/AcroForm 4 0 R", {"<< /Fields [] >>"}));
    noSource->AddFields(nullptr, some, 100, true);
    EXPECT_EQ(noSource.Doc->ChangedCount(), 0);
    DAOpened noForm(FormFile("", {}));
    noForm->AddFields(some, some, 100, true);
    EXPECT_EQ(noForm.Doc->ChangedCount(), 0);
}

TEST(MergeHelpers, AddFieldFontsKeepsExistingNames) {
    const char* source = "<< /F1 8 0 R /F2 9 0 R /F3 << /Type /Font >> >>";
    struct Case {
        const char* Name;
        std::vector<std::string> Extra;  // object 4 is the form
        const char* Fonts;               // AcroFormFonts before the call
        std::vector<std::pair<int32_t, std::string>> Saved;
    } cases[] = {
        {"direct dictionaries",
         {"<< /DR << /Font << /F1 5 0 R >> >> >>"},
         "<< /F1 5 0 R >>",
         {{4, "<< /DR << /Font << /F1 5 0 R /F2 109 0 R >> >> /Fields [] /CO [] >>"}}},
        {"resources of their own",
         {"<< /DR 5 0 R >>", "<< /Font << /F1 6 0 R >> >>"},
         "<< /F1 6 0 R >>",
         {{5, "<< /Font << /F1 6 0 R /F2 109 0 R >> >>"}, {4, "<< /DR 5 0 R >>"}}},
        {"font dictionary of its own",
         {"<< /DR << /Font 5 0 R >> >>", "<< /F1 6 0 R >>"},
         "<< /F1 6 0 R >>",
         {{5, "<< /F1 6 0 R /F2 109 0 R >>"}, {4, "<< /DR << /Font 5 0 R >> >>"}}},
        {"no font dictionary yet",
         {"<< /Fields [] >>"},
         "<nil>",
         {{4, "<< /Fields [] /CO [] /DR << /Font << /F1 108 0 R /F2 109 0 R >> >> >>"}}},
        {"resources that are no dictionary",
         {"<< /DR (junk) >>"},
         "<nil>",
         {{4, "<< /DR << /Font << /F1 108 0 R /F2 109 0 R >> >> /Fields [] /CO [] >>"}}},
    };
    for (const Case& c : cases) {
        DAOpened o(FormFile("/AcroForm 4 0 R", c.Extra));
        EXPECT_EQ(Flat(o->AcroFormFonts()), c.Fonts) << c.Name;
        TPDFStructure s;
        o->AddFieldFonts(ObjAs<TPDFDictionary>(s.Decode(source)), 100);
        DAOpened back(Appended(o));
        for (const auto& [num, text] : c.Saved) EXPECT_EQ(StoredText(back, num), text) << c.Name;
    }
}

TEST(MergeHelpers, FormNeedAppearances) {
    struct Case {
        const char* Value;
        bool Expected;
    } cases[] = {{"true", true}, {"false", false}, {"5 0 R", true}, {"(true)", false}, {"", false}};
    for (const Case& c : cases) {
        DAOpened o(FormFile("/AcroForm 4 0 R",
                            {std::string("<< /NeedAppearances ") + c.Value + " >>", "true"}));
        EXPECT_EQ(o->FormNeedAppearances(), c.Expected) << c.Value;
    }
    DAOpened none(FormFile("", {}));
    EXPECT_FALSE(none->FormNeedAppearances());
}

// Full names join the parents' names with dots, and values are inherited;
// in an encrypted file each string is read with the key of the object that
// holds it, an ancestor's for an inherited value.
TEST(MergeHelpers, FieldNamesAndValues) {
    const std::vector<std::string> extra = {
        "<< /T (a) /Kids [5 0 R 6 0 R] /V (top) >>",        // 4
        "<< /T (b) /Parent 4 0 R /V (val) >>",              // 5
        "<< /Parent 4 0 R >>",                              // 6: no name of its own
        "<< /T 8 0 R /Parent 5 0 R /V 9 0 R >>",            // 7
        "(c)",                                              // 8
        "(referenced)",                                     // 9
        "<< /T (x) /Parent 11 0 R /V /Yes >>",              // 10: parents in a loop
        "<< /T (y) /Parent 10 0 R >>",                      // 11
        "<< /T <FEFF00E9> /Parent 4 0 R /V <FEFF20AC> >>",  // 12
        "<< /T (lone) >>",                                  // 13
    };
    struct Case {
        int32_t Field;
        std::u16string Name, Value;
    } cases[] = {
        {4, u"a", u"top"},  {5, u"a.b", u"val"},
        {6, u"a.", u"top"}, {7, u"a.b.c", u"referenced"},
        {10, u"y.x", u""},  {12, u"a.\u00E9", u"\u20AC"},
        {13, u"lone", u""}, {3, u"", u""},
        {40, u"", u""},
    };
    const std::vector<std::string> bodies = FormBodies("", extra);
    for (bool encrypted : {false, true}) {
        DAOpened o(encrypted ? EncipheredFile(bodies) : ClassicFile(bodies), u"user");
        ASSERT_EQ(o.Info->Encrypted() == spEncrypted, encrypted);
        for (const Case& c : cases) {
            EXPECT_EQ(o->GetFieldName(FieldRef(o, c.Field)), c.Name) << c.Field << " " << encrypted;
            EXPECT_EQ(o->GetFieldValue(FieldRef(o, c.Field)), c.Value) << c.Field << " " << encrypted;
        }
        // The cached strings keep their stored form.
        if (encrypted) {
            auto* d = ObjAs<TPDFDictionary>(o.Reader->GetCachedObject(5));
            auto* t = d ? ObjAs<TPDFString>(d->FindValueByKeyName("T", false)) : nullptr;
            ASSERT_NE(t, nullptr);
            EXPECT_NE(t->AsString(), "b");
        }
    }
    DAOpened o(ClassicFile(bodies));
    EXPECT_EQ(o->GetFieldName(nullptr), u"");
}

namespace mergetest {

// An outline root 4 with items from 5 on, each /Parent 4 and linked by
// /Next and /Prev; RootExtra goes into the root.
std::string OutlineFile(int Items, const std::string& RootExtra) {
    std::vector<std::string> extra = {"<< /Type /Outlines /First 5 0 R /Last " +
                                      std::to_string(4 + Items) + " 0 R " + RootExtra + " >>"};
    for (int i = 1; i <= Items; ++i) {
        std::string item = "<< /Title (item " + std::to_string(i) + ") /Parent 4 0 R";
        if (i > 1) item += " /Prev " + std::to_string(3 + i) + " 0 R";
        if (i < Items) item += " /Next " + std::to_string(5 + i) + " 0 R";
        extra.push_back(item + " >>");
    }
    return FormFile("/Outlines 4 0 R", extra);
}

}  // namespace mergetest

TEST(MergeHelpers, AppendOutlineLinksAndCounts) {
    DAOpened first(OutlineFile(2, "/Count 3"));
    DAOpened second(OutlineFile(3, "/Count -2"));
    ASSERT_TRUE(first->HasOutline());
    first->AppendOutline(*second.Doc, 10);

    // The appended items name the first root in their own numbering; the
    // first of them points back at the first file's last item.
    EXPECT_EQ(Changed(second, 5), "<< /Title (item 1) /Parent -6 0 R /Next 6 0 R /Prev -4 0 R >>");
    EXPECT_EQ(Changed(second, 6), "<< /Title (item 2) /Parent -6 0 R /Prev 5 0 R /Next 7 0 R >>");
    EXPECT_EQ(Changed(second, 7), "<< /Title (item 3) /Parent -6 0 R /Prev 6 0 R >>");
    EXPECT_EQ(Changed(first, 6), "<< /Title (item 2) /Parent 4 0 R /Prev 5 0 R /Next 15 0 R >>");
    EXPECT_EQ(Changed(first, 4), "<< /Type /Outlines /First 5 0 R /Last 17 0 R /Count 1 >>");
    EXPECT_EQ(first.Doc->ChangedObject(5), nullptr);

    struct Case {
        const char* First;
        const char* Second;
        const char* Count;
    } cases[] = {
        {"/Count 3", "/Count -2", "1"},
        {"", "/Count 4", "4"},
        {"/Count 2", "", "2"},
        {"/Count 2", "/Count (x)", "2"},
    };
    for (const Case& c : cases) {
        DAOpened a(OutlineFile(2, c.First));
        DAOpened b(OutlineFile(2, c.Second));
        a->AppendOutline(*b.Doc, 10);
        auto* root = ObjAs<TPDFDictionary>(a.Doc->ChangedObject(4));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(Flat(root->FindValueByKeyName("Count", false)), c.Count)
            << c.First << " + " << c.Second;
    }
}

// The /Next chain may come back to an item: the walk ends there.
TEST(MergeHelpers, TopLevelOutlinesStopAtARepeat) {
    struct Case {
        const char* Name;
        std::vector<std::string> Items;  // objects 5 on
        std::vector<int32_t> Expected;
    } cases[] = {
        {"plain chain", {"<< /Next 6 0 R >>", "<< /Next 7 0 R >>", "<< >>"}, {5, 6, 7}},
        {"back to the first",
         {"<< /Next 6 0 R >>", "<< /Next 7 0 R >>", "<< /Next 5 0 R >>"},
         {5, 6, 7}},
        {"to itself", {"<< /Next 5 0 R >>"}, {5}},
        {"to a later repeat",
         {"<< /Next 6 0 R >>", "<< /Next 7 0 R >>", "<< /Next 6 0 R >>"},
         {5, 6, 7}},
        {"to no dictionary", {"<< /Next 6 0 R >>", "12"}, {5, 6}},
        {"direct next", {"<< /Next << /Title (x) >> >>"}, {5}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> extra = {"<< /Type /Outlines /First 5 0 R >>"};
        extra.insert(extra.end(), c.Items.begin(), c.Items.end());
        DAOpened o(FormFile("/Outlines 4 0 R", extra));
        std::vector<TPDFIndRef*> list;
        o->GetTopLevelOutlines(list);
        EXPECT_EQ(Numbers(list), c.Expected) << c.Name;
    }
    // Appending a looped outline ends as well.
    DAOpened a(OutlineFile(1, "/Count 1"));
    DAOpened b(FormFile("/Outlines 4 0 R",
                        {"<< /Type /Outlines /First 5 0 R /Last 6 0 R >>",
                         "<< /Parent 4 0 R /Next 6 0 R >>", "<< /Parent 4 0 R /Next 5 0 R >>"}));
    a->AppendOutline(*b.Doc, 20);
    EXPECT_EQ(Changed(b, 6), "<< /Parent -16 0 R /Next 5 0 R >>");
}

TEST(MergeHelpers, OutlineRoots) {
    struct Case {
        const char* Catalog;
        std::vector<std::string> Extra;
        bool Has;
    } cases[] = {
        {"/Outlines 4 0 R", {"<< /First 5 0 R >>", "<< >>"}, true},
        {"/Outlines 4 0 R", {"<< /Count 0 >>"}, false},
        {"/Outlines 4 0 R", {"<< /First << >> >>"}, false},
        {"/Outlines << /First 4 0 R >>", {"<< >>"}, false},
        {"/Outlines 4 0 R", {"[5 0 R]"}, false},
        {"", {}, false},
    };
    for (const Case& c : cases) {
        DAOpened o(FormFile(c.Catalog, c.Extra));
        EXPECT_EQ(o->HasOutline(), c.Has) << c.Catalog << " " << c.Extra.size();
    }
    DAOpened o(OutlineFile(2, ""));
    EXPECT_EQ(Flat(o->GetOutlineRef()), "4 0 R");
    EXPECT_EQ(Flat(o->GetNamedOutlineRef("Last")), "6 0 R");
    EXPECT_EQ(Flat(o->GetNamedOutlineDict("First")),
              "<< /Title (item 1) /Parent 4 0 R /Next 6 0 R >>");
    EXPECT_EQ(o->GetNamedOutlineRef("Count"), nullptr);

    // A file without outlines takes over the appended file's root.
    DAOpened bare(FormFile("", {}));
    bare->SetOutline(o->GetOutlineRef(), 10);
    DAOpened back(Appended(bare));
    EXPECT_EQ(StoredText(back, 1), "<< /Type /Catalog /Pages 2 0 R /Outlines 14 0 R >>");
}

TEST(MergeHelpers, RemoveUsageRights) {
    struct Case {
        const char* Name;
        const char* Catalog;
        std::vector<std::string> Extra;
        bool Result;
        std::vector<std::pair<int32_t, std::string>> Saved;
    } cases[] = {
        {"only UR3",
         "/Perms << /UR3 4 0 R >>",
         {"<< >>"},
         true,
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"}}},
        {"UR and DocMDP",
         "/Perms << /UR 4 0 R /DocMDP 4 0 R >>",
         {"<< >>"},
         true,
         {{1, "<< /Type /Catalog /Pages 2 0 R /Perms << /DocMDP 4 0 R >> >>"}}},
        {"indirect, something left",
         "/Perms 4 0 R",
         {"<< /UR3 5 0 R /DocMDP 5 0 R >>", "<< >>"},
         true,
         {{4, "<< /DocMDP 5 0 R >>"}, {1, "<< /Type /Catalog /Pages 2 0 R /Perms 4 0 R >>"}}},
        {"indirect, nothing left",
         "/Perms 4 0 R",
         {"<< /UR3 5 0 R /UR 5 0 R >>", "<< >>"},
         true,
         {{4, "<< >>"}, {1, "<< /Type /Catalog /Pages 2 0 R >>"}}},
        {"no usage rights",
         "/Perms << /DocMDP 4 0 R >>",
         {"<< >>"},
         true,
         {{1, "<< /Type /Catalog /Pages 2 0 R /Perms << /DocMDP 4 0 R >> >>"}}},
        {"no permissions", "", {}, false, {}},
        {"permissions that are no dictionary", "/Perms (x)", {}, false, {}},
    };
    for (const Case& c : cases) {
        DAOpened o(FormFile(c.Catalog, c.Extra));
        EXPECT_EQ(o->RemoveUsageRights(), c.Result) << c.Name;
        if (!c.Result) {
            EXPECT_EQ(o.Doc->ChangedCount(), 0) << c.Name;
        }
        DAOpened back(Appended(o));
        for (const auto& [num, text] : c.Saved) EXPECT_EQ(StoredText(back, num), text) << c.Name;
    }
}
