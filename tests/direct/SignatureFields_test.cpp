// Signature fields of the direct-access document and the signing document
// that opens a file, adds and fills fields and appends the update.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/StringList.h"
#include "direct/SignDocument.h"
#include "direct/SmartDocument.h"
#include "platform/files/Stream.h"
#include "tests/direct/DAFiles.h"
#include "tests/direct/DALinkFiles.h"
#include "tests/direct/SignFiles.h"
#include "tests/support/TestSupport.h"

using namespace velmo;

namespace {

// One page and a form with a signed field "Sig1" (object 5, value 6) and a
// text field "Name" (object 4) in /Fields.
std::string SignedForm(const std::string& ByteRange = "[0 90000 94000 6000]") {
    return datest::ClassicFile(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R] >>",
         "<< /FT /Tx /T (Name) >>",
         "<< /FT /Sig /T (Sig1) /Rect [100 650 300 700] /V 6 0 R /P 3 0 R >>",
         "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
         "/Contents <3082ABCD> /Cert (cert) /ByteRange " +
             ByteRange + " >>"});
}

std::string AppendedTo(TVelmoPDFSignDoc& Doc) {
    TMemoryStream out;
    EXPECT_TRUE(Doc.AppendToStream(&out));
    return out.Bytes();
}

}  // namespace

TEST(SignatureFields, NewFieldMakesTheFormWithoutSigFlags) {
    const std::string src = signtest::OnePage();
    TVelmoPDFSignDoc doc;
    ASSERT_TRUE(doc.OpenString(src, u""));
    const int32_t n = doc.AddSignatureField(u"Signature1", 1);
    ASSERT_GT(n, 3);
    EXPECT_TRUE(doc.HasSignatureField(u"Signature1"));
    EXPECT_FALSE(doc.HasSignatureField(u"Other"));
    const std::string out = AppendedTo(doc);
    ASSERT_EQ(out.substr(0, src.size()), src);

    const std::string catalog = signtest::ObjectText(out, 1);
    const size_t at = catalog.find("/AcroForm ");
    ASSERT_NE(at, std::string::npos) << catalog;
    const int32_t formNum = std::stoi(catalog.substr(at + 10));
    const std::string form = signtest::ObjectText(out, formNum);
    EXPECT_NE(form.find("/Fields [ " + std::to_string(n) + " 0 R ]"), std::string::npos) << form;
    EXPECT_EQ(form.find("SigFlags"), std::string::npos) << form;

    const std::string field = signtest::ObjectText(out, n);
    for (const char* key : {"/T (Signature1)", "/Type /Annot", "/Subtype /Widget", "/FT /Sig",
                            "/F 4", "/Rect [ 0 0 0 0 ]", "/P 3 0 R"})
        EXPECT_NE(field.find(key), std::string::npos) << key << " in " << field;
    EXPECT_NE(signtest::ObjectText(out, 3).find("/Annots [ " + std::to_string(n) + " 0 R ]"),
              std::string::npos);
}

TEST(SignatureFields, FlagsBoundsAndFieldLookUp) {
    TVelmoPDFSignDoc doc;
    ASSERT_TRUE(doc.OpenString(SignedForm(), u""));
    TSmartPDFDocument* d = doc.Document();
    EXPECT_EQ(d->GetSignatureObjectNumber(u"Sig1"), 5);
    EXPECT_EQ(d->GetSignatureValueObjectNumber(u"Sig1"), 6);
    EXPECT_EQ(d->GetSignatureObjectNumber(u"Missing"), 0);
    EXPECT_FALSE(doc.HasSignatureField(u"Name"));  // a text field
    TVelmoPDFStringList list;
    list.Add("stale");
    d->GetSignatures(list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Strings(0), "Sig1");
    ASSERT_NE(list.Objects(0), nullptr);
    EXPECT_EQ(static_cast<TPDFIndRef*>(list.Objects(0))->ObjNum, 5);

    const int32_t n = doc.AddSignatureField(u"Second", 1);
    doc.SetSignatureBounds(u"Second", 100, 700, 200, 50);
    doc.SetSignatureFlags(3);
    const std::string out = AppendedTo(doc);
    EXPECT_NE(signtest::ObjectText(out, n).find("/Rect [ 100 650 300 700 ]"), std::string::npos);
    // The form sat in the catalog; it now has a number of its own.
    const int32_t formNum = signtest::LastObjectWith(out, "/SigFlags");
    ASSERT_GT(formNum, 0);
    const std::string form = signtest::ObjectText(out, formNum);
    EXPECT_NE(form.find("/SigFlags 3"), std::string::npos) << form;
    EXPECT_NE(form.find("/Fields [ 4 0 R 5 0 R " + std::to_string(n) + " 0 R ]"), std::string::npos)
        << form;
}

TEST(SignatureFields, SignatureValueItems) {
    struct Case {
        std::string ByteRange;
        int32_t Key;
        std::string Want;
    };
    const Case cases[] = {
        {"[0 90000 94000 6000]", 0, std::string("\x30\x82\xAB\xCD", 4)},
        {"[0 90000 94000 6000]", 1, "cert"},
        {"[0 90000 94000 6000]", 2, "Adobe.PPKLite"},
        {"[0 90000 94000 6000]", 3, "adbe.pkcs7.detached"},
        {"[0 90000 94000 6000]", 11, "0"},
        {"[0 90000 94000 6000]", 12, "90000"},
        {"[0 90000 94000 6000]", 13, "94000"},
        {"[0 90000 94000 6000]", 14, "6000"},
        {"[0 5000000000 5000004000 6000]", 13, "5000004000"},
        {"[0 90000 94000.75 6000]", 13, "94000"},
        {"[0 90000 94000]", 13, ""},
        {"[0 90000 (x) 6000]", 13, ""},
        {"[0 90000 94000 6000]", 4, ""},
        {"[0 90000 94000 6000]", 15, ""},
    };
    for (const Case& c : cases) {
        TVelmoPDFSignDoc doc;
        ASSERT_TRUE(doc.OpenString(SignedForm(c.ByteRange), u""));
        EXPECT_EQ(doc.GetSignatureValue(u"Sig1", c.Key), c.Want) << c.ByteRange << " " << c.Key;
    }
    TVelmoPDFSignDoc closed;
    EXPECT_EQ(closed.GetSignatureValue(u"Sig1", 13), "");
    EXPECT_EQ(closed.AddSignatureField(u"Sig1", 1), 0);
    EXPECT_FALSE(closed.AppendToFile(u""));
}

TEST(SignatureFields, ImageAppearance) {
    TVelmoPDFSignDoc doc;
    ASSERT_TRUE(doc.OpenString(SignedForm(), u""));
    doc.SetSignatureImage(u"Sig1", signtest::TinyBMP(), 0);
    const std::string out = AppendedTo(doc);
    const std::string field = signtest::ObjectText(out, 5);
    const size_t ap = field.find("/AP");
    ASSERT_NE(ap, std::string::npos) << field;
    const size_t nKey = field.find("/N ", ap);
    ASSERT_NE(nKey, std::string::npos) << field;
    const int32_t normal = std::stoi(field.substr(nKey + 3));
    const std::string n = signtest::ObjectText(out, normal);
    EXPECT_NE(n.find("/BBox [ 0 0 200 50 ]"), std::string::npos) << n;
    EXPECT_NE(n.find("stream\n/FRM Do\nendstream"), std::string::npos) << n;
    const size_t frm = n.find("/FRM ");
    ASSERT_NE(frm, std::string::npos);
    const std::string f = signtest::ObjectText(out, std::stoi(n.substr(frm + 5)));
    EXPECT_NE(f.find("/Subtype /Form"), std::string::npos) << f;
    EXPECT_NE(f.find("/BBox [ 0 0 200 50 ]"), std::string::npos) << f;
    EXPECT_NE(f.find("q 200 0 0 50 0 0 cm /Im1 Do Q"), std::string::npos) << f;
    const size_t im = f.find("/Im1 ");
    ASSERT_NE(im, std::string::npos);
    const std::string image = signtest::ObjectText(out, std::stoi(f.substr(im + 5)));
    EXPECT_NE(image.find("/Subtype /Image"), std::string::npos) << image.substr(0, 200);

    // No image bytes, or bytes that are no image: no appearance.
    for (const std::string& data : {std::string(), std::string("not an image")}) {
        TVelmoPDFSignDoc other;
        ASSERT_TRUE(other.OpenString(SignedForm(), u""));
        other.SetSignatureImage(u"Sig1", data, 0);
        EXPECT_EQ(signtest::ObjectText(AppendedTo(other), 5).find("/AP"), std::string::npos);
    }
}

TEST(SignatureFields, UpdateKeepsTheKindOfCrossReference) {
    const std::string classic = signtest::OnePage();
    const std::string stream =
        datest::XRefStreamFile({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}});
    for (const auto& [src, wantStream] : {std::pair{classic, false}, std::pair{stream, true}}) {
        TVelmoPDFSignDoc doc;
        ASSERT_TRUE(doc.OpenString(src, u""));
        doc.AddSignatureField(u"S", 1);
        const std::string out = AppendedTo(doc);
        ASSERT_EQ(out.substr(0, src.size()), src);
        const std::string update = out.substr(src.size());
        EXPECT_EQ(update.find("/Type /XRef") != std::string::npos, wantStream) << update;
        EXPECT_EQ(update.find("\nxref\n") != std::string::npos, !wantStream) << update;
        EXPECT_FALSE(doc.IsOpen());
    }
}

TEST(SignatureFields, InPlaceAppendGrowsTheFileByTheUpdateOnly) {
    vpltest::TempDir dir;
    const std::string src = signtest::OnePage();
    const auto path = dir / "in.pdf";
    std::ofstream(path, std::ios::binary) << src;
    TVelmoPDFSignDoc doc;
    ASSERT_TRUE(doc.Open(path.u16string(), u"", true));
    doc.AddSignatureField(u"S", 1);
    ASSERT_TRUE(doc.AppendToFile(u""));
    std::ifstream in(path, std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(out.size(), src.size());
    EXPECT_EQ(out.substr(0, src.size()), src);
    EXPECT_EQ(doc.AppendStart(), static_cast<int64_t>(src.size()));

    // A file that cannot be created leaves the document open.
    TVelmoPDFSignDoc other;
    ASSERT_TRUE(other.Open(path.u16string(), u"", false));
    EXPECT_FALSE(other.AppendToFile((dir / "no/such/folder.pdf").u16string()));
    EXPECT_TRUE(other.IsOpen());
    EXPECT_FALSE(other.Open((dir / "missing.pdf").u16string(), u"", false));
    EXPECT_FALSE(other.IsOpen());
}

// The source password is checked: a wrong one (or an unknown handler) opens
// nothing, so nothing is written under a wrong key.
TEST(SignatureFields, SourcePasswordIsChecked) {
    const std::string rc4 = datest::EncryptedThreePages(ss128Bit, true);
    const std::string unknown = datest::ClassicFile(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
         "<< /Filter /Elsewhere /V 1 >>"},
        {.TrailerExtra = " /Encrypt 3 0 R /ID [<01> <01>]"});
    struct Case {
        const std::string* File;
        std::u16string Password;
        bool Opens;
    };
    const Case cases[] = {{&rc4, u"user", true},
                          {&rc4, u"0wner", true},
                          {&rc4, u"", false},
                          {&rc4, u"wrong", false},
                          {&unknown, u"", false}};
    for (const Case& c : cases) {
        TVelmoPDFSignDoc doc;
        EXPECT_EQ(doc.OpenString(*c.File, c.Password), c.Opens)
            << vpltest::OneLine(std::string(c.Password.begin(), c.Password.end()));
        EXPECT_EQ(doc.IsOpen(), c.Opens);
    }
}
