// Text showing: Tf selects the font of the collection, Tj, TJ, ' and "
// collect every glyph outline of one show into one path that is painted
// once by the rendering mode (a show that only fills, on a bitmap page,
// lays its glyphs from kept coverage masks instead, GlyphCache.h), and a
// text-extraction pass turns the shown codes into runs for the text funnel.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/FontConst.h"
#include "core/NameEscapes.h"
#include "core/Structure.h"
#include "fonts/FontCollection.h"
#include "fonts/FontSubstitution.h"
#include "fonts/TrueTypeRasterizer.h"
#include "fonts/Type3Rasterizer.h"
#include "platform/gdiplus/Coverage.h"
#include "platform/text/AnsiCodePage.h"
#include "render/ContentRun.h"

namespace velmo {

// The canvases a text show draws its glyphs on, and the masks it lays:
// named rather than file-local, as the renderer's show state holds them.
namespace textshow {

// Receives glyph outlines in device space and hands them to the device
// canvas; a point that is not finite drops the rest of the show's path.
class TGlyphDeviceCanvas : public TPDFGenericCanvas {
public:
    explicit TGlyphDeviceCanvas(TPDFRenderCanvas* Device) : FDevice(Device) {}
    bool Invalid = false;

    void BeginPath() override {}
    void MoveTo(double X, double Y) override {
        if (!Finite(X, Y)) return;
        FDevice->MoveTo(X, Y);
        FX = X;
        FY = Y;
    }
    void AddLineToPath(double X, double Y) override {
        if (!Finite(X, Y)) return;
        FDevice->AddLineToPath(X, Y);
        FX = X;
        FY = Y;
    }
    void AddBezierToPath(double X1, double Y1, double X2, double Y2, double X3,
                         double Y3) override {
        if (!Finite(X1, Y1) || !Finite(X2, Y2) || !Finite(X3, Y3)) return;
        FDevice->AddBezierToPath(X1, Y1, X2, Y2, X3, Y3);
        FX = X3;
        FY = Y3;
    }
    void AddQBezierToPath(double QX, double QY, double X, double Y) override {
        // The cubic with the same curve: control points two thirds of the
        // way from each end towards the quadratic's control point.
        AddBezierToPath(FX + 2.0 / 3 * (QX - FX), FY + 2.0 / 3 * (QY - FY), X + 2.0 / 3 * (QX - X),
                        Y + 2.0 / 3 * (QY - Y), X, Y);
    }
    void ClosePath() override {
        if (!Invalid) FDevice->ClosePath();
    }
    // Device bounds of the points received.
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    bool Empty = true;
    void StrokePath() override {}
    void FillPath() override {}
    void StrokeAndFillPath() override {}

private:
    bool Finite(double X, double Y) {
        if (Invalid || !std::isfinite(X) || !std::isfinite(Y)) {
            Invalid = true;
            return false;
        }
        if (Empty) {
            MinX = MaxX = X;
            MinY = MaxY = Y;
            Empty = false;
        } else {
            MinX = std::min(MinX, X);
            MaxX = std::max(MaxX, X);
            MinY = std::min(MinY, Y);
            MaxY = std::max(MaxY, Y);
        }
        return true;
    }
    TPDFRenderCanvas* FDevice;
    double FX = 0, FY = 0;
};

// Records one glyph's outline for its mask: points arrive in canvas space,
// go to device pixels by the graphics' matrix and move by (DX, DY), which
// puts the glyph's origin on its quarter-pixel phase near pixel (0, 0).
class TGlyphMaskRecorder : public TPDFGenericCanvas {
public:
    TGlyphMaskRecorder(const gdiplus::TGpXForm& ToDevice, double DX, double DY)
        : FToDevice(ToDevice), FDX(DX), FDY(DY) {
        Path.Fill = FillModeWinding;
    }
    gdiplus::TDevicePath Path;
    bool Invalid = false;
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;

    void BeginPath() override {}
    void MoveTo(double X, double Y) override { Add(X, Y, PathPointTypeStart); }
    void AddLineToPath(double X, double Y) override { Add(X, Y, PathPointTypeLine); }
    void AddBezierToPath(double X1, double Y1, double X2, double Y2, double X3,
                         double Y3) override {
        Add(X1, Y1, PathPointTypeBezier);
        Add(X2, Y2, PathPointTypeBezier);
        Add(X3, Y3, PathPointTypeBezier);
    }
    void AddQBezierToPath(double QX, double QY, double X, double Y) override {
        // As the device canvas raises it to a cubic.
        AddBezierToPath(FX + 2.0 / 3 * (QX - FX), FY + 2.0 / 3 * (QY - FY), X + 2.0 / 3 * (QX - X),
                        Y + 2.0 / 3 * (QY - Y), X, Y);
    }
    void ClosePath() override {
        if (!Path.Types.empty()) Path.Types.back() |= PathPointTypeCloseSubpath;
    }
    void StrokePath() override {}
    void FillPath() override {}
    void StrokeAndFillPath() override {}

private:
    void Add(double X, double Y, uint8_t Type) {
        FX = X, FY = Y;
        if (!std::isfinite(X) || !std::isfinite(Y)) Invalid = true;
        if (Invalid) return;
        double DX, DY;
        FToDevice.Apply(X, Y, DX, DY);
        DX += FDX, DY += FDY;
        if (!std::isfinite(DX) || !std::isfinite(DY)) {
            Invalid = true;
            return;
        }
        if (Path.Types.empty()) MinX = MaxX = DX, MinY = MaxY = DY;
        MinX = std::min(MinX, DX), MaxX = std::max(MaxX, DX);
        MinY = std::min(MinY, DY), MaxY = std::max(MaxY, DY);
        Path.XY.push_back(DX);
        Path.XY.push_back(DY);
        Path.Types.push_back(Type);
    }
    gdiplus::TGpXForm FToDevice;
    double FDX, FDY;
    double FX = 0, FY = 0;
};

// The glyphs of one show drawn from masks, laid when the show is painted.
struct TGlyphMaskRun {
    struct TGlyph {
        std::shared_ptr<const TGlyphMask> Mask;
        double GX, GY;
        int32_t Resolved;
    };
    std::vector<TGlyph> Glyphs;
    std::vector<gdiplus::TGpPlacedCoverage> Placed;
};

// The outline of a glyph larger than this, across or down, in device
// pixels, is filled as a path: its mask would cost more than it saves.
constexpr double kMaxMaskGlyph = 256;

// Glyph outlines in the user space of the EPS writer, whose own transform
// already holds the content's matrices. The outlines build the writer's path
// through its canvas side; the show is painted once when it ends.
class TGlyphEPSCanvas : public TPDFGenericCanvas {
public:
    explicit TGlyphEPSCanvas(TPDFEPSExport* EPS) : FEPS(EPS) {}
    void BeginPath() override {}
    void MoveTo(double X, double Y) override { FEPS->MoveTo(X, Y); }
    void AddLineToPath(double X, double Y) override { FEPS->AddLineToPath(X, Y); }
    void AddBezierToPath(double X1, double Y1, double X2, double Y2, double X3,
                         double Y3) override {
        FEPS->AddBezierToPath(X1, Y1, X2, Y2, X3, Y3);
    }
    void AddQBezierToPath(double QX, double QY, double X, double Y) override {
        FEPS->AddQBezierToPath(QX, QY, X, Y);
    }
    void ClosePath() override { FEPS->ClosePath(); }
    void StrokePath() override {}
    void FillPath() override {}
    void StrokeAndFillPath() override {}

private:
    TPDFEPSExport* FEPS;
};

}  // namespace textshow

namespace {

// The bytes of a string operand: literal strings unescaped, hex strings
// decoded, and a hex string holding UTF-16BE text (FE FF first) turned into
// the system code page.
std::string OperandBytes(std::string_view Token) {
    if (Token.empty()) return {};
    if (Token[0] == '(') return TPDFStructure::DecodeString(Token);
    if (Token[0] != '<') return {};
    std::string B = TPDFStructure::DecodeHex(Token);
    if (B.size() >= 3 && uint8_t(B[0]) == 0xFE && uint8_t(B[1]) == 0xFF) {
        std::u16string W;
        W.reserve((B.size() - 2) / 2);
        for (size_t I = 2; I + 1 < B.size(); I += 2)
            W.push_back(char16_t(uint8_t(B[I]) << 8 | uint8_t(B[I + 1])));
        B = WideToAnsi(W);
    }
    return B;
}

bool IsStringOperand(std::string_view Token) {
    return !Token.empty() && (Token[0] == '(' || Token[0] == '<');
}

// The Adobe character collection's Unicode-ordered glyph of CID, or -1 when
// the table holds none (and for every CID past its end).
int32_t AdobeCIDEntry(uint32_t CID) {
    return CID < uint32_t(kCIDUnicodeCount) ? CIDUnicodeTable[CID] : -1;
}

bool FiniteNumber(double V) { return std::isfinite(V); }

// The operands of the show operator, in order; they leave the stack
// whatever happens to the show.
std::vector<std::string_view> TakeShowOperands(TPDFRenderer::TContentRun& Run) {
    const int32_t Count = std::min<int32_t>(Run.ArrayCount, int32_t(Run.Operands.size()));
    std::vector<std::string_view> Ops(Run.Operands.end() - Count, Run.Operands.end());
    Run.Operands.resize(Run.Operands.size() - size_t(Count));
    Run.ArrayCount = 0;
    return Ops;
}

// The first UTF-16 unit a ToUnicode map gives for Code (an identity map
// gives the code itself); false when the map has nothing for it.
bool FirstUnit(const TKorbexPDFLibraryCMap& Map, uint32_t Code, uint32_t& Unit) {
    std::array<uint16_t, 4> Units;
    const int N = Map.GetValue(Code, Units);
    if (N < 0) return false;
    const bool Identity = Units[0] == 0 && Units[1] == 0 && Units[2] == 0 && Units[3] == 0;
    Unit = Identity ? Code : Units[0];
    return true;
}

}  // namespace

TPDFFontCollection* TPDFRenderer::Fonts() const {
    return dynamic_cast<TPDFFontCollection*>(FFontCol);
}

void TPDFRenderer::SelectFont(TContentRun& Run) {
    TPDFFontCollection* Col = Fonts();
    if (Col == nullptr) return;
    const std::string& Name = Run.GS.TextFont;
    if (Name.size() > 2 && Name.compare(Name.size() - 2, 2, " R") == 0) {
        // Set through a graphics-state dictionary: the font's reference.
        int32_t Num = 0, Gen = 0;
        if (std::sscanf(Name.c_str(), "%d %d", &Num, &Gen) == 2 && Num > 0) {
            TPDFIndRef Ref(FStructure);
            Ref.ObjNum = Num;
            Ref.GenNum = Gen;
            Col->GetFontData(&Ref);
        }
        return;
    }
    if (Run.Resources == nullptr || Name.size() < 2 || Name[0] != '/') return;
    TPDFDictionary* FontDict = Run.SubDict(Run.Resources, "Font");
    if (FontDict == nullptr) return;
    // The key as the dictionary holds it: #xx escapes of the content's
    // name token decoded, whatever its length.
    const std::string_view Token = std::string_view(Name).substr(1);
    const std::string Key = DecodeNameEscapes(Token);
    TPDFObject* Entry = FontDict->FindValueByKeyName(Key, false);
    if (Entry == nullptr && Key != Token) Entry = FontDict->FindValueByKeyName(Token, false);
    if (auto* Ref = ObjAs<TPDFIndRef>(Entry)) {
        Col->GetFontData(Ref);
    } else if (auto* D = ObjAs<TPDFDictionary>(Entry)) {
        // A font given as a dictionary has no number to find it again by:
        // its entry is kept for the render, not analysed at every Tf.
        auto It = FDirectFonts.find(D);
        if (It != FDirectFonts.end()) {
            Col->SetFoundFontData(It->second);
        } else {
            Col->GetFontDataFromDict(D);
            FDirectFonts.emplace(D, Col->FoundFontData());
        }
    }
}

// Draws one Type 3 glyph by interpreting its procedure at (GX, GY) of the
// scaled text space.
void TPDFRenderer::ShowType3Glyph(TContentRun& Run, TPDFType3Rasterizer& Type3,
                                  TPDFFontCollectionData* Font, const std::string& GlyphName,
                                  double GX, double GY) {
    const std::string& Proc = Type3.GetCharProc(GlyphName);
    TPDFDictionary* FontDict = Type3.Type3FontDict();
    if (Proc.empty() || FontDict == nullptr) return;
    Run.SaveGraphicsState();
    ParentResources = Run.Resources;
    const TPDFXForm Saved = CanvasMat;
    TPDFXForm At;
    if (TryMultiplyXForm({1, 0, 0, 1, GX, GY}, CanvasMat, At)) {
        CanvasMat = At;
        FInitialState = Run.GS;
        FUseInitialState = true;
        struct TBack {
            TPDFRenderer& R;
            TContentRun& Run;
            TPDFXForm M;
            TPDFFontCollectionData* Font;
            ~TBack() {
                R.FUseInitialState = false;
                Run.RestoreGraphicsState(false);
                R.CanvasMat = M;
                // The procedure may have selected another font.
                if (TPDFFontCollection* Col = R.Fonts()) Col->SetFoundFontData(Font);
            }
        } Back{*this, Run, Saved, Font};
        RenderContent(FontDict, Proc, nullptr);
        return;
    }
    Run.RestoreGraphicsState(false);
}

// One show of text onto the device, or as glyph outlines into the EPS
// writer: the state and font set up once, the pen that the glyph loop
// moves, the glyphs drawn by their route (a Type 3 procedure, an outline
// by name, a resolved glyph, a kept mask), and the one paint of the path
// the outlines built.
struct TPDFRenderer::TTextShow {
    TTextShow(TPDFRenderer& Renderer, TContentRun& ContentRun, TPDFEPSExport* EPS,
              TPDFFontCollection* Collection, TPDFFontCollectionData* Font)
        : R(Renderer),
          Run(ContentRun),
          GS(ContentRun.GS),
          Outlines(EPS),
          Col(Collection),
          F(Font),
          Type3(dynamic_cast<TPDFType3Rasterizer*>(Font->Rasterizer.get())),
          Ras(Font->Rasterizer.get()),
          Tfs(ContentRun.GS.TextSize),
Vertical(Font->VerticalWriting()),
          EPSOut(EPS != nullptr),
          // The renderer library receives the glyph outlines in device
          // space too.
          OnDevice(!EPSOut && Renderer.Device() != nullptr),
          Draw(ContentRun.Visible && !GS.Degenerate && Ras != nullptr),
          DevCanvas(OnDevice ? Renderer.Device() : nullptr),
          EPSCanvas(EPS),
          Canvas(EPSOut ? static_cast<TPDFGenericCanvas*>(&EPSCanvas)
                        : static_cast<TPDFGenericCanvas*>(&DevCanvas)) {}

    // Set-up, in this order before the glyphs.
    void SetUpFont();
    void SetUpGlyphMatrix();
    void SetUpMasks();
    // The glyph loop over the operands of the show.
    void ShowOperands(const std::vector<std::string_view>& Ops);
    // The text matrix moves by the pen's advance.
    void MoveTextMatrix();
    // One paint for the whole show, by the rendering mode.
    void Paint();

    TPDFRenderer& R;
    TContentRun& Run;
    TPDFGraphicsState& GS;
    TPDFEPSExport* Outlines;
    TPDFFontCollection* Col;
    TPDFFontCollectionData* F;
    TPDFType3Rasterizer* Type3;
    TPDFFontRasterizer* Ras;
    const double Tfs;
    const bool Vertical, EPSOut, OnDevice, Draw;

    // The rasterizer's font matrix scaling (0 when not finite), and the
    // divisor that takes glyph origins into its units.
    double M = 1, Div = 1;
    // Glyph units per text space unit (a Type 3 font's own units are
    // scaled by its font matrix) and the state's text parameters.
    double I = 1000, Th = 100, Tc = 0, Tw = 0, Ts = 0, T3M11 = 1;

    // Glyph space to device (or, for EPS, to the writer's user space).
    TPDFXForm Mat = IdentityXForm;
    bool MatOk = true;
    textshow::TGlyphDeviceCanvas DevCanvas;
    textshow::TGlyphEPSCanvas EPSCanvas;
    TPDFGenericCanvas* Canvas;
    bool CanDraw = false;

    // The show's masks: the graphics' matrix to device pixels, and glyph
    // space to device pixels, translation aside.
    gdiplus::TGpXForm ToDevice;
    bool MaskAntiAlias = false, MaskHalfPixel = false, MasksFit = false;
    double L11 = 0, L12 = 0, L21 = 0, L22 = 0;
    textshow::TGlyphMaskRun MaskRun;

    bool SubstituteSkipsNotdef = false;
    // The pen, in the rasterizer's units.
    double X = 0, Y = 0;
    TCMapCodeList Codes;
    std::vector<std::uint8_t> CodeSizes;

private:
    // A number of TJ: moves the pen back by thousandths of the text space
    // unit.
    void Adjust(std::string_view Op);
    void ShowSimple(const std::string& Bytes);
    void ShowComposite(const std::string& Bytes);
    // The advance of a simple font's code, its spacing included.
    double SimpleAdvance(unsigned char B) const;
    // A composite font's code to the key its glyph and width are found by
    // (its CID, or a non-embedded font's Unicode value); SpaceGlyph tells
    // that the code draws glyph 32.
    uint32_t CompositeKey(uint32_t C, int Size, bool OneByteSpace, bool& SpaceGlyph) const;
    uint32_t CompositeGlyph(uint32_t Key, bool SpaceGlyph) const;
    // The width W of a composite font's code with its spacing S, in
    // thousandths; false leaves the default width and no spacing.
    bool CompositeWidth(uint32_t C, uint32_t Key, int Size, bool OneByteSpace, double& W,
                        double& S) const;

    // True when the glyph went to the show's masks; false when its outline
    // is to be filled.
    bool MaskGlyph(double GX, double GY, int32_t Resolved);
    void DrawGlyph(const std::string& GlyphName, double GX, double GY);
    void DrawGlyphId(uint32_t Glyph, double GX, double GY);
    void DrawCode(unsigned char B, double GX, double GY);
    // The glyph of a simple font's code, resolved once per font and code.
    int32_t ResolveCode(unsigned char B, const std::string& Name);

    void PaintEPS(bool Fill, bool Stroke);
    // True when the printer pass leaves the show to the renderer library's
    // pass (the clip still taken).
    bool LeftToLibraryPass(bool Fill, bool Stroke, bool Clip);
    // Glyph masks the target would not take fill their outlines with the
    // rest of the show.
    void FillRefusedMasks();
};

void TPDFRenderer::TTextShow::SetUpFont() {
    if (OnDevice) R.Device()->BeginPath();
    if (EPSOut) Outlines->PSNewPath();
    if (Ras != nullptr) {
        Ras->RenderingMode = GS.TextRenderingMode;
        if (R.FGDIPlusSettings.DirectFonts && R.Picasso &&
            R.Picasso->DirectFontGDIPlus() != nullptr)
            Ras->SetupDirectFont(R.Picasso.get());
    }
    M = Ras != nullptr ? Ras->FontMatrixScaling() : 1;
    if (!FiniteNumber(M)) M = 0;
    // Glyph origins go to the rasterizer in its own units: thousandths of
    // the text space unit divided by its font matrix scaling.
    Div = M != 0 && M != 1 ? M : 1;
    if (OnDevice) {
        Run.ApplyFillState(pfUnknown);
        Run.ApplyStrokeState();
    }

    I = Type3 ? 1 : 1000;
    Th = GS.TextScaling;
    Tc = GS.CharSpacing, Tw = GS.WordSpacing, Ts = GS.TextRise;
    T3M11 = Type3 ? Type3->FontMatrix.eM11 : 1;
}

// The glyph matrix becomes the renderer's canvas matrix while the glyphs
// are laid (the caller puts the old one back).
void TPDFRenderer::TTextShow::SetUpGlyphMatrix() {
    Mat = EPSOut ? GS.TM : IdentityXForm;
    MatOk = true;
    if (!EPSOut) MatOk = TryMultiplyXForm(GS.TM, R.CanvasMat, Mat);
    if (Type3 && MatOk) MatOk = TryMultiplyXForm(Type3->FontMatrix, Mat, Mat);
    if (MatOk) MatOk = TryMultiplyXForm({Tfs / I * Th / 100, 0, 0, Tfs / I, 0, 0}, Mat, Mat);
    if (!EPSOut) R.CanvasMat = Mat;
    // Type 3 procedures draw on the device; the EPS writer takes outlines.
    CanDraw = Draw && MatOk && (OnDevice || (EPSOut && !Type3));
}

// A show that only fills, on a bitmap page or a device context, lays its
// glyphs from masks kept between shows; glyphs too large for a mask, and
// glyphs that the outline of a clip shape (other than a rectangle)
// crosses, still fill their outlines. Under a rectangle whose edges fall
// between pixels the masks are cut by its coverage along those edges. A mask is laid with the glyph's origin on the nearest
// quarter pixel, so both targets take masks alike: a page drawn to a file
// and to a device context gets the same pixels.
void TPDFRenderer::TTextShow::SetUpMasks() {
    const bool UseMasks = CanDraw && OnDevice && !Type3 && GS.TextRenderingMode == 0 &&
                          !Run.RegionPass() && Run.RasterTarget() && GS.FillPattern == nullptr &&
                          R.FGlyphCache && R.Picasso &&
                          R.Picasso->GlyphMasksReady(ToDevice, MaskAntiAlias, MaskHalfPixel);
    L11 = Mat.eM11 * ToDevice.M11 + Mat.eM12 * ToDevice.M21;
    L12 = Mat.eM11 * ToDevice.M12 + Mat.eM12 * ToDevice.M22;
    L21 = Mat.eM21 * ToDevice.M11 + Mat.eM22 * ToDevice.M21;
    L22 = Mat.eM21 * ToDevice.M12 + Mat.eM22 * ToDevice.M22;
    MasksFit = UseMasks && std::isfinite(L11) && std::isfinite(L12) && std::isfinite(L21) &&
               std::isfinite(L22);
}

bool TPDFRenderer::TTextShow::MaskGlyph(double GX, double GY, int32_t Resolved) {
    if (!MasksFit) return false;
    double OX, OY, PX, PY;
    const gdiplus::TGpXForm Glyph{Mat.eM11, Mat.eM12, Mat.eM21, Mat.eM22, Mat.eDx, Mat.eDy};
    Glyph.Apply(GX * Div, GY * Div, OX, OY);
    ToDevice.Apply(OX, OY, PX, PY);
    if (!std::isfinite(PX) || !std::isfinite(PY) || std::fabs(PX) > 1e7 || std::fabs(PY) > 1e7)
        return false;
    // The origin on a quarter pixel: at most an eighth of a pixel away.
    double IX = std::floor(PX), IY = std::floor(PY);
    int QX = int(std::floor((PX - IX) * 4 + 0.5)), QY = int(std::floor((PY - IY) * 4 + 0.5));
    if (QX == 4) IX += 1, QX = 0;
    if (QY == 4) IY += 1, QY = 0;
    TGlyphMaskKey Key;
    Key.Font = Ras->FSerial;
    Key.Glyph = Resolved;
    Key.M11 = L11, Key.M12 = L12, Key.M21 = L21, Key.M22 = L22;
    Key.PhaseX = uint8_t(QX), Key.PhaseY = uint8_t(QY);
    Key.AntiAlias = MaskAntiAlias;
    Key.HalfPixelCentres = MaskHalfPixel;
    std::shared_ptr<const TGlyphMask> Mask = R.FRecentMasks.Find(*R.FGlyphCache, Key);
    if (!Mask) {
        // The outline is taken at the origin through the linear parts of
        // the matrices only: what the key names decides the mask, not where
        // on which page the glyph happened to be drawn first, so pages come
        // out the same in whatever order they are drawn.
        TPDFXForm Linear = Mat;
        Linear.eDx = Linear.eDy = 0;
        gdiplus::TGpXForm LinearToDevice = ToDevice;
        LinearToDevice.Dx = LinearToDevice.Dy = 0;
        textshow::TGlyphMaskRecorder Rec(LinearToDevice, QX / 4.0, QY / 4.0);
        Ras->RenderResolvedGlyph(0, 0, &Rec, Linear, Resolved);
        // A point that is not finite spoils the show's path: the outline
        // takes the path's way, so the show paints nothing.
        if (Rec.Invalid) return false;
        auto Made = std::make_shared<TGlyphMask>();
        Made->Path =
            Rec.MaxX - Rec.MinX > textshow::kMaxMaskGlyph ||
            Rec.MaxY - Rec.MinY > textshow::kMaxMaskGlyph ||
            !gdiplus::RasterizeCoverage(Rec.Path, MaskAntiAlias, MaskHalfPixel, Made->Coverage);
        R.FGlyphCache->Add(Key, Made);
        R.FRecentMasks.Keep(Key, Made);
        Mask = std::move(Made);
    }
    if (Mask->Path) return false;
    MaskRun.Glyphs.push_back({Mask, GX, GY, Resolved});
    MaskRun.Placed.push_back({&Mask->Coverage, int(IX), int(IY)});
    return true;
}

void TPDFRenderer::TTextShow::DrawGlyph(const std::string& GlyphName, double GX, double GY) {
    if (!CanDraw) return;
    if (Type3) {
        R.ShowType3Glyph(Run, *Type3, F, GlyphName, GX, GY);
        return;
    }
    try {
        Ras->RenderToCanvas(GX, GY, Canvas, Mat, GlyphName, F->Enc);
    } catch (const EMathError&) {
        // A glyph that maps outside finite numbers leaves no outline.
    }
}

// Composite fonts draw by glyph number (never Type 3), resolved once per
// font and number.
void TPDFRenderer::TTextShow::DrawGlyphId(uint32_t Glyph, double GX, double GY) {
    if (!CanDraw) return;
    if (Type3) {
        DrawGlyph("GID:" + std::to_string(Glyph), GX, GY);
        return;
    }
    try {
        int32_t Resolved = TPDFFontRasterizer::kByName;
        if (Glyph <= 0xFFFF) {
            int32_t& Memo = F->ResolvedGlyphIds[Glyph];
            if (Memo == TPDFFontCollectionData::kUnresolved) Memo = Ras->ResolveGlyphId(Glyph);
            Resolved = Memo;
        }
        if (Resolved == TPDFFontRasterizer::kByName)
            Ras->RenderGlyphToCanvas(GX, GY, Canvas, Mat, Glyph, F->Enc);
        else if (Resolved != TPDFFontRasterizer::kNoGlyph && !MaskGlyph(GX, GY, Resolved))
            Ras->RenderResolvedGlyph(GX, GY, Canvas, Mat, Resolved);
    } catch (const EMathError&) {
    }
}

int32_t TPDFRenderer::TTextShow::ResolveCode(unsigned char B, const std::string& Name) {
    int32_t& Memo = F->ResolvedGlyphs[B];
    if (Memo != TPDFFontCollectionData::kUnresolved) return Memo;
    F->NotdefCodes[B] = Name == ".notdef";
    Memo = Ras->ResolveGlyph(Name);
    // An embedded program whose cmap and the document's encoding disagree
    // still holds the glyph under its code.
    if (F->Embedded && (Memo == TPDFFontRasterizer::kNoGlyph || (Memo == 0 && F->NotdefCodes[B]))) {
        const int32_t ByCode = Ras->ResolveCode(B);
        if (ByCode != TPDFFontRasterizer::kNoGlyph) Memo = ByCode;
        // A symbolic font whose program holds no glyph under the code: the
        // name the document's differences give it.
        if (Memo == TPDFFontRasterizer::kNoGlyph && F->DifferenceNames &&
            !(*F->DifferenceNames)[B].empty())
            Memo = Ras->ResolveGlyph((*F->DifferenceNames)[B]);
    }
    return Memo;
}

// Simple fonts draw the glyph of each code; the substitute face skips
// ".notdef" but advances.
void TPDFRenderer::TTextShow::DrawCode(unsigned char B, double GX, double GY) {
    if (!CanDraw) return;
    const std::string& Name = F->Encoding[B];
    if (Type3) {
        DrawGlyph(Name, GX, GY);
        return;
    }
    try {
        const int32_t Resolved = ResolveCode(B, Name);
        if (SubstituteSkipsNotdef && F->NotdefCodes[B]) return;
        if (Resolved == TPDFFontRasterizer::kByName)
            Ras->RenderToCanvas(GX, GY, Canvas, Mat, Name, F->Enc);
        else if (Resolved != TPDFFontRasterizer::kNoGlyph && !MaskGlyph(GX, GY, Resolved))
            Ras->RenderResolvedGlyph(GX, GY, Canvas, Mat, Resolved);
    } catch (const EMathError&) {
        // A glyph that maps outside finite numbers leaves no outline.
    }
}

void TPDFRenderer::TTextShow::ShowOperands(const std::vector<std::string_view>& Ops) {
    if (CanDraw) F->CheckResolvedGlyphs();
    SubstituteSkipsNotdef = (F->SubType == "Type1" || F->SubType == "TrueType") && !F->Embedded &&
                            dynamic_cast<TPDFTrueTypeRasterizer2*>(Ras) != nullptr;
    for (std::string_view Op : Ops) {
        if (!IsStringOperand(Op)) {
            Adjust(Op);
            continue;
        }
        const std::string Bytes = OperandBytes(Op);
        if (!F->IsComposite)
            ShowSimple(Bytes);
        else
            ShowComposite(Bytes);
    }
}

void TPDFRenderer::TTextShow::Adjust(std::string_view Op) {
    double N = 0;
    ParseNumberInto(Op, N);
    if (!FiniteNumber(N) || M == 0) return;
    // The text matrix scales adjustments horizontally like widths: the
    // horizontal scaling is in the glyph matrix already.
    double E = N * I / 1000 / M;
    if (Type3) E = T3M11 != 0 ? (N * I / 1000 / M) / T3M11 : 0;
    (Vertical ? Y : X) -= E;
}

double TPDFRenderer::TTextShow::SimpleAdvance(unsigned char B) const {
    double W = F->Widths[B];
    if (Ras != nullptr && M != 0 && M != 1) W = W / M;
    if (M != 0) {
        // Type 3 widths are in glyph space: both spacings are taken there
        // through the font matrix.
        double Sp = Tc * I / Tfs / M;
        double Wp = B == 32 ? I * Tw / Tfs / M : 0;
        if (Type3) {
            Sp = T3M11 != 0 ? Sp / T3M11 : 0;
            Wp = T3M11 != 0 ? Wp / T3M11 : 0;
        }
        W += Sp + Wp;
    } else {
        W = Tc * I / Tfs + W;
        if (B == 32) W += I * Tw / Tfs;
    }
    return W;
}

void TPDFRenderer::TTextShow::ShowSimple(const std::string& Bytes) {
    for (unsigned char B : Bytes) {
        const double W = SimpleAdvance(B);
        DrawCode(B, X, Ts * I / Tfs / Div);
        if (FiniteNumber(W)) X += W;
    }
}

uint32_t TPDFRenderer::TTextShow::CompositeKey(uint32_t C, int Size, bool OneByteSpace,
                                               bool& SpaceGlyph) const {
    uint32_t Key = C;
    bool Mapped = false;
    uint32_t Unit = 0;
    if (F->ToUnicodeMap && !F->Embedded && FirstUnit(*F->ToUnicodeMap, C, Unit)) {
        Key = Unit;
        Mapped = true;
    }
    // An embedded encoding CMap turns codes into CIDs like a named one
    // does, the one-byte space included; the font's own CID-to-GID map
    // then takes the CIDs, never the codes. Only a one-byte space that the
    // CMap leaves unmapped is glyph 32.
    SpaceGlyph = !Mapped && OneByteSpace && F->SingleByteCMap;
    if (!Mapped && F->GIDToCIDMap != -1) {
        const int V = Col->ResourceCMapGetValue(F->GIDToCIDMap, Key, Size);
        if (V != -1) {
            Key = uint32_t(V);
            SpaceGlyph = false;
        }
    }
    return Key;
}

uint32_t TPDFRenderer::TTextShow::CompositeGlyph(uint32_t Key, bool SpaceGlyph) const {
    if (F->ToUnicodeMap && !F->Embedded) return Key;
    if (SpaceGlyph) return 32;
    if (F->CIDToGIDMap != nullptr) {
        // Glyph 0 in the font's own map says that the program has no glyph
        // for the CID: .notdef is drawn, as other readers draw it, never the
        // glyph that happens to bear the CID's number. A CID past the end
        // of the map keeps its number, and so does one that the
        // CID-to-Unicode table of a substitute face lacks.
        uint16_t G = 0;
        const bool Listed = Key <= 0xFFFF && F->CIDToGIDMap->Lookup(uint16_t(Key), G);
        // Without its own map the font draws with a substitute face, asked
        // for the CID's character.
        if (Listed && !F->HasOwnCIDToGIDMap) G = SubstituteFaceCharacter(uint16_t(Key), G);
        return G != 0 ? G : (Listed && F->HasOwnCIDToGIDMap ? 0 : Key);
    }
    if (!F->AdobeGIDType0 || F->Embedded) return Key;
    const int32_t Entry = AdobeCIDEntry(Key);
    return Entry == -1                    ? Key
           : F->SubType == "CIDFontType0" ? uint32_t(Entry)
                                          : uint32_t(std::max(Entry - 2, 0));
}

bool TPDFRenderer::TTextShow::CompositeWidth(uint32_t C, uint32_t Key, int Size, bool OneByteSpace,
                                             double& W, double& S) const {
    if (!F->CIDWidths) return false;
    // Widths are by CID. Key already is the CID unless a non-embedded
    // font's ToUnicode map made it a Unicode value; then the code's CID
    // comes from the encoding CMap. A CID without a width of its own takes
    // the default, never the width of whatever CID the CMap would give for
    // it again.
    const bool ByUnicode = F->ToUnicodeMap && !F->Embedded;
    std::optional<int32_t> Found = F->CIDWidths->Width(ByUnicode ? C : Key);
    const bool IsCIDFont = F->SubType == "CIDFontType0" || F->SubType == "CIDFontType2";
    if (!Found && ByUnicode && IsCIDFont && F->GIDToCIDMap != -1) {
        const int V = Col->ResourceCMapGetValue(F->GIDToCIDMap, C, Size);
        if (V >= 0) Found = F->CIDWidths->Width(uint32_t(V));
    }
    if (!Found) Found = F->CIDWidths->Default();
    if (!Found) return false;
    S = Tc * I / Tfs;
    if (OneByteSpace) S += I * Tw / Tfs;
    W = *Found + S;
    return true;
}

// Composite fonts: codes by the encoding CMap.
void TPDFRenderer::TTextShow::ShowComposite(const std::string& Bytes) {
    Col->GetCodeList(Bytes, Codes, &CodeSizes);
    for (size_t N = 0; N < Codes.size(); ++N) {
        const uint32_t C = Codes[N];
        const int Size = N < CodeSizes.size() ? CodeSizes[N] : 0;
        // Word spacing belongs to the one-byte code 32 only, not to a
        // two-byte code of that value.
        const bool OneByteSpace = C == 32 && Size == 1;
        bool SpaceGlyph = false;
        const uint32_t Key = CompositeKey(C, Size, OneByteSpace, SpaceGlyph);
        const uint32_t Glyph = CompositeGlyph(Key, SpaceGlyph);
        double W = I, S = 0;
        CompositeWidth(C, Key, Size, OneByteSpace, W, S);
        // Widths and spacing are thousandths; positions go out in the
        // rasterizer's units. The vertical origin sits half the glyph's own
        // width across: the character spacing moves the next glyph down,
        // never this one sideways.
        if (Vertical)
            DrawGlyphId(Glyph, X - (W - S) / 2 / Div, Y - F->DW2_v / Div);
        else
            DrawGlyphId(Glyph, X, Ts * I / Tfs / Div);
        if (Vertical) {
            if (FiniteNumber(S)) Y += (F->DW2_w1 + S) / Div;
        } else if (FiniteNumber(W)) {
            X += W / Div;
        }
    }
}

void TPDFRenderer::TTextShow::MoveTextMatrix() {
    const double MF = M == 0 ? 1 : M;
    const double TX = Th * (MF * (Tfs * X) / I) / 100, TY = Th * (MF * (Y * Tfs) / I) / 100;
    if (FiniteNumber(TX) && FiniteNumber(TY)) TryMultiplyXForm({1, 0, 0, 1, TX, TY}, GS.TM, GS.TM);
}

void TPDFRenderer::TTextShow::PaintEPS(bool Fill, bool Stroke) {
    if (Fill) {
        Outlines->PSSetColor(GS.FillColorEPS);
        Outlines->PSFill(false);
    }
    if (Stroke) {
        Outlines->PSSetColor(GS.StrokeColorEPS);
        Outlines->PSStroke();
    }
}

bool TPDFRenderer::TTextShow::LeftToLibraryPass(bool Fill, bool Stroke, bool Clip) {
    if (!Run.RegionPass() || DevCanvas.Empty || !(Fill || Stroke)) return false;
    double Pad = 0;
    if (Stroke) {
        const TPDFXForm& C = R.CanvasMat;
        Pad = std::max(1.0, GS.LineWidth * std::sqrt(std::fabs(C.eM11 * C.eM22 - C.eM12 * C.eM21)));
    }
    if (!R.PrinterPassSkips(DevCanvas.MinX - Pad, DevCanvas.MinY - Pad, DevCanvas.MaxX + Pad,
                            DevCanvas.MaxY + Pad, Run.PlainPaint(Fill, Stroke)))
        return false;
    TPDFRenderCanvas* D = R.Device();
    if (Clip) D->SetClippingPath(pfWinding);
    D->NullPath();
    return true;
}

void TPDFRenderer::TTextShow::FillRefusedMasks() {
    if (MaskRun.Placed.empty()) return;
    auto Outline = [&](const textshow::TGlyphMaskRun::TGlyph& G) {
        try {
            Ras->RenderResolvedGlyph(G.GX, G.GY, Canvas, Mat, G.Resolved);
        } catch (const EMathError&) {
        }
    };
    std::vector<size_t> Left;
    if (R.Picasso->FillGlyphMasks(MaskRun.Placed, Left)) {
        // The glyphs a clip shape's outline crosses join the show's path.
        for (size_t I : Left) Outline(MaskRun.Glyphs[I]);
        return;
    }
    for (const textshow::TGlyphMaskRun::TGlyph& G : MaskRun.Glyphs) Outline(G);
}

void TPDFRenderer::TTextShow::Paint() {
    const int32_t Mode = GS.TextRenderingMode;
    const bool Fill = Mode == 0 || Mode == 2 || Mode == 4 || Mode == 6;
    const bool Stroke = Mode == 1 || Mode == 2 || Mode == 5 || Mode == 6;
    const bool Clip = Mode >= 4 && Mode <= 7;
    if (EPSOut) {
        PaintEPS(Fill, Stroke);
        return;
    }
    if (!OnDevice) return;
    TPDFRenderCanvas* D = R.Device();
    if (GS.Degenerate || DevCanvas.Invalid || !Run.Visible) {
        D->NullPath();
        return;
    }
    if (Run.DrawsThroughLibrary()) {
        R.PaintLibraryText(Run, Type3 != nullptr, R.CanvasMat);
        return;
    }
    // Left to the renderer library's pass; a clipping mode still clips.
    if (LeftToLibraryPass(Fill, Stroke, Clip)) return;
    // In a knock-out group the show is one object, on a layer of its own
    // over the box of its outlines and masks.
    bool Layered = false;
    double BoxL = INFINITY, BoxT = INFINITY, BoxR = -INFINITY, BoxB = -INFINITY;
    const double ShowAlpha = Fill && Stroke ? std::min(GS.FillAlpha, GS.StrokeAlpha)
                             : Fill         ? GS.FillAlpha
                                            : GS.StrokeAlpha;
    if ((Fill || Stroke) && Run.LayersAvailable() && R.Picasso->KnockoutActive()) {
        if (!DevCanvas.Empty) {
            const TPDFXForm& C = R.CanvasMat;
            const double Pad =
                1 + (Stroke ? 5 * std::fabs(GS.LineWidth) *
                                  std::sqrt(std::fabs(C.eM11 * C.eM22 - C.eM12 * C.eM21))
                            : 0);
            BoxL = DevCanvas.MinX - Pad, BoxT = DevCanvas.MinY - Pad;
            BoxR = DevCanvas.MaxX + Pad, BoxB = DevCanvas.MaxY + Pad;
        }
        for (const gdiplus::TGpPlacedCoverage& P : MaskRun.Placed) {
            const double PX = double(P.X) + P.Mask->X, PY = double(P.Y) + P.Mask->Y;
            BoxL = std::min(BoxL, PX), BoxT = std::min(BoxT, PY);
            BoxR = std::max(BoxR, PX + P.Mask->Width), BoxB = std::max(BoxB, PY + P.Mask->Height);
        }
        Layered = BoxR >= BoxL && BoxB >= BoxT &&
                  Run.BeginKnockoutObjectBlend(ShowAlpha, BoxL, BoxT, BoxR, BoxB);
    }
    struct TEndLayer {
        TContentRun& Run;
        const bool& Layered;
        double L, T, R, B, Alpha;
        ~TEndLayer() {
            if (Layered) Run.EndObjectBlend(L, T, R, B, Alpha);
        }
    } EndLayer{Run, Layered, BoxL, BoxT, BoxR, BoxB, ShowAlpha};
    if (Stroke) Run.ApplyStrokeState();
    if (Fill) Run.ApplyFillState(pfWinding);
    if (Clip) D->SetClippingPath(pfWinding);
    FillRefusedMasks();
    if (Fill && Stroke)
        D->StrokeAndFillPath();
    else if (Stroke)
        D->StrokePath();
    else if (Fill)
        D->FillPath();
    else
        D->NullPath();
}

void TPDFRenderer::ShowText(TContentRun& Run, TPDFEPSExport* Outlines) {
    const std::vector<std::string_view> Ops = TakeShowOperands(Run);

    TPDFFontCollection* Col = Fonts();
    TPDFFontCollectionData* F = Col ? Col->FoundFontData() : nullptr;
    const double Tfs = Run.GS.TextSize;
    if (F == nullptr || Tfs == 0 || !FiniteNumber(Tfs)) return;

    TTextShow Show(*this, Run, Outlines, Col, F);
    Show.SetUpFont();
    const TPDFXForm SavedCanvas = CanvasMat;
    struct TRestore {
        TPDFXForm& Target;
        TPDFXForm Value;
        ~TRestore() { Target = Value; }
    } Restore{CanvasMat, SavedCanvas};
    Show.SetUpGlyphMatrix();
    Show.SetUpMasks();
    Show.ShowOperands(Ops);
    Show.MoveTextMatrix();
    CanvasMat = SavedCanvas;
    Show.Paint();
}

// The paint of one text show through the renderer library: the outlines
// are in device space, so the library draws them under the identity; the
// clip modes add them to the library's text clip, applied at ET.
void TPDFRenderer::PaintLibraryText(TContentRun& Run, bool Type3, const TPDFXForm& TextMatrix) {
    TPDFGraphicsState& GS = Run.GS;
    TPDFRenderCanvas* D = Device();
    const int32_t Mode = GS.TextRenderingMode;
    const TPDFXForm SavedCanvas = CanvasMat;
    const double SavedWidth = GS.LineWidth;
    CanvasMat = IdentityXForm;
    if (Picasso) Picasso->SetCurrentXForm(IdentityXForm);
    if (Mode > 3) {
        if (TKorbexPDFLibraryKPLR* L = Run.LibraryDLL())
            L->KPLR_add_to_text_clip(Picasso->RendererHandle());
    }
    const bool Fill = Mode == 0 || Mode == 2 || Mode == 4 || Mode == 6;
    const bool Stroke = Mode == 1 || Mode == 2 || Mode == 5 || Mode == 6;
    if (Type3 || (!Fill && !Stroke)) {
        D->NullPath();
    } else {
        if (Stroke) {
            // The width in device units: the length of (0, width) under the
            // text matrix.
            const double X = SavedWidth * TextMatrix.eM21, Y = SavedWidth * TextMatrix.eM22;
            const double W = std::sqrt(X * X + Y * Y);
            GS.LineWidth = FiniteNumber(W) ? W : SavedWidth;
            Run.ApplyStrokeState();
        }
        if (Fill) Run.ApplyFillState(pfWinding);
        if (Fill && Stroke)
            D->StrokeAndFillPath();
        else if (Stroke)
            D->StrokePath();
        else
            D->FillPath();
    }
    GS.LineWidth = SavedWidth;
    CanvasMat = SavedCanvas;
    if (Picasso) Picasso->SetCurrentXForm(CanvasMat);
}

// ---- Text extraction -------------------------------------------------------

void TPDFRenderer::GetFunnelTextColor(const TPDFGraphicsState& GS, TPDFTextColor& Color) const {
    Color.Color.clear();
    char B[16];
    if (FFunnel && FFunnel->OutputCMYK() &&
        (GS.FillColorSpace == "DeviceCMYK" || GS.AlternateFillCS == "DeviceCMYK")) {
        const double C[4] = {GS.FillColorCMYK.Cyan, GS.FillColorCMYK.Magenta,
                             GS.FillColorCMYK.Yellow, GS.FillColorCMYK.Black};
        Color.HexColor.clear();
        for (double V : C) {
            const double Clamped = std::isfinite(V) ? std::clamp(V, 0.0, 1.0) : 0;
            std::snprintf(B, sizeof B, "%02X", unsigned(std::lround(Clamped * 255)));
            Color.HexColor += B;
            Color.Color.push_back(Clamped);
        }
        return;
    }
    const TColor F = GS.FillColor;
    const unsigned R = F & 0xFF, G = (F >> 8) & 0xFF, Bl = (F >> 16) & 0xFF;
    std::snprintf(B, sizeof B, "#%02X%02X%02X", R, G, Bl);
    Color.HexColor = B;
    Color.Color = {R / 255.0, G / 255.0, Bl / 255.0};
}

// One show read for the text funnel: the runs of text it makes, where they
// stand on the page, how tall they are, and where words part.
struct TPDFRenderer::TFunnelShow {
    TFunnelShow(TPDFRenderer& Renderer, TContentRun& ContentRun, TPDFFontCollection* Collection,
                TPDFFontCollectionData* Font, TPDFTextFunnelBase& TextFunnel)
        : R(Renderer),
          Run(ContentRun),
          GS(ContentRun.GS),
          Funnel(TextFunnel),
          Col(Collection),
          F(Font),
          Type3(dynamic_cast<TPDFType3Rasterizer*>(Font->Rasterizer.get())),
          Tfs(ContentRun.GS.TextSize),
Vertical(Font->VerticalWriting()) {}

    // Set-up, in this order before the codes.
    void SetUpUnits();
    void SetUpMatrix();
    void SetUpMetrics();
    // The codes of the show's operands, into runs.
    void ShowOperands(const std::vector<std::string_view>& Ops);
    // The pending run goes out and the text matrix moves by the advance.
    void Finish();

    TPDFRenderer& R;
    TContentRun& Run;
    TPDFGraphicsState& GS;
    TPDFTextFunnelBase& Funnel;
    TPDFFontCollection* Col;
    TPDFFontCollectionData* F;
    TPDFType3Rasterizer* Type3;
    const double Tfs;
    const bool Vertical;

    // Glyph units per text space unit and the state's text parameters.
    double I = 1000, Th = 100, Tc = 0, Tw = 0, Ts = 0, T3M11 = 1;
    // A glyph unit in text space, across and up, and the text space length
    // of a glyph unit at the font's size.
    double UnitX = 0.001, UnitY = 0.001, SpaceUnit = 0;

    // The run matrix: scaled text space to page space; and the size
    // matrix, text space at the font's size to page space.
    TPDFXForm Mat, SizeMat;
    bool MatOk = false;

    // Height and baseline offset of the runs, in text units; the em in
    // text space units; the font size on the page.
    double Ascent = 0, Descent = 0, Em = 1, Height = 0, Offset = 0, FontHeight = 0;
    bool Usable = false;

    // The pen along the line, the start of the pending run, and the
    // spacing of the last character. A vertical font's line runs down its
    // column: its runs are laid in a frame turned a quarter clockwise, so
    // the pen X goes down the column and the gaps between its runs are
    // measured there, as those of a horizontal line are.
    double X = 0, S = 0, K = 0;
    std::u16string RunText;
    std::vector<double> Positions;
    TPDFTextColor Color;
    // Text the default view hides is not read, as it is not drawn; the
    // text matrix still moves past it, and the funnel's joining state is
    // left as it was.
    bool Hidden = false, MatchBefore = false;
    const std::u16string Space = u" ";
    TCMapCodeList Codes;

private:
    // Ascent and descent from the font's box.
    void MetricsFromBounds(bool WithType3);
    // A Type 3 font's em and metrics, which are in glyph units.
    void Type3Metrics();

    void Adjust(std::string_view Op);
    void ShowSimple(const std::string& Bytes);
    void ShowComposite(const std::string& Bytes);
    // Where a simple font's character goes: into the pending run, a run of
    // its own, or between runs.
    void PlaceSimple(const std::u16string& T, double L);
    void PlaceComposite(const std::u16string& T, double L);
    // The text of a composite font's code, whatever tells it.
    std::u16string CompositeText(uint32_t C, int Size) const;
    // The advance of a composite font's code; K takes its spacing.
    double CompositeAdvance(uint32_t Read);
    // Spaces of every width read as one space; with ASCII output only, so
    // do control characters and codes with no text.
    void FoldSpaces(std::u16string& T) const;

    // Whether the stretch X0 .. X1 of a run (glyph units, full height)
    // meets the page box: a glyph partly on the page is on it.
    bool OnPage(double X0, double X1) const;
    void Emit(std::u16string_view Text, double At, double Width, const std::vector<double>& Pos);
    void EmitRun(double Width);
    void Append(const std::u16string& T, double L);
};

void TPDFRenderer::TFunnelShow::SetUpUnits() {
    if (F->Rasterizer) F->Rasterizer->RenderingMode = GS.TextRenderingMode;
    I = Type3 ? 1 : 1000;
    Th = GS.TextScaling, Tc = GS.CharSpacing, Tw = GS.WordSpacing, Ts = GS.TextRise;
    T3M11 = Type3 ? Type3->FontMatrix.eM11 : 1;
    // Advances are counted in glyph units: thousandths of the text space
    // unit, or a Type 3 font's own units, which its font matrix scales into
    // text space. Spacing and rise are text space lengths, so they are
    // divided by the size and by that scale before they join an advance.
    UnitX = 1 / I, UnitY = 1 / I;
    if (Type3) {
        UnitX = Type3->FontMatrix.eM11;
        UnitY = Type3->FontMatrix.eM22;
        if (!FiniteNumber(UnitX) || std::fabs(UnitX) < 1e-9) UnitX = 0.001;
        if (!FiniteNumber(UnitY) || std::fabs(UnitY) < 1e-9) UnitY = 0.001;
    }
    SpaceUnit = Tfs * UnitX;
}

void TPDFRenderer::TFunnelShow::SetUpMatrix() {
    MatOk = TryMultiplyXForm(GS.TM, R.CanvasMat, Mat);
    if (MatOk) MatOk = TryMultiplyXForm({Tfs * Th / 100, 0, 0, Tfs, 0, 0}, Mat, SizeMat);
    if (Type3 && MatOk) MatOk = TryMultiplyXForm(Type3->FontMatrix, Mat, Mat);
    // Down the column is the run's x, the glyphs' width across it its y;
    // vertical advances are not scaled horizontally, widths across are.
    if (MatOk && Vertical)
        MatOk = TryMultiplyXForm({0, -Tfs / I, Tfs / I * Th / 100, 0, 0, 0}, Mat, Mat);
    else if (MatOk)
        MatOk = TryMultiplyXForm({Tfs / I * Th / 100, 0, 0, Tfs / I, 0, 0}, Mat, Mat);
}

void TPDFRenderer::TFunnelShow::MetricsFromBounds(bool WithType3) {
    const double Scale = WithType3 && Type3 ? T3M11 : 1;
    Ascent = F->Bound.Top * Tfs * Mat.eM11 / 1.5 * Scale;
    Descent = -std::fabs(F->Bound.Bottom * Tfs * Mat.eM11) / 2 * Scale;
}

// A Type 3 font's em: its font matrix says how large a glyph unit is, not
// how many units its glyphs span (a matrix of 1 with glyphs forty units
// wide is common). The glyphs' widths tell: a typical glyph is taken as a
// little over half an em, so the word-gap rules measure this font as they
// measure any other. In text space units.
void TPDFRenderer::TFunnelShow::Type3Metrics() {
    std::vector<double> W;
    const int32_t First = std::clamp(F->FirstChar, 0, 255);
    const int32_t Last = std::clamp(F->LastChar, First, 255);
    for (int32_t C = First; C <= Last; ++C)
        if (F->Widths[size_t(C)] > 0 && FiniteNumber(F->Widths[size_t(C)]))
            W.push_back(F->Widths[size_t(C)]);
    if (!W.empty()) {
        std::nth_element(W.begin(), W.begin() + ptrdiff_t(W.size() / 2), W.end());
        const double Typical = W[W.size() / 2] * std::fabs(UnitX) / 0.55;
        if (FiniteNumber(Typical) && Typical > 0) Em = Typical;
    }
    // Its metrics are in glyph units too: taken as text space lengths (up
    // being up after the font matrix), sane ones from the descriptor or
    // the box, else four fifths of the em above the baseline and one below.
    double Up = 0.8 * Em, Down = 0.2 * Em;
    const double DA = std::fabs(F->Ascent * UnitY), DD = std::fabs(F->Descent * UnitY);
    const double BT = std::max(F->Bound.Top * UnitY, F->Bound.Bottom * UnitY);
    const double BB = std::min(F->Bound.Top * UnitY, F->Bound.Bottom * UnitY);
    if (FiniteNumber(DA + DD) && DA > 0 && DA + DD <= 2 * Em) {
        Up = DA;
        Down = DD;
    } else if (FiniteNumber(BT - BB) && BT > 0 && BT - std::min(BB, 0.0) <= 2 * Em) {
        Up = BT;
        Down = -std::min(BB, 0.0);
    }
    Ascent = Up / UnitY;
    Descent = -Down / UnitY;
}

void TPDFRenderer::TFunnelShow::SetUpMetrics() {
    Ascent = F->Ascent, Descent = -std::fabs(F->Descent);
    if (Ascent == 0 && Descent == 0) {
        MetricsFromBounds(true);
        if (Ascent == 0 && Descent == 0) {
            Ascent = 2.5 * Tfs;
            Descent = -std::fabs(Tfs / 2);
        }
    }
    if (Ascent - Descent > 1500) {
        const double Scale = 1000 / (Ascent - Descent);
        Ascent *= Scale;
        Descent *= Scale;
    }
    if (Ascent <= 20) MetricsFromBounds(false);
    Em = 1;
    if (Type3) Type3Metrics();
    if (Funnel.IgnoreDescenders()) Descent = 0;
    Height = Ascent - Descent;
    Offset = Descent + Ts / (std::fabs(Tfs) * (Type3 ? UnitY : 1 / I));
    if (Vertical) {
        // A column's glyphs stand centred on the pen, an em wide; their
        // left side is the line the runs follow, whatever the font's
        // ascent and descent.
        Height = I;
        Offset = -I / 2;
    }
    // The font size on the page: the height of the em.
    FontHeight = std::hypot(SizeMat.eM21, SizeMat.eM22) * Em;
    if (!FiniteNumber(FontHeight)) FontHeight = 0;
    Usable = MatOk && FiniteNumber(Height) && FiniteNumber(Offset);

    Hidden = !Run.Visible;
    MatchBefore = Funnel.FMatch;
}

bool TPDFRenderer::TFunnelShow::OnPage(double X0, double X1) const {
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    TransformedBounds(Mat, X0, Offset, X1, Offset + Height, MinX, MinY, MaxX, MaxY);
    return MaxX >= R.FTextBox[0] && MinX <= R.FTextBox[2] && MaxY >= R.FTextBox[1] &&
           MinY <= R.FTextBox[3];
}

void TPDFRenderer::TFunnelShow::Emit(std::u16string_view Text, double At, double Width,
                                     const std::vector<double>& Pos) {
    if (Hidden || !Usable || Text.empty() || !FiniteNumber(At) || !FiniteNumber(Width)) return;
    R.GetFunnelTextColor(GS, Color);
    std::vector<double> P = Pos;
    if (P.size() < Text.size()) P.resize(Text.size(), P.empty() ? At : P.back());
    // Characters off the page go; a run with some on it is cut into the
    // stretches that are.
    const size_t N = Text.size();
    auto Start = [&](size_t J) { return J < N ? At + (P[J] - P[0]) : At + Width; };
    std::vector<bool> Keep(N, true);
    size_t Kept = 0;
    for (size_t J = 0; J < N; ++J) {
        Keep[J] = OnPage(Start(J), Start(J + 1));
        Kept += Keep[J] ? 1 : 0;
    }
    if (Kept == N) {
        Funnel.AddText(Mat, Text, Color, F->FontName, FontHeight, At, Offset, Width, Height, P);
        return;
    }
    for (size_t J = 0; J < N;) {
        if (!Keep[J]) {
            ++J;
            continue;
        }
        size_t End = J;
        while (End < N && Keep[End]) ++End;
        const std::vector<double> Part(P.begin() + ptrdiff_t(J), P.begin() + ptrdiff_t(End));
        Funnel.AddText(Mat, Text.substr(J, End - J), Color, F->FontName, FontHeight, Start(J),
                       Offset, Start(End) - Start(J), Height, Part);
        J = End;
    }
}

void TPDFRenderer::TFunnelShow::EmitRun(double Width) {
    Emit(RunText, S, Width, Positions);
    RunText.clear();
    Positions.clear();
}

void TPDFRenderer::TFunnelShow::Append(const std::u16string& T, double L) {
    for (size_t Kx = 0; Kx < T.size(); ++Kx)
        Positions.push_back(X + L * double(Kx) / double(T.size()));
    RunText += T;
}

void TPDFRenderer::TFunnelShow::ShowOperands(const std::vector<std::string_view>& Ops) {
    for (std::string_view Op : Ops) {
        if (!IsStringOperand(Op)) {
            Adjust(Op);
            continue;
        }
        const std::string Bytes = OperandBytes(Op);
        if (!F->IsComposite)
            ShowSimple(Bytes);
        else
            ShowComposite(Bytes);
    }
}

// A number of TJ ends the pending run and moves the pen back.
void TPDFRenderer::TFunnelShow::Adjust(std::string_view Op) {
    double N = 0;
    ParseNumberInto(Op, N);
    if (!FiniteNumber(N)) return;
    if (!RunText.empty()) {
        EmitRun(X - S - K);
        Funnel.SetNextMatch(true);
    }
    // A number moves the pen back along a line, and down a column.
    const double E = N / 1000 / UnitX;
    X += Vertical ? E : -E;
    S = X;
}

void TPDFRenderer::TFunnelShow::ShowSimple(const std::string& Bytes) {
    for (unsigned char B : Bytes) {
        const double L = F->Widths[B];
        K = (Tc + (B == 32 ? Tw : 0)) / SpaceUnit;
        const std::u16string T = Col->PageText(B, 1);
        if (T == Space && B != 32) K += Tw / std::fabs(SpaceUnit);
        PlaceSimple(T, L);
        // Word spacing goes with byte 32 whatever glyph it draws; where
        // that is no blank, the gap it opens after the glyph parts words
        // all the same, so the run ends there and the funnel measures it.
        const bool Parts = B == 32 && T != Space && Tw != 0 && !RunText.empty();
        if (FiniteNumber(L + K)) X += L + K;
        if (Parts) {
            EmitRun(X - S - K);
            Funnel.SetNextMatch(true);
            S = X;
        }
    }
}

void TPDFRenderer::TFunnelShow::PlaceSimple(const std::u16string& T, double L) {
    const bool IsSpace = T == Space;
    bool Ruled = true;
    if (Funnel.SplitOnDoubleSpace() && IsSpace && !RunText.empty() && RunText.back() == u' ') {
        if (RunText != Space) EmitRun(X - S);
        RunText.clear();
        Positions.clear();
        Funnel.SetNextMatch(false);
    } else if (IsSpace && (Tw > 1 || Tc > 1)) {
        if (!RunText.empty()) {
            EmitRun(X - S);
            Funnel.SetNextMatch(true);
        } else {
            Funnel.SetNextMatch(false);
        }
    } else if (IsSpace && !RunText.empty() && Funnel.SplitWords()) {
        EmitRun(X - S);
        Funnel.SetNextMatch(!Funnel.SplitWords());
    } else if (IsSpace && RunText.empty() && Funnel.SplitWords()) {
        Funnel.SetNextMatch(!Funnel.SplitWords());
    } else {
        Ruled = false;
        if (std::fabs(Tc) > 1) {
            const std::vector<double> Zero(T.size(), 0);
            Emit(T, X, L, Zero);
            RunText.clear();
            Positions.clear();
            S = X + L + K;
            Funnel.SetNextMatch(true);
        } else if (Tw <= 1 || !IsSpace) {
            Append(T, L);
        }
    }
    if (Ruled) S = X + L + K;
}

std::u16string TPDFRenderer::TFunnelShow::CompositeText(uint32_t C, int Size) const {
    // The font's ToUnicode map, then its character collection, say what a
    // code is, code by code; the rest is guessed below.
    std::u16string T = Col->PageText(C, Size);
    if (T.empty() && !F->ToUnicodeMap && F->GIDToCIDMap != -1) {
        const int V = Col->ResourceCMapGetValue(F->GIDToCIDMap, C);
        if (V != -1) C = uint32_t(V);
    }
    if (T.empty() && !F->ToUnicodeMap && F->GIDToCIDMap == -1 && F->CIDToGIDMap != nullptr &&
        C <= 0xFFFF) {
        uint16_t V = 0;
        if (F->CIDToGIDMap->Lookup(uint16_t(C), V) && V != 0) T = Col->GetWideMap(V);
    }
    if (T.empty() && F->AdobeGIDType0) {
        // Past the end of the collection's table a CID gives no character
        // of it.
        const int32_t Entry = AdobeCIDEntry(C);
        if (Entry != -1) {
            const int32_t U = F->SubType == "CIDFontType0" ? Entry : Entry - 2;
            if (U > 0 && U <= 0xFFFF) T = std::u16string(1, char16_t(U));
        }
    }
    if (T.empty()) T = Col->GetWideMap(C);
    return T;
}

double TPDFRenderer::TFunnelShow::CompositeAdvance(uint32_t Read) {
    K = 0;
    if (!F->CIDWidths) return I;
    // Widths are by the code's CID, as the page draws them.
    uint32_t CID = Read;
    if (F->GIDToCIDMap != -1 && (Read != 32 || !F->SingleByteCMap)) {
        const int V = Col->ResourceCMapGetValue(F->GIDToCIDMap, Read);
        if (V >= 0) CID = uint32_t(V);
    }
    std::optional<int32_t> Found = F->CIDWidths->Width(CID);
    if (!Found) Found = F->CIDWidths->Default();
    const double W = Found ? *Found : I;
    K = Tc * I / Tfs + (Read == 32 && F->SingleByteCMap ? Tw * I / Tfs : 0);
    if (Type3) K *= W;
    return W + K;
}

void TPDFRenderer::TFunnelShow::FoldSpaces(std::u16string& T) const {
    if (T.size() == 1) {
        const char16_t U = T[0];
        if (U == 0xA0 || U == 0x1680 || (U >= 0x2000 && U <= 0x200A) || U == 0x202F ||
            U == 0x205F || U == 0x3000)
            T = Space;
    }
    if (T.empty() || (!Funnel.OutputNonAscii() && T.size() == 1 && T[0] < u' ')) T = Space;
}

void TPDFRenderer::TFunnelShow::PlaceComposite(const std::u16string& T, double L) {
    const bool IsSpace = T == Space;
    if (Funnel.SplitOnDoubleSpace() && IsSpace && !RunText.empty() && RunText.back() == u' ') {
        if (RunText != Space) EmitRun(X - S);
        RunText.clear();
        Positions.clear();
        Funnel.SetNextMatch(false);
        S = X + L;
    } else if (IsSpace && !RunText.empty() && Funnel.SplitWords()) {
        EmitRun(X - S);
        Funnel.SetNextMatch(!Funnel.SplitWords());
        S = X + L;
    } else if (IsSpace && RunText.empty() && Funnel.SplitWords()) {
        Funnel.SetNextMatch(!Funnel.SplitWords());
        S = X + L;
    } else if (std::fabs(Tc) > 1 || (Tw > 1 && IsSpace)) {
        // The pending run keeps its text: it goes out first, then the
        // character alone at its own place and advance.
        if (!RunText.empty()) {
            EmitRun(X - S);
            Funnel.SetNextMatch(true);
        }
        if (!IsSpace)
            Funnel.SetNextMatch(true);
        else
            Funnel.SetNextMatch(!Funnel.SplitWords());
        Emit(T, X, Vertical ? L + K : L - K, std::vector<double>(T.size(), X));
        Funnel.SetNextMatch(!Funnel.SplitWords());
        S = X + L;
    } else {
        Append(T, L);
    }
}

// Composite fonts: codes by the encoding CMap.
void TPDFRenderer::TFunnelShow::ShowComposite(const std::string& Bytes) {
    std::vector<std::uint8_t> TextCodeSizes;
    Col->GetCodeList(Bytes, Codes, &TextCodeSizes);
    for (size_t Ix = 0; Ix < Codes.size(); ++Ix) {
        const uint32_t Read = Codes[Ix];
        std::u16string T = CompositeText(Read, Ix < TextCodeSizes.size() ? TextCodeSizes[Ix] : 0);
        double L = CompositeAdvance(Read);
        // Down a column a glyph advances by the font's vertical advance
        // (negative: downwards), which spacing shortens.
        if (Vertical) L = -(F->DW2_w1 + K);
        FoldSpaces(T);
        PlaceComposite(T, L);
        if (FiniteNumber(L)) X += L;
    }
}

void TPDFRenderer::TFunnelShow::Finish() {
    if (!RunText.empty() && !(RunText == Space && Funnel.SplitWords())) EmitRun(X - S - K);
    RunText.clear();
    if (Hidden) Funnel.SetNextMatch(MatchBefore);
    const double TX = Vertical ? 0 : Th * (Tfs * X * UnitX) / 100;
    const double TY = Vertical ? -X * Tfs * UnitX : 0;
    if (FiniteNumber(TX) && FiniteNumber(TY)) TryMultiplyXForm({1, 0, 0, 1, TX, TY}, GS.TM, GS.TM);
}

void TPDFRenderer::ShowTextToFunnel(TContentRun& Run) {
    const std::vector<std::string_view> Ops = TakeShowOperands(Run);

    TPDFFontCollection* Col = Fonts();
    TPDFFontCollectionData* F = Col ? Col->FoundFontData() : nullptr;
    const double Tfs = Run.GS.TextSize;
    if (F == nullptr || Tfs == 0 || !FiniteNumber(Tfs) || FFunnel == nullptr) return;

    TFunnelShow Show(*this, Run, Col, F, *FFunnel);
    Show.SetUpUnits();
    Show.SetUpMatrix();
    Show.SetUpMetrics();
    Show.ShowOperands(Ops);
    Show.Finish();
}

}  // namespace velmo
