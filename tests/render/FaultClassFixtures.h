// One small page per class of wrong page met on real files, made here so
// that unit and peer tests draw the same bytes: page boxes without area,
// images of an unusable colour space, soft-mask transfers beyond 0 … 1 and
// JPEG 2000 images whose opacity is in the codestream. The image pages put
// their image at 50..150 on a blue ground.
#pragma once

#include <string>
#include <vector>

#include "codecs/Jpeg2000Bitmap.h"
#include "platform/files/Stream.h"
#include "tests/support/RenderSupport.h"

namespace vplfixtures {

inline std::string FixtureStream(const std::string& Keys, const std::string& Data) {
    return "<< " + Keys + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data +
           "\nendstream";
}

// A page whose boxes leave no area: BoxKeys are the page's box entries
// (for example a crop box outside the media box). A red square at 10..60.
inline std::string DegeneratePageBoxPdf(
    const std::string& BoxKeys = "/MediaBox [0 0 200 100] /CropBox [300 300 400 400]") {
    return vpltest::OnePagePdf(BoxKeys, "", "1 0 0 rg 10 10 50 50 re f");
}

// A 4 x 4 image of grey 0x80 samples in the colour space Space (an object
// text) over a blue ground, object 5; Extra become objects 6, ...
inline std::string InvalidImageColourSpacePdf(const std::string& Space = "/Foo",
                                              const std::vector<std::string>& Extra = {},
                                              int Components = 1) {
    std::vector<std::string> Objects = {
        FixtureStream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 "
                      "/ColorSpace " +
                          Space,
                      std::string(size_t(16 * Components), '\x80'))};
    Objects.insert(Objects.end(), Extra.begin(), Extra.end());
    return vpltest::OnePagePdf("/MediaBox [0 0 200 200]", "/XObject << /Im1 5 0 R >>",
                               "0 0 1 rg 0 0 200 200 re f q 100 0 0 100 50 50 cm /Im1 Do Q",
                               Objects);
}

// A red page under a luminosity soft mask whose group is grey 0.5 on the
// left half and white on the right, with the transfer Transfer (a function
// object text): 2x - 0.5 by default, which gives -0.5 at black and 1.5 at
// white.
inline std::string SoftMaskTransferOutOfRangePdf(
    const std::string& Transfer = "<< /FunctionType 2 /Domain [0 1] /C0 [-0.5] /C1 [1.5] /N 1 >>") {
    const std::string Group = FixtureStream(
        "/Type /XObject /Subtype /Form /BBox [0 0 200 200] "
        "/Group << /S /Transparency /CS /DeviceRGB >>",
        "0.25 g 0 0 100 200 re f 1 g 100 0 100 200 re f");
    return vpltest::OnePagePdf(
        "/MediaBox [0 0 200 200]",
        "/ExtGState << /M << /SMask << /S /Luminosity /G 5 0 R /TR " + Transfer + " >> >> >>",
        "/M gs 1 0 0 rg 0 0 200 200 re f", {Group});
}

// An 8 x 8 JPEG 2000 image, red, transparent on its left half and opaque on
// its right, made by the engine's own encoder (a JP2 file whose channel
// definition marks the fourth component as opacity).
inline std::string RgbaJp2() {
    velmo::TJpeg2000Bitmap B;
    B.SetSize(8, 8);
    B.SetPixelFormat(velmo::pf32bit);
    for (int Y = 0; Y < 8; ++Y) {
        uint8_t* P = B.ScanLine(Y);
        for (int X = 0; X < 8; ++X, P += 4) {
            P[0] = 0, P[1] = 0, P[2] = 255;
            P[3] = X < 4 ? 0 : 255;
        }
    }
    B.SetLosslessCompression(true);
    velmo::TMemoryStream S;
    B.SaveToStream(S);
    return S.Bytes();
}

// That image over a blue ground, with ImageKeys added to its dictionary
// (/SMaskInData 1, an /SMask, ...); Extra become objects 6, ...
inline std::string JpxCodestreamAlphaPdf(const std::string& ImageKeys = "",
                                         const std::vector<std::string>& Extra = {},
                                         const std::string& Jp2 = RgbaJp2()) {
    std::vector<std::string> Objects = {
        FixtureStream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 "
                      "/ColorSpace /DeviceRGB /Filter /JPXDecode " +
                          ImageKeys,
                      Jp2)};
    Objects.insert(Objects.end(), Extra.begin(), Extra.end());
    return vpltest::OnePagePdf("/MediaBox [0 0 200 200]", "/XObject << /Im1 5 0 R >>",
                               "0 0 1 rg 0 0 200 200 re f q 100 0 0 100 50 50 cm /Im1 Do Q",
                               Objects);
}

}  // namespace vplfixtures
