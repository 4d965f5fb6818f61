// Services of the image codecs that lower libraries reach through hooks:
// installed once at start-up by the library's entry points.
#pragma once

namespace velmo {

// The page writers of rendered pages: JPEG (the page bitmap encoded as a
// baseline JFIF file with the caller's quality, 1..100, and the render
// resolution as its density) and GIF (which raises EPageWriterError when it
// cannot write the page). The renderer installs the TIFF writers.
void InstallCodecServices();

}  // namespace velmo
