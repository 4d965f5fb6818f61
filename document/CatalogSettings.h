// Names and key lists of the catalog settings, shared by the document and
// the library interfaces above it, and the completion of information dates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

enum TPDFPageMode : uint8_t {
    pmUseNone,
    pmUseOutlines,
    pmUseThumbs,
    pmFullScreen,
    pmUseOC,
    pmUseAttachments
};

// plNone: the catalog has no /PageLayout.
enum TPDFPageLayout : uint8_t {
    plSinglePage,
    plOneColumn,
    plTwoColumnLeft,
    plTwoColumnRight,
    plTwoPageLeft,
    plTwoPageRight,
    plNone
};

// The catalog keys the PDF standard defines, each preceded by "/". The
// document lists every other key as custom, and the library interface
// refuses these as keys of custom data: one list for both, so no key is
// listed as custom and then refused.
inline constexpr std::string_view kStandardCatalogKeys =
    "/Type/Version/Extensions/Pages/PageLabels/Names/Dests/ViewerPreferences/PageLayout/PageMode"
    "/Outlines/Threads/OpenAction/AA/URI/AcroForm/Metadata/StructTreeRoot/MarkInfo/Lang"
    "/SpiderInfo/OutputIntents/PieceInfo/OCProperties/Perms/Legal/Requirements/Collection"
    "/NeedsRendering";

// The information entries the document does not list as custom keys.
inline constexpr std::string_view kStandardInfoKeys =
    "/Author/Title/Subject/Keywords/Creator/Producer/CreationDate/ModDate";

// True when "/" + Key occurs anywhere in List: the empty key and a leading
// part of a standard key (Typ) count as standard too.
bool IsListedKey(std::string_view List, std::string_view Key);

// An information date completed to the full form D:YYYYMMDDHHmmSSOHH'mm':
// "D:" put in front when missing, then a value of 6 to 22 characters gets
// the missing tail of 0101000000-00'00' (whatever it holds is kept). Nothing
// when the result does not have the full length.
std::optional<std::u16string> CompleteInfoDate(std::u16string_view Value);

}  // namespace velmo
