// The object table of a metafile conversion: pens, brushes and stock objects.
// A creation record files a typed entry under the metafile's handle (a
// handle created again gets the new object); a selection record hands the
// entry to the painter's pending lines. Hatched and bitmap brushes and pens
// become tiling patterns with one variant per text colour they are used in.
#include <cmath>

#include "content/Metafile.h"
#include "core/StringHelpers.h"
#include "document/EngineServices.h"
#include "document/PatternBase.h"
#include "platform/gdi/Bitmap.h"

namespace velmo {

namespace {

// A mapped size handed to the painter: a value that is not finite abandons
// the record rather than reaching the content.
double FiniteSize(double V) {
    if (!std::isfinite(V)) throw EEmfRecord("a size that is no number");
    return std::fabs(V);
}

void SetPainterColor(TPDFPainter& P, TColor C, bool Fill) {
    const double R = (C & 0xFF) / 255.0, G = ((C >> 8) & 0xFF) / 255.0,
                 B = ((C >> 16) & 0xFF) / 255.0;
    if (Fill)
        P.SetFillColor(R, G, B);
    else
        P.SetLineColor(R, G, B);
}

// The painter's dash line of a pen's dash numbers. They are written by the
// pen records themselves, so they need no parsing on every selection.
std::string DashLine(const std::string& Dash) {
    return Dash.empty() ? std::string("[] 0 d") : "[ " + Dash + "] 0 d";
}

// The dash numbers of a pen style's low byte: form thousandths as they
// stand, whatever the pen's width.
const char* StyleDash(uint32_t Style) {
    switch (Style & 0xFF) {
        case 1:
            return "3 3";  // PS_DASH
        case 2:
            return "1";  // PS_DOT
        case 3:
            return "3 1 1 1";  // PS_DASHDOT
        case 4:
            return "3 1 1 1 1 1";  // PS_DASHDOTDOT
        case 8:
            return "1 1";  // PS_ALTERNATE
        default:
            return "";
    }
}

// The bitmap of a pattern brush or pen lies inside its record; one that
// reaches outside leaves the record unconverted.
void CheckBitmapFields(const TEmfFields& R, uint32_t InfoOffset, uint32_t InfoSize,
                       uint32_t BitsOffset) {
    if (InfoOffset != 0) R.Span(InfoOffset, InfoSize, 1);
    if (BitsOffset != 0) R.Span(BitsOffset, 0, 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Patterns

TPDFPatternBase* TPDFMetafile::NewPattern(uint32_t Handle, std::unique_ptr<TBitmap> Bitmap) {
    if (!FIncludedPatterns) return nullptr;
    std::unique_ptr<TPDFPatternBase> P =
        NewPatternObject(FServices, FStructure, "VPLP" + NewUniqueID());
    if (!P) return nullptr;
    P->SetHandle(int32_t(Handle));
    P->SetBitmap(std::move(Bitmap));
    TPDFPatternBase* Result = P.get();
    TPatternSlot& Slot = FPatternSlots[Result->Name()];
    Slot = TPatternSlot{};
    Slot.Index = FIncludedPatterns->size();
    FIncludedPatterns->push_back(std::move(P));
    return Result;
}

TPDFPatternBase* TPDFMetafile::FindPattern(const std::string& Name, TPatternSlot*& Slot) {
    Slot = nullptr;
    if (Name.empty() || !FIncludedPatterns) return nullptr;
    const auto It = FPatternSlots.find(Name);
    if (It == FPatternSlots.end()) return nullptr;
    // The list belongs to the caller: make sure it still holds the pattern
    // where it was put.
    if (It->second.Index < FIncludedPatterns->size()) {
        auto* P = dynamic_cast<TPDFPatternBase*>((*FIncludedPatterns)[It->second.Index].get());
        if (P && P->Name() == Name) {
            Slot = &It->second;
            return P;
        }
    }
    FPatternSlots.erase(It);
    return nullptr;
}

std::string TPDFMetafile::PatternVariant(const std::string& Name) {
    TPatternSlot* Slot;
    TPDFPatternBase* P = FindPattern(Name, Slot);
    if (!P) return {};
    std::vector<TColor>& Colors = P->Colors();
    // Colours another hand put into the list are learnt before looking.
    if (Slot->Learnt != Colors.size()) {
        Slot->Variants.clear();
        for (size_t i = 0; i < Colors.size(); ++i) Slot->Variants.try_emplace(Colors[i], i);
        Slot->Learnt = Colors.size();
    }
    size_t Index;
    if (const auto It = Slot->Variants.find(FTextColor); It != Slot->Variants.end()) {
        Index = It->second;
    } else {
        const TBitmap* B = P->Bitmap();
        const uint64_t Pixels = B && !B->Empty() ? uint64_t(B->Width()) * uint64_t(B->Height()) : 1;
        if (!Colors.empty() && FPatternVariantPixels + Pixels > MaxPatternVariantPixels) {
            Index = 0;
        } else {
            FPatternVariantPixels += Pixels;
            Index = Colors.size();
            Colors.push_back(FTextColor);
            Slot->Variants.emplace(FTextColor, Index);
            Slot->Learnt = Colors.size();
        }
    }
    return Name + "_" + std::to_string(Index);
}

std::unique_ptr<TBitmap> TPDFMetafile::HatchBitmap(int32_t Style) {
    static const uint8_t Rows[7][8] = {
        {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // horizontal
        {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // vertical
        {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
        {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
        {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // cross
        {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01},  // diagonal cross
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // unknown styles
    };
    if (Style < 0 || Style > 5) Style = 6;
    auto B = std::make_unique<TBitmap>(8, 8, pf1bit);
    TRGBQuad Black, White;
    White.rgbRed = White.rgbGreen = White.rgbBlue = 255;
    B->SetPalette({Black, White});
    // The hatch lines are the clear bits: black, drawn later in the text
    // colour, on white.
    for (int r = 0; r < 8; ++r) B->ScanLine(r)[0] = uint8_t(~Rows[Style][r]);
    return B;
}

// ---------------------------------------------------------------------------
// Creation

void TPDFMetafile::DoCreatePen(const TEmfFields& R) {
    const uint32_t Handle = R.U32(8);
    const uint32_t Style = R.U32(12);
    const int32_t Width = R.I32(16);
    const TColor C = ColorRefToRGB(R.U32(24));
    const double LineWidth = FiniteSize(MapHeight(Width));
    // The painter takes the pen's lines at once, before any selection.
    SetPainterColor(*FPainter, C, false);
    FPainter->SetLineWidth(LineWidth);
    FPainter->SetMiterLimit(FMiterLimit);
    FPainter->SetLineCap(1);
    FPainter->SetLineJoin(1);

    TEmfPen Pen;
    if ((Style & 0xFF) != 5) {  // PS_NULL
        Pen.Kind = TEmfPen::pkSimple;
        Pen.ColorLine = FPainter->LineColor();
        Pen.Width = FPainter->GetLineWidth();
        Pen.Color = C;
        Pen.Dash = StyleDash(Style);
        if ((Style & 0xFF) == 8) Pen.Cap = Pen.Join = 0;  // PS_ALTERNATE
    }
    FObjects.insert_or_assign(Handle, std::move(Pen));
}

void TPDFMetafile::DoExtCreatePen(const TEmfFields& R) {
    const uint32_t Handle = R.U32(8);
    const uint32_t InfoOffset = R.U32(12), InfoSize = R.U32(16), BitsOffset = R.U32(20);
    const uint32_t PenStyle = R.U32(28);
    const uint32_t Width = R.U32(32);
    const uint32_t BrushStyle = R.U32(36);
    const TColor C = ColorRefToRGB(R.U32(40));
    const int32_t Hatch = R.I32(44);

    TEmfPen Pen;
    if (InfoOffset != 0 && InfoSize != 0) {
        CheckBitmapFields(R, InfoOffset, InfoSize, BitsOffset);
        Pen.Kind = TEmfPen::pkPattern;
        if (TPDFPatternBase* P =
                NewPattern(Handle, DIBToBitmap(R, InfoOffset, InfoSize, BitsOffset)))
            Pen.PatternName = P->Name();
        FObjects.insert_or_assign(Handle, std::move(Pen));
        return;
    }
    if (BrushStyle == 2) {  // BS_HATCHED
        Pen.Kind = TEmfPen::pkPattern;
        if (TPDFPatternBase* P = NewPattern(Handle, HatchBitmap(Hatch)))
            Pen.PatternName = P->Name();
        FObjects.insert_or_assign(Handle, std::move(Pen));
        return;
    }

    // The dash of a user style, read before the painter changes.
    std::string UserDash;
    if ((PenStyle & 0xFF) == 7) {  // PS_USERSTYLE
        const uint32_t Count = R.U32(48);
        R.Span(52, Count, 4);  // every entry inside the record
        for (uint32_t i = 0; i < Count; ++i) {
            // Lengths are sizes: their magnitude, whichever way the y axis
            // runs, as pen widths are.
            const double G = std::nearbyint(FiniteSize(MapHeight(R.U32(52 + size_t(i) * 4))));
            if (G > 2147483647.0) throw EEmfRecord("a dash length out of range");
            UserDash += G == 0 ? "1" : std::to_string(int64_t(G));
            UserDash += ' ';
        }
    }

    const double LineWidth = (PenStyle & 0x10000) ? FiniteSize(MapHeight(Width)) : 0.1;
    SetPainterColor(*FPainter, C, false);
    FPainter->SetLineWidth(LineWidth);
    FPainter->SetMiterLimit(FMiterLimit);
    FPainter->SetLineCap(1);
    FPainter->SetLineJoin(1);

    if ((PenStyle & 0xFF) != 5) {  // PS_NULL
        Pen.Kind = TEmfPen::pkSimple;
        Pen.ColorLine = FPainter->LineColor();
        Pen.Width = FPainter->GetLineWidth();
        Pen.Color = C;
        Pen.Dash = (PenStyle & 0xFF) == 7 ? std::move(UserDash) : StyleDash(PenStyle);
        switch (PenStyle & 0xF00) {
            case 0x100:
                Pen.Cap = 2;
                break;  // PS_ENDCAP_SQUARE
            case 0x200:
                Pen.Cap = 0;
                break;  // PS_ENDCAP_FLAT
            default:
                Pen.Cap = 1;
                break;
        }
        switch (PenStyle & 0xF000) {
            case 0x1000:
                Pen.Join = 2;
                break;  // PS_JOIN_BEVEL
            case 0x2000:
                Pen.Join = 0;
                break;  // PS_JOIN_MITER
            default:
                Pen.Join = 1;
                break;
        }
    }
    FObjects.insert_or_assign(Handle, std::move(Pen));
}

void TPDFMetafile::DoCreateBrushIndirect(const TEmfFields& R) {
    const uint32_t Handle = R.U32(8);
    const uint32_t Style = R.U32(12);
    const uint32_t Color = R.U32(16);
    const int32_t Hatch = R.I32(20);
    TEmfBrush Brush;
    if (Style == 2) {  // BS_HATCHED: the brush colour is not used
        Brush.Kind = TEmfBrush::bkPattern;
        if (TPDFPatternBase* P = NewPattern(Handle, HatchBitmap(Hatch)))
            Brush.PatternName = P->Name();
    } else {
        const TColor C = ColorRefToRGB(Color);
        SetPainterColor(*FPainter, C, true);
        if (Style != 1) {  // BS_NULL
            Brush.Kind = TEmfBrush::bkPlain;
            Brush.ColorLine = FPainter->FillColor();
            Brush.Color = C;
        }
    }
    FObjects.insert_or_assign(Handle, std::move(Brush));
}

void TPDFMetafile::DoCreatePatternBrush(const TEmfFields& R) {
    const uint32_t Handle = R.U32(8);
    const uint32_t InfoOffset = R.U32(16), InfoSize = R.U32(20), BitsOffset = R.U32(24);
    CheckBitmapFields(R, InfoOffset, InfoSize, BitsOffset);
    TEmfBrush Brush;
    Brush.Kind = TEmfBrush::bkPattern;
    if (TPDFPatternBase* P = NewPattern(Handle, DIBToBitmap(R, InfoOffset, InfoSize, BitsOffset)))
        Brush.PatternName = P->Name();
    FObjects.insert_or_assign(Handle, std::move(Brush));
}

// ---------------------------------------------------------------------------
// Selection and deletion

void TPDFMetafile::DoSelectObject(const TEmfFields& R) {
    const uint32_t Handle = R.U32(8);
    FPatternBrushName.clear();
    if (Handle & 0x80000000u)
        SelectStockObject(int32_t(Handle & 0x7FFFFFFF), Handle);
    else
        SelectObjectByHandle(Handle);
}

void TPDFMetafile::SelectObjectByHandle(uint32_t Handle) {
    const auto It = FObjects.find(Handle);
    if (It == FObjects.end()) return;
    if (auto* Brush = std::get_if<TEmfBrush>(&It->second)) {
        FSelectedBrushHandle = Handle;
        switch (Brush->Kind) {
            case TEmfBrush::bkNone:
                FHasFill = false;
                FFillColor = 0xFFFFFF;
                break;
            case TEmfBrush::bkPlain:
                FHasFill = true;
                FPainter->SetFillColor(std::string_view(Brush->ColorLine));
                FFillColor = Brush->Color;
                break;
            case TEmfBrush::bkPattern: {
                FHasFill = true;
                FPatternBrushName = Brush->PatternName;
                const std::string Variant = PatternVariant(Brush->PatternName);
                if (!Variant.empty()) FPainter->SetFillPattern(Variant);
                break;
            }
        }
    } else if (auto* Pen = std::get_if<TEmfPen>(&It->second)) {
        FSelectedPenHandle = Handle;
        FHasPen = Pen->Kind != TEmfPen::pkNone;
        if (Pen->Kind == TEmfPen::pkPattern) {
            FPatternBrushName = Pen->PatternName;
            const std::string Variant = PatternVariant(Pen->PatternName);
            if (!Variant.empty()) FPainter->SetLineShader(Variant);
        } else if (Pen->Kind == TEmfPen::pkSimple) {
            FPainter->SetLineColor(std::string_view(Pen->ColorLine));
            FPainter->SetLineWidth(std::fabs(Pen->Width));
            FPainter->SetMiterLimit(FMiterLimit);
            FPainter->SetLineDash(DashLine(Pen->Dash));
            FPainter->SetLineCap(Pen->Cap);
            FPainter->SetLineJoin(Pen->Join);
        }
    } else if (auto* Font = std::get_if<TEmfFontEntry>(&It->second)) {
        SelectFontEntry(Handle, *Font);
    }
}

void TPDFMetafile::SelectStockObject(int32_t Index, uint32_t Handle) {
    struct TStockBrush {
        double Level;
        TColor Color;
    };
    static const TStockBrush Brushes[5] = {
        {1, 0xFFFFFF}, {0.75, 0xC0C0C0}, {0.5, 0x808080}, {0.25, 0x404040}, {0, 0x000000}};
    switch (Index) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: {  // WHITE_BRUSH .. BLACK_BRUSH
            const TStockBrush& B = Brushes[Index];
            FHasFill = true;
            FPainter->SetFillColor(B.Level, B.Level, B.Level);
            FFillColor = B.Color;
            FSelectedBrushHandle = Handle;
            break;
        }
        case 5:  // NULL_BRUSH
            FHasFill = false;
            FFillColor = 0xFFFFFF;
            FSelectedBrushHandle = Handle;
            break;
        case 6:    // WHITE_PEN
        case 7: {  // BLACK_PEN
            const double Level = Index == 6 ? 1 : 0;
            FHasPen = true;
            FPainter->SetLineColor(Level, Level, Level);
            FPainter->SetLineWidth(0.001);
            FPainter->SetMiterLimit(FMiterLimit);
            FPainter->SetLineJoin(1);
            FPainter->SetLineCap(1);
            FSelectedPenHandle = Handle;
            break;
        }
        case 8:  // NULL_PEN
            FHasPen = false;
            FSelectedPenHandle = Handle;
            break;
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17:
            SelectStockFont(Index, Handle);
            break;
        default:
            break;
    }
}

void TPDFMetafile::DoDeleteObject(const TEmfFields& R) {
    const uint32_t Handle = R.U32(8);
    const auto It = FObjects.find(Handle);
    if (It == FObjects.end()) return;
    const bool Brush = std::holds_alternative<TEmfBrush>(It->second);
    const bool Pen = std::holds_alternative<TEmfPen>(It->second);
    FObjects.erase(It);
    if (Brush && Handle == FSelectedBrushHandle) {
        // The fill colour stays with the painter.
        FHasFill = false;
    } else if (Pen && Handle == FSelectedPenHandle) {
        FPainter->SetLineCap(0);
        FPainter->SetLineJoin(0);
        FPainter->SetLineWidth(0);
        FPainter->SetLineDash(DashLine({}));
        FPainter->SetMiterLimit(10);
        FHasPen = false;
    }
}

}  // namespace velmo
