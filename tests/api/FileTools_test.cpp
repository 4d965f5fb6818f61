// Files merged, pages extracted and files inspected through the public
// class, on small files made here: renumbering, progress, file lists and
// their messages, temporary files, codes, and that no failure leaves a file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "core/FileHelpers.h"
#include "core/Unicode.h"
#include "platform/files/Stream.h"
#include "platform/text/AnsiCodePage.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/FormMergeFixtures.h"
#include "tests/direct/DAFiles.h"
#include "tests/direct/DALinkFiles.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace filetools_test {

namespace fs = std::filesystem;
using datest::ClassicFile;
using datest::StreamBody;
using vpltest::Wide;

// Catalog, page tree, one page showing Label, and optionally a form with a
// text field named Label and a font, and an outline of two items.
std::string LabelledFile(const std::string& Label, bool Form, bool Outline) {
    std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
    if (Form) catalog += " /AcroForm 6 0 R";
    if (Outline) catalog += " /Outlines 7 0 R";
    catalog += " >>";
    const std::string annots = Form ? " /Annots [5 0 R]" : "";
    return ClassicFile({
        catalog,
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R" + annots + " >>",
        StreamBody("", "BT /F1 12 Tf 72 720 Td (" + Label + ") Tj ET"),
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + Label +
            ") /Rect [72 600 272 620] /P 3 0 R >>",
        "<< /Fields [5 0 R] /DR << /Font << /F" + Label + " 10 0 R >> >> >>",
        "<< /Type /Outlines /First 8 0 R /Last 9 0 R /Count 2 >>",
        "<< /Title (" + Label + " a) /Parent 7 0 R /Next 9 0 R /Dest [3 0 R /Fit] >>",
        "<< /Title (" + Label + " b) /Parent 7 0 R /Prev 8 0 R /Dest [3 0 R /Fit] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

std::string PageText(const std::string& Label) {
    return "BT /F1 12 Tf 72 720 Td (" + Label + ") Tj ET";
}

const std::vector<std::string> kThree = {PageText("page one"), PageText("page two"),
                                         PageText("page three")};

// The decoded contents of every page of a file, in page order; empty when
// it does not open.
std::vector<std::string> Contents(const fs::path& File, const std::u16string& Password = u"") {
    TVelmoPDFImpl lib;
    const int32_t h = lib.DAOpenFileReadOnly(Wide(File), Password);
    std::vector<std::string> out;
    for (int32_t p = 1; h && p <= lib.DAGetPageCount(h); ++p)
        out.push_back(lib.DAGetPageContentToString(h, lib.DAFindPage(h, p)));
    return out;
}

std::vector<std::string> Concat(std::vector<std::string> A, const std::vector<std::string>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// The names in a folder.
std::set<std::string> Names(const fs::path& Dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(Dir)) out.insert(e.path().filename().string());
    return out;
}

// The object numbers of an object's text's references to key Key.
int RefOf(const std::string& Text, const std::string& Key) {
    std::smatch m;
    if (!std::regex_search(Text, m, std::regex("/" + Key + R"(\s+(\d+)\s+\d+\s+R)"))) return 0;
    return std::stoi(m[1]);
}

// The number of the catalog of an open file; 0 when it has none.
int32_t CatalogNum(TVelmoPDFImpl& Lib, int32_t H) {
    for (int32_t n = 1; n <= Lib.DAGetObjectCount(H); ++n)
        if (Lib.DAGetObjectToString(H, n).find("/Type /Catalog") != std::string::npos) return n;
    return 0;
}

// Titles of the top-level outline items of an open file, following /Next.
std::vector<std::string> TopOutlineTitles(TVelmoPDFImpl& Lib, int32_t H) {
    std::vector<std::string> out;
    const std::string catalog = Lib.DAGetObjectToString(H, CatalogNum(Lib, H));
    int item = RefOf(Lib.DAGetObjectToString(H, RefOf(catalog, "Outlines")), "First");
    std::set<int> seen;
    while (item != 0 && seen.insert(item).second) {
        const std::string text = Lib.DAGetObjectToString(H, item);
        std::smatch m;
        if (std::regex_search(text, m, std::regex(R"(/Title\s*\(([^)]*)\))"))) out.push_back(m[1]);
        item = RefOf(text, "Next");
    }
    return out;
}

// ---------------------------------------------------------------------------
// Two streams

// The second file's objects follow the first's (which gained a form
// dictionary): its page tree root hangs under the first's, and progress
// runs to 75 over the first file and on to 100 over the second.
TEST(FileTools, MergeStreamsRenumbersAndReportsProgress) {
    TVelmoPDFImpl lib;
    std::vector<int32_t> progress;
    lib.SetOnProgress([&](int32_t P) { progress.push_back(P); });
    TStringStream a(datest::PlainThreePages()), b(datest::PlainThreePages());
    TMemoryStream out;
    lib.FLastErrorCode = 77;  // not cleared here
    ASSERT_EQ(lib.MergeStreams(a, b, out), 1);
    EXPECT_EQ(lib.LastErrorCode(), 77);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_NE(std::find(progress.begin(), progress.end(), 75), progress.end());
    EXPECT_EQ(progress.back(), 100);
    // First file's objects 1-9 and its new form 10; the second's 11-19.
    TStringStream merged(std::string(out.Bytes()));
    const int32_t h = lib.DAOpenFromStream(merged, u"");
    ASSERT_NE(h, 0);
    EXPECT_EQ(lib.DAGetObjectCount(h), 19);
    EXPECT_EQ(lib.DAGetPageCount(h), 6);
    std::vector<std::string> got;
    for (int32_t p = 1; p <= 6; ++p)
        got.push_back(lib.DAGetPageContentToString(h, lib.DAFindPage(h, p)));
    EXPECT_EQ(got, Concat(kThree, kThree));
    const std::string pagesB = lib.DAGetObjectToString(h, 12);
    EXPECT_EQ(RefOf(pagesB, "Parent"), 2);
    EXPECT_NE(pagesB.find("[ 14 0 R 16 0 R 18 0 R ]"), std::string::npos) << pagesB;
    const std::string pagesA = lib.DAGetObjectToString(h, 2);
    EXPECT_NE(pagesA.find(" 12 0 R ]"), std::string::npos) << pagesA;
    EXPECT_NE(pagesA.find("/Count 6"), std::string::npos) << pagesA;
    EXPECT_EQ(RefOf(lib.DAGetObjectToString(h, 1), "AcroForm"), 10);
}

// An encrypted input gives 410 before a damaged one gives 409.
TEST(FileTools, MergeStreamsRefusesEncryptedAndDamagedInputs) {
    const std::string plain = datest::PlainThreePages();
    const std::string enc = datest::EncryptedThreePages(ss128Bit, true);
    const std::string junk = "not a pdf\n";
    const struct {
        std::string A, B;
        int32_t Code;
    } cases[] = {{enc, plain, 410},
                 {plain, enc, 410},
                 {junk, enc, 410},
                 {junk, plain, 409},
                 {plain, junk, 409}};
    for (const auto& c : cases) {
        TVelmoPDFImpl lib;
        TStringStream a(c.A), b(c.B);
        TMemoryStream out;
        EXPECT_EQ(lib.MergeStreams(a, b, out), 0);
        EXPECT_EQ(lib.LastErrorCode(), c.Code);
        EXPECT_EQ(out.Size(), 0);
    }
}

// Forms and outlines of the second file are joined to the first's.
TEST(FileTools, MergeFilesJoinsFieldsAndOutlines) {
    vpltest::TempDir dir;
    for (bool firstHasOutline : {true, false}) {
        vpltest::WriteFile(dir / "a.pdf", LabelledFile("A", true, firstHasOutline));
        vpltest::WriteFile(dir / "b.pdf", LabelledFile("B", true, true));
        TVelmoPDFImpl lib;
        ASSERT_EQ(lib.MergeFiles(Wide(dir / "a.pdf"), Wide(dir / "b.pdf"), Wide(dir / "out.pdf")),
                  1);
        const int32_t h = lib.DAOpenFileReadOnly(Wide(dir / "out.pdf"), u"");
        ASSERT_NE(h, 0);
        EXPECT_EQ(lib.DAGetPageCount(h), 2);
        EXPECT_EQ(lib.DAGetFormFieldCount(h), 2);
        const std::vector<std::string> want =
            firstHasOutline ? std::vector<std::string>{"A a", "A b", "B a", "B b"}
                            : std::vector<std::string>{"B a", "B b"};
        EXPECT_EQ(TopOutlineTitles(lib, h), want) << firstHasOutline;
    }
}

// Every failure leaves an existing output as it was and makes no file.
TEST(FileTools, MergeFilesFailuresLeaveNoFile) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "a.pdf", datest::PlainThreePages());
    vpltest::WriteFile(dir / "enc.pdf", datest::EncryptedThreePages(ss128Bit, true));
    vpltest::WriteFile(dir / "junk.pdf", "junk\n");
    vpltest::WriteFile(dir / "old.pdf", "old output");
    fs::create_directory(dir / "folder.pdf");
    vpltest::WriteFile(dir / "folder.pdf" / "inside", "x");
    const struct {
        std::string A, B, Out;
        int32_t Code;
    } cases[] = {
        {"missing.pdf", "a.pdf", "old.pdf", 401}, {"a.pdf", "missing.pdf", "new.pdf", 401},
        {"a.pdf", "junk.pdf", "old.pdf", 409},    {"enc.pdf", "a.pdf", "new.pdf", 410},
        {"a.pdf", "a.pdf", "folder.pdf", 402},    {"a.pdf", "a.pdf", "nofolder/out.pdf", 403},
    };
    const std::set<std::string> before = Names(dir.path());
    for (const auto& c : cases) {
        TVelmoPDFImpl lib;
        EXPECT_EQ(lib.MergeFiles(Wide(dir / c.A), Wide(dir / c.B), Wide(dir / c.Out)), 0) << c.Out;
        EXPECT_EQ(lib.LastErrorCode(), c.Code) << c.A << " " << c.B << " " << c.Out;
        EXPECT_EQ(Names(dir.path()), before) << c.Out;
        EXPECT_EQ(vpltest::ReadFile(dir / "old.pdf"), "old output");
    }
    // The output may be one of the inputs.
    TVelmoPDFImpl lib;
    vpltest::WriteFile(dir / "b.pdf", datest::PlainThreePages());
    EXPECT_EQ(lib.MergeFiles(Wide(dir / "a.pdf"), Wide(dir / "b.pdf"), Wide(dir / "a.pdf")), 1);
    EXPECT_EQ(Contents(dir / "a.pdf"), Concat(kThree, kThree));
}

// ---------------------------------------------------------------------------
// Lists

TEST(FileTools, FileListsMatchNamesWithoutCase) {
    TVelmoPDFImpl lib;
    EXPECT_EQ(lib.AddToFileList(u"Mine", u"a.pdf"), 1);
    EXPECT_EQ(lib.AddToFileList(u"MINE", u"b\u00e9.pdf"), 1);
    EXPECT_EQ(lib.AddToFileList(u"other", u"c.pdf"), 1);
    EXPECT_EQ(lib.FileListCount(u"mine"), 2);
    EXPECT_EQ(lib.FileListItem(u"mInE", 2), u"b\u00e9.pdf");
    EXPECT_EQ(lib.FileListItem(u"mine", 0), u"");
    EXPECT_EQ(lib.FileListItem(u"mine", 3), u"");
    EXPECT_EQ(lib.FileListCount(u"none"), 0);
    EXPECT_EQ(lib.ClearFileList(u"MiNe"), 1);
    EXPECT_EQ(lib.ClearFileList(u"mine"), 0);
    EXPECT_EQ(lib.FileListCount(u"mine"), 0);
    EXPECT_EQ(lib.FileListCount(u"OTHER"), 1);
}

// Pairwise merges go through two temporary files in the temporary folder,
// which are gone afterwards; the progress pieces return to one piece, also
// after a failure, which leaves the old output.
TEST(FileTools, MergeFileListByPairs) {
    vpltest::TempDir dir;
    fs::create_directory(dir / "tmp");
    for (const char* n : {"a.pdf", "b.pdf", "c.pdf"})
        vpltest::WriteFile(dir / n, datest::PlainThreePages());
    vpltest::WriteFile(dir / "junk.pdf", "junk\n");
    vpltest::WriteFile(dir / "out.pdf", "old output");
    TVelmoPDFImpl lib;
    ASSERT_EQ(lib.SetTempPath(Wide(dir / "tmp")), 1);
    std::vector<int32_t> progress;
    lib.SetOnProgress([&](int32_t P) { progress.push_back(P); });
    for (const char* n : {"a.pdf", "b.pdf", "c.pdf"}) lib.AddToFileList(u"L", Wide(dir / n));
    EXPECT_EQ(lib.MergeFileList(u"l", Wide(dir / "out.pdf")), 3);
    EXPECT_EQ(Contents(dir / "out.pdf"), Concat(Concat(kThree, kThree), kThree));
    EXPECT_TRUE(Names(dir / "tmp").empty());
    EXPECT_EQ(lib.FSubProgressPiece, 1);
    EXPECT_EQ(lib.FSubProgressCount, 1);
    // Two pieces: the second merge's progress starts at 50.
    EXPECT_NE(std::find(progress.begin(), progress.end(), 50), progress.end());
    EXPECT_EQ(progress.back(), 100);

    const std::string merged = vpltest::ReadFile(dir / "out.pdf");
    lib.AddToFileList(u"L", Wide(dir / "junk.pdf"));
    EXPECT_EQ(lib.MergeFileList(u"L", Wide(dir / "out.pdf")), 3);  // three merged before
    EXPECT_EQ(vpltest::ReadFile(dir / "out.pdf"), merged);
    EXPECT_TRUE(Names(dir / "tmp").empty());
    EXPECT_EQ(lib.FSubProgressPiece, 1);
    EXPECT_EQ(lib.FSubProgressCount, 1);

    lib.AddToFileList(u"one", Wide(dir / "b.pdf"));
    EXPECT_EQ(lib.MergeFileList(u"one", Wide(dir / "single.pdf")), 1);
    EXPECT_EQ(vpltest::ReadFile(dir / "single.pdf"), vpltest::ReadFile(dir / "b.pdf"));
    EXPECT_EQ(lib.MergeFileList(u"unknown", Wide(dir / "none.pdf")), 0);
    lib.AddToFileList(u"bad", Wide(dir / "missing.pdf"));
    EXPECT_EQ(lib.MergeFileList(u"bad", Wide(dir / "none.pdf")), 0);
    EXPECT_FALSE(fs::exists(dir / "none.pdf"));
    EXPECT_TRUE(Names(dir / "tmp").empty());
}

// Runs Call in a child process whose files cannot grow beyond Limit bytes
// (a write past it fails as on a full disk); the child's result and code
// come back as "result code", empty when it did not end normally.
std::string UnderFileSizeLimit(rlim_t Limit, const std::function<std::string()>& Call,
                               const fs::path& Scratch) {
    std::fflush(nullptr);
    const pid_t Child = fork();
    if (Child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const std::string Answer = [&] {
            const rlimit R{Limit, Limit};
            return setrlimit(RLIMIT_FSIZE, &R) == 0 ? Call() : std::string();
        }();
        // The answer is far below the limit.
        vpltest::WriteFile(Scratch, Answer);
        _exit(0);
    }
    int Status = 0;
    if (Child < 0 || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status)) return {};
    return vpltest::ReadFile(Scratch);
}

// Every merge into an output that cannot be made or written answers 0 with
// 403 and leaves no file: a folder that is missing or that cannot be
// written, a disk that takes no more, a name holding a NUL (the system would
// read a shorter name). A list merge answers so too, also where its
// temporary merges succeed and only the copy to the output fails, and a
// one-file list whose copy fails.
TEST(FileTools, MergesIntoAnOutputThatCannotBeWrittenGive403) {
    vpltest::TempDir dir;
    fs::create_directory(dir / "tmp");
    vpltest::WriteFile(dir / "a.pdf", datest::PlainThreePages());
    vpltest::WriteFile(dir / "b.pdf", datest::PlainThreePages());
    fs::create_directory(dir / "ro");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    const bool ReadOnlyHolds = ::geteuid() != 0;  // root writes any folder
    using TMerge = std::function<int32_t(TVelmoPDFImpl&, const std::u16string&)>;
    const std::u16string A = Wide(dir / "a.pdf"), B = Wide(dir / "b.pdf");
    const struct {
        const char* Name;
        TMerge Merge;
    } merges[] = {
        {"MergeFiles",
         [&](TVelmoPDFImpl& L, const std::u16string& Out) { return L.MergeFiles(A, B, Out); }},
        {"MergeFileList",
         [&](TVelmoPDFImpl& L, const std::u16string& Out) {
             L.AddToFileList(u"l", A);
             L.AddToFileList(u"l", B);
             return L.MergeFileList(u"l", Out);
         }},
        {"MergeFileList of one file",
         [&](TVelmoPDFImpl& L, const std::u16string& Out) {
             L.AddToFileList(u"one", A);
             return L.MergeFileList(u"one", Out);
         }},
        {"MergeFileListFast",
         [&](TVelmoPDFImpl& L, const std::u16string& Out) {
             L.AddToFileList(u"f", A);
             L.AddToFileList(u"f", B);
             return L.MergeFileListFast(u"f", Out);
         }},
    };
    enum TFault { kMissingFolder, kReadOnlyFolder, kFullDisk, kNulInName };
    const struct {
        const char* Name;
        TFault Fault;
    } faults[] = {{"missing folder", kMissingFolder},
                  {"read-only folder", kReadOnlyFolder},
                  {"full disk", kFullDisk},
                  {"NUL in the name", kNulInName}};
    const std::set<std::string> before = Names(dir.path());
    for (const auto& m : merges) {
        for (const auto& f : faults) {
            SCOPED_TRACE(std::string(m.Name) + ", " + f.Name);
            if (f.Fault == kReadOnlyFolder && !ReadOnlyHolds) continue;
            TVelmoPDFImpl lib;
            ASSERT_EQ(lib.SetTempPath(Wide(dir / "tmp")), 1);
            std::string answer;
            if (f.Fault == kFullDisk) {
                // Room for the temporary merges' reading, not for a file
                // the size of an input.
                const rlim_t limit = static_cast<rlim_t>(fs::file_size(dir / "a.pdf")) / 2;
                answer = UnderFileSizeLimit(
                    limit,
                    [&] {
                        const int32_t r = m.Merge(lib, Wide(dir / "full.pdf"));
                        return std::to_string(r) + " " + std::to_string(lib.LastErrorCode());
                    },
                    dir / "tmp" / "answer");
                fs::remove(dir / "tmp" / "answer");
            } else {
                const std::u16string out = f.Fault == kMissingFolder ? Wide(dir / "none" / "o.pdf")
                                           : f.Fault == kReadOnlyFolder
                                               ? Wide(dir / "ro" / "o.pdf")
                                               : Wide(dir / "o.pdf") + u'\0' + u".x";
                const int32_t r = m.Merge(lib, out);
                answer = std::to_string(r) + " " + std::to_string(lib.LastErrorCode());
            }
            EXPECT_EQ(answer, "0 " + std::to_string(kErrorWriteOutput));
            EXPECT_EQ(Names(dir.path()), before);
            EXPECT_TRUE(fs::is_empty(dir / "tmp"));
            EXPECT_TRUE(fs::is_empty(dir / "ro"));
        }
    }
    fs::permissions(dir / "ro", fs::perms::owner_all);
    // An existing output that may not be written is not replaced.
    if (ReadOnlyHolds) {
        vpltest::WriteFile(dir / "kept.pdf", "kept");
        fs::permissions(dir / "kept.pdf", fs::perms::owner_read);
        TVelmoPDFImpl lib;
        lib.AddToFileList(u"l", A);
        lib.AddToFileList(u"l", B);
        EXPECT_EQ(lib.MergeFileList(u"l", Wide(dir / "kept.pdf")), 0);
        EXPECT_EQ(lib.LastErrorCode(), kErrorReplaceOutput);
        EXPECT_EQ(vpltest::ReadFile(dir / "kept.pdf"), "kept");
    }
}

// One pass: files that cannot be merged are skipped with their message.
TEST(FileTools, MergeFileListFastSkipsWhatItCannotMerge) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "a.pdf", datest::PlainThreePages());
    vpltest::WriteFile(dir / "enc.pdf", datest::EncryptedThreePages(ss128Bit, true));
    vpltest::WriteFile(dir / "c.pdf", LabelledFile("C", false, false));
    vpltest::WriteFile(dir / "junk.pdf", "junk\n");
    TVelmoPDFImpl lib;
    for (const char* n : {"a.pdf", "enc.pdf", "c.pdf"}) lib.AddToFileList(u"Fast", Wide(dir / n));
    EXPECT_EQ(lib.MergeFileListFast(u"fast", Wide(dir / "out.pdf")), 2);
    EXPECT_EQ(lib.FileListCount(u"FASTRESULT"), 3);
    EXPECT_EQ(lib.FileListItem(u"fastResult", 1), u"File merged successfully, 3 pages");
    EXPECT_EQ(lib.FileListItem(u"fastResult", 2), u"File is encrypted or may be corrupt");
    EXPECT_EQ(lib.FileListItem(u"fastResult", 3), u"File merged successfully, 1 page");
    EXPECT_EQ(Contents(dir / "out.pdf"), Concat(kThree, {PageText("C")}));
    EXPECT_EQ(lib.FSubProgressPiece, 1);
    EXPECT_EQ(lib.FSubProgressCount, 1);

    // The result list is made afresh; fewer than two mergeable files write
    // nothing.
    lib.AddToFileList(u"few", Wide(dir / "missing.pdf"));
    lib.AddToFileList(u"few", Wide(dir / "junk.pdf"));
    lib.AddToFileList(u"few", Wide(dir / "a.pdf"));
    EXPECT_EQ(lib.MergeFileListFast(u"few", Wide(dir / "few.pdf")), 0);
    EXPECT_EQ(lib.FileListCount(u"fewResult"), 3);
    EXPECT_EQ(lib.FileListItem(u"fewResult", 1), u"File does not exist");
    EXPECT_EQ(lib.FileListItem(u"fewResult", 2), u"File is encrypted or may be corrupt");
    EXPECT_FALSE(fs::exists(dir / "few.pdf"));

    // One file: copied when it could be merged, else nothing.
    const struct {
        std::string File;
        int32_t Result;
        std::u16string Message;
    } singles[] = {{"c.pdf", 1, u"File merged successfully, 1 page"},
                   {"enc.pdf", 0, u"File is encrypted or may be corrupt"},
                   {"junk.pdf", 0, u"File is encrypted or may be corrupt"},
                   {"missing.pdf", 0, u""}};
    for (const auto& s : singles) {
        lib.ClearFileList(u"one");
        lib.AddToFileList(u"one", Wide(dir / s.File));
        EXPECT_EQ(lib.MergeFileListFast(u"one", Wide(dir / "one.pdf")), s.Result) << s.File;
        EXPECT_EQ(lib.FileListItem(u"oneResult", 1), s.Message) << s.File;
        EXPECT_EQ(fs::exists(dir / "one.pdf"), s.Result == 1) << s.File;
        fs::remove(dir / "one.pdf");
    }
}

// Fields, field fonts and outline items of every file end up in the
// merged file's form and outline, in file order.
TEST(FileTools, MergeFileListFastJoinsFormsAndOutlines) {
    vpltest::TempDir dir;
    const struct {
        std::vector<std::string> Files;  // label, then f (form) and o (outline)
        int32_t Fields;
        std::vector<std::string> Titles;
    } cases[] = {
        {{"A:fo", "B:fo", "C:fo"}, 3, {"A a", "A b", "B a", "B b", "C a", "C b"}},
        {{"A:", "B:o", "C:fo"}, 1, {"B a", "B b", "C a", "C b"}},
        {{"A:f", "B:", "C:o"}, 1, {"C a", "C b"}},
    };
    for (const auto& c : cases) {
        TVelmoPDFImpl lib;
        for (const std::string& f : c.Files) {
            const std::string label = f.substr(0, 1);
            vpltest::WriteFile(dir / (label + ".pdf"),
                               LabelledFile(label, f.find('f') != std::string::npos,
                                            f.find('o', 2) != std::string::npos));
            lib.AddToFileList(u"L", Wide(dir / (label + ".pdf")));
        }
        ASSERT_EQ(lib.MergeFileListFast(u"L", Wide(dir / "out.pdf")), 3);
        const int32_t h = lib.DAOpenFileReadOnly(Wide(dir / "out.pdf"), u"");
        ASSERT_NE(h, 0);
        EXPECT_EQ(lib.DAGetPageCount(h), 3);
        EXPECT_EQ(lib.DAGetFormFieldCount(h), c.Fields) << c.Files[0];
        EXPECT_EQ(TopOutlineTitles(lib, h), c.Titles) << c.Files[0];
        lib.DACloseFile(h);
    }
}

// The second file's fields keep the fonts their /DA names: the merged form's
// /DR, which held only the first file's font, gains the second file's, so
// the field built from its value shows it. Merging two files, by pairs and
// in one pass alike.
TEST(FileTools, MergedFormsKeepTheSecondFilesFieldFonts) {
    vpltest::TempDir dir;
    vpltest::WriteTwoFormFiles(dir.path());
    const std::u16string first = Wide(dir / "first.pdf"), second = Wide(dir / "second.pdf");
    const std::u16string out = Wide(dir / "out.pdf");
    const struct {
        const char* Road;
        std::function<int32_t(TVelmoPDFImpl&)> Merge;
        int32_t Result;
    } roads[] = {
        {"MergeFiles", [&](TVelmoPDFImpl& L) { return L.MergeFiles(first, second, out); }, 1},
        {"MergeFileList",
         [&](TVelmoPDFImpl& L) {
             L.AddToFileList(u"forms", first);
             L.AddToFileList(u"forms", second);
             return L.MergeFileList(u"forms", out);
         },
         2},
        {"MergeFileListFast",
         [&](TVelmoPDFImpl& L) {
             L.AddToFileList(u"forms", first);
             L.AddToFileList(u"forms", second);
             return L.MergeFileListFast(u"forms", out);
         },
         2},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Road);
        fs::remove(dir / "out.pdf");
        TVelmoPDFImpl lib;
        ASSERT_EQ(road.Merge(lib), road.Result);
        ASSERT_EQ(lib.LoadFromFile(out, u""), 1);
        std::set<std::u16string> fonts;
        for (int32_t i = 1; i <= lib.GetFormFontCount(); ++i) fonts.insert(lib.GetFormFontName(i));
        // Each name read through its reference in the merged numbering.
        EXPECT_EQ(fonts, (std::set<std::u16string>{u"Times-Roman", u"Helvetica", u"ZapfDingbats"}));
        // The field drawn from its value into its page, in the /Helv the
        // second file brought.
        const int32_t field = lib.FindFormFieldByTitle(u"date");
        ASSERT_NE(field, 0);
        EXPECT_EQ(lib.GetFormFieldValue(field), u"2024-05-17");
        EXPECT_EQ(lib.UpdateAndFlattenFormField(field), 1);
        ASSERT_EQ(lib.SelectPage(2), 1);
        EXPECT_NE(WideToUTF8(lib.GetPageText(kTextOptionLines)).find("2024-05-17"),
                  std::string::npos);
    }
}

// ---------------------------------------------------------------------------
// Extracting pages

TEST(FileTools, ExtractFilePagesWritesAFlatTreeInRangeOrder) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "in.pdf", datest::PlainThreePages());
    for (int32_t options : {0, 1}) {
        TVelmoPDFImpl lib;
        const fs::path out = dir / ("out" + std::to_string(options) + ".pdf");
        ASSERT_EQ(lib.ExtractFilePagesEx(Wide(dir / "in.pdf"), u"", Wide(out), u"3-1", options), 1);
        EXPECT_EQ(Contents(out), (std::vector<std::string>{kThree[2], kThree[1], kThree[0]}));
        const std::string bytes = vpltest::ReadFile(out);
        EXPECT_EQ(bytes.substr(0, 8), options ? "%PDF-1.7" : "%PDF-1.4");
        EXPECT_EQ(bytes.find("\nxref\n") == std::string::npos, options == 1);
        EXPECT_EQ(bytes.find("/XRef") != std::string::npos, options == 1);
        // The root lists the pages themselves, each its child.
        const int32_t h = lib.DAOpenFileReadOnly(Wide(out), u"");
        ASSERT_NE(h, 0);
        const int pagesNum = RefOf(lib.DAGetObjectToString(h, CatalogNum(lib, h)), "Pages");
        const std::string pages = lib.DAGetObjectToString(h, pagesNum);
        EXPECT_NE(pages.find("/Count 3"), std::string::npos) << pages;
        std::smatch kids;
        ASSERT_TRUE(std::regex_search(pages, kids, std::regex(R"(/Kids\s*\[([^\]]*)\])")));
        std::vector<int32_t> kidPages;
        const std::string list = kids[1];
        const std::regex ref(R"((\d+) 0 R)");
        for (std::sregex_iterator it(list.begin(), list.end(), ref), end; it != end; ++it) {
            const int32_t kid = std::stoi((*it)[1]);
            const std::string page = lib.DAGetObjectToString(h, kid);
            EXPECT_NE(page.find("/Type /Page"), std::string::npos) << page;
            EXPECT_EQ(page.find("/Type /Pages"), std::string::npos) << page;
            EXPECT_EQ(RefOf(page, "Parent"), pagesNum);
            kidPages.push_back(kid);
        }
        ASSERT_EQ(kidPages.size(), 3u);
        for (int32_t p = 1; p <= 3; ++p)
            EXPECT_EQ(lib.DAGetPageContentToString(h, lib.DAFindPage(h, p)), kThree[3 - p]);
        EXPECT_EQ(lib.DAGetInformation(h, u"Title"), u"Linked Title");
    }
    // A range of one page twice.
    TVelmoPDFImpl lib;
    ASSERT_EQ(lib.ExtractFilePages(Wide(dir / "in.pdf"), u"", Wide(dir / "two.pdf"), u"2,2"), 1);
    EXPECT_EQ(Contents(dir / "two.pdf"), (std::vector<std::string>{kThree[1], kThree[1]}));
}

// A page left out but still referred to (by a link of a page kept) is
// carried without what it refers to: those references become null instead
// of numbers the new file gives to other objects.
TEST(FileTools, ExtractFilePagesLeavesNoDanglingReferences) {
    vpltest::TempDir dir;
    vpltest::WriteFile(
        dir / "in.pdf",
        ClassicFile({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
                     "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [7 0 R] >>",
                     StreamBody("", PageText("page one")),
                     "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
                     StreamBody("", PageText("page two")),
                     "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [5 0 R /Fit] >>"}));
    TVelmoPDFImpl lib;
    ASSERT_EQ(lib.ExtractFilePages(Wide(dir / "in.pdf"), u"", Wide(dir / "out.pdf"), u"1"), 1);
    EXPECT_EQ(Contents(dir / "out.pdf"), std::vector<std::string>{PageText("page one")});
    const std::string bytes = vpltest::ReadFile(dir / "out.pdf");
    EXPECT_EQ(bytes.find("page two"), std::string::npos);
    const int32_t h = lib.DAOpenFileReadOnly(Wide(dir / "out.pdf"), u"");
    ASSERT_NE(h, 0);
    // Catalog, pages, page one, its content, the link, the page it names.
    ASSERT_EQ(lib.DAGetObjectCount(h), 6);
    const std::string carried = lib.DAGetObjectToString(h, 6);
    EXPECT_NE(carried.find("/Contents null"), std::string::npos) << carried;
    EXPECT_EQ(RefOf(carried, "Parent"), 2);
}

// An encrypted file's pages are extracted only with its password, and the
// new file opens with the same passwords.
TEST(FileTools, ExtractFilePagesOfEncryptedFiles) {
    vpltest::TempDir dir;
    const TSmartPDFEncryptionStrength strengths[] = {ssStd, ss128Bit, ssAES128Bit, ssAES256Bit,
                                                     ssAES256BitAcroX};
    for (size_t i = 0; i < std::size(strengths); ++i) {
        SCOPED_TRACE(int(strengths[i]));
        vpltest::WriteFile(dir / "enc.pdf", datest::EncryptedThreePages(strengths[i], true));
        if (i == 0) {
            for (const std::u16string pw : {u"", u"wrong"}) {
                TVelmoPDFImpl lib;
                EXPECT_EQ(lib.ExtractFilePagesEx(Wide(dir / "enc.pdf"), pw, Wide(dir / "out.pdf"),
                                                 u"1", 0),
                          0);
                EXPECT_EQ(lib.LastErrorCode(), 404);
                EXPECT_FALSE(fs::exists(dir / "out.pdf"));
            }
        }
        // The user and the owner password take turns.
        TVelmoPDFImpl lib;
        ASSERT_EQ(lib.ExtractFilePagesEx(Wide(dir / "enc.pdf"), i % 2 ? u"0wner" : u"user",
                                         Wide(dir / "out.pdf"), u"3,1", 0),
                  1);
        for (const std::u16string open : {u"user", u"0wner"}) {
            const int32_t h = lib.DAOpenFileReadOnly(Wide(dir / "out.pdf"), open);
            ASSERT_NE(h, 0);
            std::vector<std::string> got;
            for (int32_t p = 1; p <= lib.DAGetPageCount(h); ++p)
                got.push_back(lib.DAGetPageContentToString(h, lib.DAFindPage(h, p)));
            EXPECT_EQ(got, (std::vector<std::string>{kThree[2], kThree[0]}));
            EXPECT_EQ(lib.DAGetInformation(h, u"Title"), u"Linked Title");
            lib.DACloseFile(h);
        }
        EXPECT_EQ(lib.DAOpenFileReadOnly(Wide(dir / "out.pdf"), u"wrong"), 0);
        EXPECT_EQ(lib.LastErrorCode(), 404);
        fs::remove(dir / "out.pdf");
    }
}

TEST(FileTools, ExtractFilePagesCodesLeaveNoFile) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "in.pdf", datest::PlainThreePages());
    vpltest::WriteFile(dir / "junk.pdf", "junk\n");
    vpltest::WriteFile(dir / "old.pdf", "old output");
    fs::create_directory(dir / "folder.pdf");
    vpltest::WriteFile(dir / "folder.pdf" / "inside", "x");
    const struct {
        std::string In, Out, Range;
        int32_t Code;
    } cases[] = {
        {"missing.pdf", "old.pdf", "1", 401}, {"junk.pdf", "old.pdf", "1", 409},
        {"in.pdf", "old.pdf", "4-9", 412},    {"in.pdf", "old.pdf", "", 412},
        {"in.pdf", "folder.pdf", "1", 402},   {"in.pdf", "nofolder/x.pdf", "1", 403},
    };
    const std::set<std::string> before = Names(dir.path());
    for (const auto& c : cases) {
        TVelmoPDFImpl lib;
        EXPECT_EQ(lib.ExtractFilePagesEx(Wide(dir / c.In), u"", Wide(dir / c.Out),
                                         AnsiToWide(c.Range), 0),
                  0);
        EXPECT_EQ(lib.LastErrorCode(), c.Code) << c.In << " " << c.Out << " " << c.Range;
        EXPECT_EQ(Names(dir.path()), before);
        EXPECT_EQ(vpltest::ReadFile(dir / "old.pdf"), "old output");
    }
}

// ---------------------------------------------------------------------------
// Inspection

TEST(FileTools, AnalyseFile) {
    vpltest::TempDir dir;
    const std::string plain = datest::PlainThreePages();
    vpltest::WriteFile(dir / "in.pdf", plain);
    vpltest::WriteFile(dir / "enc.pdf", datest::EncryptedThreePages(ssAES128Bit, true));
    vpltest::WriteFile(dir / "junk.pdf", "junk\n");
    TVelmoPDFImpl lib;
    const int32_t id = lib.AnalyseFile(Wide(dir / "in.pdf"), u"");
    ASSERT_NE(id, 0);
    EXPECT_EQ(lib.GetAnalysisInfo(id, 0), Wide(fs::absolute(dir / "in.pdf")));
    EXPECT_EQ(lib.GetAnalysisInfo(id, 1), AnsiToWide(std::to_string(plain.size())));
    EXPECT_EQ(lib.GetAnalysisInfo(id, 3), u"Linked Title");
    EXPECT_EQ(lib.GetAnalysisInfo(id, 7), u"test");
    EXPECT_EQ(lib.GetAnalysisInfo(id, 8), u"1.7");
    EXPECT_EQ(lib.GetAnalysisInfo(id, 9), u"3");
    EXPECT_EQ(lib.GetAnalysisInfo(id, 12), u"00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(lib.GetAnalysisInfo(id, 13), u"None");
    EXPECT_EQ(lib.GetAnalysisInfo(id, 14), u"No");
    EXPECT_EQ(lib.GetAnalysisInfo(id, 20), u"0");
    EXPECT_EQ(lib.GetAnalysisInfo(id, 31), u"0");
    EXPECT_EQ(lib.GetAnalysisInfo(id, 43), u"11");
    EXPECT_EQ(lib.GetAnalysisInfo(id, 44), u"");
    EXPECT_EQ(lib.GetAnalysisInfo(id, -1), u"");
    EXPECT_EQ(lib.GetAnalysisInfo(id + 1, 13), u"");
    const struct {
        std::u16string Password;
        std::u16string Item13;
    } encrypted[] = {{u"user", u"User"}, {u"0wner", u"Owner"}};
    for (const auto& e : encrypted) {
        const int32_t eid = lib.AnalyseFile(Wide(dir / "enc.pdf"), e.Password);
        ASSERT_NE(eid, 0);
        EXPECT_EQ(lib.GetAnalysisInfo(eid, 13), e.Item13);
        EXPECT_EQ(lib.GetAnalysisInfo(eid, 3), u"Linked Title");
        EXPECT_EQ(lib.GetAnalysisInfo(eid, 20), u"1");
        EXPECT_EQ(lib.DeleteAnalysis(eid), 1);
        EXPECT_EQ(lib.DeleteAnalysis(eid), 0);
        EXPECT_EQ(lib.GetAnalysisInfo(eid, 13), u"");
    }
    const struct {
        std::string File;
        std::u16string Password;
        int32_t Code;
    } failures[] = {{"missing.pdf", u"", 401}, {"junk.pdf", u"", 409}, {"enc.pdf", u"x", 404}};
    for (const auto& f : failures) {
        EXPECT_EQ(lib.AnalyseFile(Wide(dir / f.File), f.Password), 0);
        EXPECT_EQ(lib.LastErrorCode(), f.Code) << f.File;
    }
}

TEST(FileTools, PageContentTextAndMetadata) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "in.pdf", datest::PlainThreePages());
    vpltest::WriteFile(dir / "enc.pdf", datest::EncryptedThreePages(ss128Bit, true));
    TVelmoPDFImpl lib;
    EXPECT_EQ(lib.ExtractFilePageContentToString(Wide(dir / "in.pdf"), u"", 2), kThree[1]);
    EXPECT_EQ(lib.ExtractFilePageContentToString(Wide(dir / "enc.pdf"), u"user", 3), kThree[2]);
    EXPECT_EQ(lib.ExtractFilePageContentToString(Wide(dir / "in.pdf"), u"", 4), "");
    EXPECT_EQ(lib.LastErrorCode(), 0);
    EXPECT_EQ(lib.ExtractFilePageContentToString(Wide(dir / "enc.pdf"), u"no", 1), "");
    EXPECT_EQ(lib.LastErrorCode(), 404);
    EXPECT_EQ(lib.ExtractFilePageText(Wide(dir / "missing.pdf"), u"", 1, 0), u"");
    EXPECT_EQ(lib.LastErrorCode(), 401);
    EXPECT_EQ(lib.ExtractFilePageTextBlocks(Wide(dir / "enc.pdf"), u"", 1, 0), 0);
    EXPECT_EQ(lib.LastErrorCode(), 404);
    EXPECT_EQ(lib.GetFileMetadata(Wide(dir / "in.pdf"), u""), u"");
    EXPECT_EQ(lib.LastErrorCode(), 0);

    const std::string xmp =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
        "xmlns:x=\"adobe:ns:meta/\"/><?xpacket end=\"w\"?>";
    vpltest::WriteFile(dir / "meta.pdf",
                       ClassicFile({"<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>",
                                    "<< /Type /Pages /Kids [] /Count 0 >>",
                                    StreamBody("/Type /Metadata /Subtype /XML", xmp)}));
    EXPECT_EQ(lib.GetFileMetadata(Wide(dir / "meta.pdf"), u""), UTF8ToWide(xmp));
}

// ---------------------------------------------------------------------------
// Compliance, transforming and linearizing

TEST(FileTools, TransformAndLinearizeResults) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "in.pdf", datest::PlainThreePages());
    vpltest::WriteFile(dir / "enc.pdf", datest::EncryptedThreePages(ss128Bit, true));
    vpltest::WriteFile(dir / "junk.pdf", "junk\n");
    const struct {
        std::string In;
        std::u16string Password;
        int32_t Result;
    } cases[] = {{"in.pdf", u"", 1},
                 {"enc.pdf", u"user", 1},
                 {"missing.pdf", u"", 2},
                 {"junk.pdf", u"", 3},
                 {"enc.pdf", u"bad", 4}};
    for (const auto& c : cases) {
        for (int32_t type : {1, 2}) {
            TVelmoPDFImpl lib;
            const fs::path out = dir / "t.pdf";
            EXPECT_EQ(lib.TransformFile(Wide(dir / c.In), c.Password, Wide(out), type, 0), c.Result)
                << c.In << " " << type;
            EXPECT_EQ(fs::exists(out), c.Result == 1) << c.In;
            if (c.Result == 1) {
                EXPECT_EQ(Contents(out, c.Password), kThree);
            }
            fs::remove(out);
        }
        TVelmoPDFImpl lib;
        const fs::path out = dir / "l.pdf";
        EXPECT_EQ(lib.LinearizeFile(Wide(dir / c.In), c.Password, Wide(out), 0), c.Result) << c.In;
        EXPECT_EQ(lib.LastErrorCode(), 0);
        EXPECT_EQ(fs::exists(out), c.Result == 1) << c.In;
        if (c.Result == 1) {
            EXPECT_EQ(Contents(out, c.Password), kThree);
        }
        fs::remove(out);
    }
    TVelmoPDFImpl lib;
    EXPECT_EQ(lib.TransformFile(Wide(dir / "in.pdf"), u"", Wide(dir / "t.pdf"), 3, 0), 0);
    EXPECT_EQ(lib.LinearizeFile(Wide(dir / "in.pdf"), u"", Wide(dir / "nofolder/l.pdf"), 0), 5);
    EXPECT_EQ(lib.TransformFile(Wide(dir / "in.pdf"), u"", Wide(dir / "nofolder/t.pdf"), 1, 0), 5);
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"in.pdf", "enc.pdf", "junk.pdf"}));
}

TEST(FileTools, CheckFileCompliance) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "in.pdf", datest::PlainThreePages());
    TVelmoPDFImpl lib;
    // A 1.7 file without a PDF/A mark.
    const int32_t id = lib.CheckFileCompliance(Wide(dir / "in.pdf"), u"", 1, 0);
    ASSERT_NE(id, 0);
    std::vector<std::u16string> findings;
    for (int32_t i = 1; i <= lib.GetStringListCount(id); ++i)
        findings.push_back(lib.GetStringListItem(id, i));
    EXPECT_EQ(findings, (std::vector<std::u16string>{u"00002 PDF version greater than 1.4",
                                                     u"00005 PDFA Mark NOT Found"}));
    EXPECT_EQ(lib.CheckFileCompliance(Wide(dir / "in.pdf"), u"", 2, 0), 0);
    EXPECT_ANY_THROW(lib.CheckFileCompliance(Wide(dir / "missing.pdf"), u"", 1, 0));
}

}  // namespace filetools_test
}  // namespace velmo
