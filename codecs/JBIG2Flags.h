// The flag fields of JBIG2 segments: each kind of flags splits the value read
// from the stream into its named fields once, and the segment asks for them
// by name. A missing name reads as 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace velmo::jbig2 {

class TFlags {
public:
    virtual ~TFlags() = default;
    virtual void setFlags(int32_t FlagsAsInt) = 0;
    int32_t getFlagValue(std::string_view Key) const {
        for (size_t I = 0; I < FCount; ++I)
            if (flags[I].first == Key) return flags[I].second;
        return 0;
    }
    int32_t flagsAsInt = 0;

protected:
    struct TField {
        std::string_view Key;
        int Shift;
        int Bits;
        bool Signed = false;
    };
    template <size_t N>
    void Split(int32_t Value, const std::array<TField, N>& Fields) {
        static_assert(N <= MaxFields);
        flagsAsInt = Value;
        FCount = N;
        for (size_t I = 0; I < N; ++I) {
            const TField& F = Fields[I];
            int32_t V = int32_t((uint32_t(Value) >> F.Shift) & ((1u << F.Bits) - 1));
            if (F.Signed && (V >> (F.Bits - 1))) V -= int32_t(1) << F.Bits;
            flags[I] = {F.Key, V};
        }
    }

private:
    static constexpr size_t MaxFields = 10;

protected:
    std::array<std::pair<std::string_view, int32_t>, MaxFields> flags{};

private:
    size_t FCount = 0;
};

#define VPL_JBIG2_FLAGS(Name, ...)                                             \
    class Name final : public TFlags {                                         \
    public:                                                                    \
        void setFlags(int32_t FlagsAsInt) override { Split(FlagsAsInt, Fields); } \
                                                                               \
    private:                                                                   \
        static constexpr std::array Fields{__VA_ARGS__};                       \
    };

VPL_JBIG2_FLAGS(TPageInformationFlags, TField{"DEFAULT_PIXEL_VALUE", 2, 1},
                TField{"DEFAULT_COMBINATION_OPERATOR", 3, 2})
VPL_JBIG2_FLAGS(TRegionFlags, TField{"EXTERNAL_COMBINATION_OPERATOR", 0, 3})
VPL_JBIG2_FLAGS(TGenericRegionFlags, TField{"MMR", 0, 1}, TField{"GB_TEMPLATE", 1, 2}, TField{"TPGDON", 3, 1})
VPL_JBIG2_FLAGS(TRefinementRegionFlags, TField{"GR_TEMPLATE", 0, 1}, TField{"TPGDON", 1, 1})
VPL_JBIG2_FLAGS(TPatternDictionaryFlags, TField{"HD_MMR", 0, 1}, TField{"HD_TEMPLATE", 1, 2})
VPL_JBIG2_FLAGS(THalftoneRegionFlags, TField{"H_MMR", 0, 1}, TField{"H_TEMPLATE", 1, 2},
                TField{"H_ENABLE_SKIP", 3, 1}, TField{"H_COMB_OP", 4, 3}, TField{"H_DEF_PIXEL", 7, 1})
VPL_JBIG2_FLAGS(TSymbolDictionaryFlags, TField{"SD_HUFF", 0, 1}, TField{"SD_REF_AGG", 1, 1},
                TField{"SD_HUFF_DH", 2, 2}, TField{"SD_HUFF_DW", 4, 2}, TField{"SD_HUFF_BM_SIZE", 6, 1},
                TField{"SD_HUFF_AGG_INST", 7, 1}, TField{"BITMAP_CC_USED", 8, 1},
                TField{"BITMAP_CC_RETAINED", 9, 1}, TField{"SD_TEMPLATE", 10, 2}, TField{"SD_R_TEMPLATE", 12, 1})
VPL_JBIG2_FLAGS(TTextRegionFlags, TField{"SB_HUFF", 0, 1}, TField{"SB_REFINE", 1, 1},
                TField{"LOG_SB_STRIPES", 2, 2}, TField{"REF_CORNER", 4, 2}, TField{"TRANSPOSED", 6, 1},
                TField{"SB_COMB_OP", 7, 2}, TField{"SB_DEF_PIXEL", 9, 1}, TField{"SB_DS_OFFSET", 10, 5, true},
                TField{"SB_R_TEMPLATE", 15, 1})
VPL_JBIG2_FLAGS(TTextRegionHuffmanFlags, TField{"SB_HUFF_FS", 0, 2}, TField{"SB_HUFF_DS", 2, 2},
                TField{"SB_HUFF_DT", 4, 2}, TField{"SB_HUFF_RDW", 6, 2}, TField{"SB_HUFF_RDH", 8, 2},
                TField{"SB_HUFF_RDX", 10, 2}, TField{"SB_HUFF_RDY", 12, 2}, TField{"SB_HUFF_RSIZE", 14, 1})

#undef VPL_JBIG2_FLAGS

}  // namespace velmo::jbig2
