#include "content/barcodes/LinearBarcodes.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// ---- Code 39 ----------------------------------------------------------------

struct TCode39Entry {
    char Ch;
    const char* Pattern;  // nine elements, bar first: n narrow, w wide
};

constexpr TCode39Entry Code39Table[44] = {
    {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"},
    {'4', "nnnwwnnnw"}, {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"},
    {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"}, {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"},
    {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"}, {'F', "nnwnwwnnn"},
    {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
    {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"},
    {'O', "wnnnwnnwn"}, {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"},
    {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"}, {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"},
    {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"}, {'Z', "nwwnwnnnn"},
    {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'*', "nwnnwnwnn"},
    {'$', "nwnwnwnnn"}, {'/', "nwnwnnnwn"}, {'+', "nwnnnwnwn"}, {'%', "nnnwnwnwn"},
};

// Pattern of a character already upper-cased; nullptr when it has none.
const char* Code39Pattern(char C) {
    for (const auto& E : Code39Table)
        if (E.Ch == C) return E.Pattern;
    return nullptr;
}

char Code39Upper(char C) { return (C >= 'a' && C <= 'z') ? char(C - 'a' + 'A') : C; }

void AppendCode39Char(const char* Pattern, TBarArray& Bars, int32_t& Total) {
    for (int i = 0; i < 9; ++i) {
        const int32_t W = Pattern[i] == 'w' ? 12 : 4;
        Bars.push_back({W, i % 2 == 0});
        Total += W;
    }
    Bars.push_back({5, false});
    Total += 5;
}

// ---- Interleaved 2 of 5 ------------------------------------------------------

constexpr const char* I25Table[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                      "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};

bool IsBarDigit(char C) { return C >= '0' && C <= '9'; }

bool AllBarDigits(std::string_view S) { return std::all_of(S.begin(), S.end(), IsBarDigit); }

// ---- EAN-13 ------------------------------------------------------------------

// Module widths of each digit, left-hand sets starting with a space. The
// right-hand set has set A's widths starting with a bar.
constexpr const char* EANSetA[10] = {"3211", "2221", "2122", "1411", "1132",
                                     "1231", "1114", "1312", "1213", "3112"};
constexpr const char* EANSetB[10] = {"1123", "1222", "2212", "1141", "2311",
                                     "1321", "4111", "2131", "3121", "2113"};
constexpr const char* EANParity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                       "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

// Appends alternating elements of the given module widths.
void AppendBarRun(std::string_view Widths, bool FirstFilled, TBarArray& Bars, int32_t& Total) {
    bool Filled = FirstFilled;
    for (char W : Widths) {
        Bars.push_back({int32_t(W - '0'), Filled});
        Total += W - '0';
        Filled = !Filled;
    }
}

// ---- Code 128 ----------------------------------------------------------------

constexpr const char* Code128Table[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232",
};
constexpr const char* Code128Stop = "2331112";

constexpr int32_t cvFNC1 = 102, cvCodeB = 100, cvCodeC = 99, cvStartB = 104, cvStartC = 105,
                  cvStop = 106;

constexpr std::string_view FNC1Marker = "[FNC1]";

// The text as a sequence of symbols: "[FNC1]" reads as the FNC1 byte, any
// other byte as itself. Walked in place, without a rewritten copy.
class TCode128Reader {
public:
    explicit TCode128Reader(std::string_view Text) : FText(Text) {}
    bool Empty() const { return FPos >= FText.size(); }
    // Symbol at the front and the bytes it takes.
    char Front(size_t At, size_t& Len) const {
        if (FText.substr(At, FNC1Marker.size()) == FNC1Marker) {
            Len = FNC1Marker.size();
            return Code128FNC1;
        }
        Len = 1;
        return FText[At];
    }
    char Front() const {
        size_t Len;
        return Front(FPos, Len);
    }
    void Drop(size_t Count = 1) {
        for (size_t i = 0; i < Count && !Empty(); ++i) {
            size_t Len;
            Front(FPos, Len);
            FPos += Len;
        }
    }
    // Digits at the front, after the FNC1 symbols there when SkipFNC1;
    // counting stops at Cap.
    size_t LeadingDigits(bool SkipFNC1, size_t Cap) const {
        size_t At = FPos, N = 0;
        if (SkipFNC1) {
            while (At < FText.size()) {
                size_t Len;
                if (Front(At, Len) != Code128FNC1) break;
                At += Len;
            }
        }
        while (At < FText.size() && N < Cap && IsBarDigit(FText[At])) {
            ++N;
            ++At;
        }
        return N;
    }
    // The digit at the given offset from the front (offsets inside a run of
    // digits are byte offsets).
    int32_t DigitAt(size_t Offset) const { return FText[FPos + Offset] - '0'; }

private:
    std::string_view FText;
    size_t FPos = 0;
};

// Value of a set B symbol.
int32_t SetBValue(char C) { return C == Code128FNC1 ? cvFNC1 : int32_t(uint8_t(C)) - 32; }

// Calls Emit for every symbol value of Text, start, check value and stop
// included. False (after emitting nothing) when a byte is outside 32-126.
template <typename F>
bool ForEachCode128Value(std::string_view Text, F&& Emit) {
    for (char C : Text)
        if (uint8_t(C) < 32 || uint8_t(C) > 126) return false;
    TCode128Reader R(Text);
    int32_t Sum = 0, Position = 0;
    auto Put = [&](int32_t V) {
        Sum += V * (Position == 0 ? 1 : Position);
        ++Position;
        Emit(V);
    };
    bool SetC = R.LeadingDigits(true, 4) >= 4;
    Put(SetC ? cvStartC : cvStartB);
    while (!R.Empty()) {
        if (SetC) {
            if (R.Front() == Code128FNC1) {
                Put(cvFNC1);
                R.Drop();
            } else if (R.LeadingDigits(false, 2) < 2) {
                Put(cvCodeB);
                Put(SetBValue(R.Front()));
                R.Drop();
                SetC = false;
            } else {
                Put(R.DigitAt(0) * 10 + R.DigitAt(1));
                R.Drop(2);
            }
        } else if (R.LeadingDigits(false, 4) < 4) {
            Put(SetBValue(R.Front()));
            R.Drop();
        } else {
            if (R.LeadingDigits(false, SIZE_MAX) % 2 == 1) {
                Put(SetBValue(R.Front()));
                R.Drop();
            }
            Put(cvCodeC);
            SetC = true;
        }
    }
    Emit(Sum % 103);
    Emit(cvStop);
    return true;
}

// ---- POSTNET -------------------------------------------------------------------

constexpr const char* PostnetTable[10] = {"11000", "00011", "00101", "00110", "01001",
                                          "01010", "01100", "10001", "10010", "10100"};

void AppendPostnetDigit(int Digit, TBarArray& Bars) {
    for (int i = 0; i < 5; ++i) Bars.push_back({0, PostnetTable[Digit][i] == '1'});
}

int32_t FinishBars(TBarArray& Bars, int32_t Total) {
    if (Total == 0) Bars.clear();
    return Total;
}

}  // namespace

int32_t EncodeCode39(std::string_view Text, TBarArray& Bars) {
    Bars.clear();
    // The data between the wrapping stars.
    std::string_view Inner = Text;
    if (Text.size() >= 2 && Text.front() == '*' && Text.back() == '*')
        Inner = Text.substr(1, Text.size() - 2);
    for (char C : Inner)
        if (C == '*' || !Code39Pattern(Code39Upper(C))) return 0;

    Bars.reserve((Inner.size() + 2) * 10);
    int32_t Total = 0;
    const char* Star = Code39Pattern('*');
    AppendCode39Char(Star, Bars, Total);
    for (char C : Inner) AppendCode39Char(Code39Pattern(Code39Upper(C)), Bars, Total);
    AppendCode39Char(Star, Bars, Total);
    return Total;
}

int32_t EncodeInterleaved2of5(std::string_view Text, TBarArray& Bars) {
    Bars.clear();
    if (!AllBarDigits(Text)) return 0;
    const bool Pad = Text.size() % 2 == 1;
    const size_t Digits = Text.size() + (Pad ? 1 : 0);
    Bars.reserve(4 + Digits * 5 + 3);
    int32_t Total = 0;
    auto Put = [&](int32_t W, bool Filled) {
        Bars.push_back({W, Filled});
        Total += W;
    };
    for (int i = 0; i < 4; ++i) Put(2, i % 2 == 0);
    auto DigitAt = [&](size_t i) { return Pad ? (i == 0 ? 0 : Text[i - 1] - '0') : Text[i] - '0'; };
    for (size_t i = 0; i < Digits; i += 2) {
        const char* First = I25Table[DigitAt(i)];
        const char* Second = I25Table[DigitAt(i + 1)];
        for (int k = 0; k < 5; ++k) {
            Put(First[k] == 'W' ? 5 : 2, true);
            Put(Second[k] == 'W' ? 5 : 2, false);
        }
    }
    Put(5, true);
    Put(2, false);
    Put(2, true);
    return Total;
}

int32_t EncodeEAN13(std::string_view Text, TBarArray& Bars) {
    Bars.clear();
    if (Text.size() != 13 || !AllBarDigits(Text)) return 0;
    Bars.reserve(59);
    int32_t Total = 0;
    const char* Parity = EANParity[Text[0] - '0'];
    AppendBarRun("111", true, Bars, Total);
    for (int i = 1; i <= 6; ++i) {
        const int D = Text[i] - '0';
        AppendBarRun(Parity[i - 1] == 'A' ? EANSetA[D] : EANSetB[D], false, Bars, Total);
    }
    AppendBarRun("11111", false, Bars, Total);
    for (int i = 7; i <= 12; ++i) AppendBarRun(EANSetA[Text[i] - '0'], true, Bars, Total);
    AppendBarRun("111", true, Bars, Total);
    return Total;
}

std::vector<int32_t> Code128Values(std::string_view Text) {
    std::vector<int32_t> Values;
    Values.reserve(Text.size() * 2 + 4);
    if (!ForEachCode128Value(Text, [&](int32_t V) { Values.push_back(V); })) Values.clear();
    return Values;
}

int32_t EncodeCode128(std::string_view Text, TBarArray& Bars) {
    Bars.clear();
    // At most two values a byte (a set B digit before Code C), plus start,
    // check value and stop.
    Bars.reserve((Text.size() * 2 + 2) * 6 + 7);
    int32_t Total = 0;
    const bool Ok = ForEachCode128Value(Text, [&](int32_t V) {
        AppendBarRun(V == cvStop ? Code128Stop : Code128Table[V], true, Bars, Total);
    });
    return FinishBars(Bars, Ok ? Total : 0);
}

int32_t EncodePOSTNET(std::string_view Text, TBarArray& Bars) {
    Bars.clear();
    if (!AllBarDigits(Text)) return 0;
    Bars.reserve(2 + 5 * (Text.size() + 1));
    Bars.push_back({0, true});
    int Sum = 0;
    for (char C : Text) {
        Sum = (Sum + (C - '0')) % 10;
        AppendPostnetDigit(C - '0', Bars);
    }
    AppendPostnetDigit((10 - Sum) % 10, Bars);
    Bars.push_back({0, true});
    return int32_t(Bars.size());
}

int32_t EncodeBarcode(int32_t Barcode, std::string_view Text, TBarArray& Bars) {
    switch (Barcode) {
        case bkCode39:
            return EncodeCode39(Text, Bars);
        case bkEAN13:
            return EncodeEAN13(Text, Bars);
        case bkCode128:
            return EncodeCode128(Text, Bars);
        case bkPOSTNET:
            return EncodePOSTNET(Text, Bars);
        case bkInterleaved2of5:
            return EncodeInterleaved2of5(Text, Bars);
        default:
            Bars.clear();
            return 0;
    }
}

int32_t BarcodeUnitsPerNarrow(int32_t Barcode) {
    switch (Barcode) {
        case bkCode39:
            return 4;
        case bkInterleaved2of5:
            return 2;
        case bkEAN13:
        case bkCode128:
        case bkPOSTNET:
            return 1;
        default:
            return 0;
    }
}

double BarcodeWidth(int32_t Barcode, std::string_view Text, double NarrowWidth) {
    TBarArray Bars;
    const int32_t Total = EncodeBarcode(Barcode, Text, Bars);
    if (Total == 0) return 0.0;
    return NarrowWidth * Total / BarcodeUnitsPerNarrow(Barcode);
}

bool IsEAN13GuardBar(size_t Element) {
    return std::find(std::begin(EAN13GuardBars), std::end(EAN13GuardBars), Element) !=
           std::end(EAN13GuardBars);
}

bool EAN13DigitFontSize(double MeasuredAt10, double ModuleWidth, double& Size) {
    Size = 0;
    if (!(MeasuredAt10 > 0) || !std::isfinite(MeasuredAt10) || !std::isfinite(ModuleWidth))
        return false;
    const double S = 10 * (42 * ModuleWidth) / MeasuredAt10;
    if (!std::isfinite(S) || !(S > 0)) return false;
    Size = S;
    return true;
}

}  // namespace velmo
