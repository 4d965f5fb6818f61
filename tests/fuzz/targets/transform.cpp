// A file opened from memory by the transformer (with the empty password)
// and written into memory with a classic table and with a cross-reference
// stream. Each output opens in our reader, lists exactly the objects the
// transformer numbered (and the stream after them) and has the input's
// page count.
#include <cstdlib>
#include <string>
#include <string_view>

#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "direct/Transformer.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

// Larger tables only take longer: every number is looked at three times.
constexpr int32_t kMaxSourceObjects = 20000;

// The page tree root's /Count as the file's information reads it.
int32_t PageCountOf(std::string_view Data) {
    TPDFMemorySource source(Data);
    TSmartPDFReader reader(source);
    if (reader.ErrorCode() != ecNone) return -1;
    TSmartPDFInfo info(reader, u"");
    info.GetBasic();
    return info.PageCount();
}

void Transform(std::string_view Data) {
    {
        TPDFMemorySource source(Data);
        TSmartPDFReader probe(source);
        if (probe.ErrorCode() != ecNone || probe.ObjectCount() > kMaxSourceObjects) return;
    }
    TStringStream input;
    input.WriteBuffer(Data);
    const int32_t pages = PageCountOf(Data);
    for (int32_t type : {1, 2}) {
        TVelmoPDFTransformer t;
        if (t.OpenPDF(input, u"") != ptOkay) return;
        t.SetTransformType(type, 0);
        TStringStream out;
        if (!t.SaveToStream(out)) continue;
        int32_t kept = static_cast<int32_t>(t.FarObjNumMapping().size());
        for (int32_t n : t.ObjNumMapping())
            if (n > 0) ++kept;
        TPDFMemorySource written(out.Bytes());
        TSmartPDFReader reader(written);
        if (reader.ErrorCode() != ecNone) std::abort();
        if (reader.ObjectCount() != kept + (type == 2 ? 1 : 0)) std::abort();
        if (type == 2 && !reader.HasXRefStream()) std::abort();
        for (int32_t n = 1; n <= kept; ++n)
            if (reader.GetGenNum(n) != 0 || reader.IsCompact(n)) std::abort();
        if (PageCountOf(out.Bytes()) != pages) std::abort();
    }
}

}  // namespace

VPL_FUZZ_TARGET(transform, Transform);

}  // namespace velmo::fuzz
