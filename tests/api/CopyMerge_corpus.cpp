// Every corpus file that loads, through the public class: all its pages
// copied in reverse order into a new document, and the file merged with a
// second copy of itself, both saved. Reloaded, the copy has the file's n
// pages and the merge 2n, and each page's decoded content is its source
// page's. On a tenth of the files (chosen by a hash of the path) qpdf
// checks both results: they show no problem that qpdf does not report for
// the source, and qpdf reads the same page counts and contents.
#include <gtest/gtest.h>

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
#include <vector>

#include "api/VelmoPDF.h"
#include "platform/files/WideFile.h"
#include "tests/api/QpdfDocumentView.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace copymerge_corpus {

// Files where our result differs from what the test asks for, with the
// line as the test words it (empty: all of the file's lines) and why ours
// is not wrong.
const vpltest::KnownCorpusDifferences kKnown = {};

uint64_t PathHash(std::string_view S) {
    uint64_t H = 1469598103934665603ull;
    for (unsigned char C : S) H = (H ^ C) * 1099511628211ull;
    return H;
}

// qpdf checks the results of a tenth of the files.
bool Sampled(const std::string& Rel) { return PathHash(Rel) % 10 == 7; }

// Runs Fn(0) .. Fn(Count - 1) on up to Threads threads.
void ParallelFor(size_t Count, const std::function<void(size_t)>& Fn) {
    const unsigned Threads =
        std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::atomic<size_t> Next{0};
    std::vector<std::thread> Pool;
    for (unsigned T = 0; T < Threads; ++T)
        Pool.emplace_back([&] {
            for (size_t I; (I = Next++) < Count;) Fn(I);
        });
    for (std::thread& T : Pool) T.join();
}

// What qpdf says of a source, and where our results go.
struct Peer {
    int exitCode = -1;  // of qpdf's page list: 0 clean, 3 warnings, else refused
    int pages = -1;     // qpdf's page count, -1 when it reads none
    bool sampled = false;
    fs::path copyOut, mergeOut;
};

// The page list qpdf gives (the same run the content-stream test caches).
Peer AskQpdf(const fs::path& File) {
    Peer P;
    const vpltest::CommandResult R = vpltest::CachedToolRun(
        {"qpdf", "--json=2", "--json-key=pages", File.string()}, 60, {File.string()});
    P.exitCode = R.exitCode;
    vpltest::JsonValue Root;
    if ((R.exitCode == 0 || R.exitCode == 3) && vpltest::ParseJson(R.out, Root))
        if (const vpltest::JsonValue* Pages = Root.Get("pages"); Pages && Pages->IsArray())
            P.pages = int(Pages->items.size());
    return P;
}

// The page's content as the page comparison takes it: every stream
// decoded, joined by one blank, without the blanks at the end (an empty
// stream the engine adds to a page it selects for drawing).
std::string PageContent(velmo::TVelmoPDF& L, int32_t Page) {
    L.SelectPage(Page);
    std::string C = L.GetPageContentToString();
    while (!C.empty() && (C.back() == ' ' || C.back() == '\n' || C.back() == '\r' ||
                          C.back() == '\t' || C.back() == '\f' || C.back() == '\0'))
        C.pop_back();
    return C;
}

// Reloads a result and compares its pages with the source's: result page k
// shows source page SourceOf(k). Lines "<Name>-count M" and up to three
// "differs <Name> k j".
void CompareResult(const fs::path& Result, const char* Name,
                   const std::vector<std::string>& Source,
                   const std::function<size_t(size_t)>& SourceOf, size_t Pages,
                   std::string& Report) {
    velmo::TVelmoPDF R;
    if (R.LoadFromFile(velmo::FileSystemNameToWide(Result.string()), u"") != 1) {
        Report += std::string(Name) + "-count -1\n";
        return;
    }
    const int32_t Count = R.PageCount();
    Report += std::string(Name) + "-count " + std::to_string(Count) + "\n";
    if (size_t(Count) != Pages) return;
    int Shown = 0;
    for (size_t K = 0; K < Pages && Shown < 3; ++K) {
        const size_t J = SourceOf(K);
        if (PageContent(R, int32_t(K + 1)) == Source[J]) continue;
        Report += "differs " + std::string(Name) + " " + std::to_string(K + 1) + " " +
                  std::to_string(J + 1) + "\n";
        ++Shown;
    }
}

// Our side, in a child: the reverse copy and the merge, saved, reloaded
// and compared.
int CopyAndMerge(const fs::path& File, const Peer& P, std::string& Report) {
    const std::u16string Name = velmo::FileSystemNameToWide(File.string());
    size_t N = 0;
    {
        velmo::TVelmoPDF L;
        if (L.LoadFromFile(Name, u"") != 1) {
            Report = "load failed\n";
            return 0;
        }
        const int32_t Source = L.SelectedDocument();
        N = size_t(std::max(L.PageCount(), 0));
        Report += "pages " + std::to_string(N) + "\n";
        if (N == 0) return 0;
        // Reverse copy into a new document, whose blank first page goes.
        L.NewDocument();
        const int32_t Copy = L.SelectedDocument();
        const std::string Range = std::to_string(N) + "-1";
        const int32_t Copied =
            L.CopyPageRangesEx(Source, std::u16string(Range.begin(), Range.end()), 1);
        Report += "copy " + std::to_string(Copied) + " " + std::to_string(L.LastErrorCode()) + "\n";
        if (Copied == 1) {
            L.DeletePages(1, 1);
            Report += "copy-saved " +
                      std::to_string(L.SaveToFile(velmo::FileSystemNameToWide(P.copyOut.string()))) +
                      "\n";
        }
        L.RemoveDocument(Copy);
        // The source merged with a second copy of itself.
        if (L.LoadFromFile(Name, u"") != 1) {
            Report += "merge 0 reload\n";
        } else {
            const int32_t Second = L.SelectedDocument();
            L.SelectDocument(Source);
            const int32_t Merged = L.MergeDocument(Second);
            Report += "merge " + std::to_string(Merged) + "\n";
            if (Merged == 1)
                Report += "merge-saved " +
                          std::to_string(
                              L.SaveToFile(velmo::FileSystemNameToWide(P.mergeOut.string()))) +
                          "\n";
        }
    }
    std::vector<std::string> Contents;
    {
        velmo::TVelmoPDF S;
        S.LoadFromFile(Name, u"");
        for (size_t K = 0; K < N; ++K) Contents.push_back(PageContent(S, int32_t(K + 1)));
    }
    if (fs::exists(P.copyOut))
        CompareResult(P.copyOut, "copy", Contents, [N](size_t K) { return N - 1 - K; }, N, Report);
    if (fs::exists(P.mergeOut))
        CompareResult(P.mergeOut, "merge", Contents, [N](size_t K) { return K % N; }, 2 * N,
                      Report);
    // Only the sampled results are read by qpdf.
    if (!P.sampled) {
        std::error_code Ec;
        fs::remove(P.copyOut, Ec);
        fs::remove(P.mergeOut, Ec);
    }
    return 0;
}

// The problems qpdf's check reports, each with the file's name, numbers
// and offsets taken out, so that those of a result and of its source
// compare.
std::set<std::string> CheckProblems(const vpltest::CommandResult& R, const fs::path& File) {
    std::set<std::string> Out;
    const std::string Path = File.string();
    for (const std::string* Text : {&R.out, &R.err}) {
        std::istringstream In(*Text);
        std::string Line;
        while (std::getline(In, Line)) {
            const size_t At = Line.find(Path);
            if (At == std::string::npos || Line.rfind("checking ", 0) == 0) continue;
            Line.erase(At, Path.size());
            std::string Norm;
            for (char C : Line) {
                if (C >= '0' && C <= '9') {
                    if (Norm.empty() || Norm.back() != '#') Norm += '#';
                } else {
                    Norm += C;
                }
            }
            Out.insert(Norm);
        }
    }
    if (R.exitCode != 0 && R.exitCode != 3 && Out.empty()) Out.insert("qpdf exit " + std::to_string(R.exitCode));
    return Out;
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

// qpdf's reading of the sampled results against the source's.
struct SampledCheck {
    fs::path source;
    std::string rel;
    Peer peer;
    size_t pages = 0;
    bool copied = false, merged = false;
    std::vector<std::string> lines;  // differences found
};

void CheckWithQpdf(SampledCheck& S) {
    const vpltest::CommandResult Src =
        vpltest::CachedToolRun({"qpdf", "--check", S.source.string()}, 120, {S.source});
    const std::set<std::string> SourceProblems = CheckProblems(Src, S.source);
    const vpltest::QpdfFileView SourceView =
        vpltest::ReadQpdfView(S.source, "", true, false);
    const size_t N = S.pages;
    struct Result {
        const char* name;
        fs::path file;
        bool made;
        size_t pages;
        std::function<size_t(size_t)> sourceOf;
    };
    const Result Results[] = {
        {"copy", S.peer.copyOut, S.copied, N, [N](size_t K) { return N - 1 - K; }},
        {"merge", S.peer.mergeOut, S.merged, 2 * N, [N](size_t K) { return K % N; }},
    };
    for (const Result& R : Results) {
        if (!R.made) continue;
        const std::string Head = S.rel + ": " + R.name + ": ";
        const vpltest::CommandResult Checked =
            vpltest::RunCommand({"qpdf", "--check", R.file.string()}, 120);
        for (const std::string& Problem : CheckProblems(Checked, R.file))
            if (!SourceProblems.count(Problem)) S.lines.push_back(Head + "qpdf reports" + Problem);
        const vpltest::QpdfFileView View = vpltest::ReadQpdfView(R.file, "", false, false);
        if (!View.Ok()) {
            S.lines.push_back(Head + View.error);
            continue;
        }
        if (View.pages.size() != R.pages) {
            S.lines.push_back(Head + "qpdf reads " + std::to_string(View.pages.size()) +
                              " pages, expected " + std::to_string(R.pages));
            continue;
        }
        // Contents compare where qpdf reads the source's pages as we do.
        if (!SourceView.Ok() || SourceView.pages.size() != N) continue;
        for (size_t K = 0; K < R.pages; ++K) {
            const vpltest::QpdfPageView& Src = SourceView.pages[R.sourceOf(K)];
            const vpltest::QpdfPageView& Got = View.pages[K];
            if (!Src.undecoded.empty()) continue;
            if (!Got.undecoded.empty() || Got.content != Src.content) {
                S.lines.push_back(Head + "page " + std::to_string(K + 1) +
                                  ": qpdf's content differs from source page " +
                                  std::to_string(R.sourceOf(K) + 1) +
                                  (Got.undecoded.empty() ? "" : " (" + Got.undecoded + ")"));
                break;
            }
        }
    }
    std::error_code Ec;
    fs::remove(S.peer.copyOut, Ec);
    fs::remove(S.peer.mergeOut, Ec);
}

}  // namespace copymerge_corpus

TEST(corpus, copy_merge) {
    using namespace copymerge_corpus;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir Dir;
    const std::vector<fs::path> Files = vpltest::CorpusPdfs();
    ASSERT_FALSE(Files.empty());

    // qpdf's page lists, asked for on several threads (each is cached).
    std::vector<Peer> Peers(Files.size());
    ParallelFor(Files.size(), [&](size_t I) { Peers[I] = AskQpdf(Files[I]); });
    std::map<fs::path, size_t> Index;
    for (size_t I = 0; I < Files.size(); ++I) {
        Index[Files[I]] = I;
        Peers[I].sampled = Sampled(vpltest::CorpusRelative(Files[I]));
        Peers[I].copyOut = Dir / (std::to_string(I) + "-copy.pdf");
        Peers[I].mergeOut = Dir / (std::to_string(I) + "-merge.pdf");
    }

    vpltest::CorpusSteps<Peer> Steps;
    Steps.files = Files;
    Steps.known = kKnown;
    Steps.timeoutSeconds = 60;
    Steps.peer = [&](const fs::path& File, std::string&) -> std::optional<Peer> {
        return Peers[Index[File]];
    };
    Steps.ours = [](const fs::path& File, const Peer& P, std::string& Report) {
        return CopyAndMerge(File, P, Report);
    };
    int Loaded = 0, Copied = 0, Merged = 0, PagesCompared = 0;
    std::vector<SampledCheck> ToCheck;
    Steps.compare = [&](const fs::path& File, const Peer& P, const std::string& Report,
                        vpltest::CorpusFileCheck& Check) {
        const std::string& Rel = Check.Rel();
        Check.peerWarned = P.exitCode != 0;
        const auto Lines = ReportLines(Report);
        if (Lines.count("load")) {
            Check.List(Rel + ": not loaded", "the load corpus test covers loading");
            return;
        }
        ++Loaded;
        const int N = Number(Lines, "pages");
        if (N <= 0) {
            Check.List(Rel + ": no pages", "nothing to copy");
            return;
        }
        std::string CopyLine = Lines.count("copy") ? Lines.find("copy")->second : "";
        const bool CopyOk = Number(Lines, "copy") == 1 && Number(Lines, "copy-saved") == 1;
        const bool MergeOk = Number(Lines, "merge") == 1 && Number(Lines, "merge-saved") == 1;
        if (!CopyOk)
            Check.Differ(Rel + ": the reverse copy of " + std::to_string(N) + " pages failed (copy " +
                         CopyLine + ", saved " + std::to_string(Number(Lines, "copy-saved")) + ")");
        if (!MergeOk)
            Check.Differ(Rel + ": the merge failed (merge " + std::to_string(Number(Lines, "merge")) +
                         ", saved " + std::to_string(Number(Lines, "merge-saved")) + ")");
        if (CopyOk) {
            ++Copied;
            const int Count = Number(Lines, "copy-count");
            if (Count != N)
                Check.Differ(Rel + ": the copy reloads with " + std::to_string(Count) +
                             " pages, expected " + std::to_string(N));
        }
        if (MergeOk) {
            ++Merged;
            const int Count = Number(Lines, "merge-count");
            if (Count != 2 * N)
                Check.Differ(Rel + ": the merge reloads with " + std::to_string(Count) +
                             " pages, expected " + std::to_string(2 * N));
        }
        const auto [B, E] = Lines.equal_range("differs");
        for (auto It = B; It != E; ++It) {
            std::istringstream In(It->second);
            std::string Which;
            int K = 0, J = 0;
            In >> Which >> K >> J;
            Check.Differ(Rel + ": " + Which + " page " + std::to_string(K) +
                         ": content differs from source page " + std::to_string(J));
        }
        if (CopyOk) PagesCompared += N;
        if (MergeOk) PagesCompared += 2 * N;
        if (P.sampled && (CopyOk || MergeOk)) {
            SampledCheck S;
            S.source = File;
            S.rel = Rel;
            S.peer = P;
            S.pages = size_t(N);
            S.copied = CopyOk;
            S.merged = MergeOk;
            ToCheck.push_back(std::move(S));
        }
    };
    vpltest::CorpusResults Results = vpltest::CheckCorpusFiles(Steps);

    // qpdf on the sampled results, several at a time.
    ParallelFor(ToCheck.size(), [&](size_t I) { CheckWithQpdf(ToCheck[I]); });
    for (const SampledCheck& S : ToCheck) {
        vpltest::CorpusFileCheck Check(S.rel);
        Check.peerWarned = S.peer.exitCode != 0;
        for (const std::string& Line : S.lines) Check.Differ(Line);
        Results.Take(Check, kKnown);
    }
    std::printf(
        "copy and merge: %zu files, %d loaded, %d copied, %d merged, %d pages compared, %zu "
        "checked by qpdf\n%s",
        Files.size(), Loaded, Copied, Merged, PagesCompared, ToCheck.size(),
        Results.Listing().c_str());
    EXPECT_GT(Copied, 0);
    EXPECT_GT(Merged, 0);
    Results.ExpectNoFailures();
}
