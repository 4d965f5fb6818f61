// The text-extraction options a document keeps and hands to each text
// funnel it makes.
#pragma once

namespace velmo {

struct TVPLExtractionOptions {
    double WordGap = 0.7;
    bool IgnoreFont = false, IgnoreColor = false, IgnoreBlocks = false, SortBlocks = false,
         SplitOnDoubleSpace = false, TrimCharsOutsideArea = false, SpecialMatch = false,
         IgnoreRotated = false, TrimWhitespace = false, OutputNonAscii = false,
         RemoveUnderscoreLines = false, HasArea = false;
    // The area in points: left and top edges (page space, y upwards), width
    // and height.
    double AreaLeft = 0, AreaTop = 0, AreaWidth = 0, AreaHeight = 0;
    bool OutputCMYK = false, IgnoreDescenders = false, IgnoreOverlaps = false,
         IgnoreDuplicates = false;
    double HorzScaleFactor = 5.0;
    double VertScaleFactor = 8.0;
};

}  // namespace velmo
