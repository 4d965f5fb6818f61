// The exceptions the engine raises. Every one derives from EVelmoError,
// which says what kind of failure it stands for and, when known, the object
// number and the byte offset in the file where it was met. The methods of
// TVelmoPDF never let one escape: they answer their failure value and set
// LastErrorCode. A caller meets them only through the byte streams of
// <velmopdf/Stream.h>, whose ReadBuffer and WriteBuffer raise.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velmo {

// What an exception of the engine stands for.
enum TVPLErrorKind : int32_t {
    ekInternal = 0,         // a fault of the engine itself
    ekDamagedData = 1,      // the data of a file or stream is damaged or not what it claims
    ekUnsupported = 2,      // well-formed data the engine does not handle
    ekFileAccess = 3,       // a file or stream could not be opened, read or written
    ekLimit = 4,            // a size, count or nesting beyond the engine's limits
    ekLibraryMissing = 5,   // a run-time library could not be loaded
    ekInvalidArgument = 6,  // a value the operation cannot take
    ekAborted = 7,          // the operation was stopped on purpose
};

// Base of every exception the engine raises.
class EVelmoError : public std::runtime_error {
public:
    explicit EVelmoError(const std::string& Message, TVPLErrorKind Kind = ekInternal,
                         int32_t ObjNum = 0, int64_t Offset = -1)
        : std::runtime_error(Message), FKind(Kind), FObjNum(ObjNum), FOffset(Offset) {}

    TVPLErrorKind Kind() const noexcept { return FKind; }
    // The object the failure was met in; 0 when not known.
    int32_t ObjectNumber() const noexcept { return FObjNum; }
    // The byte offset in the file; -1 when not known.
    int64_t Offset() const noexcept { return FOffset; }

    // Adds where the failure was met, keeping what is already known, so a
    // caller that knows the object can say so before passing it on.
    void Locate(int32_t ObjNum, int64_t Offset = -1) noexcept {
        if (FObjNum == 0) FObjNum = ObjNum;
        if (FOffset < 0) FOffset = Offset;
    }

private:
    TVPLErrorKind FKind;
    int32_t FObjNum;
    int64_t FOffset;
};

}  // namespace velmo
