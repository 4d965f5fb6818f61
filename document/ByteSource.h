// Where the bytes of a PDF file come from: a block of memory, or an open
// file read with positioned reads so that the file is never loaded whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velmo {

class TStream;

class TPDFByteSource {
public:
    virtual ~TPDFByteSource() = default;
    virtual int64_t Size() const = 0;
    // Replaces Out with at most Count bytes from Pos (fewer at the end of the
    // data, none for a position outside it or a failed read).
    virtual void ReadAt(int64_t Pos, int64_t Count, std::string& Out) const = 0;
    // The whole data when it is held in memory (read without copies);
    // nullptr otherwise.
    virtual const std::string_view* Memory() const { return nullptr; }
};

class TPDFMemorySource : public TPDFByteSource {
public:
    explicit TPDFMemorySource(std::string_view Data) : FData(Data) {}
    int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
    void ReadAt(int64_t Pos, int64_t Count, std::string& Out) const override;
    const std::string_view* Memory() const override { return &FData; }

private:
    std::string_view FData;
};

// An open file descriptor read with pread; the descriptor is not owned
// unless the source opened the file itself.
class TPDFFileSource : public TPDFByteSource {
public:
    explicit TPDFFileSource(int Fd);
    // Opens FileName (UTF-8) for reading; Valid() tells whether it worked.
    explicit TPDFFileSource(const std::string& FileName);
    ~TPDFFileSource() override;
    TPDFFileSource(const TPDFFileSource&) = delete;
    TPDFFileSource& operator=(const TPDFFileSource&) = delete;

    bool Valid() const { return FFd >= 0; }
    int64_t Size() const override { return FSize; }
    void ReadAt(int64_t Pos, int64_t Count, std::string& Out) const override;

private:
    int FFd = -1;
    bool FOwned = false;
    int64_t FSize = 0;
};

// The bytes of a stream read by seeking, the file's first byte at Base of
// the stream: for streams that are no open file. The stream is not owned;
// SetStream moves the source onto another stream holding the same bytes.
class TPDFStreamSource : public TPDFByteSource {
public:
    explicit TPDFStreamSource(TStream& S, int64_t Base = 0);
    void SetStream(TStream& S, int64_t Base) {
        FStream = &S;
        FBase = Base;
    }
    int64_t Size() const override { return FSize; }
    void ReadAt(int64_t Pos, int64_t Count, std::string& Out) const override;

private:
    TStream* FStream;
    int64_t FSize = 0;
    int64_t FBase = 0;
};

// An open file's descriptor read with positioned reads, any other stream by
// seeking.
std::unique_ptr<TPDFByteSource> ByteSourceOf(TStream& S);

}  // namespace velmo
