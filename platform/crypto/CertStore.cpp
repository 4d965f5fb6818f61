#include "platform/crypto/CertStore.h"

namespace velmo {

bool PFXIsPFXBlob(const CRYPT_DATA_BLOB*) { return false; }

HCERTSTORE PFXImportCertStore(const CRYPT_DATA_BLOB*, const char16_t*, uint32_t) { return nullptr; }

PCCERT_CONTEXT CertEnumCertificatesInStore(HCERTSTORE, PCCERT_CONTEXT) { return nullptr; }

bool CertGetCertificateContextProperty(PCCERT_CONTEXT, uint32_t, void*, uint32_t*) { return false; }

bool CertFreeCertificateContext(PCCERT_CONTEXT) { return false; }

bool CertCloseStore(HCERTSTORE, uint32_t) { return false; }

bool CryptSignMessage(const CRYPT_SIGN_MESSAGE_PARA*, bool, uint32_t, const uint8_t* const[],
                      const uint32_t[], uint8_t*, uint32_t*) {
    return false;
}

bool CryptSignMessage(const CRYPT_SIGN_MESSAGE_PARA*, bool, uint64_t,
                      const TCryptSignContentReader&, uint8_t*, uint32_t*) {
    return false;
}

}  // namespace velmo
