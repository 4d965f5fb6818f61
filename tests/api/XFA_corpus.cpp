// The XFA data of every corpus file through the public class, against
// qpdf and xmllint: each field name the class lists reads the value that
// xmllint reads at that path of the data packet qpdf extracts; one value is
// then set, the file saved, and the value read back by the class and by
// xmllint, with `qpdf --check` as clean as for the input.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "core/Unicode.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/CorpusDriver.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace xfa_corpus {

// Differences from xmllint, each exactly as the test words it, with the
// reason; any other difference in the same file still fails.
const vpltest::KnownCorpusDifferences kXFADifferences = {};

// Names compared per file; more show nothing new and cost a tool run each.
constexpr size_t kMaxNames = 150;
constexpr const char* kSetValue = "Test 42";

std::string Escape(const std::string& S) {
    std::string Out;
    for (char C : S) {
        if (C == '\\')
            Out += "\\\\";
        else if (C == '\t')
            Out += "\\t";
        else if (C == '\n')
            Out += "\\n";
        else if (C == '\r')
            Out += "\\r";
        else
            Out += C;
    }
    return Out;
}

std::vector<std::string> Split(const std::string& S, char Sep) {
    std::vector<std::string> Out;
    size_t At = 0;
    while (At <= S.size()) {
        size_t End = S.find(Sep, At);
        if (End == std::string::npos) End = S.size();
        Out.push_back(S.substr(At, End - At));
        At = End + 1;
    }
    return Out;
}

std::string QpdfObject(const std::string& File, const std::string& Which, bool Data = false) {
    std::vector<std::string> Argv = {"qpdf", "--show-object=" + Which};
    if (Data) Argv.push_back("--filtered-stream-data");
    Argv.push_back(File);
    const vpltest::CommandResult R = vpltest::RunCommand(Argv, 60);
    return R.exitCode == 0 || R.exitCode == 3 ? R.out : std::string();
}

// The whole XFA of the form as qpdf extracts it: the single stream, or the
// packets joined in array order; empty when qpdf finds none.
std::string QpdfXFA(const std::string& File) {
    std::smatch M;
    const std::string Trailer = QpdfObject(File, "trailer");
    if (!std::regex_search(Trailer, M, std::regex("/Root (\\d+) 0 R"))) return {};
    const std::string Catalog = QpdfObject(File, M[1]);
    std::string Form = Catalog;
    if (std::regex_search(Catalog, M, std::regex("/AcroForm (\\d+) 0 R")))
        Form = QpdfObject(File, M[1]);
    std::string Items;
    if (std::regex_search(Form, M, std::regex("/XFA (\\d+) 0 R"))) {
        const std::string Num = M[1];
        const std::string Obj = QpdfObject(File, Num);
        if (Obj.rfind("[", 0) != 0) return QpdfObject(File, Num, true);
        Items = Obj;
    } else {
        const size_t At = Form.find("/XFA [");
        if (At == std::string::npos) return {};
        Items = Form.substr(At, Form.find(']', At) - At);
    }
    std::string Whole;
    const std::regex Ref("(\\d+) 0 R");
    for (auto I = std::sregex_iterator(Items.begin(), Items.end(), Ref);
         I != std::sregex_iterator(); ++I)
        Whole += QpdfObject(File, (*I)[1], true);
    return Whole;
}

struct XmlLint {
    fs::path File;
    bool Run(const std::string& Expr, std::string& Out) {
        const vpltest::CommandResult R =
            vpltest::RunCommand({"xmllint", "--xpath", Expr, File.string()}, 60);
        // xmllint ends what it prints with a line break.
        Out = R.out.ends_with('\n') ? R.out.substr(0, R.out.size() - 1) : R.out;
        return R.exitCode == 0;
    }
};

// The value at a listed name as the class reads it: the text of a leaf, or
// the texts of the elements below joined by "|". Whitespace-only text is
// layout and reads as nothing.
std::string ExpectedValue(XmlLint& X, const std::string& Name, std::string& Error) {
    const std::string Path =
        "(/*[local-name()='xdp']/*[local-name()='datasets']/"
        "*[local-name()='data']/" +
        Name + ")[1]";
    std::string Count;
    if (!X.Run("count(" + Path + "/*)", Count)) {
        Error = "xmllint cannot read the path";
        return {};
    }
    auto Text = [&](const std::string& P) {
        std::string V;
        X.Run("string(" + P + ")", V);
        return V.find_first_not_of(" \t\r\n") == std::string::npos ? std::string() : V;
    };
    const int N = std::stoi(Count);
    if (N == 0) return Text(Path);
    std::string Joined;
    for (int I = 1; I <= N; ++I)
        Joined += (I > 1 ? "|" : "") + Text(Path + "/*[" + std::to_string(I) + "]");
    return Joined;
}

}  // namespace xfa_corpus

TEST(corpus, xfa) {
    using namespace xfa_corpus;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("xmllint");
    vpltest::TempDir Dir;
    vpltest::CorpusSteps<vpltest::NoCorpusPeer> steps;
    steps.files = vpltest::CorpusPdfs();
    ASSERT_FALSE(steps.files.empty());
    steps.known = kXFADifferences;
    steps.timeoutSeconds = 60;
    auto SavedName = [&](const fs::path& File) {
        return Dir / (std::to_string(std::hash<std::string>()(File.string())) + ".pdf");
    };
    steps.ours = [&](const fs::path& file, const vpltest::NoCorpusPeer&, std::string& report) {
        velmo::TVelmoPDF Lib;
        const auto Check = [&](const std::string& Method) {
            vpltest::ErrorCodeAfter(Lib, Method, file.string());
        };
        if (!vpltest::LoadFile(Lib, file).Loaded()) {
            report = "load failed";
            return 0;
        }
        const std::string Names = velmo::WideToUTF8(Lib.GetXFAFormFieldNames(u"\n"));
        Check("GetXFAFormFieldNames");
        if (Names.empty()) {
            const bool NoXFA = Lib.GetXFAToString(0).empty();
            Check("GetXFAToString");
            report = NoXFA ? "no xfa" : "xfa unread";
            return 0;
        }
        std::string Target;
        size_t Listed = 0;
        for (const std::string& Name : Split(Names, '\n')) {
            if (Name.empty() || Listed++ >= kMaxNames) continue;
            const std::string Value =
                velmo::WideToUTF8(Lib.GetXFAFormFieldValue(velmo::UTF8ToWide(Name)));
            Check("GetXFAFormFieldValue");
            report += "N\t" + Escape(Name) + "\t" + Escape(Value) + "\n";
            if (Target.empty() && Value.find('|') == std::string::npos) Target = Name;
        }
        if (!Target.empty() &&
            Lib.SetXFAFormFieldValue(velmo::UTF8ToWide(Target), velmo::UTF8ToWide(kSetValue)) ==
                1 &&
            Lib.SaveToFile(velmo::UTF8ToWide(SavedName(file).string())) == 1) {
            velmo::TVelmoPDF Again;
            std::string Back = "(does not load)";
            if (vpltest::LoadFile(Again, SavedName(file)).Loaded()) {
                Back = velmo::WideToUTF8(Again.GetXFAFormFieldValue(velmo::UTF8ToWide(Target)));
                vpltest::ErrorCodeAfter(Again, "GetXFAFormFieldValue of the saved file",
                                        file.string());
            }
            report += "S\t" + Escape(Target) + "\t" + Escape(Back) + "\n";
        }
        Check("SetXFAFormFieldValue and SaveToFile");
        return 0;
    };
    int WithXFA = 0, Names = 0, Saved = 0;
    std::string Files;
    steps.compare = [&](const fs::path& file, const vpltest::NoCorpusPeer&,
                        const std::string& report, vpltest::CorpusFileCheck& check) {
        if (report == "load failed" || report == "no xfa") return;
        const std::string Whole = QpdfXFA(file.string());
        XmlLint X{Dir / (std::to_string(std::hash<std::string>()(file.string())) + ".xml")};
        vpltest::WriteFile(X.File, Whole);
        std::string Count;
        const bool Parses = !Whole.empty() && X.Run("count(/*)", Count);
        if (report == "xfa unread") {
            // Without fields the class reads, xmllint must find none either.
            std::string Data;
            if (!Parses)
                check.Skip("its XFA is not well-formed XML: xmllint refuses it too");
            else if (!X.Run("count(//*[local-name()='datasets']/*[local-name()='data']/*)", Data) ||
                     Data == "0")
                check.Skip("its XFA has no data packet with fields");
            else
                check.Differ(check.Rel() + ": xmllint reads XFA data, the class lists no field");
            return;
        }
        ++WithXFA;
        Files += " " + check.Rel();
        if (Whole.empty()) {
            check.Differ(check.Rel() + ": qpdf finds no XFA");
            return;
        }
        if (!Parses) {
            check.Skip("xmllint cannot read the XFA qpdf extracts");
            return;
        }
        int Shown = 0;
        std::string Target;
        for (const std::string& Line : Split(report, '\n')) {
            const std::vector<std::string> F = Split(Line, '\t');
            if (F.size() != 3) continue;
            if (F[0] == "S") {
                Target = F[1];
                if (F[2] != kSetValue)
                    check.Differ(check.Rel() + ": " + F[1] + " reads \"" + F[2] +
                                 "\" after the save");
                continue;
            }
            ++Names;
            std::string Error;
            const std::string Want = Escape(ExpectedValue(X, F[1], Error));
            if (!Error.empty()) {
                check.Skip(F[1] + ": " + Error);
            } else if (Want != F[2] && Shown++ < 5) {
                check.Differ(check.Rel() + ": " + F[1] + " \"" + F[2] + "\", xmllint \"" + Want +
                             "\"");
            }
        }
        if (Target.empty()) return;
        ++Saved;
        const fs::path SavedFile = SavedName(file);
        const vpltest::CommandResult In =
            vpltest::RunCommand({"qpdf", "--check", file.string()}, 120);
        const vpltest::CommandResult Out =
            vpltest::RunCommand({"qpdf", "--check", SavedFile.string()}, 120);
        if (In.exitCode == 0 && Out.exitCode != 0)
            check.Differ(check.Rel() + ": qpdf --check of the saved file: " +
                         vpltest::OneLine(Out.out + Out.err));
        XmlLint S{X.File};
        vpltest::WriteFile(S.File, QpdfXFA(SavedFile.string()));
        std::string Error;
        const std::string Back = ExpectedValue(S, Target, Error);
        if (Back != kSetValue)
            check.Differ(check.Rel() + ": xmllint reads \"" + Back + "\" at " + Target +
                         " of the saved file" + (Error.empty() ? "" : " (" + Error + ")"));
    };
    const vpltest::CorpusResults results = vpltest::CheckCorpusFiles(steps);
    std::printf("xfa: %d files with XFA data (%s), %d names compared, %d set and saved\n%s",
                WithXFA, Files.c_str(), Names, Saved, results.Listing().c_str());
    results.ExpectNoFailures();
    vpltest::CorpusChecked(size_t(WithXFA));
}
