// XMP packets read for their PDF/A identification, alone and as the
// metadata of a small file that passes the other tests of the PDF/A-1b
// check: the check passes exactly when the packet reads as 1B.
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/StringList.h"
#include "direct/PdfaCheck.h"
#include "platform/files/Stream.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

std::string FileWithMetadata(std::string_view Packet) {
    std::string s = "%PDF-1.4\n";
    std::string offsets;
    auto add = [&](int Num, const std::string& Body) {
        char row[24];
        std::snprintf(row, sizeof row, "%010zu 00000 n \n", s.size());
        offsets += row;
        s += FixtureObject(Num, Body);
    };
    add(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>");
    add(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    add(3, "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(Packet.size()) +
               " >>\nstream\n" + std::string(Packet) + "\nendstream");
    const size_t xref = s.size();
    s += "xref\n0 4\n0000000000 65535 f \n" + offsets;
    s += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return s;
}

void PdfaXmp(std::string_view Data) {
    const bool mark = ReadPDFAIdentification(Data) == u"1B";
    const std::string file = FileWithMetadata(Data);
    for (int32_t options : {0, 1}) {
        TStringStream in;
        in.WriteBuffer(file);
        TVelmoPDFStringList findings;
        const int32_t result = CheckPDFA1bCompliance(in, u"", options, findings);
        if ((result == 100) != mark) std::abort();
        if (findings.Count() != (mark ? 0 : 1)) std::abort();
    }
}

}  // namespace

VPL_FUZZ_TARGET(pdfa_xmp, PdfaXmp);

}  // namespace velmo::fuzz
