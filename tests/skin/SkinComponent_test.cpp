// The skin component streamed in a form: its skin stream, what its loading
// step does to the manager and to its options, the look-ups through
// "user32.dll", reloading, the hint and the form-skin decision, and skins
// whose data cannot be trusted.
#include "skin/SkinComponent.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/WideFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Icons.h"
#include "platform/ui/User32Module.h"
#include "platform/ui/Window.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinManager.h"
#include "skin/SkinStore.h"
#include "tests/skin/SkinFixtures.h"

namespace velmo {
namespace {

using skintest::Container;
using skintest::PutInt32;
using skintest::TMember;
using skintest::UnpackedArchive;

// A 24-bit BMP file of W x H in one colour.
std::string BmpFile(int W, int H, TColor Colour) {
    TBitmap B(W, H, pf24bit);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) B.SetPixel(X, Y, Colour);
    TMemoryStream M;
    B.SaveToStream(M);
    return M.Bytes();
}

// A packed skin whose top frame image is W pixels wide (2 frames).
std::string PackedSkin(int TopWidth, const std::string& TopBody = "") {
    const std::string Ini =
        "[Personality]\r\nTop=demo_top.bmp\r\nTopFrame=2\r\n"
        "[TitlebarSkin]\r\nSkinName=Demo\r\n";
    return Container(UnpackedArchive(
        20000, {{"demo_top.bmp", TopBody.empty() ? BmpFile(TopWidth, 20, RGB(10, 20, 30)) : TopBody},
                {"demo.ini", Ini}}));
}

// The skin stream's stored value: its length, then the packed skin.
std::vector<uint8_t> StreamValue(const std::string& Packed, int64_t StatedLength = -1) {
    std::string V;
    PutInt32(V, StatedLength < 0 ? int64_t(Packed.size()) : StatedLength);
    V += Packed;
    return {V.begin(), V.end()};
}

int TopWidth(const TSkinData& D) { return D.border[3] ? D.border[3]->Map.Width() : -1; }

// Records what the skin's TrackMouseEvent was asked.
TRACKMOUSEEVENT LastTrack;
int TrackCalls = 0;
BOOL RecordTrack(TRACKMOUSEEVENT* T) {
    LastTrack = *T;
    ++TrackCalls;
    return TRUE;
}

// A stream that claims more bytes than any skin and holds none.
class THugeStream : public TStream {
public:
    int64_t Read(void* Buffer, int64_t Count) override {
        ++Reads;
        std::memset(Buffer, 0, size_t(Count));
        return Count;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        FPos = Origin == soBeginning ? Offset : Origin == soEnd ? Size + Offset : FPos + Offset;
        return FPos;
    }
    int64_t GetSize() override { return Size; }
    int64_t Size = MaxPackedSkinSize + 1;
    int Reads = 0;

private:
    int64_t FPos = 0;
};

class SkinComponent : public ::testing::Test {
protected:
    void SetUp() override {
        Host = std::make_shared<TNullHost>();
        Host->RealWaitMs = 20;
        SetWindowHost(Host);
        FreeSkinManager();
        SetModalHandler([this](HWND Dlg) {
            ++Boxes;
            PostMessageW(Dlg, WM_COMMAND, IDOK, 0);
        });
    }
    void TearDown() override {
        FreeSkinManager();
        UnregisterModule(u"user32.dll");
        ReloadSkinUser32();
        SetModalHandler(nullptr);
    }

    // A form holding one skin component read from a stored table.
    struct TStoredSkin {
        std::unique_ptr<vcl::TForm> Form;
        TSkinData* Data = nullptr;
        std::vector<vcl::TComponent*> Made;
    };
    TStoredSkin Stream(std::vector<vcl::TStoredComponent> Table) {
        TStoredSkin S;
        S.Form = std::make_unique<vcl::TForm>(nullptr);
        S.Made = vcl::ReadStoredComponents(*S.Form, Table);
        for (vcl::TComponent* C : S.Made)
            if (auto* D = dynamic_cast<TSkinData*>(C); D && !S.Data) S.Data = D;
        return S;
    }
    static vcl::TStoredComponent SkinEntry(
        std::u16string Name, std::vector<std::pair<std::string, std::u16string>> Props,
        const std::vector<uint8_t>* Stream) {
        vcl::TStoredComponent E;
        E.Create = [](vcl::TComponent* Root) -> vcl::TComponent* { return new TSkinData(Root); };
        E.Name = std::move(Name);
        E.Properties = std::move(Props);
        if (Stream) E.Binary.push_back({"SkinStream", std::span<const uint8_t>(*Stream)});
        return E;
    }

    std::shared_ptr<TNullHost> Host;
    int Boxes = 0;
};

TEST_F(SkinComponent, StreamLoadedServices) {
    const std::string Skin60 = PackedSkin(60);
    const std::string Skin80 = PackedSkin(80);
    const std::vector<uint8_t> Good = StreamValue(Skin60);

    // --- Active with an empty or absent skin stream ends switched off --------------------
    {
        const std::vector<uint8_t> Zero = StreamValue("", 0);
        const std::vector<uint8_t> Negative = StreamValue("", -5);
        for (const std::vector<uint8_t>* V : {&Zero, &Negative, (const std::vector<uint8_t>*)nullptr}) {
            TStoredSkin S = Stream({SkinEntry(u"SkinData1", {{"Active", u"True"}}, V)});
            ASSERT_NE(S.Data, nullptr);
            EXPECT_TRUE(S.Data->Empty);
            EXPECT_FALSE(S.Data->Active());
        }
        FreeSkinManager();
    }

    // --- A good stream: parsed while streaming; Loaded makes one manager ---------------------
    {
        TStoredSkin S = Stream({SkinEntry(u"SkinData1", {{"Active", u"True"}}, &Good),
                                SkinEntry(u"SkinData2", {{"SkinFormtype", u"sfDialog"}}, nullptr)});
        ASSERT_EQ(S.Made.size(), 2u);
        auto* Main = S.Data;
        auto* Dialog = dynamic_cast<TSkinData*>(S.Made[1]);
        EXPECT_FALSE(Main->Empty);
        EXPECT_TRUE(Main->Active());
        EXPECT_EQ(TopWidth(*Main), 60);
        EXPECT_EQ(Main->SkinName, u"Demo");
        EXPECT_EQ(Boxes, 0);
        ASSERT_NE(SkinManager, nullptr);
        TSkinManage* M = SkinManager;
        EXPECT_EQ(*M->Dlist, (std::vector<TSkinData*>{Main, Dialog}));
        EXPECT_EQ(M->MainData, Main);
        EXPECT_NE(CBTHook, nullptr);
        // The main component's install, before any activation, only
        // switches skinning on; the dialog's component counts one state up.
        EXPECT_TRUE(M->active);
        EXPECT_EQ(M->state, 1);
        EXPECT_FALSE(M->Timer->Enabled());
        EXPECT_NE(Main->CaptionFont, nullptr);
        // The application has no icon: the component's stays empty.
        EXPECT_TRUE(Main->SysIcon.Empty());
        // With one, the small icon over magenta.
        HICON Own = static_cast<HICON>(CopyImage(
            LoadIconW(nullptr, MAKEINTRESOURCEW(IDI_APPLICATION)), IMAGE_ICON, 0, 0, 0));
        ASSERT_NE(Own, nullptr);
        vcl::Application()->Icon().SetHandle(Own);
        Main->GetAppIcon();
        vcl::Application()->Icon().SetHandle(nullptr);
        ASSERT_EQ(Main->SysIcon.Width(), GetSystemMetrics(SM_CXSMICON));
        ASSERT_EQ(Main->SysIcon.Height(), GetSystemMetrics(SM_CYSMICON));
        int Drawn = 0;
        for (int Y = 0; Y < Main->SysIcon.Height(); ++Y)
            for (int X = 0; X < Main->SysIcon.Width(); ++X)
                Drawn += Main->SysIcon.GetPixel(X, Y) != RGB(255, 0, 255);
        EXPECT_GT(Drawn, 0);

        // A second form reuses the manager.
        TStoredSkin S2 = Stream({SkinEntry(u"SkinData1", {}, &Good)});
        EXPECT_EQ(SkinManager, M);
        EXPECT_EQ(M->Dlist->size(), 3u);
        EXPECT_EQ(M->MainData, Main);
        // A component that is freed leaves the manager's lists.
        S.Form.reset();
        EXPECT_EQ(*M->Dlist, (std::vector<TSkinData*>{S2.Data}));
        EXPECT_EQ(M->MainData, nullptr);
        S2.Form.reset();
        EXPECT_TRUE(M->Dlist->empty());
        FreeSkinManager();
        EXPECT_EQ(CBTHook, nullptr);
        EXPECT_TRUE(HookClosed);
    }

    // --- The menu rule and set properties as text ---------------------------------------------
    {
        struct TCase {
            const char16_t* Controls;
            const char* After;
        };
        const TCase Cases[] = {
            {u"[xcMainMenu,xcMenuItem,xcSystemMenu]", "[xcMainMenu,xcSystemMenu]"},
            {u"[xcMenuItem,xcSystemMenu]", "[xcMenuItem]"},
            {u"[xcScrollbar, xcMenuItem]", "[xcScrollbar,xcMenuItem]"},
        };
        for (const TCase& C : Cases) {
            SCOPED_TRACE(vcl::NarrowAscii(C.Controls));
            TStoredSkin S = Stream({SkinEntry(
                u"SkinData1",
                {{"SkinControls", C.Controls}, {"Options", u"[xoPreview,xoToolbarBK]"}}, &Good)});
            EXPECT_EQ(vcl::GetSetPropByName(S.Data, "SkinControls"), C.After);
            EXPECT_EQ(vcl::GetSetPropByName(S.Data, "Options"), "[xoPreview,xoToolbarBK]");
            EXPECT_FALSE(S.Data->Options().Contains(xoCaptionButtonHint));
        }
        // A text naming something that is no option changes nothing.
        TSkinData D(nullptr);
        const std::string Before = vcl::GetSetPropByName(&D, "Options");
        EXPECT_FALSE(vcl::SetPropByName(&D, "Options", u"[xoPreview,xoNothing]"));
        EXPECT_EQ(vcl::GetSetPropByName(&D, "Options"), Before);

        // Written: the properties as text and the skin stream as streamed;
        // read back, the same skin.
        TStoredSkin S = Stream({SkinEntry(u"SkinData1", {{"SkinControls", u"[xcButton]"}}, &Good)});
        vcl::TWrittenObject W = vcl::WriteStoredObject(*S.Data);
        std::u16string Controls;
        for (const auto& [N, V] : W.Properties)
            if (N == "SkinControls") Controls = V;
        EXPECT_EQ(Controls, u"[xcButton]");
        ASSERT_EQ(W.Binary.size(), 1u);
        EXPECT_EQ(W.Binary[0].first, "SkinStream");
        EXPECT_EQ(W.Binary[0].second, Good);
        vcl::TStoredComponent Back = SkinEntry(u"SkinData1", W.Properties, &W.Binary[0].second);
        Back.Properties.erase(std::remove_if(Back.Properties.begin(), Back.Properties.end(),
                                             [](const auto& P) { return P.first == "Name"; }),
                              Back.Properties.end());
        TStoredSkin R = Stream({Back});
        EXPECT_FALSE(R.Data->Empty);
        EXPECT_EQ(TopWidth(*R.Data), 60);
        EXPECT_EQ(R.Data->SkinControls(), S.Data->SkinControls());
        FreeSkinManager();
    }

    // --- "user32.dll" without GetScrollBarInfo; TrackMouseLeave ----------------------------
    {
        UnregisterModule(u"user32.dll");
        ASSERT_TRUE(RegisterModule(u"user32.dll",
                                   {{"TrackMouseEvent", reinterpret_cast<FARPROC>(&RecordTrack)}}));
        ReloadSkinUser32();
        EXPECT_EQ(pGetScrollBarInfo, nullptr);
        TStoredSkin S = Stream({SkinEntry(u"SkinData1", {{"SkinControls", u"[xcScrollbar,xcButton]"}}, &Good)});
        EXPECT_FALSE(S.Data->SkinControls().Contains(xcScrollbar));
        EXPECT_TRUE(S.Data->SkinControls().Contains(xcButton));
        SCROLLBARINFO Info;
        EXPECT_FALSE(S.Data->GetScrollBarInfo(S.Form->Handle(), OBJID_VSCROLL, Info));
        TrackCalls = 0;
        TrackMouseLeave(S.Form->Handle());
        ASSERT_EQ(TrackCalls, 1);
        EXPECT_EQ(LastTrack.cbSize, sizeof(TRACKMOUSEEVENT));  // the platform refuses another size
        EXPECT_EQ(LastTrack.dwFlags, TME_LEAVE);
        EXPECT_EQ(LastTrack.hwndTrack, S.Form->Handle());
        S.Form.reset();

        // Neither entry: nothing is tracked.
        UnregisterModule(u"user32.dll");
        ASSERT_TRUE(RegisterModule(u"user32.dll", {{"Other", reinterpret_cast<FARPROC>(&RecordTrack)}}));
        ReloadSkinUser32();
        TrackMouseLeave(nullptr);
        EXPECT_EQ(TrackCalls, 1);

        // The program's own module has both; scroll-bar skinning stays.
        UnregisterModule(u"user32.dll");
        ReloadSkinUser32();
        EXPECT_NE(pGetScrollBarInfo, nullptr);
        EXPECT_NE(pTrackMouseEvent, nullptr);
        TStoredSkin S2 = Stream({SkinEntry(u"SkinData1", {{"SkinControls", u"[xcScrollbar]"}}, &Good)});
        EXPECT_TRUE(S2.Data->SkinControls().Contains(xcScrollbar));
        FreeSkinManager();
    }

    // --- The form-skin decision ------------------------------------------------------------------
    {
        TSkinData D(nullptr);
        struct TCase {
            const char16_t* Class;
            bool FastReport;
            bool Skinned;
        };
        const TCase Cases[] = {
            {u"SysMonthCal32", false, false}, {u"sysmonthcal32", false, true},
            {u"TfrDesigner", false, true},     {u"TfrDesigner", true, false},
            {u"TFRDesigner", true, true},      {u"TForm1", true, true},
        };
        for (const TCase& C : Cases) {
            SCOPED_TRACE(vcl::NarrowAscii(C.Class));
            TSkinControlTypes T = D.SkinControls();
            if (C.FastReport)
                T.Include(xcFastReport);
            else
                T.Exclude(xcFastReport);
            D.SetSkinControls(T);
            bool Doskin = true;
            D.DoFormSkin(reinterpret_cast<HWND>(0x1234), C.Class, Doskin);
            EXPECT_EQ(Doskin, C.Skinned);
            EXPECT_EQ(D.formhwnd, reinterpret_cast<HWND>(0x1234));
        }
        // An assigned handler alone decides.
        std::u16string Asked;
        D.fOnFormSkin = [&](vcl::TObject* Sender, const std::u16string& Name, bool& Doskin) {
            EXPECT_EQ(Sender, &D);
            Asked = Name;
        };
        bool Doskin = true;
        D.DoFormSkin(nullptr, u"SysMonthCal32", Doskin);
        EXPECT_TRUE(Doskin);
        EXPECT_EQ(Asked, u"SysMonthCal32");
    }

    // --- The caption-button hint -----------------------------------------------------------------
    {
        TSkinData D(nullptr);
        ASSERT_TRUE(D.Options().Contains(xoCaptionButtonHint));
        D.ActivateHint(RECT{100, 50, 120, 70}, u"Close");
        ASSERT_TRUE(D.IsHint());
        HWND Hint = D.fhintwindow->Handle();
        EXPECT_TRUE(IsWindowVisible(Hint));
        RECT First;
        GetWindowRect(Hint, &First);
        EXPECT_EQ(First.left, 100);
        EXPECT_EQ(First.top, 50);
        D.ActivateHint(RECT{300, 200, 320, 220}, u"Minimise");  // one hint at a time
        RECT Second;
        GetWindowRect(Hint, &Second);
        EXPECT_EQ(Second.left, 100);
        D.HideHint();
        EXPECT_FALSE(D.IsHint());
        EXPECT_FALSE(IsWindowVisible(Hint));
        D.ActivateHint(RECT{300, 200, 320, 220}, u"Minimise");
        EXPECT_TRUE(D.IsHint());
        EXPECT_TRUE(IsWindowVisible(D.fhintwindow->Handle()));
        GetWindowRect(D.fhintwindow->Handle(), &Second);
        EXPECT_EQ(Second.left, 300);
        D.HideHint();
        // Without the option nothing shows.
        TSkinOptions O = D.Options();
        O.Exclude(xoCaptionButtonHint);
        D.SetOptions(O);
        D.ActivateHint(RECT{0, 0, 10, 10}, u"Close");
        EXPECT_FALSE(D.IsHint());
    }

    // --- Reloading: stream, file, store ------------------------------------------------------------
    {
        const std::vector<uint8_t> Item0Data(Skin80.begin(), Skin80.end());
        const std::vector<uint8_t> NoData;
        vcl::TStoredComponent StoreEntry;
        StoreEntry.Create = [](vcl::TComponent* Root) -> vcl::TComponent* {
            return new TSkinStore(Root);
        };
        StoreEntry.Name = u"SkinStore1";
        StoreEntry.Collections.push_back(
            {"Store",
             {{{}, {{"DataStream", std::span<const uint8_t>(Item0Data)}}},
              {{}, {{"DataStream", std::span<const uint8_t>(NoData)}}}}});
        TStoredSkin S = Stream({StoreEntry, SkinEntry(u"SkinData1", {{"Active", u"True"}}, &Good)});
        TSkinData& D = *S.Data;
        auto* Store = dynamic_cast<TSkinStore*>(S.Made[0]);
        ASSERT_NE(Store, nullptr);
        ASSERT_EQ(Store->Store()->Count(), 2);
        EXPECT_EQ(Store->Store()->Items(0)->Name(), u"SkinItem0");
        EXPECT_EQ(Store->Store()->Items(1)->Name(), u"SkinItem1");
        EXPECT_EQ(Store->Store()->Items(1)->DataSize(), 0);
        try {
            Store->Store()->Items(1)->SetName(u"SkinItem0");
            ADD_FAILURE() << "a duplicate name was taken";
        } catch (const ESkinStoreError& E) {
            EXPECT_STREQ(E.what(), "The name SkinItem0 is already used.");
        }
        EXPECT_EQ(TopWidth(D), 60);

        // Once running, a reload asks the manager for the skin-changed
        // action, which tells the component's listeners once it has run.
        SkinManager->state = 1;
        int Changed = 0;
        D.fOnSkinChanged = [&](vcl::TObject* Sender) {
            EXPECT_EQ(Sender, &D);
            ++Changed;
        };
        TMemoryStream M;
        M.WriteBuffer(Skin80);  // left at its end: the stream is read from its start
        D.LoadFromStream(M);
        EXPECT_FALSE(D.Empty);
        EXPECT_EQ(TopWidth(D), 80);
        EXPECT_EQ(SkinManager->action, 3);
        EXPECT_EQ(SkinManager->UpdateData, &D);
        EXPECT_TRUE(SkinManager->Timer->Enabled());
        SkinManager->DoTimer();
        EXPECT_EQ(Changed, 1);
        EXPECT_EQ(SkinManager->UpdateData, nullptr);
        EXPECT_FALSE(SkinManager->Timer->Enabled());

        const auto Dir = std::filesystem::temp_directory_path() /
                         ("skincomponent-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir);
        const auto File = Dir / "sixty.skn";
        std::ofstream(File, std::ios::binary) << Skin60;
        const std::u16string FileName = FileSystemNameToWide(File.string());
        EXPECT_TRUE(vcl::SetPropByName(&D, "SkinFile", FileName));
        EXPECT_FALSE(D.Empty);
        EXPECT_EQ(TopWidth(D), 60);
        EXPECT_EQ(D.SkinFile(), FileName);

        // The store: index = count changes nothing; an item loads.
        D.LoadFromCollection(Store, 2);
        D.LoadFromCollection(nullptr, 0);
        EXPECT_FALSE(D.Empty);
        EXPECT_EQ(TopWidth(D), 60);
        D.LoadFromCollection(Store, 0);
        EXPECT_FALSE(D.Empty);
        EXPECT_EQ(TopWidth(D), 80);
        // The empty item gives no skin.
        D.LoadFromCollection(Store, 1);
        EXPECT_TRUE(D.Empty);

        // A missing file gives no skin; the name is kept.
        D.LoadFromFile(FileName + u".missing");
        EXPECT_TRUE(D.Empty);
        EXPECT_EQ(D.SkinFile(), FileName + u".missing");

        // A file or stream larger than any skin is not read at all.
        const auto Big = Dir / "big.skn";
        {
            std::ofstream(Big, std::ios::binary) << Skin60;
        }
        std::filesystem::resize_file(Big, uintmax_t(MaxPackedSkinSize) + 1);
        D.LoadFromFile(FileName);
        ASSERT_FALSE(D.Empty);
        D.LoadFromFile(FileSystemNameToWide(Big.string()));
        EXPECT_TRUE(D.Empty);
        EXPECT_EQ(D.data->Size(), 0);
        THugeStream Huge;
        D.LoadFromStream(Huge);
        EXPECT_TRUE(D.Empty);
        EXPECT_EQ(Huge.Reads, 0);
        std::filesystem::remove_all(Dir);
        EXPECT_EQ(Boxes, 0);
        FreeSkinManager();
    }
}

TEST_F(SkinComponent, UntrustedSkinData) {
    const std::string Skin = PackedSkin(60);
    // A stated length beyond the bytes there, or beyond any skin: no skin,
    // and the components after it are still read and loaded.
    struct TCase {
        const char* What;
        std::vector<uint8_t> Value;
    };
    const std::vector<uint8_t> Whole = StreamValue(Skin);
    std::vector<uint8_t> Short = Whole;
    Short.resize(Whole.size() - 1);
    // Damaged member: the frame image named by the INI is no BMP.
    const std::string BadBmp = PackedSkin(0, std::string("BM") + std::string(60, '\x07'));
    // Damaged packing: the container's own length is larger than its stream.
    std::string BadPack = Skin;
    BadPack[1] = char(0x7F);
    const TCase Cases[] = {
        {"stream shorter than its length", Short},
        {"length beyond any skin", StreamValue(Skin, MaxPackedSkinSize + 1)},
        {"length 0x7FFFFFFF", StreamValue(Skin, 0x7FFFFFFF)},
        {"length field cut short", {5, 0}},
        {"damaged image member", StreamValue(BadBmp)},
        {"damaged container", StreamValue(BadPack)},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TStoredSkin S = Stream({SkinEntry(u"SkinData1", {{"Active", u"True"}}, &C.Value),
                                SkinEntry(u"SkinData2", {}, &Whole)});
        ASSERT_EQ(S.Made.size(), 2u);
        EXPECT_TRUE(S.Data->Empty);
        EXPECT_FALSE(S.Data->Active());
        auto* Next = dynamic_cast<TSkinData*>(S.Made[1]);
        EXPECT_FALSE(Next->Empty);
        EXPECT_EQ(SkinManager->Dlist->size(), 2u);
        S.Form.reset();
        FreeSkinManager();
    }
    // The load itself: a damaged member is caught, the archive accepted.
    TSkinData D(nullptr);
    D.data->WriteBuffer(BadBmp);
    EXPECT_FALSE(D.LoadSkin());
    EXPECT_TRUE(D.Empty);
    D.data->Clear();
    D.data->WriteBuffer(Skin);
    EXPECT_TRUE(D.LoadSkin());
    EXPECT_FALSE(D.Empty);
    EXPECT_EQ(D.reader, nullptr);  // the scratch objects are gone after the load
    EXPECT_EQ(D.ini, nullptr);
    EXPECT_EQ(Boxes, 0);
}

}  // namespace
}  // namespace velmo
