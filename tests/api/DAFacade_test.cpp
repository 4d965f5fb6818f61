// Direct-access files through the public class: opening codes, handles and
// page reference IDs, information dates, whole rewrites and appended
// updates, the extraction settings and page normalization.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "core/FileHelpers.h"
#include "platform/files/Stream.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/UnseenFaultClasses.h"
#include "tests/direct/DAFiles.h"
#include "tests/direct/DALinkFiles.h"
#include "tests/direct/TransformerFiles.h"
#include "tests/support/TestSupport.h"

namespace velmo {
// Named, so that the helpers stay apart from other tests' in a unity build.
namespace dafacade_test {

using datest::ClassicFile;
using datest::StreamBody;
using vpltest::Wide;

const std::string kOne = "BT /F1 12 Tf 72 720 Td (page one) Tj ET";
const std::string kTwo = "BT /F1 12 Tf 72 720 Td (page two) Tj ET";
const std::string kThree = "BT /F1 12 Tf 72 720 Td (page three) Tj ET";

// The decoded contents of every page of an open file, in page order.
std::vector<std::string> Contents(TVelmoPDFImpl& Lib, int32_t H) {
    std::vector<std::string> out;
    for (int32_t p = 1; p <= Lib.DAGetPageCount(H); ++p)
        out.push_back(Lib.DAGetPageContentToString(H, Lib.DAFindPage(H, p)));
    return out;
}

// qpdf's findings on a file; empty when it has none.
std::string QpdfCheck(const std::filesystem::path& File, const std::string& Password = "") {
    std::vector<std::string> argv = {"qpdf"};
    if (!Password.empty()) argv.push_back("--password=" + Password);
    argv.push_back("--check");
    argv.push_back(File.string());
    const auto r = vpltest::RunCommand(argv);
    if (r.exitCode == 0) return {};
    return "exit " + std::to_string(r.exitCode) + ": " + vpltest::OneLine(r.out + r.err, 3000);
}

// Every failed open gives 0 and its code; the codes stay until something
// clears them, also across a later successful open.
TEST(DAFacade, OpenCodes) {
    vpltest::TempDir dir;
    std::filesystem::create_directory(dir / "folder.pdf");
    vpltest::WriteFile(dir / "plain.pdf", datest::PlainThreePages());
    vpltest::WriteFile(dir / "junk.pdf", "no header in here\n");
    vpltest::WriteFile(dir / "enc.pdf", datest::EncryptedThreePages(ss128Bit, true));
    vpltest::WriteFile(dir / "held.pdf", datest::PlainThreePages());
    TVelmoPDFWideFileStream holder(Wide(dir / "held.pdf"), fmOpenRead | fmShareExclusive);
    const struct {
        std::string File;
        std::u16string Password;
        int32_t Code;
    } cases[] = {
        {"missing.pdf", u"", 411},  {"folder.pdf", u"", 411}, {"junk.pdf", u"", 409},
        {"enc.pdf", u"wrong", 404}, {"enc.pdf", u"", 404},    {"held.pdf", u"", 401},
    };
    for (const auto& c : cases) {
        for (bool readOnly : {false, true}) {
            TVelmoPDFImpl lib;
            const std::u16string name = Wide(dir / c.File);
            const int32_t h = readOnly ? lib.DAOpenFileReadOnly(name, c.Password)
                                       : lib.DAOpenFile(name, c.Password);
            EXPECT_EQ(h, 0) << c.File << " " << readOnly;
            // Not cleared by a later open.
            const int32_t ok = lib.DAOpenFile(Wide(dir / "plain.pdf"), u"");
            EXPECT_NE(ok, 0);
            EXPECT_EQ(lib.LastErrorCode(), c.Code) << c.File << " " << readOnly;
        }
    }
    TVelmoPDFImpl lib;
    TStringStream junk("no header");
    EXPECT_EQ(lib.DAOpenFromStream(junk, u""), 0);
    EXPECT_EQ(lib.LastErrorCode(), 409);
    TStringStream enc(datest::EncryptedThreePages(ssAES128Bit, true));
    EXPECT_EQ(lib.DAOpenFromStream(enc, u"nope"), 0);
    EXPECT_EQ(lib.LastErrorCode(), 404);
    for (const std::u16string pw : {u"user", u"0wner"}) {
        TStringStream again(enc.DataString());
        const int32_t h = lib.DAOpenFromStream(again, pw);
        ASSERT_NE(h, 0);
        EXPECT_EQ(lib.DAGetPageCount(h), 3);
        EXPECT_EQ(lib.DAGetInformation(h, u"Title"), u"Linked Title");
        EXPECT_EQ(lib.DACloseFile(h), 1);
    }
}

// Handles and IDs that do not resolve give 0 or empty; the saves say 501.
// A page ID of one file is no page of another, and none once its file is
// closed.
TEST(DAFacade, HandlesAndPageIDs) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "a.pdf", datest::PlainThreePages());
    TVelmoPDFImpl lib;
    const int32_t a = lib.DAOpenFile(Wide(dir / "a.pdf"), u"");
    const int32_t b = lib.DAOpenFileReadOnly(Wide(dir / "a.pdf"), u"");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    const int32_t pageA = lib.DAFindPage(a, 2);
    ASSERT_NE(pageA, 0);
    EXPECT_EQ(lib.DAFindPage(a, 4), 0);
    EXPECT_EQ(lib.DAFindPage(a, 0), 0);
    EXPECT_EQ(lib.DAGetPageWidth(a, pageA), 612);
    EXPECT_EQ(lib.DAGetPageWidth(b, pageA), 0);
    EXPECT_EQ(lib.DAGetPageWidth(a, a), 0);   // a file handle is no page
    EXPECT_EQ(lib.DAGetPageCount(pageA), 0);  // a page is no file
    EXPECT_EQ(lib.DACloseFile(a), 1);
    EXPECT_EQ(lib.DAGetPageWidth(a, pageA), 0);
    EXPECT_EQ(lib.DAGetPageCount(a), 0);
    EXPECT_EQ(lib.DACloseFile(a), 1);

    for (int32_t h : {0, 12345, a}) {
        TStringStream out;
        EXPECT_EQ(lib.DASaveAsFile(h, Wide(dir / "out.pdf")), 0);
        EXPECT_EQ(lib.LastErrorCode(), 501);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
        EXPECT_EQ(lib.DASaveToStream(h, out), 0);
        EXPECT_EQ(lib.LastErrorCode(), 501);
        EXPECT_EQ(lib.DASaveCopyToStream(h, out), 0);
        EXPECT_EQ(out.Size(), 0);
        EXPECT_EQ(lib.DAAppendFile(h), 0);
        EXPECT_EQ(lib.DAGetObjectCount(h), 0);
        EXPECT_EQ(lib.DAGetObjectToString(h, 1), "");
        EXPECT_EQ(lib.DAGetInformation(h, u"Title"), u"");
        EXPECT_EQ(lib.DANewPage(h), 0);
        EXPECT_EQ(lib.DAShiftedHeader(h), 0);
    }
    EXPECT_EQ(lib.DAGetPageCount(b), 3);
}

// The extraction settings and the rotation check answer as documented.
TEST(DAFacade, SettingResults) {
    TVelmoPDFImpl lib;
    EXPECT_EQ(lib.DASetTextExtractionOptions(4, 2), 0);
    EXPECT_EQ(lib.DASetTextExtractionOptions(16, 1), 0);
    EXPECT_EQ(lib.DASetTextExtractionOptions(0, 1), 0);
    EXPECT_EQ(lib.DASetTextExtractionOptions(4, 1), 1);
    EXPECT_TRUE(lib.FDATextExtractOptions.OutputCMYK);
    EXPECT_EQ(lib.DASetTextExtractionOptions(15, 1), 1);
    EXPECT_TRUE(lib.FDATextExtractOptions.RemoveUnderscoreLines);
    EXPECT_EQ(lib.DASetTextExtractionArea(10, 700, 200, 100), 1);
    EXPECT_TRUE(lib.FDATextExtractOptions.HasArea);
    EXPECT_EQ(lib.FDATextExtractOptions.AreaTop, 700);
    EXPECT_EQ(lib.DASetTextExtractionArea(0, 0, 0, 100), 2);
    EXPECT_FALSE(lib.FDATextExtractOptions.HasArea);
    EXPECT_EQ(lib.DASetTextExtractionScaling(0, 0.5, 2), 0);
    EXPECT_EQ(lib.DASetTextExtractionScaling(1, 2, 2), 0);
    EXPECT_EQ(lib.DASetTextExtractionScaling(0, 2, 3), 1);
    EXPECT_EQ(lib.FDATextExtractOptions.VertScaleFactor, 3);
    EXPECT_EQ(lib.DASetTextExtractionWordGap(0.5), 1);
    EXPECT_EQ(lib.FDATextExtractOptions.WordGap, 0.5);
    // The selected document's own options are another set.
    EXPECT_FALSE(lib.FSelDoc->TextExtractOptions.OutputCMYK);

    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "a.pdf", datest::PlainThreePages());
    const int32_t h = lib.DAOpenFile(Wide(dir / "a.pdf"), u"");
    const int32_t p = lib.DAFindPage(h, 1);
    EXPECT_EQ(lib.DARotatePage(h, p, 45, 0), 0);
    EXPECT_EQ(lib.DAPageRotation(h, p), 0);
    EXPECT_EQ(lib.DARotatePage(h, p, -90, 0), 1);
    EXPECT_EQ(lib.DAPageRotation(h, p), -90);
    EXPECT_EQ(lib.DAGetPageBox(h, p, 0, 2), 0);
    EXPECT_EQ(lib.DAGetPageBox(h, p, 1, 6), 0);
    EXPECT_EQ(lib.DAGetPageBox(h, p, 1, 2), 612);
    EXPECT_EQ(lib.DASetPageBox(h, p, 6, 0, 0, 1, 1), 0);
    EXPECT_EQ(lib.DAHasPageBox(h, p, 6), 0);
    EXPECT_EQ(lib.DARenderPageToFile(h, p, 0, 72, Wide(dir / "no" / "page.png")), 2);
    EXPECT_EQ(lib.DARenderPageToFile(h, 0, 0, 72, Wide(dir / "page.png")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "page.png"));
}

// Dates are completed to the full form, 999 when that fails (also for a
// handle that does not resolve); other entries come as stored.
TEST(DAFacade, InformationDates) {
    vpltest::TempDir dir;
    vpltest::WriteFile(
        dir / "a.pdf",
        ClassicFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                     "<< /Title <FEFF004400E9006A00E0> /ModDate (D:2020) /Author (D:2020) >>"},
                    {.TrailerExtra = " /Info 3 0 R"}));
    TVelmoPDFImpl lib;
    const int32_t h = lib.DAOpenFile(Wide(dir / "a.pdf"), u"");
    ASSERT_NE(h, 0);
    EXPECT_EQ(lib.DAGetInformation(h, u"Title"), u"D\u00e9j\u00e0");
    EXPECT_EQ(lib.DAGetInformation(h, u"Author"), u"D:2020");
    EXPECT_EQ(lib.LastErrorCode(), 0);
    EXPECT_EQ(lib.DAGetInformation(h, u"ModDate"), u"D:20200101000000-00'00'");
    EXPECT_EQ(lib.LastErrorCode(), 0);
    EXPECT_EQ(lib.DAGetInformation(h, u"CreationDate"), u"");
    EXPECT_EQ(lib.LastErrorCode(), 999);
    TVelmoPDFImpl other;
    EXPECT_EQ(other.DAGetInformation(0, u"ModDate"), u"");
    EXPECT_EQ(other.LastErrorCode(), 999);
    EXPECT_EQ(other.DAGetInformation(0, u"moddate"), u"");  // keys compare exactly
    EXPECT_EQ(other.LastErrorCode(), 0);
}

// An update appended to the file keeps the old bytes, and the file reads
// back with the changes: a new title, a page hidden, one moved and one new.
TEST(DAFacade, AppendRoundTrip) {
    vpltest::TempDir dir;
    const auto path = dir / "a.pdf";
    const std::string old = datest::PlainThreePages();
    vpltest::WriteFile(path, old);
    TVelmoPDFImpl lib;
    const int32_t h = lib.DAOpenFile(Wide(path), u"");
    ASSERT_NE(h, 0);
    const int32_t one = lib.DAFindPage(h, 1), two = lib.DAFindPage(h, 2),
                  three = lib.DAFindPage(h, 3);
    EXPECT_EQ(lib.DASetInformation(h, u"Title", u"Appended"), 1);
    EXPECT_EQ(lib.DAHidePage(h, one), 1);
    EXPECT_EQ(lib.DAMovePage(h, three, two, 0), 1);
    const int32_t added = lib.DANewPage(h);
    EXPECT_NE(added, 0);
    EXPECT_EQ(lib.DAGetPageWidth(h, added), 612);
    EXPECT_EQ(lib.DAGetPageCount(h), 3);
    EXPECT_EQ(lib.DAAppendFile(h), 1);
    EXPECT_EQ(lib.DAGetPageCount(h), 0);  // closed

    const std::string now = vpltest::ReadFile(path);
    ASSERT_GT(now.size(), old.size());
    EXPECT_EQ(now.substr(0, old.size()), old);
    const int32_t back = lib.DAOpenFile(Wide(path), u"");
    ASSERT_NE(back, 0);
    EXPECT_EQ(lib.DAGetInformation(back, u"Title"), u"Appended");
    const std::vector<std::string> expected = {kThree, kTwo, ""};
    EXPECT_EQ(Contents(lib, back), expected);
    // The modification date was stamped.
    EXPECT_EQ(lib.DAGetInformation(back, u"ModDate").size(), 23u);
    lib.DACloseFile(back);
    if (vpltest::HaveTool("qpdf")) {
        EXPECT_EQ(QpdfCheck(path), "");
    }
}

// A file without an information dictionary gets one when a value is set:
// the value and the save's modification date read back after an update and
// after a whole rewrite (before, the call answered 1 and kept nothing).
TEST(DAFacade, InformationOfAFileWithoutOne) {
    for (const bool append : {true, false}) {
        SCOPED_TRACE(append ? "appended" : "rewritten");
        vpltest::TempDir dir;
        const auto path = dir / "a.pdf", out = dir / "b.pdf";
        vpltest::WriteFile(path, ClassicFile(datest::ThreePageBodies()));
        TVelmoPDFImpl lib;
        const int32_t h = lib.DAOpenFile(Wide(path), u"");
        ASSERT_NE(h, 0);
        EXPECT_EQ(lib.DAGetInformation(h, u"Title"), u"");
        EXPECT_EQ(lib.DASetInformation(h, u"Title", u"Given"), 1);
        EXPECT_EQ(lib.DAGetInformation(h, u"Title"), u"Given");
        ASSERT_EQ(append ? lib.DAAppendFile(h) : lib.DASaveAsFile(h, Wide(out)), 1);
        const auto saved = append ? path : out;
        const int32_t back = lib.DAOpenFile(Wide(saved), u"");
        ASSERT_NE(back, 0);
        EXPECT_EQ(lib.DAGetInformation(back, u"Title"), u"Given");
        EXPECT_EQ(lib.DAGetInformation(back, u"ModDate").size(), 23u);
        EXPECT_EQ(lib.DAGetPageCount(back), 3);
        lib.DACloseFile(back);
        if (vpltest::HaveTool("qpdf")) {
            EXPECT_EQ(QpdfCheck(saved), "");
        }
    }
}

// Files opened for reading only and files with data before their header
// take no update; the handle stays open and the file unchanged.
TEST(DAFacade, AppendRefusals) {
    vpltest::TempDir dir;
    const std::string plain = datest::PlainThreePages();
    const std::string shifted = ClassicFile(
        datest::ThreePageBodies(), {.Junk = std::string(100, 'j'), .TrailerExtra = " /Info 3 0 R"});
    vpltest::WriteFile(dir / "plain.pdf", plain);
    vpltest::WriteFile(dir / "shifted.pdf", shifted);
    TVelmoPDFImpl lib;
    const int32_t ro = lib.DAOpenFileReadOnly(Wide(dir / "plain.pdf"), u"");
    ASSERT_NE(ro, 0);
    lib.DASetInformation(ro, u"Title", u"x");
    EXPECT_EQ(lib.DAAppendFile(ro), 2);
    EXPECT_EQ(lib.DAGetPageCount(ro), 3);
    EXPECT_EQ(lib.DAShiftedHeader(ro), 0);
    const int32_t sh = lib.DAOpenFile(Wide(dir / "shifted.pdf"), u"");
    ASSERT_NE(sh, 0);
    EXPECT_EQ(lib.DAShiftedHeader(sh), 100);
    EXPECT_EQ(lib.DAGetPageContentToString(sh, lib.DAFindPage(sh, 3)), kThree);
    EXPECT_EQ(lib.DAAppendFile(sh), 3);
    EXPECT_EQ(lib.DAGetPageCount(sh), 3);
    EXPECT_EQ(vpltest::ReadFile(dir / "plain.pdf"), plain);
    EXPECT_EQ(vpltest::ReadFile(dir / "shifted.pdf"), shifted);
}

// A whole rewrite: to a new name, over the file itself, and refused when
// the old output cannot be replaced (402) or the output cannot be made
// (403); a refused save leaves the handle open.
TEST(DAFacade, SaveAsRoundTrip) {
    vpltest::TempDir dir;
    const auto path = dir / "a.pdf";
    vpltest::WriteFile(path, datest::PlainThreePages());
    std::filesystem::create_directories(dir / "taken.pdf" / "inside");
    TVelmoPDFImpl lib;
    int32_t h = lib.DAOpenFile(Wide(path), u"");
    ASSERT_NE(h, 0);
    EXPECT_EQ(lib.DASaveAsFile(h, Wide(dir / "taken.pdf")), 0);
    EXPECT_EQ(lib.LastErrorCode(), 402);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.pdf" / "inside"));
    EXPECT_EQ(lib.DASaveAsFile(h, Wide(dir / "no" / "such" / "folder.pdf")), 0);
    EXPECT_EQ(lib.LastErrorCode(), 403);
    EXPECT_EQ(lib.DAGetPageCount(h), 3);
    // Nothing but the files made on purpose is left in the folder.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2u);

    EXPECT_EQ(lib.DASetInformation(h, u"Title", u"Rewritten"), 1);
    EXPECT_EQ(lib.DASaveAsFile(h, Wide(dir / "b.pdf")), 1);
    EXPECT_EQ(lib.LastErrorCode(), 0);
    EXPECT_EQ(lib.DAGetPageCount(h), 0);  // closed
    const std::vector<std::string> all = {kOne, kTwo, kThree};
    for (const char* name : {"b.pdf", "a.pdf"}) {
        h = lib.DAOpenFile(Wide(dir / name), u"");
        ASSERT_NE(h, 0) << name;
        EXPECT_EQ(Contents(lib, h), all) << name;
        EXPECT_EQ(lib.DAGetInformation(h, u"Title"),
                  name[0] == 'b' ? u"Rewritten" : u"Linked Title");
        // Over itself: the file is read until the new one takes its name.
        if (name[0] == 'a')
            EXPECT_EQ(lib.DASaveAsFile(h, Wide(path)), 1);
        else
            lib.DACloseFile(h);
    }
    h = lib.DAOpenFile(Wide(path), u"");
    EXPECT_EQ(Contents(lib, h), all);
    lib.DACloseFile(h);
    if (vpltest::HaveTool("qpdf")) {
        EXPECT_EQ(QpdfCheck(dir / "b.pdf"), "");
        EXPECT_EQ(QpdfCheck(path), "");
    }
}

// Saving to a stream closes the handle and writes a 1.4 header; the copy
// leaves the handle open. Progress climbs to 100 once per save; a
// modification date the caller set is kept.
TEST(DAFacade, StreamSaves) {
    TVelmoPDFImpl lib;
    std::vector<int32_t> progress;
    lib.SetOnProgress([&](int32_t P) { progress.push_back(P); });
    TStringStream in(datest::PlainThreePages());
    const int32_t h = lib.DAOpenFromStream(in, u"");
    ASSERT_NE(h, 0);
    const std::u16string date = u"D:20010203040506+01'00'";
    EXPECT_EQ(lib.DASetInformation(h, u"ModDate", date), 1);
    TStringStream copy, out;
    EXPECT_EQ(lib.DASaveCopyToStream(h, copy), 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(lib.DAGetPageCount(h), 3);
    EXPECT_EQ(lib.DASaveToStream(h, out), 1);
    EXPECT_EQ(lib.DAGetPageCount(h), 0);
    for (TStringStream* s : {&copy, &out}) {
        EXPECT_EQ(s->DataString().substr(0, 9), "%PDF-1.4\n");
        TStringStream again(s->DataString());
        const int32_t b = lib.DAOpenFromStream(again, u"");
        ASSERT_NE(b, 0);
        EXPECT_EQ(Contents(lib, b), (std::vector<std::string>{kOne, kTwo, kThree}));
        EXPECT_EQ(lib.DAGetInformation(b, u"ModDate"), date);
        lib.DACloseFile(b);
    }
}

// Objects numbered in the millions in a small file are listed, read by
// number and kept by a save, a copy and an encryption, whose tables give
// rows to the objects written, not to every number below them.
TEST(DAFacade, FarNumberedObjectsAreSaved) {
    vpltest::TempDir dir;
    const auto in = dir / "far.pdf";
    vpltest::WriteFile(in, datest::FarNumberedFile());
    auto holds = [&](TVelmoPDFImpl& Lib, int32_t H, const std::string& What) {
        SCOPED_TRACE(What);
        EXPECT_GE(Lib.DAGetObjectCount(H), 7000001);
        EXPECT_NE(Lib.DAGetObjectToString(H, 7000001).find("/Kept true"), std::string::npos);
        ASSERT_EQ(Lib.DAGetPageCount(H), 1);
        EXPECT_EQ(Lib.DAGetPageContentToString(H, Lib.DAFindPage(H, 1)), "BT (far) Tj ET");
    };
    TVelmoPDFImpl lib;
    int32_t h = lib.DAOpenFile(Wide(in), u"");
    ASSERT_NE(h, 0);
    holds(lib, h, "opened");
    TStringStream copy;
    ASSERT_EQ(lib.DASaveCopyToStream(h, copy), 1);
    ASSERT_EQ(lib.DASaveAsFile(h, Wide(dir / "saved.pdf")), 1) << lib.LastErrorCode();
    vpltest::WriteFile(dir / "copy.pdf", copy.DataString());
    ASSERT_EQ(lib.EncryptFile(Wide(in), Wide(dir / "enc.pdf"), u"ow", u"us", 2,
                              lib.EncodePermissions(1, 1, 1, 1, 1, 1, 1, 1)),
              1)
        << lib.LastErrorCode();
    ASSERT_EQ(lib.DecryptFile(Wide(dir / "enc.pdf"), Wide(dir / "dec.pdf"), u"us"), 1)
        << lib.LastErrorCode();
    for (const char* name : {"saved.pdf", "copy.pdf", "enc.pdf", "dec.pdf"}) {
        SCOPED_TRACE(name);
        EXPECT_LT(std::filesystem::file_size(dir / name), 4096u);
        h = lib.DAOpenFile(Wide(dir / name), name[0] == 'e' ? u"us" : u"");
        ASSERT_NE(h, 0);
        holds(lib, h, name);
        lib.DACloseFile(h);
    }
    VPL_REQUIRE_TOOL("qpdf");
    for (const char* name : {"saved.pdf", "copy.pdf", "dec.pdf"})
        EXPECT_EQ(QpdfCheck(dir / name), "") << name;
    EXPECT_EQ(QpdfCheck(dir / "enc.pdf", "us"), "");
}

// A stream that takes only part of what is written once Full is set.
class TShortStream : public TStringStream {
public:
    using TStringStream::TStringStream;
    bool Full = false;
    int64_t Write(const void* Buffer, int64_t Count) override {
        return TStringStream::Write(Buffer, Full ? Count / 2 : Count);
    }
};

// A file opened from a stream takes its update at the stream's end; an
// update that cannot be written whole is taken back, and the handle stays.
TEST(DAFacade, AppendToStream) {
    TVelmoPDFImpl lib;
    const std::string old = datest::PlainThreePages();
    TShortStream in(old);
    const int32_t h = lib.DAOpenFromStream(in, u"");
    ASSERT_NE(h, 0);
    EXPECT_NE(lib.DANewPage(h), 0);
    in.Full = true;
    // The implementation lets the stream's failure go on to the public
    // class, whose forwarder answers 0 with the code.
    EXPECT_THROW(lib.DAAppendFile(h), EStreamError);
    EXPECT_EQ(in.DataString(), old);
    in.Full = false;
    EXPECT_EQ(lib.DAAppendFile(h), 1);
    ASSERT_GT(in.DataString().size(), old.size());
    EXPECT_EQ(in.DataString().substr(0, old.size()), old);
    TStringStream again(in.DataString());
    const int32_t b = lib.DAOpenFromStream(again, u"");
    EXPECT_EQ(Contents(lib, b), (std::vector<std::string>{kOne, kTwo, kThree, ""}));
}

// Objects, catalog settings, form fields and annotations of an open file.
TEST(DAFacade, DocumentLevel) {
    vpltest::TempDir dir;
    const auto path = dir / "d.pdf";
    vpltest::WriteFile(
        path, ClassicFile(
                  {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] >> >>",
                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 5 0 R] >>",
                   "<< /FT /Tx /T (name) /V (Ann) /Type /Annot /Subtype /Widget "
                   "/Rect [10 10 100 30] /P 3 0 R >>",
                   "<< /FT /Tx /T (city) /Type /Annot /Subtype /Widget /Rect [10 40 100 60] "
                   "/P 3 0 R >>"}));
    TVelmoPDFImpl lib;
    int32_t h = lib.DAOpenFile(Wide(path), u"");
    ASSERT_NE(h, 0);
    EXPECT_GE(lib.DAGetObjectCount(h), 5);
    EXPECT_NE(lib.DAGetObjectToString(h, 2).find("/Count 1"), std::string::npos);
    EXPECT_EQ(lib.DAGetObjectToString(h, 99), "");
    EXPECT_EQ(lib.DAGetFormFieldCount(h), 2);
    EXPECT_EQ(lib.DAGetFormFieldTitle(h, 1), u"name");
    EXPECT_EQ(lib.DAGetFormFieldValue(h, 1), u"Ann");
    EXPECT_EQ(lib.DAGetFormFieldTitle(h, 2), u"city");
    EXPECT_EQ(lib.DAGetFormFieldTitle(h, 3), u"");
    EXPECT_EQ(lib.DAGetFormFieldTitle(h, 0), u"");
    const int32_t p = lib.DAFindPage(h, 1);
    EXPECT_EQ(lib.DAGetAnnotationCount(h, p), 2);
    EXPECT_EQ(lib.DASetPageMode(h, 6), 0);
    EXPECT_EQ(lib.DASetPageLayout(h, 7), 0);
    EXPECT_EQ(lib.DASetPageMode(h, 3), 1);
    EXPECT_EQ(lib.DASetPageLayout(h, 4), 1);
    EXPECT_EQ(lib.DASetPageSize(h, p, 595, 842), 1);
    EXPECT_EQ(lib.DAAppendFile(h), 1);
    h = lib.DAOpenFile(Wide(path), u"");
    ASSERT_NE(h, 0);
    const std::string catalog = lib.DAGetObjectToString(h, 1);
    EXPECT_NE(catalog.find("/PageMode /FullScreen"), std::string::npos) << catalog;
    EXPECT_NE(catalog.find("/PageLayout /TwoPageLeft"), std::string::npos) << catalog;
    EXPECT_EQ(lib.DAGetPageHeight(h, lib.DAFindPage(h, 1)), 842);
    EXPECT_EQ(lib.DAGetFormFieldCount(h), 2);
}

// A page turned by 90 degrees with a crop box away from the origin: the
// matrices go first, the restore last, the boxes to the origin and the
// rotation to 0. A page without a usable crop box is left alone.
TEST(DAFacade, NormalizePage) {
    vpltest::TempDir dir;
    const auto path = dir / "n.pdf";
    const std::string content = "0 0 m 100 100 l S";
    vpltest::WriteFile(
        path, ClassicFile({"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 620 840] "
                           "/CropBox [10 20 610 820] /Rotate 90 /Contents 4 0 R >>",
                           StreamBody("", content),
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] /Contents 6 0 R >>",
                           StreamBody("", content)}));
    TVelmoPDFImpl lib;
    int32_t h = lib.DAOpenFile(Wide(path), u"");
    ASSERT_NE(h, 0);
    int32_t p = lib.DAFindPage(h, 1);
    EXPECT_EQ(lib.DANormalizePage(h, 0, 0), 0);
    EXPECT_EQ(lib.DANormalizePage(h, p, 0), 1);
    EXPECT_EQ(lib.DAPageRotation(h, p), 0);
    for (int32_t box = 1; box <= 5; ++box) {
        EXPECT_EQ(lib.DAHasPageBox(h, p, box), 1) << box;
        const double expected[] = {0, 600, 800, 600, 800, 0};  // left, top, width, ...
        for (int32_t d = 0; d <= 5; ++d)
            EXPECT_EQ(lib.DAGetPageBox(h, p, box, d), expected[d]) << box << " " << d;
    }
    const int32_t flat = lib.DAFindPage(h, 2);
    EXPECT_EQ(lib.DANormalizePage(h, flat, 0), 0);
    EXPECT_EQ(lib.DAHasPageBox(h, flat, 2), 0);
    EXPECT_EQ(lib.DAAppendFile(h), 1);

    h = lib.DAOpenFile(Wide(path), u"");
    ASSERT_NE(h, 0);
    p = lib.DAFindPage(h, 1);
    EXPECT_EQ(lib.DAGetPageContentToString(h, p),
              "q 0 -1 1 0 0 600 cm 1 0 0 1 -10 -20 cm  " + content + "  Q ");
    EXPECT_EQ(lib.DAPageRotation(h, p), 0);
    EXPECT_EQ(lib.DAGetPageBox(h, p, 4, 2), 800);
    EXPECT_EQ(lib.DAGetPageContentToString(h, lib.DAFindPage(h, 2)), content);
    lib.DACloseFile(h);
    if (vpltest::HaveTool("qpdf")) {
        EXPECT_EQ(QpdfCheck(path), "");
    }

    // In an encrypted file the new streams are enciphered like the others.
    const auto enc = dir / "e.pdf";
    vpltest::WriteFile(enc, datest::EncryptedThreePages(ssAES128Bit, true));
    h = lib.DAOpenFile(Wide(enc), u"user");
    ASSERT_NE(h, 0);
    EXPECT_EQ(lib.DARotatePage(h, lib.DAFindPage(h, 1), 180, 0), 1);
    EXPECT_EQ(lib.DANormalizePage(h, lib.DAFindPage(h, 1), 0), 1);
    EXPECT_EQ(lib.DAAppendFile(h), 1);
    h = lib.DAOpenFile(Wide(enc), u"0wner");
    ASSERT_NE(h, 0);
    EXPECT_EQ(lib.DAGetPageContentToString(h, lib.DAFindPage(h, 1)),
              "q -1 0 0 -1 612 792 cm 1 0 0 1 0 0 cm  " + kOne + "  Q ");
    lib.DACloseFile(h);
    if (vpltest::HaveTool("qpdf")) {
        EXPECT_EQ(QpdfCheck(enc, "user"), "");
    }
}

// Encrypted files keep their protection through both saves: an update to
// a file without an identifier, and a whole rewrite of a file whose
// objects sit in object streams (written out on their own, they are
// enciphered like the rest).
TEST(DAFacade, EncryptedSaves) {
    VPL_REQUIRE_TOOL("qpdf");
    vpltest::TempDir dir;
    const auto noID = dir / "noid.pdf", source = dir / "source.pdf";
    vpltest::WriteFile(noID, datest::EncryptedThreePages(ss128Bit, false));
    std::filesystem::copy_file(noID, source);
    auto problems = [](const std::filesystem::path& File) {
        const auto r = vpltest::RunCommand({"qpdf", "--password=user", "--check", File.string()});
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.out << r.err;
        return vpltest::CheckProblems(r, File);
    };
    TVelmoPDFImpl lib;
    int32_t h = lib.DAOpenFile(Wide(noID), u"user");
    ASSERT_NE(h, 0);
    EXPECT_EQ(lib.DASetInformation(h, u"Title", u"Still Secret"), 1);
    EXPECT_EQ(lib.DAAppendFile(h), 1);
    // The missing identifier is the one warning, as in the source.
    EXPECT_EQ(problems(noID), problems(source));
    auto shown =
        vpltest::RunCommand({"qpdf", "--password=user", "--show-object=trailer", noID.string()});
    EXPECT_EQ(shown.out.find("/ID"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("/Encrypt"), std::string::npos) << shown.out;
    h = lib.DAOpenFile(Wide(noID), u"user");
    ASSERT_NE(h, 0);
    EXPECT_EQ(lib.DAGetInformation(h, u"Title"), u"Still Secret");
    EXPECT_EQ(Contents(lib, h), (std::vector<std::string>{kOne, kTwo, kThree}));
    lib.DACloseFile(h);

    const auto plain = dir / "plain.pdf", packed = dir / "packed.pdf", out = dir / "out.pdf";
    vpltest::WriteFile(plain, datest::PlainThreePages());
    const auto r =
        vpltest::RunCommand({"qpdf", "--object-streams=generate", "--encrypt", "user", "0wner",
                             "128", "--use-aes=y", "--", plain.string(), packed.string()});
    ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.err;
    h = lib.DAOpenFile(Wide(packed), u"user");
    ASSERT_NE(h, 0);
    EXPECT_EQ(lib.DAGetInformation(h, u"Title"), u"Linked Title");
    EXPECT_EQ(lib.DASaveAsFile(h, Wide(out)), 1);
    EXPECT_EQ(QpdfCheck(out, "user"), "");
    // Object numbers are qpdf's own here: the title is looked for in the
    // whole deciphered file.
    shown =
        vpltest::RunCommand({"qpdf", "--password=user", "--decrypt", "--qdf", out.string(), "-"});
    EXPECT_NE(shown.out.find("(Linked Title)"), std::string::npos);
    h = lib.DAOpenFile(Wide(out), u"0wner");
    ASSERT_NE(h, 0);
    EXPECT_EQ(lib.DAGetInformation(h, u"Title"), u"Linked Title");
    EXPECT_EQ(Contents(lib, h), (std::vector<std::string>{kOne, kTwo, kThree}));
}

// A cross-reference stream puts the catalog, the page tree and the page
// into an object stream whose /Type is another: the direct-access file
// reads them as the in-memory loader does, and its whole-file save writes
// them on their own, without the old stream.
TEST(DAFacade, ObjectsOfAStreamOfAnotherTypeAreSaved) {
    for (const char* Keys : {"/Type /XObject", "/Type /ObjectStream"}) {
        SCOPED_TRACE(Keys);
        const std::string In = vpltest::unseen::ObjectsInAStreamOfAnotherTypePdf(Keys);
        TVelmoPDF Mem;
        ASSERT_EQ(Mem.LoadFromString(In, u""), 1);
        EXPECT_EQ(Mem.PageCount(), 1);
        TVelmoPDF lib;
        TStringStream Source(In);
        const int32_t h = lib.DAOpenFromStream(Source, u"");
        ASSERT_NE(h, 0);
        EXPECT_EQ(lib.DAGetPageCount(h), 1);
        TMemoryStream Out;
        ASSERT_EQ(lib.DASaveToStream(h, Out), 1);
        EXPECT_EQ(lib.LastErrorCode(), 0);
        const std::string& Saved = Out.Bytes();
        EXPECT_EQ(Saved.find(Keys), std::string::npos);
        TVelmoPDF Back;
        ASSERT_EQ(Back.LoadFromString(Saved, u""), 1);
        EXPECT_EQ(Back.PageCount(), 1);
        EXPECT_NE(Back.GetPageContentToString().find("(Hello)"), std::string::npos);
    }
}

}  // namespace dafacade_test
}  // namespace velmo
