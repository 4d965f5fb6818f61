// The content interpreter's graphics state: the state stack, the soft
// masks in force, the line state and the colours.
#include <algorithm>
#include <cmath>
#include <span>

#include "render/ContentRun.h"
#include "render/PageDevice.h"

namespace velmo {

using TRun = TPDFRenderer::TContentRun;

bool TRun::Numbers(TPDFArray* A, size_t Count, double* Out) {
    if (A == nullptr || size_t(A->GetCount()) < Count) return false;
    for (size_t I = 0; I < Count; ++I) {
        auto* N = ObjAs<TPDFNumeric>(Resolve(A->GetItem(int32_t(I))));
        if (N == nullptr || !std::isfinite(N->AsDouble())) return false;
        Out[I] = N->AsDouble();
    }
    return true;
}

// ---- State stack and soft masks --------------------------------------------

void TRun::LiftMasks() {
    EndMasks(States.size());
    if (Masks.empty() || !R.Picasso || OwnStateStack()) return;
    Lifted.push_back({States.size(), Masks});
    EndMasks(0);
}

void TRun::RestoreLiftedMasks() {
    while (!Lifted.empty() && Lifted.back().Depth > States.size()) {
        std::vector<TMaskInForce> Again = std::move(Lifted.back().Masks);
        Lifted.pop_back();
        for (TMaskInForce& M : Again) {
            if (!R.Picasso || !R.Picasso->BeginMaskLayer(R.MaxX(), R.MaxY())) break;
            Masks.push_back(std::move(M));
        }
    }
}

void TRun::EndMasks(size_t Depth) {
    while (!Masks.empty() && Masks.back().Depth >= Depth) {
        TMaskInForce M = std::move(Masks.back());
        Masks.pop_back();
        R.EndSoftMask(M.Imaged, M.Coverage, M.Boxed ? &M.Box : nullptr, M.Outside, M.Key, M.Pos);
    }
}

void TRun::SaveGraphicsState() {
    // Beyond the depth limit a q is counted, not saved, and so is its Q.
    if (States.size() >= kMaxStateDepth) {
        ++IgnoredSaves;
        return;
    }
    PageDevice.SaveState(*this);
    States.push_back(GS);
}

void TRun::RestoreGraphicsState(bool Reselect) {
    if (IgnoredSaves > 0) {
        --IgnoredSaves;
        return;
    }
    if (!States.empty()) {
        GS = std::move(States.back());
        States.pop_back();
    }
    PageDevice.RestoreState(*this, Reselect);
}

// ---- Operators -------------------------------------------------------------

void TRun::ExecuteState(TOp Op) {
    switch (Op) {
        case op_q:
            SaveGraphicsState();
            break;
        case op_Q:
            RestoreGraphicsState();
            break;
        case op_cm: {
            const TPDFXForm M = PopMatrix();
            TPDFXForm P;
            // A matrix that cannot be drawn through stops painting
            // until the state is restored; it never reaches the canvas.
            if (SingularXForm(M) || !TryMultiplyXForm(M, R.CanvasMat, P)) {
                GS.Degenerate = true;
                break;
            }
            R.CanvasMat = P;
            GS.CTM = P;
            PageDevice.Concat(*this, M);
            break;
        }
        case op_w:
            PageDevice.SetLineWidth(*this, PopNumber());
            break;
        case op_J:
        case op_j: {
            const double V = PopNumber();
            const int32_t I = int32_t(std::clamp(std::nearbyint(V), -1e6, 1e6));
            if (Op == op_J)
                PageDevice.SetLineCap(*this, I);
            else
                PageDevice.SetLineJoin(*this, I);
            break;
        }
        case op_M:
            PageDevice.SetMiterLimit(*this, PopNumber());
            break;
        case op_d: {
            GS.DashPhase = PopNumber();
            const int32_t N = std::min<int32_t>(ArrayCount, int32_t(Operands.size()));
            GS.DashArray.assign(size_t(std::max(N, 0)), 0);
            for (int32_t I = N - 1; I >= 0; --I) GS.DashArray[size_t(I)] = PopNumber();
            if (DrawsThroughLibrary() && R.Picasso)
                R.Picasso->SetLineDashDouble(GS.DashArray, GS.DashPhase);
            break;
        }
        case op_ri:
            PopString();
            break;
        case op_gs:
            R.SetExtGState(*this, PopString());
            break;
        case op_CS:
        case op_cs: {
            const std::string_view Name = PopString();
            ResolveColorSpace(Name, Op == op_CS ? GS.StrokeColorSpace : GS.FillColorSpace);
            break;
        }
        case op_G:
        case op_g:
        case op_RG:
        case op_rg:
        case op_K:
        case op_k: {
            const bool Fill = Op == op_g || Op == op_rg || Op == op_k;
            std::string& CS = Fill ? GS.FillColorSpace : GS.StrokeColorSpace;
            CS = (Op == op_G || Op == op_g)     ? "DeviceGray"
                 : (Op == op_RG || Op == op_rg) ? "DeviceRGB"
                                                : "DeviceCMYK";
            SetColorFromOperands(Fill);
            break;
        }
        case op_SC:
        case op_sc:
            SetColorFromOperands(Op == op_sc);
            break;
        case op_SCN:
        case op_scn: {
            const bool Fill = Op == op_scn;
            std::string& CS = Fill ? GS.FillColorSpace : GS.StrokeColorSpace;
            if (CS.compare(0, 7, "Pattern") == 0) {
                const size_t Colon = CS.find(':');
                if (Colon != std::string::npos) CS.resize(Colon);
                CS += ":";
                CS += PopString();
            }
            SetColorFromOperands(Fill);
            break;
        }
        default:
            break;
    }
}

// ---- Colour ----------------------------------------------------------------

std::string TRun::RGBText(TColor C) {
    std::string S;
    TPDFRenderer::AppendNumber(S, (C & 0xFF) / 255.0);
    TPDFRenderer::AppendNumber(S, ((C >> 8) & 0xFF) / 255.0);
    TPDFRenderer::AppendNumber(S, ((C >> 16) & 0xFF) / 255.0);
    S += "setrgbcolor";
    return S;
}

void TRun::ResolveColorSpace(std::string_view ResName, std::string& Designation) {
    Designation.clear();
    if (ResName == "/DeviceRGB" || ResName == "/DeviceGray" || ResName == "/DeviceCMYK" ||
        ResName == "/Pattern") {
        Designation = std::string(ResName.substr(1));
        return;
    }
    TPDFDictionary* CSD = SubDict(Resources, "ColorSpace");
    TPDFObject* V = nullptr;
    if (CSD != nullptr && !ResName.empty())
        V = Resolve(CSD->FindValueByKeyName(ResName.substr(1), false));
    if (auto* N = ObjAs<TPDFName>(V)) {
        if (N->FValue == "DeviceRGB" || N->FValue == "DeviceGray" || N->FValue == "DeviceCMYK")
            Designation = N->FValue;
    } else if (auto* A = ObjAs<TPDFArray>(V)) {
        auto* Fam = ObjAs<TPDFName>(Resolve(A->GetItem(0)));
        const std::string F = Fam ? Fam->FValue : std::string();
        const bool Built = F == "Separation" || F == "DeviceN" || F == "Lab" || F == "Indexed";
        // Every use builds its own object, up to a bound: past it, a
        // resource used again shares the object last built for it, so
        // a content repeating one cs cannot exhaust memory.
        if (Built && R.FSeparationColors.size() + R.FDeviceNColors.size() + R.FLabColors.size() +
                             R.FIndexedColors.size() >=
                         kMaxColorSpaceObjects) {
            auto It = R.FColorSpaceByArray.find(A);
            if (It != R.FColorSpaceByArray.end()) {
                Designation = It->second;
                return;
            }
        }
        if (F == "Separation") {
            auto CS = std::make_unique<TPDFSeparationColorSpace>(R.FColorManager.get());
            CS->FOnFindObject = R.OnFindObject;
            CS->LoadFromArray(A, ResName);
            Designation = "Separation" + std::to_string(R.ObjectToID(CS.get()));
            R.FSeparationColors.push_back(std::move(CS));
        } else if (F == "DeviceN") {
            auto CS = std::make_unique<TPDFDeviceNColorSpace>(R.FColorManager.get());
            CS->FOnFindObject = R.OnFindObject;
            CS->LoadFromArray(A, ResName);
            Designation = "DeviceN" + std::to_string(R.ObjectToID(CS.get()));
            R.FDeviceNColors.push_back(std::move(CS));
        } else if (F == "Lab") {
            auto CS = std::make_unique<TPDFLabColorSpace>();
            CS->FOnFindObject = R.OnFindObject;
            CS->LoadFromArray(A);
            Designation = "Lab" + std::to_string(R.ObjectToID(CS.get()));
            R.FLabColors.push_back(std::move(CS));
        } else if (F == "Indexed") {
            auto CS = std::make_unique<TPDFIndexedColorSpace>();
            CS->FOnFindObject = R.OnFindObject;
            CS->LoadFromArray(A);
            Designation = "Indexed" + std::to_string(R.ObjectToID(CS.get()));
            R.FIndexedColors.push_back(std::move(CS));
        } else if (F == "CalGray") {
            Designation = "DeviceGray";
        } else if (F == "Pattern") {
            Designation = "Pattern";
            if (auto* Base = ObjAs<TPDFName>(Resolve(A->GetItem(1))))
                Designation += "[" + Base->FValue + "]";
        } else if (F == "ICCBased") {
            if (auto* S = ObjAs<TPDFStream>(Resolve(A->GetItem(1))); S && S->FDictionary) {
                if (auto* Alt = ObjAs<TPDFName>(
                        Resolve(S->FDictionary->FindValueByKeyName("Alternate", false))))
                    Designation = Alt->FValue;
                else if (auto* N = ObjAs<TPDFNumeric>(
                             Resolve(S->FDictionary->FindValueByKeyName("N", false)))) {
                    if (N->FValue == 1) Designation = "DeviceGray";
                    if (N->FValue == 3) Designation = "DeviceRGB";
                    if (N->FValue == 4) Designation = "DeviceCMYK";
                }
            }
        }
    }
    if (Designation.empty()) Designation = "DeviceRGB";
    if (auto* A = ObjAs<TPDFArray>(V)) {
        const char C = Designation[0];
        if (C == 'S' || C == 'L' || C == 'I' || (C == 'D' && Designation[6] == 'N'))
            R.FColorSpaceByArray[A] = Designation;
    }
}

template <class T>
T* TRun::ColorObject(std::string_view Designation, size_t PrefixLen,
                     std::vector<std::unique_ptr<T>>& List) {
    int32_t ID = 0;
    const std::string_view Digits = Designation.substr(PrefixLen);
    for (char C : Digits) {
        if (C < '0' || C > '9' || ID > 0x0FFFFFFF) return nullptr;
        ID = ID * 10 + (C - '0');
    }
    const void* O = R.IDToObject(ID);
    for (auto& P : List)
        if (P.get() == O) return P.get();
    return nullptr;
}

void TRun::SetColorFromOperands(bool Fill) {
    if (UncolouredGlyph) return;
    std::string_view CS = Fill ? GS.FillColorSpace : GS.StrokeColorSpace;
    TColor& Color = Fill ? GS.FillColor : GS.StrokeColor;
    std::string& EPSText = Fill ? GS.FillColorEPS : GS.StrokeColorEPS;
    if (Fill) {
        GS.FillPattern = nullptr;
        GS.AlternateFillCS.clear();
    } else {
        GS.StrokePattern = nullptr;
    }
    TPDFColorManager* CM = R.FColorManager.get();
    auto StartsWith = [&](std::string_view P) { return CS.substr(0, P.size()) == P; };
    if (CS == "DeviceRGB") {
        TPDFRGBColor C;
        C.Blue = Clamp01(PopNumber());
        C.Green = Clamp01(PopNumber());
        C.Red = Clamp01(PopNumber());
        Color = CM->RGB2Color(C);
        EPSText.clear();
        AppendNumber(EPSText, C.Red);
        AppendNumber(EPSText, C.Green);
        AppendNumber(EPSText, C.Blue);
        EPSText += "setrgbcolor";
    } else if (CS == "DeviceCMYK") {
        TPDFCMYKColor C;
        C.Black = PopNumber();
        C.Yellow = PopNumber();
        C.Magenta = PopNumber();
        C.Cyan = PopNumber();
        TPDFCMYKColor In = C;
        TPDFRGBColor RGB = CM->CMYK2RGB(In);
        Color = CM->RGB2Color(RGB);
        EPSText.clear();
        AppendNumber(EPSText, C.Cyan);
        AppendNumber(EPSText, C.Magenta);
        AppendNumber(EPSText, C.Yellow);
        AppendNumber(EPSText, C.Black);
        EPSText += "setcmykcolor";
        if (Fill) GS.FillColorCMYK = C;
    } else if (CS == "DeviceGray") {
        const double G = Clamp01(PopNumber());
        Color = TColor(std::nearbyint(G * 255)) * 0x010101;
        EPSText.clear();
        AppendNumber(EPSText, G);
        EPSText += "setgray";
    } else if (StartsWith("Separation")) {
        auto* S = ColorObject(CS, 10, R.FSeparationColors);
        if (S == nullptr) return;
        S->GetColor(PopNumber(), false);
        Color = S->FResultColor;
        EPSText = S->FResultName;
        if (Fill) {
            GS.AlternateFillCS = S->FAlternate;
            if (S->FAlternate == "DeviceCMYK") GS.FillColorCMYK = S->FCMYKColor;
        }
    } else if (StartsWith("DeviceN")) {
        auto* S = ColorObject(CS, 7, R.FDeviceNColors);
        if (S == nullptr) return;
        const int32_t N = std::clamp(S->FComponentCount, 0, 32);
        double T[32] = {};
        for (int32_t I = N - 1; I >= 0; --I) T[I] = PopNumber();
        S->GetColor(std::span<const double>(T, size_t(N)), false);
        Color = S->FResultColor;
        EPSText = S->FResultName;
    } else if (StartsWith("Indexed")) {
        auto* S = ColorObject(CS, 7, R.FIndexedColors);
        if (S == nullptr) return;
        const double V = PopNumber();
        const int64_t I = std::isfinite(V) ? int64_t(std::clamp(V, -1e15, 1e15)) : 0;
        Color = S->GetColor(uint8_t(I & 0xFF), CM);
        // EPS output gets the device colour, not the previous colour.
        EPSText = RGBText(Color);
    } else if (StartsWith("Lab")) {
        auto* S = ColorObject(CS, 3, R.FLabColors);
        if (S == nullptr) return;
        TPDFLabColor C;
        C.b = PopNumber();
        C.a = PopNumber();
        C.L = PopNumber();
        Color = S->GetColor(C, CM);
        EPSText = RGBText(Color);
    } else if (StartsWith("Pattern")) {
        const size_t Colon = CS.find(':');
        PatternCS = CS;
        const TVPLPattern* Pat =
            Colon == std::string_view::npos ? nullptr : R.FindPattern(*this, CS.substr(Colon + 1));
        PatternCS = {};
        (Fill ? GS.FillPattern : GS.StrokePattern) = Pat;
        (Fill ? GS.FillPatternBase : GS.StrokePatternBase) = PatternBase;
        if (Pat == nullptr) {
            // A pattern that cannot be found paints white.
            Color = 0xFFFFFF;
        } else if (Pat->FPDFPatternType == ptTiling && (Fill || DrawsThroughLibrary())) {
            R.RenderPatternTile(*this, Pat, CS.substr(Colon + 1));
        }
    }
}

}  // namespace velmo
