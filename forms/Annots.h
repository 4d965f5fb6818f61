// The annotation list of the selected page: indexed access to the page's
// /Annots, a flattened analysis of one annotation at a time (integer, number
// and text properties addressed by tag numbers), quadrilaterals, the files
// and sounds annotations carry, and the setters that write properties back.
// Every index is 0-based.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/PageServices.h"

namespace velmo {

struct TTagInteger {
    int32_t Tag = 0;
    int32_t Value = 0;
};
struct TTagDouble {
    int32_t Tag = 0;
    double Value = 0;
};
struct TTagString {
    int32_t Tag = 0;
    std::u16string Value;
};

class TPDFAnnots : public TPDFAnnotsBase {
public:
    TPDFAnnots() { Clear(); }

    void Attach(TPDFArray* AAnnots) override;
    void Clear() override;

    TPDFIndRef* GetAnnotRef(int32_t Index) const override;
    TPDFArray* GetAnnotRect(int32_t Index) const override;
    std::string AnnotSubtype(int32_t Index) const override;
    bool AnnotHasParent(int32_t Index) const override;

    void AnalyseAnnot(int32_t Index) override;
    int32_t GetIntegerProp(int32_t Tag) const override;
    double GetDoubleProp(int32_t Tag) const override;
    std::u16string GetStringProp(int32_t Tag) const override;
    // Index of the annotation analysed last; -1 when none. Every change
    // made through the list drops the analysis, so no read shows a value
    // the list has since replaced.
    int32_t LastAnalysis() const { return FLastAnalysis; }

    int32_t GetRotation(int32_t Index) const override;
    void SetRotation(int32_t Index, int32_t NewRotation) override;

    int32_t GetAnnotQuadCount(int32_t Index) const override;
    double GetAnnotQuadPoints(int32_t Index, int32_t QuadNumber,
                              int32_t PointNumber) const override;
    void SetAnnotQuadPoints(int32_t Index, int32_t QuadNumber, double X1, double Y1, double X2,
                            double Y2, double X3, double Y3, double X4, double Y4) override;

    bool SetRect(int32_t Index, double Left, double Top, double Width, double Height) override;
    bool SetDoubleProp(int32_t Index, int32_t Tag, double NewValue) override;
    bool SetIntegerProp(int32_t Index, int32_t Tag, int32_t NewValue) override;
    bool SetIndRefProp(int32_t Index, int32_t Tag, TPDFIndRef* NewValue) override;
    bool SetStringProp(int32_t Index, int32_t Tag, std::u16string_view NewValue) override;
    bool SetBorderColor(int32_t Index, double Red, double Green, double Blue) override;
    bool SetBorderColorCMYK(int32_t Index, double C, double M, double Y, double K) override;
    bool SetBorderStyle(int32_t Index, double Width, std::string_view Style, double DashOn,
                        double DashOff) override;
    // /C as SetBorderColor, /CA := Transparency / 100 (in place or added).
    bool SetMarkupAnnotStyle(int32_t Index, double Red, double Green, double Blue,
                             double Transparency) override;
    bool SetContents(int32_t Index, std::string_view C) override;
    bool SetOCG(int32_t Index, TPDFIndRef* OCGRef) override;

    // Options 1 builds a RIFF/WAVE file for signed 8- or 16-bit samples of
    // one or two channels: 16-bit samples turn little-endian, 8-bit ones
    // unsigned. Nothing when a header field would not fit in 32 bits.
    std::string GetSound(int32_t Index, int32_t Options) override;
    std::u16string GetEmbeddedFileName(int32_t Index) const override;
    std::string GetFile(int32_t Index) override;

    std::vector<TTagInteger> FIntegerProps;
    std::vector<TTagDouble> FDoubleProps;
    std::vector<TTagString> FStringProps;

private:
    void ResetAnalysis();
    // Position (1-based) of the first item of the bound array that refers
    // to object Num, Gen; 0 when none. The index is built on first use and
    // again when the array's length changed (annotations appended).
    int32_t RefPosition(int32_t Num, int32_t Gen);
    int32_t FLastAnalysis = -1;
    std::unordered_map<uint64_t, int32_t> FRefPositions;
    int32_t FRefPositionsCount = -1;
};

}  // namespace velmo
