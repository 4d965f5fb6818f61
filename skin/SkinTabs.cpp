#include "skin/SkinTabs.h"

#include <algorithm>
#include <string>

#include "platform/fonts/DCText.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/components/StdCtrls.h"
#include "skin/SkinDraw.h"
#include "skin/SkinForm.h"
#include "skin/SkinImageUtil.h"

namespace velmo {

namespace skintabs_detail {
namespace {

// Tab controls hold at most this many tabs; a larger count is not believed.
constexpr int MaxTabs = 10000;
// The longest tab text read.
constexpr int MaxTabText = 80;
// A page control of this tag has a close box in every tab (tabs on top).
constexpr intptr_t CloseBoxTag = 7777;

DWORD StyleOf(HWND Wnd) { return Wnd ? DWORD(GetWindowLongW(Wnd, GWL_STYLE)) : 0; }

TColor SkinColor(uint32_t C) { return TColor(ResolveSkinColor(C)); }

// The font described by a logical font.
void AssignLogFont(vcl::TFont& Font, const LOGFONTW& F) {
    if (!F.lfFaceName.empty()) Font.SetName(F.lfFaceName);
    if (F.lfHeight) Font.SetHeight(F.lfHeight);
    vcl::TFontStyles S = 0;
    if (F.lfWeight >= FW_BOLD) S |= vcl::fsBold;
    if (F.lfItalic) S |= vcl::fsItalic;
    if (F.lfUnderline) S |= vcl::fsUnderline;
    if (F.lfStrikeOut) S |= vcl::fsStrikeOut;
    Font.SetStyle(S);
    Font.SetCharset(F.lfCharSet);
}

// The font the window draws its text in: the one it was given, else the
// controls' message font.
void AssignWindowFont(vcl::TFont& Font, HWND Wnd) {
    LOGFONTW F;
    if (HFONT H = reinterpret_cast<HFONT>(SendMessageW(Wnd, WM_GETFONT, 0, 0));
        H && GetFontObject(H, F)) {
        AssignLogFont(Font, F);
        return;
    }
    NONCLIENTMETRICSW M;
    M.cbSize = sizeof(M);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(M), &M, 0))
        AssignLogFont(Font, M.lfMessageFont);
}

// Tab I's text (at most 80 characters) and image index.
void ReadTab(HWND Wnd, int I, std::u16string& Text, int& Image) {
    char16_t Buf[MaxTabText + 1] = {};
    TCITEMW Item;
    Item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_STATE;
    Item.pszText = reinterpret_cast<LPWSTR>(Buf);
    Item.cchTextMax = MaxTabText + 1;
    Item.iImage = -1;
    Text.clear();
    Image = -1;
    if (!SendMessageW(Wnd, TCM_GETITEMW, WPARAM(I), reinterpret_cast<LPARAM>(&Item))) return;
    Buf[MaxTabText] = 0;
    Text = Buf;
    Image = Item.iImage;
}

int TabCount(HWND Wnd) {
    return std::clamp(int(SendMessageW(Wnd, TCM_GETITEMCOUNT, 0, 0)), 0, MaxTabs);
}

// The graphic controls of a windowed control drawn into Dc, whose origin
// stands for the control's client area.
void PaintGraphicChildren(vcl::TWinControl* Control, HDC Dc) {
    if (!Control || !Dc) return;
    for (int I = 0; I < Control->ControlCount(); ++I) {
        vcl::TControl* C = Control->Controls(I);
        if (!C || dynamic_cast<vcl::TWinControl*>(C) || !C->Visible() || C->Width() <= 0 ||
            C->Height() <= 0)
            continue;
        const int Saved = SaveDC(Dc);
        IntersectClipRect(Dc, C->Left(), C->Top(), C->Left() + C->Width(), C->Top() + C->Height());
        POINT Org;
        GetViewportOrgEx(Dc, &Org);
        SetViewportOrgEx(Dc, Org.x + C->Left(), Org.y + C->Top(), nullptr);
        C->Perform(WM_PAINT, reinterpret_cast<WPARAM>(Dc), 0);
        RestoreDC(Dc, Saved);
    }
}

// Attaches an up-down skinner (made once, by name) to the scroll arrows
// under Parent; the arrows' window, or null when there are none.
HWND AttachUpDown(TSkinRef<TSkinControl>& UpDown, HWND Arrows, vcl::TComponent* Owner,
                  TSkinData* Sd, vcl::TCanvas* Canvas, vcl::TComponent* Sf, bool Horizontal) {
    if (!Arrows) return nullptr;
    if (!UpDown.Get()) {
        // Made once even when it does not take: a paint must not make
        // another each time.
        TSkinControl* U = CreateSkinControl("TSkinUpDown", Owner);
        if (U) {
            UpDown = TSkinRef<TSkinControl>(U);
            if (Horizontal) vcl::SetPropByName(U, "dir", u"1");
            U->Inithwnd(Arrows, Sd, Canvas, Sf);
        }
    }
    return Arrows;
}

// Who owns the up-down skinner of a tab control: the control's owner.
vcl::TComponent* UpDownOwner(TSkinControl& S) {
    if (S.control && S.control->Owner()) return S.control->Owner();
    return S.Owner();
}

// A solid fill of Dc's rectangle.
void Fill(HDC Dc, const RECT& R, TColor Colour) {
    HBRUSH B = CreateSolidBrush(vcl::ColorToRGB(Colour));
    FillRect(Dc, &R, B);
    DeleteObject(B);
}

TColor FaceColor(const TSkinData* Sd) { return Sd ? TColor(Sd->Colors[3]) : vcl::clBtnFace; }

// The tab texts of a tab set: one a line.
std::vector<std::u16string> SplitLines(const std::u16string& Text) {
    std::vector<std::u16string> Out;
    size_t Start = 0;
    while (Start < Text.size()) {
        size_t End = Text.find_first_of(u"\r\n", Start);
        if (End == std::u16string::npos) End = Text.size();
        Out.push_back(Text.substr(Start, End - Start));
        if (Out.size() >= size_t(MaxTabs)) break;
        Start = End;
        if (Start < Text.size() && Text[Start] == u'\r') ++Start;
        if (Start < Text.size() && Text[Start] == u'\n') ++Start;
    }
    return Out;
}

// A bitmap to compose a picture in: the shared one when free, else one of
// its own.
struct TComposeBitmap {
    TSkinTempLease Lease;
    std::unique_ptr<TBitmap> Own;
    TBitmap* Get(int W, int H) {
        TBitmap* B = Lease.Bitmap();
        if (!B) {
            Own = std::make_unique<TBitmap>(W, H);
            B = Own.get();
        }
        if (B->PixelFormat() != pf24bit) B->SetPixelFormat(pf24bit);
        B->SetSize(W, H);
        return B;
    }
};

}  // namespace
}  // namespace skintabs_detail

// --- Geometry ------------------------------------------------------------------------

namespace skintabs {

TSkinTabPosition PositionOfStyle(DWORD Style) {
    const bool Bottom = Style & TCS_BOTTOM, Vertical = Style & TCS_VERTICAL;
    if (Bottom && Vertical) return Stright;
    if (Bottom) return Stbottom;
    if (Vertical) return Stleft;
    return StTop;
}

RECT BorderRect(const RECT& Display, TSkinTabPosition Position) {
    RECT R{Display.left - 4, Display.top - 4, Display.right + 4, Display.bottom + 4};
    switch (Position) {
        case StTop:
            ++R.top;
            break;
        case Stbottom:
            --R.bottom;
            break;
        case Stleft:
            ++R.left;
            break;
        case Stright:
            --R.right;
            break;
    }
    return R;
}

RECT StripRect(const RECT& rc, const RECT& Border, TSkinTabPosition Position) {
    switch (Position) {
        case StTop:
            return RECT{rc.left, rc.top, rc.right, Border.top};
        case Stbottom:
            return RECT{rc.left, Border.bottom, rc.right, rc.bottom};
        case Stleft:
            return RECT{rc.left, rc.top, Border.left, rc.bottom};
        case Stright:
            return RECT{Border.right, rc.top, rc.right, rc.bottom};
    }
    return RECT{};
}

SIZE LyingStripSize(const RECT& Strip, TSkinTabPosition Position) {
    const int W = std::max<int>(0, Strip.right - Strip.left);
    const int H = std::max<int>(0, Strip.bottom - Strip.top);
    if (Position == Stleft || Position == Stright) return SIZE{H, W};
    return SIZE{W, H};
}

RECT TabInStrip(const RECT& r, TSkinTabPosition Position, const RECT& Border, const RECT& rc) {
    switch (Position) {
        case StTop:
            return RECT{r.left, r.top + 1, r.right, r.bottom + 1};
        case Stbottom: {
            const int Dy = Border.bottom + 1;
            return RECT{r.left, r.top - Dy, r.right, r.bottom - Dy};
        }
        case Stleft: {
            const int Sw = rc.bottom - rc.top;
            return RECT{Sw - r.bottom, r.left, Sw - r.top, r.right};
        }
        case Stright:
            return RECT{r.top - 1, rc.right - r.right, r.bottom - 1, rc.right - r.left};
    }
    return r;
}

int TabCell(int Index, int Focus) { return Index == Focus ? 2 : 1; }

RECT CloseBox(const RECT& T) { return RECT{T.right - 8, T.top + 2, T.right - 2, T.top + 8}; }

std::vector<int> CloseBoxHits(const std::vector<RECT>& CloseRects, POINT P) {
    std::vector<int> Hits;
    for (int I = int(CloseRects.size()) - 1; I >= 0; --I) {
        const RECT& R = CloseRects[size_t(I)];
        if (P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom) Hits.push_back(I);
    }
    return Hits;
}

std::vector<TTabSetSlot> LayoutTabSet(const std::vector<int>& TextWidths, int First,
                                      int StartMargin, int EndMargin, int Width,
                                      bool ArrowsVisible) {
    std::vector<TTabSetSlot> Out;
    // Sums are taken in 64 bits: widths and margins come from the control.
    int64_t X = StartMargin;
    const int64_t Limit = int64_t(Width) - EndMargin;
    const int64_t Room = ArrowsVisible ? 21 : 9;
    for (int I = std::max(First, 0); I < int(TextWidths.size()); ++I) {
        const int64_t W = std::max(TextWidths[size_t(I)], 0);
        if (Limit < X + W + Room) continue;
        Out.push_back({I, int(X), int(W + 9)});
        X += W + 9;
    }
    return Out;
}

HWND FindUpDownWindow(HWND Wnd) {
    if (!Wnd) return nullptr;
    int Guard = 0;
    for (HWND C = GetWindow(Wnd, GW_CHILD); C && Guard < 100000;
         C = GetWindow(C, GW_HWNDNEXT), ++Guard) {
        char16_t Name[64] = {};
        const int N = GetClassNameW(C, reinterpret_cast<LPWSTR>(Name), 63);
        std::u16string S(Name, size_t(std::max(N, 0)));
        for (char16_t& Ch : S)
            if (Ch >= u'A' && Ch <= u'Z') Ch = char16_t(Ch + 32);
        if (S == u"msctls_updown32") return C;
    }
    return nullptr;
}

}  // namespace skintabs

// --- TSkinTab ------------------------------------------------------------------------

TSkinTab::TSkinTab(vcl::TComponent* AOwner)
    : TSkinControl(AOwner), FStripCanvas(std::make_unique<vcl::TCanvas>()) {
    tabbmp.SetPixelFormat(pf24bit);
    borderbmp.SetPixelFormat(pf24bit);
    Drawtemp.SetPixelFormat(pf24bit);
}

TSkinTab::~TSkinTab() { FStripCanvas->SetHandle(nullptr); }

void TSkinTab::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) {
    if (Inited) return;
    TSkinControl::Init(sf, sd, acanvas, acolor);
    if (!Inited) return;
    const DWORD Style = skintabs_detail::StyleOf(hwnd);
    enabled = !(Style & WS_DISABLED);
    showclose = control && control->Tag() == skintabs_detail::CloseBoxTag &&
                dynamic_cast<vcl::TPageControl*>(control) &&
                skintabs::PositionOfStyle(Style) == StTop;
    inittab();
    FindUpDown();
    skinned = true;
    unicode = IsWindowUnicode(hwnd) != 0;
}

void TSkinTab::Inithwnd(HWND ahwnd, TSkinData* sd, vcl::TCanvas* acanvas, vcl::TComponent* sf) {
    if (Inited) return;
    TSkinControl::Inithwnd(ahwnd, sd, acanvas, sf);
    if (!Inited) return;
    focused = GetFocus() == hwnd;
    enabled = !(skintabs_detail::StyleOf(hwnd) & WS_DISABLED);
    caption = GetWindowCaption(hwnd);
    inittab();
    FindUpDown();
    skinned = true;
    unicode = IsWindowUnicode(hwnd) != 0;
}

void TSkinTab::SkinChange() {
    TSkinControl::SkinChange();
    inittab();
}

void TSkinTab::inittab() {
    Position = skintabs::PositionOfStyle(skintabs_detail::StyleOf(hwnd));
    // Pictures of an earlier skin do not outlive it.
    tabbmp.SetSize(0, 0);
    borderbmp.SetSize(0, 0);
    TDataSkinBorder* Tab = fsd ? fsd->tab.get() : nullptr;
    if (!Tab) return;
    if (!Tab->Map.Empty()) CopyBitmap(Tab->Map, tabbmp);
    if (Tab->style == 0 && !Tab->MaskMap.Empty())
        CopyBitmap(Tab->MaskMap, borderbmp);
    else if (Tab->style == 1 && fsd->TabSheet && !fsd->TabSheet->Map.Empty())
        CopyBitmap(fsd->TabSheet->Map, borderbmp);
    if (!tabbmp.Empty()) tabbmp.SetPixelFormat(pf24bit);
    if (!borderbmp.Empty()) borderbmp.SetPixelFormat(pf24bit);
    switch (Position) {
        case Stbottom:
            if (!tabbmp.Empty()) FlipBitmap(tabbmp);
            if (!borderbmp.Empty()) FlipBitmap(borderbmp);
            break;
        case Stleft:
            if (!borderbmp.Empty()) RotateBitmapLeft(borderbmp);
            break;
        case Stright:
            if (!borderbmp.Empty()) RotateBitmapRight(borderbmp);
            break;
        case StTop:
            break;
    }
}

bool TSkinTab::FindUpDown() {
    HWND Arrows = skintabs::FindUpDownWindow(hwnd);
    skintabs_detail::AttachUpDown(updown, Arrows, skintabs_detail::UpDownOwner(*this), fsd, fCanvas,
                                  skinform, false);
    return Arrows && (GetWindowLongW(Arrows, GWL_STYLE) & WS_VISIBLE);
}

bool TSkinTab::BeforeProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_PAINT:
            WMPaint(Message);
            return false;
        case WM_LBUTTONDOWN:
            if (showclose) {
                // The close boxes are kept in window coordinates (the strip
                // of the top side starts at the window's corner).
                POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
                RECT W;
                POINT Origin{0, 0};
                if (GetWindowRect(hwnd, &W) && ClientToScreen(hwnd, &Origin)) {
                    P.x += Origin.x - W.left;
                    P.y += Origin.y - W.top;
                }
                if (ClosePages(P)) {
                    Message.Result = 0;
                    return false;
                }
            }
            return TSkinControl::BeforeProc(Message);
        default:
            return TSkinControl::BeforeProc(Message);
    }
}

bool TSkinTab::ClosePages(POINT P) {
    const std::vector<int> Hits = skintabs::CloseBoxHits(CloseRect, P);
    if (Hits.empty()) return false;
    auto* Pages = dynamic_cast<vcl::TPageControl*>(control);
    if (!Pages) return true;
    // The tabs show the pages whose tab is visible, in order: tab i is the
    // i-th such page.
    std::vector<vcl::TTabSheet*> Shown;
    for (int I = 0; I < Pages->PageCount(); ++I)
        if (vcl::TTabSheet* S = Pages->Pages(I); S && S->TabVisible()) Shown.push_back(S);
    auto IndexOf = [Pages](vcl::TTabSheet* S) {
        for (int I = 0; I < Pages->PageCount(); ++I)
            if (Pages->Pages(I) == S) return I;
        return -1;
    };
    auto* Form = dynamic_cast<TWndSkinForm*>(skinform);
    HWND Asked = Form && Form->Hwnd ? Form->Hwnd : GetAncestor(hwnd, GA_ROOT);
    const HWND Tabs = hwnd;
    const TSkinRef<TSkinControl> Self(this);
    // Highest first, each page found anew: whoever answers may change the
    // pages, so an index taken earlier would name another page.
    for (int Tab : Hits) {
        if (Tab >= int(Shown.size())) continue;
        vcl::TTabSheet* Page = Shown[size_t(Tab)];
        int Index = IndexOf(Page);
        if (Index < 0) continue;
        const LRESULT Answer =
            Asked ? SendMessageW(Asked, SM_CANCLOSEPAGE, reinterpret_cast<WPARAM>(Tabs), Index) : 0;
        if (!Self.Get()) break;
        if (Answer != 0 || IndexOf(Page) < 0) continue;
        delete Page;
        if (!Self.Get()) break;
    }
    return true;
}

void TSkinTab::DrawControl(HDC dc, const RECT& rc) {
    TDataSkinBorder* Tab = fsd ? fsd->tab.get() : nullptr;
    skinned = Tab && !Tab->Map.Empty();
    const DWORD Style = skintabs_detail::StyleOf(hwnd);
    enabled = !(Style & WS_DISABLED);
    focused = GetFocus() == hwnd;
    // The pictures follow the tab side.
    if (skintabs::PositionOfStyle(Style) != Position) inittab();

    RECT Display = rc;
    SendMessageW(hwnd, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&Display));
    const RECT Border = skintabs::BorderRect(Display, Position);
    const int N = skintabs_detail::TabCount(hwnd);
    const int Focus = int(SendMessageW(hwnd, TCM_GETCURFOCUS, 0, 0));
    HIMAGELIST Images = reinterpret_cast<HIMAGELIST>(SendMessageW(hwnd, TCM_GETIMAGELIST, 0, 0));
    CloseRect.assign(size_t(N), RECT{});

    const int Saved = SaveDC(dc);
    const RECT Strip = skintabs::StripRect(rc, Border, Position);
    const SIZE Lying = skintabs::LyingStripSize(Strip, Position);
    const bool Composed = skinned && !tabbmp.Empty() && Lying.cx > 0 && Lying.cy > 0;
    if (Composed) {
        Drawtemp.SetSize(Lying.cx, Lying.cy);
        HDC T = Drawtemp.Canvas().Handle();
        skintabs_detail::Fill(T, RECT{0, 0, Lying.cx, Lying.cy},
                              GetParentColor(skintabs_detail::FaceColor(fsd)));
        vcl::TCanvas& C = *FStripCanvas;
        C.SetHandle(T);
        skintabs_detail::AssignWindowFont(C.Font(), hwnd);
        C.Pen().Color = 0;
        C.Pen().Style = psSolid;
        for (int I = 0; I < N; ++I) {
            std::u16string Text;
            int Image = -1;
            skintabs_detail::ReadTab(hwnd, I, Text, Image);
            RECT R;
            if (!SendMessageW(hwnd, TCM_GETITEMRECT, WPARAM(I), reinterpret_cast<LPARAM>(&R)))
                continue;
            const RECT S = skintabs::TabInStrip(R, Position, Border, rc);
            const int Cell = skintabs::TabCell(I, Focus);
            DrawSkinRect(T, S, tabbmp, Tab->r, Cell, Tab->Frames(), Tab->trans == 1, Tab->Tile != 0,
                         false);
            if (showclose) {
                const RECT B = skintabs::CloseBox(S);
                C.MoveTo(B.left, B.top);
                C.LineTo(B.right - 1, B.top);
                C.LineTo(B.right - 1, B.bottom - 1);
                C.LineTo(B.left, B.bottom - 1);
                C.LineTo(B.left, B.top);
                C.MoveTo(B.left, B.top);
                C.LineTo(B.right, B.bottom);
                C.MoveTo(B.right - 1, B.top);
                C.LineTo(B.left - 1, B.bottom);
                CloseRect[size_t(I)] = B;
            }
            C.Font().SetColor(
                skintabs_detail::SkinColor(Cell == 2 ? Tab->Overcolor2 : Tab->Normalcolor2));
            DrawImgCaption(&C, S, Images, Image, Text, 1);
        }
        C.SetHandle(nullptr);
        if (Position == Stright) RotateBitmapRight(Drawtemp);
        if (Position == Stleft) RotateBitmapLeft(Drawtemp);
    }
    // Scroll arrows of a crowded strip keep their own look.
    if (FindUpDown()) {
        HWND Arrows = skintabs::FindUpDownWindow(hwnd);
        RECT A, W;
        if (GetWindowRect(Arrows, &A) && GetWindowRect(hwnd, &W))
            ExcludeClipRect(dc, A.left - W.left, A.top - W.top, A.right - W.left, A.bottom - W.top);
    }
    if (Composed)
        BitBlt(dc, Strip.left, Strip.top, Drawtemp.Width(), Drawtemp.Height(),
               Drawtemp.Canvas().Handle(), 0, 0, SRCCOPY);

    if (!borderbmp.Empty() && Tab) {
        try {
            RECT Margins = skintabs::TabBorderMargins;
            if (Tab->style != 0) Margins = fsd->TabSheet ? fsd->TabSheet->r : RECT{};
            DrawSkinRect(dc, Border, borderbmp, Margins, 1, 1, false, false, false);
        } catch (...) {
        }
    }
    RestoreDC(dc, Saved);
    if (kind == 2 && control) skintabs_detail::PaintGraphicChildren(control, dc);
}

// --- TSkinTabBtn -----------------------------------------------------------------------

bool TSkinTabBtn::BeforeProc(vcl::TMessage& Message) {
    if (Message.Msg == WM_PAINT) {
        WMPaint(Message);
        return false;
    }
    return TSkinControl::BeforeProc(Message);
}

void TSkinTabBtn::DrawControl(HDC dc, const RECT& rc) {
    TDataSkinButton* Btn = fsd ? fsd->Button.get() : nullptr;
    if (!Btn || Btn->Map.Empty()) return;
    enabled = control ? control->Enabled() : !(skintabs_detail::StyleOf(hwnd) & WS_DISABLED);
    RECT A = rc;
    SendMessageW(hwnd, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&A));
    const RECT Strip{rc.left, rc.top, rc.right, A.top - 4 + 1};
    const int W = Strip.right - Strip.left, H = Strip.bottom - Strip.top;
    if (W <= 0 || H <= 0) return;

    skintabs_detail::TComposeBitmap Compose;
    TBitmap* B = Compose.Get(W, H);
    HDC Bdc = B->Canvas().Handle();
    if (!Bdc) return;
    skintabs_detail::Fill(Bdc, RECT{0, 0, W, H}, skintabs_detail::FaceColor(fsd));
    vcl::TCanvas C;
    C.SetHandle(Bdc);
    skintabs_detail::AssignWindowFont(C.Font(), hwnd);
    const int N = skintabs_detail::TabCount(hwnd);
    const int Focus = int(SendMessageW(hwnd, TCM_GETCURFOCUS, 0, 0));
    HIMAGELIST Images = reinterpret_cast<HIMAGELIST>(SendMessageW(hwnd, TCM_GETIMAGELIST, 0, 0));
    for (int I = 0; I < N; ++I) {
        std::u16string Text;
        int Image = -1;
        skintabs_detail::ReadTab(hwnd, I, Text, Image);
        RECT R;
        if (!SendMessageW(hwnd, TCM_GETITEMRECT, WPARAM(I), reinterpret_cast<LPARAM>(&R))) continue;
        R.top += 1 - Strip.top;
        R.bottom += 1 - Strip.top;
        R.left -= Strip.left;
        R.right -= Strip.left;
        const int Cell = skintabs::TabCell(I, Focus);
        DrawSkinRect(Bdc, R, Btn->Map, Btn->r, Cell, Btn->Frames(), Btn->trans == 1, Btn->Tile != 0,
                     false);
        TColor Ink = vcl::clBlack;
        if (Cell == 1 && Btn->newnormal) Ink = skintabs_detail::SkinColor(Btn->Normalcolor2);
        if (Cell == 2 && Btn->newdown) Ink = skintabs_detail::SkinColor(Btn->Downcolor2);
        C.Font().SetColor(Ink);
        DrawImgCaption(&C, R, Images, Image, Text, 1);
    }
    C.SetHandle(nullptr);
    BitBlt(dc, Strip.left, Strip.top, W, H, Bdc, 0, 0, SRCCOPY);
}

// --- TSkinTab31 ------------------------------------------------------------------------

TSkinTab31::TSkinTab31(vcl::TComponent* AOwner) : TSkinControl(AOwner) {
    tabbmp.SetPixelFormat(pf24bit);
}

TSkinTab31::~TSkinTab31() = default;

void TSkinTab31::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool) {
    if (Inited) return;
    vcl::TWinControl* Ctl = nullptr;
    HWND Wnd = nullptr;
    if (!AttachTarget(Ctl, Wnd)) return;
    control = Ctl;
    hwnd = Wnd;
    // The tab set's window procedure itself is replaced.
    TSkinControl::Inithwnd(Wnd, sd, acanvas, sf);
    if (!Inited) return;
    inittab();
    if (control->ComponentCount() > 0)
        if (auto* S = dynamic_cast<vcl::TWinControl*>(control->Components(0))) {
            scroller = S;
            HWND Arrows = nullptr;
            try {
                Arrows = S->Handle();
            } catch (...) {
            }
            skintabs_detail::AttachUpDown(updown, Arrows, skintabs_detail::UpDownOwner(*this), fsd,
                                          fCanvas, skinform, true);
        }
}

void TSkinTab31::SkinChange() {
    TSkinControl::SkinChange();
    inittab();
}

void TSkinTab31::inittab() {
    tabbmp.SetSize(0, 0);
    if (!fsd || !fsd->tab || fsd->tab->Map.Empty()) return;
    CopyBitmap(fsd->tab->Map, tabbmp);
    tabbmp.SetPixelFormat(pf24bit);
    // The tabs hang below the strip.
    FlipBitmap(tabbmp);
}

bool TSkinTab31::BeforeProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
        case WM_PAINT:
            WMPaint(Message);
            return true;
        case WM_ERASEBKGND:
            Message.Result = 1;
            return false;
        default:
            return TSkinControl::BeforeProc(Message);
    }
}

void TSkinTab31::DrawControl(HDC dc, const RECT& rc) {
    TDataSkinBorder* Tab = fsd ? fsd->tab.get() : nullptr;
    if (!Tab || Tab->Map.Empty() || tabbmp.Empty() || !control) return;
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    if (W <= 0 || H <= 0) return;
    skintabs_detail::TComposeBitmap Compose;
    TBitmap* B = Compose.Get(W, H);
    HDC Bdc = B->Canvas().Handle();
    if (!Bdc) return;
    skintabs_detail::Fill(Bdc, RECT{0, 0, W, H}, skintabs_detail::FaceColor(fsd));
    vcl::TCanvas C;
    C.SetHandle(Bdc);
    if (control->Font()) C.Font().Assign(*control->Font());

    const std::vector<std::u16string> Texts =
        skintabs_detail::SplitLines(vcl::GetWideStrPropByName(control, "Tabs"));
    const int Selected = int(vcl::GetOrdPropByName(control, "TabIndex"));
    const int First = std::max<int>(0, int(vcl::GetOrdPropByName(control, "FirstIndex")));
    const int Start = std::max<int>(0, int(vcl::GetOrdPropByName(control, "StartMargin")));
    const int End = std::max<int>(0, int(vcl::GetOrdPropByName(control, "EndMargin")));
    // The scroll-arrow control is the tab set's first component while it
    // has one.
    const bool Arrows = scroller && control->ComponentCount() > 0 &&
                        control->Components(0) == scroller && scroller->Visible();
    std::vector<int> Widths(Texts.size(), 0);
    for (size_t I = size_t(First); I < Texts.size(); ++I) Widths[I] = C.TextWidth(Texts[I]);
    for (const skintabs::TTabSetSlot& S :
         skintabs::LayoutTabSet(Widths, First, Start, End, W, Arrows)) {
        const int Cell = S.Index == Selected ? 2 : 1;
        const RECT R{S.Left, 0, S.Left + S.Width, H};
        DrawSkinRect(Bdc, R, tabbmp, Tab->r, Cell, Tab->Frames(), Tab->trans == 1, Tab->Tile != 0,
                     false);
        C.Font().SetColor(
            skintabs_detail::SkinColor(Cell == 2 ? Tab->Overcolor2 : Tab->Normalcolor2));
        DrawCaption(&C, R, Texts[size_t(S.Index)], true, false, DT_CENTER);
    }
    C.SetHandle(nullptr);
    BitBlt(dc, rc.left, rc.top, W, H, Bdc, 0, 0, SRCCOPY);
}

// --- TSkinTabSheet ---------------------------------------------------------------------

bool TSkinTabSheet::BeforeProc(vcl::TMessage& Message) {
    if (kind == 0) {
        switch (Message.Msg) {
            case WM_PAINT:
            case WM_PRINTCLIENT:
                WMPaint(Message);
                return false;
            case WM_ERASEBKGND: {
                HDC Dc = reinterpret_cast<HDC>(Message.WParam);
                RECT R;
                if (Dc && GetClientRect(hwnd, &R)) {
                    if (fsd && fsd->BGBrush)
                        FillRect(Dc, &R, fsd->BGBrush);
                    else
                        FillFace(Dc, R);
                }
                Message.Result = 1;
                return false;
            }
            default:
                break;
        }
    }
    return TSkinControl::BeforeProc(Message);
}

void TSkinTabSheet::DrawControl(HDC dc, const RECT& rc) {
    FillFace(dc, rc);
    skintabs_detail::PaintGraphicChildren(control, dc);
}

// --- TSkinAdvPage ----------------------------------------------------------------------

void TSkinAdvPage::Init(vcl::TComponent* sf, TSkinData* sd, vcl::TCanvas* acanvas, bool acolor) {
    if (Inited) return;
    TSkinControl::Init(sf, sd, acanvas, acolor);
    if (!Inited) return;
    SetTabPictures();
    skinstate = 1;
}

void TSkinAdvPage::SetTabPictures() {
    TDataSkinBorder* Tab = fsd ? fsd->tab.get() : nullptr;
    if (kind != 4 || !Tab || Tab->Map.Empty() || !control || control->Destroying()) return;
    const RECT Size{0, 0, skintabs::AdvTabWidth, skintabs::AdvTabHeight};
    const char* const Names[2] = {"TabBackGround", "TabBackGroundActive"};
    for (int Cell = 1; Cell <= 2; ++Cell) {
        std::unique_ptr<TBitmap> B =
            BuildSkinBitmap(Size, Tab->Map, Tab->r, false, Tab->Tile != 0, Tab->Frames(), Cell);
        if (!B) continue;
        TTabPicture P;
        P.Bitmap = std::move(*B);
        vcl::SetObjectPropByName(control, Names[Cell - 1], &P);
    }
}

void TSkinAdvPage::SkinChange() {
    TSkinControl::SkinChange();
    SetTabPictures();
}

void TSkinAdvPage::DrawControl(HDC, const RECT&) {
    skintabs_detail::AttachUpDown(updown, skintabs::FindUpDownWindow(hwnd),
                                  skintabs_detail::UpDownOwner(*this), fsd, fCanvas, skinform,
                                  false);
}

void TSkinAdvPage::Unsubclass() {
    if (control && !control->Destroying() && skinstate != 6) {
        vcl::SetObjectPropByName(control, "TabBackGround", nullptr);
        vcl::SetObjectPropByName(control, "TabBackGroundActive", nullptr);
    }
    // The control's own colour comes back too.
    TSkinControl::Unsubclass();
}

// --- Registration ----------------------------------------------------------------------

void RegisterTabSkinners() {
    RegisterSkinControl("TSkinTab", [](vcl::TComponent* O) { return new TSkinTab(O); });
    RegisterSkinControl("TSkinTabBtn", [](vcl::TComponent* O) { return new TSkinTabBtn(O); });
    RegisterSkinControl("TSkinTab31", [](vcl::TComponent* O) { return new TSkinTab31(O); });
    RegisterSkinControl("TSkinTabSheet", [](vcl::TComponent* O) { return new TSkinTabSheet(O); });
    RegisterSkinControl("TSkinAdvPage", [](vcl::TComponent* O) { return new TSkinAdvPage(O); });
}

void UnRegisterTabSkinners() {
    for (const char* Name :
         {"TSkinTab", "TSkinTabBtn", "TSkinTab31", "TSkinTabSheet", "TSkinAdvPage"})
        UnRegisterSkinControl(Name);
}

}  // namespace velmo
