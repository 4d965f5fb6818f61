// Where an annotation's appearance goes on the page: its form box, mapped
// through the form's matrix, is fitted to the annotation's rectangle, as
// viewers place it. The renderer and the flattening of annotations into
// page content share this one computation.
#pragma once

#include "core/XForm.h"

namespace velmo {

// The scale and shift that carry the bounds of Box (x0 y0 x1 y1) mapped
// through Matrix onto Rect (x0 y0 x1 y1, either corner order). Drawing the
// form places it by Matrix, then by this fit; a form drawn with Do applies
// its Matrix itself, so its content then needs only the fit. False when the
// mapped box is empty or the result is not finite.
bool AppearanceFit(const double Rect[4], const double Box[4], const TPDFXForm& Matrix,
                   TPDFXForm& Fit);

}  // namespace velmo
