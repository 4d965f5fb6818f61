// Files of the signing tests: a PFX file made with libcrypto (a self-signed
// certificate with its RSA key, or the certificate alone), a tiny BMP image,
// and the text of one object of a signed file.
#pragma once

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "tests/direct/DAFiles.h"

namespace signtest {

// One page, no form.
inline std::string OnePage() {
    return datest::ClassicFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
}

// PKCS #12 bytes: a self-signed certificate with its 2048-bit key (WithKey),
// or the certificate alone; empty when libcrypto fails.
inline std::string MakePFX(const char* Password, bool WithKey) {
    // One key for every file of a run: making one is slow under the
    // sanitizers.
    static EVP_PKEY* key = EVP_RSA_gen(2048);
    if (!key) return {};
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Signing Test"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    PKCS12* p12 = WithKey
                      ? PKCS12_create(Password, "signer", key, cert, nullptr, 0, 0, 0, 0, 0)
                      : PKCS12_create(Password, "signer", nullptr, cert, nullptr, 0, 0, 0, 0, 0);
    std::string out;
    if (p12) {
        unsigned char* der = nullptr;
        const int len = i2d_PKCS12(p12, &der);
        if (len > 0) out.assign(reinterpret_cast<char*>(der), static_cast<size_t>(len));
        OPENSSL_free(der);
        PKCS12_free(p12);
    }
    X509_free(cert);
    return out;
}

// A 2 x 2 24-bit BMP file.
inline std::string TinyBMP() {
    auto le32 = [](uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    auto le16 = [](uint16_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    const std::string pixels = std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00", 8) +
                               std::string("\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 8);
    std::string info = le32(40) + le32(2) + le32(2) + le16(1) + le16(24) + le32(0) +
                       le32(static_cast<uint32_t>(pixels.size())) + le32(2835) + le32(2835) +
                       le32(0) + le32(0);
    const uint32_t offset = 14 + static_cast<uint32_t>(info.size());
    return "BM" + le32(offset + static_cast<uint32_t>(pixels.size())) + le32(0) + le32(offset) +
           info + pixels;
}

// The text of object Num of the file in Bytes (its newest version).
inline std::string ObjectText(const std::string& Bytes, int32_t Num) {
    velmo::TPDFMemorySource source(Bytes);
    velmo::TSmartPDFReader reader(source);
    return reader.ErrorCode() == velmo::ecNone ? reader.GetObjectSource(Num) : std::string();
}

// The number in front of " 0 obj" of the last object whose text holds
// Needle, -1 when none does.
inline int32_t LastObjectWith(const std::string& Bytes, std::string_view Needle) {
    const size_t at = Bytes.rfind(Needle);
    if (at == std::string::npos) return -1;
    const size_t obj = Bytes.rfind(" 0 obj", at);
    if (obj == std::string::npos) return -1;
    size_t start = Bytes.rfind('\n', obj);
    start = start == std::string::npos ? 0 : start + 1;
    return static_cast<int32_t>(std::stol(Bytes.substr(start, obj - start)));
}

}  // namespace signtest
