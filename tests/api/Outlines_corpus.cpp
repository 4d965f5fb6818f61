// The outline of every corpus file through the public class against
// `qpdf --json --json-key=outlines`: the items by index and by the
// first/next/child walk, in order, with their titles and object numbers,
// and the page of every item qpdf resolves to one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "platform/files/WideFile.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Files where our outline differs from qpdf through a fault outside the
// outline code, each with the line as the test words it and the fault; they
// are listed, not failed, until it is mended. None is known today.
const vpltest::KnownCorpusDifferences kKnownOutlineFaults = {};

using JValue = vpltest::JsonValue;

// One item as listed: nesting depth (top level 0), object number, title in
// UTF-8 and page (0: none).
struct Item {
    int depth = 0, obj = 0, page = 0;
    std::string title;
};

std::string Hex(std::string_view S) {
    static const char* D = "0123456789abcdef";
    std::string H;
    for (unsigned char c : S) H += D[c >> 4], H += D[c & 15];
    return H.empty() ? "-" : H;
}

std::string Unhex(std::string_view H) {
    if (H == "-") return {};
    std::string S;
    for (size_t i = 0; i + 1 < H.size(); i += 2) S += char(std::stoi(std::string(H.substr(i, 2)), nullptr, 16));
    return S;
}

std::string ToUtf8(const std::u16string& W) {
    std::string Out;
    for (size_t i = 0; i < W.size(); ++i) {
        uint32_t C = W[i];
        if (C >= 0xD800 && C < 0xDC00 && i + 1 < W.size() && W[i + 1] >= 0xDC00 && W[i + 1] < 0xE000)
            C = 0x10000 + ((C - 0xD800) << 10) + (W[++i] - 0xDC00);
        if (C < 0x80) Out += char(C);
        else if (C < 0x800) Out += char(0xC0 | (C >> 6)), Out += char(0x80 | (C & 0x3F));
        else if (C < 0x10000)
            Out += char(0xE0 | (C >> 12)), Out += char(0x80 | ((C >> 6) & 0x3F)),
                Out += char(0x80 | (C & 0x3F));
        else
            Out += char(0xF0 | (C >> 18)), Out += char(0x80 | ((C >> 12) & 0x3F)),
                Out += char(0x80 | ((C >> 6) & 0x3F)), Out += char(0x80 | (C & 0x3F));
    }
    return Out;
}

// qpdf's items in pre-order (an explicit stack: the listing may nest
// deeply).
bool QpdfItems(const std::string& Json, std::vector<Item>& Out) {
    JValue Root;
    if (!vpltest::ParseJson(Json, Root)) return false;
    const JValue* List = Root.Get("outlines");
    if (List == nullptr || List->kind != JValue::Array) return false;
    struct Level {
        const JValue* list;
        size_t next;
        int depth;
    };
    std::vector<Level> Stack{{List, 0, 0}};
    while (!Stack.empty()) {
        Level& L = Stack.back();
        if (L.next >= L.list->items.size()) {
            Stack.pop_back();
            continue;
        }
        const JValue& V = L.list->items[L.next++];
        const int Depth = L.depth;
        Item I;
        I.depth = Depth;
        if (const JValue* O = V.Get("object")) I.obj = std::atoi(O->text.c_str());
        if (const JValue* T = V.Get("title")) I.title = T->text;
        if (const JValue* P = V.Get("destpageposfrom1"); P && P->kind == JValue::Number)
            I.page = int(P->number);
        Out.push_back(I);
        if (const JValue* K = V.Get("kids"); K && K->kind == JValue::Array && !K->items.empty())
            Stack.push_back({K, 0, Depth + 1});
    }
    return true;
}

// Our items, as report lines "I obj page title" (by index) and
// "W depth obj title" (by the walk).
int OurItems(const fs::path& File, std::string& Report) {
    velmo::TVelmoPDF L;
    if (!vpltest::LoadFile(L, File).Loaded()) {
        Report = "load failed\n";
        return 0;
    }
    const int32_t Count = L.OutlineCount();
    for (int32_t i = 1; i <= Count; ++i) {
        const int32_t ID = L.GetOutlineID(i);
        Report += "I " + std::to_string(L.GetOutlineObjectNumber(ID)) + " " +
                  std::to_string(L.GetOutlinePage(ID)) + " " + Hex(ToUtf8(L.OutlineTitle(ID))) +
                  "\n";
        vpltest::ErrorCodeAfter(L, "reading outline item " + std::to_string(i), File.string());
    }
    struct Level {
        int32_t id;
        int depth;
    };
    std::vector<Level> Stack;
    std::unordered_set<int32_t> Seen;
    if (int32_t First = L.GetFirstOutline()) Stack.push_back({First, 0});
    while (!Stack.empty()) {
        const Level Top = Stack.back();
        Stack.pop_back();
        if (!Seen.insert(L.GetOutlineObjectNumber(Top.id)).second) continue;
        Report += "W " + std::to_string(Top.depth) + " " +
                  std::to_string(L.GetOutlineObjectNumber(Top.id)) + " " +
                  Hex(ToUtf8(L.OutlineTitle(Top.id))) + "\n";
        // Next sibling below the first child, so the child comes out first.
        if (int32_t Next = L.GetNextOutline(Top.id)) Stack.push_back({Next, Top.depth});
        if (int32_t Child = L.GetFirstChildOutline(Top.id)) Stack.push_back({Child, Top.depth + 1});
        vpltest::ErrorCodeAfter(L, "walking the outline", File.string());
    }
    return 0;
}

std::string Describe(const Item& I) {
    return "obj " + std::to_string(I.obj) + " '" + I.title + "'";
}

// The first difference of two lists of items, empty when they agree.
std::string FirstDifference(const std::vector<Item>& Ours, const std::vector<Item>& Theirs,
                            bool Depths, const char* What) {
    const size_t N = std::min(Ours.size(), Theirs.size());
    for (size_t i = 0; i < N; ++i) {
        const Item& A = Ours[i];
        const Item& B = Theirs[i];
        if (A.obj != B.obj || A.title != B.title || (Depths && A.depth != B.depth))
            return std::string(What) + " item " + std::to_string(i + 1) + ": " + Describe(A) +
                   (Depths ? " depth " + std::to_string(A.depth) : "") + ", qpdf " + Describe(B) +
                   (Depths ? " depth " + std::to_string(B.depth) : "");
    }
    if (Ours.size() != Theirs.size())
        return std::string(What) + ": " + std::to_string(Ours.size()) + " items, qpdf " +
               std::to_string(Theirs.size());
    return {};
}

}  // namespace

TEST(corpus, outlines) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    struct Peer {
        bool clean = false;
        std::vector<Item> items;
    };
    vpltest::CorpusSteps<Peer> Steps;
    Steps.files = vpltest::CorpusPdfs();
    ASSERT_FALSE(Steps.files.empty());
    Steps.known = kKnownOutlineFaults;
    // A file qpdf cannot read is left out without a note.
    Steps.peer = [](const fs::path& File, std::string& Note) -> std::optional<Peer> {
        const vpltest::CommandResult R =
            vpltest::RunCorpusPeer(vpltest::QpdfOutlinesJsonCommand(File), File);
        if (R.exitCode != 0 && R.exitCode != 3) return std::nullopt;
        Peer P;
        P.clean = R.exitCode == 0;
        if (!QpdfItems(R.out, P.items)) {
            Note = "qpdf's listing not understood";
            return std::nullopt;
        }
        return P;
    };
    Steps.ours = [](const fs::path& File, const Peer&, std::string& Report) {
        return OurItems(File, Report);
    };
    int Compared = 0, WithOutlines = 0, Pages = 0;
    Steps.compare = [&](const fs::path&, const Peer& P, const std::string& Report,
                        vpltest::CorpusFileCheck& Check) {
        const std::string& Rel = Check.Rel();
        Check.peerWarned = !P.clean;
        Check.otherPeer = vpltest::PeersReading(vpltest::CorpusDir() / Check.Rel(),
                                                 {vpltest::CorpusPeer::Mutool, vpltest::CorpusPeer::Pdfinfo});
        if (Report == "load failed\n") {
            Check.List(Rel + ": not loaded", "the load corpus test covers loading");
            return;
        }
        std::vector<Item> ByIndex, ByWalk;
        size_t At = 0;
        while (At < Report.size()) {
            const size_t End = Report.find('\n', At);
            const std::string Line = Report.substr(At, End - At);
            At = End == std::string::npos ? Report.size() : End + 1;
            char Kind = 0;
            int A = 0, B = 0;
            char Title[1 << 12];
            Title[0] = 0;
            if (Line.size() > 4000) continue;
            if (std::sscanf(Line.c_str(), "%c %d %d %4095s", &Kind, &A, &B, Title) != 4) continue;
            Item I;
            if (Kind == 'I')
                I.obj = A, I.page = B;
            else
                I.depth = A, I.obj = B;
            I.title = Unhex(Title);
            (Kind == 'I' ? ByIndex : ByWalk).push_back(I);
        }
        if (P.items.empty() && ByIndex.empty() && ByWalk.empty()) return;
        ++Compared;
        if (!P.items.empty()) ++WithOutlines;
        if (std::string D = FirstDifference(ByIndex, P.items, false, "by index"); !D.empty())
            Check.Differ(Rel + ": " + D);
        if (std::string D = FirstDifference(ByWalk, P.items, true, "by walk"); !D.empty())
            Check.Differ(Rel + ": " + D);
        if (ByIndex.size() == P.items.size())
            for (size_t k = 0; k < ByIndex.size(); ++k) {
                if (P.items[k].page == 0) continue;  // qpdf names no page
                ++Pages;
                if (ByIndex[k].page != P.items[k].page) {
                    Check.Differ(Rel + ": page of " + Describe(P.items[k]) + ": " +
                                 std::to_string(ByIndex[k].page) + ", qpdf " +
                                 std::to_string(P.items[k].page));
                    break;
                }
            }
    };
    const vpltest::CorpusResults Results = vpltest::CheckCorpusFiles(Steps);
    std::printf("outlines: %d files compared, %d with outlines, %d pages compared\n%s", Compared,
                WithOutlines, Pages, Results.Listing().c_str());
    vpltest::CorpusChecked(size_t(WithOutlines));
    Results.ExpectNoFailures();
}
