#include "platform/crypto/CertStore.h"

#include "platform/crypto/CryptoApi.h"
#include "platform/crypto/CryptoLibrary.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

struct TCertEntry : CERT_CONTEXT {
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;  // the private key matching the certificate, if any
    std::vector<uint8_t> der;
    size_t index = 0;
    int held = 0;  // contexts handed out and not yet freed
};

// The store lives while its handle is open or any of its contexts is held.
struct TCertStore {
    std::vector<std::unique_ptr<TCertEntry>> entries;
    std::vector<EVP_PKEY*> keys;
    bool open = true;
    int refs = 1;

    ~TCertStore() {
        for (auto& e : entries)
            vcrypto::X509_free(e->cert);
        for (EVP_PKEY* k : keys)
            vcrypto::EVP_PKEY_free(k);
    }
};

namespace {

// PFX files written with RC2 or 3DES need the legacy provider; loading it
// by hand stops the default one from loading by itself, so both are loaded.
// They are unloaded at exit, before the library's own clean-up, which would
// otherwise leave the legacy provider's context behind.
OSSL_PROVIDER* gDefaultProvider = nullptr;
OSSL_PROVIDER* gLegacyProvider = nullptr;

void LoadProviders() {
    static std::once_flag once;
    std::call_once(once, [] {
        gDefaultProvider = vcrypto::OSSL_PROVIDER_load(nullptr, "default");
        gLegacyProvider = vcrypto::OSSL_PROVIDER_load(nullptr, "legacy");
        std::atexit([] {
            if (gLegacyProvider)
                vcrypto::OSSL_PROVIDER_unload(gLegacyProvider);
            if (gDefaultProvider)
                vcrypto::OSSL_PROVIDER_unload(gDefaultProvider);
        });
    });
}

// Errors left by a failed step must not reach later, unrelated calls.
struct TErrorMark {
    TErrorMark() { vcrypto::ERR_set_mark(); }
    ~TErrorMark() { vcrypto::ERR_pop_to_mark(); }
};

// Key derivations take their iteration counts from the file. A hostile file
// could ask for billions; one import spends at most this many in all, which
// leaves room for several checks at the highest counts in common use.
constexpr uint64_t kIterationBudget = 4000000;
// Bags of a file, nested bags included, and the depth of nesting.
constexpr size_t kMaxBags = 4096;
constexpr int kMaxBagDepth = 8;
// A private-key operation grows with the cube of the key's size: a key far
// beyond any in use would make one signature take minutes. Such a key is not
// taken as the certificate's.
constexpr int kMaxKeyBits = 16384;

struct TImport {
    uint64_t budget = kIterationBudget;
    size_t bags = 0;
    std::vector<X509*> certs;  // file order
    std::vector<EVP_PKEY*> keys;

    ~TImport() {
        for (X509* c : certs)
            vcrypto::X509_free(c);
        for (EVP_PKEY* k : keys)
            vcrypto::EVP_PKEY_free(k);
    }

    bool Spend(uint64_t Iterations) {
        if (Iterations > budget)
            return false;
        budget -= Iterations;
        return true;
    }
};

bool IntegerValue(const ASN1_INTEGER* I, uint64_t* Value) {
    if (!I) {  // absent: the default of one iteration
        *Value = 1;
        return true;
    }
    return vcrypto::ASN1_INTEGER_get_uint64(Value, I) == 1;
}

// The iteration count of a password-based encryption algorithm: PBES2 with
// PBKDF2, or one of the PKCS #5 v1.5 and PKCS #12 schemes. False for
// anything else, which is then not tried.
bool PbeIterations(const X509_ALGOR* Alg, uint64_t* Iterations) {
    const ASN1_OBJECT* obj = nullptr;
    int ptype = 0;
    const void* pval = nullptr;
    vcrypto::X509_ALGOR_get0(&obj, &ptype, &pval, Alg);
    if (ptype != V_ASN1_SEQUENCE || !pval)
        return false;
    const auto* seq = static_cast<const ASN1_STRING*>(pval);
    const int nid = vcrypto::OBJ_obj2nid(obj);
    if (nid == NID_pbes2) {
        auto* p = static_cast<PBE2PARAM*>(vcrypto::ASN1_item_unpack(seq, vcrypto::PBE2PARAM_it()));
        if (!p)
            return false;
        bool ok = false;
        const ASN1_OBJECT* kobj = nullptr;
        int ktype = 0;
        const void* kval = nullptr;
        vcrypto::X509_ALGOR_get0(&kobj, &ktype, &kval, p->keyfunc);
        if (vcrypto::OBJ_obj2nid(kobj) == NID_id_pbkdf2 && ktype == V_ASN1_SEQUENCE && kval) {
            auto* k = static_cast<PBKDF2PARAM*>(vcrypto::ASN1_item_unpack(
                static_cast<const ASN1_STRING*>(kval), vcrypto::PBKDF2PARAM_it()));
            if (k) {
                ok = IntegerValue(k->iter, Iterations);
                vcrypto::PBKDF2PARAM_free(k);
            }
        }
        vcrypto::PBE2PARAM_free(p);
        return ok;
    }
    int cipher = 0, md = 0;
    if (!vcrypto::EVP_PBE_find(EVP_PBE_TYPE_OUTER, nid, &cipher, &md, nullptr))
        return false;
    auto* p = static_cast<PBEPARAM*>(vcrypto::ASN1_item_unpack(seq, vcrypto::PBEPARAM_it()));
    if (!p)
        return false;
    const bool ok = IntegerValue(p->iter, Iterations);
    vcrypto::PBEPARAM_free(p);
    return ok;
}

bool SpendFor(TImport& Out, const X509_ALGOR* Alg) {
    uint64_t iter = 0;
    return Alg && PbeIterations(Alg, &iter) && Out.Spend(iter);
}

bool AddBags(const STACK_OF(PKCS12_SAFEBAG) * Bags, const char* Pass, int PassLen, TImport& Out,
             int Depth) {
    if (!Bags || Depth > kMaxBagDepth)
        return false;
    for (int i = 0; i < vcrypto::StackCount(Bags); ++i) {
        if (++Out.bags > kMaxBags)
            return false;
        const PKCS12_SAFEBAG* bag = vcrypto::StackItem<const PKCS12_SAFEBAG>(Bags, i);
        switch (vcrypto::PKCS12_SAFEBAG_get_nid(bag)) {
            case NID_keyBag: {
                const PKCS8_PRIV_KEY_INFO* p8 = vcrypto::PKCS12_SAFEBAG_get0_p8inf(bag);
                EVP_PKEY* key = p8 ? vcrypto::EVP_PKCS82PKEY(p8) : nullptr;
                if (!key)
                    return false;
                Out.keys.push_back(key);
                break;
            }
            case NID_pkcs8ShroudedKeyBag: {
                const X509_SIG* sig = vcrypto::PKCS12_SAFEBAG_get0_pkcs8(bag);
                if (!sig)
                    return false;
                const X509_ALGOR* alg = nullptr;
                vcrypto::X509_SIG_get0(sig, &alg, nullptr);
                if (!SpendFor(Out, alg))
                    return false;
                PKCS8_PRIV_KEY_INFO* p8 = vcrypto::PKCS12_decrypt_skey(bag, Pass, PassLen);
                EVP_PKEY* key = p8 ? vcrypto::EVP_PKCS82PKEY(p8) : nullptr;
                vcrypto::PKCS8_PRIV_KEY_INFO_free(p8);
                if (!key)
                    return false;
                Out.keys.push_back(key);
                break;
            }
            case NID_certBag: {
                if (vcrypto::PKCS12_SAFEBAG_get_bag_nid(bag) != NID_x509Certificate)
                    break;  // other certificate kinds are not kept
                X509* cert = vcrypto::PKCS12_SAFEBAG_get1_cert(bag);
                if (!cert)
                    return false;
                Out.certs.push_back(cert);
                break;
            }
            case NID_safeContentsBag:
                if (!AddBags(vcrypto::PKCS12_SAFEBAG_get0_safes(bag), Pass, PassLen, Out,
                             Depth + 1))
                    return false;
                break;
            default:  // revocation lists, secrets: not kept
                break;
        }
    }
    return true;
}

// Every certificate and key of the file, decrypted with Pass.
bool ReadContents(PKCS12* P12, const char* Pass, int PassLen, TImport& Out) {
    STACK_OF(PKCS7)* safes = vcrypto::PKCS12_unpack_authsafes(P12);
    if (!safes)
        return false;
    bool ok = true;
    for (int i = 0; ok && i < vcrypto::StackCount(safes); ++i) {
        PKCS7* p7 = vcrypto::StackItem<PKCS7>(safes, i);
        STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
        if (vcrypto::OBJ_obj2nid(p7->type) == NID_pkcs7_data) {
            if (!p7->d.data) {  // the content is optional in the syntax
                ok = false;
                break;
            }
            bags = vcrypto::PKCS12_unpack_p7data(p7);
        } else if (vcrypto::OBJ_obj2nid(p7->type) == NID_pkcs7_encrypted) {
            const X509_ALGOR* alg = p7->d.encrypted && p7->d.encrypted->enc_data
                                        ? p7->d.encrypted->enc_data->algorithm
                                        : nullptr;
            if (!SpendFor(Out, alg)) {
                ok = false;
                break;
            }
            bags = vcrypto::PKCS12_unpack_p7encdata(p7, Pass, PassLen);
        } else {
            continue;  // parts sealed for a public key are not supported
        }
        ok = bags && AddBags(bags, Pass, PassLen, Out, 0);
        vcrypto::StackFree(bags, vcrypto::PKCS12_SAFEBAG_free);
    }
    vcrypto::StackFree(safes, vcrypto::PKCS7_free);
    return ok;
}

// The passwords to try, in order. nullopt stands for no password at all,
// which differs from the empty one in the key derivation.
std::vector<std::optional<std::string>> PasswordForms(const char16_t* Password) {
    std::vector<std::optional<std::string>> forms;
    auto add = [&](std::optional<std::string> f) {
        for (const auto& g : forms)
            if (g == f)
                return;
        forms.push_back(std::move(f));
    };
    if (!Password) {
        add(std::nullopt);
        add(std::string());
        return forms;
    }
    const std::u16string_view wide(Password);
    const std::string utf8 = Utf16ToUtf8(wide);
    add(utf8);
    if (wide.empty()) {
        add(std::nullopt);
        return forms;
    }
    bool ascii = true;
    bool latin1 = true;
    for (char16_t c : wide) {
        ascii = ascii && c < 0x80;
        latin1 = latin1 && c <= 0xFF;
    }
    if (ascii)
        return forms;
    // The characters as single bytes, as a writer working in Latin-1 hands
    // them over.
    if (latin1) {
        std::string bytes;
        for (char16_t c : wide)
            bytes += char(c);
        add(bytes);
    }
    // Each byte of the UTF-8 text taken as one character: the form older
    // writers made of a UTF-8 password.
    std::u16string widened;
    for (unsigned char b : utf8)
        widened += char16_t(b);
    add(Utf16ToUtf8(widened));
    return forms;
}

const char* PassPtr(const std::optional<std::string>& P) {
    return P ? P->c_str() : nullptr;
}
int PassLen(const std::optional<std::string>& P) {
    return P ? int(P->size()) : 0;
}

const TCertEntry* EntryOf(PCCERT_CONTEXT C) {
    return static_cast<const TCertEntry*>(C);
}

void ReleaseStoreRef(TCertStore* S) {
    if (--S->refs == 0)
        delete S;
}

}  // namespace

bool PFXIsPFXBlob(const CRYPT_DATA_BLOB* pPFX) {
    if (!pPFX || !pPFX->pbData || pPFX->cbData == 0 || pPFX->cbData > uint32_t(INT32_MAX))
        return false;
    TErrorMark mark;
    const unsigned char* p = pPFX->pbData;
    PKCS12* p12 = vcrypto::d2i_PKCS12(nullptr, &p, long(pPFX->cbData));
    vcrypto::PKCS12_free(p12);
    return p12 != nullptr;
}

HCERTSTORE PFXImportCertStore(const CRYPT_DATA_BLOB* pPFX, const char16_t* szPassword,
                              uint32_t dwFlags) {
    (void)dwFlags;  // key sets: keys are kept in memory only
    if (!pPFX || !pPFX->pbData || pPFX->cbData == 0 || pPFX->cbData > uint32_t(INT32_MAX))
        return nullptr;
    LoadProviders();
    TErrorMark mark;
    const unsigned char* p = pPFX->pbData;
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
        vcrypto::d2i_PKCS12(nullptr, &p, long(pPFX->cbData)), vcrypto::PKCS12_free);
    if (!p12)
        return nullptr;

    const auto forms = PasswordForms(szPassword);
    std::unique_ptr<TImport> got;
    if (vcrypto::PKCS12_mac_present(p12.get())) {
        const ASN1_INTEGER* macIter = nullptr;
        vcrypto::PKCS12_get0_mac(nullptr, nullptr, nullptr, &macIter, p12.get());
        uint64_t iter = 0;
        if (!IntegerValue(macIter, &iter))
            return nullptr;
        uint64_t budget = kIterationBudget;
        for (const auto& f : forms) {
            if (iter > budget)
                return nullptr;
            budget -= iter;
            if (vcrypto::PKCS12_verify_mac(p12.get(), PassPtr(f), PassLen(f)) != 1)
                continue;
            auto import = std::make_unique<TImport>();
            import->budget = budget;
            if (!ReadContents(p12.get(), PassPtr(f), PassLen(f), *import))
                return nullptr;
            got = std::move(import);
            break;
        }
    } else {
        // Without an integrity check, the password that decrypts everything.
        uint64_t budget = kIterationBudget;
        for (const auto& f : forms) {
            auto import = std::make_unique<TImport>();
            import->budget = budget;
            const bool ok = ReadContents(p12.get(), PassPtr(f), PassLen(f), *import);
            budget = import->budget;
            if (ok) {
                got = std::move(import);
                break;
            }
        }
    }
    if (!got)
        return nullptr;

    auto* store = new TCertStore;
    store->keys = std::move(got->keys);
    got->keys.clear();
    for (X509* cert : got->certs) {
        auto e = std::make_unique<TCertEntry>();
        e->cert = cert;
        const int len = vcrypto::i2d_X509(cert, nullptr);
        if (len > 0) {
            e->der.resize(size_t(len));
            unsigned char* out = e->der.data();
            vcrypto::i2d_X509(cert, &out);
        }
        for (EVP_PKEY* k : store->keys) {
            if (vcrypto::EVP_PKEY_get_bits(k) <= kMaxKeyBits &&
                vcrypto::X509_check_private_key(cert, k) == 1) {
                e->key = k;
                break;
            }
        }
        e->dwCertEncodingType = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
        e->pbCertEncoded = e->der.data();
        e->cbCertEncoded = uint32_t(e->der.size());
        e->hCertStore = store;
        e->index = store->entries.size();
        store->entries.push_back(std::move(e));
    }
    got->certs.clear();
    return store;
}

PCCERT_CONTEXT CertEnumCertificatesInStore(HCERTSTORE hCertStore, PCCERT_CONTEXT pPrevCertContext) {
    if (!hCertStore || !hCertStore->open)
        return nullptr;
    size_t next = 0;
    if (pPrevCertContext) {
        if (pPrevCertContext->hCertStore != hCertStore)
            return nullptr;
        next = EntryOf(pPrevCertContext)->index + 1;
        CertFreeCertificateContext(pPrevCertContext);
    }
    if (next >= hCertStore->entries.size())
        return nullptr;
    TCertEntry* e = hCertStore->entries[next].get();
    ++e->held;
    ++hCertStore->refs;
    return e;
}

bool CertGetCertificateContextProperty(PCCERT_CONTEXT pCertContext, uint32_t dwPropId,
                                       void* pvData, uint32_t* pcbData) {
    if (!pCertContext || !pcbData)
        return false;
    const TCertEntry* e = EntryOf(pCertContext);
    if (dwPropId != CERT_KEY_PROV_INFO_PROP_ID || !e->key)
        return false;
    constexpr uint32_t size = sizeof(CRYPT_KEY_PROV_INFO);
    if (!pvData) {
        *pcbData = size;
        return true;
    }
    if (*pcbData < size) {
        *pcbData = size;
        return false;
    }
    CRYPT_KEY_PROV_INFO info;
    info.pwszContainerName = u"";
    info.pwszProvName = u"";
    info.dwProvType = vcrypto::EVP_PKEY_is_a(e->key, "RSA") ? PROV_RSA_FULL : 0;
    info.dwKeySpec = AT_KEYEXCHANGE;
    std::memcpy(pvData, &info, size);
    *pcbData = size;
    return true;
}

bool CertFreeCertificateContext(PCCERT_CONTEXT pCertContext) {
    if (!pCertContext)
        return true;
    auto* e = const_cast<TCertEntry*>(EntryOf(pCertContext));
    if (e->held <= 0)
        return false;
    --e->held;
    ReleaseStoreRef(e->hCertStore);
    return true;
}

bool CertCloseStore(HCERTSTORE hCertStore, uint32_t dwFlags) {
    if (!hCertStore)
        return true;
    if (!hCertStore->open)
        return false;
    // Contexts still held keep the store alive even when forced, so none of
    // them is left pointing at freed memory.
    hCertStore->open = false;
    const bool pending = hCertStore->refs > 1;
    ReleaseStoreRef(hCertStore);
    return !(pending && (dwFlags & CERT_CLOSE_STORE_CHECK_FLAG));
}

namespace {

// The largest message this call returns: its size travels as 32 bits.
constexpr uint64_t kMaxMessage = 0xFFFFFFFFu;

struct TSigner {
    const TCertEntry* signer = nullptr;
    std::vector<const TCertEntry*> certs;
    std::string oid;
    const EVP_MD* md = nullptr;
    // Signed attributes carry the digest and the key signs them (SHA-256);
    // without, the key signs the content's digest (SHA-1).
    bool attributes = false;
};

bool CheckPara(const CRYPT_SIGN_MESSAGE_PARA* P, TSigner& S) {
    if (!P || (P->cbSize != CRYPT_SIGN_MESSAGE_PARA_SIZE && P->cbSize != sizeof(*P)))
        return false;
    if (!(P->dwMsgEncodingType & PKCS_7_ASN_ENCODING) || !P->pSigningCert ||
        !P->HashAlgorithm.pszObjId || P->pvHashAuxInfo || P->cMsgCrl || P->cAuthAttr ||
        P->cUnauthAttr || P->dwFlags || P->dwInnerContentType)
        return false;
    const std::string oid = P->HashAlgorithm.pszObjId;
    if (oid == szOID_NIST_sha256) {
        S.md = vcrypto::EVP_sha256();
        S.attributes = true;
    } else if (oid == szOID_OIWSEC_sha1 || oid == szOID_RSA_SHA1RSA) {
        S.md = vcrypto::EVP_sha1();
    } else {
        return false;
    }
    S.signer = EntryOf(P->pSigningCert);
    if (!S.signer->key || !S.signer->cert)
        return false;
    if (P->cMsgCert && !P->rgpMsgCert)
        return false;
    for (uint32_t i = 0; i < P->cMsgCert; ++i) {
        if (!P->rgpMsgCert[i])
            return false;
        S.certs.push_back(EntryOf(P->rgpMsgCert[i]));
    }
    S.oid = oid;
    return true;
}

using TPkcs7Ptr = std::unique_ptr<PKCS7, decltype(&PKCS7_free)>;

TPkcs7Ptr NoMessage() {
    return TPkcs7Ptr(nullptr, vcrypto::PKCS7_free);
}

// Hash (made with Md) signed with Key into Sig, which holds the key's
// largest signature and is cut to the real one.
bool SignHash(EVP_PKEY* Key, const EVP_MD* Md, const unsigned char* Hash, size_t HashLen,
              std::vector<uint8_t>& Sig) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> pctx(
        vcrypto::EVP_PKEY_CTX_new(Key, nullptr), vcrypto::EVP_PKEY_CTX_free);
    size_t len = Sig.size();
    if (!pctx || vcrypto::EVP_PKEY_sign_init(pctx.get()) != 1 ||
        vcrypto::EVP_PKEY_CTX_set_signature_md(pctx.get(), Md) != 1 ||
        vcrypto::EVP_PKEY_sign(pctx.get(), Sig.data(), &len, Hash, HashLen) != 1 ||
        len > Sig.size())
        return false;
    Sig.resize(len);
    return true;
}

// The signed-data message over content whose digest is Digest. Content null
// leaves it out (detached). With attributes the key signs their encoding,
// else the digest itself, and the digest identifiers are then replaced by
// the one asked for. Sizing: a signature of zeros of the key's largest size
// in place of a real one, for the size query.
TPkcs7Ptr BuildMessage(const TSigner& S, const std::string* Content, const unsigned char* Digest,
                       unsigned int DigestLen, bool Sizing) {
    TPkcs7Ptr p7(vcrypto::PKCS7_new(), vcrypto::PKCS7_free);
    if (!p7 || !vcrypto::PKCS7_set_type(p7.get(), NID_pkcs7_signed) ||
        !vcrypto::PKCS7_content_new(p7.get(), NID_pkcs7_data))
        return NoMessage();
    PKCS7_SIGNER_INFO* si =
        vcrypto::PKCS7_add_signature(p7.get(), S.signer->cert, S.signer->key, S.md);
    if (!si)
        return NoMessage();
    for (const TCertEntry* c : S.certs)
        if (!vcrypto::PKCS7_add_certificate(p7.get(), c->cert))
            return NoMessage();
    if (Content) {
        ASN1_OCTET_STRING* os = p7->d.sign->contents->d.data;
        if (!os ||
            !vcrypto::ASN1_OCTET_STRING_set(
                os, reinterpret_cast<const unsigned char*>(Content->data()), int(Content->size())))
            return NoMessage();
    } else if (!vcrypto::PKCS7_ctrl(p7.get(), PKCS7_OP_SET_DETACHED_SIGNATURE, 1, nullptr)) {
        return NoMessage();
    }

    // What the key signs: the digest of the signed attributes' encoding as a
    // SET OF, or the content's digest.
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int hashLen = DigestLen;
    if (DigestLen > sizeof hash)
        return NoMessage();
    std::memcpy(hash, Digest, DigestLen);
    if (S.attributes) {
        if (!vcrypto::PKCS7_add_attrib_content_type(si, nullptr) ||
            !vcrypto::PKCS7_add1_attrib_digest(si, Digest, int(DigestLen)))
            return NoMessage();
        unsigned char* der = nullptr;
        const int derLen = vcrypto::ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(si->auth_attr),
                                                  &der, vcrypto::PKCS7_ATTR_SIGN_it());
        const bool hashed = derLen > 0 && vcrypto::EVP_Digest(der, size_t(derLen), hash, &hashLen,
                                                              S.md, nullptr) == 1;
        vcrypto::CRYPTO_free(der, OPENSSL_FILE, OPENSSL_LINE);
        if (!hashed)
            return NoMessage();
    }
    const int sigMax = vcrypto::EVP_PKEY_get_size(S.signer->key);
    if (sigMax <= 0)
        return NoMessage();
    std::vector<uint8_t> sig(size_t(sigMax), 0);
    if (!Sizing && !SignHash(S.signer->key, S.md, hash, hashLen, sig))
        return NoMessage();
    if (!vcrypto::ASN1_OCTET_STRING_set(si->enc_digest, sig.data(), int(sig.size())))
        return NoMessage();
    if (S.attributes)
        return p7;

    // The digest identifiers, in the signer info and in the digest set.
    auto setOid = [&](X509_ALGOR* alg) {
        ASN1_OBJECT* obj = vcrypto::OBJ_txt2obj(S.oid.c_str(), 1);
        if (!obj)
            return false;
        if (!vcrypto::X509_ALGOR_set0(alg, obj, V_ASN1_NULL, nullptr)) {
            vcrypto::ASN1_OBJECT_free(obj);
            return false;
        }
        return true;
    };
    if (!setOid(si->digest_alg))
        return NoMessage();
    STACK_OF(X509_ALGOR)* mds = p7->d.sign->md_algs;
    for (int i = 0; i < vcrypto::StackCount(mds); ++i)
        if (!setOid(vcrypto::StackItem<X509_ALGOR>(mds, i)))
            return NoMessage();
    return p7;
}

bool SignContent(const CRYPT_SIGN_MESSAGE_PARA* pSignPara, bool Detached, uint64_t Length,
                 const TCryptSignContentReader& Read, uint8_t* Out, uint32_t* OutLen) {
    if (!OutLen)
        return false;
    TSigner s;
    if (!CheckPara(pSignPara, s))
        return false;
    if (!Detached && Length > kMaxMessage)
        return false;
    LoadProviders();
    TErrorMark mark;

    std::string content;
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    unsigned int digestLen = unsigned(vcrypto::EVP_MD_get_size(s.md));

    if (!Out) {
        // The size: the same message with a digest of zeros, a signature of
        // the key's largest size and zeros for embedded content; nothing is
        // read.
        if (!Detached)
            content.assign(size_t(Length), '\0');
    } else {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(vcrypto::EVP_MD_CTX_new(),
                                                                    vcrypto::EVP_MD_CTX_free);
        if (!md || vcrypto::EVP_DigestInit_ex(md.get(), s.md, nullptr) != 1)
            return false;
        uint8_t piece[CRYPT_SIGN_PIECE];
        for (uint64_t done = 0; done < Length;) {
            const uint32_t n = uint32_t(std::min<uint64_t>(CRYPT_SIGN_PIECE, Length - done));
            if (!Read || !Read(piece, n) || vcrypto::EVP_DigestUpdate(md.get(), piece, n) != 1)
                return false;
            if (!Detached)
                content.append(reinterpret_cast<const char*>(piece), n);
            done += n;
        }
        if (vcrypto::EVP_DigestFinal_ex(md.get(), digest, &digestLen) != 1)
            return false;
    }

    TPkcs7Ptr p7 = BuildMessage(s, Detached ? nullptr : &content, digest, digestLen, !Out);
    if (!p7)
        return false;
    const int len = vcrypto::i2d_PKCS7(p7.get(), nullptr);
    if (len <= 0)
        return false;
    if (!Out) {
        *OutLen = uint32_t(len);
        return true;
    }
    if (*OutLen < uint32_t(len)) {
        *OutLen = uint32_t(len);
        return false;
    }
    unsigned char* w = Out;
    if (vcrypto::i2d_PKCS7(p7.get(), &w) != len)
        return false;
    *OutLen = uint32_t(len);
    return true;
}

}  // namespace

bool CryptSignMessage(const CRYPT_SIGN_MESSAGE_PARA* pSignPara, bool fDetachedSignature,
                      uint32_t cToBeSigned, const uint8_t* const rgpbToBeSigned[],
                      const uint32_t rgcbToBeSigned[], uint8_t* pbSignedBlob,
                      uint32_t* pcbSignedBlob) {
    if (cToBeSigned && (!rgpbToBeSigned || !rgcbToBeSigned))
        return false;
    uint64_t total = 0;
    for (uint32_t i = 0; i < cToBeSigned; ++i) {
        if (rgcbToBeSigned[i] && !rgpbToBeSigned[i])
            return false;
        total += rgcbToBeSigned[i];
    }
    // The blocks handed over in order, in pieces.
    uint32_t block = 0;
    uint32_t offset = 0;
    TCryptSignContentReader read = [&](uint8_t* Buffer, uint32_t Count) {
        while (Count > 0) {
            while (block < cToBeSigned && offset == rgcbToBeSigned[block]) {
                ++block;
                offset = 0;
            }
            if (block >= cToBeSigned)
                return false;
            const uint32_t n = std::min(Count, rgcbToBeSigned[block] - offset);
            std::memcpy(Buffer, rgpbToBeSigned[block] + offset, n);
            Buffer += n;
            Count -= n;
            offset += n;
        }
        return true;
    };
    return SignContent(pSignPara, fDetachedSignature, total, read, pbSignedBlob, pcbSignedBlob);
}

bool CryptSignMessage(const CRYPT_SIGN_MESSAGE_PARA* pSignPara, bool fDetachedSignature,
                      uint64_t ContentLength, const TCryptSignContentReader& ReadContent,
                      uint8_t* pbSignedBlob, uint32_t* pcbSignedBlob) {
    return SignContent(pSignPara, fDetachedSignature, ContentLength, ReadContent, pbSignedBlob,
                       pcbSignedBlob);
}

}  // namespace velmo
