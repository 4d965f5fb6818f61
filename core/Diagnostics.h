// What went wrong in a document and was mended or passed over: damaged
// cross-reference data rebuilt from a scan, objects found where the table did
// not say, content a page could not draw. Each record keeps the kind of
// failure, the object and byte offset when known, and a line of text. The
// document keeps one list; the object store lends it to what reads and draws
// the document's objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "velmopdf/Errors.h"

namespace velmo {

struct TPDFDiagnostic {
    TVPLErrorKind Code = ekInternal;
    int32_t ObjNum = 0;   // 0: not known
    int64_t Offset = -1;  // -1: not known
    std::string Text;
};

class TPDFDiagnostics {
public:
    // A hostile file can fail the same way at every object: the list keeps
    // the first records and counts the rest.
    static constexpr size_t MaxItems = 1000;

    void Add(TVPLErrorKind Code, std::string Text, int32_t ObjNum = 0, int64_t Offset = -1);
    // Records an exception that was caught and handled: Context says what
    // was being done, the exception what failed.
    void Add(const EVelmoError& E, std::string_view Context);
    void Add(const std::exception& E, std::string_view Context);

    const std::vector<TPDFDiagnostic>& Items() const { return FItems; }
    // Records that did not fit in the list.
    size_t Dropped() const { return FDropped; }
    bool Empty() const { return FItems.empty(); }
    // Whether a record's text holds Part (a test's question, and a repair's).
    bool Contains(std::string_view Part) const;
    void Clear();

private:
    std::vector<TPDFDiagnostic> FItems;
    size_t FDropped = 0;
};

// Adds to List when there is one.
inline void NoteDiagnostic(TPDFDiagnostics* List, TVPLErrorKind Code, std::string Text,
                           int32_t ObjNum = 0, int64_t Offset = -1) {
    if (List) List->Add(Code, std::move(Text), ObjNum, Offset);
}
template <class E>
void NoteDiagnostic(TPDFDiagnostics* List, const E& Caught, std::string_view Context) {
    if (List) List->Add(Caught, Context);
}

}  // namespace velmo
