#include <gtest/gtest.h>

#include <string>

#include "core/Glyphs.h"
#include "core/StringList.h"
#include "platform/fonts/FontResources.h"
#include "tests/fonts/SfntWriter.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace {

std::string NamedFont(const std::u16string& Family) {
    auto [Glyf, Loca] = test::GlyfLoca({test::SimpleGlyph({{{0, 0}, {500, 0}, {500, 700}}})});
    test::TSfntWriter W;
    W.AddTable("head", test::HeadTable(1000));
    W.AddTable("maxp", test::MaxpTable(1));
    W.AddTable("loca", Loca);
    W.AddTable("glyf", Glyf);
    W.AddTable("hhea", test::HheaTable(1));
    W.AddTable("hmtx", test::HmtxTable({500}));
    W.AddTable("name", test::NameTable({{3, 1, 0x0409, 1, Family}}));
    return W.Build();
}

bool Has(const TVelmoPDFStringList* List, const std::string& Name) {
    for (int i = 0; i < List->Count(); ++i)
        if (List->Get(i) == Name) return true;
    return false;
}

std::vector<std::string> Names(const TVelmoPDFStringList* List) {
    std::vector<std::string> Out;
    for (int i = 0; i < List->Count(); ++i) Out.push_back(List->Get(i));
    return Out;
}

TEST(AddedFontFamilies, ListsFollowAddedFilesAndEarlierListsStayValid) {
    vpltest::TempDir Dir;
    const auto Path = Dir / "added.ttf";
    vpltest::WriteFile(Path, NamedFont(u"Velmo Listed Face"));
    const std::string S = Path.string();
    const std::u16string File(S.begin(), S.end());

    TVelmoPDFStringList* Before = GetFontFamiliesByCharset(1);
    const std::vector<std::string> BeforeNames = Names(Before);
    ASSERT_FALSE(Has(Before, "Velmo Listed Face"));

    ASSERT_EQ(platform::AddFontResourceW(File.c_str()), 1);
    TVelmoPDFStringList* While = GetFontFamiliesByCharset(1);
    EXPECT_NE(While, Before);
    EXPECT_TRUE(Has(While, "Velmo Listed Face"));
    EXPECT_EQ(GetFontFamiliesByCharset(1), While) << "kept while nothing changes";
    EXPECT_EQ(While->Count(), Before->Count() + 1);
    // The list handed out before is neither freed nor changed.
    EXPECT_EQ(Names(Before), BeforeNames);

    ASSERT_TRUE(platform::RemoveFontResourceW(File.c_str()));
    TVelmoPDFStringList* After = GetFontFamiliesByCharset(1);
    EXPECT_FALSE(Has(After, "Velmo Listed Face"));
    EXPECT_EQ(Names(After), BeforeNames);
    EXPECT_TRUE(Has(While, "Velmo Listed Face")) << "still readable";

    // Adding and taking back again and again makes no new lists.
    for (int Round = 0; Round < 3; ++Round) {
        ASSERT_EQ(platform::AddFontResourceW(File.c_str()), 1);
        EXPECT_EQ(GetFontFamiliesByCharset(1), While);
        ASSERT_TRUE(platform::RemoveFontResourceW(File.c_str()));
        EXPECT_EQ(GetFontFamiliesByCharset(1), After);
    }
}

}  // namespace
}  // namespace velmo
