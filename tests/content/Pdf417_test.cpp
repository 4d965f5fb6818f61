// The PDF417 encoder: segment choice, correction levels, layout, the
// codeword limit, and the symbol owner's images and settings.
#include "content/barcodes/PDF417.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/AnsiCodePage.h"

using namespace velmo;

namespace {

// c(3^i) for i = 1 .. correction count, c's first codeword the highest
// power: all zero for a valid symbol.
bool SyndromesZero(const TPDF417EncoderState& S) {
    const int K = int(S.Codewords.size()) - S.DataCodewords;
    if (K < 2) return false;
    int Root = 1;
    for (int I = 1; I <= K; ++I) {
        Root = Root * 3 % 929;
        int V = 0;
        for (int C : S.Codewords) V = (V * Root + C) % 929;
        if (V != 0) return false;
    }
    return true;
}

TPDF417EncoderState Encode(const std::string& Text, int Options = 0, int Level = 0, int Columns = 0,
                           int Rows = 0) {
    TPDF417EncoderState S;
    S.Text = Text;
    S.Options = Options;
    S.ErrorLevel = Level;
    S.Columns = Columns;
    S.Rows = Rows;
    EncodePDF417(S);
    return S;
}

bool Has(const TPDF417EncoderState& S, int Codeword) {
    return std::find(S.Codewords.begin(), S.Codewords.begin() + S.DataCodewords, Codeword) !=
           S.Codewords.begin() + S.DataCodewords;
}

constexpr int Rect = TPDF417EncoderState::lfFixedRect;
constexpr int FixedCols = TPDF417EncoderState::lfFixedColumns;
constexpr int FixedRows = TPDF417EncoderState::lfFixedRows;
constexpr int Level = TPDF417EncoderState::lfErrorLevel;

}  // namespace

TEST(Pdf417, CompactionFollowsTheRunsOfTheText) {
    struct Case {
        const char* Name;
        std::string Text;
        int Latch;     // codeword that must be present
        int Absent;    // codeword that must not be
        int SecondCw;  // the codeword right after the length descriptor, -1 any
    };
    const Case Cases[] = {
        {"13 digits between letters", "ABC1234567890123DEF", 902, -1, -1},
        {"12 digits stay text", "ABC123456789012DEF", -1, 902, -1},
        {"8 digits alone", "12345678", 902, -1, 902},
        {"7 digits stay text", "1234567", -1, 902, -1},
        {"12 bytes", std::string(12, char(0xE9)), 924, 901, 924},
        {"13 bytes", std::string(13, char(0xE9)), 901, 924, 901},
        {"zero byte inside text", std::string("AB\0CD", 5), 913, -1, -1},
        {"zero bytes", std::string(7, '\0'), 901, -1, 901},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TPDF417EncoderState S = Encode(C.Text);
        ASSERT_EQ(S.Error, 0);
        if (C.Latch >= 0) {
            EXPECT_TRUE(Has(S, C.Latch));
        }
        if (C.Absent >= 0) {
            EXPECT_FALSE(Has(S, C.Absent));
        }
        if (C.SecondCw >= 0) {
            EXPECT_EQ(S.Codewords[1], C.SecondCw);
        }
        EXPECT_TRUE(SyndromesZero(S));
    }
    // 13 bytes: two groups of six in five codewords each, then one codeword
    // carrying the last byte.
    const TPDF417EncoderState S = Encode(std::string(13, char(0xE9)));
    EXPECT_EQ(S.Codewords[12], 0xE9);
    // The zero byte is carried, not an end: all five bytes are encoded.
    const TPDF417EncoderState Z = Encode(std::string("AB\0CD", 5));
    const auto Shift = std::find(Z.Codewords.begin(), Z.Codewords.end(), 913);
    ASSERT_NE(Shift, Z.Codewords.end());
    EXPECT_EQ(*(Shift + 1), 0);
    EXPECT_GT(Z.DataCodewords, 4);
}

TEST(Pdf417, AutomaticLevelAndLayout) {
    // 78 and 80 capitals: 40 and 41 data codewords with the descriptor.
    struct Case {
        int Letters;
        int Data;
        int Level;
        int Columns;
        int Rows;
    };
    const Case Cases[] = {{78, 40, 2, 3, 16}, {80, 41, 3, 3, 19}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Letters);
        const TPDF417EncoderState S = Encode(std::string(size_t(C.Letters), 'Q'));
        ASSERT_EQ(S.Error, 0);
        const int Used =
            int(std::count(S.Codewords.begin() + 1, S.Codewords.begin() + S.DataCodewords, 900));
        EXPECT_EQ(S.DataCodewords - Used, C.Data);
        EXPECT_EQ(S.ErrorLevel, C.Level);
        EXPECT_EQ(S.Columns, C.Columns);
        EXPECT_EQ(S.Rows, C.Rows);
        EXPECT_EQ(int(S.Codewords.size()), S.Columns * S.Rows);
        EXPECT_EQ(S.Codewords[0], S.DataCodewords);
        EXPECT_EQ(S.BitColumns, 17 * S.Columns + 69);
        EXPECT_TRUE(SyndromesZero(S));
    }
    // Room left by the shape raises the final level above the requested one.
    const TPDF417EncoderState S = Encode("AB", Level | Rect, 0, 10, 10);
    EXPECT_EQ(S.ErrorLevel, 5);
    EXPECT_EQ(S.DataCodewords, 100 - 64);
    EXPECT_TRUE(SyndromesZero(S));
}

TEST(Pdf417, FixedShapes) {
    const std::string Letters52(52, 'K');  // 27 data codewords; level 2 makes 35
    struct Case {
        const char* Name;
        std::string Text;
        int Options;
        int Columns;
        int Rows;
        int WantColumns;
        int WantRows;
    };
    const Case Cases[] = {
        {"20 x 90 falls back", "wide", Rect, 20, 90, 16, 58},
        {"30 x 90 falls back", "wider", Rect, 30, 90, 29, 32},
        {"rows 10 alone", Letters52, FixedRows | Level, 0, 10, 4, 10},
        {"columns 5 alone", Letters52, FixedCols | Level, 5, 0, 5, 7},
        {"too small rectangle grows", Letters52, Rect | Level, 2, 3, 2, 18},
        // 752 data codewords, automatic level 5: 816 places needed.
        {"many columns for few rows", std::string(1500, 'k'), FixedRows, 0, 3, 30, 28},
        {"many rows for few columns", std::string(1500, 'k'), FixedCols, 1, 0, 10, 90},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TPDF417EncoderState S = Encode(C.Text, C.Options, 2, C.Columns, C.Rows);
        ASSERT_EQ(S.Error, 0);
        EXPECT_EQ(S.Columns, C.WantColumns);
        EXPECT_EQ(S.Rows, C.WantRows);
        EXPECT_EQ(int(S.Codewords.size()), S.Columns * S.Rows);
        EXPECT_TRUE(SyndromesZero(S));
    }
}

TEST(Pdf417, EveryLevelGivesZeroSyndromes) {
    for (int L = 0; L <= 8; ++L) {
        SCOPED_TRACE(L);
        const TPDF417EncoderState S = Encode("level " + std::to_string(L), Level, L);
        ASSERT_EQ(S.Error, 0);
        EXPECT_GE(S.ErrorLevel, L);
        EXPECT_EQ(int(S.Codewords.size()) - S.DataCodewords, 2 << S.ErrorLevel);
        EXPECT_TRUE(SyndromesZero(S));
    }
}

TEST(Pdf417, DataOverTheCodewordLimitIsRefused) {
    // 1108 bytes need 926 data codewords; one byte more is over the limit.
    struct Case {
        const char* Name;
        std::string Text;
        bool Fits;
    };
    const Case Cases[] = {
        {"1108 bytes", std::string(1108, char(0xF0)), true},
        {"1109 bytes", std::string(1109, char(0xF0)), false},
        {"one 5420-byte segment", std::string(5420, char(0xF0)), false},
        {"5420 zero bytes", std::string(5420, '\0'), false},
        {"5421 letters", std::string(5421, 'a'), false},
        {"text over the limit", std::string(1900, 'a'), false},
        {"digits over the limit", std::string(5420, '9'), false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TPDF417EncoderState S = Encode(C.Text, Level, 0);
        EXPECT_EQ(S.Error == 0, C.Fits);
        if (C.Fits) {
            EXPECT_EQ(S.DataCodewords, 926);
            EXPECT_TRUE(SyndromesZero(S));
        } else {
            EXPECT_TRUE(S.Bits.empty());
        }
    }

    // Through the module matrix: refused, and the matrix stays as it was.
    TKorbexPDFLibraryPDF417 Symbol;
    ASSERT_TRUE(Symbol.Encode(u"first"));
    const std::vector<uint8_t> Before = Symbol.Data();
    EXPECT_FALSE(Symbol.Encode(AnsiToWide(std::string(5420, char(0xF0)))));
    EXPECT_EQ(Symbol.Data(), Before);

    TPDF417BarcodeVCL Vcl;
    const int Width = Vcl.MemoryBitmap().Width();
    Vcl.SetText(std::string(5420, '\1'));
    EXPECT_TRUE(Vcl.TextTooBig());
    EXPECT_EQ(Vcl.MemoryBitmap().Width(), Width);
}

TEST(Pdf417, ModuleMatrixRows) {
    TKorbexPDFLibraryPDF417 Symbol;
    Symbol.SetErrorLevel(2);
    Symbol.SetFixedCols(5);
    ASSERT_TRUE(Symbol.Encode(u"Module matrix"));
    EXPECT_EQ(Symbol.Cols(), 17 * 5 + 69);
    EXPECT_EQ(Symbol.Rows(), 4);  // 9 data and 8 correction codewords
    for (int R = 1; R <= Symbol.Rows(); ++R) {
        // Start pattern 11111111010101000, stop pattern ending ...101001.
        std::string Start, Stop;
        for (int C = 1; C <= 17; ++C) Start += Symbol.GetModule(R, C) ? '1' : '0';
        for (int C = Symbol.Cols() - 17; C <= Symbol.Cols(); ++C)
            Stop += Symbol.GetModule(R, C) ? '1' : '0';
        EXPECT_EQ(Start, "11111111010101000");
        EXPECT_EQ(Stop, "111111101000101001");
    }
    EXPECT_FALSE(Symbol.GetModule(0, 1));
    EXPECT_FALSE(Symbol.GetModule(1, Symbol.Cols() + 1));

    // An empty text is an empty matrix, not a failure.
    ASSERT_TRUE(Symbol.Encode(u""));
    EXPECT_EQ(Symbol.Rows(), 0);
    EXPECT_EQ(Symbol.Cols(), 0);
}

TEST(Pdf417, OwnerSettingsAndImages) {
    TPDF417BarcodeVCL Vcl;
    EXPECT_EQ(Vcl.Text(), "PDF417 BARCODE");
    EXPECT_FALSE(Vcl.MemoryBitmap().Empty());
    EXPECT_EQ(Vcl.MemoryBitmap().PixelFormat(), pf1bit);

    Vcl.SetErrorLevel(9);
    EXPECT_EQ(Vcl.ErrorLevel(), 0);
    Vcl.SetFixedColumn(-4);
    EXPECT_EQ(Vcl.FixedColumn(), 0);
    Vcl.SetLineHeight(11);
    EXPECT_EQ(Vcl.LineHeight(), 3);
    Vcl.SetDotSize(0);
    EXPECT_EQ(Vcl.DotSize(), 1);

    // A fixed column count takes effect only with its option.
    Vcl.SetFixedColumn(2);
    EXPECT_NE(Vcl.MemoryBitmap().Width(), 17 * 2 + 69);
    Vcl.SetOptions(poAutoErrorLevel | poFixedColumn);
    EXPECT_EQ(Vcl.MemoryBitmap().Width(), 17 * 2 + 69);

    Vcl.SetDotSize(2);
    Vcl.SetLineHeight(4);
    const TBitmap& Scaled = Vcl.GetBitmap();
    EXPECT_EQ(Scaled.Width(), Vcl.MemoryBitmap().Width() * 2);
    EXPECT_EQ(Scaled.Height(), Vcl.MemoryBitmap().Height() * 8);
    for (int Y = 0; Y < Scaled.Height(); Y += 3)
        for (int X = 0; X < Scaled.Width(); X += 5)
            EXPECT_EQ(Scaled.GetPixelIndex(X, Y), Vcl.MemoryBitmap().GetPixelIndex(X / 2, Y / 8));

    Vcl.SetText("");
    EXPECT_TRUE(Vcl.MemoryBitmap().Empty());
    EXPECT_FALSE(Vcl.TextTooBig());
}

TEST(Pdf417, DrawToCopiesTheModulesToADeviceContext) {
    TPDF417BarcodeVCL Vcl;
    Vcl.SetDotSize(2);
    const TBitmap& Modules = Vcl.MemoryBitmap();
    const int W = Modules.Width(), H = Modules.Height();

    struct Case {
        const char* Name;
        int Zoom;
        bool AutoZoom;
        int Scale;  // device pixels per module across: Zoom or 96 / 100 rounded, × DotSize
    };
    const Case Cases[] = {{"zoom 3", 3, false, 6}, {"screen auto zoom", 7, true, 2}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmap Target(W * C.Scale + 10, H * C.Scale * 3 + 10, pf24bit);
        HDC Dc = CreateCompatibleDC(nullptr);
        HGDIOBJ Old = SelectObject(Dc, Target.Handle());
        PatBlt(Dc, 0, 0, Target.Width(), Target.Height(), WHITENESS);
        Vcl.DrawTo(Dc, 5, 5, C.Zoom, C.AutoZoom);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                const bool Dark = Modules.GetPixelIndex(X, Y) == 0;
                const TColor Got =
                    Target.GetPixel(5 + X * C.Scale + C.Scale / 2, 5 + Y * C.Scale * 3 + 1);
                ASSERT_EQ(Got == 0, Dark) << X << "," << Y;
            }
        EXPECT_EQ(Target.GetPixel(5 + W * C.Scale, 5), 0xFFFFFF);

        // Clipped to the rectangle.
        PatBlt(Dc, 0, 0, Target.Width(), Target.Height(), WHITENESS);
        Vcl.DrawToRect(Dc, RECT{5, 5, 15, 15}, C.Zoom, C.AutoZoom);
        EXPECT_EQ(Target.GetPixel(5, 5), 0);  // start pattern
        EXPECT_EQ(Target.GetPixel(5, 20), 0xFFFFFF);
        SelectObject(Dc, Old);
        DeleteDC(Dc);
    }
}
