// The engine services the public class hands its documents: every layer's
// concrete classes behind the interfaces the document declares, the image
// codecs and the page writers.
#pragma once

#include <memory>

#include "document/EngineServices.h"

namespace velmo {

// A full set of services, as every object of the public class makes for
// itself. The result does not move while documents use it.
std::unique_ptr<TPDFEngineServices> MakeEngineServices();

}  // namespace velmo
