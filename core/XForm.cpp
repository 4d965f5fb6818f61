#include "core/XForm.h"

#include <cmath>
#include <initializer_list>
#include <string>

namespace velmo {

namespace {

// Not-a-number wins over infinity: an infinity that met a zero is an invalid
// operation, not an overflow.
void CheckFinite(std::initializer_list<double> Values, const char* What) {
    for (double V : Values)
        if (std::isnan(V))
            throw EInvalidOp(std::string("Invalid floating point operation in ") + What);
    for (double V : Values)
        if (std::isinf(V)) throw EOverflow(std::string("Floating point overflow in ") + What);
}

}  // namespace

void MultiplyXForm(TPDFXForm& Result, const TPDFXForm& A, const TPDFXForm& B) {
    const TPDFXForm T = XFormProduct(A, B);
    CheckFinite({T.eM11, T.eM12, T.eM21, T.eM22, T.eDx, T.eDy}, "matrix product");
    Result = T;
}

void TransformPoint(const TPDFXForm& M, const TPDFDoublePoint& P, TPDFDoublePoint& R) {
    const double X = P.X * M.eM11 + P.Y * M.eM21 + M.eDx;
    const double Y = P.X * M.eM12 + P.Y * M.eM22 + M.eDy;
    CheckFinite({X, Y}, "point transform");
    R.X = X;
    R.Y = Y;
}

}  // namespace velmo
