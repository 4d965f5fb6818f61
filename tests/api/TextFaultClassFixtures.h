// One small page per class of wrong page text met on real files, made here
// so that unit tests and the peer table read the same bytes. Each entry
// names its class, gives the file and a check of its own where word
// agreement alone cannot show the fault.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace vpltest::textclass {

inline std::string FixtureStream(const std::string& Keys, const std::string& Data) {
    return "<< " + Keys + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data +
           "\nendstream";
}

struct TTextClassPage {
    const char* Name;  // the class, as a reader of the table sees it
    std::string Pdf;   // a one-page file (page 1 is read)
    // Options of GetPageText that must agree with both peers.
    std::vector<int> Options = {8, 7, 0};
    // Where word agreement cannot show the fault (a ligature code point left
    // in, say): returns what is wrong with the text of Option, "" when right.
    std::function<std::string(int Option, const std::u16string& Text)> Check{};
};

// Every class page. Built once per call; the pages are small.
std::vector<TTextClassPage> TextClassPages();

}  // namespace vpltest::textclass
