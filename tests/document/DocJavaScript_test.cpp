// Document and page scripts: how each storage mode writes a script, that a
// replaced script keeps its stored kind, and the packages of the JavaScript
// name tree, also those other producers write as direct dictionaries.
#include <gtest/gtest.h>

#include <string>

#include "core/Unicode.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"

using namespace velmo;

namespace {

// One page (object 3); CatalogEntries go into the catalog; objects 10 …
// are Extra.
std::unique_ptr<TPDFDocument> ScriptDoc(const std::string& CatalogEntries,
                                        const std::vector<std::string>& Extra = {},
                                        const std::string& PageEntries = "") {
    vpltest::PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R " + CatalogEntries + " >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + PageEntries + " >>");
    for (size_t i = 0; i < Extra.size(); ++i) b.Obj(10 + static_cast<int>(i), Extra[i]);
    b.StartXRef(b.Table("/Root 1 0 R"));
    auto D = vpltest::LoadText(b.data);
    D->PageTree()->SetPage(1);
    return D;
}

std::string U8(const std::u16string& S) { return WideToUTF8(S); }

// "string", "stream" or "flate stream" for a /JS value; "other" else.
std::string StoredKind(TPDFObject* JS) {
    if (auto* Ref = ObjAs<TPDFIndRef>(JS)) JS = Ref->Obj();
    if (ObjAs<TPDFString>(JS)) return "string";
    if (auto* S = ObjAs<TPDFStream>(JS)) {
        auto* F = ObjAs<TPDFName>(S->Dictionary()->FindValueByKeyName("Filter", false));
        if (F == nullptr) return "stream";
        return F->Name() == "FlateDecode" ? "flate stream" : "other";
    }
    return "other";
}

TPDFDictionary* Dict(TPDFDictionary* D, std::string_view Key) {
    return D ? ObjAs<TPDFDictionary>(D->FindValueByKeyName(Key, true)) : nullptr;
}

// The action dictionary of package Key of the /Names /JavaScript tree
// (the last pair), direct or referenced.
TPDFDictionary* Package(TPDFDocument& D, std::string_view Key) {
    TPDFDictionary* Tree = Dict(Dict(D.GetRootDict(), "Names"), "JavaScript");
    auto* Names = Tree ? ObjAs<TPDFArray>(Tree->FindValueByKeyName("Names", true)) : nullptr;
    TPDFDictionary* Found = nullptr;
    for (int32_t I = 0; Names && I + 1 < Names->Count(); I += 2) {
        auto* K = ObjAs<TPDFString>(Names->GetItem(I));
        if (K && K->AsString() == Key) {
            TPDFObject* V = Names->GetItem(I + 1);
            if (auto* R = ObjAs<TPDFIndRef>(V)) V = R->Obj();
            Found = ObjAs<TPDFDictionary>(V);
        }
    }
    return Found;
}

const std::u16string Script = u"app.alert('\u00e9t\u00e9 \u4e2d');";

TEST(DocJavaScript, EachStorageMode) {
    struct Case {
        TPDFStorageMode Mode;
        const char* Kind;
    };
    const Case Cases[] = {{smString, "string"}, {smStream, "stream"}, {smCompressedStream, "flate stream"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Kind);
        auto D = ScriptDoc("");
        D->FJavaScriptMode = C.Mode;
        EXPECT_TRUE(D->SetOpenActionJavaScript(Script));
        EXPECT_TRUE(D->DocJavaScriptAction("WC", Script));
        D->AddGlobalJavaScript(u"pkg", Script);
        TPDFDictionary* Open = Dict(D->GetRootDict(), "OpenAction");
        ASSERT_NE(Open, nullptr);
        EXPECT_EQ(Open->Output().rfind("<<\n/Type /Action\n/S /JavaScript\n/JS", 0), 0u);
        EXPECT_EQ(StoredKind(Open->FindValueByKeyName("JS", false)), C.Kind);
        // A stream is always an indirect object.
        EXPECT_EQ(Open->FindValueByKeyName("JS", false)->SpyType,
                  C.Mode == smString ? TPDFString::Tag : TPDFIndRef::Tag);
        EXPECT_EQ(StoredKind(Dict(Dict(D->GetRootDict(), "AA"), "WC")->FindValueByKeyName("JS", false)),
                  C.Kind);
        TPDFDictionary* Pkg = Package(*D, "pkg");
        ASSERT_NE(Pkg, nullptr);
        EXPECT_LT(Pkg->FindIndexByKeyName("Type"), 0);
        EXPECT_EQ(StoredKind(Pkg->FindValueByKeyName("JS", false)), C.Kind);
        EXPECT_EQ(D->GetOpenActionJavaScript(), Script);
        EXPECT_EQ(D->GetDocJavaScript("WC"), Script);
        EXPECT_EQ(D->GetGlobalJavaScript(u"pkg"), Script);
    }
}

TEST(DocJavaScript, ReplacedScriptKeepsItsStoredKind) {
    struct Case {
        TPDFStorageMode AddMode, ReplaceMode;
        const char* Kind;
    };
    const Case Cases[] = {
        {smString, smStream, "string"},
        {smString, smCompressedStream, "string"},
        {smStream, smCompressedStream, "flate stream"},
        {smCompressedStream, smString, "stream"},
        {smCompressedStream, smStream, "stream"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.AddMode) + " then " + std::to_string(C.ReplaceMode));
        auto D = ScriptDoc("");
        D->FJavaScriptMode = C.AddMode;
        D->AddGlobalJavaScript(u"pkg", u"one();");
        D->FJavaScriptMode = C.ReplaceMode;
        D->AddGlobalJavaScript(u"pkg", u"two();");
        EXPECT_EQ(D->GlobalJavaScriptCount(), 1);
        EXPECT_EQ(StoredKind(Package(*D, "pkg")->FindValueByKeyName("JS", false)), C.Kind);
        EXPECT_EQ(U8(D->GetGlobalJavaScript(u"pkg")), "two();");
    }
}

TEST(DocJavaScript, PackageNamesInKeyOrderAndOutsidePDFDocEncoding) {
    auto D = ScriptDoc("");
    const std::u16string Cyrillic = u"\u0421\u043a\u0440\u0438\u043f\u0442";
    D->AddGlobalJavaScript(u"c", u"3");
    D->AddGlobalJavaScript(Cyrillic, u"cyr");
    D->AddGlobalJavaScript(u"a", u"1");
    D->AddGlobalJavaScript(u"b", u"2");
    ASSERT_EQ(D->GlobalJavaScriptCount(), 4);
    // UTF-16 keys begin FE FF and so sort after every PDFDocEncoding key.
    EXPECT_EQ(U8(D->GlobalJavaScriptPackageName(1)), "a");
    EXPECT_EQ(U8(D->GlobalJavaScriptPackageName(2)), "b");
    EXPECT_EQ(U8(D->GlobalJavaScriptPackageName(3)), "c");
    EXPECT_EQ(D->GlobalJavaScriptPackageName(4), Cyrillic);
    EXPECT_EQ(D->GlobalJavaScriptPackageName(0), u"");
    EXPECT_EQ(D->GlobalJavaScriptPackageName(5), u"");
    EXPECT_EQ(U8(D->GetGlobalJavaScript(Cyrillic)), "cyr");
    EXPECT_NE(Package(*D, "\xfe\xff\x04\x21\x04\x3a\x04\x40\x04\x38\x04\x3f\x04\x42"), nullptr);
    EXPECT_TRUE(D->RemoveGlobalJavaScript(u"b"));
    EXPECT_FALSE(D->RemoveGlobalJavaScript(u"b"));
    EXPECT_EQ(D->GlobalJavaScriptCount(), 3);
    EXPECT_EQ(U8(D->GlobalJavaScriptPackageName(2)), "c");
}

TEST(DocJavaScript, RemovalEmptiesTheActionAndLeavesAnEmptyTree) {
    auto D = ScriptDoc("");
    EXPECT_EQ(D->GlobalJavaScriptCount(), 0);
    EXPECT_EQ(D->GetGlobalJavaScript(u"x"), u"");
    EXPECT_EQ(D->GetRootDict()->FindIndexByKeyName("Names"), -1);  // reading makes nothing
    EXPECT_FALSE(D->RemoveGlobalJavaScript(u"x"));
    TPDFDictionary* Tree = Dict(Dict(D->GetRootDict(), "Names"), "JavaScript");
    ASSERT_NE(Tree, nullptr);
    EXPECT_EQ(Tree->Output(), "<<\n/Names [ ]\n>>\n");

    D->FJavaScriptMode = smCompressedStream;
    D->AddGlobalJavaScript(u"x", u"gone();");
    TPDFDictionary* Action = Package(*D, "x");
    ASSERT_NE(Action, nullptr);
    EXPECT_TRUE(D->RemoveGlobalJavaScript(u"x"));
    EXPECT_EQ(Package(*D, "x"), nullptr);
    auto* JS = ObjAs<TPDFStream>(static_cast<TPDFIndRef*>(Action->FindValueByKeyName("JS", false))->Obj());
    ASSERT_NE(JS, nullptr);
    EXPECT_EQ(JS->Stream(), "");
    EXPECT_EQ(StoredKind(JS), "stream");
}

TEST(DocJavaScript, DirectDictionaryPackages) {
    // Package a is a direct action, b one behind a reference, and a appears
    // twice (the later pair is the one readers take).
    auto D = ScriptDoc("/Names << /JavaScript << /Names [(a) << /S /JavaScript /JS (old) >> "
                       "(a) << /S /JavaScript /JS (first) >> (b) 10 0 R] >> >>",
                       {"<< /S /JavaScript /JS 11 0 R >>", "<< /Length 4 >>\nstream\nref!\nendstream"});
    EXPECT_EQ(D->GlobalJavaScriptCount(), 3);
    EXPECT_EQ(U8(D->GetGlobalJavaScript(u"a")), "first");
    EXPECT_EQ(U8(D->GetGlobalJavaScript(u"b")), "ref!");

    D->AddGlobalJavaScript(u"a", u"second");
    EXPECT_EQ(D->GlobalJavaScriptCount(), 3);  // replaced, not added
    EXPECT_EQ(U8(D->GetGlobalJavaScript(u"a")), "second");
    EXPECT_EQ(StoredKind(Package(*D, "a")->FindValueByKeyName("JS", false)), "string");
    D->AddGlobalJavaScript(u"b", u"other");
    EXPECT_EQ(StoredKind(Package(*D, "b")->FindValueByKeyName("JS", false)), "stream");
    EXPECT_EQ(U8(D->GetGlobalJavaScript(u"b")), "other");

    EXPECT_TRUE(D->RemoveGlobalJavaScript(u"a"));
    EXPECT_EQ(D->GetGlobalJavaScript(u"a"), u"");  // no earlier pair shows through
    EXPECT_EQ(D->GlobalJavaScriptCount(), 1);
    EXPECT_EQ(U8(D->GlobalJavaScriptPackageName(1)), "b");
}

TEST(DocJavaScript, PackagesThatHoldNoActionAreMadeAnew) {
    struct Case {
        const char* Name;
        std::string Tree;
    };
    const Case Cases[] = {
        {"value is no dictionary", "<< /Names [(p) 5] >>"},
        {"action without a script", "<< /Names [(p) << /S /JavaScript >>] >>"},
        {"root whose kids hold nothing", "<< /Kids [] >>"},
        {"names that are no array", "<< /Names 7 >>"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = ScriptDoc("/Names << /JavaScript " + C.Tree + " >>");
        D->AddGlobalJavaScript(u"p", u"kept();");
        EXPECT_EQ(U8(D->GetGlobalJavaScript(u"p")), "kept();");
        EXPECT_EQ(D->GlobalJavaScriptCount(), 1);
    }
}

TEST(DocJavaScript, OpenActionAndDocumentEvents) {
    // An open action that is a destination has no script; other events
    // stay when one is set twice.
    auto D = ScriptDoc("/OpenAction [3 0 R /Fit] /AA 10 0 R",
                       {"<< /WS << /S /JavaScript /JS (save) >> /WC << /S /JavaScript /JS (x) >> >>"});
    EXPECT_EQ(D->GetOpenActionJavaScript(), u"");
    EXPECT_EQ(U8(D->GetDocJavaScript("WS")), "save");
    EXPECT_EQ(D->GetDocJavaScript("DP"), u"");
    EXPECT_TRUE(D->DocJavaScriptAction("WC", u"first"));
    EXPECT_TRUE(D->DocJavaScriptAction("WC", u"second"));
    EXPECT_EQ(U8(D->GetDocJavaScript("WC")), "second");
    EXPECT_EQ(U8(D->GetDocJavaScript("WS")), "save");
    // The referenced /AA was written into, not replaced.
    EXPECT_EQ(D->GetRootDict()->FindValueByKeyName("AA", false)->Output(), "10 0 R");
    EXPECT_TRUE(D->SetOpenActionJavaScript(u"open();"));
    EXPECT_EQ(U8(D->GetOpenActionJavaScript()), "open();");
}

TEST(DocJavaScript, PageScripts) {
    auto D = ScriptDoc("", {"<< /C << /S /JavaScript /JS (bye) >> >>"}, "/AA 10 0 R");
    TPDFPageTree& T = *D->PageTree();
    EXPECT_EQ(U8(T.GetPageJavaScript("C")), "bye");
    EXPECT_EQ(T.GetPageJavaScript("O"), u"");
    T.PageActionJavaScript("O", Script, false, true);
    EXPECT_EQ(T.GetPageJavaScript("O"), Script);
    TPDFDictionary* AA = Dict(T.ThisPage(), "AA");
    ASSERT_NE(AA, nullptr);
    EXPECT_EQ(StoredKind(Dict(AA, "O")->FindValueByKeyName("JS", false)), "flate stream");
    T.PageActionJavaScript("C", u"closed", true, false);
    EXPECT_EQ(StoredKind(Dict(AA, "C")->FindValueByKeyName("JS", false)), "string");
    EXPECT_EQ(U8(T.GetPageJavaScript("C")), "closed");
    T.PageActionJavaScript("C", u"plain", false, false);
    EXPECT_EQ(StoredKind(Dict(AA, "C")->FindValueByKeyName("JS", false)), "stream");
    EXPECT_EQ(Dict(AA, "C")->FindValueByKeyName("Type", false)->Output(), "/Action");
    EXPECT_EQ(T.ThisPage()->FindValueByKeyName("AA", false)->Output(), "10 0 R");

    // A page whose /AA holds something else gets a new dictionary.
    auto E = ScriptDoc("", {}, "/AA 5");
    E->PageTree()->PageActionJavaScript("O", u"o", true, false);
    EXPECT_EQ(U8(E->PageTree()->GetPageJavaScript("O")), "o");
}

}  // namespace
