// Corpus files linearized. Where qpdf's own linearized copy of a file
// passes qpdf's linearization check cleanly, ours must pass it cleanly too
// and have the same page count; where qpdf repaired a damaged source first
// (the direct-access reader repairs nothing), a difference is listed. Every
// other file is linearized as well, for crashes and hangs only. The test
// prints the counts and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "direct/Linearizer.h"
#include "core/FileHelpers.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace linearize_corpus {

namespace fs = std::filesystem;

// What qpdf says of its own linearized copy of one file.
struct Peer {
    bool sourceClean = false;  // qpdf checks the source without a warning
    bool clean = false;        // the copy passes the linearization check cleanly
    int pages = -1;
    size_t index = 0;
    fs::path out;  // where our copy goes
};

// A check output is clean when it states no error and no warning.
bool CleanCheck(const vpltest::CommandResult& R) {
    const std::string all = R.out + R.err;
    return R.exitCode == 0 && all.find("no linearization errors") != std::string::npos &&
           all.find("WARNING") == std::string::npos && all.find("ERROR") == std::string::npos;
}

// The page count qpdf prints first when it checks the linearization and
// counts the pages in one run (--check-linearization --show-npages); -1
// when that first line is no number.
int PagesOf(const std::string& Out) {
    const std::string first = Out.substr(0, Out.find('\n'));
    if (first.empty() ||
        !std::all_of(first.begin(), first.end(), [](char c) { return std::isdigit(uint8_t(c)) != 0; }))
        return -1;
    return std::atoi(first.c_str());
}

// qpdf's check of a linearized copy and its page count, in one run.
std::vector<std::string> CheckAndCount(const std::string& Copy) {
    return {"qpdf", "--check-linearization", "--show-npages", Copy};
}

// qpdf linearizes the file into a temporary copy and checks it; one cached
// run per file. The copy is named after the shell's own process number,
// which takes no process of its own as mktemp would: on a cold run what a
// file's answer costs is mostly the processes it starts.
Peer AskQpdf(const fs::path& File) {
    Peer p;
    const auto r = vpltest::CachedToolRun(
        {"sh", "-c",
         "t=\"${TMPDIR:-/tmp}/vpl-qpdf-linearized-$$.pdf\"; "
         "qpdf --linearize \"$1\" \"$t\" >/dev/null 2>&1; s=$?; "
         "if [ $s -ne 0 ] && [ $s -ne 3 ]; then rm -f \"$t\"; exit 8; fi; "
         "qpdf --check-linearization --show-npages \"$t\" 2>&1; c=$?; rm -f \"$t\"; exit $c",
         "sh", File.string()},
        300, {File});
    p.clean = CleanCheck(r);
    p.pages = PagesOf(r.out);
    p.sourceClean =
        vpltest::RunCorpusPeer(vpltest::QpdfCheckCommand(File), File).exitCode == 0;
    return p;
}

// Our copy of one file, in its child.
int OurSide(const fs::path& File, const Peer& P, std::string& Report) {
    TVelmoPDFWideFileStream in(File.u16string(), fmOpenRead | fmShareDenyWrite);
    TKPLLinearizer lin;
    const TKPLLinearizeResult r = lin.OpenPDF(&in, u"");
    Report += "open " + std::to_string(static_cast<int>(r)) + "\n";
    if (r != plOkay) return 0;
    TVelmoPDFWideFileStream out(P.out.u16string(), fmCreate);
    bool saved = false;
    try {
        saved = lin.SaveToStream(&out);
    } catch (const std::exception& e) {
        Report += "raised " + vpltest::OneLine(e.what(), 100) + "\n";
    }
    Report += "saved " + std::to_string(saved ? 1 : 0) + " passes " +
              std::to_string(lin.Passes()) + "\n";
    return 0;
}

}  // namespace linearize_corpus

TEST(corpus, linearize) {
    using namespace linearize_corpus;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    const std::vector<fs::path> files = vpltest::CorpusPdfs();
    ASSERT_FALSE(files.empty());
    vpltest::TempDir dir;

    std::vector<Peer> asked(files.size());
    vpltest::ParallelFor(files.size(), [&](size_t i) { asked[i] = AskQpdf(files[i]); });
    for (size_t i = 0; i < files.size(); ++i) {
        asked[i].index = i;
        asked[i].out = dir / (std::to_string(i) + "-lin.pdf");
    }

    vpltest::CorpusSteps<Peer> steps;
    steps.files = files;
    steps.timeoutSeconds = 60;
    steps.workers = vpltest::CorpusWorkers();
    size_t asks = 0;
    steps.peer = [&](const fs::path&, std::string&) -> std::optional<Peer> { return asked[asks++]; };
    steps.ours = [](const fs::path& File, const Peer& P, std::string& Report) {
        return OurSide(File, P, Report);
    };
    // qpdf's checks of our copies of the files whose qpdf copy is clean,
    // on several threads once every child has finished. Our copies are the
    // same bytes for the same source, so an unchanged copy is not checked
    // again.
    std::vector<vpltest::CommandResult> checks(files.size());
    bool checked = false;
    auto checkOutputs = [&] {
        checked = true;
        vpltest::ParallelFor(files.size(), [&](size_t i) {
            std::error_code ec;
            if (asked[i].clean && fs::exists(asked[i].out, ec) && fs::file_size(asked[i].out, ec) > 0) {
                checks[i] = vpltest::CachedToolRun(CheckAndCount(asked[i].out.string()), 120,
                                                   {asked[i].out});
            }
            fs::remove(asked[i].out, ec);
        });
    };
    int clean = 0, passed = 0, opened = 0, twoPasses = 0;
    steps.compare = [&](const fs::path&, const Peer& P, const std::string& Report,
                        vpltest::CorpusFileCheck& Check) {
        if (!checked) checkOutputs();
        const bool isOpen = Report.find("open 0\n") != std::string::npos;
        opened += isOpen;
        twoPasses += Report.find("passes 2") != std::string::npos;
        if (!P.clean) return;
        ++clean;
        // qpdf linearizes what it repaired; the direct-access reader reads
        // a damaged source as it is, so what differs there is listed.
        Check.peerWarned = !P.sourceClean;
        Check.otherPeer = vpltest::PeersReading(vpltest::CorpusDir() / Check.Rel(),
                                                 {vpltest::CorpusPeer::Mutool});
        if (!isOpen) {
            Check.Differ(Check.Rel() + ": not opened (" + vpltest::OneLine(Report, 80) + ")");
            return;
        }
        if (Report.find("saved 1") == std::string::npos) {
            Check.Differ(Check.Rel() + ": not written (" + vpltest::OneLine(Report, 120) + ")");
            return;
        }
        const auto& c = checks[P.index];
        const int pages = PagesOf(c.out);
        if (!CleanCheck(c)) {
            Check.Differ(Check.Rel() + ": linearization check: " + vpltest::OneLine(c.out + c.err, 400));
        } else if (pages != P.pages) {
            Check.Differ(Check.Rel() + ": " + std::to_string(pages) + " pages, qpdf's copy " +
                         std::to_string(P.pages));
        } else {
            ++passed;
        }
    };
    const vpltest::CorpusResults results = vpltest::CheckCorpusFiles(steps);
    std::printf("linearize: %zu files, %d opened, %d with a clean qpdf copy, %d of them clean "
                "with ours too, %d written in two passes\n%s",
                files.size(), opened, clean, passed, twoPasses, results.Listing().c_str());
    for (const std::string& f : results.failures) std::printf("  failure: %s\n", f.c_str());
    results.ExpectNoFailures();
    vpltest::CorpusChecked(size_t(opened));
}

}  // namespace velmo
