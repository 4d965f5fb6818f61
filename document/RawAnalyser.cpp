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

// Reads bytes as the object parser reads references: an integer, filler, a
// generation (digits, one point allowed), filler or none, "R", whatever
// follows it.
// Filler is any amount of white space and comments. Every reference the
// parser can read is found, in order; so is text that only looks like one
// (in strings, streams, comments), which costs a caller nothing but a number
// it will not hand out. State carries from one piece of data to the next,
// so a file may be fed in blocks.
class TReferenceScan {
public:
    explicit TReferenceScan(const std::function<void(int32_t Num)>& Found) : FFound(Found) {}

    void Feed(std::string_view D) {
        const size_t n = D.size();
        for (size_t i = 0; i < n; ++i) {
            if (!FInComment && FState.At == sNone) {
                // Nothing under way: only a digit or a comment starts
                // anything, and binary data is passed over at once.
                while (i < n && !IsDigit(static_cast<unsigned char>(D[i])) && D[i] != '%') ++i;
                if (i == n) break;
            }
            const auto c = static_cast<unsigned char>(D[i]);
            if (FInComment) {
                if (c == '\r' || c == '\n') {
                    // The comment was filler between the outer tokens.
                    FInComment = false;
                    FState = FOuter;
                    Step(FState, c);
                    continue;
                }
                // What a comment holds is scanned too: a "%" in a string is
                // no comment, and the reference after it must not be lost.
                Step(FState, c);
            } else if (c == '%') {
                FOuter = FState;
                FState = TState{};
                FInComment = true;
            } else {
                Step(FState, c);
            }
        }
    }

private:
    enum EStep : uint8_t {
        sNone,      // no number under way
        sNum,       // in the object number's digits
        sAfterNum,  // filler after it
        sGen,       // in the generation's digits
        sAfterGen,  // filler after it: an "R" ends a reference
        sNoNumber,  // in a number that cannot be an object's (a point in it)
    };
    struct TState {
        EStep At = sNone;
        int64_t Num = 0;  // the object number read
        // The generation read; where no "R" follows it, the object number
        // of a reference that may start with it.
        int64_t Gen = 0;
        bool GenDot = false;
    };
    static constexpr int64_t kCap = int64_t{1} << 31;

    static void AddDigit(int64_t& V, unsigned char c) {
        if (V < kCap) V = V * 10 + (c - '0');
    }

    void Step(TState& S, unsigned char c) {
        if (IsDigit(c)) {
            switch (S.At) {
                case sNone:
                    S = TState{sNum, c - '0'};
                    break;
                case sNum:
                    AddDigit(S.Num, c);
                    break;
                case sAfterNum:
                    S.At = sGen;
                    S.Gen = c - '0';
                    S.GenDot = false;
                    break;
                case sGen:
                    if (!S.GenDot) AddDigit(S.Gen, c);
                    break;
                case sAfterGen:
                    // "5 7 9 0 R": the generation may start the reference
                    // that follows.
                    if (S.GenDot) {
                        S = TState{sNum, c - '0'};
                    } else {
                        S.Num = S.Gen;
                        S.At = sGen;
                        S.Gen = c - '0';
                    }
                    break;
                case sNoNumber:
                    break;
            }
            return;
        }
        if (IsWhite(c)) {
            if (S.At == sNum) S.At = sAfterNum;
            else if (S.At == sGen) S.At = sAfterGen;
            else if (S.At == sNoNumber) S.At = sNone;
            return;
        }
        if (c == '.') {
            if (S.At == sNum) S.At = sNoNumber;
            else if (S.At == sGen && !S.GenDot) S.GenDot = true;
            else if (S.At == sGen || S.At == sAfterNum || S.At == sAfterGen) S = TState{};
            return;
        }
        // The generation may run straight into the "R" ("5 0R").
        if (c == 'R' && (S.At == sAfterGen || S.At == sGen) && S.Num > 0 && S.Num < kCap)
            FFound(static_cast<int32_t>(S.Num));
        S = TState{};
    }

    const std::function<void(int32_t Num)>& FFound;
    TState FState, FOuter;
    bool FInComment = false;
};

}  // namespace

void TVPLRawAnalyser::ScanReferences(const TPDFByteSource& Source,
                                     const std::function<void(int32_t Num)>& Found) {
    TReferenceScan scan(Found);
    // Bytes held in memory are scanned where they lie: copying them block
    // by block would cost a block of memory and a pass over the file.
    if (const std::string_view* Whole = Source.Memory()) {
        scan.Feed(*Whole);
        return;
    }
    const int64_t size = Source.Size();
    std::string buf;
    for (int64_t base = 0; base < size; base += kScanBlock) {
        Source.ReadAt(base, kScanBlock, buf);
        scan.Feed(buf);
        if (static_cast<int64_t>(buf.size()) < kScanBlock) break;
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
