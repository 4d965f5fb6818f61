// Fonts and text of the metafile converter: font records and their face
// names, stock fonts, the text records with their advances, alignments and
// modes, right-to-left runs, and records that reach outside themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <variant>

#include "document/EngineServices.h"
#include "document/PatternBase.h"
#include "tests/content/MetafileFixtures.h"
#include "tests/content/TextFonts.h"

using namespace velmo;
using namespace vpltest;

namespace {

// What the fonts made during a test were asked to be.
struct TFontCall {
    std::string Kind;  // "subset", "truetype", "standard"
    std::string Name;
    bool Embed = false;
    int32_t Index = 0;  // standard font index; character set of a subset
};
std::vector<TFontCall> GFontCalls;
// Faces the fake font layer can load (style marks cut off first).
std::vector<std::string> GLoadable;

// A font of the fake layer: loads the faces of GLoadable, maps glyph g to
// the character g + 29 (so glyph 36 is 'A'), and keeps the metrics a
// TrueType face has.
class TFakeFont : public TTestFont {
public:
    TFakeFont(std::string_view Name) : TTestFont(Name) {
        FBound = {0, 900, 1000, -200};
        FAscentTM = 800;
        FHeight = 1000;
        FAveCharWidth = 500;
        FInternalLeading = 200;
    }
    static bool Loadable(std::string Face) {
        for (const char* Mark :
             {" [BoldItalic]", " [Bold]", " [Italic]", ",BoldItalic", ",Bold", ",Italic"})
            if (Face.ends_with(Mark)) Face.resize(Face.size() - strlen(Mark));
        return std::find(GLoadable.begin(), GLoadable.end(), Face) != GLoadable.end();
    }
    void NewStandardFont(std::string_view BaseFont, int32_t Index) override {
        FFontName = std::string(BaseFont);
        GFontCalls.push_back({"standard", FFontName, false, Index});
    }
    bool NewTrueTypeFont(std::string_view BaseFont, bool Embed, bool, bool) override {
        GFontCalls.push_back({"truetype", std::string(BaseFont), Embed, 0});
        FFontName = std::string(BaseFont);
        return Loadable(FFontName);
    }
    bool NewSubsettedTrueTypeFont(std::string_view Name, std::u16string_view, int32_t, bool,
                                  int32_t Charset, bool Embed) override {
        GFontCalls.push_back({"subset", std::string(Name), Embed, Charset});
        FFontFamily = std::string(Name);
        FFontName = (Embed ? "ABCDEF+" : "") + FFontFamily;
        FIsEmbedded = Embed;
        FCanUpdate = true;
        return Loadable(FFontFamily);
    }
    uint16_t GetGIDToCID(int32_t G) const override {
        return G >= 3 && G < 100 ? uint16_t(G + 29) : 0xFFFF;
    }
    void AddToSubset(std::u16string_view S, bool) override { Used += S; }
    std::u16string Used;
};

// A pattern that only keeps its colours.
struct TColorPattern : TPDFPatternBase {
    using TPDFPatternBase::TPDFPatternBase;
    bool NewPatternBitMap(const TBitmap&, TColor) override { return true; }
};

// ---- The converter over the fake font layer ----

class MetafileText : public ::testing::Test {
protected:
    void SetUp() override {
        GFontCalls.clear();
        GLoadable = {"Arial",   "Times New Roman", "Courier New", "SimSun",
                     "Courier", "MS Sans Serif",   "Tahoma Bold"};
        Services.NewFont = [](TPDFStructure*, std::string_view Name) {
            return std::unique_ptr<TPDFFontBase>(std::make_unique<TFakeFont>(Name));
        };
    }

    // A converter whose installed faces are Faces, begun on a W × H picture.
    std::unique_ptr<TConverter> Begin(std::vector<std::string> Faces = {"Arial", "Times New Roman",
                                                                        "Courier New", "SimSun",
                                                                        "Courier"},
                                      int W = 200, int H = 100) {
        auto T = std::make_unique<TConverter>();
        T->M.FServices = &Services;
        T->M.FWinFonts = std::move(Faces);
        EXPECT_TRUE(T->M.BeginProcess(W, H));
        const std::string Emf = EmfOf(W, H, {});
        const uint32_t Size = uint32_t(uint8_t(Emf[4])) | uint32_t(uint8_t(Emf[5])) << 8;
        T->M.HandleRecord(std::string_view(Emf).substr(0, Size));
        return T;
    }
    // The fonts the conversions make are fakes.
    TPDFEngineServices Services;

    static std::string Finish(TConverter& T) {
        T.M.EndProcess();
        return T.M.Content();
    }
    static const TEmfFontEntry* Entry(TConverter& T, uint32_t Handle) {
        const auto It = T.M.FObjects.find(Handle);
        return It == T.M.FObjects.end() ? nullptr : std::get_if<TEmfFontEntry>(&It->second);
    }
    // Makes the font of the record and selects it.
    static void UseFont(TConverter& T, const TLogFont& L, uint32_t Handle = 1) {
        T.M.HandleRecord(FontRecord(Handle, L));
        const TEmfFontEntry* E = Entry(T, Handle);
        ASSERT_NE(E, nullptr);
        T.M.SelectFontEntry(Handle, *E);
    }
    // A number as the painter writes it, without its trailing blank.
    static std::string N(TConverter& T, double V) {
        std::string S = T.M.FPainter->NumberText(V);
        while (!S.empty() && S.back() == ' ') S.pop_back();
        return S;
    }
};

TEST_F(MetafileText, FaceNamesFollowTheInstalledFacesAndTheFamilyByte) {
    struct TCase {
        std::u16string Face;
        int32_t Weight;
        uint8_t Italic, Pitch;
        std::vector<std::string> Installed;
        bool Embed;
        std::string Name;
    } const Cases[] = {
        {u"Arial", 700, 1, 0, {"Arial", "Arial Bold"}, false, "Arial Bold,BoldItalic"},
        {u"Arial", 700, 1, 0, {"Arial"}, false, "Arial,BoldItalic"},
        {u"Arial", 700, 1, 0, {"Arial", "ARIAL BOLDITALIC"}, true, "Arial BoldItalic [BoldItalic]"},
        {u"Arial", 400, 1, 0, {"Arial", "arial oblique"}, true, "Arial Oblique [Italic]"},
        {u"Arial", 600, 0, 0, {"Arial"}, true, "Arial [Bold]"},
        {u"Arial", 599, 0, 0, {"Arial", "Arial Bold"}, true, "Arial"},
        {u"Tahoma", 400, 0, 0, {"Arial"}, false, "Arial"},
        {u"", 400, 0, 0x31, {"Arial", "Courier New"}, false, "Courier New"},
        {u"", 400, 0, 0x22, {"Arial", "Times New Roman"}, false, "Arial"},
        {u"", 400, 0, 0x12, {"Arial", "Times New Roman"}, false, "Times New Roman"},
        {u"", 400, 0, 0x42, {"Arial", "Times New Roman"}, false, "Times New Roman"},
        {u"", 400, 0, 0x01, {"Arial", "Times New Roman"}, false, "Arial"},
        {u"KaiTi_GB2312", 400, 0, 0, {"Arial", "SimSun"}, false, "SimSun"},
        {u"\u5B91\u4E76\u00E9\u0193x", 400, 0, 0, {"Arial", "SimSun"}, false, "SimSun"},
        {u"Modern", 400, 0, 0, {"Arial", "Modern"}, false, "Arial"},
        {u"System", 400, 0, 0, {"Arial", "Courier"}, false, "Courier"},
        // One byte per unit: the low byte.
        {u"\u0141rial", 400, 0, 0, {"Arial", "Arial"}, false, "Arial"},
    };
    for (const TCase& C : Cases) {
        auto T = Begin(C.Installed);
        T->M.FEmbedFonts = C.Embed;
        TLogFont L;
        L.Face = C.Face, L.Weight = C.Weight, L.Italic = C.Italic, L.PitchAndFamily = C.Pitch;
        T->M.HandleRecord(FontRecord(7, L));
        const TEmfFontEntry* E = Entry(*T, 7);
        ASSERT_NE(E, nullptr);
        EXPECT_EQ(E->Name, C.Name) << C.Name;
    }
}

TEST_F(MetafileText, EntryKeepsStyleHeightCharsetAngleAndScaling) {
    struct TCase {
        int32_t Height, Width, Escapement;
        double Scaling;  // -1: no entry
    } const Cases[] = {
        {-20, 0, 900, 100},
        {-20, 10, -900, 100},  // 10/20 against the font's 500/1000
        {-20, 5, 0, 50},
        {20, 10, 0, 80},  // positive heights leave out the internal leading: 0.5 / (500 / 800)
        {0, 10, 0, -1},   // a width without a height: no entry
        {-20, 0, INT_MIN, 100},  // the escapement's size, bounded
    };
    for (const TCase& C : Cases) {
        auto T = Begin();
        TLogFont L;
        L.Height = C.Height, L.Width = C.Width, L.Escapement = C.Escapement;
        L.Underline = 1, L.StrikeOut = 0, L.CharSet = 177;
        T->M.HandleRecord(FontRecord(3, L));
        const TEmfFontEntry* E = Entry(*T, 3);
        if (C.Scaling < 0) {
            EXPECT_EQ(E, nullptr);
            continue;
        }
        ASSERT_NE(E, nullptr);
        EXPECT_DOUBLE_EQ(E->Scaling, C.Scaling) << C.Height << " " << C.Width;
        EXPECT_EQ(E->Angle, C.Escapement == INT_MIN ? INT_MAX : std::abs(C.Escapement));
        EXPECT_EQ(E->Height, C.Height);
        EXPECT_EQ(E->CharSet, 177);
        EXPECT_TRUE(E->Underline);
        EXPECT_FALSE(E->StrikeOut);
        T->M.SelectFontEntry(3, *E);
        EXPECT_EQ(T->M.FFntSize, std::abs(C.Height));
        EXPECT_EQ(T->M.FFntAngle, E->Angle);
        EXPECT_EQ(T->M.FFntCharSet, 177);
        EXPECT_TRUE(T->M.FFntUnderLine);
        EXPECT_TRUE(std::isfinite(T->M.FFntTextScaling));
    }
}

TEST_F(MetafileText, FontsAreMadeOncePerFaceAndTheNoEmbedListWins) {
    auto T = Begin({"Arial", "Times New Roman"});
    T->M.FEmbedFonts = true;
    T->M.FNoEmbedFontList = "<VPLNoEmbedFont>Times New Roman</VPLNoEmbedFont>";
    TLogFont Arial, Times;
    Times.Face = u"Times New Roman";
    Times.CharSet = 2;
    T->M.HandleRecord(FontRecord(1, Arial));
    T->M.HandleRecord(FontRecord(2, Times));
    T->M.HandleRecord(FontRecord(3, Arial));  // the same face again
    Times.Weight = 700;                       // the listed face in bold
    T->M.HandleRecord(FontRecord(4, Times));
    ASSERT_EQ(GFontCalls.size(), 3u);
    EXPECT_EQ(GFontCalls[2].Name, "Times New Roman [Bold]");
    EXPECT_FALSE(GFontCalls[2].Embed);
    EXPECT_EQ(GFontCalls[0].Kind, "subset");
    EXPECT_EQ(GFontCalls[0].Name, "Arial");
    EXPECT_TRUE(GFontCalls[0].Embed);
    EXPECT_EQ(GFontCalls[1].Name, "Times New Roman");
    EXPECT_FALSE(GFontCalls[1].Embed);
    EXPECT_EQ(GFontCalls[1].Index, 2);
    ASSERT_EQ(T->Fonts.size(), 3u);

    // Selection takes the font of the entry's name.
    T->M.SelectFontEntry(2, *Entry(*T, 2));
    EXPECT_EQ(T->M.FSelFont, T->Fonts[1]);
    T->M.SelectFontEntry(1, *Entry(*T, 1));
    EXPECT_EQ(T->M.FSelFont, T->Fonts[0]);
}

TEST_F(MetafileText, AFontThatCannotBeMadeLeavesItsEntryWithout) {
    GLoadable = {"Times New Roman"};
    auto T = Begin({"Arial", "Times New Roman"});
    TLogFont Times;
    Times.Face = u"Times New Roman";
    T->M.HandleRecord(FontRecord(1, TLogFont{}));  // Arial: the layer cannot load it
    ASSERT_NE(Entry(*T, 1), nullptr);
    EXPECT_TRUE(T->Fonts.empty());
    // With no font at all the selection keeps what was selected.
    T->M.SelectFontEntry(1, *Entry(*T, 1));
    EXPECT_EQ(T->M.FSelFont, nullptr);
    T->M.HandleRecord(FontRecord(2, Times));
    ASSERT_EQ(T->Fonts.size(), 1u);
    // Then the first font of the picture stands in.
    T->M.SelectFontEntry(1, *Entry(*T, 1));
    EXPECT_EQ(T->M.FSelFont, T->Fonts[0]);
}

TEST_F(MetafileText, StockFontsAreStandardFontsAtSizeEight) {
    struct TCase {
        int32_t Index;
        std::string Kind, Name;
        int32_t StdIndex;
    } const Cases[] = {{13, "standard", "Courier", 1},     {16, "standard", "Courier", 1},
                       {11, "standard", "Helvetica", 5},   {12, "standard", "Times-Roman", 9},
                       {17, "standard", "Times-Roman", 9}, {10, "truetype", "MS Sans Serif", 0}};
    for (const TCase& C : Cases) {
        GFontCalls.clear();
        auto T = Begin();
        T->M.SelectStockFont(C.Index, 0x80000000u | uint32_t(C.Index));
        ASSERT_EQ(GFontCalls.size(), 1u) << C.Index;
        EXPECT_EQ(GFontCalls[0].Kind, C.Kind);
        EXPECT_EQ(GFontCalls[0].Name, C.Name);
        EXPECT_EQ(GFontCalls[0].Index, C.StdIndex);
        ASSERT_NE(T->M.FSelFont, nullptr);
        EXPECT_EQ(T->M.FSelFont->FFontName, C.Name);
        EXPECT_EQ(T->M.FFntSize, 8);
        EXPECT_EQ(T->M.FSelectedFontHandle, 0x80000000u | uint32_t(C.Index));
        // Selected again: the same font.
        T->M.SelectStockFont(C.Index, 1);
        EXPECT_EQ(GFontCalls.size(), 1u);
    }
}

TEST_F(MetafileText, AdvancesOfTheRecordPlaceEachCharacter) {
    auto T = Begin();
    UseFont(*T, TLogFont{});
    TTextOut Run;
    Run.Advances = {10, 12};
    T->M.HandleRecord(ExtTextOut(Run));
    const std::string C = Finish(*T);
    // A at the run's start, B one advance on.
    EXPECT_NE(C.find("0 0 Td\n(A)Tj\n" + N(*T, T->M.MapWidth(10)) + " 0 Td\n(B)Tj"),
              std::string::npos)
        << C;
    // ETO_PDY pairs: only the x advance counts.
    auto P = Begin();
    UseFont(*P, TLogFont{});
    Run.Options = 0x2000;
    Run.Advances = {10, 12};
    P->M.HandleRecord(ExtTextOut(Run));
    EXPECT_NE(Finish(*P).find(N(*P, P->M.MapWidth(10)) + " 0 Td\n(B)Tj"), std::string::npos);
}

TEST_F(MetafileText, RunsThroughEveryTextRecord) {
    struct TCase {
        const char* What;
        std::function<std::string(TConverter&)> Record;
        bool Enhanced;
        int32_t CharSet;
        std::string Expect;  // empty: no text
    } const Cases[] = {
        {"ExtTextOutW", [](TConverter&) { return ExtTextOut(TTextOut{}); }, true, 1, "(AB)Tj"},
        {"ExtTextOutA, Windows-1252",
         [](TConverter&) {
             TTextOut R;
             R.Text = u"\u0080x";
             return ExtTextOut(R, true);
         },
         true, 1, "\x80x)Tj"},
        {"ExtTextOutW glyph indices without UFI: as stored",
         [](TConverter&) {
             TTextOut R;
             R.Text = u"\u0024\u0025";
             R.Options = 0x10;
             return ExtTextOut(R);
         },
         true, 1, "($%)Tj"},
        {"ExtTextOutW glyph indices with UFI",
         [](TConverter& T) {
             T.M.HandleRecord(EmfValueRecord(109, 0));
             TTextOut R;
             R.Text = u"\u0024\u0025\u00FF";  // the last glyph has no character
             R.Options = 0x10;
             return ExtTextOut(R);
         },
         true, 1, "(AB)Tj"},
        {"ExtTextOutA glyph indices",
         [](TConverter&) {
             TTextOut R;
             R.Text = u"\x24\x25";
             R.Options = 0x10;
             return ExtTextOut(R, true);
         },
         true, 1, "(AB)Tj"},
        {"PolyTextOutW, two runs in order",
         [](TConverter&) {
             TTextOut A, B;
             A.Text = u"Hi", B.Text = u"Yo";
             B.X = 50;
             return PolyTextOut({A, B});
         },
         true, 1, "(Hi)Tj\nET\n"},
        {"PolyTextOutA", [](TConverter&) { return PolyTextOut({TTextOut{}}, true); }, true, 1,
         "(AB)Tj"},
        // Wide strings are UTF-16 whatever the character set of the font.
        {"PolyTextOutW of an ANSI font", [](TConverter&) { return PolyTextOut({TTextOut{}}); },
         true, 0, "(AB)Tj"},
        {"PolyTextOutW of an ANSI font with glyph indices",
         [](TConverter&) {
             TTextOut R;
             R.Text = u"\u0024\u0025";
             R.Options = 0x10;
             return PolyTextOut({R});
         },
         true, 0, "(AB)Tj"},
        {"PolyTextOutW without advances unless enhanced",
         [](TConverter&) {
             TTextOut R;
             R.Advances = {10, 10};
             return PolyTextOut({R});
         },
         false, 1, "Tm\n(AB)Tj"},
        {"ExtTextOutA without advances unless enhanced",
         [](TConverter&) {
             TTextOut R;
             R.Advances = {10, 10};
             return ExtTextOut(R, true);
         },
         false, 1, "Tm\n(AB)Tj"},
        {"SmallTextOut wide, with a bounds rectangle",
         [](TConverter&) { return SmallTextOut(5, 5, u"Wide", 0); }, true, 1, "(Wide)Tj"},
        {"SmallTextOut one byte each, no rectangle",
         [](TConverter&) { return SmallTextOut(5, 5, u"Byte", 0x300); }, true, 1, "(Byte)Tj"},
        {"SmallTextOut one byte glyph indices",
         [](TConverter&) { return SmallTextOut(5, 5, u"\x24\xFF\x25", 0x310); }, true, 1, "(AB)Tj"},
        {"SmallTextOut of no characters", [](TConverter&) { return SmallTextOut(5, 5, u"", 0); },
         true, 1, ""},
    };
    for (const TCase& C : Cases) {
        auto T = Begin();
        T->M.FEnhanced = C.Enhanced;
        TLogFont L;
        L.CharSet = uint8_t(C.CharSet);
        UseFont(*T, L);
        T->M.HandleRecord(C.Record(*T));
        const std::string Content = Finish(*T);
        if (C.Expect.empty())
            EXPECT_EQ(Content.find("BT"), std::string::npos) << C.What << "\n" << Content;
        else
            EXPECT_NE(Content.find(C.Expect), std::string::npos) << C.What << "\n" << Content;
        EXPECT_TRUE(BalancedQ(Content)) << C.What;
    }
}

TEST_F(MetafileText, PolyTextRunsKeepTheirOrder) {
    auto T = Begin();
    UseFont(*T, TLogFont{});
    TTextOut A, B;
    A.Text = u"first", B.Text = u"second";
    B.Y = 60;
    T->M.HandleRecord(PolyTextOut({A, B}));
    const std::string C = Finish(*T);
    const size_t First = C.find("(first)Tj"), Second = C.find("(second)Tj");
    ASSERT_NE(First, std::string::npos) << C;
    ASSERT_NE(Second, std::string::npos);
    EXPECT_LT(First, Second);
}

TEST_F(MetafileText, TextRecordsWithoutAFontMakeTheDefaultFont) {
    auto T = Begin();
    T->M.HandleRecord(ExtTextOut(TTextOut{}));
    ASSERT_EQ(GFontCalls.size(), 1u);
    EXPECT_EQ(GFontCalls[0].Name, "MS Sans Serif");
    ASSERT_NE(T->M.FSelFont, nullptr);
    EXPECT_EQ(T->M.FFntSize, 10);
    EXPECT_NE(Finish(*T).find("(AB)Tj"), std::string::npos);

    // Not even the default font: nothing is drawn.
    GLoadable.clear();
    auto U = Begin();
    U->M.HandleRecord(ExtTextOut(TTextOut{}));
    U->M.HandleRecord(SmallTextOut(1, 1, u"x", 0));
    U->M.HandleRecord(PolyTextOut({TTextOut{}}));
    EXPECT_EQ(AfterScale(Finish(*U)), "");
}

TEST_F(MetafileText, HebrewRunsAreReorderedWithTheirAdvances) {
    struct TCase {
        std::u16string In, Out;
    } const Cases[] = {
        // abc, three Hebrew letters, a space, 12.
        {u"abc\u05D0\u05D1\u05D2 12", u"abc12 \u05D2\u05D1\u05D0"},
        // A number keeps its separators.
        {u"\u05D0 1.5", u"1.5 \u05D0"},
        // Latin letters inside keep their order.
        {u"\u05D0 PDF", u"PDF \u05D0"},
        {u"no hebrew 12", u"no hebrew 12"},
    };
    for (const TCase& C : Cases) {
        std::u16string Text = C.In;
        std::vector<double> Adv;
        for (size_t I = 0; I < Text.size(); ++I) Adv.push_back(double(I + 1));
        TPDFMetafile::ReorderRightToLeft(Text, Adv);
        EXPECT_EQ(Text, C.Out);
        // Each advance moved with its character.
        for (size_t I = 0; I < Text.size(); ++I) EXPECT_EQ(C.In[size_t(Adv[I]) - 1], Text[I]) << I;
        // Without advances the characters move alone.
        std::u16string Bare = C.In;
        std::vector<double> None;
        TPDFMetafile::ReorderRightToLeft(Bare, None);
        EXPECT_EQ(Bare, C.Out);
        EXPECT_TRUE(None.empty());
    }
    // Through a record: the visual order reaches the content.
    auto T = Begin();
    UseFont(*T, TLogFont{});
    TTextOut R;
    R.Text = u"ab\u05D0\u05D1";
    R.Advances = {1, 2, 3, 4};
    T->M.HandleRecord(ExtTextOut(R));
    const std::string C = Finish(*T);
    EXPECT_NE(C.find("(\xD1)Tj\n" + N(*T, T->M.MapWidth(4)) + " 0 Td\n(\xD0)Tj"), std::string::npos)
        << C;
}

TEST_F(MetafileText, UpdateCpWritesRunsSideBySide) {
    auto T = Begin();
    UseFont(*T, TLogFont{});
    T->M.HandleRecord(EmfValueRecord(22, 1));  // TA_UPDATECP
    T->M.WFXPos = 30, T->M.WFYPos = 40;
    TTextOut R;
    R.X = 999, R.Y = 999;  // ignored: the current position counts
    T->M.HandleRecord(ExtTextOut(R));
    const double Width = T->M.FPainter->WideTextWidth(u"AB");
    const int32_t Next = 30 + int32_t(std::nearbyint(Width / T->M.eM11));
    EXPECT_EQ(T->M.WFXPos, Next);
    EXPECT_EQ(T->M.WFYPos, 40);
    EXPECT_DOUBLE_EQ(T->M.FXPos, T->M.MapX(Next, 40));
    T->M.HandleRecord(ExtTextOut(R));
    const std::string C = Finish(*T);
    const double Y = T->M.MapY(30, 40) - T->M.FPainter->TextAscentTM();
    EXPECT_NE(C.find("1 0 0 1 " + N(*T, T->M.MapX(30, 40)) + " " + N(*T, Y) + " Tm"),
              std::string::npos)
        << C;
    EXPECT_NE(C.find("1 0 0 1 " + N(*T, T->M.MapX(Next, 40)) + " " + N(*T, Y) + " Tm"),
              std::string::npos)
        << C;

    // With advances the position moves by their sum.
    auto A = Begin();
    UseFont(*A, TLogFont{});
    A->M.HandleRecord(EmfValueRecord(22, 1));
    TTextOut S;
    S.Advances = {7, 8};
    A->M.HandleRecord(ExtTextOut(S));
    EXPECT_EQ(A->M.WFXPos, 15);
}

TEST_F(MetafileText, AlignmentFlagsPlaceTheRun) {
    struct TCase {
        int32_t Align;
        TPDFAlignment Painter;
        int Rise;  // 0 baseline, 1 ascent (top), 2 bottom bound
    } const Cases[] = {
        {0, paLeft, 1},  {6, paCenter, 1},      {2 | 8, paRight, 2},
        {24, paLeft, 0}, {6 | 24, paCenter, 0},
    };
    for (const TCase& C : Cases) {
        auto T = Begin();
        UseFont(*T, TLogFont{});
        T->M.HandleRecord(EmfValueRecord(22, uint32_t(C.Align)));
        TTextOut R;
        R.Advances = {10, 10};
        T->M.HandleRecord(ExtTextOut(R));
        TPDFPainter& P = *T->M.FPainter;
        EXPECT_EQ(P.FTextAlign, C.Painter) << C.Align;
        const double Rise = C.Rise == 0 ? 0 : C.Rise == 1 ? P.TextAscentTM() : P.TextBound(4);
        const double W = 2 * T->M.MapWidth(10);
        const double X = T->M.MapX(10, 20) - (C.Painter == paCenter  ? W / 2
                                              : C.Painter == paRight ? W
                                                                     : 0);
        const double Y = T->M.MapY(10, 20) - Rise;
        const std::string Content = Finish(*T);
        EXPECT_NE(Content.find("1 0 0 1 " + N(*T, X) + " " + N(*T, Y) + " Tm"), std::string::npos)
            << C.Align << "\n"
            << Content;
    }
}

TEST_F(MetafileText, EscapementTurnsTheRunAndItsRise) {
    auto T = Begin();
    TLogFont L;
    L.Escapement = 900;
    UseFont(*T, L);
    T->M.HandleRecord(ExtTextOut(TTextOut{}));
    const double Rise = T->M.FPainter->TextAscentTM();
    const std::string C = Finish(*T);
    // The turned run starts one ascent to the left of the reference point.
    EXPECT_NE(C.find("1 0 0 1 " + N(*T, T->M.MapX(10, 20) + Rise) + " " + N(*T, T->M.MapY(10, 20)) +
                     " cm"),
              std::string::npos)
        << C;
}

TEST_F(MetafileText, OpaqueBackgroundHighlightAndPathModes) {
    {
        // BkMode 2: the run is highlighted in the background colour.
        auto T = Begin();
        UseFont(*T, TLogFont{});
        T->M.HandleRecord(EmfValueRecord(25, 0x0000FF));  // red background
        T->M.HandleRecord(EmfValueRecord(18, 2));
        T->M.HandleRecord(ExtTextOut(TTextOut{}));
        EXPECT_EQ(T->M.FPainter->FTextHighlight, hsSquare);
        const std::string C = Finish(*T);
        const size_t Box = C.find("1 0 0 rg\n");
        ASSERT_NE(Box, std::string::npos) << C;
        EXPECT_LT(Box, C.find("BT"));
    }
    {
        // Text in a path bracket with pen and brush: outlines filled in the
        // brush colour.
        auto T = Begin();
        UseFont(*T, TLogFont{});
        T->M.FInPath = T->M.FHasPen = T->M.FHasFill = true;
        T->M.FFillColor = 0xFF0000;                       // blue
        T->M.HandleRecord(EmfValueRecord(24, 0x00FF00));  // green text
        T->M.HandleRecord(ExtTextOut(TTextOut{}));
        const std::string C = Finish(*T);
        EXPECT_NE(C.find("2 Tr"), std::string::npos) << C;
        EXPECT_NE(C.find("0 0 1 rg"), std::string::npos) << C;
        // The text colour comes back after the run.
        EXPECT_EQ(T->M.FPainter->TextColor(), "0 1 0 rg");
        EXPECT_EQ(T->M.FTextMode, 2);
    }
    {
        // ETO_OPAQUE fills the rectangle with the background colour, then
        // the brush colour comes back.
        auto T = Begin();
        UseFont(*T, TLogFont{});
        T->M.HandleRecord(EmfValueRecord(25, 0x00FF00));
        TTextOut R;
        R.Options = 0x2;
        R.Rect[0] = 5, R.Rect[1] = 6, R.Rect[2] = 50, R.Rect[3] = 30;
        T->M.HandleRecord(ExtTextOut(R));
        const std::string C = Finish(*T);
        const double L = T->M.MapX(5, 6), H = T->M.MapHeight(24);
        EXPECT_NE(C.find("0 1 0 rg\n"), std::string::npos) << C;
        EXPECT_NE(C.find(N(*T, L) + " " + N(*T, T->M.MapY(5, 6) - H) + " " +
                         N(*T, T->M.MapWidth(45)) + " " + N(*T, H) + " re\nf"),
                  std::string::npos)
            << C;
    }
}

TEST_F(MetafileText, UnderlineStrikeOutAndScalingReachThePainter) {
    auto T = Begin();
    TLogFont L;
    L.Underline = 1;
    L.StrikeOut = 1;
    L.Width = 5;  // 50 %
    UseFont(*T, L);
    T->M.HandleRecord(ExtTextOut(TTextOut{}));
    EXPECT_EQ(T->M.FPainter->FTextUnderline, usStrikeout);
    EXPECT_NE(Finish(*T).find("50 Tz"), std::string::npos);
}

TEST_F(MetafileText, TextColourReachesThePatternInUse) {
    Services.NewPattern = [](TPDFStructure* S, std::string Name) {
        return std::make_unique<TColorPattern>(S, std::move(Name));
    };
    auto T = Begin();
    T->M.FTextColor = 0x0000FF;
    TPDFPatternBase* P = T->M.NewPattern(5, TPDFMetafile::HatchBitmap(0));
    TPDFPatternBase* Other = T->M.NewPattern(6, TPDFMetafile::HatchBitmap(1));
    Services.NewPattern = nullptr;
    ASSERT_NE(P, nullptr);
    ASSERT_NE(Other, nullptr);
    T->M.FPatternBrushName = P->Name();
    T->M.HandleRecord(EmfValueRecord(24, 0x0000FF));
    T->M.HandleRecord(EmfValueRecord(24, 0xFF0000));
    T->M.HandleRecord(EmfValueRecord(24, 0xFF0000));
    EXPECT_EQ(P->Colors(), (std::vector<TColor>{0x0000FF, 0xFF0000}));
    EXPECT_TRUE(Other->Colors().empty());
    EXPECT_EQ(T->M.FTextColor, 0xFF0000u);
    EXPECT_EQ(T->M.FPainter->TextColor(), "0 0 1 rg");
}

TEST_F(MetafileText, RecordsReachingOutsideThemselvesDrawNothing) {
    TTextOut Long;
    Long.Count = 1000;
    TTextOut BadString;
    BadString.StringOffset = 0xFFFFFFF0;
    TTextOut BadDx;
    BadDx.AdvanceOffset = 0x7FFFFFFF;
    TTextOut Pdy;  // pairs of advances where the record holds single ones
    Pdy.Advances = {1, 2};
    TTextOut Huge;
    Huge.Count = 0xFFFFFFFF;
    Huge.Options = 0x6;  // opaque and clipped: nothing of them either
    std::string PdyRecord = ExtTextOut(Pdy);
    PdyRecord[52] = char(0x00);
    PdyRecord[53] = char(0x20);  // ETO_PDY set after the advances were written
    const std::string Cases[] = {
        ExtTextOut(Long),
        ExtTextOut(BadString),
        ExtTextOut(BadDx),
        ExtTextOut(Huge, true),
        PdyRecord,
        PolyTextOut({TTextOut{}}, false, 5),
        PolyTextOut({TTextOut{}}, false, INT_MAX),
        SmallTextOut(1, 1, u"abc", 0, 100),
        SmallTextOut(1, 1, u"abc", 0x300, 0xFFFFFFFF),
        FontRecord(1, TLogFont{}).substr(0, 60),
    };
    for (size_t I = 0; I < std::size(Cases); ++I) {
        std::string Rec = Cases[I];
        if (I + 1 == std::size(Cases)) {  // a cut font record: its size says so
            Rec[4] = char(Rec.size());
        }
        auto T = Begin();
        T->M.FEnhanced = true;
        UseFont(*T, TLogFont{}, 9);
        T->M.HandleRecord(Rec);
        const std::string C = Finish(*T);
        EXPECT_EQ(AfterScale(C), "") << I << "\n" << C;
        EXPECT_EQ(Entry(*T, 1), nullptr) << I;
    }
}

TEST_F(MetafileText, ClippedRunsAreBalancedEvenWhenTheyFail) {
    // A clipped run: its own q/Q around the clip and the text.
    auto T = Begin();
    UseFont(*T, TLogFont{});
    TTextOut R;
    R.Options = 0x4;
    R.Rect[0] = 0, R.Rect[1] = 0, R.Rect[2] = 40, R.Rect[3] = 30;
    T->M.HandleRecord(ExtTextOut(R));
    std::string C = AfterScale(Finish(*T));
    EXPECT_EQ(C.rfind("q\n", 0), 0u) << C;
    EXPECT_NE(C.find("W n"), std::string::npos) << C;
    EXPECT_TRUE(BalancedQ(C)) << C;

    // A world transform without horizontal scale: the run is drawn, moving
    // the current position then fails; the "Q" is still written and no
    // number that is not finite reaches the content.
    auto F = Begin();
    UseFont(*F, TLogFont{});
    F->M.HandleRecord(EmfRecord(35, TParams().F32(0).F32(1).F32(-1).F32(0).F32(0).F32(0)));
    ASSERT_EQ(F->M.eM11, 0);
    F->M.HandleRecord(EmfValueRecord(22, 1));
    F->M.HandleRecord(ExtTextOut(R));
    F->M.HandleRecord(ExtTextOut(R));
    C = Finish(*F);
    EXPECT_TRUE(BalancedQ(C)) << C;
    EXPECT_EQ(C.find("nan"), std::string::npos) << C;
    EXPECT_EQ(C.find("inf"), std::string::npos) << C;
}

TEST_F(MetafileText, InstalledFacesHoldFamiliesAndStyledNames) {
    const std::vector<std::string> Faces = TPDFMetafile::InstalledFaceNames();
    auto Has = [&Faces](std::string_view F) {
        return std::find(Faces.begin(), Faces.end(), F) != Faces.end();
    };
    // The stand-in faces the engine depends on, with the names documents use.
    EXPECT_TRUE(Has("Liberation Sans"));
    EXPECT_TRUE(Has("Liberation Sans Bold"));
    EXPECT_TRUE(Has("Arial"));
    // The look-up ignores case.
    TConverter T;
    T.M.FWinFonts = {"Liberation Sans Bold"};
    EXPECT_TRUE(T.M.FaceInstalled("LIBERATION sans bold"));
    EXPECT_FALSE(T.M.FaceInstalled("Liberation Sans"));
}

}  // namespace
