#include "core/Digests.h"

#include <algorithm>
#include <vector>

#include "platform/crypto/CryptoApi.h"
#include "platform/crypto/CryptoLibrary.h"

namespace velmo {

void RequireCryptoLibrary() {
    if (CryptoApi() == nullptr)
        throw EVelmoError("libcrypto cannot be loaded", ekLibraryMissing);
}

TDCP_evphash::~TDCP_evphash() { vcrypto::EVP_MD_CTX_free(FContext); }

void TDCP_evphash::Burn() {
    if (FContext)
        vcrypto::EVP_MD_CTX_reset(FContext);
    fInitialized = false;
}

void TDCP_evphash::InitWith(const EVP_MD* Md) {
    Burn();
    RequireCryptoLibrary();
    if (!FContext)
        FContext = vcrypto::EVP_MD_CTX_new();
    if (!FContext || vcrypto::EVP_DigestInit_ex(FContext, Md, nullptr) != 1)
        throw std::bad_alloc();
    fInitialized = true;
}

void TDCP_evphash::Update(const void* Buffer, size_t Size) {
    if (!fInitialized)
        throw EDCP_hash();
    if (Size > 0)
        vcrypto::EVP_DigestUpdate(FContext, Buffer, Size);
}

void TDCP_evphash::Final(void* Digest) {
    if (!fInitialized)
        throw EDCP_hash();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    vcrypto::EVP_DigestFinal_ex(FContext, out, &len);
    std::copy_n(out, std::min<size_t>(len, HashSize()), static_cast<unsigned char*>(Digest));
    vcrypto::OPENSSL_cleanse(out, sizeof out);
    Burn();
}

void TDCP_sha256::Init() { InitWith(vcrypto::EVP_sha256()); }
void TDCP_sha384::Init() { InitWith(vcrypto::EVP_sha384()); }
void TDCP_sha512::Init() { InitWith(vcrypto::EVP_sha512()); }

namespace {

template <class THash, class TDigest>
void OneShot(std::string_view Data, TDigest& Digest) {
    THash h;
    h.Init();
    if (!Data.empty())
        h.Update(Data.data(), Data.size());
    h.Final(Digest.data());
}

}  // namespace

void SHA256OfBytes(std::string_view Data, TSHA256Digest& Digest) {
    OneShot<TDCP_sha256>(Data, Digest);
}
void SHA384OfBytes(std::string_view Data, TSHA384Digest& Digest) {
    OneShot<TDCP_sha384>(Data, Digest);
}
void SHA512OfBytes(std::string_view Data, TSHA512Digest& Digest) {
    OneShot<TDCP_sha512>(Data, Digest);
}

// MD5 of short strings is computed here rather than through the crypto
// library: a new document's file identifier is one, and asking the library
// would initialise it (configuration file, providers) in every process that
// makes a document, whether it encrypts or signs anything or not.
namespace {

constexpr uint32_t kMD5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kMD5Shifts[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void MD5Block(uint32_t State[4], const uint8_t* Block) {
    uint32_t M[16];
    for (int i = 0; i < 16; ++i)
        M[i] = uint32_t(Block[i * 4]) | uint32_t(Block[i * 4 + 1]) << 8 |
               uint32_t(Block[i * 4 + 2]) << 16 | uint32_t(Block[i * 4 + 3]) << 24;
    uint32_t A = State[0], B = State[1], C = State[2], D = State[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t F;
        int g;
        switch (i / 16) {
            case 0:
                F = (B & C) | (~B & D), g = i;
                break;
            case 1:
                F = (D & B) | (~D & C), g = (5 * i + 1) % 16;
                break;
            case 2:
                F = B ^ C ^ D, g = (3 * i + 5) % 16;
                break;
            default:
                F = C ^ (B | ~D), g = (7 * i) % 16;
                break;
        }
        const uint32_t T = A + F + kMD5Sines[i] + M[g];
        const int r = kMD5Shifts[i / 16][i % 4];
        A = D, D = C, C = B;
        B += (T << r) | (T >> (32 - r));
    }
    State[0] += A, State[1] += B, State[2] += C, State[3] += D;
}

}  // namespace

TMD5Digest MD5OfString(std::string_view S) {
    uint32_t State[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto* p = reinterpret_cast<const uint8_t*>(S.data());
    size_t n = S.size();
    for (; n >= 64; p += 64, n -= 64) MD5Block(State, p);
    // The tail, the 0x80 byte, zeros and the length in bits: one or two blocks.
    uint8_t Tail[128] = {};
    std::copy_n(p, n, Tail);
    Tail[n] = 0x80;
    const size_t Blocks = n + 9 <= 64 ? 1 : 2;
    const uint64_t Bits = uint64_t(S.size()) * 8;
    for (int i = 0; i < 8; ++i) Tail[Blocks * 64 - 8 + size_t(i)] = uint8_t(Bits >> (8 * i));
    for (size_t b = 0; b < Blocks; ++b) MD5Block(State, Tail + b * 64);
    TMD5Digest d{};
    for (int i = 0; i < 16; ++i) d[size_t(i)] = uint8_t(State[i / 4] >> (8 * (i % 4)));
    return d;
}

std::string MD5OfStream(TStream& Stream) {
    Stream.Seek(0, soBeginning);
    RequireCryptoLibrary();
    EVP_MD_CTX* ctx = vcrypto::EVP_MD_CTX_new();
    if (!ctx || vcrypto::EVP_DigestInit_ex(ctx, vcrypto::EVP_md5(), nullptr) != 1) {
        vcrypto::EVP_MD_CTX_free(ctx);
        return {};
    }
    // Digest piece by piece rather than loading the stream.
    std::vector<char> buf(1 << 16);
    int64_t total = 0;
    for (;;) {
        int64_t n = Stream.Read(buf.data(), int64_t(buf.size()));
        if (n <= 0)
            break;
        vcrypto::EVP_DigestUpdate(ctx, buf.data(), size_t(n));
        total += n;
    }
    std::string out;
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (vcrypto::EVP_DigestFinal_ex(ctx, d, &len) == 1 && total > 0)
        out.assign(reinterpret_cast<char*>(d), len);
    vcrypto::EVP_MD_CTX_free(ctx);
    return out;
}

std::string MD5DigestToHex(const TMD5Digest& Digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(32);
    for (uint8_t b : Digest) {
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
    return s;
}

std::string MD5DigestToString(const TMD5Digest& Digest) {
    return std::string(reinterpret_cast<const char*>(Digest.data()), Digest.size());
}

std::string SHA1OfStreamRanges(TStream& Stream, int64_t Length1, int64_t Start2, int64_t Length2) {
    std::string result;
    if (Length1 < 0 || Start2 < 0 || Length2 < 0)
        return result;
    HCRYPTPROV prov = nullptr;
    if (!CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL,
                              CRYPT_VERIFYCONTEXT | CRYPT_MACHINE_KEYSET))
        return result;
    HCRYPTHASH hash = nullptr;
    if (!CryptCreateHash(prov, CALG_SHA1, 0, 0, &hash)) {
        CryptReleaseContext(prov, 0);
        return result;
    }
    // The ranges cover a whole signed file: feed them in pieces.
    constexpr int64_t kPiece = 8000;
    char buf[kPiece];
    bool ok = true;
    auto feed = [&](int64_t start, int64_t length) {
        if (Stream.Seek(start, soBeginning) != start)
            ok = false;
        while (ok && length > 0) {
            int64_t n = std::min(length, kPiece);
            // A range that runs past the stream cannot give the signed digest.
            if (Stream.Read(buf, n) != n || !CryptHashData(hash, buf, uint32_t(n), 0))
                ok = false;
            length -= n;
        }
    };
    feed(0, Length1);
    if (Length2 > 0)
        feed(Start2, Length2);
    if (ok) {
        uint8_t value[20];
        uint32_t len = sizeof value;
        if (CryptGetHashParam(hash, HP_HASHVAL, value, &len, 0) && len == 20)
            result.assign(reinterpret_cast<char*>(value), 20);
    }
    CryptDestroyHash(hash);
    CryptReleaseContext(prov, 0);
    return result;
}

}  // namespace velmo
