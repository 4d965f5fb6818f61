// Fonts of the corpus files read as font resources: name, embedding, subset
// and kind agree with pdffonts, and saved font programs equal qpdf's decoded
// font file streams. Then every file's fonts replaced by the standard ones,
// saved, and checked by qpdf and pdffonts.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "tests/fonts/CorpusFontFiles.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/SavedFileKey.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

using test::ChildFailed;
using test::Follow;
using test::NameValue;

struct TListedFont {
    std::string Name, Type;
    bool Embedded = false, Subset = false;
    int Gen = 0;
};

// pdffonts' rows by object number, each type as its class: "Type 1C" is a
// "Type 1", "CID Type 0C" a "CID Type 0".
std::map<int, TListedFont> ListFonts(const std::filesystem::path& File, bool Cached = true) {
    std::map<int, TListedFont> Rows;
    for (const auto& [Obj, R] : vpltest::PdffontsRows(File, Cached)) {
        std::string Class = R.Type;
        if (Class == "Type 1C" || Class == "CID Type 0C") Class.pop_back();
        Rows[Obj] = TListedFont{R.Name, Class, R.Embedded, R.Subset, R.Gen};
    }
    return Rows;
}

// The class pdffonts gives our kind of font ("Type 1" covers "Type 1C").
std::string TypeClass(TPDFFontType T) {
    switch (T) {
        case ftStandard:
        case ftType1:
            return "Type 1";
        case ftTrueTypeRef:
            return "TrueType";
        case ftType3:
            return "Type 3";
        case ftType1CID:
            return "CID Type 0";
        case ftTrueTypeCID:
            return "CID TrueType";
        default:
            return "unknown";
    }
}

bool SixCapitalsTag(const std::string& Name) {
    if (Name.size() < 7 || Name[6] != '+') return false;
    for (int I = 0; I < 6; ++I)
        if (Name[size_t(I)] < 'A' || Name[size_t(I)] > 'Z') return false;
    return true;
}

// The object's text in the file, up to its "endobj", holds Key.
bool SourceHasKey(TPDFDocument& D, const std::filesystem::path& File, int Obj, int Gen,
                  std::string_view Key) {
    TPDFIndObj* Entry = D.FindObj(Obj, Gen);
    if (Entry == nullptr || Entry->FCompact || Entry->FPosition <= 0) return false;
    const std::string Text = vpltest::ReadFile(File);
    if (uint64_t(Entry->FPosition) >= Text.size()) return false;
    const size_t End = Text.find("endobj", size_t(Entry->FPosition));
    return std::string_view(Text)
               .substr(size_t(Entry->FPosition),
                       End == std::string::npos ? End : End - size_t(Entry->FPosition))
               .find(Key) != std::string_view::npos;
}

// Child side. First report line: fonts compared, programs compared, programs
// of encrypted files among them; then accepted differences ("note: ...", each
// with the rule that decides it) and faults ("FAULT: ...").
int CheckFile(const std::filesystem::path& File, std::string& Report) {
    TPDFDocument D{*vpltest::EngineServices()};
    if (const TVPLLoadResult R = D.LoadFromFile(File.u16string(), u""); R != lrOkay) {
        Report = std::string("0 0 0\nnote: not compared: ") +
                 (R == lrWrongPassword ? "the file needs a user password"
                                       : "the document does not load") +
                 "\n";
        return 0;
    }
    const bool Encrypted = D.Encrypted() != peDecrypted;
    const auto Rows = ListFonts(File);
    const auto Dir = std::filesystem::temp_directory_path() /
                     ("vpl-fontres-corpus-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    int Fonts = 0, Programs = 0, EncryptedPrograms = 0;
    std::string Notes;
    for (const auto& [Obj, Row] : Rows) {
        TPDFFont F(D.Structure(), "F");
        TPDFIndRef* Ref0 = D.Structure()->NewIndirectRef(Obj, Row.Gen);
        F.PopulateFromIndRef(Ref0);
        if (F.FFontDict == nullptr) continue;
        ++Fonts;
        auto* Top = ObjAs<TPDFDictionary>(Follow(Ref0));
        const std::string TopSub = NameValue(Top, "Subtype");
        const std::string Where = "object " + std::to_string(Obj) + " " + Row.Name + ": ";
        const std::string Ours = TypeClass(F.FFontType);
        // A word where a key belongs ends a dictionary (the object parser's
        // rule): the entries after it, the Subtype among them, are not read,
        // and a font without a Subtype is of no kind.
        const bool Cut = Top && Top->FindValueByKeyName("Subtype", false) == nullptr &&
                         F.FFontType == ftUnknown && Row.Type != "unknown" &&
                         SourceHasKey(D, File, Obj, Row.Gen, "/Subtype");
        if (F.FFontName != Row.Name) {
            // The name is read from the descendant once it becomes the font's
            // dictionary; pdffonts names the composite font by its own.
            if (F.FHasDescendantFont && F.FFontName == NameValue(F.FFontDict, "BaseFont") &&
                Row.Name == NameValue(Top, "BaseFont"))
                Notes += "note: " + Where + "a composite font takes its descendant's name " +
                         F.FFontName + "\n";
            else
                Notes += "FAULT: " + Where + "name " + F.FFontName + "\n";
        }
        if (Ours != Row.Type) {
            const std::string Sub = NameValue(F.FFontDict, "Subtype");
            if (Cut)
                Notes += "note: " + Where +
                         "the dictionary as read ends before its Subtype (a word where a key "
                         "belongs), pdffonts " +
                         Row.Type + "\n";
            else if (F.FFontType == ftUnknown && TopSub == "MMType1")
                Notes += "note: " + Where + "MMType1 is no kind the resources read (pdffonts " +
                         Row.Type + ")\n";
            else if ((F.FFontType == ftType1CID && Sub == "CIDFontType0") ||
                     (F.FFontType == ftTrueTypeCID && Sub == "CIDFontType2"))
                // The kind follows the descendant's Subtype; pdffonts reads
                // the kind of the embedded program.
                Notes += "note: " + Where + "the kind follows the descendant's Subtype " + Sub +
                         ", pdffonts the program (" + Row.Type + ")\n";
            else
                Notes += "FAULT: " + Where + "type " + Ours + " (Subtype " + TopSub +
                         (F.FHasDescendantFont ? ", descendant " + Sub : std::string()) +
                         "), pdffonts " + Row.Type + "\n";
        }
        if (F.FIsEmbedded != Row.Embedded) {
            if (F.FFontType == ftType3 && !F.FIsEmbedded)
                Notes += "note: " + Where + "pdffonts counts Type 3 procedures as embedded\n";
            else if (Cut && !F.FIsEmbedded)
                Notes += "note: " + Where + "the descriptor is among the entries not read\n";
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
        if (!F.FIsEmbedded || F.FHasDescendantFont) continue;
        const std::string Sub = NameValue(F.FFontDict, "Subtype");
        auto* FD =
            ObjAs<TPDFDictionary>(Follow(F.FFontDict->FindValueByKeyName("FontDescriptor", false)));
        if (FD == nullptr) continue;
        const char* Key = Sub == "TrueType" ? "FontFile2" : Sub == "Type1" ? "FontFile" : nullptr;
        auto* Ref = Key ? ObjAs<TPDFIndRef>(FD->FindValueByKeyName(Key, false)) : nullptr;
        if (Ref == nullptr || ObjAs<TPDFStream>(Follow(Ref)) == nullptr) continue;
        const auto Saved = Dir / ("font" + std::to_string(Obj));
        if (!F.SaveToFile(Saved.u16string())) {
            Notes += "FAULT: " + Where + "program not saved\n";
            continue;
        }
        // qpdf decrypts the files it can open with an empty user password.
        const auto Qpdf = vpltest::CachedToolRun(
            {"qpdf",
             "--show-object=" + std::to_string(Ref->ObjNum) + "," + std::to_string(Ref->GenNum),
             "--filtered-stream-data", File.string()},
            30, {File});
        if (Qpdf.exitCode != 0 && Qpdf.exitCode != 3) {
            // Without qpdf's reading of the file there is nothing to compare
            // with; a file qpdf opens must give the program.
            const auto Opened = vpltest::CachedToolRun(
                {"qpdf", "--show-object=" + std::to_string(Obj) + "," + std::to_string(Row.Gen),
                 File.string()},
                30, {File});
            const bool Opens = Opened.exitCode == 0 || Opened.exitCode == 3;
            Notes += std::string(Opens ? "FAULT: " : "note: ") + Where +
                     (Opens ? "qpdf does not decode the program: "
                            : "program not compared, qpdf cannot open the file: ") +
                     vpltest::OneLine(Qpdf.err) + "\n";
            continue;
        }
        ++Programs;
        if (Encrypted) ++EncryptedPrograms;
        if (vpltest::ReadFile(Saved) != Qpdf.out)
            Notes += "FAULT: " + Where + "saved program differs from qpdf's" +
                     (Encrypted ? " (encrypted file)" : "") + "\n";
    }
    std::filesystem::remove_all(Dir);
    Report = std::to_string(Fonts) + " " + std::to_string(Programs) + " " +
             std::to_string(EncryptedPrograms) + "\n" + Notes;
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
    long Fonts = 0, Programs = 0, EncryptedPrograms = 0;
    for (size_t I = 0; I < Files.size(); ++I) {
        const auto& R = Results[I];
        const std::string Name =
            Files[I].parent_path().filename().string() + "/" + Files[I].filename().string();
        if (ChildFailed(Name, R)) continue;
        std::istringstream In(R.report);
        long F = 0, P = 0, E = 0;
        In >> F >> P >> E;
        Fonts += F;
        Programs += P;
        EncryptedPrograms += E;
        const std::string Notes =
            R.report.substr(std::min(R.report.size(), R.report.find('\n') + 1));
        if (R.outcome == vpltest::ChildOutcome::Failed)
            ADD_FAILURE() << Name << ":\n" << Notes.substr(0, 3000);
        else if (!Notes.empty())
            std::cout << Name << ":\n" << Notes;
    }
    std::cout << "fonts compared " << Fonts << ", programs compared " << Programs << " ("
              << EncryptedPrograms << " of encrypted files)\n";
    vpltest::CorpusChecked(size_t(Fonts));
}

// Page /Font resources (one reference followed each) by object number: the
// standard base font each TrueType or Type 1 font becomes, or "" for fonts
// that keep their kind.
std::map<int, std::string> PageFontTargets(TPDFDocument& D, bool TrueTypeOnly) {
    std::map<int, std::string> Targets;
    const int32_t Pages = std::min<int32_t>(D.PageCount(), 2000);
    auto Once = [](TPDFObject* O) {
        auto* R = ObjAs<TPDFIndRef>(O);
        return R ? R->Obj() : O;
    };
    for (int32_t P = 1; P <= Pages; ++P) {
        TPDFDictionary* Page = D.PageTree()->GetPage(P);
        auto* Res = Page ? ObjAs<TPDFDictionary>(Once(Page->FindValueByKeyName("Resources", false)))
                         : nullptr;
        auto* Fonts =
            Res ? ObjAs<TPDFDictionary>(Once(Res->FindValueByKeyName("Font", false))) : nullptr;
        if (Fonts == nullptr) continue;
        for (const TPDFEntry& E : Fonts->GetEntries()) {
            auto* Ref = ObjAs<TPDFIndRef>(E.Value);
            auto* F = Ref ? ObjAs<TPDFDictionary>(Ref->Obj()) : nullptr;
            if (F == nullptr) continue;
            auto* Type = ObjAs<TPDFName>(Follow(F->FindValueByKeyName("Type", false)));
            auto* Sub = ObjAs<TPDFName>(Follow(F->FindValueByKeyName("Subtype", false)));
            auto* Base = ObjAs<TPDFName>(Follow(F->FindValueByKeyName("BaseFont", false)));
            std::string Target;
            if (Type && Type->Name() == "Font" && Sub &&
                (Sub->Name() == "TrueType" || (!TrueTypeOnly && Sub->Name() == "Type1")) && Base)
                if (const int Row = StandardFontRow(Base->Name()); Row > 0)
                    Target = StandardFontAliases[size_t(Row - 1)].BaseFont;
            auto [At, New] = Targets.try_emplace(Ref->ObjNum, Target);
            if (!New && At->second.empty()) At->second = Target;
        }
    }
    return Targets;
}

bool QpdfErrors(const vpltest::CommandResult& R) { return R.exitCode == 2 || R.exitCode < 0; }

// Child side: ReplaceFonts(Options) then save; report line: fonts replaced,
// -1 for a file not checked (it does not load, or has nothing to replace).
int CheckReplaced(const std::filesystem::path& File, int32_t Options, std::string& Report) {
    TPDFDocument D{*vpltest::EngineServices()};
    if (D.LoadFromFile(File.u16string(), u"") != lrOkay) {
        Report = "-1\nnote: cannot load the document\n";
        return 0;
    }
    const auto Targets = PageFontTargets(D, Options == 10);
    // Only the fonts of pages and of the form change. A file whose pages
    // name no font to replace and that has no form keeps every object as it
    // was: its save and how the peers read it are the save test's.
    if (D.AcroForm() == nullptr &&
        std::none_of(Targets.begin(), Targets.end(), [](const auto& T) { return !T.second.empty(); })) {
        Report = "-1\n";
        return 0;
    }
    std::map<int, std::string> Programs;  // font file objects removed by option 10
    if (Options == 10)
        for (const auto& [Obj, Target] : Targets) {
            if (Target.empty()) continue;
            auto* F = ObjAs<TPDFDictionary>(D.Structure()->NewIndirectRef(Obj, 0)->Obj());
            auto* FD =
                F ? ObjAs<TPDFDictionary>(Follow(F->FindValueByKeyName("FontDescriptor", false)))
                  : nullptr;
            auto* Ref =
                FD ? ObjAs<TPDFIndRef>(FD->FindValueByKeyName("FontFile2", false)) : nullptr;
            if (Ref && ObjAs<TPDFStream>(Ref->Obj())) Programs[Ref->ObjNum] = Target;
        }
    const auto Before = ListFonts(File);
    D.ReplaceFonts(Options);
    const auto Out = std::filesystem::temp_directory_path() /
                     ("vpl-replace-" + std::to_string(::getpid()) + ".pdf");
    if (!D.SaveToFile(Out.u16string())) {
        Report = "0\nnote: the document does not save\n";
        return 0;
    }
    std::string Notes;
    const auto CheckOld = vpltest::RunCorpusPeer(vpltest::QpdfCheckCommand(File), File);
    // The peers' answers on the saved file are kept by its bytes (but for
    // a file identifier the save may draw, which they do not show): a
    // replacement that comes out as before is not read again.
    const std::string Key =
        vpltest::SavedFileKey(Out, {}, vpltest::FileIdStrings(vpltest::ReadFile(Out)));
    const auto CheckNew =
        vpltest::CachedToolRun({"qpdf", "--check", Out.string()}, 60, {Out}, 0, {Key});
    if (QpdfErrors(CheckNew) && !QpdfErrors(CheckOld)) {
        // The same file saved without replacing tells a fault of the save
        // from one of the replacement.
        TPDFDocument Plain{*vpltest::EngineServices()};
        const auto PlainOut = std::filesystem::temp_directory_path() /
                              ("vpl-replace-plain-" + std::to_string(::getpid()) + ".pdf");
        const bool Saved = Plain.LoadFromFile(File.u16string(), u"") == lrOkay &&
                           Plain.SaveToFile(PlainOut.u16string());
        const bool PlainErrors =
            Saved && QpdfErrors(vpltest::RunCommand({"qpdf", "--check", PlainOut.string()}, 60));
        std::filesystem::remove(PlainOut);
        std::string Message = CheckNew.err;
        for (std::istringstream L(CheckNew.out); std::getline(L, Message);)
            if (Message.find("rror") != std::string::npos) break;
        Notes += std::string(PlainErrors ? "note: the save alone gives qpdf errors: "
                                         : "FAULT: qpdf --check: ") +
                 vpltest::OneLine(Message) + "\n";
    }
    const auto After = ListFonts(Out);
    // The save writes a damaged file as repaired: its fonts may read
    // differently afterwards, which is no fault of the replacement.
    const std::string Fault = CheckOld.exitCode == 0 ? "FAULT: " : "note: damaged file, ";
    int Replaced = 0;
    for (const auto& [Obj, Row] : Before) {
        const std::string Where = "object " + std::to_string(Obj) + " " + Row.Name + ": ";
        if (Obj == 0) {
            // Fonts written in place have no number to match them by.
            continue;
        }
        const auto It = After.find(Obj);
        if (It == After.end()) {
            Notes += Fault + Where + "no longer listed\n";
            continue;
        }
        const TListedFont& A = It->second;
        const auto T = Targets.find(Obj);
        const bool Target = T != Targets.end() && !T->second.empty();
        if (Target && Options == 0) {
            ++Replaced;
            if (A.Name != T->second || A.Type != "Type 1" || A.Embedded)
                Notes += "FAULT: " + Where + "became " + A.Name + " " + A.Type +
                         (A.Embedded ? " emb" : "") + ", not " + T->second + "\n";
        } else if (Target && Options == 10) {
            ++Replaced;
            if (A.Name != Row.Name || A.Type != Row.Type)
                Notes += "FAULT: " + Where + "became " + A.Name + " " + A.Type + "\n";
            if (A.Embedded && Row.Type == "TrueType")
                Notes += "FAULT: " + Where + "still embedded\n";
        } else if (A.Name != Row.Name || A.Type != Row.Type || A.Embedded != Row.Embedded ||
                   A.Subset != Row.Subset) {
            Notes += Fault + Where + "changed to " + A.Name + " " + A.Type + "\n";
        }
    }
    for (const auto& [Obj, Target] : Programs) {
        const auto Shown = vpltest::CachedToolRun(
            {"qpdf", "--show-object=" + std::to_string(Obj), Out.string()}, 30, {Out}, 0, {Key});
        if (Shown.out.find("stream") != std::string::npos)
            Notes += "FAULT: font file object " + std::to_string(Obj) + " is still there\n";
    }
    std::filesystem::remove(Out);
    Report = std::to_string(Replaced) + "\n" + Notes;
    return Notes.find("FAULT") == std::string::npos ? 0 : 1;
}

// The files checked: those with fonts to replace or a form.
size_t RunReplaceFonts(int32_t Options) {
    const auto Files = vpltest::CorpusPdfs();
    const auto Results = vpltest::RunIsolatedBatch(
        Files.size(),
        [&](size_t I, std::string& Report) { return CheckReplaced(Files[I], Options, Report); },
        120);
    long Replaced = 0;
    size_t Checked = 0;
    for (size_t I = 0; I < Files.size(); ++I) {
        const auto& R = Results[I];
        const std::string Name =
            Files[I].parent_path().filename().string() + "/" + Files[I].filename().string();
        if (ChildFailed(Name, R)) continue;
        std::istringstream In(R.report);
        long N = 0;
        In >> N;
        if (N >= 0) {
            ++Checked;
            Replaced += N;
        }
        const std::string Notes =
            R.report.substr(std::min(R.report.size(), R.report.find('\n') + 1));
        if (R.outcome == vpltest::ChildOutcome::Failed)
            ADD_FAILURE() << Name << ":\n" << Notes.substr(0, 3000);
        else if (!Notes.empty())
            std::cout << Name << ":\n" << Notes;
    }
    std::cout << "ReplaceFonts(" << Options << "): " << Checked << " files checked, fonts replaced "
              << Replaced << "\n";
    // The whole corpus holds fonts of both kinds; a share may hold none.
    vpltest::ExpectInCorpus(Replaced, "font that ReplaceFonts(" + std::to_string(Options) +
                                          ") replaces");
    return Checked;
}

TEST(corpus, replace_fonts) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("pdffonts");
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::CorpusChecked(RunReplaceFonts(0));
    vpltest::CorpusChecked(RunReplaceFonts(10));
}

}  // namespace
}  // namespace velmo
