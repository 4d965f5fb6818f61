#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartCrypt.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "document/SecurityCrypto.h"
#include "tests/direct/DAFiles.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
using namespace datest;

namespace {

const std::string kTitle = "Secret Title";

// The plain file: catalog, pages, information dictionary, a content stream.
std::string PlainFile() {
    return ClassicFile({"<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
                        "<< /Title (" + kTitle + ") /Producer (me) >>",
                        StreamBody("", "BT /F1 12 Tf (hidden text) Tj ET"),
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"},
                       {.TrailerExtra = " /Info 3 0 R /ID [<00112233445566778899AABBCCDDEEFF> "
                                        "<00112233445566778899AABBCCDDEEFF>]"});
}

struct SecOpened {
    std::string Bytes;
    std::unique_ptr<TPDFMemorySource> Source;
    std::unique_ptr<TSmartPDFReader> Reader;
    std::unique_ptr<TSmartPDFInfo> Info;
};

SecOpened OpenSec(std::string Bytes, const std::u16string& Password) {
    SecOpened o;
    o.Bytes = std::move(Bytes);
    o.Source = std::make_unique<TPDFMemorySource>(o.Bytes);
    o.Reader = std::make_unique<TSmartPDFReader>(*o.Source);
    o.Info = std::make_unique<TSmartPDFInfo>(*o.Reader, Password);
    return o;
}

// The decoded data of stream object Num, deciphered with its key.
std::string Content(SecOpened& O, int32_t Num) {
    TPDFStructure scratch;
    auto* s = ObjAs<TPDFStream>(O.Reader->GetObject(Num, &scratch));
    if (!s) return "<no stream>";
    O.Info->DecryptObject(s, Num, O.Reader->GetGenNum(Num));
    return s->GetDecodedStream();
}

int32_t FindContentObject(SecOpened& O) {
    TPDFStructure scratch;
    for (int32_t n = 1; n <= O.Reader->ObjectCount(); ++n) {
        auto* s = ObjAs<TPDFStream>(O.Reader->GetObject(n, &scratch));
        if (s && s->Dictionary() && s->Dictionary()->FindIndexByKeyName("Type") < 0) return n;
    }
    return 0;
}

struct Strength {
    std::string Name;
    std::vector<std::string> QpdfArgs;  // after the passwords
    int Code10;
    size_t KeyBytes;  // file key
};

const Strength kMatrix[] = {
    {"RC4-40", {"40"}, 7, 5},
    {"RC4-128", {"128", "--use-aes=n"}, 8, 16},
    {"AES-128", {"128", "--use-aes=y"}, 12, 16},
    {"AES-256-R5", {"256", "--force-R5"}, 13, 32},
    {"AES-256-R6", {"256"}, 15, 32},
};

// qpdf encrypts; each file opens with its user and its owner password,
// refuses a wrong one and reads its title and content.
TEST(DASecurity, QpdfEncryptedFilesOpen) {
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "plain.pdf", PlainFile());
    for (const Strength& s : kMatrix) {
        std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt", "us\xC3\xA9r", "0wner"};
        argv.insert(argv.end(), s.QpdfArgs.begin(), s.QpdfArgs.end());
        argv.push_back("--");
        argv.push_back((dir / "plain.pdf").string());
        argv.push_back((dir / "enc.pdf").string());
        const auto r = vpltest::RunCommand(argv);
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 3) << s.Name << ": " << r.err;
        const std::string bytes = vpltest::ReadFile(dir / "enc.pdf");
        // qpdf stores "usér" as PDFDocEncoding bytes below AES-256 and as UTF-8
        // for it: the ANSI code page and UTF-8 forms of the handler.
        const std::u16string user = u"us\u00e9r";
        struct Try {
            std::u16string Password;
            bool Accepted;
            int Code11, Code12;
        };
        const Try tries[] = {
            {u"0wner", true, 2, 3},
            {user, true, 3, 2},
            {u"wrong", false, 2, 2},
            {u"", false, 2, 2},
        };
        for (const Try& t : tries) {
            auto o = OpenSec(bytes, t.Password);
            ASSERT_EQ(o.Reader->ErrorCode(), ecNone) << s.Name;
            EXPECT_EQ(o.Info->Encrypted(), spEncrypted) << s.Name;
            EXPECT_EQ(o.Info->CheckPassword(t.Password), t.Accepted) << s.Name;
            EXPECT_EQ(o.Info->SecurityInfo(0), "1") << s.Name;
            EXPECT_EQ(o.Info->SecurityInfo(1), "3") << s.Name;
            // The empty password is not the owner's: 3 whatever was used.
            EXPECT_EQ(o.Info->SecurityInfo(2), "3") << s.Name;
            EXPECT_EQ(o.Info->SecurityInfo(10), std::to_string(s.Code10)) << s.Name;
            EXPECT_EQ(o.Info->SecurityInfo(11), std::to_string(t.Code11)) << s.Name;
            EXPECT_EQ(o.Info->SecurityInfo(12), std::to_string(t.Code12)) << s.Name;
            if (!t.Accepted) continue;
            EXPECT_EQ(o.Info->Crypt().IndObjEncKey().size(), s.KeyBytes) << s.Name;
            o.Info->SetPassword(t.Password);
            EXPECT_EQ(o.Info->GetInfoValue("Title"), u"Secret Title") << s.Name;
            // Read twice: the cached object keeps its stored form.
            EXPECT_EQ(o.Info->GetInfoValue("Title"), u"Secret Title") << s.Name;
            const int32_t c = FindContentObject(o);
            ASSERT_GT(c, 0) << s.Name;
            EXPECT_EQ(Content(o, c), "BT /F1 12 Tf (hidden text) Tj ET") << s.Name;
        }
    }
}

// Our handler encrypts a file; qpdf opens it with both passwords and finds
// the title, and so do we.
TEST(DASecurity, OurEncryptionOpensInQpdf) {
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir dir;
    const struct {
        std::string Name;
        TSmartPDFEncryptionStrength S;
        std::string P;
    } cases[] = {
        {"RC4-40", ssStd, "65532"},
        {"RC4-128", ss128Bit, "65532"},
        {"RC4-variable", ssVariable, "65532"},
        {"AES-128", ssAES128Bit, "65532"},
        {"AES-256-R5", ssAES256Bit, "-4"},
        {"AES-256-R6", ssAES256BitAcroX, "-4"},
    };
    for (const auto& c : cases) {
        auto plain = OpenSec(PlainFile(), u"");
        plain.Reader->FixTrailer();
        TPDFDictionary* enc = plain.Info->Encrypt("0wner", "user", c.S, TSmartPDFPermissions::All(),
                                                  TSmartPDFExtraPermissions::All(), 6);
        ASSERT_NE(enc, nullptr);
        std::vector<std::string> bodies;
        TPDFStructure scratch;
        for (int32_t n = 1; n <= 5; ++n) {
            TPDFObject* o = plain.Reader->GetObject(n, &scratch);
            plain.Info->CryptObject(o, n, 0);
            bodies.push_back(o->Output());
        }
        bodies.push_back(enc->Output());
        TPDFDictionary* t = plain.Reader->TrailerDict();
        EXPECT_EQ(t->IntValue("Size", 0), 7) << c.Name;
        const std::string file = ClassicFile(
            bodies, {.TrailerExtra = " /Info 3 0 R /Encrypt 6 0 R /ID " +
                                     t->FindValueByKeyName("ID", false)->Output()});
        EXPECT_NE(file.find("/P " + c.P), std::string::npos) << c.Name;
        vpltest::WriteFile(dir / "ours.pdf", file);
        for (const char* pw : {"user", "0wner"}) {
            const auto r = vpltest::RunCommand({"qpdf", std::string("--password=") + pw, "--decrypt",
                                                "--qdf", (dir / "ours.pdf").string(), "-"});
            EXPECT_EQ(r.exitCode, 0) << c.Name << " " << pw << ": " << r.err;
            EXPECT_NE(r.out.find("(Secret Title)"), std::string::npos) << c.Name << " " << pw;
        }
        auto back = OpenSec(file, u"user");
        EXPECT_TRUE(back.Info->CheckPassword(u"0wner")) << c.Name;
        back.Info->SetPassword(u"user");
        EXPECT_EQ(back.Info->GetInfoValue("Title"), u"Secret Title") << c.Name;
        EXPECT_EQ(Content(back, 4), "BT /F1 12 Tf (hidden text) Tj ET") << c.Name;
        if (c.S == ssAES256Bit) {
            // /Perms: P low byte first, FF FF FF FF, "Tadb", four filler bytes.
            const std::string perms = seccrypto::AESDecryptCBC(
                back.Info->Crypt().EncryptionKey(), std::string(16, '\0'),
                plain.Info->Crypt().GetPermsKey());
            EXPECT_EQ(perms.substr(0, 12), std::string("\xFC\xFF\xFF\xFF\xFF\xFF\xFF\xFFTadb", 12));
        }
    }
}

// The codes that depend only on the dictionary's values.
TEST(DASecurity, CodesFromTheRecord) {
    struct Case {
        std::string Name;
        TSmartPDFEncryption E;
        TSmartPDFEncrypted State;
        std::vector<std::pair<int, int>> Codes;  // item, code
    };
    TSmartPDFEncryption v56;
    v56.V = 2;
    v56.R = 3;
    v56.Length = 56;
    v56.P = 0xFFFFF0C4;  // print, no change, no copy, no notes, no extras
    TSmartPDFEncryption rc4std;
    rc4std.V = 1;
    rc4std.R = 2;
    rc4std.Length = 40;
    rc4std.P = 0xFFFFFFFC;
    TSmartPDFEncryption aes256 = rc4std;
    aes256.Algorithm = TSmartPDFEncryptionAlgorithm::eaAES;
    aes256.Length = 32;
    aes256.R = 6;
    const Case cases[] = {
        {"not encrypted", {}, spDecrypted,
         {{0, 0}, {1, 2}, {2, 2}, {3, 4}, {4, 6}, {9, 6}, {10, 11}, {13, 11}, {99, 11}}},
        {"unknown", {}, spUnknownEncryption, {{0, 9}, {1, 9}, {10, 9}, {13, 9}}},
        {"RC4 56", v56, spEncrypted,
         {{0, 1}, {3, 10}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {10, 14}, {13, 56}, {99, 11}}},
        {"RC4 40", rc4std, spEncrypted, {{3, 4}, {4, 6}, {7, 5}, {10, 7}, {13, 0}}},
        {"AES-256 R6", aes256, spEncrypted, {{3, 4}, {7, 5}, {10, 15}}},
    };
    for (const Case& c : cases) {
        TSmartPDFCrypt crypt(c.E, c.State, "id");
        for (const auto& [item, code] : c.Codes)
            EXPECT_EQ(crypt.SecurityInfo(item), code) << c.Name << " item " << item;
    }
}

// Dictionaries the handler cannot take over: the state says so and no
// password passes.
TEST(DASecurity, UnsupportedDictionaries) {
    const struct {
        std::string Name, Dict;
        TSmartPDFEncrypted State;
    } cases[] = {
        {"V 0", "<< /Filter /Standard /V 0 /R 2 /O <00> /U <00> /P -4 >>", spUnknownEncryption},
        {"other handler", "<< /Filter /Other /V 2 /R 3 /Length 128 /P -4 >>", spEncrypted},
        {"V 4 other filter", "<< /Filter /Standard /V 4 /R 4 /StrF /Identity /StmF /StdCF /P -4 >>",
         spEncrypted},
    };
    for (const auto& c : cases) {
        auto o = OpenSec(ClassicFile({"<< /Type /Catalog >>", c.Dict},
                                  {.TrailerExtra = " /Encrypt 2 0 R /ID [<01> <01>]"}),
                      u"");
        EXPECT_EQ(o.Info->Encrypted(), c.State) << c.Name;
        EXPECT_FALSE(o.Info->CheckPassword(u"")) << c.Name;
        EXPECT_FALSE(o.Info->CheckPassword(u"x")) << c.Name;
        EXPECT_EQ(o.Info->Crypt().Password(), u"") << c.Name;
    }
}

}  // namespace

namespace {

// Catalog, page count, form fields, blank signature names (a parent loop
// ends the name), usage rights and metadata of a plain file.
TEST(DASecurity, InformationOfAPlainFile) {
    const std::string file = ClassicFile(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R] >> "
         "/Perms << /UR3 8 0 R >> /Metadata 9 0 R >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
         "<< /FT /Sig /T (one) /Parent 10 0 R >>",
         "<< /FT /Sig /T (two) /Type /Annot /Subtype /Widget >>",
         "<< /FT /Sig /T (signed) /V << /Contents <00> >> >>",
         "<< /FT /Tx /T (text) >>",
         "<< /Name (Rights Holder) >>",
         StreamBody("/Type /Metadata /Subtype /XML", "<x:xmpmeta/>"),
         "<< /T (outer) /Parent 11 0 R >>",
         "<< /T (loop) /Parent 10 0 R >>",
         "<< /Title <FEFF00480069> >>"},
        {.TrailerExtra = " /Info 12 0 R"});
    auto o = OpenSec(file, u"");
    EXPECT_EQ(o.Info->Encrypted(), spDecrypted);
    EXPECT_EQ(o.Info->Version(), "1.7");
    EXPECT_EQ(o.Info->PageCount(), 0);  // read by GetBasic
    o.Info->GetBasic();
    EXPECT_EQ(o.Info->PageCount(), 1);
    EXPECT_EQ(o.Info->FormFieldCount(), 4);
    ASSERT_NE(o.Info->PagesRef(), nullptr);
    EXPECT_EQ(o.Info->PagesRef()->ObjNum, 2);
    EXPECT_EQ(o.Info->GetInfoValue("Title"), u"Hi");
    EXPECT_EQ(o.Info->GetInfoValue("Author"), u"");
    EXPECT_TRUE(o.Info->ContainsUsageRights());
    EXPECT_EQ(o.Info->GetUsageRightsName(), u"Rights Holder");
    EXPECT_EQ(o.Info->GetMetadata(), "<x:xmpmeta/>");
    std::vector<std::string> names = {"kept"};
    o.Info->GetBlankSignatureNames(names);
    const std::vector<std::string> expected = {"kept", "2", "loop.outer.one", "two"};
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(o.Info->CheckPassword(u""));
    EXPECT_FALSE(o.Info->CheckPassword(u"x"));
    EXPECT_EQ(o.Info->SecurityInfo(0), "0");
}

}  // namespace

namespace {

// Deciphering leaves cross-reference streams alone, and metadata streams
// when the file keeps its metadata in clear; enciphering takes them all.
// Strings in arrays and stream dictionaries are reached.
TEST(DASecurity, ObjectWalks) {
    for (bool aes : {false, true}) {
        TSmartPDFEncryption clearMeta;
        clearMeta.EncryptMetadata = false;
        TSmartPDFCrypt c(clearMeta, spDecrypted, "0123456789abcdef");
        c.SetupEncryption("o", "u", aes ? ssAES128Bit : ss128Bit, TSmartPDFPermissions::All(),
                          TSmartPDFExtraPermissions::All());
        const std::string key = c.ObjectKey(12, 0);
        EXPECT_EQ(key.size(), 16u);
        TPDFStructure s;
        auto* arr = ObjAs<TPDFArray>(s.Decode("[(one) [(two)] << /K (three) >>]"));
        ASSERT_NE(arr, nullptr);
        const std::string before = arr->Output();
        c.EncryptObj(key, arr);
        EXPECT_NE(arr->Output(), before);
        c.DecryptObj(key, arr);
        EXPECT_EQ(arr->Output(), before) << aes;
        for (const char* type : {"XRef", "Metadata"}) {
            auto* d = ObjAs<TPDFDictionary>(s.Decode(std::string("<< /Type /") + type + " >>"));
            TPDFStream* st = s.NewStreamWithDict("plain data", d);
            c.EncryptObj(key, st);
            const std::string stored = st->Stream();
            EXPECT_NE(stored, "plain data") << type;
            c.DecryptObj(key, st);
            EXPECT_EQ(st->Stream(), stored) << type;
        }
    }
}

}  // namespace
