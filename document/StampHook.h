#pragma once
// The pictures of the standard rubber stamps, for the document's stamp
// builder. The pictures live in the forms library, above this one, which
// lends the source through the engine services (every object of the library
// interface has it).

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace velmo {

// The standard stamps' names by stamp number. The builder writes the name of
// its stamp number as the annotation's /Name; a number outside 0..13 counts
// as 0.
inline constexpr std::array<std::string_view, 14> kStandardStampNames = {
    "Approved", "Experimental", "NotApproved", "AsIs", "Expired",
    "NotForPublicRelease", "Confidential", "Final", "Sold", "Departmental",
    "ForComment", "TopSecret", "Draft", "ForPublicRelease"};

// Every picture is drawn in this box; the builder gives the appearance this
// /BBox and the annotation's rectangle a height of width × 33 / 120.
inline constexpr double kStampBoxWidth = 120;
inline constexpr double kStampBoxHeight = 33;

// The uncompressed page content of the stamp named Name: only the operators
// cm rg m l c h f*, CR LF line ends, drawing within 0..120 × 0..33. The name
// is matched exactly (case counts); an empty or unknown name gives the Draft
// stamp. The result is made anew on each call and empty only when the data
// cannot be read. The builder compresses it into the annotation's normal
// appearance stream. When the document has no source (a document made
// without the forms library's services) the builder writes no appearance and
// leaves the look to the viewer's own stamp for the /Name.
using TStampAppearanceSource = std::function<std::string(std::string_view Name)>;

}  // namespace velmo
