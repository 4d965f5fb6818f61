// The direct-access security handler on random encryption values. The input
// is a header of 8 bytes (V, R, key length, algorithm and metadata flag, P
// as four bytes) and then NUL-separated fields: /O, /U, /OE, /UE, /Perms,
// the file identifier and two passwords (UTF-8).
//
// Both password checks, SetPassword, object keys and the security codes run
// on the values as read; a string and a stream enciphered with an object key
// decipher to what they were. A new handler sets up encryption with the two
// passwords at a strength chosen by the input, and a handler made from the
// values it produced accepts them.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/Objects.h"
#include "core/Structure.h"
#include "core/Unicode.h"
#include "direct/SmartCrypt.h"
#include "document/SecurityCrypto.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

constexpr size_t kMaxField = 256;

// AES keys other than 16 or 32 bytes (a handler that accepted no password)
// encipher nothing that can be checked.
void RoundTrip(TSmartPDFCrypt& C, int32_t Num, int32_t Gen, bool AES) {
    const std::string key = C.ObjectKey(Num, Gen);
    const bool check = !AES || key.size() == 16 || key.size() == 32;
    TPDFStructure s;
    TPDFDictionary* d = s.NewDictionary();
    d->Add("T", s.NewString("some text", smLiteral));
    TPDFStream* st = s.NewStreamWithDict("stream data 0123456789", d);
    C.EncryptObj(key, st);
    C.DecryptObj(key, st);
    if (!check) return;
    if (st->Stream() != "stream data 0123456789") std::abort();
    auto* t = ObjAs<TPDFString>(st->Dictionary()->FindValueByKeyName("T", false));
    if (!t || t->AsString() != "some text") std::abort();
}

void DirectSecurity(std::string_view Data) {
    if (Data.size() < 8) return;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(Data[i]); };
    TSmartPDFEncryption e;
    e.V = byte(0) % 7;
    e.R = byte(1) % 8;
    static const int32_t kLengths[] = {40, 56, 128, 32, 256, 0, 16, 5, 127, 41, -8, 1 << 30};
    e.Length = kLengths[byte(2) % (sizeof kLengths / sizeof kLengths[0])];
    e.Algorithm = byte(3) & 1 ? TSmartPDFEncryptionAlgorithm::eaAES : TSmartPDFEncryptionAlgorithm::eaRC4;
    e.EncryptMetadata = (byte(3) & 2) == 0;
    e.P = static_cast<uint32_t>(byte(4)) | static_cast<uint32_t>(byte(5)) << 8 |
          static_cast<uint32_t>(byte(6)) << 16 | static_cast<uint32_t>(byte(7)) << 24;
    std::vector<std::string> f;
    std::string_view rest = Data.substr(8);
    while (f.size() < 8) {
        const size_t nul = rest.find('\0');
        f.emplace_back(rest.substr(0, std::min(nul, kMaxField)));
        if (nul == std::string_view::npos) {
            rest = {};
        } else {
            rest = rest.substr(nul + 1);
        }
    }
    e.O = f[0];
    e.U = f[1];
    e.OE = f[2];
    e.UE = f[3];
    e.Perms = f[4];
    const std::u16string user = UTF8ToWide(f[6]), owner = UTF8ToWide(f[7]);

    TSmartPDFCrypt read(e, byte(3) & 4 ? spUnknownEncryption : spEncrypted, f[5]);
    read.IsUserPassword(user);
    read.IsOwnerPassword(owner);
    read.SetPassword(user);
    for (int item = -1; item <= 14; ++item) read.SecurityInfo(item);
    RoundTrip(read, 1 + byte(4), byte(5), e.Algorithm == TSmartPDFEncryptionAlgorithm::eaAES);

    // Encryption of a new file, and the values read back.
    static const TSmartPDFEncryptionStrength kStrengths[] = {
        ssStd, ss128Bit, ssAES128Bit, ssAES256Bit, ssVariable, ssAES256BitAcroX};
    const TSmartPDFEncryptionStrength strength = kStrengths[byte(0) % 6];
    const bool aes256 = strength == ssAES256Bit || strength == ssAES256BitAcroX;
    const std::string ub = aes256 ? seccrypto::WideToUTF8Bytes(user) : seccrypto::WideToAnsiBytes(user);
    const std::string ob = aes256 ? seccrypto::WideToUTF8Bytes(owner) : seccrypto::WideToAnsiBytes(owner);
    TSmartPDFCrypt fresh({}, spDecrypted, f[5]);
    TSmartPDFPermissions perm;
    if (byte(4) & 1) perm.Include(spCanPrint);
    if (byte(4) & 2) perm.Include(spCanCopy);
    TSmartPDFExtraPermissions extra;
    if (byte(4) & 4) extra.Include(spCanAssemble);
    fresh.SetupEncryption(ob, ub, strength, perm, extra);
    RoundTrip(fresh, 7, 0, strength == ssAES128Bit || aes256);

    TSmartPDFEncryption w;
    w.O = fresh.GetOwnerKey();
    w.U = fresh.GetUserKey();
    w.OE = fresh.GetOwnerEncKey();
    w.UE = fresh.GetUserEncKey();
    w.Perms = fresh.GetPermsKey();
    w.P = fresh.GetPermKey();
    switch (strength) {
        case ssStd: w.V = 1; w.R = 2; w.Length = 40; break;
        case ss128Bit:
        case ssVariable: w.V = 2; w.R = 3; w.Length = 128; break;
        case ssAES128Bit:
            w.V = 4; w.R = 4; w.Length = 16;
            w.Algorithm = TSmartPDFEncryptionAlgorithm::eaAES;
            break;
        default:
            w.V = 5; w.R = strength == ssAES256Bit ? 5 : 6; w.Length = 32;
            w.Algorithm = TSmartPDFEncryptionAlgorithm::eaAES;
            break;
    }
    TSmartPDFCrypt back(w, spEncrypted, f[5]);
    if (!back.IsUserPassword(user)) std::abort();
    if (!owner.empty() && !back.IsOwnerPassword(owner)) std::abort();
    back.SetPassword(user);
    if (back.ObjectKey(7, 0) != fresh.ObjectKey(7, 0)) std::abort();
}

}  // namespace

VPL_FUZZ_TARGET(direct_security, DirectSecurity);

}  // namespace velmo::fuzz
