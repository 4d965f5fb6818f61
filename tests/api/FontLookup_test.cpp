// Finding the faces of the fonts a document does not embed: pages in the
// standard fonts (their common aliases and the narrow sans too) and in
// embedded fonts draw without asking fontconfig at all; a page in another
// font loads fontconfig's configuration once and asks once per answer, for
// documents rendered one after another and on several threads alike. Each
// check runs in a new run of the test program, which has asked nothing yet.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/fonts/CatalogConfig.h"
#include "tests/document/PdfBuilder.h"
#include "tests/fonts/SfntWriter.h"
#include "tests/platform/MappedLibraries.h"
#include "velmopdf/VelmoPDF.h"

namespace velmo {
namespace {

// A small TrueType face with glyphs for A and B, to embed.
std::string EmbeddedFace() {
    return test::TwoGlyphFace(u"Embedded Sample");
}

// A font dictionary without a program: Subtype and BaseFont.
std::string Unembedded(const std::string& Subtype, const std::string& BaseFont) {
    return "<< /Type /Font /Subtype /" + Subtype + " /BaseFont /" + BaseFont + " >>";
}

// A one-page document with a line of text in each font (font dictionaries
// as objects 10 on), and, with Embed, a line in an embedded TrueType font.
std::string PageInFonts(const std::vector<std::string>& Fonts, bool Embed) {
    vpltest::PdfBuilder B;
    std::string Resources, Content;
    const size_t Count = Fonts.size() + (Embed ? 1 : 0);
    for (size_t I = 0; I < Count; ++I) {
        const std::string Name = "F" + std::to_string(I);
        Resources += "/" + Name + " " + std::to_string(10 + I) + " 0 R ";
        Content += "BT /" + Name + " 14 Tf 40 " + std::to_string(760 - 18 * int(I)) +
                   " Td (AB abc) Tj ET\n";
    }
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    B.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 792] /Resources << /Font << " +
                 Resources + ">> >> /Contents 4 0 R >>");
    B.Stream(4, "", Content);
    for (size_t I = 0; I < Fonts.size(); ++I) B.Obj(int(10 + I), Fonts[I]);
    if (Embed) {
        B.Obj(int(10 + Fonts.size()),
              "<< /Type /Font /Subtype /TrueType /BaseFont /EmbeddedSample /FirstChar 65 "
              "/LastChar 66 /Widths [400 500] /FontDescriptor 8 0 R >>");
        B.Obj(8,
              "<< /Type /FontDescriptor /FontName /EmbeddedSample /Flags 32 /FontBBox [0 0 600 "
              "700] /ItalicAngle 0 /Ascent 700 /Descent 0 /CapHeight 700 /StemV 80 /FontFile2 9 "
              "0 R >>");
        const std::string Face = EmbeddedFace();
        B.Stream(9, "/Length1 " + std::to_string(Face.size()), Face);
    }
    B.StartXRef(B.Table("/Root 1 0 R"));
    return B.data;
}

// The page rendered as a bitmap by a public object of its own; empty when
// the document does not load or the render fails.
std::string Render(const std::string& Pdf) {
    TVelmoPDF Lib;
    if (Lib.LoadFromString(Pdf, u"") != 1) return {};
    return Lib.RenderPageToString(72, 1, kRenderBMP);
}

std::string Use(const platform::TFontconfigUse& U) {
    return "loaded " + std::to_string(U.Loaded) + ", " + std::to_string(U.Queries) + " queries";
}

TEST(FontLookup, StandardAndEmbeddedFontsNeverAskFontconfig) {
    vpltest::InNewProcess([] {
        std::vector<std::string> Fonts;
        for (const char* Name :
             {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic", "Helvetica",
              "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Courier",
              "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "Symbol", "ZapfDingbats",
              "Helvetica-Narrow", "Helvetica-Narrow-BoldOblique"})
            Fonts.push_back(Unembedded("Type1", Name));
        // The names documents give the same faces, as TrueType fonts.
        for (const char* Name : {"ArialMT", "Arial,BoldItalic", "TimesNewRomanPSMT",
                                 "CourierNewPS-BoldMT", "ABCDEF+Arial-ItalicMT"})
            Fonts.push_back(Unembedded("TrueType", Name));
        const std::string Blank = Render(PageInFonts({}, false));
        const std::string Page = Render(PageInFonts(Fonts, true));
        std::string Failures;
        if (Blank.empty() || Page.empty()) Failures += "a page did not render\n";
        if (Page == Blank) Failures += "the text drew nothing\n";
        const platform::TFontconfigUse U = platform::FontconfigUse();
        if (U.Loaded || U.Queries != 0) Failures += "fontconfig was asked: " + Use(U) + "\n";
        return Failures;
    });
}

TEST(FontLookup, OtherFontsLoadFontconfigOnceAndKeepItsAnswers) {
    vpltest::InNewProcess([] {
        std::string Failures;
        const std::string Verdana = PageInFonts(
            {Unembedded("TrueType", "Verdana"), Unembedded("Type1", "Helvetica")}, false);
        const std::string First = Render(Verdana);
        const platform::TFontconfigUse After = platform::FontconfigUse();
        if (First.empty()) Failures += "the page did not render\n";
        if (!After.Loaded || After.Queries == 0)
            Failures +=
                "a font that is not built in was found without fontconfig: " + Use(After) + "\n";
        // Another document with the same font: answered from what was kept.
        if (Render(Verdana) != First) Failures += "a second render differs\n";
        if (platform::FontconfigUse().Queries != After.Queries)
            Failures += "the same font was looked up again: " + Use(After) + " then " +
                        Use(platform::FontconfigUse()) + "\n";
        // Documents on four threads at once, each with fonts not asked for
        // before: every thread draws what one thread alone draws.
        const std::string Mixed =
            PageInFonts({Unembedded("TrueType", "Georgia"), Unembedded("TrueType", "Tahoma,Bold"),
                         Unembedded("Type1", "Palatino-Roman"), Unembedded("TrueType", "Verdana")},
                        false);
        std::vector<std::string> Out(4);
        std::vector<std::thread> Threads;
        for (std::string& O : Out) Threads.emplace_back([&O, &Mixed] { O = Render(Mixed); });
        for (std::thread& T : Threads) T.join();
        const uint64_t Queries = platform::FontconfigUse().Queries;
        const std::string Alone = Render(Mixed);
        if (Alone.empty()) Failures += "the page of other fonts did not render\n";
        for (const std::string& O : Out)
            if (O != Alone) Failures += "a thread drew the page differently\n";
        if (platform::FontconfigUse().Queries != Queries)
            Failures += "fonts found on the threads were looked up again\n";
        return Failures;
    });
}

}  // namespace
}  // namespace velmo
