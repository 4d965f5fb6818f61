// The engine's byte streams are part of its public interface; engine code
// reaches them under this name.
#pragma once

#include "velmopdf/Stream.h"
