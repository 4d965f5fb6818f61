// The digest of a page the page-digest tool (tests/tools/PageDigests.cpp)
// writes: a PNG is read as a strict reader reads it, and digested by its
// image, so that the same pixels compressed otherwise give the same digest,
// while any fault that makes such a reader refuse the file changes it.
#pragma once

#include <string>

namespace vpltest {

// "empty" for no bytes; for a PNG a strict reader refuses,
// "badpng:<fault>:<SHA-256 of the bytes>" (fault: crc, after-iend,
// no-iend, truncated, ihdr, chunk-order, zlib, image-data, filter, ...);
// for a PNG it reads, the SHA-256 of its chunks but the image data (type
// and data, in order) followed by its rows with their filters undone (a PNG
// read whole but not decoded here, 16 bits a sample or interlaced, and
// anything else: the SHA-256 of the bytes).
std::string PageDigest(const std::string& Bytes);

}  // namespace vpltest
