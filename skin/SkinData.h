// The skin data: the images cut from a skin archive with the numbers that
// say how each is sliced, tiled and keyed, their state-cell counts, the
// colour scheme, and the component that holds one skin and the options of
// what it skins. Every painter of the skinning layer reads from here.
//
// Colour values are 32-bit: red in bits 0-7, green 8-15, blue 16-23; a top
// byte of 0xFF names a system colour by its low byte (resolved with
// GetSysColor by the painters).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Graphics.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/components/Classes.h"
#include "skin/SkinArchive.h"
#include "skin/SkinIni.h"

namespace velmo {

namespace vcl {
class TControl;
class TCustomForm;
class TFont;
class THintWindow;
class TImageList;
}  // namespace vcl

class TSkinStore;
class TSkinData;

// --- Enumerations and their sets ---------------------------------------------

// Control kinds that may be skinned. xcSpare1 completes the set to its
// stored size; nothing tests it.
enum TSkinControlType : uint8_t {
    xcMainMenu,
    xcPopupMenu,
    xcToolbar,
    xcButton,
    xcCheckBox,
    xcRadioButton,
    xcProgress,
    xcScrollbar,
    xcEdit,
    xcCombo,
    xcPanel,
    xcGroupBox,
    xcTab,
    xcSpin,
    xcTrackBar,
    xcStatusBar,
    xcSpeedButton,
    xcBitBtn,
    xcMenuItem,
    xcSystemMenu,
    xcFastReport,
    xcSpare1,
};
inline constexpr int SkinControlTypeCount = 22;

// Skinning options. xoSpare1..3 complete the set to its stored size.
enum TSkinOption : uint8_t {
    xoPreview,
    xoToolbarBK,
    xoCaptionButtonHint,
    xoMDIChildBorder,
    xoMDIScrollbar,
    xoMenuBG,
    xoNoFocusRect,
    xoToolbarButton,
    xoTransparent,
    xoSpare1,
    xoSpare2,
    xoSpare3,
};
inline constexpr int SkinOptionCount = 12;

// Container kinds whose children are skinned; all are on by default and
// nothing reads one kind alone.
enum TWinContainer : uint8_t {
    wcContainer1,
    wcContainer2,
    wcContainer3,
    wcContainer4,
    wcContainer5,
    wcContainer6,
    wcContainer7,
    wcContainer8,
    wcContainer9,
    wcContainer10,
};
inline constexpr int WinContainerCount = 10;

enum TSkinFormType : uint8_t { sfMainform, sfOnlyThisForm, sfDialog, sfDLL };

// A set of the first N members of enumeration E, one bit per member.
template <class E, int N, class Bits>
class TSkinSet {
public:
    static_assert(N <= int(sizeof(Bits) * 8));
    constexpr TSkinSet() = default;
    constexpr TSkinSet(std::initializer_list<E> Members) {
        for (E M : Members) Include(M);
    }
    static constexpr TSkinSet All() {
        TSkinSet S;
        S.FBits = Bits((uint64_t(1) << N) - 1);
        return S;
    }
    static constexpr TSkinSet FromBits(uint64_t B) {
        TSkinSet S;
        S.FBits = Bits(B & ((uint64_t(1) << N) - 1));
        return S;
    }
    constexpr bool Contains(E M) const { return int(M) < N && (FBits >> int(M)) & 1; }
    constexpr void Include(E M) {
        if (int(M) < N) FBits = Bits(FBits | (Bits(1) << int(M)));
    }
    constexpr void Exclude(E M) {
        if (int(M) < N) FBits = Bits(FBits & ~(Bits(1) << int(M)));
    }
    constexpr Bits ToBits() const { return FBits; }
    constexpr bool operator==(const TSkinSet&) const = default;

private:
    Bits FBits = 0;
};

using TSkinControlTypes = TSkinSet<TSkinControlType, SkinControlTypeCount, uint32_t>;
using TSkinOptions = TSkinSet<TSkinOption, SkinOptionCount, uint16_t>;
using TWinContainers = TSkinSet<TWinContainer, WinContainerCount, uint16_t>;

// Member names by value, as the published properties write them.
const std::vector<std::string>& SkinControlTypeNames();
const std::vector<std::string>& SkinOptionNames();
const std::vector<std::string>& SkinFormTypeNames();

// --- Image objects -------------------------------------------------------------

// One skin image and how it is drawn.
class TDataSkinObject : public vcl::TObject {
public:
    explicit TDataSkinObject(const std::u16string& AIDName);
    ~TDataSkinObject() override;
    const char* ClassName() const override { return "TDataSkinObject"; }

    // Nine-grid images: Left = LeftWidth, Top = TopHeight, Right =
    // RightWidth, Bottom = BottomHeight. Other objects give it their own
    // meaning (see the readers).
    RECT r{};
    TBitmap Map;
    // Non-zero: magenta pixels (255, 0, 255) are transparent.
    int32_t trans = 0;
    // Middle parts of a nine-grid: 0 stretched, 1 tiled. The four frame
    // parts keep their "Stretch" value here (1 = stretched).
    int32_t Tile = 0;
    std::u16string IDName;
    // State cells in Map, side by side unless the painter says otherwise.
    int32_t frame = 0;
    int32_t style = 0;
    int32_t Normalcolor = 0, Overcolor = 0, Downcolor = 0;
    // Text colours of the normal, mouse-over and pressed states.
    uint32_t Normalcolor2 = 0, Overcolor2 = 0, Downcolor2 = 0;

    // The frame count to divide by: a count below 1 is taken as 1.
    int Frames() const { return frame > 0 ? frame : 1; }
};

class TDataSkinBorder : public TDataSkinObject {
public:
    using TDataSkinObject::TDataSkinObject;
    const char* ClassName() const override { return "TDataSkinBorder"; }
    TBitmap MaskMap;
};

class TDataSkinTitle : public TDataSkinObject {
public:
    using TDataSkinObject::TDataSkinObject;
    const char* ClassName() const override { return "TDataSkinTitle"; }
    int32_t Aligment = 0, BackGround = 0, FontHeight = 0, backleft = 0, backright = 0;
    uint32_t activetext = 0, inactivetext = 0;
};

class TDataSkinButton : public TDataSkinObject {
public:
    using TDataSkinObject::TDataSkinObject;
    const char* ClassName() const override { return "TDataSkinButton"; }
    TBitmap CheckMap, RadioMap;
    int32_t radioframe = 0, checkframe = 0;
    bool newnormal = false, newover = false, newdown = false;
};

class TDataSkinSysButton : public TDataSkinObject {
public:
    using TDataSkinObject::TDataSkinObject;
    const char* ClassName() const override { return "TDataSkinSysButton"; }
    int32_t Action = 0, Align = 0, XCoord = 0, YCoord = 0, CombineOp = 0, Visibility = 0,
            Visibility1 = 0;
};

class TDataSkinBoxLabel : public TDataSkinObject {
public:
    using TDataSkinObject::TDataSkinObject;
    const char* ClassName() const override { return "TDataSkinBoxLabel"; }
    int32_t LeftShift = 0, RightShift = 0, Alignment = 0;
};

// Colour scheme entries, by index.
using TShemeColors = std::array<uint32_t, 20>;

// "Skin gave no colour" in Title.activetext and Title.inactivetext.
inline constexpr uint32_t NoTitleColor = 0x1FFFFFFF;
// A system colour value of index I.
constexpr uint32_t SysColorValue(int I) { return 0xFF000000u | uint32_t(I & 0xFF); }

// The built-in class map: class name "=" skinner kind, one per line.
const std::vector<std::u16string>& BuiltInClassMap();

// --- The parsed skin -------------------------------------------------------------

// The images, numbers and colours of one skin and the parse that fills
// them from an unpacked archive and its INI. The component below adds the
// streaming, the options and the services; the parse needs none of them.
class TSkinContent {
public:
    TSkinContent();
    virtual ~TSkinContent();
    TSkinContent(const TSkinContent&) = delete;
    TSkinContent& operator=(const TSkinContent&) = delete;

    // The whole parse from reader and ini (both set by the caller); ends
    // with Empty False.
    void ReadSkin();

    // ColorPreset[n] into acolor and True when n is in range, else False
    // with acolor unchanged.
    bool GetPrecolor(uint32_t& acolor, int n) const;
    // The top frame's colour one third in (frame 0 counts as 1), else
    // Colors[3].
    uint32_t GetCaptionColor() const;
    // The text of s before its first "."; empty without one.
    static std::u16string GetFileName(const std::u16string& s);

    // --- Colour text -------------------------------------------------
    static uint32_t StrToColor(std::u16string_view text);
    static uint32_t ReadColor(const std::u16string& text, uint32_t Default);
    void ReadRGB(const std::u16string& section, const std::u16string& key, uint32_t& colour);

    // --- Readers ---------------------------------------------------------
    // Loads archive member fname into bmp, or clears bmp (empty name,
    // extension other than ".bmp", no such member, no bytes).
    void Readbmp(TBitmap& bmp, const std::u16string& fname);
    void ReadObject(std::unique_ptr<TDataSkinObject>& obj, const std::u16string& section);
    void ReadBorderObject(std::unique_ptr<TDataSkinBorder>& obj, const std::u16string& section,
                          const std::u16string& maskkey);
    void ReadBitmapObject(std::unique_ptr<TDataSkinBorder>& obj, const std::u16string& section);
    void ReadBoxLabel(std::unique_ptr<TDataSkinBoxLabel>& obj, const std::u16string& section);
    void ReadBorders();
    void ReadTitle();
    void ReadMenubar();
    void ReadButtons();
    void ReadSysButtons();
    void ReadMDIButtons(int n);
    void ReadColors();
    uint32_t ReadSchemeColor(int i, const std::u16string& key, uint32_t Default);
    void LoadResObject(std::unique_ptr<TDataSkinObject>& obj, const std::u16string& name);

    // --- Derived images ----------------------------------------------
    void SetFrames();
    void MakeComboBorder();
    void MakeComboArrow();
    void MakeToolbarBG();

    // --- Fields ------------------------------------------------------------
    // The skin's INI, archive reader and member scratch stream, while a
    // skin is parsed.
    std::unique_ptr<TQuickIni> ini;
    std::unique_ptr<TMemoryStream> ms;
    std::unique_ptr<TSkinReader> reader;
    uint32_t fMenuSideBar = 0;
    // True until a parse has completed.
    bool Empty = true;
    TShemeColors Colors{};
    std::array<bool, 20> hasColors{};
    // The skin's numbered colour sections.
    std::vector<uint32_t> ColorPreset;
    // The application's small icon, 24 bits per pixel.
    TBitmap SysIcon;
    std::unique_ptr<TDataSkinTitle> Title;
    std::vector<std::unique_ptr<TDataSkinSysButton>> SysBtn;
    std::unique_ptr<TDataSkinButton> Button;
    std::unique_ptr<TDataSkinBorder> tab, HSpin, VSpin;
    std::unique_ptr<TDataSkinObject> Comboxborder, ExtraImages;
    std::unique_ptr<TDataSkinBorder> combox;
    std::unique_ptr<TDataSkinObject> comboxarrow, Box, Toolbar, Toolbarbtn;
    std::unique_ptr<TDataSkinBorder> progress;
    std::unique_ptr<TDataSkinObject> progresschunk;
    std::unique_ptr<TDataSkinBoxLabel> boxlabel;
    std::unique_ptr<TDataSkinObject> StatusBar, TabSheet, Header, Menubar, MenuItem, MenuitemBG,
        SArrow, HBar, VBar, HSlider, VSlider, TrackHorz, TrackVert, TrackBar, TrackBarVert,
        TrackLeft, Trackright, Tracktop, Trackbottom, MinCaption;
    // The window frame: 1 left, 2 right, 3 top, 4 bottom (entry 0 unused).
    std::array<std::unique_ptr<TDataSkinBorder>, 5> border;
    std::vector<std::u16string> sectionlist;
    // The skin's "Customcolors".
    std::array<uint32_t, 10> PresetColors{};
    // Solid brush of Colors[3].
    HBRUSH BGBrush = nullptr;
    // Menu-bar buttons follow menu changes.
    bool MenuMsg = true;
    std::u16string SkinName;
    // Receives debug lines when set.
    std::vector<std::u16string>* DebugList = nullptr;
    int32_t cxMax = 0, cyMax = 0;
    HWND formhwnd = nullptr;
    // Milliseconds the mouse has rested on a caption button.
    int32_t hintcount = 0;
};

// --- The skin component -------------------------------------------------------------

using TOnFormSkin =
    std::function<void(vcl::TObject* Sender, const std::u16string& aName, bool& DoSkin)>;
using TOnSkinForm =
    std::function<void(vcl::TObject* Sender, HWND ahwnd, const std::u16string& aName)>;
using TOnSkinControl = std::function<void(
    vcl::TComponent* Sender, TSkinData* SkinData, vcl::TControl* Form, vcl::TControl* Control,
    const std::u16string& ControlClass, vcl::TComponent*& SkinnedControl)>;

class TSkinData : public vcl::TComponent, public TSkinContent {
public:
    explicit TSkinData(vcl::TComponent* AOwner);
    ~TSkinData() override;
    const char* ClassName() const override { return "TSkinData"; }
    void ListProperties(vcl::TPropList& Out) const override;

    // --- Loading and switching (the component's own unit) ---------------
    bool LoadSkin();
    void Loaded() override;
    void SetActive(bool Value);
    void LoadFromFile(const std::u16string& value);
    void LoadFromStream(TStream& Stream);
    void LoadFromCollection(TSkinStore* astore, int aindex);
    void SkinChanged();
    void DefineProperties(vcl::TFiler& Filer) override;
    void ReadSkinStream(vcl::TByteReader& Stream);
    void WriteSkinStream(TStream& Stream);

    // --- Services --------------------------------------------------------------
    void Install();
    void Uninstall();
    void ChangeForm(vcl::TCustomForm* aform);
    void SkinForm(HWND ahwnd);
    void EnableSkin(bool b);
    void InstallThread(uint32_t aThreadID);
    void UnInstallThread(uint32_t aThreadID);
    void AddNestForm(vcl::TCustomForm* fParent, vcl::TCustomForm* fNested);
    void UpdateSkinControl(vcl::TCustomForm* fParent, vcl::TComponent* acontrol);
    void DeleteGraphicControl(vcl::TCustomForm* fParent, vcl::TComponent* acontrol);
    void UpdateMenu(vcl::TCustomForm* fParent);
    void UpdateMainMenu(bool done);
    void DoFormSkin(HWND ahwnd, const std::u16string& aname, bool& Doskin);
    void DoSkinChanged();
    void DoDebug(const std::u16string& s);
    void ActivateHint(const RECT& aRect, const std::u16string& AHint);
    bool IsHint() const;
    void HideHint();
    void ChangeProperty(vcl::TComponent* control, const std::string& aprop,
                        const std::string& value);
    void GetAppIcon();
    void GetCaptionFont();
    bool GetScrollBarInfo(HWND hwnd, LONG idObject, SCROLLBARINFO& psbi);

    // --- Published properties ----------------------------------------------
    bool Active() const { return factive; }
    int DisableTag() const { return fdisableTag; }
    void SetDisableTag(int V) { fdisableTag = V; }
    TSkinControlTypes SkinControls() const { return FSkinControls; }
    void SetSkinControls(TSkinControlTypes V) { FSkinControls = V; }
    TSkinOptions Options() const { return fSkinOptions; }
    void SetOptions(TSkinOptions V) { fSkinOptions = V; }
    const std::vector<std::u16string>& Skin3rd() const { return f3rdControls; }
    void SetSkin3rd(const std::vector<std::u16string>& V) { f3rdControls = V; }
    // The class map as text, one line per entry.
    std::u16string Skin3rdText() const;
    void SetSkin3rdText(const std::u16string& V);
    std::u16string SkinFile() const { return fskinfile; }
    // "(Good)" while designing with skin data present, else "(none)".
    std::u16string SkinStore() const;
    void SetSkinStore(const std::u16string&) {}
    TSkinFormType SkinFormtype() const { return ftype; }
    void SetSkinFormtype(TSkinFormType V) { ftype = V; }
    std::u16string Version() const { return fversion; }
    void SetVersion(const std::u16string&) {}
    bool MenuUpdate() const { return fmenuauto; }
    void SetMenuUpdate(bool V) { fmenuauto = V; }
    bool MenuMerge() const { return fmenumerge; }
    void SetMenuMerge(bool V) { fmenumerge = V; }

    // --- Fields ----------------------------------------------------------------
    std::u16string fskinfile;
    bool factive = false;
    int32_t fdisableTag = 99;
    TWinContainers FContainers = TWinContainers::All();
    TSkinControlTypes FSkinControls;
    TSkinOptions fSkinOptions;
    TSkinFormType ftype = sfMainform;
    TOnFormSkin fOnFormSkin;
    TOnSkinForm fOnBeforeSkinForm, fOnAfterSkinForm;
    vcl::TNotifyEvent fOnSkinChanged;
    TOnSkinControl FOnSkinControl;
    bool FInDLL = false;
    std::vector<std::u16string> f3rdControls;
    bool fmenuauto = true;
    std::u16string fversion;
    bool fmenumerge = false;
    std::unique_ptr<vcl::THintWindow> fhintwindow;
    bool hashint = false;
    // The packed skin as streamed.
    std::unique_ptr<TMemoryStream> data;
    // Four 16 x 16 caption-menu glyphs: restore, maximise, minimise, close.
    std::unique_ptr<vcl::TImageList> bmpmenu;
    std::unique_ptr<vcl::TFont> CaptionFont;
};

}  // namespace velmo
