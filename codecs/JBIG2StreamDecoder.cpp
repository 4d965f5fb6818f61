#include "codecs/JBIG2StreamDecoder.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace velmo::jbig2 {

namespace {

bool IsFileHeader(const uint8_t* Data, size_t Size) {
    return Size >= 8 && std::memcmp(Data, "\x97JB2\r\n\x1A\n", 8) == 0;
}

// Where data of unknown length ends: after the end marker of the region's
// coding (00 00 for MMR, FF AC for arithmetic) and the row count that
// follows it; 0 when the data hold no marker.
size_t UnknownLengthEnd(const uint8_t* Data, size_t Size, size_t Start) {
    // The region information field (17 bytes) and the flags byte.
    if (Size - Start < 18) return 0;
    const bool MMR = Data[Start + 17] & 1;
    for (size_t I = Start + 18; I + 6 <= Size; ++I) {
        if (MMR ? (Data[I] == 0 && Data[I + 1] == 0) : (Data[I] == 0xFF && Data[I + 1] == 0xAC))
            return I + 6;
    }
    return 0;
}

// The user tables of the referred-to code-table segments, in order.
std::vector<const std::vector<THuffmanTable>*> UserTables(const TJBIG2StreamDecoder& D,
                                                          const TSegment& S) {
    std::vector<const std::vector<THuffmanTable>*> T;
    for (uint32_t N : S.segmentHeader.referredToSegments)
        if (auto* C = dynamic_cast<TTableSegment*>(D.findSegment(N)); C && C->HasTable)
            T.push_back(&C->Table);
    return T;
}

// The exported symbols of the referred-to symbol dictionaries, in order.
TJBIG2BitmapArray ReferredSymbols(const TJBIG2StreamDecoder& D, const TSegment& S,
                                  TSymbolDictionarySegment** Last = nullptr) {
    TJBIG2BitmapArray Symbols;
    for (uint32_t N : S.segmentHeader.referredToSegments) {
        auto* Dict = dynamic_cast<TSymbolDictionarySegment*>(D.findSegment(N));
        if (!Dict) continue;
        Symbols.insert(Symbols.end(), Dict->bitmaps.begin(), Dict->bitmaps.end());
        if (Last) *Last = Dict;
    }
    return Symbols;
}

}  // namespace

// ---------------------------------------------------------------------------
// Segments

TSegment::TSegment(TJBIG2StreamDecoder& streamDecoder)
    : huffmanDecoder(streamDecoder.huffmanDecoder.get()),
      arithmeticDecoder(streamDecoder.arithmeticDecoder.get()),
      mmrDecoder(streamDecoder.mmrDecoder.get()),
      decoder(&streamDecoder) {}

TStreamReader& TSegment::reader() const { return decoder->reader; }

void TRegionSegment::readSegment() {
    TStreamReader& R = reader();
    regionBitmapWidth = R.readUInt32();
    regionBitmapHeight = R.readUInt32();
    regionBitmapXLocation = int32_t(R.readUInt32());
    regionBitmapYLocation = int32_t(R.readUInt32());
    regionFlags.setFlags(R.readByte());
}

std::shared_ptr<TJBIG2Bitmap> TRegionSegment::NewBitmap(int64_t Width, int64_t Height) const {
    return std::make_shared<TJBIG2Bitmap>(Width, Height, arithmeticDecoder, huffmanDecoder,
                                          mmrDecoder, decoder->BitmapFactory());
}

void TRegionSegment::Compose(bool Immediate, std::shared_ptr<TJBIG2Bitmap> B, bool Grows) {
    if (!Immediate) {
        B->setBitmapNumber(int32_t(segmentHeader.segmentNumber));
        decoder->appendBitmap(std::move(B));
        return;
    }
    TPageInformationSegment* Page = decoder->findPageSegment(1);
    if (!Page || !Page->pageBitmap || segmentHeader.pageAssociation != 1) return;
    TJBIG2BitmapFactory& Factory = decoder->BitmapFactory();
    if (Grows && Page->UnknownHeight())
        Page->pageBitmap->expand(Factory, int64_t(regionBitmapYLocation) + B->height,
                                 Page->DefaultPixel());
    Page->pageBitmap->combine(Factory, *B, regionBitmapXLocation, regionBitmapYLocation,
                              regionFlags.getFlagValue("EXTERNAL_COMBINATION_OPERATOR"));
}

void TPageInformationSegment::readSegment() {
    // Only page 1 is shown; its first page information counts.
    if (segmentHeader.pageAssociation != 1 || decoder->FPageSegment) return;
    TStreamReader& R = reader();
    pageBitmapWidth = R.readUInt32();
    pageBitmapHeight = R.readUInt32();
    xResolution = R.readUInt32();
    yResolution = R.readUInt32();
    pageInformationFlags.setFlags(R.readByte());
    pageStriping = R.readUInt16();
    if (R.bufferOverrun()) return;
    const int64_t Height = UnknownHeight() ? (pageStriping & 0x7FFF) : int64_t(pageBitmapHeight);
    pageBitmap =
        std::make_unique<TJBIG2Bitmap>(int64_t(pageBitmapWidth), Height, arithmeticDecoder,
                                       huffmanDecoder, mmrDecoder, decoder->BitmapFactory());
    pageBitmap->clear(DefaultPixel());
    decoder->FPageSegment = this;
}

void TGenericRegionSegment::readSegment() {
    TRegionSegment::readSegment();
    TStreamReader& R = reader();
    genericRegionFlags.setFlags(R.readByte());
    const bool MMR = genericRegionFlags.getFlagValue("MMR");
    const int Template = genericRegionFlags.getFlagValue("GB_TEMPLATE");
    int8_t ATX[4] = {3, -3, 2, -2}, ATY[4] = {-1, -1, -2, -2};
    if (!MMR) {
        for (int K = 0; K < (Template == 0 ? 4 : 1); ++K) {
            ATX[K] = readATValue();
            ATY[K] = readATValue();
        }
    }
    if (R.bufferOverrun()) return;
    // Data of unknown length end with their row count.
    if (unknownLength && R.Size() >= 4) {
        const uint8_t* E = R.Data() + R.Size() - 4;
        regionBitmapHeight =
            uint32_t(E[0]) << 24 | uint32_t(E[1]) << 16 | uint32_t(E[2]) << 8 | E[3];
    }
    auto B = NewBitmap(int64_t(regionBitmapWidth), int64_t(regionBitmapHeight));
    if (MMR) {
        *mmrDecoder = TMMRDecoder(R);
    } else {
        arithmeticDecoder->resetGenericStats(Template, nullptr);
        arithmeticDecoder->start();
    }
    B->readBitmap(MMR, Template, genericRegionFlags.getFlagValue("TPGDON"), false, nullptr, ATX,
                  ATY, MMR ? int64_t(R.Size() - std::min(R.bytePointer(), R.Size())) : 0);
    Compose(inlineImage, std::move(B), true);
}

void TRefinementRegionSegment::readSegment() {
    TRegionSegment::readSegment();
    TStreamReader& R = reader();
    refinementRegionFlags.setFlags(R.readByte());
    const int Template = refinementRegionFlags.getFlagValue("GR_TEMPLATE");
    int8_t ATX[2] = {-1, -1}, ATY[2] = {-1, -1};
    if (Template == 0)
        for (int K = 0; K < 2; ++K) {
            ATX[K] = readATValue();
            ATY[K] = readATValue();
        }
    if (R.bufferOverrun() || referedToSegments.size() > 1) return;
    TJBIG2BitmapFactory& Factory = decoder->BitmapFactory();
    TPageInformationSegment* Page = decoder->findPageSegment(1);
    TJBIG2Bitmap* PageBitmap = Page ? Page->pageBitmap.get() : nullptr;
    if ((referedToSegments.empty() || inlineImage) && PageBitmap && Page->UnknownHeight())
        PageBitmap->expand(Factory, int64_t(regionBitmapYLocation) + int64_t(regionBitmapHeight),
                           Page->DefaultPixel());
    TJBIG2Bitmap Ref;
    if (referedToSegments.size() == 1) {
        const TJBIG2Bitmap* Kept = decoder->findBitmap(int32_t(referedToSegments[0]));
        if (!Kept) return;
        Ref = *Kept;
        Factory.Take(Ref.width, Ref.height);
    } else {
        if (!PageBitmap) return;
        Ref = PageBitmap->getSlice(Factory, regionBitmapXLocation, regionBitmapYLocation,
                                   regionBitmapWidth, regionBitmapHeight);
    }
    auto B = NewBitmap(int64_t(regionBitmapWidth), int64_t(regionBitmapHeight));
    arithmeticDecoder->resetRefinementStats(Template, nullptr);
    arithmeticDecoder->start();
    B->readGenericRefinementRegion(Template, refinementRegionFlags.getFlagValue("TPGDON"), Ref, 0,
                                   0, ATX, ATY);
    Compose(inlineImage, std::move(B), true);
}

void TPatternDictionarySegment::readSegment() {
    TStreamReader& R = reader();
    patternDictionaryFlags.setFlags(R.readByte());
    const bool MMR = patternDictionaryFlags.getFlagValue("HD_MMR");
    const int Template = patternDictionaryFlags.getFlagValue("HD_TEMPLATE");
    width = R.readByte();
    height = R.readByte();
    grayMax = R.readUInt32();
    if (R.bufferOverrun() || width == 0 || height == 0) return;
    size = int64_t(grayMax) + 1;
    // Grey values of 16 bits are far beyond any halftone; more patterns
    // are a hostile count of bitmaps.
    if (size > MaxPatterns) throw TStop{};
    TJBIG2BitmapFactory& Factory = decoder->BitmapFactory();
    TJBIG2Bitmap Collective(size * width, height, arithmeticDecoder, huffmanDecoder, mmrDecoder,
                            Factory);
    const int8_t ATX[4] = {int8_t(-width), -3, 2, -2}, ATY[4] = {0, -1, -2, -2};
    if (MMR) {
        *mmrDecoder = TMMRDecoder(R);
    } else {
        arithmeticDecoder->resetGenericStats(Template, nullptr);
        arithmeticDecoder->start();
    }
    Collective.readBitmap(MMR, Template, false, false, nullptr, ATX, ATY,
                          int64_t(segmentHeader.dataLength) - 7);
    for (int64_t I = 0; I < size; ++I)
        bitmaps.push_back(std::make_shared<TJBIG2Bitmap>(
            Collective.getSlice(Factory, I * width, 0, width, height)));
}

void THalftoneRegionSegment::readSegment() {
    TRegionSegment::readSegment();
    TStreamReader& R = reader();
    THalftoneRegionFlags& F = halftoneRegionFlags;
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
    if (R.bufferOverrun() || segmentHeader.referredToSegments.empty()) return;
    // A grid without columns has no rows either (its row loops would run
    // on empty).
    if (GW == 0) GH = 0;
    auto* D = dynamic_cast<TPatternDictionarySegment*>(
        decoder->findSegment(segmentHeader.referredToSegments[0]));
    if (!D || D->getBitmaps().empty()) return;
    const auto& Patterns = D->getBitmaps();
    const int64_t PW = Patterns[0]->width, PH = Patterns[0]->height;
    const int BPP = CeilLog2(Patterns.size());
    TJBIG2BitmapFactory& Factory = decoder->BitmapFactory();
    auto B = NewBitmap(int64_t(regionBitmapWidth), int64_t(regionBitmapHeight));
    B->clear(DefPixel);
    auto CellX = [&](int64_t M, int64_t N) { return (GX + M * RY + N * RX) >> 8; };
    auto CellY = [&](int64_t M, int64_t N) { return (GY + M * RX - N * RY) >> 8; };
    TJBIG2Bitmap Skip;
    if (EnableSkip) {
        Skip = TJBIG2Bitmap(Factory, GW, GH);
        for (int64_t M = 0; M < GH; ++M)
            for (int64_t N = 0; N < GW; ++N) {
                const int64_t X = CellX(M, N), Y = CellY(M, N);
                if (X + PW <= 0 || X >= int64_t(regionBitmapWidth) || Y + PH <= 0 ||
                    Y >= int64_t(regionBitmapHeight))
                    Skip.setPixel(N, M, 1);
            }
    }
    // Gray-scale values, one bit plane after the other (Gray-coded).
    std::vector<uint32_t> Values;
    {
        TJBIG2Bitmap Plane(GW, GH, arithmeticDecoder, huffmanDecoder, mmrDecoder, Factory);
        Factory.Take(GW, int64_t(GH) * 4);
        Values.assign(size_t(GW) * GH, 0);
        const int8_t ATX[4] = {int8_t(Template <= 1 ? 3 : 2), -3, 2, -2}, ATY[4] = {-1, -1, -2, -2};
        // The planes' MMR codes follow one another.
        if (MMR) {
            *mmrDecoder = TMMRDecoder(R);
        } else {
            arithmeticDecoder->resetGenericStats(Template, nullptr);
            arithmeticDecoder->start();
        }
        for (int J = BPP - 1; J >= 0; --J) {
            std::fill(Plane.Data.begin(), Plane.Data.end(), uint8_t(0));
            if (MMR && mmrDecoder->isFinished()) break;
            Plane.readBitmap(MMR, Template, false, EnableSkip, &Skip, ATX, ATY, -1);
            if (!MMR && RanDry(*arithmeticDecoder)) break;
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
            B->combine(Factory, *Patterns[V], CellX(M, N), CellY(M, N), CombOp);
        }
    Compose(inlineImage, std::move(B), false);
}

void TSymbolDictionarySegment::readSegment() {
    TStreamReader& R = reader();
    TSymbolDictionaryFlags& F = symbolDictionaryFlags;
    F.setFlags(R.readUInt16());
    const bool Huff = F.getFlagValue("SD_HUFF");
    const bool RefAgg = F.getFlagValue("SD_REF_AGG");
    const int SelDH = F.getFlagValue("SD_HUFF_DH"), SelDW = F.getFlagValue("SD_HUFF_DW"),
              SelBM = F.getFlagValue("SD_HUFF_BM_SIZE"),
              SelAgg = F.getFlagValue("SD_HUFF_AGG_INST");
    const bool CCUsed = F.getFlagValue("BITMAP_CC_USED"),
               CCRetained = F.getFlagValue("BITMAP_CC_RETAINED");
    const int Template = F.getFlagValue("SD_TEMPLATE");
    const int RTemplate = F.getFlagValue("SD_R_TEMPLATE");
    if (!Huff) {
        for (int K = 0; K < (Template == 0 ? 4 : 1); ++K) {
            symbolDictionaryAdaptiveTemplateX[K] = readATValue();
            symbolDictionaryAdaptiveTemplateY[K] = readATValue();
        }
    }
    if (RefAgg && RTemplate == 0)
        for (int K = 0; K < 2; ++K) {
            symbolDictionaryRAdaptiveTemplateX[K] = readATValue();
            symbolDictionaryRAdaptiveTemplateY[K] = readATValue();
        }
    const uint32_t NumEx = noOfExportedSymbols = R.readUInt32(),
                   NumNew = noOfNewSymbols = R.readUInt32();
    if (R.bufferOverrun()) return;

    TSymbolDictionarySegment* LastDict = nullptr;
    TJBIG2BitmapArray Symbols = ReferredSymbols(*decoder, *this, &LastDict);
    const size_t NumIn = Symbols.size();
    // New symbols are at least a bit of data each; more than the data can
    // hold is a hostile count.
    if (uint64_t(NumNew) > uint64_t(R.Size()) * 8 + 64) return;
    const int CodeLen = CeilLog2(uint64_t(NumIn) + NumNew);
    if (CodeLen > 24) return;

    const auto Users = UserTables(*decoder, *this);
    size_t NextUser = 0;
    auto User = [&](THuffmanTableArray& Own) -> const THuffmanTableArray* {
        if (NextUser >= Users.size()) return nullptr;
        Own = THuffmanDecoder::buildTable(*Users[NextUser], Users[NextUser]->size());
        ++NextUser;
        return &Own;
    };
    THuffmanTableArray U1, U2, U3, U4;
    const THuffmanTableArray* TDH = SelDH == 0   ? &StandardTable(4)
                                    : SelDH == 1 ? &StandardTable(5)
                                                 : User(U1);
    const THuffmanTableArray* TDW = SelDW == 0   ? &StandardTable(2)
                                    : SelDW == 1 ? &StandardTable(3)
                                                 : User(U2);
    const THuffmanTableArray* TBM = SelBM == 0 ? &StandardTable(1) : User(U3);
    const THuffmanTableArray* TAgg = SelAgg == 0 ? &StandardTable(1) : User(U4);

    // Contexts kept by the last dictionary this one refers to carry on when
    // the dictionary says it uses them.
    const TSymbolDictionarySegment* Kept =
        CCUsed && LastDict && LastDict->HasStats ? LastDict : nullptr;
    TArithmeticDecoder& AD = *arithmeticDecoder;
    AD.resetGenericStats(Template, Kept ? &Kept->genericRegionStats : nullptr);
    AD.resetRefinementStats(RTemplate, Kept ? &Kept->refinementRegionStats : nullptr);
    AD.resetIntStats(CodeLen);
    if (!Huff) AD.start();
    auto Exhausted = [&]() { return Huff ? R.isExhausted() : AD.PastEnd() > PastEndLimit; };
    auto DecodeValue = [&](const THuffmanTableArray* T, TArithmeticDecoderStats& Stats,
                           int64_t& V) {
        const TDecodeIntResult Result =
            Huff ? (T ? huffmanDecoder->decodeInt(*T) : TDecodeIntResult{}) : AD.decodeInt(Stats);
        if (Result.booleanResult) V = Result.intResult;
        return Result.booleanResult;
    };
    TJBIG2BitmapFactory& Factory = decoder->BitmapFactory();
    auto NewSymbol = [&](int64_t W, int64_t H) {
        return std::make_shared<TJBIG2Bitmap>(W, H, arithmeticDecoder, huffmanDecoder, mmrDecoder,
                                              Factory);
    };

    std::vector<int64_t> NewWidths;
    int64_t HCHeight = 0;
    uint32_t Decoded = 0;
    int EmptyClasses = 0;
    bool Stopped = false;
    while (Decoded < NumNew && !Stopped) {
        int64_t DH;
        if (!DecodeValue(TDH, AD.iadhStats, DH) || Exhausted()) break;
        HCHeight += DH;
        if (HCHeight < 0 || HCHeight > (int64_t(1) << 24)) break;
        int64_t SymWidth = 0, TotWidth = 0;
        const uint32_t First = Decoded;
        for (;;) {
            int64_t DW;
            if (!DecodeValue(TDW, AD.iadwStats, DW)) break;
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
                std::shared_ptr<TJBIG2Bitmap> Sym = NewSymbol(SymWidth, HCHeight);
                if (!RefAgg) {
                    Sym->readBitmap(false, Template, false, false, nullptr,
                                    symbolDictionaryAdaptiveTemplateX,
                                    symbolDictionaryAdaptiveTemplateY, 0);
                } else {
                    int64_t NInst = 0;
                    if (!DecodeValue(TAgg, AD.iaaiStats, NInst)) NInst = 0;
                    if (NInst == 1) {
                        uint64_t ID;
                        int64_t RDX = 0, RDY = 0;
                        size_t End = 0;
                        if (Huff) {
                            ID = R.readBits(CodeLen);
                            StandardTable(15).decodeInt(R, RDX);
                            StandardTable(15).decodeInt(R, RDY);
                            int64_t Size = 0;
                            StandardTable(1).decodeInt(R, Size);
                            R.consumeRemainingBits();
                            // The coded refinement may be read past its
                            // size, as the other decoders are: into the
                            // following bytes.
                            End = std::min(R.Size(),
                                           R.bytePointer() + size_t(std::max<int64_t>(Size, 0)));
                            AD.start();
                        } else {
                            ID = AD.decodeIAID(AD.iaidStats, CodeLen);
                            int32_t X;
                            if (AD.decodeInt(AD.iardxStats, X)) RDX = X;
                            if (AD.decodeInt(AD.iardyStats, X)) RDY = X;
                        }
                        if (ID < Symbols.size() && Symbols[size_t(ID)])
                            Sym->readGenericRefinementRegion(RTemplate, false, *Symbols[size_t(ID)],
                                                             RDX, RDY,
                                                             symbolDictionaryRAdaptiveTemplateX,
                                                             symbolDictionaryRAdaptiveTemplateY);
                        if (Huff) R.setBytePointer(End);
                    } else if (NInst > 1) {
                        TTextRegionParams TP;
                        TP.Huffman = Huff;
                        TP.Refine = true;
                        TP.RefCorner = 1;
                        TP.RTemplate = RTemplate;
                        std::copy_n(symbolDictionaryRAdaptiveTemplateX, 2, TP.RATX);
                        std::copy_n(symbolDictionaryRAdaptiveTemplateY, 2, TP.RATY);
                        TP.CodeLen = CodeLen;
                        TP.NumInstances = uint32_t(std::min<int64_t>(NInst, 0xFFFFFFFF));
                        TP.FS = &StandardTable(6);
                        TP.DS = &StandardTable(8);
                        TP.DT = &StandardTable(11);
                        TP.RDW = TP.RDH = TP.RDX = TP.RDY = &StandardTable(15);
                        TP.RSize = &StandardTable(1);
                        Sym->readTextRegion(TP, Symbols);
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
            TJBIG2Bitmap Collective(TotWidth, HCHeight, arithmeticDecoder, huffmanDecoder,
                                    mmrDecoder, Factory);
            const size_t Pos = R.bytePointer();
            if (Size == 0) {
                for (int64_t Y = 0; Y < HCHeight; ++Y)
                    for (int64_t X = 0; X < Collective.line; ++X)
                        Collective.Row(int32_t(Y))[X] = R.readByte();
                if (TotWidth & 7)
                    for (int64_t Y = 0; Y < HCHeight; ++Y)
                        Collective.Row(int32_t(Y))[Collective.line - 1] &=
                            uint8_t(0xFF00 >> (TotWidth & 7));
            } else {
                const size_t End = std::min(R.Size(), Pos + size_t(Size));
                *mmrDecoder = TMMRDecoder(R.Data() + Pos, End - Pos);
                Collective.readBitmap(true, 0, false, false, nullptr, nullptr, nullptr, Size);
                R.setBytePointer(End);
            }
            int64_t X = 0;
            for (uint32_t K = First; K < Decoded; ++K) {
                const int64_t W = NewWidths[size_t(K - First)];
                Symbols[NumIn + K] =
                    std::make_shared<TJBIG2Bitmap>(Collective.getSlice(Factory, X, 0, W, HCHeight));
                X += W;
            }
            NewWidths.clear();
        }
    }
    // Exported symbols: runs alternate between not exported and exported,
    // over the input and the new symbols.
    const size_t Total = Symbols.size();
    bool Export = false;
    size_t Index = 0;
    while (Index < Total) {
        int64_t Run;
        if (!DecodeValue(&StandardTable(1), AD.iaexStats, Run) || Run < 0 || Exhausted()) break;
        const size_t End = Index + size_t(std::min<int64_t>(Run, int64_t(Total - Index)));
        if (Export)
            for (size_t K = Index; K < End; ++K)
                if (Symbols[K] && bitmaps.size() < NumEx) bitmaps.push_back(Symbols[K]);
        Index = End;
        Export = !Export;
    }
    if (!Huff && CCRetained) {
        genericRegionStats = AD.genericRegionStats.copy();
        if (RefAgg) refinementRegionStats = AD.refinementRegionStats.copy();
        HasStats = true;
    }
}

void TTextRegionSegment::readSegment() {
    TRegionSegment::readSegment();
    TStreamReader& R = reader();
    TTextRegionFlags& F = textRegionFlags;
    F.setFlags(R.readUInt16());
    TTextRegionParams P;
    P.Huffman = F.getFlagValue("SB_HUFF");
    P.Refine = F.getFlagValue("SB_REFINE");
    P.LogStrips = F.getFlagValue("LOG_SB_STRIPES");
    P.RefCorner = F.getFlagValue("REF_CORNER");
    P.Transposed = F.getFlagValue("TRANSPOSED");
    P.CombOp = F.getFlagValue("SB_COMB_OP");
    P.DefPixel = F.getFlagValue("SB_DEF_PIXEL");
    P.DSOffset = F.getFlagValue("SB_DS_OFFSET");
    P.RTemplate = F.getFlagValue("SB_R_TEMPLATE");
    TTextRegionHuffmanFlags& HF = textRegionHuffmanFlags;
    if (P.Huffman) HF.setFlags(R.readUInt16());
    if (P.Refine && P.RTemplate == 0)
        for (int K = 0; K < 2; ++K) {
            symbolRegionAdaptiveTemplateX[K] = readATValue();
            symbolRegionAdaptiveTemplateY[K] = readATValue();
        }
    std::copy_n(symbolRegionAdaptiveTemplateX, 2, P.RATX);
    std::copy_n(symbolRegionAdaptiveTemplateY, 2, P.RATY);
    P.NumInstances = noOfSymbolInstances = R.readUInt32();
    if (R.bufferOverrun()) return;

    const TJBIG2BitmapArray Symbols = ReferredSymbols(*decoder, *this);
    P.CodeLen = CeilLog2(Symbols.size());
    if (P.CodeLen > 24) return;
    // Every instance takes at least a bit.
    if (uint64_t(P.NumInstances) > uint64_t(R.Size()) * 8 + 64)
        P.NumInstances = uint32_t(R.Size() * 8 + 64);

    const auto Users = UserTables(*decoder, *this);
    size_t NextUser = 0;
    std::vector<std::unique_ptr<THuffmanTableArray>> Own;
    auto Pick = [&](int Sel, std::initializer_list<int> Std) -> const THuffmanTableArray* {
        if (Sel < int(Std.size())) return &StandardTable(*(Std.begin() + Sel));
        if (NextUser >= Users.size()) return nullptr;
        const auto* U = Users[NextUser++];
        Own.push_back(
            std::make_unique<THuffmanTableArray>(THuffmanDecoder::buildTable(*U, U->size())));
        return Own.back().get();
    };
    THuffmanTableArray IDTable;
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
        for (int K = 0; K < 35; ++K) Run.push_back({K, int(R.readBits(4)), 0});
        const THuffmanTableArray RunTable = THuffmanDecoder::buildTable(Run, Run.size());
        std::vector<THuffmanTable> Lens;
        int Prev = 0;
        while (Lens.size() < Symbols.size()) {
            if (R.isExhausted()) return;
            const TDecodeIntResult Code = huffmanDecoder->decodeInt(RunTable);
            if (!Code.booleanResult) return;
            int Len = 0, Repeat = 1;
            if (Code.intResult < 32) {
                Len = int(Code.intResult);
            } else if (Code.intResult == 32) {
                Len = Prev, Repeat = 3 + int(R.readBits(2));
            } else if (Code.intResult == 33) {
                Repeat = 3 + int(R.readBits(3));
            } else {
                Repeat = 11 + int(R.readBits(7));
            }
            for (int K = 0; K < Repeat && Lens.size() < Symbols.size(); ++K)
                Lens.push_back({int64_t(Lens.size()), Len, 0});
            Prev = Len;
        }
        R.consumeRemainingBits();
        IDTable = THuffmanDecoder::buildTable(Lens, Lens.size());
        P.SymbolIDs = &IDTable;
    }
    auto B = NewBitmap(int64_t(regionBitmapWidth), int64_t(regionBitmapHeight));
    arithmeticDecoder->resetRefinementStats(P.RTemplate, nullptr);
    if (!P.Huffman) {
        arithmeticDecoder->resetIntStats(P.CodeLen);
        arithmeticDecoder->start();
    }
    B->readTextRegion(P, Symbols);
    Compose(inlineImage, std::move(B), false);
}

// ---------------------------------------------------------------------------
// The stream

TJBIG2StreamDecoder::TJBIG2StreamDecoder()
    : arithmeticDecoder(std::make_unique<TArithmeticDecoder>(reader)),
      huffmanDecoder(std::make_unique<THuffmanDecoder>(reader)),
      mmrDecoder(std::make_unique<TMMRDecoder>()) {}

void TJBIG2StreamDecoder::decodeJBIG2(const uint8_t* Data, size_t Size) {
    noOfPagesKnown = randomAccessOrganisation = false;
    noOfPages = -1;
    // The globals carry no file header.
    if (!globalData.empty() && !IsFileHeader(globalData.data(), globalData.size())) {
        try {
            readSegments(globalData.data(), globalData.size(), false);
        } catch (const TStop&) {
        }
    }
    if (!IsFileHeader(Data, Size)) {
        noOfPagesKnown = true;
        noOfPages = 1;
    }
    readSegments(Data, Size, IsFileHeader(Data, Size));
}

void TJBIG2StreamDecoder::readSegments(const uint8_t* Data, size_t Size, bool FileHeader) {
    TStreamReader R(Data, Size);
    if (FileHeader) {
        R.setBytePointer(8);
        const uint8_t Flags = R.readByte();
        randomAccessOrganisation = !(Flags & 1);
        noOfPagesKnown = !(Flags & 2);
        if (noOfPagesKnown) noOfPages = int32_t(R.readUInt32());
        if (randomAccessOrganisation) {
            // Headers first, then data.
            DecodeRandomAccess(R);
            return;
        }
    }
    while (R.bytePointer() < Size) {
        TSegment* S = nullptr;
        uint32_t Length = 0;
        if (!ReadHeader(R, S, Length)) return;
        const size_t Start = R.bytePointer();
        size_t End;
        if (Length == 0xFFFFFFFF) {
            // A generic region of unknown length ends at its end marker and
            // row count. Without them (the stream cut after its last
            // segment) a segment takes the rest of the data, with the size
            // its own fields give.
            End = Size;
            if (auto* G = dynamic_cast<TGenericRegionSegment*>(S); G && G->inlineImage) {
                End = UnknownLengthEnd(Data, Size, Start);
                G->unknownLength = End != 0;
                if (!End) End = Size;
            }
        } else {
            End = Start + std::min<size_t>(Length, Size - Start);
        }
        arithmeticDecoder->ForgetRunOn();
        ReadSegment(*S, Data + Start, End - Start);
        R.setBytePointer(End);
        if (S->segmentHeader.segmentType == 51) return;
        if (Length != 0xFFFFFFFF && RanIntoNextSegment(*S)) return;
    }
}

void TJBIG2StreamDecoder::DecodeRandomAccess(TStreamReader& R) {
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
        arithmeticDecoder->ForgetRunOn();
        ReadSegment(*S, R.Data() + Pos, End - Pos);
        Pos = End;
        if (RanIntoNextSegment(*S)) return;
    }
}

bool TJBIG2StreamDecoder::ReadHeader(TStreamReader& R, TSegment*& Out, uint32_t& Length) {
    TSegmentHeader H;
    H.segmentNumber = R.readUInt32();
    const uint8_t Flags = R.readByte();
    H.segmentType = Flags & 63;
    H.pageAssociationSizeSet = Flags & 64;
    H.deferredNonRetainSet = Flags & 128;
    if (R.bufferOverrun()) return false;
    const uint8_t C = R.readByte();
    uint32_t Count = C >> 5;
    if (Count == 7) {
        Count = uint32_t(C & 31) << 24;
        Count |= uint32_t(R.readByte()) << 16;
        Count |= uint32_t(R.readByte()) << 8;
        Count |= R.readByte();
        if (Count > R.Size()) return false;
        for (uint32_t I = 0; I < (Count + 8) / 8 && !R.bufferOverrun(); ++I)
            H.rententionFlags.push_back(R.readByte());
    } else {
        H.rententionFlags.push_back(int16_t(C & 31));
    }
    H.referredToSegmentCount = Count;
    const int RefSize = H.segmentNumber <= 256 ? 1 : H.segmentNumber <= 65536 ? 2 : 4;
    for (uint32_t I = 0; I < Count && !R.bufferOverrun(); ++I)
        H.referredToSegments.push_back(RefSize == 1   ? R.readByte()
                                       : RefSize == 2 ? R.readUInt16()
                                                      : R.readUInt32());
    H.pageAssociation = H.pageAssociationSizeSet ? R.readUInt32() : R.readByte();
    Length = H.dataLength = R.readUInt32();
    if (R.bufferOverrun()) return false;
    std::unique_ptr<TSegment> Segment = CreateSegment(H);
    // An unknown type ends the stream.
    if (!Segment) return false;
    Segment->segmentHeader = std::move(H);
    segments.push_back(std::move(Segment));
    Out = segments.back().get();
    return true;
}

// Coded data that end without their marker take their next bytes from
// whatever follows them: the segments after such a region are spent as its
// data, so the page keeps what was drawn up to and including that region
// and nothing after it. Drawing the later segments anyway (a refinement
// over the cut region's noise) paints noise where the page should be
// clean.
bool TJBIG2StreamDecoder::RanIntoNextSegment(const TSegment& S) const {
    const bool Region = dynamic_cast<const TGenericRegionSegment*>(&S) != nullptr ||
                        dynamic_cast<const TRefinementRegionSegment*>(&S) != nullptr;
    return Region && arithmeticDecoder->RanOn();
}

void TJBIG2StreamDecoder::ReadSegment(TSegment& S, const uint8_t* Data, size_t Size) {
    reader = TStreamReader(Data, Size);
    S.readSegment();
}

std::unique_ptr<TSegment> TJBIG2StreamDecoder::CreateSegment(const TSegmentHeader& H) {
    const int Type = H.segmentType;
    switch (Type) {
        case 0:
            return std::make_unique<TSymbolDictionarySegment>(*this);
        case 4:
        case 6:
        case 7:
            return std::make_unique<TTextRegionSegment>(*this, Type != 4);
        case 16:
            return std::make_unique<TPatternDictionarySegment>(*this);
        case 20:
        case 22:
        case 23:
            return std::make_unique<THalftoneRegionSegment>(*this, Type != 20);
        case 36:
        case 38:
        case 39:
            return std::make_unique<TGenericRegionSegment>(*this, Type != 36);
        case 40:
        case 42:
        case 43:
            return std::make_unique<TRefinementRegionSegment>(*this, Type != 40,
                                                              H.referredToSegments);
        case 48:
            return std::make_unique<TPageInformationSegment>(*this);
        case 50:
            return std::make_unique<TEndOfStripeSegment>(*this);
        case 53:
            return std::make_unique<TTableSegment>(*this);
        case 62:
            return std::make_unique<TExtensionSegment>(*this);
        case 49:
        case 51:
        case 52:
            return std::make_unique<TSkippedSegment>(*this);
        default:
            return nullptr;
    }
}

TSegment* TJBIG2StreamDecoder::findSegment(uint32_t segmentNumber) const {
    for (const auto& S : segments)
        if (S->segmentHeader.segmentNumber == segmentNumber) return S.get();
    return nullptr;
}

TPageInformationSegment* TJBIG2StreamDecoder::findPageSegment(uint32_t page) const {
    // Page 1's is kept once read: every immediate region asks for it.
    if (page == 1) return FPageSegment;
    for (const auto& S : segments)
        if (S->segmentHeader.segmentType == 48 && S->segmentHeader.pageAssociation == page)
            return static_cast<TPageInformationSegment*>(S.get());
    return nullptr;
}

const TJBIG2Bitmap* TJBIG2StreamDecoder::findBitmap(int32_t bitmapNumber) const {
    for (const auto& B : bitmaps)
        if (B->getBitmapNumber() == bitmapNumber) return B.get();
    return nullptr;
}

TJBIG2Bitmap* TJBIG2StreamDecoder::getPageAsJBIG2Bitmap(int32_t) const {
    return FPageSegment ? FPageSegment->pageBitmap.get() : nullptr;
}

}  // namespace velmo::jbig2
