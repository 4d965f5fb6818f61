// The public font methods: their refusals, the answers about the selected
// font, encodings, kerning, the installed family lists and the no-embed list.
#include <gtest/gtest.h>

#include <algorithm>

#include "api/VelmoPDF.h"
#include "content/Painter.h"
#include "document/PageTree.h"

namespace velmo {
namespace {

TPDFPainter* PainterOf(TVelmoPDF& Lib) {
    return dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
}

TEST(ApiFonts, StandardFontIsAddedAndSelected) {
    TVelmoPDF Lib;
    for (int32_t Id : {-1, 14, 99}) EXPECT_EQ(Lib.AddStandardFont(Id), 0) << Id;
    EXPECT_EQ(Lib.FontName(), u"");
    EXPECT_EQ(Lib.FontType(), 0);
    EXPECT_EQ(Lib.GetFontMetrics(1), 0);

    const int32_t Id = Lib.AddStandardFont(4);
    ASSERT_NE(Id, 0);
    EXPECT_EQ(Lib.SelectedFont(), Id);
    EXPECT_EQ(Lib.FontType(), 2);
    EXPECT_EQ(Lib.FontName(), u"Helvetica");
    EXPECT_EQ(Lib.FontReference().substr(0, 9), u"VelmoPDFF");
    EXPECT_EQ(Lib.FontReference().size(), 17u);
    EXPECT_GT(Lib.GetFontObjectNumber(), 0);
    EXPECT_EQ(Lib.FontSize(), 0);
    EXPECT_EQ(Lib.GetFontIsEmbedded(), 0);
    EXPECT_EQ(Lib.GetFontIsSubsetted(), 0);
    EXPECT_EQ(Lib.GetFontFlags(1), 0);  // no descriptor
    EXPECT_EQ(Lib.SaveFontToFile(u"/tmp/never-written.ttf"), 0);
    ASSERT_NE(PainterOf(Lib), nullptr);
    EXPECT_EQ(PainterOf(Lib)->FTextSize, 12);
    const std::u16string Ref = Lib.FontReference();
    EXPECT_EQ(PainterOf(Lib)->FontLine, "/" + std::string(Ref.begin(), Ref.end()) + " 12 Tf");
    EXPECT_EQ(Lib.GetFontMetrics(1), 718);
    EXPECT_EQ(Lib.GetFontMetrics(2), -207);
    EXPECT_EQ(Lib.GetFontMetrics(5), 511);
    EXPECT_EQ(Lib.GetFontMetrics(7), 0);
    EXPECT_EQ(Lib.CharWidth(160), 278);
    EXPECT_EQ(Lib.CharWidth('A'), 667);
}

TEST(ApiFonts, FontIDsAndSelection) {
    TVelmoPDF Lib;
    const int32_t A = Lib.AddStandardFont(0);
    const int32_t B = Lib.AddStandardFont(12);
    EXPECT_EQ(Lib.FontCount(), 2);
    EXPECT_EQ(Lib.GetFontID(0), 0);
    EXPECT_EQ(Lib.GetFontID(3), 0);
    EXPECT_EQ(Lib.GetFontID(1), A);
    EXPECT_EQ(Lib.GetFontID(2), B);
    const int32_t First = Lib.SelectedDocument();
    Lib.NewDocument();
    const int32_t C = Lib.AddStandardFont(8);
    Lib.SelectDocument(First);
    EXPECT_EQ(Lib.SelectFont(A), 1);
    EXPECT_EQ(Lib.SelectFont(C), 0);  // a font of another document
    EXPECT_EQ(Lib.SelectedFont(), A);
    // Fonts the engine cannot build yet give 0 and keep the selection.
    EXPECT_EQ(Lib.AddTrueTypeFont(u"Arial", 1), 0);
    EXPECT_EQ(Lib.AddCJKFont(9), 0);
    EXPECT_EQ(Lib.AddCJKFont(0), 0);
    EXPECT_EQ(Lib.AddSubsettedFont(u"Arial", 0, u"abc"), 0);
    EXPECT_EQ(Lib.AddSubsettedFont(u"Arial", 20, u"abc"), 0);
    EXPECT_EQ(Lib.AddTrueTypeSubsettedFont(u"Arial", u"abc", 6), 0);
    EXPECT_EQ(Lib.AddTrueTypeSubsettedFont(u"Arial", u"abc", -1), 0);
    EXPECT_EQ(Lib.AddType1Font(u"/no/such/font.pfb"), 0);
    EXPECT_EQ(Lib.UpdateTrueTypeSubsettedFont(u"xyz"), 0);
    EXPECT_EQ(Lib.SelectedFont(), A);
    EXPECT_EQ(Lib.FontCount(), 2);
    EXPECT_EQ(Lib.CompressFonts(2), 0);
    EXPECT_EQ(Lib.CompressFonts(1), 1);
    EXPECT_EQ(Lib.FSelDoc->FCompressFonts, 1);
}

TEST(ApiFonts, Encodings) {
    TVelmoPDF Lib;
    EXPECT_EQ(Lib.SetFontEncoding(1), 0);  // no font
    EXPECT_EQ(Lib.GetFontEncoding(), 0);
    Lib.AddStandardFont(4);
    EXPECT_EQ(Lib.GetFontEncoding(), 2);
    struct TCase {
        int32_t Set, Result, Get;
    };
    const TCase Cases[] = {{1, 1, 1}, {2, 1, 2},  {4, 1, 3}, {3, 0, 3}, {5, 1, 5},
                           {6, 0, 5}, {-1, 0, 5}, {0, 1, 5}, {2, 1, 2}};
    for (const TCase& C : Cases) {
        EXPECT_EQ(Lib.SetFontEncoding(C.Set), C.Result) << C.Set;
        EXPECT_EQ(Lib.GetFontEncoding(), C.Get) << C.Set;
    }

    const std::u16string WinAnsi = Lib.GetUnicodeCharactersFromEncoding(2);
    ASSERT_EQ(WinAnsi.size(), 216u);
    EXPECT_EQ(WinAnsi[0], u' ');
    EXPECT_TRUE(std::is_sorted(WinAnsi.begin(), WinAnsi.end()));
    EXPECT_NE(WinAnsi.find(u'\u20AC'), std::u16string::npos);
    EXPECT_EQ(Lib.GetUnicodeCharactersFromEncoding(1), u"");
    EXPECT_EQ(Lib.GetUnicodeCharactersFromEncoding(0), u"");
}

TEST(ApiFonts, WidthsAndKerning) {
    TVelmoPDF Lib;
    EXPECT_EQ(Lib.SetKerning(u"AV", -50), 0);  // no font
    Lib.AddStandardFont(4);
    EXPECT_EQ(Lib.SetCharWidth(300, 5), 0);
    EXPECT_EQ(Lib.SetCharWidth(23, 5), 0);
    EXPECT_EQ(Lib.SetCharWidth('A', 700), 1);
    EXPECT_EQ(Lib.CharWidth('A'), 700);

    EXPECT_EQ(Lib.FontHasKerning(), 0);
    for (const char16_t* Bad : {u"", u"A", u"AVA"}) {
        EXPECT_EQ(Lib.GetKerning(Bad), 0);
        EXPECT_EQ(Lib.SetKerning(Bad, 10), 0);
    }
    EXPECT_EQ(Lib.SetKerning(u"AV", -50), 1);
    EXPECT_EQ(Lib.GetKerning(u"AV"), -50);
    EXPECT_EQ(Lib.GetKerning(u"\u0141V"), 0);
    EXPECT_EQ(Lib.FontHasKerning(), 1);

    EXPECT_EQ(Lib.UseKerning(3), 0);
    EXPECT_EQ(Lib.UseKerning(1), 1);
    EXPECT_TRUE(PainterOf(Lib)->FUseKerning);
    EXPECT_EQ(Lib.UseKerning(2), 1);
    EXPECT_FALSE(PainterOf(Lib)->FUseKerning);
    EXPECT_EQ(Lib.FKernSupport, 2);
}

TEST(ApiFonts, InstalledFamilyLists) {
    struct TCase {
        std::vector<std::u16string> Names;
        int32_t Options;
        std::u16string Joined;
    };
    const TCase Cases[] = {
        {{u"Arial", u"Times"}, 0, u"\"Arial\",\"Times\""},
        {{u"A\"B", u"C\\D"}, 0, u"\"A\\\"B\",\"C\\\\D\""},
        {{u"\\\""}, 0, u"\"\\\\\\\"\""},
        {{u"Arial", u"Times"}, 1, u"Arial\r\nTimes\r\n"},
        {{u"Arial"}, 2, u""},
        {{}, 0, u""},
    };
    for (const TCase& C : Cases) EXPECT_EQ(JoinInstalledFontNames(C.Names, C.Options), C.Joined);

    TVelmoPDF Lib;
    EXPECT_EQ(Lib.GetInstalledFontsByCharset(0, 0), u"");
    EXPECT_EQ(Lib.GetInstalledFontsByCharset(20, 0), u"");
    EXPECT_EQ(Lib.GetInstalledFontsByCodePage(12345, 0), u"");
    const std::u16string All = Lib.GetInstalledFontsByCharset(1, 1);
    EXPECT_EQ(Lib.GetInstalledFontsByCodePage(1252, 1), All);
    EXPECT_EQ(Lib.GetInstalledFontsByCodePage(0, 1), All);
    EXPECT_NE(All.find(u"Arial\r\n"), std::u16string::npos);
}

TEST(ApiFonts, NoEmbedList) {
    TVelmoPDF Lib;
    EXPECT_EQ(Lib.NoEmbedFontListAdd(u"Arial"), 1);
    EXPECT_EQ(Lib.NoEmbedFontListAdd(u"ARIAL"), 0);
    EXPECT_EQ(Lib.NoEmbedFontListAdd(u"Times"), 1);
    EXPECT_EQ(Lib.NoEmbedFontListCount(), 2);
    EXPECT_EQ(Lib.NoEmbedFontListGet(0), u"");
    EXPECT_EQ(Lib.NoEmbedFontListGet(3), u"");
    EXPECT_EQ(Lib.NoEmbedFontListGet(2), u"Times");
    EXPECT_EQ(Lib.NoEmbedFontListRemoveName(u"arial"), 1);
    EXPECT_EQ(Lib.NoEmbedFontListRemoveName(u"arial"), 0);
    EXPECT_EQ(Lib.NoEmbedFontListRemoveIndex(2), 0);
    EXPECT_EQ(Lib.NoEmbedFontListRemoveIndex(1), 1);
    EXPECT_EQ(Lib.NoEmbedFontListCount(), 0);
    Lib.NoEmbedFontListAdd(u"X");
    EXPECT_EQ(Lib.NoEmbedFontListRemoveAll(), 1);
    EXPECT_EQ(Lib.NoEmbedFontListCount(), 0);
}

}  // namespace
}  // namespace velmo
