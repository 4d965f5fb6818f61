// Reading a form changes nothing that is saved: a file whose fields were
// only counted and read (titles, values) and then saved shows qpdf the same
// form as its source, field for field and widget for widget. Small forms of
// the shapes real files got wrong go through the same round trip, and are
// then flattened: the values they hold end up in the page text (letters
// beyond ASCII included) and no widget stays behind on any page. Every
// corpus file with a form gets the round trip, each in a child process of
// its own.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Unicode.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextAgreement.h"

namespace fs = std::filesystem;

namespace formroundtrip_oracle {

using velmo::TVelmoPDF;

// ---------------------------------------------------------------------------
// qpdf's view of a form

// "N G R"
bool IsRefText(const std::string& S) {
    std::istringstream In(S);
    long Num = 0, Gen = 0;
    std::string R;
    return bool(In >> Num >> Gen >> R) && R == "R" && In.peek() == EOF;
}

// A JSON value as one line, every object reference written as the order in
// which the form first names it: a writer that numbers the objects anew
// but keeps the same objects gives the same text.
void WriteNormalised(const vpltest::JsonValue& V, std::map<std::string, int>& Refs,
                     std::string& Out, int Depth = 0) {
    using K = vpltest::JsonValue;
    if (Depth > 32) {
        Out += "...";
        return;
    }
    switch (V.kind) {
        case K::Null:
            Out += "null";
            break;
        case K::Bool:
            Out += V.number != 0 ? "true" : "false";
            break;
        case K::Number:
            Out += V.text;
            break;
        case K::String:
            if (IsRefText(V.text)) {
                auto It = Refs.try_emplace(V.text, int(Refs.size()) + 1).first;
                Out += "#" + std::to_string(It->second);
            } else {
                Out += "\"" + V.text + "\"";
            }
            break;
        case K::Array:
            Out += "[";
            for (size_t I = 0; I < V.items.size(); ++I) {
                if (I) Out += ",";
                WriteNormalised(V.items[I], Refs, Out, Depth + 1);
            }
            Out += "]";
            break;
        case K::Object:
            Out += "{";
            for (size_t I = 0; I < V.members.size(); ++I) {
                if (I) Out += ",";
                Out += V.members[I].first + ":";
                WriteNormalised(V.members[I].second, Refs, Out, Depth + 1);
            }
            Out += "}";
            break;
    }
}

// The form as qpdf's acroform view gives it: a line for the form's own
// entries and one per field and widget (name, type, value, flags, parent,
// widget and page). None when qpdf cannot read the file or finds no form;
// Why then says which.
std::optional<std::vector<std::string>> QpdfFormLines(const fs::path& File, bool Cached,
                                                      std::string& Why, int* ExitCode = nullptr) {
    const std::vector<std::string> Argv = {"qpdf", "--json=2", "--json-key=acroform",
                                           File.string()};
    const vpltest::CommandResult R =
        Cached ? vpltest::CachedToolRun(Argv, 60, {File}) : vpltest::RunCommand(Argv, 60);
    if (ExitCode) *ExitCode = R.exitCode;
    if (R.exitCode != 0 && R.exitCode != 3) {
        Why = "qpdf exit " + std::to_string(R.exitCode) + ": " + vpltest::OneLine(R.err, 200);
        return std::nullopt;
    }
    vpltest::JsonValue J;
    const vpltest::JsonValue* A = nullptr;
    if (!vpltest::ParseJson(R.out, J) || !(A = J.Get("acroform"))) {
        Why = "no acroform view";
        return std::nullopt;
    }
    const vpltest::JsonValue* Has = A->Get("hasacroform");
    if (!Has || Has->number == 0) {
        Why = "no form";
        return std::nullopt;
    }
    std::map<std::string, int> Refs;
    std::vector<std::string> Lines;
    std::string Head = "form:";
    for (const auto& [Key, Value] : A->members) {
        if (Key == "fields") continue;
        Head += " " + Key + "=";
        WriteNormalised(Value, Refs, Head);
    }
    Lines.push_back(Head);
    if (const vpltest::JsonValue* Fields = A->Get("fields"); Fields && Fields->IsArray())
        for (const vpltest::JsonValue& F : Fields->items) {
            std::string Line;
            WriteNormalised(F, Refs, Line);
            Lines.push_back(Line);
        }
    return Lines;
}

// What differs between the two views, a line each (at most Max).
std::vector<std::string> FormDifferences(const std::vector<std::string>& Source,
                                         const std::vector<std::string>& Saved, size_t Max = 4) {
    std::vector<std::string> Out;
    if (Source.size() != Saved.size())
        Out.push_back(std::to_string(Source.size() - 1) + " fields and widgets in the source, " +
                      std::to_string(Saved.size() - 1) + " after the save");
    for (size_t I = 0; I < std::min(Source.size(), Saved.size()) && Out.size() < Max; ++I)
        if (Source[I] != Saved[I])
            Out.push_back("entry " + std::to_string(I) + ": source " +
                          vpltest::OneLine(Source[I], 400) + " | saved " +
                          vpltest::OneLine(Saved[I], 400));
    return Out;
}

// Reads what a program reading a form reads: the field count, and every
// field's title and value.
void ReadFields(TVelmoPDF& Lib) {
    const int32_t Count = Lib.FormFieldCount();
    for (int32_t I = 1; I <= Count; ++I) {
        (void)Lib.GetFormFieldTitle(I);
        (void)Lib.GetFormFieldValue(I);
    }
}

// ---------------------------------------------------------------------------
// Fixtures: the shapes of form that real files showed us wrong

const char* const kCatalogHead = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields ";
const char* const kFormTail = " /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 8 0 R >> >> >> >>";
// A standard font as many forms name it: no /Encoding of its own.
const char* const kHelv = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

std::string Page(const std::string& Annots) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << >> /Annots [" +
           Annots + "] >>";
}

std::string TextWidget(const std::string& Entries, const std::string& Rect) {
    return "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /Rect [" + Rect + "] " + Entries + " >>";
}

// A radio group that /Fields lists by its widgets (each with /Parent to the
// group, which /Fields does not list), beside a text field.
std::string RadioWidgetsListed() {
    const std::string On = vpltest::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 20 20]",
                                                 "0 g 5 5 10 10 re f");
    const std::string Off =
        vpltest::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "");
    return vpltest::PdfFromObjects({
        std::string(kCatalogHead) + "[4 0 R 5 0 R 7 0 R]" + kFormTail,
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        Page("4 0 R 5 0 R 7 0 R"),
        TextWidget("/Parent 6 0 R /AS /1 /AP << /N << /1 9 0 R /Off 10 0 R >> >>", "20 240 40 260"),
        TextWidget("/Parent 6 0 R /AS /Off /AP << /N << /2 9 0 R /Off 10 0 R >> >>",
                   "60 240 80 260"),
        "<< /FT /Btn /Ff 49152 /T (veg) /V /1 /Kids [4 0 R 5 0 R] >>",
        TextWidget("/FT /Tx /T (note) /V (Gr\\374\\337e aus K\\366ln) /DA (/Helv 12 Tf 0 g)",
                   "20 180 300 210"),
        kHelv,
        On,
        Off,
    });
}

// A text field whose form font has no /Encoding, holding letters beyond
// ASCII.
std::string FontWithoutEncoding() {
    return vpltest::PdfFromObjects({
        std::string(kCatalogHead) + "[4 0 R]" + kFormTail,
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        Page("4 0 R"),
        TextWidget("/FT /Tx /T (greeting) /V (V1 Gr\\374\\337e caf\\351) /DA (/Helv 12 Tf 0 g)",
                   "20 200 300 230"),
        "null",
        "null",
        "null",
        kHelv,
    });
}

// A text field with two widget kids that have no /Parent, and a radio
// group whose second kid holds its widget as a kid of its own, again
// without /Parent.
std::string KidsWithoutParent() {
    const std::string On = vpltest::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 20 20]",
                                                 "0 g 5 5 10 10 re f");
    const std::string Off =
        vpltest::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "");
    return vpltest::PdfFromObjects({
        std::string(kCatalogHead) + "[6 0 R 9 0 R]" + kFormTail,
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        Page("4 0 R 5 0 R 10 0 R 12 0 R"),
        TextWidget("", "20 200 300 230"),
        TextWidget("", "20 120 300 150"),
        "<< /FT /Tx /T (name) /V (Zo\\353 Bront\\353) /DA (/Helv 12 Tf 0 g) /Kids [4 0 R 5 0 R] "
        ">>",
        "null",
        kHelv,
        "<< /FT /Btn /Ff 49152 /T (pick) /V /b /Kids [10 0 R 11 0 R] >>",
        TextWidget("/Parent 9 0 R /AS /Off /AP << /N << /a 13 0 R /Off 14 0 R >> >>",
                   "20 60 40 80"),
        "<< /Parent 9 0 R /Kids [12 0 R] >>",
        TextWidget("/AS /b /AP << /N << /b 13 0 R /Off 14 0 R >> >>", "60 60 80 80"),
        On,
        Off,
    });
}

// One widget that the /Annots of two pages list.
std::string WidgetOnTwoPages() {
    return vpltest::PdfFromObjects({
        std::string(kCatalogHead) + "[5 0 R]" + kFormTail,
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        Page("5 0 R"),
        Page("5 0 R"),
        TextWidget("/FT /Tx /T (shared) /V (D\\351j\\340 vu) /DA (/Helv 12 Tf 0 g)",
                   "20 200 300 230"),
        "null",
        "null",
        kHelv,
    });
}

struct FixtureCase {
    const char* name;
    std::string (*build)();
    // The words of each page's text once every field is flattened.
    std::vector<std::vector<std::string>> pageWords;
};

const FixtureCase kFixtures[] = {
    {"radio widgets listed in /Fields", RadioWidgetsListed, {{"Grüße", "aus", "Köln"}}},
    {"form font without /Encoding", FontWithoutEncoding, {{"V1", "Grüße", "café"}}},
    {"widget kids without /Parent", KidsWithoutParent, {{"Zoë", "Brontë", "Zoë", "Brontë"}}},
    {"widget on two pages", WidgetOnTwoPages, {{"Déjà", "vu"}, {"Déjà", "vu"}}},
};

// Reads a fixture's fields, saves it and compares qpdf's views of the two.
void ExpectRoundTrip(const FixtureCase& C, const vpltest::TempDir& Dir) {
    SCOPED_TRACE(C.name);
    const fs::path Source = Dir / "source.pdf";
    const fs::path Saved = Dir / "saved.pdf";
    vpltest::WriteFile(Source, C.build());
    TVelmoPDF Lib;
    ASSERT_EQ(Lib.LoadFromFile(vpltest::Wide(Source), u""), 1);
    ReadFields(Lib);
    ASSERT_EQ(Lib.SaveToFile(vpltest::Wide(Saved)), 1);
    std::string Why;
    const auto Before = QpdfFormLines(Source, false, Why);
    ASSERT_TRUE(Before) << Why;
    const auto After = QpdfFormLines(Saved, false, Why);
    ASSERT_TRUE(After) << Why;
    for (const std::string& D : FormDifferences(*Before, *After)) ADD_FAILURE() << D;
}

}  // namespace formroundtrip_oracle

using namespace formroundtrip_oracle;

// Flattened, a fixture's values are page text and its widgets are gone
// from every page.
TEST(oracle, form_flatten_classes) {
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdftotext");
    vpltest::TempDir Dir;
    for (const FixtureCase& C : kFixtures) {
        SCOPED_TRACE(C.name);
        const fs::path Flat = Dir / "flat.pdf";
        TVelmoPDF Lib;
        ASSERT_EQ(Lib.LoadFromString(C.build(), u""), 1);
        ReadFields(Lib);

        // Flattened from the last field back, so that kids go before the
        // field that groups them; a field that only groups stays.
        for (int32_t I = Lib.FormFieldCount(); I >= 1; --I) Lib.FlattenFormField(I);
        for (int32_t I = 1; I <= Lib.FormFieldCount(); ++I)
            EXPECT_EQ(Lib.GetFormFieldType(I), 7) << velmo::WideToUTF8(Lib.GetFormFieldTitle(I));
        const int32_t Pages = int32_t(C.pageWords.size());
        ASSERT_EQ(Lib.PageCount(), Pages);
        for (int32_t P = 1; P <= Pages; ++P) {
            ASSERT_EQ(Lib.SelectPage(P), 1);
            EXPECT_EQ(Lib.AnnotationCount(), 0) << "page " << P;
        }
        ASSERT_EQ(Lib.SaveToFile(vpltest::Wide(Flat)), 1);
        const vpltest::CommandResult Check =
            vpltest::RunCommand({"qpdf", "--check", Flat.string()});
        EXPECT_EQ(Check.exitCode, 0) << vpltest::OneLine(Check.out + Check.err);

        const vpltest::TPeerPageTexts Text =
            vpltest::PeerPageTexts(vpltest::TTextPeer::Pdftotext, Flat, Pages, 60, false);
        ASSERT_TRUE(Text.ok) << Text.error;
        ASSERT_EQ(int32_t(Text.pages.size()), Pages);
        for (int32_t P = 0; P < Pages; ++P) {
            std::string Expected;
            for (const std::string& W : C.pageWords[size_t(P)]) Expected += W + " ";
            const vpltest::TTextWords Want = vpltest::TextWords(Expected);
            EXPECT_EQ(vpltest::SharedWords(Want, vpltest::TextWords(Text.pages[size_t(P)])),
                      int64_t(Want.size()))
                << "page " << P + 1 << " reads \"" << vpltest::OneLine(Text.pages[size_t(P)])
                << "\", expected \"" << Expected << "\"";
        }
    }
}

// The fixtures and every corpus file with a form: read and saved, qpdf's
// view of the form is unchanged.
TEST(oracle, form_roundtrip) {
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir Dir;
    for (const FixtureCase& C : kFixtures) ExpectRoundTrip(C, Dir);
    VPL_REQUIRE_CORPUS();
    const std::vector<fs::path> Sources = vpltest::CorpusPdfs();
    ASSERT_FALSE(Sources.empty());

    struct View {
        std::vector<std::string> lines;
        bool warned = false;
        fs::path out;
    };
    std::vector<std::optional<View>> Asked(Sources.size());
    vpltest::ParallelFor(Sources.size(), [&](size_t I) {
        std::string Why;
        int Exit = 0;
        if (auto Lines = QpdfFormLines(Sources[I], true, Why, &Exit))
            Asked[I] = View{std::move(*Lines), Exit != 0, Dir / (std::to_string(I) + ".pdf")};
    });

    vpltest::CorpusSteps<View> Steps;
    Steps.files = Sources;
    size_t Asks = 0;
    Steps.peer = [&](const fs::path&, std::string&) { return Asked[Asks++]; };
    // Our side, in a child: "load" when the file does not load, else the
    // field count and "saved 0|1".
    Steps.ours = [](const fs::path& File, const View& V, std::string& Report) {
        TVelmoPDF Lib;
        if (!vpltest::LoadFile(Lib, File).Loaded()) {
            Report = "load\n";
            return 0;
        }
        ReadFields(Lib);
        Report = "count " + std::to_string(Lib.FormFieldCount()) + "\n";
        vpltest::ErrorCodeAfter(Lib, "reading the fields", File.string());
        const int32_t Saved = Lib.SaveToFile(velmo::FileSystemNameToWide(V.out.string()));
        vpltest::ErrorCodeAfter(Lib, "SaveToFile", File.string());
        Report += std::string("saved ") + (Saved == 1 ? "1" : "0") + "\n";
        return 0;
    };
    Steps.timeoutSeconds = 60;
    Steps.workers = vpltest::CorpusWorkers();

    int Files = 0, Same = 0, Entries = 0;
    Steps.compare = [&](const fs::path&, const View& V, const std::string& Report,
                        vpltest::CorpusFileCheck& Check) {
        const std::string& Rel = Check.Rel();
        // A difference in a file qpdf warns about is excused only where the
        // other peers find it damaged too, as in the form corpus test.
        Check.peerWarned = V.warned;
        Check.otherPeer = vpltest::PeersReading(vpltest::CorpusDir() / Rel,
                                                {vpltest::CorpusPeer::Mutool, vpltest::CorpusPeer::Pdfinfo});
        ++Files;
        if (Report.rfind("load", 0) == 0) {
            Check.List(Rel + ": not loaded", "the load corpus test covers loading");
            return;
        }
        if (Report.find("saved 1") == std::string::npos) {
            Check.Differ(Rel + ": not saved");
            return;
        }
        std::string Why;
        const auto After = QpdfFormLines(V.out, false, Why);
        std::error_code Ec;
        fs::remove(V.out, Ec);
        if (!After) {
            Check.Differ(Rel + ": the saved file: " + Why);
            return;
        }
        const std::vector<std::string> Diffs = FormDifferences(V.lines, *After);
        for (const std::string& D : Diffs) Check.Differ(Rel + ": " + D);
        if (Diffs.empty()) {
            ++Same;
            Entries += int(V.lines.size()) - 1;
        }
    };
    const vpltest::CorpusResults Results = vpltest::CheckCorpusFiles(Steps);
    std::printf(
        "form round trip: %zu files, %d with a form, %d saved with the same form (%d fields and "
        "widgets)\n%s",
        Sources.size(), Files, Same, Entries, Results.Listing().c_str());
    vpltest::CorpusChecked(size_t(Files));
    Results.ExpectNoFailures();
}
