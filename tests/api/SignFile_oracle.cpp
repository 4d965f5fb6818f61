// Files signed by the public class, judged by poppler's pdfsig and qpdf. A
// key and certificate made by openssl go into a PFX file; a small file with
// a classic table, the same with an xref stream, and the same encrypted by
// qpdf (AES-256, signed with its user password) are signed to a new file
// and in place, by SignFile and by sign processes with either sub-filter,
// bounds and the field on page 2. Each signature is valid and covers the
// whole file, the old bytes are an unchanged prefix and qpdf's check is
// clean; signing a signed file again gives two valid signatures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api/VelmoPDF.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/direct/DALinkFiles.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
// Named, so that the helpers stay apart from other tests' in a unity build.
namespace sign_file_oracle {

using vpltest::Wide;

size_t Count(const std::string& Text, const std::string& What) {
    size_t N = 0;
    for (size_t P = Text.find(What); P != std::string::npos; P = Text.find(What, P + 1)) ++N;
    return N;
}

// What is wrong with a signed file: pdfsig's verdict on each of Expected
// signatures, the sub-filter and hash of the last, the old bytes as a
// prefix, and qpdf's check. Empty when all is well.
std::string Judge(const fs::path& Signed, const std::string& Old, size_t Expected,
                  const std::string& SubFilter, const std::string& Password) {
    const std::string Bytes = vpltest::ReadFile(Signed);
    if (Bytes.size() <= Old.size() || Bytes.compare(0, Old.size(), Old) != 0)
        return "the old bytes are not a prefix";
    std::vector<std::string> Args = {"pdfsig"};
    if (!Password.empty()) Args.push_back("-upw"), Args.push_back(Password);
    Args.push_back(Signed.string());
    const auto R = vpltest::RunCommand(Args, 120);
    const std::string Out = R.out + R.err;
    if (Count(Out, "Signature is Valid.") != Expected)
        return "pdfsig: " + vpltest::OneLine(Out, 2000);
    if (Count(Out, "Total document signed") != 1)  // the newest only covers all
        return "not all signed: " + vpltest::OneLine(Out, 2000);
    if (Out.find("Signature Type: " + SubFilter) == std::string::npos ||
        Out.find("Signing Hash Algorithm: SHA1") == std::string::npos)
        return "sub-filter or hash: " + vpltest::OneLine(Out, 2000);
    std::vector<std::string> Check = {"qpdf", "--check"};
    if (!Password.empty()) Check.push_back("--password=" + Password);
    Check.push_back(Signed.string());
    const auto Q = vpltest::RunCommand(Check, 120);
    if (Q.exitCode != 0) return "qpdf: " + vpltest::OneLine(Q.out + Q.err, 1000);
    return {};
}

TEST(oracle, sign_pdfsig) {
    for (const char* Tool : {"pdfsig", "qpdf", "openssl"})
        if (!vpltest::HaveTool(Tool)) GTEST_SKIP() << Tool << " is not installed";
    vpltest::TempDir dir;
    const std::string key = (dir / "key.pem").string(), cert = (dir / "cert.pem").string();
    ASSERT_EQ(vpltest::RunCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                   "-keyout", key, "-out", cert, "-subj", "/CN=Signing Test",
                                   "-days", "2"})
                  .exitCode,
              0);
    ASSERT_EQ(vpltest::RunCommand({"openssl", "pkcs12", "-export", "-inkey", key, "-in", cert,
                                   "-out", (dir / "key.pfx").string(), "-passout",
                                   "pass:secret"})
                  .exitCode,
              0);
    const std::u16string pfx = Wide(dir / "key.pfx");
    vpltest::WriteFile(dir / "classic.pdf", datest::PlainThreePages());
    ASSERT_EQ(vpltest::RunCommand({"qpdf", "--object-streams=generate", "--min-version=1.5",
                                   (dir / "classic.pdf").string(), (dir / "xrefstm.pdf").string()})
                  .exitCode,
              0);
    ASSERT_EQ(vpltest::RunCommand({"qpdf", "--encrypt", "us", "ow", "256", "--",
                                   (dir / "classic.pdf").string(), (dir / "aes.pdf").string()})
                  .exitCode,
              0);
    const struct {
        const char* Name;
        const char* Password;
    } inputs[] = {{"classic", ""}, {"xrefstm", ""}, {"aes", "us"}};
    for (const auto& in : inputs) {
        const fs::path src = dir / (std::string(in.Name) + ".pdf");
        const std::string old = vpltest::ReadFile(src);
        const std::u16string pw = Wide(in.Password);
        // SignFile to a new file.
        const fs::path out = dir / (std::string(in.Name) + "-signed.pdf");
        TVelmoPDF lib;
        ASSERT_EQ(lib.SignFile(Wide(src), pw, u"Signature1", Wide(out), pfx, u"secret", u"Review",
                               u"Office", u"test@example.org"),
                  1)
            << in.Name;
        EXPECT_EQ(Judge(out, old, 1, "adbe.pkcs7.sha1", in.Password), "") << in.Name;
        // Signed again, into a new field: two valid signatures.
        const fs::path twice = dir / (std::string(in.Name) + "-twice.pdf");
        ASSERT_EQ(lib.SignFile(Wide(out), pw, u"Signature2", Wide(twice), pfx, u"secret", u"",
                               u"", u""),
                  1)
            << in.Name;
        EXPECT_EQ(Judge(twice, vpltest::ReadFile(out), 2, "adbe.pkcs7.sha1", in.Password), "")
            << in.Name;
        // In place, by SignFile.
        const fs::path inPlace = dir / (std::string(in.Name) + "-inplace.pdf");
        fs::copy_file(src, inPlace);
        ASSERT_EQ(lib.SignFile(Wide(inPlace), pw, u"Signature1", u"", pfx, u"secret", u"", u"",
                               u""),
                  1)
            << in.Name;
        EXPECT_EQ(Judge(inPlace, old, 1, "adbe.pkcs7.sha1", in.Password), "") << in.Name;
        // A sign process, detached, with bounds on page 2.
        const int32_t id = lib.NewSignProcessFromFile(Wide(src), pw);
        ASSERT_NE(id, 0);
        lib.SetSignProcessField(id, u"Approval");
        lib.SetSignProcessPFXFromFile(id, pfx, u"secret");
        lib.SetSignProcessInfo(id, u"Approved", u"Lab", u"");
        lib.SetSignProcessSubFilter(id, 2);
        lib.SetSignProcessFieldPage(id, 2);
        lib.SetSignProcessFieldBounds(id, 100, 700, 200, 50);
        const fs::path proc = dir / (std::string(in.Name) + "-process.pdf");
        EXPECT_EQ(lib.EndSignProcessToFile(id, Wide(proc)), 0);
        EXPECT_EQ(lib.GetSignProcessResult(id), 1) << in.Name;
        EXPECT_EQ(Judge(proc, old, 1, "adbe.pkcs7.detached", in.Password), "") << in.Name;
        lib.ReleaseSignProcess(id);
    }
}

}  // namespace sign_file_oracle
}  // namespace velmo
