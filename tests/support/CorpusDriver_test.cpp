// The corpus driver sorts what it finds in each file: every corpus test's
// verdict rests on that sorting, so each way a file can end is checked here
// on a small made-up corpus.
#include "tests/support/CorpusDriver.h"

#include <chrono>
#include <csignal>
#include <thread>

using namespace vpltest;
namespace fs = std::filesystem;

TEST(CorpusDriver, SortsEveryFileByHowItEnds) {
    TempDir dir;
    ScopedEnv corpus("CORPUS_DIR", dir.path().string());
    // By name: what the peer and our side do with the file.
    const std::vector<std::string> names = {
        "crash.pdf",        // our side crashes: a failure with the child's report
        "differs.pdf",      // an unexplained difference: a failure
        "dropped.pdf",      // the peer leaves it out without a note
        "fails.pdf",        // our side returns a failure status: a failure
        "hang.pdf",         // our side runs past the limit: a failure
        "known.pdf",        // its known difference: listed with the reason
        "known-other.pdf",  // a difference other than its known one: a failure
        "listed.pdf",       // a difference listed by the test with its reason
        "skip-ours.pdf",    // our side cannot read it: not compared
        "unread.pdf",       // the peer cannot read it: not compared
        "warned-peer.pdf",  // the peer warned, but another peer handles it: a failure
        "warned.pdf",       // the peer warned about it and no other handles it: listed
        "whole.pdf",        // known for the whole file, with any line
    };
    CorpusSteps<std::string> steps;
    for (const auto& n : names) {
        WriteFile(dir / n, "%PDF-1.7\n");
        steps.files.push_back(dir / n);
    }
    // Long enough that a busy machine never times out a file that ends at
    // once; the hanging one still shows the limit.
    steps.timeoutSeconds = 5;
    steps.known = {{"known.pdf", {"known.pdf: pages 2, peer 1", "why known"}},
                   {"known-other.pdf", {"known-other.pdf: pages 2, peer 1", "why known"}},
                   {"whole.pdf", {"", "why whole"}}};
    steps.peer = [](const fs::path& file, std::string& note) -> std::optional<std::string> {
        const std::string n = file.filename().string();
        if (n == "dropped.pdf") return std::nullopt;
        if (n == "unread.pdf") {
            note = "the peer cannot read it";
            return std::nullopt;
        }
        return n;
    };
    steps.ours = [](const fs::path& file, const std::string& view, std::string& report) {
        EXPECT_EQ(view, file.filename().string());
        report = "report of " + view;
        if (view == "crash.pdf") std::raise(SIGSEGV);
        if (view == "hang.pdf") std::this_thread::sleep_for(std::chrono::seconds(30));
        return view == "fails.pdf" ? 1 : 0;
    };
    std::vector<std::string> compared;
    int othersAsked = 0;
    steps.compare = [&](const fs::path&, const std::string& view, const std::string& report,
                        CorpusFileCheck& check) {
        EXPECT_EQ(report, "report of " + view);
        compared.push_back(check.Rel());
        const std::string& n = check.Rel();
        // Another peer is asked only about a warned file's differences.
        check.otherPeer = [&othersAsked, n] {
            ++othersAsked;
            return OtherPeerAnswer{
                n == "warned-peer.pdf" ? std::string("mutool reads it cleanly") : std::string(),
                ""};
        };
        if (n == "differs.pdf" || n == "warned.pdf" || n == "whole.pdf" || n == "warned-peer.pdf")
            check.Differ(n + ": pages 3, peer 1");
        if (n == "known.pdf") check.Differ("known.pdf: pages 2, peer 1");
        if (n == "known-other.pdf") check.Differ("known-other.pdf: pages 3, peer 1");
        if (n == "listed.pdf") check.List(n + ": not all compared", "a reason");
        if (n == "skip-ours.pdf") check.Skip("does not load");
        check.peerWarned = n == "warned.pdf" || n == "warned-peer.pdf";  // set after the difference
    };
    const CorpusResults r = CheckCorpusFiles(steps);

    const std::vector<std::string> wantCompared = {
        "differs.pdf",   "known.pdf",       "known-other.pdf", "listed.pdf",
        "skip-ours.pdf", "warned-peer.pdf", "warned.pdf",      "whole.pdf"};
    EXPECT_EQ(compared, wantCompared);
    EXPECT_EQ(r.skipped, (std::vector<std::string>{"unread.pdf: the peer cannot read it",
                                                   "skip-ours.pdf: does not load"}));
    EXPECT_EQ(r.differences,
              (std::vector<std::string>{"known.pdf: pages 2, peer 1 [why known]",
                                        "listed.pdf: not all compared [a reason]",
                                        "warned.pdf: pages 3, peer 1 [qpdf warned about the file]",
                                        "whole.pdf: pages 3, peer 1 [why whole]"}));
    EXPECT_EQ(othersAsked, 2);
    ASSERT_EQ(r.failures.size(), 6u);
    EXPECT_EQ(r.failures[0].rfind("crash.pdf: crashed\n", 0), 0u) << r.failures[0];
    EXPECT_EQ(r.failures[1], "differs.pdf: pages 3, peer 1");
    EXPECT_EQ(r.failures[2], "fails.pdf: failed\nreport of fails.pdf");
    EXPECT_EQ(r.failures[3].rfind("hang.pdf: timed out\n", 0), 0u) << r.failures[3];
    EXPECT_EQ(r.failures[4], "known-other.pdf: pages 3, peer 1");
    EXPECT_EQ(r.failures[5],
              "warned-peer.pdf: pages 3, peer 1 [qpdf warned about the file, but mutool reads "
              "it cleanly]");
    EXPECT_EQ(r.Listing(),
              "  not compared: unread.pdf: the peer cannot read it\n"
              "  not compared: skip-ours.pdf: does not load\n"
              "  difference: known.pdf: pages 2, peer 1 [why known]\n"
              "  difference: listed.pdf: not all compared [a reason]\n"
              "  difference: warned.pdf: pages 3, peer 1 [qpdf warned about the file]\n"
              "  difference: whole.pdf: pages 3, peer 1 [why whole]\n");
}

// Without a peer step every file reaches our side and the compare step.
TEST(CorpusDriver, RunsEveryFileWithoutAPeer) {
    TempDir dir;
    ScopedEnv corpus("CORPUS_DIR", dir.path().string());
    CorpusSteps<NoCorpusPeer> steps;
    for (const char* n : {"a.pdf", "b.pdf"}) {
        WriteFile(dir / n, "%PDF-1.7\n");
        steps.files.push_back(dir / n);
    }
    steps.ours = [](const fs::path& file, const NoCorpusPeer&, std::string& report) {
        report = file.filename().string();
        return 0;
    };
    std::string seen;
    steps.compare = [&](const fs::path&, const NoCorpusPeer&, const std::string& report,
                        CorpusFileCheck& check) { seen += check.Rel() + "=" + report + ";"; };
    const CorpusResults r = CheckCorpusFiles(steps);
    EXPECT_EQ(seen, "a.pdf=a.pdf;b.pdf=b.pdf;");
    EXPECT_TRUE(r.skipped.empty() && r.differences.empty() && r.failures.empty());
}

// A peer's reading counts only when it reads the file without complaint.
TEST(CorpusDriver, OtherPeersReadCleanlyOnlyFilesTheyHandle) {
    for (const char* tool : {"pdfinfo", "mutool", "pdftoppm"}) VPL_REQUIRE_TOOL(tool);
    TempDir dir;
    const std::string clean = PdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
    // The cross-reference offset points into the middle of a line: mutool
    // repairs the file and says so.
    std::string moved = clean;
    const size_t at = moved.rfind("startxref\n") + 10;
    moved.replace(at, moved.find('\n', at) - at,
                  std::to_string(std::stoul(moved.substr(at)) + 7));
    WriteFile(dir / "clean.pdf", clean);
    WriteFile(dir / "moved.pdf", moved);
    WriteFile(dir / "text.pdf", "not a PDF file\n");
    using P = CorpusPeer;
    for (P peer : {P::Pdfinfo, P::Mutool, P::Pdftoppm}) {
        EXPECT_TRUE(PeerReadsCleanly(peer, dir / "clean.pdf")) << int(peer);
        EXPECT_FALSE(PeerReadsCleanly(peer, dir / "text.pdf")) << int(peer);
    }
    EXPECT_FALSE(PeerReadsCleanly(P::Mutool, dir / "moved.pdf"));
    EXPECT_EQ(PeersReading(dir / "moved.pdf", {P::Mutool})().reads, "");
    const OtherPeerAnswer both = PeersReading(dir / "moved.pdf", {P::Mutool, P::Pdfinfo})();
    EXPECT_EQ(both.reads, "pdfinfo reads it cleanly");
    EXPECT_EQ(both.missing, "");
    // A peer that is not installed is named, not taken for one that finds
    // the file damaged.
    ScopedEnv path("PATH", (dir / "no-tools-here").string());
    const OtherPeerAnswer none = PeersReading(dir / "moved.pdf", {P::Mutool, P::Pdfinfo})();
    EXPECT_EQ(none.reads, "");
    EXPECT_EQ(none.missing, "mutool, pdfinfo");
}

// A difference in a file qpdf warned about is excused only when the other
// peers of that aspect were all asked and none reads the file cleanly.
TEST(CorpusDriver, AWarnedFileIsExcusedOnlyWhenEveryOtherPeerWasAsked) {
    struct Case {
        const char* what;
        std::optional<OtherPeerAnswer> others;  // none: the test named no other peer
        bool requireAll;
        bool fails;
        const char* note;  // what follows the difference's line
    };
    const Case cases[] = {
        {"none reads it", OtherPeerAnswer{"", ""}, true, false, " [qpdf warned about the file]"},
        {"one reads it", OtherPeerAnswer{"mutool reads it cleanly", "pdfinfo"}, false, true,
         " [qpdf warned about the file, but mutool reads it cleanly]"},
        {"one missing, all required", OtherPeerAnswer{"", "pdfinfo"}, true, true,
         " [qpdf warned about the file, and pdfinfo, not installed, cannot tell whether a reader "
         "handles it, but tools/deps installs it (VPL_REQUIRE_ALL_TOOLS is set)]"},
        {"one missing", OtherPeerAnswer{"", "pdfinfo"}, false, false,
         " [qpdf warned about the file; not asked, as not installed: pdfinfo]"},
        {"no other peer named", std::nullopt, false, true,
         " [qpdf warned about the file, but no other peer was named to tell whether a reader "
         "handles it]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv require("VPL_REQUIRE_ALL_TOOLS",
                          c.requireAll ? std::optional<std::string>("1") : std::nullopt);
        CorpusFileCheck check("w.pdf");
        check.peerWarned = true;
        if (c.others) check.otherPeer = [a = *c.others] { return a; };
        check.Differ("w.pdf: pages 3, peer 1");
        CorpusResults r;
        r.Take(check, {});
        const std::vector<std::string> line = {std::string("w.pdf: pages 3, peer 1") + c.note};
        EXPECT_EQ(r.failures, c.fails ? line : std::vector<std::string>());
        EXPECT_EQ(r.differences, c.fails ? std::vector<std::string>() : line);
    }
}
