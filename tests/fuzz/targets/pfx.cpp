// PFX bytes through the import: the first byte of the input picks the
// password (a word, empty, none, or one with an accent), the rest is the
// file. A blob the check refuses is still handed to the import, which must
// refuse it too. Every certificate is enumerated; the first with a private
// key signs a short text embedded with SHA-1, detached with SHA-1 and
// detached with SHA-256 (signed attributes), and each message that comes out
// decodes as PKCS #7 signed data no longer than its size query said.
#include <cstdlib>
#include <string>
#include <string_view>

#include <openssl/objects.h>
#include <openssl/pkcs7.h>

#include "platform/crypto/CertStore.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

void SignWith(PCCERT_CONTEXT Cert, bool Detached, const char* Oid) {
    PCCERT_CONTEXT certs[] = {Cert};
    CRYPT_SIGN_MESSAGE_PARA para;
    para.cbSize = CRYPT_SIGN_MESSAGE_PARA_SIZE;
    para.dwMsgEncodingType = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
    para.pSigningCert = Cert;
    para.HashAlgorithm.pszObjId = Oid;
    para.cMsgCert = 1;
    para.rgpMsgCert = certs;
    static const char text[] = "12345678901234567890";
    const uint8_t* blocks[] = {reinterpret_cast<const uint8_t*>(text)};
    const uint32_t sizes[] = {20};
    uint32_t size = 0;
    if (!CryptSignMessage(&para, Detached, 1, blocks, sizes, nullptr, &size))
        return;
    if (size == 0 || size > (1u << 20))
        std::abort();
    std::string out(size, '\0');
    uint32_t got = size;
    if (!CryptSignMessage(&para, Detached, 1, blocks, sizes,
                          reinterpret_cast<uint8_t*>(out.data()), &got))
        return;
    if (got == 0 || got > size)
        std::abort();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(out.data());
    PKCS7* p7 = d2i_PKCS7(nullptr, &p, long(got));
    if (!p7 || !PKCS7_type_is_signed(p7) || PKCS7_get_detached(p7) != Detached)
        std::abort();
    PKCS7_free(p7);
}

void Pfx(std::string_view Data) {
    if (Data.empty())
        return;
    static const char16_t* const passwords[] = {u"secret", u"", nullptr, u"cl\u00e9"};
    const char16_t* password = passwords[static_cast<unsigned char>(Data[0]) % 4];
    std::string bytes(Data.substr(1));
    CRYPT_DATA_BLOB blob{uint32_t(bytes.size()), reinterpret_cast<uint8_t*>(bytes.data())};
    const bool isPfx = PFXIsPFXBlob(&blob);
    HCERTSTORE store = PFXImportCertStore(&blob, password, CRYPT_USER_KEYSET);
    if (!store)
        return;
    if (!isPfx)
        std::abort();
    PCCERT_CONTEXT signer = nullptr;
    for (PCCERT_CONTEXT c = nullptr; (c = CertEnumCertificatesInStore(store, c));) {
        if (c->hCertStore != store || !c->pbCertEncoded || c->cbCertEncoded == 0)
            std::abort();
        uint32_t size = 0;
        if (CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size)) {
            signer = c;
            break;
        }
    }
    if (!CertCloseStore(store, 0))
        std::abort();
    if (!signer)
        return;
    SignWith(signer, false, szOID_RSA_SHA1RSA);
    SignWith(signer, true, szOID_OIWSEC_sha1);
    SignWith(signer, true, szOID_NIST_sha256);
    if (!CertFreeCertificateContext(signer))
        std::abort();
}

}  // namespace

VPL_FUZZ_TARGET(pfx, Pfx);

}  // namespace velmo::fuzz
