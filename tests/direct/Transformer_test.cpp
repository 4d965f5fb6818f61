#include "direct/Transformer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartCrypt.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"
#include "platform/files/WideFile.h"
#include "tests/direct/DAFiles.h"
#include "tests/direct/TransformerFiles.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
using namespace datest;

namespace transformer_test {

std::u16string Wide(const std::filesystem::path& P) { return FileSystemNameToWide(P.string()); }

// Objects 1-10, then an update that replaces the page, frees 11-14 and adds
// 15-20: the page's content and annotation move to 15 and 16, 17 refers to
// 18 by its generation 3, and 20 refers to the free number 12.
std::string UpdatedFile(const std::string& TrailerExtra = "") {
    std::vector<NumberedObj> base = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"},
        {4, StreamBody("", "BT (old) Tj ET")},
    };
    for (int n = 5; n <= 10; ++n)
        base.push_back(
            {n, "<< /N " + std::to_string(n) + " /Next " + std::to_string(n + 1) + " 0 R >>"});
    const std::string first = Section("", base, "/Size 11 /Root 1 0 R" + TrailerExtra);
    std::vector<NumberedObj> update = {
        {3,
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 15 0 R /Annots [16 0 R] "
         ">>"},
        {15, StreamBody("", "BT (new) Tj ET")},
        {16, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (note) /Next 17 0 R >>"},
        {17, "<< /N 17 /Next 18 3 R >>"},
        {18, "<< /N 18 /Next 19 0 R >>", 3},
        {19, "<< /N 19 /Next 20 0 R >>"},
        {20, "<< /N 20 /Next 12 0 R >>"},
    };
    return Section(first, update, "/Size 21 /Root 1 0 R" + TrailerExtra, {11, 12, 13, 14});
}

std::string Transformed(const std::string& Input, int32_t Type,
                        const std::u16string& Password = u"",
                        TVelmoPDFTransformer* Keep = nullptr) {
    TStringStream in;
    in.WriteBuffer(Input);
    TVelmoPDFTransformer own;
    TVelmoPDFTransformer& t = Keep ? *Keep : own;
    EXPECT_EQ(t.OpenPDF(in, Password), ptOkay);
    t.SetTransformType(Type, 0);
    TStringStream out;
    EXPECT_TRUE(t.SaveToStream(out));
    return out.Bytes();
}

// An output opened again.
struct Reopened {
    explicit Reopened(std::string Bytes) : Data(std::move(Bytes)), Source(Data), Reader(Source) {}
    std::string Text(int32_t N) {
        TPDFObject* o = Reader.GetObject(N, &Scratch);
        return o ? o->Output() : "<none>";
    }
    TPDFObject* Get(int32_t N) { return Reader.GetObject(N, &Scratch); }
    std::string Data;
    TPDFMemorySource Source;
    TSmartPDFReader Reader;
    TPDFStructure Scratch;
};

// An object's text as our writer gives it.
std::string Canon(const std::string& Text) {
    TPDFStructure s;
    return s.Decode(Text)->Output();
}

size_t Occurrences(const std::string& S, const std::string& What) {
    size_t n = 0;
    for (size_t at = S.find(What); at != std::string::npos; at = S.find(What, at + 1)) ++n;
    return n;
}

std::string TrailerText(Reopened& R) {
    return R.Reader.TrailerDict() ? R.Reader.TrailerDict()->Output() : "";
}

TEST(Transformer, RenumbersDenselyWithOneTable) {
    Reopened r(Transformed(UpdatedFile(), 1));
    ASSERT_EQ(r.Reader.ErrorCode(), ecNone);
    EXPECT_EQ(r.Reader.ObjectCount(), 16);
    // One revision: one table of one subsection from 0, 17 entries.
    EXPECT_EQ(Occurrences(r.Data, "xref"), 2u);  // "xref" and "startxref"
    EXPECT_NE(r.Data.find("xref\n0 17\n0000000000 65535 f \n"), std::string::npos);
    EXPECT_EQ(Occurrences(r.Data, "%%EOF"), 1u);
    const std::string trailer = TrailerText(r);
    EXPECT_NE(trailer.find("/Size 17"), std::string::npos) << trailer;
    EXPECT_EQ(trailer.find("/Prev"), std::string::npos) << trailer;
    for (int32_t n = 1; n <= 16; ++n) {
        EXPECT_EQ(r.Reader.Entry(n)->T, 'n') << n;
        EXPECT_EQ(r.Reader.GetGenNum(n), 0) << n;
        EXPECT_NE(r.Data.find("\n" + std::to_string(n) + " 0 obj\n"), std::string::npos) << n;
    }
    // The newest page, its content and annotation under their new numbers;
    // 15-20 became 11-16, the generation 3 reference follows its target,
    // and references to the free numbers 11 and 12 lead to object 0.
    EXPECT_EQ(r.Text(3), Canon("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 11 "
                               "0 R /Annots [12 0 R] >>"));
    EXPECT_EQ(ObjAs<TPDFStream>(r.Get(11))->Stream(), "BT (new) Tj ET");
    EXPECT_EQ(ObjAs<TPDFStream>(r.Get(4))->Stream(), "BT (old) Tj ET");
    EXPECT_EQ(r.Text(10), Canon("<< /N 10 /Next 0 0 R >>"));
    EXPECT_EQ(r.Text(13), Canon("<< /N 17 /Next 14 0 R >>"));
    EXPECT_EQ(r.Text(14), Canon("<< /N 18 /Next 15 0 R >>"));
    EXPECT_EQ(r.Text(16), Canon("<< /N 20 /Next 0 0 R >>"));
}

TEST(Transformer, CrossReferenceStreamTakesTheNextNumber) {
    Reopened r(Transformed(UpdatedFile(), 2));
    ASSERT_EQ(r.Reader.ErrorCode(), ecNone);
    EXPECT_TRUE(r.Reader.HasXRefStream());
    EXPECT_EQ(r.Reader.ObjectCount(), 17);
    auto* x = ObjAs<TPDFStream>(r.Get(17));
    ASSERT_NE(x, nullptr);
    const std::string dict = x->Dictionary()->Output();
    EXPECT_NE(dict.find("/Type /XRef"), std::string::npos) << dict;
    EXPECT_NE(dict.find("/Size 18"), std::string::npos) << dict;
    EXPECT_NE(dict.find("/W [ 1 2 2 ]"), std::string::npos) << dict;
    EXPECT_EQ(dict.find("/Prev"), std::string::npos) << dict;
    EXPECT_EQ(Occurrences(r.Data, "%%EOF"), 1u);
    EXPECT_EQ(r.Data.find("\nxref\n"), std::string::npos);
    for (int32_t n = 1; n <= 16; ++n) EXPECT_EQ(r.Reader.Entry(n)->T, 'n') << n;
    EXPECT_EQ(r.Text(16), Canon("<< /N 20 /Next 0 0 R >>"));
}

// Objects numbered in the millions in a small file are carried and
// renumbered after the others, with either kind of table.
TEST(Transformer, FarNumberedObjectsAreCarried) {
    for (int32_t type : {1, 2}) {
        SCOPED_TRACE("type " + std::to_string(type));
        TVelmoPDFTransformer t;
        Reopened r(Transformed(FarNumberedFile(), type, u"", &t));
        ASSERT_EQ(r.Reader.ErrorCode(), ecNone);
        EXPECT_LT(r.Data.size(), 2000u);
        EXPECT_EQ(t.FarObjNumMapping(),
                  (std::vector<std::pair<int32_t, int32_t>>{{5000000, 4}, {7000001, 5}}));
        EXPECT_EQ(r.Reader.ObjectCount(), type == 1 ? 5 : 6);
        EXPECT_EQ(r.Text(1), Canon("<< /Type /Catalog /Pages 2 0 R /Far 5 0 R >>"));
        EXPECT_EQ(r.Text(3), Canon("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] "
                                   "/Contents 4 0 R >>"));
        auto* content = ObjAs<TPDFStream>(r.Get(4));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->Stream(), "BT (far) Tj ET");
        EXPECT_EQ(r.Text(5), Canon("<< /Kept true >>"));
    }
}

// A stream's /Length is the size of the data read, written direct.
TEST(Transformer, StreamLengthsAreWrittenDirect) {
    const std::string file =
        Section("",
                {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                 {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                 {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 5 0 R >>"},
                 {4, "15"},
                 {5, "<< /Length 4 0 R >>\nstream\nBT (abcd) Tj ET\nendstream"}},
                "/Size 6 /Root 1 0 R");
    Reopened r(Transformed(file, 1));
    EXPECT_EQ(r.Text(4), "15");
    EXPECT_EQ(r.Text(5), Canon("<< /Length 15 >>") + "stream\nBT (abcd) Tj ET\nendstream");
}

// Objects of object streams are written one by one; the object and
// cross-reference streams themselves are not carried over.
TEST(Transformer, ObjectStreamsAreUnpacked) {
    const std::string file = XRefStreamFile(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>", 4, 0},
         {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", 4, 1},
         {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 5 0 R >>", 4, 2},
         {4,
          ObjStmBody({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 5 0 R >>"}})},
         {5, StreamBody("", "BT (x) Tj ET")}});
    for (int32_t type : {1, 2}) {
        Reopened r(Transformed(file, type));
        ASSERT_EQ(r.Reader.ErrorCode(), ecNone) << type;
        EXPECT_EQ(r.Reader.ObjectCount(), type == 1 ? 4 : 5) << type;
        EXPECT_EQ(r.Text(3),
                  Canon("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 4 0 R >>"));
        EXPECT_EQ(ObjAs<TPDFStream>(r.Get(4))->Stream(), "BT (x) Tj ET");
        EXPECT_EQ(r.Data.find("/ObjStm"), std::string::npos);
        EXPECT_EQ(Occurrences(r.Data, "/XRef"), type == 1 ? 0u : 1u);
        EXPECT_FALSE(r.Reader.IsCompact(1));
    }
}

TEST(Transformer, TrailerIdentifiers) {
    const std::string id = "<00112233445566778899AABBCCDDEEFF>";
    {
        // None: two equal new strings.
        Reopened r(Transformed(UpdatedFile(), 1));
        auto* ids = ObjAs<TPDFArray>(r.Reader.TrailerDict()->FindValueByKeyName("ID", false));
        ASSERT_NE(ids, nullptr);
        ASSERT_EQ(ids->Count(), 2);
        EXPECT_EQ(ids->GetItem(0)->Output(), ids->GetItem(1)->Output());
        EXPECT_EQ(ObjAs<TPDFString>(ids->GetItem(0))->AsString().size(), 16u);
    }
    {
        // The first kept, the second new.
        Reopened r(Transformed(UpdatedFile(" /ID [" + id + " " + id + "]"), 1));
        auto* ids = ObjAs<TPDFArray>(r.Reader.TrailerDict()->FindValueByKeyName("ID", false));
        ASSERT_NE(ids, nullptr);
        EXPECT_EQ(ids->GetItem(0)->Output(), id);
        EXPECT_NE(ids->GetItem(1)->Output(), id);
    }
}

// The mend: each encrypted object is deciphered under its old number and
// generation and enciphered under its new one, so the output opens with the
// same passwords and reads the same strings and streams; the encryption
// dictionary is copied as stored.
TEST(Transformer, EncryptedObjectsAreKeyedByTheirNewNumbers) {
    const std::vector<NumberedObj> objs = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [8 0 R] /Count 1 /MediaBox [0 0 612 792] >>"},
        {3, "<< /Title (Gap Title) >>"},
        {8, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R /Annots [12 2 R] >>"},
        {9, StreamBody("", "BT /F1 12 Tf 72 720 Td (page one) Tj ET")},
        {12, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (note text) >>", 2},
    };
    struct Case {
        TSmartPDFEncryptionStrength Strength;
        const char* Name;
    };
    for (const Case& c :
         {Case{ssStd, "RC4 40"}, Case{ss128Bit, "RC4 128"}, Case{ssAES128Bit, "AES 128"},
          Case{ssAES256Bit, "AES 256"}, Case{ssAES256BitAcroX, "AES 256 R6"}}) {
        SCOPED_TRACE(c.Name);
        const std::string input =
            EncryptedSection(objs, "/Size 15 /Root 1 0 R /Info 3 0 R", c.Strength, 14);
        ASSERT_FALSE(input.empty());
        for (int32_t type : {1, 2}) {
            for (const char16_t* password : {u"user", u"0wner"}) {
                Reopened r(Transformed(input, type, password));
                ASSERT_EQ(r.Reader.ErrorCode(), ecNone);
                ASSERT_EQ(r.Reader.ObjectCount(), type == 1 ? 7 : 8);
                TSmartPDFInfo info(r.Reader, u"");
                ASSERT_EQ(info.Encrypted(), spEncrypted);
                for (const char16_t* p : {u"user", u"0wner"}) EXPECT_TRUE(info.CheckPassword(p));
                EXPECT_FALSE(info.CheckPassword(u"wrong"));
                info.SetPassword(u"user");
                info.GetBasic();
                EXPECT_EQ(info.GetInfoValue("Title"), u"Gap Title");
                // 9 became 5, 12 (generation 2) became 6.
                auto* content = ObjAs<TPDFStream>(r.Get(5));
                ASSERT_NE(content, nullptr);
                info.DecryptObject(content, 5, 0);
                EXPECT_EQ(content->GetDecodedStream(), "BT /F1 12 Tf 72 720 Td (page one) Tj ET");
                auto* annot = ObjAs<TPDFDictionary>(r.Get(6));
                ASSERT_NE(annot, nullptr);
                info.DecryptObject(annot, 6, 0);
                EXPECT_EQ(annot->Output(), Canon("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] "
                                                 "/Contents (note text) >>"));
                EXPECT_EQ(r.Text(4),
                          Canon("<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Annots [6 0 R] >>"));
                // The encryption dictionary, object 7, as stored.
                TPDFMemorySource src(input);
                TSmartPDFReader in(src);
                TPDFStructure s;
                EXPECT_EQ(r.Text(7), in.GetObject(14, &s)->Output());
                EXPECT_EQ(r.Reader.TrailerDict()->FindValueByKeyName("Encrypt", false)->Output(),
                          "7 0 R");
            }
        }
    }
}

TEST(Transformer, OpenResults) {
    vpltest::TempDir dir;
    const std::string encrypted = EncryptedSection(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [] /Count 0 >>"}},
        "/Size 4 /Root 1 0 R", ss128Bit, 3);
    vpltest::WriteFile(dir / "enc.pdf", encrypted);
    vpltest::WriteFile(dir / "junk.pdf", "not a PDF file at all");
    vpltest::WriteFile(dir / "plain.pdf", UpdatedFile());
    std::filesystem::create_directory(dir / "folder.pdf");
    struct Case {
        std::string Name;
        std::u16string Password;
        TVelmoPDFTransformResult Want;
    };
    for (const Case& c : std::vector<Case>{{"missing.pdf", u"", ptFileNotFound},
                                           {"folder.pdf", u"", ptFileNotFound},
                                           {"junk.pdf", u"", ptCannotRead},
                                           {"enc.pdf", u"", ptWrongPassword},
                                           {"enc.pdf", u"wrong", ptWrongPassword},
                                           {"enc.pdf", u"user", ptOkay},
                                           {"plain.pdf", u"", ptOkay},
                                           {"plain.pdf", u"anything", ptOkay}}) {
        TVelmoPDFTransformer t;
        EXPECT_EQ(t.OpenPDF(Wide(dir / c.Name), c.Password), c.Want) << c.Name;
        // A failed open leaves nothing to save.
        if (c.Want != ptOkay) {
            EXPECT_FALSE(t.SaveToFile(Wide(dir / "out.pdf"))) << c.Name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
    TVelmoPDFTransformer t;
    EXPECT_EQ(t.TransformType(), 1);
    EXPECT_FALSE(t.SaveToFile(Wide(dir / "out.pdf")));
    TStringStream s;
    EXPECT_FALSE(t.SaveToStream(s));
    EXPECT_EQ(s.Size(), 0);
}

TEST(Transformer, SaveToFileReplacesOnlyWhenComplete) {
    vpltest::TempDir dir;
    const auto in = dir / "in.pdf", out = dir / "out.pdf";
    vpltest::WriteFile(in, UpdatedFile());
    vpltest::WriteFile(out, "old output");
    {
        TVelmoPDFTransformer t;
        ASSERT_EQ(t.OpenPDF(Wide(in), u""), ptOkay);
        // A folder that does not exist: nothing made, the old output kept.
        EXPECT_FALSE(t.SaveToFile(Wide(dir / "none" / "out.pdf")));
        EXPECT_EQ(vpltest::ReadFile(out), "old output");
        t.SetTransformType(2, 7);
        EXPECT_EQ(t.TransformOptions(), 7);
        ASSERT_TRUE(t.SaveToFile(Wide(out)));
    }
    Reopened r(vpltest::ReadFile(out));
    EXPECT_TRUE(r.Reader.HasXRefStream());
    EXPECT_EQ(r.Reader.ObjectCount(), 17);
    // The input itself as the output: the file read stays whole until the
    // new one takes its name.
    {
        TVelmoPDFTransformer t;
        ASSERT_EQ(t.OpenPDF(Wide(in), u""), ptOkay);
        ASSERT_TRUE(t.SaveToFile(Wide(in)));
    }
    Reopened again(vpltest::ReadFile(in));
    EXPECT_EQ(again.Reader.ObjectCount(), 16);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"in.pdf", "out.pdf"}));
}

}  // namespace transformer_test
