// Records of the colour resources a document makes once and pages share by
// resource name: RGB axial shadings, tiling patterns and the graphics states
// of transparency, blend mode and overprint.
#pragma once

#include <cstdint>
#include <string>

#include "core/Objects.h"
#include "document/BlendMode.h"
#include "document/DocumentStyles.h"

namespace velmo {

// An axial shading from one RGB colour to another between two points (page
// space), registered as a shading pattern.
class TPDFRGBAxialShader : public TPDFShader {
public:
    double StartX = 0, StartY = 0, StartRed = 0, StartGreen = 0, StartBlue = 0;
    double EndX = 0, EndY = 0, EndRed = 0, EndGreen = 0, EndBlue = 0;
};

// A coloured tiling pattern made from a form XObject. CS is nil when the
// pattern object could not be made: the name stays taken, but there is
// nothing to paint with.
class TPDFTilingPattern : public TObject {
public:
    std::string TilingPatternName;
    std::string CSName;
    TPDFIndRef* CS = nullptr;  // the pattern stream; belongs to the document's structure

    // The pattern's /Matrix becomes [M11 M12 M21 M22 MDX MDY]; nothing
    // happens when there is no pattern stream.
    void SetMatrix(double M11, double M12, double M21, double M22, double MDX, double MDY);
};

// Graphics states, one per distinct value. GS belongs to the document's
// structure.
struct TPDFTransparencyGS {
    int32_t Transparency = 0;  // the opacity in percent
    std::string GSName;
    TPDFIndRef* GS = nullptr;
};

struct TPDFBlendModeGS {
    TPDFBlendMode BlendMode = bmNormal;
    std::string GSName;
    TPDFIndRef* GS = nullptr;
};

struct TPDFOverprintGS {
    bool StrokingOverprint = false;
    bool OtherOverprint = false;
    int32_t OverprintMode = 0;
    std::string OverprintKey;  // "T"/"F" twice and the mode, as TF1
    std::string GSName;
    TPDFIndRef* GS = nullptr;
};

}  // namespace velmo
