// Encrypts a PDF file with passwords and signs it with a certificate and its
// key from a PKCS #12 file (.p12 or .pfx).
//   encrypt_and_sign <in.pdf> <out.pdf> <owner-password> <user-password>
//                    <certificate.p12> <certificate-password>
// The user password opens the result; the owner password also lifts the
// restrictions set below (here: no copying of text).
#include <velmopdf/VelmoPDF.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace {

// Values the header has no names for, named here.
constexpr int32_t kAES256 = 4;  // Encrypt strength: AES with a 256-bit key, revision 6
constexpr int32_t kAllow = 1;   // EncodePermissions: the reader may do it
constexpr int32_t kDeny = 0;    // ... or may not
constexpr int32_t kSigned = 1;  // GetSignProcessResult: the file was signed

std::u16string Wide(const char* Text) { return std::filesystem::path(Text).u16string(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << "usage: encrypt_and_sign <in.pdf> <out.pdf> <owner-password> "
                     "<user-password> <certificate.p12> <certificate-password>\n";
        return 2;
    }
    const std::u16string Owner = Wide(argv[3]), User = Wide(argv[4]);
    velmo::TVelmoPDF Pdf;
    if (Pdf.LoadFromFile(Wide(argv[1]), u"") != 1) {
        std::cerr << "cannot load " << argv[1] << ": error " << Pdf.LastErrorCode() << "\n";
        return 1;
    }

    // Encryption takes effect when the document is written: everything but
    // copying text is allowed.
    const int32_t Permissions = Pdf.EncodePermissions(
        /*CanPrint=*/kAllow, /*CanCopy=*/kDeny, /*CanChange=*/kAllow, /*CanAddNotes=*/kAllow,
        /*CanFillFields=*/kAllow, /*CanCopyAccess=*/kAllow, /*CanAssemble=*/kAllow,
        /*CanPrintFull=*/kAllow);
    if (Pdf.Encrypt(Owner, User, kAES256, Permissions) != 1) {
        std::cerr << "cannot encrypt: error " << Pdf.LastErrorCode() << "\n";
        return 1;
    }
    const std::string Encrypted = Pdf.SaveToString();
    if (Encrypted.empty()) {
        std::cerr << "cannot write the encrypted document: error " << Pdf.LastErrorCode() << "\n";
        return 1;
    }

    // Signing appends the signature to the encrypted bytes, opened with the
    // user password; a new signature field "Signature1" holds it. A signing
    // process collects its settings, then the End call signs.
    const int32_t Process = Pdf.NewSignProcessFromString(Encrypted, User);
    if (Process == 0) {
        std::cerr << "cannot start signing: error " << Pdf.LastErrorCode() << "\n";
        return 1;
    }
    bool Ready =
        Pdf.SetSignProcessField(Process, u"Signature1") == 1 &&
        Pdf.SetSignProcessPFXFromFile(Process, Wide(argv[5]), Wide(argv[6])) == 1 &&
        Pdf.SetSignProcessInfo(Process, u"Approved", u"Office", u"signer@example.org") == 1;
    if (!Ready) {
        std::cerr << "cannot set up signing: error " << Pdf.LastErrorCode() << "\n";
        Pdf.ReleaseSignProcess(Process);
        return 1;
    }
    // EndSignProcessToFile always returns 0: the outcome is read afterwards.
    Pdf.EndSignProcessToFile(Process, Wide(argv[2]));
    const int32_t Result = Pdf.GetSignProcessResult(Process);
    Pdf.ReleaseSignProcess(Process);
    if (Result != kSigned) {
        std::cerr << "cannot sign: result " << Result << ", error " << Pdf.LastErrorCode() << "\n";
        return 1;
    }
    std::cout << "wrote " << argv[2] << ", encrypted and signed\n";
    return 0;
}
