// Flattening form fields through the public class: each widget's
// appearance is drawn into its page's content as a form XObject, and the
// field is removed from the form and the page.
#include <cmath>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "api/FormFieldAccess.h"
#include "content/Painter.h"
#include "core/AppearanceFit.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "document/CapturedPage.h"
#include "document/FormBase.h"
#include "document/PageTree.h"

namespace velmo {

namespace {

// Deepest kid of a field whose widgets are drawn.
constexpr int32_t kMaxFlattenDepth = 32;

// The first Count numbers of an array; False when it has fewer or another
// item, or a number that is not finite.
bool ReadLeadingNumbers(TPDFObject* Obj, int32_t Count, double* Out) {
    auto* A = ObjAs<TPDFArray>(Obj);
    if (!A || A->Count() < Count) return false;
    for (int32_t I = 0; I < Count; ++I) {
        auto* N = ObjAs<TPDFNumeric>(A->GetItem(I));
        if (!N || !std::isfinite(N->AsDouble())) return false;
        Out[I] = N->AsDouble();
    }
    return true;
}

// The appearance stream a field's widget shows now; nil when it has none.
TPDFIndRef* CurrentAppearance(TPDFFieldBase& F, bool UpdateFirst) {
    switch (F.GetFieldType()) {
        case TPDFFieldType::ftCheckbox:
        case TPDFFieldType::ftRadioButton:
            return F.GetSelectedAPDictRef();
        case TPDFFieldType::ftSignature:
            return F.GetNormalAPDictRef(false);
        case TPDFFieldType::ftText:
        case TPDFFieldType::ftPushButton:
        case TPDFFieldType::ftChoice: {
            // A field without an appearance of its own gets one first:
            // flattening it without would lose its value from the page.
            TPDFIndRef* Ref = F.GetNormalAPDictRef(UpdateFirst);
            return Ref ? Ref : F.GetNormalAPDictRef(true);
        }
        default:
            return nullptr;
    }
}

}  // namespace

void TVelmoPDFImpl::StampAppearance(TPDFFieldBase* F, TPDFIndRef* AppearanceRef) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    TPDFStructure* S = FSelDoc->Structure();
    if (!F || !AppearanceRef || !Tree || !S) return;
    int32_t Page = F->GetPage();
    if (Page < 1) {
        Page = FieldPageNumber(F);
        if (Page > 0) {
            F->SetPageRef(Page, Tree->CreatePageRef(Page));
            if (Tree->Page() > 0) Tree->GetPage(Tree->Page());
        }
    }
    if (Page < 1 || !(F->Width() > 0) || !(F->Height() > 0)) return;
    if (!std::isfinite(F->Left()) || !std::isfinite(F->Top()) || !std::isfinite(F->Width()) ||
        !std::isfinite(F->Height()))
        return;
    auto* Stream = ObjAs<TPDFStream>(AppearanceRef->Obj());
    TPDFDictionary* SD = Stream ? Stream->Dictionary() : nullptr;
    if (!SD) return;
    SD->PurgeKey("Subtype");
    SD->Add("Subtype", S->NewName("Form"));

    // A signature is drawn where its widget is listed by name; another
    // field on every page that lists its widget (a widget that two pages
    // share shows on both), else on its page.
    std::vector<int32_t> Targets;
    if (F->GetFieldType() == TPDFFieldType::ftSignature) {
        int32_t Target = Page;
        const std::u16string Title = F->GetTitle();
        const int32_t Count = Tree->PageCount();
        for (int32_t N = 1; N <= Count; ++N) {
            TPDFDictionary* P = Tree->GetPage(N);
            auto* Annots = P ? ObjAs<TPDFArray>(P->FindValueByKeyName("Annots", true)) : nullptr;
            if (!Annots) continue;
            for (TPDFObject* Item : Annots->LiveItems()) {
                auto* Ref = ObjAs<TPDFIndRef>(Item);
                auto* A = Ref ? ObjAs<TPDFDictionary>(Ref->Obj()) : nullptr;
                auto* T = A ? ObjAs<TPDFString>(A->FindValueByKeyName("T", true)) : nullptr;
                if (T && T->AsTextString() == Title) {
                    Target = N;
                    break;
                }
            }
        }
        if (Tree->Page() > 0) Tree->GetPage(Tree->Page());
        Targets.push_back(Target);
    } else {
        Targets = PagesListing(Tree, {F->FieldRef()});
        if (Targets.empty()) Targets.push_back(Page);
    }

    double Box[4] = {0, 0, F->Width(), F->Height()};
    const bool HasBox = ReadLeadingNumbers(SD->FindValueByKeyName("BBox", true), 4, Box);
    double M[6] = {1, 0, 0, 1, 0, 0};
    ReadLeadingNumbers(SD->FindValueByKeyName("Matrix", true), 6, M);
    const bool Plain = M[0] == 1 && M[1] == 0 && M[2] == 0 && M[3] == 1 && M[4] == 0 &&
                       M[5] == 0 && Box[0] == 0 && Box[1] == 0;
    const double OriginalWidth = HasBox ? Box[2] - Box[0] : F->Width();
    const double OriginalHeight = HasBox ? Box[3] - Box[1] : F->Height();
    // The box scales onto the widget's rectangle; a box without size
    // cannot be scaled.
    if (Plain && (!std::isfinite(OriginalWidth) || !std::isfinite(OriginalHeight) ||
                  OriginalWidth == 0 || OriginalHeight == 0))
        return;
    // A turned or shifted appearance (a rotated widget's, for one) is
    // placed as viewers place it: its box mapped through its matrix, fitted
    // to the rectangle.
    TPDFXForm Fit;
    const double Rect[4] = {F->Left(), F->Top() - F->Height(), F->Left() + F->Width(), F->Top()};
    if (!Plain && !AppearanceFit(Rect, Box, {M[0], M[1], M[2], M[3], M[4], M[5]}, Fit)) return;

    for (const int32_t Target : Targets) {
        if (SelectPage(Target) != 1) continue;
        TPDFPainter* P = Painter();
        if (!P) return;
        TPDFCapturedPage Capture;
        Capture.XObject = AppearanceRef;
        Capture.XObjectName = "VelmoPDFField" + NewUniqueID();
        Capture.OriginalWidth = OriginalWidth;
        Capture.OriginalHeight = OriginalHeight;
        Capture.XOffset = Capture.YOffset = 0;
        Tree->UseXObject(Capture.XObjectName,
                         S->NewIndirectRef(AppearanceRef->ObjNum, AppearanceRef->GenNum));
        if (Plain)
            P->DrawXObject(&Capture, F->Left(), F->Top(), F->Width(), F->Height());
        else
            P->DrawXObjectMatrix(Capture.XObjectName, Fit.eM11, Fit.eM12, Fit.eM21, Fit.eM22,
                                 Fit.eDx, Fit.eDy, 1, 1);
        Tree->FlushPainter();
    }
}

int32_t TVelmoPDFImpl::FlattenField(int32_t Index, bool UpdateFirst) {
    return Guarded(0, [&] {
        TSelectedPageKeeper Keep(*this);
        {
            std::unique_ptr<TPDFFieldBase> Temp;
            TPDFFieldBase* F = FindField(Index, Temp);
            if (!F) return 0;
            const TPDFFieldType Type = F->GetFieldType();
            if (Type < TPDFFieldType::ftText || Type > TPDFFieldType::ftSignature) return 0;
            if (F->KidCount() == 0) {
                StampAppearance(F, CurrentAppearance(*F, UpdateFirst));
            } else {
                // Each widget below the field is drawn: a kid that groups
                // widgets of its own (a radio kid whose widget is its kid)
                // is walked down too, each dictionary once.
                std::unordered_set<const TPDFDictionary*> Seen{F->SourceDict()};
                std::function<void(TPDFFieldBase*, int32_t)> StampKids = [&](TPDFFieldBase* Node,
                                                                             int32_t Depth) {
                    const int32_t Kids = Node->KidCount();
                    for (int32_t K = 1; K <= Kids; ++K) {
                        std::unique_ptr<TPDFFieldBase> Kid = Node->MakeTempChild(K);
                        if (!Kid || !Seen.insert(Kid->SourceDict()).second) continue;
                        if (Kid->KidCount() > 0) {
                            if (Depth + 1 < kMaxFlattenDepth) StampKids(Kid.get(), Depth + 1);
                        } else if (TPDFIndRef* Ref = CurrentAppearance(*Kid, UpdateFirst)) {
                            StampAppearance(Kid.get(), Ref);
                        }
                    }
                };
                StampKids(F, 0);
            }
        }
        // What could not be drawn (no appearance, no page, an empty
        // rectangle) goes all the same.
        DeleteFormField(Index);
        return 1;
    });
}

int32_t TVelmoPDFImpl::FlattenFormField(int32_t Index) { return FlattenField(Index, false); }

int32_t TVelmoPDFImpl::UpdateAndFlattenFormField(int32_t Index) { return FlattenField(Index, true); }

}  // namespace velmo
