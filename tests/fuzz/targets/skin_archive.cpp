// Any bytes as a packed skin container: unpacked within the caps, loaded as
// an archive and every member read back by name; the input itself packed
// and unpacked again gives the same bytes.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "skin/SkinArchive.h"
#include "skin/SkinLzh.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

void SkinArchive(std::string_view Data) {
    TMemoryStream Packed;
    Packed.WriteBuffer(Data);
    TMemoryStream Unpacked;
    const bool Whole = UnpackSkinContainer(Packed, Unpacked);
    if (Unpacked.Size() > MaxSkinUnpackedSize) std::abort();
    if (Whole) {
        uint32_t Stated = 0;
        std::memcpy(&Stated, Data.data(), 4);
        if (Unpacked.Size() != int64_t(Stated)) std::abort();
    }

    // An archive of a version the reader does not know asks the user; the
    // load itself is the same for every known version.
    int32_t Version = 0;
    if (Whole && Unpacked.Size() >= 4) std::memcpy(&Version, Unpacked.Memory(), 4);
    if (Whole && SkinVersionBlockSize(Version) >= 0) {
        TSkinReader Reader;
        const bool Ok = Reader.Loadfromstream(Packed);
        if (!Ok) {
            if (Reader.Num != 0 || !Reader.Dir.empty() || Reader.ms.Size() != 0) std::abort();
        } else {
            if (Reader.Num != int32_t(Reader.Dir.size()) || Reader.Num > MaxSkinMembers)
                std::abort();
            int64_t Sum = 0;
            for (int I = 0; I < Reader.Num; ++I) Sum += Reader.sizes[size_t(I)];
            if (Sum > Reader.ms.Size()) std::abort();
            TMemoryStream M;
            for (int I = 0; I < Reader.Num; ++I) {
                Reader.readfile(Reader.Dir[size_t(I)], M);
                // The first member of a name answers.
                int First = I;
                for (int J = 0; J < I; ++J)
                    if (Reader.Dir[size_t(J)] == Reader.Dir[size_t(I)]) {
                        First = J;
                        break;
                    }
                if (M.Size() != Reader.sizes[size_t(First)] || M.Position() != 0) std::abort();
                if (I > 64) break;
            }
            std::u16string Name;
            Reader.readIni(u".ini", M, Name);
        }
    }

    // The encoder over the input's own bytes.
    const std::string_view Part = Data.substr(0, 1 << 16);
    const std::string Coded = TLZH::Pack(Part);
    const TLZH::TUnpacked Back = TLZH::Unpack(Coded, uint32_t(Part.size()));
    if (!Back.Complete || Back.Data != Part) std::abort();
}

}  // namespace

VPL_FUZZ_TARGET(skin_archive, SkinArchive);

}  // namespace velmo::fuzz
