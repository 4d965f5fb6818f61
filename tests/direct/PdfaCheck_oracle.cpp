// The PDF/A-1b check on files Ghostscript makes conforming (from a file made
// here and from a few small corpus files): no findings and 100, and pdfaid:part
// and pdfaid:conformance as our check reads them equal what xmllint reads in
// the metadata qpdf extracts. Then what each test finds: a PDF/A-2 file (version 1.7,
// mark 2B), 20 junk bytes in front, a 1.7 header over a 1B mark, an update
// that gives the catalog /OCProperties, one that adds a stream of our LZW
// encoder's data (which qpdf decodes), and the file encrypted by qpdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Objects.h"
#include "core/StringList.h"
#include "core/Structure.h"
#include "core/Unicode.h"
#include "direct/PdfaCheck.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"
#include "tests/core/CodecTestHelpers.h"
#include "tests/direct/DAFiles.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
namespace pdfa_oracle {

constexpr const char* kPDFAIDNS = "http://www.aiim.org/pdfa/ns/id/";

struct Outcome {
    int32_t Result = -1;
    std::vector<std::string> Findings;  // the five-digit codes
};

Outcome Check(const std::string& File, int32_t Options, const std::u16string& Password = u"") {
    TStringStream in;
    in.WriteBuffer(File);
    TVelmoPDFStringList list;
    Outcome o;
    o.Result = CheckPDFA1bCompliance(in, Password, Options, list);
    for (int32_t i = 0; i < list.Count(); ++i) o.Findings.push_back(list.Get(i).substr(0, 5));
    return o;
}

// Ghostscript's PDF/A conversion of File (kept by content between runs);
// empty when it fails.
std::string Convert(const fs::path& File, int Part) {
    const vpltest::CommandResult r = vpltest::CachedToolRun(
        {"gs", "-dPDFA=" + std::to_string(Part), "-dPDFACompatibilityPolicy=1",
         "-sColorConversionStrategy=RGB", "-sDEVICE=pdfwrite", "-dBATCH", "-dNOPAUSE", "-dQUIET",
         "-dSAFER", "-sOutputFile=-", File.string()},
        60, {File});
    return r.exitCode == 0 && r.out.rfind("%PDF-", 0) == 0 ? r.out : std::string();
}

std::string Qpdf(const std::vector<std::string>& Args) {
    std::vector<std::string> argv = {"qpdf"};
    argv.insert(argv.end(), Args.begin(), Args.end());
    return vpltest::RunCommand(argv).out;
}

int RefAfter(const std::string& Text, const std::string& Key) {
    const size_t at = Text.find(Key + " ");
    return at == std::string::npos ? 0 : std::atoi(Text.c_str() + at + Key.size() + 1);
}

// The catalog's metadata as qpdf extracts it.
std::string QpdfMetadata(const fs::path& File) {
    const int root = RefAfter(Qpdf({"--show-object=trailer", File.string()}), "/Root");
    const int meta =
        RefAfter(Qpdf({"--show-object=" + std::to_string(root), File.string()}), "/Metadata");
    if (meta <= 0) return {};
    return Qpdf({"--show-object=" + std::to_string(meta), "--filtered-stream-data", File.string()});
}

// Part and conformance as xmllint reads them, attribute or element.
std::string XmllintIdentification(const fs::path& Packet) {
    auto one = [](const std::string& Name) {
        const std::string test =
            "local-name()='" + Name + "' and namespace-uri()='" + kPDFAIDNS + "'";
        return "string((//*[local-name()='Description']/@*[" + test +
               "] | //*[local-name()='Description']/*[" + test + "])[1])";
    };
    const vpltest::CommandResult r = vpltest::RunCommand(
        {"xmllint", "--xpath", "concat(" + one("part") + ", " + one("conformance") + ")",
         Packet.string()});
    std::string s = r.out;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// An update after File: objects given by number and text, and the newest
// trailer's /Root, /Info and /ID kept.
std::string AppendUpdate(const std::string& File,
                         const std::vector<std::pair<int, std::string>>& Objs) {
    TPDFMemorySource src(File);
    TSmartPDFReader reader(src);
    TPDFDictionary* t = reader.TrailerDict();
    if (!t) return {};
    std::string s = File;
    std::string table = "xref\n0 1\n0000000000 65535 f \n";
    int size = reader.ObjectCount() + 1;
    for (const auto& [num, body] : Objs) {
        table += std::to_string(num) + " 1\n" + datest::Row(static_cast<int64_t>(s.size()), 0, 'n');
        s += datest::Obj(num, body);
        size = std::max(size, num + 1);
    }
    const int64_t xref = static_cast<int64_t>(s.size());
    std::string trailer = "<< /Size " + std::to_string(size);
    for (const char* key : {"Root", "Info", "ID"})
        if (TPDFObject* v = t->FindValueByKeyName(key, false))
            trailer += std::string(" /") + key + " " + v->Output();
    trailer += " /Prev " + std::to_string(reader.LastXRefPos()) + " >>";
    return s + table + "trailer\n" + trailer + "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// The catalog of File with Extra entries added.
std::pair<int, std::string> CatalogWith(const std::string& File, const std::string& Extra) {
    TPDFMemorySource src(File);
    TSmartPDFReader reader(src);
    TPDFIndRef* root = reader.FindDictRef("Root");
    if (!root) return {0, ""};
    TPDFStructure s;
    std::string text = reader.GetObject(root->ObjNum, &s)->Output();
    text.insert(text.find("<<") + 2, " " + Extra + " ");
    return {root->ObjNum, text};
}

std::string GeneratedSource() {
    return datest::ClassicFile(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
         "/Resources << /Font << /F1 7 0 R >> >> >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 6 0 R >>",
         datest::StreamBody("", "BT /F1 24 Tf 72 700 Td (Archived text) Tj ET"),
         datest::StreamBody("", "0 0 1 rg 20 20 200 100 re f 1 0 0 RG 4 w 10 10 m 290 290 l S"),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {.Version = "1.7"});
}

using Codes = std::vector<std::string>;

TEST(oracle, pdfa_check) {
    for (const char* tool : {"gs", "qpdf", "xmllint"})
        VPL_REQUIRE_TOOL(tool);
    vpltest::TempDir dir;
    const fs::path generated = dir / "generated.pdf";
    vpltest::WriteFile(generated, GeneratedSource());

    // Conforming files: the generated one and up to three small corpus
    // files that Ghostscript makes PDF/A-1b (by xmllint's reading).
    std::vector<std::pair<std::string, fs::path>> sources = {{"generated", generated}};
    std::vector<fs::path> corpus = vpltest::CorpusPdfs();
    if (corpus.empty()) std::printf("no corpus folder: the generated file only\n");
    std::vector<std::pair<uintmax_t, fs::path>> bySize;
    for (const fs::path& p : corpus) bySize.push_back({fs::file_size(p), p});
    std::sort(bySize.begin(), bySize.end());
    int corpusTaken = 0, tried = 0;
    std::string a1;
    for (size_t i = 0; i < bySize.size() + 1 && (i == 0 || (corpusTaken < 3 && tried < 12)); ++i) {
        const fs::path src = i == 0 ? generated : bySize[i - 1].second;
        if (i > 0) ++tried;
        SCOPED_TRACE(src.string());
        const std::string out = Convert(src, 1);
        if (i == 0) {
            ASSERT_FALSE(out.empty()) << "gs made no PDF/A-1 file of the generated one";
        }
        if (out.empty()) continue;
        const fs::path pdf = dir / "a1.pdf", xml = dir / "a1.xml";
        vpltest::WriteFile(pdf, out);
        vpltest::WriteFile(xml, QpdfMetadata(pdf));
        const std::string theirs = XmllintIdentification(xml);
        if (i > 0 && theirs != "1B") continue;
        EXPECT_EQ(theirs, "1B");
        EXPECT_EQ(WideToUTF8(ReadPDFAIdentification(vpltest::ReadFile(xml))), theirs);
        for (int32_t options : {0, 1}) {
            const Outcome o = Check(out, options);
            EXPECT_EQ(o.Result, 100) << options;
            EXPECT_EQ(o.Findings, Codes{}) << options;
        }
        if (i == 0)
            a1 = out;
        else
            ++corpusTaken;
    }
    std::printf("conforming corpus files: %d of %d tried\n", corpusTaken, tried);
    ASSERT_FALSE(a1.empty());

    // PDF/A-2: version 1.7 and mark 2B.
    const std::string a2 = Convert(generated, 2);
    ASSERT_FALSE(a2.empty());
    ASSERT_EQ(a2.substr(0, 8), "%PDF-1.7");
    {
        const fs::path xml = dir / "a2.xml", pdf = dir / "a2.pdf";
        vpltest::WriteFile(pdf, a2);
        vpltest::WriteFile(xml, QpdfMetadata(pdf));
        EXPECT_EQ(XmllintIdentification(xml), "2B");
        const Outcome o = Check(a2, 0);
        EXPECT_EQ(o.Result, 0);
        EXPECT_EQ(o.Findings, (Codes{"00002", "00005"}));
        EXPECT_EQ(Check(a2, 1).Findings, Codes{"00002"});
    }
    // 20 junk bytes in front.
    {
        const Outcome o = Check(std::string(20, 'J') + a1, 0);
        EXPECT_EQ(o.Result, 100);
        EXPECT_EQ(o.Findings, Codes{"00001"});
        EXPECT_EQ(Check(std::string(20, 'J') + a1, 1).Result, 0);
    }
    // A 1.7 header over a 1B mark.
    {
        std::string v17 = a1;
        v17.replace(0, 8, "%PDF-1.7");
        const Outcome o0 = Check(v17, 0), o1 = Check(v17, 1);
        EXPECT_EQ(o0.Result, 100);
        EXPECT_EQ(o0.Findings, Codes{"00002"});
        EXPECT_EQ(o1.Result, 0);
        EXPECT_EQ(o1.Findings, Codes{"00002"});
    }
    // Optional content in the catalog, added by an update qpdf accepts.
    {
        const auto [root, catalog] =
            CatalogWith(a1, "/OCProperties << /OCGs [] /D << /Order [] >> >>");
        ASSERT_GT(root, 0);
        const std::string oc = AppendUpdate(a1, {{root, catalog}});
        const fs::path pdf = dir / "oc.pdf";
        vpltest::WriteFile(pdf, oc);
        EXPECT_EQ(vpltest::RunCommand({"qpdf", "--check", pdf.string()}).exitCode, 0);
        const Outcome o0 = Check(oc, 0), o1 = Check(oc, 1);
        EXPECT_EQ(o0.Result, 100);
        EXPECT_EQ(o0.Findings, Codes{"00003"});
        EXPECT_EQ(o1.Result, 0);
        EXPECT_EQ(o1.Findings, Codes{"00003"});
    }
    // A stream of our LZW encoder's data, which qpdf decodes.
    {
        TPDFMemorySource src(a1);
        TSmartPDFReader reader(src);
        const int num = reader.ObjectCount() + 1;
        const std::string text = "Text compressed by our LZW encoder, read back by qpdf.";
        const std::string lzw = AppendUpdate(
            a1, {{num, datest::StreamBody("/Filter /LZWDecode", vpltest::LzwLiterals(text))}});
        const fs::path pdf = dir / "lzw.pdf";
        vpltest::WriteFile(pdf, lzw);
        EXPECT_EQ(vpltest::RunCommand({"qpdf", "--check", pdf.string()}).exitCode, 0);
        EXPECT_EQ(
            Qpdf({"--show-object=" + std::to_string(num), "--filtered-stream-data", pdf.string()}),
            text);
        const Outcome o0 = Check(lzw, 0), o1 = Check(lzw, 1);
        EXPECT_EQ(o0.Result, 100);
        EXPECT_EQ(o0.Findings, Codes{"00004"});
        EXPECT_EQ(o1.Result, 0);
        EXPECT_EQ(o1.Findings, Codes{"00004"});
    }
    // Encrypted by qpdf (AES-256 makes it 1.7): a wrong password gives
    // nothing; with the right one the enciphered metadata shows no mark.
    {
        const fs::path pdf = dir / "a1.pdf", enc = dir / "enc.pdf";
        vpltest::WriteFile(pdf, a1);
        ASSERT_EQ(vpltest::RunCommand({"qpdf", "--encrypt", "user", "owner", "256", "--",
                                       pdf.string(), enc.string()})
                      .exitCode,
                  0);
        const std::string file = vpltest::ReadFile(enc);
        for (const char16_t* p : {u"", u"wrong"}) {
            const Outcome o = Check(file, 0, p);
            EXPECT_EQ(o.Result, 0);
            EXPECT_EQ(o.Findings, Codes{});
        }
        const Outcome o = Check(file, 0, u"user");
        EXPECT_EQ(o.Result, 0);
        EXPECT_EQ(o.Findings, (Codes{"00002", "00005"}));
    }
}

}  // namespace pdfa_oracle
}  // namespace velmo
