// Skinners of push buttons: plain buttons, buttons with a glyph, an image
// list or a picture, and buttons with a drop-down arrow. Each paints the
// whole button from the skin's five-cell button image into an off-screen
// bitmap kept for its lifetime and copies it to the window in one blit.
//
// The choice of cell, glyph cell and the placing of glyph and text are plain
// functions of their inputs, so they can be checked without a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi/Bitmap.h"
#include "skin/SkinControl.h"

namespace velmo {

// A picture held by a published property of a control ("Glyph", or the
// picture property a picture button names). Controls keep one; the
// skinners read it by name.
class TGraphicBitmap : public vcl::TPersistent {
public:
    const char* ClassName() const override { return "TGraphicBitmap"; }
    TBitmap Bitmap;
};

// --- Painters' inputs and answers --------------------------------------------------

// Glyph layouts, as the "Layout" property names them.
enum TGlyphLayoutKind { glLeft = 0, glRight = 1, glTop = 2, glBottom = 3 };

// "blGlyphLeft" ... "blGlyphBottom" (any case); anything else is left.
int GlyphLayoutFromName(const std::string& Name);

// The cell of the glyph strip shown in a button cell: pressed 3, disabled
// 2, otherwise 1.
int GlyphIndexForCell(int Cell);

// The menu button's cell: pressed 2, else focused or hot 4, else 1;
// disabled 3 whatever the rest.
int MenuButtonCell(uint8_t State, bool Focused, bool Enabled);

struct TGlyphLayoutInput {
    int W = 0, H = 0;    // the whole button
    int gw = 0, gh = 0;  // glyph
    int tw = 0, th = 0;  // text
    int Layout = glLeft;
    int Margin = -1, Spacing = -1;
    // Margin -1, or the "Alignment" property reads "taCenter".
    bool Centred = false;
    // Speed buttons place a centred glyph one pixel further on when the
    // spacing is given.
    bool SpeedRule = false;
};

struct TGlyphLayout {
    POINT Glyph{};
    RECT Text{};
    UINT Flags = 0;
    int Margin = 0, Spacing = 0;
};

// Where glyph and text go in a button (all divisions truncate toward zero).
TGlyphLayout LayoutGlyph(const TGlyphLayoutInput& In);
// The text size of caption beside or under the glyph in a button of
// rectangle r (2-pixel margins, the glyph's side taken off), into In.tw
// and In.th; an empty caption leaves them as they are.
void MeasureGlyphCaption(HDC Dc, const std::u16string& caption, const RECT& r,
                         TGlyphLayoutInput& In);

// The menu button's placing: glyph, text and the arrow's three corners.
struct TMenuButtonLayout {
    int Margin = 0, Spacing = 0;
    POINT Glyph{};
    RECT Text{};
    POINT Arrow[3]{};
};
TMenuButtonLayout LayoutMenuButton(int W, int H, int gw, int gh, int tw, int th, int Margin,
                                   int Spacing);

// s with its first occurrence of old replaced (s itself when old is empty
// or absent).
std::u16string ReplaceFirst(const std::u16string& s, const std::u16string& old,
                            const std::u16string& with);

// The embossed grey look of a one-cell glyph: the face colour, the glyph's
// dark pixels drawn in the highlight colour one pixel down and right and
// then in the shadow colour in place.
std::unique_ptr<TBitmap> MakeDisabledGlyph(const TBitmap& bmp);

// Cell index (1-based; beyond NumGlyphs: 1) of a glyph strip drawn at pos
// with the colour of its bottom-left pixel transparent; index 2 of a
// one-cell strip draws the embossed look.
void DrawGlyph(HDC dc, POINT pos, int NumGlyphs, int index, const TBitmap& bmp);

// --- Skinners ------------------------------------------------------------------------

class TSkinButton : public TSkinControl {
public:
    explicit TSkinButton(vcl::TComponent* AOwner);
    ~TSkinButton() override;
    const char* ClassName() const override { return "TSkinButton"; }

    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    bool BeforeProc(vcl::TMessage& Message) override;
    void AfterProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;

    // The caption in rc with alignment (DT_CENTER centres it both ways);
    // "||" starts a second line. Draws the focus rectangle when focused.
    void DrawButtonText(HDC dc, const RECT& rc, const std::u16string& text, UINT alignment);

    // The off-screen picture, reused from paint to paint.
    TBitmap btemp;
    // Drawn over the parent's background instead of the face colour.
    bool trans = false;

protected:
    // The background of btemp over r: the parent's or the face colour.
    void PaintBackground(HDC dc, const RECT& r);
    // Selects the button's font into dc and sets the text colour for cell;
    // answers the font that was selected before.
    HGDIOBJ PrepareFont(HDC dc, int cell, bool NormalOnlyInCell1);
    // The runtime control or graphic control the skinner serves.
    vcl::TControl* Target() const;
    bool NoFocusRect() const;
};

class TSkinBitButton : public TSkinButton {
public:
    using TSkinButton::TSkinButton;
    const char* ClassName() const override { return "TSkinBitButton"; }
    void ListProperties(vcl::TPropList& Out) const override;
    void DrawControl(HDC dc, const RECT& rc) override;

    std::u16string GetPicField() const { return PicField; }
    void SetPicField(const std::u16string& V) { PicField = V; }
    // The name of the control's picture property; empty: the glyph path.
    std::u16string PicField;
};

class TSkinMenuButton : public TSkinButton {
public:
    using TSkinButton::TSkinButton;
    const char* ClassName() const override { return "TSkinMenuButton"; }
    void DrawControl(HDC dc, const RECT& rc) override;
};

// Registers the button, bit button, menu button, speed button and media
// player skinners under their class names.
void RegisterButtonSkinners();

}  // namespace velmo
