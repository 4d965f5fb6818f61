// Encoders of the one-dimensional symbologies: Code 39, EAN-13, Code 128,
// POSTNET and Interleaved 2 of 5. Each turns a byte string into the bars
// and spaces of one symbol, left to right, and returns the symbol's total
// width in the encoder's own units (POSTNET: its bar count). A text the
// symbology cannot carry as given is refused: the result is 0 and Bars is
// left empty. The drawing belongs to the painter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmo {

// One element of a symbol. Width is in the encoder's units; Filled is True
// for a bar, False for a space. POSTNET leaves Width 0 and uses Filled for a
// full-height bar (False: a half-height bar).
struct TBarcodeBar {
    int32_t Width = 0;
    bool Filled = false;
};
using TBarArray = std::vector<TBarcodeBar>;

enum class TBarcodeRotation : int32_t { brNormal, brClockwise, brAntiClockwise, brUpsideDown };

// The barcode kinds as the drawing call numbers them.
inline constexpr int32_t bkCode39 = 1;
inline constexpr int32_t bkEAN13 = 2;
inline constexpr int32_t bkCode128 = 3;
inline constexpr int32_t bkPOSTNET = 4;
inline constexpr int32_t bkInterleaved2of5 = 5;

// The byte that marks FNC1 inside Code 128's working text.
inline constexpr char Code128FNC1 = char(134);

// Letters a-z become capitals; a text that is not already wrapped in a
// first-and-last "*" pair is wrapped in one. Refused: a character outside
// the symbology's 43 data characters (bytes from 128 up included), or an
// "*" anywhere but the wrapping, which a scanner would take for the end.
// Each character costs 65 units (narrow 4, wide 12, gap 5).
int32_t EncodeCode39(std::string_view Text, TBarArray& Bars);

// Digits only (anything else is refused); an odd count gets a leading "0".
// No check digit of its own. Narrow 2, wide 5: 17 + 16 units per digit.
int32_t EncodeInterleaved2of5(std::string_view Text, TBarArray& Bars);

// Exactly 13 digits, the 13th used as it stands (the caller checks it).
// Always 95 modules in 59 elements when accepted.
int32_t EncodeEAN13(std::string_view Text, TBarArray& Bars);

// Sets B and C. "[FNC1]" in the text stands for FNC1; every other byte
// must be 32 to 126. 11 modules per symbol character, 13 for the stop.
int32_t EncodeCode128(std::string_view Text, TBarArray& Bars);

// The Code 128 symbol values of Text, start and check value and stop
// included (empty when refused). EncodeCode128 draws exactly these.
std::vector<int32_t> Code128Values(std::string_view Text);

// Digits only; a check digit is appended. Returns the bar count,
// 2 + 5 x (digits + 1).
int32_t EncodePOSTNET(std::string_view Text, TBarArray& Bars);

// The encoder of a barcode kind; 0 and no bars for a kind outside 1 to 5.
int32_t EncodeBarcode(int32_t Barcode, std::string_view Text, TBarArray& Bars);

// How many of the kind's units make one narrow element: the width query
// gives NarrowWidth x total / this (Code 39 4, Interleaved 2 of 5 2,
// otherwise 1). 0 for a kind outside 1 to 5.
int32_t BarcodeUnitsPerNarrow(int32_t Barcode);

// The nominal width of the symbol of Text with the narrow element (or
// module, or bar pitch for POSTNET) NarrowWidth wide, in NarrowWidth's
// units; 0.0 when the text is refused or the kind is unknown.
double BarcodeWidth(int32_t Barcode, std::string_view Text, double NarrowWidth);

// ---- EAN-13 layout for the drawing ---------------------------------------

// Element indexes of the six guard bars (start, centre and end guards).
inline constexpr size_t EAN13GuardBars[6] = {0, 2, 28, 30, 56, 58};
bool IsEAN13GuardBar(size_t Element);
// How far the guard bars reach below the others, in modules.
inline constexpr double EAN13GuardExtension = 5;
// Human-readable digits, in modules from the symbol's left edge: digit 1
// left-aligned, digits 2-7 and 8-13 each centred as one run.
inline constexpr double EAN13FirstDigitX = -11;
inline constexpr double EAN13LeftDigitsX = 24.5;
inline constexpr double EAN13RightDigitsX = 70.5;
// The right quiet zone that the ">" mark ends at, at least, in modules.
inline constexpr double EAN13QuietZone = 7;

// The font size that makes digits 2 to 7 exactly 42 modules wide, given
// their width MeasuredAt10 at size 10 and the module width. False when no
// size exists (nothing measured: no font, or digits without width), and then
// no digits are written.
bool EAN13DigitFontSize(double MeasuredAt10, double ModuleWidth, double& Size);

}  // namespace velmo
