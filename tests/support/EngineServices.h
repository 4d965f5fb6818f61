// Engine services for tests that make documents, page trees and renderers
// without the public class: a full set, made the way each object of the
// public class makes its own.
#pragma once

#include <memory>

#include "document/EngineServices.h"

namespace vpltest {

// A fresh full set, for a test that replaces a member (a recording factory)
// or empties one to see the fallback.
std::unique_ptr<velmo::TPDFEngineServices> MakeEngineServices();

// One full set shared by the tests of a program: made on first use and
// never freed, so that documents kept in statics may use it.
const velmo::TPDFEngineServices* EngineServices();

}  // namespace vpltest
