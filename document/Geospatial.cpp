// Geospatial measure and coordinate-system dictionaries, edited in place.
#include "document/Geospatial.h"

#include <array>

#include "core/Structure.h"

namespace velmo {

namespace {

// The value of Key, a reference followed; nil without a dictionary.
TPDFObject* GeoEntry(TPDFDictionary* D, std::string_view Key) {
    return D ? D->FindValueByKeyName(Key, true) : nullptr;
}

// The unit names of /PDU by unit index; a unit's number is its position + 1.
constexpr std::array<std::string_view, 6> kGeoLinearUnits = {"M", "KM", "FT", "USFT", "MI", "NM"};
constexpr std::array<std::string_view, 6> kGeoAreaUnits = {"SQM",  "HA", "SQKM",
                                                           "SQFT", "A",  "SQMI"};
constexpr std::array<std::string_view, 2> kGeoAngularUnits = {"DEG", "GRD"};

int32_t GeoUnitNumber(int32_t UnitIndex, std::string_view Name) {
    auto Find = [&](const auto& Names) {
        for (size_t I = 0; I < Names.size(); ++I)
            if (Names[I] == Name) return static_cast<int32_t>(I) + 1;
        return 0;
    };
    switch (UnitIndex) {
        case 0:
            return Find(kGeoLinearUnits);
        case 1:
            return Find(kGeoAreaUnits);
        case 2:
            return Find(kGeoAngularUnits);
        default:
            return 0;
    }
}

bool GeoThreeNames(const TPDFArray* A) {
    if (!A || A->Count() != 3) return false;
    for (int32_t I = 0; I < 3; ++I)
        if (!ObjAs<TPDFName>(A->GetItem(I))) return false;
    return true;
}

}  // namespace

// ---- Measure dictionary ----

int32_t TVelmoPDFMeasureDict::GetCoordinateSystem() {
    auto* N = ObjAs<TPDFName>(GeoEntry(Dict, "Subtype"));
    if (!N) return 0;
    if (N->Name() == "RL") return 1;
    return N->Name() == "GEO" ? 2 : 0;
}

bool TVelmoPDFMeasureDict::SetCoordinateSystem(int32_t CoordinateSystemID) {
    if (!Dict || !Structure) return false;
    Dict->Add("Subtype", Structure->NewName(CoordinateSystemID == 1 ? "RL" : "GEO"));
    return true;
}

TPDFDictionary* TVelmoPDFMeasureDict::SubDict(std::string_view Key) {
    if (!Dict || !Structure) return nullptr;
    if (auto* D = ObjAs<TPDFDictionary>(GeoEntry(Dict, Key))) return D;
    TPDFDictionary* D = Structure->NewDictionary();
    Dict->Add(Key, D);
    return D;
}

TPDFDictionary* TVelmoPDFMeasureDict::GetGCSDict() { return SubDict("GCS"); }
TPDFDictionary* TVelmoPDFMeasureDict::GetDCSDict() { return SubDict("DCS"); }

TPDFArray* TVelmoPDFMeasureDict::NumberArray(std::string_view Key) {
    return ObjAs<TPDFArray>(GeoEntry(Dict, Key));
}

int32_t TVelmoPDFMeasureDict::ArrayCount(std::string_view Key) {
    TPDFArray* A = NumberArray(Key);
    return A ? A->Count() : 0;
}

double TVelmoPDFMeasureDict::ArrayItem(std::string_view Key, int32_t ItemIndex) {
    TPDFArray* A = NumberArray(Key);
    if (!A || ItemIndex < 0 || ItemIndex >= A->Count()) return 0;
    auto* N = ObjAs<TPDFNumeric>(A->GetItem(ItemIndex));
    return N ? N->AsDouble() : 0;
}

bool TVelmoPDFMeasureDict::SetArrayCount(std::string_view Key, int32_t NewCount) {
    if (!Dict || !Structure) return false;
    // Checked before anything changes: a huge count would make that many
    // objects, a negative one means nothing.
    if (NewCount < 0 || NewCount > MaxArrayCount) return false;
    TPDFArray* A = NumberArray(Key);
    if (!A || !A->AllItemsNumeric()) {
        A = Structure->NewArray();
        Dict->Add(Key, A);
    }
    while (A->Count() > NewCount) A->Delete(A->Count() - 1);
    if (A->Count() < NewCount) A->ReserveItems(NewCount - A->Count());
    while (A->Count() < NewCount) A->Add(Structure->NewNumeric(0));
    return true;
}

bool TVelmoPDFMeasureDict::SetArrayItem(std::string_view Key, int32_t ItemIndex, double NewValue) {
    if (!Structure) return false;
    TPDFArray* A = NumberArray(Key);
    if (!A || ItemIndex < 0 || ItemIndex >= A->Count()) return false;
    if (auto* N = ObjAs<TPDFNumeric>(A->GetItem(ItemIndex))) {
        N->SetTo(NewValue);
        return true;
    }
    A->Replace(ItemIndex, Structure->NewNumeric(NewValue));
    return false;
}

int32_t TVelmoPDFMeasureDict::GetBoundsCount() { return ArrayCount("Bounds"); }
double TVelmoPDFMeasureDict::GetBoundsItem(int32_t ItemIndex) {
    return ArrayItem("Bounds", ItemIndex);
}
bool TVelmoPDFMeasureDict::SetBoundsCount(int32_t NewCount) {
    return SetArrayCount("Bounds", NewCount);
}
bool TVelmoPDFMeasureDict::SetBoundsItem(int32_t ItemIndex, double NewValue) {
    return SetArrayItem("Bounds", ItemIndex, NewValue);
}

int32_t TVelmoPDFMeasureDict::GetGPTSCount() { return ArrayCount("GPTS"); }
double TVelmoPDFMeasureDict::GetGPTSItem(int32_t ItemIndex) { return ArrayItem("GPTS", ItemIndex); }
bool TVelmoPDFMeasureDict::SetGPTSCount(int32_t NewCount) {
    return SetArrayCount("GPTS", NewCount);
}
bool TVelmoPDFMeasureDict::SetGPTSItem(int32_t ItemIndex, double NewValue) {
    return SetArrayItem("GPTS", ItemIndex, NewValue);
}

int32_t TVelmoPDFMeasureDict::GetLPTSCount() { return ArrayCount("LPTS"); }
double TVelmoPDFMeasureDict::GetLPTSItem(int32_t ItemIndex) { return ArrayItem("LPTS", ItemIndex); }
bool TVelmoPDFMeasureDict::SetLPTSCount(int32_t NewCount) {
    return SetArrayCount("LPTS", NewCount);
}
bool TVelmoPDFMeasureDict::SetLPTSItem(int32_t ItemIndex, double NewValue) {
    return SetArrayItem("LPTS", ItemIndex, NewValue);
}

int32_t TVelmoPDFMeasureDict::GetPDU(int32_t UnitIndex) {
    if (UnitIndex < 0 || UnitIndex > 2) return 0;
    auto* A = ObjAs<TPDFArray>(GeoEntry(Dict, "PDU"));
    if (!A || A->Count() != 3) return 0;
    auto* N = ObjAs<TPDFName>(A->GetItem(UnitIndex));
    return N ? GeoUnitNumber(UnitIndex, N->Name()) : 0;
}

bool TVelmoPDFMeasureDict::SetPDU(int32_t LinearUnit, int32_t AreaUnit, int32_t AngularUnit) {
    if (!Dict || !Structure) return false;
    if (LinearUnit < 1 || LinearUnit > 6 || AreaUnit < 1 || AreaUnit > 6 || AngularUnit < 1 ||
        AngularUnit > 2)
        return false;
    const std::string_view Names[3] = {kGeoLinearUnits[LinearUnit - 1], kGeoAreaUnits[AreaUnit - 1],
                                       kGeoAngularUnits[AngularUnit - 1]};
    auto* A = ObjAs<TPDFArray>(GeoEntry(Dict, "PDU"));
    if (!GeoThreeNames(A)) {
        Dict->Add("PDU",
                  Structure->NewArray({Structure->NewName(Names[0]), Structure->NewName(Names[1]),
                                       Structure->NewName(Names[2])}));
        return true;
    }
    // New name objects rather than renaming the old ones: a name read from
    // a file may be shared by other entries.
    for (int32_t I = 0; I < 3; ++I) {
        auto* Old = ObjAs<TPDFName>(A->GetItem(I));
        if (Old && Old->Name() == Names[I]) continue;
        A->Replace(I, Structure->NewName(Names[I]));
    }
    return true;
}

// ---- Coordinate-system dictionary ----

int32_t TVelmoPDFCoordinateSystemDict::GetDictType() {
    auto* N = ObjAs<TPDFName>(GeoEntry(Dict, "Type"));
    if (!N) return 0;
    if (N->Name() == "GEOGCS") return 1;
    return N->Name() == "PROJCS" ? 2 : 0;
}

bool TVelmoPDFCoordinateSystemDict::SetDictType(int32_t NewDictType) {
    if (!Dict || !Structure) return false;
    if (!ObjAs<TPDFName>(GeoEntry(Dict, "Type"))) Dict->Add("Type", Structure->NewName(""));
    if (NewDictType == 1 || NewDictType == 2)
        Dict->Add("Type", Structure->NewName(NewDictType == 1 ? "GEOGCS" : "PROJCS"));
    return true;
}

int32_t TVelmoPDFCoordinateSystemDict::GetEPSG() {
    auto* N = ObjAs<TPDFNumeric>(GeoEntry(Dict, "EPSG"));
    return N ? N->AsInteger() : 0;
}

bool TVelmoPDFCoordinateSystemDict::SetEPSG(int32_t NewEPSG) {
    if (!Dict || !Structure) return false;
    if (auto* N = ObjAs<TPDFNumeric>(GeoEntry(Dict, "EPSG")))
        N->SetTo(NewEPSG);
    else
        Dict->Add("EPSG", Structure->NewNumeric(NewEPSG));
    return true;
}

std::u16string TVelmoPDFCoordinateSystemDict::GetWKT() {
    auto* S = ObjAs<TPDFString>(GeoEntry(Dict, "WKT"));
    return S ? S->AsTextString() : std::u16string();
}

bool TVelmoPDFCoordinateSystemDict::SetWKT(std::u16string_view NewWKT) {
    if (!Dict || !Structure) return false;
    if (auto* S = ObjAs<TPDFString>(GeoEntry(Dict, "WKT")))
        S->SetToTextString(NewWKT);
    else
        Dict->Add("WKT", Structure->NewTextString(NewWKT));
    return true;
}

}  // namespace velmo
