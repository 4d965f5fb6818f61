// Skinners of controls a window-procedure hook cannot paint alone: speed
// buttons (graphic controls without a window, painted on their own canvas
// through their handler chain) and media players (covered by a panel of the
// skinner's own that draws the player's buttons from the skin).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/components/Forms.h"
#include "skin/SkinButtons.h"

namespace velmo {

// --- Speed buttons ---------------------------------------------------------------------

// The speed button's cell: Down 2; else enabled: pressed 2, hot 4, 1;
// else 3.
int SpeedButtonCell(uint8_t State, bool Enabled, bool Down);
// Its glyph cell: cell 2 → 3, cell 3 → 2, else 1; Down always 4.
int SpeedGlyphIndex(int Cell, bool Down);
// Whether the skin cell is drawn at all: a flat button shows only its
// background in cells 1 and 3.
bool SpeedCellDrawn(int Cell, bool Flat);

class TSkinSpeedButton : public TSkinBitButton {
public:
    explicit TSkinSpeedButton(vcl::TComponent* AOwner);
    const char* ClassName() const override { return "TSkinSpeedButton"; }

    void InitGraphicControl(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas) override;
    bool BeforeProc(vcl::TMessage& Message) override;
    void AfterProc(vcl::TMessage& Message) override;
    // Draws on the control's canvas inside the control's own paint;
    // outside one, asks for a repaint.
    void PaintControl(HDC adc) override;

    // The painter: the whole button onto acanvas at rc's top-left.
    void DrawSpeedbtn(vcl::TCanvas* acanvas, const RECT& rc);
    // WM_PAINT with the DC in WParam. Result 1.
    void WMPaintSpeed(vcl::TMessage& Message);

    // A paint is in progress: one that starts meanwhile is skipped.
    bool FReentr = false;

private:
    vcl::TCanvas* FPaintCanvas = nullptr;  // the canvas of the paint running
};

// --- Media players -------------------------------------------------------------------

// The player's button kinds, in the order the player shows them.
enum TMPBtnType : uint8_t {
    btPlay,
    btPause,
    btStop,
    btNext,
    btPrev,
    btStep,
    btBack,
    btRecord,
    btEject,
    btNone  // no button
};
inline constexpr int MPButtonCount = 9;

// The value name of a kind ("btPlay") and the glyph resource name of a
// kind in a look ("EN" normal, "DI" disabled, "CL" coloured): "EN_MPPLAY".
const char* MPButtonName(int Kind);
std::string MPGlyphName(const char* Look, int Kind);

// Kinds named in a set's text ("[btPlay,btStop]").
std::array<bool, MPButtonCount> MPButtonsInSet(const std::string& SetText);

// The kind under x when the visible kinds share slots of BtnWidth from 0
// (both edges of a slot inclusive, the first slot winning); btNone when
// none.
int MPButtonAt(int x, int BtnWidth, const std::array<bool, MPButtonCount>& Visible);

// The media-player button cell: 2 while down on it, else 1; 3 when the
// kind is disabled.
int MPButtonCell(bool Enabled, bool IsDown, bool Clicked);

class TSkinMP;

// The panel laid over a media player, drawing its buttons.
class TWMediaPlayer : public vcl::TCustomPanel {
public:
    explicit TWMediaPlayer(vcl::TComponent* AOwner);
    ~TWMediaPlayer() override;
    const char* ClassName() const override { return "TWMediaPlayer"; }
    void WndProc(vcl::TMessage& Message) override;

    void Attach(TSkinMP* askin, vcl::TWinControl* aObj);
    // Takes aObj's bounds.
    void SetPosition(vcl::TWinControl* aObj);
    // Reads the player's visible, enabled and coloured buttons.
    void ReadButtons();
    int ButtonAt(int x);

    struct TButton {
        bool visible = false, enabled = false, coloured = false;
        TBitmap Glyphs[3];  // normal, disabled, coloured
    };
    std::array<TButton, MPButtonCount> Buttons;
    int count = 0;
    TSkinData* fsd = nullptr;
    bool IsDown = false;
    int BtnClick = btNone, BtnFocuse = btNone;
    int BtnWidth = 0;
    vcl::TWinControl* obj = nullptr;
    TSkinMP* skincontrol = nullptr;

protected:
    void Paint() override;

private:
    TBitmap FBuffer;  // the off-screen picture, reused
};

class TSkinMP : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    ~TSkinMP() override;
    const char* ClassName() const override { return "TSkinMP"; }
    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    void Unsubclass() override;
    void AfterProc(vcl::TMessage& Message) override;

    // The covering panel; null when freed (with the skinner, or by its
    // parent going first).
    TWMediaPlayer* mp = nullptr;

private:
    void FreePanel();
};

// Registers TSkinSpeedButton and TSkinMP.
void RegisterSpeedMediaSkinners();

}  // namespace velmo
