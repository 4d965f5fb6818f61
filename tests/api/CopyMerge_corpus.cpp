// Every corpus file that loads, through the public class: all its pages
// copied in reverse order into a new document, and the file merged with a
// second copy of itself, both saved; and the file merged with itself by
// the direct-access merge of files (which refuses only an encrypted file or
// one qpdf cannot read, leaving no file). Reloaded, the copy has the file's
// n pages and the merges 2n, and each page's decoded content is its source
// page's; the one-pass merge holds, by qpdf's walk of its leaves, twice the
// pages it read in the file, and its root's /Count says as many. On a tenth of the files (chosen by a hash of the path) qpdf
// checks both results: they show no problem that qpdf does not report for
// the source, and qpdf reads the same page counts and contents. No result
// writes more objects as null than qpdf reads as null in the source.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/WideFile.h"
#include "tests/api/NullObjectChecks.h"
#include "tests/api/QpdfDocumentView.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/MiniJson.h"
#include "tests/support/SavedFileKey.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace copymerge_corpus {

// Files where our result differs from what the test asks for, with the
// line as the test words it and why ours is right.
const vpltest::KnownCorpusDifferences kKnown = {};

uint64_t PathHash(std::string_view S) {
    uint64_t H = 1469598103934665603ull;
    for (unsigned char C : S) H = (H ^ C) * 1099511628211ull;
    return H;
}

// qpdf checks the results of a tenth of the corpus (every other file of a
// share).
bool Sampled(const std::string& Rel) {
    const size_t Step = vpltest::SlowKindStep();
    return PathHash(Rel) % Step == 7 % Step;
}

// The key of a result we saved in the tool cache: its bytes but for the
// file identifier, which the library draws anew for every file it writes
// (the dates are fixed through the information call). Empty: none, the
// peer runs.
std::string ResultKey(const fs::path& Out) {
    return vpltest::SavedFileKey(Out, {}, vpltest::FileIdStrings(vpltest::ReadFile(Out)));
}

// qpdf's answer on a result we saved, kept under its key when the answer
// cannot hold the file identifier (it does not print the trailer).
vpltest::CommandResult QpdfOnResult(const std::vector<std::string>& Argv, const fs::path& Out,
                                    const std::string& Key, double Timeout) {
    return vpltest::CachedToolRun(Argv, Timeout, {Out}, 0, {Key});
}

// The date both results are saved with, as any caller may set it, instead
// of the time of the save: the results are then the same on every run but
// for their file identifier, and qpdf's answers are kept (see ResultKey).
const std::u16string kFixedDate = u"D:20260101000000Z";

// One half of a file's work (the reverse copy or the merge), in a child of
// its own: what qpdf says of the file, and where the result goes.
struct Peer {
    int exitCode = -1;  // of qpdf's page list: 0 clean, 3 warnings, else refused
    bool sampled = false;
    bool merge = false;  // the merge half, else the copy half
    bool fast = false;   // the merge made by the direct-access merge of files
    fs::path out;
};

// Whether qpdf reads the file cleanly: its page list (the run the
// content-stream test caches too).
Peer AskQpdf(const fs::path& File) {
    Peer P;
    P.exitCode = vpltest::RunCorpusPeer(vpltest::QpdfPagesJsonCommand(File), File).exitCode;
    return P;
}

// The page's content as the page comparison takes it: every stream
// decoded, joined by one blank, without the blanks at the end (an empty
// stream the engine adds to a page it selects for drawing).
std::string PageContent(velmo::TVelmoPDF& L, int32_t Page, const std::string& Subject) {
    L.SelectPage(Page);
    std::string C = L.GetPageContentToString();
    vpltest::ErrorCodeAfter(L, "GetPageContentToString of page " + std::to_string(Page), Subject);
    while (!C.empty() && (C.back() == ' ' || C.back() == '\n' || C.back() == '\r' ||
                          C.back() == '\t' || C.back() == '\f' || C.back() == '\0'))
        C.pop_back();
    return C;
}

// Result page k shows source page SourceOf(k), 0-based.
size_t SourceOf(bool Merge, size_t N, size_t K) { return Merge ? K % N : N - 1 - K; }

// qpdf's reading of a result against the source's: a line for each
// problem its check reports that it does not report for the source, for a
// page count other than Pages, and for the first page whose content is not
// its source page's.
std::vector<std::string> CheckWithQpdf(const fs::path& Source, const fs::path& Out, bool Merge,
                                       size_t N) {
    std::vector<std::string> Lines;
    const vpltest::CommandResult Src =
        vpltest::RunCorpusPeer(vpltest::QpdfCheckCommand(Source), Source);
    const std::set<std::string> SourceProblems = vpltest::CheckProblems(Src, Source);
    const vpltest::CommandResult Checked =
        QpdfOnResult({"qpdf", "--check", Out.string()}, Out, ResultKey(Out), 30);
    for (const std::string& Problem : vpltest::CheckProblems(Checked, Out))
        if (!SourceProblems.count(Problem)) Lines.push_back("qpdf reports" + Problem);
    const vpltest::QpdfFileView View = vpltest::ReadQpdfView(Out, "", false, false);
    const size_t Pages = Merge ? 2 * N : N;
    if (!View.Ok()) {
        Lines.push_back(View.error);
    } else if (View.pages.size() != Pages) {
        Lines.push_back("qpdf reads " + std::to_string(View.pages.size()) + " pages, expected " +
                        std::to_string(Pages));
    } else if (const vpltest::QpdfFileView SourceView =
                   vpltest::ReadQpdfView(Source, "", true, false);
               SourceView.Ok() && SourceView.pages.size() == N) {
        // Contents compare where qpdf reads the source's pages as we do.
        for (size_t K = 0; K < Pages; ++K) {
            const size_t J = SourceOf(Merge, N, K);
            const vpltest::QpdfPageView& Src = SourceView.pages[J];
            const vpltest::QpdfPageView& Got = View.pages[K];
            if (!Src.undecoded.empty()) continue;
            if (!Got.undecoded.empty() || Got.content != Src.content) {
                Lines.push_back("page " + std::to_string(K + 1) +
                                ": qpdf's content differs from source page " + std::to_string(J + 1) +
                                (Got.undecoded.empty() ? "" : " (" + Got.undecoded + ")"));
                break;
            }
        }
    }
    return Lines;
}

// The pages qpdf's walk of the page tree finds in File (its JSON page
// list) and the root's /Count as the file states it (qpdf's page count
// prints the root's /Count, not the pages it walks); -1 for an answer qpdf
// could not give. Two qpdf runs, kept under the file's key in the tool
// cache (ResultKey): neither answer prints the trailer and its identifier.
std::pair<int, int> LeavesAndCount(const fs::path& File, const std::string& FileKey) {
    const auto Walk =
        QpdfOnResult({"qpdf", "--json=2", "--json-key=pages", File.string()}, File, FileKey, 60);
    int Leaves = -1;
    vpltest::JsonValue Answer;
    if ((Walk.exitCode == 0 || Walk.exitCode == 3) && vpltest::ParseJson(Walk.out, Answer))
        if (const vpltest::JsonValue* Pages = Answer.Get("pages"); Pages && Pages->IsArray())
            Leaves = int(Pages->items.size());
    const auto Count = QpdfOnResult({"qpdf", "--show-npages", File.string()}, File, FileKey, 60);
    int Counted = -1;
    if (Count.exitCode == 0 || Count.exitCode == 3) {
        char* End = nullptr;
        const long N = std::strtol(Count.out.c_str(), &End, 10);
        if (End != Count.out.c_str() && (*End == '\n' || *End == 0)) Counted = int(N);
    }
    return {Leaves, Counted};
}

// One half, in a child. Lines: "pages n", "done R code" for the copy or
// merge, "saved R", "count M" of the reloaded result, up to three
// "differs k j" where result page k's content is not source page j's, and
// for a sampled file "qpdf <finding>" for each thing qpdf finds amiss.
int OurHalf(const fs::path& File, const Peer& P, std::string& Report) {
    const std::u16string Name = velmo::FileSystemNameToWide(File.string());
    const std::string Subject = File.string();
    velmo::TVelmoPDF L;
    if (!vpltest::LoadFile(L, File).Loaded()) {
        Report = "load failed\n";
        return 0;
    }
    const int32_t Source = L.SelectedDocument();
    const size_t N = size_t(std::max(L.PageCount(), 0));
    Report += "pages " + std::to_string(N) + "\n";
    if (N == 0) return 0;
    int32_t Done = 0, Saved = 0;
    if (P.fast) {
        // The file merged with itself in one pass: both files, or no file.
        L.AddToFileList(u"fast", Name);
        L.AddToFileList(u"fast", Name);
        const std::u16string Out = velmo::FileSystemNameToWide(P.out.string());
        const int32_t Merged = L.MergeFileListFast(u"fast", Out);
        Done = Merged == 2 ? 1 : 0;
        Report += "done " + std::to_string(Done) + " " +
                  std::to_string(vpltest::ErrorCodeAfter(L, "MergeFileListFast", Subject)) + "\n";
        std::error_code Ec;
        if (Merged == 2) {
            Saved = fs::exists(P.out, Ec) ? 1 : 0;
            // What the merge wrote as qpdf's walk of the leaves finds it and
            // as the root's /Count, which poppler and viewers trust, says it;
            // and the pages the merge read in the file.
            const auto [Leaves, Counted] = LeavesAndCount(P.out, ResultKey(P.out));
            Report += "leaves " + std::to_string(Leaves) + "\n";
            Report += "counted " + std::to_string(Counted) + "\n";
            velmo::TVelmoPDF D;
            const int32_t H = D.DAOpenFileReadOnly(Name, u"");
            Report += "read " + std::to_string(H ? D.DAGetPageCount(H) : -1) + "\n";
        } else {
            Report += "refused " + std::to_string(Merged) + " " +
                      std::to_string(fs::exists(P.out, Ec) ? 1 : 0) + " " +
                      std::to_string(L.EncryptionStatus() != 0 ? 1 : 0) + "\n";
        }
    } else if (!P.merge) {
        // Into a new document, whose blank first page then goes (the count
        // left is the result).
        L.NewDocument();
        L.SetInformation(velmo::kInfoCreationDate, kFixedDate);
        L.SetInformation(velmo::kInfoModDate, kFixedDate);
        const std::string Range = std::to_string(N) + "-1";
        Done = L.CopyPageRangesEx(Source, std::u16string(Range.begin(), Range.end()), 1);
        Report += "done " + std::to_string(Done) + " " +
                  std::to_string(vpltest::ErrorCodeAfter(L, "CopyPageRangesEx", Subject)) + "\n";
        if (Done == 1 && L.DeletePages(1, 1) == int32_t(N))
            Saved = L.SaveToFile(velmo::FileSystemNameToWide(P.out.string()));
        vpltest::ErrorCodeAfter(L, "DeletePages and SaveToFile", Subject);
    } else if (vpltest::LoadFile(L, File).Loaded()) {
        const int32_t Second = L.SelectedDocument();
        L.SelectDocument(Source);
        Done = L.MergeDocument(Second);
        Report += "done " + std::to_string(Done) + " " +
                  std::to_string(vpltest::ErrorCodeAfter(L, "MergeDocument", Subject)) + "\n";
        if (Done == 1) {
            L.SetInformation(velmo::kInfoModDate, kFixedDate);
            Saved = L.SaveToFile(velmo::FileSystemNameToWide(P.out.string()));
        }
        vpltest::ErrorCodeAfter(L, "SaveToFile", Subject);
    } else {
        Report += "done 0 second load\n";
    }
    Report += "saved " + std::to_string(Saved) + "\n";
    if (Saved != 1) return 0;
    // The source's own pages, unchanged in content by either operation.
    L.SelectDocument(Source);
    std::vector<std::string> Contents;
    for (size_t K = 0; K < N; ++K) Contents.push_back(PageContent(L, int32_t(K + 1), Subject));

    // Objects written as null: no more than qpdf reads as null in the
    // source (twice that in the merge of the file with itself).
    const std::vector<int> NullNums = vpltest::NullObjectNumbers(vpltest::ReadFile(P.out));
    if (P.fast && !NullNums.empty()) {
        // The first file keeps its numbers (the direct-access merge writes
        // "null" for the numbers its table leaves free): none may be an
        // object qpdf reads.
        velmo::TVelmoPDF D;
        const int32_t H = D.DAOpenFileReadOnly(Name, u"");
        const int Kept = H ? D.DAGetObjectCount(H) : 0;
        vpltest::ErrorCodeAfter(D, "DAOpenFileReadOnly and DAGetObjectCount", Subject);
        const std::map<int, bool> Read = vpltest::QpdfObjectsNull(File);
        for (int Num : NullNums)
            if (const auto It = Read.find(Num); Num <= Kept && It != Read.end() && !It->second) {
                Report += "lost " + std::to_string(Num) + "\n";
                break;
            }
    } else if (const size_t Nulls = NullNums.size()) {
        size_t InSource = 0;
        for (const auto& [Num, IsNull] : vpltest::QpdfObjectsNull(File)) InSource += IsNull;
        if (Nulls > (P.merge ? 2 : 1) * InSource)
            Report += "nulls " + std::to_string(Nulls) + " " + std::to_string(InSource) + "\n";
    }
    velmo::TVelmoPDF R;
    if (!vpltest::LoadFile(R, P.out).Loaded()) {
        Report += "count -1\n";
        return 0;
    }
    const size_t Pages = P.merge ? 2 * N : N;
    const int32_t Count = R.PageCount();
    Report += "count " + std::to_string(Count) + "\n";
    for (size_t K = 0, Shown = 0; size_t(Count) == Pages && K < Pages && Shown < 3; ++K) {
        const size_t J = SourceOf(P.merge, N, K);
        if (PageContent(R, int32_t(K + 1), P.out.string()) == Contents[J]) continue;
        Report += "differs " + std::to_string(K + 1) + " " + std::to_string(J + 1) + "\n";
        ++Shown;
    }
    // qpdf reads a tenth of the results, here where the children run side
    // by side.
    if (P.sampled)
        for (const std::string& Line : CheckWithQpdf(File, P.out, P.merge, N))
            Report += "qpdf " + vpltest::OneLine(Line, 500) + "\n";
    std::error_code Ec;
    fs::remove(P.out, Ec);
    return 0;
}

// The lines a report holds, by their first word: "copy 1 0" -> {"copy", "1 0"}.
std::multimap<std::string, std::string> ReportLines(const std::string& Report) {
    std::multimap<std::string, std::string> Out;
    std::istringstream In(Report);
    std::string Line;
    while (std::getline(In, Line)) {
        const size_t Sp = Line.find(' ');
        Out.emplace(Line.substr(0, Sp), Sp == std::string::npos ? "" : Line.substr(Sp + 1));
    }
    return Out;
}

int Number(const std::multimap<std::string, std::string>& Lines, const std::string& Key,
           int Missing = -2) {
    const auto It = Lines.find(Key);
    return It == Lines.end() ? Missing : std::atoi(It->second.c_str());
}

}  // namespace copymerge_corpus

TEST(corpus, copy_merge) {
    using namespace copymerge_corpus;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir Dir;
    const std::vector<fs::path> Sources = vpltest::CorpusPdfs();
    ASSERT_FALSE(Sources.empty());

    // qpdf's page lists, asked for on several threads (each is cached).
    std::vector<Peer> Asked(Sources.size());
    vpltest::ParallelFor(Sources.size(), [&](size_t I) { Asked[I] = AskQpdf(Sources[I]); });
    // Each file twice: its copy half, then its merge half.
    vpltest::CorpusSteps<Peer> Steps;
    std::vector<Peer> Halves;
    for (size_t I = 0; I < Sources.size(); ++I)
        for (int Kind : {0, 1, 2}) {
            Peer P = Asked[I];
            P.sampled = Sampled(vpltest::CorpusRelative(Sources[I]));
            P.merge = Kind > 0;
            P.fast = Kind == 2;
            P.out = Dir / (std::to_string(I) + (Kind == 2   ? "-fast.pdf"
                                                : Kind == 1 ? "-merge.pdf"
                                                            : "-copy.pdf"));
            Halves.push_back(P);
            Steps.files.push_back(Sources[I]);
        }
    Steps.known = kKnown;
    Steps.timeoutSeconds = 60;
    // Half the processors, at most four: the work is bound by the
    // sanitizers' allocator and memory, so more workers mostly slow each
    // other down (and the largest file must stay well inside its limit).
    Steps.workers = vpltest::CorpusWorkers();
    // The driver asks in the order of the files.
    size_t Asks = 0;
    Steps.peer = [&](const fs::path&, std::string&) -> std::optional<Peer> {
        return Halves[Asks++];
    };
    Steps.ours = [](const fs::path& File, const Peer& P, std::string& Report) {
        return OurHalf(File, P, Report);
    };
    int Loaded = 0, Copied = 0, Merged = 0, FastMerged = 0, PagesCompared = 0, CheckedByQpdf = 0;
    Steps.compare = [&](const fs::path&, const Peer& P, const std::string& Report,
                        vpltest::CorpusFileCheck& Check) {
        const std::string& Rel = Check.Rel();
        const char* What = P.fast ? "the fast merge" : P.merge ? "the merge" : "the reverse copy";
        Check.peerWarned = P.exitCode != 0;
        Check.otherPeer = vpltest::PeersReading(vpltest::CorpusDir() / Check.Rel(),
                                                {vpltest::CorpusPeer::Mutool});
        const auto Lines = ReportLines(Report);
        // Said once, by the copy half.
        if (Lines.count("load")) {
            if (!P.merge) Check.List(Rel + ": not loaded", "the load corpus test covers loading");
            return;
        }
        const int N = Number(Lines, "pages");
        if (N <= 0) {
            if (!P.merge) Check.List(Rel + ": no pages", "nothing to copy");
            return;
        }
        if (!P.merge) ++Loaded;
        if (const auto It = Lines.find("refused"); It != Lines.end()) {
            // Refusing is allowed (an encrypted file, an object that cannot
            // be read); a refusal that leaves a file, or reports a success
            // other than both files, is not.
            std::istringstream In(It->second);
            int Result = 0, Left = 0, Encrypted = 0;
            In >> Result >> Left >> Encrypted;
            if (Result != 0 || Left != 0)
                Check.Differ(Rel + ": " + What + " gave " + std::to_string(Result) +
                             (Left ? " and left a file" : ""));
            else if (Encrypted)
                Check.List(Rel + ": " + What + " refused the encrypted file",
                           "the direct-access merge takes no encrypted file");
            else if (P.exitCode != 0 && P.exitCode != 3)
                Check.List(Rel + ": " + What + " refused the file qpdf cannot read",
                           "the direct-access merge takes no file it cannot read whole");
            else
                Check.Differ(Rel + ": " + What + " refused a file qpdf reads");
            return;
        }
        const auto Done = Lines.find("done");
        if (Number(Lines, "done") != 1 || Number(Lines, "saved") != 1) {
            Check.Differ(Rel + ": " + What + " of " + std::to_string(N) + " pages failed (" +
                         (Done == Lines.end() ? std::string("-") : Done->second) + ", saved " +
                         std::to_string(Number(Lines, "saved")) + ")");
            return;
        }
        ++(P.fast ? FastMerged : P.merge ? Merged : Copied);
        if (P.fast) {
            // Every page the merge read is written, and the root's /Count
            // says so, whatever the file claimed.
            const int Read = Number(Lines, "read"), Leaves = Number(Lines, "leaves");
            const int Counted = Number(Lines, "counted");
            if (Leaves != 2 * Read || Counted != Leaves)
                Check.Differ(Rel + ": " + What + " of a file of " + std::to_string(Read) +
                             " pages holds " + std::to_string(Leaves) +
                             " by qpdf's walk, and its /Count says " + std::to_string(Counted));
        }
        const int Pages = P.merge ? 2 * N : N;
        const int Count = Number(Lines, "count");
        if (Count != Pages)
            Check.Differ(Rel + ": " + What + " reloads with " + std::to_string(Count) +
                         " pages, expected " + std::to_string(Pages));
        else
            PagesCompared += Pages;
        const auto [B, E] = Lines.equal_range("differs");
        for (auto It = B; It != E; ++It) {
            std::istringstream In(It->second);
            int K = 0, J = 0;
            In >> K >> J;
            Check.Differ(Rel + ": " + What + ": page " + std::to_string(K) +
                         ": content differs from source page " + std::to_string(J));
        }
        if (const auto It = Lines.find("lost"); It != Lines.end())
            Check.Differ(Rel + ": " + What + " writes object " + It->second +
                         " as null where qpdf reads one");
        if (const auto It = Lines.find("nulls"); It != Lines.end()) {
            std::istringstream In(It->second);
            int Written = 0, InSource = 0;
            In >> Written >> InSource;
            Check.Differ(Rel + ": " + What + " writes " + std::to_string(Written) +
                         " objects as null where qpdf reads " + std::to_string(InSource) +
                         " null in the file");
        }
        const auto [QB, QE] = Lines.equal_range("qpdf");
        for (auto It = QB; It != QE; ++It) Check.Differ(Rel + ": " + What + ": " + It->second);
        if (P.sampled) ++CheckedByQpdf;
    };
    const vpltest::CorpusResults Results = vpltest::CheckCorpusFiles(Steps);
    std::printf(
        "copy and merge: %zu files, %d loaded, %d copied in reverse, %d merged, %d merged in one "
        "pass, %d pages compared, %d results checked by qpdf\n%s",
        Sources.size(), Loaded, Copied, Merged, FastMerged, PagesCompared, CheckedByQpdf,
        Results.Listing().c_str());
    vpltest::CorpusChecked(size_t(Copied));
    EXPECT_GT(Merged, 0);
    EXPECT_GT(FastMerged, 0);
    Results.ExpectNoFailures();
}
