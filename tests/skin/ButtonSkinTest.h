// The fixture the button, speed-button and media-player skinner tests
// share: a null host, the button skinners registered, a form to put
// controls on, and a skin whose button image is five flat cells, so a
// painted pixel names the cell drawn.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/components/Forms.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinButtons.h"
#include "skin/SkinData.h"

namespace velmo::buttontest {

// The five button cells, each one flat colour (none the transparent key).
constexpr TColor kCell[5] = {0x203040, 0x40A040, 0x909090, 0x30C0F0, 0xA05020};
constexpr TColor kFace = 0xC8D0D4;

// A skin whose button image is five flat cells without margins; with
// FirstCellKey the first cell is the transparent key and the skin says so.
inline std::unique_ptr<TSkinData> CellSkin(bool FirstCellKey = false) {
    auto D = std::make_unique<TSkinData>(nullptr);
    D->Colors[3] = kFace;
    D->Colors[4] = 0x000000;
    D->Button = std::make_unique<TDataSkinButton>(u"Button");
    D->Button->frame = 5;
    D->Button->Map = TBitmap(5 * 6, 6, pf24bit);
    for (int C = 0; C < 5; ++C)
        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 6; ++X)
                D->Button->Map.SetPixel(C * 6 + X, Y,
                                        C == 0 && FirstCellKey ? TColor(0xFF00FF) : kCell[C]);
    D->Button->trans = FirstCellKey ? 1 : 0;
    return D;
}

// Dispatches what is queued, bounded so a message that queues another
// cannot keep a test here.
inline void DrainQueue() {
    MSG M;
    for (int N = 0; N < 1000 && PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE); ++N)
        DispatchMessageW(&M);
}

class TButtonSkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        Host = std::make_shared<TNullHost>();
        SetWindowHost(Host);
        RegisterButtonSkinners();
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBounds(100, 100, 400, 300);
        Data = CellSkin();
    }
    void TearDown() override {
        Form.reset();
        Data.reset();
        SetWindowHost(std::make_shared<TNullHost>());
    }

    std::shared_ptr<TNullHost> Host;
    std::unique_ptr<vcl::TForm> Form;
    std::unique_ptr<TSkinData> Data;
};

}  // namespace velmo::buttontest
