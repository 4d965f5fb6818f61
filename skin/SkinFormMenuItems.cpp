// Menu items drawn from the skin: runtime menu items get draw and measure
// handlers, native items (the menu bar's submenus, the system menu) are
// answered through WM_MEASUREITEM and WM_DRAWITEM. Also the two custom-draw
// handlers of a tool bar.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/DCText.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OwnerDraw.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Graphics.h"
#include "platform/ui/components/Menus.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinImageUtil.h"
#include "skin/SkinManager.h"
#include "skin/SkinMenuBar.h"
#include "skin/SkinMenuItems.h"

namespace velmo {

namespace skinmenuitems {

using vcl::TMenuItem;

namespace {

// Item pictures are composed off-screen; a rectangle beyond this is cut.
constexpr int MaxItemSide = 4096;
// Component trees and menu trees are walked this deep at most.
constexpr int MaxDepth = 64;

// Colour-scheme entries the items use.
constexpr int ColButtonShadow = 7, ColHilightText = 11, ColHilight = 12, ColMenuText = 15,
              ColMenu = 16;

// --- The manager's menu services -------------------------------------------------------
// The manager keeps a background bitmap for each open popup menu and learns
// from the items which menu is being drawn; without a manager items are
// drawn on the scheme's menu colour.

// "A popup menu is being drawn": its menu skinners become owner-drawn.
void ManagerSetPopMenu() {
    if (SkinManager) SkinManager->SetPopMenu();
}
// "Menu is the one being drawn now."
void ManagerSetHMenu(HMENU Menu) {
    if (SkinManager) SkinManager->SetHMenu(Menu);
}
// The background of the popup window showing Menu, or null.
TBitmap* ManagerGetMenuBg(HMENU Menu) { return SkinManager ? SkinManager->GetMenuBg(Menu) : nullptr; }

// ----------------------------------------------------------------------------------------

}  // namespace

// The system menu font, as the window layer's menus use it.
void AssignMenuFont(vcl::TFont& Font) {
    NONCLIENTMETRICSW M;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof M, &M, 0)) return;
    if (!M.lfMenuFont.lfFaceName.empty()) Font.SetName(M.lfMenuFont.lfFaceName);
    if (M.lfMenuFont.lfHeight != 0) Font.SetHeight(M.lfMenuFont.lfHeight);
    vcl::TFontStyles Style = 0;
    if (M.lfMenuFont.lfWeight >= FW_BOLD) Style |= vcl::fsBold;
    if (M.lfMenuFont.lfItalic) Style |= vcl::fsItalic;
    Font.SetStyle(Style);
}

namespace {

TColor SchemeColor(const TSkinData* Fsd, int Index) {
    return TColor(ResolveSkinColor(Fsd->Colors[size_t(Index)]));
}

// The skin's MenuItem strip, or null when the skin has none to draw with.
TDataSkinObject* MenuItemObject(const TSkinData* Fsd) {
    if (!Fsd || !Fsd->MenuItem || Fsd->MenuItem->Map.Empty()) return nullptr;
    return Fsd->MenuItem.get();
}

int MenuItemLeft(const TSkinData* Fsd) {
    const TDataSkinObject* O = MenuItemObject(Fsd);
    return O ? int(O->r.left) : 0;
}

vcl::TImageList* ImagesOf(const TMenuItem* Item) {
    const vcl::TMenu* M = Item->GetParentMenu();
    return M ? M->Images() : nullptr;
}

void MoveRect(RECT& R, int Dx, int Dy) { R.left += Dx, R.right += Dx, R.top += Dy, R.bottom += Dy; }

int ClampSide(int64_t V) { return int(std::clamp<int64_t>(V, 0, MaxItemSide)); }

// The runtime menu behind the skinned menu bar, whose commands the native
// submenus carry; none without a skinned bar.
vcl::TMenu* BarRuntimeMenu(const TWndSkinForm& F) { return F.menu ? F.menu->menu : nullptr; }

// The layer's submenu that shows Parent's items, or null when the menu has
// no handle yet. Hidden items take no position in the layer's menu.
HMENU SubmenuHandleOf(const TMenuItem* Parent) {
    if (!Parent) return nullptr;
    std::vector<const TMenuItem*> Path;
    for (const TMenuItem* P = Parent; P->Parent(); P = P->Parent()) {
        Path.push_back(P);
        if (int(Path.size()) > MaxDepth) return nullptr;
    }
    vcl::TMenu* M = Parent->GetParentMenu();
    if (!M || !M->HandleAllocated()) return nullptr;
    HMENU H = M->Handle();
    for (auto It = Path.rbegin(); It != Path.rend() && H; ++It) {
        const TMenuItem* Up = (*It)->Parent();
        int Pos = 0;
        for (int I = 0; I < Up->Count() && Up->Items(I) != *It; ++I)
            if (Up->Items(I)->Visible()) ++Pos;
        H = GetSubMenu(H, Pos);
    }
    return H;
}

// A vcl canvas drawing into a bitmap of its own, with the menu font.
struct TItemPicture {
    TBitmap Bmp;
    vcl::TCanvas Canvas;
    TCanvasLock Lock;
    TItemPicture(int W, int H) : Bmp(std::max(W, 1), std::max(H, 1)), Lock(Bmp.Canvas()) {
        Canvas.SetHandle(Bmp.Canvas().Handle());
        AssignMenuFont(Canvas.Font());
    }
    ~TItemPicture() { Canvas.SetHandle(nullptr); }
    HDC Dc() { return Bmp.Canvas().Handle(); }
    int W() const { return Bmp.Width(); }
    int H() const { return Bmp.Height(); }
    void PutOn(vcl::TCanvas& Target, int X, int Y) {
        BitBlt(Target.Handle(), X, Y, W(), H(), Dc(), 0, 0, SRCCOPY);
    }
};

// Fills the picture with the popup's background where the manager has one
// (the popup's client area lies 3 pixels in from its window), else with the
// scheme's menu colour.
void FillItemBackground(TItemPicture& P, const TSkinData* Fsd, HMENU Menu, const RECT& ARect) {
    if (TBitmap* Bg = ManagerGetMenuBg(Menu); Bg && !Bg->Empty()) {
        TCanvasLock L(Bg->Canvas());
        BitBlt(P.Dc(), 0, 0, P.W(), P.H(), Bg->Canvas().Handle(), ARect.left + 3, ARect.top + 3,
               SRCCOPY);
        return;
    }
    P.Canvas.Brush().Color = SchemeColor(Fsd, ColMenu);
    P.Canvas.Brush().Style = vcl::bsSolid;
    P.Canvas.FillRect({0, 0, P.W(), P.H()});
}

// The MenuItem strip's frame for the state as a nine-part picture over P.
void DrawItemFrame(TItemPicture& P, TDataSkinObject& MI, bool Selected) {
    DrawSkinRect(P.Dc(), {0, 0, P.W(), P.H()}, MI.Map, MI.r, Selected ? 4 : 1, 5, MI.trans != 0,
                 MI.Tile != 0, false);
}

// A copy of Image with every visible pixel turned to a light grey of its
// brightness, the key colour kept: the look of a disabled item's image.
void GreyPicture(TBitmap& Pic) {
    for (int Y = 0; Y < Pic.Height(); ++Y)
        for (int X = 0; X < Pic.Width(); ++X) {
            const uint32_t C = uint32_t(Pic.GetPixel(X, Y));
            if (C == SkinKeyColor) continue;
            const int R = int(C & 0xFF), G = int((C >> 8) & 0xFF), B = int((C >> 16) & 0xFF);
            const int L = 128 + (R * 30 + G * 59 + B * 11) / 200;
            Pic.SetPixel(X, Y, TColor(uint32_t(L) | uint32_t(L) << 8 | uint32_t(L) << 16));
        }
}

// Image Index of the list at (X, Y), greyed when Greyed is set.
void DrawListImage(vcl::TCanvas& Canvas, vcl::TImageList& Images, int Index, int X, int Y,
                   bool Greyed) {
    if (!Greyed) {
        Images.Draw(Canvas.Handle(), X, Y, Index);
        return;
    }
    TBitmap Pic(std::max(Images.Width(), 1), std::max(Images.Height(), 1));
    {
        TCanvasLock L(Pic.Canvas());
        Pic.Canvas().Brush().Color = TColor(SkinKeyColor);
        Pic.Canvas().Brush().Style = bsSolid;
        Pic.Canvas().FillRect({0, 0, Pic.Width(), Pic.Height()});
        Images.Draw(Pic.Canvas().Handle(), 0, 0, Index);
    }
    GreyPicture(Pic);
    DrawTransparent(Canvas.Handle(), {X, Y, X + Pic.Width(), Y + Pic.Height()}, Pic, SkinKeyColor);
}

// The system check mark in clBtnText at (X, Y), its background left alone.
void DrawCheckMark(vcl::TCanvas& Canvas, int X, int Y) {
    HBITMAP Mark = LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_CHECK));
    TBitmap Glyph;
    const bool Got = Mark && GetBitmapObject(Mark, Glyph);
    if (Mark) DeleteObject(Mark);
    if (!Got || Glyph.Empty()) return;
    const TColor Ink = TColor(vcl::ColorToRGB(vcl::clBtnText));
    TBitmap Pic(Glyph.Width(), Glyph.Height());
    for (int J = 0; J < Glyph.Height(); ++J)
        for (int I = 0; I < Glyph.Width(); ++I)
            Pic.SetPixel(I, J, (Glyph.GetPixel(I, J) & 0xFFFFFF) == 0 ? Ink : TColor(SkinKeyColor));
    DrawTransparent(Canvas.Handle(), {X, Y, X + Pic.Width(), Y + Pic.Height()}, Pic, SkinKeyColor);
}

// The square of a checked item with an image: a pattern of the face and
// highlight colours within a sunken edge.
void DrawCheckedSquare(vcl::TCanvas& Canvas, RECT G) {
    TBitmap Pattern(8, 8);
    const TColor Face = TColor(vcl::ColorToRGB(vcl::clBtnFace));
    const TColor Light = TColor(vcl::ColorToRGB(vcl::clBtnHighlight));
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X) Pattern.SetPixel(X, Y, (X + Y) % 2 ? Light : Face);
    HBITMAP PatternObject = CreateBitmapObject(Pattern);
    if (HBRUSH Brush = PatternObject ? CreatePatternBrush(PatternObject) : nullptr) {
        FillRect(Canvas.Handle(), &G, Brush);
        DeleteObject(Brush);
    }
    if (PatternObject) DeleteObject(PatternObject);
    DrawEdge(Canvas.Handle(), &G, BDR_SUNKENOUTER, BF_RECT);
}

// Passes the message on to the window's previous procedure.
void Forward(TWndSkinForm& F, vcl::TMessage& M) {
    M.Result = F.FPrevWndProc ? CallWindowProcW(F.FPrevWndProc, F.Hwnd, M.Msg, M.WParam, M.LParam)
                              : DefWindowProcW(F.Hwnd, M.Msg, M.WParam, M.LParam);
}

// The window has a menu of its own: a menu bar, skinned or not.
bool HasMenu(const TWndSkinForm& F) { return F.menu != nullptr || F.hmenu != nullptr; }

// Windows NT 4, where an MDI frame's items are left to the system.
bool IsNT4() { return IsNT && (WinVersion & 0xFF) == 4; }

// A DC of the window (a memory DC when it has none) with a vcl canvas and
// the menu font, for measuring.
struct TMeasureCanvas {
    HWND Wnd;
    HDC Dc;
    bool Own = false;
    vcl::TCanvas Canvas;
    explicit TMeasureCanvas(HWND W) : Wnd(W), Dc(W ? GetDC(W) : nullptr) {
        if (!Dc) Dc = CreateCompatibleDC(nullptr), Own = true;
        Canvas.SetHandle(Dc);
        AssignMenuFont(Canvas.Font());
    }
    ~TMeasureCanvas() {
        Canvas.SetHandle(nullptr);
        if (!Dc) return;
        if (Own)
            DeleteDC(Dc);
        else
            ReleaseDC(Wnd, Dc);
    }
};

// Sets or clears the handlers of Item and everything below it.
template <class F>
void ForEachItem(TMenuItem* Item, const F& Fn, int Depth = 0) {
    if (!Item || Depth > MaxDepth) return;
    Fn(Item, Depth);
    for (int I = 0; I < Item->Count(); ++I) ForEachItem(Item->Items(I), Fn, Depth + 1);
}

// The item's look without handlers: a copy of its caption and state drawn
// and measured by the toolkit.
std::unique_ptr<vcl::TMenuItem> BareCopy(const vcl::TMenuItem& I) {
    auto C = std::make_unique<vcl::TMenuItem>(nullptr);
    C->SetCaption(I.Caption());
    C->SetEnabled(I.Enabled());
    C->SetChecked(I.Checked());
    C->SetDefault(I.Default());
    return C;
}

}  // namespace

vcl::TMenuDrawItemEvent DrawHandler(TWndSkinForm& F) {
    TWndSkinForm* Skinner = &F;
    std::weak_ptr<int> Life = F.FMenuHandlerLife;
    return [Skinner, Life](vcl::TObject* S, vcl::TCanvas& C, RECT R, bool Sel) {
        if (!Life.expired())
            Skinner->DrawMenuItem(S, C, R, Sel);
        else if (auto* I = dynamic_cast<vcl::TMenuItem*>(S))
            BareCopy(*I)->DrawItem(C, R, Sel);
    };
}

vcl::TMenuMeasureItemEvent MeasureHandler(TWndSkinForm& F, bool Sys) {
    TWndSkinForm* Skinner = &F;
    std::weak_ptr<int> Life = F.FMenuHandlerLife;
    return [Skinner, Life, Sys](vcl::TObject* S, vcl::TCanvas& C, int& W, int& H) {
        if (Life.expired()) {
            if (auto* I = dynamic_cast<vcl::TMenuItem*>(S)) BareCopy(*I)->MeasureItem(C, W, H);
        } else if (Sys) {
            Skinner->MeasureSysItem(S, C, W, H);
        } else {
            Skinner->MeasureItem(S, C, W, H);
        }
    };
}

}  // namespace skinmenuitems

// --- Handler installation -----------------------------------------------------------------

namespace skinmenuitems {
namespace {
void InitPopMenuOf(TWndSkinForm& F, vcl::TComponent* Owner, bool Enable, int Depth) {
    if (!Owner || Depth > MaxDepth || !F.fsd) return;
    for (vcl::TComponent* C : std::vector<vcl::TComponent*>(Owner->ComponentList())) {
        if (auto* Nested = dynamic_cast<vcl::TCustomForm*>(C)) {
            InitPopMenuOf(F, Nested, Enable, Depth + 1);
            continue;
        }
        auto* Pop = dynamic_cast<vcl::TPopupMenu*>(C);
        if (!Pop || !F.fsd->SkinControls().Contains(xcPopupMenu) ||
            Pop->Tag() == F.fsd->DisableTag())
            continue;
        Pop->SetOwnerDraw(Enable);
        for (int I = 0; I < Pop->Items()->Count(); ++I)
            ForEachItem(Pop->Items()->Items(I), [&](TMenuItem* It, int) {
                if (!Enable) {
                    It->OnDrawItem = nullptr;
                    It->OnMeasureItem = nullptr;
                    return;
                }
                if (!It->OnDrawItem) It->OnDrawItem = DrawHandler(F);
                if (!It->OnMeasureItem) It->OnMeasureItem = MeasureHandler(F, true);
            });
    }
}
}  // namespace
}  // namespace skinmenuitems

void TWndSkinForm::InitPopMenu(vcl::TWinControl* wForm, bool Enable, bool) {
    skinmenuitems::InitPopMenuOf(*this, wForm, Enable, 0);
}

void TWndSkinForm::InitMainMenu(vcl::TWinControl* wForm, bool Enable, bool) {
    if (!wForm) return;
    for (vcl::TComponent* C : std::vector<vcl::TComponent*>(wForm->ComponentList())) {
        auto* Main = dynamic_cast<vcl::TMainMenu*>(C);
        if (!Main) continue;
        Main->SetOwnerDraw(Enable);
        for (int I = 0; I < Main->Items()->Count(); ++I)
            skinmenuitems::ForEachItem(Main->Items()->Items(I), [&](vcl::TMenuItem* It, int Depth) {
                if (!Enable) {
                    It->OnDrawItem = nullptr;
                    It->OnMeasureItem = nullptr;
                    return;
                }
                // Depth 0 is the bar's own row.
                if (Depth == 0 || It->OnDrawItem) return;
                It->OnDrawItem = skinmenuitems::DrawHandler(*this);
                It->OnMeasureItem = skinmenuitems::MeasureHandler(*this, false);
            });
    }
}

void TWndSkinForm::SetMenuItemDraw(vcl::TMenuItem* Item, bool Enable) {
    skinmenuitems::ForEachItem(Item, [&](vcl::TMenuItem* It, int) {
        if (!Enable) {
            It->OnDrawItem = nullptr;
            return;
        }
        It->OnDrawItem = skinmenuitems::DrawHandler(*this);
        It->OnMeasureItem = skinmenuitems::MeasureHandler(*this, false);
    });
}

// --- Measuring ----------------------------------------------------------------------------

void TWndSkinForm::MeasureItem(vcl::TObject* Sender, vcl::TCanvas& ACanvas, int& Width,
                               int& Height) {
    auto* Item = dynamic_cast<vcl::TMenuItem*>(Sender);
    if (!Item) return;
    // The item's own measuring, without coming back here.
    vcl::TMenuMeasureItemEvent Saved = std::move(Item->OnMeasureItem);
    Item->OnMeasureItem = nullptr;
    Item->MeasureItem(ACanvas, Width, Height);
    Item->OnMeasureItem = std::move(Saved);
    Width += skinmenuitems::MenuItemLeft(fsd) + 10;
    if (!skinmenuitems::ImagesOf(Item)) Width += 25;
}

void TWndSkinForm::MeasureSysItem(vcl::TObject* Sender, vcl::TCanvas& ACanvas, int& Width,
                                  int& Height) {
    auto* Item = dynamic_cast<vcl::TMenuItem*>(Sender);
    if (!Item || !fsd) return;
    // A handler replaces the item's own measuring in our menus, so the text
    // is measured first and the skin's room added to that.
    vcl::TMenuMeasureItemEvent Saved = std::move(Item->OnMeasureItem);
    Item->OnMeasureItem = nullptr;
    Item->MeasureItem(ACanvas, Width, Height);
    Item->OnMeasureItem = std::move(Saved);
    Width += skinmenuitems::MenuItemLeft(fsd) + 12;
    if (!skinmenuitems::ImagesOf(Item)) Width += 23;
}

// --- Drawing ----------------------------------------------------------------------------

void TWndSkinForm::DrawMenuItem(vcl::TObject* Sender, vcl::TCanvas& ACanvas, RECT ARect,
                                bool Selected) {
    auto* Item = dynamic_cast<vcl::TMenuItem*>(Sender);
    if (!Item || !fsd) return;
    skinmenuitems::ManagerSetPopMenu();
    TDataSkinObject* MI = skinmenuitems::MenuItemObject(fsd);
    if (!MI) {
        PlainDrawItem(Item, ACanvas, Selected, ARect);
        return;
    }
    const HMENU Parent = Item->Parent() ? skinmenuitems::SubmenuHandleOf(Item->Parent()) : nullptr;
    if (Item->Parent()) skinmenuitems::ManagerSetHMenu(Parent);
    skinmenuitems::TItemPicture P(skinmenuitems::ClampSide(int64_t(ARect.right) - ARect.left),
                                  skinmenuitems::ClampSide(int64_t(ARect.bottom) - ARect.top));
    skinmenuitems::FillItemBackground(P, fsd, Parent, ARect);
    if (Item->Caption() != u"-") {
        skinmenuitems::DrawItemFrame(P, *MI, Selected);
        DrawItemContent(Item, P.Canvas, Selected, {0, 0, P.W(), P.H()});
        P.PutOn(ACanvas, ARect.left, ARect.top);
        return;
    }
    P.PutOn(ACanvas, ARect.left, ARect.top);
    DrawSeparator(ACanvas, ARect);
}

void TWndSkinForm::DrawSeparator(vcl::TCanvas& Canvas, const RECT& Rect) {
    TDataSkinObject* MI = skinmenuitems::MenuItemObject(fsd);
    if (!MI) return;
    TBitmap& Map = MI->Map;
    const int W = skinmenuitems::ClampSide(int64_t(Rect.right) - Rect.left);
    const int H = skinmenuitems::ClampSide(int64_t(Rect.bottom) - Rect.top);
    if (W <= 0 || H <= 0) return;
    const int Fw = Map.Width() / 5, X0 = Fw;  // frame 2
    // A low item takes the frame's bottom rows.
    const int Top = H < Map.Height() ? Map.Height() - H : 0, Sh = Map.Height() - Top;
    const int L = std::max(0, int(MI->r.left)), R = std::max(0, int(MI->r.right));
    TBitmap Pic(W, H);
    {
        TCanvasLock PicLock(Pic.Canvas());
        TCanvasLock MapLock(Map.Canvas());
        HDC Dst = Pic.Canvas().Handle(), Src = Map.Canvas().Handle();
        SetStretchBltMode(Dst, COLORONCOLOR);
        if (L > 0) StretchBlt(Dst, 0, 0, L, H, Src, X0, Top, L, Sh, SRCCOPY);
        if (W - L - R > 0 && Fw - L - R > 0)
            StretchBlt(Dst, L, 0, W - L - R, H, Src, X0 + L, Top, Fw - L - R, Sh, SRCCOPY);
        if (R > 0) StretchBlt(Dst, W - R, 0, R, H, Src, X0 + Fw - R, Top, R, Sh, SRCCOPY);
    }
    DrawTransparent(Canvas.Handle(), {Rect.left, Rect.top, Rect.left + W, Rect.top + H}, Pic,
                    SkinKeyColor);
}

void TWndSkinForm::DrawItemContent(vcl::TMenuItem* Item, vcl::TCanvas& Canvas, bool Selected,
                                   const RECT& Rect) {
    if (!Item || !fsd) return;
    const std::u16string Caption = Item->Caption();
    vcl::TImageList* Images = skinmenuitems::ImagesOf(Item);
    const bool Line = Caption == u"-";
    // Right-to-left menus belong to right-to-left forms.
    const bool Rtl = bidileft;
    int FWidth = Images ? Images->Width() : 16;
    if (Item->Checked()) FWidth = std::max(FWidth, 16);
    const int Side = Line ? 0 : FWidth;
    const int Inset = 1 + skinmenuitems::MenuItemLeft(fsd);
    RECT G =
        Rtl ? RECT{Rect.right - Inset - Side, Rect.top + 1, Rect.right - Inset, Rect.top + 1 + Side}
            : RECT{Rect.left + Inset, Rect.top + 1, Rect.left + Inset + Side, Rect.top + 1 + Side};
    const int Height = Rect.bottom - Rect.top;

    if (!Line && Images && Item->ImageIndex() >= 0 && Item->ImageIndex() < Images->Count()) {
        if (Item->Checked()) {
            skinmenuitems::MoveRect(G, 0, Rect.top + (Height - 16) / 2 - G.top);
            skinmenuitems::DrawCheckedSquare(Canvas, G);
        } else {
            skinmenuitems::MoveRect(G, 0, Rect.top + (Height - Images->Height()) / 2 - G.top);
        }
        skinmenuitems::DrawListImage(Canvas, *Images, Item->ImageIndex(), G.left, G.top,
                                     !Item->Enabled());
    } else if (!Line && Item->Checked()) {
        skinmenuitems::DrawCheckMark(Canvas, G.left + (FWidth - CheckMarkSize) / 2 + 1,
                                     G.top + (FWidth - CheckMarkSize) / 2 + 1);
    }

    // The caption: measured for its height, centred vertically.
    RECT T = Rtl ? RECT{Rect.left + 1, Rect.top, G.left - 3, Rect.bottom}
                 : RECT{G.right + 3, Rect.top, Rect.right - 1, Rect.bottom};
    RECT Calc = T;
    DrawItemText(Item, Canvas, DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS | DT_SINGLELINE, Selected,
                 Calc, Caption);
    const int Th = Calc.bottom - Calc.top;
    T.top = Rect.top + (Height - Th) / 2;
    T.bottom = T.top + Th;
    // A separator's line spans the text column; text is drawn in the width
    // it measured, so a shortcut starts where it ends.
    if (!Line && !Rtl) T.right = std::min(T.right, Calc.right);
    DrawItemText(Item, Canvas, DT_EXPANDTABS | DT_SINGLELINE | (Rtl ? DT_RIGHT | DT_RTLREADING : 0),
                 Selected, T, Caption);

    if (!Line && Item->ShortCut() != 0) {
        const std::u16string Keys = vcl::ShortCutToText(Item->ShortCut());
        RECT S = Rtl ? RECT{Rect.left + 11, T.top, G.left - 3, T.bottom}
                     : RECT{T.right, T.top, Rect.right - 11, T.bottom};
        DrawItemText(Item, Canvas,
                     DT_EXPANDTABS | DT_SINGLELINE | (Rtl ? DT_LEFT | DT_RTLREADING : DT_RIGHT),
                     Selected, S, Keys);
    }
}

void TWndSkinForm::DrawItemText(vcl::TMenuItem* Item, vcl::TCanvas& Canvas, UINT Flags,
                                bool Selected, RECT& Rect, const std::u16string& Text) {
    if (!Item || !fsd) return;
    const bool Measuring = (Flags & DT_CALCRECT) != 0;
    std::u16string S = Text;
    // An empty caption still takes the height of a line.
    if (Measuring && (S.empty() || S == u"&")) S += u' ';
    if (!Measuring && S == u"-") {
        RECT Line = Rect;
        skinmenuitems::MoveRect(Line, 0, 4);
        DrawEdge(Canvas.Handle(), &Line, EDGE_ETCHED, BF_TOP);
        return;
    }
    Canvas.Brush().Style = vcl::bsClear;
    vcl::TFontStyles Style = Canvas.Font().Style();
    Canvas.Font().SetStyle(Item->Default() ? Style | vcl::fsBold : Style & ~vcl::fsBold);
    TColor Color;
    if (Item->Enabled())
        Color = skinmenuitems::SchemeColor(
            fsd, Selected ? skinmenuitems::ColHilightText : skinmenuitems::ColMenuText);
    else if (fsd->Colors[skinmenuitems::ColButtonShadow] == fsd->Colors[skinmenuitems::ColMenuText])
        Color = TColor(vcl::ColorToRGB(vcl::clBtnShadow));
    else
        Color = skinmenuitems::SchemeColor(fsd, skinmenuitems::ColButtonShadow);
    Canvas.Font().SetColor(Color);
    if (!S.empty()) DrawTextW(Canvas.TextHandle(), S.c_str(), int(S.size()), &Rect, Flags);
    Canvas.Font().SetStyle(Style);
}

void TWndSkinForm::PlainDrawItem(vcl::TMenuItem* Item, vcl::TCanvas& Canvas, bool Selected,
                                 const RECT& Rect) {
    if (!Item || !fsd) return;
    skinmenuitems::TItemPicture P(skinmenuitems::ClampSide(int64_t(Rect.right) - Rect.left),
                                  skinmenuitems::ClampSide(int64_t(Rect.bottom) - Rect.top));
    P.Canvas.Brush().Color = skinmenuitems::SchemeColor(
        fsd, Selected ? skinmenuitems::ColHilight : skinmenuitems::ColMenu);
    P.Canvas.Brush().Style = vcl::bsSolid;
    P.Canvas.FillRect({0, 0, P.W(), P.H()});
    DrawItemContent(Item, P.Canvas, Selected, {0, 0, P.W(), P.H()});
    P.PutOn(Canvas, Rect.left, Rect.top);
}

void TWndSkinForm::DrawNativeItem(HMENU Menu, vcl::TMenuItem* Item, bool Selected, const RECT& Rect,
                                  vcl::TCanvas& Canvas) {
    if (!Item || !fsd) return;
    TDataSkinObject* MI = skinmenuitems::MenuItemObject(fsd);
    if (!MI) {
        PlainDrawItem(Item, Canvas, Selected, Rect);
        return;
    }
    skinmenuitems::TItemPicture P(skinmenuitems::ClampSide(int64_t(Rect.right) - Rect.left),
                                  skinmenuitems::ClampSide(int64_t(Rect.bottom) - Rect.top));
    skinmenuitems::FillItemBackground(P, fsd, Menu, Rect);
    // Native separators keep the item frame; their line is the etched one.
    skinmenuitems::DrawItemFrame(P, *MI, Selected);
    DrawItemContent(Item, P.Canvas, Selected, {0, 0, P.W(), P.H()});
    P.PutOn(Canvas, Rect.left, Rect.top);
}

std::unique_ptr<vcl::TMenuItem> TWndSkinForm::MakeTempItem(HMENU Menu, UINT Id) {
    auto Item = std::make_unique<vcl::TMenuItem>(nullptr);
    char16_t Buf[81] = {};
    const int N = GetMenuStringW(Menu, Id, reinterpret_cast<LPWSTR>(Buf), 81, MF_BYCOMMAND);
    const std::u16string Text(Buf, size_t(std::clamp(N, 0, 80)));
    Item->SetCaption(Text.empty() ? u"-" : Text);
    UINT State = GetMenuState(Menu, Id, MF_BYCOMMAND);
    if (State == 0xFFFFFFFF) State = 0;  // no such item: a plain one
    Item->SetEnabled((State & (MF_GRAYED | MF_DISABLED)) == 0);
    Item->SetChecked((State & MFS_CHECKED) != 0);
    return Item;
}

// --- Window messages --------------------------------------------------------------------

void TWndSkinForm::WMMeasureItem(vcl::TMessage& Message) {
    auto* Mi = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
    if (!Mi || Mi->CtlType != ODT_MENU || !skinmenuitems::HasMenu(*this) || !fsd) {
        skinmenuitems::Forward(*this, Message);
        return;
    }
    if (FForm) {
        skinmenuitems::ManagerSetPopMenu();
        vcl::TMenu* Bar = skinmenuitems::BarRuntimeMenu(*this);
        if (vcl::TMenuItem* Item = Bar ? Bar->FindItem(Mi->itemID, vcl::fkCommand) : nullptr) {
            skinmenuitems::TMeasureCanvas C(Hwnd);
            int W = int(std::min<UINT>(Mi->itemWidth, skinmenuitems::MaxItemSide));
            int H = int(std::min<UINT>(Mi->itemHeight, skinmenuitems::MaxItemSide));
            MeasureItem(Item, C.Canvas, W, H);
            Mi->itemWidth = UINT(std::max(0, W));
            Mi->itemHeight = UINT(std::max(0, H));
            done = true;
            Message.Result = 1;
            return;
        }
        if (Mi->itemID >= 1 && Mi->itemID <= 4095) {
            skinmenuitems::Forward(*this, Message);
            return;
        }
    }
    char16_t Buf[81] = {};
    const int N =
        GetMenuStringW(activemenu, Mi->itemID, reinterpret_cast<LPWSTR>(Buf), 81, MF_BYCOMMAND);
    const std::u16string Text(Buf, size_t(std::clamp(N, 0, 80)));
    skinmenuitems::TMeasureCanvas C(Hwnd);
    Mi->itemWidth = UINT(C.Canvas.TextWidth(Text) + 26 + skinmenuitems::MenuItemLeft(fsd));
    if (!Text.empty())
        Mi->itemHeight = std::min<UINT>(Mi->itemHeight, skinmenuitems::MaxItemSide) + 4;
    else
        Mi->itemHeight = 8;
    Message.Result = 1;
}

void TWndSkinForm::WMDrawItem(vcl::TMessage& Message) {
    auto* Di = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    if (!Di || Di->CtlType != ODT_MENU || !skinmenuitems::HasMenu(*this) || !fsd ||
        (FormStyle == sfsMDIform && skinmenuitems::IsNT4())) {
        skinmenuitems::Forward(*this, Message);
        return;
    }
    const HMENU Menu = reinterpret_cast<HMENU>(Di->hwndItem);
    skinmenuitems::ManagerSetHMenu(Menu);
    skinmenuitems::ManagerSetPopMenu();
    const bool Selected = (Di->itemState & ODS_SELECTED) != 0;
    vcl::TCanvas C;
    C.SetHandle(Di->hDC);
    skinmenuitems::AssignMenuFont(C.Font());
    if (FForm) {
        vcl::TMenu* Bar = skinmenuitems::BarRuntimeMenu(*this);
        if (vcl::TMenuItem* Item = Bar ? Bar->FindItem(Di->itemID, vcl::fkCommand) : nullptr) {
            if (skinmenuitems::MenuItemObject(fsd))
                DrawMenuItem(Item, C, Di->rcItem, Selected);
            else
                PlainDrawItem(Item, C, Selected, Di->rcItem);
            C.SetHandle(nullptr);
            Message.Result = 1;
            return;
        }
        if (Di->itemID >= 1 && Di->itemID <= 4095) {
            C.SetHandle(nullptr);
            skinmenuitems::Forward(*this, Message);
            return;
        }
    }
    std::unique_ptr<vcl::TMenuItem> Temp = MakeTempItem(Menu, Di->itemID);
    DrawNativeItem(Menu, Temp.get(), Selected, Di->rcItem, C);
    C.SetHandle(nullptr);
    Message.Result = 1;
}

// --- Tool bar ---------------------------------------------------------------------------

void TWndSkinForm::ToolbarDraw(vcl::TCanvas& BarCanvas, const RECT& ARect, bool&) {
    if (!fsd || !fsd->Toolbar || fsd->Toolbar->Map.Empty() || fsd->Options().Contains(xoToolbarBK))
        return;
    TBitmap& Map = fsd->Toolbar->Map;
    TCanvasLock L(Map.Canvas());
    HDC Dc = BarCanvas.Handle();
    const int Old = SetStretchBltMode(Dc, COLORONCOLOR);
    StretchBlt(Dc, ARect.left, ARect.top, ARect.right - ARect.left, ARect.bottom - ARect.top,
               Map.Canvas().Handle(), 0, 0, Map.Width(), Map.Height(), SRCCOPY);
    SetStretchBltMode(Dc, Old);
}

void TWndSkinForm::ToolbarDrawButton(vcl::TCanvas& BarCanvas, const RECT& Bounds,
                                     TToolButtonDrawStates State, bool&) {
    if (!fsd || !fsd->Button || fsd->Button->Map.Empty() || Skinstate != 1 ||
        fsd->Options().Contains(xoToolbarButton))
        return;
    TDataSkinButton& B = *fsd->Button;
    int Frame = 0;
    if (State & cdsSelected)
        Frame = 2;
    else if (State & (cdsFocused | cdsHot))
        Frame = 4;
    else if (State & (cdsGrayed | cdsDisabled))
        Frame = 0;
    else if (State & cdsDefault)
        Frame = 1;
    if (Frame == 0) return;
    if (Frame == 1 && B.newnormal)
        BarCanvas.Font().SetColor(TColor(ResolveSkinColor(B.Normalcolor2)));
    if (Frame == 4 && B.newover) BarCanvas.Font().SetColor(TColor(ResolveSkinColor(B.Overcolor2)));
    if (Frame == 2 && B.newdown) BarCanvas.Font().SetColor(TColor(ResolveSkinColor(B.Downcolor2)));
    // The face is composed off-screen at the button's size, cut to a sane one.
    const RECT R{
        Bounds.left + 1, Bounds.top + 1,
        Bounds.left + 1 + skinmenuitems::ClampSide(int64_t(Bounds.right) - Bounds.left - 2),
        Bounds.top + 1 + skinmenuitems::ClampSide(int64_t(Bounds.bottom) - Bounds.top - 2)};
    if (R.right > R.left && R.bottom > R.top)
        DrawSkinRect(BarCanvas.Handle(), R, B.Map, B.r, Frame, 5, B.trans != 0, false, false);
}

}  // namespace velmo
