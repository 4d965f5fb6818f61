// The form skinner's set-up and its discovery of controls: which skinner
// class each control of a runtime form, each child of a dialog or message
// box gets, the skin's class map, the start message, skin changes and
// unskinning. A recording factory stands in for the skinner classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/StdCtrls.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinControl.h"
#include "skin/SkinForm.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "skin/SkinSysButton.h"
#include "tests/skin/SkinFixtures.h"

namespace velmo {
namespace formskintest {

// One skinner made by discovery, as it was attached.
struct TMade {
    std::string Name;
    vcl::TComponent* Owner = nullptr;
    std::string OwnerName;
    HWND Wnd = nullptr;
    int Kind = 0;
    bool Color = false;
    std::string How;
    std::u16string PicField;
};
std::vector<TMade> Made;
// Skinners freed and told to stop, by class, in order.
std::vector<std::string> Freed;
std::vector<std::string> Stopped;

// A skinner of any registered class that records its attaching and what
// the form skinner asks of it later.
class TRecSkinner : public TSkinControl {
public:
    TRecSkinner(vcl::TComponent* AOwner, std::string AName)
        : TSkinControl(AOwner), FName(std::move(AName)) {}
    ~TRecSkinner() override { Freed.push_back(FName); }
    const char* ClassName() const override { return FName.c_str(); }
    void ListProperties(vcl::TPropList& Out) const override {
        static const std::vector<vcl::TPropInfo> Props = {
            vcl::BoolProp<TRecSkinner>("HasButton", &TRecSkinner::GetHasButton,
                                       &TRecSkinner::SetHasButton),
            vcl::StrProp<TRecSkinner>("PicField", &TRecSkinner::GetPicField,
                                      &TRecSkinner::SetPicField),
        };
        TSkinControl::ListProperties(Out);
        for (const auto& P : Props) Out.push_back(&P);
    }
    void Init(vcl::TComponent*, TSkinData*, vcl::TCanvas*, bool acolor) override {
        Record("Init", acolor);
    }
    void Inithwnd(HWND, TSkinData*, vcl::TCanvas*, vcl::TComponent*) override {
        Record("Inithwnd", false);
    }
    void InitScrollbar(vcl::TWinControl*, TSkinData*, vcl::TCanvas*, vcl::TComponent*) override {
        Record("scrollbar", false);
    }
    void InitGraphicControl(vcl::TComponent*, TSkinData*, vcl::TCanvas*) override {
        Record("graphic", false);
    }
    void Unsubclass() override {
        ++Unsubclassed;
        Stopped.push_back(FName);
    }
    void SkinChange() override { ++SkinChanges; }

    bool GetHasButton() const { return HasButton; }
    void SetHasButton(bool V) { HasButton = V; }
    std::u16string GetPicField() const { return PicField; }
    void SetPicField(const std::u16string& V) { PicField = V; }

    bool HasButton = false;
    std::u16string PicField;
    int Unsubclassed = 0;
    int SkinChanges = 0;

private:
    void Record(const char* How, bool acolor) {
        Made.push_back(
            {FName, Owner(), vcl::NarrowAscii(Owner()->Name()), hwnd, kind, acolor, How, PicField});
    }
    std::string FName;
};

const std::vector<std::string>& SkinnerNames() {
    static const std::vector<std::string> Names = {
        "TSkinBox",         "TSkinBoxH",        "TSkinButton",    "TSkinBitButton",
        "TSkinMenuButton",  "TSkinSpeedButton", "TSkinMP",        "TSkinTab",
        "TSkinTabBtn",      "TSkinTabSheet",    "TSkinAdvPage",   "TSkinCheckBox",
        "TSkinRadioButton", "TSkinObjImage",    "TSkinGroupBox",  "TSkinComBox",
        "TSkinEdit",        "TSkinDateTime",    "TSkinScrollbar", "TSkinListView",
        "TSkinSizer",       "TSkinProgress",    "TSkinTrackBar",
    };
    return Names;
}

std::string Narrow(const std::u16string& S) { return vcl::NarrowAscii(S); }

std::string WindowText(HWND Wnd) {
    char16_t Buf[64] = {};
    const int N = GetWindowTextW(Wnd, Buf, 63);
    return Narrow(std::u16string(Buf, size_t(N > 0 ? N : 0)));
}

// "owner:Skinner", with "#kind", "+c" for a recolouring skinner, "=picture"
// and "@how" when it did not attach through Init; a window's text names a
// bare window.
std::string Entry(const TMade& M) {
    std::string S = M.How == "Inithwnd" ? WindowText(M.Wnd) : M.OwnerName;
    S += ":" + M.Name;
    if (M.Kind) S += "#" + std::to_string(M.Kind);
    if (M.Color) S += "+c";
    if (!M.PicField.empty()) S += "=" + Narrow(M.PicField);
    if (M.How != "Init" && M.How != "Inithwnd") S += "@" + M.How;
    return S;
}

std::string Summary() {
    std::string S;
    for (const TMade& M : Made) S += (S.empty() ? "" : " ") + Entry(M);
    return S;
}

// Our built-in skin in a component of its own (no manager is made), with
// the main window's choice of what is skinned.
std::unique_ptr<TSkinData> OwnSkin() { return skintest::MainWindowSkinData(); }

// Controls made in code, named, on a parent.
template <class T>
T* Add(vcl::TComponent* Owner, vcl::TWinControl* Parent, const char* Name, int L = 8, int Top = 8,
       int W = 90, int H = 30) {
    auto* C = new T(Owner);
    C->SetName(vcl::Widen(Name));
    C->SetParent(Parent);
    C->SetBounds(L, Top, W, H);
    return C;
}

// Containers and controls of classes the toolkit lacks, entered in the
// skin's class map by their names.
class TNamedGroup : public vcl::TCustomControl {
public:
    TNamedGroup(vcl::TComponent* AOwner, std::string AClass)
        : vcl::TCustomControl(AOwner), FClass(std::move(AClass)) {}
    const char* ClassName() const override { return FClass.c_str(); }

private:
    std::string FClass;
};

class TFormSpeedButton : public vcl::TGraphicControl {
public:
    using vcl::TGraphicControl::TGraphicControl;
    const char* ClassName() const override { return "TTestSpeedButton"; }
};

// A button that says it must not be skinned.
class TQuietButton : public vcl::TButton {
public:
    using vcl::TButton::TButton;
    const char* ClassName() const override { return "TQuietButton"; }
    void WndProc(vcl::TMessage& M) override {
        if (M.Msg == SM_SKINQUERY) {
            M.Result = 1;
            return;
        }
        vcl::TButton::WndProc(M);
    }
};

TNamedGroup* Group(vcl::TForm& F, const char* Class, const char* Name) {
    auto* G = new TNamedGroup(&F, Class);
    G->SetName(vcl::Widen(Name));
    G->SetParent(&F);
    G->SetBounds(8, 8, 200, 120);
    return G;
}

// A discovery case on a form built in code.
struct TFormRow {
    const char* Label;
    std::vector<std::u16string> ClassMap;  // empty: the built-in one
    std::vector<TSkinControlType> Off;
    std::function<void(vcl::TForm&, TSkinData&)> Build;
    std::string Expected;
    std::function<void(vcl::TForm&)> Check = {};
};

template <class T>
T* Find(vcl::TForm& F, const char* Name) {
    return dynamic_cast<T*>(F.FindComponent(vcl::Widen(Name)));
}

// The first skinner a component owns.
TRecSkinner* SkinnerOf(vcl::TComponent* C) {
    for (vcl::TComponent* X : C->ComponentList())
        if (auto* S = dynamic_cast<TRecSkinner*>(X)) return S;
    return nullptr;
}

const std::vector<TFormRow>& FormRows() {
    using vcl::TButton;
    static const std::vector<TFormRow> Rows = {
        {"a page control of tab style",
         {},
         {},
         [](vcl::TForm& F, TSkinData&) { Add<vcl::TPageControl>(&F, &F, "pc", 8, 8, 200, 120); },
         "pc:TSkinTab"},
        {"a page control of button style",
         {},
         {},
         [](vcl::TForm& F, TSkinData&) {
             Add<vcl::TPageControl>(&F, &F, "pc", 8, 8, 200, 120)->SetStyle(vcl::tsButtons);
             Add<vcl::TPageControl>(&F, &F, "flat", 8, 130, 200, 120)->SetStyle(vcl::tsFlatButtons);
         },
         "pc:TSkinTabBtn flat:TSkinTabBtn"},
        {"a plain tab control",
         {},
         {},
         [](vcl::TForm& F, TSkinData&) { Add<vcl::TCustomTabControl>(&F, &F, "tc"); },
         "tc:TSkinTab#2"},
        {"tab controls of a skin without tab images",
         {},
         {},
         [](vcl::TForm& F, TSkinData& D) {
             D.tab.reset();
             auto* P = Add<vcl::TPageControl>(&F, &F, "pc", 8, 8, 200, 120);
             auto* S = Add<vcl::TTabSheet>(&F, P, "sheet");
             S->SetPageControl(P);
             Add<vcl::TCustomTabControl>(&F, &F, "tc", 8, 140);
         },
         ""},
        {"a control that asks not to be skinned",
         {},
         {},
         [](vcl::TForm& F, TSkinData&) { Add<TQuietButton>(&F, &F, "q"); },
         ""},
        {"a control tagged with the skin's DisableTag",
         {},
         {},
         [](vcl::TForm& F, TSkinData&) {
             Add<TButton>(&F, &F, "b1")->SetTag(99);
             Add<TButton>(&F, &F, "b2", 8, 50)->SetTag(98);
         },
         "b2:TSkinButton"},
        {"kinds switched off fall through the table",
         {},
         {xcButton, xcEdit, xcCombo},
         [](vcl::TForm& F, TSkinData&) {
             Add<TButton>(&F, &F, "b1");
             Add<vcl::TEdit>(&F, &F, "e1", 8, 50);
             Add<vcl::TComboBox>(&F, &F, "cb", 8, 90);
             Add<vcl::TListBox>(&F, &F, "lb", 8, 130, 90, 80);
         },
         "lb:TSkinScrollbar"},
        {"an embedded form is a box with its own components",
         {},
         {},
         [](vcl::TForm& F, TSkinData&) {
             auto* Inner = new vcl::TForm(&F);
             Inner->SetName(u"inner");
             Inner->SetParent(&F);
             Inner->SetBorderStyle(vcl::bsNone);
             Inner->SetBounds(8, 8, 200, 100);
             Add<TButton>(Inner, Inner, "ib");
         },
         "inner:TSkinBox+c ib:TSkinButton"},
        {"nil in the class map on a button class",
         {u"TButton=nil"},
         {},
         [](vcl::TForm& F, TSkinData&) { Add<TButton>(&F, &F, "b1"); },
         ""},
        {"the first line of a class wins, without regard to case",
         {u"TBUTTON=Button", u"tbutton=nil"},
         {},
         [](vcl::TForm& F, TSkinData&) { Add<TButton>(&F, &F, "b1"); },
         "b1:TSkinButton"},
        {"a kind whose flag is off does not fall back",
         {u"TCheckBox=radiobutton"},
         {xcRadioButton},
         [](vcl::TForm& F, TSkinData&) { Add<vcl::TCheckBox>(&F, &F, "c1"); },
         ""},
        {"a kind nobody knows claims the class",
         {u"TEdit=nosuchkind"},
         {},
         [](vcl::TForm& F, TSkinData&) { Add<vcl::TEdit>(&F, &F, "e1"); },
         ""},
        {"a radio group's children",
         {u"TTestRadioGroup=radiogroup"},
         {},
         [](vcl::TForm& F, TSkinData&) {
             auto* G = Group(F, "TTestRadioGroup", "g");
             Add<TButton>(&F, G, "r1");
             Add<TButton>(&F, G, "r2", 8, 50);
         },
         "r1:TSkinRadioButton r2:TSkinRadioButton g:TSkinGroupBox+c"},
        {"a radio group's children follow xcRadioButton",
         {u"TTestRadioGroup=radiogroup"},
         {xcRadioButton},
         [](vcl::TForm& F, TSkinData&) {
             auto* G = Group(F, "TTestRadioGroup", "g");
             Add<TButton>(&F, G, "r1");
         },
         "g:TSkinGroupBox+c r1:TSkinButton"},
        {"a check group's children",
         {u"TTestCheckGroup=checkgroup"},
         {},
         [](vcl::TForm& F, TSkinData&) {
             auto* G = Group(F, "TTestCheckGroup", "g");
             Add<TButton>(&F, G, "k1");
             Add<TButton>(&F, G, "k2", 8, 50);
         },
         "k1:TSkinCheckBox k2:TSkinCheckBox g:TSkinGroupBox+c"},
        {"a check group without xcGroupBox keeps a plain frame",
         {u"TTestCheckGroup=checkgroup"},
         {xcGroupBox},
         [](vcl::TForm& F, TSkinData&) {
             auto* G = Group(F, "TTestCheckGroup", "g");
             Add<TButton>(&F, G, "k1");
         },
         "k1:TSkinCheckBox"},
        {"a check group whose class holds TRZ draws its boxes as images",
         {u"TTrzCheckGroup=checkgroup"},
         {},
         [](vcl::TForm& F, TSkinData&) {
             auto* G = Group(F, "TTrzCheckGroup", "g");
             Add<TButton>(&F, G, "k1");
         },
         "k1:TSkinObjImage#1+c g:TSkinGroupBox+c"},
        {"a group tagged DisableTag passes the tag to its children",
         {u"TTestRadioGroup=radiogroup"},
         {},
         [](vcl::TForm& F, TSkinData&) {
             auto* G = Group(F, "TTestRadioGroup", "g");
             G->SetTag(99);
             Add<TButton>(&F, G, "r1");
             Add<TButton>(&F, G, "r2", 8, 50);
         },
         "",
         [](vcl::TForm& F) {
             EXPECT_EQ(Find<TButton>(F, "r1")->Tag(), 99);
             EXPECT_EQ(Find<TButton>(F, "r2")->Tag(), 99);
         }},
        {"the panel kind makes its control see-through",
         {u"TPanel=panel"},
         {},
         [](vcl::TForm& F, TSkinData&) { Add<vcl::TPanel>(&F, &F, "p"); },
         "p:TSkinBox+c",
         [](vcl::TForm& F) { EXPECT_TRUE(Find<vcl::TPanel>(F, "p")->Transparent()); }},
        {"comboboxex gives the combo box skinner its button",
         {u"TComboBox=comboboxex"},
         {},
         [](vcl::TForm& F, TSkinData&) { Add<vcl::TComboBox>(&F, &F, "cb"); },
         "cb:TSkinComBox",
         [](vcl::TForm& F) {
             auto* S = SkinnerOf(Find<vcl::TComboBox>(F, "cb"));
             ASSERT_NE(S, nullptr);
             EXPECT_TRUE(S->HasButton);
         }},
        {"picture buttons name their picture before attaching",
         {u"TButton=pngbitbtn", u"TTestSpeedButton=pngspeedbutton"},
         {},
         [](vcl::TForm& F, TSkinData&) {
             Add<TButton>(&F, &F, "b1");
             Add<TFormSpeedButton>(&F, &F, "s1", 8, 50);
         },
         "b1:TSkinBitButton=PngImage s1:TSkinSpeedButton=PngImage@graphic"},
        {"a speed button attaches as a graphic control",
         {u"TTestSpeedButton=speedbutton"},
         {},
         [](vcl::TForm& F, TSkinData&) { Add<TFormSpeedButton>(&F, &F, "s1"); },
         "s1:TSkinSpeedButton@graphic"},
        {"the edit kind only for a control with a border",
         {u"TEdit=edit", u"TPanel=edit"},
         {},
         [](vcl::TForm& F, TSkinData&) {
             Add<vcl::TEdit>(&F, &F, "e1");
             Add<vcl::TPanel>(&F, &F, "p", 8, 50);
         },
         "e1:TSkinEdit"},
        {"scroll-bar kinds",
         {u"TPanel=scrollbar", u"TListBox=singlescrollbar", u"TPageControl=advpagecontrol"},
         {},
         [](vcl::TForm& F, TSkinData&) {
             auto* P = Add<vcl::TPanel>(&F, &F, "p", 8, 8, 200, 100);
             Add<TButton>(&F, P, "b1");
             Add<vcl::TListBox>(&F, &F, "l1", 8, 120, 90, 60);
             Add<vcl::TPageControl>(&F, &F, "pc", 120, 120, 150, 100);
         },
         "p:TSkinScrollbar@scrollbar b1:TSkinButton l1:TSkinScrollbar#1 pc:TSkinAdvPage#4+c"},
        {"embedded scroll bars go to the children that scroll",
         {u"TPanel=embedscrollbar"},
         {},
         [](vcl::TForm& F, TSkinData&) {
             auto* P = Add<vcl::TPanel>(&F, &F, "p", 8, 8, 200, 160);
             Add<vcl::TListBox>(&F, P, "l1", 8, 8, 90, 60);
             Add<TButton>(&F, P, "b1", 8, 100);
         },
         "l1:TSkinScrollbar b1:TSkinButton"},
    };
    return Rows;
}

// A dialog child: class, style and the skinner it gets ("" for none).
struct TDialogRow {
    const char16_t* Class;
    DWORD Style;
    const char* Expected;
};

const std::vector<TDialogRow>& DialogRows() {
    static const std::vector<TDialogRow> Rows = {
        {u"button", BS_PUSHBUTTON | WS_TABSTOP, "TSkinButton"},
        {u"button", BS_DEFPUSHBUTTON, "TSkinButton"},
        {u"button", BS_OWNERDRAW, ""},
        {u"button", BS_AUTOCHECKBOX, "TSkinCheckBox"},
        {u"button", BS_3STATE, "TSkinCheckBox"},
        {u"button", BS_AUTORADIOBUTTON, "TSkinRadioButton"},
        {u"button", BS_RADIOBUTTON, "TSkinRadioButton"},
        {u"button", BS_GROUPBOX, ""},
        {u"button", BS_PUSHBUTTON | BS_BITMAP, ""},
        {u"edit", WS_BORDER, "TSkinEdit"},
        {u"combobox", CBS_DROPDOWNLIST, "TSkinComBox"},
        {u"combobox", CBS_SIMPLE, ""},
        {u"listbox", WS_VSCROLL, ""},
        {u"ScrollBar", SBS_VERT, "TSkinSizer"},
        {u"ScrollBar", SBS_VERT | WS_TABSTOP, ""},
        {u"static", 0, ""},
        {u"SysTabControl32", 0, "TSkinTab"},
        {u"SysTabControl32", TCS_OWNERDRAWFIXED, ""},
    };
    return Rows;
}

INT_PTR QuietDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

LRESULT PlainProc(HWND W, UINT M, WPARAM P, LPARAM L) { return DefWindowProcW(W, M, P, L); }

// A top-level window (or a child of Parent) of a plain class, or of Class.
HWND PlainWindow(DWORD Style, DWORD ExStyle = 0, HWND Parent = nullptr,
                 const char16_t* Class = u"FormSkinnerPlain") {
    for (const char16_t* Name : {u"FormSkinnerPlain", u"MDIClient"}) {
        WNDCLASSEXW C;
        C.lpfnWndProc = &PlainProc;
        C.lpszClassName = Name;
        RegisterClassExW(&C);
    }
    return CreateWindowExW(ExStyle, Class, u"plain", Style, 100, 100, 300, 200, Parent, nullptr,
                           nullptr, nullptr);
}

SIZE SizeOf(HWND W) {
    RECT R{};
    GetWindowRect(W, &R);
    return SIZE{R.right - R.left, R.bottom - R.top};
}

}  // namespace formskintest

using namespace formskintest;

class FormSkinner : public ::testing::Test {
protected:
    void SetUp() override {
        Host = std::make_shared<TNullHost>();
        SetWindowHost(Host);
        FreeSkinManager();
        Made.clear();
        Freed.clear();
        Stopped.clear();
        for (const std::string& N : SkinnerNames())
            RegisterSkinControl(
                N, [N](vcl::TComponent* O) -> TSkinControl* { return new TRecSkinner(O, N); });
        Data = OwnSkin();
        ASSERT_FALSE(Data->Empty);
    }
    void TearDown() override {
        Data.reset();
        for (const std::string& N : SkinnerNames()) UnRegisterSkinControl(N);
        FreeSkinManager();
        SetModalHandler(nullptr);
        SetWindowHost(std::make_shared<TNullHost>());
    }

    // Skins a shown runtime form the way the manager does and delivers the
    // start message.
    TWndSkinForm* Skin(vcl::TForm& F, TSkinData& D, bool Start = true) {
        auto* SF = new TWndSkinForm(&F);
        SF->Hwnd = F.Handle();
        SF->formclass = vcl::Widen(F.ClassName());
        SF->InitTform(&D, &F);
        if (Start) SendMessageW(F.Handle(), SM_SKINSTART, 0, 1000);
        return SF;
    }

    std::shared_ptr<TNullHost> Host;
    std::unique_ptr<TSkinData> Data;
};

TEST_F(FormSkinner, DiscoveryTables) {
    {
        SCOPED_TRACE("the main window");
        app::TForm_main Form(nullptr);
        Form.Show();
        TWndSkinForm* SF = Skin(Form, *Data);
        std::map<std::string, std::string> Expected = {
            {"pnl1", "TSkinBox"},    {"dp1", "TSkinBox"},       {"pgc1", "TSkinTab"},
            {"cbb1", "TSkinComBox"}, {"chk1", "TSkinCheckBox"}, {"lst1", "TSkinScrollbar"}};
        for (int I = 1; I <= 17; ++I) Expected["btn" + std::to_string(I)] = "TSkinButton";
        for (int I = 1; I <= 8; ++I) Expected["edt" + std::to_string(I)] = "TSkinEdit";
        for (int I = 1; I <= 4; ++I) Expected["ts" + std::to_string(I)] = "TSkinTabSheet";
        for (int I = 1; I <= 3; ++I) Expected["grp" + std::to_string(I)] = "TSkinGroupBox";
        std::map<std::string, std::string> Got;
        std::map<vcl::TComponent*, size_t> At;
        for (size_t I = 0; I < Made.size(); ++I) {
            const std::string Owner = Narrow(Made[I].Owner->Name());
            EXPECT_FALSE(Got.count(Owner)) << Owner << " skinned twice";
            Got[Owner] = Made[I].Name;
            At[Made[I].Owner] = I;
            // Every container the labels stand on takes the face colour.
            const bool Container = Owner == "pnl1" || Owner == "dp1" || Owner.rfind("ts", 0) == 0 ||
                                   Owner.rfind("grp", 0) == 0;
            EXPECT_EQ(Made[I].Color, Container) << Owner;
        }
        EXPECT_EQ(Got, Expected);
        EXPECT_EQ(SF->Controllist.size(), Expected.size());
        // Group boxes and panels come after their children.
        for (vcl::TWinControl* Box :
             std::vector<vcl::TWinControl*>{Form.grp1, Form.grp2, Form.grp3, Form.pnl1, Form.dp1})
            for (int I = 0; I < Box->ControlCount(); ++I)
                if (At.count(Box->Controls(I))) {
                    EXPECT_LT(At[Box->Controls(I)], At[Box])
                        << Narrow(Box->Controls(I)->Name()) << " in " << Narrow(Box->Name());
                }
        // A second discovery finds every control served.
        SF->InitControls(&Form);
        EXPECT_EQ(Made.size(), Expected.size());
    }
    for (const TFormRow& R : FormRows()) {
        SCOPED_TRACE(R.Label);
        Made.clear();
        auto D = OwnSkin();
        if (!R.ClassMap.empty()) D->SetSkin3rd(R.ClassMap);
        TSkinControlTypes T = D->SkinControls();
        for (TSkinControlType X : R.Off) T.Exclude(X);
        D->SetSkinControls(T);
        vcl::TForm F(nullptr);
        F.SetClientSize(400, 300);
        R.Build(F, *D);
        F.Show();
        TWndSkinForm* SF = Skin(F, *D);
        EXPECT_EQ(Summary(), R.Expected);
        EXPECT_EQ(SF->Controllist.size(), Made.size());
        if (R.Check) R.Check(F);
    }
    {
        SCOPED_TRACE("a message box");
        Made.clear();
        std::vector<HWND> Buttons;
        size_t Listed = 0;
        bool Skinned = false;
        SetModalHandler([&](HWND Dlg) {
            if (!Skinned) {
                Skinned = true;
                auto* SF = new TWndSkinForm(nullptr);
                SF->Hwnd = Dlg;
                SF->formclass = u"#32770";
                SF->InitDlg(Data.get());
                SendMessageW(Dlg, SM_SKINSTART, 0, 1000);
                for (HWND C = GetTopWindow(Dlg); C; C = GetWindow(C, GW_HWNDNEXT)) {
                    char16_t Cls[32] = {};
                    GetClassNameW(C, Cls, 31);
                    if (vcl::SameTextWide(Cls, u"button")) Buttons.push_back(C);
                }
                Listed = SF->Controllist.size();
                delete SF;
            }
            PostMessageW(Dlg, WM_COMMAND, IDCANCEL, 0);
        });
        MessageBoxW(nullptr, u"Save the changes?", u"Question", MB_YESNOCANCEL | MB_ICONQUESTION);
        ASSERT_EQ(Buttons.size(), 3u);
        ASSERT_EQ(Made.size(), 3u) << Summary();
        EXPECT_EQ(Listed, 3u);
        for (size_t I = 0; I < 3; ++I) {
            EXPECT_EQ(Made[I].Name, "TSkinButton");
            EXPECT_EQ(Made[I].How, "Inithwnd");
            EXPECT_EQ(std::count(Buttons.begin(), Buttons.end(), Made[I].Wnd), 1);
        }
    }
    for (const bool ButtonsOff : {false, true}) {
        SCOPED_TRACE(ButtonsOff ? "dialog children, button kinds off" : "dialog children");
        Made.clear();
        auto D = OwnSkin();
        if (ButtonsOff) {
            TSkinControlTypes T = D->SkinControls();
            for (TSkinControlType X : {xcButton, xcCheckBox, xcRadioButton}) T.Exclude(X);
            D->SetSkinControls(T);
        }
        TDialogTemplate T;
        T.Title = u"Items";
        T.Width = 600;
        T.Height = 500;
        const auto& Rows = DialogRows();
        for (size_t I = 0; I < Rows.size(); ++I) {
            TDialogItem Item;
            Item.Class = Rows[I].Class;
            Item.Text = vcl::Widen("item" + std::to_string(I));
            Item.Id = 100 + int(I);
            Item.Style = WS_CHILD | WS_VISIBLE | Rows[I].Style;
            Item.Rect = RECT{8, 8 + 24 * int(I), 200, 28 + 24 * int(I)};
            T.Items.push_back(Item);
        }
        HWND Dlg = CreateDialogIndirectParamW(nullptr, &T, nullptr, &QuietDialogProc, 0);
        ASSERT_NE(Dlg, nullptr);
        // A nested dialog: its children first, then a box of its own.
        HWND Nested = CreateWindowExW(0, u"#32770", u"nested", WS_CHILD | WS_VISIBLE, 300, 8, 200,
                                      100, Dlg, nullptr, nullptr, nullptr);
        CreateWindowExW(0, u"button", u"inner", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 8, 8, 80, 24,
                        Nested, nullptr, nullptr, nullptr);
        auto* SF = new TWndSkinForm(nullptr);
        SF->Hwnd = Dlg;
        SF->formclass = u"#32770";
        SF->InitDlg(D.get());
        SendMessageW(Dlg, SM_SKINSTART, 0, 1000);
        std::map<HWND, std::string> Got;
        for (const TMade& M : Made) Got[M.Wnd] = M.Name;
        for (size_t I = 0; I < Rows.size(); ++I) {
            const bool IsButton = std::u16string(Rows[I].Class) == u"button";
            const std::string Want = ButtonsOff && IsButton ? "" : Rows[I].Expected;
            HWND Item = GetDlgItem(Dlg, 100 + int(I));
            EXPECT_EQ(Got.count(Item) ? Got[Item] : "", Want)
                << Narrow(Rows[I].Class) << " style " << std::hex << Rows[I].Style;
        }
        std::vector<std::string> Tail;
        for (const TMade& M : Made)
            if (WindowText(M.Wnd) == "inner" || M.Wnd == Nested) Tail.push_back(Entry(M));
        const std::vector<std::string> WantTail =
            ButtonsOff ? std::vector<std::string>{"nested:TSkinBoxH"}
                       : std::vector<std::string>{"inner:TSkinButton", "nested:TSkinBoxH"};
        EXPECT_EQ(Tail, WantTail);
        EXPECT_EQ(SF->Controllist.size(), Made.size());
        delete SF;
        DestroyWindow(Dlg);
    }
    for (const bool MainMenu : {true, false}) {
        SCOPED_TRACE(MainMenu ? "with xcMainMenu" : "without xcMainMenu");
        Made.clear();
        auto D = OwnSkin();
        if (!MainMenu) {
            TSkinControlTypes T = D->SkinControls();
            T.Exclude(xcMainMenu);
            D->SetSkinControls(T);
        }
        vcl::TForm F(nullptr);
        F.SetClientSize(300, 200);
        Add<vcl::TButton>(&F, &F, "b1");
        F.Show();
        RECT Before{};
        GetWindowRect(F.Handle(), &Before);
        const vcl::TWndMethod Own = F.WindowProc();
        TWndSkinForm* SF = Skin(F, *D, false);
        EXPECT_EQ(SF->sMainMenu, MainMenu);
        EXPECT_EQ(SF->Skinstate, MainMenu ? 0 : 1);
        // Only a skinned frame hooks the form's handler chain.
        EXPECT_EQ(F.WindowProc() == Own, !MainMenu);
        SendMessageW(F.Handle(), SM_SKINSTART, 0, 1000);
        EXPECT_EQ(SF->Skinstate, 1);
        EXPECT_TRUE(SF->FActive);
        EXPECT_EQ(Summary(), "b1:TSkinButton");
        if (!MainMenu) {
            RECT After{};
            GetWindowRect(F.Handle(), &After);
            EXPECT_EQ(After.right - After.left, Before.right - Before.left);
            EXPECT_EQ(After.bottom - After.top, Before.bottom - Before.top);
            EXPECT_EQ(SF->bw.left + SF->bw.top + SF->bw.right + SF->bw.bottom, 0);
            // Unskinning gives back the procedure, the colour and the
            // controls, and leaves the size alone.
            const LONG_PTR Skinned = GetWindowLongW(F.Handle(), GWL_WNDPROC);
            Stopped.clear();
            SF->UnSubclass();
            EXPECT_NE(GetWindowLongW(F.Handle(), GWL_WNDPROC), Skinned);
            EXPECT_EQ(SF->FObjectInst, nullptr);
            EXPECT_EQ(Stopped, std::vector<std::string>{"TSkinButton"});
            EXPECT_TRUE(SF->Controllist.empty());
            EXPECT_EQ(F.Color(), SF->formcolor);
            GetWindowRect(F.Handle(), &After);
            EXPECT_EQ(After.right - After.left, Before.right - Before.left);
        }
    }
}

TEST_F(FormSkinner, SetUpFromStylesAndSkin) {
    constexpr TSkinFormIcons Sys = 1 << sbisystem, Min = 1 << sbiMin, Max = 1 << sbiMax,
                             Help = 1 << sbiHelp;
    struct TStyleRow {
        const char* Label;
        const char16_t* Class;
        DWORD Style, ExStyle;
        TSkinFormBorder Border;
        TSkinFormIcons Icons;
    };
    const std::vector<TStyleRow> Rows = {
        {"an overlapped window", u"FormSkinnerPlain", WS_OVERLAPPEDWINDOW, 0, sbsSizeable,
         Sys | Min | Max},
        {"caption and system menu", u"FormSkinnerPlain", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
         sbsSingle, Sys},
        {"a modal frame", u"FormSkinnerPlain", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, sbsDialog,
         0},
        {"a border without caption", u"FormSkinnerPlain", WS_POPUP | WS_BORDER, 0, sbsNone, 0},
        {"an extended modal frame", u"FormSkinnerPlain", WS_POPUP, WS_EX_DLGMODALFRAME, sbsDialog,
         0},
        {"a help button", u"FormSkinnerPlain", WS_POPUP | WS_CAPTION, WS_EX_CONTEXTHELP, sbsSingle,
         Help},
        {"a standard dialog", u"#32770", WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, 0,
         sbsDialog, Sys},
    };
    for (const TStyleRow& R : Rows) {
        SCOPED_TRACE(R.Label);
        HWND W = PlainWindow(R.Style, R.ExStyle, nullptr, R.Class);
        ASSERT_NE(W, nullptr);
        const LONG_PTR Own = GetWindowLongW(W, GWL_WNDPROC);
        auto* SF = new TWndSkinForm(nullptr);
        SF->Hwnd = W;
        SF->InitDlg(Data.get());
        EXPECT_EQ(SF->FormBorder, R.Border);
        EXPECT_EQ(SF->FormIcons, R.Icons);
        EXPECT_EQ(SF->ismessagebox, std::u16string(R.Class) == u"#32770");
        EXPECT_EQ(SF->classname, R.Class);
        EXPECT_EQ(SF->fSizeable, (R.Style & WS_THICKFRAME) != 0);
        EXPECT_EQ(SF->FormStyle, sfsNormal);
        EXPECT_EQ(SF->Skinstate, 0);
        EXPECT_NE(GetWindowLongW(W, GWL_WNDPROC), Own);
        if (R.Border == sbsNone) {
            EXPECT_EQ(SF->bw.left + SF->bw.top + SF->bw.right + SF->bw.bottom, 0);
        }
        EXPECT_EQ(SF->BtnCount, int(Data->SysBtn.size()));
        delete SF;
        EXPECT_EQ(GetWindowLongW(W, GWL_WNDPROC), Own);
        DestroyWindow(W);
    }
    {
        SCOPED_TRACE("border widths divide by the frame count, taking 0 as 1");
        TBitmap Side(12, 40), Top(50, 30);
        struct TFrameRow {
            int Frames;
            int Left, TopHeight;
        };
        for (const TFrameRow& F : std::vector<TFrameRow>{
                 {0, 12, 30}, {1, 12, 30}, {3, 4, 10}, {-2, 12, 30}, {2, 6, 15}}) {
            auto D = OwnSkin();
            for (int I : {1, 3}) {
                if (!D->border[size_t(I)])
                    D->border[size_t(I)] = std::make_unique<TDataSkinBorder>(u"x");
                D->border[size_t(I)]->Map = I == 1 ? Side : Top;
                D->border[size_t(I)]->frame = F.Frames;
            }
            HWND W = PlainWindow(WS_OVERLAPPEDWINDOW);
            auto* SF = new TWndSkinForm(nullptr);
            SF->Hwnd = W;
            SF->InitDlg(D.get());
            EXPECT_EQ(SF->bw.left, F.Left) << F.Frames;
            EXPECT_EQ(SF->bw.top, F.TopHeight) << F.Frames;
            delete SF;
            DestroyWindow(W);
        }
    }
    {
        SCOPED_TRACE("caption buttons, one per skin entry; the icon button's picture is one frame");
        ASSERT_FALSE(Data->SysBtn.empty());
        Data->SysBtn[0]->Action = 3;
        Data->SysBtn[0]->frame = 4;
        HWND W = PlainWindow(WS_OVERLAPPEDWINDOW);
        auto* SF = new TWndSkinForm(nullptr);
        SF->Hwnd = W;
        SF->InitDlg(Data.get());
        ASSERT_EQ(SF->SysBtn.size(), Data->SysBtn.size());
        for (size_t I = 0; I < SF->SysBtn.size(); ++I) {
            EXPECT_EQ(SF->SysBtn[I]->data, Data->SysBtn[I].get());
            EXPECT_EQ(SF->SysBtn[I]->SF, SF);
            EXPECT_TRUE(SF->SysBtn[I]->enabled);
        }
        EXPECT_EQ(Data->SysBtn[0]->frame, 1);
        // Taking the metrics again replaces the buttons.
        SF->InitSkinData();
        EXPECT_EQ(SF->SysBtn.size(), Data->SysBtn.size());
        delete SF;
        DestroyWindow(W);
    }
    {
        SCOPED_TRACE("an empty skin leaves the metrics at zero");
        TSkinData Empty(nullptr);
        Empty.SetSkinControls(TSkinControlTypes::All());
        HWND W = PlainWindow(WS_OVERLAPPEDWINDOW);
        auto* SF = new TWndSkinForm(nullptr);
        SF->Hwnd = W;
        SF->InitDlg(&Empty);
        EXPECT_EQ(SF->bw.left + SF->bw.top + SF->bw.right + SF->bw.bottom, 0);
        EXPECT_TRUE(SF->SysBtn.empty());
        delete SF;
        DestroyWindow(W);
    }
    {
        SCOPED_TRACE("MDI children and frames");
        SkinManager = new TSkinManage(0);
        HWND Frame = PlainWindow(WS_OVERLAPPEDWINDOW);
        HWND Client = PlainWindow(WS_CHILD | WS_VISIBLE, 0, Frame, u"MDIClient");
        const LONG_PTR ClientOwn = GetWindowLongW(Client, GWL_WNDPROC);
        auto* SF = new TWndSkinForm(nullptr);
        SF->Hwnd = Frame;
        SF->InitDlg(Data.get());
        EXPECT_EQ(SF->FormStyle, sfsMDIform);
        EXPECT_EQ(SF->ClientHwnd, Client);
        EXPECT_EQ(SkinManager->clienthwnd, Client);
        EXPECT_NE(GetWindowLongW(Client, GWL_WNDPROC), ClientOwn);
        delete SF;
        EXPECT_EQ(GetWindowLongW(Client, GWL_WNDPROC), ClientOwn);
        for (const bool ChildBorder : {false, true}) {
            auto D = OwnSkin();
            if (ChildBorder) D->SetOptions(TSkinOptions{xoMDIChildBorder});
            HWND Child = PlainWindow(WS_CHILD | WS_CAPTION | WS_VISIBLE, WS_EX_MDICHILD, Client);
            auto* C = new TWndSkinForm(nullptr);
            C->Hwnd = Child;
            C->InitDlg(D.get());
            EXPECT_EQ(C->FormStyle, sfsMDIChild);
            // A child with its own border keeps the system frame.
            EXPECT_EQ(C->sMainMenu, !ChildBorder);
            EXPECT_EQ(C->Skinstate, ChildBorder ? 1 : 0);
            const int Room = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CXFRAME);
            EXPECT_EQ(C->MenuHeight, C->bw.top < Room ? Room - C->bw.top : 0);
            delete C;
            DestroyWindow(Child);
        }
        DestroyWindow(Frame);
    }
}

TEST_F(FormSkinner, StartChangeAndUnskinning) {
    vcl::TForm F(nullptr);
    F.SetClientSize(300, 200);
    Add<vcl::TButton>(&F, &F, "b1");
    auto* Lb = Add<vcl::TListBox>(&F, &F, "l1", 8, 50, 90, 80);
    F.Show();
    std::vector<std::string> Events;
    Data->fOnBeforeSkinForm = [&](vcl::TObject* S, HWND H, const std::u16string& N) {
        Events.push_back("before " + Narrow(N));
        EXPECT_EQ(S, &F);
        EXPECT_EQ(H, F.Handle());
    };
    Data->fOnAfterSkinForm = [&](vcl::TObject*, HWND, const std::u16string& N) {
        Events.push_back("after " + Narrow(N));
    };
    const LONG_PTR OwnProc = GetWindowLongW(F.Handle(), GWL_WNDPROC);
    const vcl::TWndMethod OwnChain = F.WindowProc();
    const TColor OwnColour = F.Color();

    TWndSkinForm* SF = Skin(F, *Data, false);
    EXPECT_EQ(Events, std::vector<std::string>{"before TForm"});
    EXPECT_EQ(F.Color(), TColor(Data->Colors[3]));
    EXPECT_EQ(SF->formcolor, OwnColour);
    EXPECT_NE(GetWindowLongW(F.Handle(), GWL_WNDPROC), OwnProc);
    EXPECT_FALSE(F.WindowProc() == OwnChain);
    ASSERT_NE(SF->timer, nullptr);
    EXPECT_FALSE(SF->timer->Enabled());
    EXPECT_EQ(SF->timer->Interval(), 250);
    EXPECT_EQ(SF->DoubleTime, int(GetDoubleClickTime()));
    // The system's caption font, for the title.
    EXPECT_EQ(SF->CaptionFont->Name(), u"\u5B8B\u4F53");
    EXPECT_TRUE(SF->CaptionFont->Style() & vcl::fsBold);
    EXPECT_TRUE(Made.empty());

    // The system's own frame, kept to give the size back: as it is before
    // the start fits the window to the skin.
    RECT W{}, C{};
    GetWindowRect(F.Handle(), &W);
    GetClientRect(F.Handle(), &C);
    SendMessageW(F.Handle(), SM_SKINSTART, 0, 1000);
    EXPECT_TRUE(SF->FActive);
    EXPECT_EQ(SF->Skinstate, 1);
    EXPECT_TRUE(SF->timer->Enabled());
    EXPECT_EQ(Events, (std::vector<std::string>{"before TForm", "after TForm"}));
    EXPECT_EQ(SF->hsysmenu, GetSystemMenu(F.Handle(), FALSE));
    EXPECT_EQ(SF->oldsize.right, (W.right - W.left) - C.right);
    EXPECT_EQ(SF->oldsize.bottom, (W.bottom - W.top) - C.bottom);
    EXPECT_EQ(Summary(), "b1:TSkinButton l1:TSkinScrollbar");

    // A skin change reaches every skinner and ends skinned again.
    F.SetColor(vcl::clWindow);
    SF->SkinChange();
    EXPECT_EQ(F.Color(), TColor(Data->Colors[3]));
    EXPECT_EQ(SF->Skinstate, 1);
    for (TSkinControl* S : SF->Controllist) EXPECT_EQ(static_cast<TRecSkinner*>(S)->SkinChanges, 1);
    EXPECT_EQ(Events.back(), "after TForm");

    // A scroll-bar skinner asks to be made anew: the old one goes, a fresh
    // one of the same family attaches as a scroll bar; a list view stays
    // one.
    SF->RebuildScrollbar(Lb->Handle());
    EXPECT_EQ(Freed, std::vector<std::string>{"TSkinScrollbar"});
    EXPECT_EQ(Entry(Made.back()), "l1:TSkinScrollbar@scrollbar");
    ASSERT_EQ(SF->Controllist.size(), 2u);
    TSkinControl* View = CreateSkinControl("TSkinListView", Lb);
    View->control = Lb;
    View->hwnd = Lb->Handle();
    SF->DeleteControl(SF->Controllist.back());  // the scroll-bar skinner, still owned by l1
    SF->AddControlList(View);
    SF->RebuildScrollbar(Lb->Handle());
    EXPECT_EQ(Entry(Made.back()), "l1:TSkinListView@scrollbar");
    SF->RebuildScrollbar(nullptr);
    EXPECT_EQ(SF->Controllist.size(), 2u);

    Freed.clear();
    // The painted frame takes the system menu style away; unskinning gives
    // it back.
    SetWindowLongW(F.Handle(), GWL_STYLE,
                   GetWindowLongW(F.Handle(), GWL_STYLE) & ~LONG_PTR(WS_SYSMENU));
    SF->UnSubclass();
    EXPECT_TRUE(GetWindowLongW(F.Handle(), GWL_STYLE) & WS_SYSMENU);
    EXPECT_EQ(Stopped, (std::vector<std::string>{"TSkinButton", "TSkinListView"}));
    EXPECT_EQ(Freed, (std::vector<std::string>{"TSkinButton", "TSkinListView"}));
    EXPECT_TRUE(SF->Controllist.empty());
    EXPECT_EQ(GetWindowLongW(F.Handle(), GWL_WNDPROC), OwnProc);
    EXPECT_TRUE(F.WindowProc() == OwnChain);
    EXPECT_EQ(F.Color(), OwnColour);
    EXPECT_FALSE(SF->timer->Enabled());
    EXPECT_EQ(SF->FObjectInst, nullptr);

    Data->fOnBeforeSkinForm = nullptr;
    Data->fOnAfterSkinForm = nullptr;
    {
        SCOPED_TRACE("unskinned by the manager while the window goes");
        vcl::TForm G(nullptr);
        G.SetClientSize(300, 200);
        Add<vcl::TButton>(&G, &G, "b1");
        G.Show();
        Stopped.clear();
        Freed.clear();
        TWndSkinForm* S2 = Skin(G, *Data);
        const SIZE Before = SizeOf(G.Handle());
        S2->Skinstate = 4;
        S2->UnSubclass();
        EXPECT_TRUE(Stopped.empty());
        EXPECT_EQ(Freed, std::vector<std::string>{"TSkinButton"});
        EXPECT_EQ(G.Color(), TColor(Data->Colors[3]));
        EXPECT_EQ(SizeOf(G.Handle()).cx, Before.cx);
        EXPECT_EQ(SizeOf(G.Handle()).cy, Before.cy);
    }
    {
        SCOPED_TRACE("the window is destroyed while skinned");
        vcl::TForm G(nullptr);
        G.SetClientSize(300, 200);
        Add<vcl::TButton>(&G, &G, "b1");
        G.Show();
        const LONG_PTR Own = GetWindowLongW(G.Handle(), GWL_WNDPROC);
        const vcl::TWndMethod Chain = G.WindowProc();
        Stopped.clear();
        Freed.clear();
        TWndSkinForm* S2 = Skin(G, *Data);
        S2->Skinstate = 4;
        S2->UnSubclass3();
        EXPECT_TRUE(Stopped.empty());
        EXPECT_EQ(Freed, std::vector<std::string>{"TSkinButton"});
        EXPECT_EQ(GetWindowLongW(G.Handle(), GWL_WNDPROC), Own);
        EXPECT_TRUE(G.WindowProc() == Chain);
        EXPECT_FALSE(S2->timer->Enabled());
    }
    {
        // Unskinned before the start message came, or without a frame of
        // its own: the skinned frame never sized the window, so it keeps
        // its size.
        for (const bool Started : {false, true}) {
            SCOPED_TRACE(Started ? "a window without a frame" : "a window never started");
            HWND W2 = PlainWindow(Started ? WS_POPUP | WS_BORDER : WS_OVERLAPPEDWINDOW);
            const SIZE Before = SizeOf(W2);
            auto* S3 = new TWndSkinForm(nullptr);
            S3->Hwnd = W2;
            S3->InitDlg(Data.get());
            if (Started) SendMessageW(W2, SM_SKINSTART, 0, 1000);
            S3->UnSubclass();
            EXPECT_EQ(SizeOf(W2).cx, Before.cx);
            EXPECT_EQ(SizeOf(W2).cy, Before.cy);
            delete S3;
            DestroyWindow(W2);
        }
    }
}

TEST_F(FormSkinner, SkinnersNeverOutliveWhatTheyServe) {
    {
        SCOPED_TRACE("a control freed while skinned");
        vcl::TForm F(nullptr);
        F.SetClientSize(300, 200);
        Add<vcl::TButton>(&F, &F, "b1");
        auto* B2 = Add<vcl::TButton>(&F, &F, "b2", 8, 50);
        F.Show();
        TWndSkinForm* SF = Skin(F, *Data);
        ASSERT_EQ(SF->Controllist.size(), 2u);
        delete B2;
        EXPECT_EQ(Freed, std::vector<std::string>{"TSkinButton"});
        ASSERT_EQ(SF->Controllist.size(), 1u);
        EXPECT_EQ(SF->Controllist[0]->Owner()->Name(), u"b1");
        SF->InitControls(&F);
        EXPECT_EQ(Made.size(), 2u);
        // A skinner whose window was destroyed is freed by the next
        // discovery.
        SF->Controllist[0]->skinstate = 6;
        SF->InitControls(&F);
        EXPECT_EQ(Summary(), "b1:TSkinButton b2:TSkinButton b1:TSkinButton");
    }
    {
        SCOPED_TRACE("a listed skinner owned by another listed skinner");
        HWND W = PlainWindow(WS_OVERLAPPEDWINDOW);
        auto* SF = new TWndSkinForm(nullptr);
        SF->Hwnd = W;
        SF->InitDlg(Data.get());
        Freed.clear();
        Stopped.clear();
        TSkinControl* Outer = CreateSkinControl("TSkinBox", SF);
        TSkinControl* Inner = CreateSkinControl("TSkinSizer", Outer);
        EXPECT_FALSE(SF->AddControlList(Outer));
        EXPECT_FALSE(SF->AddControlList(Inner));
        EXPECT_TRUE(SF->AddControlList(Inner));
        SF->ClearControls();
        EXPECT_EQ(Stopped, std::vector<std::string>{"TSkinBox"});
        EXPECT_EQ(Freed, (std::vector<std::string>{"TSkinBox", "TSkinSizer"}));
        EXPECT_TRUE(SF->Controllist.empty());
        delete SF;
        DestroyWindow(W);
    }
    {
        SCOPED_TRACE("a form freed while skinned");
        Made.clear();
        Freed.clear();
        Stopped.clear();
        SkinManager = new TSkinManage(0);
        auto* F = new vcl::TForm(nullptr);
        F->SetClientSize(300, 200);
        Add<vcl::TButton>(F, F, "b1");
        F->Show();
        TWndSkinForm* SF = Skin(*F, *Data);
        SkinManager->Attach(SF);
        delete F;
        EXPECT_TRUE(SkinManager->Flist->empty());
        EXPECT_EQ(Freed, std::vector<std::string>{"TSkinButton"});
        FreeSkinManager();
    }
    {
        SCOPED_TRACE("a window destroyed when it hears skinning finished");
        Made.clear();
        Freed.clear();
        Stopped.clear();
        HWND W = PlainWindow(WS_OVERLAPPEDWINDOW);
        auto D = OwnSkin();
        D->fOnAfterSkinForm = [](vcl::TObject*, HWND H, const std::u16string&) {
            DestroyWindow(H);
        };
        auto* SF = new TWndSkinForm(nullptr);
        SF->Hwnd = W;
        SF->InitDlg(D.get());
        SendMessageW(W, SM_SKINSTART, 0, 1000);
        EXPECT_FALSE(IsWindow(W));
        EXPECT_EQ(SF->Skinstate, 6);
        EXPECT_FALSE(SF->timer->Enabled());
        delete SF;
    }
    {
        SCOPED_TRACE("the program hands discovery a skinner of its own");
        Made.clear();
        Freed.clear();
        Stopped.clear();
        vcl::TForm F(nullptr);
        F.SetClientSize(300, 200);
        auto* P = Add<vcl::TPanel>(&F, &F, "p", 8, 8, 200, 100);
        Add<vcl::TButton>(&F, P, "b1");
        Add<vcl::TEdit>(&F, &F, "e1", 8, 120);
        F.Show();
        auto D = OwnSkin();
        D->FOnSkinControl = [&F](vcl::TComponent*, TSkinData*, vcl::TControl*, vcl::TControl* C,
                                 const std::u16string& Class, vcl::TComponent*& Skinned) {
            if (Class == u"TPANEL") {
                auto* S = new TRecSkinner(C, "TOwnPanelSkin");
                S->newColor = true;
                Skinned = S;
            } else if (Class == u"TEDIT") {
                Skinned = &F;  // not a skinner: the edit stays plain
            }
        };
        TWndSkinForm* SF = Skin(F, *D);
        EXPECT_EQ(Summary(), "p:TOwnPanelSkin+c b1:TSkinButton");
        EXPECT_EQ(SF->Controllist.size(), 2u);
    }
}

TEST_F(FormSkinner, NestedFormsAndGraphicControls) {
    SkinManager = new TSkinManage(0);
    auto D = OwnSkin();
    D->SetSkin3rd({u"TTestSpeedButton=speedbutton"});
    vcl::TForm F(nullptr);
    F.SetClientSize(400, 300);
    auto* S1 = Add<TFormSpeedButton>(&F, &F, "s1");
    Add<TFormSpeedButton>(&F, &F, "s2", 8, 50);
    F.Show();
    TWndSkinForm* SF = Skin(F, *D);
    SkinManager->Attach(SF);
    EXPECT_EQ(Summary(), "s1:TSkinSpeedButton@graphic s2:TSkinSpeedButton@graphic");

    // A form shown inside another is skinned by the outer window's
    // skinner: a box for the form, then its own components.
    Made.clear();
    auto* Nested = new vcl::TForm(nullptr);
    Nested->SetName(u"nested");
    Nested->SetBorderStyle(vcl::bsNone);
    Nested->SetParent(&F);
    Nested->SetBounds(100, 100, 200, 100);
    Add<vcl::TButton>(Nested, Nested, "nb");
    Nested->Show();
    SF->InitNestform(Nested);
    EXPECT_EQ(Summary(), "nested:TSkinBox+c nb:TSkinButton");
    SF->InitNestform(Nested);
    EXPECT_EQ(Made.size(), 2u);

    // The component drops the skinner of one graphic control.
    D->DeleteGraphicControl(&F, S1);
    EXPECT_EQ(Freed, std::vector<std::string>{"TSkinSpeedButton"});
    EXPECT_EQ(SF->Controllist.size(), 3u);
    for (TSkinControl* S : SF->Controllist) EXPECT_NE(S->Owner(), S1);
}

}  // namespace velmo
