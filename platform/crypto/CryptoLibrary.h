// libcrypto, opened the first time a digest, a cipher or a certificate is
// asked for (random bytes come from the kernel, core/Random.h, unless it has
// no call for them). Linked, it would be mapped and relocated in every
// program that uses the engine (some 1.7 MB of memory and a millisecond at
// start), though most programs draw and read files that are not encrypted,
// and save without signing.
//
// Callers write vcrypto::EVP_DigestUpdate(...) where they would write
// EVP_DigestUpdate(...) (platform/modules/LibraryTable.h), and avoid the
// headers' macros and inline helpers that call the library by its own names
// (the stack helpers, OPENSSL_free, PKCS7_type_is_data, ASN1_ITEM_rptr).
//
// Without the library every entry does nothing and answers as for a failed
// call: null pointers and zeros, which OpenSSL's callers read as failure.
#pragma once

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include "platform/modules/LibraryTable.h"

namespace velmo {

// Every function of the library that the engine calls.
#define VPL_CRYPTO_FUNCTIONS(X) \
    X(ASN1_INTEGER_get_uint64)           \
    X(ASN1_OBJECT_free)                  \
    X(ASN1_OCTET_STRING_set)             \
    X(ASN1_item_i2d)                     \
    X(ASN1_item_unpack)                  \
    X(CRYPTO_free)                       \
    X(ERR_pop_to_mark)                   \
    X(ERR_set_mark)                      \
    X(EVP_CIPHER_CTX_free)               \
    X(EVP_CIPHER_CTX_new)                \
    X(EVP_CIPHER_CTX_set_padding)        \
    X(EVP_CipherFinal_ex)                \
    X(EVP_CipherInit_ex)                 \
    X(EVP_CipherUpdate)                  \
    X(EVP_Digest)                        \
    X(EVP_DigestFinal_ex)                \
    X(EVP_DigestInit_ex)                 \
    X(EVP_DigestUpdate)                  \
    X(EVP_MD_CTX_free)                   \
    X(EVP_MD_CTX_get0_md)                \
    X(EVP_MD_CTX_new)                    \
    X(EVP_MD_CTX_reset)                  \
    X(EVP_MD_get_size)                   \
    X(EVP_PBE_find)                      \
    X(EVP_PKCS82PKEY)                    \
    X(EVP_PKEY_CTX_free)                 \
    X(EVP_PKEY_CTX_new)                  \
    X(EVP_PKEY_CTX_set_signature_md)     \
    X(EVP_PKEY_free)                     \
    X(EVP_PKEY_get_bits)                 \
    X(EVP_PKEY_get_size)                 \
    X(EVP_PKEY_is_a)                     \
    X(EVP_PKEY_sign)                     \
    X(EVP_PKEY_sign_init)                \
    X(EVP_aes_128_cbc)                   \
    X(EVP_aes_192_cbc)                   \
    X(EVP_aes_256_cbc)                   \
    X(EVP_md5)                           \
    X(EVP_sha1)                          \
    X(EVP_sha256)                        \
    X(EVP_sha384)                        \
    X(EVP_sha512)                        \
    X(OBJ_obj2nid)                       \
    X(OBJ_txt2obj)                       \
    X(OPENSSL_cleanse)                   \
    X(OPENSSL_sk_num)                    \
    X(OPENSSL_sk_pop_free)               \
    X(OPENSSL_sk_value)                  \
    X(OSSL_PROVIDER_load)                \
    X(OSSL_PROVIDER_unload)              \
    X(PBE2PARAM_free)                    \
    X(PBE2PARAM_it)                      \
    X(PBEPARAM_free)                     \
    X(PBEPARAM_it)                       \
    X(PBKDF2PARAM_free)                  \
    X(PBKDF2PARAM_it)                    \
    X(PKCS12_SAFEBAG_free)               \
    X(PKCS12_SAFEBAG_get0_p8inf)         \
    X(PKCS12_SAFEBAG_get0_pkcs8)         \
    X(PKCS12_SAFEBAG_get0_safes)         \
    X(PKCS12_SAFEBAG_get1_cert)          \
    X(PKCS12_SAFEBAG_get_bag_nid)        \
    X(PKCS12_SAFEBAG_get_nid)            \
    X(PKCS12_decrypt_skey)               \
    X(PKCS12_free)                       \
    X(PKCS12_get0_mac)                   \
    X(PKCS12_mac_present)                \
    X(PKCS12_unpack_authsafes)           \
    X(PKCS12_unpack_p7data)              \
    X(PKCS12_unpack_p7encdata)           \
    X(PKCS12_verify_mac)                 \
    X(PKCS7_ATTR_SIGN_it)                \
    X(PKCS7_add1_attrib_digest)          \
    X(PKCS7_add_attrib_content_type)     \
    X(PKCS7_add_certificate)             \
    X(PKCS7_add_signature)               \
    X(PKCS7_content_new)                 \
    X(PKCS7_ctrl)                        \
    X(PKCS7_free)                        \
    X(PKCS7_new)                         \
    X(PKCS7_set_type)                    \
    X(PKCS8_PRIV_KEY_INFO_free)          \
    X(RAND_bytes)                        \
    X(X509_ALGOR_get0)                   \
    X(X509_ALGOR_set0)                   \
    X(X509_SIG_get0)                     \
    X(X509_check_private_key)            \
    X(X509_free)                         \
    X(d2i_PKCS12)                        \
    X(i2d_PKCS7)                         \
    X(i2d_X509)

// TCryptoApi, CryptoApi() (null without the library) and vcrypto::Name for each entry
// (platform/modules/LibraryTable.h).
VPL_LIBRARY_TABLE(VPL_CRYPTO_FUNCTIONS, TCryptoApi, CryptoApi, vcrypto, kCryptoLibrary,
                  TMissingAsZero)

namespace vcrypto {

// The stack helpers of the headers, through the table: the number of items
// of a stack, its item at Index typed as the stack's items, and freeing a
// stack with each of its items.
template <class Stack>
int StackCount(const Stack* S) {
    return OPENSSL_sk_num(reinterpret_cast<const OPENSSL_STACK*>(S));
}

template <class Item, class Stack>
Item* StackItem(const Stack* S, int Index) {
    return static_cast<Item*>(OPENSSL_sk_value(reinterpret_cast<const OPENSSL_STACK*>(S), Index));
}

template <class Stack, class Item>
void StackFree(Stack* S, void (*Free)(Item*)) {
    OPENSSL_sk_pop_free(reinterpret_cast<OPENSSL_STACK*>(S),
                        reinterpret_cast<OPENSSL_sk_freefunc>(Free));
}

}  // namespace vcrypto

}  // namespace velmo
