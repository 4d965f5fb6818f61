// Number trees and the page labels kept in one: reading every pair of a
// tree in order, inserting a pair into a root, and turning a page number
// into its label (decimal, Roman numerals or letters after a prefix).
#include <algorithm>
#include <cmath>
#include <string>

#include "core/Structure.h"
#include "document/Document.h"
#include "document/LinkWalk.h"
#include "document/NameTrees.h"

namespace velmo {

namespace {

// A numeral longer than this is written in decimal: letters and Roman
// numerals grow with the number, and a start value of 2^31 would otherwise
// ask for tens of millions of characters.
constexpr int64_t kMaxNumeralLength = 256;

// Keys and start values beyond this are not exact in a PDF number anyway;
// clamping keeps every sum below in 64 bits.
constexpr double kMaxLabelNumber = 9007199254740992.0;  // 2^53

int64_t LabelNumber(const TPDFNumeric* N, int64_t Default) {
    if (N == nullptr || !std::isfinite(N->AsDouble())) return Default;
    const double V = std::clamp(std::nearbyint(N->AsDouble()), -kMaxLabelNumber, kMaxLabelNumber);
    return static_cast<int64_t>(V);
}

std::u16string LabelDecimal(int64_t N) {
    const std::string S = std::to_string(N);
    return std::u16string(S.begin(), S.end());
}

// LabelLetters: 1 = A, 26 = Z, 27 = AA, 28 = BB, 53 = AAA.
std::u16string LabelLetters(int64_t N, bool Upper) {
    if (N < 1) return LabelDecimal(N);
    const int64_t Length = (N - 1) / 26 + 1;
    if (Length > kMaxNumeralLength) return LabelDecimal(N);
    const char16_t C = static_cast<char16_t>((Upper ? u'A' : u'a') + (N - 1) % 26);
    return std::u16string(static_cast<size_t>(Length), C);
}

// One decimal digit with the letters for one, five and ten of its place.
void LabelRomanDigit(std::u16string& Out, int64_t D, char16_t One, char16_t Five, char16_t Ten) {
    static constexpr const char* Patterns[10] = {"",   "1",  "11",  "111",  "15",
                                                 "5",  "51", "511", "5111", "1T"};
    for (const char* P = Patterns[D]; *P != 0; ++P)
        Out += *P == '1' ? One : (*P == '5' ? Five : Ten);
}

int64_t LabelRomanDigitLength(int64_t D) {
    static constexpr int64_t Lengths[10] = {0, 1, 2, 3, 2, 1, 2, 3, 4, 2};
    return Lengths[D];
}

// Every whole thousand is one M (4000 = MMMM), the rest by place. The same
// rule holds above 99999, up to the numeral length cap.
std::u16string LabelRoman(int64_t N, bool Upper) {
    if (N < 1) return LabelDecimal(N);
    const int64_t Thousands = N / 1000;
    const int64_t H = N / 100 % 10, T = N / 10 % 10, U = N % 10;
    const int64_t Length =
        Thousands + LabelRomanDigitLength(H) + LabelRomanDigitLength(T) + LabelRomanDigitLength(U);
    if (Length > kMaxNumeralLength) return LabelDecimal(N);
    std::u16string Out(static_cast<size_t>(Thousands), u'M');
    Out.reserve(static_cast<size_t>(Length));
    LabelRomanDigit(Out, H, u'C', u'D', u'M');
    LabelRomanDigit(Out, T, u'X', u'L', u'C');
    LabelRomanDigit(Out, U, u'I', u'V', u'X');
    if (!Upper)
        for (char16_t& C : Out) C = static_cast<char16_t>(C - u'A' + u'a');
    return Out;
}

// The numeral of style S for N; False for a style that names none.
bool LabelNumeral(std::string_view S, int64_t N, std::u16string& Out) {
    if (S.empty()) {
        Out.clear();
    } else if (S == "D") {
        Out = LabelDecimal(N);
    } else if (S == "R" || S == "r") {
        Out = LabelRoman(N, S == "R");
    } else if (S == "A" || S == "a") {
        Out = LabelLetters(N, S == "A");
    } else {
        return false;
    }
    return true;
}

// Replaces a tree whose root has /Kids by a single root holding every pair
// in /Nums, sorted by key; of pairs with the same key the later one in tree
// order stays, as it is the one reading gives.
void FlattenLabelTree(TPDFDictionary* Root) {
    TPDFNumTreeList List;
    ListNumberTree(Root, List);
    std::stable_sort(List.begin(), List.end(),
                     [](const TPDFNumTreeItem& A, const TPDFNumTreeItem& B) { return A.Num < B.Num; });
    TPDFStructure* S = Root->Owner();
    TPDFArray* Nums = S->NewArray();
    for (size_t I = 0; I < List.size(); ++I) {
        if (I + 1 < List.size() && List[I + 1].Num == List[I].Num) continue;
        Nums->Add(S->NewNumeric(List[I].Num));
        Nums->Add(List[I].Obj);
    }
    Root->DeleteEntryByKeyName("Kids");
    Root->DeleteEntryByKeyName("Nums");
    Root->Add("Nums", Nums);
}

}  // namespace

void AddNumberTreeEntry(TPDFDictionary* Root, int32_t Key, TPDFObject* Value) {
    if (Root == nullptr || Value == nullptr || Root->Owner() == nullptr) return;
    TPDFStructure* S = Root->Owner();
    auto* Nums = ObjAs<TPDFArray>(Root->FindValueByKeyName("Nums", true));
    if (Nums == nullptr) {
        Root->PurgeKey("Nums");
        Root->Add("Nums", S->NewArray({S->NewNumeric(Key), Value}));
        return;
    }
    // Keys only: a numeric value is no key.
    int32_t Insert = 0;
    int32_t ReplaceAt = -1;
    for (int32_t I = 0; I < Nums->Count(); I += 2) {
        auto* N = ObjAs<TPDFNumeric>(Nums->GetItem(I));
        if (N == nullptr) continue;
        if (N->AsDouble() < Key) {
            Insert = I + 2;
            ReplaceAt = -1;
        } else if (N->AsDouble() == Key) {
            ReplaceAt = I + 1;
        }
    }
    if (ReplaceAt >= 0 && ReplaceAt < Nums->Count()) {
        Nums->Replace(ReplaceAt, Value);
    } else if (ReplaceAt >= 0) {
        Nums->Add(Value);  // a key at the very end, without its value
    } else {
        Insert = std::min(Insert, Nums->Count());
        Nums->Insert(Insert, Value);
        Nums->Insert(Insert, S->NewNumeric(Key));
    }
}

void ListNumberTree(TPDFDictionary* Node, TPDFNumTreeList& List) {
    TPDFLinkWalk Walk;
    Walk.KidsPreOrder(Node, "Kids", [&](TPDFDictionary* D, int32_t) {
        if (ObjAs<TPDFArray>(D->FindValueByKeyName("Kids", true)) != nullptr) return true;
        auto* Nums = ObjAs<TPDFArray>(D->FindValueByKeyName("Nums", true));
        if (Nums == nullptr) return true;
        for (int32_t I = 0; I + 1 < Nums->Count(); I += 2) {
            auto* N = ObjAs<TPDFNumeric>(Nums->GetItem(I));
            if (N != nullptr) List.push_back({N->AsInteger(), Nums->GetItem(I + 1)});
        }
        return true;
    });
}

// ---------------------------------------------------------------------------
// Page labels

void TPDFDocument::AddPageLabelEntry(int32_t Start, std::string_view Style, int32_t Offset,
                                     std::u16string_view Prefix) {
    TPDFDictionary* Root = GetRootDict();
    auto* Labels = ObjAs<TPDFDictionary>(Root->FindValueByKeyName("PageLabels", true));
    if (Labels == nullptr) {
        Labels = FStructure->NewDictionary();
        Root->PurgeKey("PageLabels");
        Root->Add("PageLabels", NewObjRef(Labels));
    }
    TPDFDictionary* Label = FStructure->NewDictionary();
    if (!Style.empty()) Label->Add("S", FStructure->NewName(Style));
    if (!Prefix.empty()) Label->Add("P", FStructure->NewTextString(Prefix));
    if (Offset > 0) Label->Add("St", FStructure->NewNumeric(Offset));
    // A range put into the /Nums of a root with /Kids would never be read.
    if (Labels->FindIndexByKeyName("Kids") >= 0) FlattenLabelTree(Labels);
    const int64_t Key = std::max<int64_t>(int64_t{Start} - 1, INT32_MIN);
    AddNumberTreeEntry(Labels, static_cast<int32_t>(Key), Label);
    PageLabelsChanged();
}

void TPDFDocument::ClearPageLabels() {
    GetRootDict()->PurgeKey("PageLabels");
    PageLabelsChanged();
}

void TPDFDocument::PageLabelsChanged() {
    FPageLabelRanges.clear();
    FPageLabelRangesRead = false;
    FHasPageLabels = false;
}

std::u16string TPDFDocument::GetPageLabel(int32_t Page) {
    if (!FPageLabelRangesRead) {
        FPageLabelRanges.clear();
        auto* Labels = ObjAs<TPDFDictionary>(GetRootDict()->FindValueByKeyName("PageLabels", true));
        FHasPageLabels = Labels != nullptr;
        if (Labels != nullptr) {
            TPDFNumTreeList List;
            ListNumberTree(Labels, List);
            FPageLabelRanges.reserve(List.size());
            for (const TPDFNumTreeItem& Item : List) {
                TPageLabelRange R;
                R.Start = Item.Num;
                if (TPDFDictionary* Label = TPDFLinkWalk::Resolve(Item.Obj)) {
                    R.Valid = true;
                    if (auto* S = ObjAs<TPDFName>(Label->FindValueByKeyName("S", false))) R.Style = S->Name();
                    if (auto* P = ObjAs<TPDFString>(Label->FindValueByKeyName("P", false)))
                        R.Prefix = P->AsTextString();
                    R.First = LabelNumber(ObjAs<TPDFNumeric>(Label->FindValueByKeyName("St", false)), 1);
                }
                FPageLabelRanges.push_back(std::move(R));
            }
        }
        FPageLabelRangesRead = true;
    }
    if (!FHasPageLabels) return LabelDecimal(Page);
    // The last range in tree order that starts at or before the page and
    // gives a numeral labels it.
    const int64_t Index = int64_t{Page} - 1;
    for (auto It = FPageLabelRanges.rbegin(); It != FPageLabelRanges.rend(); ++It) {
        if (It->Start > Index || !It->Valid) continue;
        std::u16string Number;
        if (!LabelNumeral(It->Style, It->First + (Index - It->Start), Number)) continue;
        return It->Prefix + Number;
    }
    return {};
}

}  // namespace velmo
