#include "tests/support/RenderSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <zlib.h>

#include "core/PNG.h"
#include "core/Unicode.h"
#include "platform/gdi/Bitmap.h"

namespace fs = std::filesystem;

namespace vpltest {

TRgbRaster::TRgbRaster(int Width, int Height, uint8_t R, uint8_t G, uint8_t B)
    : width(std::max(Width, 0)), height(std::max(Height, 0)) {
    rgb.resize(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = R;
        rgb[i + 1] = G;
        rgb[i + 2] = B;
    }
}

void TRgbRaster::SetPixel(int X, int Y, uint8_t R, uint8_t G, uint8_t B) {
    if (X < 0 || Y < 0 || X >= width || Y >= height) return;
    uint8_t* p = Pixel(X, Y);
    p[0] = R;
    p[1] = G;
    p[2] = B;
}

TRgbRaster RasterFromBitmap(const velmo::TBitmap& Bitmap, bool AlphaOverWhite) {
    TRgbRaster out(Bitmap.Width(), Bitmap.Height());
    const auto format = Bitmap.PixelFormat();
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* row = Bitmap.ScanLine(y);
        for (int x = 0; x < out.width; ++x) {
            uint8_t* d = out.Pixel(x, y);
            if (format == velmo::pf24bit || format == velmo::pf32bit) {
                const int n = format == velmo::pf24bit ? 3 : 4;
                const uint8_t* s = row + size_t(x) * n;
                uint8_t r = s[2], g = s[1], b = s[0];
                if (n == 4 && AlphaOverWhite) {
                    const unsigned a = s[3];
                    r = uint8_t((r * a + 255 * (255 - a) + 127) / 255);
                    g = uint8_t((g * a + 255 * (255 - a) + 127) / 255);
                    b = uint8_t((b * a + 255 * (255 - a) + 127) / 255);
                }
                d[0] = r, d[1] = g, d[2] = b;
            } else {
                const velmo::TColor c = Bitmap.GetPixel(x, y);
                d[0] = uint8_t(c & 0xFF), d[1] = uint8_t((c >> 8) & 0xFF),
                d[2] = uint8_t((c >> 16) & 0xFF);
            }
        }
    }
    return out;
}

const char* RenderStatusWord(TRenderStatus S) {
    switch (S) {
        case TRenderStatus::Ok:
            return "ok";
        case TRenderStatus::Crashed:
            return "crashed";
        case TRenderStatus::TimedOut:
            return "timed-out";
        case TRenderStatus::Failed:
            break;
    }
    return "failed";
}

bool RenderStatusFromWord(const std::string& Word, TRenderStatus& Status) {
    for (TRenderStatus S : {TRenderStatus::Ok, TRenderStatus::Failed, TRenderStatus::Crashed,
                            TRenderStatus::TimedOut})
        if (Word == RenderStatusWord(S)) {
            Status = S;
            return true;
        }
    return false;
}

// The referee's pixel loops (the comparison of two rasters and the ink
// masks) visit every pixel of every judged page several times, thousands of
// pages a test run, over buffers they sized themselves from the rasters'
// dimensions: checking each access with the sanitizers made them most of
// the render tests' time. Only these loops go unchecked; the engine whose
// pages they judge, and the readers that make the rasters, keep every check.
// A checked function is not inlined into an unchecked one, so the loops
// call no small helpers (std::max and the like) per pixel.
#define VPL_REFEREE_LOOP __attribute__((no_sanitize("address", "undefined")))

namespace {

uint32_t PngBe32(const unsigned char* P) {
    return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | uint32_t(P[3]);
}

// The renders the tests compare are plain 8-bit RGB PNGs (ours, mutool's
// and pdftoppm's alike), read many times over: those are inflated and
// unfiltered straight into the raster, a row at a time. Anything else, and
// any file that is not a clean example of that form, is left to the
// engine's reader (false), whose result this one equals wherever it
// answers.
bool ReadPlainRgbPng(const fs::path& File, TRgbRaster& Out) {
    // The file's bytes in a buffer of the thread, reused by the next call
    // (see InkMask).
    static thread_local std::string bytes;
    {
        const int fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > (int64_t(1) << 31)) {
            ::close(fd);
            return false;
        }
        bytes.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        ::close(fd);
        if (got != bytes.size()) return false;
    }
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;

    // The chunks: one IHDR first, IDAT data in order, ending at IEND.
    uint32_t width = 0, height = 0;
    std::vector<std::pair<size_t, size_t>> idat;  // offset, length
    bool sawHeader = false, sawEnd = false;
    for (size_t pos = 8; pos + 12 <= size;) {
        const uint32_t length = PngBe32(data + pos);
        if (uint64_t(length) + 12 > size - pos) return false;
        const std::string_view type(reinterpret_cast<const char*>(data + pos + 4), 4);
        const unsigned char* body = data + pos + 8;
        if (!sawHeader) {
            if (type != "IHDR" || length < 13) return false;
            sawHeader = true;
            width = PngBe32(body);
            height = PngBe32(body + 4);
            // 8 bits, RGB, deflate, adaptive filters, no interlacing.
            if (body[8] != 8 || body[9] != 2 || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return false;
        } else if (type == "IHDR" || type == "tRNS") {
            return false;
        } else if (type == "IDAT") {
            idat.emplace_back(pos + 8, length);
        } else if (type == "IEND") {
            sawEnd = true;
            break;
        }
        pos += size_t(length) + 12;
    }
    if (!sawEnd || idat.empty() || width == 0 || height == 0 ||
        uint64_t(width) * height > velmo::TPNGReader::MaxPixels)
        return false;

    const size_t stride = size_t(width) * 3;
    TRgbRaster raster;
    raster.width = int(width);
    raster.height = int(height);
    raster.rgb.resize(stride * height);
    std::vector<uint8_t> row(stride + 1);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    size_t chunk = 0;
    bool ok = true;
    for (uint32_t y = 0; ok && y < height; ++y) {
        z.next_out = row.data();
        z.avail_out = uInt(row.size());
        while (z.avail_out > 0) {
            if (z.avail_in == 0) {
                if (chunk == idat.size()) {
                    ok = false;
                    break;
                }
                z.next_in = const_cast<Bytef*>(data + idat[chunk].first);
                z.avail_in = uInt(idat[chunk].second);
                ++chunk;
                continue;
            }
            const int r = inflate(&z, Z_NO_FLUSH);
            if (r == Z_STREAM_END && z.avail_out > 0) {
                ok = false;
                break;
            }
            if (r != Z_OK && r != Z_STREAM_END) {
                ok = false;
                break;
            }
        }
        if (!ok) break;
        uint8_t* cur = raster.rgb.data() + size_t(y) * stride;
        const uint8_t* prev = y > 0 ? cur - stride : nullptr;
        const uint8_t* in = row.data() + 1;
        switch (row[0]) {
            case 0:
                std::memcpy(cur, in, stride);
                break;
            case 1:
                for (size_t i = 0; i < stride; ++i)
                    cur[i] = uint8_t(in[i] + (i >= 3 ? cur[i - 3] : 0));
                break;
            case 2:
                for (size_t i = 0; i < stride; ++i) cur[i] = uint8_t(in[i] + (prev ? prev[i] : 0));
                break;
            case 3:
                for (size_t i = 0; i < stride; ++i) {
                    const unsigned left = i >= 3 ? cur[i - 3] : 0;
                    const unsigned up = prev ? prev[i] : 0;
                    cur[i] = uint8_t(in[i] + ((left + up) >> 1));
                }
                break;
            case 4:
                for (size_t i = 0; i < stride; ++i) {
                    const int a = i >= 3 ? cur[i - 3] : 0;
                    const int b = prev ? prev[i] : 0;
                    const int c = i >= 3 && prev ? prev[i - 3] : 0;
                    const int p = a + b - c;
                    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    const int pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    cur[i] = uint8_t(in[i] + pred);
                }
                break;
            default:
                ok = false;  // the engine's reader keeps such a row as it is
                break;
        }
    }
    inflateEnd(&z);
    if (!ok) return false;
    Out = std::move(raster);
    return true;
}

}  // namespace

bool ReadPngRaster(const fs::path& File, TRgbRaster& Out, std::string* Error) {
    if (ReadPlainRgbPng(File, Out)) return true;
    return ReadPngRasterThroughEngine(File, Out, Error);
}

bool ReadPngRasterThroughEngine(const fs::path& File, TRgbRaster& Out, std::string* Error) {
    auto fail = [&](const std::string& why) {
        if (Error) *Error = why;
        Out = TRgbRaster();
        return false;
    };
    std::error_code ec;
    if (!fs::is_regular_file(File, ec)) return fail("no file " + File.string());
    try {
        velmo::TPNGReader reader;
        reader.SetDownSampleImage(true);
        reader.SetDownSampleAlpha(true);
        reader.LoadFromFile(velmo::UTF8ToWide(File.string()));
        if (reader.Width() == 0 || reader.Height() == 0)
            return fail("not a readable PNG: " + File.string());
        std::unique_ptr<velmo::TBitmap> bitmap = reader.SaveToBitmap();
        if (!bitmap) return fail("PNG of an unsupported depth: " + File.string());
        Out = RasterFromBitmap(*bitmap, true);
        return true;
    } catch (const std::exception& e) {
        return fail(std::string("PNG read failed: ") + e.what());
    }
}

namespace {

// A name beside Final that no other process or thread uses.
fs::path TempNameBeside(const fs::path& Final) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 gen(std::random_device{}());
    return fs::path(Final.string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter++) + "-" + std::to_string(gen()));
}

bool WriteTextAtomically(const fs::path& Final, const std::string& Text) {
    const fs::path tmp = TempNameBeside(Final);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(Text.data(), std::streamsize(Text.size()));
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(tmp, Final, ec);
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

// An exclusive lock on a file, held until destruction.
class TFileLock {
public:
    explicit TFileLock(const fs::path& File) {
        FFd = ::open(File.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (FFd >= 0)
            while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~TFileLock() {
        if (FFd >= 0) ::close(FFd);  // closing releases the lock
    }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    int FFd = -1;
};

fs::path FailPath(const fs::path& Entry) { return fs::path(Entry.string() + ".fail"); }

// A finished entry: the PNG, or the failure note beside it.
bool LookUp(const fs::path& Entry, TRenderResult& Out) {
    std::error_code ec;
    if (fs::is_regular_file(Entry, ec)) {
        if (ReadPngRaster(Entry, Out.raster, &Out.error)) {
            Out.status = TRenderStatus::Ok;
            Out.error.clear();
            Out.fromCache = true;
            return true;
        }
        fs::remove(Entry, ec);  // unreadable: render it again
        return false;
    }
    const fs::path fail = FailPath(Entry);
    if (fs::is_regular_file(fail, ec)) {
        std::ifstream in(fail, std::ios::binary);
        std::string word;
        std::getline(in, word);
        std::ostringstream rest;
        rest << in.rdbuf();
        if (!RenderStatusFromWord(word, Out.status)) Out.status = TRenderStatus::Failed;
        Out.error = rest.str();
        Out.raster = TRgbRaster();
        Out.fromCache = true;
        return true;
    }
    return false;
}

void StoreFailure(const fs::path& Entry, TRenderStatus Status, const std::string& Reason) {
    WriteTextAtomically(FailPath(Entry), std::string(RenderStatusWord(Status)) + "\n" + Reason);
}

// A peer that ran out of time is not asked again for that page with the same
// or a shorter limit by this build tree: the note lives in the tree's own
// cache folder, not in the peers' shared one, so another tree, or a longer
// limit, tries again. Without it every test that judges a page a peer hangs
// on would wait out the limit again.
fs::path PeerTimeoutNote(const fs::path& Dir, const fs::path& Entry) {
    return Dir / "peer-timeouts" /
           (Entry.parent_path().filename().string() + "-" + Entry.filename().string() +
            ".timeout");
}

bool TimedOutBefore(const fs::path& Note, double Limit) {
    std::ifstream in(Note);
    double noted = 0;
    return in && (in >> noted) && noted >= Limit;
}

void NoteTimeout(const fs::path& Note, double Limit) {
    std::error_code ec;
    fs::create_directories(Note.parent_path(), ec);
    WriteTextAtomically(Note, std::to_string(Limit) + "\n");
}

std::string Shorten(const std::string& S, size_t Max = 400) {
    return S.size() <= Max ? S : S.substr(0, Max) + "...";
}

// False when mutool's progress lines ("page <file> <n>") name pages but not
// the one asked for.
bool MutoolDrewPage(const std::string& Err, int Page) {
    const std::string want = " " + std::to_string(Page);
    bool sawPage = false;
    std::istringstream in(Err);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("page ", 0) != 0) continue;
        sawPage = true;
        // mutool ends the page's line only after drawing it: a warning the
        // page gave on the way follows on the same line.
        for (const char* tail : {"warning: ", "error: "}) {
            const size_t at = line.find(tail);
            if (at != std::string::npos) line.resize(at);
        }
        if (line.size() >= want.size() &&
            line.compare(line.size() - want.size(), want.size(), want) == 0)
            return true;
    }
    return !sawPage;
}

}  // namespace

namespace {

void AppendBe32(std::string& Out, uint32_t V) {
    Out += char(V >> 24), Out += char(V >> 16), Out += char(V >> 8), Out += char(V);
}

void AppendPngChunk(std::string& Out, const char* Type, const std::string& Data) {
    AppendBe32(Out, uint32_t(Data.size()));
    const size_t typeAt = Out.size();
    Out.append(Type, 4);
    Out += Data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(Out.data() + typeAt), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(Data.data()), uInt(Data.size()));
    AppendBe32(Out, uint32_t(crc));
}

}  // namespace

// Every page a render test draws is stored once and read many times, so the
// file is made the cheapest way that reads back exactly: unfiltered rows,
// deflated at zlib's fastest level straight from the raster.
bool WritePngRaster(const fs::path& File, const TRgbRaster& Raster, std::string* Error) {
    auto fail = [&](const std::string& why) {
        if (Error) *Error = why;
        return false;
    };
    if (Raster.Empty() || Raster.rgb.size() != size_t(Raster.width) * size_t(Raster.height) * 3)
        return fail("empty or malformed raster");
    const size_t stride = size_t(Raster.width) * 3;
    std::string data;
    {
        z_stream z{};
        if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return fail("PNG write failed: deflateInit");
        data.resize(deflateBound(&z, uLong((stride + 1) * size_t(Raster.height))));
        z.next_out = reinterpret_cast<Bytef*>(data.data());
        z.avail_out = uInt(data.size());
        static const Bytef kNoFilter = 0;
        bool ok = true;
        for (int y = 0; ok && y < Raster.height; ++y) {
            z.next_in = const_cast<Bytef*>(&kNoFilter);
            z.avail_in = 1;
            ok = deflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_in == 0;
            z.next_in = const_cast<Bytef*>(Raster.Pixel(0, y));
            z.avail_in = uInt(stride);
            ok = ok && deflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_in == 0;
        }
        ok = ok && deflate(&z, Z_FINISH) == Z_STREAM_END;
        data.resize(data.size() - z.avail_out);
        deflateEnd(&z);
        if (!ok) return fail("PNG write failed: deflate");
    }
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    AppendBe32(header, uint32_t(Raster.width));
    AppendBe32(header, uint32_t(Raster.height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlacing
    AppendPngChunk(png, "IHDR", header);
    AppendPngChunk(png, "IDAT", data);
    AppendPngChunk(png, "IEND", "");
    const fs::path tmp = TempNameBeside(File);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(png.data(), std::streamsize(png.size()));
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(tmp, ec);
            return fail("PNG write failed: cannot write " + tmp.string());
        }
    }
    std::error_code ec;
    fs::rename(tmp, File, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return fail("cannot rename into " + File.string());
    }
    return true;
}

TLosslessFigures LosslessFigures(const TRgbRaster& A, const TRgbRaster& B) {
    TLosslessFigures F;
    F.sameSize = A.width == B.width && A.height == B.height && A.width > 0 && A.height > 0;
    if (!F.sameSize) return F;
    double Sum = 0;
    size_t Far = 0;
    const size_t N = size_t(A.width) * size_t(A.height);
    for (size_t I = 0; I < N; ++I) {
        bool IsFar = false;
        for (int C = 0; C < 3; ++C) {
            const int D = std::abs(int(A.rgb[3 * I + C]) - int(B.rgb[3 * I + C]));
            Sum += D;
            IsFar |= D > 32;
        }
        Far += IsFar;
    }
    F.mean = Sum / (3.0 * double(N));
    F.farShare = double(Far) / double(N);
    return F;
}

bool IsLosslessMatch(const TLosslessFigures& F) {
    return F.sameSize && F.mean <= 1 && F.farShare <= 0.001;
}

TRenderComparison CompareRenders(const TRgbRaster& A, const TRgbRaster& B) VPL_REFEREE_LOOP;
TRenderComparison CompareRenders(const TRgbRaster& A, const TRgbRaster& B) {
    TRenderComparison c;
    c.widthDifference = std::abs(A.width - B.width);
    c.heightDifference = std::abs(A.height - B.height);
    const int w = std::min(A.width, B.width);
    const int h = std::min(A.height, B.height);
    if (w <= 0 || h <= 0) {
        c.meanDifference = 255;
        c.farShare = 1;
        return c;
    }
    uint64_t sum = 0;
    uint64_t far = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* a = A.Pixel(0, y);
        const uint8_t* b = B.Pixel(0, y);
        for (int x = 0; x < w; ++x, a += 3, b += 3) {
            int most = 0;
            for (int k = 0; k < 3; ++k) {
                const int d = a[k] > b[k] ? a[k] - b[k] : b[k] - a[k];
                sum += unsigned(d);
                if (d > most) most = d;
            }
            if (most > kRenderFarChannelDifference) ++far;
        }
    }
    const uint64_t pixels = uint64_t(w) * uint64_t(h);
    c.meanDifference = double(sum) / double(pixels * 3);
    c.farShare = double(far) / double(pixels);
    // Whole numbers decide, so a figure exactly at its limit passes.
    c.similar = c.widthDifference <= kRenderMaxSizeDifference &&
                c.heightDifference <= kRenderMaxSizeDifference &&
                sum <= uint64_t(kRenderMaxMeanDifference) * pixels * 3 &&
                far * 100 <= uint64_t(kRenderMaxFarPercent) * pixels;
    return c;
}

namespace {

// The ink of a raster: 1 where a pixel is darker than kInkLuminance, then
// grown by Radius pixels in each direction (a square of 2 Radius + 1), by
// running counts along the rows and then the columns. The mask lives in a
// buffer of the thread that the next call reuses: every judged page takes
// five masks, and a fresh buffer of a page's size is fresh memory the
// sanitizer's allocator maps and faults in anew each time.
const std::vector<uint8_t>& InkMask(const TRgbRaster& R, int Radius) VPL_REFEREE_LOOP;
const std::vector<uint8_t>& InkMask(const TRgbRaster& R, int Radius) {
    static thread_local std::vector<uint8_t> mask, rows;
    const int w = R.width, h = R.height;
    mask.resize(size_t(w) * size_t(h));
    uint8_t* const m = mask.data();
    const uint8_t* const rgb = R.rgb.data();
    for (size_t i = 0, n = mask.size(); i < n; ++i) {
        const uint8_t* p = rgb + i * 3;
        m[i] = 299 * p[0] + 587 * p[1] + 114 * p[2] < kInkLuminance * 1000;
    }
    if (Radius <= 0 || mask.empty()) return mask;
    // The rows grow first: a pixel is set when a set pixel lies within
    // Radius of it along its row (a running count over the window).
    std::vector<uint8_t> line(static_cast<size_t>(w));
    uint8_t* const l = line.data();
    for (int y = 0; y < h; ++y) {
        uint8_t* row = m + size_t(y) * size_t(w);
        std::memcpy(l, row, size_t(w));
        int inWindow = 0;  // set pixels in [x - Radius, x + Radius]
        for (int x = 0; x < std::min(Radius, w); ++x) inWindow += l[x];
        for (int x = 0; x < w; ++x) {
            if (x + Radius < w) inWindow += l[x + Radius];
            if (x - Radius - 1 >= 0) inWindow -= l[x - Radius - 1];
            row[x] = inWindow > 0;
        }
    }
    // The columns grow a row at a time, with a running count per column:
    // walking each column down would touch a new cache line per pixel.
    rows.assign(mask.begin(), mask.end());
    const uint8_t* const grown = rows.data();
    std::vector<int> counts(size_t(w), 0);
    int* const c = counts.data();
    for (int y = 0; y < std::min(Radius, h); ++y) {
        const uint8_t* r = grown + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) c[x] += r[x];
    }
    for (int y = 0; y < h; ++y) {
        if (y + Radius < h) {
            const uint8_t* r = grown + size_t(y + Radius) * size_t(w);
            for (int x = 0; x < w; ++x) c[x] += r[x];
        }
        if (y - Radius - 1 >= 0) {
            const uint8_t* r = grown + size_t(y - Radius - 1) * size_t(w);
            for (int x = 0; x < w; ++x) c[x] -= r[x];
        }
        uint8_t* row = m + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) row[x] = c[x] > 0;
    }
    return mask;
}

// For each pixel index along one side of the grid's raster, its region.
std::vector<int> GridIndex(int Length) {
    std::vector<int> index(size_t(std::max(Length, 0)));
    for (int i = 0; i < Length; ++i) index[size_t(i)] = int(int64_t(i) * kInkGrid / Length);
    return index;
}

// Ink pixels of Mask (Width x Height) per region of the grid, over the
// pixels the grid covers.
std::vector<uint64_t> InkPerRegion(const std::vector<uint8_t>& Mask, int Width, int Height,
                                   const std::vector<int>& Columns,
                                   const std::vector<int>& Rows) VPL_REFEREE_LOOP;
std::vector<uint64_t> InkPerRegion(const std::vector<uint8_t>& Mask, int Width, int Height,
                                   const std::vector<int>& Columns, const std::vector<int>& Rows) {
    std::vector<uint64_t> counts(size_t(kInkGrid) * kInkGrid);
    const int w = std::min(Width, int(Columns.size()));
    const int h = std::min(Height, int(Rows.size()));
    const int* const columns = Columns.data();
    const int* const rows = Rows.data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* m = Mask.data() + size_t(y) * size_t(Width);
        uint64_t* row = counts.data() + size_t(rows[y]) * kInkGrid;
        for (int x = 0; x < w; ++x) row[columns[x]] += m[x];
    }
    return counts;
}

}  // namespace

TInkShortfall FindMissingInk(const TRgbRaster& Ours,
                             const std::vector<const TRgbRaster*>& References) {
    TInkShortfall s;
    if (References.empty() || References.front()->Empty()) return s;
    const TRgbRaster& grid = *References.front();
    const std::vector<int> columns = GridIndex(grid.width);
    const std::vector<int> rows = GridIndex(grid.height);
    std::vector<uint64_t> columnWidth(kInkGrid), rowHeight(kInkGrid);
    for (int c : columns) ++columnWidth[size_t(c)];
    for (int r : rows) ++rowHeight[size_t(r)];

    // Least inked pixels of a region among the references; a region counts
    // only when every reference inks it.
    std::vector<uint64_t> least(size_t(kInkGrid) * kInkGrid, UINT64_MAX);
    for (const TRgbRaster* ref : References) {
        const std::vector<uint64_t> ink =
            InkPerRegion(InkMask(*ref, kInkReferenceDilation), ref->width, ref->height, columns,
                         rows);
        for (size_t i = 0; i < least.size(); ++i) least[i] = std::min(least[i], ink[i]);
    }
    const std::vector<uint64_t> ours =
        InkPerRegion(InkMask(Ours, kInkOursDilation), Ours.width, Ours.height, columns, rows);
    double firstShare = 0;
    for (int r = 0; r < kInkGrid; ++r)
        for (int c = 0; c < kInkGrid; ++c) {
            const size_t i = size_t(r) * kInkGrid + size_t(c);
            const uint64_t area = columnWidth[size_t(c)] * rowHeight[size_t(r)];
            if (area == 0 || ours[i] != 0 || least[i] * 1000 <= uint64_t(kInkMinPermille) * area)
                continue;
            if (s.regions++ == 0) {
                s.column = c, s.row = r;
                firstShare = double(least[i]) / double(area);
            }
        }
    if (s.regions == 0) return s;
    s.lacking = true;
    s.referenceShare = firstShare;
    s.x = int(std::find(columns.begin(), columns.end(), s.column) - columns.begin());
    s.y = int(std::find(rows.begin(), rows.end(), s.row) - rows.begin());
    s.width = int(columnWidth[size_t(s.column)]);
    s.height = int(rowHeight[size_t(s.row)]);
    return s;
}

std::string DescribeInkShortfall(const TInkShortfall& S) {
    if (!S.lacking) return "no region lacks ink";
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "no ink in region (%d, %d) of %dx%d at x %d-%d, y %d-%d where the peers ink "
                  "%.1f %%; %d region%s lack ink",
                  S.column, S.row, kInkGrid, kInkGrid, S.x, S.x + S.width - 1, S.y,
                  S.y + S.height - 1, S.referenceShare * 100, S.regions,
                  S.regions == 1 ? "" : "s");
    return buf;
}

TRenderComparison CompareWithPeer(const TRgbRaster& Ours, const TRgbRaster& Peer) {
    TRenderComparison c = CompareRenders(Ours, Peer);
    c.ink = FindMissingInk(Ours, {&Peer});
    if (c.ink.lacking) c.similar = false;
    return c;
}

std::string DescribeComparison(const TRenderComparison& C) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s (size difference %d x %d, mean %.2f, far %.2f %%)",
                  C.similar ? "similar" : "differs", C.widthDifference, C.heightDifference,
                  C.meanDifference, C.farShare * 100);
    std::string out = buf;
    if (C.ink.lacking) out += ", " + DescribeInkShortfall(C.ink);
    return out;
}

const char* PeerName(TRenderPeer Peer) {
    return Peer == TRenderPeer::Mutool ? "mutool" : "pdftoppm";
}

std::string EngineBuildId() {
    if (const char* env = std::getenv("VPL_RENDER_BUILD_ID"); env && *env) return env;
    std::string stamps;
#ifdef VPL_ENGINE_LIBS_FILE
    {
        std::ifstream in(VPL_ENGINE_LIBS_FILE);
        std::string line;
        while (std::getline(in, line))
            if (!line.empty()) stamps += FileStamp(line) + "\n";
    }
#endif
    if (stamps.empty()) stamps = FileStamp(fs::read_symlink("/proc/self/exe"));
    return Sha256Hex(stamps).substr(0, 16);
}

fs::path TRenderCache::DefaultDir() {
    if (const char* env = std::getenv("VPL_RENDER_CACHE"); env && *env) return env;
#ifdef VPL_RENDER_CACHE_DIR
    return VPL_RENDER_CACHE_DIR;
#endif
    return fs::temp_directory_path() / ("vpl-render-cache-" + std::to_string(::getuid()));
}

fs::path TRenderCache::DefaultPeerDir() {
    if (const char* env = std::getenv("VPL_PEER_CACHE"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return fs::path(xdg) / "velmo-tests" / "peer-renders";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".cache" / "velmo-tests" / "peer-renders";
    return DefaultDir();
}

std::string PeerVersionTag(TRenderPeer Peer) {
    static std::mutex Lock;
    static std::map<TRenderPeer, std::string> Tags;
    std::lock_guard<std::mutex> G(Lock);
    if (auto It = Tags.find(Peer); It != Tags.end()) return It->second;
    const CommandResult Run = RunCommand({PeerName(Peer), "-v"}, 20);
    std::string Text = Run.out + Run.err;
    Text = Text.substr(0, Text.find('\n'));
    std::string Tag;
    // "pdftoppm version 22.12.0" gives "22.12.0".
    for (char C : Text)
        if (std::isdigit(static_cast<unsigned char>(C)) || (C == '.' && !Tag.empty())) Tag += C;
    if (Tag.size() > 40) Tag = Sha256Hex(Tag).substr(0, 16);
    return Tags[Peer] = Tag;
}

TRenderCache::TRenderCache() : TRenderCache(DefaultDir()) {
    FPeerDir = DefaultPeerDir();
    std::error_code ec;
    fs::create_directories(FPeerDir, ec);
    if (ec) FPeerDir = FDir;
}

TRenderCache::TRenderCache(fs::path Dir, std::string BuildId)
    : FDir(std::move(Dir)), FPeerDir(FDir), FBuildId(std::move(BuildId)) {
    FRunner = [](const std::vector<std::string>& argv, double timeout) {
        return RunCommand(argv, timeout);
    };
    std::error_code ec;
    fs::create_directories(FDir, ec);
}

std::string TRenderCache::FileDigest(const fs::path& File) { return FileContentDigest(File); }

fs::path TRenderCache::EntryPath(const std::string& Folder, const fs::path& File, int Page,
                                 int DPI) {
    const std::string digest = FileDigest(File);
    if (digest.empty()) return {};
    std::error_code ec;
    fs::create_directories(FDir / Folder, ec);
    return FDir / Folder /
           (digest + "-p" + std::to_string(Page) + "-r" + std::to_string(DPI) + ".png");
}

fs::path TRenderCache::PeerEntryPath(TRenderPeer Which, const fs::path& File, int Page,
                                     int DPI) {
    if (FPeerDir == FDir) return EntryPath(PeerName(Which), File, Page, DPI);
    const std::string digest = FileDigest(File);
    if (digest.empty()) return {};
    const fs::path Folder = FPeerDir / (std::string(PeerName(Which)) + "-" + PeerVersionTag(Which));
    std::error_code ec;
    fs::create_directories(Folder, ec);
    return Folder / (digest + "-p" + std::to_string(Page) + "-r" + std::to_string(DPI) + ".png");
}

void TRenderCache::PruneOtherBuilds() {
    // Rasters of earlier engine builds are never read again.
    std::lock_guard<std::mutex> lock(FLock);
    if (FPruned) return;
    FPruned = true;
    const std::string mine = "ours-" + FBuildId;
    std::error_code ec;
    if (fs::exists(FDir / mine, ec)) return;  // pruned by whoever made it
    for (auto it = fs::directory_iterator(FDir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("ours-", 0) == 0 && name != mine) {
            std::error_code rm;
            fs::remove_all(it->path(), rm);
        }
    }
}

TRenderResult TRenderCache::Peer(TRenderPeer Which, const fs::path& File, int Page, int DPI) {
    TRenderResult result;
    const fs::path entry = PeerEntryPath(Which, File, Page, DPI);
    if (entry.empty()) {
        result.error = "cannot read " + File.string();
        return result;
    }
    TFileLock lock(entry.string() + ".lock");
    if (LookUp(entry, result)) return result;
    const fs::path timeoutNote = PeerTimeoutNote(FDir, entry);
    if (TimedOutBefore(timeoutNote, FPeerTimeout)) {
        result.status = TRenderStatus::TimedOut;
        result.error = std::string(PeerName(Which)) + " timed out";
        result.fromCache = true;
        return result;
    }

    const fs::path tmp = TempNameBeside(entry);
    fs::path produced;
    std::vector<std::string> argv;
    if (Which == TRenderPeer::Mutool) {
        produced = tmp.string() + ".png";
        argv = {"mutool",      "draw",
                "-r",          std::to_string(DPI),
                "-F",          "png",
                "-o",          produced.string(),
                File.string(), std::to_string(Page)};
    } else {
        produced = tmp.string() + ".png";  // -singlefile adds the extension
        argv = {"pdftoppm",           "-r", std::to_string(DPI),  "-png",        "-f",
                std::to_string(Page), "-l", std::to_string(Page), "-singlefile", File.string(),
                tmp.string()};
    }
    const CommandResult run = FRunner(argv, FPeerTimeout);
    std::error_code ec;
    if (run.timedOut) {
        fs::remove(produced, ec);
        NoteTimeout(timeoutNote, FPeerTimeout);
        result.status = TRenderStatus::TimedOut;
        result.error = std::string(PeerName(Which)) + " timed out";
        return result;
    }
    // mutool draws the last page for a page number beyond it; it names the
    // page it drew on standard error.
    if (Which == TRenderPeer::Mutool && !MutoolDrewPage(run.err, Page)) {
        fs::remove(produced, ec);
        result.status = TRenderStatus::Failed;
        result.error = "mutool: no page " + std::to_string(Page);
        StoreFailure(entry, result.status, result.error);
        return result;
    }
    // A readable image counts even when the tool also reported errors: the
    // peers draw what they can of a damaged page.
    std::string readError;
    if (ReadPngRaster(produced, result.raster, &readError)) {
        fs::rename(produced, entry, ec);
        if (ec) fs::remove(produced, ec);
        result.status = TRenderStatus::Ok;
        return result;
    }
    fs::remove(produced, ec);
    result.status = TRenderStatus::Failed;
    result.error = std::string(PeerName(Which)) + " exit " + std::to_string(run.exitCode) + ": " +
                   Shorten(run.err.empty() ? readError : run.err);
    StoreFailure(entry, result.status, result.error);
    return result;
}

void TRenderCache::PrefetchPeers(const std::vector<TPageRef>& Pages, int DPI, int Threads) {
    std::map<std::string, std::pair<fs::path, std::set<int>>> byFile;
    for (const TPageRef& p : Pages) {
        auto& slot = byFile[p.file.string()];
        slot.first = p.file;
        slot.second.insert(p.page);
    }
    struct TJob {
        TRenderPeer peer;
        fs::path file;
        std::vector<int> pages;
    };
    std::vector<TJob> jobs;
    for (const auto& [name, slot] : byFile)
        for (TRenderPeer peer : {TRenderPeer::Mutool, TRenderPeer::Pdftoppm})
            jobs.push_back({peer, slot.first, {slot.second.begin(), slot.second.end()}});

    auto runJob = [&](const TJob& job) {
        // Locks in page order, as every process takes them one at a time.
        std::vector<std::unique_ptr<TFileLock>> locks;
        std::vector<std::pair<int, fs::path>> missing;  // page, entry
        for (int page : job.pages) {
            const fs::path entry = PeerEntryPath(job.peer, job.file, page, DPI);
            if (entry.empty()) return;
            std::error_code ec;
            if (fs::exists(entry, ec) || fs::exists(FailPath(entry), ec)) continue;
            locks.push_back(std::make_unique<TFileLock>(entry.string() + ".lock"));
            if (fs::exists(entry, ec) || fs::exists(FailPath(entry), ec)) continue;
            if (TimedOutBefore(PeerTimeoutNote(FDir, entry), FPeerTimeout)) continue;
            missing.push_back({page, entry});
        }
        if (missing.empty()) return;
        const fs::path dir = TempNameBeside(missing.front().second);
        std::error_code ec;
        if (!fs::create_directory(dir, ec)) return;
        std::vector<std::string> argv;
        const int first = missing.front().first, last = missing.back().first;
        if (job.peer == TRenderPeer::Mutool) {
            std::string list;
            for (const auto& m : missing)
                list += (list.empty() ? "" : ",") + std::to_string(m.first);
            argv = {"mutool",
                    "draw",
                    "-r",
                    std::to_string(DPI),
                    "-F",
                    "png",
                    "-o",
                    (dir / "p%d.png").string(),
                    job.file.string(),
                    list};
        } else {
            argv = {"pdftoppm",
                    "-r",
                    std::to_string(DPI),
                    "-png",
                    "-f",
                    std::to_string(first),
                    "-l",
                    std::to_string(last),
                    job.file.string(),
                    (dir / "p").string()};
        }
        const CommandResult run = FRunner(argv, FPeerTimeout * double(missing.size()));
        // A run of one page that timed out is that page's time-out; of
        // several, Peer finds out which page it was.
        if (run.timedOut && missing.size() == 1)
            NoteTimeout(PeerTimeoutNote(FDir, missing.front().second), FPeerTimeout);
        if (!run.timedOut) {
            // pdftoppm pads the page number to the width of the page count.
            std::map<int, fs::path> produced;
            for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
                 it.increment(ec)) {
                std::string name = it->path().filename().string();
                if (name.size() < 6 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
                const size_t digits = name.find_first_of("0123456789");
                if (digits == std::string::npos) continue;
                produced[std::atoi(name.c_str() + digits)] = it->path();
            }
            for (const auto& [page, entry] : missing) {
                auto it = produced.find(page);
                if (it == produced.end()) continue;
                if (job.peer == TRenderPeer::Mutool && !MutoolDrewPage(run.err, page)) continue;
                TRgbRaster raster;
                if (!ReadPngRaster(it->second, raster)) continue;
                std::error_code rn;
                fs::rename(it->second, entry, rn);
            }
        }
        fs::remove_all(dir, ec);
    };

    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next++) < jobs.size();) runJob(jobs[i]);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < std::max(Threads, 1); ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
}

TRenderResult TRenderCache::Ours(const fs::path& File, int Page, int DPI,
                                 const TPageRenderFn& Render) {
    TRenderResult result;
    if (!Render) {
        result.error = "no page renderer installed";
        return result;
    }
    PruneOtherBuilds();
    const fs::path entry = EntryPath("ours-" + FBuildId, File, Page, DPI);
    if (entry.empty()) {
        result.error = "cannot read " + File.string();
        return result;
    }
    TFileLock lock(entry.string() + ".lock");
    if (LookUp(entry, result)) return result;

    // Exit status of the child when the cache could not be written: that is
    // not the engine's failure and is not kept.
    constexpr int kStoreFailed = 4;
    // Rendered in this process, the raster stored is kept as the result
    // instead of being read back from the file just written.
    TRgbRaster* keep = nullptr;
    auto renderAndStore = [&](std::string& report) {
        TRgbRaster raster;
        std::string error;
        if (!Render(File, Page, DPI, raster, error)) {
            report = error.empty() ? "render failed" : error;
            return 2;
        }
        if (raster.Empty()) {
            report = "render gave an empty raster";
            return 2;
        }
        if (!WritePngRaster(entry, raster, &error)) {
            report = "cannot store the raster: " + error;
            return kStoreFailed;
        }
        if (keep) *keep = std::move(raster);
        return 0;
    };

    if (FOursTimeout > 0) {
        const ChildResult child = RunIsolated(renderAndStore, FOursTimeout);
        switch (child.outcome) {
            case ChildOutcome::Ok:
                if (ReadPngRaster(entry, result.raster, &result.error)) {
                    result.status = TRenderStatus::Ok;
                    return result;
                }
                result.status = TRenderStatus::Failed;
                return result;
            case ChildOutcome::Failed:
                result.status = TRenderStatus::Failed;
                result.error = child.report;
                if (child.exitCode == kStoreFailed) return result;
                break;
            case ChildOutcome::Crashed:
                result.status = TRenderStatus::Crashed;
                result.error = "crashed (exit " + std::to_string(child.exitCode) + ")" +
                               (child.report.empty() ? "" : ": " + child.report);
                break;
            case ChildOutcome::TimedOut:
                result.status = TRenderStatus::TimedOut;
                result.error = "timed out after " + std::to_string(int(FOursTimeout)) + " s";
                break;
        }
        StoreFailure(entry, result.status, result.error);
        return result;
    }

    std::string report;
    int code = 2;
    keep = &result.raster;
    try {
        code = renderAndStore(report);
    } catch (const std::exception& e) {
        report = std::string("exception escaped: ") + e.what();
    }
    if (code == 0) {
        result.status = TRenderStatus::Ok;
        return result;
    }
    result.raster = TRgbRaster();
    result.status = TRenderStatus::Failed;
    result.error = report;
    if (code != kStoreFailed) StoreFailure(entry, result.status, result.error);
    return result;
}

TReferenceRate ReferenceRate(TRenderCache& Cache, const std::vector<TPageRef>& Pages, int DPI) {
    TReferenceRate rate;
    for (const TPageRef& p : Pages) {
        ++rate.pages;
        const TRenderResult m = Cache.Peer(TRenderPeer::Mutool, p.file, p.page, DPI);
        if (!m.Ok()) continue;
        const TRenderResult t = Cache.Peer(TRenderPeer::Pdftoppm, p.file, p.page, DPI);
        if (!t.Ok()) continue;
        ++rate.compared;
        // pdftoppm is judged by the rule ours is, with mutool as its peer.
        if (CompareWithPeer(t.raster, m.raster).similar) ++rate.similar;
    }
    return rate;
}

TPeerVerdict JudgeAgainstPeers(const TRgbRaster& Ours, const TRenderResult& Mutool,
                               const TRenderResult& Pdftoppm) {
    TPeerVerdict v;
    v.haveMutool = Mutool.Ok();
    v.havePdftoppm = Pdftoppm.Ok();
    if (v.haveMutool) v.vsMutool = CompareRenders(Ours, Mutool.raster);
    if (v.havePdftoppm) v.vsPdftoppm = CompareRenders(Ours, Pdftoppm.raster);
    // Ink one peer alone puts down may be that peer's own fault (a peer
    // that draws a hidden layer, a substitute glyph for an unknown one), so
    // with both peers a region needs both; with one, its ink decides.
    std::vector<const TRgbRaster*> references;
    if (v.haveMutool) references.push_back(&Mutool.raster);
    if (v.havePdftoppm) references.push_back(&Pdftoppm.raster);
    const TInkShortfall ink = FindMissingInk(Ours, references);
    if (ink.lacking) {
        for (TRenderComparison* c : {&v.vsMutool, &v.vsPdftoppm}) {
            c->ink = ink;
            c->similar = false;
        }
    }
    v.agrees = (v.haveMutool && v.vsMutool.similar) || (v.havePdftoppm && v.vsPdftoppm.similar);
    return v;
}

void ExpectPageAgreesWithPeers(TRenderCache& Cache, const std::filesystem::path& File, int Dpi,
                               const std::string& Label) {
    namespace fs = std::filesystem;
    SCOPED_TRACE(Label + " at " + std::to_string(Dpi) + " DPI");
    const TRenderResult mutool = Cache.Peer(TRenderPeer::Mutool, File, 1, Dpi);
    const TRenderResult pdftoppm =
        Cache.Peer(TRenderPeer::Pdftoppm, File, 1, Dpi);
    ASSERT_TRUE(mutool.Ok() || pdftoppm.Ok())
        << "no peer drew the page: " << mutool.error << " / " << pdftoppm.error;
    TRgbRaster ours;
    std::string error;
    ASSERT_TRUE(RenderFilePageToPng(File, 1, Dpi, ours, error)) << error;
    EXPECT_EQ(error, "");
    const TPeerVerdict v = JudgeAgainstPeers(ours, mutool, pdftoppm);
    EXPECT_TRUE(v.agrees) << "mutool: "
                          << (v.haveMutool ? DescribeComparison(v.vsMutool)
                                           : mutool.error)
                          << "; pdftoppm: "
                          << (v.havePdftoppm ? DescribeComparison(v.vsPdftoppm)
                                             : pdftoppm.error);
    if (!v.agrees && std::getenv("VPL_KEEP_RENDERS")) {
        const fs::path keep = fs::path(std::getenv("VPL_KEEP_RENDERS"));
        WritePngRaster(keep / (Label + "-" + std::to_string(Dpi) + "-ours.png"), ours);
        if (mutool.Ok())
            WritePngRaster(keep / (Label + "-" + std::to_string(Dpi) + "-mutool.png"),
                                    mutool.raster);
    }
}

}  // namespace vpltest
