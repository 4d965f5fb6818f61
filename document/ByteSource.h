// Where the bytes of a PDF file come from: a block of memory, or an open
// file read with positioned reads so that the file is never loaded whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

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

}  // namespace velmo
