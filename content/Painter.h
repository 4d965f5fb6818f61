// The content writer: turns drawing calls into PDF content-stream operators
// for one content stream at a time. State that content needs (colours, line
// style, text state) is held as ready-made lines with a flag each and written
// only when an operation needs it and it changed since it was last written.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/barcodes/LinearBarcodes.h"
#include "core/Objects.h"
#include "core/StringList.h"
#include "document/CapturedPage.h"
#include "document/FontBase.h"
#include "document/PageServices.h"

namespace velmo {

class TPDFImage;

// One line of a text block: its words, whether a break string of the text
// ended it, and whether it is the first part of a word cut to fit.
struct TPDFLineFlags {
    int32_t WordCount = 0;
    bool ForcedBreak = false;
    bool WordBreak = false;
};
using TPDFTextBlockFlags = std::vector<TPDFLineFlags>;

// Fonts and layout of HTML-formatted text.
struct THTMLSettings {
    TPDFFontBase* NormalFont = nullptr;
    TPDFFontBase* BoldFont = nullptr;
    TPDFFontBase* ItalicFont = nullptr;
    TPDFFontBase* BoldItalicFont = nullptr;
    double Top = 0;
    double Left = 0;
    double Width = 0;
    double TextSpacing = 0;
    std::vector<TStringPair> EquivalentTags;  // S1 new tag, S2 the tag it stands for
};

// The page tree holds its painter through TPDFPainterBase, whose content
// buffer, change event, precision and parent this class uses as its own.
class TPDFPainter : public TPDFPainterBase {
public:
    explicit TPDFPainter(TObject* Parent);
    ~TPDFPainter() override = default;
    TPDFPainter(const TPDFPainter&) = delete;
    TPDFPainter& operator=(const TPDFPainter&) = delete;

    // ---- Fields ----
    std::string& FSourceStream = FContent;  // the content written so far
    TPDFFontBase* FSelFont = nullptr;
    double FTextSize = 0;
    TPDFAlignment FTextAlign = paLeft;
    int32_t FMetaTextAlign = 0;
    int32_t FFillMode = 1;
    int32_t FTextAngle = 0;
    double FTextSpacing = 0;
    TPDFUnderlineStyle FTextUnderline = usNone;
    TPDFHighlightStyle FTextHighlight = hsNone;
    double FTextWordSpacing = 0;
    double FTextCharSpacing = 0;
    double FTextScaling = 100;
    double FTextRise = 0;
    THTMLSettings FHTMLSettings;
    double FLastX = 0;
    double FLastY = 0;
    bool FUseKerning = false;
    bool FUpdating = false;
    double LastX = 0;
    double LastY = 0;
    TVelmoPDFStringList Path;
    bool RipePath = false;
    int32_t LineCap = 0;
    int32_t LineJoin = 0;
    double LineWidth = 1;
    double MiterLimit = 10;
    std::string FontLine;
    std::string FontColorLine;
    std::string FillColorLine;
    // The host chose the fill colour through the library interface since
    // this painter last started afresh (Clear: a page or content stream
    // selected), so symbols drawn now keep it instead of the black default.
    bool FillSet = false;
    std::string LineColorLine;
    std::string LineWidthLine;
    std::string LineDashLine;
    std::string FontScalingLine;
    std::string FontRiseLine;
    std::string FontSpacingLine;
    std::string HighlightColorLine;
    std::string UnderlineColorLine;
    std::string UnderlineCustomDash;
    double UnderlineDashOn = 0;
    double UnderlineDashOff = 0;
    double FUnderlineWidth = 0;
    double FUnderlineDistance = 0;
    int32_t TextMode = 0;
    bool TextModeChanged = true, FontChanged = true, FontColorChanged = true,
         FillColorChanged = true, LineColorChanged = true, LineWidthChanged = true,
         LineDashChanged = true, FontScalingChanged = true, FontRiseChanged = true,
         FontSpacingChanged = true, TextAlignChanged = true;
    std::string HexColorLine;

    // ---- Properties ----
    std::string Source() { return GetSource(); }
    void SetOnChange(TNotifyEvent Value) { OnChange = std::move(Value); }
    TObject* Parent() const { return FParent; }
    TPDFFontBase* SelFont() const override { return FSelFont; }
    const std::string& FillColor() const override { return FillColorLine; }
    // For the free-text annotation builder.
    const std::string& LineWidthOperators() const override { return LineWidthLine; }
    const std::string& TextColorHex() const override { return HexColorLine; }
    const std::string& LineColor() const override { return LineColorLine; }
    const std::string& TextColor() const override { return FontColorLine; }
    const std::string& TheLineWidthLine() const { return LineWidthLine; }
    const std::string& LineDash() const override { return LineDashLine; }
    const std::string& HighlightColor() const override { return HighlightColorLine; }
    const std::string& UnderlineColor() const override { return UnderlineColorLine; }
    const std::string& TextUnderlineCustomDash() const override { return UnderlineCustomDash; }
    TPDFAlignment TextAlign() const override { return FTextAlign; }
    void SetTextAlign(TPDFAlignment Value) override { FTextAlign = Value; }
    int32_t MetaTextAlign() const { return FMetaTextAlign; }
    void SetMetaTextAlign(int32_t Value) { FMetaTextAlign = Value; }
    int32_t FillMode() const { return FFillMode; }
    void SetFillMode(int32_t Value) { FFillMode = Value; }
    int32_t TextAngle() const { return FTextAngle; }
    void SetTextAngle(int32_t Value) { FTextAngle = Value; }
    double TextSize() const override { return FTextSize; }
    void SetTextSize(double Value) { FTextSize = Value; }
    TPDFHighlightStyle TextHighlight() const override { return FTextHighlight; }
    void SetTextHighlight(TPDFHighlightStyle Value) override { FTextHighlight = Value; }
    TPDFUnderlineStyle TextUnderline() const override { return FTextUnderline; }
    void SetTextUnderline(TPDFUnderlineStyle Value) override { FTextUnderline = Value; }
    bool UseKerning() const override { return FUseKerning; }
    void SetUseKerning(bool Value) override { FUseKerning = Value; }
    void SetParent(TObject* Value) { FParent = Value; }
    double TextCharSpacing() const override { return FTextCharSpacing; }
    double TextWordSpacing() const override { return FTextWordSpacing; }
    double TextScaling() const override { return FTextScaling; }
    double TextRise() const override { return FTextRise; }
    double TextSpacing() const override { return FTextSpacing; }
    double TextUnderlineDashOn() const override { return UnderlineDashOn; }
    double TextUnderlineDashOff() const override { return UnderlineDashOff; }
    double UnderlineWidth() const override { return FUnderlineWidth; }
    double UnderlineDistance() const override { return FUnderlineDistance; }

    // ---- Core ----
    // Appends S and then, when C is not 0, the byte C; nothing at all when S
    // is empty.
    void Add(std::string_view S, char C);
    void AddNumber(double Value);
    std::string NumberText(double Value) const;
    // The content with a line feed appended unless it already ends in one.
    std::string GetSource() const override;
    // Replaces the content; a non-empty S not ending in a space gets one.
    void SetSource(std::string_view S) override;
    void Clear() override;
    void Reset();
    void ChangeAll();
    void Changed();
    void BeginUpdate();
    void EndUpdate();
    void SaveState() override;
    void LoadState() override;
    void SetGS(std::string_view GSName) override;
    void Scale(double AScale);
    void Rotate(double XOffset, double YOffset, double Angle) override;

    // ---- Paths ----
    void StartPath(double StartX, double StartY);
    void MovePath(double StartX, double StartY);
    void AddLineToPath(double EndX, double EndY);
    void AddCurveToPath(double CtAX, double CtAY, double CtBX, double CtBY, double EndX,
                        double EndY);
    void AddArcToPath(double CenterX, double CenterY, double TotalAngle);
    void AddBoxToPath(double Left, double Top, double Width, double Height);
    void ClosePath();
    void AbortPath();
    void DrawPath(bool Fill, bool Outline);
    void DrawPathEvenOdd(bool Fill, bool Outline);
    void SetClippingPath();
    void SetClippingPathEvenOdd();

    // ---- Shapes ----
    void DrawLine(double StartX, double StartY, double EndX, double EndY);
    void Rectangle(double Left, double Top, double Width, double Height, bool Fill,
                   bool Outline) override;
    void RotatedRectangle(double Left, double Bottom, double Width, double Height, double Angle,
                          bool Fill, bool Outline);
    void RoundedRectangle(double Left, double Top, double Width, double Height, double Radius,
                          bool Fill, bool Outline);
    void RoundedRect(double Left, double Top, double Width, double Height, double Radius1,
                     double Radius2, bool Fill, bool Outline);
    void RoundedRotatedRectangle(double Left, double Bottom, double Width, double Height,
                                 double Radius, double Angle, bool Fill, bool Outline);
    void Circle(double XPos, double YPos, double Radius, bool Fill, bool Outline);
    void Ellipse(double XPos, double YPos, double Width, double Height, bool Fill, bool Outline);
    void Arc(double XPos, double YPos, double Radius, double StartAngle, double EndAngle, bool Pie,
             bool Fill, bool Outline, bool Close);
    void EllipticArc(double XPos, double YPos, double Width, double Height, double StartAngle,
                     double EndAngle, bool Pie, bool Fill, bool Outline, bool Close);

    // ---- Colours and line styles ----
    void SetFillColor(double Red, double Green, double Blue);
    void SetFillColor(double C, double M, double Y, double K);
    void SetFillColor(std::string_view AFillColor);
    void SetFillColor(std::string_view CS, double Tint);
    void SetLineColor(double Red, double Green, double Blue);
    void SetLineColor(double C, double M, double Y, double K);
    void SetLineColor(std::string_view ALineColor) override;
    void SetLineColor(std::string_view CS, double Tint);
    void SetFillShader(std::string_view CS);
    void SetLineShader(std::string_view CS);
    void SetTextShader(std::string_view CS);
    void SetFillPattern(std::string_view CS);
    void SetLineWidth(double Width) override;
    void SetLineCap(int32_t ALineCap);
    void SetLineJoin(int32_t ALineJoin);
    void SetMiterLimit(double NewMiterLimit);
    void SetLineDash(double DashOn, double DashOff);
    void SetLineDash(std::string_view ALineDash) override;
    bool SetLineDashEx(std::string_view DashValues);
    void SetCustomLineDash(std::string_view DashArray);
    double GetLineWidth() const override { return LineWidth; }
    int32_t LineWidthThou() const;
    void HideLineProperties();

    // ---- Text state ----
    // Makes Font the font of the following text at Size points (a size not
    // above 0 becomes 1); a nil font changes nothing.
    void SelectFont(TPDFFontBase* Font, double Size) override;
    // The selected font's own integers: 1 ascent, 2 descent, 3 internal
    // leading, 4 external leading, 5 ascent + |descent| - internal leading,
    // 6 average width; 0 for other types and without a font.
    int32_t GetTextMetrics(int32_t MetricType) const;

    // ---- Text state setters (write nothing) ----
    void SetTextColor(double Red, double Green, double Blue);
    void SetTextColor(double C, double M, double Y, double K);
    void SetTextColor(std::string_view FontColor) override;
    void SetTextColor(std::string_view CS, double Tint);
    void SetHighlightColor(double Red, double Green, double Blue);
    void SetHighlightColor(double C, double M, double Y, double K);
    void SetHighlightColor(std::string_view NewColor) override;
    void SetHighlightColor(std::string_view CS, double Tint);
    void SetUnderlineColor(double Red, double Green, double Blue);
    void SetUnderlineColor(double C, double M, double Y, double K);
    void SetUnderlineColor(std::string_view NewColor) override;
    void SetUnderlineColor(std::string_view CS, double Tint);
    // Modes outside 0..7 become 0.
    void SetTextMode(int32_t Mode) override;
    int32_t GetTextMode() const override { return TextMode; }
    void SetTextSpacing(double Spacing) override { FTextSpacing = Spacing; }
    void SetTextWordSpacing(double WordSpacing) override;
    void SetTextCharSpacing(double CharSpacing) override;
    void SetTextScaling(double Scaling) override;
    void SetTextRise(double Rise) override;
    void SetUnderlineDash(double DashOn, double DashOff) override;
    void SetUnderlineCustomDash(std::string_view DashPattern, double DashPhase);
    void SetUnderlineCustomDashFull(std::string_view DashPattern) override;
    void SetUnderlineWidth(double NewWidth) override { FUnderlineWidth = NewWidth; }
    void SetUnderlineDistance(double NewDistance) override { FUnderlineDistance = NewDistance; }
    void ClearTextFormatting();

    // ---- Text measurement (user-space units; 0 without a font) ----
    // Advance of character codes given as bytes (two per code, high byte
    // first, for a CJK font), spacing included.
    double TextWidth(std::string_view Text) const;
    double WideTextWidth(std::u16string_view Text) const;
    // The advance of a run as DrawText and DrawWideText write it: the width
    // above less the kerning those runs apply when kerning is on.
    double RunWidth(std::string_view Text) const;
    double WideRunWidth(std::u16string_view Text) const;
    double TextAscent() const override;
    double TextDescent() const override;
    double TextAscentTM() const;
    double TextDescentTM() const;
    double TextHeight() const;
    // 1 left, 2 top, 3 right, 4 bottom of the font box; 0 for other edges.
    double TextBound(int32_t Edge) const;
    static int32_t CountCodeSpaces(std::string_view Text);
    static int32_t CountWideWords(std::u16string_view Text);
    static int32_t CountWords(std::string_view Text);

    // ---- Single-line text ----
    void DrawText(double XPos, double YPos, std::string_view Text);
    void DrawWideText(double XPos, double YPos, std::u16string_view Text);
    // Continues at the end of the last run, left-aligned.
    void AppendText(std::u16string_view Text);
    void AppendSpace(double Space) { FLastX += Space; }

    // ---- Multi-line and wrapped text ----
    // Lines split at Delimiter, first baseline at YPos; Width serves the
    // justified alignments. Flags, when given, is lengthened to the lines.
    void DrawMultiLineWideText(double XPos, double YPos, std::u16string_view Delimiter,
                               std::u16string_view Text, double Width);
    void DrawMultiLineWideText(double XPos, double YPos, std::u16string_view Delimiter,
                               std::u16string_view Text, TPDFTextBlockFlags& Flags, double Width);
    void DrawMultiLineText(double XPos, double YPos, std::string_view Delimiter,
                           std::string_view Text, double Width);
    void DrawMultiLineText(double XPos, double YPos, std::string_view Delimiter,
                           std::string_view Text, TPDFTextBlockFlags& Flags, double Width);
    // The lines in a Width x Height box placed by a matrix; nothing for a
    // box without area.
    void DrawMultiLineWideTextMatrix(double Width, double Height, std::u16string_view Delimiter,
                                     std::u16string_view Text, double eM11, double eM12,
                                     double eM21, double eM22, double eDx, double eDy);
    // Text wrapped to the column from XPos to XPos + Width.
    void DrawWrappedWideText(double XPos, double YPos, double Width, std::u16string_view Text,
                             std::u16string_view BreakString) override;
    void DrawWrappedText(double XPos, double YPos, double Width, std::string_view Text,
                         std::string_view BreakString);
    std::u16string GetWrappedWideText(double Width, std::u16string_view Text,
                                      std::u16string_view Delimiter,
                                      std::u16string_view BreakString);
    std::u16string GetWrappedWideText(double Width, std::u16string_view Text,
                                      std::u16string_view Delimiter,
                                      std::u16string_view BreakString, TPDFTextBlockFlags& Flags);
    std::u16string GetWrappedWideTextBreakString(double Width, std::u16string_view Text,
                                                 std::u16string_view Delimiter,
                                                 std::u16string_view BreakString);
    double GetWrappedWideTextHeight(double Width, std::u16string_view Text,
                                    std::u16string_view BreakString);
    double GetWrappedWideTextHeight(double Width, std::u16string_view Text,
                                    std::u16string_view BreakString, TPDFTextBlockFlags& Flags);
    int32_t GetWrappedWideTextLineCount(double Width, std::u16string_view Text,
                                        std::u16string_view BreakString);
    std::string GetWrappedText(double Width, std::string_view Text, std::string_view Delimiter,
                               std::string_view BreakString);
    std::string GetWrappedTextBreakString(double Width, std::string_view Text,
                                          std::string_view Delimiter,
                                          std::string_view BreakString);
    double GetWrappedTextHeight(double Width, std::string_view Text, std::string_view BreakString);
    int32_t GetWrappedTextLineCount(double Width, std::string_view Text,
                                    std::string_view BreakString);
    // The line breakers: lines of Text no wider than Width where words allow.
    void BreakWideText(std::u16string_view Text, std::vector<std::u16string>& Lines,
                       TPDFTextBlockFlags& Flags, std::u16string_view BreakString,
                       double Width) const;
    void BreakText(std::string_view Text, std::vector<std::string>& Lines,
                   TPDFTextBlockFlags& Flags, std::string_view BreakString, double Width) const;

    // ---- Text boxes; rotated, arc and spaced text ----
    // A box spans x from Left to Left + Width and y from Top - Height to Top.
    // Options: 0 the lines that fit, centred vertically; 1 at the top; 2 at
    // the bottom; 3, 4, 5 the first line only, placed as 0, 1, 2; 6 and
    // above the first line centred; below 0 as 0. The result is the number
    // of lines kept; nothing is drawn (result 0) without a font or for a box
    // whose numbers are not finite.
    int32_t DrawWideTextBox(double Left, double Top, double Width, double Height,
                            std::u16string_view Text, int32_t Options,
                            std::u16string_view BreakString);
    int32_t DrawTextBox(double Left, double Top, double Width, double Height, std::string_view Text,
                        int32_t Options, std::string_view BreakString);
    // Draws the box at the size the text fits in and selects the current
    // size again. Options read in layers: 1000 and above lets the size grow
    // above the current one; then, modulo 1000, 100 and above forbids cut
    // words; then, modulo 100, above 2 fits one line (the placement is the
    // value minus 3); then the placement 0, 1 or 2.
    void FitWideTextBox(double Left, double Top, double Width, double Height,
                        std::u16string_view Text, int32_t Options, std::u16string_view BreakString);
    // The byte form: reads only the no-cut layer and the single line, and
    // never grows the size.
    void FitTextBox(double Left, double Top, double Width, double Height, std::string_view Text,
                    int32_t Options, std::string_view BreakString);
    // A Width x Height box placed by a matrix that maps the unit square;
    // nothing (result 0) for a box without area or numbers that are not
    // finite.
    int32_t DrawWideTextBoxMatrix(double Width, double Height, std::u16string_view Text,
                                  int32_t Options, std::u16string_view BreakString, double eM11,
                                  double eM12, double eM21, double eM22, double eDx, double eDy);
    // Boxes turned by Angle degrees counter-clockwise about (Left, Top),
    // written with 8 decimals.
    int32_t DrawRotatedWideTextBox(double Left, double Top, double Width, double Height,
                                   double Angle, std::u16string_view Text, int32_t Options,
                                   std::u16string_view BreakString);
    // With a frame behind the text: Border 1 a rectangle, 2 a rounded
    // rectangle of radius Radius, other values none.
    int32_t DrawRotatedWideTextBoxEx(double Left, double Top, double Width, double Height,
                                     double Angle, std::u16string_view Text, int32_t Options,
                                     std::u16string_view BreakString, int32_t Border,
                                     int32_t Radius, bool Fill, bool Outline);
    int32_t DrawRotatedTextBox(double Left, double Top, double Width, double Height, double Angle,
                               std::string_view Text, int32_t Options,
                               std::string_view BreakString);
    void FitRotatedWideTextBox(double Left, double Top, double Width, double Height, double Angle,
                               std::u16string_view Text, int32_t Options,
                               std::u16string_view BreakString);
    void FitRotatedTextBox(double Left, double Top, double Width, double Height, double Angle,
                           std::string_view Text, int32_t Options, std::string_view BreakString);
    // One character per cell of Blocks equal cells, centred and shrunk to
    // fit; with paRight the text fills the last cells. Comb always fills the
    // first cells, one character code (a byte, or two for a CJK font) each.
    void WideComb(double Left, double Top, double Width, double Height, std::u16string_view Text,
                  int32_t Blocks);
    void Comb(double Left, double Top, double Width, double Height, std::string_view Text,
              int32_t Blocks);
    // A run, or a block of lines never justified, turned by Angle degrees
    // counter-clockwise about its start point, written with 8 decimals and
    // undone afterwards by the inverse "cm" lines.
    void DrawRotatedWideText(double XPos, double YPos, double Angle, std::u16string_view Text);
    void DrawRotatedText(double XPos, double YPos, double Angle, std::string_view Text);
    void DrawRotatedMultiLineWideText(double XPos, double YPos, double Angle,
                                      std::u16string_view Delimiter, std::u16string_view Text);
    // Characters along the circle of centre (XPos, YPos), starting at Angle
    // degrees clockwise from the top; Options 1 runs counter-clockwise,
    // upright around the bottom. A radius of 0 draws nothing.
    void DrawWideTextArc(double XPos, double YPos, double Radius, double Angle,
                         std::u16string_view Text, int32_t Options);
    void DrawTextArc(double XPos, double YPos, double Radius, double Angle, std::string_view Text,
                     int32_t Options);
    // Each character placed at the advance of the one before it, the run
    // turned by Angle tenths of a degree about (X, Y). Characters beyond the
    // advances given take their own widths; with no advances the text is
    // one run.
    void DrawSpacedText(double X, double Y, double Angle, std::u16string_view Text,
                        std::span<const double> Advances);

    // ---- State string ----
    // The text and graphics state as 28 tab-terminated fields; the font is
    // named by its serial in the registry of live fonts.
    std::string GetState() const override;
    // Restores a state string; raises EConvertError, changing nothing, when
    // the font field is not hexadecimal or names no live font.
    void SetState(std::string_view NewState) override;

    // ---- HTML text settings: stored for the HTML text writer ----
    void SetHTMLNormalFont(TPDFFontBase* Font) override { FHTMLSettings.NormalFont = Font; }
    void SetHTMLBoldFont(TPDFFontBase* Font) override { FHTMLSettings.BoldFont = Font; }
    void SetHTMLItalicFont(TPDFFontBase* Font) override { FHTMLSettings.ItalicFont = Font; }
    void SetHTMLBoldItalicFont(TPDFFontBase* Font) override {
        FHTMLSettings.BoldItalicFont = Font;
    }
    void SetHTMLTagEquivalent(std::string_view NewTag, std::string_view ExistingTag) override;

    // ---- HTML text (HTMLLayout.cpp) ----
    // The markup laid out in lines from (Left, Top) over Width with the HTML
    // fonts; without a height limit every character is drawn.
    void DrawHTMLText(double Left, double Top, double Width, std::u16string_view HTMLText);
    // The same inside a box of Height; returns the continuation text (a state
    // block and the unrendered rest), empty when everything fitted.
    std::u16string DrawHTMLTextBox(double Left, double Top, double Width, double Height,
                                   std::u16string_view HTMLText);
    // Measuring: laid out from (0, 0) without drawing.
    double GetHTMLTextHeight(double Width, std::u16string_view HTMLText);
    double GetHTMLLimitedTextHeight(double Width, double Height, std::u16string_view HTMLText);
    double GetHTMLTextHeightWithDescent(double Width, std::u16string_view HTMLText);
    double GetHTMLTextWidth(double MaxWidth, std::u16string_view HTMLText);
    int32_t GetHTMLTextLineCount(double Width, std::u16string_view HTMLText);
    // Drawn in coordinates placed by the matrix; returns 0.
    int32_t DrawHTMLTextMatrix(double Width, std::u16string_view HTMLText, double eM11,
                               double eM12, double eM21, double eM22, double eDx, double eDy);
    // A Width x Height box mapped onto the unit square the matrix places.
    std::u16string DrawHTMLTextBoxMatrix(double Width, double Height,
                                         std::u16string_view HTMLText, double eM11, double eM12,
                                         double eM21, double eM22, double eDx, double eDy);

    // ---- Barcodes (PainterBarcodes.cpp) ----
    // Each symbol is written in one piece: its rectangles, one fill and,
    // where a transform is used, inside "q" ... "Q".

    // A linear symbol (kinds 1 to 5: Code 39, EAN-13, Code 128, POSTNET,
    // Interleaved 2 of 5) in the box whose upper-left corner is (Left, Top).
    // Options: EAN-13 1 to 3 long guard bars, 2 and 3 the digits under the
    // symbol (none without a font), 3 the right quiet-zone mark;
    // Interleaved 2 of 5 2 and 3 bearer bars. False, with nothing written,
    // for a kind outside 1 to 5 or a text the encoder refuses.
    bool DrawBarcode(double Left, double Top, double Width, double Height, std::string_view Text,
                     int32_t Barcode, int32_t Options, TBarcodeRotation Rotate,
                     bool BarWidthReduction);
    // A PDF417 symbol with its top left corner at (Left, Top); Options 0 to 3
    // turn it (others draw upright). False, with nothing drawn, when the
    // text does not fit a symbol.
    bool DrawPDF417Symbol(double Left, double Top, std::u16string_view Text, int32_t Options,
                          int32_t FixedRows, int32_t FixedColumns, int32_t ErrorLevel,
                          double ModuleSize, double HeightWidthRatio);
    // A Data Matrix symbol on a white background with its quiet zone.
    // Encoding is not used. False, with nothing drawn, when the data does
    // not fit the size asked for (or any size).
    bool DrawDataMatrixSymbol(double Left, double Top, double ModuleSize, std::string_view Text,
                              int32_t Encoding, int32_t SymbolSize, int32_t Options);
    // A QR symbol SymbolSize square on a white background of its own size.
    // False, with nothing drawn, when no symbol could be built.
    bool DrawQRCode(double Left, double Top, double SymbolSize, std::u16string_view Text,
                    int32_t EncodeOptions, int32_t DrawOptions);
    // The four-state postal symbol; 1 when drawn, 0 (nothing written) when
    // the data is refused. Options and BarWidthReduction have no effect.
    int32_t DrawIntelligentMailBarcode(double Left, double Top, double BarWidth,
                                       double FullBarHeight, double TrackerHeight,
                                       double SpaceWidth, std::u16string_view BarcodeData,
                                       int32_t Options, TBarcodeRotation Rotate,
                                       bool BarWidthReduction);

    // ---- Images and forms ----
    void DrawImage(TPDFImage* Image, double Left, double Top, double Width, double Height);
    void DrawImageMatrix(TPDFImage* Image, double eM11, double eM12, double eM21, double eM22,
                         double eDx, double eDy);
    void DrawRotatedImage(TPDFImage* Image, double Left, double Bottom, double Width,
                          double Height, double Angle);
    void DrawShearedImage(TPDFImage* Image, double Left, double Top, double Width, double Height,
                          double ShearX, double ShearY);
    void DrawXObject(TPDFCapturedPage* CP, double Left, double Top, double Width, double Height);
    // XOffset and YOffset: the left and bottom of the form's box, so that a
    // form cut from a box off the origin lands where its box is placed.
    void DrawXObjectAngle(std::string_view XObjectRef, double Left, double Bottom, double Width,
                          double Height, double OriginalWidth, double OriginalHeight,
                          double Angle, double XOffset = 0, double YOffset = 0);
    void DrawXObjectMatrix(std::string_view XObjectRef, double eM11, double eM12, double eM21,
                           double eM22, double eDx, double eDy, double OriginalWidth,
                           double OriginalHeight, double XOffset = 0, double YOffset = 0);
    void DrawPSXObject(std::string_view PSName);

private:
    // Appends Line and a line feed to Out when Flag is set and Line is not
    // empty, then clears Flag.
    static void TakeLine(std::string& Out, const std::string& Line, bool& Flag);
    // The flagged graphics lines in the order line colour, fill colour, line
    // width, line dash; clears the four flags.
    void TakeGraphicsLines(std::string& Out);
    void BuildWidthLine();
    // Line colour, fill colour and width always, the dash when flagged.
    void TakeRoundedLines(std::string& Out);
    // The rounded rectangle with lower-left corner (Left, Bottom), corner
    // radii rx and ry, rotated by Angle degrees about that corner.
    void RoundedPath(double Left, double Bottom, double Width, double Height, double rx, double ry,
                     double Angle, bool Fill, bool Outline);
    void ArcSegment(double CX, double CY, double X1, double Y1, double X4, double Y4,
                    double YScale);
    // An arc from angle Start over Sweep degrees in segments of at most 90,
    // Offset giving the point of an angle relative to (CX, CY); painted.
    using TArcOffset = std::function<void(double Angle, double& X, double& Y)>;
    void SweepArc(double CX, double CY, const TArcOffset& Offset, double Start, double Sweep,
                  double YScale, bool Pie, bool Fill, bool Outline, bool Close);
    std::string RotationText(double Angle, double X, double Y) const;
    // "q" and, for a stencil mask, the pending fill colour line.
    std::string ImagePrologue(TPDFImage* Image) const;
    void WritePath(std::string& Out);
    void PaintPath(bool Fill, bool Outline, bool EvenOdd);
    // Writes Text in one piece, then Changed.
    void Emit(const std::string& Text);
    // "q", the fill colour and the transform that turns a symbol by Angle
    // degrees about (X, Y).
    void BarcodeFrame(double Angle, double X, double Y);
    // X, Y, W, H and "re" on a line of their own.
    void AddRect(double X, double Y, double W, double H);
    // A white rectangle from (X, Y) of W by H.
    void WhiteBackground(double X, double Y, double W, double H);

    // ---- Text runs ----
    // S with the bytes a literal string must escape escaped.
    static std::string EscapeLiteral(std::string_view S);
    // The line "(" S escaped ")" Suffix.
    void AddLiteral(std::string_view S, std::string_view Suffix);
    // Opens a text object, or reopens the one just closed when nothing was
    // written after its "ET".
    void BeginText();
    // The pending text-state lines, then BeginText. SpacingBeforeRise gives
    // the order of the multi-line operations.
    void TextPreamble(bool SpacingBeforeRise);
    // The pending text-state lines of the preamble, without BeginText.
    void TextStateLines(bool SpacingBeforeRise);
    void EndText();
    void HighlightBox(double X, double Y, double W);
    void UnderlineStrokes(double X, double Y, double W);
    // The run's text operators for codes Codes of the characters Text (Text
    // empty for a byte run), kerned when the font and setting ask for it.
    void WriteRunText(std::string_view Codes, std::u16string_view Text, bool Wide);
    // Wide text cut into runs of one font each: the selected font, or the
    // font it hands the characters its own codes cannot reach (in a page's
    // content only, where another font can be named in the resources). One
    // run of the selected font when nothing is handed on.
    struct TFontRun {
        TPDFFontBase* Font;
        std::u16string_view Text;
    };
    std::vector<TFontRun> FontRuns(std::u16string_view Text) const;
    // Writes each run's codes with Suffix ("Tj"), selecting each run's font
    // with Tf inside the text object and the selected font again after the
    // last, and names the fonts in the page's resources.
    void WriteFontRuns(const std::vector<TFontRun>& Runs, std::string_view Suffix);
    // "Tf" of Font at the text size, within a text object.
    void SwitchRunFont(TPDFFontBase* Font);
    // Names the fonts of Runs other than the selected one in the page's
    // resources (after their codes were written, which makes their objects).
    void UseRunFonts(const std::vector<TFontRun>& Runs);
    // The kerning (thousandths of the size) a wide run written by
    // WriteRunText applies; 0 when it applies none.
    int64_t WideRunKerning(std::u16string_view Text) const;
    int64_t ByteRunKerning(std::string_view Codes) const;
    // A block of lines (UTF-16, or bytes of codes when Wide is False).
    struct TBlock;
    void DrawBlock(const TBlock& Block);

    // ---- Boxes and turned text ----
    // How many of Count lines of height WrappedHeight a box of Height keeps.
    size_t BoxKeptLines(size_t Count, double WrappedHeight, double Height, bool Single) const;
    // The first baseline of a block of height BlockHeight placed in a box.
    double BoxBaseline(double Top, double Height, double BlockHeight, int32_t Placement) const;
    // The block's anchor in a box for the alignment.
    double BoxAnchor(double Left, double Width) const;
    // Runs Body in coordinates moved to (Left, Top) and then turned by
    // Angle degrees, with 8 decimals; moves and turns back also when Body
    // raises.
    template <class TBody>
    void Turned(double Left, double Top, double Angle, TBody Body);
    // The same with the move and the turn in one "cm" line.
    template <class TBody>
    void TurnedAt(double XPos, double YPos, double Angle, TBody Body);
};

// The paint operator for the four combinations of fill and outline.
std::string_view PaintOperator(bool Fill, bool Outline, bool EvenOdd);

}  // namespace velmo
