// PFX import and signed messages, against keys and PFX files made by the
// openssl command and messages read back by it.
#include "platform/crypto/CertStore.h"
#include "platform/text/AnsiCodePage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>

namespace velmo {
namespace {

using vpltest::ReadFile;
using vpltest::RunCommand;
using vpltest::WriteFile;

class PfxSigning : public ::testing::Test {
protected:
    static inline std::unique_ptr<vpltest::TempDir> Dir;
    static inline std::string Problem;  // why the files could not be made

    static std::string Path(const std::string& Name) { return (*Dir / Name).string(); }

    static bool Openssl(std::vector<std::string> Args) {
        Args.insert(Args.begin(), "openssl");
        const auto r = RunCommand(Args, 120);
        if (r.exitCode != 0 && Problem.empty())
            Problem = Args[1] + ": " + vpltest::OneLine(r.err);
        return r.exitCode == 0;
    }

    static void SetUpTestSuite() {
        if (!vpltest::HaveTool("openssl")) {
            Problem = "openssl is not installed";
            return;
        }
        Dir = std::make_unique<vpltest::TempDir>();
        const std::string key = Path("key.pem"), cert = Path("cert.pem");
        Openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                 "-days", "30", "-subj", "/CN=Signer"});
        // A second certificate with its own key, for files of several.
        Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-keyout", Path("other-key.pem"), "-out", Path("other.pem"), "-days",
                 "30", "-subj", "/CN=Other"});
        auto exportPfx = [&](const std::string& Name, const std::string& Pass,
                             std::vector<std::string> Extra) {
            std::vector<std::string> a = {"pkcs12", "-export", "-in", cert, "-out", Path(Name),
                                          "-passout", "pass:" + Pass};
            a.insert(a.end(), Extra.begin(), Extra.end());
            Openssl(a);
        };
        exportPfx("default.pfx", "secret", {"-inkey", key});
        exportPfx("legacy.pfx", "secret", {"-inkey", key, "-legacy"});
        exportPfx("accent.pfx", "cl\xC3\xA9", {"-inkey", key});  // "clé" in UTF-8
        // "clé" as a writer that took the UTF-8 bytes for characters made it.
        exportPfx("accent-old.pfx", "cl\xC3\x83\xC2\xA9", {"-inkey", key});
        exportPfx("empty.pfx", "", {"-inkey", key});
        exportPfx("certonly.pfx", "secret", {"-nokeys"});
        if (!Problem.empty())
            return;
        MakeOrderedFiles();
    }

    static void TearDownTestSuite() { Dir.reset(); }

    void SetUp() override {
        // openssl makes the certificates and files these tests read.
        if (!Problem.empty()) VPL_SKIP_MISSING(Problem);
    }

    static X509* ReadCert(const std::string& Name) {
        FILE* f = fopen(Path(Name).c_str(), "rb");
        X509* x = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
        if (f)
            fclose(f);
        return x;
    }
    static EVP_PKEY* ReadKey(const std::string& Name) {
        FILE* f = fopen(Path(Name).c_str(), "rb");
        EVP_PKEY* k = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
        if (f)
            fclose(f);
        return k;
    }

    // Files whose layout the openssl command does not choose: the other
    // certificate before the signer's; no integrity check; the integrity
    // check's iteration count made huge afterwards.
    static void MakeOrderedFiles() {
        X509* signer = ReadCert("cert.pem");
        X509* other = ReadCert("other.pem");
        EVP_PKEY* key = ReadKey("key.pem");
        auto save = [&](PKCS12* p12, const std::string& Name) {
            unsigned char* der = nullptr;
            const int len = p12 ? i2d_PKCS12(p12, &der) : 0;
            if (len > 0)
                WriteFile(Path(Name), std::string(reinterpret_cast<char*>(der), size_t(len)));
            else if (Problem.empty())
                Problem = "could not make " + Name;
            OPENSSL_free(der);
            PKCS12_free(p12);
        };
        {
            STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
            PKCS12_add_cert(&bags, other);
            PKCS12_add_cert(&bags, signer);
            STACK_OF(PKCS7)* safes = nullptr;
            PKCS12_add_safe(&safes, bags, -1, 0, nullptr);
            sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
            bags = nullptr;
            PKCS12_add_key(&bags, key, 0, 2048, NID_pbe_WithSHA1And3_Key_TripleDES_CBC, "secret");
            PKCS12_add_safe(&safes, bags, -1, 0, nullptr);
            sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
            PKCS12* p12 = PKCS12_add_safes(safes, 0);
            sk_PKCS7_pop_free(safes, PKCS7_free);
            if (p12)
                PKCS12_set_mac(p12, "secret", -1, nullptr, 0, 2048, nullptr);
            save(p12, "ordered.pfx");
        }
        save(PKCS12_create("secret", nullptr, key, signer, nullptr, 0, 0, 2048, -1, 0),
             "nomac.pfx");
        save(PKCS12_create("secret", nullptr, key, signer, nullptr, 0, 0, 2048, 0x10000, 0),
             "maciter.pfx");
        X509_free(signer);
        X509_free(other);
        EVP_PKEY_free(key);
    }

    static std::string Der(const std::string& PemName) {
        X509* x = ReadCert(PemName);
        unsigned char* der = nullptr;
        const int len = x ? i2d_X509(x, &der) : 0;
        std::string s(reinterpret_cast<char*>(der), size_t(std::max(len, 0)));
        OPENSSL_free(der);
        X509_free(x);
        return s;
    }
};

// An imported store: each certificate's bytes and whether it has a private
// key, in enumeration order; the signing certificate held as the signer
// takes it (the first with a key). Freed and closed at the end.
struct TImported {
    std::string data;
    HCERTSTORE store = nullptr;
    std::vector<std::string> certs;
    std::vector<bool> hasKey;
    PCCERT_CONTEXT signer = nullptr;

    TImported(std::string Data, const char16_t* Password, uint32_t Flags = CRYPT_USER_KEYSET)
        : data(std::move(Data)) {
        CRYPT_DATA_BLOB blob{uint32_t(data.size()), reinterpret_cast<uint8_t*>(data.data())};
        store = PFXImportCertStore(&blob, Password, Flags);
        if (!store)
            return;
        for (PCCERT_CONTEXT c = nullptr; (c = CertEnumCertificatesInStore(store, c));) {
            certs.emplace_back(reinterpret_cast<const char*>(c->pbCertEncoded), c->cbCertEncoded);
            uint32_t size = 0;
            const bool key =
                CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size);
            hasKey.push_back(key);
            if (key && !signer) {
                signer = c;
                break;
            }
        }
        // The rest of the list, after the signer.
        if (signer) {
            PCCERT_CONTEXT c = nullptr;
            for (size_t i = 0; (c = CertEnumCertificatesInStore(store, c)); ++i) {
                if (i < certs.size())
                    continue;
                certs.emplace_back(reinterpret_cast<const char*>(c->pbCertEncoded),
                                   c->cbCertEncoded);
                uint32_t size = 0;
                hasKey.push_back(CertGetCertificateContextProperty(
                    c, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size));
            }
        }
    }
    ~TImported() {
        if (signer) {
            EXPECT_TRUE(CertFreeCertificateContext(signer));
        }
        if (store) {
            EXPECT_TRUE(CertCloseStore(store, CERT_CLOSE_STORE_CHECK_FLAG));
        }
    }
};

CRYPT_SIGN_MESSAGE_PARA ParaFor(PCCERT_CONTEXT* Cert, const char* Oid) {
    CRYPT_SIGN_MESSAGE_PARA p;
    p.cbSize = CRYPT_SIGN_MESSAGE_PARA_SIZE;
    p.dwMsgEncodingType = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
    p.pSigningCert = *Cert;
    p.HashAlgorithm.pszObjId = Oid;
    p.cMsgCert = 1;
    p.rgpMsgCert = Cert;
    return p;
}

// The message over Data given as one block: the size asked first, then the
// message into a buffer of that size.
std::optional<std::string> Sign(const CRYPT_SIGN_MESSAGE_PARA& P, bool Detached,
                                const std::string& Data) {
    const uint8_t* blocks[] = {reinterpret_cast<const uint8_t*>(Data.data())};
    const uint32_t sizes[] = {uint32_t(Data.size())};
    uint32_t size = 0;
    if (!CryptSignMessage(&P, Detached, 1, blocks, sizes, nullptr, &size))
        return std::nullopt;
    std::string out(size, '\0');
    if (!CryptSignMessage(&P, Detached, 1, blocks, sizes, reinterpret_cast<uint8_t*>(out.data()),
                          &size))
        return std::nullopt;
    EXPECT_EQ(size, out.size()) << "an RSA key's message is as long as its size query said";
    out.resize(size);
    return out;
}

struct TMessage {
    int certificates = -1;
    int signedAttributes = -1;
    int unsignedAttributes = -1;
    bool crls = true;
    bool content = false;
    std::vector<std::string> digestSet;
    std::string signerDigest;
    std::string messageDigest;  // the signed attribute's value, if any
};

std::string OidText(const ASN1_OBJECT* O) {
    char buf[80];
    OBJ_obj2txt(buf, sizeof buf, O, 1);
    return buf;
}

TMessage Layout(const std::string& Der) {
    TMessage m;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(Der.data());
    PKCS7* p7 = d2i_PKCS7(nullptr, &p, long(Der.size()));
    if (!p7 || !PKCS7_type_is_signed(p7)) {
        PKCS7_free(p7);
        return m;
    }
    PKCS7_SIGNED* sd = p7->d.sign;
    m.certificates = sd->cert ? sk_X509_num(sd->cert) : 0;
    m.crls = sd->crl && sk_X509_CRL_num(sd->crl) > 0;
    m.content = sd->contents && sd->contents->d.data;
    for (int i = 0; i < sk_X509_ALGOR_num(sd->md_algs); ++i)
        m.digestSet.push_back(OidText(sk_X509_ALGOR_value(sd->md_algs, i)->algorithm));
    if (sk_PKCS7_SIGNER_INFO_num(sd->signer_info) == 1) {
        PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(sd->signer_info, 0);
        m.signedAttributes = si->auth_attr ? sk_X509_ATTRIBUTE_num(si->auth_attr) : 0;
        m.unsignedAttributes = si->unauth_attr ? sk_X509_ATTRIBUTE_num(si->unauth_attr) : 0;
        m.signerDigest = OidText(si->digest_alg->algorithm);
        const ASN1_TYPE* d = PKCS7_get_signed_attribute(si, NID_pkcs9_messageDigest);
        if (d && d->type == V_ASN1_OCTET_STRING)
            m.messageDigest.assign(reinterpret_cast<const char*>(d->value.octet_string->data),
                                   size_t(d->value.octet_string->length));
    }
    PKCS7_free(p7);
    return m;
}

std::string RandomBytes(size_t N, uint32_t Seed) {
    std::mt19937 gen(Seed);
    std::string s(N, '\0');
    for (char& c : s)
        c = char(gen());
    return s;
}

struct TImportCase {
    const char* name;
    const char* file;  // empty: random bytes
    std::optional<std::u16string> password;
    uint32_t flags;
    bool imports;
    std::vector<bool> keys;           // by certificate, in file order
    std::vector<const char*> certs;   // the PEM file of each certificate
};

TEST_F(PfxSigning, ImportFindsCertificatesKeysAndPasswords) {
    const std::u16string ansiAccent = AnsiToWide("cl\xE9");
    const TImportCase cases[] = {
        {"default", "default.pfx", u"secret", CRYPT_USER_KEYSET, true, {true}, {"cert.pem"}},
        {"machine key set", "default.pfx", u"secret", CRYPT_MACHINE_KEYSET, true, {true},
         {"cert.pem"}},
        {"legacy ciphers", "legacy.pfx", u"secret", CRYPT_USER_KEYSET, true, {true}, {"cert.pem"}},
        {"accented password", "accent.pfx", u"cl\u00e9", 0, true, {true}, {"cert.pem"}},
        {"accented password from ANSI", "accent.pfx", ansiAccent, 0, true, {true}, {"cert.pem"}},
        {"accented password, older writer", "accent-old.pfx", u"cl\u00e9", 0, true, {true},
         {"cert.pem"}},
        {"empty password", "empty.pfx", u"", 0, true, {true}, {"cert.pem"}},
        {"no password", "empty.pfx", std::nullopt, 0, true, {true}, {"cert.pem"}},
        {"certificate only", "certonly.pfx", u"secret", 0, true, {false}, {"cert.pem"}},
        {"signer second", "ordered.pfx", u"secret", 0, true, {false, true},
         {"other.pem", "cert.pem"}},
        {"no integrity check", "nomac.pfx", u"secret", 0, true, {true}, {"cert.pem"}},
        {"wrong password", "default.pfx", u"Secret", 0, false, {}, {}},
        {"wrong password, legacy", "legacy.pfx", u"secret!", 0, false, {}, {}},
        {"accent left out", "accent.pfx", u"cle", 0, false, {}, {}},
        {"password for an empty one", "empty.pfx", u"x", 0, false, {}, {}},
        {"wrong password, no integrity check", "nomac.pfx", u"public", 0, false, {}, {}},
        {"random bytes", "", u"secret", 0, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = *c.file ? ReadFile(Path(c.file)) : RandomBytes(3000, 7);
        CRYPT_DATA_BLOB blob{uint32_t(data.size()),
                             reinterpret_cast<uint8_t*>(const_cast<char*>(data.data()))};
        EXPECT_EQ(PFXIsPFXBlob(&blob), *c.file != 0);
        TImported got(data, c.password ? c.password->c_str() : nullptr, c.flags);
        ASSERT_EQ(got.store != nullptr, c.imports);
        EXPECT_EQ(got.hasKey, c.keys);
        ASSERT_EQ(got.certs.size(), c.certs.size());
        for (size_t i = 0; i < c.certs.size(); ++i)
            EXPECT_EQ(got.certs[i], Der(c.certs[i])) << "certificate " << i;
    }
}

TEST_F(PfxSigning, BlobCheckRefusesWhatIsNoPfx) {
    std::string whole = ReadFile(Path("default.pfx"));
    const std::string inputs[] = {std::string(), ReadFile(Path("cert.pem")),
                                  whole.substr(0, whole.size() / 2), Der("cert.pem")};
    for (const auto& in : inputs) {
        std::string copy = in;
        CRYPT_DATA_BLOB blob{uint32_t(copy.size()), reinterpret_cast<uint8_t*>(copy.data())};
        EXPECT_FALSE(PFXIsPFXBlob(&blob)) << in.size() << " bytes";
        EXPECT_EQ(PFXImportCertStore(&blob, u"secret", 0), nullptr);
    }
    EXPECT_FALSE(PFXIsPFXBlob(nullptr));
    EXPECT_EQ(PFXImportCertStore(nullptr, u"secret", 0), nullptr);
}

// The iteration counts come from the file: one far beyond any in use is
// refused before the work is done.
TEST_F(PfxSigning, HugeIterationCountIsRefusedQuickly) {
    std::string data = ReadFile(Path("maciter.pfx"));
    EXPECT_NE(TImported(data, u"secret").store, nullptr) << "65536 iterations are fine";
    const std::string count("\x02\x03\x01\x00\x00", 5);
    ASSERT_EQ(data.compare(data.size() - 5, 5, count), 0) << "the integrity check ends the file";
    data.replace(data.size() - 5, 5, std::string("\x02\x03\x7f\xff\xff", 5));
    const double start = vpltest::ThreadSeconds();
    EXPECT_EQ(TImported(data, u"secret").store, nullptr);
    EXPECT_LT(vpltest::ThreadSeconds() - start, 1.0);
}

TEST_F(PfxSigning, ContextOutlivesItsClosedStore) {
    std::string data = ReadFile(Path("default.pfx"));
    CRYPT_DATA_BLOB blob{uint32_t(data.size()), reinterpret_cast<uint8_t*>(data.data())};
    HCERTSTORE store = PFXImportCertStore(&blob, u"secret", CRYPT_USER_KEYSET);
    ASSERT_NE(store, nullptr);
    PCCERT_CONTEXT cert = CertEnumCertificatesInStore(store, nullptr);
    ASSERT_NE(cert, nullptr);
    EXPECT_EQ(CertEnumCertificatesInStore(store, CertEnumCertificatesInStore(store, nullptr)),
              nullptr);
    EXPECT_FALSE(CertCloseStore(store, CERT_CLOSE_STORE_CHECK_FLAG)) << "a context is held";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cert->pbCertEncoded), cert->cbCertEncoded),
              Der("cert.pem"));
    CRYPT_SIGN_MESSAGE_PARA para = ParaFor(&cert, szOID_RSA_SHA1RSA);
    EXPECT_TRUE(Sign(para, false, "abc").has_value());
    EXPECT_TRUE(CertFreeCertificateContext(cert));
}

TEST_F(PfxSigning, KeyPropertyGivesItsRecord) {
    TImported got(ReadFile(Path("default.pfx")), u"secret");
    ASSERT_NE(got.signer, nullptr);
    uint32_t size = 0;
    ASSERT_TRUE(CertGetCertificateContextProperty(got.signer, CERT_KEY_PROV_INFO_PROP_ID, nullptr,
                                                  &size));
    EXPECT_EQ(size, sizeof(CRYPT_KEY_PROV_INFO));
    CRYPT_KEY_PROV_INFO info;
    uint32_t small = size - 1;
    EXPECT_FALSE(CertGetCertificateContextProperty(got.signer, CERT_KEY_PROV_INFO_PROP_ID, &info,
                                                   &small));
    EXPECT_EQ(small, size);
    ASSERT_TRUE(CertGetCertificateContextProperty(got.signer, CERT_KEY_PROV_INFO_PROP_ID, &info,
                                                  &size));
    EXPECT_EQ(info.dwKeySpec, AT_KEYEXCHANGE);
    EXPECT_FALSE(CertGetCertificateContextProperty(got.signer, 3, nullptr, &size))
        << "no other property is kept";
}

// "12345678901234567890" stands for the 20-byte digest a signer embeds.
TEST_F(PfxSigning, EmbeddedMessageVerifiesWithItsDigestIdentifier) {
    TImported got(ReadFile(Path("legacy.pfx")), u"secret");
    ASSERT_NE(got.signer, nullptr);
    PCCERT_CONTEXT cert = got.signer;
    const std::string data = "12345678901234567890";
    const auto der = Sign(ParaFor(&cert, szOID_RSA_SHA1RSA), false, data);
    ASSERT_TRUE(der.has_value());
    ASSERT_GT(der->size(), 256u);
    EXPECT_EQ(uint8_t((*der)[0]), 0x30);

    const TMessage m = Layout(*der);
    EXPECT_EQ(m.certificates, 1);
    EXPECT_EQ(m.signedAttributes, 0);
    EXPECT_EQ(m.unsignedAttributes, 0);
    EXPECT_FALSE(m.crls);
    EXPECT_TRUE(m.content);
    EXPECT_EQ(m.digestSet, std::vector<std::string>{"1.2.840.113549.1.1.5"});
    EXPECT_EQ(m.signerDigest, "1.2.840.113549.1.1.5");

    WriteFile(Path("embedded.der"), *der);
    const auto verify = RunCommand({"openssl", "smime", "-verify", "-inform", "DER", "-noverify",
                                    "-binary", "-in", Path("embedded.der")});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_EQ(verify.out, data);
    const auto parse =
        RunCommand({"openssl", "asn1parse", "-inform", "DER", "-in", Path("embedded.der")});
    EXPECT_EQ(parse.exitCode, 0);
    EXPECT_EQ(parse.out.find("signingTime"), std::string::npos);
    EXPECT_EQ(parse.out.find("messageDigest"), std::string::npos);
    EXPECT_EQ(parse.out.find("SMIME Capabilities"), std::string::npos);
}

TEST_F(PfxSigning, DetachedMessageReadsContentInPieces) {
    TImported got(ReadFile(Path("default.pfx")), u"secret");
    ASSERT_NE(got.signer, nullptr);
    PCCERT_CONTEXT cert = got.signer;
    const CRYPT_SIGN_MESSAGE_PARA para = ParaFor(&cert, szOID_OIWSEC_sha1);
    const std::string data = RandomBytes(100003, 11);

    size_t at = 0;
    std::vector<uint32_t> pieces;
    const TCryptSignContentReader read = [&](uint8_t* Buffer, uint32_t Count) {
        pieces.push_back(Count);
        std::memcpy(Buffer, data.data() + at, Count);
        at += Count;
        return true;
    };
    uint32_t size = 0;
    ASSERT_TRUE(CryptSignMessage(&para, true, data.size(), read, nullptr, &size));
    EXPECT_TRUE(pieces.empty()) << "the size query reads nothing";
    std::string der(size, '\0');
    uint32_t small = size - 1;
    EXPECT_FALSE(CryptSignMessage(&para, true, data.size(), read,
                                  reinterpret_cast<uint8_t*>(der.data()), &small));
    EXPECT_EQ(small, size);
    pieces.clear();
    at = 0;
    ASSERT_TRUE(CryptSignMessage(&para, true, data.size(), read,
                                 reinterpret_cast<uint8_t*>(der.data()), &size));
    der.resize(size);
    ASSERT_EQ(pieces.size(), 13u);
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
        EXPECT_EQ(pieces[i], CRYPT_SIGN_PIECE);
    EXPECT_EQ(pieces.back(), 100003u % CRYPT_SIGN_PIECE);

    const TMessage m = Layout(der);
    EXPECT_EQ(m.certificates, 1);
    EXPECT_EQ(m.signedAttributes, 0);
    EXPECT_FALSE(m.content);
    EXPECT_EQ(m.digestSet, std::vector<std::string>{"1.3.14.3.2.26"});
    EXPECT_EQ(m.signerDigest, "1.3.14.3.2.26");

    // The same content in blocks gives the same message.
    const uint8_t* blocks[] = {reinterpret_cast<const uint8_t*>(data.data()),
                               reinterpret_cast<const uint8_t*>(data.data()) + 5,
                               reinterpret_cast<const uint8_t*>(data.data()) + 5};
    const uint32_t sizes[] = {5, 0, uint32_t(data.size() - 5)};
    std::string fromBlocks(size, '\0');
    uint32_t blocksSize = size;
    ASSERT_TRUE(CryptSignMessage(&para, true, 3, blocks, sizes,
                                 reinterpret_cast<uint8_t*>(fromBlocks.data()), &blocksSize));
    EXPECT_EQ(fromBlocks, der);

    WriteFile(Path("detached.der"), der);
    WriteFile(Path("content.bin"), data);
    auto verify = [&] {
        return RunCommand({"openssl", "smime", "-verify", "-inform", "DER", "-noverify", "-binary",
                           "-in", Path("detached.der"), "-content", Path("content.bin"), "-out",
                           "/dev/null"});
    };
    const auto good = verify();
    EXPECT_EQ(good.exitCode, 0) << good.err;
    std::string changed = data;
    changed[50000] ^= 1;
    WriteFile(Path("content.bin"), changed);
    EXPECT_NE(verify().exitCode, 0) << "a changed byte fails the signature";
}

// SHA-256: the signer info carries the content type and the content's
// digest as signed attributes, and the key signs those; the message
// verifies over its content, detached or embedded, and a changed byte fails
// it.
TEST_F(PfxSigning, Sha256MessageSignsItsAttributes) {
    TImported got(ReadFile(Path("default.pfx")), u"secret");
    ASSERT_NE(got.signer, nullptr);
    PCCERT_CONTEXT cert = got.signer;
    const CRYPT_SIGN_MESSAGE_PARA para = ParaFor(&cert, szOID_NIST_sha256);
    const std::string data = RandomBytes(20000, 13);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    ASSERT_EQ(EVP_Digest(data.data(), data.size(), md, &mdLen, EVP_sha256(), nullptr), 1);
    for (const bool detached : {true, false}) {
        SCOPED_TRACE(detached ? "detached" : "embedded");
        const auto der = Sign(para, detached, data);
        ASSERT_TRUE(der.has_value());
        const TMessage m = Layout(*der);
        EXPECT_EQ(m.certificates, 1);
        EXPECT_EQ(m.signedAttributes, 2);
        EXPECT_EQ(m.unsignedAttributes, 0);
        EXPECT_EQ(m.content, !detached);
        EXPECT_EQ(m.digestSet, std::vector<std::string>{szOID_NIST_sha256});
        EXPECT_EQ(m.signerDigest, szOID_NIST_sha256);
        EXPECT_EQ(m.messageDigest, std::string(reinterpret_cast<char*>(md), mdLen));

        WriteFile(Path("sha256.der"), *der);
        WriteFile(Path("sha256.bin"), data);
        std::vector<std::string> verify = {
            "openssl", "cms", "-verify",          "-inform", "DER",      "-noverify",
            "-binary", "-in", Path("sha256.der"), "-out",    "/dev/null"};
        if (detached) {
            verify.push_back("-content");
            verify.push_back(Path("sha256.bin"));
        }
        const auto good = RunCommand(verify);
        EXPECT_EQ(good.exitCode, 0) << good.err;
        if (detached) {
            std::string changed = data;
            changed[12345] ^= 1;
            WriteFile(Path("sha256.bin"), changed);
            EXPECT_NE(RunCommand(verify).exitCode, 0) << "a changed byte fails the signature";
        }
    }
}

TEST_F(PfxSigning, SigningRefusesWhatItCannotWrite) {
    TImported got(ReadFile(Path("default.pfx")), u"secret");
    TImported certOnly(ReadFile(Path("certonly.pfx")), u"secret");
    ASSERT_NE(got.signer, nullptr);
    ASSERT_NE(certOnly.store, nullptr);
    PCCERT_CONTEXT cert = got.signer;
    PCCERT_CONTEXT keyless = CertEnumCertificatesInStore(certOnly.store, nullptr);
    const struct {
        const char* name;
        void (*change)(CRYPT_SIGN_MESSAGE_PARA&);
    } cases[] = {
        {"record size", [](CRYPT_SIGN_MESSAGE_PARA& p) { p.cbSize = 0; }},
        {"no PKCS #7 encoding", [](CRYPT_SIGN_MESSAGE_PARA& p) { p.dwMsgEncodingType = 1; }},
        {"no hash algorithm", [](CRYPT_SIGN_MESSAGE_PARA& p) { p.HashAlgorithm.pszObjId = nullptr; }},
        {"MD5", [](CRYPT_SIGN_MESSAGE_PARA& p) { p.HashAlgorithm.pszObjId = "1.2.840.113549.2.5"; }},
        {"signed attributes", [](CRYPT_SIGN_MESSAGE_PARA& p) { p.cAuthAttr = 1; }},
        {"unsigned attributes", [](CRYPT_SIGN_MESSAGE_PARA& p) { p.cUnauthAttr = 1; }},
        {"CRLs", [](CRYPT_SIGN_MESSAGE_PARA& p) { p.cMsgCrl = 1; }},
        {"flags", [](CRYPT_SIGN_MESSAGE_PARA& p) { p.dwFlags = 1; }},
        {"no signer", [](CRYPT_SIGN_MESSAGE_PARA& p) { p.pSigningCert = nullptr; }},
        {"certificates missing", [](CRYPT_SIGN_MESSAGE_PARA& p) { p.rgpMsgCert = nullptr; }},
    };
    for (const auto& c : cases) {
        CRYPT_SIGN_MESSAGE_PARA para = ParaFor(&cert, szOID_RSA_SHA1RSA);
        c.change(para);
        EXPECT_FALSE(Sign(para, false, "data").has_value()) << c.name;
    }
    EXPECT_TRUE(Sign(ParaFor(&cert, szOID_RSA_SHA1RSA), false, "data").has_value());
    EXPECT_FALSE(Sign(ParaFor(&keyless, szOID_RSA_SHA1RSA), false, "data").has_value())
        << "a certificate without key";
    CertFreeCertificateContext(keyless);

    const CRYPT_SIGN_MESSAGE_PARA para = ParaFor(&cert, szOID_OIWSEC_sha1);
    uint8_t out[4096];
    uint32_t size = sizeof out;
    EXPECT_FALSE(CryptSignMessage(&para, true, 20000,
                                  [](uint8_t*, uint32_t) { return false; }, out, &size))
        << "content that cannot be read";
    EXPECT_FALSE(CryptSignMessage(&para, true, 0, nullptr, nullptr, out, nullptr));
}

}  // namespace
}  // namespace velmo
