// Font-pack files: what the reader takes from their bytes, also from packs
// whose lengths lie, and the simple WinAnsi TrueType font written from them.
#include "fonts/FontPacks.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Flate.h"
#include "core/Structure.h"
#include "fonts/Font.h"
#include "tests/fonts/FontStore.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

void PutLE32(std::string& Out, int32_t V) {
    const uint32_t U = uint32_t(V);
    for (int I = 0; I < 4; ++I) Out += char((U >> (8 * I)) & 0xFF);
}

// A pack written field by field; a length left unset is the true one.
struct TPackRecipe {
    std::string Name = "VelmoPackSans";
    std::string Data = std::string("\0\1\0\0 not a real font", 21);
    std::array<int32_t, 12> Metrics = {-10, -200, 900, 800, -12, 700, 750, -210, 950, 450, 65, 67};
    std::vector<int32_t> Widths = {600, 610, 620};
    std::optional<int32_t> NameLength, DataLength, Count;

    std::string Bytes() const {
        std::string B;
        PutLE32(B, NameLength.value_or(int32_t(Name.size())));
        B += Name;
        PutLE32(B, DataLength.value_or(int32_t(Data.size())));
        B += Data;
        for (int32_t M : Metrics) PutLE32(B, M);
        PutLE32(B, Count.value_or(int32_t(Widths.size())));
        for (int32_t W : Widths) PutLE32(B, W);
        return B;
    }
};

std::array<int32_t, 12> MetricsOf(const TFontPack& P) {
    return {P.Llx,    P.Lly,     P.Urx,      P.Ury,      P.ItalicAngle, P.CapHeight,
            P.Ascent, P.Descent, P.MaxWidth, P.AvgWidth, P.FirstChar,   P.LastChar};
}

// A structure numbering its new objects from 1 and keeping them.
struct TPackStore : test::TFontStore {
    std::string Entry(TPDFDictionary* D, std::string_view Key) { return Out(Get(D, Key)); }
};

// A font made from a pack written to a file of the test's folder.
struct TPackFont {
    explicit TPackFont(const TPackRecipe& Recipe, bool Compress = false) {
        File = Dir / "test.fontpack";
        vpltest::WriteFile(File, Recipe.Bytes());
        Font = std::make_unique<TPDFFont>(&Store.S, "F1");
        Font->FCompress = Compress;
        Made = Font->NewPackagedFont(File.u16string());
    }
    vpltest::TempDir Dir;
    std::filesystem::path File;
    TPackStore Store;
    std::unique_ptr<TPDFFont> Font;
    bool Made = false;
};

TEST(FontPacks, ReaderTakesEveryFieldInOrder) {
    const TPackRecipe Recipe;
    const TFontPack P = ReadFontPack(Recipe.Bytes());
    EXPECT_EQ(P.FontName, Recipe.Name);
    EXPECT_EQ(P.FontData, Recipe.Data);
    EXPECT_EQ(MetricsOf(P), Recipe.Metrics);
    EXPECT_EQ(P.Widths, Recipe.Widths);
}

TEST(FontPacks, FontIsAnEmbeddedWinAnsiTrueTypeFont) {
    for (bool Compress : {false, true}) {
        SCOPED_TRACE(Compress ? "compressed" : "plain");
        const TPackRecipe Recipe;
        TPackFont T(Recipe, Compress);
        ASSERT_TRUE(T.Made);
        TPDFFont& F = *T.Font;
        TPackStore& St = T.Store;
        // Program, descriptor, then the font.
        ASSERT_EQ(St.Objects.size(), 3u);
        ASSERT_NE(F.FIndRef, nullptr);
        EXPECT_EQ(F.FIndRef->ObjNum, 3);
        EXPECT_EQ(St.Objects[3], F.FFontDict);

        EXPECT_EQ(TPackStore::Keys(F.FFontDict),
                  (std::vector<std::string>{"Type", "Subtype", "BaseFont", "Encoding", "FirstChar",
                                            "LastChar", "Widths", "FontDescriptor"}));
        EXPECT_EQ(St.Entry(F.FFontDict, "Subtype"), "/TrueType");
        EXPECT_EQ(St.Entry(F.FFontDict, "BaseFont"), "/VelmoPackSans");
        EXPECT_EQ(St.Entry(F.FFontDict, "Encoding"), "/WinAnsiEncoding");
        EXPECT_EQ(St.Entry(F.FFontDict, "FirstChar"), "65");
        EXPECT_EQ(St.Entry(F.FFontDict, "LastChar"), "67");
        EXPECT_EQ(St.Entry(F.FFontDict, "Widths"), "[600 610 620]");

        auto* Desc = ObjAs<TPDFDictionary>(St.Get(F.FFontDict, "FontDescriptor"));
        ASSERT_NE(Desc, nullptr);
        EXPECT_EQ(TPackStore::Keys(Desc),
                  (std::vector<std::string>{"Type", "FontName", "FontBBox", "Flags", "MissingWidth",
                                            "StemV", "ItalicAngle", "CapHeight", "Ascent",
                                            "Descent", "MaxWidth", "AvgWidth", "FontFile2"}));
        EXPECT_EQ(St.Entry(Desc, "FontName"), "/VelmoPackSans");
        EXPECT_EQ(St.Entry(Desc, "FontBBox"), "[-10 -200 900 800]");
        EXPECT_EQ(St.Entry(Desc, "Flags"), "34");
        EXPECT_EQ(St.Entry(Desc, "MissingWidth"), "750");
        EXPECT_EQ(St.Entry(Desc, "StemV"), "0");
        EXPECT_EQ(St.Entry(Desc, "ItalicAngle"), "-12");
        EXPECT_EQ(St.Entry(Desc, "CapHeight"), "700");
        EXPECT_EQ(St.Entry(Desc, "Ascent"), "750");
        EXPECT_EQ(St.Entry(Desc, "Descent"), "-210");
        EXPECT_EQ(St.Entry(Desc, "MaxWidth"), "950");
        EXPECT_EQ(St.Entry(Desc, "AvgWidth"), "450");

        auto* Program = ObjAs<TPDFStream>(St.Get(Desc, "FontFile2"));
        ASSERT_NE(Program, nullptr);
        EXPECT_EQ(St.Entry(Program->FDictionary, "Length1"), "21");
        EXPECT_EQ(St.Entry(Program->FDictionary, "Filter"), Compress ? "/FlateDecode" : "(none)");
        EXPECT_EQ(Program->GetDecodedStream(), Recipe.Data);

        EXPECT_EQ(F.FFontName, "VelmoPackSans");
        EXPECT_EQ(F.FFontType, ftPackaged);
        EXPECT_TRUE(F.FIsEmbedded);
        EXPECT_EQ(F.FAscent, 750);
        EXPECT_EQ(F.FDescent, -210);
        EXPECT_EQ(F.FBound.Left, -10);
        EXPECT_EQ(F.FBound.Bottom, -200);
        EXPECT_EQ(F.FBound.Right, 900);
        EXPECT_EQ(F.FBound.Top, 800);
    }
}

TEST(FontPacks, WidthsAreTheCountGivenWhateverTheCodeRange) {
    struct TCase {
        int32_t FirstChar, LastChar;
    };
    for (const TCase& C : {TCase{65, 67}, TCase{32, 255}, TCase{0, 0}, TCase{70, 60}}) {
        SCOPED_TRACE(std::to_string(C.FirstChar) + " … " + std::to_string(C.LastChar));
        TPackRecipe Recipe;
        Recipe.Metrics[10] = C.FirstChar;
        Recipe.Metrics[11] = C.LastChar;
        TPackFont T(Recipe);
        ASSERT_TRUE(T.Made);
        EXPECT_EQ(T.Store.Entry(T.Font->FFontDict, "Widths"), "[600 610 620]");
        EXPECT_EQ(T.Font->Widths, (TWidthsArray{600, 610, 620}));
        EXPECT_EQ(T.Font->FirstChar, C.FirstChar);
        EXPECT_EQ(T.Font->LastChar, C.LastChar);
    }
}

TEST(FontPacks, TextIsOneWinAnsiBytePerCharacter) {
    TPackFont T{TPackRecipe()};
    ASSERT_TRUE(T.Made);
    // The euro sign and the e acute have WinAnsi codes; a character without
    // one is written as the space.
    EXPECT_EQ(T.Font->GetCharacterCodes(u"A\u20AC\u00E9z\u4E00"), "A\x80\xE9z ");
    EXPECT_EQ(T.Font->FixWideText(u"A\u20AC\u4E00"), u"A\u20AC");
}

TEST(FontPacks, CharWidthOfATakesTheEntryOfItsCode) {
    struct TCase {
        int32_t FirstChar;
        int32_t WidthOfA;
    };
    // Widths 500, 501, 502, … from FirstChar on, LastChar 255.
    for (const TCase& C :
         {TCase{65, 500}, TCase{60, 505}, TCase{32, 533}, TCase{0, 565}, TCase{66, 0}}) {
        SCOPED_TRACE("FirstChar " + std::to_string(C.FirstChar));
        TPackRecipe Recipe;
        Recipe.Metrics[10] = C.FirstChar;
        Recipe.Metrics[11] = 255;
        Recipe.Widths.clear();
        for (int32_t Code = C.FirstChar; Code <= 255; ++Code)
            Recipe.Widths.push_back(500 + Code - C.FirstChar);
        TPackFont T(Recipe);
        ASSERT_TRUE(T.Made);
        EXPECT_EQ(T.Font->CharWidth('A'), C.WidthOfA);
    }
}

// Each length may be negative: nothing is read for it and the fields after
// it are read from where it ends.
TEST(FontPacks, NegativeLengthsReadNothing) {
    {
        TPackRecipe Recipe;
        Recipe.Name.clear();
        Recipe.NameLength = -5;
        const TFontPack P = ReadFontPack(Recipe.Bytes());
        EXPECT_EQ(P.FontName, "");
        EXPECT_EQ(P.FontData, Recipe.Data);
        EXPECT_EQ(MetricsOf(P), Recipe.Metrics);
        EXPECT_EQ(P.Widths, Recipe.Widths);
    }
    {
        TPackRecipe Recipe;
        Recipe.Data.clear();
        Recipe.DataLength = INT32_MIN;
        const TFontPack P = ReadFontPack(Recipe.Bytes());
        EXPECT_EQ(P.FontName, Recipe.Name);
        EXPECT_EQ(P.FontData, "");
        EXPECT_EQ(MetricsOf(P), Recipe.Metrics);
        EXPECT_EQ(P.Widths, Recipe.Widths);
    }
    {
        TPackRecipe Recipe;
        Recipe.Count = -3;
        const TFontPack P = ReadFontPack(Recipe.Bytes());
        EXPECT_EQ(MetricsOf(P), Recipe.Metrics);
        EXPECT_TRUE(P.Widths.empty());
    }
    // The font of such a pack is written with what was read.
    TPackRecipe Recipe;
    Recipe.Count = -1;
    TPackFont T(Recipe);
    ASSERT_TRUE(T.Made);
    EXPECT_EQ(T.Store.Entry(T.Font->FFontDict, "Widths"), "[]");
    EXPECT_EQ(T.Font->CharWidth('A'), 0);
}

// Lengths beyond the end of the file take what is there, and nothing is
// allocated for the rest: every field after them is 0.
TEST(FontPacks, LengthsBeyondTheFileReadWhatItHolds) {
    {
        TPackRecipe Recipe;
        Recipe.NameLength = INT32_MAX;
        const std::string Bytes = Recipe.Bytes();
        const TFontPack P = ReadFontPack(Bytes);
        EXPECT_EQ(P.FontName, Bytes.substr(4));
        EXPECT_EQ(P.FontData, "");
        EXPECT_EQ(MetricsOf(P), (std::array<int32_t, 12>{}));
        EXPECT_TRUE(P.Widths.empty());
    }
    {
        TPackRecipe Recipe;
        Recipe.DataLength = 1 << 30;
        const std::string Bytes = Recipe.Bytes();
        const TFontPack P = ReadFontPack(Bytes);
        EXPECT_EQ(P.FontName, Recipe.Name);
        EXPECT_EQ(P.FontData, Bytes.substr(8 + Recipe.Name.size()));
        EXPECT_LE(P.FontData.capacity(), Bytes.size());
        EXPECT_EQ(MetricsOf(P), (std::array<int32_t, 12>{}));
    }
    {
        TPackRecipe Recipe;
        Recipe.Count = INT32_MAX;
        const std::string Bytes = Recipe.Bytes() + "\x01\x02";  // a width cut short
        const TFontPack P = ReadFontPack(Bytes);
        EXPECT_EQ(MetricsOf(P), Recipe.Metrics);
        EXPECT_EQ(P.Widths, Recipe.Widths);
        EXPECT_LE(P.Widths.capacity(), Bytes.size() / 4);
    }
    // Through the file: the font program is the rest of the file.
    TPackRecipe Recipe;
    Recipe.DataLength = INT32_MAX;
    TPackFont T(Recipe);
    ASSERT_TRUE(T.Made);
    auto* Desc = ObjAs<TPDFDictionary>(T.Store.Get(T.Font->FFontDict, "FontDescriptor"));
    ASSERT_NE(Desc, nullptr);
    auto* Program = ObjAs<TPDFStream>(T.Store.Get(Desc, "FontFile2"));
    ASSERT_NE(Program, nullptr);
    const std::string Bytes = Recipe.Bytes();
    EXPECT_EQ(Program->GetDecodedStream(), Bytes.substr(8 + Recipe.Name.size()));
    EXPECT_EQ(T.Store.Entry(Program->FDictionary, "Length1"),
              std::to_string(Bytes.size() - 8 - Recipe.Name.size()));
    EXPECT_EQ(T.Store.Entry(T.Font->FFontDict, "Widths"), "[]");
}

// Every prefix of a pack reads as the fields it holds whole and zeros after.
TEST(FontPacks, ShortFilesEndWithZeros) {
    const TPackRecipe Recipe;
    const std::string Bytes = Recipe.Bytes();
    const size_t MetricsAt = 8 + Recipe.Name.size() + Recipe.Data.size();
    for (size_t N = 0; N <= Bytes.size(); ++N) {
        const TFontPack P = ReadFontPack(std::string_view(Bytes).substr(0, N));
        const std::array<int32_t, 12> M = MetricsOf(P);
        for (size_t I = 0; I < 12; ++I) {
            const bool Whole = N >= MetricsAt + 4 * (I + 1);
            EXPECT_EQ(M[I], Whole ? Recipe.Metrics[I] : 0) << N << " bytes, metric " << I;
        }
        const size_t WidthsAt = MetricsAt + 52;
        EXPECT_EQ(P.Widths.size(), N >= WidthsAt ? (N - WidthsAt) / 4 : 0) << N << " bytes";
        EXPECT_LE(P.FontName.size() + P.FontData.size(), N);
    }
}

TEST(FontPacks, MissingFileWritesNothing) {
    vpltest::TempDir Dir;
    TPackStore St;
    TPDFFont F(&St.S, "F1");
    EXPECT_FALSE(F.NewPackagedFont((Dir / "no such.fontpack").u16string()));
    // A folder is no file either.
    EXPECT_FALSE(F.NewPackagedFont(Dir.path().u16string()));
    EXPECT_TRUE(St.Objects.empty());
    EXPECT_EQ(F.FFontDict, nullptr);
    EXPECT_EQ(F.FIndRef, nullptr);
    EXPECT_EQ(F.FFontType, ftUnknown);
    EXPECT_FALSE(F.FIsEmbedded);
}

}  // namespace
}  // namespace velmo
