// The certificate-store and message-signing calls the engine makes to sign
// PDF files with a key from a PFX (PKCS #12) file, over OpenSSL's libcrypto.
//
// A PFX blob is imported into a store held in memory; the store lists its
// certificates in file order, each with the private key that matches it, if
// any. Contexts handed out by the enumeration stay valid until freed, also
// after the store has been closed.
//
// A signed message is a DER-encoded PKCS #7 signed-data message with the
// signer's certificate as the only certificate and no revocation lists. With
// SHA-256 the signer info carries signed attributes (the content type and
// the content's digest) and the key signs those, as verifiers of current
// signatures expect; with SHA-1 the content's digest is signed directly, no
// attributes, the form older readers of embedded signatures know.
#pragma once

#include "platform/crypto/CryptoApi.h"

#include <cstdint>
#include <functional>

namespace velmo {

using HCERTSTORE = struct TCertStore*;

constexpr uint32_t X509_ASN_ENCODING = 0x00000001u;
constexpr uint32_t PKCS_7_ASN_ENCODING = 0x00010000u;

// Import flags. The key-set flags tell where a key would be kept; keys stay
// in memory here, so both are accepted and make no difference.
constexpr uint32_t CRYPT_EXPORTABLE = 0x00000001u;
constexpr uint32_t CRYPT_USER_PROTECTED = 0x00000002u;
constexpr uint32_t CRYPT_USER_KEYSET = 0x00001000u;
// CRYPT_MACHINE_KEYSET (0x20) comes with the hashing calls.

// Certificate properties: the key provider's information, present when the
// certificate has a private key.
constexpr uint32_t CERT_KEY_PROV_INFO_PROP_ID = 2;

constexpr uint32_t AT_KEYEXCHANGE = 1;

constexpr uint32_t CERT_CLOSE_STORE_FORCE_FLAG = 0x00000001u;
constexpr uint32_t CERT_CLOSE_STORE_CHECK_FLAG = 0x00000002u;

// Algorithm identifiers accepted as the signing hash algorithm. The two
// SHA-1 ones both sign with SHA-1 and no attributes; the identifier given is
// the one written into the message. SHA-256 signs with signed attributes.
inline constexpr const char* szOID_OIWSEC_sha1 = "1.3.14.3.2.26";
inline constexpr const char* szOID_RSA_SHA1RSA = "1.2.840.113549.1.1.5";
inline constexpr const char* szOID_NIST_sha256 = "2.16.840.1.101.3.4.2.1";

struct CRYPT_DATA_BLOB {
    uint32_t cbData = 0;
    uint8_t* pbData = nullptr;
};
using CRYPT_OBJID_BLOB = CRYPT_DATA_BLOB;

struct CERT_CONTEXT {
    uint32_t dwCertEncodingType = 0;
    const uint8_t* pbCertEncoded = nullptr;  // the certificate's DER bytes
    uint32_t cbCertEncoded = 0;
    HCERTSTORE hCertStore = nullptr;
};
using PCCERT_CONTEXT = const CERT_CONTEXT*;

// What CERT_KEY_PROV_INFO_PROP_ID gives. The key has no container of its
// own: the names are empty.
struct CRYPT_KEY_PROV_INFO {
    const char16_t* pwszContainerName = nullptr;
    const char16_t* pwszProvName = nullptr;
    uint32_t dwProvType = 0;
    uint32_t dwFlags = 0;
    uint32_t cProvParam = 0;
    void* rgProvParam = nullptr;
    uint32_t dwKeySpec = 0;
};

struct CRYPT_ALGORITHM_IDENTIFIER {
    const char* pszObjId = nullptr;
    CRYPT_OBJID_BLOB Parameters;
};

// The size of the record as callers set it in cbSize: the record's fields up
// to dwInnerContentType counted with 4-byte pointers. sizeof the record is
// accepted as well.
constexpr uint32_t CRYPT_SIGN_MESSAGE_PARA_SIZE = 68;

struct CRYPT_SIGN_MESSAGE_PARA {
    uint32_t cbSize = 0;
    uint32_t dwMsgEncodingType = 0;
    PCCERT_CONTEXT pSigningCert = nullptr;
    CRYPT_ALGORITHM_IDENTIFIER HashAlgorithm;
    void* pvHashAuxInfo = nullptr;
    uint32_t cMsgCert = 0;
    PCCERT_CONTEXT* rgpMsgCert = nullptr;
    uint32_t cMsgCrl = 0;
    void** rgpMsgCrl = nullptr;
    uint32_t cAuthAttr = 0;
    void* rgAuthAttr = nullptr;
    uint32_t cUnauthAttr = 0;
    void* rgUnauthAttr = nullptr;
    uint32_t dwFlags = 0;
    uint32_t dwInnerContentType = 0;
};

// Whether the bytes decode as a PFX structure (nothing is decrypted).
bool PFXIsPFXBlob(const CRYPT_DATA_BLOB* pPFX);

// Imports the certificates and keys of a PFX blob into a new store; null when
// the blob does not decode, the password fails the integrity check, or a
// protected part cannot be decrypted. Password: UTF-16, may be null (no
// password). An empty password also tries the blob made with none; a
// password with characters beyond ASCII also tries the form older writers
// made of it.
HCERTSTORE PFXImportCertStore(const CRYPT_DATA_BLOB* pPFX, const char16_t* szPassword,
                              uint32_t dwFlags);

// The certificate after pPrevCertContext (null: the first), in file order;
// null after the last. pPrevCertContext is freed by the call.
PCCERT_CONTEXT CertEnumCertificatesInStore(HCERTSTORE hCertStore, PCCERT_CONTEXT pPrevCertContext);

// A property of a certificate. pvData null asks for the length only; a
// buffer that is too small fails and reports the length needed. False when
// the certificate has not got the property.
bool CertGetCertificateContextProperty(PCCERT_CONTEXT pCertContext, uint32_t dwPropId,
                                       void* pvData, uint32_t* pcbData);

bool CertFreeCertificateContext(PCCERT_CONTEXT pCertContext);

// Closes the store handle; its certificates stay until their contexts are
// freed. With CERT_CLOSE_STORE_CHECK_FLAG, false when contexts are still held.
bool CertCloseStore(HCERTSTORE hCertStore, uint32_t dwFlags);

// Signs the content held in cToBeSigned blocks (joined in order) with the
// private key of pSignPara->pSigningCert. The hash algorithm must be one of
// the identifiers above; the message holds the certificates of rgpMsgCert;
// CRLs, caller's attributes and flags are not supported (a non-zero count
// fails). Detached: the content is left out of the message.
// pbSignedBlob null asks for the size only (no signing); the size may be
// larger than the message, whose real size the second call reports.
bool CryptSignMessage(const CRYPT_SIGN_MESSAGE_PARA* pSignPara, bool fDetachedSignature,
                      uint32_t cToBeSigned, const uint8_t* const rgpbToBeSigned[],
                      const uint32_t rgcbToBeSigned[], uint8_t* pbSignedBlob,
                      uint32_t* pcbSignedBlob);

// Content handed over in pieces: fills Buffer with the next Count bytes of
// the content (Count is at most CRYPT_SIGN_PIECE); false when they cannot be
// read, which fails the signing.
using TCryptSignContentReader = std::function<bool(uint8_t* Buffer, uint32_t Count)>;
constexpr uint32_t CRYPT_SIGN_PIECE = 8000;

// As above, for content of ContentLength bytes read in order through
// ReadContent, so that a large file is never held in memory when the
// signature is detached. A size query reads nothing.
bool CryptSignMessage(const CRYPT_SIGN_MESSAGE_PARA* pSignPara, bool fDetachedSignature,
                      uint64_t ContentLength, const TCryptSignContentReader& ReadContent,
                      uint8_t* pbSignedBlob, uint32_t* pcbSignedBlob);

}  // namespace velmo
