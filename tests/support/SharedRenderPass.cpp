// The shared render pass of the corpus render tests.
#include "tests/support/SharedRenderPass.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <sstream>

#include "document/Document.h"
#include "tests/support/EngineServices.h"
#include "tests/support/PageKinds.h"

namespace fs = std::filesystem;

namespace vpltest {

namespace {

constexpr int kPagesPerFile = kPageKindPages;

}  // namespace

fs::path SharedPassNote(TRenderCache& Cache, const fs::path& File, const std::string& Kind) {
    const std::string digest = Cache.FileDigest(File);
    if (digest.empty()) return {};
    const std::string mine = "notes-" + Cache.BuildId();
    static bool pruned = false;
    std::error_code ec;
    if (!pruned) {
        pruned = true;
        for (auto it = fs::directory_iterator(Cache.Dir(), ec);
             !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind("notes-", 0) == 0 && name != mine) {
                std::error_code rm;
                fs::remove_all(it->path(), rm);
            }
        }
    }
    const fs::path dir = Cache.Dir() / mine;
    fs::create_directories(dir, ec);
    return dir / (digest + "-" + Kind + ".txt");
}

bool ReadSharedPassNote(const fs::path& Note, std::string& Text) {
    std::error_code ec;
    if (Note.empty() || !fs::is_regular_file(Note, ec)) return false;
    Text = ReadFile(Note);
    return true;
}

void WriteSharedPassNote(const fs::path& Note, const std::string& Text) {
    if (Note.empty()) return;
    const fs::path tmp = Note.string() + ".tmp-" + std::to_string(::getpid());
    WriteFile(tmp, Text);
    std::error_code ec;
    fs::rename(tmp, Note, ec);
    if (ec) fs::remove(tmp, ec);
}

std::vector<std::string> ReportLines(const std::string& Text) {
    std::vector<std::string> out;
    std::istringstream in(Text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(line);
    return out;
}

namespace {

// The render pass over one file, run in the child: one load, pages 1-3
// drawn into the cache. Report lines: "load <reason>" when the file does not
// load, "page <n> ok", "page <n> error <text>" (drawn with an error text) or
// "page <n> failed <reason>". The vector pages found on the way go into
// VectorNote for the peer comparison.
int RenderFilePages(TRenderCache& Cache, const fs::path& File, const fs::path& VectorNote,
                    std::string& Report) {
    velmo::TPDFDocument doc{*EngineServices()};
    const velmo::TVPLLoadResult loaded = doc.LoadFromFile(File.u16string(), u"");
    WriteSharedPassNote(VectorNote, loaded == velmo::lrOkay ? PageKindsOf(doc) : std::string());
    if (loaded != velmo::lrOkay) {
        Report = std::string("load ") +
                 (loaded == velmo::lrWrongPassword ? "needs a password" : "does not load") + "\n";
        return 0;
    }
    const int pages = std::min(doc.PageCount(), kPagesPerFile);
    if (pages < 1) Report += "load no pages\n";
    for (int page = 1; page <= pages; ++page) {
        std::string renderError;
        bool rendered = false;
        const TRenderResult r = Cache.Ours(
            File, page, kSharedPassDPI,
            [&](const fs::path&, int Page, int DPI, TRgbRaster& Out, std::string& Error) {
                rendered = true;
                const bool ok = RenderLoadedPageToPng(doc, Page, DPI, Out, Error);
                renderError = Error;
                return ok;
            });
        Report += "page " + std::to_string(page);
        if (!r.Ok())
            Report += " failed " + OneLine(r.error) + "\n";
        else if (rendered && !renderError.empty())
            Report += " error " + OneLine(renderError) + "\n";
        else
            Report += " ok\n";
    }
    return 0;
}

// The render pass of a file as any render test runs it, in a batch child:
// the first test to reach a file renders it and leaves its notes, the others
// read them. A file another process is rendering is not waited for unless
// Wait is set: the report is then "busy" and the caller comes back to it.
// Report: the pass's lines (see RenderFilePages), then "took <seconds>" when
// this call rendered the file, or "noted" when the notes were there.
int SharedRenderPass(TRenderCache& Cache, const fs::path& File, bool Wait,
                     std::string& Report) {
    Cache.SetOursTimeout(0);  // the whole file runs in this child
    const fs::path note = SharedPassNote(Cache, File, "pages-r72");
    const fs::path vectorNote = SharedPassNote(Cache, File, "page-kinds");
    if (note.empty()) {
        Report = "load does not load\n";
        return 0;
    }
    const int fd = ::open((note.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (fd >= 0)
        while (::flock(fd, Wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            Report = "busy";
            return 0;
        }
    std::string kinds;
    if (ReadSharedPassNote(note, Report) && ReadSharedPassNote(vectorNote, kinds)) {
        Report += "noted\n";
    } else {
        const auto start = std::chrono::steady_clock::now();
        Report.clear();
        RenderFilePages(Cache, File, vectorNote, Report);
        WriteSharedPassNote(note, Report);
        Report +=
            "took " +
            std::to_string(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()) +
            "\n";
    }
    if (fd >= 0) ::close(fd);
    return 0;
}

}  // namespace

// SharedRenderPass over Files in batch children: files busy in another
// process are taken last, when that process has most likely noted them.
std::vector<ChildResult> SharedRenderPasses(TRenderCache& Cache,
                                                     const std::vector<fs::path>& Files) {
    std::vector<ChildResult> results = RunIsolatedBatch(
        Files.size(),
        [&](size_t i, std::string& rep) { return SharedRenderPass(Cache, Files[i], false, rep); },
        kSharedPassFileTimeout);
    std::vector<size_t> busy;
    for (size_t i = 0; i < Files.size(); ++i)
        if (results[i].outcome == ChildOutcome::Ok && results[i].report == "busy")
            busy.push_back(i);
    const std::vector<ChildResult> later = RunIsolatedBatch(
        busy.size(),
        [&](size_t i, std::string& rep) {
            return SharedRenderPass(Cache, Files[busy[i]], true, rep);
        },
        // The wait for the other process counts against the limit as well.
        2 * kSharedPassFileTimeout);
    for (size_t i = 0; i < busy.size(); ++i) results[busy[i]] = later[i];
    return results;
}


TSharedPassResult SharedPassReports(TRenderCache& Cache, const std::vector<fs::path>& Files) {
    TSharedPassResult result;
    result.reports.resize(Files.size());
    result.children.resize(Files.size());
    result.fromNotes.assign(Files.size(), false);
    std::vector<fs::path> toRender;
    std::vector<size_t> where;
    for (size_t i = 0; i < Files.size(); ++i)
        if (ReadSharedPassNote(SharedPassNote(Cache, Files[i], "pages-r72"), result.reports[i])) {
            result.fromNotes[i] = true;
            result.children[i].outcome = ChildOutcome::Ok;
            result.children[i].exitCode = 0;
        } else {
            toRender.push_back(Files[i]);
            where.push_back(i);
        }
    const std::vector<ChildResult> passes = SharedRenderPasses(Cache, toRender);
    for (size_t k = 0; k < where.size(); ++k) {
        result.children[where[k]] = passes[k];
        if (passes[k].outcome == ChildOutcome::Ok) result.reports[where[k]] = passes[k].report;
    }
    return result;
}

std::vector<std::string> SharedPassPageKinds(TRenderCache& Cache, const std::vector<fs::path>& Files,
                                             std::vector<std::string>& Failures) {
    std::vector<std::string> kinds(Files.size());
    std::vector<fs::path> unsorted;
    std::vector<size_t> where;
    for (size_t i = 0; i < Files.size(); ++i)
        if (!ReadSharedPassNote(SharedPassNote(Cache, Files[i], "page-kinds"), kinds[i])) {
            unsorted.push_back(Files[i]);
            where.push_back(i);
        }
    const std::vector<ChildResult> passes = SharedRenderPasses(Cache, unsorted);
    for (size_t k = 0; k < unsorted.size(); ++k) {
        const fs::path& file = unsorted[k];
        const fs::path note = SharedPassNote(Cache, file, "page-kinds");
        std::string& report = kinds[where[k]];
        if (passes[k].outcome == ChildOutcome::Ok && ReadSharedPassNote(note, report)) continue;
        const ChildResult child = RunIsolated(
            [&](std::string& rep) {
                velmo::TPDFDocument doc{*EngineServices()};
                if (doc.LoadFromFile(file.u16string(), u"") == velmo::lrOkay)
                    rep = PageKindsOf(doc);
                return 0;
            },
            kSharedPassFileTimeout);
        if (child.outcome != ChildOutcome::Ok) {
            report.clear();
            Failures.push_back(fs::relative(file, CorpusDir()).string() + ": page selection " +
                               (child.outcome == ChildOutcome::TimedOut
                                    ? std::string("timed out")
                                    : "ended with exit " + std::to_string(child.exitCode)) +
                               ": " + OneLine(child.report));
            continue;
        }
        report = child.report;
        WriteSharedPassNote(note, report);
    }
    return kinds;
}

namespace {

std::string ComparisonText(const TRenderComparison& C) {
    char buf[256];
    const TInkShortfall& k = C.ink;
    std::snprintf(buf, sizeof buf, "%d %d %d %.17g %.17g ink %d %d %d %d %d %d %d %.17g %d",
                  C.similar ? 1 : 0, C.widthDifference, C.heightDifference, C.meanDifference,
                  C.farShare, k.lacking ? 1 : 0, k.column, k.row, k.x, k.y, k.width, k.height,
                  k.referenceShare, k.regions);
    return buf;
}

// A note written before the ink check (without its figures) is malformed,
// so such a page is judged again.
bool ComparisonFromText(std::istream& In, TRenderComparison& C) {
    int similar = 0, lacking = 0;
    std::string word;
    TInkShortfall& k = C.ink;
    if (!(In >> similar >> C.widthDifference >> C.heightDifference >> C.meanDifference >>
          C.farShare >> word) ||
        word != "ink" ||
        !(In >> lacking >> k.column >> k.row >> k.x >> k.y >> k.width >> k.height >>
          k.referenceShare >> k.regions))
        return false;
    C.similar = similar != 0;
    k.lacking = lacking != 0;
    return true;
}

bool Definite(TRenderStatus S) { return S == TRenderStatus::Ok || S == TRenderStatus::Failed; }

}  // namespace

std::string JudgementText(const TPageJudgement& J) {
    std::string out;
    out += std::string("mutool ") + RenderStatusWord(J.mutool) + " " + J.mutoolError + "\n";
    out += std::string("pdftoppm ") + RenderStatusWord(J.pdftoppm) + " " + J.pdftoppmError + "\n";
    out += std::string("ours ") + RenderStatusWord(J.ours) + " " + J.oursError + "\n";
    out += std::string("peers-similar ") + (J.peersSimilar ? "1" : "0") + "\n";
    out += std::string("verdict ") + (J.verdict.agrees ? "1 " : "0 ") +
           (J.verdict.haveMutool ? "1 " : "0 ") + (J.verdict.havePdftoppm ? "1 " : "0 ") +
           ComparisonText(J.verdict.vsMutool) + " " + ComparisonText(J.verdict.vsPdftoppm) + "\n";
    return out;
}

bool JudgementFromText(const std::string& Text, TPageJudgement& J) {
    J = TPageJudgement();
    int seen = 0;
    for (const std::string& line : ReportLines(Text)) {
        std::istringstream in(line);
        std::string key, word;
        in >> key;
        if (key == "mutool" || key == "pdftoppm" || key == "ours") {
            TRenderStatus& status =
                key == "mutool" ? J.mutool : key == "pdftoppm" ? J.pdftoppm : J.ours;
            std::string& error =
                key == "mutool" ? J.mutoolError : key == "pdftoppm" ? J.pdftoppmError : J.oursError;
            if (!(in >> word) || !RenderStatusFromWord(word, status)) return false;
            const size_t at = key.size() + 1 + word.size();
            error = line.size() > at + 1 ? line.substr(at + 1) : std::string();
            ++seen;
        } else if (key == "peers-similar") {
            int similar = 0;
            if (!(in >> similar)) return false;
            J.peersSimilar = similar != 0;
            ++seen;
        } else if (key == "verdict") {
            int agrees = 0, mutool = 0, pdftoppm = 0;
            if (!(in >> agrees >> mutool >> pdftoppm) ||
                !ComparisonFromText(in, J.verdict.vsMutool) ||
                !ComparisonFromText(in, J.verdict.vsPdftoppm))
                return false;
            J.verdict.agrees = agrees != 0;
            J.verdict.haveMutool = mutool != 0;
            J.verdict.havePdftoppm = pdftoppm != 0;
            ++seen;
        } else {
            return false;
        }
    }
    return seen == 5;
}

TPageJudgement JudgeSharedPassPage(TRenderCache& Cache, const fs::path& File, int Page) {
    const fs::path note =
        SharedPassNote(Cache, File,
                       "judged-p" + std::to_string(Page) + "-mutool" +
                           PeerVersionTag(TRenderPeer::Mutool) + "-pdftoppm" +
                           PeerVersionTag(TRenderPeer::Pdftoppm));
    TPageJudgement j;
    std::string text;
    if (ReadSharedPassNote(note, text) && JudgementFromText(text, j)) {
        j.fromNote = true;
        return j;
    }
    j = TPageJudgement();
    const TRenderResult mutool = Cache.Peer(TRenderPeer::Mutool, File, Page, kSharedPassDPI);
    const TRenderResult pdftoppm = Cache.Peer(TRenderPeer::Pdftoppm, File, Page, kSharedPassDPI);
    j.mutool = mutool.status;
    j.pdftoppm = pdftoppm.status;
    j.mutoolError = OneLine(mutool.error);
    j.pdftoppmError = OneLine(pdftoppm.error);
    if (mutool.Ok() && pdftoppm.Ok())
        j.peersSimilar = CompareWithPeer(pdftoppm.raster, mutool.raster).similar;
    const TRenderResult ours = Cache.Ours(File, Page, kSharedPassDPI, RenderFilePageToPng);
    j.ours = ours.status;
    j.oursError = OneLine(ours.error);
    if (ours.Ok() && (mutool.Ok() || pdftoppm.Ok()))
        j.verdict = JudgeAgainstPeers(ours.raster, mutool, pdftoppm);
    if (Definite(j.mutool) && Definite(j.pdftoppm) && Definite(j.ours))
        WriteSharedPassNote(note, JudgementText(j));
    return j;
}

}  // namespace vpltest
