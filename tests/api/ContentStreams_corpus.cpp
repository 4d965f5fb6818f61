// Pages 1-3 of corpus files through the public class. Content streams
// against qpdf:
// ContentStreamCount equals the number of the page's content streams, and
// GetPageContentToString equals their decoded data joined by one blank.
// qpdf answers with two cached runs a file: the page list, then the
// streams of those pages with their decoded data inline. Normalized pages
// against the original by pdftoppm's renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "platform/files/WideFile.h"
#include "tests/api/QpdfDocumentView.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/MiniJson.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Files where our page content differs from qpdf for reasons outside the
// content-stream code, each named; listed, not failed.
const std::map<std::string, std::string> kContentKnownFaults = {
    {"qpdf/issue-1688b.pdf",
     "a predictor with /Colors 536870913: the stream decoder refuses it, qpdf gives one byte"},
};

constexpr int32_t kContentPages = 3;

using JValue = vpltest::JsonValue;

uint64_t ContentHash(std::string_view S) {
    uint64_t H = 1469598103934665603ull;
    for (unsigned char C : S) H = (H ^ C) * 1099511628211ull;
    return H;
}

// What qpdf says of one page: its streams' count and joined data, or why
// it cannot be compared.
struct QpdfPage {
    int streams = 0;
    std::string content;
    std::string unusable;
};

struct QpdfFile {
    fs::path file;
    bool clean = false;
    std::vector<QpdfPage> pages;
};

// Object numbers of "N G R" texts.
int RefNumber(const JValue& V) { return V.kind == JValue::String ? std::atoi(V.text.c_str()) : 0; }

bool ReadQpdf(const fs::path& File, QpdfFile& Out, std::string& Why) {
    const vpltest::CommandResult P =
        vpltest::RunCorpusPeer(vpltest::QpdfPagesJsonCommand(File), File);
    if (P.exitCode != 0 && P.exitCode != 3) {
        Why = "qpdf cannot read it";
        return false;
    }
    Out.clean = P.exitCode == 0;
    JValue Root;
    if (!vpltest::ParseJson(P.out, Root) || !Root.Get("pages") || !Root.Get("pages")->IsArray()) {
        Why = "qpdf's page list not understood";
        return false;
    }
    std::vector<std::vector<int>> Pages;
    std::vector<std::string> Args = {"qpdf", "--json=2", "--json-key=qpdf",
                                     "--json-stream-data=inline"};
    for (const JValue& Page : Root.Get("pages")->items) {
        if (Pages.size() == kContentPages) break;
        std::vector<int> Refs;
        if (const JValue* C = Page.Get("contents"); C && C->IsArray())
            for (const JValue& R : C->items) {
                Refs.push_back(RefNumber(R));
                Args.push_back("--json-object=" + std::to_string(RefNumber(R)));
            }
        Pages.push_back(std::move(Refs));
    }
    std::map<int, const JValue*> Streams;
    JValue Objects;
    if (Args.size() > 4) {
        Args.push_back(File.string());
        const vpltest::CommandResult O = vpltest::CachedToolRun(Args, 60, {File.string()});
        if (!vpltest::ParseJson(O.out, Objects) || !Objects.Get("qpdf") ||
            !Objects.Get("qpdf")->IsArray() || Objects.Get("qpdf")->items.size() < 2) {
            Why = "qpdf's objects not listed";
            return false;
        }
        for (const auto& [Key, V] : Objects.Get("qpdf")->items[1].members)
            if (Key.rfind("obj:", 0) == 0) Streams[std::atoi(Key.c_str() + 4)] = &V;
    }
    for (const std::vector<int>& Refs : Pages) {
        QpdfPage Q;
        Q.streams = int(Refs.size());
        for (size_t i = 0; i < Refs.size() && Q.unusable.empty(); ++i) {
            const auto It = Streams.find(Refs[i]);
            const JValue* S = It == Streams.end() ? nullptr : It->second->Get("stream");
            if (S == nullptr) {
                Q.unusable = "content " + std::to_string(Refs[i]) + " is no stream";
                break;
            }
            const JValue* Dict = S->Get("dict");
            if (Dict && Dict->Get("/Filter")) {
                Q.unusable = "qpdf does not decode stream " + std::to_string(Refs[i]);
                break;
            }
            if (i > 0) Q.content += ' ';
            if (const JValue* D = S->Get("data")) Q.content += vpltest::qpdfview::DecodeBase64(D->text);
        }
        Out.pages.push_back(std::move(Q));
    }
    return true;
}

// "count length hash" for each of the first pages, one line each.
int OurPages(const fs::path& File, std::string& Report) {
    velmo::TVelmoPDF L;
    if (!vpltest::LoadFile(L, File).Loaded()) {
        Report = "load failed\n";
        return 0;
    }
    // Streams as the file has them: the engine adds none of its own for
    // drawing, and the one it added to page 1 on loading goes again.
    L.UseUnsafeContentStreams(1);
    const int32_t Pages = std::min(L.PageCount(), kContentPages);
    for (int32_t P = 1; P <= Pages; ++P) {
        L.SelectPage(P);
        const std::string C = L.GetPageContentToString();
        char Line[96];
        std::snprintf(Line, sizeof Line, "%d %zu %llu\n", L.ContentStreamCount(), C.size(),
                      static_cast<unsigned long long>(ContentHash(C)));
        Report += Line;
        vpltest::ErrorCodeAfter(L, "reading page " + std::to_string(P) + "'s content",
                                File.string());
    }
    return 0;
}

}  // namespace

TEST(corpus, content_streams) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    const auto Files = vpltest::CorpusPdfs();
    ASSERT_FALSE(Files.empty());
    std::vector<QpdfFile> Peers;
    std::vector<std::string> Listed, Failures;
    for (const fs::path& File : Files) {
        QpdfFile Q;
        Q.file = File;
        std::string Why;
        if (!ReadQpdf(File, Q, Why)) {
            Listed.push_back(fs::relative(File, vpltest::CorpusDir()).string() + ": " + Why);
            continue;
        }
        Peers.push_back(std::move(Q));
    }
    const std::vector<vpltest::ChildResult> Children = vpltest::RunIsolatedBatch(
        Peers.size(), [&](size_t i, std::string& Report) { return OurPages(Peers[i].file, Report); },
        60);
    int Compared = 0, Agreed = 0;
    for (size_t i = 0; i < Peers.size(); ++i) {
        const QpdfFile& Q = Peers[i];
        const std::string Rel = fs::relative(Q.file, vpltest::CorpusDir()).string();
        const vpltest::ChildResult& C = Children[i];
        if (C.outcome != vpltest::ChildOutcome::Ok) {
            Failures.push_back(Rel + ": " + vpltest::ChildOutcomeText(C) + " " +
                               vpltest::OneLine(C.report, 1500));
            continue;
        }
        if (C.report == "load failed\n") {
            Listed.push_back(Rel + ": not loaded [the load corpus test covers loading]");
            continue;
        }
        size_t At = 0;
        for (size_t P = 0; P < Q.pages.size(); ++P) {
            const size_t End = C.report.find('\n', At);
            if (End == std::string::npos) {
                Listed.push_back(Rel + ": page " + std::to_string(P + 1) + " not read by us");
                break;
            }
            int Count = 0;
            size_t Size = 0;
            unsigned long long Hash = 0;
            std::sscanf(C.report.substr(At, End - At).c_str(), "%d %zu %llu", &Count, &Size, &Hash);
            At = End + 1;
            const QpdfPage& Page = Q.pages[P];
            const std::string Where = Rel + " page " + std::to_string(P + 1);
            if (!Page.unusable.empty()) {
                Listed.push_back(Where + ": " + Page.unusable);
                continue;
            }
            ++Compared;
            std::string Diff;
            // Selecting a page without content gives it an empty stream to
            // draw into.
            if (Page.streams == 0 && Count == 1 && Size == 0) {
                ++Agreed;
                continue;
            }
            if (Count != Page.streams)
                Diff = std::to_string(Count) + " streams, qpdf " + std::to_string(Page.streams);
            else if (Size != Page.content.size() || Hash != ContentHash(Page.content))
                Diff = "content of " + std::to_string(Size) + " bytes differs from qpdf's " +
                       std::to_string(Page.content.size());
            if (Diff.empty()) {
                ++Agreed;
                continue;
            }
            const auto Known = kContentKnownFaults.find(Rel);
            if (Known != kContentKnownFaults.end())
                Listed.push_back(Where + ": " + Diff + " [known fault: " + Known->second + "]");
            else if (Q.clean)
                Failures.push_back(Where + ": " + Diff);
            else
                Listed.push_back(Where + ": " + Diff + " [qpdf warns about this file]");
        }
    }
    std::string Summary;
    for (const auto& L : Listed) Summary += "  listed: " + L + "\n";
    std::printf("content streams: %d pages compared, %d agree\n%s", Compared, Agreed,
                Summary.c_str());
    vpltest::CorpusChecked(size_t(Compared));
    std::string All;
    for (const auto& F : Failures) All += F + "\n";
    EXPECT_TRUE(Failures.empty()) << Failures.size() << " pages:\n" << All;
}

namespace {

constexpr int kNormalizeDPI = 72;

// One normalized file: which of its first pages were normalized and which
// of those carry annotations.
struct NormalizeRun {
    fs::path source, result;
    int pages = 0;
    std::vector<bool> normalized, annotated;
};

// The peer that draws a file's pages: pdftoppm, or mutool for a file
// pdftoppm cannot draw within its limit (a form whose field tree doubles at
// every level keeps it walking); both draw the crop box.
enum class Drawer { Pdftoppm, Mutool };

// The peer's renders of the crop boxes of pages 1..Last of File, by page
// (an empty raster where it drew nothing): one process a file. TimedOut
// tells whether the peer ran out of time.
std::vector<vpltest::TRgbRaster> CropBoxRenders(const fs::path& File, int Last, const fs::path& Dir,
                                                Drawer By, bool* TimedOut = nullptr) {
    std::vector<vpltest::TRgbRaster> Out(static_cast<size_t>(Last));
    fs::create_directories(Dir);
    const std::string Dpi = std::to_string(kNormalizeDPI);
    const vpltest::CommandResult Run =
        By == Drawer::Pdftoppm
            ? vpltest::RunCommand({"pdftoppm", "-r", Dpi, "-cropbox", "-png", "-f", "1", "-l",
                                   std::to_string(Last), File.string(), (Dir / "p").string()},
                                  20)
            : vpltest::RunCommand({"mutool", "draw", "-q", "-r", Dpi, "-o",
                                   (Dir / "p-%d.png").string(), File.string(),
                                   "1-" + std::to_string(Last)},
                                  20);
    if (TimedOut) *TimedOut = Run.timedOut;
    std::error_code Ec;
    for (const auto& E : fs::directory_iterator(Dir, Ec)) {
        // p-1.png, p-01.png, ...: the page number after the dash.
        const std::string Name = E.path().stem().string();
        const int Page = std::atoi(Name.c_str() + Name.rfind('-') + 1);
        if (Page < 1 || Page > Last) continue;
        vpltest::TRgbRaster R;
        std::string Error;
        if (vpltest::ReadPngRaster(E.path(), R, &Error)) Out[static_cast<size_t>(Page - 1)] = std::move(R);
    }
    return Out;
}

int NormalizeFile(const NormalizeRun& Run, std::string& Report) {
    velmo::TVelmoPDF L;
    if (!vpltest::LoadFile(L, Run.source).Loaded()) {
        Report = "load failed\n";
        return 0;
    }
    const std::string Subject = Run.source.string();
    const int32_t Pages = std::min(L.PageCount(), kContentPages);
    for (int32_t P = 1; P <= Pages; ++P) {
        L.SelectPage(P);
        const int32_t Annots = L.AnnotationCount();
        Report += std::to_string(L.NormalizePage(1)) + " " + std::to_string(Annots) + "\n";
        vpltest::ErrorCodeAfter(L, "NormalizePage of page " + std::to_string(P), Subject);
    }
    const int32_t Saved = L.SaveToFile(velmo::FileSystemNameToWide(Run.result.string()));
    vpltest::ErrorCodeAfter(L, "SaveToFile", Subject);
    if (Saved != 1) Report = "save failed\n";
    return 0;
}

}  // namespace

TEST(corpus, normalize) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("mutool");
    // Rendering every page twice does not fit the CI budget: every tenth
    // file, chosen by a hash of its path within the corpus, is normalized.
    std::vector<NormalizeRun> Runs;
    vpltest::TempDir Dir;
    for (const fs::path& File : vpltest::CorpusPdfs()) {
        const std::string Rel = fs::relative(File, vpltest::CorpusDir()).string();
        if (ContentHash(Rel) % vpltest::SlowKindStep() != 0) continue;
        NormalizeRun R;
        R.source = File;
        R.result = Dir / (std::to_string(Runs.size()) + ".pdf");
        Runs.push_back(std::move(R));
    }
    ASSERT_FALSE(Runs.empty());
    const std::vector<vpltest::ChildResult> Children = vpltest::RunIsolatedBatch(
        Runs.size(), [&](size_t i, std::string& Report) { return NormalizeFile(Runs[i], Report); },
        60);

    std::vector<std::string> Listed, Failures;
    int Pages = 0, Similar = 0, Annotated = 0;
    for (size_t i = 0; i < Runs.size(); ++i) {
        const NormalizeRun& R = Runs[i];
        const std::string Rel = fs::relative(R.source, vpltest::CorpusDir()).string();
        const vpltest::ChildResult& C = Children[i];
        if (C.outcome != vpltest::ChildOutcome::Ok) {
            Failures.push_back(Rel + ": " + vpltest::ChildOutcomeText(C) + " " +
                               vpltest::OneLine(C.report, 1500));
            continue;
        }
        if (C.report == "load failed\n" || C.report == "save failed\n") {
            Listed.push_back(Rel + ": " + vpltest::OneLine(C.report));
            continue;
        }
        const int Last = int(std::count(C.report.begin(), C.report.end(), '\n'));
        if (Last == 0) continue;
        const std::string Tag = std::to_string(i);
        bool TimedOut = false;
        Drawer By = Drawer::Pdftoppm;
        std::vector<vpltest::TRgbRaster> Before =
            CropBoxRenders(R.source, Last, Dir / ("b" + Tag), By, &TimedOut);
        if (TimedOut) {
            // Both sides go to the peer that draws the file in time.
            By = Drawer::Mutool;
            Before = CropBoxRenders(R.source, Last, Dir / ("m" + Tag), By);
        }
        // Where the peer draws none of the original pages, the result is
        // not drawn either.
        const bool Drawn = std::any_of(Before.begin(), Before.end(),
                                       [](const vpltest::TRgbRaster& B) { return B.width > 0; });
        const std::vector<vpltest::TRgbRaster> After =
            Drawn ? CropBoxRenders(R.result, Last, Dir / ("a" + Tag), By) : Before;
        size_t At = 0;
        for (int P = 1; At < C.report.size(); ++P) {
            const size_t End = C.report.find('\n', At);
            int Done = 0, Annots = 0;
            std::sscanf(C.report.substr(At, End - At).c_str(), "%d %d", &Done, &Annots);
            At = End == std::string::npos ? C.report.size() : End + 1;
            const std::string Where = Rel + " page " + std::to_string(P);
            if (Done != 1) {
                Listed.push_back(Where + ": not normalized (no usable crop box)");
                continue;
            }
            const vpltest::TRgbRaster& B = Before[static_cast<size_t>(P - 1)];
            const vpltest::TRgbRaster& A = After[static_cast<size_t>(P - 1)];
            if (B.width == 0) {
                Listed.push_back(Where + ": the peer does not draw the original");
                continue;
            }
            ++Pages;
            if (Annots > 0) ++Annotated;
            const vpltest::TRenderComparison Cmp = vpltest::CompareRenders(B, A);
            if (Cmp.similar) {
                ++Similar;
                continue;
            }
            const std::string Why = A.width == 0 ? std::string("the peer does not draw the result")
                                                 : vpltest::DescribeComparison(Cmp);
            if (Annots > 0)
                Listed.push_back(Where + " (" + std::to_string(Annots) + " annotations): " + Why);
            else
                Failures.push_back(Where + ": " + Why);
        }
    }
    std::string Summary;
    for (const auto& L : Listed) Summary += "  listed: " + L + "\n";
    std::printf("normalize: %zu files, %d pages compared (%d with annotations), %d similar, rate %.3f\n%s",
                Runs.size(), Pages, Annotated, Similar, Pages ? double(Similar) / Pages : 0.0,
                Summary.c_str());
    vpltest::CorpusChecked(size_t(Pages));
    std::string All;
    for (const auto& F : Failures) All += F + "\n";
    EXPECT_TRUE(Failures.empty()) << Failures.size() << " pages:\n" << All;
}
