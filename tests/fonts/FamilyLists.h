// Installed font families given by a test: the family lists by character
// set are the ones it holds (sets it does not name are empty), handed to the
// code under test as the engine services hand their FontFamilies.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/Glyphs.h"

namespace velmo {

class TGivenFamilies {
public:
    explicit TGivenFamilies(std::map<int, std::vector<std::string>> Lists)
        : FSource([Lists = std::move(Lists)](int CharSet) {
              auto It = Lists.find(CharSet);
              return It == Lists.end() ? std::vector<std::string>() : It->second;
          }) {}
    TGivenFamilies(const TGivenFamilies&) = delete;
    TGivenFamilies& operator=(const TGivenFamilies&) = delete;

    const TFontFamilySource* Source() const { return &FSource; }

private:
    TFontFamilySource FSource;
};

}  // namespace velmo
