// The label of every page of every corpus file through the public class,
// against the label dictionary qpdf computes for each page, written out by
// a small formatter of this test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "core/TextStrings.h"
#include "core/Unicode.h"
#include "platform/files/WideFile.h"
#include "tests/api/QpdfPageLabels.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

// Named, so that nothing here meets the helpers of other files batched
// into the same unity source.
namespace page_labels_corpus {

// Differences from qpdf, each exactly as the test words it, with the
// reason; any other difference in the same file still fails.
const vpltest::KnownCorpusDifferences kKnownDifferences = {
    // The range starting at index 11 has the label 42, no dictionary: a
    // reader skips such a range, so the decimal range before it goes on;
    // qpdf gives the page no label.
    {"qpdf/page-labels-num-tree-damaged.pdf",
     {"qpdf/page-labels-num-tree-damaged.pdf: page 12 \"3\", qpdf \"\"",
      "a range whose label is no dictionary is skipped"}},
    // Two whole files joined, the second a rewrite enciphered with a user
    // password, and no usable cross-reference: read from the last trailer
    // (as mutool reads it too) the file asks for that password, while
    // pdfinfo's repair takes the first file's trailer and no encryption.
    {"pdfjs/issue15893_reduced.pdf",
     {"pdfjs/issue15893_reduced.pdf: does not load",
      "the last revision is encrypted under a user password the file does not give; a reader that opens it without one draws the still-encrypted content as garbage"}},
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
    bool clean = false;  // read without warnings
    std::vector<std::string> labels;
};

// qpdf's label of every page; none, with the reason in Note, when its answer
// cannot be used.
std::optional<QpdfLabels> AskQpdf(const fs::path& File, std::string& Note) {
    QpdfLabels Q;
    const vpltest::CommandResult R =
        vpltest::RunCorpusPeer(vpltest::QpdfPageLabelsJsonCommand(File), File);
    if (R.exitCode != 0 && R.exitCode != 3) {
        Note = "qpdf cannot read it";
        return std::nullopt;
    }
    Json Root;
    if (!vpltest::ParseJson(R.out, Root)) {
        Note = "qpdf's output does not parse";
        return std::nullopt;
    }
    const Json* Pages = Root.Get("pages");
    const Json* Ranges = Root.Get("pagelabels");
    if (!Pages || Pages->kind != Json::Array) {
        Note = "no page list";
        return std::nullopt;
    }
    const bool HasRanges = Ranges && Ranges->kind == Json::Array && !Ranges->items.empty();
    for (size_t i = 0; i < Pages->items.size(); ++i) {
        const Json* L = Pages->items[i].Get("label");
        if (L && L->kind == Json::Object) {
            bool Ok = true;
            std::string Text = FormatLabel(*L, Ok);
            if (!Ok) {
                Note = "a style outside the five";
                return std::nullopt;
            }
            Q.labels.push_back(Escape(Text));
        } else {
            Q.labels.push_back(HasRanges ? std::string() : std::to_string(i + 1));
        }
    }
    Q.clean = R.exitCode == 0;
    return Q;
}

}  // namespace page_labels_corpus

TEST(corpus, page_labels) {
    using namespace page_labels_corpus;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::CorpusSteps<QpdfLabels> steps;
    steps.files = vpltest::CorpusPdfs();
    ASSERT_FALSE(steps.files.empty());
    steps.known = page_labels_corpus::kKnownDifferences;
    steps.peer = AskQpdf;
    steps.ours = [](const fs::path& file, const QpdfLabels&, std::string& report) {
        velmo::TVelmoPDF lib;
        if (!vpltest::LoadFile(lib, file).Loaded()) {
            report = "load failed";
            return 0;
        }
        const int32_t count = lib.PageCount();
        report = "pages " + std::to_string(count) + "\n";
        for (int32_t p = 1; p <= count; ++p) {
            report += Escape(velmo::WideToUTF8(lib.GetPageLabel(p))) + "\n";
            vpltest::ErrorCodeAfter(lib, "GetPageLabel(" + std::to_string(p) + ")",
                                    file.string());
        }
        return 0;
    };
    int compared = 0, labelled = 0;
    steps.compare = [&](const fs::path&, const QpdfLabels& view, const std::string& report,
                        vpltest::CorpusFileCheck& check) {
        const std::string& rel = check.Rel();
        check.peerWarned = !view.clean;
        check.otherPeer = vpltest::PeersReading(vpltest::CorpusDir() / check.Rel(),
                                                 {vpltest::CorpusPeer::Mutool, vpltest::CorpusPeer::Pdfinfo});
        std::string line;
        if (report == "load failed") {
            line = rel + ": does not load";
        } else {
            std::vector<std::string> ours;
            size_t at = report.find('\n') + 1;
            while (at < report.size()) {
                const size_t nl = report.find('\n', at);
                ours.push_back(report.substr(at, nl - at));
                at = nl + 1;
            }
            const auto& theirs = view.labels;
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
        if (!line.empty()) check.Differ(line);
    };
    const vpltest::CorpusResults results = vpltest::CheckCorpusFiles(steps);
    std::printf("page_labels: %d files compared, %d labelled pages\n%s", compared, labelled,
                results.Listing().c_str());
    vpltest::CorpusChecked(size_t(compared));
    results.ExpectNoFailures();
}
