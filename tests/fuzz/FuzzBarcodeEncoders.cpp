// The barcode encoders and their drawing: the first byte picks a symbology
// (its remainder by the number of symbologies) and the drawing (the
// quotient: rotation, scale, place), the next two the options, the rest is
// the text (bytes; for the encoders that take UTF-16 a few bytes stand for
// characters beyond Latin-1). The picked symbology runs with those options,
// then the same text goes through every other encoder with its default
// options. Each result must be a refusal (nothing built) or a symbol of the
// size its encoder documents, with finite measures.
//
// The picked symbol is then drawn through the painter's barcode operations.
// A refusal must write nothing; a drawn symbol must write one rectangle per
// dark module or bar (and its background or bearer bars), balanced "q"/"Q",
// and no non-finite number outside strings.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "content/Painter.h"
#include "content/barcodes/DataMatrix.h"
#include "content/barcodes/IntelligentMail.h"
#include "content/barcodes/LinearBarcodes.h"
#include "content/barcodes/PDF417.h"
#include "content/barcodes/QRCode.h"
#include "tests/fuzz/ContentText.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

enum TSymbology { syCode39, syEAN13, syCode128, syPOSTNET, syI2of5, syIntelligentMail,
                  syPDF417, syDataMatrix, syQR, syCount };

// What one encoder gave: refused, or a symbol of Rows x Cols modules (a
// linear code: one row of Cols units).
struct TBarcodeSymbol {
    bool Refused = true;
    int Rows = 0;
    int Cols = 0;
};

void BarcodeCheck(bool Condition) {
    if (!Condition) std::abort();
}

std::u16string BarcodeText16(std::string_view Text) {
    static const char16_t Extra[] = {0xD800, 0x4E00, 0x20AC, 0xFEFF, 0x00FF};
    std::u16string W;
    for (char C : Text) {
        const uint8_t B = uint8_t(C);
        W += B >= 1 && B <= std::size(Extra) ? Extra[B - 1] : char16_t(B);
    }
    return W;
}

TBarcodeSymbol Linear(TSymbology Kind, std::string_view Text) {
    static const int32_t Kinds[] = {bkCode39, bkEAN13, bkCode128, bkPOSTNET, bkInterleaved2of5};
    const int32_t K = Kinds[Kind];
    TBarArray Bars;
    const int32_t Units = EncodeBarcode(K, Text, Bars);
    const double Width = BarcodeWidth(K, Text, 0.75);
    BarcodeCheck(std::isfinite(Width));
    TBarcodeSymbol S;
    if (Units == 0) {
        BarcodeCheck(Bars.empty() && Width == 0);
        return S;
    }
    BarcodeCheck(Units > 0 && !Bars.empty());
    BarcodeCheck(std::abs(Width - 0.75 * Units / BarcodeUnitsPerNarrow(K)) < 1e-9 * Units);
    int64_t Sum = 0;
    size_t Filled = 0;
    for (const TBarcodeBar& B : Bars) {
        BarcodeCheck(B.Width >= 0);
        Sum += B.Width;
        Filled += B.Filled;
    }
    switch (Kind) {
        case syCode39: {
            // Nine elements and a gap a character, the wrapping "*" included.
            const bool Wrapped = Text.size() >= 2 && Text.front() == '*' && Text.back() == '*';
            BarcodeCheck(Units == 65 * int32_t(Text.size() + (Wrapped ? 0 : 2)));
            BarcodeCheck(Sum == Units || Sum + 5 == Units);
            break;
        }
        case syEAN13:
            BarcodeCheck(Units == 95 && Bars.size() == 59 && Filled == 30 && Sum == 95);
            break;
        case syCode128: {
            const std::vector<int32_t> Values = Code128Values(Text);
            BarcodeCheck(Values.size() >= 3);
            BarcodeCheck(Units == int32_t(11 * (Values.size() - 1) + 13) && Sum == Units);
            break;
        }
        case syPOSTNET:
            BarcodeCheck(Units == int32_t(Bars.size()) && Sum == 0);
            BarcodeCheck(Units == 2 + 5 * int32_t(Text.size() + 1));
            break;
        case syI2of5:
            BarcodeCheck(Units == 17 + 16 * int32_t(Text.size() + Text.size() % 2) && Sum == Units);
            break;
        default: break;
    }
    S.Refused = false;
    S.Rows = 1;
    S.Cols = Units;
    return S;
}

TBarcodeSymbol IntelligentMail(std::string_view Text) {
    const TOneCodeBars Bars(BarcodeText16(Text));
    TBarcodeSymbol S;
    if (Bars.Encoded().empty()) return S;
    BarcodeCheck(Bars.Encoded().size() == 65);
    for (char16_t L : Bars.Encoded()) {
        BarcodeCheck(L == u'F' || L == u'A' || L == u'D' || L == u'T');
        const TIntelligentMailBarExtent E = IntelligentMailBarExtent(L, 10, 9, 3);
        BarcodeCheck(E.Height > 0 && E.Bottom >= 10 - 1e-9 && E.Bottom + E.Height <= 19 + 1e-9);
    }
    S.Refused = false;
    S.Rows = 1;
    S.Cols = 65;
    return S;
}

TBarcodeSymbol PDF417(uint8_t A, uint8_t B, std::string_view Text) {
    static const double Aspects[] = {0.5, 1, 4, 0.01, 100, 0, -1, 0.25};
    TPDF417EncoderState St;
    St.Options = A & 0x17;
    St.ErrorLevel = int(A >> 5) * 2 - 2;  // -2 to 12
    St.Columns = B % 34 - 1;               // -1 to 32
    St.Rows = (B * 7) % 96;                // 0 to 95
    St.AspectRatio = Aspects[B >> 5];
    St.YHeight = 1 + (A >> 6);
    St.Text = Text;
    TBarcodeSymbol S;
    if (!EncodePDF417(St)) {
        BarcodeCheck(St.Error == 1);
        return S;
    }
    BarcodeCheck(St.Columns >= 1 && St.Columns <= 30 && St.Rows >= 3 && St.Rows <= 90);
    BarcodeCheck(St.Codewords.size() == size_t(St.Rows) * size_t(St.Columns));
    BarcodeCheck(St.Codewords.size() <= size_t(TPDF417EncoderState::MaxCodewords));
    BarcodeCheck(St.DataCodewords > 0 && size_t(St.DataCodewords) < St.Codewords.size());
    for (int C : St.Codewords) BarcodeCheck(C >= 0 && C < 929);
    BarcodeCheck(St.BitColumns == 17 * St.Columns + 69);
    BarcodeCheck(St.BitRowBytes * 8 >= St.BitColumns);
    BarcodeCheck(St.Bits.size() == size_t(St.Rows) * size_t(St.BitRowBytes));

    // The matrix form over the same text and shape.
    TKorbexPDFLibraryPDF417 M;
    M.SetErrorLevel(St.Options & TPDF417EncoderState::lfErrorLevel ? St.ErrorLevel : -1);
    if (A & 2) M.SetFixedCols(St.Columns);
    if (A & 4) M.SetFixedRows(St.Rows);
    // An empty text builds an empty matrix, as the module image of an
    // empty text is.
    if (M.Encode(BarcodeText16(Text)) && !M.Data().empty()) {
        BarcodeCheck(M.Rows() >= 3 && M.Rows() <= 90);
        BarcodeCheck(M.Cols() >= 17 + 69 && M.Cols() <= 17 * 30 + 69 && (M.Cols() - 69) % 17 == 0);
        BarcodeCheck(M.Data().size() == size_t(M.Rows()) * size_t(M.Cols()));
    }
    S.Refused = false;
    S.Rows = St.Rows;
    S.Cols = St.BitColumns;
    return S;
}

TBarcodeSymbol DataMatrix(uint8_t A, uint8_t B, std::string_view Text) {
    TPDFDataMatrix M;
    M.SymbolSize = TPDFDataMatrixSymbolSize(A % 31);
    TBarcodeSymbol S;
    if (!M.Encode(Text)) {
        BarcodeCheck(M.Rows() == 0 && M.Cols() == 0);
        return S;
    }
    const TDataMatrixSizeInfo* Info = DataMatrixSizeInfo(M.UsedSize());
    BarcodeCheck(Info != nullptr);
    if (M.SymbolSize != ssAuto) BarcodeCheck(M.UsedSize() == M.SymbolSize);
    BarcodeCheck(M.Rows() == Info->Rows + 2 && M.Cols() == Info->Cols + 2);
    BarcodeCheck(M.MessageCount() <= Info->DataCount);
    // Where the drawing puts it: every module inside the background.
    static const int Options[] = {0, 1, 2, 3, 7, 100, 203, 1000};
    const TDataMatrixLayout L(20, 700, 0.5 + (B >> 3), M.Rows(), M.Cols(), Options[B & 7]);
    const TDataMatrixLayout::TRect Bg = L.Background();
    BarcodeCheck(std::isfinite(Bg.X + Bg.Y + Bg.W + Bg.H) && Bg.W > 0 && Bg.H > 0);
    for (int R : {0, M.Rows() - 1})
        for (int C : {0, M.Cols() - 1}) {
            const TDataMatrixLayout::TRect Mod = L.Module(R, C);
            BarcodeCheck(Mod.X >= Bg.X - 1e-6 && Mod.Y >= Bg.Y - 1e-6 &&
                  Mod.X + Mod.W <= Bg.X + Bg.W + 1e-6 && Mod.Y + Mod.H <= Bg.Y + Bg.H + 1e-6);
        }
    S.Refused = false;
    S.Rows = M.Rows();
    S.Cols = M.Cols();
    return S;
}

TBarcodeSymbol QR(uint8_t A, std::string_view Text) {
    const std::u16string W = BarcodeText16(Text);
    const int Options = A % 6;
    TQRCode Code;
    TEncoder E;
    TBarcodeSymbol S;
    const bool Built = E.EncodeText(W, Options, Code);
    TByteMatrix Again;
    BarcodeCheck(QRCodeToMatrix(W, Options, Again) == Built);
    if (!Built) {
        BarcodeCheck(Code.Matrix.Empty() && Again.Empty());
        return S;
    }
    BarcodeCheck(!E.EncoderError());
    const TVersion* V = TVersion::GetVersionForNumber(Code.Version);
    BarcodeCheck(V != nullptr);
    const int Side = V->DimensionForVersion();
    BarcodeCheck(Code.MatrixWidth == Side && Code.Matrix.Width() == Side && Code.Matrix.Height() == Side);
    BarcodeCheck(Again.Width() == Side && Again.Height() == Side);
    BarcodeCheck(Code.MaskPattern >= 0 && Code.MaskPattern < 8);
    BarcodeCheck(Code.NumTotalBytes == V->TotalCodewords && Code.NumDataBytes == V->DataCodewords());
    BarcodeCheck(Code.Codewords.size() == size_t(V->TotalCodewords));
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X) BarcodeCheck(Code.Matrix.Get(X, Y) == 0 || Code.Matrix.Get(X, Y) == 1);
    S.Refused = false;
    S.Rows = S.Cols = Side;
    return S;
}

TBarcodeSymbol Encode(int Kind, uint8_t A, uint8_t B, std::string_view Text) {
    switch (Kind) {
        case syIntelligentMail: return IntelligentMail(Text);
        case syPDF417: return PDF417(A, B, Text);
        case syDataMatrix: return DataMatrix(A, B, Text);
        case syQR: return QR(A, Text);
        default: return Linear(TSymbology(Kind), Text);
    }
}

// ---------------------------------------------------------------------------
// Drawing through the painter

// Digit widths for the human-readable EAN-13 line.
class TBarcodeFont : public TPDFFontBase {
public:
    TBarcodeFont() : TPDFFontBase(nullptr, "F1") {
        FBound = {-50, 900, 1000, -200};
        FAscent = 700;
        FDescent = -200;
    }
    int32_t CharWidth(int32_t C) override { return C == '>' ? 580 : 556; }
    std::string GetCharacterCodes(std::u16string_view Text) override {
        std::string Out;
        for (char16_t C : Text) Out += char(C & 0xFF);
        return Out;
    }
};

// The operators of interest in what one symbol wrote.
struct TDrawnCounts {
    size_t Rects = 0, Saves = 0, Restores = 0;
};

TDrawnCounts CountDrawn(const std::string& Ops) {
    TDrawnCounts N;
    size_t I = 0;
    while (I < Ops.size()) {
        while (I < Ops.size() && std::isspace(uint8_t(Ops[I]))) ++I;
        const size_t Start = I;
        while (I < Ops.size() && !std::isspace(uint8_t(Ops[I]))) ++I;
        const std::string_view Token(Ops.data() + Start, I - Start);
        if (Token == "re") ++N.Rects;
        else if (Token == "q") ++N.Saves;
        else if (Token == "Q") ++N.Restores;
    }
    return N;
}

// Checks what the painter wrote for one symbol: nothing for a refusal,
// else Marks rectangles, balanced saves and only finite numbers.
void CheckDrawn(const TPDFPainter& P, bool Drawn, size_t Marks) {
    if (!Drawn) {
        BarcodeCheck(P.FSourceStream.empty());
        return;
    }
    const std::string Ops = OperatorsOutsideStrings(P.FSourceStream);
    BarcodeCheck(!WritesNonFinite(Ops));
    const TDrawnCounts N = CountDrawn(Ops);
    BarcodeCheck(N.Rects == Marks && N.Saves == N.Restores);
}

// The drawing parameters from the quotient of the first byte: the rotation
// (bits 0-1), a scale (bits 2-3) and the place (bit 4, far off the page).
struct TDrawSetup {
    TBarcodeRotation Rotate;
    int Orientation;  // 0 to 3 for the 2D symbols, 4 and up drawn upright
    double Scale, Left, Top;
};

TDrawSetup DrawSetupOf(int Draw) {
    static const double Scales[] = {1, 1e-4, 60, 1e300};
    TDrawSetup D;
    D.Rotate = TBarcodeRotation(Draw & 3);
    D.Orientation = (Draw & 3) + (Draw >> 4) * 4;
    D.Scale = Scales[(Draw >> 2) & 3];
    D.Left = Draw & 16 ? -1e7 : 36;
    D.Top = Draw & 16 ? 1e9 : 750;
    return D;
}

void DrawLinear(TSymbology Kind, const TDrawSetup& D, uint8_t A, uint8_t B,
                std::string_view Text) {
    static const int32_t Kinds[] = {bkCode39, bkEAN13, bkCode128, bkPOSTNET, bkInterleaved2of5};
    const int32_t K = Kinds[Kind];
    const int32_t Options = A % 5;
    TBarArray Bars;
    const bool Encoded = EncodeBarcode(K, Text, Bars) > 0;
    size_t Marks = 0;
    for (const TBarcodeBar& Bar : Bars) Marks += K == bkPOSTNET || Bar.Filled;
    if (K == bkInterleaved2of5 && (Options == 2 || Options == 3)) Marks += 2;

    TBarcodeFont Font;
    TPDFPainter P(nullptr);
    if (B & 2) P.SelectFont(&Font, 10);
    P.FSourceStream.clear();
    const bool Drawn = P.DrawBarcode(D.Left, D.Top, 200 * D.Scale, 50 * D.Scale, Text, K,
                                     Options, D.Rotate, B & 1);
    BarcodeCheck(Drawn == Encoded);
    CheckDrawn(P, Drawn, Marks);
}

void DrawIntelligentMail(const TDrawSetup& D, std::string_view Text) {
    const std::u16string W = BarcodeText16(Text);
    const bool Encoded = !TOneCodeBars(W).Encoded().empty();
    TPDFPainter P(nullptr);
    const double S = D.Scale;
    const bool Drawn =
        P.DrawIntelligentMailBarcode(D.Left, D.Top, 1.44 * S, 10.8 * S, 3.6 * S, 2.16 * S, W, 0,
                                     D.Rotate, false) == 1;
    BarcodeCheck(Drawn == Encoded);
    CheckDrawn(P, Drawn, 65);
}

void DrawPDF417(const TDrawSetup& D, uint8_t A, uint8_t B, std::string_view Text) {
    const std::u16string W = BarcodeText16(Text);
    const int ErrorLevel = int(A >> 5) * 2 - 2, Columns = B % 34 - 1, Rows = (B * 7) % 96;
    static const double Ratios[] = {1, 3, 0.25, 0};
    TKorbexPDFLibraryPDF417 M;
    M.SetErrorLevel(ErrorLevel);
    M.SetFixedCols(Columns);
    M.SetFixedRows(Rows);
    const bool Encoded = M.Encode(W);
    size_t Marks = 1;  // the background
    for (uint8_t Module : M.Data()) Marks += Module == 0;
    TPDFPainter P(nullptr);
    const bool Drawn = P.DrawPDF417Symbol(D.Left, D.Top, W, D.Orientation, Rows, Columns,
                                          ErrorLevel, D.Scale, Ratios[A & 3]);
    BarcodeCheck(Drawn == Encoded);
    CheckDrawn(P, Drawn, Marks);
}

void DrawDataMatrix(const TDrawSetup& D, uint8_t A, uint8_t B, std::string_view Text) {
    static const int Options[] = {0, 1, 2, 3, 7, 100, 203, 1000};
    const int32_t Size = A % 33 - 1;  // -1 and 31 lie outside the sizes
    TPDFDataMatrix M;
    bool Encoded = Size >= 0 && Size <= ss144x144;
    if (Encoded) {
        M.SymbolSize = TPDFDataMatrixSymbolSize(Size);
        Encoded = M.Encode(Text);
    }
    size_t Marks = 1;  // the background
    if (Encoded)
        for (int R = 0; R < M.Rows(); ++R)
            for (int C = 0; C < M.Cols(); ++C) Marks += M.GetModule(R + 1, C + 1);
    TPDFPainter P(nullptr);
    const bool Drawn = P.DrawDataMatrixSymbol(D.Left, D.Top, D.Scale, Text, A >> 5, Size,
                                              Options[B & 7] + (D.Orientation & 4));
    BarcodeCheck(Drawn == Encoded);
    CheckDrawn(P, Drawn, Marks);
}

void DrawQR(const TDrawSetup& D, uint8_t A, std::string_view Text) {
    const std::u16string W = BarcodeText16(Text);
    const int Options = A % 7;  // 6 lies outside the encoding options
    TByteMatrix Matrix;
    const bool Encoded = QRCodeToMatrix(W, Options, Matrix);
    size_t Marks = 1;  // the background
    for (int Y = 0; Y < Matrix.Height(); ++Y)
        for (int X = 0; X < Matrix.Width(); ++X) Marks += Matrix.IsDark(X, Y);
    TPDFPainter P(nullptr);
    const bool Drawn = P.DrawQRCode(D.Left, D.Top, 30 * D.Scale, W, Options, D.Orientation);
    BarcodeCheck(Drawn == Encoded);
    CheckDrawn(P, Drawn, Marks);
}

void Draw(int Kind, int Setup, uint8_t A, uint8_t B, std::string_view Text) {
    const TDrawSetup D = DrawSetupOf(Setup);
    switch (Kind) {
        case syIntelligentMail: DrawIntelligentMail(D, Text); break;
        case syPDF417: DrawPDF417(D, A, B, Text); break;
        case syDataMatrix: DrawDataMatrix(D, A, B, Text); break;
        case syQR: DrawQR(D, A, Text); break;
        default: DrawLinear(TSymbology(Kind), D, A, B, Text); break;
    }
}

}  // namespace

void BarcodeEncoders(std::string_view Data) {
    if (Data.size() < 3) return;
    const int Picked = uint8_t(Data[0]) % syCount;
    const uint8_t A = uint8_t(Data[1]), B = uint8_t(Data[2]);
    const std::string_view Text = Data.substr(3);
    (void)Encode(Picked, A, B, Text);
    for (int Kind = 0; Kind < syCount; ++Kind)
        if (Kind != Picked) (void)Encode(Kind, 0, 0, Text);
    Draw(Picked, uint8_t(Data[0]) / syCount, A, B, Text);
}

VPL_FUZZ_TARGET(barcode_encoders, BarcodeEncoders);

}  // namespace velmo::fuzz
