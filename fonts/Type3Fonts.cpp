// Type 3 subsets of installed fonts: each character of a text becomes a
// glyph procedure that fills the character's outline, so the font needs no
// font program. Codes are one byte, taken from the ANSI code page where the
// slot is free; glyph names carry the character's value and a ToUnicode
// CMap keeps the text extractable.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "content/Painter.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "fonts/Font.h"
#include "fonts/PlatformFontDC.h"
#include "fonts/PlatformOutlines.h"
#include "fonts/TrueTypeFonts.h"
#include "platform/fonts/PlatformFonts.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

// The box of a glyph or of the whole font in glyph space units. It starts
// empty; every point taken widens it to whole units that hold the point, so
// a box over all points of an outline (curve controls included) holds the
// whole outline. An empty box is written as 0 0 0 0.
struct TType3Box {
    bool Empty = true;
    int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;

    void Take(double X, double Y) {
        const auto Low = [](double V) { return int32_t(std::clamp(std::floor(V), -1e9, 1e9)); };
        const auto High = [](double V) { return int32_t(std::clamp(std::ceil(V), -1e9, 1e9)); };
        if (Empty) {
            MinX = Low(X);
            MinY = Low(Y);
            MaxX = High(X);
            MaxY = High(Y);
            Empty = false;
            return;
        }
        MinX = std::min(MinX, Low(X));
        MinY = std::min(MinY, Low(Y));
        MaxX = std::max(MaxX, High(X));
        MaxY = std::max(MaxY, High(Y));
    }
    void Take(const TType3Box& B) {
        if (B.Empty) return;
        Take(B.MinX, B.MinY);
        Take(B.MaxX, B.MaxY);
    }
    std::string Text() const {
        return IntToStrA(MinX) + " " + IntToStrA(MinY) + " " + IntToStrA(MaxX) + " " +
               IntToStrA(MaxY);
    }
};

// What a character took: its glyph procedure's advance and its first code.
struct TType3Glyph {
    int32_t Advance = 0;
    int32_t Code = -1;  // the code the character took first
};

const char* const kType3ToUnicodeHead =
    "%!PS-Adobe-3.0 Resource-CMap\r/CIDInit /ProcSet findresource begin\n12 dict begin\n\n"
    "begincmap\n/CIDSystemInfo 3 dict dup begin\n/Registry (Adobe) def\n/Ordering () def\n"
    "/Supplement 0 def\nend def\n\n/CMapName /Adobe--000 def\n/CMapType 2 def\n\nWMode 0 "
    "def\n\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
const char* const kType3ToUnicodeTail =
    "\nendcmap\nCMapName currentdict /CMap\ndefineresource pop\nend\nend";

// The fill of one outline through the content writer: numbers with two
// decimals, no colour or line state, nonzero winding. Widens Box by every
// point of the outline.
std::string GlyphPath(const TFontCurveCollection& Curves, TType3Box& Box) {
    TPDFPainter Painter(nullptr);
    Painter.PDFPrecNum = 2;
    const size_t Parts = std::min(Curves.StartPoints.size(), Curves.Parts.size());
    for (size_t K = 0; K < Parts; ++K) {
        const TDPoint& S = Curves.StartPoints[K];
        if (K == 0)
            Painter.StartPath(S.X, S.Y);
        else
            Painter.MovePath(S.X, S.Y);
        Box.Take(S.X, S.Y);
        for (const TFontCurveItem& Item : Curves.Parts[K]) {
            if (const auto* L = std::get_if<TFontLine>(&Item)) {
                Painter.AddLineToPath(L->EndPoint.X, L->EndPoint.Y);
                Box.Take(L->EndPoint.X, L->EndPoint.Y);
            } else if (const auto* C = std::get_if<TFontSpline>(&Item)) {
                Painter.AddCurveToPath(C->ControlA.X, C->ControlA.Y, C->ControlB.X, C->ControlB.Y,
                                       C->EndPoint.X, C->EndPoint.Y);
                Box.Take(C->ControlA.X, C->ControlA.Y);
                Box.Take(C->ControlB.X, C->ControlB.Y);
                Box.Take(C->EndPoint.X, C->EndPoint.Y);
            }
        }
        Painter.ClosePath();
    }
    Painter.HideLineProperties();
    Painter.DrawPath(true, false);
    return Painter.Source();
}

}  // namespace

bool TPDFFont::NewSubsettedFont(std::string_view FontName, int32_t CharSet,
                                std::u16string_view SubsetChars, bool Scaled) {
    FFontDict = FStructure->NewDictionary();
    auto* Encoding = FStructure->NewDictionary();
    auto* CharProcs = FStructure->NewDictionary();
    auto* Differences = FStructure->NewArray();
    Encoding->Add("Type", FStructure->NewCommonName("Encoding"));
    Encoding->Add("Differences", Differences);
    FirstChar = 0;
    LastChar = 255;
    Widths.assign(256, 0);
    FFontType = ftSubset;
    FEncodingCMap = std::make_unique<TKorbexPDFLibraryCMap>();

    std::string Face(FontName);
    bool Bold = false, Italic = false;
    CutStyleSuffix(Face, Bold, Italic);
    std::array<std::string, 256> Slots;

    // One converter over one face of the font serves every character. The
    // em is 1000 pixels, so outlines and advances are thousandths.
    TTTFToVectorConverter Converter;
    if (Converter.PixelsPerInch < 1) Converter.PixelsPerInch = 96;
    platform::TPlatformFont Font;
    Font.Family = Face;
    Font.Bold = Bold;
    Font.Italic = Italic;
    Font.CharSet = CharSet;
    Font.Size = PlatformFontPoints();
    Converter.SetFont(Font);
    platform::TPlatformFont Pixels = Font;
    Pixels.Size = int(std::lround(double(Font.Size) * Converter.PixelsPerInch / 72.0));
    const std::unique_ptr<platform::TOutlineFace> OutlineFace =
        platform::TOutlineFace::Open(Pixels);
    Converter.OutlineFace = OutlineFace.get();

    TType3Box FontBox;
    // A character given again names the procedure written for it the first
    // time.
    std::unordered_map<char16_t, TType3Glyph> Written;
    for (const char16_t Ch : SubsetChars) {
        const std::string GlyphName = "VelmoPDF" + IntToHexA(Ch, 4);
        auto Known = Written.find(Ch);
        if (Known == Written.end()) {
            Converter.Clear();
            int32_t Advance = 0;
            // Without a face the character has no outline and no advance.
            if (OutlineFace) {
                Converter.GetCharacterGlyphs(Ch);
                Advance = Converter.CharWidth();
            }
            TType3Box GlyphBox;
            const std::string Path = GlyphPath(Converter.CurveCollection(), GlyphBox);
            FontBox.Take(GlyphBox);
            std::string Proc = IntToStrA(Advance) + " 0 " + GlyphBox.Text() + " d1\n" + Path;
            CharProcs->Add(GlyphName, Register(FStructure->NewStream(std::move(Proc), true)));
            Known = Written.emplace(Ch, TType3Glyph{Advance, -1}).first;
        }
        const int32_t Advance = Known->second.Advance;

        int32_t Candidate = 255;
        if (Ch <= 255) Candidate = uint8_t(WideToAnsi(std::u16string_view(&Ch, 1))[0]);
        // The slot of the candidate, else the highest free one; without a
        // free slot the character gets code 0 and no slot.
        int32_t Code = -1;
        if (Slots[size_t(Candidate)].empty()) {
            Code = Candidate;
        } else {
            for (int32_t I = 255; I >= 1 && Code < 0; --I)
                if (Slots[size_t(I)].empty()) Code = I;
        }
        if (Code >= 0) {
            Slots[size_t(Code)] = GlyphName;
            Widths[size_t(Code)] = Advance;
        } else {
            Code = 0;
        }
        if (Known->second.Code < 0) Known->second.Code = Code;
    }
    // Each character maps to the code it took first, the one every look-up
    // would find; added in ascending order, each mapping lands at the end.
    {
        std::vector<std::pair<char16_t, int32_t>> Map;
        Map.reserve(Written.size());
        for (const auto& [Ch, Glyph] : Written) Map.emplace_back(Ch, Glyph.Code);
        std::sort(Map.begin(), Map.end());
        for (const auto& [Ch, Code] : Map) FEncodingCMap->AddMapping(2, Ch, {uint8_t(Code)});
    }

    // The used codes only.
    FirstChar = 0;
    while (Slots[size_t(FirstChar)].empty() && FirstChar < LastChar) ++FirstChar;
    while (Slots[size_t(LastChar)].empty() && LastChar > FirstChar) --LastChar;
    const size_t Used = size_t(LastChar - FirstChar + 1);
    std::rotate(Slots.begin(), Slots.begin() + FirstChar, Slots.end());
    for (size_t I = Used; I < Slots.size(); ++I) Slots[I].clear();
    Widths.erase(Widths.begin(), Widths.begin() + FirstChar);
    Widths.resize(Used);

    std::string Blocks, Block;
    int32_t InBlock = 0;
    auto EndBlock = [&] {
        if (InBlock == 0) return;
        Blocks += IntToStrA(InBlock) + " beginbfchar\n" + Block + "endbfchar\n";
        Block.clear();
        InBlock = 0;
    };
    for (size_t I = 0; I < Used; ++I) {
        if (Slots[I].empty()) continue;
        if (I == 0 || Slots[I - 1].empty())
            Differences->Add(FStructure->NewNumeric(double(I + size_t(FirstChar))));
        Differences->Add(FStructure->NewName(Slots[I]));
        Block.append(1, '<').append(IntToHexA(int64_t(I) + FirstChar, 2)).append("> <");
        Block.append(Slots[I], 8, 4).append(">\n");
        if (++InBlock == 50) EndBlock();
    }
    EndBlock();

    {
        TPlatformFontDC Platform(Face, Bold, Italic, CharSet);
        platform::OUTLINETEXTMETRICA M;
        if (Platform.Dc() && platform::GetOutlineTextMetricsA(Platform.Dc(), sizeof M, &M) != 0) {
            FAscent = M.otmAscent;
            FDescent = -std::abs(M.otmDescent);
            FAscentTM = M.tmAscent;
            FDescentTM = -std::abs(M.tmDescent);
            FInternalLeading = M.tmInternalLeading;
            FExternalLeading = M.tmExternalLeading;
            FHeight = M.tmHeight;
            FAveCharWidth = M.tmAveCharWidth;
            FBound = {M.otmrcFontBox.left, M.otmrcFontBox.top, M.otmrcFontBox.right,
                      M.otmrcFontBox.bottom};
        }
    }

    FFontDict->Add("Type", FStructure->NewCommonName("Font"));
    FFontDict->Add("Subtype", FStructure->NewCommonName("Type3"));
    FFontDict->Add("FontBBox", FStructure->NewIntArray(
                                   {FontBox.MinX, FontBox.MinY, FontBox.MaxX, FontBox.MaxY}));
    FFontDict->Add("FontMatrix",
                   FStructure->Decode(Scaled ? "[0.001 0 0 0.001 0 0]" : "[1 0 0 1 0 0]"));
    FFontDict->Add("Encoding", Encoding);
    FFontDict->Add("CharProcs", CharProcs);
    FFontDict->Add("FirstChar", FStructure->NewNumeric(FirstChar));
    FFontDict->Add("LastChar", FStructure->NewNumeric(LastChar));
    FFontDict->Add("Widths", FStructure->NewIntArray(std::span<const int32_t>(Widths)));

    auto* ToUni = FStructure->NewStream(kType3ToUnicodeHead + Blocks + kType3ToUnicodeTail, true);
    ToUni->FDictionary->Add("Type", FStructure->NewCommonName("CMap"));
    ToUni->FDictionary->Add("CMapName", FStructure->NewName("Adobe--000"));
    ToUni->FDictionary->Add(
        "CIDSystemInfo", FStructure->Decode("<< /Registry (Adobe) /Ordering () /Supplement 0 >>"));
    ToUni->FDictionary->Add("WMode", FStructure->NewNumeric(0));
    FFontDict->Add("ToUnicode", Register(ToUni));
    FIndRef = Register(FFontDict);
    return true;
}

}  // namespace velmo
