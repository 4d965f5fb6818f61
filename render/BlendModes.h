// The sixteen blend modes as colour arithmetic, for the models that compose
// blended groups themselves: the blend function of a mode on colours of
// 0 … 1, and a source pixel composed onto a backdrop pixel through it.
#pragma once

#include <cstdint>
#include <string_view>

#include "render/LibraryBindings.h"

namespace velmo {

// The mode of a /BM name (Compatible is Normal); false for any other name.
bool BlendModeOfName(std::string_view Name, TPDFBlendMode& Mode);

// B(Cb, Cs): the blended colour of backdrop Cb and source Cs (red, green,
// blue, each 0 … 1) under Mode. The first twelve modes work channel by
// channel; hue, saturation, colour and luminosity work on the whole colour.
void BlendColour(TPDFBlendMode Mode, const double Cb[3], const double Cs[3], double Out[3]);

// A premultiplied source (colour Cs of alpha As) composed onto a
// premultiplied backdrop (Cb of alpha Ab) under Mode: the result colour is
// (1 - As)·Cb + (1 - Ab)·Cs + As·Ab·B(Cb / Ab, Cs / As), its alpha
// As + Ab - As·Ab. Channels and alphas are 0 … 1; Out receives the
// premultiplied result's three channels, OutAlpha its alpha.
void BlendPremultiplied(TPDFBlendMode Mode, const double Cb[3], double Ab, const double Cs[3],
                        double As, double Out[3], double& OutAlpha);

}  // namespace velmo
