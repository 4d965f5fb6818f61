// How a field looks and reacts: the default appearance string /DA (font,
// size, text colour), the widget's appearance characteristics /MK (border
// and background colours, captions, rotation, icons), the border style /BS,
// the highlight mode, optional content, the appearance entry as a whole and
// the field's actions. The appearance builders read these entries back
// through the same operations.
//
// /DA is handled as text: the first "Tf" marks the font operator, the token
// before it is the size and the token before the size the font resource
// name; colours are recognised by their operator tokens.
#include <array>
#include <cmath>
#include <unordered_set>

#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "forms/Field.h"

namespace velmo {

namespace {

// The resource names of the standard fonts, by standard font number.
constexpr std::array<std::string_view, 14> kStandardFontKeys = {
    "Cour", "CoBo", "CoBO", "CoOb", "Helv", "HeBo", "HeBO",
    "HeOb", "Time", "TiBo", "TiIt", "TiBI", "Symb", "ZaDb"};

constexpr std::string_view kDingbatsDA = "/ZaDb 0 Tf 0 0 0 rg";

bool IsBlank(char C) { return static_cast<unsigned char>(C) < 33; }

bool EndsToken(std::string_view S, size_t Pos) {
    if (Pos >= S.size()) return true;
    const char C = S[Pos];
    return IsBlank(C) || C == '/' || C == '[' || C == '(' || C == '<' || C == '%';
}

// The first occurrence of the operator Op as a token of its own (a blank or
// the start before it, a blank, a delimiter or the end after it), from
// position From; npos when none. A name such as /Black or /Tg does not hold
// the operators "k" or "g".
size_t FindOperator(std::string_view S, std::string_view Op, size_t From = 0) {
    for (size_t P = S.find(Op, From); P != std::string_view::npos; P = S.find(Op, P + 1)) {
        if ((P == 0 || IsBlank(S[P - 1])) && EndsToken(S, P + Op.size())) return P;
    }
    return std::string_view::npos;
}

// The same, the last occurrence before Before.
size_t FindLastOperator(std::string_view S, std::string_view Op, size_t Before) {
    size_t Found = std::string_view::npos;
    for (size_t P = FindOperator(S, Op); P != std::string_view::npos && P < Before;
         P = FindOperator(S, Op, P + 1))
        Found = P;
    return Found;
}

// Where the operands of the first font operator of a /DA string lie.
struct TFontOperator {
    bool HasTf = false;
    size_t TfPos = 0;
    // The operands: [Begin, End) without surrounding blanks.
    size_t Begin = 0, End = 0;
    // A blank separates the size from what precedes it: the size is
    // [SizeBegin, End), the text before it [Begin, BeforeEnd).
    bool HasSize = false;
    size_t SizeBegin = 0, BeforeEnd = 0;
    // The last "/" of the text before the size; npos when none.
    size_t Slash = std::string::npos;
};

TFontOperator ParseFontOperator(std::string_view DA) {
    TFontOperator F;
    const size_t P = DA.find("Tf");
    if (P == std::string_view::npos) return F;
    F.HasTf = true;
    F.TfPos = P;
    size_t E = P;
    while (E > 0 && IsBlank(DA[E - 1])) --E;
    size_t B = 0;
    while (B < E && IsBlank(DA[B])) ++B;
    F.Begin = B;
    F.End = E;
    size_t I = E;
    while (I > B && !IsBlank(DA[I - 1])) --I;
    if (I == B) return F;  // one token or none: no size
    F.HasSize = true;
    F.SizeBegin = I;
    size_t BE = I;
    while (BE > B && IsBlank(DA[BE - 1])) --BE;
    F.BeforeEnd = BE;
    const size_t S = DA.substr(B, BE - B).rfind('/');
    if (S != std::string_view::npos) F.Slash = B + S;
    return F;
}

TPDFObject* Resolve(TPDFField& F, TPDFObject* O) {
    if (auto* R = ObjAs<TPDFIndRef>(O)) return F.FindObject(R);
    return O;
}

TPDFObject* EntryOf(TPDFField& F, TPDFDictionary* D, std::string_view Key) {
    return D ? Resolve(F, D->FindValueByKeyName(Key, false)) : nullptr;
}

// Trigger keys are names: bytes of their characters.
std::string NarrowKey(std::u16string_view S) {
    std::string Out;
    Out.reserve(S.size());
    for (char16_t C : S) Out += C < 0x80 ? char(C) : '?';
    return Out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

std::string TPDFField::FormatSizeOperand(double Size) const {
    return FormatNumber(Size, FStructure ? FStructure->PDFPrecNum : 4);
}

std::string TPDFField::FormatColorOperand(double Value) { return FormatNumber(Value, 3) + " "; }

std::string TPDFField::PopLastToken(std::string& S) {
    size_t E = S.size();
    while (E > 0 && IsBlank(S[E - 1])) --E;
    size_t B = E;
    while (B > 0 && !IsBlank(S[B - 1])) --B;
    std::string Token = S.substr(B, E - B);
    while (B > 0 && IsBlank(S[B - 1])) --B;
    S.resize(B);
    return Token;
}

std::string TPDFField::RemoveColorFromDA(std::string_view DA) {
    std::string Out(DA);
    // A colour in a named colour space ("/CS cs 1 scn") goes first, so that
    // a device colour set after it is the one in force.
    if (size_t Scn = FindOperator(Out, "scn"); Scn != std::string::npos) {
        size_t Cs = FindLastOperator(Out, "cs", Scn);
        if (Cs != std::string::npos) {
            size_t Start = Cs;
            while (Start > 0 && IsBlank(Out[Start - 1])) --Start;
            while (Start > 0 && !IsBlank(Out[Start - 1])) --Start;  // the name
            size_t Left = Start;
            while (Left > 0 && IsBlank(Out[Left - 1])) --Left;
            const size_t After = std::min(Out.size(), Scn + 3 + 1);
            Out = Out.substr(0, Left) + " " + Out.substr(After);
        }
    }
    size_t P = std::string::npos, OpLen = 0;
    for (std::string_view Op : {std::string_view("rg"), std::string_view("k"),
                                std::string_view("g")}) {
        const size_t At = FindOperator(Out, Op);
        if (At != std::string::npos && At > 0) {
            P = At - 1;  // the blank before the operator
            OpLen = Op.size() + 1;
            break;
        }
    }
    if (P == std::string::npos) return Out;
    // The operands: digits, points and blanks left of the operator.
    size_t Run = P;
    while (Run > 0) {
        const char C = Out[Run - 1];
        if (!((C >= '0' && C <= '9') || C == '.' || C == ' ')) break;
        --Run;
    }
    const size_t After = std::min(Out.size(), P + OpLen + 1);
    return Out.substr(0, Run) + " " + Out.substr(After);
}

TPDFIndRef* TPDFField::RegisterIndObj(TPDFObject* Obj) {
    if (!Obj || !FStructure || !FStructure->OnNewIndObj) return nullptr;
    int32_t N = 0, G = 0;
    FStructure->OnNewIndObj(FStructure, Obj, N, G);
    return FStructure->NewIndirectRef(N, G);
}

TPDFIndRef* TPDFField::CopyRef(const TPDFIndRef* Ref) {
    return FStructure->NewIndirectRef(Ref->ObjNum, Ref->GenNum);
}

// ---------------------------------------------------------------------------
// /DA: font and size

TPDFString* TPDFField::FindDAString() {
    TPDFObject* V = GetInheritableValue("DA");
    if (!V && Form && Form->FormDict()) {
        V = Form->FormDict()->FindValueByKeyName("DA", false);
        if (auto* R = ObjAs<TPDFIndRef>(V)) V = Form->FindObject(R);
    }
    return ObjAs<TPDFString>(V);
}

std::string TPDFField::GetDA() {
    TPDFString* S = FindDAString();
    return S ? S->AsString() : std::string();
}

void TPDFField::SetOwnDA(const std::string& DA) {
    if (!FSourceDict || !FStructure) return;
    if (auto* S = ObjAs<TPDFString>(FSourceDict->FindValueByKeyName("DA", false))) {
        S->SetTo(DA);
        S->StringMode = smLiteral;
        FSourceDict->SetChanged(true);
        return;
    }
    FSourceDict->Add("DA", FStructure->NewString(DA, smLiteral));
}

std::string TPDFField::GetFontKeyFromDA() {
    const std::string DA = GetDA();
    const TFontOperator F = ParseFontOperator(DA);
    if (!F.HasSize || F.Slash == std::string::npos) return {};
    return DA.substr(F.Slash + 1, F.BeforeEnd - F.Slash - 1);
}

TPDFIndRef* TPDFField::GetFontRefFromDA() {
    const std::string Key = GetFontKeyFromDA();
    return Key.empty() || !Form ? nullptr : Form->GetFontRef(Key);
}

std::string TPDFField::GetFontName() {
    const std::string Key = GetFontKeyFromDA();
    return Key.empty() || !Form ? std::string() : Form->GetFontName(Key);
}

double TPDFField::GetFontSize() {
    const std::string DA = GetDA();
    const TFontOperator F = ParseFontOperator(DA);
    if (!F.HasSize) return 0;
    return ParseNumber(std::string_view(DA).substr(F.SizeBegin, F.End - F.SizeBegin));
}

void TPDFField::SetFontSize(double Size) {
    if (!FSourceDict || !FStructure) return;
    const std::string N = FormatSizeOperand(Size);
    const std::string Key = Form ? Form->GetDefaultFontKey() : std::string();
    std::string DA = GetDA();
    const TFontOperator F = ParseFontOperator(DA);
    if (TrimA(DA).empty()) {
        DA = "/" + Key + " " + N + " Tf 0 0 0 rg";
    } else if (F.HasSize) {
        DA.replace(F.SizeBegin, F.End - F.SizeBegin, N);
    } else if (F.HasTf) {
        // A font operator with a font and no size, a size and no font, or
        // nothing: completed in place, so that it is the one read back.
        const std::string_view Lone = std::string_view(DA).substr(F.Begin, F.End - F.Begin);
        std::string Operands = !Lone.empty() && Lone[0] == '/' ? std::string(Lone) + " " + N
                                                               : "/" + Key + " " + N;
        if (F.End == F.TfPos) Operands += ' ';
        DA.replace(F.Begin, F.End - F.Begin, Operands);
    } else {
        DA += " /" + Key + " " + N + " Tf";
    }
    SetOwnDA(DA);
    AppearanceChanged();
}

void TPDFField::SetDAFontKey(const std::string& Key) {
    std::string DA = GetDA();
    const TFontOperator F = ParseFontOperator(DA);
    const std::string Name = "/" + Key;
    if (TrimA(DA).empty()) {
        DA = Name + " 0 Tf 0 0 0 rg";
    } else if (F.HasSize) {
        if (F.Slash != std::string::npos)
            DA.replace(F.Slash, F.BeforeEnd - F.Slash, Name);
        else
            DA.insert(F.SizeBegin, Name + " ");
    } else if (F.HasTf) {
        // Completed in place as for the size.
        const std::string_view Lone = std::string_view(DA).substr(F.Begin, F.End - F.Begin);
        std::string Operands;
        if (Lone.empty() || Lone[0] == '/')
            Operands = Name + " 0";
        else
            Operands = Name + " " + std::string(Lone);
        if (F.End == F.TfPos) Operands += ' ';
        DA.replace(F.Begin, F.End - F.Begin, Operands);
    } else {
        DA += " " + Name + " 0 Tf";
    }
    SetOwnDA(DA);
}

void TPDFField::SetFontIndex(int32_t FontIndex) {
    if (!FSourceDict || !FStructure) return;
    const std::string Key = Form ? Form->GetFontKey(FontIndex) : std::string();
    if (!Key.empty()) SetDAFontKey(Key);
    AppearanceChanged();
}

void TPDFField::SetStandardFont(int32_t StandardFontID) {
    if (!FSourceDict || !FStructure) return;
    const bool Known = StandardFontID >= 0 && StandardFontID < int32_t(kStandardFontKeys.size());
    SetDAFontKey(std::string(kStandardFontKeys[Known ? size_t(StandardFontID) : 4]));
    AppearanceChanged();
}

void TPDFField::SetDingbatsFont() {
    // Only the field's own /DA: a parent's or the form's default appearance
    // is shared with other fields, whose text would turn into dingbats.
    SetOwnDA(std::string(kDingbatsDA));
}

// ---------------------------------------------------------------------------
// /DA: text colour

double TPDFField::GetFontColor(int32_t Component) {
    const std::string DA = GetDA();
    // Tokens: how many operands back from the operator the component
    // lies; a component the operator does not have reads 0 rather than
    // the text before the colour.
    struct TOp {
        std::string_view Op;
        int64_t Tokens, Operands;
    };
    const TOp Ops[] = {{"rg", 4 - int64_t(Component), 3},
                       {"k", 5 - int64_t(Component), 4},
                       {"g", 1, 1},
                       {"scn", 1, 1}};
    for (const TOp& O : Ops) {
        const size_t P = FindOperator(DA, O.Op);
        if (P == std::string::npos) continue;
        if (O.Tokens < 1 || O.Tokens > O.Operands) return 0;
        std::string Rest = TrimA(std::string_view(DA).substr(0, P));
        std::string Token;
        for (int64_t I = 0; I < O.Tokens; ++I) {
            Token = PopLastToken(Rest);
            if (Token.empty()) return 0;
        }
        return ParseNumber(Token);
    }
    return 0;
}

std::string TPDFField::GetFontColorSpace() {
    const std::string DA = GetDA();
    std::string Space;
    if (FindOperator(DA, "rg") != std::string::npos) Space = "DeviceRGB";
    if (FindOperator(DA, "k") != std::string::npos) Space = "DeviceCMYK";
    if (const size_t Scn = FindOperator(DA, "scn"); Scn != std::string::npos) {
        std::string Name;
        if (const size_t Cs = FindLastOperator(DA, "cs", Scn); Cs != std::string::npos) {
            std::string Before = DA.substr(0, Cs);
            Name = PopLastToken(Before);
        }
        Space = "Separation: " + Name;
    }
    if (FindOperator(DA, "g") != std::string::npos) Space = "DeviceGray";
    return Space;
}

namespace {

std::string ColorText(std::initializer_list<double> Values, std::string_view Op) {
    std::string Out;
    for (double V : Values) Out += FormatNumber(V, 3) + " ";
    return Out + std::string(Op);
}

}  // namespace

void TPDFField::SetFontColor(double Red, double Green, double Blue) {
    ApplyFontColor(ColorText({Red, Green, Blue}, "rg"));
}

void TPDFField::SetFontColorCMYK(double C, double M, double Y, double K) {
    ApplyFontColor(ColorText({C, M, Y, K}, "k"));
}

void TPDFField::SetFontColorSeparation(std::string_view CSName, double Tint) {
    ApplyFontColor(std::string(1, '/').append(CSName).append(" cs ").append(
        FormatColorOperand(Tint)).append("scn"));
}

void TPDFField::ApplyFontColor(const std::string& Color) {
    if (!FSourceDict || !FStructure) return;
    const std::string Rest = RemoveColorFromDA(GetDA());
    if (!TrimA(Rest).empty()) {
        SetOwnDA(Rest + " " + Color);
    } else {
        const std::string Key = Form ? Form->GetDefaultFontKey() : std::string();
        SetOwnDA("/" + Key + " 0 Tf " + Color);
    }
    AppearanceChanged();
}

// ---------------------------------------------------------------------------
// /MK: colours, captions, rotation, icons

TPDFDictionary* TPDFField::GetMK() { return ObjAs<TPDFDictionary>(Own("MK")); }

void TPDFField::SetMKValue(std::string_view Key, TPDFObject* Value) {
    if (!FSourceDict || !FStructure) return;
    TPDFDictionary* MK = GetMK();
    if (!MK) {
        MK = FStructure->NewDictionary();
        TPDFIndRef* Ref = RegisterIndObj(MK);
        FSourceDict->Add("MK", Ref ? static_cast<TPDFObject*>(Ref) : MK);
    }
    MK->PurgeKey(Key);
    MK->Add(Key, Value);
}

void TPDFField::SetColorArray(std::string_view Key, std::initializer_list<double> Values) {
    if (!FSourceDict || !FStructure) return;
    SetMKValue(Key, FStructure->NewDoubleArray(Values));
}

void TPDFField::RemoveMKKey(std::string_view Key) {
    if (TPDFDictionary* MK = GetMK()) MK->PurgeKey(Key);
}

namespace {
constexpr std::string_view kBCSpace = "VelmoPDFBCColorSpace";
constexpr std::string_view kBGSpace = "VelmoPDFBGColorSpace";
}  // namespace

// A device colour replaces a tint: the colour-space key would make the
// appearance paint a gray value as a tint of that space.
void TPDFField::SetBackgroundColor(double Red, double Green, double Blue) {
    SetColorArray("BG", {Red, Green, Blue});
    RemoveMKKey(kBGSpace);
    AppearanceChanged();
}

void TPDFField::SetBackgroundColorCMYK(double C, double M, double Y, double K) {
    SetColorArray("BG", {C, M, Y, K});
    RemoveMKKey(kBGSpace);
    AppearanceChanged();
}

void TPDFField::SetBackgroundColorGray(double Gray) {
    SetColorArray("BG", {Gray});
    RemoveMKKey(kBGSpace);
    AppearanceChanged();
}

void TPDFField::SetBackgroundColorSeparation(std::string_view CSName, double Tint) {
    if (!FSourceDict || !FStructure) return;
    SetColorArray("BG", {Tint});
    SetMKValue(kBGSpace, FStructure->NewName(CSName));
    AppearanceChanged();
}

void TPDFField::RemoveBackgroundColor() {
    RemoveMKKey("BG");
    AppearanceChanged();
}

void TPDFField::SetBorderColor(double Red, double Green, double Blue) {
    SetColorArray("BC", {Red, Green, Blue});
    RemoveMKKey(kBCSpace);
    AppearanceChanged();
}

void TPDFField::SetBorderColorCMYK(double C, double M, double Y, double K) {
    SetColorArray("BC", {C, M, Y, K});
    RemoveMKKey(kBCSpace);
    AppearanceChanged();
}

void TPDFField::SetBorderColorGray(double Gray) {
    SetColorArray("BC", {Gray});
    RemoveMKKey(kBCSpace);
    AppearanceChanged();
}

void TPDFField::SetBorderColorSeparation(std::string_view CSName, double Tint) {
    if (!FSourceDict || !FStructure) return;
    SetColorArray("BC", {Tint});
    SetMKValue(kBCSpace, FStructure->NewName(CSName));
    AppearanceChanged();
}

void TPDFField::RemoveBorderColor() {
    RemoveMKKey("BC");
    AppearanceChanged();
}

double TPDFField::GetMKColor(std::string_view Key, int32_t Component) {
    auto* A = ObjAs<TPDFArray>(EntryOf(*this, GetMK(), Key));
    if (!A || Component < 1 || Component > A->Count()) return 0;
    auto* N = ObjAs<TPDFNumeric>(Resolve(*this, A->GetItem(Component - 1)));
    return N ? N->AsDouble() : 0;
}

int32_t TPDFField::GetMKColorType(std::string_view Key) {
    auto* A = ObjAs<TPDFArray>(EntryOf(*this, GetMK(), Key));
    return A ? A->Count() : 0;
}

double TPDFField::GetBackgroundColor(int32_t Component) { return GetMKColor("BG", Component); }
int32_t TPDFField::GetBackgroundColorType() { return GetMKColorType("BG"); }
double TPDFField::GetBorderColor(int32_t Component) { return GetMKColor("BC", Component); }
int32_t TPDFField::GetBorderColorType() { return GetMKColorType("BC"); }

std::u16string TPDFField::GetMKText(std::string_view Key) {
    auto* S = ObjAs<TPDFString>(EntryOf(*this, GetMK(), Key));
    return S ? S->AsTextString() : std::u16string();
}

void TPDFField::SetCaption(std::u16string_view NewCaption) {
    if (!FSourceDict || !FStructure) return;
    SetMKValue("CA", FStructure->NewTextString(NewCaption));
    AppearanceChanged();
}

std::u16string TPDFField::GetCaption() { return GetMKText("CA"); }

std::u16string TPDFField::GetCaptionEx(int32_t StringType) {
    switch (StringType) {
        case 1:
            return GetMKText("CA");
        case 2:
            return GetMKText("RC");
        case 3:
            return GetMKText("AC");
        default:
            return {};
    }
}

void TPDFField::SetRotation(int32_t Angle) {
    if (!FSourceDict || !FStructure) return;
    // Into 0 … 359, for every Angle: a quarter turn back is 270.
    Angle %= 360;
    if (Angle < 0) Angle += 360;
    if (TPDFDictionary* MK = GetMK()) {
        if (auto* R = ObjAs<TPDFNumeric>(EntryOf(*this, MK, "R")))
            R->SetTo(Angle);
        else if (Angle != 0)
            MK->Add("R", FStructure->NewNumeric(Angle));
        MK->SetChanged(true);
    } else if (Angle != 0) {
        SetMKValue("R", FStructure->NewNumeric(Angle));
    }
    if (auto* Rect = ObjAs<TPDFArray>(Own("Rect")); Rect && Rect->Count() == 4) {
        double V[4];
        bool Numbers = true;
        for (int32_t I = 0; I < 4; ++I) {
            auto* N = ObjAs<TPDFNumeric>(Resolve(*this, Rect->GetItem(I)));
            Numbers = Numbers && N;
            V[I] = N ? N->AsDouble() : 0;
        }
        if (Numbers) {
            FWidth = std::fabs(V[2] - V[0]);
            FHeight = std::fabs(V[3] - V[1]);
        }
    }
    AppearanceChanged();
}

int32_t TPDFField::GetRotation() {
    auto* R = ObjAs<TPDFNumeric>(EntryOf(*this, GetMK(), "R"));
    return R ? R->AsInteger() : 0;
}

void TPDFField::SetIcon(std::string_view Key, TPDFIndRef* Ref) {
    if (!FSourceDict || !FStructure || !Ref) return;
    SetMKValue(Key, CopyRef(Ref));
    AppearanceChanged();
}

void TPDFField::SetIconStyle(int32_t Placement, std::string_view Scale, std::string_view ScaleType,
                             double HShift, double VShift) {
    if (!FSourceDict || !FStructure) return;
    TPDFStructure& S = *FStructure;
    SetMKValue("TP", S.NewNumeric(Placement));
    TPDFDictionary* IF = S.NewDictionary();
    IF->Add("SW", S.NewName(Scale));
    IF->Add("S", S.NewName(ScaleType));
    IF->Add("A", S.NewDoubleArray({HShift, VShift}));
    SetMKValue("IF", IF);
    AppearanceChanged();
}

// ---------------------------------------------------------------------------
// /BS

TPDFDictionary* TPDFField::GetBS() { return ObjAs<TPDFDictionary>(Own("BS")); }

void TPDFField::SetBorderStyle(double Width, std::string_view Style, double DashOn,
                               double DashOff) {
    if (!FSourceDict || !FStructure) return;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* BS = GetBS();
    if (!BS) {
        // Missing, or of another kind that holds no style.
        BS = S.NewDictionary();
        TPDFIndRef* Ref = RegisterIndObj(BS);
        FSourceDict->Add("BS", Ref ? static_cast<TPDFObject*>(Ref) : BS);
    }
    for (std::string_view Key : {"Type", "W", "S", "D"}) BS->PurgeKey(Key);
    BS->Add("Type", S.NewName("Border"));
    BS->Add("W", S.NewNumeric(Width));
    BS->Add("S", S.NewName(Style));
    if (Style == "D") BS->Add("D", S.NewDoubleArray({DashOn, DashOff}));
    AppearanceChanged();
}

namespace {

// A border style dictionary: /Type absent or /Border.
bool IsBorderDict(TPDFField& F, TPDFDictionary* BS) {
    if (!BS) return false;
    TPDFObject* Type = EntryOf(F, BS, "Type");
    if (!Type) return true;
    auto* N = ObjAs<TPDFName>(Type);
    return N && N->Name() == "Border";
}

}  // namespace

std::string TPDFField::GetBorderStyle() {
    TPDFDictionary* BS = GetBS();
    if (!IsBorderDict(*this, BS)) return "S";
    auto* S = ObjAs<TPDFName>(EntryOf(*this, BS, "S"));
    return S ? S->Name() : std::string("S");
}

double TPDFField::GetBorderProperty(TPDFBorderProperty BP) {
    TPDFDictionary* BS = GetBS();
    if (!IsBorderDict(*this, BS)) return 0;
    if (BP == TPDFBorderProperty::bpWidth) {
        auto* W = ObjAs<TPDFNumeric>(EntryOf(*this, BS, "W"));
        return W ? W->AsDouble() : 0;
    }
    auto* S = ObjAs<TPDFName>(EntryOf(*this, BS, "S"));
    if (!S || S->Name() != "D") return 0;
    auto* D = ObjAs<TPDFArray>(EntryOf(*this, BS, "D"));
    if (!D || D->Count() != 2) return 0;
    auto* N = ObjAs<TPDFNumeric>(
        Resolve(*this, D->GetItem(BP == TPDFBorderProperty::bpDashOn ? 0 : 1)));
    return N ? N->AsDouble() : 0;
}

// ---------------------------------------------------------------------------
// /H, /OC, /AP

void TPDFField::SetHighlightMode(std::string_view Mode) {
    if (!FSourceDict || !FStructure) return;
    FSourceDict->PurgeKey("H");
    FSourceDict->Add("H", FStructure->NewName(Mode));
    AppearanceChanged();
}

void TPDFField::SetOptional(TPDFIndRef* OCGRef) {
    if (!FSourceDict || !FStructure || !OCGRef) return;
    FSourceDict->Add("OC", CopyRef(OCGRef));
}

void TPDFField::SetAppearance(TPDFIndRef* AppRef) {
    if (!FSourceDict || !FStructure) return;
    FSourceDict->PurgeKey("AP");
    if (AppRef) FSourceDict->Add("AP", CopyRef(AppRef));
}

void TPDFField::RemoveAppearanceStream() {
    // The field and, below it, every kid the form lists as a field; each
    // dictionary once, so a /Kids loop ends.
    std::vector<TPDFField*> Pending{this};
    std::unordered_set<const TPDFDictionary*> Seen;
    while (!Pending.empty()) {
        TPDFField* F = Pending.back();
        Pending.pop_back();
        if (!F || !F->FSourceDict || !Seen.insert(F->FSourceDict).second) continue;
        F->FSourceDict->PurgeKey("AP");
        auto* Kids = ObjAs<TPDFArray>(F->Own("Kids"));
        if (!Kids || !Form) continue;
        for (TPDFObject* Item : Kids->LiveItems())
            if (auto* Ref = ObjAs<TPDFIndRef>(Item))
                Pending.push_back(dynamic_cast<TPDFField*>(Form->FindFormField(Ref)));
    }
}

// ---------------------------------------------------------------------------
// Actions

TPDFDictionary* TPDFField::GetAADict(bool Make) {
    if (!FSourceDict || !FStructure) return nullptr;
    TPDFObject* V = FSourceDict->FindValueByKeyName("AA", false);
    if (auto* D = ObjAs<TPDFDictionary>(V)) return D;
    auto* Shared = ObjAs<TPDFDictionary>(Resolve(*this, V));
    if (!Make) return Shared;
    // A new direct dictionary; the triggers of one given by reference are
    // kept in it, and the shared one is left as it is.
    TPDFDictionary* D = FStructure->NewDictionary();
    if (Shared) D->AddDict(Shared);
    FSourceDict->Add("AA", D);
    return D;
}

void TPDFField::PutAction(std::string_view ActionType, TPDFDictionary* Action, bool ForceAA) {
    if (ActionType == "U" && !ForceAA) {
        FSourceDict->Add("A", Action);
        return;
    }
    if (TPDFDictionary* AA = GetAADict(true)) AA->Add(ActionType, Action);
}

namespace {

TPDFDictionary* NewAction(TPDFStructure& S, std::string_view Kind) {
    TPDFDictionary* A = S.NewDictionary();
    A->Add("Type", S.NewName("Action"));
    A->Add("S", S.NewName(Kind));
    return A;
}

}  // namespace

void TPDFField::AddJavaScriptAction(std::string_view ActionType, std::u16string_view JavaScript,
                                    bool AsString, bool Compress) {
    if (!FSourceDict || !FStructure || ActionType.empty()) return;
    (void)Compress;  // a script stream is always compressed
    TPDFStructure& S = *FStructure;
    TPDFDictionary* Action = NewAction(S, "JavaScript");
    TPDFObject* JS = nullptr;
    if (!AsString && S.OnNewIndObj) JS = RegisterIndObj(S.NewTextStream(JavaScript, true));
    if (!JS) JS = S.NewTextString(JavaScript);
    Action->Add("JS", JS);
    PutAction(ActionType, Action, false);
}

void TPDFField::AddWebLinkAction(std::string_view ActionType, std::string_view Link) {
    if (!FSourceDict || !FStructure || ActionType.empty()) return;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* Action = NewAction(S, "URI");
    Action->Add("URI", S.NewString(Link, smLiteral));
    PutAction(ActionType, Action, false);
}

void TPDFField::AddSubmitAction(std::string_view ActionType, std::string_view Link,
                                int32_t Flags) {
    if (!FSourceDict || !FStructure || ActionType.empty()) return;
    TPDFStructure& S = *FStructure;
    TPDFDictionary* Action = NewAction(S, "SubmitForm");
    if (Flags != -1) Action->Add("Flags", S.NewNumeric(Flags));
    // The target goes with the action under every trigger: a submit action
    // without one has nowhere to send the form.
    TPDFDictionary* Target = S.NewDictionary();
    Target->Add("F", S.NewString(Link, smLiteral));
    Target->Add("FS", S.NewName("URL"));
    Action->Add("F", Target);
    PutAction(ActionType, Action, false);
}

void TPDFField::AddResetAction(std::string_view ActionType) {
    if (!FSourceDict || !FStructure || ActionType.empty()) return;
    PutAction(ActionType, NewAction(*FStructure, "ResetForm"), true);
}

TPDFDictionary* TPDFField::GetActionDict(std::string_view Key, bool FromA) {
    if (!FSourceDict) return nullptr;
    if (FromA) return ObjAs<TPDFDictionary>(Own("A"));
    return ObjAs<TPDFDictionary>(EntryOf(*this, GetAADict(false), Key));
}

TPDFDictionary* TPDFField::GetAction(std::string_view TriggerEvent) {
    return GetActionDict(TriggerEvent, TriggerEvent.empty());
}

namespace {

std::u16string ScriptOf(TPDFField& F, TPDFDictionary* Action) {
    TPDFObject* JS = EntryOf(F, Action, "JS");
    if (auto* S = ObjAs<TPDFString>(JS)) return S->AsTextString();
    if (auto* St = ObjAs<TPDFStream>(JS)) return St->GetDecodedTextStream();
    return {};
}

std::string URIOf(TPDFField& F, TPDFDictionary* Action) {
    auto* S = ObjAs<TPDFString>(EntryOf(F, Action, "URI"));
    return S ? S->AsString() : std::string();
}

std::u16string SubmitTargetOf(TPDFField& F, TPDFDictionary* Action) {
    auto* Target = ObjAs<TPDFDictionary>(EntryOf(F, Action, "F"));
    auto* S = ObjAs<TPDFString>(EntryOf(F, Target, "F"));
    return S ? S->AsTextString() : std::u16string();
}

}  // namespace

std::u16string TPDFField::GetJavaScriptAction(std::string_view ActionType) {
    std::u16string JS = ScriptOf(*this, GetActionDict(ActionType, false));
    if (JS.empty() && ActionType == "U") JS = ScriptOf(*this, GetActionDict({}, true));
    return JS;
}

std::string TPDFField::GetWebLinkAction(std::string_view ActionType) {
    std::string URI = URIOf(*this, GetActionDict(ActionType, false));
    if (URI.empty() && ActionType == "U") URI = URIOf(*this, GetActionDict({}, true));
    return URI;
}

std::u16string TPDFField::GetSubmitActionString(std::u16string_view ActionType) {
    const std::string Key = NarrowKey(ActionType);
    if (Key == "U") return SubmitTargetOf(*this, GetActionDict({}, true));
    return SubmitTargetOf(*this, GetActionDict(Key, false));
}

}  // namespace velmo
