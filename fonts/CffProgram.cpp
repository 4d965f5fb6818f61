// TPDFType1Decoder: loading CFF programs, bare or inside an OpenType font.
#include "fonts/Type1Decoder.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/StringHelpers.h"
#include "fonts/CffTables.h"
#include "fonts/TrueTypeParser.h"
#include "fonts/Type1DecoderInternal.h"

namespace velmo {

namespace {

uint32_t Card(std::string_view D, size_t At, int Size) {
    uint32_t V = 0;
    for (int K = 0; K < Size; ++K)
        V = V << 8 | (At + size_t(K) < D.size() ? uint8_t(D[At + size_t(K)]) : 0u);
    return V;
}

// A CFF INDEX at At: its items as slices of D; At moves past it. Every
// offset and length is bounded by the data.
// Items a load may read in all, so that a program of many Top DICTs or Font
// DICTs that all point at the same large INDEX cannot make the load run on.
constexpr size_t kLoadItemBudget = 4000000;

std::vector<std::string_view> ReadIndex(std::string_view D, size_t& At, size_t& Budget) {
    std::vector<std::string_view> Items;
    if (At + 2 > D.size()) {
        At = D.size();
        return Items;
    }
    size_t Count = Card(D, At, 2);
    if (Count == 0) {
        At += 2;
        return Items;
    }
    const int OffSize = int(Card(D, At + 2, 1));
    const size_t Offsets = At + 3;
    if (OffSize < 1 || OffSize > 4) {
        At = std::min(D.size(), Offsets);
        Count = Count > D.size() || Count > Budget ? 0 : Count;
        Budget -= Count;
        Items.assign(Count, std::string_view());
        return Items;
    }
    // No more items than the offset array that fits in the data.
    const size_t Room = D.size() > Offsets ? (D.size() - Offsets) / size_t(OffSize) : 0;
    if (Room == 0) {
        At = D.size();
        return Items;
    }
    Count = std::min(Count, Room - 1);
    if (Count > Budget) {
        At = D.size();
        return Items;
    }
    Budget -= Count;
    const size_t Base = Offsets + (Count + 1) * size_t(OffSize) - 1;
    Items.reserve(Count);
    for (size_t K = 0; K < Count; ++K) {
        const size_t A = Base + Card(D, Offsets + K * size_t(OffSize), OffSize);
        const size_t B = Base + Card(D, Offsets + (K + 1) * size_t(OffSize), OffSize);
        if (B <= A || A >= D.size())
            Items.emplace_back();
        else
            Items.push_back(D.substr(A, std::min(B, D.size()) - A));
    }
    At = std::min(D.size(), Base + Card(D, Offsets + Count * size_t(OffSize), OffSize));
    return Items;
}

}  // namespace

// ---- CFF loading ----

std::string TPDFType1Decoder::CffString(int32_t SID) const {
    if (SID < 0) return {};
    if (SID < 391) return kCffStandardStrings[size_t(SID)];
    const size_t I = size_t(SID) - 391;
    return I < FStrings.size() ? FStrings[I] : std::string();
}

std::string TPDFType1Decoder::CffDictText(std::string_view D, bool Private) const {
    enum TKind { kSingle, kString, kArray, kPrivate };
    struct TEntry {
        int Op;
        const char* Key;
        TKind Kind;
    };
    static const TEntry Top[] = {
        {0, "version", kString},          {1, "Notice", kString},
        {2, "FullName", kString},         {3, "FamilyName", kString},
        {4, "Weight", kString},           {5, "FontBBox", kArray},
        {1200, "Copyright", kString},     {1201, "isFixedPitch", kSingle},
        {1202, "italicAngle", kSingle},   {1203, "UnderlinePosition", kSingle},
        {1204, "UnderlineThickness", kSingle}, {1205, "PaintType", kSingle},
        {1206, "CharstringType", kSingle}, {1207, "FontMatrix", kArray},
        {1208, "StrokeWidth", kSingle},   {1220, "SyntheticBase", kSingle},
        {1221, "PostScript", kString},    {1222, "BaseFontName", kString},
        {1223, "BaseFontBlend", kArray},  {1230, "ROS", kArray},
        {1231, "CIDFontVersion", kSingle}, {1232, "CIDFontRevision", kSingle},
        {1233, "CIDFontType", kSingle},   {1234, "CIDCount", kSingle},
        {1235, "UIDBase", kSingle},       {1236, "FDArray", kSingle},
        {1237, "FDSelect", kSingle},      {1238, "FontName", kString},
        {13, "UniqueID", kSingle},        {14, "XUID", kArray},
        {15, "charset", kSingle},         {16, "Encoding", kSingle},
        {17, "CharStrings", kSingle},     {18, "Private", kPrivate},
    };
    static const TEntry Priv[] = {
        {6, "BlueValues", kArray},       {7, "OtherBlues", kArray},
        {8, "FamilyBlues", kArray},      {9, "FamilyOtherBlues", kArray},
        {10, "StdHW", kSingle},          {11, "StdVW", kSingle},
        {1209, "BlueScale", kSingle},    {1210, "BlueShift", kSingle},
        {1211, "BlueFuzz", kSingle},     {1212, "StemSnapH", kArray},
        {1213, "StemSnapV", kArray},     {1214, "ForceBold", kSingle},
        {1217, "LanguageGroup", kSingle}, {1218, "ExpansionFactor", kSingle},
        {1219, "initialRandomSeed", kSingle}, {19, "Subrs", kSingle},
        {20, "defaultWidthX", kSingle},  {21, "nominalWidthX", kSingle},
    };
    // Eleven decimals hold a font matrix of 1/2048 exactly; fewer would draw
    // and advance such a font's glyphs a little short.
    auto Num = [](double V) { return FormatNumber(V, 12); };
    std::vector<double> Ops;
    std::string Text = "<< ";
    size_t At = 0;
    const size_t N = D.size();
    auto Byte = [&](size_t K) -> int { return K < N ? uint8_t(D[K]) : 0; };
    while (At < N) {
        const int B0 = Byte(At);
        if (B0 <= 21) {
            int Op = B0;
            At += 1;
            if (B0 == 12) {
                Op = 1200 + Byte(At);
                At += 1;
            }
            const TEntry* E = nullptr;
            for (const TEntry& X : Private ? std::span<const TEntry>(Priv) : std::span<const TEntry>(Top))
                if (X.Op == Op) E = &X;
            if (E) {
                Text += '/';
                Text += E->Key;
                switch (E->Kind) {
                    case kSingle:
                        Text += ' ';
                        if (!Ops.empty()) Text += Num(Ops.back());
                        break;
                    case kString: {
                        std::string S = Ops.empty() ? std::string() : CffString(int32_t(
                                            std::clamp(Ops.back(), -1.0, 2147483647.0)));
                        Text += " (";
                        // Escaped so that the value reads back unchanged.
                        for (char Ch : S) {
                            if (Ch == '(' || Ch == ')' || Ch == '\\') Text += '\\';
                            Text += Ch;
                        }
                        Text += ')';
                        break;
                    }
                    case kArray:
                        Text += " [ ";
                        for (double V : Ops) Text += Num(V) + ' ';
                        Text += ']';
                        break;
                    case kPrivate: {
                        const double Off = Ops.size() >= 1 ? Ops.back() : 0;
                        const double Size = Ops.size() >= 2 ? Ops[Ops.size() - 2] : 0;
                        Text += " [ " + Num(Off) + ' ' + Num(Size) + " ]";
                        break;
                    }
                }
                Text += ' ';
            }
            // Every operator, known or not, takes the operands before it.
            Ops.clear();
            continue;
        }
        if (Ops.size() >= 48) Ops.erase(Ops.begin());  // the format's operand limit
        if (B0 == 28) {
            Ops.push_back(double(int16_t(Byte(At + 1) << 8 | Byte(At + 2))));
            At += 3;
        } else if (B0 == 29) {
            Ops.push_back(double(int32_t(uint32_t(Byte(At + 1)) << 24 | uint32_t(Byte(At + 2)) << 16 |
                                         uint32_t(Byte(At + 3)) << 8 | uint32_t(Byte(At + 4)))));
            At += 5;
        } else if (B0 == 30) {
            ++At;
            std::string S;
            bool Done = false;
            while (At < N && !Done) {
                const int B = Byte(At++);
                for (int Nib : {B >> 4, B & 15}) {
                    if (Nib <= 9)
                        S += char('0' + Nib);
                    else if (Nib == 10)
                        S += '.';
                    else if (Nib == 11)
                        S += 'E';
                    else if (Nib == 12)
                        S += "E-";
                    else if (Nib == 14)
                        S += '-';
                    else if (Nib == 15) {
                        Done = true;
                        break;
                    }
                }
                if (S.size() > 64) Done = true;
            }
            double V = 0;
            const auto R = std::from_chars(S.data(), S.data() + S.size(), V);
            Ops.push_back(R.ec == std::errc() ? type1walk::Finite(V) : 0.0);
        } else if (B0 >= 32 && B0 <= 246) {
            Ops.push_back(B0 - 139);
            At += 1;
        } else if (B0 >= 247 && B0 <= 250) {
            Ops.push_back((B0 - 247) * 256 + Byte(At + 1) + 108);
            At += 2;
        } else if (B0 >= 251 && B0 <= 254) {
            Ops.push_back(-(B0 - 251) * 256 - Byte(At + 1) - 108);
            At += 2;
        } else {
            At += 1;  // 22 to 27, 31, 255: reserved
        }
    }
    Text += ">>";
    return Text;
}

bool TPDFType1Decoder::LoadCFFFromString(std::string Data) {
    ResetGlyphs();
    const std::string_view D = Keep(std::move(Data));
    std::string_view Cff = D;
    if (D.substr(0, 4) == "OTTO") {
        // The "CFF " table of the font's table directory, bounded by the data.
        TPDFTrueTypeParser P;
        P.LoadTablesFromBuffer(FBuffers.back());
        const int32_t T = P.FindTable("CFF ");
        if (T < 0) return false;
        const auto& E = P.TableDirectory()[size_t(T)];
        if (E.offset >= D.size()) return false;
        Cff = D.substr(E.offset, std::min<uint64_t>(E.length, D.size() - E.offset));
        if (Cff.substr(0, 4) == "OTTO") return false;
    }
    return LoadCff(Cff);
}

bool TPDFType1Decoder::LoadCFFFromPDFStream(TPDFStream* Stream) {
    if (!Stream) return false;
    return LoadCFFFromString(Stream->GetDecodedStream());
}

bool TPDFType1Decoder::LoadCff(std::string_view D) {
    FStructure->PDFPrecision = "0.00000000";
    FStructure->PDFPrecNum = 8;
    size_t Budget = kLoadItemBudget;
    size_t At = std::max<size_t>(4, Card(D, 2, 1));
    if (At > D.size()) At = D.size();
    ReadIndex(D, At, Budget);  // names
    std::vector<std::string_view> Tops = ReadIndex(D, At, Budget);
    // Each Top DICT replaces what the one before it set; of a large font set
    // only the last few are read.
    if (Tops.size() > 8) Tops.erase(Tops.begin(), Tops.end() - 8);
    const std::vector<std::string_view> Strings = ReadIndex(D, At, Budget);
    FStrings.assign(Strings.begin(), Strings.end());
    FGlobalSubrs = ReadIndex(D, At, Budget);
    auto Dict = [&](std::string_view Bytes, bool Private) {
        return ObjAs<TPDFDictionary>(FStructure->Decode(CffDictText(Bytes, Private)));
    };
    auto Number = [&](TPDFDictionary* Dc, const char* Key, int64_t& V) {
        double X;
        if (!type1walk::ObjNumber(Dc->FindValueByKeyName(Key, false), X)) return false;
        V = int64_t(std::clamp(X, -1e12, 1e12));
        return true;
    };
    auto At0 = [&](int64_t Off) -> size_t {
        return Off < 0 || uint64_t(Off) >= D.size() ? D.size() : size_t(Off);
    };
    // The local subroutines and the widths of a DICT's Private entry.
    auto PrivateSubrs = [&](TPDFDictionary* Dc, std::vector<std::string_view>& Into,
                            std::pair<double, double>& WidthX) {
        auto* A = ObjAs<TPDFArray>(Dc->FindValueByKeyName("Private", false));
        double Off, Size;
        if (!A || A->Count() != 2 || !type1walk::ObjNumber(A->GetItem(0), Off) ||
            !type1walk::ObjNumber(A->GetItem(1), Size) || Size <= 0 || Off < 0 ||
            Off >= double(D.size()))
            return false;
        const size_t O = size_t(Off);
        const size_t S = size_t(std::min(Size, double(D.size() - O)));
        auto* P = Dict(D.substr(O, S), true);
        if (!P) return false;
        double V;
        WidthX = {0, 0};
        if (type1walk::ObjNumber(P->FindValueByKeyName("defaultWidthX", false), V) &&
            std::isfinite(V))
            WidthX.first = V;
        if (type1walk::ObjNumber(P->FindValueByKeyName("nominalWidthX", false), V) &&
            std::isfinite(V))
            WidthX.second = V;
        int64_t Subrs;
        if (!Number(P, "Subrs", Subrs)) return false;
        size_t SA = At0(int64_t(O) + Subrs);
        Into = ReadIndex(D, SA, Budget);
        return true;
    };
    for (std::string_view TopBytes : Tops) {
        TPDFDictionary* T = Dict(TopBytes, false);
        if (!T) continue;
        FIsCIDFont = T->FindValueByKeyName("ROS", false) != nullptr || FForceCIDFont;
        bool TopMatrix = false;
        if (auto* M = ObjAs<TPDFArray>(T->FindValueByKeyName("FontMatrix", false));
            M && M->Count() > 0) {
            double V;
            if (type1walk::ObjNumber(M->GetItem(0), V)) {
                FFontMatrixScaling = V == 0 ? 1.0 : 1000 * V;
                TopMatrix = V != 0;
                if (V != 0) SetFontMatrix(M);
            }
        }
        std::vector<std::string_view> CharStrings;
        int64_t Off;
        if (Number(T, "CharStrings", Off)) {
            size_t CA = At0(Off);
            CharStrings = ReadIndex(D, CA, Budget);
        }
        const size_t NG = CharStrings.size();
        if (NG > 0) {
            int64_t Charset = 0;
            Number(T, "charset", Charset);
            FCharStringNames.clear();
            FCharStringValues.assign(CharStrings.begin(), CharStrings.end());
            std::vector<int32_t> Ids(NG, 0);
            if (Charset >= 0 && Charset < 3) {
                // Predefined charsets: glyph i has SID i, or the SID the
                // expert charsets list for it.
                for (size_t I = 0; I < NG; ++I) {
                    if (Charset == 1)
                        Ids[I] = I < kCffExpertCharset.size() ? kCffExpertCharset[I] : 0;
                    else if (Charset == 2)
                        Ids[I] = I < kCffExpertSubsetCharset.size() ? kCffExpertSubsetCharset[I] : 0;
                    else
                        Ids[I] = int32_t(std::min<size_t>(I, 0x7FFFFFFF));
                }
            } else {
                size_t P = At0(Charset);
                const int Format = P < D.size() ? uint8_t(D[P]) : -1;
                ++P;
                if (Format == 0) {
                    for (size_t I = 1; I < NG && P + 2 <= D.size(); ++I, P += 2)
                        Ids[I] = int32_t(Card(D, P, 2));
                } else if (Format == 1 || Format == 2) {
                    const int NSize = Format == 1 ? 1 : 2;
                    size_t I = 1;
                    while (I < NG && P + 2 + size_t(NSize) <= D.size()) {
                        const uint32_t First = Card(D, P, 2);
                        const uint32_t Left = Card(D, P + 2, NSize);
                        P += 2 + size_t(NSize);
                        for (uint32_t K = 0; K <= Left && I < NG; ++K) Ids[I++] = int32_t(First + K);
                    }
                }
            }
            FCharStringNames.reserve(NG);
            const bool CIDNames = FIsCIDFont && !(Charset >= 0 && Charset < 3);
            for (size_t I = 0; I < NG; ++I)
                FCharStringNames.push_back(CIDNames ? "CID:" + std::to_string(Ids[I])
                                                    : CffString(Ids[I]));
            FCIDToIndex.clear();
            if (CIDNames) {
                // CIDs are at most two bytes plus a range's length.
                const int32_t Top = *std::max_element(Ids.begin(), Ids.end());
                FCIDToIndex.assign(size_t(Top) + 1, -1);
                for (size_t I = 0; I < NG; ++I)
                    if (FCIDToIndex[size_t(Ids[I])] < 0) FCIDToIndex[size_t(Ids[I])] = int32_t(I);
            }
            // The encoding.
            int64_t Enc = 0;
            Number(T, "Encoding", Enc);
            if (Enc == 0) {
                for (size_t C = 0; C < 256; ++C)
                    FEncoding[C] = kCffStandardEncoding[C] ? CffString(kCffStandardEncoding[C])
                                                           : std::string(".notdef");
            } else if (Enc >= 2) {
                FEncoding.fill(".notdef");
                size_t P = At0(Enc);
                const int Format = P < D.size() ? uint8_t(D[P]) : -1;
                ++P;
                auto Set = [&](uint32_t Code, size_t Glyph) {
                    if (Code <= 255 && Glyph < NG) FEncoding[Code] = FCharStringNames[Glyph];
                };
                if ((Format & 0x7F) == 0) {
                    const uint32_t Codes = Card(D, P, 1);
                    ++P;
                    for (uint32_t K = 0; K < Codes && P < D.size(); ++K, ++P)
                        Set(Card(D, P, 1), K + 1);
                } else if ((Format & 0x7F) == 1) {
                    const uint32_t Ranges = Card(D, P, 1);
                    ++P;
                    size_t G = 1;
                    for (uint32_t K = 0; K < Ranges && P + 2 <= D.size(); ++K, P += 2) {
                        const uint32_t First = Card(D, P, 1), Left = Card(D, P + 1, 1);
                        for (uint32_t J = 0; J <= Left; ++J) Set(First + J, G++);
                    }
                }
                if (Format >= 0 && (Format & 0x80) && (Format & 0x7F) <= 1) {
                    // Supplements: further codes for glyphs named by SID.
                    const uint32_t Sups = Card(D, P, 1);
                    ++P;
                    for (uint32_t K = 0; K < Sups && P + 3 <= D.size(); ++K, P += 3) {
                        const uint32_t Code = Card(D, P, 1);
                        const std::string Name = CffString(int32_t(Card(D, P + 1, 2)));
                        if (Code <= 255) FEncoding[Code] = Name;
                    }
                }
            }
        }
        FCharStringType = 2;
        if (FIsCIDFont) {
            FCIDSelect.clear();
            FCIDSubrs.clear();
            FCIDScale.clear();
            FCIDWidthX.clear();
            if (Number(T, "FDSelect", Off)) {
                size_t P = At0(Off);
                FCIDSelect.assign(FCharStringNames.size(), 0);
                const int Format = P < D.size() ? uint8_t(D[P]) : -1;
                ++P;
                if (Format == 0) {
                    for (size_t I = 0; I < FCIDSelect.size() && P < D.size(); ++I, ++P)
                        FCIDSelect[I] = uint8_t(D[P]);
                } else if (Format == 3) {
                    const uint32_t Ranges = Card(D, P, 2);
                    P += 2;
                    for (uint32_t K = 0; K < Ranges && P + 5 <= D.size(); ++K, P += 3) {
                        const uint32_t First = Card(D, P, 2), Fd = Card(D, P + 2, 1),
                                       Next = Card(D, P + 3, 2);
                        for (uint32_t G = First; G < Next && G < FCIDSelect.size(); ++G)
                            FCIDSelect[G] = uint8_t(Fd);
                    }
                }
            }
            if (Number(T, "FDArray", Off)) {
                size_t P = At0(Off);
                const std::vector<std::string_view> Fds = ReadIndex(D, P, Budget);
                FCIDSubrs.resize(Fds.size());
                FCIDWidthX.assign(Fds.size(), {0, 0});
                FCIDScale.assign(Fds.size(), 1.0);
                // Each Font DICT's matrix applies after the Top DICT's (in
                // place of it when the Top DICT has none); a Font DICT
                // without one draws at the Top DICT's. Scales in thousandths
                // of an em per glyph unit.
                const double TopScale = TopMatrix ? FFontMatrixScaling : 1.0;
                std::vector<double> Scales(Fds.size(), TopScale);
                bool Own = false;
                for (size_t K = 0; K < Fds.size(); ++K) {
                    TPDFDictionary* F = Dict(Fds[K], false);
                    if (!F) continue;
                    PrivateSubrs(F, FCIDSubrs[K], FCIDWidthX[K]);
                    if (auto* M = ObjAs<TPDFArray>(F->FindValueByKeyName("FontMatrix", false));
                        M && M->Count() > 0) {
                        double V;
                        if (type1walk::ObjNumber(M->GetItem(0), V) && V != 0 && std::isfinite(V)) {
                            Scales[K] = TopMatrix ? TopScale * V : 1000 * V;
                            Own = true;
                        }
                    }
                }
                // The first Font DICT's scale is the font's; the others draw
                // relative to it.
                if (Own && std::isfinite(Scales[0]) && Scales[0] != 0) {
                    for (size_t K = 0; K < Fds.size(); ++K) FCIDScale[K] = Scales[K] / Scales[0];
                    FFontMatrixScaling = Scales[0];
                    FGlyphMatrix = {FFontMatrixScaling, 0, 0, FFontMatrixScaling, 0, 0};
                }
            }
        }
        PrivateSubrs(T, FSubrs, FWidthX);
    }
    return true;
}

void TPDFType1Decoder::SetFontMatrix(TPDFArray* M) {
    double V[6] = {0.001, 0, 0, 0.001, 0, 0};
    bool Whole = M->Count() >= 6;
    for (int32_t K = 0; K < 6 && K < M->Count() && Whole; ++K)
        Whole = type1walk::ObjNumber(M->GetItem(K), V[K]);
    // Thousandths of an em: the matrix times 1000. A matrix that is not six
    // numbers scales by its first, as the font matrix scaling does, so that
    // outlines and advances still agree.
    if (!Whole) {
        type1walk::ObjNumber(M->GetItem(0), V[0]);
        V[1] = V[2] = V[4] = V[5] = 0;
        V[3] = V[0];
    }
    FGlyphMatrix = {V[0] * 1000, V[1] * 1000, V[2] * 1000, V[3] * 1000, V[4] * 1000, V[5] * 1000};
}

}  // namespace velmo
