// The signature value dictionary, its placeholders and their patching, the
// PFX key and the sign process with its result codes.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pkcs7.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/PFXFile.h"
#include "direct/SignDocument.h"
#include "direct/Signer.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"
#include "tests/direct/DAFiles.h"
#include "tests/direct/DALinkFiles.h"
#include "tests/direct/SignFiles.h"
#include "tests/support/TestSupport.h"

using namespace velmo;

namespace {

std::string SignReadFile(const std::filesystem::path& P) {
    std::ifstream in(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SignWriteFile(const std::filesystem::path& P, const std::string& Bytes) {
    std::ofstream(P, std::ios::binary) << Bytes;
}

// The PFX files of the tests, written once per test into its folder.
struct SignKeys {
    vpltest::TempDir Dir;
    std::filesystem::path Pfx = Dir / "key.pfx";
    std::filesystem::path CertOnly = Dir / "cert.pfx";
    std::filesystem::path Junk = Dir / "junk.pfx";
    SignKeys() {
        SignWriteFile(Pfx, signtest::MakePFX("secret", true));
        SignWriteFile(CertOnly, signtest::MakePFX("secret", false));
        SignWriteFile(Junk, "random bytes, no PFX at all");
    }
};

// Where the signature sits in a signed file: the offsets of the /Contents
// string's "<" and just after its ">" in the last value dictionary.
struct SignPlaceholders {
    size_t C1 = 0, C2 = 0;  // "<" and one past ">"
    std::string RangeText;  // the 202 characters of the byte range
};
SignPlaceholders FindPlaceholders(const std::string& Bytes) {
    SignPlaceholders p;
    const size_t contents = Bytes.rfind("/Contents <");
    if (contents == std::string::npos) return p;
    p.C1 = contents + 10;
    p.C2 = Bytes.find('>', p.C1) + 1;
    // The array is written "[ " + its one item + " ]" (a line end may
    // come before the bracket).
    const size_t range = Bytes.rfind("/ByteRange [ ");
    if (range != std::string::npos && Bytes.compare(range + 13 + 202, 1, " ") == 0)
        p.RangeText = Bytes.substr(range + 13, 202);
    return p;
}

std::string SignUnhex(std::string_view Hex) {
    std::string out;
    for (size_t i = 0; i + 1 < Hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(Hex.substr(i, 2)), nullptr, 16));
    return out;
}

// Checks the PKCS #7 message of a signed file against the bytes it covers:
// detached, the message verifies over them; embedded, its content is their
// SHA-1 digest. The certificate is not checked (it signs itself).
void ExpectValidSignature(const std::string& Bytes, bool Detached) {
    const SignPlaceholders p = FindPlaceholders(Bytes);
    ASSERT_GT(p.C2, p.C1);
    std::string hex = Bytes.substr(p.C1 + 1, p.C2 - p.C1 - 2);
    ASSERT_EQ(hex.substr(0, 2), "30");
    const std::string der = SignUnhex(hex);
    const std::string covered = Bytes.substr(0, p.C1) + Bytes.substr(p.C2);
    const auto* d = reinterpret_cast<const unsigned char*>(der.data());
    PKCS7* msg = d2i_PKCS7(nullptr, &d, static_cast<long>(der.size()));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(sk_X509_num(msg->d.sign->cert), 1);
    std::string content = covered;
    if (!Detached) {
        unsigned char md[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(covered.data()), covered.size(), md);
        content.assign(reinterpret_cast<char*>(md), sizeof md);
    }
    BIO* in = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
    EXPECT_EQ(PKCS7_verify(msg, nullptr, nullptr, Detached ? in : nullptr, nullptr,
                           PKCS7_NOVERIFY | PKCS7_BINARY),
              1);
    if (!Detached) {
        // The embedded content must be the digest itself.
        ASN1_OCTET_STRING* inner = msg->d.sign->contents->d.data;
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(
            std::string(reinterpret_cast<char*>(inner->data), static_cast<size_t>(inner->length)),
            content);
    }
    BIO_free(in);
    PKCS7_free(msg);
}

// A stream that reports Pad bytes of zeros before what it holds: a target
// of more than 4 GiB without the disk space.
class TPaddedStream : public TStream {
public:
    explicit TPaddedStream(int64_t Pad) : FPad(Pad) {}
    int64_t Read(void* Buffer, int64_t Count) override {
        int64_t done = 0;
        auto* out = static_cast<char*>(Buffer);
        while (done < Count && FPos < FPad) {
            out[done++] = 0;
            ++FPos;
        }
        if (done < Count) {
            FData.Seek(FPos - FPad, soBeginning);
            const int64_t r = FData.Read(out + done, Count - done);
            done += r;
            FPos += r;
        }
        return done;
    }
    int64_t Write(const void* Buffer, int64_t Count) override {
        if (FPos < FPad) return 0;
        FData.Seek(FPos - FPad, soBeginning);
        const int64_t w = FData.Write(Buffer, Count);
        FPos += w;
        return w;
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPos : GetSize();
        FPos = base + Offset;
        return FPos;
    }
    int64_t GetSize() override { return FPad + FData.GetSize(); }
    void SetSize(int64_t NewSize) override { FData.SetSize(NewSize - FPad); }
    const std::string& Bytes() const { return FData.Bytes(); }

private:
    int64_t FPad;
    int64_t FPos = 0;
    TMemoryStream FData;
};

}  // namespace

TEST(SignatureDictionary, ByteRangeText) {
    struct Case {
        std::array<int64_t, 4> Range;
        size_t Width;
        bool Fits;
        std::string Numbers;
    };
    const Case cases[] = {
        {{0, 90000, 94000, 6000}, 202, true, "0 90000 94000 6000"},
        // Past 4 GiB every digit stays.
        {{0, 5000000000, 5000004000, 4300000000}, 202, true, "0 5000000000 5000004000 4300000000"},
        {{0, 1, 2, 3}, 7, true, "0 1 2 3"},
        {{0, 10, 20, 30}, 7, false, ""},
    };
    for (const Case& c : cases) {
        std::string text;
        ASSERT_EQ(TVelmoPDFSigner::ByteRangeText(c.Range, c.Width, text), c.Fits) << c.Numbers;
        if (!c.Fits) continue;
        EXPECT_EQ(text.size(), c.Width);
        EXPECT_EQ(text.substr(0, c.Numbers.size()), c.Numbers);
        EXPECT_EQ(text.find_first_not_of(' ', c.Numbers.size()), std::string::npos);
    }
}

TEST(SignatureDictionary, SignatureHex) {
    std::string hex;
    ASSERT_TRUE(TVelmoPDFSigner::SignatureHex(std::string("\x30\x82\x0a", 3), 12, hex));
    EXPECT_EQ(hex, "30820A000000");
    ASSERT_TRUE(TVelmoPDFSigner::SignatureHex("", 6, hex));
    EXPECT_EQ(hex, "000000");
    // A signature longer than its placeholder is refused, never cut.
    EXPECT_FALSE(TVelmoPDFSigner::SignatureHex(std::string(4, 'x'), 7, hex));
}

TEST(SignatureDictionary, PlaceholdersAndSignedContents) {
    SignKeys keys;
    for (const std::string sub : {"adbe.pkcs7.sha1", "adbe.pkcs7.detached"}) {
        TVelmoPDFPFXFile pfx;
        ASSERT_EQ(pfx.Open(keys.Pfx.u16string(), "secret", false), srOkay);
        const size_t trial = pfx.SignData("12345678901234567890", sub).size();
        ASSERT_GT(trial, 0u);

        TVelmoPDFSigner signer;
        ASSERT_EQ(signer.OpenPDFString(signtest::OnePage(), u""), srOkay);
        ASSERT_EQ(signer.OpenPFX(keys.Pfx.u16string(), "secret", false), srOkay);
        signer.SetSignatureProperty(spSubFilter, sub);
        signer.SelectField(u"Signature1", 1);
        signer.SetSignatureProperty(spReason, "testing");
        TMemoryStream out;
        ASSERT_TRUE(signer.AppendToStream(&out));
        const std::string before = out.Bytes();
        const SignPlaceholders p = FindPlaceholders(before);
        EXPECT_EQ(p.C2 - p.C1 - 2, 2 * trial + 512) << sub;
        EXPECT_EQ(before.substr(p.C1 + 1, p.C2 - p.C1 - 2), std::string(2 * trial + 512, '0'));
        EXPECT_EQ(p.RangeText, "<" + std::string(200, '0') + ">");
        EXPECT_NE(before.find("/SubFilter /" + sub), std::string::npos);
        EXPECT_NE(before.find("/Reason (testing)"), std::string::npos);

        ASSERT_TRUE(signer.ApplySignature());
        const std::string after = out.Bytes();
        ASSERT_EQ(after.size(), before.size());
        const SignPlaceholders q = FindPlaceholders(after);
        EXPECT_EQ(q.RangeText.size(), 202u);
        EXPECT_EQ(q.RangeText.substr(0, q.RangeText.find_last_not_of(' ') + 1),
                  "0 " + std::to_string(q.C1) + " " + std::to_string(q.C2) + " " +
                      std::to_string(after.size() - q.C2));
        EXPECT_EQ(signer.GetByteRange(1), static_cast<int64_t>(q.C1));
        EXPECT_EQ(signer.GetByteRange(4), 0);
        EXPECT_EQ(after.back(), '\n');
        EXPECT_EQ(after[q.C2 - 2], '0');  // trailing zeros after the message
        ExpectValidSignature(after, sub == "adbe.pkcs7.detached");
    }
}

TEST(SignatureDictionary, PassthroughLeavesZerosAndGivesTheRange) {
    TVelmoPDFSignProcess p;
    p.SourceDataType = dtString;
    p.SourceString = signtest::OnePage();
    p.TargetDataType = dtString;
    p.SignatureFieldName = u"Sig";
    p.Passthrough = true;
    p.PassthroughSignatureLength = 4096;
    ASSERT_EQ(p.Sign(), 1);
    const std::string& out = p.TargetString;
    const SignPlaceholders h = FindPlaceholders(out);
    EXPECT_EQ(h.C2 - h.C1 - 2, 8192u);
    EXPECT_EQ(out.substr(h.C1 + 1, 8192), std::string(8192, '0'));
    EXPECT_EQ(p.ByteRange[0], 0);
    EXPECT_EQ(p.ByteRange[1], static_cast<int64_t>(h.C1));
    EXPECT_EQ(p.ByteRange[2], static_cast<int64_t>(h.C2));
    EXPECT_EQ(p.ByteRange[3], static_cast<int64_t>(out.size() - h.C2));
    EXPECT_EQ(out.substr(0, p.SourceString.size()), p.SourceString);
}

TEST(SignatureDictionary, TargetAbove4GiBGetsFullNumbers) {
    const int64_t pad = (int64_t{1} << 32) + 12345;
    TPaddedStream target(pad);
    target.Seek(pad, soBeginning);
    TVelmoPDFSigner signer;
    ASSERT_EQ(signer.OpenPDFString(signtest::OnePage(), u""), srOkay);
    signer.SetPassthrough(64);
    signer.SelectField(u"Sig", 1);
    ASSERT_TRUE(signer.AppendToStream(&target));
    ASSERT_TRUE(signer.ApplySignature());
    const SignPlaceholders h = FindPlaceholders(target.Bytes());
    const int64_t a = pad + static_cast<int64_t>(h.C1);
    const int64_t b = pad + static_cast<int64_t>(h.C2);
    EXPECT_EQ(signer.GetByteRange(1), a);
    EXPECT_EQ(signer.GetByteRange(2), b);
    EXPECT_EQ(signer.GetByteRange(3), target.GetSize() - b);
    EXPECT_EQ(h.RangeText.substr(0, h.RangeText.find_last_not_of(' ') + 1),
              "0 " + std::to_string(a) + " " + std::to_string(b) + " " +
                  std::to_string(target.GetSize() - b));
}

// In an encrypted file the signature's /Contents and /ByteRange stay plain
// (they are patched in after writing); the other strings are encrypted.
TEST(SignatureDictionary, EncryptedFileKeepsSignaturePlaceholdersPlain) {
    SignKeys keys;
    for (TSmartPDFEncryptionStrength strength : {ss128Bit, ssAES256BitAcroX}) {
        TVelmoPDFSignProcess p;
        p.SourceDataType = dtString;
        p.SourceString = datest::EncryptedThreePages(strength, true);
        p.SourcePassword = u"user";
        p.TargetDataType = dtString;
        p.PFXFileName = keys.Pfx.u16string();
        p.PFXPassword = u"secret";
        p.SignatureFieldName = u"Signed here";
        p.Reason = u"approved";
        p.SubFilter = "adbe.pkcs7.detached";
        ASSERT_EQ(p.Sign(), 1) << int(strength);
        const std::string& out = p.TargetString;
        ExpectValidSignature(out, true);
        EXPECT_EQ(out.find("(approved)"), std::string::npos);
        EXPECT_EQ(out.find("Signed here"), std::string::npos);

        // Read back with the password: the encrypted strings decipher.
        TPDFMemorySource source(out);
        TSmartPDFReader reader(source);
        TSmartPDFInfo info(reader, u"user");
        info.GetBasic();
        ASSERT_TRUE(info.CheckPassword(u"user"));
        info.SetPassword(u"user");
        const int32_t v = signtest::LastObjectWith(out, "/Type /Sig");
        ASSERT_GT(v, 0);
        TPDFStructure s;
        auto* dict = ObjAs<TPDFDictionary>(reader.GetObject(v, &s));
        ASSERT_NE(dict, nullptr);
        info.DecryptObject(dict->FindValueByKeyName("Reason", false), v, 0);
        info.DecryptObject(dict->FindValueByKeyName("M", false), v, 0);
        EXPECT_EQ(ObjAs<TPDFString>(dict->FindValueByKeyName("Reason", false))->AsString(),
                  "approved");
        EXPECT_EQ(ObjAs<TPDFString>(dict->FindValueByKeyName("M", false))->AsString().substr(0, 2),
                  "D:");
        const int32_t f = signtest::LastObjectWith(out, "/FT /Sig");
        ASSERT_GT(f, 0);
        auto* field = ObjAs<TPDFDictionary>(reader.GetObject(f, &s));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(info.TextOf(field->FindValueByKeyName("T", false), f, 0), u"Signed here");

        // Before a signature is patched in, the placeholders are still the
        // zeros they were made as.
        TVelmoPDFSignProcess pass;
        pass.SourceDataType = dtString;
        pass.SourceString = p.SourceString;
        pass.SourcePassword = u"0wner";
        pass.TargetDataType = dtString;
        pass.SignatureFieldName = u"Pass";
        pass.Passthrough = true;
        pass.PassthroughSignatureLength = 100;
        ASSERT_EQ(pass.Sign(), 1);
        const SignPlaceholders h = FindPlaceholders(pass.TargetString);
        EXPECT_EQ(pass.TargetString.substr(h.C1, h.C2 - h.C1), "<" + std::string(200, '0') + ">");
        EXPECT_EQ(h.RangeText.substr(0, h.RangeText.find_last_not_of(' ') + 1),
                  "0 " + std::to_string(h.C1) + " " + std::to_string(h.C2) + " " +
                      std::to_string(pass.TargetString.size() - h.C2));
    }
}

TEST(SignatureDictionary, SignResultCodes) {
    SignKeys keys;
    vpltest::TempDir dir;
    const auto src = dir / "in.pdf";
    SignWriteFile(src, signtest::OnePage());
    const auto encrypted = dir / "enc.pdf";
    SignWriteFile(encrypted, datest::EncryptedThreePages(ss128Bit, true));
    struct Case {
        const char* Name;
        std::filesystem::path Source;
        std::filesystem::path Pfx;
        std::u16string PfxPassword;
        std::u16string Field;
        std::string SubFilter;
        int32_t Want;
    };
    const Case cases[] = {
        {"signed", src, keys.Pfx, u"secret", u"S", "adbe.pkcs7.sha1", 1},
        {"signed detached", src, keys.Pfx, u"secret", u"S", "adbe.pkcs7.detached", 1},
        {"no field name", src, keys.Pfx, u"secret", u"", "adbe.pkcs7.sha1", 12},
        {"no source", dir / "missing.pdf", keys.Pfx, u"secret", u"S", "adbe.pkcs7.sha1", 2},
        {"wrong source password", encrypted, keys.Pfx, u"secret", u"S", "adbe.pkcs7.sha1", 4},
        {"no PFX", src, dir / "missing.pfx", u"secret", u"S", "adbe.pkcs7.sha1", 5},
        {"wrong PFX password", src, keys.Pfx, u"wrong", u"S", "adbe.pkcs7.sha1", 7},
        {"not a PFX", src, keys.Junk, u"secret", u"S", "adbe.pkcs7.sha1", 8},
        {"no private key", src, keys.CertOnly, u"secret", u"S", "adbe.pkcs7.sha1", 9},
        // No signature comes out: not a file of zeros reported as signed.
        {"unknown sub-filter", src, keys.Pfx, u"secret", u"S", "adbe.x509.rsa_sha1", 11},
    };
    for (const Case& c : cases) {
        const auto out = dir / (std::string(c.Name) + ".pdf");
        TVelmoPDFSignProcess p;
        p.SourceFileName = c.Source.u16string();
        p.SourcePassword = u"wrong";
        p.TargetFileName = out.u16string();
        p.PFXFileName = c.Pfx.u16string();
        p.PFXPassword = c.PfxPassword;
        p.SignatureFieldName = c.Field;
        p.SubFilter = c.SubFilter;
        EXPECT_EQ(p.Sign(), c.Want) << c.Name;
        EXPECT_EQ(p.SignResult, c.Want) << c.Name;
        if (c.Want == 1)
            ExpectValidSignature(SignReadFile(out), c.SubFilter == "adbe.pkcs7.detached");
        // Nothing is written before the source and the key are in hand.
        if (c.Want >= 2 && c.Want <= 9) {
            EXPECT_FALSE(std::filesystem::exists(out)) << c.Name;
        }
    }
}

// In-place signing that fails after the update was appended cuts the file
// back to its old length; one that succeeds only appends.
TEST(SignatureDictionary, InPlaceFailureRestoresTheFile) {
    SignKeys keys;
    vpltest::TempDir dir;
    const auto path = dir / "in.pdf";
    const std::string src = signtest::OnePage();
    struct Case {
        const char* Name;
        std::string SelectSubFilter;  // the sub-filter the placeholder is sized for
        std::string SignSubFilter;    // the one set afterwards and signed with
        bool Signed;
    };
    const Case cases[] = {
        {"signed", "adbe.pkcs7.sha1", "adbe.pkcs7.sha1", true},
        // Room for an empty trial only: the signature does not fit.
        {"too long", "adbe.unknown", "adbe.pkcs7.sha1", false},
        {"empty", "adbe.pkcs7.sha1", "adbe.unknown", false},
    };
    for (const Case& c : cases) {
        SignWriteFile(path, src);
        TVelmoPDFSigner signer;
        signer.SetInPlace();
        ASSERT_EQ(signer.OpenPDF(path.u16string(), u""), srOkay);
        ASSERT_EQ(signer.OpenPFX(keys.Pfx.u16string(), "secret", false), srOkay);
        signer.SetSignatureProperty(spSubFilter, c.SelectSubFilter);
        signer.SelectField(u"S", 1);
        signer.SetSignatureProperty(spSubFilter, c.SignSubFilter);
        ASSERT_TRUE(signer.AppendToFile(u"")) << c.Name;
        EXPECT_GT(SignReadFile(path).size(), src.size());
        EXPECT_EQ(signer.ApplySignature(), c.Signed) << c.Name;
        const std::string after = SignReadFile(path);
        EXPECT_EQ(after.substr(0, src.size()), src) << c.Name;
        if (c.Signed)
            ExpectValidSignature(after, false);
        else
            EXPECT_EQ(after, src) << c.Name;
    }
}

TEST(SignatureDictionary, SignerWithoutKeyDoesNotReportSuccess) {
    TVelmoPDFSigner signer;
    EXPECT_FALSE(signer.AppendToStream(nullptr));
    TMemoryStream out;
    EXPECT_FALSE(signer.AppendToStream(&out));  // nothing open
    ASSERT_EQ(signer.OpenPDFString(signtest::OnePage(), u""), srOkay);
    signer.SelectField(u"S", 1);
    ASSERT_TRUE(signer.AppendToStream(&out));
    EXPECT_FALSE(signer.ApplySignature());
    EXPECT_EQ(signer.OpenPDF(u"/no/such/file.pdf", u""), srFileNotFound);
    EXPECT_EQ(signer.OpenPFX(u"/no/such/file.pfx", "", false), srFileNotFound);
}
