#include "skin/SkinCheckRadio.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Controls.h"
#include "skin/SkinComponent.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinManager.h"

namespace velmo {

namespace skincheck_detail {
namespace {

// A runtime control's repaint request that nothing in the layer sends; the
// skinners repaint when they get it.
constexpr UINT CM_CHECKREPAINT = 0xB0D0;
// A control with this Tag is drawn over its parent's background.
constexpr int TransparentTag = 5555;

std::string Lower(std::string S) {
    for (char& C : S)
        if (C >= 'A' && C <= 'Z') C = char(C + 32);
    return S;
}

bool Contains(const std::string& S, const char* Part) { return S.find(Part) != std::string::npos; }

// Where a cell of the short strips stands in the wider ones (the check
// box's of twelve cells, the radio button's of eight): both move the same
// cells to the same places.
int WideStripCell(int Cell) {
    switch (Cell) {
        case 2:
            return 5;
        case 3:
            return 4;
        case 4:
            return 8;
        default:
            return Cell;
    }
}

// A property's value name when the control has such a property.
std::optional<std::string> EnumProp(vcl::TControl* C, const char* Name) {
    if (!C || !vcl::FindPropInfo(C, Name)) return std::nullopt;
    return vcl::GetEnumPropByName(C, Name);
}

bool TransparentWanted(vcl::TControl* C, const TSkinData* Sd) {
    if (!C) return false;
    return C->Tag() == TransparentTag || (Sd && Sd->Options().Contains(xoTransparent));
}

// The caption beside the box, as both skinners draw it.
void DrawMarkCaption(TSkinControl& S, HDC dc, const RECT& rc, const TCheckLayout& L) {
    S.caption = GetWindowCaption(S.hwnd);
    if (S.control && vcl::FindPropInfo(S.control, "Caption"))
        S.caption = vcl::GetWideStrPropByName(S.control, "Caption");

    HFONT Font = nullptr;
    if (S.control)
        Font = S.control->Font()->Handle();
    else if (S.hwnd)
        Font = reinterpret_cast<HFONT>(SendMessageW(S.hwnd, WM_GETFONT, 0, 0));
    HGDIOBJ OldFont = Font ? SelectObject(dc, Font) : nullptr;
    const COLORREF OldText = GetTextColor(dc);
    if (!S.enabled)
        SetTextColor(dc, vcl::ColorToRGB(vcl::clBtnShadow));
    else if (S.control)
        SetTextColor(dc, vcl::ColorToRGB(S.control->Font()->Color()));
    const COLORREF OldBk =
        SetBkColor(dc, vcl::ColorToRGB(S.fsd ? TColor(S.fsd->Colors[3]) : vcl::clBtnFace));
    const int OldMode = SetBkMode(dc, TRANSPARENT);

    const UINT Flags = L.Flags | DT_WORDBREAK | DT_EXPANDTABS;
    RECT M = L.Text;
    SkinDrawText(dc, S.caption, M, Flags | DT_CALCRECT | DT_NOCLIP);
    RECT T = L.Text;
    const int Dy = (rc.bottom - rc.top - M.bottom) / 2;
    T.top += Dy;
    T.bottom += Dy;
    if (S.focused && !S.caption.empty() && NotVersion6) S.DrawFocus(dc, Flags, T);
    SkinDrawText(dc, S.caption, T, Flags);

    SetBkMode(dc, OldMode);
    SetTextColor(dc, OldText);
    SetBkColor(dc, OldBk);
    if (OldFont) SelectObject(dc, OldFont);
}

// What both skinners refresh from the window before a paint.
void RefreshState(TSkinControl& S) {
    const DWORD Style = S.hwnd ? DWORD(GetWindowLongW(S.hwnd, GWL_STYLE)) : 0;
    S.enabled = !(Style & WS_DISABLED);
    S.focused = S.hwnd && GetFocus() == S.hwnd;
}

// Messages after which both skinners repaint.
bool RepaintsAfter(UINT Msg) {
    switch (Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case vcl::CM_EXIT:
        case CM_CHECKREPAINT:
            return true;
        default:
            return false;
    }
}

// The box and caption of either skinner; Image the skin's strip of Frames.
void DrawMark(TSkinControl& S, HDC dc, const RECT& rc, TBitmap& Image, int Frames, int Cell,
              bool Radio, bool Transparent) {
    const int N = std::max(Frames, 1);
    const int W = Image.Width() / N, H = Image.Height();
    const DWORD Style = S.hwnd ? DWORD(GetWindowLongW(S.hwnd, GWL_STYLE)) : 0;
    const bool Rtl = S.control && S.control->BiDiMode() == vcl::bdRightToLeft;
    const TCheckLayout L = CheckBoxLayout(rc, W, H, (Style & BS_LEFTTEXT) != 0, Rtl, Radio);
    if (S.kind == 1 && !Transparent) S.FillFace(dc, rc);
    S.DrawSkinMap2(dc, L.Image, &Image, Cell, N);
    if (S.kind != 0) DrawMarkCaption(S, dc, rc, L);
}

// The skin's image of the box, Map picking the check box's or the radio
// button's; null when the skin has none.
TBitmap* MarkImage(const TSkinData* Sd, TBitmap TDataSkinButton::*Map) {
    if (!Sd || !Sd->Button) return nullptr;
    TBitmap& Image = Sd->Button.get()->*Map;
    return Image.Empty() ? nullptr : &Image;
}

// The image a paint draws the box with, the window's state refreshed for
// it; null, and the box no longer the skin's, when there is none.
TBitmap* ImageToPaint(TSkinControl& S, HDC dc, TBitmap TDataSkinButton::*Map) {
    TBitmap* Image = MarkImage(S.fsd, Map);
    if (!dc || !Image) {
        S.kind = 0;
        return nullptr;
    }
    RefreshState(S);
    return Image;
}

// Both skinners' start after the base's: the skin's image draws the box
// (kind 1) when there is one, and the control may ask to be drawn over its
// parent's background.
void InitMark(TSkinControl& S, bool& Trans, TBitmap TDataSkinButton::*Map) {
    S.kind = 0;
    if (!S.control) return;
    if (MarkImage(S.fsd, Map)) S.kind = 1;
    Trans = TransparentWanted(S.control, S.fsd);
}

// A paint taken over when the skin's image draws the box (kind 1), and an
// erase over the parent's background when the control is transparent;
// true when the skinner answered the message itself.
inline bool PaintedBySkinner(TSkinControl& S, vcl::TMessage& Message, bool ImageBox, bool Trans) {
    if ((Message.Msg == WM_PAINT || Message.Msg == WM_PRINTCLIENT) && ImageBox) {
        S.WMPaint(Message);
        return true;
    }
    if (Message.Msg == WM_ERASEBKGND && Trans) {
        S.WMEraseBkgnd(Message);
        Message.Result = 1;
        return true;
    }
    return false;
}

}  // namespace
}  // namespace skincheck_detail

// --- Painters' inputs and answers --------------------------------------------------

int CheckBoxCell(const TCheckCellInput& In) {
    using skincheck_detail::Contains;
    using skincheck_detail::Lower;
    int Cell = (In.ButtonState & BST_CHECKED) ? 2 : 1;
    if (In.State) {
        const std::string S = Lower(*In.State);
        if (Contains(S, "uncheck"))
            Cell = 1;
        else if (Contains(S, "check"))
            Cell = 2;
        else if (Contains(S, "gray"))
            Cell = 4;
    } else if (In.Checked) {
        Cell = Lower(*In.Checked) == "true" ? 2 : 1;
    }
    if (In.HasDataField && In.SetCheck != 0) {
        Cell = In.SetCheck;
        if (Cell == 3) Cell = 4;
    }
    if (In.HasDataBinding) Cell = 1;
    if (In.Disabled) Cell += 2;
    const bool Indeterminate = (In.ButtonState & BST_INDETERMINATE) != 0;
    if (Indeterminate) Cell = 4;
    if (In.Frames == 12) {
        Cell = skincheck_detail::WideStripCell(Cell);
        if (Indeterminate) Cell = In.Disabled ? 12 : 9;
    }
    return Cell;
}

int RadioButtonCell(const TRadioCellInput& In) {
    int Cell = (In.Check & BST_CHECKED) ? 2 : 1;
    if (In.Checked) Cell = skincheck_detail::Lower(*In.Checked) == "true" ? 2 : 1;
    if (In.Disabled) Cell += 2;
    if (In.Frames == 8) Cell = skincheck_detail::WideStripCell(Cell);
    return Cell;
}

TCheckLayout CheckBoxLayout(const RECT& rc, int ImageWidth, int ImageHeight, bool LeftText,
                            bool RightToLeft, bool Radio) {
    TCheckLayout L;
    const int Top = rc.top + (rc.bottom - rc.top - ImageHeight) / 2;
    L.Text = rc;
    if (LeftText) {
        // A radio button's box stays one pixel in from the right edge.
        const int Right = Radio ? rc.right - 1 : rc.right;
        L.Image = RECT{Right - ImageWidth, Top, Right, Top + ImageHeight};
        L.Text.right = Right - ImageWidth - 2;
        L.Flags = RightToLeft ? DT_RTLREADING | DT_RIGHT : 0;
    } else {
        L.Image = RECT{rc.left, Top, rc.left + ImageWidth, Top + ImageHeight};
        L.Text.left = rc.left + ImageWidth + 2;
        L.Flags = RightToLeft ? DT_RTLREADING : 0;
    }
    return L;
}

std::unique_ptr<TBitmap> BuildGlyphStrip(TBitmap& Image, int Frames, int Kind) {
    if (Image.Empty()) return nullptr;
    const int N = std::max(Frames, 1);
    const int W = Image.Width() / N, H = Image.Height();
    if (W <= 0) return nullptr;
    // Strip cell (from 0) := image cell (from 1).
    std::vector<std::pair<int, int>> Map;
    int Count = 0;
    switch (Kind) {
        case 1:
            Count = 9;
            Map = {{0, 1}, {3, 1}, {1, 2}, {4, 2}, {6, 3}, {7, 4}};
            if (Frames == 5) Map.insert(Map.end(), {{2, 5}, {5, 5}, {8, 5}});
            break;
        case 2:
            Count = 6;
            Map = {{0, 1}, {2, 1}, {1, 2}, {3, 2}, {4, 3}, {5, 4}};
            break;
        case 3:
            Count = 6;
            Map = {{0, 1}, {3, 1}, {1, 2}, {4, 2}};
            if (Frames == 5) Map.insert(Map.end(), {{2, 5}, {5, 5}});
            break;
        default:
            return nullptr;
    }
    auto Strip = std::make_unique<TBitmap>(W * Count, H, pf24bit);
    HDC Dst = Strip->Canvas().Handle();
    HDC Src = Image.Canvas().Handle();
    if (!Dst || !Src) return nullptr;
    for (const auto& [To, From] : Map) {
        // A cell the image does not have leaves the strip's cell as it was.
        if (From > N) continue;
        BitBlt(Dst, To * W, 0, W, H, Src, (From - 1) * W, 0, SRCCOPY);
    }
    return Strip;
}

// --- TSkinCheckBox ---------------------------------------------------------------------

void TSkinCheckBox::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) {
    TSkinControl::Init(sf, sd, acanvas, acolor);
    checkstate = 0;
    skincheck_detail::InitMark(*this, trans, &TDataSkinButton::CheckMap);
}

bool TSkinCheckBox::BeforeProc(vcl::TMessage& Message) {
    // The base answers the window's going and the skin query itself; the
    // skinner may be gone after the first.
    if (!TSkinControl::BeforeProc(Message)) return false;
    return !skincheck_detail::PaintedBySkinner(*this, Message, kind == 1, trans);
}

void TSkinCheckBox::AfterProc(vcl::TMessage& Message) {
    if (Message.Msg == BM_SETCHECK) {
        checkstate = int(Message.WParam) + 1;
        Redraw();
    } else if (skincheck_detail::RepaintsAfter(Message.Msg)) {
        Redraw();
    } else {
        TSkinControl::AfterProc(Message);
    }
}

void TSkinCheckBox::DrawControl(HDC dc, const RECT& rc) {
    TBitmap* Image = skincheck_detail::ImageToPaint(*this, dc, &TDataSkinButton::CheckMap);
    if (!Image) return;
    TCheckCellInput In;
    In.Frames = fsd->Button->checkframe;
    In.ButtonState = hwnd ? SendMessageW(hwnd, BM_GETSTATE, 0, 0) : 0;
    if (control) {
        In.State = skincheck_detail::EnumProp(control, "State");
        if (!In.State) In.Checked = skincheck_detail::EnumProp(control, "Checked");
        In.HasDataField = vcl::FindPropInfo(control, "DataField") != nullptr;
        In.HasDataBinding = vcl::FindPropInfo(control, "DataBinding") != nullptr;
    }
    In.SetCheck = checkstate;
    In.Disabled = !enabled;
    skincheck_detail::DrawMark(*this, dc, rc, *Image, fsd->Button->checkframe, CheckBoxCell(In),
                               false, trans);
}

// --- TSkinRadioButton ------------------------------------------------------------------

void TSkinRadioButton::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas,
                            bool acolor) {
    TSkinControl::Init(sf, sd, acanvas, acolor);
    skincheck_detail::InitMark(*this, trans, &TDataSkinButton::RadioMap);
}

bool TSkinRadioButton::BeforeProc(vcl::TMessage& Message) {
    if (!TSkinControl::BeforeProc(Message)) return false;
    return !skincheck_detail::PaintedBySkinner(*this, Message, kind == 1, trans);
}

void TSkinRadioButton::AfterProc(vcl::TMessage& Message) {
    if (Message.Msg == BM_SETCHECK || skincheck_detail::RepaintsAfter(Message.Msg))
        Redraw();
    else
        TSkinControl::AfterProc(Message);
}

void TSkinRadioButton::DrawControl(HDC dc, const RECT& rc) {
    TBitmap* Image = skincheck_detail::ImageToPaint(*this, dc, &TDataSkinButton::RadioMap);
    if (!Image) return;
    TRadioCellInput In;
    In.Frames = fsd->Button->radioframe;
    In.Check = hwnd ? SendMessageW(hwnd, BM_GETCHECK, 0, 0) : 0;
    if (control) In.Checked = skincheck_detail::EnumProp(control, "Checked");
    In.Disabled = !enabled;
    skincheck_detail::DrawMark(*this, dc, rc, *Image, fsd->Button->radioframe, RadioButtonCell(In),
                               true, trans);
}

// --- TSkinObjImage ---------------------------------------------------------------------

void TSkinObjImage::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) {
    if (Inited) return;
    vcl::TWinControl* Ctl = nullptr;
    HWND Wnd = nullptr;
    if (!AttachTarget(Ctl, Wnd)) return;
    newColor = acolor;
    fsd = sd;
    skinform = sf;
    fCanvas = acanvas;
    control = Ctl;
    hwnd = Wnd;
    if (auto* Form = dynamic_cast<TWndSkinForm*>(sf)) Form->AddControlList(this);
    ApplyGlyphs();
    Inited = true;
    skinstate = 1;
}

void TSkinObjImage::SkinChange() { ApplyGlyphs(); }

void TSkinObjImage::Unsubclass() {
    skinned = false;
    if (!control || control->Destroying()) return;
    if (kind == 1 || kind == 2) {
        vcl::SetPropByName(control, "UseCustomGlyphs", u"false");
    } else if (kind == 3) {
        if (vcl::TObject* Props = vcl::GetObjectPropRaw(control, "Properties"))
            vcl::SetObjectPropByName(Props, "Glyph", nullptr);
    }
}

void TSkinObjImage::ApplyGlyphs() {
    if (!control || !fsd || !fsd->Button) return;
    TDataSkinButton& B = *fsd->Button;
    const bool Radio = kind == 2;
    TBitmap& Image = Radio ? B.RadioMap : B.CheckMap;
    if (Image.Empty()) return;
    if (kind == 1 || kind == 2) {
        auto* Target = vcl::GetObjectPropByName<TPropertyBitmap>(control, "CustomGlyphs");
        if (!Target) return;
        auto Strip = BuildGlyphStrip(Image, Radio ? B.radioframe : B.checkframe, kind);
        if (!Strip) return;
        Target->Bitmap.Assign(*Strip);
        vcl::SetPropByName(control, "transparentcolor", u"16711935");
        // Switched off and on again, so the control takes the new strip.
        vcl::SetPropByName(control, "UseCustomGlyphs", u"false");
        vcl::SetPropByName(control, "UseCustomGlyphs", u"true");
    } else if (kind == 3) {
        vcl::TObject* Props = vcl::GetObjectPropRaw(control, "Properties");
        auto* Target = vcl::GetObjectPropByName<TPropertyBitmap>(Props, "Glyph");
        if (!Target) return;
        auto Strip = BuildGlyphStrip(Image, B.checkframe, kind);
        if (!Strip) return;
        Target->Bitmap.Assign(*Strip);
        Target->TransparentColor = TColor(0xFF00FF);
        Target->Transparent = false;
    }
}

// --- Registration ----------------------------------------------------------------------

void RegisterCheckRadioSkinners() {
    RegisterSkinControl("TSkinCheckBox",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinCheckBox(O); });
    RegisterSkinControl("TSkinRadioButton", [](vcl::TComponent* O) -> TSkinControl* {
        return new TSkinRadioButton(O);
    });
    RegisterSkinControl("TSkinObjImage",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinObjImage(O); });
}

}  // namespace velmo
