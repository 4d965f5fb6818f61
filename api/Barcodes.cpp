// Barcodes on the selected page: the text checks, check digits and error
// codes of the linear symbologies, the option checks of the two-dimensional
// ones, and the conversion of the caller's units before the painter draws.
#include <string>
#include <string_view>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "content/ScopeGuards.h"
#include "content/barcodes/LinearBarcodes.h"
#include "document/PageTree.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

std::string DigitsOf(std::string_view Text) {
    std::string Out;
    for (char C : Text)
        if (IsDigit(C)) Out += C;
    return Out;
}

// The check digit of the modulo-10 rule with weights 1 and 3: Digits[i]
// (from the left) weighs 3 at the odd positions (1-based) when
// OddPositionsHeavy, else at the even ones.
char Mod10CheckDigit(std::string_view Digits, bool OddPositionsHeavy) {
    int Sum = 0;
    for (size_t i = 0; i < Digits.size(); ++i) {
        const int D = Digits[i] - '0';
        const bool OddPosition = i % 2 == 0;  // positions are 1-based
        Sum += OddPosition == OddPositionsHeavy ? 3 * D : D;
    }
    return static_cast<char>('0' + (10 - Sum % 10) % 10);
}

bool OptionsAccepted(int32_t Barcode, int32_t Options) {
    switch (Barcode) {
        case bkCode39:
        case bkCode128:
        case bkPOSTNET: return Options == 0;
        case bkEAN13:
        case bkInterleaved2of5: return Options >= 0 && Options <= 3;
        default: return false;
    }
}

// Checks and prepares Text for Barcode. Interleaved 2 of 5 takes an even
// digit count unchanged and an odd one with its check digit appended; the
// drawing asks one parity by Options (Parity -1: either). ErrorCode gets
// 302 or 303 for EAN-13 and is left alone otherwise.
// Code 128 takes characters 32..126 only. The caller's text is checked as
// given: the 8-bit form writes a character it has no byte for as "?",
// which would pass and encode a character the caller never wrote.
bool Code128Characters(const std::u16string& Text) {
    for (char16_t C : Text)
        if (C < 32 || C > 126) return false;
    return true;
}

bool PrepareBarcodeText(int32_t Barcode, int32_t Parity, std::string& Text, int32_t& ErrorCode) {
    switch (Barcode) {
        case bkEAN13: {
            for (char C : Text) {
                if (!IsDigit(C)) {
                    ErrorCode = kErrorBarcodeCharacter;
                    return false;
                }
            }
            if (Text.size() != 13) return false;
            if (Mod10CheckDigit(std::string_view(Text).substr(0, 12), false) != Text[12]) {
                ErrorCode = kErrorBarcodeCheckDigit;
                return false;
            }
            return true;
        }
        case bkCode128:
            for (char C : Text) {
                const auto B = static_cast<unsigned char>(C);
                if (B < 32 || B > 126) return false;
            }
            return true;
        case bkPOSTNET: {
            Text = DigitsOf(Text);
            return Text.size() == 5 || Text.size() == 9 || Text.size() == 11;
        }
        case bkInterleaved2of5: {
            Text = DigitsOf(Text);
            const bool Odd = Text.size() % 2 == 1;
            if (Text.empty() || (Parity == 0 && Odd) || (Parity == 1 && !Odd)) return false;
            if (Odd) Text += Mod10CheckDigit(Text, true);
            return true;
        }
        case bkCode39: return true;
        default: return false;
    }
}

// Takes a trailing "/RC", "/RA" or "/RU" (case as written) off Text.
template <class TString>
TBarcodeRotation TakeRotationSuffix(TString& Text) {
    if (Text.size() < 3 || Text[Text.size() - 3] != '/' || Text[Text.size() - 2] != 'R')
        return TBarcodeRotation::brNormal;
    TBarcodeRotation R;
    switch (Text.back()) {
        case 'C': R = TBarcodeRotation::brClockwise; break;
        case 'A': R = TBarcodeRotation::brAntiClockwise; break;
        case 'U': R = TBarcodeRotation::brUpsideDown; break;
        default: return TBarcodeRotation::brNormal;
    }
    Text.resize(Text.size() - 3);
    return R;
}

}  // namespace

template <class TDraw>
int32_t TVelmoPDFImpl::WithBarcodePainter(TDraw Draw) {
    TPDFPainter* P = Painter();
    if (P == nullptr) return 0;
    const std::string Saved = P->GetState();
    TAtExit Restore([P, &Saved] { P->SetState(Saved); });
    // The painter's own call: black for this symbol, while the host still
    // has chosen nothing. The choice belongs to the page's painter, which
    // starts afresh with a white fill on every page selected, so a colour
    // chosen on another page never keeps the symbol from its black.
    if (!P->FillSet) P->SetFillColor(0.0, 0.0, 0.0);
    return Draw(*P);
}

int32_t TVelmoPDFImpl::DrawBarcode(double Left, double Top, double Width, double Height,
                               const std::u16string& Text, int32_t Barcode, int32_t Options) {
    const bool BarWidthReduction = Options >= 10;
    if (BarWidthReduction) Options -= 10;
    EnsureFont();
    return WithBarcodePainter([&](TPDFPainter& P) -> int32_t {
        std::string Bytes = WideToAnsi(Text);
        const TBarcodeRotation Rotate = TakeRotationSuffix(Bytes);
        FLastErrorCode = 0;
        if (!OptionsAccepted(Barcode, Options)) {
            FLastErrorCode = kErrorBarcodeOption;
            return 0;
        }
        if (Barcode == bkCode128 && !Code128Characters(Text)) return 0;
        const int32_t Parity =
            Barcode == bkInterleaved2of5 ? (Options == 1 || Options == 3 ? 1 : 0) : -1;
        if (!PrepareBarcodeText(Barcode, Parity, Bytes, FLastErrorCode)) return 0;
        FLastErrorCode = 0;
        return P.DrawBarcode(XToPoints(Left), YToPoints(Top), UnitsToPoints(Width),
                             UnitsToPoints(Height), Bytes, Barcode, Options, Rotate,
                             BarWidthReduction)
                   ? 1
                   : 0;
    });
}

double TVelmoPDFImpl::GetBarcodeWidth(double NominalWidth, const std::u16string& Text,
                                  int32_t Barcode) {
    if (Barcode < bkCode39 || Barcode > bkInterleaved2of5) return 0.0;
    if (Barcode == bkCode128 && !Code128Characters(Text)) return 0.0;
    std::string Bytes = WideToAnsi(Text);
    if (!PrepareBarcodeText(Barcode, -1, Bytes, FLastErrorCode)) return 0.0;
    // NominalWidth is in the caller's units, and so is the width.
    return BarcodeWidth(Barcode, Bytes, NominalWidth);
}

int32_t TVelmoPDFImpl::DrawPDF417Symbol(double Left, double Top, const std::u16string& Text,
                                    int32_t Options) {
    if (Options < 0 || Options > 3) return 0;
    // The module size is 2 points whatever the document's units.
    return DrawPDF417SymbolEx(Left, Top, Text, Options, 0, 0, -1, 2 * FSelDoc->FScale, 1);
}

int32_t TVelmoPDFImpl::DrawPDF417SymbolEx(double Left, double Top, const std::u16string& Text,
                                      int32_t Options, int32_t FixedColumns, int32_t FixedRows,
                                      int32_t ErrorLevel, double ModuleSize,
                                      double HeightWidthRatio) {
    if (Options < 0 || Options > 3) return 0;
    EnsureFont();
    return WithBarcodePainter([&](TPDFPainter& P) -> int32_t {
        return P.DrawPDF417Symbol(XToPoints(Left), YToPoints(Top), Text, Options, FixedRows,
                                  FixedColumns, ErrorLevel, UnitsToPoints(ModuleSize),
                                  HeightWidthRatio)
                   ? 1
                   : 0;
    });
}

int32_t TVelmoPDFImpl::DrawDataMatrixSymbol(double Left, double Top, double ModuleSize,
                                        const std::u16string& Text, int32_t Encoding,
                                        int32_t SymbolSize, int32_t Options) {
    EnsureFont();
    if (Encoding != 1 || SymbolSize < 0 || SymbolSize > 29 || Options < 0 || Options % 100 > 3 ||
        Options / 100 > 9)
        return 0;
    return WithBarcodePainter([&](TPDFPainter& P) -> int32_t {
        return P.DrawDataMatrixSymbol(XToPoints(Left), YToPoints(Top), UnitsToPoints(ModuleSize),
                                      WideToAnsi(Text), Encoding, SymbolSize, Options)
                   ? 1
                   : 0;
    });
}

int32_t TVelmoPDFImpl::DrawQRCode(double Left, double Top, double SymbolSize,
                              const std::u16string& Text, int32_t EncodeOptions,
                              int32_t DrawOptions) {
    if (EncodeOptions < 0 || EncodeOptions > 5 || DrawOptions < 0 || DrawOptions > 3) return 0;
    return WithBarcodePainter([&](TPDFPainter& P) -> int32_t {
        return P.DrawQRCode(XToPoints(Left), YToPoints(Top), UnitsToPoints(SymbolSize), Text,
                            EncodeOptions, DrawOptions)
                   ? 1
                   : 0;
    });
}

int32_t TVelmoPDFImpl::DrawIntelligentMailBarcode(double Left, double Top, double BarWidth,
                                              double FullBarHeight, double TrackerHeight,
                                              double SpaceWidth,
                                              const std::u16string& BarcodeData,
                                              int32_t Options) {
    std::u16string Data = BarcodeData;
    const TBarcodeRotation Rotate = TakeRotationSuffix(Data);
    const bool BarWidthReduction = Options >= 10;
    if (BarWidthReduction) Options -= 10;
    return WithBarcodePainter([&](TPDFPainter& P) -> int32_t {
        return P.DrawIntelligentMailBarcode(
            XToPoints(Left), YToPoints(Top), UnitsToPoints(BarWidth),
            UnitsToPoints(FullBarHeight), UnitsToPoints(TrackerHeight), UnitsToPoints(SpaceWidth),
            Data, Options, Rotate, BarWidthReduction);
    });
}

}  // namespace velmo
