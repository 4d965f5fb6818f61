// Corpus files read in place through the direct-access methods: every file
// qpdf checks without warnings opens; its page count, the content of its
// first three pages and every object qpdf lists in use read as qpdf reads
// them; a whole rewrite passes qpdf's check with the same pages; a new page
// appended as an update keeps the old bytes and adds exactly one page.
// Files qpdf warns about are run too: they open as the in-memory loader
// opens them (those that do not are listed with the reason), and a rewrite
// that succeeds has every page qpdf finds in the file. No rewrite writes an
// object as null where qpdf reads one in the file.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/api/NullObjectChecks.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/SavedFileKey.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace direct_access_corpus {

namespace fs = std::filesystem;

// What qpdf says of one original file.
struct Peer {
    int check = -1;  // exit status of `qpdf --check`: 0 clean, 3 warnings, 2 refused
    int pages = -1;
    // Digest of pages 1-3's decoded content streams joined by one blank;
    // empty where qpdf gave none.
    std::vector<std::string> content;
    std::vector<int> inUse;  // objects the cross-reference lists as in use
    std::string digest;      // of the file's bytes
    size_t index = 0;        // in the list of files
    fs::path saved, appended;
};

std::string Base64Decode(std::string_view In) {
    std::string Out;
    uint32_t Acc = 0;
    int Bits = 0;
    for (char C : In) {
        int V;
        if (C >= 'A' && C <= 'Z')
            V = C - 'A';
        else if (C >= 'a' && C <= 'z')
            V = C - 'a' + 26;
        else if (C >= '0' && C <= '9')
            V = C - '0' + 52;
        else if (C == '+')
            V = 62;
        else if (C == '/')
            V = 63;
        else
            continue;
        Acc = (Acc << 6) | uint32_t(V);
        Bits += 6;
        if (Bits >= 8) {
            Bits -= 8;
            Out += char((Acc >> Bits) & 0xFF);
        }
    }
    return Out;
}

// The decoded data of the streams in qpdf's JSON listing, by object number;
// a stream qpdf could not decode (its dictionary keeps /Filter) is left out.
std::map<int, std::string> JsonStreams(const std::string& Json) {
    std::map<int, std::string> Out;
    size_t At = 0;
    while ((At = Json.find("\"obj:", At)) != std::string::npos) {
        At += 5;
        const int Num = std::atoi(Json.c_str() + At);
        const size_t Next = Json.find("\"obj:", At);
        const std::string_view Body = std::string_view(Json).substr(
            At, Next == std::string::npos ? std::string::npos : Next - At);
        const size_t Data = Body.find("\"data\": \"");
        if (Data == std::string_view::npos || Body.find("\"/Filter\"") != std::string_view::npos)
            continue;
        const size_t From = Data + 9, To = Body.find('"', From);
        if (To == std::string_view::npos) continue;
        Out[Num] = Base64Decode(Body.substr(From, To - From));
    }
    return Out;
}

// qpdf's answers for one file, each a cached run on the original.
Peer AskQpdf(const fs::path& File) {
    Peer P;
    const std::string Name = File.string();
    P.check = vpltest::RunCorpusPeer(vpltest::QpdfCheckCommand(File), File).exitCode;
    P.digest = vpltest::FileContentDigest(File);
    if (P.check == 3) {
        const auto N = vpltest::CachedToolRun({"qpdf", "--show-npages", Name}, 300, {File});
        if (N.exitCode == 0 || N.exitCode == 3) P.pages = std::atoi(N.out.c_str());
    }
    if (P.check != 0) return P;
    const auto Listing = vpltest::RunCorpusPeer(vpltest::QpdfShowPagesXrefCommand(File), File);
    if (Listing.exitCode != 0) return P;
    // "page 1: 6 0 R", then "    38 0 R" for each content stream; and
    // "12/0: uncompressed; ..." or "13/0: compressed; ..." of the table.
    std::vector<std::vector<int>> Streams;
    std::istringstream In(Listing.out);
    std::string Line;
    P.pages = 0;
    while (std::getline(In, Line)) {
        if (Line.rfind("page ", 0) == 0) {
            ++P.pages;
            if (P.pages <= 3) Streams.emplace_back();
        } else if (Line.rfind("    ", 0) == 0 && P.pages >= 1 && P.pages <= 3) {
            Streams.back().push_back(std::atoi(Line.c_str() + 4));
        } else if (!Line.empty() && std::isdigit(uint8_t(Line[0])) &&
                   (Line.find(": uncompressed;") != std::string::npos ||
                    Line.find(": compressed;") != std::string::npos)) {
            P.inUse.push_back(std::atoi(Line.c_str()));
        }
    }
    std::vector<std::string> Argv = {"qpdf", "--json=2", "--json-key=qpdf",
                                     "--json-stream-data=inline", "--decode-level=generalized"};
    bool Any = false;
    for (const auto& Page : Streams)
        for (int Num : Page) {
            Argv.push_back("--json-object=" + std::to_string(Num));
            Any = true;
        }
    Argv.push_back(Name);
    std::map<int, std::string> Data;
    if (Any) {
        const auto Json = vpltest::CachedToolRun(Argv, 300, {File});
        if (Json.exitCode == 0) Data = JsonStreams(Json.out);
    }
    for (const auto& Page : Streams) {
        std::string Joined;
        bool Known = true;
        for (size_t K = 0; K < Page.size(); ++K) {
            const auto It = Data.find(Page[K]);
            if (It == Data.end()) {
                Known = false;
                break;
            }
            if (K > 0) Joined += ' ';
            Joined += It->second;
        }
        P.content.push_back(Known ? vpltest::Sha256Hex(Joined) : std::string());
    }
    return P;
}

const char* OpenProblem(int32_t Code) {
    switch (Code) {
        case 401:
            return "CouldNotOpen";
        case 404:
            return "BadPassword";
        case 409:
            return "BadStructure";
        case 411:
            return "FileNotFound";
        default:
            return "no stated reason";
    }
}

// The objects of a rewrite (numbered as in the file) written as null where
// qpdf reads an object in the file: "n1 n2 ...", empty when there is none.
std::string NullsWritten(const fs::path& File, const fs::path& Out) {
    const std::vector<int> Nulls = vpltest::NullObjectNumbers(vpltest::ReadFile(Out));
    if (Nulls.empty()) return {};
    const std::map<int, bool> Read = vpltest::QpdfObjectsNull(File);
    std::string S;
    for (int N : Nulls)
        if (const auto It = Read.find(N); It != Read.end() && !It->second)
            S += (S.empty() ? "" : " ") + std::to_string(N);
    return S;
}

// `qpdf --check --show-npages` of one of our outputs: "status pages" and,
// when it is not clean, its first lines.
// The answer is kept by the output's bytes but for its file identifier,
// which the library draws anew for every file it writes and qpdf's answer
// does not show (the modification date is fixed through the information
// call): an output that comes out as before is not read again.
std::string CheckOutput(const fs::path& Out) {
    const std::string Key =
        vpltest::SavedFileKey(Out, {}, vpltest::FileIdStrings(vpltest::ReadFile(Out)));
    const auto R = vpltest::CachedToolRun({"qpdf", "--check", "--show-npages", Out.string()}, 120,
                                          {Out}, 0, {Key});
    int Pages = -1;
    std::istringstream In(R.out);
    std::string Line;
    while (std::getline(In, Line))
        if (!Line.empty() &&
            std::all_of(Line.begin(), Line.end(), [](char C) { return std::isdigit(uint8_t(C)); }))
            Pages = std::atoi(Line.c_str());
    std::string S = std::to_string(R.exitCode) + " " + std::to_string(Pages);
    if (R.exitCode != 0) S += " " + vpltest::OneLine(R.err + " " + R.out, 400);
    return S;
}

// The modification date of our outputs.
const std::u16string kFixedDate = u"D:20260101000000Z";

// Our side of one file, in its child: everything read, rewritten and
// appended to. The outputs of a file qpdf checks cleanly stay for qpdf,
// which reads them once every child has finished.
int OurSide(const fs::path& File, const Peer& P, std::string& Report) {
    const bool Clean = P.check == 0;
    const std::string Subject = File.string();
    TVelmoPDF L;
    const int32_t H = L.DAOpenFileReadOnly(File.u16string(), u"");
    const int32_t OpenCode = vpltest::ErrorCodeAfter(L, "DAOpenFileReadOnly", Subject);
    if (H == 0) {
        Report += "open 0 " + std::string(OpenProblem(OpenCode)) + "\n";
        // Whether the in-memory loader opens it (and so should this mode).
        TVelmoPDF M;
        Report += "memory " + std::to_string(vpltest::LoadFile(M, File).Loaded()) + "\n";
        return 0;
    }
    const int32_t Count = L.DAGetPageCount(H);
    Report += "pages " + std::to_string(Count) + "\n";
    int32_t Found = 0;
    for (int32_t N = 1; N <= Count; ++N) {
        const int32_t Ref = L.DAFindPage(H, N);
        if (Ref == 0) continue;
        ++Found;
        if (N <= 3) {
            const std::string C = L.DAGetPageContentToString(H, Ref);
            Report += "content " + std::to_string(N) + " " + vpltest::Sha256Hex(C) + " " +
                      std::to_string(C.size()) + "\n";
            vpltest::ErrorCodeAfter(L, "DAGetPageContentToString of page " + std::to_string(N),
                                    Subject);
        }
    }
    Report += "found " + std::to_string(Found) + "\n";
    // The objects qpdf lists in use; of a file qpdf warns about, every
    // number the file's table holds (for crashes only).
    std::vector<int> Objects = P.inUse;
    if (!Clean)
        for (int32_t N = 1, Max = L.DAGetObjectCount(H); N <= Max; ++N) Objects.push_back(N);
    int Unparsed = 0;
    for (int N : Objects) {
        if (L.DAGetObjectToString(H, N).empty() && Clean && ++Unparsed <= 5)
            Report += "unparsed " + std::to_string(N) + "\n";
        vpltest::ErrorCodeAfter(L, "DAGetObjectToString of object " + std::to_string(N), Subject);
    }
    Report += "unparsedcount " + std::to_string(Unparsed) + "\n";

    // A fixed modification date, as any caller may set it, instead of the
    // time of the save (see CheckOutput).
    L.DASetInformation(H, u"ModDate", kFixedDate);
    const int32_t Saved = L.DASaveAsFile(H, P.saved.u16string());
    Report += "save " + std::to_string(Saved) + " " +
              std::to_string(vpltest::ErrorCodeAfter(L, "DASaveAsFile", Subject)) + "\n";
    std::error_code Ec;

    // An update of one new page, on a copy.
    fs::copy_file(File, P.appended, fs::copy_options::overwrite_existing, Ec);
    if (Ec) return 1;
    const uint64_t Size = fs::file_size(File);
    const int32_t A = L.DAOpenFile(P.appended.u16string(), u"");
    const int32_t ReopenCode = vpltest::ErrorCodeAfter(L, "DAOpenFile of a copy", Subject);
    if (A == 0) {
        Report += "reopen " + std::string(OpenProblem(ReopenCode)) + "\n";
    } else {
        L.DASetInformation(A, u"ModDate", kFixedDate);
        Report += "newpage " + std::to_string(L.DANewPage(A) != 0 ? 1 : 0) + "\n";
        const int32_t Appended = L.DAAppendFile(A);
        vpltest::ErrorCodeAfter(L, "DANewPage and DAAppendFile", Subject);
        Report += "append " + std::to_string(Appended) + "\n";
        if (Appended == 1) {
            const std::string After = vpltest::ReadFile(P.appended);
            Report += "prefix " +
                      std::to_string(After.size() > Size &&
                                             vpltest::Sha256Hex(std::string_view(After).substr(
                                                 0, Size)) == P.digest
                                         ? 1
                                         : 0) +
                      "\n";
        }
    }
    if (!Clean || A == 0) fs::remove(P.appended, Ec);
    return 0;
}

std::vector<std::string> Fields(const std::string& S) {
    std::istringstream In(S);
    std::vector<std::string> Out;
    std::string W;
    while (In >> W) Out.push_back(W);
    return Out;
}

// Files where our result differs from qpdf's and ours is the better one.
const vpltest::KnownCorpusDifferences kKnown = {
    {"qpdf/issue-1688b.pdf",
     {"qpdf/issue-1688b.pdf: page 1: content differs from qpdf's (0 bytes)",
      "the content stream's predictor asks for rows of 536,870,913 samples and its data holds "
      "only one row's filter byte: no sample is there, so the content is empty; qpdf hands the "
      "filter byte on as one NUL byte of content"}},
};

}  // namespace direct_access_corpus

TEST(corpus, direct_access) {
    using namespace direct_access_corpus;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    const std::vector<fs::path> Files = vpltest::CorpusPdfs();
    ASSERT_FALSE(Files.empty());
    vpltest::TempDir Dir;

    // qpdf's answers, asked on several threads (each cached) before the
    // children are forked: they inherit the files' digests.
    std::vector<Peer> Asked(Files.size());
    vpltest::ParallelFor(Files.size(), [&](size_t I) { Asked[I] = AskQpdf(Files[I]); });
    for (size_t I = 0; I < Files.size(); ++I) {
        Asked[I].index = I;
        Asked[I].saved = Dir / (std::to_string(I) + "-saved.pdf");
        Asked[I].appended = Dir / (std::to_string(I) + "-appended.pdf");
    }

    vpltest::CorpusSteps<Peer> Steps;
    Steps.files = Files;
    Steps.known = kKnown;
    Steps.timeoutSeconds = 60;
    Steps.workers = vpltest::CorpusWorkers();
    size_t Asks = 0;
    Steps.peer = [&](const fs::path&, std::string&) -> std::optional<Peer> {
        return Asked[Asks++];
    };
    Steps.ours = [](const fs::path& File, const Peer& P, std::string& Report) {
        return OurSide(File, P, Report);
    };
    int Clean = 0, Opened = 0, Compared = 0, Objects = 0, Rewritten = 0, Appended = 0;
    std::map<std::string, int> NotOpened;
    // qpdf's check of each output left, run on several threads before the
    // first compare (every child has finished then), each output removed
    // once read.
    std::vector<std::string> SaveCheck(Files.size()), AppendCheck(Files.size()),
        SaveNulls(Files.size());
    bool Checked = false;
    auto CheckOutputs = [&] {
        Checked = true;
        vpltest::ParallelFor(Files.size(), [&](size_t I) {
            std::error_code Ec;
            for (auto [Out, Into] : {std::pair{Asked[I].saved, &SaveCheck[I]},
                                     std::pair{Asked[I].appended, &AppendCheck[I]}})
                if (fs::exists(Out, Ec)) {
                    *Into = CheckOutput(Out);
                    if (Into == &SaveCheck[I]) SaveNulls[I] = NullsWritten(Files[I], Out);
                    fs::remove(Out, Ec);
                }
        });
    };
    Steps.compare = [&](const fs::path&, const Peer& P, const std::string& Report,
                        vpltest::CorpusFileCheck& Check) {
        if (!Checked) CheckOutputs();
        const size_t I = P.index;
        const std::string& Rel = Check.Rel();
        const bool IsClean = P.check == 0;
        Clean += IsClean;
        std::multimap<std::string, std::string> Lines;
        {
            std::istringstream In(Report);
            std::string Line;
            while (std::getline(In, Line)) {
                const size_t Sp = Line.find(' ');
                Lines.emplace(Line.substr(0, Sp),
                              Sp == std::string::npos ? "" : Line.substr(Sp + 1));
            }
        }
        auto Get = [&](const std::string& Key) {
            const auto It = Lines.find(Key);
            return It == Lines.end() ? std::string() : It->second;
        };
        if (Lines.count("open")) {
            const std::string Problem = Get("open").substr(2);
            ++NotOpened[Problem];
            // A file qpdf opens with warnings opens here when the in-memory
            // loader opens it.
            if (IsClean || (P.check == 3 && Get("memory") == "1"))
                Check.Differ(Rel + ": does not open (" + Problem + ")" +
                             (IsClean ? "" : ", where the in-memory loader opens it"));
            else
                Check.List(Rel + ": does not open (" + Problem + ")",
                           "qpdf --check exit " + std::to_string(P.check));
            return;
        }
        ++Opened;
        const auto Save = Fields(Get("save"));
        const bool SaveOk = !Save.empty() && Save[0] == "1";
        if (SaveOk && !SaveNulls[I].empty())
            Check.Differ(Rel + ": the rewrite writes null for objects " + SaveNulls[I] +
                         " that qpdf reads in the file");
        if (!IsClean) {
            // Opened although qpdf warns: a rewrite that succeeds keeps
            // every page qpdf finds.
            const auto C = Fields(SaveCheck[I]);
            if (SaveOk && P.pages > 0 && (C.size() < 2 || std::atoi(C[1].c_str()) < P.pages))
                Check.Differ(Rel + ": the rewrite succeeded with fewer pages than the file's " +
                             std::to_string(P.pages) + " (qpdf --check " + SaveCheck[I] + ")");
            return;
        }
        const int Pages = std::atoi(Get("pages").c_str());
        if (Pages != P.pages)
            Check.Differ(Rel + ": " + std::to_string(Pages) + " pages, qpdf reads " +
                         std::to_string(P.pages));
        if (Get("found") != std::to_string(Pages))
            Check.Differ(Rel + ": " + Get("found") + " of " + std::to_string(Pages) +
                         " pages found");
        const auto [CB, CE] = Lines.equal_range("content");
        for (auto It = CB; It != CE; ++It) {
            const auto F = Fields(It->second);
            const size_t N = size_t(std::atoi(F[0].c_str()));
            if (N < 1 || N > P.content.size() || P.content[N - 1].empty()) continue;
            ++Compared;
            if (F[1] != P.content[N - 1])
                Check.Differ(Rel + ": page " + F[0] + ": content differs from qpdf's (" + F[2] +
                             " bytes)");
        }
        const auto [UB, UE] = Lines.equal_range("unparsed");
        for (auto It = UB; It != UE; ++It)
            Check.Differ(Rel + ": object " + It->second + " in use does not parse");
        if (std::atoi(Get("unparsedcount").c_str()) > 5)
            Check.Differ(Rel + ": " + Get("unparsedcount") + " objects in use do not parse");
        Objects += int(P.inUse.size());
        if (!SaveOk) {
            Check.Differ(Rel + ": DASaveAsFile failed (" + Get("save") + ")");
        } else {
            ++Rewritten;
            const auto C = Fields(SaveCheck[I]);
            if (C.size() < 2 || C[0] != "0" || C[1] != std::to_string(P.pages))
                Check.Differ(Rel + ": the rewrite: qpdf --check " + SaveCheck[I] +
                             " (expected 0 and " + std::to_string(P.pages) + " pages)");
        }
        if (Lines.count("reopen")) {
            Check.Differ(Rel + ": the copy does not open for writing (" + Get("reopen") + ")");
            return;
        }
        if (Get("newpage") != "1") Check.Differ(Rel + ": DANewPage failed");
        const std::string App = Get("append");
        if (App == "3") {
            Check.List(Rel + ": no update appended", "data before the header");
            return;
        }
        if (App != "1") {
            Check.Differ(Rel + ": DAAppendFile gave " + App);
            return;
        }
        ++Appended;
        if (Get("prefix") != "1") Check.Differ(Rel + ": the update changed the old bytes");
        const auto C = Fields(AppendCheck[I]);
        if (C.size() < 2 || C[0] != "0" || C[1] != std::to_string(P.pages + 1))
            Check.Differ(Rel + ": the update: qpdf --check " + AppendCheck[I] +
                         " (expected 0 and " + std::to_string(P.pages + 1) + " pages)");
    };
    const vpltest::CorpusResults Results = vpltest::CheckCorpusFiles(Steps);
    std::string Problems;
    for (const auto& [Problem, N] : NotOpened) Problems += " " + Problem + " " + std::to_string(N);
    std::printf(
        "direct access: %zu files, %d clean for qpdf, %d opened, not opened:%s; %d pages' contents "
        "and %d objects compared, %d rewritten, %d appended to\n%s",
        Files.size(), Clean, Opened, Problems.empty() ? " none" : Problems.c_str(), Compared,
        Objects, Rewritten, Appended, Results.Listing().c_str());
    vpltest::CorpusChecked(size_t(Opened));
    EXPECT_GT(Rewritten, 0);
    EXPECT_GT(Appended, 0);
    Results.ExpectNoFailures();
}

}  // namespace velmo
