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

void Check(bool Condition) {
    if (!Condition) std::abort();
}

std::u16string Wide(std::string_view Text) {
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
    Check(std::isfinite(Width));
    TBarcodeSymbol S;
    if (Units == 0) {
        Check(Bars.empty() && Width == 0);
        return S;
    }
    Check(Units > 0 && !Bars.empty());
    Check(std::abs(Width - 0.75 * Units / BarcodeUnitsPerNarrow(K)) < 1e-9 * Units);
    int64_t Sum = 0;
    size_t Filled = 0;
    for (const TBarcodeBar& B : Bars) {
        Check(B.Width >= 0);
        Sum += B.Width;
        Filled += B.Filled;
    }
    switch (Kind) {
        case syCode39: {
            // Nine elements and a gap a character, the wrapping "*" included.
            const bool Wrapped = Text.size() >= 2 && Text.front() == '*' && Text.back() == '*';
            Check(Units == 65 * int32_t(Text.size() + (Wrapped ? 0 : 2)));
            Check(Sum == Units || Sum + 5 == Units);
            break;
        }
        case syEAN13:
            Check(Units == 95 && Bars.size() == 59 && Filled == 30 && Sum == 95);
            break;
        case syCode128: {
            const std::vector<int32_t> Values = Code128Values(Text);
            Check(Values.size() >= 3);
            Check(Units == int32_t(11 * (Values.size() - 1) + 13) && Sum == Units);
            break;
        }
        case syPOSTNET:
            Check(Units == int32_t(Bars.size()) && Sum == 0);
            Check(Units == 2 + 5 * int32_t(Text.size() + 1));
            break;
        case syI2of5:
            Check(Units == 17 + 16 * int32_t(Text.size() + Text.size() % 2) && Sum == Units);
            break;
        default: break;
    }
    S.Refused = false;
    S.Rows = 1;
    S.Cols = Units;
    return S;
}

TBarcodeSymbol IntelligentMail(std::string_view Text) {
    const TOneCodeBars Bars(Wide(Text));
    TBarcodeSymbol S;
    if (Bars.Encoded().empty()) return S;
    Check(Bars.Encoded().size() == 65);
    for (char16_t L : Bars.Encoded()) {
        Check(L == u'F' || L == u'A' || L == u'D' || L == u'T');
        const TIntelligentMailBarExtent E = IntelligentMailBarExtent(L, 10, 9, 3);
        Check(E.Height > 0 && E.Bottom >= 10 - 1e-9 && E.Bottom + E.Height <= 19 + 1e-9);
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
        Check(St.Error == 1);
        return S;
    }
    Check(St.Columns >= 1 && St.Columns <= 30 && St.Rows >= 3 && St.Rows <= 90);
    Check(St.Codewords.size() == size_t(St.Rows) * size_t(St.Columns));
    Check(St.Codewords.size() <= size_t(TPDF417EncoderState::MaxCodewords));
    Check(St.DataCodewords > 0 && size_t(St.DataCodewords) < St.Codewords.size());
    for (int C : St.Codewords) Check(C >= 0 && C < 929);
    Check(St.BitColumns == 17 * St.Columns + 69);
    Check(St.BitRowBytes * 8 >= St.BitColumns);
    Check(St.Bits.size() == size_t(St.Rows) * size_t(St.BitRowBytes));

    // The matrix form over the same text and shape.
    TKorbexPDFLibraryPDF417 M;
    M.SetErrorLevel(St.Options & TPDF417EncoderState::lfErrorLevel ? St.ErrorLevel : -1);
    if (A & 2) M.SetFixedCols(St.Columns);
    if (A & 4) M.SetFixedRows(St.Rows);
    // An empty text builds an empty matrix, as the module image of an
    // empty text is.
    if (M.Encode(Wide(Text)) && !M.Data().empty()) {
        Check(M.Rows() >= 3 && M.Rows() <= 90);
        Check(M.Cols() >= 17 + 69 && M.Cols() <= 17 * 30 + 69 && (M.Cols() - 69) % 17 == 0);
        Check(M.Data().size() == size_t(M.Rows()) * size_t(M.Cols()));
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
        Check(M.Rows() == 0 && M.Cols() == 0);
        return S;
    }
    const TDataMatrixSizeInfo* Info = DataMatrixSizeInfo(M.UsedSize());
    Check(Info != nullptr);
    if (M.SymbolSize != ssAuto) Check(M.UsedSize() == M.SymbolSize);
    Check(M.Rows() == Info->Rows + 2 && M.Cols() == Info->Cols + 2);
    Check(M.MessageCount() <= Info->DataCount);
    // Where the drawing puts it: every module inside the background.
    static const int Options[] = {0, 1, 2, 3, 7, 100, 203, 1000};
    const TDataMatrixLayout L(20, 700, 0.5 + (B >> 3), M.Rows(), M.Cols(), Options[B & 7]);
    const TDataMatrixLayout::TRect Bg = L.Background();
    Check(std::isfinite(Bg.X + Bg.Y + Bg.W + Bg.H) && Bg.W > 0 && Bg.H > 0);
    for (int R : {0, M.Rows() - 1})
        for (int C : {0, M.Cols() - 1}) {
            const TDataMatrixLayout::TRect Mod = L.Module(R, C);
            Check(Mod.X >= Bg.X - 1e-6 && Mod.Y >= Bg.Y - 1e-6 &&
                  Mod.X + Mod.W <= Bg.X + Bg.W + 1e-6 && Mod.Y + Mod.H <= Bg.Y + Bg.H + 1e-6);
        }
    S.Refused = false;
    S.Rows = M.Rows();
    S.Cols = M.Cols();
    return S;
}

TBarcodeSymbol QR(uint8_t A, std::string_view Text) {
    const std::u16string W = Wide(Text);
    const int Options = A % 6;
    TQRCode Code;
    TEncoder E;
    TBarcodeSymbol S;
    const bool Built = E.EncodeText(W, Options, Code);
    TByteMatrix Again;
    Check(QRCodeToMatrix(W, Options, Again) == Built);
    if (!Built) {
        Check(Code.Matrix.Empty() && Again.Empty());
        return S;
    }
    Check(!E.EncoderError());
    const TVersion* V = TVersion::GetVersionForNumber(Code.Version);
    Check(V != nullptr);
    const int Side = V->DimensionForVersion();
    Check(Code.MatrixWidth == Side && Code.Matrix.Width() == Side && Code.Matrix.Height() == Side);
    Check(Again.Width() == Side && Again.Height() == Side);
    Check(Code.MaskPattern >= 0 && Code.MaskPattern < 8);
    Check(Code.NumTotalBytes == V->TotalCodewords && Code.NumDataBytes == V->DataCodewords());
    Check(Code.Codewords.size() == size_t(V->TotalCodewords));
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X) Check(Code.Matrix.Get(X, Y) == 0 || Code.Matrix.Get(X, Y) == 1);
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
