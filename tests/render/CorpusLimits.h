// Limits the corpus tests of the renderer share.
#pragma once

namespace vpltest {

// Processor time one corpus file's work may take in its child, in seconds.
inline constexpr double kCorpusFileTimeout = 60;

}  // namespace vpltest
