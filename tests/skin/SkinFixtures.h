// Skin archives made in code: the unpacked layout (header, version block,
// directory, sizes, bodies) and its packed container; and our built-in skin
// in a component of its own, as the skinned-window tests take it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/files/Stream.h"
#include "skin/SkinData.h"
#include "skin/SkinLzh.h"
#include "skin/SkinResources.h"

namespace velmo::skintest {

struct TMember {
    std::string Name;
    std::string Body;
};

inline void PutInt32(std::string& Out, int64_t V) {
    const uint32_t U = uint32_t(V);
    for (int I = 0; I < 4; ++I) Out.push_back(char((U >> (8 * I)) & 0xFF));
}

inline int VersionBlock(int32_t Version) {
    switch (Version) {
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
            return 0;
    }
}

// The unpacked archive. The version block is filled with a recognisable
// pattern (it is skipped); the directory lines end with CR LF.
inline std::string UnpackedArchive(int32_t Version, const std::vector<TMember>& Members) {
    std::string Dir;
    for (const TMember& M : Members) Dir += M.Name + "\r\n";
    std::string Out;
    PutInt32(Out, Version);
    PutInt32(Out, int64_t(Dir.size()));
    PutInt32(Out, 0x11111111);
    PutInt32(Out, 0x22222222);
    for (int I = 0; I < VersionBlock(Version); ++I) Out.push_back(char(0xA0 + I % 7));
    Out += Dir;
    for (const TMember& M : Members) PutInt32(Out, int64_t(M.Body.size()));
    for (const TMember& M : Members) Out += M.Body;
    return Out;
}

// The packed container of Unpacked: its length, then the LZH stream.
inline std::string Container(const std::string& Unpacked) {
    std::string Out;
    PutInt32(Out, int64_t(Unpacked.size()));
    Out += TLZH::Pack(Unpacked);
    return Out;
}

// A small skin: two images named after the skin and its INI.
inline std::vector<TMember> SmallSkin() {
    std::string Bmp = "BM";
    for (int I = 0; I < 64; ++I) Bmp.push_back(char(I * 7));
    return {
        {"Demo_FrameTop.bmp", Bmp},
        {"demo_buttons.bmp", Bmp + Bmp},
        {"Demo.ini", "[Personality]\r\nSkinName=Demo\r\n[FORM]\r\nTopStretch=1\r\n"},
    };
}

// Size bytes drawn from the first Alphabet byte values.
inline std::string RandomBytes(size_t Size, uint32_t Seed, int Alphabet) {
    std::mt19937 Gen(Seed);
    std::string S(Size, '\0');
    for (char& C : S) C = char(Gen() % unsigned(Alphabet));
    return S;
}

inline std::string ReadWholeFile(const std::filesystem::path& P) {
    std::ifstream S(P, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(S)), std::istreambuf_iterator<char>());
}

// The first Count regular files under Dir, sorted by path (none when Dir
// is missing).
inline std::vector<std::filesystem::path> FirstFiles(const std::filesystem::path& Dir,
                                                     size_t Count) {
    std::vector<std::filesystem::path> Files;
    std::error_code Ec;
    if (!std::filesystem::is_directory(Dir, Ec)) return Files;
    for (auto It = std::filesystem::recursive_directory_iterator(
             Dir, std::filesystem::directory_options::skip_permission_denied, Ec);
         It != std::filesystem::recursive_directory_iterator(); It.increment(Ec)) {
        if (Ec) break;
        if (It->is_regular_file(Ec) && !It->is_symlink(Ec)) Files.push_back(It->path());
    }
    std::sort(Files.begin(), Files.end());
    if (Files.size() > Count) Files.resize(Count);
    return Files;
}

// Our built-in skin in a component of its own, the skin of one form (no
// manager is made), with every kind of control skinned.
inline std::unique_ptr<TSkinData> OwnSkinData() {
    auto D = std::make_unique<TSkinData>(nullptr);
    D->SetSkinFormtype(sfOnlyThisForm);
    const std::span<const uint8_t> Packed = OwnSkinArchive();
    TMemoryStream S;
    S.WriteBuffer(Packed.data(), int64_t(Packed.size()));
    D->LoadFromStream(S);
    return D;
}

// The same with the main window's choice of what is skinned and its
// disabling tag.
inline std::unique_ptr<TSkinData> MainWindowSkinData() {
    auto D = OwnSkinData();
    TSkinControlTypes T = TSkinControlTypes::All();
    T.Exclude(xcMenuItem);
    T.Exclude(xcFastReport);
    D->SetSkinControls(T);
    D->SetDisableTag(99);
    return D;
}

}  // namespace velmo::skintest
