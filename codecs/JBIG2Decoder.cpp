#include "codecs/JBIG2Decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "codecs/JBIG2Flags.h"
#include "codecs/JBIG2Regions.h"

namespace velmo {

namespace {

using namespace jbig2;

// ---------------------------------------------------------------------------
// The stream

class TJBIG2StreamDecoder;

struct TSegmentHeader {
    uint32_t segmentNumber = 0;
    int segmentType = 0;
    bool pageAssociationSizeSet = false, deferredNonRetainSet = false;
    uint32_t referredToSegmentCount = 0;
    std::vector<uint32_t> referredToSegments;
    uint32_t pageAssociation = 0;
    uint32_t dataLength = 0;  // 0xFFFFFFFF: unknown
    // A generic region of unknown data length whose end marker and row
    // count were found: the count is the region's height.
    bool UnknownLength = false;
};

// One segment of the stream; readSegment decodes its data (false ends the
// segment loop).
class TSegment {
public:
    explicit TSegment(TJBIG2StreamDecoder& Decoder) : decoder(&Decoder) {}
    virtual ~TSegment() = default;
    virtual bool readSegment(TStreamReader& R) = 0;
    TSegmentHeader segmentHeader;

protected:
    TJBIG2StreamDecoder* decoder;
};

// A region: immediate ones are composed into the page, intermediate ones
// keep their bitmap for the segments that refer to them.
class TRegionSegment : public TSegment {
public:
    TRegionSegment(TJBIG2StreamDecoder& Decoder, bool Immediate) : TSegment(Decoder), inlineImage(Immediate) {}
    bool inlineImage;
    uint32_t regionBitmapWidth = 0, regionBitmapHeight = 0;
    int32_t regionBitmapXLocation = 0, regionBitmapYLocation = 0;
    TRegionFlags regionFlags;
    std::shared_ptr<TJBIG2Bitmap> regionBitmap;  // an intermediate result
};

class TGenericRegionSegment : public TRegionSegment {
public:
    using TRegionSegment::TRegionSegment;
    bool readSegment(TStreamReader& R) override;
    TGenericRegionFlags genericRegionFlags;
};

class TRefinementRegionSegment : public TRegionSegment {
public:
    using TRegionSegment::TRegionSegment;
    bool readSegment(TStreamReader& R) override;
    TRefinementRegionFlags refinementRegionFlags;
};

class THalftoneRegionSegment : public TRegionSegment {
public:
    using TRegionSegment::TRegionSegment;
    bool readSegment(TStreamReader& R) override;
    THalftoneRegionFlags halftoneRegionFlags;
};

class TTextRegionSegment : public TRegionSegment {
public:
    using TRegionSegment::TRegionSegment;
    bool readSegment(TStreamReader& R) override;
    TTextRegionFlags textRegionFlags;
    TTextRegionHuffmanFlags textRegionHuffmanFlags;
    uint32_t noOfSymbolInstances = 0;
};

class TSymbolDictionarySegment : public TSegment {
public:
    using TSegment::TSegment;
    bool readSegment(TStreamReader& R) override;
    TSymbolDictionaryFlags symbolDictionaryFlags;
    uint32_t noOfExportedSymbols = 0, noOfNewSymbols = 0;
    std::vector<std::shared_ptr<TJBIG2Bitmap>> bitmaps;  // the exported symbols
    const std::vector<std::shared_ptr<TJBIG2Bitmap>>& getBitmaps() const { return bitmaps; }
    uint32_t getNoOfExportedSymbols() const { return noOfExportedSymbols; }
    // The coding statistics a dictionary keeps for later ones.
    TArithmeticDecoderStats genericRegionStats, refinementRegionStats;
    bool HasStats = false;
};

class TPatternDictionarySegment : public TSegment {
public:
    using TSegment::TSegment;
    bool readSegment(TStreamReader& R) override;
    TPatternDictionaryFlags patternDictionaryFlags;
    int width = 0, height = 0;  // of one pattern
    uint32_t grayMax = 0;
    int64_t size = 0;  // grayMax + 1
    std::vector<std::shared_ptr<TJBIG2Bitmap>> bitmaps;  // the patterns
    const std::vector<std::shared_ptr<TJBIG2Bitmap>>& getBitmaps() const { return bitmaps; }
    int64_t getSize() const { return size; }
};

class TPageInformationSegment : public TSegment {
public:
    using TSegment::TSegment;
    bool readSegment(TStreamReader& R) override;
    uint32_t pageBitmapWidth = 0, pageBitmapHeight = 0, xResolution = 0, yResolution = 0;
    TPageInformationFlags pageInformationFlags;
    uint16_t pageStriping = 0;
};

// A user Huffman table for the regions and dictionaries that refer to it.
class TTableSegment : public TSegment {
public:
    using TSegment::TSegment;
    bool readSegment(TStreamReader& R) override {
        HasTable = ReadCodeTable(R, Table);
        return true;
    }
    std::vector<THuffmanTable> Table;
    bool HasTable = false;
};

// Segments whose data are passed over: end of page, end of stripe (the page
// of unknown height grows with its regions only: a stripe's end row may lie
// past the data), end of file, profiles, extensions.
class TSkippedSegment : public TSegment {
public:
    using TSegment::TSegment;
    bool readSegment(TStreamReader&) override { return true; }
};
using TEndOfStripeSegment = TSkippedSegment;
using TExtensionSegment = TSkippedSegment;

struct TRegionInfo {
    uint32_t W = 0, H = 0;
    int32_t X = 0, Y = 0;
    int Op = 0;
};

class TJBIG2StreamDecoder {
public:
    TJBIG2BitmapFactory BitmapFactory;
    std::vector<std::unique_ptr<TSegment>> Segments;
    std::unique_ptr<TJBIG2Bitmap> Page;
    bool PageUnknownHeight = false;
    int PageDefault = 0;

    void decodeJBIG2(const uint8_t* Data, size_t Size) {
        TStreamReader R(Data, Size);
        size_t Pos = 0;
        if (Size >= 8 && std::memcmp(Data, "\x97JB2\r\n\x1A\n", 8) == 0) {
            R.setBytePointer(8);
            const uint8_t Flags = R.readByte();
            if (!(Flags & 1)) {
                // Random-access organisation: headers first, then data.
                if (!(Flags & 2)) R.readUInt32();
                DecodeRandomAccess(R);
                return;
            }
            if (!(Flags & 2)) R.readUInt32();
            Pos = R.bytePointer();
        }
        R.setBytePointer(Pos);
        while (R.bytePointer() < Size) {
            TSegment* S = nullptr;
            uint32_t Length = 0;
            if (!ReadHeader(R, S, Length)) return;
            size_t Start = R.bytePointer();
            size_t End;
            if (Length == 0xFFFFFFFF) {
                // A generic region of unknown length ends at its end marker
                // and row count. Without them (the stream cut after its last
                // segment) a segment takes the rest of the data, with the
                // size its own fields give.
                End = Size;
                if (S->segmentHeader.segmentType == 38 || S->segmentHeader.segmentType == 39) {
                    End = UnknownLengthEnd(Data, Size, Start);
                    S->segmentHeader.UnknownLength = End != 0;
                    if (!End) End = Size;
                }
            } else {
                End = Start + std::min<size_t>(Length, Size - Start);
            }
            if (!ReadSegment(*S, Data + Start, End - Start)) return;
            R.setBytePointer(End);
            if (S->segmentHeader.segmentType == 51) return;
        }
    }

private:
    void DecodeRandomAccess(TStreamReader& R) {
        std::vector<std::pair<TSegment*, uint32_t>> Headers;
        for (;;) {
            if (R.bytePointer() >= R.Size()) break;
            TSegment* S = nullptr;
            uint32_t Length = 0;
            if (!ReadHeader(R, S, Length) || Length == 0xFFFFFFFF) break;
            Headers.emplace_back(S, Length);
            if (S->segmentHeader.segmentType == 51) break;
        }
        size_t Pos = R.bytePointer();
        for (auto& [S, Length] : Headers) {
            if (Pos >= R.Size()) return;
            const size_t End = Pos + std::min<size_t>(Length, R.Size() - Pos);
            if (!ReadSegment(*S, R.Data() + Pos, End - Pos)) return;
            Pos = End;
        }
    }

    // Where data of unknown length ends: after the end marker of the
    // region's coding (00 00 for MMR, FF AC for arithmetic) and the row
    // count that follows it; 0 when the data hold no marker.
    static size_t UnknownLengthEnd(const uint8_t* Data, size_t Size, size_t Start) {
        // The region information field (17 bytes) and the flags byte.
        if (Size - Start < 18) return 0;
        const bool MMR = Data[Start + 17] & 1;
        for (size_t I = Start + 18; I + 6 <= Size; ++I) {
            if (MMR ? (Data[I] == 0 && Data[I + 1] == 0) : (Data[I] == 0xFF && Data[I + 1] == 0xAC))
                return I + 6;
        }
        return 0;
    }

    bool ReadHeader(TStreamReader& R, TSegment*& Out, uint32_t& Length) {
        TSegmentHeader H;
        TSegmentHeader* S = &H;
        S->segmentNumber = R.readUInt32();
        const uint8_t Flags = R.readByte();
        S->segmentType = Flags & 63;
        S->pageAssociationSizeSet = Flags & 64;
        S->deferredNonRetainSet = Flags & 128;
        const bool LongPage = S->pageAssociationSizeSet;
        if (R.bufferOverrun()) return false;
        const uint8_t C = R.readByte();
        uint32_t Count = C >> 5;
        if (Count == 7) {
            Count = uint32_t(C & 31) << 24;
            Count |= uint32_t(R.readByte()) << 16;
            Count |= uint32_t(R.readByte()) << 8;
            Count |= R.readByte();
            if (Count > R.Size()) return false;
            R.setBytePointer(R.bytePointer() + (Count + 8) / 8);
        }
        S->referredToSegmentCount = Count;
        const int RefSize = S->segmentNumber <= 256 ? 1 : S->segmentNumber <= 65536 ? 2 : 4;
        for (uint32_t I = 0; I < Count && !R.bufferOverrun(); ++I)
            S->referredToSegments.push_back(RefSize == 1 ? R.readByte() : RefSize == 2 ? R.readUInt16() : R.readUInt32());
        S->pageAssociation = LongPage ? R.readUInt32() : R.readByte();
        Length = S->dataLength = R.readUInt32();
        if (R.bufferOverrun()) return false;
        std::unique_ptr<TSegment> Segment = CreateSegment(H.segmentType);
        // An unknown type ends the stream.
        if (!Segment) return false;
        Segment->segmentHeader = std::move(H);
        Segments.push_back(std::move(Segment));
        Out = Segments.back().get();
        return true;
    }

    TSegment* findSegment(uint32_t Number) {
        for (auto& S : Segments)
            if (S->segmentHeader.segmentNumber == Number) return S.get();
        return nullptr;
    }

    // False ends the segment loop.
    static bool ReadSegment(TSegment& S, const uint8_t* Data, size_t Size) {
        TStreamReader R(Data, Size);
        return S.readSegment(R);
    }

    std::unique_ptr<TSegment> CreateSegment(int Type) {
        switch (Type) {
            case 0: return std::make_unique<TSymbolDictionarySegment>(*this);
            case 4: case 6: case 7: return std::make_unique<TTextRegionSegment>(*this, Type != 4);
            case 16: return std::make_unique<TPatternDictionarySegment>(*this);
            case 20: case 22: case 23: return std::make_unique<THalftoneRegionSegment>(*this, Type != 20);
            case 36: case 38: case 39: return std::make_unique<TGenericRegionSegment>(*this, Type != 36);
            case 40: case 42: case 43: return std::make_unique<TRefinementRegionSegment>(*this, Type != 40);
            case 48: return std::make_unique<TPageInformationSegment>(*this);
            case 53: return std::make_unique<TTableSegment>(*this);
            case 49: case 50: case 51: case 52: case 62: return std::make_unique<TSkippedSegment>(*this);
            default: return nullptr;
        }
    }

public:
    void PageInformation(TPageInformationSegment& S, TStreamReader& R) {
        if (S.segmentHeader.pageAssociation != 1 || Page) return;
        const uint32_t W = S.pageBitmapWidth = R.readUInt32();
        const uint32_t H = S.pageBitmapHeight = R.readUInt32();
        S.xResolution = R.readUInt32();
        S.yResolution = R.readUInt32();
        S.pageInformationFlags.setFlags(R.readByte());
        const uint16_t Striping = S.pageStriping = R.readUInt16();
        if (R.bufferOverrun()) return;
        PageDefault = S.pageInformationFlags.getFlagValue("DEFAULT_PIXEL_VALUE");
        PageUnknownHeight = H == 0xFFFFFFFF;
        const int64_t Height = PageUnknownHeight ? (Striping & 0x7FFF) : int64_t(H);
        Page = std::make_unique<TJBIG2Bitmap>(BitmapFactory, int64_t(W), Height);
        Page->clear(PageDefault);
    }


    static TRegionInfo ReadRegionInfo(TRegionSegment& S, TStreamReader& R) {
        TRegionInfo I;
        I.W = S.regionBitmapWidth = R.readUInt32();
        I.H = S.regionBitmapHeight = R.readUInt32();
        I.X = S.regionBitmapXLocation = int32_t(R.readUInt32());
        I.Y = S.regionBitmapYLocation = int32_t(R.readUInt32());
        S.regionFlags.setFlags(R.readByte());
        I.Op = S.regionFlags.getFlagValue("EXTERNAL_COMBINATION_OPERATOR");
        return I;
    }

    void Compose(TRegionSegment& S, std::shared_ptr<TJBIG2Bitmap> B, const TRegionInfo& I, bool Grows) {
        if (!S.inlineImage) {
            B->setBitmapNumber(int32_t(S.segmentHeader.segmentNumber));
            S.regionBitmap = std::move(B);
            return;
        }
        if (!Page || S.segmentHeader.pageAssociation != 1) return;
        if (Grows && PageUnknownHeight) Page->expand(BitmapFactory, int64_t(I.Y) + B->H, PageDefault);
        Page->combine(BitmapFactory, *B, I.X, I.Y, I.Op);
    }

    void GenericRegion(TGenericRegionSegment& S, TStreamReader& R) {
        TRegionInfo I = ReadRegionInfo(S, R);
        TGenericRegionFlags& F = S.genericRegionFlags;
        F.setFlags(R.readByte());
        const bool MMR = F.getFlagValue("MMR");
        TGenericParams P;
        P.Template = F.getFlagValue("GB_TEMPLATE");
        P.TPGDON = F.getFlagValue("TPGDON");
        if (!MMR) {
            const int N = P.Template == 0 ? 4 : 1;
            for (int K = 0; K < N; ++K) {
                P.AT[2 * K] = int8_t(R.readByte());
                P.AT[2 * K + 1] = int8_t(R.readByte());
            }
        }
        if (R.bufferOverrun()) return;
        // Data of unknown length ends with its row count.
        if (S.segmentHeader.UnknownLength && R.Size() >= 4) {
            const uint8_t* E = R.Data() + R.Size() - 4;
            I.H = uint32_t(E[0]) << 24 | uint32_t(E[1]) << 16 | uint32_t(E[2]) << 8 | E[3];
        }
        auto B = std::make_shared<TJBIG2Bitmap>(BitmapFactory, int64_t(I.W), int64_t(I.H));
        if (MMR) {
            TMMRDecoder MMRDecoder(R.Data() + R.bytePointer(), R.Size() - R.bytePointer());
            MMRDecoder.readBitmap(*B);
        } else {
            TArithmeticDecoderStats Stats(GenericContextCount(P.Template));
            TArithmeticDecoder AD(R.Data(), R.Size());
            AD.start(R.bytePointer());
            readBitmap(*B, P, AD, Stats);
        }
        Compose(S, std::move(B), I, true);
    }

    void RefinementRegion(TRefinementRegionSegment& S, TStreamReader& R) {
        TRegionInfo I = ReadRegionInfo(S, R);
        S.refinementRegionFlags.setFlags(R.readByte());
        TRefineParams P;
        P.Template = S.refinementRegionFlags.getFlagValue("GR_TEMPLATE");
        P.TPGRON = S.refinementRegionFlags.getFlagValue("TPGDON");
        if (P.Template == 0)
            for (int K = 0; K < 4; ++K) P.AT[K] = int8_t(R.readByte());
        if (R.bufferOverrun() || S.segmentHeader.referredToSegments.size() > 1) return;
        if ((S.segmentHeader.referredToSegments.empty() || S.inlineImage) && Page && PageUnknownHeight)
            Page->expand(BitmapFactory, int64_t(I.Y) + int64_t(I.H), PageDefault);
        TJBIG2Bitmap Ref;
        if (S.segmentHeader.referredToSegments.size() == 1) {
            auto* T = dynamic_cast<TRegionSegment*>(findSegment(S.segmentHeader.referredToSegments[0]));
            if (!T || !T->regionBitmap) return;
            Ref = *T->regionBitmap;
            BitmapFactory.Take(Ref.W, Ref.H);
        } else {
            if (!Page) return;
            Ref = Page->getSlice(BitmapFactory, I.X, I.Y, I.W, I.H);
        }
        auto B = std::make_shared<TJBIG2Bitmap>(BitmapFactory, int64_t(I.W), int64_t(I.H));
        TArithmeticDecoderStats Stats(RefinementContextCount(P.Template));
        TArithmeticDecoder AD(R.Data(), R.Size());
        AD.start(R.bytePointer());
        readGenericRefinementRegion(*B, P, Ref, 0, 0, AD, Stats);
        Compose(S, std::move(B), I, true);
    }

    void PatternDictionary(TPatternDictionarySegment& S, TStreamReader& R) {
        S.patternDictionaryFlags.setFlags(R.readByte());
        const bool MMR = S.patternDictionaryFlags.getFlagValue("HD_MMR");
        const int Template = S.patternDictionaryFlags.getFlagValue("HD_TEMPLATE");
        const int PW = S.width = R.readByte(), PH = S.height = R.readByte();
        const uint32_t GrayMax = S.grayMax = R.readUInt32();
        if (R.bufferOverrun() || PW == 0 || PH == 0) return;
        const int64_t Count = S.size = int64_t(GrayMax) + 1;
        // Grey values of 16 bits are far beyond any halftone; more patterns
        // are a hostile count of bitmaps.
        if (Count > MaxPatterns) throw TStop{};
        TJBIG2Bitmap Collective(BitmapFactory, Count * PW, PH);
        if (MMR) {
            TMMRDecoder MMRDecoder(R.Data() + R.bytePointer(), R.Size() - R.bytePointer());
            MMRDecoder.readBitmap(Collective);
        } else {
            TGenericParams P;
            P.Template = Template;
            const int8_t AT[8] = {int8_t(-PW), 0, -3, -1, 2, -2, -2, -2};
            std::memcpy(P.AT, AT, 8);
            TArithmeticDecoderStats Stats(GenericContextCount(Template));
            TArithmeticDecoder AD(R.Data(), R.Size());
            AD.start(R.bytePointer());
            readBitmap(Collective, P, AD, Stats);
        }
        for (int64_t I = 0; I < Count; ++I)
            S.bitmaps.push_back(std::make_shared<TJBIG2Bitmap>(Collective.getSlice(BitmapFactory, I * PW, 0, PW, PH)));
    }

    void HalftoneRegion(THalftoneRegionSegment& S, TStreamReader& R) {
        const TRegionInfo I = ReadRegionInfo(S, R);
        THalftoneRegionFlags& F = S.halftoneRegionFlags;
        F.setFlags(R.readByte());
        const bool MMR = F.getFlagValue("H_MMR");
        const int Template = F.getFlagValue("H_TEMPLATE");
        const bool EnableSkip = F.getFlagValue("H_ENABLE_SKIP");
        const int CombOp = F.getFlagValue("H_COMB_OP");
        const int DefPixel = F.getFlagValue("H_DEF_PIXEL");
        const uint32_t GW = R.readUInt32();
        uint32_t GH = R.readUInt32();
        const int64_t GX = int32_t(R.readUInt32()), GY = int32_t(R.readUInt32());
        const int64_t RX = R.readUInt16(), RY = R.readUInt16();
        if (R.bufferOverrun() || S.segmentHeader.referredToSegments.empty()) return;
        // A grid without columns has no rows either (its row loops would
        // run on empty).
        if (GW == 0) GH = 0;
        auto* D = dynamic_cast<TPatternDictionarySegment*>(findSegment(S.segmentHeader.referredToSegments[0]));
        if (!D || D->getBitmaps().empty()) return;
        const auto& Patterns = D->getBitmaps();
        const int64_t PW = Patterns[0]->W, PH = Patterns[0]->H;
        const int BPP = CeilLog2(Patterns.size());
        auto B = std::make_shared<TJBIG2Bitmap>(BitmapFactory, int64_t(I.W), int64_t(I.H));
        B->clear(DefPixel);
        auto CellX = [&](int64_t M, int64_t N) { return (GX + M * RY + N * RX) >> 8; };
        auto CellY = [&](int64_t M, int64_t N) { return (GY + M * RX - N * RY) >> 8; };
        TJBIG2Bitmap Skip;
        if (EnableSkip) {
            Skip = TJBIG2Bitmap(BitmapFactory, GW, GH);
            for (int64_t M = 0; M < GH; ++M)
                for (int64_t N = 0; N < GW; ++N) {
                    const int64_t X = CellX(M, N), Y = CellY(M, N);
                    if (X + PW <= 0 || X >= int64_t(I.W) || Y + PH <= 0 || Y >= int64_t(I.H)) Skip.setPixel(N, M, 1);
                }
        }
        // Gray-scale values, one bit plane after the other (Gray-coded).
        std::vector<uint32_t> Values;
        {
            TJBIG2Bitmap Plane(BitmapFactory, GW, GH);
            BitmapFactory.Take(GW, int64_t(GH) * 4);
            Values.assign(size_t(GW) * GH, 0);
            TGenericParams P;
            P.Template = Template;
            const int8_t AT[8] = {int8_t(Template <= 1 ? 3 : 2), -1, -3, -1, 2, -2, -2, -2};
            std::memcpy(P.AT, AT, 8);
            P.Skip = EnableSkip ? &Skip : nullptr;
            TArithmeticDecoderStats Stats(GenericContextCount(Template));
            TArithmeticDecoder AD(R.Data(), R.Size());
            const size_t Pos = R.bytePointer();
            // The planes' MMR codes follow one another.
            TMMRDecoder MMRDecoder(R.Data() + Pos, R.Size() - Pos);
            if (!MMR) AD.start(Pos);
            for (int J = BPP - 1; J >= 0; --J) {
                std::fill(Plane.Data.begin(), Plane.Data.end(), uint8_t(0));
                if (MMR) {
                    if (MMRDecoder.isFinished()) break;
                    MMRDecoder.readBitmap(Plane);
                } else {
                    readBitmap(Plane, P, AD, Stats);
                    if (AD.PastEnd() > PastEndLimit) break;
                }
                for (int64_t M = 0; M < GH; ++M)
                    for (int64_t N = 0; N < GW; ++N) {
                        uint32_t& V = Values[size_t(M * GW + N)];
                        V = (V << 1) | (uint32_t(Plane.getPixel(N, M)) ^ (V & 1));
                    }
            }
        }
        for (int64_t M = 0; M < GH; ++M)
            for (int64_t N = 0; N < GW; ++N) {
                if (EnableSkip && Skip.getPixel(N, M)) continue;
                const uint32_t V = Values[size_t(M * GW + N)];
                if (V >= Patterns.size()) continue;
                B->combine(BitmapFactory, *Patterns[V], CellX(M, N), CellY(M, N), CombOp);
            }
        Compose(S, std::move(B), I, false);
    }

    // The user tables of the referred-to code-table segments, in order.
    std::vector<const std::vector<THuffmanTable>*> UserTables(const TSegment& S) {
        std::vector<const std::vector<THuffmanTable>*> T;
        for (uint32_t N : S.segmentHeader.referredToSegments)
            if (auto* C = dynamic_cast<TTableSegment*>(findSegment(N)); C && C->HasTable) T.push_back(&C->Table);
        return T;
    }

    struct TTextParams {
        bool Huffman = false, Refine = false;
        int LogStrips = 0, RefCorner = 0, CombOp = 0, DefPixel = 0;
        bool Transposed = false;
        int32_t DSOffset = 0;
        TRefineParams RP;
        const THuffmanDecoder *FS = nullptr, *DS = nullptr, *DT = nullptr, *RDW = nullptr, *RDH = nullptr,
                            *RDX = nullptr, *RDY = nullptr, *RSize = nullptr;
        const THuffmanDecoder* SymbolIDs = nullptr;
        int CodeLen = 0;
        uint32_t NumInstances = 0;
    };

    // Text region decoding into B over the symbols; stops (keeping the
    // instances placed) when the data run out.
    void readTextRegion(TJBIG2Bitmap& B, const TTextParams& P, const std::vector<std::shared_ptr<TJBIG2Bitmap>>& Symbols,
                    TStreamReader& R, TArithmeticDecoder* AD, TIntStats* IS, TArithmeticDecoderStats* RStats) {
        B.clear(P.DefPixel);
        const int64_t Strips = int64_t(1) << P.LogStrips;
        auto Exhausted = [&]() { return AD ? AD->PastEnd() > PastEndLimit : R.isExhausted(); };
        auto DecodeHuff = [&](const THuffmanDecoder* T, int64_t& V) { return T && T->decodeInt(R, V); };
        auto DecodeArith = [&](TArithmeticDecoderStats& Stats, int64_t& V) {
            int32_t X;
            if (!AD->decodeInt(Stats, X)) return false;
            V = X;
            return true;
        };
        int64_t V = 0;
        if (!(AD ? DecodeArith(IS->iadtStats, V) : DecodeHuff(P.DT, V))) return;
        int64_t StripT = -V * Strips, FirstS = 0;
        uint32_t Instances = 0;
        while (Instances < P.NumInstances) {
            if (Exhausted()) return;
            if (!(AD ? DecodeArith(IS->iadtStats, V) : DecodeHuff(P.DT, V))) return;
            StripT += V * Strips;
            bool First = true;
            int64_t CurS = 0;
            for (;;) {
                if (Exhausted()) return;
                if (First) {
                    if (!(AD ? DecodeArith(IS->iafsStats, V) : DecodeHuff(P.FS, V))) return;
                    FirstS += V;
                    CurS = FirstS;
                    First = false;
                } else {
                    // A strip ends with its out-of-band value, the region's
                    // last strip too: inside an aggregated symbol the next
                    // symbol's width follows it. Instances beyond the count
                    // are not placed.
                    if (!(AD ? DecodeArith(IS->iadsStats, V) : DecodeHuff(P.DS, V))) break;
                    if (Instances >= P.NumInstances) break;
                    CurS += V + P.DSOffset;
                }
                int64_t CurT = 0;
                if (Strips != 1) {
                    if (AD) {
                        if (!DecodeArith(IS->iaitStats, CurT)) CurT = 0;
                    } else {
                        CurT = R.readBits(P.LogStrips);
                    }
                }
                const int64_t T = StripT + CurT;
                uint64_t ID;
                if (AD) {
                    ID = AD->decodeIAID(IS->iaidStats, IS->CodeLen);
                } else if (P.SymbolIDs) {
                    int64_t X = -1;
                    if (!P.SymbolIDs->decodeInt(R, X)) X = -1;
                    ID = uint64_t(X);
                } else {
                    ID = R.readBits(P.CodeLen);
                }
                ++Instances;
                if (ID >= Symbols.size() || !Symbols[size_t(ID)]) continue;
                std::shared_ptr<TJBIG2Bitmap> IB = Symbols[size_t(ID)];
                int RI = 0;
                if (P.Refine) {
                    if (AD) {
                        int64_t X;
                        RI = DecodeArith(IS->iariStats, X) ? int(X) : 0;
                    } else {
                        RI = R.readBit();
                    }
                }
                if (RI) {
                    int64_t RDW = 0, RDH = 0, RDX = 0, RDY = 0;
                    if (AD) {
                        DecodeArith(IS->iardwStats, RDW);
                        DecodeArith(IS->iardhStats, RDH);
                        DecodeArith(IS->iardxStats, RDX);
                        DecodeArith(IS->iardyStats, RDY);
                    } else {
                        DecodeHuff(P.RDW, RDW);
                        DecodeHuff(P.RDH, RDH);
                        DecodeHuff(P.RDX, RDX);
                        DecodeHuff(P.RDY, RDY);
                    }
                    const int64_t NW = IB->W + RDW, NH = IB->H + RDH;
                    if (NW < 0 || NH < 0) return;
                    auto Refined = std::make_shared<TJBIG2Bitmap>(BitmapFactory, NW, NH);
                    const int64_t DX = (RDW >> 1) + RDX, DY = (RDH >> 1) + RDY;
                    if (AD) {
                        readGenericRefinementRegion(*Refined, P.RP, *IB, DX, DY, *AD, *RStats);
                    } else {
                        int64_t Size = 0;
                        DecodeHuff(P.RSize, Size);
                        R.consumeRemainingBits();
                        const size_t Pos = R.bytePointer();
                        TArithmeticDecoder RD(R.Data(), R.Size());
                        RD.start(Pos);
                        readGenericRefinementRegion(*Refined, P.RP, *IB, DX, DY, RD, *RStats);
                        R.setBytePointer(Pos + size_t(std::max<int64_t>(Size, 0)));
                    }
                    IB = std::move(Refined);
                }
                const int64_t W = IB->W, H = IB->H;
                if (!P.Transposed && P.RefCorner > 1) CurS += W - 1;
                else if (P.Transposed && !(P.RefCorner & 1)) CurS += H - 1;
                const int64_t S = CurS;
                // Corners: 0 bottom left, 1 top left, 2 bottom right, 3 top right.
                const bool Right = P.RefCorner >= 2, Top = P.RefCorner & 1;
                const int64_t X = Right ? (P.Transposed ? T : S) - W + 1 : (P.Transposed ? T : S);
                const int64_t Y = Top ? (P.Transposed ? S : T) : (P.Transposed ? S : T) - H + 1;
                B.combine(BitmapFactory, *IB, X, Y, P.CombOp);
                if (!P.Transposed && P.RefCorner < 2) CurS += W - 1;
                else if (P.Transposed && (P.RefCorner & 1)) CurS += H - 1;
            }
        }
    }

    void SymbolDictionary(TSymbolDictionarySegment& S, TStreamReader& R) {
        TSymbolDictionaryFlags& F = S.symbolDictionaryFlags;
        F.setFlags(R.readUInt16());
        const bool Huff = F.getFlagValue("SD_HUFF");
        const bool RefAgg = F.getFlagValue("SD_REF_AGG");
        const int SelDH = F.getFlagValue("SD_HUFF_DH"), SelDW = F.getFlagValue("SD_HUFF_DW"),
                  SelBM = F.getFlagValue("SD_HUFF_BM_SIZE"), SelAgg = F.getFlagValue("SD_HUFF_AGG_INST");
        const bool CCUsed = F.getFlagValue("BITMAP_CC_USED"), CCRetained = F.getFlagValue("BITMAP_CC_RETAINED");
        const int Template = F.getFlagValue("SD_TEMPLATE");
        const int RTemplate = F.getFlagValue("SD_R_TEMPLATE");
        TGenericParams GP;
        GP.Template = Template;
        if (!Huff) {
            const int N = Template == 0 ? 4 : 1;
            for (int K = 0; K < N; ++K) {
                GP.AT[2 * K] = int8_t(R.readByte());
                GP.AT[2 * K + 1] = int8_t(R.readByte());
            }
        }
        TRefineParams RP;
        RP.Template = RTemplate;
        if (RefAgg && RTemplate == 0)
            for (int K = 0; K < 4; ++K) RP.AT[K] = int8_t(R.readByte());
        const uint32_t NumEx = S.noOfExportedSymbols = R.readUInt32(), NumNew = S.noOfNewSymbols = R.readUInt32();
        if (R.bufferOverrun()) return;

        std::vector<std::shared_ptr<TJBIG2Bitmap>> Symbols;
        TSymbolDictionarySegment* LastDict = nullptr;
        for (uint32_t N : S.segmentHeader.referredToSegments) {
            auto* D = dynamic_cast<TSymbolDictionarySegment*>(findSegment(N));
            if (!D) continue;
            Symbols.insert(Symbols.end(), D->bitmaps.begin(), D->bitmaps.end());
            LastDict = D;
        }
        const size_t NumIn = Symbols.size();
        // New symbols are at least a bit of data each; more than the data
        // can hold is a hostile count.
        if (uint64_t(NumNew) > uint64_t(R.Size()) * 8 + 64) return;
        const int CodeLen = CeilLog2(uint64_t(NumIn) + NumNew);
        if (CodeLen > 24) return;

        const auto Users = UserTables(S);
        size_t NextUser = 0;
        auto User = [&](std::unique_ptr<THuffmanDecoder>& Own) -> const THuffmanDecoder* {
            if (NextUser >= Users.size()) return nullptr;
            Own = std::make_unique<THuffmanDecoder>(*Users[NextUser++]);
            return Own.get();
        };
        std::unique_ptr<THuffmanDecoder> U1, U2, U3, U4;
        const THuffmanDecoder* TDH = SelDH == 0 ? &StandardTable(4) : SelDH == 1 ? &StandardTable(5) : User(U1);
        const THuffmanDecoder* TDW = SelDW == 0 ? &StandardTable(2) : SelDW == 1 ? &StandardTable(3) : User(U2);
        const THuffmanDecoder* TBM = SelBM == 0 ? &StandardTable(1) : User(U3);
        const THuffmanDecoder* TAgg = SelAgg == 0 ? &StandardTable(1) : User(U4);

        // Contexts kept by the last dictionary this one refers to carry on
        // when the dictionary says it uses them.
        const TSymbolDictionarySegment* Kept = CCUsed && LastDict && LastDict->HasStats ? LastDict : nullptr;
        TArithmeticDecoderStats GStats, RStats;
        resetStats(GStats, GenericContextCount(Template), Kept ? &Kept->genericRegionStats : nullptr);
        resetStats(RStats, RefinementContextCount(RTemplate), Kept ? &Kept->refinementRegionStats : nullptr);
        TIntStats IS(CodeLen);
        TArithmeticDecoder AD(R.Data(), R.Size());
        if (!Huff) AD.start(R.bytePointer());
        auto Exhausted = [&]() { return Huff ? R.isExhausted() : AD.PastEnd() > PastEndLimit; };
        auto DecodeValue = [&](const THuffmanDecoder* T, TArithmeticDecoderStats& Stats, int64_t& V) {
            if (Huff) return T && T->decodeInt(R, V);
            int32_t X;
            if (!AD.decodeInt(Stats, X)) return false;
            V = X;
            return true;
        };

        std::vector<int64_t> NewWidths;
        int64_t HCHeight = 0;
        uint32_t Decoded = 0;
        int EmptyClasses = 0;
        bool Stopped = false;
        while (Decoded < NumNew && !Stopped) {
            int64_t DH;
            if (!DecodeValue(TDH, IS.iadhStats, DH) || Exhausted()) break;
            HCHeight += DH;
            if (HCHeight < 0 || HCHeight > (int64_t(1) << 24)) break;
            int64_t SymWidth = 0, TotWidth = 0;
            const uint32_t First = Decoded;
            for (;;) {
                int64_t DW;
                if (!DecodeValue(TDW, IS.iadwStats, DW)) break;
                if (Decoded >= NumNew || Exhausted()) {
                    Stopped = true;
                    break;
                }
                SymWidth += DW;
                if (SymWidth < 0 || SymWidth > (int64_t(1) << 24)) {
                    Stopped = true;
                    break;
                }
                TotWidth += SymWidth;
                if (!Huff || RefAgg) {
                    std::shared_ptr<TJBIG2Bitmap> Sym;
                    if (!RefAgg) {
                        Sym = std::make_shared<TJBIG2Bitmap>(BitmapFactory, SymWidth, HCHeight);
                        readBitmap(*Sym, GP, AD, GStats);
                    } else {
                        int64_t NInst = 0;
                        if (!DecodeValue(TAgg, IS.iaaiStats, NInst)) NInst = 0;
                        if (NInst == 1) {
                            uint64_t ID;
                            int64_t RDX = 0, RDY = 0;
                            Sym = std::make_shared<TJBIG2Bitmap>(BitmapFactory, SymWidth, HCHeight);
                            if (Huff) {
                                ID = R.readBits(CodeLen);
                                StandardTable(15).decodeInt(R, RDX);
                                StandardTable(15).decodeInt(R, RDY);
                                int64_t Size = 0;
                                StandardTable(1).decodeInt(R, Size);
                                R.consumeRemainingBits();
                                const size_t Pos = R.bytePointer();
                                const size_t End = std::min(R.Size(), Pos + size_t(std::max<int64_t>(Size, 0)));
                                // The coded refinement may be read past its size, as
                                // the other decoders do: into the following bytes.
                                TArithmeticDecoder RD(R.Data(), R.Size());
                                RD.start(Pos);
                                if (ID < Symbols.size() && Symbols[size_t(ID)])
                                    readGenericRefinementRegion(*Sym, RP, *Symbols[size_t(ID)], RDX, RDY, RD, RStats);
                                R.setBytePointer(End);
                            } else {
                                ID = AD.decodeIAID(IS.iaidStats, CodeLen);
                                int32_t X;
                                if (AD.decodeInt(IS.iardxStats, X)) RDX = X;
                                if (AD.decodeInt(IS.iardyStats, X)) RDY = X;
                                if (ID < Symbols.size() && Symbols[size_t(ID)])
                                    readGenericRefinementRegion(*Sym, RP, *Symbols[size_t(ID)], RDX, RDY, AD, RStats);
                            }
                        } else if (NInst > 1) {
                            Sym = std::make_shared<TJBIG2Bitmap>(BitmapFactory, SymWidth, HCHeight);
                            TTextParams TP;
                            TP.Huffman = Huff;
                            TP.Refine = true;
                            TP.RefCorner = 1;
                            TP.RP = RP;
                            TP.CodeLen = CodeLen;
                            TP.NumInstances = uint32_t(std::min<int64_t>(NInst, 0xFFFFFFFF));
                            TP.FS = &StandardTable(6);
                            TP.DS = &StandardTable(8);
                            TP.DT = &StandardTable(11);
                            TP.RDW = TP.RDH = TP.RDX = TP.RDY = &StandardTable(15);
                            TP.RSize = &StandardTable(1);
                            readTextRegion(*Sym, TP, Symbols, R, Huff ? nullptr : &AD, &IS, &RStats);
                        } else {
                            Sym = std::make_shared<TJBIG2Bitmap>(BitmapFactory, SymWidth, HCHeight);
                        }
                    }
                    Symbols.push_back(std::move(Sym));
                } else {
                    NewWidths.push_back(SymWidth);
                    Symbols.push_back(nullptr);
                }
                ++Decoded;
            }
            if (Decoded == First && ++EmptyClasses > 256) break;
            if (Huff && !RefAgg && Decoded > First) {
                int64_t Size = 0;
                if (!TBM || !TBM->decodeInt(R, Size)) break;
                R.consumeRemainingBits();
                TJBIG2Bitmap Collective(BitmapFactory, TotWidth, HCHeight);
                const size_t Pos = R.bytePointer();
                if (Size == 0) {
                    for (int64_t Y = 0; Y < HCHeight; ++Y)
                        for (int64_t X = 0; X < Collective.Stride; ++X) Collective.Row(int32_t(Y))[X] = R.readByte();
                    if (TotWidth & 7)
                        for (int64_t Y = 0; Y < HCHeight; ++Y)
                            Collective.Row(int32_t(Y))[Collective.Stride - 1] &= uint8_t(0xFF00 >> (TotWidth & 7));
                } else {
                    const size_t End = std::min(R.Size(), Pos + size_t(Size));
                    TMMRDecoder MMRDecoder(R.Data() + Pos, End - Pos);
                    MMRDecoder.readBitmap(Collective);
                    R.setBytePointer(End);
                }
                int64_t X = 0;
                for (uint32_t K = First; K < Decoded; ++K) {
                    const int64_t W = NewWidths[size_t(K - First)];
                    Symbols[NumIn + K] = std::make_shared<TJBIG2Bitmap>(Collective.getSlice(BitmapFactory, X, 0, W, HCHeight));
                    X += W;
                }
                NewWidths.clear();
            }
        }
        // Exported symbols: runs alternate between not exported and
        // exported, over the input and the new symbols.
        const size_t Total = Symbols.size();
        bool Export = false;
        size_t Index = 0;
        while (Index < Total) {
            int64_t Run;
            if (!DecodeValue(&StandardTable(1), IS.iaexStats, Run) || Run < 0 || Exhausted()) break;
            const size_t End = Index + size_t(std::min<int64_t>(Run, int64_t(Total - Index)));
            if (Export)
                for (size_t K = Index; K < End; ++K)
                    if (Symbols[K] && S.bitmaps.size() < NumEx) S.bitmaps.push_back(Symbols[K]);
            Index = End;
            Export = !Export;
        }
        if (!Huff && CCRetained) {
            S.genericRegionStats = GStats.copy();
            if (RefAgg) S.refinementRegionStats = RStats.copy();
            S.HasStats = true;
        }
    }

    void TextRegion(TTextRegionSegment& S, TStreamReader& R) {
        const TRegionInfo I = ReadRegionInfo(S, R);
        TTextRegionFlags& F = S.textRegionFlags;
        F.setFlags(R.readUInt16());
        TTextParams P;
        P.Huffman = F.getFlagValue("SB_HUFF");
        P.Refine = F.getFlagValue("SB_REFINE");
        P.LogStrips = F.getFlagValue("LOG_SB_STRIPES");
        P.RefCorner = F.getFlagValue("REF_CORNER");
        P.Transposed = F.getFlagValue("TRANSPOSED");
        P.CombOp = F.getFlagValue("SB_COMB_OP");
        P.DefPixel = F.getFlagValue("SB_DEF_PIXEL");
        P.DSOffset = F.getFlagValue("SB_DS_OFFSET");
        P.RP.Template = F.getFlagValue("SB_R_TEMPLATE");
        TTextRegionHuffmanFlags& HF = S.textRegionHuffmanFlags;
        if (P.Huffman) HF.setFlags(R.readUInt16());
        if (P.Refine && P.RP.Template == 0)
            for (int K = 0; K < 4; ++K) P.RP.AT[K] = int8_t(R.readByte());
        P.NumInstances = S.noOfSymbolInstances = R.readUInt32();
        if (R.bufferOverrun()) return;

        std::vector<std::shared_ptr<TJBIG2Bitmap>> Symbols;
        for (uint32_t N : S.segmentHeader.referredToSegments) {
            if (auto* D = dynamic_cast<TSymbolDictionarySegment*>(findSegment(N)))
                Symbols.insert(Symbols.end(), D->bitmaps.begin(), D->bitmaps.end());
        }
        P.CodeLen = CeilLog2(Symbols.size());
        if (P.CodeLen > 24) return;
        // Every instance takes at least a bit.
        if (uint64_t(P.NumInstances) > uint64_t(R.Size()) * 8 + 64) P.NumInstances = uint32_t(R.Size() * 8 + 64);

        const auto Users = UserTables(S);
        size_t NextUser = 0;
        std::vector<std::unique_ptr<THuffmanDecoder>> Own;
        auto Pick = [&](int Sel, std::initializer_list<int> Std) -> const THuffmanDecoder* {
            if (Sel < int(Std.size())) return &StandardTable(*(Std.begin() + Sel));
            if (NextUser >= Users.size()) return nullptr;
            Own.push_back(std::make_unique<THuffmanDecoder>(*Users[NextUser++]));
            return Own.back().get();
        };
        std::unique_ptr<THuffmanDecoder> IDTable;
        if (P.Huffman) {
            P.FS = Pick(HF.getFlagValue("SB_HUFF_FS"), {6, 7});
            P.DS = Pick(HF.getFlagValue("SB_HUFF_DS"), {8, 9, 10});
            P.DT = Pick(HF.getFlagValue("SB_HUFF_DT"), {11, 12, 13});
            P.RDW = Pick(HF.getFlagValue("SB_HUFF_RDW"), {14, 15});
            P.RDH = Pick(HF.getFlagValue("SB_HUFF_RDH"), {14, 15});
            P.RDX = Pick(HF.getFlagValue("SB_HUFF_RDX"), {14, 15});
            P.RDY = Pick(HF.getFlagValue("SB_HUFF_RDY"), {14, 15});
            P.RSize = Pick(HF.getFlagValue("SB_HUFF_RSIZE"), {1});
            // The symbol ID table: run-code lengths, then the code lengths.
            std::vector<THuffmanTable> Run;
            for (int K = 0; K < 35; ++K) Run.push_back({K, int(R.readBits(4)), 0, 0});
            THuffmanDecoder RunTable(Run);
            std::vector<THuffmanTable> Lens;
            int Prev = 0;
            while (Lens.size() < Symbols.size()) {
                if (R.isExhausted()) return;
                int64_t Code;
                if (!RunTable.decodeInt(R, Code)) return;
                int Len = 0, Repeat = 1;
                if (Code < 32) {
                    Len = int(Code);
                } else if (Code == 32) {
                    Len = Prev, Repeat = 3 + int(R.readBits(2));
                } else if (Code == 33) {
                    Repeat = 3 + int(R.readBits(3));
                } else {
                    Repeat = 11 + int(R.readBits(7));
                }
                for (int K = 0; K < Repeat && Lens.size() < Symbols.size(); ++K)
                    Lens.push_back({int64_t(Lens.size()), Len, 0, 0});
                Prev = Len;
            }
            R.consumeRemainingBits();
            IDTable = std::make_unique<THuffmanDecoder>(Lens);
            P.SymbolIDs = IDTable.get();
        }
        auto B = std::make_shared<TJBIG2Bitmap>(BitmapFactory, int64_t(I.W), int64_t(I.H));
        TArithmeticDecoderStats RStats(RefinementContextCount(P.RP.Template));
        if (P.Huffman) {
            readTextRegion(*B, P, Symbols, R, nullptr, nullptr, &RStats);
        } else {
            TIntStats IS(P.CodeLen);
            TArithmeticDecoder AD(R.Data(), R.Size());
            AD.start(R.bytePointer());
            readTextRegion(*B, P, Symbols, R, &AD, &IS, &RStats);
        }
        Compose(S, std::move(B), I, false);
    }
};

bool TGenericRegionSegment::readSegment(TStreamReader& R) {
    decoder->GenericRegion(*this, R);
    return true;
}

bool TRefinementRegionSegment::readSegment(TStreamReader& R) {
    decoder->RefinementRegion(*this, R);
    return true;
}

bool THalftoneRegionSegment::readSegment(TStreamReader& R) {
    decoder->HalftoneRegion(*this, R);
    return true;
}

bool TTextRegionSegment::readSegment(TStreamReader& R) {
    decoder->TextRegion(*this, R);
    return true;
}

bool TSymbolDictionarySegment::readSegment(TStreamReader& R) {
    decoder->SymbolDictionary(*this, R);
    return true;
}

bool TPatternDictionarySegment::readSegment(TStreamReader& R) {
    decoder->PatternDictionary(*this, R);
    return true;
}

bool TPageInformationSegment::readSegment(TStreamReader& R) {
    decoder->PageInformation(*this, R);
    return true;
}

}  // namespace

bool TVPLJBIG2Decoder::LoadFromByteArray(const TJBIG2ByteArray& ImageData, const TJBIG2ByteArray& GlobalData) {
    return LoadFromBytes(std::string_view(reinterpret_cast<const char*>(ImageData.data()), ImageData.size()),
                         std::string_view(reinterpret_cast<const char*>(GlobalData.data()), GlobalData.size()));
}

bool TVPLJBIG2Decoder::LoadFromByteArray(const TJBIG2ByteArray& ImageData) {
    return LoadFromByteArray(ImageData, {});
}

bool TVPLJBIG2Decoder::LoadFromBytes(std::string_view ImageData, std::string_view GlobalData) {
    FPacked.clear();
    FWidth = FHeight = 0;
    if (ImageData.empty()) return false;
    TJBIG2StreamDecoder D;
    try {
        // Global segments first; they stay for the data's segments.
        if (!GlobalData.empty()) {
            const auto* G = reinterpret_cast<const uint8_t*>(GlobalData.data());
            // The globals carry no file header.
            if (!(GlobalData.size() >= 8 && std::memcmp(G, "\x97JB2\r\n\x1A\n", 8) == 0))
                D.decodeJBIG2(G, GlobalData.size());
        }
    } catch (const TStop&) {
    }
    try {
        D.decodeJBIG2(reinterpret_cast<const uint8_t*>(ImageData.data()), ImageData.size());
    } catch (const TStop&) {
    }
    if (!D.Page || D.Page->W <= 0 || D.Page->H <= 0) return false;
    FWidth = D.Page->W;
    FHeight = D.Page->H;
    FPacked = std::move(D.Page->Data);
    return true;
}

bool TVPLJBIG2Decoder::GetScanline(int32_t Row, TJBIG2ByteArray& Data) const {
    Data.assign(size_t(std::max(FWidth, 0)), 0);
    if (Row < 0 || Row >= FHeight) return false;
    const size_t Stride = size_t(FWidth + 7) / 8;
    const uint8_t* P = FPacked.data() + size_t(Row) * Stride;
    for (int32_t X = 0; X < FWidth; ++X) Data[size_t(X)] = (P[X >> 3] >> (7 - (X & 7))) & 1;
    return true;
}

}  // namespace velmo
