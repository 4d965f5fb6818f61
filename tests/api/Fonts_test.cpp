// The public font methods: their refusals, the answers about the selected
// font, encodings, kerning, the installed family lists and the no-embed list.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "document/PageTree.h"
#include "fonts/Font.h"
#include "platform/fonts/FontResources.h"
#include "tests/document/PdfBuilder.h"
#include "tests/fonts/SfntWriter.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

TPDFPainter* PainterOf(TVelmoPDFImpl& Lib) {
    return dynamic_cast<TPDFPainter*>(Lib.FSelDoc->PageTree()->Painter());
}

TEST(ApiFonts, StandardFontIsAddedAndSelected) {
    TVelmoPDFImpl Lib;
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
    // A new standard font carries the ascent and descent of its metrics row
    // and no internal leading: 718 + 207 - 0.
    EXPECT_EQ(Lib.GetFontMetrics(3), 0);
    EXPECT_EQ(Lib.GetFontMetrics(5), 925);
    EXPECT_EQ(Lib.GetFontMetrics(7), 0);
    EXPECT_EQ(Lib.CharWidth(160), 278);
    EXPECT_EQ(Lib.CharWidth('A'), 667);
}

TEST(ApiFonts, FontIDsAndSelection) {
    TVelmoPDFImpl Lib;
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
    // Fonts the engine cannot build give 0 and keep the selection.
    EXPECT_EQ(Lib.AddTrueTypeFontFromFile(u"/no/such/font.ttf"), 0);
    EXPECT_EQ(Lib.AddOpenTypeFontFromFile(u"/no/such/font.otf", 0), 0);
    EXPECT_EQ(Lib.AddOpenTypeFontFromFile(u"/no/such/font.otf", 1), 0);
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

// A small TrueType face of one family: glyphs for A and B.
std::string FaceOfFamily(const std::u16string& Family) {
    return test::TwoGlyphFace(Family);
}

TEST(ApiFonts, FontFileWinsOverAnInstalledFamilyOfItsName) {
    // A file whose family an installed font also has: the file is what the
    // font embeds, and the family is gone from the lists afterwards.
    vpltest::TempDir Dir;
    const std::string Data = FaceOfFamily(u"Liberation Sans");
    const auto Path = Dir / "own.ttf";
    vpltest::WriteFile(Path, Data);
    const std::string P = Path.string();
    TVelmoPDFImpl Lib;
    const std::string Folder = Dir.path().string() + "/";
    Lib.FTempPath = std::u16string(Folder.begin(), Folder.end());
    const int32_t Id = Lib.AddTrueTypeFontFromFile(std::u16string(P.begin(), P.end()));
    ASSERT_NE(Id, 0);
    EXPECT_EQ(Lib.SelectedFont(), Id);
    EXPECT_EQ(Lib.GetFontIsEmbedded(), 1);
    auto* F = dynamic_cast<TPDFFont*>(Lib.FSelDoc->Font(0));
    ASSERT_NE(F, nullptr);
    auto* Desc = ObjAs<TPDFDictionary>(
        ObjAs<TPDFIndRef>(F->FFontDict->FindValueByKeyName("FontDescriptor", false))->Obj());
    ASSERT_NE(Desc, nullptr);
    auto* Program =
        ObjAs<TPDFStream>(ObjAs<TPDFIndRef>(Desc->FindValueByKeyName("FontFile2", false))->Obj());
    ASSERT_NE(Program, nullptr);
    EXPECT_EQ(Program->GetDecodedStream(), Data);
    EXPECT_EQ(F->CharWidth(u'B'), 600);
    // The description file is gone and the file is no longer added.
    std::vector<std::string> Left;
    for (const auto& E : std::filesystem::directory_iterator(Dir.path()))
        Left.push_back(E.path().filename().string());
    EXPECT_EQ(Left, (std::vector<std::string>{"own.ttf"}));
    EXPECT_TRUE(platform::AddedFontFamilies("").empty());
}

TEST(ApiFonts, Encodings) {
    TVelmoPDFImpl Lib;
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
    TVelmoPDFImpl Lib;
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

    TVelmoPDFImpl Lib;
    EXPECT_EQ(Lib.GetInstalledFontsByCharset(0, 0), u"");
    EXPECT_EQ(Lib.GetInstalledFontsByCharset(20, 0), u"");
    EXPECT_EQ(Lib.GetInstalledFontsByCodePage(12345, 0), u"");
    const std::u16string All = Lib.GetInstalledFontsByCharset(1, 1);
    EXPECT_EQ(Lib.GetInstalledFontsByCodePage(1252, 1), All);
    EXPECT_EQ(Lib.GetInstalledFontsByCodePage(0, 1), All);
    EXPECT_NE(All.find(u"Arial\r\n"), std::u16string::npos);
}

// Two pages; the first uses a simple TrueType font with an embedded program
// (5, descriptor 7, program 8), a composite font (6 over 10) and a Times
// font without descriptor (9); the second has no resources.
std::string FontFile() {
    vpltest::PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    b.Obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] "
          "/Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 9 0 R >> >> >>");
    b.Obj(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    b.Obj(5,
          "<< /Type /Font /Subtype /TrueType /BaseFont /ArialMT /FirstChar 32 /LastChar 33 "
          "/Widths [278 278] /FontDescriptor 7 0 R >>");
    b.Obj(6,
          "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H "
          "/DescendantFonts [10 0 R] >>");
    b.Obj(7,
          "<< /Type /FontDescriptor /FontName /ArialMT /FontFamily (Arial) /Flags 32 "
          "/Ascent 905 /Descent -212 /FontFile2 8 0 R >>");
    b.Stream(8, "/Length1 4", "abcd");
    b.Obj(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    b.Obj(10, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /W [1 [500]] >>");
    b.StartXRef(b.Table("/Size 11 /Root 1 0 R"));
    return b.data;
}

// The IDs of the document's fonts by their font names.
std::map<std::u16string, int32_t> FontsByName(TVelmoPDFImpl& Lib) {
    std::map<std::u16string, int32_t> Ids;
    for (int32_t I = 1; I <= Lib.FontCount(); ++I) {
        const int32_t Id = Lib.GetFontID(I);
        EXPECT_EQ(Lib.SelectFont(Id), 1);
        Ids[Lib.FontName()] = Id;
    }
    return Ids;
}

TEST(ApiFonts, FindFontsOfALoadedFile) {
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.LoadFromString(FontFile(), u""), 1);
    EXPECT_EQ(Lib.FontCount(), 0);
    // 5, 9 and 10 are kept; the composite font 6 is counted only.
    EXPECT_EQ(Lib.FindFonts(), 4);
    EXPECT_EQ(Lib.FontCount(), 3);
    // A second search meets the composite font alone.
    EXPECT_EQ(Lib.FindFonts(), 1);
    EXPECT_EQ(Lib.FontCount(), 3);

    const auto Ids = FontsByName(Lib);
    ASSERT_EQ(Ids.size(), 3u);
    ASSERT_TRUE(Ids.count(u"ArialMT"));
    ASSERT_TRUE(Ids.count(u"Times-Roman"));
    ASSERT_TRUE(Ids.count(u"Foo"));  // the descendant, read on its own
    ASSERT_EQ(Lib.SelectFont(Ids.at(u"Foo")), 1);
    EXPECT_EQ(Lib.GetFontObjectNumber(), 10);
    EXPECT_EQ(Lib.FontType(), 10);  // CID TrueType
    EXPECT_EQ(Lib.CharWidth(1), 500);
    ASSERT_EQ(Lib.SelectFont(Ids.at(u"ArialMT")), 1);
    EXPECT_EQ(Lib.GetFontObjectNumber(), 5);
    EXPECT_EQ(Lib.FontType(), 3);  // TrueType, referenced
    EXPECT_EQ(Lib.FontFamily(), u"Arial");
    EXPECT_EQ(Lib.GetFontIsEmbedded(), 1);
    EXPECT_EQ(Lib.CharWidth(33), 278);
    EXPECT_EQ(Lib.GetFontMetrics(1), 905);
    EXPECT_EQ(Lib.GetFontMetrics(2), -212);
    ASSERT_EQ(Lib.SelectFont(Ids.at(u"Times-Roman")), 1);
    EXPECT_EQ(Lib.GetFontObjectNumber(), 9);
    EXPECT_EQ(Lib.FontType(), 2);  // a standard font by its name
    EXPECT_EQ(Lib.FontFamily(), u"");
    EXPECT_EQ(Lib.CharWidth('A'), 722);
    EXPECT_EQ(Lib.GetFontIsEmbedded(), 0);

    // A new font has no family either.
    Lib.AddStandardFont(4);
    EXPECT_EQ(Lib.FontFamily(), u"");
    // A document without fonts finds none.
    TVelmoPDFImpl Empty;
    EXPECT_EQ(Empty.FindFonts(), 0);
    EXPECT_EQ(Empty.FontFamily(), u"");
}

TEST(ApiFonts, SetFontFlagsWritesTheDescriptor) {
    TVelmoPDFImpl Lib;
    EXPECT_EQ(Lib.SetFontFlags(1, 1, 1, 1, 1, 1, 1, 1), 0);  // no font
    ASSERT_EQ(Lib.LoadFromString(FontFile(), u""), 1);
    Lib.FindFonts();
    const auto Ids = FontsByName(Lib);
    ASSERT_EQ(Lib.SelectFont(Ids.at(u"ArialMT")), 1);
    EXPECT_EQ(Lib.GetFontFlags(3), 0);  // /Flags 32: not symbolic
    // Fixed, Symbolic, Italic, ForceBold: 1 + 4 + 64 + 262144, no Nonsymbolic.
    EXPECT_EQ(Lib.SetFontFlags(1, 0, 1, 0, 1, 0, 0, 7), 1);
    const int32_t Expected[9] = {0, 1, 0, 1, 0, 1, 0, 0, 1};
    for (int32_t Id = 0; Id <= 8; ++Id) EXPECT_EQ(Lib.GetFontFlags(Id), Expected[Id]) << Id;
    EXPECT_EQ(Lib.GetFontFlags(9), 0);

    // The descriptor keeps the value through a save.
    TVelmoPDFImpl Again;
    ASSERT_EQ(Again.LoadFromString(Lib.SaveToString(), u""), 1);
    Again.FindFonts();
    const auto Saved = FontsByName(Again);
    ASSERT_TRUE(Saved.count(u"ArialMT"));
    ASSERT_EQ(Again.SelectFont(Saved.at(u"ArialMT")), 1);
    for (int32_t Id = 0; Id <= 8; ++Id) EXPECT_EQ(Again.GetFontFlags(Id), Expected[Id]) << Id;
    // All clear: Nonsymbolic alone, which no flag ID asks for.
    EXPECT_EQ(Again.SetFontFlags(0, 0, 0, 0, 0, 0, 0, 0), 1);
    for (int32_t Id = 1; Id <= 8; ++Id) EXPECT_EQ(Again.GetFontFlags(Id), 0) << Id;

    // A font without a descriptor takes the call and stays without flags.
    ASSERT_EQ(Lib.SelectFont(Ids.at(u"Times-Roman")), 1);
    EXPECT_EQ(Lib.SetFontFlags(1, 1, 1, 1, 1, 1, 1, 1), 1);
    for (int32_t Id = 1; Id <= 8; ++Id) EXPECT_EQ(Lib.GetFontFlags(Id), 0) << Id;
}

TEST(ApiFonts, ReplaceFontsBySaving) {
    struct TCase {
        int32_t Options;
        std::u16string Arial;  // the name font 5 has afterwards
        int32_t ArialType, ArialEmbedded;
    };
    const TCase Cases[] = {
        {0, u"Helvetica", 2, 0},  // a standard font in its place
        {10, u"ArialMT", 3, 0},   // the same TrueType font, its program gone
        {11, u"ArialMT", 3, 1},   // no such option: nothing changes
    };
    for (const TCase& C : Cases) {
        TVelmoPDFImpl Lib;
        ASSERT_EQ(Lib.LoadFromString(FontFile(), u""), 1);
        EXPECT_EQ(Lib.ReplaceFonts(C.Options), 1) << C.Options;
        TVelmoPDFImpl Again;
        ASSERT_EQ(Again.LoadFromString(Lib.SaveToString(), u""), 1) << C.Options;
        EXPECT_EQ(Again.FindFonts(), 4) << C.Options;
        const auto Ids = FontsByName(Again);
        ASSERT_TRUE(Ids.count(C.Arial)) << C.Options;
        ASSERT_EQ(Again.SelectFont(Ids.at(C.Arial)), 1);
        EXPECT_EQ(Again.FontType(), C.ArialType) << C.Options;
        EXPECT_EQ(Again.GetFontIsEmbedded(), C.ArialEmbedded) << C.Options;
        if (C.Options == 0) {
            EXPECT_EQ(Again.CharWidth('A'), 667);
        }
        // The standard font and the composite font stay as they were.
        ASSERT_TRUE(Ids.count(u"Times-Roman")) << C.Options;
        ASSERT_TRUE(Ids.count(u"Foo")) << C.Options;
        ASSERT_EQ(Again.SelectFont(Ids.at(u"Foo")), 1);
        EXPECT_EQ(Again.FontType(), 10) << C.Options;  // CID TrueType
    }
    TVelmoPDFImpl Blank;
    EXPECT_EQ(Blank.ReplaceFonts(0), 1);
}

TEST(ApiFonts, FontResourcesOfPages) {
    TVelmoPDFImpl Lib;
    ASSERT_EQ(Lib.LoadFromString(FontFile(), u""), 1);
    EXPECT_EQ(Lib.HasFontResources(), 1);
    EXPECT_EQ(Lib.PageHasFontResources(1), 1);
    EXPECT_EQ(Lib.PageHasFontResources(2), 0);
    EXPECT_EQ(Lib.PageHasFontResources(3), 0);  // no such page

    // A new document gains font resources on the page a font is selected on,
    // and on each new page, where the selected font is selected again.
    TVelmoPDFImpl New;
    EXPECT_EQ(New.HasFontResources(), 0);
    ASSERT_EQ(New.NewPage(), 2);
    EXPECT_EQ(New.PageHasFontResources(2), 0);
    ASSERT_NE(New.AddStandardFont(8), 0);
    EXPECT_EQ(New.HasFontResources(), 1);
    EXPECT_EQ(New.PageHasFontResources(1), 0);
    EXPECT_EQ(New.PageHasFontResources(2), 1);
    ASSERT_EQ(New.NewPage(), 3);
    EXPECT_EQ(New.PageHasFontResources(3), 1);
}

// A font whose subset constructor records what it is given and stands in
// as Helvetica, so the public method's side can be seen.
struct TSubsetCall {
    std::string Name;
    int32_t Charset;
    std::u16string Chars;
};

class TSubsetRecorder : public TPDFFont {
public:
    TSubsetRecorder(TPDFStructure* S, std::string_view Name, std::vector<TSubsetCall>* Log)
        : TPDFFont(S, Name), FLog(Log) {}
    bool NewSubsettedFont(std::string_view FontName, int32_t CharSet,
                          std::u16string_view SubsetChars, bool Scaled) override {
        FLog->push_back({std::string(FontName), CharSet, std::u16string(SubsetChars)});
        NewStandardFont("Helvetica", 5);
        return true;
    }

private:
    std::vector<TSubsetCall>* FLog;
};

TEST(ApiFonts, SubsetCharactersAreDistinctAndAtMost255) {
    TVelmoPDFImpl Lib;
    std::vector<TSubsetCall> Calls;
    // The object's documents make recording fonts.
    Lib.FServices->NewFont = [&Calls](TPDFStructure* S, std::string_view Name) {
        return std::unique_ptr<TPDFFontBase>(std::make_unique<TSubsetRecorder>(S, Name, &Calls));
    };

    std::u16string Many, First255;
    for (char16_t C = 0x100; C < 0x100 + 300; ++C) Many += C;
    First255 = Many.substr(0, 255);
    // 255 distinct characters, one of them again, then a new one.
    const std::u16string Late = First255 + u"\u0100\u4E00";
    struct TCase {
        std::u16string Chars;
        int32_t Index, Charset;
        std::u16string Given;
    };
    const TCase Cases[] = {
        {Many, 1, 0, First255},
        {Late, 3, 2, First255},
        {u"abcabcd", 4, 128, u"abcd"},
        {u"\u00e9a\u00e9", 19, 186, u"\u00e9a"},
        {u"", 18, 77, u""},
    };
    for (const TCase& C : Cases) {
        Calls.clear();
        const int32_t Id = Lib.AddSubsettedFont(u"Arial", C.Index, C.Chars);
        EXPECT_NE(Id, 0) << C.Index;
        EXPECT_EQ(Lib.SelectedFont(), Id);
        ASSERT_EQ(Calls.size(), 1u) << C.Index;
        EXPECT_EQ(Calls[0].Name, "Arial");
        EXPECT_EQ(Calls[0].Charset, C.Charset) << C.Index;
        EXPECT_EQ(Calls[0].Chars, C.Given) << C.Index;
    }
    // Character set indexes outside 1 to 19 make no font.
    Calls.clear();
    EXPECT_EQ(Lib.AddSubsettedFont(u"Arial", 0, u"abc"), 0);
    EXPECT_EQ(Lib.AddSubsettedFont(u"Arial", 20, u"abc"), 0);
    EXPECT_TRUE(Calls.empty());
}

TEST(ApiFonts, NoEmbedList) {
    TVelmoPDFImpl Lib;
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
