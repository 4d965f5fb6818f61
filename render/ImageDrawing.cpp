// The image branch of the renderer's Do: image XObjects are decoded once per
// document object and kept in the renderer's image cache, then drawn on the
// device canvas through the current device matrix. Inline images are read
// from the content, decoded and drawn the same way. An image-list render
// lists the images instead of drawing them; text extraction skips them.
// The inline images of Type 3 glyph procedures are read and drawn here too.
#include "render/ImageDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "core/Parser.h"
#include "fonts/Type3Rasterizer.h"
#include "render/ImageDecoder.h"
#include "render/ImageList.h"
#include "render/PageDevice.h"
#include "render/Picasso.h"

namespace velmo {

namespace {

// The mode images are decoded in for what the device does with them: a
// list keeps images in their stored encoding where it can.
TPDFImageDecodeMode ModeFor(TPDFImageDrawMode Use) {
    return Use == idmList ? dmToNative : dmToBitmap;
}

void Prepare(TPDFImageDecoder& Dec, TPDFRenderer& R, TPDFImageDrawMode Use,
             const TPDFFindObjectEvent& Find) {
    Dec.SetColorManager(R.ColorManager());
    Dec.FOnFindObject = Find;
    Dec.FDecodeMode = ModeFor(Use);
    Dec.FIsImageExtraction = Use == idmList;
    Dec.FRenderToEPS = Use == idmWriteEPS;
    // The caller may ask for embedded ICC profiles to be left unapplied.
    Dec.IgnoreICCProfiles = R.GDIPlusSettings().IgnoreICCProfiles;
    // Streams of a file read in place stay enciphered until they are used.
    Dec.FOnDecrypt = R.OnDecrypt;
    Dec.FOnEncrypt = R.OnEncrypt;
}

// The image into the EPS writer, painted in the unit square of the writer's
// current transformation. The mask handed on is white where the image
// shows; a stencil goes as the image itself.
void WriteEPSImage(TPDFRenderer& R, TPDFImageDecoder& Dec, const std::string& Name, bool Reusable) {
    TPDFEPSExport* EPS = R.EPS();
    TBitmap* BM = Dec.Bitmap();
    if (!EPS || !Dec.ValidImage() || !BM || BM->Empty()) return;
    const bool Stencil = Dec.MaskType() == mtStencil;
    TBitmap Mask;
    const TBitmap* MaskArg = nullptr;
    if (!Stencil && Dec.MaskBitmap() && !Dec.MaskBitmap()->Empty()) {
        Mask.Assign(*Dec.MaskBitmap());
        Mask.SetPixelFormat(pf24bit);
        if (Dec.MaskDecode().rfind("[ 1 0", 0) == 0)
            for (int Y = 0; Y < Mask.Height(); ++Y) {
                uint8_t* Row = Mask.ScanLine(Y);
                for (size_t I = 0; I < size_t(Mask.Width()) * 3; ++I) Row[I] = uint8_t(255 - Row[I]);
            }
        MaskArg = &Mask;
    }
    // A stencil paints in the fill colour of where it is drawn.
    if (Stencil) EPS->PSSetColor(R.FImageFillColorEPS);
    EPS->PSImageFromBitmap(*BM, MaskArg, Name, Stencil, Dec.BitmapIsCMYK(), Reusable);
}

// An image whose colour space cannot describe its samples is left out of
// the page, which carries on; the render's error text says so once. A list
// takes it all the same.
bool SkipForColorSpace(TPDFRenderer& R, TPDFImageDrawMode Use, const TPDFImageDecoder& Dec) {
    if (!Dec.InvalidColorSpace() || Use == idmList) return false;
    R.NoteRenderProblem("Image with an invalid colour space; skipped");
    return true;
}

// The EPS name of an image object: its reference with dots for spaces.
std::string EPSName(const TPDFIndRef* Ref) {
    return std::to_string(Ref->ObjNum) + "." + std::to_string(Ref->GenNum) + ".R";
}

// The image as an item of the renderer's image list: its stored bytes where
// the colour model is grey, RGB (or for inline images CMYK) or a stencil, a
// BMP of the converted pixels for every other space.
void ListImage(TPDFRenderer& R, TPDFImageDecoder& Dec, const TPDFXForm& Mat, TPDFIndRef* Ref,
               bool Inline) {
    auto* List = dynamic_cast<TPDFImageList*>(R.FImageList);
    if (!List) return;
    TPDFImageListItem Item;
    const TPDFImageListItemType Native = Dec.NativeType();
    Item.ImageType = Native == nitTIFF || Native == nitJPEG || Native == nitPNG ? Native : nitBMP;
    Item.PixelWidth = Dec.Width();
    Item.PixelHeight = Dec.Height();
    const int32_t Bpc = Dec.BitsPerComponent();
    const std::string& Space = Dec.ColorSpace();
    const bool Masked = Dec.MaskType() != mtNone;
    bool AsBitmap = false;
    if (Space == "DeviceGray") {
        Item.ColorSpaceType = 1;
        Item.BitsPerPixel = Bpc;
    } else if (Space == "DeviceRGB" || (!Inline && Space == "Indexed" && Masked)) {
        Item.ColorSpaceType = 2;
        Item.BitsPerPixel = 3 * Bpc;
    } else if (Inline && Space == "DeviceCMYK") {
        Item.ColorSpaceType = 3;
        Item.BitsPerPixel = 4 * Bpc;
    } else if (Space.empty() && Bpc == 1) {
        Item.ColorSpaceType = 1;
        Item.BitsPerPixel = Bpc;
    } else {
        Item.ColorSpaceType = 2;
        Item.BitsPerPixel = 3 * Bpc;
        AsBitmap = true;
    }
    if (AsBitmap) {
        Item.ImageType = nitBMP;
        Item.ImageData = Dec.BitmapAsString();
    } else {
        Item.ImageData = Dec.NativeImageData();
    }
    TPDFDoublePoint P;
    const std::array<TPDFDoublePoint, 4> Unit = {TPDFDoublePoint{0, 1}, TPDFDoublePoint{1, 1},
                                                 TPDFDoublePoint{0, 0}, TPDFDoublePoint{1, 0}};
    for (size_t K = 0; K < Unit.size(); ++K) {
        TransformPoint(Mat, Unit[K], P);
        Item.Corners[K] = {P.X, P.Y};
    }
    if (!Inline) {
        Item.ImageRef = Ref;
        Item.FormatDesc0 = Dec.GetFormatDesc(nullptr, 0, false);
        Item.FormatDesc1 = Dec.GetFormatDesc(nullptr, 1, false);
    }
    List->AddImage(Item);
}

// The device pixels the unit square's sides cover under Mat: the size an
// image drawn there is decoded for. 0 by 0 when Mat is not finite.
void DrawnSize(const TPDFXForm& Mat, double& W, double& H) {
    TPDFDoublePoint UL, UR, LL;
    TransformPoint(Mat, {0, 1}, UL);
    TransformPoint(Mat, {1, 1}, UR);
    TransformPoint(Mat, {0, 0}, LL);
    W = std::hypot(UR.X - UL.X, UR.Y - UL.Y);
    H = std::hypot(LL.X - UL.X, LL.Y - UL.Y);
    if (!std::isfinite(W) || !std::isfinite(H)) W = H = 0;
}

// An inline image of a Type 3 glyph procedure (a bitmap glyph), decoded at
// its first draw for the device pixels it covers there and kept; a later
// draw larger than that decodes it again for the larger size.
class TGlyphInlineImage : public TPDFType3InlineImage {
public:
    explicit TGlyphInlineImage(const TPDFInlineImage& Img) : FImage(Img) {}
    void Draw(TPDFGenericCanvas* Canvas, const TPDFXForm& Mat, TColor FillColor) override {
        // Only the device canvas draws rasters; an image that failed to
        // load, or whose colour space is unusable, draws nothing.
        auto* Picasso = dynamic_cast<TPDFPicasso*>(Canvas);
        if (!Picasso) return;
        double W, H;
        DrawnSize(Mat, W, H);
        if (!FDecoder || !FDecoder->CoversDrawnSize(W, H)) {
            if (FDecoder) {
                W = std::max(W, FDecoder->FHorizontalSize);
                H = std::max(H, FDecoder->FVerticalSize);
            }
            FDecoder = std::make_unique<TPDFImageDecoder>();
            FDecoder->FHorizontalSize = W;
            FDecoder->FVerticalSize = H;
            FDecoder->LoadFromInlineImage(FImage, nullptr);
        }
        if (FDecoder->InvalidColorSpace()) return;
        FDecoder->Draw(*Picasso, Mat, FillColor);
    }

private:
    TPDFInlineImage FImage;
    std::unique_ptr<TPDFImageDecoder> FDecoder;
};

}  // namespace

std::unique_ptr<TPDFType3InlineImage> ParseType3InlineImage(std::string_view Text, size_t& Pos) {
    TPDFInlineImage Img;
    int64_t P = int64_t(Pos) + 1;
    // A glyph procedure has no resources of its own to look names up in.
    if (!ParseInlineImage(Text, P, Img, nullptr, nullptr)) return nullptr;
    if (P - 1 <= int64_t(Pos) || P - 1 > int64_t(Text.size())) return nullptr;
    size_t End = size_t(P - 1);
    // The reader may stop at the E of EI: the procedure goes on after it.
    if (Text.substr(End, 2) == "EI" &&
        (End + 2 == Text.size() || IsPDFWhitespace(Text[End + 2]) || IsPDFDelimiter(Text[End + 2])))
        End += 2;
    Pos = End;
    return std::make_unique<TGlyphInlineImage>(Img);
}

void DrawImageXObject(TPDFRenderer& R, TPDFStream* Image, TPDFIndRef* Ref, TPDFPicasso* Picasso,
                      const TPDFXForm& Mat, TColor FillColor) {
    const TPDFImageDrawMode Use = R.PageDevice().ImageDrawMode();
    if (!Image || !Picasso || Use == idmSkip) return;
    const bool Listing = Use == idmList;
    const bool EPS = Use == idmWriteEPS;
    // An image object the EPS document holds already is painted again.
    if (EPS && Ref && R.EPS() && R.EPS()->HasImage(EPSName(Ref))) {
        if (R.EPS()->IsStencilImage(EPSName(Ref))) R.EPS()->PSSetColor(R.FImageFillColorEPS);
        R.EPS()->PSRepaintImage(EPSName(Ref));
        return;
    }
    const TPDFStructure* Owner = Image->Owner();
    const TPDFImageDecodeMode Mode = ModeFor(Use);
    // The device pixels the image's sides cover here. EPS has no
    // device: the image is written at its own size.
    double DrawnW, DrawnH;
    DrawnSize(Mat, DrawnW, DrawnH);
    if (EPS) DrawnW = DrawnH = 0;
    if (Ref) {
        if (auto* Cached = dynamic_cast<TPDFImageDecoder*>(
                R.FindCachedImage(Owner, Ref->ObjNum, Ref->GenNum, Mode))) {
            if (Listing) {
                ListImage(R, *Cached, Mat, Ref, false);
                return;
            }
            if (SkipForColorSpace(R, Use, *Cached)) return;
            if (EPS && Cached->CoversDrawnSize(1e9, 1e9)) {
                WriteEPSImage(R, *Cached, EPSName(Ref), true);
                return;
            }
            if (Cached->CoversDrawnSize(DrawnW, DrawnH)) {
                Cached->Draw(*Picasso, Mat, FillColor);
                return;
            }
            // Decoded smaller than this draw needs: decoded again below,
            // for the larger of both sizes so that an image drawn at
            // alternating sizes is not decoded at every draw.
            DrawnW = std::max(DrawnW, Cached->FHorizontalSize);
            DrawnH = std::max(DrawnH, Cached->FVerticalSize);
            auto& Col = R.ImageCollection();
            Col.erase(std::remove_if(
                          Col.begin(), Col.end(),
                          [Cached](const TPDFDecodedImage& E) { return E.ID.get() == Cached; }),
                      Col.end());
        }
    }
    auto Dec = std::make_unique<TPDFImageDecoder>();
    Prepare(*Dec, R, Use, [&R](TPDFIndRef* X) { return R.FindObject(X); });
    if (!Listing) {
        Dec->FHorizontalSize = DrawnW;
        Dec->FVerticalSize = DrawnH;
    }
    // The decoder keeps a copy of the data: the stream is enciphered
    // again at once.
    if (Ref && R.OnDecrypt) R.OnDecrypt(Image, Ref);
    Dec->LoadFromPDFStream(Image);
    if (Ref && R.OnEncrypt) R.OnEncrypt(Image, Ref);
    // A failed load is not kept: the next Do of the object tries again.
    if (Dec->LoadException()) return;
    // Kept in the cache all the same: the next Do skips it at once.
    if (SkipForColorSpace(R, Use, *Dec)) {
    } else if (Listing) {
        ListImage(R, *Dec, Mat, Ref, false);
    } else if (EPS) {
        WriteEPSImage(R, *Dec, Ref ? EPSName(Ref) : std::string("Image"), Ref != nullptr);
    } else {
        Dec->Draw(*Picasso, Mat, FillColor);
    }
    if (!Ref) return;
    TPDFDecodedImage Entry;
    Entry.Structure = Owner;
    Entry.Hash = int64_t(uint64_t(uint32_t(Ref->ObjNum)) << 32) + Ref->GenNum;
    Entry.DecodeMode = Mode;
    Entry.ID = std::move(Dec);
    // The bound is checked before an image joins: a full cache (more
    // than 100 images or 100 MB) is emptied, then the new one kept.
    R.TrimImageCache();
    R.ImageCollection().push_back(std::move(Entry));
}

bool DrawInlineImage(TPDFRenderer& R, std::string_view Content, size_t& Pos,
                     TPDFDictionary* Resources, TPDFPicasso* Picasso, const TPDFXForm& Mat,
                     TColor FillColor) {
    TPDFInlineImage Img;
    const size_t Start = Pos;
    int64_t P = int64_t(Pos) + 1;
    const TPDFFindObjectEvent Find = [&R](TPDFIndRef* X) { return R.FindObject(X); };
    if (!ParseInlineImage(Content, P, Img, Find, Resources)) return false;
    Pos = size_t(std::clamp<int64_t>(P - 1, int64_t(Pos), int64_t(Content.size())));
    const TPDFImageDrawMode Use = R.PageDevice().ImageDrawMode();
    if (!Picasso || Use == idmSkip) return true;
    TPDFImageDecoder Dec;
    Prepare(Dec, R, Use, Find);
    // Decoded for this one draw: averaged down to the device pixels it
    // covers (a list or EPS has no device and takes the image whole).
    if (Use == idmDraw) DrawnSize(Mat, Dec.FHorizontalSize, Dec.FVerticalSize);
    Dec.LoadFromInlineImage(Img, nullptr);
    if (Dec.LoadException() || SkipForColorSpace(R, Use, Dec)) return true;
    if (Use == idmList)
        ListImage(R, Dec, Mat, nullptr, true);
    else if (Use == idmWriteEPS)
        // Scan positions repeat across nested contents: an inline image
        // is written whole wherever it is drawn.
        WriteEPSImage(R, Dec, "Inline" + std::to_string(Start), false);
    else
        Dec.Draw(*Picasso, Mat, FillColor);
    return true;
}

}  // namespace velmo
