// The label of every page of every corpus file through the public class,
// against the label dictionary qpdf computes for each page, written out by
// a small formatter of this test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/VelmoPDF.h"
#include "core/TextStrings.h"
#include "core/Unicode.h"
#include "platform/files/WideFile.h"
#include "tests/api/QpdfPageLabels.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

// Named, so that nothing here meets the helpers of other files batched
// into the same unity source.
namespace page_labels_corpus {

// Differences from qpdf, each exactly as the test words it, with the
// reason; any other difference in the same file still fails.
struct KnownDifference {
    std::string line, reason;
};
const std::map<std::string, KnownDifference> kKnownDifferences = {
    // The range starting at index 11 has the label 42, no dictionary: a
    // reader skips such a range, so the decimal range before it goes on;
    // qpdf gives the page no label.
    {"qpdf/page-labels-num-tree-damaged.pdf",
     {"qpdf/page-labels-num-tree-damaged.pdf: page 12 \"3\", qpdf \"\"",
      "a range whose label is no dictionary is skipped"}},
};

using Json = vpltest::JsonValue;

using qpdf_labels::FormatLabel;

// Labels one per line, with backslash and line breaks escaped.
std::string Escape(const std::string& S) {
    std::string Out;
    for (char C : S) {
        if (C == '\\') Out += "\\\\";
        else if (C == '\n') Out += "\\n";
        else if (C == '\r') Out += "\\r";
        else Out += C;
    }
    return Out;
}

struct QpdfLabels {
    bool usable = false;
    bool clean = false;  // read without warnings
    std::vector<std::string> labels;
    std::string note;
};

QpdfLabels AskQpdf(const fs::path& File) {
    QpdfLabels Q;
    const vpltest::CommandResult R = vpltest::CachedToolRun(
        {"qpdf", "--json", "--json-key=pages", "--json-key=pagelabels", File.string()}, 60, {File});
    if (R.exitCode != 0 && R.exitCode != 3) {
        Q.note = "qpdf cannot read it";
        return Q;
    }
    Json Root;
    if (!vpltest::ParseJson(R.out, Root)) {
        Q.note = "qpdf's output does not parse";
        return Q;
    }
    const Json* Pages = Root.Get("pages");
    const Json* Ranges = Root.Get("pagelabels");
    if (!Pages || Pages->kind != Json::Array) {
        Q.note = "no page list";
        return Q;
    }
    const bool HasRanges = Ranges && Ranges->kind == Json::Array && !Ranges->items.empty();
    for (size_t i = 0; i < Pages->items.size(); ++i) {
        const Json* L = Pages->items[i].Get("label");
        if (L && L->kind == Json::Object) {
            bool Ok = true;
            std::string Text = FormatLabel(*L, Ok);
            if (!Ok) {
                Q.note = "a style outside the five";
                return Q;
            }
            Q.labels.push_back(Escape(Text));
        } else {
            Q.labels.push_back(HasRanges ? std::string() : std::to_string(i + 1));
        }
    }
    Q.usable = true;
    Q.clean = R.exitCode == 0;
    return Q;
}

}  // namespace page_labels_corpus

TEST(corpus, page_labels) {
    using namespace page_labels_corpus;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    const auto files = vpltest::CorpusPdfs();
    ASSERT_FALSE(files.empty());
    std::vector<fs::path> used;
    std::vector<QpdfLabels> views;
    std::vector<std::string> skipped, failures, differences;
    for (const fs::path& file : files) {
        QpdfLabels q = AskQpdf(file);
        const std::string rel = fs::relative(file, vpltest::CorpusDir()).string();
        if (!q.usable) {
            skipped.push_back(rel + ": " + q.note);
            continue;
        }
        used.push_back(file);
        views.push_back(std::move(q));
    }
    const std::vector<vpltest::ChildResult> children = vpltest::RunIsolatedBatch(
        used.size(),
        [&](size_t i, std::string& report) {
            velmo::TVelmoPDF lib;
            if (lib.LoadFromFile(velmo::FileSystemNameToWide(used[i].string()), u"") != 1) {
                report = "load failed";
                return 0;
            }
            const int32_t count = lib.PageCount();
            report = "pages " + std::to_string(count) + "\n";
            for (int32_t p = 1; p <= count; ++p)
                report += Escape(velmo::WideToUTF8(lib.GetPageLabel(p))) + "\n";
            return 0;
        },
        30);
    int compared = 0, labelled = 0;
    for (size_t i = 0; i < used.size(); ++i) {
        const std::string rel = fs::relative(used[i], vpltest::CorpusDir()).string();
        const vpltest::ChildResult& child = children[i];
        if (child.outcome != vpltest::ChildOutcome::Ok) {
            failures.push_back(rel + ": " +
                               (child.outcome == vpltest::ChildOutcome::TimedOut ? "timed out" : "crashed") +
                               "\n" + child.report.substr(0, 1500));
            continue;
        }
        std::string line;
        if (child.report == "load failed") {
            line = rel + ": does not load";
        } else {
            std::vector<std::string> ours;
            size_t at = child.report.find('\n') + 1;
            while (at < child.report.size()) {
                const size_t nl = child.report.find('\n', at);
                ours.push_back(child.report.substr(at, nl - at));
                at = nl + 1;
            }
            const auto& theirs = views[i].labels;
            if (ours.size() != theirs.size()) {
                line = rel + ": " + std::to_string(ours.size()) + " pages, qpdf " +
                       std::to_string(theirs.size()) + " (the page counts differ)";
            } else {
                ++compared;
                int shown = 0;
                for (size_t p = 0; p < ours.size(); ++p) {
                    if (theirs[p] != std::to_string(p + 1)) ++labelled;
                    if (ours[p] == theirs[p] || ++shown > 5) continue;
                    line += (line.empty() ? rel + ":" : ",") + std::string(" page ") +
                            std::to_string(p + 1) + " \"" + ours[p] + "\", qpdf \"" + theirs[p] + "\"";
                }
            }
        }
        if (line.empty()) continue;
        if (auto k = page_labels_corpus::kKnownDifferences.find(rel); k != page_labels_corpus::kKnownDifferences.end() && k->second.line == line)
            differences.push_back(line + " [" + k->second.reason + "]");
        else if (!views[i].clean)
            differences.push_back(line + " [qpdf warned about the file]");
        else
            failures.push_back(line);
    }
    std::string summary;
    for (const auto& s : skipped) summary += "  not compared: " + s + "\n";
    for (const auto& d : differences) summary += "  difference: " + d + "\n";
    std::printf("page_labels: %d files compared, %d labelled pages\n%s", compared, labelled,
                summary.c_str());
    EXPECT_GT(compared, 0);
    std::string all;
    for (const auto& f : failures) all += f + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " files:\n" << all;
}
