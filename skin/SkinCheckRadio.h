// Skinners of check boxes and radio buttons: the box drawn from the skin's
// check or radio image and the caption beside it, and the glyph strips
// handed to check boxes and radio buttons of other component families that
// take their pictures as properties.
//
// The choice of cell, the placing of box and caption and the strips are
// plain functions of their inputs, so they can be checked without a window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gdi/Bitmap.h"
#include "skin/SkinControl.h"

namespace velmo {

// A bitmap held by a published object property of a control
// ("CustomGlyphs", the "Glyph" of a "Properties" object); the skinner
// assigns the strip it builds to it.
class TPropertyBitmap : public vcl::TPersistent {
public:
    const char* ClassName() const override { return "TPropertyBitmap"; }
    TBitmap Bitmap;
    TColor TransparentColor = 0;
    bool Transparent = false;
};

// --- Painters' inputs and answers --------------------------------------------------

// What decides a check box's cell. The property values are those of a
// runtime control, read by name; a bare window has none.
struct TCheckCellInput {
    int Frames = 4;                      // cells of the skin's check image
    LRESULT ButtonState = 0;             // BM_GETSTATE
    std::optional<std::string> State;    // "State" value name
    std::optional<std::string> Checked;  // "Checked" value name
    bool HasDataField = false;           // a data-aware check box
    int SetCheck = 0;                    // last BM_SETCHECK value + 1, 0 never set
    bool HasDataBinding = false;
    bool Disabled = false;
};
// The cell (1-based) of the check image: four cells unchecked, checked,
// disabled unchecked, disabled checked or indeterminate; twelve cells 1,
// 5, 4, 8 in that meaning and 9 (12 disabled) indeterminate.
int CheckBoxCell(const TCheckCellInput& In);

struct TRadioCellInput {
    int Frames = 4;                      // cells of the skin's radio image
    LRESULT Check = 0;                   // BM_GETCHECK
    std::optional<std::string> Checked;  // "Checked" value name
    bool Disabled = false;
};
// Four cells unchecked, checked, disabled unchecked, disabled checked;
// eight cells 1, 5, 4, 8 in that meaning.
int RadioButtonCell(const TRadioCellInput& In);

// Where the box (ImageWidth x ImageHeight) and the caption go in rc, and
// the caption's DrawText flags before wrapping.
struct TCheckLayout {
    RECT Image{};
    RECT Text{};
    UINT Flags = 0;
};
TCheckLayout CheckBoxLayout(const RECT& rc, int ImageWidth, int ImageHeight, bool LeftText,
                            bool RightToLeft, bool Radio);

// The glyph strip a control of another family takes, built from the
// skin's check (Kind 1 and 3) or radio (Kind 2) image of Frames cells:
// Kind 1 nine cells, Kind 2 and 3 six. Null for an empty image or another
// kind.
std::unique_ptr<TBitmap> BuildGlyphStrip(TBitmap& Image, int Frames, int Kind);

// --- Skinners ---------------------------------------------------------------------------

class TSkinCheckBox : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinCheckBox"; }
    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    bool BeforeProc(vcl::TMessage& Message) override;
    void AfterProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;

    // The check value last set with BM_SETCHECK plus 1 (0: never set).
    int checkstate = 0;
    // Drawn over the parent's background.
    bool trans = false;
};

class TSkinRadioButton : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinRadioButton"; }
    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    bool BeforeProc(vcl::TMessage& Message) override;
    void AfterProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;

    bool trans = false;
};

// Hands the skin's check or radio cells to a control that takes glyph
// strips as properties; kind (set before Init) 1: a check box with
// "CustomGlyphs", 2: a radio button with "CustomGlyphs", 3: a check box
// whose "Properties" object holds "Glyph". The control's messages are not
// hooked.
class TSkinObjImage : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    const char* ClassName() const override { return "TSkinObjImage"; }
    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    void Unsubclass() override;
    void SkinChange() override;

private:
    void ApplyGlyphs();
};

// Registers the skinners above under their class names.
void RegisterCheckRadioSkinners();

}  // namespace velmo
