#include "platform/metafile/Metafile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/Bitmap.h"
#include "platform/gdiplus/ImageCodecs.h"
#include "platform/metafile/MetafileReader.h"
#include "platform/metafile/MetafileRecords.h"
#include "platform/metafile/MetafileReplay.h"

namespace velmo {

namespace {

// A file above this size is not read.
constexpr int64_t MaxMetafileBytes = int64_t(1) << 30;

// The extent of an inclusive frame edge pair, 0.01 mm; 0 for no extent.
int32_t FrameExtent(int32_t Low, int32_t High) {
    const int64_t D = std::llabs(int64_t(High) - Low);
    return D == 0 ? 0 : int32_t(std::min<int64_t>(D + 1, INT32_MAX));
}

bool ReadRest(TStream& Source, std::string& Bytes) {
    const int64_t Left = Source.Size() - Source.Position();
    if (Left <= 0 || Left > MaxMetafileBytes) return false;
    Bytes.assign(size_t(Left), '\0');
    Source.ReadBuffer(Bytes.data(), Left);
    return true;
}

}  // namespace

void TMetafile::Clear() {
    FWidth = FHeight = FMMWidth = FMMHeight = 0;
    FEnhanced = FEmfPlusOnly = false;
    FData.clear();
}

void TMetafile::SetSize(int32_t Width, int32_t Height) {
    FWidth = Width;
    FHeight = Height;
    FMMWidth = Width > 0 ? metafile::FrameFromPixels(Width) + 1 : 0;
    FMMHeight = Height > 0 ? metafile::FrameFromPixels(Height) + 1 : 0;
}

void TMetafile::SetData(std::string Data) {
    FData = std::move(Data);
    metafile::TMetafileInfo Info;
    if (!metafile::ReadMetafileInfo(FData, Info) || Info.Kind == metafile::TMetafileKind::Wmf)
        return;
    FMMWidth = FrameExtent(Info.Frame[0], Info.Frame[2]);
    FMMHeight = FrameExtent(Info.Frame[1], Info.Frame[3]);
    FEmfPlusOnly = Info.Kind == metafile::TMetafileKind::EmfPlus && !Info.EmfPlusDual;
}

void TMetafile::SaveToStream(TStream& Target) const {
    if (FData.empty()) return;
    if (FEnhanced) {
        Target.WriteBuffer(FData.data(), int64_t(FData.size()));
        return;
    }
    const std::string Wmf = metafile::EmfToWmf(FData, FWidth, FHeight);
    if (!Wmf.empty()) Target.WriteBuffer(Wmf.data(), int64_t(Wmf.size()));
}

bool TMetafile::LoadFromStream(TStream& Source) {
    Clear();
    std::string Bytes;
    if (!ReadRest(Source, Bytes) || !metafile::ValidateMetafile(Bytes)) return false;
    metafile::TMetafileInfo Info;
    if (!metafile::ReadMetafileInfo(Bytes, Info)) return false;
    const bool Enhanced = Info.Kind != metafile::TMetafileKind::Wmf;
    // A WMF without the placeable header has no size to play it at: it
    // keeps its kind only.
    SetData(Enhanced ? std::move(Bytes) : metafile::PlayWmfToEmf(Bytes));
    FWidth = Info.WidthPixels;
    FHeight = Info.HeightPixels;
    FEnhanced = Enhanced;
    return true;
}

bool TMetafile::LoadForConversion(std::string_view Bytes) {
    Clear();
    if (int64_t(Bytes.size()) > MaxMetafileBytes) return false;
    metafile::TMetafileInfo Info;
    if (!metafile::ReadMetafileInfo(Bytes, Info)) return false;
    switch (Info.Kind) {
        case metafile::TMetafileKind::Emf:
        case metafile::TMetafileKind::EmfPlus:
            SetData(std::string(Bytes));
            FEnhanced = true;
            break;
        case metafile::TMetafileKind::Wmf: {
            std::string Emf = metafile::PlayWmfToEmf(Bytes);
            if (Emf.empty()) return false;
            SetData(std::move(Emf));
            break;
        }
        default:
            return false;
    }
    FWidth = Info.WidthPixels;
    FHeight = Info.HeightPixels;
    return true;
}

namespace metafile {

TGPStatus DecodeMetafileImage(std::string_view Data, GpBitmap& Target) {
    TMetafileInfo Info;
    if (!ReadMetafileInfo(Data, Info) || Info.Kind == TMetafileKind::Unknown)
        return gsUnknownImageFormat;
    TBitmap Picture;
    try {
        if (!ReplayMetafile(Data, Picture)) return gsGenericError;
    } catch (const std::bad_alloc&) {
        return gsOutOfMemory;
    }
    const TGPStatus S = gdiplus::FromPlatformBitmap(Picture, false, Target);
    if (S != gsOk) return S;
    // The resolution is that of the frame: the pixels over its width in
    // inches.
    int32_t MMW = 0, MMH = 0;
    if (Info.Kind == TMetafileKind::Wmf) {
        if (Info.WmfInch) {
            MMW = int32_t(std::lround((Info.WmfBox[2] - Info.WmfBox[0]) * 2540.0 / Info.WmfInch));
            MMH = int32_t(std::lround((Info.WmfBox[3] - Info.WmfBox[1]) * 2540.0 / Info.WmfInch));
        }
    } else {
        MMW = FrameExtent(Info.Frame[0], Info.Frame[2]);
        MMH = FrameExtent(Info.Frame[1], Info.Frame[3]);
    }
    Target.DpiX = MMW > 0 ? GpREAL(Target.Width / (MMW / 2540.0)) : 96;
    Target.DpiY = MMH > 0 ? GpREAL(Target.Height / (MMH / 2540.0)) : 96;
    Target.RawFormat = Info.Kind == TMetafileKind::Wmf ? ImageFormatWMF : ImageFormatEMF;
    return gsOk;
}

}  // namespace metafile

}  // namespace velmo
