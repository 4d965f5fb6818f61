// The engine services the public class hands its documents: every layer's
// concrete classes behind the interfaces the document declares, the image
// codecs and the page writers.
#pragma once

#include <memory>

#include "document/EngineServices.h"
#include "render/RenderServices.h"

namespace velmo {

// The renderer's share: the forms library's collecting text funnel and its
// stamp pictures.
std::shared_ptr<TPDFRenderServices> MakeRenderServices();

// A full set of services, as every object of the public class makes for
// itself, whose renderers get Render. The result does not move while
// documents use it.
std::unique_ptr<TPDFEngineServices> MakeEngineServices(
    std::shared_ptr<const TPDFRenderServices> Render = MakeRenderServices());

}  // namespace velmo
