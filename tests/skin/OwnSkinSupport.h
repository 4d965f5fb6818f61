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

}  // namespace velmo::skintest
