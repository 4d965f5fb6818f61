#include "platform/fonts/FontResources.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "platform/fonts/FontconfigLibrary.h"
#include "platform/fonts/SfntData.h"
#include "platform/text/AnsiCodePage.h"
#include "platform/text/Utf8.h"

namespace velmo::platform {

namespace {

// Faces looked at in one collection file, and the longest family name kept
// (in UTF-16 units).
constexpr uint32_t kMaxFaces = 256;
constexpr size_t kMaxNameUnits = 256;
// The face name a font object keeps, in UTF-16 units.
constexpr size_t kFaceNameUnits = 31;

using sfnt::IsSfnt;
// Table directory offsets of the faces of an sfnt font or collection.
std::vector<uint32_t> FaceOffsets(std::string_view File) {
    std::vector<uint32_t> Out;
    if (File.size() < 12) return Out;
    const uint32_t Magic = sfnt::U32(File, 0);
    if (IsSfnt(Magic)) {
        Out.push_back(0);
    } else if (Magic == 0x74746366 /* ttcf */) {
        const uint32_t Count = std::min(sfnt::U32(File, 8), kMaxFaces);
        for (uint32_t I = 0; I < Count && 12 + 4 * size_t(I) + 4 <= File.size(); ++I) {
            const uint32_t At = sfnt::U32(File, 12 + 4 * size_t(I));
            if (uint64_t(At) + 12 <= File.size() && IsSfnt(sfnt::U32(File, At)))
                Out.push_back(At);
            else
                Out.push_back(UINT32_MAX);  // keeps the face numbers of those after it
        }
    }
    return Out;
}

using sfnt::FaceTable;

// The family name (name ID 1) of a name table: the Windows English record,
// else any Windows record, else the Macintosh Roman one, else a Unicode
// platform one. Empty when there is none.
std::u16string FamilyName(std::string_view Name) {
    if (Name.size() < 6) return {};
    const uint32_t Count = sfnt::U16(Name, 2);
    const size_t Strings = sfnt::U16(Name, 4);
    int Best = 0;  // rank of the record found, higher is better
    std::u16string Out;
    for (uint32_t I = 0; I < Count; ++I) {
        const size_t R = 6 + size_t(I) * 12;
        if (R + 12 > Name.size()) break;
        const uint16_t Platform = sfnt::U16(Name, R), Encoding = sfnt::U16(Name, R + 2),
                       Language = sfnt::U16(Name, R + 4), Id = sfnt::U16(Name, R + 6);
        const size_t Length = sfnt::U16(Name, R + 8), Offset = Strings + sfnt::U16(Name, R + 10);
        if (Id != 1 || Offset + Length > Name.size() || Length == 0) continue;
        int Rank = 0;
        bool Wide = true;
        if (Platform == 3 && (Encoding == 0 || Encoding == 1 || Encoding == 10))
            Rank = Language == 0x0409 ? 4 : 3;
        else if (Platform == 1 && Encoding == 0) {
            Rank = 2;
            Wide = false;
        } else if (Platform == 0)
            Rank = 1;
        if (Rank <= Best) continue;
        std::u16string S;
        const std::string_view Text = Name.substr(Offset, Length);
        if (Wide)
            for (size_t K = 0; K + 1 < Text.size() && S.size() < kMaxNameUnits; K += 2)
                S += char16_t(sfnt::U16(Text, K));
        else
            for (size_t K = 0; K < Text.size() && S.size() < kMaxNameUnits; ++K)
                S += char16_t(uint8_t(Text[K]));
        while (!S.empty() && S.back() == 0) S.pop_back();
        if (S.empty() || S.find(char16_t(0)) != std::u16string::npos) continue;
        Best = Rank;
        Out = std::move(S);
    }
    return Out;
}

std::u16string_view View(const char16_t* S) {
    return S ? std::u16string_view(S) : std::u16string_view();
}

struct TAddedFace {
    std::string Family;      // UTF-8
    std::string AnsiFamily;  // the ANSI bytes of the family read back as characters, UTF-8
    // Both cut to the 31 units a font object keeps of a face name, when
    // longer: a font made by the family's name asks for that much of it.
    std::string ShortFamily, ShortAnsiFamily;
    int FaceIndex = 0;
    bool Bold = false, Italic = false;
    std::unique_ptr<FcLangSet, decltype(&FcLangSetDestroy)> Langs{nullptr,
                                                                  vfontconfig::FcLangSetDestroy};
};

struct TAddedFile {
    std::string Path;
    int Count = 0;  // additions not yet taken back
    std::vector<TAddedFace> Faces;
};

struct TAdded {
    std::mutex Lock;
    std::vector<TAddedFile> Files;
    std::atomic<uint64_t> Generation{0};
};

TAdded& Added() {
    static TAdded A;
    return A;
}

bool SameName(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I) {
        auto Low = [](char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; };
        if (Low(A[I]) != Low(B[I])) return false;
    }
    return true;
}

// The character set a family name is handed on with by the description
// file: its ANSI bytes, each read back as the character of that value.
std::string AnsiRoundTrip(std::u16string_view Family) {
    const std::string Bytes = WideToAnsi(Family);
    std::u16string Chars;
    for (unsigned char B : Bytes) Chars += char16_t(B);
    return Utf16ToUtf8(Chars);
}

}  // namespace

bool CreateScalableFontResourceW(uint32_t /*Hidden*/, const char16_t* ResourceFile,
                                 const char16_t* FontFile, const char16_t* /*CurrentPath*/) {
    if (View(ResourceFile).empty() || View(FontFile).empty()) return false;
    const auto Mapped = MapFontFileUncached(Utf16ToUtf8(View(FontFile)));
    if (!Mapped) return false;
    const std::string_view File(reinterpret_cast<const char*>(Mapped->Data), Mapped->Size);
    const std::vector<uint32_t> Faces = FaceOffsets(File);
    if (Faces.empty() || Faces[0] == UINT32_MAX) return false;
    const std::u16string Family = FamilyName(FaceTable(File, Faces[0], "name"));
    if (Family.empty()) return false;
    const std::string Text = "FONTRES:" + WideToAnsi(Family) + '\0';
    const int Fd = ::open(Utf16ToUtf8(View(ResourceFile)).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (Fd < 0) return false;
    size_t Done = 0;
    while (Done < Text.size()) {
        const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
        if (N <= 0) break;
        Done += size_t(N);
    }
    const bool Ok = ::close(Fd) == 0 && Done == Text.size();
    if (!Ok) ::unlink(Utf16ToUtf8(View(ResourceFile)).c_str());
    return Ok;
}

int AddFontResourceW(const char16_t* FileName) {
    if (View(FileName).empty()) return 0;
    const std::string Path = Utf16ToUtf8(View(FileName));
    TAdded& A = Added();
    {
        std::lock_guard<std::mutex> Guard(A.Lock);
        for (TAddedFile& F : A.Files)
            if (F.Path == Path) {
                ++F.Count;
                return int(F.Faces.size());
            }
    }
    const auto Mapped = MapFontFileUncached(Path);
    if (!Mapped) return 0;
    const std::string_view File(reinterpret_cast<const char*>(Mapped->Data), Mapped->Size);
    TAddedFile Entry;
    Entry.Path = Path;
    Entry.Count = 1;
    const std::vector<uint32_t> Faces = FaceOffsets(File);
    for (size_t I = 0; I < Faces.size(); ++I) {
        if (Faces[I] == UINT32_MAX) continue;
        const std::u16string Family = FamilyName(FaceTable(File, Faces[I], "name"));
        if (Family.empty()) continue;
        TAddedFace Face;
        Face.Family = Utf16ToUtf8(Family);
        Face.AnsiFamily = AnsiRoundTrip(Family);
        if (Family.size() > kFaceNameUnits) {
            const std::u16string Short = Family.substr(0, kFaceNameUnits);
            Face.ShortFamily = Utf16ToUtf8(Short);
            Face.ShortAnsiFamily = AnsiRoundTrip(Short);
        }
        Face.FaceIndex = int(I);
        const std::string_view Head = FaceTable(File, Faces[I], "head");
        if (Head.size() >= 46) {
            const uint16_t MacStyle = sfnt::U16(Head, 44);
            Face.Bold = MacStyle & 1;
            Face.Italic = MacStyle & 2;
        }
        // The languages the face supports, as fontconfig judges them for
        // installed fonts, so that the face is listed under the same sets.
        int Count = 0;
        if (FcPattern* P = vfontconfig::FcFreeTypeQuery(
                reinterpret_cast<const FcChar8*>(Path.c_str()), unsigned(I), nullptr, &Count)) {
            FcLangSet* Langs = nullptr;
            if (vfontconfig::FcPatternGetLangSet(P, FC_LANG, 0, &Langs) == FcResultMatch && Langs)
                Face.Langs.reset(vfontconfig::FcLangSetCopy(Langs));
            vfontconfig::FcPatternDestroy(P);
        }
        Entry.Faces.push_back(std::move(Face));
    }
    if (Entry.Faces.empty()) return 0;
    std::lock_guard<std::mutex> Guard(A.Lock);
    for (TAddedFile& F : A.Files)
        if (F.Path == Path) {  // added by another thread meanwhile
            ++F.Count;
            return int(F.Faces.size());
        }
    const int N = int(Entry.Faces.size());
    A.Files.push_back(std::move(Entry));
    ++A.Generation;
    return N;
}

bool RemoveFontResourceW(const char16_t* FileName) {
    if (View(FileName).empty()) return false;
    const std::string Path = Utf16ToUtf8(View(FileName));
    TAdded& A = Added();
    std::lock_guard<std::mutex> Guard(A.Lock);
    for (auto It = A.Files.begin(); It != A.Files.end(); ++It)
        if (It->Path == Path) {
            if (--It->Count == 0) {
                A.Files.erase(It);
                ++A.Generation;
            }
            return true;
        }
    return false;
}

uint64_t FontResourceGeneration() { return Added().Generation.load(); }

std::vector<std::string> AddedFontFamilies(const char* Lang) {
    std::vector<std::string> Out;
    if (!Lang) return Out;
    std::unordered_set<std::string> Seen;
    TAdded& A = Added();
    std::lock_guard<std::mutex> Guard(A.Lock);
    for (const TAddedFile& F : A.Files)
        for (const TAddedFace& Face : F.Faces) {
            if (*Lang && (!Face.Langs || vfontconfig::FcLangSetHasLang(
                                             Face.Langs.get(), reinterpret_cast<const FcChar8*>(
                                                                   Lang)) == FcLangDifferentLang))
                continue;
            if (Seen.insert(Face.Family).second) Out.push_back(Face.Family);
        }
    return Out;
}

bool ResolveAddedFont(const TPlatformFont& Font, TResolvedFont& Out) {
    TAdded& A = Added();
    std::lock_guard<std::mutex> Guard(A.Lock);
    const TAddedFile* BestFile = nullptr;
    const TAddedFace* BestFace = nullptr;
    int BestScore = -1;
    for (const TAddedFile& F : A.Files)
        for (const TAddedFace& Face : F.Faces) {
            const auto Named = [&](const std::string& Name) {
                return !Name.empty() && SameName(Name, Font.Family);
            };
            if (!Named(Face.Family) && !Named(Face.AnsiFamily) && !Named(Face.ShortFamily) &&
                !Named(Face.ShortAnsiFamily))
                continue;
            const int Score = (Face.Bold == Font.Bold) + (Face.Italic == Font.Italic);
            if (Score > BestScore) {
                BestScore = Score;
                BestFile = &F;
                BestFace = &Face;
            }
        }
    if (!BestFace) return false;
    Out = TResolvedFont{};
    Out.File = BestFile->Path;
    Out.FaceIndex = BestFace->FaceIndex;
    Out.Added = true;
    Out.SyntheticBold = Font.Bold && !BestFace->Bold;
    Out.SyntheticOblique = Font.Italic && !BestFace->Italic;
    return true;
}

}  // namespace velmo::platform
