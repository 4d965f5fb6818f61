// The per-file loop of the corpus tests that hold our reading of each file
// against a peer tool's: ask the peer about every file, run our side of
// each in an isolated child with a time limit, compare the child's report
// with the peer's answer, and sort what differs into listed differences
// (known, or in a file the peer warned about) and failures.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace vpltest {

// What the other peers said of a file qpdf warned about (see otherPeer).
struct OtherPeerAnswer {
    // "pdfinfo reads it cleanly": the first of them that does; empty when
    // none does.
    std::string reads;
    // The peers that could not be asked because they are not installed,
    // as "mutool, pdfinfo"; empty when every one was asked.
    std::string missing;
};

// A difference from the peer that one corpus file is known to show: the
// line exactly as the test words it (empty: every difference of the file)
// and why ours is not wrong. Any other difference of that file still fails.
struct KnownCorpusDifference {
    std::string line, reason;
};
// By file, relative to the corpus folder.
using KnownCorpusDifferences = std::map<std::string, KnownCorpusDifference>;

// What the compare step finds in one file.
class CorpusFileCheck {
public:
    explicit CorpusFileCheck(std::string rel) : rel_(std::move(rel)) {}

    // The file relative to the corpus folder; the lines below start with it.
    const std::string& Rel() const { return rel_; }

    // A difference from the peer: listed when it is known, or when the peer
    // warned about the file and the other peers that handle the aspect
    // (otherPeer in force at this call) were all asked and none reads it
    // cleanly, else a failure. A peer that could not be asked fails it where
    // every tool must be there (RequireAllTools), and is named in the
    // listing elsewhere.
    void Differ(std::string line) {
        entries_.push_back({Kind::Differ, std::move(line), otherPeer});
    }
    // A difference listed with its reason, never a failure.
    void List(const std::string& line, const std::string& reason) {
        entries_.push_back({Kind::Listed, line + " [" + reason + "]", {}});
    }
    // The file is not compared, for the reason given: "rel: why".
    void Skip(const std::string& why) {
        entries_.push_back({Kind::Skipped, rel_ + ": " + why, {}});
    }

    // qpdf reads the file only with warnings: its differences are listed,
    // not failed, unless another peer handles that aspect of the file. May
    // be set at any point of the compare step; a test that sets it gives
    // otherPeer too, else its differences fail.
    bool peerWarned = false;
    // The other peers that handle the aspect of the file the next
    // differences are about, and what they did. Asked only for a difference
    // in a file qpdf warned about; set by the compare step per aspect
    // (PeersReading).
    std::function<OtherPeerAnswer()> otherPeer;

private:
    friend struct CorpusResults;
    enum class Kind { Differ, Listed, Skipped };
    struct Entry {
        Kind kind;
        std::string text;
        std::function<OtherPeerAnswer()> otherPeer;
    };
    std::string rel_;
    std::vector<Entry> entries_;
};

struct CorpusResults {
    std::vector<std::string> skipped, differences, failures;

    // The "  not compared: …" and "  difference: …" lines that follow a
    // test's summary line.
    std::string Listing() const;
    // Fails the running test with every failure line.
    void ExpectNoFailures() const;

    // A child that crashed, hung or failed is a failure line with its
    // report; false then, true for a child that finished.
    bool TakeChild(const std::string& rel, const ChildResult& child);
    // The compare step's lines, in their order, against the known ones.
    void Take(const CorpusFileCheck& check, const KnownCorpusDifferences& known);
};

// The file relative to the corpus folder.
std::string CorpusRelative(const std::filesystem::path& file);

// The peers besides qpdf whose reading of a file can show that a file qpdf
// warns about is still one a reader handles.
enum class CorpusPeer {
    Pdfinfo,   // `pdfinfo`: the trailer, the information entries, the page count
    Mutool,    // `mutool pages`: the cross-reference and every page's boxes
    Pdftoppm,  // `pdftoppm` of the first pages at a low resolution: their content
};
// True when the peer reads the file without an error or warning (through
// CachedToolRun: the corpus does not change); false when it is not
// installed.
bool PeerReadsCleanly(CorpusPeer peer, const std::filesystem::path& file);
// An otherPeer for the aspect those peers cover: the first of them that
// reads the file cleanly and those not installed, asked once, and only when
// asked.
std::function<OtherPeerAnswer()> PeersReading(const std::filesystem::path& file,
                                              std::vector<CorpusPeer> peers);

// The View of a test without a peer step: its compare step asks the peers
// itself, only of the files our side reads.
struct NoCorpusPeer {};

// One corpus test's steps. View is what the peer says of one file.
template <class View>
struct CorpusSteps {
    std::vector<std::filesystem::path> files;
    // The peer's answer for a file; none leaves the file out, listed as
    // not compared when a note is given. Without a peer step every file is
    // run with a View{}.
    std::function<std::optional<View>(const std::filesystem::path& file, std::string& note)> peer;
    // Our side, in a child: fills report and returns 0 (any other status
    // is a failure).
    std::function<int(const std::filesystem::path& file, const View& view, std::string& report)>
        ours;
    // The child's report against the peer's answer.
    std::function<void(const std::filesystem::path& file, const View& view,
                       const std::string& report, CorpusFileCheck& check)>
        compare;
    KnownCorpusDifferences known;
    double timeoutSeconds = 30;  // each file's, in its child
    // Worker processes that run the children at once, the largest files
    // first (RunIsolatedBatchParallel); 1 runs them one after another.
    unsigned workers = 1;
};

template <class View>
CorpusResults CheckCorpusFiles(const CorpusSteps<View>& steps) {
    CorpusResults results;
    std::vector<std::filesystem::path> used;
    std::vector<View> views;
    for (const std::filesystem::path& file : steps.files) {
        if (!steps.peer) {
            used.push_back(file);
            views.emplace_back();
            continue;
        }
        std::string note;
        std::optional<View> view = steps.peer(file, note);
        if (!view) {
            if (!note.empty()) results.skipped.push_back(CorpusRelative(file) + ": " + note);
            continue;
        }
        used.push_back(file);
        views.push_back(std::move(*view));
    }
    std::vector<double> sizes;
    for (const std::filesystem::path& file : used) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        sizes.push_back(ec ? 0.0 : double(size));
    }
    const std::vector<ChildResult> children = RunIsolatedBatchParallel(
        used.size(),
        [&](size_t i, std::string& report) { return steps.ours(used[i], views[i], report); },
        steps.timeoutSeconds, steps.workers, sizes);
    for (size_t i = 0; i < used.size(); ++i) {
        CorpusFileCheck check(CorpusRelative(used[i]));
        if (!results.TakeChild(check.Rel(), children[i])) continue;
        steps.compare(used[i], views[i], children[i].report, check);
        results.Take(check, steps.known);
    }
    return results;
}

}  // namespace vpltest
