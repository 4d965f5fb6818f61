// The program's main window with the skin as the program runs it: the skin
// classes registered, the skin component read from the window's stored
// form, the window skinned at its first activation; and the same window
// drawn the system's way when nobody registered the classes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/MainWindow.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinComponent.h"
#include "skin/SkinData.h"
#include "skin/SkinForm.h"
#include "skin/SkinImageUtil.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "tests/app/MainWindowChecks.h"

namespace velmo::mainwinskintest {

// The program's start and end of the skinning layer around the window.
// At its end the main window must have been skinned, or the shared checks
// would have run on the system's window.
inline app::mainwintest::TWindowLife Skinned() {
    return {[] {
                StartSkinning();
                RegisterSkinClasses();
            },
            [] {
                ASSERT_NE(SkinManager, nullptr);
                bool Found = false;
                for (const auto& R : SkinManager->Forms())
                    if (TWndSkinForm* F = R.Get(); F && dynamic_cast<app::TForm_main*>(F->FForm))
                        Found = true;
                EXPECT_TRUE(Found) << "the main window has no form skinner";
                ShutdownSkinning();
            },
            true,
            // The skin paints the pages in its face colour.
            [](app::TForm_main& F) -> COLORREF {
                auto* Skin = dynamic_cast<TSkinData*>(F.SkinData1);
                return Skin ? ResolveSkinColor(Skin->Colors[3]) : GetSysColor(COLOR_BTNFACE);
            }};
}

class TFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetWindowHost(Host);
        // The skinned window's repeating timer must not keep the queue from
        // draining.
        Host->SetIdleAdvancesClock(false);
        FreeSkinManager();
    }
    void TearDown() override {
        // Skinning ends before the form goes, as in the program.
        ShutdownSkinning();
        Form.reset();
        UnRegisterSkinClasses();
        // The next tests find the component unit's look-ups as at start-up.
        ReloadSkinUser32();
        SetWindowHost(std::make_shared<TNullHost>());
    }
    void Run() { vcl::Application()->ProcessMessages(); }

    std::shared_ptr<TNullHost> Host = std::make_shared<TNullHost>();
    std::unique_ptr<app::TForm_main> Form;
};

}  // namespace velmo::mainwinskintest

class MainWindow : public velmo::mainwinskintest::TFixture {};

namespace velmo {

TEST_F(MainWindow, SkinnedAndPlain) {
    // --- Registered: the skin component loads with the form --------------------------
    StartSkinning();
    RegisterSkinClasses();
    Form = std::make_unique<app::TForm_main>(nullptr);
    auto* Skin = dynamic_cast<TSkinData*>(Form->SkinData1);
    ASSERT_NE(Skin, nullptr);
    EXPECT_EQ(Form->FindComponent(u"SkinData1"), Skin);
    EXPECT_EQ(Skin->Owner(), Form.get());
    // The stored values (Active stays on only with a skin that parsed).
    EXPECT_FALSE(Skin->Empty);
    EXPECT_TRUE(Skin->Active());
    EXPECT_EQ(Skin->DisableTag(), 99);
    TSkinControlTypes Kinds = TSkinControlTypes::All();
    Kinds.Exclude(xcMenuItem);
    Kinds.Exclude(xcFastReport);
    ASSERT_NE(pGetScrollBarInfo, nullptr);
    EXPECT_EQ(Skin->SkinControls(), Kinds);
    // No caption-button hints on the main window.
    EXPECT_EQ(Skin->Options(), (TSkinOptions{xoPreview, xoToolbarBK}));
    EXPECT_EQ(Skin->SkinFormtype(), sfMainform);
    EXPECT_TRUE(Skin->MenuUpdate());
    EXPECT_FALSE(Skin->MenuMerge());
    // The stored skin is our built-in archive, byte for byte.
    const auto Archive = OwnSkinArchive();
    ASSERT_FALSE(Archive.empty());
    ASSERT_EQ(Skin->data->Size(), int64_t(Archive.size()));
    EXPECT_EQ(std::memcmp(Skin->data->Memory(), Archive.data(), Archive.size()), 0);
    // The component made the manager and is its main skin; nothing is
    // skinned before the window is first activated.
    ASSERT_NE(SkinManager, nullptr);
    EXPECT_EQ(SkinManager->MainData, Skin);
    EXPECT_TRUE(SkinManager->active);
    EXPECT_EQ(SkinManager->state, 0);
    const HWND Wnd = Form->Handle();
    const LONG_PTR Proc = GetWindowLongPtrW(Wnd, GWL_WNDPROC);
    EXPECT_EQ(SkinManager->FindForm(Wnd), nullptr);

    // --- The first activation skins it ------------------------------------------------
    Form->Show();
    RECT Shown;
    ASSERT_TRUE(GetWindowRect(Wnd, &Shown));
    Run();
    EXPECT_EQ(SkinManager->state, 1);
    TWndSkinForm* Skinner = SkinManager->FindForm(Wnd);
    ASSERT_NE(Skinner, nullptr);
    EXPECT_EQ(Skinner->fsd, Skin);
    EXPECT_EQ(Skinner->FForm, Form.get());
    const TSkinRef<TWndSkinForm> SkinnerRef(Skinner);
    // Centred when shown, and kept there; the client keeps its size.
    EXPECT_EQ(Shown.left, (1280 - (Shown.right - Shown.left)) / 2);
    EXPECT_EQ(Shown.top, (1024 - (Shown.bottom - Shown.top)) / 2);
    RECT Now;
    ASSERT_TRUE(GetWindowRect(Wnd, &Now));
    EXPECT_EQ(Now.left, Shown.left);
    EXPECT_EQ(Now.top, Shown.top);
    RECT Client;
    ASSERT_TRUE(GetClientRect(Wnd, &Client));
    EXPECT_EQ(Client.right - Client.left, 713);
    EXPECT_EQ(Client.bottom - Client.top, 474);

    // The program's end: the skinner goes and the window keeps its own
    // procedure, before the form is destroyed.
    ShutdownSkinning();
    EXPECT_EQ(SkinManager, nullptr);
    EXPECT_EQ(SkinnerRef.Get(), nullptr);
    EXPECT_TRUE(IsWindow(Wnd));
    EXPECT_EQ(GetWindowLongPtrW(Wnd, GWL_WNDPROC), Proc);
    Form.reset();

    // --- Unregistered: the entry is skipped, the window is the system's -----------
    UnRegisterSkinClasses();
    StartSkinning();
    Form = std::make_unique<app::TForm_main>(nullptr);
    EXPECT_EQ(Form->SkinData1, nullptr);
    EXPECT_EQ(Form->FindComponent(u"SkinData1"), nullptr);
    // The rest of the table still loads.
    ASSERT_NE(Form->SaveDialog1, nullptr);
    EXPECT_EQ(Form->SaveDialog1->Filter(), u"*.pdf|*.pdf");
    Form->Show();
    Run();
    EXPECT_EQ(SkinManager, nullptr);
    EXPECT_EQ(Form->ClientWidth(), 713);
    EXPECT_EQ(Form->ClientHeight(), 474);
}

// The application's own checks of the window hold with the skin on.
TEST_F(MainWindow, SkinnedBuildsFromItsStoredFormOnWelcomePage) {
    app::mainwintest::CheckBuildsFromItsStoredFormOnWelcomePage(mainwinskintest::Skinned());
}

TEST_F(MainWindow, SkinnedLayoutPagesAndCredit) {
    app::mainwintest::CheckLayoutPagesAndCredit(mainwinskintest::Skinned());
}

TEST_F(MainWindow, SkinnedDropOnPdfPage) {
    app::mainwintest::CheckDropOnPdfPage(mainwinskintest::Skinned());
}

}  // namespace velmo
