#include "tests/support/CorpusDriver.h"

#include "tests/support/CorpusPeerCommands.h"

#include <memory>

namespace vpltest {

namespace fs = std::filesystem;

std::string CorpusRelative(const fs::path& file) {
    return fs::relative(file, CorpusDir()).string();
}

namespace {

bool HasLineStarting(const std::string& text, const std::vector<std::string>& starts) {
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        const std::string_view line(text.data() + at, nl - at);
        for (const std::string& s : starts)
            if (line.substr(0, s.size()) == s) return true;
        at = nl + 1;
    }
    return false;
}

const char* PeerName(CorpusPeer peer) {
    switch (peer) {
        case CorpusPeer::Pdfinfo: return "pdfinfo";
        case CorpusPeer::Mutool: return "mutool";
        case CorpusPeer::Pdftoppm: return "pdftoppm";
    }
    return "?";
}

}  // namespace

bool PeerReadsCleanly(CorpusPeer peer, const fs::path& file) {
    if (!HaveTool(PeerName(peer))) return false;
    const std::string f = file.string();
    CommandResult r;
    switch (peer) {
        case CorpusPeer::Pdfinfo:
            r = RunCorpusPeer(PdfinfoCommand(file), file);
            // Poppler words its complaints "Syntax Error", "Syntax Warning",
            // "Internal Error" ...
            return r.exitCode == 0 && r.err.find("Error") == std::string::npos &&
                   r.err.find("Warning") == std::string::npos;
        case CorpusPeer::Mutool:
            r = CachedToolRun({"mutool", "pages", f}, 60, {file});
            return r.exitCode == 0 && !HasLineStarting(r.err, {"error", "warning"});
        case CorpusPeer::Pdftoppm:
            r = CachedToolRun({"pdftoppm", "-r", "9", "-gray", "-f", "1", "-l", "3", f}, 60, {file});
            return r.exitCode == 0 && r.err.find("Error") == std::string::npos &&
                   r.err.find("Warning") == std::string::npos;
    }
    return false;
}

std::function<OtherPeerAnswer()> PeersReading(const fs::path& file,
                                              std::vector<CorpusPeer> peers) {
    auto answer = std::make_shared<std::optional<OtherPeerAnswer>>();
    return [file, peers = std::move(peers), answer]() {
        if (!*answer) {
            OtherPeerAnswer a;
            for (CorpusPeer p : peers) {
                if (!HaveTool(PeerName(p))) {
                    a.missing += (a.missing.empty() ? "" : ", ") + std::string(PeerName(p));
                    continue;
                }
                if (PeerReadsCleanly(p, file)) {
                    a.reads = std::string(PeerName(p)) + " reads it cleanly";
                    break;
                }
            }
            *answer = a;
        }
        return **answer;
    };
}

std::string CorpusResults::Listing() const {
    std::string text;
    for (const auto& s : skipped) text += "  not compared: " + s + "\n";
    for (const auto& d : differences) text += "  difference: " + d + "\n";
    return text;
}

void CorpusResults::ExpectNoFailures() const {
    std::string all;
    for (const auto& f : failures) all += f + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures:\n" << all;
}

bool CorpusResults::TakeChild(const std::string& rel, const ChildResult& child) {
    if (child.outcome == ChildOutcome::Ok) return true;
    failures.push_back(rel + ": " + ChildOutcomeText(child) + "\n" + child.report.substr(0, 1500));
    return false;
}

void CorpusResults::Take(const CorpusFileCheck& check, const KnownCorpusDifferences& known) {
    const auto k = known.find(check.rel_);
    for (const CorpusFileCheck::Entry& e : check.entries_) {
        switch (e.kind) {
            case CorpusFileCheck::Kind::Skipped:
                skipped.push_back(e.text);
                break;
            case CorpusFileCheck::Kind::Listed:
                differences.push_back(e.text);
                break;
            case CorpusFileCheck::Kind::Differ:
                if (k != known.end() && (k->second.line.empty() || k->second.line == e.text))
                    differences.push_back(e.text + " [" + k->second.reason + "]");
                else if (!check.peerWarned)
                    failures.push_back(e.text);
                else if (!e.otherPeer)
                    failures.push_back(e.text +
                                       " [qpdf warned about the file, but no other peer was "
                                       "named to tell whether a reader handles it]");
                else if (const OtherPeerAnswer by = e.otherPeer(); !by.reads.empty())
                    failures.push_back(e.text + " [qpdf warned about the file, but " + by.reads +
                                       "]");
                else if (by.missing.empty())
                    differences.push_back(e.text + " [qpdf warned about the file]");
                else if (RequireAllTools())
                    failures.push_back(e.text + " [qpdf warned about the file, and " + by.missing +
                                       ", not installed, cannot tell whether a reader handles "
                                       "it, but tools/deps installs it (VPL_REQUIRE_ALL_TOOLS "
                                       "is set)]");
                else
                    differences.push_back(e.text + " [qpdf warned about the file; not asked, as "
                                                   "not installed: " +
                                          by.missing + "]");
                break;
        }
    }
}

}  // namespace vpltest
