// The outputs of the text funnel: the layout fields and the output order,
// CSV, raw text, the text list, the lines laid out on a character grid and
// the area queries.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "core/StringHelpers.h"
#include "core/Unicode.h"
#include "forms/TextFunnel.h"
#include "forms/TextList.h"

namespace velmo {

namespace {

// Layout coordinates are whole points; values beyond this (text far off any
// page, or not a number at all) are held at it, so sums and differences of
// two of them stay within 32 bits.
constexpr double kLayoutLimit = 1.0e9;

int32_t LayoutRound(double V) {
    if (std::isnan(V)) return 0;
    return static_cast<int32_t>(std::nearbyint(std::clamp(V, -kLayoutLimit, kLayoutLimit)));
}

// The line claims of the anchor pass cover rows 0 to 9,999 points from the
// top; a block taller than this never anchors a line; an anchor this far or
// further away is no anchor at all.
constexpr int32_t kClaimRows = 10000;
constexpr int32_t kMaxAnchorHeight = 175;
constexpr int64_t kNoAnchorDistance = 9999;

// The character grid never grows beyond this many columns and rows of the
// page, whatever its media box says (one column and one row per point of a
// 200-inch page).
constexpr double kMaxGridColumns = 14400;
constexpr double kMaxGridRows = 14400;

// Byte strings are widened one byte to one character.
void AppendWidened(std::u16string& Out, std::string_view S) {
    for (char C : S) Out += static_cast<char16_t>(static_cast<unsigned char>(C));
}

// A block's text as the CSV and the raw text write it: a CR becomes a blank
// and a double-quote character gets a backslash before it.
void AppendEscapedText(std::u16string& Out, std::u16string_view Text) {
    for (char16_t C : Text) {
        if (C == u'\r') {
            Out += u' ';
        } else if (C == u'"') {
            Out += u"\\\"";
        } else {
            Out += C;
        }
    }
}

// Advance width of each character: to the next character's start, the last
// one to the block's right edge. A character without an offset of its own
// (never made by the collection) counts from the right edge, width 0.
std::vector<double> BlockCharWidths(const TPDFTextFunnelBlock& B, double Scale) {
    const size_t N = B.Text.size();
    std::vector<double> W(N);
    auto Start = [&](size_t J) { return J < B.DXoffsets.size() ? B.DXoffsets[J] : B.P3.X; };
    for (size_t J = 0; J < N; ++J) {
        const double Next = J + 1 < N ? Start(J + 1) : B.P3.X;
        W[J] = (Next - Start(J)) * Scale;
    }
    return W;
}

bool InsideQueryArea(const TPDFDoublePoint& P, double Left, double Top, double Width,
                     double Height) {
    return Left < P.X && P.X < Left + Width && Top - Height < P.Y && P.Y < Top;
}

bool CornersInQueryArea(const TPDFDoublePoint* const (&Corners)[4], double Left, double Top,
                        double Width, double Height, bool Partial) {
    int Inside = 0;
    for (const TPDFDoublePoint* P : Corners)
        if (InsideQueryArea(*P, Left, Top, Width, Height)) ++Inside;
    return Partial ? Inside > 0 : Inside == 4;
}

// A scale factor of the layout that cannot divide gives way to its default.
double LayoutFactor(double Factor, double Default) {
    return std::isfinite(Factor) && Factor > 0 ? Factor : Default;
}

// A count of whole grid cells in Extent, between 0 and Max.
double LayoutGridCount(double Extent, double Factor, double Max, bool Up) {
    const double V = Extent / Factor;
    if (!(V > 0)) return 0;
    return std::min(Up ? std::ceil(V) : std::trunc(V), Max);
}

}  // namespace

void TPDFTextFunnel::SetArea(double Left, double Top, double Width, double Height) {
    FHasArea = true;
    FAreaLeft = Left;
    FAreaTop = Top;
    FAreaRight = Left + Width;
    FAreaBottom = Top - Height;
}

void TPDFTextFunnel::SetExtractionOptions(const TVPLExtractionOptions& Options, bool ForPageText) {
    TPDFTextFunnelBase::SetExtractionOptions(Options, ForPageText);
    FWordGap = Options.WordGap;
    FIgnoreFont = Options.IgnoreFont;
    FIgnoreColor = Options.IgnoreColor;
    FIgnoreBlocks = Options.IgnoreBlocks;
    FSortBlocks = Options.SortBlocks;
    FIgnoreOverlaps = Options.IgnoreOverlaps;
    FIgnoreDuplicates = Options.IgnoreDuplicates;
    FHorzScaleFactor = Options.HorzScaleFactor;
    FVertScaleFactor = Options.VertScaleFactor;
    FSpecialMatch = Options.SpecialMatch;
    FIgnoreRotated = Options.IgnoreRotated;
    FTrimWhitespace = Options.TrimWhitespace;
    FRemoveUnderscoreLines = Options.RemoveUnderscoreLines;
    if (ForPageText) FTrimCharsOutsideArea = Options.TrimCharsOutsideArea;
    if (Options.HasArea)
        SetArea(Options.AreaLeft, Options.AreaTop, Options.AreaWidth, Options.AreaHeight);
}

// ---- Layout fields and output order ----

void TPDFTextFunnel::UpdateSList() {
    for (TPDFTextFunnelBlock& B : FTextBlocks) {
        B.Left = LayoutRound(B.P1.X);
        B.Top = LayoutRound(FPageHeight - B.P3.Y);
        B.Right = LayoutRound(B.P3.X);
        B.Bottom = LayoutRound(FPageHeight - B.P1.Y);
        B.Width = B.Right - B.Left;
        B.Height = B.Bottom - B.Top;
        B.LeftLine = B.RightLine = B.UpLine = B.DownLine = -1;
        B.VCentre = B.Top + LayoutRound(B.Height / 2.0);
        B.HCentre = B.Left + LayoutRound(B.Width / 2.0);
    }
    SList.resize(FTextBlocks.size());
    std::iota(SList.begin(), SList.end(), size_t(0));
}

void TPDFTextFunnel::PrepareOutputOrder() {
    UpdateSList();
    if (!FSortBlocks) return;
    std::stable_sort(SList.begin(), SList.end(), [this](size_t A, size_t B) {
        const TPDFTextFunnelBlock& X = FTextBlocks[A];
        const TPDFTextFunnelBlock& Y = FTextBlocks[B];
        return X.Top != Y.Top ? X.Top < Y.Top : X.Left < Y.Left;
    });
}

// ---- CSV, raw text and text list ----

std::u16string TPDFTextFunnel::GetCSV() {
    PrepareOutputOrder();
    const double S = FScale;
    auto XOut = [&](double X) {
        return FOrigin == 2 || FOrigin == 3 ? FPageWidth * S - X * S : X * S;
    };
    auto YOut = [&](double Y) {
        return FOrigin == 1 || FOrigin == 2 ? FPageHeight * S - Y * S : Y * S;
    };
    std::u16string Out;
    for (size_t Id : SList) {
        const TPDFTextFunnelBlock& B = FTextBlocks[Id];
        Out += u'"';
        AppendWidened(Out, B.FontName);
        Out += u"\",";
        AppendWidened(Out, B.Color);
        Out += u',';
        AppendWidened(Out, FormatNumber(B.TextSize, 2));
        for (const TPDFDoublePoint* P : {&B.P1, &B.P2, &B.P3, &B.P4}) {
            Out += u',';
            AppendWidened(Out, FormatNumber(XOut(P->X), 4));
            Out += u',';
            AppendWidened(Out, FormatNumber(YOut(P->Y), 4));
        }
        Out += u",\"";
        AppendEscapedText(Out, B.Text);
        Out += u"\"\r\n";
        if (FOutputWidths) {
            // A block without text gets an empty widths line, so every
            // record still has its two lines.
            const std::vector<double> W = BlockCharWidths(B, S);
            for (size_t J = 0; J < W.size(); ++J) {
                if (J > 0) Out += u',';
                AppendWidened(Out, FormatNumber(W[J], 4));
            }
            Out += u"\r\n";
        }
    }
    return Out;
}

std::u16string TPDFTextFunnel::GetRawText() {
    PrepareOutputOrder();
    std::u16string Out;
    for (size_t Id : SList) {
        AppendEscapedText(Out, FTextBlocks[Id].Text);
        Out += u"\r\n";
    }
    return Out;
}

std::unique_ptr<TPDFTextListBase> TPDFTextFunnel::GetTextList() {
    PrepareOutputOrder();
    auto List = std::make_unique<TPDFTextList>();
    List->FTexts.reserve(SList.size());
    for (size_t Id : SList) {
        const TPDFTextFunnelBlock& B = FTextBlocks[Id];
        TPDFTextListItem Item;
        const TPDFDoublePoint* Corners[] = {&B.P1, &B.P2, &B.P3, &B.P4};
        for (int N = 0; N < 4; ++N) {
            Item.Bounds[2 * N] = Corners[N]->X;
            Item.Bounds[2 * N + 1] = Corners[N]->Y;
        }
        Item.Text = B.Text;
        Item.FontName = B.FontName;
        Item.FontSize = B.TextSize;
        Item.Color.HexColor = B.Color;
        Item.Color.Color = B.ColorArray;
        Item.Widths = BlockCharWidths(B, FScale);
        List->AddText(std::move(Item));
    }
    return List;
}

// ---- Lines ----

void TPDFTextFunnel::SetTokenAdjacency() {
    UpdateSList();
    std::stable_sort(SList.begin(), SList.end(), [this](size_t A, size_t B) {
        const TPDFTextFunnelBlock& X = FTextBlocks[A];
        const TPDFTextFunnelBlock& Y = FTextBlocks[B];
        return X.Left != Y.Left ? X.Left < Y.Left : X.Top < Y.Top;
    });
    const size_t N = SList.size();
    auto At = [this](size_t K) -> TPDFTextFunnelBlock& { return FTextBlocks[SList[K]]; };

    // Anchors: a block of at most 175 points that is the first to claim more
    // than half of its rows starts a line there.
    struct TAnchor {
        int64_t VCentre;
        size_t Made;  // creation order among the anchors
        size_t K;     // position in the output order
    };
    std::vector<TAnchor> Anchors;
    {
        std::vector<uint8_t> Claimed(kClaimRows, 0);
        for (size_t K = 0; K < N; ++K) {
            const TPDFTextFunnelBlock& B = At(K);
            if (B.Height > kMaxAnchorHeight) continue;
            const int32_t From = std::max(B.Top, 0);
            const int32_t To = std::min(B.Bottom, kClaimRows - 1);
            int32_t Count = 0;
            for (int32_t Y = From; Y <= To; ++Y) {
                if (Claimed[static_cast<size_t>(Y)]) continue;
                Claimed[static_cast<size_t>(Y)] = 1;
                ++Count;
            }
            if (Count > 0 && Count > B.Height / 2.0)
                Anchors.push_back({B.VCentre, Anchors.size(), K});
        }
    }
    std::sort(Anchors.begin(), Anchors.end(), [](const TAnchor& A, const TAnchor& B) {
        return A.VCentre != B.VCentre ? A.VCentre < B.VCentre : A.Made < B.Made;
    });
    // The anchor nearest to V; of equal distances the one made first; none
    // at 9,999 points or more.
    auto Nearest = [&Anchors](int64_t V) -> int64_t {
        auto First = [&Anchors](int64_t C) {
            return std::lower_bound(Anchors.begin(), Anchors.end(), C,
                                    [](const TAnchor& A, int64_t X) { return A.VCentre < X; });
        };
        const auto Up = First(V);
        int64_t Best = std::numeric_limits<int64_t>::max();
        if (Up != Anchors.end()) Best = Up->VCentre - V;
        if (Up != Anchors.begin()) Best = std::min(Best, V - std::prev(Up)->VCentre);
        if (Best >= kNoAnchorDistance) return -1;
        const TAnchor* Pick = nullptr;
        for (const int64_t C : {V - Best, V + Best}) {
            const auto It = First(C);
            if (It != Anchors.end() && It->VCentre == C && (!Pick || It->Made < Pick->Made))
                Pick = &*It;
        }
        return static_cast<int64_t>(Pick->K);
    };

    // Linked blocks form lines. A block gets its left neighbour only while
    // it is placed itself, so at that moment it has none and heads a line
    // (of itself, or of the blocks already hung after it as an anchor); the
    // end of a line never has a right neighbour. Walking a line to its end
    // from each new block would cost the square of its length, so each line
    // is a set of a union-find whose root keeps the line's end.
    std::vector<size_t> Parent(N), End(N);
    std::iota(Parent.begin(), Parent.end(), size_t(0));
    std::iota(End.begin(), End.end(), size_t(0));
    auto Find = [&Parent](size_t X) {
        size_t R = X;
        while (Parent[R] != R) R = Parent[R];
        while (Parent[X] != R) {
            const size_t Next = Parent[X];
            Parent[X] = R;
            X = Next;
        }
        return R;
    };
    std::vector<uint32_t> Rank(N, 0);

    for (size_t K = 0; K < N; ++K) {
        const int64_t A = Nearest(At(K).VCentre);
        if (A < 0 || static_cast<size_t>(A) == K) continue;
        const size_t LineOfA = Find(static_cast<size_t>(A));
        const size_t E = End[LineOfA];
        TPDFTextFunnelBlock& BE = At(E);
        TPDFTextFunnelBlock& BK = At(K);
        if (BE.RightLine == static_cast<int32_t>(K)) continue;
        if (static_cast<int64_t>(BE.Right) >= static_cast<int64_t>(BK.Left) + 5) continue;
        // A block that heads the anchor's own line would close it into a
        // ring. The rule never gets there (such a block is the first anchor
        // of its centre, which is its own nearest anchor); the check keeps
        // every line open for the walks of CreateTextLines all the same.
        const size_t LineOfK = Find(K);
        if (LineOfK == LineOfA) continue;
        BE.RightLine = static_cast<int32_t>(K);
        if (BK.LeftLine == -1) BK.LeftLine = static_cast<int32_t>(E);
        const size_t NewEnd = End[LineOfK];
        size_t Root = LineOfA, Child = LineOfK;
        if (Rank[Root] < Rank[Child]) std::swap(Root, Child);
        if (Rank[Root] == Rank[Child]) ++Rank[Root];
        Parent[Child] = Root;
        End[Root] = NewEnd;
    }
    // The right neighbour of each block has that block on its left.
    for (size_t K = 0; K < N; ++K) {
        const int32_t R = At(K).RightLine;
        if (R >= 0 && static_cast<size_t>(R) < N) At(static_cast<size_t>(R)).LeftLine = int32_t(K);
    }
}

std::u16string TPDFTextFunnel::CreateTextLines() {
    const double HF = LayoutFactor(FHorzScaleFactor, 5.0);
    const double VF = LayoutFactor(FVertScaleFactor, 8.0);
    // The grid holds four characters per column of the page; text beyond
    // the page's last row or column lands on it.
    const int64_t Grid =
        4 * static_cast<int64_t>(LayoutGridCount(FPageWidth, HF, kMaxGridColumns, false));
    const double LastColumn = LayoutGridCount(FPageWidth, HF, kMaxGridColumns, true);
    const double LastRow = LayoutGridCount(FPageHeight, VF, kMaxGridRows, true);

    const size_t N = SList.size();
    auto At = [this](size_t K) -> TPDFTextFunnelBlock& { return FTextBlocks[SList[K]]; };
    struct TLineInfo {
        size_t Index;
        int32_t Top;
    };
    std::vector<TLineInfo> Lines;
    for (size_t K = 0; K < N; ++K) {
        TPDFTextFunnelBlock& B = At(K);
        if (B.LeftLine == -1) Lines.push_back({K, B.Top});
        B.Used = false;
    }
    std::stable_sort(Lines.begin(), Lines.end(),
                     [](const TLineInfo& A, const TLineInfo& B) { return A.Top < B.Top; });

    std::u16string Out;
    std::u16string Line;
    int64_t Row = 1;
    for (const TLineInfo& L : Lines) {
        // Rows above the page need no clamp below: the first row is 1.
        const int64_t R =
            static_cast<int64_t>(std::nearbyint(std::clamp(At(L.Index).Top / VF, -1.0, LastRow)));
        if (Row < R) {
            for (int64_t I = Row + 1; I < R; ++I) Out += u"\r\n";
            Row = R;
        }
        Line.clear();
        int64_t End = -1;
        int64_t LastRight = -1;
        // A line never meets a block twice; the count only guards the walk.
        size_t Steps = 0;
        for (int64_t K = static_cast<int64_t>(L.Index);
             K >= 0 && static_cast<size_t>(K) < N && Steps <= N; ++Steps) {
            TPDFTextFunnelBlock& B = At(static_cast<size_t>(K));
            // A column left of the page is moved after End below in any
            // case, so -1 stands for all of them.
            int64_t Col =
                static_cast<int64_t>(std::nearbyint(std::clamp(B.Left / HF, -1.0, LastColumn)));
            if (End + 1 >= Col)
                Col = B.Height / HF >= static_cast<double>(B.Left - LastRight) ? End + 1 : End + 2;
            if (!B.Used) {
                const int64_t Count = static_cast<int64_t>(B.Text.size());
                for (int64_t J = 0; J < Count; ++J) {
                    const int64_t P = Col + 1 + J;
                    if (P >= Grid) break;
                    // Blocks go left to right, so the grid is built by
                    // appending; only its used part is ever held.
                    if (P >= static_cast<int64_t>(Line.size()))
                        Line.resize(static_cast<size_t>(P) + 1, u' ');
                    Line[static_cast<size_t>(P)] = B.Text[static_cast<size_t>(J)];
                }
                End = Col + Count;
                B.Used = true;
            }
            LastRight = B.Right;
            K = B.RightLine;
        }
        size_t Keep = Line.size();
        while (Keep > 0 && Line[Keep - 1] <= u' ') --Keep;
        Out.append(Line, 0, Keep);
        Out += u"\r\n";
        ++Row;
    }
    return Out;
}

// ---- Area queries ----

void TPDFTextFunnel::GetTextInArea(double Left, double Top, double Width, double Height,
                                   TVelmoPDFStringList& List, bool Partial) {
    List.Clear();
    for (const TPDFTextFunnelBlock& B : FTextBlocks) {
        const TPDFDoublePoint* const Corners[4] = {&B.P1, &B.P2, &B.P3, &B.P4};
        if (CornersInQueryArea(Corners, Left, Top, Width, Height, Partial))
            List.Add(WideToUTF8(B.Text));
    }
}

void TPDFTextFunnel::GetImagesInArea(double Left, double Top, double Width, double Height,
                                     TVelmoPDFStringList& List, bool Partial) {
    List.Clear();
    for (const TPDFTextFunnelImage& I : FImages) {
        const TPDFDoublePoint* const Corners[4] = {&I.P1, &I.P2, &I.P3, &I.P4};
        if (!CornersInQueryArea(Corners, Left, Top, Width, Height, Partial)) continue;
        std::string D = I.XObjectName.empty() ? std::string() : I.XObjectName.substr(1);
        D += ' ' + FormatNumber(I.P1.X, 2);
        D += ' ' + FormatNumber(I.P1.Y, 2);
        D += ' ' + FormatNumber(std::fabs(I.P2.X - I.P1.X), 2);
        D += ' ' + FormatNumber(std::fabs(I.P3.Y - I.P1.Y), 2);
        List.Add(D);
    }
}

}  // namespace velmo
