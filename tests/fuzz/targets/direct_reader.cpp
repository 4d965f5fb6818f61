// A file opened in place from memory, and again through a source that is
// not in memory (so the cross-reference data is read in blocks): both agree
// on the result and the table. Then every object (up to a bound) through the
// cache and through a scratch structure freed every so often, its source
// and stream test, the decoded data of streams, the information and
// encryption status with the empty password, and the trailer prepared for
// writing.
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

// More objects show nothing the first ones do not.
constexpr int32_t kMaxObjects = 3000;

// The bytes through positioned reads, as a file would give them.
class TBlockSource : public TPDFByteSource {
public:
    explicit TBlockSource(std::string_view Data) : FData(Data) {}
    int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
    void ReadAt(int64_t Pos, int64_t Count, std::string& Out) const override {
        TPDFMemorySource(FData).ReadAt(Pos, Count, Out);
    }

private:
    std::string_view FData;
};

void DirectReader(std::string_view Data) {
    // The block-read reader first, gone before the other is made: a table
    // may take a few hundred megabytes.
    TSmartPDFErrorCode code;
    int32_t count;
    std::vector<std::string> sources;
    {
        TBlockSource blocks(Data);
        TSmartPDFReader other(blocks);
        code = other.ErrorCode();
        count = other.ObjectCount();
        if (code == ecNone)
            for (int32_t n = 0; n <= count && n < 64; ++n) sources.push_back(other.GetObjectSource(n));
    }
    TPDFMemorySource memory(Data);
    TSmartPDFReader reader(memory);
    if (code != reader.ErrorCode() || count != reader.ObjectCount()) std::abort();
    if (reader.ErrorCode() != ecNone) return;
    for (size_t n = 0; n < sources.size(); ++n)
        if (reader.GetObjectSource(static_cast<int32_t>(n)) != sources[n]) std::abort();

    TSmartPDFInfo info(reader, u"");
    info.GetBasic();
    info.GetInfoValue("Title");
    info.GetMetadata();
    info.GetUsageRightsName();
    std::vector<std::string> names;
    info.GetBlankSignatureNames(names);
    for (int item = 0; item <= 13; ++item) info.SecurityInfo(item);

    auto scratch = std::make_unique<TPDFStructure>();
    for (int32_t n = 0; n <= reader.ObjectCount() && n < kMaxObjects; ++n) {
        reader.GetCachedObject(n);
        const std::string source = reader.GetObjectSource(n);
        int64_t start = 0, len = 0;
        if (reader.IsStream(source, start, len) &&
            (start < 1 || len < 0 || start - 1 > static_cast<int64_t>(source.size())))
            std::abort();
        if (auto* s = ObjAs<TPDFStream>(reader.GetObject(n, scratch.get()))) {
            info.DecryptObject(s, n, reader.GetGenNum(n));
            s->GetDecodedStream();
        }
        if (n % 64 == 63) scratch = std::make_unique<TPDFStructure>();
    }
    reader.FixTrailer();
    if (reader.TrailerDict()) reader.TrailerDict()->Output();
}

}  // namespace

VPL_FUZZ_TARGET(direct_reader, DirectReader);

}  // namespace velmo::fuzz
