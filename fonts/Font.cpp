#include "fonts/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/FileHelpers.h"
#include "core/FontConst.h"
#include "core/Glyphs.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "fonts/CJKFonts.h"
#include "platform/files/WideFile.h"
#include "platform/text/AnsiCodePage.h"
#include "core/ScopeGuard.h"

namespace velmo {

const std::array<TStandardFontMetrics, 14> StandardFontMetrics = {{
    {-28, -250, 628, 805, 629, -157, 133, 0, 1000, 600, 833, -300},
    {-113, -250, 749, 801, 626, -142, 133, 0, 1000, 600, 833, -300},
    {-56, -250, 868, 801, 626, -142, 133, 0, 1000, 600, 833, -300},
    {-28, -250, 742, 805, 629, -157, 133, 0, 1000, 600, 833, -300},
    {-166, -225, 1000, 931, 718, -207, 117, 33, 1000, 441, 905, -212},
    {-170, -228, 1003, 962, 718, -207, 117, 33, 1000, 441, 905, -212},
    {-174, -228, 1114, 962, 718, -207, 117, 33, 1000, 441, 905, -212},
    {-170, -225, 1116, 931, 718, -207, 117, 33, 1000, 441, 905, -212},
    {-168, -218, 1000, 898, 683, -217, 107, 42, 1000, 401, 891, -216},
    {-168, -218, 1000, 935, 676, -205, 107, 42, 1000, 401, 891, -216},
    {-169, -217, 1010, 883, 683, -205, 107, 42, 1000, 401, 891, -216},
    {-200, -218, 996, 921, 699, -205, 107, 42, 1000, 401, 891, -216},
    {-180, -293, 1090, 1010, 699, -205, 225, 0, 1000, 600, 1005, -220},
    {-180, -293, 1090, 1010, 699, -205, 225, 0, 1000, 600, 1005, -220},
}};

namespace {

// Longest chain of references followed to reach one value.
constexpr int kMaxRefChain = 32;

// The character the ZapfDingbats glyph of Code is; 0 for a code without a
// glyph. Unicode's Dingbats block follows the font's code order (codes 33
// to 126 at U+2701 on, 161 to 254 at U+2761 on, the brackets of 128 to 141
// at U+2768 on); the glyphs that were characters elsewhere before the block
// existed keep those characters, and their places in the block hold others.
char16_t DingbatsCharacter(uint8_t Code) {
    struct TElsewhere {
        uint8_t Code;
        char16_t Character;
    };
    static constexpr TElsewhere kElsewhere[] = {
        {0x25, 0x260E}, {0x2A, 0x261B}, {0x2B, 0x261E}, {0x48, 0x2605}, {0x6C, 0x25CF},
        {0x6E, 0x25A0}, {0x73, 0x25B2}, {0x74, 0x25BC}, {0x75, 0x25C6}, {0x77, 0x25D7},
        {0xA8, 0x2663}, {0xA9, 0x2666}, {0xAA, 0x2665}, {0xAB, 0x2660}, {0xD5, 0x2192},
        {0xD6, 0x2194}, {0xD7, 0x2195}};
    for (const TElsewhere& E : kElsewhere)
        if (E.Code == Code) return E.Character;
    if (Code >= 0xAC && Code <= 0xB5) return char16_t(0x2460 + (Code - 0xAC));  // circled digits
    if (Code >= 0x21 && Code <= 0x7E) return char16_t(0x2700 + (Code - 0x20));
    if (Code >= 0x80 && Code <= 0x8D) return char16_t(0x2768 + (Code - 0x80));
    if (Code >= 0xA1 && Code <= 0xFE && Code != 0xF0) return char16_t(0x2760 + (Code - 0xA0));
    return 0;
}

// A number of a file as a 32-bit integer, rounded; false for a value that is
// not finite or does not fit, which is then ignored.
bool ToInt32(const TPDFObject* O, int32_t& Out) {
    const auto* N = ObjAs<TPDFNumeric>(O);
    if (N == nullptr) return false;
    const double V = std::round(N->AsDouble());
    if (!std::isfinite(V) || V < double(INT32_MIN) || V > double(INT32_MAX)) return false;
    Out = int32_t(V);
    return true;
}

// Codes of a file are clamped to this range before any arithmetic on them;
// it holds every 16-bit code with any offset an array of the file can add.
constexpr int64_t kCodeLimitLo = -(int64_t(1) << 40), kCodeLimitHi = int64_t(1) << 40;

// A code of a file clamped to Lo … Hi before conversion; false when not a
// finite number.
bool ToClampedCode(const TPDFObject* O, int64_t Lo, int64_t Hi, int64_t& Out) {
    const auto* N = ObjAs<TPDFNumeric>(O);
    if (N == nullptr) return false;
    const double V = std::round(N->AsDouble());
    if (std::isnan(V)) return false;
    Out = int64_t(std::clamp(V, double(Lo), double(Hi)));
    return true;
}

std::string NameOf(const TPDFObject* O) {
    const auto* N = ObjAs<TPDFName>(O);
    return N ? N->Name() : std::string();
}

// Largest index of the CID-to-Unicode table per character, -1 for none.
const std::unordered_map<uint16_t, int32_t>& CIDUnicodeIndex() {
    static const std::unordered_map<uint16_t, int32_t> Index = [] {
        std::unordered_map<uint16_t, int32_t> M;
        for (int32_t I = 0; I < kCIDUnicodeCount; ++I)
            if (CIDUnicodeTable[I] >= 0 && CIDUnicodeTable[I] <= 0xFFFF)
                M[uint16_t(CIDUnicodeTable[I])] = I;
        return M;
    }();
    return Index;
}

std::string CIDSystemInfoToString(TPDFDictionary* D,
                                  const std::function<TPDFObject*(TPDFObject*)>& R) {
    std::string S;
    if (auto* Reg = ObjAs<TPDFString>(R(D->FindValueByKeyName("Registry", false))))
        S += Reg->AsString();
    S += "-";
    if (auto* Ord = ObjAs<TPDFString>(R(D->FindValueByKeyName("Ordering", false))))
        S += Ord->AsString();
    S += "-";
    int32_t Sup = 0;
    if (ToInt32(R(D->FindValueByKeyName("Supplement", false)), Sup)) S += std::to_string(Sup);
    return S;
}

}  // namespace

// ---------------------------------------------------------------------------
// Width lookup

void TVelmoPDFWidthLookup::AddWidth(uint16_t CharacterCode, int32_t Width) {
    FSorted = false;
    if (size_t(FCodeCount) == FCharacterCodes.size()) {
        FCharacterCodes.resize(FCharacterCodes.size() + 1024);
        FWidths.resize(FWidths.size() + 1024);
    }
    FCharacterCodes[size_t(FCodeCount)] = CharacterCode;
    FWidths[size_t(FCodeCount)] = Width;
    ++FCodeCount;
}

void TVelmoPDFWidthLookup::Sort() {
    FCharacterCodes.resize(size_t(FCodeCount));
    FWidths.resize(size_t(FCodeCount));
    FSorted = true;
    std::vector<std::pair<uint16_t, int32_t>> Pairs;
    Pairs.resize(size_t(FCodeCount));
    for (size_t I = 0; I < Pairs.size(); ++I) Pairs[I] = {FCharacterCodes[I], FWidths[I]};
    std::stable_sort(Pairs.begin(), Pairs.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    for (size_t I = 0; I < Pairs.size(); ++I) {
        FCharacterCodes[I] = Pairs[I].first;
        FWidths[I] = Pairs[I].second;
    }
}

int32_t TVelmoPDFWidthLookup::GetWidth(uint16_t CharacterCode) {
    if (!FSorted) Sort();
    const auto It = std::lower_bound(FCharacterCodes.begin(), FCharacterCodes.end(), CharacterCode);
    if (It == FCharacterCodes.end() || *It != CharacterCode) return 0;
    return FWidths[size_t(It - FCharacterCodes.begin())];
}

// ---------------------------------------------------------------------------
// Standard font widths

void FillStandardFontWidths(int32_t EncodingColumn, TWidthsArray& Widths, int32_t FontIndex) {
    Widths.assign(232, 0);
    if (FontIndex >= 1 && FontIndex <= 12) {
        // The last glyph of the table at each code of the column.
        std::array<int, 256> GlyphAt;
        GlyphAt.fill(-1);
        for (int J = 0; J < kStandardGlyphCount; ++J) {
            const TStandardGlyph& G = StandardLatinCharSet[J];
            const int Code = EncodingColumn == 0   ? G.Standard
                             : EncodingColumn == 1 ? G.MacRoman
                             : EncodingColumn == 2 ? G.WinAnsi
                                                   : G.PDFDoc;
            if (Code >= 0 && Code <= 255) GlyphAt[size_t(Code)] = J;
        }
        for (int I = 24; I <= 255; ++I) {
            int Code = I;
            if ((I == 160 && EncodingColumn == 2) || (I == 202 && EncodingColumn == 1)) Code = 32;
            if (const int J = GlyphAt[size_t(Code)]; J >= 0)
                Widths[size_t(I - 24)] = StandardFontWidths[FontIndex - 1][J];
        }
    } else if (FontIndex == 13 || FontIndex == 14) {
        for (int I = 32; I <= 254; ++I)
            Widths[size_t(I - 24)] =
                FontIndex == 13 ? SymbolFontWidths()[size_t(I - 32)] : DingbatsFontWidths[I - 32];
    }
}

void SetSymbolicWidths(TWidthsArray& Widths, int32_t FontIndex) {
    Widths.assign(kSymbolicWidthCount, 0);
    if (FontIndex != 13 && FontIndex != 14) return;
    for (int I = 0; I < kSymbolicWidthCount; ++I)
        Widths[size_t(I)] = FontIndex == 13 ? SymbolFontWidths()[size_t(I)] : DingbatsFontWidths[I];
}

// ---------------------------------------------------------------------------
// Construction

TPDFFont::TPDFFont(TPDFStructure* AStructure, std::string_view AName)
    : TPDFFontBase(AStructure, AName),
      FToUnicodeSource(std::make_unique<TVelmoPDFCaseSensitiveStringList>()),
      FToUnicodeTarget(std::make_unique<TVelmoPDFCaseSensitiveStringList>()),
      FEncodingCMap(std::make_unique<TKorbexPDFLibraryCMap>()),
      FWidthLookup(std::make_unique<TVelmoPDFWidthLookup>()) {}

TPDFFont::~TPDFFont() = default;

TPDFObject* TPDFFont::Resolve(TPDFObject* O) const {
    for (int I = 0; I < kMaxRefChain; ++I) {
        auto* R = ObjAs<TPDFIndRef>(O);
        if (R == nullptr) return O;
        O = OnFindObject ? OnFindObject(R) : R->Obj();
    }
    return ObjAs<TPDFIndRef>(O) ? nullptr : O;
}

TPDFObject* TPDFFont::Value(TPDFDictionary* D, std::string_view Key) const {
    return D ? Resolve(D->FindValueByKeyName(Key, false)) : nullptr;
}

TPDFDictionary* TPDFFont::Descriptor() const {
    return ObjAs<TPDFDictionary>(Value(FFontDict, "FontDescriptor"));
}

std::string TPDFFont::ReadStream(TPDFStream* S, TPDFIndRef* Ref) const {
    if (Ref && OnDecrypt) OnDecrypt(S, Ref);
    std::string Data;
    {
        TOnUnwind reencrypt([&] {
            if (Ref && OnEncrypt) OnEncrypt(S, Ref);
        });
        Data = OnFindObject ? S->GetDecodedStreamWithLookup(OnFindObject) : S->GetDecodedStream();
    }
    if (Ref && OnEncrypt) OnEncrypt(S, Ref);
    return Data;
}

TPDFIndRef* TPDFFont::Register(TPDFObject* Obj) {
    int32_t N = 0, G = 0;
    if (FStructure->OnNewIndObj) FStructure->OnNewIndObj(this, Obj, N, G);
    return FStructure->NewIndirectRef(N, G);
}

// ---------------------------------------------------------------------------
// Encodings

void TPDFFont::BuildSimpleEncoding(std::string_view EncodingName, TPDFArray* Differences) {
    std::array<uint16_t, 256> Table{};
    int Min = 256, Max = 0;
    const bool Mac = EncodingName == "MacRomanEncoding";
    for (int J = 0; J < kStandardGlyphCount; ++J) {
        const int C = Mac ? StandardLatinCharSet[J].MacRoman : StandardLatinCharSet[J].WinAnsi;
        if (C < 0 || C > 255) continue;
        Table[size_t(C)] = StandardGlyphUnicodes[J];
        Min = std::min(Min, C);
        Max = std::max(Max, C);
    }
    if (Differences) {
        int64_t Code = 0;
        for (TPDFObject* Item : Differences->LiveItems()) {
            TPDFObject* V = Resolve(Item);
            if (auto* N = ObjAs<TPDFNumeric>(V)) {
                int64_t C;
                if (ToClampedCode(N, -1, 65536, C)) Code = C;
            } else if (auto* Name = ObjAs<TPDFName>(V)) {
                if (Code >= 0 && Code <= 255) {
                    Table[size_t(Code)] = GlyphNameToUnicode(Name->Name());
                    Min = std::min(Min, int(Code));
                    Max = std::max(Max, int(Code));
                }
                if (Code <= 65536) ++Code;
            }
        }
    }
    auto CMap = std::make_unique<TKorbexPDFLibraryCMap>();
    CMap->AddCodespaceRange(uint32_t(std::min(Min, 255)), uint32_t(Max), 1);
    for (int C = 0; C < 256; ++C)
        if (Table[size_t(C)] != 0) CMap->AddMapping(2, Table[size_t(C)], {uint8_t(C)});
    FEncodingCMap = std::move(CMap);
}

void TPDFFont::BuildIdentityByteEncoding() {
    auto CMap = std::make_unique<TKorbexPDFLibraryCMap>();
    CMap->AddCodespaceRange(0, 255, 1);
    for (int C = 0; C < 256; ++C) CMap->AddMapping(2, uint32_t(C), {uint8_t(C)});
    FEncodingCMap = std::move(CMap);
}

// ---------------------------------------------------------------------------
// Characters to codes

bool TPDFFont::CharacterExists(char16_t C) const { return FEncodingCMap->ContainsCode(2, C); }

std::string TPDFFont::GetCharacterCodes(std::u16string_view Text) {
    std::string Out;
    Out.reserve(std::min<size_t>(Text.size() * 2, 1000));
    std::vector<uint8_t> Bytes;
    for (char16_t U : Text) {
        Bytes.clear();
        FEncodingCMap->GetMappingToByteArray(2, U, Bytes);
        Out.append(Bytes.begin(), Bytes.end());
    }
    return Out;
}

std::u16string TPDFFont::FixWideText(std::u16string_view Source) {
    if (FAutoUpdate) AddToSubset(Source, true);
    std::u16string Out;
    Out.reserve(Source.size());
    for (char16_t C : Source)
        if (FFontType == ftTrueTypeCID || C == 0x00A0 || CharacterExists(C) ||
            (FWide && WideAdvance(C) >= 0))
            Out.push_back(C);
    return Out;
}

std::string TPDFFont::FixText(std::string_view Source) const {
    std::string Out;
    if (FFontType == ftType1CID || FFontType == ftTrueTypeCID) {
        if (FToUnicodeSource->Count() == 0) {
            for (char B : Source) {
                Out.push_back('\0');
                Out.push_back(B);
            }
            return Out;
        }
        for (char B : Source) {
            const char Key[2] = {'\0', B};
            const int32_t I = FToUnicodeSource->IndexOf(std::string_view(Key, 2));
            if (I < 0) continue;
            const auto T = reinterpret_cast<intptr_t>(FToUnicodeSource->Objects(I));
            if (T >= 0 && T < FToUnicodeTarget->Count()) Out += FToUnicodeTarget->Get(int32_t(T));
        }
        return Out;
    }
    if (FFontType == ftCJK) {
        if (Source.size() >= 2 && uint8_t(Source[0]) == 0xFF && uint8_t(Source[1]) == 0xFE) {
            Out = Source.substr(2);
            Out.resize(Out.size() & ~size_t(1));
        } else if (Source.size() >= 2 && uint8_t(Source[0]) == 0xFE && uint8_t(Source[1]) == 0xFF) {
            Out = Source.substr(2);
        }
        return Out;
    }
    for (char B : Source) {
        const int32_t C = uint8_t(B);
        if (C < FirstChar || C > LastChar) continue;
        const int64_t I = int64_t(C) - FirstChar;
        if (I < int64_t(Widths.size()) && Widths[size_t(I)] >= 1) Out.push_back(B);
    }
    return Out;
}

std::string TPDFFont::GetSubsetString(std::u16string_view Input) {
    if (FFontType != ftSubset) return WideToAnsi(Input);
    std::array<std::string, 256> Slots;
    auto* Enc = ObjAs<TPDFDictionary>(Value(FFontDict, "Encoding"));
    if (Enc && NameOf(Value(Enc, "Type")) == "Encoding") {
        if (auto* Diff = ObjAs<TPDFArray>(Value(Enc, "Differences"))) {
            int64_t Code = 0;
            for (TPDFObject* Item : Diff->LiveItems()) {
                TPDFObject* V = Resolve(Item);
                int64_t C;
                if (ToClampedCode(V, -1, 65536, C)) {
                    Code = C;
                } else if (auto* N = ObjAs<TPDFName>(V)) {
                    if (Code >= 0 && Code <= 255) Slots[size_t(Code)] = N->Name();
                    if (Code <= 65536) ++Code;
                }
            }
        }
    }
    std::unordered_map<std::string, uint8_t> SlotOf;
    for (int I = 255; I >= 0; --I)
        if (!Slots[size_t(I)].empty()) SlotOf[Slots[size_t(I)]] = uint8_t(I);
    std::string Out;
    for (char16_t Ch : Input) {
        const auto It = SlotOf.find("VelmoPDF" + IntToHexA(Ch, 4));
        if (It != SlotOf.end()) Out.push_back(char(It->second));
    }
    return Out;
}

uint16_t TPDFFont::GetGIDToCID(int32_t GID) const {
    return GID >= 0 && size_t(GID) < FGIDToCID.size() ? FGIDToCID[size_t(GID)] : 0xFFFF;
}

// ---------------------------------------------------------------------------
// Widths

int32_t TPDFFont::CharWidth(int32_t AChar) {
    if (AChar == 160) AChar = 32;
    // A character drawn through the composite font over the same program
    // measures as that font draws it.
    if (FWide && AChar >= 0 && AChar <= 0xFFFF)
        if (const int32_t W = WideAdvance(char16_t(AChar)); W >= 0) return W;
    auto At = [this](int64_t I) {
        return I >= 0 && I < int64_t(Widths.size()) ? Widths[size_t(I)] : 0;
    };
    if (FWidthLookup->CodeCount() > 0)
        return AChar >= 0 && AChar <= 0xFFFF ? FWidthLookup->GetWidth(uint16_t(AChar)) : 0;
    if (FFontType == ftTrueTypeCID) {
        if (FCIDSystemInfo == "Adobe-Identity-0" && AChar >= 0 && AChar <= 0xFFFF) {
            const auto& Index = CIDUnicodeIndex();
            if (const auto It = Index.find(uint16_t(AChar)); It != Index.end())
                return At(int64_t(It->second) + 2);
        }
        return At(AChar);
    }
    if (FFontType == ftCJK) {
        const uint8_t H = uint8_t((AChar >> 8) & 0xFF), L = uint8_t(AChar & 0xFF);
        for (size_t P = 0; P + 513 <= FCIDWidths.size(); P += 513) {
            if (uint8_t(FCIDWidths[P]) != H) continue;
            const int32_t W =
                uint8_t(FCIDWidths[P + 1 + 2 * L]) * 256 + uint8_t(FCIDWidths[P + 2 + 2 * L]);
            return W == 0 ? 1000 : W;
        }
        return 1000;
    }
    const int32_t C =
        AChar >= 0 && AChar <= 0xFFFF ? FEncodingCMap->GetMappingToWord(2, uint32_t(AChar)) : 0;
    if (C < FirstChar || C > LastChar) return 0;
    return At(int64_t(C) - FirstChar);
}

void TPDFFont::SetCharWidth(int32_t AChar, int32_t NewWidth) {
    const int64_t I = int64_t(AChar) - FirstChar;
    if (I >= 0 && I < int64_t(Widths.size())) Widths[size_t(I)] = NewWidth;
    if (FFontDict == nullptr) return;
    if (auto* W = ObjAs<TPDFArray>(FFontDict->FindValueByKeyName("Widths", false))) {
        if (I >= 0 && I < W->Count())
            if (auto* N = ObjAs<TPDFNumeric>(W->GetItem(int32_t(I)))) N->SetTo(NewWidth);
        return;
    }
    FFontDict->DeleteEntryByKeyName("FirstChar");
    FFontDict->DeleteEntryByKeyName("LastChar");
    FFontDict->DeleteEntryByKeyName("Widths");
    FFontDict->Add("FirstChar", FStructure->NewNumeric(FirstChar));
    FFontDict->Add("LastChar", FStructure->NewNumeric(LastChar));
    const int64_t Count = std::max<int64_t>(0, int64_t(LastChar) - FirstChar + 1);
    std::vector<int32_t> Values(size_t(std::min<int64_t>(Count, 65536)), 0);
    for (size_t K = 0; K < Values.size() && K < Widths.size(); ++K) Values[K] = Widths[K];
    FFontDict->Add("Widths", FStructure->NewIntArray(Values));
}

// ---------------------------------------------------------------------------
// Kerning: pairs are keyed by the full 16-bit codes of both characters.

int32_t TPDFFont::FindKernPair(uint32_t Match) const {
    if (FKernIndexed != KernPairs.size()) {
        FKernIndex.clear();
        for (size_t I = 0; I < KernPairs.size(); ++I)
            FKernIndex.emplace(KernPairs[I].Match, int32_t(I));
        FKernIndexed = KernPairs.size();
    }
    const auto It = FKernIndex.find(Match);
    if (It == FKernIndex.end()) return -1;
    // A pair whose key was changed in place is looked up again by scanning.
    if (size_t(It->second) < KernPairs.size() && KernPairs[size_t(It->second)].Match == Match)
        return It->second;
    for (size_t I = 0; I < KernPairs.size(); ++I)
        if (KernPairs[I].Match == Match) return int32_t(I);
    return -1;
}

int32_t TPDFFont::GetKernAmount(char16_t C1, char16_t C2) const {
    const int32_t I = FindKernPair(uint32_t(C1) << 16 | C2);
    return I < 0 ? 0 : KernPairs[size_t(I)].Adjust;
}

void TPDFFont::SetKernAmount(char16_t C1, char16_t C2, int32_t Amount) {
    const uint32_t Match = uint32_t(C1) << 16 | C2;
    if (const int32_t I = FindKernPair(Match); I >= 0) {
        KernPairs[size_t(I)].Adjust = Amount;
        return;
    }
    KernPairs.push_back({Match, Amount});
}

// ---------------------------------------------------------------------------
// Flags and dictionary entries

void TPDFFont::SetFlags(bool Fixed, bool Serif, bool Symbolic, bool Script, bool Italic,
                        bool AllCap, bool SmallCap, bool ForceBold) {
    const int32_t V = (Fixed ? 1 : 0) + (Serif ? 2 : 0) + (Symbolic ? 4 : 32) + (Script ? 8 : 0) +
                      (Italic ? 64 : 0) + (AllCap ? 65536 : 0) + (SmallCap ? 131072 : 0) +
                      (ForceBold ? 262144 : 0);
    TPDFDictionary* D = Descriptor();
    if (D == nullptr) return;
    if (auto* N = ObjAs<TPDFNumeric>(Value(D, "Flags"))) {
        N->SetTo(V);
        return;
    }
    D->DeleteEntryByKeyName("Flags");
    D->Add("Flags", FStructure->NewNumeric(V));
}

int32_t TPDFFont::GetFlags(int32_t FontFlagItemID) {
    static constexpr int32_t kBits[9] = {0, 1, 2, 4, 8, 64, 65536, 131072, 262144};
    const int32_t B = FontFlagItemID >= 1 && FontFlagItemID <= 8 ? kBits[FontFlagItemID] : 0;
    if (B == 0) return 0;
    int32_t Flags = 0;
    if (TPDFDictionary* D = Descriptor()) {
        const auto* N = ObjAs<TPDFNumeric>(Value(D, "Flags"));
        const double V = N ? N->AsDouble() : 0;
        if (std::isfinite(V) && V >= double(INT32_MIN) && V <= double(UINT32_MAX))
            Flags = int32_t(uint32_t(int64_t(V)));
    }
    return (Flags & B) == B ? 1 : 0;
}

void TPDFFont::SetEncoding(std::string_view EncodingName) {
    if (FFontDict == nullptr) return;
    FFontDict->DeleteEntryByKeyName("Encoding");
    if (EncodingName.empty()) return;
    FFontDict->Add("Encoding", FStructure->NewName(EncodingName));
    BuildSimpleEncoding(EncodingName, nullptr);
}

std::string TPDFFont::GetEncoding() const { return NameOf(Value(FFontDict, "Encoding")); }

void TPDFFont::SetName(std::string_view Name) {
    if (FFontDict == nullptr) return;
    FFontDict->DeleteEntryByKeyName("Name");
    FFontDict->Add("Name", FStructure->NewName(Name));
}

int32_t TPDFFont::FontSize() {
    if (NameOf(Value(FFontDict, "Subtype")) != "TrueType") return 0;
    TPDFDictionary* D = Descriptor();
    if (D == nullptr) return 0;
    auto* S = ObjAs<TPDFStream>(Value(D, "FontFile2"));
    if (auto* S3 = ObjAs<TPDFStream>(Value(D, "FontFile3"))) S = S3;
    return S ? int32_t(std::min<size_t>(S->Stream().size(), INT32_MAX)) : 0;
}

// ---------------------------------------------------------------------------
// Standard 14 fonts

void TPDFFont::NewStandardFont(std::string_view BaseFont, int32_t FontIndex) {
    FFontName = std::string(BaseFont);
    FFontDict = FStructure->NewDictionary();
    FFontDict->Add("Type", FStructure->NewCommonName("Font"));
    FFontDict->Add("Subtype", FStructure->NewCommonName("Type1"));
    FFontDict->Add("BaseFont", FStructure->NewCommonName(BaseFont));
    if (BaseFont == "Symbol") {
        FirstChar = 32;
        LastChar = 254;
        SetSymbolicWidths(Widths, FontIndex);
        auto CMap = std::make_unique<TKorbexPDFLibraryCMap>();
        CMap->AddCodespaceRange(32, 254, 1);
        for (const TSymbolGlyph& G : SymbolEncodingTable) CMap->AddMapping(2, G.Unicode, {G.Code});
        // The table gives Omega, Delta and mu their symbol code points (Ohm,
        // increment, micro); text names them as Greek letters as well.
        for (const auto& [Greek, Code] :
             {std::pair<uint16_t, uint8_t>{0x03A9, 0x57}, {0x0394, 0x44}, {0x03BC, 0x6D}})
            CMap->AddMapping(2, Greek, {Code});
        FEncodingCMap = std::move(CMap);
    } else if (BaseFont == "ZapfDingbats") {
        FirstChar = 32;
        LastChar = 254;
        SetSymbolicWidths(Widths, FontIndex);
        auto CMap = std::make_unique<TKorbexPDFLibraryCMap>();
        CMap->AddCodespaceRange(32, 254, 1);
        for (uint32_t C = 32; C <= 254; ++C) CMap->AddMapping(2, C, {uint8_t(C)});
        // The characters the glyphs are: text written in Unicode's dingbats
        // reaches the font's own codes.
        for (uint32_t C = 33; C <= 254; ++C)
            if (const char16_t U = DingbatsCharacter(uint8_t(C)); U >= 0x2000)
                CMap->AddMapping(2, U, {uint8_t(C)});
        FEncodingCMap = std::move(CMap);
    } else {
        FFontDict->Add("Encoding", FStructure->NewCommonName("WinAnsiEncoding"));
        FirstChar = 24;
        LastChar = 255;
        FillStandardFontWidths(2, Widths, FontIndex);
        BuildSimpleEncoding("WinAnsiEncoding", nullptr);
    }
    FHeight = 1000;
    // An index outside the table leaves the metrics at 0.
    if (FontIndex >= 1 && FontIndex <= 14) {
        const TStandardFontMetrics& M = StandardFontMetrics[size_t(FontIndex - 1)];
        FAscent = M.Ascent;
        FDescent = M.Descent;
        FBound = {M.Llx, M.Ury, M.Urx, M.Lly};
    }
    FIndRef = Register(FFontDict);
    FFontType = ftStandard;
}

// ---------------------------------------------------------------------------
// Fonts of loaded documents

void TPDFFont::PopulateFromIndRef(TPDFIndRef* IndRef) {
    FFontType = ftUnknown;
    FIsEmbedded = FIsSubsetted = FHasDescendantFont = false;
    FIndRef = IndRef;
    FCIDSystemInfo.clear();
    // A damaged file may raise while its objects are read: the font keeps
    // what was read before.
    try {
        ReadFontDictionary(IndRef);
    } catch (const EVelmoError& E) {
        NoteDiagnostic(FFontDict && FFontDict->Owner() ? FFontDict->Owner()->Diagnostics : nullptr,
                       E, "font dictionary read in part");
    }
}

void TPDFFont::ReadFontDictionary(TPDFIndRef* IndRef) {
    auto* Dict = ObjAs<TPDFDictionary>(Resolve(IndRef));
    if (Dict == nullptr) return;
    FFontDict = Dict;
    TPDFDictionary* Parent = nullptr;
    std::string S = NameOf(Value(Dict, "Subtype"));
    const bool Composite = S == "Type0" || S == "CIDFontType0" || S == "CIDFontType2";
    const auto R = [this](TPDFObject* O) { return Resolve(O); };

    if (Composite) {
        if (auto* Info = ObjAs<TPDFDictionary>(Value(Dict, "CIDSystemInfo")))
            FCIDSystemInfo = CIDSystemInfoToString(Info, R);
        TPDFObject* TU = Dict->FindValueByKeyName("ToUnicode", false);
        if (auto* Stream = ObjAs<TPDFStream>(Resolve(TU))) {
            // A map the parser rejects leaves the encoding as it was.
            try {
                const std::string Text = ReadStream(Stream, ObjAs<TPDFIndRef>(TU));
                TKorbexPDFLibraryCMapParser Parser;
                if (auto Parsed = Parser.ParseCMap(Text)) FEncodingCMap = std::move(Parsed);
            } catch (const EVelmoError& E) {
                NoteDiagnostic(Dict->Owner() ? Dict->Owner()->Diagnostics : nullptr, E,
                               "ToUnicode map not read");
            }
        }
        if (auto* Desc = ObjAs<TPDFArray>(Value(Dict, "DescendantFonts"));
            Desc && Desc->Count() > 0) {
            if (auto* D = ObjAs<TPDFDictionary>(Resolve(Desc->GetItem(0)))) {
                Parent = Dict;
                FHasDescendantFont = true;
                FFontDict = D;
                if (auto* Sub = ObjAs<TPDFName>(Value(D, "Subtype"))) S = Sub->Name();
            }
        }
    }

    TPDFObject* Enc = Value(FFontDict, "Encoding");
    if (Enc == nullptr && Parent) Enc = Value(Parent, "Encoding");
    if (auto* N = ObjAs<TPDFName>(Enc)) {
        if (N->Name() == "WinAnsiEncoding")
            BuildSimpleEncoding("WinAnsiEncoding", nullptr);
        else if (N->Name() == "UniJIS-UCS2-H")
            FEncodingCMap->SetIdentityMapping();
    } else if (auto* D = ObjAs<TPDFDictionary>(Enc)) {
        if (auto* Diff = ObjAs<TPDFArray>(Value(D, "Differences")))
            BuildSimpleEncoding(NameOf(Value(D, "BaseEncoding")), Diff);
    } else {
        BuildIdentityByteEncoding();
    }

    auto ReadBound = [this](TPDFObject* O) {
        auto* A = ObjAs<TPDFArray>(O);
        if (A == nullptr || A->Count() != 4) return;
        int32_t* Into[4] = {&FBound.Left, &FBound.Bottom, &FBound.Right, &FBound.Top};
        for (int32_t I = 0; I < 4; ++I) ToInt32(Resolve(A->GetItem(I)), *Into[I]);
    };

    FFontName = NameOf(Value(FFontDict, "BaseFont"));
    FIsSubsetted = FFontName.size() > 7 && FFontName[6] == '+';
    ReadBound(Value(FFontDict, "FontBBox"));
    if (FFontName == "HeiseiKakuGo-W5") {
        // Measured with the table of the built-in font of that name.
        FFontType = ftCJK;
        FCIDWidths = CJKCodeWidthTable(FFontName);
    }
    // Simple-font codes are bytes: the range is cut to 0 … 255.
    int64_t Code;
    if (ToClampedCode(Value(FFontDict, "FirstChar"), 0, 255, Code)) FirstChar = int32_t(Code);
    if (ToClampedCode(Value(FFontDict, "LastChar"), 0, 255, Code)) LastChar = int32_t(Code);

    std::string Alias = FFontName;
    if (Alias.ends_with("MT")) Alias.resize(Alias.size() - 2);
    if (const size_t P = Alias.find("MT-"); P != std::string::npos) Alias.erase(P, 3);
    // Every standard font the name stands for, in order; an empty name stands
    // for none (as a search text it would be found in every row).
    std::vector<int32_t> Rows;
    for (int32_t I = 1; I <= 14 && !Alias.empty(); ++I)
        if (std::string_view(StandardFontAliases[size_t(I - 1)].Names).find(Alias + "*") !=
            std::string_view::npos)
            Rows.push_back(I);

    TPDFDictionary* FD = Descriptor();
    if (FD == nullptr && S == "Type1") {
        for (int32_t I : Rows) {
            const TStandardFontMetrics& M = StandardFontMetrics[size_t(I - 1)];
            FirstChar = 24;
            LastChar = 255;
            FillStandardFontWidths(2, Widths, I);
            FAscent = M.Ascent;
            FDescent = M.Descent;
            FBound = {M.Llx, M.Ury, M.Urx, M.Lly};
            FFontType = ftStandard;
        }
    }
    if (FFontType == ftUnknown) {
        if (S == "Type1")
            FFontType = ftType1;
        else if (S == "TrueType")
            FFontType = ftTrueTypeRef;
        else if (S == "Type3")
            FFontType = ftType3;
        else if (Composite && S == "CIDFontType0")
            FFontType = ftType1CID;
        else if (Composite && S == "CIDFontType2")
            FFontType = ftTrueTypeCID;
    }

    if (FD) {
        ToInt32(Value(FD, "Ascent"), FAscent);
        ToInt32(Value(FD, "Descent"), FDescent);
        for (int32_t I : Rows) {
            const TStandardFontMetrics& M = StandardFontMetrics[size_t(I - 1)];
            if (FAscent == 0) FAscent = M.Ascent;
            if (FDescent == 0) FDescent = M.Descent;
            FInternalLeading = M.InternalLeading;
            FExternalLeading = M.ExternalLeading;
            FAveCharWidth = M.AveCharWidth;
        }
        if (auto* Family = ObjAs<TPDFString>(Value(FD, "FontFamily")))
            FFontFamily = Family->AsString();
        ReadBound(Value(FD, "FontBBox"));
        if (FD->FindValueByKeyName("FontFile", false) ||
            FD->FindValueByKeyName("FontFile2", false) ||
            FD->FindValueByKeyName("FontFile3", false))
            FIsEmbedded = true;
    }

    if (auto* W = ObjAs<TPDFArray>(Value(FFontDict, "Widths"))) {
        Widths.resize(size_t(std::max(0, LastChar - FirstChar + 1)), 0);
        const size_t N = std::min(Widths.size(), size_t(W->Count()));
        for (size_t I = 0; I < N; ++I) ToInt32(Resolve(W->GetItem(int32_t(I))), Widths[I]);
    }

    if (FFontType == ftType1CID || FFontType == ftTrueTypeCID) {
        auto* W = ObjAs<TPDFArray>(Value(FFontDict, "W"));
        if (W && W->Count() > 1) {
            FirstChar = LastChar = -1;
            // CIDs exist from 0 to 65535 only; runs are cut to that range.
            auto Run = [this](int64_t First, int64_t Last) {
                if (Last < 0 || First > 65535 || Last < First) return false;
                First = std::max<int64_t>(First, 0);
                Last = std::min<int64_t>(Last, 65535);
                if (FirstChar < 0 || First < FirstChar) FirstChar = int32_t(First);
                if (Last > LastChar) LastChar = int32_t(Last);
                if (Widths.size() < size_t(LastChar) + 1) Widths.resize(size_t(LastChar) + 1, 0);
                return true;
            };
            const int32_t Count = W->Count();
            int32_t P = 0;
            while (P < Count) {
                int64_t C1;
                if (!ToClampedCode(Resolve(W->GetItem(P)), kCodeLimitLo, kCodeLimitHi, C1) ||
                    P + 1 >= Count)
                    break;
                TPDFObject* Next = Resolve(W->GetItem(P + 1));
                if (auto* List = ObjAs<TPDFArray>(Next)) {
                    const int64_t N = List->Count();
                    if (N > 0 && Run(C1, C1 + N - 1)) {
                        for (int64_t J = 0; J < N && C1 + J <= 65535; ++J) {
                            if (C1 + J < 0) continue;
                            int32_t V = 0;
                            ToInt32(Resolve(List->GetItem(int32_t(J))), V);
                            Widths[size_t(C1 + J)] = V;
                        }
                    }
                    P += 2;
                    continue;
                }
                int64_t C2;
                if (!ToClampedCode(Next, kCodeLimitLo, kCodeLimitHi, C2) || P + 2 >= Count) break;
                auto* WObj = ObjAs<TPDFNumeric>(Resolve(W->GetItem(P + 2)));
                if (WObj == nullptr) break;
                int32_t V = 0;
                ToInt32(WObj, V);
                if (Run(C1, C2))
                    for (int64_t C = std::max<int64_t>(C1, 0); C <= std::min<int64_t>(C2, 65535);
                         ++C)
                        Widths[size_t(C)] = V;
                P += 3;
            }
        }
    }
}

bool TPDFFont::SaveToFile(const std::u16string& FileName) {
    try {
        const std::string Sub = NameOf(Value(FFontDict, "Subtype"));
        TPDFDictionary* FD = Descriptor();
        if (FD == nullptr) return false;
        const char* Key = Sub == "TrueType" ? "FontFile2" : Sub == "Type1" ? "FontFile" : nullptr;
        if (Key == nullptr) return false;
        TPDFObject* Entry = FD->FindValueByKeyName(Key, false);
        auto* S = ObjAs<TPDFStream>(Resolve(Entry));
        if (S == nullptr) return false;
        const std::string Data = ReadStream(S, ObjAs<TPDFIndRef>(Entry));
        // Written beside the target and renamed over it, so a failed write
        // leaves an existing file as it was.
        const std::u16string Temp = FileName + u".~" + AnsiBytesToWide(NewUniqueID());
        try {
            TVelmoPDFWideFileStream Out(Temp, fmCreate);
            Out.WriteBuffer(Data);
        } catch (const EStreamError&) {
            DeleteFileWide(Temp);
            return false;
        }
        if (std::rename(WideToFileSystemName(Temp).c_str(),
                        WideToFileSystemName(FileName).c_str()) != 0) {
            DeleteFileWide(Temp);
            return false;
        }
        return true;
    } catch (const EVelmoError&) {
        return false;
    }
}

}  // namespace velmo
