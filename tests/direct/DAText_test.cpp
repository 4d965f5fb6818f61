// Text of pages of direct-access files: every extraction option against the
// in-memory document's text of the same page, option 1 read as option 2,
// text blocks, the caller's funnel, encrypted files, pages without content,
// the scratch structure of a call gone after it, also when it fails, and
// optional content the default view hides, left out of text and renders as
// the in-memory document leaves it out, hostile layer arrays included.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <velmopdf/VelmoPDF.h>
#include "direct/SmartDocument.h"
#include "direct/SmartReader.h"
#include "render/RenderServices.h"
#include "render/TextFunnelBase.h"
#include "tests/direct/DALinkFiles.h"
#include "tests/direct/DAPageFiles.h"
#include "tests/direct/DATextFiles.h"
#include "tests/support/EngineServices.h"

namespace velmo {
namespace {

using datest::BothModes;
using datest::DAOpened;

bool Has(const std::u16string& Text, std::u16string_view Part) {
    return Text.find(Part) != std::u16string::npos;
}

// Every option the two modes share gives the same text as the page tree:
// the simple extractor for 0 and 2, the funnel's CSV, lines and raw text
// for 3 to 8. Page 2's crop box is not its media box, which only the laid
// out lines (7) may show differently; its two streams and referenced
// resources, and page 3's inherited resources, are read like the tree's.
TEST(DAText, EveryOptionGivesThePageTreesText) {
    BothModes M(datest::TextPages());
    ASSERT_NE(M.Handle, 0);
    for (int32_t Page = 1; Page <= 3; ++Page) {
        ASSERT_EQ(M.Lib.SelectPage(Page), 1);
        for (int32_t Option : {0, 2, 3, 4, 5, 6, 7, 8}) {
            if (Page == 2 && Option == 7) continue;
            SCOPED_TRACE("page " + std::to_string(Page) + " option " + std::to_string(Option));
            const std::u16string Direct = M.Lib.DAExtractPageText(M.Handle, M.Page(Page), Option);
            EXPECT_EQ(Direct, M.Lib.GetPageText(Option));
            EXPECT_FALSE(Direct.empty());
        }
    }
    const std::u16string Raw = M.Lib.DAExtractPageText(M.Handle, M.Page(1), 8);
    EXPECT_TRUE(Has(Raw, u"Hello direct")) << std::string(Raw.begin(), Raw.end());
    EXPECT_TRUE(Has(Raw, u"blue words here"));
    EXPECT_TRUE(Has(M.Lib.DAExtractPageText(M.Handle, M.Page(2), 0), u"two streams"));
    EXPECT_TRUE(Has(M.Lib.DAExtractPageText(M.Handle, M.Page(3), 8), u"inherited resources"));
}

// Option 1 is option 2 in this mode (the page tree reads it as 0).
TEST(DAText, OptionOneGivesOptionTwosText) {
    BothModes M(datest::TextPages());
    const int32_t P = M.Page(1);
    const std::u16string Two = M.Lib.DAExtractPageText(M.Handle, P, 2);
    ASSERT_FALSE(Two.empty());
    EXPECT_EQ(M.Lib.DAExtractPageText(M.Handle, P, 1), Two);
    ASSERT_EQ(M.Lib.SelectPage(1), 1);
    EXPECT_EQ(M.Lib.GetPageText(2), Two);
    EXPECT_NE(M.Lib.DAExtractPageText(M.Handle, P, 0), Two);
}

// A page without content, and a page ID of no page, give nothing.
TEST(DAText, PageWithoutContentGivesNothing) {
    BothModes M(datest::TextPages());
    const int32_t Empty = M.Page(4);
    ASSERT_NE(Empty, 0);
    for (int32_t Option : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})
        EXPECT_TRUE(M.Lib.DAExtractPageText(M.Handle, Empty, Option).empty()) << Option;
    EXPECT_EQ(M.Lib.DAExtractPageTextBlocks(M.Handle, Empty, 3), 0);
    EXPECT_TRUE(M.Lib.DAExtractPageText(M.Handle, 12345, 8).empty());
}

// Text blocks for options 3 and 4 only; split words give more blocks.
TEST(DAText, TextBlocksOfOptionsThreeAndFour) {
    BothModes M(datest::TextPages());
    const int32_t P = M.Page(1);
    const int32_t Whole = M.Lib.DAExtractPageTextBlocks(M.Handle, P, 3);
    ASSERT_NE(Whole, 0);
    ASSERT_EQ(M.Lib.DAGetTextBlockCount(Whole), 2);
    EXPECT_EQ(M.Lib.DAGetTextBlockText(Whole, 1), u"Hello direct");
    EXPECT_NEAR(M.Lib.DAGetTextBlockFontSize(Whole, 1), 24, 1e-9);
    EXPECT_EQ(M.Lib.DAGetTextBlockColorType(Whole, 2), 3);
    EXPECT_NEAR(M.Lib.DAGetTextBlockColor(Whole, 2, 3), 1.0, 1e-9);
    const int32_t Words = M.Lib.DAExtractPageTextBlocks(M.Handle, P, 4);
    ASSERT_NE(Words, 0);
    EXPECT_EQ(M.Lib.DAGetTextBlockCount(Words), 5);
    EXPECT_EQ(M.Lib.DAExtractPageTextBlocks(M.Handle, P, 5), 0);
    EXPECT_EQ(M.Lib.DAReleaseTextBlocks(Whole), 1);
    EXPECT_EQ(M.Lib.DAGetTextBlockCount(Whole), 0);
}

// The library's extraction options reach the funnel: an area keeps the
// text inside it, and option 7 lays out lines whatever the options say.
TEST(DAText, ExtractionOptionsReachTheFunnel) {
    BothModes M(datest::TextPages());
    const int32_t P = M.Page(1);
    ASSERT_EQ(M.Lib.DASetTextExtractionArea(0, 792, 612, 150), 1);
    const std::u16string Top = M.Lib.DAExtractPageText(M.Handle, P, 8);
    EXPECT_TRUE(Has(Top, u"Hello direct"));
    EXPECT_FALSE(Has(Top, u"blue words"));
    ASSERT_EQ(M.Lib.DASetTextExtractionArea(0, 0, 0, 0), 2);
    EXPECT_TRUE(Has(M.Lib.DAExtractPageText(M.Handle, P, 8), u"blue words"));
    const std::u16string Lines = M.Lib.DAExtractPageText(M.Handle, P, 7);
    EXPECT_TRUE(Has(Lines, u"Hello direct")) << std::string(Lines.begin(), Lines.end());
}

// The text of an encrypted file is the plain file's, and the cached
// streams keep their stored (enciphered) form.
TEST(DAText, EncryptedFileGivesThePlainText) {
    const std::string Plain = datest::TextPages();
    for (TSmartPDFEncryptionStrength Strength : {ssStd, ss128Bit, ssAES128Bit, ssAES256BitAcroX}) {
        SCOPED_TRACE(int(Strength));
        DAOpened E(datest::Encrypted(Plain, Strength), u"user");
        DAOpened D(Plain);
        ASSERT_EQ(E.Info->Encrypted(), spEncrypted);
        for (int32_t Page : {1, 2, 3}) {
            const std::string Stored = E->GetEncodedPageContents(E->FindPage(Page), nullptr);
            for (int32_t Option : {0, 3, 8}) {
                const std::u16string Text = E->ExtractPageText(E->FindPage(Page), Option, {});
                EXPECT_FALSE(Text.empty()) << Page << " " << Option;
                EXPECT_EQ(Text, D->ExtractPageText(D->FindPage(Page), Option, {}))
                    << Page << " " << Option;
            }
            EXPECT_EQ(E->GetEncodedPageContents(E->FindPage(Page), nullptr), Stored);
        }
        EXPECT_TRUE(Has(E->ExtractPageText(E->FindPage(2), 8, {}), u"two streams"));
    }
}

// The caller's funnel takes the page's text with its own settings.
TEST(DAText, CallersFunnelIsFed) {
    DAOpened O(datest::TextPages());
    std::unique_ptr<TPDFTextFunnelBase> Funnel = NewTextFunnel(vpltest::RenderServices().get());
    Funnel->SetPageSize(612, 792);
    O->ExtractPageTextToFunnel(O->FindPage(1), Funnel.get());
    EXPECT_TRUE(Has(Funnel->GetRawText(), u"blue words here"));
    O->ExtractPageTextToFunnel(nullptr, Funnel.get());
    O->ExtractPageTextToFunnel(O->FindPage(1), nullptr);
}

// The scratch structure of a call is gone when the call ends, also when
// the call fails part way.
TEST(DAText, ScratchStructureGoneAfterEveryCall) {
    auto Render = std::make_shared<TPDFRenderServices>(*vpltest::RenderServices());
    const std::unique_ptr<TPDFEngineServices> Services = vpltest::MakeEngineServices(Render);
    DAOpened O(datest::TextPages(), u"", Services.get());
    TPDFIndRef* Page = O->FindPage(1);
    auto Scratch = [&] { return O->FindTempObject(Page); };
    EXPECT_FALSE(O->ExtractPageText(Page, 0, {}).empty());
    EXPECT_EQ(Scratch(), nullptr);
    EXPECT_FALSE(O->ExtractPageText(Page, 8, {}).empty());
    EXPECT_EQ(Scratch(), nullptr);
    EXPECT_NE(O->GetPageTextList(Page, 3, {}), nullptr);
    EXPECT_EQ(Scratch(), nullptr);

    // A funnel that cannot be made stops the call with an exception.
    TPDFTextFunnelFactory Saved = Render->NewTextFunnel;
    bool Called = false;
    Render->NewTextFunnel = [&]() -> std::unique_ptr<TPDFTextFunnelBase> {
        Called = true;
        throw std::runtime_error("no funnel");
    };
    EXPECT_THROW(O->ExtractPageText(Page, 8, {}), std::runtime_error);
    EXPECT_THROW(O->GetPageImages(Page), std::runtime_error);
    Render->NewTextFunnel = Saved;
    EXPECT_TRUE(Called);
    EXPECT_EQ(Scratch(), nullptr);
    EXPECT_FALSE(O->ExtractPageText(Page, 8, {}).empty());
}

// A page with text and a red square in group 6, text in group 5 and a
// blue square drawn by a form XObject tied to group 6; D is the default
// configuration of /OCProperties (object 7, with /OCGs [5 0 R 6 0 R]).
// Object 10 is there for D to refer to.
std::string LayeredPage(const std::string& D, const std::string& Ten = "[6 0 R]") {
    using datest::StreamBody;
    return datest::ClassicFile({
        "<< /Type /Catalog /Pages 2 0 R /OCProperties 7 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 8 0 R >> "
        "/Properties << /Seen 5 0 R /Unseen 6 0 R >> /XObject << /X 9 0 R >> >> >>",
        StreamBody("",
                   "/OC /Seen BDC BT /F1 12 Tf 20 170 Td (shown words) Tj ET EMC "
                   "/OC /Unseen BDC 1 0 0 rg 20 20 60 60 re f "
                   "BT /F1 12 Tf 20 120 Td (layered words) Tj ET EMC /X Do"),
        "<< /Type /OCG /Name (Seen) >>",
        "<< /Type /OCG /Name (Unseen) >>",
        "<< /OCGs [5 0 R 6 0 R] /D " + D + " >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /OC 6 0 R",
                   "0 0 1 rg 120 20 60 60 re f"),
        Ten,
    });
}

// Direct access shows what the in-memory document's default view shows:
// text of every option and the rendered pixels agree, and a group that the
// configuration turns off loses its text and its drawing in both.
TEST(DAText, HiddenLayersAsTheInMemoryDocumentHidesThem) {
    const struct {
        const char* Name;
        std::string D;
        bool Hidden;
    } Cases[] = {
        {"off", "<< /OFF [6 0 R] >>", true},
        {"off array by reference", "<< /OFF 10 0 R >>", true},
        {"base state off", "<< /BaseState /OFF /ON [5 0 R] >>", true},
        {"other generation off", "<< /OFF [6 1 R] >>", false},
        {"view auto state shows it by name",
         "<< /OFF [6 0 R] /AS [<< /Event /View /Category [/View] /OCGs [6 0 R] >>] >>", false},
        {"no configuration", "null", false},
    };
    std::string HiddenRender, ShownRender;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        BothModes M(LayeredPage(C.D));
        ASSERT_NE(M.Handle, 0);
        ASSERT_EQ(M.Lib.SelectPage(1), 1);
        for (int32_t Option : {0, 2, 3, 4, 5, 6, 7, 8}) {
            SCOPED_TRACE("option " + std::to_string(Option));
            const std::u16string Direct = M.Lib.DAExtractPageText(M.Handle, M.Page(1), Option);
            EXPECT_EQ(Direct, M.Lib.GetPageText(Option));
            // Options 4 and 6 give a word at a time.
            EXPECT_TRUE(Has(Direct, u"shown"));
            EXPECT_EQ(Has(Direct, u"layered"), !C.Hidden);
        }
        const int32_t Blocks = M.Lib.DAExtractPageTextBlocks(M.Handle, M.Page(1), 3);
        ASSERT_NE(Blocks, 0);
        EXPECT_EQ(M.Lib.DAGetTextBlockCount(Blocks), C.Hidden ? 1 : 2);
        const std::string Png = M.Lib.DARenderPageToString(M.Handle, M.Page(1), 5, 36);
        ASSERT_FALSE(Png.empty());
        EXPECT_TRUE(Png == M.Lib.RenderPageToString(36, 1, 5)) << "the two renders differ";
        (C.Hidden ? HiddenRender : ShownRender) = Png;
    }
    // The squares are what the two views draw differently.
    EXPECT_FALSE(HiddenRender == ShownRender) << "the hidden squares are drawn";
}

// Hostile layer arrays cost a bounded amount of work: a configuration whose
// arrays run to hundreds of thousands of entries, refer to themselves or
// name groups that are no dictionaries gives a capped list, and the page
// still reads as the in-memory document reads it.
TEST(DAText, HostileLayerArraysStayCheap) {
    std::string Many;
    for (int I = 0; I < 400000; ++I) Many += "6 0 R ";
    const struct {
        const char* Name;
        std::string D;
        std::string Ten;
    } Cases[] = {
        {"huge off and auto state arrays",
         "<< /OFF [" + Many + "] /AS [<< /Event /View /OCGs [" + Many + "] >>] >>", "[6 0 R]"},
        {"arrays that hold themselves", "<< /OFF 10 0 R /ON 10 0 R /AS 10 0 R >>",
         "[10 0 R 6 0 R << /Event /View /OCGs 10 0 R >>]"},
        {"configuration is a reference loop", "10 0 R", "10 0 R"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string File = LayeredPage(C.D, C.Ten);
        BothModes M(File);
        ASSERT_NE(M.Handle, 0);
        ASSERT_EQ(M.Lib.SelectPage(1), 1);
        EXPECT_EQ(M.Lib.DAExtractPageText(M.Handle, M.Page(1), 8), M.Lib.GetPageText(8));
        DAOpened O(File);
        EXPECT_LE(O->GetViewOCGList().size(), size_t(kMaxOCGViewElements));
    }
}

}  // namespace
}  // namespace velmo
