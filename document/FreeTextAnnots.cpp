// Free-text annotations of the selected page: the text box drawn with the
// page painter's text state by a scratch painter of its own.
#include <vector>

#include "core/StringHelpers.h"
#include "document/AnnotBuild.h"
#include "document/FontBase.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

// The blank-separated fields of an operator line ("0.5 g", "1 0 0 rg").
std::vector<std::string_view> OperatorFields(std::string_view Line) {
    std::vector<std::string_view> Fields;
    size_t I = 0;
    while (I < Line.size()) {
        while (I < Line.size() && Line[I] == ' ') ++I;
        const size_t Start = I;
        while (I < Line.size() && Line[I] != ' ') ++I;
        if (I > Start) Fields.push_back(Line.substr(Start, I - Start));
    }
    return Fields;
}

// The components of a gray, RGB or CMYK fill operator line ("0.5 g",
// "1 0 0 rg", "0 0 0 1 k"); nothing for any other line, such as a colour
// space's "/CS0 cs 1 scn", whose fields are no components.
std::vector<std::string_view> ColorComponents(std::string_view FillLine) {
    std::vector<std::string_view> F = OperatorFields(FillLine);
    const std::string_view Op = F.empty() ? std::string_view() : F.back();
    if (!((F.size() == 2 && Op == "g") || (F.size() == 4 && Op == "rg") ||
          (F.size() == 5 && Op == "k")))
        return {};
    F.pop_back();
    return F;
}

// The stroking form of a gray, RGB or CMYK fill operator line; empty for
// any other line.
std::string StrokingColor(std::string_view FillLine) {
    const std::vector<std::string_view> F = ColorComponents(FillLine);
    const char* Op = F.size() == 1 ? "G" : F.size() == 3 ? "RG" : F.size() == 4 ? "K" : nullptr;
    if (!Op) return {};
    std::string Line;
    for (std::string_view C : F) (Line += C) += ' ';
    return Line + Op;
}

TPDFDictionary* FreeTextForm(TPDFStructure& S, TPDFStream* Form, double W, double H,
                             bool Group) {
    TPDFDictionary* D = Form->Dictionary();
    D->Add("BBox", S.NewDoubleArray({0, 0, W, H}));
    D->Add("FormType", S.NewNumeric(1));
    if (Group) D->Add("Group", S.Decode("<< /S /Transparency >>"));
    D->Add("Matrix", S.NewIntArray({1, 0, 0, 1, 0, 0}));
    D->Add("Subtype", S.NewCommonName("Form"));
    D->Add("Type", S.NewCommonName("XObject"));
    return D;
}

// << /ProcSet [...] /Font << /Helv ... /<selected font> ... >> >>: the
// fonts the text and /DA name.
TPDFDictionary* FreeTextFontResources(TPDFStructure& S, std::string_view ProcSet,
                                      TPDFIndRef* HelvRef, TPDFFontBase* Font) {
    TPDFDictionary* Fonts = S.NewDictionary();
    Fonts->Add("Helv", HelvRef);
    if (Font && Font->FIndRef && !Font->FName.empty() && Font->FName != "Helv")
        Fonts->Add(Font->FName, S.NewIndirectRef(Font->FIndRef->ObjNum, Font->FIndRef->GenNum));
    TPDFDictionary* Res = S.NewDictionary();
    Res->Add("ProcSet", S.Decode(ProcSet));
    Res->Add("Font", Fonts);
    return Res;
}

TPDFIndRef* RegisterHelvetica(TPDFStructure& S) {
    return RegisterAnnotObj(S, S.Decode("<< /BaseFont /Helvetica /Name /Helv /Encoding "
                                        "/WinAnsiEncoding /Subtype /Type1 /Type /Font >>"));
}

void BuildFreeText(TPDFPageTree& Tree, double X, double Y, double W, double H,
                   std::u16string_view Text, int32_t Options, int32_t Angle,
                   const int32_t* Transparency) {
    TPDFArray* Annots = AnnotsArrayOf(Tree);
    if (!Annots) return;
    TPDFStructure& S = *Tree.FStructure;
    std::unique_ptr<TPDFPainterBase> NoPainter;
    TPDFPainterBase* P = Tree.Painter();
    if (!P) P = (NoPainter = std::make_unique<TPDFPainterBase>(nullptr)).get();

    TPDFFontBase* Font = P->SelFont();
    double TextSize = P->TextSize();
    // Without a selected font the box names Helvetica, whose dictionary the
    // appearance carries.
    const std::string FontName = Font && !Font->FName.empty() ? Font->FName : "Helv";
    if (!Font && !(TextSize > 0)) TextSize = 12;
    const double BorderW = Options == 0 || Options == 2 ? P->GetLineWidth() : 0;
    const double BW = BorderW == 0 ? 2 : BorderW;

    // ---- The appearance content ----
    std::unique_ptr<TPDFPainterBase> Scratch = NewPagePainter(Tree.FServices, nullptr);
    Scratch->PDFPrecNum = P->PDFPrecNum;
    Scratch->SetState(P->GetState());
    if (std::string Stroke = StrokingColor(P->TextColor()); !Stroke.empty())
        Scratch->SetLineColor(Stroke);
    const bool Swap = (Angle / 90) % 2 != 0;
    const double DrawW = Swap ? H : W, DrawH = Swap ? W : H;
    Scratch->SaveState();
    switch (Angle) {
        case 90: Scratch->Rotate(W, 0, 90); break;
        case 180: Scratch->Rotate(W, H, 180); break;
        case 270: Scratch->Rotate(0, H, 270); break;
        default: break;
    }
    const double LineH = Scratch->TextAscent() + Scratch->TextDescent() + 2;
    if (Font) Scratch->DrawWrappedWideText(2 * BW, DrawH - 2 * BW - LineH, DrawW - 4 * BW, Text,
                                           u"\r\n");
    Scratch->LoadState();
    const std::string TextPart = Scratch->GetSource();
    Scratch->SetSource({});
    std::string BoxPart = P->FillColor() + "\n" + P->LineColor() + "\n" +
                          P->LineWidthOperators() + "\n";
    if (Options == 1 || Options == 2) {
        // The outline in the line colour, not the text colour the text took.
        Scratch->SetLineColor(P->LineColor());
        Scratch->Rectangle(BW / 2, H - BW / 2, W - BW, H - BW, true, Options == 2);
        BoxPart += Scratch->GetSource();
    }
    const std::string DA = P->LineColor() + " " + P->TextColor() + " 0 Tc 0 Tw 0 TL /" +
                           FontName + " " + FormatNumber(TextSize, 2) + " Tf";
    std::string Content = "/Tx BMC q " + BoxPart + DA + " " + TextPart + " Q EMC";

    // ---- The annotation ----
    TPDFDictionary* Annot = S.NewDictionary();
    Annot->Add("Type", S.NewCommonName("Annot"));
    Annot->Add("Subtype", S.NewCommonName("FreeText"));
    Annot->Add("Subj", S.NewName("Text Box"));
    Annot->Add("F", S.NewNumeric(4));
    Annot->Add("Rotate", S.NewNumeric(Angle));
    double Opacity = 1;
    if (Transparency) {
        const int32_t T = *Transparency < 0 ? 0 : *Transparency > 100 ? 100 : *Transparency;
        Opacity = (100 - T) / 100.0;
        Annot->Add("CA", S.NewNumeric(Opacity));
    }
    Annot->Add("Rect", S.NewDoubleArray({X, Y - H, X + W, Y}));
    Annot->Add("CreationDate", S.NewString(NowAsPDFDate(), smLiteral));
    if (const std::vector<std::string_view> Fill = ColorComponents(P->FillColor()); !Fill.empty()) {
        TPDFArray* C = S.NewArray();
        for (std::string_view V : Fill) C->Add(S.NewNumeric(ParseNumber(V)));
        Annot->Add("C", C);
    }
    TPDFDictionary* BS = S.NewDictionary();
    const std::string& Dash = P->LineDash();
    const size_t Open = Dash.find('['), Close = Dash.find(']');
    const std::string Pattern = Open != std::string::npos && Close != std::string::npos &&
                                        Close > Open
                                    ? TrimA(std::string_view(Dash).substr(Open + 1, Close - Open - 1))
                                    : std::string();
    if (Pattern.empty()) {
        BS->Add("S", S.NewCommonName("S"));
    } else {
        TPDFArray* D = S.NewArray();
        for (std::string_view N : OperatorFields(Pattern)) D->Add(S.NewNumeric(ParseNumber(N)));
        BS->Add("D", D);
        BS->Add("S", S.NewCommonName("D"));
    }
    BS->Add("W", S.NewNumeric(BorderW));
    Annot->Add("BS", BS);
    Annot->Add("Contents", S.NewTextString(Text));
    const TPDFAlignment Align = P->TextAlign();
    Annot->Add("Q", S.NewNumeric(Align == paCenter ? 1 : Align == paRight ? 2 : 0));
    Annot->Add("DA", S.NewString(DA, smLiteral));
    const std::string& Hex = P->TextColorHex();
    Annot->Add("DS", S.NewString("font: Helvetica,sans-serif " + FormatNumber(TextSize, 1) +
                                     "pt; text-align:" +
                                     (Align == paCenter  ? "center; "
                                      : Align == paRight ? "right; "
                                                         : "left; ") +
                                     "color:" + (Hex.empty() ? std::string("#000000") : Hex),
                                 smLiteral));

    TPDFIndRef* APRef = nullptr;
    if (!Transparency) {
        TPDFIndRef* Helv = RegisterHelvetica(S);
        TPDFStream* AP = S.NewStream(std::move(Content), false);
        FreeTextForm(S, AP, W, H, false)
            ->Add("Resources", FreeTextFontResources(S, "[ /PDF ]", Helv, Font));
        APRef = RegisterAnnotObj(S, AP);
    } else {
        const std::string V = FormatNumber(Opacity, S.PDFPrecNum);
        TPDFIndRef* GS = RegisterAnnotObj(
            S, S.Decode("<< /AIS false /CA " + V + " /ca " + V + " /Type /ExtGState >>"));
        TPDFDictionary* GSNames = S.NewDictionary();
        GSNames->Add("R0", GS);
        TPDFIndRef* ExtGState = RegisterAnnotObj(S, GSNames);
        TPDFStream* Group = S.NewStream(std::string("/Form Do "), false);
        TPDFDictionary* GroupDict = FreeTextForm(S, Group, W, H, true);
        TPDFIndRef* GroupRef = RegisterAnnotObj(S, Group);
        TPDFStream* Inner = S.NewStream(std::move(Content), false);
        TPDFDictionary* InnerDict = FreeTextForm(S, Inner, W, H, false);
        TPDFIndRef* InnerRef = RegisterAnnotObj(S, Inner);
        TPDFIndRef* Helv = RegisterHelvetica(S);
        InnerDict->Add("Resources", FreeTextFontResources(S, "[ /PDF /Text ]", Helv, Font));
        TPDFDictionary* GroupXO = S.NewDictionary();
        GroupXO->Add("Form", InnerRef);
        TPDFDictionary* GroupRes = S.NewDictionary();
        GroupRes->Add("ProcSet", S.Decode("[ /PDF ]"));
        GroupRes->Add("XObject", GroupXO);
        GroupDict->Add("Resources", GroupRes);
        TPDFStream* AP = S.NewStream(std::string("/R0 gs /MWFOForm Do "), false);
        TPDFDictionary* APDict = FreeTextForm(S, AP, W, H, false);
        TPDFDictionary* APXO = S.NewDictionary();
        APXO->Add("MWFOForm", GroupRef);
        TPDFDictionary* APRes = S.NewDictionary();
        APRes->Add("ProcSet", S.Decode("[ /PDF ]"));
        APRes->Add("ExtGState", ExtGState);
        APRes->Add("XObject", APXO);
        APDict->Add("Resources", APRes);
        APRef = RegisterAnnotObj(S, AP);
    }
    Annot->Add("AP", NormalAppearance(S, APRef));
    AppendAnnot(S, Annots, Annot);
}

}  // namespace

void TPDFPageTree::AddFreeTextAnnotation(double X, double Y, double Width, double Height,
                                         std::u16string_view Text, int32_t Options,
                                         int32_t Angle) {
    BuildFreeText(*this, X, Y, Width, Height, Text, Options, Angle, nullptr);
}

void TPDFPageTree::AddFreeTextAnnotationEx(double X, double Y, double Width, double Height,
                                           std::u16string_view Text, int32_t Options,
                                           int32_t Angle, int32_t Transparency) {
    BuildFreeText(*this, X, Y, Width, Height, Text, Options, Angle, &Transparency);
}

}  // namespace velmo
