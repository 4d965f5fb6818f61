// Records the document keeps for authoring text: named text styles, the
// separation colours and the shading patterns that text can be painted with.
#pragma once

#include <cstdint>
#include <string>

#include "core/Objects.h"
#include "document/PageServices.h"

namespace velmo {

class TPDFFontBase;

// The text state and line settings of the page's content writer kept under
// a name. Colours and dashes are the content writer's operator texts.
struct TPDFStyle {
    std::string StyleName;         // compared exactly, case included
    TPDFFontBase* Font = nullptr;  // a font of the document (not owned); nil: none was selected
    double FontSize = 0;
    std::string FontColor;
    TPDFAlignment TextAlign = paLeft;
    double TextScaling = 100;
    double TextCharSpacing = 0;
    double TextWordSpacing = 0;
    double TextSpacing = 0;
    TPDFHighlightStyle TextHighlight = hsNone;
    TPDFUnderlineStyle TextUnderline = usNone;
    std::string TextHighlightColor;
    std::string TextUnderlineColor;
    double TextUnderlineDashOn = 0;
    double TextUnderlineDashOff = 0;
    int32_t TextMode = 0;
    std::string LineColor;
    double LineWidth = 0;
    std::string LineDash;
    double TextRise = 0;
    double UnderlineWidth = 0;
    double UnderlineDistance = 0;
    bool UseKerning = false;
    std::string UnderlineCustomDash;
};

// A separation colour the document defined: its colourant name, the name
// of its colour space in page resources, and the colour space object.
struct TPDFSeparationColor {
    std::string ColorName;
    std::string CSName;
    TPDFIndRef* CS = nullptr;  // belongs to the document's structure
};

// A shading pattern the document defined, registered under ShaderName; its
// resource name in page /Pattern dictionaries and the pattern object.
class TPDFShader : public TObject {
public:
    std::string ShaderName;
    std::string CSName;
    TPDFIndRef* CS = nullptr;  // belongs to the document's structure
};

}  // namespace velmo
