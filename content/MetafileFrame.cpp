// The frame of a metafile conversion: the record walk and its dispatch, the
// transform from logical units to form units, the device-context state
// records and the saved levels.
#include <cmath>
#include <cstring>
#include <limits>

#include "content/Metafile.h"
#include "document/FontBase.h"
#include "platform/metafile/MetafileReader.h"

namespace velmo {

// ---------------------------------------------------------------------------
// Record fields

void TEmfFields::Need(size_t At, size_t N) const {
    if (At > FBytes.size() || FBytes.size() - At < N)
        throw EEmfRecord("a field lies outside its record");
}

uint8_t TEmfFields::U8(size_t At) const {
    Need(At, 1);
    return uint8_t(FBytes[At]);
}

uint16_t TEmfFields::U16(size_t At) const {
    Need(At, 2);
    return uint16_t(uint8_t(FBytes[At]) | uint8_t(FBytes[At + 1]) << 8);
}

uint32_t TEmfFields::U32(size_t At) const {
    Need(At, 4);
    const auto* P = reinterpret_cast<const uint8_t*>(FBytes.data() + At);
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

float TEmfFields::F32(size_t At) const {
    const uint32_t Bits = U32(At);
    float F;
    std::memcpy(&F, &Bits, sizeof F);
    return F;
}

std::string_view TEmfFields::Span(size_t At, uint64_t Count, size_t Width) const {
    if (Width != 0 && Count > std::numeric_limits<uint64_t>::max() / Width)
        throw EEmfRecord("a count overflows");
    const uint64_t N = Count * Width;
    if (At > FBytes.size() || N > FBytes.size() - At)
        throw EEmfRecord("a count reaches outside its record");
    return FBytes.substr(At, size_t(N));
}

// ---------------------------------------------------------------------------
// Transforms

namespace {

bool Finite(const TEmfXForm& X) {
    return std::isfinite(X.eM11) && std::isfinite(X.eM12) && std::isfinite(X.eM21) &&
           std::isfinite(X.eM22) && std::isfinite(X.eDx) && std::isfinite(X.eDy);
}

TEmfXForm ReadXForm(const TEmfFields& R, size_t At) {
    TEmfXForm X;
    X.eM11 = R.F32(At);
    X.eM12 = R.F32(At + 4);
    X.eM21 = R.F32(At + 8);
    X.eM22 = R.F32(At + 12);
    X.eDx = R.F32(At + 16);
    X.eDy = R.F32(At + 20);
    return X;
}

// Rounds halves to the even neighbour, as the metafile handlers round.
int32_t RoundEvenToInt(double V) {
    const double R = std::nearbyint(V);
    if (!(R >= -2147483648.0 && R <= 2147483647.0)) throw EEmfRecord("a value is out of range");
    return int32_t(R);
}

}  // namespace

bool TPDFMetafile::UpdateTransform() {
    const TEmfTransform& T = FTrans;
    // A zero extent would divide by zero: the transforms stay as they were.
    if (T.WinExtX == 0 || T.WinExtY == 0 || T.PortExtX == 0 || T.PortExtY == 0) return false;
    const float c = float(T.PortExtX) / float(T.WinExtX);
    const float d = float(T.PortExtY) / float(T.WinExtY);
    TEmfXForm B;
    B.eM11 = c;
    B.eM22 = d;
    B.eDx = float(T.PortOrgX) - c * float(T.WinOrgX);
    B.eDy = float(T.PortOrgY) - d * float(T.WinOrgY);
    const TEmfXForm D = XFormProduct(XFormProduct(B, T.InitXform), T.PdfXForm);
    const TEmfXForm Full = XFormProduct(T.TransXForm, D);
    const float M11b = D.eM11 / c, M22b = D.eM22 / d;
    if (!Finite(Full) || !Finite(D) || !std::isfinite(M11b) || !std::isfinite(M22b)) return false;
    eM11 = Full.eM11, eM12 = Full.eM12, eM21 = Full.eM21, eM22 = Full.eM22;
    eDx = Full.eDx, eDy = Full.eDy;
    eM11b = M11b, eM22b = M22b, eM12b = D.eM12, eM21b = D.eM21, eDxb = D.eDx, eDyb = D.eDy;
    return true;
}

void TPDFMetafile::ApplyMapMode(int32_t Mode) {
    TEmfTransform& T = FTrans;
    T.Mode = Mode;
    const int64_t HS = FHorzSize, VS = FVertSize, HR = FHorzRes, VR = FVertRes;
    auto Set = [&T](int64_t WX, int64_t WY, int64_t PX, int64_t PY) {
        auto Clamp = [](int64_t V) {
            return int32_t(std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max()));
        };
        T.WinExtX = Clamp(WX), T.WinExtY = Clamp(WY);
        T.PortExtX = Clamp(PX), T.PortExtY = Clamp(PY);
    };
    switch (Mode) {
        case 1:  // MM_TEXT
            Set(1, 1, 1, 1);
            break;
        case 2:  // MM_LOMETRIC
        case 7:  // MM_ISOTROPIC starts as 0.1 mm
            Set(HS, VS, HR / 10, VR / -10);
            break;
        case 3:  // MM_HIMETRIC
            Set(10 * HS, 10 * VS, HR / 10, VR / -10);
            break;
        case 4:  // MM_LOENGLISH
            Set(HS, VS, HR * 254 / 1000, VR * -254 / 1000);
            break;
        case 5:  // MM_HIENGLISH
            Set(10 * HS, 10 * VS, HR * 254 / 1000, VR * -254 / 1000);
            break;
        case 6:  // MM_TWIPS
            Set(HS * 1440 / 100, VS * 1440 / 100, HR * 254 / 1000, VR * -254 / 1000);
            break;
        default:  // MM_ANISOTROPIC and unknown modes keep the extents
            break;
    }
}

TColor TPDFMetafile::ColorRefToRGB(uint32_t C) {
    if ((C >> 24) == 1) {
        static const uint32_t Palette[20] = {
            0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
            0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
            0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
        const uint32_t Index = C & 0xFF;
        if (Index < 20) return TColor(Palette[Index]);
        if (Index >= 246) return TColor(Palette[Index - 236]);
    }
    return TColor(C & 0xFFFFFF);
}

// ---------------------------------------------------------------------------
// Object life

TPDFMetafile::TPDFMetafile(TPDFStructure* AStructure, std::vector<TObject*>* AFonts,
                           std::vector<std::unique_ptr<TObject>>* ABitmaps,
                           std::vector<std::unique_ptr<TObject>>* AGSs,
                           std::vector<std::unique_ptr<TObject>>* APatterns)
    : FStructure(AStructure),
      FIncludedFonts(AFonts),
      FIncludedBitmaps(ABitmaps),
      FIncludedGS(AGSs),
      FIncludedPatterns(APatterns),
      FPainter(std::make_unique<TPDFPainter>(nullptr)) {
    FPainter->PDFPrecNum = 4;
    FWinFonts = InstalledFaceNames();
}

TPDFMetafile::~TPDFMetafile() = default;

// ---------------------------------------------------------------------------
// The walk

bool TPDFMetafile::BeginProcess(int32_t Width, int32_t Height) {
    if (Width <= 0 || Height <= 0) return false;
    FObjects.clear();
    FSaved.clear();
    FFillMode = 1;
    FHasFill = FHasPen = FInPath = FPathStarted = false;
    FXPos = FYPos = 0;
    WFXPos = WFYPos = 0;
    FArcDirection = 1;
    FBkMode = 1;
    FBkColor = 0xFFFFFF;
    FTextColor = 0;
    FTextAlign = 0;
    FStateCounter = 0;
    FIcmMode = 2;
    FFntUnderLine = FFntStrikeOut = false;
    FFntAngle = 0;
    FFntTextScaling = 100;
    FFntCharSet = 1;
    FFntSize = 0;
    FFillColor = 0xFFFFFF;
    FTextMode = 0;
    FMiterLimit = 10;
    FSelFont = nullptr;
    FForceUFI = false;
    FSelectedPenHandle = FSelectedBrushHandle = FSelectedFontHandle = 0;
    FPatternBrushName.clear();
    FContent.clear();
    FGradientWork = 0;

    FPainter->Clear();
    FPainter->SetFillColor(1, 1, 1);
    FPainter->SetLineColor(0, 0, 0);
    FPainter->SetLineWidth(0.001);
    FPainter->SetMiterLimit(10);

    FTrans = TEmfTransform{};
    // The shorter side of the picture becomes one unit of the form (in
    // thousandths), its top edge the top of the form.
    if (Height > Width) {
        FTrans.PdfXForm = {500, 0, 0, -500, 0, float(1000.0 * Height / Width)};
    } else {
        const float S = float(500.0 * Width / Height);
        FTrans.PdfXForm = {S, 0, 0, -S, 0, 1000};
    }
    ApplyMapMode(1);
    UpdateTransform();
    FPainter->Scale(0.001);
    return true;
}

void TPDFMetafile::EndProcess() {
    // A picture may end with clip levels and saved levels still open.
    CloseClipLevels(false);
    while (!FSaved.empty()) {
        FSaved.pop_back();
        FPainter->LoadState();
    }
    for (TObject* O : FIncludedFonts ? *FIncludedFonts : std::vector<TObject*>{})
        if (auto* F = dynamic_cast<TPDFFontBase*>(O)) F->UpdateSubsettedFont(true);
    FContent = FPainter->Source();
}

bool TPDFMetafile::Process(std::string_view Emf, int32_t Width, int32_t Height,
                           TPDFStream* OutStream) {
    // A header without a frame or reference device gives no size to map to.
    const TEmfFields H(Emf);
    try {
        const int64_t FrameW = int64_t(H.I32(32)) - H.I32(24);
        const int64_t FrameH = int64_t(H.I32(36)) - H.I32(28);
        if (FrameW == 0 || FrameH == 0 || H.I32(72) == 0 || H.I32(76) == 0 || H.I32(80) == 0 ||
            H.I32(84) == 0)
            return false;
    } catch (const EEmfRecord&) {
        return false;
    }
    if (!BeginProcess(Width, Height)) return false;
    metafile::EnumerateEmf(Emf, [this](const metafile::TEmfRecord& R) {
        HandleRecord(R.Bytes);
        return true;
    });
    EndProcess();
    if (OutStream) OutStream->SetTo(FContent, true);
    return true;
}

void TPDFMetafile::HandleRecord(std::string_view Record) {
    const TEmfFields R(Record);
    if (R.Size() < 8) return;
    try {
        switch (R.Type()) {
            case 1: DoHeader(R); break;
            case 2: case 3: case 4: case 5: case 6:
            case 85: case 86: case 87: case 88: case 89:
                DoPoly(R);
                break;
            case 7: case 8: case 90: case 91: DoPolyPoly(R); break;
            case 9: case 10: case 11: case 12: case 17: case 31: case 32: case 35: case 36:
                DoTransformRecord(R);
                break;
            case 15: DoSetPixel(R); break;
            case 18: case 19: case 25: case 57: case 58: case 98: DoStateRecord(R); break;
            case 22: DoSetTextAlign(R); break;
            case 24: DoSetTextColor(R); break;
            case 27: DoMoveTo(R); break;
            case 30: DoIntersectClipRect(R); break;
            case 33: DoSaveDC(); break;
            case 34: DoRestoreDC(R); break;
            case 37: DoSelectObject(R); break;
            case 38: DoCreatePen(R); break;
            case 39: DoCreateBrushIndirect(R); break;
            case 40: DoDeleteObject(R); break;
            case 41: DoAngleArc(R); break;
            case 42: DoEllipse(R); break;
            case 43: DoRectangle(R); break;
            case 44: DoRoundRect(R); break;
            case 45: case 46: case 47: case 55: DoArc(R); break;
            case 54: DoLineTo(R); break;
            case 56: case 92: DoPolyDraw(R); break;
            case 59: case 60: case 61: case 62: case 63: case 64: case 68: DoPathBracket(R); break;
            case 67: DoSelectClipPath(R); break;
            case 71: DoFillRgn(R); break;
            case 75: DoExtSelectClipRgn(R); break;
            case 76: case 77: case 78: case 79: case 81: case 114: case 116:
                DoBitmapRecord(R);
                break;
            case 82: DoExtCreateFont(R); break;
            case 83: case 84: DoExtTextOut(R); break;
            case 93: case 94: DoCreatePatternBrush(R); break;
            case 95: DoExtCreatePen(R); break;
            case 96: case 97: DoPolyTextOut(R); break;
            case 108: DoSmallTextOut(R); break;
            case 109: FForceUFI = true; break;
            case 118: DoGradientFill(R); break;
            default: break;  // comments, palettes, colour spaces and the rest draw nothing
        }
    } catch (const std::exception&) {
        // The record is abandoned; what it changed before the fault stays.
    }
}

// ---------------------------------------------------------------------------
// Header, transform and state records

void TPDFMetafile::DoHeader(const TEmfFields& R) {
    const int32_t BoundsLeft = R.I32(8), BoundsTop = R.I32(12);
    const int32_t FrameLeft = R.I32(24), FrameTop = R.I32(28);
    const int32_t FrameRight = R.I32(32), FrameBottom = R.I32(36);
    const int32_t DevX = R.I32(72), DevY = R.I32(76), MmX = R.I32(80), MmY = R.I32(84);
    if (DevX == 0 || DevY == 0 || FrameRight == FrameLeft || FrameBottom == FrameTop)
        throw EEmfRecord("a header without a frame");
    FHorzRes = DevX, FVertRes = DevY, FHorzSize = MmX, FVertSize = MmY;
    const double e = 200.0 / (double(FrameRight) - FrameLeft) * (double(MmX) / DevX);
    const double g = 200.0 / (double(FrameBottom) - FrameTop) * (double(MmY) / DevY);
    double dx = FrameLeft != 0 ? -double(BoundsLeft) * e : 0;
    double dy = FrameTop != 0 ? -double(BoundsTop) * g : 0;
    if (!std::isfinite(dx)) dx = 0;
    if (!std::isfinite(dy)) dy = 0;
    const TEmfTransform Was = FTrans;
    FTrans.InitXform = {float(e), 0, 0, float(e), float(dx), float(dy)};
    if (!UpdateTransform()) FTrans = Was;
}

void TPDFMetafile::DoTransformRecord(const TEmfFields& R) {
    const TEmfTransform Was = FTrans;
    TEmfTransform& T = FTrans;
    switch (R.Type()) {
        case 9: T.WinExtX = R.I32(8), T.WinExtY = R.I32(12); break;
        case 10: T.WinOrgX = R.I32(8), T.WinOrgY = R.I32(12); break;
        case 11: T.PortExtX = R.I32(8), T.PortExtY = R.I32(12); break;
        case 12: T.PortOrgX = R.I32(8), T.PortOrgY = R.I32(12); break;
        case 17: ApplyMapMode(R.I32(8)); break;
        case 31:
        case 32: {
            if (T.Mode == 7 || T.Mode == 8) return;
            const int32_t XNum = R.I32(8), XDenom = R.I32(12), YNum = R.I32(16), YDenom = R.I32(20);
            if (XDenom == 0 || YDenom == 0) throw EEmfRecord("a scale divides by zero");
            int32_t& EX = R.Type() == 31 ? T.PortExtX : T.WinExtX;
            int32_t& EY = R.Type() == 31 ? T.PortExtY : T.WinExtY;
            int32_t NX = RoundEvenToInt(double(int64_t(EX) * XNum) / XDenom);
            int32_t NY = RoundEvenToInt(double(int64_t(EY) * YNum) / YDenom);
            EX = NX == 0 ? 1 : NX;
            EY = NY == 0 ? 1 : NY;
            break;
        }
        case 35: T.TransXForm = ReadXForm(R, 8); break;
        case 36: {
            const TEmfXForm X = ReadXForm(R, 8);
            switch (R.I32(32)) {
                case 1: T.TransXForm = TEmfXForm{}; break;
                case 2: T.TransXForm = XFormProduct(X, T.TransXForm); break;
                case 3: T.TransXForm = XFormProduct(T.TransXForm, X); break;
                case 4: T.TransXForm = X; break;
                default: return;
            }
            break;
        }
        default: return;
    }
    // A zero extent or a transform that is not finite leaves everything as
    // it was.
    if (!UpdateTransform()) FTrans = Was;
}

void TPDFMetafile::DoStateRecord(const TEmfFields& R) {
    switch (R.Type()) {
        case 18: {
            const int32_t Mode = R.I32(8);
            if (Mode == 1 || Mode == 2) FBkMode = Mode;
            break;
        }
        case 19:
            FFillMode = R.I32(8);
            FPainter->FFillMode = FFillMode;
            break;
        case 25: FBkColor = ColorRefToRGB(R.U32(8)); break;
        case 57: FArcDirection = R.I32(8); break;
        case 58: {
            const float Limit = R.F32(8);
            if (!std::isfinite(Limit)) throw EEmfRecord("a miter limit that is no number");
            FMiterLimit = Limit < 1.4f ? 1.4 : double(Limit);
            break;
        }
        case 98: FIcmMode = R.I32(8); break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// Saved levels

void TPDFMetafile::DoSaveDC() {
    FPainter->FTextSize = FFntSize;
    FPainter->SaveState();
    TEmfSavedLevel L;
    L.Trans = FTrans;
    L.XPos = FXPos, L.YPos = FYPos, L.WXPos = WFXPos, L.WYPos = WFYPos;
    FPainter->FMetaTextAlign = FTextAlign;
    FPainter->FFillMode = FFillMode;
    L.PainterState = FPainter->GetState();
    L.ClipLevels = FStateCounter;
    FSaved.push_back(std::move(L));
}

void TPDFMetafile::DoRestoreDC(const TEmfFields& R) {
    // Whatever the sign, |iRelative| levels; more than were saved restores
    // what there is.
    const int64_t Levels = std::llabs(int64_t(R.I32(8)));
    for (int64_t i = 0; i < Levels && !FSaved.empty(); ++i) {
        TEmfSavedLevel L = std::move(FSaved.back());
        FSaved.pop_back();
        while (FStateCounter > L.ClipLevels) {
            --FStateCounter;
            FPainter->LoadState();
        }
        FPainter->LoadState();
        FTrans = L.Trans;
        UpdateTransform();
        FXPos = L.XPos, FYPos = L.YPos, WFXPos = L.WXPos, WFYPos = L.WYPos;
        FPainter->SetState(L.PainterState);
        FTextAlign = FPainter->FMetaTextAlign;
        FFillMode = FPainter->FFillMode;
        FFntAngle = FPainter->FTextAngle;
        FFntTextScaling = FPainter->FTextScaling;
        FFntSize = FPainter->FTextSize;
        FSelFont = FPainter->FSelFont;
    }
}

void TPDFMetafile::CloseClipLevels(bool KeepState) {
    while (FStateCounter > 0) {
        --FStateCounter;
        if (KeepState) {
            const std::string State = FPainter->GetState();
            FPainter->LoadState();
            FPainter->SetState(State);
        } else {
            FPainter->LoadState();
        }
    }
}

}  // namespace velmo
