// Helpers of the document tests: loading a document from bytes and reading
// the "key value" report lines of a test run in a child process.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "document/Document.h"
#include "tests/support/EngineServices.h"

namespace vpltest {

// The document loaded from Text with Services (nil: the tests' full set);
// the load is expected to succeed.
inline std::unique_ptr<velmo::TPDFDocument> LoadText(
    const std::string& Text, const velmo::TPDFEngineServices* Services = nullptr) {
    auto d = std::make_unique<velmo::TPDFDocument>(Services ? *Services : *EngineServices());
    EXPECT_EQ(d->LoadFromString(Text, u""), velmo::lrOkay);
    return d;
}

// "key value..." lines as a map (a line without blank maps to "").
inline std::map<std::string, std::string> ParseReport(const std::string& Report) {
    std::map<std::string, std::string> m;
    std::istringstream in(Report);
    std::string line;
    while (std::getline(in, line)) {
        const size_t sp = line.find(' ');
        m[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
    }
    return m;
}

// Object text on one line: every run of white space becomes one blank.
inline std::string FlatText(const std::string& Text) {
    std::string Out;
    for (char C : Text) {
        const bool White = C == ' ' || C == '\n' || C == '\r' || C == '\t';
        if (!White)
            Out += C;
        else if (!Out.empty() && Out.back() != ' ')
            Out += ' ';
    }
    if (!Out.empty() && Out.back() == ' ') Out.pop_back();
    return Out;
}

// The text of the object a reference names, on one line; "(none)" without one.
inline std::string FlatObjectText(velmo::TPDFIndRef* Ref) {
    velmo::TPDFObject* O = Ref ? Ref->Obj() : nullptr;
    return O ? FlatText(O->Output()) : std::string("(none)");
}

}  // namespace vpltest
