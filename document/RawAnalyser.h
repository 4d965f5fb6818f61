// Raw scan of a damaged file: every object header ("N G obj") and the last
// trailer dictionary, found by byte patterns alone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class TPDFByteSource;

class TVPLRawAnalyser {
public:
    TVPLRawAnalyser() = default;

    // Scans Input (the whole file). A second scan appends to the report and
    // replaces the lists.
    void LoadFromStream(std::string_view Input);

    const std::string& Debug() const { return FDebug; }
    int ObjectCount() const { return FObjectCount; }
    const std::string& Trailer() const { return FTrailer; }

    // Values of header Index (0-based); 0 outside 0..ObjectCount-1.
    int GetObjNum(int Index) const;
    int GetGenNum(int Index) const;
    int64_t GetLocation(int Index) const;

    // The highest object number among the headers of Input for which
    // Usable(number) holds, 0 when none; the same one pass as the scan,
    // without its lists and report.
    template <class TUsable>
    static int32_t HighestObjNum(std::string_view Input, TUsable&& Usable) {
        int32_t best = 0;
        ForEachHeader(Input, [&](int32_t Num) {
            if (Num > best && Usable(Num)) best = Num;
        });
        return best;
    }

    // The same scan over a file read in blocks, for readers that never hold
    // the file whole: Found gets each header's number, generation and the
    // offset of its number's first digit, in file order.
    static void ScanHeaders(
        const TPDFByteSource& Source,
        const std::function<void(int32_t Num, int32_t Gen, int64_t Location)>& Found);
    // Every object number that the object parser could read as a reference
    // ("N G R") in the file's bytes, in file order, and some it would not
    // (text in strings and streams that reads as one); numbers that cannot
    // be an object's left out. References inside compressed object streams
    // are not seen: a caller scans their decoded data as a source of its own.
    static void ScanReferences(const TPDFByteSource& Source,
                               const std::function<void(int32_t Num)>& Found);
    // The text of the file's last trailer dictionary, found as the scan
    // finds it; empty when there is none.
    static std::string LastTrailer(const TPDFByteSource& Source);

private:
    template <class TFound>
    static void ForEachHeader(std::string_view Input, TFound&& Found);
    static int32_t HeaderAt(std::string_view Input, size_t P, bool& Matched);

    std::string FDebug;
    int FObjectCount = 0;
    std::vector<int> FObjNumList;
    std::vector<int> FGenNumList;
    std::vector<int64_t> FLocationList;
    std::string FTrailer;
};

template <class TFound>
void TVPLRawAnalyser::ForEachHeader(std::string_view Input, TFound&& Found) {
    for (size_t from = 0; from < Input.size();) {
        const size_t p = Input.find('o', from);
        if (p == std::string_view::npos) break;
        from = p + 1;
        bool matched = false;
        const int32_t num = HeaderAt(Input, p, matched);
        if (matched) Found(num);
    }
}

}  // namespace velmo
