// The funnel's outputs: CSV, raw text, the text list, the lines laid out on a
// character grid and the area queries, on blocks made here and on a page
// rendered into the funnel.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Structure.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "fonts/FontCollection.h"
#include "forms/TextFunnel.h"
#include "forms/TextList.h"
#include "render/Renderer.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/EngineServices.h"
#include "fonts/Type1Decoder.h"

namespace velmo {
namespace {

std::string Narrow(std::u16string_view W) {
    std::string S;
    for (char16_t C : W) S += C < 0x80 ? static_cast<char>(C) : '?';
    return S;
}

// A run of Text whose box runs from (X1, Y1) to (X2, Y2) in page space,
// its characters evenly spread over the width.
void AddRun(TPDFTextFunnel& F, std::u16string_view Text, double X1, double Y1, double X2, double Y2,
            std::string_view Font = "F1", double Size = 10,
            const TPDFTextColor& Color = {"#000000", {0, 0, 0}}) {
    std::vector<double> Offsets;
    const double Step = Text.empty() ? 0 : (X2 - X1) / Text.size();
    for (size_t J = 0; J < std::max<size_t>(Text.size(), 1); ++J) Offsets.push_back(X1 + Step * J);
    F.SetNextMatch(false);
    F.AddText(IdentityXForm, Text, Color, Font, Size, X1, Y1, X2 - X1, Y2 - Y1, Offsets);
}

// A block placed by its layout box: Left and Top from the top edge of a
// page PageHeight high.
constexpr double kPageHeight = 1000;
void AddBox(TPDFTextFunnel& F, std::u16string_view Text, double Left, double Top, double Width,
            double Height, double PageHeight = kPageHeight) {
    AddRun(F, Text, Left, PageHeight - Top - Height, Left + Width, PageHeight - Top);
}

// Splits a CSV line into its fields; commas inside double quotes belong to
// the field.
std::vector<std::string> Fields(const std::string& Line) {
    std::vector<std::string> Out(1);
    bool Quoted = false;
    for (size_t I = 0; I < Line.size(); ++I) {
        const char C = Line[I];
        if (C == '\\' && Quoted && I + 1 < Line.size()) {
            Out.back() += C;
            Out.back() += Line[++I];
        } else if (C == '"') {
            Quoted = !Quoted;
            Out.back() += C;
        } else if (C == ',' && !Quoted) {
            Out.emplace_back();
        } else {
            Out.back() += C;
        }
    }
    return Out;
}

TEST(FunnelOutput, CSVRecordFieldByFieldPerOriginAndScale) {
    struct TCase {
        int32_t Origin;
        double Scale;
        std::vector<std::string> Corners;
    } Cases[] = {
        {0, 1, {"10", "20", "30", "20", "30", "30", "10", "30"}},
        {1, 1, {"10", "80", "30", "80", "30", "70", "10", "70"}},
        {2, 1, {"190", "80", "170", "80", "170", "70", "190", "70"}},
        {3, 2, {"380", "40", "340", "40", "340", "60", "380", "60"}},
        {1, 0.5, {"5", "40", "15", "40", "15", "35", "5", "35"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE("origin " + std::to_string(C.Origin) + " scale " + std::to_string(C.Scale));
        TPDFTextFunnel F;
        AddRun(F, u"A,B", 10, 20, 30, 30, "Helvetica", 10, {"#FF0000", {1, 0, 0}});
        F.SetPageSize(200, 100);
        F.SetOrigin(C.Origin);
        F.SetScale(C.Scale);
        const std::string CSV = Narrow(F.GetCSV());
        ASSERT_GE(CSV.size(), 2u);
        EXPECT_EQ(CSV.substr(CSV.size() - 2), "\r\n");
        EXPECT_EQ(CSV.find("\r\n"), CSV.size() - 2);  // one line only
        std::vector<std::string> Want = {"\"Helvetica\"", "#FF0000", "10"};
        Want.insert(Want.end(), C.Corners.begin(), C.Corners.end());
        Want.push_back("\"A,B\"");
        EXPECT_EQ(Fields(CSV.substr(0, CSV.size() - 2)), Want);
    }
}

TEST(FunnelOutput, QuoteAndLineBreaksInCSVAndRawText) {
    struct TCase {
        std::u16string Text;
        std::string Written;
    } Cases[] = {
        {u"say \"hi\"", "say \\\"hi\\\""},
        {u"one\rtwo", "one two"},
        {u"one\ntwo", "one\ntwo"},
        {u"a\r\nb", "a \nb"},
        {u"\"", "\\\""},
        {u"back\\slash", "back\\slash"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Written);
        TPDFTextFunnel F;
        AddRun(F, C.Text, 10, 20, 30, 30);
        F.SetPageSize(100, 100);
        EXPECT_EQ(Narrow(F.GetRawText()), C.Written + "\r\n");
        const std::string CSV = Narrow(F.GetCSV());
        const std::string Tail = ",\"" + C.Written + "\"\r\n";
        ASSERT_GE(CSV.size(), Tail.size());
        EXPECT_EQ(CSV.substr(CSV.size() - Tail.size()), Tail);
    }
}

TEST(FunnelOutput, SortBlocksOrdersTopToBottomThenLeftToRight) {
    TPDFTextFunnel F;
    F.SetPageSize(600, kPageHeight);
    AddBox(F, u"bottom right", 300, 500, 60, 10);
    AddBox(F, u"top right", 300, 100, 60, 10);
    AddBox(F, u"top left", 10, 100, 60, 10);
    AddBox(F, u"bottom left", 10, 500, 60, 10);
    AddBox(F, u"middle", 200, 300, 60, 10);
    const std::string Created =
        "bottom right\r\ntop right\r\ntop left\r\nbottom left\r\nmiddle\r\n";
    const std::string Sorted = "top left\r\ntop right\r\nmiddle\r\nbottom left\r\nbottom right\r\n";
    EXPECT_EQ(Narrow(F.GetRawText()), Created);
    F.FSortBlocks = true;
    EXPECT_EQ(Narrow(F.GetRawText()), Sorted);
    // The CSV and the text list follow the same order.
    const std::string CSV = Narrow(F.GetCSV());
    EXPECT_LT(CSV.find("top left"), CSV.find("top right"));
    EXPECT_LT(CSV.find("middle"), CSV.find("bottom left"));
    EXPECT_LT(CSV.find("bottom left"), CSV.find("bottom right"));
    std::unique_ptr<TPDFTextListBase> L = F.GetTextList();
    ASSERT_EQ(L->TextCount(), 5);
    EXPECT_EQ(L->TextString(1), u"top left");
    EXPECT_EQ(L->TextString(5), u"bottom right");
    // The output order is what TextBlock reads.
    ASSERT_NE(F.TextBlock(0), nullptr);
    EXPECT_EQ(F.TextBlock(0)->Text, u"top left");
    EXPECT_EQ(F.TextBlock(0)->Left, 10);
    EXPECT_EQ(F.TextBlock(0)->Top, 100);
    EXPECT_EQ(F.TextBlock(0)->VCentre, 105);
    EXPECT_EQ(F.TextBlock(0)->HCentre, 40);
}

std::string Blanks(size_t N) { return std::string(N, ' '); }

std::string Breaks(size_t N) {
    std::string S;
    for (size_t I = 0; I < N; ++I) S += "\r\n";
    return S;
}

struct TBox {
    std::u16string Text;
    double Left, Top, Width, Height;
};

std::string Lines(const std::vector<TBox>& Boxes, double PageWidth = 600,
                  double PageHeight = kPageHeight) {
    TPDFTextFunnel F;
    for (const TBox& B : Boxes) AddBox(F, B.Text, B.Left, B.Top, B.Width, B.Height, PageHeight);
    F.SetPageSize(PageWidth, PageHeight);
    F.SetTokenAdjacency();
    return Narrow(F.CreateTextLines());
}

TEST(FunnelOutput, TextLinesOnTheCharacterGrid) {
    const std::string E = "\r\n";
    struct TCase {
        const char* Name;
        std::vector<TBox> Boxes;
        std::string Want;
    } Cases[] = {
        // Rows 10 and 13 at 8 points a row; column 10 at 5 points a column
        // puts the first character at position 11.
        {"tops 80 and 104",
         {{u"first", 50, 80, 30, 10}, {u"second", 50, 104, 30, 10}},
         Breaks(8) + Blanks(11) + "first" + E + E + Blanks(11) + "second" + E},
        // One line of two blocks, in the order of their left edges.
        {"two blocks on a line",
         {{u"World", 100, 0, 30, 10}, {u"Hello", 50, 0, 30, 10}},
         Blanks(11) + "Hello" + Blanks(5) + "World" + E},
        // A block whose column lies within the text before it follows that
        // text after one blank when it starts within a fifth of its height
        // of the last right edge, else after two.
        {"touching blocks",
         {{u"abcdef", 50, 0, 20, 10}, {u"gh", 71, 0, 20, 10}},
         Blanks(11) + "abcdef gh" + E},
        {"near blocks",
         {{u"abcdef", 50, 0, 20, 10}, {u"gh", 73, 0, 20, 10}},
         Blanks(11) + "abcdef  gh" + E},
        // A block more than 175 points tall joins the line of a short block
        // left of it.
        {"tall block joins",
         {{u"short", 50, 95, 10, 10}, {u"tall", 100, 0, 30, 200}},
         Breaks(10) + Blanks(11) + "short" + Blanks(5) + "tall" + E},
        // But it anchors no line: the short block right of it on the same
        // centre starts a line of its own instead of joining the tall one.
        {"tall block does not anchor",
         {{u"tall", 0, 0, 20, 200}, {u"short", 50, 95, 10, 10}},
         Blanks(1) + "tall" + E + Breaks(9) + Blanks(11) + "short" + E},
        // Lines come out top to bottom, whatever the order of creation.
        {"lines by top",
         {{u"lower", 50, 200, 30, 10}, {u"upper", 50, 0, 30, 10}},
         Blanks(11) + "upper" + E + Breaks(22) + Blanks(11) + "lower" + E},
        // Trailing blanks and control characters are dropped from a line.
        {"trailing blanks", {{u"ab  \t", 50, 0, 30, 10}}, Blanks(11) + "ab" + E},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Lines(C.Boxes), C.Want);
    }
}

TEST(FunnelOutput, LinkedBlocksPointBothWays) {
    // The right neighbour's left link names the block before it; the head
    // of a line has none.
    TPDFTextFunnel F;
    AddBox(F, u"c", 150, 0, 30, 10);
    AddBox(F, u"a", 50, 0, 30, 10);
    AddBox(F, u"b", 100, 0, 30, 10);
    F.SetPageSize(600, kPageHeight);
    F.SetTokenAdjacency();
    std::vector<std::u16string> Order;
    for (int32_t I = 0; F.TextBlock(I); ++I) Order.push_back(F.TextBlock(I)->Text);
    ASSERT_EQ(Order, (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_EQ(F.TextBlock(0)->LeftLine, -1);
    EXPECT_EQ(F.TextBlock(0)->RightLine, 1);
    EXPECT_EQ(F.TextBlock(1)->LeftLine, 0);
    EXPECT_EQ(F.TextBlock(1)->RightLine, 2);
    EXPECT_EQ(F.TextBlock(2)->LeftLine, 1);
    EXPECT_EQ(F.TextBlock(2)->RightLine, -1);
    EXPECT_EQ(Narrow(F.CreateTextLines()),
              Blanks(11) + "a" + Blanks(9) + "b" + Blanks(9) + "c\r\n");
}

TEST(FunnelOutput, TextLinesStayWithinThePageGrid) {
    // Text far below, right of and left of a small page still comes out, on
    // the page's last row or column or its first column; the output stays
    // the size of the page's grid.
    // A page 100 x 100 has 20 columns and 13 rows.
    EXPECT_EQ(
        Lines({{u"below", 50, 1.0e8, 30, 10},
               {u"right", 1.0e8, 0, 30, 10},
               {u"left", -1.0e8, 20, 30, 10}},
              100, 100),
        Blanks(21) + "right\r\n" + Blanks(1) + "left\r\n" + Breaks(9) + Blanks(11) + "below\r\n");

    // A media box of 10^12 points: the grid is held to a bounded number of
    // rows and columns.
    TPDFTextFunnel F;
    AddRun(F, u"corner", 1.0e12 - 100, 10, 1.0e12 - 50, 20);
    AddRun(F, u"top", 10, 1.0e12 - 20, 40, 1.0e12 - 10);
    F.SetPageSize(1.0e12, 1.0e12);
    F.SetTokenAdjacency();
    const std::string Huge = Narrow(F.CreateTextLines());
    EXPECT_LT(Huge.size(), 200000u);
    EXPECT_NE(Huge.find("corner"), std::string::npos);
    EXPECT_EQ(Huge.find("top"), 3u);

    // Scale factors that cannot divide fall back to the defaults.
    TPDFTextFunnel G;
    AddBox(G, u"x", 50, 80, 30, 10);
    G.SetPageSize(600, kPageHeight);
    G.FHorzScaleFactor = 0;
    G.FVertScaleFactor = -1;
    G.SetTokenAdjacency();
    EXPECT_EQ(Narrow(G.CreateTextLines()), Breaks(8) + Blanks(11) + "x\r\n");
}

// The linking rule written plainly, each block walking its anchor's line to
// the end.
std::vector<std::pair<int32_t, int32_t>> ReferenceLinks(const std::vector<TPDFTextFunnelBlock>& B) {
    const size_t N = B.size();
    std::vector<int32_t> L(N, -1), R(N, -1);
    std::vector<int> Claimed(10000, 0);
    std::vector<std::pair<int32_t, size_t>> Anchors;
    for (size_t K = 0; K < N; ++K) {
        if (B[K].Height > 175) continue;
        int Count = 0;
        for (int Y = B[K].Top; Y <= B[K].Bottom; ++Y)
            if (Y >= 0 && Y < 10000 && !Claimed[size_t(Y)]) Claimed[size_t(Y)] = 1, ++Count;
        if (Count > 0 && Count > B[K].Height / 2.0) Anchors.push_back({B[K].VCentre, K});
    }
    auto EndFrom = [&](size_t A) {
        size_t E = A;
        while (R[E] >= 0 && L[size_t(R[E])] == int32_t(E)) E = size_t(R[E]);
        return E;
    };
    for (size_t K = 0; K < N; ++K) {
        int64_t Best = 9999;
        int64_t A = -1;
        for (const auto& [V, I] : Anchors) {
            const int64_t D = std::abs(int64_t(V) - B[K].VCentre);
            if (D < Best) Best = D, A = int64_t(I);
        }
        if (A < 0 || size_t(A) == K) continue;
        const size_t E = EndFrom(size_t(A));
        if (R[E] == int32_t(K) || B[E].Right >= B[K].Left + 5) continue;
        // The end of a line never has a right neighbour to replace.
        EXPECT_EQ(R[E], -1);
        R[E] = int32_t(K);
        if (L[K] == -1) L[K] = int32_t(E);
    }
    std::vector<std::pair<int32_t, int32_t>> Out;
    for (size_t K = 0; K < N; ++K) Out.push_back({L[K], R[K]});
    return Out;
}

TEST(FunnelOutput, LinksEqualTheRuleOverEveryAnchor) {
    std::mt19937 Rng(53);
    for (int Round = 0; Round < 30; ++Round) {
        // Crowded blocks: many share centres (the first anchor made wins),
        // some are narrow, some taller than 175 points.
        std::uniform_int_distribution<int> Left(0, 300), Top(0, 400), Width(0, 40), Height(0, 30),
            Tall(0, 9);
        TPDFTextFunnel F;
        for (int I = 0; I < 300; ++I) {
            const double H = Tall(Rng) == 0 ? 180 + Height(Rng) : Height(Rng) / 3 * 3;
            AddBox(F, u"x", Left(Rng) / 4 * 4, Top(Rng) / 3 * 3, Width(Rng) / 8, H);
        }
        F.SetPageSize(600, kPageHeight);
        F.SetTokenAdjacency();
        std::vector<TPDFTextFunnelBlock> Ordered;
        std::vector<std::pair<int32_t, int32_t>> Got;
        for (int32_t I = 0; F.TextBlock(I); ++I) {
            Ordered.push_back(*F.TextBlock(I));
            Got.push_back({F.TextBlock(I)->LeftLine, F.TextBlock(I)->RightLine});
        }
        ASSERT_EQ(Got, ReferenceLinks(Ordered)) << "round " << Round;
        // Every block comes out once.
        const std::string Out = Narrow(F.CreateTextLines());
        EXPECT_EQ(std::count(Out.begin(), Out.end(), 'x'), 300) << "round " << Round;
    }
}

TEST(FunnelOutput, LongLinesLinkInNearLinearTime) {
    // 100,000 blocks on one line: walking the line from its anchor for every
    // block would take billions of steps.
    TPDFTextFunnel F;
    for (int I = 0; I < 100000; ++I) AddBox(F, u"w", 10.0 * I, 100, 5, 10);
    F.SetPageSize(1.0e6, kPageHeight);
    F.SetTokenAdjacency();
    for (int32_t I = 0; I < 100000; ++I) {
        ASSERT_EQ(F.TextBlock(I)->LeftLine, I - 1);
        ASSERT_EQ(F.TextBlock(I)->RightLine, I == 99999 ? -1 : I + 1);
    }
    const std::u16string Out = F.CreateTextLines();
    EXPECT_EQ(std::count(Out.begin(), Out.end(), u'\n'), 11);
}

TEST(FunnelOutput, AreaQueriesAreStrictWithAndWithoutPartial) {
    // One block and one image with the corners (10, 20) and (30, 30).
    TPDFTextFunnel F;
    AddRun(F, u"Gr\u00FC\u00DFe", 10, 20, 30, 30);
    TPDFTextFunnelImage Image;
    Image.XObjectName = "/Im1";
    Image.P1 = {10, 20};
    Image.P2 = {30, 20};
    Image.P3 = {30, 30};
    Image.P4 = {10, 30};
    F.AddImage(Image);
    struct TCase {
        const char* Name;
        double Left, Top, Width, Height;
        bool Whole, Partial;  // counted without and with Partial
    } Cases[] = {
        {"around", 0, 40, 40, 40, true, true},
        {"left edge on the corners", 10, 40, 40, 40, false, true},
        {"right edge on the corners", 0, 40, 30, 40, false, true},
        {"top edge on the corners", 0, 30, 40, 40, false, true},
        {"bottom edge on the corners", 0, 40, 40, 20, false, true},
        {"exactly the box", 10, 30, 20, 10, false, false},
        {"over the right half", 20, 40, 40, 40, false, true},
        {"beside", 40, 40, 40, 40, false, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (const bool Partial : {false, true}) {
            const bool Want = Partial ? C.Partial : C.Whole;
            TVelmoPDFStringList Texts, Images;
            Texts.Add("stale");
            Images.Add("stale");
            F.GetTextInArea(C.Left, C.Top, C.Width, C.Height, Texts, Partial);
            F.GetImagesInArea(C.Left, C.Top, C.Width, C.Height, Images, Partial);
            ASSERT_EQ(Texts.Count(), Want ? 1 : 0) << "partial " << Partial;
            ASSERT_EQ(Images.Count(), Want ? 1 : 0) << "partial " << Partial;
            if (Want) {
                EXPECT_EQ(Texts.Get(0),
                          "Gr\xC3\xBC\xC3\x9F"
                          "e");
                EXPECT_EQ(Images.Get(0), "Im1 10 20 20 10");
            }
        }
    }
}

TEST(FunnelOutput, ImageDescriptionGivesNamePositionAndSize) {
    struct TCase {
        const char* Name;
        TPDFDoublePoint P1, P2, P3, P4;
        std::string Want;
    } Cases[] = {
        {"/Im1",
         {10.5, 20.25},
         {110.5, 20.25},
         {110.5, 70.25},
         {10.5, 70.25},
         "Im1 10.5 20.25 100 50"},
        // Mirrored and flipped: the size is never negative.
        {"/Photo", {110, 70}, {10, 70}, {10, 20.125}, {110, 20.125}, "Photo 110 70 100 49.88"},
        {"", {1, 2}, {4, 2}, {4, 6}, {1, 6}, " 1 2 3 4"},
    };
    TPDFTextFunnel F;
    for (const TCase& C : Cases) F.AddImage({C.Name, "5 0 R", C.P1, C.P2, C.P3, C.P4});
    TVelmoPDFStringList List;
    F.GetImagesInArea(-1000, 1000, 2000, 2000, List, true);
    ASSERT_EQ(List.Count(), 3);
    for (int32_t I = 0; I < 3; ++I) EXPECT_EQ(List.Get(I), Cases[I].Want);
}

TEST(FunnelOutput, TextListWidthsAndCSVWidthsLine) {
    // "Hel" and "lo" 3 points apart at size 12 join with a blank at the old
    // right edge: starts 100, 106, 112, 118 (the blank), 121, 127; right
    // edge 133.
    TPDFTextFunnel F;
    const TPDFTextColor Color{"#0000FF", {0, 0, 1}};
    F.AddText(IdentityXForm, u"Hel", Color, "Helvetica", 12, 100, 700, 18, 12,
              std::vector<double>{100, 106, 112});
    F.AddText(IdentityXForm, u"lo", Color, "Helvetica", 12, 121, 700, 12, 12,
              std::vector<double>{121, 127});
    ASSERT_EQ(F.BlockCount(), 1);
    F.SetPageSize(612, 792);
    F.SetScale(2);

    std::unique_ptr<TPDFTextListBase> List = F.GetTextList();
    ASSERT_NE(dynamic_cast<TPDFTextList*>(List.get()), nullptr);
    ASSERT_EQ(List->TextCount(), 1);
    EXPECT_EQ(List->TextString(1), u"Hel lo");
    const double Widths[] = {12, 12, 12, 6, 12, 12};
    for (int32_t P = 1; P <= 6; ++P) EXPECT_DOUBLE_EQ(List->TextCharWidth(1, P), Widths[P - 1]);
    EXPECT_EQ(List->TextCharWidth(1, 7), -1);
    // Bounds stay in page space, unscaled.
    const double Bounds[] = {100, 700, 133, 700, 133, 712, 100, 712};
    for (int32_t B = 1; B <= 8; ++B) EXPECT_DOUBLE_EQ(List->TextBounds(1, B), Bounds[B - 1]);
    EXPECT_EQ(List->TextFontName(1), "Helvetica");
    EXPECT_EQ(List->TextFontSize(1), 12);
    EXPECT_EQ(List->TextColorType(1), 3);
    EXPECT_EQ(List->TextColor(1, 3), 1);
    const std::string Head = "CNT:6\r\nFNT:Helvetica\r\nSIZ:12\r\nCLR:#0000FF\r\n";
    EXPECT_EQ(Narrow(List->TextBlockAsString(1, 0, 612, 792, 1)).substr(0, Head.size()), Head);

    F.SetOutputWidths(true);
    const std::string CSV = Narrow(F.GetCSV());
    const size_t Second = CSV.find("\r\n") + 2;
    EXPECT_EQ(CSV.substr(Second), "12,12,12,6,12,12\r\n");
    // The coordinates of the record are scaled too.
    EXPECT_EQ(Fields(CSV.substr(0, Second - 2))[3], "200");

    // A block without text has no widths and an empty widths line.
    TPDFTextFunnel Empty;
    AddRun(Empty, u"", 10, 20, 30, 30);
    ASSERT_EQ(Empty.BlockCount(), 1);
    Empty.SetOutputWidths(true);
    const std::string EmptyCSV = Narrow(Empty.GetCSV());
    EXPECT_EQ(EmptyCSV.substr(EmptyCSV.size() - 6), "\"\"\r\n\r\n");
    EXPECT_EQ(Empty.GetTextList()->TextCharWidth(1, 1), -1);
}

TEST(FunnelOutput, ExtractionOptionsReachTheFunnel) {
    TVPLExtractionOptions O;
    O.WordGap = 2;
    O.IgnoreFont = O.IgnoreColor = O.IgnoreBlocks = O.SortBlocks = true;
    O.SplitOnDoubleSpace = O.TrimCharsOutsideArea = true;
    O.HorzScaleFactor = 3;
    O.VertScaleFactor = 4;
    O.HasArea = true;
    O.AreaLeft = 10;
    O.AreaTop = 500;
    O.AreaWidth = 100;
    O.AreaHeight = 50;
    for (const bool PageText : {false, true}) {
        TPDFTextFunnel F;
        TPDFTextFunnelBase& Base = F;
        Base.SetExtractionOptions(O, PageText);
        EXPECT_EQ(F.FWordGap, 2);
        EXPECT_TRUE(F.FIgnoreFont && F.FIgnoreColor && F.FIgnoreBlocks && F.FSortBlocks);
        EXPECT_EQ(F.FHorzScaleFactor, 3);
        EXPECT_EQ(F.FVertScaleFactor, 4);
        EXPECT_TRUE(F.FHasArea);
        EXPECT_EQ(F.FAreaRight, 110);
        EXPECT_EQ(F.FAreaBottom, 450);
        // Two options belong to page text only.
        EXPECT_EQ(F.FSplitOnDoubleSpace, PageText);
        EXPECT_EQ(F.FTrimCharsOutsideArea, PageText);
        Base.SetPageSize(612, 792);
        Base.SetOrigin(2);
        Base.SetScale(0.5);
        Base.SetSplitWords(true);
        Base.SetOutputWidths(true);
        EXPECT_EQ(F.FPageWidth, 612);
        EXPECT_EQ(F.FPageHeight, 792);
        EXPECT_EQ(F.FOrigin, 2);
        EXPECT_EQ(F.FScale, 0.5);
        EXPECT_TRUE(F.FSplitWords && F.FOutputWidths);
    }
}

// ---- Through the renderer and the page tree ----

// One page, 612 x 792, with two lines of Helvetica at 12 points.
std::unique_ptr<TPDFDocument> TextPage() {
    const std::string Content =
        "BT /F1 12 Tf 72 700 Td (Hello World) Tj 0 -40 Td (Second \\(line\\)) Tj ET";
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    B.Obj(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
          "/Resources << /Font << /F1 5 0 R >> >> >>");
    B.Stream(4, "", Content);
    B.Obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    B.StartXRef(B.Table("/Root 1 0 R"));
    auto Doc = std::make_unique<TPDFDocument>(*vpltest::EngineServices());
    EXPECT_EQ(Doc->LoadFromString(B.data, u""), lrOkay);
    return Doc;
}

TEST(FunnelOutput, RendererAndPageTreeHandOutTheFunnelOutputs) {
    // The page tree makes its renderers through the document's services;
    // embedded Type 1 programs load through the fonts' loader.
    std::unique_ptr<TPDFDocument> Doc = TextPage();
    TPDFPageTree* Tree = Doc->PageTree();
    ASSERT_NE(Tree, nullptr);
    ASSERT_NE(Tree->ThisPage(), nullptr);

    // Our own funnel in a renderer's pass: the renderer's outputs are the
    // funnel's.
    TPDFFontCollection Fonts;
    Fonts.FInstallFonts = true;
    TPDFTextFunnel Funnel;
    Funnel.SetPageSize(612, 792);
    TPDFRenderer R(&Fonts, vpltest::RenderServices());
    R.SetTextFunnel(&Funnel);
    R.SetDestination(rdTextFunnel);
    R.SetPageDict(Tree->ThisPage());
    R.Render();
    ASSERT_EQ(Funnel.BlockCount(), 2);
    const std::u16string CSV = R.FunnelCSV();
    const std::u16string Raw = R.FunnelRawText();
    const std::u16string TextLines = R.FunnelTextLines();
    EXPECT_EQ(CSV, Funnel.GetCSV());
    EXPECT_EQ(Narrow(Raw), "Hello World\r\nSecond (line)\r\n");
    {
        const std::string S = Narrow(CSV);
        const size_t Break = S.find("\r\n");
        ASSERT_NE(Break, std::string::npos);
        const std::vector<std::string> First = Fields(S.substr(0, Break));
        ASSERT_EQ(First.size(), 12u);
        EXPECT_EQ(First[1], "#000000");
        EXPECT_EQ(First[2], "12");
        EXPECT_EQ(First[3], "72");
        EXPECT_EQ(First[11], "\"Hello World\"");
    }
    std::unique_ptr<TObject> Made = R.FunnelTextList();
    auto* List = dynamic_cast<TPDFTextListBase*>(Made.get());
    ASSERT_NE(List, nullptr);
    ASSERT_EQ(List->TextCount(), 2);
    EXPECT_EQ(List->TextString(2), u"Second (line)");
    EXPECT_DOUBLE_EQ(List->TextBounds(1, 1), 72);
    // Column 14 (72 points at 5 a column) puts the text at position 15;
    // the lines are five rows apart (40 points at 8 a row), which leaves
    // three empty lines between them.
    std::vector<std::string> Rows;
    {
        std::string S = Narrow(TextLines);
        size_t From = 0;
        for (size_t At; (At = S.find("\r\n", From)) != std::string::npos; From = At + 2)
            Rows.push_back(S.substr(From, At - From));
    }
    std::vector<std::string> Filled;
    size_t FirstRow = 0;
    for (size_t I = 0; I < Rows.size(); ++I)
        if (!Rows[I].empty()) {
            if (Filled.empty()) FirstRow = I;
            Filled.push_back(Rows[I]);
        }
    EXPECT_EQ(Filled,
              (std::vector<std::string>{Blanks(15) + "Hello World", Blanks(15) + "Second (line)"}));
    EXPECT_EQ(Rows.size(), FirstRow + 5);

    // The page tree makes the pass with the renderer's own funnel and gives
    // it the page size: options 3 to 6 give the CSV, 7 the lines, 8 the raw
    // text; 3 and 4 make a text list the document keeps.
    for (int32_t Option : {3, 4, 5, 6}) EXPECT_EQ(Tree->ExtractText(Option, nullptr), CSV);
    EXPECT_EQ(Tree->ExtractText(7, nullptr), TextLines);
    EXPECT_EQ(Tree->ExtractText(8, nullptr), Raw);
    TObject* Kept = Tree->GetTextList(3, nullptr);
    ASSERT_NE(Kept, nullptr);
    EXPECT_TRUE(Doc->IsTextList(Kept));
    auto* KeptList = dynamic_cast<TPDFTextListBase*>(Kept);
    ASSERT_NE(KeptList, nullptr);
    EXPECT_EQ(KeptList->TextString(1), u"Hello World");

    // A caller's funnel is used with its own options.
    TPDFTextFunnel Split;
    Split.SetPageSize(612, 792);
    Split.SetSplitWords(true);
    EXPECT_EQ(Narrow(Tree->ExtractText(8, &Split)), "Hello\r\nWorld\r\nSecond\r\n(line)\r\n");
}

}  // namespace
}  // namespace velmo
