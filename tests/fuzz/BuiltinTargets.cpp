// The targets whose work lives in the shared harness (FuzzTargets.cpp) and
// its helper files, registered by name like every other target.
#include <string_view>

#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {
namespace {

template <TFuzzFilter K>
void FilterOf(std::string_view Data) {
    Filter(K, Data);
}

VPL_FUZZ_TARGET(object_parser, ObjectParser);
VPL_FUZZ_TARGET(document_load, DocumentLoad);
VPL_FUZZ_TARGET(flate, FilterOf<ffFlate>);
VPL_FUZZ_TARGET(lzw, FilterOf<ffLZW>);
VPL_FUZZ_TARGET(ascii85, FilterOf<ffASCII85>);
VPL_FUZZ_TARGET(asciihex, FilterOf<ffASCIIHex>);
VPL_FUZZ_TARGET(runlength, FilterOf<ffRunLength>);
VPL_FUZZ_TARGET(png, PNGReader);
VPL_FUZZ_TARGET(cmap, CMapParser);
VPL_FUZZ_TARGET(xmp, XMPReader);
VPL_FUZZ_TARGET(image_header, ImageHeader);
VPL_FUZZ_TARGET(pdf_functions, PDFFunctions);
VPL_FUZZ_TARGET(truetype_parser, TrueTypeParser);
VPL_FUZZ_TARGET(gdiplus_images, GdiplusImages);

}  // namespace
}  // namespace velmo::fuzz
