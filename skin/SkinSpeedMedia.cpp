#include "skin/SkinSpeedMedia.h"

#include <algorithm>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/components/Graphics.h"
#include "skin/SkinComponent.h"
#include "skin/SkinDraw.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"

namespace velmo {

namespace skinspeed_detail {
namespace {

std::string LowerText(std::string S) {
    for (char& C : S)
        if (C >= 'A' && C <= 'Z') C = char(C + 32);
    return S;
}

bool ReadsTrue(const vcl::TObject* Obj, std::string_view Name) {
    return LowerText(GetEnumPropByName(Obj, Name)) == "true";
}

// Clears a flag on every way out.
struct TFlagScope {
    bool& Flag;
    ~TFlagScope() { Flag = false; }
};

constexpr const char* kKindNames[MPButtonCount] = {
    "btPlay", "btPause", "btStop", "btNext", "btPrev", "btStep", "btBack", "btRecord", "btEject"};
constexpr const char* kGlyphNames[MPButtonCount] = {
    "MPPLAY", "MPPAUSE", "MPSTOP", "MPNEXT", "MPPREV", "MPSTEP", "MPBACK", "MPRECORD", "MPEJECT"};
constexpr const char* kLooks[3] = {"EN", "DI", "CL"};
// The glyphs' background, left out when they are drawn.
constexpr TColor kGlyphBack = 0x008080;

}  // namespace
}  // namespace skinspeed_detail

using namespace skinspeed_detail;

// --- Speed buttons ---------------------------------------------------------------------

int SpeedButtonCell(uint8_t State, bool Enabled, bool Down) {
    if (Down) return 2;
    if (!Enabled) return 3;
    if (State & scsPressed) return 2;
    if (State & scsHot) return 4;
    return 1;
}

int SpeedGlyphIndex(int Cell, bool Down) {
    if (Down) return 4;
    if (Cell == 2) return 3;
    if (Cell == 3) return 2;
    return 1;
}

bool SpeedCellDrawn(int Cell, bool Flat) { return Cell == 2 || Cell == 4 || !Flat; }

TSkinSpeedButton::TSkinSpeedButton(vcl::TComponent* AOwner) : TSkinBitButton(AOwner) {
    FReentr = false;
}

void TSkinSpeedButton::InitGraphicControl(vcl::TComponent* sf, TSkinData* sd,
                                          vcl::TCanvas* acanvas) {
    TSkinControl::InitGraphicControl(sf, sd, acanvas);
    if (GControl)
        trans = GControl->Tag() == 5555 || (fsd && fsd->Options().Contains(xoTransparent));
}

bool TSkinSpeedButton::BeforeProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_PAINT:
            WMPaintSpeed(Message);
            return false;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // The button does its own press handling first.
            const TSkinRef<TSkinControl> Self(this);
            CallDefault(Message);
            if (!Self.Get()) return false;
            state |= scsPressed;
            PaintControl(nullptr);
            return false;
        }
        case WM_LBUTTONUP:
            return true;
        default:
            return TSkinButton::BeforeProc(Message);
    }
}

void TSkinSpeedButton::AfterProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_ENABLE:
        case vcl::CM_FOCUSCHANGED:
        case vcl::CM_ENABLEDCHANGED:
            break;
        case WM_NCDESTROY:
        case vcl::CM_RELEASE:
            if (GControl && OldWndProc) {
                GControl->SetWindowProc(OldWndProc);
                OldWndProc = {};
            }
            break;
        case WM_KEYDOWN:
            if (Message.WParam == VK_SPACE) {
                state |= scsPressed;
                PaintControl(nullptr);
            }
            break;
        case WM_KEYUP:
            if (Message.WParam == VK_SPACE) {
                state &= uint8_t(~scsPressed);
                PaintControl(nullptr);
            }
            break;
        case WM_LBUTTONUP:
            state &= uint8_t(~scsPressed);
            PaintControl(nullptr);
            break;
        case vcl::CM_MOUSEENTER:
            state |= scsHot;
            PaintControl(nullptr);
            break;
        case vcl::CM_MOUSELEAVE:
            state &= uint8_t(~(scsHot | scsPressed));
            if (GControl && GControl->Visible()) PaintControl(nullptr);
            break;
        default:
            TSkinButton::AfterProc(Message);
            break;
    }
}

void TSkinSpeedButton::PaintControl(HDC) {
    if (!GControl) return;
    if (!FPaintCanvas) {
        // Outside the control's own paint its canvas has no surface: the
        // new look comes with the repaint asked for here.
        GControl->Invalidate();
        return;
    }
    const RECT r = GControl->ClientRect();
    FPaintCanvas->Lock();
    try {
        DrawSpeedbtn(FPaintCanvas, RECT{0, 0, r.right - r.left, r.bottom - r.top});
    } catch (...) {
    }
    FPaintCanvas->Unlock();
}

void TSkinSpeedButton::WMPaintSpeed(vcl::TMessage& Message) {
    Message.Result = 1;
    // A paint that starts inside another leaves the running one's canvas
    // bound where it is.
    if (!GControl || !Message.WParam || FReentr) return;
    const RECT r = GControl->ClientRect();
    vcl::TCanvas& C = GControl->Canvas();
    C.Lock();
    C.SetHandle(reinterpret_cast<HDC>(Message.WParam));
    FPaintCanvas = &C;
    try {
        DrawSpeedbtn(&C, RECT{0, 0, r.right - r.left, r.bottom - r.top});
    } catch (...) {
    }
    FPaintCanvas = nullptr;
    C.SetHandle(nullptr);
    C.Unlock();
}

void TSkinSpeedButton::DrawSpeedbtn(vcl::TCanvas* acanvas, const RECT& rc) {
    if (!acanvas || !fsd || !fsd->Button || fsd->Button->Map.Empty()) return;
    vcl::TControl* T = Target();
    if (!T) return;
    const bool Picture = !PicField.empty();
    if (!Picture && LowerText(GetEnumPropByName(T, "Visible")) == "false") return;
    if (FReentr) return;
    FReentr = true;
    const TFlagScope Clear{FReentr};

    enabled = ReadsTrue(T, "Enabled");
    const bool Down = ReadsTrue(T, "Down");
    const int Cell = SpeedButtonCell(state, enabled, Down);
    const int GlyphIndex = SpeedGlyphIndex(Cell, Down);
    caption = GetWideStrPropByName(T, "Caption");
    TGraphicBitmap* Glyph = GetObjectPropByName<TGraphicBitmap>(
        T, Picture ? vcl::NarrowAscii(PicField) : std::string("Glyph"));
    const int NumGlyphs = Picture ? 1 : int(std::max<int64_t>(GetOrdPropByName(T, "NumGlyphs"), 1));
    const bool Flat = ReadsTrue(T, "Flat");

    const RECT r{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    if (r.right < 1 || r.bottom < 1) return;
    btemp.SetSize(r.right, r.bottom);
    if (btemp.Width() != r.right || btemp.Height() != r.bottom) return;
    HDC Dc = btemp.Canvas().Handle();
    if (!Dc) return;
    PaintBackground(Dc, r);
    if (SpeedCellDrawn(Cell, Flat))
        DrawSkinMap(Dc, r, fsd->Button.get(), Cell, fsd->Button->Frames());

    TGlyphLayoutInput In;
    In.W = r.right;
    In.H = r.bottom;
    if (Glyph && !Glyph->Bitmap.Empty()) {
        In.gw = Picture ? Glyph->Bitmap.Width() : Glyph->Bitmap.Width() / NumGlyphs;
        In.gh = Glyph->Bitmap.Height();
    }
    if (In.gw * In.gh == 0) {
        HGDIOBJ Old = PrepareFont(Dc, Cell, false);
        DrawButtonText(Dc, r, caption, DT_CENTER);
        if (Old) SelectObject(Dc, Old);
    } else {
        HGDIOBJ Old = PrepareFont(Dc, Cell, true);
        In.Margin = int(GetOrdPropByName(T, "Margin"));
        In.Spacing = int(GetOrdPropByName(T, "Spacing"));
        In.Layout = GlyphLayoutFromName(GetEnumPropByName(T, "Layout"));
        In.Centred = In.Margin == -1;
        In.SpeedRule = true;
        caption = ReplaceFirst(caption, u"||", u"\r\n");
        MeasureGlyphCaption(Dc, caption, r, In);
        const TGlyphLayout L = LayoutGlyph(In);
        if (Picture)
            DrawTransparent(Dc, RECT{L.Glyph.x, L.Glyph.y, L.Glyph.x + In.gw, L.Glyph.y + In.gh},
                            Glyph->Bitmap, 0xFF000000u);
        else
            DrawGlyph(Dc, L.Glyph, NumGlyphs, GlyphIndex, Glyph->Bitmap);
        SetBkMode(Dc, TRANSPARENT);
        if (!caption.empty()) {
            RECT Tr = L.Text;
            SkinDrawText(Dc, caption, Tr, CheckBiDi(L.Flags));
        }
        SetBkMode(Dc, OPAQUE);
        if (Old) SelectObject(Dc, Old);
    }
    HDC To = acanvas->Handle();
    if (To) BitBlt(To, rc.left, rc.top, r.right, r.bottom, Dc, 0, 0, SRCCOPY);
}

// --- Media players -------------------------------------------------------------------

const char* MPButtonName(int Kind) {
    return Kind >= 0 && Kind < MPButtonCount ? kKindNames[Kind] : "";
}

std::string MPGlyphName(const char* Look, int Kind) {
    if (Kind < 0 || Kind >= MPButtonCount) return {};
    return std::string(Look) + "_" + kGlyphNames[Kind];
}

std::array<bool, MPButtonCount> MPButtonsInSet(const std::string& SetText) {
    std::array<bool, MPButtonCount> Out{};
    const std::string L = LowerText(SetText);
    // Each member as a whole name between the set's separators.
    for (int K = 0; K < MPButtonCount; ++K) {
        const std::string N = LowerText(kKindNames[K]);
        for (size_t At = L.find(N); At != std::string::npos; At = L.find(N, At + 1)) {
            const bool Start = At == 0 || L[At - 1] == '[' || L[At - 1] == ',' || L[At - 1] == ' ';
            const size_t E = At + N.size();
            const bool End = E == L.size() || L[E] == ']' || L[E] == ',' || L[E] == ' ';
            if (Start && End) {
                Out[size_t(K)] = true;
                break;
            }
        }
    }
    return Out;
}

int MPButtonAt(int x, int BtnWidth, const std::array<bool, MPButtonCount>& Visible) {
    int s = 0;
    for (int K = 0; K < MPButtonCount; ++K) {
        if (!Visible[size_t(K)]) continue;
        if (s <= x && x <= s + BtnWidth) return K;
        s += BtnWidth;
    }
    return btNone;
}

int MPButtonCell(bool Enabled, bool IsDown, bool Clicked) {
    if (!Enabled) return 3;
    return IsDown && Clicked ? 2 : 1;
}

TWMediaPlayer::TWMediaPlayer(vcl::TComponent* AOwner) : vcl::TCustomPanel(AOwner) {
    for (int K = 0; K < MPButtonCount; ++K)
        for (int Look = 0; Look < 3; ++Look)
            // A glyph that cannot be loaded stays empty and draws nothing.
            LoadFromResourceName(Buttons[size_t(K)].Glyphs[Look], MPGlyphName(kLooks[Look], K));
}

TWMediaPlayer::~TWMediaPlayer() {
    if (skincontrol && skincontrol->mp == this) skincontrol->mp = nullptr;
}

void TWMediaPlayer::Attach(TSkinMP* askin, vcl::TWinControl* aObj) {
    obj = aObj;
    skincontrol = askin;
    fsd = askin ? askin->fsd : nullptr;
    // The form skinner leaves a control with this tag alone.
    if (fsd) SetTag(fsd->DisableTag());
    SetPosition(aObj);
    if (!aObj) return;
    SetParent(aObj->Parent());
    // A window joins its siblings at the bottom; the panel must lie over
    // the player it stands for, or the player hides it.
    if (Parent() && Parent()->HandleAllocated())
        SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWMediaPlayer::SetPosition(vcl::TWinControl* aObj) {
    obj = aObj;
    if (aObj) SetBounds(aObj->Left(), aObj->Top(), aObj->Width(), aObj->Height());
}

void TWMediaPlayer::ReadButtons() {
    const auto Vis = MPButtonsInSet(GetSetPropByName(obj, "VisibleButtons"));
    const auto En = MPButtonsInSet(GetSetPropByName(obj, "EnabledButtons"));
    const auto Col = MPButtonsInSet(GetSetPropByName(obj, "ColoredButtons"));
    count = 0;
    for (size_t K = 0; K < Buttons.size(); ++K) {
        Buttons[K].visible = Vis[K];
        Buttons[K].enabled = En[K];
        Buttons[K].coloured = Col[K];
        if (Vis[K]) ++count;
    }
    BtnWidth = count > 0 ? Width() / count : 0;
}

int TWMediaPlayer::ButtonAt(int x) {
    ReadButtons();
    std::array<bool, MPButtonCount> Vis{};
    for (size_t K = 0; K < Buttons.size(); ++K) Vis[K] = Buttons[K].visible;
    return MPButtonAt(x, BtnWidth, Vis);
}

void TWMediaPlayer::Paint() {
    ReadButtons();
    vcl::TCanvas& C = Canvas();
    HDC To = C.Handle();
    if (!To) return;
    const int W = Width(), H = Height();
    const TColor Face = fsd ? TColor(fsd->Colors[3]) : TColor(vcl::ColorToRGB(vcl::clBtnFace));
    if (count == 0) {
        HBRUSH B = CreateSolidBrush(COLORREF(Face));
        RECT R{0, 0, W, H};
        FillRect(To, &R, B);
        DeleteObject(B);
        return;
    }
    if (W <= 0 || H <= 0) return;
    FBuffer.SetSize(W, H);
    FBuffer.Canvas().Brush().Color = Face;
    FBuffer.Canvas().Brush().Style = bsSolid;
    FBuffer.Canvas().FillRect(RECT{0, 0, W, H});
    HDC Dc = FBuffer.Canvas().Handle();
    if (!Dc) return;
    vcl::TCanvas Glyphs;
    Glyphs.SetHandle(Dc);
    Glyphs.Brush().Style = bsClear;
    int x = 0;
    for (int K = 0; K < MPButtonCount; ++K) {
        const TButton& Btn = Buttons[size_t(K)];
        if (!Btn.visible) continue;
        const RECT Slot{x, 0, x + BtnWidth, H};
        x += BtnWidth;
        const TBitmap& G = !Btn.enabled   ? Btn.Glyphs[1]
                           : Btn.coloured ? Btn.Glyphs[2]
                                          : Btn.Glyphs[0];
        const int Cell = MPButtonCell(Btn.enabled, IsDown, K == BtnClick);
        if (fsd && fsd->Button && !fsd->Button->Map.Empty())
            DrawSkinRect(Dc, Slot, fsd->Button->Map, fsd->Button->r, Cell, fsd->Button->Frames(),
                         fsd->Button->trans == 1, fsd->Button->Tile != 0, false);
        if (G.Empty()) continue;
        const int Push = Cell == 2 ? 1 : 0;
        const int gx = Slot.left + (BtnWidth - G.Width()) / 2 + Push;
        const int gy = (H - G.Height()) / 2 + Push;
        Glyphs.BrushCopy(RECT{gx, gy, gx + G.Width(), gy + G.Height()}, const_cast<TBitmap&>(G),
                         RECT{0, 0, G.Width(), G.Height()}, kGlyphBack);
    }
    Glyphs.SetHandle(nullptr);
    BitBlt(To, 0, 0, W, H, Dc, 0, 0, SRCCOPY);
}

void TWMediaPlayer::WndProc(vcl::TMessage& M) {
    if (M.Msg == WM_LBUTTONDOWN) {
        IsDown = true;
        vcl::TCustomPanel::WndProc(M);
        // The player acts at the same point.
        if (obj) obj->Perform(M.Msg, M.WParam, M.LParam);
        ReleaseCapture();
        BtnFocuse = ButtonAt(GET_X_LPARAM(M.LParam));
        BtnClick = BtnFocuse;
        Invalidate();
        return;
    }
    if (M.Msg == WM_LBUTTONUP) {
        IsDown = false;
        vcl::TCustomPanel::WndProc(M);
        BtnFocuse = ButtonAt(GET_X_LPARAM(M.LParam));
        // A release away from the pressed button is not the player's.
        if (BtnFocuse == BtnClick && obj) obj->Perform(M.Msg, M.WParam, M.LParam);
        BtnClick = BtnFocuse;
        Invalidate();
        return;
    }
    vcl::TCustomPanel::WndProc(M);
}

TSkinMP::~TSkinMP() { FreePanel(); }

void TSkinMP::FreePanel() {
    if (!mp) return;
    TWMediaPlayer* P = mp;
    mp = nullptr;
    P->skincontrol = nullptr;
    delete P;
}

void TSkinMP::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) {
    TSkinControl::Init(sf, sd, acanvas, acolor);
    if (!control || mp) return;
    // The panel belongs to this skinner, so that whichever of the form
    // skinner and the player goes first it is freed once.
    mp = new TWMediaPlayer(nullptr);
    mp->Attach(this, control);
    mp->SetVisible(control->Visible());
}

void TSkinMP::Unsubclass() {
    TSkinControl::Unsubclass();
    if (skinstate != 6) FreePanel();
}

void TSkinMP::AfterProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_WINDOWPOSCHANGED:
            if (mp && control) mp->SetPosition(control);
            break;
        case vcl::CM_VISIBLECHANGED:
            if (mp && control) mp->SetVisible(control->Visible());
            break;
        default:
            TSkinControl::AfterProc(Message);
            break;
    }
}

void RegisterSpeedMediaSkinners() {
    RegisterSkinControl("TSkinSpeedButton", [](vcl::TComponent* O) -> TSkinControl* {
        return new TSkinSpeedButton(O);
    });
    RegisterSkinControl("TSkinMP",
                        [](vcl::TComponent* O) -> TSkinControl* { return new TSkinMP(O); });
}

}  // namespace velmo
