// Whether a rectangle clip keeps or drops each pixel of a target whole, as
// painting a kept coverage mask (Coverage.h) needs of the clip.
#pragma once

namespace velmo::gdiplus {

// Whole target pixels, (X0, Y0) up to but not including (X1, Y1).
struct TGpPixelBox {
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
};

// The pixels of a Width x Height target that the clip rectangle (L, T) -
// (R, B) in device coordinates keeps, when it keeps or drops each of them
// whole: every edge, cut to the target first, falls on a pixel edge. An
// edge outside the target cuts nothing, so a clip a little larger than the
// target is no clip at all. Shift is 0.5 when pixel centres lie on whole
// coordinates, else 0. False when an edge cuts pixels of the target (or a
// value is not finite).
bool ClipRectPixels(double L, double T, double R, double B, double Shift, int Width, int Height,
                    TGpPixelBox& Out);

}  // namespace velmo::gdiplus
