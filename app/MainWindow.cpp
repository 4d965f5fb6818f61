// The main window's stored form, its page switching, the welcome page and
// credit line, and the drop panel.
#include "app/MainWindow.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string_view>

#include "app/Utilities.h"
#include "platform/ui/Dialogs.h"
#include "core/Unicode.h"
#include "resources/Resources.h"

namespace velmo::app {

using namespace velmo::vcl;

// ---- the drop panel ---------------------------------------------------------

TAIFileDropPan::TAIFileDropPan(TComponent* AOwner) : TPanel(AOwner) {
    if (auto* P = dynamic_cast<TWinControl*>(AOwner)) SetParent(P);
    SetAcceptFile(true);
}

TAIFileDropPan::~TAIFileDropPan() {
    if (Parent() && FAcceptFile) SetAcceptFile(false);
}

void TAIFileDropPan::ListProperties(TPropList& Out) const {
    static const std::vector<TPropInfo> Props = {
        BoolProp<TAIFileDropPan>("AcceptFile", &TAIFileDropPan::AcceptFile,
                                 &TAIFileDropPan::SetAcceptFile),
    };
    TPanel::ListProperties(Out);
    for (const auto& P : Props) Out.push_back(&P);
}

void TAIFileDropPan::SetAcceptFile(bool Value) {
    FAcceptFile = Value;
    // The window is registered as soon as it exists; a panel without a
    // parent has none yet and is registered when it is made.
    if (HandleAllocated() || Parent()) DragAcceptFiles(Handle(), Value ? TRUE : FALSE);
}

void TAIFileDropPan::InitializeHandle() {
    TPanel::InitializeHandle();
    if (FAcceptFile) DragAcceptFiles(Handle(), TRUE);
}

void TAIFileDropPan::WndProc(TMessage& Message) {
    if (Message.Msg == WM_DROPFILES) {
        WithDropFIles(Message);
        return;
    }
    TPanel::WndProc(Message);
}

void TAIFileDropPan::WithDropFIles(TMessage& Message) {
    auto Drop = reinterpret_cast<HDROP>(Message.WParam);
    const UINT Count = DragQueryFileW(Drop, 0xFFFFFFFFu, nullptr, 0);
    FFileList.clear();
    for (UINT I = 0; I < Count; ++I) {
        // Ask for each name's length first: names are taken whole.
        const UINT Length = DragQueryFileW(Drop, I, nullptr, 0);
        std::u16string Name(Length + 1, u'\0');
        const UINT Got = DragQueryFileW(Drop, I, reinterpret_cast<LPWSTR>(Name.data()),
                                        UINT(Name.size()));
        Name.resize(std::min<size_t>(Got, Length));
        FFileList.push_back(std::move(Name));
    }
    DragFinish(Drop);
    Message.Result = 0;
    if (OnDragFile) OnDragFile(this, FFileList);
}

// ---- progress lines ---------------------------------------------------------

namespace {

// Room kept free between a progress line and its parent's right edge (a
// group box draws its frame there).
constexpr int LineMargin = 8;

// The text's extent in Font under Flags within Width (0: unbounded), with
// the shortened form when an ellipsis flag shortened it.
RECT MeasureText(TFont* Font, const std::u16string& Text, int Width, UINT Flags,
                 std::u16string* Shortened = nullptr) {
    RECT R{0, 0, Width, 0};
    HDC Dc = CreateCompatibleDC(nullptr);
    if (!Dc) return R;
    HGDIOBJ Old = SelectObject(Dc, Font->Handle());
    std::u16string Buffer = Text;
    DrawTextW(Dc, Buffer.data(), int(Buffer.size()), &R, Flags | DT_CALCRECT | DT_MODIFYSTRING);
    if (Shortened) *Shortened = Buffer.substr(0, Buffer.find(u'\0'));
    SelectObject(Dc, Old);
    DeleteDC(Dc);
    return R;
}

}  // namespace

TStatusLine::TStatusLine(TComponent* AOwner) : TLabel(AOwner) {}

UINT TStatusLine::TextFlags() const {
    const UINT F = DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS;
    return FMode == TMode::Wrapped ? F | DT_WORDBREAK : F | DT_SINGLELINE | DT_END_ELLIPSIS;
}

void TStatusLine::Loaded() {
    TLabel::Loaded();
    Fit();
}

void TStatusLine::WndProc(TMessage& Message) {
    TLabel::WndProc(Message);
    if (Message.Msg == CM_TEXTCHANGED) ShowsResult = false;
    // A font the line is given (not one Fit chose) is its own from now on.
    if (Message.Msg == CM_FONTCHANGED && !FFitting) FDesignHeight = Font()->Height();
    if (Message.Msg == CM_TEXTCHANGED || Message.Msg == CM_FONTCHANGED) Fit();
}

void TStatusLine::Fit() {
    if (Loading() || !Parent() || FFitting) return;
    struct TGuard {
        bool& B;
        ~TGuard() { B = false; }
    } Guard{FFitting = true};
    if (FDesignHeight == 0) FDesignHeight = Font()->Height();
    if (FDesignLeft < 0) FDesignLeft = Left();
    if (Font()->Height() != FDesignHeight) Font()->SetHeight(FDesignHeight);
    // A line that wraps may start where the leftmost control above it
    // starts: on the batch page that is a quarter more room per line.
    int WideLeft = FDesignLeft;
    for (int I = 0; I < Parent()->ControlCount(); ++I)
        if (TControl* C = Parent()->Controls(I); C != this && C->Visible())
            WideLeft = std::min(WideLeft, std::max(LineMargin, C->Left()));
    const auto RoomW = [&](int L) { return std::max(1, Parent()->ClientWidth() - L - LineMargin); };
    const int RoomH = Parent()->ClientHeight() - Top();
    const std::u16string Text = FText.empty() ? std::u16string(u" ") : FText;
    const UINT Base = DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS;
    const RECT One = MeasureText(Font(), Text, 0, Base | DT_SINGLELINE);
    int L = FDesignLeft, W = One.right, H = One.bottom;
    FMode = TMode::Whole;
    if (W > RoomW(L)) {
        W = RoomW(L);
        FMode = TMode::Shortened;
        // The designed size first, then smaller ones: a whole line in a
        // smaller font says more than a cut one. At each size the line
        // keeps its place if it can.
        constexpr int SmallestReadable = 11;
        const int Designed = std::abs(FDesignHeight);
        for (int Size = Designed; Size >= std::min(Designed, SmallestReadable); --Size) {
            if (Size != Designed) Font()->SetHeight(FDesignHeight < 0 ? -Size : Size);
            for (const int At : {FDesignLeft, WideLeft}) {
                const RECT Wrap = MeasureText(Font(), Text, RoomW(At), Base | DT_WORDBREAK);
                if (Wrap.bottom <= RoomH) {
                    FMode = TMode::Wrapped;
                    L = At;
                    W = RoomW(At);
                    H = Wrap.bottom;
                    break;
                }
                if (WideLeft == FDesignLeft) break;
            }
            if (FMode == TMode::Wrapped) break;
        }
        if (FMode == TMode::Shortened) {
            Font()->SetHeight(FDesignHeight);
            H = MeasureText(Font(), Text, 0, Base | DT_SINGLELINE).bottom;
        }
    }
    // The whole text as a tool tip only where it is not all shown.
    SetHint(FMode == TMode::Shortened ? FText : std::u16string());
    SetShowHint(FMode == TMode::Shortened);
    // SetBounds of a label does not come back here: only its text and font
    // changes do.
    FAutoSize = false;
    SetBounds(L, Top(), W, H);
    Invalidate();
}

std::u16string TStatusLine::ShownText() const {
    if (FMode != TMode::Shortened) return FText;
    std::u16string Shown;
    MeasureText(Font(), FText, Width(), TextFlags(), &Shown);
    return Shown.empty() ? FText : Shown;
}

void TForm_main::ShowResult(TLabel* Line, const std::u16string& Text) {
    Line->SetCaption(Text);
    if (auto* S = dynamic_cast<TStatusLine*>(Line)) S->ShowsResult = true;
}

void TForm_main::ClearResult(TLabel* Line) {
    auto* S = dynamic_cast<TStatusLine*>(Line);
    if (S && S->ShowsResult) S->SetCaption(u"进度：");
}

// ---- the stored form --------------------------------------------------------

namespace {

using TProps = std::vector<std::pair<std::string, std::u16string>>;

// One entry of the table: creates a Made (a T, or a class of its own
// derived from T), stores it in the form's field and runs Extra (fonts,
// items, tab settings) while the component is loading.
template <class T, class Made = T>
TStoredComponent Entry(T* TForm_main::*Field, std::u16string Name, std::u16string Parent,
                       TProps Props, std::function<void(T&)> Extra = {}) {
    TStoredComponent E;
    E.Create = [](TComponent* Root) -> TComponent* { return new Made(Root); };
    E.Name = std::move(Name);
    E.Parent = std::move(Parent);
    E.Properties = std::move(Props);
    E.Assign = [Field, Extra](TComponent* C) {
        auto& Form = static_cast<TForm_main&>(*C->Owner());
        T* Typed = static_cast<T*>(C);
        Form.*Field = Typed;
        if (Extra) Extra(*Typed);
    };
    return E;
}

std::u16string Num(int V) { return UTF8ToWide(std::to_string(V)); }

// Left, top, width and height as stored.
TProps Bounds(int L, int T, int W, int H, TProps More = {}) {
    TProps P = {{"Left", Num(L)}, {"Top", Num(T)}, {"Width", Num(W)}, {"Height", Num(H)}};
    P.insert(P.end(), More.begin(), More.end());
    return P;
}
// A label sized by its text: left and top only.
TProps At(int L, int T, TProps More = {}) {
    TProps P = {{"Left", Num(L)}, {"Top", Num(T)}};
    P.insert(P.end(), More.begin(), More.end());
    return P;
}

// 宋体 bold of the given character height and colour.
std::function<void(TLabel&)> BoldSong(int Height, TColor Color) {
    return [Height, Color](TLabel& L) {
        L.Font()->SetName(u"宋体");
        L.Font()->SetHeight(-Height);
        L.Font()->SetColor(Color);
        L.Font()->SetStyle(fsBold);
    };
}

std::function<void(TLabel&)> HandLink() {
    return [](TLabel& L) {
        BoldSong(21, clGreen)(L);
        L.SetCursor(crHandPoint);
    };
}

std::function<void(TTabSheet&)> HiddenTab(TPageControl* TForm_main::*Pages) {
    return [Pages](TTabSheet& S) {
        auto& Form = static_cast<TForm_main&>(*S.Owner());
        S.SetPageControl(Form.*Pages);
        S.SetTabVisible(false);
    };
}

// The three group boxes of the batch page share one layout.
void FolderRow(std::vector<TStoredComponent>& T, std::u16string_view Group,
               TLabel* TForm_main::*Label, std::u16string LabelName, TEdit* TForm_main::*Edit,
               std::u16string EditName, TButton* TForm_main::*Pick, std::u16string PickName) {
    const std::u16string G(Group);
    T.push_back(Entry(Label, LabelName, G, At(20, 28, {{"Caption", u"文件夹"}})));
    T.push_back(Entry(Edit, EditName, G, Bounds(76, 24, 397, 24)));
    T.push_back(Entry(Pick, PickName, G, Bounds(504, 20, 85, 33, {{"Caption", u"指定位置"}})));
}

// The skin component's stored skin: the length of the packed archive built
// into the program, then the archive. Empty when the program has none.
std::span<const uint8_t> StoredSkinStream() {
    static const std::vector<uint8_t> Value = [] {
        std::vector<uint8_t> V;
        const auto Archive = Resources::Find(Resources::kOwnSkinArchive);
        if (!Archive || Archive->empty() || Archive->size() > size_t(INT32_MAX)) return V;
        const auto N = uint32_t(Archive->size());
        V = {uint8_t(N), uint8_t(N >> 8), uint8_t(N >> 16), uint8_t(N >> 24)};
        V.insert(V.end(), Archive->begin(), Archive->end());
        return V;
    }();
    return Value;
}

// The skin component. The window knows it only by its class name: a program
// that registered the skin classes gets it, and the window is painted from
// the skin; without them the entry is skipped and the window is drawn the
// system's way.
TStoredComponent SkinEntry() {
    TStoredComponent E;
    E.ClassName = "TSkinData";
    E.Name = u"SkinData1";
    E.Properties = {
        {"Active", u"True"},
        {"DisableTag", u"99"},
        {"SkinControls",
         u"[xcMainMenu,xcPopupMenu,xcToolbar,xcButton,xcCheckBox,xcRadioButton,xcProgress,"
         u"xcScrollbar,xcEdit,xcCombo,xcPanel,xcGroupBox,xcTab,xcSpin,xcTrackBar,xcStatusBar,"
         u"xcSpeedButton,xcBitBtn,xcSystemMenu,xcSpare1]"},
        {"Options", u"[xoPreview,xoToolbarBK]"},
        {"SkinFormtype", u"sfMainform"},
        {"MenuUpdate", u"True"},
        {"MenuMerge", u"False"},
    };
    if (const auto Stream = StoredSkinStream(); !Stream.empty())
        E.Binary = {{"SkinStream", Stream}};
    E.Assign = [](TComponent* C) { static_cast<TForm_main&>(*C->Owner()).SkinData1 = C; };
    return E;
}

std::vector<TStoredComponent> FormTable() {
    std::vector<TStoredComponent> T;
    TStoredComponent Root;
    Root.Name = u"Form_main";
    // The controls stand at fixed places: the window has one size, which
    // the frame keeps (no sizing border, no maximise).
    Root.Properties = {{"Caption", u"OrvekanPDF图片转换工具"},
                       {"BorderStyle", u"bsSingle"},
                       {"ClientWidth", u"713"},
                       {"ClientHeight", u"474"},
                       {"Color", Num(int(clBtnFace))},
                       {"Font.Name", u"宋体"},
                       {"Font.Height", u"-16"},
                       {"Position", u"poScreenCenter"}};
    T.push_back(std::move(Root));

    // Top strip.
    T.push_back(Entry(&TForm_main::pnl1, u"pnl1", u"Form_main",
                      {{"Align", u"alTop"}, {"Height", u"69"}, {"Caption", u""}}));
    T.push_back(Entry(&TForm_main::btn1, u"btn1", u"pnl1",
                      Bounds(20, 8, 117, 49, {{"Caption", u"PDF转图片"}})));
    T.push_back(Entry(&TForm_main::btn2, u"btn2", u"pnl1",
                      Bounds(166, 8, 117, 49, {{"Caption", u"批量修改图片"}})));
    T.push_back(Entry(&TForm_main::btn3, u"btn3", u"pnl1",
                      Bounds(312, 8, 117, 49, {{"Caption", u"图片转PDF"}})));
    T.push_back(Entry<TLabel>(&TForm_main::lbl21, u"lbl21", u"pnl1",
                              Bounds(456, 24, 255, 16,
                                     {{"AutoSize", u"False"},
                                      {"Caption", u"开源项目·点此阅读使用说明"}}),
                              [](TLabel& L) {
                                  BoldSong(16, clNavy)(L);
                                  L.SetCursor(crHandPoint);
                              }));

    // The page control and its four pages, tabs hidden. The stored form
    // names the last page active; the window shows the welcome page at
    // creation.
    T.push_back(Entry(&TForm_main::pgc1, u"pgc1", u"Form_main", {{"Align", u"alClient"}}));
    T.push_back(Entry(&TForm_main::ts1, u"ts1", u"pgc1", {}, HiddenTab(&TForm_main::pgc1)));
    T.push_back(Entry(&TForm_main::ts2, u"ts2", u"pgc1", {}, HiddenTab(&TForm_main::pgc1)));
    T.push_back(Entry(&TForm_main::ts3, u"ts3", u"pgc1", {}, HiddenTab(&TForm_main::pgc1)));
    T.push_back(Entry<TTabSheet>(&TForm_main::ts4, u"ts4", u"pgc1", {}, [](TTabSheet& S) {
        HiddenTab(&TForm_main::pgc1)(S);
        S.PageControl()->SetActivePage(&S);
    }));

    // Page 0: welcome.
    T.push_back(Entry<TLabel>(&TForm_main::lbl1, u"lbl1", u"ts1",
                              Bounds(162, 28, 348, 39,
                                     {{"AutoSize", u"False"},
                                      {"Caption", u"OrvekanPDF图片转换工具"}}),
                              [](TLabel& L) {
                                  L.Font()->SetName(u"微软雅黑");
                                  L.Font()->SetHeight(-29);
                                  L.Font()->SetStyle(fsBold);
                                  L.Font()->SetColor(clOlive);
                                  L.Font()->SetCharset(GB2312_CHARSET);
                              }));
    T.push_back(Entry<TLabel>(&TForm_main::lbl2, u"lbl2", u"ts1",
                              At(48, 120, {{"Caption", u"本工具是一个开源项目，免费使用。"}}),
                              HandLink()));
    T.push_back(Entry<TLabel>(&TForm_main::lbl3, u"lbl3", u"ts1",
                              At(48, 166, {{"Caption", u"PDF转图片、批量修改图片、图片转PDF。"}}),
                              HandLink()));
    T.push_back(Entry<TLabel>(&TForm_main::lbl4, u"lbl4", u"ts1",
                              At(48, 213, {{"Caption", u"点击这里阅读项目的使用说明。"}}),
                              HandLink()));
    T.push_back(Entry<TLabel>(&TForm_main::lbl5, u"lbl5", u"ts1",
                              At(48, 260, {{"Caption", u"问题与建议请见使用说明中的反馈方式。"}}),
                              HandLink()));

    // Page 1: PDF to images, every control on the drop panel.
    T.push_back(Entry<TAIFileDropPan>(&TForm_main::dp1, u"dp1", u"ts2",
                                      {{"Align", u"alClient"},
                                       {"BevelOuter", u"bvNone"},
                                       {"Caption", u""},
                                       {"AcceptFile", u"True"}}));
    T.push_back(Entry(&TForm_main::lbl6, u"lbl6", u"dp1", At(72, 50, {{"Caption", u"PDF文件"}})));
    T.push_back(Entry(&TForm_main::edt1, u"edt1", u"dp1", Bounds(134, 46, 377, 24)));
    T.push_back(Entry(&TForm_main::btn4, u"btn4", u"dp1",
                      Bounds(520, 40, 81, 37, {{"Caption", u"选择文件"}})));
    T.push_back(Entry(&TForm_main::lbl7, u"lbl7", u"dp1", At(203, 117, {{"Caption", u"转换格式"}})));
    T.push_back(Entry<TComboBox>(&TForm_main::cbb1, u"cbb1", u"dp1",
                                 Bounds(280, 113, 161, 24, {{"Style", u"csDropDownList"}}),
                                 [](TComboBox& C) {
                                     for (const char16_t* S : {u"BMP", u"JPG", u"WMF", u"EMF",
                                                               u"EPS", u"PNG", u"GIF", u"TIFF",
                                                               u"EMF", u"HTML"})
                                         C.AddItem(S);
                                     C.SetItemIndex(1);
                                 }));
    T.push_back(Entry(&TForm_main::lbl9, u"lbl9", u"dp1", At(68, 174, {{"Caption", u"保存到"}})));
    T.push_back(Entry(&TForm_main::edt2, u"edt2", u"dp1", Bounds(130, 170, 377, 24)));
    T.push_back(Entry(&TForm_main::btn6, u"btn6", u"dp1",
                      Bounds(516, 164, 81, 37, {{"Caption", u"选择路径"}})));
    T.push_back(Entry(&TForm_main::btn5, u"btn5", u"dp1",
                      Bounds(272, 228, 121, 45, {{"Caption", u"开始转换"}})));
    T.push_back(Entry<TLabel, TStatusLine>(&TForm_main::lbl8, u"lbl8", u"dp1",
                                           At(164, 296, {{"Caption", u"进度："}}),
                                           BoldSong(19, clNavy)));

    // Page 2: batch image edits.
    T.push_back(Entry(&TForm_main::grp1, u"grp1", u"ts3",
                      Bounds(8, 8, 649, 125, {{"Caption", u"图片转成JPG格式"}})));
    FolderRow(T, u"grp1", &TForm_main::lbl10, u"lbl10", &TForm_main::edt3, u"edt3",
              &TForm_main::btn7, u"btn7");
    T.push_back(Entry(&TForm_main::chk1, u"chk1", u"grp1",
                      Bounds(16, 62, 165, 29, {{"Caption", u"转换后删除原文件"}})));
    T.push_back(Entry(&TForm_main::btn8, u"btn8", u"grp1",
                      Bounds(264, 54, 113, 41, {{"Caption", u"开始转换"}})));
    T.push_back(Entry<TLabel, TStatusLine>(&TForm_main::lbl11, u"lbl11", u"grp1",
                                           At(90, 97, {{"Caption", u"进度："}}),
                                           BoldSong(16, clGreen)));

    T.push_back(Entry(&TForm_main::grp2, u"grp2", u"ts3",
                      Bounds(8, 139, 649, 126, {{"Caption", u"修改图片尺寸"}})));
    FolderRow(T, u"grp2", &TForm_main::lbl12, u"lbl12", &TForm_main::edt4, u"edt4",
              &TForm_main::btn9, u"btn9");
    T.push_back(Entry(&TForm_main::lbl16, u"lbl16", u"grp2", At(44, 66, {{"Caption", u"统一宽度"}})));
    T.push_back(Entry(&TForm_main::edt6, u"edt6", u"grp2", Bounds(114, 62, 77, 24)));
    T.push_back(Entry(&TForm_main::btn10, u"btn10", u"grp2",
                      Bounds(264, 54, 113, 41, {{"Caption", u"开始转换"}})));
    T.push_back(Entry<TLabel, TStatusLine>(&TForm_main::lbl13, u"lbl13", u"grp2",
                                           At(90, 94, {{"Caption", u"进度："}}),
                                           BoldSong(16, clGreen)));

    T.push_back(Entry(&TForm_main::grp3, u"grp3", u"ts3",
                      Bounds(8, 266, 649, 126, {{"Caption", u"修改JPG图片质量"}})));
    FolderRow(T, u"grp3", &TForm_main::lbl14, u"lbl14", &TForm_main::edt5, u"edt5",
              &TForm_main::btn11, u"btn11");
    T.push_back(Entry(&TForm_main::lbl17, u"lbl17", u"grp3", At(44, 66, {{"Caption", u"图片质量"}})));
    T.push_back(Entry(&TForm_main::edt7, u"edt7", u"grp3",
                      Bounds(114, 62, 77, 24, {{"Text", u"100"}})));
    T.push_back(Entry(&TForm_main::lbl18, u"lbl18", u"grp3", At(196, 64, {{"Caption", u"%"}})));
    T.push_back(Entry(&TForm_main::btn12, u"btn12", u"grp3",
                      Bounds(264, 54, 113, 41, {{"Caption", u"开始转换"}})));
    T.push_back(Entry<TLabel, TStatusLine>(&TForm_main::lbl15, u"lbl15", u"grp3",
                                           At(90, 94, {{"Caption", u"进度："}}),
                                           BoldSong(16, clGreen)));

    // Page 3: images to PDF.
    T.push_back(Entry(&TForm_main::lst1, u"lst1", u"ts4", {{"Align", u"alTop"}, {"Height", u"197"}}));
    T.push_back(Entry(&TForm_main::btn13, u"btn13", u"ts4",
                      Bounds(154, 203, 125, 49, {{"Caption", u"选择图片"}})));
    T.push_back(Entry(&TForm_main::btn14, u"btn14", u"ts4",
                      Bounds(318, 203, 77, 49, {{"Caption", u"上移"}})));
    T.push_back(Entry(&TForm_main::btn15, u"btn15", u"ts4",
                      Bounds(434, 203, 77, 49, {{"Caption", u"下移"}})));
    T.push_back(Entry(&TForm_main::lbl20, u"lbl20", u"ts4", At(16, 274, {{"Caption", u"保存PDF文件名"}})));
    T.push_back(Entry(&TForm_main::edt8, u"edt8", u"ts4", Bounds(128, 270, 409, 24)));
    T.push_back(Entry(&TForm_main::btn16, u"btn16", u"ts4",
                      Bounds(544, 264, 89, 37, {{"Caption", u"设定文件"}})));
    T.push_back(Entry(&TForm_main::btn17, u"btn17", u"ts4",
                      Bounds(248, 300, 121, 41, {{"Caption", u"生成PDF"}})));
    T.push_back(Entry<TLabel, TStatusLine>(&TForm_main::lbl19, u"lbl19", u"ts4",
                                           At(36, 352, {{"Caption", u"进度："}}),
                                           BoldSong(16, clGreen)));

    // Components without a window.
    T.push_back(SkinEntry());
    T.push_back(Entry(&TForm_main::OpenDialog1, u"OpenDialog1", {}, {}));
    T.push_back(Entry<TSaveDialog>(&TForm_main::SaveDialog1, u"SaveDialog1", {},
                                   {{"Filter", u"*.pdf|*.pdf"}}));
    return T;
}

}  // namespace

TForm_main::TForm_main(TComponent* AOwner) : TForm(AOwner) {
    OnCreate = [this](TObject* S) { FormCreate(S); };
    ReadStoredForm(FormTable());

    btn1->OnClick = [this](TObject* S) { btn1Click(S); };
    btn2->OnClick = [this](TObject* S) { btn2Click(S); };
    btn3->OnClick = [this](TObject* S) { btn3Click(S); };
    lbl21->OnClick = [this](TObject* S) { lbl21Click(S); };
    lbl21->OnMouseEnter = [this](TObject* S) { lbl21MouseEnter(S); };
    lbl21->OnMouseLeave = [this](TObject* S) { lbl21MouseLeave(S); };
    for (TLabel* L : {lbl2, lbl3, lbl4}) L->OnClick = [this](TObject* S) { lbl4Click(S); };
    lbl5->OnClick = [this](TObject* S) { lbl5Click(S); };

    btn4->OnClick = [this](TObject* S) { btn4Click(S); };
    btn5->OnClick = [this](TObject* S) { RunJob(&TForm_main::btn5Click, S); };
    btn6->OnClick = [this](TObject* S) { btn6Click(S); };
    dp1->OnDragFile = [this](TObject* S, const std::vector<std::u16string>& L) {
        dp1DragFile(S, L);
    };

    btn7->OnClick = [this](TObject* S) { btn7Click(S); };
    btn8->OnClick = [this](TObject* S) { RunJob(&TForm_main::btn8Click, S); };
    btn9->OnClick = [this](TObject* S) { btn9Click(S); };
    btn10->OnClick = [this](TObject* S) { RunJob(&TForm_main::btn10Click, S); };
    btn11->OnClick = [this](TObject* S) { btn11Click(S); };
    btn12->OnClick = [this](TObject* S) { RunJob(&TForm_main::btn12Click, S); };
    edt7->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
        edt7MouseDown(S, B, Sh, X, Y);
    };

    // A result stays on its progress line only while the inputs that made
    // it stay.
    const auto Clears = [this](TLabel* Line) {
        return [this, Line](TObject*) { ClearResult(Line); };
    };
    edt1->OnChange = edt2->OnChange = cbb1->OnChange = Clears(lbl8);
    edt3->OnChange = chk1->OnClick = Clears(lbl11);
    edt4->OnChange = edt6->OnChange = Clears(lbl13);
    edt5->OnChange = edt7->OnChange = Clears(lbl15);
    edt8->OnChange = Clears(lbl19);

    btn13->OnClick = [this](TObject* S) { RunJob(&TForm_main::btn13Click, S); };
    btn14->OnClick = [this](TObject* S) { btn14Click(S); };
    btn15->OnClick = [this](TObject* S) { btn15Click(S); };
    btn16->OnClick = [this](TObject* S) { btn16Click(S); };
    btn17->OnClick = [this](TObject* S) { RunJob(&TForm_main::btn17Click, S); };
}

TForm_main::~TForm_main() = default;

// ---- jobs --------------------------------------------------------------------

void TForm_main::RunJob(void (TForm_main::*Job)(TObject*), TObject* Sender) {
    // Input aimed at the window is dropped while a job runs; a click that
    // still reaches a start button (sent, not clicked) starts nothing.
    if (FBusy) return;
    FBusy = true;
    FLastPump = GetTickCount();
    struct TEnd {
        TForm_main& F;
        ~TEnd() {
            F.FBusy = false;
            // A close asked for during the job is done now.
            if (F.FCloseAsked && F.HandleAllocated()) PostMessageW(F.Handle(), WM_CLOSE, 0, 0);
            F.FCloseAsked = false;
        }
    } End{*this};
    (this->*Job)(Sender);
    // Input that came during the last step is dropped too.
    LetMessagesRun();
}

bool TForm_main::DroppedDuringJob(MSG& Msg) {
    if (!Msg.hwnd || !HandleAllocated()) return false;
    const HWND Own = Handle();
    const bool Frame = Msg.hwnd == Own;
    if (!Frame && !IsChild(Own, Msg.hwnd) && GetAncestor(Msg.hwnd, GA_ROOTOWNER) != Own)
        return false;
    const UINT M = Msg.message;
    if ((M >= WM_KEYFIRST && M <= WM_KEYLAST) || (M >= WM_MOUSEFIRST && M <= WM_MOUSELAST))
        return true;
    // The frame's own buttons keep working (the window can be moved or
    // minimised during a long job); the controls' borders take nothing.
    if (M >= WM_NCMOUSEMOVE && M <= WM_NCMBUTTONDBLCLK) return !Frame;
    if (M == WM_DROPFILES) {
        DragFinish(reinterpret_cast<HDROP>(Msg.wParam));
        return true;
    }
    if (Frame && (M == WM_CLOSE || (M == WM_SYSCOMMAND && (Msg.wParam & 0xFFF0) == SC_CLOSE))) {
        FCloseAsked = true;
        return true;
    }
    return false;
}

void TForm_main::LetMessagesRun() {
    FLastPump = GetTickCount();
    if (!FBusy) {
        Application()->ProcessMessages();
        return;
    }
    MSG Msg;
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
        if (Msg.message == WM_QUIT) {
            PostQuitMessage(int(Msg.wParam));  // the outer loop ends too
            return;
        }
        if (DroppedDuringJob(Msg)) continue;
        TranslateMessage(&Msg);
        DispatchMessageW(&Msg);
    }
}

void TForm_main::LetMessagesRunNow() {
    if (GetTickCount() - FLastPump >= 40) LetMessagesRun();
}

std::u16string TForm_main::CountText(int N, int Of, const std::u16string& Unit) {
    return u"第" + UTF8ToWide(std::to_string(N)) + Unit + u"，共" +
           UTF8ToWide(std::to_string(std::max(N, Of))) + Unit;
}

void TForm_main::ShowFileProgress(TLabel* Line, TBatchRun& Run, const std::u16string& FileName) {
    ++Run.Index;
    const size_t Slash = FileName.find_last_of(u'/');
    Line->SetCaption(u"进度：正在转换" + CountText(Run.Index, Run.Total, u"个") + u"：" +
                     (Slash == std::u16string::npos ? FileName : FileName.substr(Slash + 1)));
    LetMessagesRun();
}

// ---- page switching, welcome page and credit --------------------------------

void TForm_main::FormCreate(TObject*) { pgc1->SetActivePageIndex(0); }
void TForm_main::btn1Click(TObject*) { pgc1->SetActivePageIndex(1); }
void TForm_main::btn2Click(TObject*) { pgc1->SetActivePageIndex(2); }
void TForm_main::btn3Click(TObject*) { pgc1->SetActivePageIndex(3); }

void TForm_main::lbl21Click(TObject*) { OpenProjectPage(); }
double ContrastRatio(COLORREF A, COLORREF B) {
    // Relative luminance of sRGB colours, and the ratio of the lighter to
    // the darker (1 to 21).
    const auto Lum = [](COLORREF C) {
        const auto Lin = [](int V) {
            const double S = V / 255.0;
            return S <= 0.04045 ? S / 12.92 : std::pow((S + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * Lin(GetRValue(C)) + 0.7152 * Lin(GetGValue(C)) + 0.0722 * Lin(GetBValue(C));
    };
    const double La = Lum(A), Lb = Lum(B);
    return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

COLORREF TForm_main::CreditFace() {
    // What is painted beside the credit line (the strip's face, the skin's
    // when the window is skinned), between the last strip button and it.
    if (HandleAllocated() && pnl1->HandleAllocated() && IsWindowVisible(Handle())) {
        if (const TBitmap* Frame = GetWindowFramebuffer(Handle())) {
            POINT At = pnl1->ClientToScreen(
                POINT{(btn3->Left() + btn3->Width() + lbl21->Left()) / 2, lbl21->Top() + 2});
            RECT Wr;
            GetWindowRect(Handle(), &Wr);
            const TColor C = Frame->GetPixel(At.x - Wr.left, At.y - Wr.top);
            if (C != -1) return COLORREF(C);
        }
    }
    return COLORREF(ColorToRGB(pnl1->Color()));
}

TColor TForm_main::ReadableCreditColor(TColor Wanted, std::initializer_list<TColor> Instead) {
    // Wanted where it reads well on the face; else the first of Instead
    // that does, else whichever reads best.
    const COLORREF Face = CreditFace();
    const auto Reads = [&](TColor C) { return ContrastRatio(COLORREF(ColorToRGB(C)), Face); };
    TColor Best = Wanted;
    if (Reads(Wanted) >= MinCreditContrast) return Wanted;
    for (TColor C : Instead) {
        if (Reads(C) >= MinCreditContrast) return C;
        if (Reads(C) > Reads(Best)) Best = C;
    }
    return Best;
}

// The hot colours the credit line takes where yellow does not read: the
// desktop's colour of hot text, else a link blue; never the navy the line
// shows at rest, so the change is seen.
void TForm_main::lbl21MouseEnter(TObject*) {
    const TColor LinkBlue = TColor(0xB45000);  // RGB 0, 80, 180
    const TColor Hot = ColorToRGB(clHotLight) == ColorToRGB(clNavy) ? LinkBlue : clHotLight;
    lbl21->Font()->SetColor(ReadableCreditColor(clYellow, {Hot, LinkBlue}));
}
void TForm_main::lbl21MouseLeave(TObject*) { lbl21->Font()->SetColor(clGreen); }
void TForm_main::lbl4Click(TObject*) { OpenProjectPage(); }
void TForm_main::lbl5Click(TObject*) { OpenProjectPage(); }

std::u16string FindReadme(const std::u16string& Program, const std::u16string& SourceDir) {
    namespace fs = std::filesystem;
    std::vector<fs::path> Places;
    if (!Program.empty()) {
        const fs::path Exe(WideToUTF8(Program));
        const fs::path Bin = Exe.parent_path();
        // Installed: <prefix>/bin/velmo-convert beside
        // <prefix>/share/doc/velmo-convert; or shipped next to the program
        // (a build tree has a copy there).
        Places.push_back(Bin.parent_path() / "share/doc/velmo-convert");
        Places.push_back(Bin);
        Places.push_back(Bin.parent_path());
    }
    // The system's data folders, where a package puts its documents.
    const char* DataDirs = std::getenv("XDG_DATA_DIRS");
    std::string Dirs = DataDirs && *DataDirs ? DataDirs : "/usr/local/share:/usr/share";
    for (size_t From = 0; From <= Dirs.size();) {
        size_t To = Dirs.find(':', From);
        if (To == std::string::npos) To = Dirs.size();
        if (To > From) Places.push_back(fs::path(Dirs.substr(From, To - From)) / "doc/velmo-convert");
        From = To + 1;
    }
    // A build tree inside the sources: the source tree above the program.
    if (!Program.empty()) {
        std::error_code Ec;
        fs::path P = fs::path(WideToUTF8(Program)).parent_path();
        for (int Depth = 0; Depth < 64 && !P.empty() && P != P.root_path();
             ++Depth, P = P.parent_path())
            if (fs::exists(P / "app/MainWindow.h", Ec)) {
                Places.push_back(P);
                break;
            }
    }
    if (!SourceDir.empty()) Places.push_back(fs::path(WideToUTF8(SourceDir)));
    for (const fs::path& P : Places) {
        std::error_code Ec;
        const fs::path Readme = P / "README.md";
        if (fs::is_regular_file(Readme, Ec)) {
            const fs::path Whole = fs::absolute(Readme, Ec);
            return UTF8ToWide((Ec ? Readme : Whole).lexically_normal().string());
        }
    }
    return {};
}

std::u16string ProjectPageAddress() {
    std::error_code Ec;
    const std::filesystem::path Exe = std::filesystem::read_symlink("/proc/self/exe", Ec);
#ifdef VPL_SOURCE_DIR
    const std::u16string Source = UTF8ToWide(VPL_SOURCE_DIR);
#else
    const std::u16string Source;
#endif
    return FindReadme(Ec ? std::u16string() : UTF8ToWide(Exe.string()), Source);
}

void TForm_main::OpenProjectPage() {
    const std::u16string Readme = ProjectPageAddress();
    if (Readme.empty()) {
        MessageBoxW(Handle(),
                    u"找不到使用说明文件README.md：程序所在的文件夹、安装目录"
                    u"（share/doc/velmo-convert）和源代码目录中都没有。",
                    u"OrvekanPDF图片转换工具", MB_OK | MB_ICONWARNING);
        return;
    }
    OpenWithShell(Readme, u"", 1);
}

}  // namespace velmo::app
