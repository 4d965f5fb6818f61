// Form fields through the public class: making and removing fields, kids
// and options, and setting how fields look (fonts, colours, borders,
// captions, icons, check marks, rotation and appearance streams).
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

#include "api/FormFieldAccess.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "document/CapturedPage.h"
#include "document/FontBase.h"
#include "document/FormBase.h"
#include "document/ImageBase.h"
#include "document/PageTree.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

// A colour component the text colour of a field accepts.
bool InUnitRange(double V) { return V >= 0 && V <= 1; }

}  // namespace

// ---------------------------------------------------------------------------
// The form and its fonts

void TVelmoPDFImpl::GiveFormDefaultFont(TPDFFormBase* Form) {
    if (!Form) return;
    TPDFFontBase* Font = FSelDoc->Font(0);
    if (!Font) {
        // Helvetica, which also becomes the selected font.
        const int32_t ID = AddStandardFont(4);
        Font = dynamic_cast<TPDFFontBase*>(static_cast<TObject*>(IDToObject(ID, TVPLIDKind::idFont)));
    }
    if (Font) Form->AddFont(Font);
}

TPDFFormBase* TVelmoPDFImpl::MakeForm(bool WithFont) {
    if (TPDFFormBase* Form = SelForm()) return Form;
    FSelDoc->NewAcroForm();
    TPDFFormBase* Form = SelForm();
    if (Form && WithFont) GiveFormDefaultFont(Form);
    return Form;
}

bool TVelmoPDFImpl::UseFormSeparation(const std::u16string& ColorName, std::string& CSName) {
    TPDFFormBase* Form = SelForm();
    if (!Form) return false;
    // The name goes through 8-bit text: a name that does not survive the
    // round trip names no separation.
    TPDFSeparationColor Color;
    if (!FSelDoc->FindSeparation(WideToAnsi(ColorName), Color)) return false;
    if (AnsiToWide(Color.ColorName) != ColorName || !Color.CS || Color.CSName.empty())
        return false;
    Form->UseSeparationColor(Color.CSName, FSelDoc->Structure()->NewIndirectRef(
                                               Color.CS->ObjNum, Color.CS->GenNum));
    CSName = Color.CSName;
    return true;
}

void TVelmoPDFImpl::ReleaseFieldWidgets(TPDFFieldBase* F) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    if (!F || !Tree) return;
    // The field and every widget below it, each dictionary once: a radio
    // kid may hold its widget as a kid of its own.
    constexpr int32_t kMaxDepth = 32;
    std::vector<const TPDFIndRef*> Refs{F->FieldRef()};
    std::unordered_set<const TPDFDictionary*> Seen;
    std::vector<std::pair<TPDFDictionary*, int32_t>> Todo{{F->SourceDict(), 0}};
    while (!Todo.empty()) {
        const auto [D, Depth] = Todo.back();
        Todo.pop_back();
        if (!D || Depth >= kMaxDepth || !Seen.insert(D).second) continue;
        auto* Kids = ObjAs<TPDFArray>(D->FindValueByKeyName("Kids", true));
        if (!Kids) continue;
        for (TPDFObject* Item : Kids->LiveItems())
            if (auto* R = ObjAs<TPDFIndRef>(Item)) {
                Refs.push_back(R);
                Todo.push_back({ObjAs<TPDFDictionary>(R->Obj()), Depth + 1});
            }
    }
    // Every page lets them go, whatever /P says: a widget that two pages
    // list, or that names no page, would otherwise stay behind pointing at
    // a field that is gone.
    ReleaseFromPages(Tree, Refs);
}

// ---------------------------------------------------------------------------
// Creating and removing

int32_t TVelmoPDFImpl::NewFormField(const std::u16string& Title, int32_t FieldType) {
    return Guarded(0, [&] {
        TPDFFormBase* Form = MakeForm(true);
        if (!Form || FieldType < 1 || FieldType > 7) return 0;
        TPDFStructure* S = FSelDoc->Structure();
        TPDFIndRef* Ref = Form->NewIndObj(S->NewDictionary());
        if (!Ref) return 0;
        const auto Type = TPDFFieldType(FieldType);
        TPDFFieldBase* F = Form->NewField(Title, Type, Ref);
        if (!F) return 0;
        if (Type != TPDFFieldType::ftRadioButton && Type != TPDFFieldType::ftParent) {
            TPDFPageTree* Tree = FSelDoc->PageTree();
            if (Tree && Tree->ThisPage()) {
                Tree->UseField(S->NewIndirectRef(Ref->ObjNum, Ref->GenNum));
                F->SetPageRef(Tree->Page(), Tree->PageRef());
            }
        }
        F->SetFontSize(10);
        const int32_t Index = Form->GetFormFieldIndex(Ref);
        return Index >= 0 ? Index + 1 : Form->GetCount();
    });
}

int32_t TVelmoPDFImpl::NewChildFormField(int32_t Index, const std::u16string& Title,
                                     int32_t FieldType) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* Parent = FindField(Index, Temp);
        if (!Parent) return 0;
        const int32_t Child = NewFormField(Title, FieldType);
        TPDFFormBase* Form = SelForm();
        TPDFFieldBase* C = Form && Child > 0 ? Form->GetField(Child - 1) : nullptr;
        if (!C) return 0;
        Parent->AddChild(C);
        Form->DetachField(Child - 1);
        // The child names a temporary kid as its parent: the form keeps it.
        if (Temp && C->Parent == Temp.get()) Form->KeepField(std::move(Temp));
        return Child;
    });
}

int32_t TVelmoPDFImpl::AddFormFieldSub(int32_t Index, const std::u16string& SubName) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        switch (F->GetFieldType()) {
            case TPDFFieldType::ftRadioButton: {
                const int32_t Kid = F->AddRadioButtonChild(SubName);
                if (Kid < 1) return 0;
                if (std::unique_ptr<TPDFFieldBase> New = F->MakeTempChild(Kid)) {
                    TPDFPageTree* Tree = FSelDoc->PageTree();
                    if (Tree && Tree->ThisPage() && New->FieldRef()) {
                        Tree->UseField(FSelDoc->Structure()->NewIndirectRef(
                            New->FieldRef()->ObjNum, New->FieldRef()->GenNum));
                        New->SetPageRef(Tree->Page(), Tree->PageRef());
                    }
                }
                if (Kid > F->SubCount()) return 0;
                return MakeKidIndex(Index, Kid);
            }
            case TPDFFieldType::ftChoice:
                F->AddOpt(SubName);
                return 0;
            default:
                return 0;
        }
    });
}

int32_t TVelmoPDFImpl::AddFormFieldChoiceSub(int32_t Index, const std::u16string& SubName,
                                         const std::u16string& DisplayName) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (F && F->GetFieldType() == TPDFFieldType::ftChoice) F->AddChoiceOpt(SubName, DisplayName);
        return 0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldChoiceSub(int32_t Index, int32_t SubIndex,
                                         const std::u16string& SubName,
                                         const std::u16string& DisplayName) {
    return Guarded(0, [&] {
        TPDFFieldBase* F = FindListField(Index);
        return F ? F->SetSubName(ZeroBased(SubIndex), SubName, DisplayName) : 0;
    });
}

int32_t TVelmoPDFImpl::RemoveFormFieldChoiceSub(int32_t Index, const std::u16string& SubName) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->DeleteSubName(SubName) : 0;
    });
}

int32_t TVelmoPDFImpl::DeleteFormField(int32_t Index) {
    return Guarded(0, [&] {
        if (IsKidIndex(Index)) {
            // The kid leaves its parent and its page: a widget the form no
            // longer lists would still show and take input.
            std::unique_ptr<TPDFFieldBase> Temp;
            if (TPDFFieldBase* Kid = FindField(Index, Temp)) {
                ReleaseFieldWidgets(Kid);
                Kid->DeleteFromParent();
            }
            return 0;
        }
        TPDFFormBase* Form = SelForm();
        TPDFFieldBase* F = FindListField(Index);
        if (!Form || !F) return 0;
        ReleaseFieldWidgets(F);
        std::unique_ptr<TPDFFieldBase> Gone = Form->DeleteField(Index - 1);
        Form->ForgetParent(Gone ? Gone.get() : F);
        return 1;
    });
}

int32_t TVelmoPDFImpl::SetNeedAppearances(int32_t NewValue) {
    return Guarded(1, [&] {
        if (TPDFFormBase* Form = MakeForm(false)) {
            if (Form->GetFontCount() == 0) GiveFormDefaultFont(Form);
            Form->NeedAppearances(NewValue != 0);
        }
        return 1;
    });
}

// ---------------------------------------------------------------------------
// Fonts and text

int32_t TVelmoPDFImpl::GetFormFontCount() {
    return Guarded(0, [&] {
        TPDFFormBase* Form = SelForm();
        return Form ? Form->GetFontCount() : 0;
    });
}

std::u16string TVelmoPDFImpl::GetFormFontName(int32_t FontIndex) {
    return Guarded(std::u16string(), [&] {
        TPDFFormBase* Form = SelForm();
        return Form ? AnsiToWide(Form->GetFormFontName(FontIndex)) : std::u16string();
    });
}

int32_t TVelmoPDFImpl::AddFormFont(int32_t FontID) {
    return Guarded(0, [&] {
        auto* Font = dynamic_cast<TPDFFontBase*>(
            static_cast<TObject*>(IDToObject(FontID, TVPLIDKind::idFont)));
        if (!Font || !FSelDoc->IsFont(Font)) return 0;
        TPDFFormBase* Form = MakeForm(false);
        return Form ? Form->AddFont(Font) : 0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldFont(int32_t Index, int32_t FontIndex) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F || FontIndex < 1 || FontIndex > GetFormFontCount()) return 0;
        F->SetFontIndex(FontIndex);
        return 1;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldStandardFont(int32_t Index, int32_t StandardFontID) {
    return Guarded(0, [&] {
        if (StandardFontID < 0 || StandardFontID > 13) return 0;
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->SetStandardFont(StandardFontID);
        return 1;
    });
}

std::u16string TVelmoPDFImpl::GetFormFieldFontName(int32_t Index) {
    return Guarded(std::u16string(), [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? AnsiToWide(F->GetFontName()) : std::u16string();
    });
}

double TVelmoPDFImpl::GetFormFieldTextSize(int32_t Index) {
    return Guarded(0.0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetFontSize() : 0.0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldTextSize(int32_t Index, double NewTextSize) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        TPDFFormBase* Form = SelForm();
        if (!F || !Form) return 0;
        if (Form->GetFontCount() == 0) AddFormFont(AddStandardFont(4));
        F->SetFontSize(NewTextSize);
        return 1;
    });
}

double TVelmoPDFImpl::GetFormFieldColor(int32_t Index, int32_t ColorComponent) {
    return Guarded(0.0, [&] {
        if (ColorComponent < 1 || ColorComponent > 3) return 0.0;
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetFontColor(ColorComponent) : 0.0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldColor(int32_t Index, double Red, double Green, double Blue) {
    return Guarded(0, [&] {
        if (!InUnitRange(Red) || !InUnitRange(Green) || !InUnitRange(Blue)) return 0;
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->SetFontColor(Red, Green, Blue);
        return 1;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldColorCMYK(int32_t Index, double C, double M, double Y, double K) {
    return Guarded(0, [&] {
        if (!InUnitRange(C) || !InUnitRange(M) || !InUnitRange(Y) || !InUnitRange(K)) return 0;
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->SetFontColorCMYK(C, M, Y, K);
        return 1;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldColorSep(int32_t Index, const std::u16string& ColorName,
                                        double Tint) {
    return Guarded(0, [&] {
        std::string CSName;
        if (!UseFormSeparation(ColorName, CSName)) return 0;
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->SetFontColorSeparation(CSName, Tint);
        return 1;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldAlignment(int32_t Index, int32_t Alignment) {
    return Guarded(0, [&] {
        if (Alignment < 0 || Alignment > 3) return 0;
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        F->SetAlignment(Alignment);
        return 1;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldAlignment(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetAlignment() : 0;
    });
}

// ---------------------------------------------------------------------------
// Colours and borders of widgets (the values are written as given)

template <class TSet>
int32_t TVelmoPDFImpl::WithFormField(int32_t Index, TSet&& Set) {
    std::unique_ptr<TPDFFieldBase> Temp;
    TPDFFieldBase* F = FindField(Index, Temp);
    if (!F) return 0;
    Set(*F);
    return 1;
}

int32_t TVelmoPDFImpl::SetFormFieldBackgroundColor(int32_t Index, double Red, double Green,
                                               double Blue) {
    return Guarded(0, [&] {
        return WithFormField(Index, [&](TPDFFieldBase& F) { F.SetBackgroundColor(Red, Green, Blue); });
    });
}

int32_t TVelmoPDFImpl::SetFormFieldBackgroundColorCMYK(int32_t Index, double C, double M, double Y,
                                                   double K) {
    return Guarded(0, [&] {
        return WithFormField(Index,
                         [&](TPDFFieldBase& F) { F.SetBackgroundColorCMYK(C, M, Y, K); });
    });
}

int32_t TVelmoPDFImpl::SetFormFieldBackgroundColorGray(int32_t Index, double G) {
    return Guarded(0, [&] {
        return WithFormField(Index, [&](TPDFFieldBase& F) { F.SetBackgroundColorGray(G); });
    });
}

int32_t TVelmoPDFImpl::SetFormFieldBackgroundColorSep(int32_t Index, const std::u16string& ColorName,
                                                  double Tint) {
    return Guarded(0, [&] {
        std::string CSName;
        if (!UseFormSeparation(ColorName, CSName)) return 0;
        return WithFormField(Index, [&](TPDFFieldBase& F) {
            F.SetBackgroundColorSeparation(CSName, Tint);
        });
    });
}

int32_t TVelmoPDFImpl::RemoveFormFieldBackgroundColor(int32_t Index) {
    return Guarded(0, [&] {
        return WithFormField(Index, [&](TPDFFieldBase& F) { F.RemoveBackgroundColor(); });
    });
}

double TVelmoPDFImpl::GetFormFieldBackgroundColor(int32_t Index, int32_t ColorComponent) {
    return Guarded(0.0, [&] {
        if (ColorComponent < 1 || ColorComponent > 4) return 0.0;
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetBackgroundColor(ColorComponent) : 0.0;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldBackgroundColorType(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetBackgroundColorType() : 0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldBorderColor(int32_t Index, double Red, double Green, double Blue) {
    return Guarded(0, [&] {
        return WithFormField(Index, [&](TPDFFieldBase& F) { F.SetBorderColor(Red, Green, Blue); });
    });
}

int32_t TVelmoPDFImpl::SetFormFieldBorderColorCMYK(int32_t Index, double C, double M, double Y,
                                               double K) {
    return Guarded(0, [&] {
        return WithFormField(Index, [&](TPDFFieldBase& F) { F.SetBorderColorCMYK(C, M, Y, K); });
    });
}

int32_t TVelmoPDFImpl::SetFormFieldBorderColorGray(int32_t Index, double G) {
    return Guarded(0, [&] {
        return WithFormField(Index, [&](TPDFFieldBase& F) { F.SetBorderColorGray(G); });
    });
}

int32_t TVelmoPDFImpl::SetFormFieldBorderColorSep(int32_t Index, const std::u16string& ColorName,
                                              double Tint) {
    return Guarded(0, [&] {
        std::string CSName;
        if (!UseFormSeparation(ColorName, CSName)) return 0;
        return WithFormField(Index,
                         [&](TPDFFieldBase& F) { F.SetBorderColorSeparation(CSName, Tint); });
    });
}

int32_t TVelmoPDFImpl::RemoveFormFieldBorderColor(int32_t Index) {
    return Guarded(0, [&] {
        return WithFormField(Index, [&](TPDFFieldBase& F) { F.RemoveBorderColor(); });
    });
}

double TVelmoPDFImpl::GetFormFieldBorderColor(int32_t Index, int32_t ColorComponent) {
    return Guarded(0.0, [&] {
        if (ColorComponent < 1 || ColorComponent > 4) return 0.0;
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetBorderColor(ColorComponent) : 0.0;
    });
}

int32_t TVelmoPDFImpl::GetFormFieldBorderColorType(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetBorderColorType() : 0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldBorderStyle(int32_t Index, double Width, int32_t Style,
                                           double DashOn, double DashOff) {
    return Guarded(0, [&] {
        static constexpr const char* Names[] = {"S", "D", "B", "I", "U"};
        if (Style < 0 || Style > 4) Style = 0;
        return WithFormField(Index, [&](TPDFFieldBase& F) {
            F.SetBorderStyle(UnitsToPoints(Width), Names[Style], UnitsToPoints(DashOn),
                             UnitsToPoints(DashOff));
        });
    });
}

int32_t TVelmoPDFImpl::GetFormFieldBorderStyle(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0;
        const std::string Style = F->GetBorderStyle();
        if (Style == "D") return 1;
        if (Style == "B") return 2;
        if (Style == "I") return 3;
        if (Style == "U") return 4;
        return 0;
    });
}

double TVelmoPDFImpl::GetFormFieldBorderProperty(int32_t Index, int32_t PropKey) {
    return Guarded(0.0, [&] {
        if (PropKey < 1 || PropKey > 3) return 0.0;
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        if (!F) return 0.0;
        static constexpr TPDFBorderProperty Props[] = {
            TPDFBorderProperty::bpWidth, TPDFBorderProperty::bpDashOn,
            TPDFBorderProperty::bpDashOff};
        return F->GetBorderProperty(Props[PropKey - 1]) * FSelDoc->FScale;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldHighlightMode(int32_t Index, int32_t NewMode) {
    return Guarded(0, [&] {
        static constexpr const char* Names[] = {"N", "I", "O", "P"};
        if (NewMode < 0 || NewMode > 3) NewMode = 0;
        return WithFormField(Index, [&](TPDFFieldBase& F) { F.SetHighlightMode(Names[NewMode]); });
    });
}

// ---------------------------------------------------------------------------
// Captions, icons, check marks and appearance

int32_t TVelmoPDFImpl::SetFormFieldCaption(int32_t Index, const std::u16string& NewCaption) {
    return Guarded(0, [&] {
        return WithFormField(Index, [&](TPDFFieldBase& F) { F.SetCaption(NewCaption); });
    });
}

std::u16string TVelmoPDFImpl::GetFormFieldCaption(int32_t Index) {
    return Guarded(std::u16string(), [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetCaption() : std::u16string();
    });
}

std::u16string TVelmoPDFImpl::GetFormFieldCaptionEx(int32_t Index, int32_t StringType) {
    return Guarded(std::u16string(), [&] {
        if (StringType < 1 || StringType > 3) return std::u16string();
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetCaptionEx(StringType) : std::u16string();
    });
}

int32_t TVelmoPDFImpl::SetFormFieldIcon(int32_t Index, int32_t IconType, int32_t CaptureID) {
    return Guarded(0, [&] {
        static constexpr const char* Keys[] = {"I", "RI", "IX"};
        auto* Capture =
            static_cast<TPDFCapturedPage*>(IDToObject(CaptureID, TVPLIDKind::idCapturedPage));
        if (!Capture || !FSelDoc->HasCapturedPage(Capture) || !Capture->XObject) return 0;
        if (IconType < 0 || IconType > 2) return 0;
        TPDFIndRef* X = Capture->XObject;
        return WithFormField(Index, [&](TPDFFieldBase& F) {
            F.SetIcon(Keys[IconType], FSelDoc->Structure()->NewIndirectRef(X->ObjNum, X->GenNum));
        });
    });
}

int32_t TVelmoPDFImpl::SetFormFieldIconStyle(int32_t Index, int32_t Placement, int32_t Scale,
                                         int32_t ScaleType, int32_t HorizontalShift,
                                         int32_t VerticalShift) {
    return Guarded(0, [&] {
        static constexpr const char* ScaleNames[] = {"A", "B", "S", "N"};
        static constexpr const char* TypeNames[] = {"A", "P"};
        if (Placement < 0 || Placement > 6) Placement = 0;
        if (Scale < 0 || Scale > 3) Scale = 0;
        if (ScaleType < 0 || ScaleType > 1) ScaleType = 0;
        HorizontalShift = std::clamp(HorizontalShift, 0, 100);
        VerticalShift = std::clamp(VerticalShift, 0, 100);
        return WithFormField(Index, [&](TPDFFieldBase& F) {
            F.SetIconStyle(Placement, ScaleNames[Scale], TypeNames[ScaleType],
                           HorizontalShift / 100.0, VerticalShift / 100.0);
        });
    });
}

int32_t TVelmoPDFImpl::SetFormFieldCheckStyle(int32_t Index, int32_t CheckStyle, int32_t Position) {
    return Guarded(0, [&] {
        if (CheckStyle < 0 || CheckStyle > 8 || Position < 0 || Position > 2) return 0;
        return WithFormField(Index, [&](TPDFFieldBase& F) {
            F.SetCheckStyle(TPDFFormFieldCheckStyle(CheckStyle),
                            TPDFFormFieldCheckPosition(Position));
        });
    });
}

int32_t TVelmoPDFImpl::GetFormFieldCheckStyle(int32_t Index) {
    constexpr int32_t None = int32_t(TPDFFormFieldCheckStyle::csNone);
    static_assert(None == 8, "GetFormFieldCheckStyle's failure value in tools/api-fallbacks.txt");
    return Guarded(None, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? int32_t(F->GetCheckStyle()) : None;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldRotation(int32_t Index, int32_t Angle) {
    return Guarded(0, [&] {
        if (Angle % 90 != 0) return 0;
        return WithFormField(Index, [&](TPDFFieldBase& F) { F.SetRotation(Angle); });
    });
}

int32_t TVelmoPDFImpl::GetFormFieldRotation(int32_t Index) {
    return Guarded(0, [&] {
        std::unique_ptr<TPDFFieldBase> Temp;
        TPDFFieldBase* F = FindField(Index, Temp);
        return F ? F->GetRotation() : 0;
    });
}

int32_t TVelmoPDFImpl::SetFormFieldSignatureImage(int32_t Index, int32_t ImageID, int32_t Options) {
    return Guarded(0, [&] {
        TPDFImageBase* Image = FindDocImage(ImageID);
        if (!Image || !Image->FIndRef) return 0;
        TPDFIndRef* R = Image->FIndRef;
        return WithFormField(Index, [&](TPDFFieldBase& F) {
            F.SetSignatureImage(FSelDoc->Structure()->NewIndirectRef(R->ObjNum, R->GenNum),
                                Options);
        });
    });
}

int32_t TVelmoPDFImpl::SetFormFieldOptional(int32_t Index, int32_t OptionalContentGroupID) {
    return Guarded(0, [&] {
        TPDFIndRef* Group = FindSelOCG(OptionalContentGroupID);
        if (!Group) return 0;
        return WithFormField(Index, [&](TPDFFieldBase& F) {
            F.SetOptional(FSelDoc->Structure()->NewIndirectRef(Group->ObjNum, Group->GenNum));
        });
    });
}

int32_t TVelmoPDFImpl::UpdateAppearanceStream(int32_t Index) {
    return Guarded(0, [&] {
        return WithFormField(Index, [&](TPDFFieldBase& F) { F.UpdateAppearanceStream(false); });
    });
}

int32_t TVelmoPDFImpl::RemoveAppearanceStream(int32_t Index) {
    return Guarded(0, [&] {
        return WithFormField(Index, [&](TPDFFieldBase& F) { F.RemoveAppearanceStream(); });
    });
}

}  // namespace velmo
