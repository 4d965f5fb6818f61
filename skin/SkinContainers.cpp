#include "skin/SkinContainers.h"

#include <algorithm>
#include <vector>

#include "platform/ui/CommCtrlExtra.h"
#include "platform/ui/components/Forms.h"
#include "skin/SkinComponent.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"

namespace velmo {

namespace skinbox_detail {
namespace {

TColor FaceColor(const TSkinData* Sd) { return Sd ? TColor(Sd->Colors[3]) : vcl::clBtnFace; }

void FillSolid(HDC Dc, const RECT& R, COLORREF Colour) {
    if (R.right <= R.left || R.bottom <= R.top) return;
    HBRUSH B = CreateSolidBrush(Colour);
    FillRect(Dc, &R, B);
    DeleteObject(B);
}

// The graphic (windowless) children of Parent painted into Dc, whose origin
// stands for Parent's client top-left.
void PaintGraphicChildren(vcl::TWinControl* Parent, HDC Dc) {
    if (!Parent || !Dc) return;
    std::vector<vcl::TControl*> Children;
    for (int I = 0; I < Parent->ControlCount(); ++I) Children.push_back(Parent->Controls(I));
    for (vcl::TControl* C : Children) {
        if (!C || dynamic_cast<vcl::TWinControl*>(C) || !C->Visible() || C->Width() <= 0 ||
            C->Height() <= 0)
            continue;
        const int Saved = SaveDC(Dc);
        IntersectClipRect(Dc, C->Left(), C->Top(), C->Left() + C->Width(), C->Top() + C->Height());
        POINT Org{};
        GetViewportOrgEx(Dc, &Org);
        SetViewportOrgEx(Dc, Org.x + C->Left(), Org.y + C->Top(), nullptr);
        C->Perform(WM_PAINT, reinterpret_cast<WPARAM>(Dc), 0);
        RestoreDC(Dc, Saved);
    }
}

}  // namespace
}  // namespace skinbox_detail

// --- Painters' inputs and answers --------------------------------------------------

int StatusPanelCell(TStatusPanelBevel Bevel) {
    switch (Bevel) {
        case pbRaised:
            return 2;
        case pbNone:
            return 3;
        default:
            return 1;
    }
}

UINT StatusPanelAlignFlag(vcl::TAlignment Alignment, bool RightToLeft) {
    if (RightToLeft) {
        if (Alignment == vcl::taLeftJustify)
            Alignment = vcl::taRightJustify;
        else if (Alignment == vcl::taRightJustify)
            Alignment = vcl::taLeftJustify;
    }
    switch (Alignment) {
        case vcl::taRightJustify:
            return DT_RIGHT;
        case vcl::taCenter:
            return DT_CENTER;
        default:
            return DT_LEFT;
    }
}

RECT StatusPanelFrame(const RECT& Given, bool Last, int BarRight) {
    RECT R = Given;
    R.right += 2;
    if (Last) R.right = BarRight;
    return R;
}

RECT SizeGripRect(const RECT& Bar, int GripWidth, int GripHeight) {
    return RECT{Bar.right - 1 - GripWidth, Bar.bottom - 1 - GripHeight, Bar.right - 1,
                Bar.bottom - 1};
}

void DrawPanelBevel(HDC Dc, const RECT& Rect, int Cell) {
    if (!Dc || (Cell != 1 && Cell != 2)) return;
    const COLORREF Shadow = vcl::ColorToRGB(vcl::clBtnShadow);
    const COLORREF Light = vcl::ColorToRGB(vcl::clBtnHighlight);
    const COLORREF TopLeft = Cell == 1 ? Shadow : Light;
    const COLORREF BottomRight = Cell == 1 ? Light : Shadow;
    const int L = Rect.left, T = Rect.top, R = Rect.right - 1, B = Rect.bottom - 1;
    if (R < L || B < T) return;
    // The top and left lines stop short of the far corners, which belong
    // to the bottom and right lines.
    skinbox_detail::FillSolid(Dc, RECT{L, T, R, T + 1}, TopLeft);
    skinbox_detail::FillSolid(Dc, RECT{L, T, L + 1, B}, TopLeft);
    skinbox_detail::FillSolid(Dc, RECT{R, T, R + 1, B + 1}, BottomRight);
    skinbox_detail::FillSolid(Dc, RECT{L, B, R + 1, B + 1}, BottomRight);
}

TGroupBoxGeometry GroupBoxLayout(const RECT& rc, int TextHeight, bool RightAligned) {
    TGroupBoxGeometry G;
    G.Top = TextHeight / 2 - 1;
    G.Frame = RECT{1, G.Top, rc.right - 1, rc.bottom - 1};
    if (RightAligned) {
        G.Text = RECT{rc.left, rc.top, rc.right - 8, rc.bottom};
        G.TextFlags = DT_RIGHT | DT_EXPANDTABS;
    } else {
        G.Text = RECT{rc.left + 8, rc.top, rc.right, rc.bottom};
        G.TextFlags = DT_EXPANDTABS;
    }
    return G;
}

// --- TSkinStatusBar -------------------------------------------------------------------

bool TSkinStatusBar::BeforeProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_PAINT:
            WMPaint(Message);
            return false;
        case WM_ERASEBKGND:
            Message.Result = 1;
            return false;
        default:
            return TSkinControl::BeforeProc(Message);
    }
}

void TSkinStatusBar::DrawPanelSkin(HDC Dc, const RECT& Rect, int Cell) {
    if (!fsd || !fsd->StatusBar || fsd->StatusBar->Map.Empty()) return;
    DrawSkinRect(Dc, Rect, fsd->StatusBar->Map, fsd->StatusBar->r, Cell, 3, false,
                 fsd->StatusBar->Tile != 0, false);
}

void TSkinStatusBar::DrawControl(HDC dc, const RECT& rc) {
    if (!dc || !fsd) return;
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    if (W <= 0 || H <= 0) return;

    // The shared drawing bitmap when it is free, else our own.
    TSkinTempLease Lease;
    TBitmap* Buf = Lease.Bitmap();
    if (!Buf) {
        if (!FBuffer) FBuffer = std::make_unique<TBitmap>();
        Buf = FBuffer.get();
    }
    if (Buf->Width() != W || Buf->Height() != H) Buf->SetSize(W, H);
    HDC Mem = Buf->Canvas().Handle();
    if (!Mem) return;
    const RECT Bar{0, 0, W, H};
    FillColor(Mem, Bar, skinbox_detail::FaceColor(fsd));

    vcl::TCanvas Text;
    Text.SetHandle(Mem);
    if (control) Text.Font().Assign(*control->Font());
    Text.Font().SetStyle(0);
    const TDataSkinObject* Skin = fsd->StatusBar.get();
    if (Skin) {
        Text.Font().SetColor(TColor(Skin->Normalcolor2));
        SetTextColor(Mem, vcl::ColorToRGB(TColor(Skin->Normalcolor2)));
    }
    const bool HasImage = Skin && !Skin->Map.Empty();
    auto Frame = [&](const RECT& R, int Cell) {
        if (HasImage)
            DrawPanelSkin(Mem, R, Cell);
        else
            DrawPanelBevel(Mem, R, Cell);
    };

    auto* Panels = dynamic_cast<TStatusBarPanels*>(control);
    const int Count = Panels ? Panels->PanelCount() : 0;
    auto PanelRect = [&](int I, RECT& R) {
        R = RECT{};
        return hwnd && SendMessageW(hwnd, SB_GETRECT, WPARAM(I), reinterpret_cast<LPARAM>(&R));
    };

    if (!Panels || Panels->SimplePanel() || Count <= 0) {
        const bool Rtl = control && control->BiDiMode() == vcl::bdRightToLeft;
        std::u16string S = vcl::GetWideStrPropByName(control, "SimpleText");
        Frame(Bar, 1);
        if (S.empty()) S.push_back(u' ');
        DrawCaption(&Text, RECT{Bar.left + 2, Bar.top, Bar.right - 2, Bar.bottom}, S, true, false,
                    Rtl ? DT_RIGHT : DT_LEFT);
    } else {
        for (int I = 0; I < Count; ++I) {
            const TStatusPanelInfo P = Panels->PanelInfo(I);
            const UINT Align = StatusPanelAlignFlag(P.Alignment, P.BiDiMode == vcl::bdRightToLeft);
            RECT Given;
            if (!PanelRect(I, Given)) continue;
            const RECT R = StatusPanelFrame(Given, I == Count - 1, Bar.right);
            Frame(R, StatusPanelCell(P.Bevel));
            if (P.Style != psText) continue;
            const std::u16string S = P.Text.empty() ? std::u16string(u" ") : P.Text;
            DrawCaption(&Text, RECT{R.left + 2, R.top, R.right - 2, R.bottom}, S, true, false,
                        Align);
        }
    }

    // The size grip.
    const DWORD Style = hwnd ? DWORD(GetWindowLongW(hwnd, GWL_STYLE)) : 0;
    const TDataSkinObject* Extra = fsd->ExtraImages.get();
    if ((Style & SBARS_SIZEGRIP) && Extra && !Extra->Map.Empty()) {
        const int Gw = Extra->Map.Width() / Extra->Frames(), Gh = Extra->Map.Height();
        DrawSkinMap1(Mem, SizeGripRect(Bar, Gw, Gh), const_cast<TBitmap*>(&Extra->Map), 5,
                     Extra->Frames());
    }
    Text.SetHandle(nullptr);

    BitBlt(dc, rc.left, rc.top, W, H, Mem, 0, 0, SRCCOPY);
    skinbox_detail::PaintGraphicChildren(control, dc);

    if (Panels && Panels->HasDrawPanel())
        for (int I = 0; I < Count; ++I) {
            RECT R;
            if (!PanelRect(I, R)) continue;
            Panels->DrawPanel(I, RECT{R.left + 2, R.top + 2, R.right - 2, R.bottom - 2});
        }
}

// --- TSkinGroupBox --------------------------------------------------------------------

void TSkinGroupBox::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) {
    TSkinControl::Init(sf, sd, acanvas, acolor);
    if (control) kind = 1;
}

bool TSkinGroupBox::BeforeProc(vcl::TMessage& Message) {
    if (Message.Msg == WM_PAINT && kind != 0) {
        WMPaint(Message);
        return false;
    }
    return TSkinControl::BeforeProc(Message);
}

void TSkinGroupBox::DrawControl(HDC dc, const RECT& rc) {
    if (!dc) return;
    caption = GetWindowCaption(hwnd);
    if (caption.empty() && control) caption = vcl::GetWideStrPropByName(control, "Caption");
    if (control) FillFace(dc, rc);

    HFONT Font = nullptr;
    if (control)
        Font = control->Font()->Handle();
    else if (hwnd)
        Font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    HGDIOBJ OldFont = Font ? SelectObject(dc, Font) : nullptr;
    const COLORREF OldText = GetTextColor(dc);
    if (control) SetTextColor(dc, vcl::ColorToRGB(control->Font()->Color()));

    const TGroupBoxGeometry G =
        GroupBoxLayout(rc, TextHeight(dc, u"0"),
                       hwnd && (DWORD(GetWindowLongW(hwnd, GWL_EXSTYLE)) & WS_EX_RIGHT) != 0);
    if (kind == 0 && fsd && fsd->BGBrush) {
        // Covers the frame the window drew itself.
        RECT F{0, G.Top, rc.right, rc.bottom};
        FrameRect(dc, &F, fsd->BGBrush);
        F = RECT{F.left + 1, F.top + 1, F.right - 1, F.bottom - 1};
        FrameRect(dc, &F, fsd->BGBrush);
    }
    HPEN Pen =
        CreatePen(PS_SOLID, 1, vcl::ColorToRGB(fsd ? TColor(fsd->Colors[7]) : vcl::clBtnShadow));
    HGDIOBJ OldPen = SelectObject(dc, Pen);
    HGDIOBJ OldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    RoundRect(dc, G.Frame.left, G.Frame.top, G.Frame.right, G.Frame.bottom, 5, 5);
    SelectObject(dc, OldBrush);
    SelectObject(dc, OldPen);
    DeleteObject(Pen);

    // The caption goes opaque over the frame line.
    const COLORREF OldBk = SetBkColor(dc, vcl::ColorToRGB(skinbox_detail::FaceColor(fsd)));
    RECT T = G.Text;
    SkinDrawText(dc, caption, T, (G.TextFlags & DT_RIGHT) ? CheckBiDi(G.TextFlags) : G.TextFlags);
    SetBkColor(dc, OldBk);
    SetTextColor(dc, OldText);
    if (OldFont) SelectObject(dc, OldFont);
    if (control && kind == 1) skinbox_detail::PaintGraphicChildren(control, dc);
}

// --- TSkinBox --------------------------------------------------------------------------

void TSkinBox::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) {
    // Chained only so that the control answers the skin query and its
    // going is seen; every other message passes untouched.
    TSkinControl::Init(sf, sd, acanvas, acolor);
}

void TSkinBox::Unsubclass() {
    // The colour goes back once, and only to a control that is staying.
    TSkinControl::Unsubclass();
    skinstate = 2;
}

void TSkinBox::SkinChange() {
    if (FColorHeld && control && fsd) control->SetColor(TColor(fsd->Colors[3]));
}

// --- TSkinBoxH -------------------------------------------------------------------------

bool TSkinBoxH::BeforeProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_ERASEBKGND: {
            RECT R{};
            if (HDC Dc = reinterpret_cast<HDC>(Message.WParam); Dc && GetWindowRect(hwnd, &R))
                FillFace(Dc, RECT{0, 0, R.right - R.left, R.bottom - R.top});
            Message.Result = 0;
            return false;
        }
        case WM_CTLCOLORSTATIC:
            CallDefault(Message);
            if (fsd && fsd->BGBrush) Message.Result = reinterpret_cast<LRESULT>(fsd->BGBrush);
            return false;
        default:
            return TSkinControl::BeforeProc(Message);
    }
}

// --- TSkinSizer ------------------------------------------------------------------------

void TSkinSizer::DrawControl(HDC dc, const RECT& rc) {
    if (dc) FillFace(dc, rc);
}

// --- Registration ----------------------------------------------------------------------

void RegisterContainerSkinners() {
    RegisterSkinControl("TSkinStatusBar",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinStatusBar(O); });
    RegisterSkinControl("TSkinGroupBox",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinGroupBox(O); });
    RegisterSkinControl("TSkinBox",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinBox(O); });
    RegisterSkinControl("TSkinBoxH",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinBoxH(O); });
    RegisterSkinControl("TSkinSizer",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinSizer(O); });
}

}  // namespace velmo
