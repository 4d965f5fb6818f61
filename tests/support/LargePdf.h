// Large PDF files written straight to disk, for tests that measure how much
// memory reading or rewriting a file takes as the file grows.
#pragma once

#include <cstdint>
#include <filesystem>

namespace vpltest {

// Bytes of each page's image.
inline constexpr int64_t kLargePdfImageBytes = 64 * 1024;

// Writes a file of Pages pages, each drawing one stored (unfiltered)
// 256 x 256 grey image of pseudo-random, incompressible samples, the images
// differing page by page. The file is written as it is made: only the
// offsets are held, never the file. Pages go under one page-tree node with
// a 612 x 792 media box; page I (from 1) draws its image through a small
// content stream naming the page ("% page I"). With ObjectStreams the
// catalog, the page-tree node and the page dictionaries are kept in object
// streams and the file ends with a cross-reference stream; otherwise every
// object is a plain one under a cross-reference table. Throws
// std::runtime_error when the file cannot be written.
void WriteLargePdf(const std::filesystem::path& File, int Pages, bool ObjectStreams);

}  // namespace vpltest
