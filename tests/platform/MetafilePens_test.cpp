// Metafile playback keeps the pens' dash styles and the brushes' hatches and
// patterns, with the background mode and colour the records set.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/metafile/MetafileReader.h"
#include "platform/metafile/MetafileRecords.h"
#include "platform/metafile/MetafileReplay.h"

namespace {

using namespace velmo;
using namespace velmo::metafile;

// Whether U units along a figure fall in a dash of On, Off; Edge when on the
// boundary between the two.
bool InDash(double On, double Off, double U, bool& Edge) {
    const double P = std::fmod(U, On + Off);
    Edge = P == 0 || P == On;
    return P < On;
}

void RectPath(TEmfWriter& W, int X0, int Y0, int X1, int Y1) {
    W.Simple(EMR_BEGINPATH);
    W.Point(EMR_MOVETOEX, X0, Y0);
    W.Points(EMR_POLYLINETO, {{X1, Y0}, {X1, Y1}, {X0, Y1}});
    W.Simple(EMR_CLOSEFIGURE);
    W.Simple(EMR_ENDPATH);
}

TEST(MetafilePens, EmfReplaysDashesHatchesAndPatterns) {
    constexpr COLORREF Red = 0x0000FF, Blue = 0xFF0000, Green = 0x008000, Yellow = 0x00FFFF;
    TEmfWriter W(80, 100);
    W.Value(EMR_SETBKMODE, TRANSPARENT);
    // A geometric user-style pen, 6 on 2 off, flat caps, along a polyline
    // with a corner: the pattern carries on round it.
    const uint32_t Dashed =
        W.ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 4, Red, {6, 2});
    W.Select(Dashed);
    W.Point(EMR_MOVETOEX, 10, 10);
    W.Points(EMR_POLYLINETO, {{70, 10}, {70, 50}});
    // A one-pixel dotted pen: 3 pixels on, 3 off.
    const uint32_t Dotted = W.CreatePen(PS_DOT, 1, Blue);
    W.Select(Dotted);
    W.Delete(Dashed);
    W.Point(EMR_MOVETOEX, 0, 60);
    W.Point(EMR_LINETO, 79, 60);
    // A cross hatch whose gaps take the opaque background.
    W.Select(StockObjectFlag | NULL_PEN);
    W.Delete(Dotted);
    W.Value(EMR_SETBKMODE, OPAQUE);
    W.Value(EMR_SETBKCOLOR, Yellow);
    const uint32_t Hatch = W.CreateHatchBrush(HS_CROSS, Green);
    W.Select(Hatch);
    RectPath(W, 8, 66, 40, 78);
    W.Bounds(EMR_FILLPATH);
    // A 2 × 2 DIB pattern moved one pixel right by the brush origin.
    TBitmap Tile(2, 2, pf24bit);
    Tile.SetPixel(0, 0, TColor(Red));
    Tile.SetPixel(1, 0, TColor(Blue));
    Tile.SetPixel(0, 1, TColor(Green));
    Tile.SetPixel(1, 1, TColor(Yellow));
    const uint32_t Pattern = W.CreateDibPatternBrush(DibFromBitmap(Tile, RECT{0, 0, 2, 2}));
    W.Select(Pattern);
    W.Delete(Hatch);
    W.Point(EMR_SETBRUSHORGEX, 1, 0);
    RectPath(W, 48, 66, 72, 90);
    W.Bounds(EMR_FILLPATH);
    W.Select(StockObjectFlag | WHITE_BRUSH);
    W.Delete(Pattern);
    const std::string Data = W.Finish();

    std::string Error;
    ASSERT_TRUE(ValidateEmf(Data, &Error)) << Error;
    TBitmap B;
    ASSERT_TRUE(ReplayMetafile(Data, B, &Error)) << Error;
    ASSERT_EQ(B.Width(), 80);
    ASSERT_EQ(B.Height(), 100);
    auto At = [&](int X, int Y) { return COLORREF(B.GetPixel(X, Y)); };

    // The dashed polyline: along y = 10 pixel x's centre lies x − 10 units
    // from the start; down x = 70, pixel y's lies 60 + y − 10 units.
    for (int X = 11; X < 68; ++X) {
        bool Edge;
        const bool On = InDash(6, 2, X - 10, Edge);
        if (!Edge) {
            ASSERT_EQ(At(X, 10), On ? Red : 0xFFFFFF) << "x " << X;
        }
    }
    for (int Y = 13; Y < 50; ++Y) {
        bool Edge;
        const bool On = InDash(6, 2, 60 + Y - 10, Edge);
        if (!Edge) {
            ASSERT_EQ(At(70, Y), On ? Red : 0xFFFFFF) << "y " << Y;
        }
    }
    EXPECT_EQ(At(5, 10), 0xFFFFFFu) << "flat cap";
    // The dotted line, gaps left white.
    for (int X = 0; X < 79; ++X) ASSERT_EQ(At(X, 60), X % 6 < 3 ? Blue : 0xFFFFFF) << "x " << X;
    // The hatch, in device-aligned 8 × 8 tiles.
    for (int Y = 66; Y < 78; ++Y)
        for (int X = 8; X < 40; ++X)
            ASSERT_EQ(At(X, Y), X % 8 == 0 || Y % 8 == 0 ? Green : Yellow) << X << "," << Y;
    // The pattern.
    for (int Y = 66; Y < 90; ++Y)
        for (int X = 48; X < 72; ++X)
            ASSERT_EQ(At(X, Y), COLORREF(Tile.GetPixel((X - 1) % 2, Y % 2))) << X << "," << Y;
}

TEST(MetafilePens, MonochromeBrushPaintsInTextAndBackgroundColours) {
    // An 8 × 1 1-bit tile, bits 10101010, whose own colour table (red,
    // blue) is not what it paints with: 0 bits take the text colour
    // (black), 1 bits the background colour set by the records.
    TDib Dib;
    Dib.Width = 8, Dib.Height = 1, Dib.BitCount = 1;
    TByteWriter H;
    for (uint32_t V : {40u, 8u, 1u}) H.U32(V);
    H.U16(1);
    H.U16(1);
    for (int I = 0; I < 6; ++I) H.U32(0);
    H.U32(0x00FF0000);  // red, as B G R 0
    H.U32(0x000000FF);  // blue
    Dib.Header = H.Data();
    Dib.Bits = std::string("\xAA\0\0\0", 4);
    TEmfWriter W(16, 4);
    W.Value(EMR_SETBKCOLOR, 0x00FFFF);
    const uint32_t Brush = W.CreateDibPatternBrush(Dib);
    W.Select(StockObjectFlag | NULL_PEN);
    W.Select(Brush);
    RectPath(W, 0, 0, 16, 4);
    W.Bounds(EMR_FILLPATH);
    W.Select(StockObjectFlag | WHITE_BRUSH);
    W.Delete(Brush);
    std::string Data = W.Finish();
    // The same record as a monochrome brush.
    EnumerateEmf(Data, [&](const TEmfRecord& R) {
        if (R.Type == EMR_CREATEDIBPATTERNBRUSHPT) Data[R.Offset] = char(EMR_CREATEMONOBRUSH);
        return true;
    });
    std::string Error;
    ASSERT_TRUE(ValidateEmf(Data, &Error)) << Error;
    TBitmap B;
    ASSERT_TRUE(ReplayMetafile(Data, B, &Error)) << Error;
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 16; ++X)
            ASSERT_EQ(B.GetPixel(X, Y), TColor(X % 2 ? 0x000000 : 0x00FFFF)) << X << "," << Y;
}

TEST(MetafilePens, WmfReplaysPenStylesAndHatches) {
    // The WMF converter carries pens and brushes over; a dashed pen and a
    // hatched brush come back dashed and hatched.
    TEmfWriter W(64, 48);
    W.Value(EMR_SETBKMODE, TRANSPARENT);
    const uint32_t Pen = W.CreatePen(PS_DASH, 1, 0x0000FF);
    W.Select(Pen);
    W.Point(EMR_MOVETOEX, 0, 5);
    W.Point(EMR_LINETO, 63, 5);
    const uint32_t Hatch = W.CreateHatchBrush(HS_VERTICAL, 0x008000);
    W.Select(StockObjectFlag | NULL_PEN);
    W.Select(Hatch);
    RectPath(W, 0, 16, 64, 40);
    W.Bounds(EMR_FILLPATH);
    W.Select(StockObjectFlag | WHITE_BRUSH);
    W.Select(StockObjectFlag | BLACK_PEN);
    W.Delete(Pen);
    W.Delete(Hatch);
    const std::string Wmf = EmfToWmf(W.Finish(), 64, 48);
    std::string Error;
    ASSERT_TRUE(ValidateWmf(Wmf, &Error)) << Error;
    TBitmap B;
    ASSERT_TRUE(ReplayMetafile(Wmf, B, &Error)) << Error;
    ASSERT_EQ(B.Width(), 64);
    int Dashes = 0, Gaps = 0;
    for (int X = 0; X < 62; ++X) (B.GetPixel(X, 5) == TColor(0x0000FF) ? Dashes : Gaps) += 1;
    EXPECT_GT(Gaps, 8) << "the dashed pen drew solid";
    EXPECT_GT(Dashes, 30);
    int Lines = 0, Blank = 0;
    for (int X = 0; X < 64; ++X) (B.GetPixel(X, 28) == TColor(0x008000) ? Lines : Blank) += 1;
    EXPECT_EQ(Lines, 8) << "one hatch line per 8 pixels";
    EXPECT_EQ(Blank, 56);
}

}  // namespace
