// A file opened in place from memory, and again through a source that is
// not in memory (so the cross-reference data is read in blocks): both agree
// on the result and the table. Then every object (up to a bound) through the
// cache and through a scratch structure freed every so often, its source
// and stream test, the decoded data of streams, the information and
// encryption status with the empty password, the document over the reader
// (every page found in order and at random, page sizes, information read
// and changed), the trailer prepared for writing and the changed objects
// written as an update into memory.
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Objects.h"
#include "core/Structure.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "direct/SmartWriter.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

// More objects show nothing the first ones do not.
constexpr int32_t kMaxObjectsWalked = 3000;
// Pages looked for: each one can cost a walk of the tree.
constexpr int32_t kMaxPages = 300;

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
    for (int32_t n = 0; n <= reader.ObjectCount() && n < kMaxObjectsWalked; ++n) {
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

    TSmartPDFDocument doc(reader, nullptr);
    doc.SetSmartInfo(&info);
    // Opening for changes repairs the tree; what it leaves holds the pages
    // it counted, so a second repair finds the same.
    const int32_t repaired = doc.RepairPageTree();
    if (doc.RepairPageTree() != repaired) std::abort();
    const int32_t pages = doc.PageCount();
    for (int32_t p = 1; p <= pages && p <= kMaxPages; ++p) {
        TPDFIndRef* ref = doc.FindPage(p);
        if (ref && ref != doc.LastPageRef) std::abort();
        doc.GetPageWidth(ref);
        doc.GetPageHeight(ref);
        doc.GetPageRotation(ref);
        doc.IsPage(ref);
        doc.GetPageInheritedValue(ref, "Resources");
        if (TPDFDictionary* d = doc.GetRefDict(ref)) doc.GetInheritedValue(d, "CropBox");
        if (p <= 8) doc.GetPageContents(ref, nullptr);
    }
    for (int32_t p : {pages, pages / 2, 1, pages + 1}) doc.LocatePage(p);
    TPDFPageInfoList sizes;
    doc.GetPageInfo(sizes);
    if (static_cast<int64_t>(sizes.size()) > doc.ObjectCount() + 1) std::abort();
    doc.GetInformation("Title");
    doc.SetInformation("Title", u"fuzz");
    doc.SetPageLayout(plTwoPageLeft);
    doc.PageKids();
    if (TPDFStructure* s = doc.ReaderStructure()) doc.AddNewObject(s->NewDictionary());
    doc.GetObject(1, scratch.get());
    // Page edits over whatever tree the input holds, written below.
    if (pages > 1) doc.MovePage(doc.FindPage(1), doc.FindPage(pages), false);
    doc.NewPage();
    doc.HidePage(doc.FindPage(1));
    doc.FixPages();

    reader.FixTrailer();
    if (reader.TrailerDict()) reader.TrailerDict()->Output();
    TMemoryStream update;
    TSmartPDFWriter writer(update);
    if (TPDFDictionary* t = doc.WriteNewObjects(writer)) {
        if (reader.HasXRefStream())
            writer.AddXRefStream(t, static_cast<int64_t>(Data.size()), false, 0);
        else
            writer.AddTrailer(t, static_cast<int64_t>(Data.size()), false, 0);
    }
}

}  // namespace

VPL_FUZZ_TARGET(direct_reader, DirectReader);

}  // namespace velmo::fuzz
