// TrueType fonts for new text: installed fonts referenced or embedded whole
// as simple fonts, installed fonts embedded as growing subsets in composite
// fonts, and font files given as streams embedded in composite fonts.
#include "fonts/TrueTypeFonts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Flate.h"
#include "core/Glyphs.h"
#include "core/Random.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "fonts/CodePageDifferences.h"
#include "fonts/Font.h"
#include "fonts/PlatformFontDC.h"
#include "fonts/TrueTypeParser.h"
#include "platform/files/Stream.h"
#include "platform/fonts/FontPackage.h"
#include "platform/fonts/PlatformFonts.h"
#include "platform/fonts/SfntData.h"
#include "platform/gdi/DC.h"
#include "platform/text/AnsiCodePage.h"
#include "platform/text/CodePages.h"

namespace velmo {

// ---------------------------------------------------------------------------
// Names

int32_t CodePageCharSet(int32_t CodePage) {
    switch (CodePage) {
        case 437:
        case 850:
        case 852:
            return 255;
        case 874:
            return 222;
        case 932:
            return 128;
        case 936:
            return 134;
        case 949:
            return 129;
        case 950:
            return 136;
        case 1250:
            return 238;
        case 1251:
            return 204;
        case 1252:
            return 0;
        case 1253:
            return 161;
        case 1254:
            return 162;
        case 1255:
            return 177;
        case 1256:
            return 178;
        case 1257:
            return 186;
        case 1258:
            return 163;
        case 1361:
            return 130;
        default:
            return 1;
    }
}

void CutStyleSuffix(std::string& Name, bool& Bold, bool& Italic) {
    auto Cut = [&Name](std::string_view Suffix) {
        if (Name.size() < Suffix.size() ||
            Name.compare(Name.size() - Suffix.size(), Suffix.size(), Suffix) != 0)
            return false;
        Name.resize(Name.size() - Suffix.size());
        return true;
    };
    if (Cut(" [Bold]")) {
        Bold = true;
        Italic = false;
    }
    if (Cut(" [Italic]")) {
        Bold = false;
        Italic = true;
    }
    if (Cut(" [BoldItalic]")) {
        Bold = true;
        Italic = true;
    }
}

namespace {

std::string Trimmed(std::string_view S) {
    size_t B = 0, E = S.size();
    while (B < E && uint8_t(S[B]) <= ' ') ++B;
    while (E > B && uint8_t(S[E - 1]) <= ' ') --E;
    return std::string(S.substr(B, E - B));
}

}  // namespace

TTrueTypeFontName ParseTrueTypeFontName(std::string_view BaseFont) {
    TTrueTypeFontName N;
    std::string Name(BaseFont);
    // The style suffix stands after the code page's: taken first, so that
    // cutting the name at the code page does not lose it.
    CutStyleSuffix(Name, N.Bold, N.Italic);
    if (const size_t Open = Name.find('{'); Open != std::string::npos) {
        if (const size_t Close = Name.find('}', Open + 1); Close != std::string::npos) {
            N.UseWinAnsi = false;
            N.CodePage =
                StrToIntDefA(std::string_view(Name).substr(Open + 1, Close - Open - 1), 0);
            N.CharSet = CodePageCharSet(N.CodePage);
            Name = Trimmed(std::string_view(Name).substr(0, Open));
        }
    }
    N.Face = std::move(Name);
    return N;
}

// ---------------------------------------------------------------------------
// W arrays and ToUnicode ranges

std::string BuildWidthArrayText(const std::vector<uint16_t>& Codes,
                                const std::vector<int32_t>& Widths) {
    const size_t N = std::min(Codes.size(), Widths.size());
    if (N == 0) return {};
    std::string Out;
    Out.reserve(N * 8);
    int32_t Start = Codes[0];
    std::vector<int32_t> List{Widths[0]};
    bool ListOpen = true, RangePossible = true, Pending = false;
    int32_t PendingStart = 0, PendingLast = 0, PendingWidth = 0;
    int32_t Prev = Widths[0];
    auto WriteList = [&] {
        Out += IntToStrA(Start);
        Out += " [";
        for (size_t I = 0; I < List.size(); ++I) {
            if (I) Out += ' ';
            Out += IntToStrA(List[I]);
        }
        Out += "] ";
    };
    auto WritePending = [&] {
        Out += IntToStrA(PendingStart) + " " + IntToStrA(PendingLast) + " " +
               IntToStrA(PendingWidth) + " ";
    };
    for (size_t I = 1; I < N; ++I) {
        const int32_t K = Codes[I], W = Widths[I];
        const bool HasNext = I + 1 < N;
        const bool NextSame = HasNext && Widths[I + 1] == W;
        if (!RangePossible && NextSame && Prev != W) ListOpen = false;
        if (K == int32_t(Codes[I - 1]) + 1 && ListOpen)
            List.push_back(W);
        else
            ListOpen = false;
        if (W == Prev && ListOpen && RangePossible) {
            Pending = true;
            PendingStart = Start;
            PendingLast = K;
            PendingWidth = W;
        } else {
            RangePossible = false;
        }
        if (Pending && !RangePossible) {
            WritePending();
            Pending = false;
            Start = K;
            List.assign(1, W);
            ListOpen = true;
            RangePossible = NextSame;
        } else if (!ListOpen && !RangePossible) {
            WriteList();
            Start = K;
            List.assign(1, W);
            ListOpen = true;
            RangePossible = NextSame;
        }
        Prev = W;
    }
    if (Pending)
        WritePending();
    else
        WriteList();
    return Out;
}

std::string BuildBFRangeBlocks(const std::vector<TBFRangeLine>& Lines) {
    std::vector<TBFRangeLine> Merged;
    Merged.reserve(Lines.size());
    for (const TBFRangeLine& L : Lines) {
        if (!Merged.empty()) {
            TBFRangeLine& M = Merged.back();
            if (uint32_t(L.First) == uint32_t(M.Last) + 1 &&
                uint32_t(L.Value) == uint32_t(M.Value) + (M.Last - M.First) + 1 &&
                (M.Last >> 8) == (L.First >> 8)) {
                M.Last = L.Last;
                continue;
            }
        }
        Merged.push_back(L);
    }
    std::string Out;
    Out.reserve(Merged.size() * 22 + 64);
    auto Line = [&Out](const TBFRangeLine& L) {
        Out += "<" + IntToHexA(L.First, 4) + "> <" + IntToHexA(L.Last, 4) + "> <" +
               IntToHexA(L.Value, 4) + ">\n";
    };
    size_t I = 0;
    while (Merged.size() - I >= 100) {
        Out += "100 beginbfrange\n";
        for (size_t E = I + 100; I < E; ++I) Line(Merged[I]);
        Out += "endbfrange\n";
    }
    Out += IntToStrA(int32_t(Merged.size() - I)) + " beginbfrange\n";
    for (; I < Merged.size(); ++I) Line(Merged[I]);
    Out += "endbfrange\n";
    return Out;
}

void QSortWordArray(std::vector<uint16_t>& Values, int32_t High) {
    if (High <= 0 || Values.empty()) return;
    const size_t End = std::min(Values.size(), size_t(High) + 1);
    std::sort(Values.begin(), Values.begin() + std::ptrdiff_t(End));
}

// ---------------------------------------------------------------------------
// The platform font of a constructor

namespace {

using namespace velmo::platform;

// Font programs written as FontFile2 must hold TrueType outlines.
bool IsTrueTypeData(std::string_view Data) {
    const uint32_t Magic = sfnt::U32(Data, 0);
    return Data.size() >= 12 && (Magic == 0x00010000 || Magic == 0x74727565 /* true */);
}

int32_t DescriptorFlags(const OUTLINETEXTMETRICW& M) {
    return (M.tmCharSet == SYMBOL_CHARSET ? 4 : 32) + ((M.tmPitchAndFamily & TMPF_FIXED_PITCH) ? 0 : 1);
}

// The descriptor entries of a font of an installed face, from Type to
// AvgWidth, in their order.
void AddDescriptorEntries(TPDFStructure& S, TPDFDictionary& Desc, std::string_view FontName,
                          const OUTLINETEXTMETRICW& M, int32_t CapHeight) {
    Desc.Add("Type", S.NewCommonName("FontDescriptor"));
    Desc.Add("FontName", S.NewName(FontName));
    Desc.Add("FontBBox", S.NewIntArray({M.otmrcFontBox.left, M.otmrcFontBox.bottom,
                                        M.otmrcFontBox.right, M.otmrcFontBox.top}));
    Desc.Add("Flags", S.NewNumeric(DescriptorFlags(M)));
    Desc.Add("MissingWidth", S.NewNumeric(750));
    Desc.Add("StemV", S.NewNumeric(0));
    Desc.Add("ItalicAngle", S.NewNumeric(M.otmItalicAngle / 10));
    Desc.Add("CapHeight", S.NewNumeric(CapHeight));
    Desc.Add("Ascent", S.NewNumeric(M.otmAscent));
    Desc.Add("Descent", S.NewNumeric(-std::abs(M.otmDescent)));
    Desc.Add("MaxWidth", S.NewNumeric(M.tmMaxCharWidth));
    Desc.Add("AvgWidth", S.NewNumeric(M.tmAveCharWidth));
}

// The metrics a font of an installed face keeps.
void KeepMetrics(TPDFFont& F, const OUTLINETEXTMETRICW& M) {
    F.FBound = {M.otmrcFontBox.left, M.otmrcFontBox.top, M.otmrcFontBox.right,
                M.otmrcFontBox.bottom};
    F.FAscent = M.otmAscent;
    F.FDescent = -std::abs(M.otmDescent);
    F.FAscentTM = M.tmAscent;
    F.FDescentTM = -std::abs(M.tmDescent);
    F.FInternalLeading = M.tmInternalLeading;
    F.FExternalLeading = M.tmExternalLeading;
    F.FHeight = M.tmHeight;
    F.FAveCharWidth = M.tmAveCharWidth;
}

std::string WithoutSpaces(std::string_view S) {
    std::string Out;
    for (char C : S)
        if (C != ' ') Out += C;
    return Out;
}

std::string ReadWholeStream(TStream& Source) {
    Source.Seek(0, soBeginning);
    std::string Data;
    const int64_t Size = Source.Size();
    if (Size > 0) Data.reserve(size_t(std::min<int64_t>(Size, int64_t(1) << 30)));
    char Buf[65536];
    for (;;) {
        const int64_t N = Source.Read(Buf, sizeof Buf);
        if (N <= 0) break;
        Data.append(Buf, size_t(N));
    }
    return Data;
}

constexpr const char* kIdentityCIDSystemInfo = "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";

}  // namespace

// What a composite subset font keeps of its platform font between builds:
// the face data, the glyph of every character, the metrics, the widths asked
// for so far and the last subset made, so that growing the subset asks the
// platform only for what is new.
struct TPDFFont::TSubsetState {
    std::string Face;
    int32_t CharSet = -1;
    bool Bold = false, Italic = false;
    bool Ready = false;
    OUTLINETEXTMETRICW Metrics;
    // The face data and the subsetter's view of it.
    std::shared_ptr<TFontPackageSource> Source;
    std::vector<int32_t> WidthOf;       // per character, -1 when not asked yet
    std::vector<uint8_t> WidthInLookup; // per character: in the width lookup
    // The last package, by the distinct codes, platform and encoding it was
    // made for; and the deflated form written.
    std::vector<uint16_t> PackageCodes;
    uint16_t PackagePlatform = 0, PackageEncoding = 0;
    std::string Package, PackageDeflated;
    // The keep list, platform and encoding of the last build written.
    std::vector<uint16_t> BuiltKeep;
    uint16_t BuiltPlatform = 0xFFFF, BuiltEncoding = 0xFFFF;
    bool Built = false;
};

// ---------------------------------------------------------------------------
// Characters beyond a simple font's encoding

// What an embedded simple TrueType font keeps of its program: the glyph of
// every character and the glyphs' advances, and the composite font that
// draws the characters the one-byte encoding cannot reach from the same
// program (Identity-H, the characters as CIDs, a CIDToGIDMap into the whole
// program, the simple font's descriptor and FontFile2 shared). The composite
// font's objects are made when its codes are first written, and its W,
// ToUnicode and CIDToGIDMap follow the characters written so far.
struct TPDFFont::TWideFallback {
    std::vector<uint16_t> GlyphOf;  // per character; 0: the program has none
    std::vector<int32_t> Advance;   // per glyph, thousandths
    int32_t DescriptorNum = 0, DescriptorGen = 0;
    std::unique_ptr<TPDFFont> Font;
    std::vector<uint8_t> Drawn;       // per character: its codes were written
    std::vector<uint16_t> DrawnList;  // those characters
    bool Dirty = false;
    TPDFStream* ToUnicode = nullptr;
    TPDFStream* Map = nullptr;
    TPDFDictionary* Descendant = nullptr;

    int32_t AdvanceOf(char16_t C) const {
        const uint16_t G = GlyphOf[C];
        if (G == 0) return -1;
        return G < Advance.size() ? Advance[G] : (Advance.empty() ? 0 : Advance.back());
    }
};

// The composite font of an embedded simple TrueType font's other
// characters: text is written as the characters' 16-bit values.
class TWideCompanionFont final : public TPDFFont {
public:
    TWideCompanionFont(TPDFFont& Owner, TPDFFont::TWideFallback& Wide, std::string BaseFont)
        : TPDFFont(Owner.FStructure, Owner.FName + "U"),
          FWideOf(Wide),
          FBaseFont(std::move(BaseFont)) {
        FFontType = ftTrueTypeCID;
        FFontName = FFontFamily = FBaseFont;
        FIsEmbedded = true;
        FEncodingCMap->SetIdentityMapping();
        FAscent = Owner.FAscent;
        FDescent = Owner.FDescent;
        FAscentTM = Owner.FAscentTM;
        FDescentTM = Owner.FDescentTM;
        FInternalLeading = Owner.FInternalLeading;
        FExternalLeading = Owner.FExternalLeading;
        FHeight = Owner.FHeight;
        FAveCharWidth = Owner.FAveCharWidth;
        FBound = Owner.FBound;
    }

    std::string GetCharacterCodes(std::u16string_view Text) override {
        TPDFFont::TWideFallback& W = FWideOf;
        for (char16_t C : Text)
            if (!W.Drawn[C]) {
                W.Drawn[C] = 1;
                W.DrawnList.push_back(C);
                W.Dirty = true;
            }
        if (!FIndRef) MakeObjects();
        return TPDFFont::GetCharacterCodes(Text);
    }
    int32_t CharWidth(int32_t AChar) override {
        if (AChar == 160) AChar = 32;
        return AChar >= 0 && AChar <= 0xFFFF ? std::max(0, FWideOf.AdvanceOf(char16_t(AChar))) : 0;
    }
    std::u16string FixWideText(std::u16string_view Source) override {
        return std::u16string(Source);
    }

    // W, ToUnicode and CIDToGIDMap of the characters written so far.
    void Update();

private:
    TPDFFont::TWideFallback& FWideOf;
    std::string FBaseFont;
    void MakeObjects();
};

namespace {

const char* const kCompanionToUnicodeHead =
    "%!PS-Adobe-3.0 Resource-CMap\r/CIDInit /ProcSet findresource begin\n12 dict begin\n\n"
    "begincmap\n/CIDSystemInfo 3 dict dup begin\n/Registry (Adobe) def\n/Ordering (Identity) "
    "def\n/Supplement 0 def\nend def\n\n/CMapName /Identity-H def\n/CMapType 2 def\n\nWMode 0 "
    "def\n\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
const char* const kCompanionToUnicodeTail =
    "\nendcmap\nCMapName currentdict /CMap\ndefineresource pop\nend\nend";
const char* const kCompanionCIDSystemInfo =
    "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";

}  // namespace

void TWideCompanionFont::MakeObjects() {
    TPDFStructure& S = *FStructure;
    TPDFFont::TWideFallback& W = FWideOf;
    W.ToUnicode = S.NewStream(std::string(), false);
    W.ToUnicode->FDictionary->Add("Type", S.NewCommonName("CMap"));
    W.ToUnicode->FDictionary->Add("CMapName", S.NewName("Adobe-Identity-0"));
    W.ToUnicode->FDictionary->Add("CIDSystemInfo", S.Decode(kCompanionCIDSystemInfo));
    W.ToUnicode->FDictionary->Add("WMode", S.NewNumeric(0));
    TPDFIndRef* ToUniRef = Register(W.ToUnicode);
    W.Map = S.NewStream(std::string(), true);
    TPDFIndRef* MapRef = Register(W.Map);
    W.Descendant = S.NewDictionary();
    W.Descendant->Add("CIDToGIDMap", MapRef);
    W.Descendant->Add("FontDescriptor", S.NewIndirectRef(W.DescriptorNum, W.DescriptorGen));
    W.Descendant->Add("Type", S.NewCommonName("Font"));
    W.Descendant->Add("Subtype", S.NewCommonName("CIDFontType2"));
    W.Descendant->Add("BaseFont", S.NewName(FBaseFont));
    W.Descendant->Add("CIDSystemInfo", S.Decode(kCompanionCIDSystemInfo));
    W.Descendant->Add("DW", S.NewNumeric(1000));
    TPDFIndRef* DescendantRef = Register(W.Descendant);
    FFontDict = S.NewDictionary();
    FFontDict->Add("ToUnicode", ToUniRef);
    FFontDict->Add("DescendantFonts", S.NewArray({DescendantRef}));
    FFontDict->Add("Type", S.NewCommonName("Font"));
    FFontDict->Add("Subtype", S.NewCommonName("Type0"));
    FFontDict->Add("Encoding", S.NewCommonName("Identity-H"));
    FFontDict->Add("BaseFont", S.NewName(FBaseFont));
    FIndRef = Register(FFontDict);
    W.Dirty = true;
    Update();
}

void TWideCompanionFont::Update() {
    TPDFFont::TWideFallback& W = FWideOf;
    if (!W.Dirty || !W.Descendant) return;
    W.Dirty = false;
    std::vector<uint16_t> Codes = W.DrawnList;
    std::sort(Codes.begin(), Codes.end());
    std::vector<int32_t> Advances;
    std::vector<TBFRangeLine> Lines;
    Advances.reserve(Codes.size());
    Lines.reserve(Codes.size());
    std::string Map(Codes.empty() ? 2 : 2 * size_t(Codes.back()) + 2, '\0');
    for (uint16_t C : Codes) {
        Advances.push_back(std::max(0, W.AdvanceOf(C)));
        Lines.push_back({C, C, C});
        const uint16_t G = W.GlyphOf[C];
        Map[2 * size_t(C)] = char(G >> 8);
        Map[2 * size_t(C) + 1] = char(G);
    }
    W.ToUnicode->SetTo(
        kCompanionToUnicodeHead + BuildBFRangeBlocks(Lines) + kCompanionToUnicodeTail, false);
    W.Map->SetTo(Map, true);
    W.Descendant->Add("W", FStructure->Decode("[ " + BuildWidthArrayText(Codes, Advances) + "]"));
}

int32_t TPDFFont::WideAdvance(char16_t C) const {
    if (!FWide || C == 0x00A0 || CharacterExists(C)) return -1;
    return FWide->AdvanceOf(C);
}

TPDFFontBase* TPDFFont::FontFor(char16_t C) {
    if (WideAdvance(C) < 0) return this;
    if (!FWide->Font) {
        std::string BaseFont;
        if (auto* N = ObjAs<TPDFName>(Value(FFontDict, "BaseFont"))) BaseFont = N->Name();
        if (BaseFont.empty()) BaseFont = "Font";
        FWide->Font = std::make_unique<TWideCompanionFont>(*this, *FWide, std::move(BaseFont));
    }
    return FWide->Font.get();
}

void TPDFFont::KeepWideFallback(std::string_view Program, int32_t DescriptorNum,
                                int32_t DescriptorGen) {
    TPDFTrueTypeParser P;
    P.LoadFromString(std::string(Program));
    int32_t Sub = P.Findcmap(3, 1);
    if (Sub < 0) Sub = P.Findcmap(0, 3);
    if (Sub < 0) Sub = P.Findcmap(3, 10);
    if (Sub < 0) Sub = P.FindUnicodecmap();
    const int32_t Count = P.GlyphCount();
    if (Sub < 0 || Count <= 1) return;
    auto W = std::make_shared<TWideFallback>();
    W->GlyphOf.assign(65536, 0);
    for (const auto& [Code, Glyph] : P.Getcmap(Sub).ByCode)
        if (Glyph > 0 && Glyph < Count) W->GlyphOf[Code] = Glyph;
    W->Advance.resize(size_t(Count));
    for (int32_t G = 0; G < Count; ++G) W->Advance[size_t(G)] = P.GetWidth(G);
    W->Drawn.assign(65536, 0);
    W->DescriptorNum = DescriptorNum;
    W->DescriptorGen = DescriptorGen;
    FWide = std::move(W);
}

void TPDFFont::UpdateWideFallback() {
    if (FWide && FWide->Font) static_cast<TWideCompanionFont&>(*FWide->Font).Update();
}

// ---------------------------------------------------------------------------
// Simple TrueType fonts of installed fonts

bool TPDFFont::NewTrueTypeFont(std::string_view BaseFont, bool Embed, bool /*Force*/,
                               bool LoadKernPairs) {
    FFontName = std::string(BaseFont);
    const TTrueTypeFontName N = ParseTrueTypeFontName(BaseFont);
    TPlatformFontDC Font(N.Face, N.Bold, N.Italic, N.CharSet);
    if (Font.Dc() == nullptr) return false;
    const HDC Dc = Font.Dc();

    // Glyph to code: the last byte code of each glyph up to 255; codes whose
    // glyph lies beyond that (or is missing) mark their own entry.
    {
        std::array<char, 256> Bytes;
        for (int I = 0; I < 256; ++I) Bytes[size_t(I)] = char(I);
        std::array<uint16_t, 256> Glyphs;
        Glyphs.fill(0xFFFF);
        GetGlyphIndicesA(Dc, Bytes.data(), 256, Glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
        FGIDToCID.assign(256, 0);
        for (int I = 0; I < 256; ++I) {
            const uint16_t G = Glyphs[size_t(I)];
            if (G <= 255)
                FGIDToCID[G] = uint16_t(I);
            else
                FGIDToCID[size_t(I)] = 0xFFFF;
        }
    }

    OUTLINETEXTMETRICA M;
    if (GetOutlineTextMetricsA(Dc, sizeof M, &M) == 0) return false;

    KernPairs.clear();
    if (LoadKernPairs) {
        const uint32_t Count = GetKerningPairs(Dc, 0, nullptr);
        if (Count > 0) {
            std::vector<KERNINGPAIR> Pairs(Count);
            Pairs.resize(GetKerningPairs(Dc, Count, Pairs.data()));
            std::stable_sort(Pairs.begin(), Pairs.end(), [](const KERNINGPAIR& A, const KERNINGPAIR& B) {
                return A.wFirst != B.wFirst ? A.wFirst < B.wFirst : A.wSecond < B.wSecond;
            });
            KernPairs.reserve(Pairs.size());
            for (const KERNINGPAIR& P : Pairs)
                KernPairs.push_back({uint32_t(P.wFirst) * 65536u + P.wSecond, -P.iKernAmount});
        }
    }

    // An embedded font needs TrueType data: without it (none given, or CFF
    // outlines) nothing is written and the font is refused, rather than an
    // empty or unreadable program reported as embedded.
    TPDFStream* Program = nullptr;
    std::string Data;
    if (Embed) {
        Data = Font.FontData();
        if (!IsTrueTypeData(Data)) return false;
    }

    std::string PSName = WithoutSpaces(N.Face);
    if (N.Bold && N.Italic)
        PSName += ",BoldItalic";
    else if (N.Bold)
        PSName += ",Bold";
    else if (N.Italic)
        PSName += ",Italic";

    TPDFIndRef* ProgramRef = nullptr;
    if (Embed) {
        FFontType = ftTrueTypeEmbed;
        FIsEmbedded = true;
        if (M.tmCharSet != SYMBOL_CHARSET) KeepWideFallback(Data, 0, 0);
        const int32_t Length1 = int32_t(Data.size());
        Program = FStructure->NewStream(std::move(Data), FCompress);
        Program->FDictionary->Add("Length1", FStructure->NewNumeric(Length1));
        ProgramRef = Register(Program);
    } else {
        FFontType = ftTrueTypeRef;
    }

    const bool Symbol = M.tmCharSet == SYMBOL_CHARSET;
    auto* Desc = FStructure->NewDictionary();
    AddDescriptorEntries(*FStructure, *Desc, PSName, M, M.tmAscent);
    if (ProgramRef) Desc->Add("FontFile2", ProgramRef);
    TPDFIndRef* DescRef = Register(Desc);
    if (FWide) {
        FWide->DescriptorNum = DescRef->ObjNum;
        FWide->DescriptorGen = DescRef->GenNum;
    }

    KeepMetrics(*this, M);

    FFontDict = FStructure->NewDictionary();
    FFontDict->Add("Type", FStructure->NewCommonName("Font"));
    FFontDict->Add("Subtype", FStructure->NewCommonName("TrueType"));
    FFontDict->Add("BaseFont", FStructure->NewName(PSName));
    if (Symbol) {
        BuildIdentityByteEncoding();
    } else if (N.UseWinAnsi) {
        FFontDict->Add("Encoding", FStructure->NewCommonName("WinAnsiEncoding"));
        BuildSimpleEncoding("WinAnsiEncoding", nullptr);
    } else {
        auto* Enc = FStructure->NewDictionary();
        Enc->Add("Type", FStructure->NewCommonName("Encoding"));
        Enc->Add("BaseEncoding", FStructure->NewCommonName("WinAnsiEncoding"));
        FEncodingCMap = std::make_unique<TKorbexPDFLibraryCMap>();
        if (const std::string_view Text = CodePageDifferences(N.CodePage); !Text.empty()) {
            TPDFObject* Diff = FStructure->Decode(Text);
            Enc->Add("Differences", Diff);
            if (auto* A = ObjAs<TPDFArray>(Diff)) {
                BuildSimpleEncoding("WinAnsiEncoding", A);
                auto* ToUni = FStructure->NewStream(BuildDifferencesToUnicode("", A), false);
                FFontDict->Add("ToUnicode", Register(ToUni));
            }
        }
        FFontDict->Add("Encoding", Enc);
    }

    FirstChar = M.tmFirstChar;
    LastChar = std::max<int32_t>(M.tmLastChar, FirstChar - 1);
    Widths.assign(size_t(LastChar - FirstChar + 1), 0);
    const uint32_t ConvertPage = N.UseWinAnsi ? 1252 : (N.CodePage == 0 ? CP_ACP : uint32_t(N.CodePage));
    for (int32_t C = FirstChar; C <= LastChar; ++C) {
        char16_t Ch = 0;
        // A symbol font's codes are its characters: each code measures the
        // glyph it draws, not a glyph of the code page's character.
        const bool Converted =
            Symbol ? (Ch = char16_t(C), true) : CodePageCharToWide(ConvertPage, uint8_t(C), Ch);
        int32_t W = 0;
        GetCharWidthW(Dc, Ch, Ch, &W);
        Widths[size_t(C - FirstChar)] = W;
        if (Symbol || (!N.UseWinAnsi && N.CodePage == 0))
            FWidthLookup->AddWidth(uint16_t(C), W);
        else if (Converted)
            FWidthLookup->AddWidth(Ch, W);
    }
    FFontDict->Add("FirstChar", FStructure->NewNumeric(FirstChar));
    FFontDict->Add("LastChar", FStructure->NewNumeric(LastChar));
    FFontDict->Add("Widths", FStructure->NewIntArray(std::span<const int32_t>(Widths)));
    FFontDict->Add("FontDescriptor", DescRef);
    FIndRef = Register(FFontDict);
    return true;
}

// ---------------------------------------------------------------------------
// Composite subsets of installed fonts

namespace {

void* FontPackageAlloc(size_t Size) { return std::malloc(Size); }
void* FontPackageRealloc(void* Block, size_t Size) { return std::realloc(Block, Size); }
void FontPackageFree(void* Block) { std::free(Block); }

// Six capitals from the process-wide generator, then "+".
std::string SubsetTag() {
    std::string Tag;
    for (int I = 0; I < 6; ++I) Tag += char('A' + RandomBelow(26));
    return Tag + "+";
}

bool HasSubsetTag(std::string_view Name) { return Name.size() > 7 && Name[6] == '+'; }

const char* const kSubsetToUnicodeHead =
    "%!PS-Adobe-3.0 Resource-CMap\r/CIDInit /ProcSet findresource begin\n12 dict begin\n\n"
    "begincmap\n/CIDSystemInfo 3 dict dup begin\n/Registry (Adobe) def\n/Ordering (Identity) "
    "def\n/Supplement 0 def\nend def\n\n/CMapName /Identity-H def\n/CMapType 2 def\n\nWMode 0 "
    "def\n\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
const char* const kSubsetToUnicodeTail =
    "\nendcmap\nCMapName currentdict /CMap\ndefineresource pop\nend\nend";

}  // namespace

bool TPDFFont::NewSubsettedTrueTypeFont(std::string_view FontName, std::u16string_view SubsetChars,
                                        int32_t Options, bool Update, int32_t Charset,
                                        bool Embed) {
    FIsEmbedded = Embed;
    bool Result = false;
    FEncodingCMap->SetIdentityMapping();
    if (Options >= 2 && Options <= 5) {
        FCanUpdate = true;
        FAutoUpdate = Options == 4 || Options == 5;
        FOriginalOptions = Options;
        FOriginalCharset = Charset;
        FCharsUsed.resize(8192, 0);
    }

    std::string Name;
    if (Update) {
        Name = HasSubsetTag(FontName) ? std::string(FontName.substr(7)) : std::string(FontName);
        FFontFamily = Name;
    } else {
        Name = std::string(FontName);
        FFontFamily = Name;
        FFontName = Embed ? SubsetTag() + Name : Name;
        FFontType = ftTrueTypeCID;
        FIsSubsetted = true;
    }

    bool Bold = false, Italic = false;
    std::string Face = Name;
    CutStyleSuffix(Face, Bold, Italic);

    if (!FSubsetState) FSubsetState = std::make_shared<TSubsetState>();
    TSubsetState& St = *FSubsetState;
    const bool Same = St.Ready && St.Face == Face && St.CharSet == FOriginalCharset &&
                      St.Bold == Bold && St.Italic == Italic;
    if (!Same) {
        St = TSubsetState();
        St.Face = Face;
        St.CharSet = FOriginalCharset;
        St.Bold = Bold;
        St.Italic = Italic;
        St.WidthOf.assign(65536, -1);
        St.WidthInLookup.assign(65536, 0);
    }

    // CIDKeepCodes: the characters asked for, duplicates kept, sorted.
    CIDKeepCodes.assign(SubsetChars.begin(), SubsetChars.end());
    QSortWordArray(CIDKeepCodes, int32_t(CIDKeepCodes.size()) - 1);

    {
        TPlatformFontDC Font(Face, Bold, Italic, FOriginalCharset);
        const HDC Dc = Font.Dc();
        if (!Same) {
            GetOutlineTextMetricsW(Dc, sizeof St.Metrics, &St.Metrics);
            GIDCodes.assign(65536, 0xFFFF);
            std::vector<char16_t> Units(65536);
            for (size_t I = 0; I < Units.size(); ++I) Units[I] = char16_t(I);
            GetGlyphIndicesW(Dc, Units.data(), 65536, GIDCodes.data(), GGI_MARK_NONEXISTING_GLYPHS);
            FGIDToCID.assign(65536, 0xFFFF);
            int32_t MaxGlyph = -1;
            for (size_t J = 0; J < 65536; ++J) {
                const uint16_t G = GIDCodes[J];
                if (G == 0xFFFF) continue;
                FGIDToCID[G] = uint16_t(J);
                MaxGlyph = std::max<int32_t>(MaxGlyph, G);
            }
            if (MaxGlyph >= 0) FGIDToCID.resize(size_t(MaxGlyph) + 1);
            St.Source = std::make_shared<TFontPackageSource>(
                std::make_shared<const std::string>(Font.FontData()));
            St.Ready = true;
        }
        // Widths of the characters not asked for yet, in one call over
        // their span.
        uint32_t Lo = 0x10000, Hi = 0;
        for (uint16_t C : CIDKeepCodes)
            if (St.WidthOf[C] < 0) {
                Lo = std::min<uint32_t>(Lo, C);
                Hi = std::max<uint32_t>(Hi, C);
            }
        if (Lo <= Hi) {
            std::vector<int32_t> Span(Hi - Lo + 1, 0);
            GetCharWidth32W(Dc, Lo, Hi, Span.data());
            for (uint16_t C : CIDKeepCodes)
                if (St.WidthOf[C] < 0) St.WidthOf[C] = int32_t(uint16_t(Span[C - Lo]));
        }
    }
    const OUTLINETEXTMETRICW& M = St.Metrics;

    // ToUnicode lines and the encoding of the kept characters.
    std::vector<TBFRangeLine> Lines;
    Lines.reserve(CIDKeepCodes.size());
    for (uint16_t C : CIDKeepCodes) Lines.push_back({C, C, C});
    const std::string Ranges = BuildBFRangeBlocks(Lines);
    {
        auto CMap = std::make_unique<TKorbexPDFLibraryCMap>();
        CMap->AddCodespaceRange(0, 0xFFFF, 2);
        for (size_t I = 0; I < CIDKeepCodes.size(); ++I) {
            const uint16_t C = CIDKeepCodes[I];
            if (I > 0 && CIDKeepCodes[I - 1] == C) continue;
            CMap->AddMapping(2, C, {uint8_t(C >> 8), uint8_t(C)});
        }
        CMap->SetIdentityMapping();
        FEncodingCMap = std::move(CMap);
    }
    std::vector<int32_t> KeepWidths;
    KeepWidths.reserve(CIDKeepCodes.size());
    for (uint16_t C : CIDKeepCodes) {
        const int32_t W = St.WidthOf[C];
        KeepWidths.push_back(W);
        if (!St.WidthInLookup[C]) {
            St.WidthInLookup[C] = 1;
            FWidthLookup->AddWidth(C, W);
        }
    }
    const std::string WText = BuildWidthArrayText(CIDKeepCodes, KeepWidths);

    // The keep list's platform and encoding.
    const bool UnicodePlatform = Options == 1 || Options == 3 || Options == 5;
    const uint16_t Platform = UnicodePlatform ? 0 : 3;
    const uint16_t Encoding =
        UnicodePlatform ? TTFCFP_DONT_CARE : (FOriginalCharset == SYMBOL_CHARSET ? 0 : 1);

    const bool Rebuild = !(Update && St.Built && St.BuiltKeep == CIDKeepCodes &&
                           St.BuiltPlatform == Platform && St.BuiltEncoding == Encoding);
    if (!Rebuild) {
        // The objects already hold exactly what this build would write.
        Result = true;
    } else {
        // The package depends only on the distinct codes, so a build that
        // differs from the last in duplicates alone reuses it.
        std::vector<uint16_t> Distinct = CIDKeepCodes;
        Distinct.erase(std::unique(Distinct.begin(), Distinct.end()), Distinct.end());
        bool Packaged = false;
        if (!St.Package.empty() && St.PackageCodes == Distinct && St.PackagePlatform == Platform &&
            St.PackageEncoding == Encoding) {
            Packaged = true;
        } else if (St.Source && IsTrueTypeData(St.Source->Data()) && Distinct.size() <= 0xFFFF) {
            uint8_t* Package = nullptr;
            uint32_t PackageSize = 0, Written = 0;
            const uint32_t R = CreateFontPackage(
                *St.Source, &Package, &PackageSize, &Written, TTFCFP_FLAGS_SUBSET, 0, TTFCFP_SUBSET, 0, Platform,
                Encoding, Distinct.data(), uint16_t(Distinct.size()), FontPackageAlloc,
                FontPackageRealloc, FontPackageFree, nullptr);
            if (R == 0 && Package) {
                St.Package.assign(reinterpret_cast<const char*>(Package), Written);
                St.PackageDeflated.clear();
                St.PackageCodes = std::move(Distinct);
                St.PackagePlatform = Platform;
                St.PackageEncoding = Encoding;
                Packaged = true;
            }
            if (Package) FontPackageFree(Package);
        }
        if (Packaged) {
            Result = true;
            // CIDToGIDMap from the package's own (3,1) cmap.
            std::string Map;
            {
                TPDFTrueTypeParser P;
                P.LoadFromString(St.Package);
                const int32_t Sub = P.Findcmap(3, 1);
                if (Sub >= 0 && !P.Getcmap(Sub).Codes.empty()) {
                    const TPDFTTEncodingRecord& Rec = P.Getcmap(Sub);
                    const uint16_t MaxCode = *std::max_element(Rec.Codes.begin(), Rec.Codes.end());
                    Map.assign(2 * size_t(MaxCode) + 2, '\0');
                    for (size_t K = 0; K < Rec.Codes.size(); ++K) {
                        Map[2 * size_t(Rec.Codes[K])] = char(Rec.GlyfID[K] >> 8);
                        Map[2 * size_t(Rec.Codes[K]) + 1] = char(Rec.GlyfID[K]);
                    }
                } else {
                    const uint16_t MaxCode = CIDKeepCodes.empty() ? 0 : CIDKeepCodes.back();
                    Map.assign(2 * size_t(MaxCode) + 2, '\0');
                    for (uint16_t C : CIDKeepCodes) {
                        Map[2 * size_t(C)] = char(GIDCodes[C] >> 8);
                        Map[2 * size_t(C) + 1] = char(GIDCodes[C]);
                    }
                }
            }
            const std::string ToUnicodeText = kSubsetToUnicodeHead + Ranges + kSubsetToUnicodeTail;
            TPDFArray* W = ObjAs<TPDFArray>(FStructure->Decode("[ " + WText + "]"));
            if (St.PackageDeflated.empty() && FIsEmbedded) {
                St.PackageDeflated = FlateCompress(St.Package);
            }
            auto FillProgram = [&](TPDFStream* S) {
                S->SetStream(St.PackageDeflated);
                S->FDictionary->PurgeKey("Filter");
                S->FDictionary->Add("Filter", FStructure->NewCommonName("FlateDecode"));
                S->FDictionary->Add("Length1", FStructure->NewNumeric(double(St.Package.size())));
            };
            if (!Update) {
                auto* ToUni = FStructure->NewStream(ToUnicodeText, false);
                ToUni->FDictionary->Add("Type", FStructure->NewCommonName("CMap"));
                ToUni->FDictionary->Add("CMapName", FStructure->NewName("Adobe-Identity-0"));
                ToUni->FDictionary->Add("CIDSystemInfo", FStructure->Decode(kIdentityCIDSystemInfo));
                ToUni->FDictionary->Add("WMode", FStructure->NewNumeric(0));
                TPDFIndRef* ToUniRef = Register(ToUni);
                auto* MapStream = FStructure->NewStream(Map, true);
                TPDFIndRef* MapRef = Register(MapStream);
                auto* Desc = FStructure->NewDictionary();
                TPDFIndRef* DescRef = Register(Desc);
                TPDFIndRef* ProgramRef = nullptr;
                if (FIsEmbedded) {
                    auto* Program = FStructure->NewStream(std::string(), false);
                    FillProgram(Program);
                    ProgramRef = Register(Program);
                    Desc->Add("FontFile2", ProgramRef);
                }
                AddDescriptorEntries(*FStructure, *Desc, FFontName, M, M.otmAscent);
                auto* Descendant = FStructure->NewDictionary();
                Descendant->Add("CIDToGIDMap", MapRef);
                Descendant->Add("FontDescriptor", DescRef);
                Descendant->Add("W", W);
                Descendant->Add("Type", FStructure->NewCommonName("Font"));
                Descendant->Add("Subtype", FStructure->NewCommonName("CIDFontType2"));
                Descendant->Add("BaseFont", FStructure->NewName(FFontName));
                Descendant->Add("CIDSystemInfo", FStructure->Decode(kIdentityCIDSystemInfo));
                Descendant->Add("DW", FStructure->NewNumeric(1000));
                TPDFIndRef* DescendantRef = Register(Descendant);
                FFontDict = FStructure->NewDictionary();
                FFontDict->Add("ToUnicode", ToUniRef);
                FFontDict->Add("DescendantFonts", FStructure->NewArray({DescendantRef}));
                FFontDict->Add("Type", FStructure->NewCommonName("Font"));
                FFontDict->Add("Subtype", FStructure->NewCommonName("Type0"));
                FFontDict->Add("Encoding", FStructure->NewCommonName("Identity-H"));
                FFontDict->Add("BaseFont", FStructure->NewName(FFontName));
                FIndRef = Register(FFontDict);

                KeepMetrics(*this, M);
            } else {
                if (auto* ToUni = ObjAs<TPDFStream>(Value(FFontDict, "ToUnicode")))
                    ToUni->SetTo(ToUnicodeText, false);
                auto* Desc = ObjAs<TPDFArray>(Value(FFontDict, "DescendantFonts"));
                auto* Descendant = Desc && Desc->Count() == 1
                                       ? ObjAs<TPDFDictionary>(Resolve(Desc->GetItem(0)))
                                       : nullptr;
                if (Descendant) {
                    if (auto* MapStream = ObjAs<TPDFStream>(Value(Descendant, "CIDToGIDMap")))
                        MapStream->SetTo(Map, true);
                    Descendant->Add("W", W);
                    if (FIsEmbedded)
                        if (auto* D = ObjAs<TPDFDictionary>(Value(Descendant, "FontDescriptor")))
                            if (auto* Program = ObjAs<TPDFStream>(Value(D, "FontFile2")))
                                FillProgram(Program);
                }
            }
            St.BuiltKeep = CIDKeepCodes;
            St.BuiltPlatform = Platform;
            St.BuiltEncoding = Encoding;
            St.Built = true;
        }
    }

    if (FCanUpdate) {
        FNeedsUpdate = false;
        AddToSubset(SubsetChars, true);
    }
    return Result;
}

void TPDFFont::AddToSubset(std::u16string_view S, bool UpdateWidths) {
    if (!FCanUpdate) return;
    if (FCharsUsed.size() < 8192) FCharsUsed.resize(8192, 0);
    for (char16_t C : S) {
        uint8_t& Byte = FCharsUsed[C >> 3];
        const uint8_t Bit = uint8_t(1u << (C & 7));
        if (Byte & Bit) continue;
        Byte |= Bit;
        FNeedsUpdate = true;
    }
    if (UpdateWidths && FNeedsUpdate) UpdateSubsettedFont(false);
}

void TPDFFont::UpdateSubsettedFont(bool UpdateFontDescriptor) {
    UpdateWideFallback();
    if (!FCanUpdate || !FNeedsUpdate) return;
    std::u16string S;
    for (size_t B = 0; B < FCharsUsed.size() && B < 8192; ++B) {
        if (FCharsUsed[B] == 0) continue;
        for (int K = 0; K < 8; ++K)
            if (FCharsUsed[B] & (1u << K)) S.push_back(char16_t(B * 8 + size_t(K)));
    }
    if (S.empty()) return;
    NewSubsettedTrueTypeFont(FFontName, S, UpdateFontDescriptor ? FOriginalOptions : 0, true,
                             FOriginalCharset, FIsEmbedded);
}

// ---------------------------------------------------------------------------
// Composite fonts of font files given as streams

namespace {

const char* const kStreamToUnicodeHead =
    "%!PS-Adobe-3.0 Resource-CMap\n%%DocumentNeededResources: ProcSet (CIDInit)\n"
    "%%IncludeResource: ProcSet (CIDInit)\n%%BeginResource: CMap (Adobe-Identity-000)\n"
    "%%Title: (Adobe-Identity-000 Adobe Identity 0)\n%%EndComments\n"
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
    "/CIDSystemInfo 3 dict dup begin\n/Registry (Adobe) def\n/Ordering (Identity) def\n"
    "/Supplement 0 def\nend def\n/CMapName /Adobe-Identity-000 def\n/CMapVersion 1.000 def\n"
    "/CMapType 2 def\n/WMode 0 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
const char* const kStreamToUnicodeTail =
    "\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";

// The full name of the Windows Unicode records (name ID 4), for fonts whose
// name table has no Macintosh one.
std::u16string WindowsFullName(const TPDFTrueTypeParser& P) {
    const int32_t T = P.FindTable("name");
    if (T < 0 || !P.Data()) return {};
    const TPDFTTDirectoryEntry& E = P.TableDirectory()[size_t(T)];
    const std::string_view All(*P.Data());
    const uint64_t Start = uint64_t(E.offset) + P.TableOffset;
    if (Start >= All.size()) return {};
    const std::string_view Name = All.substr(size_t(Start), std::min<uint64_t>(E.length, All.size() - Start));
    const uint32_t Count = sfnt::U16(Name, 2), Strings = sfnt::U16(Name, 4);
    for (uint32_t I = 0; I < Count; ++I) {
        const uint64_t R = 6 + uint64_t(I) * 12;
        if (R + 12 > Name.size()) break;
        if (sfnt::U16(Name, R) != 3 || sfnt::U16(Name, R + 6) != 4) continue;
        const uint16_t Enc = sfnt::U16(Name, R + 2);
        if (Enc != 1 && Enc != 10 && Enc != 0) continue;
        const uint64_t Len = sfnt::U16(Name, R + 8), Off = uint64_t(Strings) + sfnt::U16(Name, R + 10);
        if (Off + Len > Name.size()) continue;
        std::u16string Out;
        for (uint64_t K = 0; K + 1 < Len; K += 2) Out.push_back(char16_t(sfnt::U16(Name, Off + K)));
        if (!Out.empty()) return Out;
    }
    return {};
}

}  // namespace

bool TPDFFont::NewFontFromStream(TStream& Source, bool CFF) {
    std::string Data = ReadWholeStream(Source);
    auto Shared = std::make_shared<const std::string>(std::move(Data));
    TPDFTrueTypeParser P;
    P.LoadFromBuffer(Shared);
    // Bytes that hold no font face would be embedded as a program no viewer
    // can use: refused like a font without CFF outlines.
    if (P.TableDirectory().empty() || P.GlyphCount() <= 0) return false;
    if (CFF && P.GetCFFDataPosition() == 0) return false;

    P.ReadNameTable();
    std::u16string Name = P.FontName();
    if (Name.empty()) Name = WindowsFullName(P);
    FFontName = WideToAnsi(Name);
    if (FFontName.empty()) FFontName = "Font";

    // Character to glyph through the font's Unicode cmap: the Unicode
    // platform's BMP subtable, else the Windows one, else the BMP part of
    // the Windows full-repertoire subtable. Fonts made on Windows often
    // carry only (3,1): without it every character would be written as its
    // own value instead of a glyph index.
    const int32_t GlyphCount = P.GlyphCount();
    int32_t Sub = P.Findcmap(0, 3);
    if (Sub < 0) Sub = P.Findcmap(3, 1);
    if (Sub < 0) Sub = P.Findcmap(3, 10);
    std::vector<TBFRangeLine> Lines;
    {
        auto CMap = std::make_unique<TKorbexPDFLibraryCMap>();
        CMap->AddCodespaceRange(0, uint32_t(GlyphCount - 1), 2);
        if (Sub >= 0) {
            const TPDFTTEncodingRecord& Rec = P.Getcmap(Sub);
            Lines.reserve(Rec.ByCode.size());
            for (const auto& [Code, Glyph] : Rec.ByCode) {
                CMap->AddMapping(2, Code, {uint8_t(Glyph >> 8), uint8_t(Glyph)});
                Lines.push_back({Glyph, Glyph, Code});
            }
        }
        FEncodingCMap = std::move(CMap);
    }
    std::sort(Lines.begin(), Lines.end(), [](const TBFRangeLine& A, const TBFRangeLine& B) {
        return A.First != B.First ? A.First < B.First : A.Value < B.Value;
    });
    const std::string ToUnicodeText = kStreamToUnicodeHead + BuildBFRangeBlocks(Lines) + kStreamToUnicodeTail;

    FirstChar = 0;
    LastChar = GlyphCount - 1;
    Widths.assign(size_t(GlyphCount) + 1, 0);
    std::string WText = "[ 0 [";
    WText.reserve(size_t(GlyphCount) * 5 + 16);
    for (int32_t G = 0; G < GlyphCount; ++G) {
        Widths[size_t(G)] = P.GetWidth(G);
        WText += ' ';
        WText += IntToStrA(Widths[size_t(G)]);
    }
    WText += " ]]";

    // The box in glyph space (thousandths of an em), like the ascent and
    // descent beside it.
    platform::OUTLINETEXTMETRICW M;
    P.ReadMetrics(M);
    const double Scale = 1000.0 / double(P.ScalingUnitsPerEm());
    auto Scaled = [Scale](int32_t V) { return int32_t(std::lround(V * Scale)); };
    FBound = {Scaled(M.otmrcFontBox.left), Scaled(M.otmrcFontBox.top),
              Scaled(M.otmrcFontBox.right), Scaled(M.otmrcFontBox.bottom)};
    FAscent = M.otmAscent;
    FDescent = -std::abs(M.otmDescent);
    FAscentTM = FDescentTM = FInternalLeading = FExternalLeading = FHeight = FAveCharWidth = 0;

    auto* ToUni = FStructure->NewStream(ToUnicodeText, false);
    ToUni->FDictionary->Add("Type", FStructure->NewCommonName("CMap"));
    ToUni->FDictionary->Add("CMapName", FStructure->NewName("Adobe-Identity-000"));
    ToUni->FDictionary->Add("CIDSystemInfo", FStructure->Decode(kIdentityCIDSystemInfo));
    ToUni->FDictionary->Add("WMode", FStructure->NewNumeric(0));
    TPDFIndRef* ToUniRef = Register(ToUni);

    std::string Program = CFF ? P.GetCFFData() : *Shared;
    const size_t Length1 = Program.size();
    auto* ProgramStream = FStructure->NewStream(std::move(Program), true);
    if (CFF)
        ProgramStream->FDictionary->Add("Subtype", FStructure->NewCommonName("CIDFontType0C"));
    else
        ProgramStream->FDictionary->Add("Length1", FStructure->NewNumeric(double(Length1)));
    TPDFIndRef* ProgramRef = Register(ProgramStream);
    FIsEmbedded = true;

    auto* Desc = FStructure->NewDictionary();
    Desc->Add("Type", FStructure->NewCommonName("FontDescriptor"));
    Desc->Add("FontName", FStructure->NewName(FFontName));
    Desc->Add("FontBBox", FStructure->NewIntArray({FBound.Left, FBound.Bottom, FBound.Right, FBound.Top}));
    Desc->Add("Flags", FStructure->NewNumeric(32));
    Desc->Add("MissingWidth", FStructure->NewNumeric(750));
    Desc->Add("StemV", FStructure->NewNumeric(0));
    Desc->Add("ItalicAngle", FStructure->NewNumeric(0));
    Desc->Add("CapHeight", FStructure->NewNumeric(0));
    Desc->Add("Ascent", FStructure->NewNumeric(FAscent));
    Desc->Add("Descent", FStructure->NewNumeric(FDescent));
    Desc->Add("MaxWidth", FStructure->NewNumeric(0));
    Desc->Add("AvgWidth", FStructure->NewNumeric(0));
    Desc->Add(CFF ? "FontFile3" : "FontFile2", ProgramRef);
    TPDFIndRef* DescRef = Register(Desc);

    auto* Descendant = FStructure->NewDictionary();
    Descendant->Add("Type", FStructure->NewCommonName("Font"));
    Descendant->Add("Subtype", FStructure->NewCommonName(CFF ? "CIDFontType0" : "CIDFontType2"));
    Descendant->Add("BaseFont", FStructure->NewName(FFontName));
    Descendant->Add("CIDSystemInfo", FStructure->Decode(kIdentityCIDSystemInfo));
    Descendant->Add("DW", FStructure->NewNumeric(1000));
    Descendant->Add("W", FStructure->Decode(WText));
    Descendant->Add("FontDescriptor", DescRef);
    TPDFIndRef* DescendantRef = Register(Descendant);

    FFontDict = FStructure->NewDictionary();
    FFontDict->Add("Type", FStructure->NewCommonName("Font"));
    FFontDict->Add("Subtype", FStructure->NewCommonName("Type0"));
    FFontDict->Add("Encoding", FStructure->NewCommonName("Identity-H"));
    FFontDict->Add("BaseFont", FStructure->NewName(FFontName));
    FFontDict->Add("ToUnicode", ToUniRef);
    FFontDict->Add("DescendantFonts", FStructure->NewArray({DescendantRef}));
    FIndRef = Register(FFontDict);
    return true;
}

bool TPDFFont::NewTrueTypeFontFromStream(TStream& Source) { return NewFontFromStream(Source, false); }

bool TPDFFont::NewOpenTypeFont(TStream& Source) { return NewFontFromStream(Source, true); }

bool FontFileHasCFF(TStream& Stream) {
    TPDFTrueTypeParser P;
    P.LoadTablesFromBuffer(std::make_shared<const std::string>(ReadWholeStream(Stream)));
    return P.GetCFFDataPosition() > 0;
}

}  // namespace velmo
