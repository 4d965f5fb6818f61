// Every corpus PDF loads without crash or hang; page counts, page objects,
// object parsing and raw stream bytes agree with qpdf where qpdf reads the
// file cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "document/Document.h"
#include "document/PageTree.h"
#include "tests/api/QpdfDocumentView.h"
#include "tests/document/DocTestSupport.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Files whose page count differs from qpdf's because ours is the better
// one: the page-count line exactly as the test words it and the reason. Any
// other difference of the file still fails.
const vpltest::KnownCorpusDifferences kKnownPageCountDifferences = {
    // The catalog's object is unreadable; the page tree node it named and
    // its page are intact, and the page is found (qpdf reports none).
    {"pdfjs/issue9418.pdf",
     {"pdfjs/issue9418.pdf: 1 pages (load result 0), qpdf 0 after repairing",
      "the page under a lost catalog is found"}},
    // The catalog's /Pages is a dictionary written in place whose keys are
    // a page's (/MediaBox, /Annots, /Tabs) after stray words; qpdf and mutool
    // find no page tree in it.
    {"qpdf/inspect.pdf",
     {"qpdf/inspect.pdf: 1 pages (load result 0), qpdf 0 after repairing",
      "the page tree root is a damaged dictionary that holds a page's own entries (a media box, "
      "four form fields) and no kids; it opens as the page it describes, where qpdf and mutool "
      "find no page tree"}},
    // Two files back to back, the second an encrypted copy of the first:
    // its objects replace the first file's, and its encryption does not
    // open with the empty password (mutool refuses it too). qpdf and
    // poppler pair those objects with the first file's plain trailer and
    // show the encrypted bytes as page content.
    {"pdfjs/issue15893_reduced.pdf",
     {"pdfjs/issue15893_reduced.pdf: 0 pages (load result 1), qpdf 1 after repairing",
      "the last revision is encrypted under a user password the file does not give; a reader "
      "that opens it without one draws the still-encrypted content as garbage"}},
};

// The streams qpdf read in the file: object number, generation, raw data.
struct QpdfStream {
    int num, gen;
    std::string data;
};
// From qpdf's JSON of every object with its stream data inline (base64).
std::vector<QpdfStream> QpdfStreams(const fs::path& dir) {
    std::vector<QpdfStream> out;
    const std::string json = vpltest::ReadFile(dir / "out.json");
    size_t at = 0;
    while ((at = json.find("\"obj:", at)) != std::string::npos) {
        at += 5;
        const int num = std::atoi(json.c_str() + at);
        const size_t sp = json.find(' ', at);
        if (sp == std::string::npos) break;
        const int gen = std::atoi(json.c_str() + sp + 1);
        const size_t next = json.find("\"obj:", at);
        const std::string_view entry =
            std::string_view(json).substr(at, next == std::string::npos ? std::string::npos : next - at);
        const size_t rel = entry.find("\"data\": \"");
        if (rel == std::string::npos) continue;
        const size_t b = at + rel + 9, e = json.find('"', b);
        out.push_back({num, gen, vpltest::qpdfview::DecodeBase64(std::string_view(json).substr(b, e - b))});
    }
    return out;
}

// qpdf's JSON (version 2) of every object, with each stream's raw data
// inline in base64.
vpltest::TPeerCommand RawStreamsJsonCommand(const fs::path& file) {
    return {{"qpdf", "--json=2", "--json-stream-data=inline", "--decode-level=none", file.string()},
            120};
}

struct QpdfView {
    int npagesExit = -1;
    int pageCount = -1;
    std::vector<int> pageObjs;
    bool checkPassed = false;
};

QpdfView AskQpdf(const fs::path& file, const fs::path& streamDir) {
    QpdfView q;
    // One run checks the file and lists its pages.
    vpltest::CommandResult pages =
        vpltest::RunCorpusPeer(vpltest::QpdfCheckShowPagesCommand(file), file);
    q.checkPassed = pages.exitCode == 0;
    if (pages.exitCode != 0 && pages.exitCode != 3)
        pages = vpltest::RunCorpusPeer(vpltest::QpdfShowPagesCommand(file), file);
    q.npagesExit = pages.exitCode;
    if (pages.exitCode == 0 || pages.exitCode == 3) {
        std::istringstream in(pages.out);
        std::string line;
        q.pageCount = 0;
        while (std::getline(in, line)) {
            if (line.rfind("page ", 0) != 0) continue;
            const size_t colon = line.find(": ");
            if (colon == std::string::npos) continue;
            q.pageObjs.push_back(std::atoi(line.c_str() + colon + 2));
            ++q.pageCount;
        }
    }
    // Every object with its raw stream data, kept in the tool cache: the
    // corpus does not change, and this listing was most of the test's time.
    if (q.checkPassed)
        vpltest::WriteFile(streamDir / "out.json",
                           vpltest::RunCorpusPeer(RawStreamsJsonCommand(file), file).out);
    return q;
}

int LoadAndInspect(const fs::path& file, const fs::path& streamDir, bool deep, std::string& report) {
    TPDFDocument d{*vpltest::EngineServices()};
    const TVPLLoadResult r = d.LoadFromFile(file.u16string(), u"");
    report += "result " + std::to_string(static_cast<int>(r)) + "\n";
    const int32_t count = d.PageCount();
    report += "pages " + std::to_string(count) + "\n";
    if (r != lrOkay) return 0;
    report += "repaired " + std::to_string(d.Repaired() ? 1 : 0) + "\n";
    if (!deep) return 0;
    std::string objs;
    for (int32_t n = 1; n <= count && n <= 5000; ++n) {
        TPDFDictionary* p = d.PageTree()->GetPage(n);
        objs += std::to_string(p ? p->IndObjNum() : -1) + " ";
    }
    report += "objs " + objs + "\n";
    std::string errors;
    for (int32_t i = 0; i < d.ObjCount(); ++i) {
        TPDFIndObj* io = d.IndObj(i);
        io->GetObj();
        if (io->DecodeError()) errors += std::to_string(io->ObjNum()) + " ";
    }
    report += "errors " + errors + "\n";
    int checked = 0;
    std::string mismatches;
    for (const QpdfStream& q : QpdfStreams(streamDir)) {
        TPDFIndObj* io = d.FindObj(q.num, 0);
        // Only objects read from the file with the same numbers compare;
        // qpdf also lists the cross-reference streams it read.
        if (!io || io->GenNum() != q.gen || (io->FPosition <= 0 && !io->Compact())) continue;
        auto* s = ObjAs<TPDFStream>(io->GetObj());
        ++checked;
        if (!s || s->Stream() != q.data) mismatches += std::to_string(q.num) + " ";
    }
    report += "streams " + std::to_string(checked) + "\n";
    report += "streamdiff " + mismatches + "\n";
    return 0;
}

TEST(corpus, document_load) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    const auto files = vpltest::CorpusPdfs();
    ASSERT_FALSE(files.empty());
    std::vector<std::string> failures, differences;
    int compared = 0, deepChecked = 0, streamsChecked = 0;
    // A chunk of files at a time: qpdf's views of them (with the stream data
    // it writes), then one child loads them in turn.
    constexpr size_t kChunk = 32;
    for (size_t from = 0; from < files.size(); from += kChunk) {
        const size_t count = std::min(kChunk, files.size() - from);
        std::vector<std::unique_ptr<vpltest::TempDir>> tmps;
        std::vector<QpdfView> views;
        for (size_t i = 0; i < count; ++i) {
            tmps.push_back(std::make_unique<vpltest::TempDir>());
            views.push_back(AskQpdf(files[from + i], tmps.back()->path()));
        }
        const std::vector<vpltest::ChildResult> children = vpltest::RunIsolatedBatch(
            count,
            [&](size_t i, std::string& report) {
                return LoadAndInspect(files[from + i], tmps[i]->path(), views[i].checkPassed,
                                      report);
            },
            60, kChunk);
        for (size_t i = 0; i < count; ++i) {
            const fs::path& file = files[from + i];
            const std::string rel = fs::relative(file, vpltest::CorpusDir()).string();
            const QpdfView& q = views[i];
            const vpltest::ChildResult& child = children[i];
            if (child.outcome == vpltest::ChildOutcome::Crashed ||
                child.outcome == vpltest::ChildOutcome::TimedOut) {
                failures.push_back(
                    rel + ": " +
                    (child.outcome == vpltest::ChildOutcome::Crashed ? "crashed" : "timed out") +
                    "\n" + child.report.substr(0, 2000));
                continue;
            }
            auto rep = vpltest::ParseReport(child.report);
            const int pages = std::atoi(rep["pages"].c_str());
            const int result = std::atoi(rep["result"].c_str());
            if (q.pageCount >= 0) {
                ++compared;
                if (pages != q.pageCount) {
                    const std::string line = rel + ": " + std::to_string(pages) +
                                             " pages (load result " + std::to_string(result) +
                                             "), qpdf " + std::to_string(q.pageCount) +
                                             (q.npagesExit == 3 ? " after repairing" : "");
                    auto known = kKnownPageCountDifferences.find(rel);
                    if (known != kKnownPageCountDifferences.end() &&
                        (known->second.line.empty() || known->second.line == line))
                        differences.push_back(line + " [known: " + known->second.reason + "]");
                    else
                        failures.push_back(line);
                }
            } else if (result == 0) {
                differences.push_back(rel + ": qpdf cannot open it, we load " +
                                      std::to_string(pages) + " pages");
            }
            if (q.checkPassed && result == 0) {
                ++deepChecked;
                std::string expectedObjs;
                for (size_t i = 0; i < q.pageObjs.size() && i < 5000; ++i)
                    expectedObjs += std::to_string(q.pageObjs[i]) + " ";
                if (rep["objs"] != expectedObjs)
                    failures.push_back(rel + ": page objects " + rep["objs"].substr(0, 200) +
                                       "differ from qpdf's " + expectedObjs.substr(0, 200));
                if (!rep["errors"].empty())
                    failures.push_back(
                        rel + ": objects that do not parse: " + rep["errors"].substr(0, 200));
                if (!rep["streamdiff"].empty())
                    failures.push_back(rel + ": raw stream bytes differ from qpdf's for objects " +
                                       rep["streamdiff"].substr(0, 200));
                streamsChecked += std::atoi(rep["streams"].c_str());
            }
        }
    }
    std::cout << files.size() << " files, " << compared << " page counts compared, " << deepChecked
              << " files checked object by object, " << streamsChecked << " streams compared\n";
    for (const auto& d : differences) std::cout << "difference: " << d << "\n";
    for (const auto& f : failures) ADD_FAILURE() << f;
    vpltest::CorpusChecked(size_t(compared));
}

}  // namespace
}  // namespace velmo
