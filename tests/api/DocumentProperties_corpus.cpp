// Document properties of every corpus file through the public class against
// the readers: the information entries Author … Producer and the tagged
// flag against pdfinfo, the page mode and layout and the file identifier
// against the catalog and trailer qpdf shows in its JSON.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "core/Unicode.h"
#include "platform/files/WideFile.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

// Named, not anonymous: the test sources of a folder share unity files.
namespace docprops_corpus {

namespace fs = std::filesystem;

using JValue = vpltest::JsonValue;

// ---- What the readers show ----

constexpr const char* kInfoLabels[] = {"Author",   "Title",   "Subject",
                                       "Keywords", "Creator", "Producer"};  // GetInformation 1 … 6
constexpr const char* kModes[] = {"/UseNone",    "/UseOutlines", "/UseThumbs",
                                  "/FullScreen", "/UseOC",       "/UseAttachments"};
constexpr const char* kLayouts[] = {"/SinglePage",     "/OneColumn",   "/TwoColumnLeft",
                                    "/TwoColumnRight", "/TwoPageLeft", "/TwoPageRight"};

std::string Trim(std::string S) {
    const char* WS = " \t\r\n";
    const size_t B = S.find_first_not_of(WS);
    if (B == std::string::npos) return {};
    return S.substr(B, S.find_last_not_of(WS) - B + 1);
}

// pdfinfo's fields by label; a value running over several lines is joined
// with "\n" up to the next known label.
std::map<std::string, std::string> PdfinfoFields(const std::string& Out) {
    static const char* Labels[] = {"Title",           "Subject",   "Keywords",
                                   "Author",          "Creator",   "Producer",
                                   "CreationDate",    "ModDate",   "Custom Metadata",
                                   "Metadata Stream", "Tagged",    "UserProperties",
                                   "Suspects",        "Form",      "JavaScript",
                                   "Pages",           "Encrypted", "Page size",
                                   "Page rot",        "File size", "Optimized",
                                   "PDF version"};
    std::map<std::string, std::string> Fields;
    std::string Current;
    size_t At = 0;
    while (At < Out.size()) {
        size_t End = Out.find('\n', At);
        if (End == std::string::npos) End = Out.size();
        const std::string Line = Out.substr(At, End - At);
        At = End + 1;
        bool Started = false;
        for (const char* L : Labels) {
            const std::string Prefix = std::string(L) + ":";
            if (Line.rfind(Prefix, 0) == 0 &&
                (Line.size() == Prefix.size() || Line[Prefix.size()] == ' ')) {
                Current = L;
                Fields[Current] = Line.substr(Prefix.size());
                Started = true;
                break;
            }
        }
        if (!Started && !Current.empty()) Fields[Current] += "\n" + Line;
    }
    for (auto& F : Fields) F.second = Trim(F.second);
    return Fields;
}

// The bytes of a qpdf JSON string ("b:" hex, "u:" text as UTF-8); False for
// a text that is not plain ASCII (its bytes are not shown exactly).
bool QpdfStringBytes(const std::string& S, std::string& Bytes) {
    if (S.rfind("b:", 0) == 0) {
        Bytes.clear();
        for (size_t I = 2; I + 1 < S.size(); I += 2)
            Bytes += char(std::stoi(S.substr(I, 2), nullptr, 16));
        return true;
    }
    if (S.rfind("u:", 0) == 0) {
        Bytes = S.substr(2);
        for (unsigned char C : Bytes)
            if (C >= 0x80) return false;
        return true;
    }
    return false;
}

std::string HexUpper(const std::string& Bytes) {
    static const char* D = "0123456789ABCDEF";
    std::string H;
    for (unsigned char C : Bytes) {
        H += D[C >> 4];
        H += D[C & 15];
    }
    return H;
}

struct QpdfView {
    bool Ok = false;
    int Mode = 0, Layout = 6;
    int IdCount = -1;   // -1: no /ID array
    std::string Id[2];  // upper-case hex
    bool IdExact[2] = {true, true};
};

// The value of an entry that is a plain name, else empty.
std::string NameOf(const JValue* V) { return V && V->kind == JValue::String ? V->text : std::string(); }

QpdfView ReadQpdf(const fs::path& File) {
    QpdfView Q;
    const auto Trailer = vpltest::RunCorpusPeer(vpltest::QpdfTrailerJsonCommand(File), File);
    if (Trailer.exitCode != 0 && Trailer.exitCode != 3) return Q;
    JValue TJ;
    if (!vpltest::ParseJson(Trailer.out, TJ)) return Q;
    const JValue* Objs = TJ.Get("qpdf");
    if (!Objs || Objs->items.size() < 2) return Q;
    const JValue* T = Objs->items[1].Get("trailer");
    const JValue* TV = T ? T->Get("value") : nullptr;
    if (!TV) return Q;
    if (const JValue* ID = TV->Get("/ID"); ID && ID->kind == JValue::Array) {
        Q.IdCount = static_cast<int>(ID->items.size());
        for (size_t I = 0; I < 2 && I < ID->items.size(); ++I) {
            std::string Bytes;
            Q.IdExact[I] =
                ID->items[I].kind == JValue::String && QpdfStringBytes(ID->items[I].text, Bytes);
            Q.Id[I] = HexUpper(Bytes);
        }
    }
    const std::string Root = NameOf(TV->Get("/Root"));  // "N G R"
    int Num = 0, Gen = 0;
    if (std::sscanf(Root.c_str(), "%d %d R", &Num, &Gen) != 2) return Q;
    const auto Cat = vpltest::CachedToolRun(
        {"qpdf", "--json=2", "--json-key=qpdf",
         "--json-object=" + std::to_string(Num) + "," + std::to_string(Gen), File.string()},
        60, {File});
    JValue CJ;
    const JValue* CObjs = vpltest::ParseJson(Cat.out, CJ) ? CJ.Get("qpdf") : nullptr;
    if (!CObjs || CObjs->items.size() < 2) return Q;
    const JValue* C = CObjs->items[1].Get("obj:" + Root);
    const JValue* CV = C ? C->Get("value") : nullptr;
    if (!CV) return Q;
    const std::string Mode = NameOf(CV->Get("/PageMode"));
    const std::string Layout = NameOf(CV->Get("/PageLayout"));
    for (int I = 0; I < 6; ++I) {
        if (Mode == kModes[I]) Q.Mode = I;
        if (Layout == kLayouts[I]) Q.Layout = I;
    }
    Q.Ok = true;
    return Q;
}

// Report lines of the child: key, a tab, the value's bytes in hex.
std::string Field(const std::string& Key, const std::string& Value) {
    return Key + "\t" + HexUpper(Value) + "\n";
}

std::map<std::string, std::string> ReadReport(const std::string& Report) {
    std::map<std::string, std::string> M;
    size_t At = 0;
    while (At < Report.size()) {
        size_t End = Report.find('\n', At);
        if (End == std::string::npos) End = Report.size();
        const std::string Line = Report.substr(At, End - At);
        At = End + 1;
        const size_t Tab = Line.find('\t');
        if (Tab == std::string::npos) continue;
        std::string Bytes;
        for (size_t I = Tab + 1; I + 1 < Line.size(); I += 2)
            Bytes += char(std::stoi(Line.substr(I, 2), nullptr, 16));
        M[Line.substr(0, Tab)] = Bytes;
    }
    return M;
}

// Files whose properties differ from a reader's, each for a reason that
// does not make ours wrong.
const vpltest::KnownCorpusDifferences kKnownDifferences = {};

TEST(corpus, document_properties) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdfinfo");
    vpltest::CorpusSteps<vpltest::NoCorpusPeer> Steps;
    Steps.files = vpltest::CorpusPdfs();
    ASSERT_FALSE(Steps.files.empty());
    Steps.known = docprops_corpus::kKnownDifferences;
    Steps.ours = [](const fs::path& File, const vpltest::NoCorpusPeer&, std::string& Report) {
        velmo::TVelmoPDF Lib;
        if (!vpltest::LoadFile(Lib, File).Loaded()) {
            Report = "unloaded\t\n";
            return 0;
        }
        for (int32_t K = 1; K <= 6; ++K) {
            Report += Field(kInfoLabels[K - 1], velmo::WideToUTF8(Lib.GetInformation(K)));
            vpltest::ErrorCodeAfter(Lib, "GetInformation(" + std::to_string(K) + ")",
                                    File.string());
        }
        Report += Field("Tagged", Lib.IsTaggedPDF() ? "yes" : "no");
        Report += Field("Mode", std::to_string(Lib.GetPageMode()));
        Report += Field("Layout", std::to_string(Lib.GetPageLayout()));
        Report += Field("Id0", velmo::WideToUTF8(Lib.GetDocumentIdentifier(0, 1)));
        Report += Field("Id1", velmo::WideToUTF8(Lib.GetDocumentIdentifier(1, 1)));
        Report += Field("Repaired", std::to_string(Lib.GetDocumentRepaired()));
        vpltest::ErrorCodeAfter(Lib, "the catalog and trailer reads", File.string());
        return 0;
    };
    int Compared = 0, WithInfo = 0, WithID = 0, WithViewer = 0, Tagged = 0;
    Steps.compare = [&](const fs::path& File, const vpltest::NoCorpusPeer&,
                        const std::string& Report, vpltest::CorpusFileCheck& Check) {
        if (Report.rfind("unloaded", 0) == 0) {
            Check.Skip("does not load");
            return;
        }
        const QpdfView Q = ReadQpdf(File);
        const auto Info = vpltest::RunCorpusPeer(vpltest::PdfinfoCommand(File), File);
        // Each reader's part is compared where that reader opens the file.
        const bool InfoOk = Info.exitCode == 0;
        if (!Q.Ok && !InfoOk) {
            Check.Skip("neither pdfinfo nor qpdf reads it");
            return;
        }
        if (!Q.Ok) Check.Skip("qpdf shows no catalog (pdfinfo compared)");
        if (!InfoOk) Check.Skip("pdfinfo refuses it (qpdf compared)");
        ++Compared;
        const auto Ours = ReadReport(Report);
        const auto Theirs = PdfinfoFields(Info.out);
        std::vector<std::string> Diffs;
        auto Differ = [&](const std::string& What, const std::string& A, const std::string& B) {
            Diffs.push_back(What + " ours \"" + vpltest::OneLine(A, 80) + "\" theirs \"" +
                            vpltest::OneLine(B, 80) + "\"");
        };
        for (const char* L : kInfoLabels) {
            if (!InfoOk) break;
            const auto It = Theirs.find(L);
            const std::string T = It == Theirs.end() ? std::string() : It->second;
            const std::string O = Trim(Ours.at(L));
            if (O != T) Differ(L, O, T);
        }
        const auto TheirTag = Theirs.find("Tagged");
        if (InfoOk && TheirTag != Theirs.end() && TheirTag->second != Ours.at("Tagged"))
            Differ("Tagged", Ours.at("Tagged"), TheirTag->second);
        if (Q.Ok && Ours.at("Mode") != std::to_string(Q.Mode))
            Differ("PageMode", Ours.at("Mode"), std::to_string(Q.Mode));
        if (Q.Ok && Ours.at("Layout") != std::to_string(Q.Layout))
            Differ("PageLayout", Ours.at("Layout"), std::to_string(Q.Layout));
        // A file without an identifier gets a new one from the library.
        if (Q.Ok && Q.IdCount >= 0) {
            for (int K = 0; K < 2; ++K) {
                const std::string O = Ours.at("Id" + std::to_string(K));
                if (K < Q.IdCount && Q.IdExact[K] && O != Q.Id[K])
                    Differ("ID" + std::to_string(K), O, Q.Id[K]);
            }
        }
        bool AnyInfo = false;
        for (const char* L : kInfoLabels) AnyInfo = AnyInfo || !Ours.at(L).empty();
        WithInfo += AnyInfo;
        WithID += Q.Ok && Q.IdCount >= 2;
        WithViewer += Q.Ok && (Q.Mode != 0 || Q.Layout != 6);
        Tagged += Ours.at("Tagged") == "yes";
        if (Diffs.empty()) return;
        // Only a file with differences is checked whole.
        const bool Clean =
            vpltest::RunCorpusPeer(vpltest::QpdfCheckCommand(File), File).exitCode == 0;
        Check.peerWarned = !Clean;
        Check.otherPeer = vpltest::PeersReading(vpltest::CorpusDir() / Check.Rel(),
                                                 {vpltest::CorpusPeer::Pdfinfo, vpltest::CorpusPeer::Mutool});
        std::string Line = Check.Rel() + (Clean ? "" : " (qpdf warns)") +
                           (Ours.at("Repaired") == "1" ? " (repaired)" : "") + ":";
        for (const auto& D : Diffs) Line += " " + D + ";";
        Check.Differ(Line);
    };
    const vpltest::CorpusResults Results = vpltest::CheckCorpusFiles(Steps);
    std::printf(
        "document_properties: %d files compared (%d with information entries, %d with an "
        "identifier, %d with a page mode or layout, %d tagged), %zu not handled, %zu known "
        "differences\n%s",
        Compared, WithInfo, WithID, WithViewer, Tagged, Results.skipped.size(),
        Results.differences.size(), Results.Listing().c_str());
    vpltest::CorpusChecked(size_t(Compared));
    Results.ExpectNoFailures();
}

}  // namespace docprops_corpus
