// Where an annotation's appearance goes on the page: its form box, mapped
// through the form's matrix, is fitted to the annotation's rectangle, as
// viewers place it. The renderer and the flattening of annotations into
// page content share this one computation.
#pragma once

#include "core/XForm.h"

namespace velmo {

// The matrix from the appearance's form space to page space: Matrix, then
// the scale and shift that carry the bounds of Box (x0 y0 x1 y1, through
// Matrix) onto Rect (x0 y0 x1 y1, either corner order). False when the
// mapped box is empty or the result is not finite.
bool AppearanceToRect(const double Rect[4], const double Box[4], const TPDFXForm& Matrix,
                      TPDFXForm& Out);

}  // namespace velmo
