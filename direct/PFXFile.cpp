#include "direct/PFXFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/FileHelpers.h"
#include "platform/files/Stream.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

// A PFX file is a few kilobytes; anything far larger is read as no PFX at
// all rather than held in memory.
constexpr int64_t kMaxPFXFileSize = int64_t{64} << 20;

std::string ReadWholeFile(const std::u16string& FileName) {
    try {
        auto f = CreateWideFileStream(FileName, fmOpenRead | fmShareDenyWrite);
        const int64_t size = f->Size();
        if (size < 0 || size > kMaxPFXFileSize) return "X";
        std::string data(static_cast<size_t>(size), '\0');
        if (size > 0) f->ReadBuffer(data.data(), size);
        return data;
    } catch (const EStreamError&) {
        return "X";
    }
}

}  // namespace

TVelmoPDFPFXFile::~TVelmoPDFPFXFile() { Clear(); }

void TVelmoPDFPFXFile::Clear() {
    if (FCertStore) CertCloseStore(FCertStore, 0);
    FCertStore = nullptr;
    if (FContext) CertFreeCertificateContext(FContext);
    FContext = nullptr;
}

TVelmoPDFSignerResult TVelmoPDFPFXFile::Open(const std::u16string& FileName,
                                             const std::string& Password, bool UseMachineKeyset) {
    Clear();
    std::string data = ReadWholeFile(FileName);
    CRYPT_DATA_BLOB blob;
    blob.cbData = static_cast<uint32_t>(data.size());
    blob.pbData = reinterpret_cast<uint8_t*>(data.data());
    if (!PFXIsPFXBlob(&blob)) return srBadFormat;
    const std::u16string password = AnsiToWide(Password);
    FCertStore = PFXImportCertStore(&blob, password.c_str(),
                                    UseMachineKeyset ? CRYPT_MACHINE_KEYSET : CRYPT_USER_KEYSET);
    if (!FCertStore) return srWrongPassword;
    PCCERT_CONTEXT cert = nullptr;
    while ((cert = CertEnumCertificatesInStore(FCertStore, cert)) != nullptr) {
        uint32_t size = 0;
        if (CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size)) {
            FContext = cert;  // kept: the enumeration stops here
            return srOkay;
        }
    }
    return srNoPrivateKey;
}

std::string TVelmoPDFPFXFile::SignData(const std::string& Data, const std::string& SubFilter) {
    if (Data.empty()) return {};
    size_t done = 0;
    return SignContent(
        Data.size(),
        [&](uint8_t* Buffer, uint32_t Count) {
            if (Count > Data.size() - done) return false;
            std::memcpy(Buffer, Data.data() + done, Count);
            done += Count;
            return true;
        },
        SubFilter);
}

std::string TVelmoPDFPFXFile::SignContent(uint64_t ContentLength,
                                          const TCryptSignContentReader& ReadContent,
                                          const std::string& SubFilter) {
    if (ContentLength == 0 || !FContext) return {};
    const bool detached = SubFilter == "adbe.pkcs7.detached";
    // A detached signature carries its own digest algorithm, so it takes
    // SHA-256; the sha1 sub-filter names its digest and keeps it.
    const char* oid = detached                         ? szOID_NIST_sha256
                      : SubFilter == "adbe.pkcs7.sha1" ? szOID_RSA_SHA1RSA
                                                       : nullptr;
    if (!oid) return {};
    CRYPT_SIGN_MESSAGE_PARA para;
    para.cbSize = CRYPT_SIGN_MESSAGE_PARA_SIZE;
    para.dwMsgEncodingType = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
    para.pSigningCert = FContext;
    para.HashAlgorithm.pszObjId = oid;
    para.cMsgCert = 1;
    PCCERT_CONTEXT certs[1] = {FContext};
    para.rgpMsgCert = certs;
    uint32_t size = 0;
    if (!CryptSignMessage(&para, detached, ContentLength, ReadContent, nullptr, &size) || size == 0)
        return {};
    std::string out(size, '\0');
    if (!CryptSignMessage(&para, detached, ContentLength, ReadContent,
                          reinterpret_cast<uint8_t*>(out.data()), &size))
        return {};
    out.resize(std::min<size_t>(size, out.size()));
    return out;
}

}  // namespace velmo
