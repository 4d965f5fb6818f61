// The selected page's annotations through the public class: count, tagged
// properties in the caller's units, setters, quadrilaterals, the files and
// sounds annotations carry, deleting and flattening.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "core/AppearanceFit.h"
#include "core/StringHelpers.h"
#include "document/PageTree.h"
#include "platform/files/WideFile.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

// The selected page's annotation list; nil without a page tree.
TPDFAnnotsBase* PageAnnots(TPDFDocument* Doc) {
    TPDFPageTree* Tree = Doc ? Doc->PageTree() : nullptr;
    return Tree ? Tree->Annots() : nullptr;
}

// Bytes written to FileName through a temporary file in the same folder
// and a rename, so an existing file is replaced whole or not at all.
bool WriteWholeFile(const std::u16string& FileName, const std::string& Data) {
    if (!IsFileSystemName(FileName)) return false;
    const std::filesystem::path Target(WideToFileSystemName(FileName));
    std::filesystem::path Temp = Target;
    Temp += ".tmp" + NewUniqueID();
    {
        std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
        if (!Out) return false;
        Out.write(Data.data(), static_cast<std::streamsize>(Data.size()));
        Out.close();
        if (!Out) {
            std::error_code Ignored;
            std::filesystem::remove(Temp, Ignored);
            return false;
        }
    }
    std::error_code Error;
    std::filesystem::rename(Temp, Target, Error);
    if (Error) {
        std::error_code Ignored;
        std::filesystem::remove(Temp, Ignored);
        return false;
    }
    return true;
}

// Exactly Count finite numbers of an array (references followed).
bool ReadNumbers(TPDFObject* O, int32_t Count, double* Out) {
    if (auto* R = ObjAs<TPDFIndRef>(O)) O = R->Obj();
    auto* A = ObjAs<TPDFArray>(O);
    if (!A || A->Count() != Count) return false;
    for (int32_t I = 0; I < Count; ++I) {
        TPDFObject* Item = A->GetItem(I);
        if (auto* R = ObjAs<TPDFIndRef>(Item)) Item = R->Obj();
        auto* N = ObjAs<TPDFNumeric>(Item);
        if (!N || !std::isfinite(N->AsDouble())) return false;
        Out[I] = N->AsDouble();
    }
    return true;
}

constexpr int32_t kFlagHidden = 2;

}  // namespace

int32_t TVelmoPDFImpl::AnnotationCount() {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    return A ? A->Count() : 0;
}

int32_t TVelmoPDFImpl::GetAnnotIntProperty(int32_t Index, int32_t Tag) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    if (!A) return 0;
    A->AnalyseAnnot(ZeroBased(Index));
    return A->GetIntegerProp(Tag);
}

double TVelmoPDFImpl::GetAnnotDblProperty(int32_t Index, int32_t Tag) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    if (!A) return 0;
    A->AnalyseAnnot(ZeroBased(Index));
    double V = A->GetDoubleProp(Tag);
    if ((Tag >= 105 && Tag <= 108) || Tag == 132) V *= FSelDoc->FScale;
    const int32_t Origin = FSelDoc->FOrigin;
    if (Tag == 105 && (Origin == 2 || Origin == 3)) V = PageWidth() - V;
    if (Tag == 106 && (Origin == 1 || Origin == 2)) V = PageHeight() - V;
    return V;
}

std::u16string TVelmoPDFImpl::GetAnnotStrProperty(int32_t Index, int32_t Tag) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    if (!A) return {};
    A->AnalyseAnnot(ZeroBased(Index));
    return A->GetStringProp(Tag);
}

int32_t TVelmoPDFImpl::SetAnnotIntProperty(int32_t Index, int32_t Tag, int32_t NewValue) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    if (!A) return 0;
    if (Tag == 131) {
        TPDFIndRef* Page = FSelDoc->PageTree()->GetPageRef(NewValue);
        return A->SetIndRefProp(ZeroBased(Index), Tag, Page) ? 1 : 0;
    }
    return A->SetIntegerProp(ZeroBased(Index), Tag, NewValue) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetAnnotDblProperty(int32_t Index, int32_t Tag, double NewValue) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    if (!A) return 0;
    if (Tag == 105)
        NewValue = XToPoints(NewValue);
    else if (Tag == 106)
        NewValue = YToPoints(NewValue);
    else if (Tag == 107 || Tag == 108)
        NewValue = UnitsToPoints(NewValue);
    return A->SetDoubleProp(ZeroBased(Index), Tag, NewValue) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetAnnotStrProperty(int32_t Index, int32_t Tag,
                                       const std::u16string& NewValue) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    return A && A->SetStringProp(ZeroBased(Index), Tag, NewValue) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetAnnotContents(int32_t Index, const std::u16string& NewContents) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    return A && A->SetContents(ZeroBased(Index), WideToAnsi(NewContents)) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetAnnotRect(int32_t Index, double Left, double Top, double Width,
                                double Height) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    if (!A) return 0;
    return A->SetRect(ZeroBased(Index), XToPoints(Left), YToPoints(Top), UnitsToPoints(Width),
                      UnitsToPoints(Height))
               ? 1
               : 0;
}

int32_t TVelmoPDFImpl::SetAnnotBorderColor(int32_t Index, double Red, double Green, double Blue) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    return A && A->SetBorderColor(ZeroBased(Index), Red, Green, Blue) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetAnnotBorderStyle(int32_t Index, double Width, int32_t Style,
                                       double DashOn, double DashOff) {
    static constexpr std::string_view kStyles[5] = {"S", "D", "B", "I", "U"};
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    if (!A) return 0;
    if (Style < 0 || Style > 4) Style = 0;
    return A->SetBorderStyle(ZeroBased(Index), UnitsToPoints(Width), kStyles[Style],
                             UnitsToPoints(DashOn), UnitsToPoints(DashOff))
               ? 1
               : 0;
}

int32_t TVelmoPDFImpl::SetMarkupAnnotStyle(int32_t Index, double Red, double Green, double Blue,
                                       double Transparency) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    return A && A->SetMarkupAnnotStyle(ZeroBased(Index), Red, Green, Blue, Transparency) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetAnnotQuadCount(int32_t Index) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    return A ? A->GetAnnotQuadCount(ZeroBased(Index)) : 0;
}

double TVelmoPDFImpl::GetAnnotQuadPoints(int32_t Index, int32_t QuadNumber, int32_t PointNumber) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    return A ? A->GetAnnotQuadPoints(ZeroBased(Index), QuadNumber, PointNumber) : 0;
}

int32_t TVelmoPDFImpl::SetAnnotQuadPoints(int32_t Index, int32_t QuadNumber, double X1, double Y1,
                                      double X2, double Y2, double X3, double Y3, double X4,
                                      double Y4) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    if (!A || QuadNumber < 1) return 0;
    A->SetAnnotQuadPoints(ZeroBased(Index), QuadNumber, XToPoints(X1), YToPoints(Y1), XToPoints(X2),
                          YToPoints(Y2), XToPoints(X3), YToPoints(Y3), XToPoints(X4),
                          YToPoints(Y4));
    return 1;
}

int32_t TVelmoPDFImpl::SetAnnotOptional(int32_t Index, int32_t OptionalContentGroupID) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    TPDFIndRef* OCG = FindOCGRef(OptionalContentGroupID);
    return A && OCG && A->SetOCG(ZeroBased(Index), OCG) ? 1 : 0;
}

int32_t TVelmoPDFImpl::DeleteAnnotation(int32_t Index) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree && Tree->DeleteAnnotation(ZeroBased(Index)) ? 1 : 0;
}

int32_t TVelmoPDFImpl::CheckPageAnnots() {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree && Tree->CheckPageAnnots() ? 1 : 0;
}

std::string TVelmoPDFImpl::GetAnnotSoundToString(int32_t Index, int32_t Options) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    return A ? A->GetSound(ZeroBased(Index), Options) : std::string();
}

int32_t TVelmoPDFImpl::GetAnnotSoundToFile(int32_t Index, int32_t Options,
                                       const std::u16string& SoundFileName) {
    const std::string Data = GetAnnotSoundToString(Index, Options);
    return !Data.empty() && WriteWholeFile(SoundFileName, Data) ? 1 : 0;
}

std::u16string TVelmoPDFImpl::GetAnnotEmbeddedFileName(int32_t Index, int32_t Options) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    return A ? A->GetEmbeddedFileName(ZeroBased(Index)) : std::u16string();
}

std::string TVelmoPDFImpl::GetAnnotEmbeddedFileToString(int32_t Index, int32_t Options) {
    TPDFAnnotsBase* A = PageAnnots(FSelDoc);
    return A ? A->GetFile(ZeroBased(Index)) : std::string();
}

int32_t TVelmoPDFImpl::GetAnnotEmbeddedFileToFile(int32_t Index, int32_t Options,
                                              const std::u16string& FileName) {
    const std::string Data = GetAnnotEmbeddedFileToString(Index, Options);
    return !Data.empty() && WriteWholeFile(FileName, Data) ? 1 : 0;
}

int32_t TVelmoPDFImpl::FlattenAnnot(int32_t Index, int32_t Options) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    TPDFAnnotsBase* A = Tree ? Tree->Annots() : nullptr;
    if (!A || Index < 1 || Index > A->Count()) return 0;
    const int32_t I = Index - 1;
    TPDFDictionary* Annot = A->GetAnnotDict(I);
    if (!Annot) return 0;
    const std::string Subtype = A->AnnotSubtype(I);
    // The widget of a top-level form field belongs to the form.
    if (Subtype == "Widget" && !A->AnnotHasParent(I) && FSelDoc->HasFormData()) return 0;
    double Rect[4];
    if (!ReadNumbers(Annot->FindValueByKeyName("Rect", false), 4, Rect)) return 0;
    if (!A->GetAnnotRef(I)) return 0;
    // A hidden annotation shows nothing now, but drawing it would show it
    // and removing it would lose it.
    if (auto* F = ObjAs<TPDFNumeric>(Annot->FindValueByKeyName("F", true));
        F && (F->AsInteger() & kFlagHidden) != 0)
        return 0;

    TPDFIndRef* AppearanceRef = nullptr;
    TPDFStream* Appearance = nullptr;
    if (auto* AP = ObjAs<TPDFDictionary>(Annot->FindValueByKeyName("AP", true))) {
        AppearanceRef = ObjAs<TPDFIndRef>(AP->FindValueByKeyName("N", false));
        if (!AppearanceRef) return 0;
        Appearance = ObjAs<TPDFStream>(AppearanceRef->Obj());
    }
    // Without a drawing of its own the annotation would vanish; links and
    // pop-ups draw nothing of their own anyway.
    if ((!Appearance || !Appearance->Dictionary()) && Subtype != "Link" && Subtype != "Popup")
        return 0;

    if (Appearance && Appearance->Dictionary()) {
        TPDFDictionary* AD = Appearance->Dictionary();
        double Box[4];
        double M[6] = {1, 0, 0, 1, 0, 0};
        TPDFXForm Placed;
        if (ReadNumbers(AD->FindValueByKeyName("BBox", false), 4, Box)) {
            ReadNumbers(AD->FindValueByKeyName("Matrix", false), 6, M);
            // Do applies the form's own matrix; the content adds the fit.
            if (AppearanceFit(Rect, Box, {M[0], M[1], M[2], M[3], M[4], M[5]}, Placed)) {
                auto* P = dynamic_cast<TPDFPainter*>(Tree->Painter());
                TPDFStructure* S = FSelDoc->Structure();
                if (!P || !S) return 0;
                AD->PurgeKey("Subtype");
                AD->Add("Subtype", S->NewName("Form"));
                const std::string Name = "VelmoPDFAnnot" + NewUniqueID();
                Tree->UseXObject(Name,
                                 S->NewIndirectRef(AppearanceRef->ObjNum, AppearanceRef->GenNum));
                P->DrawXObjectMatrix(Name, Placed.eM11, Placed.eM12, Placed.eM21, Placed.eM22,
                                     Placed.eDx, Placed.eDy, 1, 1);
                Tree->FlushPainter();
            }
        }
    }
    Tree->DeleteAnnotation(I);
    return 1;
}

}  // namespace velmo
