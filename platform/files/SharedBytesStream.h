// A read-only stream over bytes that several owners hold at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/Stream.h"

namespace velmo {

// Reads bytes held by a shared pointer, without a copy of its own. Nothing
// writes through it: a write moves nothing and a new size is ignored, so
// the bytes stay as every holder saw them. A document loaded from such a
// stream reads the bytes in place and keeps them alive while it does;
// documents on other threads may hold the same bytes at once. Whoever made
// the bytes must not change them after handing them out.
class TSharedBytesStream final : public TStream {
public:
    // Null holds no bytes: an empty stream.
    explicit TSharedBytesStream(std::shared_ptr<const std::string> Bytes);

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return int64_t(FBytes->size()); }

    const std::shared_ptr<const std::string>& Bytes() const { return FBytes; }

private:
    std::shared_ptr<const std::string> FBytes;
    int64_t FPosition = 0;
};

}  // namespace velmo
