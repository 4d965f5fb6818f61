// A page captured as a form XObject of its document: the reference and the
// resource name of the form, and the box it was cut from, so that it can be
// placed on other pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Objects.h"

namespace velmo {

class TPDFCapturedPage : public TObject {
public:
    TPDFIndRef* XObject = nullptr;
    std::string XObjectName;
    double OriginalWidth = 0;
    double OriginalHeight = 0;
    double XOffset = 0;
    double YOffset = 0;

    // Makes the form a transparency group of colour space CS.
    void SetTransparencyGroup(std::string_view CS, bool IsolateFlag, bool KnockoutFlag);
};

// The key of the page box a capture takes for Options: 1 the crop box, 2
// the bleed box, 3 the trim box, 4 the art box, any other the media box.
const char* CaptureBoxName(int32_t Options);

}  // namespace velmo
