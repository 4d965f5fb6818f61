// Catalog settings of small files: page mode and layout, viewer preferences,
// custom catalog and information keys, tagging, the file identifier, version
// and extension level, base URL, tab order, output intents and the resource
// list.
#include "document/CatalogSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Document.h"
#include "document/PageTree.h"
#include "resources/Resources.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"

using namespace velmo;

namespace {

struct CatalogFixture {
    std::string Catalog;                // extra catalog entries
    std::vector<std::string> Extra;     // objects 5, 6, ...
    std::string Trailer;                // extra trailer entries
    std::string PageEntries;            // extra entries of page 3
    std::string Header = "%PDF-1.4\n";  // sets the version
};

// Catalog 1, pages 2, one page 3 (selected), Info 4, then Extra from 5.
std::unique_ptr<TPDFDocument> CatalogDoc(const CatalogFixture& F, const std::string& Info = "") {
    vpltest::PdfBuilder b(F.Header);
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R " + F.Catalog + " >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + F.PageEntries + " >>");
    b.Obj(4, "<< " + Info + " >>");
    for (size_t i = 0; i < F.Extra.size(); ++i) b.Obj(5 + static_cast<int>(i), F.Extra[i]);
    b.StartXRef(b.Table("/Root 1 0 R /Info 4 0 R " + F.Trailer));
    auto D = vpltest::LoadText(b.data);
    D->PageTree()->SetPage(1);
    return D;
}

std::unique_ptr<TPDFDocument> CatalogDoc(const std::string& Catalog,
                                         const std::vector<std::string>& Extra = {}) {
    CatalogFixture F;
    F.Catalog = Catalog;
    F.Extra = Extra;
    return CatalogDoc(F);
}

std::string CatalogStream(const std::string& Data) {
    return "<< /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data + "\nendstream";
}

std::string TextOf(TPDFObject* O) { return O ? O->Output() : "nil"; }

TPDFObject* ObjectOf(TPDFDocument& D, int Num) {
    TPDFIndObj* IO = D.FindObj(Num, 0);
    return IO ? IO->GetObj() : nullptr;
}

TEST(CatalogSettings, PageModeAndLayoutRead) {
    struct Case {
        const char* Catalog;
        TPDFPageMode Mode;
        TPDFPageLayout Layout;
    };
    const Case Cases[] = {
        {"", pmUseNone, plNone},
        {"/PageMode /UseOC /PageLayout /TwoPageLeft", pmUseOC, plTwoPageLeft},
        {"/PageMode /UseAttachments /PageLayout /SinglePage", pmUseAttachments, plSinglePage},
        {"/PageMode /Foo /PageLayout /Bar", pmUseNone, plNone},
        // Wrong kinds read as absent; a reference is not followed.
        {"/PageMode (UseOC) /PageLayout (OneColumn)", pmUseNone, plNone},
        {"/PageMode 5 0 R /PageLayout 5 0 R", pmUseNone, plNone},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Catalog);
        auto D = CatalogDoc(C.Catalog, {"/FullScreen"});
        EXPECT_EQ(D->GetPageMode(), C.Mode);
        EXPECT_EQ(D->GetPageLayout(), C.Layout);
    }
}

TEST(CatalogSettings, PageModeAndLayoutWrite) {
    auto D = CatalogDoc("/PageMode (x) /PageLayout /TwoPageLeft");
    EXPECT_TRUE(D->SetPageLayout(plNone));
    EXPECT_EQ(D->GetRootDict()->FindIndexByKeyName("PageLayout"), -1);
    EXPECT_EQ(D->GetPageLayout(), plNone);
    EXPECT_TRUE(D->SetPageLayout(plTwoColumnRight));
    EXPECT_EQ(D->GetPageLayout(), plTwoColumnRight);
    EXPECT_TRUE(D->SetPageMode(pmFullScreen));
    EXPECT_EQ(D->GetPageMode(), pmFullScreen);
    EXPECT_EQ(TextOf(D->GetRootDict()->FindValueByKeyName("PageMode", false)), "/FullScreen");
}

// Preferences behind a reference are written where they are: the others
// they hold stay, and the catalog keeps pointing at them.
TEST(CatalogSettings, ViewerPreferencesKeepTheirDictionary) {
    struct Case {
        const char* Name;
        const char* Catalog;
        std::vector<std::string> Extra;
        bool KeepsFitWindow;
        bool InObject5;  // written into object 5
    };
    const Case Cases[] = {
        {"direct", "/ViewerPreferences << /FitWindow true /HideToolbar false >>", {}, true, false},
        {"behind a reference",
         "/ViewerPreferences 5 0 R",
         {"<< /FitWindow true /HideToolbar false >>"},
         true,
         true},
        {"absent", "", {}, false, false},
        {"a reference to no dictionary", "/ViewerPreferences 5 0 R", {"7"}, false, false},
        {"a number", "/ViewerPreferences 3", {}, false, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = CatalogDoc(C.Catalog, C.Extra);
        ASSERT_TRUE(D->SetBoolViewerPreferences("HideToolbar", true));
        ASSERT_TRUE(D->SetNameViewerPreferences("Direction", "R2L"));
        ASSERT_TRUE(D->SetNumberViewerPreferences("NumCopies", 2));
        ASSERT_TRUE(D->SetNumberViewerPreferences("NumCopies", 3));  // replaces
        EXPECT_EQ(TextOf(D->GetViewerPreferences("HideToolbar")), "true");
        EXPECT_EQ(TextOf(D->GetViewerPreferences("Direction")), "/R2L");
        EXPECT_EQ(TextOf(D->GetViewerPreferences("NumCopies")), "3");
        EXPECT_EQ(TextOf(D->GetViewerPreferences("FitWindow")), C.KeepsFitWindow ? "true" : "nil");
        auto* Prefs =
            ObjAs<TPDFDictionary>(D->GetRootDict()->FindValueByKeyName("ViewerPreferences", true));
        ASSERT_NE(Prefs, nullptr);
        EXPECT_EQ(Prefs->Count(), C.KeepsFitWindow ? 4 : 3);
        EXPECT_EQ(Prefs == ObjectOf(*D, 5), C.InObject5);
        EXPECT_EQ(ObjAs<TPDFIndRef>(
                      D->GetRootDict()->FindValueByKeyName("ViewerPreferences", false)) != nullptr,
                  C.InObject5);
    }
}

// Every key of the one standard list is neither listed as custom by the
// document nor accepted by the key test the library interface uses.
TEST(CatalogSettings, CatalogKeysUseTheStandardList) {
    std::string AllStandard;
    std::vector<std::string> Keys;
    for (size_t At = 1; At < kStandardCatalogKeys.size();) {
        size_t Next = kStandardCatalogKeys.find('/', At);
        if (Next == std::string_view::npos) Next = kStandardCatalogKeys.size();
        Keys.emplace_back(kStandardCatalogKeys.substr(At, Next - At));
        At = Next + 1;
    }
    ASSERT_EQ(Keys.size(), 29u);
    for (const std::string& K : Keys) {
        if (K != "Type" && K != "Pages") AllStandard += "/" + K + " 1 ";
        EXPECT_TRUE(IsListedKey(kStandardCatalogKeys, K)) << K;
    }
    struct Case {
        std::string Catalog;
        const char* Expected;
    };
    const Case Cases[] = {
        {"/OutputIntents []", ""},
        {"/Extensions << >> /Requirements [] /Collection << >> /NeedsRendering true", ""},
        {AllStandard, ""},
        {"/MyKey 1 /Lang (en) /Other (x)", "\"MyKey\",\"Other\","},
        {"/Typ 1 /OutputIntent 2", ""},  // leading parts of standard keys count as standard
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Catalog);
        auto D = CatalogDoc(C.Catalog);
        EXPECT_EQ(D->GetCatalogKeys(), C.Expected);
    }
    EXPECT_TRUE(IsListedKey(kStandardCatalogKeys, ""));
    EXPECT_FALSE(IsListedKey(kStandardCatalogKeys, "MyKey"));
}

TEST(CatalogSettings, InfoKeys) {
    CatalogFixture F;
    auto D = CatalogDoc(F, "/Title (t) /Company (c) /CreationDate (D:2020) /Dept (d)");
    EXPECT_EQ(D->GetInfoKeys(), "\"Company\",\"Dept\"");
    D->RemoveInfo("Company");
    EXPECT_EQ(D->GetInfoKeys(), "\"Dept\"");
    D->RemoveInfo("Dept");
    EXPECT_EQ(D->GetInfoKeys(), "");
    EXPECT_EQ(D->GetRawInfo("Title"), "t");
}

TEST(CatalogSettings, RawCatalogInfoStorage) {
    struct Case {
        const char* Name;
        const char* Catalog;
        std::vector<std::string> Extra;
        const char* Value;
        TPDFStorageMode Mode;
        const char* Entry;  // the catalog entry afterwards: "string", "ref", "nil"
        bool Compressed;
    };
    const Case Cases[] = {
        {"empty value deletes", "/Lang (en)", {}, "", smString, "nil", false},
        {"string over string", "/Lang (en)", {}, "de", smString, "string", false},
        {"compressed stream over string", "/Lang (en)", {}, "de", smCompressedStream, "ref", true},
        {"stream over nothing", "", {}, "de", smStream, "ref", false},
        {"string over a stream",
         "/Lang 5 0 R",
         {CatalogStream("old")},
         "de",
         smString,
         "string",
         false},
        {"stream over a stream",
         "/Lang 5 0 R",
         {CatalogStream("old")},
         "de",
         smCompressedStream,
         "ref",
         true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = CatalogDoc(C.Catalog, C.Extra);
        D->SetRawCatalogInfo("Lang", C.Value, C.Mode);
        TPDFObject* V = D->GetRootDict()->FindValueByKeyName("Lang", false);
        const std::string Kind = !V                     ? "nil"
                                 : ObjAs<TPDFString>(V) ? "string"
                                 : ObjAs<TPDFIndRef>(V) ? "ref"
                                                        : "other";
        EXPECT_EQ(Kind, C.Entry);
        EXPECT_EQ(D->GetRawCatalogInfo("Lang"), C.Value);
        if (auto* St = ObjAs<TPDFStream>(D->GetRootDict()->FindValueByKeyName("Lang", true))) {
            EXPECT_EQ(St->Dictionary()->FindIndexByKeyName("Filter") >= 0, C.Compressed);
        }
        if (!C.Extra.empty() && Kind == "string") {  // the stream left behind is emptied
            EXPECT_EQ(ObjAs<TPDFStream>(ObjectOf(*D, 5))->GetDecodedStream(), "");
        }
    }
    // An indirect string changes where it is.
    auto D = CatalogDoc("/Lang 5 0 R", {"(en)"});
    D->SetCatalogInfo("Lang", u"fr", smString);
    EXPECT_EQ(TextOf(ObjectOf(*D, 5)), "(fr)");
    EXPECT_EQ(D->GetCatalogInfo("Lang"), u"fr");
}

// An encrypted document keeps its catalog and information entries.
TEST(CatalogSettings, EncryptedDocumentRefusesEntries) {
    CatalogFixture F;
    F.Catalog = "/Lang (en)";
    auto D = CatalogDoc(F, "/Company (c)");
    ASSERT_TRUE(
        D->Encrypt("o", "u", esAES128Bit, TPDFPermissions::All(), TPDFExtraPermissions::All()));
    ASSERT_EQ(D->Encrypted(), peEncrypted);
    D->SetRawCatalogInfo("Lang", "de", smString);
    D->SetCatalogInfo("Lang", u"", smString);
    D->SetRawCatalogInfo("New", "x", smStream);
    D->RemoveInfo("Company");
    EXPECT_EQ(D->GetRawCatalogInfo("Lang"), "en");
    EXPECT_EQ(D->GetRootDict()->FindIndexByKeyName("New"), -1);
    EXPECT_EQ(D->GetInfoKeys(), "\"Company\"");
}

TEST(CatalogSettings, MarkInfo) {
    struct Case {
        const char* Catalog;
        std::vector<std::string> Extra;
        bool Tagged;
    };
    const Case Cases[] = {
        {"", {}, false},
        {"/MarkInfo << /Marked true >>", {}, true},
        {"/MarkInfo << /Marked false >>", {}, false},
        {"/MarkInfo << /Marked (true) >>", {}, false},
        {"/MarkInfo [true]", {}, false},
        {"/MarkInfo 5 0 R", {"<< /Marked 6 0 R >>", "true"}, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Catalog);
        auto D = CatalogDoc(C.Catalog, C.Extra);
        EXPECT_EQ(D->IsTaggedPDF(), C.Tagged);
        D->SetMarkInfo(!C.Tagged);
        EXPECT_EQ(D->IsTaggedPDF(), !C.Tagged);
    }
}

TEST(CatalogSettings, DocID) {
    struct Case {
        int32_t Part, Options;
        const char* Expected;
    };
    const Case Cases[] = {
        {0, 1, "0A1B"}, {1, 1, "FF00"}, {0, 0, "\x0a\x1b"}, {2, 0, ""}, {-1, 1, ""},
    };
    CatalogFixture F;
    F.Trailer = "/ID [<0A1B> <ff00>]";
    auto D = CatalogDoc(F);
    for (const Case& C : Cases)
        EXPECT_EQ(D->GetDocID(C.Part, C.Options), C.Expected) << C.Part << " " << C.Options;
    F.Trailer = "/ID [(a) 5]";
    EXPECT_EQ(CatalogDoc(F)->GetDocID(1, 1), "");
}

// Caller text never becomes catalog syntax: only a plain number is taken.
TEST(CatalogSettings, ExtensionLevelTakesOnlyANumber) {
    struct Case {
        const char* Text;
        const char* Written;  // nil: nothing written
    };
    const Case Cases[] = {
        {"3", "3"},
        {"0012", "12"},
        {"3>> /OpenAction << /S /JavaScript /JS (x) >> <</A", nullptr},
        {"", nullptr},
        {"-1", nullptr},
        {"+3", nullptr},
        {" 3", nullptr},
        {"3 ", nullptr},
        {"99999999999", nullptr},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        auto D = CatalogDoc("/Extensions << /Other 1 >>");
        EXPECT_EQ(D->SetExtensionLevel(C.Text), C.Written != nullptr);
        auto* E = ObjAs<TPDFDictionary>(D->GetRootDict()->FindValueByKeyName("Extensions", true));
        ASSERT_NE(E, nullptr);
        EXPECT_EQ(D->GetRootDict()->FindIndexByKeyName("OpenAction"), -1);
        if (C.Written == nullptr) {
            EXPECT_NE(E->FindIndexByKeyName("Other"), -1);
            continue;
        }
        EXPECT_EQ(E->Count(), 1);
        auto* ADBE = ObjAs<TPDFDictionary>(E->FindValueByKeyName("ADBE", false));
        ASSERT_NE(ADBE, nullptr);
        EXPECT_EQ(TextOf(ADBE->FindValueByKeyName("BaseVersion", false)), "/1.7");
        EXPECT_EQ(TextOf(ADBE->FindValueByKeyName("ExtensionLevel", false)), C.Written);
    }
}

TEST(CatalogSettings, MinimumVersion) {
    struct Case {
        const char* Header;
        const char* MinVer;
        const char* Version;
    };
    const Case Cases[] = {
        {"%PDF-1.4\n", "1.6", "1.6"}, {"%PDF-1.7\n", "1.6", "1.7"}, {"%PDF-1.6\n", "1.6", "1.6"},
        {"%PDF-1.4\n", "1.x", "1.4"}, {"%PDF-1.4\n", "16", "1.4"},  {"%PDF-1.4\n", "1.60", "1.4"},
        {"%PDF-1.4\n", "0.0", "1.4"}, {"%PDF-1.4\n", "2.0", "2.0"},
    };
    for (const Case& C : Cases) {
        CatalogFixture F;
        F.Header = C.Header;
        auto D = CatalogDoc(F);
        D->SetMinimumVersion(C.MinVer);
        EXPECT_EQ(D->Version(), C.Version) << C.Header << C.MinVer;
    }
}

TEST(CatalogSettings, BaseURL) {
    auto D = CatalogDoc("/URI 3");
    EXPECT_EQ(D->GetBaseURL(), "");
    D->SetBaseURL("http://example.org/");
    EXPECT_EQ(D->GetBaseURL(), "http://example.org/");
    auto R = CatalogDoc("/URI 5 0 R", {"<< /Base /NotAString >>"});
    EXPECT_EQ(R->GetBaseURL(), "");
    R->SetBaseURL("x");
    EXPECT_EQ(R->GetBaseURL(), "x");
    EXPECT_EQ(TextOf(ObjAs<TPDFDictionary>(ObjectOf(*R, 5))->FindValueByKeyName("Base", false)),
              "(x)");
}

TEST(CatalogSettings, TabOrder) {
    struct Case {
        const char* Page;
        const char* Before;
        int32_t Result;
        const char* After;
    };
    const Case Cases[] = {
        {"/Tabs /R", "R", 1, "C"},
        {"", "", 1, "C"},
        {"/Tabs (R)", "", 0, ""},
        {"/Tabs 5 0 R", "S", 1, "C"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Page);
        CatalogFixture F;
        F.PageEntries = C.Page;
        F.Extra = {"/S"};
        auto D = CatalogDoc(F);
        EXPECT_EQ(D->GetTabOrderMode(), C.Before);
        EXPECT_EQ(D->SetTabOrderMode("C"), C.Result);
        EXPECT_EQ(D->GetTabOrderMode(), C.After);
    }
}

TEST(CatalogSettings, CompleteInfoDate) {
    struct Case {
        const char16_t* Value;
        const char16_t* Completed;  // nil: cannot be completed
    };
    const Case Cases[] = {
        {u"", nullptr},
        {u"D:", nullptr},
        {u"D:202", nullptr},
        {u"D:2024", u"D:20240101000000-00'00'"},
        {u"2024", u"D:20240101000000-00'00'"},
        {u"D:20240315", u"D:20240315000000-00'00'"},
        {u"D:20240315123456+01'0", u"D:20240315123456+01'00'"},
        {u"D:20240315123456+01'00", u"D:20240315123456+01'00'"},
        {u"D:20240315123456+01'00'", u"D:20240315123456+01'00'"},
        {u"D:20240315123456+01'00'x", nullptr},
        {u"D:abcdefgh", u"D:abcdefgh000000-00'00'"},  // kept as it is, only the tail added
    };
    for (const Case& C : Cases) {
        auto R = CompleteInfoDate(C.Value);
        ASSERT_EQ(R.has_value(), C.Completed != nullptr);
        if (R) {
            EXPECT_EQ(*R, C.Completed);
        }
    }
}

TEST(CatalogSettings, OutputIntentReplacesAll) {
    auto D = CatalogDoc("/OutputIntents 5 0 R", {"[<< /S /GTS_PDFX >> << /S /GTS_PDFA1 >>]"});
    D->AddOutputIntent("ignored");
    auto* A = ObjAs<TPDFArray>(ObjectOf(*D, 5));
    ASSERT_NE(A, nullptr);
    ASSERT_EQ(A->Count(), 1);
    auto* Intent = ObjAs<TPDFDictionary>(A->GetItem(0));
    ASSERT_NE(Intent, nullptr);
    EXPECT_EQ(TextOf(Intent->FindValueByKeyName("Type", false)), "/OutputIntent");
    EXPECT_EQ(TextOf(Intent->FindValueByKeyName("S", false)), "/GTS_PDFA1");
    EXPECT_EQ(TextOf(Intent->FindValueByKeyName("OutputConditionIdentifier", false)), "(sRGB)");
    auto* Ref = ObjAs<TPDFIndRef>(Intent->FindValueByKeyName("DestOutputProfile", false));
    ASSERT_NE(Ref, nullptr);
    auto* Profile = ObjAs<TPDFStream>(Ref->Obj());
    ASSERT_NE(Profile, nullptr);
    EXPECT_EQ(Profile->Stream(), Resources::Get(Resources::kSRGBProfile));
    EXPECT_EQ(Profile->Stream().size(), 6922u);
    EXPECT_EQ(Profile->Dictionary()->FindIndexByKeyName("Filter"), -1);
    EXPECT_EQ(TextOf(Profile->Dictionary()->FindValueByKeyName("N", false)), "3");

    // Again: still one intent, with a profile of its own; a non-array entry
    // is replaced by an array.
    const int32_t First = Ref->ObjNum;
    D->AddOutputIntent("");
    ASSERT_EQ(A->Count(), 1);
    auto* Ref2 = ObjAs<TPDFIndRef>(
        ObjAs<TPDFDictionary>(A->GetItem(0))->FindValueByKeyName("DestOutputProfile", false));
    ASSERT_NE(Ref2, nullptr);
    EXPECT_NE(Ref2->ObjNum, First);
    auto W = CatalogDoc("/OutputIntents << >>");
    W->AddOutputIntent("");
    auto* WA = ObjAs<TPDFArray>(W->GetRootDict()->FindValueByKeyName("OutputIntents", true));
    ASSERT_NE(WA, nullptr);
    EXPECT_EQ(WA->Count(), 1);
}

TEST(CatalogSettings, ResourceList) {
    vpltest::PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources << /Shading 1 >> >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font 1 /XObject 2 >> >>");
    b.Obj(4, "<< /Type /Page /Parent 2 0 R /Resources 6 0 R >>");
    b.Obj(5, "<< /Type /Page /Parent 2 0 R /Resources [1] >>");
    b.Obj(6, "<< /font 1 /ProcSet [/PDF] /XOBJECT 3 >>");
    b.StartXRef(b.Table("/Root 1 0 R"));
    auto D = vpltest::LoadText(b.data);
    // Inherited resources are not listed; keys compare without case.
    EXPECT_EQ(D->GetResourceList(), "Font\r\nXObject\r\nProcSet\r\n");
    EXPECT_EQ(CatalogDoc("")->GetResourceList(), "");
}

TEST(CatalogSettings, UnsafeLayersReachThePageTree) {
    auto D = CatalogDoc("");
    D->SetUseUnsafeLayers(true);
    EXPECT_TRUE(D->FUseUnsafeLayers);
    EXPECT_TRUE(D->PageTree()->UseUnsafeLayers());
    D->SetUseUnsafeLayers(false);
    EXPECT_FALSE(D->PageTree()->UseUnsafeLayers());
}

}  // namespace
