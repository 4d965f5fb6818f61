// Placeable WMF files built in code: records from their function and
// parameter words, the header's sizes and checksum filled in at the end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/metafile/MetafileRecords.h"

namespace vpltest {

class TWmfBuilder {
public:
    // A placeable box of Left, Top, Right, Bottom in units of Inch per inch.
    TWmfBuilder(int16_t Left, int16_t Top, int16_t Right, int16_t Bottom, uint16_t Inch)
        : FBox{Left, Top, Right, Bottom}, FInch(Inch) {}

    // A record of 16-bit words.
    TWmfBuilder& Words(uint16_t Function, const std::vector<int32_t>& W) {
        velmo::metafile::TByteWriter P;
        for (int32_t V : W) P.U16(uint16_t(V));
        return Record(Function, P.Data());
    }
    // A record of raw parameter bytes (padded to whole words).
    TWmfBuilder& Record(uint16_t Function, std::string_view Params) {
        std::string P(Params);
        if (P.size() % 2) P.push_back('\0');
        const uint32_t Size = uint32_t(3 + P.size() / 2);
        FRecords.U32(Size);
        FRecords.U16(Function);
        FRecords.Bytes(P);
        FMax = std::max(FMax, Size);
        return *this;
    }
    // A record whose size field is set as given, whatever its bytes.
    TWmfBuilder& Raw(std::string_view Bytes) {
        FRecords.Bytes(Bytes);
        return *this;
    }
    // Objects the header announces.
    TWmfBuilder& Objects(uint16_t N) {
        FObjects = N;
        return *this;
    }

    std::string Finish() {
        velmo::metafile::TByteWriter Out;
        Out.U32(velmo::metafile::PlaceableKey);
        Out.U16(0);
        for (int16_t V : FBox) Out.I16(V);
        Out.U16(FInch);
        Out.U32(0);
        uint16_t Sum = 0;
        for (size_t I = 0; I < 20; I += 2)
            Sum ^= uint16_t(uint8_t(Out.Data()[I]) | uint8_t(Out.Data()[I + 1]) << 8);
        Out.U16(Sum);
        std::string Body = FRecords.Data();
        velmo::metafile::TByteWriter End;
        End.U32(3);
        End.U16(0);
        Body += End.Data();
        Out.U16(1);  // in memory
        Out.U16(9);
        Out.U16(0x0300);
        Out.U32(uint32_t(9 + Body.size() / 2));
        Out.U16(FObjects);
        Out.U32(FMax);
        Out.U16(0);
        Out.Bytes(Body);
        return std::move(Out.Data());
    }

private:
    int16_t FBox[4];
    uint16_t FInch;
    uint16_t FObjects = 16;
    uint32_t FMax = 9;  // the header counts as a record of 9 words
    velmo::metafile::TByteWriter FRecords;
};

}  // namespace vpltest
