// Flattening annotations into page content must not move them: pdftoppm's
// render of every page after flattening each annotation agrees with its
// render of the page before, for appearances whose boxes start away from
// 0 0, are scaled, turned and shifted by their matrices, and for the
// corpus's annotation files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "tests/api/ApiTestHelpers.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/ApiFaults.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace flatten_annots_oracle {

// One page per appearance, each a large annotation over some page content,
// so that a misplaced appearance changes far more of the page than the
// render rule allows.
struct Placement {
    const char* name;
    std::string box, matrix, rect, content;
};

std::string PlacementDocument(const std::vector<Placement>& Cases) {
    vpltest::PdfBuilder B;
    const int N = int(Cases.size());
    std::string Kids;
    for (int I = 0; I < N; ++I) Kids += std::to_string(10 + I * 4) + " 0 R ";
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [" + Kids + "] /Count " + std::to_string(N) + " >>");
    for (int I = 0; I < N; ++I) {
        const Placement& C = Cases[I];
        const int Page = 10 + I * 4;
        B.Obj(Page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                        std::to_string(Page + 1) + " 0 R /Annots [" + std::to_string(Page + 2) +
                        " 0 R] >>");
        B.Stream(Page + 1, "", "0.8 g 0 0 306 396 re f 0 0 0 RG 4 w 20 20 m 592 772 l S");
        B.Obj(Page + 2, "<< /Type /Annot /Subtype /Square /F 4 /Rect [" + C.rect + "] /AP << /N " +
                            std::to_string(Page + 3) + " 0 R >> >>");
        B.Stream(Page + 3,
                 "/Type /XObject /Subtype /Form /BBox [" + C.box + "]" +
                     (C.matrix.empty() ? "" : " /Matrix [" + C.matrix + "]"),
                 C.content);
    }
    B.StartXRef(B.Table("/Root 1 0 R"));
    return B.data;
}

// Flattens every annotation of every page, last first; the count of those
// flattened.
int FlattenAll(velmo::TVelmoPDF& Lib) {
    int Done = 0;
    const int32_t Pages = Lib.PageCount();
    for (int32_t P = 1; P <= Pages; ++P) {
        Lib.SelectPage(P);
        for (int32_t I = Lib.AnnotationCount(); I >= 1; --I) Done += Lib.FlattenAnnot(I, 0);
    }
    return Done;
}

bool Pdftoppm(const fs::path& File, int Page, vpltest::TRgbRaster& Out, std::string& Error) {
    const fs::path Prefix = File.parent_path() / (File.stem().string() + "-" + std::to_string(Page));
    const vpltest::CommandResult R =
        vpltest::RunCommand({"pdftoppm", "-r", "72", "-f", std::to_string(Page), "-l",
                             std::to_string(Page), "-png", "-singlefile", File.string(),
                             Prefix.string()},
                            120);
    if (R.exitCode != 0) {
        Error = "pdftoppm failed: " + R.err.substr(0, 300);
        return false;
    }
    return vpltest::ReadPngRaster(Prefix.string() + ".png", Out, &Error);
}

// Each page of Before and After agrees; the lines of the pages that do not.
std::vector<std::string> ComparePages(const fs::path& Before, const fs::path& After, int Pages) {
    std::vector<std::string> Out;
    for (int P = 1; P <= Pages; ++P) {
        vpltest::TRgbRaster A, B;
        std::string Error;
        if (!Pdftoppm(Before, P, A, Error) || !Pdftoppm(After, P, B, Error)) {
            Out.push_back("page " + std::to_string(P) + ": " + Error);
            continue;
        }
        const vpltest::TRenderComparison C = vpltest::CompareRenders(A, B);
        if (!C.similar)
            Out.push_back("page " + std::to_string(P) + ": " + vpltest::DescribeComparison(C));
    }
    return Out;
}

}  // namespace flatten_annots_oracle

TEST(oracle, flatten_annots) {
    using namespace flatten_annots_oracle;
    VPL_REQUIRE_TOOL("pdftoppm");
    const std::string Art =
        "0 0 1 rg 50 50 100 50 re f 1 0 0 rg 60 60 30 30 re f 0 0.6 0 rg 120 55 25 40 re f";
    const std::vector<Placement> Cases = {
        {"offset box", "50 50 150 100", "", "100 400 500 600", Art},
        {"offset box, shifted", "50 50 150 100", "1 0 0 1 -40 25", "60 100 560 300", Art},
        {"quarter turn", "50 50 150 100", "0 1 -1 0 0 0", "150 150 400 650", Art},
        {"eighth turn", "50 50 150 100", "0.7071 0.7071 -0.7071 0.7071 30 -10", "120 200 520 600",
         Art},
        {"mirrored", "-60 -30 60 30", "-1 0 0 1 0 0", "50 450 550 700",
         "1 0 0 rg -60 -30 40 60 re f 0 0 1 rg 0 -30 60 30 re f"},
    };
    const vpltest::TempDir Temp;
    const fs::path Before = Temp / "before.pdf", After = Temp / "after.pdf";
    {
        velmo::TVelmoPDF Lib;
        ASSERT_EQ(Lib.LoadFromString(PlacementDocument(Cases), u""), 1);
        ASSERT_EQ(Lib.SaveToFile(vpltest::Wide(Before)), 1);
        EXPECT_EQ(FlattenAll(Lib), int(Cases.size()));
        for (int32_t P = 1; P <= Lib.PageCount(); ++P) {
            Lib.SelectPage(P);
            EXPECT_EQ(Lib.AnnotationCount(), 0) << Cases[P - 1].name;
        }
        ASSERT_EQ(Lib.SaveToFile(vpltest::Wide(After)), 1);
    }
    std::string Failures;
    for (const std::string& Line : ComparePages(Before, After, int(Cases.size())))
        Failures += Line + "\n";
    EXPECT_TRUE(Failures.empty()) << Failures;
}

TEST(oracle, flatten_annots_corpus_files) {
    using namespace flatten_annots_oracle;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("pdftoppm");
    // The corpus's small files about annotations, their first pages: found
    // by their names in every file, whatever the share of the run.
    std::vector<fs::path> Files;
    for (const fs::path& F : vpltest::AllCorpusPdfs()) {
        const std::string Name = F.filename().string();
        if (Name.rfind("annotation", 0) == 0 && fs::file_size(F) < 400000) Files.push_back(F);
    }
    if (Files.empty()) GTEST_SKIP() << "no annotation files in the corpus";
    const vpltest::TempDir Temp;
    std::string Failures, Notes;
    int Compared = 0, Flattened = 0;
    for (size_t I = 0; I < Files.size(); ++I) {
        const fs::path Before = Temp / ("before" + std::to_string(I) + ".pdf");
        const fs::path After = Temp / ("after" + std::to_string(I) + ".pdf");
        const std::string Name = Files[I].filename().string();
        int Pages = 0;
        const vpltest::ChildResult Child = vpltest::RunIsolated(
            [&](std::string& Report) {
                velmo::TVelmoPDF Lib;
                const std::string Subject = Files[I].string();
                if (!vpltest::LoadFile(Lib, Files[I]).Loaded()) {
                    Report = "load failed";
                    return 0;
                }
                // The saved original is compared, so both renders read our writing.
                const int32_t Saved = Lib.SaveToFile(vpltest::Wide(Before));
                vpltest::ErrorCodeAfter(Lib, "SaveToFile", Subject);
                if (Saved != 1) {
                    Report = "save failed";
                    return 0;
                }
                const int Done = FlattenAll(Lib);
                vpltest::ErrorCodeAfter(Lib, "FlattenAnnot", Subject);
                Report = std::to_string(std::min<int32_t>(Lib.PageCount(), 3)) + " " +
                         std::to_string(Done);
                return Lib.SaveToFile(vpltest::Wide(After)) == 1 ? 0 : 1;
            },
            30);
        if (Child.outcome != vpltest::ChildOutcome::Ok) {
            Failures += Name + ": " + vpltest::ChildOutcomeText(Child) + "\n" +
                        Child.report.substr(0, 1500) + "\n";
            continue;
        }
        int Done = 0;
        if (std::sscanf(Child.report.c_str(), "%d %d", &Pages, &Done) != 2) {
            Notes += "  not compared: " + Name + ": " + Child.report + "\n";
            continue;
        }
        ++Compared;
        Flattened += Done;
        for (const std::string& Line : ComparePages(Before, After, Pages))
            Failures += Name + ": " + Line + "\n";
    }
    std::printf("flatten_annots: %d corpus files, %d annotations flattened\n%s", Compared,
                Flattened, Notes.c_str());
    EXPECT_GT(Flattened, 0);
    EXPECT_TRUE(Failures.empty()) << Failures;
}
