// Writes the seeds of the skin_load fuzz target: unpacked skin archives made
// like the skin tests' fixtures (small 24-bit images and an INI naming them),
// a richer one that reaches most readers, one with a damaged image, one of
// another version and an empty one. Not part of the build; run it by hand
// when the seeds need making again:
//   c++ -std=c++20 -I. tests/fuzz/targets/make_skin_load_seeds.cpp -o /tmp/skinloadseeds
//   /tmp/skinloadseeds tests/fuzz/seeds
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/skin/SkinFixtures.h"

using namespace velmo::skintest;

namespace {

void Put16(std::string& Out, uint32_t V) {
    Out.push_back(char(V & 0xFF));
    Out.push_back(char((V >> 8) & 0xFF));
}

// A bottom-up 24-bit BMP of W x H: magenta in the first column (the key
// colour), a colour ramp elsewhere.
std::string Bmp(int W, int H, uint8_t Tint) {
    const int Stride = (W * 3 + 3) & ~3;
    std::string Out = "BM";
    PutInt32(Out, 54 + int64_t(Stride) * H);
    PutInt32(Out, 0);
    PutInt32(Out, 54);
    PutInt32(Out, 40);
    PutInt32(Out, W);
    PutInt32(Out, H);
    Put16(Out, 1);
    Put16(Out, 24);
    PutInt32(Out, 0);
    PutInt32(Out, int64_t(Stride) * H);
    PutInt32(Out, 2835);
    PutInt32(Out, 2835);
    PutInt32(Out, 0);
    PutInt32(Out, 0);
    for (int Y = 0; Y < H; ++Y) {
        std::string Row;
        for (int X = 0; X < W; ++X) {
            if (X == 0) {
                Row += std::string("\xFF\x00\xFF", 3);
            } else {
                Row.push_back(char(Tint + X * 5));
                Row.push_back(char(Y * 9));
                Row.push_back(char(200 - X));
            }
        }
        Row.resize(size_t(Stride), '\0');
        Out += Row;
    }
    return Out;
}

void Write(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary) << Bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string Dir = std::string(argv[1]) + "/skin_load/";

    const std::string MinimalIni =
        "[Personality]\r\nTop=demo_top.bmp\r\nTopFrame=2\r\n[TitlebarSkin]\r\nSkinName=Demo\r\n";
    Write(Dir + "minimal", UnpackedArchive(20000, {{"demo_top.bmp", Bmp(60, 20, 10)},
                                                    {"demo.ini", MinimalIni}}));

    const std::string RichIni =
        "[TitlebarSkin]\r\nSkinName=Rich\r\n"
        "[Personality]\r\nLeft=side.bmp\r\nRight=side.bmp\r\nTop=top.bmp\r\nTopFrame=2\r\n"
        "TopTopHeight=6\r\nTopBotHeight=6\r\nBottom=bottom.bmp\r\nTextBack=top.bmp\r\n"
        "[Buttons]\r\nBitmap=button.bmp\r\nLeftWidth=3\r\nRightWidth=3\r\nTopHeight=3\r\n"
        "BottomHeight=3\r\nCheckButton=check.bmp\r\nRadioButton=check.bmp\r\n"
        "[BUTTON0]\r\nImage=sysbtn.bmp\r\nAction=0\r\nAlign=1\r\nXCoord=20\r\nYCoord=4\r\n"
        "Frame=3\r\n"
        "[BUTTON1]\r\nImage=sysbtn.bmp\r\nAction=-1\r\nVisibility=1\r\nFrame=6\r\n"
        "[ComboButton]\r\nImage=button.bmp\r\nFrame=4\r\n"
        "[SunkEdge]\r\nImage=button.bmp\r\nLeftWidth=2\r\nTopHeight=2\r\n"
        "[Scrollbar]\r\nImage=check.bmp\r\nFrame=4\r\n"
        "[Tab.Pane]\r\nImage=button.bmp\r\nTopHeight=9\r\n"
        "[MenuBackground]\r\nImage=button.bmp\r\nTile=1\r\n"
        "[Progress]\r\nBitmap=button.bmp\r\nTile=2\r\n"
        "[Colours]\r\nButtonFace=$C0C0C0\r\nWindowText=0x000000\r\nMenubar=12632256\r\n"
        "[Customcolors]\r\ncolor0=255\r\n[1]\r\nColor=$FF00FF\r\n"
        "[Fonts]\r\nFontHeight=13\r\n";
    const std::vector<TMember> Rich = {
        {"side.bmp", Bmp(4, 30, 40)},     {"top.bmp", Bmp(90, 24, 80)},
        {"bottom.bmp", Bmp(30, 4, 120)},  {"button.bmp", Bmp(40, 20, 160)},
        {"check.bmp", Bmp(52, 13, 200)},  {"sysbtn.bmp", Bmp(48, 16, 240)},
        {"rich.ini", RichIni},
    };
    Write(Dir + "rich", UnpackedArchive(20000, Rich));
    Write(Dir + "rich_v40000", UnpackedArchive(40000, Rich));

    std::string Damaged = Bmp(60, 20, 10);
    Damaged[10] = char(0xF0);  // pixel data beyond the file
    Write(Dir + "damaged_image", UnpackedArchive(20000, {{"demo_top.bmp", Damaged},
                                                          {"demo.ini", MinimalIni}}));
    Write(Dir + "ini_only", UnpackedArchive(20000, {{"demo.ini", MinimalIni}}));
    Write(Dir + "empty", UnpackedArchive(20000, {}));
    return 0;
}
