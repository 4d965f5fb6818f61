#include "fonts/Type1Decoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>

#include "core/Encodings.h"
#include "core/PdfLexer.h"
#include "core/StringHelpers.h"
#include "fonts/CffTables.h"
#include "fonts/FontCollection.h"
#include "fonts/OutlineSink.h"
#include "fonts/TrueTypeParser.h"
#include "fonts/Type1DecoderInternal.h"

namespace velmo {

namespace {

// The font analysis's loader reads numbers as the decoder does.
using type1walk::ObjNumber;

}  // namespace

// ---- Operation list ----

void TPDFType1Decoder::TOpList::Add(TOpKind Kind, const double* A, size_t N, const char* Label) {
    Ops.push_back({Kind, Label, uint32_t(Args.size()), uint32_t(N), 0});
    for (size_t K = 0; K < N; ++K) Args.push_back(type1walk::Finite(A[K]));
}

void TPDFType1Decoder::TOpList::Add(TOpKind Kind, std::initializer_list<double> A,
                                    const char* Label) {
    Add(Kind, A.begin(), A.size(), Label);
}

std::vector<std::string> TPDFType1Decoder::CharStack() const {
    static const char* const Names[] = {
        "hsbw",   "sbw",  "rmoveto", "rlineto",         "rrcurveto", "closepath", "endchar",
        "flex",   "t2flex", "seac",  "setcurrentpoint", "hstem",     "vstem",     "hstem3",
        "vstem3", "dotsection", "hintmask", "cntrmask", "Unknown: "};
    std::vector<std::string> Out;
    Out.reserve(FOps.Ops.size());
    for (const TOp& Op : FOps.Ops) {
        std::string S = Names[Op.Kind];
        if (Op.Kind == okUnknown) S += std::to_string(Op.Code);
        if (Op.Count > 0 || Op.Kind == okHintMask || Op.Kind == okCntrMask) {
            S += '(';
            for (uint32_t K = 0; K < Op.Count; ++K) {
                if (K) S += ',';
                S += type1walk::Num(FOps.Args[Op.First + K]);
            }
            S += ')';
        }
        if (Op.Label) {
            S += ' ';
            S += Op.Label;
        }
        Out.push_back(std::move(S));
    }
    return Out;
}

// ---- Life cycle ----

TPDFType1Decoder::TPDFType1Decoder() : FStructure(std::make_unique<TPDFStructure>()) {
    FFontDict = FStructure->NewDictionary();
    FEncoding = type1walk::StandardNames();
}

TPDFType1Decoder::~TPDFType1Decoder() = default;

const std::string& TPDFType1Decoder::Keep(std::string Data) {
    FBuffers.push_back(std::make_shared<const std::string>(std::move(Data)));
    return *FBuffers.back();
}

void TPDFType1Decoder::ResetGlyphs() {
    FNamesIndexed = false;
    FNameIndex.clear();
    FResolved.clear();
    FGlyphs.clear();
    FDecoded.clear();
    FOps.Clear();
}

std::string TPDFType1Decoder::GetCharStringName(int32_t Index) const {
    if (Index < 0 || size_t(Index) >= FCharStringNames.size()) return {};
    return FCharStringNames[size_t(Index)];
}

std::string_view TPDFType1Decoder::CharStringData(int32_t Index) const {
    if (Index < 0 || size_t(Index) >= FCharStringValues.size()) return {};
    return FCharStringValues[size_t(Index)];
}

std::string_view TPDFType1Decoder::Subr(int32_t Number) const {
    if (FCharStringType == 2)
        return Number >= 0 && size_t(Number) < FSubrs.size() ? FSubrs[size_t(Number)]
                                                               : std::string_view();
    const auto It = FSubrsByNumber.find(Number);
    return It == FSubrsByNumber.end() ? std::string_view() : It->second;
}

// ---- Glyph look-up ----

void TPDFType1Decoder::ResolveNames() {
    if (FNamesIndexed) return;
    FNamesIndexed = true;
    FNameIndex.reserve(FCharStringNames.size());
    FHasNumberNames = false;
    for (size_t I = 0; I < FCharStringNames.size(); ++I) {
        const std::string& Name = FCharStringNames[I];
        FNameIndex.emplace(Name, int32_t(I));
        if (Name.size() >= 4 && (Name.compare(0, 4, "GID:") == 0 || Name.compare(0, 4, "CID:") == 0))
            FHasNumberNames = true;
    }
}

int32_t TPDFType1Decoder::GlyphIndexOf(const std::string& Name) {
    if (const auto It = FResolved.find(Name); It != FResolved.end()) return It->second;
    ResolveNames();
    int32_t Index = -1;
    if (const auto It = FNameIndex.find(Name); It != FNameIndex.end()) {
        Index = It->second;
    } else if (Name.rfind("GID:", 0) == 0 || Name.rfind("CID:", 0) == 0) {
        const std::string Cid = "CID:" + Name.substr(4);
        if (const auto C = FNameIndex.find(Cid); C != FNameIndex.end() && Name[0] == 'G') {
            Index = C->second;
        } else if (Name[0] == 'G' || !FIsCIDFont) {
            // A charstring by its place in the program (for a CID of a font
            // that is not CID-keyed, the CID is that place).
            const int64_t V = type1walk::TokenInt(std::string_view(Name).substr(4), -1);
            if (V >= 0 && uint64_t(V) < FCharStringValues.size()) Index = int32_t(V);
        }
    }
    FResolved.emplace(Name, Index);
    return Index;
}

int32_t TPDFType1Decoder::GlyphAtIndex(int64_t Glyph) {
    ResolveNames();
    const int64_t Count = int64_t(FCharStringValues.size());
    if (Glyph < 0) return -1;
    if (FCharStringType == 2) return Glyph < Count ? int32_t(Glyph) : -1;
    // Type 1 glyphs are counted in the order of the CharStrings dictionary
    // as other readers count them: .notdef trades places with glyph 0, and
    // a program without one gets a blank .notdef at 0 while its first glyph
    // moves to the end.
    const auto Notdef = FNameIndex.find(".notdef");
    if (Notdef != FNameIndex.end()) {
        if (Glyph >= Count) return -1;
        if (Glyph == 0) return Notdef->second;
        return Glyph == Notdef->second ? 0 : int32_t(Glyph);
    }
    if (Glyph == 0 || Glyph > Count) return -1;
    return Glyph == Count ? 0 : int32_t(Glyph);
}

std::string_view TPDFType1Decoder::CharStringOf(int32_t Index) const {
    if (Index < 0 || size_t(Index) >= FCharStringValues.size()) return {};
    return FCharStringValues[size_t(Index)];
}

bool TPDFType1Decoder::DecodeCharstring(const std::string& Name) {
    const int32_t Index = GlyphIndexOf(Name);
    if (Index < 0) {
        FOps.Clear();
        return false;
    }
    return FCharStringType == 2 ? DecodeType2Charstring(Index) : DecodeType1Charstring(Index);
}

// ---- Replay ----

template <class TSink>
bool TPDFType1Decoder::Replay(TSink& S, double Scale) const {
    double X = 0, Y = 0, Sbx = 0, Sby = 0, Ox = 0, Oy = 0;
    bool InAccent = false, Open = false, Result = false;
    size_t LastFlex = SIZE_MAX;
    auto P = [&](double PX, double PY) { return TPDFDoublePoint{PX * Scale, PY * Scale}; };
    auto Start = [&]() {
        if (!Open) {
            S.Move(P(X, Y));
            Open = true;
        }
    };
    auto Close = [&]() {
        if (Open) S.Close();
        Open = false;
    };
    auto Curve = [&](const double* A) {
        Start();
        const double X1 = X + A[0], Y1 = Y + A[1];
        const double X2 = X1 + A[2], Y2 = Y1 + A[3];
        X = X2 + A[4];
        Y = Y2 + A[5];
        S.Cubic(P(X1, Y1), P(X2, Y2), P(X, Y));
    };
    for (size_t K = 0; K < FOps.Ops.size(); ++K) {
        const TOp& Op = FOps.Ops[K];
        double A[14] = {};
        for (uint32_t J = 0; J < Op.Count && J < 14; ++J) A[J] = FOps.Args[Op.First + J];
        switch (Op.Kind) {
            case okHsbw:
            case okSbw: {
                const double Bx = A[0], By = Op.Kind == okSbw ? A[1] : 0;
                if (!InAccent) {
                    Sbx = Bx;
                    Sby = By;
                    X = Bx;
                    Y = By;
                } else {
                    X = Ox + Bx;
                    Y = Oy + By;
                }
                break;
            }
            case okRMoveTo:
                Close();
                X += A[0];
                Y += A[1];
                break;
            case okRLineTo:
                // A line that goes nowhere adds nothing to the outline.
                if (A[0] == 0 && A[1] == 0) break;
                Start();
                X += A[0];
                Y += A[1];
                S.Line(P(X, Y));
                break;
            case okRRCurveTo:
                Curve(A);
                break;
            case okFlex: {
                // The reference point is not drawn: each curve's first
                // control point is relative to it.
                const double C1[6] = {A[0] + A[2], A[1] + A[3], A[4], A[5], A[6], A[7]};
                Curve(C1);
                Curve(A + 8);
                LastFlex = K;
                break;
            }
            case okT2Flex:
                Curve(A);
                Curve(A + 6);
                break;
            case okSetCurrentPoint:
                // After a flex the point is where the flex ended.
                if (LastFlex + 1 != K) {
                    X = A[0];
                    Y = A[1];
                }
                break;
            case okClosePath:
                Close();
                break;
            case okEndChar:
                Close();
                Result = true;
                break;
            case okSeac:
                // The accent's origin: the base's side bearing plus adx, less
                // the accent's side bearing given to seac; the accent's own
                // side bearing then applies from there.
                Close();
                InAccent = true;
                Ox = Sbx + A[1] - A[0];
                Oy = A[2];
                X = Ox;
                Y = Oy;
                break;
            default:
                break;
        }
    }
    Close();
    (void)Sby;
    return Result;
}

const TPDFGenericShape* TPDFType1Decoder::GlyphShape(const std::string& Name) {
    return GlyphShapeAt(GlyphIndexOf(Name));
}

namespace type1walk {

// Appends what it is handed to a kept shape.
struct TShapeAppendSink {
    TPDFGenericShape& Shape;
    void Move(const TPDFDoublePoint& P) { Shape.MoveTo(P.X, P.Y); }
    void Line(const TPDFDoublePoint& P) { Shape.AddLineToPath(P.X, P.Y); }
    void Cubic(const TPDFDoublePoint& A, const TPDFDoublePoint& B, const TPDFDoublePoint& E) {
        Shape.AddBezierToPath(A.X, A.Y, B.X, B.Y, E.X, E.Y);
    }
    void Close() { Shape.ClosePath(); }
};

// Takes the outline and drops it: a glyph decoded only to learn whether it
// ends well.
struct TNullSink {
    void Move(const TPDFDoublePoint&) {}
    void Line(const TPDFDoublePoint&) {}
    void Cubic(const TPDFDoublePoint&, const TPDFDoublePoint&, const TPDFDoublePoint&) {}
    void Close() {}
};

}  // namespace type1walk

double TPDFType1Decoder::DecodeGlyph(int32_t Index) {
    if (FCharStringType == 2)
        DecodeType2Charstring(Index);
    else
        DecodeType1Charstring(Index);
    if (FCharStringType == 2 && FFDSel >= 0 && size_t(FFDSel) < FCIDScale.size())
        return FCIDScale[size_t(FFDSel)];
    return 1;
}

bool TPDFType1Decoder::GlyphAdvance(const std::string& Name, double& Width) {
    const int32_t Index = GlyphIndexOf(Name);
    if (Index < 0 || size_t(Index) >= FCharStringValues.size()) return false;
    const double Scale = DecodeGlyph(Index);
    const double W = FAdvance * FFontMatrixScaling * Scale;
    if (!std::isfinite(W)) return false;
    Width = W;
    return true;
}

const TPDFGenericShape* TPDFType1Decoder::GlyphShapeAt(int32_t Index) {
    if (Index < 0) return nullptr;
    auto [It, Added] = FGlyphs.try_emplace(Index);
    if (Added) {
        // Cached before it is built: a glyph that fails to decode stays as
        // far as it got and is not decoded again.
        const double Scale = DecodeGlyph(Index);
        type1walk::TShapeAppendSink Sink{It->second.Shape};
        It->second.Ok = Replay(Sink, Scale);
        if (size_t(Index) < FCharStringValues.size()) {
            if (FDecoded.size() < FCharStringValues.size()) FDecoded.resize(FCharStringValues.size());
            if (FDecoded[size_t(Index)] == 0) FDecoded[size_t(Index)] = It->second.Ok ? 1 : 2;
        }
    }
    return &It->second.Shape;
}

bool TPDFType1Decoder::DrawGlyph(int32_t Index, double RX, double RY, TPDFGenericCanvas* Canvas,
                                 const TPDFXForm& Mat) {
    if (Index < 0) return false;
    const double Scale = DecodeGlyph(Index);
    // Whatever the canvas does, the glyph counts as decoded from here on.
    struct TMark {
        std::vector<uint8_t>& Decoded;
        size_t Slot;
        bool Ok = false;
        ~TMark() {
            if (Slot < Decoded.size() && Decoded[Slot] == 0) Decoded[Slot] = Ok ? 1 : 2;
        }
    };
    if (size_t(Index) < FCharStringValues.size() && FDecoded.size() < FCharStringValues.size())
        FDecoded.resize(FCharStringValues.size());
    TMark Mark{FDecoded, size_t(Index)};
    if (!Canvas) {
        type1walk::TNullSink Sink;
        return Mark.Ok = Replay(Sink, Scale);
    }
    // The origin comes in glyph units: thousandths of an em divided by the
    // font matrix scaling, as the renderer divides the advances. The whole
    // font matrix applies to the outline, so that a slanted or condensed
    // program draws as it is meant to, while its glyphs stay where the
    // advances put them.
    TPDFXForm M = Mat;
    MultiplyXForm(M, TPDFXForm{1, 0, 0, 1, RX * FFontMatrixScaling, RY * FFontMatrixScaling}, M);
    MultiplyXForm(M, FGlyphMatrix, M);
    // Every coordinate is a signed sum of distinct numbers of the list, so
    // their magnitudes bound it; only beyond that bound is the outline
    // walked once to check it before anything reaches the canvas.
    double Bound = 0;
    for (const double V : FOps.Args) Bound += std::fabs(V);
    Bound *= std::fabs(Scale);
    if (outlinesink::MayOverflow(Bound, M)) {
        outlinesink::TCheckSink Check{M};
        Mark.Ok = Replay(Check, Scale);
    }
    outlinesink::TCanvasSink Sink{Canvas, M};
    return Mark.Ok = Replay(Sink, Scale);
}

bool TPDFType1Decoder::RenderToCanvas(double& RX, double& RY, TPDFGenericCanvas* Canvas,
                                      const TPDFXForm& Mat, const std::string& CharName,
                                      TPDFEncodingVector) {
    const int32_t Index = GlyphIndexOf(CharName);
    if (Index < 0) return false;
    // A glyph decoded before counts as found, whether or not it ended well.
    const bool Seen = (size_t(Index) < FDecoded.size() && FDecoded[size_t(Index)] != 0) ||
                      FGlyphs.count(Index) != 0;
    const bool Ok = DrawGlyph(Index, RX, RY, Canvas, Mat);
    return Seen || Ok;
}

int32_t TPDFType1Decoder::ResolveGlyph(const std::string& CharName) {
    const int32_t Index = GlyphIndexOf(CharName);
    return Index >= 0 ? Index : kNoGlyph;
}

int32_t TPDFType1Decoder::ResolveGlyphId(uint32_t Glyph) {
    if (FGlyphIdsAreIndexes) {
        const int32_t Index = GlyphAtIndex(Glyph);
        return Index >= 0 ? Index : kNoGlyph;
    }
    if (!FCIDToIndex.empty()) {
        // Every name is "CID:n": glyph n is the charstring of CID n, else
        // the one at place n, as the names would resolve "GID:n".
        if (Glyph < FCIDToIndex.size() && FCIDToIndex[Glyph] >= 0) return FCIDToIndex[Glyph];
        return Glyph < FCharStringValues.size() ? int32_t(Glyph) : kNoGlyph;
    }
    // Without charstrings named by number, "GID:n" can only be glyph n.
    ResolveNames();
    if (!FHasNumberNames)
        return Glyph < FCharStringValues.size() ? int32_t(Glyph) : kNoGlyph;
    return ResolveGlyph("GID:" + std::to_string(Glyph));
}

bool TPDFType1Decoder::RenderGlyphToCanvas(double& RX, double& RY, TPDFGenericCanvas* Canvas,
                                           const TPDFXForm& Mat, uint32_t Glyph,
                                           TPDFEncodingVector) {
    const int32_t Index = ResolveGlyphId(Glyph);
    if (Index < 0) return false;
    const bool Seen = (size_t(Index) < FDecoded.size() && FDecoded[size_t(Index)] != 0) ||
                      FGlyphs.count(Index) != 0;
    const bool Ok = DrawGlyph(Index, RX, RY, Canvas, Mat);
    return Seen || Ok;
}

void TPDFType1Decoder::RenderResolvedGlyph(double RX, double RY, TPDFGenericCanvas* Canvas,
                                           const TPDFXForm& Mat, int32_t Resolved) {
    DrawGlyph(Resolved, RX, RY, Canvas, Mat);
}

// ---- The font analysis's loader ----

std::unique_ptr<TPDFFontRasterizer> LoadType1Program(TPDFProgramKind Kind, std::string Data,
                                                     TPDFDictionary* StreamDict,
                                                     const TPDFFindObjectEvent& Find,
                                                     TPDFCharsetNames& Encoding) {
    auto D = std::make_unique<TPDFType1Decoder>();
    D->FOnFindObject = Find;
    if (Kind == TPDFProgramKind::CFF) {
        if (!D->LoadCFFFromString(std::move(Data)) || D->CharStringCount() == 0) return nullptr;
        Encoding = D->GetEncoding();
        return D;
    }
    bool Loaded;
    if (StreamDict) {
        auto Length = [&](const char* Key) -> int64_t {
            TPDFObject* O = StreamDict->FindValueByKeyName(Key, false);
            if (auto* R = ObjAs<TPDFIndRef>(O)) O = Find ? Find(R) : R->Obj();
            double V = 0;
            return ObjNumber(O, V) ? int64_t(std::clamp(V, -1e15, 1e15)) : 0;
        };
        Loaded = D->LoadFontFileData(std::move(Data), Length("Length1"), Length("Length2"),
                                     Length("Length3"));
    } else {
        Loaded = D->LoadPFBFromString(std::move(Data));
    }
    if (!Loaded && D->EncryptedPortion().empty()) return nullptr;
    D->DecodeFontDict();
    if (!D->DecodeEncryptedPortion() || D->CharStringCount() == 0) return nullptr;
    Encoding = D->GetEncoding();
    return D;
}

}  // namespace velmo
