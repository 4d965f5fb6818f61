// The label of every page of every corpus file through the public class,
// against the label dictionary qpdf computes for each page, written out by
// a small formatter of this test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/VelmoPDF.h"
#include "core/TextStrings.h"
#include "core/Unicode.h"
#include "platform/files/WideFile.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

// Named, so that nothing here meets the helpers of other files batched
// into the same unity source.
namespace page_labels_corpus {

// Differences from qpdf, each exactly as the test words it, with the
// reason; any other difference in the same file still fails.
struct KnownDifference {
    std::string line, reason;
};
const std::map<std::string, KnownDifference> kKnownDifferences = {
    // The range starting at index 11 has the label 42, no dictionary: a
    // reader skips such a range, so the decimal range before it goes on;
    // qpdf gives the page no label.
    {"qpdf/page-labels-num-tree-damaged.pdf",
     {"qpdf/page-labels-num-tree-damaged.pdf: page 12 \"3\", qpdf \"\"",
      "a range whose label is no dictionary is skipped"}},
};

// ---------------------------------------------------------------------------
// Just enough JSON for qpdf's output.

struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    const Json* Get(std::string_view Key) const {
        for (const auto& [k, v] : members)
            if (k == Key) return &v;
        return nullptr;
    }
};

class JsonReader {
public:
    explicit JsonReader(std::string_view S) : s(S) {}
    bool Read(Json& Out) {
        if (!Value(Out, 0)) return false;
        Skip();
        return at == s.size();
    }

private:
    std::string_view s;
    size_t at = 0;

    void Skip() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t')) ++at;
    }
    bool Literal(std::string_view L) {
        if (s.substr(at, L.size()) != L) return false;
        at += L.size();
        return true;
    }
    bool Str(std::string& Out) {
        if (at >= s.size() || s[at] != '"') return false;
        ++at;
        std::u16string units;
        auto flush = [&] {
            Out += velmo::WideToUTF8(units);
            units.clear();
        };
        while (at < s.size() && s[at] != '"') {
            char c = s[at++];
            if (c != '\\') {
                flush();
                Out += c;
                continue;
            }
            if (at >= s.size()) return false;
            char e = s[at++];
            if (e == 'u') {
                if (at + 4 > s.size()) return false;
                units += static_cast<char16_t>(std::stoul(std::string(s.substr(at, 4)), nullptr, 16));
                at += 4;
                continue;
            }
            flush();
            switch (e) {
                case 'n': Out += '\n'; break;
                case 't': Out += '\t'; break;
                case 'r': Out += '\r'; break;
                case 'b': Out += '\b'; break;
                case 'f': Out += '\f'; break;
                default: Out += e;
            }
        }
        flush();
        if (at >= s.size()) return false;
        ++at;
        return true;
    }
    bool Value(Json& Out, int Depth) {
        if (Depth > 200) return false;
        Skip();
        if (at >= s.size()) return false;
        const char c = s[at];
        if (c == '{') {
            Out.kind = Json::Object;
            ++at;
            Skip();
            if (at < s.size() && s[at] == '}') return ++at, true;
            for (;;) {
                Skip();
                std::string key;
                if (!Str(key)) return false;
                Skip();
                if (at >= s.size() || s[at++] != ':') return false;
                Json v;
                if (!Value(v, Depth + 1)) return false;
                Out.members.emplace_back(std::move(key), std::move(v));
                Skip();
                if (at < s.size() && s[at] == ',') { ++at; continue; }
                if (at < s.size() && s[at] == '}') return ++at, true;
                return false;
            }
        }
        if (c == '[') {
            Out.kind = Json::Array;
            ++at;
            Skip();
            if (at < s.size() && s[at] == ']') return ++at, true;
            for (;;) {
                Json v;
                if (!Value(v, Depth + 1)) return false;
                Out.items.push_back(std::move(v));
                Skip();
                if (at < s.size() && s[at] == ',') { ++at; continue; }
                if (at < s.size() && s[at] == ']') return ++at, true;
                return false;
            }
        }
        if (c == '"') {
            Out.kind = Json::String;
            return Str(Out.text);
        }
        if (Literal("null")) return true;
        if (Literal("true") || Literal("false")) {
            Out.kind = Json::Bool;
            return true;
        }
        Out.kind = Json::Number;
        const size_t start = at;
        while (at < s.size() && std::string_view("+-0123456789.eE").find(s[at]) != std::string_view::npos) ++at;
        if (at == start) return false;
        Out.number = std::strtod(std::string(s.substr(start, at - start)).c_str(), nullptr);
        return true;
    }
};

// ---------------------------------------------------------------------------
// qpdf's label dictionary of a page, written out

std::string Numeral(const std::string& Style, long long N) {
    const std::string Decimal = std::to_string(N);
    if (Style == "D" || N < 1) return Decimal;
    std::string Out;
    if (Style == "A" || Style == "a") {
        const long long Repeat = (N - 1) / 26 + 1;
        if (Repeat > 256) return Decimal;
        Out.assign(static_cast<size_t>(Repeat), static_cast<char>((Style == "A" ? 'A' : 'a') + (N - 1) % 26));
        return Out;
    }
    if (N / 1000 > 256) return Decimal;
    Out.assign(static_cast<size_t>(N / 1000), 'M');
    static const char* const Hundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
    static const char* const Tens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char* const Units[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    Out += Hundreds[N / 100 % 10];
    Out += Tens[N / 10 % 10];
    Out += Units[N % 10];
    if (Out.size() > 256) return Decimal;
    if (Style == "r")
        for (char& C : Out) C = static_cast<char>(C - 'A' + 'a');
    return Out;
}

// The label qpdf's dictionary stands for; Ok false for a style this
// formatter does not know.
std::string FormatLabel(const Json& Label, bool& Ok) {
    Ok = true;
    std::string Prefix;
    if (const Json* P = Label.Get("/P"); P && P->kind == Json::String) {
        if (P->text.rfind("u:", 0) == 0) {
            Prefix = P->text.substr(2);
        } else if (P->text.rfind("b:", 0) == 0) {
            std::string Bytes;
            for (size_t i = 2; i + 1 < P->text.size(); i += 2)
                Bytes += static_cast<char>(std::stoi(P->text.substr(i, 2), nullptr, 16));
            Prefix = velmo::WideToUTF8(velmo::PDFTextStringToWideString(Bytes));
        }
    }
    const Json* S = Label.Get("/S");
    if (S == nullptr) return Prefix;
    const Json* St = Label.Get("/St");
    const long long N = St && St->kind == Json::Number ? std::llround(St->number) : 1;
    const std::string Style = S->kind == Json::String && S->text.size() > 1 ? S->text.substr(1) : "";
    if (Style != "D" && Style != "R" && Style != "r" && Style != "A" && Style != "a") {
        Ok = false;
        return {};
    }
    return Prefix + Numeral(Style, N);
}

// Labels one per line, with backslash and line breaks escaped.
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

struct QpdfLabels {
    bool usable = false;
    bool clean = false;  // read without warnings
    std::vector<std::string> labels;
    std::string note;
};

QpdfLabels AskQpdf(const fs::path& File) {
    QpdfLabels Q;
    const vpltest::CommandResult R = vpltest::CachedToolRun(
        {"qpdf", "--json", "--json-key=pages", "--json-key=pagelabels", File.string()}, 60, {File});
    if (R.exitCode != 0 && R.exitCode != 3) {
        Q.note = "qpdf cannot read it";
        return Q;
    }
    Json Root;
    if (!JsonReader(R.out).Read(Root)) {
        Q.note = "qpdf's output does not parse";
        return Q;
    }
    const Json* Pages = Root.Get("pages");
    const Json* Ranges = Root.Get("pagelabels");
    if (!Pages || Pages->kind != Json::Array) {
        Q.note = "no page list";
        return Q;
    }
    const bool HasRanges = Ranges && Ranges->kind == Json::Array && !Ranges->items.empty();
    for (size_t i = 0; i < Pages->items.size(); ++i) {
        const Json* L = Pages->items[i].Get("label");
        if (L && L->kind == Json::Object) {
            bool Ok = true;
            std::string Text = FormatLabel(*L, Ok);
            if (!Ok) {
                Q.note = "a style outside the five";
                return Q;
            }
            Q.labels.push_back(Escape(Text));
        } else {
            Q.labels.push_back(HasRanges ? std::string() : std::to_string(i + 1));
        }
    }
    Q.usable = true;
    Q.clean = R.exitCode == 0;
    return Q;
}

}  // namespace page_labels_corpus

TEST(corpus, page_labels) {
    using namespace page_labels_corpus;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    const auto files = vpltest::CorpusPdfs();
    ASSERT_FALSE(files.empty());
    std::vector<fs::path> used;
    std::vector<QpdfLabels> views;
    std::vector<std::string> skipped, failures, differences;
    for (const fs::path& file : files) {
        QpdfLabels q = AskQpdf(file);
        const std::string rel = fs::relative(file, vpltest::CorpusDir()).string();
        if (!q.usable) {
            skipped.push_back(rel + ": " + q.note);
            continue;
        }
        used.push_back(file);
        views.push_back(std::move(q));
    }
    const std::vector<vpltest::ChildResult> children = vpltest::RunIsolatedBatch(
        used.size(),
        [&](size_t i, std::string& report) {
            velmo::TVelmoPDF lib;
            if (lib.LoadFromFile(velmo::FileSystemNameToWide(used[i].string()), u"") != 1) {
                report = "load failed";
                return 0;
            }
            const int32_t count = lib.PageCount();
            report = "pages " + std::to_string(count) + "\n";
            for (int32_t p = 1; p <= count; ++p)
                report += Escape(velmo::WideToUTF8(lib.GetPageLabel(p))) + "\n";
            return 0;
        },
        30);
    int compared = 0, labelled = 0;
    for (size_t i = 0; i < used.size(); ++i) {
        const std::string rel = fs::relative(used[i], vpltest::CorpusDir()).string();
        const vpltest::ChildResult& child = children[i];
        if (child.outcome != vpltest::ChildOutcome::Ok) {
            failures.push_back(rel + ": " +
                               (child.outcome == vpltest::ChildOutcome::TimedOut ? "timed out" : "crashed") +
                               "\n" + child.report.substr(0, 1500));
            continue;
        }
        std::string line;
        if (child.report == "load failed") {
            line = rel + ": does not load";
        } else {
            std::vector<std::string> ours;
            size_t at = child.report.find('\n') + 1;
            while (at < child.report.size()) {
                const size_t nl = child.report.find('\n', at);
                ours.push_back(child.report.substr(at, nl - at));
                at = nl + 1;
            }
            const auto& theirs = views[i].labels;
            if (ours.size() != theirs.size()) {
                line = rel + ": " + std::to_string(ours.size()) + " pages, qpdf " +
                       std::to_string(theirs.size()) + " (the page counts differ)";
            } else {
                ++compared;
                int shown = 0;
                for (size_t p = 0; p < ours.size(); ++p) {
                    if (theirs[p] != std::to_string(p + 1)) ++labelled;
                    if (ours[p] == theirs[p] || ++shown > 5) continue;
                    line += (line.empty() ? rel + ":" : ",") + std::string(" page ") +
                            std::to_string(p + 1) + " \"" + ours[p] + "\", qpdf \"" + theirs[p] + "\"";
                }
            }
        }
        if (line.empty()) continue;
        if (auto k = page_labels_corpus::kKnownDifferences.find(rel); k != page_labels_corpus::kKnownDifferences.end() && k->second.line == line)
            differences.push_back(line + " [" + k->second.reason + "]");
        else if (!views[i].clean)
            differences.push_back(line + " [qpdf warned about the file]");
        else
            failures.push_back(line);
    }
    std::string summary;
    for (const auto& s : skipped) summary += "  not compared: " + s + "\n";
    for (const auto& d : differences) summary += "  difference: " + d + "\n";
    std::printf("page_labels: %d files compared, %d labelled pages\n%s", compared, labelled,
                summary.c_str());
    EXPECT_GT(compared, 0);
    std::string all;
    for (const auto& f : failures) all += f + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " files:\n" << all;
}
