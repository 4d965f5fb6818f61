#include "core/Flate.h"

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace velmo {

namespace {

// Largest row of predicted data accepted (16 MiB: four million 32-bit pixels
// across, far wider than any real image); a hostile /Columns must not make
// the zero padding of a few bytes' short row cost a quarter of a gigabyte.
constexpr std::uint64_t kMaxRowBytes = std::uint64_t(1) << 24;
constexpr int kMaxColors = 256;
constexpr int kMaxBitsPerComponent = 32;

// Hands zlib the input in pieces its 32-bit counters can hold.
struct ZInput {
    explicit ZInput(std::string_view data)
        : next(reinterpret_cast<const unsigned char*>(data.data())), remaining(data.size()) {}
    void Feed(z_stream& zs) {
        if (zs.avail_in != 0 || remaining == 0) return;
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(remaining, 1u << 30));
        zs.next_in = const_cast<unsigned char*>(next);
        zs.avail_in = chunk;
        next += chunk;
        remaining -= chunk;
    }
    const unsigned char* next;
    std::size_t remaining;
};

// Advises the system of a buffer of fresh memory that inflate is about to
// fill: huge pages where whole ones fit, and with Whole (the buffer will be
// written to its end) all of its pages brought in by one request. A page
// faulted in alone costs far more than one of many brought in at once.
// Advice only: a system that refuses it faults the pages in as written.
void AdviseFreshBuffer(char* Data, std::size_t Size, bool Whole) {
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    if (Size < kHuge) return;
    const std::uintptr_t Page = 4096;
    const std::uintptr_t From = (reinterpret_cast<std::uintptr_t>(Data) + Page - 1) & ~(Page - 1);
    const std::uintptr_t To = (reinterpret_cast<std::uintptr_t>(Data) + Size) & ~(Page - 1);
    if (To <= From) return;
    void* const Start = reinterpret_cast<void*>(From);
#ifdef MADV_HUGEPAGE
    ::madvise(Start, To - From, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    if (Whole) ::madvise(Start, To - From, MADV_POPULATE_WRITE);
#else
    (void)Whole;
#endif
}

// How many more bytes the stream zs would give (at most Cap), found on a
// copy of its state inflating into a small scratch buffer that is used
// again and again: it stops where FlateDecompress stops (the end of the
// stream, a data error, input used up). Zero when the state cannot be
// copied or nothing more comes.
std::size_t CountRest(z_stream& zs, const ZInput& input, std::size_t Cap) {
    z_stream copy{};
    if (inflateCopy(&copy, &zs) != Z_OK) return 0;
    ZInput rest = input;
    constexpr std::size_t kScratch = std::size_t(32) << 10;
    unsigned char scratch[kScratch];
    std::size_t count = 0;
    while (count < Cap) {
        rest.Feed(copy);
        copy.next_out = scratch;
        copy.avail_out = unsigned(kScratch);
        const int ret = inflate(&copy, Z_NO_FLUSH);
        const std::size_t made = kScratch - copy.avail_out;
        count += made;
        if (ret == Z_STREAM_END) break;
        if (ret != Z_OK && ret != Z_BUF_ERROR) break;
        if (copy.avail_out > 0 && copy.avail_in == 0 && rest.remaining == 0) break;
        if (ret == Z_BUF_ERROR && made == 0 && copy.avail_out > 0) break;
    }
    inflateEnd(&copy);
    return std::min(count, Cap);
}

}  // namespace

int FlateLevelFromIndex(int index) {
    static constexpr int kLevels[4] = {0, 1, Z_DEFAULT_COMPRESSION, 9};
    if (index < 0 || index > 3) return Z_DEFAULT_COMPRESSION;
    return kLevels[index];
}

std::string FlateCompressLevel(std::string_view data, int level) {
    if (data.empty()) return {};
    z_stream zs{};
    if (deflateInit(&zs, FlateLevelFromIndex(level)) != Z_OK) return {};
    // deflateBound is exact enough that the buffer never has to grow; it is
    // still grown (doubling) should zlib ever need more. The buffer is left
    // uninitialised: zlib writes what is kept, and a page-sized image
    // compresses to a small part of its bound.
    std::size_t capacity =
        deflateBound(&zs, static_cast<uLong>(std::min<std::size_t>(data.size(), UINT32_MAX))) + 64;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    std::size_t produced = 0;
    ZInput input(data);
    int ret = Z_OK;
    for (;;) {
        input.Feed(zs);
        if (produced == capacity) {
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), buffer.get(), produced);
            buffer = std::move(larger);
            capacity *= 2;
        }
        std::size_t room = std::min<std::size_t>(capacity - produced, 1u << 30);
        zs.next_out = reinterpret_cast<unsigned char*>(buffer.get() + produced);
        zs.avail_out = static_cast<unsigned>(room);
        int flush = (input.remaining == 0) ? Z_FINISH : Z_NO_FLUSH;
        ret = deflate(&zs, flush);
        produced += room - zs.avail_out;
        if (ret == Z_STREAM_END) break;
        if (ret != Z_OK && ret != Z_BUF_ERROR) {
            deflateEnd(&zs);
            return {};
        }
    }
    deflateEnd(&zs);
    return std::string(buffer.get(), produced);
}

std::string FlateCompress(std::string_view data) { return FlateCompressLevel(data, 2); }

// Deflate blocks written without zlib, for data whose matches are known
// without searching: runs of identical rows, each a lead byte and then one
// pixel repeated (a page's margins, the space between its paragraphs). zlib
// at its default level spends about as long inserting every byte of such a
// row into its hash chains as it does on a row of text, for a row that
// compresses to a few bytes: on rendered pages four rows in five are of
// this kind, and they took some three fifths of the compressor's time.
namespace {
namespace rowblock {

// Bits in the order deflate packs them: from the least significant bit of
// each byte.
struct TBitSink {
    std::string& out;
    std::size_t& produced;
    std::uint64_t acc = 0;
    int count = 0;

    void Put(std::uint32_t value, int bits) {
        acc |= std::uint64_t(value) << count;
        count += bits;
        if (count >= 32) {
            if (out.size() < produced + 4) out.resize(std::max<std::size_t>(out.size() * 2, produced + (1u << 16)));
            for (int i = 0; i < 4; ++i) out[produced++] = char((acc >> (8 * i)) & 0xFF);
            acc >>= 32;
            count -= 32;
        }
    }
    // The whole bytes held; fewer than 8 bits stay in acc.
    void Drain() {
        while (count >= 8) {
            if (out.size() < produced + 1) out.resize(std::max<std::size_t>(out.size() * 2, produced + (1u << 16)));
            out[produced++] = char(acc & 0xFF);
            acc >>= 8;
            count -= 8;
        }
    }
};

// Code lengths of a prefix code for `freq` (zero: no code), none longer than
// `limit`; the code is complete whenever two or more symbols are used. Too
// deep a tree is made shallower by flattening the frequencies and building
// it again, which ends with equal frequencies at the latest.
std::vector<std::uint8_t> CodeLengths(std::vector<std::uint64_t> freq, int limit) {
    const std::size_t n = freq.size();
    std::vector<std::uint8_t> lengths(n, 0);
    std::vector<std::size_t> used;
    for (std::size_t i = 0; i < n; ++i)
        if (freq[i] != 0) used.push_back(i);
    if (used.empty()) return lengths;
    if (used.size() == 1) {
        lengths[used[0]] = 1;
        return lengths;
    }
    for (;;) {
        // Huffman's construction over the used symbols: nodes 0..m-1 are the
        // leaves, later ones the merged pairs.
        const std::size_t m = used.size();
        std::vector<std::uint64_t> weight(2 * m);
        std::vector<std::size_t> parent(2 * m, 0);
        std::vector<std::pair<std::uint64_t, std::size_t>> heap;
        for (std::size_t i = 0; i < m; ++i) {
            weight[i] = freq[used[i]];
            heap.emplace_back(weight[i], i);
        }
        auto later = [](const auto& a, const auto& b) { return a > b; };
        std::make_heap(heap.begin(), heap.end(), later);
        std::size_t next = m;
        while (heap.size() > 1) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const auto a = heap.back();
            heap.pop_back();
            std::pop_heap(heap.begin(), heap.end(), later);
            const auto b = heap.back();
            heap.pop_back();
            weight[next] = a.first + b.first;
            parent[a.second] = parent[b.second] = next;
            heap.emplace_back(weight[next], next);
            std::push_heap(heap.begin(), heap.end(), later);
            ++next;
        }
        const std::size_t root = next - 1;
        std::vector<int> depth(2 * m, 0);
        for (std::size_t i = root; i-- > 0;) depth[i] = depth[parent[i]] + 1;
        int deepest = 0;
        for (std::size_t i = 0; i < m; ++i) deepest = std::max(deepest, depth[i]);
        if (deepest <= limit) {
            for (std::size_t i = 0; i < m; ++i) lengths[used[i]] = std::uint8_t(depth[i]);
            return lengths;
        }
        for (const std::size_t i : used) freq[i] = (freq[i] >> 1) | 1;
    }
}

// Canonical codes for `lengths`, bit-reversed for the LSB-first packing.
std::vector<std::uint32_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths) {
    int count[16] = {0};
    for (const std::uint8_t l : lengths) ++count[l];
    count[0] = 0;
    std::uint32_t code = 0, next[16] = {0};
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + std::uint32_t(count[bits - 1])) << 1;
        next[bits] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size(), 0);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const int l = lengths[i];
        if (l == 0) continue;
        std::uint32_t c = next[l]++, r = 0;
        for (int b = 0; b < l; ++b) r |= ((c >> b) & 1u) << (l - 1 - b);
        codes[i] = r;
    }
    return codes;
}

struct TSymbol {
    std::uint16_t code;   // literal/length symbol
    std::uint8_t extraBits;
    std::uint16_t extra;  // value of the extra bits
};

// The literal/length symbol of a match of `length` (3..258).
TSymbol LengthSymbol(int length) {
    if (length == 258) return {285, 0, 0};
    if (length <= 10) return {std::uint16_t(254 + length), 0, 0};
    int bits = 1, base = 11;
    std::uint16_t code = 265;
    while (length >= base + (4 << bits)) {
        base += 4 << bits;
        code = std::uint16_t(code + 4);
        ++bits;
    }
    const int step = 1 << bits;
    const int index = (length - base) / step;
    return {std::uint16_t(code + index), std::uint8_t(bits),
            std::uint16_t(length - base - index * step)};
}

// One row: the lead byte and the pixel as literals, the rest as matches of
// the pixel before (distance: the pixel's size), or as literals when fewer
// than three bytes are left.
std::vector<TSymbol> RowSymbols(std::uint8_t lead, const std::uint8_t* pixel, int pixelBytes,
                                std::uint64_t pixels) {
    std::vector<TSymbol> row;
    row.push_back({lead, 0, 0});
    for (int i = 0; i < pixelBytes; ++i) row.push_back({pixel[i], 0, 0});
    std::uint64_t left = std::uint64_t(pixelBytes) * (pixels - 1);
    if (left < 3) {
        for (std::uint64_t i = 0; i < left; ++i) row.push_back({pixel[i % std::uint64_t(pixelBytes)], 0, 0});
        return row;
    }
    while (left > 0) {
        std::uint64_t take = std::min<std::uint64_t>(258, left);
        // The last match must still be three bytes or more.
        if (left - take > 0 && left - take < 3) take = left - 3;
        row.push_back(LengthSymbol(int(take)));
        left -= take;
    }
    return row;
}

// One dynamic block, not the last, of `rows` copies of the row.
void WriteRowsBlock(TBitSink& sink, std::uint8_t lead, const std::uint8_t* pixel, int pixelBytes,
                    std::uint64_t pixels, std::uint64_t rows) {
    const std::vector<TSymbol> row = RowSymbols(lead, pixel, pixelBytes, pixels);
    std::vector<std::uint64_t> litFreq(286, 0);
    for (const TSymbol& s : row) litFreq[s.code] += rows;
    litFreq[256] = 1;  // end of block
    const std::vector<std::uint8_t> litLen = CodeLengths(litFreq, 15);
    // One distance only (the pixel's size, codes 0-3 for 1-4 bytes); a
    // second code of one bit beside it keeps the code complete for strict
    // decoders.
    const int distCode = pixelBytes - 1;
    const int numDist = std::max(distCode, 1) + 1;
    std::vector<std::uint8_t> distLen(std::size_t(numDist), 0);
    distLen[std::size_t(distCode)] = 1;
    distLen[std::size_t(distCode == 0 ? 1 : 0)] = 1;
    int numLit = 286;
    while (numLit > 257 && litLen[std::size_t(numLit - 1)] == 0) --numLit;

    // The code lengths, run-length coded (runs may cross from the literal
    // lengths into the distance ones).
    std::vector<std::uint8_t> all(litLen.begin(), litLen.begin() + numLit);
    all.insert(all.end(), distLen.begin(), distLen.end());
    std::vector<std::pair<std::uint8_t, std::uint8_t>> clSymbols;  // symbol, extra value
    for (std::size_t i = 0; i < all.size();) {
        std::size_t run = 1;
        while (i + run < all.size() && all[i + run] == all[i]) ++run;
        if (all[i] == 0 && run >= 3) {
            const std::size_t take = std::min<std::size_t>(run, 138);
            if (take >= 11)
                clSymbols.emplace_back(18, std::uint8_t(take - 11));
            else
                clSymbols.emplace_back(17, std::uint8_t(take - 3));
            i += take;
        } else if (all[i] != 0 && run >= 4) {
            clSymbols.emplace_back(all[i], 0);
            const std::size_t take = std::min<std::size_t>(run - 1, 6);
            clSymbols.emplace_back(16, std::uint8_t(take - 3));
            i += 1 + take;
        } else {
            clSymbols.emplace_back(all[i], 0);
            ++i;
        }
    }
    std::vector<std::uint64_t> clFreq(19, 0);
    for (const auto& c : clSymbols) ++clFreq[c.first];
    std::vector<std::uint8_t> clLen = CodeLengths(clFreq, 7);
    // A code of one symbol is not complete; a second of the same length
    // makes it so.
    if (std::count_if(clLen.begin(), clLen.end(), [](std::uint8_t l) { return l != 0; }) == 1)
        clLen[clLen[0] == 0 ? 0 : 1] = 1;
    static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                11, 4,  12, 3, 13, 2, 14, 1, 15};
    int numCl = 19;
    while (numCl > 4 && clLen[kOrder[numCl - 1]] == 0) --numCl;

    const std::vector<std::uint32_t> litCode = CanonicalCodes(litLen);
    const std::vector<std::uint32_t> distCodes = CanonicalCodes(distLen);
    const std::vector<std::uint32_t> clCode = CanonicalCodes(clLen);

    sink.Put(0, 1);  // not the last block
    sink.Put(2, 2);  // dynamic codes
    sink.Put(std::uint32_t(numLit - 257), 5);
    sink.Put(std::uint32_t(numDist - 1), 5);
    sink.Put(std::uint32_t(numCl - 4), 4);
    for (int i = 0; i < numCl; ++i) sink.Put(clLen[kOrder[i]], 3);
    for (const auto& c : clSymbols) {
        sink.Put(clCode[c.first], clLen[c.first]);
        if (c.first == 16) sink.Put(c.second, 2);
        if (c.first == 17) sink.Put(c.second, 3);
        if (c.first == 18) sink.Put(c.second, 7);
    }
    const std::uint32_t dCode = distCodes[std::size_t(distCode)];
    const int dBits = distLen[std::size_t(distCode)];
    for (std::uint64_t r = 0; r < rows; ++r) {
        for (const TSymbol& s : row) {
            sink.Put(litCode[s.code], litLen[s.code]);
            if (s.code > 256) {
                if (s.extraBits) sink.Put(s.extra, s.extraBits);
                sink.Put(dCode, dBits);
            }
        }
    }
    sink.Put(litCode[256], litLen[256]);
}

}  // namespace rowblock
}  // namespace

// The stream is raw deflate inside a zlib header and an Adler-32 of our
// own, so that blocks written here and blocks zlib makes can follow one
// another: zlib is flushed to a byte boundary before our blocks, and after
// them starts again with their last bits primed and the last row as its
// history.
struct TFlateWriter::TState {
    z_stream zs{};
    bool live = false, failed = false, any = false;
    // zlib holds input it has not flushed.
    bool zlibDirty = false;
    // Our blocks were written last: bits holds what is not yet a whole byte.
    bool ours = false;
    std::uint64_t bitsAcc = 0;
    int bitsCount = 0;
    std::string history;  // the last bytes of the data, for zlib's window
    std::uint32_t adler = 1;
    std::string out;
    std::size_t produced = 0;

    ~TState() {
        if (live) deflateEnd(&zs);
    }

    // The state of the thread's last writer, kept for the next one: a
    // deflate state holds some 256 KB of tables and window, which the heap
    // gives back to the system when it is freed, so that a writer per page
    // image would fault all of it in again for every page. Its output
    // buffer stays with it when it is no larger than kKeptOutput.
    static std::unique_ptr<TState>& Spare() {
        thread_local std::unique_ptr<TState> spare;
        return spare;
    }
    static constexpr std::size_t kKeptOutput = std::size_t(4) << 20;

    // Ready for a new stream, as a state just made: deflateReset is
    // deflateEnd and deflateInit again without freeing its memory.
    bool Restart() {
        if (!live || deflateReset(&zs) != Z_OK) return false;
        failed = any = zlibDirty = ours = false;
        bitsAcc = 0;
        bitsCount = 0;
        history.clear();
        adler = 1;
        produced = 0;
        return true;
    }

    // Runs deflate over `data` with `flush`, the output buffer doubling
    // whenever zlib fills it.
    void Run(std::string_view data, int flush) {
        ZInput input(data);
        for (;;) {
            input.Feed(zs);
            if (produced == out.size()) out.resize(std::max<std::size_t>(out.size() * 2, 1u << 16));
            const std::size_t room = std::min<std::size_t>(out.size() - produced, 1u << 30);
            zs.next_out = reinterpret_cast<unsigned char*>(out.data() + produced);
            zs.avail_out = static_cast<unsigned>(room);
            const int f = input.remaining == 0 ? flush : Z_NO_FLUSH;
            const int ret = deflate(&zs, f);
            produced += room - zs.avail_out;
            if (ret == Z_STREAM_END) return;
            if (ret != Z_OK && ret != Z_BUF_ERROR) {
                failed = true;
                return;
            }
            // Short of finishing, a call is done when zlib took all of the
            // input and had room left over (a flush then also delivered
            // everything it had).
            if (f != Z_FINISH && zs.avail_in == 0 && input.remaining == 0 && zs.avail_out != 0)
                return;
        }
    }

    // Back to zlib after our blocks: their last bits first, and the data's
    // last bytes as the history its matches may reach.
    void ResumeZlib() {
        if (!ours) return;
        ours = false;
        if (deflateReset(&zs) != Z_OK ||
            (bitsCount > 0 && deflatePrime(&zs, bitsCount, int(bitsAcc)) != Z_OK) ||
            (!history.empty() &&
             deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(history.data()),
                                  uInt(history.size())) != Z_OK))
            failed = true;
        bitsAcc = 0;
        bitsCount = 0;
    }
};

TFlateWriter::TFlateWriter() {
    std::unique_ptr<TState>& spare = TState::Spare();
    if (spare && spare->Restart()) {
        F = std::move(spare);
    } else {
        spare.reset();
        F = std::make_unique<TState>();
        F->live = deflateInit2(&F->zs, FlateLevelFromIndex(2), Z_DEFLATED, -MAX_WBITS, 8,
                               Z_DEFAULT_STRATEGY) == Z_OK;
        F->failed = !F->live;
    }
    // The zlib header of the default level and a 32 KB window.
    if (F->out.size() < (1u << 16)) F->out.resize(1u << 16);
    F->out[0] = char(0x78);
    F->out[1] = char(0x9C);
    F->produced = 2;
}

TFlateWriter::~TFlateWriter() {
    if (!F || !F->live) return;
    if (F->out.capacity() > TState::kKeptOutput) std::string().swap(F->out);
    TState::Spare() = std::move(F);
}

void TFlateWriter::Add(std::string_view piece) {
    if (F->failed || piece.empty()) return;
    F->any = true;
    F->ResumeZlib();
    F->adler = std::uint32_t(adler32_z(F->adler, reinterpret_cast<const Bytef*>(piece.data()), piece.size()));
    F->zlibDirty = true;
    F->Run(piece, Z_NO_FLUSH);
}

void TFlateWriter::AddRepeatedRows(std::uint8_t Lead, const std::uint8_t* Pixel, int PixelBytes,
                                   std::uint64_t Pixels, std::uint64_t Rows) {
    if (F->failed || Rows == 0 || Pixels == 0 || PixelBytes < 1 || PixelBytes > 4) return;
    F->any = true;
    if (F->zlibDirty) {
        F->Run({}, Z_SYNC_FLUSH);
        F->zlibDirty = false;
        if (F->failed) return;
    }
    std::string row(std::size_t(1 + std::uint64_t(PixelBytes) * Pixels), '\0');
    row[0] = char(Lead);
    for (std::size_t i = 1; i < row.size(); ++i) row[i] = char(Pixel[(i - 1) % std::size_t(PixelBytes)]);
    const uLong rowAdler = adler32_z(1, reinterpret_cast<const Bytef*>(row.data()), row.size());
    for (std::uint64_t r = 0; r < Rows; ++r)
        F->adler = std::uint32_t(adler32_combine(F->adler, rowAdler, z_off_t(row.size())));
    rowblock::TBitSink sink{F->out, F->produced, F->bitsAcc, F->bitsCount};
    rowblock::WriteRowsBlock(sink, Lead, Pixel, PixelBytes, Pixels, Rows);
    sink.Drain();
    F->bitsAcc = sink.acc;
    F->bitsCount = sink.count;
    F->ours = true;
    // zlib's window: the last row (all of it when it fits).
    const std::size_t keep = std::min<std::size_t>(row.size(), (std::size_t(1) << MAX_WBITS) - 262);
    F->history.assign(row, row.size() - keep, keep);
}

std::string_view TFlateWriter::FinishInPlace() {
    if (F->failed || !F->any) return {};
    F->ResumeZlib();
    if (F->failed) return {};
    F->Run({}, Z_FINISH);
    if (F->failed) return {};
    std::string& out = F->out;
    if (out.size() < F->produced + 4) out.resize(F->produced + 4);
    for (int i = 3; i >= 0; --i) out[F->produced++] = char((F->adler >> (8 * i)) & 0xFF);
    F->failed = true;  // nothing more goes in
    return std::string_view(out.data(), F->produced);
}

std::string TFlateWriter::Finish() {
    const std::string_view stream = FinishInPlace();
    // A buffer small enough to be kept for the next writer gives a copy of
    // the stream (the bytes made, no more); a larger one gives itself.
    if (stream.empty() || F->out.capacity() <= TState::kKeptOutput) return std::string(stream);
    F->out.resize(stream.size());
    return std::move(F->out);
}

std::string FlateDecompress(std::string_view data, std::size_t sizeHint) {
    if (data.empty()) return {};
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return {};
    std::string out;
    // A first guess from the input size; the buffer then doubles, so a stream
    // that inflates to hundreds of times its size is copied only a few times.
    // A caller's hint is taken up to what deflate can expand the input to
    // (about 1032 to 1) and a bound that a claimed size cannot pass.
    constexpr std::size_t kMaxHint = std::size_t(256) << 20;
    const std::size_t reach = data.size() > kMaxHint / 1032 ? kMaxHint : data.size() * 1032 + 1024;
    const std::size_t hint = std::min({sizeHint, reach, kMaxHint}) + (sizeHint > 0 ? 1 : 0);
    // Room is reserved, not filled: the output is zeroed a step ahead of
    // inflate, so no page of the guess that the stream does not reach is
    // ever touched (a font program or a content stream is mostly smaller
    // or larger than the guess; faulting its pages in cost more than the
    // inflating).
    out.reserve(std::min<std::size_t>(std::max<std::size_t>({data.size() * 2, 8192, hint}),
                                      kMaxDecodedSize));
    AdviseFreshBuffer(out.data(), out.capacity(), false);
    constexpr std::size_t kStep = std::size_t(64) << 10;
    std::size_t produced = 0;
    ZInput input(data);
    bool counted = false;
    for (;;) {
        input.Feed(zs);
        if (produced == out.size()) {
            if (out.size() >= kMaxDecodedSize) break;
            // A full reservation grows once to what the rest of the stream
            // gives, counted by inflating that rest into a small buffer
            // first: a page of fresh memory costs far more to fault in than
            // inflating it twice, and doubling would fault in (and copy
            // into) a buffer of every size on the way, then a last one to
            // shrink to. Should the count fall short, the buffer doubles.
            if (out.size() >= out.capacity()) {
                std::size_t want = out.capacity() * 2;
                bool exact = false;
                if (!counted) {
                    counted = true;
                    const std::size_t rest = CountRest(zs, input, kMaxDecodedSize - produced);
                    // One byte over, so that inflate meets the stream's
                    // end with room left and says so.
                    if (rest > 0) want = produced + rest + 1, exact = true;
                }
                want = std::min(want, kMaxDecodedSize);
                // The larger buffer is advised before the bytes so far are
                // copied into it.
                std::string larger;
                larger.reserve(want);
                AdviseFreshBuffer(larger.data(), larger.capacity(), exact);
                larger.assign(out, 0, produced);
                out.swap(larger);
            }
            out.resize(std::min({out.size() + kStep, out.capacity(), kMaxDecodedSize}));
        }
        std::size_t room = std::min<std::size_t>(out.size() - produced, 1u << 30);
        zs.next_out = reinterpret_cast<unsigned char*>(out.data() + produced);
        zs.avail_out = static_cast<unsigned>(room);
        int ret = inflate(&zs, Z_NO_FLUSH);
        std::size_t made = room - zs.avail_out;
        produced += made;
        if (ret == Z_STREAM_END) break;
        // Data error, preset dictionary or no memory: keep what came out.
        if (ret != Z_OK && ret != Z_BUF_ERROR) break;
        // Output space left over while the input is used up: the stream is
        // truncated; nothing more will come.
        if (zs.avail_out > 0 && zs.avail_in == 0 && input.remaining == 0) break;
        if (ret == Z_BUF_ERROR && made == 0 && zs.avail_out > 0) break;
    }
    inflateEnd(&zs);
    out.resize(produced);
    // A large reservation left mostly unused goes back: decoded streams
    // (font programs, images) are often kept for a whole document.
    const std::size_t spare = out.capacity() - produced;
    if (spare >= (std::size_t(64) << 10) && spare > produced / 4) out.shrink_to_fit();
    return out;
}

std::string FlateCompressStored(std::string_view data) {
    if (data.empty()) return {};
    if (data.size() >= 65536) return FlateCompressLevel(data, 0);
    const std::size_t n = data.size();
    std::string out;
    out.reserve(n + 11);
    out += '\x78';
    out += '\x01';
    out += '\x01';  // final stored block
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>((n >> 8) & 0xFF);
    out += static_cast<char>(~n & 0xFF);
    out += static_cast<char>((~n >> 8) & 0xFF);
    out.append(data);
    uLong sum = adler32(0L, Z_NULL, 0);
    sum = adler32(sum, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(n));
    out += static_cast<char>((sum >> 24) & 0xFF);
    out += static_cast<char>((sum >> 16) & 0xFF);
    out += static_cast<char>((sum >> 8) & 0xFF);
    out += static_cast<char>(sum & 0xFF);
    return out;
}

std::uint8_t PaethPredictor(std::uint8_t left, std::uint8_t above, std::uint8_t upperLeft) {
    int p = int(left) + int(above) - int(upperLeft);
    int pa = std::abs(p - int(left));
    int pb = std::abs(p - int(above));
    int pc = std::abs(p - int(upperLeft));
    if (pa <= pb && pa <= pc) return left;
    if (pb <= pc) return above;
    return upperLeft;
}

namespace {

// Undoes one row's PNG filter in place; `up` is the row above, null for
// the first row.
void UndoPngRow(unsigned tag, unsigned char* cur, const unsigned char* up, std::size_t rowBytes,
                std::size_t bpp) {
    switch (tag) {
        case 1:
            for (std::size_t i = bpp; i < rowBytes; ++i)
                cur[i] = static_cast<unsigned char>(cur[i] + cur[i - bpp]);
            break;
        case 2:
            if (up)
                for (std::size_t i = 0; i < rowBytes; ++i)
                    cur[i] = static_cast<unsigned char>(cur[i] + up[i]);
            break;
        case 3:
            for (std::size_t i = 0; i < rowBytes; ++i) {
                unsigned left = i >= bpp ? cur[i - bpp] : 0;
                unsigned above = up ? up[i] : 0;
                cur[i] = static_cast<unsigned char>(cur[i] + ((left + above) >> 1));
            }
            break;
        case 4:
            for (std::size_t i = 0; i < rowBytes; ++i) {
                std::uint8_t left = i >= bpp ? cur[i - bpp] : 0;
                std::uint8_t above = up ? up[i] : 0;
                std::uint8_t ul = (up && i >= bpp) ? up[i - bpp] : 0;
                cur[i] = static_cast<unsigned char>(cur[i] + PaethPredictor(left, above, ul));
            }
            break;
        default:
            break;  // 0 and unknown tags: the row as stored
    }
}

// One row of TIFF predictor 2: each sample adds the decoded sample of the
// same component one pixel to the left, modulo 2^bpc. Only the first
// dataBytes of the row came from the stream; the rest is zero padding.
void UndoTiffRow(unsigned char* row, std::size_t rowBytes, int colors, int bpc,
                 std::uint64_t samples, std::size_t dataBytes) {
    if (bpc == 8) {
        for (std::size_t i = static_cast<std::size_t>(colors); i < rowBytes; ++i)
            row[i] = static_cast<unsigned char>(row[i] + row[i - colors]);
        return;
    }
    if (bpc == 16) {
        const std::size_t stride = static_cast<std::size_t>(colors) * 2;
        for (std::size_t i = stride; i + 1 < rowBytes; i += 2) {
            unsigned v = (unsigned(row[i]) << 8 | row[i + 1]) +
                         (unsigned(row[i - stride]) << 8 | row[i + 1 - stride]);
            row[i] = static_cast<unsigned char>(v >> 8);
            row[i + 1] = static_cast<unsigned char>(v);
        }
        return;
    }
    // Any other component size: samples packed most significant bit first.
    const std::uint64_t mask = (bpc >= 64) ? ~0ull : ((1ull << bpc) - 1);
    std::vector<std::uint64_t> running(static_cast<std::size_t>(colors), 0);
    auto getBits = [&](std::uint64_t bitPos) {
        std::uint64_t v = 0;
        for (int b = 0; b < bpc; ++b) {
            std::uint64_t p = bitPos + b;
            v = (v << 1) | ((row[p >> 3] >> (7 - (p & 7))) & 1u);
        }
        return v;
    };
    auto putBits = [&](std::uint64_t bitPos, std::uint64_t v) {
        for (int b = 0; b < bpc; ++b) {
            std::uint64_t p = bitPos + b;
            unsigned bit = (v >> (bpc - 1 - b)) & 1u;
            unsigned char m = static_cast<unsigned char>(0x80u >> (p & 7));
            if (bit)
                row[p >> 3] |= m;
            else
                row[p >> 3] &= static_cast<unsigned char>(~m);
        }
    };
    auto undo = [&](std::uint64_t from, std::uint64_t to) {
        for (std::uint64_t s = from; s < to; ++s) {
            std::size_t c = static_cast<std::size_t>(s % colors);
            std::uint64_t pos = s * bpc;
            std::uint64_t v = (getBits(pos) + running[c]) & mask;
            running[c] = v;
            putBits(pos, v);
        }
    };
    // In the zero padding every pixel repeats the one before it, so the
    // bits repeat with a period of whole pixels in whole bytes. Bit by bit,
    // a short last row padded to a huge width would take minutes: the
    // samples are undone up to one whole period past the data, and the
    // periods after it are copies.
    const std::uint64_t pixelBits = std::uint64_t(colors) * std::uint64_t(bpc);
    const std::uint64_t periodBits = std::lcm(pixelBits, std::uint64_t(8));
    const std::uint64_t samplesPerPeriod = periodBits / std::uint64_t(bpc);
    const std::uint64_t dataSamples = (std::uint64_t(dataBytes) * 8 + bpc - 1) / bpc;
    const std::uint64_t firstPadded =
        (dataSamples + samplesPerPeriod - 1) / samplesPerPeriod * samplesPerPeriod;
    const std::uint64_t wholePeriods = samples / samplesPerPeriod * samplesPerPeriod;
    if (firstPadded + samplesPerPeriod >= wholePeriods) {
        undo(0, samples);
        return;
    }
    undo(0, firstPadded + samplesPerPeriod);
    const std::size_t period = static_cast<std::size_t>(periodBits / 8);
    const std::size_t copyFrom = static_cast<std::size_t>(firstPadded * bpc / 8);
    const std::size_t copyEnd = static_cast<std::size_t>(wholePeriods * bpc / 8);
    for (std::size_t at = copyFrom + period; at < copyEnd; at += period)
        std::memcpy(row + at, row + copyFrom, std::min(period, copyEnd - at));
    undo(wholePeriods, samples);
}

}  // namespace

bool UndoPredictor(std::string_view data, int predictor, int colors, int bitsPerComponent,
                   int columns, bool padLastRow, std::string& out) {
    out.clear();
    if (predictor < 2) {
        out.assign(data);
        return true;
    }
    if (colors < 1 || colors > kMaxColors || bitsPerComponent < 1 ||
        bitsPerComponent > kMaxBitsPerComponent || columns < 1)
        return false;
    const std::uint64_t bitsPerPixel = std::uint64_t(colors) * std::uint64_t(bitsPerComponent);
    const std::uint64_t rowBytes64 = (bitsPerPixel * std::uint64_t(columns) + 7) / 8;
    if (rowBytes64 == 0 || rowBytes64 > kMaxRowBytes) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(rowBytes64);
    const std::size_t len = data.size();
    const unsigned char* src = reinterpret_cast<const unsigned char*>(data.data());

    if (predictor >= 10) {
        // Bytes per complete pixel, rounded up (4-bit RGB: 2).
        const std::size_t bpp =
            static_cast<std::size_t>(std::max<std::uint64_t>(1, (bitsPerPixel + 7) / 8));
        const std::size_t inRow = rowBytes + 1;
        const std::size_t rows = (len + inRow - 1) / inRow;
        if (rows > kMaxDecodedSize / rowBytes) return false;
        out.assign(rows * rowBytes, '\0');
        unsigned char* dst = reinterpret_cast<unsigned char*>(out.data());
        for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t start = r * inRow;
            const unsigned tag = src[start];
            const std::size_t avail = std::min(rowBytes, len - start - 1);
            unsigned char* cur = dst + r * rowBytes;
            std::memcpy(cur, src + start + 1, avail);  // the rest stays zero
            const unsigned char* up = r > 0 ? cur - rowBytes : nullptr;
            UndoPngRow(tag, cur, up, rowBytes, bpp);
        }
        return true;
    }

    const std::size_t rows = padLastRow ? (len + rowBytes - 1) / rowBytes : len / rowBytes;
    if (rows > kMaxDecodedSize / rowBytes) return false;
    out.assign(data.substr(0, std::min(len, rows * rowBytes)));
    out.resize(rows * rowBytes, '\0');
    if (predictor == 2) {
        const std::uint64_t samples = std::uint64_t(columns) * std::uint64_t(colors);
        unsigned char* dst = reinterpret_cast<unsigned char*>(out.data());
        for (std::size_t r = 0; r < rows; ++r)
            UndoTiffRow(dst + r * rowBytes, rowBytes, colors, bitsPerComponent, samples,
                        std::min(rowBytes, len - std::min(len, r * rowBytes)));
    }
    if (!padLastRow && rows * rowBytes < len) out.append(data.substr(rows * rowBytes));
    return true;
}

struct TFlateReader::TState {
    // The inflated bytes, as FlateDecompress gives them, a piece at a time.
    class TInflater {
    public:
        explicit TInflater(std::string_view data)
            : FNext(reinterpret_cast<const unsigned char*>(data.data())), FRemaining(data.size()) {
            FLive = !data.empty() && inflateInit(&FZs) == Z_OK;
            FDone = !FLive;
        }
        ~TInflater() {
            if (FLive) inflateEnd(&FZs);
        }
        TInflater(const TInflater&) = delete;
        TInflater& operator=(const TInflater&) = delete;
        std::size_t Read(unsigned char* buffer, std::size_t count) {
            std::size_t got = 0;
            while (got < count && !FDone) {
                if (FProduced >= kMaxDecodedSize) {
                    FDone = true;
                    break;
                }
                if (FZs.avail_in == 0 && FRemaining > 0) {
                    // Pieces zlib's 32-bit counters can hold.
                    const unsigned chunk =
                        static_cast<unsigned>(std::min<std::size_t>(FRemaining, 1u << 30));
                    FZs.next_in = const_cast<unsigned char*>(FNext);
                    FZs.avail_in = chunk;
                    FNext += chunk;
                    FRemaining -= chunk;
                }
                const std::size_t room = std::min<std::size_t>(
                    {count - got, std::size_t(1) << 30, kMaxDecodedSize - FProduced});
                FZs.next_out = buffer + got;
                FZs.avail_out = static_cast<unsigned>(room);
                const int ret = inflate(&FZs, Z_NO_FLUSH);
                const std::size_t made = room - FZs.avail_out;
                got += made;
                FProduced += made;
                // The ends of FlateDecompress: the stream's end, a fault
                // (what came out stays), input used up with room left over.
                if (ret == Z_STREAM_END || (ret != Z_OK && ret != Z_BUF_ERROR))
                    FDone = true;
                else if (FZs.avail_out > 0 && FZs.avail_in == 0 && FRemaining == 0)
                    FDone = true;
                else if (ret == Z_BUF_ERROR && made == 0 && FZs.avail_out > 0)
                    FDone = true;
            }
            return got;
        }

    private:
        z_stream FZs{};
        const unsigned char* FNext;
        std::size_t FRemaining;
        bool FLive = false, FDone = false;
        std::size_t FProduced = 0;
    };

    explicit TState(std::string_view data) : inflater(data) {}
    TInflater inflater;
    // With a predictor: its rows, undone one at a time.
    int predictor = 0;
    int colors = 0, bpc = 0;
    std::uint64_t samples = 0;
    std::size_t rowBytes = 0, bpp = 0;
    std::vector<unsigned char> in, row, prev;
    std::size_t at = 0, filled = 0;  // served and held bytes of `row`
    bool havePrev = false, ended = false;

    // The next row of the predicted data into `row`; false at the end.
    bool NextRow() {
        if (predictor >= 10) {
            const std::size_t got = inflater.Read(in.data(), rowBytes + 1);
            if (got == 0) return false;
            std::swap(prev, row);
            std::fill(row.begin(), row.end(), 0);
            std::memcpy(row.data(), in.data() + 1, got - 1);  // the rest stays zero
            unsigned char* cur = row.data();
            const unsigned char* up = havePrev ? prev.data() : nullptr;
            UndoPngRow(in[0], cur, up, rowBytes, bpp);
            havePrev = true;
            filled = rowBytes;
            return true;
        }
        // Predictor 2 (and 3 to 9, which pass rows through): a short last
        // row is completed with zeros.
        const std::size_t got = inflater.Read(row.data(), rowBytes);
        if (got == 0) return false;
        std::fill(row.begin() + std::ptrdiff_t(got), row.end(), 0);
        if (predictor == 2) UndoTiffRow(row.data(), rowBytes, colors, bpc, samples, got);
        filled = rowBytes;
        return true;
    }
};

TFlateReader::TFlateReader(std::string_view data, const TPDFFlateParms* parms)
    : F(std::make_unique<TState>(data)) {
    if (!parms || parms->Predictor < 2) return;
    // Parameters of no valid row layout give nothing, as the whole-stream
    // form gives the empty string.
    F->ended = true;
    const int colors = parms->Colors, bpc = parms->BitsPerComponent, columns = parms->Columns;
    if (colors < 1 || colors > kMaxColors || bpc < 1 || bpc > kMaxBitsPerComponent || columns < 1)
        return;
    const std::uint64_t bitsPerPixel = std::uint64_t(colors) * std::uint64_t(bpc);
    const std::uint64_t rowBytes = (bitsPerPixel * std::uint64_t(columns) + 7) / 8;
    if (rowBytes == 0 || rowBytes > kMaxRowBytes) return;
    F->ended = false;
    F->predictor = parms->Predictor;
    F->colors = colors;
    F->bpc = bpc;
    F->samples = std::uint64_t(columns) * std::uint64_t(colors);
    F->rowBytes = static_cast<std::size_t>(rowBytes);
    F->bpp = static_cast<std::size_t>(std::max<std::uint64_t>(1, (bitsPerPixel + 7) / 8));
    F->row.assign(F->rowBytes, 0);
    if (F->predictor >= 10) {
        F->prev.assign(F->rowBytes, 0);
        F->in.assign(F->rowBytes + 1, 0);
    }
}

TFlateReader::~TFlateReader() = default;

std::size_t TFlateReader::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    if (F->predictor < 2) return F->ended ? 0 : F->inflater.Read(out, count);
    std::size_t got = 0;
    while (got < count && !F->ended) {
        if (F->at == F->filled) {
            F->at = F->filled = 0;
            if (!F->NextRow()) {
                F->ended = true;
                break;
            }
        }
        const std::size_t n = std::min(count - got, F->filled - F->at);
        std::memcpy(out + got, F->row.data() + F->at, n);
        F->at += n;
        got += n;
    }
    return got;
}

std::string FlateDecompressWithPredictor(std::string_view data, const TPDFFlateParms& parms,
                                         std::size_t sizeHint) {
    std::string inflated = FlateDecompress(data, sizeHint);
    if (parms.Predictor < 2) return inflated;
    std::string out;
    if (!UndoPredictor(inflated, parms.Predictor, parms.Colors, parms.BitsPerComponent,
                       parms.Columns, true, out))
        return {};
    return out;
}

}  // namespace velmo
