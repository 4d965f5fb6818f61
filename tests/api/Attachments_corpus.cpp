// The embedded files of every corpus file through the public class, against
// qpdf: their count, titles, file names and content checksums, and each
// file's bytes against `qpdf --show-attachment`.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "api/VelmoPDF.h"
#include "core/Digests.h"
#include "core/Unicode.h"
#include "platform/files/WideFile.h"
#include "tests/api/AttachmentChecks.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace attachments_corpus {

using namespace attachment_checks;

// Differences from qpdf, each exactly as the test words it, with the
// reason; any other difference in the same file still fails.
struct KnownDifference {
    std::string line, reason;
};
const std::map<std::string, KnownDifference> kAttachmentDifferences = {};

std::string Md5Hex(const std::string& S) { return velmo::MD5DigestToHex(velmo::MD5OfString(S)); }

// One line per file: title, name, MD5 of the content, tab-separated, with
// tabs and line breaks in the texts escaped.
std::string Escape(const std::string& S) {
    std::string Out;
    for (char C : S) {
        if (C == '\\') Out += "\\\\";
        else if (C == '\t') Out += "\\t";
        else if (C == '\n') Out += "\\n";
        else if (C == '\r') Out += "\\r";
        else Out += C;
    }
    return Out;
}

struct Expected {
    QpdfAttachments q;
    std::map<std::string, std::string> md5ByKey;  // of qpdf --show-attachment
};

}  // namespace attachments_corpus

TEST(corpus, attachments) {
    using namespace attachments_corpus;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    const auto files = vpltest::CorpusPdfs();
    ASSERT_FALSE(files.empty());
    std::vector<fs::path> used;
    std::vector<Expected> views;
    std::vector<std::string> skipped, failures, differences;
    int withFiles = 0;
    for (const fs::path& file : files) {
        const std::string rel = fs::relative(file, vpltest::CorpusDir()).string();
        Expected e;
        e.q = AskQpdf(file, true);
        if (!e.q.usable) {
            skipped.push_back(rel + ": " + e.q.note);
            continue;
        }
        for (const Attachment& a : e.q.items) {
            const vpltest::CommandResult r = vpltest::CachedToolRun(
                {"qpdf", "--show-attachment=" + a.key, file.string()}, 60, {file});
            e.md5ByKey[a.key] = r.exitCode == 0 || r.exitCode == 3 ? Md5Hex(r.out) : "(qpdf failed)";
        }
        if (!e.q.items.empty()) ++withFiles;
        used.push_back(file);
        views.push_back(std::move(e));
    }
    const std::vector<vpltest::ChildResult> children = vpltest::RunIsolatedBatch(
        used.size(),
        [&](size_t i, std::string& report) {
            velmo::TVelmoPDF lib;
            if (lib.LoadFromFile(velmo::FileSystemNameToWide(used[i].string()), u"") != 1) {
                report = "load failed";
                return 0;
            }
            const int32_t count = lib.EmbeddedFileCount();
            report = "files " + std::to_string(count) + "\n";
            for (int32_t f = 1; f <= count; ++f)
                report += Escape(velmo::WideToUTF8(lib.GetEmbeddedFileStrProperty(f, 5))) + "\t" +
                          Escape(velmo::WideToUTF8(lib.GetEmbeddedFileStrProperty(f, 1))) + "\t" +
                          Md5Hex(lib.GetEmbeddedFileContentToString(f)) + "\n";
            return 0;
        },
        30);
    int compared = 0;
    for (size_t i = 0; i < used.size(); ++i) {
        const std::string rel = fs::relative(used[i], vpltest::CorpusDir()).string();
        const vpltest::ChildResult& child = children[i];
        if (child.outcome != vpltest::ChildOutcome::Ok) {
            failures.push_back(rel + ": " +
                               (child.outcome == vpltest::ChildOutcome::TimedOut ? "timed out" : "crashed") +
                               "\n" + child.report.substr(0, 1500));
            continue;
        }
        const Expected& e = views[i];
        std::string line;
        if (child.report == "load failed") {
            if (!e.q.items.empty()) line = rel + ": does not load";
        } else {
            std::map<std::string, std::string> ours;  // title -> "name\tmd5"
            size_t at = child.report.find('\n') + 1;
            int count = 0;
            while (at < child.report.size()) {
                const size_t nl = child.report.find('\n', at);
                const std::string row = child.report.substr(at, nl - at);
                at = nl + 1;
                const size_t tab = row.find('\t');
                ours[row.substr(0, tab)] = row.substr(tab + 1);
                ++count;
            }
            std::map<std::string, std::string> theirs;
            for (const Attachment& a : e.q.items)
                theirs[Escape(a.key)] = Escape(a.preferredName) + "\t" + e.md5ByKey.at(a.key);
            ++compared;
            if (count != static_cast<int>(e.q.items.size())) {
                line = rel + ": " + std::to_string(count) + " files, qpdf " +
                       std::to_string(e.q.items.size());
            } else {
                int shown = 0;
                for (const auto& [title, value] : theirs) {
                    auto it = ours.find(title);
                    const std::string mine = it == ours.end() ? "(no such title)" : it->second;
                    if (mine == value || ++shown > 5) continue;
                    line += (line.empty() ? rel + ":" : ",") + std::string(" \"") + title + "\" " +
                            mine + ", qpdf " + value;
                }
            }
        }
        if (line.empty()) continue;
        if (auto k = kAttachmentDifferences.find(rel);
            k != kAttachmentDifferences.end() && k->second.line == line)
            differences.push_back(line + " [" + k->second.reason + "]");
        else if (!e.q.clean)
            differences.push_back(line + " [qpdf warned about the file]");
        else
            failures.push_back(line);
    }
    std::string summary;
    for (const auto& s : skipped) summary += "  not compared: " + s + "\n";
    for (const auto& d : differences) summary += "  difference: " + d + "\n";
    std::printf("attachments: %d files compared, %d with attachments\n%s", compared, withFiles,
                summary.c_str());
    EXPECT_GT(compared, 0);
    std::string all;
    for (const auto& f : failures) all += f + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " files:\n" << all;
}
