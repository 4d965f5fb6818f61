// What normalizing a page computes from its crop box and rotation: the
// page's new size, the matrix text that bakes the rotation and the crop box
// offset into the content, and the same transformation for annotation
// rectangles and appearance matrices. The public class's page normalization
// and its direct-access variant share it.
#pragma once

#include <cstdint>
#include <string>

namespace velmo {

// An affine map x' = A x + C y + E, y' = B x + D y + F.
struct TVPLAffine {
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;
};

struct TVPLNormalization {
    // The page rotation reduced to 0, 90, 180 or 270.
    int32_t Rotation = 0;
    // The page's width and height after normalizing (all five boxes become
    // [0 0 NewWidth NewHeight]).
    double NewWidth = 0, NewHeight = 0;
    // The content matrices, "... cm" (rotation first, then the offset),
    // numbers with 4 decimals, without leading or trailing blank.
    std::string Matrix;
    // Where a point of the old page lands on the new one: what the content
    // matrices do, for annotation rectangles.
    TVPLAffine Transform;
    // The rotation alone (no offset), to compose with appearance matrices.
    TVPLAffine Rotation2x2;
};

// Rotation in degrees reduced to 0, 90, 180 or 270 (multiples of 90 after
// truncation toward zero; -90 is 270).
int32_t NormalizedPageRotation(int32_t Rotation);

// The normalization of a page whose crop box has left L, bottom B, width W
// and height H (points) under Rotation degrees.
TVPLNormalization ComputeNormalization(double L, double B, double W, double H, int32_t Rotation);

// M followed by N: a point is mapped by M, then by N.
TVPLAffine ComposeAffine(const TVPLAffine& M, const TVPLAffine& N);

}  // namespace velmo
