// Every corpus file through the public class: LoadFromFile and PageCount
// against the pages qpdf walks; files that need a password are refused with
// 401. Every file qpdf opens, damaged or encrypted with an empty user
// password, must open here too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "platform/files/WideFile.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Files whose result differs from qpdf's, each because ours is the better
// one: the line exactly as the test words it and the reason; any other
// difference of the file fails.
const vpltest::KnownCorpusDifferences kKnownLoadDifferences = {
    // The catalog's object is unreadable; the page tree node it named and
    // its page are intact, and the page is found (qpdf reports none).
    {"pdfjs/issue9418.pdf",
     {"pdfjs/issue9418.pdf: 1 pages, qpdf 0", "the page under a lost catalog is found"}},
    // The catalog's /Pages is a dictionary written in place whose keys are
    // a page's (/MediaBox, /Annots, /Tabs) after stray words; qpdf and mutool
    // find no page tree in it. The page count alone differs: anything else
    // about the file fails.
    {"qpdf/inspect.pdf",
     {"qpdf/inspect.pdf: 1 pages, qpdf 0",
      "the page tree root is a damaged dictionary that holds a page's own entries (a media box, "
      "four form fields) and no kids; it opens as the page it describes, where qpdf and mutool "
      "find no page tree"}},
    // Two files back to back, the second an encrypted copy of the first:
    // its objects replace the first file's, and its encryption does not
    // open with the empty password (mutool refuses it too). qpdf and
    // poppler pair those objects with the first file's plain trailer and
    // show the encrypted bytes as page content.
    {"pdfjs/issue15893_reduced.pdf",
     {"pdfjs/issue15893_reduced.pdf: load result 0 code 401",
      "the last revision is encrypted under a user password the file does not give; a reader "
      "that opens it without one draws the still-encrypted content as garbage"}},
};

}  // namespace

TEST(corpus, api_load) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::CorpusSteps<vpltest::QpdfPageList> steps;
    steps.files = vpltest::CorpusPdfs();
    ASSERT_FALSE(steps.files.empty());
    steps.known = kKnownLoadDifferences;
    steps.timeoutSeconds = 60;
    // qpdf's count is the pages it walks, not the root's /Count. A file qpdf
    // cannot open is left out without a note.
    steps.peer = [](const fs::path& file, std::string&) -> std::optional<vpltest::QpdfPageList> {
        vpltest::QpdfPageList q = vpltest::QpdfPages(file, "", true);
        if (q.pages < 0 && !q.needsPassword) return std::nullopt;
        return q;
    };
    steps.ours = [](const fs::path& file, const vpltest::QpdfPageList&, std::string& report) {
        velmo::TVelmoPDFImpl lib;
        const int32_t r = lib.LoadFromFile(velmo::FileSystemNameToWide(file.string()), u"");
        const int32_t code = lib.LastErrorCode();
        report = std::to_string(r) + " " + std::to_string(code) + " " +
                 std::to_string(r == 1 ? lib.PageCount() : -1) + " " +
                 std::to_string(lib.DocumentCount());
        return 0;
    };
    int compared = 0, passwordFiles = 0;
    steps.compare = [&](const fs::path&, const vpltest::QpdfPageList& view,
                        const std::string& report, vpltest::CorpusFileCheck& check) {
        const std::string& rel = check.Rel();
        int result = -1, code = -1, pages = -1, docs = -1;
        std::sscanf(report.c_str(), "%d %d %d %d", &result, &code, &pages, &docs);
        std::string line;
        if (view.needsPassword) {
            ++passwordFiles;
            // Also a file whose only encrypted parts are its attachments.
            if (result != 0 || code != 401 || docs != 1)
                line = rel + ": needs a password, got result " + std::to_string(result) + " code " +
                       std::to_string(code);
        } else {
            ++compared;
            if (result != 1 || code != 0 || docs != 2)
                line = rel + ": load result " + std::to_string(result) + " code " +
                       std::to_string(code);
            else if (pages != view.pages)
                line = rel + ": " + std::to_string(pages) + " pages, qpdf " +
                       std::to_string(view.pages);
        }
        if (!line.empty()) check.Differ(line);
    };
    const vpltest::CorpusResults results = vpltest::CheckCorpusFiles(steps);
    std::printf("api_load: %d files compared, %d need a password\n%s", compared, passwordFiles,
                results.Listing().c_str());
    vpltest::CorpusChecked(size_t(compared));
    results.ExpectNoFailures();
}
