// Image objects that hold a metafile: the vector road (a form XObject whose
// content the converter writes) and the rasterising road (a bitmap the
// renderer draws the picture into).
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "content/Image.h"
#include "content/Metafile.h"
#include "core/Structure.h"
#include "document/EngineServices.h"
#include "platform/gdi/Bitmap.h"
#include "platform/metafile/Metafile.h"
#include "platform/metafile/MetafileReader.h"

namespace velmo {

namespace {

std::string ReadWhole(TStream& S) {
    S.Seek(0, soBeginning);
    const int64_t Size = S.Size();
    std::string Data;
    if (Size <= 0) return Data;
    Data.resize(size_t(Size));
    int64_t Got = 0;
    while (Got < Size) {
        const int64_t N = S.Read(Data.data() + Got, Size - Got);
        if (N <= 0) break;
        Got += N;
    }
    Data.resize(size_t(Got));
    return Data;
}

// What a build adds to the image's lists, taken back when the build fails:
// fonts the conversion made belong to no one until the build succeeds.
class TBuildRollback {
public:
    explicit TBuildRollback(TPDFImage& Image)
        : FImage(Image),
          FFonts(Image.FIncludedFonts ? Image.FIncludedFonts->size() : 0),
          FBitmaps(Image.FIncludedBitmaps.size()),
          FGSs(Image.FIncludedGS.size()),
          FPatterns(Image.FIncludedPatterns.size()) {}
    ~TBuildRollback() {
        if (FKept) return;
        if (std::vector<TObject*>* L = FImage.FIncludedFonts; L && L->size() > FFonts) {
            // A font listed before the build is someone else's.
            const std::unordered_set<TObject*> Before(L->begin(), L->begin() + FFonts);
            std::unordered_set<TObject*> Freed;
            for (size_t I = FFonts; I < L->size(); ++I)
                if (TObject* F = (*L)[I]; F && !Before.count(F) && Freed.insert(F).second) delete F;
            L->resize(FFonts);
        }
        FImage.FIncludedBitmaps.resize(std::min(FImage.FIncludedBitmaps.size(), FBitmaps));
        FImage.FIncludedGS.resize(std::min(FImage.FIncludedGS.size(), FGSs));
        FImage.FIncludedPatterns.resize(std::min(FImage.FIncludedPatterns.size(), FPatterns));
    }
    bool Keep(bool Built) {
        FKept = Built;
        return Built;
    }
    TBuildRollback(const TBuildRollback&) = delete;
    TBuildRollback& operator=(const TBuildRollback&) = delete;

private:
    TPDFImage& FImage;
    size_t FFonts, FBitmaps, FGSs, FPatterns;
    bool FKept = false;
};

// A length in 0.01 mm as points, rounded.
int32_t PointsOf(int32_t Hundredths) {
    return int32_t(std::lround(double(Hundredths) * 72.0 / 2540.0));
}

}  // namespace

TPDFIndRef* TPDFImage::NewFormFromMetafile(const TMetafile& Metafile, int32_t FontOptions,
                                           bool RecompressImages) {
    if (!FStructure || !FStructure->OnNewIndObj || Metafile.Data().empty()) return nullptr;
    // A side that rounds to 0 points gives no box to draw into.
    const int32_t W = PointsOf(Metafile.MMWidth()), H = PointsOf(Metafile.MMHeight());
    if (W <= 0 || H <= 0) return nullptr;
    TPDFStructure* S = FStructure;
    TPDFStream* Stream = S->NewStream(std::string(), false);
    TPDFDictionary* D = Stream->Dictionary();
    D->Add("Type", S->NewCommonName("XObject"));
    D->Add("Subtype", S->NewCommonName("Form"));
    D->Add("FormType", S->NewNumeric(1));
    // The shorter side is one unit, as the converter's content is scaled.
    if (W < H)
        D->Add("BBox", S->NewDoubleArray({0, 0, 1, double(H) / W}));
    else
        D->Add("BBox", S->NewDoubleArray({0, 0, double(W) / H, 1}));
    D->Add("Matrix", S->NewIntArray({1, 0, 0, 1, 0, 0}));

    const size_t FontsBefore = FIncludedFonts ? FIncludedFonts->size() : 0;
    TPDFMetafile Converter(S, FIncludedFonts, &FIncludedBitmaps, &FIncludedGS, &FIncludedPatterns);
    Converter.FServices = FServices;
    Converter.FEnhanced = Metafile.Enhanced();
    Converter.FEmbedFonts = FontOptions == 1;
    Converter.FCompressFonts = FCompressFonts;
    Converter.FNoEmbedFontList = FNoEmbedFontList;
    Converter.FRecompressImages = RecompressImages;
    if (!Converter.Process(Metafile.Data(), W, H, Stream)) {
        S->RemoveObject(Stream);
        return nullptr;
    }
    // A font record whose font no text used made a font all the same.
    FUnusedFonts.clear();
    if (FIncludedFonts)
        for (size_t I = FontsBefore; I < FIncludedFonts->size(); ++I)
            if (auto* F = dynamic_cast<TPDFFontBase*>((*FIncludedFonts)[I]);
                F && !Converter.DrawnFonts().count(F))
                FUnusedFonts.push_back(F);
    TPDFIndRef* Ref = Register(Stream);
    if (!Ref) {
        S->RemoveObject(Stream);
        return nullptr;
    }
    FWidth = W;
    FHeight = H;
    FImageDictionary = D;
    FIndRef = Ref;
    return Ref;
}

bool TPDFImage::NewImageFromRasterisedMetafile(const TMetafile& Metafile, std::string_view Data) {
    const auto& Rasterise = CodecServicesOf(FServices).Rasterise;
    if (!Rasterise) return false;
    const int64_t W = Metafile.Width(), H = Metafile.Height();
    if (W <= 0 || H <= 0 || W * H > TBitmap::MaxPixels) return false;
    // The rasteriser draws through the GDI+ facade, lent the metafile
    // layer's decoder; a picture that decoder would refuse is refused here,
    // rather than building an image of nothing.
    if (!metafile::ValidateMetafile(Data)) return false;
    try {
        TBitmap Bitmap(int(W), int(H), pf24bit);
        Rasterise(Bitmap, Data, 1, RasterSettings());
        Bitmap.SetPixelFormat(pf24bit);
        if (Metafile.MMWidth() != 0 && Metafile.MMHeight() != 0) {
            FHDPI = int32_t(std::lround(double(W) / (Metafile.MMWidth() / 2540.0)));
            FVDPI = int32_t(std::lround(double(H) / (Metafile.MMHeight() / 2540.0)));
        }
        TForceCompressionScope Force(FCompress);
        if (!NewImageFromBitmap(Bitmap, nullptr, false, false)) return false;
    } catch (const std::exception&) {
        return false;
    }
    FImageType = itBMP;
    return true;
}

bool TPDFImage::NewImageFromMetafileData(const std::string& Data, int32_t Options) {
    TBuildRollback Rollback(*this);
    try {
        TMetafile Metafile;
        if (!Metafile.LoadForConversion(Data)) return false;
        // A picture drawn only in EMF+ records converts to an empty form:
        // it is rasterised instead.
        if (Options == -1 || Metafile.EmfPlusOnly())
            return Rollback.Keep(NewImageFromRasterisedMetafile(Metafile, Data));
        if (!NewFormFromMetafile(Metafile, Options, FRecompressImage)) return false;
    } catch (const std::exception&) {
        return false;
    }
    FImageType = itEMF;
    return Rollback.Keep(true);
}

bool TPDFImage::NewImageFromMetafile(const TMetafile& InMetafile, int32_t Options,
                                     bool RecompressImages) {
    if (!FStructure || !FStructure->OnNewIndObj) return false;
    TBuildRollback Rollback(*this);
    if (InMetafile.EmfPlusOnly())
        return Rollback.Keep(NewImageFromRasterisedMetafile(InMetafile, InMetafile.Data()));
    return Rollback.Keep(NewFormFromMetafile(InMetafile, Options, RecompressImages) != nullptr);
}

bool TPDFImage::NewEMFFromStream(TStream& InStream, int32_t FontOptions, int32_t GeneralOptions) {
    TBuildRollback Rollback(*this);
    try {
        const std::string Data = ReadWhole(InStream);
        TMetafile Metafile;
        if (!Metafile.LoadForConversion(Data)) return false;
        if (GeneralOptions == 1 || Metafile.EmfPlusOnly())
            return Rollback.Keep(NewImageFromRasterisedMetafile(Metafile, Data));
        return Rollback.Keep(NewFormFromMetafile(Metafile, FontOptions, GeneralOptions == 2) !=
                             nullptr);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace velmo
