// Everything a viewer navigates by, made through the public class and read
// back by the peer tools and by the library itself: a three-level outline
// with every kind of target, styles, colours and closed items; named
// destinations; page labels; package, document, page and open-action
// scripts; page mode, layout, viewer preferences, the PDF/A output intent
// and custom information keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "core/Unicode.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/QpdfPageLabels.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace navigation_oracle {

using vpltest::JsonValue;

std::string U8(const std::u16string& S) { return velmo::WideToUTF8(S); }

constexpr int32_t kPages = 8;

// The outline as built: titles in pre-order with their depth.
struct OutlineItem {
    int depth;
    std::u16string title;
};
const std::vector<OutlineItem> kOutline = {
    {0, u"Chapter 1"},  {1, u"Section 1.1"}, {2, u"Fit width"}, {2, u"Rectangle"},
    {1, u"Appendix by name"}, {0, u"Links"},  {1, u"Web"},       {1, u"Launch"},
    {1, u"Remote"},     {2, u"Script"},      {0, u"\u0413\u043B\u0430\u0432\u0430 3"},
};

// Labels: i … iii, 1 … 2, App-A … App-B, 40.
const std::vector<std::string> kLabels = {"i", "ii", "iii", "1", "2", "App-A", "App-B", "40"};

const std::vector<std::pair<std::u16string, std::u16string>> kPackages = {
    {u"pkgOne", u"function one() { return 1; }"},
    {u"pkgTwo", u"function two() { return 2; }"},
};
// Document triggers with the heading pdfinfo gives each.
const std::vector<std::tuple<std::u16string, std::string, std::u16string>> kDocScripts = {
    {u"WC", "Before Close Document", u"console.println('close');"},
    {u"WS", "Before Save Document", u"console.println('will save');"},
    {u"DS", "After Save Document", u"console.println('saved');"},
    {u"WP", "Before Print Document", u"console.println('will print');"},
    {u"DP", "After Print Document", u"console.println('printed');"},
};
constexpr int32_t kScriptPage = 3;
const std::u16string kPageOpen = u"console.println('page open');";
const std::u16string kPageClose = u"console.println('page close');";
const std::u16string kOpenAction = u"console.println('document open');";
const std::vector<std::pair<std::u16string, int32_t>> kNamedDests = {{u"intro", 2},
                                                                     {u"appendix", 6}};
const std::vector<std::pair<std::u16string, std::u16string>> kCustom = {{u"Reviewer", u"Ann Example"},
                                                                        {u"Batch", u"42"}};

void Build(velmo::TVelmoPDF& L) {
    ASSERT_EQ(L.NewPages(kPages - 1), kPages);
    ASSERT_EQ(L.PageCount(), kPages);

    // Named destinations first: an outline item refers to one.
    const int32_t Intro = L.NewDestination(2, 0, 1, 20, 100, 0, 0);
    const int32_t Appendix = L.NewDestination(6, 0, 2, 0, 0, 0, 0);
    ASSERT_NE(Intro, 0);
    ASSERT_NE(Appendix, 0);
    ASSERT_EQ(L.NewNamedDestination(u"intro", Intro), 1);
    ASSERT_EQ(L.NewNamedDestination(u"appendix", Appendix), 1);

    const int32_t C1 = L.NewOutline(0, kOutline[0].title, 1, 50);  // XYZ
    ASSERT_NE(C1, 0);
    ASSERT_EQ(L.SetOutlineStyle(C1, 0, 1), 1);
    ASSERT_EQ(L.SetOutlineColor(C1, 1, 0, 0), 1);
    const int32_t S11 = L.NewStaticOutline(C1, kOutline[1].title);
    ASSERT_EQ(L.SetOutlineDestinationFull(S11, 2, 0, 2, 0, 0, 0, 0), 1);  // Fit
    const int32_t S111 = L.NewStaticOutline(S11, kOutline[2].title);
    ASSERT_EQ(L.SetOutlineDestinationFull(S111, 3, 0, 3, 0, 200, 0, 0), 1);  // FitH
    ASSERT_EQ(L.SetOutlineStyle(S111, 1, 1), 1);
    const int32_t S112 = L.NewStaticOutline(S11, kOutline[3].title);
    ASSERT_EQ(L.SetOutlineDestinationFull(S112, 4, 0, 5, 50, 100, 300, 400), 1);  // FitR
    ASSERT_EQ(L.CloseOutline(S11), 1);
    const int32_t S12 = L.NewStaticOutline(C1, kOutline[4].title);
    ASSERT_EQ(L.SetOutlineNamedDestination(S12, u"appendix"), 1);

    const int32_t C2 = L.NewStaticOutline(0, kOutline[5].title);
    ASSERT_EQ(L.SetOutlineStyle(C2, 1, 0), 1);
    ASSERT_EQ(L.SetOutlineColor(C2, 0, 0.5, 1), 1);
    const int32_t Web = L.NewStaticOutline(C2, kOutline[6].title);
    ASSERT_EQ(L.SetOutlineWebLink(Web, u"https://example.com/guide"), 1);
    const int32_t Launch = L.NewStaticOutline(C2, kOutline[7].title);
    ASSERT_EQ(L.SetOutlineOpenFile(Launch, u"readme.txt"), 1);
    const int32_t Remote = L.NewStaticOutline(C2, kOutline[8].title);
    ASSERT_EQ(L.SetOutlineRemoteDestination(Remote, u"other.pdf", 3, 0, 2, 0, 0, 0, 0, 1), 1);
    const int32_t Script = L.NewStaticOutline(Remote, kOutline[9].title);
    ASSERT_EQ(L.SetOutlineJavaScript(Script, u"app.alert('outline');"), 1);
    ASSERT_EQ(L.CloseOutline(C2), 1);

    const int32_t C3 = L.NewOutline(0, kOutline[10].title, 8, 0);
    ASSERT_NE(C3, 0);
    ASSERT_EQ(L.OutlineCount(), static_cast<int32_t>(kOutline.size()));

    // Roman, decimal, prefixed letters, decimal from 40.
    ASSERT_EQ(L.AddPageLabels(1, 3, 1, u""), 1);
    ASSERT_EQ(L.AddPageLabels(4, 1, 1, u""), 1);
    ASSERT_EQ(L.AddPageLabels(6, 4, 1, u"App-"), 1);
    ASSERT_EQ(L.AddPageLabels(8, 1, 40, u""), 1);

    for (const auto& [Name, Js] : kPackages) ASSERT_EQ(L.AddGlobalJavaScript(Name, Js), 1);
    for (const auto& [Trigger, Heading, Js] : kDocScripts)
        ASSERT_EQ(L.DocJavaScriptAction(Trigger, Js), 1) << Heading;
    ASSERT_EQ(L.SelectPage(kScriptPage), 1);
    ASSERT_EQ(L.PageJavaScriptAction(u"O", kPageOpen), 1);
    ASSERT_EQ(L.PageJavaScriptAction(u"C", kPageClose), 1);
    ASSERT_EQ(L.SelectPage(1), 1);
    ASSERT_EQ(L.SetOpenActionJavaScript(kOpenAction), 1);

    ASSERT_EQ(L.SetPageMode(1), 1);    // outlines shown
    ASSERT_EQ(L.SetPageLayout(1), 1);  // one column
    ASSERT_EQ(L.SetViewerPreferences(1, 1), 1);   // HideToolbar
    ASSERT_EQ(L.SetViewerPreferences(6, 1), 1);   // DisplayDocTitle
    ASSERT_EQ(L.SetViewerPreferences(8, 1), 1);   // Direction R2L
    ASSERT_EQ(L.SetViewerPreferences(16, 3), 1);  // NumCopies
    ASSERT_EQ(L.SetPDFAMode(2), 1);
    for (const auto& [Key, Value] : kCustom) ASSERT_EQ(L.SetCustomInformation(Key, Value), 1);
}

// What the library reads of everything Build made, one line a fact, so
// that two documents compare as text.
std::vector<std::string> Describe(velmo::TVelmoPDF& L) {
    std::vector<std::string> D;
    D.push_back("outline items " + std::to_string(L.OutlineCount()));
    for (int32_t I = 1; I <= L.OutlineCount(); ++I) {
        const int32_t Id = L.GetOutlineID(I);
        char Colour[64];
        std::snprintf(Colour, sizeof Colour, "%.3f %.3f %.3f", L.GetOutlineColor(Id, 1),
                      L.GetOutlineColor(Id, 2), L.GetOutlineColor(Id, 3));
        int Depth = 0;
        for (int32_t P = L.GetParentOutline(Id); P != 0 && Depth < 10; P = L.GetParentOutline(P))
            ++Depth;
        const int32_t Dest = L.GetOutlineDest(Id);
        const int32_t Action = L.GetOutlineActionID(Id);
        std::string Line = std::to_string(Depth) + " " + U8(L.OutlineTitle(Id)) + " style " +
                           std::to_string(L.GetOutlineStyle(Id)) + " colour " + Colour + " page " +
                           std::to_string(L.GetOutlinePage(Id));
        if (Dest != 0) {
            Line += " dest type " + std::to_string(L.GetDestType(Dest)) + " name '" +
                    U8(L.GetDestName(Dest)) + "'";
            for (int32_t K = 1; K <= 5; ++K) Line += " " + std::to_string(L.GetDestValue(Dest, K));
        }
        if (Action != 0)
            Line += " action " + U8(L.GetActionType(Action)) + " url '" + U8(L.GetOutlineWebLink(Id)) +
                    "' file '" + U8(L.GetOutlineOpenFile(Id)) + "' js '" +
                    U8(L.GetOutlineJavaScript(Id)) + "'";
        D.push_back(Line);
    }
    for (int32_t P = 1; P <= L.PageCount(); ++P)
        D.push_back("label " + std::to_string(P) + " " + U8(L.GetPageLabel(P)));
    for (const auto& [Name, Page] : kNamedDests) {
        const int32_t Dest = L.GetNamedDestination(Name);
        D.push_back("named " + U8(Name) + " page " + std::to_string(L.GetDestPage(Dest)) + " type " +
                    std::to_string(L.GetDestType(Dest)));
    }
    D.push_back("packages " + std::to_string(L.GlobalJavaScriptCount()));
    for (int32_t I = 1; I <= L.GlobalJavaScriptCount(); ++I) {
        const std::u16string Name = L.GlobalJavaScriptPackageName(I);
        D.push_back("package " + U8(Name) + ": " + U8(L.GetGlobalJavaScript(Name)));
    }
    for (const auto& [Trigger, Heading, Js] : kDocScripts)
        D.push_back("doc " + U8(Trigger) + ": " + U8(L.GetDocJavaScript(Trigger)));
    L.SelectPage(kScriptPage);
    D.push_back("page O: " + U8(L.GetPageJavaScript(u"O")));
    D.push_back("page C: " + U8(L.GetPageJavaScript(u"C")));
    L.SelectPage(1);
    D.push_back("open: " + U8(L.GetOpenActionJavaScript()));
    D.push_back("mode " + std::to_string(L.GetPageMode()) + " layout " +
                std::to_string(L.GetPageLayout()));
    for (int32_t O = 1; O <= 16; ++O)
        D.push_back("viewer " + std::to_string(O) + " " + std::to_string(L.GetViewerPreferences(O)));
    for (const auto& [Key, Value] : kCustom)
        D.push_back("custom " + U8(Key) + " " + U8(L.GetCustomInformation(Key)));
    return D;
}

// The value of a `qpdf --json` (version 2) object: "N G R" resolved
// through the object list, anything else as it is.
const JsonValue* Resolve(const JsonValue& Objects, const JsonValue* V) {
    if (V == nullptr || !V->IsString() || V->text.size() < 5 ||
        V->text.compare(V->text.size() - 2, 2, " R") != 0)
        return V;
    const JsonValue* O = Objects.Get("obj:" + V->text);
    return O ? O->Get("value") : nullptr;
}

// Lines of Text.
std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> Out;
    size_t At = 0;
    while (At < Text.size()) {
        size_t Nl = Text.find('\n', At);
        if (Nl == std::string::npos) Nl = Text.size();
        Out.push_back(Text.substr(At, Nl - At));
        At = Nl + 1;
    }
    return Out;
}

// The text pdfinfo -js prints after Heading up to the next blank line.
std::string ScriptAfter(const std::string& Out, const std::string& Heading) {
    const size_t At = Out.find(Heading + ":\n");
    if (At == std::string::npos) return "<missing>";
    const size_t Start = At + Heading.size() + 2;
    size_t End = Out.find("\n\n", Start);
    if (End == std::string::npos) End = Out.size();
    std::string S = Out.substr(Start, End - Start);
    while (!S.empty() && S.back() == '\n') S.pop_back();
    return S;
}

}  // namespace navigation_oracle

TEST(oracle, navigation_roundtrip) {
    using namespace navigation_oracle;
    for (const char* Tool : {"qpdf", "mutool", "pdfinfo"}) VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir Dir;
    const fs::path File = Dir / "navigation.pdf";
    std::vector<std::string> Made;
    std::vector<int32_t> OutlinePages, OutlineObjects;
    {
        velmo::TVelmoPDF L;
        Build(L);
        if (HasFatalFailure()) return;
        Made = Describe(L);
        for (int32_t I = 1; I <= L.OutlineCount(); ++I) {
            OutlinePages.push_back(L.GetOutlinePage(L.GetOutlineID(I)));
            OutlineObjects.push_back(L.GetOutlineObjectNumber(L.GetOutlineID(I)));
        }
        std::vector<std::string> Labels;
        for (int32_t P = 1; P <= L.PageCount(); ++P) Labels.push_back(U8(L.GetPageLabel(P)));
        EXPECT_EQ(Labels, kLabels);
        ASSERT_EQ(L.SaveToFile(vpltest::Wide(File)), 1);
    }

    // qpdf --check: clean.
    {
        const vpltest::CommandResult R = vpltest::RunCommand({"qpdf", "--check", File.string()}, 60);
        EXPECT_EQ(R.exitCode, 0) << R.out << R.err;
        EXPECT_NE(R.out.find("No syntax or stream encoding errors"), std::string::npos) << R.out;
    }

    // The outline as qpdf lists it: nesting, order, titles, object numbers,
    // the page of every item with one, and the closed items.
    {
        const vpltest::CommandResult R = vpltest::RunCommand(
            {"qpdf", "--json", "--json-key=outlines", "--json-key=pages", "--json-key=pagelabels",
             File.string()},
            60);
        ASSERT_EQ(R.exitCode, 0) << R.err;
        JsonValue Root;
        ASSERT_TRUE(vpltest::ParseJson(R.out, Root));
        const JsonValue* Outlines = Root.Get("outlines");
        ASSERT_TRUE(Outlines && Outlines->IsArray());
        struct Seen {
            int depth;
            std::string title, object, open;
            int page;
        };
        std::vector<Seen> Items;
        std::vector<std::pair<const JsonValue*, int>> Work;
        for (auto It = Outlines->items.rbegin(); It != Outlines->items.rend(); ++It) Work.push_back({&*It, 0});
        while (!Work.empty()) {
            auto [V, Depth] = Work.back();
            Work.pop_back();
            const JsonValue* P = V->Get("destpageposfrom1");
            const JsonValue* Open = V->Get("open");
            Items.push_back({Depth, V->Text("title"), V->Text("object"),
                             Open ? Open->text : "?", P && P->IsNumber() ? int(P->number) : 0});
            if (const JsonValue* K = V->Get("kids"); K && K->IsArray())
                for (auto It = K->items.rbegin(); It != K->items.rend(); ++It)
                    Work.push_back({&*It, Depth + 1});
        }
        ASSERT_EQ(Items.size(), kOutline.size());
        for (size_t I = 0; I < Items.size(); ++I) {
            SCOPED_TRACE(U8(kOutline[I].title));
            EXPECT_EQ(Items[I].depth, kOutline[I].depth);
            EXPECT_EQ(Items[I].title, U8(kOutline[I].title));
            EXPECT_EQ(Items[I].object, std::to_string(OutlineObjects[I]) + " 0 R");
            if (Items[I].page != 0) {
                EXPECT_EQ(Items[I].page, OutlinePages[I]);
            }
        }
        // Every item with a target in this file has its page.
        for (size_t I : {0u, 1u, 2u, 3u, 4u, 10u}) EXPECT_NE(Items[I].page, 0) << Items[I].title;
        EXPECT_EQ(Items[1].open, "false");  // Section 1.1
        EXPECT_EQ(Items[5].open, "false");  // Links
        EXPECT_EQ(Items[0].open, "true");

        // Each page's label dictionary, written out, against ours.
        const JsonValue* Pages = Root.Get("pages");
        ASSERT_TRUE(Pages && Pages->IsArray());
        ASSERT_EQ(Pages->items.size(), kLabels.size());
        for (size_t P = 0; P < kLabels.size(); ++P) {
            const JsonValue* Label = Pages->items[P].Get("label");
            ASSERT_TRUE(Label && Label->IsObject()) << "page " << P + 1;
            bool Ok = false;
            EXPECT_EQ(qpdf_labels::FormatLabel(*Label, Ok), kLabels[P]) << "page " << P + 1;
            EXPECT_TRUE(Ok);
        }
    }

    // mutool lists the titles in order.
    {
        const vpltest::CommandResult R =
            vpltest::RunCommand({"mutool", "show", File.string(), "outline"}, 60);
        EXPECT_EQ(R.exitCode, 0) << R.err;
        size_t At = 0;
        for (const OutlineItem& Item : kOutline) {
            const size_t Found = R.out.find("\"" + U8(Item.title) + "\"", At);
            EXPECT_NE(Found, std::string::npos) << U8(Item.title) << " in\n" << R.out;
            if (Found != std::string::npos) At = Found;
        }
    }

    // pdfinfo -dests: the names with their pages.
    {
        const vpltest::CommandResult R = vpltest::RunCommand({"pdfinfo", "-dests", File.string()}, 60);
        EXPECT_EQ(R.exitCode, 0) << R.err;
        std::map<std::string, int> Listed;
        for (const std::string& Line : Lines(R.out)) {
            const size_t Q = Line.find('"');
            if (Q == std::string::npos || Line.back() != '"') continue;
            Listed[Line.substr(Q + 1, Line.size() - Q - 2)] = std::atoi(Line.c_str());
        }
        std::map<std::string, int> Expected;
        for (const auto& [Name, Page] : kNamedDests) Expected[U8(Name)] = Page;
        EXPECT_EQ(Listed, Expected) << R.out;
    }

    // pdfinfo -js: the packages by name, the document and page scripts.
    {
        const vpltest::CommandResult R = vpltest::RunCommand({"pdfinfo", "-js", File.string()}, 60);
        EXPECT_EQ(R.exitCode, 0) << R.err;
        for (const auto& [Name, Js] : kPackages)
            EXPECT_EQ(ScriptAfter(R.out, "Name Dictionary \"" + U8(Name) + "\""), U8(Js)) << R.out;
        for (const auto& [Trigger, Heading, Js] : kDocScripts)
            EXPECT_EQ(ScriptAfter(R.out, Heading), U8(Js)) << R.out;
        EXPECT_EQ(ScriptAfter(R.out, "Page Open"), U8(kPageOpen)) << R.out;
        EXPECT_EQ(ScriptAfter(R.out, "Page Close"), U8(kPageClose)) << R.out;
    }

    // qpdf's objects: one output intent with its profile; the catalog's
    // page mode, layout and viewer preferences.
    {
        const vpltest::CommandResult R =
            vpltest::RunCommand({"qpdf", "--json=2", "--json-key=qpdf", File.string()}, 60);
        ASSERT_EQ(R.exitCode, 0) << R.err;
        JsonValue Root;
        ASSERT_TRUE(vpltest::ParseJson(R.out, Root));
        const JsonValue* Q = Root.Get("qpdf");
        ASSERT_TRUE(Q && Q->IsArray() && Q->items.size() >= 2);
        const JsonValue& Objects = Q->items[1];
        const JsonValue* Trailer = Objects.Get("trailer");
        ASSERT_TRUE(Trailer && Trailer->Get("value"));
        const JsonValue* Catalog = Resolve(Objects, Trailer->Get("value")->Get("/Root"));
        ASSERT_TRUE(Catalog && Catalog->IsObject());
        const JsonValue* Intents = Resolve(Objects, Catalog->Get("/OutputIntents"));
        ASSERT_TRUE(Intents && Intents->IsArray());
        ASSERT_EQ(Intents->items.size(), 1u);
        const JsonValue* Intent = Resolve(Objects, &Intents->items[0]);
        ASSERT_TRUE(Intent && Intent->IsObject());
        EXPECT_EQ(Intent->Text("/S"), "/GTS_PDFA1");
        const JsonValue* Profile = Intent->Get("/DestOutputProfile");
        ASSERT_TRUE(Profile && Profile->IsString());
        const JsonValue* Stream = Objects.Get("obj:" + Profile->text);
        ASSERT_TRUE(Stream && Stream->Get("stream")) << Profile->text;
        const JsonValue* N = Stream->Get("stream")->Get("dict")->Get("/N");
        ASSERT_TRUE(N && N->IsNumber());
        EXPECT_EQ(N->number, 3);
        // The scripts pdfinfo does not print: the open action's and the
        // outline item's.
        auto ScriptOf = [&](const JsonValue* Action) -> std::string {
            Action = Resolve(Objects, Action);
            if (Action == nullptr || Action->Text("/S") != "/JavaScript") return "<no script action>";
            const JsonValue* Js = Resolve(Objects, Action->Get("/JS"));
            if (Js == nullptr || !Js->IsString() || Js->text.rfind("u:", 0) != 0) return "<no text>";
            return Js->text.substr(2);
        };
        EXPECT_EQ(ScriptOf(Catalog->Get("/OpenAction")), U8(kOpenAction));
        const JsonValue* ScriptItem = Objects.Get("obj:" + std::to_string(OutlineObjects[9]) + " 0 R");
        ASSERT_TRUE(ScriptItem && ScriptItem->Get("value"));
        EXPECT_EQ(ScriptOf(ScriptItem->Get("value")->Get("/A")), "app.alert('outline');");
        EXPECT_EQ(Catalog->Text("/PageMode"), "/UseOutlines");
        EXPECT_EQ(Catalog->Text("/PageLayout"), "/OneColumn");
        const JsonValue* Prefs = Resolve(Objects, Catalog->Get("/ViewerPreferences"));
        ASSERT_TRUE(Prefs && Prefs->IsObject());
        EXPECT_EQ(Prefs->Get("/HideToolbar") ? Prefs->Get("/HideToolbar")->text : "", "true");
        EXPECT_EQ(Prefs->Get("/DisplayDocTitle") ? Prefs->Get("/DisplayDocTitle")->text : "", "true");
        EXPECT_EQ(Prefs->Text("/Direction"), "/R2L");
        EXPECT_EQ(Prefs->Get("/NumCopies") ? Prefs->Get("/NumCopies")->text : "", "3");
    }

    // pdfinfo -custom: the custom information keys.
    {
        const vpltest::CommandResult R =
            vpltest::RunCommand({"pdfinfo", "-custom", File.string()}, 60);
        EXPECT_EQ(R.exitCode, 0) << R.err;
        std::map<std::string, std::string> Fields;
        for (const std::string& Line : Lines(R.out)) {
            const size_t Colon = Line.find(':');
            if (Colon == std::string::npos) continue;
            const size_t V = Line.find_first_not_of(' ', Colon + 1);
            Fields[Line.substr(0, Colon)] = V == std::string::npos ? "" : Line.substr(V);
        }
        for (const auto& [Key, Value] : kCustom) EXPECT_EQ(Fields[U8(Key)], U8(Value)) << R.out;
    }

    // Loaded again, everything reads back equal.
    velmo::TVelmoPDF L;
    ASSERT_EQ(L.LoadFromFile(vpltest::Wide(File), u""), 1);
    EXPECT_EQ(Describe(L), Made);
}
