// Page text of real files against the peers: pages 1 to 3 of every corpus
// file, read with GetPageText options 8 (raw text), 7 (text lines) and 0
// (the content-stream extractor), judged by the word-agreement measure
// against pdftotext -raw and mutool's text. A page is measured where a peer
// finds at least 20 words on it. Each option's rate of agreeing pages must
// stay near the reference rate: how often mutool's text agrees with
// pdftotext's on the same pages. Every file runs in a child of its own,
// loaded once for all its pages and options.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include <velmopdf/VelmoPDF.h>
#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextAgreement.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

constexpr int kPages = vpltest::kCorpusPeerPages;  // pages 1 .. kPages of each file
constexpr size_t kMinWords = 20;  // a peer's words that make a page measured
constexpr int kOptions[] = {8, 7, 0};
// Points an option's rate may lie below the reference rate.
constexpr double kSlack[] = {5, 5, 10};

// Option 0 reads the page's own content streams and nothing else: text in
// annotation appearances and in form XObjects is not its to find. On the pages
// of these files it is left out of option 0's rate when all it finds is
// text the peers find too (the peers' extra words are what it cannot see);
// anything else still counts against it.
const std::map<std::string, std::string> kOption0Known = [] {
    const std::string Annots =
        "much of the text is in annotation appearances, which option 0 does not read";
    const std::string Forms =
        "much of the text is drawn by form XObjects, which option 0 does not enter";
    std::map<std::string, std::string> K;
    for (const char* F :
         {"pdfjs/annotation-text-widget.pdf", "pdfjs/issue17492.pdf",
          "pdfjs/multimedia_annotations.pdf", "qpdf/appearances-1.pdf", "qpdf/appearances-2.pdf",
          "qpdf/appearances-quack.pdf", "qpdf/fields-two-pages.pdf", "qpdf/other-file-first.pdf",
          "qpdf/resource-from-dr-out.pdf", "qpdf/test80a1.pdf", "qpdf/test80b1.pdf",
          "qpdf/test80b2.pdf"})
        K[F] = Annots;
    for (const char* F :
         {"pdfjs/issue19971.pdf", "pdfjs/knockout_groups_test.pdf", "qpdf/appearances-a.pdf",
          "qpdf/appearances-a-more.pdf", "qpdf/appearances-a-more2.pdf", "qpdf/boxes-flattened.pdf",
          "qpdf/overlay-copy-annotations-p1.pdf", "qpdf/overlay-copy-annotations-p2.pdf",
          "qpdf/overlay-copy-annotations-p6.pdf"})
        K[F] = Forms;
    return K;
}();
// The share of our words a peer finds too, for a page to be left out as
// above.
constexpr double kContained = 0.9;

// What the peers read on pages 1 .. kPages of one file.
struct TPeerView {
    // By page (index 0 is page 1); none where that peer has no such page.
    std::optional<vpltest::TTextWords> Pdftotext[kPages], Mutool[kPages];
    bool Measured[kPages] = {};
    std::string Error;  // both peers failed
};

// The peers read three pages of any corpus file in two seconds at most; a
// peer still at work after this is stuck on a hostile file (a page it
// cannot finish, a bomb it unpacks), whose text does not count then. The
// limit is what such a file costs a run with an empty cache.
constexpr double kPeerSeconds = vpltest::kCorpusTextPeerSeconds;

TPeerView AskPeers(const fs::path& File) {
    TPeerView V;
    const vpltest::TPeerPageTexts P =
        vpltest::PeerPageTexts(vpltest::TTextPeer::Pdftotext, File, kPages, kPeerSeconds);
    const vpltest::TPeerPageTexts M =
        vpltest::PeerPageTexts(vpltest::TTextPeer::Mutool, File, kPages, kPeerSeconds);
    for (int I = 0; I < kPages; ++I) {
        if (P.ok && size_t(I) < P.pages.size()) V.Pdftotext[I] = vpltest::TextWords(P.pages[I]);
        if (M.ok && size_t(I) < M.pages.size()) V.Mutool[I] = vpltest::TextWords(M.pages[I]);
        V.Measured[I] = (V.Pdftotext[I] && V.Pdftotext[I]->size() >= kMinWords) ||
                        (V.Mutool[I] && V.Mutool[I]->size() >= kMinWords);
    }
    if (!P.ok && !M.ok) V.Error = P.error + "; " + M.error;
    return V;
}

// Our side, in the file's child: "load <result>" when it does not load,
// else "pages <count>" and for each measured page and option
// "text <page> <option> <agrees> <vs pdftotext> <vs mutool> <words>
// <contained>", the last 1 when a peer finds kContained of our words.
int OurSide(const fs::path& File, const TPeerView& V, std::string& Report) {
    TVelmoPDF Lib;
    const vpltest::TLoadAnswer Loaded = vpltest::LoadFile(Lib, File);
    if (!Loaded.Loaded()) {
        Report += "load " + std::to_string(Loaded.code) + "\n";
        return 0;
    }
    const int32_t Count = Lib.PageCount();
    Report += "pages " + std::to_string(Count) + "\n";
    for (int Page = 1; Page <= std::min<int>(kPages, Count); ++Page) {
        if (Lib.SelectPage(Page) != 1) continue;
        for (int Option : kOptions) {
            // Every page is read, measured or not: none may crash or hang.
            const std::u16string Text = Lib.GetPageText(Option);
            vpltest::ErrorCodeAfter(
                Lib, "GetPageText(" + std::to_string(Option) + ") of page " + std::to_string(Page),
                File.string());
            if (!V.Measured[Page - 1]) continue;
            const vpltest::TTextWords Words = vpltest::TextWords(Text);
            const auto& P = V.Pdftotext[Page - 1];
            const auto& M = V.Mutool[Page - 1];
            const vpltest::TTextVerdict Verdict =
                vpltest::JudgeText(Words, P ? &*P : nullptr, M ? &*M : nullptr);
            bool Contained = false;
            for (const auto* Peer : {&P, &M})
                if (*Peer && double(vpltest::SharedWords(Words, **Peer)) >=
                                 kContained * double(Words.size()))
                    Contained = true;
            char Line[160];
            std::snprintf(Line, sizeof Line, "text %d %d %d %.3f %.3f %zu %d\n", Page, Option,
                          Verdict.agrees ? 1 : 0, Verdict.vsPdftotext, Verdict.vsMutool,
                          Words.size(), Contained ? 1 : 0);
            Report += Line;
        }
    }
    return 0;
}

std::string Figure(double V) {
    if (V < 0) return "-";
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "%.2f", V);
    return Buf;
}

TEST(corpus, text_extraction) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("pdftotext");
    VPL_REQUIRE_TOOL("mutool");
    const auto Started = std::chrono::steady_clock::now();
    const std::vector<fs::path> Files = vpltest::CorpusPdfs();
    ASSERT_FALSE(Files.empty());

    // The peers' texts, asked for on several threads (each run is cached by
    // the file's content).
    std::vector<TPeerView> Views(Files.size());
    vpltest::ParallelFor(Files.size(), [&](size_t I) { Views[I] = AskPeers(Files[I]); });

    // The reference: mutool against pdftotext on the measured pages.
    int Measured = 0, ReferenceAgrees = 0;
    for (const TPeerView& V : Views)
        for (int I = 0; I < kPages; ++I) {
            if (!V.Measured[I]) continue;
            ++Measured;
            const vpltest::TTextWords None;
            const double A = vpltest::WordAgreement(V.Mutool[I] ? *V.Mutool[I] : None,
                                                    V.Pdftotext[I] ? *V.Pdftotext[I] : None);
            if (A >= vpltest::kTextAgreementThreshold) ++ReferenceAgrees;
        }
    // The pages measured are those the test compares.
    vpltest::CorpusChecked(size_t(Measured));
    if (Measured == 0) return;

    vpltest::CorpusSteps<TPeerView> Steps;
    Steps.files = Files;
    size_t Asks = 0;
    Steps.peer = [&](const fs::path&, std::string&) -> std::optional<TPeerView> {
        return Views[Asks++];
    };
    Steps.ours = OurSide;
    Steps.timeoutSeconds = 60;
    // Half the processors, at most four: the sanitizers' allocator bounds
    // the work, more workers mostly slow each other down.
    Steps.workers = vpltest::CorpusWorkers();
    int Loaded = 0;
    int Agrees[std::size(kOptions)] = {};
    // Pages left out of an option's rate (option 0 on the files above).
    int Left[std::size(kOptions)] = {};
    std::vector<std::string> Disagreeing;
    Steps.compare = [&](const fs::path&, const TPeerView& V, const std::string& Report,
                        vpltest::CorpusFileCheck& Check) {
        const int Pages = int(std::count(std::begin(V.Measured), std::end(V.Measured), true));
        std::istringstream In(Report);
        std::string Key;
        int Seen = 0;
        while (In >> Key) {
            if (Key == "load") {
                std::string Code;
                In >> Code;
                if (Pages > 0)
                    Disagreeing.push_back(Check.Rel() + ": does not load (error " + Code +
                                          "); its " + std::to_string(Pages) +
                                          " measured pages count as not agreeing");
                else
                    Check.Skip("does not load (error " + Code + ")");
            } else if (Key == "pages") {
                int Count = 0;
                In >> Count;
                ++Loaded;
            } else if (Key == "text") {
                int Page = 0, Option = 0, Agree = 0, Contained = 0;
                std::string P, M;
                size_t Words = 0;
                In >> Page >> Option >> Agree >> P >> M >> Words >> Contained;
                ++Seen;
                const size_t K =
                    size_t(std::find(std::begin(kOptions), std::end(kOptions), Option) -
                           std::begin(kOptions));
                if (K >= std::size(kOptions)) continue;
                if (Agree) {
                    ++Agrees[K];
                    continue;
                }
                if (Option == 0 && Contained)
                    if (const auto Known = kOption0Known.find(Check.Rel());
                        Known != kOption0Known.end()) {
                        ++Left[K];
                        Check.List(Check.Rel() + ": page " + std::to_string(Page) +
                                       ": option 0 finds " + std::to_string(Words) +
                                       " of the peers' words only",
                                   Known->second);
                        continue;
                    }
                const auto& PW = V.Pdftotext[Page - 1];
                const auto& MW = V.Mutool[Page - 1];
                Disagreeing.push_back(Check.Rel() + ": page " + std::to_string(Page) + " option " +
                                      std::to_string(Option) + ": " + std::to_string(Words) +
                                      " words, against " + "pdftotext " + Figure(std::stod(P)) +
                                      " (" + (PW ? std::to_string(PW->size()) : std::string("-")) +
                                      " words), mutool " + Figure(std::stod(M)) + " (" +
                                      (MW ? std::to_string(MW->size()) : std::string("-")) +
                                      " words)");
            }
        }
        // A measured page beyond the pages we find does not agree.
        if (Report.rfind("load", 0) != 0 && Seen < Pages * int(std::size(kOptions)))
            Disagreeing.push_back(Check.Rel() + ": " +
                                  std::to_string(Pages * int(std::size(kOptions)) - Seen) +
                                  " measured page readings missing");
    };
    const vpltest::CorpusResults Results = vpltest::CheckCorpusFiles(Steps);

    const double Reference = 100.0 * ReferenceAgrees / Measured;
    auto Rate = [&](size_t K) { return 100.0 * Agrees[K] / std::max(1, Measured - Left[K]); };
    std::string Rates;
    for (size_t K = 0; K < std::size(kOptions); ++K) {
        char Buf[96];
        std::snprintf(Buf, sizeof Buf, "%soption %d %.1f %% of %d", K ? ", " : "", kOptions[K],
                      Rate(K), Measured - Left[K]);
        Rates += Buf;
    }
    std::string Listing;
    for (const std::string& L : Disagreeing) Listing += "  not agreeing: " + L + "\n";
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    std::printf(
        "text extraction: %zu files, %d loaded, %d pages measured (a peer finds %zu words or "
        "more); agreeing pages: %s; reference (mutool against pdftotext) %.1f %%; %.0f s\n%s%s",
        Files.size(), Loaded, Measured, kMinWords, Rates.c_str(), Reference, Seconds,
        Listing.c_str(), Results.Listing().c_str());
    for (size_t K = 0; K < std::size(kOptions); ++K)
        EXPECT_GE(Rate(K), Reference - kSlack[K])
            << "option " << kOptions[K] << " agrees on " << Agrees[K] << " of "
            << Measured - Left[K] << " pages";
    Results.ExpectNoFailures();
}

}  // namespace
}  // namespace velmo
