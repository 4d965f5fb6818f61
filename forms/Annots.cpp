#include "forms/Annots.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/Structure.h"
#include "core/Rectangle.h"
#include "core/Unicode.h"

namespace velmo {

namespace {

// Obj with one reference followed.
TPDFObject* Resolve(TPDFObject* Obj) {
    if (auto* R = ObjAs<TPDFIndRef>(Obj)) return R->Obj();
    return Obj;
}

template <class T>
T* Entry(TPDFDictionary* D, std::string_view Key) {
    return D ? ObjAs<T>(D->FindValueByKeyName(Key, true)) : nullptr;
}

template <class T>
T* Item(TPDFArray* A, int64_t Index) {
    if (!A || Index < 0 || Index >= A->Count()) return nullptr;
    return ObjAs<T>(Resolve(A->GetItem(static_cast<int32_t>(Index))));
}

void Replace(TPDFDictionary* D, std::string_view Key, TPDFObject* Value) {
    D->PurgeKey(Key);
    D->Add(Key, Value);
}

// A dictionary under Key: the existing one, else a new direct one that
// replaces whatever was there.
TPDFDictionary* DictEntry(TPDFStructure& S, TPDFDictionary* D, std::string_view Key) {
    if (auto* E = Entry<TPDFDictionary>(D, Key)) return E;
    TPDFDictionary* E = S.NewDictionary();
    Replace(D, Key, E);
    return E;
}

// A text string under Key: changed in place when one is there, else new.
void SetText(TPDFStructure& S, TPDFDictionary* D, std::string_view Key, std::u16string_view V) {
    if (auto* E = Entry<TPDFString>(D, Key)) {
        E->SetToTextString(V);
        return;
    }
    Replace(D, Key, S.NewTextString(V));
}

// A number under Key: changed in place when one is there, else new.
void SetNumber(TPDFStructure& S, TPDFDictionary* D, std::string_view Key, double V) {
    if (auto* E = Entry<TPDFNumeric>(D, Key)) {
        E->SetTo(V);
        return;
    }
    Replace(D, Key, S.NewNumeric(V));
}

// /C of exactly Values.size() numbers is changed in place, anything else
// replaced by a new array.
void SetColor(TPDFStructure& S, TPDFDictionary* D, std::initializer_list<double> Values) {
    if (auto* C = Entry<TPDFArray>(D, "C"); C && C->Count() == int32_t(Values.size())) {
        std::vector<TPDFNumeric*> Numbers;
        for (int32_t I = 0; I < C->Count(); ++I)
            if (auto* N = Item<TPDFNumeric>(C, I)) Numbers.push_back(N);
        if (Numbers.size() == Values.size()) {
            size_t I = 0;
            for (double V : Values) Numbers[I++]->SetTo(V);
            return;
        }
    }
    Replace(D, "C", S.NewDoubleArray(Values));
}

// The annotation's dictionary when the analysis reads it: /Type missing or
// the name /Annot.
bool IsAnnotType(TPDFDictionary* D) {
    TPDFObject* T = D->FindValueByKeyName("Type", true);
    if (T == nullptr) return true;
    auto* N = ObjAs<TPDFName>(T);
    return N && N->Name() == "Annot";
}

// The subtypes whose /T names no author.
bool HidesAuthor(const std::string& Subtype) {
    constexpr std::string_view kList = "*Link*Popup*Movie*Widget*Screen*PrinterMark*TrapNet";
    return kList.find("*" + Subtype) != std::string_view::npos;
}

void PutLE(std::string& Out, uint64_t V, int Bytes) {
    for (int I = 0; I < Bytes; ++I) Out += static_cast<char>((V >> (8 * I)) & 0xFF);
}

}  // namespace

void TPDFAnnots::Attach(TPDFArray* AAnnots) {
    Clear();
    FAnnots = AAnnots;
}

void TPDFAnnots::Clear() {
    FAnnots = nullptr;
    FRefPositions.clear();
    FRefPositionsCount = -1;
    ResetAnalysis();
}

int32_t TPDFAnnots::RefPosition(int32_t Num, int32_t Gen) {
    auto Key = [](int32_t N, int32_t G) { return uint64_t(uint32_t(N)) << 32 | uint32_t(G); };
    if (!FAnnots) return 0;
    if (FRefPositionsCount != FAnnots->Count()) {
        FRefPositions.clear();
        FRefPositionsCount = FAnnots->Count();
        for (int32_t I = 0; I < FRefPositionsCount; ++I)
            if (auto* R = ObjAs<TPDFIndRef>(FAnnots->GetItem(I)))
                FRefPositions.emplace(Key(R->ObjNum, R->GenNum), I + 1);
    }
    auto It = FRefPositions.find(Key(Num, Gen));
    return It == FRefPositions.end() ? 0 : It->second;
}

void TPDFAnnots::ResetAnalysis() {
    FLastAnalysis = -1;
    FIntegerProps.clear();
    FDoubleProps.clear();
    FStringProps.clear();
}

TPDFIndRef* TPDFAnnots::GetAnnotRef(int32_t Index) const {
    if (!FAnnots || Index < 0 || Index >= FAnnots->Count()) return nullptr;
    return ObjAs<TPDFIndRef>(FAnnots->GetItem(Index));
}

TPDFArray* TPDFAnnots::GetAnnotRect(int32_t Index) const {
    return Entry<TPDFArray>(GetAnnotDict(Index), "Rect");
}

std::string TPDFAnnots::AnnotSubtype(int32_t Index) const {
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D || !IsAnnotType(D)) return {};
    auto* N = Entry<TPDFName>(D, "Subtype");
    return N ? N->Name() : std::string();
}

bool TPDFAnnots::AnnotHasParent(int32_t Index) const {
    TPDFDictionary* D = GetAnnotDict(Index);
    return D && ObjAs<TPDFIndRef>(D->FindValueByKeyName("Parent", false)) != nullptr;
}

// ---------------------------------------------------------------------------
// Analysis

void TPDFAnnots::AnalyseAnnot(int32_t Index) {
    if (Index == FLastAnalysis || !FAnnots) return;
    FIntegerProps.clear();
    FDoubleProps.clear();
    FStringProps.clear();
    FLastAnalysis = Index;
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D || !IsAnnotType(D)) return;

    auto Int = [&](int32_t Tag, int32_t V) { FIntegerProps.push_back({Tag, V}); };
    auto Dbl = [&](int32_t Tag, double V) { FDoubleProps.push_back({Tag, V}); };
    auto Str = [&](int32_t Tag, std::u16string V) { FStringProps.push_back({Tag, std::move(V)}); };
    auto Text = [&](int32_t Tag, TPDFDictionary* From, std::string_view Key) {
        if (auto* S = Entry<TPDFString>(From, Key)) Str(Tag, S->AsTextString());
    };

    std::string Subtype;
    if (auto* N = Entry<TPDFName>(D, "Subtype")) {
        Subtype = N->Name();
        std::u16string W;
        W.reserve(Subtype.size());
        for (unsigned char C : Subtype) W += C > 126 ? char16_t(0xFFFD) : char16_t(C);
        Str(101, std::move(W));
    }
    Text(102, D, "Contents");
    Text(103, D, "NM");
    Text(127, D, "Subj");
    if (auto* IRT = ObjAs<TPDFIndRef>(D->FindValueByKeyName("IRT", false))) {
        Int(128, RefPosition(IRT->ObjNum, IRT->GenNum));
    }
    Text(104, D, "M");
    Text(140, D, "OverlayText");

    if (auto* Rect = Entry<TPDFArray>(D, "Rect")) {
        double V[4];
        for (int32_t I = 0; I < 4; ++I) {
            auto* N = Item<TPDFNumeric>(Rect, I);
            V[I] = N ? N->AsDouble() : 0;
        }
        const double X0 = std::min(V[0], V[2]), X1 = std::max(V[0], V[2]);
        const double Y0 = std::min(V[1], V[3]), Y1 = std::max(V[1], V[3]);
        Dbl(105, X0);
        Dbl(106, Y1);
        Dbl(107, X1 - X0);
        Dbl(108, Y1 - Y0);
    }
    if (auto* BS = Entry<TPDFDictionary>(D, "BS")) {
        auto* W = Entry<TPDFNumeric>(BS, "W");
        Dbl(132, W ? W->AsDouble() : 1.0);
    }
    if (auto* F = Entry<TPDFNumeric>(D, "F")) Int(109, F->AsInteger());
    if (!HidesAuthor(Subtype)) Text(110, D, "T");

    if (auto* A = Entry<TPDFDictionary>(D, "A")) {
        if (auto* S = Entry<TPDFName>(A, "S")) {
            const std::string& Kind = S->Name();
            Str(112, UTF8ToWideSkipInvalid(Kind));
            // /F as a filespec dictionary or a plain string.
            auto FileOf = [&](int32_t FTag, int32_t UFTag) {
                TPDFObject* F = A->FindValueByKeyName("F", true);
                if (auto* FS = ObjAs<TPDFDictionary>(F)) {
                    Text(FTag, FS, "F");
                    Text(UFTag, FS, "UF");
                } else if (auto* FN = ObjAs<TPDFString>(F)) {
                    Str(FTag, FN->AsTextString());
                }
            };
            auto NewWindow = [&] {
                if (auto* B = Entry<TPDFBoolean>(A, "NewWindow")) Int(133, B->AsBoolean() ? 1 : 2);
            };
            if (Kind == "URI") {
                if (auto* U = Entry<TPDFString>(A, "URI"))
                    Str(111, UTF8ToWideSkipInvalid(U->AsString()));
            } else if (Kind == "JavaScript") {
                Text(134, A, "JS");
            } else if (Kind == "Launch") {
                if (auto* Win = Entry<TPDFDictionary>(A, "Win")) Text(113, Win, "F");
                FileOf(114, 129);
                NewWindow();
            } else if (Kind == "GoTo") {
                auto* Dest = Entry<TPDFArray>(A, "D");
                if (Dest && Dest->Count() > 0 && OnFindPage)
                    if (auto* P = ObjAs<TPDFIndRef>(Dest->GetItem(0))) Int(131, OnFindPage(P));
            } else if (Kind == "GoToR") {
                FileOf(115, 130);
                if (auto* N = Item<TPDFNumeric>(Entry<TPDFArray>(A, "D"), 0))
                    Int(116, N->AsInteger() + 1);
                NewWindow();
            }
        }
    }

    if (auto* C = Entry<TPDFArray>(D, "C")) {
        const int32_t N = C->Count();
        const int32_t First = N == 1 ? 119 : N == 3 ? 120 : N == 4 ? 123 : 0;
        if (First != 0) {
            Str(118, N == 1 ? u"Gray" : N == 3 ? u"RGB" : u"CMYK");
            for (int32_t I = 0; I < N; ++I)
                if (auto* V = Item<TPDFNumeric>(C, I)) Dbl(First + I, V->AsDouble());
        }
    }
}

int32_t TPDFAnnots::GetIntegerProp(int32_t Tag) const {
    for (const auto& P : FIntegerProps)
        if (P.Tag == Tag) return P.Value;
    return 0;
}

double TPDFAnnots::GetDoubleProp(int32_t Tag) const {
    for (const auto& P : FDoubleProps)
        if (P.Tag == Tag) return P.Value;
    return 0;
}

std::u16string TPDFAnnots::GetStringProp(int32_t Tag) const {
    for (const auto& P : FStringProps)
        if (P.Tag == Tag) return P.Value;
    return {};
}

// ---------------------------------------------------------------------------
// Rotation and quadrilaterals

int32_t TPDFAnnots::GetRotation(int32_t Index) const {
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D) return 0;
    auto* MK = Entry<TPDFDictionary>(D, "MK");
    auto* N = MK ? Entry<TPDFNumeric>(MK, "R") : Entry<TPDFNumeric>(D, "Rotate");
    return N ? N->AsInteger() : 0;
}

void TPDFAnnots::SetRotation(int32_t Index, int32_t NewRotation) {
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D) return;
    auto* MK = Entry<TPDFDictionary>(D, "MK");
    auto* N = MK ? Entry<TPDFNumeric>(MK, "R") : Entry<TPDFNumeric>(D, "Rotate");
    if (N) N->SetTo(NewRotation);
}

int32_t TPDFAnnots::GetAnnotQuadCount(int32_t Index) const {
    auto* Q = Entry<TPDFArray>(GetAnnotDict(Index), "QuadPoints");
    return Q ? Q->Count() / 8 : 0;
}

double TPDFAnnots::GetAnnotQuadPoints(int32_t Index, int32_t QuadNumber,
                                      int32_t PointNumber) const {
    // Points are stored fourth first: X4 Y4 X3 Y3 X1 Y1 X2 Y2.
    static constexpr int32_t kOffset[8] = {4, 5, 6, 7, 2, 3, 0, 1};
    if (QuadNumber < 1 || PointNumber < 1 || PointNumber > 8) return 0;
    auto* Q = Entry<TPDFArray>(GetAnnotDict(Index), "QuadPoints");
    auto* N = Item<TPDFNumeric>(Q, int64_t(QuadNumber - 1) * 8 + kOffset[PointNumber - 1]);
    return N ? N->AsDouble() : 0;
}

void TPDFAnnots::SetAnnotQuadPoints(int32_t Index, int32_t QuadNumber, double X1, double Y1,
                                    double X2, double Y2, double X3, double Y3, double X4,
                                    double Y4) {
    // More quadrilaterals than any page marks up; the array is padded up to
    // the quad written, so the number bounds its growth.
    constexpr int32_t kMaxQuads = 1 << 16;
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D || !D->Owner() || QuadNumber < 1 || QuadNumber > kMaxQuads) return;
    TPDFStructure& S = *D->Owner();
    TPDFArray* Q = nullptr;
    if (TPDFObject* O = D->FindValueByKeyName("QuadPoints", true)) {
        Q = ObjAs<TPDFArray>(O);
        if (!Q) return;
    } else {
        Q = S.NewArray();
        Replace(D, "QuadPoints", Q);
    }
    const int32_t First = (QuadNumber - 1) * 8;
    while (Q->Count() < First + 8) Q->Add(S.NewNumeric(0));
    const double Values[8] = {X4, Y4, X3, Y3, X1, Y1, X2, Y2};
    for (int32_t I = 0; I < 8; ++I)
        if (auto* N = ObjAs<TPDFNumeric>(Q->GetItem(First + I))) N->SetTo(Values[I]);
}

// ---------------------------------------------------------------------------
// Setters

bool TPDFAnnots::SetRect(int32_t Index, double Left, double Top, double Width, double Height) {
    ResetAnalysis();
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D || !D->Owner()) return false;
    TPDFStructure& S = *D->Owner();
    auto* R = Entry<TPDFArray>(D, "Rect");
    if (!R || R->Count() != 4) {
        R = S.NewDoubleArray({0, 0, 0, 0});
        Replace(D, "Rect", R);
    }
    const double Values[4] = {Left, Top - Height, Left + Width, Top};
    for (int32_t I = 0; I < 4; ++I) {
        if (auto* N = ObjAs<TPDFNumeric>(R->GetItem(I)))
            N->SetTo(Values[I]);
        else
            R->Replace(I, S.NewNumeric(Values[I]));
    }
    return true;
}

bool TPDFAnnots::SetDoubleProp(int32_t Index, int32_t Tag, double NewValue) {
    if (Tag < 105 || Tag > 108) return false;
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D || !D->Owner()) return false;
    TPDFStructure& S = *D->Owner();
    auto Rect = std::make_unique<TPDFRectangle>(Entry<TPDFArray>(D, "Rect"));
    if (!Rect->IsRectangle()) {
        TPDFArray* A = S.NewDoubleArray({0, 0, 0, 0});
        Replace(D, "Rect", A);
        Rect = std::make_unique<TPDFRectangle>(A);
    }
    const double W = Rect->Width(), H = Rect->Height();
    switch (Tag) {
        case 105:
            Rect->SetLeft(NewValue);
            Rect->SetRight(NewValue + W);
            break;
        case 106:
            Rect->SetTop(NewValue);
            Rect->SetBottom(NewValue - H);
            break;
        case 107:
            Rect->SetRight(Rect->Left() + NewValue);
            break;
        default:
            Rect->SetBottom(Rect->Top() - NewValue);
            break;
    }
    ResetAnalysis();
    return true;
}

bool TPDFAnnots::SetIntegerProp(int32_t Index, int32_t Tag, int32_t NewValue) {
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D || !D->Owner()) return false;
    TPDFStructure& S = *D->Owner();
    bool Written = false;
    if (Tag == 109) {
        SetNumber(S, D, "F", NewValue);
        Written = true;
    } else if (Tag == 116) {
        TPDFDictionary* A = DictEntry(S, D, "A");
        auto* Dest = Entry<TPDFArray>(A, "D");
        if (Dest && Dest->Count() > 0)
            if (auto* N = ObjAs<TPDFNumeric>(Dest->GetItem(0))) {
                N->SetTo(double(NewValue) - 1);
                Written = true;
            }
    }
    if (Written) ResetAnalysis();
    return Written;
}

bool TPDFAnnots::SetIndRefProp(int32_t Index, int32_t Tag, TPDFIndRef* NewValue) {
    if (Tag != 131 || !NewValue) return false;
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D || !D->Owner()) return false;
    TPDFDictionary* A = DictEntry(*D->Owner(), D, "A");
    auto* Dest = Entry<TPDFArray>(A, "D");
    if (!Dest || Dest->Count() == 0) return false;
    auto* R = ObjAs<TPDFIndRef>(Dest->GetItem(0));
    if (!R) return false;
    R->ObjNum = NewValue->ObjNum;
    R->GenNum = NewValue->GenNum;
    R->SetChanged(true);
    ResetAnalysis();
    return true;
}

bool TPDFAnnots::SetStringProp(int32_t Index, int32_t Tag, std::u16string_view NewValue) {
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D || !D->Owner()) return false;
    TPDFStructure& S = *D->Owner();
    bool Written = true;
    switch (Tag) {
        case 102: SetText(S, D, "Contents", NewValue); break;
        case 103: SetText(S, D, "NM", NewValue); break;
        case 110: SetText(S, D, "T", NewValue); break;
        case 127: SetText(S, D, "Subj", NewValue); break;
        case 111:
        case 113:
        case 114:
        case 115:
        case 129:
        case 130: {
            TPDFDictionary* A = DictEntry(S, D, "A");
            std::string_view Kind;
            if (Tag == 111) {
                SetText(S, A, "URI", NewValue);
                Kind = "URI";
            } else if (Tag == 113) {
                SetText(S, DictEntry(S, A, "Win"), "F", NewValue);
                Kind = "Launch";
            } else {
                const bool Unicode = Tag == 129 || Tag == 130;
                SetText(S, DictEntry(S, A, "F"), Unicode ? "UF" : "F", NewValue);
                Kind = (Tag == 114 || Tag == 129) ? "Launch" : "GoToR";
            }
            Replace(A, "S", S.NewName(Kind));
            break;
        }
        case 134: {
            auto* A = Entry<TPDFDictionary>(D, "A");
            if (!A) return false;
            Replace(A, "Type", S.NewName("Action"));
            Replace(A, "S", S.NewName("JavaScript"));
            SetText(S, A, "JS", NewValue);
            break;
        }
        default: Written = false;
    }
    if (Written) ResetAnalysis();
    return Written;
}

bool TPDFAnnots::SetBorderColor(int32_t Index, double Red, double Green, double Blue) {
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D || !D->Owner()) return false;
    SetColor(*D->Owner(), D, {Red, Green, Blue});
    ResetAnalysis();
    return true;
}

bool TPDFAnnots::SetBorderColorCMYK(int32_t Index, double C, double M, double Y, double K) {
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D || !D->Owner()) return false;
    SetColor(*D->Owner(), D, {C, M, Y, K});
    ResetAnalysis();
    return true;
}

bool TPDFAnnots::SetBorderStyle(int32_t Index, double Width, std::string_view Style,
                                double DashOn, double DashOff) {
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D || !D->Owner()) return false;
    TPDFStructure& S = *D->Owner();
    TPDFObject* Existing = D->FindValueByKeyName("BS", true);
    TPDFDictionary* BS = ObjAs<TPDFDictionary>(Existing);
    if (!Existing && D->FindValueByKeyName("BS", false) == nullptr) {
        BS = S.NewDictionary();
        if (S.OnNewIndObj) {
            int32_t N = 0, G = 0;
            S.OnNewIndObj(&S, BS, N, G);
            Replace(D, "BS", S.NewIndirectRef(N, G));
        } else {
            Replace(D, "BS", BS);
        }
    }
    ResetAnalysis();
    if (!BS) return true;
    for (std::string_view Key : {"Type", "W", "S", "D"}) BS->PurgeKey(Key);
    BS->Add("Type", S.NewName("Border"));
    BS->Add("W", S.NewNumeric(Width));
    BS->Add("S", S.NewName(Style));
    if (Style == "D") BS->Add("D", S.NewDoubleArray({DashOn, DashOff}));
    return true;
}

bool TPDFAnnots::SetMarkupAnnotStyle(int32_t Index, double Red, double Green, double Blue,
                                     double Transparency) {
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D || !D->Owner()) return false;
    TPDFStructure& S = *D->Owner();
    SetColor(S, D, {Red, Green, Blue});
    // An opacity is a fraction whether /CA was there or not.
    SetNumber(S, D, "CA", Transparency / 100);
    ResetAnalysis();
    return true;
}

bool TPDFAnnots::SetContents(int32_t Index, std::string_view C) {
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D || !D->Owner()) return false;
    if (auto* E = Entry<TPDFString>(D, "Contents"))
        E->SetTo(C);
    else
        Replace(D, "Contents", D->Owner()->NewString(C, smLiteral));
    D->PurgeKey("RC");
    ResetAnalysis();
    return true;
}

bool TPDFAnnots::SetOCG(int32_t Index, TPDFIndRef* OCGRef) {
    TPDFDictionary* D = GetAnnotDict(Index);
    if (!D || !D->Owner() || !OCGRef) return false;
    Replace(D, "OC", D->Owner()->NewIndirectRef(OCGRef->ObjNum, OCGRef->GenNum));
    return true;
}

// ---------------------------------------------------------------------------
// Sound and attached files

std::string TPDFAnnots::GetSound(int32_t Index, int32_t Options) {
    auto* Sound = Entry<TPDFStream>(GetAnnotDict(Index), "Sound");
    if (!Sound || (Options != 0 && Options != 1)) return {};
    if (Options == 0) return Sound->GetDecodedStream();

    TPDFDictionary* SD = Sound->Dictionary();
    auto NumberOr = [&](std::string_view Key, double Default) {
        auto* N = Entry<TPDFNumeric>(SD, Key);
        return N ? N->AsDouble() : Default;
    };
    const double Rate = NumberOr("R", 0);
    const double Channels = NumberOr("C", 1);
    const double Bits = NumberOr("B", 8);
    auto* E = Entry<TPDFName>(SD, "E");
    const std::string Encoding = E ? E->Name() : "Raw";
    if (!(Rate > 0) || (Channels != 1 && Channels != 2) || Encoding != "Signed" ||
        (Bits != 8 && Bits != 16))
        return {};
    constexpr double kMax32 = std::numeric_limits<uint32_t>::max();
    if (!(Rate <= kMax32)) return {};
    const uint64_t R = static_cast<uint64_t>(std::llround(Rate));
    const uint32_t C = static_cast<uint32_t>(Channels), B = static_cast<uint32_t>(Bits);
    const uint32_t Align = C * B / 8;
    const uint64_t ByteRate = R * Align;

    std::string Data = Sound->GetDecodedStream();
    const uint64_t N = Data.size();
    const uint64_t RiffSize = 36 + N + (N & 1);
    if (R == 0 || ByteRate > kMax32 || RiffSize > kMax32) return {};
    if (B == 16) {
        // Big-endian samples turn little-endian; a last odd byte stays.
        for (size_t I = 0; I + 1 < Data.size(); I += 2) std::swap(Data[I], Data[I + 1]);
    } else {
        // 8-bit WAV samples are unsigned.
        for (char& Ch : Data) Ch = static_cast<char>(static_cast<unsigned char>(Ch) + 128);
    }

    std::string Out;
    Out.reserve(RiffSize + 8);
    Out += "RIFF";
    PutLE(Out, RiffSize, 4);
    Out += "WAVEfmt ";
    PutLE(Out, 16, 4);
    PutLE(Out, 1, 2);
    PutLE(Out, C, 2);
    PutLE(Out, R, 4);
    PutLE(Out, ByteRate, 4);
    PutLE(Out, Align, 2);
    PutLE(Out, B, 2);
    Out += "data";
    PutLE(Out, N, 4);
    Out += Data;
    if (N & 1) Out += '\0';
    return Out;
}

std::u16string TPDFAnnots::GetEmbeddedFileName(int32_t Index) const {
    auto* FS = Entry<TPDFDictionary>(GetAnnotDict(Index), "FS");
    if (!FS) return {};
    if (auto* F = Entry<TPDFString>(FS, "F")) return F->AsTextString();
    if (auto* UF = Entry<TPDFString>(FS, "UF")) return UF->AsTextString();
    return {};
}

std::string TPDFAnnots::GetFile(int32_t Index) {
    auto* EF = Entry<TPDFDictionary>(Entry<TPDFDictionary>(GetAnnotDict(Index), "FS"), "EF");
    if (!EF) return {};
    if (auto* F = Entry<TPDFStream>(EF, "F")) return F->GetDecodedStream();
    if (auto* UF = Entry<TPDFStream>(EF, "UF")) return UF->GetDecodedStream();
    return {};
}

}  // namespace velmo
