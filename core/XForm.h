// The six-number affine matrix behind every transform of the renderer
// (current transformation matrix, text and font matrices, canvas transforms)
// and the point it maps.
//
// The numbers are a PDF matrix [a b c d e f] in the row-vector convention: a
// point (x, y) maps to (x·a + y·c + e, x·b + y·d + f).
//
// Arithmetic never hands out an infinity or a NaN: a result that would hold
// one raises EInvalidOp (not a number) or EOverflow (infinite) and leaves the
// output untouched, so the interpreter can end the content stream cleanly.
#pragma once

#include <cmath>
#include <stdexcept>
#include "velmopdf/Errors.h"

namespace velmo {

class EMathError : public EVelmoError {
public:
    explicit EMathError(const std::string& Message) : EVelmoError(Message, ekDamagedData) {}
};

class EInvalidOp : public EMathError {
public:
    using EMathError::EMathError;
};

class EOverflow : public EMathError {
public:
    using EMathError::EMathError;
};

struct TPDFXForm {
    double eM11 = 0;  // a
    double eM12 = 0;  // b
    double eM21 = 0;  // c
    double eM22 = 0;  // d
    double eDx = 0;   // e, translation x
    double eDy = 0;   // f, translation y
};

inline constexpr TPDFXForm IdentityXForm{1, 0, 0, 1, 0, 0};

struct TPDFDoublePoint {
    double X = 0;
    double Y = 0;
};

// A × B: A acts first, then B. The one product of six-number matrices,
// for the renderer's doubles and for a metafile's floats alike: the
// arithmetic is done in the matrix's own number type, in this order, so
// every caller gets the same bits.
template <class TMatrix>
constexpr TMatrix XFormProduct(const TMatrix& A, const TMatrix& B) {
    TMatrix T;
    T.eM11 = A.eM11 * B.eM11 + A.eM12 * B.eM21;
    T.eM12 = A.eM11 * B.eM12 + A.eM12 * B.eM22;
    T.eM21 = A.eM21 * B.eM11 + A.eM22 * B.eM21;
    T.eM22 = A.eM21 * B.eM12 + A.eM22 * B.eM22;
    T.eDx = A.eDx * B.eM11 + A.eDy * B.eM21 + B.eDx;
    T.eDy = A.eDx * B.eM12 + A.eDy * B.eM22 + B.eDy;
    return T;
}

inline bool FiniteXForm(const TPDFXForm& M) {
    return std::isfinite(M.eM11) && std::isfinite(M.eM12) && std::isfinite(M.eM21) &&
           std::isfinite(M.eM22) && std::isfinite(M.eDx) && std::isfinite(M.eDy);
}

// A matrix that maps the plane onto a line or a point (or whose
// determinant is not finite): nothing can be drawn through it.
inline bool SingularXForm(const TPDFXForm& M) {
    const double Det = M.eM11 * M.eM22 - M.eM12 * M.eM21;
    return !std::isfinite(Det) || Det == 0;
}

// Result := A × B: A acts first, then B. Result may be A or B. A transform T
// is prepended to M with MultiplyXForm(M, T, M), as the content operator cm
// does.
void MultiplyXForm(TPDFXForm& Result, const TPDFXForm& A, const TPDFXForm& B);

// Result := A × B when every number of it is finite; otherwise false, with
// Result untouched. Result may be A or B. The renderer's form: a matrix
// that cannot be drawn through stops the drawing instead of raising.
inline bool TryMultiplyXForm(const TPDFXForm& A, const TPDFXForm& B, TPDFXForm& Result) {
    const TPDFXForm T = XFormProduct(A, B);
    if (!FiniteXForm(T)) return false;
    Result = T;
    return true;
}

// The bounds of the box X0 .. X1 × Y0 .. Y1 mapped by M: all four corners
// count, since a turned matrix moves every one of them. A corner that is
// not a number leaves the bounds of the corners before it.
inline void TransformedBounds(const TPDFXForm& M, double X0, double Y0, double X1, double Y1,
                              double& MinX, double& MinY, double& MaxX, double& MaxY) {
    const double Xs[2] = {X0, X1}, Ys[2] = {Y0, Y1};
    for (int C = 0; C < 4; ++C) {
        const double U = Xs[C & 1], V = Ys[C >> 1];
        const double X = U * M.eM11 + V * M.eM21 + M.eDx;
        const double Y = U * M.eM12 + V * M.eM22 + M.eDy;
        if (C == 0 || X < MinX) MinX = X;
        if (C == 0 || X > MaxX) MaxX = X;
        if (C == 0 || Y < MinY) MinY = Y;
        if (C == 0 || Y > MaxY) MaxY = Y;
    }
}

// R := P mapped by M. R may be P.
void TransformPoint(const TPDFXForm& M, const TPDFDoublePoint& P, TPDFDoublePoint& R);

}  // namespace velmo
