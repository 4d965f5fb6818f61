// Fonts of the selected document: adding, selecting and querying them, the
// installed font families by character set and the no-embed list.
#include <algorithm>
#include <array>
#include <exception>

#include "api/VelmoPDFImpl.h"
#include "content/Painter.h"
#include "core/FontConst.h"
#include "core/Glyphs.h"
#include "core/Unicode.h"
#include "document/PageTree.h"
#include "core/FileHelpers.h"
#include "core/StringHelpers.h"
#include "fonts/Font.h"
#include "fonts/TrueTypeFonts.h"
#include "platform/files/Stream.h"
#include "platform/fonts/FontCatalog.h"
#include "platform/fonts/FontResources.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace {

// A font asked for by name is built only from an installed family: a name
// fontconfig would merely substitute must not put another face into the
// document under the name asked for. The name is read as the font object
// reads it: the style suffix off, and for a TrueType font by name also the
// code page in braces.
bool NamedFamilyInstalled(const std::u16string& FontName, bool CodePageSuffix) {
    std::string Face = WideToAnsi(FontName);
    if (CodePageSuffix) {
        Face = ParseTrueTypeFontName(Face).Face;
    } else {
        bool Bold = false, Italic = false;
        CutStyleSuffix(Face, Bold, Italic);
    }
    return platform::FontFamilyInstalled(Face);
}

// Windows character set of each character set index 1 … 19.
constexpr std::array<int32_t, 19> kCharsets = {0,   1,   2,   128, 129, 134, 136, 255, 130, 177,
                                               178, 161, 162, 163, 222, 238, 204, 77,  186};

bool SameNameNoCase(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I) {
        char X = A[I], Y = B[I];
        if (X >= 'A' && X <= 'Z') X = char(X - 'A' + 'a');
        if (Y >= 'A' && Y <= 'Z') Y = char(Y - 'A' + 'a');
        if (X != Y) return false;
    }
    return true;
}

}  // namespace

std::u16string JoinInstalledFontNames(const std::vector<std::u16string>& Names, int32_t Options) {
    std::u16string Out;
    if (Options == 0) {
        for (size_t I = 0; I < Names.size(); ++I) {
            if (I > 0) Out += u',';
            Out += u'"';
            for (char16_t C : Names[I]) {
                if (C == u'\\')
                    Out += u"\\\\";
                else if (C == u'"')
                    Out += u"\\\"";
                else
                    Out += C;
            }
            Out += u'"';
        }
    } else if (Options == 1) {
        for (const std::u16string& N : Names) Out += N + u"\r\n";
    }
    return Out;
}

// ---------------------------------------------------------------------------
// Adding fonts

int32_t TVelmoPDFImpl::RegisterNewFont(TPDFFontBase* Font) {
    if (Font == nullptr) return 0;
    const int32_t ID = ObjectToID(Font, TVPLIDKind::idFont, FSelDoc);
    SelectFont(ID);
    return ID;
}

int32_t TVelmoPDFImpl::AddStandardFont(int32_t StandardFontID) {
    if (StandardFontID < 0 || StandardFontID > 13) return 0;
    return RegisterNewFont(FSelDoc->NewStdFont(TPDFStdFont(StandardFontID)));
}

int32_t TVelmoPDFImpl::AddTrueTypeFont(const std::u16string& FontName, int32_t Embed) {
    if (!NamedFamilyInstalled(FontName, true)) return 0;
    return RegisterNewFont(FSelDoc->NewTrueTypeFont(WideToAnsi(FontName), Embed == 1 || Embed == 2,
                                                    Embed == 2, FKernSupport != ksNoLoad));
}

int32_t TVelmoPDFImpl::AddTrueTypeFontFromFile(const std::u16string& FileName) {
    const std::u16string Resource =
        FTempPath + u"VelmoPDFTempFont" + AnsiToWide(NewUniqueID()) + u".fot";
    if (FileExistsWide(Resource)) DeleteFileWide(Resource);
    if (!FileExistsWide(FileName)) return 0;
    int32_t Result = 0;
    try {
        TVelmoPDFWideFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
        if (FontFileHasCFF(Stream)) return RegisterNewFont(FSelDoc->NewOpenTypeFont(Stream));
    } catch (const std::exception&) {
        return 0;
    }
    if (platform::CreateScalableFontResourceW(1, Resource.c_str(), FileName.c_str(), nullptr)) {
        std::string Description;
        try {
            TVelmoPDFWideFileStream File(Resource, fmOpenRead | fmShareDenyWrite);
            Description.resize(size_t(std::max<int64_t>(0, std::min<int64_t>(File.Size(), 1 << 16))));
            Description.resize(size_t(std::max<int64_t>(0, File.Read(Description.data(), int64_t(Description.size())))));
        } catch (const std::exception&) {
        }
        std::string Face;
        bool Named = false;
        if (const size_t At = Description.find("FONTRES:"); At != std::string::npos) {
            const size_t Start = At + 8;
            if (const size_t End = Description.find('\0', Start); End != std::string::npos) {
                Face = Description.substr(Start, End - Start);
                Named = true;
            }
        }
        if (Named) {
            platform::AddFontResourceW(FileName.c_str());
            try {
                Result = RegisterNewFont(
                    FSelDoc->NewTrueTypeFont(Face, true, false, FKernSupport != ksNoLoad));
            } catch (const std::exception&) {
                platform::RemoveFontResourceW(FileName.c_str());
                if (FileExistsWide(Resource)) DeleteFileWide(Resource);
                throw;
            }
            platform::RemoveFontResourceW(FileName.c_str());
        }
    }
    if (FileExistsWide(Resource)) DeleteFileWide(Resource);
    return Result;
}

int32_t TVelmoPDFImpl::AddOpenTypeFontFromFile(const std::u16string& FileName, int32_t Options) {
    if (Options != 0) return 0;
    return AddTrueTypeFontFromFile(FileName);
}

int32_t TVelmoPDFImpl::AddType1Font(const std::u16string& FileName) {
    return RegisterNewFont(FSelDoc->NewType1Font(FileName));
}

int32_t TVelmoPDFImpl::AddSubsettedFont(const std::u16string& FontName, int32_t CharsetIndex,
                                    const std::u16string& SubsetChars) {
    if (CharsetIndex < 1 || CharsetIndex > 19 || !NamedFamilyInstalled(FontName, false)) return 0;
    // The distinct characters in order of first appearance, at most 255.
    std::u16string Chars;
    std::vector<bool> Seen(65536, false);
    for (char16_t C : SubsetChars) {
        if (Seen[C]) continue;
        if (Chars.size() == 255) break;
        Seen[C] = true;
        Chars += C;
    }
    return RegisterNewFont(FSelDoc->NewSubsettedFont(WideToAnsi(FontName),
                                                     kCharsets[size_t(CharsetIndex - 1)], Chars));
}

int32_t TVelmoPDFImpl::AddTrueTypeSubsettedFont(const std::u16string& FontName,
                                            const std::u16string& SubsetChars, int32_t Options) {
    if (Options < 0 || Options > 5 || !NamedFamilyInstalled(FontName, false)) return 0;
    return RegisterNewFont(FSelDoc->NewSubsettedTrueTypeFont(
        FontName, SubsetChars.empty() ? std::u16string(u" ") : SubsetChars, Options));
}

int32_t TVelmoPDFImpl::UpdateTrueTypeSubsettedFont(const std::u16string& SubsetChars) {
    if (auto* F = dynamic_cast<TPDFFontBase*>(FSelFont); F && F->FCanUpdate) {
        F->AddToSubset(SubsetChars, true);
        F->UpdateSubsettedFont(true);
    }
    return 0;
}

int32_t TVelmoPDFImpl::AddCJKFont(int32_t CJKFontID) {
    if (CJKFontID < 1 || CJKFontID > 8) return 0;
    return RegisterNewFont(FSelDoc->NewCJKFont(CJKFontID));
}

int32_t TVelmoPDFImpl::FindFonts() { return FSelDoc->FindFonts(); }

int32_t TVelmoPDFImpl::ReplaceFonts(int32_t Options) {
    FSelDoc->ReplaceFonts(Options);
    return 1;
}

int32_t TVelmoPDFImpl::CompressFonts(int32_t Compress) {
    if (Compress != 0 && Compress != 1) return 0;
    FSelDoc->FCompressFonts = Compress;
    return 1;
}

// ---------------------------------------------------------------------------
// Selecting and querying

int32_t TVelmoPDFImpl::FontCount() { return FSelDoc->FontCount(); }

int32_t TVelmoPDFImpl::GetFontID(int32_t Index) {
    if (Index < 1 || Index > FSelDoc->FontCount()) return 0;
    return ObjectToID(FSelDoc->FFonts[size_t(Index - 1)].get(), TVPLIDKind::idFont, FSelDoc);
}

std::u16string TVelmoPDFImpl::FontName() {
    auto* F = dynamic_cast<TPDFFontBase*>(FSelFont);
    return F ? AnsiToWide(F->FFontName) : std::u16string();
}

std::u16string TVelmoPDFImpl::FontReference() {
    auto* F = dynamic_cast<TPDFFontBase*>(FSelFont);
    return F ? AnsiToWide(F->FName) : std::u16string();
}

std::u16string TVelmoPDFImpl::FontFamily() {
    auto* F = dynamic_cast<TPDFFontBase*>(FSelFont);
    return F ? AnsiToWide(F->FFontFamily) : std::u16string();
}

int32_t TVelmoPDFImpl::FontType() {
    auto* F = dynamic_cast<TPDFFontBase*>(FSelFont);
    return F ? int32_t(F->FFontType) + 1 : 0;
}

int32_t TVelmoPDFImpl::FontSize() {
    auto* F = dynamic_cast<TPDFFont*>(FSelFont);
    return F ? F->FontSize() : 0;
}

int32_t TVelmoPDFImpl::GetFontIsEmbedded() {
    auto* F = dynamic_cast<TPDFFontBase*>(FSelFont);
    return F && F->FIsEmbedded ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetFontIsSubsetted() {
    auto* F = dynamic_cast<TPDFFontBase*>(FSelFont);
    return F && F->FIsSubsetted ? 1 : 0;
}

int32_t TVelmoPDFImpl::GetFontObjectNumber() {
    auto* F = dynamic_cast<TPDFFontBase*>(FSelFont);
    return F && F->FIndRef ? F->FIndRef->ObjNum : 0;
}

int32_t TVelmoPDFImpl::GetFontFlags(int32_t FontFlagItemID) {
    auto* F = dynamic_cast<TPDFFont*>(FSelFont);
    return F ? F->GetFlags(FontFlagItemID) : 0;
}

int32_t TVelmoPDFImpl::SetFontFlags(int32_t Fixed, int32_t Serif, int32_t Symbolic, int32_t Script,
                                int32_t Italic, int32_t AllCap, int32_t SmallCap,
                                int32_t ForceBold) {
    auto* F = dynamic_cast<TPDFFont*>(FSelFont);
    if (F == nullptr) return 0;
    F->SetFlags(Fixed != 0, Serif != 0, Symbolic != 0, Script != 0, Italic != 0, AllCap != 0,
                SmallCap != 0, ForceBold != 0);
    return 1;
}

int32_t TVelmoPDFImpl::GetFontMetrics(int32_t MetricType) {
    if (FSelFont == nullptr) return 0;
    TPDFPainter* P = Painter();
    return P ? P->GetTextMetrics(MetricType) : 0;
}

int32_t TVelmoPDFImpl::SetFontEncoding(int32_t Encoding) {
    auto* F = dynamic_cast<TPDFFont*>(FSelFont);
    if (F == nullptr) return 0;
    switch (Encoding) {
        case 0:
        case 5:
            F->SetEncoding("");
            break;
        case 1:
            F->SetEncoding("MacRomanEncoding");
            break;
        case 2:
            F->SetEncoding("WinAnsiEncoding");
            break;
        case 4:
            F->SetEncoding("MacExpertEncoding");
            break;
        default:
            return 0;
    }
    return 1;
}

int32_t TVelmoPDFImpl::GetFontEncoding() {
    auto* F = dynamic_cast<TPDFFont*>(FSelFont);
    if (F == nullptr) return 0;
    const std::string E = F->GetEncoding();
    if (E == "MacRomanEncoding") return 1;
    if (E == "WinAnsiEncoding") return 2;
    if (E == "MacExpertEncoding") return 3;
    if (E.empty()) return 5;
    return 0;
}

std::u16string TVelmoPDFImpl::GetUnicodeCharactersFromEncoding(int32_t Encoding) {
    if (Encoding != 2) return {};
    std::u16string Out;
    for (int J = 0; J < kStandardGlyphCount; ++J)
        if (StandardLatinCharSet[J].WinAnsi >= 0) Out += char16_t(StandardGlyphUnicodes[J]);
    std::sort(Out.begin(), Out.end());
    return Out;
}

int32_t TVelmoPDFImpl::CharWidth(int32_t CharCode) {
    auto* F = dynamic_cast<TPDFFontBase*>(FSelFont);
    return F ? F->CharWidth(CharCode) : 0;
}

int32_t TVelmoPDFImpl::SetCharWidth(int32_t CharCode, int32_t NewWidth) {
    auto* F = dynamic_cast<TPDFFont*>(FSelFont);
    // Only codes between the font's first and last code have a width entry.
    if (F == nullptr || CharCode < F->FirstChar || CharCode > F->LastChar) return 0;
    F->SetCharWidth(CharCode, NewWidth);
    return 1;
}

int32_t TVelmoPDFImpl::GetKerning(const std::u16string& CharPair) {
    auto* F = dynamic_cast<TPDFFontBase*>(FSelFont);
    if (F == nullptr || CharPair.size() != 2) return 0;
    return F->GetKernAmount(CharPair[0], CharPair[1]);
}

int32_t TVelmoPDFImpl::SetKerning(const std::u16string& CharPair, int32_t Adjustment) {
    auto* F = dynamic_cast<TPDFFont*>(FSelFont);
    if (F == nullptr || CharPair.size() != 2) return 0;
    F->SetKernAmount(CharPair[0], CharPair[1], Adjustment);
    return 1;
}

int32_t TVelmoPDFImpl::FontHasKerning() {
    auto* F = dynamic_cast<TPDFFont*>(FSelFont);
    return F && F->HasKernData() ? 1 : 0;
}

int32_t TVelmoPDFImpl::UseKerning(int32_t Kern) {
    if (Kern < 0 || Kern > 2) return 0;
    FKernSupport = Kern;
    if (TPDFPainter* P = Painter()) P->FUseKerning = Kern == 1;
    return 1;
}

int32_t TVelmoPDFImpl::SaveFontToFile(const std::u16string& FileName) {
    auto* F = dynamic_cast<TPDFFontBase*>(FSelFont);
    return F && F->SaveToFile(FileName) ? 1 : 0;
}

int32_t TVelmoPDFImpl::HasFontResources() { return FSelDoc->HasFontResources(0) ? 1 : 0; }

int32_t TVelmoPDFImpl::PageHasFontResources(int32_t PageNumber) {
    return FSelDoc->HasFontResources(PageNumber) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Installed fonts

std::u16string TVelmoPDFImpl::GetInstalledFontsByCharset(int32_t CharsetIndex, int32_t Options) {
    if (CharsetIndex < 1 || CharsetIndex > 19) return {};
    std::vector<std::u16string> Names;
    if (TVelmoPDFStringList* L = GetFontFamiliesByCharset(kCharsets[size_t(CharsetIndex - 1)],
                                                            &FServices->FontFamilies))
        for (int32_t I = 0; I < L->Count(); ++I) Names.push_back(UTF8ToWideSkipInvalid(L->Get(I)));
    return JoinInstalledFontNames(Names, Options);
}

std::u16string TVelmoPDFImpl::GetInstalledFontsByCodePage(int32_t CodePage, int32_t Options) {
    int32_t Index = 0;
    switch (CodePage) {
        case 0:
        case 1252:
            Index = 1;
            break;
        case 437:
        case 850:
        case 852:
            Index = 8;
            break;
        case 874:
            Index = 15;
            break;
        case 932:
            Index = 4;
            break;
        case 936:
            Index = 6;
            break;
        case 949:
            Index = 5;
            break;
        case 950:
            Index = 7;
            break;
        case 1250:
            Index = 16;
            break;
        case 1251:
            Index = 17;
            break;
        case 1253:
            Index = 12;
            break;
        case 1254:
            Index = 13;
            break;
        case 1255:
            Index = 10;
            break;
        case 1256:
            Index = 11;
            break;
        case 1257:
            Index = 19;
            break;
        case 1258:
            Index = 14;
            break;
        case 1361:
            Index = 9;
            break;
        default:
            return {};
    }
    return GetInstalledFontsByCharset(Index, Options);
}

// ---------------------------------------------------------------------------
// No-embed list

int32_t TVelmoPDFImpl::NoEmbedFontListAdd(const std::u16string& FontName) {
    const std::string Name = WideToAnsi(FontName);
    for (const std::string& N : FNoEmbedFontList)
        if (SameNameNoCase(N, Name)) return 0;
    FNoEmbedFontList.push_back(Name);
    return 1;
}

int32_t TVelmoPDFImpl::NoEmbedFontListCount() { return int32_t(FNoEmbedFontList.size()); }

std::u16string TVelmoPDFImpl::NoEmbedFontListGet(int32_t Index) {
    if (Index < 1 || Index > NoEmbedFontListCount()) return {};
    return AnsiToWide(FNoEmbedFontList[size_t(Index - 1)]);
}

int32_t TVelmoPDFImpl::NoEmbedFontListRemoveIndex(int32_t Index) {
    if (Index < 1 || Index > NoEmbedFontListCount()) return 0;
    FNoEmbedFontList.erase(FNoEmbedFontList.begin() + (Index - 1));
    return 1;
}

int32_t TVelmoPDFImpl::NoEmbedFontListRemoveName(const std::u16string& FontName) {
    const std::string Name = WideToAnsi(FontName);
    for (size_t I = 0; I < FNoEmbedFontList.size(); ++I)
        if (SameNameNoCase(FNoEmbedFontList[I], Name)) {
            FNoEmbedFontList.erase(FNoEmbedFontList.begin() + std::ptrdiff_t(I));
            return 1;
        }
    return 0;
}

int32_t TVelmoPDFImpl::NoEmbedFontListRemoveAll() {
    FNoEmbedFontList.clear();
    return 1;
}

}  // namespace velmo
