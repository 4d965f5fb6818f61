#include "render/BlendModes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace velmo {

namespace {

struct TBlendModeName {
    std::string_view Name;
    TPDFBlendMode Mode;
};

constexpr std::array<TBlendModeName, 17> kBlendModeNames = {{
    {"Normal", bmNormal},         {"Compatible", bmNormal},     {"Multiply", bmMultiply},
    {"Screen", bmScreen},         {"Overlay", bmOverlay},       {"Darken", bmDarken},
    {"Lighten", bmLighten},       {"ColorDodge", bmColorDodge}, {"ColorBurn", bmColorBurn},
    {"HardLight", bmHardLight},   {"SoftLight", bmSoftLight},   {"Difference", bmDifference},
    {"Exclusion", bmExclusion},   {"Hue", bmHue},               {"Saturation", bmSaturation},
    {"Color", bmColor},           {"Luminosity", bmLuminosity},
}};

double BlendHardLight(double B, double S) {
    return S <= 0.5 ? B * 2 * S : B + (2 * S - 1) - B * (2 * S - 1);
}

double BlendSeparable(TPDFBlendMode Mode, double B, double S) {
    switch (Mode) {
        case bmMultiply: return B * S;
        case bmScreen: return B + S - B * S;
        case bmOverlay: return BlendHardLight(S, B);
        case bmDarken: return std::min(B, S);
        case bmLighten: return std::max(B, S);
        case bmColorDodge:
            if (B <= 0) return 0;
            return S >= 1 ? 1 : std::min(1.0, B / (1 - S));
        case bmColorBurn:
            if (B >= 1) return 1;
            return S <= 0 ? 0 : 1 - std::min(1.0, (1 - B) / S);
        case bmHardLight: return BlendHardLight(B, S);
        case bmSoftLight: {
            if (S <= 0.5) return B - (1 - 2 * S) * B * (1 - B);
            const double D = B <= 0.25 ? ((16 * B - 12) * B + 4) * B : std::sqrt(B);
            return B + (2 * S - 1) * (D - B);
        }
        case bmDifference: return std::fabs(B - S);
        case bmExclusion: return B + S - 2 * B * S;
        default: return S;
    }
}

double BlendLum(const double C[3]) { return 0.3 * C[0] + 0.59 * C[1] + 0.11 * C[2]; }

void BlendClipColour(double C[3]) {
    const double L = BlendLum(C);
    const double N = std::min({C[0], C[1], C[2]}), X = std::max({C[0], C[1], C[2]});
    for (int I = 0; I < 3; ++I) {
        if (N < 0 && L - N > 0) C[I] = L + (C[I] - L) * L / (L - N);
        if (X > 1 && X - L > 0) C[I] = L + (C[I] - L) * (1 - L) / (X - L);
    }
}

void BlendSetLum(const double C[3], double L, double Out[3]) {
    const double D = L - BlendLum(C);
    for (int I = 0; I < 3; ++I) Out[I] = C[I] + D;
    BlendClipColour(Out);
}

double BlendSat(const double C[3]) {
    return std::max({C[0], C[1], C[2]}) - std::min({C[0], C[1], C[2]});
}

// The colour of C's hue with saturation S: its largest channel becomes S,
// its smallest 0 and the middle one in proportion.
void BlendSetSat(const double C[3], double S, double Out[3]) {
    int Max = 0, Min = 0;
    for (int I = 1; I < 3; ++I) {
        if (C[I] > C[Max]) Max = I;
        if (C[I] < C[Min]) Min = I;
    }
    if (Max == Min) {
        Out[0] = Out[1] = Out[2] = 0;
        return;
    }
    const int Mid = 3 - Max - Min;
    const double Range = C[Max] - C[Min];
    Out[Mid] = (C[Mid] - C[Min]) * S / Range;
    Out[Max] = S;
    Out[Min] = 0;
}

}  // namespace

bool BlendModeOfName(std::string_view Name, TPDFBlendMode& Mode) {
    for (const TBlendModeName& B : kBlendModeNames) {
        if (B.Name != Name) continue;
        Mode = B.Mode;
        return true;
    }
    return false;
}

void BlendColour(TPDFBlendMode Mode, const double Cb[3], const double Cs[3], double Out[3]) {
    double T[3];
    switch (Mode) {
        case bmHue:
            BlendSetSat(Cs, BlendSat(Cb), T);
            BlendSetLum(T, BlendLum(Cb), Out);
            return;
        case bmSaturation:
            BlendSetSat(Cb, BlendSat(Cs), T);
            BlendSetLum(T, BlendLum(Cb), Out);
            return;
        case bmColor:
            BlendSetLum(Cs, BlendLum(Cb), Out);
            return;
        case bmLuminosity:
            BlendSetLum(Cb, BlendLum(Cs), Out);
            return;
        default:
            for (int I = 0; I < 3; ++I) Out[I] = std::clamp(BlendSeparable(Mode, Cb[I], Cs[I]), 0.0, 1.0);
            return;
    }
}

void BlendPremultiplied(TPDFBlendMode Mode, const double Cb[3], double Ab, const double Cs[3],
                        double As, double Out[3], double& OutAlpha) {
    OutAlpha = As + Ab - As * Ab;
    double B[3] = {0, 0, 0};
    if (As > 0 && Ab > 0) {
        double UB[3], US[3];
        for (int I = 0; I < 3; ++I) {
            UB[I] = std::clamp(Cb[I] / Ab, 0.0, 1.0);
            US[I] = std::clamp(Cs[I] / As, 0.0, 1.0);
        }
        BlendColour(Mode, UB, US, B);
    }
    for (int I = 0; I < 3; ++I)
        Out[I] = std::clamp((1 - As) * Cb[I] + (1 - Ab) * Cs[I] + As * Ab * B[I], 0.0, 1.0);
}

}  // namespace velmo
