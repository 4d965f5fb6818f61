// The peer tool commands the corpus tests run on each corpus file, written
// once. Tests that ask a peer the same thing run the same command line, so
// the tool cache holds one answer for all of them, and the peer pass
// (tests/tools/PeerPass.cpp, the CTest entry corpus.peer_pass, which every
// corpus test waits for) runs each command once per file, spread over the
// cores, before any corpus test starts. Without the pass, two tests that
// reach the same file at the same time would both run the tool, and a tool
// that hangs on a file would hang once per test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace vpltest {

struct TPeerCommand {
    std::vector<std::string> argv;
    double timeoutSeconds = 60;
    double cpuSeconds = 0;  // processor time it may use; 0: the clock's limit alone
};

// qpdf's check of the whole file: exit 0 clean, 3 with warnings, 2 refused.
TPeerCommand QpdfCheckCommand(const std::filesystem::path& File);
// qpdf's page list ("page N: O G R" and the content streams below each).
TPeerCommand QpdfShowPagesCommand(const std::filesystem::path& File);
// The check and the page list in one run.
TPeerCommand QpdfCheckShowPagesCommand(const std::filesystem::path& File);
// The page list and the cross-reference table.
TPeerCommand QpdfShowPagesXrefCommand(const std::filesystem::path& File);
// qpdf's JSON (version 2) of the pages.
TPeerCommand QpdfPagesJsonCommand(const std::filesystem::path& File);
// qpdf's JSON of the pages and every object (the annotations' view).
TPeerCommand QpdfPagesObjectsJsonCommand(const std::filesystem::path& File);
// qpdf's JSON of the outlines, of the attachments, of the pages and their
// labels, and (version 2) of the interactive form.
TPeerCommand QpdfOutlinesJsonCommand(const std::filesystem::path& File);
TPeerCommand QpdfAttachmentsJsonCommand(const std::filesystem::path& File);
TPeerCommand QpdfPageLabelsJsonCommand(const std::filesystem::path& File);
TPeerCommand QpdfAcroformJsonCommand(const std::filesystem::path& File);
// qpdf's JSON (version 2) of the trailer alone.
TPeerCommand QpdfTrailerJsonCommand(const std::filesystem::path& File);
// pdfinfo's information listing (UTF-8), its link addresses, its named
// destinations and its document scripts. pdfinfo reads any corpus file in
// well under a second and loops on a few, where a run costs its whole
// limit: the limit is 5 seconds of processor time (20 on the clock).
TPeerCommand PdfinfoCommand(const std::filesystem::path& File);
TPeerCommand PdfinfoUrlsCommand(const std::filesystem::path& File);
TPeerCommand PdfinfoDestsCommand(const std::filesystem::path& File);
TPeerCommand PdfinfoScriptsCommand(const std::filesystem::path& File);
// pdffonts' listing of the fonts.
TPeerCommand PdffontsCommand(const std::filesystem::path& File);
// pdfimages' list of the images of pages 1 .. LastPage.
TPeerCommand PdfimagesListCommand(const std::filesystem::path& File, int LastPage);

// The command's result on File, a corpus file (through CachedToolRun).
CommandResult RunCorpusPeer(const TPeerCommand& Command, const std::filesystem::path& File);

// The pages the corpus image and text tests read of each file (1 .. this),
// and the text peers' limit for them.
inline constexpr int kCorpusPeerPages = 3;
inline constexpr double kCorpusTextPeerSeconds = 10;

// Every command the peer pass runs on File.
std::vector<TPeerCommand> PeerPassCommands(const std::filesystem::path& File);

}  // namespace vpltest
