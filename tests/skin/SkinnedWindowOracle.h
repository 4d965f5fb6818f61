// What the tests of the skinned main window on a private X server share:
// the skinning layer around a test, the window shown in this process on the
// SDL host and found on the server, the pointer driven with xdotool, and
// grabs compared with what the layer drew.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/MainWindow.h"
#include "platform/ui/host/NullHost.h"
#include "platform/ui/host/SdlHost.h"
#include "skin/SkinComponent.h"
#include "skin/SkinForm.h"
#include "skin/SkinManager.h"
#include "tests/skin/SkinnedMainWindow.h"
#include "tests/support/WindowOracle.h"
#include "tests/support/Xvfb.h"

namespace velmo::skinoracle {

// A layer colour (red in the low byte) as the grabs give it (0xRRGGBB).
inline uint32_t Rgb(TColor C) {
    return uint32_t(C & 0xFF) << 16 | uint32_t((C >> 8) & 0xFF) << 8 | uint32_t((C >> 16) & 0xFF);
}

// The pointer moved to screen point S, once the server has moved it.
inline bool MoveTo(vpltest::Xvfb& X, POINT S) {
    return X.Xdotool({"mousemove", "--sync", std::to_string(S.x), std::to_string(S.y)}).exitCode ==
           0;
}

inline bool ClickAt(vpltest::Xvfb& X, POINT S) {
    return MoveTo(X, S) && X.Xdotool({"click", "1"}).exitCode == 0;
}

// The skinning layer of the program around a test, ended the program's
// way (skinning before the form goes) however the test ends; then the null
// host, so that SDL lets go of the display before the server ends.
struct TSkinnedSession {
    TSkinnedSession() {
        StartSkinning();
        RegisterSkinClasses();
    }
    ~TSkinnedSession() {
        ShutdownSkinning();
        Form.reset();
        UnRegisterSkinClasses();
        ReloadSkinUser32();
        SetWindowHost(std::make_shared<TNullHost>());
    }
    std::unique_ptr<app::TForm_main> Form;
};

// The main window skinned on the server: its window, its form skinner and
// its X window id.
struct TShownSkinnedWindow {
    HWND Wnd = nullptr;
    TWndSkinForm* SF = nullptr;
    std::string Id;
};

// Makes the main window in Session (the SDL host running), shows it, waits
// until its first activation has skinned it and the server shows it at the
// skinned size M measured, and lets it settle active.
inline void ShowSkinnedMainWindow(vpltest::Xvfb& X, const skinnedmain::TSkinnedMainFrame& M,
                                  TSkinnedSession& Session, TShownSkinnedWindow& Out) {
    Session.Form = std::make_unique<app::TForm_main>(nullptr);
    app::TForm_main& F = *Session.Form;
    Out.Wnd = F.Handle();
    F.Show();
    ASSERT_TRUE(vpltest::RunMessagesUntil(10, [&] {
        Out.SF = SkinManager ? SkinManager->FindForm(Out.Wnd) : nullptr;
        return Out.SF && Out.SF->Skinstate == 1;
    })) << "the window was not skinned";
    Out.Id = X.FindWindowOfSize("OrvekanPDF", M.Outer.cx, M.Outer.cy, 20);
    ASSERT_FALSE(Out.Id.empty()) << "the skinned window is not on the server";
    vpltest::RunMessagesFor(0.5);
    ASSERT_TRUE(Out.SF->FWindowActive);
}

// The pixels of Shot that differ from what the layer drew for top-level
// window Wnd, where the window's region (all of it when it has none) shows
// it and within Area (window coordinates; the whole window when null).
// Origin is where the window's top-left lies in the shot: (0, 0) for a
// grab of the window, its screen position for a grab of the root. With a
// label, the first few differences are reported as failures.
inline int GrabDifferences(const vpltest::RgbImage& Shot, HWND Wnd, POINT Origin,
                           const RECT* Area = nullptr, const char* Label = nullptr) {
    const TBitmap* Fb = GetWindowFramebuffer(Wnd);
    if (!Fb) {
        if (Label) ADD_FAILURE() << Label << ": the window has no picture";
        return -1;
    }
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    const bool Shaped = GetWindowRgn(Wnd, Region) != ERROR;
    RECT A{0, 0, Fb->Width(), Fb->Height()};
    if (Area)
        A = RECT{std::max(A.left, Area->left), std::max(A.top, Area->top),
                 std::min(A.right, Area->right), std::min(A.bottom, Area->bottom)};
    int Differ = 0;
    for (int Y = A.top; Y < A.bottom; ++Y)
        for (int Xp = A.left; Xp < A.right; ++Xp) {
            if (Shaped && !PtInRegion(Region, Xp, Y)) continue;
            if (Shot.Pixel(Origin.x + Xp, Origin.y + Y) == Rgb(Fb->GetPixel(Xp, Y))) continue;
            if (Label && Differ < 5)
                ADD_FAILURE() << Label << ": the grab differs from the layer's picture at " << Xp
                              << "," << Y;
            ++Differ;
        }
    DeleteObject(Region);
    return Differ;
}

// A grab of the server's window Id (or "root") showing top-level window Wnd
// at Origin, taken again while the messages run until it shows what the
// layer drew (the server may show a picture a moment late), for up to
// Seconds. The last grab; null when the grab failed.
inline std::optional<vpltest::RgbImage> GrabSettled(vpltest::Xvfb& X, const std::string& Id,
                                                    HWND Wnd, POINT Origin,
                                                    const std::filesystem::path& Png,
                                                    double Seconds = 5) {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    for (;;) {
        auto Shot = X.Grab(Id, Png);
        if (!Shot || GrabDifferences(*Shot, Wnd, Origin) == 0 ||
            std::chrono::steady_clock::now() >= Until)
            return Shot;
        vpltest::RunMessagesFor(0.2);
    }
}

}  // namespace velmo::skinoracle
