// The fault-class pages of FaultClassFixtures.h against the peers, by the
// shared render rule with its ink check. Boxes without area fall back as a
// peer does (a crop box outside the media box to the media box, pdftoppm's;
// a media box without area to 612 x 792, mutool's); images of an unusable
// colour space are left out as both leave them; a JPEG 2000 image's
// codestream opacity masks it as mutool's does; standard fonts without
// programs take the faces the peers take. Blend modes in groups, knock-out
// groups, 1-bit
// scans drawn small, huge soft masks, embedded TrueType fonts whose
// programs and dictionaries disagree, squares and circles without
// appearances, damaged cross-reference data, one shading painted by
// thousands of fills, tiling cells placed far apart, of two units over
// large areas or far from their pattern's origin, paints under long clip
// paths, a soft mask lifted in
// a nested state, vertical text with character spacing, dashed strokes,
// font programs under keys or font types that do not name them, programs
// with their own font matrix and encoding CMaps of mixed code lengths all
// draw as the peers draw them. Link borders are not here: mutool draws
// none and pdftoppm centres them on the rectangle's edge, while ours lie
// inside it (a pixel test covers them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/FaultClassFixtures.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

TEST(oracle, render_fault_classes) {
    VPL_REQUIRE_TOOL("mutool");
    VPL_REQUIRE_TOOL("pdftoppm");
    vpltest::TRenderCache Cache;
    vpltest::TempDir Dir;
    const char* kSkipped = "Image with an invalid colour space; skipped";
    const char* kNoMedia = "Page media box has no area; 612 x 792 points used in its place";
    struct TPage {
        std::string Name, Pdf;
        std::string Error;  // the render's note; these pages still render
    };
    const std::vector<TPage> Pages = {
        {"standard-fonts-without-programs", vpltest::faultclass::StandardFontsWithoutPrograms(),
         ""},
        {"crop-box-outside-media-box", vpltest::faultclass::DegeneratePageBoxPdf(),
         "Page box CropBox has no area inside the media box; the media box used in its place"},
        {"media-box-zero-width", vpltest::faultclass::DegeneratePageBoxPdf("/MediaBox [0 0 0 100]"),
         kNoMedia},
        {"media-box-empty-crop-box-usable",
         vpltest::faultclass::DegeneratePageBoxPdf("/MediaBox [0 0 0 0] /CropBox [0 0 150 120]"),
         kNoMedia},
        {"image-unknown-colour-space", vpltest::faultclass::InvalidImageColourSpacePdf(), kSkipped},
        {"image-malformed-colour-space",
         vpltest::faultclass::InvalidImageColourSpacePdf("[/Foo /Bar]"), kSkipped},
        {"image-indexed-bad-base",
         vpltest::faultclass::InvalidImageColourSpacePdf("[/Indexed /Foo 1 <FF000000FF00>]"),
         kSkipped},
        {"image-indexed-no-lookup",
         vpltest::faultclass::InvalidImageColourSpacePdf("[/Indexed /DeviceRGB 1]"), kSkipped},
        {"image-iccbased-two-components",
         vpltest::faultclass::InvalidImageColourSpacePdf(
             "[/ICCBased 6 0 R]", {vpltest::faultclass::FixtureStream("/N 2", "")}),
         kSkipped},
        // A transfer beyond 0 ... 1 over a black and white group: held to
        // the unit range it leaves the mask as it is, which is what mutool
        // draws (it takes no transfer); grey groups have no peer that
        // applies the transfer, so a unit test covers them.
        {"luminosity-mask-transfer-beyond-0-1",
         vpltest::faultclass::SoftMaskTransferOutOfRangePdf(
             "<< /FunctionType 2 /Domain [0 1] /C0 [-0.5] /C1 [1.5] /N 1 >>", "0"),
         ""},
        {"jpx-codestream-alpha", vpltest::faultclass::JpxCodestreamAlphaPdf(), ""},
        {"jpx-codestream-alpha-smaskindata-1",
         vpltest::faultclass::JpxCodestreamAlphaPdf("/SMaskInData 1"), ""},
        {"fax-like-1-bit-page", vpltest::faultclass::FaxLikeOneBitPagePdf(), ""},
        {"fax-like-1-bit-page-5100x6600", vpltest::faultclass::FaxLikeOneBitPagePdf(5100, 6600),
         ""},
        {"fax-like-image-mask", vpltest::faultclass::FaxLikeOneBitPagePdf(2550, 3300, true), ""},
        {"small-image-huge-soft-mask", vpltest::faultclass::SmallImageHugeSoftMaskPdf(), ""},
        {"many-fills-of-one-postscript-shading",
         vpltest::faultclass::ManyFillsOfOnePostScriptShadingPdf(), ""},
        {"sparse-tiling-pattern", vpltest::faultclass::SparseTilingPatternPdf(), ""},
        // Cells of two units tiled over large areas, one pattern turned;
        // paints under clips of long paths.
        {"small-tiling-cells-over-large-areas",
         vpltest::faultclass::SmallTilingCellsOverLargeAreasPdf(), ""},
        {"long-clip-paths", vpltest::faultclass::LongClipPathsPdf(), ""},
        // Pattern space placed tens of thousands of units away.
        {"tiling-patterns-far-from-their-origin",
         vpltest::faultclass::TilingPatternsFarFromTheirOriginPdf(), ""},
        // Squares and circles without appearances: mutool draws dashed
        // borders solid, pdftoppm strokes a shape without /C in black;
        // damaged cross-reference data draws the page as both peers do.
        {"squares-and-circles-without-appearances",
         vpltest::faultclass::SquaresAndCirclesWithoutAppearances(), ""},
        {"broken-cross-reference-offsets", vpltest::faultclass::BrokenCrossReferencePdf(), ""},
        {"broken-cross-reference-truncated",
         vpltest::faultclass::BrokenCrossReferencePdf("truncated"), ""},
        {"cid-truetype-custom-cmap", vpltest::faultclass::CidTrueTypeCustomCMapPdf(), ""},
        {"embedded-truetype-program-faults", vpltest::faultclass::EmbeddedTrueTypeProgramFaultsPdf(),
         ""},
        // Damaged cmap subtables and Flate streams of TrueType programs draw
        // their glyphs (the cut subtables as pdftoppm reads them; mutool
        // gives up on them); glyph 0 in a CID-to-GID map draws .notdef;
        // widths given through references take their place.
        {"embedded-truetype-damaged-tables",
         vpltest::faultclass::EmbeddedTrueTypeDamagedTablesPdf(), ""},
        {"cid-to-gid-map-glyph-zero", vpltest::faultclass::CidToGidMapGlyphZeroPdf(), ""},
        // Font programs read by what their bytes are under any key: a
        // Type 1 program under a CIDFontType0 font (pdftoppm draws none of
        // it, mutool draws it by CID as glyph index) and CFF outlines under
        // a CIDFontType2 font; programs with a FontMatrix of their own; an
        // encoding CMap whose code space mixes one- and two-byte codes
        // (pdftoppm draws nothing for the font without /CIDSystemInfo).
        {"cid-type0-type1-program", vpltest::faultclass::CidType0Type1ProgramPdf(), ""},
        {"cid-truetype-cff-outlines", vpltest::faultclass::CidTrueTypeCffOutlinesPdf(), ""},
        {"program-font-matrix", vpltest::faultclass::ProgramFontMatrixPdf(), ""},
        {"mixed-codespace-cmap", vpltest::faultclass::MixedCodespaceCMapPdf(), ""},
        {"indirect-widths", vpltest::faultclass::IndirectWidthsPdf(), ""},
        // The sixteen blend modes in groups, isolated and knock-out groups
        // and /BM arrays: mutool draws them all but takes no array.
        {"blend-modes-in-groups", vpltest::faultclass::BlendModesInGroupsPdf(), ""},
        // Knock-out groups of strokes, text and shadings, isolated, laid
        // on at an alpha and nested in a plain group: mutool knocks out,
        // pdftoppm does not.
        {"knockout-groups", vpltest::faultclass::KnockoutGroupsPdf(), ""},
        {"soft-mask-lifted-in-nested-state", vpltest::faultclass::SoftMaskLiftedInNestedStatePdf(),
         ""},
        {"vertical-text-with-char-spacing", vpltest::faultclass::VerticalTextWithCharSpacingPdf(),
         ""},
        // A content stream whose "endstream" is damaged or missing keeps
        // its data; malformed tokens in a content are passed over.
        {"damaged-endstream-keyword", vpltest::faultclass::DamagedEndstreamPdf(), ""},
        {"missing-endstream-keyword", vpltest::faultclass::DamagedEndstreamPdf("         "), ""},
        {"malformed-content-tokens", vpltest::faultclass::MalformedContentTokensPdf(), ""},
        // A widget flagged not to rotate keeps upright on a turned page.
        {"no-rotate-widgets-on-turned-page", vpltest::faultclass::NoRotateWidgetsOnTurnedPagePdf(),
         ""},
        // Dashed strokes, butt caps, widths 1 and 4.
        {"dashed-lines-butt-caps", vpltest::faultclass::DashedLinesPdf(), ""},
        // JBIG2 symbols aggregated and refined in their dictionary, and a
        // refinement with typical prediction of the text they make.
        {"jbig2-refined-and-aggregated-symbols",
         vpltest::faultclass::JBIG2RefinedAndAggregatedSymbolsPdf(), ""},
        // Arithmetic data without its end, a region after it: the decoder
        // reads 0xFF past its own data, never the next segment.
        {"jbig2-generic-data-cut-short", vpltest::faultclass::JBIG2ArithmeticDataCutShortPdf(false),
         ""},
        {"jbig2-refinement-data-cut-short",
         vpltest::faultclass::JBIG2ArithmeticDataCutShortPdf(true), ""},
        // Inline image keys under both names: the full name's value.
        {"inline-image-keys-given-twice", vpltest::faultclass::InlineImageKeysGivenTwicePdf(), ""},
        // An encryption dictionary that does not parse: the file opens as
        // plain text, and its cipher text stays unreadable.
        {"damaged-encrypt-dictionary", vpltest::faultclass::DamagedEncryptDictionaryPdf(), ""},
    };
    for (const TPage& P : Pages) {
        SCOPED_TRACE(P.Name);
        const auto File = Dir / (P.Name + ".pdf");
        vpltest::WriteFile(File, P.Pdf);
        // The judgement of ExpectPageAgreesWithPeers, for pages whose
        // render carries a note.
        const vpltest::TRenderResult Mutool = Cache.Peer(vpltest::TRenderPeer::Mutool, File, 1, 72);
        const vpltest::TRenderResult Pdftoppm =
            Cache.Peer(vpltest::TRenderPeer::Pdftoppm, File, 1, 72);
        ASSERT_TRUE(Mutool.Ok() || Pdftoppm.Ok());
        vpltest::TRgbRaster Ours;
        std::string Error;
        ASSERT_TRUE(vpltest::RenderFilePageToPng(File, 1, 72, Ours, Error)) << Error;
        EXPECT_EQ(Error, P.Error);
        const vpltest::TPeerVerdict V = vpltest::JudgeAgainstPeers(Ours, Mutool, Pdftoppm);
        EXPECT_TRUE(V.agrees)
            << "mutool: " << (V.haveMutool ? vpltest::DescribeComparison(V.vsMutool) : Mutool.error)
            << "; pdftoppm: "
            << (V.havePdftoppm ? vpltest::DescribeComparison(V.vsPdftoppm) : Pdftoppm.error);
    }
}

