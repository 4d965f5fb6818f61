// Build-time generator of the program's own skin.
//
//   vpl_skingen OUTDIR [--members DIR]
//
// Draws every skin image from the tables below with a small integer
// rasteriser (no anti-aliasing), writes each as a 24-bit BMP, writes the
// skin's INI from the same tables (so margins and frame counts always match
// the pictures) and packs both into a skin archive of version 20000 with the
// library's LZH coder. OUTDIR receives:
//   ownskin.skn      the packed archive
//   ownskin.ini      the skin's INI text (also inside the archive)
//   dirivedavir.bmp  caption-menu glyphs, 64 x 16, one bit per pixel
//   track.bmp        horizontal track groove, 16 x 4, 16 colours
//   trackvert.bmp    vertical track groove, 4 x 16, 16 colours
//   en_mpplay.bmp ... cl_mpeject.bmp
//                    the media player's button glyphs: nine kinds in three
//                    looks (EN normal, DI disabled, CL coloured), 16 x 16,
//                    24 bits, on the background 0x008080 left out when drawn
// With --members, every archive member is also written loose into DIR.
// The output depends on nothing but these tables: no time, locale or path.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "skin/SkinLzh.h"

namespace {

// ---------------------------------------------------------------------------
// Palette and looks

struct TRgb {
    uint8_t R, G, B;
    bool operator==(const TRgb&) const = default;
};

constexpr TRgb kKey{255, 0, 255};  // transparent wherever the skin says so
constexpr TRgb kWhite{255, 255, 255};

// A look is the set of colours one frame (state) of an image is drawn in:
// the face gradient, its edge, a highlight and the ink of glyphs.
struct TLook {
    char Id;
    TRgb Top, Bottom, Edge, Hi, Ink;
};

constexpr TLook kLooks[] = {
    // Controls on a light face.
    {'n', {251, 252, 253}, {228, 232, 238}, {167, 176, 188}, {255, 255, 255}, {60, 70, 80}},  // normal
    {'p', {196, 216, 238}, {178, 202, 232}, {79, 127, 181}, {214, 228, 244}, {31, 63, 102}},  // pressed
    {'d', {244, 245, 247}, {238, 240, 242}, {205, 210, 216}, {250, 250, 251}, {166, 173, 181}},  // disabled
    {'h', {242, 247, 253}, {218, 232, 247}, {91, 143, 199}, {255, 255, 255}, {42, 80, 128}},  // hot
    {'f', {251, 252, 253}, {228, 232, 238}, {59, 110, 165}, {255, 255, 255}, {60, 70, 80}},  // focused
    {'x', {245, 247, 250}, {233, 237, 242}, {200, 207, 216}, {255, 255, 255}, {60, 70, 80}},  // plain face
    {'t', {231, 235, 240}, {217, 223, 230}, {167, 176, 188}, {240, 243, 246}, {60, 70, 80}},  // tab
    {'s', {255, 255, 255}, {248, 250, 252}, {140, 152, 166}, {255, 255, 255}, {31, 41, 51}},  // selected tab
    // Flat parts: only the glyph shows.
    {'k', kKey, kKey, kKey, kKey, {95, 107, 120}},     // flat
    {'K', kKey, kKey, kKey, kKey, {184, 191, 199}},    // flat, disabled
    // Scroll thumbs.
    {'u', {195, 202, 211}, {195, 202, 211}, {176, 184, 194}, {210, 216, 223}, {150, 159, 170}},
    {'U', {142, 154, 168}, {142, 154, 168}, {122, 133, 147}, {160, 170, 182}, {245, 247, 249}},
    {'v', {169, 179, 191}, {169, 179, 191}, {150, 160, 173}, {185, 194, 204}, {235, 238, 242}},
    // Window frame and caption: active and inactive.
    {'a', {79, 134, 192}, {59, 110, 165}, {42, 80, 128}, {109, 155, 208}, {255, 255, 255}},
    {'i', {180, 190, 201}, {158, 169, 182}, {127, 138, 151}, {198, 206, 216}, {244, 246, 248}},
    // Caption buttons on the caption: normal, pressed, hot, inactive;
    // the close button's pressed and hot looks.
    {'N', kKey, kKey, kKey, kKey, {255, 255, 255}},
    {'P', {42, 80, 128}, {36, 70, 112}, {30, 60, 98}, {52, 92, 140}, {255, 255, 255}},
    {'H', {109, 155, 208}, {91, 143, 199}, {79, 127, 181}, {130, 170, 215}, {255, 255, 255}},
    {'D', kKey, kKey, kKey, kKey, {201, 211, 222}},
    {'Q', {176, 58, 54}, {160, 48, 45}, {140, 40, 38}, {190, 80, 76}, {255, 255, 255}},
    {'R', {224, 92, 88}, {212, 72, 68}, {190, 60, 56}, {235, 120, 116}, {255, 255, 255}},
    // Menus: selected item.
    {'m', {225, 236, 249}, {213, 228, 246}, {169, 200, 236}, {236, 243, 251}, {31, 41, 51}},
};

const TLook& Look(char Id) {
    for (const TLook& L : kLooks)
        if (L.Id == Id) return L;
    throw std::runtime_error(std::string("unknown look ") + Id);
}

// ---------------------------------------------------------------------------
// Raster

struct TImage {
    int W = 0, H = 0;
    std::vector<TRgb> Px;
    TImage() = default;
    TImage(int Width, int Height, TRgb Fill) : W(Width), H(Height), Px(size_t(W) * H, Fill) {}
    void Set(int X, int Y, TRgb C) {
        if (X >= 0 && Y >= 0 && X < W && Y < H) Px[size_t(Y) * W + X] = C;
    }
    TRgb Get(int X, int Y) const { return Px[size_t(Y) * W + X]; }
};

struct TBox {
    int X0, Y0, X1, Y1;  // X1, Y1 exclusive
};

TRgb Mix(TRgb A, TRgb B, int Num, int Den) {
    if (Den <= 0) return A;
    auto M = [&](int X, int Y) { return uint8_t(X + (Y - X) * Num / Den); };
    return {M(A.R, B.R), M(A.G, B.G), M(A.B, B.B)};
}

// Whether pixel (X, Y) lies inside the box with corners rounded by Radius
// (pixel centres tested against quarter circles, in doubled coordinates).
// Corners is a mask: 1 top left, 2 top right, 4 bottom left, 8 bottom right.
bool InRounded(const TBox& B, int Radius, int Corners, int X, int Y) {
    if (X < B.X0 || Y < B.Y0 || X >= B.X1 || Y >= B.Y1) return false;
    if (Radius <= 0) return true;
    const int Px = 2 * X + 1, Py = 2 * Y + 1;
    const int L = 2 * (B.X0 + Radius), R = 2 * (B.X1 - Radius);
    const int T = 2 * (B.Y0 + Radius), Bo = 2 * (B.Y1 - Radius);
    int Corner = 0, Dx = 0, Dy = 0;
    if (Px < L && Py < T) Corner = 1, Dx = L - Px, Dy = T - Py;
    if (Px > R && Py < T) Corner = 2, Dx = Px - R, Dy = T - Py;
    if (Px < L && Py > Bo) Corner = 4, Dx = L - Px, Dy = Py - Bo;
    if (Px > R && Py > Bo) Corner = 8, Dx = Px - R, Dy = Py - Bo;
    if (!(Corner & Corners)) return true;
    return Dx * Dx + Dy * Dy <= 4 * Radius * Radius;
}

// 1-pixel line by Bresenham, Thick 1 or 2 (the second pixel below).
void Line(TImage& Img, int X0, int Y0, int X1, int Y1, TRgb C, int Thick) {
    const int Dx = std::abs(X1 - X0), Sx = X0 < X1 ? 1 : -1;
    const int Dy = -std::abs(Y1 - Y0), Sy = Y0 < Y1 ? 1 : -1;
    int Err = Dx + Dy;
    for (;;) {
        Img.Set(X0, Y0, C);
        if (Thick > 1) Img.Set(X0, Y0 + 1, C);
        if (X0 == X1 && Y0 == Y1) break;
        const int E2 = 2 * Err;
        if (E2 >= Dy) Err += Dy, X0 += Sx;
        if (E2 <= Dx) Err += Dx, Y0 += Sy;
    }
}

// ---------------------------------------------------------------------------
// Drawing steps

enum TOp {
    opFill,       // box in colour
    opVGrad,      // box, gradient from colour to colour2, top to bottom
    opHGrad,      // box, gradient left to right
    opRound,      // box with rounded corners (Arg radius, Arg2 corner mask), gradient
    opRoundEdge,  // 1-pixel outline of the rounded box
    opHLine,      // row Y0 from X0 to X1
    opVLine,      // column X0 from Y0 to Y1
    opFrame,      // 1-pixel rectangle
    opArrow,      // filled triangle centred in the box, Arg: 0 up 1 down 2 left 3 right
    opCheck,      // check mark in the box
    opDisc,       // filled circle in the box
    opRing,       // 1-pixel circle in the box
    opCross,      // X in the box, 2 pixels thick
    opMaxGlyph,   // window outline with a thick top edge
    opMinGlyph,   // thick bar at the bottom of the box
    opRestoreGlyph,  // two overlapping window outlines
    opGrip,       // Arg parallel short lines, Arg2: 0 vertical lines, 1 horizontal
    opDots,       // size grip: a triangle of 2 x 2 dots
};

// Colours of a step: a slot of the frame's look or a fixed colour.
enum TSlot : int { sTop = -1, sBottom = -2, sEdge = -3, sHi = -4, sInk = -5, sKey = -6, sWhite = -7 };

// Coordinates: a value V at or above kEnd - 1000 counts from the far edge
// (E(n) is the width or height minus n), so tables stay size-free.
constexpr int kEnd = 100000;
constexpr int E(int N) { return kEnd - N; }

struct TStep {
    TOp Op;
    int X0, Y0, X1, Y1;
    int C1, C2;       // slots
    int Arg = 0, Arg2 = 0;
    int FFirst = 0, FLast = 0;  // frames (1-based) the step applies to; 0: all
};

TRgb SlotColour(int Slot, const TLook& L) {
    switch (Slot) {
        case sTop:
            return L.Top;
        case sBottom:
            return L.Bottom;
        case sEdge:
            return L.Edge;
        case sHi:
            return L.Hi;
        case sInk:
            return L.Ink;
        case sKey:
            return kKey;
        default:
            return kWhite;
    }
}

int Coord(int V, int Size) { return V >= kEnd - 1000 ? Size - (kEnd - V) : V; }

void DrawStep(TImage& Img, const TStep& S, const TLook& L) {
    const TBox B{Coord(S.X0, Img.W), Coord(S.Y0, Img.H), Coord(S.X1, Img.W), Coord(S.Y1, Img.H)};
    const TRgb C1 = SlotColour(S.C1, L), C2 = SlotColour(S.C2, L);
    const int Bw = B.X1 - B.X0, Bh = B.Y1 - B.Y0;
    const int Cx2 = B.X0 + B.X1, Cy2 = B.Y0 + B.Y1;  // doubled centre
    switch (S.Op) {
        case opFill:
        case opVGrad:
        case opHGrad:
        case opRound:
            for (int Y = std::max(0, B.Y0); Y < std::min(Img.H, B.Y1); ++Y)
                for (int X = std::max(0, B.X0); X < std::min(Img.W, B.X1); ++X) {
                    if (S.Op == opRound && !InRounded(B, S.Arg, S.Arg2 ? S.Arg2 : 15, X, Y))
                        continue;
                    TRgb C = C1;
                    if (S.Op == opHGrad) C = Mix(C1, C2, X - B.X0, Bw - 1);
                    if (S.Op == opVGrad || S.Op == opRound) C = Mix(C1, C2, Y - B.Y0, Bh - 1);
                    Img.Set(X, Y, C);
                }
            break;
        case opRoundEdge: {
            const int M = S.Arg2 ? S.Arg2 : 15;
            const TBox In{B.X0 + 1, B.Y0 + 1, B.X1 - 1, B.Y1 - 1};
            for (int Y = B.Y0; Y < B.Y1; ++Y)
                for (int X = B.X0; X < B.X1; ++X)
                    if (InRounded(B, S.Arg, M, X, Y) && !InRounded(In, S.Arg - 1, M, X, Y))
                        Img.Set(X, Y, C1);
            break;
        }
        case opHLine:
            for (int X = B.X0; X < B.X1; ++X) Img.Set(X, B.Y0, C1);
            break;
        case opVLine:
            for (int Y = B.Y0; Y < B.Y1; ++Y) Img.Set(B.X0, Y, C1);
            break;
        case opFrame:
            for (int X = B.X0; X < B.X1; ++X) Img.Set(X, B.Y0, C1), Img.Set(X, B.Y1 - 1, C1);
            for (int Y = B.Y0; Y < B.Y1; ++Y) Img.Set(B.X0, Y, C1), Img.Set(B.X1 - 1, Y, C1);
            break;
        case opArrow: {
            // K rows from the tip, the widest 2K - 1 pixels (2K across an
            // even box), centred in the box.
            const int K = std::max(2, (std::min(Bw, Bh) + 1) / 3);
            const bool Upright = S.Arg < 2;
            const int Lo = Upright ? (Cx2 - 1) / 2 : (Cy2 - 1) / 2;  // middle column or row
            const int Hi = Upright ? Cx2 / 2 : Cy2 / 2;
            const int Start = Upright ? (Cy2 - K) / 2 : (Cx2 - K) / 2;
            for (int Row = 0; Row < K; ++Row) {
                const int Half = (S.Arg == 0 || S.Arg == 2) ? Row : K - 1 - Row;
                for (int J = Lo - Half; J <= Hi + Half; ++J) {
                    if (Upright)
                        Img.Set(J, Start + Row, C1);
                    else
                        Img.Set(Start + Row, J, C1);
                }
            }
            break;
        }
        case opCheck: {
            const int X0 = B.X0, Y0 = B.Y0, S3 = Bw / 3;
            Line(Img, X0, Y0 + Bh / 2 - 1, X0 + S3, Y0 + Bh / 2 + S3 - 1, C1, 2);
            Line(Img, X0 + S3, Y0 + Bh / 2 + S3 - 1, B.X1 - 1, Y0, C1, 2);
            break;
        }
        case opDisc:
        case opRing: {
            const int R2 = std::min(Bw, Bh);  // doubled radius
            for (int Y = B.Y0; Y < B.Y1; ++Y)
                for (int X = B.X0; X < B.X1; ++X) {
                    const int Dx = 2 * X + 1 - Cx2, Dy = 2 * Y + 1 - Cy2;
                    const int D = Dx * Dx + Dy * Dy;
                    const bool In = D <= R2 * R2;
                    const bool Inner = D <= (R2 - 2) * (R2 - 2);
                    if (S.Op == opDisc ? In : (In && !Inner)) Img.Set(X, Y, C1);
                }
            break;
        }
        case opCross:
            for (int I = 0; I < std::min(Bw, Bh); ++I) {
                Img.Set(B.X0 + I, B.Y0 + I, C1);
                Img.Set(B.X0 + I + 1, B.Y0 + I, C1);
                Img.Set(B.X1 - 1 - I, B.Y0 + I, C1);
                Img.Set(B.X1 - 2 - I, B.Y0 + I, C1);
            }
            break;
        case opMaxGlyph:
            DrawStep(Img, {opFrame, B.X0, B.Y0, B.X1, B.Y1, S.C1, S.C1}, L);
            DrawStep(Img, {opHLine, B.X0, B.Y0 + 1, B.X1, B.Y0 + 2, S.C1, S.C1}, L);
            break;
        case opMinGlyph:
            DrawStep(Img, {opFill, B.X0, B.Y1 - 2, B.X1, B.Y1, S.C1, S.C1}, L);
            break;
        case opRestoreGlyph: {
            // The front window whole, the back one only where it shows.
            const int D = std::max(2, Bw / 4);
            const TBox Front{B.X0, B.Y0 + D, B.X1 - D, B.Y1};
            const TBox Back{B.X0 + D, B.Y0, B.X1, B.Y1 - D};
            auto OnFrame = [](const TBox& R, int X, int Y, bool Thick) {
                return X == R.X0 || X == R.X1 - 1 || Y == R.Y0 || Y == R.Y1 - 1 ||
                       (Thick && Y == R.Y0 + 1);
            };
            for (int Y = B.Y0; Y < B.Y1; ++Y)
                for (int X = B.X0; X < B.X1; ++X) {
                    const bool InFront = X >= Front.X0 && X < Front.X1 && Y >= Front.Y0 && Y < Front.Y1;
                    const bool InBack = X >= Back.X0 && X < Back.X1 && Y >= Back.Y0 && Y < Back.Y1;
                    if ((InFront && OnFrame(Front, X, Y, true)) ||
                        (!InFront && InBack && OnFrame(Back, X, Y, false)))
                        Img.Set(X, Y, C1);
                }
            break;
        }
        case opGrip:
            for (int I = 0; I < S.Arg; ++I) {
                if (S.Arg2 == 0) {
                    const int X = Cx2 / 2 - S.Arg + 2 * I + 1;
                    for (int Y = B.Y0; Y < B.Y1; ++Y) Img.Set(X, Y, C1);
                } else {
                    const int Y = Cy2 / 2 - S.Arg + 2 * I + 1;
                    for (int X = B.X0; X < B.X1; ++X) Img.Set(X, Y, C1);
                }
            }
            break;
        case opDots:
            for (int Row = 0; Row < 3; ++Row)
                for (int Col = 0; Col <= Row; ++Col) {
                    const int X = B.X1 - 3 - 4 * Col, Y = B.Y1 - 3 - 4 * (2 - Row);
                    DrawStep(Img, {opFill, X, Y, X + 2, Y + 2, S.C1, S.C1}, L);
                }
            break;
    }
}

// ---------------------------------------------------------------------------
// Step lists shared by several images

// A rounded button face with its edge, on the key colour.
const std::vector<TStep> kButtonFace = {
    {opFill, 0, 0, E(0), E(0), sKey, sKey},
    {opRound, 0, 0, E(0), E(0), sTop, sBottom, 3},
    {opRoundEdge, 0, 0, E(0), E(0), sEdge, sEdge, 3},
    {opHLine, 3, 1, E(3), 0, sHi, sHi},
};

// A flat face: gradient, edge all round.
const std::vector<TStep> kPlainFace = {
    {opVGrad, 0, 0, E(0), E(0), sTop, sBottom},
    {opFrame, 0, 0, E(0), E(0), sEdge, sEdge},
};

std::vector<TStep> Join(std::vector<TStep> A, const std::vector<TStep>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// ---------------------------------------------------------------------------
// The images

// How an image enters the INI.
enum TKind {
    kObject,     // Image, the four margins, Frame, Trans, Tile
    kBitmapObj,  // Bitmap, the four margins, Style, Trans, Tile
    kBorder,     // the frame pieces: <Key>, <Key>TopHeight, BotHeight, Frame, Stretch, Trans
    kTitle,      // TextBack
    kMenubar,    // menuBar, TileMenu, TileLeftMenu, TileRightMenu
    kButtons,    // Bitmap, the four margins, Trans, Tile
    kSecond,     // a second image of a section: Key only (and KeyFrame when FrameKey)
    kSysButton,  // ButtonImage, frame
    kMdi,        // Image
};

struct TImageEntry {
    const char* Part;  // member name: skin name, "_", part, ".bmp"
    TKind Kind;
    const char* Section;
    const char* Key;   // image key (kBorder: the prefix; kSecond: the key)
    int FW, FH;        // frame size
    const char* Looks; // one look per frame; its length is the frame count
    bool Vertical;     // frames stacked top to bottom
    int L, T, R, B;    // margins
    int Trans, Tile;
    std::vector<TStep> Steps;
    const char* Extra = "";  // further lines of the section ("Key=Value\n")
};

constexpr const char* kSkinName = "Slate";

// Caption rows shared by the top piece and the upper ends of the side pieces.
constexpr int kCaption = 30;
constexpr int kSide = 4;
constexpr int kCornerRadius = 9;

std::vector<TStep> CaptionButton(TOp Glyph) {
    return {
        {opFill, 0, 0, E(0), E(0), sKey, sKey},
        {opRound, 1, 1, E(1), E(1), sTop, sBottom, 3},
        {Glyph, 7, 5, E(7), E(5), sInk, sInk},
    };
}

std::vector<TStep> ArrowCells(int Dir, int First) {
    return {
        {opRound, 1, 1, E(1), E(1), sTop, sBottom, 3, 0, First, First + 3},
        {opRoundEdge, 1, 1, E(1), E(1), sEdge, sEdge, 3, 0, First, First + 3},
        {opArrow, 3, 3, E(3), E(3), sInk, sInk, Dir, 0, First, First + 3},
    };
}

std::vector<TImageEntry> Images() {
    std::vector<TImageEntry> I;
    // Window frame. The caption rows of the side pieces repeat the top
    // piece's gradient so that the rounded corners run across both.
    I.push_back({"Top", kBorder, "Personality", "Top", 60, kCaption, "ai", true, 10, 0, 10, 0, 1, 1,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opRound, -kSide, 0, E(-kSide), E(-kCornerRadius), sTop, sBottom, kCornerRadius, 3},
                  {opRoundEdge, -kSide, 0, E(-kSide), E(-kCornerRadius), sEdge, sEdge, kCornerRadius, 3},
                  {opHLine, 3, 1, E(3), 0, sHi, sHi},
                  {opHLine, 0, E(1), E(0), 0, sBottom, sBottom}}});
    for (int Side = 0; Side < 2; ++Side) {
        const bool Left = Side == 0;
        const int Mask = Left ? 1 : 2;
        const int X0 = Left ? 0 : -100, X1 = Left ? E(-100) : E(0);
        I.push_back({Left ? "Left" : "Right", kBorder, "Personality", Left ? "Left" : "Right", kSide,
                     kCaption + 10, "ai", false, 0, kCaption, 0, 4, 1, 1,
                     {{opFill, 0, 0, E(0), E(0), sBottom, sBottom},
                      {opFill, 0, 0, E(0), kCaption + 7, sKey, sKey},
                      {opRound, X0, 0, X1, kCaption + kCornerRadius, sTop, sBottom, kCornerRadius, Mask},
                      {opFill, 0, kCaption, E(0), kCaption + 7, sBottom, sBottom},
                      {opRoundEdge, X0, 0, X1, E(0) + 50, sEdge, sEdge, kCornerRadius, Mask},
                      {opHLine, 0, E(1), E(0), 0, sEdge, sEdge},
                      {opVLine, Left ? E(1) : 0, kCaption, 0, E(1), sEdge, sEdge}}});
    }
    I.push_back({"Bottom", kBorder, "Personality", "Bottom", 60, 4, "ai", true, 0, 0, 0, 0, 0, 1,
                 {{opFill, 0, 0, E(0), E(0), sBottom, sBottom},
                  {opHLine, 0, E(1), E(0), 0, sEdge, sEdge},
                  {opHLine, 0, 0, E(0), 0, sEdge, sEdge}}});
    I.push_back({"TitleBack", kTitle, "Personality", "TextBack", 24, kCaption, "ai", true, 8, 0, 8, 0, 1, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opRound, 0, 7, E(0), E(7), sHi, sTop, 8}},
                 "TextShift=30\nTextShiftVert=0\nTextRightClip=96\nTextAlignment=0\n"
                 "Textbackground=0\nTXTBackleft=8\nTXTBackRight=8\n"
                 "ActiveTextR=255\nActiveTextG=255\nActiveTextB=255\n"
                 "InActiveTextR=244\nInActiveTextG=246\nInActiveTextB=248\n"});
    I.push_back({"MenuBar", kMenubar, "Personality", "menuBar", 20, 22, "xx", true, 2, 0, 2, 0, 0, 1,
                 {{opVGrad, 0, 0, E(0), E(0), sTop, sBottom},
                  {opHLine, 0, E(1), E(0), 0, sEdge, sEdge}}});

    // Caption buttons: normal, pressed, hot, inactive.
    I.push_back({"Close", kSysButton, "Button0", "ButtonImage", 24, 20, "NQRD", false, 0, 0, 0, 0, 1, 0,
                 CaptionButton(opCross), "Action=0\nAlign=1\nXcoord=30\nYcoord=5\nVisibility=0\n"});
    I.push_back({"Maximize", kSysButton, "Button1", "ButtonImage", 24, 20, "NPHD", false, 0, 0, 0, 0, 1, 0,
                 CaptionButton(opMaxGlyph), "Action=1\nAlign=1\nXcoord=56\nYcoord=5\nVisibility=2\n"});
    I.push_back({"Restore", kSysButton, "Button2", "ButtonImage", 24, 20, "NPHD", false, 0, 0, 0, 0, 1, 0,
                 CaptionButton(opRestoreGlyph), "Action=1\nAlign=1\nXcoord=56\nYcoord=5\nVisibility=1\n"});
    I.push_back({"Minimize", kSysButton, "Button3", "ButtonImage", 24, 20, "NPHD", false, 0, 0, 0, 0, 1, 0,
                 CaptionButton(opMinGlyph), "Action=2\nAlign=1\nXcoord=82\nYcoord=5\nVisibility=0\n"});
    // The window icon's place; the picture itself is the window's icon.
    I.push_back({"Icon", kSysButton, "Button4", "ButtonImage", 16, 16, "N", false, 0, 0, 0, 0, 1, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opRoundEdge, 1, 1, E(1), E(1), sInk, sInk, 3}},
                 "Action=3\nAlign=0\nXcoord=8\nYcoord=7\nVisibility=0\n"});
    // Buttons of a maximised child window in the menu bar: minimise,
    // restore, close, four looks each.
    I.push_back({"MdiButtons", kMdi, "MDICONTROLS", "Image", 16, 14, "kphKkphKkphK", false, 0, 0, 0, 0, 1, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opRound, 0, 0, E(0), E(0), sTop, sBottom, 3, 0, 2, 3},
                  {opRound, 0, 0, E(0), E(0), sTop, sBottom, 3, 0, 6, 7},
                  {opRound, 0, 0, E(0), E(0), sTop, sBottom, 3, 0, 10, 11},
                  {opMinGlyph, 4, 3, E(4), E(4), sInk, sInk, 0, 0, 1, 4},
                  {opRestoreGlyph, 4, 3, E(4), E(3), sInk, sInk, 0, 0, 5, 8},
                  {opCross, 4, 3, E(4), E(3), sInk, sInk, 0, 0, 9, 12}}});

    // Push buttons, check boxes, radio buttons.
    I.push_back({"Button", kButtons, "Buttons", "Bitmap", 24, 22, "npdhf", false, 4, 4, 4, 4, 1, 0,
                 Join(kButtonFace, {{opRoundEdge, 1, 1, E(1), E(1), sEdge, sEdge, 2, 0, 5, 5}})});
    I.push_back({"Check", kSecond, "Buttons", "CheckButton", 13, 13, "nndd", false, 0, 0, 0, 0, 0, 0,
                 {{opVGrad, 0, 0, E(0), E(0), sHi, sBottom},
                  {opFrame, 0, 0, E(0), E(0), sEdge, sEdge},
                  {opCheck, 3, 3, E(3), E(4), sInk, sInk, 0, 0, 2, 2},
                  {opCheck, 3, 3, E(3), E(4), sInk, sInk, 0, 0, 4, 4}}});
    I.push_back({"Radio", kSecond, "Buttons", "RadioButton", 13, 13, "nndd", false, 0, 0, 0, 0, 0, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opDisc, 0, 0, E(0), E(0), sHi, sHi},
                  {opRing, 0, 0, E(0), E(0), sEdge, sEdge},
                  {opDisc, 4, 4, E(4), E(4), sInk, sInk, 0, 0, 2, 2},
                  {opDisc, 4, 4, E(4), E(4), sInk, sInk, 0, 0, 4, 4}}});

    // Progress bar: the trough, then the bar; the bar's chunk.
    I.push_back({"Progress", kBitmapObj, "Progress", "Bitmap", 20, 16, "xa", false, 4, 4, 4, 4, 1, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opRound, 0, 0, E(0), E(0), sTop, sBottom, 4},
                  {opRoundEdge, 0, 0, E(0), E(0), sEdge, sEdge, 4},
                  {opHLine, 3, 1, E(3), 0, sHi, sHi, 0, 0, 2, 2}},
                 "Style=0\n"});
    I.push_back({"ProgressChunk", kObject, "Progress.Chunk", "Image", 8, 12, "a", false, 2, 2, 2, 2, 0, 0,
                 {{opVGrad, 0, 0, E(0), E(0), sHi, sBottom}, {opVLine, E(1), 0, 0, E(0), sTop, sTop}}});

    // Group box: edge and caption background.
    I.push_back({"GroupBox", kObject, "GroupBoxEdge", "Image", 20, 20, "xd", false, 6, 6, 6, 6, 1, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opRoundEdge, 0, 0, E(0), E(0), sEdge, sEdge, 4}}});
    I.push_back({"GroupLabel", kObject, "GroupBox", "Image", 20, 18, "x", false, 6, 6, 6, 6, 1, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opRound, 0, 0, E(0), E(0), sTop, sBottom, 6}},
                 "BackgroundAlignment=0\nBackgroundLeftShift=4\nBackgroundRightShift=4\n"});

    // Tabs and their page border.
    I.push_back({"Tab", kObject, "Tabs", "Image", 30, 24, "tsdhf", false, 5, 5, 5, 2, 1, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opRound, 0, 0, E(0), E(0), sTop, sBottom, 4, 3},
                  {opRoundEdge, 0, 0, E(0), E(-4), sEdge, sEdge, 4, 3},
                  {opHLine, 1, 0, E(1), 0, sEdge, sEdge, 0, 0, 5, 5},
                  {opHLine, 3, 1, E(3), 0, sHi, sHi}}});
    I.push_back({"TabBorder", kSecond, "Tabs", "Border", 20, 20, "s", false, 0, 0, 0, 0, 0, 0,
                 kPlainFace});
    I.push_back({"TabPane", kObject, "Tab.Pane", "Image", 20, 20, "s", false, 3, 3, 3, 3, 0, 0, kPlainFace});

    // Status bar: lowered, raised, flat.
    I.push_back({"StatusBar", kObject, "StatusBarEdges", "Image", 20, 20, "xxx", false, 2, 2, 2, 2, 0, 0,
                 {{opVGrad, 0, 0, E(0), E(0), sTop, sBottom},
                  {opHLine, 0, 0, E(0), 0, sEdge, sEdge, 0, 0, 1, 1},
                  {opVLine, 0, 0, 0, E(0), sEdge, sEdge, 0, 0, 1, 1},
                  {opHLine, 0, E(1), E(0), 0, sHi, sHi, 0, 0, 1, 1},
                  {opVLine, E(1), 0, 0, E(0), sHi, sHi, 0, 0, 1, 1},
                  {opHLine, 0, 0, E(0), 0, sHi, sHi, 0, 0, 2, 2},
                  {opVLine, 0, 0, 0, E(0), sHi, sHi, 0, 0, 2, 2},
                  {opHLine, 0, E(1), E(0), 0, sEdge, sEdge, 0, 0, 2, 2},
                  {opVLine, E(1), 0, 0, E(0), sEdge, sEdge, 0, 0, 2, 2}}});

    // Tool-bar buttons: flat until touched.
    I.push_back({"ToolButton", kObject, "ToolBars", "Image", 22, 22, "kpKhf", false, 4, 4, 4, 4, 1, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opRound, 0, 0, E(0), E(0), sTop, sBottom, 3},
                  {opRoundEdge, 0, 0, E(0), E(0), sEdge, sEdge, 3}}});

    // Combo box: button, sunken edge, glyphs (arrow looks, size grip).
    I.push_back({"ComboButton", kObject, "ComboButton", "Image", 17, 21, "npdh", false, 3, 3, 3, 3, 1, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opRound, 0, 0, E(0), E(0), sTop, sBottom, 2},
                  {opVLine, 0, 2, 0, E(2), sEdge, sEdge}}});
    I.push_back({"Edit", kObject, "SunkEdge", "Image", 20, 21, "nfdh", false, 3, 3, 3, 3, 0, 0,
                 {{opFill, 0, 0, E(0), E(0), sWhite, sWhite},
                  {opFrame, 0, 0, E(0), E(0), sEdge, sEdge}}});
    I.push_back({"Glyphs", kObject, "ExtraImages", "Image", 16, 16, "npdhx", false, 0, 0, 0, 0, 1, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opArrow, 3, 4, E(3), E(4), sInk, sInk, 1, 0, 1, 4},
                  {opDots, 2, 2, E(1), E(1), sEdge, sEdge, 0, 0, 5, 5}}});

    // Column headings.
    I.push_back({"Header", kObject, "Headerbar", "Image", 20, 22, "nhpdf", false, 3, 3, 3, 3, 0, 0,
                 {{opVGrad, 0, 0, E(0), E(0), sTop, sBottom},
                  {opHLine, 0, E(1), E(0), 0, sEdge, sEdge},
                  {opVLine, E(1), 3, 0, E(3), sEdge, sEdge}}});

    // Menus: items (normal, separator, -, selected, -) and the background.
    I.push_back({"MenuItem", kObject, "MenuItem", "Image", 20, 20, "kkkmk", false, 4, 4, 4, 4, 1, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opHLine, 2, E(3), E(2), 0, sEdge, sEdge, 0, 0, 2, 2},
                  {opRound, 1, 1, E(1), E(1), sTop, sBottom, 3, 0, 4, 4},
                  {opRoundEdge, 1, 1, E(1), E(1), sEdge, sEdge, 3, 0, 4, 4}}});
    I.push_back({"MenuBack", kObject, "MenuBackground", "Image", 20, 20, "x", false, 2, 2, 2, 2, 0, 0,
                 {{opFill, 0, 0, E(0), E(0), sHi, sHi},
                  {opFrame, 0, 0, E(0), E(0), sEdge, sEdge}}});

    // Scroll bars: arrows (left, right, up, down; normal, pressed, disabled,
    // hot), thumb grips (horizontal, vertical; normal, pressed, hot).
    {
        std::vector<TStep> S = {{opFill, 0, 0, E(0), E(0), sKey, sKey}};
        const int Dirs[4] = {2, 3, 0, 1};
        for (int G = 0; G < 4; ++G) S = Join(S, ArrowCells(Dirs[G], 4 * G + 1));
        S.push_back({opGrip, 0, 5, E(0), E(5), sInk, sInk, 3, 0, 17, 19});
        S.push_back({opGrip, 5, 0, E(5), E(0), sInk, sInk, 3, 1, 20, 22});
        I.push_back({"ScrollArrows", kObject, "Scrollbar", "Image", 17, 17,
                     "kpKhkpKhkpKhkpKhuUvuUvk", false, 0, 0, 0, 0, 1, 0, S});
    }
    I.push_back({"HorzTrack", kObject, "HorzScroll", "Image", 20, 17, "xxdx", false, 2, 2, 2, 2, 0, 0,
                 {{opVGrad, 0, 0, E(0), E(0), sBottom, sTop}}});
    I.push_back({"VertTrack", kObject, "VertScroll", "Image", 17, 20, "xxdx", false, 2, 2, 2, 2, 0, 0,
                 {{opHGrad, 0, 0, E(0), E(0), sBottom, sTop}}});
    I.push_back({"HorzThumb", kObject, "HorzScrollThumb", "Image", 20, 17, "uUv", false, 6, 0, 6, 0, 1, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opRound, 1, 4, E(1), E(4), sTop, sBottom, 4}},
                 "FrameCount=3\n"});
    I.push_back({"VertThumb", kObject, "VertScrollThumb", "Image", 17, 20, "uUv", false, 0, 6, 0, 6, 1, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opRound, 4, 1, E(4), E(1), sTop, sBottom, 4}},
                 "FrameCount=3\n"});

    // Track-bar thumbs: plain and pointing.
    struct TThumb {
        const char* Part;
        const char* Section;
        int W, H;
        int Arrow;  // -1 none
    };
    const TThumb Thumbs[] = {
        {"ThumbHorz", "Trackbar.ThumbHorz", 11, 20, -1}, {"ThumbVert", "Trackbar.ThumbVert", 20, 11, -1},
        {"ThumbLeft", "Trackbar.ThumbLeft", 20, 11, 2},  {"ThumbRight", "Trackbar.ThumbRight", 20, 11, 3},
        {"ThumbUp", "Trackbar.ThumbUp", 11, 20, 0},      {"ThumbDown", "Trackbar.ThumbDown", 11, 20, 1},
    };
    for (const TThumb& T : Thumbs) {
        std::vector<TStep> S = Join({{opFill, 0, 0, E(0), E(0), sKey, sKey}}, kButtonFace);
        if (T.Arrow >= 0) S.push_back({opArrow, 2, 2, E(2), E(2), sInk, sInk, T.Arrow});
        I.push_back({T.Part, kObject, T.Section, "Image", T.W, T.H, "npdhf", false, 0, 0, 0, 0, 1, 0, S});
    }

    // Spin buttons (two buttons of four looks each) and their glyphs.
    I.push_back({"SpinHorz", kObject, "UpDown.Horz", "Image", 16, 16, "npdhnpdh", false, 3, 3, 3, 3, 1, 0,
                 kButtonFace});
    I.push_back({"SpinHorzGlyphs", kSecond, "UpDown.Horz", "GlyphImage", 16, 16, "npdhnpdh", false, 0, 0,
                 0, 0, 0, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opArrow, 3, 3, E(3), E(3), sInk, sInk, 2, 0, 1, 4},
                  {opArrow, 3, 3, E(3), E(3), sInk, sInk, 3, 0, 5, 8}}});
    I.push_back({"SpinVert", kObject, "UpDown.Vert", "Image", 16, 11, "npdhnpdh", false, 3, 3, 3, 3, 1, 0,
                 kButtonFace});
    I.push_back({"SpinVertGlyphs", kSecond, "UpDown.Vert", "GlyphImage", 16, 11, "npdhnpdh", false, 0, 0,
                 0, 0, 0, 0,
                 {{opFill, 0, 0, E(0), E(0), sKey, sKey},
                  {opArrow, 3, 2, E(3), E(2), sInk, sInk, 0, 0, 1, 4},
                  {opArrow, 3, 2, E(3), E(2), sInk, sInk, 1, 0, 5, 8}}});
    return I;
}

// Sections without images.
const char* const kColourSections =
    "[Colours]\r\n"
    "WindowText=31 41 51\r\n"
    "TitleTextActive=255 255 255\r\n"
    "TitleTextNoActive=244 246 248\r\n"
    "ButtonFace=236 239 243\r\n"
    "ButtonText=31 41 51\r\n"
    "ButtonHilight=255 255 255\r\n"
    "Buttonlight=245 247 250\r\n"
    "ButtonShadow=167 176 188\r\n"
    "ButtonDkShadow=95 107 120\r\n"
    "HilightText=255 255 255\r\n"
    "Hilight=59 110 165\r\n"
    "Menubar=240 243 247\r\n"
    "MenuBarText=31 41 51\r\n"
    "MenuText=31 41 51\r\n"
    "Menu=251 252 253\r\n"
    "Scrollbar=233 237 242\r\n"
    "[Customcolors]\r\n"
    "Color0=59 110 165\r\n"
    "Color1=91 143 199\r\n"
    "Color2=42 80 128\r\n"
    "Color3=236 239 243\r\n"
    "Color4=167 176 188\r\n"
    "Color5=95 107 120\r\n"
    "Color6=31 41 51\r\n"
    "Color7=212 72 68\r\n"
    "Color8=76 153 107\r\n"
    "Color9=230 170 60\r\n"
    "[Colour0]\r\n"
    "color=59 110 165\r\n"
    "[Colour1]\r\n"
    "color=95 107 120\r\n"
    "[Fonts]\r\n"
    "FontHeight=14\r\n";

// ---------------------------------------------------------------------------
// Output

void Put16(std::string& O, uint32_t V) {
    O.push_back(char(V & 0xFF));
    O.push_back(char((V >> 8) & 0xFF));
}
void Put32(std::string& O, uint32_t V) {
    Put16(O, V & 0xFFFF);
    Put16(O, V >> 16);
}

// A bottom-up BMP with a 40-byte header; Bits 1 or 4 take Palette and
// Index, 24 takes Img.
std::string BmpFile(int W, int H, int Bits, const std::vector<TRgb>& Palette,
                     const std::vector<uint8_t>& Index, const TImage* Img) {
    const uint32_t Stride = ((uint32_t(W) * Bits + 31) / 32) * 4;
    const uint32_t PalBytes = uint32_t(Palette.size()) * 4;
    const uint32_t Offset = 14 + 40 + PalBytes;
    std::string O = "BM";
    Put32(O, Offset + Stride * uint32_t(H));
    Put32(O, 0);
    Put32(O, Offset);
    Put32(O, 40);
    Put32(O, uint32_t(W));
    Put32(O, uint32_t(H));
    Put16(O, 1);
    Put16(O, uint32_t(Bits));
    Put32(O, 0);  // uncompressed
    Put32(O, Stride * uint32_t(H));
    Put32(O, 2835);  // 72 dots per inch
    Put32(O, 2835);
    Put32(O, uint32_t(Palette.size()));
    Put32(O, 0);
    for (const TRgb& C : Palette) {
        O.push_back(char(C.B));
        O.push_back(char(C.G));
        O.push_back(char(C.R));
        O.push_back(0);
    }
    for (int Y = H - 1; Y >= 0; --Y) {
        std::string Row(Stride, '\0');
        for (int X = 0; X < W; ++X) {
            if (Bits == 24) {
                const TRgb C = Img->Get(X, Y);
                Row[size_t(3 * X)] = char(C.B);
                Row[size_t(3 * X + 1)] = char(C.G);
                Row[size_t(3 * X + 2)] = char(C.R);
            } else {
                const uint8_t V = Index[size_t(Y) * W + X];
                const int PerByte = 8 / Bits;
                const int Shift = 8 - Bits * (X % PerByte + 1);
                Row[size_t(X / PerByte)] = char(uint8_t(Row[size_t(X / PerByte)]) | (V << Shift));
            }
        }
        O += Row;
    }
    return O;
}

TImage Render(const TImageEntry& S) {
    const int N = int(std::string(S.Looks).size());
    TImage Strip(S.Vertical ? S.FW : S.FW * N, S.Vertical ? S.FH * N : S.FH, kKey);
    for (int F = 0; F < N; ++F) {
        TImage Cell(S.FW, S.FH, kKey);
        const TLook& L = Look(S.Looks[F]);
        for (const TStep& St : S.Steps) {
            if (St.FFirst && (F + 1 < St.FFirst || F + 1 > St.FLast)) continue;
            DrawStep(Cell, St, L);
        }
        for (int Y = 0; Y < S.FH; ++Y)
            for (int X = 0; X < S.FW; ++X)
                Strip.Set(S.Vertical ? X : F * S.FW + X, S.Vertical ? F * S.FH + Y : Y, Cell.Get(X, Y));
    }
    return Strip;
}

std::string MemberName(const TImageEntry& S) { return std::string(kSkinName) + "_" + S.Part + ".bmp"; }

// The INI: section by section in the order the tables first name them.
std::string Ini(const std::vector<TImageEntry>& Images) {
    std::vector<std::string> Order;
    std::vector<std::string> Body;
    auto SectionText = [&](const std::string& Name) -> std::string& {
        for (size_t K = 0; K < Order.size(); ++K)
            if (Order[K] == Name) return Body[K];
        Order.push_back(Name);
        Body.emplace_back();
        return Body.back();
    };
    SectionText("TitlebarSkin") += std::string("SkinName=") + kSkinName + "\n";
    for (const TImageEntry& S : Images) {
        std::string& T = SectionText(S.Section);
        const std::string Name = MemberName(S);
        const int N = int(std::string(S.Looks).size());
        auto Kv = [&](const std::string& K, const std::string& V) { T += K + "=" + V + "\n"; };
        auto Margins = [&] {
            Kv("LeftWidth", std::to_string(S.L));
            Kv("TopHeight", std::to_string(S.T));
            Kv("RightWidth", std::to_string(S.R));
            Kv("BottomHeight", std::to_string(S.B));
        };
        switch (S.Kind) {
            case kObject:
                Kv(S.Key, Name);
                Margins();
                Kv("Frame", std::to_string(N));
                Kv("Trans", std::to_string(S.Trans));
                Kv("Tile", std::to_string(S.Tile));
                break;
            case kBitmapObj:
            case kButtons:
                Kv(S.Key, Name);
                Margins();
                Kv("Trans", std::to_string(S.Trans));
                Kv("Tile", std::to_string(S.Tile));
                break;
            case kBorder: {
                // Top and bottom: the widths of the fixed ends; left and
                // right: the heights of the fixed ends.
                const std::string P = S.Key;
                const bool Horizontal = P == "Top" || P == "Bottom";
                Kv(P, Name);
                Kv(P + "TopHeight", std::to_string(Horizontal ? S.L : S.T));
                Kv(P + "BotHeight", std::to_string(Horizontal ? S.R : S.B));
                Kv(P + "Frame", std::to_string(N));
                Kv(P + "Stretch", std::to_string(S.Tile));
                Kv(P + "Trans", std::to_string(S.Trans));
                break;
            }
            case kTitle:
                Kv(S.Key, Name);
                break;
            case kMenubar:
                Kv(S.Key, Name);
                Kv("TileMenu", std::to_string(S.Tile));
                Kv("TileLeftMenu", std::to_string(S.L));
                Kv("TileRightMenu", std::to_string(S.R));
                break;
            case kSecond:
                Kv(S.Key, Name);
                if (std::string(S.Key) == "CheckButton") Kv("CheckButtonFrame", std::to_string(N));
                if (std::string(S.Key) == "RadioButton") Kv("RadioButtonFrame", std::to_string(N));
                break;
            case kSysButton:
                Kv(S.Key, Name);
                Kv("frame", std::to_string(N));
                break;
            case kMdi:
                Kv(S.Key, Name);
                break;
        }
        T += S.Extra;
    }
    std::string Out;
    for (size_t K = 0; K < Order.size(); ++K) {
        Out += "[" + Order[K] + "]\r\n";
        size_t P = 0;
        const std::string& B = Body[K];
        while (P < B.size()) {
            const size_t E = B.find('\n', P);
            Out += B.substr(P, E - P) + "\r\n";
            P = E + 1;
        }
    }
    return Out + kColourSections;
}

// The sixteen standard colours of 4-bit images.
const std::vector<TRgb> kSixteen = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

// The track groove, lying horizontally: a sunken channel (dark above,
// light below) whose ends are closed.
std::vector<uint8_t> TrackGroove() {
    const uint8_t Rows[4] = {8, 0, 7, 15};
    std::vector<uint8_t> P(16 * 4);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 16; ++X) {
            uint8_t V = Rows[Y];
            if ((X == 0 || X == 15) && (Y == 1 || Y == 2)) V = X == 0 ? 8 : 15;
            P[size_t(Y * 16 + X)] = V;
        }
    return P;
}

// Caption-menu glyphs: restore, maximise, minimise, close; black (0) on
// white (1), 16 x 16 each.
std::vector<uint8_t> MenuGlyphs() {
    TImage Img(64, 16, kWhite);
    const TLook Ink{'g', kWhite, kWhite, kWhite, kWhite, {0, 0, 0}};
    DrawStep(Img, {opRestoreGlyph, 3, 3, 13, 13, sInk, sInk}, Ink);
    DrawStep(Img, {opMaxGlyph, 16 + 3, 3, 16 + 13, 13, sInk, sInk}, Ink);
    DrawStep(Img, {opMinGlyph, 32 + 4, 10, 32 + 12, 12, sInk, sInk}, Ink);
    DrawStep(Img, {opCross, 48 + 4, 4, 48 + 12, 12, sInk, sInk}, Ink);
    std::vector<uint8_t> P(64 * 16);
    for (size_t K = 0; K < P.size(); ++K) P[K] = Img.Px[K] == kWhite ? 1 : 0;
    return P;
}

// The media player's button glyphs. Each kind is a few filled shapes on a
// 16 x 16 cell; the looks differ only in ink.
constexpr TRgb kGlyphBack{128, 128, 0};  // 0x008080 as the program reads it

enum TGlyphShape { gsTriangleRight, gsTriangleLeft, gsBar, gsBox, gsDisc, gsTriangleUp };
struct TGlyphPart {
    TGlyphShape Shape;
    int X0, Y0, X1, Y1;  // inclusive box
};

void FillPart(TImage& Img, const TGlyphPart& P, TRgb Ink) {
    const int H = P.Y1 - P.Y0, W = P.X1 - P.X0;
    for (int Y = P.Y0; Y <= P.Y1; ++Y)
        for (int X = P.X0; X <= P.X1; ++X) {
            bool In = false;
            const int Dy = std::abs(2 * (Y - P.Y0) - H);  // 0 in the middle row, H at the ends
            const int Dx = std::abs(2 * (X - P.X0) - W);
            switch (P.Shape) {
                case gsTriangleRight:
                    In = (X - P.X0) * H <= (H - Dy) * W;
                    break;
                case gsTriangleLeft:
                    In = (P.X1 - X) * H <= (H - Dy) * W;
                    break;
                case gsTriangleUp:
                    In = Dx * H <= (Y - P.Y0) * W;
                    break;
                case gsDisc:
                    In = Dx * Dx + Dy * Dy <= W * W;
                    break;
                case gsBar:
                case gsBox:
                    In = true;
                    break;
            }
            if (In) Img.Set(X, Y, Ink);
        }
}

std::vector<TGlyphPart> MediaGlyphParts(int Kind) {
    switch (Kind) {
        case 0:
            return {{gsTriangleRight, 5, 3, 11, 12}};  // play
        case 1:
            return {{gsBar, 4, 3, 6, 12}, {gsBar, 9, 3, 11, 12}};  // pause
        case 2:
            return {{gsBox, 4, 4, 11, 11}};  // stop
        case 3:
            return {{gsTriangleRight, 3, 3, 9, 12}, {gsBar, 10, 3, 12, 12}};  // next
        case 4:
            return {{gsBar, 3, 3, 5, 12}, {gsTriangleLeft, 6, 3, 12, 12}};  // previous
        case 5:
            return {{gsTriangleRight, 3, 4, 7, 11}, {gsTriangleRight, 8, 4, 12, 11}};  // step
        case 6:
            return {{gsTriangleLeft, 3, 4, 7, 11}, {gsTriangleLeft, 8, 4, 12, 11}};  // back
        case 7:
            return {{gsDisc, 4, 4, 11, 11}};  // record
        default:
            return {{gsTriangleUp, 3, 3, 12, 9}, {gsBar, 3, 11, 12, 12}};  // eject
    }
}

constexpr const char* kMediaKinds[9] = {"mpplay", "mppause", "mpstop",   "mpnext", "mpprev",
                                        "mpstep", "mpback",  "mprecord", "mpeject"};
constexpr const char* kMediaLooks[3] = {"en", "di", "cl"};

TImage MediaGlyph(int Kind, int Look) {
    static const TRgb Coloured[9] = {{0, 128, 0},  {0, 0, 160},  {128, 0, 0},
                                     {0, 96, 160}, {0, 96, 160}, {0, 128, 96},
                                     {0, 128, 96}, {200, 0, 0},  {96, 0, 128}};
    const TRgb Ink = Look == 0 ? TRgb{0, 0, 0} : Look == 1 ? TRgb{160, 160, 160} : Coloured[Kind];
    TImage Img(16, 16, kGlyphBack);
    for (const TGlyphPart& P : MediaGlyphParts(Kind)) FillPart(Img, P, Ink);
    return Img;
}

void WriteFile(const std::filesystem::path& P, const std::string& Data) {
    std::ofstream O(P, std::ios::binary | std::ios::trunc);
    O.write(Data.data(), std::streamsize(Data.size()));
    if (!O) throw std::runtime_error("cannot write " + P.string());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--members")) {
            std::cerr << "usage: vpl_skingen OUTDIR [--members DIR]\n";
            return 2;
        }
        const std::filesystem::path Out = argv[1];
        std::filesystem::create_directories(Out);

        const std::vector<TImageEntry> Entries = Images();
        struct TMember {
            std::string Name, Body;
        };
        std::vector<TMember> Members;
        for (const TImageEntry& S : Entries) {
            const TImage Img = Render(S);
            Members.push_back({MemberName(S), BmpFile(Img.W, Img.H, 24, {}, {}, &Img)});
        }
        const std::string IniText = Ini(Entries);
        Members.push_back({std::string(kSkinName) + ".ini", IniText});

        // Version 20000: header, no version block, directory, sizes, bodies.
        std::string Dir;
        for (const TMember& M : Members) Dir += M.Name + "\r\n";
        std::string Unpacked;
        Put32(Unpacked, 20000);
        Put32(Unpacked, uint32_t(Dir.size()));
        Put32(Unpacked, 0);
        Put32(Unpacked, 0);
        Unpacked += Dir;
        for (const TMember& M : Members) Put32(Unpacked, uint32_t(M.Body.size()));
        for (const TMember& M : Members) Unpacked += M.Body;
        std::string Packed;
        Put32(Packed, uint32_t(Unpacked.size()));
        Packed += velmo::TLZH::Pack(Unpacked);

        WriteFile(Out / "ownskin.skn", Packed);
        WriteFile(Out / "ownskin.ini", IniText);
        WriteFile(Out / "dirivedavir.bmp",
                  BmpFile(64, 16, 1, {{0, 0, 0}, kWhite}, MenuGlyphs(), nullptr));
        const std::vector<uint8_t> Groove = TrackGroove();
        WriteFile(Out / "track.bmp", BmpFile(16, 4, 4, kSixteen, Groove, nullptr));
        std::vector<uint8_t> Turned(4 * 16);
        for (int Y = 0; Y < 4; ++Y)
            for (int X = 0; X < 16; ++X) Turned[size_t(X * 4 + Y)] = Groove[size_t(Y * 16 + X)];
        WriteFile(Out / "trackvert.bmp", BmpFile(4, 16, 4, kSixteen, Turned, nullptr));
        for (int Look = 0; Look < 3; ++Look)
            for (int Kind = 0; Kind < 9; ++Kind) {
                const TImage G = MediaGlyph(Kind, Look);
                WriteFile(Out / (std::string(kMediaLooks[Look]) + "_" + kMediaKinds[Kind] + ".bmp"),
                          BmpFile(G.W, G.H, 24, {}, {}, &G));
            }

        if (argc == 4) {
            const std::filesystem::path Loose = argv[3];
            std::filesystem::create_directories(Loose);
            for (const TMember& M : Members) WriteFile(Loose / M.Name, M.Body);
        }
        return 0;
    } catch (const std::exception& E) {
        std::cerr << "vpl_skingen: " << E.what() << "\n";
        return 1;
    }
}
