// The skin parse: fills the skin data from an unpacked archive and its INI
// text in a fixed order (later readers use earlier results), then derives
// the images the skin does not hold itself: the combo-box frame strip, the
// combo arrow and the tool-bar background.
#include <algorithm>
#include <cstring>

#include "platform/ui/Window.h"
#include "skin/SkinData.h"
#include "skin/SkinDraw.h"
#include "skin/SkinImageUtil.h"
#include "skin/SkinResources.h"

namespace velmo {

namespace {

const std::u16string kPersonality = u"Personality";

std::u16string UpperAscii(std::u16string S) {
    for (char16_t& C : S)
        if (C >= u'a' && C <= u'z') C = char16_t(C - 32);
    return S;
}

bool StartsWith(const std::u16string& S, std::u16string_view Prefix) {
    return S.size() >= Prefix.size() && std::u16string_view(S).substr(0, Prefix.size()) == Prefix;
}

// A 24-bit bitmap of W x H whose canvas brush is Color, filled with it.
void MakeFilled(TBitmap& Bmp, int W, int H, uint32_t Color) {
    Bmp = TBitmap(std::max(W, 0), std::max(H, 0), pf24bit);
    Bmp.Canvas().Brush().Color = TColor(Color);
    if (!Bmp.Empty()) Bmp.Canvas().FillRect(RECT{0, 0, Bmp.Width(), Bmp.Height()});
}

// Copies the W x H area of Src at (SX, SY) to (DX, DY) of Dest (24 bits);
// pixels outside either bitmap are left alone.
void CopyArea(TBitmap& Dest, int DX, int DY, const TBitmap& Src, int SX, int SY, int W, int H) {
    if (Src.PixelFormat() == pf24bit && Dest.PixelFormat() == pf24bit) {
        for (int Y = 0; Y < H; ++Y) {
            const int Sy = SY + Y, Dy = DY + Y;
            if (Sy < 0 || Sy >= Src.Height() || Dy < 0 || Dy >= Dest.Height()) continue;
            int X0 = 0, X1 = W;
            X0 = std::max({X0, -SX, -DX});
            X1 = std::min({X1, Src.Width() - SX, Dest.Width() - DX});
            if (X1 <= X0) continue;
            std::memcpy(Dest.ScanLine(Dy) + size_t(DX + X0) * 3,
                        Src.ScanLine(Sy) + size_t(SX + X0) * 3, size_t(X1 - X0) * 3);
        }
        return;
    }
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const TColor C = Src.GetPixel(SX + X, SY + Y);
            if (C >= 0) Dest.SetPixel(DX + X, DY + Y, C);
        }
}

// Margins as the drawing routines take them: a skin's widths are only
// claims, and a negative or huge one would overflow the drawing arithmetic.
RECT DrawMargins(const RECT& R) {
    auto Fit = [](int32_t V) { return std::clamp<int32_t>(V, 0, 1 << 16); };
    return RECT{Fit(R.left), Fit(R.top), Fit(R.right), Fit(R.bottom)};
}

// A 24-bit copy of Src.
TBitmap Copy24(const TBitmap& Src) {
    TBitmap B(Src);
    if (B.PixelFormat() != pf24bit) B.SetPixelFormat(pf24bit);
    return B;
}

}  // namespace

// --- Colour text ------------------------------------------------------------------

uint32_t TSkinContent::StrToColor(std::u16string_view text) {
    while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
    // Digit runs wrap around in 32 bits: only their low 8 bits are kept,
    // and those survive the wrap.
    uint32_t Parts[3] = {0, 0, 0};
    int Stored = 0;
    uint32_t Number = 0;
    bool InRun = false;
    for (char16_t C : text) {
        if (C >= u'0' && C <= u'9') {
            Number = Number * 10u + uint32_t(C - u'0');
            InRun = true;
        } else if (InRun) {
            if (Stored < 3) Parts[Stored++] = Number;
            Number = 0;
            InRun = false;
        }
    }
    if (InRun && Stored == 2) Parts[Stored++] = Number;
    return (Parts[0] & 0xFF) | (Parts[1] & 0xFF) << 8 | (Parts[2] & 0xFF) << 16;
}

uint32_t TSkinContent::ReadColor(const std::u16string& text, uint32_t Default) {
    return text.empty() ? Default : StrToColor(text);
}

void TSkinContent::ReadRGB(const std::u16string& section, const std::u16string& key,
                           uint32_t& colour) {
    const int32_t R = ini->ReadInteger(section, key + u"R", -1);
    const int32_t G = ini->ReadInteger(section, key + u"G", -1);
    const int32_t B = ini->ReadInteger(section, key + u"B", -1);
    if (R >= 0 && G >= 0 && B >= 0)
        colour = (uint32_t(R) & 0xFF) | (uint32_t(G) & 0xFF) << 8 | (uint32_t(B) & 0xFF) << 16;
}

// --- Readers -------------------------------------------------------------------------

void TSkinContent::Readbmp(TBitmap& bmp, const std::u16string& fname) {
    const size_t Slash = fname.rfind(u'\\');
    const std::u16string Name = Slash == std::u16string::npos ? fname : fname.substr(Slash + 1);
    const size_t Dot = Name.rfind(u'.');
    const std::u16string Ext = Dot == std::u16string::npos ? std::u16string() : Name.substr(Dot);
    // Only BMP members are images here; the extension is compared exactly.
    if (Name.empty() || Ext != u".bmp" || !reader || !ms) {
        bmp = TBitmap();
        return;
    }
    ms->Clear();
    reader->readfile(Name, *ms);
    if (ms->Size() > 0) {
        ms->SetPosition(0);
        bmp.LoadFromStream(*ms);
    } else {
        bmp = TBitmap();
    }
}

namespace {

// What a reader reads besides the image, the style and the margins.
struct TReadKeys {
    const char16_t* ImageKey = u"Image";
    bool Frame = true;
    bool Colours = true;
    int TileCap = 0;  // a Tile above 1 becomes this
};

}  // namespace

template <class T>
static bool ReadCommon(TSkinContent& S, std::unique_ptr<T>& obj, const std::u16string& section,
                       const TReadKeys& K) {
    obj.reset();
    const std::u16string Image = S.ini->ReadString(section, K.ImageKey, u"");
    if (Image.empty()) return false;
    obj = std::make_unique<T>(section);
    T& O = *obj;
    S.Readbmp(O.Map, Image);
    O.style = S.ini->ReadInteger(section, u"Style", 0);
    O.r.left = S.ini->ReadInteger(section, u"LeftWidth", 0);
    O.r.right = S.ini->ReadInteger(section, u"RightWidth", 0);
    O.r.top = S.ini->ReadInteger(section, u"TopHeight", 0);
    O.r.bottom = S.ini->ReadInteger(section, u"BottomHeight", 0);
    if (K.Frame) O.frame = S.ini->ReadInteger(section, u"Frame", 0);
    O.trans = S.ini->ReadInteger(section, u"Trans", 0);
    O.Tile = S.ini->ReadInteger(section, u"Tile", 0);
    if (K.Colours) {
        O.Normalcolor = S.ini->ReadInteger(section, u"NormalColour", -1);
        O.Overcolor = S.ini->ReadInteger(section, u"MouseOverColour", -1);
        O.Downcolor = S.ini->ReadInteger(section, u"PressedColour", -1);
        O.Normalcolor2 =
            TSkinContent::ReadColor(S.ini->ReadString(section, u"NormalColour2", u""), S.Colors[4]);
        O.Overcolor2 = TSkinContent::ReadColor(S.ini->ReadString(section, u"MouseOverColour2", u""),
                                               S.Colors[4]);
        O.Downcolor2 =
            TSkinContent::ReadColor(S.ini->ReadString(section, u"PressedColour2", u""), S.Colors[4]);
    }
    if (O.Tile > 1) O.Tile = K.TileCap;
    return true;
}

void TSkinContent::ReadObject(std::unique_ptr<TDataSkinObject>& obj,
                              const std::u16string& section) {
    ReadCommon(*this, obj, section, TReadKeys{});
}

void TSkinContent::ReadBorderObject(std::unique_ptr<TDataSkinBorder>& obj,
                                    const std::u16string& section, const std::u16string& maskkey) {
    TReadKeys K;
    K.Frame = false;
    if (!ReadCommon(*this, obj, section, K)) return;
    const std::u16string Mask = ini->ReadString(section, maskkey, u"");
    if (!Mask.empty()) Readbmp(obj->MaskMap, Mask);
}

void TSkinContent::ReadBitmapObject(std::unique_ptr<TDataSkinBorder>& obj,
                                    const std::u16string& section) {
    TReadKeys K;
    K.ImageKey = u"Bitmap";
    K.Frame = false;
    K.Colours = false;
    K.TileCap = 1;
    ReadCommon(*this, obj, section, K);
}

void TSkinContent::ReadBoxLabel(std::unique_ptr<TDataSkinBoxLabel>& obj,
                                const std::u16string& section) {
    TReadKeys K;
    K.Frame = false;
    if (!ReadCommon(*this, obj, section, K)) return;
    obj->Alignment = ini->ReadInteger(section, u"BackgroundAlignment", 0);
    obj->LeftShift = ini->ReadInteger(section, u"BackgroundLeftShift", 0);
    obj->RightShift = ini->ReadInteger(section, u"BackgroundRightShift", 0);
}

void TSkinContent::ReadBorders() {
    for (int i = 1; i <= 4; ++i) {
        TDataSkinBorder& B = *border[size_t(i)];
        const std::u16string& p = B.IDName;
        const int32_t TopHeight = ini->ReadInteger(kPersonality, p + u"TopHeight", 0);
        const int32_t BotHeight = ini->ReadInteger(kPersonality, p + u"BotHeight", 0);
        if (i >= 3) {
            // Top and bottom parts: the widths of the fixed left and right ends.
            B.r = RECT{TopHeight, 0, BotHeight, 0};
        } else {
            // Left and right parts: the heights of the fixed top and bottom ends.
            B.r = RECT{0, TopHeight, 0, BotHeight};
        }
        B.frame = ini->ReadInteger(kPersonality, p + u"Frame", 1);
        B.Tile = ini->ReadInteger(kPersonality, p + u"Stretch", 1);
        B.trans = ini->ReadInteger(kPersonality, p + u"Trans", 1);
        Readbmp(B.Map, ini->ReadString(kPersonality, p, u""));
        if (B.Tile > 1) B.Tile = 1;
    }
}

void TSkinContent::ReadTitle() {
    TDataSkinTitle& T = *Title;
    Readbmp(T.Map, ini->ReadString(kPersonality, u"TextBack", u""));
    T.r.left = ini->ReadInteger(kPersonality, u"TextShift", 0);
    T.r.top = ini->ReadInteger(kPersonality, u"TextShiftVert", 0);
    T.r.right = ini->ReadInteger(kPersonality, u"TextRightClip", 0);
    T.r.bottom = 0;
    T.Aligment = ini->ReadInteger(kPersonality, u"TextAlignment", 0);
    T.BackGround = ini->ReadInteger(kPersonality, u"Textbackground", 0);
    T.FontHeight = ini->ReadInteger(u"Fonts", u"FontHeight", 14);
    T.backleft = ini->ReadInteger(kPersonality, u"TXTBackleft", 0);
    T.backright = ini->ReadInteger(kPersonality, u"TXTBackRight", 0);
    T.activetext = NoTitleColor;
    T.inactivetext = NoTitleColor;
    ReadRGB(kPersonality, u"ActiveText", T.activetext);
    ReadRGB(kPersonality, u"InActiveText", T.inactivetext);
}

void TSkinContent::ReadMenubar() {
    Menubar.reset();
    const std::u16string Image = ini->ReadString(kPersonality, u"menuBar", u"");
    if (Image.empty()) return;
    Menubar = std::make_unique<TDataSkinObject>(u"Menubar");
    TDataSkinObject& M = *Menubar;
    Readbmp(M.Map, Image);
    M.r.top = M.r.bottom = 0;
    M.Tile = ini->ReadInteger(kPersonality, u"TileMenu", 1);
    if (M.Tile > 1) M.Tile = 1;
    M.r.left = ini->ReadInteger(kPersonality, u"TileLeftMenu", 1);
    M.r.right = ini->ReadInteger(kPersonality, u"TileRightMenu", 1);
}

void TSkinContent::ReadButtons() {
    const std::u16string S = u"Buttons";
    TDataSkinButton& B = *Button;
    B.r.left = ini->ReadInteger(S, u"LeftWidth", 0);
    B.r.right = ini->ReadInteger(S, u"RightWidth", 0);
    B.r.top = ini->ReadInteger(S, u"TopHeight", 0);
    B.r.bottom = ini->ReadInteger(S, u"BottomHeight", 0);
    B.trans = ini->ReadInteger(S, u"Trans", 0);
    Readbmp(B.Map, ini->ReadString(S, u"Bitmap", u""));
    B.Tile = ini->ReadInteger(S, u"Tile", 0);
    if (B.Tile > 1) B.Tile = 0;
    Readbmp(B.CheckMap, ini->ReadString(S, u"CheckButton", u""));
    Readbmp(B.RadioMap, ini->ReadString(S, u"RadioButton", u""));
    B.Normalcolor = ini->ReadInteger(S, u"NormalColour", -1);
    B.Overcolor = ini->ReadInteger(S, u"MouseOverColour", -1);
    B.Downcolor = ini->ReadInteger(S, u"PressedColour", -1);
    B.radioframe = ini->ReadInteger(S, u"RadioButtonFrame", 0);
    B.checkframe = ini->ReadInteger(S, u"CheckButtonFrame", 0);
    const std::u16string N2 = ini->ReadString(S, u"NormalColour2", u"");
    const std::u16string O2 = ini->ReadString(S, u"MouseOverColour2", u"");
    const std::u16string D2 = ini->ReadString(S, u"PressedColour2", u"");
    B.newnormal = !N2.empty();
    B.newover = !O2.empty();
    B.newdown = !D2.empty();
    B.Normalcolor2 = ReadColor(N2, Colors[4]);
    B.Overcolor2 = ReadColor(O2, Colors[4]);
    B.Downcolor2 = ReadColor(D2, Colors[4]);
}

void TSkinContent::ReadSysButtons() {
    SysBtn.clear();
    std::vector<std::u16string> Sections;
    ini->ReadSections(&Sections);
    std::vector<std::u16string> Kept;
    for (size_t K = Sections.size(); K-- > 0;) {
        const std::u16string U = UpperAscii(Sections[K]);
        if (!StartsWith(U, u"BUTTON") || U == u"BUTTON" || U == u"BUTTONS" ||
            U == u"BUTTON.RADIO" || U == u"BUTTON.CHECKBOX")
            continue;
        // A hidden button: no action and a non-zero (or absent) visibility.
        if (ini->ReadInteger(Sections[K], u"Action", 0) == -1 &&
            ini->ReadInteger(Sections[K], u"Visibility", -1) != 0)
            continue;
        Kept.push_back(Sections[K]);
    }
    std::reverse(Kept.begin(), Kept.end());
    const int n = int(Kept.size());

    bool HavePoint = false;
    int32_t PX = 0, PY = 0;
    for (const std::u16string& Sec : Kept) {
        auto B = std::make_unique<TDataSkinSysButton>(UpperAscii(Sec));
        B->Action = ini->ReadInteger(Sec, u"Action", 0);
        B->Align = ini->ReadInteger(Sec, u"Align", 0);
        B->XCoord = ini->ReadInteger(Sec, u"Xcoord", 0);
        B->YCoord = ini->ReadInteger(Sec, u"Ycoord", 0);
        B->Visibility = ini->ReadInteger(Sec, u"Visibility", 0);
        B->Visibility1 = ini->ReadInteger(Sec, u"Visibility1", B->Action == -1 ? -1 : 0);
        B->CombineOp = ini->ReadInteger(Sec, u"CombineOp", -1);
        B->frame = ini->ReadInteger(Sec, u"frame", 0);
        Readbmp(B->Map, ini->ReadString(Sec, u"ButtonImage", u""));
        if (B->Action == 1 && B->Visibility == 2) {
            PX = B->XCoord, PY = B->YCoord;
            HavePoint = true;
        } else if (B->Action == 4) {
            B->XCoord = HavePoint ? PX : 0;
            B->YCoord = HavePoint ? PY : 0;
        }
        if (B->frame == 0) {
            B->frame = 6;
            // An image 0 high has no ratio and counts as empty.
            if (!B->Map.Empty()) {
                const double Ratio = double(B->Map.Width()) / double(B->Map.Height());
                B->frame = Ratio <= 3.8 ? 3 : 6;
                if (B->Action < 0) B->frame = 6;
            }
            // The window-icon button's picture is the form's own icon.
            if (B->Action == 3 || B->Action == 11) B->Map = TBitmap();
        }
        SysBtn.push_back(std::move(B));
    }
    for (int32_t A = 7; A <= 9; ++A) {
        auto B = std::make_unique<TDataSkinSysButton>(u"MDICONTROLS");
        B->Action = A;
        B->Align = B->Visibility = B->Visibility1 = 100;
        B->frame = 4;
        B->XCoord = 0;
        SysBtn.push_back(std::move(B));
    }
    ReadMDIButtons(n);
}

void TSkinContent::ReadMDIButtons(int n) {
    TBitmap Source;
    Readbmp(Source, ini->ReadString(u"MDICONTROLS", u"Image", u""));
    if (Source.Empty()) return;
    const int c = Source.Width() / 12;
    for (int i = 0; i < 3; ++i) {
        TDataSkinSysButton& B = *SysBtn[size_t(n + i)];
        B.Map = TBitmap(4 * c, Source.Height(), pf24bit);
        CopyArea(B.Map, 0, 0, Source, 4 * i * c, 0, 4 * c, Source.Height());
        B.XCoord = (c + 4) * (3 - i);
    }
}

uint32_t TSkinContent::ReadSchemeColor(int i, const std::u16string& key, uint32_t Default) {
    const std::u16string Value = ini->ReadString(u"Colours", key, u"");
    hasColors[size_t(i)] = !Value.empty();
    Colors[size_t(i)] = Value.empty() ? Default : StrToColor(Value);
    return Colors[size_t(i)];
}

void TSkinContent::ReadColors() {
    ReadSchemeColor(0, u"WindowText", SysColorValue(COLOR_WINDOWTEXT));
    ReadSchemeColor(3, u"ButtonFace", SysColorValue(COLOR_BTNFACE));
    ReadSchemeColor(18, u"Scrollbar", SysColorValue(COLOR_SCROLLBAR));
    ReadSchemeColor(11, u"HilightText", SysColorValue(COLOR_HIGHLIGHTTEXT));
    ReadSchemeColor(12, u"Hilight", SysColorValue(COLOR_HIGHLIGHT));
    ReadSchemeColor(13, u"Menubar", Colors[3]);
    ReadSchemeColor(16, u"Menu", SysColorValue(COLOR_MENU));
    ReadSchemeColor(15, u"MenuText", SysColorValue(COLOR_MENUTEXT));
    ReadSchemeColor(4, u"ButtonText", SysColorValue(COLOR_BTNTEXT));
    ReadSchemeColor(5, u"ButtonHilight", SysColorValue(COLOR_BTNHIGHLIGHT));
    ReadSchemeColor(6, u"Buttonlight", SysColorValue(COLOR_BTNHIGHLIGHT));
    ReadSchemeColor(7, u"ButtonShadow", SysColorValue(COLOR_BTNSHADOW));
    ReadSchemeColor(8, u"ButtonDkShadow", SysColorValue(COLOR_3DDKSHADOW));
    ReadSchemeColor(14, u"MenuBarText", SysColorValue(COLOR_MENUTEXT));
    ReadSchemeColor(1, u"TitleTextActive", SysColorValue(COLOR_CAPTIONTEXT));
    ReadSchemeColor(2, u"TitleTextNoActive", SysColorValue(COLOR_INACTIVECAPTIONTEXT));

    ColorPreset.clear();
    std::vector<std::u16string> Sections;
    ini->ReadSections(&Sections);
    for (const std::u16string& Sec : Sections) {
        const std::u16string U = UpperAscii(Sec);
        if (!StartsWith(U, u"COLOUR") || U == u"COLOURS") continue;
        ColorPreset.push_back(
            ReadColor(ini->ReadString(Sec, u"color", u""), SysColorValue(COLOR_WINDOWTEXT)));
    }
    for (int i = 0; i < 10; ++i) {
        const std::u16string Key = u"Color" + std::u16string(1, char16_t(u'0' + i));
        PresetColors[size_t(i)] = ReadColor(ini->ReadString(u"Customcolors", Key, u""), 0x00FFFFFF);
    }
}

void TSkinContent::LoadResObject(std::unique_ptr<TDataSkinObject>& obj,
                                 const std::u16string& name) {
    obj = std::make_unique<TDataSkinObject>(name);
    std::string Narrow;
    for (char16_t C : name) Narrow.push_back(char(C));
    LoadFromResourceName(obj->Map, Narrow);
    obj->r = RECT{3, 3, 3, 3};
    obj->Tile = 0;
    obj->frame = 1;
}

// --- Derived images --------------------------------------------------------------------

void TSkinContent::SetFrames() {
    TDataSkinButton& B = *Button;
    B.frame = 5;
    auto CellFrames = [](const TBitmap& Map) {
        const int Cell = Map.Height() < 16 ? 13 : 16;
        return std::max(Map.Width() / Cell, 4);
    };
    if (B.radioframe == 0) B.radioframe = CellFrames(B.RadioMap);
    if (B.checkframe == 0) B.checkframe = CellFrames(B.CheckMap);

    auto Set = [](auto& Obj, int32_t Frames) {
        if (Obj) Obj->frame = Frames;
    };
    Set(Title, 2);
    if (progress) progress->frame = progress->style != 0 ? 1 : 2;
    Set(Menubar, 2);
    Set(Box, 2);
    Set(Toolbar, 1);
    Set(Toolbarbtn, 5);
    Set(tab, 5);
    Set(TabSheet, 1);
    Set(StatusBar, 3);
    Set(boxlabel, 1);
    Set(combox, 4);
    Set(Comboxborder, 4);
    Set(ExtraImages, 5);
    if (Header && Header->frame == 0) Header->frame = 5;
    Set(MenuItem, 5);
    Set(MenuitemBG, 1);
    Set(SArrow, 23);
    Set(HBar, 4);
    Set(VBar, 4);
    Set(VSpin, 8);
    Set(HSpin, 8);
    for (auto* T : {&TrackHorz, &TrackVert, &TrackLeft, &Trackright, &Tracktop, &Trackbottom})
        Set(*T, 5);
    if (HSlider) HSlider->frame = ini->ReadInteger(u"HorzScrollThumb", u"FrameCount", 3);
    if (VSlider) VSlider->frame = ini->ReadInteger(u"VertScrollThumb", u"FrameCount", 3);
}

void TSkinContent::MakeComboBorder() {
    if (!Comboxborder || !combox) return;
    const int s = GetSystemMetrics(SM_CXHSCROLL);
    const int f = Comboxborder->Frames();
    constexpr int CW = 50, CH = 21;

    TBitmap Cell, Strip;
    MakeFilled(Cell, CW, CH, SkinKeyColor);
    MakeFilled(Strip, CW * f, CH, SkinKeyColor);
    // The button stands inside the border, which frames the whole box as
    // it frames the edit area.
    const RECT Button{CW - s - 2, 2, CW - 2, CH - 2};
    for (int k = 1; k <= f; ++k) {
        HDC Dc = Cell.Canvas().Handle();
        DrawSkinRect(Dc, RECT{0, 0, CW, CH}, Comboxborder->Map, DrawMargins(Comboxborder->r), k,
                     f, Comboxborder->trans != 0, false, false);
        DrawSkinRect(Dc, Button, combox->Map, DrawMargins(combox->r), k, combox->Frames(), true,
                     false, false);
        if (ExtraImages)
            DrawSkinFrameCentered(Dc, Button, ExtraImages->Map, true, ExtraImages->Frames(), k);
        // The edit area becomes transparent.
        Cell.Canvas().Brush().Color = TColor(SkinKeyColor);
        Cell.Canvas().FillRect(RECT{2, 2, CW - 3 - s, 18});
        CopyArea(Strip, CW * (k - 1), 0, Cell, 0, 0, CW, CH);
    }
    combox->style = 2;
    combox->r = Comboxborder->r;
    combox->r.left = 2;
    combox->r.right = s + 4;
    combox->Map = Strip;
    // The button at the left, for right-to-left layouts.
    MirrorBitmap(Strip);
    Comboxborder->Map = std::move(Strip);
    Comboxborder->r.left = s + 4;
    Comboxborder->r.right = 2;
}

void TSkinContent::MakeComboArrow() {
    if (!comboxarrow) comboxarrow = std::make_unique<TDataSkinObject>(u"ComboxArrow");
    if (!combox) {
        // No arrow: an earlier skin's must not stay.
        comboxarrow->Map = TBitmap();
        return;
    }
    if (!Comboxborder) {
        comboxarrow->Map = Copy24(combox->Map);
        ReplaceKeyColor(comboxarrow->Map, Colors[3]);
        comboxarrow->frame = combox->frame;
        return;
    }
    if (combox->style != 2) return;
    const int f = Comboxborder->Frames();
    const int w = combox->Map.Width() / f;
    TBitmap Strip(17 * f, 17, pf24bit);
    for (int k = 1; k <= f; ++k) CopyArea(Strip, 17 * (k - 1), 0, combox->Map, w * k - 19, 2, 17, 17);
    comboxarrow->Map = std::move(Strip);
    comboxarrow->frame = f;
}

void TSkinContent::MakeToolbarBG() {
    TBitmap Bmp(10, 40, pf24bit);
    const uint32_t c = GetCaptionColor();
    uint32_t Bottom = MixColors(0x808080, c, 150);
    const uint32_t Top = MixColors(Colors[3], 0xFFFFFF, 150);
    const int s = ColorSaturation(c);
    if (s > 110) Bottom = MixColors(c, 0xFFFFFF, (5625 - 25 * s) / 140 + 50);
    GradientFill(Bmp.Canvas().Handle(), RECT{0, 0, 10, 40}, Top, 1, Bottom);
    if (!Toolbar) Toolbar = std::make_unique<TDataSkinObject>(u"Toolbar");
    Toolbar->Map = std::move(Bmp);
    Toolbar->frame = 1;
}

// --- The parse -----------------------------------------------------------------------------

void TSkinContent::ReadSkin() {
    if (!ini) ini = std::make_unique<TQuickIni>();
    if (!reader) reader = std::make_unique<TSkinReader>();
    if (!ms) ms = std::make_unique<TMemoryStream>();

    sectionlist.clear();
    SkinName = ini->ReadString(u"TitlebarSkin", u"SkinName", u"");

    ReadBorders();
    ReadColors();
    ReadSysButtons();
    ReadButtons();
    ReadTitle();

    ReadBitmapObject(progress, u"Progress");
    ReadObject(progresschunk, u"Progress.Chunk");
    ReadMenubar();
    ReadObject(Box, u"GroupBoxEdge");
    ReadBoxLabel(boxlabel, u"GroupBox");
    ReadBorderObject(tab, u"Tabs", u"Border");
    ReadObject(StatusBar, u"StatusBarEdges");
    ReadObject(TabSheet, u"Tab.Pane");
    if (TabSheet) {
        RECT& R = TabSheet->r;
        R.left = std::min<int32_t>(R.left, 4);
        R.top = std::min<int32_t>(R.top, 4);
        R.right = std::min<int32_t>(R.right, 4);
        R.bottom = std::min<int32_t>(R.bottom, 4);
    }
    ReadObject(Toolbarbtn, u"ToolBars");
    // "****" never names a key: the combo button has no second image.
    ReadBorderObject(combox, u"ComboButton", u"****");
    ReadObject(Comboxborder, u"SunkEdge");

    if (combox && !combox->Map.Empty()) {
        combox->MaskMap = Copy24(combox->Map);
        MirrorBitmap(combox->MaskMap);
    }

    ReadObject(ExtraImages, u"ExtraImages");
    ReadObject(Header, u"Headerbar");
    ReadObject(MenuItem, u"MenuItem");
    ReadObject(MenuitemBG, u"MenuBackground");
    ReadObject(SArrow, u"Scrollbar");
    ReadObject(HBar, u"HorzScroll");
    ReadObject(VBar, u"VertScroll");
    ReadObject(HSlider, u"HorzScrollThumb");
    ReadObject(VSlider, u"VertScrollThumb");
    ReadObject(TrackHorz, u"Trackbar.ThumbHorz");
    ReadObject(TrackVert, u"Trackbar.ThumbVert");
    ReadObject(TrackLeft, u"Trackbar.ThumbLeft");
    ReadObject(Trackright, u"Trackbar.ThumbRight");
    ReadObject(Tracktop, u"Trackbar.ThumbUp");
    ReadObject(Trackbottom, u"Trackbar.ThumbDown");
    ReadBorderObject(HSpin, u"UpDown.Horz", u"GlyphImage");
    ReadBorderObject(VSpin, u"UpDown.Vert", u"GlyphImage");
    ReadObject(TrackBar, u"Track");
    ReadObject(TrackBarVert, u"TRACKVERT");
    if (!TrackBar) LoadResObject(TrackBar, u"TRACK");
    if (!TrackBarVert) LoadResObject(TrackBarVert, u"TRACKVERT");

    SetFrames();
    MakeComboBorder();
    MakeComboArrow();
    MakeToolbarBG();

    Colors[17] = GetCaptionColor();
    if (BGBrush) DeleteObject(BGBrush);
    BGBrush = CreateSolidBrush(COLORREF(ResolveSkinColor(Colors[3])));
    sectionlist.clear();
    Empty = false;
}

}  // namespace velmo
