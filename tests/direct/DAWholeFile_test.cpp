#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Objects.h"
#include "core/StringList.h"
#include "core/Structure.h"
#include "direct/SmartCrypt.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "tests/direct/DAFiles.h"
#include "tests/direct/DAPageFiles.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
using namespace datest;

namespace {

std::vector<int32_t> Collected(TSmartPDFDocument& D) {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= D.ExtractObjectCount(); ++i)
        out.push_back(D.GetExtractObjectNumber(i));
    return out;
}

std::string DataOf(TPDFObject* O) {
    auto* s = ObjAs<TPDFStream>(O);
    return s ? s->Stream() : "<not a stream>";
}

// Pages 5, 6, 7 and 2 of the tree are kept. Page 5 has an annotation whose
// destination is page 9 and which points back to page 5; page 2 uses a font
// that refers to itself.
TEST(DAWholeFile, ExtractObjectsKeepsTheListedPages) {
    std::vector<std::string> b = TreeBodies();
    b[PageObj(5) - 1] = "<< /Type /Page /Parent 3 0 R /Contents 20 0 R /Annots [28 0 R] >>";
    b[PageObj(2) - 1] =
        "<< /Type /Page /Parent 5 0 R /Contents 17 0 R /Resources << /Font << /F1 29 0 R >> >> >>";
    b.push_back("<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /Dest [14 0 R /Fit] /P 10 0 R >>");
    b.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Self 29 0 R >>");
    DAOpened o(TreeFile(b));
    std::vector<int32_t> progress;
    o->SetOnProgress([&](int32_t P) { progress.push_back(P); });
    o->ExtractObjects({5, 6, 7, 2}, true);
    EXPECT_EQ(progress, (std::vector<int32_t>{0, 8, 16, 24, 33, 33, 41, 49, 57, 88, 100}));
    // Page 9 (object 14) is carried because the annotation names it, but
    // not its content (24) nor its parent (4); the outlines (26) and the
    // intermediate nodes are gone.
    EXPECT_EQ(Collected(*o.Doc),
              (std::vector<int32_t>{1, 2, 10, 20, 28, 14, 11, 21, 12, 22, 7, 17, 29, 27}));
    EXPECT_EQ(o->GetExtractObjectNumber(0), 0);
    EXPECT_EQ(o->GetExtractObjectNumber(99), 0);

    DAOpened back(Appended(o));
    EXPECT_EQ(StoredText(back, 1), "<< /Type /Catalog /Pages 2 0 R >>");
    EXPECT_EQ(
        StoredText(back, 2),
        "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R 7 0 R] /Count 4 /MediaBox [0 0 500 700] >>");
    EXPECT_EQ(PageOrder(*back.Doc), (std::vector<int32_t>{10, 11, 12, 7}));
    for (int32_t n : {10, 11, 12, 7}) {
        TPDFStructure s;
        auto* page = ObjAs<TPDFDictionary>(back.Reader->GetObject(n, &s));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Flat(page->FindValueByKeyName("Parent", false)), "2 0 R") << n;
    }
}

// Stepping from one listed page to the next, and a page number the tree
// does not hold, which is left out of the new tree.
TEST(DAWholeFile, ExtractObjectsRunsAndMissingPages) {
    DAOpened o(TreeFile());
    o->ExtractObjects({9, 10, 11, 1}, false);
    DAOpened back(Appended(o));
    EXPECT_EQ(StoredText(back, 2),
              "<< /Type /Pages /Kids [14 0 R 15 0 R 6 0 R] /Count 3 /MediaBox [0 0 500 700] >>");
    EXPECT_EQ(StoredText(back, 1), "<< /Type /Catalog /Pages 2 0 R /Outlines 26 0 R >>");
    const std::vector<int32_t> list = Collected(*o.Doc);
    EXPECT_EQ(list, (std::vector<int32_t>{1, 2, 14, 24, 15, 25, 6, 16, 26, 27}));
}

// A long chain of references that closes on itself: every object once, no
// recursion on the call stack.
TEST(DAWholeFile, ExtractObjectsLongChainWithCycle) {
    constexpr int kChain = 20000;
    std::vector<std::string> b = {"<< /Type /Catalog /Pages 2 0 R /Extra 4 0 R >>",
                                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  "<< /Type /Page /Parent 2 0 R >>"};
    for (int k = 0; k < kChain; ++k) {
        const int next = k + 1 < kChain ? 5 + k : 4;
        b.push_back("<< /Next " + std::to_string(next) + " 0 R /Back [" + std::to_string(4 + k) +
                    " 0 R] >>");
    }
    DAOpened o(ClassicFile(b));
    o->ExtractObjects({1}, false);
    EXPECT_EQ(o->ExtractObjectCount(), kChain + 3);
    EXPECT_EQ(o->GetExtractObjectNumber(kChain + 3), kChain + 3);
}

TEST(DAWholeFile, GetReferencedObjectsStaysOutOfThePageTree) {
    std::vector<std::string> b = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Font << /F1 5 0 R >> /XObject << /X1 6 0 R /X2 6 0 R >> >>",
        "<< /Type /Font /FontDescriptor 7 0 R >>",
        StreamBody("/Subtype /Form /Resources << /XObject << /Me 6 0 R >> >> /Page 3 0 R "
                   "/Root 1 0 R",
                   "0 0 m"),
        "<< /Type /FontDescriptor /FontFile 8 0 R /Font 5 0 R >>",
        StreamBody("", "font data"),
    };
    DAOpened o(ClassicFile(b));
    TPDFStructure s;
    auto* res = ObjAs<TPDFDictionary>(o.Reader->GetObject(4, &s));
    ASSERT_NE(res, nullptr);
    TVelmoPDFStringList list, searched;
    o->GetReferencedObjects(res, list, searched);
    EXPECT_EQ(list.GetText(), "5 0 R\r\n7 0 R\r\n8 0 R\r\n6 0 R\r\n");
    EXPECT_EQ(searched.GetText(), "5 0 R\r\n7 0 R\r\n8 0 R\r\n6 0 R\r\n3 0 R\r\n1 0 R\r\n");
    // Asked again, nothing is added.
    o->GetReferencedObjects(res, list, searched);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(searched.Count(), 6);

    // Resources come from the page or its nearest ancestor.
    EXPECT_EQ(Flat(o->GetPageResources(o->FindPage(1))), "<< /Font << /F1 5 0 R >> >>");
}

TEST(DAWholeFile, GetPageResourcesEndsOnParentCycles) {
    DAOpened o(
        ClassicFile({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 4 0 R >>",
                     "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Pages /Parent 2 0 R >>"}));
    TPDFStructure s;
    EXPECT_EQ(o->GetPageResources(s.NewIndirectRef(3, 0)), nullptr);
    EXPECT_EQ(o->GetPageResources(nullptr), nullptr);
}

TEST(DAWholeFile, EmbedFileStreams) {
    vpltest::TempDir dir;
    std::filesystem::create_directories(dir / "files" / "sub");
    vpltest::WriteFile(dir / "files" / "sub" / "a.bin", "48656C6C6F>");
    vpltest::WriteFile(dir / "files" / "sub" / "b.bin", "b-data");
    vpltest::WriteFile(dir / "files" / "sub" / "c.bin", "c-data");
    vpltest::WriteFile(dir / "files" / "empty.bin", "");
    vpltest::WriteFile(dir / "secret.bin", "secret");
    const std::string secret = (dir / "secret.bin").string();
    std::vector<std::string> b = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [] /Count 0 >>",
        StreamBody("/F (sub/a.bin) /FFilter /ASCIIHexDecode", ""),  // 3
        StreamBody("/F (sub\\\\b.bin)", ""),                        // 4: sub\b.bin
        StreamBody("/F (../secret.bin)", ""),                       // 5
        StreamBody("/F (" + secret + ")", ""),                      // 6: absolute
        StreamBody("/F (sub/../../secret.bin)", ""),                // 7
        StreamBody("/F (missing.bin)", ""),                         // 8
        StreamBody("/F 10 0 R", ""),                                // 9
        "(sub/c.bin)",                                              // 10
        StreamBody("/F (empty.bin)", "kept"),                       // 11
        StreamBody("/F << /Type /Filespec /F (sub/b.bin) >>", ""),  // 12
        StreamBody("", "plain"),                                    // 13
    };
    for (const std::u16string root : {u"files", u"files/"}) {
        DAOpened o(ClassicFile(b));
        const std::u16string path = (dir / "").u16string() + root;
        EXPECT_TRUE(o->EmbedFileStreams(path));
        for (int32_t n : {5, 6, 7, 8, 10, 11, 12, 13}) EXPECT_FALSE(o.Doc->IsChanged(n)) << n;
        auto* a = ObjAs<TPDFStream>(o.Doc->ChangedObject(3));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(Flat(a->Dictionary()), "<< /Length 11 /Filter /ASCIIHexDecode >>");
        EXPECT_EQ(a->GetDecodedStream(), "Hello");
        EXPECT_EQ(DataOf(o.Doc->ChangedObject(4)), "b-data");
        EXPECT_EQ(DataOf(o.Doc->ChangedObject(9)), "c-data");
        DAOpened back(Appended(o));
        TPDFStructure s;
        EXPECT_EQ(DataOf(back.Reader->GetObject(4, &s)), "b-data");
    }
    // Without a stream naming a file there is nothing to embed.
    DAOpened none(ClassicFile({b[0], b[1], b[12]}));
    EXPECT_FALSE(none->EmbedFileStreams((dir / "files").u16string()));
}

TEST(DAWholeFile, SearchForFilter) {
    DAOpened o(ClassicFile({
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
        StreamBody("/Filter [ /ASCII85Decode /LZWDecode ]", "x"),  // 3
        StreamBody("/Filter 6 0 R", "x"),                          // 4
        StreamBody("/Filter [7 0 R]", "x"),                        // 5
        "/FlateDecode",                                            // 6
        "/RunLengthDecode",                                        // 7
        "<< /Filter /DCTDecode >>",                                // 8: not a stream
    }));
    const struct {
        const char* Name;
        bool Found;
    } cases[] = {
        {"LZWDecode", true},   {"ASCII85Decode", true},
        {"FlateDecode", true}, {"RunLengthDecode", true},
        {"lzwdecode", false},  {"/LZWDecode", false},
        {"DCTDecode", false},  {"", false},
    };
    for (const auto& c : cases)
        for (bool stop : {true, false})
            EXPECT_EQ(o->SearchForFilter(c.Name, stop), c.Found) << c.Name;
}

TEST(DAWholeFile, SetFileIDTwiceDiffers) {
    DAOpened o(TreeFile());
    auto id = [&] {
        TPDFObject* v = o.Reader->TrailerDict()->FindValueByKeyName("ID", false);
        auto* a = ObjAs<TPDFArray>(v);
        EXPECT_TRUE(a && a->Count() == 2);
        std::vector<std::string> halves;
        for (int32_t i = 0; a && i < a->Count(); ++i) {
            auto* s = ObjAs<TPDFString>(a->GetItem(i));
            EXPECT_TRUE(s && s->StringMode == smHex && s->AsString().size() == 16);
            halves.push_back(s ? s->AsString() : "");
        }
        return halves;
    };
    o->SetFileID();
    const auto first = id();
    o->SetFileID();
    const auto second = id();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first, second);
}

// A file encrypted by our handler with passwords "0wner" and "user": a page
// with two content streams and an information dictionary.
std::string EncryptedFile(TSmartPDFEncryptionStrength Strength, bool WithID) {
    DAOpened plain(ClassicFile(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
         "<< /Title (Secret Title) >>", StreamBody("", "BT (hidden) Tj ET"),
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [4 0 R 6 0 R] >>",
         StreamBody("", "q Q")},
        {.TrailerExtra = " /Info 3 0 R /ID [<00112233445566778899AABBCCDDEEFF> "
                         "<00112233445566778899AABBCCDDEEFF>]"}));
    plain.Reader->FixTrailer();
    TPDFDictionary* enc =
        plain.Info->Encrypt("0wner", "user", Strength, TSmartPDFPermissions::All(),
                            TSmartPDFExtraPermissions::All(), 7);
    std::vector<std::string> bodies;
    TPDFStructure scratch;
    for (int32_t n = 1; n <= 6; ++n) {
        TPDFObject* obj = plain.Reader->GetObject(n, &scratch);
        plain.Info->CryptObject(obj, n, 0);
        bodies.push_back(obj->Output());
    }
    bodies.push_back(enc->Output());
    std::string extra = " /Info 3 0 R /Encrypt 7 0 R";
    if (WithID)
        extra += " /ID " + plain.Reader->TrailerDict()->FindValueByKeyName("ID", false)->Output();
    return ClassicFile(bodies, {.TrailerExtra = extra});
}

const TSmartPDFEncryptionStrength kStrengths[] = {ss128Bit, ssAES128Bit, ssAES256BitAcroX};

TEST(DAWholeFile, ContentsOfAnEncryptedFile) {
    for (TSmartPDFEncryptionStrength s : kStrengths) {
        DAOpened o(EncryptedFile(s, true), u"user");
        ASSERT_EQ(o.Info->Encrypted(), spEncrypted);
        TPDFIndRef* p = o->FindPage(1);
        EXPECT_EQ(o->GetPageContents(p, nullptr), "BT (hidden) Tj ET q Q") << s;
        // Into a structure of the caller's: the streams stay as stored.
        TPDFStructure mine;
        EXPECT_EQ(o->GetPageContents(p, &mine), "BT (hidden) Tj ET q Q") << s;
        EXPECT_EQ(o->GetPageContents(p, &mine), "BT (hidden) Tj ET q Q") << s;
        EXPECT_EQ(o->GetEncodedPageContents(p, nullptr), "BT (hidden) Tj ETq Q") << s;
    }
}

// Content written into an encrypted file is stored enciphered with the
// stream's key, so that it reads back as written.
TEST(DAWholeFile, ContentWrittenIntoAnEncryptedFile) {
    for (TSmartPDFEncryptionStrength s : kStrengths) {
        DAOpened o(EncryptedFile(s, true), u"user");
        TPDFIndRef* p = o->FindPage(1);
        EXPECT_TRUE(o->SetContentStream(p, 2, "1 w"));
        EXPECT_EQ(o->NewLayer(p), 1);
        EXPECT_TRUE(o->SetContentStream(p, 3, "2 w"));
        DAOpened back(Appended(o), u"user");
        EXPECT_EQ(back->GetPageContents(back->FindPage(1), nullptr), "BT (hidden) Tj ET 1 w 2 w")
            << s;
        if (vpltest::HaveTool("qpdf")) {
            vpltest::TempDir dir;
            vpltest::WriteFile(dir / "upd.pdf", back.Bytes);
            const auto check = vpltest::RunCommand(
                {"qpdf", "--password=user", "--check", (dir / "upd.pdf").string()});
            EXPECT_EQ(check.exitCode, 0) << s << check.out << check.err;
        }
        back->ClearContents(back->FindPage(1));
        DAOpened cleared(Appended(back), u"0wner");
        EXPECT_EQ(cleared->GetPageContents(cleared->FindPage(1), nullptr), "  ") << s;
    }
}

TEST(DAWholeFile, PartialDecrypt) {
    for (TSmartPDFEncryptionStrength s : kStrengths) {
        DAOpened o(EncryptedFile(s, true), u"user");
        o->PartialDecrypt();
        EXPECT_EQ(o.Reader->TrailerDict()->FindIndexByKeyName("Encrypt"), -1) << s;
        EXPECT_FALSE(o.Doc->IsChanged(7)) << s;  // the encryption dictionary
        // Every other object is recorded deciphered: written whole without
        // /Encrypt, the file reads in the clear.
        std::vector<std::string> bodies;
        for (int32_t n = 1; n <= 6; ++n) {
            ASSERT_TRUE(o.Doc->IsChanged(n)) << s << " " << n;
            bodies.push_back(o.Doc->ChangedObject(n)->Output());
        }
        DAOpened clear(ClassicFile(bodies, {.TrailerExtra = " /Info 3 0 R"}));
        EXPECT_EQ(clear.Info->Encrypted(), spDecrypted);
        clear.Info->GetBasic();
        EXPECT_EQ(clear.Info->GetInfoValue("Title"), u"Secret Title") << s;
        EXPECT_EQ(clear->GetPageContents(clear->FindPage(1), nullptr), "BT (hidden) Tj ET q Q")
            << s;
    }
    // After it, content written is stored plain like everything else.
    {
        DAOpened o(EncryptedFile(ssAES128Bit, true), u"user");
        o->PartialDecrypt();
        EXPECT_TRUE(o->SetContentStream(o->FindPage(1), 2, "1 w"));
        EXPECT_EQ(DataOf(o.Doc->ChangedObject(6)), "1 w");
    }
    // A plain file is left alone.
    DAOpened plain(TreeFile());
    plain->PartialDecrypt();
    EXPECT_EQ(plain.Doc->ChangedCount(), 0);
}

// A new /ID would change every object key of an encrypted file: its trailer
// keeps none, while a plain file gets one.
TEST(DAWholeFile, FixTrailerGivesNoIDToAnEncryptedFile) {
    DAOpened enc(EncryptedFile(ssAES128Bit, false), u"user");
    enc.Reader->FixTrailer();
    EXPECT_EQ(enc.Reader->TrailerDict()->FindIndexByKeyName("ID"), -1);
    EXPECT_GE(enc.Reader->TrailerDict()->FindIndexByKeyName("Encrypt"), 0);

    DAOpened plain(TreeFile());
    plain.Reader->FixTrailer();
    auto* id = ObjAs<TPDFArray>(plain.Reader->TrailerDict()->FindValueByKeyName("ID", false));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->Count(), 2);
}

TEST(DAWholeFile, EncryptionDictionaryNumber) {
    DAOpened enc(EncryptedFile(ss128Bit, true), u"user");
    EXPECT_EQ(enc->GetEncryptionDictObjNum(), 7);
    DAOpened plain(TreeFile());
    EXPECT_EQ(plain->GetEncryptionDictObjNum(), 0);
    // The encryption dictionary leads the objects an encrypted file's
    // extraction collects.
    enc->ExtractObjects({1}, true);
    ASSERT_GT(enc->ExtractObjectCount(), 1);
    EXPECT_EQ(enc->GetExtractObjectNumber(1), 7);
    EXPECT_EQ(enc->GetExtractObjectNumber(2), 1);
}

}  // namespace
