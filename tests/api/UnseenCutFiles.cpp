// Files that lost their end, and page trees of many levels: a file updated
// in place whose update lost its own cross-reference table, so that the
// table still read describes the first revision while the pages the update
// added stand after it; a first table that lists numbers free which the
// objects after it use; and a single page under 108 levels of nodes, which a
// direct-access save must write back with the counts it read.
#include <velmopdf/VelmoPDF.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Unicode.h"
#include "tests/api/UnseenFaultClasses.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

namespace vpltest::unseen {

namespace {

std::string Stream(const std::string& Data) {
    return "<< /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data + "\nendstream";
}

std::string Obj(int Num, const std::string& Body) {
    return std::to_string(Num) + " 0 obj\n" + Body + "\nendobj\n";
}

const char* const kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

std::string PageBody(int Parent, int Contents) {
    return "<< /Type /Page /Parent " + std::to_string(Parent) +
           " 0 R /MediaBox [0 0 300 200] /Contents " + std::to_string(Contents) +
           " 0 R /Resources << /Font << /F1 5 0 R >> >> >>";
}

std::string PageText(int Page) {
    return Stream("BT /F1 18 Tf 30 100 Td (Page " + std::to_string(Page) + " of the file) Tj ET");
}

// The first revision: catalog 1, a tree 2 of one page 3 with contents 4,
// font 5.
std::vector<std::string> FirstRevision() {
    return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            PageBody(2, 4), PageText(1), kFont};
}

// The update: pages 2 .. Pages as objects From, From + 2, ... (contents one
// number above each), then the tree 2 listing them after page 3; the bytes
// stop a few bytes into the update's own table.
std::string UpdateCutShort(std::string Pdf, int Pages, int From) {
    std::string Kids = "3 0 R";
    for (int P = 2, N = From; P <= Pages; ++P, N += 2) {
        Pdf += Obj(N, PageBody(2, N + 1)) + Obj(N + 1, PageText(P));
        Kids += " " + std::to_string(N) + " 0 R";
    }
    Pdf += Obj(2, "<< /Type /Pages /Kids [" + Kids + "] /Count " + std::to_string(Pages) + " >>");
    return Pdf + "xref\n0 1\n00000";
}

// Our page count against the pages qpdf walks: "" when ours is as many.
std::string PagesAsQpdf(const std::filesystem::path& File) {
    const QpdfPageList Q = QpdfPages(File);
    if (Q.exitCode != 0 && Q.exitCode != 3)
        return "qpdf does not open the file: exit " + std::to_string(Q.exitCode);
    velmo::TVelmoPDF Lib;
    if (Lib.LoadFromFile(File.u16string(), u"") != 1) return "our load failed";
    const int32_t Ours = Lib.PageCount();
    if (Ours >= Q.pages) return "";
    return "pages: ours " + std::to_string(Ours) + ", qpdf's " + std::to_string(Q.pages);
}

// The /Count of every pages node qpdf lists in File, in object order.
std::vector<std::string> NodeCounts(const std::filesystem::path& File) {
    const CommandResult R =
        RunCommand({"qpdf", "--json=2", "--json-key=qpdf", File.string()}, 60);
    JsonValue J;
    std::vector<std::string> Counts;
    const JsonValue* Q = ParseJson(R.out, J) ? J.Get("qpdf") : nullptr;
    const JsonValue* Objects = Q && Q->IsArray() && Q->items.size() > 1 ? &Q->items[1] : nullptr;
    if (!Objects || !Objects->IsObject()) return {"qpdf lists no objects: " + R.err};
    for (const auto& [Key, V] : Objects->members) {
        const JsonValue* Value = V.Get("value");
        if (!Value || !Value->IsObject() || Value->Text("/Type") != "/Pages") continue;
        const JsonValue* Count = Value->Get("/Count");
        Counts.push_back(Count && Count->IsNumber() ? Count->text : "none");
    }
    return Counts;
}

// The file saved through direct access keeps the /Count of every node,
// and both readers find its pages.
std::string DirectSaveKeepsCounts(const std::filesystem::path& File) {
    const std::filesystem::path Saved = File.string() + ".saved.pdf";
    velmo::TVelmoPDF Lib;
    const int32_t H = Lib.DAOpenFile(File.u16string(), u"");
    if (H == 0) return "direct access does not open the file";
    const int32_t Pages = Lib.DAGetPageCount(H);
    const int32_t Saved1 = Lib.DASaveAsFile(H, Saved.u16string());
    Lib.DACloseFile(H);
    if (Saved1 != 1) return "direct-access save failed";
    const QpdfPageList Q = QpdfPages(File);
    if (Pages != Q.pages)
        return "direct access counts " + std::to_string(Pages) + " pages, qpdf " +
               std::to_string(Q.pages);
    const std::vector<std::string> Before = NodeCounts(File), After = NodeCounts(Saved);
    if (Before != After) {
        std::string Text;
        for (const std::string& C : After) Text += C + " ";
        return "node counts after the save: " + Text;
    }
    if (QpdfPages(Saved).pages != Q.pages) return "the saved file lost its pages";
    return "";
}

}  // namespace

std::vector<TUnseenPage> CutFilePages() {
    std::vector<TUnseenPage> Pages;
    auto Add = [&](const std::string& Name, const std::string& Pdf,
                   std::function<std::string(const std::filesystem::path&)> Check) {
        TUnseenPage P;
        P.Name = Name;
        P.Pdf = Pdf;
        P.Judge = TJudge::Custom;
        P.Check = std::move(Check);
        Pages.push_back(std::move(P));
    };

    // The update adds 22 pages (over a kilobyte, so that no reader finds
    // the first revision's startxref near the end) and rewrites the tree.
    Add("update_cut_after_first_table", UpdateCutShort(PdfFromObjects(FirstRevision()), 23, 6),
        PagesAsQpdf);

    // The first table lists numbers 6 .. 20 free; the objects after it use
    // them for the pages of a rewritten tree.
    {
        std::string First = PdfFromObjects(FirstRevision());
        const size_t Table = First.find("xref\n0 6\n");
        const size_t Trailer = First.find("trailer");
        std::string Rows = First.substr(Table + 9, Trailer - Table - 9);
        for (int N = 6; N <= 20; ++N) Rows += "0000000000 00001 f \n";
        First = First.substr(0, Table) + "xref\n0 21\n" + Rows +
                "trailer\n<< /Size 21 /Root 1 0 R >>\nstartxref\n" + std::to_string(Table) +
                "\n%%EOF\n";
        Add("table_frees_numbers_used_after_it", UpdateCutShort(First, 8, 6), PagesAsQpdf);
    }

    // One page under 108 levels of pages nodes, each naming its parent.
    {
        constexpr int kDepth = 108;
        std::vector<std::string> Bodies = {"<< /Type /Catalog /Pages 2 0 R >>"};
        for (int K = 0; K < kDepth; ++K) {
            const int N = 2 + K;
            Bodies.push_back("<< /Type /Pages /Kids [" + std::to_string(N + 1) + " 0 R] /Count 1" +
                             (K ? " /Parent " + std::to_string(N - 1) + " 0 R" : "") + " >>");
        }
        const int Page = 2 + kDepth;
        Bodies.push_back("<< /Type /Page /Parent " + std::to_string(Page - 1) +
                         " 0 R /MediaBox [0 0 300 200] /Contents " + std::to_string(Page + 1) +
                         " 0 R /Resources << /Font << /F1 " + std::to_string(Page + 2) +
                         " 0 R >> >> >>");
        Bodies.push_back(PageText(1));
        Bodies.push_back(kFont);
        Add("page_under_108_levels", PdfFromObjects(Bodies),
            [](const std::filesystem::path& File) {
                const std::string Pages = PagesAsQpdf(File);
                return Pages.empty() ? DirectSaveKeepsCounts(File) : Pages;
            });
    }
    return Pages;
}

}  // namespace vpltest::unseen
