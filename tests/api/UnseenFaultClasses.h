// Pages that hold what real files of a fault class hold, each judged against
// the peer that shows it right: the render by the project's render rule, the
// text by word agreement with pdftotext, anything else by a check of its own.
// The pages of each class are made by the file named beside its list.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vpltest::unseen {

enum class TJudge {
    Mutool,    // our render of page 1 against mutool's, at 72 DPI
    Pdftoppm,  // our render of page 1 against pdftoppm's, at 72 DPI
    Both,      // our render against each peer's
    Text,      // our text of page 1 in each of TextOptions against pdftotext
    Custom,    // Check alone
};

struct TUnseenPage {
    std::string Name;
    std::string Pdf;
    TJudge Judge = TJudge::Both;
    std::vector<int> TextOptions;  // TJudge::Text: the text options to read
    // An extra check on the written file (every judge): empty when it holds,
    // else what is wrong.
    std::function<std::string(const std::filesystem::path& File)> Check;
};

// Font programs inside CID fonts (UnseenCidPrograms.cpp).
std::vector<TUnseenPage> CidProgramPages();
// Damaged TrueType headers and tables shifted from their offsets, a
// program's own font matrix, cut cmaps, outlines away from their side
// bearings (UnseenFontHeaders.cpp).
std::vector<TUnseenPage> FontHeaderPages();
// JBIG2 regions, missing glyphs and form names (UnseenRegions.cpp).
std::vector<TUnseenPage> RegionAndFieldPages();
// Inline images whose data are not what their dictionary leads a reader to
// expect (UnseenInlineImages.cpp).
std::vector<TUnseenPage> InlineImagePages();
// Text spacing and order (UnseenTextOrder.cpp).
std::vector<TUnseenPage> TextOrderPages();
// Saves: fields sharing one appearance flattened, objects in an object
// stream of another type saved whole, attachments alone encrypted
// (UnseenSaves.cpp).
std::vector<TUnseenPage> SaveAndFieldPages();
// Files of SaveAndFieldPages that the unit tests read too: four pages with
// a text field each whose widgets all show object 12 (a value set rebuilds
// the appearance unless the form asks viewers to); a one-page file
// whose cross-reference stream puts its catalog, page tree and page into
// object 1, a stream of HolderKeys (another type than /ObjStm); a one-page
// file whose attachments alone are encrypted (user password "view").
std::string FieldsSharingOneAppearancePdf(bool NeedAppearances);
std::string ObjectsInAStreamOfAnotherTypePdf(const std::string& HolderKeys);
std::string AttachmentsAloneEncryptedPdf();
// Files whose update lost its table, deep page trees (UnseenCutFiles.cpp).
std::vector<TUnseenPage> CutFilePages();
// Characters named by a font's encoding, and text drawn more than once
// (UnseenTextNames.cpp).
std::vector<TUnseenPage> TextNamePages();
// ToUnicode maps that use an Adobe UCS2 CMap or correct their own ranges
// (UnseenTextMaps.cpp).
std::vector<TUnseenPage> TextMapPages();

}  // namespace vpltest::unseen
