// A signing key imported from a PFX (PKCS #12) file: the certificate store
// of the file and the first certificate that has its private key, which
// signs data as a PKCS #7 signed-data message.
#pragma once

#include <cstdint>
#include <string>

#include "platform/crypto/CertStore.h"
#include "platform/crypto/CryptoApi.h"

namespace velmo {

enum TVelmoPDFSignerResult : uint8_t {
    srOkay,
    srFileNotFound,
    srCannotRead,
    srWrongPassword,
    srBadFormat,
    srNoPrivateKey,
};

class TVelmoPDFPFXFile {
public:
    TVelmoPDFPFXFile() = default;
    ~TVelmoPDFPFXFile();
    TVelmoPDFPFXFile(const TVelmoPDFPFXFile&) = delete;
    TVelmoPDFPFXFile& operator=(const TVelmoPDFPFXFile&) = delete;

    // Password: bytes of the ANSI code page. srBadFormat for data that is
    // no PFX file (an unreadable file counts as such), srWrongPassword when
    // the import fails, srNoPrivateKey when no certificate has its key.
    TVelmoPDFSignerResult Open(const std::u16string& FileName, const std::string& Password,
                               bool UseMachineKeyset);
    // The DER-encoded signed-data message over Data: for
    // "adbe.pkcs7.detached" SHA-256 with signed attributes and the content
    // left out; for "adbe.pkcs7.sha1" SHA-1 (written as
    // sha1WithRSAEncryption) with the content embedded. Empty for empty
    // Data, another sub-filter, no key or a failure.
    std::string SignData(const std::string& Data, const std::string& SubFilter);
    // The same over content of ContentLength bytes handed over in order by
    // ReadContent, so that a large file is never held in memory.
    std::string SignContent(uint64_t ContentLength, const TCryptSignContentReader& ReadContent,
                            const std::string& SubFilter);
    void Clear();

    bool HasKey() const { return FContext != nullptr; }

private:
    PCCERT_CONTEXT FContext = nullptr;
    HCERTSTORE FCertStore = nullptr;
};

}  // namespace velmo
