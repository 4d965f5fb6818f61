#include "document/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmo {

namespace {

// Cuts [Pos, Pos + Count) to [0, Size); Count 0 when nothing is left.
void Clip(int64_t Size, int64_t& Pos, int64_t& Count) {
    if (Pos < 0 || Count <= 0 || Pos >= Size) {
        Count = 0;
        return;
    }
    if (Count > Size - Pos) Count = Size - Pos;
}

}  // namespace

void TPDFMemorySource::ReadAt(int64_t Pos, int64_t Count, std::string& Out) const {
    Clip(Size(), Pos, Count);
    Out.assign(Count > 0 ? FData.substr(static_cast<size_t>(Pos), static_cast<size_t>(Count))
                         : std::string_view{});
}

TPDFFileSource::TPDFFileSource(int Fd) : FFd(Fd) {
    struct stat st {};
    if (FFd >= 0 && fstat(FFd, &st) == 0 && st.st_size > 0) FSize = st.st_size;
}

TPDFFileSource::TPDFFileSource(const std::string& FileName)
    : FFd(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC)), FOwned(true) {
    struct stat st {};
    if (FFd >= 0 && fstat(FFd, &st) == 0 && st.st_size > 0) FSize = st.st_size;
}

TPDFFileSource::~TPDFFileSource() {
    if (FOwned && FFd >= 0) ::close(FFd);
}

void TPDFFileSource::ReadAt(int64_t Pos, int64_t Count, std::string& Out) const {
    Out.clear();
    Clip(FSize, Pos, Count);
    if (Count <= 0 || FFd < 0) return;
    Out.resize(static_cast<size_t>(Count));
    size_t done = 0;
    while (done < Out.size()) {
        const ssize_t r = ::pread(FFd, Out.data() + done, Out.size() - done,
                                  static_cast<off_t>(Pos + static_cast<int64_t>(done)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += static_cast<size_t>(r);
    }
    Out.resize(done);
}

}  // namespace velmo
