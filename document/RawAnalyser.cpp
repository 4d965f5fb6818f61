#include "document/RawAnalyser.h"

#include <algorithm>
#include <cstring>

#include "document/ByteScan.h"
#include "document/ByteSource.h"

namespace velmo {

using bytescan::IsDigit;
using bytescan::IsWhite;

namespace {

// Tests the candidate "o" at P: the window ends just after "obj" and must be
// read in full; the header is "<ws> digits <ws> digits <ws> obj". On success
// gives the offsets of the object number's and the generation's digits.
bool MatchHeader(std::string_view D, size_t P, size_t& NumBegin, size_t& NumEnd,
                 size_t& GenBegin, size_t& GenEnd) {
    if (P + 3 > D.size()) return false;
    const size_t ws = P >= 47 ? P - 47 : 0;  // first byte of the window
    if (D[P + 1] != 'b' || D[P + 2] != 'j') return false;
    // Moving backwards; a byte below the window start never matches.
    auto at = [&](size_t i) { return static_cast<unsigned char>(D[i]); };
    if (P == ws) return false;
    size_t i = P - 1;
    if (!IsWhite(at(i))) return false;
    while (i > ws && IsWhite(at(i))) --i;
    if (!IsDigit(at(i))) return false;
    GenEnd = i + 1;
    while (i > ws && IsDigit(at(i))) --i;
    if (IsDigit(at(i))) return false;  // reached the window start inside the digits
    GenBegin = i + 1;
    if (!IsWhite(at(i))) return false;
    while (i > ws && IsWhite(at(i))) --i;
    if (!IsDigit(at(i))) return false;
    NumEnd = i + 1;
    while (i > ws && IsDigit(at(i))) --i;
    if (IsDigit(at(i))) return false;  // a number starting at the window start
    NumBegin = i + 1;
    return IsWhite(at(i));
}

}  // namespace

void TVPLRawAnalyser::LoadFromStream(std::string_view D) {
    FObjNumList.clear();
    FGenNumList.clear();
    FLocationList.clear();
    FObjectCount = 0;
    FTrailer.clear();

    int64_t candidates = 0;
    for (const char* p = D.data(), *e = D.data() + D.size();
         (p = static_cast<const char*>(std::memchr(p, 'o', static_cast<size_t>(e - p)))) != nullptr;
         ++p)
        ++candidates;
    FDebug += std::to_string(candidates) + " \"o\" characters in the file\r\n";

    size_t from = 0;
    while (from < D.size()) {
        const void* hit = std::memchr(D.data() + from, 'o', D.size() - from);
        if (!hit) break;
        const size_t P = static_cast<size_t>(static_cast<const char*>(hit) - D.data());
        from = P + 1;
        size_t nb, ne, gb, ge;
        if (!MatchHeader(D, P, nb, ne, gb, ge)) continue;
        const int num = bytescan::ToInt32Def(D.substr(nb, ne - nb), 0);
        const int gen = bytescan::ToInt32Def(D.substr(gb, ge - gb), 0);
        FObjNumList.push_back(num);
        FGenNumList.push_back(gen);
        FLocationList.push_back(static_cast<int64_t>(nb));
        ++FObjectCount;
        FDebug += "Object (" + std::to_string(num) + " " + std::to_string(gen) + " obj) found at " +
                  std::to_string(nb) + "\r\n";
    }

    FTrailer = LastTrailer(TPDFMemorySource(D));
    FDebug += std::to_string(FObjectCount) + " \"obj\" tokens in the file\r\n";
}

namespace {

// Bytes read at a time by the scans over a source.
constexpr int64_t kScanBlock = int64_t{1} << 20;
// A header's window reaches this far before its "o" and after it.
constexpr int64_t kBefore = 47;
constexpr int64_t kAfter = 3;

}  // namespace

void TVPLRawAnalyser::ScanHeaders(
    const TPDFByteSource& Source,
    const std::function<void(int32_t Num, int32_t Gen, int64_t Location)>& Found) {
    const int64_t size = Source.Size();
    std::string buf;
    for (int64_t base = 0; base < size; base += kScanBlock) {
        // Each block is read with the bytes a window needs on either side,
        // so a header across a block boundary is tested as in one piece.
        const int64_t from = base >= kBefore ? base - kBefore : 0;
        Source.ReadAt(from, base - from + kScanBlock + kAfter, buf);
        const std::string_view d(buf);
        const size_t begin = static_cast<size_t>(base - from);
        const size_t end = std::min(d.size(), begin + static_cast<size_t>(kScanBlock));
        for (size_t p = begin; p < end;) {
            const void* hit = std::memchr(d.data() + p, 'o', end - p);
            if (!hit) break;
            const size_t P = static_cast<size_t>(static_cast<const char*>(hit) - d.data());
            p = P + 1;
            size_t nb, ne, gb, ge;
            if (!MatchHeader(d, P, nb, ne, gb, ge)) continue;
            Found(bytescan::ToInt32Def(d.substr(nb, ne - nb), 0),
                  bytescan::ToInt32Def(d.substr(gb, ge - gb), 0), from + static_cast<int64_t>(nb));
        }
        if (static_cast<int64_t>(buf.size()) < base - from + kScanBlock) break;
    }
}

namespace {

// Tests the candidate "R" at P: "digits <ws> digits <ws> R", the number
// after white space or a delimiter and the R before either (or the data's
// end). Gives the object number's digits.
bool MatchReference(std::string_view D, size_t P, size_t& NumBegin, size_t& NumEnd) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(D[i]); };
    auto separates = [](unsigned char c) {
        return IsWhite(c) || IsPDFDelimiter(static_cast<char>(c));
    };
    if (P + 1 < D.size() && !separates(at(P + 1))) return false;
    const size_t ws = P >= static_cast<size_t>(kBefore) ? P - static_cast<size_t>(kBefore) : 0;
    if (P == ws) return false;
    size_t i = P - 1;
    if (!IsWhite(at(i))) return false;
    while (i > ws && IsWhite(at(i))) --i;
    if (!IsDigit(at(i))) return false;
    while (i > ws && IsDigit(at(i))) --i;
    if (IsDigit(at(i)) || !IsWhite(at(i))) return false;
    while (i > ws && IsWhite(at(i))) --i;
    if (!IsDigit(at(i))) return false;
    NumEnd = i + 1;
    while (i > ws && IsDigit(at(i))) --i;
    if (IsDigit(at(i))) return false;
    NumBegin = i + 1;
    return separates(at(i));
}

}  // namespace

namespace {

// The references whose "R" lies in [Begin, End) of D; D holds the window
// each one needs on either side wherever the data has it.
void ScanReferenceRange(std::string_view D, size_t Begin, size_t End,
                        const std::function<void(int32_t Num)>& Found) {
    for (size_t p = Begin; p < End;) {
        const void* hit = std::memchr(D.data() + p, 'R', End - p);
        if (!hit) break;
        const size_t P = static_cast<size_t>(static_cast<const char*>(hit) - D.data());
        p = P + 1;
        size_t nb, ne;
        if (!MatchReference(D, P, nb, ne)) continue;
        const int32_t num = bytescan::ToInt32Def(D.substr(nb, ne - nb), 0);
        if (num > 0) Found(num);
    }
}

}  // namespace

void TVPLRawAnalyser::ScanReferences(const TPDFByteSource& Source,
                                     const std::function<void(int32_t Num)>& Found) {
    // Bytes held in memory are scanned where they lie: copying them block
    // by block would cost a block of memory and a pass over the file.
    if (const std::string_view* Whole = Source.Memory()) {
        ScanReferenceRange(*Whole, 0, Whole->size(), Found);
        return;
    }
    const int64_t size = Source.Size();
    std::string buf;
    for (int64_t base = 0; base < size; base += kScanBlock) {
        const int64_t from = base >= kBefore ? base - kBefore : 0;
        Source.ReadAt(from, base - from + kScanBlock + 1, buf);
        const std::string_view d(buf);
        const size_t begin = static_cast<size_t>(base - from);
        ScanReferenceRange(d, begin, std::min(d.size(), begin + static_cast<size_t>(kScanBlock)),
                           Found);
        if (static_cast<int64_t>(buf.size()) < base - from + kScanBlock) break;
    }
}

std::string TVPLRawAnalyser::LastTrailer(const TPDFByteSource& Source) {
    // The last "trailer" of the file, then its dictionary up to the first
    // ">>" within 2048 bytes of its "<<". Blocks are read from the end,
    // overlapping by the keyword's length less one.
    const int64_t size = Source.Size();
    std::string buf;
    int64_t at = -1;
    for (int64_t end = size; end > 0 && at < 0;) {
        const int64_t from = end > kScanBlock ? end - kScanBlock : 0;
        Source.ReadAt(from, std::min<int64_t>(end + 6, size) - from, buf);
        const size_t t = buf.rfind("trailer");
        if (t != std::string::npos) at = from + static_cast<int64_t>(t);
        end = from;
    }
    if (at < 0) return {};
    // The "<<" may lie anywhere after the keyword.
    for (int64_t q = at + 7; q + 2 <= size; q += kScanBlock) {
        Source.ReadAt(q, kScanBlock + 1, buf);
        const size_t open = buf.find("<<");
        if (open == std::string::npos) continue;
        Source.ReadAt(q + static_cast<int64_t>(open), 2048, buf);
        const size_t close = buf.find(">>");
        return close == std::string::npos ? std::string() : buf.substr(0, close + 2);
    }
    return {};
}

int32_t TVPLRawAnalyser::HeaderAt(std::string_view D, size_t P, bool& Matched) {
    size_t nb, ne, gb, ge;
    Matched = MatchHeader(D, P, nb, ne, gb, ge);
    return Matched ? bytescan::ToInt32Def(D.substr(nb, ne - nb), 0) : 0;
}

int TVPLRawAnalyser::GetObjNum(int Index) const {
    return Index >= 0 && Index < FObjectCount ? FObjNumList[static_cast<size_t>(Index)] : 0;
}
int TVPLRawAnalyser::GetGenNum(int Index) const {
    return Index >= 0 && Index < FObjectCount ? FGenNumList[static_cast<size_t>(Index)] : 0;
}
int64_t TVPLRawAnalyser::GetLocation(int Index) const {
    return Index >= 0 && Index < FObjectCount ? FLocationList[static_cast<size_t>(Index)] : 0;
}

}  // namespace velmo
