// Grey page images cut down to what is drawn on them, for tests that hand
// rendered pages to a symbol reader: the readers' time grows with the
// pixels they search, most of which on a page made roomy enough for any
// orientation are white.
#pragma once

#include <filesystem>

namespace vpltest {

// Rewrites the binary PGM File (maxval 255) as the smallest rectangle that
// holds every pixel that is not white, widened by Margin pixels of the
// page on each side (less where the page ends): what is cut away is white
// page alone. A page without such a pixel is left whole. False when the
// file is not such a PGM or cannot be written.
bool CropGreyToInk(const std::filesystem::path& File, int Margin);

}  // namespace vpltest
