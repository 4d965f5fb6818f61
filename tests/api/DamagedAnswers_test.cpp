// What the public class answers for damaged files on each road that reads
// them (loaded into memory, opened for direct access and saved, merged in
// one pass, decrypted): an answer of success holds a file that opens with
// what the reading found, and a failure names the damage (409) or the
// input (401), never the output.
#include <gtest/gtest.h>
#include <velmopdf/Stream.h>
#include <velmopdf/VelmoPDF.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/api/ApiTestHelpers.h"
#include "tests/api/CatalogPastTable.h"
#include "tests/api/UnreadableObjects.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace velmo {
namespace damaged_answers_test {

using vpltest::Wide;

// One page showing Text.
std::string OnePage(const std::string& Text) {
    const std::string content = "BT /F1 24 Tf 72 700 Td (" + Text + ") Tj ET";
    return vpltest::PdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
         ">> >> /Contents 5 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         vpltest::StreamObject("", content)},
        "1.4");
}

// The page contents of a file as direct access reads them; empty when it
// does not open.
std::vector<std::string> Contents(const fs::path& File) {
    TVelmoPDF L;
    const int32_t H = L.DAOpenFileReadOnly(Wide(File), u"");
    std::vector<std::string> Out;
    for (int32_t P = 1; H != 0 && P <= L.DAGetPageCount(H); ++P)
        Out.push_back(L.DAGetPageContentToString(H, L.DAFindPage(H, P)));
    return Out;
}

std::string Shows(const std::string& Text) { return "(" + Text + ") Tj"; }

bool HasText(const std::string& Content, const std::string& Text) {
    return Content.find(Shows(Text)) != std::string::npos;
}

// A merge of Dir's damaged.pdf and sound.pdf, the damaged file first or
// second, into Dir's out.pdf (removed beforehand).
struct TMergePair {
    fs::path First, Second, Out;
};

TMergePair MergePair(const fs::path& Dir, bool DamagedFirst) {
    const fs::path damaged = Dir / "damaged.pdf", sound = Dir / "sound.pdf", out = Dir / "out.pdf";
    fs::remove(out);
    return {DamagedFirst ? damaged : sound, DamagedFirst ? sound : damaged, out};
}

// A file whose catalog stands past its table, with or without objects it
// holds that cannot be read, merged in one pass with a sound file, first or
// second: it is accepted while reading and merged, and the merged file
// holds both pages.
TEST(DamagedAnswers, OnePassMergeTakesACatalogPastTheTable) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "sound.pdf", OnePage("Sound page"));
    for (const bool lost : {false, true}) {
        vpltest::WriteFile(dir / "damaged.pdf", vpltest::CatalogPastTable("Past the table", lost));
        for (const bool damagedFirst : {true, false}) {
            SCOPED_TRACE(std::string(lost ? "with" : "without") + " unreadable objects, damaged " +
                         (damagedFirst ? "first" : "second"));
            const auto [first, second, out] = MergePair(dir.path(), damagedFirst);
            TVelmoPDF L;
            L.AddToFileList(u"m", Wide(first));
            L.AddToFileList(u"m", Wide(second));
            EXPECT_EQ(L.MergeFileListFast(u"m", Wide(out)), 2);
            EXPECT_EQ(L.LastErrorCode(), 0);
            EXPECT_EQ(L.FileListItem(u"mResult", 1), u"File merged successfully, 1 page");
            EXPECT_EQ(L.FileListItem(u"mResult", 2), u"File merged successfully, 1 page");
            const std::vector<std::string> pages = Contents(out);
            ASSERT_EQ(pages.size(), 2u);
            EXPECT_TRUE(HasText(pages[damagedFirst ? 0 : 1], "Past the table"));
            EXPECT_TRUE(HasText(pages[damagedFirst ? 1 : 0], "Sound page"));
            // The objects that cannot be read: left out of the first file,
            // null in a further file.
            const std::string merged = vpltest::ReadFile(out);
            size_t nulls = 0;
            for (size_t at = merged.find(" 0 obj\nnull\nendobj"); at != std::string::npos;
                 at = merged.find(" 0 obj\nnull\nendobj", at + 1))
                ++nulls;
            EXPECT_EQ(nulls, lost && !damagedFirst ? 2u : 0u);
        }
    }
}

// How a merge of two files is asked for.
enum class TMergeRoad { Streams, Files, ListByPairs, ListInOnePass };

const char* RoadName(TMergeRoad Road) {
    switch (Road) {
        case TMergeRoad::Streams:
            return "MergeStreams";
        case TMergeRoad::Files:
            return "MergeFiles";
        case TMergeRoad::ListByPairs:
            return "MergeFileList";
        case TMergeRoad::ListInOnePass:
            return "MergeFileListFast";
    }
    return "";
}

// Merges First and Second (files of Dir) into Out by Road; the answer.
int32_t Merge(TVelmoPDF& L, TMergeRoad Road, const fs::path& First, const fs::path& Second,
              const fs::path& Out) {
    switch (Road) {
        case TMergeRoad::Streams: {
            TStringStream A(vpltest::ReadFile(First)), B(vpltest::ReadFile(Second));
            TStringStream Merged;
            const int32_t R = L.MergeStreams(A, B, Merged);
            if (Merged.Size() > 0) vpltest::WriteFile(Out, Merged.DataString());
            return R;
        }
        case TMergeRoad::Files:
            return L.MergeFiles(Wide(First), Wide(Second), Wide(Out));
        case TMergeRoad::ListByPairs:
        case TMergeRoad::ListInOnePass:
            L.ClearFileList(u"m");
            L.AddToFileList(u"m", Wide(First));
            L.AddToFileList(u"m", Wide(Second));
            return Road == TMergeRoad::ListByPairs ? L.MergeFileList(u"m", Wide(Out))
                                                   : L.MergeFileListFast(u"m", Wide(Out));
    }
    return 0;
}

// A file holding an object that cannot be read, merged with a sound file,
// first or second, on every road. An object that holds no page is written
// as null (or, by the one-pass merge, left out of the first file): the
// merge succeeds with the pages of both files, and the merged file loads
// on both roads with them. When what cannot be read is a part of the page
// tree, a pairwise merge refuses the file with 409 and the one-pass merge
// does not accept it, so no page goes missing without a word.
TEST(DamagedAnswers, MergesWriteAnUnreadableObjectAsNullUnlessItHoldsPages) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "sound.pdf", OnePage("Sound page"));
    for (const vpltest::TUnreadableFile& F : vpltest::kUnreadableFiles) {
        vpltest::WriteFile(dir / "damaged.pdf", F.Make());
        for (const TMergeRoad Road : {TMergeRoad::Streams, TMergeRoad::Files,
                                      TMergeRoad::ListByPairs, TMergeRoad::ListInOnePass}) {
            for (const bool damagedFirst : {true, false}) {
                SCOPED_TRACE(std::string(F.Name) + ", " + RoadName(Road) + ", damaged " +
                             (damagedFirst ? "first" : "second"));
                const auto [first, second, out] = MergePair(dir.path(), damagedFirst);
                TVelmoPDF L;
                const int32_t answer = Merge(L, Road, first, second, out);
                if (F.Essential) {
                    EXPECT_EQ(answer, 0);
                    if (Road == TMergeRoad::ListInOnePass)
                        EXPECT_EQ(L.FileListItem(u"mResult", damagedFirst ? 1 : 2),
                                  u"File is corrupt");
                    else
                        EXPECT_EQ(L.LastErrorCode(), kErrorNotPDF);
                    EXPECT_FALSE(fs::exists(out));
                    continue;
                }
                const bool list =
                    Road == TMergeRoad::ListByPairs || Road == TMergeRoad::ListInOnePass;
                EXPECT_EQ(answer, list ? 2 : 1) << "error " << L.LastErrorCode();
                TVelmoPDF Reader;
                EXPECT_EQ(Reader.LoadFromFile(Wide(out), u""), 1) << Reader.LastErrorCode();
                EXPECT_EQ(Reader.PageCount(), F.Pages + 1);
                const std::vector<std::string> pages = Contents(out);
                EXPECT_EQ(pages.size(), static_cast<size_t>(F.Pages + 1));
                if (pages.size() != static_cast<size_t>(F.Pages + 1)) continue;
                EXPECT_TRUE(HasText(pages[damagedFirst ? 0 : 1], F.Text));
                EXPECT_TRUE(
                    HasText(pages[damagedFirst ? static_cast<size_t>(F.Pages) : 0], "Sound page"));
            }
        }
    }
}

// A catalog whose /Pages names no dictionary, in a file whose page tree a
// scan finds: the load takes that tree, and so does every other road. The
// file opens for direct access with its page, and each merge, the file
// first or second, succeeds with the pages of both files.
TEST(DamagedAnswers, EveryRoadTakesTheTreeFoundForACatalogWithoutOne) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "sound.pdf", OnePage("Sound page"));
    const std::string content = "BT /F1 24 Tf 72 700 Td (Found by a scan) Tj ET";
    // Object 6 is what a /Pages naming it finds there.
    const struct {
        const char* Pages;
        const char* Six;
    } cases[] = {
        {"[2 0 R]", "null"}, {"2", "null"},       {"null", "null"}, {"/Pages", "null"},
        {"(2 0 R)", "null"}, {"[]", "null"},      {"6 0 R", "[2 0 R]"},
        {"6 0 R", "2"},      {"6 0 R", "(text)"}, {"6 0 R", "null"}, {"9 0 R", "null"},
    };
    for (const auto& [pages, six] : cases) {
        vpltest::WriteFile(
            dir / "damaged.pdf",
            vpltest::PdfFromObjects(
                {std::string("<< /Type /Catalog /Pages ") + pages + " >>",
                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                 "/F1 4 0 R >> >> /Contents 5 0 R >>",
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                 vpltest::StreamObject("", content), six},
                "1.4"));
        SCOPED_TRACE(std::string("/Pages ") + pages + ", object 6 " + six);
        {
            TVelmoPDF L;
            ASSERT_EQ(L.LoadFromFile(Wide(dir / "damaged.pdf"), u""), 1) << L.LastErrorCode();
            EXPECT_EQ(L.PageCount(), 1);
            const int32_t H = L.DAOpenFile(Wide(dir / "damaged.pdf"), u"");
            ASSERT_NE(H, 0) << L.LastErrorCode();
            EXPECT_EQ(L.DAGetPageCount(H), 1);
        }
        const std::vector<std::string> alone = Contents(dir / "damaged.pdf");
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_TRUE(HasText(alone[0], "Found by a scan"));
        for (const TMergeRoad Road : {TMergeRoad::Streams, TMergeRoad::Files,
                                      TMergeRoad::ListByPairs, TMergeRoad::ListInOnePass}) {
            for (const bool damagedFirst : {true, false}) {
                SCOPED_TRACE(std::string(RoadName(Road)) +
                             (damagedFirst ? ", damaged first" : ", damaged second"));
                const auto [first, second, out] = MergePair(dir.path(), damagedFirst);
                TVelmoPDF L;
                const bool list =
                    Road == TMergeRoad::ListByPairs || Road == TMergeRoad::ListInOnePass;
                EXPECT_EQ(Merge(L, Road, first, second, out), list ? 2 : 1)
                    << "error " << L.LastErrorCode();
                const std::vector<std::string> merged = Contents(out);
                ASSERT_EQ(merged.size(), 2u);
                EXPECT_TRUE(HasText(merged[damagedFirst ? 0 : 1], "Found by a scan"));
                EXPECT_TRUE(HasText(merged[damagedFirst ? 1 : 0], "Sound page"));
                TVelmoPDF Reader;
                EXPECT_EQ(Reader.LoadFromFile(Wide(out), u""), 1) << Reader.LastErrorCode();
                EXPECT_EQ(Reader.PageCount(), 2);
            }
        }
    }
}

// The same files opened for direct access and saved, to a file and to a
// stream: a save that would write a part of the page tree as null, losing
// its pages, writes nothing and answers 409; any other saves the pages
// the open found.
TEST(DamagedAnswers, DirectSaveRefusesAFileWhoseTreeLostPages) {
    vpltest::TempDir dir;
    for (const vpltest::TUnreadableFile& F : vpltest::kUnreadableFiles) {
        vpltest::WriteFile(dir / "damaged.pdf", F.Make());
        for (const bool toStream : {false, true}) {
            SCOPED_TRACE(std::string(F.Name) + (toStream ? ", to a stream" : ", to a file"));
            const fs::path out = dir / "out.pdf";
            fs::remove(out);
            TVelmoPDF L;
            const int32_t H = L.DAOpenFile(Wide(dir / "damaged.pdf"), u"");
            ASSERT_NE(H, 0) << L.LastErrorCode();
            int32_t answer;
            if (toStream) {
                TStringStream saved;
                answer = L.DASaveCopyToStream(H, saved);
                if (saved.Size() > 0) vpltest::WriteFile(out, saved.DataString());
            } else {
                answer = L.DASaveAsFile(H, Wide(out));
            }
            if (F.Lost) {
                EXPECT_EQ(answer, 0);
                EXPECT_EQ(L.LastErrorCode(), kErrorNotPDF);
                EXPECT_FALSE(fs::exists(out));
                continue;
            }
            EXPECT_EQ(answer, 1) << "error " << L.LastErrorCode();
            EXPECT_EQ(Contents(out).size(), static_cast<size_t>(F.Pages));
        }
    }
}

// A direct-access save of that file writes the catalog the open found,
// under the number the trailer names, within the new table.
TEST(DamagedAnswers, DirectSaveWritesTheCatalogFoundPastTheTable) {
    vpltest::TempDir dir;
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "with unreadable objects" : "without unreadable objects");
        vpltest::WriteFile(dir / "in.pdf", vpltest::CatalogPastTable("Past the table", lost));
        TVelmoPDF L;
        const int32_t H = L.DAOpenFile(Wide(dir / "in.pdf"), u"");
        ASSERT_NE(H, 0);
        EXPECT_EQ(L.DAGetPageCount(H), 1);
        ASSERT_EQ(L.DASaveAsFile(H, Wide(dir / "out.pdf")), 1);
        const std::string saved = vpltest::ReadFile(dir / "out.pdf");
        EXPECT_NE(saved.find("\n14 0 obj\n<<\n/Type /Catalog\n/Pages 1 0 R"), std::string::npos)
            << saved;
        const size_t size = saved.rfind("/Size ");
        ASSERT_NE(size, std::string::npos);
        EXPECT_GT(std::stoi(saved.substr(size + 6)), 14);
        const std::vector<std::string> pages = Contents(dir / "out.pdf");
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(HasText(pages[0], "Past the table"));
    }
}

// The first kilobyte of a file whose catalog comes last: its first
// objects, no catalog, no trailer. Neither road opens it.
TEST(DamagedAnswers, FileCutBeforeItsCatalogDoesNotOpen) {
    std::string text;
    for (int I = 0; I < 100; ++I)
        text += "BT /F1 12 Tf 72 " + std::to_string(700 - I) + " Td (line) Tj ET\n";
    const std::vector<std::string> bodies = {
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", vpltest::StreamObject("", text),
        "<< /Type /Page /Parent 4 0 R /Contents 2 0 R /Resources << /Font << /F1 1 0 R >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Catalog /Pages 4 0 R >>"};
    std::string whole = "%PDF-1.4\n";
    for (size_t I = 0; I < bodies.size(); ++I)
        whole += std::to_string(I + 1) + " 0 obj\n" + bodies[I] + "\nendobj\n";
    ASSERT_GT(whole.find("\n3 0 obj"), 1024u);
    ASSERT_LT(whole.find("\n2 0 obj"), 1000u);
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "cut.pdf", whole.substr(0, 1024));
    TVelmoPDF L;
    EXPECT_EQ(L.LoadFromFile(Wide(dir / "cut.pdf"), u""), 0);
    EXPECT_EQ(L.LastErrorCode(), kErrorInputFile);
    EXPECT_EQ(L.DocumentCount(), 1);
    EXPECT_EQ(L.DAOpenFile(Wide(dir / "cut.pdf"), u""), 0);
    EXPECT_EQ(L.LastErrorCode(), kErrorNotPDF);
}

// An RC4 file whose empty user password is accepted but whose objects do
// not decipher into anything (its object streams and page content are
// noise under every reading of its encryption dictionary): the page tree
// lies in an object stream that cannot be read. No road answers success:
// the load fails, a direct-access save that would write the tree's root as
// null writes nothing, and decrypting fails as damaged.
TEST(DamagedAnswers, FileWhoseObjectsDoNotDecipherFailsOnEveryRoad) {
    const fs::path faults = vpltest::FaultsDir();
    const fs::path file = faults.empty() ? fs::path() : faults / "issue19484_1.pdf";
    if (file.empty() || !fs::exists(file))
        GTEST_SKIP() << "issue19484_1.pdf not found in the faults folder (FAULTS_DIR)";
    vpltest::TempDir dir;
    TVelmoPDF L;
    EXPECT_EQ(L.LoadFromFile(Wide(file), u""), 0);
    EXPECT_EQ(L.LastErrorCode(), kErrorInputFile);

    const int32_t H = L.DAOpenFile(Wide(file), u"");
    ASSERT_NE(H, 0) << L.LastErrorCode();
    TStringStream copy;
    EXPECT_EQ(L.DASaveCopyToStream(H, copy), 0);
    EXPECT_EQ(L.LastErrorCode(), kErrorNotPDF);
    EXPECT_EQ(L.DASaveAsFile(H, Wide(dir / "saved.pdf")), 0);
    EXPECT_EQ(L.LastErrorCode(), kErrorNotPDF);

    EXPECT_EQ(L.DecryptFile(Wide(file), Wide(dir / "plain.pdf"), u""), 0);
    EXPECT_EQ(L.LastErrorCode(), kErrorNotPDF);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace damaged_answers_test
}  // namespace velmo
