// The analysis of one font dictionary of an existing document into one entry
// of the collection: its kind, the glyph name of each one-byte code, widths,
// metrics, Unicode mapping, the CID machinery of composite fonts and the
// rasterizer that draws it (an embedded program, an installed face standing
// in for it, or the built-in Dingbats font).
#include <array>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/CMap.h"
#include "core/FontConst.h"
#include "core/Glyphs.h"
#include "core/Structure.h"
#include "fonts/FontCollection.h"
#include "fonts/FontSubstitution.h"
#include "fonts/PlatformOutlines.h"
#include "fonts/TrueTypeRasterizer.h"
#include "fonts/Type1Decoder.h"
#include "fonts/Type3Rasterizer.h"
#include "core/ScopeGuard.h"

namespace velmo {

namespace {

// Ascent and descent (thousandths) of the standard fonts, by row.
constexpr int32_t kStandardAscent[15] = {0,   629, 626, 626, 629, 718, 718, 718,
                                         718, 683, 676, 683, 699, 699, 699};
constexpr int32_t kStandardDescent[15] = {0,    -157, -142, -142, -157, -207, -207, -207,
                                          -207, -217, -205, -205, -205, -205, -205};

// Rounded to the nearest integer, halves to even; values past the 32-bit
// range are clamped and NaN counts as 0.
int32_t RoundHalfEven(double V) {
    if (!std::isfinite(V)) return V > 0 ? INT32_MAX : (V < 0 ? INT32_MIN : 0);
    return int32_t(std::clamp(std::nearbyint(V), -2147483648.0, 2147483647.0));
}

bool NumberOf(TPDFObject* O, double& V) {
    auto* N = ObjAs<TPDFNumeric>(O);
    if (N == nullptr || !std::isfinite(N->AsDouble())) return false;
    V = N->AsDouble();
    return true;
}

// Whether Name is one of the encodings a simple font's /Encoding or
// /BaseEncoding may name. Any other name ("/NULL", say) names nothing, and
// the font's own encoding stands as if the entry were missing.
bool IsEncodingName(std::string_view Name) {
    return Name == "StandardEncoding" || Name == "MacRomanEncoding" ||
           Name == "WinAnsiEncoding" || Name == "PDFDocEncoding" || Name == "MacExpertEncoding";
}

TPDFEncodingVector EncodingByName(std::string_view Name) {
    if (Name == "MacRomanEncoding") return peMacRoman;
    if (Name == "WinAnsiEncoding") return peWinAnsi;
    if (Name == "PDFDocEncoding") return pePDFDoc;
    if (Name == "MacExpertEncoding") return peMacExpertEncoding;
    return peStandard;
}

// A name "U+" and four hexadecimal digits, as the Symbol font's own
// encoding names its glyphs: Value is those digits' value.
bool UnicodeValueName(std::string_view Name, uint32_t& Value) {
    if (Name.size() != 6 || Name[0] != 'U' || Name[1] != '+') return false;
    const auto R = std::from_chars(Name.data() + 2, Name.data() + 6, Value, 16);
    return R.ec == std::errc() && R.ptr == Name.data() + 6;
}

// Symbol's built-in encoding names its glyphs by Unicode value ("U+03B1"),
// which the metrics by glyph name do not know: such codes take the width of
// the Symbol glyph of that value.
void SymbolWidthsByUnicodeName(const TPDFCharsetNames& Names, std::array<double, 256>& Widths) {
    static const auto* ByUnicode = [] {
        auto* M = new std::unordered_map<uint16_t, int16_t>();
        for (const TSymbolGlyph& G : SymbolEncodingTable) M->emplace(G.Unicode, G.Width);
        return M;
    }();
    for (size_t I = 0; I < Names.size(); ++I) {
        uint32_t U = 0;
        if (!UnicodeValueName(Names[I], U)) continue;
        if (const auto It = ByUnicode->find(uint16_t(U)); It != ByUnicode->end())
            Widths[I] = It->second;
    }
}

// A name "C" and one or two hexadecimal digits, as fonts name their codes:
// Value is the digits read in hexadecimal, Letter whether one is A to F.
bool HexCodeName(std::string_view Name, uint32_t& Value, bool& Letter) {
    if (Name.size() < 2 || Name.size() > 3 || Name[0] != 'C') return false;
    Value = 0;
    Letter = false;
    for (const char C : Name.substr(1)) {
        const char L = char(C | 0x20);
        if (C >= '0' && C <= '9') {
            Value = Value << 4 | uint32_t(C - '0');
        } else if (L >= 'a' && L <= 'f') {
            Value = Value << 4 | uint32_t(L - 'a' + 10);
            Letter = true;
        } else {
            return false;
        }
    }
    return true;
}

// The text of each code by its glyph name. The Symbol font's own names
// ("U+03B1") give their value. A name "C" and digits is a code written in
// decimal ("C65" the letter A), unless a name of that form in the same
// font holds a letter A to F ("C6F"): the font writes its codes in
// hexadecimal, and "C50" is then the letter P, not the digit 2.
std::array<std::u16string, 256> CodeTexts(const TPDFCharsetNames& Names) {
    std::array<std::u16string, 256> Texts = GlyphNamesToUnicode(Names);
    bool Hex = false;
    for (const std::string& N : Names) {
        uint32_t V;
        bool Letter;
        if (HexCodeName(N, V, Letter) && Letter) {
            Hex = true;
            break;
        }
    }
    for (size_t I = 0; I < Names.size(); ++I) {
        uint32_t V = 0;
        bool Letter;
        if ((UnicodeValueName(Names[I], V) || (Hex && HexCodeName(Names[I], V, Letter))) &&
            V != 0)
            Texts[I] = std::u16string(1, char16_t(V));
    }
    return Texts;
}

// What a composite font's codes stand for where its ToUnicode map says
// nothing: under a predefined Unicode CMap the codes themselves, and the
// CID-to-Unicode table of the character collection its CIDSystemInfo
// names, else of the one its predefined CMap belongs to.
void ChooseCollectionText(TPDFFontCollectionData& E, TPDFCMapResources& CMaps) {
    const std::string& Enc = E.CIDEncoding;
    const bool Predefined = PredefinedCMapIndex(Enc) > 0;
    if (Predefined && Enc.compare(0, 3, "Uni") == 0) {
        if (Enc.find("UCS2") != std::string::npos || Enc.find("UTF16") != std::string::npos)
            E.UnicodeCodes = TPDFFontCollectionData::ucUTF16;
        else if (Enc.find("UTF8") != std::string::npos)
            E.UnicodeCodes = TPDFFontCollectionData::ucUTF8;
        else if (Enc.find("UTF32") != std::string::npos)
            E.UnicodeCodes = TPDFFontCollectionData::ucUTF32;
    }
    static constexpr struct {
        std::string_view Collection;
        int CodePage;
    } kCollections[] = {
        {"Adobe-Japan1-", 932}, {"Adobe-GB1-", 936}, {"Adobe-Korea1-", 949}, {"Adobe-CNS1-", 950}};
    int CodePage = 0;
    for (const auto& C : kCollections)
        if (E.CIDSystemInfo.compare(0, C.Collection.size(), C.Collection) == 0)
            CodePage = C.CodePage;
    try {
        if (CodePage != 0)
            E.CIDToUnicode = GetCIDToUnicodeTable(CodePage);
        else if (Predefined)
            E.CIDToUnicode = SelectCIDToUnicodeTable(CMaps, Enc, E.CIDSystemInfo).Table;
    } catch (const std::exception&) {
        E.CIDToUnicode = nullptr;
    }
}

// A ToUnicode map as the text reads it: where its entries overlap, the one
// listed last holds the code, since writers correct a broad range by later
// entries; and the codes it leaves out go to the UCS2 CMap of an Adobe
// collection that it uses.
void ReadToUnicodeMap(TPDFFontCollectionData& E, const std::string& Name, std::string_view Text) {
    E.ToUnicodeMap = ParseCMapString(Name, Text);
    E.ToUnicodeMap->SetLaterRangesWin();
    static constexpr struct {
        std::string_view Parent;
        int CodePage;
    } kParents[] = {{"Adobe-Japan1-UCS2", 932},
                    {"Adobe-GB1-UCS2", 936},
                    {"Adobe-Korea1-UCS2", 949},
                    {"Adobe-CNS1-UCS2", 950}};
    for (const auto& P : kParents) {
        if (E.ToUnicodeMap->UseCMapName() != P.Parent) continue;
        try {
            E.ToUnicodeParent = GetCIDToUnicodeTable(P.CodePage);
        } catch (const std::exception&) {
            E.ToUnicodeParent = nullptr;
        }
    }
}

}  // namespace

TPDFProgramFormat SniffFontProgram(std::string_view Data) {
    auto Starts = [&](std::string_view P) { return Data.substr(0, P.size()) == P; };
    if (Starts(std::string_view("\0\1\0\0", 4)) || Starts("true") || Starts("ttcf"))
        return TPDFProgramFormat::TrueType;
    if (Starts("OTTO")) return TPDFProgramFormat::OpenTypeCFF;
    if (Starts("%!") || Starts("\x80\x01") ||
        Data.substr(0, 100).find("!PS-AdobeFont") != std::string_view::npos)
        return TPDFProgramFormat::Type1;
    // A CFF header: major version 1, minor version, header size, offset size
    // 1 to 4.
    if (Data.size() >= 4 && Data[0] == 1 && uint8_t(Data[2]) >= 4 && Data[3] >= 1 && Data[3] <= 4)
        return TPDFProgramFormat::CFF;
    return TPDFProgramFormat::Unknown;
}

namespace {

// The working state of one analysis.
struct TAnalysis {
    TPDFFontCollection& C;
    std::string BaseFont = "Arial";
    std::string EncName;
    TPDFEncodingVector BaseEncoding = peStandard;
    TPDFArray* Differences = nullptr;
    TPDFArray* SymbolicDifferences = nullptr;  // kept for the Unicode step
    TPDFCharsetNames CharSet;
    std::array<double, 256> Widths{};
    double MissingWidth = 0;
    int32_t Flags = 0;
    double Ascent = 0, Descent = 0, CapHeight = 0;
    double Left = 0, Bottom = 0, Right = 0, Top = 0;
    int32_t FirstChar = 0, LastChar = 0;
    int32_t StandardFont = 0;
    std::unique_ptr<TPDFFontRasterizer> Rasterizer;
    bool Embedded = false, Subsetted = false, EncodingBuiltIn = false, AdobeGIDType0 = false;
    bool SymbolicTrueType = false;
    // The program is an OpenType font with CFF outlines.
    bool OpenTypeCFFProgram = false;
    TPDFFontCollectionData::TProgram Program = TPDFFontCollectionData::fpNone;
    // Composite state.
    int32_t CMapId = -1;
    // The writing mode of an embedded CMap: 0, 1, or -1 for a named one.
    int32_t WMode = -1;
    int32_t DW = 1000, DW2v = 880, DW2w1 = -1000;
    std::string CIDEnc, CSI, Panose;
    const TVPLWordPairList* CIDTable = nullptr;  // shared table, not owned
    std::unique_ptr<TVPLWordPairList> OwnCIDTable;
    std::unique_ptr<TPDFCIDWidths> CIDWidths;
    std::string SubType;
    TPDFDictionary* FD = nullptr;

    explicit TAnalysis(TPDFFontCollection& AC) : C(AC) {
        GetEncodingGlyphNames(peStandard, CharSet);
    }

    TPDFObject* Resolve(TPDFObject* O) const { return C.FindObject(O); }
    TPDFObject* Value(TPDFDictionary* D, std::string_view Key) const {
        return D ? Resolve(D->FindValueByKeyName(Key, false)) : nullptr;
    }

    // A stream's decoded data, with the decryption hooks around it when it
    // was reached through a reference.
    std::string ReadStream(TPDFStream* S, TPDFIndRef* Ref, bool WithLookup = false) const {
        if (Ref && C.FOnDecrypt) C.FOnDecrypt(S, Ref);
        std::string Data;
        {
            TOnUnwind reencrypt([&] {
                if (Ref && C.FOnEncrypt) C.FOnEncrypt(S, Ref);
            });
            Data = WithLookup && C.FOnFindObject ? S->GetDecodedStreamWithLookup(C.FOnFindObject)
                                                 : S->GetDecodedStream();
        }
        if (Ref && C.FOnEncrypt) C.FOnEncrypt(S, Ref);
        return Data;
    }

    // Item I of an array as a number, through a reference when it is one:
    // every width and metric array of a font is read through here, so that
    // /Widths, /W (and the lists inside it), /DW2 and the boxes take their
    // numbers alike wherever a writer put them in objects of their own.
    bool ItemNumber(TPDFArray* A, int32_t I, double& V) const {
        return NumberOf(Resolve(A->GetItem(I)), V);
    }

    // Bounds from an array of exactly four items; non-numbers keep theirs.
    void ReadBounds(TPDFObject* O) {
        auto* A = ObjAs<TPDFArray>(O);
        if (A == nullptr || A->GetCount() != 4) return;
        double* Into[4] = {&Left, &Bottom, &Right, &Top};
        for (int32_t I = 0; I < 4; ++I) {
            double V;
            if (ItemNumber(A, I, V)) *Into[I] = V;
        }
    }

    // A metric of the descriptor: rounded, or in thousandths when it lies
    // between -1 and 1.
    bool Metric(std::string_view Key, double& Out) const {
        double V;
        if (!NumberOf(Value(FD, Key), V)) return false;
        const int32_t R = RoundHalfEven(V);
        Out = (R >= -1 && R <= 1) ? V * 1000 : R;
        return true;
    }

    void ReadDescriptorMetrics(bool CapHeightCorrection) {
        Metric("Ascent", Ascent);
        Metric("Descent", Descent);
        if (CapHeightCorrection) Metric("CapHeight", CapHeight);
        ReadBounds(Value(FD, "FontBBox"));
        if (CapHeightCorrection && (Ascent < Descent || (Ascent == 0 && Descent == 0))) {
            Ascent = CapHeight - Ascent;
            Descent = -Descent;
        }
        double F;
        if (NumberOf(Value(FD, "Flags"), F)) Flags = RoundHalfEven(F);
    }

    // A Type 1 or CFF program through the collection's loader; null (the
    // font then gets an installed face) when it has none or it fails.
    // The loader takes the bytes: a caller that needs them no more moves
    // them in, so a large program is not copied.
    std::unique_ptr<TPDFFontRasterizer> LoadProgram(TPDFProgramKind Kind, std::string Data,
                                                    TPDFDictionary* StreamDict,
                                                    TPDFCharsetNames& Encoding) const {
        const TPDFProgramLoader& Load = C.FProgramLoader;
        if (!Load || Data.empty()) return nullptr;
        Encoding = CharSet;
        return Load(Kind, std::move(Data), StreamDict, C.FOnFindObject, Encoding);
    }

    // Symbol (row 13) and ZapfDingbats (row 14) without an encoding of the
    // document's take their own built-in encodings, the glyph names of the
    // font; differences still apply on top.
    void UseSymbolicBuiltInEncoding(int Row) {
        if (!EncName.empty()) return;
        if (Row == 14) GetDingbatsEncodingNames(CharSet);
        if (Row == 13) {
            BaseEncoding = peSymbol;
            GetEncodingUnicodeNames(peSymbol, CharSet);
        }
    }

    // The installed face named by the font's BaseFont and flags, through a
    // TrueType rasterizer; a CFF-flavoured face goes to the CFF decoder.
    void SubstituteSystemFont() {
        auto T = std::make_unique<TPDFTrueTypeRasterizer2>();
        const int Row = StandardFontRow(StandardFontKey(BaseFont));
        T->IsZapfDingbats = Row == 14;
        if (T->IsZapfDingbats) {
            // The installed "Symbol" face holds none of these glyphs: the
            // built-in Dingbats program draws them, as for the standard font.
            T->Parser().LoadFromString(GetDingbatsFontData());
            UseSymbolicBuiltInEncoding(Row);
            if (Differences) {
                ApplyDifferences(CharSet, Differences);
                Differences = nullptr;
            }
            T->GetWidths(CharSet, Widths);
            Rasterizer = std::move(T);
            return;
        }
        UseSymbolicBuiltInEncoding(Row);
        platform::TPlatformFont Font;
        if (StandardFontFace(BaseFont, Font, C.FFontFamilies)) {
            T->SetFont(std::make_unique<TPDFPlatformInstalledFont>(Font));
            T->LoadFromFont();
            // The URW faces are CFF-flavoured; when the CFF decoder cannot
            // take one, the installed face matched by name serves instead.
            std::unique_ptr<TPDFFontRasterizer> D;
            if (T->HasCFFTable() && T->FontData()) {
                TPDFCharsetNames Unused;
                try {
                    D = LoadProgram(TPDFProgramKind::CFF, *T->FontData(), nullptr, Unused);
                } catch (const std::exception&) {
                    D.reset();
                }
            }
            if (D) {
                // Advance widths still come from the face where the font
                // gives none.
                if (Differences) {
                    ApplyDifferences(CharSet, Differences);
                    Differences = nullptr;
                }
                T->GetWidths(CharSet, Widths);
                Rasterizer = std::move(D);
                return;
            }
            T = std::make_unique<TPDFTrueTypeRasterizer2>();
            Font = platform::TPlatformFont();
        }
        MatchSystemFont(Font, BaseFont, Flags, C.FFontFamilies);
        T->SetFont(std::make_unique<TPDFPlatformInstalledFont>(Font));
        T->LoadFromFont();
        if (T->HasCFFTable() && T->FontData()) {
            TPDFCharsetNames Unused;
            if (auto D = LoadProgram(TPDFProgramKind::CFF, *T->FontData(), nullptr, Unused)) {
                Rasterizer = std::move(D);
                return;
            }
        }
        if (Differences) {
            ApplyDifferences(CharSet, Differences);
            Differences = nullptr;
        }
        T->GetWidths(CharSet, Widths);
        Rasterizer = std::move(T);
    }

    void AnalyseTrueType(TPDFDictionary* D) {
        (void)D;
        if (FD == nullptr) return;
        ReadDescriptorMetrics(true);
        std::string Data;
        // The program is read as what its bytes are, whatever the key: a
        // font that names none under FontFile2 may still carry one under
        // another key.
        TPDFObject* FF = nullptr;
        TPDFStream* S = nullptr;
        bool TrueTypeKey = false;
        for (const char* Key : {"FontFile2", "FontFile3", "FontFile"}) {
            FF = FD->FindValueByKeyName(Key, false);
            TrueTypeKey = Key[8] == '2';
            if ((S = ObjAs<TPDFStream>(Resolve(FF))) != nullptr) break;
        }
        if (S && C.FInstallFonts) {
            Data = ReadStream(S, ObjAs<TPDFIndRef>(FF), true);
            Embedded = true;
        }
        // The program's bytes move into the rasterizer that reads them.
        const bool NoProgram = Data.empty();
        if (!Data.empty() && C.FInstallFonts) {
            const TPDFProgramFormat Format = SniffFontProgram(Data);
            if (Format == TPDFProgramFormat::Type1) {
                TPDFCharsetNames Own;
                Program = TPDFFontCollectionData::fpType1;
                // A Type 1 font stream's three lengths, when the program
                // came under a Type 1 key.
                TPDFDictionary* Lengths = TrueTypeKey ? nullptr : S->FDictionary;
                Rasterizer = LoadProgram(TPDFProgramKind::Type1, std::move(Data), Lengths, Own);
                if (Rasterizer && (EncName.empty() || (Flags & 4) != 0)) CharSet = Own;
            } else if (Format == TPDFProgramFormat::CFF) {
                TPDFCharsetNames Unused;
                Program = TPDFFontCollectionData::fpCFF;
                Rasterizer = LoadProgram(TPDFProgramKind::CFF, std::move(Data), nullptr, Unused);
            } else {
                UseTrueTypeProgram(std::move(Data));
            }
            // A CID-keyed TrueType font maps its CIDs to glyph indexes
            // itself, whatever outlines its program holds.
            if (auto* P = dynamic_cast<TPDFType1Decoder*>(Rasterizer.get());
                P && SubType == "CIDFontType2")
                P->FGlyphIdsAreIndexes = true;
        }
        if (NoProgram) CompositeNonEmbeddedTrueType();
    }

    // A TrueType program (or an OpenType font with CFF outlines, which goes
    // to the CFF decoder).
    void UseTrueTypeProgram(std::string Data) {
        auto T = std::make_unique<TPDFTrueTypeRasterizer2>();
        T->Parser().LoadFromString(std::move(Data));
        Program = TPDFFontCollectionData::fpTrueType;
        if (T->Parser().GetCFFDataPosition() < 1) {
            // A program that cannot be read is dropped, as a Type 1 program
            // whose private part does not decode is: the font is drawn with
            // the substitute face its name and flags choose, at its widths.
            if (!T->Parser().HasUsableEm()) return;
            T->SetFlags(Flags);
            if (T->Symbolic()) {
                SymbolicTrueType = true;
                for (int I = 0; I < 256; ++I) CharSet[size_t(I)] = "CID:" + std::to_string(I);
                SymbolicDifferences = Differences;
                // The names of the differences are kept only for text
                // extraction; drawing goes by code.
                if (!C.FUsingTextFunnel) Differences = nullptr;
            }
            Rasterizer = std::move(T);
        } else {
            TPDFCharsetNames Unused;
            Program = TPDFFontCollectionData::fpCFF;
            const auto& Bytes = T->Parser().Data();
            Rasterizer = LoadProgram(TPDFProgramKind::CFF, Bytes ? *Bytes : std::string(), nullptr,
                                     Unused);
        }
    }

    void AnalyseType1(TPDFDictionary* D) {
        if (FD != nullptr) {
            ReadDescriptorMetrics(false);
            for (const char* Key : {"FontFile", "FontFile3", "FontFile2"}) {
                // The TrueType key counts only for a font that names no
                // program under the others.
                const bool TrueTypeKey = Key[8] == '2';
                if (TrueTypeKey && Embedded) break;
                TPDFObject* FF = FD->FindValueByKeyName(Key, false);
                auto* S = ObjAs<TPDFStream>(Resolve(FF));
                if (S == nullptr) continue;
                Embedded = true;
                Program = Key[8] == '3' ? TPDFFontCollectionData::fpCFF
                          : TrueTypeKey ? TPDFFontCollectionData::fpTrueType
                                        : TPDFFontCollectionData::fpType1;
                if (!C.FInstallFonts) continue;
                std::string Data = ReadStream(S, ObjAs<TPDFIndRef>(FF), TrueTypeKey);
                // The program is read as what its bytes are, whatever the
                // key and the stream's Subtype say: a TrueType program goes
                // to the TrueType rasterizer.
                TPDFProgramKind Kind =
                    Key[8] == '3' ? TPDFProgramKind::CFF : TPDFProgramKind::Type1;
                switch (SniffFontProgram(Data)) {
                    case TPDFProgramFormat::TrueType:
                        UseTrueTypeProgram(std::move(Data));
                        continue;
                    case TPDFProgramFormat::Type1:
                        Kind = TPDFProgramKind::Type1;
                        break;
                    case TPDFProgramFormat::OpenTypeCFF:
                        OpenTypeCFFProgram = true;
                        Kind = TPDFProgramKind::CFF;
                        break;
                    case TPDFProgramFormat::CFF:
                        Kind = TPDFProgramKind::CFF;
                        break;
                    case TPDFProgramFormat::Unknown:
                        if (TrueTypeKey) {
                            UseTrueTypeProgram(std::move(Data));
                            continue;
                        }
                        break;
                }
                Program = Kind == TPDFProgramKind::CFF ? TPDFFontCollectionData::fpCFF
                                                       : TPDFFontCollectionData::fpType1;
                TPDFCharsetNames Own;
                auto P = LoadProgram(Kind, std::move(Data), TrueTypeKey ? nullptr : S->FDictionary,
                                     Own);
                if (!P) continue;
                if (EncName.empty()) CharSet = Own;
                // A Type 1 program under a CID font: CIDs are its glyph
                // indexes, as other readers count them.
                if (auto* D = dynamic_cast<TPDFType1Decoder*>(P.get());
                    D && Kind == TPDFProgramKind::Type1 && IsCID())
                    D->FGlyphIdsAreIndexes = true;
                Rasterizer = std::move(P);
            }
            if (!Rasterizer) CompositeNonEmbeddedType1();
            return;
        }
        (void)D;
        // A standard font: the row of its name.
        std::string N = BaseFont;
        if (N.ends_with("MT")) N.resize(N.size() - 2);
        if (const size_t P = N.find("MT-"); P != std::string::npos) N.erase(P, 3);
        StandardFont = StandardFontRow(N);
        if (StandardFont >= 1 && StandardFont <= 14) {
            Ascent = kStandardAscent[StandardFont];
            Descent = kStandardDescent[StandardFont];
        }
        if (StandardFont == 13) {
            BaseEncoding = peSymbol;
            GetEncodingUnicodeNames(peSymbol, CharSet);
        }
        if (StandardFont == 14) UseSymbolicBuiltInEncoding(StandardFont);
        if (!C.FInstallFonts || StandardFont == 0) return;
        platform::TPlatformFont Face;
        if (StandardFontFace(BaseFont, Face, C.FFontFamilies)) {
            // The URW face of the standard font, by its name.
            BaseFont = StandardFontName(StandardFont);
            SubstituteSystemFont();
            return;
        }
        auto T = std::make_unique<TPDFTrueTypeRasterizer2>();
        if (StandardFont == 14) {
            BaseFont = "KRBDingbats";
            T->IsZapfDingbats = true;
            T->Parser().LoadFromString(GetDingbatsFontData());
        } else {
            BaseFont = StandardFontName(StandardFont);
            platform::TPlatformFont Font;
            MatchSystemFont(Font, BaseFont, Flags, C.FFontFamilies);
            T->SetFont(std::make_unique<TPDFPlatformInstalledFont>(Font));
            T->LoadFromFont();
        }
        Rasterizer = std::move(T);
    }

    // ---- Composite steps ----------------------------------------------------

    void ReadCIDData(TPDFDictionary* D, TPDFDictionary* Parent) {
        if (auto* Info = ObjAs<TPDFDictionary>(Value(D, "CIDSystemInfo"))) {
            auto Text = [&](std::string_view Key) -> std::string {
                TPDFObject* O = Value(Info, Key);
                if (auto* S = ObjAs<TPDFString>(O)) return S->FValue;
                return {};
            };
            CSI = Text("Registry") + "-" + Text("Ordering") + "-";
            double Sup;
            if (NumberOf(Value(Info, "Supplement"), Sup)) CSI += std::to_string(RoundHalfEven(Sup));
        }
        if (Parent != nullptr) {
            TPDFObject* E = Parent->FindValueByKeyName("Encoding", false);
            TPDFObject* Enc = Resolve(E);
            if (auto* N = ObjAs<TPDFName>(Enc)) {
                CIDEnc = N->FValue;
            } else if (auto* S = ObjAs<TPDFStream>(Enc)) {
                // An embedded CMap is the font's whatever its name: one
                // without /CMapName in its dictionary still maps the codes,
                // and another font's CMap of the same name does not stand
                // in for it.
                const std::string Text = ReadStream(S, ObjAs<TPDFIndRef>(E));
                std::string Name, Parent;
                if (auto* N = ObjAs<TPDFName>(Value(S->FDictionary, "CMapName"))) Name = N->FValue;
                if (auto* U = ObjAs<TPDFName>(Value(S->FDictionary, "UseCMap"))) Parent = U->FValue;
                CMapId = C.CMaps().AddEmbeddedCMap(Name, Text, Parent);
                CIDEnc = C.CMaps().CMapName(CMapId);
                EncodingBuiltIn = true;
                // Its writing mode is its own, never inherited, and not
                // told by its name: the dictionary's /WMode, else the one
                // its text defines.
                double Mode;
                const TKorbexPDFLibraryCMap* Parsed = C.CMaps().CMap(CMapId);
                WMode = NumberOf(Value(S->FDictionary, "WMode"), Mode)
                            ? (Mode == 1 ? 1 : 0)
                            : (Parsed && Parsed->WMode() == 1 ? 1 : 0);
            }
        }
        if (!CIDEnc.empty() && !EncodingBuiltIn) CMapId = C.CMaps().GetCMAP(CIDEnc);
        if (auto* Style = ObjAs<TPDFDictionary>(Value(FD, "Style")))
            if (auto* P = ObjAs<TPDFString>(Value(Style, "Panose"))) Panose = P->FValue;
        if (Parent != nullptr) {
            auto* Desc = ObjAs<TPDFArray>(Value(Parent, "DescendantFonts"));
            if (Desc && Desc->GetCount() == 1 && ObjAs<TPDFDictionary>(Resolve(Desc->GetItem(0)))) {
                DW = 1000;
                double V;
                if (NumberOf(Value(D, "DW"), V)) DW = RoundHalfEven(V);
            }
        }
    }

    bool IsCID() const { return SubType == "CIDFontType0" || SubType == "CIDFontType2"; }

    void SelectTable(int& Charset) {
        TCIDTableChoice Choice = SelectCIDToUnicodeTable(C.CMaps(), CIDEnc, CSI);
        if (EncodingBuiltIn) {
            // An embedded CMap stays the font's own (another font's CMap of
            // the same name is not it). Its name tells no character
            // collection: the predefined CMaps it uses do, else the font's
            // CIDSystemInfo, as for an identity CMap.
            TPDFCMapResources& Maps = C.CMaps();
            for (int P = Maps.UseCMap(CMapId), Depth = 0; Choice.CharSet == 0 && P >= 0 && Depth < 16;
                 P = Maps.UseCMap(P), ++Depth)
                Choice = SelectCIDToUnicodeTable(Maps, Maps.CMapName(P), CSI);
            if (Choice.CharSet == 0) Choice = SelectCIDToUnicodeTable(Maps, "Identity-H", CSI);
            Choice.CMapId = CMapId;
        }
        CMapId = Choice.CMapId;
        CIDTable = Choice.Table;
        Charset = Choice.CharSet;
    }

    void SetupCJK(int Charset, const std::string& Face) {
        auto R = std::make_unique<TPDFSimpleTrueTypeRasterizer>();
        SetupCJKSystemFont(R->Font(), BaseFont, Charset, Face, C.FFontFamilies);
        Rasterizer = std::move(R);
    }

    // The four CourierStd names to their installed Courier.
    void CourierRenames() {
        if (BaseFont == "CourierStd-Bold")
            BaseFont = "Courier,Bold";
        else if (BaseFont == "CourierStd-BoldOblique")
            BaseFont = "Courier,BoldItalic";
        else if (BaseFont == "CourierStd-Oblique")
            BaseFont = "Courier,Italic";
        else if (BaseFont == "CourierStd")
            BaseFont = "Courier";
    }

    void CompositeNonEmbeddedTrueType() {
        if (!IsCID() || CIDEnc.empty() || !C.FInstallFonts) return;
        int Charset = 0;
        SelectTable(Charset);
        const std::string Face = ChooseCJKFace(BaseFont, Panose, Flags, true, Charset);
        SetupCJK(Charset, Face);
        if (SubType == "CIDFontType2" && CSI == "Adobe-Identity-0") {
            AdobeGIDType0 = true;
            CourierRenames();
            std::string_view Bare = BaseFont;
            if (Bare.size() > 7 && Bare[6] == '+') Bare.remove_prefix(7);
            if (Bare.substr(0, 8) == "DFKaiShu") BaseFont = "DFKai-SB";
            SelectTable(Charset);
            SetupCJK(Charset, BaseFont);
        }
    }

    void CompositeNonEmbeddedType1() {
        if (!IsCID() || !C.FInstallFonts) return;
        int Charset = 0;
        if (!CIDEnc.empty()) {
            SelectTable(Charset);
            SetupCJK(Charset, ChooseCJKFace(BaseFont, Panose, Flags, false, Charset));
        }
        if (SubType == "CIDFontType0" && CSI == "Adobe-Identity-0") {
            AdobeGIDType0 = true;
            CourierRenames();
            SelectTable(Charset);
            SetupCJK(Charset, BaseFont);
        }
    }

    // W: ranges of CIDs and their widths, never one item per CID. Any item,
    // and any number of a list, may be a reference (followed one step, so a
    // list that refers back to the array is read as a list, never walked).
    void ParseW(TPDFArray* W) {
        CIDWidths = std::make_unique<TPDFCIDWidths>();
        CIDWidths->AddDefault(DW);
        if (W == nullptr) return;
        const int32_t Count = W->GetCount();
        int32_t I = 0;
        while (I < Count - 1) {
            double FirstV;
            if (!ItemNumber(W, I, FirstV)) break;
            // CIDs outside 0 … 65535 do not exist: ranges are cut to them.
            const int64_t First = RoundHalfEven(FirstV);
            TPDFObject* Next = Resolve(W->GetItem(I + 1));
            double LastV;
            if (NumberOf(Next, LastV)) {
                double WV;
                if (I + 2 >= Count || !ItemNumber(W, I + 2, WV)) break;
                const int64_t Lo = std::max<int64_t>(First, 0);
                const int64_t Last = std::min<int64_t>(RoundHalfEven(LastV), 65535);
                if (Lo <= 65535 && Last >= Lo)
                    CIDWidths->AddRange(uint32_t(Lo), uint32_t(Last), RoundHalfEven(WV));
                I += 3;
            } else if (auto* A = ObjAs<TPDFArray>(Next)) {
                const int32_t N = A->GetCount();
                const int32_t Skip = First < 0 ? int32_t(std::min<int64_t>(-First, N)) : 0;
                for (int32_t K = Skip; K < N && First + K <= 65535; ++K) {
                    double V;
                    if (ItemNumber(A, K, V))
                        CIDWidths->AddRange(uint32_t(First + K), uint32_t(First + K),
                                            RoundHalfEven(V));
                }
                I += 2;
            } else {
                // Neither a last CID nor a list of widths: the rest cannot
                // be read in step.
                break;
            }
        }
    }

    void ReadDW2(TPDFDictionary* D) {
        auto* A = ObjAs<TPDFArray>(Value(D, "DW2"));
        double V, W1;
        if (A && A->GetCount() == 2 && ItemNumber(A, 0, V) && ItemNumber(A, 1, W1)) {
            DW2v = RoundHalfEven(V);
            DW2w1 = RoundHalfEven(W1);
        }
    }

    void CIDWidthsAndTables(TPDFDictionary* D) {
        if (SubType == "CIDFontType2") {
            ParseW(ObjAs<TPDFArray>(Value(D, "W")));
            ReadDW2(D);
            TPDFObject* M = D->FindValueByKeyName("CIDToGIDMap", false);
            TPDFObject* MV = Resolve(M);
            if (auto* S = ObjAs<TPDFStream>(MV)) {
                ReadCIDToGIDMap(S, ObjAs<TPDFIndRef>(M));
            } else if (auto* N = ObjAs<TPDFName>(MV)) {
                if (CIDEnc.empty()) CIDEnc = N->FValue;
            }
        } else if (SubType == "CIDFontType0") {
            if (BaseFont.rfind("HeiseiKakuGo-W5", 0) == 0) {
                // The built-in table of this face holds no widths: every CID
                // takes DW.
                CIDWidths = std::make_unique<TPDFCIDWidths>();
                CIDWidths->AddDefault(DW);
            } else {
                ParseW(ObjAs<TPDFArray>(Value(D, "W")));
            }
            ReadDW2(D);
            // An OpenType program with CFF outlines takes its CIDs to glyph
            // indexes through the font's map stream, when it has one, as
            // a TrueType program would: neither the CIDs themselves nor the
            // charset of a CID-keyed table number its glyphs then.
            TPDFObject* M = D->FindValueByKeyName("CIDToGIDMap", false);
            auto* P = dynamic_cast<TPDFType1Decoder*>(Rasterizer.get());
            if (auto* S = ObjAs<TPDFStream>(Resolve(M)); S && P && OpenTypeCFFProgram) {
                ReadCIDToGIDMap(S, ObjAs<TPDFIndRef>(M));
                P->FGlyphIdsAreIndexes = true;
            }
        }
    }

    // CID k maps to the big-endian 16-bit value at bytes 2k and 2k + 1.
    void ReadCIDToGIDMap(TPDFStream* S, TPDFIndRef* Ref) {
        const std::string Data = ReadStream(S, Ref);
        auto Table = std::make_unique<TVPLWordPairList>();
        for (size_t K = 0; K + 1 < Data.size() && K / 2 <= 0xFFFF; K += 2)
            Table->Add(uint16_t(K / 2), uint16_t(uint8_t(Data[K]) << 8 | uint8_t(Data[K + 1])));
        Table->Sort();
        OwnCIDTable = std::move(Table);
    }

    // The entry of a simple font or of a descendant.
    std::unique_ptr<TPDFFontCollectionData> MakeEntry(int32_t ObjNum) {
        auto E = std::make_unique<TPDFFontCollectionData>();
        E->ObjNum = ObjNum;
        E->Widths = Widths;
        E->DW2_v = DW2v;
        E->DW2_w1 = DW2w1;
        E->FontName = BaseFont;
        E->Rasterizer = std::move(Rasterizer);
        E->Encoding = CharSet;
        E->CIDWidths = std::move(CIDWidths);
        E->Ascent = Ascent;
        E->Descent = Descent;
        E->Bound = {RoundHalfEven(Left), RoundHalfEven(Top), RoundHalfEven(Right),
                    RoundHalfEven(Bottom)};
        E->FirstChar = FirstChar;
        E->LastChar = LastChar;
        if (OwnCIDTable)
            E->SetOwnCIDToGIDMap(std::move(OwnCIDTable));
        else
            E->CIDToGIDMap = CIDTable;
        E->EncodingBuiltIn = EncodingBuiltIn;
        E->AdobeGIDType0 = AdobeGIDType0;
        E->GIDToCIDMap = CMapId;
        E->CIDEncoding = CIDEnc;
        E->WMode = WMode;
        E->CIDSystemInfo = CSI;
        E->Panose = Panose;
        E->Embedded = Embedded;
        E->Subsetted = Subsetted;
        E->SubType = SubType;
        E->Enc = BaseEncoding;
        E->Program = Program;
        if (SymbolicTrueType && SymbolicDifferences) {
            E->DifferenceNames = std::make_unique<TPDFCharsetNames>();
            ApplyDifferences(*E->DifferenceNames, SymbolicDifferences);
        }
        return E;
    }
};

}  // namespace

void TPDFFontCollection::AnalyseFont(TPDFObject* RefOrDict, TPDFDictionary* ParentDict) {
    const size_t Before = FFontData.size();
    const int32_t ObjNum = [&] {
        const TPDFIndRef* Ref = ObjAs<TPDFIndRef>(RefOrDict);
        return Ref ? Ref->ObjNum : 0;
    }();
    try {
        AnalyseFontEntry(RefOrDict, ParentDict);
    } catch (const std::exception& Error) {
        // A filter or a program loader failed: the font is drawn with the
        // installed face its name suggests, and still gets exactly one
        // entry.
        FFontData.resize(std::max(Before, FMapped));
        FAnalysisErrors.push_back({ObjNum, Error.what()});
        std::string Name = "Arial";
        if (auto* D = ObjAs<TPDFDictionary>(FindObject(RefOrDict)))
            if (auto* N = ObjAs<TPDFName>(FindObject(D->FindValueByKeyName("BaseFont", false))))
                Name = N->FValue;
        auto E = std::make_unique<TPDFFontCollectionData>();
        E->ObjNum = ObjNum;
        E->FontName = Name;
        if (FInstallFonts) {
            try {
                TAnalysis A(*this);
                A.BaseFont = Name;
                A.SubstituteSystemFont();
                E->Rasterizer = std::move(A.Rasterizer);
                E->Widths = A.Widths;
            } catch (const std::exception&) {
                E->Rasterizer.reset();
            }
        }
        E->DisplayCSW = CodeTexts(E->Encoding);
        AddFontData(std::move(E));
    }
    if (FFontData.size() == Before) {
        auto E = std::make_unique<TPDFFontCollectionData>();
        E->ObjNum = ObjNum;
        E->FontName = "Arial";
        E->DisplayCSW = CodeTexts(E->Encoding);
        AddFontData(std::move(E));
    }
}

void TPDFFontCollection::AnalyseFontEntry(TPDFObject* RefOrDict, TPDFDictionary* ParentDict) {
    TAnalysis A(*this);
    const TPDFIndRef* Ref = ObjAs<TPDFIndRef>(RefOrDict);
    const int32_t ObjNum = Ref ? Ref->ObjNum : 0;
    auto* D = ObjAs<TPDFDictionary>(FindObject(RefOrDict));
    TPDFObject* ToUnicode = nullptr;
    TPDFObject* ToUnicodeEntry = nullptr;
    bool Composite = false;

    if (D != nullptr) {
        A.FD = ObjAs<TPDFDictionary>(A.Value(D, "FontDescriptor"));
        double MW;
        if (NumberOf(A.Value(A.FD, "MissingWidth"), MW)) A.MissingWidth = MW;
        A.Widths.fill(A.MissingWidth);
        if (auto* N = ObjAs<TPDFName>(A.Value(D, "BaseFont"))) A.BaseFont = N->FValue;
        A.Subsetted = A.BaseFont.size() > 7 && A.BaseFont[6] == '+';
        TPDFObject* Enc = A.Value(D, "Encoding");
        // A composite font's /Encoding names its CMap, which is read with
        // its descendant.
        auto* FontType = ObjAs<TPDFName>(A.Value(D, "Subtype"));
        const bool Type0 = FontType && FontType->FValue == "Type0";
        if (auto* N = ObjAs<TPDFName>(Enc); N && (Type0 || IsEncodingName(N->FValue))) {
            A.EncName = N->FValue;
            A.BaseEncoding = EncodingByName(A.EncName);
        } else if (auto* ED = ObjAs<TPDFDictionary>(Enc)) {
            if (auto* B = ObjAs<TPDFName>(A.Value(ED, "BaseEncoding"));
                B && IsEncodingName(B->FValue)) {
                A.EncName = B->FValue;
                A.BaseEncoding = EncodingByName(A.EncName);
            }
            A.Differences = ObjAs<TPDFArray>(A.Value(ED, "Differences"));
        }
        GetEncodingGlyphNames(A.BaseEncoding, A.CharSet);
        A.ReadBounds(A.Value(D, "FontBBox"));
        if (auto* N = ObjAs<TPDFName>(A.Value(D, "Subtype"))) A.SubType = N->FValue;
        if (A.IsCID()) A.ReadCIDData(D, ParentDict);

        const std::string& ST = A.SubType;
        if (ST == "Type1" || ST == "MMType1" || ST == "CIDFontType0") {
            A.AnalyseType1(D);
        } else if (ST == "TrueType" || ST == "CIDFontType2") {
            A.AnalyseTrueType(D);
        } else if (ST == "Type3") {
            if (FInstallFonts) {
                auto T = std::make_unique<TPDFType3Rasterizer>();
                T->FOnFindObject = FOnFindObject;
                T->FOnDecrypt = FOnDecrypt;
                T->FOnEncrypt = FOnEncrypt;
                T->FInlineImageParser = FType3InlineImageParser;
                T->LoadFromPDFDict(D);
                A.Rasterizer = std::move(T);
            }
        } else if (ST == "Type0") {
            Composite = true;
            auto* Desc = ObjAs<TPDFArray>(A.Value(D, "DescendantFonts"));
            TPDFDictionary* Child = nullptr;
            TPDFObject* Item = nullptr;
            if (Desc && Desc->GetCount() == 1) {
                Item = Desc->GetItem(0);
                Child = ObjAs<TPDFDictionary>(FindObject(Item));
            }
            // The descendant must be a CID font: a Type0 font again (or any
            // cycle back) is not followed, and nothing else appends for it.
            auto* ChildType = Child ? ObjAs<TPDFName>(A.Value(Child, "Subtype")) : nullptr;
            const bool CIDChild = ChildType && (ChildType->FValue == "CIDFontType0" ||
                                                ChildType->FValue == "CIDFontType2");
            const size_t Before = FFontData.size();
            if (CIDChild && ParentDict == nullptr) AnalyseFontEntry(Item, D);
            if (FFontData.size() == Before) {
                // A broken composite font: default values, no CMap, drawn
                // with the installed face of its name.
                if (FInstallFonts) A.SubstituteSystemFont();
                AddFontData(A.MakeEntry(ObjNum));
            }
        }
        if (!A.Rasterizer && FInstallFonts && ST != "Type0") A.SubstituteSystemFont();

        // Encoding and widths.
        if (ST != "Type0") {
            if (A.Differences) ApplyDifferences(A.CharSet, A.Differences);
            if (A.StandardFont > 0) GetStandardFontWidths(A.StandardFont, A.CharSet, A.Widths);
            if (A.StandardFont == 13) SymbolWidthsByUnicodeName(A.CharSet, A.Widths);
            if (!A.IsCID()) {
                // The widths of the document win over the program's advances
                // whenever there are any: a missing FirstChar counts from
                // code 0 and a missing LastChar is where the array ends.
                auto* W = ObjAs<TPDFArray>(A.Value(D, "Widths"));
                double V;
                const bool HasFirst = NumberOf(A.Value(D, "FirstChar"), V);
                if (HasFirst) A.FirstChar = RoundHalfEven(V);
                if (W == nullptr && A.Embedded && A.StandardFont == 0 && ST != "Type3") {
                    // An embedded font that gives no widths advances by its
                    // program's advances where the program has them, else
                    // by the standard metrics its name stands for, not by
                    // zero: zero advances pile every glyph on the first.
                    const int Row = StandardFontRow(StandardFontKey(A.BaseFont));
                    if (Row > 0) GetStandardFontWidths(Row, A.CharSet, A.Widths);
                    if (Row == 13) SymbolWidthsByUnicodeName(A.CharSet, A.Widths);
                    if (auto* T = dynamic_cast<TPDFTrueTypeRasterizer2*>(A.Rasterizer.get());
                        T != nullptr && !A.SymbolicTrueType)
                        T->GetWidths(A.CharSet, A.Widths);
                    // A Type 1 or CFF program's charstrings carry each
                    // glyph's advance; a standard font's name keeps its
                    // standard metrics, as readers that know them lay it.
                    if (auto* T = dynamic_cast<TPDFType1Decoder*>(A.Rasterizer.get());
                        T != nullptr && Row == 0)
                        for (size_t C = 0; C < A.Widths.size(); ++C) {
                            double Advance;
                            if (!A.CharSet[C].empty() && T->GlyphAdvance(A.CharSet[C], Advance))
                                A.Widths[C] = Advance;
                        }
                }
                if (HasFirst || W) {
                    if (NumberOf(A.Value(D, "LastChar"), V))
                        A.LastChar = std::min(RoundHalfEven(V), 255);
                    else if (W)
                        A.LastChar = int32_t(
                            std::clamp<int64_t>(int64_t(A.FirstChar) + W->GetCount() - 1, 0, 255));
                    if (W) {
                        A.Widths.fill(A.MissingWidth);
                        const int32_t N = W->GetCount();
                        for (int32_t K = 0; K < N; ++K) {
                            const int64_t Code = int64_t(A.FirstChar) + K;
                            if (Code > A.LastChar) break;
                            if (Code < 0) continue;
                            double WV = 0;
                            A.ItemNumber(W, K, WV);
                            A.Widths[size_t(Code)] = WV;
                        }
                    }
                }
            } else {
                A.CIDWidthsAndTables(D);
            }
        }
        ToUnicodeEntry = D->FindValueByKeyName("ToUnicode", false);
        ToUnicode = A.Resolve(ToUnicodeEntry);
    }

    TPDFFontCollectionData* E = nullptr;
    if (A.SubType != "Type0") {
        E = AddFontData(A.MakeEntry(ObjNum));
    } else {
        E = FFontData.empty() ? nullptr : FFontData.back().get();
        if (E == nullptr) return;
        E->IsComposite = true;
        if (const TKorbexPDFLibraryCMap* M = FCMaps.CMap(E->GIDToCIDMap))
            E->SingleByteCMap = M->SingleByteCMap();
        ChooseCollectionText(*E, FCMaps);
    }

    // Unicode.
    std::string TU;
    if (auto* S = ObjAs<TPDFStream>(ToUnicode))
        TU = A.ReadStream(S, ObjAs<TPDFIndRef>(ToUnicodeEntry));
    else if (auto* N = ObjAs<TPDFName>(ToUnicode))
        TU = N->FValue;
    const std::string Index = std::to_string(FFontData.size() - 1);
    if (Composite || A.SymbolicTrueType) {
        if (!TU.empty()) {
            if (ObjAs<TPDFStream>(ToUnicode)) {
                ReadToUnicodeMap(*E, Index, TU);
            } else {
                E->ToUnicodeMap = std::make_unique<TKorbexPDFLibraryCMap>();
                E->ToUnicodeMap->SetIdentityMapping();
            }
            TPDFCMap Ranges;
            bool Single = false;
            ParseToUnicodeRanges(TU, Ranges, Single);
            E->DisplayCS2.Assign(std::move(Ranges));
            if (!E->SingleByteCMap) E->SingleByteCMap = Single;
            E->DisplayCSW = CodeTexts(E->Encoding);
            ApplyDisplayTable(E->DisplayCSW, E->DisplayCS2.Ranges());
        } else {
            if (A.SymbolicDifferences) {
                // The names of the differences give the text its Unicode
                // values; the glyphs are still drawn by code, so the
                // entry's names stay as they are.
                TPDFCharsetNames Names;
                GetEncodingGlyphNames(A.BaseEncoding, Names);
                ApplyDifferences(Names, A.SymbolicDifferences);
                E->DisplayCSW = CodeTexts(Names);
            } else {
                E->DisplayCSW = CodeTexts(E->Encoding);
            }
        }
    } else if (!TU.empty()) {
        ReadToUnicodeMap(*E, Index, TU);
        TPDFCMap Ranges;
        bool Single = false;
        ParseToUnicodeRanges(TU, Ranges, Single);
        E->DisplayCS2.Assign(std::move(Ranges));
        E->SingleByteCMap = Single;
        E->DisplayCSW = CodeTexts(E->Encoding);
        ApplyDisplayTable(E->DisplayCSW, E->DisplayCS2.Ranges());
    } else {
        E->DisplayCSW = CodeTexts(E->Encoding);
    }
}

}  // namespace velmo
