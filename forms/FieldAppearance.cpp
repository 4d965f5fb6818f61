// The normal appearance of text, choice, push-button and signature fields:
// the widget's frame (background and border from /MK and /BS) and the value
// or caption laid out in the font, size and colour of /DA, written through
// the content writer into the stream under /AP /N.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/Painter.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "fonts/Font.h"
#include "forms/Field.h"
#include "forms/Form.h"

namespace velmo {

namespace {

// Most comb dividers drawn: a /MaxLen from a file can ask for billions,
// and far fewer already fill any real box.
constexpr int32_t kMaxCombDividers = 10000;

// A number of the object, false for anything else and for values that are
// not finite (they would reach the content as nonsense).
bool ReadNumber(TPDFObject* O, double& Value) {
    auto* N = ObjAs<TPDFNumeric>(O);
    if (!N || !std::isfinite(N->AsDouble())) return false;
    Value = N->AsDouble();
    return true;
}

// The items of a colour array as numbers, 0 for anything else.
std::vector<double> ColorItems(TPDFArray* A, const TPDFField& Field) {
    std::vector<double> Out;
    for (TPDFObject* Item : A->LiveItems()) {
        if (auto* R = ObjAs<TPDFIndRef>(Item)) Item = Field.FindObject(R);
        double V = 0;
        ReadNumber(Item, V);
        Out.push_back(V);
    }
    return Out;
}

// Sets a line or fill colour from colour items: one a tint of the named
// colour space (else a gray), three RGB, four CMYK; other counts set none.
template <class TSetRGB, class TSetCMYK, class TSetTint>
void ApplyColor(const std::vector<double>& C, const std::string& ColorSpace, TSetRGB SetRGB,
                TSetCMYK SetCMYK, TSetTint SetTint) {
    switch (C.size()) {
        case 1:
            if (!ColorSpace.empty())
                SetTint(ColorSpace, C[0]);
            else
                SetRGB(C[0], C[0], C[0]);
            break;
        case 3:
            SetRGB(C[0], C[1], C[2]);
            break;
        case 4:
            SetCMYK(C[0], C[1], C[2], C[3]);
            break;
        default:
            break;
    }
}

// Whether a reader would show Text differently in a Latin font's built-in
// encoding than in WinAnsi, in which the appearance text is written: the
// two agree on printable ASCII but for the two quote marks.
bool ShowsDifferentlyWithoutWinAnsi(std::u16string_view Text) {
    return std::any_of(Text.begin(), Text.end(),
                       [](char16_t C) { return C < 0x20 || C > 0x7E || C == u'\'' || C == u'`'; });
}

// A simple font that names no /Encoding is read with its built-in one
// (StandardEncoding for the Latin standard fonts), which has none of the
// accented letters: "Grüße" written in WinAnsi would show as "Gre". Such a
// font gets the encoding the text is written in. A font with a program of
// its own, or a symbolic one, keeps what it has: its built-in encoding is
// the only one its glyphs are reached by.
void GiveWinAnsiEncoding(const TPDFField& Field, TPDFIndRef* FontRef, TPDFStructure& S) {
    auto* Font = ObjAs<TPDFDictionary>(Field.FindObject(FontRef));
    if (!Font || Font->FindValueByKeyName("Encoding", false)) return;
    auto Followed = [&Field](TPDFDictionary* D, std::string_view Key) -> TPDFObject* {
        TPDFObject* V = D ? D->FindValueByKeyName(Key, false) : nullptr;
        if (auto* R = ObjAs<TPDFIndRef>(V)) return Field.FindObject(R);
        return V;
    };
    auto* Subtype = ObjAs<TPDFName>(Followed(Font, "Subtype"));
    if (!Subtype || (Subtype->Name() != "Type1" && Subtype->Name() != "TrueType" &&
                     Subtype->Name() != "MMType1"))
        return;
    if (auto* Base = ObjAs<TPDFName>(Followed(Font, "BaseFont"))) {
        const std::string& B = Base->Name();
        if (B.find("Symbol") != std::string::npos || B.find("Dingbats") != std::string::npos ||
            B.find("ZaDb") != std::string::npos)
            return;
    }
    if (auto* FD = ObjAs<TPDFDictionary>(Followed(Font, "FontDescriptor"))) {
        for (const char* Program : {"FontFile", "FontFile2", "FontFile3"})
            if (FD->FindValueByKeyName(Program, false)) return;
        auto* Flags = ObjAs<TPDFNumeric>(Followed(FD, "Flags"));
        if (Flags && (uint32_t(Flags->AsInteger()) & 4u)) return;
    }
    Font->Add("Encoding", S.NewName("WinAnsiEncoding"));
}

}  // namespace

TPDFObject* TPDFField::FollowedEntry(TPDFDictionary* Dict, std::string_view Key) const {
    if (!Dict) return nullptr;
    TPDFObject* V = Dict->FindValueByKeyName(Key, false);
    if (auto* R = ObjAs<TPDFIndRef>(V)) return FindObject(R);
    return V;
}

bool TPDFField::SharedAppearance(const TPDFObject* Entry) {
    auto* Ref = ObjAs<TPDFIndRef>(Entry);
    auto* F = dynamic_cast<TPDFForm*>(Form);
    return Ref && F && F->AppearanceUsers(Ref) > 1;
}

TPDFDictionary* TPDFField::OwnAppearanceDict(TPDFDictionary* Holder, std::string_view Key) {
    if (!Holder) return nullptr;
    TPDFObject* Entry = Holder->FindValueByKeyName(Key, false);
    auto* Dict = ObjAs<TPDFDictionary>(FollowedEntry(Holder, Key));
    if (!Dict || !FStructure || !SharedAppearance(Entry)) return Dict;
    // A direct copy: what it names stays shared until it is redrawn.
    auto* Copy = ObjAs<TPDFDictionary>(FStructure->Decode(Dict->Output()));
    if (!Copy) return Dict;
    const auto* Ref = ObjAs<TPDFIndRef>(Entry);
    dynamic_cast<TPDFForm*>(Form)->LeaveAppearance(Ref->ObjNum, Ref->GenNum);
    Holder->Add(Key, Copy);
    return Copy;
}

TPDFStream* TPDFField::TakeOwnStream(TPDFDictionary* Holder, std::string_view Key) {
    const auto* Old = ObjAs<TPDFIndRef>(Holder->FindValueByKeyName(Key, false));
    const int32_t OldNum = Old ? Old->ObjNum : 0, OldGen = Old ? Old->GenNum : 0;
    TPDFIndRef* Ref = nullptr;
    TPDFStream* Stream = NewRegisteredStream(Ref);
    if (!Stream) return nullptr;
    if (auto* F = dynamic_cast<TPDFForm*>(Form); F && Old) F->LeaveAppearance(OldNum, OldGen);
    Holder->Add(Key, Ref);
    return Stream;
}

TPDFStream* TPDFField::NewRegisteredStream(TPDFIndRef*& Ref) {
    Ref = nullptr;
    if (!Form || !FStructure) return nullptr;
    TPDFStream* S = FStructure->NewStream(std::string(), false);
    Ref = Form->NewIndObj(S);
    return Ref ? S : nullptr;
}

// ---------------------------------------------------------------------------
// Frame

void TPDFField::DrawFrame(TPDFPainter& Painter, double& Inset, double AWidth, double AHeight,
                          int32_t Cells, TPDFFormFieldCheckStyle Style) {
    // Inset may be LW itself: each step reads the current value of both.
    LW = 1;
    Inset = 1;
    Painter.SetFillColor(1, 1, 1);
    Painter.SetLineColor(0, 0, 0);
    Painter.SetLineWidth(1);

    std::string BorderStyle;
    bool HasBorder = false, HasBackground = false;
    std::vector<double> Background;
    auto* MK = ObjAs<TPDFDictionary>(Own("MK"));
    auto ColorSpaceName = [&](std::string_view Key) {
        auto* N = ObjAs<TPDFName>(FollowedEntry(MK, Key));
        return N ? N->Name() : std::string();
    };
    if (auto* BC = ObjAs<TPDFArray>(FollowedEntry(MK, "BC"))) {
        BorderStyle = std::string(1, 'S');
        HasBorder = true;
        ApplyColor(
            ColorItems(BC, *this), ColorSpaceName("VelmoPDFBCColorSpace"),
            [&](double R, double G, double B) { Painter.SetLineColor(R, G, B); },
            [&](double C, double M, double Y, double K) { Painter.SetLineColor(C, M, Y, K); },
            [&](const std::string& CS, double T) { Painter.SetLineColor(CS, T); });
    }
    if (auto* BG = ObjAs<TPDFArray>(FollowedEntry(MK, "BG"))) {
        HasBackground = true;
        Background = ColorItems(BG, *this);
        ApplyColor(
            Background, ColorSpaceName("VelmoPDFBGColorSpace"),
            [&](double R, double G, double B) { Painter.SetFillColor(R, G, B); },
            [&](double C, double M, double Y, double K) { Painter.SetFillColor(C, M, Y, K); },
            [&](const std::string& CS, double T) { Painter.SetFillColor(CS, T); });
    }
    auto* BS = ObjAs<TPDFDictionary>(Own("BS"));
    if (BS) {
        double W = 0;
        if (ReadNumber(FollowedEntry(BS, "W"), W)) {
            Inset = W;
            if (W >= 0 && W <= 3) LW = W;
        }
        Painter.SetLineWidth(LW);
        if (auto* S = ObjAs<TPDFName>(FollowedEntry(BS, "S"))) BorderStyle = S->Name();
    }

    const double D = std::min(AWidth, AHeight);
    const bool Round = Style == TPDFFormFieldCheckStyle::csCircle ||
                       Style == TPDFFormFieldCheckStyle::csXPRadio;

    if (HasBackground) {
        if (Round)
            Painter.Circle(AWidth / 2, AHeight / 2, D / 2 - LW / 2, true, false);
        else
            Painter.Rectangle(0, AHeight, AWidth, AHeight, true, false);
    }
    if (!(LW > 0) || !HasBorder) return;

    auto StrokeOutline = [&] {
        if (Round)
            Painter.Circle(AWidth / 2, AHeight / 2, D / 2 - LW, false, true);
        else
            Painter.Rectangle(LW / 2, AHeight - LW / 2, AWidth - LW, AHeight - LW, false, true);
    };
    auto FillPolygon = [&](std::initializer_list<std::pair<double, double>> Points) {
        bool First = true;
        for (const auto& [X, Y] : Points) {
            if (First)
                Painter.StartPath(X, Y);
            else
                Painter.AddLineToPath(X, Y);
            First = false;
        }
        Painter.ClosePath();
        Painter.DrawPath(true, false);
    };
    const double W = AWidth, H = AHeight;
    auto Bands = [&](auto SetUpperColor, auto SetLowerColor) {
        SetUpperColor();
        FillPolygon({{LW, H - LW},
                     {W - LW, H - LW},
                     {W - 2 * LW, H - 2 * LW},
                     {2 * LW, H - 2 * LW},
                     {2 * LW, 2 * LW},
                     {LW, LW}});
        SetLowerColor();
        FillPolygon({{LW, LW},
                     {2 * LW, 2 * LW},
                     {W - 2 * LW, 2 * LW},
                     {W - 2 * LW, H - 2 * LW},
                     {W - LW, H - LW},
                     {W - LW, LW}});
    };

    if (BorderStyle == "S") {
        StrokeOutline();
        if (!Round)
            for (int32_t I = 0; I < std::min(Cells, kMaxCombDividers); ++I) {
                const double X = I * AWidth / Cells;
                Painter.DrawLine(X, LW / 2, X, AHeight - LW);
            }
    } else if (BorderStyle == "D") {
        if (!BS) return;
        double On = 0, Off = 0;
        if (auto* Dash = ObjAs<TPDFArray>(FollowedEntry(BS, "D"))) {
            const std::vector<double> Items = ColorItems(Dash, *this);
            if (Items.size() >= 2) {
                On = Items[0];
                Off = Items[1];
            } else if (Items.size() == 1) {
                On = Off = Items[0];
            }
        }
        Painter.SetLineDash(On, Off);
        StrokeOutline();
    } else if (BorderStyle == "U") {
        Painter.DrawLine(0, LW / 2, AWidth, LW / 2);
    } else if (BorderStyle == "B") {
        if (Round) {
            StrokeOutline();
            return;
        }
        Inset = 3 * LW;
        StrokeOutline();
        Bands([&] { Painter.SetFillColor(1, 1, 1); },
              [&] {
                  if (Background.size() >= 4)
                      Painter.SetFillColor(Background[0] / 2, Background[1] / 2,
                                           Background[2] / 2, Background[3] / 2);
                  else if (Background.size() == 3)
                      Painter.SetFillColor(Background[0] * 0.7, Background[1] * 0.7,
                                           Background[2] * 0.7);
                  else
                      Painter.SetFillColor(1, 1, 1);
              });
    } else if (BorderStyle == "I") {
        if (Round) {
            StrokeOutline();
            return;
        }
        Inset = 3 * LW;
        StrokeOutline();
        Bands([&] { Painter.SetFillColor(0.5, 0.5, 0.5); },
              [&] { Painter.SetFillColor(0.7, 0.7, 0.7); });
    }
}

// ---------------------------------------------------------------------------
// Appearance

void TPDFField::UpdateAppearanceStream(bool /*OnlyIfNecessary*/) {
    if (FBuildingAppearance || !FSourceDict || !FStructure || !Form) return;
    double W = FWidth, H = FHeight;
    if (!(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H)) return;

    const TPDFFieldType T = GetFieldType();
    const bool Textual = T == TPDFFieldType::ftText || T == TPDFFieldType::ftPushButton ||
                         T == TPDFFieldType::ftSignature || T == TPDFFieldType::ftChoice;
    if (!Textual && T != TPDFFieldType::ftCheckbox && T != TPDFFieldType::ftRadioButton) return;

    // The builder's own property writes (a /DA changed to Helvetica) would
    // ask for this build again.
    FBuildingAppearance = true;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } Reset{FBuildingAppearance};

    std::u16string Text;
    if (T == TPDFFieldType::ftText || T == TPDFFieldType::ftChoice)
        Text = GetValue();
    else if (T == TPDFFieldType::ftPushButton)
        Text = GetCaption();

    TPDFStructure& S = *FStructure;
    TPDFDictionary* DR = Form->DRDict();
    int32_t Q = T == TPDFFieldType::ftChoice ? 2 : 0;
    if (auto* QN = ObjAs<TPDFNumeric>(GetInheritableValue("Q"))) Q = QN->AsInteger();
    auto* MK = ObjAs<TPDFDictionary>(Own("MK"));
    if (!MK) {
        MK = S.NewDictionary();
        FSourceDict->Add("MK", MK);
    }
    int32_t R = 0;
    if (auto* RN = ObjAs<TPDFNumeric>(FollowedEntry(MK, "R"))) R = RN->AsInteger();
    // An /AP of another kind cannot hold the appearance: it is replaced.
    auto* AP = OwnAppearanceDict(FSourceDict, "AP");
    if (!AP) {
        AP = S.NewDictionary();
        FSourceDict->Add("AP", AP);
    }

    TPDFObject* N = FollowedEntry(AP, "N");
    auto* Target = ObjAs<TPDFStream>(N);
    if (ObjAs<TPDFDictionary>(N) && !Textual) {
        // A button with appearance states: they are redrawn in the style its
        // caption character stands for.
        std::string C;
        if (auto* CA = ObjAs<TPDFString>(FollowedEntry(MK, "CA"))) {
            C = CA->AsString();
        } else if (!FollowedEntry(MK, "CA")) {
            C = T == TPDFFieldType::ftRadioButton ? "l" : "4";
            MK->Add("CA", S.NewString(C, smLiteral));
        }
        TPDFFormFieldCheckStyle Style = TPDFFormFieldCheckStyle::csCheck;
        if (C == "l")
            Style = TPDFFormFieldCheckStyle::csCircle;
        else if (C == "8")
            Style = TPDFFormFieldCheckStyle::csCross;
        else if (C == "u")
            Style = TPDFFormFieldCheckStyle::csDiamond;
        else if (C == "n")
            Style = TPDFFormFieldCheckStyle::csSquare;
        else if (C == "H")
            Style = TPDFFormFieldCheckStyle::csStar;
        else if (C == "Q1")
            Style = TPDFFormFieldCheckStyle::csXPCheck;
        else if (C == "Q2")
            Style = TPDFFormFieldCheckStyle::csXPRadio;
        SetCheckStyle(Style, TPDFFormFieldCheckPosition::cpCenter);
        return;
    }
    // Anything but a stream, and for a field showing text also a dictionary
    // of states (which would draw a check mark over the value and leave
    // nothing to flatten), is replaced by a new stream.
    if (Target && SharedAppearance(AP->FindValueByKeyName("N", false))) {
        // Fields made alike often show one stream: drawn in place, every
        // other field would show this one's value (and a field flattened
        // before would change on its page). This widget takes a stream of
        // its own; without resources nothing would be drawn into it.
        if (!DR) return;
        Target = TakeOwnStream(AP, "N");
        if (!Target) return;
    }
    if (!Target) {
        TPDFIndRef* Ref = nullptr;
        Target = NewRegisteredStream(Ref);
        if (!Target) return;
        AP->PurgeKey("N");
        AP->Add("N", Ref);
    }
    if (!DR) return;

    // The layout runs in the turned box.
    if ((R / 90) % 2 == 1) std::swap(W, H);

    TPDFPainter Painter(nullptr);
    Painter.PDFPrecNum = S.PDFPrecNum;
    if (R == 90)
        Painter.Rotate(FWidth, 0, 90);
    else if (R == 180)
        Painter.Rotate(FWidth, FHeight, 180);
    else if (R == 270)
        Painter.Rotate(0, FHeight, 270);

    const int32_t MaxLen = GetMaxLen();
    const bool Comb = FlagIsSet(25) && !FlagIsSet(14) && !FlagIsSet(21) && MaxLen >= 1;
    double Pad = 1;
    DrawFrame(Painter, Pad, W, H, Comb ? MaxLen : 0, TPDFFormFieldCheckStyle::csNone);

    TPDFIndRef* FontRef = GetFontRefFromDA();
    if (Textual && (!FontRef || GetFontKeyFromDA() == "ZaDb")) {
        FontRef = Form->GetFontRef("Helv");
        SetStandardFont(4);
    }
    std::unique_ptr<TPDFFont> Font;
    if (FontRef) {
        if (ShowsDifferentlyWithoutWinAnsi(Text)) GiveWinAnsiEncoding(*this, FontRef, S);
        Font = std::make_unique<TPDFFont>(FStructure, GetFontKeyFromDA());
        Font->OnFindObject = OnFindObject;
        Font->PopulateFromIndRef(FontRef);

        double Size = GetFontSize();
        const bool Auto = Size == 0;
        if (Auto) Size = H - 4 * Pad;
        if (!(Size > 0)) Size = 1;
        Painter.SelectFont(Font.get(), Size);

        const std::string ColorSpace = GetFontColorSpace();
        if (ColorSpace == "DeviceRGB")
            Painter.SetTextColor(GetFontColor(1), GetFontColor(2), GetFontColor(3));
        else if (ColorSpace == "DeviceGray")
            Painter.SetTextColor(FormatNumber(GetFontColor(1), 3) + " g");
        else if (ColorSpace == "DeviceCMYK")
            Painter.SetTextColor(GetFontColor(1), GetFontColor(2), GetFontColor(3),
                                 GetFontColor(4));
        else if (ColorSpace.compare(0, 12, "Separation: ") == 0 && ColorSpace.size() > 13)
            Painter.SetTextColor(ColorSpace.substr(13), GetFontColor(1));

        double X = 2 * Pad;
        if (T == TPDFFieldType::ftText || T == TPDFFieldType::ftChoice) {
            if (Q == 1) {
                X = W / 2;
                Painter.SetTextAlign(paCenter);
            } else if (Q == 2) {
                X = W - 2 * Pad;
                Painter.SetTextAlign(paRight);
            }
        }

        const std::u16string CR = u"\r";
        if (T == TPDFFieldType::ftText && FlagIsSet(13)) {
            if (Auto) {
                Size = 12;
                Painter.SelectFont(Font.get(), 12);
                const double Top = H - 2 * Pad + (Font->FBound.Bottom / 1000.0) * 12;
                Painter.FitWideTextBox(Pad + LW, Top, W - 4 * Pad + LW / 2, H - 4 * Pad, Text, 1,
                                       CR);
            } else {
                double Top = H - (1.5 * Pad + 0.5 * LW) - Painter.TextHeight();
                if (1.5 * Pad + 0.5 * LW > Top) Top = 3 * Pad + LW;
                Painter.DrawWrappedWideText(Pad + LW, Top, W - 4 * Pad + LW / 2, Text, CR);
            }
        } else {
            if (Auto) {
                const double TW = Painter.WideTextWidth(Text);
                if (TW > 0) {
                    const double Fit = (W - 4 * Pad) / TW * Size;
                    const double Cap = 0.74 * (H - 2 * Pad);
                    if (Cap < Fit)
                        Size = Cap;
                    else if (Fit < Size)
                        Size = Fit;
                    if (Size < 4) Size = 4;
                    Painter.SelectFont(Font.get(), Size);
                }
            }
            if (Comb) {
                Painter.WideComb(0, H, W, H, Text, MaxLen);
            } else {
                const double Y = (H - Painter.TextHeight()) / 2 - Painter.TextDescent();
                Painter.DrawWideText(X, Y, Text);
            }
        }
    }

    std::string Content = Painter.GetSource();
    if (Content.substr(0, 3).find('q') == std::string::npos) Content.insert(0, "q ");
    if (Content.substr(Content.size() >= 3 ? Content.size() - 3 : 0).find('Q') ==
        std::string::npos)
        Content += " Q";
    Content = "/Tx BMC " + Content + " EMC";

    TPDFDictionary* SD = Target->Dictionary();
    if (!SD) return;
    SD->Add("BBox", S.NewDoubleArray({0, 0, FWidth, FHeight}));
    SD->DeleteEntryByKeyName("Matrix");
    SD->Add("Matrix", S.NewIntArray({1, 0, 0, 1, 0, 0}));
    SD->Add("Subtype", S.NewCommonName("Form"));
    DR->Add("ProcSet", S.NewArray({S.NewCommonName("PDF"), S.NewCommonName("Text")}));
    // The stream shares the form's resources: a reference when the form
    // keeps them as an object of their own, else the dictionary itself.
    TPDFObject* DREntry = Form->FormDict() ? Form->FormDict()->FindValueByKeyName("DR", false)
                                           : nullptr;
    if (auto* DRRef = ObjAs<TPDFIndRef>(DREntry))
        SD->Add("Resources", S.NewIndirectRef(DRRef->ObjNum, DRRef->GenNum));
    else
        SD->Add("Resources", DR);
    SD->Add("Type", S.NewCommonName("XObject"));
    SD->Add("FormType", S.NewNumeric(1));
    Target->SetTo(std::move(Content), true);
    // Parameters of the old filters would misread the new data.
    SD->DeleteEntryByKeyName("DecodeParms");
    SD->DeleteEntryByKeyName("Filter");
    SD->Add("Filter", S.NewArray({S.NewCommonName("FlateDecode")}));
}

TPDFIndRef* TPDFField::GetNormalAPDictRef(bool Update) {
    const TPDFFieldType T = GetFieldType();
    const bool Rebuilt = T == TPDFFieldType::ftText || T == TPDFFieldType::ftPushButton ||
                         T == TPDFFieldType::ftChoice;
    if (!Rebuilt && T != TPDFFieldType::ftSignature) return nullptr;
    if (Rebuilt && Update) UpdateAppearanceStream(true);
    auto* AP = ObjAs<TPDFDictionary>(Own("AP"));
    return AP ? ObjAs<TPDFIndRef>(AP->FindValueByKeyName("N", false)) : nullptr;
}

}  // namespace velmo
