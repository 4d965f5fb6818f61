// Type 3 subsets of installed fonts: the codes the characters take, the
// names, widths and ToUnicode entries written for them, and the glyph
// procedures with their advance and box. Liberation Sans stands for Arial;
// a face made in the test gives outlines whose curves bulge beyond their
// end points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "fonts/Font.h"
#include "platform/fonts/FontResources.h"
#include "platform/fonts/PlatformFonts.h"
#include "tests/fonts/FontStore.h"
#include "tests/fonts/SfntWriter.h"
#include "tests/support/TestSupport.h"

namespace velmo::type3test {
namespace {

using test::BE16;
using test::BE32;

// The font store with Type 3 subsets made in it.
struct TType3Store : test::TFontStore {
    // A font made by NewSubsettedFont of Face with the text.
    std::unique_ptr<TPDFFont> Make(std::u16string_view Text, bool Scaled = true,
                                   const char* Face = "Arial") {
        auto F = std::make_unique<TPDFFont>(&S, "F1");
        EXPECT_TRUE(F->NewSubsettedFont(Face, 0, Text, Scaled));
        return F;
    }
    // The glyph procedure of a character.
    std::string Procedure(TPDFFont& F, char16_t C) {
        return Decoded(Dict(F.FFontDict, "CharProcs"), "VelmoPDF" + IntToHexA(C, 4));
    }
};

bool ArialIsLiberationSans() {
    platform::TResolvedFont R;
    platform::TPlatformFont F;
    F.Family = "Arial";
    return platform::ResolvePlatformFont(F, R) &&
           R.File.find("LiberationSans") != std::string::npos;
}

#define REQUIRE_ARIAL_OUTLINES()                                                \
    if (!ArialIsLiberationSans())                                               \
    VPL_SKIP_MISSING("Liberation Sans (fonts-liberation2), which stands for Arial, is not " \
                     "installed")

// The bfchar blocks of a ToUnicode CMap: the count each block announces and
// the entries it holds.
struct TBlocks {
    std::vector<int> Counts, Entries;
    std::string Text;  // from the first block to the last "endbfchar\n"
};
TBlocks BfcharBlocks(const std::string& CMap) {
    TBlocks B;
    const size_t First = CMap.find("beginbfchar");
    if (First != std::string::npos) {
        const size_t LineStart = CMap.rfind('\n', First);
        const size_t Last = CMap.rfind("endbfchar\n");
        B.Text = CMap.substr(LineStart + 1, Last + 10 - LineStart - 1);
    }
    std::istringstream In(CMap);
    std::string Line;
    int Entries = -1;
    while (std::getline(In, Line)) {
        if (Line.size() > 12 && Line.compare(Line.size() - 11, 11, "beginbfchar") == 0) {
            B.Counts.push_back(std::stoi(Line));
            Entries = 0;
        } else if (Line == "endbfchar") {
            B.Entries.push_back(Entries);
            Entries = -1;
        } else if (Entries >= 0) {
            ++Entries;
        }
    }
    return B;
}

std::string Bytes(std::initializer_list<int> Codes) {
    std::string S;
    for (int C : Codes) S += char(C);
    return S;
}

TEST(Type3SubsetFonts, CodesNamesAndToUnicodeEntries) {
    REQUIRE_ARIAL_OUTLINES();
    // 60 characters of their own ANSI codes: one run of names.
    std::u16string Sixty;
    std::string SixtyCodes, SixtyDiff = "[33";
    for (char16_t C = 33; C < 33 + 60; ++C) {
        Sixty += C;
        SixtyCodes += char(C);
        SixtyDiff += " /VelmoPDF" + IntToHexA(C, 4);
    }
    SixtyDiff += "]";
    struct TCase {
        const char* Label;
        std::u16string Text;
        std::string Codes;  // of the text, through GetCharacterCodes
        int32_t First, Last;
        std::string Differences;
        std::vector<int> Blocks;  // entries per bfchar block
        size_t Procedures;
    };
    const TCase Cases[] = {
        {"AB", u"AB", "AB", 65, 66, "[65 /VelmoPDF0041 /VelmoPDF0042]", {2}, 2},
        {"beyond 255", u"\u0416\u0436", Bytes({255, 254}), 254, 255,
         "[254 /VelmoPDF0436 /VelmoPDF0416]", {2}, 2},
        {"given twice", u"AA", Bytes({65, 65}), 65, 255, "[65 /VelmoPDF0041 255 /VelmoPDF0041]",
         {2}, 1},
        {"sixty", Sixty, SixtyCodes, 33, 92, SixtyDiff, {50, 10}, 60},
        {"empty", u"", "", 255, 255, "[]", {}, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        TType3Store T;
        auto F = T.Make(C.Text);
        EXPECT_EQ(F->FFontType, ftSubset);
        EXPECT_EQ(F->FFontName, "");
        EXPECT_EQ(F->GetCharacterCodes(C.Text), C.Codes);
        EXPECT_EQ(F->GetSubsetString(C.Text).size(), C.Text.size());
        EXPECT_EQ(F->FirstChar, C.First);
        EXPECT_EQ(F->LastChar, C.Last);
        EXPECT_EQ(T.Out(T.Get(F->FFontDict, "FirstChar")), std::to_string(C.First));
        EXPECT_EQ(T.Out(T.Get(F->FFontDict, "LastChar")), std::to_string(C.Last));
        auto* Enc = T.Dict(F->FFontDict, "Encoding");
        EXPECT_EQ(T.Out(T.Get(Enc, "Type")), "/Encoding");
        EXPECT_EQ(T.Out(T.Get(Enc, "Differences")), C.Differences);
        EXPECT_EQ(T.Keys(T.Dict(F->FFontDict, "CharProcs")).size(), C.Procedures);
        const TBlocks B = BfcharBlocks(T.Decoded(F->FFontDict, "ToUnicode"));
        EXPECT_EQ(B.Counts, C.Blocks);
        EXPECT_EQ(B.Entries, C.Blocks);
        ASSERT_EQ(F->Widths.size(), size_t(C.Last - C.First + 1));
    }

    // The first case, exactly.
    TType3Store T;
    auto F = T.Make(u"AB");
    EXPECT_EQ(BfcharBlocks(T.Decoded(F->FFontDict, "ToUnicode")).Text,
              "2 beginbfchar\n<41> <0041>\n<42> <0042>\nendbfchar\n");
    // The empty text keeps one code of width 0.
    TType3Store E;
    auto G = E.Make(u"");
    EXPECT_EQ(G->Widths, std::vector<int32_t>{0});
    EXPECT_EQ(E.Out(E.Get(G->FFontDict, "Widths")), "[0]");
}

TEST(Type3SubsetFonts, ADuplicateCodeNamesTheSameProcedureAndWidth) {
    REQUIRE_ARIAL_OUTLINES();
    TType3Store T;
    auto F = T.Make(u"AA");
    ASSERT_EQ(F->Widths.size(), 191u);
    EXPECT_EQ(F->Widths.front(), 667);
    EXPECT_EQ(F->Widths.back(), 667);
    for (size_t I = 1; I + 1 < F->Widths.size(); ++I) EXPECT_EQ(F->Widths[I], 0) << I;
    // Both codes reach the one procedure through the one name.
    EXPECT_EQ(F->GetSubsetString(u"A"), "A");
    EXPECT_EQ(T.Keys(T.Dict(F->FFontDict, "CharProcs")), std::vector<std::string>{"VelmoPDF0041"});
}

TEST(Type3SubsetFonts, DictionaryWidthsMatrixAndMetrics) {
    REQUIRE_ARIAL_OUTLINES();
    struct TCase {
        bool Scaled;
        const char* Matrix;
    };
    for (const TCase& C : {TCase{true, "[0.001 0 0 0.001 0 0]"}, TCase{false, "[1 0 0 1 0 0]"}}) {
        SCOPED_TRACE(C.Matrix);
        TType3Store T;
        auto F = T.Make(u"AB a", C.Scaled);
        EXPECT_EQ(T.Out(T.Get(F->FFontDict, "FontMatrix")), C.Matrix);
        EXPECT_EQ(T.Keys(F->FFontDict),
                  (std::vector<std::string>{"Type", "Subtype", "FontBBox", "FontMatrix", "Encoding",
                                            "CharProcs", "FirstChar", "LastChar", "Widths",
                                            "ToUnicode"}));
        EXPECT_EQ(T.Out(T.Get(F->FFontDict, "Subtype")), "/Type3");
        // Liberation Sans's advances in thousandths: space 278, A and B
        // 667, a 556.
        EXPECT_EQ(F->FirstChar, 32);
        EXPECT_EQ(F->LastChar, 97);
        EXPECT_EQ(F->CharWidth(u' '), 278);
        EXPECT_EQ(F->CharWidth(u'A'), 667);
        EXPECT_EQ(F->CharWidth(u'B'), 667);
        EXPECT_EQ(F->CharWidth(u'a'), 556);
        EXPECT_EQ(F->CharWidth(u'z'), 0);
        // Procedures first, then the ToUnicode stream, the font last.
        auto* Procs = T.Dict(F->FFontDict, "CharProcs");
        const int32_t ToUni = T.RefNum(F->FFontDict, "ToUnicode");
        for (const std::string& Name : T.Keys(Procs)) EXPECT_LT(T.RefNum(Procs, Name), ToUni);
        EXPECT_EQ(F->FIndRef->ObjNum, ToUni + 1);
        auto* ToUniStream = ObjAs<TPDFStream>(T.Objects[ToUni]);
        ASSERT_NE(ToUniStream, nullptr);
        EXPECT_EQ(T.Out(ToUniStream->FDictionary->FindValueByKeyName("CMapName", false)),
                  "/Adobe--000");
        const std::string CMap = ToUniStream->GetDecodedStream();
        EXPECT_EQ(CMap.rfind("%!PS-Adobe-3.0 Resource-CMap\r", 0), 0u);
        EXPECT_NE(CMap.find("<00> <FF>"), std::string::npos);
        // The platform's metrics of the face, as a TrueType font of the
        // same name has them.
        auto TT = std::make_unique<TPDFFont>(&T.S, "F2");
        ASSERT_TRUE(TT->NewTrueTypeFont("Arial", false, false, false));
        EXPECT_GT(F->FAscent, 0);
        EXPECT_LT(F->FDescent, 0);
        EXPECT_EQ(F->FAscent, TT->FAscent);
        EXPECT_EQ(F->FDescent, TT->FDescent);
        EXPECT_EQ(F->FAscentTM, TT->FAscentTM);
        EXPECT_EQ(F->FDescentTM, TT->FDescentTM);
        EXPECT_EQ(F->FInternalLeading, TT->FInternalLeading);
        EXPECT_EQ(F->FExternalLeading, TT->FExternalLeading);
        EXPECT_EQ(F->FHeight, TT->FHeight);
        EXPECT_EQ(F->FAveCharWidth, TT->FAveCharWidth);
        EXPECT_EQ(F->FBound.Left, TT->FBound.Left);
        EXPECT_EQ(F->FBound.Top, TT->FBound.Top);
        EXPECT_EQ(F->FBound.Right, TT->FBound.Right);
        EXPECT_EQ(F->FBound.Bottom, TT->FBound.Bottom);
    }
}

// The numbers of a path and its operators, split.
struct TPathText {
    std::vector<double> X, Y;
    std::string Operators;
};
TPathText ParsePath(const std::string& Text) {
    TPathText P;
    std::istringstream In(Text);
    std::vector<double> Pending;
    std::string Token;
    while (In >> Token) {
        if (std::isdigit(uint8_t(Token[0])) || Token[0] == '-' || Token[0] == '.') {
            Pending.push_back(std::stod(Token));
            continue;
        }
        for (size_t I = 0; I + 1 < Pending.size(); I += 2) {
            P.X.push_back(Pending[I]);
            P.Y.push_back(Pending[I + 1]);
        }
        Pending.clear();
        P.Operators += Token + " ";
    }
    return P;
}

TEST(Type3SubsetFonts, ProceduresStartWithAdvanceAndBox) {
    REQUIRE_ARIAL_OUTLINES();
    TType3Store T;
    auto F = T.Make(u"Ag ");
    for (char16_t C : {u'A', u'g'}) {
        SCOPED_TRACE(std::string(1, char(C)));
        const std::string Proc = T.Procedure(*F, C);
        const size_t Eol = Proc.find('\n');
        ASSERT_NE(Eol, std::string::npos);
        std::istringstream Head(Proc.substr(0, Eol));
        int32_t Wx, Wy, L, B, R, Top;
        std::string Op;
        ASSERT_TRUE(Head >> Wx >> Wy >> L >> B >> R >> Top >> Op) << Proc.substr(0, Eol);
        EXPECT_EQ(Op, "d1");
        EXPECT_EQ(Wx, F->CharWidth(C));
        EXPECT_EQ(Wy, 0);
        // The path: moves, lines and curves, closed and filled, no state.
        const TPathText P = ParsePath(Proc.substr(Eol + 1));
        ASSERT_FALSE(P.X.empty());
        EXPECT_EQ(P.Operators.rfind("m ", 0), 0u) << P.Operators;
        EXPECT_EQ(P.Operators.substr(P.Operators.size() - 4), "h f ") << P.Operators;
        EXPECT_EQ(P.Operators.find_first_not_of("mlch f"), std::string::npos) << P.Operators;
        // The box is the least box of whole units around every point.
        double MinX = 1e9, MinY = 1e9, MaxX = -1e9, MaxY = -1e9;
        for (size_t I = 0; I < P.X.size(); ++I) {
            MinX = std::min(MinX, P.X[I]);
            MinY = std::min(MinY, P.Y[I]);
            MaxX = std::max(MaxX, P.X[I]);
            MaxY = std::max(MaxY, P.Y[I]);
        }
        EXPECT_EQ(L, int32_t(std::floor(MinX)));
        EXPECT_EQ(B, int32_t(std::floor(MinY)));
        EXPECT_EQ(R, int32_t(std::ceil(MaxX)));
        EXPECT_EQ(Top, int32_t(std::ceil(MaxY)));
        if (C == u'g') {
            EXPECT_LT(B, 0);
        }
    }
    // The space has an advance and nothing to fill.
    EXPECT_EQ(T.Procedure(*F, u' '), "278 0 0 0 0 0 d1\n\n");
}

// ---------------------------------------------------------------------------
// Boxes of outlines and of glyphs without one

// A face of 1000 units per em whose A and B are single quadratic curves
// with their control point far outside the end points, and whose space has
// no outline.
std::string BulgingFace(const std::u16string& Family) {
    const std::vector<std::string> Glyphs = {
        test::SimpleGlyph({{{0, 0}, {500, 0}, {250, 500}}}),
        // A: from (100, 50) through a control at (500, 1050) to (900, 50).
        test::SimpleGlyph({{{100, 50}, {500, 1050, false}, {900, 50}}}),
        // B: from (200, 100) through a control at (0, 500) to (200, 900).
        test::SimpleGlyph({{{200, 100}, {0, 500, false}, {200, 900}}}),
        std::string(),
    };
    auto [Glyf, Loca] = test::GlyfLoca(Glyphs);
    test::TSfntWriter W;
    W.AddTable("head", test::HeadTable(1000, 1, {0, 0, 900, 900}));
    W.AddTable("maxp", test::MaxpTable(uint16_t(Glyphs.size())));
    W.AddTable("loca", Loca);
    W.AddTable("glyf", Glyf);
    W.AddTable("hhea", test::HheaTable(4, 900, -100));
    // Left side bearings as the glyphs' boxes have them.
    W.AddTable("hmtx", BE16(500) + BE16(0) + BE16(1000) + BE16(100) + BE16(300) + BE16(0) +
                           BE16(250) + BE16(0));
    std::string O = BE16(4) + BE16(500);
    O.resize(68, '\0');
    O += BE16(900) + BE16(uint16_t(-100)) + BE16(0) + BE16(900) + BE16(100);
    O.resize(96, '\0');
    W.AddTable("OS/2", O);
    W.AddTable("post", BE32(0x00030000) + std::string(28, '\0'));
    W.AddTable("cmap",
               test::CmapTable({{3, 1, test::CmapFormat4({{u' ', 3}, {u'A', 1}, {u'B', 2}})}}));
    W.AddTable("name", test::NameTable({{3, 1, 0x0409, 1, Family}, {3, 1, 0x0409, 4, Family}}));
    return W.Build();
}

using test::TAddedFace;

TEST(Type3SubsetFonts, CurveControlsWidenTheBox) {
    // A box of the end points alone would cut the curves: A would be 0
    // units high and B would lose its bulge to the left.
    TAddedFace Added(BulgingFace(u"Velmo Bulge Face"));
    ASSERT_TRUE(Added.Added());
    struct TCase {
        char16_t C;
        const char* Head;  // the procedure's first line
    };
    // The cubic controls of a quadratic (S, B, E) are (2B + S) / 3 and
    // (2B + E) / 3: A's at y 716.67, B's at x 66.67.
    const TCase Cases[] = {
        {u'A', "1000 0 100 50 900 717 d1"},
        {u'B', "300 0 66 100 200 900 d1"},
    };
    TType3Store T;
    auto F = T.Make(u"AB", true, "Velmo Bulge Face");
    for (const TCase& C : Cases) {
        const std::string Proc = T.Procedure(*F, C.C);
        EXPECT_EQ(Proc.substr(0, Proc.find('\n')), C.Head) << Proc;
    }
    EXPECT_EQ(T.Out(T.Get(F->FFontDict, "FontBBox")), "[66 50 900 900]");
}

TEST(Type3SubsetFonts, GlyphsWithoutOutlineHaveAnEmptyBox) {
    // No inverted box 1000 1000 0 0, for the glyph or for the font.
    TAddedFace Added(BulgingFace(u"Velmo Bulge Face"));
    ASSERT_TRUE(Added.Added());
    struct TCase {
        const char* Label;
        std::u16string Text;
        const char* FontBox;
    };
    const TCase Cases[] = {
        {"space alone", u" ", "[0 0 0 0]"},
        {"nothing", u"", "[0 0 0 0]"},
        // An empty glyph does not pull the font's box to the origin.
        {"space and A", u" A", "[100 50 900 717]"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        TType3Store T;
        auto F = T.Make(C.Text, true, "Velmo Bulge Face");
        EXPECT_EQ(T.Out(T.Get(F->FFontDict, "FontBBox")), C.FontBox);
        if (C.Text.find(u' ') != std::u16string::npos) {
            EXPECT_EQ(T.Procedure(*F, u' '), "250 0 0 0 0 0 d1\n\n");
        }
    }
}

}  // namespace
}  // namespace velmo::type3test
