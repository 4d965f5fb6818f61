// Damaged files through every direct-access road: a classic table whose
// offsets or row widths are wrong, streams without a usable /Length and a
// page tree whose /Count lies are read as the in-memory loader reads them,
// and every tool writes their objects, never a null in their place, and
// streams with the length of the data they hold. An
// object the file holds but that cannot be read makes a tool fail without
// leaving a file; the whole-file save of a direct-access file writes null
// in its place.
#include <gtest/gtest.h>
#include <velmopdf/VelmoPDF.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/direct/DAFiles.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
using namespace datest;

namespace {

namespace fs = std::filesystem;

const std::string kContent1 = "BT /F1 12 Tf 20 100 Td (Page one text) Tj ET";
const std::string kContent2 = "BT /F1 12 Tf 20 100 Td (Page two text) Tj ET";

// How a fixture is damaged.
struct Damage {
    const char* Name;
    std::string Count = "2";               // the root's /Count
    std::string LengthKey = "/Length 44";  // the first content stream's length entry
    int64_t Shift = 0;                     // added to every offset of the table
    bool RowsRotated = false;              // each row names the next object's offset
    std::string RowFormat = "%010lld %05d n \n";
    std::string CatalogStray{};  // tokens before the catalog's /Pages
};

// Two pages with one content stream each, a font, and a classic table.
std::string DamagedFile(const Damage& D) {
    std::vector<std::string> bodies = {
        "<< /Type /Catalog" + D.CatalogStray + " /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count " + D.Count + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
        "/Resources << /Font << /F1 7 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R "
        "/Resources << /Font << /F1 7 0 R >> >> >>",
        "<< " + D.LengthKey + " >>\nstream\n" + kContent1 + "\nendstream",
        StreamBody("", kContent2),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string s = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<int64_t> offs;
    for (size_t i = 0; i < bodies.size(); ++i) {
        offs.push_back(static_cast<int64_t>(s.size()));
        s += Obj(static_cast<int>(i + 1), bodies[i]);
    }
    const int64_t xref = static_cast<int64_t>(s.size());
    s += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n" + Row(0, 65535, 'f');
    for (size_t i = 0; i < offs.size(); ++i) {
        const int64_t at = D.RowsRotated ? offs[(i + 1) % offs.size()] : offs[i];
        char row[64];
        std::snprintf(row, sizeof row, D.RowFormat.c_str(), static_cast<long long>(at + D.Shift),
                      0);
        s += row;
    }
    s += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
    return s;
}

std::string CleanFile() { return DamagedFile({"clean"}); }

// An object's whole text is null: written where an object was.
bool HasNullObject(const std::string& Pdf) {
    static const std::regex kNull(R"(\d+ \d+ obj\s*null\s*endobj)");
    return std::regex_search(Pdf, kNull);
}

// The streams of a written file without a /Length or whose /Length, a
// number, is not where "endstream" follows: a reader that takes /Length at
// its word (as qpdf does) finds no "endstream" there and repairs the file.
// Given by the offset of each one's "stream" keyword.
std::vector<size_t> WrongLengths(const std::string& Pdf) {
    static const std::regex kLength(R"(/Length\s+(\d+)(\s+\d+\s+R)?)");
    std::vector<size_t> wrong;
    size_t at = 0;
    while ((at = Pdf.find("stream", at)) != std::string::npos) {
        const size_t keyword = at;
        at += 6;
        if (keyword >= 3 && Pdf.compare(keyword - 3, 3, "end") == 0) continue;
        size_t data = at;
        if (data < Pdf.size() && Pdf[data] == '\r') ++data;
        if (data < Pdf.size() && Pdf[data] == '\n') ++data;
        const size_t header = Pdf.rfind(" obj", keyword);
        const std::string dict =
            Pdf.substr(header == std::string::npos ? 0 : header, keyword - header);
        std::smatch m, last;
        for (auto it = dict.cbegin(); std::regex_search(it, dict.cend(), m, kLength);
             it = m[0].second)
            last = m;
        if (last.empty()) {
            wrong.push_back(keyword);
            continue;
        }
        if (last[2].matched) continue;  // a reference
        const std::string digits = last[1].str();
        uint64_t length = 0;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
        if (ec != std::errc() || data > Pdf.size() || length > Pdf.size() - data) {
            wrong.push_back(keyword);
            continue;
        }
        const size_t end = data + length;
        size_t k = end;
        while (k < Pdf.size() && k < end + 2 && (Pdf[k] == '\r' || Pdf[k] == '\n')) ++k;
        if (Pdf.compare(k, 9, "endstream") == 0) {
            at = k;
        } else {
            wrong.push_back(keyword);
        }
    }
    return wrong;
}

// Pages and page contents of an output read by the in-memory loader; no
// object written as null unless the file refers to one it lacks, and every
// stream written with the length of its data.
void ExpectPages(const fs::path& File, const std::vector<std::string>& Contents,
                 const std::string& Road, bool Dangling = false) {
    SCOPED_TRACE(Road);
    ASSERT_TRUE(fs::exists(File));
    if (!Dangling) {
        EXPECT_FALSE(HasNullObject(vpltest::ReadFile(File)));
    }
    EXPECT_EQ(WrongLengths(vpltest::ReadFile(File)), std::vector<size_t>{});
    TVelmoPDF L;
    ASSERT_EQ(L.LoadFromFile(File.u16string(), u""), 1);
    ASSERT_EQ(L.PageCount(), static_cast<int32_t>(Contents.size()));
    for (size_t i = 0; i < Contents.size(); ++i) {
        L.SelectPage(static_cast<int32_t>(i + 1));
        EXPECT_NE(L.GetPageContentToString().find(Contents[i]), std::string::npos)
            << "page " << i + 1;
    }
}

const std::vector<Damage>& Damages() {
    static const std::vector<Damage> kAll = [] {
        std::vector<Damage> v;
        v.push_back({"clean"});
        Damage d{"offsets shifted beyond the tolerance"};
        d.Shift = 37;
        v.push_back(d);
        d = {"offsets a few bytes short"};
        d.Shift = -3;
        v.push_back(d);
        d = {"rows pointing at the next object"};
        d.RowsRotated = true;
        v.push_back(d);
        d = {"rows of 19 bytes"};
        d.RowFormat = "%010lld %05d n\n";
        v.push_back(d);
        d = {"offsets of 9 digits"};
        d.RowFormat = "%09lld %05d n \n";
        v.push_back(d);
        d = {"no /Length"};
        d.LengthKey = "";
        v.push_back(d);
        d = {"/Length misspelt"};
        d.LengthKey = "/Lenght 44";
        v.push_back(d);
        d = {"/Length too short"};
        d.LengthKey = "/Length 12";
        v.push_back(d);
        d = {"/Length too long"};
        d.LengthKey = "/Length 4000";
        v.push_back(d);
        d = {"/Length naming a missing object"};
        d.LengthKey = "/Length 99 0 R";
        v.push_back(d);
        d = {"/Count beyond 32 bits"};
        d.Count = "9999999999";
        v.push_back(d);
        d = {"/Count too large"};
        d.Count = "2147483647";
        v.push_back(d);
        d = {"/Count too small"};
        d.Count = "1";
        v.push_back(d);
        // The entries after such tokens are kept.
        d = {"a reference followed by a stray 0 R in the catalog"};
        d.CatalogStray = " /X 1 0 R 0 R";
        v.push_back(d);
        d = {"a stray word where a key belongs in the catalog"};
        d.CatalogStray = " junk";
        v.push_back(d);
        return v;
    }();
    return kAll;
}

TEST(DARepair, DamagedFilesReadAsTheInMemoryLoaderReadsThem) {
    vpltest::TempDir dir;
    for (const Damage& D : Damages()) {
        SCOPED_TRACE(D.Name);
        const fs::path in = dir.path() / "in.pdf";
        vpltest::WriteFile(in, DamagedFile(D));
        TVelmoPDF M;
        ASSERT_EQ(M.LoadFromFile(in.u16string(), u""), 1);
        EXPECT_EQ(M.PageCount(), 2);

        TVelmoPDF L;
        const int32_t h = L.DAOpenFileReadOnly(in.u16string(), u"");
        ASSERT_NE(h, 0) << L.LastErrorCode();
        EXPECT_EQ(L.DAGetPageCount(h), 2);
        const int32_t p1 = L.DAFindPage(h, 1), p2 = L.DAFindPage(h, 2);
        ASSERT_NE(p1, 0);
        ASSERT_NE(p2, 0);
        EXPECT_EQ(L.DAGetPageContentToString(h, p1), kContent1);
        EXPECT_EQ(L.DAGetPageContentToString(h, p2), kContent2);
        L.DACloseFile(h);
    }
}

TEST(DARepair, EveryToolWritesTheObjectsOfADamagedFile) {
    vpltest::TempDir dir;
    const fs::path clean = dir.path() / "clean.pdf";
    vpltest::WriteFile(clean, CleanFile());
    const std::vector<std::string> two = {kContent1, kContent2};
    const std::vector<std::string> four = {kContent1, kContent2, kContent1, kContent2};
    for (const Damage& D : Damages()) {
        SCOPED_TRACE(D.Name);
        const fs::path in = dir.path() / "in.pdf";
        vpltest::WriteFile(in, DamagedFile(D));
        const fs::path out = dir.path() / "out.pdf";
        auto fresh = [&] {
            std::error_code ec;
            fs::remove(out, ec);
            return out.u16string();
        };
        TVelmoPDF L;
        const int32_t h = L.DAOpenFile(in.u16string(), u"");
        ASSERT_NE(h, 0);
        EXPECT_EQ(L.DASaveAsFile(h, fresh()), 1) << L.LastErrorCode();
        ExpectPages(out, two, "save");
        for (const int32_t type : {1, 2}) {
            EXPECT_EQ(L.TransformFile(in.u16string(), u"", fresh(), type, 0), 1);
            ExpectPages(out, two, "transform " + std::to_string(type));
        }
        EXPECT_EQ(L.LinearizeFile(in.u16string(), u"", fresh(), 0), 1);
        ExpectPages(out, two, "linearize");
        EXPECT_EQ(L.ExtractFilePages(in.u16string(), u"", fresh(), u"1-2"), 1);
        // Extraction carries what the pages refer to, a /Length naming no
        // object among them.
        ExpectPages(out, two, "extract", D.LengthKey.find(" R") != std::string::npos);
        for (const bool fast : {true, false}) {
            L.ClearFileList(u"m");
            L.AddToFileList(u"m", in.u16string());
            L.AddToFileList(u"m", clean.u16string());
            EXPECT_EQ(fast ? L.MergeFileListFast(u"m", fresh()) : L.MergeFileList(u"m", fresh()),
                      2);
            ExpectPages(out, four, fast ? "merge fast" : "merge");
        }
    }
}

// The font sits in an object stream whose data does not decode: the file
// holds the object, nothing can read it.
std::string LostFontFile() {
    return XRefStreamFile({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3,
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
         "/Resources << /Font << /F1 6 0 R >> >> >>"},
        {4, StreamBody("", kContent1)},
        {5, StreamBody("/Type /ObjStm /N 1 /First 5 /Filter /FlateDecode", "not deflated data")},
        {6, "", 5, 0},
    });
}

TEST(DARepair, AnObjectThatCannotBeReadFailsTheRewritesAndIsNullInMerges) {
    vpltest::TempDir dir;
    const fs::path in = dir.path() / "lost.pdf";
    const fs::path clean = dir.path() / "clean.pdf";
    vpltest::WriteFile(in, LostFontFile());
    vpltest::WriteFile(clean, CleanFile());
    const fs::path out = dir.path() / "out.pdf";

    TVelmoPDF L;
    EXPECT_NE(L.TransformFile(in.u16string(), u"", out.u16string(), 1, 0), 1);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(L.LinearizeFile(in.u16string(), u"", out.u16string(), 0), 1);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(L.ExtractFilePages(in.u16string(), u"", out.u16string(), u"1"), 0);
    EXPECT_FALSE(fs::exists(out));
    // The merges take the file, the object they cannot read written as
    // null: it holds no page.
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "one pass" : "by pairs");
        fs::remove(out);
        TVelmoPDF M;
        M.AddToFileList(u"m", clean.u16string());
        M.AddToFileList(u"m", in.u16string());
        EXPECT_EQ(fast ? M.MergeFileListFast(u"m", out.u16string())
                       : M.MergeFileList(u"m", out.u16string()),
                  2);
        EXPECT_EQ(M.LastErrorCode(), 0);
        EXPECT_NE(vpltest::ReadFile(out).find(" 0 obj\nnull\nendobj"), std::string::npos);
    }
}

// The whole-file save of a direct-access file writes null for the object it
// cannot read, and the rest of the file: its page and text stay.
TEST(DARepair, DirectSaveWritesNullForAnObjectThatCannotBeRead) {
    vpltest::TempDir dir;
    const fs::path in = dir.path() / "lost.pdf";
    const fs::path out = dir.path() / "out.pdf";
    vpltest::WriteFile(in, LostFontFile());
    for (const bool toStream : {false, true}) {
        SCOPED_TRACE(toStream ? "to a stream" : "to a file");
        TVelmoPDF L;
        const int32_t h = L.DAOpenFile(in.u16string(), u"");
        ASSERT_NE(h, 0);
        std::string saved;
        if (toStream) {
            TMemoryStream s;
            ASSERT_EQ(L.DASaveToStream(h, s), 1);
            saved = s.Bytes();
        } else {
            ASSERT_EQ(L.DASaveAsFile(h, out.u16string()), 1);
            saved = vpltest::ReadFile(out);
        }
        EXPECT_EQ(L.LastErrorCode(), 0);
        EXPECT_NE(saved.find("\n6 0 obj\nnull\nendobj"), std::string::npos);
        TVelmoPDF back;
        ASSERT_EQ(back.LoadFromString(saved, u""), 1);
        EXPECT_EQ(back.PageCount(), 1);
        EXPECT_NE(back.GetPageContentToString().find("(Page one text)"), std::string::npos);
    }
}

}  // namespace
