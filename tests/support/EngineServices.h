// Engine services for tests that make documents, page trees and renderers
// without the public class: a full set, made the way each object of the
// public class makes its own.
#pragma once

#include <memory>

#include "document/EngineServices.h"
#include "render/RenderServices.h"

namespace vpltest {

// A fresh full set, for a test that replaces a member (a recording factory)
// or empties one to see the fallback. Render, when given, is what its
// renderers get (a test may change its members while the set is in use).
std::unique_ptr<velmo::TPDFEngineServices> MakeEngineServices(
    std::shared_ptr<const velmo::TPDFRenderServices> Render = nullptr);

// One full set shared by the tests of a program: made on first use and
// never freed, so that documents kept in statics may use it.
const velmo::TPDFEngineServices* EngineServices();

// The renderers' share of EngineServices(): the collecting funnel and the
// stamp pictures, for a test that makes its own renderer or funnel.
std::shared_ptr<const velmo::TPDFRenderServices> RenderServices();

}  // namespace vpltest
