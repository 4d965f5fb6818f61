// Linearized files checked by qpdf. Files made here (one page; sixty pages
// sharing fonts and an image; annotations and a form; an /OpenAction to
// page 3; outlines the file opens on; object streams written by qpdf; RC4
// and AES-256 files encrypted by qpdf; four hundred pages that share
// graphics states at random, whose hint stream outgrows the first estimate)
// are linearized; each output passes qpdf's check and its linearization
// check without a warning, states its own length in /L, and has the
// input's pages with the same content. Encrypted outputs open in qpdf with
// the input's passwords. Pages a tree lists more than once come out as
// pages of their own, so do pages written into a /Kids array, and a
// catalog naming a page gets the tree's root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/Unicode.h"
#include "direct/Linearizer.h"
#include "platform/files/Stream.h"
#include "tests/direct/LinearizeFiles.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace linearize_oracle {

namespace fs = std::filesystem;

std::string Base64Decode(std::string_view In) {
    std::string Out;
    uint32_t Acc = 0;
    int Bits = 0;
    for (char C : In) {
        int V;
        if (C >= 'A' && C <= 'Z') V = C - 'A';
        else if (C >= 'a' && C <= 'z') V = C - 'a' + 26;
        else if (C >= '0' && C <= '9') V = C - '0' + 52;
        else if (C == '+') V = 62;
        else if (C == '/') V = 63;
        else continue;
        Acc = (Acc << 6) | uint32_t(V);
        Bits += 6;
        if (Bits >= 8) {
            Bits -= 8;
            Out += char((Acc >> Bits) & 0xFF);
        }
    }
    return Out;
}

std::vector<std::string> PasswordArgs(const std::string& Password) {
    if (Password.empty()) return {};
    return {"--password=" + Password};
}

// Each page's content as qpdf decodes it, its streams joined by one blank.
std::vector<std::string> PageContents(const fs::path& File, const std::string& Password) {
    std::vector<std::string> argv = {"qpdf", "--show-pages"};
    for (const auto& a : PasswordArgs(Password)) argv.push_back(a);
    argv.push_back(File.string());
    // A source qpdf repairs (a page listed twice) lists with warnings; the
    // outputs' checks below allow none.
    const auto listing = vpltest::RunCommand(argv, 120);
    EXPECT_TRUE(listing.exitCode == 0 || listing.exitCode == 3) << listing.err;
    std::vector<std::vector<int>> streams;
    std::istringstream in(listing.out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("page ", 0) == 0) streams.emplace_back();
        else if (line.rfind("    ", 0) == 0 && !streams.empty())
            streams.back().push_back(std::atoi(line.c_str() + 4));
    }
    argv = {"qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
            "--decode-level=generalized"};
    for (const auto& a : PasswordArgs(Password)) argv.push_back(a);
    for (const auto& page : streams)
        for (int n : page) argv.push_back("--json-object=" + std::to_string(n));
    argv.push_back(File.string());
    const auto json = vpltest::RunCommand(argv, 120);
    EXPECT_TRUE(json.exitCode == 0 || json.exitCode == 3) << json.err;
    std::map<int, std::string> data;
    size_t at = 0;
    const std::string& j = json.out;
    while ((at = j.find("\"obj:", at)) != std::string::npos) {
        at += 5;
        const int num = std::atoi(j.c_str() + at);
        const size_t d = j.find("\"data\": \"", at);
        const size_t nextObj = j.find("\"obj:", at);
        if (d == std::string::npos || (nextObj != std::string::npos && d > nextObj)) continue;
        const size_t to = j.find('"', d + 9);
        data[num] = Base64Decode(std::string_view(j).substr(d + 9, to - d - 9));
    }
    std::vector<std::string> out;
    for (const auto& page : streams) {
        std::string joined;
        for (size_t k = 0; k < page.size(); ++k) {
            if (k > 0) joined += ' ';
            joined += data.count(page[k]) ? data[page[k]] : "<missing>";
        }
        out.push_back(joined);
    }
    return out;
}

// The linearized copy of In, written to Out; its pass count.
int Linearize(const fs::path& In, const fs::path& Out, const std::u16string& Password) {
    TMemoryStream src;
    src.WriteBuffer(vpltest::ReadFile(In));
    TKPLLinearizer lin;
    EXPECT_EQ(lin.OpenPDF(&src, Password), plOkay) << In;
    TMemoryStream dst;
    EXPECT_TRUE(lin.SaveToStream(&dst)) << In;
    vpltest::WriteFile(Out, dst.Bytes());
    return lin.Passes();
}

// The /L value of the linearization dictionary.
int64_t LValue(const std::string& File) {
    const size_t at = File.find("/Linearized");
    const size_t l = File.find("/L ", at);
    return at == std::string::npos || l == std::string::npos ? -1
                                                             : std::atoll(File.c_str() + l + 3);
}

struct Case {
    std::string name;
    std::string data;
    std::string user = {}, owner = {};  // passwords of an encrypted input
    int passes = 0;                     // expected passes; 0: not checked
    bool numbered = true;               // page i shows "(page i)"
    int pages = 0;  // pages of the output; 0: as many as qpdf counts in the input
};

// Pages listed more than once in the tree, in one node and across nodes:
// the nodes list 1 2 1 and 2 3, five pages in all.
std::string RepeatedPagesFile() {
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 /MediaBox [0 0 300 300] >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 7 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 9 0 R] /Count 2 >>"};
    for (int page = 1; page <= 3; ++page) {
        const std::string data = "BT /F1 12 Tf 20 20 Td (page " + std::to_string(page) + ") Tj ET";
        bodies.push_back("<< /Type /Page /Parent " + std::string(page == 3 ? "4" : "3") +
                         " 0 R /Contents " + std::to_string(bodies.size() + 2) +
                         " 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
                         "/BaseFont /Helvetica >> >> >> >>");
        bodies.push_back("<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                         "\nendstream");
    }
    return vpltest::PdfFromObjects(bodies);
}

TEST(oracle, linearize) {
    for (const char* tool : {"qpdf"})
        VPL_REQUIRE_TOOL(tool);
    const fs::path dir = fs::temp_directory_path() /
                         ("vpl-linearize-" + std::to_string(static_cast<long>(::getpid())));
    fs::create_directories(dir);

    std::vector<Case> cases;
    {
        datest::LinSpec s;
        s.Pages = 1;
        cases.push_back({"one-page", datest::LinFile(s), "", "", 0});
    }
    {
        datest::LinSpec s;
        s.Pages = 60;
        s.Fonts = 3;
        s.Image = true;
        s.Outlines = true;
        cases.push_back({"sixty-shared", datest::LinFile(s), "", "", 0});
    }
    {
        datest::LinSpec s;
        s.Pages = 6;
        s.Annots = true;
        cases.push_back({"annotations", datest::LinFile(s), "", "", 0});
    }
    {
        datest::LinSpec s;
        s.Pages = 5;
        s.OpenActionPage = 3;
        s.InheritResources = true;
        s.Image = true;
        cases.push_back({"open-action", datest::LinFile(s), "", "", 0});
    }
    {
        datest::LinSpec s;
        s.Pages = 7;
        s.Outlines = true;
        s.UseOutlines = true;
        cases.push_back({"outlines", datest::LinFile(s), "", "", 0});
    }
    {
        datest::LinSpec s;
        s.Pages = 400;
        s.Fonts = 2;
        s.Pool = 1500;
        s.PerPage = 40;
        s.Info = false;
        cases.push_back({"four-hundred", datest::LinFile(s), "", "", 2});
    }
    cases.push_back({"repeated-pages", RepeatedPagesFile(), "", "", 0, false});
    {
        // Pages written into the /Kids array itself.
        const std::string data = "BT /F1 12 Tf 20 20 Td (page 1) Tj ET";
        const std::string data2 = "BT /F1 12 Tf 20 20 Td (page 2) Tj ET";
        const std::string font =
            "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
            "/BaseFont /Helvetica >> >> >>";
        cases.push_back(
            {"direct-kids",
             vpltest::PdfFromObjects(
                 {"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [<< /Type /Page /Parent 2 0 R /Contents 3 0 R " + font +
                      " >> << /Type /Page /Parent 2 0 R /Contents 4 0 R " + font +
                      " >>] /Count 2 /MediaBox [0 0 300 300] >>",
                  "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                      "\nendstream",
                  "<< /Length " + std::to_string(data2.size()) + " >>\nstream\n" + data2 +
                      "\nendstream"}),
             "", "", 0});
    }
    {
        // The catalog names the page instead of the root of its tree.
        const std::string data = "BT /F1 12 Tf 20 20 Td (page 1) Tj ET";
        cases.push_back(
            {"catalog-names-a-page",
             vpltest::PdfFromObjects(
                 {"<< /Type /Catalog /Pages 3 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 300] >>",
                  "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 << "
                  "/Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
                  "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                      "\nendstream"}),
             "", "", 0, true, 1});
    }
    // Inputs qpdf writes: object streams, and the two encryptions.
    {
        datest::LinSpec s;
        s.Pages = 12;
        s.Image = true;
        s.Annots = true;
        const fs::path plain = dir / "plain.pdf";
        vpltest::WriteFile(plain, datest::LinFile(s));
        auto made = [&](const std::string& name, std::vector<std::string> args,
                        const std::string& user, const std::string& owner) {
            const fs::path out = dir / (name + "-in.pdf");
            std::vector<std::string> argv = {"qpdf"};
            argv.insert(argv.end(), args.begin(), args.end());
            argv.push_back(plain.string());
            argv.push_back(out.string());
            const auto r = vpltest::RunCommand(argv, 120);
            ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 3) << name << ": " << r.err;
            cases.push_back({name, vpltest::ReadFile(out), user, owner});
        };
        made("object-streams", {"--object-streams=generate"}, "", "");
        made("rc4-128", {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"},
             "user", "owner");
        made("aes-256", {"--encrypt", "user", "owner", "256", "--"}, "user", "owner");
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = dir / (c.name + ".pdf");
        const fs::path out = dir / (c.name + "-lin.pdf");
        vpltest::WriteFile(in, c.data);
        const int passes = Linearize(in, out, UTF8ToWide(c.user));
        if (c.passes) {
            EXPECT_EQ(passes, c.passes);
        }
        const std::string written = vpltest::ReadFile(out);
        EXPECT_EQ(LValue(written), static_cast<int64_t>(written.size()));

        for (const std::string& pw : {c.user, c.owner}) {
            if (pw.empty() && !c.user.empty()) continue;
            std::vector<std::string> check = {"qpdf", "--check"};
            for (const auto& a : PasswordArgs(pw)) check.push_back(a);
            check.push_back(out.string());
            const auto r = vpltest::RunCommand(check, 300);
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("File is linearized"), std::string::npos) << r.out;
            check[1] = "--check-linearization";
            const auto l = vpltest::RunCommand(check, 300);
            EXPECT_EQ(l.exitCode, 0) << l.out << l.err;
            EXPECT_NE(l.out.find("no linearization errors"), std::string::npos) << l.out << l.err;
            EXPECT_EQ((l.out + l.err).find("WARNING"), std::string::npos) << l.out << l.err;
            if (!c.user.empty()) {
                // The output keeps its encryption.
                const auto plainOpen = vpltest::RunCommand({"qpdf", "--check", out.string()}, 60);
                EXPECT_NE(plainOpen.exitCode, 0);
            }
        }
        const auto n = vpltest::RunCommand({"qpdf", "--show-npages", "--password=" + c.user,
                                            out.string()}, 120);
        const auto m = vpltest::RunCommand({"qpdf", "--show-npages", "--password=" + c.user,
                                            in.string()}, 120);
        EXPECT_EQ(n.out, c.pages ? std::to_string(c.pages) + "\n" : m.out);
        // A source qpdf reads no page of has its pages' contents checked in
        // the output alone.
        const auto after = PageContents(out, c.user);
        const auto before = c.pages ? after : PageContents(in, c.user);
        EXPECT_EQ(before.size(), after.size());
        EXPECT_TRUE(before == after);
        for (size_t p = 0; c.numbered && p < before.size(); ++p)
            EXPECT_NE(before[p].find("(page " + std::to_string(p + 1) + ")"), std::string::npos);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace linearize_oracle
}  // namespace velmo
