#include "render/PageTIFFWriters.h"

#include "document/PageTree.h"
#include "render/Picasso.h"

namespace velmo {

void RegisterGdiPlusModule();

namespace {

// The resolution the file carries: the one the page was drawn at, within
// what a resolution field can hold; 0 when there is none to give.
double FileResolution(double DPI) { return DPI >= 1 && DPI <= 1e6 ? DPI : 0; }

// Runs one conversion of Bitmap through the graphics platform's TIFF
// encoder.
void SaveThroughEncoder(const TBitmap& Bitmap, TStream& Target, const TGDIPlusSettings* Settings,
                        double DPI, bool G4) {
    RegisterGdiPlusModule();
    TGDIPlusSettings S;
    if (Settings != nullptr)
        S = *Settings;
    else
        InitGDIPlusSettings(S);
    // The encoder needs a graphics model; a scratch canvas serves, since
    // nothing is drawn.
    TBitmap Scratch(1, 1, pf24bit);
    TPDFPicasso P;
    P.UseGDIPlusModel(&Scratch.Canvas(), S);
    CLSID Tiff{};
    const bool HaveTiff =
        P.GDIPlus() != nullptr && P.GDIPlus()->GetEncoderClsid(u"image/tiff", Tiff);
    bool Ok = false;
    const double Dpi = FileResolution(DPI);
    if (Dpi > 0 && Bitmap.PixelFormat() == pf24bit && !Bitmap.Empty()) {
        // A 24-bit page goes to the encoder from its own rows.
        Ok = (G4 || HaveTiff) && P.ConvertBitmap(Bitmap, Dpi, Target, G4 ? nullptr : &Tiff);
    } else {
        // Other formats through a BMP file of the page, which carries them.
        TMemoryStream M;
        Bitmap.SaveToStream(M);
        if (DPI > 0) PatchBMPResolution(M, 0, DPI);
        M.Seek(0, soBeginning);
        Ok = G4 ? P.ConvertStreamToG4(M, Target, Dpi)
                : HaveTiff && P.ConvertStream(M, Target, Tiff, Dpi);
    }
    if (!Ok)
        throw EPageWriterError(G4 ? "the Group 4 TIFF encoder failed" : "the TIFF encoder failed");
}

}  // namespace

void SaveBitmapAsTIFF(const TBitmap& Bitmap, TStream& Target, const TGDIPlusSettings* Settings,
                      double DPI) {
    SaveThroughEncoder(Bitmap, Target, Settings, DPI, false);
}

void SaveBitmapAsG4TIFF(const TBitmap& Bitmap, TStream& Target, const TGDIPlusSettings* Settings,
                        double DPI) {
    const int32_t Threshold = Settings != nullptr ? Settings->MonoThreshold : 0;
    if (Threshold < 1 || Bitmap.PixelFormat() != pf24bit) {
        SaveThroughEncoder(Bitmap, Target, Settings, DPI, true);
        return;
    }
    // Dark pixels are forced to black; the others are left for the
    // encoder's own 1-bit rule.
    TBitmap Copy(Bitmap);
    const int64_t Limit = 3 * int64_t(Threshold);
    for (int Y = 0; Y < Copy.Height(); ++Y) {
        uint8_t* Row = Copy.ScanLine(Y);
        for (int X = 0; X < Copy.Width(); ++X) {
            uint8_t* P = Row + 3 * X;
            if (int64_t(P[0]) + P[1] + P[2] < Limit) P[0] = P[1] = P[2] = 0;
        }
    }
    SaveThroughEncoder(Copy, Target, Settings, DPI, true);
}

}  // namespace velmo
