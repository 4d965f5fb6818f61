// Every annotation of every page of every corpus file through the public
// class, against the page's /Annots as qpdf's JSON shows it: the count and
// the tagged properties read from each dictionary by this test; and the web
// addresses pdfinfo lists per page against the links' addresses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "core/TextStrings.h"
#include "core/Unicode.h"
#include "platform/files/WideFile.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

// Named, so that nothing here meets the helpers of other files batched
// into the same unity source.
namespace annotations_corpus {

// Differences from the tools, each as the test words it, with the reason;
// any other difference in the same file still fails.
const vpltest::KnownCorpusDifferences kKnownDifferences = {};

// ---------------------------------------------------------------------------
// Just enough JSON for qpdf's output.

using Json = vpltest::JsonValue;

// ---------------------------------------------------------------------------
// The properties this test reads from qpdf's objects

constexpr int kTextTags[] = {101, 102, 103, 104, 111, 112, 118, 127};
constexpr int kNumberTags[] = {105, 106, 107, 108, 119, 120, 121, 122, 123, 124, 125, 126};

std::string Escape(const std::string& S) {
    std::string Out;
    for (char C : S) {
        if (C == '\\') Out += "\\\\";
        else if (C == '\n') Out += "\\n";
        else if (C == '\r') Out += "\\r";
        else Out += C;
    }
    return Out;
}

std::string Number(double V) {
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%.3f", std::fabs(V) < 0.0005 ? 0.0 : V);
    return Buf;
}

class QpdfObjects {
public:
    std::map<std::string, const Json*> objects;

    // A reference "N G R" followed (a stream stands for its dictionary).
    const Json* Resolve(const Json* V, int Depth = 0) const {
        if (!V || V->kind != Json::String || Depth > 32) return V;
        const std::string& T = V->text;
        if (T.size() < 5 || T.compare(T.size() - 2, 2, " R") != 0 || !std::isdigit(uint8_t(T[0])))
            return V;
        auto It = objects.find("obj:" + T);
        if (It == objects.end()) return nullptr;
        const Json* O = It->second;
        if (const Json* Value = O->Get("value")) return Resolve(Value, Depth + 1);
        if (const Json* Stream = O->Get("stream")) return Stream->Get("dict");
        return nullptr;
    }
    const Json* Entry(const Json* Dict, std::string_view Key) const {
        return Dict && Dict->kind == Json::Object ? Resolve(Dict->Get(Key)) : nullptr;
    }
};

// A text string as UTF-8; Ok false for a value that is no string.
bool TextOf(const Json* V, std::string& Out) {
    if (!V || V->kind != Json::String) return false;
    if (V->text.rfind("u:", 0) == 0) {
        Out = V->text.substr(2);
        return true;
    }
    if (V->text.rfind("b:", 0) == 0) {
        std::string Bytes;
        for (size_t I = 2; I + 1 < V->text.size(); I += 2)
            Bytes += static_cast<char>(std::stoi(V->text.substr(I, 2), nullptr, 16));
        Out = velmo::WideToUTF8(velmo::PDFTextStringToWideString(Bytes));
        return true;
    }
    return false;
}

// The bytes of a string whose text is plain ASCII; Ok false otherwise (a
// "u:" string of other characters no longer shows its bytes).
bool AsciiBytesOf(const Json* V, std::string& Out) {
    if (!V || V->kind != Json::String) return false;
    if (V->text.rfind("b:", 0) == 0) {
        Out.clear();
        for (size_t I = 2; I + 1 < V->text.size(); I += 2)
            Out += static_cast<char>(std::stoi(V->text.substr(I, 2), nullptr, 16));
        return true;
    }
    if (V->text.rfind("u:", 0) != 0) return false;
    Out = V->text.substr(2);
    for (unsigned char C : Out)
        if (C > 126) return false;
    return true;
}

// One annotation's properties as the report lines the child writes; Note
// says why a value could not be predicted (the line is then not compared).
std::string Expected(const QpdfObjects& Q, const Json* Item, std::string& Note) {
    const Json* D = Q.Resolve(Item);
    std::map<int, std::string> Text;
    std::map<int, double> Num;
    if (D && D->kind == Json::Object) {
        const Json* Type = Q.Entry(D, "/Type");
        const bool IsAnnot = !Type || (Type->kind == Json::String && Type->text == "/Annot");
        if (IsAnnot) {
            if (const Json* S = Q.Entry(D, "/Subtype"); S && S->kind == Json::String &&
                                                        S->text.rfind("/", 0) == 0) {
                Text[101] = S->text.substr(1);
                for (unsigned char C : Text[101])
                    if (C > 126) Note = "a subtype name beyond ASCII";
            }
            const std::pair<int, const char*> Strings[] = {
                {102, "/Contents"}, {103, "/NM"}, {104, "/M"}, {127, "/Subj"}};
            for (const auto& [Tag, Key] : Strings) {
                std::string T;
                if (TextOf(Q.Entry(D, Key), T)) Text[Tag] = T;
            }
            if (const Json* R = Q.Entry(D, "/Rect"); R && R->kind == Json::Array) {
                double V[4] = {};
                for (size_t I = 0; I < 4 && I < R->items.size(); ++I)
                    if (const Json* N = Q.Resolve(&R->items[I]); N && N->kind == Json::Number)
                        V[I] = N->number;
                Num[105] = std::min(V[0], V[2]);
                Num[106] = std::max(V[1], V[3]);
                Num[107] = std::fabs(V[2] - V[0]);
                Num[108] = std::fabs(V[3] - V[1]);
            }
            if (const Json* F = Q.Entry(D, "/F"); F && F->kind == Json::Number)
                Text[109] = std::to_string(std::llround(F->number));
            if (const Json* A = Q.Entry(D, "/A"); A && A->kind == Json::Object) {
                const Json* S = Q.Entry(A, "/S");
                if (S && S->kind == Json::String && S->text.rfind("/", 0) == 0) {
                    Text[112] = S->text.substr(1);
                    if (Text[112] == "URI") {
                        const Json* U = Q.Entry(A, "/URI");
                        std::string Bytes;
                        if (AsciiBytesOf(U, Bytes))
                            Text[111] = velmo::WideToUTF8(velmo::UTF8ToWideSkipInvalid(Bytes));
                        else if (U && U->kind == Json::String)
                            Note = "an address beyond ASCII";
                    }
                }
            }
            if (const Json* C = Q.Entry(D, "/C"); C && C->kind == Json::Array) {
                const size_t N = C->items.size();
                const int First = N == 1 ? 119 : N == 3 ? 120 : N == 4 ? 123 : 0;
                if (First) {
                    Text[118] = N == 1 ? "Gray" : N == 3 ? "RGB" : "CMYK";
                    for (size_t I = 0; I < N; ++I)
                        if (const Json* V = Q.Resolve(&C->items[I]); V && V->kind == Json::Number)
                            Num[First + int(I)] = V->number;
                }
            }
        }
    }
    std::string Out;
    for (int Tag : kTextTags)
        if (auto It = Text.find(Tag); It != Text.end() && !It->second.empty())
            Out += std::to_string(Tag) + "=" + Escape(It->second) + ";";
    if (auto It = Text.find(109); It != Text.end()) Out += "109=" + It->second + ";";
    else Out += "109=0;";
    for (int Tag : kNumberTags) Out += std::to_string(Tag) + "=" + Number(Num[Tag]) + ";";
    return Out;
}

// The child's report line for annotation Index of the selected page.
std::string Ours(velmo::TVelmoPDF& Lib, int32_t Index) {
    std::string Out;
    for (int Tag : kTextTags) {
        const std::string T = velmo::WideToUTF8(Lib.GetAnnotStrProperty(Index, Tag));
        if (!T.empty()) Out += std::to_string(Tag) + "=" + Escape(T) + ";";
    }
    Out += "109=" + std::to_string(Lib.GetAnnotIntProperty(Index, 109)) + ";";
    for (int Tag : kNumberTags)
        Out += std::to_string(Tag) + "=" + Number(Lib.GetAnnotDblProperty(Index, Tag)) + ";";
    return Out;
}

struct FileView {
    bool clean = false;  // qpdf read it without warnings
    // Per page: the expected line of each annotation ("" when not predicted).
    std::vector<std::vector<std::string>> pages;
    std::vector<std::string> notes;  // per page, why some line was not predicted
    // Per page: the addresses pdfinfo lists, sorted.
    std::map<int, std::vector<std::string>> urls;
    bool haveUrls = false;
};

// What qpdf and pdfinfo show of the file; none, with the reason in Note,
// when qpdf's answer cannot be used.
std::optional<FileView> AskTools(const fs::path& File, std::string& Note) {
    FileView V;
    const vpltest::CommandResult R =
        vpltest::RunCorpusPeer(vpltest::QpdfPagesObjectsJsonCommand(File), File);
    if (R.exitCode != 0 && R.exitCode != 3) {
        Note = "qpdf cannot read it";
        return std::nullopt;
    }
    Json Root;
    if (!vpltest::ParseJson(R.out, Root)) {
        Note = "qpdf's output does not parse";
        return std::nullopt;
    }
    const Json* Pages = Root.Get("pages");
    const Json* QpdfPart = Root.Get("qpdf");
    if (!Pages || Pages->kind != Json::Array || !QpdfPart || QpdfPart->kind != Json::Array ||
        QpdfPart->items.size() < 2) {
        Note = "no page or object list";
        return std::nullopt;
    }
    QpdfObjects Q;
    for (const auto& [Key, Value] : QpdfPart->items[1].members) Q.objects[Key] = &Value;
    for (const Json& Page : Pages->items) {
        std::vector<std::string> Lines;
        std::string Note;
        const Json* Dict = Q.Resolve(Page.Get("object"));
        if (const Json* Annots = Q.Entry(Dict, "/Annots"); Annots && Annots->kind == Json::Array)
            for (const Json& Item : Annots->items) {
                std::string ItemNote;
                std::string Line = Expected(Q, &Item, ItemNote);
                if (!ItemNote.empty()) {
                    Note = ItemNote;
                    Line.clear();
                }
                Lines.push_back(std::move(Line));
            }
        V.pages.push_back(std::move(Lines));
        V.notes.push_back(Note);
    }
    const vpltest::CommandResult U =
        vpltest::RunCorpusPeer(vpltest::PdfinfoUrlsCommand(File), File);
    if (U.exitCode == 0) {
        V.haveUrls = true;
        size_t At = U.out.find('\n');
        while (At != std::string::npos && At + 1 < U.out.size()) {
            const size_t Next = U.out.find('\n', At + 1);
            const std::string Line = U.out.substr(At + 1, Next - At - 1);
            At = Next;
            int Page = 0;
            char Type[64] = {};
            int Used = 0;
            if (std::sscanf(Line.c_str(), " %d %63s %n", &Page, Type, &Used) >= 2 && Used > 0 &&
                std::string(Type) == "Annotation")
                V.urls[Page].push_back(Line.substr(size_t(Used)));
        }
        for (auto& [Page, List] : V.urls) std::sort(List.begin(), List.end());
    }
    V.clean = R.exitCode == 0;
    return V;
}

}  // namespace annotations_corpus

TEST(corpus, annotations) {
    using namespace annotations_corpus;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdfinfo");
    vpltest::CorpusSteps<FileView> steps;
    steps.files = vpltest::CorpusPdfs();
    ASSERT_FALSE(steps.files.empty());
    steps.known = annotations_corpus::kKnownDifferences;
    steps.peer = AskTools;
    // A file may carry tens of thousands of annotations (one corpus page has
    // 32,768), each read through every property; under the sanitizers and a
    // loaded machine that takes well over the usual half minute. Hangs are
    // still caught.
    steps.timeoutSeconds = 90;
    // Report: "P count" per page, then one line per annotation, then the
    // page's link addresses as "U address".
    steps.ours = [](const fs::path& file, const FileView&, std::string& report) {
        velmo::TVelmoPDF lib;
        if (!vpltest::LoadFile(lib, file).Loaded()) {
            report = "load failed";
            return 0;
        }
        const int32_t count = lib.PageCount();
        report = "pages " + std::to_string(count) + "\n";
        for (int32_t p = 1; p <= count; ++p) {
            lib.SelectPage(p);
            const int32_t n = lib.AnnotationCount();
            report += "P " + std::to_string(n) + "\n";
            // The addresses are taken while each annotation is the one last
            // looked at: a second pass would analyse every annotation again.
            std::string links;
            for (int32_t a = 1; a <= n; ++a) {
                report += "A " + Ours(lib, a) + "\n";
                if (lib.GetAnnotStrProperty(a, 101) == u"Link") {
                    const std::u16string url = lib.GetAnnotStrProperty(a, 111);
                    if (!url.empty()) links += "U " + velmo::WideToUTF8(url) + "\n";
                }
            }
            report += links;
            vpltest::ErrorCodeAfter(lib, "reading page " + std::to_string(p) + "'s annotations",
                                    file.string());
        }
        return 0;
    };
    int compared = 0, annotations = 0;
    steps.compare = [&](const fs::path&, const FileView& v, const std::string& report,
                        vpltest::CorpusFileCheck& check) {
        const std::string& rel = check.Rel();
        check.peerWarned = !v.clean;
        check.otherPeer = vpltest::PeersReading(vpltest::CorpusDir() / check.Rel(),
                                                 {vpltest::CorpusPeer::Mutool, vpltest::CorpusPeer::Pdfinfo});
        if (report == "load failed") {
            check.Skip("does not load");
            return;
        }
        std::string line;
        std::vector<std::string> lines;
        for (size_t at = 0; at < report.size();) {
            const size_t nl = report.find('\n', at);
            lines.push_back(report.substr(at, nl - at));
            at = nl == std::string::npos ? report.size() : nl + 1;
        }
        // Pages of ours: counts, annotation lines and addresses.
        std::vector<int> counts;
        std::vector<std::vector<std::string>> ours, urls;
        for (size_t k = 1; k < lines.size(); ++k) {
            const std::string& l = lines[k];
            if (l.rfind("P ", 0) == 0) {
                counts.push_back(std::stoi(l.substr(2)));
                ours.emplace_back();
                urls.emplace_back();
            } else if (l.rfind("A ", 0) == 0 && !ours.empty()) {
                ours.back().push_back(l.substr(2));
            } else if (l.rfind("U ", 0) == 0 && !urls.empty()) {
                urls.back().push_back(l.substr(2));
            }
        }
        int shown = 0;
        auto note = [&](const std::string& what) {
            if (++shown <= 5) line += (line.empty() ? rel + ":" : ";") + std::string(" ") + what;
        };
        if (counts.size() != v.pages.size()) {
            note(std::to_string(counts.size()) + " pages, qpdf " + std::to_string(v.pages.size()) +
                 " (the page counts differ)");
        } else {
            ++compared;
            for (size_t p = 0; p < counts.size(); ++p) {
                const std::string page = "page " + std::to_string(p + 1);
                if (size_t(counts[p]) != v.pages[p].size()) {
                    note(page + " has " + std::to_string(counts[p]) + " annotations, qpdf " +
                         std::to_string(v.pages[p].size()));
                    continue;
                }
                annotations += counts[p];
                for (size_t a = 0; a < v.pages[p].size(); ++a)
                    if (!v.pages[p][a].empty() && v.pages[p][a] != ours[p][a])
                        note(page + " annotation " + std::to_string(a + 1) + " \"" + ours[p][a] +
                             "\", expected \"" + v.pages[p][a] + "\"");
                if (!v.notes[p].empty())
                    check.List(rel + ": " + page + " not all compared", v.notes[p]);
                if (v.haveUrls) {
                    std::vector<std::string> mine = urls[p];
                    std::sort(mine.begin(), mine.end());
                    auto it = v.urls.find(int(p + 1));
                    const std::vector<std::string> theirs =
                        it == v.urls.end() ? std::vector<std::string>() : it->second;
                    if (mine != theirs) {
                        std::string a, b;
                        for (const auto& s : mine) a += " " + s;
                        for (const auto& s : theirs) b += " " + s;
                        note(page + " addresses [" + a + " ], pdfinfo [" + b + " ]");
                    }
                }
            }
        }
        if (!line.empty()) check.Differ(line);
    };
    const vpltest::CorpusResults results = vpltest::CheckCorpusFiles(steps);
    std::printf("annotations: %d files compared, %d annotations\n%s", compared, annotations,
                results.Listing().c_str());
    vpltest::CorpusChecked(size_t(compared));
    results.ExpectNoFailures();
}
