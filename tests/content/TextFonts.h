// Fonts the text tests draw with (widths, kerning pairs and codes set by
// the test, no font file behind them) and a painter that writes only what
// a run needs.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "content/Painter.h"
#include "document/FontBase.h"

namespace velmo {

// A font of the test: widths by code, kerning pairs by code, and codes of
// one byte (the low byte; characters above 255 have none) or of two bytes
// (the character's value).
class TTestFont : public TPDFFontBase {
public:
    explicit TTestFont(std::string_view Name = "F1", bool TwoByte = false)
        : TPDFFontBase(nullptr, Name), FTwoByte(TwoByte) {}
    std::map<int32_t, int32_t> Widths;
    std::map<std::pair<char16_t, char16_t>, int32_t> Kerns;
    int32_t CharWidth(int32_t C) override {
        if (C == 160) C = 32;
        const auto It = Widths.find(C);
        return It == Widths.end() ? 500 : It->second;
    }
    std::string GetCharacterCodes(std::u16string_view Text) override {
        std::string Out;
        for (char16_t C : Text) {
            if (FTwoByte) {
                Out += char(C >> 8);
                Out += char(C & 0xFF);
            } else {
                Out += C == 0x20AC ? '\x80' : char(C & 0xFF);
            }
        }
        return Out;
    }
    int32_t GetKernAmount(char16_t A, char16_t B) const override {
        const auto It = Kerns.find({A, B});
        return It == Kerns.end() ? 0 : It->second;
    }

private:
    bool FTwoByte;
};

// A test font whose box spans one size from the baseline up: a line is as
// high as the size, its top one size above the baseline.
struct TBoxFont : TTestFont {
    explicit TBoxFont(std::string_view Name = "F1", bool TwoByte = false)
        : TTestFont(Name, TwoByte) {
        FBound = {0, 1000, 1000, 0};
    }
};

// Raises while its codes are asked for: a run that fails half-way.
struct TFailingFont : TBoxFont {
    std::string GetCharacterCodes(std::u16string_view) override {
        throw std::runtime_error("no codes");
    }
};

// A painter with precision 4 and only the flags SelectFont sets.
struct TQuietPainter {
    explicit TQuietPainter(TPDFFontBase* F, double Size = 12) {
        P.PDFPrecNum = 4;
        P.TextModeChanged = P.FontChanged = P.FontColorChanged = P.FillColorChanged =
            P.LineColorChanged = P.LineWidthChanged = P.LineDashChanged = P.FontScalingChanged =
                P.FontRiseChanged = P.FontSpacingChanged = false;
        P.SelectFont(F, Size);
    }
    TPDFPainter P{nullptr};
};

// A quiet painter whose four HTML fonts are box fonts: F1 for normal text,
// F2 for bold and italic.
struct THtmlBoxPainter {
    TBoxFont N{"F1"}, B{"F2"};
    TQuietPainter Q{&N, 12};
    THtmlBoxPainter() {
        Q.P.SetHTMLNormalFont(&N);
        Q.P.SetHTMLBoldFont(&B);
        Q.P.SetHTMLItalicFont(&B);
        Q.P.SetHTMLBoldItalicFont(&B);
    }
    // The content written so far, taken out of the painter.
    std::string Take() {
        std::string S = Q.P.FSourceStream;
        Q.P.FSourceStream.clear();
        return S;
    }
};

// How often What stands in S.
inline size_t Occurrences(const std::string& S, std::string_view What) {
    size_t N = 0;
    for (size_t P = S.find(What); P != std::string::npos; P = S.find(What, P + 1)) ++N;
    return N;
}

}  // namespace velmo
