// The collecting text funnel: the renderer hands it every shown text run; it
// drops runs by its options, joins each run to an earlier block when the two
// belong together and keeps the blocks in page space.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/TextFunnelBase.h"

namespace velmo {

struct TPDFTextFunnelBlock {
    // Corners in page space: start and end of the baseline side, end and
    // start of the top side.
    TPDFDoublePoint P1, P2, P3, P4;
    std::u16string Text;
    // Page-space x of the start of each character of Text.
    std::vector<double> DXoffsets;
    std::string FontName;  // of the first run
    std::string MatDump;   // the first run's linear transform as text
    std::string Color;     // the first run's hex colour
    double TextSize = 0;   // font size of the first run
    // Whether the block's line runs down the page (a column of vertical
    // writing, or a line turned a quarter clockwise): its runs follow one
    // another down its left side, P1 above P2.
    bool Down = false;
    // Layout box and neighbours, filled by the outputs.
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0, Width = 0, Height = 0;
    int32_t LeftLine = -1, RightLine = -1, UpLine = -1, DownLine = -1;
    bool Used = false;
    int32_t HCentre = 0, VCentre = 0;
    std::vector<double> ColorArray;
};

class TPDFTextFunnel : public TPDFTextFunnelBase {
public:
    TPDFTextFunnel();
    ~TPDFTextFunnel() override;

    // Blocks in order of creation.
    std::vector<TPDFTextFunnelBlock> FTextBlocks;
    // Output order as block numbers, built by the outputs.
    std::vector<size_t> SList;
    std::vector<TPDFTextFunnelImage> FImages;

    int32_t FOrigin = 0;
    double FScale = 1.0;
    double FPageWidth = 0;
    double FPageHeight = 0;
    bool FOutputWidths = false;
    double FWordGap = 0.7;
    bool FIgnoreFont = false;
    bool FIgnoreColor = false;
    bool FIgnoreBlocks = false;
    bool FSortBlocks = false;
    bool FIgnoreOverlaps = false;
    bool FIgnoreDuplicates = false;
    bool FTrimCharsOutsideArea = false;
    bool FSpecialMatch = false;
    bool FIgnoreRotated = false;
    bool FTrimWhitespace = false;
    bool FRemoveUnderscoreLines = false;
    bool FHasArea = false;
    double FAreaLeft = 0, FAreaTop = 0, FAreaRight = 0, FAreaBottom = 0;
    double FVertScaleFactor = 8.0;
    double FHorzScaleFactor = 5.0;

    void Clear() override;
    void AddText(const TPDFXForm& Matrix, std::u16string_view Text, const TPDFTextColor& Color,
                 std::string_view FontName, double FontSize, double X, double Y, double Width,
                 double Height, std::span<const double> Offsets) override;
    void AddImage(const TPDFTextFunnelImage& Image) override { FImages.push_back(Image); }

    // ---- Set by the caller before a pass or before an output ----
    void SetPageSize(double PageWidth, double PageHeight) override {
        FPageWidth = PageWidth;
        FPageHeight = PageHeight;
    }
    void SetOrigin(int32_t Origin) override { FOrigin = Origin; }
    void SetWordsAcrossStyles(bool Value) override { FWordsAcrossStyles = Value; }
    void SetScale(double Scale) override { FScale = Scale; }
    void SetSplitWords(bool Value) override { FSplitWords = Value; }
    void SetOutputWidths(bool Value) override { FOutputWidths = Value; }
    void SetExtractionOptions(const TVPLExtractionOptions& Options, bool ForPageText) override;
    // Limits collection to a rectangle in page space (y upwards; Top above
    // Top - Height).
    void SetArea(double Left, double Top, double Width, double Height) override;

    // ---- Outputs ----
    // Recomputes every block's layout box, centre and links (none) from its
    // corners and the page height, and resets the output order to the
    // creation order.
    void UpdateSList();
    std::unique_ptr<TPDFTextListBase> GetTextList() override;
    std::u16string GetCSV() override;
    std::u16string GetRawText() override;
    void SetTokenAdjacency() override;
    std::u16string CreateTextLines() override;
    void GetTextInArea(double Left, double Top, double Width, double Height,
                       TVelmoPDFStringList& List, bool Partial) override;
    void GetImagesInArea(double Left, double Top, double Width, double Height,
                         TVelmoPDFStringList& List, bool Partial) override;

    int32_t BlockCount() const { return static_cast<int32_t>(FTextBlocks.size()); }
    // Block number Index (0-based, creation order); an empty block when out
    // of range.
    TPDFTextFunnelBlock GetBlock(int32_t Index) const;
    // Block number I of the output order; null when out of range.
    TPDFTextFunnelBlock* TextBlock(int32_t I);
    int32_t ImageCount() const { return static_cast<int32_t>(FImages.size()); }
    TPDFTextFunnelImage GetImage(int32_t Index) const;

private:
    // Index of the blocks by style, so a run meets only blocks it could join.
    struct TStyleIndex;
    struct TBlockPlace;
    std::unordered_map<std::string, std::unique_ptr<TStyleIndex>> FIndex;
    std::vector<TBlockPlace> FPlaces;
    // Where each collected character was drawn, in square cells of page
    // space: a run that draws again characters already collected, at their
    // places, is found there.
    struct TCharPlace;
    std::unordered_map<uint64_t, std::vector<TCharPlace>> FChars;
    // The ignore flags the index was built with.
    int FIndexFlags = -1;
    // The block the last run joined or began; -1 when none.
    int64_t FLastBlock = -1;
    bool FWordsAcrossStyles = false;

    // Whether the blocks make plain text, read as words and lines, rather
    // than a record of styled blocks.
    bool PlainText() const { return FWordsAcrossStyles || (FIgnoreFont && FIgnoreBlocks); }
    std::string StyleKey(std::string_view FontName, std::string_view Color,
                         std::string_view MatDump) const;
    int IndexFlags() const;
    void RebuildIndex();
    void IndexBlock(size_t B);
    // The page-space x stretch a run or block running down the page covers.
    struct TBand {
        double Lo = 0, Hi = 0;
    };
    // First block of the style (creation order) that the run starting at S
    // may join; Kind 1 adjacent, 2 gap, 3 tiny gap; -1 when none. Column is
    // the run's band when it runs down the page, else null.
    // Copied: the blocks the run draws its first character over again.
    int64_t FindMatch(TStyleIndex& Idx, const TPDFDoublePoint& S, double FontSize,
                      const TBand* Column, const std::vector<uint32_t>& Copied, int& Kind);

    // Page-space start of each character of a run at X, Y (text space)
    // whose characters start Rel after its first.
    static std::vector<TPDFDoublePoint> CharStarts(const TPDFXForm& Matrix, double X, double Y,
                                                   const std::vector<double>& Rel);
    // The block of style Style that holds, within a tenth of FontSize of
    // each of Starts, the same character as the run's (blanks aside): the
    // run draws text already collected again (bold made by drawing each
    // letter or word two to four times a hair apart, a word drawn over
    // itself in another colour). The block of its last such character; -1
    // when the run draws anything new.
    int64_t CopyOf(uint32_t Style, std::u16string_view Text,
                   const std::vector<TPDFDoublePoint>& Starts, double FontSize) const;
    // The blocks holding Char within a tenth of FontSize of At, whatever
    // their style.
    std::vector<uint32_t> BlocksWithCharAt(char16_t Char, const TPDFDoublePoint& At,
                                           double FontSize) const;
    void PlaceChars(size_t Block, uint32_t Style, std::u16string_view Text,
                    const std::vector<TPDFDoublePoint>& Starts);
    // Number of each run style (font, colour and transform, whatever the
    // options ignore).
    std::unordered_map<std::string, uint32_t> FRunStyles;

    // Whether a run at X, Y (text space) of Height, off the baseline of the
    // block L it starts beside, is an exponent or index of L's last word.
    bool ShiftedContinuation(const TPDFTextFunnelBlock& L, const TPDFXForm& Matrix,
                             std::string_view Color, double X, double Y, double Height,
                             double FontSize) const;

    // UpdateSList, then the top-to-bottom, left-to-right order when
    // SortBlocks is set: the order of the CSV, the raw text and the list.
    void PrepareOutputOrder();
};

}  // namespace velmo
