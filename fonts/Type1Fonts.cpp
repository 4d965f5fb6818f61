// Embedded Type 1 fonts made from a PFM metrics file and the PFB font file
// of the same name.
#include "fonts/Type1Fonts.h"

#include <algorithm>
#include <cstdlib>

#include "core/FileHelpers.h"
#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "fonts/Font.h"

namespace velmo {

namespace type1files {
namespace {

// Little-endian values at an offset of the file; 0 for bytes beyond its end.
uint32_t ByteAt(std::string_view D, uint64_t Offset) {
    return Offset < D.size() ? uint8_t(D[size_t(Offset)]) : 0u;
}
uint32_t Word16At(std::string_view D, uint64_t Offset) {
    return ByteAt(D, Offset) | ByteAt(D, Offset + 1) << 8;
}
int32_t Int16At(std::string_view D, uint64_t Offset) {
    return int16_t(uint16_t(Word16At(D, Offset)));
}
uint32_t Word32At(std::string_view D, uint64_t Offset) {
    return Word16At(D, Offset) | Word16At(D, Offset + 2) << 16;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// The next integer of Rest after its first character: anything up to a
// digit or "-" is passed over, the sign and the digits after it are the
// number. A fraction after the digits is passed over too, so that the next
// call reads the next number rather than the fraction's digits.
int32_t ReadNextInteger(std::string_view& Rest) {
    if (!Rest.empty()) Rest.remove_prefix(1);
    while (!Rest.empty() && !IsDigit(Rest.front()) && Rest.front() != '-') Rest.remove_prefix(1);
    if (Rest.empty()) return 0;
    size_t N = 1;
    while (N < Rest.size() && IsDigit(Rest[N])) ++N;
    const int32_t Value = StrToIntDefA(Rest.substr(0, N), 0);
    Rest.remove_prefix(N);
    if (!Rest.empty() && Rest.front() == '.') {
        size_t F = 1;
        while (F < Rest.size() && IsDigit(Rest[F])) ++F;
        Rest.remove_prefix(F);
    }
    return Value;
}

// The token after the first character of Rest and the spaces that follow
// it, up to the next space or the end.
std::string ReadNextToken(std::string_view Rest) {
    if (!Rest.empty()) Rest.remove_prefix(1);
    while (!Rest.empty() && Rest.front() == ' ') Rest.remove_prefix(1);
    return std::string(Rest.substr(0, Rest.find(' ')));
}

}  // namespace
}  // namespace type1files

// ---------------------------------------------------------------------------
// PFM files

void ReadPFMFile(std::string_view Data, TPFMInfo& Info) {
    using namespace type1files;
    Info = TPFMInfo();
    // The fixed header runs to the extent table's offset at 123.
    constexpr size_t kHeaderSize = 127;
    if (Data.size() < kHeaderSize) return;
    const uint32_t Version = Word16At(Data, 0);
    if ((Version != 0x0100 && Version != 0x0200) || Word32At(Data, 2) != Data.size() ||
        Word16At(Data, 66) != 0x0081)
        return;

    Info.Height = int32_t(Word16At(Data, 68));
    Info.InternalLeading = int32_t(Word16At(Data, 76));
    Info.ExternalLeading = int32_t(Word16At(Data, 78));
    Info.IsItalic = ByteAt(Data, 80) == 1;
    Info.IsSymbol = ByteAt(Data, 85) == 2;
    const uint32_t PitchAndFamily = ByteAt(Data, 90);
    Info.IsSerif = (PitchAndFamily & 0x10) != 0 && (PitchAndFamily & 0x20) == 0;
    Info.IsFixed = (PitchAndFamily & 0x30) == 0x30;
    Info.IsScript = (PitchAndFamily & 0x40) != 0;
    Info.AvgWidth = int32_t(Word16At(Data, 91));
    Info.MaxWidth = int32_t(Word16At(Data, 93));
    Info.FirstChar = int32_t(ByteAt(Data, 95));
    Info.LastChar = int32_t(ByteAt(Data, 96));

    if (const uint32_t Face = Word32At(Data, 105); Face < Data.size()) {
        const std::string_view Name = Data.substr(Face);
        Info.FontName = std::string(Name.substr(0, Name.find('\0')));
    }

    Info.ItalicAngle = Info.CapHeight = Info.Height = Info.Ascent = Info.Descent = 0;
    // Extended metrics: the size, six values not used here, then the five
    // read; those beyond the end of the file read as 0.
    const uint64_t Etm = Word32At(Data, 119);
    Info.CapHeight = Int16At(Data, Etm + 14);
    Info.Ascent = Int16At(Data, Etm + 18);
    Info.Descent = -std::abs(Int16At(Data, Etm + 20));
    Info.ItalicAngle = Int16At(Data, Etm + 22) / 10;
    if (Info.CapHeight < 0 || Info.CapHeight > 2000 || Info.Ascent < 0 || Info.Ascent > 2000 ||
        Info.Descent < -500)
        Info.ItalicAngle = Info.CapHeight = Info.Ascent = Info.Descent = 0;

    // One 16-bit width per code, as many as the file holds.
    const uint64_t Extents = Word32At(Data, 123);
    int64_t Count = std::max<int64_t>(0, int64_t(Info.LastChar) - Info.FirstChar + 1);
    const int64_t Room = Extents < Data.size() ? int64_t(Data.size() - Extents) / 2 : 0;
    Count = std::min(Count, Room);
    Info.Widths.resize(size_t(Count));
    for (int64_t I = 0; I < Count; ++I)
        Info.Widths[size_t(I)] = int32_t(Word16At(Data, Extents + 2 * uint64_t(I)));
    Info.LastChar = Info.FirstChar + int32_t(Count) - 1;
}

// ---------------------------------------------------------------------------
// PFB files

void ReadPFBFile(std::string_view File, TPFBInfo& Info) {
    using namespace type1files;
    Info = TPFBInfo();
    size_t P = 0;
    while (P + 2 <= File.size() && uint8_t(File[P]) == 0x80) {
        const uint8_t Type = uint8_t(File[P + 1]);
        if (Type != 1 && Type != 2) break;
        if (P + 6 > File.size()) break;
        const uint64_t Length = Word32At(File, P + 2);
        P += 6;
        const size_t Available = File.size() - P;
        const bool Truncated = Length > Available;
        const size_t Taken = Truncated ? Available : size_t(Length);
        // Lengths stay within 32 bits: the file is read whole and its size
        // is held below 2 GB.
        if (Type == 1) {
            if (Info.Data.empty())
                Info.Length1 = int32_t(Taken);
            else
                Info.Length3 = int32_t(Taken);
        } else {
            Info.Length2 = int32_t(int64_t(Info.Length2) + int64_t(Taken));
        }
        Info.Data.append(File.substr(P, Taken));
        P += Taken;
        if (Truncated) break;
    }

    const std::string_view D = Info.Data;
    if (const size_t At = D.find("/FontBBox"); At != std::string_view::npos) {
        std::string_view Rest = D.substr(At + 9);
        Info.llx = ReadNextInteger(Rest);
        Info.lly = ReadNextInteger(Rest);
        Info.urx = ReadNextInteger(Rest);
        Info.ury = ReadNextInteger(Rest);
    }
    if (const size_t At = D.find("/FontName"); At != std::string_view::npos) {
        std::string Token = ReadNextToken(D.substr(At + 9));
        if (!Token.empty() && Token.front() == '/') Token.erase(0, 1);
        Info.FontName = std::move(Token);
    }
}

bool ReadFontFileBytes(const std::u16string& FileName, std::string& Data) {
    Data.clear();
    // Font files are far smaller; a larger file would not fit the 32-bit
    // lengths of the program stream.
    constexpr int64_t kMaxSize = int64_t(1) << 30;
    try {
        TVelmoPDFWideFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
        const int64_t Size = Stream.Size();
        if (Size < 0 || Size > kMaxSize) return false;
        Data.resize(size_t(Size));
        int64_t Done = 0;
        while (Done < Size) {
            const int64_t N = Stream.Read(Data.data() + Done, Size - Done);
            if (N <= 0) break;
            Done += N;
        }
        Data.resize(size_t(Done));
        return true;
    } catch (const std::exception&) {
        Data.clear();
        return false;
    }
}

// ---------------------------------------------------------------------------
// The font

bool TPDFFont::NewType1Font(std::u16string_view FileName) {
    const std::u16string PFMName(FileName);
    if (!FileExistsWide(PFMName)) return false;
    const std::u16string PFBName = ChangeFileExtWide(PFMName, u".pfb");
    if (!FileExistsWide(PFBName)) return false;
    // A file that exists but cannot be read writes nothing either.
    std::string PFMData, PFBData;
    if (!ReadFontFileBytes(PFMName, PFMData) || !ReadFontFileBytes(PFBName, PFBData)) return false;

    TPFMInfo Info;
    ReadPFMFile(PFMData, Info);
    PFMData.clear();
    TPFBInfo Program;
    ReadPFBFile(PFBData, Program);
    PFBData.clear();
    if (!Program.FontName.empty()) Info.FontName = Program.FontName;

    FirstChar = Info.FirstChar;
    LastChar = Info.LastChar;
    FFontName = Info.FontName;

    auto* Stream = FStructure->NewStream(std::move(Program.Data), FCompress);
    Stream->FDictionary->Add("Length1", FStructure->NewNumeric(Program.Length1));
    Stream->FDictionary->Add("Length2", FStructure->NewNumeric(Program.Length2));
    Stream->FDictionary->Add("Length3", FStructure->NewNumeric(Program.Length3));
    TPDFIndRef* ProgramRef = Register(Stream);

    // Codes follow WinAnsiEncoding, for a symbolic font too: its text is
    // given as the characters whose WinAnsi codes select its glyphs.
    BuildSimpleEncoding("WinAnsiEncoding", nullptr);

    int32_t Flags = 0;
    if (Info.IsFixed) Flags += 1;
    if (Info.IsSerif) Flags += 2;
    if (Info.IsSymbol) Flags += 4;
    if (Info.IsScript) Flags += 8;
    if (!Info.IsSymbol) Flags += 32;
    if (Info.IsItalic) Flags += 64;

    auto* Desc = FStructure->NewDictionary();
    Desc->Add("Type", FStructure->NewCommonName("FontDescriptor"));
    Desc->Add("FontName", FStructure->NewName(Info.FontName));
    Desc->Add("FontBBox",
              FStructure->NewIntArray({Program.llx, Program.lly, Program.urx, Program.ury}));
    Desc->Add("Flags", FStructure->NewNumeric(Flags));
    Desc->Add("MissingWidth", FStructure->NewNumeric(750));
    Desc->Add("StemV", FStructure->NewNumeric(0));
    Desc->Add("ItalicAngle", FStructure->NewNumeric(Info.ItalicAngle));
    Desc->Add("CapHeight", FStructure->NewNumeric(Info.CapHeight));
    Desc->Add("Ascent", FStructure->NewNumeric(Info.Ascent));
    Desc->Add("Descent", FStructure->NewNumeric(Info.Descent));
    Desc->Add("MaxWidth", FStructure->NewNumeric(Info.MaxWidth));
    Desc->Add("AvgWidth", FStructure->NewNumeric(Info.AvgWidth));
    Desc->Add("FontFile", ProgramRef);
    TPDFIndRef* DescRef = Register(Desc);

    Widths = Info.Widths;
    FFontDict = FStructure->NewDictionary();
    FFontDict->Add("Type", FStructure->NewCommonName("Font"));
    FFontDict->Add("Subtype", FStructure->NewCommonName("Type1"));
    FFontDict->Add("BaseFont", FStructure->NewName(Info.FontName));
    if (!Info.IsSymbol) FFontDict->Add("Encoding", FStructure->NewCommonName("WinAnsiEncoding"));
    FFontDict->Add("FirstChar", FStructure->NewNumeric(FirstChar));
    FFontDict->Add("LastChar", FStructure->NewNumeric(LastChar));
    FFontDict->Add("Widths", FStructure->NewIntArray(std::span<const int32_t>(Widths)));
    FFontDict->Add("FontDescriptor", DescRef);

    FFontType = ftType1;
    FIsEmbedded = true;
    FAscent = Info.Ascent;
    FDescent = Info.Descent;
    FAveCharWidth = Info.AvgWidth;
    FHeight = Info.Height;
    FInternalLeading = Info.InternalLeading;
    FExternalLeading = Info.ExternalLeading;
    FBound = {Program.llx, Program.ury, Program.urx, Program.lly};
    FIndRef = Register(FFontDict);
    return true;
}

}  // namespace velmo
