// The image import's target: the input goes to the image builder as an image
// file with Options 0, 1 and 3, the codec services installed. Files whose
// pages claim more than MaxFuzzPixels are left out, so that the fuzzer
// spends its time on the roads rather than on allocating large bitmaps.
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "api/EngineServices.h"
#include "codecs/TIFFReader.h"
#include "content/Image.h"
#include "core/Structure.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

uint32_t BE32(std::string_view D, size_t P) {
    if (P + 4 > D.size()) return 0;
    return uint32_t(uint8_t(D[P])) << 24 | uint32_t(uint8_t(D[P + 1])) << 16 |
           uint32_t(uint8_t(D[P + 2])) << 8 | uint8_t(D[P + 3]);
}

bool Small(int64_t W, int64_t H) {
    if (W < 0) W = -W;
    if (H < 0) H = -H;
    return W <= MaxFuzzPixels && H <= MaxFuzzPixels && W * H <= MaxFuzzPixels;
}

// True when every image of the file stays within the fuzzing pixel cap.
bool WithinPixelCap(std::string_view Data) {
    switch (DetectImageType(Data)) {
        case itBMP: {
            const TBMPHeaderInfo B = ReadBMPHeader(Data);
            return Small(B.Width, B.Height);
        }
        case itGIF:
            return Data.size() >= 10 &&
                   Small(uint8_t(Data[6]) | uint8_t(Data[7]) << 8, uint8_t(Data[8]) | uint8_t(Data[9]) << 8);
        case itPNG:
            return Small(BE32(Data, 16), BE32(Data, 20));
        case itJPEG: {
            const TJPEGHeaderInfo J = ReadJPEGHeader(Data);
            return Small(J.Width, J.Height);
        }
        case itTIFF: {
            TPDFTIFF T;
            T.LoadFromString(Data, -1);
            for (int32_t P = 1; P <= T.PageCount(); ++P) {
                const TTIFFPage* Page = T.PageAt(P);
                if (!Small(Page->Width, Page->Height) ||
                    !Small(Page->ColumnsPerTile, Page->RowsPerTile))
                    return false;
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

void ImageImport(std::string_view Data) {
    static const std::unique_ptr<TPDFEngineServices> Services = MakeEngineServices();
    if (!WithinPixelCap(Data)) return;
    for (const int32_t Options : {0, 1, 3}) {
        TPDFStructure S;
        std::vector<TPDFObject*> Objects;
        S.OnNewIndObj = [&](TObject*, TPDFObject* Obj, int32_t& ObjNum, int32_t& GenNum) {
            Objects.push_back(Obj);
            ObjNum = int32_t(Objects.size());
            GenNum = 0;
            Obj->Own(ObjNum, 0);
        };
        TPDFImage Image(&S, "VelmoPDFIm00000001", nullptr);
        Image.FServices = Services.get();
        TStringStream In{std::string(Data)};
        try {
            Image.NewImageFromStream(In, Options);
        } catch (const std::exception&) {
            // A reader may raise on a damaged file; only crashes count.
        }
    }
}

VPL_FUZZ_TARGET(image_import, ImageImport);

}  // namespace velmo::fuzz
