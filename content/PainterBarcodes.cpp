// Barcode symbols as page content: the painter scales an encoder's bars or
// module matrix into place and writes one rectangle per bar or dark module,
// all filled by one operator. Every number goes through AddNumber, which
// never writes a non-finite value.
#include <algorithm>
#include <utility>

#include "content/Painter.h"
#include "content/barcodes/DataMatrix.h"
#include "content/barcodes/IntelligentMail.h"
#include "content/barcodes/PDF417.h"
#include "content/barcodes/QRCode.h"

namespace velmo {

namespace {

// A 2D orientation: 0 to 3, anything else upright.
int Orientation(int32_t Value) { return Value >= 0 && Value <= 3 ? Value : 0; }

// The symbol frame of a rotation: the angle, the origin of the symbol's own
// coordinates (lower-left corner at 0, 0, length along x) and whether the
// box's width and height swap roles.
struct TBarcodeFrame {
    double Angle, X, Y;
    bool Swapped;
};

TBarcodeFrame FrameOf(TBarcodeRotation Rotate, double Left, double Top, double Width,
                      double Height) {
    switch (Rotate) {
        case TBarcodeRotation::brClockwise:
            return {-90, Left, Top, true};
        case TBarcodeRotation::brAntiClockwise:
            return {90, Left + Width, Top - Height, true};
        case TBarcodeRotation::brUpsideDown:
            return {180, Left + Width, Top, false};
        default:
            return {0, Left, Top - Height, false};
    }
}

}  // namespace

void TPDFPainter::BarcodeFrame(double Angle, double X, double Y) {
    Add("q", '\n');
    Add(FillColorLine, '\n');
    Add(RotationText(Angle, X, Y) + "cm", '\n');
}

void TPDFPainter::AddRect(double X, double Y, double W, double H) {
    AddNumber(X);
    AddNumber(Y);
    AddNumber(W);
    AddNumber(H);
    Add("re", '\n');
}

void TPDFPainter::WhiteBackground(double X, double Y, double W, double H) {
    AddRect(X, Y, W, H);
    Add("1 1 1 rg", '\n');
    Add("f", '\n');
}

// ---------------------------------------------------------------------------
// Linear symbols

bool TPDFPainter::DrawBarcode(double Left, double Top, double Width, double Height,
                              std::string_view Text, int32_t Barcode, int32_t Options,
                              TBarcodeRotation Rotate, bool BarWidthReduction) {
    TBarArray Bars;
    const int32_t Total = EncodeBarcode(Barcode, Text, Bars);
    if (Total <= 0 || Bars.empty()) return false;

    const TBarcodeFrame Frame = FrameOf(Rotate, Left, Top, Width, Height);
    double W = Width, H = Height;
    if (Frame.Swapped) std::swap(W, H);
    const double Module = W / Total;
    const bool EAN = Barcode == bkEAN13;
    const bool LongGuards = EAN && Options >= 1 && Options <= 3;
    const bool Digits = EAN && (Options == 2 || Options == 3);

    BarcodeFrame(Frame.Angle, Frame.X, Frame.Y);
    FSourceStream.reserve(FSourceStream.size() + Bars.size() * 40 + 64);

    // The digit size is chosen before any bar is written so that the font
    // line stays out of the bars; without a font no digits are written.
    bool WriteDigits = false;
    if (Digits && FSelFont != nullptr) {
        FTextSize = 10;
        double Size = 0;
        if (EAN13DigitFontSize(TextWidth(Text.substr(1, 6)), Module, Size)) {
            SelectFont(FSelFont, Size);
            WriteDigits = true;
        }
    }

    if (Barcode == bkPOSTNET) {
        constexpr double Pitch = 3.6, BarWidth = 1.44, Full = 9, Half = 3.6;
        const double Count = static_cast<double>(Bars.size());
        const double X0 = (W - (Count * Pitch - (Pitch - BarWidth))) / 2;
        const double Y = (H - Full) / 2;
        for (size_t i = 0; i < Bars.size(); ++i)
            AddRect(X0 + static_cast<double>(i) * Pitch, Y, BarWidth,
                    Bars[i].Filled ? Full : Half);
    } else {
        double X = 0;
        const double GuardHeight = -(H + EAN13GuardExtension * Module);
        for (size_t i = 0; i < Bars.size(); ++i) {
            const double w = W * Bars[i].Width / Total;
            if (Bars[i].Filled) {
                const double h = LongGuards && IsEAN13GuardBar(i) ? GuardHeight : -H;
                if (BarWidthReduction) AddRect(X + 0.05 * w, H, 0.9 * w, h);
                else AddRect(X, H, w, h);
            }
            X += w;
        }
    }
    Add("f", '\n');

    if (Barcode == bkInterleaved2of5 && (Options == 2 || Options == 3)) {
        // Bearer bars three start-bar widths thick, taken as page units.
        constexpr double Bearer = 6;
        for (double Y : {H - Bearer, 0.0}) {
            AddNumber(0);
            AddNumber(Y);
            AddNumber(W);
            AddNumber(Bearer);
            Add("re f", '\n');
        }
    }

    if (WriteDigits) {
        // The tops of the digits lie one module below the foot of the bars.
        const double Y = -(TextAscent() + Module);
        FTextAlign = paLeft;
        DrawText(EAN13FirstDigitX * Module, Y, Text.substr(0, 1));
        FTextAlign = paCenter;
        DrawText(EAN13LeftDigitsX * Module, Y, Text.substr(1, 6));
        DrawText(EAN13RightDigitsX * Module, Y, Text.substr(7, 6));
        if (Options == 3) {
            const double Gap = std::max(EAN13QuietZone * Module, TextWidth(">") + Module);
            FTextAlign = paRight;
            DrawText(W + Gap, Y, ">");
        }
        FTextAlign = paLeft;
    }

    Add("Q", '\n');
    Changed();
    return true;
}

// ---------------------------------------------------------------------------
// Two-dimensional symbols

bool TPDFPainter::DrawPDF417Symbol(double Left, double Top, std::u16string_view Text,
                                   int32_t Options, int32_t FixedRows, int32_t FixedColumns,
                                   int32_t ErrorLevel, double ModuleSize,
                                   double HeightWidthRatio) {
    TKorbexPDFLibraryPDF417 Symbol;
    Symbol.SetErrorLevel(ErrorLevel);
    Symbol.SetFixedCols(FixedColumns);
    Symbol.SetFixedRows(FixedRows);
    if (!Symbol.Encode(Text)) {
        Changed();
        return false;
    }
    const int O = Orientation(Options);
    const int R = Symbol.Rows(), C = Symbol.Cols();
    const double w = ModuleSize, h = ModuleSize * HeightWidthRatio;
    const bool Turned = O == 1 || O == 3;
    const double Across = Turned ? R * h : C * w, Down = Turned ? C * w : R * h;

    const std::vector<uint8_t>& Data = Symbol.Data();
    FSourceStream.reserve(FSourceStream.size() + Data.size() * 20 + 64);
    WhiteBackground(Left, Top, Across, -Down);
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < C; ++c) {
            if (Data[size_t(r) * C + c] != 0) continue;  // 0 is dark
            switch (O) {
                case 1: AddRect(Left + r * h, Top - C * w + c * w, h, w); break;
                case 2: AddRect(Left + (C - 1 - c) * w, Top - R * h + r * h, w, h); break;
                case 3: AddRect(Left + (R - 1 - r) * h, Top - (c + 1) * w, h, w); break;
                default: AddRect(Left + c * w, Top - (r + 1) * h, w, h); break;
            }
        }
    }
    Add(FillColorLine, '\n');
    Add("f", '\n');
    Changed();
    return true;
}

bool TPDFPainter::DrawDataMatrixSymbol(double Left, double Top, double ModuleSize,
                                       std::string_view Text, int32_t /*Encoding*/,
                                       int32_t SymbolSize, int32_t Options) {
    TPDFDataMatrix Symbol;
    if (SymbolSize < 0 || SymbolSize > ss144x144) {
        Changed();
        return false;
    }
    Symbol.SymbolSize = static_cast<TPDFDataMatrixSymbolSize>(SymbolSize);
    if (!Symbol.Encode(Text)) {
        Changed();
        return false;
    }
    const TDataMatrixLayout Layout(Left, Top, ModuleSize, Symbol.Rows(), Symbol.Cols(), Options);
    FSourceStream.reserve(FSourceStream.size() + size_t(Symbol.Rows()) * Symbol.Cols() * 12 + 64);
    const TDataMatrixLayout::TRect B = Layout.Background();
    WhiteBackground(B.X, B.Y, B.W, B.H);
    for (int r = 0; r < Symbol.Rows(); ++r) {
        for (int c = 0; c < Symbol.Cols(); ++c) {
            if (!Symbol.GetModule(r + 1, c + 1)) continue;
            const TDataMatrixLayout::TRect M = Layout.Module(r, c);
            AddRect(M.X, M.Y, M.W, M.H);
        }
    }
    Add(FillColorLine, '\n');
    Add("f", '\n');
    Changed();
    return true;
}

bool TPDFPainter::DrawQRCode(double Left, double Top, double SymbolSize,
                             std::u16string_view Text, int32_t EncodeOptions,
                             int32_t DrawOptions) {
    TByteMatrix Matrix;
    if (!QRCodeToMatrix(Text, EncodeOptions, Matrix) || Matrix.Empty() ||
        Matrix.Width() != Matrix.Height() || Matrix.Width() <= 0) {
        Changed();
        return false;
    }
    const int O = Orientation(DrawOptions);
    const int n = Matrix.Width();
    const double m = SymbolSize / n;
    FSourceStream.reserve(FSourceStream.size() + size_t(n) * n * 12 + 64);
    WhiteBackground(Left, Top, n * m, -n * m);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            if (!Matrix.IsDark(c, r)) continue;
            switch (O) {
                case 1: AddRect(Left + r * m, Top - n * m + c * m, m, m); break;
                case 2: AddRect(Left + (n - 1 - c) * m, Top - n * m + r * m, m, m); break;
                case 3: AddRect(Left + (n - 1 - r) * m, Top - (c + 1) * m, m, m); break;
                default: AddRect(Left + c * m, Top - (r + 1) * m, m, m); break;
            }
        }
    }
    Add(FillColorLine, '\n');
    Add("f", '\n');
    Changed();
    return true;
}

// ---------------------------------------------------------------------------
// Four-state postal symbol

int32_t TPDFPainter::DrawIntelligentMailBarcode(double Left, double Top, double BarWidth,
                                                double FullBarHeight, double TrackerHeight,
                                                double SpaceWidth,
                                                std::u16string_view BarcodeData,
                                                int32_t /*Options*/, TBarcodeRotation Rotate,
                                                bool /*BarWidthReduction*/) {
    const TOneCodeBars Bars(BarcodeData);
    const std::u16string& Letters = Bars.Encoded();
    if (Letters.empty()) return 0;

    const double L = IntelligentMailLength(BarWidth, SpaceWidth);
    double Angle = 0, X = Left, Y = Top - FullBarHeight, t = FullBarHeight;
    switch (Rotate) {
        case TBarcodeRotation::brClockwise:
            Angle = -90, X = Left, Y = Top, t = L;
            break;
        case TBarcodeRotation::brAntiClockwise:
            Angle = 90, X = Left + L, Y = Top - FullBarHeight, t = L;
            break;
        case TBarcodeRotation::brUpsideDown:
            Angle = 180, X = Left + L, Y = Top, t = FullBarHeight;
            break;
        default:
            break;
    }
    BarcodeFrame(Angle, X, Y);
    FSourceStream.reserve(FSourceStream.size() + Letters.size() * 40 + 16);
    const double Base = t - FullBarHeight;
    for (size_t i = 0; i < Letters.size(); ++i) {
        const TIntelligentMailBarExtent E =
            IntelligentMailBarExtent(Letters[i], Base, FullBarHeight, TrackerHeight);
        AddRect(static_cast<double>(i) * (BarWidth + SpaceWidth), E.Bottom, BarWidth, E.Height);
    }
    Add("f", '\n');
    Add("Q", '\n');
    Changed();
    return 1;
}

}  // namespace velmo
