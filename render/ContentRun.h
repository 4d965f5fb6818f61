// The interpretation of one content: scanner, operand and state stacks,
// and the operators, as one record per RenderContent call. The libraries
// that draw text, images, XObjects and patterns work on it through the
// renderer's hooks.
//
// The operators live in ContentRunDispatch.cpp (scanner and dispatch),
// ContentRunState.cpp (state stack, soft masks in force, line state and
// colour), ContentRunPaths.cpp (path construction, painting, clipping and
// the blend layers of painted objects), ContentRunText.cpp,
// ContentRunImages.cpp and ContentRunMarked.cpp (optional content). What
// differs between the page's consumers (the canvas, the EPS writer, text
// extraction, the image list) is asked of the page device
// (render/PageDevice.h) chosen for the render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/StringHelpers.h"
#include "core/XForm.h"
#include "render/OptionalContentView.h"
#include "render/Renderer.h"

namespace velmo {

class TPDFPageDevice;

// What the device canvas draws on, as far as the drawing model's choices
// depend on it; fixed when the device is chosen. Devices that draw on no
// canvas answer false throughout.
struct TPDFCanvasTarget {
    // The renderer library draws: it maps the points itself and keeps its
    // own state stack, paint state, dash and text clip.
    bool Library = false;
    // cairo draws onto its own destination.
    bool Cairo = false;
    // The plain bitmap page (the default model composes layers on it).
    bool BitmapPage = false;
    // A caller's device context that is not a printer.
    bool DeviceContext = false;
    // The first pass of the two-pass printer: elements are checked against
    // the region list.
    bool PrinterRegions = false;
    // Printed paper: annotations are shown by their print flag.
    bool Printer = false;
};

struct TPDFRenderer::TContentRun {
    enum TOp : uint8_t {
        opNone,
        op_q,
        op_Q,
        op_cm,
        op_w,
        op_J,
        op_j,
        op_M,
        op_d,
        op_ri,
        op_gs,
        op_m,
        op_l,
        op_c,
        op_v,
        op_y,
        op_re,
        op_h,
        op_S,
        op_s,
        op_f,
        op_F,
        op_fstar,
        op_B,
        op_Bstar,
        op_b,
        op_bstar,
        op_n,
        op_W,
        op_Wstar,
        op_sh,
        op_BT,
        op_ET,
        op_Tc,
        op_Tw,
        op_Tz,
        op_TL,
        op_Ts,
        op_Tr,
        op_Tf,
        op_Td,
        op_TD,
        op_Tm,
        op_Tstar,
        op_Tj,
        op_TJ,
        op_quote,
        op_dquote,
        op_d1,
        op_CS,
        op_cs,
        op_G,
        op_RG,
        op_K,
        op_g,
        op_rg,
        op_k,
        op_SC,
        op_sc,
        op_SCN,
        op_scn,
        op_BI,
        op_Do,
        op_BMC,
        op_BDC,
        op_EMC,
        op_array
    };

    static double Clamp01(double V) { return V < 0 ? 0 : (V > 1 ? 1 : V); }

    // Operator names to operators.
    static const std::unordered_map<std::string_view, TOp>& OpTable();

    TPDFRenderer& R;
    // The page's consumer, chosen for the render.
    TPDFPageDevice& PageDevice;
    std::string Content;
    std::string_view Text;
    size_t Pos = 0;  // 0-based
    TPDFDictionary* Resources = nullptr;
    std::vector<std::string_view> Operands;
    std::vector<TPDFGraphicsState> States;
    static constexpr size_t kMaxOperands = 1 << 16;
    static constexpr size_t kMaxStateDepth = 4096;
    size_t IgnoredSaves = 0;
    TPDFGraphicsState GS;
    bool Visible = true;
    bool PathStarted = false;
    // A point of the current path did not map to finite device numbers.
    bool PathInvalid = false;
    int32_t ArrayCount = 0;
    bool UncolouredGlyph = false;
    // The marked-content sections open, with the visibility to restore at
    // each EMC (Visible above is the one in force).
    TMarkedContentVisibility Marked;
    // Soft masks of the default model in force, each with the state depth
    // it was set at (it ends when the state below that depth is restored).
    struct TMaskInForce {
        size_t Depth = 0;
        std::vector<uint8_t> Coverage;
        // Imaged: drawing under it is left out and placed as an image.
        bool Imaged = false;
        // The resources and the content position of the gs that set it.
        const void* Key = nullptr;
        size_t Pos = 0;
        // Boxed: Coverage holds the rows of Box only (the clip's box, or
        // less where the mask is 0 around its group) and the mask is
        // Outside elsewhere.
        bool Boxed = false;
        RECT Box{};
        uint8_t Outside = 0;
    };
    std::vector<TMaskInForce> Masks;
    // Masks of outer states that a nested state's /SMask /None lifted: they
    // take effect again when that state is restored (the state depth it was
    // lifted at is kept with them).
    struct TLiftedMasks {
        size_t Depth = 0;
        std::vector<TMaskInForce> Masks;
    };
    std::vector<TLiftedMasks> Lifted;
    // The default space of this content: patterns chosen here map from it.
    TPDFXForm PatternBase = IdentityXForm;
    // The colour space naming the pattern being looked up (with the
    // components of an uncoloured cell on the operand stack).
    std::string_view PatternCS;

    explicit TContentRun(TPDFRenderer& AR);
    ~TContentRun();
    TContentRun(const TContentRun&) = delete;
    TContentRun& operator=(const TContentRun&) = delete;

    TPDFRenderCanvas* Dev() { return R.Device(); }

    // ---- Where this content is drawn ----------------------------------------
    // Every question the operators ask about the destination and the
    // drawing model is answered here, once each; the operators ask these.

    // The renderer library draws: it maps the points itself and keeps its
    // own state stack, paint state, dash and text clip.
    bool DrawsThroughLibrary() const { return FThroughLibrary; }
    // Cairo and the renderer library keep their own state stack.
    bool OwnStateStack() const { return FThroughLibrary || FTarget.Cairo; }
    // Elements are checked against the region list: the printer's first
    // pass, or drawing under a soft mask that is placed as an image.
    bool RegionPass() const { return FTarget.PrinterRegions || R.FImagedMasks > 0; }
    // The canvas's default model draws straight onto its target (no
    // recorder in between).
    bool DefaultModelDraws() const {
        return !FThroughLibrary && R.Picasso &&
               R.Picasso->Device().ComposesLayersOnBitmap() && R.FCanvasRecorder == nullptr;
    }
    // cairo, drawing its own destination, blends each fill, stroke and
    // image by the state's mode itself.
    bool CairoBlends() const {
        return R.Picasso && R.Picasso->Device().ComposesLayersInLibrary() &&
               FTarget.Cairo;
    }
    // The default model on a bitmap blends by layers: an object or group
    // drawn with a mode other than normal goes to a layer of its own,
    // composed onto what lies beneath by that mode.
    // The objects of a knock-out group go through layers as well.
    bool LayersAvailable() const { return DefaultModelDraws() && FTarget.BitmapPage; }
    // Drawn by the default model onto pixels: a bitmap page or a device
    // context that is not a printer. Glyph masks are laid only here, so a
    // page drawn to a file and to a device context gets the same pixels.
    bool RasterTarget() const {
        return DefaultModelDraws() && (FTarget.BitmapPage || FTarget.DeviceContext);
    }
    // The renderer library's binding and handle while drawing through it.
    TKorbexPDFLibraryKPLR* LibraryDLL() const {
        return FThroughLibrary && R.Picasso ? R.Picasso->RendererDLL() : nullptr;
    }

    // ---- Scanner and dispatch (ContentRunDispatch.cpp) ----------------------

    // Every token up to the content's last byte, read by the shared content
    // tokenizer from Pos on; comments (from '%' to the end of the line) are
    // skipped. An empty token ends the content.
    std::string_view NextToken();
    void Execute(TOp Op);
    void Loop();

    // ---- Operands ------------------------------------------------------------

    void Push(std::string_view T) {
        if (T.empty()) return;
        // Operators take their operands from the top; a content that piles
        // up more than any operator takes loses its oldest half instead of
        // growing without bound.
        if (Operands.size() >= kMaxOperands)
            Operands.erase(Operands.begin(), Operands.begin() + kMaxOperands / 2);
        Operands.push_back(T);
    }
    double PopNumber() {
        if (Operands.empty()) return 0;
        double V = 0;
        ParseNumberInto(Operands.back(), V);
        Operands.pop_back();
        return V;
    }
    std::string_view PopString() {
        if (Operands.empty()) return {};
        std::string_view V = Operands.back();
        Operands.pop_back();
        return V;
    }
    // Six numbers a b c d e f from the operand stack.
    TPDFXForm PopMatrix() {
        TPDFXForm M;
        M.eDy = PopNumber();
        M.eDx = PopNumber();
        M.eM22 = PopNumber();
        M.eM21 = PopNumber();
        M.eM12 = PopNumber();
        M.eM11 = PopNumber();
        return M;
    }

    TPDFObject* Resolve(TPDFObject* O) {
        if (auto* Ref = ObjAs<TPDFIndRef>(O)) return R.FindObject(Ref);
        return O;
    }
    TPDFDictionary* SubDict(TPDFDictionary* D, std::string_view Key) {
        if (D == nullptr) return nullptr;
        return ObjAs<TPDFDictionary>(Resolve(D->FindValueByKeyName(Key, false)));
    }
    // Count numbers of A (references resolved) into Out; false when A has
    // fewer items or one of them is not a finite number.
    bool Numbers(TPDFArray* A, size_t Count, double* Out);

    // ---- Graphics state (ContentRunState.cpp) -------------------------------

    void SaveGraphicsState();
    // Reselect: the state's font becomes current again (a Type 3 glyph's
    // caller puts its own font back instead).
    void RestoreGraphicsState(bool Reselect = true);
    // /SMask /None at the current depth: the masks set here end, and those
    // of outer states are laid on and held until this state is restored, so
    // what is drawn in between is not masked. The models whose mask layers
    // nest in a state stack of their own cannot end an outer layer inside a
    // nested state; they keep it.
    void LiftMasks();
    // After a restore: the masks lifted in a state now ended are begun
    // again, with the same coverage.
    void RestoreLiftedMasks();
    // Ends the masks set at Depth or deeper.
    void EndMasks(size_t Depth);
    // An image with a soft mask of its own ignores the graphics state's: the
    // layers of the masks in force here are laid on before it is drawn and
    // begun again, with the same coverage, for what follows.
    template <class TDraw>
    void WithoutStateMasks(TDraw&& Draw) {
        if (Masks.empty() || !R.Picasso) {
            Draw();
            return;
        }
        std::vector<TMaskInForce> Suspended = Masks;
        EndMasks(0);
        Draw();
        for (TMaskInForce& M : Suspended) {
            if (!R.Picasso->BeginMaskLayer(R.MaxX(), R.MaxY())) break;
            Masks.push_back(std::move(M));
        }
    }
    void ExecuteState(TOp Op);

    // ---- Colour (ContentRunState.cpp) ---------------------------------------

    static constexpr size_t kMaxColorSpaceObjects = 4096;
    void ResolveColorSpace(std::string_view ResName, std::string& Designation);
    template <class T>
    T* ColorObject(std::string_view Designation, size_t PrefixLen,
                   std::vector<std::unique_ptr<T>>& List);
    // The fill (Fill true) or stroke colour from the operands, in the
    // current designation.
    void SetColorFromOperands(bool Fill);

    // ---- Paths and painting (ContentRunPaths.cpp) ---------------------------

    // Device bounds of the current path's points (the printer's first pass
    // and the layers of knock-out objects).
    double PathMinX = 0, PathMinY = 0, PathMaxX = 0, PathMaxY = 0;
    bool PathBoxEmpty = true;
    // What a plain device reproduces: normal blending, no soft mask, and on
    // each side painted an opaque colour that is no pattern.
    bool PlainPaint(bool Fill, bool Stroke) const;
    bool PlainImage(bool Stencil) const;
    // The device bounds of the unit square under the current matrix.
    void UnitSquareBounds(double& L, double& T, double& Rt, double& B) const;

    // The path operations as the device receives them, in user space.
    void StartPath();
    void MoveTo(double X, double Y);
    void LineTo(double X, double Y);
    void ClosePath();
    // A rectangle from (X0, Y0) to (X1, Y1), begun at (X0, Y0) and running
    // up first, closed.
    void RectanglePath(double X0, double Y0, double X1, double Y1);
    // A curve onto the device canvas only, mapped by the current matrix
    // (the canvas device's c and y, and shapes the renderer draws itself).
    void CanvasCurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3);
    // Maps a user-space point to the device; false (and the path marked
    // invalid) when it does not map to finite numbers.
    bool ToDevice(double X, double Y, double& DX, double& DY);
    void ApplyStrokeState();
    void ApplyFillState(TPDFFillMode Mode);
    // Before a stencil mask is drawn: the device gets the fill paint, so a
    // pattern fill reaches the stencil and a colour set since the last fill
    // replaces a pattern left there.
    void PrepareStencilPaint();
    // An opaque object of normal mode covers its shape the same way in a
    // knock-out group as anywhere: it needs no layer. Any other object of a
    // knock-out group takes a layer drawn on only within its device box
    // (L, T) … (Rt, B).
    bool BeginObjectBlend(double Alpha, double L, double T, double Rt, double B);
    // Text and shadings take a layer only as objects of a knock-out group.
    bool BeginKnockoutObjectBlend(double Alpha, double L, double T, double Rt, double B);
    // The object's own alpha is in the layer; only the device pixels
    // within the object's bounds (L, T) … (Rt, B) can have changed.
    void EndObjectBlend(double L, double T, double Rt, double B, double ObjectAlpha);
    void ApplyCairoBlendMode();
    // The renderer library also receives the blend mode and the pattern
    // (after the colour, which clears it), placed by the current matrix.
    void ApplyLibraryPaintState(bool Stroke);
    void Paint(TOp Op);
    // The canvas's painting of a path under a matrix that can be drawn
    // through, and of a shading's pattern over the clip.
    void PaintOnCanvas(TOp Op);
    void ShadingOnCanvas(std::string_view Name);
    void Clip(bool EvenOdd);
    void EndPath();
    void ExecutePath(TOp Op);

    // ---- Text (ContentRunText.cpp) ------------------------------------------

    void ShowTextOperands();
    void NextLine();
    void ExecuteText(TOp Op);

    // ---- Images and XObjects (ContentRunImages.cpp) -------------------------

    // Whether the inline image at Pos is a stencil mask.
    bool InlineStencil() const;
    // Skips the image data to the first EI that stands between white space
    // (or at the end), so the data is never scanned as operators.
    void SkipInlineImage();
    void ExecuteImage(TOp Op);

    // ---- Optional content (ContentRunMarked.cpp) ----------------------------

    // The renderer's states under the one visibility rule (the text
    // extractor follows the same one).
    TOptionalContentView OCView() const { return {R.FOCGStateList, R.OnFindObject}; }
    // Whether an XObject or soft-mask group with this stream dictionary is
    // drawn by its /OC entry (only an indirect reference to a group or
    // membership dictionary counts).
    bool StreamVisible(TPDFDictionary* Dict) { return OCView().StreamVisible(Dict, Visible); }
    bool ShowOf(const TPDFIndRef* Ref, bool Current, bool Last) {
        return OCView().ShowOf(Ref, Current, Last);
    }
    bool OCMDVisible(TPDFDictionary* OCMD) { return OCView().OCMDVisible(OCMD); }
    void BeginMarkedContent(std::string_view Tag, std::string_view Properties);
    void EndMarkedContent();

private:
    static bool PatternSpace(const std::string& CS) { return CS.rfind("Pattern", 0) == 0; }
    static std::string RGBText(TColor C);

    // What the device draws on (PageDevice's target), and whether the
    // renderer library draws.
    const TPDFCanvasTarget& FTarget;
    bool FThroughLibrary = false;

    void GrowPathBox(double X, double Y);
    void Progress(int32_t& Last);
};

}  // namespace velmo
