#include <gtest/gtest.h>

#include "document/Document.h"
#include "tests/document/SecurityFakeDoc.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

std::string TitleOf(TPDFDocument& D) {
    auto* Info = ObjAs<TPDFDictionary>(D.FindObj(3, 0)->GetObj());
    auto* S = Info ? ObjAs<TPDFString>(Info->FindValueByKeyName("Title", true)) : nullptr;
    return S ? S->AsString() : std::string();
}

TEST(SecurityLoad, EncryptedFileWithoutIDLoadsAndStaysEncrypted) {
    const std::string File = testing_security::FileWithoutID();
    struct Case {
        const char16_t* password;
        TVPLLoadResult result;
        bool user, owner;
    } cases[] = {
        {u"view", lrOkay, true, false},
        {u"master", lrOkay, false, true},
        {u"", lrWrongPassword, false, false},
        {u"other", lrWrongPassword, false, false},
    };
    for (const Case& c : cases) {
        TPDFDocument D{*vpltest::EngineServices()};
        ASSERT_EQ(D.LoadFromString(File, c.password), c.result);
        EXPECT_EQ(D.IsUserPassword(), c.user);
        EXPECT_EQ(D.IsOwnerPassword(), c.owner);
        if (c.result != lrOkay) continue;
        EXPECT_EQ(D.Encrypted(), peEncrypted);
        EXPECT_EQ(D.EncryptionStrength(), 56);
        EXPECT_EQ(D.EncryptionAlgorithm(), 1);
        EXPECT_EQ(D.PermissionsKey(), 0xFFFFF0C0u);
        EXPECT_TRUE(D.CanDecrypt());
        EXPECT_EQ(TitleOf(D), "Plain title");
        // Nothing made an /ID with a first element other than the empty one
        // the keys were computed with.
        auto* ID = D.GetID();
        ASSERT_NE(ID, nullptr);
        EXPECT_EQ(ObjAs<TPDFString>(ID->GetItem(0))->AsString(), "");
    }
}

// A cross-reference stream that reads but leads to no page tree sends the
// load to the scan of the file, whose trailer names the encryption that the
// stream's dictionary leaves out. The file opens under that encryption, with
// the passwords it opens with when its table names it; it is not read as
// clear text, to be saved as a file that claims an encryption it lacks.
TEST(SecurityLoad, EncryptionNamedOnlyByTheScannedTrailerApplies) {
    std::string File = testing_security::FileWithoutID();
    File.resize(File.rfind("%%EOF"));
    const size_t XRef = File.size();
    File += "5 0 obj\n<< /Type /XRef /Size 6 /W [ 1 2 1 ] /Index [ 0 1 ] /Length 4 >>\nstream\n";
    File += std::string("\x00\x00\x00\xff", 4);
    File += "\nendstream\nendobj\nstartxref\n" + std::to_string(XRef) + "\n%%EOF\n";
    struct Case {
        const char16_t* password;
        TVPLLoadResult result;
    } cases[] = {{u"view", lrOkay}, {u"master", lrOkay}, {u"", lrWrongPassword}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password, c.password + std::char_traits<char16_t>::length(c.password)));
        TPDFDocument D{*vpltest::EngineServices()};
        ASSERT_EQ(D.LoadFromString(File, c.password), c.result);
        if (c.result != lrOkay) continue;
        EXPECT_EQ(D.Encrypted(), peEncrypted);
        EXPECT_EQ(TitleOf(D), "Plain title");
        // Saved under the same encryption: the password still opens it.
        const std::string Saved = D.SaveToString();
        TPDFDocument Again{*vpltest::EngineServices()};
        EXPECT_EQ(Again.LoadFromString(Saved, c.password), lrOkay);
        EXPECT_EQ(Again.Encrypted(), peEncrypted);
    }
}

TEST(SecurityLoad, DecryptAndEncryptThroughTheDocument) {
    TPDFDocument D{*vpltest::EngineServices()};
    ASSERT_EQ(D.LoadFromString(testing_security::FileWithoutID(), u"master"), lrOkay);
    EXPECT_TRUE(D.HasUserPassword());
    EXPECT_TRUE(D.HasOwnerPassword());
    ASSERT_TRUE(D.Decrypt());
    EXPECT_EQ(D.Encrypted(), peDecrypted);
    EXPECT_EQ(D.Trailer()->FindValueByKeyName("Encrypt", false), nullptr);
    EXPECT_EQ(TitleOf(D), "Plain title");
    EXPECT_FALSE(D.Decrypt());

    ASSERT_TRUE(
        D.Encrypt("o", "u", esAES256BitAcroX, TPDFPermissions::All(), TPDFExtraPermissions::All()));
    EXPECT_TRUE(D.IsOwnerPassword());
    EXPECT_EQ(D.Encrypted(), peEncrypted);
    EXPECT_TRUE(D.EncryptionAcroX());
    EXPECT_EQ(TitleOf(D), "Plain title");
    EXPECT_FALSE(D.EncryptionFingerprint().empty());
}

TEST(SecurityLoad, ObjectsEncryptForWritingAndDecryptAgain) {
    const std::string File = testing_security::FileWithoutID();
    TPDFDocument D{*vpltest::EngineServices()};
    ASSERT_EQ(D.LoadFromString(File, u"view"), lrOkay);
    TPDFIndObj* IO = D.FindObj(3, 0);
    ASSERT_EQ(TitleOf(D), "Plain title");
    EXPECT_TRUE(IO->Decrypted());
    IO->Encrypt();
    EXPECT_FALSE(IO->Decrypted());
    // RC4 gives back the bytes of the file.
    const std::string Stored = ObjAs<TPDFDictionary>(IO->FObj)->StringValue("Title");
    EXPECT_NE(File.find(testing_security::ToHexUpper(Stored)), std::string::npos);
    IO->Decrypt();
    EXPECT_EQ(TitleOf(D), "Plain title");
    // The /Encrypt dictionary object is left alone.
    TPDFIndObj* Enc = D.FindObj(4, 0);
    const std::string Before = Enc->GetObj()->Output();
    Enc->Encrypt();
    EXPECT_EQ(Enc->GetObj()->Output(), Before);
}

TEST(SecurityLoad, DecryptWalkKeepsTheTemporaryDataFile) {
    vpltest::TempDir Tmp;
    const auto Spool = Tmp / "spool.tmp";
    TPDFDocument D{*vpltest::EngineServices()};
    ASSERT_EQ(D.LoadFromString(testing_security::FileWithoutID(), u"view"), lrOkay);
    ASSERT_TRUE(D.SetTempFileName(Spool.u16string()));
    D.StoreData(99, "spooled bytes");  // nothing: the file is not open yet
    ASSERT_TRUE(D.OpenTempFile());
    D.StoreData(42, "spooled bytes");
    D.CloseTempFile();
    const std::string Before = vpltest::ReadFile(Spool);
    ASSERT_TRUE(D.Decrypt());
    EXPECT_EQ(D.FMainFS, nullptr);                // closed again after the walk
    EXPECT_EQ(vpltest::ReadFile(Spool), Before);  // its data kept
    EXPECT_EQ(TitleOf(D), "Plain title");
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

// A content stream whose AES data is damaged: the empty password is still
// accepted, the document opens, and the failure is counted, not refused.
TEST(SecurityLoad, UndecryptableContentStillOpens) {
    testing_security::FakeDoc D;
    D.SecurityNewObjRef(D.S.Decode("<< /Type /Catalog /Pages 2 0 R >>"));
    D.SecurityNewObjRef(D.S.Decode("<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"));
    D.SecurityNewObjRef(
        D.S.Decode("<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 9 9 ] /Contents 4 0 R >>"));
    D.SecurityNewObjRef(testing_security::MakeStream(D.S, "0 0 m 9 9 l S\n"));
    D.Trailer->Add("Root", D.S.NewIndirectRef(1, 0));
    D.H.EncryptDocument("owner", "", esAES128Bit, TPDFPermissions::All(),
                        TPDFExtraPermissions::All());
    std::string Text = D.Save();
    // The IV's last byte changed: the padding byte of the plain text
    // (0x02) deciphers as 0x57, which no padding can be.
    const size_t At = Text.find("stream\n", Text.find("4 0 obj")) + 7;
    Text[At + 15] = static_cast<char>(Text[At + 15] ^ 0x55);
    TPDFDocument Doc{*vpltest::EngineServices()};
    ASSERT_EQ(Doc.LoadFromString(Text, u""), lrOkay);
    EXPECT_TRUE(Doc.IsUserPassword());
    EXPECT_EQ(Doc.PageCount(), 1);
    for (int32_t i = 0; i < Doc.ObjCount(); ++i) Doc.IndObj(i)->GetObj();
    EXPECT_GE(Doc.Security().FDecryptFailures, 1);
}

// An AES-256 file (user password "view") whose encryption dictionary is
// damaged or missing. A dictionary that cannot be had even where a raw scan
// finds the object is no encryption: the file opens as plain text, as
// other readers open it, and its enciphered content stays unreadable. A
// damaged copy where the table points gives way to an intact one further
// on. Dictionaries that parse keep their answers: a wrong password and an
// unknown handler still refuse the file.
TEST(SecurityLoad, DamagedEncryptionDictionaryOpensAsPlainText) {
    testing_security::FakeDoc D;
    D.SecurityNewObjRef(D.S.Decode("<< /Type /Catalog /Pages 2 0 R >>"));
    D.SecurityNewObjRef(D.S.Decode("<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>"));
    D.SecurityNewObjRef(
        D.S.Decode("<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 9 9 ] /Contents 4 0 R >>"));
    D.SecurityNewObjRef(testing_security::MakeStream(D.S, "0 0 m 9 9 l S\n"));
    D.Trailer->Add("Root", D.S.NewIndirectRef(1, 0));
    D.H.EncryptDocument("owner", "view", esAES256BitAcroX, TPDFPermissions::All(),
                        TPDFExtraPermissions::All());
    const std::string File = D.Save();
    const size_t Obj = File.find("5 0 obj\n");
    ASSERT_NE(Obj, std::string::npos);
    const size_t Open = File.find("<<", Obj), Close = File.find("endobj", Obj);
    const std::string Dict = File.substr(Open, Close - Open);
    auto Replaced = [&](const std::string& With) {
        return File.substr(0, Open) + With + File.substr(Close);
    };
    // The damaged text where the table points and the intact object after
    // the end of the file (the table's offsets stay right).
    const std::string Later = Replaced("E<" + Dict.substr(2)) + "5 0 obj\n" + Dict + "endobj\n";
    std::string Missing = File;
    Missing.replace(Missing.find("/Encrypt 5 0 R"), 14, "/Encrypt 9 0 R");
    struct TCase {
        const char* Name;
        std::string Text;
        const char16_t* Password;
        TVPLLoadResult Result;
        TPDFEncrypted State;
    } Cases[] = {
        {"damaged opening", Replaced("E<" + Dict.substr(2)), u"", lrOkay, peDecrypted},
        {"damaged, with a password", Replaced("E<" + Dict.substr(2)), u"view", lrOkay,
         peDecrypted},
        {"not a dictionary", Replaced("(" + std::string(40, 'x') + ")\n"), u"", lrOkay,
         peDecrypted},
        {"missing object", Missing, u"", lrOkay, peDecrypted},
        {"intact copy further on", Later, u"view", lrOkay, peEncrypted},
        {"intact copy further on, wrong password", Later, u"", lrWrongPassword, peDecrypted},
        {"intact, wrong password", File, u"", lrWrongPassword, peDecrypted},
        {"unknown handler", Replaced("<< /Filter /Other /V 5 /R 6 >>\n"), u"view",
         lrWrongPassword, peDecrypted},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPDFDocument Doc{*vpltest::EngineServices()};
        ASSERT_EQ(Doc.LoadFromString(C.Text, C.Password), C.Result);
        if (C.Result != lrOkay) continue;
        EXPECT_EQ(Doc.PageCount(), 1);
        EXPECT_EQ(Doc.Encrypted(), C.State);
        auto* Content = ObjAs<TPDFStream>(Doc.FindObj(4, 0)->GetObj());
        ASSERT_NE(Content, nullptr);
        if (C.State == peEncrypted) {
            EXPECT_EQ(Content->GetDecodedStream(), "0 0 m 9 9 l S\n");
        } else {
            // Read as plain text: the cipher text stays as it is, and
            // nothing claims an encryption that a save would not apply.
            EXPECT_NE(Content->Stream(), "0 0 m 9 9 l S\n");
            EXPECT_EQ(Doc.Trailer()->FindIndexByKeyName("Encrypt"), -1);
        }
    }
}

}  // namespace
}  // namespace velmo
