// Files that both roads must read and write alike: files encrypted with
// crypt filters opened with their password by every road (the in-memory
// load, direct access, decryption, linearization, transformation); real
// numbers written back with the digits they were read with, so a save
// renders as the source; a page listed more than once in an extraction
// written as pages of their own; a dictionary followed by a stray
// "endstream" saved as a dictionary, and a stream whose /Length is wrong
// saved with the length of its data. qpdf makes the encrypted files and
// checks what we write; pdftoppm renders, pdftotext reads.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/api/ApiTestHelpers.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
namespace direct_roads_oracle {

using vpltest::Wide;

// A file of Count pages, page i showing "Mark i", with an information
// dictionary and an XML metadata stream (left in clear by some of the
// encryptions below).
std::string MarkedFile(int Count) {
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>", "",
        vpltest::StreamObject("/Type /Metadata /Subtype /XML",
                              "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>")};
    std::string kids;
    for (int i = 1; i <= Count; ++i) {
        const int page = static_cast<int>(bodies.size()) + 1;
        kids += std::to_string(page) + " 0 R ";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) +
                         " 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
                         "/BaseFont /Helvetica >> >> >> >>");
        bodies.push_back(vpltest::StreamObject(
            "", "BT /F1 24 Tf 72 700 Td (Mark " + std::to_string(i) + ") Tj ET"));
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(Count) +
                " /MediaBox [0 0 612 792] >>";
    bodies.push_back("<< /Title (Marked pages) /Producer (oracle) >>");
    std::string file = vpltest::PdfFromObjects(bodies);
    file.insert(file.rfind("/Root 1 0 R"), "/Info " + std::to_string(bodies.size()) + " 0 R ");
    return file;
}

// The text pdftotext reads from a file, one string for all pages.
std::string TextOf(const fs::path& File, const std::string& Password = "") {
    std::vector<std::string> argv = {"pdftotext"};
    if (!Password.empty()) argv.insert(argv.end(), {"-upw", Password});
    argv.insert(argv.end(), {File.string(), "-"});
    return vpltest::RunCommand(argv, 60).out;
}

// qpdf's check without an error or a warning.
::testing::AssertionResult QpdfClean(const vpltest::CommandResult& R) {
    const std::string all = R.out + R.err;
    if (R.exitCode == 0 && all.find("WARNING") == std::string::npos &&
        all.find("ERROR") == std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "exit " << R.exitCode << ": " << vpltest::OneLine(all, 600);
}

int QpdfPageCount(const fs::path& File, const std::string& Password = "") {
    const auto R = vpltest::RunCommand(vpltest::WithPassword({"qpdf", "--show-npages"}, Password, File), 60);
    return R.exitCode == 0 || R.exitCode == 3 ? std::atoi(R.out.c_str()) : -1;
}

// Every road opens a file encrypted with crypt filters with its password
// and reads the pages' text: the one security handler serves them all.
// Source loaded into memory and saved to InMemory, and opened for direct
// access and saved to Direct.
void SaveBothRoads(const fs::path& Source, const fs::path& InMemory, const fs::path& Direct) {
    {
        TVelmoPDF L;
        ASSERT_EQ(L.LoadFromFile(Wide(Source), u""), 1);
        ASSERT_EQ(L.SaveToFile(Wide(InMemory)), 1);
    }
    TVelmoPDF L;
    const int32_t h = L.DAOpenFile(Wide(Source), u"");
    ASSERT_NE(h, 0);
    ASSERT_EQ(L.DASaveAsFile(h, Wide(Direct)), 1);
}

TEST(DirectRoads, CryptFilterFilesOpenOnEveryRoad) {
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdftotext");
    VPL_REQUIRE_TOOL("pdfinfo");
    vpltest::TempDir dir;
    const fs::path plain = dir / "plain.pdf";
    vpltest::WriteFile(plain, MarkedFile(3));
    const struct {
        const char* Name;
        std::vector<std::string> Args;  // qpdf's encryption arguments after the passwords
        // A textual change of equal length to the encryption dictionary
        // (the dictionary is never enciphered): another filter name.
        std::string From, To;
    } cases[] = {
        {"AES-256 R6", {"256"}, "", ""},
        {"AES-256 R6, metadata in clear", {"256", "--cleartext-metadata"}, "", ""},
        {"AES-128, metadata in clear", {"128", "--use-aes=y", "--cleartext-metadata"}, "", ""},
        {"RC4-128 in a crypt filter", {"128", "--use-aes=n", "--force-V4"}, "", ""},
        {"AES-128 filter named otherwise", {"128", "--use-aes=y"}, "/StdCF", "/OurCF"},
        {"AES-256 filter named otherwise", {"256"}, "/StdCF", "/DocCF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path enc = dir / "enc.pdf";
        std::vector<std::string> argv = {
            "qpdf", "--object-streams=disable", "--allow-weak-crypto", "--encrypt", "user",
            "owner"};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        argv.insert(argv.end(), {"--", plain.string(), enc.string()});
        const auto made = vpltest::RunCommand(argv, 60);
        ASSERT_TRUE(made.exitCode == 0 || made.exitCode == 3) << made.err;
        if (!c.From.empty()) {
            std::string bytes = vpltest::ReadFile(enc);
            size_t at = 0, count = 0;
            while ((at = bytes.find(c.From, at)) != std::string::npos) {
                bytes.replace(at, c.To.size(), c.To);
                ++count;
            }
            ASSERT_GE(count, 3u);  // /StmF, /StrF and the /CF entry
            vpltest::WriteFile(enc, bytes);
            ASSERT_EQ(QpdfPageCount(enc, "user"), 3);
        }

        for (const char16_t* password : {u"user", u"owner"}) {
            TVelmoPDF L;
            EXPECT_EQ(L.LoadFromFile(Wide(enc), password), 1);
            EXPECT_EQ(L.PageCount(), 3);
            const int32_t h = L.DAOpenFile(Wide(enc), password);
            EXPECT_NE(h, 0) << "DAOpenFile: " << L.LastErrorCode();
            if (h != 0) {
                EXPECT_EQ(L.DAGetPageCount(h), 3);
                L.DACloseFile(h);
            }
        }
        TVelmoPDF L;
        EXPECT_EQ(L.DAOpenFile(Wide(enc), u"wrong"), 0);
        EXPECT_EQ(L.LastErrorCode(), 404);

        const fs::path decrypted = dir / "decrypted.pdf";
        EXPECT_EQ(L.DecryptFile(Wide(enc), Wide(decrypted), u"user"), 1) << L.LastErrorCode();
        EXPECT_TRUE(QpdfClean(vpltest::RunCommand({"qpdf", "--check", decrypted.string()}, 60)));
        EXPECT_EQ(vpltest::RunCommand({"qpdf", "--is-encrypted", decrypted.string()}).exitCode, 2);
        EXPECT_NE(TextOf(decrypted).find("Mark 3"), std::string::npos);
        // The information dictionary's strings come out in clear.
        EXPECT_NE(vpltest::RunCommand({"pdfinfo", decrypted.string()}).out.find("Marked pages"),
                  std::string::npos);

        const fs::path linear = dir / "linear.pdf";
        EXPECT_EQ(L.LinearizeFile(Wide(enc), u"user", Wide(linear), 0), 1);
        EXPECT_TRUE(QpdfClean(vpltest::RunCommand(
            vpltest::WithPassword({"qpdf", "--check-linearization"}, "user", linear), 60)));
        EXPECT_NE(TextOf(linear, "user").find("Mark 3"), std::string::npos);

        for (int type : {1, 2}) {
            const fs::path moved = dir / ("transformed" + std::to_string(type) + ".pdf");
            EXPECT_EQ(L.TransformFile(Wide(enc), u"user", Wide(moved), type, 0), 1) << type;
            EXPECT_TRUE(QpdfClean(
                vpltest::RunCommand(vpltest::WithPassword({"qpdf", "--check"}, "user", moved), 60)))
                << type;
            EXPECT_NE(TextOf(moved, "user").find("Mark 2"), std::string::npos) << type;
        }
    }
}

// A page of real numbers with five and six decimals: a tiling pattern whose
// step is not a multiple of 1/10000, a pattern matrix and a media box.
std::string RealNumbersFile() {
    const std::string cell = "0 0 1.49441 1.49441 re f";
    return vpltest::OnePagePdf(
        "/MediaBox [0 0 200.123456 150.654321]", "/Pattern << /P0 5 0 R >>",
        "/Pattern cs /P0 scn 10.123456 10.654321 180.765432 120.345678 re f",
        {"<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 "
         "/BBox [0 0 2.98883 2.98883] /XStep 2.98883 /YStep 2.98883 "
         "/Matrix [1.000003 0 0 0.999997 0.123456 0.654321] /Resources << >> /Length " +
         std::to_string(cell.size()) + " >>\nstream\n" + cell + "\nendstream"});
}

// The numbers of the file as qpdf lists its objects (object streams and
// compression undone).
std::string QpdfObjectText(const fs::path& File) {
    return vpltest::RunCommand({"qpdf", "--qdf", "--object-streams=disable", File.string(), "-"},
                               60)
        .out;
}

TEST(DirectRoads, RealNumbersSavedAsRead) {
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdftoppm");
    vpltest::TempDir dir;
    const fs::path source = dir / "source.pdf";
    vpltest::WriteFile(source, RealNumbersFile());
    const fs::path inMemory = dir / "in-memory.pdf";
    const fs::path direct = dir / "direct.pdf";
    SaveBothRoads(source, inMemory, direct);
    if (HasFatalFailure()) return;
    auto render = [&](const fs::path& File, vpltest::TRgbRaster& Out) {
        const fs::path stem = dir / (File.stem().string() + "-r");
        const auto R = vpltest::RunCommand(
            {"pdftoppm", "-r", "144", "-png", "-singlefile", File.string(), stem.string()}, 60);
        ASSERT_EQ(R.exitCode, 0) << R.err;
        ASSERT_TRUE(vpltest::ReadPngRaster(stem.string() + ".png", Out));
    };
    vpltest::TRgbRaster want;
    render(source, want);
    for (const fs::path& saved : {inMemory, direct}) {
        SCOPED_TRACE(saved.filename().string());
        const std::string text = QpdfObjectText(saved);
        for (const char* number : {"2.98883", "1.000003", "0.999997", "0.123456", "0.654321",
                                   "200.123456", "150.654321"})
            EXPECT_NE(text.find(number), std::string::npos) << number;
        vpltest::TRgbRaster got;
        render(saved, got);
        const vpltest::TLosslessFigures f = vpltest::LosslessFigures(want, got);
        EXPECT_TRUE(f.sameSize);
        EXPECT_EQ(f.mean, 0.0);
        EXPECT_EQ(f.farShare, 0.0);
    }
}

// Numbers the engine computes follow the precision the caller sets.
TEST(DirectRoads, PrecisionGovernsComputedNumbers) {
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir dir;
    for (const auto& [precision, want] : std::vector<std::pair<int, std::string>>{
             {2, "100.12"}, {4, "100.1235"}, {8, "100.12345679"}}) {
        TVelmoPDF L;
        ASSERT_EQ(L.SetPrecision(precision), 1);
        L.SetPageDimensions(100.123456789, 200);
        const fs::path out = dir / ("p" + std::to_string(precision) + ".pdf");
        ASSERT_EQ(L.SaveToFile(Wide(out)), 1);
        // qpdf's listing gives each array item a line of its own.
        EXPECT_NE(QpdfObjectText(out).find(" " + want + "\n"), std::string::npos) << precision;
    }
}

// A page listed more than once is written as a page object per listing, as
// a page tree must hold each page object once; plain and encrypted sources.
TEST(DirectRoads, PagesListedTwiceAreCopies) {
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdftotext");
    vpltest::TempDir dir;
    const fs::path plain = dir / "plain.pdf";
    vpltest::WriteFile(plain, MarkedFile(6));
    const fs::path enc = dir / "enc.pdf";
    ASSERT_EQ(vpltest::RunCommand({"qpdf", "--encrypt", "user", "owner", "128", "--use-aes=y", "--",
                                   plain.string(), enc.string()})
                  .exitCode,
              0);
    const struct {
        const char* List;
        std::vector<int> Marks;
    } lists[] = {
        {"5,5,5", {5, 5, 5}},
        {"2,4,2,6,4", {2, 4, 2, 6, 4}},
        {"6,5,4,3,2,1", {6, 5, 4, 3, 2, 1}},
    };
    for (const auto& [source, password] :
         std::vector<std::pair<fs::path, std::string>>{{plain, ""}, {enc, "user"}}) {
        for (const auto& l : lists) {
            SCOPED_TRACE(source.filename().string() + " " + l.List);
            TVelmoPDF L;
            const fs::path out = dir / "out.pdf";
            std::u16string list;
            for (const char* p = l.List; *p; ++p) list += static_cast<char16_t>(*p);
            std::u16string pw(password.begin(), password.end());
            ASSERT_EQ(L.ExtractFilePages(Wide(source), pw, Wide(out), list), 1)
                << L.LastErrorCode();
            EXPECT_TRUE(QpdfClean(
                vpltest::RunCommand(vpltest::WithPassword({"qpdf", "--check"}, password, out), 60)));
            const auto pages = vpltest::QpdfPages(out, password);
            ASSERT_EQ(pages.pages, static_cast<int>(l.Marks.size()));
            std::vector<int> objects = pages.objects;
            std::sort(objects.begin(), objects.end());
            EXPECT_EQ(std::adjacent_find(objects.begin(), objects.end()), objects.end());
            for (size_t i = 0; i < l.Marks.size(); ++i) {
                const auto R = vpltest::RunCommand({"pdftotext", "-f", std::to_string(i + 1), "-l",
                                                    std::to_string(i + 1), "-upw", password,
                                                    out.string(), "-"});
                EXPECT_NE(R.out.find("Mark " + std::to_string(l.Marks[i])), std::string::npos)
                    << "page " << i + 1;
            }
        }
    }
}

// A one-page file whose page shows Text in font object 5 (FontBody); its
// content stream, object 4, has the dictionary entry LengthEntry, or a
// right /Length when that is empty.
std::string OnePageFile(const std::string& Text, const std::string& FontBody,
                        const std::string& LengthEntry = "") {
    const std::string content = "BT /F1 24 Tf 72 700 Td (" + Text + ") Tj ET";
    return vpltest::PdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< " + (LengthEntry.empty() ? "/Length " + std::to_string(content.size()) : LengthEntry) +
            " >>\nstream\n" + content + "\nendstream",
        FontBody,
    });
}

const char* const kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// A font dictionary followed by a stray "endstream" (no "stream" keyword)
// is a dictionary on both roads: each save writes it as one, so the page
// keeps its font and its text.
TEST(DirectRoads, DictionaryBeforeAStrayEndstreamStaysADictionary) {
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdftotext");
    vpltest::TempDir dir;
    const fs::path source = dir / "source.pdf";
    vpltest::WriteFile(source, OnePageFile("Stray keyword", std::string(kFont) + " endstream"));
    ASSERT_NE(TextOf(source).find("Stray keyword"), std::string::npos);
    const fs::path inMemory = dir / "in-memory.pdf";
    const fs::path direct = dir / "direct.pdf";
    SaveBothRoads(source, inMemory, direct);
    if (HasFatalFailure()) return;
    for (const fs::path& saved : {inMemory, direct}) {
        SCOPED_TRACE(saved.filename().string());
        EXPECT_TRUE(QpdfClean(vpltest::RunCommand({"qpdf", "--check", saved.string()}, 60)));
        const auto font = vpltest::RunCommand({"qpdf", "--show-object=5", saved.string()}, 60);
        EXPECT_NE(font.out.find("/BaseFont /Helvetica"), std::string::npos) << font.out;
        EXPECT_EQ(font.out.find("stream"), std::string::npos) << font.out;
        EXPECT_NE(TextOf(saved).find("Stray keyword"), std::string::npos);
    }
}

// A content stream whose /Length is wrong (the data read to its
// "endstream") is written by the whole-file tools with the length of its
// data: qpdf reads the output without a repair, and the text stays.
TEST(DirectRoads, StreamsReadPastAWrongLengthAreWrittenWithTheirLength) {
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdftotext");
    vpltest::TempDir dir;
    const std::string text = "Length repaired";
    const int n = static_cast<int>(std::string("BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET").size());
    for (const std::string& entry : {"/Length " + std::to_string(n + 10),
                                     "/Length " + std::to_string(n - 10), std::string("/Length 9 0 R")}) {
        SCOPED_TRACE(entry);
        const fs::path source = dir / "source.pdf";
        vpltest::WriteFile(source, OnePageFile(text, kFont, entry));
        const fs::path saved = dir / "saved.pdf";
        const fs::path merged = dir / "merged.pdf";
        TVelmoPDF L;
        const int32_t h = L.DAOpenFile(Wide(source), u"");
        ASSERT_NE(h, 0);
        ASSERT_EQ(L.DASaveAsFile(h, Wide(saved)), 1);
        L.ClearFileList(u"m");
        L.AddToFileList(u"m", Wide(source));
        L.AddToFileList(u"m", Wide(source));
        ASSERT_EQ(L.MergeFileList(u"m", Wide(merged)), 2);
        for (const fs::path& out : {saved, merged}) {
            SCOPED_TRACE(out.filename().string());
            EXPECT_TRUE(QpdfClean(vpltest::RunCommand({"qpdf", "--check", out.string()}, 60)));
            EXPECT_NE(TextOf(out).find(text), std::string::npos);
        }
    }
}

}  // namespace direct_roads_oracle
}  // namespace velmo
