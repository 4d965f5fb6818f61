// The fixture the edit, combo box and scroll-bar skinner tests share: a
// null host whose clock stands still while idle, the skin layer started
// with those skinners registered, and our built-in skin to skin with.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/components/Forms.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinComponent.h"
#include "skin/SkinDraw.h"
#include "skin/SkinEditCombo.h"
#include "tests/skin/ControlSkinTestSupport.h"

namespace velmo::controlskintest {

class TEditComboSkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        Host = std::make_shared<TNullHost>();
        Host->RealWaitMs = 20;
        // The skinned window's repeating timer must not keep the queue from
        // draining.
        Host->SetIdleAdvancesClock(false);
        SetWindowHost(Host);
        FreeSkinManager();
        StartSkinDraw();
        RegisterEditComboSkinners();
        Data = OwnSkinData();
        ASSERT_FALSE(Data->Empty);
    }
    // A test's forms go before this runs: their skinners still use the
    // skin and the registered classes.
    void TearDown() override {
        Data.reset();
        for (const char* N :
             {"TSkinScrollbar", "TSkinListView", "TSkinScrollbarH", "TSkinScControl",
              "TComboxScrollBar", "TSkinEdit", "TSkinComBox", "TSkinDateTime"})
            UnRegisterSkinControl(N);
        StopSkinDraw();
        FreeSkinManager();
        SetWindowHost(std::make_shared<TNullHost>());
    }
    void Run() { vcl::Application()->ProcessMessages(); }

    std::shared_ptr<TNullHost> Host;
    std::unique_ptr<TSkinData> Data;
};

}  // namespace velmo::controlskintest
