// What the selected font can draw, through the public class: faces of a font
// collection embedded as fonts of their own, characters beyond a font's own
// codes (drawn through a composite font over the same program, through the
// font's own codes, or reported as missing), widths measured as the text is
// drawn, and the fonts pictures bring in. pdffonts, pdftotext, qpdf and a
// render read the files back; FreeType reads the embedded programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/EmbeddedFontChecks.h"
#include "tests/content/MetafileFixtures.h"
#include "tests/fonts/FreeTypeHandles.h"
#include "tests/support/TestSupport.h"
#include "velmopdf/VelmoPDF.h"

namespace velmo {
namespace fontreach {
namespace {

namespace fs = std::filesystem;
using fontcheck::ExtractedLines;
using fontcheck::ListedFonts;
using fontcheck::TListedFont;
using fontcheck::TQpdfObjects;
using fontcheck::Utf8Of;

const char* const kTools[] = {"pdffonts", "pdftotext", "qpdf", "pdftoppm"};


// The collection fonts-wqy-zenhei installs; its first face is "WenQuanYi Zen Hei".
const fs::path kCollection = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

uint32_t BE32(std::string_view D, size_t At) {
    if (At + 4 > D.size()) return 0;
    return uint32_t(uint8_t(D[At])) << 24 | uint32_t(uint8_t(D[At + 1])) << 16 |
           uint32_t(uint8_t(D[At + 2])) << 8 | uint32_t(uint8_t(D[At + 3]));
}

// The table tags of the face whose directory starts at Dir.
std::set<std::string> TableTags(std::string_view D, size_t Dir) {
    std::set<std::string> Tags;
    if (Dir + 12 > D.size()) return Tags;
    const size_t Count = size_t(uint8_t(D[Dir + 4])) << 8 | uint8_t(D[Dir + 5]);
    for (size_t I = 0; I < Count && Dir + 12 + 16 * I + 16 <= D.size(); ++I)
        Tags.insert(std::string(D.substr(Dir + 12 + 16 * I, 4)));
    return Tags;
}

// The object numbers of the font programs (FontFile2) the fonts of a file
// embed, each once, with the CIDToGIDMap of the composite fonts that use
// them (0 for a simple font).
struct TProgram {
    int Font = 0, Program = 0, Map = 0;
};
std::vector<TProgram> Programs(const TQpdfObjects& Q, const std::map<int, TListedFont>& Fonts) {
    std::vector<TProgram> Out;
    for (const auto& [Obj, Row] : Fonts) {
        std::string Dict = Q.Show(Obj);
        int Map = 0;
        if (const int Descendant = TQpdfObjects::Reference(Dict, "DescendantFonts")) {
            Dict = Q.Show(Descendant);
            Map = TQpdfObjects::Reference(Dict, "CIDToGIDMap");
        }
        const int Desc = TQpdfObjects::Reference(Dict, "FontDescriptor");
        const int Program = Desc ? TQpdfObjects::Reference(Q.Show(Desc), "FontFile2") : 0;
        Out.push_back({Obj, Program, Map});
    }
    return Out;
}

// Dark pixels of the page rendered at 72 DPI within the box (PDF units,
// from the bottom left) of a page PageHeight high.
int64_t InkIn(const fs::path& File, double PageHeight, double X0, double Y0, double X1, double Y1,
              std::string& Error) {
    vpltest::TempDir Dir;
    const auto R = vpltest::RunCommand(
        {"pdftoppm", "-r", "72", "-gray", "-f", "1", "-l", "1", "-x", std::to_string(int(X0)), "-y",
         std::to_string(int(PageHeight - Y1)), "-W", std::to_string(int(X1 - X0)), "-H",
         std::to_string(int(Y1 - Y0)), File.string(), (Dir / "ink").string()});
    if (R.exitCode != 0) {
        Error = "pdftoppm: " + R.err;
        return -1;
    }
    fs::path Out;
    for (const auto& E : fs::directory_iterator(Dir.path())) Out = E.path();
    const std::string P = vpltest::ReadFile(Out);
    // "P5\nW H\n255\n" then the samples.
    std::istringstream In(P);
    std::string Magic;
    int W = 0, H = 0, Max = 0;
    In >> Magic >> W >> H >> Max;
    if (Magic != "P5" || W <= 0 || H <= 0) {
        Error = "no grey image";
        return -1;
    }
    const size_t Start = P.size() - size_t(W) * size_t(H);
    int64_t Dark = 0;
    for (size_t I = Start; I < P.size(); ++I) Dark += uint8_t(P[I]) < 128;
    return Dark;
}

// ---------------------------------------------------------------------------
// Faces of a font collection

TEST(oracle, font_collection_faces) {
    for (const char* Tool : kTools) VPL_REQUIRE_TOOL(Tool);
    VPL_REQUIRE_FILE(kCollection, "fonts-wqy-zenhei");
    const std::string Collection = vpltest::ReadFile(kCollection);
    ASSERT_EQ(Collection.substr(0, 4), "ttcf");
    const std::set<std::string> FaceTags = TableTags(Collection, BE32(Collection, 12));
    const std::u16string Latin = u"Hello world", Chinese = u"中文字体测试";

    struct TRoad {
        const char* What;
        std::function<int32_t(TVelmoPDF&)> Add;
        bool Subset;
    };
    const TRoad Roads[] = {
        {"AddTrueTypeFont, embedded",
         [](TVelmoPDF& L) { return L.AddTrueTypeFont(u"WenQuanYi Zen Hei", 1); }, false},
        {"AddTrueTypeFontFromFile",
         [](TVelmoPDF& L) { return L.AddTrueTypeFontFromFile(vpltest::Wide(kCollection)); }, false},
        {"AddTrueTypeSubsettedFont",
         [&](TVelmoPDF& L) {
             return L.AddTrueTypeSubsettedFont(u"WenQuanYi Zen Hei", Latin + Chinese, 0);
         },
         true},
    };
    velmo::test::TFreeType FT;
    for (const TRoad& Road : Roads) {
        SCOPED_TRACE(Road.What);
        vpltest::TempDir Dir;
        const fs::path File = Dir / "collection.pdf";
        {
            TVelmoPDF L;
            ASSERT_EQ(L.SetPageDimensions(300, 200), 1);
            ASSERT_NE(Road.Add(L), 0);
            L.SetTextSize(24);
            L.DrawText(20, 140, Latin);
            L.DrawText(20, 60, Chinese);
            EXPECT_EQ(L.LastErrorCode(), 0);
            ASSERT_EQ(L.SaveToFile(File.u16string()), 1);
        }
        std::string Error;
        EXPECT_EQ(ExtractedLines(File, Error),
                  (std::vector<std::string>{Utf8Of(Latin), Utf8Of(Chinese)}))
            << Error;

        std::string Listing;
        const auto Fonts = ListedFonts(File, Listing);
        ASSERT_FALSE(Fonts.empty()) << Listing;
        for (const auto& [Obj, Row] : Fonts) {
            EXPECT_TRUE(Row.Emb) << Listing;
            EXPECT_TRUE(Row.Type == "TrueType" || Row.Type == "CID TrueType") << Listing;
        }

        // Each program is one face: the collection's first face whole, or
        // a subset of it; never the collection.
        const TQpdfObjects Q(File);
        std::set<int> Seen;
        for (const TProgram& P : Programs(Q, Fonts)) {
            ASSERT_NE(P.Program, 0) << Q.Show(P.Font);
            const std::string Data = Q.StreamData(P.Program);
            ASSERT_GT(Data.size(), 12u);
            EXPECT_EQ(BE32(Data, 0), 0x00010000u);
            velmo::test::TFace Face(FT.Lib, Data, 0);
            ASSERT_NE(Face.Face, nullptr);
            EXPECT_EQ(Face.Face->num_faces, 1);
            if (Road.Subset) {
                EXPECT_LT(Data.size(), size_t(1) << 20);
            } else {
                EXPECT_EQ(TableTags(Data, 0), FaceTags);
                EXPECT_LT(Data.size(), Collection.size() * 3 / 4);
            }
            // The composite font's map reaches each character's glyph of
            // the embedded program.
            if (P.Map != 0) {
                const std::string Map = Q.StreamData(P.Map);
                for (char16_t C : Chinese) {
                    const FT_UInt G = FT_Get_Char_Index(Face.Face, C);
                    EXPECT_NE(G, 0u) << fontcheck::CharLabel(C);
                    ASSERT_LE(2 * size_t(C) + 2, Map.size()) << fontcheck::CharLabel(C);
                    EXPECT_EQ(uint32_t(uint8_t(Map[2 * C])) << 8 | uint8_t(Map[2 * C + 1]), G)
                        << fontcheck::CharLabel(C);
                }
            }
            Seen.insert(P.Program);
        }
        EXPECT_GE(Seen.size(), 1u);
        // The Chinese line is drawn, not only extractable.
        EXPECT_GT(InkIn(File, 200, 20, 50, 20 + 6 * 24, 90, Error), 300) << Error;
    }
}

// ---------------------------------------------------------------------------
// Characters beyond the font's codes

TEST(oracle, undrawable_characters) {
    for (const char* Tool : kTools) VPL_REQUIRE_TOOL(Tool);
    struct TCase {
        const char* What;
        std::function<int32_t(TVelmoPDF&)> Add;
        std::u16string Text;
        std::string Extracted;  // what pdftotext gives back (UTF-8)
        int32_t Error;          // LastErrorCode after drawing
    };
    const TCase Cases[] = {
        // Unicode's dingbats are the font's own codes.
        {"ZapfDingbats", [](TVelmoPDF& L) { return L.AddStandardFont(13); },
         u"\u2701\u2702\u2764\u2460\u2192", "✁✂❤①→", 0},
        // A whole embedded program draws what its one-byte encoding cannot.
        {"Arial embedded", [](TVelmoPDF& L) { return L.AddTrueTypeFont(u"Arial", 1); }, u"Łódź Šč",
         "Łódź Šč", 0},
        // Without a program to reach them, the letters are missing and
        // drawn as spaces, and the caller is told.
        {"Arial referenced", [](TVelmoPDF& L) { return L.AddTrueTypeFont(u"Arial", 0); }, u"Łódź",
         " ód", 701},
        {"Helvetica", [](TVelmoPDF& L) { return L.AddStandardFont(4); }, u"aΩb", "a b", 701},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        vpltest::TempDir Dir;
        const fs::path File = Dir / "reach.pdf";
        double Measured = 0;
        {
            TVelmoPDF L;
            ASSERT_EQ(L.SetPageDimensions(300, 100), 1);
            ASSERT_NE(C.Add(L), 0);
            L.SetTextSize(20);
            Measured = L.GetTextWidth(C.Text);
            EXPECT_EQ(L.LastErrorCode(), C.Error);
            L.SetTextAlign(2);  // right: the drawn run ends at the point given
            L.DrawText(250, 40, C.Text);
            EXPECT_EQ(L.LastErrorCode(), C.Error);
            EXPECT_EQ(L.LastErrorCode(), 0);
            ASSERT_EQ(L.SaveToFile(File.u16string()), 1);
        }
        // Missing letters are spaces: the text in content order, blanks at
        // its ends left out.
        std::string Error;
        const auto Raw =
            vpltest::RunCommand({"pdftotext", "-raw", "-enc", "UTF-8", File.string(), "-"});
        ASSERT_EQ(Raw.exitCode, 0) << Raw.err;
        auto Trimmed = [](std::string S) {
            while (!S.empty() && (S.front() == ' ' || S.front() == '\f')) S.erase(0, 1);
            while (!S.empty() && (S.back() == ' ' || S.back() == '\n' || S.back() == '\f'))
                S.pop_back();
            return S;
        };
        EXPECT_EQ(Trimmed(Raw.out), Trimmed(C.Extracted));
        // Nothing was dropped: the run is as wide as it measured.
        EXPECT_GT(Measured, 0);
        const double StartX = 250 - Measured;
        EXPECT_GT(InkIn(File, 100, std::max(0.0, StartX - 2), 30, 252, 70, Error), 20) << Error;
        EXPECT_EQ(InkIn(File, 100, 0, 0, std::max(1.0, StartX - 3), 100, Error), 0)
            << "ink before the run's measured start " << StartX;
    }
}

// ---------------------------------------------------------------------------
// Widths measured as drawn

// The horizontal extent of the page's text as pdftotext's word boxes give it.
bool TextExtent(const fs::path& File, double& X0, double& X1, std::string& Error) {
    const auto R = vpltest::RunCommand({"pdftotext", "-bbox", File.string(), "-"});
    if (R.exitCode != 0) {
        Error = R.err;
        return false;
    }
    const std::regex Word(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)")re");
    X0 = 1e9, X1 = -1e9;
    for (auto It = std::sregex_iterator(R.out.begin(), R.out.end(), Word);
         It != std::sregex_iterator(); ++It) {
        X0 = std::min(X0, std::stod((*It)[1]));
        X1 = std::max(X1, std::stod((*It)[2]));
    }
    return X1 > X0;
}

TEST(oracle, drawn_text_widths) {
    for (const char* Tool : kTools) VPL_REQUIRE_TOOL(Tool);
    struct TCase {
        const char* What;
        std::function<int32_t(TVelmoPDF&)> Add;
        int32_t Kern;
        std::u16string Text;
        double AtLeast, AtMost;  // the width, points at 24
    };
    const TCase Cases[] = {
        {"Arial kerned", [](TVelmoPDF& L) { return L.AddTrueTypeFont(u"Arial", 0); }, 1,
         u"AVATAR Wave To Yolk, LTAVAW", 0, 1e9},
        {"Arial unkerned", [](TVelmoPDF& L) { return L.AddTrueTypeFont(u"Arial", 0); }, 0,
         u"AVATAR Wave To Yolk, LTAVAW", 0, 1e9},
        // Proportional Latin in the Japanese font: "AddCJKFont" is about
        // 5.8 ems wide, not ten.
        {"Japanese CJK font", [](TVelmoPDF& L) { return L.AddCJKFont(1); }, 0, u"AddCJKFont", 120,
         160},
        {"Korean CJK font", [](TVelmoPDF& L) { return L.AddCJKFont(5); }, 0, u"AddCJKFont", 120,
         160},
    };
    double Kerned = 0, Unkerned = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        vpltest::TempDir Dir;
        const fs::path File = Dir / "widths.pdf";
        double Measured = 0;
        {
            TVelmoPDF L;
            ASSERT_EQ(L.SetPageDimensions(500, 100), 1);
            ASSERT_NE(C.Add(L), 0);
            ASSERT_EQ(L.UseKerning(C.Kern), 1);
            L.SetTextSize(24);
            Measured = L.GetTextWidth(C.Text);
            L.DrawText(20, 40, C.Text);
            ASSERT_EQ(L.SaveToFile(File.u16string()), 1);
        }
        double X0 = 0, X1 = 0;
        std::string Error;
        ASSERT_TRUE(TextExtent(File, X0, X1, Error)) << Error;
        EXPECT_NEAR(X0, 20, 0.5);
        EXPECT_NEAR(X1 - X0, Measured, 0.5);
        EXPECT_GE(Measured, C.AtLeast);
        EXPECT_LE(Measured, C.AtMost);
        if (C.Kern == 1) Kerned = Measured;
        if (std::string(C.What) == "Arial unkerned") Unkerned = Measured;
    }
    // The pairs of the text (AV, VA, AT, To, Yo, LT, …) draw it narrower.
    EXPECT_LT(Kerned, Unkerned - 5);
}

// ---------------------------------------------------------------------------
// Fonts of imported pictures

std::string PictureOf(bool WithText) {
    using namespace vpltest;
    TLogFont F;
    F.Face = u"Arial";
    F.Height = -24;
    std::vector<std::string> R = {FontRecord(1, F), EmfValueRecord(37, 1)};
    if (WithText) {
        TTextOut T;
        T.X = 40, T.Y = 60;
        T.Text = u"Picture";
        R.push_back(ExtTextOut(T));
    } else {
        R.push_back(EmfRecord(43, TParams().Ints({10, 10, 200, 100})));  // a rectangle
    }
    return EmfOf(400, 200, R);
}

// A placeable WMF of 400 × 200 units that makes and selects an Arial font
// and draws a rectangle, no text.
std::string WmfWithUnusedFont() {
    std::string Records;
    uint32_t Largest = 0;
    auto Put16 = [](std::string& S, uint32_t V) {
        S += char(V & 0xFF);
        S += char(V >> 8 & 0xFF);
    };
    auto Record = [&](uint16_t Function, const std::string& Params) {
        const uint32_t Words = uint32_t(3 + Params.size() / 2);
        Largest = std::max(Largest, Words);
        Put16(Records, Words & 0xFFFF);
        Put16(Records, Words >> 16);
        Put16(Records, Function);
        Records += Params;
    };
    auto Words = [&](std::initializer_list<int> V) {
        std::string P;
        for (int W : V) Put16(P, uint32_t(uint16_t(int16_t(W))));
        return P;
    };
    Record(0x0103, Words({8}));         // META_SETMAPMODE: anisotropic
    Record(0x020B, Words({0, 0}));      // META_SETWINDOWORG
    Record(0x020C, Words({200, 400}));  // META_SETWINDOWEXT: y, x
    std::string Font = Words({-24, 0, 0, 0, 400});
    Font += std::string(8, '\0');  // italic … pitch and family
    Font += std::string("Arial") + std::string(27, '\0');
    Record(0x02FB, Font);                        // META_CREATEFONTINDIRECT
    Record(0x012D, Words({0}));                  // META_SELECTOBJECT
    Record(0x041B, Words({150, 300, 50, 100}));  // META_RECTANGLE: bottom, right, top, left
    Record(0x0000, "");                          // META_EOF
    std::string Header;
    Put16(Header, 1);  // in memory
    Put16(Header, 9);
    Put16(Header, 0x0300);
    const uint32_t Size = uint32_t((18 + Records.size()) / 2);
    Put16(Header, Size & 0xFFFF);
    Put16(Header, Size >> 16);
    Put16(Header, 1);  // objects
    Put16(Header, Largest & 0xFFFF);
    Put16(Header, Largest >> 16);
    Put16(Header, 0);
    std::string Placeable;
    Put16(Placeable, 0xCDD7);
    Put16(Placeable, 0x9AC6);
    for (int V : {0, 0, 0, 400, 200, 96, 0, 0}) Put16(Placeable, uint32_t(V));
    uint16_t Sum = 0;
    for (size_t I = 0; I < Placeable.size(); I += 2)
        Sum ^= uint16_t(uint8_t(Placeable[I]) | uint8_t(Placeable[I + 1]) << 8);
    Put16(Placeable, Sum);
    return Placeable + Header + Records;
}

TEST(oracle, metafile_import_fonts) {
    for (const char* Tool : kTools) VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir Dir;
    const fs::path Text = Dir / "text.emf", Plain = Dir / "plain.emf", PlainWmf = Dir / "plain.wmf";
    vpltest::WriteFile(Text, PictureOf(true));
    vpltest::WriteFile(Plain, PictureOf(false));
    vpltest::WriteFile(PlainWmf, WmfWithUnusedFont());

    struct TImport {
        fs::path File;
        int32_t FontOptions;
    };
    struct TCase {
        const char* What;
        std::vector<TImport> Imports;
        int Referenced, Embedded;  // Arial fonts pdffonts lists
    };
    const TCase Cases[] = {
        {"referenced, then embedded", {{Text, 0}, {Text, 1}}, 1, 1},
        {"embedded, then referenced", {{Text, 1}, {Text, 0}}, 1, 1},
        {"embedded twice", {{Text, 1}, {Text, 1}}, 0, 1},
        {"a picture without text", {{Plain, 1}}, 0, 0},
        {"a WMF without text", {{PlainWmf, 1}}, 0, 0},
        {"without text, then with", {{Plain, 1}, {Text, 1}}, 0, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        const fs::path File = Dir / "pictures.pdf";
        {
            TVelmoPDF L;
            ASSERT_EQ(L.SetPageDimensions(400, 400), 1);
            double Top = 380;
            for (const TImport& I : C.Imports) {
                ASSERT_NE(L.ImportEMFFromFile(vpltest::Wide(I.File), I.FontOptions, 0), 0);
                ASSERT_EQ(L.DrawImage(0, Top, 400, 200), 1);
                Top -= 200;
            }
            ASSERT_EQ(L.SaveToFile(File.u16string()), 1);
        }
        std::string Listing;
        int Referenced = 0, Embedded = 0;
        for (const auto& [Obj, Row] : ListedFonts(File, Listing)) {
            EXPECT_NE(Row.Name.find("Arial"), std::string::npos) << Listing;
            ++(Row.Emb ? Embedded : Referenced);
        }
        EXPECT_EQ(Referenced, C.Referenced) << Listing;
        EXPECT_EQ(Embedded, C.Embedded) << Listing;
        // No font object is written that no page names.
        const auto Qdf =
            vpltest::RunCommand({"qpdf", "--qdf", "--object-streams=disable", File.string(), "-"});
        ASSERT_TRUE(Qdf.exitCode == 0 || Qdf.exitCode == 3) << Qdf.err;
        size_t Descriptors = 0;
        for (size_t At = 0; (At = Qdf.out.find("/FontDescriptor", At)) != std::string::npos; ++At)
            ++Descriptors;
        // Each font's descendant names its descriptor, which has Type FontDescriptor.
        EXPECT_EQ(Descriptors, size_t(2 * (C.Referenced + C.Embedded)));
        std::string Error;
        const auto Lines = ExtractedLines(File, Error);
        size_t Runs = 0;
        for (const std::string& Line : Lines) Runs += Line.find("Picture") != std::string::npos;
        size_t Texts = 0;
        for (const TImport& I : C.Imports) Texts += I.File == Text;
        EXPECT_EQ(Runs, Texts) << Error;
    }
}

}  // namespace
}  // namespace fontreach
}  // namespace velmo
