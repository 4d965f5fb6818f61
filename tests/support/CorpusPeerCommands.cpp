#include "tests/support/CorpusPeerCommands.h"

namespace vpltest {

namespace fs = std::filesystem;

namespace {

// pdfinfo, pdffonts and pdfimages hang on a few corpus files, looping, and
// read every other in well under a second of processor time (0.6 s at
// most): they stop after five seconds of it, and on the clock after their
// own limit.
constexpr double kPopplerListingSeconds = 20;
constexpr double kPopplerListingCpuSeconds = 5;

}  // namespace

TPeerCommand QpdfCheckCommand(const fs::path& File) {
    return {{"qpdf", "--check", File.string()}, 300};
}

TPeerCommand QpdfShowPagesCommand(const fs::path& File) {
    return {{"qpdf", "--show-pages", File.string()}, 120};
}

TPeerCommand QpdfCheckShowPagesCommand(const fs::path& File) {
    return {{"qpdf", "--check", "--show-pages", File.string()}, 120};
}

TPeerCommand QpdfShowPagesXrefCommand(const fs::path& File) {
    return {{"qpdf", "--show-pages", "--show-xref", File.string()}, 300};
}

TPeerCommand QpdfPagesJsonCommand(const fs::path& File) {
    return {{"qpdf", "--json=2", "--json-key=pages", File.string()}, 60};
}

TPeerCommand QpdfPagesObjectsJsonCommand(const fs::path& File) {
    return {{"qpdf", "--json", "--json-key=pages", "--json-key=qpdf", File.string()}, 60};
}

TPeerCommand QpdfOutlinesJsonCommand(const fs::path& File) {
    return {{"qpdf", "--json", "--json-key=outlines", File.string()}, 60};
}

TPeerCommand QpdfAttachmentsJsonCommand(const fs::path& File) {
    return {{"qpdf", "--json", "--json-key=attachments", File.string()}, 60};
}

TPeerCommand QpdfPageLabelsJsonCommand(const fs::path& File) {
    return {{"qpdf", "--json", "--json-key=pages", "--json-key=pagelabels", File.string()}, 60};
}

TPeerCommand QpdfAcroformJsonCommand(const fs::path& File) {
    return {{"qpdf", "--json=2", "--json-key=acroform", File.string()}, 60};
}

TPeerCommand QpdfTrailerJsonCommand(const fs::path& File) {
    return {{"qpdf", "--json=2", "--json-key=qpdf", "--json-object=trailer", File.string()}, 60};
}

TPeerCommand PdfinfoCommand(const fs::path& File) {
    return {{"pdfinfo", "-enc", "UTF-8", File.string()},
            kPopplerListingSeconds,
            kPopplerListingCpuSeconds};
}

TPeerCommand PdfinfoUrlsCommand(const fs::path& File) {
    return {{"pdfinfo", "-url", File.string()}, kPopplerListingSeconds, kPopplerListingCpuSeconds};
}

TPeerCommand PdfinfoDestsCommand(const fs::path& File) {
    return {
        {"pdfinfo", "-dests", File.string()}, kPopplerListingSeconds, kPopplerListingCpuSeconds};
}

TPeerCommand PdfinfoScriptsCommand(const fs::path& File) {
    return {{"pdfinfo", "-js", File.string()}, kPopplerListingSeconds, kPopplerListingCpuSeconds};
}

TPeerCommand PdffontsCommand(const fs::path& File) {
    return {{"pdffonts", File.string()}, 15, kPopplerListingCpuSeconds};
}

TPeerCommand PdfimagesListCommand(const fs::path& File, int LastPage) {
    return {{"pdfimages", "-f", "1", "-l", std::to_string(LastPage), "-list", File.string()},
            15,
            kPopplerListingCpuSeconds};
}

CommandResult RunCorpusPeer(const TPeerCommand& Command, const fs::path& File) {
    return CachedToolRun(Command.argv, Command.timeoutSeconds, {File}, Command.cpuSeconds);
}

std::vector<TPeerCommand> PeerPassCommands(const fs::path& File) {
    return {QpdfCheckCommand(File),           QpdfShowPagesCommand(File),
            QpdfCheckShowPagesCommand(File),  QpdfShowPagesXrefCommand(File),
            QpdfPagesJsonCommand(File),       QpdfPagesObjectsJsonCommand(File),
            QpdfOutlinesJsonCommand(File),    QpdfAttachmentsJsonCommand(File),
            QpdfPageLabelsJsonCommand(File),  QpdfAcroformJsonCommand(File),
            QpdfTrailerJsonCommand(File),     PdfinfoCommand(File),
            PdfinfoUrlsCommand(File),         PdfinfoDestsCommand(File),
            PdfinfoScriptsCommand(File),      PdffontsCommand(File),
            PdfimagesListCommand(File, kCorpusPeerPages)};
}

}  // namespace vpltest
