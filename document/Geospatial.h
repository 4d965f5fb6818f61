// Geospatial measure dictionaries (/Measure with /Subtype /GEO or /RL) and
// the coordinate-system dictionaries under their /GCS and /DCS entries, read
// and written in place. A wrapper is made around a dictionary for one call;
// it owns nothing and must not outlive the dictionary. With a nil dictionary
// every operation does nothing and answers 0, False, nil or empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Objects.h"

namespace velmo {

class TPDFStructure;

class TVelmoPDFMeasureDict : public TObject {
public:
    // The most items a point or bounds array may be given: each item is an
    // object of the document, so a count from the caller is capped.
    static constexpr int32_t MaxArrayCount = 65536;

    // Structure is the store in which new objects are made.
    TVelmoPDFMeasureDict(TPDFDictionary* MeasureDict, TPDFStructure* Structure)
        : Dict(MeasureDict), Structure(Structure) {}

    // 1 for /Subtype /RL, 2 for /GEO, 0 for anything else.
    int32_t GetCoordinateSystem();
    // /RL for 1, /GEO for every other value.
    bool SetCoordinateSystem(int32_t CoordinateSystemID);

    // The /GCS or /DCS dictionary; a new empty one is stored when the entry
    // is missing or holds something else.
    TPDFDictionary* GetGCSDict();
    TPDFDictionary* GetDCSDict();

    // Number arrays /Bounds, /GPTS and /LPTS. Items are 0-based. A count
    // setter replaces an array that holds anything but numbers by an empty
    // one, then drops items from the end or appends zeros; a count below 0
    // or above MaxArrayCount is refused and changes nothing. An item setter
    // answers False for a missing array or index, and also when the item was
    // no number (it is then replaced by the number all the same).
    int32_t GetBoundsCount();
    double GetBoundsItem(int32_t ItemIndex);
    bool SetBoundsCount(int32_t NewCount);
    bool SetBoundsItem(int32_t ItemIndex, double NewValue);
    int32_t GetGPTSCount();
    double GetGPTSItem(int32_t ItemIndex);
    bool SetGPTSCount(int32_t NewCount);
    bool SetGPTSItem(int32_t ItemIndex, double NewValue);
    int32_t GetLPTSCount();
    double GetLPTSItem(int32_t ItemIndex);
    bool SetLPTSCount(int32_t NewCount);
    bool SetLPTSItem(int32_t ItemIndex, double NewValue);

    // /PDU holds three unit names: UnitIndex 0 linear (1 M, 2 KM, 3 FT,
    // 4 USFT, 5 MI, 6 NM), 1 area (1 SQM, 2 HA, 3 SQKM, 4 SQFT, 5 A, 6 SQMI),
    // 2 angular (1 DEG, 2 GRD). 0 for a bad index, a /PDU that is no array
    // of three items, an item that is no name or an unknown name.
    int32_t GetPDU(int32_t UnitIndex);
    // False (nothing changed) for a unit outside its range; a /PDU that is
    // no array of three names is replaced by a new one.
    bool SetPDU(int32_t LinearUnit, int32_t AreaUnit, int32_t AngularUnit);

    TPDFDictionary* Dict = nullptr;
    TPDFStructure* Structure = nullptr;

private:
    TPDFArray* NumberArray(std::string_view Key);
    int32_t ArrayCount(std::string_view Key);
    double ArrayItem(std::string_view Key, int32_t ItemIndex);
    bool SetArrayCount(std::string_view Key, int32_t NewCount);
    bool SetArrayItem(std::string_view Key, int32_t ItemIndex, double NewValue);
    TPDFDictionary* SubDict(std::string_view Key);
};

class TVelmoPDFCoordinateSystemDict : public TObject {
public:
    TVelmoPDFCoordinateSystemDict(TPDFDictionary* CSDict, TPDFStructure* Structure)
        : Dict(CSDict), Structure(Structure) {}

    // 1 for /Type /GEOGCS, 2 for /PROJCS, else 0.
    int32_t GetDictType();
    // A /Type that is no name becomes an empty name first; 1 and 2 then
    // write GEOGCS and PROJCS, other values leave the name as it is.
    bool SetDictType(int32_t NewDictType);
    // /EPSG when it is a number, else 0.
    int32_t GetEPSG();
    bool SetEPSG(int32_t NewEPSG);
    // /WKT as a text string when it is a string, else empty.
    std::u16string GetWKT();
    bool SetWKT(std::u16string_view NewWKT);

    TPDFDictionary* Dict = nullptr;
    TPDFStructure* Structure = nullptr;
};

}  // namespace velmo
