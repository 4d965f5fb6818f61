// The caller's own streams, as the public class sees them. A stream the
// caller hands in may raise anything, or move fewer bytes than asked; the
// engine sees either as an ECallerStreamError, which says whether reading
// or writing failed, so that the method reports the failure of the caller's
// stream by its own code and not as one of the engine. The forwarders of
// the public class wrap every stream argument in one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "velmopdf/Stream.h"

namespace velmo {

class ECallerStreamError : public EStreamError {
public:
    ECallerStreamError(const std::string& Message, bool Writing)
        : EStreamError(Message), FWriting(Writing) {}
    bool Writing() const noexcept { return FWriting; }

private:
    bool FWriting;
};

class TCallerStream : public TStream {
public:
    explicit TCallerStream(TStream& Caller) : FCaller(Caller) {}

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override;
    void SetSize(int64_t NewSize) override;

    TStream& Caller() const { return FCaller; }
    // Raises the stream's failure again when it failed, also when what met
    // the failure took it for an answer (a render that records the failed
    // write as a problem of the page, say): a call whose stream failed
    // fails with the stream's code.
    void PassOnFailure() const;

private:
    [[noreturn]] void Fail(const char* Message, bool Writing);
    template <class TCall>
    auto Guard(bool Writing, TCall&& Call) -> decltype(Call());

    TStream& FCaller;
    bool FFailed = false;
    bool FFailedWriting = false;
};

// A stream to keep past the call that was given Stream (an open direct-
// access file reads its input later): a new TCallerStream over the caller's
// own stream when Stream is one, else nullptr (Stream is the engine's own,
// and kept as it is).
std::unique_ptr<TCallerStream> KeepCallerStream(TStream& Stream);

}  // namespace velmo
