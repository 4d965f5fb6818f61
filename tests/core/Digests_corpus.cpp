// SHA-1 over two byte ranges of every corpus file, as a signer computes it
// over the parts of a file around its signature, against sha1sum of the same
// ranges cut out by plain file reads. One sha1sum run reads every file's cut:
// starting a tool costs more than hashing a corpus file, and a tool (or a
// shell and two dd) started per file was nearly all of this test's time.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/Digests.h"
#include "core/FileHelpers.h"
#include "platform/files/WideFile.h"
#include "tests/support/Hex.h"
#include "tests/support/TestSupport.h"

using namespace velmo;

TEST(corpus, sha1_ranges) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("sha1sum");
    int checked = 0;
    std::vector<std::string> failures;
    struct Ranges {
        std::filesystem::path pdf;
        int64_t len1, start2, len2;
    };
    std::vector<Ranges> files;
    for (const auto& pdf : vpltest::CorpusPdfs()) {
        std::error_code ec;
        int64_t size = int64_t(std::filesystem::file_size(pdf, ec));
        if (ec)
            continue;
        // A gap in the middle, as around a signature's contents.
        const int64_t start2 = size / 2 + (size > 10 ? 7 : 0);
        files.push_back({pdf, size / 3, start2, size - start2});
    }
    const std::vector<vpltest::ChildResult> ours = vpltest::RunIsolatedBatch(
        files.size(),
        [&](size_t i, std::string& report) {
            const Ranges& f = files[i];
            TVelmoPDFWideFileStream s(FileSystemNameToWide(f.pdf.string()),
                                      fmOpenRead | fmShareDenyWrite);
            report = vpltest::ToHex(SHA1OfStreamRanges(s, f.len1, f.start2, f.len2));
            return 0;
        },
        60);
    // The ranges of each file, one after the other, as a file of their own.
    vpltest::TempDir cuts;
    std::vector<std::string> argv = {"sha1sum"};
    for (size_t i = 0; i < files.size(); ++i) {
        const Ranges& f = files[i];
        std::ifstream in(f.pdf, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string cut = data.substr(0, size_t(f.len1));
        if (size_t(f.start2) < data.size()) cut += data.substr(size_t(f.start2), size_t(f.len2));
        const std::filesystem::path out = cuts / std::to_string(i);
        vpltest::WriteFile(out, cut);
        argv.push_back(out.string());
    }
    // "<digest>  <path>" a line, in the order of the arguments.
    const vpltest::CommandResult r = vpltest::RunCommand(argv, 600);
    ASSERT_EQ(r.exitCode, 0) << "sha1sum failed: " << vpltest::OneLine(r.err);
    std::vector<std::string> expected;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) expected.push_back(line.substr(0, 40));
    ASSERT_EQ(expected.size(), files.size()) << "sha1sum listed another number of files";
    for (size_t i = 0; i < files.size(); ++i) {
        const Ranges& f = files[i];
        const vpltest::ChildResult& child = ours[i];
        if (child.outcome != vpltest::ChildOutcome::Ok) {
            failures.push_back(f.pdf.string() + ": did not finish cleanly");
            continue;
        }
        if (child.report != expected[i])
            failures.push_back(f.pdf.string() + ": " + child.report + " != " + expected[i]);
        ++checked;
    }
    for (const auto& f : failures)
        ADD_FAILURE() << f;
    vpltest::CorpusChecked(size_t(checked));
    std::cout << "checked " << checked << " files\n";
}
