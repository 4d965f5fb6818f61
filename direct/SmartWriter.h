// Writer of a PDF file or of an incremental update, object by object onto a
// stream: the header, each object as it comes, then a classic table with its
// trailer or a cross-reference stream. Only the number, generation, position
// and length of each object are kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmo {

class TStream;
class TPDFDictionary;

class TSmartPDFWriter {
public:
    // The stream is not owned and never closed.
    explicit TSmartPDFWriter(TStream& OutputStream);

    void New(std::string_view Version);
    // Continues at the end of an existing file.
    void Append();
    void AddObject(int32_t ObjNum, int32_t GenNum, std::string_view ObjectData);
    // Offset is added to every position written (an update written apart
    // from the file it will be appended to); AddFree gives a whole table
    // from object 0 with free entries, otherwise subsections of the objects
    // written. PreviousXRefPos is written as /Prev by AddXRefStream only.
    void AddTrailer(TPDFDictionary* TrailerDict, int64_t Offset, bool AddFree,
                    int64_t PreviousXRefPos);
    void AddXRefStream(TPDFDictionary* TrailerDict, int64_t Offset, bool AddFree,
                       int64_t PreviousXRefPos);
    // Of the first object written with that number; 0 when none.
    int64_t GetObjectPosition(int32_t ObjectNumber) const;
    int32_t GetObjectLength(int32_t ObjectNumber) const;
    void Reset();
    void Serialize(TStream& Store);
    void Unserialize(TStream& Store);

    int32_t Count() const { return static_cast<int32_t>(ObjectNum.size()); }

private:
    void Write(std::string_view Bytes);
    int32_t MaxNumber() const;
    // The numbers written (0 and up), ascending, each with the index of its
    // first entry.
    std::vector<std::pair<int32_t, size_t>> Written() const;
    // The rows of a whole table from object 0: number and index of the
    // entry written, -1 for a free row.
    std::vector<std::pair<int32_t, int64_t>> WholeTableRows() const;

    TStream& FStream;
    std::vector<int64_t> ObjectPos;
    std::vector<int32_t> ObjectGen;
    std::vector<int32_t> ObjectNum;
    std::vector<int32_t> ObjectLength;
    std::unordered_map<int32_t, size_t> FFirst;  // number -> first index
};

}  // namespace velmo
