// The file transformer against qpdf. Inputs made in the test: a file of four
// pages with an update that frees numbers and moves objects to higher ones
// (one at generation 2), the same written by qpdf with object streams, that
// one encrypted by qpdf with RC4 128 and with AES-256, and the updated file's
// objects encrypted by our own handler under numbers with gaps. Each is
// transformed with a classic table and with a cross-reference stream. The
// output passes qpdf's check, numbers its objects 1 to n with /Size n + 1
// in one subsection (or lists the stream n + 1 too, as qpdf reads it),
// holds the same page contents, and an encrypted one opens with the same
// passwords and holds the same strings, deciphered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/Unicode.h"
#include "direct/SmartCrypt.h"
#include "direct/Transformer.h"
#include "platform/files/WideFile.h"
#include "tests/api/QpdfDocumentView.h"
#include "tests/direct/TransformerFiles.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
namespace transform_oracle {

using namespace datest;
using vpltest::JsonValue;

std::u16string Wide(const fs::path& P) { return FileSystemNameToWide(P.string()); }

// Four pages known by their content; page two has an annotation with a
// text; the update frees 11-14 and moves page four's content to 15 and the
// annotation to 16 (generation 2).
std::string SourceFile() {
    auto page = [](int Content, const std::string& Extra = "") {
        return "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(Content) + " 0 R" +
               Extra + " >>";
    };
    auto content = [](const std::string& Text) {
        return StreamBody("", "BT /F1 12 Tf 72 700 Td (" + Text + ") Tj ET");
    };
    const std::vector<NumberedObj> base = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2,
         "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R 7 0 R] /Count 4 /MediaBox [0 0 612 792] "
         "/Resources << /Font << /F1 12 0 R >> >> >>"},
        {3, "<< /Title (Transformed \\(title\\)) /Producer (fixture) >>"},
        {4, page(8)},
        {5, page(9)},
        {6, page(10)},
        {7, page(11)},
        {8, content("page one")},
        {9, content("page two")},
        {10, content("page three")},
        {11, content("old page four")},
        {12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    };
    const std::string first = Section("", base, "/Size 13 /Root 1 0 R /Info 3 0 R");
    const std::vector<NumberedObj> update = {
        {5, page(9, " /Annots [16 2 R]")},
        {7, page(15)},
        {15, content("page four")},
        {16, "<< /Type /Annot /Subtype /Text /Rect [72 72 100 100] /Contents (a note) >>", 2},
    };
    return Section(first, update, "/Size 17 /Root 1 0 R /Info 3 0 R", {11});
}

// The same objects as SourceFile's newest revision, numbers kept, encrypted
// by our handler.
std::string OwnEncrypted(TSmartPDFEncryptionStrength Strength) {
    const std::string plain = SourceFile();
    TPDFMemorySource src(plain);
    TSmartPDFReader reader(src);
    std::vector<NumberedObj> objs;
    TPDFStructure s;
    for (int n = 1; n <= reader.ObjectCount(); ++n)
        if (TPDFObject* o = reader.GetObject(n, &s))
            objs.push_back({n, o->Output(), reader.GetGenNum(n)});
    return EncryptedSection(objs, "/Size 18 /Root 1 0 R /Info 3 0 R", Strength, 17);
}

// Every string of every object qpdf lists (deciphered), sorted; the
// streams that hold other objects or the cross-reference data are left out.
std::vector<std::string> Strings(const vpltest::QpdfFileView& V) {
    std::vector<std::string> out;
    for (const auto& [num, obj] : V.objects) {
        const JsonValue* d = V.Value(num);
        if (d && d->IsObject() && (d->Text("/Type") == "/XRef" || d->Text("/Type") == "/ObjStm"))
            continue;
        std::vector<const JsonValue*> stack{d};
        while (!stack.empty()) {
            const JsonValue* v = stack.back();
            stack.pop_back();
            if (!v) continue;
            if (v->IsString() && (v->text.rfind("u:", 0) == 0 || v->text.rfind("b:", 0) == 0))
                out.push_back(v->text);
            for (const JsonValue& i : v->items) stack.push_back(&i);
            for (const auto& [k, m] : v->members) stack.push_back(&m);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct Input {
    std::string Name;
    fs::path File;
    std::string Password;  // user password; empty for none
    std::string Owner;
};

TEST(oracle, transform) {
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir dir;
    const fs::path source = dir / "source.pdf";
    vpltest::WriteFile(source, SourceFile());
    auto qpdf = [&](std::vector<std::string> Args) {
        Args.insert(Args.begin(), "qpdf");
        const vpltest::CommandResult r = vpltest::RunCommand(Args);
        ASSERT_EQ(r.exitCode, 0) << vpltest::OneLine(r.err);
    };
    qpdf({"--object-streams=generate", source.string(), (dir / "objstm.pdf").string()});
    qpdf({"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--",
          (dir / "objstm.pdf").string(), (dir / "rc4.pdf").string()});
    qpdf({"--encrypt", "user", "owner", "256", "--", (dir / "objstm.pdf").string(),
          (dir / "aes256.pdf").string()});
    vpltest::WriteFile(dir / "own-rc4.pdf", OwnEncrypted(ss128Bit));
    vpltest::WriteFile(dir / "own-aes256.pdf", OwnEncrypted(ssAES256BitAcroX));
    const std::vector<Input> inputs = {
        {"update", source, "", ""},
        {"object streams", dir / "objstm.pdf", "", ""},
        {"qpdf RC4 128", dir / "rc4.pdf", "user", "owner"},
        {"qpdf AES-256", dir / "aes256.pdf", "user", "owner"},
        {"own RC4 128", dir / "own-rc4.pdf", "user", "0wner"},
        {"own AES-256", dir / "own-aes256.pdf", "user", "0wner"},
    };
    int renumbered = 0;  // encrypted inputs whose objects moved
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.Name);
        const vpltest::QpdfFileView before =
            vpltest::ReadQpdfView(in.File, in.Password, false, true);
        ASSERT_TRUE(before.Ok()) << before.error;
        ASSERT_EQ(before.pages.size(), 4u);
        for (int32_t type : {1, 2}) {
            SCOPED_TRACE("type " + std::to_string(type));
            const fs::path out = dir / ("out-" + std::to_string(type) + ".pdf");
            int32_t n = 0;
            {
                TVelmoPDFTransformer t;
                ASSERT_EQ(t.OpenPDF(Wide(in.File), UTF8ToWide(in.Password)), ptOkay);
                t.SetTransformType(type, 0);
                ASSERT_TRUE(t.SaveToFile(Wide(out)));
                const std::vector<int32_t>& map = t.ObjNumMapping();
                n = static_cast<int32_t>(
                    std::count_if(map.begin(), map.end(), [](int32_t v) { return v > 0; }));
                if (!in.Password.empty() && type == 1)
                    for (size_t old = 1; old < map.size(); ++old)
                        if (map[old] > 0 && map[old] != static_cast<int32_t>(old)) {
                            ++renumbered;
                            break;
                        }
            }
            for (const std::string& password : {in.Password, in.Owner}) {
                std::vector<std::string> check = {"qpdf", "--check"};
                if (!password.empty()) check.push_back("--password=" + password);
                check.push_back(out.string());
                const vpltest::CommandResult c = vpltest::RunCommand(check);
                EXPECT_EQ(c.exitCode, 0) << c.out << c.err;
                EXPECT_EQ(c.out.find("WARNING"), std::string::npos) << c.out;
                EXPECT_EQ(c.err, "");
                if (in.Password.empty()) break;
            }
            if (!in.Password.empty()) {
                const vpltest::CommandResult wrong =
                    vpltest::RunCommand({"qpdf", "--check", "--password=wrong", out.string()});
                EXPECT_NE(wrong.exitCode, 0);
            }
            // Objects 1 to n (n + 1 the stream), generation 0.
            std::vector<std::string> xrefArgs = {"qpdf", "--show-xref"};
            if (!in.Password.empty()) xrefArgs.push_back("--password=" + in.Password);
            xrefArgs.push_back(out.string());
            const vpltest::CommandResult x = vpltest::RunCommand(xrefArgs);
            std::string want;
            for (int32_t k = 1; k <= n + (type == 2 ? 1 : 0); ++k)
                want += std::to_string(k) + "/0: uncompressed\n";
            std::string got;
            for (size_t at = 0; at < x.out.size();) {
                const size_t eol = x.out.find('\n', at);
                const std::string line = x.out.substr(at, eol - at);
                got += line.substr(0, line.find(';')) + "\n";
                at = eol == std::string::npos ? x.out.size() : eol + 1;
            }
            EXPECT_EQ(got, want);
            const std::string bytes = vpltest::ReadFile(out);
            if (type == 1) {
                EXPECT_NE(bytes.find("\nxref\n0 " + std::to_string(n + 1) + "\n"),
                          std::string::npos);
                EXPECT_EQ(bytes.find("\nxref\n"), bytes.rfind("\nxref\n"));
            }
            std::vector<std::string> trailerArgs = {"qpdf", "--show-object=trailer"};
            if (!in.Password.empty()) trailerArgs.push_back("--password=" + in.Password);
            trailerArgs.push_back(out.string());
            const std::string trailer = vpltest::RunCommand(trailerArgs).out;
            EXPECT_NE(trailer.find("/Size " + std::to_string(n + (type == 2 ? 2 : 1)) + " "),
                      std::string::npos)
                << trailer;

            const vpltest::QpdfFileView after =
                vpltest::ReadQpdfView(out, in.Password, false, true);
            ASSERT_TRUE(after.Ok()) << after.error;
            ASSERT_EQ(after.pages.size(), before.pages.size());
            for (size_t p = 0; p < after.pages.size(); ++p) {
                EXPECT_EQ(after.pages[p].undecoded, "");
                EXPECT_EQ(after.pages[p].content, before.pages[p].content) << "page " << p + 1;
            }
            EXPECT_EQ(Strings(after), Strings(before));
        }
    }
    // The encrypted inputs did test keys of new numbers.
    EXPECT_GE(renumbered, 3);
}

}  // namespace transform_oracle
}  // namespace velmo
