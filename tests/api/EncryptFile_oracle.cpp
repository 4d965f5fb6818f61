// Whole files encrypted and decrypted by the public class, judged by qpdf.
// A three-page file with a UTF-16 title, as written by hand and as
// rewritten by qpdf with object streams, is encrypted at every strength
// with several permission sets: qpdf reports the revision, the key length
// and each permission with either password, its check passes with either,
// and its decryption has the input's pages and title. Files qpdf encrypted
// with each of its handlers decrypt into files qpdf reads as unencrypted
// with the same pages and title; a wrong password leaves no output. A
// document encrypted in memory and saved shows the strength chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/QpdfDocumentView.h"
#include "tests/direct/DAFiles.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
// Named, so that the helpers stay apart from other tests' in a unity build.
namespace encrypt_file_oracle {

using vpltest::Wide;

// "Gr\u00FC\u00DFe \u2013 secure" as UTF-16 with its mark.
const std::string kTitleHex = "<FEFF0047007200FC00DF006500202013002000730065006300750072006500>";

std::string InputFile() {
    auto content = [](const std::string& Text) {
        return datest::StreamBody("", "BT /F1 12 Tf 72 720 Td (" + Text + ") Tj ET");
    };
    return datest::ClassicFile(
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
         "<< /Title " + kTitleHex + " /Producer (test) >>",
         "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>", content("page one"),
         "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>", content("page (two)"),
         "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>", content("page three")},
        {.TrailerExtra = " /Info 3 0 R"});
}

vpltest::CommandResult Qpdf(std::vector<std::string> Args, const std::string& Password,
                            const fs::path& File) {
    Args.insert(Args.begin(), "qpdf");
    if (!Password.empty()) Args.push_back("--password=" + Password);
    Args.push_back(File.string());
    return vpltest::RunCommand(Args, 120);
}

// The information dictionary's title as qpdf gives it ("u:..." for text).
std::string QpdfTitle(const fs::path& File, const std::string& Password) {
    const auto R = Qpdf({"--json=2", "--json-key=qpdf", "--json-stream-data=none"}, Password, File);
    vpltest::JsonValue J;
    const vpltest::JsonValue* Q = nullptr;
    if (!vpltest::ParseJson(R.out, J) || !(Q = J.Get("qpdf")) || !Q->IsArray() ||
        Q->items.size() < 2)
        return "no json: " + vpltest::OneLine(R.err, 200);
    const vpltest::JsonValue& Objs = Q->items[1];
    const vpltest::JsonValue* T = Objs.Get("trailer");
    const vpltest::JsonValue* TV = T ? T->Get("value") : nullptr;
    const std::string InfoRef = TV ? TV->Text("/Info") : std::string();
    const vpltest::JsonValue* Info = Objs.Get("obj:" + InfoRef);
    const vpltest::JsonValue* IV = Info ? Info->Get("value") : nullptr;
    return IV ? IV->Text("/Title") : "no info";
}

// Pages' decoded content joined by "|", or qpdf's error.
std::string QpdfPages(const fs::path& File, const std::string& Password) {
    const vpltest::QpdfFileView V = vpltest::ReadQpdfView(File, Password, false, false);
    if (!V.Ok()) return V.error;
    std::string S;
    for (const auto& P : V.pages) S += (P.undecoded.empty() ? P.content : P.undecoded) + "|";
    return S;
}

// qpdf's --show-encryption lines "name: value" and "R = n".
std::map<std::string, std::string> ShowEncryption(const fs::path& File,
                                                  const std::string& Password) {
    std::map<std::string, std::string> M;
    const auto R = Qpdf({"--show-encryption", "--show-encryption-key"}, Password, File);
    size_t Start = 0;
    while (Start < R.out.size()) {
        size_t End = R.out.find('\n', Start);
        if (End == std::string::npos) End = R.out.size();
        const std::string Line = R.out.substr(Start, End - Start);
        Start = End + 1;
        size_t Sep = Line.find(": ");
        if (Sep == std::string::npos) Sep = Line.find(" = ");
        if (Sep != std::string::npos)
            M[Line.substr(0, Sep)] = Line.substr(Sep + (Line[Sep] == ':' ? 2 : 3));
        else
            M[Line] = "";
    }
    M["exit"] = std::to_string(R.exitCode);
    return M;
}

std::string CheckProblems(const fs::path& File, const std::string& Password) {
    const auto R = Qpdf({"--check"}, Password, File);
    return R.exitCode == 0 ? std::string()
                           : "exit " + std::to_string(R.exitCode) + ": " +
                                 vpltest::OneLine(R.out + R.err, 1000);
}

TEST(oracle, encrypt_file) {
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "in.pdf", InputFile());
    ASSERT_EQ(vpltest::RunCommand({"qpdf", "--object-streams=generate", "--min-version=1.5",
                                   (dir / "in.pdf").string(), (dir / "objstm.pdf").string()})
                  .exitCode,
              0);
    const std::string pages = QpdfPages(dir / "in.pdf", "");
    const std::string title = QpdfTitle(dir / "in.pdf", "");
    ASSERT_EQ(pages,
              "BT /F1 12 Tf 72 720 Td (page one) Tj ET|BT /F1 12 Tf 72 720 Td (page (two)) Tj "
              "ET|BT /F1 12 Tf 72 720 Td (page three) Tj ET|");
    ASSERT_EQ(title, "u:Gr\u00FC\u00DFe \u2013 secure");

    // Flags by bit, as EncodePermissions takes them.
    const std::vector<std::vector<int32_t>> permSets = {
        {1, 1, 1, 1, 1, 1, 1, 1},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {1, 0, 1, 0, 1, 0, 1, 0},
        {0, 1, 0, 1, 0, 1, 0, 1},
        {1, 0, 0, 0, 0, 0, 0, 1},
    };
    const struct {
        int32_t Strength;
        std::string R;
        size_t KeyHexDigits;
        const char* Header;
    } strengths[] = {{0, "2", 10, "%PDF-1.4"},
                     {1, "3", 32, "%PDF-1.4"},
                     {2, "4", 32, "%PDF-1.6"},
                     {3, "5", 64, "%PDF-1.7"},
                     {4, "6", 64, "%PDF-1.7"}};
    int made = 0;
    for (const auto& s : strengths) {
        for (size_t p = 0; p < permSets.size(); ++p) {
            // Each strength with two of the sets on the plain file (each set
            // twice over all), and with one on the file with object streams.
            const size_t first = static_cast<size_t>(s.Strength) % permSets.size();
            if (p != first && p != (first + 2) % permSets.size()) continue;
            for (const char* input : {"in.pdf", "objstm.pdf"}) {
                if (std::string(input) == "objstm.pdf" && p != first) continue;
                const std::string what = std::string(input) + " strength " +
                                         std::to_string(s.Strength) + " set " + std::to_string(p);
                const auto& f = permSets[p];
                TVelmoPDF lib;
                const fs::path out = dir / ("enc" + std::to_string(made++) + ".pdf");
                ASSERT_EQ(lib.EncryptFile(Wide(dir / input), Wide(out), u"0wn\u00E9r",
                                          u"us\u00E9r", s.Strength,
                                          lib.EncodePermissions(f[0], f[1], f[2], f[3], f[4],
                                                                f[5], f[6], f[7])),
                          1)
                    << what << " " << lib.LastErrorCode();
                EXPECT_EQ(vpltest::ReadFile(out).substr(0, 8), s.Header) << what;
                // The AES-256 handlers take UTF-8 passwords, the others the
                // ANSI code page.
                const std::string user = s.Strength >= 3 ? "us\u00E9r" : "us\xE9r";
                const std::string owner = s.Strength >= 3 ? "0wn\u00E9r" : "0wn\xE9r";
                for (const std::string& pw : {user, owner}) {
                    auto m = ShowEncryption(out, pw);
                    EXPECT_EQ(m["exit"], "0") << what;
                    EXPECT_EQ(m["R"], s.R) << what;
                    EXPECT_EQ(m["Encryption key"].size(), s.KeyHexDigits) << what;
                    auto allowed = [&](bool B) { return B ? "allowed" : "not allowed"; };
                    EXPECT_EQ(m["print low resolution"], allowed(f[0] == 1)) << what;
                    EXPECT_EQ(m["extract for any purpose"], allowed(f[1] == 1)) << what;
                    EXPECT_EQ(m["modify other"], allowed(f[2] == 1)) << what;
                    EXPECT_EQ(m["modify annotations"], allowed(f[3] == 1)) << what;
                    if (s.Strength > 0) {
                        EXPECT_EQ(m["modify forms"], allowed(f[4] == 1)) << what;
                        EXPECT_EQ(m["extract for accessibility"], allowed(f[5] == 1)) << what;
                        EXPECT_EQ(m["modify document assembly"], allowed(f[6] == 1)) << what;
                        EXPECT_EQ(m["print high resolution"], allowed(f[0] == 1 && f[7] == 1))
                            << what;
                    }
                    EXPECT_EQ(CheckProblems(out, pw), "") << what;
                    EXPECT_EQ(QpdfTitle(out, pw), title) << what;
                }
                // qpdf's decryption has the input's pages.
                const fs::path plain = dir / ("dec" + std::to_string(made) + ".pdf");
                ASSERT_EQ(vpltest::RunCommand({"qpdf", "--password=" + user, "--decrypt",
                                               out.string(), plain.string()})
                              .exitCode,
                          0)
                    << what;
                EXPECT_EQ(QpdfPages(plain, ""), pages) << what;
                EXPECT_EQ(QpdfTitle(plain, ""), title) << what;
            }
        }
    }

    // Files qpdf encrypted with each handler, decrypted by us.
    const struct {
        const char* Name;
        std::vector<std::string> Args;
    } peers[] = {
        {"rc4-40", {"--allow-weak-crypto", "--encrypt", "us", "ow", "40", "--"}},
        {"rc4-128", {"--allow-weak-crypto", "--encrypt", "us", "ow", "128", "--use-aes=n", "--"}},
        {"aes-128", {"--encrypt", "us", "ow", "128", "--use-aes=y", "--"}},
        {"aes-256-r5", {"--encrypt", "us", "ow", "256", "--force-R5", "--"}},
        {"aes-256-r6", {"--encrypt", "us", "ow", "256", "--"}},
        {"aes-256-objstm",
         {"--object-streams=generate", "--encrypt", "us", "ow", "256", "--"}},
        {"rc4-128-objstm",
         {"--allow-weak-crypto", "--object-streams=generate", "--encrypt", "us", "ow", "128",
          "--use-aes=n", "--"}},
    };
    for (const auto& peer : peers) {
        const fs::path enc = dir / (std::string(peer.Name) + ".pdf");
        std::vector<std::string> argv = {"qpdf"};
        argv.insert(argv.end(), peer.Args.begin(), peer.Args.end());
        argv.push_back((dir / "in.pdf").string());
        argv.push_back(enc.string());
        ASSERT_EQ(vpltest::RunCommand(argv).exitCode, 0) << peer.Name;
        const fs::path none = dir / (std::string(peer.Name) + "-wrong.pdf");
        TVelmoPDF lib;
        EXPECT_EQ(lib.DecryptFile(Wide(enc), Wide(none), u"nope"), 0) << peer.Name;
        EXPECT_EQ(lib.LastErrorCode(), 404) << peer.Name;
        EXPECT_FALSE(fs::exists(none)) << peer.Name;
        for (const std::u16string pw : {u"us", u"ow"}) {
            const fs::path dec = dir / (std::string(peer.Name) + "-dec.pdf");
            ASSERT_EQ(lib.DecryptFile(Wide(enc), Wide(dec), pw), 1)
                << peer.Name << " " << lib.LastErrorCode();
            auto m = ShowEncryption(dec, "");
            EXPECT_TRUE(m.contains("File is not encrypted")) << peer.Name;
            EXPECT_EQ(CheckProblems(dec, ""), "") << peer.Name;
            EXPECT_EQ(QpdfPages(dec, ""), pages) << peer.Name;
            EXPECT_EQ(QpdfTitle(dec, ""), title) << peer.Name;
        }
    }

    // A document encrypted in memory, then saved.
    const struct {
        int32_t Strength;
        const char* R;
        const char* Method;
    } docs[] = {{0, "2", ""}, {1, "3", ""}, {2, "4", "AESv2"}, {3, "5", "AESv3"},
                {4, "6", "AESv3"}};
    for (const auto& d : docs) {
        TVelmoPDF lib;
        lib.DrawText(72, 720, u"saved encrypted");
        ASSERT_EQ(lib.Encrypt(u"ow", u"us", d.Strength, lib.EncodePermissions(1, 1, 0, 0, 0, 0, 0, 0)),
                  1);
        const fs::path out = dir / ("doc" + std::to_string(d.Strength) + ".pdf");
        ASSERT_EQ(lib.SaveToFile(Wide(out)), 1);
        auto m = ShowEncryption(out, "us");
        EXPECT_EQ(m["R"], d.R) << d.Strength;
        if (*d.Method) {
            EXPECT_EQ(m["stream encryption method"], d.Method) << d.Strength;
        }
        EXPECT_EQ(m["print low resolution"], "allowed") << d.Strength;
        EXPECT_EQ(m["modify other"], "not allowed") << d.Strength;
        EXPECT_EQ(CheckProblems(out, "ow"), "") << d.Strength;
    }
}

}  // namespace encrypt_file_oracle
}  // namespace velmo
