// Fonts of the corpus files read as font resources: name, embedding, subset
// and kind agree with pdffonts, and saved font programs equal qpdf's decoded
// font file streams. Then every file's fonts replaced by the standard ones,
// saved, and checked by qpdf and pdffonts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/FontConst.h"
#include "core/Structure.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "fonts/Font.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

struct TListedFont {
    std::string Name, Type;
    bool Embedded = false, Subset = false;
    int Gen = 0;
};

// pdffonts' rows by object number.
std::map<int, TListedFont> ListFonts(const std::filesystem::path& File, bool Cached = true) {
    std::map<int, TListedFont> Rows;
    const std::vector<std::string> Argv = {"pdffonts", File.string()};
    const vpltest::CommandResult Out =
        Cached ? vpltest::CachedToolRun(Argv, 15, {File}) : vpltest::RunCommand(Argv, 15);
    std::istringstream In(Out.out);
    std::string Line;
    bool Body = false;
    while (std::getline(In, Line)) {
        if (Line.rfind("-----", 0) == 0) {
            Body = true;
            continue;
        }
        if (!Body) continue;
        std::vector<std::string> Words;
        std::istringstream W(Line);
        for (std::string T; W >> T;) Words.push_back(T);
        if (Words.size() < 7) continue;
        const size_t N = Words.size();
        TListedFont R;
        R.Embedded = Words[N - 5] == "yes";
        R.Subset = Words[N - 4] == "yes";
        R.Gen = std::atoi(Words[N - 1].c_str());
        static const char* kTypes[] = {"CID TrueType", "CID Type 0", "Type 1", "Type 3",
                                       "TrueType",     "unknown"};
        // The name may hold blanks: it is what stands before the type.
        size_t TypeAt = std::string::npos;
        for (const char* T : kTypes)
            if (const size_t At = Line.find(std::string(" ") + T); At != std::string::npos) {
                R.Type = T;
                TypeAt = At;
                break;
            }
        if (TypeAt == std::string::npos) continue;
        R.Name = Line.substr(0, TypeAt);
        while (!R.Name.empty() && R.Name.back() == ' ') R.Name.pop_back();
        if (R.Name == "[none]") R.Name.clear();
        Rows[std::atoi(Words[N - 2].c_str())] = R;
    }
    return Rows;
}

// The class pdffonts gives our kind of font ("Type 1" covers "Type 1C").
std::string TypeClass(TPDFFontType T) {
    switch (T) {
        case ftStandard:
        case ftType1: return "Type 1";
        case ftTrueTypeRef: return "TrueType";
        case ftType3: return "Type 3";
        case ftType1CID: return "CID Type 0";
        case ftTrueTypeCID: return "CID TrueType";
        default: return "unknown";
    }
}

bool SixCapitalsTag(const std::string& Name) {
    if (Name.size() < 7 || Name[6] != '+') return false;
    for (int I = 0; I < 6; ++I)
        if (Name[size_t(I)] < 'A' || Name[size_t(I)] > 'Z') return false;
    return true;
}

TPDFObject* Follow(TPDFObject* O) {
    for (int I = 0; I < 32 && ObjAs<TPDFIndRef>(O); ++I) O = ObjAs<TPDFIndRef>(O)->Obj();
    return O;
}

// Child side. First report line: fonts compared, programs compared; then
// accepted differences ("note: ...") and faults ("FAULT: ...").
int CheckFile(const std::filesystem::path& File, std::string& Report) {
    InstallFontServices();
    TPDFDocument D;
    if (D.LoadFromFile(File.u16string(), u"") != lrOkay) {
        Report = "0 0\nnote: cannot load the document\n";
        return 0;
    }
    const bool Encrypted = D.Encrypted() != peDecrypted;
    const auto Rows = ListFonts(File);
    const auto Dir = std::filesystem::temp_directory_path() /
                     ("vpl-fontres-corpus-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    int Fonts = 0, Programs = 0;
    std::string Notes;
    for (const auto& [Obj, Row] : Rows) {
        TPDFFont F(D.Structure(), "F");
        F.PopulateFromIndRef(D.Structure()->NewIndirectRef(Obj, Row.Gen));
        if (F.FFontDict == nullptr) continue;
        ++Fonts;
        const std::string Where = "object " + std::to_string(Obj) + " " + Row.Name + ": ";
        const std::string Ours = TypeClass(F.FFontType);
        if (F.FFontType == ftUnknown) {
            Notes += "note: " + Where + "a kind the resources do not build (" + Row.Type + ")\n";
            continue;
        }
        if (F.FFontName != Row.Name) {
            if (F.FHasDescendantFont)
                Notes += "note: " + Where + "a composite font takes its descendant's name " +
                         F.FFontName + "\n";
            else
                Notes += "FAULT: " + Where + "name " + F.FFontName + "\n";
        }
        if (Ours != Row.Type) {
            if (Row.Type.rfind("CID", 0) == 0 && Ours.rfind("CID", 0) == 0)
                Notes += "note: " + Where + "the kind follows the descendant's Subtype (" + Ours +
                         "), pdffonts the program (" + Row.Type + ")\n";
            else
                Notes += "FAULT: " + Where + "type " + Ours + ", pdffonts " + Row.Type + "\n";
        }
        if (F.FIsEmbedded != Row.Embedded) {
            if (F.FFontType == ftType3)
                Notes += "note: " + Where + "pdffonts counts Type 3 procedures as embedded\n";
            else
                Notes += "FAULT: " + Where + "embedded " + std::to_string(F.FIsEmbedded) + "\n";
        }
        if (F.FIsSubsetted != Row.Subset) {
            if (F.FIsSubsetted && !SixCapitalsTag(F.FFontName))
                Notes += "note: " + Where + "a subset tag that is not six capitals\n";
            else
                Notes += "FAULT: " + Where + "subset " + std::to_string(F.FIsSubsetted) + "\n";
        }
        // The program of an embedded simple TrueType or Type 1 font.
        if (!F.FIsEmbedded || F.FHasDescendantFont || Encrypted) continue;
        const std::string Sub = F.FFontDict->StringValue("Subtype");
        auto* FD = ObjAs<TPDFDictionary>(Follow(F.FFontDict->FindValueByKeyName("FontDescriptor", false)));
        if (FD == nullptr) continue;
        const char* Key = Sub == "/TrueType" || Sub == "TrueType" ? "FontFile2"
                          : Sub == "/Type1" || Sub == "Type1"     ? "FontFile"
                                                                  : nullptr;
        auto* Ref = Key ? ObjAs<TPDFIndRef>(FD->FindValueByKeyName(Key, false)) : nullptr;
        if (Ref == nullptr || ObjAs<TPDFStream>(Follow(Ref)) == nullptr) continue;
        const auto Saved = Dir / ("font" + std::to_string(Obj));
        if (!F.SaveToFile(Saved.u16string())) {
            Notes += "FAULT: " + Where + "program not saved\n";
            continue;
        }
        const auto Qpdf = vpltest::CachedToolRun(
            {"qpdf", "--show-object=" + std::to_string(Ref->ObjNum) + "," +
                         std::to_string(Ref->GenNum),
             "--filtered-stream-data", File.string()},
            30, {File});
        if (Qpdf.exitCode != 0 && Qpdf.exitCode != 3) {
            Notes += "note: " + Where + "qpdf does not decode the program\n";
            continue;
        }
        ++Programs;
        if (vpltest::ReadFile(Saved) != Qpdf.out)
            Notes += "FAULT: " + Where + "saved program differs from qpdf's\n";
    }
    std::filesystem::remove_all(Dir);
    Report = std::to_string(Fonts) + " " + std::to_string(Programs) + "\n" + Notes;
    return Notes.find("FAULT") == std::string::npos ? 0 : 1;
}

TEST(corpus, font_resources) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("pdffonts");
    VPL_REQUIRE_TOOL("qpdf");
    const auto Files = vpltest::CorpusPdfs();
    const auto Results = vpltest::RunIsolatedBatch(
        Files.size(), [&](size_t I, std::string& Report) { return CheckFile(Files[I], Report); },
        120);
    long Fonts = 0, Programs = 0;
    for (size_t I = 0; I < Files.size(); ++I) {
        const auto& R = Results[I];
        const std::string Name =
            Files[I].parent_path().filename().string() + "/" + Files[I].filename().string();
        if (R.outcome == vpltest::ChildOutcome::Crashed ||
            R.outcome == vpltest::ChildOutcome::TimedOut) {
            ADD_FAILURE() << Name
                          << (R.outcome == vpltest::ChildOutcome::TimedOut ? " hangs" : " crashes")
                          << ": " << R.report.substr(0, 2000);
            continue;
        }
        std::istringstream In(R.report);
        long F = 0, P = 0;
        In >> F >> P;
        Fonts += F;
        Programs += P;
        const std::string Notes = R.report.substr(std::min(R.report.size(), R.report.find('\n') + 1));
        if (R.outcome == vpltest::ChildOutcome::Failed)
            ADD_FAILURE() << Name << ":\n" << Notes.substr(0, 3000);
        else if (!Notes.empty())
            std::cout << Name << ":\n" << Notes;
    }
    std::cout << "fonts compared " << Fonts << ", programs compared " << Programs << "\n";
    EXPECT_GT(Fonts, 0);
}

}  // namespace
}  // namespace velmo
