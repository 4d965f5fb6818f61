// The barcode encoders: the first byte picks a symbology, the next two its
// options, the rest is the text (bytes; for the encoders that take UTF-16 a
// few bytes stand for characters beyond Latin-1). The picked symbology runs
// with those options, then the same text goes through every other encoder
// with its default options. Each result must be a refusal (nothing built) or
// a symbol of the size its encoder documents, with finite measures.
//
// Each run yields a TBarcodeSymbol, so a drawing step can take the picked
// symbol and its options from here.
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "content/barcodes/DataMatrix.h"
#include "content/barcodes/IntelligentMail.h"
#include "content/barcodes/LinearBarcodes.h"
#include "content/barcodes/PDF417.h"
#include "content/barcodes/QRCode.h"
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

}  // namespace

void BarcodeEncoders(std::string_view Data) {
    if (Data.size() < 3) return;
    const int Picked = uint8_t(Data[0]) % syCount;
    const uint8_t A = uint8_t(Data[1]), B = uint8_t(Data[2]);
    const std::string_view Text = Data.substr(3);
    (void)Encode(Picked, A, B, Text);
    for (int Kind = 0; Kind < syCount; ++Kind)
        if (Kind != Picked) (void)Encode(Kind, 0, 0, Text);
}

VPL_FUZZ_TARGET(barcode_encoders, BarcodeEncoders);

}  // namespace velmo::fuzz
