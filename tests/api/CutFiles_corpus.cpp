// Downloads that stopped: every corpus file of three pages or more, cut at
// 40, 70 and 90% of its bytes, loaded from memory through the public class.
// Each cut must open at least the pages qpdf walks in it (when qpdf opens it
// at all, with or without warnings) and read at least kWordShare of the
// words pdftotext reads from the whole cut file.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "tests/support/CorpusDriver.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextAgreement.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

constexpr int kCuts[] = {40, 70, 90};  // percent of the file's bytes kept
constexpr double kWordShare = 0.95;
// The text read from a cut, as pdftotext's -raw reads it.
constexpr int kTextOption = 8;
// A peer reads a cut of any corpus file in a few seconds; one still at work
// after this is stuck, and the cut is judged without its answer.
constexpr double kPeerSeconds = 60;
// Our load, page count and text of every page of one cut, in its child.
constexpr double kOurSeconds = 120;

// Cuts whose result differs from a peer's because ours is the better one:
// the line exactly as the test words it, and why.
const std::map<std::string, std::string> kKnownCuts = [] {
    // Each file is a document whose incremental update rewrites every
    // page's text from "Document 1" to "Document 2". A cut past the update's
    // objects but before its table still holds the update: we read its text,
    // as the whole file and mutool do; pdftotext reads the first revision.
    const char* Why =
        "the cut holds the update's objects; ours reads its text like the uncut file, "
        "pdftotext the revision before it";
    std::map<std::string, std::string> M;
    for (const char* F : {"pdfjs/doc_2_3_pages.pdf", "pdfjs/doc_3_3_pages.pdf"}) {
        M[std::string(F) + " cut at 70%: 7 of pdftotext's 9 words"] = Why;
        M[std::string(F) + " cut at 90%: 6 of pdftotext's 9 words"] = Why;
    }
    return M;
}();

struct TCut {
    fs::path Source;  // the corpus file
    int Percent = 0;
    fs::path File;  // the cut, in the test's folder
    int QpdfPages = -1;  // -1: qpdf does not open the cut
    bool TextOk = false;
    vpltest::TTextWords Theirs;  // pdftotext's words over the document
    std::string Name() const {
        return vpltest::CorpusRelative(Source) + " cut at " + std::to_string(Percent) + "%";
    }
};

void AskPeers(TCut& C) {
    const vpltest::CommandResult Q = vpltest::CachedToolRun(
        {"qpdf", "--show-npages", C.File.string()}, kPeerSeconds, {C.File}, kPeerSeconds / 2);
    // 0: read cleanly, 3: read with warnings; 2 (refused) leaves anything we
    // open fine.
    if (!Q.timedOut && (Q.exitCode == 0 || Q.exitCode == 3)) {
        char* End = nullptr;
        const long N = std::strtol(Q.out.c_str(), &End, 10);
        if (End != Q.out.c_str() && N >= 0) C.QpdfPages = int(N);
    }
    const vpltest::TPeerPageTexts T = vpltest::PeerPageTexts(
        vpltest::TTextPeer::Pdftotext, C.File, 1 << 20, kPeerSeconds, true);
    if (!T.ok) return;
    C.TextOk = true;
    std::string All;
    for (const std::string& Page : T.pages) All += Page + "\n";
    C.Theirs = vpltest::TextWords(All);
}

// "<load result> <pages> <shared words>" of one cut.
int OurSide(const TCut& C, std::string& Report) {
    TVelmoPDF Lib;
    const int32_t Loaded = Lib.LoadFromString(vpltest::ReadFile(C.File), u"");
    const int32_t Pages = Loaded == 1 ? Lib.PageCount() : 0;
    std::u16string Text;
    for (int32_t P = 1; P <= Pages; ++P) {
        if (Lib.SelectPage(P) != 1) continue;
        Text += Lib.GetPageText(kTextOption);
        Text += u'\n';
    }
    const int64_t Shared = vpltest::SharedWords(vpltest::TextWords(Text), C.Theirs);
    Report = std::to_string(Loaded) + " " + std::to_string(Pages) + " " + std::to_string(Shared);
    return 0;
}

TEST(corpus, cut_files) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdftotext");
    const std::vector<fs::path> Files = vpltest::CorpusPdfs();
    ASSERT_FALSE(Files.empty());

    // The files of three pages or more, as qpdf walks them (the peer pass
    // has asked it already).
    std::vector<int> Pages(Files.size(), -1);
    vpltest::ParallelFor(Files.size(),
                         [&](size_t I) { Pages[I] = vpltest::QpdfPages(Files[I], "", true).pages; });
    vpltest::TempDir Dir;
    std::vector<TCut> Cuts;
    for (size_t I = 0; I < Files.size(); ++I) {
        if (Pages[I] < 3) continue;
        const std::string Bytes = vpltest::ReadFile(Files[I]);
        for (int Percent : kCuts) {
            TCut C;
            C.Source = Files[I];
            C.Percent = Percent;
            C.File = Dir / (std::to_string(I) + "_" + std::to_string(Percent) + ".pdf");
            vpltest::WriteFile(C.File, Bytes.substr(0, Bytes.size() * size_t(Percent) / 100));
            Cuts.push_back(std::move(C));
        }
    }
    vpltest::CorpusChecked(Cuts.size());
    if (Cuts.empty()) return;
    // The peers' answers on several threads, each kept by the cut's content.
    vpltest::ParallelFor(Cuts.size(), [&](size_t I) { AskPeers(Cuts[I]); });

    std::vector<double> Sizes;
    for (const TCut& C : Cuts) Sizes.push_back(double(fs::file_size(C.File)));
    const std::vector<vpltest::ChildResult> Children = vpltest::RunIsolatedBatchParallel(
        Cuts.size(), [&](size_t I, std::string& Report) { return OurSide(Cuts[I], Report); },
        kOurSeconds, vpltest::CorpusWorkers(), Sizes);

    std::vector<std::string> Failures, Listed;
    int Opened = 0, Judged = 0;
    for (size_t I = 0; I < Cuts.size(); ++I) {
        const TCut& C = Cuts[I];
        const vpltest::ChildResult& Child = Children[I];
        std::string Line;
        if (Child.outcome != vpltest::ChildOutcome::Ok) {
            Line = C.Name() + ": " + vpltest::ChildOutcomeText(Child) + " " +
                   vpltest::OneLine(Child.report, 300);
        } else {
            int Loaded = 0, Ours = 0;
            long long Shared = 0;
            std::istringstream(Child.report) >> Loaded >> Ours >> Shared;
            if (Loaded == 1) ++Opened;
            if (C.QpdfPages >= 0 || C.TextOk) ++Judged;
            if (C.QpdfPages > Ours)
                Line = C.Name() + ": " + std::to_string(Ours) + " pages, qpdf " +
                       std::to_string(C.QpdfPages);
            else if (C.TextOk && !C.Theirs.empty() &&
                     double(Shared) < kWordShare * double(C.Theirs.size()))
                Line = C.Name() + ": " + std::to_string(Shared) + " of pdftotext's " +
                       std::to_string(C.Theirs.size()) + " words";
        }
        if (Line.empty()) continue;
        const auto K = kKnownCuts.find(Line);
        if (K != kKnownCuts.end())
            Listed.push_back(Line + " [" + K->second + "]");
        else
            Failures.push_back(Line);
    }
    std::printf("cut_files: %zu cuts, %d opened, %d judged against a peer that read them\n",
                Cuts.size(), Opened, Judged);
    for (const std::string& L : Listed) std::printf("  difference: %s\n", L.c_str());
    for (const std::string& F : Failures) ADD_FAILURE() << F;
}

}  // namespace
}  // namespace velmo
