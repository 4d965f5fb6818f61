#include "direct/PdfaCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StringList.h"
#include "direct/SmartCrypt.h"
#include "platform/files/Stream.h"
#include "tests/direct/DAFiles.h"
#include "tests/direct/TransformerFiles.h"

using namespace velmo;
using namespace datest;

namespace pdfa_check_test {

const std::string kRDFOpen = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";

std::string Packet(const std::string& Descriptions) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">" +
           kRDFOpen + Descriptions + "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

std::string AttributeMark(const std::string& Part, const std::string& Conformance) {
    return Packet(
        "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
        "pdfaid:part=\"" +
        Part + "\" pdfaid:conformance=\"" + Conformance + "\"/>");
}

const std::string kPDFAIDNSDecl = "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"";

TEST(PdfaCheck, IdentificationFromThePacket) {
    struct Case {
        const char* Name;
        std::string Packet;
        std::u16string Want;
    };
    const std::vector<Case> cases = {
        {"attributes", AttributeMark("1", "B"), u"1B"},
        {"attributes, single quotes",
         Packet("<rdf:Description rdf:about='' " + kPDFAIDNSDecl +
                " pdfaid:part='2' pdfaid:conformance='U'/>"),
         u"2U"},
        {"child elements",
         Packet("<rdf:Description rdf:about=\"\" " + kPDFAIDNSDecl +
                "><pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>"
                "</rdf:Description>"),
         u"1B"},
        {"other prefix",
         Packet("<rdf:Description rdf:about=\"\" xmlns:id=\"http://www.aiim.org/pdfa/ns/id/\">"
                "<id:part>1</id:part><id:conformance>A</id:conformance></rdf:Description>"),
         u"1A"},
        {"two descriptions, mixed forms",
         Packet("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"/>"
                "<rdf:Description rdf:about=\"\" " +
                kPDFAIDNSDecl + " pdfaid:part=\"1\"/><rdf:Description rdf:about=\"\" " +
                kPDFAIDNSDecl + "><pdfaid:conformance>B</pdfaid:conformance></rdf:Description>"),
         u"1B"},
        {"no xmpmeta element",
         kRDFOpen + "<rdf:Description " + kPDFAIDNSDecl +
             " pdfaid:part=\"1\" pdfaid:conformance=\"B\"/></rdf:RDF>",
         u"1B"},
        {"part only", Packet("<rdf:Description " + kPDFAIDNSDecl + " pdfaid:part=\"3\"/>"), u"3"},
        {"another namespace",
         Packet("<rdf:Description xmlns:pdfaid=\"http://example.com/pdfaid/\" pdfaid:part=\"1\" "
                "pdfaid:conformance=\"B\"/>"),
         u""},
        {"outside a description",
         Packet("<rdf:Bag " + kPDFAIDNSDecl + " pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>"),
         u""},
        {"no identification", Packet("<rdf:Description rdf:about=\"\"/>"), u""},
        {"not XML", "<x:xmpmeta><rdf:RDF><pdfaid:part>1", u""},
        {"empty", "", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadPDFAIdentification(c.Packet), c.Want) << c.Name;
}

struct FileShape {
    std::string Version = "1.4";
    std::string Junk;
    std::string CatalogExtra;
    std::string Metadata = AttributeMark("1", "B");  // empty: no metadata
    std::string MetadataDict = "/Type /Metadata /Subtype /XML";
    std::string ContentFilter;  // /Filter of the page content
};

std::string MakeFile(const FileShape& S) {
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R" +
            std::string(S.Metadata.empty() ? "" : " /Metadata 5 0 R") + S.CatalogExtra + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        StreamBody(S.ContentFilter.empty() ? "" : "/Filter " + S.ContentFilter, "BT (a) Tj ET"),
    };
    if (!S.Metadata.empty()) bodies.push_back(StreamBody(S.MetadataDict, S.Metadata));
    return ClassicFile(bodies, {.Junk = S.Junk, .Version = S.Version});
}

struct Outcome {
    int32_t Result;
    std::vector<int> Findings;  // finding numbers
};

Outcome Check(const std::string& File, int32_t Options, const std::u16string& Password = u"") {
    TStringStream in;
    in.WriteBuffer(File);
    TVelmoPDFStringList list;
    Outcome o;
    o.Result = CheckPDFA1bCompliance(in, Password, Options, list);
    for (int32_t i = 0; i < list.Count(); ++i)
        o.Findings.push_back(std::stoi(list.Get(i).substr(0, 5)));
    return o;
}

TEST(PdfaCheck, FindingsAndResults) {
    FileShape all;
    all.Version = "1.7";
    all.Junk = std::string(20, 'j');
    all.CatalogExtra = " /OCProperties << /OCGs [] /D << >> >>";
    all.ContentFilter = "[/ASCII85Decode /LZWDecode]";
    FileShape v17;
    v17.Version = "1.7";
    FileShape junk;
    junk.Junk = std::string(20, ' ');
    FileShape oc;
    oc.CatalogExtra = " /OCProperties << /OCGs [] /D << >> >>";
    FileShape lzw;
    lzw.ContentFilter = "/LZWDecode";
    FileShape part2;
    part2.Metadata = AttributeMark("2", "B");
    FileShape lower;
    lower.Metadata = AttributeMark("1", "b");
    FileShape none;
    none.Metadata.clear();
    FileShape notXML;
    notXML.Metadata = "<x:xmpmeta><unclosed";
    FileShape untyped;
    untyped.MetadataDict = "/Subtype /XML";
    FileShape spelled;
    spelled.MetadataDict = "/Type /Metadata /SubType /XML";
    FileShape version20;
    version20.Version = "2.0";
    struct Case {
        const char* Name;
        FileShape Shape;
        int32_t Options;
        Outcome Want;
    };
    const std::vector<Case> cases = {
        {"conforming", FileShape{}, 0, {100, {}}},
        {"conforming, options 1", FileShape{}, 1, {100, {}}},
        {"version 1.7", v17, 0, {100, {2}}},
        {"version 1.7, options 1", v17, 1, {0, {2}}},
        {"version 2.0", version20, 0, {100, {2}}},
        {"junk before the header", junk, 0, {100, {1}}},
        {"optional content", oc, 0, {100, {3}}},
        {"LZW", lzw, 0, {100, {4}}},
        {"LZW, options 1", lzw, 1, {0, {4}}},
        {"all four warnings", all, 0, {100, {1, 2, 3, 4}}},
        {"all four, options 1: the first ends it", all, 1, {0, {1}}},
        {"options 2 warns", all, 2, {100, {1, 2, 3, 4}}},
        {"PDF/A-2 mark", part2, 0, {0, {5}}},
        {"lower-case conformance", lower, 0, {0, {5}}},
        {"no metadata", none, 0, {0, {5}}},
        {"metadata that does not parse", notXML, 0, {0, {5}}},
        {"metadata without /Type", untyped, 0, {0, {5}}},
        {"/SubType spelling", spelled, 0, {100, {}}},
    };
    for (const Case& c : cases) {
        const Outcome got = Check(MakeFile(c.Shape), c.Options);
        EXPECT_EQ(got.Result, c.Want.Result) << c.Name;
        EXPECT_EQ(got.Findings, c.Want.Findings) << c.Name;
    }
}

TEST(PdfaCheck, FindingTexts) {
    FileShape all;
    all.Version = "1.5";
    all.Junk = "x";
    all.CatalogExtra = " /OCProperties << >>";
    all.ContentFilter = "/LZWDecode";
    all.Metadata.clear();
    TStringStream in;
    in.WriteBuffer(MakeFile(all));
    TVelmoPDFStringList list;
    list.Add("kept");
    EXPECT_EQ(CheckPDFA1bCompliance(in, u"", 0, list), 0);
    EXPECT_EQ(list.Text(),
              "kept\r\n"
              "00001 File does not start with \"%\"\r\n"
              "00002 PDF version greater than 1.4\r\n"
              "00003 OCProperties found in the Document Catalog Dictionary\r\n"
              "00004 LZW filter found\r\n"
              "00005 PDFA Mark NOT Found\r\n");
}

TEST(PdfaCheck, UnreadableAndEncryptedFiles) {
    // A file that only has a PostScript-style header fails the first test.
    FileShape psShape;
    psShape.Junk = "%!PS-Adobe-3.0 PDF-1.4\n";
    std::string ps = ClassicFile({"<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>",
                                  "<< /Type /Pages /Kids [] /Count 0 >>",
                                  StreamBody(psShape.MetadataDict, psShape.Metadata)},
                                 {.Junk = psShape.Junk, .JunkCounted = true, .Version = "1.4"});
    ps.replace(ps.find("%PDF-"), 5, "%XXX-");
    EXPECT_EQ(Check(ps, 0).Findings, std::vector<int>{1});
    EXPECT_EQ(Check(ps, 0).Result, 100);
    EXPECT_EQ(Check(ps, 1).Result, 0);
    // Unreadable: nothing to report.
    EXPECT_EQ(Check("not a PDF file", 0).Findings, std::vector<int>{});
    EXPECT_EQ(Check("not a PDF file", 0).Result, 0);

    const std::vector<NumberedObj> objs = {
        {1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>"},
        {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
        {4, StreamBody("/Type /Metadata /Subtype /XML", AttributeMark("1", "B"))},
    };
    const std::string enc = EncryptedSection(objs, "/Size 6 /Root 1 0 R", ss128Bit, 5);
    // A password not accepted: nothing to report.
    for (const char16_t* p : {u"", u"wrong"}) {
        const Outcome o = Check(enc, 0, p);
        EXPECT_EQ(o.Result, 0);
        EXPECT_TRUE(o.Findings.empty());
    }
    // Enciphered metadata is read as stored: no mark is found in it.
    for (const char16_t* p : {u"user", u"0wner"}) {
        const Outcome o = Check(enc, 0, p);
        EXPECT_EQ(o.Result, 0);
        EXPECT_EQ(o.Findings, std::vector<int>{5});
    }
}

}  // namespace pdfa_check_test
