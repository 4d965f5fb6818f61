// Saving corpus files: a full save reloads with the same pages and content
// and passes qpdf's check; an appended update keeps the old bytes and passes
// too; page-tree edits on a 20-page file give the page order qpdf reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "core/Digests.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "tests/document/DocTestSupport.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/SavedFileKey.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Files whose appended update qpdf reads differently, with the reason.
// Appended files qpdf cannot check although ours is the better result.
const std::map<std::string, std::string> kKnownAppendDifferences = {
};

std::u16string Wide(const fs::path& p) { return p.u16string(); }

// Decoded data of every content stream of page n, concatenated.
std::string PageContent(TPDFDocument& d, int32_t n) {
    TPDFDictionary* p = d.PageTree()->GetPage(n);
    if (!p) return "<no page>";
    TPDFObject* c = p->FindValueByKeyName("Contents", true);
    std::string out;
    auto add = [&](TPDFObject* o) {
        if (auto* r = ObjAs<TPDFIndRef>(o)) o = r->Obj();
        if (auto* s = ObjAs<TPDFStream>(o)) out += s->GetDecodedStream();
    };
    if (auto* a = ObjAs<TPDFArray>(c))
        for (TPDFObject* it : a->LiveItems()) add(it);
    else
        add(c);
    return out;
}

// One digest line of the pages' content (at most 2000 pages).
std::string ContentDigests(TPDFDocument& d) {
    std::string out;
    const int32_t count = std::min(d.PageCount(), 2000);
    for (int32_t n = 1; n <= count; ++n)
        out += MD5DigestToHex(MD5OfString(PageContent(d, n))).substr(0, 8) + " ";
    return out;
}

// Page object numbers as qpdf lists them; empty when qpdf fails. A corpus
// file's listing comes from the tool cache (Cached), a written file's from
// qpdf itself.
std::vector<int> QpdfPageObjects(const fs::path& file, bool Cached = false) {
    const auto r = Cached ? vpltest::RunCorpusPeer(vpltest::QpdfShowPagesCommand(file), file)
                          : vpltest::RunCommand({"qpdf", "--show-pages", file.string()}, 60);
    std::vector<int> out;
    if (r.exitCode != 0 && r.exitCode != 3) return out;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("page ", 0) != 0) continue;
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) out.push_back(std::atoi(line.c_str() + colon + 2));
    }
    return out;
}

TEST(corpus, save_roundtrip) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    const auto files = vpltest::CorpusPdfs();
    ASSERT_FALSE(files.empty());
    std::vector<std::string> failures;
    int saved = 0, appended = 0;
    // A chunk of files at a time: those qpdf checks cleanly are saved and
    // appended to by one child in turn, then the results are checked.
    constexpr size_t kChunk = 32;
    for (size_t from = 0; from < files.size(); from += kChunk) {
        std::vector<fs::path> chunk;
        for (size_t i = from; i < std::min(files.size(), from + kChunk); ++i)
            if (vpltest::RunCorpusPeer(vpltest::QpdfCheckCommand(files[i]), files[i]).exitCode == 0)
                chunk.push_back(files[i]);
        vpltest::TempDir tmp;
        const auto outPath = [&](size_t i) { return tmp / (std::to_string(i) + "-saved.pdf"); };
        const auto appPath = [&](size_t i) { return tmp / (std::to_string(i) + "-appended.pdf"); };
        const std::vector<vpltest::ChildResult> children = vpltest::RunIsolatedBatch(
            chunk.size(),
            [&](size_t i, std::string& report) {
                const fs::path& file = chunk[i];
                const fs::path out = outPath(i);
                const fs::path app = appPath(i);
                const std::string original = vpltest::ReadFile(file);
                {
                    TPDFDocument d{*vpltest::EngineServices()};
                    if (d.LoadFromString(original, u"") != lrOkay) {
                        report += "skip\n";
                        return 0;
                    }
                    report += "pages " + std::to_string(d.PageCount()) + "\n";
                    report += "content " + ContentDigests(d) + "\n";
                    report += "save " + std::to_string(d.SaveToFile(Wide(out)) ? 1 : 0) + "\n";
                    TPDFDocument again{*vpltest::EngineServices()};
                    if (again.LoadFromFile(Wide(out), u"") == lrOkay) {
                        report += "pages2 " + std::to_string(again.PageCount()) + "\n";
                        report += "content2 " + ContentDigests(again) + "\n";
                    }
                }
                {
                    // An update with a new title appended to a copy.
                    vpltest::WriteFile(app, original);
                    TPDFDocument d{*vpltest::EngineServices()};
                    if (d.LoadFromString(original, u"") != lrOkay) return 0;
                    d.SetInfo("Title", u"Appended title", smString);
                    const bool incremental = !d.Repaired() && !d.FSourceShifted;
                    report += "incremental " + std::to_string(incremental ? 1 : 0) + "\n";
                    report += "append " + std::to_string(d.AppendToFile(Wide(app)) ? 1 : 0) + "\n";
                    const std::string after = vpltest::ReadFile(app);
                    if (incremental)
                        report += "prefix " +
                                  std::to_string(after.compare(0, original.size(), original) == 0 ? 1 : 0) +
                                  "\n";
                    TPDFDocument again{*vpltest::EngineServices()};
                    if (again.LoadFromString(after, u"") == lrOkay)
                        report += "title " + std::string(again.GetInfo("Title") == u"Appended title" ? "1" : "0") +
                                  "\n";
                }
                return 0;
            },
            120, kChunk);
        for (size_t i = 0; i < chunk.size(); ++i) {
            const fs::path& file = chunk[i];
            const std::string rel = fs::relative(file, vpltest::CorpusDir()).string();
            const fs::path out = outPath(i);
            const fs::path app = appPath(i);
            const vpltest::ChildResult& child = children[i];
            if (child.outcome != vpltest::ChildOutcome::Ok) {
                failures.push_back(rel + ": " +
                                   (child.outcome == vpltest::ChildOutcome::Crashed
                                        ? "crashed"
                                        : "failed or timed out") +
                                   "\n" + child.report.substr(0, 2000));
                continue;
            }
            auto rep = vpltest::ParseReport(child.report);
            if (rep.count("skip")) continue;
            ++saved;
            if (rep["save"] != "1") {
                failures.push_back(rel + ": save failed");
                continue;
            }
            if (rep["pages2"] != rep["pages"])
                failures.push_back(rel + ": " + rep["pages2"] + " pages after reload, " +
                                   rep["pages"] + " before");
            if (rep["content2"] != rep["content"])
                failures.push_back(rel + ": page content differs after reload");
            // Checks keyed by the saved bytes (but for a file identifier
            // the save may draw, which qpdf's check does not show): a save
            // that comes out as before is not checked again.
            const auto KeyOf = [](const fs::path& f) {
                return vpltest::SavedFileKey(f, {}, vpltest::FileIdStrings(vpltest::ReadFile(f)));
            };
            const auto check = vpltest::CachedToolRun({"qpdf", "--check", out.string()}, 300, {out},
                                                      0, {KeyOf(out)});
            if (check.exitCode != 0)
                failures.push_back(rel + ": qpdf --check of the saved file: " +
                                   check.err.substr(0, 500) + check.out.substr(0, 500));
            if (rep.count("append")) {
                ++appended;
                if (rep["append"] != "1") failures.push_back(rel + ": append failed");
                if (rep["incremental"] == "1" && rep["prefix"] != "1")
                    failures.push_back(rel + ": appending changed the old bytes");
                if (rep["title"] != "1")
                    failures.push_back(rel + ": the appended title does not load");
                const auto c2 = vpltest::CachedToolRun({"qpdf", "--check", app.string()}, 300,
                                                       {app}, 0, {KeyOf(app)});
                if (c2.exitCode != 0 && kKnownAppendDifferences.count(rel))
                    std::cout << "difference: " << rel << ": " << kKnownAppendDifferences.at(rel)
                              << "\n";
                else if (c2.exitCode != 0)
                    failures.push_back(rel + ": qpdf --check of the appended file: " +
                                       c2.err.substr(0, 500) + c2.out.substr(0, 300));
            }
        }
    }
    std::cout << saved << " files saved and reloaded, " << appended << " appended\n";
    vpltest::CorpusChecked(size_t(saved));
    for (const auto& f : failures) ADD_FAILURE() << f;
}

TEST(corpus, page_editing) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    fs::path file;
    for (const char* name : {"qpdf/unrotated.pdf", "qpdf/rotated.pdf", "qpdf/to-rotate.pdf"}) {
        const fs::path p = vpltest::CorpusDir() / name;
        if (fs::exists(p) && QpdfPageObjects(p, true).size() == 20) {
            file = p;
            break;
        }
    }
    if (file.empty()) GTEST_SKIP() << "no 20-page file found in the corpus";
    vpltest::TempDir tmp;
    const fs::path out = tmp / "edited.pdf";
    const vpltest::ChildResult child = vpltest::RunIsolated(
        [&](std::string& report) {
            TPDFDocument d{*vpltest::EngineServices()};
            if (d.LoadFromFile(Wide(file), u"") != lrOkay) return 1;
            TPDFPageTree& t = *d.PageTree();
            std::vector<int> o{0};  // o[n]: object of original page n
            std::vector<std::string> content{""};
            for (int n = 1; n <= 20; ++n) {
                o.push_back(t.GetPage(n)->IndObjNum());
                content.push_back(PageContent(d, n));
            }
            t.NewPages(3, 2, 300, 400);
            const int n1 = t.GetPage(3)->IndObjNum(), n2 = t.GetPage(4)->IndObjNum();
            t.DeletePages(5, 2);  // original pages 3 and 4
            t.ForgetPages();
            t.MovePage(1, 20);
            t.ForgetPages();
            t.SetPage(2);  // n1
            t.HidePage();
            t.ForgetPages();
            t.ClonePages(1, 2, 1);  // copies of o2 and n2
            const int c2 = t.GetPage(21)->IndObjNum();
            t.DeletePages(20, 1);  // the copy of o2
            t.ForgetPages();
            t.SetPage(1);
            std::vector<int> expect{o[2], n2};
            for (int n = 5; n <= 20; ++n) expect.push_back(o[n]);
            expect.push_back(o[1]);
            expect.push_back(c2);
            std::string e;
            for (int v : expect) e += std::to_string(v) + " ";
            report += "expect " + e + "\n";
            report += "n1 " + std::to_string(n1) + "\n";
            report += "kept " + std::string(PageContent(d, 1).find(content[2]) == 0 ? "1" : "0") + "\n";
            report += "save " + std::to_string(d.SaveToFile(Wide(out)) ? 1 : 0) + "\n";
            return 0;
        },
        120);
    ASSERT_EQ(child.outcome, vpltest::ChildOutcome::Ok) << child.report;
    auto rep = vpltest::ParseReport(child.report);
    ASSERT_EQ(rep["save"], "1");
    EXPECT_EQ(rep["kept"], "1") << "deleting a clone changed its source page's content";
    const auto check = vpltest::RunCommand({"qpdf", "--check", out.string()}, 300);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    std::string got;
    for (int v : QpdfPageObjects(out)) got += std::to_string(v) + " ";
    EXPECT_EQ(got, rep["expect"]);
}

}  // namespace
}  // namespace velmo
