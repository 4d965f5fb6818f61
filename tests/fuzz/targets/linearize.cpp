// A file opened from memory and written linearized into memory; the output
// opens again in the direct-access reader with the source's page count, and its
// linearization dictionary states the output's length.
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Objects.h"
#include "direct/Linearizer.h"
#include "direct/SmartDocument.h"
#include "direct/SmartInfo.h"
#include "direct/SmartReader.h"
#include "document/ByteSource.h"
#include "platform/files/Stream.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

// The page count of a file as the direct-access document finds it.
int32_t PageCountOf(std::string_view Data, const std::u16string& Password) {
    TPDFMemorySource source(Data);
    TSmartPDFReader reader(source);
    if (reader.ErrorCode() != ecNone) return -1;
    TSmartPDFInfo info(reader, Password);
    if (info.Encrypted() == spEncrypted) {
        if (!info.CheckPassword(Password)) return -2;
        info.SetPassword(Password);
    }
    info.GetBasic();
    TSmartPDFDocument doc(reader, nullptr);
    doc.SetSmartInfo(&info);
    return doc.PageCount();
}

void Linearize(std::string_view Data) {
    TMemoryStream in;
    in.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
    TKPLLinearizer lin;
    if (lin.OpenPDF(&in, u"") != plOkay) return;
    TMemoryStream out;
    bool saved = false;
    try {
        saved = lin.SaveToStream(&out);
    } catch (const std::exception&) {
        return;
    }
    if (!saved) return;
    const std::string& bytes = out.Bytes();
    const size_t l = bytes.find("/L ", bytes.find("/Linearized"));
    if (l == std::string::npos || std::atoll(bytes.c_str() + l + 3) != static_cast<long long>(bytes.size()))
        std::abort();
    // The output has the source's page count.
    if (PageCountOf(bytes, u"") != PageCountOf(Data, u"")) std::abort();
}

}  // namespace

VPL_FUZZ_TARGET(linearize, Linearize);

}  // namespace velmo::fuzz
