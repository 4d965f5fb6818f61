#include "platform/files/FileStream.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/WideFile.h"

namespace velmo {

THandleStream::~THandleStream() {
    if (FOwnsHandle && FHandle != -1) {
        // A stream is mostly closed while the exception of a failed read or
        // write unwinds: the error number of that failure (a full disk) is
        // what the caller reads next, so a close that succeeds keeps it.
        const int err = GetLastError();
        if (CloseHandle(FHandle) || err != 0)
            SetLastError(err);
    }
}

int64_t THandleStream::Read(void* Buffer, int64_t Count) {
    if (Count <= 0)
        return 0;
    // Requests beyond what one call moves are split into calls of 1 GiB.
    int64_t total = 0;
    auto* p = static_cast<char*>(Buffer);
    while (total < Count) {
        uint32_t n = uint32_t(std::min<int64_t>(Count - total, int64_t(1) << 30));
        uint32_t done = 0;
        if (!ReadFile(FHandle, p + total, n, &done))
            return total;
        total += done;
        if (done < n)
            break;
    }
    return total;
}

int64_t THandleStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0)
        return 0;
    int64_t total = 0;
    auto* p = static_cast<const char*>(Buffer);
    while (total < Count) {
        uint32_t n = uint32_t(std::min<int64_t>(Count - total, int64_t(1) << 30));
        uint32_t done = 0;
        bool ok = WriteFile(FHandle, p + total, n, &done);
        total += done;
        if (!ok || done < n)
            break;
    }
    return total;
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int64_t pos = -1;
    if (!SetFilePointerEx(FHandle, Offset, &pos, uint32_t(Origin)))
        return -1;
    return pos;
}

void THandleStream::SetSize(int64_t NewSize) {
    // A refused move must not cut the file at the old position instead.
    if (NewSize < 0 || Seek(NewSize, soBeginning) != NewSize || !SetEndOfFile(FHandle)) {
        int err = NewSize < 0 ? EINVAL : GetLastError();
        throw EOSError(err, "System Error. Code: " + std::to_string(err) + ". " +
                                std::strerror(err));
    }
}

namespace {

// Removes a temporary file without losing the error number of the failure
// that made it necessary.
void RemoveTemporary(const std::u16string& Temp) {
    const int err = GetLastError();
    DeleteFileW(Temp);
    SetLastError(err);
}

// Creates a temporary file named Base + a unique suffix; -1 when none can be
// made.
int CreateTemporary(const std::u16string& Base, std::u16string& Temp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string suffix = std::to_string(::getpid()) + "-" + std::to_string(counter++);
        Temp = Base + std::u16string(suffix.begin(), suffix.end());
        const int h = CreateFileW(Temp, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL);
        if (h != -1 || GetLastError() != EEXIST)
            return h;
    }
    return -1;
}

}  // namespace

void WriteFileReplacing(const std::u16string& FileName, const std::function<void(TStream&)>& Write) {
    std::u16string temp;
    const int h = CreateTemporary(FileName + u".~", temp);
    if (h == -1)
        throw EFCreateError("Error");
    {
        THandleStream stream(h, true);
        try {
            Write(stream);
        } catch (...) {
            RemoveTemporary(temp);
            throw;
        }
    }
    if (!MoveFileExW(temp, FileName, MOVEFILE_REPLACE_EXISTING)) {
        RemoveTemporary(temp);
        throw EFCreateError("Error");
    }
}

bool WriteNewFile(const std::u16string& FileName, const std::function<void(TStream&)>& Write) {
    const size_t slash = FileName.find_last_of(u'/');
    const std::u16string folder =
        slash == std::u16string::npos ? std::u16string() : FileName.substr(0, slash + 1);
    std::u16string temp;
    const int h = CreateTemporary(folder + u".~new-", temp);
    if (h == -1)
        throw EFCreateError("Error");
    {
        THandleStream stream(h, true);
        try {
            Write(stream);
            // The new file is on the disk before anything relies on it (a
            // caller may delete the file it was made from).
            if (::fsync(h) != 0) {
                SetLastError(errno);
                throw EFCreateError("Error");
            }
        } catch (...) {
            RemoveTemporary(temp);
            throw;
        }
    }
    if (MoveFileExW(temp, FileName, 0))
        return true;
    const bool taken = GetLastError() == EEXIST;
    RemoveTemporary(temp);
    if (taken)
        return false;
    throw EFCreateError("Error");
}

}  // namespace velmo
