// The line engine of HTML text: words placed on lines with running widths,
// lines measured, aligned and drawn, link areas asked of the page tree; and
// the painter's HTML operations that run a renderer.
#include <algorithm>
#include <cmath>

#include "content/HTMLRender.h"
#include "core/StringHelpers.h"
#include "core/Unicode.h"

namespace velmo {

namespace {

bool HtmlIsTrimmed(char16_t C) { return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r'; }

std::u16string_view HtmlTrimWord(std::u16string_view W) {
    while (!W.empty() && HtmlIsTrimmed(W.front())) W.remove_prefix(1);
    while (!W.empty() && HtmlIsTrimmed(W.back())) W.remove_suffix(1);
    return W;
}

bool HtmlIsSpace(char16_t C) { return C == 0x20 || C == 0xA0; }

int64_t HtmlCountSpaces(std::u16string_view S) {
    return std::count_if(S.begin(), S.end(), HtmlIsSpace);
}

// A file link's name: UTF-8 when its bytes are valid UTF-8, else one
// character per byte.
std::u16string HtmlFileName(std::string_view Bytes) {
    if (IsValidUTF8(Bytes)) return UTF8ToWide(Bytes);
    std::u16string R(Bytes.size(), u' ');
    for (size_t I = 0; I < Bytes.size(); ++I) R[I] = char16_t(static_cast<unsigned char>(Bytes[I]));
    return R;
}

// A whole decimal integer (an optional sign and digits); 0 for anything else.
int32_t HtmlStrictInteger(std::string_view S) {
    bool Neg = false;
    if (!S.empty() && (S.front() == '-' || S.front() == '+')) {
        Neg = S.front() == '-';
        S.remove_prefix(1);
    }
    if (S.empty() || S.size() > 10) return 0;
    int64_t V = 0;
    for (char C : S) {
        if (C < '0' || C > '9') return 0;
        V = V * 10 + (C - '0');
    }
    if (Neg) V = -V;
    return V < INT32_MIN || V > INT32_MAX ? 0 : int32_t(V);
}

}  // namespace

// ---------------------------------------------------------------------------
// Measuring

int32_t THTMLRenderer::GlyphWidth(char16_t C) {
    TPDFFontBase* F = FPainter->FSelFont;
    if (F != FCachedFont || FCachedWidths == nullptr) {
        FCachedFont = F;
        FCachedWidths = &FWidths[F];
    }
    const auto It = FCachedWidths->find(C);
    if (It != FCachedWidths->end()) return It->second;
    const int32_t W = F ? F->CharWidth(C) : 0;
    FCachedWidths->emplace(C, W);
    return W;
}

void THTMLRenderer::AddMeasure(TMeasure& M, std::u16string_view Text) {
    for (char16_t C : Text) {
        M.Glyphs += GlyphWidth(C);
        if (HtmlIsSpace(C)) ++M.Spaces;
    }
    M.Chars += int64_t(Text.size());
}

// The width the painter gives a text of these counts, computed the same way.
double THTMLRenderer::MeasureWidth(const TMeasure& M) const {
    const TPDFPainter& P = *FPainter;
    if (P.FSelFont == nullptr) return 0;
    const double C = P.FTextCharSpacing != 0 ? P.FTextCharSpacing * double(M.Chars) : 0;
    const double W = P.FTextWordSpacing != 0 ? P.FTextWordSpacing * double(M.Spaces) : 0;
    return (double(M.Glyphs) * P.FTextSize / 1000 + C + W) * P.FTextScaling / 100;
}

double THTMLRenderer::Measure(std::u16string_view Text) {
    TMeasure M;
    AddMeasure(M, Text);
    return MeasureWidth(M);
}

// ---------------------------------------------------------------------------
// Placing words

THTMLTextBlock THTMLRenderer::NewBlock() const {
    const THTMLStackItem& T = Top();
    THTMLTextBlock B;
    B.AFont = FPainter->FSelFont;
    B.ASize = FPainter->FTextSize;
    B.AColor = T.AColor;
    B.Underlined = T.Underlined;
    B.ABackColor = T.ABackColor;
    B.AFlags = T.AFlags;
    B.ASpacing = T.ASpacing;
    B.StyleExtra = T.StyleExtra;
    return B;
}

void THTMLRenderer::PlaceWords(THTMLWords& Element, bool HyphenAfter) {
    const std::vector<std::u16string>& Words = Element.Words;
    if (TPDFFontBase* F = FPainter->FSelFont) {
        std::u16string All;
        for (const std::u16string& W : Words) All += W;
        F->AddToSubset(All, true);
    }
    const double Space = FPainter->WideTextWidth(u" ");
    // A last word followed by a soft hyphen must leave room for the hyphen
    // the line gets if it ends there, or the hyphen passes the right edge.
    const double Hyphen = HyphenAfter ? FPainter->WideTextWidth(u"-") : 0;
    const size_t Count = Words.size();

    // B and its running measure; a word cut to fit leaves its tail as the
    // next word to place (Pending) instead of being inserted into the list.
    std::u16string B;
    TMeasure MB;
    std::u16string Pending;
    bool HasPending = false;
    FStop = false;
    size_t N = 0;
    while (N < Count && !FStop) {
        const std::u16string Source = HasPending ? std::move(Pending) : Words[N];
        HasPending = false;
        std::u16string W(HtmlTrimWord(Source));
        if (X == LineStart() && W.empty()) {
            ++N;
            continue;
        }
        if (FAfterPara && W.empty()) {
            FAfterPara = false;
            ++N;
            continue;
        }
        double S1 = 0;
        // White space alone between two tags arrives as one empty word; it
        // still separates the words around it ("<b>aa</b> <i>bb</i>").
        if (N + 1 < Count || (Count == 1 && W.empty())) {
            W += u' ';
            S1 = Space;
        }
        TMeasure MW;
        AddMeasure(MW, W);
        B += W;
        MB.Glyphs += MW.Glyphs;
        MB.Chars += MW.Chars;
        MB.Spaces += MW.Spaces;
        // (not for a word alone on its line: it has nowhere else to go).
        const bool Alone = X == LineStart() && B.size() == W.size();
        const double Reserve = N + 1 == Count && !Alone ? Hyphen : 0;
        if (B.empty() || !(S.Left + S.Width < MeasureWidth(MB) + X - S1 + Reserve)) {
            ++N;
            continue;
        }

        // The line is full.
        THTMLTextBlock Blk = NewBlock();
        TMeasure MBlk;
        const size_t FirstSpace = B.find(u' ');
        const bool OneWord = FirstSpace == std::u16string::npos || FirstSpace + 1 == B.size() ||
                             B.size() == W.size();
        bool Cut = false;
        if (OneWord && X == LineStart()) {
            // One word that does not fit an empty line is cut between
            // characters; a word of one character stays whole.
            size_t Keep = B.size();
            MBlk = MB;
            while (Keep > 1 && MeasureWidth(MBlk) + X > S.Left + S.Width) {
                --Keep;
                const char16_t C = B[Keep];
                MBlk.Glyphs -= GlyphWidth(C);
                MBlk.Chars -= 1;
                if (HtmlIsSpace(C)) --MBlk.Spaces;
            }
            if (Keep < B.size()) {
                Pending = B.substr(Keep);
                HasPending = true;
            }
            Blk.AText = B.substr(0, Keep);
            Cut = true;
        } else {
            Blk.AText = B.substr(0, B.size() - W.size());
            MBlk = {MB.Glyphs - MW.Glyphs, MB.Chars - MW.Chars, MB.Spaces - MW.Spaces};
            // The current word is placed again on the next line.
            Pending = Source;
            HasPending = true;
        }
        if (!Blk.AText.empty() && Blk.AText.back() == u' ') {
            Blk.AText.pop_back();
            MBlk.Glyphs -= GlyphWidth(u' ');
            MBlk.Chars -= 1;
            MBlk.Spaces -= 1;
        }
        Blk.AXPos = X;
        Blk.AYPos = Y;
        Blk.AWidth = MeasureWidth(MBlk);
        // A character wider than the line ends a box (the rest continues in
        // the next one); without a height limit it keeps a line of its own
        // and layout goes on.
        if (Blk.AWidth > S.Width && !FNoLimit) FStop = true;
        FLine.push_back(std::move(Blk));
        EmitLine();
        if (FMaxHeight + 0.05 <
            FPainter->TextHeight() + (S.Top - Y) + FPainter->FTextSpacing)
            FStop = true;
        X = LineStart();
        B.clear();
        MB = {};
        if (Cut && !HasPending) ++N;
    }
    if (FStop && FExtra) {
        if (HasPending) {
            *FExtra += HtmlTrimWord(Pending);
            *FExtra += u' ';
            ++N;
        }
        for (; N < Count; ++N) {
            *FExtra += Words[N];
            *FExtra += u' ';
        }
    }
    THTMLTextBlock Blk = NewBlock();
    Blk.AXPos = X;
    Blk.AYPos = Y;
    Blk.AWidth = MeasureWidth(MB);
    Blk.AText = std::move(B);
    X += Blk.AWidth;
    FLine.push_back(std::move(Blk));
}

void THTMLRenderer::MarkSoftHyphen(size_t Index) {
    const auto& E = FParser->Elements;
    if (FLine.empty() || Index + 1 >= E.size()) return;
    THTMLTextBlock& Last = FLine.back();
    if (!Last.AText.empty() && Last.AText.back() == u' ') return;
    const auto* Next = dynamic_cast<const THTMLWords*>(E[Index + 1].get());
    if (Next && !Next->Words.empty() && !Next->Words.front().empty()) Last.SoftHyphen = true;
}

void THTMLRenderer::AddBlankBlock() {
    const THTMLStackItem& T = Top();
    THTMLTextBlock B;
    B.AFont = T.AFont;
    B.ASize = T.ASize;
    B.AColor = T.AColor;
    B.ABackColor = T.ABackColor;
    B.AFlags = T.AFlags;
    B.AText = std::u16string(1, u' ');
    B.AXPos = X;
    B.AYPos = Y;
    FLine.push_back(std::move(B));
}

// ---------------------------------------------------------------------------
// Emitting a line

void THTMLRenderer::AddLink(const THTMLTextBlock& Block, double BX, double W, double H) {
    auto* Links = dynamic_cast<TPDFLinkBuilder*>(FPainter->Parent());
    if (Links == nullptr) return;
    const std::string& E = Block.StyleExtra;
    const size_t Open = E.find("<link>");
    if (Open == std::string::npos) return;
    const size_t From = Open + 6;
    const size_t Close = E.find("</link>", From);
    if (Close == std::string::npos) return;
    const std::string_view T = std::string_view(E).substr(From, Close - From);
    auto Starts = [&T](std::string_view P) { return T.substr(0, P.size()) == P; };
    if (Starts("page:")) {
        std::string_view Rest = T.substr(5);
        const size_t Comma = Rest.find(',');
        double Position;
        if (Comma != std::string_view::npos) {
            Position = ParseNumber(Rest.substr(Comma + 1));
            Rest = Rest.substr(0, Comma);
        } else {
            Position = Links->PageHeight();
        }
        const int32_t Page = HtmlStrictInteger(Rest);
        if (Page > 0) Links->AddLinkToPage(BX, Block.AYPos, W, H, Page, Position, 0);
    } else if (Starts("http:") || Starts("https:")) {
        Links->AddLinkToWeb(BX, Block.AYPos, W, H, T, 0);
    } else if (Starts("file:///")) {
        Links->AddLinkToLocalFile(BX, Block.AYPos, W, H, HtmlFileName(T.substr(8)), 0);
    } else if (Starts("file://")) {
        Links->AddLinkToLocalFile(BX, Block.AYPos, W, H, HtmlFileName(T.substr(7)), 0);
    } else if (Starts("file:")) {
        Links->AddLinkToLocalFile(BX, Block.AYPos, W, H, HtmlFileName(T.substr(5)), 0);
    }
}

void THTMLRenderer::EmitLine() {
    TPDFPainter& P = *FPainter;
    double MaxDescent = 0;
    FLastMaxDescent = 0;
    TPDFFontBase* SavedFont = P.FSelFont;
    const double SavedSize = P.FTextSize;

    if (!FLine.empty() && FLine.back().AText.empty()) FLine.pop_back();
    if (!FLine.empty() && FLine.back().SoftHyphen) {
        FLine.back().AText += u'-';
        FLine.back().AWidth += P.WideTextWidth(u"-");
    }

    // First pass: height, descent, width.
    double LineHeight = 0, LineWidth = 0;
    for (size_t I = 0; I < FLine.size(); ++I) {
        THTMLTextBlock& B = FLine[I];
        P.SelectFont(B.AFont, B.ASize);
        P.SetTextSpacing(B.ASpacing);
        if (!B.AText.empty()) {
            LineHeight = std::max(LineHeight, P.TextHeight());
            const double D = std::fabs(P.TextBound(4));
            if (D > MaxDescent) MaxDescent = FLastMaxDescent = D;
        }
        if (I + 1 == FLine.size()) {
            if (!B.AText.empty() && B.AText.back() == u' ') B.AText.pop_back();
            B.AWidth = P.WideTextWidth(B.AText);
        }
        LineWidth += B.AWidth;
    }
    if (LineWidth > FRenderedWidth) FRenderedWidth = LineWidth;

    // Placement and the spread of a justified line.
    const double W = S.Width;
    double Offset = 0, WordSpacing = 0, CharSpacing = 0;
    const bool Justified =
        FAlign == paJustified || FAlign == paForceJustified || FAlign == paLastJustified;
    if (FAlign == paCenter) {
        Offset = (W - LineWidth) / 2;
    } else if (FAlign == paRight) {
        Offset = W - LineWidth;
    } else if (Justified) {
        const double E = W - LineWidth;
        int64_t K = 0, Chars = 0;
        for (const THTMLTextBlock& B : FLine) {
            K += HtmlCountSpaces(B.AText);
            Chars += int64_t(B.AText.size());
        }
        if (K == 1) CharSpacing = Chars > 0 ? E / double(Chars) : 0;
        else if (K > 1) WordSpacing = E / double(K);
    }
    if (LineHeight > 0) ++FRenderedLineCount;
    const double Baseline = LineHeight - MaxDescent;
    Y -= LineHeight + P.FTextSpacing;

    // Second pass: backgrounds, links, text and the list marker.
    for (THTMLTextBlock& B : FLine) {
        const double BX = Offset + B.AXPos;
        P.SelectFont(B.AFont, B.ASize);
        P.SetTextSpacing(B.ASpacing);
        P.FTextAlign = paLeft;
        P.SetTextScaling(100);
        P.SetTextRise(0);
        ApplyTextColor(B.AColor);
        ApplyFillColor(B.ABackColor);
        P.FTextUnderline = B.Underlined;
        P.SetTextWordSpacing(WordSpacing);
        P.SetTextCharSpacing(CharSpacing);
        if (B.AFont) {
            B.AFont->AddToSubset(B.AText, true);
            B.AFont->UpdateSubsettedFont(false);
        }
        const double BW = P.WideTextWidth(B.AText);
        if (!FTest && !B.ABackColor.empty()) {
            if (B.AFlags & 1)
                P.RoundedRectangle(BX, B.AYPos, BW, LineHeight, LineHeight / 3, true, false);
            else
                P.Rectangle(BX, B.AYPos, BW, LineHeight, true, false);
        }
        if (B.AFlags & 2) {
            P.SetUnderlineWidth(B.ASize * 3 / 2 * 6.25 / 100);
            P.SetUnderlineDistance(B.ASize * 3 / 2 * 12.5 / 100 / 3);
            P.SetTextRise(B.ASize * 2 / 3);
        }
        if (B.AFlags & 4) {
            P.SetTextRise(-B.ASize / 3);
            P.SetUnderlineDistance(B.ASize / 3);
        }
        if (!FTest) {
            AddLink(B, BX, BW, LineHeight);
            if (!B.AText.empty()) P.DrawWideText(BX, B.AYPos - Baseline, B.AText);
            if (FMarkerPending) {
                FMarkerPending = false;
                if (FList == lkOrdered) {
                    const std::string M = IntToStrA(FListCounter) + ".";
                    const std::u16string Mark(M.begin(), M.end());
                    P.DrawWideText(BX - P.WideTextWidth(u" ") - P.WideTextWidth(Mark),
                                   B.AYPos - Baseline, Mark);
                    if (FListCounter < INT32_MAX) ++FListCounter;
                } else {
                    P.DrawWideText(BX - P.WideTextWidth(u"  \u2022"), B.AYPos - Baseline,
                                   u"\u2022");
                }
            }
        }
        if (Justified)
            Offset += double(HtmlCountSpaces(B.AText)) * WordSpacing +
                      (double(B.AText.size()) - 1) * CharSpacing;
        P.FTextUnderline = usNone;
        P.FTextHighlight = hsNone;
        P.SetTextWordSpacing(0);
        P.SetTextCharSpacing(0);
    }
    FLine.clear();
    P.SelectFont(SavedFont, SavedSize);
}

// ---------------------------------------------------------------------------
// The painter's HTML operations

namespace {

double HtmlRunHTML(TPDFPainter& P, double Left, double Top, double Width, bool Test,
               double MaxHeight, std::u16string_view HTMLText, std::u16string& Extra,
               double* Descent = nullptr, double* RenderedWidth = nullptr,
               int32_t* LineCount = nullptr) {
    P.FHTMLSettings.Left = Left;
    P.FHTMLSettings.Top = Top;
    P.FHTMLSettings.Width = Width;
    P.FHTMLSettings.TextSpacing = P.FTextSpacing;
    THTMLRenderer R(&P);
    const double H = R.Render(HTMLText, P.FHTMLSettings, Test, MaxHeight, Extra);
    if (Descent) *Descent = R.LastMaxDescent();
    if (RenderedWidth) *RenderedWidth = R.RenderedWidth();
    if (LineCount) *LineCount = R.RenderedLineCount();
    return H;
}

}  // namespace

void TPDFPainter::DrawHTMLText(double Left, double Top, double Width,
                               std::u16string_view HTMLText) {
    std::u16string Extra;
    HtmlRunHTML(*this, Left, Top, Width, false, 0, HTMLText, Extra);
}

std::u16string TPDFPainter::DrawHTMLTextBox(double Left, double Top, double Width, double Height,
                                            std::u16string_view HTMLText) {
    std::u16string Extra;
    HtmlRunHTML(*this, Left, Top, Width, false, Height, HTMLText, Extra);
    return Extra;
}

double TPDFPainter::GetHTMLTextHeight(double Width, std::u16string_view HTMLText) {
    std::u16string Extra;
    return HtmlRunHTML(*this, 0, 0, Width, true, 0, HTMLText, Extra);
}

double TPDFPainter::GetHTMLLimitedTextHeight(double Width, double Height,
                                             std::u16string_view HTMLText) {
    std::u16string Extra;
    return HtmlRunHTML(*this, 0, 0, Width, true, Height, HTMLText, Extra);
}

double TPDFPainter::GetHTMLTextHeightWithDescent(double Width, std::u16string_view HTMLText) {
    std::u16string Extra;
    double Descent = 0;
    const double H = HtmlRunHTML(*this, 0, 0, Width, true, 0, HTMLText, Extra, &Descent);
    return H + Descent;
}

double TPDFPainter::GetHTMLTextWidth(double MaxWidth, std::u16string_view HTMLText) {
    std::u16string Extra;
    double W = 0;
    HtmlRunHTML(*this, 0, 0, MaxWidth, true, 0, HTMLText, Extra, nullptr, &W);
    return W;
}

int32_t TPDFPainter::GetHTMLTextLineCount(double Width, std::u16string_view HTMLText) {
    std::u16string Extra;
    int32_t N = 0;
    HtmlRunHTML(*this, 0, 0, Width, true, 0, HTMLText, Extra, nullptr, nullptr, &N);
    return N;
}

int32_t TPDFPainter::DrawHTMLTextMatrix(double Width, std::u16string_view HTMLText, double eM11,
                                        double eM12, double eM21, double eM22, double eDx,
                                        double eDy) {
    Add("q", '\n');
    for (double V : {eM11, eM12, eM21, eM22, eDx, eDy}) AddNumber(V);
    Add("cm", '\n');
    DrawHTMLText(0, 0, Width, HTMLText);
    Add("Q", '\n');
    Changed();
    return 0;
}

std::u16string TPDFPainter::DrawHTMLTextBoxMatrix(double Width, double Height,
                                                  std::u16string_view HTMLText, double eM11,
                                                  double eM12, double eM21, double eM22,
                                                  double eDx, double eDy) {
    // A box without area has no unit square to map: nothing is drawn.
    if (Width == 0 || Height == 0 || !std::isfinite(1 / Width) || !std::isfinite(1 / Height))
        return {};
    Add("q", '\n');
    for (double V : {eM11, eM12, eM21, eM22, eDx, eDy}) AddNumber(V);
    Add("cm", '\n');
    // The inverse size with every digit it needs (see the text box matrix).
    for (double V : {1 / Width, 0.0, 0.0, 1 / Height, 0.0, 0.0}) {
        FSourceStream += FormatNumber(V, 12);
        FSourceStream += ' ';
    }
    Add("cm", '\n');
    std::u16string Extra = DrawHTMLTextBox(0, Height, Width, Height, HTMLText);
    Add("Q", '\n');
    Changed();
    return Extra;
}

}  // namespace velmo
