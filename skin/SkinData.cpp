#include "skin/SkinData.h"

#include "platform/ui/Window.h"
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Graphics.h"
#include "skin/SkinResources.h"

namespace velmo {

const std::vector<std::string>& SkinControlTypeNames() {
    static const std::vector<std::string> Names = {
        "xcMainMenu",   "xcPopupMenu",   "xcToolbar",  "xcButton",   "xcCheckBox",
        "xcRadioButton", "xcProgress",   "xcScrollbar", "xcEdit",    "xcCombo",
        "xcPanel",      "xcGroupBox",    "xcTab",      "xcSpin",     "xcTrackBar",
        "xcStatusBar",  "xcSpeedButton", "xcBitBtn",   "xcMenuItem", "xcSystemMenu",
        "xcFastReport", "xcSpare1",
    };
    return Names;
}

const std::vector<std::string>& SkinOptionNames() {
    static const std::vector<std::string> Names = {
        "xoPreview",     "xoToolbarBK",     "xoCaptionButtonHint", "xoMDIChildBorder",
        "xoMDIScrollbar", "xoMenuBG",       "xoNoFocusRect",       "xoToolbarButton",
        "xoTransparent", "xoSpare1",        "xoSpare2",            "xoSpare3",
    };
    return Names;
}

const std::vector<std::string>& SkinFormTypeNames() {
    static const std::vector<std::string> Names = {"sfMainform", "sfOnlyThisForm", "sfDialog",
                                                   "sfDLL"};
    return Names;
}

const std::vector<std::u16string>& BuiltInClassMap() {
    static const std::vector<std::u16string> Map = [] {
        struct TKind {
            const char16_t* Kind;
            std::vector<const char16_t*> Classes;
        };
        // The scroll-bar kind is split so that the list opens with its first
        // entry and the two picture-button kinds.
        const std::vector<TKind> Kinds = {
            {u"scrollbar", {u"TCategoryButtons"}},
            {u"pngspeedbutton", {u"TPngSpeedbutton"}},
            {u"pngbitbtn", {u"TPngBitBtn"}},
            {u"scrollbar",
             {u"TVirtualStringTree", u"TVirtualDrawTree", u"TAdvPanelGroup", u"THTMLViewer",
              u"TDBCtrlGrid", u"TImageEnMView", u"TImageEnView", u"TAdvMemo", u"TDBAdvMemo"}},
            {u"button", {u"TRzButton"}},
            {u"menubtn", {u"TRzMenuButton"}},
            {u"panel",
             {u"TTBXDockablePanel", u"TControlBar", u"TTBDock", u"TTBToolbar", u"TRzGroup",
              u"TLMDCalculator", u"TLMDGROUPBOX", u"TLMDSIMPLEPANEL", u"TLMDDBCalendar",
              u"TLMDButtonPanel", u"TLMDLMDCalculator", u"TLMDHeaderPanel",
              u"TLMDTechnicalLine", u"TLMDLMDClock", u"TLMDTrackbar"}},
            {u"combobox",
             {u"TComboboxex",           u"TcxDBLookupComboBox",   u"TcxDBComboBox",
              u"TcxDBDateEdit",         u"TcxDBImageComboBox",    u"TcxDBCalcEdit",
              u"TcxDBBlobEdit",         u"TcxDBPopupEdit",        u"TcxDBFontNameComboBox",
              u"TcxDBShellComboBox",    u"TRxLookupEdit",         u"TRxDBLookupCombo",
              u"TRzDateTimeEdit",       u"TRzColorEdit",          u"TRzDateTimePicker",
              u"TRzDBDateTimeEdit",     u"TRzDbColorEdit",        u"TRzDBDateTimePicker",
              u"TLMDListCombobox",      u"TLMDCheckListCombobox", u"TLMDHeaderListCombobox",
              u"TLMDImageCombobox",     u"TLMDColorCombobox",     u"TLMDFontCombobox",
              u"TLMDFontSizeCombobox",  u"TLMDPrinterCombobox",   u"TLMDDriveCombobox",
              u"TLMDCalculatorComboBox", u"TLMDTrackBarComboBox", u"TLMDCalendarComboBox",
              u"TLMDTreeComboBox",      u"TDBLookupCombobox",     u"TWWDBCombobox",
              u"TWWDBLookupCombo",      u"TWWKeyCombo",           u"TWWTempKeyCombo",
              u"TWWDBDateTimePicker"}},
            {u"speedbutton", {u"TRxSpeedButton", u"TfrSpeedButton", u"TfrTBButton"}},
            {u"bitbtn", {u"TRzBitbtn", u"TLMDButton", u"TcxButton"}},
            {u"checkgroup", {u"TRzCheckGroup", u"TLMDCheckGroup", u"TLMDDBCheckGroup"}},
            {u"radiogroup",
             {u"TRzRadioGroup", u"TRzDBRadioGroup", u"TLMDRADIOGROUP", u"TLMDDBRADIOGROUP",
              u"TWWRADIOGROUP", u"TcxDBRadioGroup", u"TcxRadioGroup"}},
            {u"radiobutton", {u"TRzDBRadioButton", u"TLMDRadiobutton"}},
            {u"groupbox", {u"TLMDGroupBox", u"TcxGroupbox"}},
            {u"checkbox", {u"TDBCheckboxEh", u"TLMDCHECKBOX", u"TLMDDBCHECKBOX"}},
            {u"edit",
             {u"TRzButtonEdit",      u"TLMDCalculatorEdit", u"TLMDEDIT",
              u"TLMDMASKEDIT",       u"TLMDBROWSEEDIT",     u"TLMDEXTSPINEDIT",
              u"TLMDCALENDAREDIT",   u"TLMDFILEOPENEDIT",   u"TLMDFILESAVEEDIT",
              u"TLMDCOLOREDIT",      u"TLMDDBEDIT",         u"TLMDDBMASKEDIT",
              u"TLMDDBEXTSPINEDIT",  u"TLMDDBSPINEDIT",     u"TLMDDBEDITDBLookup",
              u"TLMDEDITDBLookup",   u"TWWDBEDIT",          u"TOVCPICTUREFIELD",
              u"TOVCDBPICTUREFIELD", u"TOVCSLIDEREDIT",     u"TOVCDBSLIDEREDIT",
              u"TOVCSIMPLEFIELD",    u"TOVCDBSIMPLEFIELD",  u"TO32DBFLEXEDIT",
              u"TOVCNUMERICFIELD",   u"TOVCDBNUMERICFIELD"}},
        };
        std::vector<std::u16string> Lines;
        for (const TKind& K : Kinds)
            for (const char16_t* C : K.Classes) Lines.push_back(std::u16string(C) + u"=" + K.Kind);
        return Lines;
    }();
    return Map;
}

// --- Image objects -------------------------------------------------------------

TDataSkinObject::TDataSkinObject(const std::u16string& AIDName) : IDName(AIDName) {}

TDataSkinObject::~TDataSkinObject() = default;

// --- Parsed skin -----------------------------------------------------------------

TSkinContent::TSkinContent() {
    Button = std::make_unique<TDataSkinButton>(u"Buttons");
    border[1] = std::make_unique<TDataSkinBorder>(u"Left");
    border[2] = std::make_unique<TDataSkinBorder>(u"Right");
    border[3] = std::make_unique<TDataSkinBorder>(u"Top");
    border[4] = std::make_unique<TDataSkinBorder>(u"Bottom");
    Title = std::make_unique<TDataSkinTitle>(u"Title");
    cxMax = GetSystemMetrics(SM_CXMAXIMIZED);
    cyMax = GetSystemMetrics(SM_CYMAXIMIZED);
}

TSkinContent::~TSkinContent() {
    if (BGBrush) DeleteObject(BGBrush);
}

bool TSkinContent::GetPrecolor(uint32_t& acolor, int n) const {
    if (n < 0 || size_t(n) >= ColorPreset.size()) return false;
    acolor = ColorPreset[size_t(n)];
    return true;
}

uint32_t TSkinContent::GetCaptionColor() const {
    const TDataSkinBorder* Top = border[3].get();
    if (Top && !Top->Map.Empty()) {
        const TColor C =
            Top->Map.GetPixel(Top->Map.Width() / 3, (Top->Map.Height() / Top->Frames()) / 3);
        return uint32_t(C);
    }
    return Colors[3];
}

std::u16string TSkinContent::GetFileName(const std::u16string& s) {
    const size_t Dot = s.find(u'.');
    if (Dot == std::u16string::npos) return {};
    return s.substr(0, Dot);
}

// --- Component -------------------------------------------------------------------

TSkinData::TSkinData(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {
    FSkinControls = TSkinControlTypes::All();
    FSkinControls.Exclude(xcMenuItem);
    FSkinControls.Exclude(xcFastReport);
    fSkinOptions = {xoPreview, xoToolbarBK, xoCaptionButtonHint};
    fversion = u"5.40.07.15";
    data = std::make_unique<TMemoryStream>();
    f3rdControls = BuiltInClassMap();
    bmpmenu = std::make_unique<vcl::TImageList>(nullptr);
    bmpmenu->SetWidth(16);
    bmpmenu->SetHeight(16);
    // Glyphs drawn black on white; white is left out when they are drawn.
    TBitmap Glyphs;
    if (LoadFromResourceName(Glyphs, "DIRIVEDAVIR")) {
        for (int I = 0; I < 4; ++I) {
            TBitmap Cell(16, 16, pf24bit);
            for (int Y = 0; Y < 16; ++Y)
                for (int X = 0; X < 16; ++X) {
                    const TColor C = Glyphs.GetPixel(16 * I + X, Y);
                    Cell.SetPixel(X, Y, C < 0 ? clWhite : C);
                }
            bmpmenu->Add(Cell, &Cell);
        }
    }
    fhintwindow = std::make_unique<vcl::THintWindow>(nullptr);
}

TSkinData::~TSkinData() {
    MarkDestroying();
}

std::u16string TSkinData::Skin3rdText() const {
    std::u16string Text;
    for (const std::u16string& L : f3rdControls) Text += L + u"\r\n";
    return Text;
}

void TSkinData::SetSkin3rdText(const std::u16string& V) {
    std::vector<std::u16string> Lines;
    size_t Start = 0;
    while (Start < V.size()) {
        size_t End = V.find_first_of(u"\r\n", Start);
        if (End == std::u16string::npos) End = V.size();
        Lines.push_back(V.substr(Start, End - Start));
        Start = End;
        if (Start < V.size() && V[Start] == u'\r') ++Start;
        if (Start < V.size() && V[Start] == u'\n') ++Start;
    }
    f3rdControls = std::move(Lines);
}

std::u16string TSkinData::SkinStore() const {
    // Design time never happens in the program, so the data is never shown
    // as present.
    return u"(none)";
}

void TSkinData::ListProperties(vcl::TPropList& Out) const {
    using namespace vcl;
    static const std::vector<TPropInfo> Props = {
        BoolProp<TSkinData>("Active", &TSkinData::Active, &TSkinData::SetActive),
        IntProp<TSkinData, int>("DisableTag", &TSkinData::DisableTag, &TSkinData::SetDisableTag),
        StrProp<TSkinData>("Skin3rd", &TSkinData::Skin3rdText, &TSkinData::SetSkin3rdText),
        StrProp<TSkinData>("SkinFile", &TSkinData::SkinFile, &TSkinData::LoadFromFile),
        StrProp<TSkinData>("SkinStore", &TSkinData::SkinStore, &TSkinData::SetSkinStore),
        EnumProp<TSkinData, TSkinFormType>("SkinFormtype", SkinFormTypeNames(),
                                           &TSkinData::SkinFormtype,
                                           &TSkinData::SetSkinFormtype),
        StrProp<TSkinData>("Version", &TSkinData::Version, &TSkinData::SetVersion),
        BoolProp<TSkinData>("MenuUpdate", &TSkinData::MenuUpdate, &TSkinData::SetMenuUpdate),
        BoolProp<TSkinData>("MenuMerge", &TSkinData::MenuMerge, &TSkinData::SetMenuMerge),
    };
    TComponent::ListProperties(Out);
    for (const auto& P : Props) Out.push_back(&P);
}

}  // namespace velmo
