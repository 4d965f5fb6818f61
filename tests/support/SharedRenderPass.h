// The one render pass over a corpus file that every corpus render test
// shares: the file is loaded once in a batch child with a time limit, pages
// 1-3 are drawn at 72 DPI through the page tree's file entry point into the
// render cache, and what the pass found is noted per engine build (the
// pass's report and the page kinds), so a later test, or another test
// process, reads the notes instead of loading the file again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace vpltest {

inline constexpr int kSharedPassDPI = 72;
inline constexpr double kSharedPassFileTimeout = 60;

// A note of this engine build on a file: Kind "pages-r72" holds the pass's
// report, "page-kinds" the page kinds (PageKindsOf). Notes of other builds
// are removed once per process. Empty path when the file cannot be read.
std::filesystem::path SharedPassNote(TRenderCache& Cache, const std::filesystem::path& File,
                                     const std::string& Kind);
bool ReadSharedPassNote(const std::filesystem::path& Note, std::string& Text);
void WriteSharedPassNote(const std::filesystem::path& Note, const std::string& Text);

// The non-empty lines of Text.
std::vector<std::string> ReportLines(const std::string& Text);

// The pass over Files in batch children. A file's report: "load <reason>"
// when it does not load (or "load no pages"), then "page <n> ok", "page <n>
// error <text>" (drawn with an error text) or "page <n> failed <reason>";
// then "took <seconds>" when this call rendered the file, or "noted" when
// the notes were there. Files another process is rendering are taken last,
// waiting for it. A child that crashed or hung has that outcome.
std::vector<ChildResult> SharedRenderPasses(TRenderCache& Cache,
                                            const std::vector<std::filesystem::path>& Files);

// The pass's report of every file: read from the notes where an earlier
// pass of this build left them, else made by SharedRenderPasses. Children
// holds the outcome of the files that were passed here (Ok for noted ones).
struct TSharedPassResult {
    std::vector<std::string> reports;
    std::vector<ChildResult> children;
    std::vector<bool> fromNotes;
};
TSharedPassResult SharedPassReports(TRenderCache& Cache,
                                    const std::vector<std::filesystem::path>& Files);

// The page kinds (PageKindsOf) of every file, from the notes of the shared
// pass (made by it where missing). A file whose pass crashed or hung is
// sorted alone in a child; when that fails too its kinds are empty and a
// line saying why goes to Failures.
std::vector<std::string> SharedPassPageKinds(TRenderCache& Cache,
                                             const std::vector<std::filesystem::path>& Files,
                                             std::vector<std::string>& Failures);

// A page of the shared pass judged by the render rule: both peers' renders
// at the pass's resolution, whether they are similar to each other (the
// reference), and our raster against them. The first test of a build to
// judge a page notes the judgement, the others read the note; a judgement
// with a render that crashed or timed out is not noted, so each test sees
// that for itself.
struct TPageJudgement {
    TRenderStatus mutool = TRenderStatus::Failed;
    TRenderStatus pdftoppm = TRenderStatus::Failed;
    TRenderStatus ours = TRenderStatus::Failed;
    std::string mutoolError, pdftoppmError, oursError;  // on one line
    bool peersSimilar = false;  // when both peers drew the page
    TPeerVerdict verdict;       // when we and at least one peer drew it
    bool fromNote = false;

    bool MutoolOk() const { return mutool == TRenderStatus::Ok; }
    bool PdftoppmOk() const { return pdftoppm == TRenderStatus::Ok; }
    bool OursOk() const { return ours == TRenderStatus::Ok; }
    bool PeersCompared() const { return MutoolOk() && PdftoppmOk(); }
    bool PeerDrew() const { return MutoolOk() || PdftoppmOk(); }
};
// Our render is Cache.Ours through RenderFilePageToPng, with the cache's
// own time limits.
TPageJudgement JudgeSharedPassPage(TRenderCache& Cache, const std::filesystem::path& File,
                                   int Page);

// The judgement in the note's words and back; false for a malformed note.
std::string JudgementText(const TPageJudgement& J);
bool JudgementFromText(const std::string& Text, TPageJudgement& J);

}  // namespace vpltest
