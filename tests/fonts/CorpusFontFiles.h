// What the font corpus tests share: which corpus files may hold embedded
// font programs, the programs a loaded document holds, reading of font
// dictionary entries, and the verdict on a child that crashed or hung.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "document/Document.h"
#include "tests/support/TestSupport.h"

namespace velmo::test {

// False when the file's bytes show that it holds no font file key: the key
// appears as it is, inside a compressed object stream, or in a name spelt
// with #xx escapes. Lets a test pass over most files without a child.
inline bool MayHoldFontFile(const std::string& Bytes) {
    if (Bytes.find("FontFile") != std::string::npos) return true;
    if (Bytes.find("ObjStm") != std::string::npos) return true;
    auto Hex = [](char C) { return std::isxdigit(static_cast<unsigned char>(C)) != 0; };
    for (size_t At = Bytes.find('#'); At != std::string::npos; At = Bytes.find('#', At + 1)) {
        if (At + 2 >= Bytes.size() || !Hex(Bytes[At + 1]) || !Hex(Bytes[At + 2])) continue;
        size_t K = At;
        while (K > 0 && std::isalnum(static_cast<unsigned char>(Bytes[K - 1]))) --K;
        if (K > 0 && Bytes[K - 1] == '/') return true;
    }
    return false;
}

// A chain of references followed to its object (a bounded number of steps).
inline TPDFObject* Follow(TPDFObject* O) {
    for (int I = 0; I < 32 && ObjAs<TPDFIndRef>(O); ++I) O = ObjAs<TPDFIndRef>(O)->Obj();
    return O;
}

// The name value of Key, empty when there is none.
inline std::string NameValue(TPDFDictionary* D, std::string_view Key) {
    auto* N = D ? ObjAs<TPDFName>(Follow(D->FindValueByKeyName(Key, false))) : nullptr;
    return N ? N->Name() : std::string();
}

// An embedded font program: the stream a dictionary's font file key names.
struct TEmbeddedProgram {
    int32_t Object = 0;                    // index of the dictionary's object
    TPDFDictionary* Descriptor = nullptr;  // the font descriptor
    TPDFStream* Stream = nullptr;
};

// The streams that Key ("FontFile2", "FontFile3", ...) of the document's
// dictionaries names, each stream once.
inline std::vector<TEmbeddedProgram> FontFileStreams(TPDFDocument& D, std::string_view Key) {
    std::vector<TEmbeddedProgram> Out;
    std::unordered_set<const TPDFObject*> Seen;
    for (int32_t I = 0; I < D.ObjCount(); ++I) {
        auto* Dict = ObjAs<TPDFDictionary>(D.IndObj(I)->GetObj());
        if (!Dict) continue;
        auto* S = ObjAs<TPDFStream>(Dict->FindValueByKeyName(Key, true));
        if (S && Seen.insert(S).second) Out.push_back({I, Dict, S});
    }
    return Out;
}

// A child that crashed or hung fails the test, with what it reported.
inline bool ChildFailed(const std::string& Name, const vpltest::ChildResult& R) {
    if (R.outcome != vpltest::ChildOutcome::Crashed && R.outcome != vpltest::ChildOutcome::TimedOut)
        return false;
    ADD_FAILURE() << Name << (R.outcome == vpltest::ChildOutcome::TimedOut ? " hangs" : " crashes")
                  << ": " << R.report.substr(0, 2000);
    return true;
}

}  // namespace velmo::test
