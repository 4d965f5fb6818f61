// Optional content groups and configurations of the selected document, the
// geospatial dictionaries of images and page viewports, and the selected
// page's LGI dictionaries, named by IDs.
#include "api/VelmoPDFImpl.h"
#include "content/Image.h"
#include "core/Rectangle.h"
#include "core/Structure.h"
#include "document/Geospatial.h"
#include "document/PageTree.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

// A caller's 1-based index as a 0-based one; anything below 1 becomes -1,
// which every callee refuses (and INT32_MIN does not overflow).
int32_t OCZeroBased(int32_t Index) { return Index < 1 ? -1 : Index - 1; }

TPDFDictionary* OCSubDict(TPDFDictionary* D, std::string_view Key) {
    return D ? ObjAs<TPDFDictionary>(D->FindValueByKeyName(Key, true)) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// IDs

int32_t TVelmoPDFImpl::OCGToID(const TPDFIndRef* GroupRef) {
    if (GroupRef == nullptr || GroupRef->ObjNum <= 0) return 0;
    const int32_t DocID = ObjectToID(FSelDoc, TVPLIDKind::idDocument);
    // Document IDs are never reused, so an entry of a closed document is
    // never met again.
    const uint64_t Key = (static_cast<uint64_t>(static_cast<uint32_t>(DocID)) << 32) |
                         static_cast<uint32_t>(GroupRef->ObjNum);
    TPDFIndRef*& Ref = FOCGRefs[Key];
    if (Ref == nullptr || Ref->GenNum != GroupRef->GenNum) {
        if (Ref != nullptr) ForgetObject(Ref);
        Ref = FSelDoc->Structure()->NewIndirectRef(GroupRef->ObjNum, GroupRef->GenNum);
        KeepNavObject(Ref);
    }
    return ObjectToID(Ref, TVPLIDKind::idOCG, FSelDoc);
}

TPDFIndRef* TVelmoPDFImpl::FindSelOCG(int32_t ID) {
    TPDFIndRef* Ref = FindOCGRef(ID);
    return Ref != nullptr && Ref->Owner() == FSelDoc->Structure() ? Ref : nullptr;
}

int32_t TVelmoPDFImpl::DictToID(TPDFDictionary* Dict) {
    if (Dict == nullptr || Dict->Owner() != FSelDoc->Structure()) return 0;
    KeepNavObject(Dict);
    return ObjectToID(Dict, TVPLIDKind::idDictionary, FSelDoc);
}

TPDFDictionary* TVelmoPDFImpl::FindGeoDict(int32_t ID) {
    auto* D = static_cast<TPDFDictionary*>(IDToObject(ID, TVPLIDKind::idDictionary));
    return D != nullptr && D->Owner() == FSelDoc->Structure() ? D : nullptr;
}

// ---------------------------------------------------------------------------
// Optional content groups

int32_t TVelmoPDFImpl::NewOptionalContentGroup(const std::u16string& GroupName) {
    if (FSelDoc->Version() < "1.5") FSelDoc->SetVersion("1.5");
    return OCGToID(FSelDoc->NewOCG(GroupName));
}

int32_t TVelmoPDFImpl::OptionalContentGroupCount() { return FSelDoc->OCGCount(); }

int32_t TVelmoPDFImpl::GetOptionalContentGroupID(int32_t Index) {
    return OCGToID(FSelDoc->OCGRef(Index));
}

std::u16string TVelmoPDFImpl::GetOptionalContentGroupName(int32_t OptionalContentGroupID) {
    TPDFIndRef* Ref = FindSelOCG(OptionalContentGroupID);
    return Ref ? FSelDoc->OCGName(Ref) : std::u16string();
}

int32_t TVelmoPDFImpl::SetOptionalContentGroupName(int32_t OptionalContentGroupID,
                                               const std::u16string& NewGroupName) {
    TPDFIndRef* Ref = FindSelOCG(OptionalContentGroupID);
    return Ref && FSelDoc->SetOCGName(Ref, NewGroupName) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetOptionalContentGroupVisible(int32_t OptionalContentGroupID, int32_t Visible) {
    TPDFIndRef* Ref = FindSelOCG(OptionalContentGroupID);
    return Ref && FSelDoc->SetOCGVisible(Ref, Visible == 1) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetOptionalContentGroupVisible(int32_t OptionalContentGroupID) {
    TPDFIndRef* Ref = FindSelOCG(OptionalContentGroupID);
    return Ref && FSelDoc->GetOCGVisible(Ref) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetOptionalContentGroupPrintable(int32_t OptionalContentGroupID,
                                                    int32_t Printable) {
    TPDFIndRef* Ref = FindSelOCG(OptionalContentGroupID);
    return Ref && FSelDoc->SetOCGPrintable(Ref, Printable) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetOptionalContentGroupPrintable(int32_t OptionalContentGroupID) {
    TPDFIndRef* Ref = FindSelOCG(OptionalContentGroupID);
    return Ref && FSelDoc->GetOCGPrintable(Ref) ? 1 : 0;
}

int32_t TVelmoPDFImpl::DeleteOptionalContentGroup(int32_t OptionalContentGroupID) {
    TPDFIndRef* Ref = FindSelOCG(OptionalContentGroupID);
    if (Ref == nullptr || !FSelDoc->DeleteOCG(Ref)) return 0;
    // The group is gone from the document's list: its ID names nothing now,
    // and finding the group again (in an old /Order, say) gives a new one.
    const int32_t DocID = ObjectToID(FSelDoc, TVPLIDKind::idDocument);
    FOCGRefs.erase((static_cast<uint64_t>(static_cast<uint32_t>(DocID)) << 32) |
                   static_cast<uint32_t>(Ref->ObjNum));
    ForgetObject(Ref);
    return 1;
}

// ---------------------------------------------------------------------------
// Configurations

int32_t TVelmoPDFImpl::GetOptionalContentConfigCount() {
    return FSelDoc->GetOptionalContentConfigCount();
}

int32_t TVelmoPDFImpl::GetOptionalContentConfigState(int32_t OptionalContentConfigID,
                                                 int32_t OptionalContentGroupID) {
    TPDFIndRef* Ref = FindSelOCG(OptionalContentGroupID);
    return Ref ? FSelDoc->GetOptionalContentConfigState(OptionalContentConfigID, Ref) : 0;
}

int32_t TVelmoPDFImpl::SetOptionalContentConfigState(int32_t OptionalContentConfigID,
                                                 int32_t OptionalContentGroupID, int32_t NewState) {
    if (NewState < 1 || NewState > 3) return 0;
    TPDFIndRef* Ref = FindSelOCG(OptionalContentGroupID);
    return Ref && FSelDoc->SetOptionalContentConfigState(OptionalContentConfigID, Ref, NewState)
               ? 1
               : 0;
}

int32_t TVelmoPDFImpl::GetOptionalContentConfigLocked(int32_t OptionalContentConfigID,
                                                  int32_t OptionalContentGroupID) {
    TPDFIndRef* Ref = FindSelOCG(OptionalContentGroupID);
    return Ref && FSelDoc->GetOptionalContentConfigLocked(OptionalContentConfigID, Ref) ? 1 : 0;
}

int32_t TVelmoPDFImpl::SetOptionalContentConfigLocked(int32_t OptionalContentConfigID,
                                                  int32_t OptionalContentGroupID,
                                                  int32_t NewLocked) {
    if (NewLocked < 0 || NewLocked > 1) return 0;
    TPDFIndRef* Ref = FindSelOCG(OptionalContentGroupID);
    return Ref && FSelDoc->SetOptionalContentConfigLocked(OptionalContentConfigID, Ref,
                                                          NewLocked == 1)
               ? 1
               : 0;
}

int32_t TVelmoPDFImpl::GetOptionalContentConfigOrderCount(int32_t OptionalContentConfigID) {
    return FSelDoc->GetOptionalContentConfigOrderCount(OptionalContentConfigID);
}

int32_t TVelmoPDFImpl::GetOptionalContentConfigOrderItemID(int32_t OptionalContentConfigID,
                                                       int32_t ItemIndex) {
    return OCGToID(
        FSelDoc->GetOptionalContentConfigOrderItemOCG(OptionalContentConfigID, ItemIndex));
}

std::u16string TVelmoPDFImpl::GetOptionalContentConfigOrderItemLabel(int32_t OptionalContentConfigID,
                                                                 int32_t ItemIndex) {
    return FSelDoc->GetOptionalContentConfigOrderItemLabel(OptionalContentConfigID, ItemIndex);
}

int32_t TVelmoPDFImpl::GetOptionalContentConfigOrderItemLevel(int32_t OptionalContentConfigID,
                                                          int32_t ItemIndex) {
    return FSelDoc->GetOptionalContentConfigOrderItemLevel(OptionalContentConfigID, ItemIndex);
}

int32_t TVelmoPDFImpl::GetOptionalContentConfigOrderItemType(int32_t OptionalContentConfigID,
                                                         int32_t ItemIndex) {
    return FSelDoc->GetOptionalContentConfigOrderItemType(OptionalContentConfigID, ItemIndex);
}

// ---------------------------------------------------------------------------
// Images and viewports

int32_t TVelmoPDFImpl::GetImageMeasureDict() {
    TPDFImage* Img = SelImage();
    return Img ? DictToID(Img->GetMeasureDict()) : 0;
}

int32_t TVelmoPDFImpl::GetImagePtDataDict() {
    TPDFImage* Img = SelImage();
    return Img ? DictToID(Img->GetPtDataDict()) : 0;
}

int32_t TVelmoPDFImpl::GetPageViewPortCount() {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree ? Tree->GetViewPortCount() : 0;
}

int32_t TVelmoPDFImpl::GetPageViewPortID(int32_t Index) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree ? DictToID(Tree->GetViewPort(OCZeroBased(Index))) : 0;
}

std::u16string TVelmoPDFImpl::GetViewPortName(int32_t ViewPortID) {
    TPDFDictionary* VP = FindGeoDict(ViewPortID);
    auto* S = VP ? ObjAs<TPDFString>(VP->FindValueByKeyName("Name", true)) : nullptr;
    return S ? S->AsTextString() : std::u16string();
}

double TVelmoPDFImpl::GetViewPortBBox(int32_t ViewPortID, int32_t Dimension) {
    if (Dimension < 0 || Dimension > 5) return 0;
    TPDFDictionary* VP = FindGeoDict(ViewPortID);
    auto* A = VP ? ObjAs<TPDFArray>(VP->FindValueByKeyName("BBox", true)) : nullptr;
    if (A == nullptr) return 0;
    const TPDFRectangle R(A);
    return R.IsRectangle() ? R.GetDimension(static_cast<TPDFDimension>(Dimension)) : 0;
}

int32_t TVelmoPDFImpl::GetViewPortMeasureDict(int32_t ViewPortID) {
    return DictToID(OCSubDict(FindGeoDict(ViewPortID), "Measure"));
}

int32_t TVelmoPDFImpl::GetViewPortPtDataDict(int32_t ViewPortID) {
    return DictToID(OCSubDict(FindGeoDict(ViewPortID), "PtData"));
}

// ---------------------------------------------------------------------------
// Measure dictionaries: one wrapper per call, around a dictionary that does
// not resolve too (it then answers 0 and changes nothing).

int32_t TVelmoPDFImpl::SetMeasureDictCoordinateSystem(int32_t MeasureDictID,
                                                  int32_t CoordinateSystemID) {
    TVelmoPDFMeasureDict M(FindGeoDict(MeasureDictID), FSelDoc->Structure());
    return M.SetCoordinateSystem(CoordinateSystemID) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetMeasureDictCoordinateSystem(int32_t MeasureDictID) {
    return TVelmoPDFMeasureDict(FindGeoDict(MeasureDictID), FSelDoc->Structure())
        .GetCoordinateSystem();
}

int32_t TVelmoPDFImpl::SetMeasureDictBoundsCount(int32_t MeasureDictID, int32_t NewCount) {
    TVelmoPDFMeasureDict M(FindGeoDict(MeasureDictID), FSelDoc->Structure());
    return M.SetBoundsCount(NewCount) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetMeasureDictBoundsCount(int32_t MeasureDictID) {
    return TVelmoPDFMeasureDict(FindGeoDict(MeasureDictID), FSelDoc->Structure()).GetBoundsCount();
}

int32_t TVelmoPDFImpl::SetMeasureDictBoundsItem(int32_t MeasureDictID, int32_t ItemIndex,
                                            double NewValue) {
    TVelmoPDFMeasureDict M(FindGeoDict(MeasureDictID), FSelDoc->Structure());
    return M.SetBoundsItem(OCZeroBased(ItemIndex), NewValue) ? 1 : 0;
}

double TVelmoPDFImpl::GetMeasureDictBoundsItem(int32_t MeasureDictID, int32_t ItemIndex) {
    return TVelmoPDFMeasureDict(FindGeoDict(MeasureDictID), FSelDoc->Structure())
        .GetBoundsItem(OCZeroBased(ItemIndex));
}

int32_t TVelmoPDFImpl::SetMeasureDictGPTSCount(int32_t MeasureDictID, int32_t NewCount) {
    TVelmoPDFMeasureDict M(FindGeoDict(MeasureDictID), FSelDoc->Structure());
    return M.SetGPTSCount(NewCount) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetMeasureDictGPTSCount(int32_t MeasureDictID) {
    return TVelmoPDFMeasureDict(FindGeoDict(MeasureDictID), FSelDoc->Structure()).GetGPTSCount();
}

int32_t TVelmoPDFImpl::SetMeasureDictGPTSItem(int32_t MeasureDictID, int32_t ItemIndex,
                                          double NewValue) {
    TVelmoPDFMeasureDict M(FindGeoDict(MeasureDictID), FSelDoc->Structure());
    return M.SetGPTSItem(OCZeroBased(ItemIndex), NewValue) ? 1 : 0;
}

double TVelmoPDFImpl::GetMeasureDictGPTSItem(int32_t MeasureDictID, int32_t ItemIndex) {
    return TVelmoPDFMeasureDict(FindGeoDict(MeasureDictID), FSelDoc->Structure())
        .GetGPTSItem(OCZeroBased(ItemIndex));
}

int32_t TVelmoPDFImpl::SetMeasureDictLPTSCount(int32_t MeasureDictID, int32_t NewCount) {
    TVelmoPDFMeasureDict M(FindGeoDict(MeasureDictID), FSelDoc->Structure());
    return M.SetLPTSCount(NewCount) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetMeasureDictLPTSCount(int32_t MeasureDictID) {
    return TVelmoPDFMeasureDict(FindGeoDict(MeasureDictID), FSelDoc->Structure()).GetLPTSCount();
}

int32_t TVelmoPDFImpl::SetMeasureDictLPTSItem(int32_t MeasureDictID, int32_t ItemIndex,
                                          double NewValue) {
    TVelmoPDFMeasureDict M(FindGeoDict(MeasureDictID), FSelDoc->Structure());
    return M.SetLPTSItem(OCZeroBased(ItemIndex), NewValue) ? 1 : 0;
}

double TVelmoPDFImpl::GetMeasureDictLPTSItem(int32_t MeasureDictID, int32_t ItemIndex) {
    return TVelmoPDFMeasureDict(FindGeoDict(MeasureDictID), FSelDoc->Structure())
        .GetLPTSItem(OCZeroBased(ItemIndex));
}

int32_t TVelmoPDFImpl::SetMeasureDictPDU(int32_t MeasureDictID, int32_t LinearUnit, int32_t AreaUnit,
                                     int32_t AngularUnit) {
    TVelmoPDFMeasureDict M(FindGeoDict(MeasureDictID), FSelDoc->Structure());
    return M.SetPDU(LinearUnit, AreaUnit, AngularUnit) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetMeasureDictPDU(int32_t MeasureDictID, int32_t UnitIndex) {
    return TVelmoPDFMeasureDict(FindGeoDict(MeasureDictID), FSelDoc->Structure())
        .GetPDU(OCZeroBased(UnitIndex));
}

int32_t TVelmoPDFImpl::GetMeasureDictGCSDict(int32_t MeasureDictID) {
    return DictToID(
        TVelmoPDFMeasureDict(FindGeoDict(MeasureDictID), FSelDoc->Structure()).GetGCSDict());
}

int32_t TVelmoPDFImpl::GetMeasureDictDCSDict(int32_t MeasureDictID) {
    return DictToID(
        TVelmoPDFMeasureDict(FindGeoDict(MeasureDictID), FSelDoc->Structure()).GetDCSDict());
}

// ---------------------------------------------------------------------------
// Coordinate-system dictionaries

int32_t TVelmoPDFImpl::GetCSDictEPSG(int32_t CSDictID) {
    return TVelmoPDFCoordinateSystemDict(FindGeoDict(CSDictID), FSelDoc->Structure()).GetEPSG();
}

int32_t TVelmoPDFImpl::SetCSDictEPSG(int32_t CSDictID, int32_t NewEPSG) {
    TVelmoPDFCoordinateSystemDict C(FindGeoDict(CSDictID), FSelDoc->Structure());
    return C.SetEPSG(NewEPSG) ? 1 : 0;
}

std::u16string TVelmoPDFImpl::GetCSDictWKT(int32_t CSDictID) {
    return TVelmoPDFCoordinateSystemDict(FindGeoDict(CSDictID), FSelDoc->Structure()).GetWKT();
}

int32_t TVelmoPDFImpl::SetCSDictWKT(int32_t CSDictID, const std::u16string& NewWKT) {
    TVelmoPDFCoordinateSystemDict C(FindGeoDict(CSDictID), FSelDoc->Structure());
    return C.SetWKT(NewWKT) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetCSDictType(int32_t CSDictID) {
    return TVelmoPDFCoordinateSystemDict(FindGeoDict(CSDictID), FSelDoc->Structure()).GetDictType();
}

int32_t TVelmoPDFImpl::SetCSDictType(int32_t CSDictID, int32_t NewDictType) {
    TVelmoPDFCoordinateSystemDict C(FindGeoDict(CSDictID), FSelDoc->Structure());
    return C.SetDictType(NewDictType) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// LGI dictionaries of the selected page

int32_t TVelmoPDFImpl::AddLGIDictToPage(const std::u16string& DictContent) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree && Tree->AddLGIDict(WideToAnsi(DictContent)) ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetPageLGIDictCount() {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree ? Tree->GetLGIDictCount() : 0;
}

std::u16string TVelmoPDFImpl::GetPageLGIDictContent(int32_t DictIndex) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree ? AnsiToWide(Tree->GetLGIDictContent(OCZeroBased(DictIndex))) : std::u16string();
}

int32_t TVelmoPDFImpl::DeletePageLGIDict(int32_t DictIndex) {
    TPDFPageTree* Tree = FSelDoc->PageTree();
    return Tree && Tree->DeleteLGIDict(OCZeroBased(DictIndex)) ? 1 : 0;
}

}  // namespace velmo
