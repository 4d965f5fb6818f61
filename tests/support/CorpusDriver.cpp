#include "tests/support/CorpusDriver.h"

namespace vpltest {

namespace fs = std::filesystem;

std::string CorpusRelative(const fs::path& file) {
    return fs::relative(file, CorpusDir()).string();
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
                else if (check.peerWarned)
                    differences.push_back(e.text + " [qpdf warned about the file]");
                else
                    failures.push_back(e.text);
                break;
        }
    }
}

}  // namespace vpltest
