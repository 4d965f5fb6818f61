// Paths, shapes, clipping and gradient fills of a metafile conversion.
#include "content/Metafile.h"
#include "platform/gdi/Bitmap.h"

namespace velmo {

void TPDFMetafile::DoPathBracket(const TEmfFields& R) {}
void TPDFMetafile::DoMoveTo(const TEmfFields& R) {}
void TPDFMetafile::DoLineTo(const TEmfFields& R) {}
void TPDFMetafile::DoPoly(const TEmfFields& R) {}
void TPDFMetafile::DoPolyPoly(const TEmfFields& R) {}
void TPDFMetafile::DoPolyDraw(const TEmfFields& R) {}
void TPDFMetafile::DoRectangle(const TEmfFields& R) {}
void TPDFMetafile::DoRoundRect(const TEmfFields& R) {}
void TPDFMetafile::DoEllipse(const TEmfFields& R) {}
void TPDFMetafile::DoArc(const TEmfFields& R) {}
void TPDFMetafile::DoAngleArc(const TEmfFields& R) {}
void TPDFMetafile::DoSetPixel(const TEmfFields& R) {}
void TPDFMetafile::DoFillRgn(const TEmfFields& R) {}
void TPDFMetafile::DoIntersectClipRect(const TEmfFields& R) {}
void TPDFMetafile::DoExtSelectClipRgn(const TEmfFields& R) {}
void TPDFMetafile::DoSelectClipPath(const TEmfFields& R) {}
void TPDFMetafile::DoGradientFill(const TEmfFields& R) {}

double TPDFMetafile::PointAngle(double CenterX, double CenterY, double X, double Y) { return 0; }
double TPDFMetafile::NormalizeAngle(double A) { return A; }

}  // namespace velmo
