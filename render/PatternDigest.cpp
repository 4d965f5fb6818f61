#include "render/PatternDigest.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>
#include "velmopdf/Errors.h"

namespace velmo {

namespace {

double ClampUnit(double V) { return V > 0 ? (V < 1 ? V : 1) : 0; }

// V in [0, 255] to the nearest integer, halves away from zero as lround
// does, without a call into the maths library or a branch: shadings convert
// every pixel. V + 0.5 is exact, or rounds without crossing an integer, for
// every V from 0.5 up; below, the sum may round up to 1 (V just under 0.5).
uint32_t NearestByte(double V) {
    const auto Up = uint32_t(V + 0.5);
    return V < 0.5 ? 0u : Up;
}

uint32_t PackRGB(double R, double G, double B) {
    return (NearestByte(ClampUnit(R) * 255) << 16) | (NearestByte(ClampUnit(G) * 255) << 8) |
           NearestByte(ClampUnit(B) * 255);
}

// A device colour (0x00BBGGRR) as 0x00RRGGBB.
uint32_t SwapColor(TColor C) {
    return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

bool Numbers(TPDFArray* A, size_t MaxCount, std::vector<double>& Out,
             const std::function<TPDFObject*(TPDFObject*)>& Resolve) {
    Out.clear();
    if (A == nullptr || size_t(A->GetCount()) > MaxCount) return false;
    for (int32_t I = 0; I < A->GetCount(); ++I) {
        auto* N = ObjAs<TPDFNumeric>(Resolve(A->GetItem(I)));
        if (N == nullptr || !std::isfinite(N->AsDouble())) return false;
        Out.push_back(N->AsDouble());
    }
    return true;
}

// The outputs a function gives: its declared count, or for a stitching
// function without one, that of its first subfunction.
int32_t DeclaredOutputs(TPDFFunction* F) {
    for (int32_t Depth = 0; F != nullptr && Depth < 32; ++Depth) {
        if (F->OutputValueCount() > 0) return F->OutputValueCount();
        if (F->FunctionType() != 3) return 0;
        auto* S = static_cast<TPDFType3Function*>(F);
        F = S->FunctionCount() > 0 ? S->Functions(0) : nullptr;
    }
    return 0;
}

}  // namespace

TPDFObject* TVPLPattern::Resolve(TPDFObject* O) const {
    auto* Ref = ObjAs<TPDFIndRef>(O);
    if (Ref == nullptr) return O;
    return FOnFindObject ? FOnFindObject(Ref) : Ref->Obj();
}

int32_t TVPLPattern::RampStops(TPDFFunction& F) {
    int64_t N = 0;
    switch (F.FunctionType()) {
        case 0:
            N = static_cast<TPDFType0Function&>(F).Order() == 3 ? kCurvedRampStops : F.Steps();
            break;
        case 2:
            N = static_cast<TPDFType2Function&>(F).Exponent() == 1 ? 2 : kCurvedRampStops;
            break;
        case 3: {
            auto& S = static_cast<TPDFType3Function&>(F);
            N = 2;
            for (int32_t I = 0; I < S.FunctionCount(); ++I)
                N += S.Functions(I) ? RampStops(*S.Functions(I)) : 2;
            break;
        }
        case 4:
            N = kCurvedRampStops;
            break;
        default:
            N = F.Steps();
            break;
    }
    return int32_t(std::clamp<int64_t>(N, 1, kMaxFunctionSteps));
}

void TVPLPattern::Populate(TPDFDictionary* Source, TPDFStream* Stream, TPDFIndRef* StreamRef) {
    FSource = Source;
    auto Decode = [&](TPDFStream* S, TPDFIndRef* Ref) {
        if (Ref && FOnDecrypt) FOnDecrypt(S, Ref);
        std::string T;
        try {
            T = S->GetDecodedStream();
        } catch (const EVelmoError&) {
            // Undecodable data digests as none.
            T.clear();
        }
        if (Ref && FOnEncrypt) FOnEncrypt(S, Ref);
        return T;
    };
    if (Stream != nullptr) FDecodeStream = Decode(Stream, StreamRef);
    FPatternType = ptUnknown;
    if (Source == nullptr) return;
    FMatrix = IdentityXForm;
    std::vector<double> M;
    if (Numbers(ObjAs<TPDFArray>(Resolve(Source->FindValueByKeyName("Matrix", false))), 6, M,
                [&](TPDFObject* O) { return Resolve(O); }) &&
        M.size() == 6)
        FMatrix = {M[0], M[1], M[2], M[3], M[4], M[5]};
    auto* PT = ObjAs<TPDFNumeric>(Resolve(Source->FindValueByKeyName("PatternType", false)));
    auto* ST = ObjAs<TPDFNumeric>(Resolve(Source->FindValueByKeyName("ShadingType", false)));
    if (PT != nullptr) {
        const double V = PT->AsDouble();
        FPDFPatternType = V == 1 ? ptTiling : V == 2 ? ptShading : ptNone;
        if (V == 1) {
            ReadTiling(Source);
        } else if (V == 2) {
            TPDFObject* Entry = Source->FindValueByKeyName("Shading", false);
            TPDFObject* Sh = Resolve(Entry);
            TPDFDictionary* D = ObjAs<TPDFDictionary>(Sh);
            auto* S = ObjAs<TPDFStream>(Sh);
            if (S != nullptr) D = S->FDictionary;
            if (D != nullptr) {
                if (ForRendererLibrary()) {
                    if (S != nullptr) FDecodeStream = Decode(S, ObjAs<TPDFIndRef>(Entry));
                    ReadRendererShading(D);
                } else if (!SharedShading(D)) {
                    if (S != nullptr) FDecodeStream = Decode(S, ObjAs<TPDFIndRef>(Entry));
                    ReadShading(D);
                    KeepShading(D);
                }
            } else if (S != nullptr) {
                FDecodeStream = Decode(S, ObjAs<TPDFIndRef>(Entry));
            }
        }
    } else if (ST != nullptr) {
        FPDFPatternType = ptShading;
        if (ForRendererLibrary()) {
            ReadRendererShading(Source);
        } else if (!SharedShading(Source)) {
            ReadShading(Source);
            KeepShading(Source);
        }
    }
}

bool TVPLPattern::SharedShading(const TPDFDictionary* D) {
    if (FShadingDigests == nullptr) return false;
    auto It = FShadingDigests->find(D);
    if (It == FShadingDigests->end()) return false;
    const TVPLPattern& K = *It->second;
    FDecodeStream = K.FDecodeStream;
    FPatternType = K.FPatternType;
    FShadingType = K.FShadingType;
    FColorComponents = K.FColorComponents;
    FBBox = K.FBBox;
    FHasBackground = K.FHasBackground;
    FBackgroundArray = K.FBackgroundArray;
    FBackColor = K.FBackColor;
    FPDFFunction = K.FPDFFunction;
    FDomain = K.FDomain;
    FShadingMatrix = K.FShadingMatrix;
    FCoords = K.FCoords;
    FExtend = K.FExtend;
    FStops = K.FStops;
    FBitsPerCoordinate = K.FBitsPerCoordinate;
    FBitsPerComponent = K.FBitsPerComponent;
    FBitsPerFlag = K.FBitsPerFlag;
    FVerticesPerRow = K.FVerticesPerRow;
    FDecodeArray = K.FDecodeArray;
    FDeviceNColorSpace = K.FDeviceNColorSpace;
    FSeparationColorSpace = K.FSeparationColorSpace;
    FShading = K.FShading;
    return true;
}

void TVPLPattern::KeepShading(const TPDFDictionary* D) {
    if (FShadingDigests == nullptr) return;
    auto Kept = std::make_shared<TVPLPattern>(FColorManager);
    Kept->FDecodeStream = FDecodeStream;
    Kept->FPatternType = FPatternType;
    Kept->FShadingType = FShadingType;
    Kept->FColorComponents = FColorComponents;
    Kept->FBBox = FBBox;
    Kept->FHasBackground = FHasBackground;
    Kept->FBackgroundArray = FBackgroundArray;
    Kept->FBackColor = FBackColor;
    Kept->FPDFFunction = FPDFFunction;
    Kept->FDomain = FDomain;
    Kept->FShadingMatrix = FShadingMatrix;
    Kept->FCoords = FCoords;
    Kept->FExtend = FExtend;
    Kept->FStops = FStops;
    Kept->FBitsPerCoordinate = FBitsPerCoordinate;
    Kept->FBitsPerComponent = FBitsPerComponent;
    Kept->FBitsPerFlag = FBitsPerFlag;
    Kept->FVerticesPerRow = FVerticesPerRow;
    Kept->FDecodeArray = FDecodeArray;
    Kept->FDeviceNColorSpace = FDeviceNColorSpace;
    Kept->FSeparationColorSpace = FSeparationColorSpace;
    Kept->FShading = FShading;
    (*FShadingDigests)[D] = std::move(Kept);
}

void TVPLPattern::ReadTiling(TPDFDictionary* D) {
    auto Num = [&](std::string_view Key, double& Out) {
        auto* N = ObjAs<TPDFNumeric>(Resolve(D->FindValueByKeyName(Key, false)));
        if (N == nullptr) return false;
        Out = N->AsDouble();
        return true;
    };
    double V;
    if (!Num("TilingType", V) || !(V == 1 || V == 2 || V == 3)) return;
    FTilingType = int32_t(V);
    if (Num("PaintType", V) && std::isfinite(V)) FPaintType = int32_t(std::clamp(V, -1e6, 1e6));
    auto* Box = ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("BBox", false)));
    std::vector<double> B;
    if (!Numbers(Box, 4, B, [&](TPDFObject* O) { return Resolve(O); }) || B.size() != 4) return;
    FPatternType = ptColorTile;
    if (B[0] > B[2]) std::swap(B[0], B[2]);
    if (B[1] > B[3]) std::swap(B[1], B[3]);
    FBBox = {B[0], B[1], B[2], B[3]};
    FXStep = Num("XStep", V) ? V : B[2] - B[0];
    FYStep = Num("YStep", V) ? V : B[3] - B[1];
}

int32_t TVPLPattern::ShadingSpace(
    TPDFObject* Space, bool AllowGray, std::function<uint32_t(const double*, int32_t)>* ToRGB,
    std::function<void(const double*, int32_t, int32_t, uint32_t*)>* ToRGBRun) {
    TPDFColorManager* CM = FColorManager;
    std::string Family;
    auto* A = ObjAs<TPDFArray>(Space);
    if (auto* N = ObjAs<TPDFName>(Space))
        Family = N->FValue;
    else if (A != nullptr)
        if (auto* F = ObjAs<TPDFName>(Resolve(A->GetItem(0)))) Family = F->FValue;
    auto Gray = [](const double* V, int32_t N) {
        const double G = N > 0 ? V[0] : 0;
        return PackRGB(G, G, G);
    };
    auto RGB = [](const double* V, int32_t N) {
        return N >= 3 ? PackRGB(V[0], V[1], V[2]) : 0u;
    };
    auto CMYK = [CM](const double* V, int32_t N) {
        if (N < 4 || CM == nullptr) return 0u;
        TPDFCMYKColor C{V[0], V[1], V[2], V[3]};
        const TPDFRGBColor R = CM->CMYK2RGB(C);
        return PackRGB(R.Red, R.Green, R.Blue);
    };
    auto Set = [&](auto F, int32_t N) {
        if (ToRGB) *ToRGB = F;
        return N;
    };
    // A shading's pixels in CMYK: the colour manager converts a run in one
    // call, the same colours as CMYK one at a time.
    auto SetCMYK = [&] {
        if (ToRGBRun != nullptr && CM != nullptr)
            *ToRGBRun = [CM](const double* V, int32_t N, int32_t Pixels, uint32_t* Out) {
                if (N < 4) {
                    std::fill(Out, Out + Pixels, 0u);
                    return;
                }
                constexpr int32_t kStep = 64;
                TPDFRGBColor RGB[kStep];
                double Packed[kStep * 4];
                for (int32_t Done = 0; Done < Pixels; Done += kStep) {
                    const int32_t Count = std::min(kStep, Pixels - Done);
                    const double* From = V + size_t(Done) * size_t(N);
                    if (N != 4) {
                        for (int32_t I = 0; I < Count; ++I)
                            std::copy(From + size_t(I) * size_t(N),
                                      From + size_t(I) * size_t(N) + 4, Packed + I * 4);
                        From = Packed;
                    }
                    CM->CMYK2RGBRun(From, size_t(Count), RGB);
                    for (int32_t I = 0; I < Count; ++I)
                        Out[Done + I] = PackRGB(RGB[I].Red, RGB[I].Green, RGB[I].Blue);
                }
            };
        return Set(CMYK, 4);
    };
    if (Family == "DeviceGray" || Family == "G" || Family == "CalGray")
        return AllowGray ? Set(Gray, 1) : 0;
    if (Family == "DeviceRGB" || Family == "RGB" || Family == "CalRGB") return Set(RGB, 3);
    if (Family == "DeviceCMYK" || Family == "CMYK") return SetCMYK();
    if (A == nullptr) return 0;
    if (Family == "ICCBased") {
        auto* S = ObjAs<TPDFStream>(Resolve(A->GetItem(1)));
        if (S == nullptr || S->FDictionary == nullptr) return 0;
        if (auto* Alt =
                ObjAs<TPDFName>(Resolve(S->FDictionary->FindValueByKeyName("Alternate", false)))) {
            if (Alt->FValue == "DeviceRGB") return Set(RGB, 3);
            if (Alt->FValue == "DeviceCMYK") return SetCMYK();
            if (Alt->FValue == "DeviceGray") return AllowGray ? Set(Gray, 1) : 0;
            return 0;
        }
        auto* N = ObjAs<TPDFNumeric>(Resolve(S->FDictionary->FindValueByKeyName("N", false)));
        if (N == nullptr) return 0;
        if (N->AsDouble() == 3) return Set(RGB, 3);
        if (N->AsDouble() == 4) return SetCMYK();
        if (N->AsDouble() == 1 && AllowGray) return Set(Gray, 1);
        return 0;
    }
    if (Family == "Separation") {
        auto CS = std::make_shared<TPDFSeparationColorSpace>(CM);
        CS->FOnFindObject = FOnFindObject;
        CS->LoadFromArray(A, "");
        FSeparationColorSpace = CS;
        return Set(
            [CS](const double* V, int32_t N) {
                CS->GetColor(N > 0 ? V[0] : 0, true);
                return SwapColor(CS->FResultColor);
            },
            1);
    }
    if (Family == "DeviceN") {
        auto CS = std::make_shared<TPDFDeviceNColorSpace>(CM);
        CS->FOnFindObject = FOnFindObject;
        CS->LoadFromArray(A, "");
        if (CS->FComponentCount <= 0 || CS->FComponentCount > 32) return 0;
        FDeviceNColorSpace = CS;
        const int32_t Count = CS->FComponentCount;
        return Set(
            [CS, Count](const double* V, int32_t N) {
                CS->GetColor(std::span<const double>(V, size_t(std::min(N, Count))), true);
                return SwapColor(CS->FResultColor);
            },
            Count);
    }
    if (Family == "Lab" && AllowGray && CM != nullptr) {
        auto CS = std::make_shared<TPDFLabColorSpace>();
        CS->FOnFindObject = FOnFindObject;
        CS->LoadFromArray(A);
        return Set(
            [CS, CM](const double* V, int32_t N) {
                if (N < 3) return 0u;
                return SwapColor(CS->GetColor(TPDFLabColor{V[0], V[1], V[2]}, CM));
            },
            3);
    }
    return 0;
}

// The colour ramp for the canvas models, and the shading for our own
// rasteriser.
void TVPLPattern::ReadShading(TPDFDictionary* D) {
    auto* STN = ObjAs<TPDFNumeric>(Resolve(D->FindValueByKeyName("ShadingType", false)));
    if (STN == nullptr) return;
    const double STV = STN->AsDouble();
    const int32_t Type = STV >= 1 && STV <= 7 && STV == std::floor(STV) ? int32_t(STV) : 0;
    FShadingType = Type;
    if (Type == 0) return;
    auto Res = [&](TPDFObject* O) { return Resolve(O); };
    auto Sh = std::make_shared<TVPLShading>();
    Sh->ShadingType = Type;
    const int32_t N =
        ShadingSpace(Resolve(D->FindValueByKeyName("ColorSpace", false)), true, &Sh->ToRGB,
                     &Sh->ToRGBRun);
    if (N == 0) return;
    Sh->Components = N;
    FColorComponents = N;
    std::vector<double> V;
    if (Numbers(ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("BBox", false))), 4, V, Res) &&
        V.size() == 4) {
        FBBox = {std::min(V[0], V[2]), std::min(V[1], V[3]), std::max(V[0], V[2]),
                 std::max(V[1], V[3])};
        Sh->HasBBox = true;
        Sh->BBox = FBBox;
    }
    if (auto* BG = ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("Background", false)))) {
        FHasBackground = Numbers(BG, size_t(N), FBackgroundArray, Res) &&
                         int32_t(FBackgroundArray.size()) == N;
        if (FHasBackground) {
            const uint32_t C = Sh->ToRGB(FBackgroundArray.data(), N);
            FBackColor = {((C >> 16) & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0,
                          (C & 0xFF) / 255.0};
        }
    }
    // Functions: one, or one per colour component.
    const int32_t Inputs = Type == 1 ? 2 : 1;
    TPDFObject* FO = Resolve(D->FindValueByKeyName("Function", false));
    if (auto* FA = ObjAs<TPDFArray>(FO)) {
        if (FA->GetCount() != N) return;
        for (int32_t I = 0; I < N; ++I) {
            std::shared_ptr<TPDFFunction> F =
                TPDFFunction::FunctionFactory(Resolve(FA->GetItem(I)), FOnFindObject);
            if (!F || F->InputValueCount() != Inputs) return;
            Sh->Functions.push_back(F);
        }
    } else if (ObjAs<TPDFDictionary>(FO) || ObjAs<TPDFStream>(FO)) {
        std::shared_ptr<TPDFFunction> F = TPDFFunction::FunctionFactory(FO, FOnFindObject);
        if (!F || F->InputValueCount() != Inputs) return;
        if (DeclaredOutputs(F.get()) != N) return;
        Sh->Functions.push_back(F);
        FPDFFunction = F;
    } else if (Type <= 3) {
        return;  // these types need a function
    }
    if (Type <= 3) {
        std::vector<double> Dom;
        if (Numbers(ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("Domain", false))), 4, Dom,
                    Res)) {
            if (Type == 1 && Dom.size() == 4) FDomain = {Dom[0], Dom[1], Dom[2], Dom[3]};
            if (Type != 1 && Dom.size() == 2) FDomain = {Dom[0], Dom[1], 0, 1};
        }
        Sh->Domain = FDomain;
    }
    if (Type == 1) {
        std::vector<double> M;
        if (Numbers(ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("Matrix", false))), 6, M,
                    Res) &&
            M.size() == 6)
            FShadingMatrix = {M[0], M[1], M[2], M[3], M[4], M[5]};
        Sh->Matrix = FShadingMatrix;
    }
    if (Type == 2 || Type == 3) {
        std::vector<double> C;
        const size_t Want = Type == 2 ? 4 : 6;
        if (!Numbers(ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("Coords", false))), Want, C,
                     Res) ||
            C.size() != Want)
            return;
        for (size_t I = 0; I < Want; ++I) FCoords[I] = C[I];
        Sh->Coords = FCoords;
        if (auto* E = ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("Extend", false)));
            E && E->GetCount() == 2) {
            if (auto* B0 = ObjAs<TPDFBoolean>(Resolve(E->GetItem(0)))) {
                FExtend[0] = B0->FValue;
                if (auto* B1 = ObjAs<TPDFBoolean>(Resolve(E->GetItem(1)))) FExtend[1] = B1->FValue;
            }
        }
        Sh->Extend = FExtend;
        // The ramp: evenly spaced stops of the function.
        if (!Sh->Functions.empty()) {
            int32_t Stops = 2;
            for (const auto& F : Sh->Functions) Stops = std::max(Stops, RampStops(*F));
            if (Sh->Functions.size() == 1) Stops = RampStops(*Sh->Functions[0]);
            std::vector<double> Out;
            std::vector<double> Values(static_cast<size_t>(N), 0.0);
            try {
                for (int32_t I = 0; I < Stops; ++I) {
                    const double T =
                        Stops > 1 ? FDomain[0] + (FDomain[1] - FDomain[0]) * I / (Stops - 1)
                                  : FDomain[0];
                    size_t K = 0;
                    const size_t Each = Sh->Functions.size() == 1 ? size_t(N) : 1;
                    for (const auto& F : Sh->Functions) {
                        Out.assign(Each, 0);
                        F->RunFunction(std::span<const double>(&T, 1), std::span<double>(Out));
                        for (size_t J = 0; J < Each && K < Values.size(); ++J) Values[K++] = Out[J];
                    }
                    const uint32_t C = Sh->ToRGB(Values.data(), N);
                    FStops.push_back(
                        {((C >> 16) & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, (C & 0xFF) / 255.0});
                }
            } catch (const std::exception&) {
                FStops.clear();
                return;
            }
        }
        FPatternType = Type == 2 ? ptAxial : ptRadial;
    }
    if (Type >= 4) {
        auto Int = [&](std::string_view Key) {
            auto* I = ObjAs<TPDFNumeric>(Resolve(D->FindValueByKeyName(Key, false)));
            return I && std::isfinite(I->AsDouble()) ? int32_t(std::clamp(I->AsDouble(), -1e6, 1e6))
                                                     : 0;
        };
        FBitsPerCoordinate = Sh->BitsPerCoordinate = Int("BitsPerCoordinate");
        FBitsPerComponent = Sh->BitsPerComponent = Int("BitsPerComponent");
        if (Type != 5) FBitsPerFlag = Sh->BitsPerFlag = Int("BitsPerFlag");
        if (Type == 5) FVerticesPerRow = Sh->VerticesPerRow = Int("VerticesPerRow");
        Numbers(ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("Decode", false))), 68,
                FDecodeArray, Res);
        Sh->Decode = FDecodeArray;
        Sh->Data = FDecodeStream;
    }
    FShading = std::move(Sh);
}

void TVPLPattern::ReadRendererShading(TPDFDictionary* D) {
    auto Res = [&](TPDFObject* O) { return Resolve(O); };
    auto* STN = ObjAs<TPDFNumeric>(Resolve(D->FindValueByKeyName("ShadingType", false)));
    if (STN == nullptr || !std::isfinite(STN->AsDouble())) return;
    FShadingType = int32_t(std::clamp(STN->AsDouble(), -1e6, 1e6));
    std::function<uint32_t(const double*, int32_t)> ToRGB;
    FColorComponents =
        ShadingSpace(Resolve(D->FindValueByKeyName("ColorSpace", false)), true, &ToRGB);
    if (FColorComponents > 0) {
        if (auto* BG = ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("Background", false)))) {
            FHasBackground = true;
            FBackgroundArray.assign(size_t(std::clamp(BG->GetCount(), 0, 32)), 0);
            if (BG->GetCount() == FColorComponents)
                for (int32_t I = 0; I < BG->GetCount(); ++I)
                    if (auto* N = ObjAs<TPDFNumeric>(Resolve(BG->GetItem(I))))
                        FBackgroundArray[size_t(I)] = N->AsDouble();
            GetColor(FBackgroundArray, FBackColor);
        }
    }
    std::vector<double> V;
    FBBox = {0, 0, -1, -1};
    if (auto* B = ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("BBox", false)));
        B && B->GetCount() == 4)
        for (int32_t I = 0; I < 4; ++I)
            if (auto* N = ObjAs<TPDFNumeric>(Resolve(B->GetItem(I))))
                FBBox[size_t(I)] = N->AsDouble();
    if (Numbers(ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("Matrix", false))), 6, V, Res) &&
        V.size() == 6)
        FShadingMatrix = {V[0], V[1], V[2], V[3], V[4], V[5]};
    FDomain = {0, 1, 0, 1};
    if (FShadingType >= 1 && FShadingType <= 3 &&
        Numbers(ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("Domain", false))), 4, V, Res))
        for (size_t I = 0; I < V.size(); ++I) FDomain[I] = V[I];
    FCoords = {};
    if (FShadingType == 2 || FShadingType == 3) {
        if (Numbers(ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("Coords", false))), 6, V, Res))
            for (size_t I = 0; I < V.size(); ++I) FCoords[I] = V[I];
        if (auto* E = ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("Extend", false)));
            E && E->GetCount() == 2) {
            if (auto* B0 = ObjAs<TPDFBoolean>(Resolve(E->GetItem(0)))) {
                FExtend[0] = B0->FValue;
                if (auto* B1 = ObjAs<TPDFBoolean>(Resolve(E->GetItem(1)))) FExtend[1] = B1->FValue;
            }
        }
    }
    TPDFObject* FO = Resolve(D->FindValueByKeyName("Function", false));
    if (ObjAs<TPDFDictionary>(FO) || ObjAs<TPDFStream>(FO))
        FPDFFunction = TPDFFunction::FunctionFactory(FO, FOnFindObject);
    if (FShadingType >= 4 && FShadingType <= 7) {
        auto Int = [&](std::string_view Key) {
            auto* I = ObjAs<TPDFNumeric>(Resolve(D->FindValueByKeyName(Key, false)));
            return I && std::isfinite(I->AsDouble()) ? int32_t(std::clamp(I->AsDouble(), -1e6, 1e6))
                                                     : 0;
        };
        FBitsPerCoordinate = Int("BitsPerCoordinate");
        FBitsPerComponent = Int("BitsPerComponent");
        if (FShadingType != 5) FBitsPerFlag = Int("BitsPerFlag");
        if (FShadingType == 5) FVerticesPerRow = Int("VerticesPerRow");
        Numbers(ObjAs<TPDFArray>(Resolve(D->FindValueByKeyName("Decode", false))), 68,
                FDecodeArray, Res);
    }
}

void TVPLPattern::SetColorComponents(const std::string& CS, std::span<const double> Values) {
    FUncoloredPatternCS = CS;
    auto At = [&](size_t I) { return I < Values.size() ? Values[I] : 0.0; };
    if (CS == "DeviceRGB") {
        TPDFRGBColor C{At(0), At(1), At(2)};
        FUncoloredPatternColor =
            FColorManager ? FColorManager->RGB2Color(C)
                          : SwapColor(PackRGB(C.Red, C.Green, C.Blue));
    } else if (CS == "DeviceGray") {
        const uint32_t G = uint32_t(std::lround(ClampUnit(At(0)) * 255));
        FUncoloredPatternColor = TColor(G * 0x010101);
    } else if (CS == "DeviceCMYK" && FColorManager) {
        TPDFCMYKColor C{At(0), At(1), At(2), At(3)};
        TPDFRGBColor R = FColorManager->CMYK2RGB(C);
        FUncoloredPatternColor = FColorManager->RGB2Color(R);
    }
}

void TVPLPattern::GetColor(std::span<const double> Out, TPDFRGBColor& Result) {
    auto FromDevice = [&](TColor C) {
        Result = {(C & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, ((C >> 16) & 0xFF) / 255.0};
    };
    if (FDeviceNColorSpace) {
        const size_t N = std::min(Out.size(), size_t(std::max(FDeviceNColorSpace->FComponentCount, 0)));
        FDeviceNColorSpace->GetColor(Out.subspan(0, N), false);
        FromDevice(FDeviceNColorSpace->FResultColor);
    } else if (FSeparationColorSpace) {
        FSeparationColorSpace->GetColor(Out.empty() ? 0 : Out[0], false);
        FromDevice(FSeparationColorSpace->FResultColor);
    } else if (FColorComponents == 3) {
        if (Out.size() >= 3) Result = {Out[0], Out[1], Out[2]};
    } else if (FColorComponents == 4) {
        if (Out.size() == 4 && FColorManager) {
            TPDFCMYKColor C{Out[0], Out[1], Out[2], Out[3]};
            Result = FColorManager->CMYK2RGB(C);
        } else {
            Result = {};
        }
    } else if (FColorComponents == 1) {
        const double G = Out.empty() ? 0 : Out[0];
        Result = {G, G, G};
    }
}

void TVPLPattern::GetFunctionColor(std::span<const double> In, TPDFRGBColor& Result) {
    if (FPDFFunction) {
        std::vector<double> Out;
        FPDFFunction->RunFunction(In, Out);
        GetColor(Out, Result);
        return;
    }
    GetColor(In.subspan(0, std::min(In.size(), size_t(std::max(FColorComponents, 0)))), Result);
}

double TVPLPattern::GetMatrix(int I) const {
    switch (I) {
        case 0:
            return FMatrix.eM11;
        case 1:
            return FMatrix.eM12;
        case 2:
            return FMatrix.eM21;
        case 3:
            return FMatrix.eM22;
        case 4:
            return FMatrix.eDx;
        case 5:
            return FMatrix.eDy;
        default:
            return 0;
    }
}

double TVPLPattern::GetShadingMatrix(int I) const {
    const double V[6] = {FShadingMatrix.eM11, FShadingMatrix.eM12, FShadingMatrix.eM21,
                         FShadingMatrix.eM22, FShadingMatrix.eDx,  FShadingMatrix.eDy};
    return I >= 0 && I < 6 ? V[I] : 0;
}

double TVPLPattern::GetCoords(int I) const {
    return I >= 0 && I < int(FCoords.size()) ? FCoords[size_t(I)] : 0;
}

double TVPLPattern::GetBBox(int I) const {
    return I >= 0 && I < int(FBBox.size()) ? FBBox[size_t(I)] : 0;
}

double TVPLPattern::GetDomain(int I) const {
    return I >= 0 && I < int(FDomain.size()) ? FDomain[size_t(I)] : 0;
}

double TVPLPattern::GetRGB(int Part, int Index) const {
    if (Index < 0 || Index >= GetRGBCount()) return 0;
    const TVPLPatternStop& S = FStops[size_t(Index)];
    switch (Part) {
        case 0:
            return S.Red;
        case 1:
            return S.Green;
        case 2:
            return S.Blue;
        default:
            return 0;
    }
}

int32_t TVPLPattern::GetExtend(int I) const {
    return I >= 0 && I < int(FExtend.size()) && FExtend[size_t(I)] ? 1 : 0;
}

void ExpandCellToStep(const std::vector<uint32_t>& Cell, int32_t PW, int32_t PH, double W,
                      double H, double XStep, double YStep, std::vector<uint32_t>& Out,
                      int32_t& OW, int32_t& OH) {
    const double SX = std::max(1.0, XStep / W), SY = std::max(1.0, YStep / H);
    if (SX == 1 && SY == 1) {
        Out = Cell;
        OW = PW;
        OH = PH;
        return;
    }
    const double TW = std::max(1.0, std::round(PW * SX)), TH = std::max(1.0, std::round(PH * SY));
    const double F = std::min(1.0, kMaxTileSide / std::max(TW, TH));
    OW = std::max(1, int32_t(TW * F));
    OH = std::max(1, int32_t(TH * F));
    Out.assign(size_t(OW) * size_t(OH), 0);
    // The cell fills the lowest PH rows and the first PW columns.
    const double Top = TH - PH;
    for (int32_t Y = 0; Y < OH; ++Y) {
        const double CY = std::floor((Y + 0.5) / F - Top);
        if (CY < 0 || CY >= PH) continue;
        for (int32_t X = 0; X < OW; ++X) {
            const double CX = std::floor((X + 0.5) / F);
            if (CX >= PW) break;
            Out[size_t(Y) * size_t(OW) + size_t(X)] = Cell[size_t(CY) * size_t(PW) + size_t(CX)];
        }
    }
}

void TVPLPattern::StepTile(std::vector<uint32_t>& Out, int32_t& W, int32_t& H) const {
    if (FTilePixels.empty() && FDrawCellPart) {
        // The whole tile or cell, drawn for this once (in storage lent
        // back by a fill before, when there is some).
        std::vector<uint32_t> Whole;
        if (FCellPartShelf)
            Whole = FCellPartShelf->TakeSpare(
                size_t(FTilePixelWidth) * size_t(FTilePixelHeight), false);
        if (!FDrawCellPart(0, 0, FTilePixelWidth, FTilePixelHeight, Whole) ||
            Whole.size() != size_t(FTilePixelWidth) * size_t(FTilePixelHeight)) {
            Out.clear();
            W = H = 0;
            return;
        }
        W = FTilePixelWidth;
        H = FTilePixelHeight;
        if (!FTileIsCell) {
            Out = std::move(Whole);
            return;
        }
        ExpandCellToStep(Whole, W, H, FTileCellWidth, FTileCellHeight, FXStep, FYStep, Out, W, H);
        if (FCellPartShelf) FCellPartShelf->GiveBack(std::move(Whole));
        return;
    }
    if (!FTileIsCell) {
        Out = FTilePixels;
        W = FTilePixelWidth;
        H = FTilePixelHeight;
        return;
    }
    ExpandCellToStep(FTilePixels, FTilePixelWidth, FTilePixelHeight, FTileCellWidth,
                     FTileCellHeight, FXStep, FYStep, Out, W, H);
}

bool TVPLPattern::TilePart(int32_t X, int32_t Y, int32_t W, int32_t H,
                           std::vector<uint32_t>& Out) const {
    const int32_t TW = FTilePixelWidth, TH = FTilePixelHeight;
    if (X < 0 || Y < 0 || W <= 0 || H <= 0 || X > TW - W || Y > TH - H) return false;
    auto CopyFrom = [&](const std::vector<uint32_t>& From, int32_t FX, int32_t FY, int32_t FW) {
        Out.resize(size_t(W) * size_t(H));
        for (int32_t Row = 0; Row < H; ++Row)
            std::copy_n(From.data() + size_t(Y - FY + Row) * size_t(FW) + size_t(X - FX),
                        size_t(W), Out.data() + size_t(Row) * size_t(W));
    };
    if (!FTilePixels.empty()) {
        if (FTilePixels.size() != size_t(TW) * size_t(TH)) return false;
        CopyFrom(FTilePixels, 0, 0, TW);
        return true;
    }
    if (!FDrawCellPart) return false;
    if (FCellPartShelf) {
        if (const TCellPartShelf::TPart* Kept = FCellPartShelf->Find(FCellPartKey, X, Y, W, H)) {
            CopyFrom(*Kept->Pixels, Kept->X, Kept->Y, Kept->W);
            return true;
        }
        if (!FDrawCellPart(X, Y, W, H, Out) || Out.size() != size_t(W) * size_t(H)) return false;
        if (Out.size() <= TCellPartShelf::kPixels)
            FCellPartShelf->Keep({FCellPartKey, X, Y, W, H,
                                  std::make_shared<std::vector<uint32_t>>(Out)});
        return true;
    }
    const TCellPart* Last = FLastCellPart.get();
    if (Last != nullptr && X >= Last->X && Y >= Last->Y && X + W <= Last->X + Last->W &&
        Y + H <= Last->Y + Last->H) {
        CopyFrom(Last->Pixels, Last->X, Last->Y, Last->W);
        return true;
    }
    // The part drawn before goes first: the two are never held together.
    FLastCellPart.reset();
    auto Part = std::make_shared<TCellPart>();
    if (!FDrawCellPart(X, Y, W, H, Part->Pixels) ||
        Part->Pixels.size() != size_t(W) * size_t(H))
        return false;
    // A large part is handed over rather than kept beside the copy: held
    // twice, it would double what a large fill takes.
    if (size_t(W) * size_t(H) > kKeptCellPartPixels) {
        Out = std::move(Part->Pixels);
        return true;
    }
    Part->X = X, Part->Y = Y, Part->W = W, Part->H = H;
    Out = Part->Pixels;
    FLastCellPart = std::move(Part);
    return true;
}

std::shared_ptr<const std::vector<uint32_t>> TVPLPattern::SharedTilePart(int32_t X, int32_t Y,
                                                                         int32_t W,
                                                                         int32_t H) const {
    if (FCellPartShelf && FTilePixels.empty() && FDrawCellPart && X >= 0 && Y >= 0 && W > 0 &&
        H > 0 && X <= FTilePixelWidth - W && Y <= FTilePixelHeight - H) {
        const TCellPartShelf::TPart* Kept = FCellPartShelf->Find(FCellPartKey, X, Y, W, H);
        if (Kept != nullptr && Kept->X == X && Kept->Y == Y && Kept->W == W && Kept->H == H)
            return Kept->Pixels;
        if (Kept == nullptr) {
            const size_t Count = size_t(W) * size_t(H);
            std::vector<uint32_t> Drawn =
                FCellPartShelf->TakeSpare(Count, Count <= TCellPartShelf::kPixels);
            if (!FDrawCellPart(X, Y, W, H, Drawn) || Drawn.size() != size_t(W) * size_t(H)) {
                FCellPartShelf->GiveBack(std::move(Drawn));
                return nullptr;
            }
            if (Drawn.size() <= TCellPartShelf::kPixels) {
                std::shared_ptr<const std::vector<uint32_t>> Pixels =
                    std::make_shared<std::vector<uint32_t>>(std::move(Drawn));
                FCellPartShelf->Keep({FCellPartKey, X, Y, W, H, Pixels});
                return Pixels;
            }
            // Not kept: its storage goes back to the shelf when the last
            // user lets it go.
            return LendBack(std::move(Drawn));
        }
    }
    std::vector<uint32_t> Out;
    if (!TilePart(X, Y, W, H, Out)) return nullptr;
    return std::make_shared<std::vector<uint32_t>>(std::move(Out));
}

std::shared_ptr<std::vector<uint32_t>> TVPLPattern::LendBack(
    std::vector<uint32_t>&& Pixels) const {
    if (!FCellPartShelf) return std::make_shared<std::vector<uint32_t>>(std::move(Pixels));
    auto Held = std::make_unique<std::vector<uint32_t>>(std::move(Pixels));
    // The shelf may be gone by the time the pixels are let go.
    std::weak_ptr<TCellPartShelf> Shelf = FCellPartShelf;
    auto GiveBack = [Shelf](std::vector<uint32_t>* Done) {
        if (std::shared_ptr<TCellPartShelf> Live = Shelf.lock()) Live->GiveBack(std::move(*Done));
        delete Done;
    };
    return std::shared_ptr<std::vector<uint32_t>>(Held.release(), GiveBack);
}

const TCellPartShelf::TPart* TCellPartShelf::Find(uint64_t Key, int32_t X, int32_t Y, int32_t W,
                                                  int32_t H) {
    for (size_t I = FParts.size(); I-- > 0;) {
        const TPart& P = FParts[I];
        if (P.Key != Key) continue;
        if (X < P.X || Y < P.Y || X + W > P.X + P.W || Y + H > P.Y + P.H) return nullptr;
        // Used now: it goes last.
        std::rotate(FParts.begin() + ptrdiff_t(I), FParts.begin() + ptrdiff_t(I) + 1,
                    FParts.end());
        return &FParts.back();
    }
    return nullptr;
}

void TCellPartShelf::Keep(TPart Part) {
    // A part given up that no fill holds lends its storage to the next.
    auto Release = [this](TPart& P) {
        if (P.Pixels && P.Pixels.use_count() == 1)
            GiveBack(std::move(*std::const_pointer_cast<std::vector<uint32_t>>(P.Pixels)));
        P.Pixels.reset();
    };
    for (TPart& P : FParts)
        if (P.Key == Part.Key) Release(P);
    std::erase_if(FParts, [&](const TPart& P) { return P.Key == Part.Key; });
    size_t Held = KeptPixels();
    size_t Gone = 0;
    const size_t Size = Part.Pixels ? Part.Pixels->size() : 0;
    while (Gone < FParts.size() && Held + Size > kPixels) {
        Held -= FParts[Gone].Pixels ? FParts[Gone].Pixels->size() : 0;
        Release(FParts[Gone++]);
    }
    FParts.erase(FParts.begin(), FParts.begin() + ptrdiff_t(Gone));
    FParts.push_back(std::move(Part));
}

size_t TCellPartShelf::KeptPixels() const {
    size_t N = 0;
    for (const TPart& P : FParts) N += P.Pixels ? P.Pixels->size() : 0;
    return N;
}

double TVPLPattern::GetStep(int I) const { return I == 0 ? FXStep : I == 1 ? FYStep : 1.0; }

}  // namespace velmo
