// Files embedded through the public class, read back by pdfdetach and qpdf:
// names, bytes, titles, checksums, MIME types and dates, after embedding
// and again after every property was changed and a file removed; and a
// file attachment annotation whose file comes back out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include <velmopdf/VelmoPDF.h>
#include "core/Digests.h"
#include "core/Unicode.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/AttachmentChecks.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace embedded_files_oracle {

using namespace attachment_checks;

// The current folder for the scope: files embedded by a bare name keep
// that name, which pdfdetach then saves under.
class ScopedCwd {
public:
    explicit ScopedCwd(const fs::path& P) : old_(fs::current_path()) { fs::current_path(P); }
    ~ScopedCwd() { fs::current_path(old_); }

private:
    fs::path old_;
};

struct TInput {
    std::string title, name, mime, bytes;
};

std::string Md5(const std::string& S) { return velmo::MD5DigestToHex(velmo::MD5OfString(S)); }

std::string U8(const std::u16string& S) { return velmo::WideToUTF8(S); }

// The attachment qpdf lists under Key; nil when none.
const Attachment* Find(const QpdfAttachments& Q, const std::string& Key) {
    for (const Attachment& A : Q.items)
        if (A.key == Key) return &A;
    return nullptr;
}

// The /ModDate of a stream object as qpdf shows it (qpdf's JSON repeats the
// creation date there).
std::string ShownModDate(const fs::path& File, const std::string& Ref) {
    const std::string Num = Ref.substr(0, Ref.find(' '));
    const vpltest::CommandResult R =
        vpltest::RunCommand({"qpdf", "--show-object=" + Num, File.string()}, 60);
    const size_t At = R.out.find("/ModDate (");
    if (At == std::string::npos) return {};
    const size_t End = R.out.find(')', At);
    return R.out.substr(At + 10, End - At - 10);
}

// Every file the library lists, as both tools see it in the saved File.
void ExpectToolsAgree(velmo::TVelmoPDF& Lib, const fs::path& File, const fs::path& SaveDir,
                      const std::map<std::string, std::string>& BytesByName) {
    const int32_t Count = Lib.EmbeddedFileCount();
    const QpdfAttachments Q = AskQpdf(File, false);
    ASSERT_TRUE(Q.usable) << Q.note;
    EXPECT_TRUE(Q.clean);
    ASSERT_EQ(static_cast<int32_t>(Q.items.size()), Count);
    std::vector<std::string> OurNames;
    for (int32_t I = 1; I <= Count; ++I) {
        const std::string Title = U8(Lib.GetEmbeddedFileStrProperty(I, 5));
        const std::string Name = U8(Lib.GetEmbeddedFileStrProperty(I, 1));
        OurNames.push_back(Name);
        SCOPED_TRACE(Title);
        const Attachment* A = Find(Q, Title);
        ASSERT_NE(A, nullptr);
        EXPECT_EQ(A->preferredName, Name);
        EXPECT_EQ(A->description, U8(Lib.GetEmbeddedFileStrProperty(I, 7)));
        EXPECT_EQ(A->mimeType, U8(Lib.GetEmbeddedFileStrProperty(I, 2)));
        EXPECT_EQ(A->creationDate, PdfDateToIso(U8(Lib.GetEmbeddedFileStrProperty(I, 3))));
        EXPECT_EQ(ShownModDate(File, A->contentsRef), U8(Lib.GetEmbeddedFileStrProperty(I, 4)));
        const std::string Content = Lib.GetEmbeddedFileContentToString(I);
        ASSERT_EQ(BytesByName.count(Name), 1u);
        EXPECT_EQ(Content, BytesByName.at(Name));
        // qpdf reports a checksum only where the file carries one; its
        // own extraction gives the bytes.
        if (!A->checksum.empty()) {
            EXPECT_EQ(A->checksum, Md5(Content));
        }
        const vpltest::CommandResult Shown = vpltest::RunCommand(
            {"qpdf", "--show-attachment=" + Title, File.string()}, 60);
        EXPECT_EQ(Md5(Shown.out), Md5(Content));
        EXPECT_EQ(Lib.GetEmbeddedFileIntProperty(I, 6), static_cast<int64_t>(Content.size()));
    }
    // pdfdetach lists the files by name, in the tree's order, and saves
    // each under it.
    EXPECT_EQ(PdfdetachNames(File), OurNames);
    fs::remove_all(SaveDir);
    fs::create_directories(SaveDir);
    const vpltest::CommandResult R = vpltest::RunCommand(
        {"pdfdetach", "-saveall", "-o", SaveDir.string(), File.string()}, 120);
    EXPECT_EQ(R.exitCode, 0) << R.err;
    for (const std::string& Name : OurNames) {
        const fs::path Saved = SaveDir / fs::u8path(Name);
        ASSERT_TRUE(fs::exists(Saved)) << Name;
        const vpltest::CommandResult Cmp = vpltest::RunCommand(
            {"cmp", Saved.string(), (File.parent_path() / "in" / fs::u8path(Name)).string()}, 60);
        EXPECT_EQ(Cmp.exitCode, 0) << Name << " " << Cmp.out;
    }
}

}  // namespace embedded_files_oracle

TEST(oracle, embedded_files) {
    using namespace embedded_files_oracle;
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdfdetach");
    vpltest::TempDir Dir;
    const fs::path In = Dir / "in";
    fs::create_directories(In);
    std::mt19937 Random(20241);
    std::string Noise(5u << 20, '\0');
    for (char& C : Noise) C = static_cast<char>(Random() & 0xFF);
    const std::vector<TInput> Inputs = {
        {"Empty file", "empty.bin", "application/octet-stream", ""},
        {"One byte", "one.bin", "application/octet-stream", "\xA5"},
        {"Text \xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "text/plain",
         "Plain text\nwith two lines\n"},
        {"Random", "random.bin", "application/octet-stream", Noise},
    };
    std::map<std::string, std::string> Bytes;
    for (const TInput& I : Inputs) {
        vpltest::WriteFile(In / fs::u8path(I.name), I.bytes);
        Bytes[I.name] = I.bytes;
    }

    velmo::TVelmoPDF Lib;
    ASSERT_GT(Lib.NewDocument(), 0);
    {
        ScopedCwd Cwd(In);
        for (const TInput& I : Inputs)
            ASSERT_EQ(Lib.EmbedFile(velmo::UTF8ToWide(I.title), velmo::UTF8ToWide(I.name),
                                    velmo::UTF8ToWide(I.mime)),
                      1)
                << I.name;
    }
    ASSERT_EQ(Lib.EmbeddedFileCount(), 4);
    const fs::path First = Dir / "first.pdf";
    ASSERT_EQ(Lib.SaveToFile(vpltest::Wide(First)), 1);
    {
        SCOPED_TRACE("as embedded");
        velmo::TVelmoPDF Again;
        ASSERT_EQ(Again.LoadFromFile(vpltest::Wide(First), u""), 1);
        ExpectToolsAgree(Again, First, Dir / "saved1", Bytes);
    }

    // Every property changed on the loaded file, and one file removed.
    velmo::TVelmoPDF Edit;
    ASSERT_EQ(Edit.LoadFromFile(vpltest::Wide(First), u""), 1);
    // Indexes follow the titles, so each is looked up by file name when used.
    auto IndexOf = [&](const std::string& Name) {
        for (int32_t I = 1; I <= Edit.EmbeddedFileCount(); ++I)
            if (U8(Edit.GetEmbeddedFileStrProperty(I, 1)) == Name) return I;
        return 0;
    };
    const int32_t TextIndex = IndexOf(Inputs[2].name);
    ASSERT_NE(TextIndex, 0);
    EXPECT_EQ(Edit.SetEmbeddedFileStrProperty(TextIndex, 1, u"renamed.txt"), 1);
    fs::copy_file(In / fs::u8path(Inputs[2].name), In / "renamed.txt");
    Bytes["renamed.txt"] = Inputs[2].bytes;
    EXPECT_EQ(Edit.SetEmbeddedFileStrProperty(TextIndex, 7, u"A description \u00E9"), 1);
    EXPECT_EQ(Edit.SetEmbeddedFileStrProperty(TextIndex, 2, u"text/x-changed"), 1);
    EXPECT_EQ(Edit.SetEmbeddedFileStrProperty(TextIndex, 3, u"D:20200102030405Z"), 1);
    EXPECT_EQ(Edit.SetEmbeddedFileStrProperty(TextIndex, 4, u"D:20210607080910+02'00'"), 1);
    EXPECT_EQ(Edit.SetEmbeddedFileStrProperty(IndexOf("one.bin"), 5, u"A renamed title"), 1);
    ASSERT_EQ(Edit.RemoveEmbeddedFile(IndexOf("empty.bin")), 1);
    ASSERT_EQ(Edit.EmbeddedFileCount(), 3);
    const fs::path Second = Dir / "second.pdf";
    ASSERT_EQ(Edit.SaveToFile(vpltest::Wide(Second)), 1);
    {
        SCOPED_TRACE("after the changes");
        velmo::TVelmoPDF Again;
        ASSERT_EQ(Again.LoadFromFile(vpltest::Wide(Second), u""), 1);
        ExpectToolsAgree(Again, Second, Dir / "saved2", Bytes);
        std::vector<std::string> Titles;
        for (int32_t I = 1; I <= 3; ++I) Titles.push_back(U8(Again.GetEmbeddedFileStrProperty(I, 5)));
        EXPECT_EQ(Titles, (std::vector<std::string>{"A renamed title", "Random", Inputs[2].title}));
        for (int32_t I = 1; I <= 3; ++I)
            if (Titles[I - 1] == Inputs[2].title) {
                EXPECT_EQ(Again.GetEmbeddedFileStrProperty(I, 7), u"A description \u00E9");
                EXPECT_EQ(Again.GetEmbeddedFileStrProperty(I, 2), u"text/x-changed");
                EXPECT_EQ(Again.GetEmbeddedFileStrProperty(I, 4), u"D:20210607080910+02'00'");
            }
    }

    // A file attachment annotation on a file that is not listed: pdfdetach
    // finds it through the page and saves its bytes.
    velmo::TVelmoPDF Annot;
    ASSERT_GT(Annot.NewDocument(), 0);
    int32_t ID = 0;
    {
        ScopedCwd Cwd(In);
        ID = Annot.AddEmbeddedFile(u"random.bin", u"application/octet-stream");
    }
    ASSERT_NE(ID, 0);
    ASSERT_EQ(Annot.AddLinkToEmbeddedFile(100, 100, 20, 30, ID, u"Attached", u"The noise", 1, 0), 1);
    // The drawn icons and the viewers' own ones, each on the same file.
    for (int32_t Icon : {6, 2, 0, 4})
        ASSERT_EQ(Annot.AddLinkToEmbeddedFile(150 + 40 * Icon, 100, 20, 30, ID, u"T", u"C", Icon, 30), 1);
    const fs::path Third = Dir / "third.pdf";
    ASSERT_EQ(Annot.SaveToFile(vpltest::Wide(Third)), 1);
    EXPECT_EQ(vpltest::RunCommand({"qpdf", "--check", Third.string()}, 60).exitCode, 0);
    EXPECT_EQ(PdfdetachNames(Third), std::vector<std::string>(5, "random.bin"));
    // The icons' appearances read without complaint.
    const vpltest::CommandResult Ppm = vpltest::RunCommand(
        {"pdftoppm", "-r", "36", "-png", Third.string(), (Dir / "page").string()}, 120);
    EXPECT_EQ(Ppm.exitCode, 0);
    EXPECT_EQ(Ppm.err.find("Error"), std::string::npos) << Ppm.err;
    if (vpltest::HaveTool("mutool")) {
        const vpltest::CommandResult Mu = vpltest::RunCommand(
            {"mutool", "draw", "-q", "-r", "36", "-o", (Dir / "mu.png").string(), Third.string()}, 120);
        EXPECT_EQ(Mu.err.find("error"), std::string::npos) << Mu.err;
    }
    const fs::path Out = Dir / "annot.bin";
    const vpltest::CommandResult R =
        vpltest::RunCommand({"pdfdetach", "-save", "1", "-o", Out.string(), Third.string()}, 120);
    EXPECT_EQ(R.exitCode, 0) << R.err;
    EXPECT_EQ(Md5(vpltest::ReadFile(Out)), Md5(Noise));
}
