#include "document/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/FileStream.h"
#include "platform/files/Stream.h"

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

TPDFStreamSource::TPDFStreamSource(TStream& S, int64_t Base)
    : FStream(&S), FSize(std::max<int64_t>(S.Size() - Base, 0)), FBase(Base) {}

void TPDFStreamSource::ReadAt(int64_t Pos, int64_t Count, std::string& Out) const {
    Out.clear();
    if (Pos < 0 || Count <= 0 || Pos >= FSize) return;
    Count = std::min(Count, FSize - Pos);
    if (FStream->Seek(FBase + Pos, soBeginning) != FBase + Pos) return;
    Out.resize(static_cast<size_t>(Count));
    int64_t done = 0;
    while (done < Count) {
        const int64_t r = FStream->Read(Out.data() + done, Count - done);
        if (r <= 0) break;
        done += r;
    }
    Out.resize(static_cast<size_t>(done));
}

std::unique_ptr<TPDFByteSource> ByteSourceOf(TStream& S) {
    if (auto* h = dynamic_cast<THandleStream*>(&S); h && h->Handle() >= 0)
        return std::make_unique<TPDFFileSource>(h->Handle());
    return std::make_unique<TPDFStreamSource>(S);
}

}  // namespace velmo
