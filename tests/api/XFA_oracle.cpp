// XFA form data written through the public class and read back by other
// tools: qpdf extracts the packets of the saved file and xmllint reads the
// values and template properties from them; a new library object reads the
// values again, and qpdf finds the file clean. Fixtures: one /XFA stream
// and packets, templates 2.8 and 3.3 (valid) and 2.0 and 4.1 (ignored).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>

#include <velmopdf/VelmoPDF.h>
#include "core/Unicode.h"
#include "tests/api/XFAFixtures.h"
#include "tests/support/TestSupport.h"

namespace xfa_oracle {

using namespace xfa_fixtures;

// The decoded stream of object Num as qpdf gives it.
std::string QpdfStream(const std::string& File, int Num) {
    const vpltest::CommandResult R = vpltest::RunCommand(
        {"qpdf", "--show-object=" + std::to_string(Num), "--filtered-stream-data", File}, 60);
    return R.exitCode == 0 ? R.out : std::string();
}

std::string QpdfObject(const std::string& File, const std::string& Which) {
    const vpltest::CommandResult R =
        vpltest::RunCommand({"qpdf", "--show-object=" + Which, File}, 60);
    return R.exitCode == 0 ? R.out : std::string();
}

// The packet streams of the form's /XFA by packet name ("" for a single
// stream), found by qpdf from the catalog down.
std::map<std::string, int> QpdfPackets(const std::string& File) {
    std::map<std::string, int> Out;
    std::smatch M;
    const std::string Trailer = QpdfObject(File, "trailer");
    if (!std::regex_search(Trailer, M, std::regex("/Root (\\d+) 0 R"))) return Out;
    const std::string Catalog = QpdfObject(File, M[1]);
    if (!std::regex_search(Catalog, M, std::regex("/AcroForm (\\d+) 0 R"))) return Out;
    const std::string Form = QpdfObject(File, M[1]);
    if (std::regex_search(Form, M, std::regex("/XFA (\\d+) 0 R"))) {
        Out[""] = std::stoi(M[1]);
        return Out;
    }
    const std::regex Pair("\\(([^)]*)\\) (\\d+) 0 R");
    const size_t At = Form.find("/XFA [");
    if (At == std::string::npos) return Out;
    const std::string Items = Form.substr(At, Form.find(']', At) - At);
    for (auto I = std::sregex_iterator(Items.begin(), Items.end(), Pair);
         I != std::sregex_iterator(); ++I)
        Out[(*I)[1]] = std::stoi((*I)[2]);
    return Out;
}

// string(XPath) of the XML text, by xmllint.
std::string XPathString(const vpltest::TempDir& Dir, const std::string& Xml,
                        const std::string& XPath) {
    const auto File = Dir / "packet.xml";
    vpltest::WriteFile(File, Xml);
    const vpltest::CommandResult R =
        vpltest::RunCommand({"xmllint", "--xpath", "string(" + XPath + ")", File.string()}, 60);
    if (R.exitCode != 0) return "(xmllint failed: " + vpltest::OneLine(R.err) + ")";
    // xmllint ends what it prints with a line break.
    return R.out.ends_with('\n') ? R.out.substr(0, R.out.size() - 1) : R.out;
}

std::string Local(const std::string& Name) { return "*[local-name()='" + Name + "']"; }

const std::string kDataPath = "/" + Local("xdp") + "/" + Local("datasets") + "/" + Local("data");

std::string FieldPath(const std::string& Name) {
    return "//" + Local("field") + "[@name='" + Name + "']";
}

}  // namespace xfa_oracle

TEST(oracle, xfa) {
    using namespace xfa_oracle;
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("xmllint");
    vpltest::TempDir Dir;
    int Checked = 0;
    for (bool Packets : {false, true}) {
        for (const char* Version : {"2.8", "3.3", "2.0", "4.1"}) {
            const bool Valid = std::string(Version) == "2.8" || std::string(Version) == "3.3";
            SCOPED_TRACE(std::string(Packets ? "packets " : "single ") + Version);
            velmo::TVelmoPDF Lib;
            ASSERT_EQ(Lib.LoadFromString(Pdf(Packets, Version), u""), 1);
            const std::u16string Text = u"form1[0].#subform[0].TextField1[0]";
            const std::u16string Check = u"form1[0].#subform[0].Check1[0]";
            const std::u16string Num = u"form1[0].#subform[0].Num1[0]";
            const std::u16string List = u"form1[0].List1[0]";
            std::u16string Names;
            for (const std::string& N : kNames) Names += velmo::UTF8ToWide(N) + u";";
            EXPECT_EQ(Lib.GetXFAFormFieldNames(u";"), Valid ? Names : u"");
            const int Ok = Valid ? 1 : 0;
            EXPECT_EQ(Lib.SetXFAFormFieldValue(Text, u"Gr\u00FC\u00DFe & <Welt>"), Ok);
            EXPECT_EQ(Lib.SetXFAFormFieldValue(Check, u"1"), Ok);
            EXPECT_EQ(Lib.SetXFAFormFieldValue(List, u"x|y|z"), Ok);
            EXPECT_EQ(Lib.SetXFAFormFieldBorderWidth(Text, 1.5), Ok);
            EXPECT_EQ(Lib.SetXFAFormFieldBorderWidth(Num, 0), Ok);
            EXPECT_EQ(Lib.SetXFAFormFieldBorderColor(Text, 1, 0, 0.5), Ok);
            EXPECT_EQ(Lib.SetXFAFormFieldBorderPresence(Check, 2), Ok);
            EXPECT_EQ(Lib.SetXFAFormFieldAccess(Num, 4), Ok);
            const std::string File =
                (Dir / (std::string(Packets ? "p" : "s") + Version + ".pdf")).string();
            ASSERT_EQ(Lib.SaveToFile(velmo::UTF8ToWide(File)), 1);

            const vpltest::CommandResult Qc = vpltest::RunCommand({"qpdf", "--check", File}, 60);
            EXPECT_EQ(Qc.exitCode, 0) << Qc.out << Qc.err;
            const std::map<std::string, int> P = QpdfPackets(File);
            ASSERT_EQ(P.size(), Packets ? 4u : 1u);
            const std::string Data = QpdfStream(File, P.at(Packets ? "datasets" : ""));
            const std::string Tpl = Packets ? QpdfStream(File, P.at("template")) : Data;
            if (!Valid) {
                // Nothing is written into data the class cannot read.
                EXPECT_EQ(Data,
                          Packets ? Datasets() : kOpen + Template(Version) + Datasets() + kClose);
                continue;
            }
            // Packets are joined into one document for the paths.
            const std::string Whole = Packets ? QpdfStream(File, P.at("xdp:xdp")) + Tpl + Data +
                                                    QpdfStream(File, P.at("</xdp:xdp>"))
                                              : Data;
            EXPECT_EQ(XPathString(Dir, Whole, kDataPath + "/form1/TextField1"),
                      "Gr\xC3\xBC\xC3\x9F"
                      "e & <Welt>");
            EXPECT_EQ(XPathString(Dir, Whole, kDataPath + "/form1/Check1"), "1");
            EXPECT_EQ(XPathString(Dir, Whole, "count(" + kDataPath + "/form1/List1/value)"), "3");
            EXPECT_EQ(XPathString(Dir, Whole, kDataPath + "/form1/List1/value[2]"), "y");
            const std::string Border = "/" + Local("ui") + "/*/" + Local("border");
            EXPECT_EQ(XPathString(Dir, Whole, FieldPath("TextField1") + Border + "/@presence"),
                      "visible");
            EXPECT_EQ(
                XPathString(Dir, Whole,
                            FieldPath("TextField1") + Border + "/" + Local("edge") + "/@thickness"),
                "1.5 pt");
            EXPECT_EQ(XPathString(Dir, Whole,
                                  FieldPath("TextField1") + Border + "/" + Local("edge") + "/" +
                                      Local("color") + "/@value"),
                      "255,0,128");
            EXPECT_EQ(XPathString(Dir, Whole, FieldPath("Num1") + Border + "/@presence"), "hidden");
            // Width 0 leaves the thickness that was there.
            EXPECT_EQ(XPathString(Dir, Whole,
                                  FieldPath("Num1") + Border + "/" + Local("edge") + "/@thickness"),
                      "2pt");
            EXPECT_EQ(XPathString(Dir, Whole, FieldPath("Num1") + "/@access"), "readOnly");
            EXPECT_EQ(XPathString(Dir, Whole, FieldPath("Check1") + Border + "/@presence"),
                      "invisible");

            velmo::TVelmoPDF Again;
            ASSERT_EQ(Again.LoadFromFile(velmo::UTF8ToWide(File), u""), 1);
            EXPECT_EQ(Again.GetXFAFormFieldValue(Text), u"Gr\u00FC\u00DFe & <Welt>");
            EXPECT_EQ(Again.GetXFAFormFieldValue(u"form1/Check1"), u"1");
            EXPECT_EQ(Again.GetXFAFormFieldValue(List), u"x|y|z");
            EXPECT_EQ(Again.GetXFAFormFieldNames(u";"), Names);
            ++Checked;
        }
    }
    std::printf("xfa: %d saved forms checked with qpdf and xmllint\n", Checked);
    EXPECT_EQ(Checked, 4);
}
