// Escaped exceptions at the public class's boundary. A method that an
// exception leaves gives its failure value with error 901 (anything
// unforeseen) or 902 (a failed allocation): a fault of the engine, never an
// answer about a file. A test that read it as "the file does not load" or
// "no text here" and moved on would hide a crash. The helpers below read the
// code after the calls a test takes an answer from and throw TEscapedFault
// for either code: a test body then fails with its message, and a child of
// RunIsolated or of the corpus driver fails with it as its report
// ("exception escaped: <file>: <method> ..."), so the file is a failure
// line, not a file left out.
#pragma once

#include <velmopdf/VelmoPDF.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/files/WideFile.h"

namespace vpltest {

inline bool IsEscapedFaultCode(int32_t Code) { return Code == 901 || Code == 902; }

class TEscapedFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Lib's error code after the call of Method on Subject (the file or fixture
// the test works on), read through LastErrorCode, which clears it. Throws
// TEscapedFault naming both when it is 901 or 902.
inline int32_t ErrorCodeAfter(velmo::TVelmoPDF& Lib, std::string_view Method,
                              std::string_view Subject) {
    const int32_t Code = Lib.LastErrorCode();
    if (IsEscapedFaultCode(Code))
        throw TEscapedFault(std::string(Subject) + ": " + std::string(Method) +
                            " let an exception escape the library (error " +
                            std::to_string(Code) + (Code == 902 ? ", out of memory" : "") + ")");
    return Code;
}

// What a load gave: its result (1 loaded) and the error code it left.
struct TLoadAnswer {
    int32_t result = 0;
    int32_t code = 0;
    bool Loaded() const { return result == 1; }
};

// LoadFromFile of File (or LoadFromString of Source), its code read through
// ErrorCodeAfter: a file that does not load is an answer, an escaped
// exception a failure.
inline TLoadAnswer LoadFile(velmo::TVelmoPDF& Lib, const std::filesystem::path& File,
                            const std::u16string& Password = u"") {
    TLoadAnswer A;
    A.result = Lib.LoadFromFile(velmo::FileSystemNameToWide(File.string()), Password);
    A.code = ErrorCodeAfter(Lib, "LoadFromFile", File.string());
    return A;
}
inline TLoadAnswer LoadString(velmo::TVelmoPDF& Lib, const std::string& Source,
                              std::string_view Subject, const std::u16string& Password = u"") {
    TLoadAnswer A;
    A.result = Lib.LoadFromString(Source, Password);
    A.code = ErrorCodeAfter(Lib, "LoadFromString", Subject);
    return A;
}

}  // namespace vpltest
