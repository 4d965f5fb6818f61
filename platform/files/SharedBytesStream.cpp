#include "platform/files/SharedBytesStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velmo {

TSharedBytesStream::TSharedBytesStream(std::shared_ptr<const std::string> Bytes)
    : FBytes(Bytes ? std::move(Bytes) : std::make_shared<const std::string>()) {}

int64_t TSharedBytesStream::Read(void* Buffer, int64_t Count) {
    const int64_t Size = int64_t(FBytes->size());
    if (Count <= 0 || FPosition >= Size) return 0;
    const int64_t N = std::min(Count, Size - FPosition);
    std::memcpy(Buffer, FBytes->data() + FPosition, size_t(N));
    FPosition += N;
    return N;
}

int64_t TSharedBytesStream::Write(const void*, int64_t) { return 0; }

int64_t TSharedBytesStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int64_t Base = 0;
    switch (Origin) {
        case soBeginning:
            break;
        case soCurrent:
            Base = FPosition;
            break;
        case soEnd:
            Base = int64_t(FBytes->size());
            break;
        default:
            return -1;
    }
    if ((Offset > 0 && Base > std::numeric_limits<int64_t>::max() - Offset) || Base + Offset < 0)
        return -1;
    FPosition = Base + Offset;
    return FPosition;
}

}  // namespace velmo
