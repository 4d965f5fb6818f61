// Objects that are streams only where the keyword "stream" is the next word
// after their dictionary: the in-memory loader and the direct reader must
// read each of them alike.
#pragma once

#include <string>
#include <vector>

namespace vpltest {

struct StreamKeywordCase {
    const char* Name;
    std::string Body;  // the object's text between "obj" and "endobj"
    const char* Data;  // the stream's data, or nullptr where it is a dictionary
};

inline std::vector<StreamKeywordCase> StreamKeywordCases() {
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    return {
        {"a stray endstream after a dictionary", font + " endstream", nullptr},
        {"a stray endstream on the next line", font + "\nendstream\n", nullptr},
        {"a damaged keyword", "<< /Length 4 >>\nstbeam\nDATA\nendstream", nullptr},
        {"a word before the keyword", "<< /Length 4 >>\nx stream\nDATA\nendstream", nullptr},
        {"the keyword after a comment", "<< /Length 4 >>\n% note\nstream\nDATA\nendstream", "DATA"},
        {"the keyword right after the dictionary", "<< /Length 4 >>stream\nDATA\nendstream", "DATA"},
        {"a dictionary left open", "<< /Length 4\nstream\nDATA\nendstream", "DATA"},
        // The parser gives up at the bracket; the dictionary really ends at
        // the ">>" after it.
        {"an entry given up on", "<< /Length 4 /A ] >>\nstream\nDATA\nendstream", "DATA"},
    };
}

}  // namespace vpltest
