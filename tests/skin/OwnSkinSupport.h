// Our own skin as the build made it: the generator's path, its members read
// back from an archive, and the geometry its INI states for each image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/files/Stream.h"
#include "platform/gdi/Bitmap.h"
#include "skin/SkinArchive.h"
#include "skin/SkinData.h"
#include "skin/SkinIni.h"

namespace velmo::skintest {

inline std::u16string U16(const std::string& S) { return std::u16string(S.begin(), S.end()); }
inline std::string U8(const std::u16string& S) {
    std::string Out;
    for (char16_t C : S) Out.push_back(char(C));
    return Out;
}

// Every member of a packed archive by its (lower-cased) name; empty when
// the archive is refused.
inline std::map<std::string, std::string> ArchiveMembers(std::span<const uint8_t> Packed) {
    std::map<std::string, std::string> Out;
    TMemoryStream In;
    In.WriteBuffer(Packed.data(), int64_t(Packed.size()));
    TSkinReader Reader;
    if (!Reader.Loadfromstream(In)) return Out;
    for (const std::u16string& Name : Reader.Dir) {
        TMemoryStream M;
        Reader.readfile(Name, M);
        Out.emplace(U8(Name), M.Bytes());
    }
    return Out;
}

// Where an image's frame count comes from: a fixed count or a key of the
// section (with its default).
struct TFrames {
    int Fixed = 0;
    const char* Key = nullptr;
    int Default = 1;
};

// One image of the skin as the parse reads it: section, image key, frame
// count, frame direction and the keys of the margins (null: none).
struct TImageGeometry {
    const char* Section;
    const char* ImageKey;
    TFrames Frames;
    bool Vertical;
    const char* Left;
    const char* Top;
    const char* Right;
    const char* Bottom;
};

// Every object the skin must define (the track grooves are the program's
// own), followed by what the parse derives the caption buttons from.
inline const std::vector<TImageGeometry>& SkinImageTable() {
    static const char *L = "LeftWidth", *T = "TopHeight", *R = "RightWidth", *B = "BottomHeight";
    static const std::vector<TImageGeometry> Table = {
        {"Personality", "Top", {0, "TopFrame", 1}, true, "TopTopHeight", nullptr, "TopBotHeight", nullptr},
        {"Personality", "Bottom", {0, "BottomFrame", 1}, true, "BottomTopHeight", nullptr, "BottomBotHeight",
         nullptr},
        {"Personality", "Left", {0, "LeftFrame", 1}, false, nullptr, "LeftTopHeight", nullptr, "LeftBotHeight"},
        {"Personality", "Right", {0, "RightFrame", 1}, false, nullptr, "RightTopHeight", nullptr,
         "RightBotHeight"},
        {"Personality", "TextBack", {2}, true, "TXTBackleft", nullptr, "TXTBackRight", nullptr},
        {"Personality", "menuBar", {2}, true, "TileLeftMenu", nullptr, "TileRightMenu", nullptr},
        {"Buttons", "Bitmap", {5}, false, L, T, R, B},
        {"Buttons", "CheckButton", {0, "CheckButtonFrame", 4}, false, nullptr, nullptr, nullptr, nullptr},
        {"Buttons", "RadioButton", {0, "RadioButtonFrame", 4}, false, nullptr, nullptr, nullptr, nullptr},
        {"Progress", "Bitmap", {2}, false, L, T, R, B},
        {"Progress.Chunk", "Image", {0, "Frame", 1}, false, L, T, R, B},
        {"GroupBoxEdge", "Image", {2}, false, L, T, R, B},
        {"GroupBox", "Image", {1}, false, L, T, R, B},
        {"Tabs", "Image", {5}, false, L, T, R, B},
        {"Tabs", "Border", {1}, false, nullptr, nullptr, nullptr, nullptr},
        {"StatusBarEdges", "Image", {3}, false, L, T, R, B},
        {"Tab.Pane", "Image", {1}, false, L, T, R, B},
        {"ToolBars", "Image", {5}, false, L, T, R, B},
        {"ComboButton", "Image", {4}, false, L, T, R, B},
        {"SunkEdge", "Image", {4}, false, L, T, R, B},
        {"ExtraImages", "Image", {5}, false, L, T, R, B},
        {"Headerbar", "Image", {0, "Frame", 5}, false, L, T, R, B},
        {"MenuItem", "Image", {5}, false, L, T, R, B},
        {"MenuBackground", "Image", {1}, false, L, T, R, B},
        {"Scrollbar", "Image", {23}, false, L, T, R, B},
        {"HorzScroll", "Image", {4}, false, L, T, R, B},
        {"VertScroll", "Image", {4}, false, L, T, R, B},
        {"HorzScrollThumb", "Image", {0, "FrameCount", 3}, false, L, T, R, B},
        {"VertScrollThumb", "Image", {0, "FrameCount", 3}, false, L, T, R, B},
        {"Trackbar.ThumbHorz", "Image", {5}, false, L, T, R, B},
        {"Trackbar.ThumbVert", "Image", {5}, false, L, T, R, B},
        {"Trackbar.ThumbLeft", "Image", {5}, false, L, T, R, B},
        {"Trackbar.ThumbRight", "Image", {5}, false, L, T, R, B},
        {"Trackbar.ThumbUp", "Image", {5}, false, L, T, R, B},
        {"Trackbar.ThumbDown", "Image", {5}, false, L, T, R, B},
        {"UpDown.Horz", "Image", {8}, false, L, T, R, B},
        {"UpDown.Horz", "GlyphImage", {8}, false, nullptr, nullptr, nullptr, nullptr},
        {"UpDown.Vert", "Image", {8}, false, L, T, R, B},
        {"UpDown.Vert", "GlyphImage", {8}, false, nullptr, nullptr, nullptr, nullptr},
        // The menu-bar buttons of a maximised child: three buttons of four.
        {"MDICONTROLS", "Image", {12}, false, nullptr, nullptr, nullptr, nullptr},
    };
    return Table;
}

// What is wrong with the skin whose INI text and members are given: a
// missing section, key or member, an image that is no 24-bit BMP, a size
// that does not divide by its frame count, margins that do not fit a frame,
// missing colours, fonts or caption buttons. Empty when nothing is.
inline std::vector<std::string> SkinGeometryFaults(const std::string& IniText,
                                                   const std::map<std::string, std::string>& Members) {
    std::vector<std::string> Faults;
    TQuickIni Ini;
    TStringStream Text;
    Text.WriteBuffer(IniText);
    Text.SetPosition(0);
    Ini.LoadFromStream(&Text);

    auto LoadImage = [&](const std::string& Where, const std::string& Name, TBitmap& Bmp) {
        std::string Lower = Name;
        for (char& C : Lower)
            if (C >= 'A' && C <= 'Z') C = char(C + 32);
        const auto It = Members.find(Lower);
        if (It == Members.end() || It->second.empty()) {
            Faults.push_back(Where + ": no member " + Name);
            return false;
        }
        TMemoryStream S;
        S.WriteBuffer(It->second);
        S.SetPosition(0);
        try {
            Bmp.LoadFromStream(S);
        } catch (const std::exception& E) {
            Faults.push_back(Where + ": " + Name + " unreadable: " + E.what());
            return false;
        }
        if (Bmp.Empty() || Bmp.PixelFormat() != pf24bit) {
            Faults.push_back(Where + ": " + Name + " is empty or not 24 bits");
            return false;
        }
        return true;
    };
    auto Geometry = [&](const TImageGeometry& G, const std::string& Section) {
        const std::string Where = Section + "/" + G.ImageKey;
        const std::string Name = U8(Ini.ReadString(U16(Section), U16(G.ImageKey), u""));
        if (Name.empty()) {
            Faults.push_back(Where + ": no image");
            return;
        }
        TBitmap Bmp;
        if (!LoadImage(Where, Name, Bmp)) return;
        const int Frames = G.Frames.Key ? Ini.ReadInteger(U16(Section), U16(G.Frames.Key), G.Frames.Default)
                                        : G.Frames.Fixed;
        if (Frames <= 0) {
            Faults.push_back(Where + ": frame count " + std::to_string(Frames));
            return;
        }
        const int Along = G.Vertical ? Bmp.Height() : Bmp.Width();
        if (Along % Frames != 0) {
            Faults.push_back(Where + ": " + std::to_string(Along) + " does not divide by " +
                             std::to_string(Frames) + " frames");
            return;
        }
        const int FW = G.Vertical ? Bmp.Width() : Bmp.Width() / Frames;
        const int FH = G.Vertical ? Bmp.Height() / Frames : Bmp.Height();
        auto Margin = [&](const char* Key) {
            return Key ? Ini.ReadInteger(U16(Section), U16(Key), 0) : 0;
        };
        const int ML = Margin(G.Left), MT = Margin(G.Top), MR = Margin(G.Right), MB = Margin(G.Bottom);
        if (ML < 0 || MT < 0 || MR < 0 || MB < 0 || ML + MR > FW || MT + MB > FH)
            Faults.push_back(Where + ": margins " + std::to_string(ML) + "," + std::to_string(MT) + "," +
                             std::to_string(MR) + "," + std::to_string(MB) + " do not fit a frame of " +
                             std::to_string(FW) + " x " + std::to_string(FH));
    };
    for (const TImageGeometry& G : SkinImageTable()) Geometry(G, G.Section);

    // Caption buttons: every "ButtonN" section, with the actions a window
    // needs.
    TQuickIni::TStrings Sections;
    Ini.ReadSections(&Sections);
    std::vector<int> Actions;
    for (const std::u16string& S : Sections) {
        const std::string Name = U8(S);
        std::string Upper = Name;
        for (char& C : Upper)
            if (C >= 'a' && C <= 'z') C = char(C - 32);
        if (Upper.rfind("BUTTON", 0) != 0 || Upper == "BUTTONS" || Upper == "BUTTON" ||
            Upper == "BUTTON.RADIO" || Upper == "BUTTON.CHECKBOX")
            continue;
        Actions.push_back(Ini.ReadInteger(S, u"Action", 0));
        Geometry({"", "ButtonImage", {0, "frame", 1}, false, nullptr, nullptr, nullptr, nullptr}, Name);
    }
    for (int Action : {0, 1, 2, 3})
        if (std::find(Actions.begin(), Actions.end(), Action) == Actions.end())
            Faults.push_back("no caption button of action " + std::to_string(Action));
    for (const std::u16string& S : Sections) {
        std::string Upper = U8(S);
        for (char& C : Upper)
            if (C >= 'a' && C <= 'z') C = char(C - 32);
        if (Upper == "TRACK" || Upper == "TRACKVERT")
            Faults.push_back(U8(S) + ": the grooves are the program's own");
    }

    // Colours, custom colours, two numbered colour sections, fonts, name.
    const char* const Colours[] = {"WindowText", "TitleTextActive", "TitleTextNoActive", "ButtonFace",
                                   "ButtonText", "ButtonHilight", "Buttonlight", "ButtonShadow",
                                   "ButtonDkShadow", "HilightText", "Hilight", "Menubar", "MenuBarText",
                                   "MenuText", "Menu", "Scrollbar"};
    for (const char* K : Colours)
        if (Ini.ReadString(u"Colours", U16(K), u"").empty()) Faults.push_back(std::string("Colours/") + K);
    for (int I = 0; I < 10; ++I)
        if (Ini.ReadString(u"Customcolors", U16("Color" + std::to_string(I)), u"").empty())
            Faults.push_back("Customcolors/Color" + std::to_string(I));
    for (const char* S : {"Colour0", "Colour1"})
        if (Ini.ReadString(U16(S), u"color", u"").empty()) Faults.push_back(std::string(S) + "/color");
    if (Ini.ReadInteger(u"Fonts", u"FontHeight", 0) <= 0) Faults.push_back("Fonts/FontHeight");
    if (Ini.ReadString(u"TitlebarSkin", u"SkinName", u"").empty()) Faults.push_back("TitlebarSkin/SkinName");
    return Faults;
}

// What is wrong with a parsed skin: an object of the parse's table missing
// or without an image, a frame count other than the one its kind takes
// (IniText gives those the skin states), an image whose length does not
// divide by its frame count, margins that do not fit a frame, a caption
// button missing or without a picture, a scheme colour the skin did not
// give. Empty when nothing is.
inline std::vector<std::string> ParsedSkinFaults(const TSkinContent& C, const std::string& IniText) {
    std::vector<std::string> Faults;
    if (C.Empty) Faults.push_back("the parse did not finish");
    TQuickIni Ini;
    TStringStream Text;
    Text.WriteBuffer(IniText);
    Text.SetPosition(0);
    Ini.LoadFromStream(&Text);
    auto Key = [&](const char* Section, const char* K, int Default) {
        return Ini.ReadInteger(U16(Section), U16(K), Default);
    };

    // Which margins a picture's frame must hold: both axes, or only the
    // one it stretches along (the grooves).
    enum TAxes { Both, Across, Down };
    auto Check = [&](const std::string& Name, const TDataSkinObject* O, const TBitmap* Map, int Frame,
                     int Want, bool Vertical, RECT M, TAxes Axes = Both) {
        if (!O) {
            Faults.push_back(Name + ": missing");
            return;
        }
        if (!Map || Map->Empty()) {
            Faults.push_back(Name + ": no image");
            return;
        }
        if (Frame <= 0 || (Want > 0 && Frame != Want)) {
            Faults.push_back(Name + ": " + std::to_string(Frame) + " frames, not " + std::to_string(Want));
            return;
        }
        const int Along = Vertical ? Map->Height() : Map->Width();
        if (Along % Frame != 0) {
            Faults.push_back(Name + ": " + std::to_string(Along) + " does not divide by " +
                             std::to_string(Frame) + " frames");
            return;
        }
        const int64_t FW = Vertical ? Map->Width() : Map->Width() / Frame;
        const int64_t FH = Vertical ? Map->Height() / Frame : Map->Height();
        const bool Fits = M.left >= 0 && M.top >= 0 && M.right >= 0 && M.bottom >= 0 &&
                          (Axes == Down || int64_t(M.left) + M.right <= FW) &&
                          (Axes == Across || int64_t(M.top) + M.bottom <= FH);
        if (!Fits)
            Faults.push_back(Name + ": margins " + std::to_string(M.left) + "," + std::to_string(M.top) +
                             "," + std::to_string(M.right) + "," + std::to_string(M.bottom) +
                             " do not fit a frame of " + std::to_string(FW) + " x " + std::to_string(FH));
    };
    // An object's own image, frame count and margins.
    auto Obj = [&](const std::string& Name, const TDataSkinObject* O, int Want, bool Vertical = false,
                   TAxes Axes = Both) {
        Check(Name, O, O ? &O->Map : nullptr, O ? O->frame : 0, Want, Vertical, O ? O->r : RECT{}, Axes);
    };
    // A second image of a border object: its frames are the object's kind's,
    // and it has no margins of its own.
    auto Mask = [&](const std::string& Name, const TDataSkinBorder* O, int Frames) {
        Check(Name, O, O ? &O->MaskMap : nullptr, Frames, Frames, false, RECT{});
    };

    const char* const Sides[] = {"", "Left", "Right", "Top", "Bottom"};
    for (int I = 1; I <= 4; ++I)
        Obj(std::string("border ") + Sides[I], C.border[size_t(I)].get(),
            Key("Personality", (std::string(Sides[I]) + "Frame").c_str(), 1), I >= 3);
    if (C.Title)
        Check("Title", C.Title.get(), &C.Title->Map, C.Title->frame, 2, true,
              RECT{C.Title->backleft, 0, C.Title->backright, 0});
    else
        Faults.push_back("Title: missing");
    Obj("Button", C.Button.get(), 5);
    if (C.Button) {
        Check("Button check", C.Button.get(), &C.Button->CheckMap, C.Button->checkframe, 0, false, RECT{});
        Check("Button radio", C.Button.get(), &C.Button->RadioMap, C.Button->radioframe, 0, false, RECT{});
    }
    Obj("progress", C.progress.get(), C.progress && C.progress->style != 0 ? 1 : 2);
    Obj("progresschunk", C.progresschunk.get(), Key("Progress.Chunk", "Frame", 0));
    Obj("Menubar", C.Menubar.get(), 2, true);
    Obj("Box", C.Box.get(), 2);
    Obj("boxlabel", C.boxlabel.get(), 1);
    Obj("tab", C.tab.get(), 5);
    Mask("tab border", C.tab.get(), 1);
    Obj("StatusBar", C.StatusBar.get(), 3);
    Obj("TabSheet", C.TabSheet.get(), 1);
    Obj("Toolbarbtn", C.Toolbarbtn.get(), 5);
    // The combo button and the sunken edge as derived: four-state strips of
    // 50 x 21 cells; the mask is the button's own picture mirrored.
    Obj("combox", C.combox.get(), 4);
    Mask("combox mask", C.combox.get(), 4);
    Obj("Comboxborder", C.Comboxborder.get(), 4);
    Obj("ExtraImages", C.ExtraImages.get(), 5);
    const int HeaderFrames = Key("Headerbar", "Frame", 0);
    Obj("Header", C.Header.get(), HeaderFrames != 0 ? HeaderFrames : 5);
    Obj("MenuItem", C.MenuItem.get(), 5);
    Obj("MenuitemBG", C.MenuitemBG.get(), 1);
    Obj("SArrow", C.SArrow.get(), 23);
    Obj("HBar", C.HBar.get(), 4);
    Obj("VBar", C.VBar.get(), 4);
    Obj("HSlider", C.HSlider.get(), Key("HorzScrollThumb", "FrameCount", 3));
    Obj("VSlider", C.VSlider.get(), Key("VertScrollThumb", "FrameCount", 3));
    Obj("TrackHorz", C.TrackHorz.get(), 5);
    Obj("TrackVert", C.TrackVert.get(), 5);
    Obj("TrackLeft", C.TrackLeft.get(), 5);
    Obj("Trackright", C.Trackright.get(), 5);
    Obj("Tracktop", C.Tracktop.get(), 5);
    Obj("Trackbottom", C.Trackbottom.get(), 5);
    Obj("HSpin", C.HSpin.get(), 8);
    Mask("HSpin glyphs", C.HSpin.get(), 8);
    Obj("VSpin", C.VSpin.get(), 8);
    Mask("VSpin glyphs", C.VSpin.get(), 8);
    // The program's grooves: one frame, margins along their length.
    Obj("TrackBar", C.TrackBar.get(), 1, false, Across);
    Obj("TrackBarVert", C.TrackBarVert.get(), 1, false, Down);
    Obj("comboxarrow", C.comboxarrow.get(), C.Comboxborder ? C.Comboxborder->frame : 0);
    Obj("Toolbar", C.Toolbar.get(), 1);

    // Caption buttons: close, maximise, minimise and the icon, then the
    // three of a maximised child. The icon's picture is the window's own.
    for (int Action : {0, 1, 2, 3, 7, 8, 9}) {
        const auto It = std::find_if(C.SysBtn.begin(), C.SysBtn.end(),
                                     [&](const auto& B) { return B && B->Action == Action; });
        if (It == C.SysBtn.end()) Faults.push_back("no caption button of action " + std::to_string(Action));
    }
    for (const auto& B : C.SysBtn) {
        if (!B) {
            Faults.push_back("caption button: missing");
            continue;
        }
        if (B->Action == 3 || B->Action == 11) continue;
        Obj("caption button " + U8(B->IDName) + " action " + std::to_string(B->Action), B.get(), 0);
    }

    // Every colour the scheme reads; the others are never given.
    for (int I = 0; I < 20; ++I) {
        const bool Read = I != 9 && I != 10 && I != 17 && I != 19;
        if (C.hasColors[size_t(I)] != Read)
            Faults.push_back("colour " + std::to_string(I) + (Read ? " not given" : " given"));
    }
    return Faults;
}

}  // namespace velmo::skintest
