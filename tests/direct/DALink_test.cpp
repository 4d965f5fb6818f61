#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/FileHelpers.h"
#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartLink.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "document/ByteSource.h"
#include "platform/files/FileStream.h"
#include "platform/files/Stream.h"
#include "platform/files/WideFile.h"
#include "tests/direct/DAFiles.h"
#include "tests/direct/DALinkFiles.h"
#include "tests/support/TestSupport.h"

extern char** environ;

using namespace velmo;
using namespace datest;

// Named, so that the helpers stay apart from other tests' in a unity build.
namespace dalink_test {

std::u16string Wide(const std::filesystem::path& P) { return FileSystemNameToWide(P.string()); }

// How a test opens its link.
enum class Road { File, FileReadOnly, MemoryStream, HandleStream };

const char* RoadName(Road R) {
    switch (R) {
        case Road::File:
            return "file";
        case Road::FileReadOnly:
            return "file read-only";
        case Road::MemoryStream:
            return "memory stream";
        case Road::HandleStream:
            return "handle stream";
    }
    return "?";
}

// A link with whatever it reads from kept alive beside it.
struct Opened {
    std::unique_ptr<TStream> Input;
    std::unique_ptr<TSmartPDFLink> Link;
    TSmartPDFLink* operator->() { return Link.get(); }
};

Opened OpenLink(Road R, const std::filesystem::path& Path, const std::u16string& Password) {
    Opened o;
    switch (R) {
        case Road::File:
        case Road::FileReadOnly:
            o.Link = std::make_unique<TSmartPDFLink>(Wide(Path), Password, R == Road::FileReadOnly);
            break;
        case Road::MemoryStream:
            o.Input = std::make_unique<TStringStream>(vpltest::ReadFile(Path));
            o.Link = std::make_unique<TSmartPDFLink>(*o.Input, Password);
            break;
        case Road::HandleStream:
            o.Input =
                std::make_unique<THandleStream>(::open(Path.c_str(), O_RDONLY | O_CLOEXEC), true);
            o.Link = std::make_unique<TSmartPDFLink>(*o.Input, Password);
            break;
    }
    return o;
}

const Road kRoads[] = {Road::File, Road::FileReadOnly, Road::MemoryStream, Road::HandleStream};

// Why a file does not open, on every road; an open link has its reader,
// information object and document, a closed one none of them.
TEST(DALink, OpenProblems) {
    vpltest::TempDir dir;
    std::filesystem::create_directory(dir / "folder.pdf");
    struct Case {
        std::string Name;
        std::string Bytes;  // empty: no file written
        std::u16string Password;
        bool Okay;
        std::string Problem;
    };
    const std::string rc4 = EncryptedThreePages(ss128Bit, true);
    const std::string aes = EncryptedThreePages(ssAES256BitAcroX, true);
    const Case cases[] = {
        {"plain", PlainThreePages(), u"", true, ""},
        {"plain, any password", PlainThreePages(), u"whatever", true, ""},
        {"no header", "just some bytes, no header anywhere\n", u"", false, "BadStructure"},
        {"header, no trailer", "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n", u"", false, "BadStructure"},
        {"RC4 user password", rc4, u"user", true, ""},
        {"RC4 owner password", rc4, u"0wner", true, ""},
        {"RC4 wrong password", rc4, u"wrong", false, "BadPassword"},
        {"RC4 empty password", rc4, u"", false, "BadPassword"},
        {"AES-256 owner password", aes, u"0wner", true, ""},
        {"AES-256 wrong password", aes, u"User", false, "BadPassword"},
        // A dictionary the handler does not know: refused without a reason.
        {"V 0",
         ClassicFile(
             {"<< /Type /Catalog >>", "<< /Filter /Standard /V 0 /R 2 /O <00> /U <00> /P -4 >>"},
             {.TrailerExtra = " /Encrypt 2 0 R /ID [<01> <01>]"}),
         u"", false, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const auto path = dir / ("f" + std::to_string(n++) + ".pdf");
        vpltest::WriteFile(path, c.Bytes);
        for (Road r : kRoads) {
            const std::string what = c.Name + " (" + RoadName(r) + ")";
            auto o = OpenLink(r, path, c.Password);
            EXPECT_EQ(o->Okay(), c.Okay) << what;
            EXPECT_EQ(o->OpenProblem(), c.Problem) << what;
            EXPECT_EQ(o->Reader() != nullptr, c.Okay) << what;
            EXPECT_EQ(o->Info() != nullptr, c.Okay) << what;
            EXPECT_EQ(o->Doc() != nullptr, c.Okay) << what;
            EXPECT_FALSE(o->ReadOnlyAccess()) << what;
            const bool byName = r == Road::File || r == Road::FileReadOnly;
            EXPECT_EQ(o->Stream() != nullptr, byName) << what;
            if (!byName) {
                EXPECT_EQ(o->Input(), o.Input.get()) << what;
            }
        }
    }
    // Names that are no file.
    for (const auto& path : {dir / "missing.pdf", dir / "folder.pdf"}) {
        for (bool readOnly : {false, true}) {
            TSmartPDFLink l(Wide(path), u"", readOnly);
            EXPECT_FALSE(l.Okay()) << path;
            EXPECT_EQ(l.OpenProblem(), "FileNotFound") << path;
            EXPECT_EQ(l.Stream(), nullptr) << path;
            EXPECT_EQ(l.Reader(), nullptr) << path;
        }
    }
}

// A file another opener holds without sharing cannot be opened at all.
TEST(DALink, FileHeldExclusivelyCannotBeOpened) {
    vpltest::TempDir dir;
    const auto path = dir / "held.pdf";
    vpltest::WriteFile(path, PlainThreePages());
    TVelmoPDFWideFileStream holder(Wide(path), fmOpenRead | fmShareExclusive);
    for (bool readOnly : {false, true}) {
        TSmartPDFLink l(Wide(path), u"", readOnly);
        EXPECT_FALSE(l.Okay()) << readOnly;
        EXPECT_EQ(l.OpenProblem(), "CouldNotOpen") << readOnly;
        EXPECT_EQ(l.Stream(), nullptr) << readOnly;
    }
}

// A file that cannot be opened for writing (here: a program that is
// running) is opened for reading only when writing was asked for.
TEST(DALink, FileThatCannotBeWrittenOpensForReading) {
    vpltest::TempDir dir;
    const auto path = dir / "busy.pdf";
    std::filesystem::copy_file("/bin/sleep", path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    pid_t pid = 0;
    const std::string program = path.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
    // A temporary folder that runs no programs leaves nothing to test.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        GTEST_SKIP() << "cannot run a program from " << dir.path();
    // The program's file is busy for writing once it runs.
    bool busy = false;
    for (int i = 0; i < 200 && !busy; ++i) {
        const int fd = ::open(program.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        else
            busy = errno == ETXTBSY;
        if (!busy) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (busy) {
        TSmartPDFLink l(Wide(path), u"", false);
        EXPECT_TRUE(l.ReadOnlyAccess());
        EXPECT_NE(l.Stream(), nullptr);
        // A program is no PDF file.
        EXPECT_EQ(l.OpenProblem(), "BadStructure");
        TSmartPDFLink r(Wide(path), u"", true);
        EXPECT_FALSE(r.ReadOnlyAccess());
        EXPECT_EQ(r.OpenProblem(), "BadStructure");
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (!busy) GTEST_SKIP() << "this system lets a running program's file be opened for writing";
}

// An encrypted file without an identifier in its trailer opens with its
// password and stays encrypted: nothing is deciphered for the next save,
// and an update written through the document keeps the protection and the
// object keys, so the file reads back with the same password.
TEST(DALink, EncryptedFileWithoutIdentifierStaysEncrypted) {
    const struct {
        std::string Name;
        TSmartPDFEncryptionStrength S;
    } strengths[] = {{"RC4-40", ssStd}, {"RC4-128", ss128Bit}, {"AES-128", ssAES128Bit}};
    for (const auto& s : strengths) {
        const std::string bytes = EncryptedThreePages(s.S, false);
        ASSERT_FALSE(bytes.empty()) << s.Name;
        TStringStream in(bytes);
        TSmartPDFLink l(in, u"user");
        ASSERT_TRUE(l.Okay()) << s.Name;
        EXPECT_EQ(l.Doc()->ChangedCount(), 0) << s.Name;
        TPDFDictionary* t = l.Reader()->TrailerDict();
        EXPECT_GE(t->FindIndexByKeyName("Encrypt"), 0) << s.Name;
        EXPECT_LT(t->FindIndexByKeyName("ID"), 0) << s.Name;
        EXPECT_EQ(l.Info()->Encrypted(), spEncrypted) << s.Name;
        EXPECT_EQ(l.Doc()->GetInformation("Title"), u"Linked Title") << s.Name;

        l.Doc()->SetInformation("Title", u"Changed");
        l.Reader()->FixTrailer();
        TMemoryStream update;
        TSmartPDFWriter w(update);
        TPDFDictionary* trailer = l.Doc()->WriteNewObjects(w);
        ASSERT_NE(trailer, nullptr) << s.Name;
        w.AddTrailer(trailer, static_cast<int64_t>(bytes.size()), false, 0);
        const std::string updated = bytes + update.Bytes();

        TStringStream in2(updated);
        TSmartPDFLink back(in2, u"user");
        ASSERT_TRUE(back.Okay()) << s.Name;
        TPDFDictionary* t2 = back.Reader()->TrailerDict();
        EXPECT_GE(t2->FindIndexByKeyName("Encrypt"), 0) << s.Name;
        EXPECT_LT(t2->FindIndexByKeyName("ID"), 0) << s.Name;
        EXPECT_EQ(back.Doc()->GetInformation("Title"), u"Changed") << s.Name;
        TPDFStructure scratch;
        EXPECT_EQ(back.Doc()->GetPageContents(back.Doc()->FindPage(2), &scratch),
                  "BT /F1 12 Tf 72 720 Td (page two) Tj ET")
            << s.Name;
        TStringStream wrong(updated);
        EXPECT_EQ(TSmartPDFLink(wrong, u"other").OpenProblem(), "BadPassword") << s.Name;
    }
}

}  // namespace dalink_test
