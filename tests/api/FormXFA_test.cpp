// The XFA methods of the public class: packets through "getxfa:" and
// "setxfa:", the listed names kept for the document, access and presence
// values, and the neutral answers of a document without a form.
#include <gtest/gtest.h>

#include <string>

#include <velmopdf/VelmoPDF.h>
#include "core/Unicode.h"
#include "tests/api/XFAFixtures.h"

namespace {

using namespace xfa_fixtures;

const std::u16string kText = u"form1[0].#subform[0].TextField1[0]";

TEST(FormApi, XfaPacketsAndNames) {
    velmo::TVelmoPDF Lib;
    ASSERT_EQ(Lib.LoadFromString(Pdf(true, "3.3"), u""), 1);
    EXPECT_EQ(Lib.GetXFAFormFieldValue(u"getxfa:datasets"), velmo::UTF8ToWide(Datasets()));
    EXPECT_EQ(Lib.GetXFAFormFieldValue(u"getxfa:nothing"), u"");
    EXPECT_EQ(Lib.GetXFAFormFieldNames(u","),
              u"form1/TextField1,form1/Check1,form1/Num1,form1/List1,");
    ASSERT_EQ(Lib.GetXFAFormFieldCount(), 4);
    EXPECT_EQ(Lib.GetXFAFormFieldName(1), u"form1/TextField1");
    EXPECT_EQ(Lib.GetXFAFormFieldName(4), u"form1/List1");
    EXPECT_EQ(Lib.GetXFAFormFieldName(0), u"");
    EXPECT_EQ(Lib.GetXFAFormFieldName(5), u"");
    EXPECT_EQ(Lib.GetXFAFormFieldValue(u"form1/List1"), u"a|b");

    // New data through "setxfa:": read at once by the field methods, while
    // the name list keeps what it first read.
    const std::string Other =
        "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data>"
        "<form1><TextField1>\xC3\xA9t\xC3\xA9</TextField1></form1></xfa:data></xfa:datasets>";
    EXPECT_EQ(Lib.SetXFAFormFieldValue(u"setxfa:datasets", velmo::UTF8ToWide(Other)), 1);
    EXPECT_EQ(Lib.GetXFAFormFieldValue(kText), u"\u00E9t\u00E9");
    // An element with one child is listed after it.
    EXPECT_EQ(Lib.GetXFAFormFieldNames(u";"), u"form1/TextField1;form1;");
    EXPECT_EQ(Lib.GetXFAFormFieldCount(), 4);
    EXPECT_EQ(Lib.GetXFAFormFieldName(2), u"form1/Check1");
    // The packet keeps its characters.
    EXPECT_EQ(Lib.GetXFAFormFieldValue(u"getxfa:datasets"), velmo::UTF8ToWide(Other));
}

TEST(FormApi, XfaFieldProperties) {
    velmo::TVelmoPDF Lib;
    ASSERT_EQ(Lib.LoadFromString(Pdf(false, "2.8"), u""), 1);
    EXPECT_EQ(Lib.SetXFAFormFieldAccess(kText, 5), 0);
    EXPECT_EQ(Lib.SetXFAFormFieldAccess(kText, 0), 0);
    EXPECT_EQ(Lib.SetXFAFormFieldBorderPresence(kText, 4), 0);
    EXPECT_EQ(Lib.GetXFAToString(0).find("access="), std::string::npos);
    EXPECT_EQ(Lib.SetXFAFormFieldAccess(kText, 3), 1);
    EXPECT_EQ(Lib.SetXFAFormFieldBorderPresence(kText, 2), 1);
    EXPECT_EQ(Lib.SetXFAFormFieldBorderWidth(kText, 1.5), 1);
    EXPECT_EQ(Lib.SetXFAFormFieldValue(kText, u"x|y"), 1);
    velmo::TVelmoPDF Again;
    ASSERT_EQ(Again.LoadFromString(Lib.SaveToString(), u""), 1);
    const std::string Xdp = Again.GetXFAToString(0);
    EXPECT_NE(Xdp.find("access=\"protected\""), std::string::npos);
    EXPECT_NE(Xdp.find("thickness=\"1.5 pt\""), std::string::npos);
    EXPECT_NE(Xdp.find("presence=\"visible\""), std::string::npos);
    EXPECT_EQ(Again.GetXFAFormFieldValue(kText), u"x|y");

    // The whole XFA replaced, then removed with the catalog entries that
    // go with it.
    std::string Single = kOpen + Template("3.3") + Datasets() + kClose;
    Single.replace(Single.find("Hello"), 5, "Whole");
    EXPECT_EQ(Again.SetXFAFromString(Single, 0), 1);
    EXPECT_EQ(Again.GetXFAToString(0), Single);
    EXPECT_EQ(Again.GetXFAFormFieldValue(kText), u"Whole");
    EXPECT_EQ(Again.RemoveXFAEntries(0), 1);
    EXPECT_EQ(Again.GetXFAToString(0), "");
    EXPECT_EQ(Again.GetXFAFormFieldValue(kText), u"");
}

TEST(FormApi, XfaWithoutForm) {
    velmo::TVelmoPDF Lib;
    ASSERT_EQ(Lib.LoadFromString(vpltest::PdfFromObjects(
                                     {"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>",
                                      "<< /Type /StructTreeRoot >>"}),
                                 u""),
              1);
    EXPECT_EQ(Lib.GetXFAFormFieldValue(u"getxfa:datasets"), u"");
    EXPECT_EQ(Lib.SetXFAFormFieldValue(u"setxfa:datasets", u"<a/>"), 0);
    EXPECT_EQ(Lib.SetXFAFormFieldValue(kText, u"v"), 0);
    EXPECT_EQ(Lib.GetXFAFormFieldCount(), 0);
    EXPECT_EQ(Lib.GetXFAFormFieldNames(u";"), u"");
    EXPECT_EQ(Lib.SetXFAFromString("<xdp/>", 0), 0);
    EXPECT_EQ(Lib.RemoveXFAEntries(0), 0);
    EXPECT_NE(Lib.SaveToString().find("/StructTreeRoot"), std::string::npos);
}

}  // namespace
