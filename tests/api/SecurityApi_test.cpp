// Security operations of the public class: the permissions value, the
// encryption of the selected document and its report, and whole files
// encrypted and decrypted object by object (codes, and outputs that are
// complete or absent, an old output left alone on failure).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "platform/files/Stream.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/UnseenFaultClasses.h"
#include "tests/direct/DAFiles.h"
#include "tests/direct/DALinkFiles.h"
#include "tests/support/TestSupport.h"

namespace velmo {
// Named, so that the helpers stay apart from other tests' in a unity build.
namespace security_api_test {

namespace fs = std::filesystem;
using vpltest::Wide;

std::string ReadAll(const fs::path& P) { return vpltest::ReadFile(P); }

// The title and the first page's content of a direct-access file, or the
// open's error code as text.
std::string DASummary(const fs::path& File, const std::u16string& Password) {
    TVelmoPDF lib;
    const int32_t h = lib.DAOpenFile(Wide(File), Password);
    if (h == 0) return "error " + std::to_string(lib.LastErrorCode());
    std::string S = std::to_string(lib.DAGetPageCount(h)) + " pages, ";
    for (char16_t C : lib.DAGetInformation(h, u"Title")) S += static_cast<char>(C);
    S += ", " + lib.DAGetPageContentToString(h, lib.DAFindPage(h, 2));
    lib.DACloseFile(h);
    return S;
}

const std::string kPlainSummary =
    "3 pages, " + datest::kLinkTitle + ", BT /F1 12 Tf 72 720 Td (page two) Tj ET";

TEST(SecurityApi, EncodePermissions) {
    TVelmoPDF lib;
    const struct {
        std::vector<int32_t> Args;
        int32_t Value;
    } cases[] = {
        {{1, 1, 1, 1, 1, 1, 1, 1}, 0x3200FF},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0xCD0000},
        // Only 1 sets a bit.
        {{2, 2, 2, 2, 2, 2, 2, 2}, 0xCD0000},
        {{-1, 1, 2, 0, 0, 0, 0, 1}, 0x4F0082},
        {{1, 0, 0, 0, 0, 0, 0, 0}, 0xCC0001},
        {{0, 0, 0, 0, 1, 0, 0, 0}, 0xDD0010},
    };
    for (const auto& c : cases) {
        const auto& a = c.Args;
        EXPECT_EQ(lib.EncodePermissions(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]), c.Value)
            << c.Value;
    }
}

// Codes of Encrypt in their order: PDF/A first, then an encrypted
// document (before a bad strength), the strength, the check byte.
TEST(SecurityApi, EncryptCodes) {
    const int32_t all = 0x3200FF;
    {
        TVelmoPDF lib;
        EXPECT_EQ(lib.Encrypt(u"o", u"u", 0, 255), 0);
        EXPECT_EQ(lib.LastErrorCode(), 102);
        EXPECT_EQ(lib.Encrypt(u"o", u"u", 5, all), 0);
        EXPECT_EQ(lib.LastErrorCode(), 101);
        EXPECT_EQ(lib.Encrypt(u"o", u"u", -1, 255), 0);
        EXPECT_EQ(lib.LastErrorCode(), 101);
        EXPECT_EQ(lib.EncryptionStatus(), 0);
        ASSERT_EQ(lib.SetPDFAMode(2), 1);
        EXPECT_EQ(lib.Encrypt(u"o", u"u", 9, 255), 0);
        EXPECT_EQ(lib.LastErrorCode(), 601);
    }
    TVelmoPDF lib;
    ASSERT_NE(lib.LoadFromString(datest::EncryptedThreePages(ss128Bit, true), u"user"), 0);
    EXPECT_EQ(lib.EncryptionStatus(), 1);
    EXPECT_EQ(lib.Encrypt(u"o", u"u", 9, 255), 0);
    EXPECT_EQ(lib.LastErrorCode(), 103);
    EXPECT_EQ(lib.EncryptWithFingerprint(u"00"), 0);
    EXPECT_EQ(lib.LastErrorCode(), 103);
}

// Every item of the report for a document that is not encrypted, and
// CheckPassword's 0 whatever the password.
TEST(SecurityApi, UnencryptedReport) {
    TVelmoPDF lib;
    const int32_t expected[] = {0, 2, 2, 4, 6, 6, 6, 6, 6, 6, 11, 2, 2, 0, 11};
    for (int32_t item = 0; item < 15; ++item)
        EXPECT_EQ(lib.SecurityInfo(item), expected[item]) << item;
    EXPECT_EQ(lib.SecurityInfo(-1), 11);
    EXPECT_EQ(lib.EncryptionStatus(), 0);
    for (const std::u16string pw : {u"", u"user", u"anything"})
        EXPECT_EQ(lib.CheckPassword(pw), 0);
}

// A document encrypted at each strength, saved and loaded again: the
// strength, the algorithm answer and the passwords.
TEST(SecurityApi, EncryptDocumentRoundTrip) {
    const struct {
        int32_t Strength;
        int32_t Bits;
        int32_t Report;
    } cases[] = {{0, 40, 7}, {1, 128, 8}, {2, 128, 12}, {3, 256, 13}, {4, 256, 15}};
    for (const auto& c : cases) {
        TVelmoPDF lib;
        lib.DrawText(72, 72, u"encrypted text");
        // Print (low quality), copy, fill forms.
        const int32_t perm = lib.EncodePermissions(1, 1, 0, 0, 1, 0, 0, 0);
        ASSERT_EQ(lib.Encrypt(u"own\u00E9r", u"us\u00E9r", c.Strength, perm), 1) << c.Strength;
        EXPECT_EQ(lib.LastErrorCode(), 0);
        const std::string saved = lib.SaveToString();
        TVelmoPDF again;
        EXPECT_EQ(again.LoadFromString(saved, u"wrong"), 0) << c.Strength;
        ASSERT_NE(again.LoadFromString(saved, u"us\u00E9r"), 0) << c.Strength;
        EXPECT_EQ(again.EncryptionStatus(), 1);
        EXPECT_EQ(again.EncryptionStrength(), c.Bits) << c.Strength;
        EXPECT_EQ(again.SecurityInfo(10), c.Report) << c.Strength;
        EXPECT_EQ(again.SecurityInfo(0), 1);
        EXPECT_EQ(again.SecurityInfo(1), 3);
        EXPECT_EQ(again.SecurityInfo(2), 3);
        EXPECT_EQ(again.SecurityInfo(3), c.Strength == 0 ? 4 : 10) << c.Strength;
        EXPECT_EQ(again.SecurityInfo(4), 5);
        EXPECT_EQ(again.SecurityInfo(5), 6);
        EXPECT_EQ(again.SecurityInfo(6), 5);
        EXPECT_EQ(again.SecurityInfo(7), c.Strength == 0 ? 5 : 6) << c.Strength;
        EXPECT_EQ(again.SecurityInfo(9), 5);
        EXPECT_EQ(again.SecurityInfo(13), 0);
        EXPECT_EQ(again.SecurityInfo(14), 11);
        EXPECT_EQ(again.CheckPassword(u"us\u00E9r"), 1) << c.Strength;
        EXPECT_EQ(again.CheckPassword(u"own\u00E9r"), 2) << c.Strength;
        EXPECT_EQ(again.CheckPassword(u"nope"), 0) << c.Strength;
        if (c.Strength == 2) {
            EXPECT_EQ(again.EncryptionAlgorithm(), 2);
        }
        // Decrypted, the document saves in clear with its text.
        ASSERT_EQ(again.Decrypt(), 1);
        EXPECT_EQ(again.EncryptionStatus(), 0);
        TVelmoPDF plain;
        ASSERT_NE(plain.LoadFromString(again.SaveToString(), u""), 0);
        EXPECT_EQ(plain.EncryptionStatus(), 0);
    }
}

TEST(SecurityApi, EncryptFileCodes) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "plain.pdf", datest::PlainThreePages());
    vpltest::WriteFile(dir / "junk.pdf", "no header in here\n");
    vpltest::WriteFile(dir / "enc.pdf", datest::EncryptedThreePages(ss128Bit, true));
    const int32_t all = 0x3200FF;
    const struct {
        std::string Input;
        int32_t Strength;
        int32_t Permissions;
        int32_t Code;
    } cases[] = {
        {"plain.pdf", 5, all, 407},   {"plain.pdf", -1, 255, 407}, {"plain.pdf", 1, 255, 408},
        {"missing.pdf", 1, all, 401}, {"junk.pdf", 1, all, 409},   {"enc.pdf", 1, all, 406},
    };
    for (const auto& c : cases) {
        TVelmoPDF lib;
        EXPECT_EQ(lib.EncryptFile(Wide(dir / c.Input), Wide(dir / "out.pdf"), u"o", u"u",
                                  c.Strength, c.Permissions),
                  0)
            << c.Input;
        EXPECT_EQ(lib.LastErrorCode(), c.Code) << c.Input;
        EXPECT_FALSE(fs::exists(dir / "out.pdf")) << c.Input;
    }
    // An old output that cannot be replaced (a folder with a file in it)
    // gives 402 and stays.
    fs::create_directory(dir / "taken.pdf");
    vpltest::WriteFile(dir / "taken.pdf" / "inside", "x");
    TVelmoPDF lib;
    EXPECT_EQ(lib.EncryptFile(Wide(dir / "plain.pdf"), Wide(dir / "taken.pdf"), u"o", u"u", 1, all),
              0);
    EXPECT_EQ(lib.LastErrorCode(), 402);
    EXPECT_EQ(ReadAll(dir / "taken.pdf" / "inside"), "x");
    // The only file left in the folder besides the inputs is that one: no
    // temporary file stays behind.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"enc.pdf", "junk.pdf", "plain.pdf", "taken.pdf"}));
}

// Each strength: the output opens with either password only and reads as
// the input; decrypted again it opens without one. An existing output is
// replaced, also when it is the input itself.
TEST(SecurityApi, EncryptAndDecryptFiles) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "plain.pdf", datest::PlainThreePages());
    for (int32_t strength = 0; strength <= 4; ++strength) {
        TVelmoPDF lib;
        vpltest::WriteFile(dir / "enc.pdf", "old output");
        ASSERT_EQ(lib.EncryptFile(Wide(dir / "plain.pdf"), Wide(dir / "enc.pdf"), u"0wner",
                                  u"user", strength, lib.EncodePermissions(1, 0, 0, 0, 0, 0, 0, 0)),
                  1)
            << strength;
        EXPECT_EQ(lib.LastErrorCode(), 0);
        const std::string enc = ReadAll(dir / "enc.pdf");
        const char* header = strength == 2 ? "%PDF-1.6" : strength >= 3 ? "%PDF-1.7" : "%PDF-1.4";
        EXPECT_EQ(enc.substr(0, 8), header) << strength;
        EXPECT_EQ(enc.find("page two"), std::string::npos) << strength;
        EXPECT_EQ(DASummary(dir / "enc.pdf", u"user"), kPlainSummary) << strength;
        EXPECT_EQ(DASummary(dir / "enc.pdf", u"0wner"), kPlainSummary) << strength;
        EXPECT_EQ(DASummary(dir / "enc.pdf", u"other"), "error 404") << strength;

        // A wrong password: 404, and the old output stays as it was.
        vpltest::WriteFile(dir / "dec.pdf", "old output");
        EXPECT_EQ(lib.DecryptFile(Wide(dir / "enc.pdf"), Wide(dir / "dec.pdf"), u"other"), 0);
        EXPECT_EQ(lib.LastErrorCode(), 404);
        EXPECT_EQ(ReadAll(dir / "dec.pdf"), "old output");
        for (const std::u16string pw : {u"user", u"0wner"}) {
            ASSERT_EQ(lib.DecryptFile(Wide(dir / "enc.pdf"), Wide(dir / "dec.pdf"), pw), 1)
                << strength;
            EXPECT_EQ(lib.LastErrorCode(), 0);
            const std::string dec = ReadAll(dir / "dec.pdf");
            EXPECT_EQ(dec.find("/Encrypt"), std::string::npos) << strength;
            EXPECT_NE(dec.find("page two"), std::string::npos) << strength;
            EXPECT_EQ(DASummary(dir / "dec.pdf", u""), kPlainSummary) << strength;
        }
    }
    // In place: the input is read through its open file while the new one
    // takes its name.
    vpltest::WriteFile(dir / "same.pdf", datest::PlainThreePages());
    TVelmoPDF lib;
    ASSERT_EQ(lib.EncryptFile(Wide(dir / "same.pdf"), Wide(dir / "same.pdf"), u"o", u"u", 3,
                              0x3200FF),
              1);
    EXPECT_EQ(DASummary(dir / "same.pdf", u"u"), kPlainSummary);
    ASSERT_EQ(lib.DecryptFile(Wide(dir / "same.pdf"), Wide(dir / "same.pdf"), u"u"), 1);
    EXPECT_EQ(DASummary(dir / "same.pdf", u""), kPlainSummary);
}

// The encryption dictionary's number is none that a reference of the file
// names: a page tree's missing kid must not become the dictionary.
TEST(SecurityApi, EncryptFileSkipsNumbersDanglingReferencesName) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "plain.pdf",
                       datest::ClassicFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>"}));
    TVelmoPDF lib;
    ASSERT_EQ(lib.EncryptFile(Wide(dir / "plain.pdf"), Wide(dir / "enc.pdf"), u"o", u"u", 3,
                              0x3200FF),
              1);
    const std::string enc = ReadAll(dir / "enc.pdf");
    EXPECT_NE(enc.find("/Encrypt 5 0 R"), std::string::npos);
    EXPECT_EQ(enc.find("4 0 obj"), std::string::npos);
    const int32_t h = lib.DAOpenFile(Wide(dir / "enc.pdf"), u"u");
    ASSERT_NE(h, 0);
    EXPECT_EQ(lib.DAGetPageCount(h), 1);
    lib.DACloseFile(h);
}

TEST(SecurityApi, DecryptFileCodes) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "plain.pdf", datest::PlainThreePages());
    vpltest::WriteFile(dir / "junk.pdf", "no header in here\n");
    vpltest::WriteFile(dir / "enc.pdf", datest::EncryptedThreePages(ssAES256Bit, true));
    const struct {
        std::string Input;
        std::u16string Password;
        int32_t Code;
    } cases[] = {
        {"plain.pdf", u"", 405},
        {"missing.pdf", u"", 401},
        {"junk.pdf", u"", 409},
        {"enc.pdf", u"", 404},
        {"enc.pdf", u"User", 404},
    };
    for (const auto& c : cases) {
        TVelmoPDF lib;
        EXPECT_EQ(lib.DecryptFile(Wide(dir / c.Input), Wide(dir / "out.pdf"), c.Password), 0)
            << c.Input;
        EXPECT_EQ(lib.LastErrorCode(), c.Code) << c.Input;
        EXPECT_FALSE(fs::exists(dir / "out.pdf")) << c.Input;
    }
}

}  // namespace security_api_test
}  // namespace velmo

namespace velmo {
namespace security_api_test {

// Codes of SignFile that come before the key is used: no field name, then
// equal names (also two spellings of one file) before anything opens, then
// the input and the PFX file.
TEST(SecurityApi, SignFileCodes) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "plain.pdf", datest::PlainThreePages());
    vpltest::WriteFile(dir / "junk.pdf", "no header in here\n");
    vpltest::WriteFile(dir / "enc.pdf", datest::EncryptedThreePages(ss128Bit, true));
    vpltest::WriteFile(dir / "junk.pfx", "not a key file");
    const std::u16string plain = Wide(dir / "plain.pdf");
    const struct {
        std::u16string Input, Password, Field, Output, Pfx;
        int32_t Result;
    } cases[] = {
        {plain, u"", u"", Wide(dir / "out.pdf"), Wide(dir / "junk.pfx"), 12},
        {Wide(dir / "missing.pdf"), u"", u"Sig", Wide(dir / "missing.pdf"), u"", 10},
        {plain, u"", u"Sig", Wide(dir / "." / "plain.pdf"), Wide(dir / "junk.pfx"), 10},
        {Wide(dir / "missing.pdf"), u"", u"Sig", Wide(dir / "out.pdf"), u"", 2},
        {Wide(dir / "enc.pdf"), u"wrong", u"Sig", Wide(dir / "out.pdf"), u"", 4},
        {plain, u"", u"Sig", Wide(dir / "out.pdf"), Wide(dir / "missing.pfx"), 5},
        {plain, u"", u"Sig", Wide(dir / "out.pdf"), Wide(dir / "junk.pfx"), 8},
    };
    for (const auto& c : cases) {
        TVelmoPDF lib;
        EXPECT_EQ(lib.SignFile(c.Input, c.Password, c.Field, c.Output, c.Pfx, u"", u"reason",
                               u"here", u"me"),
                  c.Result)
            << c.Result;
        EXPECT_FALSE(fs::exists(dir / "out.pdf")) << c.Result;
    }
    EXPECT_EQ(ReadAll(dir / "plain.pdf"), datest::PlainThreePages());
}

// A sign process by ID: the sub-filter setter refuses other values and
// keeps the one set before, pass-through reserves the space and reports
// the byte range by position, and an ID of another kind or a released one
// answers 0.
TEST(SecurityApi, SignProcessPassthrough) {
    TVelmoPDF lib;
    const std::string source = datest::PlainThreePages();
    const int32_t id = lib.NewSignProcessFromString(source, u"");
    ASSERT_NE(id, 0);
    EXPECT_EQ(lib.SetSignProcessField(id, u"Approval"), 1);
    EXPECT_EQ(lib.SetSignProcessSubFilter(id, 2), 1);
    EXPECT_EQ(lib.SetSignProcessSubFilter(id, 3), 0);
    EXPECT_EQ(lib.SetSignProcessSubFilter(id, 0), 0);
    EXPECT_EQ(lib.SetSignProcessKeyset(id, 3), 0);
    EXPECT_EQ(lib.SetSignProcessKeyset(id, 2), 1);
    EXPECT_EQ(lib.SetSignProcessInfo(id, u"why", u"where", u"who"), 1);
    EXPECT_EQ(lib.SetSignProcessPassthrough(id, 4096), 1);
    // Before the end the range is all zeros.
    EXPECT_EQ(lib.GetSignProcessByteRange(id, 2), 0);
    const std::string out = lib.EndSignProcessToString(id);
    EXPECT_EQ(lib.GetSignProcessResult(id), 1);
    ASSERT_GT(out.size(), source.size());
    EXPECT_EQ(out.substr(0, source.size()), source);
    EXPECT_NE(out.find("/SubFilter /adbe.pkcs7.detached"), std::string::npos);
    const size_t contents = out.find("/Contents <");
    ASSERT_NE(contents, std::string::npos);
    const size_t hexStart = contents + 11;
    EXPECT_EQ(out.substr(hexStart, 8193), std::string(8192, '0') + ">");
    // The range leaves out exactly the hexadecimal string with its brackets.
    const int32_t r1 = lib.GetSignProcessByteRange(id, 1), r2 = lib.GetSignProcessByteRange(id, 2),
                  r3 = lib.GetSignProcessByteRange(id, 3), r4 = lib.GetSignProcessByteRange(id, 4);
    EXPECT_EQ(r1, 0);
    EXPECT_EQ(static_cast<size_t>(r2), hexStart - 1);
    EXPECT_EQ(static_cast<size_t>(r3), hexStart + 8193);
    EXPECT_EQ(static_cast<size_t>(r3) + static_cast<size_t>(r4), out.size());
    for (int32_t pos : {5, 6, 7, 8, 0, 9, -1}) EXPECT_EQ(lib.GetSignProcessByteRange(id, pos), 0);
    // Not a process: a document's ID, an unknown number.
    const int32_t doc = lib.SelectedDocument();
    EXPECT_EQ(lib.SetSignProcessField(doc, u"x"), 0);
    EXPECT_EQ(lib.GetSignProcessResult(doc), 0);
    EXPECT_EQ(lib.EndSignProcessToString(12345), "");
    EXPECT_EQ(lib.ReleaseSignProcess(id), 1);
    EXPECT_EQ(lib.GetSignProcessResult(id), 0);
    EXPECT_EQ(lib.GetSignProcessByteRange(id, 2), 0);
    EXPECT_EQ(lib.SetSignProcessField(id, u"x"), 0);
    EXPECT_EQ(lib.ReleaseSignProcess(id), 1);
    // A file that does not exist gives no process.
    EXPECT_EQ(lib.NewSignProcessFromFile(u"/nonexistent/in.pdf", u""), 0);
}

// A stream handed in stays the caller's: readable and written to after the
// process has ended and after it is released.
TEST(SecurityApi, SignProcessStreamsStayTheCallers) {
    TVelmoPDF lib;
    const std::string source = datest::PlainThreePages();
    TStringStream in(source);
    TStringStream out("");
    const int32_t id = lib.NewSignProcessFromStream(in, u"");
    ASSERT_NE(id, 0);
    lib.SetSignProcessField(id, u"Sig");
    lib.SetSignProcessPassthrough(id, 100);
    EXPECT_EQ(lib.EndSignProcessToStream(id, out), 0);
    EXPECT_EQ(lib.GetSignProcessResult(id), 1);
    EXPECT_EQ(lib.ReleaseSignProcess(id), 1);
    EXPECT_EQ(in.DataString(), source);
    const std::string written = out.DataString();
    EXPECT_EQ(written.substr(0, source.size()), source);
    EXPECT_NE(written.find(std::string(200, '0') + ">"), std::string::npos);
    out.WriteBuffer(std::string("%end\n"));
}

// A file whose attachments alone are encrypted would read without a key,
// but its password decides all the same, on both roads: the empty one is
// not the user password, and opens it neither in memory (404 from bytes,
// 401 from a file) nor for direct access (404); the user password opens it
// on both.
TEST(SecurityApi, AttachmentsAloneEncryptedOpenOnlyWithThePassword) {
    const std::string Bytes = vpltest::unseen::AttachmentsAloneEncryptedPdf();
    vpltest::TempDir Dir;
    const fs::path File = Dir / "attachments.pdf";
    vpltest::WriteFile(File, Bytes);
    struct TCase {
        std::u16string Password;
        int32_t FromBytes, FromBytesCode, FromFile, FromFileCode, Direct, DirectCode;
    };
    const TCase Cases[] = {
        {u"", 0, 404, 0, 401, 0, 404},
        {u"wrong", 0, 404, 0, 401, 0, 404},
        {u"view", 1, 0, 1, 0, 1, 0},
        {u"master", 1, 0, 1, 0, 1, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Password.begin(), C.Password.end()));
        TVelmoPDF A;
        EXPECT_EQ(A.LoadFromString(Bytes, C.Password), C.FromBytes);
        EXPECT_EQ(A.LastErrorCode(), C.FromBytesCode);
        TVelmoPDF B;
        EXPECT_EQ(B.LoadFromFile(Wide(File), C.Password), C.FromFile);
        EXPECT_EQ(B.LastErrorCode(), C.FromFileCode);
        if (C.FromFile == 1) {
            EXPECT_EQ(B.PageCount(), 1);
        }
        TVelmoPDF D;
        const int32_t H = D.DAOpenFile(Wide(File), C.Password);
        EXPECT_EQ(H != 0, C.Direct == 1);
        EXPECT_EQ(D.LastErrorCode(), C.DirectCode);
        if (H == 0) continue;
        EXPECT_EQ(D.DAGetPageCount(H), 1);
        TMemoryStream Out;
        EXPECT_EQ(D.DASaveToStream(H, Out), 1);
        TVelmoPDF Back;
        EXPECT_EQ(Back.LoadFromString(Out.Bytes(), u""), 0);
        EXPECT_EQ(Back.LoadFromString(Out.Bytes(), u"view"), 1);
    }
}

}  // namespace security_api_test
}  // namespace velmo
