// Scripts and page labels through the public class: the triggers and
// styles it accepts, the JavaScript mode, and what a saved document reads
// back.
#include <gtest/gtest.h>

#include <string>

#include "api/VelmoPDFImpl.h"
#include "document/Document.h"

namespace velmo {
namespace {

TEST(OutlinesApi, PageScriptTriggersAreExact) {
    TVelmoPDFImpl Lib;
    struct Case {
        const char16_t* Trigger;
        int32_t Result;
    };
    const Case Cases[] = {{u"O", 1}, {u"C", 1}, {u"o", 0}, {u"c", 0}, {u"", 0}, {u"OC", 0}, {u"WC", 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Trigger, C.Trigger + std::char_traits<char16_t>::length(C.Trigger)));
        const std::u16string Js = u"page(" + std::u16string(C.Trigger) + u");";
        EXPECT_EQ(Lib.PageJavaScriptAction(C.Trigger, Js), C.Result);
        EXPECT_EQ(Lib.GetPageJavaScript(C.Trigger), C.Result ? Js : u"");
    }
    EXPECT_EQ(Lib.GetPageJavaScript(u"o"), u"");
}

TEST(OutlinesApi, DocumentScriptTriggersAreExact) {
    TVelmoPDFImpl Lib;
    for (const char16_t* T : {u"WC", u"WS", u"DS", u"WP", u"DP"}) {
        const std::u16string Js = u"doc(" + std::u16string(T) + u");";
        EXPECT_EQ(Lib.DocJavaScriptAction(T, Js), 1);
        EXPECT_EQ(Lib.GetDocJavaScript(T), Js);
    }
    EXPECT_EQ(Lib.DocJavaScriptAction(u"WC", u"again();"), 1);
    EXPECT_EQ(Lib.GetDocJavaScript(u"WC"), u"again();");
    EXPECT_EQ(Lib.GetDocJavaScript(u"DS"), u"doc(DS);");
    for (const char16_t* T : {u"wc", u"O", u"", u"WCX", u"PO"}) {
        EXPECT_EQ(Lib.DocJavaScriptAction(T, u"x"), 0);
        EXPECT_EQ(Lib.GetDocJavaScript(T), u"");
    }
}

TEST(OutlinesApi, JavaScriptModeAndPackages) {
    TVelmoPDFImpl Lib;
    struct Case {
        int32_t Mode;
        TPDFStorageMode Stored;
    };
    const Case Cases[] = {{0, smString}, {1, smStream}, {2, smCompressedStream},
                          {7, smString}, {-1, smString}, {3, smString}};
    for (const auto& C : Cases) {
        Lib.FSelDoc->FJavaScriptMode = smStream;
        EXPECT_EQ(Lib.SetJavaScriptMode(C.Mode), 1);
        EXPECT_EQ(Lib.FSelDoc->FJavaScriptMode, C.Stored) << C.Mode;
    }

    EXPECT_EQ(Lib.AddGlobalJavaScript(u"", u"x"), 0);
    EXPECT_EQ(Lib.RemoveGlobalJavaScript(u""), 0);
    EXPECT_EQ(Lib.GlobalJavaScriptCount(), 0);
    EXPECT_EQ(Lib.AddGlobalJavaScript(u"lib", u"function f() {}"), 1);
    EXPECT_EQ(Lib.AddGlobalJavaScript(u"init", u"f();"), 1);
    EXPECT_EQ(Lib.GlobalJavaScriptCount(), 2);
    EXPECT_EQ(Lib.GlobalJavaScriptPackageName(1), u"init");
    EXPECT_EQ(Lib.GlobalJavaScriptPackageName(2), u"lib");
    EXPECT_EQ(Lib.GetGlobalJavaScript(u"lib"), u"function f() {}");
    EXPECT_EQ(Lib.RemoveGlobalJavaScript(u"lib"), 1);
    EXPECT_EQ(Lib.RemoveGlobalJavaScript(u"lib"), 0);
    EXPECT_EQ(Lib.GlobalJavaScriptCount(), 1);
}

TEST(OutlinesApi, ScriptsSurviveSaveAndLoad) {
    TVelmoPDFImpl Lib;
    Lib.SetJavaScriptMode(2);
    const std::u16string Cyrillic = u"\u043f\u0430\u043a\u0435\u0442";
    ASSERT_EQ(Lib.SetOpenActionJavaScript(u"open();"), 1);
    ASSERT_EQ(Lib.DocJavaScriptAction(u"WP", u"print();"), 1);
    ASSERT_EQ(Lib.PageJavaScriptAction(u"C", u"close();"), 1);
    ASSERT_EQ(Lib.AddGlobalJavaScript(Cyrillic, u"cyr();"), 1);
    const std::string Saved = Lib.SaveToString();
    ASSERT_FALSE(Saved.empty());
    ASSERT_NE(Lib.LoadFromString(Saved, u""), 0);
    EXPECT_EQ(Lib.GetOpenActionJavaScript(), u"open();");
    EXPECT_EQ(Lib.GetDocJavaScript(u"WP"), u"print();");
    ASSERT_EQ(Lib.SelectPage(1), 1);
    EXPECT_EQ(Lib.GetPageJavaScript(u"C"), u"close();");
    EXPECT_EQ(Lib.GlobalJavaScriptPackageName(1), Cyrillic);
    EXPECT_EQ(Lib.GetGlobalJavaScript(Cyrillic), u"cyr();");
}

TEST(DocumentProperties, PageLabelStyles) {
    TVelmoPDFImpl Lib;
    EXPECT_EQ(Lib.AddPageLabels(1, 6, 0, u""), 0);
    EXPECT_EQ(Lib.AddPageLabels(1, -1, 0, u""), 0);
    EXPECT_EQ(Lib.GetPageLabel(1), u"1");  // nothing was written
    // One range per style, two pages each.
    for (int32_t Style = 0; Style <= 5; ++Style)
        EXPECT_EQ(Lib.AddPageLabels(2 * Style + 1, Style, Style == 1 ? 0 : 3, u"p-"), 1);
    const char16_t* Expected[] = {u"p-",    u"p-",    u"p-1",  u"p-2",  u"p-III", u"p-IV",
                                  u"p-iii", u"p-iv", u"p-C",  u"p-D",  u"p-c",   u"p-d"};
    for (int32_t Page = 1; Page <= 12; ++Page) EXPECT_EQ(Lib.GetPageLabel(Page), Expected[Page - 1]);
    EXPECT_EQ(Lib.ClearPageLabels(), 1);
    EXPECT_EQ(Lib.GetPageLabel(7), u"7");
}

}  // namespace
}  // namespace velmo
