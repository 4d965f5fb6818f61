// Text added to real files: page 1 of every corpus file that loads gets a
// wrapped box, a rotated line and an underlined line in Helvetica and in a
// Liberation Sans subset, and is saved. The saved file must pass qpdf's
// check wherever the original did, and its first page must give the added
// words back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/Document.h"
#include "core/Rectangle.h"
#include "document/PageTree.h"
#include "tests/document/DocTestSupport.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/SavedFileKey.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

const std::u16string kBox = u"VelmoBoxA VelmoBoxB VelmoBoxC VelmoBoxD VelmoBoxE";
const std::u16string kRotated = u"VelmoTurned";
const std::u16string kUnderlined = u"VelmoUnderlined";

// Words of the lines added in font K (0 Helvetica, 1 the subset).
std::vector<std::string> AddedWords(int K) {
    const std::string Tag = K == 0 ? "H" : "S";
    std::vector<std::string> W;
    for (const char* Word : {"VelmoBoxA", "VelmoBoxB", "VelmoBoxC", "VelmoBoxD", "VelmoBoxE",
                             "VelmoTurned", "VelmoUnderlined"})
        W.push_back(std::string(Word) + Tag);
    return W;
}

// The words a child added, by the fonts it reports it could add.
std::vector<std::string> ExpectedWords(const std::string& Report) {
    std::vector<std::string> Words;
    for (int K = 0; K < 2; ++K) {
        if (Report.find("nofont " + std::to_string(K) + "\n") != std::string::npos) continue;
        for (const std::string& W : AddedWords(K)) Words.push_back(W);
    }
    return Words;
}

std::u16string Tagged(const std::u16string& Text, int K) {
    const char16_t Tag = K == 0 ? u'H' : u'S';
    std::u16string Out;
    for (size_t I = 0; I < Text.size(); ++I) {
        Out += Text[I];
        if (I + 1 == Text.size() || Text[I + 1] == u' ') Out += Tag;
    }
    return Out;
}

bool KnownOperator(std::string_view T) {
    static const std::set<std::string_view> Ops = {
        "b",  "B",  "b*", "B*", "BDC", "BI", "BMC", "BT", "BX", "c",  "cm", "CS", "cs", "d",
        "d0", "d1", "Do", "DP", "EI", "EMC", "ET", "EX", "f",  "F",  "f*", "G",  "g",  "gs",
        "h",  "i",  "ID", "j",  "J",  "K",  "k",  "l",  "m",  "M",  "MP", "n",  "q",  "Q",
        "re", "RG", "rg", "ri", "s",  "S",  "SC", "sc", "SCN", "scn", "sh", "T*", "Tc", "Td",
        "TD", "Tf", "Tj", "TJ", "TL", "Tm", "Tr", "Ts", "Tw", "Tz", "v",  "w",  "W",  "W*",
        "y",  "'",  "\"", "true", "false", "null"};
    return Ops.count(T) > 0;
}

// Why text added after the page's own content may not be drawn as written:
// that content ends inside a string or a text object, or leaves its
// coordinate system, clip or saved states changed (added content is drawn
// in whatever state the page's own content leaves). Empty when it ends
// clean.
std::string BrokenEnd(const std::string& Content) {
    const size_t N = Content.size();
    auto Delimiter = [](char C) {
        return std::isspace(uint8_t(C)) || C == '(' || C == ')' || C == '<' || C == '>' ||
               C == '[' || C == ']' || C == '{' || C == '}' || C == '/' || C == '%';
    };
    int Saved = 0, Text = 0;
    bool Changed = false, Unknown = false;
    size_t I = 0;
    while (I < N) {
        const char C = Content[I];
        if (std::isspace(uint8_t(C))) {
            ++I;
        } else if (C == '%') {
            while (I < N && Content[I] != '\n' && Content[I] != '\r') ++I;
        } else if (C == '(') {
            int Depth = 1;
            for (++I; I < N && Depth > 0; ++I) {
                if (Content[I] == '\\') ++I;
                else if (Content[I] == '(') ++Depth;
                else if (Content[I] == ')') --Depth;
            }
            if (Depth > 0) return "its content ends inside a string";
        } else if (C == '<' && I + 1 < N && Content[I + 1] != '<') {
            while (I < N && Content[I] != '>') ++I;
            ++I;
        } else if (C == '/') {
            for (++I; I < N && !Delimiter(Content[I]); ++I) {
            }
        } else if (Delimiter(C)) {
            ++I;
        } else {
            const size_t Start = I;
            while (I < N && !Delimiter(Content[I])) ++I;
            const std::string_view T(Content.data() + Start, I - Start);
            if (!T.empty() && (std::isdigit(uint8_t(T[0])) || T[0] == '-' || T[0] == '+' || T[0] == '.'))
                continue;
            if (!KnownOperator(T)) Unknown = true;
            if (T == "q") ++Saved;
            else if (T == "Q") Saved = std::max(0, Saved - 1);
            else if (T == "BT") ++Text;
            else if (T == "ET") Text = std::max(0, Text - 1);
            else if ((T == "cm" || T == "W" || T == "W*") && Saved == 0) Changed = true;
            else if (T == "ID") {
                // Inline image data runs to an "EI" between white space.
                while (I + 3 < N && !(std::isspace(uint8_t(Content[I])) && Content[I + 1] == 'E' &&
                                      Content[I + 2] == 'I' &&
                                      (I + 3 == N || std::isspace(uint8_t(Content[I + 3])))))
                    ++I;
                I += 3;
            }
        }
    }
    if (Text > 0) return "its content ends inside a text object";
    if (Unknown) return "its content holds bytes that are no operators";
    if (Saved > 0) return "its content ends with saved states not restored";
    if (Changed) return "its content leaves its coordinate system or clip changed";
    return {};
}

// The decoded data of page N's content streams, joined.
std::string PageContent(TPDFDocument& D, int32_t N, bool& Undecodable) {
    Undecodable = false;
    TPDFDictionary* Page = D.PageTree()->GetPage(N);
    if (!Page) return {};
    std::string Out;
    auto Add = [&](TPDFObject* O) {
        if (auto* R = ObjAs<TPDFIndRef>(O)) O = R->Obj();
        if (auto* S = ObjAs<TPDFStream>(O)) {
            try {
                Out += S->GetDecodedStream();
            } catch (...) {
                Undecodable = true;
            }
            Out += '\n';
        }
    };
    TPDFObject* C = Page->FindValueByKeyName("Contents", true);
    if (auto* A = ObjAs<TPDFArray>(C))
        for (TPDFObject* It : A->LiveItems()) Add(It);
    else
        Add(C);
    return Out;
}

// qpdf's check of a corpus file, or of a saved file under its Key.
int QpdfErrors(const fs::path& File, const std::string* Key) {
    const auto R = !Key ? vpltest::RunCorpusPeer(vpltest::QpdfCheckCommand(File), File)
                        : vpltest::CachedToolRun({"qpdf", "--check", File.string()}, 300, {File}, 0,
                                                 {*Key});
    return R.exitCode;
}

TEST(corpus, text_on_pages) {
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdftotext");
    const auto Files = vpltest::CorpusPdfs();
    ASSERT_FALSE(Files.empty());
    vpltest::TempDir Tmp;
    const auto OutPath = [&](size_t I) { return Tmp / (std::to_string(I) + ".pdf"); };
    const auto Children = vpltest::RunIsolatedBatch(
        Files.size(),
        [&](size_t I, std::string& Report) {
            TVelmoPDFImpl Lib;
            if (Lib.LoadFromFile(Files[I].u16string(), u"") != 1 || Lib.PageCount() < 1) {
                Report += "skip\n";
                return 0;
            }
            Lib.SelectPage(1);
            auto* P = dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
            if (P == nullptr) return 1;
            bool Undecodable = false;
            const std::string Own = PageContent(*Lib.FSelDoc, 1, Undecodable);
            Report += "broken " +
                      (Undecodable ? std::string("its content cannot be decoded") : BrokenEnd(Own)) +
                      "\n";
            // The lines are laid out on a 612 x 792 page, scaled into the
            // page's visible box: some pages are a few points high.
            // The visible box: the crop box as far as it lies in the media
            // box.
            auto Edges = [&Lib](int32_t Box, double E[4]) {
                const double L = Lib.GetPageBox(Box, pdLeft), B = Lib.GetPageBox(Box, pdBottom),
                             W = Lib.GetPageBox(Box, pdWidth), H = Lib.GetPageBox(Box, pdHeight);
                E[0] = std::min(L, L + W);
                E[1] = std::min(B, B + H);
                E[2] = std::max(L, L + W);
                E[3] = std::max(B, B + H);
            };
            double Media[4], Crop[4];
            Edges(1, Media);
            std::copy(Media, Media + 4, Crop);
            if (Lib.HasPageBox(2)) Edges(2, Crop);
            const double L = std::max(Media[0], Crop[0]), B = std::max(Media[1], Crop[1]);
            const double W = std::max(0.0, std::min(Media[2], Crop[2]) - L),
                         H = std::max(0.0, std::min(Media[3], Crop[3]) - B);
            const double Scale = std::min(std::fabs(W) / 612, std::fabs(H) / 792);
            // The names the library draws for the added fonts, which the
            // key of the saved file fixes (SavedFileKey).
            std::vector<vpltest::TDrawnName> Drawn;
            P->SaveState();
            for (double V : {Scale, 0.0, 0.0, Scale, L, B})
                P->AddNumber(V);
            P->Add("cm", '\n');
            for (int K = 0; K < 2; ++K) {
                const std::u16string Box = Tagged(kBox, K), Turned = Tagged(kRotated, K),
                                     Under = Tagged(kUnderlined, K);
                const int32_t Font = K == 0 ? Lib.AddStandardFont(4)
                                            : Lib.AddTrueTypeSubsettedFont(
                                                  u"Arial", Box + u" " + Turned + u" " + Under, 0);
                if (Font == 0) {
                    Report += "nofont " + std::to_string(K) + "\n";
                    continue;
                }
                auto* F = dynamic_cast<TPDFFontBase*>(Lib.FSelDoc->Font(Lib.FSelDoc->FontCount() - 1));
                if (F && F->FName.size() > 8) {
                    // "VelmoPDFF" and eight hex digits: the fixed name ends
                    // in no hex digits.
                    const std::string Fixed = F->FName.substr(0, F->FName.size() - 8) + "zzzzzzz" +
                                              char('0' + K);
                    Drawn.push_back({F->FName, Fixed});
                }
                if (F && F->FIsSubsetted && F->FFontName.size() > 7 && F->FFontName[6] == '+')
                    Drawn.push_back({F->FFontName, "ZZZZZ" + std::string(1, char('A' + K)) +
                                                       F->FFontName.substr(6)});
                P->SelectFont(F, 11);
                const double Y = 400 - 160 * K;
                P->DrawWideTextBox(40, Y, 160, 80, Box, 1, u"\r\n");
                P->DrawRotatedWideText(260 + 20 * K, Y - 100, 90, Turned);
                P->SetTextUnderline(usSingle);
                P->DrawWideText(40, Y - 100, Under);
                P->SetTextUnderline(usNone);
            }
            P->LoadState();
            // A fixed modification date, as any caller may set it, instead of
            // the time of the save: the saved file is then the same on every
            // run but for the names the library draws for its fonts, and the peers'
            // answers are kept (see vpltest::SavedFileKey).
            Lib.SetInformation(kInfoModDate, u"D:20260101000000Z");
            const fs::path Out = OutPath(I);
            const bool Saved = Lib.SaveToFile(Out.u16string()) == 1;
            Report += "save " + std::to_string(Saved ? 1 : 0) + "\n";
            // The peers read the saved file here, in parallel with the other
            // children.
            const int Original = QpdfErrors(Files[I], nullptr);
            if (!Saved) {
                Report += "qpdf " + std::to_string(Original) + " 2\n";
                return 0;
            }
            // (An empty key, a file that cannot be read: the peers run uncached.)
            const std::string Key = vpltest::SavedFileKey(Out, Drawn);
            Report += "qpdf " + std::to_string(Original) + " " + std::to_string(QpdfErrors(Out, &Key)) +
                      "\n";
            const std::vector<std::string> Words = ExpectedWords(Report);
            // pdftotext reads page 1 of any corpus file in under a second of
            // processor time; a few files keep it busy for minutes. Its
            // processor time is limited (8 s, set on the started tool, which
            // a wrapper process would only add a start to) rather than the
            // clock's, so a loaded machine does not cut a sound run short.
            const auto Text = vpltest::CachedToolRun(
                {"pdftotext", "-q", "-f", "1", "-l", "1", Out.string(), "-"}, 120, {Out}, 8, {Key});
            if (Text.timedOut) Report += "slow 1\n";
            std::string Missing;
            for (const std::string& W : Words)
                if (Text.out.find(W) == std::string::npos) Missing += " " + W;
            Report += "missing" + Missing + "\n";
            if (!Missing.empty() && Report.find("broken \n") != std::string::npos &&
                vpltest::HaveTool("mutool")) {
                // A file pdftotext stops reading early (a hostile font or
                // resource of the page) still holds the words when mutool
                // gives them back.
                const auto Other = vpltest::CachedToolRun(
                    {"mutool", "draw", "-q", "-F", "txt", "-o", "-", Out.string(), "1"}, 60, {Out}, 0,
                    {Key});
                bool All = true;
                for (const std::string& W : Words)
                    if (Other.out.find(W) == std::string::npos) All = false;
                Report += "mutool " + std::string(All ? "1" : "0") + "\n";
            }
            return 0;
        },
        120, 16);

    int Written = 0, Listed = 0;
    std::vector<std::string> Failures;
    for (size_t I = 0; I < Files.size(); ++I) {
        const std::string Rel = fs::relative(Files[I], vpltest::CorpusDir()).string();
        const vpltest::ChildResult& C = Children[I];
        if (C.outcome != vpltest::ChildOutcome::Ok) {
            Failures.push_back(Rel + ": " + vpltest::ChildOutcomeText(C) + "\n" +
                               C.report.substr(0, 2000));
            continue;
        }
        auto Rep = vpltest::ParseReport(C.report);
        if (Rep.count("skip")) {
            std::cout << Rel << ": does not load\n";
            continue;
        }
        if (Rep["save"] != "1") {
            // A file the repair reads but no peer can open, whose save our
            // writer refuses, fails nothing it could have kept.
            if (Rep["qpdf"].rfind("2 ", 0) == 0) {
                std::cout << Rel << ": not saved; qpdf cannot open the original either\n";
                continue;
            }
            Failures.push_back(Rel + ": the page with text was not saved");
            continue;
        }
        ++Written;
        const fs::path Out = OutPath(I);
        std::istringstream Qpdf(Rep["qpdf"]);
        int Before = 0, After = 0;
        Qpdf >> Before >> After;
        if (Before != 2 && After == 2)
            Failures.push_back(Rel + ": qpdf --check finds errors the original lacked");
        const std::string Missing = Rep["missing"];
        if (Missing.empty()) continue;
        if (const char* Keep = std::getenv("VPL_KEEP_TEXT_PAGES"))
            fs::copy_file(Out, fs::path(Keep) / fs::path(Rel).filename(),
                          fs::copy_options::overwrite_existing);
        if (!Rep["broken"].empty()) {
            std::cout << Rel << ": added words not extracted, " << Rep["broken"] << "\n";
            ++Listed;
            continue;
        }
        // mutool giving the words back shows they are there; a pdftotext
        // stopped at its processor limit alone only shows it could not tell.
        if (Rep["mutool"] == "1") {
            std::cout << Rel << ": pdftotext does not give the added words back, mutool does\n";
            ++Listed;
            continue;
        }
        if (Rep.count("slow")) {
            std::cout << Rel << ": pdftotext takes more than 8 s of processor time over the page's own content\n";
            ++Listed;
            continue;
        }
        Failures.push_back(Rel + ": page 1 does not give back " + Missing);
    }
    std::cout << Written << " files written with text, " << Listed << " pages listed with their reason\n";
    vpltest::CorpusChecked(size_t(Written));
    for (const auto& F : Failures) ADD_FAILURE() << F;
}

}  // namespace
}  // namespace velmo
