// The embedded files of every corpus file through the public class, against
// qpdf: their count, titles, file names and content checksums, and each
// file's bytes against `qpdf --show-attachment`.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "core/Digests.h"
#include "core/Unicode.h"
#include "platform/files/WideFile.h"
#include "tests/api/AttachmentChecks.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace attachments_corpus {

using namespace attachment_checks;

// Differences from qpdf, each exactly as the test words it, with the
// reason; any other difference in the same file still fails.
const vpltest::KnownCorpusDifferences kAttachmentDifferences = {};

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
    vpltest::CorpusSteps<Expected> steps;
    steps.files = vpltest::CorpusPdfs();
    ASSERT_FALSE(steps.files.empty());
    steps.known = kAttachmentDifferences;
    int withFiles = 0;
    steps.peer = [&](const fs::path& file, std::string& note) -> std::optional<Expected> {
        Expected e;
        e.q = AskQpdf(file, true);
        if (!e.q.usable) {
            note = e.q.note;
            return std::nullopt;
        }
        for (const Attachment& a : e.q.items) {
            const vpltest::CommandResult r = vpltest::CachedToolRun(
                {"qpdf", "--show-attachment=" + a.key, file.string()}, 60, {file});
            e.md5ByKey[a.key] = r.exitCode == 0 || r.exitCode == 3 ? Md5Hex(r.out) : "(qpdf failed)";
        }
        if (!e.q.items.empty()) ++withFiles;
        return e;
    };
    steps.ours = [](const fs::path& file, const Expected&, std::string& report) {
        velmo::TVelmoPDF lib;
        if (!vpltest::LoadFile(lib, file).Loaded()) {
            report = "load failed";
            return 0;
        }
        const int32_t count = lib.EmbeddedFileCount();
        report = "files " + std::to_string(count) + "\n";
        for (int32_t f = 1; f <= count; ++f) {
            report += Escape(velmo::WideToUTF8(lib.GetEmbeddedFileStrProperty(f, 5))) + "\t" +
                      Escape(velmo::WideToUTF8(lib.GetEmbeddedFileStrProperty(f, 1))) + "\t" +
                      Md5Hex(lib.GetEmbeddedFileContentToString(f)) + "\n";
            vpltest::ErrorCodeAfter(lib, "reading attachment " + std::to_string(f),
                                    file.string());
        }
        return 0;
    };
    int compared = 0;
    steps.compare = [&](const fs::path&, const Expected& e, const std::string& report,
                        vpltest::CorpusFileCheck& check) {
        const std::string& rel = check.Rel();
        check.peerWarned = !e.q.clean;
        check.otherPeer = vpltest::PeersReading(vpltest::CorpusDir() / check.Rel(),
                                                 {vpltest::CorpusPeer::Mutool, vpltest::CorpusPeer::Pdfinfo});
        std::string line;
        if (report == "load failed") {
            if (!e.q.items.empty()) line = rel + ": does not load";
        } else {
            std::map<std::string, std::string> ours;  // title -> "name\tmd5"
            size_t at = report.find('\n') + 1;
            int count = 0;
            while (at < report.size()) {
                const size_t nl = report.find('\n', at);
                const std::string row = report.substr(at, nl - at);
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
        if (!line.empty()) check.Differ(line);
    };
    const vpltest::CorpusResults results = vpltest::CheckCorpusFiles(steps);
    std::printf("attachments: %d files compared, %d with attachments\n%s", compared, withFiles,
                results.Listing().c_str());
    vpltest::CorpusChecked(size_t(compared));
    results.ExpectNoFailures();
}
