// Small controls that stand in for the button kinds our toolkit lacks: a
// button with a glyph, a speed button and a media player. Each publishes
// exactly the properties the skinners read and records what reaches it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/components/Forms.h"
#include "platform/ui/components/StdCtrls.h"
#include "skin/SkinButtons.h"

namespace velmo::buttontest {

inline const std::vector<std::string>& LayoutNames() {
    static const std::vector<std::string> N = {"blGlyphLeft", "blGlyphRight", "blGlyphTop",
                                               "blGlyphBottom"};
    return N;
}

// The base of both glyph buttons: the glyph strip, its cell count and
// its placing, which both publish.
template <class Base>
class TTestGlyphControl : public Base {
public:
    using Base::Base;
    void ListProperties(vcl::TPropList& Out) const override {
        using C = TTestGlyphControl;
        static const std::vector<vcl::TPropInfo> Props = {
            vcl::ObjProp<C, TGraphicBitmap>("Glyph", &C::GetGlyph, &C::SetGlyph),
            vcl::IntProp<C, int>("NumGlyphs", &C::GetNumGlyphs, &C::SetNumGlyphs),
            vcl::IntProp<C, int>("Margin", &C::GetMargin, &C::SetMargin),
            vcl::IntProp<C, int>("Spacing", &C::GetSpacing, &C::SetSpacing),
            vcl::EnumProp<C, int>("Layout", LayoutNames(), &C::GetLayout, &C::SetLayout),
        };
        Base::ListProperties(Out);
        for (const auto& P : Props) Out.push_back(&P);
    }

    TGraphicBitmap* GetGlyph() const { return const_cast<TGraphicBitmap*>(&Glyph); }
    void SetGlyph(TGraphicBitmap*) {}
    int GetNumGlyphs() const { return NumGlyphs; }
    void SetNumGlyphs(int V) { NumGlyphs = V; }
    int GetMargin() const { return Margin; }
    void SetMargin(int V) { Margin = V; }
    int GetSpacing() const { return Spacing; }
    void SetSpacing(int V) { Spacing = V; }
    int GetLayout() const { return Layout; }
    void SetLayout(int V) { Layout = V; }

    TGraphicBitmap Glyph;
    int NumGlyphs = 1, Margin = -1, Spacing = -1, Layout = 0;
};

// A push button with a glyph strip, margins and a picture property; it
// counts the presses and clicks its own procedure sees.
class TTestBitBtn : public TTestGlyphControl<vcl::TButton> {
public:
    using TTestGlyphControl::TTestGlyphControl;
    const char* ClassName() const override { return "TTestBitBtn"; }
    void ListProperties(vcl::TPropList& Out) const override {
        static const std::vector<vcl::TPropInfo> Props = {
            vcl::ObjProp<TTestBitBtn, TGraphicBitmap>("PngImage", &TTestBitBtn::GetPng,
                                                      &TTestBitBtn::SetPng),
            vcl::ObjProp<TTestBitBtn, vcl::TImageList>("Images", &TTestBitBtn::GetImages,
                                                       &TTestBitBtn::SetImages),
            vcl::IntProp<TTestBitBtn, int>("ImageIndex", &TTestBitBtn::GetImageIndex,
                                           &TTestBitBtn::SetImageIndex),
            vcl::IntProp<TTestBitBtn, int>("DisabledIndex", &TTestBitBtn::GetDisabledIndex,
                                           &TTestBitBtn::SetDisabledIndex),
        };
        TTestGlyphControl::ListProperties(Out);
        for (const auto& P : Props) Out.push_back(&P);
    }
    void WndProc(vcl::TMessage& M) override {
        if (M.Msg == WM_LBUTTONDOWN) ++DownsSeen;
        if (M.Msg == WM_MOUSELEAVE) ++LeavesSeen;
        vcl::TButton::WndProc(M);
    }
    void Click() override {
        ++Clicks;
        vcl::TButton::Click();
    }

    TGraphicBitmap* GetPng() const { return const_cast<TGraphicBitmap*>(&Png); }
    void SetPng(TGraphicBitmap*) {}
    vcl::TImageList* GetImages() const { return Images; }
    void SetImages(vcl::TImageList* V) { Images = V; }
    int GetImageIndex() const { return ImageIndex; }
    void SetImageIndex(int V) { ImageIndex = V; }
    int GetDisabledIndex() const { return DisabledIndex; }
    void SetDisabledIndex(int V) { DisabledIndex = V; }

    TGraphicBitmap Png;
    vcl::TImageList* Images = nullptr;
    int ImageIndex = -1, DisabledIndex = -1;
    int DownsSeen = 0, LeavesSeen = 0, Clicks = 0;
};

// A speed button: a graphic control with a latched "Down", "Flat" and a
// glyph strip. A hook run while its caption is read stands for a paint
// that starts inside another.
class TTestSpeedButton : public TTestGlyphControl<vcl::TGraphicControl> {
public:
    using TTestGlyphControl::TTestGlyphControl;
    const char* ClassName() const override { return "TTestSpeedButton"; }
    void ListProperties(vcl::TPropList& Out) const override {
        static const std::vector<vcl::TPropInfo> Props = {
            vcl::BoolProp<TTestSpeedButton>("Down", &TTestSpeedButton::GetDown,
                                            &TTestSpeedButton::SetDown),
            vcl::BoolProp<TTestSpeedButton>("Flat", &TTestSpeedButton::GetFlat,
                                            &TTestSpeedButton::SetFlat),
        };
        TTestGlyphControl::ListProperties(Out);
        for (const auto& P : Props) Out.push_back(&P);
    }
    std::u16string GetText() const override {
        if (OnCaptionRead) OnCaptionRead();
        return vcl::TGraphicControl::GetText();
    }

    bool GetDown() const { return Down; }
    void SetDown(bool V) { Down = V; }
    bool GetFlat() const { return Flat; }
    void SetFlat(bool V) { Flat = V; }

    bool Down = false, Flat = false;
    std::function<void()> OnCaptionRead;
};

// A media player: its button sets, and the mouse messages it is given.
class TTestMediaPlayer : public vcl::TCustomControl {
public:
    using vcl::TCustomControl::TCustomControl;
    const char* ClassName() const override { return "TTestMediaPlayer"; }
    static const std::vector<std::string>& Kinds() {
        static const std::vector<std::string> N = {"btPlay", "btPause",  "btStop",
                                                   "btNext", "btPrev",   "btStep",
                                                   "btBack", "btRecord", "btEject"};
        return N;
    }
    void ListProperties(vcl::TPropList& Out) const override {
        static const std::vector<vcl::TPropInfo> Props = {
            vcl::SetProp<TTestMediaPlayer, uint16_t>("VisibleButtons", Kinds(),
                                                     &TTestMediaPlayer::GetVisible,
                                                     &TTestMediaPlayer::SetVisibleButtons),
            vcl::SetProp<TTestMediaPlayer, uint16_t>("EnabledButtons", Kinds(),
                                                     &TTestMediaPlayer::GetEnabled,
                                                     &TTestMediaPlayer::SetEnabledButtons),
            vcl::SetProp<TTestMediaPlayer, uint16_t>("ColoredButtons", Kinds(),
                                                     &TTestMediaPlayer::GetColored,
                                                     &TTestMediaPlayer::SetColoredButtons),
        };
        vcl::TCustomControl::ListProperties(Out);
        for (const auto& P : Props) Out.push_back(&P);
    }
    void WndProc(vcl::TMessage& M) override {
        if (M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONUP)
            Mouse.push_back({M.Msg, int(int16_t(LOWORD(M.LParam)))});
        vcl::TCustomControl::WndProc(M);
    }

    uint16_t GetVisible() const { return VisibleButtons; }
    void SetVisibleButtons(uint16_t V) { VisibleButtons = V; }
    uint16_t GetEnabled() const { return EnabledButtons; }
    void SetEnabledButtons(uint16_t V) { EnabledButtons = V; }
    uint16_t GetColored() const { return ColoredButtons; }
    void SetColoredButtons(uint16_t V) { ColoredButtons = V; }

    struct TMouse {
        UINT Msg;
        int X;
        bool operator==(const TMouse&) const = default;
    };
    std::vector<TMouse> Mouse;
    uint16_t VisibleButtons = 0x1FF, EnabledButtons = 0x1FF, ColoredButtons = 0;
};

}  // namespace velmo::buttontest
