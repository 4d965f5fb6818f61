#include "skin/SkinIni.h"

#include <charconv>
#include <stdexcept>

#include "platform/files/FileStream.h"
#include "platform/files/WideFile.h"
#include "platform/text/AnsiCodePage.h"
#include "skin/SkinArchive.h"

namespace velmo {

namespace {

std::u16string Trim(std::u16string_view S) {
    size_t B = 0, E = S.size();
    while (B < E && S[B] <= u' ') ++B;
    while (E > B && S[E - 1] <= u' ') --E;
    return std::u16string(S.substr(B, E - B));
}

std::u16string Lower(std::u16string S) {
    for (char16_t& C : S)
        if (C >= u'A' && C <= u'Z') C = char16_t(C + 32);
    return S;
}

bool IsHeader(std::u16string_view Line) {
    const std::u16string T = Trim(Line);
    return !T.empty() && T.front() == u'[' && T.back() == u']';
}

std::u16string KeyOf(std::u16string_view Line) {
    const size_t Eq = Line.find(u'=');
    if (Eq == std::u16string_view::npos) return {};
    return Lower(Trim(Line.substr(0, Eq)));
}

std::u16string ValueOf(std::u16string_view Line) {
    const size_t Eq = Line.find(u'=');
    if (Eq == std::u16string_view::npos) return {};
    return Trim(Line.substr(Eq + 1));
}

void CheckStrings(const TQuickIni::TStrings* Strings) {
    if (!Strings) throw std::logic_error("The parameter Strings is unassigned!");
}

// Decimal with an optional sign, or "$" and hexadecimal digits (up to 32
// bits, taken as the signed value of those bits); false for anything else or
// a value outside 32 bits.
bool ParseInteger(std::u16string_view S, int32_t& Out) {
    std::string A;
    for (char16_t C : S) {
        if (C > 0x7F) return false;
        A.push_back(char(C));
    }
    size_t I = 0;
    bool Negative = false;
    if (I < A.size() && (A[I] == '+' || A[I] == '-')) Negative = A[I++] == '-';
    if (I < A.size() && A[I] == '$') {
        ++I;
        if (I == A.size()) return false;
        uint64_t V = 0;
        const auto R = std::from_chars(A.data() + I, A.data() + A.size(), V, 16);
        if (R.ec != std::errc() || R.ptr != A.data() + A.size() || V > 0xFFFFFFFFull) return false;
        uint32_t U = uint32_t(V);
        if (Negative) U = 0u - U;
        Out = int32_t(U);
        return true;
    }
    if (I == A.size() || A[I] < '0' || A[I] > '9') return false;
    int64_t V = 0;
    const auto R = std::from_chars(A.data() + I, A.data() + A.size(), V, 10);
    if (R.ec != std::errc() || R.ptr != A.data() + A.size()) return false;
    if (Negative) V = -V;
    if (V < INT32_MIN || V > INT32_MAX) return false;
    Out = int32_t(V);
    return true;
}

std::u16string ToWide(std::string_view S) { return std::u16string(S.begin(), S.end()); }

}  // namespace

void TQuickIni::Clear() {
    FIniFile.clear();
    FSections.clear();
    FIndex.clear();
}

void TQuickIni::RebuildIndex() {
    FIndex.clear();
    for (size_t S = 0; S < FSections.size(); ++S) FIndex.emplace(Lower(FSections[S].first), int(S));
}

void TQuickIni::RebuildSections() {
    FSections.clear();
    for (size_t I = 0; I < FIniFile.size(); ++I)
        if (IsHeader(FIniFile[I])) FSections.emplace_back(Trim(FIniFile[I]), int(I));
    RebuildIndex();
}

void TQuickIni::SetIniFile(const TStrings& Lines) {
    FIniFile = Lines;
    RebuildSections();
}

void TQuickIni::LoadFromStream(TStream* Stream) {
    if (!Stream) return;
    std::string Text;
    const int64_t Left = Stream->Size() - Stream->Position();
    if (Left > 0) {
        Text.resize(size_t(Left));
        Text.resize(size_t(Stream->Read(Text.data(), Left)));
    }
    Clear();
    // A NUL ends the text.
    const size_t Nul = Text.find('\0');
    if (Nul != std::string::npos) Text.resize(Nul);
    size_t Start = 0;
    for (size_t I = 0; I <= Text.size(); ++I) {
        if (I < Text.size() && Text[I] != '\r' && Text[I] != '\n') continue;
        const std::u16string Line =
            Trim(AnsiToWide(std::string_view(Text).substr(Start, I - Start)));
        if (I < Text.size() && Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
        Start = I + 1;
        if (Line.empty() || Line.front() == u';') continue;
        if (IsHeader(Line)) FSections.emplace_back(Line, int(FIniFile.size()));
        FIniFile.push_back(Line);
    }
    RebuildIndex();
}

void TQuickIni::LoadFromFile(const std::u16string& aname) {
    const THandle H =
        CreateFileW(aname, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (H == INVALID_HANDLE_VALUE) throw EFCreateError("Cannot open file");
    THandleStream File(H, true);
    LoadFromStream(&File);
}

void TQuickIni::LoadFromZip(const std::u16string& aname) {
    const THandle H =
        CreateFileW(aname, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (H == INVALID_HANDLE_VALUE) throw EFCreateError("Cannot open file");
    TMemoryStream Packed;
    {
        THandleStream File(H, true);
        const int64_t Size = File.Size();
        if (Size > MaxSkinUnpackedSize * 2) throw EReadError("File too large");
        if (Size > 0) Packed.CopyFrom(File, Size);
    }
    TMemoryStream Text;
    // What a damaged stream gives is read as far as it goes.
    UnpackSkinContainer(Packed, Text);
    Text.SetPosition(0);
    LoadFromStream(&Text);
}

void TQuickIni::SaveToStream(TStream* Stream) {
    if (!Stream) return;
    std::string Out;
    for (const std::u16string& Line : FIniFile) {
        Out += WideToAnsi(Line);
        Out += "\r\n";
    }
    Stream->WriteBuffer(Out);
}

void TQuickIni::SaveToFile(const std::u16string& aname) {
    WriteFileReplacing(aname, [this](TStream& S) { SaveToStream(&S); });
}

void TQuickIni::SavetoZip(const std::u16string& aname) {
    TMemoryStream Text;
    SaveToStream(&Text);
    const std::string Packed = PackSkinContainer(Text.Bytes());
    WriteFileReplacing(aname, [&Packed](TStream& S) { S.WriteBuffer(Packed); });
}

int TQuickIni::FindSection(const std::u16string& Section) const {
    const auto It = FIndex.find(Lower(u"[" + Section + u"]"));
    return It == FIndex.end() ? -1 : It->second;
}

std::pair<int, int> TQuickIni::SectionLines(int S) const {
    const int First = FSections[size_t(S)].second + 1;
    const int End =
        S + 1 < int(FSections.size()) ? FSections[size_t(S) + 1].second : int(FIniFile.size());
    return {First, End};
}

void TQuickIni::ShiftSections(int At, int Delta) {
    for (auto& Entry : FSections)
        if (Entry.second >= At) Entry.second += Delta;
}

std::u16string TQuickIni::ReadString(const std::u16string& Section, const std::u16string& Ident,
                                     const std::u16string& Default) {
    const int S = FindSection(Section);
    if (S < 0) return Default;
    const std::u16string K = Lower(Ident);
    const auto [First, End] = SectionLines(S);
    for (int I = First; I < End; ++I) {
        if (KeyOf(FIniFile[size_t(I)]) == K) {
            std::u16string V = ValueOf(FIniFile[size_t(I)]);
            return V.empty() ? Default : V;
        }
    }
    return Default;
}

int32_t TQuickIni::ReadInteger(const std::u16string& Section, const std::u16string& Ident,
                               int32_t Default) {
    std::u16string V = ReadString(Section, Ident, u"");
    if (V.size() >= 3 && V[0] == u'0' && (V[1] == u'x' || V[1] == u'X'))
        V = std::u16string(1, u'$').append(V, 2);
    int32_t Result = 0;
    return ParseInteger(V, Result) ? Result : Default;
}

bool TQuickIni::ReadBool(const std::u16string& Section, const std::u16string& Ident, bool Default) {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TQuickIni::ReadSection(const std::u16string& Section, TStrings* Strings) {
    CheckStrings(Strings);
    Strings->clear();
    const int S = FindSection(Section);
    if (S < 0) return;
    const auto [First, End] = SectionLines(S);
    for (int I = First; I < End; ++I) {
        std::u16string K = KeyOf(FIniFile[size_t(I)]);
        if (!K.empty()) Strings->push_back(std::move(K));
    }
}

void TQuickIni::ReadSections(TStrings* Strings) {
    CheckStrings(Strings);
    Strings->clear();
    for (const auto& Entry : FSections)
        Strings->push_back(
            Trim(std::u16string_view(Entry.first).substr(1, Entry.first.size() - 2)));
}

void TQuickIni::ReadSectionValues(const std::u16string& Section, TStrings* Strings) {
    CheckStrings(Strings);
    Strings->clear();
    const int S = FindSection(Section);
    if (S < 0) return;
    const auto [First, End] = SectionLines(S);
    for (int I = First; I < End; ++I) Strings->push_back(FIniFile[size_t(I)]);
}

void TQuickIni::WriteString(const std::u16string& Section, const std::u16string& Ident,
                            const std::u16string& Value) {
    const std::u16string Line = Ident + u"=" + Value;
    const int S = FindSection(Section);
    if (S < 0) {
        const std::u16string Header = u"[" + Section + u"]";
        FSections.emplace_back(Trim(Header), int(FIniFile.size()));
        FIndex.emplace(Lower(FSections.back().first), int(FSections.size()) - 1);
        FIniFile.push_back(Header);
        if (!Ident.empty()) FIniFile.push_back(Line);
    } else {
        if (Ident.empty()) return;
        const std::u16string K = Lower(Ident);
        const auto [First, End] = SectionLines(S);
        int Found = -1;
        for (int I = First; I < End && Found < 0; ++I)
            if (KeyOf(FIniFile[size_t(I)]) == K) Found = I;
        if (Found >= 0) {
            FIniFile[size_t(Found)] = Line;
        } else {
            FIniFile.insert(FIniFile.begin() + End, Line);
            ShiftSections(End, 1);
        }
    }
    // A written line that itself reads as a header starts a section.
    if (IsHeader(Line) && !Ident.empty()) RebuildSections();
}

void TQuickIni::WriteInteger(const std::u16string& Section, const std::u16string& Ident,
                             int32_t Value) {
    WriteString(Section, Ident, ToWide(std::to_string(Value)));
}

void TQuickIni::WriteBool(const std::u16string& Section, const std::u16string& Ident, bool Value) {
    WriteString(Section, Ident, Value ? u"1" : u"0");
}

void TQuickIni::DeleteKey(const std::u16string& Section, const std::u16string& Ident) {
    const int S = FindSection(Section);
    if (S < 0) return;
    const std::u16string K = Lower(Ident);
    const auto [First, End] = SectionLines(S);
    for (int I = First; I < End; ++I) {
        if (KeyOf(FIniFile[size_t(I)]) == K) {
            FIniFile.erase(FIniFile.begin() + I);
            ShiftSections(I + 1, -1);
            return;
        }
    }
}

void TQuickIni::EraseSection(const std::u16string& Section) {
    const int S = FindSection(Section);
    if (S < 0) return;
    const int Header = FSections[size_t(S)].second;
    const int End = SectionLines(S).second;
    FIniFile.erase(FIniFile.begin() + Header, FIniFile.begin() + End);
    int Removed = End - Header;
    // A section after the start of the text leaves one empty line behind.
    if (Header > 0) {
        FIniFile.insert(FIniFile.begin() + Header, std::u16string());
        --Removed;
    }
    FSections.erase(FSections.begin() + S);
    ShiftSections(End, -Removed);
    RebuildIndex();
}

}  // namespace velmo
