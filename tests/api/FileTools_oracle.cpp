// File merges, page extraction and file analysis against qpdf and pdfinfo:
// merged and extracted files pass qpdf's check and hold the pages qpdf
// reads in the expected order (pages known by their content), also from
// files qpdf encrypted, and the analysis agrees with both tools. Corpus
// files with forms and with outlines, merged in one pass, keep every field
// and every top-level outline item, and the merged files go through the
// compliance check, the linearizer and the transformer.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/Unicode.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/FormMergeFixtures.h"
#include "tests/api/QpdfDocumentView.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
namespace file_tools_oracle {

using vpltest::JsonValue;
using vpltest::Wide;

// A file of Count pages, page i showing "(<Label> i)".
std::string MarkedFile(const std::string& Label, int Count) {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int i = 1; i <= Count; ++i) {
        const int page = 3 + 2 * (i - 1);
        kids += std::to_string(page) + " 0 R ";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) +
                         " 0 R >>");
        bodies.push_back(vpltest::StreamObject(
            "", "BT /F1 12 Tf 72 700 Td (" + Label + " " + std::to_string(i) + ") Tj ET"));
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(Count) +
                " /MediaBox [0 0 612 792] >>";
    bodies.push_back("<< /Title (" + Label + ") /Producer (oracle) >>");
    std::string file = vpltest::PdfFromObjects(bodies);
    // The information dictionary is the last object.
    const size_t at = file.rfind("/Root 1 0 R");
    file.insert(at, "/Info " + std::to_string(bodies.size()) + " 0 R ");
    return file;
}

// What qpdf reads of a file: each page's mark "(Label i)" (or "?"), the
// header version; error set when qpdf cannot read it.
struct QpdfRead {
    std::string error;
    std::string version;
    std::vector<std::string> marks;
};

QpdfRead ReadWithQpdf(const fs::path& File, const std::string& Password = "") {
    QpdfRead Q;
    const auto J = vpltest::RunCommand(vpltest::WithPassword(
        {"qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", "--json-stream-data=inline"},
        Password, File));
    JsonValue answer;
    const JsonValue* pages = nullptr;
    const JsonValue* objects = nullptr;
    if (J.exitCode != 0 || !vpltest::ParseJson(J.out, answer) || !(pages = answer.Get("pages")) ||
        !pages->IsArray() || !(objects = answer.Get("qpdf")) || !objects->IsArray() ||
        objects->items.size() < 2) {
        Q.error = "qpdf --json: exit " + std::to_string(J.exitCode) + " " + vpltest::OneLine(J.err);
        return Q;
    }
    Q.version = objects->items[0].Text("pdfversion");
    std::map<int, std::string> data;
    for (const auto& [key, v] : objects->items[1].members)
        if (const JsonValue* s = v.Get("stream"))
            if (const JsonValue* d = s->Get("data"))
                data[std::atoi(key.c_str() + 4)] = vpltest::qpdfview::DecodeBase64(d->text);
    const std::regex mark(R"(\(([A-Za-z]+ \d+)\))");
    for (const JsonValue& page : pages->items) {
        std::string content;
        if (const JsonValue* c = page.Get("contents"); c && c->IsArray())
            for (const JsonValue& ref : c->items) content += data[std::atoi(ref.text.c_str())];
        std::smatch m;
        Q.marks.push_back(std::regex_search(content, m, mark) ? std::string(m[1]) : "?");
    }
    return Q;
}

// qpdf's findings on a file; empty when it has none.
std::string QpdfCheck(const fs::path& File, const std::string& Password = "",
                      const std::string& What = "--check") {
    const auto R = vpltest::RunCommand(vpltest::WithPassword({"qpdf", What}, Password, File));
    if (R.exitCode == 0 && (What == "--check" || R.err.empty())) return {};
    return "exit " + std::to_string(R.exitCode) + ": " + vpltest::OneLine(R.out + R.err, 2000);
}

int QpdfPageCount(const fs::path& File, const std::string& Password = "", bool Cached = false) {
    const std::vector<std::string> argv = vpltest::WithPassword({"qpdf", "--show-npages"}, Password, File);
    const auto R = Cached ? vpltest::CachedToolRun(argv, 120, {File}) : vpltest::RunCommand(argv);
    return R.exitCode == 0 ? std::atoi(R.out.c_str()) : -1;
}

std::vector<std::string> Marks(const std::string& Label, std::vector<int> Pages) {
    std::vector<std::string> out;
    for (int p : Pages) out.push_back(Label + " " + std::to_string(p));
    return out;
}

std::vector<std::string> Concat(std::vector<std::string> A, const std::vector<std::string>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// A pdfinfo line's value ("Pages:", "PDF version:", "Encrypted:").
std::string PdfinfoValue(const std::string& Out, const std::string& Key) {
    const size_t at = Out.find("\n" + Key);
    const size_t from =
        at == std::string::npos ? (Out.starts_with(Key) ? 0 : std::string::npos) : at + 1;
    if (from == std::string::npos) return {};
    size_t v = Out.find_first_not_of(' ', from + Key.size());
    const size_t end = Out.find('\n', v);
    return Out.substr(v, end - v);
}

TEST(oracle, file_tools) {
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdfinfo");
    vpltest::TempDir dir;
    const fs::path a = dir / "a.pdf", b = dir / "b.pdf", c = dir / "c.pdf";
    vpltest::WriteFile(a, MarkedFile("Alpha", 2));
    vpltest::WriteFile(dir / "b-plain.pdf", MarkedFile("Beta", 2));
    vpltest::WriteFile(c, MarkedFile("Gamma", 3));
    // qpdf's options before --encrypt, then those of the encryption.
    auto encrypt = [&](const fs::path& In, const fs::path& Out, std::vector<std::string> Pre,
                       std::vector<std::string> Args) {
        std::vector<std::string> argv = {"qpdf"};
        argv.insert(argv.end(), Pre.begin(), Pre.end());
        argv.insert(argv.end(), {"--encrypt", "user", "owner"});
        argv.insert(argv.end(), Args.begin(), Args.end());
        argv.insert(argv.end(), {"--", In.string(), Out.string()});
        const auto r = vpltest::RunCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    };
    encrypt(dir / "b-plain.pdf", b, {}, {"256"});

    {
        SCOPED_TRACE("MergeFileListFast with an encrypted file in the middle");
        TVelmoPDF lib;
        for (const fs::path& f : {a, b, c}) lib.AddToFileList(u"list", Wide(f));
        EXPECT_EQ(lib.MergeFileListFast(u"list", Wide(dir / "fast.pdf")), 2);
        EXPECT_EQ(lib.FileListItem(u"listResult", 2), u"File is encrypted or may be corrupt");
        EXPECT_EQ(QpdfCheck(dir / "fast.pdf"), "");
        const QpdfRead q = ReadWithQpdf(dir / "fast.pdf");
        EXPECT_EQ(q.error, "");
        EXPECT_EQ(q.marks, Concat(Marks("Alpha", {1, 2}), Marks("Gamma", {1, 2, 3})));
    }

    {
        SCOPED_TRACE("ExtractFilePagesEx 3-1");
        vpltest::WriteFile(dir / "four.pdf", MarkedFile("Delta", 4));
        const struct {
            std::string Name;
            std::vector<std::string> Pre;   // qpdf's options before --encrypt
            std::vector<std::string> Args;  // --encrypt's, none for a plain file
        } sources[] = {{"plain", {}, {}},
                       {"RC4 128 object streams",
                        {"--allow-weak-crypto", "--object-streams=generate"},
                        {"128", "--use-aes=n"}},
                       {"AES-128", {}, {"128", "--use-aes=y"}},
                       {"AES-256", {}, {"256"}}};
        for (const auto& s : sources) {
            SCOPED_TRACE(s.Name);
            fs::path in = dir / "four.pdf";
            if (!s.Args.empty()) {
                in = dir / ("four-" + std::to_string(&s - sources) + ".pdf");
                encrypt(dir / "four.pdf", in, s.Pre, s.Args);
            }
            for (int32_t options : {0, 1}) {
                const fs::path out = dir / ("pages-" + std::to_string(options) + ".pdf");
                TVelmoPDF lib;
                const std::u16string pw = s.Args.empty() ? u"" : u"owner";
                ASSERT_EQ(lib.ExtractFilePagesEx(Wide(in), pw, Wide(out), u"3-1", options), 1)
                    << lib.LastErrorCode();
                const std::vector<std::string> passwords =
                    s.Args.empty() ? std::vector<std::string>{""}
                                   : std::vector<std::string>{"user", "owner"};
                for (const std::string& p : passwords) {
                    EXPECT_EQ(QpdfCheck(out, p), "") << p;
                    const QpdfRead q = ReadWithQpdf(out, p);
                    EXPECT_EQ(q.error, "") << p;
                    EXPECT_EQ(q.marks, Marks("Delta", {3, 2, 1})) << p;
                    EXPECT_EQ(q.version, options ? "1.7" : "1.4");
                }
                if (!s.Args.empty()) {
                    EXPECT_NE(QpdfCheck(out, "wrong"), "");
                }
            }
        }
    }

    {
        SCOPED_TRACE("MergeFiles of two corpus files");
        const fs::path first = vpltest::CorpusDir() / "pdfjs" / "issue3214.pdf";
        const fs::path second = vpltest::CorpusDir() / "pdfjs" / "page_with_number_and_link.pdf";
        if (!fs::exists(first) || !fs::exists(second)) {
            std::printf("corpus files missing: MergeFiles of corpus files not run\n");
        } else {
            TVelmoPDF lib;
            ASSERT_EQ(lib.MergeFiles(Wide(first), Wide(second), Wide(dir / "merged.pdf")), 1);
            EXPECT_EQ(QpdfCheck(dir / "merged.pdf"), "");
            EXPECT_EQ(QpdfPageCount(dir / "merged.pdf"),
                      QpdfPageCount(first, "", true) + QpdfPageCount(second, "", true));
        }
    }

    {
        SCOPED_TRACE("AnalyseFile");
        std::vector<std::pair<fs::path, std::string>> files = {{a, ""}, {b, "user"}, {b, "owner"}};
        for (const char* name : {"issue3214.pdf", "form_two_pages.pdf"}) {
            const fs::path f = vpltest::CorpusDir() / "pdfjs" / name;
            if (fs::exists(f)) files.emplace_back(f, "");
        }
        for (const auto& [file, password] : files) {
            SCOPED_TRACE(file.filename().string() + " " + password);
            TVelmoPDF lib;
            const int32_t id = lib.AnalyseFile(Wide(file), UTF8ToWide(password));
            ASSERT_NE(id, 0) << lib.LastErrorCode();
            std::vector<std::string> argv = {"pdfinfo"};
            if (!password.empty())
                argv.insert(argv.end(), {password == "owner" ? "-opw" : "-upw", password});
            argv.push_back(file.string());
            const auto pdfinfo = vpltest::RunCommand(argv);
            ASSERT_EQ(pdfinfo.exitCode, 0) << pdfinfo.err;
            const std::string pages = WideToUTF8(lib.GetAnalysisInfo(id, 9));
            EXPECT_EQ(pages, std::to_string(QpdfPageCount(file, password)));
            EXPECT_EQ(pages, PdfinfoValue(pdfinfo.out, "Pages:"));
            const std::string version = WideToUTF8(lib.GetAnalysisInfo(id, 8));
            EXPECT_EQ(version, ReadWithQpdf(file, password).version);
            EXPECT_EQ(version, PdfinfoValue(pdfinfo.out, "PDF version:"));
            const bool encrypted = lib.GetAnalysisInfo(id, 13) != u"None";
            const auto shown =
                vpltest::RunCommand(vpltest::WithPassword({"qpdf", "--show-encryption"}, password, file));
            EXPECT_EQ(encrypted, shown.out.find("File is not encrypted") == std::string::npos);
            EXPECT_EQ(encrypted, PdfinfoValue(pdfinfo.out, "Encrypted:").starts_with("yes"));
            if (encrypted) {
                EXPECT_EQ(lib.GetAnalysisInfo(id, 13), password == "owner" ? u"Owner" : u"User");
            }
        }
    }
}

// The fields and top-level outline items qpdf lists in a file.
struct FormsAndOutlines {
    int fields = -1;
    int outlines = -1;
};

FormsAndOutlines ReadFormsAndOutlines(const fs::path& File, bool Cached) {
    const std::vector<std::string> argv = {"qpdf", "--json=2", "--json-key=acroform",
                                           "--json-key=outlines", File.string()};
    const auto r = Cached ? vpltest::CachedToolRun(argv, 120, {File}) : vpltest::RunCommand(argv);
    FormsAndOutlines out;
    JsonValue answer;
    if (r.exitCode != 0 || !vpltest::ParseJson(r.out, answer)) return out;
    const JsonValue* form = answer.Get("acroform");
    const JsonValue* fields = form ? form->Get("fields") : nullptr;
    if (fields && fields->IsArray()) out.fields = static_cast<int>(fields->items.size());
    if (const JsonValue* o = answer.Get("outlines"); o && o->IsArray())
        out.outlines = static_cast<int>(o->items.size());
    return out;
}

// Both merges of every ordered choice of three among a one-page file, a
// thirty-page file and a damaged two-page file (its table's offsets off by
// bytes inserted after the header, its /Count claiming seven): the merged
// file holds every page in order, and its /Count, which pdfinfo and every
// viewer that trusts it read, says so; each file's message counts its pages.
TEST(oracle, fast_merge_counts) {
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdfinfo");
    vpltest::TempDir dir;
    std::string damaged = MarkedFile("Damaged", 2);
    damaged.replace(damaged.find("/Count 2"), 8, "/Count 7");
    damaged.insert(damaged.find('\n') + 1, "% bytes the table does not count\n");
    const struct {
        std::string Label;
        int Pages;
        std::string Data;
    } inputs[] = {{"One", 1, MarkedFile("One", 1)},
                  {"Thirty", 30, MarkedFile("Thirty", 30)},
                  {"Damaged", 2, damaged}};
    for (const auto& in : inputs) vpltest::WriteFile(dir / (in.Label + ".pdf"), in.Data);
    for (int order = 0; order < 27; ++order) {
        const int pick[3] = {order / 9, order / 3 % 3, order % 3};
        std::string name;
        int expected = 0;
        std::vector<std::string> marks;
        for (int i : pick) {
            name += inputs[i].Label + " ";
            expected += inputs[i].Pages;
            std::vector<int> pages;
            for (int p = 1; p <= inputs[i].Pages; ++p) pages.push_back(p);
            marks = Concat(marks, Marks(inputs[i].Label, pages));
        }
        SCOPED_TRACE(name);
        for (const bool fast : {true, false}) {
            SCOPED_TRACE(fast ? "MergeFileListFast" : "MergeFileList");
            TVelmoPDF lib;
            for (int i : pick) lib.AddToFileList(u"list", Wide(dir / (inputs[i].Label + ".pdf")));
            const fs::path out = dir / "merged.pdf";
            fs::remove(out);
            const int32_t merged = fast ? lib.MergeFileListFast(u"list", Wide(out))
                                        : lib.MergeFileList(u"list", Wide(out));
            ASSERT_EQ(merged, 3) << lib.LastErrorCode();
            if (fast)
                for (int k = 0; k < 3; ++k) {
                    const int n = inputs[pick[k]].Pages;
                    const std::string message = "File merged successfully, " +
                                                std::to_string(n) + (n == 1 ? " page" : " pages");
                    EXPECT_EQ(lib.FileListItem(u"listResult", k + 1),
                              std::u16string(message.begin(), message.end()));
                }
            EXPECT_EQ(QpdfPageCount(out), expected);
            const auto info = vpltest::RunCommand({"pdfinfo", out.string()});
            EXPECT_EQ(PdfinfoValue(info.out, "Pages:"), std::to_string(expected));
            EXPECT_EQ(QpdfCheck(out), "");
            EXPECT_EQ(ReadWithQpdf(out).marks, marks);
        }
    }
}

TEST(oracle, merge_forms_outlines) {
    VPL_REQUIRE_TOOL("qpdf");
    const fs::path corpus = vpltest::CorpusDir() / "pdfjs";
    const struct {
        std::string What, First, Second;
    } pairs[] = {{"forms", "annotation-text-widget.pdf", "form_two_pages.pdf"},
                 {"outlines", "file_pdfjs_test.pdf", "issue3214.pdf"}};
    vpltest::TempDir dir;
    int run = 0;
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.What);
        const fs::path first = corpus / p.First, second = corpus / p.Second;
        if (!fs::exists(first) || !fs::exists(second)) {
            std::printf("%s: corpus files missing, not run\n", p.What.c_str());
            continue;
        }
        ++run;
        const fs::path out = dir / (p.What + ".pdf");
        TVelmoPDF lib;
        lib.AddToFileList(u"pair", Wide(first));
        lib.AddToFileList(u"pair", Wide(second));
        ASSERT_EQ(lib.MergeFileListFast(u"pair", Wide(out)), 2);
        EXPECT_EQ(QpdfCheck(out), "");
        const FormsAndOutlines f1 = ReadFormsAndOutlines(first, true);
        const FormsAndOutlines f2 = ReadFormsAndOutlines(second, true);
        const FormsAndOutlines m = ReadFormsAndOutlines(out, false);
        EXPECT_EQ(m.fields, f1.fields + f2.fields);
        EXPECT_EQ(m.outlines, f1.outlines + f2.outlines);
        const int pages = QpdfPageCount(first, "", true) + QpdfPageCount(second, "", true);
        EXPECT_EQ(QpdfPageCount(out), pages);
        std::printf("%s: %d fields, %d top-level outline items, %d pages\n", p.What.c_str(),
                    m.fields, m.outlines, pages);

        // The merged file (header 1.4, no PDF/A mark) through the compliance
        // check, the linearizer and the transformer.
        const int32_t findings = lib.CheckFileCompliance(Wide(out), u"", 1, 0);
        ASSERT_NE(findings, 0);
        std::vector<std::u16string> lines;
        for (int32_t i = 1; i <= lib.GetStringListCount(findings); ++i)
            lines.push_back(lib.GetStringListItem(findings, i));
        EXPECT_EQ(lines, std::vector<std::u16string>{u"00005 PDFA Mark NOT Found"});
        const fs::path linear = dir / (p.What + "-linear.pdf");
        EXPECT_EQ(lib.LinearizeFile(Wide(out), u"", Wide(linear), 0), 1);
        EXPECT_EQ(QpdfCheck(linear), "");
        EXPECT_EQ(QpdfCheck(linear, "", "--check-linearization"), "");
        EXPECT_EQ(QpdfPageCount(linear), pages);
        for (int32_t type : {1, 2}) {
            const fs::path t = dir / (p.What + "-t" + std::to_string(type) + ".pdf");
            EXPECT_EQ(lib.TransformFile(Wide(out), u"", Wide(t), type, 0), 1);
            EXPECT_EQ(QpdfCheck(t), "");
            EXPECT_EQ(QpdfPageCount(t), pages);
            const FormsAndOutlines tm = ReadFormsAndOutlines(t, false);
            EXPECT_EQ(tm.fields, m.fields);
            EXPECT_EQ(tm.outlines, m.outlines);
        }
    }
    if (run == 0) GTEST_SKIP() << "corpus files missing";
}

// A reader that builds the merged form's fields from /DA and /DR finds the
// fonts the second file's field names: poppler draws the field without
// saying it lacks one, as it draws the second file alone.
TEST(oracle, merged_form_fonts) {
    VPL_REQUIRE_TOOL("pdftoppm");
    vpltest::TempDir dir;
    vpltest::WriteTwoFormFiles(dir.path());
    const auto complaints = [&](const fs::path& File) {
        const auto r = vpltest::RunCommand(
            {"pdftoppm", "-r", "20", "-png", File.string(), (dir / "page").string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string out;
        std::smatch m;
        for (auto it = r.err.cbegin();
             std::regex_search(it, r.err.cend(), m, std::regex("Unknown font tag[^\n]*"));
             it = m.suffix().first)
            out += m.str() + "\n";
        return out;
    };
    ASSERT_EQ(complaints(dir / "second.pdf"), "");
    TVelmoPDF lib;
    ASSERT_EQ(
        lib.MergeFiles(Wide(dir / "first.pdf"), Wide(dir / "second.pdf"), Wide(dir / "out.pdf")),
        1);
    EXPECT_EQ(complaints(dir / "out.pdf"), "");
}

}  // namespace file_tools_oracle
}  // namespace velmo
