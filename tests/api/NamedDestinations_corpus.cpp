// Named destinations and document-level scripts of every corpus file
// through the public class, against pdfinfo: every name `pdfinfo -dests`
// lists resolves through GetNamedDestination to the page it lists, and the
// "Name Dictionary" scripts `pdfinfo -js` prints are the packages the
// library lists, by name and text, in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "core/Unicode.h"
#include "platform/files/WideFile.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace named_destinations_corpus {

// Differences where the library reads a file better than pdfinfo does,
// keyed by file with the line exactly as the test words it, and the
// reason.
const std::string kNulKey =
    "the key ends in a NUL byte, which pdfinfo's printing cuts off; the package keeps its whole name";
const vpltest::KnownCorpusDifferences kKnownDifferences = {
    {"qpdf/enc-XI-attachments-base.pdf",
     {"qpdf/enc-XI-attachments-base.pdf: package 1 \"ADBE::FileAttachmentsCompatibility\\x00\", "
      "pdfinfo \"ADBE::FileAttachmentsCompatibility\"",
      kNulKey}},
};

// Text of a report line: control bytes as \xNN.
std::string Shown(const std::string& S) {
    std::string Out;
    for (unsigned char C : S) {
        if (C < 0x20) {
            char Buf[8];
            std::snprintf(Buf, sizeof Buf, "\\x%02x", C);
            Out += Buf;
        } else {
            Out += char(C);
        }
    }
    return Out;
}

struct Listed {
    std::string name;  // as pdfinfo prints it
    int page = 0;
};

struct PeerView {
    std::vector<Listed> dests;
    std::vector<std::pair<std::string, std::string>> packages;  // name, script
};

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> Out;
    size_t At = 0;
    while (At < Text.size()) {
        size_t Nl = Text.find('\n', At);
        if (Nl == std::string::npos) Nl = Text.size();
        Out.push_back(Text.substr(At, Nl - At));
        At = Nl + 1;
    }
    return Out;
}

// The "Name Dictionary" entries of pdfinfo -js: each is its heading line,
// the script and a blank line; a script ends where the next heading of any
// kind follows a blank line.
std::vector<std::pair<std::string, std::string>> NameDictionaryScripts(const std::string& Out) {
    std::vector<std::pair<std::string, std::string>> Scripts;
    const std::vector<std::string> L = Lines(Out);
    auto IsHeading = [](const std::string& Line) {
        return !Line.empty() && Line.back() == ':' && Line.find(' ') != 0;
    };
    const std::string Lead = "Name Dictionary \"";
    for (size_t I = 0; I < L.size(); ++I) {
        if (L[I].rfind(Lead, 0) != 0 || L[I].size() < Lead.size() + 2 ||
            L[I].compare(L[I].size() - 2, 2, "\":") != 0)
            continue;
        if (I > 0 && !L[I - 1].empty()) continue;  // a script's own text
        std::string Name = L[I].substr(Lead.size(), L[I].size() - Lead.size() - 2);
        size_t End = I + 1;
        while (End < L.size() && !(L[End].empty() && (End + 1 == L.size() || IsHeading(L[End + 1]))))
            ++End;
        std::string Script;
        for (size_t J = I + 1; J < End; ++J) Script += (J > I + 1 ? "\n" : "") + L[J];
        Scripts.emplace_back(std::move(Name), std::move(Script));
        I = End;
    }
    return Scripts;
}

// What pdfinfo lists of the file; none, with the reason in Note, when it
// cannot read it.
std::optional<PeerView> AskPdfinfo(const fs::path& File, std::string& Note) {
    PeerView V;
    const vpltest::CommandResult D =
        vpltest::RunCorpusPeer(vpltest::PdfinfoDestsCommand(File), File);
    const vpltest::CommandResult J =
        vpltest::RunCorpusPeer(vpltest::PdfinfoScriptsCommand(File), File);
    if (D.exitCode != 0 || J.exitCode != 0) {
        Note = "pdfinfo cannot read it";
        return std::nullopt;
    }
    for (const std::string& Line : Lines(D.out)) {
        const size_t Q = Line.find("] \"");
        if (Q == std::string::npos || Line.back() != '"') continue;
        V.dests.push_back({Line.substr(Q + 3, Line.size() - Q - 4), std::atoi(Line.c_str())});
    }
    V.packages = NameDictionaryScripts(J.out);
    return V;
}

// A name as the library takes it: pdfinfo prints UTF-8 where the name is
// text, else the bytes.
std::u16string ToWide(const std::string& S) { return velmo::UTF8ToWide(S); }

std::string Hex(const std::string& S) {
    static const char* D = "0123456789abcdef";
    std::string H = "x";
    for (unsigned char C : S) H += D[C >> 4], H += D[C & 15];
    return H;
}

std::string Unhex(const std::string& H) {
    std::string S;
    for (size_t I = 1; I + 1 < H.size(); I += 2) S += char(std::stoi(H.substr(I, 2), nullptr, 16));
    return S;
}

// Scripts compared with their line ends made one: pdfinfo prints a
// script's CR as it is, the lines of this test split at LF only.
std::string Normal(std::string S) {
    std::string Out;
    for (size_t I = 0; I < S.size(); ++I) {
        if (S[I] == '\r') {
            Out += '\n';
            if (I + 1 < S.size() && S[I + 1] == '\n') ++I;
        } else {
            Out += S[I];
        }
    }
    while (!Out.empty() && (Out.back() == '\n' || Out.back() == ' ')) Out.pop_back();
    return Out;
}

}  // namespace named_destinations_corpus

TEST(corpus, named_destinations_js) {
    using namespace named_destinations_corpus;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("pdfinfo");
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::CorpusSteps<PeerView> steps;
    steps.files = vpltest::CorpusPdfs();
    ASSERT_FALSE(steps.files.empty());
    steps.known = named_destinations_corpus::kKnownDifferences;
    // Files without names or scripts are left out without a note.
    steps.peer = [](const fs::path& file, std::string& note) -> std::optional<PeerView> {
        std::optional<PeerView> v = AskPdfinfo(file, note);
        if (v && v->dests.empty() && v->packages.empty()) return std::nullopt;
        return v;
    };
    // The child reports, one line each: "dest <hex name> <page>", then
    // "package <hex name> <hex script>" for every package it lists.
    steps.ours = [](const fs::path& file, const PeerView& view, std::string& report) {
        velmo::TVelmoPDF lib;
        if (!vpltest::LoadFile(lib, file).Loaded()) {
            report = "load failed";
            return 0;
        }
        for (const Listed& d : view.dests) {
            const int32_t id = lib.GetNamedDestination(ToWide(d.name));
            report +=
                "dest " + Hex(d.name) + " " + std::to_string(id ? lib.GetDestPage(id) : -1) + "\n";
            vpltest::ErrorCodeAfter(lib, "GetNamedDestination and GetDestPage", file.string());
        }
        const int32_t count = lib.GlobalJavaScriptCount();
        for (int32_t p = 1; p <= count; ++p) {
            const std::u16string name = lib.GlobalJavaScriptPackageName(p);
            report += "package " + Hex(velmo::WideToUTF8(name)) + " " +
                      Hex(velmo::WideToUTF8(lib.GetGlobalJavaScript(name))) + "\n";
            vpltest::ErrorCodeAfter(lib, "GetGlobalJavaScript", file.string());
        }
        return 0;
    };
    int compared = 0, names = 0, packages = 0;
    steps.compare = [&](const fs::path& file, const PeerView& view, const std::string& report,
                        vpltest::CorpusFileCheck& check) {
        const std::string& rel = check.Rel();
        check.peerWarned =
            vpltest::RunCorpusPeer(vpltest::QpdfShowPagesCommand(file), file).exitCode != 0;
        check.otherPeer = vpltest::PeersReading(vpltest::CorpusDir() / check.Rel(),
                                                 {vpltest::CorpusPeer::Pdfinfo});
        if (report == "load failed") {
            check.Differ(rel + ": does not load");
            return;
        }
        ++compared;
        std::vector<std::pair<std::string, std::string>> ours;
        size_t d = 0;
        int shown = 0;
        for (const std::string& line : Lines(report)) {
            if (line.rfind("dest ", 0) == 0 && d < view.dests.size()) {
                const Listed& theirs = view.dests[d++];
                ++names;
                const int page = std::atoi(line.c_str() + line.rfind(' ') + 1);
                if (page != theirs.page && ++shown <= 5)
                    check.Differ(rel + ": \"" + Shown(theirs.name) + "\" page " +
                                 std::to_string(page) + ", pdfinfo " + std::to_string(theirs.page));
            } else if (line.rfind("package ", 0) == 0) {
                const size_t sp = line.find(' ', 8);
                ours.emplace_back(Unhex(line.substr(8, sp - 8)), Unhex(line.substr(sp + 1)));
            }
        }
        packages += static_cast<int>(ours.size());
        const auto& theirs = view.packages;
        if (ours.size() != theirs.size()) {
            std::string list;
            for (const auto& p : theirs) list += " \"" + Shown(p.first) + "\"";
            std::string ourList;
            for (const auto& p : ours) ourList += " \"" + Shown(p.first) + "\"";
            check.Differ(rel + ": packages" + ourList + ", pdfinfo" + list);
        } else {
            for (size_t p = 0; p < ours.size(); ++p) {
                if (ours[p].first != theirs[p].first)
                    check.Differ(rel + ": package " + std::to_string(p + 1) + " \"" +
                                 Shown(ours[p].first) + "\", pdfinfo \"" + Shown(theirs[p].first) +
                                 "\"");
                else if (Normal(ours[p].second) != Normal(theirs[p].second))
                    check.Differ(rel + ": package \"" + Shown(ours[p].first) + "\" script differs");
            }
        }
    };
    const vpltest::CorpusResults results = vpltest::CheckCorpusFiles(steps);
    std::printf("named_destinations_js: %d files compared, %d names, %d packages\n%s", compared,
                names, packages, results.Listing().c_str());
    vpltest::CorpusChecked(size_t(compared));
    results.ExpectNoFailures();
}
