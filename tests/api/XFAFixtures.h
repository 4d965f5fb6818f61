// XFA form data made in the tests: an XDP of a given template version with
// text, check-box, numeric and several-valued fields, in one /XFA stream or
// in packets.
#pragma once

#include <string>
#include <vector>

#include "tests/api/ApiTestHelpers.h"
#include "tests/support/TestSupport.h"

namespace xfa_fixtures {

inline std::string Template(const std::string& Version) {
    return "<template xmlns=\"http://www.xfa.org/schema/xfa-template/" + Version +
           "/\">\n  <subform name=\"form1\">\n    <subform>\n"
           "      <field name=\"TextField1\"><ui><textEdit/></ui></field>\n"
           "      <field name=\"Check1\"><ui><checkButton/></ui></field>\n"
           "      <field name=\"Num1\"><ui><numericEdit><border><edge thickness=\"2pt\"/>"
           "</border></numericEdit></ui></field>\n"
           "    </subform>\n  </subform>\n</template>\n";
}

inline std::string Datasets() {
    return "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">\n"
           "  <xfa:data>\n    <form1>\n"
           "      <TextField1>Hello</TextField1>\n"
           "      <Check1>0</Check1>\n"
           "      <Num1>12</Num1>\n"
           "      <List1><value>a</value><value>b</value></List1>\n"
           "    </form1>\n  </xfa:data>\n</xfa:datasets>\n";
}

inline const std::string kOpen = "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">\n";
inline const std::string kClose = "</xdp:xdp>\n";

// The names the data lists, in order.
inline const std::vector<std::string> kNames = {"form1/TextField1", "form1/Check1", "form1/Num1",
                                                "form1/List1"};

// A one-page PDF whose form holds the XFA; objects: 1 catalog, 2 pages,
// 3 page, 4 form, then the XFA streams.
inline std::string Pdf(bool Packets, const std::string& Version) {
    std::vector<std::string> B = {"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
                                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
    if (Packets) {
        B.push_back(
            "<< /Fields [] /XFA [(xdp:xdp) 5 0 R (template) 6 0 R (datasets) 7 0 R "
            "(</xdp:xdp>) 8 0 R] >>");
        B.push_back(vpltest::StreamObject("", kOpen));
        B.push_back(vpltest::StreamObject("", Template(Version)));
        B.push_back(vpltest::StreamObject("", Datasets()));
        B.push_back(vpltest::StreamObject("", kClose));
    } else {
        B.push_back("<< /Fields [] /XFA 5 0 R >>");
        B.push_back(vpltest::StreamObject("", kOpen + Template(Version) + Datasets() + kClose));
    }
    return vpltest::PdfFromObjects(B);
}

}  // namespace xfa_fixtures
