// Files signed by the public class, judged by poppler's pdfsig, qpdf and
// openssl. Keys and certificates made by openssl go into PFX files (the
// default export, a legacy one with RC2 and 3DES, one with a password
// outside ASCII). A small file with a classic table, the same with an xref
// stream, the same encrypted by qpdf (RC4-128 and AES-256, signed with the
// user password) and a few small corpus files are signed to a new file and
// in place, by SignFile and by sign processes with either sub-filter, an
// image, bounds and the field on page 2. Each signature is valid and covers
// the whole file, its message holds one certificate and the digest of its
// form: by default (adbe.pkcs7.detached) SHA-256 in signed attributes, for
// sub-filter 1 (adbe.pkcs7.sha1) the SHA-1 digest embedded, no attributes;
// the old bytes are an unchanged prefix and qpdf's check is clean; signing a
// signed file again gives two valid signatures. The result codes of the
// failures come from a table, and a pass-through signing leaves zeros that a
// signature made outside, with the caller's sub-filter and digest, over the
// byte range it reports, fills in.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <velmopdf/VelmoPDF.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/FileHelpers.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/direct/DALinkFiles.h"
#include "tests/direct/SignFiles.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
// Named, so that the helpers stay apart from other tests' in a unity build.
namespace sign_file_oracle {

using vpltest::Wide;

constexpr const char* kSha1 = "adbe.pkcs7.sha1";
constexpr const char* kDetached = "adbe.pkcs7.detached";

// The form of a signature: its sub-filter, the digest identifier of its
// message as openssl names it, whether the signer info has signed
// attributes, the hash pdfsig reports, and the digest itself.
struct TForm {
    const char* SubFilter;
    const char* Digest;
    bool Attributes;
    const char* Hash;
    const EVP_MD* (*Md)();
};
// What the library signs by default or for sub-filter 2, and for sub-filter 1.
constexpr TForm kDefaultForm = {kDetached, "sha256", true, "SHA-256", EVP_sha256};
constexpr TForm kSha1Form = {kSha1, "sha1WithRSAEncryption", false, "SHA1", EVP_sha1};

size_t Count(const std::string& Text, const std::string& What) {
    size_t N = 0;
    for (size_t P = Text.find(What); P != std::string::npos; P = Text.find(What, P + 1)) ++N;
    return N;
}

// The bytes the newest signature of a file covers: all but its /Contents
// string with the brackets.
std::string NewestCovered(const std::string& Bytes) {
    const size_t At = Bytes.rfind("/Contents <");
    const size_t End = At == std::string::npos ? At : Bytes.find('>', At);
    if (End == std::string::npos) return {};
    return Bytes.substr(0, At + 10) + Bytes.substr(End + 1);
}

// Upper-case hexadecimal of Md's digest of Data.
std::string DigestHex(const EVP_MD* Md, const std::string& Data) {
    unsigned char D[EVP_MAX_MD_SIZE];
    unsigned int N = 0;
    if (EVP_Digest(Data.data(), Data.size(), D, &N, Md, nullptr) != 1) return "digest failed";
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string Hex;
    for (unsigned int I = 0; I < N; ++I) {
        Hex += kDigits[D[I] >> 4];
        Hex += kDigits[D[I] & 15];
    }
    return Hex;
}

// The DER message in the newest /Contents of a signed file, without the
// zeros that pad it; empty when there is none or the padding is not zeros.
std::string NewestMessage(const std::string& Bytes) {
    const size_t At = Bytes.rfind("/Contents <");
    if (At == std::string::npos) return {};
    const size_t Start = At + 11, End = Bytes.find('>', Start);
    if (End == std::string::npos || (End - Start) % 2 != 0) return {};
    std::string Raw;
    for (size_t I = Start; I < End; I += 2)
        Raw += static_cast<char>(std::stoi(Bytes.substr(I, 2), nullptr, 16));
    const auto B = [&](size_t I) { return static_cast<unsigned char>(Raw[I]); };
    if (Raw.size() < 2 || B(0) != 0x30) return {};
    size_t Length = B(1), Header = 2;
    if (Length & 0x80) {
        const size_t N = Length & 0x7F;
        if (N == 0 || N > 4 || Raw.size() < 2 + N) return {};
        Length = 0;
        for (size_t I = 0; I < N; ++I) Length = Length << 8 | B(2 + I);
        Header += N;
    }
    if (Header + Length > Raw.size()) return {};
    if (Raw.find_first_not_of('\0', Header + Length) != std::string::npos) return {};
    return Raw.substr(0, Header + Length);
}

struct TAsn1Line {
    int Depth = 0;
    std::string Tag, Value;
};

// openssl asn1parse's lines: "  12:d=3  hl=2 l=   9 prim: OBJECT   :sha1".
std::vector<TAsn1Line> Asn1Lines(const std::string& Out) {
    std::vector<TAsn1Line> Lines;
    std::istringstream In(Out);
    for (std::string L; std::getline(In, L);) {
        const size_t D = L.find(":d="), Kind = L.find(": ", D == std::string::npos ? 0 : D + 3);
        if (D == std::string::npos || Kind == std::string::npos) continue;
        TAsn1Line A;
        A.Depth = std::atoi(L.c_str() + D + 3);
        std::string Rest = L.substr(Kind + 2);
        const size_t Colon = Rest.find(':');
        if (Colon != std::string::npos) {
            A.Value = Rest.substr(Colon + 1);
            Rest.resize(Colon);
        }
        Rest.erase(Rest.find_last_not_of(' ') + 1);
        A.Tag = Rest;
        Lines.push_back(A);
    }
    return Lines;
}

// An octet string's bytes as asn1parse shows them, in upper-case
// hexadecimal: a hex dump as it is, printable bytes as text.
std::string OctetsHex(const TAsn1Line& A) {
    if (A.Tag.find("[HEX DUMP]") != std::string::npos) return A.Value;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string Hex;
    for (unsigned char C : A.Value) {
        Hex += kDigits[C >> 4];
        Hex += kDigits[C & 15];
    }
    return Hex;
}

// What is wrong with the signed-data message of a file signed in the form:
// the certificates, the signed attributes, the content and the digest
// identifiers, as openssl asn1parse shows them, and the digest of the
// covered bytes where the message holds it (the messageDigest attribute, or
// the embedded content of the sha1 sub-filter). Empty when all is well.
std::string MessageProblem(const std::string& Der, const TForm& Form, const std::string& Covered,
                           const fs::path& Work) {
    if (Der.empty()) return "no DER message in /Contents";
    const fs::path File = Work / "message.der";
    vpltest::WriteFile(File, Der);
    const auto R =
        vpltest::RunCommand({"openssl", "asn1parse", "-inform", "DER", "-in", File.string()}, 60);
    if (R.exitCode != 0) return "asn1parse: " + vpltest::OneLine(R.err);
    const std::vector<TAsn1Line> L = Asn1Lines(R.out);
    // The signed data's fields sit at depth 3, inside the content info.
    std::vector<size_t> Fields;
    for (size_t I = 0; I < L.size(); ++I)
        if (L[I].Depth == 3) Fields.push_back(I);
    Fields.push_back(L.size());
    // The lines at Depth inside field Field, of the tag when one is given.
    auto Under = [&](size_t Field, int Depth, const std::string& Tag = {}) {
        std::vector<const TAsn1Line*> Out;
        for (size_t I = Fields[Field] + 1; I < Fields[Field + 1]; ++I)
            if (L[I].Depth == Depth && (Tag.empty() || L[I].Tag == Tag)) Out.push_back(&L[I]);
        return Out;
    };
    // version, digest set, content, certificates, signer infos (no CRLs).
    if (Fields.size() != 6 || L[Fields[3]].Tag != "cont [ 0 ]" || L[Fields[4]].Tag != "SET")
        return "not a signed-data message with certificates and no CRLs:\n" + R.out;
    const std::string Digest = Form.Digest;
    const std::string Covers = DigestHex(Form.Md(), Covered);
    const auto Set = Under(1, 5, "OBJECT");
    if (Set.size() != 1 || Set[0]->Value != Digest)
        return "digest set is not " + Digest + ":\n" + R.out;
    const bool Embedded = !Under(2, 4, "cont [ 0 ]").empty();
    if (Embedded != (std::string(Form.SubFilter) != kDetached))
        return std::string("content ") + (Embedded ? "embedded" : "left out") + ":\n" + R.out;
    if (Embedded) {
        const auto Content = Under(2, 5);
        if (Content.size() != 1 || OctetsHex(*Content[0]) != Covers)
            return "embedded content is not the digest " + Covers + ":\n" + R.out;
    }
    if (Under(3, 4).size() != 1) return "not one certificate:\n" + R.out;
    if (Under(4, 4).size() != 1) return "not one signer:\n" + R.out;
    bool Attributes = false;
    for (const TAsn1Line* A : Under(4, 5)) Attributes |= A->Tag.rfind("cont [ 0 ]", 0) == 0;
    if (Attributes != Form.Attributes)
        return std::string("signer info ") + (Attributes ? "has" : "lacks") +
               " signed attributes:\n" + R.out;
    if (Attributes) {
        // The attributes' type identifiers, each followed by its value.
        bool ContentType = false, MessageDigest = false;
        for (size_t I = Fields[4] + 1; I + 2 < Fields[5]; ++I) {
            if (L[I].Depth != 7 || L[I].Tag != "OBJECT") continue;
            ContentType |= L[I].Value == "contentType" && L[I + 2].Value == "pkcs7-data";
            if (L[I].Value == "messageDigest") {
                if (OctetsHex(L[I + 2]) != Covers)
                    return "messageDigest is not the digest " + Covers + ":\n" + R.out;
                MessageDigest = true;
            }
        }
        if (!ContentType || !MessageDigest)
            return "no contentType or messageDigest attribute:\n" + R.out;
    }
    const auto Objects = Under(4, 6, "OBJECT");
    if (Objects.empty() || Objects[0]->Value != Digest)
        return "signer's digest is not " + Digest + ":\n" + R.out;
    return {};
}

// What is wrong with a signed file: pdfsig's verdict on each of Expected
// signatures, the sub-filter and hash of the last, its message, the old
// bytes as a prefix, and qpdf's check. Empty when all is well.
std::string Judge(const fs::path& Signed, const std::string& Old, size_t Expected,
                  const TForm& Form, const std::string& Password) {
    const std::string Bytes = vpltest::ReadFile(Signed);
    if (Bytes.size() <= Old.size() || Bytes.compare(0, Old.size(), Old) != 0)
        return "the old bytes are not a prefix";
    std::vector<std::string> Args = {"pdfsig"};
    if (!Password.empty()) Args.push_back("-upw"), Args.push_back(Password);
    Args.push_back(Signed.string());
    const auto R = vpltest::RunCommand(Args, 120);
    const std::string Out = R.out + R.err;
    if (Count(Out, "Signature is Valid.") != Expected)
        return "pdfsig: " + vpltest::OneLine(Out, 2000);
    if (Count(Out, "Total document signed") != 1)  // the newest only covers all
        return "not all signed: " + vpltest::OneLine(Out, 2000);
    // The newest signature's lines come last.
    const std::string Newest = Out.substr(std::min(Out.rfind("Signature #"), Out.size()));
    if (Newest.find(std::string("Signature Type: ") + Form.SubFilter + "\n") == std::string::npos ||
        Newest.find(std::string("Signing Hash Algorithm: ") + Form.Hash + "\n") ==
            std::string::npos)
        return "sub-filter or hash: " + vpltest::OneLine(Out, 2000);
    if (std::string P =
            MessageProblem(NewestMessage(Bytes), Form, NewestCovered(Bytes), Signed.parent_path());
        !P.empty())
        return P;
    std::vector<std::string> Check = {"qpdf", "--check"};
    if (!Password.empty()) Check.push_back("--password=" + Password);
    Check.push_back(Signed.string());
    const auto Q = vpltest::RunCommand(Check, 120);
    if (Q.exitCode != 0) return "qpdf: " + vpltest::OneLine(Q.out + Q.err, 1000);
    return {};
}

struct TKeys {
    fs::path Key, Cert, Pfx, Legacy, Accented, CertOnly, Random;
};

// The keys and PFX files of the test, made by openssl in Dir; empty when
// all were made, else what failed.
std::string MakeKeys(const fs::path& Dir, TKeys& K) {
    K = {Dir / "key.pem",      Dir / "cert.pem",     Dir / "key.pfx",   Dir / "legacy.pfx",
         Dir / "accented.pfx", Dir / "certonly.pfx", Dir / "random.pfx"};
    const std::vector<std::vector<std::string>> Commands = {
        {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", K.Key.string(),
         "-out", K.Cert.string(), "-subj", "/CN=Signing Test", "-days", "2"},
        {"openssl", "pkcs12", "-export", "-inkey", K.Key.string(), "-in", K.Cert.string(), "-out",
         K.Pfx.string(), "-passout", "pass:secret"},
        {"openssl", "pkcs12", "-export", "-legacy", "-inkey", K.Key.string(), "-in",
         K.Cert.string(), "-out", K.Legacy.string(), "-passout", "pass:secret"},
        {"openssl", "pkcs12", "-export", "-inkey", K.Key.string(), "-in", K.Cert.string(), "-out",
         K.Accented.string(), "-passout", "pass:caf\xC3\xA9"},
        {"openssl", "pkcs12", "-export", "-nokeys", "-in", K.Cert.string(), "-out",
         K.CertOnly.string(), "-passout", "pass:secret"},
    };
    for (const auto& C : Commands) {
        const auto R = vpltest::RunCommand(C, 120);
        if (R.exitCode != 0) return vpltest::OneLine(R.err);
    }
    std::mt19937 Gen(56);
    std::string Random(3000, '\0');
    for (char& C : Random) C = static_cast<char>(Gen() & 0xFF);
    vpltest::WriteFile(K.Random, Random);
    return {};
}

struct TInput {
    std::string Name;
    fs::path File;
    std::string Password;
    int32_t FieldPage = 2;
    // Whether the input's cross-reference is a stream, which its update
    // then has too; unknown for corpus files.
    std::optional<bool> XRefStream;
};

// Signs one input every way, into files of Work named after it, and judges
// each result; the report lists what is wrong, one line each.
int SignEveryWay(const TInput& In, const TKeys& K, const fs::path& Image, const fs::path& Work,
                 std::string& Report) {
    const std::string Old = vpltest::ReadFile(In.File);
    const std::u16string Pw = Wide(In.Password), Pfx = Wide(K.Pfx);
    auto Note = [&](const std::string& What, const std::string& Problem) {
        if (!Problem.empty()) Report += In.Name + " " + What + ": " + Problem + "\n";
    };
    auto Path = [&](const char* Suffix) { return Work / (In.Name + "-" + Suffix + ".pdf"); };
    TVelmoPDF Lib;
    // SignFile to a new file, then that file again into a new field.
    const fs::path Once = Path("signed"), Twice = Path("twice");
    int32_t R = Lib.SignFile(Wide(In.File), Pw, u"Signature1", Wide(Once), Pfx, u"secret",
                             u"Review", u"Office", u"test@example.org");
    if (R != 1) {
        Note("SignFile", "result " + std::to_string(R));
    } else {
        Note("SignFile", Judge(Once, Old, 1, kDefaultForm, In.Password));
        const std::string Update = vpltest::ReadFile(Once).substr(Old.size());
        const bool Stream = Update.find("/Type /XRef") != std::string::npos,
                   Table = Update.find("\nxref") != std::string::npos;
        if (In.XRefStream && (Stream != *In.XRefStream || Table == *In.XRefStream))
            Note("SignFile", "the update's cross-reference is not of the input's kind");
        R = Lib.SignFile(Wide(Once), Pw, u"Signature2", Wide(Twice), Pfx, u"secret", u"", u"", u"");
        if (R != 1)
            Note("signed twice", "result " + std::to_string(R));
        else
            Note("signed twice",
                 Judge(Twice, vpltest::ReadFile(Once), 2, kDefaultForm, In.Password));
    }
    // In place, by SignFile.
    const fs::path InPlace = Path("inplace");
    fs::copy_file(In.File, InPlace);
    R = Lib.SignFile(Wide(InPlace), Pw, u"Signature1", u"", Pfx, u"secret", u"", u"", u"");
    Note("in place", R != 1 ? "result " + std::to_string(R)
                            : Judge(InPlace, Old, 1, kDefaultForm, In.Password));
    // Sign processes with an image and bounds on the field page: detached
    // to a file, and the other sub-filter to a string.
    for (const int32_t SubFilter : {2, 1}) {
        const int32_t Id = Lib.NewSignProcessFromFile(Wide(In.File), Pw);
        if (Id == 0) {
            Note("process", "no process");
            return 0;
        }
        Lib.SetSignProcessField(Id, u"Approval");
        Lib.SetSignProcessPFXFromFile(Id, Pfx, u"secret");
        Lib.SetSignProcessInfo(Id, u"Approved", u"Lab", u"");
        Lib.SetSignProcessSubFilter(Id, SubFilter);
        Lib.SetSignProcessFieldPage(Id, In.FieldPage);
        Lib.SetSignProcessFieldBounds(Id, 100, 700, 200, 50);
        Lib.SetSignProcessFieldImageFromFile(Id, Wide(Image), 0);
        const fs::path Out = Path(SubFilter == 2 ? "process-detached" : "process-sha1");
        if (SubFilter == 2)
            Lib.EndSignProcessToFile(Id, Wide(Out));
        else
            vpltest::WriteFile(Out, Lib.EndSignProcessToString(Id));
        R = Lib.GetSignProcessResult(Id);
        Note(Out.stem().string(),
             R != 1 ? "result " + std::to_string(R)
                    : Judge(Out, Old, 1, SubFilter == 2 ? kDefaultForm : kSha1Form, In.Password));
        Lib.ReleaseSignProcess(Id);
    }
    return 0;
}

// A few small corpus files that qpdf reads without a warning, that open
// with an empty password and hold no signature, in an order fixed by their
// names.
std::vector<TInput> CorpusSamples(size_t Want) {
    std::vector<std::pair<std::string, fs::path>> Keyed;
    for (const fs::path& F : vpltest::CorpusPdfs()) {
        std::error_code E;
        const auto Size = fs::file_size(F, E);
        if (!E && Size >= 2000 && Size <= 200000)
            Keyed.push_back({vpltest::Sha256Hex(vpltest::CorpusRelative(F)), F});
    }
    std::sort(Keyed.begin(), Keyed.end());
    std::vector<TInput> Out;
    size_t Tried = 0;
    for (const auto& [Key, F] : Keyed) {
        if (Out.size() == Want || ++Tried > 40) break;
        if (vpltest::RunCommand({"qpdf", "--check", F.string()}, 60).exitCode != 0) continue;
        // 2: not encrypted, 3: encrypted with an empty user password.
        const int Encryption =
            vpltest::RunCommand({"qpdf", "--requires-password", F.string()}, 60).exitCode;
        if (Encryption != 2 && Encryption != 3) continue;
        const auto S = vpltest::RunCommand({"pdfsig", F.string()}, 60);
        if ((S.out + S.err).find("does not contain any signatures") == std::string::npos) continue;
        Out.push_back({"corpus" + std::to_string(Out.size() + 1), F, "", 1, std::nullopt});
    }
    return Out;
}

TEST(oracle, sign_pdfsig) {
    for (const char* Tool : {"pdfsig", "qpdf", "openssl"})
        VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir dir;
    TKeys keys;
    ASSERT_EQ(MakeKeys(dir.path(), keys), "");
    const fs::path image = dir / "mark.bmp";
    vpltest::WriteFile(image, signtest::TinyBMP());
    const fs::path classic = dir / "classic.pdf";
    vpltest::WriteFile(classic, datest::PlainThreePages());
    const std::string c = classic.string();
    const std::vector<std::vector<std::string>> derived = {
        {"qpdf", "--object-streams=generate", "--min-version=1.5", c,
         (dir / "xrefstm.pdf").string()},
        {"qpdf", "--encrypt", "us", "ow", "256", "--", c, (dir / "aes.pdf").string()},
        {"qpdf", "--allow-weak-crypto", "--encrypt", "us", "ow", "128", "--use-aes=n", "--", c,
         (dir / "rc4.pdf").string()},
    };
    for (const auto& command : derived) ASSERT_EQ(vpltest::RunCommand(command).exitCode, 0);

    // Every input signed every way, each in a child of its own.
    std::vector<TInput> inputs = {{"classic", classic, "", 2, false},
                                  {"xrefstm", dir / "xrefstm.pdf", "", 2, true},
                                  {"aes", dir / "aes.pdf", "us", 2, false},
                                  {"rc4", dir / "rc4.pdf", "us", 2, false}};
    std::vector<TInput> corpus = CorpusSamples(3);
    if (corpus.empty()) std::printf("no corpus folder: generated files only\n");
    // Signing holds its input for its own process alone: each corpus file is
    // signed from a copy, so that tests reading the corpus meanwhile never
    // find a file taken.
    for (TInput& in : corpus) {
        std::printf("%s: %s\n", in.Name.c_str(), in.File.c_str());
        const fs::path copy = dir / (in.Name + "-source.pdf");
        fs::copy_file(in.File, copy, fs::copy_options::overwrite_existing);
        in.File = copy;
    }
    inputs.insert(inputs.end(), corpus.begin(), corpus.end());
    for (const TInput& in : inputs) {
        const vpltest::ChildResult child = vpltest::RunIsolated(
            [&](std::string& report) { return SignEveryWay(in, keys, image, dir.path(), report); },
            60);
        EXPECT_EQ(child.outcome, vpltest::ChildOutcome::Ok)
            << in.Name << " " << vpltest::ChildOutcomeText(child) << ": " << child.report;
        EXPECT_EQ(child.report, "") << in.Name;
    }

    // The other PFX files sign as the default one does.
    const std::string old = vpltest::ReadFile(classic);
    const struct {
        const char* Name;
        fs::path Pfx;
        std::u16string Password;
    } keyFiles[] = {{"legacy", keys.Legacy, u"secret"}, {"accented", keys.Accented, u"caf\u00E9"}};
    for (const auto& k : keyFiles) {
        const fs::path out = dir / (std::string(k.Name) + "-key.pdf");
        TVelmoPDF lib;
        ASSERT_EQ(lib.SignFile(Wide(classic), u"", u"Signature1", Wide(out), Wide(k.Pfx),
                               k.Password, u"", u"", u""),
                  1)
            << k.Name;
        EXPECT_EQ(Judge(out, old, 1, kDefaultForm, ""), "") << k.Name;
    }
}

// The failures of SignFile, first failing test first: each gives its code,
// writes no output and leaves its input as it was.
TEST(oracle, sign_pdfsig_codes) {
    VPL_REQUIRE_TOOL("openssl");
    vpltest::TempDir dir;
    TKeys keys;
    ASSERT_EQ(MakeKeys(dir.path(), keys), "");
    const fs::path plain = dir / "plain.pdf", locked = dir / "locked.pdf", enc = dir / "enc.pdf";
    vpltest::WriteFile(plain, datest::PlainThreePages());
    vpltest::WriteFile(locked, datest::PlainThreePages());
    vpltest::WriteFile(enc, datest::EncryptedThreePages(ssAES256Bit, true));
    const fs::path lockedPfx = dir / "locked.pfx";
    fs::copy_file(keys.Pfx, lockedPfx);
    // Another holder that shares neither file.
    TVelmoPDFWideFileStream holdPdf(Wide(locked), fmOpenRead | fmShareExclusive);
    TVelmoPDFWideFileStream holdPfx(Wide(lockedPfx), fmOpenRead | fmShareExclusive);
    const fs::path out = dir / "out.pdf";
    const struct {
        const char* Name;
        fs::path Input;
        std::u16string Password, Field;
        fs::path Output, Pfx;
        std::u16string PfxPassword;
        int32_t Result;
    } cases[] = {
        {"no field name", plain, u"", u"", out, keys.Pfx, u"secret", 12},
        {"output is the input", plain, u"", u"S", plain, keys.Pfx, u"secret", 10},
        {"no input", dir / "missing.pdf", u"", u"S", out, keys.Pfx, u"secret", 2},
        {"input held", locked, u"", u"S", out, keys.Pfx, u"secret", 3},
        {"input held, in place", locked, u"", u"S", "", keys.Pfx, u"secret", 3},
        {"wrong input password", enc, u"wrong", u"S", out, keys.Pfx, u"secret", 4},
        {"no PFX", plain, u"", u"S", out, dir / "missing.pfx", u"secret", 5},
        {"PFX held", plain, u"", u"S", out, lockedPfx, u"secret", 6},
        {"wrong PFX password", plain, u"", u"S", out, keys.Pfx, u"wrong", 7},
        {"wrong legacy PFX password", plain, u"", u"S", out, keys.Legacy, u"", 7},
        {"accented password unaccented", plain, u"", u"S", out, keys.Accented, u"cafe", 7},
        {"random bytes", plain, u"", u"S", out, keys.Random, u"secret", 8},
        {"certificate only", plain, u"", u"S", out, keys.CertOnly, u"secret", 9},
    };
    for (const auto& c : cases) {
        const std::string before = fs::exists(c.Input) ? vpltest::ReadFile(c.Input) : "";
        TVelmoPDF lib;
        EXPECT_EQ(lib.SignFile(Wide(c.Input), c.Password, c.Field,
                               c.Output.empty() ? u"" : Wide(c.Output), Wide(c.Pfx), c.PfxPassword,
                               u"", u"", u""),
                  c.Result)
            << c.Name;
        EXPECT_FALSE(fs::exists(out)) << c.Name;
        if (fs::exists(c.Input)) {
            EXPECT_EQ(vpltest::ReadFile(c.Input), before) << c.Name;
        }
    }
    // A target that cannot be made: the append fails.
    TVelmoPDF lib;
    const int32_t id = lib.NewSignProcessFromFile(Wide(plain), u"");
    ASSERT_NE(id, 0);
    lib.SetSignProcessField(id, u"S");
    lib.SetSignProcessPFXFromFile(id, Wide(keys.Pfx), u"secret");
    lib.EndSignProcessToFile(id, Wide(dir / "no such folder" / "out.pdf"));
    EXPECT_EQ(lib.GetSignProcessResult(id), 10);
}

// The default signature is adbe.pkcs7.detached with the SHA-256 digest of
// the byte ranges in signed attributes, from SignFile and from a sign
// process that names no sub-filter or names 2; sub-filter 1, by number or by
// name, still gives adbe.pkcs7.sha1 with the ranges' SHA-1 digest embedded.
// pdfsig verifies each, and Judge checks the digest in the message against
// the covered bytes.
TEST(oracle, sign_sha256) {
    for (const char* Tool : {"pdfsig", "qpdf", "openssl"})
        VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir dir;
    TKeys keys;
    ASSERT_EQ(MakeKeys(dir.path(), keys), "");
    const fs::path src = dir / "in.pdf";
    vpltest::WriteFile(src, datest::PlainThreePages());
    const std::string old = vpltest::ReadFile(src);
    const struct {
        const char* Name;
        bool Process;            // a sign process, else SignFile
        int32_t SubFilter;       // set by number; 0 leaves it alone
        const char16_t* Custom;  // set by name when not null
        const TForm& Form;
    } cases[] = {
        {"SignFile", false, 0, nullptr, kDefaultForm},
        {"process, no sub-filter", true, 0, nullptr, kDefaultForm},
        {"process, sub-filter 2", true, 2, nullptr, kDefaultForm},
        {"process, sub-filter 1", true, 1, nullptr, kSha1Form},
        {"process, sha1 by name", true, 0, u"adbe.pkcs7.sha1", kSha1Form},
    };
    for (const auto& c : cases) {
        const fs::path out = dir / (std::string(c.Name) + ".pdf");
        TVelmoPDF lib;
        int32_t r = 0;
        if (!c.Process) {
            r = lib.SignFile(Wide(src), u"", u"Signature1", Wide(out), Wide(keys.Pfx), u"secret",
                             u"", u"", u"");
        } else {
            const int32_t id = lib.NewSignProcessFromFile(Wide(src), u"");
            ASSERT_NE(id, 0) << c.Name;
            lib.SetSignProcessField(id, u"Signature1");
            lib.SetSignProcessPFXFromFile(id, Wide(keys.Pfx), u"secret");
            if (c.SubFilter != 0) {
                EXPECT_EQ(lib.SetSignProcessSubFilter(id, c.SubFilter), 1);
            }
            if (c.Custom) {
                EXPECT_EQ(lib.SetSignProcessCustomSubFilter(id, c.Custom), 1);
            }
            lib.EndSignProcessToFile(id, Wide(out));
            r = lib.GetSignProcessResult(id);
        }
        ASSERT_EQ(r, 1) << c.Name;
        EXPECT_EQ(Judge(out, old, 1, c.Form, ""), "") << c.Name;
    }
}

// Pass-through: the file keeps zeros where the signature goes and the
// process reports the byte range; a signature that openssl makes over those
// bytes, in the form the caller chose, patched in, is valid. The dictionary
// names the caller's sub-filter (detached when none was set), whatever
// digest the caller signs with.
TEST(oracle, sign_pdfsig_passthrough) {
    for (const char* Tool : {"pdfsig", "qpdf", "openssl"})
        VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir dir;
    TKeys keys;
    ASSERT_EQ(MakeKeys(dir.path(), keys), "");
    const fs::path src = dir / "in.pdf";
    vpltest::WriteFile(src, datest::PlainThreePages());
    // The caller's SHA-1 digest embedded, as the sha1 sub-filter holds it.
    constexpr TForm kOutsideSha1 = {kSha1, "sha1", false, "SHA1", EVP_sha1};
    // A detached SHA-1 message without attributes.
    constexpr TForm kOutsideDetachedSha1 = {kDetached, "sha1", false, "SHA1", EVP_sha1};
    const struct {
        const char* Name;
        int32_t SubFilter;  // 0 leaves the default
        std::vector<std::string> Openssl;
        const TForm& Form;
    } cases[] = {
        {"default, SHA-256 outside", 0, {"-md", "sha256", "-nosmimecap"}, kDefaultForm},
        {"detached, SHA-1 outside", 2, {"-md", "sha1", "-noattr"}, kOutsideDetachedSha1},
        {"sha1, digest embedded", 1, {"-md", "sha1", "-noattr", "-nodetach"}, kOutsideSha1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path out = dir / "reserved.pdf";
        TVelmoPDF lib;
        const int32_t id = lib.NewSignProcessFromFile(Wide(src), u"");
        ASSERT_NE(id, 0);
        lib.SetSignProcessField(id, u"External");
        if (c.SubFilter != 0) lib.SetSignProcessSubFilter(id, c.SubFilter);
        lib.SetSignProcessPassthrough(id, 4096);
        lib.EndSignProcessToFile(id, Wide(out));
        ASSERT_EQ(lib.GetSignProcessResult(id), 1);
        std::string bytes = vpltest::ReadFile(out);
        int64_t range[4];
        for (int32_t i = 0; i < 4; ++i) {
            range[i] = lib.GetSignProcessByteRange(id, i + 1);
            EXPECT_EQ(lib.GetSignProcessByteRange(id, i + 5), 0);
        }
        const size_t a = static_cast<size_t>(range[1]), b = static_cast<size_t>(range[2]);
        EXPECT_EQ(range[0], 0);
        ASSERT_EQ(b - a, 8194u);
        ASSERT_EQ(static_cast<size_t>(range[2] + range[3]), bytes.size());
        EXPECT_EQ(bytes.substr(a, b - a), "<" + std::string(8192, '0') + ">");
        EXPECT_EQ(Count(bytes, "/ByteRange [ 0 " + std::to_string(a) + " " + std::to_string(b) +
                                   " " + std::to_string(range[3]) + " "),
                  1u);
        EXPECT_EQ(Count(bytes, std::string("/SubFilter /") + c.Form.SubFilter), 1u);
        EXPECT_EQ(bytes.compare(0, vpltest::ReadFile(src).size(), vpltest::ReadFile(src)), 0);

        // What the outside signer signs: the covered bytes, or for the sha1
        // sub-filter their SHA-1 digest.
        const std::string covered = bytes.substr(0, a) + bytes.substr(b);
        std::string content = covered;
        if (std::string(c.Form.SubFilter) == kSha1) {
            unsigned char d[EVP_MAX_MD_SIZE];
            unsigned int n = 0;
            ASSERT_EQ(EVP_Digest(covered.data(), covered.size(), d, &n, EVP_sha1(), nullptr), 1);
            content.assign(reinterpret_cast<char*>(d), n);
        }
        const fs::path data = dir / "covered.bin", der = dir / "external.der";
        vpltest::WriteFile(data, content);
        std::vector<std::string> command = {"openssl", "cms", "-sign", "-binary"};
        command.insert(command.end(), c.Openssl.begin(), c.Openssl.end());
        command.insert(command.end(),
                       {"-outform", "DER", "-signer", keys.Cert.string(), "-inkey",
                        keys.Key.string(), "-in", data.string(), "-out", der.string()});
        const auto signedBy = vpltest::RunCommand(command);
        ASSERT_EQ(signedBy.exitCode, 0) << signedBy.err;
        std::string hex;
        for (unsigned char ch : vpltest::ReadFile(der)) {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            hex += kDigits[ch >> 4];
            hex += kDigits[ch & 15];
        }
        ASSERT_LE(hex.size(), 8192u);
        bytes.replace(a + 1, hex.size(), hex);
        const fs::path signedFile = dir / "external.pdf";
        vpltest::WriteFile(signedFile, bytes);
        EXPECT_EQ(Judge(signedFile, vpltest::ReadFile(src), 1, c.Form, ""), "");
    }
}

}  // namespace sign_file_oracle
}  // namespace velmo
