// Check boxes and radio buttons: the two state streams (on and Off) drawn in
// a check style, the caption character that records the style, the style
// read back, new radio kids, and the stream of the state that is showing.
#include <cmath>
#include <memory>
#include <string>

#include "content/Painter.h"
#include "core/Structure.h"
#include "core/Unicode.h"
#include "fonts/Font.h"
#include "forms/Field.h"

namespace velmo {

namespace {

using TStyle = TPDFFormFieldCheckStyle;

// The caption character that stands for each style.
const char* CaptionOf(TStyle Style) {
    switch (Style) {
        case TStyle::csCross:
            return "8";
        case TStyle::csCheck:
            return "4";
        case TStyle::csXPCheck:
            return "Q1";
        case TStyle::csXPRadio:
            return "Q2";
        case TStyle::csDiamond:
            return "u";
        case TStyle::csSquare:
            return "n";
        case TStyle::csStar:
            return "H";
        case TStyle::csCircle:
        case TStyle::csNone:
        default:
            return "l";
    }
}

// The ZapfDingbats glyph of a glyph style with its size and its shifts left
// and down from the mark's centre, as parts of the box's smaller side.
struct TGlyph {
    const char* Char;
    double Size, Left, Down;
};

TGlyph GlyphOf(TStyle Style) {
    switch (Style) {
        case TStyle::csCheck:
            return {"4", 0.78, 0.32, 0.32};
        case TStyle::csDiamond:
            return {"u", 0.85, 0.32, 0.3};
        case TStyle::csSquare:
            return {"n", 0.85, 0.32, 0.3};
        case TStyle::csStar:
            return {"H", 0.85, 0.32, 0.3};
        default:
            return {"", 0, 0, 0};
    }
}

// The colours of the two drawn styles.
constexpr double kBorderR = 28 / 255.0, kBorderG = 81 / 255.0, kBorderB = 128 / 255.0;
constexpr double kBoxR = 239 / 255.0, kBoxG = 239 / 255.0, kBoxB = 236 / 255.0;
constexpr double kMarkR = 33 / 255.0, kMarkG = 161 / 255.0, kMarkB = 33 / 255.0;

}  // namespace

// ---------------------------------------------------------------------------
// State streams

void TPDFField::SetCheckStyle(TPDFFormFieldCheckStyle Style, TPDFFormFieldCheckPosition Position) {
    if (!FSourceDict || !FStructure || !Form) return;
    TPDFStructure& S = *FStructure;
    // The writes below (the font of /DA) ask for no rebuild while the
    // states are drawn.
    const bool WasBuilding = FBuildingAppearance;
    FBuildingAppearance = true;
    struct TReset {
        bool& Flag;
        bool Old;
        ~TReset() { Flag = Old; }
    } Reset{FBuildingAppearance, WasBuilding};

    // An appearance other widgets show too is redrawn only in a copy of
    // this widget's own.
    auto* AP = OwnAppearanceDict(FSourceDict, "AP");
    if (!AP) {
        AP = S.NewDictionary();
        FSourceDict->Add("AP", AP);
    }
    AP->DeleteEntryByKeyName("R");
    AP->DeleteEntryByKeyName("D");
    auto* N = OwnAppearanceDict(AP, "N");
    if (!N) {
        N = S.NewDictionary();
        AP->Add("N", N);
    }

    TPDFStream* On = nullptr;
    TPDFStream* Off = nullptr;
    auto StreamOf = [&](const TPDFEntry& E) -> TPDFStream* {
        TPDFObject* V = E.Value;
        if (auto* R = ObjAs<TPDFIndRef>(V)) V = FindObject(R);
        auto* Stream = ObjAs<TPDFStream>(V);
        if (Stream && SharedAppearance(E.Value)) return TakeOwnStream(N, E.Key->Name());
        return Stream;
    };
    auto AddState = [&](std::string_view Name) -> TPDFStream* {
        TPDFIndRef* Ref = nullptr;
        TPDFStream* Stream = NewRegisteredStream(Ref);
        if (Stream) N->Add(Name, Ref);
        return Stream;
    };
    const std::vector<TPDFEntry> Entries = N->GetEntries();
    if (Entries.size() == 2) {
        for (const TPDFEntry& E : Entries) {
            if (!E.Key) continue;
            if (E.Key->Name() == "Off")
                Off = StreamOf(E);
            else if (!On)
                On = StreamOf(E);
        }
    } else if (Entries.size() == 1 && Entries[0].Key) {
        if (Entries[0].Key->Name() != "Off") {
            On = StreamOf(Entries[0]);
            Off = AddState("Off");
        } else {
            Off = StreamOf(Entries[0]);
            On = AddState("Yes");
        }
    }
    if (!On || !Off) {
        N->Clear();
        On = AddState("Yes");
        Off = AddState("Off");
        if (!On || !Off) return;
    }
    DrawCheckAppearances(Style, Position, On, Off, FWidth, FHeight);
}

void TPDFField::DrawCheckAppearances(TPDFFormFieldCheckStyle Style,
                                     TPDFFormFieldCheckPosition Position, TPDFStream* OnStream,
                                     TPDFStream* OffStream, double AWidth, double AHeight) {
    TPDFStructure& S = *FStructure;
    const double BoxW = std::nearbyint(AWidth), BoxH = std::nearbyint(AHeight);
    for (TPDFStream* Stream : {OffStream, OnStream}) {
        TPDFDictionary* SD = Stream->Dictionary();
        SD->Add("Type", S.NewCommonName("XObject"));
        SD->Add("Subtype", S.NewCommonName("Form"));
        SD->Add("BBox", S.NewDoubleArray({0, 0, BoxW, BoxH}));
    }
    TPDFDictionary* OnFonts = S.NewDictionary();
    TPDFDictionary* OnResources = S.NewDictionary();
    OnResources->Add("Font", OnFonts);
    OnStream->Dictionary()->Add("Resources", OnResources);

    SetMKValue("CA", S.NewString(CaptionOf(Style), smLiteral));

    const double D = std::min(AWidth, AHeight);
    double Xc = AWidth / 2;
    const double Yc = AHeight / 2;
    if (Position == TPDFFormFieldCheckPosition::cpLeft)
        Xc = D / 2;
    else if (Position == TPDFFormFieldCheckPosition::cpRight)
        Xc = AWidth - D / 2;

    TPDFPainter Painter(nullptr);
    Painter.PDFPrecNum = S.PDFPrecNum;
    // The painter goes on between the two: the on state repeats the frame.
    auto Store = [&Painter](TPDFStream* Stream) {
        Stream->SetTo("q " + Painter.GetSource() + " Q", true);
    };

    switch (Style) {
        case TStyle::csCross:
        case TStyle::csCheck:
        case TStyle::csDiamond:
        case TStyle::csSquare:
        case TStyle::csStar: {
            DrawFrame(Painter, LW, AWidth, AHeight, 0, Style);
            Store(OffStream);
            if (LW == 0) LW = 1;
            Painter.SetLineWidth(LW);
            Painter.SetLineCap(2);
            Painter.SetLineColor(0, 0, 0);
            if (Style == TStyle::csCross) {
                // The cross spans the whole box.
                const double E = D / 10 + LW;
                Painter.DrawLine(E, E, AWidth - E, AHeight - E);
                Painter.DrawLine(E, AHeight - E, AWidth - E, E);
            } else {
                SetDingbatsFont();
                TPDFIndRef* F = GetFontRefFromDA();
                if (!F) {
                    F = Form->GetFontRef("ZaDb");
                    SetStandardFont(13);
                }
                // Without a font to fill there is no glyph to draw.
                if (F) {
                    OnFonts->Add("ZaDb", S.NewIndirectRef(F->ObjNum, F->GenNum));
                    auto Font = std::make_unique<TPDFFont>(FStructure, GetFontKeyFromDA());
                    Font->OnFindObject = OnFindObject;
                    Font->PopulateFromIndRef(F);
                    const TGlyph G = GlyphOf(Style);
                    Painter.SelectFont(Font.get(), G.Size * D);
                    Painter.DrawText(Xc - G.Left * D, Yc - G.Down * D, G.Char);
                }
            }
            Store(OnStream);
            break;
        }
        case TStyle::csCircle:
            DrawFrame(Painter, LW, AWidth, AHeight, 0, TStyle::csCircle);
            Store(OffStream);
            Painter.SetFillColor(0, 0, 0);
            Painter.Circle(Xc, Yc, D / 4, true, false);
            Store(OnStream);
            break;
        case TStyle::csXPCheck: {
            if (LW == 0) LW = 1;
            Painter.SetLineWidth(0.75 * LW);
            Painter.SetLineColor(kBorderR, kBorderG, kBorderB);
            Painter.SetFillColor(kBoxR, kBoxG, kBoxB);
            Painter.Rectangle(Xc - 4.625 * LW, Yc + 4.625 * LW, 9.25 * LW, 9.25 * LW, true, true);
            Store(OffStream);
            Painter.SetFillColor(kMarkR, kMarkG, kMarkB);
            Painter.StartPath(Xc - 0.9 * LW, Yc - 0.43 * LW);
            Painter.AddLineToPath(Xc + 2.65 * LW, Yc + 2.65 * LW);
            Painter.AddLineToPath(Xc + 2.65 * LW, Yc + 0.4 * LW);
            Painter.AddLineToPath(Xc - 0.8 * LW, Yc - 2.65 * LW);
            Painter.AddLineToPath(Xc - 2.65 * LW, Yc - 1.1 * LW);
            Painter.AddLineToPath(Xc - 2.65 * LW, Yc + 1.1 * LW);
            Painter.ClosePath();
            Painter.DrawPath(true, false);
            Store(OnStream);
            break;
        }
        case TStyle::csXPRadio:
            if (LW == 0) LW = 1;
            Painter.SetLineWidth(0.75 * LW);
            Painter.SetLineColor(kBorderR, kBorderG, kBorderB);
            Painter.SetFillColor(kBoxR, kBoxG, kBoxB);
            Painter.Circle(Xc, Yc, 4.625 * LW, true, true);
            Store(OffStream);
            Painter.SetFillColor(kMarkR, kMarkG, kMarkB);
            Painter.Circle(Xc, Yc, 2 * LW, true, false);
            Store(OnStream);
            break;
        case TStyle::csNone:
        default:
            break;
    }
}

TPDFFormFieldCheckStyle TPDFField::GetCheckStyle() {
    auto CaptionIn = [this](TPDFDictionary* Dict, std::u16string& C) {
        auto* MK = ObjAs<TPDFDictionary>(FollowedEntry(Dict, "MK"));
        auto* CA = ObjAs<TPDFString>(FollowedEntry(MK, "CA"));
        if (CA) C = CA->AsTextString();
        return CA != nullptr;
    };
    std::u16string C;
    if (!CaptionIn(FSourceDict, C)) {
        if (auto* Kids = ObjAs<TPDFArray>(Own("Kids")); Kids && Kids->Count() > 0) {
            TPDFObject* First = Kids->GetItem(0);
            if (auto* R = ObjAs<TPDFIndRef>(First)) First = FindObject(R);
            CaptionIn(ObjAs<TPDFDictionary>(First), C);
        }
    }
    if (C == u"4") return TStyle::csCheck;
    if (C == u"l") return TStyle::csCircle;
    if (C == u"8") return TStyle::csCross;
    if (C == u"u") return TStyle::csDiamond;
    if (C == u"n") return TStyle::csSquare;
    if (C == u"H") return TStyle::csStar;
    if (C == u"Q1") return TStyle::csXPCheck;
    if (C == u"Q2") return TStyle::csXPRadio;
    return TStyle::csNone;
}

// ---------------------------------------------------------------------------
// Radio kids and the showing state

int32_t TPDFField::AddRadioButtonChild(std::u16string_view StrValue) {
    if (!FSourceDict || !FStructure || !Form || !FFieldRef) return 0;
    TPDFStructure& S = *FStructure;
    auto* Kids = ObjAs<TPDFArray>(Own("Kids"));
    if (!Kids) {
        Kids = S.NewArray();
        FSourceDict->Add("Kids", Kids);
    }
    TPDFDictionary* Widget = S.NewDictionary();
    Widget->Add("Type", S.NewCommonName("Annot"));
    Widget->Add("Subtype", S.NewCommonName("Widget"));
    Widget->Add("FT", S.NewName("Btn"));
    Widget->Add("F", S.NewNumeric(4));
    Widget->Add("Parent", S.NewIndirectRef(FFieldRef->ObjNum, FFieldRef->GenNum));
    Widget->Add("AS", S.NewName("Off"));
    TPDFIndRef* WidgetRef = Form->NewIndObj(Widget);
    if (!WidgetRef) return Kids->Count();
    Kids->Add(WidgetRef);

    TPDFIndRef* OnRef = nullptr;
    TPDFIndRef* OffRef = nullptr;
    NewRegisteredStream(OnRef);
    NewRegisteredStream(OffRef);
    TPDFDictionary* N = S.NewDictionary();
    if (OnRef) N->Add(WideToUTF8(StrValue), OnRef);
    if (OffRef) N->Add("Off", OffRef);
    TPDFDictionary* AP = S.NewDictionary();
    AP->Add("N", N);
    Widget->Add("AP", AP);
    HasKids = true;

    FGotSubNames = false;
    LoadSubNames();
    return Kids->Count();
}

TPDFIndRef* TPDFField::GetSelectedAPDictRef() {
    const TPDFFieldType T = GetFieldType();
    if (T != TPDFFieldType::ftCheckbox && T != TPDFFieldType::ftRadioButton) return nullptr;
    UpdateAppearanceStream(true);
    auto* AP = ObjAs<TPDFDictionary>(Own("AP"));
    auto* N = ObjAs<TPDFDictionary>(FollowedEntry(AP, "N"));
    auto* AS = ObjAs<TPDFName>(Own("AS"));
    if (!N || !AS) return nullptr;
    return ObjAs<TPDFIndRef>(N->FindValueByKeyName(AS->Name(), false));
}

}  // namespace velmo
