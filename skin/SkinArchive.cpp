#include "skin/SkinArchive.h"

#include <cstring>

#include "platform/files/FileStream.h"
#include "platform/files/WideFile.h"
#include "platform/text/AnsiCodePage.h"
#include "platform/ui/Dialogs.h"
#include "skin/SkinLzh.h"

namespace velmo {

namespace {

int32_t ReadInt32LE(const char* P) {
    uint32_t V = 0;
    for (int I = 3; I >= 0; --I) V = (V << 8) | uint8_t(P[I]);
    return int32_t(V);
}

void AppendInt32LE(std::string& Out, uint32_t V) {
    for (int I = 0; I < 4; ++I) Out.push_back(char((V >> (8 * I)) & 0xFF));
}

std::u16string AsciiLower(std::u16string S) {
    for (char16_t& C : S)
        if (C >= u'A' && C <= u'Z') C = char16_t(C + 32);
    return S;
}

}  // namespace

bool UnpackSkinContainer(TStream& Source, TMemoryStream& Dest) {
    Dest.Clear();
    Source.SetPosition(0);
    char Head[4];
    if (Source.Read(Head, 4) != 4) return false;
    const uint32_t TextSize = uint32_t(ReadInt32LE(Head));
    if (int64_t(TextSize) > MaxSkinUnpackedSize) return false;
    TLZH Lzh;
    Lzh.StreamIn = &Source;
    Lzh.StreamOut = &Dest;
    Lzh.UnpackStreams(TextSize, MaxSkinUnpackedSize);
    // The last match may reach past the stated length: the length decides.
    if (Dest.Size() > int64_t(TextSize)) Dest.SetSize(TextSize);
    Dest.SetPosition(0);
    return Lzh.Written >= int64_t(TextSize) && Lzh.Overrun <= TLZH::MaxOverrun;
}

std::string PackSkinContainer(std::string_view Data) {
    std::string Out;
    AppendInt32LE(Out, uint32_t(Data.size()));
    Out += TLZH::Pack(Data);
    return Out;
}

int SkinVersionBlockSize(int32_t Version) {
    switch (Version) {
        case 20000:
            return 0;
        case 30000:
            return 256;
        case 40000:
            return 80;
        case 50000:
            return 48;
        case 60000:
            return 117;
        case 70000:
            return 69;
        default:
            return -1;
    }
}

bool TSkinReader::Decompress(TStream& source, TMemoryStream& Dest) {
    Dest.SetPosition(0);
    return UnpackSkinContainer(source, Dest);
}

void TSkinReader::ClearMembers() {
    Dir.clear();
    Num = 0;
    sizes.fill(0);
    ms.Clear();
    FOffsets.clear();
    FIndex.clear();
}

bool TSkinReader::Loadfromstream(TMemoryStream& r2) {
    ClearMembers();
    TMemoryStream Unpacked;
    if (!Decompress(r2, Unpacked)) return false;
    return LoadUnpacked(Unpacked.Bytes());
}

bool TSkinReader::LoadUnpacked(const std::string& Data) {
    const int64_t Size = int64_t(Data.size());
    if (Size < 16) return false;
    header.Version = ReadInt32LE(Data.data());
    header.DirLen = ReadInt32LE(Data.data() + 4);
    header.U1 = ReadInt32LE(Data.data() + 8);
    header.U2 = ReadInt32LE(Data.data() + 12);
    const int Block = SkinVersionBlockSize(header.Version);
    if (Block < 0) {
        MessageBoxW(nullptr, u"This is Older Skin File\rPlease update to new version !", nullptr,
                    MB_OK);
        return false;
    }
    // Every part must lie inside the data.
    int64_t Pos = 16 + int64_t(Block);
    if (header.DirLen < 0 || Pos + header.DirLen > Size) return false;
    const std::u16string Text =
        AsciiLower(AnsiToWide(std::string_view(Data.data() + Pos, size_t(header.DirLen))));
    Pos += header.DirLen;

    // Lines end at CR, LF or CR LF; the break after the last name makes no
    // extra entry.
    std::vector<std::u16string> Names;
    size_t Start = 0;
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == u'\r' || Text[I] == u'\n') {
            Names.emplace_back(Text.substr(Start, I - Start));
            if (Text[I] == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
            Start = I + 1;
            if (Names.size() > size_t(MaxSkinMembers)) return false;
        }
    }
    if (Start < Text.size()) Names.emplace_back(Text.substr(Start));
    if (Names.size() > size_t(MaxSkinMembers)) return false;

    const int64_t Count = int64_t(Names.size());
    if (Pos + 4 * Count > Size) return false;
    std::vector<int64_t> Offsets(size_t(Count), 0);
    int64_t Sum = 0;
    std::array<int32_t, MaxSkinMembers> Sizes{};
    for (int64_t I = 0; I < Count; ++I) {
        const int32_t S = ReadInt32LE(Data.data() + Pos + 4 * I);
        if (S < 0) return false;
        Sizes[size_t(I)] = S;
        Offsets[size_t(I)] = Sum;
        Sum += S;
    }
    Pos += 4 * Count;
    if (Sum > Size - Pos) return false;

    Dir = std::move(Names);
    Num = int32_t(Count);
    sizes = Sizes;
    FOffsets = std::move(Offsets);
    for (int I = 0; I < Num; ++I) FIndex.emplace(Dir[size_t(I)], I);
    ms.Clear();
    ms.WriteBuffer(Data.data() + Pos, Size - Pos);
    ms.SetPosition(0);
    return true;
}

bool TSkinReader::loadfromfile(const std::u16string& aname) {
    ClearMembers();
    const THandle H =
        CreateFileW(aname, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (H == INVALID_HANDLE_VALUE) return false;
    THandleStream File(H, true);
    TMemoryStream Packed;
    const int64_t Size = File.Size();
    if (Size < 0) return false;
    // A file larger than any archive this reader accepts is not read whole.
    if (Size > MaxSkinUnpackedSize * 2) return false;
    try {
        Packed.CopyFrom(File, Size);
    } catch (const EStreamError&) {
        return false;
    }
    return Loadfromstream(Packed);
}

void TSkinReader::readfile(const std::u16string& aname, TMemoryStream& m) {
    m.Clear();
    const auto It = FIndex.find(AsciiLower(aname));
    if (It != FIndex.end()) {
        const int I = It->second;
        m.WriteBuffer(ms.Memory() + FOffsets[size_t(I)], sizes[size_t(I)]);
    }
    m.SetPosition(0);
}

void TSkinReader::readIni(const std::u16string& aname, TMemoryStream& m, std::u16string& fname) {
    m.Clear();
    for (int I = 0; I < Num; ++I) {
        if (Dir[size_t(I)].find(aname) != std::u16string::npos) {
            m.WriteBuffer(ms.Memory() + FOffsets[size_t(I)], sizes[size_t(I)]);
            m.SetPosition(0);
            fname = Dir[size_t(I)];
            return;
        }
    }
}

}  // namespace velmo
