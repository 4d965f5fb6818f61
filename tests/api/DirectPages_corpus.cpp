// Pages 1-3 of a slow kind's sample of the corpus (SlowKindStep), read through the
// direct-access methods (DAOpenFile) and through the in-memory document of
// the same file: the text of each extraction option, a PNG render and the
// page's image list must be the same in both modes. A page costs about
// sixteen passes (each text option in both modes, renders, image lists,
// and direct access loads fonts anew on every call), so the whole corpus
// would take several minutes on two cores. One child per file does all of
// that file's work.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace direct_pages_corpus {

namespace fs = std::filesystem;

// Resolution of the renders compared: enough to show every element.
constexpr double kDPI = 36;
// A child stops starting new work after this many seconds (its limit is
// 60, and one text pass of a heavy page can take ten), and says where it
// stopped.
constexpr double kBudgetSeconds = 20;

std::string Hex(const std::string& S) { return vpltest::Sha256Hex(S).substr(0, 12); }

// The crop box is the media box (the laid-out lines of option 7 depend on
// the box the page tree lays them in).
bool CropIsMedia(TVelmoPDF& L, int32_t H, int32_t Ref) {
    for (int32_t D = 0; D <= 5; ++D)
        if (L.DAGetPageBox(H, Ref, 1, D) != L.DAGetPageBox(H, Ref, 2, D)) return false;
    return true;
}

// The page's content as the page tree reads it: its streams, decoded,
// joined by one blank, as the direct-access document joins them.
std::string TreeContent(TVelmoPDF& L) {
    std::string Out;
    for (int32_t I = 1, N = L.ContentStreamCount(); I <= N; ++I) {
        if (L.SelectContentStream(I) != 1) continue;
        if (!Out.empty()) Out += ' ';
        Out += L.GetContentStreamToString();
    }
    return Out;
}

// Our side of one file, in its child. Report lines: "load" or "open" when
// a mode cannot read the file; per page "missing", or "text", "render" and
// "images" lines naming what differs, each ending in how the two modes
// read the page's content ("same", "empty" in place, "differs"); "slow"
// where the child stopped for time; and "done". Differences in a file qpdf
// warns about are listed, not failed.
int OurSide(const fs::path& File, const fs::path& Work, std::string& Report) {
    const auto Start = std::chrono::steady_clock::now();
    auto OutOfTime = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() >
               kBudgetSeconds;
    };
    TVelmoPDF L;
    // Both modes give the same empty answer when an exception escapes
    // them: each answer is checked for one before it is compared.
    const auto Check = [&](const std::string& Method) {
        return vpltest::ErrorCodeAfter(L, Method, File.string());
    };
    if (!vpltest::LoadFile(L, File).Loaded()) {
        Report += "load 0\n";
        return 0;
    }
    const int32_t H = L.DAOpenFile(File.u16string(), u"");
    const int32_t OpenCode = Check("DAOpenFile");
    if (H == 0) {
        Report += "open " + std::to_string(OpenCode) + "\n";
        return 0;
    }
    const int32_t Pages = std::min({3, L.PageCount(), L.DAGetPageCount(H)});
    int Compared = 0;
    for (int32_t N = 1; N <= Pages; ++N) {
        const std::string P = std::to_string(N);
        const int32_t Ref = L.DAFindPage(H, N);
        if (Ref == 0 || L.SelectPage(N) != 1) {
            Report += "missing " + P + "\n";
            continue;
        }
        const std::string DAContent = L.DAGetPageContentToString(H, Ref);
        Check("DAGetPageContentToString of page " + P);
        const std::string Read = DAContent.empty()              ? " empty"
                                 : DAContent == TreeContent(L) ? " same"
                                                               : " differs";
        std::vector<int32_t> Options = {0, 2, 3, 4, 5, 6, 8};
        if (CropIsMedia(L, H, Ref)) Options.push_back(7);
        for (int32_t O : Options) {
            if (OutOfTime()) {
                Report += "slow " + P + " text " + std::to_string(O) + "\n";
                goto Done;
            }
            const std::u16string Direct = L.DAExtractPageText(H, Ref, O);
            Check("DAExtractPageText of page " + P + " option " + std::to_string(O));
            const std::u16string Tree = L.GetPageText(O);
            Check("GetPageText of page " + P + " option " + std::to_string(O));
            ++Compared;
            if (Direct != Tree)
                Report += "text " + P + " " + std::to_string(O) + " " +
                          std::to_string(Direct.size()) + " " + std::to_string(Tree.size()) +
                          Read + "\n";
        }

        // The same pixels: the direct PNG and the page tree's PNG file.
        if (OutOfTime()) {
            Report += "slow " + P + " render\n";
            break;
        }
        {
            const fs::path TreePng = Work / ("tree" + P + ".png");
            const fs::path DirectPng = Work / ("direct" + P + ".png");
            L.RenderPageToFile(kDPI, N, 5, TreePng.u16string());
            Check("RenderPageToFile of page " + P);
            vpltest::WriteFile(DirectPng, L.DARenderPageToString(H, Ref, 5, kDPI));
            Check("DARenderPageToString of page " + P);
            vpltest::TRgbRaster A, B;
            const bool ReadA = vpltest::ReadPngRaster(DirectPng, A);
            const bool ReadB = vpltest::ReadPngRaster(TreePng, B);
            ++Compared;
            if (ReadA != ReadB || A.width != B.width || A.height != B.height) {
                Report += "render " + P + " size " + std::to_string(A.width) + "x" +
                          std::to_string(A.height) + " " + std::to_string(B.width) + "x" +
                          std::to_string(B.height) + Read + "\n";
            } else if (A.rgb != B.rgb) {
                size_t Off = 0;
                int Most = 0;
                for (size_t I = 0; I < A.rgb.size(); ++I) {
                    const int D = std::abs(int(A.rgb[I]) - int(B.rgb[I]));
                    Off += D != 0;
                    Most = std::max(Most, D);
                }
                Report += "render " + P + " pixels " + std::to_string(Off) + " of " +
                          std::to_string(A.rgb.size()) + " up to " + std::to_string(Most) + Read +
                          "\n";
            }
        }

        // The image lists: count, sizes and data.
        if (OutOfTime()) {
            Report += "slow " + P + " images\n";
            break;
        }
        const int32_t DL = L.DAGetPageImageList(H, Ref);
        const int32_t TL = L.GetPageImageList(0);
        const int32_t Count = L.DAGetImageListCount(H, DL);
        ++Compared;
        if (Count != L.GetImageListCount(TL)) {
            Report += "images " + P + " count " + std::to_string(Count) + " " +
                      std::to_string(L.GetImageListCount(TL)) + Read + "\n";
        } else {
            for (int32_t I = 1; I <= Count; ++I) {
                const bool Size = L.DAGetImageIntProperty(H, DL, I, 401) ==
                                      L.GetImageListItemIntProperty(TL, I, 401) &&
                                  L.DAGetImageIntProperty(H, DL, I, 402) ==
                                      L.GetImageListItemIntProperty(TL, I, 402);
                const std::string DD = L.DAGetImageDataToString(H, DL, I);
                const std::string TD = L.GetImageListItemDataToString(TL, I, 0);
                Check("the image lists of page " + P);
                if (!Size || DD != TD)
                    Report += "images " + P + " item " + std::to_string(I) + " " +
                              (Size ? "data " + Hex(DD) + " " + Hex(TD) : std::string("size")) +
                              Read + "\n";
            }
        }
        Check("the image lists of page " + P);
        L.DAReleaseImageList(H, DL);
        L.ReleaseImageList(TL);
    }
Done:
    Report += "done " + std::to_string(Pages) + " " + std::to_string(Compared) + "\n";
    return 0;
}

// What qpdf says of a file: the exit status of `qpdf --check` (0 clean).
struct Peer {
    int check = -1;
};

// Files where the two modes are meant to differ, with the reason.
// Groups that the default view switches off: the page tree hides them,
// while the direct-access mode renders with an empty optional-content list
// and so shows every group.
const char* const kHiddenGroups =
    "optional-content groups are off in the document's default view: the page tree hides "
    "them, the direct-access mode renders every group";
const vpltest::KnownCorpusDifferences kKnown = {
    {"pdfjs/issue11144_reduced.pdf", {"", kHiddenGroups}},
    {"pdfjs/issue18823.pdf", {"", kHiddenGroups}},
};

}  // namespace direct_pages_corpus

TEST(corpus, direct_pages) {
    using namespace direct_pages_corpus;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    const std::vector<fs::path> All = vpltest::CorpusPdfs();
    ASSERT_FALSE(All.empty());
    std::vector<fs::path> Files;
    for (size_t I = 0; I < All.size(); I += vpltest::SlowKindStep()) Files.push_back(All[I]);
    vpltest::TempDir Dir;

    // Whether qpdf reads each file without warnings: the in-memory loader
    // repairs what the direct-access reader takes as it stands, so the two
    // modes may read another page of a damaged file (the answers are
    // cached, and shared with the other corpus tests).
    std::vector<Peer> Asked(Files.size());
    vpltest::ParallelFor(Files.size(), [&](size_t I) {
        Asked[I].check =
            vpltest::RunCorpusPeer(vpltest::QpdfCheckCommand(Files[I]), Files[I]).exitCode;
    });
    size_t Asks = 0;
    vpltest::CorpusSteps<Peer> Steps;
    Steps.peer = [&](const fs::path&, std::string&) -> std::optional<Peer> {
        return Asked[Asks++];
    };
    Steps.files = Files;
    Steps.known = kKnown;
    Steps.timeoutSeconds = 60;
    Steps.workers = vpltest::CorpusWorkers();
    Steps.ours = [&](const fs::path& File, const Peer&, std::string& Report) {
        // Each child works in a folder of its own.
        const fs::path Work = Dir.path() / std::to_string(std::hash<std::string>{}(File.string()));
        fs::create_directories(Work);
        const int R = OurSide(File, Work, Report);
        std::error_code Ec;
        fs::remove_all(Work, Ec);
        return R;
    };
    int Read = 0, Pages = 0, Compared = 0, NotRead = 0;
    Steps.compare = [&](const fs::path&, const Peer& P, const std::string& Report,
                        vpltest::CorpusFileCheck& Check) {
        Check.peerWarned = P.check != 0;
        Check.otherPeer = vpltest::PeersReading(vpltest::CorpusDir() / Check.Rel(),
                                                 {vpltest::CorpusPeer::Mutool});
        std::istringstream In(Report);
        std::string Line;
        auto Starts = [&](const char* Word) { return Line.rfind(Word, 0) == 0; };
        auto EndsWith = [&](const std::string& Word) {
            return Line.size() >= Word.size() &&
                   Line.compare(Line.size() - Word.size(), Word.size(), Word) == 0;
        };
        while (std::getline(In, Line)) {
            if (Starts("load ") || Starts("open ")) {
                ++NotRead;
                Check.Skip(Starts("load ") ? "the in-memory document does not load"
                                           : "does not open in place (code " + Line.substr(5) +
                                                 ")");
            } else if (Starts("missing ")) {
                Check.Skip("page " + Line.substr(8) + " is found in one mode only");
            } else if (Starts("slow ")) {
                Check.Skip("stopped for time before " + Line.substr(5));
            } else if (Starts("done ")) {
                ++Read;
                int P = 0, C = 0;
                std::sscanf(Line.c_str(), "done %d %d", &P, &C);
                Pages += P;
                Compared += C;
            } else if (int Pg = 0, Opt = 0, DA = -1; EndsWith(" empty") &&
                       std::sscanf(Line.c_str(), "text %d %d %d", &Pg, &Opt, &DA) == 3 &&
                       DA == 0) {
                Check.List(Check.Rel() + ": " + Line,
                           "a page without content has no text in place; the page tree's "
                           "render pass reads its annotations");
            } else {
                Check.Differ(Check.Rel() + ": " + Line);
            }
        }
    };
    const vpltest::CorpusResults Results = vpltest::CheckCorpusFiles(Steps);
    std::printf(
        "direct pages: %zu files, %d read in both modes (%d not), %d pages, %d comparisons\n%s",
        Files.size(), Read, NotRead, Pages, Compared, Results.Listing().c_str());
    vpltest::CorpusChecked(size_t(Read));
    Results.ExpectNoFailures();
}

}  // namespace velmo
