// The metafile conversion's target: the input goes to the image builder as
// an EMF or a placeable WMF on the vector road (Options 0). Pictures whose
// frame exceeds a small pixel cap are left out, so that the fuzzer spends
// its time on the records. After each input every content stream the
// conversion wrote (the form and its tiling patterns) has balanced q/Q and
// no number that is not finite; a violation aborts.
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "api/EngineServices.h"
#include "content/Image.h"
#include "core/Structure.h"
#include "fonts/Font.h"
#include "fonts/Type1Decoder.h"
#include "platform/metafile/MetafileReader.h"
#include "render/Renderer.h"
#include "tests/api/MetafileContentChecks.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

// The frame at 96 DPI stays within 1024 × 1024 pixels.
constexpr int64_t kMaxFramePixels = 1 << 20;

bool IsForm(TPDFStream* S) {
    TPDFDictionary* D = S->Dictionary();
    if (!D) return false;
    if (D->IntValue("PatternType", 0) == 1) return true;
    const auto* Subtype = ObjAs<TPDFName>(D->FindValueByKeyName("Subtype", false));
    return Subtype && (Subtype->Name() == "Form" || Subtype->Name() == "/Form");
}

}  // namespace

void MetafileConvert(std::string_view Data) {
    static const std::unique_ptr<TPDFEngineServices> Services = MakeEngineServices();
    const TPDFImageType Kind = DetectImageType(Data);
    if (Kind != itEMF && Kind != itWMF) return;
    metafile::TMetafileInfo Info;
    if (metafile::ReadMetafileInfo(Data, Info)) {
        const int64_t W = Info.WidthPixels < 0 ? -int64_t(Info.WidthPixels) : Info.WidthPixels;
        const int64_t H = Info.HeightPixels < 0 ? -int64_t(Info.HeightPixels) : Info.HeightPixels;
        if (W > kMaxFramePixels || H > kMaxFramePixels || W * H > kMaxFramePixels) return;
    }
    TPDFStructure S;
    std::vector<TPDFObject*> Objects;
    S.OnNewIndObj = [&](TObject*, TPDFObject* Obj, int32_t& ObjNum, int32_t& GenNum) {
        Objects.push_back(Obj);
        ObjNum = int32_t(Objects.size());
        GenNum = 0;
        Obj->Own(ObjNum, 0);
    };
    std::vector<TObject*> Fonts;
    {
        TPDFImage Image(&S, "VelmoPDFIm00000001", &Fonts);
        Image.FServices = Services.get();
        TStringStream In{std::string(Data)};
        bool Built = false;
        try {
            Built = Image.NewImageFromStream(In, 0);
        } catch (const std::exception&) {
            // A refusal may raise; only crashes and bad content count.
        }
        if (Built)
            for (TPDFObject* O : Objects)
                if (auto* Stream = ObjAs<TPDFStream>(O); Stream && IsForm(Stream)) {
                    const std::string Content = Stream->GetDecodedStream();
                    if (!vpltest::mf::ContentBalanced(Content) || vpltest::mf::ContentHasNonFinite(Content))
                        std::abort();
                }
    }
    for (TObject* F : Fonts) delete F;
}

VPL_FUZZ_TARGET(metafile_convert, MetafileConvert);

}  // namespace velmo::fuzz
