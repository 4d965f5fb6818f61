// Field values and options: the value and default value of every kind of
// field, the appearance states of buttons and the options of choice fields
// (sub names and display names), and edits of the option list.
#include <algorithm>
#include <set>
#include <unordered_map>

#include "core/Structure.h"
#include "core/TextStrings.h"
#include "core/Unicode.h"
#include "forms/Field.h"

namespace velmo {

namespace {

constexpr uint32_t kEditFlag = 0x40000;          // bit 19: a combo box that takes any text
constexpr uint32_t kMultiSelectFlag = 0x200000;  // bit 22

// Names and option texts compare without regard to ASCII letter case.
std::string FoldCase(std::string_view S) {
    std::string Out(S);
    for (char& C : Out)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return Out;
}

// A string value of a choice field: text strings as written by others
// (UTF-16 with its mark, or PDFDocEncoding), UTF-8 bytes as older files of
// ours hold them.
std::u16string ChoiceText(const TPDFString* S) {
    const std::string& B = S->AsString();
    const bool Unicode = B.size() >= 2 && uint8_t(B[0]) == 0xFE && uint8_t(B[1]) == 0xFF;
    if (!Unicode && IsValidUTF8(B)) return UTF8ToWide(B);
    return PDFTextStringToWideString(B);
}

// The export text of an /Opt item: the item, or the first element of an
// array item, when it is a string.
TPDFString* ExportString(TPDFField& F, TPDFObject* Item) {
    if (auto* R = ObjAs<TPDFIndRef>(Item)) Item = F.FindObject(R);
    if (auto* A = ObjAs<TPDFArray>(Item)) {
        Item = A->GetItem(0);
        if (auto* R = ObjAs<TPDFIndRef>(Item)) Item = F.FindObject(R);
    }
    return ObjAs<TPDFString>(Item);
}

TPDFObject* Resolved(TPDFField& F, TPDFObject* O) {
    if (auto* R = ObjAs<TPDFIndRef>(O)) return F.FindObject(R);
    return O;
}

}  // namespace

// ---------------------------------------------------------------------------
// Values

std::u16string TPDFField::ValueObjectToText(TPDFObject* Value) {
    if (auto* R = ObjAs<TPDFIndRef>(Value)) Value = FindObject(R);
    GetFieldType();  // fills the cached type
    switch (FFieldType) {
        case TPDFFieldType::ftText:
            if (auto* S = ObjAs<TPDFString>(Value)) return FieldTextString(S);
            if (auto* St = ObjAs<TPDFStream>(Value)) return PDFTextStringToWideString(St->GetDecodedStream());
            return {};
        case TPDFFieldType::ftCheckbox:
        case TPDFFieldType::ftRadioButton:
            if (auto* N = ObjAs<TPDFName>(Value)) return ASCIIToWideString(N->Name());
            return u"Off";
        case TPDFFieldType::ftChoice: {
            if (auto* N = ObjAs<TPDFName>(Value)) return ASCIIToWideString(N->Name());
            if (auto* S = ObjAs<TPDFString>(Value)) return ChoiceText(S);
            std::u16string Out;
            if (auto* A = ObjAs<TPDFArray>(Value)) {
                bool First = true;
                for (TPDFObject* Item : A->LiveItems()) {
                    auto* S = ObjAs<TPDFString>(Resolved(*this, Item));
                    if (!S) continue;
                    if (!First) Out += u'\r';
                    Out += ChoiceText(S);
                    First = false;
                }
            }
            return Out;
        }
        case TPDFFieldType::ftSignature: {
            auto* D = ObjAs<TPDFDictionary>(Value);
            if (!D) return {};
            const std::string Text = D->Output();
            return std::u16string(Text.begin(), Text.end());
        }
        default:
            return {};
    }
}

std::u16string TPDFField::GetValue() { return ValueObjectToText(GetInheritableValue("V")); }

std::u16string TPDFField::GetDefaultValue() { return ValueObjectToText(GetInheritableValue("DV")); }

void TPDFField::SetValue(std::u16string_view Value) {
    SetValueByKey(Value, "V");
    AppearanceChanged();
}

void TPDFField::SetDefaultValue(std::u16string_view Value) { SetValueByKey(Value, "DV"); }

void TPDFField::SetKidStates(const std::string& State) {
    auto* Kids = ObjAs<TPDFArray>(Own("Kids"));
    if (!Kids || !FStructure) return;
    for (TPDFObject* Item : Kids->LiveItems()) {
        auto* Ref = ObjAs<TPDFIndRef>(Item);
        auto* Kid = ObjAs<TPDFDictionary>(FindObject(Ref));
        if (!Kid) continue;
        bool Has = false;
        if (auto* AP = ObjAs<TPDFDictionary>(Resolved(*this, Kid->FindValueByKeyName("AP", false))))
            for (const char* Key : {"N", "R", "D"})
                if (auto* States =
                        ObjAs<TPDFDictionary>(Resolved(*this, AP->FindValueByKeyName(Key, false))))
                    Has = Has || States->FindIndexByKeyName(State) >= 0;
        Kid->Add("AS", FStructure->NewName(Has ? State : "Off"));
    }
}

void TPDFField::SetValueByKey(std::u16string_view Value, std::string_view Key) {
    if (!FSourceDict || !FStructure) return;
    TPDFStructure& S = *FStructure;
    const TPDFFieldType Type = GetFieldType();
    switch (Type) {
        case TPDFFieldType::ftText:
        case TPDFFieldType::ftParent:
            FSourceDict->PurgeKey(Key);
            FSourceDict->Add(Key, S.NewTextString(Value));
            return;
        case TPDFFieldType::ftCheckbox:
        case TPDFFieldType::ftRadioButton: {
            const std::string N = WideStringToPDFDocEncoding(Value);
            SetKidStates(N);
            if (auto* Name = ObjAs<TPDFName>(Own(Key)))
                Name->SetTo(N);
            else
                FSourceDict->Add(Key, S.NewName(N));
            if (Key != "V") return;
            // Every state stream is marked as a form object; /AS shows the
            // state when the field has its appearance.
            bool HasState = false;
            auto* AP = ObjAs<TPDFDictionary>(Own("AP"));
            if (auto* Normal =
                    AP ? ObjAs<TPDFDictionary>(Resolved(*this, AP->FindValueByKeyName("N", false)))
                       : nullptr) {
                for (const TPDFEntry& E : Normal->GetEntries()) {
                    if (auto* St = ObjAs<TPDFStream>(Resolved(*this, E.Value))) {
                        St->FDictionary->Add("Type", S.NewName("XObject"));
                        St->FDictionary->Add("Subtype", S.NewName("Form"));
                    }
                }
                HasState = ObjAs<TPDFIndRef>(Normal->FindValueByKeyName(N, false)) != nullptr;
            }
            if (auto* AS = ObjAs<TPDFName>(FSourceDict->FindValueByKeyName("AS", false)))
                AS->SetTo(HasState ? N : "Off");
            else
                FSourceDict->Add("AS", S.NewName(HasState ? N : "Off"));
            return;
        }
        case TPDFFieldType::ftChoice: {
            // The value as lines, each matched against the options.
            if (!FGotSubNames) LoadSubNames();
            std::unordered_map<std::string, int32_t> ByName;
            for (size_t I = 0; I < FSubNames.size(); ++I)
                ByName.try_emplace(FoldCase(FSubNames[I].Name), int32_t(I));
            const std::string Utf8 = WideToUTF8(Value);
            std::set<int32_t> Selected;
            size_t Start = 0;
            while (Start <= Utf8.size()) {
                size_t End = Utf8.find_first_of(std::string_view("\r\n\0", 3), Start);
                if (End == std::string::npos) End = Utf8.size();
                if (End > Start) {
                    auto It =
                        ByName.find(FoldCase(std::string_view(Utf8).substr(Start, End - Start)));
                    if (It != ByName.end()) Selected.insert(It->second);
                }
                Start = End + 1;
            }
            const uint32_t Flags = uint32_t(GetFlags());
            auto OptionText = [&](int32_t I) {
                return S.NewTextString(UTF8ToWide(FSubNames[size_t(I)].Name));
            };
            if (Selected.empty()) {
                FSourceDict->PurgeKey(Key);
                if (Key == "V") FSourceDict->PurgeKey("I");
                if (Flags & kEditFlag) FSourceDict->Add(Key, S.NewTextString(Value));
            } else if (Flags & kMultiSelectFlag) {
                FSourceDict->PurgeKey(Key);
                if (Selected.size() == 1) {
                    FSourceDict->Add(Key, OptionText(*Selected.begin()));
                } else {
                    TPDFArray* Texts = S.NewArray();
                    for (int32_t I : Selected) Texts->Add(OptionText(I));
                    FSourceDict->Add(Key, Texts);
                }
                if (Key == "V") {
                    TPDFArray* Indexes = S.NewArray();
                    for (int32_t I : Selected) Indexes->Add(S.NewNumeric(I));
                    FSourceDict->PurgeKey("I");
                    FSourceDict->Add("I", Indexes);
                }
            } else {
                const int32_t First = *Selected.begin();
                const std::u16string Text = UTF8ToWide(FSubNames[size_t(First)].Name);
                if (auto* Str = ObjAs<TPDFString>(Own(Key)))
                    Str->SetToTextString(Text);
                else
                    FSourceDict->Add(Key, S.NewTextString(Text));
                if (Key == "V") {
                    FSourceDict->PurgeKey("I");
                    FSourceDict->Add("I", S.NewArray({S.NewNumeric(First)}));
                }
            }
            return;
        }
        default:
            return;
    }
}

int32_t TPDFField::GetMaxLen() {
    auto* N = ObjAs<TPDFNumeric>(GetInheritableValue("MaxLen"));
    return N ? N->AsInteger() : 0;
}

void TPDFField::SetMaxLen(int32_t Value) {
    if (!FSourceDict || !FStructure) return;
    FSourceDict->PurgeKey("MaxLen");
    FSourceDict->Add("MaxLen", FStructure->NewNumeric(Value));
    if (Value < 0) return;
    const std::u16string Current = GetValue();
    if (Current.size() > size_t(Value))
        SetValue(std::u16string_view(Current).substr(0, size_t(Value)));
}

std::u16string TPDFField::GetRichTextValue(std::u16string_view Key) {
    if (Key != u"RV" && Key != u"DS") return {};
    const std::string K = Key == u"RV" ? "RV" : "DS";
    TPDFObject* V = Own(K);
    if (auto* S = ObjAs<TPDFString>(V)) return FieldTextString(S);
    if (auto* St = ObjAs<TPDFStream>(V); St && K == "RV") return PDFTextStringToWideString(St->GetDecodedStream());
    return {};
}

int32_t TPDFField::SetRichTextValue(std::u16string_view Key, std::u16string_view NewValue) {
    if ((Key != u"RV" && Key != u"DS") || !FSourceDict || !FStructure) return 0;
    const std::string K = Key == u"RV" ? "RV" : "DS";
    TPDFObject* V = Own(K);
    if (!V)
        FSourceDict->Add(K, FStructure->NewTextString(NewValue));
    else if (auto* S = ObjAs<TPDFString>(V))
        S->SetToTextString(NewValue);
    else if (auto* St = ObjAs<TPDFStream>(V); St && K == "RV")
        St->SetToTextString(NewValue, true);
    return 0;
}

// ---------------------------------------------------------------------------
// Sub names and display names

int32_t TPDFField::FindSubName(std::string_view Name) const {
    const std::string Folded = FoldCase(Name);
    for (size_t I = 0; I < FSubNames.size(); ++I)
        if (FoldCase(FSubNames[I].Name) == Folded) return int32_t(I);
    return -1;
}

void TPDFField::AddAppearanceStates(TPDFDictionary* AP, int32_t KidIndex) {
    if (!AP) return;
    for (const char* Key : {"N", "R", "D"}) {
        auto* States = ObjAs<TPDFDictionary>(Resolved(*this, AP->FindValueByKeyName(Key, false)));
        if (!States) continue;
        for (const TPDFEntry& E : States->GetEntries()) {
            if (!E.Key) continue;
            std::string Name = E.Key->Name();
            if (!IsValidUTF8(Name)) Name = PDFTextStringToUTF8(Name);
            if (FindSubName(Name) >= 0) continue;
            FSubNames.push_back({Name, Name == "Off" ? -1 : KidIndex});
        }
    }
}

void TPDFField::LoadSubNames() {
    FSubNames.clear();
    FGotSubNames = true;
    if (!FSourceDict) return;
    const TPDFFieldType Type = GetFieldType();
    if (Type == TPDFFieldType::ftCheckbox || Type == TPDFFieldType::ftRadioButton) {
        FSubNames.push_back({"Off", -1});
        if (FSourceDict->FindIndexByKeyName("Kids") >= 0) {
            if (auto* Kids = ObjAs<TPDFArray>(Own("Kids"))) {
                for (int32_t I = 0; I < Kids->Count(); ++I) {
                    auto* Kid =
                        ObjAs<TPDFDictionary>(FindObject(ObjAs<TPDFIndRef>(Kids->GetItem(I))));
                    if (Kid)
                        AddAppearanceStates(ObjAs<TPDFDictionary>(Resolved(
                                                *this, Kid->FindValueByKeyName("AP", false))),
                                            I);
                }
            }
        } else {
            AddAppearanceStates(ObjAs<TPDFDictionary>(Own("AP")), -1);
        }
        return;
    }
    if (Type != TPDFFieldType::ftChoice) return;
    LoadDisplayNames();
}

void TPDFField::LoadDisplayNames() {
    // Both lists of a choice field, one entry per option whose export text
    // is a string, so that an index means the same option in both.
    FDisplayNames.clear();
    FGotDisplayNames = true;
    if (GetFieldType() != TPDFFieldType::ftChoice) return;
    FSubNames.clear();
    FGotSubNames = true;
    auto* Opt = ObjAs<TPDFArray>(Own("Opt"));
    if (!Opt) return;
    for (TPDFObject* Item : Opt->LiveItems()) {
        TPDFString* Export = ExportString(*this, Item);
        if (!Export) continue;
        TPDFString* Display = Export;
        if (auto* A = ObjAs<TPDFArray>(Resolved(*this, Item)); A && A->Count() >= 2)
            if (auto* S = ObjAs<TPDFString>(Resolved(*this, A->GetItem(1)))) Display = S;
        FSubNames.push_back({WideToUTF8(FieldTextString(Export)), -1});
        FDisplayNames.push_back(WideToUTF8(FieldTextString(Display)));
    }
}

int32_t TPDFField::SubCount() {
    if (!FGotSubNames) LoadSubNames();
    return int32_t(FSubNames.size());
}

std::string TPDFField::GetSubName(int32_t SubIndex) {
    if (!FGotSubNames) LoadSubNames();
    if (SubIndex < 0 || size_t(SubIndex) >= FSubNames.size()) return {};
    return FSubNames[size_t(SubIndex)].Name;
}

std::string TPDFField::GetDisplayName(int32_t SubIndex) {
    if (!FGotDisplayNames) LoadDisplayNames();
    if (SubIndex < 0 || size_t(SubIndex) >= FDisplayNames.size()) return {};
    return FDisplayNames[size_t(SubIndex)];
}

int32_t TPDFField::GetSubKidIndex(int32_t SubIndex) {
    if (!FGotSubNames) LoadSubNames();
    if (SubIndex < 0 || size_t(SubIndex) >= FSubNames.size()) return 0;
    return FSubNames[size_t(SubIndex)].Kid;
}

int32_t TPDFField::SetSubName(int32_t SubIndex, std::u16string_view Value,
                              std::u16string_view DisplayValue) {
    if (GetFieldType() != TPDFFieldType::ftChoice || !FStructure) return 0;
    if (!FGotSubNames || !FGotDisplayNames) LoadDisplayNames();
    if (SubIndex < 0 || size_t(SubIndex) >= FSubNames.size()) return 0;
    if (DisplayValue.empty()) DisplayValue = Value;
    // The lists change with the option only, so they keep telling what
    // /Opt holds.
    auto* Opt = ObjAs<TPDFArray>(Own("Opt"));
    if (!Opt || SubIndex >= Opt->Count()) return 0;
    TPDFObject* Item = Resolved(*this, Opt->GetItem(SubIndex));
    auto* Pair = ObjAs<TPDFArray>(Item);
    if (ObjAs<TPDFString>(Item)) {
        Opt->Replace(SubIndex, FStructure->NewArray({FStructure->NewTextString(Value),
                                                     FStructure->NewTextString(DisplayValue)}));
    } else if (Pair && Pair->Count() == 2) {
        if (auto* S = ObjAs<TPDFString>(Resolved(*this, Pair->GetItem(0))))
            S->SetToTextString(Value);
        if (auto* S = ObjAs<TPDFString>(Resolved(*this, Pair->GetItem(1))))
            S->SetToTextString(DisplayValue);
        Pair->SetChanged(true);
    } else {
        return 0;
    }
    FSubNames[size_t(SubIndex)].Name = WideToUTF8(Value);
    if (size_t(SubIndex) < FDisplayNames.size())
        FDisplayNames[size_t(SubIndex)] = WideToUTF8(DisplayValue);
    return 1;
}

int32_t TPDFField::AddOpt(std::u16string_view StrValue) { return AddChoiceOpt(StrValue, u""); }

int32_t TPDFField::AddChoiceOpt(std::u16string_view StrValue, std::u16string_view DisplayValue) {
    if (!FSourceDict || !FStructure) return 0;
    TPDFStructure& S = *FStructure;
    auto* Opt = ObjAs<TPDFArray>(Own("Opt"));
    if (!Opt) {
        Opt = S.NewArray();
        FSourceDict->Add("Opt", Opt);
    }
    if (DisplayValue.empty())
        Opt->Add(S.NewTextString(StrValue));
    else
        Opt->Add(S.NewArray({S.NewTextString(StrValue), S.NewTextString(DisplayValue)}));
    FSourceDict->DeleteEntryByKeyName("DA");
    FGotDisplayNames = false;
    LoadSubNames();
    return 0;
}

int32_t TPDFField::DeleteSubName(std::u16string_view Name) {
    FSubNames.clear();
    FGotSubNames = false;
    FGotDisplayNames = false;
    if (GetFieldType() != TPDFFieldType::ftChoice) return 0;
    auto* Opt = ObjAs<TPDFArray>(Own("Opt"));
    if (!Opt) return 0;
    int32_t Deleted = 0;
    for (int32_t I = Opt->Count() - 1; I >= 0; --I) {
        TPDFString* Export = ExportString(*this, Opt->GetItem(I));
        if (Export && FieldTextString(Export) == Name) {
            Opt->Delete(I);
            ++Deleted;
        }
    }
    return Deleted > 0 ? 1 : 0;
}

}  // namespace velmo
