// The skin's objects, names and built-in tables, and what of the
// parsed skin needs no component.
#include "platform/ui/Window.h"
#include "skin/SkinData.h"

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

}  // namespace velmo
