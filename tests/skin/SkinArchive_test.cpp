// The skin archive: the layout of every version, member look-up, the
// message for an older skin and the refusal of archives whose parts do not
// fit their data.
#include "skin/SkinArchive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/files/Stream.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"
#include "platform/ui/host/NullHost.h"
#include "tests/skin/SkinFixtures.h"

namespace velmo {
namespace {

using skintest::Container;
using skintest::PutInt32;
using skintest::SmallSkin;
using skintest::TMember;
using skintest::UnpackedArchive;

struct TLoad {
    bool Ok = false;
    int Boxes = 0;
    std::u16string BoxText;
};

// Loads Packed, answering any message box and recording its text.
TLoad LoadArchive(TSkinReader& Reader, const std::string& Packed) {
    TLoad Result;
    SetModalHandler([&](HWND Dlg) {
        ++Result.Boxes;
        HWND Text = GetDlgItem(Dlg, IDC_MESSAGEBOX_TEXT);
        if (Text) {
            std::u16string Buf(size_t(GetWindowTextLengthW(Text)) + 1, u'\0');
            Buf.resize(size_t(GetWindowTextW(Text, Buf.data(), int(Buf.size()))));
            Result.BoxText = Buf;
        }
        PostMessageW(Dlg, WM_COMMAND, IDOK, 0);
    });
    TMemoryStream S;
    S.WriteBuffer(Packed);
    Result.Ok = Reader.Loadfromstream(S);
    SetModalHandler(nullptr);
    return Result;
}

std::string MemberOf(TSkinReader& Reader, const std::u16string& Name) {
    TMemoryStream M;
    Reader.readfile(Name, M);
    EXPECT_EQ(M.Position(), 0);
    return M.Bytes();
}

class SkinArchive : public ::testing::Test {
protected:
    void SetUp() override {
        Host = std::make_shared<TNullHost>();
        Host->RealWaitMs = 20;
        SetWindowHost(Host);
    }
    void TearDown() override { SetModalHandler(nullptr); }
    std::shared_ptr<TNullHost> Host;
};

TEST_F(SkinArchive, LayoutVersionsLimits) {
    const std::vector<TMember> Skin = SmallSkin();
    // --- Every version: the version block is skipped, names are lower-cased,
    // members come back whole.
    for (int Version : {20000, 30000, 40000, 50000, 60000, 70000}) {
        TSkinReader Reader;
        const std::string Unpacked = UnpackedArchive(Version, Skin);
        const TLoad L = LoadArchive(Reader, Container(Unpacked));
        ASSERT_TRUE(L.Ok) << Version;
        EXPECT_EQ(L.Boxes, 0);
        EXPECT_EQ(Reader.header.Version, Version);
        ASSERT_EQ(Reader.Num, 3);
        EXPECT_EQ(Reader.Dir, (std::vector<std::u16string>{u"demo_frametop.bmp",
                                                           u"demo_buttons.bmp", u"demo.ini"}));
        for (size_t I = 0; I < Skin.size(); ++I) {
            EXPECT_EQ(Reader.sizes[I], int32_t(Skin[I].Body.size()));
            EXPECT_EQ(MemberOf(Reader, Reader.Dir[I]), Skin[I].Body) << Version;
        }
        TMemoryStream Ini;
        std::u16string Name;
        Reader.readIni(u".ini", Ini, Name);
        EXPECT_EQ(Name, u"demo.ini");
        EXPECT_EQ(Ini.Bytes(), Skin[2].Body);
        if (Version == 30000) {
            // The bodies start 272 + DirLen + 4n bytes in.
            const size_t DirLen = 17 + 16 + 8 + 3 * 2;
            EXPECT_EQ(Reader.header.DirLen, int32_t(DirLen));
            EXPECT_EQ(Reader.ms.Bytes(), Unpacked.substr(272 + DirLen + 4 * 3));
        }
    }

    // --- An older version shows the message and loads nothing.
    {
        TSkinReader Reader;
        ASSERT_TRUE(LoadArchive(Reader, Container(UnpackedArchive(20000, Skin))).Ok);
        const TLoad L = LoadArchive(Reader, Container(UnpackedArchive(10000, Skin)));
        EXPECT_FALSE(L.Ok);
        EXPECT_EQ(L.Boxes, 1);
        EXPECT_EQ(L.BoxText, u"This is Older Skin File\rPlease update to new version !");
        EXPECT_EQ(Reader.Num, 0);
        EXPECT_TRUE(Reader.Dir.empty());
        EXPECT_TRUE(MemberOf(Reader, u"demo.ini").empty());
    }

    // --- Look-up: a repeated name gives the first member, any case finds
    // it, an absent name gives nothing; names are Windows-1252.
    {
        std::vector<TMember> Members = Skin;
        Members.push_back({"DEMO_FRAMETOP.BMP", "second"});
        Members.push_back({"Caf\xC9.bmp", "accent"});
        TSkinReader Reader;
        ASSERT_TRUE(LoadArchive(Reader, Container(UnpackedArchive(20000, Members))).Ok);
        EXPECT_EQ(Reader.Num, 5);
        EXPECT_EQ(MemberOf(Reader, u"Demo_FrameTop.BMP"), Skin[0].Body);
        // Only ASCII letters are lower-cased.
        EXPECT_EQ(Reader.Dir[4], u"caf\u00C9.bmp");
        EXPECT_EQ(MemberOf(Reader, u"CAF\u00C9.BMP"), "accent");
        EXPECT_TRUE(MemberOf(Reader, u"demo_menu.bmp").empty());
        TMemoryStream M;
        std::u16string Name = u"unchanged";
        Reader.readIni(u".txt", M, Name);
        EXPECT_EQ(Name, u"unchanged");
        EXPECT_EQ(M.Size(), 0);
    }

    // --- Refusals: load False, no members, no message.
    {
        auto WithHeader = [](int32_t Version, int64_t DirLen, const std::string& Rest) {
            std::string U;
            PutInt32(U, Version);
            PutInt32(U, DirLen);
            PutInt32(U, 0);
            PutInt32(U, 0);
            return U + Rest;
        };
        std::string ManyNames, ManySizes;
        for (int I = 0; I < 1002; ++I) {
            ManyNames += "m" + std::to_string(I) + "\r\n";
            PutInt32(ManySizes, 0);
        }
        std::string NegativeSize;
        PutInt32(NegativeSize, -1);
        std::string TwoSizes;
        PutInt32(TwoSizes, 3);
        PutInt32(TwoSizes, 4);
        const std::string Good = Container(UnpackedArchive(20000, Skin));
        struct TCase {
            const char* What;
            std::string Packed;
        };
        const TCase Cases[] = {
            {"stream read past its end", Good.substr(0, Good.size() / 2)},
            {"length field cut", Good.substr(0, 3)},
            {"shorter than a header", Container("abc")},
            {"version block beyond the data",
             Container(WithHeader(30000, 0, std::string(100, 'x')))},
            {"directory beyond the data", Container(WithHeader(20000, 500, "a.bmp\r\n"))},
            {"negative directory length", Container(WithHeader(20000, -8, "a.bmp\r\n"))},
            {"sizes beyond the data", Container(WithHeader(20000, 7, "a.bmp\r\n"))},
            {"1,002 members",
             Container(WithHeader(20000, int64_t(ManyNames.size()), ManyNames + ManySizes))},
            {"negative size", Container(WithHeader(20000, 7, "a.bmp\r\n" + NegativeSize))},
            {"sizes past the body",
             Container(WithHeader(20000, 14, "a.bmp\r\nb.bmp\r\n" + TwoSizes + "abcdef"))},
        };
        for (const TCase& C : Cases) {
            TSkinReader Reader;
            ASSERT_TRUE(LoadArchive(Reader, Good).Ok);
            const TLoad L = LoadArchive(Reader, C.Packed);
            EXPECT_FALSE(L.Ok) << C.What;
            EXPECT_EQ(L.Boxes, 0) << C.What;
            EXPECT_EQ(Reader.Num, 0) << C.What;
            EXPECT_TRUE(Reader.Dir.empty()) << C.What;
            EXPECT_EQ(Reader.ms.Size(), 0) << C.What;
            EXPECT_TRUE(MemberOf(Reader, u"demo.ini").empty()) << C.What;
        }
        // 1,001 members and sizes that fill the body exactly are accepted.
        std::string Names, Sizes;
        for (int I = 0; I < 1001; ++I) {
            Names += "m" + std::to_string(I) + "\r\n";
            PutInt32(Sizes, 1);
        }
        TSkinReader Reader;
        EXPECT_TRUE(
            LoadArchive(Reader, Container(WithHeader(20000, int64_t(Names.size()),
                                                     Names + Sizes + std::string(1001, 'b'))))
                .Ok);
        EXPECT_EQ(Reader.Num, 1001);
        EXPECT_EQ(MemberOf(Reader, u"m1000"), "b");
    }

    // --- Files: a missing file gives False.
    {
        TSkinReader Reader;
        EXPECT_FALSE(Reader.loadfromfile(u"/nonexistent/skin.skn"));
    }
}

}  // namespace
}  // namespace velmo
