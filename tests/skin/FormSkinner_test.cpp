// The form skinner's set-up and its discovery of controls: which skinner
// class each control of a runtime form, each child of a dialog or message
// box gets, the skin's class map, the start message, skin changes and
// unskinning. A recording factory stands in for the skinner classes.
#include "skin/SkinForm.h"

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
#include "platform/ui/TabControl.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/StdCtrls.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinControl.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "skin/SkinSysButton.h"

namespace velmo {
namespace formskintest {

// One skinner made by discovery, as it was attached.
struct TMade {
    std::string Name;
    vcl::TComponent* Owner = nullptr;
    HWND Wnd = nullptr;
    int Kind = 0;
    bool Color = false;
    std::string How;
    std::u16string PicField;
};
std::vector<TMade> Made;

// A skinner of any registered class that records its attaching and what
// the form skinner asks of it later.
class TRecSkinner : public TSkinControl {
public:
    TRecSkinner(vcl::TComponent* AOwner, std::string AName)
        : TSkinControl(AOwner), FName(std::move(AName)) {}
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
    void Unsubclass() override { ++Unsubclassed; }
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
        Made.push_back({FName, Owner(), hwnd, kind, acolor, How, PicField});
    }
    std::string FName;
};

const std::vector<std::string>& SkinnerNames() {
    static const std::vector<std::string> Names = {
        "TSkinBox",        "TSkinBoxH",       "TSkinButton",      "TSkinBitButton",
        "TSkinMenuButton", "TSkinSpeedButton", "TSkinMP",         "TSkinTab",
        "TSkinTabBtn",     "TSkinTabSheet",   "TSkinAdvPage",     "TSkinCheckBox",
        "TSkinRadioButton", "TSkinObjImage",  "TSkinGroupBox",    "TSkinComBox",
        "TSkinEdit",       "TSkinDateTime",   "TSkinScrollbar",   "TSkinListView",
        "TSkinSizer",      "TSkinProgress",   "TSkinTrackBar",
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
    std::string S = M.How == "Inithwnd" ? WindowText(M.Wnd) : Narrow(M.Owner->Name());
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
std::unique_ptr<TSkinData> OwnSkin() {
    auto D = std::make_unique<TSkinData>(nullptr);
    D->SetSkinFormtype(sfOnlyThisForm);
    const std::span<const uint8_t> Packed = OwnSkinArchive();
    TMemoryStream S;
    S.WriteBuffer(Packed.data(), int64_t(Packed.size()));
    D->LoadFromStream(S);
    TSkinControlTypes T = TSkinControlTypes::All();
    T.Exclude(xcMenuItem);
    T.Exclude(xcFastReport);
    D->SetSkinControls(T);
    D->SetDisableTag(99);
    return D;
}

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

class TTestSpeedButton : public vcl::TGraphicControl {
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
        {"a page control of tab style", {}, {},
         [](vcl::TForm& F, TSkinData&) { Add<vcl::TPageControl>(&F, &F, "pc", 8, 8, 200, 120); },
         "pc:TSkinTab"},
        {"a page control of button style", {}, {},
         [](vcl::TForm& F, TSkinData&) {
             Add<vcl::TPageControl>(&F, &F, "pc", 8, 8, 200, 120)->SetStyle(vcl::tsButtons);
             Add<vcl::TPageControl>(&F, &F, "flat", 8, 130, 200, 120)->SetStyle(vcl::tsFlatButtons);
         },
         "pc:TSkinTabBtn flat:TSkinTabBtn"},
        {"a plain tab control", {}, {},
         [](vcl::TForm& F, TSkinData&) { Add<vcl::TCustomTabControl>(&F, &F, "tc"); },
         "tc:TSkinTab#2"},
        {"tab controls of a skin without tab images", {}, {},
         [](vcl::TForm& F, TSkinData& D) {
             D.tab.reset();
             auto* P = Add<vcl::TPageControl>(&F, &F, "pc", 8, 8, 200, 120);
             auto* S = Add<vcl::TTabSheet>(&F, P, "sheet");
             S->SetPageControl(P);
             Add<vcl::TCustomTabControl>(&F, &F, "tc", 8, 140);
         },
         ""},
        {"a control that asks not to be skinned", {}, {},
         [](vcl::TForm& F, TSkinData&) { Add<TQuietButton>(&F, &F, "q"); }, ""},
        {"a control tagged with the skin's DisableTag", {}, {},
         [](vcl::TForm& F, TSkinData&) {
             Add<TButton>(&F, &F, "b1")->SetTag(99);
             Add<TButton>(&F, &F, "b2", 8, 50)->SetTag(98);
         },
         "b2:TSkinButton"},
        {"kinds switched off fall through the table", {}, {xcButton, xcEdit, xcCombo},
         [](vcl::TForm& F, TSkinData&) {
             Add<TButton>(&F, &F, "b1");
             Add<vcl::TEdit>(&F, &F, "e1", 8, 50);
             Add<vcl::TComboBox>(&F, &F, "cb", 8, 90);
             Add<vcl::TListBox>(&F, &F, "lb", 8, 130, 90, 80);
         },
         "lb:TSkinScrollbar"},
        {"an embedded form is a box with its own components", {}, {},
         [](vcl::TForm& F, TSkinData&) {
             auto* Inner = new vcl::TForm(&F);
             Inner->SetName(u"inner");
             Inner->SetParent(&F);
             Inner->SetBorderStyle(vcl::bsNone);
             Inner->SetBounds(8, 8, 200, 100);
             Add<TButton>(Inner, Inner, "ib");
         },
         "inner:TSkinBox+c ib:TSkinButton"},
        {"nil in the class map on a button class", {u"TButton=nil"}, {},
         [](vcl::TForm& F, TSkinData&) { Add<TButton>(&F, &F, "b1"); }, ""},
        {"the first line of a class wins, without regard to case",
         {u"TBUTTON=Button", u"tbutton=nil"}, {},
         [](vcl::TForm& F, TSkinData&) { Add<TButton>(&F, &F, "b1"); }, "b1:TSkinButton"},
        {"a kind whose flag is off does not fall back", {u"TCheckBox=radiobutton"},
         {xcRadioButton},
         [](vcl::TForm& F, TSkinData&) { Add<vcl::TCheckBox>(&F, &F, "c1"); }, ""},
        {"a kind nobody knows claims the class", {u"TEdit=nosuchkind"}, {},
         [](vcl::TForm& F, TSkinData&) { Add<vcl::TEdit>(&F, &F, "e1"); }, ""},
        {"a radio group's children", {u"TTestRadioGroup=radiogroup"}, {},
         [](vcl::TForm& F, TSkinData&) {
             auto* G = Group(F, "TTestRadioGroup", "g");
             Add<TButton>(&F, G, "r1");
             Add<TButton>(&F, G, "r2", 8, 50);
         },
         "r1:TSkinRadioButton r2:TSkinRadioButton g:TSkinGroupBox+c"},
        {"a radio group's children follow xcRadioButton", {u"TTestRadioGroup=radiogroup"},
         {xcRadioButton},
         [](vcl::TForm& F, TSkinData&) {
             auto* G = Group(F, "TTestRadioGroup", "g");
             Add<TButton>(&F, G, "r1");
         },
         "g:TSkinGroupBox+c r1:TSkinButton"},
        {"a check group's children", {u"TTestCheckGroup=checkgroup"}, {},
         [](vcl::TForm& F, TSkinData&) {
             auto* G = Group(F, "TTestCheckGroup", "g");
             Add<TButton>(&F, G, "k1");
             Add<TButton>(&F, G, "k2", 8, 50);
         },
         "k1:TSkinCheckBox k2:TSkinCheckBox g:TSkinGroupBox+c"},
        {"a check group without xcGroupBox keeps a plain frame", {u"TTestCheckGroup=checkgroup"},
         {xcGroupBox},
         [](vcl::TForm& F, TSkinData&) {
             auto* G = Group(F, "TTestCheckGroup", "g");
             Add<TButton>(&F, G, "k1");
         },
         "k1:TSkinCheckBox"},
        {"a check group whose class holds TRZ draws its boxes as images",
         {u"TTrzCheckGroup=checkgroup"}, {},
         [](vcl::TForm& F, TSkinData&) {
             auto* G = Group(F, "TTrzCheckGroup", "g");
             Add<TButton>(&F, G, "k1");
         },
         "k1:TSkinObjImage#1+c g:TSkinGroupBox+c"},
        {"a group tagged DisableTag passes the tag to its children",
         {u"TTestRadioGroup=radiogroup"}, {},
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
        {"the panel kind makes its control see-through", {u"TPanel=panel"}, {},
         [](vcl::TForm& F, TSkinData&) { Add<vcl::TPanel>(&F, &F, "p"); }, "p:TSkinBox+c",
         [](vcl::TForm& F) { EXPECT_TRUE(Find<vcl::TPanel>(F, "p")->Transparent()); }},
        {"comboboxex gives the combo box skinner its button", {u"TComboBox=comboboxex"}, {},
         [](vcl::TForm& F, TSkinData&) { Add<vcl::TComboBox>(&F, &F, "cb"); }, "cb:TSkinComBox",
         [](vcl::TForm& F) {
             auto* S = SkinnerOf(Find<vcl::TComboBox>(F, "cb"));
             ASSERT_NE(S, nullptr);
             EXPECT_TRUE(S->HasButton);
         }},
        {"picture buttons name their picture before attaching",
         {u"TButton=pngbitbtn", u"TTestSpeedButton=pngspeedbutton"}, {},
         [](vcl::TForm& F, TSkinData&) {
             Add<TButton>(&F, &F, "b1");
             Add<TTestSpeedButton>(&F, &F, "s1", 8, 50);
         },
         "b1:TSkinBitButton=PngImage s1:TSkinSpeedButton=PngImage@graphic"},
        {"a speed button attaches as a graphic control", {u"TTestSpeedButton=speedbutton"}, {},
         [](vcl::TForm& F, TSkinData&) { Add<TTestSpeedButton>(&F, &F, "s1"); },
         "s1:TSkinSpeedButton@graphic"},
        {"the edit kind only for a control with a border", {u"TEdit=edit", u"TPanel=edit"}, {},
         [](vcl::TForm& F, TSkinData&) {
             Add<vcl::TEdit>(&F, &F, "e1");
             Add<vcl::TPanel>(&F, &F, "p", 8, 50);
         },
         "e1:TSkinEdit"},
        {"scroll-bar kinds", {u"TPanel=scrollbar", u"TListBox=singlescrollbar",
                              u"TPageControl=advpagecontrol"}, {},
         [](vcl::TForm& F, TSkinData&) {
             auto* P = Add<vcl::TPanel>(&F, &F, "p", 8, 8, 200, 100);
             Add<TButton>(&F, P, "b1");
             Add<vcl::TListBox>(&F, &F, "l1", 8, 120, 90, 60);
             Add<vcl::TPageControl>(&F, &F, "pc", 120, 120, 150, 100);
         },
         "p:TSkinScrollbar@scrollbar b1:TSkinButton l1:TSkinScrollbar#1 pc:TSkinAdvPage#4+c"},
        {"embedded scroll bars go to the children that scroll", {u"TPanel=embedscrollbar"}, {},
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

}  // namespace formskintest

using namespace formskintest;

class FormSkinner : public ::testing::Test {
protected:
    void SetUp() override {
        Host = std::make_shared<TNullHost>();
        SetWindowHost(Host);
        FreeSkinManager();
        Made.clear();
        for (const std::string& N : SkinnerNames())
            RegisterSkinControl(N, [N](vcl::TComponent* O) -> TSkinControl* {
                return new TRecSkinner(O, N);
            });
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
            {"pnl1", "TSkinBox"}, {"dp1", "TSkinBox"}, {"pgc1", "TSkinTab"},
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
            EXPECT_EQ(Made[I].Color, Owner == "pnl1" || Owner == "dp1") << Owner;
        }
        EXPECT_EQ(Got, Expected);
        EXPECT_EQ(SF->Controllist.size(), Expected.size());
        // Group boxes and panels come after their children.
        for (vcl::TWinControl* Box :
             std::vector<vcl::TWinControl*>{Form.grp1, Form.grp2, Form.grp3, Form.pnl1, Form.dp1})
            for (int I = 0; I < Box->ControlCount(); ++I)
                if (At.count(Box->Controls(I)))
                    EXPECT_LT(At[Box->Controls(I)], At[Box])
                        << Narrow(Box->Controls(I)->Name()) << " in " << Narrow(Box->Name());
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
        }
    }
}

}  // namespace velmo
