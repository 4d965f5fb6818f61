// The skinner of header controls (the column headings of list views and
// stand-alone headers): every heading painted in a cell of the skin's
// header image (cell 2 under the mouse, cell 1 otherwise) with its image
// and text, the rest of the window in cell 1. The skin archive's record of
// the same name is skinarchive::TSkinHeader.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/ui/CommCtrlExtra.h"
#include "skin/SkinControl.h"

namespace velmo {

// The heading under Point among Items (hot rectangles, narrowed by 3
// pixels at either side), or Current when Point lies in none of them.
int HeaderHotItem(const std::vector<RECT>& Items, POINT Point, int Current);
// The alignment of a heading's text (0 left, 1 centred, 2 right) from its
// format, and the image it shows (-1 none).
int HeaderTextAlign(int Format);
int HeaderImageIndex(int Format, int Image);

// Where a heading's image and text go in a cell Width x Height, for an
// image Cx wide (0: none) and a text TextW x TextH (0 wide: none) aligned
// by Align (0 left, 1 centred, 2 right).
struct THeaderItemLayout {
    POINT Image{};  // the image's top-left
    RECT Text{};    // the text's rectangle, within the cell's width
};
THeaderItemLayout HeaderItemLayout(int Width, int Height, int Cx, int TextW, int TextH, int Align);

class TSkinHeader : public TSkinControl {
public:
    using TSkinControl::TSkinControl;
    ~TSkinHeader() override;
    const char* ClassName() const override { return "TSkinHeader"; }

    void Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) override;
    void Inithwnd(HWND ahwnd, TSkinData* sd, vcl::TCanvas* acanvas, vcl::TComponent* sf) override;
    bool BeforeProc(vcl::TMessage& Message) override;
    void AfterProc(vcl::TMessage& Message) override;
    void DrawControl(HDC dc, const RECT& rc) override;

    // The hot rectangle of each heading as last painted.
    std::vector<RECT> Items;
    // The heading under the mouse, -1 for none.
    int indexitem = -1;

private:
    void DrawItem(HIMAGELIST Images, HDC Target, int I, const RECT& Rect, HFONT Font);

    TBitmap FBuf;   // the whole picture, kept between paints
    TBitmap FCell;  // one heading's cell
};

}  // namespace velmo
