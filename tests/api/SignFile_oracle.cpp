// Files signed by the public class, judged by poppler's pdfsig, qpdf and
// openssl. Keys and certificates made by openssl go into PFX files (the
// default export, a legacy one with RC2 and 3DES, one with a password
// outside ASCII). A small file with a classic table, the same with an xref
// stream, the same encrypted by qpdf (RC4-128 and AES-256, signed with the
// user password) and a few small corpus files are signed to a new file and
// in place, by SignFile and by sign processes with either sub-filter, an
// image, bounds and the field on page 2. Each signature is valid and covers
// the whole file, its message holds one certificate, no signed attributes
// and the digest identifier of its sub-filter; the old bytes are an
// unchanged prefix and qpdf's check is clean; signing a signed file again
// gives two valid signatures. The result codes of the failures come from a
// table, and a pass-through signing leaves zeros that a signature made
// outside, over the byte range it reports, fills in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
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

size_t Count(const std::string& Text, const std::string& What) {
    size_t N = 0;
    for (size_t P = Text.find(What); P != std::string::npos; P = Text.find(What, P + 1)) ++N;
    return N;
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

// What is wrong with the signed-data message of a file signed with the
// sub-filter: the certificates, the signed attributes, the content and the
// digest identifiers, as openssl asn1parse shows them. Empty when all is
// well.
std::string MessageProblem(const std::string& Der, const std::string& SubFilter,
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
    const std::string Digest = SubFilter == kDetached ? "sha1" : "sha1WithRSAEncryption";
    const auto Set = Under(1, 5, "OBJECT");
    if (Set.size() != 1 || Set[0]->Value != Digest)
        return "digest set is not " + Digest + ":\n" + R.out;
    const bool Embedded = !Under(2, 4, "cont [ 0 ]").empty();
    if (Embedded != (SubFilter != kDetached))
        return std::string("content ") + (Embedded ? "embedded" : "left out") + ":\n" + R.out;
    if (Under(3, 4).size() != 1) return "not one certificate:\n" + R.out;
    if (Under(4, 4).size() != 1) return "not one signer:\n" + R.out;
    for (const TAsn1Line* A : Under(4, 5))
        if (A->Tag.rfind("cont [", 0) == 0) return "signer info has attributes:\n" + R.out;
    const auto Objects = Under(4, 6, "OBJECT");
    if (Objects.empty() || Objects[0]->Value != Digest)
        return "signer's digest is not " + Digest + ":\n" + R.out;
    return {};
}

// What is wrong with a signed file: pdfsig's verdict on each of Expected
// signatures, the sub-filter and hash of the last, its message, the old
// bytes as a prefix, and qpdf's check. Empty when all is well.
std::string Judge(const fs::path& Signed, const std::string& Old, size_t Expected,
                  const std::string& SubFilter, const std::string& Password) {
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
    if (Out.find("Signature Type: " + SubFilter) == std::string::npos ||
        Out.find("Signing Hash Algorithm: SHA1") == std::string::npos)
        return "sub-filter or hash: " + vpltest::OneLine(Out, 2000);
    if (std::string P = MessageProblem(NewestMessage(Bytes), SubFilter, Signed.parent_path());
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
        Note("SignFile", Judge(Once, Old, 1, kSha1, In.Password));
        const std::string Update = vpltest::ReadFile(Once).substr(Old.size());
        const bool Stream = Update.find("/Type /XRef") != std::string::npos,
                   Table = Update.find("\nxref") != std::string::npos;
        if (In.XRefStream && (Stream != *In.XRefStream || Table == *In.XRefStream))
            Note("SignFile", "the update's cross-reference is not of the input's kind");
        R = Lib.SignFile(Wide(Once), Pw, u"Signature2", Wide(Twice), Pfx, u"secret", u"", u"", u"");
        if (R != 1)
            Note("signed twice", "result " + std::to_string(R));
        else
            Note("signed twice", Judge(Twice, vpltest::ReadFile(Once), 2, kSha1, In.Password));
    }
    // In place, by SignFile.
    const fs::path InPlace = Path("inplace");
    fs::copy_file(In.File, InPlace);
    R = Lib.SignFile(Wide(InPlace), Pw, u"Signature1", u"", Pfx, u"secret", u"", u"", u"");
    Note("in place",
         R != 1 ? "result " + std::to_string(R) : Judge(InPlace, Old, 1, kSha1, In.Password));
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
                    : Judge(Out, Old, 1, SubFilter == 2 ? kDetached : kSha1, In.Password));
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
    const std::vector<TInput> corpus = CorpusSamples(3);
    if (corpus.empty()) std::printf("no corpus folder: generated files only\n");
    for (const TInput& in : corpus) std::printf("%s: %s\n", in.Name.c_str(), in.File.c_str());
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
        EXPECT_EQ(Judge(out, old, 1, kSha1, ""), "") << k.Name;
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

// Pass-through: the file keeps zeros where the signature goes and the
// process reports the byte range; a detached signature that openssl makes
// over those bytes, patched in, is valid.
TEST(oracle, sign_pdfsig_passthrough) {
    for (const char* Tool : {"pdfsig", "qpdf", "openssl"})
        VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir dir;
    TKeys keys;
    ASSERT_EQ(MakeKeys(dir.path(), keys), "");
    const fs::path src = dir / "in.pdf", out = dir / "reserved.pdf";
    vpltest::WriteFile(src, datest::PlainThreePages());
    TVelmoPDF lib;
    const int32_t id = lib.NewSignProcessFromFile(Wide(src), u"");
    ASSERT_NE(id, 0);
    lib.SetSignProcessField(id, u"External");
    lib.SetSignProcessSubFilter(id, 2);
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
    EXPECT_EQ(Count(bytes, "/ByteRange [ 0 " + std::to_string(a) + " " + std::to_string(b) + " " +
                               std::to_string(range[3]) + " "),
              1u);
    EXPECT_EQ(bytes.compare(0, vpltest::ReadFile(src).size(), vpltest::ReadFile(src)), 0);

    const fs::path data = dir / "covered.bin", der = dir / "external.der";
    vpltest::WriteFile(data, bytes.substr(0, a) + bytes.substr(b));
    ASSERT_EQ(vpltest::RunCommand({"openssl", "cms", "-sign", "-binary", "-noattr", "-md", "sha1",
                                   "-outform", "DER", "-signer", keys.Cert.string(), "-inkey",
                                   keys.Key.string(), "-in", data.string(), "-out", der.string()})
                  .exitCode,
              0);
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
    EXPECT_EQ(Judge(signedFile, vpltest::ReadFile(src), 1, kDetached, ""), "");
}

}  // namespace sign_file_oracle
}  // namespace velmo
