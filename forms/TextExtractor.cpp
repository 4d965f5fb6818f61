#include "forms/TextExtractor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>

#include "core/Encodings.h"
#include "core/NameEscapes.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "fonts/FontCollection.h"
#include "fonts/Type3Rasterizer.h"
#include "forms/ContentTokenizer.h"
#include "render/OptionalContentView.h"

namespace velmo {

namespace {

constexpr std::u16string_view kBreak = u"\r\n";

// The most text one extraction gives. A font may map one code to a long
// text; without a bound a short content could ask for any amount of memory.
// No real page comes near it.
constexpr size_t kMaxText = size_t(1) << 26;

// The glyph names of the standard encoding as text: the code map before the
// first font is selected.
const std::array<std::u16string, 256>& StandardEncodingMap() {
    static const std::array<std::u16string, 256> Map = [] {
        TPDFCharsetNames Names;
        GetEncodingGlyphNames(peStandard, Names);
        return GlyphNamesToUnicode(Names);
    }();
    return Map;
}

const std::array<double, 256>& DefaultWidths() {
    static const std::array<double, 256> Widths = [] {
        std::array<double, 256> W;
        W.fill(750);
        return W;
    }();
    return Widths;
}

bool IsBlankText(const std::u16string& S) { return S.size() == 1 && S[0] == u' '; }

// One colour component as a byte, the value taken between 0 and 1 and
// rounded half to even.
int64_t ColorByte(std::string_view Operand) {
    const double V = std::clamp(ParseNumber(Operand), 0.0, 1.0);
    return static_cast<int64_t>(std::nearbyint(255 * V));
}

}  // namespace

// The text state of one extraction.
class TPDFExtraction {
public:
    TPDFExtraction(TPDFExtractor& Owner, std::string_view Source, int32_t Options)
        : FOwner(Owner),
          FFonts(Owner.FFontCol),
          FOptions(Options),
          FView(Owner.FOCGStateList, Owner.OnFindObject) {
        FScanner.Reset(Source);
    }

    std::u16string Run() {
        for (;;) {
            const std::string_view Tok = FScanner.Next();
            if (Tok.empty() || Result.size() + ArrayText.size() > kMaxText) break;
            // A token that cannot be handled (a damaged font, say) leaves no
            // trace; the next one goes on from the state before it.
            try {
                Step(Tok);
            } catch (const std::exception&) {
                continue;
            }
            PrevX = X;
            PrevY = Y;
            for (size_t I = A.size() - 1; I > 0; --I) A[I] = A[I - 1];
            A[0] = Tok;
        }
        return std::move(Result);
    }

private:
    void Step(std::string_view Tok) {
        const char C = Tok[0];
        if (C == '(') {
            Shown = TPDFStructure::DecodeString(Tok);
        } else if (C == '<') {
            Shown = TPDFStructure::DecodeHex(Tok);
        } else if (Tok == "[") {
            if (FMarked.Visible) JoinIfClose();
            ReadArray();
        } else if (Tok == "rg") {
            // Red, green, blue: the operands in the order written.
            SetColor(ColorByte(A[2]), ColorByte(A[1]), ColorByte(A[0]));
        } else if (Tok == "g") {
            const int64_t V = ColorByte(A[0]);
            SetColor(V, V, V);
        } else if (Tok == "BT") {
            LineX = 0;
            LineY = 0;
        } else if (Tok == "Tf") {
            SelectFont();
        } else if (Tok == "TJ") {
            if (FMarked.Visible) {
                if (ArrayCopy && ArrayText.find_first_not_of(u' ') == std::u16string::npos)
                    DropMovesSinceShown();
                else if (FOptions == 0)
                    Result += ArrayText;
                else
                    Record(ArrayX, ArrayText);
                Shows();
            }
            ArrayText.clear();
            ArrayCopy = false;
        } else if (Tok == "'") {
            NextLineAndShow();
        } else if (Tok == "\"") {
            // The spacing operands come first: aw ac string ".
            WordSpacing = ParseNumber(A[2]) * TmScale;
            CharSpacing = ParseNumber(A[1]) * TmScale;
            NextLineAndShow();
        } else if (Tok == "Tj") {
            Show();
        } else if (Tok == "TL") {
            Leading = ParseNumber(A[0]) * TmScale;
        } else if (Tok == "Tw") {
            WordSpacing = ParseNumber(A[0]) * TmScale;
        } else if (Tok == "Tc") {
            CharSpacing = ParseNumber(A[0]) * TmScale;
        } else if (Tok == "Tm") {
            SetMatrix();
        } else if (Tok == "Td") {
            X = ParseNumber(A[1]) * TmScale + LineX;
            Y = ParseNumber(A[0]) * TmScale + LineY;
            LineX = X;
            LineY = Y;
            if (FOptions == 0 && !EndsWithBreak()) {
                if (std::fabs(X - PrevX) >= SpaceWidth / 2 * TmScale * FontSize / 1000)
                    Result += u' ';
                LineBreaks();
            }
        } else if (Tok == "TD") {
            X = ParseNumber(A[1]) * TmScale + LineX;
            Leading = IsNumberText(A[0]) ? -ParseNumber(A[0]) * TmScale : 0;
            Y = LineY - Leading;
            LineX = X;
            LineY = Y;
            if (FOptions == 0 && !EndsWithBreak()) {
                if (SpaceAdvance() <= X - PrevX) Result += u' ';
                LineBreaks();
            }
        } else if (Tok == "T*") {
            X = LineX;
            Y -= Leading;
            if (FOptions == 0) Result += kBreak;
            LineY = Y;
        } else if (Tok == "BMC") {
            FMarked.Begin(FView, A[0], {}, FOwner.FResourcesDict);
        } else if (Tok == "BDC" || Tok == ">BDC") {
            // ">BDC": a property list in place written right against the
            // operator ("<</MCID 0>>BDC"), which this scanner cuts so.
            FMarked.Begin(FView, A[1], A[0], FOwner.FResourcesDict);
        } else if (Tok == "EMC") {
            FMarked.End();
        } else if (Tok == "cm" || Tok == "q" || Tok == "Q" || Tok == "Do") {
            // Positions here leave out the transform: text after a change of
            // it is no copy of the text before, wherever its position lies.
            LastShow.Text.clear();
        } else if (Tok == "BI") {
            FScanner.InlineImage();
        } else if (Tok == "ID") {
            FScanner.SkipPastEI();
        }
    }

    // The breaks of a move from the previous position: one when the line
    // changes by half the line height, a second for an upward move of a
    // whole line.
    void LineBreaks() {
        const double Line = FontSize * TmScale * 1.7;
        if (std::fabs(Y - PrevY) >= Line / 2) Result += kBreak;
        if (Y - PrevY >= Line) Result += kBreak;
    }

    bool EndsWithBreak() const {
        return Result.size() >= 2 &&
               std::u16string_view(Result).substr(Result.size() - 2) == kBreak;
    }

    void SetColor(int64_t R, int64_t G, int64_t B) {
        std::string Color(1, '#');
        FOwner.FontColor = std::move(Color += IntToHexA(65536 * R + 256 * G + B, 6));
    }

    // Width of the bytes in the current font, text space. A composite font
    // measures its codes by the widths of their CIDs.
    double Width(std::string_view Bytes) const {
        double Sum = 0;
        if (const TPDFFontCollectionData* F = CompositeFont()) {
            TCMapCodeList Codes;
            FFonts->GetCodeList(Bytes, Codes);
            for (const uint32_t Code : Codes) {
                Sum += CIDWidth(F, Code) + CharSpacing;
                if (Code == 32 && F->SingleByteCMap) Sum += WordSpacing;
            }
        } else {
            for (unsigned char B : Bytes) {
                Sum += (*Widths)[B] * WidthScale + CharSpacing;
                if (B == SpaceCode) Sum += WordSpacing;
            }
        }
        return TmScale * FontSize * Sum / 1000;
    }

    // Width of the blank, text space.
    double SpaceAdvance() const {
        if (CompositeFont()) return TmScale * FontSize * (SpaceWidth + CharSpacing) / 1000;
        const char Space = static_cast<char>(SpaceCode);
        return Width(std::string_view(&Space, 1));
    }

    // Width of a code of a composite font, thousandths: that of its CID, the
    // font's default when the CID has none.
    double CIDWidth(const TPDFFontCollectionData* F, uint32_t Code) const {
        if (!F->CIDWidths) return 1000;
        uint32_t CID = Code;
        if (F->GIDToCIDMap != -1 && (Code != 32 || !F->SingleByteCMap)) {
            const int V = FFonts->ResourceCMapGetValue(F->GIDToCIDMap, Code);
            if (V >= 0) CID = static_cast<uint32_t>(V);
        }
        std::optional<int32_t> W = F->CIDWidths->Width(CID);
        if (!W) W = F->CIDWidths->Default();
        return W ? *W : 1000;
    }

    // The blank of a composite font: the width of the first code whose
    // ToUnicode text is a blank; 280 when it has none.
    double CompositeSpaceWidth(const TPDFFontCollectionData* F) const {
        for (const TPDFCMapEntry& E : F->DisplayCS2.Ranges()) {
            if (E.ResultCodes.size() != 1 || E.EndCode < E.StartCode) continue;
            const int32_t First = E.ResultCodes[0] & 0xFFFF;
            if (First > 0x20 || 0x20 - First > E.EndCode - E.StartCode) continue;
            const double W = CIDWidth(F, E.StartCode + static_cast<uint32_t>(0x20 - First));
            return W > 0 ? W : 280;
        }
        return 280;
    }

    const TPDFFontCollectionData* CompositeFont() const {
        const TPDFFontCollectionData* F = FFonts ? FFonts->FoundFontData() : nullptr;
        return F && F->IsComposite ? F : nullptr;
    }

    bool Composite() const { return CompositeFont() != nullptr; }

    std::u16string CodeText(int64_t Code) const {
        if (!Composite() && Code == 255 && Space255) return u" ";
        return FFonts ? FFonts->PageText(static_cast<uint32_t>(Code), 1) : std::u16string();
    }

    // The text of the code that shows a blank. A composite font's codes are
    // not bytes, so a blank stands for it there.
    std::u16string SpaceText() const { return Composite() ? u" " : CodeText(SpaceCode); }

    // The text of a shown string; Spaced puts the blank code between its
    // codes.
    std::u16string Decode(std::string_view Bytes, bool Spaced = false) const {
        std::u16string Out;
        if (!FFonts) return Out;
        const std::u16string Space = Spaced ? SpaceText() : std::u16string();
        if (Composite()) {
            TCMapCodeList Codes;
            std::vector<uint8_t> Sizes;
            FFonts->GetCodeList(Bytes, Codes, &Sizes);
            for (size_t I = 0; I < Codes.size() && Out.size() <= kMaxText; ++I) {
                if (I > 0) Out += Space;
                std::u16string T = FFonts->PageText(Codes[I], I < Sizes.size() ? Sizes[I] : 0);
                Out += T.empty() ? FFonts->GetWideMap(Codes[I]) : T;
            }
        } else {
            for (size_t I = 0; I < Bytes.size() && Out.size() <= kMaxText; ++I) {
                if (I > 0) Out += Space;
                Out += CodeText(static_cast<unsigned char>(Bytes[I]));
            }
        }
        return Out;
    }

    // A "[" array up to its "]" or the end: strings are shown one after the
    // other, numbers move back (a gap of half a blank or more shows one).
    void ReadArray() {
        ArrayX = X;
        for (;;) {
            const std::string_view Tok = FScanner.Next();
            if (Tok.empty() || Tok == "]" || ArrayText.size() > kMaxText) break;
            if (Tok[0] == '(' || Tok[0] == '<') {
                const std::string Bytes = Tok[0] == '(' ? TPDFStructure::DecodeString(Tok)
                                                        : TPDFStructure::DecodeHex(Tok);
                const bool Spaced = CharSpacing > SpaceWidth * TmScale * FontSize / 1000;
                const std::u16string Text = Decode(Bytes, Spaced);
                if (FMarked.Visible && DrawnAgain(X, Text))
                    ArrayCopy = true;
                else
                    ArrayText += Text;
                X += Width(Bytes);
                if (Spaced) {
                    size_t Count = Bytes.size();
                    if (Composite()) {
                        TCMapCodeList Codes;
                        FFonts->GetCodeList(Bytes, Codes);
                        Count = Codes.size();
                    }
                    if (Count > 1) X += static_cast<double>(Count - 1) * SpaceAdvance();
                }
            } else if (IsNumberText(Tok)) {
                const double N = ParseNumber(Tok);
                X -= N * TmScale * FontSize / 1000;
                if (-N > SpaceWidth / 2) ArrayText += SpaceText();
            }
        }
    }

    void SelectFont() {
        const std::string_view NameTok = A[1];
        const std::string_view Name = NameTok.empty() ? NameTok : NameTok.substr(1);
        if (FOptions == 2) BaseFontName = FOwner.BaseFontOf(Name);
        TPDFDictionary* ResFont = FOwner.FResFont;
        if (!ResFont || !FFonts) return;
        TPDFObject* Value = FOwner.FontEntry(Name);
        if (auto* Ref = ObjAs<TPDFIndRef>(Value)) {
            FFonts->GetFontData(Ref);
        } else if (auto* Dict = ObjAs<TPDFDictionary>(Value)) {
            // A font given as a dictionary in place has no object number to
            // be found by: it is analysed once per extraction and kept.
            auto [Known, New] = DirectFonts.try_emplace(Dict, nullptr);
            if (New) {
                const size_t Before = FFonts->FontDataCount();
                FFonts->GetFontDataFromDict(Dict);
                if (FFonts->FontDataCount() > Before) Known->second = FFonts->FoundFontData();
            }
            if (!Known->second) return;
            FFonts->SetFoundFontData(Known->second);
        } else {
            return;
        }
        const TPDFFontCollectionData* F = FFonts->FoundFontData();
        if (!F) return;
        Widths = &F->Widths;
        // A Type 3 font gives its widths in its own glyph space, which its
        // matrix maps to text space; the others in thousandths.
        WidthScale = 1;
        if (const auto* T3 = dynamic_cast<const TPDFType3Rasterizer*>(F->Rasterizer.get())) {
            const double Scale = T3->FontMatrix.eM11 * 1000;
            if (std::isfinite(Scale) && Scale != 0) WidthScale = Scale;
        }
        Map = &F->DisplayCSW;
        FontSize = IsNumberText(A[0]) ? ParseNumber(A[0]) : 12;
        // The blank of each font is found once per extraction.
        auto [Known, New] = Spaces.try_emplace(F);
        if (New) {
            Space255 = false;
            if (IsBlankText((*Map)[32])) {
                SpaceCode = 32;
            } else {
                Space255 = F->LastChar < 255;
                SpaceCode = 32;
                for (int Code = 0; Code < 256; ++Code)
                    if (IsBlankAt(Code)) {
                        SpaceCode = Code;
                        break;
                    }
            }
            if (F->IsComposite)
                SpaceWidth = CompositeSpaceWidth(F);
            else
                SpaceWidth = IsBlankAt(SpaceCode) && (*Widths)[SpaceCode] != 750
                                 ? (*Widths)[SpaceCode] * WidthScale
                                 : 280;
            // A blank without width (a subset font's widths often stop
            // short of it) measures no word gap: every glyph placed on its
            // own would come out as a word of its own ("0 . 2").
            if (!(SpaceWidth > 0)) SpaceWidth = 280;
            Known->second = {SpaceCode, SpaceWidth, Space255};
        } else {
            SpaceCode = Known->second.Code;
            SpaceWidth = Known->second.Width;
            Space255 = Known->second.Space255;
        }
    }

    bool IsBlankAt(int Code) const {
        return (Code == 255 && Space255) || IsBlankText((*Map)[Code]);
    }

    void SetMatrix() {
        // a b c d e f, the oldest first.
        const std::string_view a = A[5], b = A[4], c = A[3], d = A[2];
        const double e = ParseNumber(A[1]), f = ParseNumber(A[0]);
        if (c == "0" && b == "0" && d == a) TmScale = IsNumberText(a) ? ParseNumber(a) : 1;
        if (FOptions == 0 && !EndsWithBreak() &&
            std::fabs(e - X) >= SpaceWidth / 2 * TmScale * FontSize / 1000)
            Result += u' ';
        X = e;
        if (FOptions == 0 && !EndsWithBreak()) {
            const double Line = FontSize * TmScale * 1.7;
            if (std::fabs(f - Y) >= Line / 2) Result += kBreak;
            if (std::fabs(f - Y) >= Line) Result += kBreak;
        }
        Y = f;
        LineX = X;
        LineY = Y;
    }

    // Text in optional content that is off is not collected, but it still
    // moves the text position, as it would on the page.
    void Show() {
        if (FMarked.Visible) {
            JoinIfClose();
            const std::u16string Text = Decode(Shown);
            if (DrawnAgain(X, Text)) {
                DropMovesSinceShown();
            } else if (FOptions == 0) {
                Result += Text;
            } else {
                Record(X, Text);
            }
        }
        X += Width(Shown);
        Shown.clear();
        if (FMarked.Visible) Shows();
    }

    // Whether Text shown at AtX, Y is the text shown last drawn again over
    // itself (bold made by drawing each letter or word two to four times a
    // hair apart): the same text, blanks aside not empty, starting within a
    // tenth of the size of where that one started. A copy is compared with
    // the first drawing, so copies that creep on stay within that reach.
    // Otherwise Text becomes the text shown last.
    bool DrawnAgain(double AtX, const std::u16string& Text) {
        const double Near = std::fabs(FontSize * TmScale) / 10;
        if (!LastShow.Text.empty() && Text == LastShow.Text && std::fabs(AtX - LastShow.X) < Near &&
            std::fabs(Y - LastShow.Y) < Near)
            return true;
        LastShow.Text.clear();
        if (Text.find_first_not_of(u' ') != std::u16string::npos) LastShow = {Text, AtX, Y};
        return false;
    }

    // A copy adds nothing: the blanks the move back to it left go too.
    void DropMovesSinceShown() {
        if (ShownEnd > Result.size()) return;
        for (size_t I = ShownEnd; I < Result.size(); ++I)
            if (Result[I] != u' ') return;
        Result.resize(ShownEnd);
    }

    // Where the last shown text ended.
    void Shows() {
        ShownEnd = Result.size();
        ShownEndX = X;
    }

    // Text placed glyph by glyph (each in a text object or matrix of its
    // own, "0", "." and "2" set one after the other) moves away from the
    // shown text and back before the next glyph: the blanks those moves
    // left go again when the text goes on closer to where the last text
    // ended than the word-gap rule allows. A line break among them stays.
    void JoinIfClose() {
        if (FOptions != 0 || ShownEnd == 0 || ShownEnd >= Result.size()) return;
        for (size_t I = ShownEnd; I < Result.size(); ++I)
            if (Result[I] != u' ') return;
        if (std::fabs(X - ShownEndX) < SpaceWidth / 2 * std::fabs(TmScale * FontSize) / 1000)
            Result.resize(ShownEnd);
    }

    // "'" and the double-quote operator move to the next line as T* does,
    // then show their string.
    void NextLineAndShow() {
        X = LineX;
        Y -= Leading;
        LineY = Y;
        if (FOptions == 0 && !EndsWithBreak()) Result += kBreak;
        Show();
    }

    // One option-2 line: x, y, colour, size, font and text.
    void Record(double AtX, std::u16string_view Text) {
        std::string Head = FormatNumber(AtX, 2);
        Head += ',';
        Head += FormatNumber(Y, 2);
        Head += ',';
        Head += FOwner.FontColor;
        Head += ',';
        Head += FormatNumber(FontSize, 2);
        Head += ",\"";
        Head += BaseFontName;
        Head += "\",\"";
        Result += AnsiBytesToString(Head);
        for (char16_t Ch : Text) {
            if (Ch == u'"') Result += u'\\';
            Result += Ch;
        }
        Result += u"\"\r\n";
    }

    TPDFExtractor& FOwner;
    TPDFFontCollection* FFonts;
    const int32_t FOptions;
    TPDFContentScanner FScanner{kTextSyntax};
    TOptionalContentView FView;
    TMarkedContentVisibility FMarked;

    double X = 0, Y = 0, LineX = 0, LineY = 0, PrevX = 0, PrevY = 0, ArrayX = 0;
    // The length of the result and the x after the last shown text.
    size_t ShownEnd = 0;
    double ShownEndX = 0;
    double TmScale = 1, FontSize = 12, Leading = 0, CharSpacing = 0, WordSpacing = 0;
    const std::array<double, 256>* Widths = &DefaultWidths();
    // Thousandths of text space per unit of Widths.
    double WidthScale = 1;
    const std::array<std::u16string, 256>* Map = &StandardEncodingMap();
    int SpaceCode = 32;
    double SpaceWidth = 280;
    // The current font has no code 255 and no blank at 32: 255 shows a blank.
    bool Space255 = false;
    struct TSpace {
        int Code;
        double Width;
        bool Space255;
    };
    std::unordered_map<const TPDFFontCollectionData*, TSpace> Spaces;
    std::unordered_map<const TPDFDictionary*, TPDFFontCollectionData*> DirectFonts;
    std::string BaseFontName;
    // The last six tokens, the most recent first.
    std::array<std::string_view, 6> A{};
    std::string Shown;
    // The text shown last and where it started.
    struct TLastShow {
        std::u16string Text;
        double X = 0, Y = 0;
    } LastShow;
    std::u16string ArrayText;
    // A string of the array was a copy of the text shown before it.
    bool ArrayCopy = false;
    std::u16string Result;
};

TPDFExtractor::TPDFExtractor(TPDFDictionary* AResourcesDict, TPDFFontCollection* FontCol)
    : FResourcesDict(AResourcesDict), FFontCol(FontCol) {}

TPDFObject* TPDFExtractor::FindObject(TPDFObject* O) const {
    auto* Ref = ObjAs<TPDFIndRef>(O);
    if (!Ref) return O;
    return OnFindObject ? OnFindObject(Ref) : Ref->Obj();
}

TPDFObject* TPDFExtractor::FontEntry(std::string_view Name) const {
    if (!FResFont) return nullptr;
    // The content writes the name with its #xx escapes, the dictionary
    // holds it decoded; a key written with the escapes is tried too.
    const std::string Key = DecodeNameEscapes(Name);
    TPDFObject* Entry = FResFont->FindValueByKeyName(Key, false);
    if (!Entry && Key != Name) Entry = FResFont->FindValueByKeyName(Name, false);
    return Entry;
}

const std::string& TPDFExtractor::BaseFontOf(std::string_view Name) {
    const std::string Key(Name);
    if (auto It = FBaseFonts.find(Key); It != FBaseFonts.end()) return It->second;
    std::string Value;
    if (FResFont)
        if (auto* Font = ObjAs<TPDFDictionary>(FindObject(FontEntry(Name))))
            if (auto* Base =
                    ObjAs<TPDFName>(FindObject(Font->FindValueByKeyName("BaseFont", false))))
                Value = Base->Name();
    return FBaseFonts.emplace(Key, std::move(Value)).first->second;
}

std::u16string TPDFExtractor::ExtractTextW(std::string_view S, int32_t Options) {
    if (!FResourcesDict || (Options != 0 && Options != 2)) return {};
    FResFont = ObjAs<TPDFDictionary>(FindObject(FResourcesDict->FindValueByKeyName("Font", false)));
    FontColor = "#000000";
    // Text shown before any font is selected decodes through no font, not
    // through whatever the collection used last.
    if (FFontCol) FFontCol->SetFoundFontData(nullptr);
    TPDFExtraction E(*this, S, Options);
    return FinishExtractedText(E.Run());
}

std::u16string FinishExtractedText(std::u16string_view Raw) {
    // The text is built left to right, and each rule is applied as soon as
    // the end of what was built matches it. A break, blank, break keeps its
    // first break, so the end still shows a break for what follows; a third
    // break in a row takes the two before it away, so no more than two ever
    // stand in a row. That gives what applying the rules over and over to
    // the whole text gives, in one pass.
    std::u16string Out;
    Out.reserve(Raw.size());
    auto EndsWith = [&Out](std::u16string_view T) {
        return Out.size() >= T.size() &&
               std::u16string_view(Out).substr(Out.size() - T.size()) == T;
    };
    for (char16_t C : Raw) {
        Out.push_back(C);
        if (C != u'\n') continue;
        if (EndsWith(u"\r\n \r\n"))
            Out.erase(Out.end() - 3, Out.end());
        else if (EndsWith(u"\r\n\r\n\r\n"))
            Out.erase(Out.end() - 4, Out.end());
    }
    std::replace(Out.begin(), Out.end(), u'\0', u' ');
    const size_t First = Out.find_first_not_of(u' ');
    if (First == std::u16string::npos) return {};
    const size_t Last = Out.find_last_not_of(u' ');
    return Out.substr(First, Last - First + 1);
}

}  // namespace velmo
