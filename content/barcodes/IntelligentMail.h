// The four-state postal barcode: a 20-digit tracking code and a routing code
// of 0, 5, 9 or 11 digits become 65 bars, each a full bar ("F"), an
// ascender ("A"), a descender ("D") or a tracker ("T"). The drawing belongs
// to the painter; this unit also says where each kind of bar stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

using TIntelligentMailValue = unsigned __int128;

// Encodes Source once, on construction.
class TOneCodeBars {
public:
    explicit TOneCodeBars(std::u16string_view Source);
    // The 65 bar letters from left to right; empty when Source was refused
    // (a length other than 20, 25, 29 or 31, a non-digit, or a second digit
    // above 4).
    const std::u16string& Encoded() const { return FEncoded; }

private:
    std::u16string FEncoded;
};

// The binary value the bars carry: the routing code (with the offset of its
// length) and the tracking code combined. False when Source is refused.
bool IntelligentMailBinaryValue(std::u16string_view Source, TIntelligentMailValue& Value);

// Length of the symbol along its bars.
inline double IntelligentMailLength(double BarWidth, double SpaceWidth) {
    return 65 * BarWidth + 64 * SpaceWidth;
}

// Where a bar of the given letter stands, for a band whose full bars run
// from Base up to Base + FullBarHeight and whose trackers fill the middle
// TrackerHeight of it: its lower edge and its height. An ascender reaches
// the top, a descender the bottom.
struct TIntelligentMailBarExtent {
    double Bottom = 0;
    double Height = 0;
};
TIntelligentMailBarExtent IntelligentMailBarExtent(char16_t Letter, double Base,
                                                   double FullBarHeight, double TrackerHeight);

}  // namespace velmo
