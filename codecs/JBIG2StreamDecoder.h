// The JBIG2 stream: segment headers, one object per segment that decodes
// its own data, and the page the immediate regions are composed into.
// Each segment reads only its own data: the stream decoder's reader is set
// over them before the segment reads, so a segment that runs on past its
// data reads zeros rather than the next segment's header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/JBIG2Entropy.h"
#include "codecs/JBIG2Flags.h"
#include "codecs/JBIG2Regions.h"

namespace velmo::jbig2 {

class TJBIG2StreamDecoder;

struct TSegmentHeader {
    uint32_t segmentNumber = 0;
    int segmentType = 0;
    bool pageAssociationSizeSet = false, deferredNonRetainSet = false;
    uint32_t referredToSegmentCount = 0;
    TJBIG2SmallintArray rententionFlags;
    std::vector<uint32_t> referredToSegments;
    uint32_t pageAssociation = 0;
    uint32_t dataLength = 0;  // 0xFFFFFFFF: unknown
};

// One segment of the stream; readSegment decodes its data from the stream
// decoder's reader.
class TSegment {
public:
    explicit TSegment(TJBIG2StreamDecoder& streamDecoder);
    virtual ~TSegment() = default;
    virtual void readSegment() = 0;
    TSegmentHeader segmentHeader;

protected:
    TStreamReader& reader() const;
    // An adaptive template coordinate: one byte, signed.
    int8_t readATValue() const { return int8_t(reader().readByte()); }
    THuffmanDecoder* huffmanDecoder;
    TArithmeticDecoder* arithmeticDecoder;
    TMMRDecoder* mmrDecoder;
    TJBIG2StreamDecoder* decoder;
};

// A region: immediate ones are composed into the page, intermediate ones
// keep their bitmap for the segments that refer to them.
class TRegionSegment : public TSegment {
public:
    using TSegment::TSegment;
    // Reads the region information field.
    void readSegment() override;
    uint32_t regionBitmapWidth = 0, regionBitmapHeight = 0;
    int32_t regionBitmapXLocation = 0, regionBitmapYLocation = 0;
    TRegionFlags regionFlags;

protected:
    // A new region bitmap decoding with this segment's decoders.
    std::shared_ptr<TJBIG2Bitmap> NewBitmap(int64_t Width, int64_t Height) const;
    // Composes B into the page (Immediate) or keeps it by this segment's
    // number. Grows: a page of unknown height grows to take the region.
    void Compose(bool Immediate, std::shared_ptr<TJBIG2Bitmap> B, bool Grows);
};

class TGenericRegionSegment : public TRegionSegment {
public:
    TGenericRegionSegment(TJBIG2StreamDecoder& Decoder, bool InlineImage)
        : TRegionSegment(Decoder), inlineImage(InlineImage) {}
    void readSegment() override;
    TGenericRegionFlags genericRegionFlags;
    // The data length was unknown and the region's end marker and row count
    // were found: the count is the region's height.
    bool unknownLength = false;
    bool inlineImage;
};

class TRefinementRegionSegment : public TRegionSegment {
public:
    TRefinementRegionSegment(TJBIG2StreamDecoder& Decoder, bool InlineImage,
                             const std::vector<uint32_t>& Referred)
        : TRegionSegment(Decoder),
          inlineImage(InlineImage),
          noOfReferedToSegments(int32_t(Referred.size())),
          referedToSegments(Referred) {}
    void readSegment() override;
    bool inlineImage;
    int32_t noOfReferedToSegments;
    std::vector<uint32_t> referedToSegments;
    TRefinementRegionFlags refinementRegionFlags;
};

class THalftoneRegionSegment : public TRegionSegment {
public:
    THalftoneRegionSegment(TJBIG2StreamDecoder& Decoder, bool InlineImage)
        : TRegionSegment(Decoder), inlineImage(InlineImage) {}
    void readSegment() override;
    bool inlineImage;
    THalftoneRegionFlags halftoneRegionFlags;
};

class TTextRegionSegment : public TRegionSegment {
public:
    TTextRegionSegment(TJBIG2StreamDecoder& Decoder, bool InlineImage)
        : TRegionSegment(Decoder), inlineImage(InlineImage) {}
    void readSegment() override;
    TTextRegionFlags textRegionFlags;
    TTextRegionHuffmanFlags textRegionHuffmanFlags;
    uint32_t noOfSymbolInstances = 0;
    bool inlineImage;
    int8_t symbolRegionAdaptiveTemplateX[2] = {-1, -1}, symbolRegionAdaptiveTemplateY[2] = {-1, -1};
};

class TSymbolDictionarySegment : public TSegment {
public:
    using TSegment::TSegment;
    void readSegment() override;
    uint32_t noOfExportedSymbols = 0, noOfNewSymbols = 0;
    int8_t symbolDictionaryAdaptiveTemplateX[4] = {3, -3, 2, -2},
           symbolDictionaryAdaptiveTemplateY[4] = {-1, -1, -2, -2};
    int8_t symbolDictionaryRAdaptiveTemplateX[2] = {-1, -1},
           symbolDictionaryRAdaptiveTemplateY[2] = {-1, -1};
    TJBIG2BitmapArray bitmaps;  // the exported symbols
    TSymbolDictionaryFlags symbolDictionaryFlags;
    // The coding statistics a dictionary keeps for later ones.
    TArithmeticDecoderStats genericRegionStats, refinementRegionStats;
    bool HasStats = false;
    const TJBIG2BitmapArray& getBitmaps() const { return bitmaps; }
    uint32_t getNoOfExportedSymbols() const { return noOfExportedSymbols; }
};

class TPatternDictionarySegment : public TSegment {
public:
    using TSegment::TSegment;
    void readSegment() override;
    TPatternDictionaryFlags patternDictionaryFlags;
    int width = 0, height = 0;  // of one pattern
    uint32_t grayMax = 0;
    TJBIG2BitmapArray bitmaps;  // the patterns
    int64_t size = 0;           // grayMax + 1
    const TJBIG2BitmapArray& getBitmaps() const { return bitmaps; }
    int64_t getSize() const { return size; }
};

class TPageInformationSegment : public TSegment {
public:
    using TSegment::TSegment;
    void readSegment() override;
    uint32_t pageBitmapHeight = 0, pageBitmapWidth = 0, yResolution = 0, xResolution = 0;
    TPageInformationFlags pageInformationFlags;
    uint16_t pageStriping = 0;
    // Made for page 1 only: the other pages are never shown.
    std::unique_ptr<TJBIG2Bitmap> pageBitmap;
    bool UnknownHeight() const { return pageBitmapHeight == 0xFFFFFFFF; }
    int DefaultPixel() const { return pageInformationFlags.getFlagValue("DEFAULT_PIXEL_VALUE"); }
};

// A user Huffman table for the regions and dictionaries that refer to it.
class TTableSegment : public TSegment {
public:
    using TSegment::TSegment;
    void readSegment() override { HasTable = ReadCodeTable(reader(), Table); }
    std::vector<THuffmanTable> Table;
    bool HasTable = false;
};

// Segments whose data are passed over: end of page, end of file, profiles;
// end of stripe (a page of unknown height grows with its regions only: a
// stripe's end row may lie past the data) and extensions.
class TSkippedSegment : public TSegment {
public:
    using TSegment::TSegment;
    void readSegment() override {}
};
class TEndOfStripeSegment : public TSkippedSegment {
public:
    using TSkippedSegment::TSkippedSegment;
};
class TExtensionSegment : public TSkippedSegment {
public:
    using TSkippedSegment::TSkippedSegment;
};

// Reads the segments of a stream (after those of its global data) and
// decodes them in turn. Every bitmap it makes is charged to its factory;
// past the caps it throws TStop, which ends the stream as truncation does.
class TJBIG2StreamDecoder {
public:
    TJBIG2StreamDecoder();
    TJBIG2StreamDecoder(const TJBIG2StreamDecoder&) = delete;
    TJBIG2StreamDecoder& operator=(const TJBIG2StreamDecoder&) = delete;

    // Global segments, read before the data's segments and kept for them.
    void setGlobalData(const TJBIG2ByteArray& Data) { globalData = Data; }
    // The globals' segments first (a TStop there leaves the data's
    // segments to decode), then the data's; a TStop in the data's segments
    // reaches the caller.
    void decodeJBIG2(const uint8_t* Data, size_t Size);

    TSegment* findSegment(uint32_t segmentNumber) const;
    TPageInformationSegment* findPageSegment(uint32_t page) const;
    void appendBitmap(std::shared_ptr<TJBIG2Bitmap> Bitmap) {
        bitmaps.push_back(std::move(Bitmap));
    }
    const TJBIG2Bitmap* findBitmap(int32_t bitmapNumber) const;
    // The page bitmap of page 1, whatever I: streams in PDF hold one page.
    TJBIG2Bitmap* getPageAsJBIG2Bitmap(int32_t I) const;

    uint8_t readByte() { return reader.readByte(); }
    int readBit() { return reader.readBit(); }
    uint32_t readBits(int Num) { return reader.readBits(Num); }
    void consumeRemainingBits() { reader.consumeRemainingBits(); }
    void movePointer(int64_t I) { reader.movePointer(I); }

    TArithmeticDecoder& getArithmeticDecoder() { return *arithmeticDecoder; }
    THuffmanDecoder& getHuffmanDecoder() { return *huffmanDecoder; }
    TMMRDecoder& getMMRDecoder() { return *mmrDecoder; }
    bool isNumberOfPagesKnown() const { return noOfPagesKnown; }
    int32_t getNumberOfPages() const { return noOfPages; }
    bool isRandomAccessOrganisationUsed() const { return randomAccessOrganisation; }
    const std::vector<std::unique_ptr<TSegment>>& getAllSegments() const { return segments; }
    TJBIG2BitmapFactory& BitmapFactory() { return FBitmapFactory; }

    // The reader over the data of the segment being read.
    TStreamReader reader;
    std::unique_ptr<TArithmeticDecoder> arithmeticDecoder;
    std::unique_ptr<THuffmanDecoder> huffmanDecoder;
    std::unique_ptr<TMMRDecoder> mmrDecoder;

private:
    friend class TPageInformationSegment;
    void readSegments(const uint8_t* Data, size_t Size, bool FileHeader);
    void DecodeRandomAccess(TStreamReader& R);
    bool ReadHeader(TStreamReader& R, TSegment*& Out, uint32_t& Length);
    std::unique_ptr<TSegment> CreateSegment(const TSegmentHeader& H);
    // Sets the reader over the segment's data and lets it decode them.
    void ReadSegment(TSegment& S, const uint8_t* Data, size_t Size);
    // Whether region S's coded data ran out before their end marker: the
    // segments after it are then not read.
    bool RanIntoNextSegment(const TSegment& S) const;

    bool noOfPagesKnown = false;
    bool randomAccessOrganisation = false;
    int32_t noOfPages = -1;
    std::vector<std::unique_ptr<TSegment>> segments;
    TJBIG2BitmapArray bitmaps;  // intermediate region results
    TJBIG2ByteArray globalData;
    TJBIG2BitmapFactory FBitmapFactory;
    // The page information segment of page 1, once read.
    TPageInformationSegment* FPageSegment = nullptr;
};

}  // namespace velmo::jbig2
