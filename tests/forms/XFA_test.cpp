// XFA form data: packets of /XFA as one stream or as pairs, template
// versions, values in the data packet, attributes and borders in the
// template, writing back at save, and names that must not change the query.
#include "forms/XFA.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Structure.h"
#include "core/Unicode.h"
#include "document/Document.h"
#include "forms/Form.h"
#include "platform/xml/XMLDocument.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

std::string Template(const std::string& Version, const std::string& Fields) {
    return "<template xmlns=\"http://www.xfa.org/schema/xfa-template/" + Version +
           "/\">\n  <subform name=\"form1\">\n    <subform>\n" + Fields +
           "    </subform>\n  </subform>\n</template>\n";
}

const std::string kFields =
    "      <field name=\"TextField1\"><ui><textEdit/></ui></field>\n"
    "      <field name=\"Check1\"><ui><checkButton><border><edge/></border></checkButton></ui>"
    "</field>\n"
    "      <field name=\"Plain\" access=\"\"/>\n"
    "      <field name=\"O'Brien\"><ui><textEdit/></ui></field>\n"
    "      <field name=\"\xD0\x98\xD0\xBC\xD1\x8F\"><ui><numericEdit/></ui></field>\n";

const std::string kDatasets =
    "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">\n"
    "  <xfa:data>\n    <form1>\n"
    "      <TextField1>Hello</TextField1>\n"
    "      <Check1>1</Check1>\n"
    "      <Multi><value>a</value><value>b</value></Multi>\n"
    "      <Empty/>\n"
    "      <\xD0\x98\xD0\xBC\xD1\x8F>\xD0\x97\xD0\xBD\xD0\xB0\xD1\x87</\xD0\x98\xD0\xBC\xD1\x8F>\n"
    "    </form1>\n  </xfa:data>\n</xfa:datasets>\n";

const std::string kXDPOpen = "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">\n";
const std::string kXDPClose = "</xdp:xdp>\n";

std::string SingleXDP(const std::string& Version) {
    return kXDPOpen + Template(Version, kFields) + kDatasets + kXDPClose;
}

enum class Layout { Single, Packets };

// A one-page document whose form carries the XFA of Version in the layout
// (packets: opening, template, datasets, closing packet).
struct XFADoc {
    std::unique_ptr<TPDFDocument> Doc;
    TPDFForm* Form = nullptr;

    static std::string Build(Layout L, const std::string& Version,
                             const std::string& Datasets = kDatasets, bool WithDatasets = true) {
        vpltest::PdfBuilder B;
        B.Obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>");
        B.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        B.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
        if (L == Layout::Single) {
            B.Obj(4, "<< /Fields [] /XFA 5 0 R >>");
            B.Stream(5, "", SingleXDP(Version));
        } else {
            std::string Pairs = "(xdp:xdp) 5 0 R (template) 6 0 R ";
            if (WithDatasets) Pairs += "(datasets) 7 0 R ";
            Pairs += "(</xdp:xdp>) 8 0 R";
            B.Obj(4, "<< /Fields [] /XFA [" + Pairs + "] >>");
            B.Stream(5, "", kXDPOpen);
            B.Stream(6, "", Template(Version, kFields));
            B.Stream(7, "", Datasets);
            B.Stream(8, "", kXDPClose);
        }
        B.StartXRef(B.Table("/Root 1 0 R"));
        return B.data;
    }

    explicit XFADoc(const std::string& Pdf) { Load(Pdf); }
    XFADoc(Layout L, const std::string& Version) : XFADoc(Build(L, Version)) {}

    void Load(const std::string& Pdf) {
        Doc = std::make_unique<TPDFDocument>(*vpltest::EngineServices());
        ASSERT_EQ(Doc->LoadFromString(Pdf, u""), lrOkay);
        ASSERT_TRUE(Doc->HasFormData());
        Form = dynamic_cast<TPDFForm*>(Doc->AcroForm());
        ASSERT_NE(Form, nullptr);
    }
    // Saved and loaded again.
    void Reload() { Load(Doc->SaveToString()); }
    TPDFDictionary* FormDict() { return Form->FormDict(); }
};

constexpr const char* kText = "form1[0].#subform[0].TextField1[0]";
constexpr const char* kMulti = "form1[0].#subform[0].Multi[0]";

std::string Utf8(const std::u16string& S) { return WideToUTF8(S); }

TEST(XFA, TemplateVersionsDecideValidity) {
    struct Case {
        Layout L;
        const char* Version;
        bool Valid;
    };
    for (const Case& C :
         {Case{Layout::Single, "2.8", true}, Case{Layout::Single, "3.3", true},
          Case{Layout::Single, "2.0", false}, Case{Layout::Single, "4.1", false},
          Case{Layout::Packets, "2.8", true}, Case{Layout::Packets, "3.3", true},
          Case{Layout::Packets, "2.0", false}, Case{Layout::Packets, "4.1", false}}) {
        SCOPED_TRACE(std::string(C.L == Layout::Single ? "single " : "packets ") + C.Version);
        XFADoc D(C.L, C.Version);
        EXPECT_EQ(D.Form->SingleXFAStream(), C.L == Layout::Single);
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kText)), C.Valid ? "Hello" : "");
        EXPECT_EQ(D.Form->ValidDatasetsXML(), C.Valid);
        EXPECT_EQ(D.Form->ValidTemplateXML(), C.Valid);
        EXPECT_EQ(D.Form->XFA()->TemplateVersion(), C.Valid ? C.Version : "");
        EXPECT_EQ(D.Form->SetXFAFormFieldValue(kText, u"x"), C.Valid);
        EXPECT_EQ(D.Form->SetXFAFormFieldAttribute(kText, "access", "open"), C.Valid);
        EXPECT_EQ(D.Form->SetXFAFormFieldBorderWidth(kText, 1), C.Valid);
    }
}

TEST(XFA, ValuesNamesAndSeveralValues) {
    for (Layout L : {Layout::Single, Layout::Packets}) {
        XFADoc D(L, "3.3");
        EXPECT_EQ(D.Form->GetXFAFormFieldNames(";"),
                  "form1/TextField1;form1/Check1;form1/Multi;form1/Empty;"
                  "form1/\xD0\x98\xD0\xBC\xD1\x8F;");
        // The listed names read the same fields as the dotted ones.
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue("form1/TextField1")), "Hello");
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kMulti)), "a|b");
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue("form1[0].Empty[0]")), "");
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue("form1[0].Missing[0]")), "");

        EXPECT_TRUE(D.Form->SetXFAFormFieldValue(kMulti, u"x|y|z"));
        EXPECT_TRUE(D.Form->SetXFAFormFieldValue(kText, u"World <&>"));
        EXPECT_TRUE(D.Form->SetXFAFormFieldValue("form1[0].Empty[0]", u"filled"));
        // Not found: true all the same, nothing written.
        EXPECT_TRUE(D.Form->SetXFAFormFieldValue("form1[0].Missing[0]", u"no"));
        D.Reload();
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kMulti)), "x|y|z");
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kText)), "World <&>");
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue("form1.Empty")), "filled");
        // Three value elements, each holding its part.
        TXMLDocument X(TXMLLayout::Compact);
        ASSERT_TRUE(
            X.loadXML(L == Layout::Single ? D.Form->GetXFA("") : D.Form->GetXFA("datasets")));
        X.setSelectionNamespaces({{"xfa", std::string(TPDFXFA::kDataNamespace)}});
        EXPECT_EQ(X.selectNodes("//xfa:data/form1/Multi/value").size(), 3u);
        EXPECT_EQ(X.selectSingleNode("//xfa:data/form1/Multi/value[3]").text(), "z");
    }
}

TEST(XFA, BordersAndAttributes) {
    for (Layout L : {Layout::Single, Layout::Packets}) {
        XFADoc D(L, "2.8");
        const std::string Check = "form1[0].#subform[0].Check1[0]";
        EXPECT_TRUE(D.Form->SetXFAFormFieldBorderWidth(kText, 1.5));
        EXPECT_TRUE(D.Form->SetXFAFormFieldBorderWidth(Check, 0));
        EXPECT_TRUE(D.Form->SetXFAFormFieldBorderColor(kText, 1, 0, 0.5));
        EXPECT_TRUE(D.Form->SetXFAFormFieldBorderPresence(Check, "invisible"));
        EXPECT_TRUE(D.Form->SetXFAFormFieldAttribute(kText, "access", "readOnly"));
        // A field without a user-interface element: true, nothing changed.
        EXPECT_TRUE(D.Form->SetXFAFormFieldBorderWidth("form1[0].#subform[0].Plain[0]", 2));
        D.Reload();
        D.Form->CreateXFA();
        TPDFXFA& X = *D.Form->XFA();
        EXPECT_EQ(X.GetFieldAttribute(kText, "access"), "readOnly");
        EXPECT_EQ(X.GetFieldChildAttribute(kText, "ui/textEdit/border", "presence"), "visible");
        EXPECT_EQ(X.GetFieldChildAttribute(kText, "ui/textEdit/border/edge", "thickness"),
                  "1.5 pt");
        EXPECT_EQ(X.GetFieldChildAttribute(kText, "ui/textEdit/border/edge/color", "value"),
                  "255,0,128");
        // Width 0 hides the border and writes no thickness; the presence
        // set afterwards replaces "hidden".
        EXPECT_EQ(X.GetFieldChildAttribute(Check, "ui/checkButton/border", "presence"),
                  "invisible");
        EXPECT_FALSE(
            X.GetFieldChildAttribute(Check, "ui/checkButton/border/edge", "thickness").size());
        EXPECT_FALSE(X.FieldHasChild("form1[0].#subform[0].Plain[0]", "ui"));
        // The elements made are in the template's namespace: no new
        // declarations.
        EXPECT_EQ(D.Form->GetXFA(L == Layout::Single ? "" : "template").find("xmlns=\"\""),
                  std::string::npos);
        X.DeleteFieldChild(kText, "ui/textEdit/border/edge");
        EXPECT_FALSE(X.FieldHasChild(kText, "ui/textEdit/border/edge"));
        EXPECT_TRUE(X.FieldHasChild(kText, "ui/textEdit/border"));
    }
}

TEST(XFA, PathsOfNames) {
    XFADoc D(Layout::Packets, "3.3");
    D.Form->CreateXFA();
    TPDFXFA& X = *D.Form->XFA();
    EXPECT_EQ(X.DatasetsFieldPath(kText), "/xfa:datasets/xfa:data/form1[1]/TextField1[1]");
    EXPECT_EQ(X.TemplateFieldPath(kText),
              "/xfa:template/xfa:subform[@name='form1'][1]/xfa:subform[1]/"
              "xfa:field[@name='TextField1'][1]");
    EXPECT_EQ(TPDFXFA::ChildPath("/p", "/ui/textEdit/"), "/p/xfa:ui/xfa:textEdit");
    struct Index {
        const char* In;
        const char* Out;
    };
    for (const Index& C :
         {Index{"[0]", "[1]"}, Index{"[2]", "[3]"}, Index{"[abc]", "[1]"}, Index{"[-1]", "[0]"},
          Index{"[2147483647]", "[2147483648]"}, Index{"[2147483648]", "[1]"},
          Index{"[99999999999999999999]", "[1]"}, Index{"[3", ""}})
        EXPECT_EQ(TPDFXFA::XPathIndex(C.In), C.Out) << C.In;
    EXPECT_EQ(TPDFXFA::XPathLiteral("a'b\"c"), "concat('a', \"'\", 'b\"c')");
}

TEST(XFA, NamesCannotChangeTheQuery) {
    XFADoc D(Layout::Single, "3.3");
    // An index beyond the integer range reads as the first.
    EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue("form1[0].TextField1[99999999999]")), "Hello");
    // Quotes, operators and predicates in a name find nothing.
    for (const char* Name :
         {"form1[0].TextField1' or '1'='1", "form1[0].TextField1 | //Check1",
          "form1[0].TextField1[0", "form1[0].ancestor::*", "form1[0].TextField1)"})
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(Name)), "") << Name;
    TPDFXFA& X = *D.Form->XFA();
    // A field whose name holds an apostrophe is found through a quoted
    // literal; a name that would close the literal early finds nothing.
    EXPECT_TRUE(X.FieldHasChild("form1[0].#subform[0].O'Brien[0]", "ui/textEdit"));
    EXPECT_FALSE(X.FieldHasChild("form1[0].#subform[0].x' or @name!='[0]", "ui"));
    EXPECT_TRUE(
        D.Form->SetXFAFormFieldAttribute("form1[0].#subform[0].O'Brien[0]", "access", "protected"));
    EXPECT_EQ(X.GetFieldAttribute("form1[0].#subform[0].O'Brien[0]", "access"), "protected");
    EXPECT_EQ(X.GetFieldAttribute("form1[0].#subform[0].TextField1[0]", "access"), "");
    // A missing attribute and an empty one both read empty.
    EXPECT_EQ(X.GetFieldAttribute("form1[0].#subform[0].Plain[0]", "access"), "");
}

TEST(XFA, NonLatinNamesAreUTF8) {
    XFADoc D(Layout::Packets, "3.3");
    const std::string Name = "form1[0].#subform[0].\xD0\x98\xD0\xBC\xD1\x8F[0]";
    EXPECT_EQ(D.Form->GetXFAFormFieldValue(Name), u"\u0417\u043D\u0430\u0447");
    EXPECT_TRUE(D.Form->SetXFAFormFieldValue(Name, u"\u65E5\u672C"));
    EXPECT_TRUE(D.Form->SetXFAFormFieldBorderWidth(Name, 2));
    D.Reload();
    EXPECT_EQ(D.Form->GetXFAFormFieldValue(Name), u"\u65E5\u672C");
    EXPECT_EQ(
        D.Form->XFA()->GetFieldChildAttribute(Name, "ui/numericEdit/border/edge", "thickness"),
        "2 pt");
}

TEST(XFA, SetPacketDropsTheLoadedData) {
    {
        XFADoc D(Layout::Packets, "3.3");
        // A change made through the loaded data, then the data replaced.
        EXPECT_TRUE(D.Form->SetXFAFormFieldAttribute(kText, "access", "readOnly"));
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kText)), "Hello");
        std::string Data = kDatasets;
        Data.replace(Data.find("Hello"), 5, "Replaced");
        D.Form->SetXFA("datasets", Data);
        // The next field operation reads the packet just set, and the save
        // does not write the old data over it.
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kText)), "Replaced");
        D.Reload();
        EXPECT_NE(D.Form->GetXFA("datasets").find("Replaced"), std::string::npos);
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kText)), "Replaced");
        // The earlier template change was kept.
        EXPECT_EQ(D.Form->XFA()->GetFieldAttribute(kText, "access"), "readOnly");
    }
    {
        XFADoc D(Layout::Single, "3.3");
        EXPECT_TRUE(D.Form->SetXFAFormFieldValue(kText, u"Changed"));
        std::string Xdp = SingleXDP("3.3");
        Xdp.replace(Xdp.find("Hello"), 5, "Replaced");
        D.Form->SetXFA("", Xdp);
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kText)), "Replaced");
        D.Reload();
        EXPECT_EQ(D.Form->GetXFA(""), Xdp);
    }
    // The same after a complete replacement.
    XFADoc D(Layout::Packets, "3.3");
    EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kText)), "Hello");
    std::string Xdp = SingleXDP("2.8");
    Xdp.replace(Xdp.find("Hello"), 5, "Complete");
    TPDFStructure* S = D.Doc->Structure();
    D.Form->SetCompleteXFA(D.Form->NewIndObj(S->NewStream(Xdp, true)));
    EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kText)), "Complete");
    D.Reload();
    EXPECT_TRUE(D.Form->SingleXFAStream());
    EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kText)), "Complete");
    EXPECT_EQ(D.Form->XFA()->TemplateVersion(), "2.8");
}

TEST(XFA, PacketsOfSetAndSave) {
    // "datasets" on a single stream: a one-pair array.
    {
        XFADoc D(Layout::Single, "3.3");
        D.Form->SetXFA("datasets", kDatasets);
        auto* A = ObjAs<TPDFArray>(D.FormDict()->FindValueByKeyName("XFA", true));
        ASSERT_NE(A, nullptr);
        EXPECT_EQ(A->Count(), 2);
        EXPECT_EQ(D.Form->GetXFA("datasets"), kDatasets);
        EXPECT_EQ(D.Form->GetXFA(""), "");
    }
    // Only a template attribute changed in the single stream: the stream
    // holds the change after a save.
    {
        XFADoc D(Layout::Single, "3.3");
        EXPECT_TRUE(D.Form->SetXFAFormFieldAttribute(kText, "access", "protected"));
        D.Reload();
        EXPECT_NE(D.Form->GetXFA("").find("access=\"protected\""), std::string::npos);
        // Written without indentation or declaration: the values keep their
        // text exactly.
        EXPECT_EQ(D.Form->GetXFA("").rfind("<?xml", 0), std::string::npos);
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kText)), "Hello");
    }
    // A packet the save adds goes before the closing packet, so the packets
    // still join into one document.
    {
        XFADoc D(XFADoc::Build(Layout::Packets, "3.3", kDatasets, false));
        EXPECT_TRUE(D.Form->SetXFAFormFieldAttribute(kText, "access", "open"));
        D.Reload();
        auto* A = ObjAs<TPDFArray>(D.FormDict()->FindValueByKeyName("XFA", true));
        ASSERT_NE(A, nullptr);
        ASSERT_EQ(A->Count(), 8);
        EXPECT_EQ(ObjAs<TPDFString>(A->GetItem(4))->AsString(), "datasets");
        EXPECT_EQ(ObjAs<TPDFString>(A->GetItem(6))->AsString(), "</xdp:xdp>");
        TXMLDocument X(TXMLLayout::Compact);
        EXPECT_TRUE(X.loadXML(D.Form->GetCompleteXFA()));
    }
    // Removing the entries drops the data.
    {
        XFADoc D(Layout::Packets, "3.3");
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kText)), "Hello");
        EXPECT_EQ(D.Form->RemoveXFAEntries(0), 1);
        EXPECT_EQ(D.FormDict()->FindValueByKeyName("XFA", false), nullptr);
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kText)), "");
        D.Reload();
        EXPECT_EQ(D.FormDict()->FindValueByKeyName("XFA", false), nullptr);
    }
}

TEST(XFA, SaveWritesNothingItCannotRead) {
    // A form without XFA read through the XFA operations gains no /XFA.
    {
        vpltest::PdfBuilder B;
        B.Obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>");
        B.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        B.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
        B.Obj(4, "<< /Fields [] >>");
        B.StartXRef(B.Table("/Root 1 0 R"));
        XFADoc D(B.data);
        EXPECT_EQ(Utf8(D.Form->GetXFAFormFieldValue(kText)), "");
        EXPECT_FALSE(D.Form->SetXFAFormFieldValue(kText, u"x"));
        D.Reload();
        EXPECT_EQ(D.FormDict()->FindValueByKeyName("XFA", false), nullptr);
    }
    // A datasets packet that does not parse keeps its text when a template
    // change is saved.
    {
        const std::string Broken = "<xfa:datasets><unclosed>";
        XFADoc D(XFADoc::Build(Layout::Packets, "3.3", Broken));
        EXPECT_TRUE(D.Form->SetXFAFormFieldAttribute(kText, "access", "open"));
        EXPECT_TRUE(D.Form->SetXFAFormFieldValue(kText, u"x"));
        D.Reload();
        EXPECT_EQ(D.Form->GetXFA("datasets"), Broken);
        EXPECT_NE(D.Form->GetXFA("template").find("access=\"open\""), std::string::npos);
    }
}

}  // namespace
}  // namespace velmo
