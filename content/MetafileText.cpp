// Fonts and text of a metafile conversion: font records become fonts of the
// picture (installed TrueType faces, subsetted, or standard fonts for the
// stock fonts), and text records become runs drawn with the record's advance
// widths, so every character lands where the metafile put it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "content/Metafile.h"
#include "content/ScopeGuards.h"
#include "core/StringHelpers.h"
#include "document/EngineServices.h"
#include "document/FontBase.h"
#include "platform/fonts/FontCatalog.h"
#include "platform/gdi/Bitmap.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

constexpr uint32_t kEtoOpaque = 0x2, kEtoClipped = 0x4, kEtoGlyphIndex = 0x10, kEtoNoRect = 0x100,
                   kEtoSmallChars = 0x200, kEtoPdy = 0x2000;
constexpr int32_t kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;

const char* const kStandardFonts[14] = {
    "Courier",     "Courier-Bold",   "Courier-BoldOblique",   "Courier-Oblique",
    "Helvetica",   "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",          "Times-BoldItalic",
    "Symbol",      "ZapfDingbats"};

// 1 … 14 for a standard font name, 0 otherwise.
int32_t StandardFontIndex(std::string_view Name) {
    for (int32_t I = 0; I < 14; ++I)
        if (Name == kStandardFonts[I]) return I + 1;
    return 0;
}

std::string Lower(std::string_view S) {
    std::string Out(S);
    for (char& C : Out)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return Out;
}

// A UTF-8 name as metafile face names are compared: one byte per UTF-16
// unit, its low byte.
std::string LowBytesOfUtf8(std::string_view S) {
    std::string Out;
    Out.reserve(S.size());
    for (size_t I = 0; I < S.size();) {
        const uint8_t B = uint8_t(S[I]);
        uint32_t C = B;
        size_t Len = 1;
        if (B >= 0xF0 && I + 3 < S.size()) {
            C = (B & 0x07u) << 18 | (uint8_t(S[I + 1]) & 0x3Fu) << 12 |
                (uint8_t(S[I + 2]) & 0x3Fu) << 6 | (uint8_t(S[I + 3]) & 0x3Fu);
            Len = 4;
        } else if (B >= 0xE0 && I + 2 < S.size()) {
            C = (B & 0x0Fu) << 12 | (uint8_t(S[I + 1]) & 0x3Fu) << 6 | (uint8_t(S[I + 2]) & 0x3Fu);
            Len = 3;
        } else if (B >= 0xC0 && I + 1 < S.size()) {
            C = (B & 0x1Fu) << 6 | (uint8_t(S[I + 1]) & 0x3Fu);
            Len = 2;
        }
        if (C >= 0x10000) {
            // A surrogate pair: two units, two bytes.
            const uint32_t V = C - 0x10000;
            Out += char(uint8_t(0xD800 + (V >> 10)));
            Out += char(uint8_t(0xDC00 + (V & 0x3FF)));
        } else {
            Out += char(uint8_t(C));
        }
        I += Len;
    }
    return Out;
}

// Rounds halves to the even neighbour; throws outside the 32-bit range.
// The key of the text index: a font's name and whether its program is
// embedded. A picture whose fonts are embedded never draws with a font that
// an earlier picture only referenced, nor the other way round.
std::string FontKey(bool Embedded, std::string_view Name) {
    return (Embedded ? "E|" : "R|") + std::string(Name);
}

int64_t RoundHalfEven(double V) {
    const double R = std::nearbyint(V);
    if (!(R >= -2147483648.0 && R <= 2147483647.0)) throw EEmfRecord("a value is out of range");
    return int64_t(R);
}

double Red(TColor C) { return (C & 0xFF) / 255.0; }
double Green(TColor C) { return (C >> 8 & 0xFF) / 255.0; }
double Blue(TColor C) { return (C >> 16 & 0xFF) / 255.0; }

// The characters of glyph indices, those the font has.
std::u16string GlyphsToText(const TPDFFontBase* Font, std::u16string_view Glyphs) {
    std::u16string Out;
    Out.reserve(Glyphs.size());
    for (char16_t G : Glyphs) {
        const uint16_t C = Font ? Font->GetGIDToCID(G) : 0xFFFF;
        if (C != 0xFFFF) Out += char16_t(C);
    }
    return Out;
}

std::u16string UnitsAt(const TEmfFields& R, size_t At, uint32_t Count) {
    const std::string_view B = R.Span(At, Count, 2);
    std::u16string Out(Count, u'\0');
    for (size_t I = 0; I < Count; ++I)
        Out[I] = char16_t(uint8_t(B[2 * I]) | uint8_t(B[2 * I + 1]) << 8);
    return Out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Look-ups

std::vector<std::string> TPDFMetafile::InstalledFaceNames() {
    std::vector<std::string> Names;
    const std::vector<std::string> Families =
        platform::EnumFontFamiliesByCharset(platform::DEFAULT_CHARSET);
    const std::vector<std::string> Full = platform::EnumFontFullNames(platform::DEFAULT_CHARSET);
    Names.reserve(Families.size() + Full.size());
    for (const std::string& N : Families) Names.push_back(LowBytesOfUtf8(N));
    for (const std::string& N : Full) Names.push_back(LowBytesOfUtf8(N));
    return Names;
}

bool TPDFMetafile::FaceInstalled(std::string_view Name) {
    TTextIndex& X = FTextIndex;
    if (X.Faces != &FWinFonts || X.FaceCount != FWinFonts.size()) {
        X.LowerFaces.clear();
        X.LowerFaces.reserve(FWinFonts.size());
        for (const std::string& F : FWinFonts) X.LowerFaces.insert(Lower(F));
        X.Faces = &FWinFonts;
        X.FaceCount = FWinFonts.size();
    }
    return X.LowerFaces.count(Lower(Name)) != 0;
}

void TPDFMetafile::IndexFonts() {
    TTextIndex& X = FTextIndex;
    if (!FIncludedFonts) return;
    const std::vector<TObject*>& L = *FIncludedFonts;
    if (L.size() < X.FontCount) {
        X.FontCount = 0;
        X.FontByName.clear();
        X.FontByEither.clear();
    }
    for (; X.FontCount < L.size(); ++X.FontCount) {
        const auto* F = dynamic_cast<const TPDFFontBase*>(L[X.FontCount]);
        if (!F) continue;
        const size_t I = X.FontCount;
        X.FontByName.try_emplace(FontKey(F->FIsEmbedded, F->FFontName), I);
        for (const std::string* N : {&F->FFontName, &F->FFontFamily}) {
            auto [It, New] =
                X.FontByEither.try_emplace(FontKey(F->FIsEmbedded, *N), TFontSlots{I, I});
            if (!New) It->second.Last = I;
        }
    }
}

// ---------------------------------------------------------------------------
// Fonts

bool TPDFMetafile::EmbedFace(const std::string& Name) const {
    if (!FEmbedFonts) return false;
    auto Listed = [this](std::string_view Face) {
        return FNoEmbedFontList.find("<VPLNoEmbedFont>" + std::string(Face) +
                                     "</VPLNoEmbedFont>") != std::string::npos;
    };
    // A listed face stays out in its bold and italic styles too.
    std::string_view Face = Name;
    for (std::string_view Mark : {" [BoldItalic]", " [Bold]", " [Italic]"})
        if (Face.ends_with(Mark)) {
            Face.remove_suffix(Mark.size());
            break;
        }
    return !Listed(Name) && !Listed(Face);
}

void TPDFMetafile::DoExtCreateFont(const TEmfFields& R) {
    const uint32_t Handle = R.U32(8);
    const int32_t Height = R.I32(12), Width = R.I32(16), Escapement = R.I32(20);
    const int32_t Weight = R.I32(28);
    const bool Italic = R.U8(32) != 0, Underline = R.U8(33) != 0, StrikeOut = R.U8(34) != 0;
    const int32_t CharSet = R.U8(35);
    const uint8_t PitchAndFamily = R.U8(39);
    const std::string_view Face = R.Span(40, 32, 2);

    // 1. The face name, one byte per unit (its low byte), up to the first 0.
    std::string F;
    for (size_t I = 0; I < 32; ++I) {
        const uint16_t U = uint16_t(uint8_t(Face[2 * I]) | uint8_t(Face[2 * I + 1]) << 8);
        if (U == 0) break;
        F += char(uint8_t(U));
    }
    const bool Bold = Weight >= 600;
    FForceUFI = false;

    // 2. The simplified Chinese face under its two names.
    if (F.rfind("\x91\x76\xE9\x93", 0) == 0 || F.ends_with("GB2312")) F = "SimSun";
    // 3. An empty face: the pitch and family decide.
    if (F.empty()) {
        const uint8_t P = PitchAndFamily;
        if (P == 0)
            F = "Arial";
        else if ((P & 0xF0) == 0x30)
            F = "Courier New";
        else if (P & 0x20)
            F = "Arial";
        else if (P & 0x10)
            F = "Times New Roman";
        else if (P & 0x40)
            F = "Times New Roman";
    }
    // 4. Faces of raster fonts.
    std::string N = F == "Modern" ? "Arial" : F == "System" ? "Courier" : F;
    // 5. A face installed for the style itself, else the family.
    bool Settled = false;
    if (Bold && Italic && FaceInstalled(N + " BoldItalic")) N += " BoldItalic", Settled = true;
    if (Bold && !Settled && FaceInstalled(N + " Bold")) N += " Bold", Settled = true;
    if (Italic && !Settled && FaceInstalled(N + " Italic")) N += " Italic", Settled = true;
    if (Italic && !Settled && FaceInstalled(N + " Oblique")) N += " Oblique";
    if (!FaceInstalled(N)) N = "Arial";
    // 6. The style mark.
    if (Bold && Italic)
        N += FEmbedFonts ? " [BoldItalic]" : ",BoldItalic";
    else if (Bold)
        N += FEmbedFonts ? " [Bold]" : ",Bold";
    else if (Italic)
        N += FEmbedFonts ? " [Italic]" : ",Italic";

    // 7. The font of that name and embedding, made when the picture has
    // none yet.
    const bool Embed = EmbedFace(N);
    TPDFFontBase* Font = nullptr;
    IndexFonts();
    if (const auto It = FTextIndex.FontByEither.find(FontKey(Embed, N));
        It != FTextIndex.FontByEither.end())
        Font = static_cast<TPDFFontBase*>((*FIncludedFonts)[It->second.First]);
    if (!Font && FIncludedFonts) {
        std::unique_ptr<TPDFFontBase> New = NewFontObject(FServices, FStructure, "VelmoPDFF" + NewUniqueID());
        New->FCompress = FCompressFonts;
        if (New->NewSubsettedTrueTypeFont(N, u" ", 2, false, CharSet, Embed)) {
            Font = New.get();
            FIncludedFonts->push_back(New.release());
        }
    }

    // 8. The horizontal scaling of a font narrower or wider than its own.
    double Scaling = 100;
    if (Width != 0 && Font && Font->FHeight != 0 && Font->FAveCharWidth != 0) {
        // A zero height has no width ratio: the record makes no entry.
        if (Height == 0) throw EEmfRecord("a font width without a height");
        const double Ratio = double(Width) / Height;
        const double Body =
            Height <= 0 ? double(Font->FHeight) : double(Font->FHeight) - Font->FInternalLeading;
        if (Body == 0) throw EEmfRecord("a font without a body height");
        Scaling = std::fabs(Ratio / (double(Font->FAveCharWidth) / Body) * 100);
        if (!std::isfinite(Scaling)) throw EEmfRecord("a font scaling that is no number");
    }

    // 9. The entry; a new object under a live handle replaces the old one.
    TEmfFontEntry E;
    E.Name = std::move(N);
    E.Embed = Embed;
    E.Underline = Underline;
    E.StrikeOut = StrikeOut;
    E.Height = Height;
    E.CharSet = CharSet;
    E.Angle = int32_t(
        std::min<int64_t>(std::llabs(int64_t(Escapement)), std::numeric_limits<int32_t>::max()));
    E.Scaling = Scaling;
    FObjects.insert_or_assign(Handle, TEmfObject(std::move(E)));
}

void TPDFMetafile::SelectFontEntry(uint32_t Handle, const TEmfFontEntry& Entry) {
    FSelectedFontHandle = Handle;
    FFntUnderLine = Entry.Underline;
    FFntStrikeOut = Entry.StrikeOut;
    FFntCharSet = Entry.CharSet;
    FFntAngle = Entry.Angle;
    FFntTextScaling = Entry.Scaling;
    // The last font of that name; a font that could not be made gives way
    // to the first font of the picture.
    IndexFonts();
    if (FIncludedFonts && !FIncludedFonts->empty()) {
        const auto It = FTextIndex.FontByEither.find(FontKey(Entry.Embed, Entry.Name));
        const size_t I = It != FTextIndex.FontByEither.end() ? It->second.Last : 0;
        if (auto* F = dynamic_cast<TPDFFontBase*>((*FIncludedFonts)[I])) FSelFont = F;
    }
    FFntSize = std::fabs(double(Entry.Height));
}

void TPDFMetafile::SelectStockFont(int32_t Index, uint32_t Handle) {
    const char* Name = nullptr;
    switch (Index) {
        case 10:
            Name = "MS Sans Serif";
            break;
        case 11:
            Name = "Helvetica";
            break;
        case 12:
        case 14:
        case 17:
            Name = "Times-Roman";
            break;
        case 13:
        case 16:
            Name = "Courier";
            break;
        default:
            return;
    }
    FSelFont = FindOrCreateFont(Name, false, false, 8);
    FSelectedFontHandle = Handle;
}

TPDFFontBase* TPDFMetafile::FindOrCreateFont(const std::string& Name, bool Bold, bool Italic,
                                             double Size) {
    const std::string N = Name + (Bold && Italic ? " [BoldItalic]"
                                  : Bold         ? " [Bold]"
                                  : Italic       ? " [Italic]"
                                                 : "");
    // A standard font is never embedded, whatever the picture asks for.
    const int32_t Std = StandardFontIndex(N);
    const bool Embed = Std == 0 && EmbedFace(N);
    TPDFFontBase* Font = nullptr;
    IndexFonts();
    if (const auto It = FTextIndex.FontByName.find(FontKey(Embed, N));
        It != FTextIndex.FontByName.end())
        Font = static_cast<TPDFFontBase*>((*FIncludedFonts)[It->second]);
    if (!Font && FIncludedFonts) {
        std::unique_ptr<TPDFFontBase> New = NewFontObject(FServices, FStructure, "VelmoPDFF" + NewUniqueID());
        New->FCompress = FCompressFonts;
        bool Made = true;
        if (Std != 0)
            New->NewStandardFont(N, Std);
        else
            Made = New->NewTrueTypeFont(N, Embed, true, false);
        if (Made) {
            Font = New.get();
            FIncludedFonts->push_back(New.release());
        }
    }
    FFntSize = Size;
    return Font;
}

TPDFFontBase* TPDFMetafile::TextFont() {
    if (!FSelFont) FSelFont = FindOrCreateFont("MS Sans Serif", false, false, 10);
    return FSelFont;
}

double TPDFMetafile::PainterFontSize() const {
    const double Size = std::fabs(MapWidth(double(RoundHalfEven(FFntSize))));
    if (!std::isfinite(Size)) throw EEmfRecord("a font size that is no number");
    return Size;
}

// ---------------------------------------------------------------------------
// Colour and alignment

void TPDFMetafile::DoSetTextColor(const TEmfFields& R) {
    const TColor C = ColorRefToRGB(R.U32(8));
    FPainter->SetTextColor(Red(C), Green(C), Blue(C));
    FTextColor = C;
    // The pattern brush in use gets a variant in the new colour.
    if (!FPatternBrushName.empty()) PatternVariant(FPatternBrushName);
}

void TPDFMetafile::DoSetTextAlign(const TEmfFields& R) { FTextAlign = R.I32(8); }

// ---------------------------------------------------------------------------
// Text records

namespace {

// One text block of a record: reference point, string and advances.
struct TTextBlock {
    int32_t X = 0, Y = 0;
    uint32_t Count = 0, StringOffset = 0, Options = 0, AdvanceOffset = 0;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

TTextBlock ReadBlock(const TEmfFields& R, size_t At) {
    TTextBlock B;
    B.X = R.I32(At);
    B.Y = R.I32(At + 4);
    B.Count = R.U32(At + 8);
    B.StringOffset = R.U32(At + 12);
    B.Options = R.U32(At + 16);
    B.Left = R.I32(At + 20);
    B.Top = R.I32(At + 24);
    B.Right = R.I32(At + 28);
    B.Bottom = R.I32(At + 32);
    B.AdvanceOffset = R.U32(At + 36);
    return B;
}

}  // namespace

void TPDFMetafile::DoExtTextOut(const TEmfFields& R) {
    const bool Wide = R.Type() == 84;
    const TTextBlock B = ReadBlock(R, 36);
    // What the record points at is checked before anything is drawn, so a
    // record that reaches outside itself draws nothing.
    std::string_view Dx, Chars;
    const size_t Step = B.Options & kEtoPdy ? 8 : 4;
    if (B.Count > 0) {
        if (B.AdvanceOffset != 0 && (Wide || FEnhanced))
            Dx = R.Span(B.AdvanceOffset, B.Count, Step);
        Chars = R.Span(B.StringOffset, B.Count, Wide ? 2 : 1);
    }

    TPDFFontBase* Font = TextFont();
    if (!Font) return;  // not even the default font: nothing to draw with
    FPainter->SelectFont(Font, PainterFontSize());
    const bool UseDevice = B.X == B.Left && B.Y == B.Top && (!Wide || (B.X != 0 && B.Y != 0));

    if (B.Options & kEtoOpaque) {
        FPainter->SetFillColor(Red(FBkColor), Green(FBkColor), Blue(FBkColor));
        FPainter->Rectangle(MapX(B.Left, B.Top), MapY(B.Left, B.Top),
                            MapWidth(double(B.Right) - B.Left), MapHeight(double(B.Bottom) - B.Top),
                            true, false);
        FPainter->SetFillColor(Red(FFillColor), Green(FFillColor), Blue(FFillColor));
    }
    // The clip of the rectangle holds for this record only; its "Q" is
    // written however the record ends.
    const bool Clipped = B.Options & kEtoClipped;
    if (Clipped) FPainter->SaveState();
    TAtExit CloseClip([this, Clipped] {
        if (Clipped) FPainter->LoadState();
    });
    if (Clipped) {
        const double R1 = double(B.Right) + 1, B1 = double(B.Bottom) + 1;
        FPainter->StartPath(MapX(B.Left, B.Top), MapY(B.Left, B.Top));
        FPainter->AddLineToPath(MapX(R1, B.Top), MapY(R1, B.Top));
        FPainter->AddLineToPath(MapX(R1, B1), MapY(R1, B1));
        FPainter->AddLineToPath(MapX(B.Left, B1), MapY(B.Left, B1));
        FPainter->ClosePath();
        FPainter->SetClippingPath();
    }
    if (B.Count == 0) return;

    std::vector<double> Advances;
    if (!Dx.empty()) {
        Advances.reserve(B.Count);
        for (size_t I = 0; I < B.Count; ++I)
            Advances.push_back(MapWidth(TEmfFields(Dx).I32(I * Step)));
    }
    std::u16string Text;
    if (Wide) {
        const std::u16string Stored = UnitsAt(R, B.StringOffset, B.Count);
        Text = Stored;
        ReorderRightToLeft(Text, Advances);
        if (B.Options & kEtoGlyphIndex) Text = FForceUFI ? GlyphsToText(Font, Text) : Stored;
    } else if (B.Options & kEtoGlyphIndex) {
        std::string Kept;
        for (char C : Chars)
            if (const uint16_t G = Font->GetGIDToCID(uint8_t(C)); G != 0xFFFF)
                Kept += char(G & 0xFF);
        Text = AnsiToWide(Kept);
    } else {
        Text = AnsiToWide(Chars);
    }
    DrawTextRun(B.X, B.Y, UseDevice, Advances, Text);
}

void TPDFMetafile::DoPolyTextOut(const TEmfFields& R) {
    const bool Wide = R.Type() == 97;
    const int32_t Strings = R.I32(36);
    if (Strings <= 0) return;
    R.Span(40, uint64_t(Strings), 40);
    // Every block is checked before the first is drawn: a record with one
    // bad block draws none.
    std::vector<TTextBlock> Blocks;
    Blocks.reserve(size_t(Strings));
    for (int32_t S = 0; S < Strings; ++S) {
        const TTextBlock B = ReadBlock(R, 40 + size_t(S) * 40);
        if (B.Count == 0) continue;
        if (FEnhanced && B.AdvanceOffset != 0)
            R.Span(B.AdvanceOffset, B.Count, Wide && (B.Options & kEtoPdy) ? 8 : 4);
        R.Span(B.StringOffset, B.Count, Wide ? 2 : 1);
        Blocks.push_back(B);
    }
    // These records draw with the painter's font as it stands; a painter
    // without one gets the selected font, so that the runs are not lost.
    TPDFFontBase* Font = TextFont();
    if (!FPainter->FSelFont && Font) FPainter->SelectFont(Font, PainterFontSize());
    for (const TTextBlock& B : Blocks) {
        std::vector<double> Advances;
        if (FEnhanced && B.AdvanceOffset != 0) {
            const size_t Step = Wide && (B.Options & kEtoPdy) ? 8 : 4;
            const TEmfFields Dx(R.Span(B.AdvanceOffset, B.Count, Step));
            Advances.reserve(B.Count);
            for (size_t I = 0; I < B.Count; ++I) Advances.push_back(MapWidth(Dx.I32(I * Step)));
        }
        const bool Glyphs = B.Options & kEtoGlyphIndex;
        std::u16string Text;
        if (!Wide) {
            Text = AnsiToWide(R.Span(B.StringOffset, B.Count, 1));
        } else {
            // The wide strings are UTF-16 whatever the font's character set:
            // read as bytes they would be lost or garbled.
            Text = UnitsAt(R, B.StringOffset, B.Count);
            if (Glyphs) Text = GlyphsToText(Font, Text);
        }
        DrawTextRun(B.X, B.Y, false, Advances, Text);
    }
}

void TPDFMetafile::DoSmallTextOut(const TEmfFields& R) {
    const int32_t X = R.I32(8), Y = R.I32(12);
    const uint32_t Count = R.U32(16), Options = R.U32(20);
    const size_t At = Options & kEtoNoRect ? 36 : 52;
    const bool Small = Options & kEtoSmallChars;
    const std::string_view Chars = R.Span(At, Count, Small ? 1 : 2);
    TPDFFontBase* Font = TextFont();
    if (!Font) return;
    FPainter->SelectFont(Font, PainterFontSize());
    if (Count == 0) return;
    const bool Glyphs = Options & kEtoGlyphIndex;
    std::u16string Text;
    if (Small && Glyphs) {
        // A byte whose glyph has no character is left out.
        for (char C : Chars)
            if (const uint16_t U = Font->GetGIDToCID(uint8_t(C)); U != 0xFFFF) Text += char16_t(U);
    } else if (Small) {
        Text = AnsiToWide(Chars);
    } else {
        Text = UnitsAt(R, At, Count);
        if (Glyphs)
            for (char16_t& U : Text)
                if (const uint16_t C = Font->GetGIDToCID(U); C != 0xFFFF) U = char16_t(C);
    }
    DrawTextRun(X, Y, false, {}, Text);
}

void TPDFMetafile::DrawTextRun(int32_t X, int32_t Y, bool UseDeviceTransform,
                               std::span<const double> Advances, const std::u16string& Text) {
    TPDFPainter& P = *FPainter;
    // Render mode and highlight may change the text colour for this run.
    const std::string Kept = P.TextColor();
    TAtExit RestoreColor([&P, &Kept] { P.SetTextColor(Kept); });
    if (Text.empty()) return;

    int32_t Mode = 0;
    if (FInPath) {
        if (FHasPen && FHasFill) {
            P.SetTextColor(Red(FFillColor), Green(FFillColor), Blue(FFillColor));
            Mode = 2;
        } else {
            Mode = FHasPen ? 1 : 0;
        }
    }
    if (Mode != FTextMode) {
        FTextMode = Mode;
        P.SetTextMode(Mode);
    }
    if (P.FSelFont) {
        if (FBkMode == 2) {
            P.FTextHighlight = hsSquare;
            P.SetHighlightColor(Red(FBkColor), Green(FBkColor), Blue(FBkColor));
        } else {
            P.SetFillColor(Red(FFillColor), Green(FFillColor), Blue(FFillColor));
            P.FTextHighlight = hsNone;
        }
    }
    P.FTextUnderline = FFntStrikeOut ? usStrikeout : FFntUnderLine ? usSingle : usNone;

    int32_t A = FTextAlign;
    if (A & kTaUpdateCp) X = WFXPos, Y = WFYPos;
    if ((A & kTaCenter) == kTaCenter) {
        P.FTextAlign = paCenter;
        A &= ~kTaCenter;
    } else if (A & kTaRight) {
        P.FTextAlign = paRight;
        A &= ~kTaRight;
    } else {
        P.FTextAlign = paLeft;
    }
    double PX = UseDeviceTransform ? DeviceMapX(X, Y) : MapX(X, Y);
    double PY = UseDeviceTransform ? DeviceMapY(X, Y) : MapY(X, Y);
    const double Theta = FFntAngle / 10.0 * 3.1415926536 / 180;
    if ((A & kTaBaseline) == kTaBaseline) {
        A &= ~kTaBaseline;
    } else {
        double Rise;
        if (A & kTaBottom) {
            Rise = P.TextBound(4);
            A &= ~kTaBottom;
        } else {
            Rise = P.TextAscentTM();
        }
        PX = MapX(X, Y) + Rise * std::sin(Theta);
        PY = MapY(X, Y) - Rise * std::cos(Theta);
    }
    P.SetTextScaling(FFntTextScaling);
    P.DrawSpacedText(PX, PY, FFntAngle, Text, Advances);
    if (P.FSelFont) FDrawnFonts.insert(P.FSelFont);
    if (P.FSelFont && P.FSelFont->FCanUpdate) P.FSelFont->AddToSubset(Text, false);

    if (A & kTaUpdateCp) {
        // The current position moves on by the run's width in logical units.
        if (eM11 == 0) throw EEmfRecord("no horizontal scale to measure the run in");
        int64_t NewX;
        if (!Advances.empty()) {
            double Sum = 0;
            for (double D : Advances) Sum += D / eM11;
            NewX = int64_t(WFXPos) + RoundHalfEven(Sum);
        } else {
            NewX = int64_t(X) + RoundHalfEven(P.WideTextWidth(Text) / eM11);
        }
        if (NewX < std::numeric_limits<int32_t>::min() ||
            NewX > std::numeric_limits<int32_t>::max())
            throw EEmfRecord("the current position leaves the coordinate range");
        WFXPos = int32_t(NewX);
        WFYPos = Y;
        FXPos = MapX(WFXPos, WFYPos);
        FYPos = MapY(WFXPos, WFYPos);
    }
}

// ---------------------------------------------------------------------------
// Right-to-left runs

void TPDFMetafile::ReorderRightToLeft(std::u16string& Text, std::vector<double>& Advances) {
    auto Hebrew = [](char16_t U) { return U >= 0x0591 && U <= 0x05F4; };
    if (std::none_of(Text.begin(), Text.end(), Hebrew)) return;
    const size_t N = Text.size();
    // Each unit with its class and position; the widths follow the positions.
    std::vector<char> Class(N);
    std::vector<size_t> Order(N);
    bool SeenRtl = false;
    for (size_t I = 0; I < N; ++I) {
        Order[I] = I;
        const char16_t U = Text[I];
        if (Hebrew(U)) {
            Class[I] = 'R';
            SeenRtl = true;
        } else if (U == 0x20) {
            Class[I] = ' ';
        } else if (!SeenRtl) {
            Class[I] = 'L';
        } else if ((U >= 0x30 && U <= 0x39) || U < 0x21 || U > 0x40) {
            Class[I] = 'N';
        } else {
            Class[I] = ' ';
        }
    }
    // Separators inside a number belong to it.
    for (size_t I = 0; I + 1 < N; ++I) {
        const char16_t U = Text[I];
        if ((U == ',' || U == '/' || U == '.') && Class[I + 1] == 'N') Class[I] = 'N';
    }
    auto ReverseRuns = [&](char Of) {
        for (size_t I = 0; I < N;) {
            if (Class[I] != Of) {
                ++I;
                continue;
            }
            size_t E = I;
            while (E < N && Class[E] == Of) ++E;
            std::reverse(Order.begin() + long(I), Order.begin() + long(E));
            I = E;
        }
    };
    ReverseRuns('N');
    // From the first right-to-left character on, all but left-to-right
    // characters read right to left.
    bool Rtl = false;
    for (size_t I = 0; I < N; ++I) {
        if (Class[I] == 'L')
            Rtl = false;
        else
            Rtl = Rtl || Class[I] == 'R';
        if (Rtl) Class[I] = 'R';
    }
    ReverseRuns('R');
    const std::u16string Old = Text;
    for (size_t I = 0; I < N; ++I) Text[I] = Old[Order[I]];
    // Widths move with their characters where every character has one.
    if (Advances.size() >= N) {
        const std::vector<double> OldAdv(Advances.begin(), Advances.begin() + long(N));
        for (size_t I = 0; I < N; ++I) Advances[I] = OldAdv[Order[I]];
    }
}

}  // namespace velmo
