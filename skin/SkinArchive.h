// The skin archive: a packed container (4-byte length, then the LZH stream)
// whose unpacked bytes are a small header, a version block, a directory of
// member names, the member sizes and the member bodies.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files/Stream.h"

namespace velmo {

// The first 16 bytes of an unpacked archive. Its own namespace keeps the
// name free for the header control's skinner (velmo::TSkinHeader).
namespace skinarchive {
struct TSkinHeader {
    int32_t Version = 0;
    int32_t DirLen = 0;
    int32_t U1 = 0;
    int32_t U2 = 0;
};
}  // namespace skinarchive

// Unpacked data larger than this is refused: a stated length is only a
// claim, and the data is grown as it is decoded.
inline constexpr int64_t MaxSkinUnpackedSize = int64_t(64) << 20;
// Members an archive may list.
inline constexpr int MaxSkinMembers = 1001;

// Unpacks a packed container read from Source's start into Dest (emptied
// first, rewound after). False when the container is shorter than its
// length field, states more than the cap, or its stream runs out before its
// stated length; Dest then holds what was decoded.
bool UnpackSkinContainer(TStream& Source, TMemoryStream& Dest);
// Packs Data into a container: its length, then the LZH stream.
std::string PackSkinContainer(std::string_view Data);

// The size of the version block that follows the header, -1 for a version
// this reader does not know.
int SkinVersionBlockSize(int32_t Version);

class TSkinReader {
public:
    // Rewinds both streams, reads the length from source and unpacks the
    // rest into Dest. False as for UnpackSkinContainer.
    bool Decompress(TStream& source, TMemoryStream& Dest);
    // Unpacks the container in r2 and loads the archive. A refused archive
    // leaves no members.
    bool Loadfromstream(TMemoryStream& r2);
    // The same for a file; False when it cannot be read.
    bool loadfromfile(const std::u16string& aname);
    // Copies the member aname (any case) into m and rewinds m; m stays
    // empty when there is no such member.
    void readfile(const std::u16string& aname, TMemoryStream& m);
    // Copies the first member whose name contains aname into m, rewinds m
    // and sets fname to the member's name.
    void readIni(const std::u16string& aname, TMemoryStream& m, std::u16string& fname);

    // The directory, lower-cased, one name per entry.
    std::vector<std::u16string> Dir;
    int32_t dirlen = 0;
    int32_t Num = 0;
    std::array<int32_t, MaxSkinMembers> sizes{};
    // The body area: every member, concatenated.
    TMemoryStream ms;
    skinarchive::TSkinHeader header;
    skinarchive::TSkinHeader header2;

private:
    void ClearMembers();
    bool LoadUnpacked(const std::string& Data);

    // Start of each member in ms, and the first member of each name.
    std::vector<int64_t> FOffsets;
    std::unordered_map<std::u16string, int> FIndex;
};

}  // namespace velmo
