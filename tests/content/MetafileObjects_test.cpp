// Pens, brushes and the object table of the metafile converter: the typed
// entries creation records make, what selecting them gives the painter, the
// stock objects, deletion, handles created again, hatch bitmaps and the
// colour variants of pattern brushes and pens.
#include <gtest/gtest.h>

#include <cmath>

#include "document/EngineServices.h"
#include "document/PatternBase.h"
#include "tests/content/MetafileFixtures.h"

using namespace velmo;
using namespace vpltest;

namespace {

// ---- Records ----

std::string CreatePen(uint32_t H, uint32_t Style, int32_t Width, uint32_t Color) {
    return EmfRecord(38, TParams().U32(H).U32(Style).I32(Width).I32(0).U32(Color));
}

struct TExtPen {
    TExtPen(uint32_t APenStyle, uint32_t AWidth = 1, uint32_t ABrushStyle = 0, uint32_t AColor = 0,
            int32_t AHatch = 0, std::vector<uint32_t> AEntries = {})
        : PenStyle(APenStyle),
          Width(AWidth),
          BrushStyle(ABrushStyle),
          Color(AColor),
          Hatch(AHatch),
          Entries(std::move(AEntries)) {}
    uint32_t PenStyle, Width, BrushStyle, Color;
    int32_t Hatch;
    std::vector<uint32_t> Entries;
};
std::string ExtCreatePen(uint32_t H, const TExtPen& P) {
    TParams T;
    T.U32(H).U32(0).U32(0).U32(0).U32(0);
    T.U32(P.PenStyle).U32(P.Width).U32(P.BrushStyle).U32(P.Color).I32(P.Hatch);
    T.U32(uint32_t(P.Entries.size()));
    for (uint32_t E : P.Entries) T.U32(E);
    return EmfRecord(95, T);
}

std::string CreateBrush(uint32_t H, uint32_t Style, uint32_t Color, int32_t Hatch = 0) {
    return EmfRecord(39, TParams().U32(H).U32(Style).U32(Color).I32(Hatch));
}

// EMR_CREATEDIBPATTERNBRUSHPT (or EMR_CREATEMONOBRUSH) holding Info and
// Bits; InfoSize, when given, is what the record claims.
std::string CreateDibBrush(uint32_t H, const std::string& Info, const std::string& Bits,
                           uint32_t Type = 94, int64_t InfoSize = -1) {
    const uint32_t InfoAt = 32, BitsAt = InfoAt + uint32_t(Info.size());
    TParams T;
    T.U32(H).U32(0).U32(InfoAt).U32(InfoSize < 0 ? uint32_t(Info.size()) : uint32_t(InfoSize));
    T.U32(BitsAt).U32(uint32_t(Bits.size()));
    T.Bytes(Info).Bytes(Bits);
    return EmfRecord(Type, T);
}

std::string Select(uint32_t H) { return EmfRecord(37, TParams().U32(H)); }
std::string Delete(uint32_t H) { return EmfRecord(40, TParams().U32(H)); }

// ---- Patterns made in the test ----

struct TTestPattern : TPDFPatternBase {
    using TPDFPatternBase::TPDFPatternBase;
    bool NewPatternBitMap(const TBitmap&, TColor) override { return true; }
};

// Services whose pattern factory counts what it makes, for the test's
// conversions.
class MetafileObjects : public ::testing::Test {
protected:
    void SetUp() override {
        Services.NewPattern = [this](TPDFStructure* S, std::string Name) {
            ++Made;
            return std::make_unique<TTestPattern>(S, std::move(Name));
        };
    }

    // A fresh conversion of a Width × Height picture, with the test's
    // services, its header read.
    void Begin(TConverter& T, int Width = 100, int Height = 100) {
        T.M.FServices = &Services;
        ASSERT_TRUE(T.M.BeginProcess(Width, Height));
        const std::string Emf = EmfOf(Width, Height, {});
        const uint32_t Size = uint32_t(uint8_t(Emf[4])) | uint32_t(uint8_t(Emf[5])) << 8 |
                              uint32_t(uint8_t(Emf[6])) << 16 | uint32_t(uint8_t(Emf[7])) << 24;
        T.M.HandleRecord(std::string_view(Emf).substr(0, Size));
    }
    static void Feed(TConverter& T, const std::vector<std::string>& Records) {
        for (const std::string& R : Records) T.M.HandleRecord(R);
    }
    static TPDFPatternBase* Pattern(TConverter& T, size_t I) {
        return I < T.Patterns.size() ? dynamic_cast<TPDFPatternBase*>(T.Patterns[I].get())
                                     : nullptr;
    }

    TPDFEngineServices Services;
    int Made = 0;
};

const TEmfPen* PenOf(TConverter& T, uint32_t H) {
    auto It = T.M.FObjects.find(H);
    return It == T.M.FObjects.end() ? nullptr : std::get_if<TEmfPen>(&It->second);
}
const TEmfBrush* BrushOf(TConverter& T, uint32_t H) {
    auto It = T.M.FObjects.find(H);
    return It == T.M.FObjects.end() ? nullptr : std::get_if<TEmfBrush>(&It->second);
}

// ---- Pens ----

TEST_F(MetafileObjects, CreatePenFilesItsEntryAndDrawsNothing) {
    struct TCase {
        uint32_t Style;
        TEmfPen::TKind Kind;
        const char* Dash;
        int32_t Cap, Join;
    } const Cases[] = {
        {0, TEmfPen::pkSimple, "", 1, 1},             // PS_SOLID
        {1, TEmfPen::pkSimple, "3 3", 1, 1},          // PS_DASH
        {2, TEmfPen::pkSimple, "1", 1, 1},            // PS_DOT
        {3, TEmfPen::pkSimple, "3 1 1 1", 1, 1},      // PS_DASHDOT
        {4, TEmfPen::pkSimple, "3 1 1 1 1 1", 1, 1},  // PS_DASHDOTDOT
        {8, TEmfPen::pkSimple, "1 1", 0, 0},          // PS_ALTERNATE
        {6, TEmfPen::pkSimple, "", 1, 1},             // PS_INSIDEFRAME: as solid
        {0x105, TEmfPen::pkNone, "", 1, 1},           // PS_NULL by its low byte
    };
    for (const TCase& C : Cases) {
        TConverter T;
        Begin(T);
        const std::string Before = T.M.FPainter->Source();
        Feed(T, {CreatePen(3, C.Style, 2, 0x0000FF)});
        const TEmfPen* P = PenOf(T, 3);
        ASSERT_NE(P, nullptr) << C.Style;
        EXPECT_EQ(P->Kind, C.Kind) << C.Style;
        EXPECT_EQ(T.M.FPainter->Source(), Before) << "creation writes no content";
        if (C.Kind == TEmfPen::pkNone) continue;
        EXPECT_EQ(P->ColorLine, "1 0 0 RG") << C.Style;
        EXPECT_DOUBLE_EQ(P->Width, std::fabs(T.M.MapHeight(2)));
        EXPECT_GT(P->Width, 0);
        EXPECT_EQ(P->Color, 0x0000FF);
        EXPECT_EQ(P->Dash, C.Dash) << C.Style;
        EXPECT_EQ(P->Cap, C.Cap) << C.Style;
        EXPECT_EQ(P->Join, C.Join) << C.Style;
    }
}

TEST_F(MetafileObjects, ExtCreatePenFields) {
    struct TCase {
        const char* Name;
        TExtPen Pen;
        bool Geometric;
        const char* Dash;  // null: the user style's, MapHeight(4) rounded and "1"
        int32_t Cap, Join;
    };
    const TCase Cases[] = {
        {"cosmetic solid", {0, 7, 0, 0xFF0000}, false, "", 1, 1},
        {"geometric flat miter", {0x10000 | 0x200 | 0x2000, 7}, true, "", 0, 0},
        {"geometric square bevel", {0x10000 | 0x100 | 0x1000, 7}, true, "", 2, 2},
        {"unknown cap and join", {0x10000 | 0x300 | 0x3000 | 1, 7}, true, "3 3", 1, 1},
        {"dot", {2}, false, "1", 1, 1},
        {"dash dot dot", {4}, false, "3 1 1 1 1 1", 1, 1},
        {"alternate", {8}, false, "1 1", 1, 1},
        {"user style", {7, 1, 0, 0, 0, {4, 0}}, false, nullptr, 1, 1},
    };
    for (const TCase& C : Cases) {
        TConverter T;
        Begin(T);
        Feed(T, {ExtCreatePen(2, C.Pen)});
        const TEmfPen* P = PenOf(T, 2);
        ASSERT_NE(P, nullptr) << C.Name;
        EXPECT_EQ(P->Kind, TEmfPen::pkSimple) << C.Name;
        if (C.Geometric)
            EXPECT_DOUBLE_EQ(P->Width, std::fabs(T.M.MapHeight(7))) << C.Name;
        else
            EXPECT_DOUBLE_EQ(P->Width, 0.1) << C.Name;
        const std::string Dash =
            C.Dash ? C.Dash
                   : std::to_string(int64_t(std::nearbyint(std::fabs(T.M.MapHeight(4))))) + " 1 ";
        EXPECT_EQ(P->Dash, Dash) << C.Name;
        EXPECT_EQ(P->Cap, C.Cap) << C.Name;
        EXPECT_EQ(P->Join, C.Join) << C.Name;
    }
    // PS_NULL makes the entry of no pen.
    TConverter T;
    Begin(T);
    Feed(T, {ExtCreatePen(2, {5})});
    ASSERT_NE(PenOf(T, 2), nullptr);
    EXPECT_EQ(PenOf(T, 2)->Kind, TEmfPen::pkNone);
}

TEST_F(MetafileObjects, UserStyleDashesArePositiveWhenTheYAxisRunsUp) {
    // Under MM_HIMETRIC the y axis points up, so MapHeight of a length is
    // negative; a dash array of negative lengths is not valid content.
    TConverter T;
    Begin(T);
    Feed(T, {EmfRecord(17, TParams().I32(3))});
    ASSERT_LT(T.M.MapHeight(1000), 0);
    Feed(T, {ExtCreatePen(2, {7, 1, 0, 0, 0, {1000, 500}}), Select(2)});
    const TEmfPen* P = PenOf(T, 2);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->Dash.find('-'), std::string::npos) << P->Dash;
    EXPECT_EQ(T.M.FPainter->LineDash().find('-'), std::string::npos) << T.M.FPainter->LineDash();
}

TEST_F(MetafileObjects, SelectingPensSetsThePaintersLines) {
    TConverter T;
    Begin(T);
    Feed(T, {CreatePen(1, 1, 3, 0x0000FF), CreatePen(2, 5, 3, 0x00FF00),
             ExtCreatePen(3, {0x10000 | 0x200 | 0x2000, 5, 0, 0x00FF00})});
    // Creation already changed the painter; selection puts the pen's own
    // lines back.
    T.M.FMiterLimit = 4;
    Feed(T, {Select(1)});
    EXPECT_TRUE(T.M.FHasPen);
    EXPECT_EQ(T.M.FSelectedPenHandle, 1u);
    EXPECT_EQ(T.M.FPainter->LineColor(), "1 0 0 RG");
    EXPECT_EQ(T.M.FPainter->LineDash(), "[ 3 3] 0 d");
    EXPECT_DOUBLE_EQ(T.M.FPainter->GetLineWidth(), std::fabs(T.M.MapHeight(3)));
    EXPECT_EQ(T.M.FPainter->TheLineWidthLine().substr(0, 3), "4 M");
    EXPECT_NE(T.M.FPainter->TheLineWidthLine().find("1 J 1 j"), std::string::npos);

    Feed(T, {Select(3)});
    EXPECT_TRUE(T.M.FHasPen);
    EXPECT_EQ(T.M.FPainter->LineColor(), "0 1 0 RG");
    EXPECT_EQ(T.M.FPainter->LineDash(), "[] 0 d");
    EXPECT_NE(T.M.FPainter->TheLineWidthLine().find("0 J 0 j"), std::string::npos);

    Feed(T, {Select(2)});
    EXPECT_FALSE(T.M.FHasPen);
    EXPECT_EQ(T.M.FSelectedPenHandle, 2u);
}

// ---- Brushes ----

TEST_F(MetafileObjects, BrushEntriesAndTheirSelection) {
    TConverter T;
    Begin(T);
    Feed(T, {CreateBrush(1, 0, 0x00FF00)});
    const TEmfBrush* B = BrushOf(T, 1);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->Kind, TEmfBrush::bkPlain);
    EXPECT_EQ(B->ColorLine, "0 1 0 rg");
    EXPECT_EQ(B->Color, 0x00FF00);
    EXPECT_EQ(T.M.FPainter->FillColor(), "0 1 0 rg") << "creation sets the fill colour at once";

    Feed(T, {CreateBrush(2, 1, 0x0000FF)});  // BS_NULL
    ASSERT_NE(BrushOf(T, 2), nullptr);
    EXPECT_EQ(BrushOf(T, 2)->Kind, TEmfBrush::bkNone);

    Feed(T, {CreateBrush(3, 2, 0xFF0000, 4)});  // BS_HATCHED: the colour is not used
    ASSERT_NE(BrushOf(T, 3), nullptr);
    EXPECT_EQ(BrushOf(T, 3)->Kind, TEmfBrush::bkPattern);
    EXPECT_EQ(T.M.FPainter->FillColor(), "1 0 0 rg");
    ASSERT_EQ(T.Patterns.size(), 1u);
    EXPECT_EQ(Pattern(T, 0)->Name(), BrushOf(T, 3)->PatternName);
    EXPECT_EQ(Pattern(T, 0)->Handle(), 3);
    EXPECT_EQ(T.M.FFillColor, 0xFFFFFF);

    Feed(T, {Select(1)});
    EXPECT_TRUE(T.M.FHasFill);
    EXPECT_EQ(T.M.FFillColor, 0x00FF00);
    EXPECT_EQ(T.M.FPainter->FillColor(), "0 1 0 rg");
    EXPECT_EQ(T.M.FSelectedBrushHandle, 1u);

    Feed(T, {Select(2)});
    EXPECT_FALSE(T.M.FHasFill);
    EXPECT_EQ(T.M.FFillColor, 0xFFFFFF);
    EXPECT_EQ(T.M.FSelectedBrushHandle, 2u);
}

TEST_F(MetafileObjects, StockObjects) {
    struct TCase {
        int32_t Index;
        bool Fill, Pen;  // the flags after selecting it over a red brush and pen
        const char* FillLine;
        TColor FillColor;
        const char* LineLine;
        bool SetsBrush, SetsPen;
    } const Cases[] = {
        {0, true, true, "1 1 1 rg", 0xFFFFFF, "1 0 0 RG", true, false},
        {1, true, true, "0.75 0.75 0.75 rg", 0xC0C0C0, "1 0 0 RG", true, false},
        {2, true, true, "0.5 0.5 0.5 rg", 0x808080, "1 0 0 RG", true, false},
        {3, true, true, "0.25 0.25 0.25 rg", 0x404040, "1 0 0 RG", true, false},
        {4, true, true, "0 0 0 rg", 0x000000, "1 0 0 RG", true, false},
        {5, false, true, "1 0 0 rg", 0xFFFFFF, "1 0 0 RG", true, false},
        {6, true, true, "1 0 0 rg", 0x0000FF, "1 1 1 RG", false, true},
        {7, true, true, "1 0 0 rg", 0x0000FF, "0 0 0 RG", false, true},
        {8, true, false, "1 0 0 rg", 0x0000FF, "1 0 0 RG", false, true},
        {9, true, true, "1 0 0 rg", 0x0000FF, "1 0 0 RG", false, false},   // DEFAULT_PALETTE
        {18, true, true, "1 0 0 rg", 0x0000FF, "1 0 0 RG", false, false},  // DC_BRUSH
    };
    for (const TCase& C : Cases) {
        TConverter T;
        Begin(T);
        Feed(T, {CreateBrush(1, 0, 0x0000FF), CreatePen(2, 0, 5, 0x0000FF), Select(1), Select(2)});
        const uint32_t H = 0x80000000u | uint32_t(C.Index);
        Feed(T, {Select(H)});
        EXPECT_EQ(T.M.FHasFill, C.Fill) << C.Index;
        EXPECT_EQ(T.M.FHasPen, C.Pen) << C.Index;
        EXPECT_EQ(T.M.FPainter->FillColor(), C.FillLine) << C.Index;
        EXPECT_EQ(T.M.FFillColor, C.FillColor) << C.Index;
        EXPECT_EQ(T.M.FPainter->LineColor(), C.LineLine) << C.Index;
        EXPECT_EQ(T.M.FSelectedBrushHandle, C.SetsBrush ? H : 1u) << C.Index;
        EXPECT_EQ(T.M.FSelectedPenHandle, C.SetsPen ? H : 2u) << C.Index;
        if (C.Index == 6 || C.Index == 7) {
            EXPECT_DOUBLE_EQ(T.M.FPainter->GetLineWidth(), 0.001);
            EXPECT_NE(T.M.FPainter->TheLineWidthLine().find("1 J 1 j"), std::string::npos);
        }
    }
}

// ---- The table ----

TEST_F(MetafileObjects, CreatingALiveHandleAgainReplacesItsEntry) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Records;
        bool Fill, Pen;
        TColor FillColor;
        const char* LineLine;
    } const Cases[] = {
        {"brush over brush",
         {CreateBrush(1, 0, 0x0000FF), CreateBrush(1, 0, 0xFF0000), Select(1)},
         true,
         false,
         0xFF0000,
         "0 0 0 RG"},
        {"pen over brush",
         {CreateBrush(1, 0, 0x0000FF), CreatePen(1, 0, 1, 0x00FF00), Select(1)},
         false,
         true,
         0xFFFFFF,
         "0 1 0 RG"},
        {"brush over pen",
         {CreatePen(1, 0, 1, 0x00FF00), CreateBrush(1, 0, 0x0000FF), Select(1)},
         true,
         false,
         0x0000FF,
         "0 1 0 RG"},
        {"null brush over brush",
         {CreateBrush(1, 0, 0x0000FF), CreateBrush(1, 1, 0), Select(1)},
         false,
         false,
         0xFFFFFF,
         "0 0 0 RG"},
        {"delete, create, select",
         {CreateBrush(1, 0, 0x0000FF), Select(1), Delete(1), CreateBrush(1, 0, 0x00FF00),
          Select(1)},
         true,
         false,
         0x00FF00,
         "0 0 0 RG"},
        {"delete twice, create",
         {CreateBrush(1, 0, 0x0000FF), Delete(1), Delete(1), CreateBrush(1, 0, 0xFF0000),
          Select(1)},
         true,
         false,
         0xFF0000,
         "0 0 0 RG"},
    };
    for (const TCase& C : Cases) {
        TConverter T;
        Begin(T);
        Feed(T, C.Records);
        EXPECT_EQ(T.M.FHasFill, C.Fill) << C.Name;
        EXPECT_EQ(T.M.FHasPen, C.Pen) << C.Name;
        EXPECT_EQ(T.M.FFillColor, C.FillColor) << C.Name;
        EXPECT_EQ(T.M.FPainter->LineColor(), C.LineLine) << C.Name;
        EXPECT_EQ(T.M.FObjects.size(), 1u) << C.Name;
    }
}

TEST_F(MetafileObjects, DeletingObjects) {
    // The selected brush: no fill any more, but the painter keeps its colour.
    {
        TConverter T;
        Begin(T);
        Feed(T, {CreateBrush(1, 0, 0x0000FF), Select(1), Delete(1)});
        EXPECT_FALSE(T.M.FHasFill);
        EXPECT_EQ(T.M.FPainter->FillColor(), "1 0 0 rg");
        EXPECT_TRUE(T.M.FObjects.empty());
    }
    // The selected pen: the painter's line goes back to plain settings.
    {
        TConverter T;
        Begin(T);
        Feed(T, {CreatePen(2, 1, 5, 0x0000FF), Select(2), Delete(2)});
        EXPECT_FALSE(T.M.FHasPen);
        EXPECT_DOUBLE_EQ(T.M.FPainter->GetLineWidth(), 0);
        EXPECT_EQ(T.M.FPainter->LineDash(), "[] 0 d");
        EXPECT_EQ(T.M.FPainter->TheLineWidthLine(), "10 M 0 w 0 J 0 j");
    }
    // Objects not selected go without touching the selection.
    {
        TConverter T;
        Begin(T);
        Feed(T, {CreateBrush(1, 0, 0x0000FF), CreatePen(2, 0, 5, 0x0000FF), Select(1), Select(2),
                 CreateBrush(3, 0, 0x00FF00), CreatePen(4, 0, 1, 0x00FF00), Delete(3), Delete(4),
                 Delete(77)});
        EXPECT_TRUE(T.M.FHasFill);
        EXPECT_TRUE(T.M.FHasPen);
        EXPECT_EQ(T.M.FObjects.size(), 2u);
        EXPECT_GT(T.M.FPainter->GetLineWidth(), 0);
    }
    // A deleted handle selects nothing; a selection of it still clears the
    // pattern name.
    {
        TConverter T;
        Begin(T);
        Feed(T, {CreateBrush(1, 2, 0, 1), Select(1)});
        ASSERT_FALSE(T.M.FPatternBrushName.empty());
        const std::string Fill = T.M.FPainter->FillColor();
        Feed(T, {Delete(1), Select(1)});
        EXPECT_TRUE(T.M.FPatternBrushName.empty());
        EXPECT_EQ(T.M.FPainter->FillColor(), Fill);
        EXPECT_EQ(T.M.FSelectedBrushHandle, 1u);
    }
}

TEST_F(MetafileObjects, RecordsThatReachOutsideMakeNoEntry) {
    std::string ShortPen = CreatePen(1, 0, 1, 0);
    ShortPen.resize(24);
    ShortPen[4] = 24;
    std::string Info = DibHeader(8, 8, 1, 0, 0, 2) + std::string(8, '\0');
    const std::string Bits(32, '\x55');
    const struct {
        const char* Name;
        std::string Record;
    } Cases[] = {
        {"pen without its colour", ShortPen},
        {"user style entries beyond the record",
         [] {
             std::string R = ExtCreatePen(1, {7, 1, 0, 0, 0, {4, 4}});
             R[48 + 0] = 9;  // nine entries claimed, two there
             return R;
         }()},
        {"dash length beyond any size", ExtCreatePen(1, {7, 1, 0, 0, 0, {0xFFFFFFFFu}})},
        {"bitmap info beyond the record", CreateDibBrush(1, Info, Bits, 94, 4000)},
        {"mono brush info beyond the record", CreateDibBrush(1, Info, Bits, 93, 0x7FFFFFFF)},
    };
    for (const auto& C : Cases) {
        TConverter T;
        Begin(T);
        Feed(T, {C.Record});
        EXPECT_TRUE(T.M.FObjects.empty()) << C.Name;
        EXPECT_TRUE(T.Patterns.empty()) << C.Name;
    }
}

TEST_F(MetafileObjects, HugeScalesGiveFiniteLines) {
    // World transforms at the edge of float range: whatever pen records do
    // under them, the painter's lines hold numbers only.
    for (const float Scale : {1e30f, 1e-30f, 3e38f}) {
        TConverter T;
        Begin(T);
        Feed(T,
             {EmfRecord(35, TParams().F32(Scale).F32(0).F32(0).F32(Scale).F32(0).F32(0)),
              CreatePen(1, 0, 0x7FFFFFFF, 0),
              ExtCreatePen(2, {0x10000 | 7, 0xFFFFFFFFu, 0, 0, 0, {3, 5}}), Select(1), Select(2)});
        for (const std::string& Line :
             {T.M.FPainter->TheLineWidthLine(), T.M.FPainter->LineDash()}) {
            EXPECT_EQ(Line.find("nan"), std::string::npos) << Scale << ": " << Line;
            EXPECT_EQ(Line.find("inf"), std::string::npos) << Scale << ": " << Line;
        }
        for (const auto& [H, O] : T.M.FObjects) {
            if (auto* P = std::get_if<TEmfPen>(&O)) {
                EXPECT_TRUE(std::isfinite(P->Width)) << Scale;
            }
        }
    }
}

// ---- Patterns ----

TEST_F(MetafileObjects, HatchBitmaps) {
    const uint8_t Rows[7][8] = {
        {0xFF, 0, 0, 0, 0, 0, 0, 0},
        {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
        {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
        {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
        {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
        {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const int32_t Style : {0, 1, 2, 3, 4, 5, 6, -1, 99}) {
        const auto B = TPDFMetafile::HatchBitmap(Style);
        ASSERT_NE(B, nullptr);
        ASSERT_EQ(B->Width(), 8);
        ASSERT_EQ(B->Height(), 8);
        EXPECT_EQ(B->PixelFormat(), pf1bit);
        const int Row = Style >= 0 && Style <= 5 ? Style : 6;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The hatch lines (the set bits of the table) are black.
                const bool Line = Rows[Row][y] & (0x80 >> x);
                EXPECT_EQ(B->GetPixel(x, y), Line ? 0x000000 : 0xFFFFFF)
                    << "style " << Style << " at " << x << "," << y;
            }
    }
}

TEST_F(MetafileObjects, PatternVariantsFollowTheTextColour) {
    TConverter T;
    Begin(T);
    Feed(T, {CreateBrush(1, 2, 0, 0), ExtCreatePen(2, {0, 1, 2, 0, 3})});
    ASSERT_EQ(T.Patterns.size(), 2u);
    TPDFPatternBase* Brush = Pattern(T, 0);
    TPDFPatternBase* Pen = Pattern(T, 1);
    const std::string N = Brush->Name(), P = Pen->Name();
    EXPECT_EQ(N.substr(0, 4), "VPLP");
    EXPECT_NE(N, P);
    ASSERT_NE(PenOf(T, 2), nullptr);
    EXPECT_EQ(PenOf(T, 2)->Kind, TEmfPen::pkPattern);
    EXPECT_EQ(PenOf(T, 2)->PatternName, P);
    ASSERT_NE(Pen->Bitmap(), nullptr) << "a hatched pen draws its hatch";

    const struct {
        TColor TextColor;
        uint32_t Handle;
        const char* Variant;
    } Steps[] = {
        {0x0000FF, 1, "_0"}, {0xFF0000, 1, "_1"}, {0x0000FF, 1, "_0"},
        {0xFF0000, 2, "_0"}, {0x00FF00, 2, "_1"}, {0x00FF00, 1, "_2"},
    };
    for (const auto& S : Steps) {
        T.M.FTextColor = S.TextColor;
        Feed(T, {Select(S.Handle)});
        if (S.Handle == 1) {
            EXPECT_TRUE(T.M.FHasFill);
            EXPECT_EQ(T.M.FPatternBrushName, N);
            EXPECT_EQ(T.M.FPainter->FillColor(), "/Pattern cs /" + N + S.Variant + " scn");
        } else {
            EXPECT_TRUE(T.M.FHasPen);
            EXPECT_EQ(T.M.FPatternBrushName, P);
            EXPECT_EQ(T.M.FPainter->LineColor(), "/Pattern CS /" + P + S.Variant + " SCN");
        }
    }
    EXPECT_EQ(Brush->Colors(), (std::vector<TColor>{0x0000FF, 0xFF0000, 0x00FF00}));
    EXPECT_EQ(Pen->Colors(), (std::vector<TColor>{0xFF0000, 0x00FF00}));
    EXPECT_EQ(T.M.FFillColor, 0xFFFFFF) << "a pattern leaves the fill colour";
    // The text colour changing while a pattern is selected adds its variant.
    T.M.FTextColor = 0x123456;
    EXPECT_EQ(T.M.PatternVariant(N), N + "_3");
    EXPECT_EQ(T.M.PatternVariant("VPLPnone"), "");
    // A colour put into the list elsewhere is found where it was put.
    Brush->Colors().push_back(0xABCDEF);
    T.M.FTextColor = 0xABCDEF;
    EXPECT_EQ(T.M.PatternVariant(N), N + "_4");
    EXPECT_EQ(Brush->Colors().size(), 5u);
}

TEST_F(MetafileObjects, PatternVariantsStopAtTheirBudget) {
    // Every variant becomes a pattern object of the bitmap's size on the
    // page: a picture that selects a pattern in ever new colours must not
    // multiply its output without end.
    TConverter T;
    Begin(T);
    Feed(T, {CreateBrush(1, 2, 0, 0)});
    Pattern(T, 0)->SetBitmap(std::make_unique<TBitmap>(1024, 1024, pf1bit));
    const uint64_t Limit = TPDFMetafile::MaxPatternVariantPixels / (1024 * 1024);
    for (uint64_t i = 0; i < Limit + 10; ++i) {
        T.M.FTextColor = TColor(i & 0xFFFFFF);
        T.M.SelectObjectByHandle(1);
    }
    EXPECT_EQ(Pattern(T, 0)->Colors().size(), Limit);
    EXPECT_EQ(T.M.FPainter->FillColor(), "/Pattern cs /" + Pattern(T, 0)->Name() + "_0 scn");
}

TEST_F(MetafileObjects, PatternBrushesFromDIBs) {
    // A V5 header with a full 256-colour table: more than the 1,064 bytes of
    // a plain header and table. Every pixel uses the last entry.
    std::string Info;
    {
        TParams P;
        P.U32(124).I32(2).I32(2).U16(1).U16(8).U32(0).U32(0).I32(2835).I32(2835).U32(256).U32(0);
        Info = P.Data();
        Info.resize(124, '\0');
        for (int i = 0; i < 256; ++i) {
            const uint8_t Q[4] = {uint8_t(i == 255 ? 0x30 : 0), uint8_t(i == 255 ? 0x20 : 0),
                                  uint8_t(i == 255 ? 0x10 : 0), 0};
            Info.append(reinterpret_cast<const char*>(Q), 4);
        }
    }
    ASSERT_GT(Info.size(), 1064u);
    const std::string Bits = std::string("\xFF\xFF\0\0\xFF\xFF\0\0", 8);
    for (const uint32_t Type : {94u, 93u}) {
        TConverter T;
        Begin(T);
        T.M.FTextColor = 0x0000FF;
        Feed(T, {CreateDibBrush(7, Info, Bits, Type), Select(7)});
        ASSERT_EQ(T.Patterns.size(), 1u) << Type;
        TPDFPatternBase* P = Pattern(T, 0);
        EXPECT_EQ(P->Handle(), 7);
        ASSERT_NE(BrushOf(T, 7), nullptr);
        EXPECT_EQ(BrushOf(T, 7)->PatternName, P->Name());
        EXPECT_TRUE(T.M.FHasFill);
        EXPECT_EQ(T.M.FPainter->FillColor(), "/Pattern cs /" + P->Name() + "_0 scn");
        // The bitmap, where the DIB can be realised, has the colour of the
        // table's last entry: the whole table reached it.
        if (const TBitmap* B = P->Bitmap()) {
            ASSERT_EQ(B->Width(), 2);
            EXPECT_EQ(B->GetPixel(0, 0), 0x302010) << Type;
        }
    }
}

TEST_F(MetafileObjects, PatternsAreMadeByTheInstalledFactory) {
    {
        TConverter T;
        Begin(T);
        Feed(T, {CreateBrush(1, 2, 0, 3), ExtCreatePen(2, {0, 1, 2, 0, 1})});
        EXPECT_EQ(Made, 2);
        ASSERT_EQ(T.Patterns.size(), 2u);
        EXPECT_NE(dynamic_cast<TTestPattern*>(T.Patterns[0].get()), nullptr);
    }
    // Without a factory no pattern is made; the brush still fills when it
    // is selected.
    Services.NewPattern = nullptr;
    TConverter T;
    Begin(T);
    Feed(T, {CreateBrush(1, 2, 0, 3), Select(1)});
    EXPECT_TRUE(T.Patterns.empty());
    ASSERT_NE(BrushOf(T, 1), nullptr);
    EXPECT_EQ(BrushOf(T, 1)->Kind, TEmfBrush::bkPattern);
    EXPECT_TRUE(T.M.FHasFill);
}

TEST_F(MetafileObjects, ObjectRecordsKeepTheContentBalanced) {
    // A whole picture of object records only: nothing is drawn, every level
    // is closed.
    const std::string Emf =
        EmfOf(120, 80,
              {CreatePen(1, 1, 2, 0x0000FF), CreateBrush(2, 2, 0, 5), EmfRecord(33, TParams()),
               Select(1), Select(2), Select(0x80000004u), Select(0x8000000Du), Delete(1),
               EmfRecord(34, TParams().I32(-1)), Delete(2), Delete(2), Select(2),
               EmfRecord(33, TParams())});
    TConverter T;
    T.M.FServices = &Services;
    const std::string Content = T.Run(Emf, 120, 80);
    EXPECT_TRUE(BalancedQ(Content)) << Content;
    EXPECT_EQ(Content.find("nan"), std::string::npos);
    EXPECT_EQ(T.Patterns.size(), 1u);
}

}  // namespace
