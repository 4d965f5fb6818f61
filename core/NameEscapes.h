// Names written in content streams, as dictionaries hold them.
#pragma once

#include <string>
#include <string_view>

namespace velmo {

// A name as a content stream writes it (without its "/"), its #xx escapes
// decoded: the key under which a dictionary holds it.
std::string DecodeNameEscapes(std::string_view Token);

}  // namespace velmo
