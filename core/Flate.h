// zlib layer of the engine: compression and inflation of byte strings, a
// stored-block writer, and the undoing of PNG and TIFF predictors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velmo {

// Upper bound for the output of any decoder of stream data. A small hostile
// stream must not be able to claim more memory than this; decoding stops
// there and keeps what it produced.
inline constexpr std::size_t kMaxDecodedSize = std::size_t(1) << 30;

// Predictor parameters of the Flate and LZW decoders. Every field starts from
// zero or empty; the filter chain fills the four integers.
struct TPDFFlateParms {
    int Predictor = 0;
    int Colors = 0;
    int BitsPerComponent = 0;
    int Columns = 0;
    bool ExpandedTo8Bit = false;
    std::string ColorSpace;
};

// Compression level for table index 0..3: stored, fastest, default, best.
int FlateLevelFromIndex(int index);

// zlib stream of `data` at the default level; empty for empty input or on error.
std::string FlateCompress(std::string_view data);
// The same at the level of table index `level` (0 to 3); empty on error.
std::string FlateCompressLevel(std::string_view data, int level);
// FlateCompress of pieces handed in turn: the same stream as for the pieces
// joined, without the joined copy (a page's rows are turned into PNG
// samples a band at a time).
class TFlateWriter {
public:
    TFlateWriter();
    ~TFlateWriter();
    TFlateWriter(const TFlateWriter&) = delete;
    TFlateWriter& operator=(const TFlateWriter&) = delete;
    void Add(std::string_view piece);
    // Rows copies of a row made of the byte Lead and then Pixels copies of
    // the PixelBytes (1 to 4) bytes at Pixel: the same data as Add of those
    // bytes, written as matches of the pixel before without running the
    // compressor over them (a page's blank rows, in a few bytes each).
    void AddRepeatedRows(std::uint8_t Lead, const std::uint8_t* Pixel, int PixelBytes,
                         std::uint64_t Pixels, std::uint64_t Rows);
    // The stream: empty when nothing was added or zlib failed.
    std::string Finish();
    // The same stream where the writer made it, valid while the writer
    // lives: no copy of it.
    std::string_view FinishInPlace();

private:
    struct TState;
    std::unique_ptr<TState> F;
};
// Inflates a zlib stream. A damaged or truncated stream gives its readable
// beginning; a stream that cannot be started gives the empty string.
// `sizeHint`, when the caller knows how much should come out, sizes the
// buffer at once (within what the input can inflate to) instead of growing
// it by doubling; the result is the same.
std::string FlateDecompress(std::string_view data, std::size_t sizeHint = 0);
// A zlib stream of stored blocks, written without compressing.
std::string FlateCompressStored(std::string_view data);
// FlateDecompress, then the predictor of `parms` undone. Parameters that
// describe no valid row layout give the empty string.
std::string FlateDecompressWithPredictor(std::string_view data, const TPDFFlateParms& parms,
                                         std::size_t sizeHint = 0);
// FlateDecompress, or FlateDecompressWithPredictor when `parms` is given,
// read piece by piece: the same bytes in the same order, without the whole
// output ever being held (the rows of a large image are unpacked as they
// come, with a row or two of them in memory). The data must outlive the
// reader.
class TFlateReader {
public:
    explicit TFlateReader(std::string_view data, const TPDFFlateParms* parms = nullptr);
    ~TFlateReader();
    TFlateReader(const TFlateReader&) = delete;
    TFlateReader& operator=(const TFlateReader&) = delete;
    // Up to `count` bytes into `buffer`; fewer only where the output ends.
    std::size_t Read(void* buffer, std::size_t count);

private:
    struct TState;
    std::unique_ptr<TState> F;
};
// The PNG Paeth predictor.
std::uint8_t PaethPredictor(std::uint8_t left, std::uint8_t above, std::uint8_t upperLeft);

// Undoes a PNG (10 and above) or TIFF (2) predictor over decoded rows.
// Predictor values below 2 return the data unchanged; 3 to 9 pass the rows
// through. With `padLastRow` a short last row is completed with zero bytes,
// otherwise the bytes after the last whole row stay as they are (TIFF only;
// a PNG row always carries its tag). Returns false, leaving `out` empty, for
// parameters that give no valid row layout (non-positive or oversized
// columns, colours or component size).
bool UndoPredictor(std::string_view data, int predictor, int colors, int bitsPerComponent,
                   int columns, bool padLastRow, std::string& out);

}  // namespace velmo
