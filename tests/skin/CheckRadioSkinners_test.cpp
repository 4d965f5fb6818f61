// Check box and radio button skinners: the cell each state takes in check
// and radio images of every size, the properties of other check-box
// families that decide it, the placing of box and caption, the message
// path, and the glyph strips handed to controls that take their pictures
// as properties.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/StdCtrls.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinCheckRadio.h"
#include "skin/SkinManager.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/skin/SkinPictures.h"

namespace velmo {
namespace checkradiotest {

using skindrawtest::Rgb;
using skindrawtest::TPicture;

constexpr uint32_t Face = Rgb(0xD0, 0xC8, 0xB8);
constexpr int Box = 13;

// Cell I of every coded image is of one colour of its own.
uint32_t CellColour(int I) { return Rgb(20 * I, 250 - 20 * I, 40 + 3 * I); }

TBitmap CodedCells(int N) {
    TPicture P(Box * N, Box);
    for (int I = 1; I <= N; ++I)
        for (int Y = 0; Y < Box; ++Y)
            for (int X = 0; X < Box; ++X) P.At((I - 1) * Box + X, Y) = CellColour(I);
    return skindrawtest::ToBitmap(P);
}

// Which coded cell a colour is, 0 for none.
int CellOf(uint32_t Colour) {
    for (int I = 1; I <= 16; ++I)
        if (CellColour(I) == Colour) return I;
    return 0;
}

std::unique_ptr<TSkinData> CodedSkin(int CheckCells, int RadioCells) {
    auto D = std::make_unique<TSkinData>(nullptr);
    D->Colors[3] = Face;
    D->Colors[7] = Rgb(0x40, 0x40, 0x80);
    D->Button = std::make_unique<TDataSkinButton>(u"Button");
    D->Button->CheckMap = CodedCells(CheckCells);
    D->Button->checkframe = CheckCells;
    D->Button->RadioMap = CodedCells(RadioCells);
    D->Button->radioframe = RadioCells;
    return D;
}

// --- Test controls ------------------------------------------------------------------

// A check box that counts the paints that reach its own procedure.
class TCountingCheckBox : public vcl::TCheckBox {
public:
    using vcl::TCheckBox::TCheckBox;
    const char* ClassName() const override { return "TCountingCheckBox"; }
    void WndProc(vcl::TMessage& M) override {
        if (M.Msg == WM_PAINT || M.Msg == WM_PRINTCLIENT) ++Paints;
        vcl::TCheckBox::WndProc(M);
    }
    int Paints = 0;
};

// A two-state "button" window whose published properties are the test's:
// a "Checked" that does not follow the window, and optionally "DataField"
// or "DataBinding".
class TPropCheck : public vcl::TWinControl {
public:
    TPropCheck(vcl::TComponent* O, bool Radio, bool DataField, bool DataBinding)
        : vcl::TWinControl(O), FRadio(Radio), FDataField(DataField), FDataBinding(DataBinding) {}
    const char* ClassName() const override { return "TPropCheck"; }
    void ListProperties(vcl::TPropList& Out) const override {
        static const vcl::TPropInfo Checked =
            vcl::BoolProp<TPropCheck>("Checked", &TPropCheck::GetChecked, &TPropCheck::SetChecked);
        static const vcl::TPropInfo Field =
            vcl::StrProp<TPropCheck>("DataField", &TPropCheck::GetField, &TPropCheck::SetField);
        static const vcl::TPropInfo Binding =
            vcl::StrProp<TPropCheck>("DataBinding", &TPropCheck::GetField, &TPropCheck::SetField);
        vcl::TWinControl::ListProperties(Out);
        Out.push_back(&Checked);
        if (FDataField) Out.push_back(&Field);
        if (FDataBinding) Out.push_back(&Binding);
    }
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool V) { FChecked = V; }
    std::u16string GetField() const { return u"f"; }
    void SetField(const std::u16string&) {}
    bool FChecked = false;

protected:
    void CreateParams(vcl::TCreateParams& P) override {
        vcl::TWinControl::CreateParams(P);
        P.BaseClass = u"button";
        P.Style |= FRadio ? BS_RADIOBUTTON : BS_CHECKBOX;
    }

private:
    bool FRadio, FDataField, FDataBinding;
};

// Controls of other families that take glyph strips as properties.
class TGlyphCheck : public vcl::TWinControl {
public:
    using vcl::TWinControl::TWinControl;
    const char* ClassName() const override { return "TGlyphCheck"; }
    void ListProperties(vcl::TPropList& Out) const override {
        static const std::vector<vcl::TPropInfo> Props = {
            vcl::ObjProp<TGlyphCheck, TPropertyBitmap>("CustomGlyphs", &TGlyphCheck::GetGlyphs,
                                                       nullptr),
            vcl::IntProp<TGlyphCheck, int>("TransparentColor", &TGlyphCheck::GetKey,
                                           &TGlyphCheck::SetKey),
            vcl::BoolProp<TGlyphCheck>("UseCustomGlyphs", &TGlyphCheck::GetUse,
                                       &TGlyphCheck::SetUse),
        };
        vcl::TWinControl::ListProperties(Out);
        for (const auto& P : Props) Out.push_back(&P);
    }
    TPropertyBitmap* GetGlyphs() const { return const_cast<TPropertyBitmap*>(&Glyphs); }
    int GetKey() const { return Key; }
    void SetKey(int V) { Key = V; }
    bool GetUse() const { return Use; }
    void SetUse(bool V) {
        Use = V;
        Uses += V ? "1" : "0";
    }
    TPropertyBitmap Glyphs;
    int Key = 0;
    bool Use = false;
    std::string Uses;
};

class TGlyphProperties : public vcl::TPersistent {
public:
    const char* ClassName() const override { return "TGlyphProperties"; }
    void ListProperties(vcl::TPropList& Out) const override {
        static const vcl::TPropInfo Glyph = vcl::ObjProp<TGlyphProperties, TPropertyBitmap>(
            "Glyph", &TGlyphProperties::GetGlyph, &TGlyphProperties::SetGlyph);
        Out.push_back(&Glyph);
    }
    TPropertyBitmap* GetGlyph() const { return const_cast<TPropertyBitmap*>(&Held); }
    // Assigning nothing empties the picture.
    void SetGlyph(TPropertyBitmap* V) {
        if (V)
            Held.Bitmap.Assign(V->Bitmap);
        else
            Held.Bitmap = TBitmap();
    }
    TPropertyBitmap Held;
};

class TPropsCheck : public vcl::TWinControl {
public:
    using vcl::TWinControl::TWinControl;
    const char* ClassName() const override { return "TPropsCheck"; }
    void ListProperties(vcl::TPropList& Out) const override {
        static const vcl::TPropInfo P = vcl::ObjProp<TPropsCheck, TGlyphProperties>(
            "Properties", &TPropsCheck::GetProps, nullptr);
        vcl::TWinControl::ListProperties(Out);
        Out.push_back(&P);
    }
    TGlyphProperties* GetProps() const { return const_cast<TGlyphProperties*>(&Props); }
    TGlyphProperties Props;
};

// --- Fixture ----------------------------------------------------------------------------

class CheckRadioSkinners : public ::testing::Test {
protected:
    void SetUp() override {
        SetWindowHost(std::make_shared<TNullHost>());
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBounds(0, 0, 300, 200);
        Form->SetColor(vcl::clRed);
        Form->Show();
    }
    void TearDown() override {
        Form.reset();
        NotVersion6 = false;
        SetWindowHost(std::make_shared<TNullHost>());
    }

    template <class T, class... A>
    T* Add(int W, int H, A&&... Args) {
        auto* C = new T(Form.get(), std::forward<A>(Args)...);
        C->SetParent(Form.get());
        C->SetBounds(10, 10, W, H);
        C->SetCaption(u"Mm");
        C->HandleNeeded();
        return C;
    }

    // The control painted through its message path into a picture.
    static TBitmap Paint(vcl::TWinControl* C, UINT Msg = WM_PAINT) {
        TBitmap Pic(C->Width(), C->Height());
        Pic.Canvas().Brush().Color = TColor(Rgb(1, 2, 3));
        Pic.Canvas().FillRect(RECT{0, 0, C->Width(), C->Height()});
        C->Perform(Msg, reinterpret_cast<WPARAM>(Pic.Canvas().Handle()), 0);
        return Pic;
    }
    // The coded cell shown at the box's centre for a box at the left.
    static int CellShown(const TBitmap& Pic, bool AtRight = false) {
        const int X = AtRight ? Pic.Width() - Box / 2 - 2 : Box / 2;
        return CellOf(uint32_t(Pic.GetPixel(X, Pic.Height() / 2)));
    }

    std::unique_ptr<vcl::TForm> Form;
};

// --- Cells ------------------------------------------------------------------------------

TEST_F(CheckRadioSkinners, CellMaps) {
    // The cell table straight: every rule that decides a check box's cell.
    struct TRow {
        const char* Label;
        TCheckCellInput In;
        int Cell;
    };
    auto In = [](int Frames, LRESULT St, bool Dis) {
        TCheckCellInput I;
        I.Frames = Frames;
        I.ButtonState = St;
        I.Disabled = Dis;
        return I;
    };
    auto With = [](TCheckCellInput I, auto&& Change) {
        Change(I);
        return I;
    };
    const TRow Rows[] = {
        {"4: unchecked", In(4, 0, false), 1},
        {"4: checked", In(4, BST_CHECKED, false), 2},
        {"4: disabled", In(4, 0, true), 3},
        {"4: checked disabled", In(4, BST_CHECKED, true), 4},
        {"4: indeterminate", In(4, BST_INDETERMINATE, false), 4},
        {"4: indeterminate disabled", In(4, BST_INDETERMINATE, true), 4},
        {"4: pressed and focused count for nothing", In(4, BST_PUSHED | BST_FOCUS, false), 1},
        {"12: unchecked", In(12, 0, false), 1},
        {"12: checked", In(12, BST_CHECKED, false), 5},
        {"12: disabled", In(12, 0, true), 4},
        {"12: checked disabled", In(12, BST_CHECKED, true), 8},
        {"12: indeterminate", In(12, BST_INDETERMINATE, false), 9},
        {"12: indeterminate disabled", In(12, BST_INDETERMINATE, true), 12},
        {"State unchecked over a checked window",
         With(In(4, BST_CHECKED, false), [](auto& I) { I.State = "cbUnchecked"; }), 1},
        {"State checked", With(In(4, 0, false), [](auto& I) { I.State = "cbChecked"; }), 2},
        {"State grayed", With(In(4, 0, false), [](auto& I) { I.State = "cbGrayed"; }), 4},
        {"State of an unknown name keeps the window's",
         With(In(4, BST_CHECKED, false), [](auto& I) { I.State = "cbOther"; }), 2},
        {"State wins over Checked",
         With(In(4, 0, false),
              [](auto& I) {
                  I.State = "cbUnchecked";
                  I.Checked = "True";
              }),
         1},
        {"Checked True", With(In(4, 0, false), [](auto& I) { I.Checked = "True"; }), 2},
        {"Checked False over a checked window",
         With(In(4, BST_CHECKED, false), [](auto& I) { I.Checked = "False"; }), 1},
        {"DataField after BM_SETCHECK 2",
         With(In(4, 0, false),
              [](auto& I) {
                  I.Checked = "False";
                  I.HasDataField = true;
                  I.SetCheck = 3;
              }),
         4},
        {"DataField after BM_SETCHECK 2, 12 cells",
         With(In(12, 0, false),
              [](auto& I) {
                  I.HasDataField = true;
                  I.SetCheck = 3;
              }),
         8},
        {"DataField after BM_SETCHECK 1",
         With(In(4, 0, false),
              [](auto& I) {
                  I.HasDataField = true;
                  I.SetCheck = 2;
              }),
         2},
        {"DataField never set keeps the rest",
         With(In(4, BST_CHECKED, false), [](auto& I) { I.HasDataField = true; }), 2},
        {"DataBinding shows unchecked",
         With(In(4, BST_CHECKED, false), [](auto& I) { I.HasDataBinding = true; }), 1},
        {"DataBinding disabled",
         With(In(4, BST_CHECKED, true), [](auto& I) { I.HasDataBinding = true; }), 3},
    };
    for (const TRow& R : Rows) EXPECT_EQ(CheckBoxCell(R.In), R.Cell) << R.Label;

    struct TRadioRow {
        int Frames;
        LRESULT Check;
        std::optional<std::string> Checked;
        bool Disabled;
        int Cell;
    };
    const TRadioRow Radio[] = {
        {4, 0, {}, false, 1},     {4, BST_CHECKED, {}, false, 2},
        {4, 0, {}, true, 3},      {4, BST_CHECKED, {}, true, 4},
        {8, 0, {}, false, 1},     {8, BST_CHECKED, {}, false, 5},
        {8, 0, {}, true, 4},      {8, BST_CHECKED, {}, true, 8},
        {4, 0, "True", false, 2}, {4, BST_CHECKED, "False", false, 1},
        {8, 0, "True", true, 8},
    };
    for (const TRadioRow& R : Radio)
        EXPECT_EQ(RadioButtonCell({R.Frames, R.Check, R.Checked, R.Disabled}), R.Cell)
            << R.Frames << " cells, check " << R.Check << ", disabled " << R.Disabled;

    // The same through real windows, read back from the pixels drawn.
    struct TWindowRow {
        int Frames;
        vcl::TCheckBoxState State;
        bool Disabled;
        int Cell;
    };
    const TWindowRow Windows[] = {
        {4, vcl::cbChecked, true, 4},    {4, vcl::cbGrayed, false, 4},
        {4, vcl::cbUnchecked, false, 1}, {12, vcl::cbChecked, true, 8},
        {12, vcl::cbGrayed, false, 9},   {12, vcl::cbGrayed, true, 12},
        {12, vcl::cbUnchecked, true, 4}, {12, vcl::cbChecked, false, 5},
    };
    for (const TWindowRow& R : Windows) {
        auto D = CodedSkin(R.Frames, 4);
        auto* C = Add<vcl::TCheckBox>(120, 21);
        C->SetState(R.State);
        C->SetEnabled(!R.Disabled);
        auto* S = new TSkinCheckBox(C);
        S->Init(nullptr, D.get(), nullptr, false);
        EXPECT_EQ(CellShown(Paint(C)), R.Cell)
            << R.Frames << " cells, state " << int(R.State) << ", disabled " << R.Disabled;
        delete C;
    }
    for (const int Frames : {4, 8})
        for (const bool Checked : {false, true})
            for (const bool Disabled : {false, true}) {
                auto D = CodedSkin(4, Frames);
                auto* C = Add<TPropCheck>(120, 21, true, false, false);
                C->FChecked = Checked;
                C->SetEnabled(!Disabled);
                auto* S = new TSkinRadioButton(C);
                S->Init(nullptr, D.get(), nullptr, false);
                EXPECT_EQ(CellShown(Paint(C)),
                          RadioButtonCell({Frames, 0, Checked ? "True" : "False", Disabled}))
                    << Frames << " " << Checked << " " << Disabled;
                delete C;
            }
}

TEST_F(CheckRadioSkinners, PropertiesOfOtherFamilies) {
    auto D = CodedSkin(4, 4);
    struct TRow {
        const char* Label;
        bool DataField, DataBinding, Checked;
        WPARAM SetCheck;
        int Cell;
    };
    const TRow Rows[] = {
        // "Checked" alone decides, whatever the window holds.
        {"Checked", false, false, true, 0, 2},
        {"Checked false over a checked window", false, false, false, 1, 1},
        // A data-aware box shows what it was last set to.
        {"DataField after BM_SETCHECK 2", true, false, false, 2, 4},
        {"DataField after BM_SETCHECK 1", true, false, false, 1, 2},
        {"DataBinding", false, true, true, 1, 1},
    };
    for (const TRow& R : Rows) {
        auto* C = Add<TPropCheck>(120, 21, false, R.DataField, R.DataBinding);
        C->FChecked = R.Checked;
        auto* S = new TSkinCheckBox(C);
        S->Init(nullptr, D.get(), nullptr, false);
        SendMessageW(C->Handle(), BM_SETCHECK, R.SetCheck, 0);
        EXPECT_EQ(S->checkstate, int(R.SetCheck) + 1) << R.Label;
        EXPECT_EQ(CellShown(Paint(C)), R.Cell) << R.Label;
        delete C;
    }
    // The toolkit's own check box: "State" decides.
    auto* C = Add<vcl::TCheckBox>(120, 21);
    auto* S = new TSkinCheckBox(C);
    S->Init(nullptr, D.get(), nullptr, false);
    C->SetState(vcl::cbGrayed);
    EXPECT_EQ(vcl::GetEnumPropByName(C, "State"), "cbGrayed");
    EXPECT_EQ(CellShown(Paint(C)), 4);
}

// --- Geometry ---------------------------------------------------------------------------

TEST_F(CheckRadioSkinners, LeftTextGeometry) {
    struct TRow {
        bool LeftText, Rtl, Radio;
        RECT Image, Text;
        UINT Flags;
    };
    const RECT Rc{0, 0, 100, 21};
    const TRow Rows[] = {
        {false, false, false, {0, 4, 13, 17}, {15, 0, 100, 21}, 0},
        {false, true, false, {0, 4, 13, 17}, {15, 0, 100, 21}, DT_RTLREADING},
        {true, false, false, {87, 4, 100, 17}, {0, 0, 85, 21}, 0},
        {true, true, false, {87, 4, 100, 17}, {0, 0, 85, 21}, DT_RTLREADING | DT_RIGHT},
        {true, false, true, {86, 4, 99, 17}, {0, 0, 84, 21}, 0},
        {false, false, true, {0, 4, 13, 17}, {15, 0, 100, 21}, 0},
    };
    auto Same = [](const RECT& A, const RECT& B) {
        return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
    };
    for (const TRow& R : Rows) {
        const TCheckLayout L = CheckBoxLayout(Rc, Box, Box, R.LeftText, R.Rtl, R.Radio);
        EXPECT_TRUE(Same(L.Image, R.Image)) << R.LeftText << R.Rtl << R.Radio;
        EXPECT_TRUE(Same(L.Text, R.Text)) << R.LeftText << R.Rtl << R.Radio;
        EXPECT_EQ(L.Flags, R.Flags) << R.LeftText << R.Rtl << R.Radio;
    }

    // Drawn: the box at the right edge, the caption left aligned in the
    // rest and clear of the box.
    auto D = CodedSkin(4, 4);
    auto* C = Add<vcl::TCheckBox>(100, 21);
    SetWindowLongW(C->Handle(), GWL_STYLE, GetWindowLongW(C->Handle(), GWL_STYLE) | BS_LEFTTEXT);
    auto* S = new TSkinCheckBox(C);
    S->Init(nullptr, D.get(), nullptr, false);
    const TBitmap Pic = Paint(C);
    EXPECT_EQ(CellShown(Pic, true), 1);
    EXPECT_EQ(CellOf(uint32_t(Pic.GetPixel(Pic.Width() - 1, 10))), 1);
    EXPECT_EQ(CellOf(uint32_t(Pic.GetPixel(86, 10))), 0);
    int InkLeft = Pic.Width(), InkRight = -1;
    for (int Y = 0; Y < Pic.Height(); ++Y)
        for (int X = 0; X < Pic.Width() - Box; ++X)
            if (uint32_t(Pic.GetPixel(X, Y)) != Face) {
                InkLeft = std::min(InkLeft, X);
                InkRight = std::max(InkRight, X);
            }
    EXPECT_LT(InkLeft, 4);
    EXPECT_LT(InkRight, 85);
    EXPECT_GE(InkRight, InkLeft);
}

// --- Message path -----------------------------------------------------------------------

TEST_F(CheckRadioSkinners, MessagePath) {
    auto D = CodedSkin(4, 4);
    auto* C = Add<TCountingCheckBox>(120, 21);
    auto* S = new TSkinCheckBox(C);
    S->Init(nullptr, D.get(), nullptr, false);
    EXPECT_EQ(S->kind, 1);
    EXPECT_FALSE(S->trans);
    EXPECT_EQ(C->Perform(SM_SKINQUERY, 0, 0), 1);

    // The skinner paints the whole control; the control's own painter
    // never runs.
    TBitmap Pic = Paint(C);
    EXPECT_EQ(C->Paints, 0);
    EXPECT_EQ(uint32_t(Pic.GetPixel(Pic.Width() - 1, 0)), Face);
    EXPECT_EQ(CellShown(Pic), 1);
    Pic = Paint(C, WM_PRINTCLIENT);
    EXPECT_EQ(C->Paints, 0);
    EXPECT_EQ(CellShown(Pic), 1);

    SendMessageW(C->Handle(), BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(S->checkstate, 2);
    EXPECT_EQ(CellShown(Paint(C)), 2);

    // Switched off, the control paints itself again.
    C->Perform(SM_SKINCONTROL, 0, 0);
    Paint(C);
    EXPECT_EQ(C->Paints, 1);
    C->Perform(SM_SKINCONTROL, 1, 0);

    // The focus rectangle only where the system draws none itself.
    C->SetFocus();
    ASSERT_EQ(GetFocus(), C->Handle());
    NotVersion6 = false;
    const TPicture Plain(Paint(C));
    NotVersion6 = true;
    const TPicture Focused(Paint(C));
    EXPECT_NE(skindrawtest::Diff(Focused, Plain), "");
    Form->SetFocus();
    EXPECT_EQ(skindrawtest::Diff(TPicture(Paint(C)), Plain), "");

    // Tag 5555: drawn over the parent's background.
    auto* T = Add<TCountingCheckBox>(120, 21);
    T->SetTag(5555);
    auto* ST = new TSkinCheckBox(T);
    ST->Init(nullptr, D.get(), nullptr, false);
    EXPECT_TRUE(ST->trans);
    TBitmap Back(T->Width(), T->Height());
    EXPECT_EQ(T->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(Back.Canvas().Handle()), 0), 1);
    EXPECT_EQ(uint32_t(Back.GetPixel(60, 2)), uint32_t(vcl::ColorToRGB(vcl::clRed)));

    // A skin without check image leaves the control its own look.
    auto Bare = CodedSkin(4, 4);
    Bare->Button->CheckMap = TBitmap();
    auto* P = Add<TCountingCheckBox>(120, 21);
    auto* SP = new TSkinCheckBox(P);
    SP->Init(nullptr, Bare.get(), nullptr, false);
    EXPECT_EQ(SP->kind, 0);
    Paint(P);
    EXPECT_EQ(P->Paints, 1);

    // Images that state no cell count are taken as one cell.
    auto Uncounted = CodedSkin(4, 4);
    Uncounted->Button->checkframe = 0;
    Uncounted->Button->radioframe = 0;
    for (const bool Checked : {false, true}) {
        auto* U = Add<TCountingCheckBox>(120, 21);
        U->SetChecked(Checked);
        (new TSkinCheckBox(U))->Init(nullptr, Uncounted.get(), nullptr, false);
        const TBitmap Pic = Paint(U);
        if (!Checked) {
            EXPECT_EQ(CellShown(Pic), 1);
        }
        auto* V = Add<TPropCheck>(120, 21, true, false, false);
        V->FChecked = Checked;
        (new TSkinRadioButton(V))->Init(nullptr, Uncounted.get(), nullptr, false);
        Paint(V);
    }

    // A radio button: the same path.
    auto* R = Add<TPropCheck>(120, 21, true, false, false);
    auto* SR = new TSkinRadioButton(R);
    SR->Init(nullptr, D.get(), nullptr, false);
    EXPECT_EQ(SR->kind, 1);
    EXPECT_EQ(R->Perform(SM_SKINQUERY, 0, 0), 1);
    R->FChecked = true;
    EXPECT_EQ(CellShown(Paint(R)), 2);
}

TEST_F(CheckRadioSkinners, BareWindowsKeepTheirOwnPainting) {
    // A check box without runtime control paints itself; the skin's box is
    // drawn over it afterwards.
    auto D = CodedSkin(4, 4);
    HWND W = CreateWindowExW(0, u"button", u"Mm", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 40,
                             120, 21, Form->Handle(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(W);
    auto* S = new TSkinCheckBox(Form.get());
    S->Inithwnd(W, D.get(), nullptr, nullptr);
    EXPECT_EQ(S->kind, 0);
    SendMessageW(W, BM_SETCHECK, BST_CHECKED, 0);
    TBitmap Pic(120, 21);
    SendMessageW(W, WM_PAINT, reinterpret_cast<WPARAM>(Pic.Canvas().Handle()), 0);
    EXPECT_EQ(CellShown(Pic), 2);
    delete S;
    DestroyWindow(W);
}

// --- Glyph strips -----------------------------------------------------------------------

TEST_F(CheckRadioSkinners, ObjImageStripsAndGiveBack) {
    auto Own = skintest::OwnSkinData();
    ASSERT_TRUE(Own->Button);
    auto Five = CodedSkin(5, 4);
    auto Two = CodedSkin(2, 4);

    // Strip cell (from 0) := image cell (from 1); 0: left as made.
    struct TRow {
        const char* Label;
        TSkinData* Skin;
        int Kind;
        std::vector<int> Cells;
    };
    const TRow Rows[] = {
        {"check box, own skin", Own.get(), 1, {1, 2, 0, 1, 2, 0, 3, 4, 0}},
        {"radio button, own skin", Own.get(), 2, {1, 2, 1, 2, 3, 4}},
        {"glyph property, own skin", Own.get(), 3, {1, 2, 0, 1, 2, 0}},
        {"check box, five cells", Five.get(), 1, {1, 2, 5, 1, 2, 5, 3, 4, 5}},
        {"glyph property, five cells", Five.get(), 3, {1, 2, 5, 1, 2, 5}},
        // Cells the image lacks are left as made, not read past its end.
        {"check box, two cells", Two.get(), 1, {1, 2, 0, 1, 2, 0, 0, 0, 0}},
    };
    for (const TRow& R : Rows) {
        SCOPED_TRACE(R.Label);
        TDataSkinButton& B = *R.Skin->Button;
        TBitmap& Image = R.Kind == 2 ? B.RadioMap : B.CheckMap;
        const int N = R.Kind == 2 ? B.radioframe : B.checkframe;
        const int W = Image.Width() / N, H = Image.Height();
        const TPicture Src(Image);
        TPicture Want(W * int(R.Cells.size()), H);
        const TPicture Blank(TBitmap(W * int(R.Cells.size()), H));
        for (size_t I = 0; I < R.Cells.size(); ++I)
            for (int Y = 0; Y < H; ++Y)
                for (int X = 0; X < W; ++X)
                    Want.At(int(I) * W + X, Y) = R.Cells[I] ? Src.At((R.Cells[I] - 1) * W + X, Y)
                                                            : Blank.At(int(I) * W + X, Y);

        if (R.Kind == 3) {
            auto* C = Add<TPropsCheck>(120, 21);
            auto* S = new TSkinObjImage(C);
            S->kind = 3;
            S->Init(nullptr, R.Skin, nullptr, true);
            const TPropertyBitmap& G = C->Props.Held;
            EXPECT_EQ(skindrawtest::Diff(TPicture(G.Bitmap), Want), "");
            EXPECT_EQ(uint32_t(G.TransparentColor), 0xFF00FFu);
            EXPECT_FALSE(G.Transparent);
            S->Unsubclass();
            EXPECT_TRUE(C->Props.Held.Bitmap.Empty());
            delete C;
        } else {
            auto* C = Add<TGlyphCheck>(120, 21);
            auto* S = new TSkinObjImage(C);
            S->kind = R.Kind;
            S->Init(nullptr, R.Skin, nullptr, true);
            // The control's window procedure is not taken.
            EXPECT_EQ(C->Perform(SM_SKINQUERY, 0, 0), 0);
            EXPECT_EQ(skindrawtest::Diff(TPicture(C->Glyphs.Bitmap), Want), "");
            EXPECT_EQ(C->Key, 0xFF00FF);
            EXPECT_EQ(C->Uses, "01");
            S->SkinChange();
            EXPECT_EQ(C->Uses, "0101");
            S->Unsubclass();
            EXPECT_FALSE(C->Use);
            delete C;
        }
    }

    // Without the property or without an image, nothing happens.
    auto* Plain = Add<TPropCheck>(120, 21, false, false, false);
    auto* S = new TSkinObjImage(Plain);
    S->kind = 1;
    S->Init(nullptr, Own.get(), nullptr, true);
    S->Unsubclass();
    auto NoImage = CodedSkin(4, 4);
    NoImage->Button->RadioMap = TBitmap();
    auto* G = Add<TGlyphCheck>(120, 21);
    auto* SG = new TSkinObjImage(G);
    SG->kind = 2;
    SG->Init(nullptr, NoImage.get(), nullptr, true);
    EXPECT_TRUE(G->Glyphs.Bitmap.Empty());
    EXPECT_EQ(G->Uses, "");
}

}  // namespace checkradiotest
}  // namespace velmo
