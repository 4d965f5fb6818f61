// The LZH codec: the symbols of small inputs, round trips over real files and
// random buffers, both stream paths, and damaged streams.
#include "skin/SkinLzh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/files/Stream.h"
#include "skin/SkinArchive.h"
#include "skin/SkinResources.h"
#include "tests/skin/OwnSkinSupport.h"
#include "tests/skin/SkinFixtures.h"

namespace velmo {
namespace {

using skintest::FirstFiles;
using skintest::RandomBytes;
using skintest::ReadWholeFile;

// Bytes an unpack writes for TextSize: the decoder completes the symbol that
// reaches TextSize, so TextSize 1 shows the first symbol's length.
int64_t BytesWrittenFor(const std::string& Packed, uint32_t TextSize) {
    size_t Pos = 0;
    int64_t Out = 0;
    TLZH Lzh;
    Lzh.LZHUnpack(
        TextSize,
        [&](void* B, uint16_t N, uint16_t& Got) {
            Got = 0;
            while (Got < N && Pos < Packed.size()) static_cast<char*>(B)[Got++] = Packed[Pos++];
        },
        [&](const void*, uint16_t N, uint16_t& Got) {
            Out += N;
            Got = N;
        });
    return Out;
}

// A stream that is no memory stream, so the codec goes through its byte
// callbacks.
class TPlainStream : public TStream {
public:
    explicit TPlainStream(std::string Data = {}) : Data(std::move(Data)) {}
    int64_t Read(void* Buffer, int64_t Count) override {
        const int64_t N = std::min<int64_t>(Count, int64_t(Data.size()) - Pos);
        if (N <= 0) return 0;
        std::copy_n(Data.data() + Pos, N, static_cast<char*>(Buffer));
        Pos += N;
        return N;
    }
    int64_t Write(const void* Buffer, int64_t Count) override {
        Data.append(static_cast<const char*>(Buffer), size_t(Count));
        Pos = int64_t(Data.size());
        return Count;
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        Pos = Origin == soBeginning ? Offset
              : Origin == soCurrent ? Pos + Offset
                                    : int64_t(Data.size()) + Offset;
        return Pos;
    }
    std::string Data;
    int64_t Pos = 0;
};

// Text-like data with repeats at every distance, so matches of all lengths
// and distances occur.
std::string MixedBytes(size_t Size, uint32_t Seed) {
    std::mt19937 Gen(Seed);
    std::string S;
    while (S.size() < Size) {
        if (S.size() > 100 && Gen() % 3 == 0) {
            const size_t Back = 1 + Gen() % std::min<size_t>(S.size(), 4200);
            const size_t Len = 1 + Gen() % 80;
            for (size_t I = 0; I < Len; ++I) S.push_back(S[S.size() - Back]);
        } else {
            const size_t Len = 1 + Gen() % 12;
            for (size_t I = 0; I < Len; ++I) S.push_back(char(Gen() % 256));
        }
    }
    S.resize(Size);
    return S;
}

void ExpectRoundTrip(const std::string& Data, const std::string& What) {
    const std::string Packed = TLZH::Pack(Data);
    const TLZH::TUnpacked Back = TLZH::Unpack(Packed, uint32_t(Data.size()));
    EXPECT_TRUE(Back.Complete) << What;
    EXPECT_TRUE(Back.Data == Data) << What << ": " << Data.size() << " bytes";
}

TEST(SkinLzh, PartCasesRoundTripDamage) {
    // --- Symbols of small inputs.
    {
        const std::string Spaces(100, ' ');
        const std::string Packed = TLZH::Pack(Spaces);
        EXPECT_EQ(Packed.size(), 5u);
        // Two matches, of 60 and 40, both reaching into the pre-filled ring.
        EXPECT_EQ(BytesWrittenFor(Packed, 1), 60);
        EXPECT_EQ(BytesWrittenFor(Packed, 61), 100);
        EXPECT_EQ(TLZH::Unpack(Packed, 100).Data, Spaces);
    }
    {
        const std::string Letters(10, 'q');
        const std::string Packed = TLZH::Pack(Letters);
        EXPECT_EQ(BytesWrittenFor(Packed, 1), 1);   // a literal
        EXPECT_EQ(BytesWrittenFor(Packed, 2), 10);  // then a match of 9
        EXPECT_EQ(TLZH::Unpack(Packed, 10).Data, Letters);
    }
    {
        const std::string Packed = TLZH::Pack("");
        EXPECT_FALSE(Packed.empty());  // one literal is coded anyway
        EXPECT_EQ(BytesWrittenFor(Packed, 1), 1);
        EXPECT_EQ(BytesWrittenFor(Packed, 0), 0);
        const TLZH::TUnpacked Nothing = TLZH::Unpack(Packed, 0);
        EXPECT_TRUE(Nothing.Complete);
        EXPECT_TRUE(Nothing.Data.empty());
    }

    // --- The byte callbacks and the memory path give the same stream; both
    // unpack paths give the input back.
    {
        const std::string Data = MixedBytes(50000, 7);
        TMemoryStream In, Out;
        In.WriteBuffer(Data);
        In.SetPosition(0);
        TLZH Mem;
        Mem.StreamIn = &In;
        Mem.StreamOut = &Out;
        int32_t Count = 0;
        Mem.PackStreams(Count);
        EXPECT_EQ(Count, 50000);
        TPlainStream PIn(Data), POut;
        TLZH Plain;
        Plain.StreamIn = &PIn;
        Plain.StreamOut = &POut;
        Plain.PackStreams(Count);
        EXPECT_EQ(Count, 50000);
        EXPECT_TRUE(POut.Data == Out.Bytes());
        EXPECT_TRUE(TLZH::Pack(Data) == Out.Bytes());

        TPlainStream UIn(POut.Data), UOut;
        TLZH Back;
        Back.StreamIn = &UIn;
        Back.StreamOut = &UOut;
        Back.UnpackStreams(50000);
        EXPECT_TRUE(UOut.Data.substr(0, 50000) == Data);
        EXPECT_EQ(Back.Overrun, 0);
    }

    // --- Round trips: the first 500 files under /usr/share/doc, read once.
    {
        const auto Files = FirstFiles("/usr/share/doc", 500);
        if (Files.empty()) std::cout << "no files under /usr/share/doc: that round trip skipped\n";
        for (const auto& F : Files) {
            ExpectRoundTrip(ReadWholeFile(F), F.string());
        }
    }
    // Our own skin's members (pictures and INI) and its whole unpacked body.
    {
        const auto Members = skintest::ArchiveMembers(OwnSkinArchive());
        EXPECT_GT(Members.size(), 40u) << "our skin is missing from the program";
        std::string All;
        for (const auto& [Name, Body] : Members) {
            ExpectRoundTrip(Body, "our skin's " + Name);
            All += Body;
        }
        ExpectRoundTrip(All, "our skin's members together");
    }
    // Random buffers: edges of the look-ahead and the ring, incompressible
    // data long enough to pass the tree's rebuild several times, and 1 MiB
    // of mixed data.
    {
        const size_t Sizes[] = {1, 2, 3, 59, 60, 61, 4035, 4036, 4095, 4096, 4097, 8192};
        for (size_t S : Sizes) {
            ExpectRoundTrip(RandomBytes(S, uint32_t(S), 256), "random " + std::to_string(S));
            ExpectRoundTrip(RandomBytes(S, uint32_t(S), 2), "two symbols " + std::to_string(S));
        }
        ExpectRoundTrip(RandomBytes(200000, 1, 256), "incompressible 200000");
        ExpectRoundTrip(RandomBytes(100000, 2, 3), "skewed 100000");
        ExpectRoundTrip(std::string(300000, 'z'), "one letter 300000");
        ExpectRoundTrip(MixedBytes(1 << 20, 3), "mixed 1 MiB");
    }

    // --- Damage: truncated and bit-flipped streams end within the caps.
    {
        const std::string Data = MixedBytes(60000, 11);
        const std::string Packed = TLZH::Pack(Data);
        for (size_t Cut : {size_t(0), size_t(1), Packed.size() / 3, Packed.size() / 2}) {
            const TLZH::TUnpacked Short =
                TLZH::Unpack(Packed.substr(0, Cut), uint32_t(Data.size()));
            EXPECT_FALSE(Short.Complete) << "cut at " << Cut;
            EXPECT_LT(Short.Data.size(), Data.size());
            // What the bits before the cut give is right.
            if (Short.Data.size() > 4000) {
                EXPECT_TRUE(Data.compare(0, Short.Data.size() - 4000, Short.Data, 0,
                                         Short.Data.size() - 4000) == 0);
            }
        }
        // Without its last byte the stream may still give everything (the
        // missing bits may be zeros), but never more.
        EXPECT_LE(
            TLZH::Unpack(Packed.substr(0, Packed.size() - 1), uint32_t(Data.size())).Data.size(),
            Data.size());
        std::mt19937 Gen(5);
        for (int I = 0; I < 60; ++I) {
            std::string Flipped = Packed;
            const size_t Bit = Gen() % (Flipped.size() * 8);
            Flipped[Bit / 8] = char(Flipped[Bit / 8] ^ (1 << (Bit % 8)));
            const TLZH::TUnpacked Back = TLZH::Unpack(Flipped, uint32_t(Data.size()));
            EXPECT_LE(Back.Data.size(), Data.size());
        }
        // A container that states far more than its stream holds, or more
        // than the cap, is refused without reserving what it states.
        struct TCase {
            uint32_t Stated;
            std::string Stream;
        };
        const TCase Cases[] = {
            {0xFFFFFFFFu, Packed},
            {uint32_t(MaxSkinUnpackedSize + 1), Packed},
            {uint32_t(MaxSkinUnpackedSize), Packed.substr(0, 40)},
            {uint32_t(Data.size()) + 100, Packed},
        };
        for (const TCase& C : Cases) {
            std::string Container;
            for (int K = 0; K < 4; ++K) Container.push_back(char((C.Stated >> (8 * K)) & 0xFF));
            Container += C.Stream;
            TMemoryStream Src, Dest;
            Src.WriteBuffer(Container);
            EXPECT_FALSE(UnpackSkinContainer(Src, Dest)) << C.Stated;
            EXPECT_LE(Dest.Size(), int64_t(Data.size()) + 100);
        }
        // The stated length cuts the last match.
        std::string Exact;
        for (int K = 0; K < 4; ++K) Exact.push_back(char((70u >> (8 * K)) & 0xFF));
        Exact += TLZH::Pack(std::string(100, ' '));
        TMemoryStream Src, Dest;
        Src.WriteBuffer(Exact);
        EXPECT_TRUE(UnpackSkinContainer(Src, Dest));
        EXPECT_EQ(Dest.Bytes(), std::string(70, ' '));
    }
}

}  // namespace
}  // namespace velmo
