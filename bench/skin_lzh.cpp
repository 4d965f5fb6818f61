// The unpack side of bench/skin_lzh.sh, and the maker of its inputs. Built
// from the codec's source alone, so that a run's start costs what a small
// program's does.
//   bench_skin_lzh inputs SKIN DIR  writes DIR/skin.skn (a copy of our packed
//                                   skin SKIN), DIR/mixed.skn (4 MiB of mixed
//                                   data packed) and each one's bit stream
//                                   as the member of an LHA archive of
//                                   method "-lh1-" (DIR/*.lzh)
//   bench_skin_lzh unpack FILE      unpacks a packed skin container to stdout
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "skin/SkinLzh.h"
#include "tests/skin/LhaMember.h"

namespace {

// A level-0 archive of one member holding Stream, the coded form of Data.
std::string LhaArchive(const std::string& Name, const std::string& Data, const std::string& Stream) {
    return velmo::lhamember::LhaMember(Name, Data, Stream) + std::string(1, '\0');
}

// Text-like data with repeats at every distance.
std::string MixedBytes(size_t Size) {
    std::mt19937 Gen(3);
    std::string S;
    while (S.size() < Size) {
        if (S.size() > 100 && Gen() % 3 == 0) {
            const size_t Back = 1 + Gen() % std::min<size_t>(S.size(), 4200);
            const size_t Len = 1 + Gen() % 80;
            for (size_t I = 0; I < Len; ++I) S.push_back(S[S.size() - Back]);
        } else {
            const size_t Len = 1 + Gen() % 12;
            for (size_t I = 0; I < Len; ++I) S.push_back(char('a' + Gen() % 40));
        }
    }
    S.resize(Size);
    return S;
}

std::string Read(const char* Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// A packed container: the unpacked length, then the coded stream.
std::string Container(const std::string& Data) {
    std::string Out;
    velmo::lhamember::Put32(Out, uint32_t(Data.size()));
    return Out + velmo::TLZH::Pack(Data);
}

// The bytes of a container; false when its stream does not give them all.
bool Unpack(const std::string& Packed, std::string& Data) {
    if (Packed.size() < 4) return false;
    uint32_t Size = 0;
    for (int I = 3; I >= 0; --I) Size = (Size << 8) | uint8_t(Packed[size_t(I)]);
    if (Size > (64u << 20)) return false;
    velmo::TLZH::TUnpacked Out = velmo::TLZH::Unpack(std::string_view(Packed).substr(4), Size, 64 << 20);
    Data = std::move(Out.Data);
    return Out.Complete && Data.size() == Size;
}

bool Write(const std::string& Path, const std::string& Bytes) {
    std::ofstream O(Path, std::ios::binary);
    O.write(Bytes.data(), std::streamsize(Bytes.size()));
    return bool(O);
}

// The container of Data and its bit stream as an LHA member.
bool WritePair(const std::string& Dir, const std::string& Base, const std::string& Data) {
    const std::string Packed = Container(Data);
    return Write(Dir + "/" + Base + ".skn", Packed) &&
           Write(Dir + "/" + Base + ".lzh", LhaArchive(Base, Data, Packed.substr(4)));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string Mode = argc >= 2 ? argv[1] : "";
    if (Mode == "inputs" && argc == 4) {
        std::string Skin;
        if (!Unpack(Read(argv[2]), Skin)) return std::fprintf(stderr, "%s: no skin archive\n", argv[2]), 1;
        return WritePair(argv[3], "skin", Skin) && WritePair(argv[3], "mixed", MixedBytes(4 << 20)) ? 0 : 1;
    }
    if (Mode == "unpack" && argc == 3) {
        std::string Data;
        if (!Unpack(Read(argv[2]), Data)) return 1;
        std::fwrite(Data.data(), 1, Data.size(), stdout);
        return 0;
    }
    std::fprintf(stderr, "usage: %s inputs SKIN.skn DIR | unpack FILE.skn\n", argv[0]);
    return 2;
}
