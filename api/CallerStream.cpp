#include "api/CallerStream.h"

#include <new>

namespace velmo {

void TCallerStream::Fail(const char* Message, bool Writing) {
    FFailed = true;
    FFailedWriting = Writing;
    throw ECallerStreamError(Message, Writing);
}

void TCallerStream::PassOnFailure() const {
    if (FFailed)
        throw ECallerStreamError(FFailedWriting ? "the caller's stream could not be written"
                                                : "the caller's stream could not be read",
                                 FFailedWriting);
}

// Runs Call on the caller's stream: what it raises becomes an
// ECallerStreamError, want of memory aside.
template <class TCall>
auto TCallerStream::Guard(bool Writing, TCall&& Call) -> decltype(Call()) {
    try {
        return Call();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const ECallerStreamError&) {
        throw;
    } catch (...) {
        // The caller's stream is the caller's code, which may raise
        // anything at all: whatever it raised, the stream failed.
        Fail(Writing ? "the caller's stream could not be written"
                     : "the caller's stream could not be read",
             Writing);
    }
}

int64_t TCallerStream::Read(void* Buffer, int64_t Count) {
    return Guard(false, [&]() -> int64_t {
        const int64_t Start = FCaller.Seek(0, soCurrent);
        const int64_t N = FCaller.Read(Buffer, Count);
        // Fewer bytes than asked is the end of the stream, or the stream
        // failing before it: a stream that still holds more failed.
        if (N < 0 || (N < Count && Start >= 0 && Start + N < FCaller.GetSize()))
            Fail("the caller's stream gave fewer bytes than it holds", false);
        return N;
    });
}

int64_t TCallerStream::Write(const void* Buffer, int64_t Count) {
    return Guard(true, [&]() -> int64_t {
        const int64_t N = FCaller.Write(Buffer, Count);
        if (N != Count) Fail("the caller's stream took fewer bytes than written", true);
        return N;
    });
}

int64_t TCallerStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    return Guard(false, [&] { return FCaller.Seek(Offset, Origin); });
}

int64_t TCallerStream::GetSize() {
    return Guard(false, [&] { return FCaller.GetSize(); });
}

void TCallerStream::SetSize(int64_t NewSize) {
    Guard(true, [&] { FCaller.SetSize(NewSize); });
}

std::unique_ptr<TCallerStream> KeepCallerStream(TStream& Stream) {
    if (auto* C = dynamic_cast<TCallerStream*>(&Stream))
        return std::make_unique<TCallerStream>(C->Caller());
    return nullptr;
}

}  // namespace velmo
