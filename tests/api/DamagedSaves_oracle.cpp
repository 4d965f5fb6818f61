// Damaged files saved through four roads (loaded into memory and saved,
// opened for direct access and saved, and merged with themselves in one
// pass and by a pair merge): each save succeeds, the file written holds, by qpdf's reading, at
// least the pages the road read and the peers find, its root's /Count says
// as many, poppler reads every page's text from it, and qpdf finds nothing
// wrong with it. Each fixture holds one kind of damage met in real files.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/api/ApiTestHelpers.h"
#include "tests/api/CatalogPastTable.h"
#include "tests/api/UnreadableObjects.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
namespace damaged_saves_oracle {

using vpltest::Wide;

// A page showing Text in the font of object FontNum.
std::string PageBody(int ParentNum, int ContentsNum, int FontNum) {
    return "<< /Type /Page /Parent " + std::to_string(ParentNum) +
           " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(FontNum) +
           " 0 R >> >> /Contents " + std::to_string(ContentsNum) + " 0 R >>";
}

std::string TextContent(const std::string& Text) {
    return vpltest::StreamObject("", "BT /F1 24 Tf 72 700 Td (" + Text + ") Tj ET");
}

const char* const kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Objects numbered from 1 with a classic table; object 1 is the catalog.
std::string Classic(const std::vector<std::string>& Bodies) {
    return vpltest::PdfFromObjects(Bodies, "1.4");
}

// The font dictionary is followed by a stray "endstream" but no "stream".
std::string StrayEndstream() {
    return Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", PageBody(2, 5, 4),
                    std::string(kFont) + "\nendstream", TextContent("Stray endstream")});
}

// /Kids names its one page without brackets (a byte the file lost) and
// /Count runs into a letter.
std::string KidsWithoutBrackets() {
    return Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                    std::string("<< /Type /Pages /Kids \0" "3 0 R] /Count 1x >>", 40),
                    PageBody(2, 5, 4), kFont, TextContent("Kids by reference")});
}

// A chain of nested Pages nodes far deeper than any file needs.
std::string DeepTree() {
    const int depth = 1500;
    std::vector<std::string> b = {"<< /Type /Catalog /Pages 2 0 R >>"};
    // Nodes 2 .. depth+1, the page depth+2, its content depth+3, the font depth+4.
    for (int n = 2; n <= depth + 1; ++n)
        b.push_back("<< /Type /Pages" +
                    (n == 2 ? std::string() : " /Parent " + std::to_string(n - 1) + " 0 R") +
                    " /Kids [" + std::to_string(n + 1) + " 0 R] /Count 1 >>");
    b.push_back(PageBody(depth + 1, depth + 3, depth + 4));
    b.push_back(TextContent("Deep page"));
    b.push_back(kFont);
    return Classic(b);
}

// A content stream whose /Length is ten bytes longer than its data.
std::string WrongLength() {
    const std::string data = "BT /F1 24 Tf 72 700 Td (Wrong length) Tj ET";
    return Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", PageBody(2, 5, 4), kFont,
                    "<< /Length " + std::to_string(data.size() + 10) + " >>\nstream\n" + data +
                        "\nendstream"});
}

// A Pages node whose kids lead back up to the root.
std::string LoopedTree() {
    return Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>", PageBody(2, 5, 4), kFont,
                    TextContent("Loop first"),
                    "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 2 0 R] /Count 1 >>",
                    PageBody(6, 8, 4), TextContent("Loop second")});
}

// One Pages node listed twice: its page is two pages, as every reader
// counts it.
std::string NodeListedTwice() {
    return Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [6 0 R 6 0 R] /Count 2 >>", PageBody(6, 5, 4), kFont,
                    TextContent("Twice listed"),
                    "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>"});
}

// A cross-reference stream lists the information dictionary inside an
// object stream that is no stream: nothing of that object can be read.
std::string ObjectStreamNotAStream() {
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        PageBody(2, 5, 4), kFont, TextContent("Object stream gone"),
        "", "<< /Type /ObjStm /N 1 /First 4 >>"};
    std::string pdf = "%PDF-1.5\n";
    std::vector<size_t> offsets(bodies.size() + 2, 0);
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (bodies[i].empty()) continue;  // object 6 lives in "object stream" 7
        offsets[i + 1] = pdf.size();
        pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const int xrefNum = static_cast<int>(bodies.size()) + 1;
    offsets[static_cast<size_t>(xrefNum)] = pdf.size();
    std::string rows;
    auto row = [&](int Type, uint32_t Field, int Gen) {
        rows += static_cast<char>(Type);
        for (int k = 3; k >= 0; --k) rows += static_cast<char>((Field >> (8 * k)) & 0xFF);
        rows += static_cast<char>((Gen >> 8) & 0xFF);
        rows += static_cast<char>(Gen & 0xFF);
    };
    row(0, 0, 65535);
    for (int n = 1; n <= xrefNum; ++n) {
        if (n == 6)
            row(2, 7, 0);
        else
            row(1, static_cast<uint32_t>(offsets[static_cast<size_t>(n)]), 0);
    }
    pdf += std::to_string(xrefNum) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xrefNum + 1) +
           " /W [1 4 2] /Root 1 0 R /Info 6 0 R /Length " + std::to_string(rows.size()) +
           " >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n" +
           std::to_string(offsets[static_cast<size_t>(xrefNum)]) + "\n%%EOF\n";
    return pdf;
}

// A root whose kids, written in it, name a page, a content stream (by a
// generation it does not have), an object missing from the file, a number
// and a second page, under a /Count far above them: two pages.
std::string KidsNamingNoPage() {
    return Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R 5 1 R 9 0 R 12 7 0 R] /Count 10247 >>",
                    PageBody(2, 5, 4), kFont, TextContent("First of two"),
                    TextContent("Second of two"), PageBody(2, 6, 4)});
}

// The root lists itself before its page.
std::string RootListsItself() {
    return Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 1 >>", PageBody(2, 5, 4), kFont,
                    TextContent("After the loop")});
}

// The trailer names a catalog that stands past the end of the table; two
// objects the file lists lie in an object stream that does not decode (or
// none).
std::string CatalogPastTable() {
    return vpltest::CatalogPastTable("Catalog past the table", false);
}
std::string CatalogPastTableLost() {
    return vpltest::CatalogPastTable("Catalog past the table", true);
}

struct Fixture {
    const char* Name;
    std::string (*Make)();
    int PeerPages;  // the pages poppler and qpdf find in the damaged file, at least
    std::vector<std::string> Texts;
    // Direct access keeps the tree's shape, which qpdf's check reports for
    // the source too; the in-memory save gives each listing a page of its own.
    bool DirectKeepsShape = false;
};

const Fixture kFixtures[] = {
    {"stray endstream after a font", StrayEndstream, 1, {"Stray endstream"}},
    {"kids named without brackets", KidsWithoutBrackets, 0, {"Kids by reference"}},
    {"page tree 1500 levels deep", DeepTree, 1, {"Deep page"}},
    {"stream length too long", WrongLength, 1, {"Wrong length"}},
    {"page tree looping back to its root", LoopedTree, 2, {"Loop first", "Loop second"}},
    {"object stream that is no stream", ObjectStreamNotAStream, 1, {"Object stream gone"}},
    {"pages node listed twice", NodeListedTwice, 2, {"Twice listed"}, true},
    {"kids naming no page", KidsNamingNoPage, 2, {"First of two", "Second of two"}},
    {"root listing itself", RootListsItself, 1, {"After the loop"}},
    {"catalog past the table", CatalogPastTable, 1, {"Catalog past the table"}},
    {"catalog past the table, objects lost", CatalogPastTableLost, 1, {"Catalog past the table"}},
};

int PdfinfoPages(const fs::path& File) {
    const auto R = vpltest::RunCommand({"pdfinfo", File.string()});
    const size_t At = R.out.find("\nPages:");
    return R.exitCode == 0 && At != std::string::npos ? std::atoi(R.out.c_str() + At + 7) : -1;
}

TEST(oracle, damaged_saves) {
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdftotext");
    VPL_REQUIRE_TOOL("pdfinfo");
    vpltest::TempDir dir;
    enum Road { kMemory, kDirect, kFastMerge, kPairMerge };
    for (const Fixture& F : kFixtures) {
        SCOPED_TRACE(F.Name);
        const fs::path in = dir / "in.pdf";
        vpltest::WriteFile(in, F.Make());
        for (const Road road : {kMemory, kDirect, kFastMerge, kPairMerge}) {
            SCOPED_TRACE(road == kMemory      ? "in memory"
                         : road == kDirect    ? "direct access"
                         : road == kFastMerge ? "merged with itself in one pass"
                                              : "merged with itself by MergeFiles");
            const fs::path out = dir / "out.pdf";
            fs::remove(out);
            TVelmoPDF L;
            int32_t read = 0;
            if (road == kDirect) {
                const int32_t h = L.DAOpenFile(Wide(in), u"");
                ASSERT_NE(h, 0) << "error " << L.LastErrorCode();
                read = L.DAGetPageCount(h);
                ASSERT_EQ(L.DASaveAsFile(h, Wide(out)), 1) << "error " << L.LastErrorCode();
            } else if (road == kPairMerge) {
                const int32_t h = L.DAOpenFileReadOnly(Wide(in), u"");
                ASSERT_NE(h, 0) << "error " << L.LastErrorCode();
                read = 2 * L.DAGetPageCount(h);
                ASSERT_EQ(L.MergeFiles(Wide(in), Wide(in), Wide(out)), 1)
                    << "error " << L.LastErrorCode();
            } else if (road == kFastMerge) {
                const int32_t h = L.DAOpenFileReadOnly(Wide(in), u"");
                ASSERT_NE(h, 0) << "error " << L.LastErrorCode();
                read = 2 * L.DAGetPageCount(h);
                L.AddToFileList(u"m", Wide(in));
                L.AddToFileList(u"m", Wide(in));
                ASSERT_EQ(L.MergeFileListFast(u"m", Wide(out)), 2) << "error " << L.LastErrorCode();
            } else {
                ASSERT_EQ(L.LoadFromFile(Wide(in), u""), 1) << "error " << L.LastErrorCode();
                read = L.PageCount();
                ASSERT_EQ(L.SaveToFile(Wide(out)), 1) << "error " << L.LastErrorCode();
            }
            const bool merged = road == kFastMerge || road == kPairMerge;
            EXPECT_GE(read, merged ? 2 * F.PeerPages : F.PeerPages);
            // qpdf lists no pages of a tree that lists a page twice, which
            // poppler reads.
            const bool shape = road != kMemory && F.DirectKeepsShape;
            const int written = shape ? PdfinfoPages(out) : vpltest::QpdfPages(out).pages;
            EXPECT_GE(written, read);
            EXPECT_GE(written, F.PeerPages);
            // The root's /Count, which poppler trusts, says as many pages
            // as qpdf's walk of the leaves finds.
            const auto check = vpltest::RunCommand({"qpdf", "--check", out.string()});
            if (!shape) {
                EXPECT_EQ(PdfinfoPages(out), written);
                EXPECT_EQ(check.exitCode, 0) << vpltest::OneLine(check.out + check.err, 600);
            }
            const auto text = vpltest::RunCommand({"pdftotext", out.string(), "-"});
            for (const std::string& T : F.Texts)
                EXPECT_NE(text.out.find(T), std::string::npos)
                    << "\"" << T << "\" missing from: " << vpltest::OneLine(text.out + text.err);
        }
    }
}

// A file holding an object that cannot be read (or that is damaged) but
// holds no page, merged by MergeFiles with a sound file, first and second:
// the merged file holds the pages of both by qpdf's count, qpdf's check
// finds no error in it (a warning for a reference to an object written as
// null is no error), and mutool draws every page of it without an error.
TEST(oracle, merged_unreadable_objects) {
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("mutool");
    vpltest::TempDir dir;
    vpltest::WriteFile(
        dir / "sound.pdf",
        Classic({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 PageBody(2, 5, 4), kFont, TextContent("Sound page")}));
    for (const vpltest::TUnreadableFile& F : vpltest::kUnreadableFiles) {
        if (F.Essential) continue;
        vpltest::WriteFile(dir / "damaged.pdf", F.Make());
        for (const bool damagedFirst : {true, false}) {
            SCOPED_TRACE(std::string(F.Name) + (damagedFirst ? ", first" : ", second"));
            const fs::path out = dir / "out.pdf";
            fs::remove(out);
            TVelmoPDF L;
            ASSERT_EQ(
                L.MergeFiles(Wide(dir / (damagedFirst ? "damaged.pdf" : "sound.pdf")),
                             Wide(dir / (damagedFirst ? "sound.pdf" : "damaged.pdf")), Wide(out)),
                1)
                << "error " << L.LastErrorCode();
            EXPECT_EQ(vpltest::QpdfPages(out).pages, F.Pages + 1);
            // 0: clean; 3: warnings only.
            const auto check = vpltest::RunCommand({"qpdf", "--check", out.string()});
            EXPECT_TRUE(check.exitCode == 0 || check.exitCode == 3)
                << check.exitCode << ": " << vpltest::OneLine(check.out + check.err, 600);
            const auto draw = vpltest::RunCommand(
                {"mutool", "draw", "-r", "18", "-o", (dir / "p%d.png").string(), out.string()},
                120);
            EXPECT_EQ(draw.exitCode, 0) << vpltest::OneLine(draw.err);
            EXPECT_EQ(draw.err.find("error"), std::string::npos) << vpltest::OneLine(draw.err);
            for (int p = 1; p <= F.Pages + 1; ++p)
                EXPECT_TRUE(fs::exists(dir / ("p" + std::to_string(p) + ".png"))) << p;
            for (int p = 1; p <= F.Pages + 1; ++p)
                fs::remove(dir / ("p" + std::to_string(p) + ".png"));
        }
    }
}

}  // namespace damaged_saves_oracle
}  // namespace velmo
