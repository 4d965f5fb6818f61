#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/files/FileStream.h"
#include "platform/files/SharedBytesStream.h"
#include "platform/files/Stream.h"
#include "platform/files/WideFile.h"
#include "tests/support/TestSupport.h"

using namespace velmo;

TEST(WideFile, NameConversion) {
    struct {
        std::u16string wide;
        std::string bytes;
    } cases[] = {
        {u"plain", "plain"},
        {u"\u00e9\u4e2d", "\xC3\xA9\xE4\xB8\xAD"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WideToFileSystemName(c.wide), c.bytes);
        EXPECT_EQ(FileSystemNameToWide(c.bytes), c.wide);
    }
    // Bytes that are not UTF-8 (stray continuation, overlong, surrogate form,
    // truncated sequence) survive a trip through UTF-16.
    for (std::string raw : {std::string("a\x80z"), std::string("\xC0\xAF"),
                            std::string("\xED\xA0\x80"), std::string("x\xE4\xB8"),
                            std::string("\xFF\xFE"), std::string("\xF4\x90\x80\x80")}) {
        std::u16string w = FileSystemNameToWide(raw);
        EXPECT_EQ(WideToFileSystemName(w), raw);
    }
    // An unpaired high surrogate still makes a usable name.
    EXPECT_EQ(WideToFileSystemName(u"a\xD800"), "a\xED\xA0\x80");
}

TEST(WideFile, FindWalksAFolder) {
    vpltest::TempDir dir;
    for (const char* n : {"a.pdf", "b.PDF", "c.txt", "noext"})
        vpltest::WriteFile(dir / n, "x");
    std::filesystem::create_directory(dir / "sub");
    auto list = [&](const std::u16string& mask) {
        std::set<std::u16string> names;
        TWin32FindDataW d;
        TFindHandle f =
            FindFirstFileW(FileSystemNameToWide(dir.path().string()) + u"/" + mask, d);
        if (f == INVALID_FIND_HANDLE)
            return names;
        do {
            if (d.cFileName != u"." && d.cFileName != u"..")
                names.insert(d.cFileName);
        } while (FindNextFileW(f, d));
        FindClose(f);
        return names;
    };
    EXPECT_EQ(list(u"*.pdf"), (std::set<std::u16string>{u"a.pdf"}));
    EXPECT_EQ(list(u"*.*"), (std::set<std::u16string>{u"a.pdf", u"b.PDF", u"c.txt", u"noext", u"sub"}));
    EXPECT_EQ(list(u"?.*"), (std::set<std::u16string>{u"a.pdf", u"b.PDF", u"c.txt"}));
    EXPECT_EQ(list(u"*o*e*"), (std::set<std::u16string>{u"noext"}));
    EXPECT_EQ(list(u"sub"), (std::set<std::u16string>{u"sub"}));
    EXPECT_TRUE(list(u"*.doc").empty());
    TWin32FindDataW d;
    TFindHandle f = FindFirstFileW(FileSystemNameToWide(dir.path().string()) + u"/sub", d);
    ASSERT_NE(f, INVALID_FIND_HANDLE);
    EXPECT_TRUE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(FindNextFileW(f, d));
    FindClose(f);
}

TEST(WideFile, FileTimes) {
    vpltest::TempDir dir;
    vpltest::WriteFile(dir / "five", "12345");
    const std::u16string name = FileSystemNameToWide((dir / "five").string());
    // An old modification time: the creation time is the birth time where
    // the file system keeps one (not before the file was written here), else
    // the modification time.
    std::filesystem::last_write_time(dir / "five", std::filesystem::file_time_type::clock::now() -
                                                       std::chrono::hours(24 * 400));
    TFileTimes t;
    ASSERT_TRUE(GetFileTimesW(name, t));
    EXPECT_EQ(t.Size, 5);
    const int64_t now = int64_t(std::time(nullptr));
    EXPECT_LT(t.Modified, now - 24 * 3600 * 399);
    EXPECT_TRUE(t.Created == t.Modified || (t.Created > now - 600 && t.Created <= now + 1))
        << t.Created << " " << t.Modified;
    TWin32FindDataW d;
    TFindHandle f = FindFirstFileW(name, d);
    ASSERT_NE(f, INVALID_FIND_HANDLE);
    EXPECT_EQ(d.ftCreationTime, t.Created);
    EXPECT_EQ(d.ftLastWriteTime, t.Modified);
    FindClose(f);
    TFileTimes untouched{1, 2, 3};
    EXPECT_FALSE(GetFileTimesW(name + u"-missing", untouched));
    EXPECT_EQ(untouched.Created, 1);
}

TEST(WideFile, CreateDispositions) {
    vpltest::TempDir dir;
    std::u16string name = FileSystemNameToWide((dir / "d.bin").string());
    THandle h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    uint32_t done = 0;
    EXPECT_TRUE(WriteFile(h, "abc", 3, &done));
    EXPECT_EQ(done, 3u);
    int64_t size = 0;
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size, 3);
    CloseHandle(h);
    EXPECT_EQ(CreateFileW(name, GENERIC_READ, 0, CREATE_NEW, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), EEXIST);
    h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[8];
    EXPECT_TRUE(ReadFile(h, buf, 8, &done));
    EXPECT_EQ(done, 3u);
    CloseHandle(h);
    // Created always: a file with contents is cut to nothing, a new one
    // (left uncut) is as empty.
    const std::u16string fresh = name + u"-new";
    for (const std::u16string& n : {name, fresh}) {
        h = CreateFileW(n, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(GetFileSizeEx(h, &size));
        EXPECT_EQ(size, 0);
        EXPECT_TRUE(WriteFile(h, "xy", 2, &done));
        CloseHandle(h);
        EXPECT_EQ(vpltest::ReadFile(std::filesystem::path(WideToFileSystemName(n))), "xy");
    }
    h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(ReadFile(h, buf, 8, &done));
    EXPECT_EQ(done, 2u);
    CloseHandle(h);
    EXPECT_EQ(CreateFileW(name, GENERIC_READ, 0, 99, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileAttributesW(name), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(name + u"x"), INVALID_FILE_ATTRIBUTES);
}

// A name holding a NUL would reach the file its first part names, were it
// cut there: every call refuses it as a name no file has, and the file of
// the first part is neither read, made, replaced nor removed.
TEST(WideFile, NamesWithANulNameNoFile) {
    vpltest::TempDir dir;
    const std::u16string file = FileSystemNameToWide((dir / "f.bin").string());
    const std::u16string folder = FileSystemNameToWide((dir / "sub").string());
    vpltest::WriteFile(dir / "f.bin", "abc");
    ASSERT_TRUE(CreateDirectoryW(folder));
    const std::u16string nul = std::u16string(1, u'\0') + u"x";
    EXPECT_FALSE(IsFileSystemName(file + nul));
    EXPECT_FALSE(IsFileSystemName(u""));
    EXPECT_TRUE(IsFileSystemName(file));
    for (uint32_t disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, CREATE_NEW}) {
        SetLastError(0);
        EXPECT_EQ(CreateFileW(file + nul, GENERIC_READ | GENERIC_WRITE, 0, disposition, 0),
                  INVALID_HANDLE_VALUE)
            << disposition;
        EXPECT_EQ(GetLastError(), ENOENT) << disposition;
    }
    EXPECT_EQ(GetFileAttributesW(file + nul), INVALID_FILE_ATTRIBUTES);
    TFileTimes times;
    EXPECT_FALSE(GetFileTimesW(file + nul, times));
    TWin32FindDataW found;
    EXPECT_EQ(FindFirstFileW(file + nul, found), INVALID_FIND_HANDLE);
    EXPECT_FALSE(MoveFileExW(file + nul, file + u"2", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileExW(file, folder + u"/g" + nul, MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(DeleteFileW(file + nul));
    EXPECT_FALSE(CreateDirectoryW(folder + u"/new" + nul));
    EXPECT_FALSE(RemoveDirectoryW(folder + nul));
    EXPECT_EQ(vpltest::ReadFile(dir / "f.bin"), "abc");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "sub"));
    EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "g"));
    EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "new"));
}

TEST(Stream, MemoryStreamBehaviour) {
    TMemoryStream m;
    EXPECT_EQ(m.Size(), 0);
    m.WriteBuffer(std::string_view("abcdef"));
    EXPECT_EQ(m.Position(), 6);
    m.Seek(10, soBeginning);  // beyond the end: reads nothing, writing fills the gap
    char c;
    EXPECT_EQ(m.Read(&c, 1), 0);
    m.WriteBuffer(std::string_view("Z"));
    EXPECT_EQ(m.Bytes(), std::string("abcdef\0\0\0\0Z", 11));
    EXPECT_EQ(m.Seek(-1, soBeginning), -1);
    m.SetSize(3);
    EXPECT_EQ(m.Position(), 3);
    EXPECT_EQ(m.Bytes(), "abc");
    EXPECT_THROW(m.ReadBuffer(&c, 1), EReadError);

    TStringStream src(std::string("0123456789"));
    TMemoryStream dst;
    dst.CopyFrom(src, 0);
    EXPECT_EQ(dst.Bytes(), "0123456789");
    src.Seek(8, soBeginning);
    EXPECT_THROW(dst.CopyFrom(src, 5), EReadError);
    TMemoryStream loaded;
    loaded.LoadFromStream(src);
    EXPECT_EQ(loaded.Bytes(), "0123456789");
    EXPECT_EQ(loaded.Position(), 0);
}

// Bytes shared with other holders are only read: writes and new sizes
// leave them as they were, reads and seeks behave as a memory stream's.
TEST(Stream, SharedBytesStreamNeverChangesItsBytes) {
    const auto bytes = std::make_shared<const std::string>("0123456789");
    TSharedBytesStream s(bytes);
    EXPECT_EQ(s.Size(), 10);
    EXPECT_THROW(s.WriteBuffer(std::string_view("xy")), EWriteError);
    s.SetSize(3);
    EXPECT_EQ(s.Size(), 10);
    EXPECT_EQ(*bytes, "0123456789");
    char buf[4] = {};
    EXPECT_EQ(s.Seek(-3, soEnd), 7);
    EXPECT_EQ(s.Read(buf, 4), 3);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(s.Read(buf, 1), 0);
    EXPECT_EQ(s.Seek(-11, soCurrent), -1);
    EXPECT_EQ(s.Bytes(), bytes);
    TSharedBytesStream none(nullptr);
    EXPECT_EQ(none.Size(), 0);
    EXPECT_EQ(none.Read(buf, 1), 0);
}

// A new file never takes the place of anything of its name, whatever that
// is; a failure leaves no temporary file and tells why.
TEST(FileStream, NewFileNeverReplacesAnything) {
    vpltest::TempDir dir;
    const auto wide = [&](const std::string& n) {
        return FileSystemNameToWide((dir / n).string());
    };
    vpltest::WriteFile(dir / "file", "old");
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    const std::string longest(255, 'l');
    struct TCase {
        std::string Name;
        bool Written;
        int Error;  // of a failure that raises; 0: none
    };
    const TCase cases[] = {
        {"new", true, 0},
        {"file", false, 0},
        {"folder", false, 0},
        {"dangling", false, 0},
        {longest, true, 0},
        {longest + "x", false, ENAMETOOLONG},
        {"missing/new", false, ENOENT},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name.substr(0, 20));
        const auto before = [&] {
            std::set<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(dir.path()))
                names.insert(e.path().filename().string());
            return names;
        }();
        std::string readBack;
        bool written = false;
        int error = 0;
        try {
            written = WriteNewFile(wide(c.Name), [&](TStream& s) {
                s.WriteBuffer(std::string("new bytes"));
                // What was written reads back before the file takes its name.
                s.Seek(0, soBeginning);
                readBack.resize(9);
                s.ReadBuffer(readBack.data(), 9);
            });
        } catch (const EFCreateError&) {
            error = GetLastError();
        }
        EXPECT_EQ(written, c.Written);
        EXPECT_EQ(error, c.Error);
        // The writer runs wherever a temporary file can be made.
        EXPECT_EQ(readBack, c.Error == ENOENT ? "" : "new bytes");
        std::set<std::string> after;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            after.insert(e.path().filename().string());
        if (c.Written) {
            EXPECT_EQ(vpltest::ReadFile(dir / c.Name), "new bytes");
            after.erase(c.Name);
        }
        EXPECT_EQ(after, before) << "a temporary file was left";
    }
    EXPECT_EQ(vpltest::ReadFile(dir / "file"), "old");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling"));

    // A failing writer leaves nothing.
    EXPECT_THROW(WriteNewFile(wide("thrown"), [](TStream&) { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "thrown"));

    // Renaming without the replace flag keeps an existing target; with it
    // the target is replaced.
    vpltest::WriteFile(dir / "a", "a");
    EXPECT_FALSE(MoveFileExW(wide("a"), wide("file"), 0));
    EXPECT_EQ(GetLastError(), EEXIST);
    EXPECT_EQ(vpltest::ReadFile(dir / "a"), "a");
    EXPECT_EQ(vpltest::ReadFile(dir / "file"), "old");
    EXPECT_FALSE(MoveFileExW(wide("a"), wide("dangling"), 0));
    EXPECT_TRUE(MoveFileExW(wide("a"), wide("b"), 0));
    EXPECT_EQ(vpltest::ReadFile(dir / "b"), "a");
    EXPECT_TRUE(MoveFileExW(wide("b"), wide("file"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(vpltest::ReadFile(dir / "file"), "a");

    // A replacing write that cannot be made says why.
    try {
        WriteFileReplacing(wide("missing/x"), [](TStream&) {});
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError&) {
        EXPECT_EQ(GetLastError(), ENOENT);
    }
}
