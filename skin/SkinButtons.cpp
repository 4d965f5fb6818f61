#include "skin/SkinButtons.h"

#include <algorithm>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/components/Graphics.h"
#include "platform/ui/components/StdCtrls.h"
#include "skin/SkinComponent.h"
#include "skin/SkinDraw.h"
#include "skin/SkinSpeedMedia.h"

namespace velmo {

namespace skinbutton_detail {
namespace {

std::string Lower(std::string S) {
    for (char& C : S)
        if (C >= 'A' && C <= 'Z') C = char(C + 32);
    return S;
}

std::string ClassOfWindow(HWND Wnd) {
    char16_t Buf[128] = {};
    const int N = GetClassNameW(Wnd, reinterpret_cast<LPWSTR>(Buf), 127);
    std::string S;
    for (int I = 0; I < N; ++I) S.push_back(char(Buf[I]));
    return Lower(S);
}

bool EnumIsTrue(const vcl::TObject* Obj, std::string_view Name) {
    return Lower(GetEnumPropByName(Obj, Name)) == "true";
}

// Restores a DC's selected font and background mode on leaving.
struct TFontScope {
    HDC Dc;
    HGDIOBJ Old;
    ~TFontScope() {
        if (Old) SelectObject(Dc, Old);
    }
};

const std::u16string kLineBreak = u"\r\n";

}  // namespace
}  // namespace skinbutton_detail

using namespace skinbutton_detail;

// --- Painters' inputs and answers --------------------------------------------------

int GlyphLayoutFromName(const std::string& Name) {
    const std::string L = Lower(Name);
    if (L == "blglyphright") return glRight;
    if (L == "blglyphtop") return glTop;
    if (L == "blglyphbottom") return glBottom;
    return glLeft;
}

int GlyphIndexForCell(int Cell) {
    if (Cell == 2) return 3;
    if (Cell == 3) return 2;
    return 1;
}

int MenuButtonCell(uint8_t State, bool Focused, bool Enabled) {
    if (!Enabled) return 3;
    if (State & scsPressed) return 2;
    if (Focused || (State & scsHot)) return 4;
    return 1;
}

void MeasureGlyphCaption(HDC Dc, const std::u16string& caption, const RECT& r,
                         TGlyphLayoutInput& In) {
    if (caption.empty()) return;
    RECT t{2, 2, r.right - 2, r.bottom - 2};
    if (In.Layout == glLeft || In.Layout == glRight)
        t.right -= In.gw + 2;
    else
        t.bottom -= In.gh + 2;
    SkinDrawText(Dc, caption, t, DT_CALCRECT | DT_WORDBREAK);
    In.tw = t.right - t.left;
    In.th = t.bottom - t.top;
}

TGlyphLayout LayoutGlyph(const TGlyphLayoutInput& In) {
    TGlyphLayout Out;
    const bool Across = In.Layout == glLeft || In.Layout == glRight;
    int gx = 0, gy = 0, tx = 0, ty = 0;
    if (Across) {
        gy = (In.H - In.gh + 1) / 2;
        ty = (In.H - In.th + 1) / 2;
    } else {
        gx = (In.W - In.gw + 1) / 2;
        tx = (In.W - In.tw + 1) / 2;
    }
    int M = In.Margin, S = In.Spacing;
    if (In.tw == 0 || In.gw == 0) S = 0;
    const int D = Across ? In.W : In.H;
    const int g = Across ? In.gw : In.gh;
    const int t = Across ? In.tw : In.th;
    if (M == -1 || In.Centred) {
        if (S == -1) {
            M = (D - (g + t)) / 3;
            S = M;
        } else {
            M = (D - (g + S + t)) / 2 + (In.SpeedRule ? 1 : 0);
        }
    } else if (S == -1) {
        S = (D - M - g - t) / 2;
    }
    switch (In.Layout) {
        case glRight:
            gx = In.W - M - In.gw;
            tx = gx - S - In.tw;
            Out.Flags = DT_WORDBREAK | DT_RIGHT;
            break;
        case glTop:
            gy = M;
            ty = M + In.gh + S;
            Out.Flags = DT_WORDBREAK | DT_CENTER;
            break;
        case glBottom:
            gy = In.H - M - In.gh;
            ty = gy - S - In.th;
            Out.Flags = DT_WORDBREAK | DT_CENTER;
            break;
        default:
            gx = M;
            tx = M + In.gw + S;
            Out.Flags = DT_WORDBREAK;
            break;
    }
    Out.Glyph = POINT{gx, gy};
    Out.Text = RECT{tx, ty, tx + In.tw, ty + In.th};
    Out.Margin = M;
    Out.Spacing = S;
    return Out;
}

TMenuButtonLayout LayoutMenuButton(int W, int H, int gw, int gh, int tw, int th, int Margin,
                                   int Spacing) {
    constexpr int ArrowW = 8;
    TMenuButtonLayout Out;
    int M = Margin, S = Spacing;
    if (M == -1 && S == -1) {
        M = (W - (gw + tw + ArrowW)) / 4;
        S = M;
    } else if (M == -1) {
        M = (W - (gw + tw + 2 * S + ArrowW)) / 2;
    } else if (S == -1) {
        S = (W + ArrowW - 2 * M - gw - tw) / 2;
    }
    Out.Margin = M;
    Out.Spacing = S;
    Out.Glyph = POINT{M, (H - gh) / 2};
    const int tx = M + gw + S, ty = (H - th + 1) / 2;
    Out.Text = RECT{tx, ty, tx + tw, ty + th};
    const int x = M + gw + tw + 3 * S, y = (H - 3) / 2;
    Out.Arrow[0] = POINT{x, y + 2};
    Out.Arrow[1] = POINT{x - 3, y - 1};
    Out.Arrow[2] = POINT{x + 3, y - 1};
    return Out;
}

std::u16string ReplaceFirst(const std::u16string& s, const std::u16string& old,
                            const std::u16string& with) {
    if (old.empty()) return s;
    const size_t At = s.find(old);
    if (At == std::u16string::npos) return s;
    std::u16string Out = s;
    Out.replace(At, old.size(), with);
    return Out;
}

std::unique_ptr<TBitmap> MakeDisabledGlyph(const TBitmap& bmp) {
    const int W = bmp.Width(), H = bmp.Height();
    auto Out = std::make_unique<TBitmap>(W, H, pf24bit);
    if (W <= 0 || H <= 0) return Out;
    if (!bmp.Palette().empty()) Out->SetPalette(bmp.Palette());
    HDC Dst = Out->Canvas().Handle();
    if (!Dst) return Out;
    HBRUSH Face = CreateSolidBrush(vcl::ColorToRGB(vcl::clBtnFace));
    RECT All{0, 0, W, H};
    FillRect(Dst, &All, Face);
    DeleteObject(Face);

    // The monochrome mask; a glyph that is monochrome already is first
    // made coloured so that its own two colours decide.
    TBitmap Mask(bmp);
    if (Mask.PixelFormat() == pf1bit) Mask.SetPixelFormat(pf24bit);
    Mask.SetPixelFormat(pf1bit);
    // The blit takes the brush where its source is set: the mask's black
    // pixels, seen as set.
    TBitmap Select(W, H, pf24bit);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            Select.SetPixel(X, Y, (Mask.GetPixel(X, Y) & 0xFFFFFF) == 0 ? 0xFFFFFF : 0);
    HDC Src = Select.Canvas().Handle();
    if (!Src) return Out;
    SetTextColor(Dst, 0x000000);
    SetBkColor(Dst, 0xFFFFFF);
    constexpr DWORD DSPDxax = 0x00E20746;
    for (int Pass = 0; Pass < 2; ++Pass) {
        HBRUSH B =
            CreateSolidBrush(vcl::ColorToRGB(Pass == 0 ? vcl::clBtnHighlight : vcl::clBtnShadow));
        HGDIOBJ Old = SelectObject(Dst, B);
        const int Off = Pass == 0 ? 1 : 0;
        BitBlt(Dst, Off, Off, W, H, Src, 0, 0, DSPDxax);
        SelectObject(Dst, Old);
        DeleteObject(B);
    }
    return Out;
}

void DrawGlyph(HDC dc, POINT pos, int NumGlyphs, int index, const TBitmap& bmp) {
    if (!dc || bmp.Empty()) return;
    if (NumGlyphs < 1) NumGlyphs = 1;
    const int c = bmp.Width() / NumGlyphs, h = bmp.Height();
    if (c <= 0) return;
    std::unique_ptr<TBitmap> Pic;
    if (index == 2 && NumGlyphs == 1) {
        Pic = MakeDisabledGlyph(bmp);
    } else {
        if (index > NumGlyphs || index < 1) index = 1;
        Pic = std::make_unique<TBitmap>(c, h, pf24bit);
        TBitmap& Src = const_cast<TBitmap&>(bmp);
        Pic->Canvas().CopyRect(RECT{0, 0, c, h}, Src.Canvas(),
                               RECT{(index - 1) * c, 0, index * c, h});
    }
    if (!Pic || Pic->Empty()) return;
    const uint32_t Key = uint32_t(Pic->GetPixel(0, Pic->Height() - 1)) & 0xFFFFFF;
    DrawTransparent(dc, RECT{pos.x, pos.y, pos.x + Pic->Width(), pos.y + Pic->Height()}, *Pic, Key);
}

// --- TSkinButton ------------------------------------------------------------------------

TSkinButton::TSkinButton(vcl::TComponent* AOwner) : TSkinControl(AOwner) { trans = false; }

TSkinButton::~TSkinButton() = default;

void TSkinButton::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) {
    TSkinControl::Init(sf, sd, acanvas, acolor);
    kind = 0;
    if (control) {
        const std::string Cls = Lower(control->ClassName());
        if (Cls.rfind("trz", 0) == 0 || Cls.rfind("tel", 0) == 0) kind = 1;
        trans = control->Tag() == 5555 || (fsd && fsd->Options().Contains(xoTransparent));
    }
    if (hwnd) enabled = (DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & WS_DISABLED) == 0;
}

vcl::TControl* TSkinButton::Target() const {
    if (control) return control;
    return GControl;
}

bool TSkinButton::NoFocusRect() const { return fsd && fsd->Options().Contains(xoNoFocusRect); }

bool TSkinButton::BeforeProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_PAINT:
            WMPaint(Message);
            return false;
        case WM_ERASEBKGND:
            Message.Result = 1;
            return false;
        case WM_TIMER:
            KillTimer(hwnd, 1);
            return false;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!focused && hwnd) SetFocus(hwnd);
            state |= scsPressed;
            PaintControl(nullptr);
            if (kind == 0 && control) ForwardMouseDown(Message);
            return false;
        default:
            return TSkinControl::BeforeProc(Message);
    }
}

void TSkinButton::AfterProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_SETTEXT:
            PaintControl(nullptr);
            break;
        case WM_KEYDOWN:
            if (Message.WParam == VK_SPACE) {
                state |= scsPressed;
                Redraw();
            }
            break;
        case WM_KEYUP:
            if (Message.WParam == VK_SPACE) {
                state &= uint8_t(~scsPressed);
                Redraw();
            }
            break;
        case WM_MOUSEMOVE:
            if (enabled && !(state & scsHot)) {
                state |= scsHot;
                Redraw();
            }
            if (hwnd) TrackMouseLeave(hwnd);
            break;
        case WM_LBUTTONUP: {
            if (!(state & scsPressed)) break;
            state &= uint8_t(~scsPressed);
            Redraw();
            if (control) {
                control->Click();
            } else if (hwnd) {
                const WPARAM Id = ClassOfWindow(hwnd) == "tbutton" ? 0 : WPARAM(GetDlgCtrlID(hwnd));
                PostMessageW(GetParent(hwnd), WM_COMMAND, Id, reinterpret_cast<LPARAM>(hwnd));
            }
            break;
        }
        case WM_MOUSELEAVE:
            state &= uint8_t(~(scsHot | scsPressed));
            Redraw();
            break;
        case vcl::CM_DIALOGKEY:
        case vcl::CM_FOCUSCHANGED:
            Redraw();
            break;
        default:
            TSkinControl::AfterProc(Message);
            break;
    }
}

void TSkinButton::PaintBackground(HDC dc, const RECT& r) {
    if (trans && Target()) {
        PaintParentBackground(Target(), dc);
        return;
    }
    FillFace(dc, r);
}

HGDIOBJ TSkinButton::PrepareFont(HDC dc, int cell, bool NormalOnlyInCell1) {
    HGDIOBJ Old = nullptr;
    TColor Colour;
    if (vcl::TControl* T = Target()) {
        vcl::TFont* F = GetObjectPropByName<vcl::TFont>(T, "Font");
        if (!F) F = T->Font();
        Old = SelectObject(dc, F->Handle());
        Colour = TColor(vcl::ColorToRGB(F->Color()));
    } else {
        HFONT F = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
        if (F) Old = SelectObject(dc, F);
        Colour = fsd ? TColor(fsd->Colors[4]) : TColor(vcl::ColorToRGB(vcl::clBtnText));
    }
    if (fsd && fsd->Button) {
        const TDataSkinButton& B = *fsd->Button;
        if (B.newnormal && (!NormalOnlyInCell1 || cell == 1)) Colour = TColor(B.Normalcolor2);
        if (cell == 4 && B.newover) Colour = TColor(B.Overcolor2);
        if (cell == 2 && B.newdown) Colour = TColor(B.Downcolor2);
    }
    if (!enabled) Colour = TColor(vcl::ColorToRGB(vcl::clBtnShadow));
    SetTextColor(dc, COLORREF(Colour) & 0xFFFFFF);
    return Old;
}

void TSkinButton::DrawButtonText(HDC dc, const RECT& rc, const std::u16string& text,
                                 UINT alignment) {
    caption = ReplaceFirst(text, u"||", kLineBreak);
    RECT t{rc.left + 2, rc.top + 2, rc.right - 2, rc.bottom - 2};
    SetBkMode(dc, TRANSPARENT);
    RECT m = t;
    SkinDrawText(dc, caption, m,
                 alignment | DT_CALCRECT | DT_NOCLIP | DT_WORDBREAK | DT_EXPANDTABS);
    const int w = m.right - m.left, h = m.bottom - m.top;
    const int W = t.right - t.left, H = t.bottom - t.top;
    if (alignment & DT_CENTER) {
        // Centred in t both ways, a pixel above the middle.
        m = RECT{t.left + (W - w) / 2, t.top + (H - h) / 2 - 1, 0, 0};
        m.right = m.left + w;
        m.bottom = m.top + h;
    } else {
        m = RECT{t.left, t.top + (H - h) / 2 - 1, t.right, t.top + (H - h) / 2 - 1 + h};
    }
    SkinDrawText(dc, caption, m, CheckBiDi(alignment | DT_WORDBREAK | DT_EXPANDTABS));
    SetBkMode(dc, OPAQUE);
    if (focused && !NoFocusRect()) {
        RECT f{m.left - 2, m.top - 2, m.right + 2, m.bottom + 2};
        DrawFocusRect(dc, &f);
    }
}

void TSkinButton::DrawControl(HDC dc, const RECT& rc) {
    if (!fsd || !fsd->Button || fsd->Button->Map.Empty()) return;
    focused = hwnd && GetFocus() == hwnd;
    enabled = hwnd && (DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & WS_DISABLED) == 0;
    const bool Default = control && EnumIsTrue(control, "Default");
    caption = control ? GetWideStrPropByName(control, "Caption") : GetWindowCaption(hwnd);
    const int Cell = PushButtonCell(state, focused || Default, enabled);

    const RECT r{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    if (r.right <= 0 || r.bottom <= 0) return;
    btemp.SetSize(r.right, r.bottom);
    HDC Dc = btemp.Canvas().Handle();
    if (!Dc) return;
    PaintBackground(Dc, r);
    DrawSkinMap(Dc, r, fsd->Button.get(), Cell, fsd->Button->Frames());
    TFontScope Font{Dc, PrepareFont(Dc, Cell, false)};
    DrawButtonText(Dc, r, caption, DT_CENTER);
    BitBlt(dc, rc.left, rc.top, r.right, r.bottom, Dc, 0, 0, SRCCOPY);
}

// --- TSkinBitButton ----------------------------------------------------------------------

void TSkinBitButton::ListProperties(vcl::TPropList& Out) const {
    static const std::vector<vcl::TPropInfo> Props = {
        vcl::StrProp<TSkinBitButton>("PicField", &TSkinBitButton::GetPicField,
                                     &TSkinBitButton::SetPicField),
    };
    TSkinButton::ListProperties(Out);
    for (const auto& P : Props) Out.push_back(&P);
}

void TSkinBitButton::DrawControl(HDC dc, const RECT& rc) {
    if (!fsd || !fsd->Button || fsd->Button->Map.Empty()) return;
    const bool Picture = !PicField.empty();
    focused = hwnd && GetFocus() == hwnd;
    enabled = hwnd && (DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & WS_DISABLED) == 0;
    const bool Default = !Picture && control && EnumIsTrue(control, "Default");
    caption = control ? GetWideStrPropByName(control, "Caption") : GetWindowCaption(hwnd);
    const int Cell = PushButtonCell(state, focused || Default, enabled);
    const int GlyphIndex = GlyphIndexForCell(Cell);

    const RECT r{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    if (r.right <= 0 || r.bottom <= 0) return;
    btemp.SetSize(r.right, r.bottom);
    HDC Dc = btemp.Canvas().Handle();
    if (!Dc) return;
    PaintBackground(Dc, r);
    DrawSkinMap(Dc, r, fsd->Button.get(), Cell, fsd->Button->Frames());
    TFontScope Font{Dc, PrepareFont(Dc, Cell, Picture)};

    vcl::TControl* T = Target();
    TGraphicBitmap* Glyph = nullptr;
    vcl::TImageList* Images = nullptr;
    int NumGlyphs = 1, ImageIndex = -1, DisabledIndex = -1;
    if (Picture) {
        Glyph = GetObjectPropByName<TGraphicBitmap>(T, vcl::NarrowAscii(PicField));
    } else {
        Glyph = GetObjectPropByName<TGraphicBitmap>(T, "Glyph");
        Images = GetObjectPropByName<vcl::TImageList>(T, "Images");
        NumGlyphs = int(std::max<int64_t>(GetOrdPropByName(T, "NumGlyphs"), 1));
        ImageIndex = int(GetOrdPropByName(T, "ImageIndex"));
        DisabledIndex = int(GetOrdPropByName(T, "DisabledIndex"));
    }
    TGlyphLayoutInput In;
    In.W = r.right;
    In.H = r.bottom;
    In.Margin = int(GetOrdPropByName(T, "Margin"));
    In.Spacing = int(GetOrdPropByName(T, "Spacing"));
    In.Layout = GlyphLayoutFromName(GetEnumPropByName(T, "Layout"));
    In.Centred = In.Margin == -1 || Lower(GetEnumPropByName(T, "Alignment")) == "tacenter";
    if (Glyph && !Glyph->Bitmap.Empty()) {
        In.gw = Picture ? Glyph->Bitmap.Width() : Glyph->Bitmap.Width() / NumGlyphs;
        In.gh = Glyph->Bitmap.Height();
    } else if (Images && ImageIndex != -1) {
        In.gw = Images->Width();
        In.gh = Images->Height();
    }
    caption = ReplaceFirst(caption, u"||", kLineBreak);
    MeasureGlyphCaption(Dc, caption, r, In);
    const TGlyphLayout L = LayoutGlyph(In);

    if (Glyph && !Glyph->Bitmap.Empty()) {
        if (Picture)
            DrawTransparent(Dc, RECT{L.Glyph.x, L.Glyph.y, L.Glyph.x + In.gw, L.Glyph.y + In.gh},
                            Glyph->Bitmap, 0xFF000000u);
        else
            DrawGlyph(Dc, L.Glyph, NumGlyphs, GlyphIndex, Glyph->Bitmap);
    } else if (Images) {
        if (enabled) {
            if (ImageIndex != -1) Images->Draw(Dc, L.Glyph.x, L.Glyph.y, ImageIndex);
        } else {
            const int Index = DisabledIndex != -1 ? DisabledIndex : ImageIndex;
            if (Index != -1) {
                // The list's image greyed the way a one-cell glyph is.
                TBitmap Img(Images->Width(), Images->Height(), pf24bit);
                Img.Canvas().Brush().Color = vcl::clWhite;
                Img.Canvas().FillRect(RECT{0, 0, Img.Width(), Img.Height()});
                if (HDC I = Img.Canvas().Handle()) Images->Draw(I, 0, 0, Index);
                DrawGlyph(Dc, L.Glyph, 1, 2, Img);
            }
        }
    }
    SetBkMode(Dc, TRANSPARENT);
    if (!caption.empty()) {
        RECT Tr = L.Text;
        SkinDrawText(Dc, caption, Tr, CheckBiDi(L.Flags));
        SetBkMode(Dc, OPAQUE);
        if (focused && !NoFocusRect()) {
            RECT f{L.Text.left - 2, L.Text.top - 2, L.Text.right + 2, L.Text.bottom + 2};
            DrawFocusRect(Dc, &f);
        }
    }
    BitBlt(dc, rc.left, rc.top, r.right, r.bottom, Dc, 0, 0, SRCCOPY);
}

// --- TSkinMenuButton ----------------------------------------------------------------------

void TSkinMenuButton::DrawControl(HDC dc, const RECT& rc) {
    if (!fsd || !fsd->Button || fsd->Button->Map.Empty()) return;
    focused = hwnd && GetFocus() == hwnd;
    enabled = hwnd && (DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & WS_DISABLED) == 0;
    caption = control ? GetWideStrPropByName(control, "Caption") : GetWindowCaption(hwnd);
    const int Cell = MenuButtonCell(state, focused, enabled);

    const RECT r{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    if (r.right <= 0 || r.bottom <= 0) return;
    btemp.SetSize(r.right, r.bottom);
    HDC Dc = btemp.Canvas().Handle();
    if (!Dc) return;
    vcl::TControl* T = Target();
    TGraphicBitmap* Glyph = GetObjectPropByName<TGraphicBitmap>(T, "Glyph");
    const int Margin = int(GetOrdPropByName(T, "Margin"));
    const int Spacing = int(GetOrdPropByName(T, "Spacing"));
    PaintBackground(Dc, r);
    DrawSkinMap(Dc, r, fsd->Button.get(), Cell, fsd->Button->Frames());
    TFontScope Font{Dc, PrepareFont(Dc, Cell, true)};
    caption = ReplaceFirst(caption, u"||", kLineBreak);

    const int gw = Glyph ? Glyph->Bitmap.Width() : 0, gh = Glyph ? Glyph->Bitmap.Height() : 0;
    int tw = 0, th = 0;
    if (!caption.empty()) {
        RECT t{2, 2, r.right - gw - 8 - 2, r.bottom - 2};
        SkinDrawText(Dc, caption, t, DT_CALCRECT | DT_WORDBREAK);
        tw = t.right - t.left;
        th = t.bottom - t.top;
    }
    const TMenuButtonLayout L =
        LayoutMenuButton(r.right, r.bottom, gw, gh, tw, th, Margin, Spacing);
    if (Glyph && !Glyph->Bitmap.Empty()) DrawGlyph(Dc, L.Glyph, 1, 1, Glyph->Bitmap);

    const COLORREF Ink = vcl::ColorToRGB(enabled ? vcl::clWindowText : vcl::clBtnShadow);
    HBRUSH B = CreateSolidBrush(Ink);
    HPEN P = CreatePen(PS_SOLID, 1, Ink);
    HGDIOBJ OldB = SelectObject(Dc, B), OldP = SelectObject(Dc, P);
    Polygon(Dc, L.Arrow, 3);
    SelectObject(Dc, OldB);
    SelectObject(Dc, OldP);
    DeleteObject(B);
    DeleteObject(P);

    SetBkMode(Dc, TRANSPARENT);
    if (!caption.empty()) {
        RECT Tr = L.Text;
        SkinDrawText(Dc, caption, Tr, CheckBiDi(DT_WORDBREAK));
    }
    SetBkMode(Dc, OPAQUE);
    if (focused && !NoFocusRect() && !caption.empty()) {
        RECT f{L.Text.left - 2, L.Text.top - 2, L.Text.right + 2, L.Text.bottom + 2};
        DrawFocusRect(Dc, &f);
    }
    BitBlt(dc, rc.left, rc.top, r.right, r.bottom, Dc, 0, 0, SRCCOPY);
}

// --- Registration --------------------------------------------------------------------------

void RegisterButtonSkinners() {
    RegisterSkinControl("TSkinButton",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinButton(O); });
    RegisterSkinControl("TSkinBitButton",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinBitButton(O); });
    RegisterSkinControl("TSkinMenuButton",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinMenuButton(O); });
    RegisterSpeedMediaSkinners();
}

}  // namespace velmo
